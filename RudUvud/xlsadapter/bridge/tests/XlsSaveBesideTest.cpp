// The spreadsheet automation server's SaveAs (behind the grid's SaveToXLS) writes the workbook
// beside its target before renaming it into place. What already stands at the name it writes
// beside (another user's link in a shared folder, a person's own file) must neither be written
// through nor taken away.

#include "RudUvud/tests/GridTestSupport.h"
#include "RudUvud/xlsadapter/bridge/XlsAutomationBridge.h"

#include "RudUvud/xlsadapter/tests/XlsTestSupport.h"
#include "platform/testing/FileContents.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <unistd.h>

TEST(XlsSaveBeside, WhatStandsBesideTheTargetIsLeftAlone)
{
    namespace fs = std::filesystem;
    RegisterXlsOleServer();
    TForm* Form = gridtest::NewForm();
    TDidAririzEvar* G = gridtest::NewShownGrid(Form, 2, 2);
    G->SetCells(0, 0, "Prize");
    G->SetCells(1, 0, "3");
    const xlstest::TempDir Dir;
    const std::string Target = Dir.File("shared.xls");
    // The name the workbook is first written under: the target's with ".tmp" and this process's
    // id, which anyone who can list the folder's processes can tell in advance.
    const std::string Beside = Target + ".tmp" + std::to_string(::getpid());
    const std::string Victim = Dir.File("victim.txt");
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
            G->SaveToXLS(Target, true);
        } catch (const Exception&) {
            // Refusing to save is fine; writing through or removing what was there is not.
        }
        EXPECT_TRUE(uitest::ReadWholeFile(Victim) == "precious") << "written through the link";
        EXPECT_FALSE(fs::is_symlink(Target)) << "the link itself was renamed over the target";
        if (C.Link)
            EXPECT_TRUE(fs::is_symlink(Beside)) << "the link beside the target is gone";
        else
            EXPECT_EQ(fs::exists(Beside) ? uitest::ReadWholeFile(Beside) : "(gone)", "mine");
        std::error_code Ignored;
        fs::remove(Beside, Ignored);
        fs::remove(Target, Ignored);
    }
    Form->Free();
    UnregisterOleServer("Excel.Application");
}
