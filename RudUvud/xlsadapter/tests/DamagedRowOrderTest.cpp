// A damaged book whose first row holds its cell records out of column order, or one column twice:
// the engine reads the row as LibreOffice and xlrd show it, and once edited and saved they show
// the row as they showed the damaged book, the edit in its place.

#include "RudUvud/xlsadapter/XlsFile.h"

#include "platform/rtl/Strings.h"

#include "XlsFileBytes.h"
#include "XlsTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iomanip>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

using namespace xlstest;

namespace {

// How the reader keeps the damaged row: its cells as they come (the row's cells one after the
// other), moved into a row list of their own (a cell of row 2 read between them), or as records
// (a formula in D1 follows them).
enum class TRowKept { AsRead, InAList, AsRecords };

// A1..C1 hold 1.123456789, 2.123456789 and 3.123456789 (NUMBER records, in that order), their
// columns then changed to Cols.
ByteArray DamagedRow(const std::vector<Word>& Cols, TRowKept Kept = TRowKept::AsRead)
{
    TXLSFile F(nullptr);
    F.Connect();
    F.NewFile(1);
    F.SetActiveSheet(1);
    for (Integer c = 1; c <= 3; ++c)
        F.SetCellValue(1, c, TXlsVariant::FromNumber(c + 0.123456789));
    if (Kept == TRowKept::InAList)
        F.SetCellValue(2, 1, TXlsVariant::FromNumber(7.123456789));
    if (Kept == TRowKept::AsRecords)
        F.SetCellFormula(1, 4, u"=1+1");
    const ByteArray Doc = SaveToBytes(F);
    std::vector<TRec> Recs = Split(ReadStream(Doc, u"Workbook"));
    size_t Next = 0;
    for (TRec& R : Recs)
        if (R.Id == 0x0203 && GetWord(R.Data.data(), 0) == 0 && Next < Cols.size()) {
            R.Data[2] = static_cast<Byte>(Cols[Next] & 0xFF);
            R.Data[3] = static_cast<Byte>(Cols[Next] >> 8);
            ++Next;
        }
    EXPECT_EQ(Next, Cols.size());
    if (Kept == TRowKept::InAList) {
        // A2's record goes right after A1's.
        const auto IsCell = [](Word Row) {
            return [Row](const TRec& R) { return R.Id == 0x0203 && GetWord(R.Data.data(), 0) == Row; };
        };
        const auto Second = std::find_if(Recs.begin(), Recs.end(), IsCell(1));
        const auto First = std::find_if(Recs.begin(), Recs.end(), IsCell(0));
        EXPECT_TRUE(Second != Recs.end() && First < Second);
        if (Second != Recs.end() && First < Second)
            std::rotate(First + 1, Second, Second + 1);
    }
    return WithWorkbookStream(Doc, Join(Recs));
}

const char* const OfficeRow = R"PY(
t = list(odf_tables(sys.argv[1]))[0]
cells = dict(odf_cells(t))
print(' '.join(str(cells[n].get(O + 'value')) if n in cells else 'None' for n in ('A1', 'B1', 'C1')))
)PY";

const char* const XlrdRow = R"PY(
import sys, xlrd
s = xlrd.open_workbook(sys.argv[1]).sheet_by_index(0)
print(' '.join(str(s.cell_value(0, c)) if c < s.ncols and s.cell_type(0, c) != 0 else 'None'
               for c in range(3)))
)PY";

} // namespace

