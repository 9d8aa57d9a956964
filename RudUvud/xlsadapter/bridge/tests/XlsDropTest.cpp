// An xls file dropped on the string grid is read by the spreadsheet engine.

#include "RudUvud/tests/GridTestSupport.h"
#include "RudUvud/xlsadapter/bridge/XlsAutomationBridge.h"

#include "RudUvud/xlsadapter/tests/XlsTestSupport.h"

#include <gtest/gtest.h>

namespace xlsdroptest {

// A DROPFILES block of one narrow name.
std::vector<std::uint8_t> OneFile(const std::string& Name)
{
    // A DROPFILES header is 20 bytes; its first field, the offset of the name list, is set to 20
    // so names follow at once, and the zeroed wide flag marks narrow names.
    std::vector<std::uint8_t> B(20, 0);
    B[0] = 20;
    B.insert(B.end(), Name.begin(), Name.end());
    // Two zeros: one ends the name, one ends the list.
    B.push_back(0);
    B.push_back(0);
    return B;
}

TEST(XlsDrop, ADroppedXlsFileIsLoaded)
{
    RegisterXlsOleServer();
    OleInitialize(nullptr);
    TForm* Form = gridtest::NewForm();
    TDidAririzEvar* From = gridtest::NewShownGrid(Form, 2, 3);
    From->SetFixedRows(0);
    From->SetFixedCols(0);
    const char* Texts[3][2] = {{"Prize", "Winner"}, {"\xe8\x8c\xb6\xe6\x9d\xaf", "Ann"}, {"Lamp", "Bob"}};
    for (Integer R = 0; R < 3; ++R)
        for (Integer C = 0; C < 2; ++C)
            From->SetCells(C, R, Texts[R][C]);
    xlstest::TempDir Dir;
    const std::string Path = Dir.File("prizes.xls");
    From->SaveToXLS(Path, true);

    TDidAririzEvar* To = gridtest::NewShownGrid(Form, 5, 10);
    To->DragDropSettings()->SetOleDropTarget(true);
    std::vector<std::string> Asked;
    // The handler is expected to be called once, with -1,-1 and the path.
    To->OnOleDrop = [&](TObject*, Integer ARow, Integer ACol, const AnsiString& Name, bool&) {
        Asked.push_back(std::to_string(ACol) + "," + std::to_string(ARow) + " " + Name);
    };
    OlePtr<IDataObject> D(CreateDataObject());
    const std::vector<std::uint8_t> Block = OneFile(Path);
    SetDataBytes(D.get(), CF_HDROP, Block.data(), Block.size());
    // The drop aims 3 px inside cell 2,2, converted to screen points as IDropTarget takes them.
    const TRect R = To->CellRect(2, 2);
    const TPoint P = To->ClientToScreen(TPoint{R.Left + 3, R.Top + 3});
    IDropTarget* T = FindDropTarget(To->Handle());
    ASSERT_NE(T, nullptr);
    DWORD E = DROPEFFECT_COPY;
    T->DragEnter(D.get(), MK_LBUTTON, POINTL{P.X, P.Y}, &E);
    // The effect is reset because DragEnter may have changed it.
    E = DROPEFFECT_COPY;
    T->Drop(D.get(), MK_LBUTTON, POINTL{P.X, P.Y}, &E);
    EXPECT_EQ(E, DWORD(DROPEFFECT_COPY));
    EXPECT_EQ(Asked, (std::vector<std::string>{"-1,-1 " + Path}));
    // The sheet lands from cell 0,0, not at the drop cell.
    EXPECT_EQ(To->Cells(0, 0), "Prize");
    EXPECT_EQ(To->Cells(0, 1), "\xe8\x8c\xb6\xe6\x9d\xaf");
    EXPECT_EQ(To->Cells(1, 2), "Bob");
    // The form is freed before OLE is shut down.
    Form->Free();
    OleUninitialize();
    UnregisterOleServer("Excel.Application");
}

} // namespace xlsdroptest
