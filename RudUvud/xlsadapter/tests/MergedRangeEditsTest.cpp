// Merged ranges and hyperlinks through row and column deletes and inserts that reach inside them:
// a range shrinks by the rows or columns deleted from it, goes when all of its cells go, and grows by
// those inserted inside it, and the save reopens with the same ranges.

#include "RudUvud/xlsadapter/XlsFile.h"

#include "XlsTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>

using namespace xlstest;

namespace {

std::string Ranges(TXLSFile& F)
{
    std::ostringstream Out;
    for (Integer i = 0; i < F.CellMergedListCount(); ++i) {
        const TXlsCellRange R = F.GetCellMergedList(i);
        Out << "merged " << R.FirstRow << "," << R.FirstCol << ".." << R.LastRow << "," << R.LastCol << "\n";
    }
    for (Integer i = 1; i <= F.HyperLinkCount(); ++i) {
        const TXlsCellRange R = F.GetHyperLinkCellRange(i);
        Out << "link " << R.FirstRow << "," << R.FirstCol << ".." << R.LastRow << "," << R.LastCol << "\n";
    }
    return Out.str();
}

} // namespace

TEST(RangeEdits, MergedRangesAndLinksShrinkAndGrowWithTheirCells)
{
    struct TCase {
        const char* Name;
        std::function<void(TXLSFile&)> Edit;
        const char* Expected;
    };
    const TCase Cases[] = {
        {"as made", [](TXLSFile&) {}, "merged 2,2..4,3\nlink 2,5..4,5\n"},
        {"row 3 deleted", [](TXLSFile& F) { F.DeleteRows(3, 1); }, "merged 2,2..3,3\nlink 2,5..3,5\n"},
        {"row 2 deleted", [](TXLSFile& F) { F.DeleteRows(2, 1); }, "merged 2,2..3,3\nlink 2,5..3,5\n"},
        {"rows 1-2 deleted", [](TXLSFile& F) { F.DeleteRows(1, 2); }, "merged 1,2..2,3\nlink 1,5..2,5\n"},
        {"row 4 deleted", [](TXLSFile& F) { F.DeleteRows(4, 1); }, "merged 2,2..3,3\nlink 2,5..3,5\n"},
        {"rows 4-5 deleted", [](TXLSFile& F) { F.DeleteRows(4, 2); }, "merged 2,2..3,3\nlink 2,5..3,5\n"},
        {"rows 4-6 deleted", [](TXLSFile& F) { F.DeleteRows(4, 3); }, "merged 2,2..3,3\nlink 2,5..3,5\n"},
        {"rows 2-4 deleted", [](TXLSFile& F) { F.DeleteRows(2, 3); }, ""},
        {"row 3 inserted", [](TXLSFile& F) { F.InsertAndCopyRows(60, 60, 3, 1, false); },
         "merged 2,2..5,3\nlink 2,5..5,5\n"},
        {"rows 3-5 deleted", [](TXLSFile& F) { F.DeleteRows(3, 3); }, "merged 2,2..2,3\nlink 2,5..2,5\n"},
        {"column 3 deleted", [](TXLSFile& F) { F.DeleteCols(3, 1); }, "merged 2,2..4,2\nlink 2,4..4,4\n"},
        {"column 2 deleted", [](TXLSFile& F) { F.DeleteCols(2, 1); }, "merged 2,2..4,2\nlink 2,4..4,4\n"},
        {"columns 3-5 deleted", [](TXLSFile& F) { F.DeleteCols(3, 3); }, "merged 2,2..4,2\n"},
        {"columns 1-2 deleted", [](TXLSFile& F) { F.DeleteCols(1, 2); }, "merged 2,1..4,1\nlink 2,3..4,3\n"},
        {"column 3 inserted", [](TXLSFile& F) { F.InsertAndCopyCols(200, 200, 3, 1, false); },
         "merged 2,2..4,4\nlink 2,6..4,6\n"},
        {"column 5 deleted", [](TXLSFile& F) { F.DeleteCols(5, 1); }, "merged 2,2..4,3\n"},
    };
    for (const TCase& c : Cases) {
        SCOPED_TRACE(c.Name);
        TXLSFile F(nullptr);
        F.Connect();
        F.NewFile(1);
        F.SetActiveSheet(1);
        for (Integer r = 1; r <= 8; ++r)
            for (Integer col = 1; col <= 6; ++col)
                F.SetCellValue(r, col, TXlsVariant::FromNumber(r * 10 + col));
        F.MergeCells(2, 2, 4, 3);
        THyperLink L;
        L.Kind = hl_URL;
        L.Address = u"http://example.org/";
        L.DisplayText = u"x";
        F.AddHyperLink(TXlsCellRange{5, 2, 5, 4}, L);
        EXPECT_EQ(MessageOf([&] { c.Edit(F); }), "(no error)");
        EXPECT_EQ(Ranges(F), c.Expected);
        TMemoryStream M;
        ASSERT_EQ(MessageOf([&] { F.Save(false, "", nullptr, nullptr, &M); }), "(no error)");
        M.Seek(0, soBeginning);
        TXLSFile G(nullptr);
        G.Connect();
        G.LoadFromStream(&M);
        G.SetActiveSheet(1);
        EXPECT_EQ(Ranges(G), c.Expected) << "reopened";
    }
}

// Rows or columns inserted that would push part of a merged range past the sheet's last row or
// column: the insert is refused, as it is for a cell or a link there, or the range keeps its size;
// it is never cut to the cells left on the sheet.
TEST(RangeEdits, AMergedRangePushedPastTheSheetsEndKeepsItsSize)
{
    struct TCase {
        const char* Name;
        TXlsCellRange Merged; // FirstCol, FirstRow, LastCol, LastRow
        std::function<void(TXLSFile&)> Edit;
    };
    const TCase Cases[] = {
        {"two rows inserted above rows 65534-65536", TXlsCellRange{1, 65534, 2, 65536},
         [](TXLSFile& F) { F.InsertAndCopyRows(60, 60, 1, 2, false); }},
        {"a row inserted above rows 65535-65536", TXlsCellRange{1, 65535, 2, 65536},
         [](TXLSFile& F) { F.InsertAndCopyRows(60, 60, 1, 1, false); }},
        {"two columns inserted left of columns 254-256", TXlsCellRange{254, 1, 256, 2},
         [](TXLSFile& F) { F.InsertAndCopyCols(200, 200, 1, 2, false); }},
    };
    for (const TCase& c : Cases) {
        SCOPED_TRACE(c.Name);
        TXLSFile F(nullptr);
        F.Connect();
        F.NewFile(1);
        F.SetActiveSheet(1);
        F.MergeCells(c.Merged.FirstRow, c.Merged.FirstCol, c.Merged.LastRow, c.Merged.LastCol);
        const std::string Before = Ranges(F);
        const std::string Edited = MessageOf([&] { c.Edit(F); });
        ASSERT_EQ(F.CellMergedListCount(), 1) << Edited;
        const TXlsCellRange R = F.GetCellMergedList(0);
        EXPECT_EQ(R.LastRow - R.FirstRow, c.Merged.LastRow - c.Merged.FirstRow)
            << "edit: " << Edited << "; before " << Before << "after " << Ranges(F);
        EXPECT_EQ(R.LastCol - R.FirstCol, c.Merged.LastCol - c.Merged.FirstCol)
            << "edit: " << Edited << "; before " << Before << "after " << Ranges(F);
    }
}