// Each case: the columns the three records are moved to, and the column (from 0) then edited
// (9.5), or none. The engine reads the row as LibreOffice and xlrd show it, and after the save they
// show it as before, the edit in its place.
TEST(DamagedRowOrder, ASavedRowShowsAsTheDamagedRowDidWithTheEdit)
{
    if (!HavePython("xlrd"))
        GTEST_SKIP() << "no xlrd";
    struct TCase {
        std::vector<Word> Cols;
        Integer Edited; // -1: an edit elsewhere
    };
    const TCase Cases[] = {
        {{2, 0, 1}, -1}, {{0, 0, 1}, -1}, {{1, 0, 0}, -1}, {{2, 1, 2}, -1},
        {{2, 0, 1}, 0},  {{0, 0, 1}, 0},  {{1, 0, 0}, 0},  {{2, 1, 2}, 2},
    };
    // Every book is made and edited first, then LibreOffice converts them all in one start.
    TempDir Dir;
    std::vector<std::string> Engine;
    std::string Files;
    for (size_t k = 0; k < std::size(Cases); ++k) {
        const TCase& Case = Cases[k];
        const std::string N = std::to_string(k);
        const ByteArray Damaged = DamagedRow(Case.Cols);
        SaveFile(Dir.File("damaged" + N + ".xls"), Damaged);
        TXLSFile F(nullptr);
        OpenBytes(F, Damaged, 1);
        std::ostringstream Read;
        for (Integer c = 1; c <= 3; ++c) {
            const TXlsVariant V = F.GetCellValue(1, c);
            Read << (c > 1 ? " " : "");
            if (V.IsEmpty())
                Read << "None";
            else
                Read << std::setprecision(10) << V.Number;
        }
        Engine.push_back(Read.str());
        if (Case.Edited < 0)
            F.SetCellValue(5, 5, TXlsVariant::FromNumber(7));
        else
            F.SetCellValue(1, Case.Edited + 1, TXlsVariant::FromNumber(9.5));
        SaveFile(Dir.File("saved" + N + ".xls"), SaveToBytes(F));
        Files += " damaged" + N + ".xls saved" + N + ".xls";
    }
    ASSERT_TRUE(ConvertInOffice(Dir, Files, "fods"));
    for (size_t k = 0; k < std::size(Cases); ++k) {
        const TCase& Case = Cases[k];
        const std::string N = std::to_string(k);
        std::string Name;
        for (Word c : Case.Cols)
            Name += std::to_string(c);
        SCOPED_TRACE("columns " + Name + ", edited " + std::to_string(Case.Edited));
        const std::string OfficeBefore = Python(OdfReader + OfficeRow, Dir.File("damaged" + N + ".fods"));
        EXPECT_EQ(Engine[k] + "\n", OfficeBefore) << "the engine reads the row apart from LibreOffice";
        // What the save should show: the row as before, the edit in its place.
        const auto WithEdit = [&](const std::string& Row) {
            std::istringstream Words(Row);
            std::string Out, Word;
            for (Integer c = 0; Words >> Word; ++c)
                Out += (c ? " " : "") + (c == Case.Edited ? std::string("9.5") : Word);
            return Out + "\n";
        };
        EXPECT_EQ(Python(OdfReader + OfficeRow, Dir.File("saved" + N + ".fods")), WithEdit(OfficeBefore))
            << "LibreOffice";
        EXPECT_EQ(Python(XlrdRow, Dir.File("saved" + N + ".xls")),
                  WithEdit(Python(XlrdRow, Dir.File("damaged" + N + ".xls"))))
            << "xlrd";
    }
}

