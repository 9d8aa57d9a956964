// A formula whose name token points past the end of the name list (a damaged file) names no name:
// a later edit that adds names (a sheet copied with its local names, a name added) must not give it
// the meaning of a name it never had. Fixture: data/sheet-deletes/lo-names.xls.

#include "RudUvud/xlsadapter/XlsFile.h"

#include "platform/rtl/Strings.h"

#include "XlsTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <string>

using namespace xlstest;

namespace {

// lo-names.xls with the name token of B!C2 (=Rate*2) pointing at name Index (from 1).
ByteArray WithNameIndex(Word Index)
{
    const ByteArray Doc = Fixture("sheet-deletes/lo-names.xls");
    std::vector<TRec> Recs = Split(ReadStream(Doc, u"Workbook"));
    Integer Sheet = -1, Patched = 0;
    for (TRec& R : Recs) {
        if (R.Id == 0x0809 && R.Data.size() >= 4 && GetWord(R.Data.data(), 2) == 0x0010)
            ++Sheet; // a worksheet's BOF
        // FORMULA at row 1, column 2 of sheet B whose first token is a name (ptgName, any class).
        if (R.Id == 0x0006 && Sheet == 1 && GetWord(R.Data.data(), 0) == 1 &&
            GetWord(R.Data.data(), 2) == 2 && R.Data.size() > 26 && (R.Data[22] & 0x1F) == 0x03) {
            R.Data[23] = static_cast<Byte>(Index & 0xFF);
            R.Data[24] = static_cast<Byte>(Index >> 8);
            ++Patched;
        }
    }
    EXPECT_EQ(Patched, 1);
    return WithWorkbookStream(Doc, Join(Recs));
}

} // namespace

TEST(DamagedNameIndex, ATokenPastTheNameListNeverTakesANameAddedLater)
{
    struct TCase {
        const char* Name;
        std::function<void(TXLSFile&)> Edit;
    };
    const TCase Cases[] = {
        {"sheet A copied to the end",
         [](TXLSFile& F) {
             F.SetActiveSheet(1);
             F.InsertAndCopySheets(1, F.SheetCount() + 1, 1);
         }},
        {"a workbook name added",
         [](TXLSFile& F) {
             TXlsNamedRange N;
             N.RangeName = "Added";
             N.RefersTo = "=B!$F$2";
             F.AddRange(N);
         }},
    };
    for (const TCase& c : Cases) {
        for (Word Past : {1, 2}) {
            TXLSFile F(nullptr);
            F.Connect();
            const Integer Count = [] {
                TXLSFile G(nullptr);
                G.Connect();
                G.OpenFile(std::string(DRAWMERE_TEST_DATA) + "/sheet-deletes/lo-names.xls");
                return G.GetExcelNameCount();
            }();
            const ByteArray Doc = WithNameIndex(static_cast<Word>(Count + Past));
            TMemoryStream M;
            M.Write(Doc.data(), static_cast<Integer>(Doc.size()));
            M.Seek(0, soBeginning);
            F.LoadFromStream(&M);
            F.SetActiveSheet(2);
            WideString Text;
            const std::string Before = MessageOf([&] { Text = F.GetCellFormula(2, 3); });
            ASSERT_NE(Before, "(no error)") << "the damaged token reads as " << UTF8Encode(Text);
            const std::string Edited = MessageOf([&] { c.Edit(F); });
            F.SetActiveSheet(2);
            const std::string After = MessageOf([&] { Text = F.GetCellFormula(2, 3); });
            EXPECT_NE(After, "(no error)")
                << c.Name << " (" << Edited << "), token " << Count + Past << " past " << Count
                << " names: B!C2 now reads " << UTF8Encode(Text);
        }
    }
}

namespace {

// lo-names.xls with B!C2 (=Rate*2) written as a name of the workbook itself through EXTERNSHEET
// entry Ixti (a ptgNameX), its name Index (from 1).
ByteArray WithWorkbookNameX(Word Ixti, Word Index)
{
    const ByteArray Doc = Fixture("sheet-deletes/lo-names.xls");
    std::vector<TRec> Recs = Split(ReadStream(Doc, u"Workbook"));
    Integer Sheet = -1, Patched = 0;
    for (TRec& R : Recs) {
        if (R.Id == 0x0809 && R.Data.size() >= 4 && GetWord(R.Data.data(), 2) == 0x0010)
            ++Sheet;
        if (R.Id == 0x0006 && Sheet == 1 && GetWord(R.Data.data(), 0) == 1 &&
            GetWord(R.Data.data(), 2) == 2) {
            // The cell's fields, then 11 bytes of tokens: ptgNameX (value class), the number 2, ptgMul.
            R.Data.resize(20);
            const Byte Tokens[] = {
                11,   0, 0x59, Byte(Ixti), Byte(Ixti >> 8), Byte(Index), Byte(Index >> 8), 0, 0,
                0x1E, 2, 0,    0x05};
            R.Data.insert(R.Data.end(), std::begin(Tokens), std::end(Tokens));
            ++Patched;
        }
    }
    EXPECT_EQ(Patched, 1);
    return WithWorkbookStream(Doc, Join(Recs));
}

} // namespace

// The same through the workbook's own names reached by an EXTERNSHEET entry: a name index past the
// list names no name before or after an edit that adds names.
TEST(DamagedNameIndex, AWorkbookNameXPastTheNameListNeverTakesANameAddedLater)
{
    struct TCase {
        const char* Name;
        std::function<void(TXLSFile&)> Edit;
    };
    const TCase Cases[] = {
        {"a workbook name added",
         [](TXLSFile& F) {
             TXlsNamedRange N;
             N.RangeName = "Added";
             N.RefersTo = "=B!$F$2";
             F.AddRange(N);
         }},
        {"sheet A copied to the end",
         [](TXLSFile& F) {
             F.SetActiveSheet(1);
             F.InsertAndCopySheets(1, F.SheetCount() + 1, 1);
         }},
    };
    const Integer Count = [] {
        TXLSFile G(nullptr);
        G.Connect();
        G.OpenFile(std::string(DRAWMERE_TEST_DATA) + "/sheet-deletes/lo-names.xls");
        return G.GetExcelNameCount();
    }();
    for (const TCase& c : Cases)
        for (Word Ixti : {0, 1}) {
            const ByteArray Doc = WithWorkbookNameX(Ixti, static_cast<Word>(Count + 1));
            TMemoryStream M;
            M.Write(Doc.data(), static_cast<Integer>(Doc.size()));
            M.Seek(0, soBeginning);
            TXLSFile F(nullptr);
            F.Connect();
            F.LoadFromStream(&M);
            F.SetActiveSheet(2);
            WideString Text;
            const std::string Before = MessageOf([&] { Text = F.GetCellFormula(2, 3); });
            ASSERT_NE(Before, "(no error)") << "the damaged token reads as " << UTF8Encode(Text);
            const std::string Edited = MessageOf([&] { c.Edit(F); });
            F.SetActiveSheet(2);
            const std::string After = MessageOf([&] { Text = F.GetCellFormula(2, 3); });
            EXPECT_NE(After, "(no error)")
                << c.Name << " (" << Edited << "), EXTERNSHEET entry " << Ixti << ", name " << Count + 1
                << " past " << Count << " names: B!C2 now reads " << UTF8Encode(Text);
        }
}
