// The grid's settings files saved when the disk takes only part of the new file (a full disk, a
// quota, a size limit): the person keeps the file they had, whole.

#include "RudUvud/tests/GridTestSupport.h"

#include "platform/testing/FileContents.h"
#include "platform/testing/FullDisk.h"
#include "platform/testing/TempFolder.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace settingsfailedsave {

// A save that cannot be completed fails and leaves the old file as it was, for each settings
// file the grid writes over an old one.
TEST(SettingsFilesFailedSave, AFailedSaveLeavesTheOldFileWhole)
{
    TForm* Form = gridtest::NewForm();
    TDidAririzEvar* G = gridtest::NewShownGrid(Form, 5, 6);
    const uitest::TempFolder Temp;
    struct TCase {
        const char* Name;
        std::function<void(const std::string&)> Save;
    };
    const TCase Cases[] = {
        {"the visual properties file", [&](const std::string& File) { G->SaveVisualProps(File.c_str()); }},
        {"the print settings file",
         [&](const std::string& File) { G->SavePrintSettings(File.c_str(), "Print"); }},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        const std::string File = Temp.File("settings.txt");
        C.Save(File);
        const std::string Old = uitest::ReadWholeFile(File);
        ASSERT_GT(Old.size(), 200u);
        G->SetDefaultColWidth(G->DefaultColWidth() + 7);
        G->PrintSettings()->TitleText = "Changed";
        EXPECT_TRUE(uitest::ThrowsWhenLimited(64, [&] { C.Save(File); })) << "the save said nothing";
        EXPECT_EQ(uitest::ReadWholeFile(File), Old) << "the old file is not whole";
    }
    Form->Free();
}

} // namespace settingsfailedsave