// A row of packed cells (A1:C1 hold 1, 2 and 3 in one record) that a damaged file follows with a
// cell record for one of them again (5.25): the engine reads what LibreOffice shows, and an edit
// of that cell (9.5) is what LibreOffice shows after the save.
TEST(DamagedRowOrder, APackedCellWrittenAgainReadsAndEditsAsLibreOfficeShowsIt)
{
    // Every book is made and edited first, then LibreOffice converts them all in one start.
    const Word Cols[] = {0, 1, 2};
    TempDir Dir;
    std::vector<TXlsVariant> Read;
    std::string Files;
    for (const Word Col : Cols) {
        const std::string N = std::to_string(Col);
        TXLSFile F(nullptr);
        F.Connect();
        F.NewFile(1);
        F.SetActiveSheet(1);
        for (Integer c = 1; c <= 3; ++c)
            F.SetCellValue(1, c, TXlsVariant::FromNumber(c));
        const ByteArray Doc = SaveToBytes(F);
        std::vector<TRec> Recs = Split(ReadStream(Doc, u"Workbook"));
        bool Packed = false;
        for (size_t i = 0; i < Recs.size(); ++i)
            if (Recs[i].Id == 0x00BD && GetWord(Recs[i].Data.data(), 0) == 0) {
                ByteArray D = {0, 0, static_cast<Byte>(Col), 0, Recs[i].Data[4], Recs[i].Data[5]};
                const double V = 5.25;
                const Byte* P = reinterpret_cast<const Byte*>(&V);
                D.insert(D.end(), P, P + 8);
                Recs.insert(Recs.begin() + static_cast<std::ptrdiff_t>(i) + 1, TRec{0x0203, D});
                Packed = true;
                break;
            }
        ASSERT_TRUE(Packed) << "no packed row written";
        const ByteArray Damaged = WithWorkbookStream(Doc, Join(Recs));
        SaveFile(Dir.File("damaged" + N + ".xls"), Damaged);
        TXLSFile G(nullptr);
        OpenBytes(G, Damaged, 1);
        Read.push_back(G.GetCellValue(1, Col + 1));
        G.SetCellValue(1, Col + 1, TXlsVariant::FromNumber(9.5));
        SaveFile(Dir.File("saved" + N + ".xls"), SaveToBytes(G));
        Files += " damaged" + N + ".xls saved" + N + ".xls";
    }
    ASSERT_TRUE(ConvertInOffice(Dir, Files, "fods"));
    for (const Word Col : Cols) {
        SCOPED_TRACE("column " + std::to_string(Col));
        const std::string N = std::to_string(Col);
        const std::string Before = Python(OdfReader + OfficeRow, Dir.File("damaged" + N + ".fods"));
        const std::string After = Python(OdfReader + OfficeRow, Dir.File("saved" + N + ".fods"));
        std::istringstream Words(Before);
        std::string Expected, Shown;
        for (Integer c = 0; Words >> Shown; ++c) {
            if (c == Col)
                EXPECT_EQ(std::to_string(Read[Col].Number).substr(0, Shown.size()), Shown)
                    << "the engine read";
            Expected += (c ? " " : "") + (c == Col ? std::string("9.5") : Shown);
        }
        EXPECT_EQ(After, Expected + "\n") << "LibreOffice showed " << Before;
    }
}

// A row that holds one column twice lists each of its cells once, in column order, however it is
// asked first and however the reader keeps it: the count taken before anything else has read the
// row counts no cell that reading it drops, so no index gives column 0.
TEST(DamagedRowOrder, ARowWithAColumnTwiceListsEachCellOnce)
{
    struct TCase {
        std::vector<Word> Cols;
        std::vector<Integer> Listed; // the columns, from 1
    };
    const TCase Cases[] = {
        {{0, 0, 1}, {1, 2}}, {{1, 0, 0}, {1, 2}},    {{2, 1, 2}, {2, 3}},
        {{2, 2, 2}, {3}},    {{2, 0, 1}, {1, 2, 3}},
    };
    const std::pair<TRowKept, const char*> Ways[] = {
        {TRowKept::AsRead, "as read"}, {TRowKept::InAList, "in a list"}, {TRowKept::AsRecords, "as records"}};
    for (const auto& [Kept, Way] : Ways)
        for (const TCase& Case : Cases) {
            std::string Name;
            for (Word c : Case.Cols)
                Name += std::to_string(c);
            SCOPED_TRACE(std::string("columns ") + Name + ", the row kept " + Way);
            std::vector<Integer> Expected = Case.Listed;
            if (Kept == TRowKept::AsRecords)
                Expected.push_back(4);
            const ByteArray Damaged = DamagedRow(Case.Cols, Kept);
            {
                TXLSFile F(nullptr);
                OpenBytes(F, Damaged, 1);
                const Integer Count = F.ColIndexCount(1);
                std::vector<Integer> Listed;
                for (Integer i = 1; i <= Count; ++i)
                    Listed.push_back(F.ColByIndex(1, i));
                EXPECT_EQ(Listed, Expected) << "counted first";
            }
            {
                TXLSFile F(nullptr);
                OpenBytes(F, Damaged, 1);
                const size_t Last = Case.Cols.size();
                EXPECT_EQ(F.ColByIndex(1, static_cast<Integer>(Last)),
                          Expected.size() >= Last ? Expected[Last - 1] : 0)
                    << "the last record's index asked first";
                EXPECT_EQ(F.ColIndexCount(1), static_cast<Integer>(Expected.size()));
            }
        }
}
