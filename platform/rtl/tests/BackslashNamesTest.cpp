// A '\' in a name a person chose is a character of that name, for every routine that names a
// file: each way of saving writes the one file named, in the folder chosen, and each way of
// opening reads it back; nothing is written beside it, in a folder its name would make if '\'
// broke it, or above the chosen folder.

#include "platform/rtl/Files.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/StringLists.h"

#include "platform/testing/FileContents.h"
#include "platform/testing/SaveWays.h"
#include "platform/testing/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace backslashnames {

namespace fs = std::filesystem;

// Every entry below Top, relative to it.
std::set<std::string> Tree(const fs::path& Top)
{
    std::set<std::string> Found;
    for (const auto& E : fs::recursive_directory_iterator(Top))
        Found.insert(fs::relative(E.path(), Top).string());
    return Found;
}

// Names inside the chosen folder: read with '\' as a folder's end, each would be another file,
// in a folder of its own, beside the chosen folder or above it.
const char* const Names[] = {
    "a\\b.ini",               // "a/b.ini"
    "..\\up.ini",             // beside the chosen folder
    "sub\\..\\..\\above.ini", // above the folder that holds the chosen one
    "\\lead.ini",             // "/lead.ini" at the root
    "dir\\x/y.ini",           // in a folder whose name holds '\'
    ".hidden\\.ini",          // a hidden name either way
};

TEST(BackslashNames, EverySaveAndOpenNamesTheFileChosen)
{
    struct TOpen {
        const char* Name;
        std::function<std::string(const std::string& File)> Read; // what it read of Boat
    };
    const TOpen Opens[] = {
        {"a file stream",
         [](const std::string& File) {
             TFileStream In(File, fmOpenRead | fmShareDenyNone);
             return std::string(In.ReadString(static_cast<Integer>(In.Size())));
         }},
        {"a string list",
         [](const std::string& File) {
             TStringList L;
             L.LoadFromFile(File);
             return std::string(L.Text());
         }},
        {"an ini file",
         [](const std::string& File) {
             TIniFile Ini(File);
             return std::string("[Prizes]\r\nBoat=" + Ini.ReadString("Prizes", "Boat", "(none)") + "\r\n");
         }},
        {"an ini document",
         [](const std::string& File) {
             TIniDocument Document;
             AnsiString Value = "(none)";
             if (!Document.LoadFromFile(File) || !Document.ReadString("Prizes", "Boat", Value))
                 return std::string("(not read)");
             return std::string("[Prizes]\r\nBoat=" + Value + "\r\n");
         }},
    };
    std::vector<uitest::SaveWay> Saves = uitest::SaveWays();
    Saves.push_back({"a string list saved", [](const std::string& File) {
                         TStringList L;
                         L.SetText(uitest::SavedPrizes);
                         L.SaveToFile(File);
                         return true;
                     }});
    Saves.push_back({"an ini file written", [](const std::string& File) {
                         TIniFile Ini(File);
                         Ini.WriteString("Prizes", "Boat", "1");
                         return true;
                     }});
    for (const char* Name : Names)
        for (const uitest::SaveWay& S : Saves) {
            SCOPED_TRACE(std::string(Name) + ", " + S.Name);
            const uitest::TempFolder Top("backslash-names");
            const fs::path Chosen = Top.Path() / "chosen";
            fs::create_directories(Chosen);
            const std::string File = (Chosen / Name).string();
            std::set<std::string> Expected{"chosen", (fs::path("chosen") / Name).string()};
            const std::string Folder = ExtractFileDir(File);
            if (Folder != Chosen.string()) {
                ASSERT_TRUE(ForceDirectories(Folder));
                Expected.insert(fs::relative(Folder, Top.Path()).string());
            }
            bool Saved = false;
            try {
                Saved = S.Save(File);
            } catch (const std::exception& E) {
                ADD_FAILURE() << "refused: " << E.what();
            }
            EXPECT_TRUE(Saved);
            EXPECT_EQ(Tree(Top.Path()), Expected) << "written elsewhere than the name chosen";
            ASSERT_TRUE(fs::is_regular_file(File));
            EXPECT_EQ(uitest::ReadWholeFile(File), uitest::SavedPrizes);

            EXPECT_TRUE(FileExists(File));
            EXPECT_FALSE(DirectoryExists(File));
            EXPECT_NE(FileAge(File), -1);
            const bool Hidden = ExtractFileName(File)[0] == '.';
            EXPECT_EQ((FileGetAttr(File) & faHidden) != 0, Hidden);
            for (const TOpen& O : Opens) {
                SCOPED_TRACE(O.Name);
                try {
                    EXPECT_EQ(O.Read(File), uitest::SavedPrizes);
                } catch (const std::exception& E) {
                    ADD_FAILURE() << "not opened: " << E.what();
                }
            }
            const std::string Renamed = ChangeFileExt(File, ".bak");
            EXPECT_EQ(Renamed, File.substr(0, File.rfind('.')) + ".bak");
            EXPECT_TRUE(RenameFile(File, Renamed));
            EXPECT_TRUE(fs::is_regular_file(Renamed));
            EXPECT_TRUE(DeleteFile(Renamed));
            EXPECT_FALSE(fs::exists(Renamed));
        }
}

// A name stored by a program of the original platform (a picture's source in a document) is
// read with '\' as a folder's end, unless a file holds the name as it is.
TEST(BackslashNames, AStoredNameIsReadAsTheOriginalPlatformWroteIt)
{
    const uitest::TempFolder Top("backslash-stored");
    fs::create_directories(Top.Path() / "pics");
    uitest::WriteWholeFile(Top.File("pics/a.bmp"), "a");
    uitest::WriteWholeFile(Top.File("pics\\b.bmp"), "b");
    uitest::WriteWholeFile(Top.File("pics/b.bmp"), "not b");
    EXPECT_EQ(StoredFileName(Top.File("pics\\a.bmp")), Top.File("pics/a.bmp"));
    EXPECT_EQ(StoredFileName(Top.File("pics\\b.bmp")), Top.File("pics\\b.bmp"));
    EXPECT_EQ(StoredFileName(Top.File("pics/a.bmp")), Top.File("pics/a.bmp"));
    EXPECT_EQ(StoredFileName(Top.File("none\\c.bmp")), Top.File("none/c.bmp"));
}

} // namespace backslashnames
