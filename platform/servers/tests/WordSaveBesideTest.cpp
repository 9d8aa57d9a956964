// The word processor's SaveAs writes the document beside its target before renaming it into
// place. What already stands at the name it writes beside (another user's link in a shared
// folder, a person's own file) must neither be written through nor taken away.

#include "platform/servers/Servers.h"
#include "platform/testing/FileContents.h"
#include "platform/testing/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <unistd.h>

namespace {

// Saves a one-paragraph document to Path.
void SaveDocument(const std::string& Path)
{
    Variant Word = CreateOleObject("word.application");
    Variant Doc = OleCall(OleGet(Word, "Documents"), "Add");
    OleCall(OleGet(Word, "Selection"), "TypeText", {"Prize list"});
    OleCall(Doc, "SaveAs", {Path});
    OleCall(Word, "Quit");
}

} // namespace

TEST(WordSaveBeside, WhatStandsBesideTheTargetIsLeftAlone)
{
    RegisterPlatformOleServers();
    const uitest::TempFolder Folder("word-beside");
    namespace fs = std::filesystem;
    const std::string Target = Folder.File("shared.doc");
    // The name the document is first written under: the target's with ".tmp" and this process's
    // id, which anyone who can list the folder's processes can tell in advance.
    const std::string Beside = Target + ".tmp" + std::to_string(::getpid());
    const std::string Victim = Folder.File("victim.txt");
    struct Case {
        const char* What;
        bool Link; // a link to Victim, else a person's own file
    };
    for (const Case C : {Case{"another user's link to a file of the person's", true},
                         Case{"a file of the person's own", false}}) {
        SCOPED_TRACE(C.What);
        uitest::WriteWholeFile(Victim, "precious");
        if (C.Link)
            fs::create_symlink(Victim, Beside);
        else
            uitest::WriteWholeFile(Beside, "mine");
        try {
            SaveDocument(Target);
        } catch (const Exception&) {
            // Refusing to save is fine; writing through or removing what was there is not.
        }
        EXPECT_EQ(uitest::ReadWholeFile(Victim), "precious") << "written through the link";
        EXPECT_FALSE(fs::is_symlink(Target)) << "the link itself was renamed over the target";
        if (C.Link)
            EXPECT_TRUE(fs::is_symlink(Beside)) << "the link beside the target is gone";
        else
            EXPECT_EQ(fs::exists(Beside) ? uitest::ReadWholeFile(Beside) : "(gone)", "mine");
        std::error_code Ignored;
        fs::remove(Beside, Ignored);
        fs::remove(Target, Ignored);
    }
}
