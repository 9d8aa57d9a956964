// The grid bridge's export writes the workbook under a scratch name beside its target
// ("<target>.partN", the first N no file has) and renames it into place. A link planted under
// that name in a shared folder, pointing where no file is yet, must neither be written through
// nor end up as the target.

#include "RudUvud/tests/GridTestSupport.h"
#include "RudUvud/xlsadapter/bridge/XlsGridBridge.h"

#include "RudUvud/xlsadapter/tests/XlsTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

TEST(XlsExportScratch, ALinkPlantedUnderTheScratchNameIsNotWrittenThrough)
{
    namespace fs = std::filesystem;
    TForm* Form = gridtest::NewForm();
    TDidAririzEvar* Grid = gridtest::NewShownGrid(Form, 2, 2);
    Grid->SetCells(0, 0, "Prize");
    auto* IO = New<TDozAzevIzaroIO>(Form);
    IO->SetDidAririzEvar(Grid);
    const xlstest::TempDir Dir;
    const std::string Target = Dir.File("shared.xls");
    // Another user's link under the first scratch name, to a file of the person's yet to be made.
    const std::string Planted = Dir.File("autostart.desktop");
    fs::create_symlink(Planted, Target + ".part0");
    try {
        IO->XLSExport(Target);
    } catch (const Exception&) {
        // Refusing to export is fine; writing through the link is not.
    }
    EXPECT_FALSE(fs::exists(Planted)) << "the workbook was written through the planted link";
    EXPECT_FALSE(fs::is_symlink(Target)) << "the planted link was renamed over the target";
    Form->Free();
}
