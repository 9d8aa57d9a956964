// An xls file is data from outside, whoever wrote it: the bridge's import must not leave a cell
// whose markup names a picture file, which the grid would open when it paints the cell.

#include "RudUvud/support/Daehtmle.h"
#include "RudUvud/support/DerOdoz.h"
#include "RudUvud/tests/GridTestSupport.h"
#include "RudUvud/xlsadapter/bridge/XlsGridBridge.h"
#include "platform/rtl/Strings.h"

#include "RudUvud/xlsadapter/tests/XlsTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The text of a cell as narrow text, a wide cell decoded.
std::string Narrow(const AnsiString& Cell)
{
    if (Cell.size() >= 2 && Cell[0] == '|' && Cell[1] == '\\')
        return WideToAnsi(DecodeWideStr(Cell));
    return Cell;
}

TEST(XlsImportPictureName, AnImportedCellNamesNoPictureFile)
{
    TForm* Form = gridtest::NewForm();
    xlstest::TempDir Dir;
    const std::string Picture = "file://" + Dir.File("picture.bmp");
    const std::string Texts[] = {
        "<IMG src=\"" + Picture + "\">won",
        "<B>a</B><body BACKGROUND=\"" + Picture + "\">",
    };
    for (const bool Unicode : {false, true})
        for (const bool Formats : {false, true}) {
            SCOPED_TRACE(testing::Message()
                         << (Unicode ? "wide cells" : "narrow cells") << (Formats ? ", cell formats" : ""));
            TDidAririzEvar* Grid = gridtest::NewShownGrid(Form, 2, 3);
            Grid->SetFixedRows(0);
            Grid->SetFixedCols(0);
            Grid->SetCells(0, 0, Texts[0]);
            Grid->SetCells(1, 0, Texts[1]);
            Grid->SetCells(0, 1, "plain");
            auto* IO = New<TDozAzevIzaroIO>(Form);
            IO->SetDidAririzEvar(Grid);
            IO->SetGridStartRow(0);
            IO->SetGridStartCol(0);
            IO->UseUnicode = Unicode;
            IO->Options()->ImportCellFormats = Formats;
            const std::string Path =
                Dir.File(std::string("outside") + (Unicode ? "w" : "n") + (Formats ? "f" : "") + ".xls");
            IO->XLSExport(Path);
            // What another program wrote: the grid reads it into empty cells.
            Grid->Clear();
            IO->XLSImport(Path);
            EXPECT_EQ(Narrow(Grid->Cells(0, 1)), "plain") << "the file was read";
            for (Integer C = 0; C < 2; ++C) {
                const AnsiString Cell = Grid->Cells(C, 0);
                EXPECT_EQ(HTMLWithoutFilePictures(Cell), Cell) << "cell " << C << " holds " << Narrow(Cell);
            }
            EXPECT_EQ(Narrow(Grid->Cells(0, 0)), "won");
        }
    Form->Free();
}

} // namespace
