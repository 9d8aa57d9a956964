#include "app/ExportTemporaries.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <vector>

namespace exporttemp {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> ReadList()
{
    std::vector<std::string> Names;
    std::ifstream In(ListName);
    for (std::string Line; std::getline(In, Line);)
        if (!Line.empty() && std::find(Names.begin(), Names.end(), Line) == Names.end())
            Names.push_back(Line);
    return Names;
}

// Replaces the list by Names in one step (no list at all when Names is empty).
bool WriteList(const std::vector<std::string>& Names)
{
    if (Names.empty()) {
        std::error_code Error;
        fs::remove(ListName, Error);
        return !Error;
    }
    const std::string Scratch = std::string(ListName) + ".new";
    {
        std::ofstream Out(Scratch, std::ios::trunc);
        for (const std::string& Name : Names)
            Out << Name << '\n';
        Out.flush();
        if (!Out) {
            Out.close();
            std::remove(Scratch.c_str());
            return false;
        }
    }
    if (std::rename(Scratch.c_str(), ListName) != 0) {
        std::remove(Scratch.c_str());
        return false;
    }
    return true;
}

std::string Absolute(const AnsiString& Name)
{
    std::error_code Error;
    const fs::path Path = fs::absolute(fs::path(Name.c_str()), Error);
    return Error ? std::string(Name.c_str()) : Path.lexically_normal().string();
}

// Whether Text, from At on, is one or more decimal digits ending at End.
bool DigitsTo(const std::string& Text, size_t At, size_t End)
{
    return At < End && std::all_of(Text.begin() + std::ptrdiff_t(At), Text.begin() + std::ptrdiff_t(End),
                                   [](char C) { return std::isdigit(static_cast<unsigned char>(C)); });
}

// Whether Rest (what follows a noted temporary's name) is a name the spreadsheet writer makes
// from it: ".partN" or ".partN.~PID-N".
bool WriterSuffix(const std::string& Rest)
{
    if (Rest.compare(0, 5, ".part") != 0)
        return false;
    const size_t Tilde = Rest.find(".~", 5);
    if (Tilde == std::string::npos)
        return DigitsTo(Rest, 5, Rest.size());
    const size_t Dash = Rest.find('-', Tilde + 2);
    return DigitsTo(Rest, 5, Tilde) && Dash != std::string::npos && DigitsTo(Rest, Tilde + 2, Dash) &&
           DigitsTo(Rest, Dash + 1, Rest.size());
}

// Removes Temporary and the writer's files named after it; false when one of them is still
// there (its folder unreachable for now, say), so that it stays on the list.
bool RemoveOne(const std::string& Temporary)
{
    const fs::path Path = Temporary;
    const std::string Base = Path.filename().string();
    std::error_code Error;
    std::vector<fs::path> Gone;
    if (fs::is_regular_file(fs::symlink_status(Path, Error)))
        Gone.push_back(Path);
    const fs::path Folder = Path.parent_path();
    std::error_code ListError;
    for (fs::directory_iterator It(Folder, ListError), End; !ListError && It != End;
         It.increment(ListError)) {
        const std::string Name = It->path().filename().string();
        std::error_code TypeError;
        if (Name.size() > Base.size() && Name.compare(0, Base.size(), Base) == 0 &&
            WriterSuffix(Name.substr(Base.size())) && It->is_regular_file(TypeError) &&
            !It->is_symlink(TypeError))
            Gone.push_back(It->path());
    }
    bool All = !ListError || ListError == std::errc::no_such_file_or_directory;
    for (const fs::path& P : Gone) {
        std::error_code RemoveError;
        fs::remove(P, RemoveError);
        All = All && !RemoveError;
    }
    return All;
}

} // namespace

bool Note(const AnsiString& Temporary)
{
    std::vector<std::string> Names = ReadList();
    const std::string Name = Absolute(Temporary);
    if (std::find(Names.begin(), Names.end(), Name) == Names.end())
        Names.push_back(Name);
    return WriteList(Names);
}

void Forget(const AnsiString& Temporary)
{
    std::vector<std::string> Names = ReadList();
    const std::string Name = Absolute(Temporary);
    const auto Kept = std::remove(Names.begin(), Names.end(), Name);
    if (Kept == Names.end())
        return;
    Names.erase(Kept, Names.end());
    WriteList(Names);
}

void RemoveLeftOvers()
{
    std::vector<std::string> Names = ReadList();
    if (Names.empty())
        return;
    std::vector<std::string> Kept;
    for (const std::string& Name : Names)
        if (!RemoveOne(Name))
            Kept.push_back(Name);
    if (Kept.size() != Names.size())
        WriteList(Kept);
}

} // namespace exporttemp
