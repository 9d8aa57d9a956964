// Defined names and the data ranges of embedded charts follow row and column edits as LibreOffice
// moves them: each edit the engine makes of a LibreOffice workbook leaves the names' and the charts'
// references where LibreOffice's own edit of the same workbook leaves them. Fixtures:
// data/chart-edits/ (make-fixtures.py).

#include "RudUvud/xlsadapter/XlsChart.h"
#include "RudUvud/xlsadapter/XlsClientData.h"
#include "RudUvud/xlsadapter/XlsFile.h"
#include "RudUvud/xlsadapter/XlsFormula.h"
#include "RudUvud/xlsadapter/XlsSheet.h"
#include "RudUvud/xlsadapter/XlsTokenArray.h"
#include "RudUvud/xlsadapter/XlsWorkbook.h"

#include "platform/rtl/Strings.h"

#include "XlsTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace xlstest;

namespace {

// Tokens in hex. A 3-D reference lost to #REF! reads as its id and sheet reference only: what
// stands in its place of cells is not read.
std::string Hex(const Byte* D, Integer Size)
{
    ByteArray T(D, D + Size);
    for (Integer Pos = 0; Pos < Size; Pos += FmTokenSize(T.data(), Pos, Size))
        if (const Byte Id = T[Pos] & 0x1F;
            T[Pos] >= 0x20 && (Id == 0x1C || Id == 0x1D)) // ptgRefErr3d, ptgAreaErr3d
            std::fill(T.begin() + Pos + 3, T.begin() + Pos + FmTokenSize(T.data(), Pos, Size), 0);
    std::string H;
    for (Byte B : T) {
        H += "0123456789abcdef"[B >> 4];
        H += "0123456789abcdef"[B & 15];
    }
    return H;
}

// The tokens of every name ("name tokens"), then of the linked data of every chart embedded in a
// worksheet ("chart tokens"), in file order, in hex.
std::vector<std::string> References(TXLSFile& F)
{
    std::vector<std::string> Out;
    TWorkbook& Book = *F.GetTWorkbook();
    TNameRecordList& Names = Book.Globals().Names();
    for (Integer i = 0; i < Names.Count(); ++i)
        if (const TNameRecord* N = Names.Items(i))
            Out.push_back(UTF8Encode(N->Name()) + " " +
                          Hex(N->Data().get() + N->TokenStart(), N->TokenSize()));
    for (Integer s = 0; s < Book.SheetCount(); ++s) {
        if (!Book.IsWorksheet(s))
            continue;
        const TEscherDwgCache& Caches = Book.GetWorkSheets(s).Drawing().Caches();
        for (Integer i = 0; Caches.ObjList && i < Caches.ObjList->Count(); ++i)
            if (auto* Obj = dynamic_cast<ZIvObj*>(Caches.ObjList->Obj(i)->ClientData()))
                for (const auto& R : Obj->EmbeddedChart)
                    if (auto* AI = dynamic_cast<const TChartAIRecord*>(R.get()); AI && AI->FormulaSize() > 0)
                        Out.push_back("chart " + Hex(AI->Data().get() + 8, AI->FormulaSize()));
    }
    return Out;
}

std::unique_ptr<TXLSFile> Open(const std::string& Name)
{
    auto F = std::make_unique<TXLSFile>(nullptr);
    F->Connect();
    const ByteArray Doc = Fixture("chart-edits/" + Name);
    TMemoryStream M;
    M.Write(Doc.data(), static_cast<Integer>(Doc.size()));
    M.Seek(0, soBeginning);
    F->LoadFromStream(&M);
    return F;
}

} // namespace

TEST(ChartEdits, NamesAndChartRangesMoveAsLibreOfficeMovesThem)
{
    struct TCase {
        const char* Office; // LibreOffice's edit of lo-charts.xls
        std::function<void(TXLSFile&)> Edit;
    };
    const TCase Cases[] = {
        {"lo-charts-insrows.xls", [](TXLSFile& F) { F.InsertAndCopyRows(60, 60, 2, 2, false); }},
        {"lo-charts-delrows.xls", [](TXLSFile& F) { F.DeleteRows(3, 3); }},
        {"lo-charts-inscols.xls", [](TXLSFile& F) { F.InsertAndCopyCols(200, 200, 3, 1, false); }},
        {"lo-charts-delcols.xls", [](TXLSFile& F) { F.DeleteCols(2, 1); }},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Office);
        auto Ours = Open("lo-charts.xls");
        Ours->SetActiveSheet(1);
        C.Edit(*Ours);
        std::vector<std::string> Expected = References(*Open(C.Office));
        ASSERT_EQ(Expected.size(), 7u);
        if (std::string(C.Office) == "lo-charts-delcols.xls") {
            // The series of column B alone: LibreOffice leaves it on B3:B8, now the cells of the
            // column that moved into B's place; the engine's reads #REF!, as a formula's would.
            // LibreOffice keeps every range whose cells are all deleted on its old cells (rows as
            // well as columns; a series of two ranges, one of them deleted, comes out on other
            // cells), so that a chart would plot other data without a word: the engine does not
            // follow it there.
            ASSERT_EQ(Expected[5], "chart 3b00000200070001000100");
            Expected[5] = "chart 3d00000000000000000000";
        }
        EXPECT_EQ(References(*Ours), Expected);
    }
}
