#pragma once

// What the tests of an export's temporaries share: a fresh test directory entered for one test,
// and names written as the list of temporaries writes them.

#include "TestDirectory.h"

#include <filesystem>
#include <string>
#include <system_error>

// Enters the emptied test directory for the life of the object; goes back to the directory it
// left when it ends.
struct ExportListDirectory {
    std::filesystem::path Old = EnterFreshTestDirectory();
    ~ExportListDirectory()
    {
        std::error_code Ignored;
        std::filesystem::current_path(Old, Ignored);
    }
};

// Name as a line of the list holds it: each byte as two lower-case hexadecimal digits.
inline std::string ListEncoded(const std::string& Name)
{
    static const char Digits[] = "0123456789abcdef";
    std::string Out;
    for (unsigned char C : Name) {
        Out += Digits[C >> 4];
        Out += Digits[C & 15];
    }
    return Out;
}
