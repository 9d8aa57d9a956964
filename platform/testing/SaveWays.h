#pragma once

// The ways the runtime saves a whole file, each as a call that says whether it was done: a file
// opened for writing the ordinary way and written, a file replaced whole (written beside it and
// renamed into place), and an ini document saved. Each writes SavedPrizes. Header only, as
// TempFolder.h.

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/FileReplacement.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/Streams.h"

#include <functional>
#include <string>
#include <vector>

#include <unistd.h>

namespace uitest {

// What every way below writes: an ini document with one key.
inline const std::string SavedPrizes = "[Prizes]\r\nBoat=1\r\n";

struct SaveWay {
    const char* Name;
    std::function<bool(const std::string& File)> Save; // whether it said it was done
};

inline std::vector<SaveWay> SaveWays()
{
    return {
        {"written the ordinary way",
         [](const std::string& File) {
             try {
                 TFileStream Out(File, fmCreate);
                 Out.WriteBuffer(SavedPrizes.data(), static_cast<Integer>(SavedPrizes.size()));
                 return true;
             } catch (const Exception&) {
                 return false;
             }
         }},
        {"replaced whole",
         [](const std::string& File) {
             return WriteFileReplacing(File, [](int Fd) {
                 return ::write(Fd, SavedPrizes.data(), SavedPrizes.size()) ==
                        static_cast<ssize_t>(SavedPrizes.size());
             });
         }},
        {"saved as an ini document",
         [](const std::string& File) {
             TIniDocument Document;
             Document.WriteString("Prizes", "Boat", "1");
             try {
                 Document.SaveToFile(File);
                 return true;
             } catch (const Exception&) {
                 return false;
             }
         }},
    };
}

} // namespace uitest
