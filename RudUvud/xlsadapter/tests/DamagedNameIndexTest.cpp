// A formula whose name token points past the end of the name list (a damaged file) names no name:
// a later edit that adds names (a sheet copied with its local names, a name added) must not give it
// the meaning of a name it never had. Fixture: data/sheet-deletes/lo-names.xls.

#include "RudUvud/xlsadapter/XlsFile.h"

#include "platform/rtl/Strings.h"

#include "LoNamesFixture.h"
#include "XlsFileBytes.h"
#include "XlsTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <string>

using namespace xlstest;

namespace {

struct TEdit {
    const char* Name;
    std::function<void(TXLSFile&)> Edit;
};

// The edits that add names.
const TEdit Edits[] = {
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

// The number of names lo-names.xls has.
Integer NameCount()
{
    TXLSFile G(nullptr);
    G.Connect();
    G.OpenFile(std::string(DRAWMERE_TEST_DATA) + "/sheet-deletes/lo-names.xls");
    return G.GetExcelNameCount();
}

// B!C2 of Doc reads as no name before Edit and after it.
void ExpectNoNameBeforeOrAfter(const ByteArray& Doc, const TEdit& Edit, const std::string& Token)
{
    TXLSFile F(nullptr);
    OpenBytes(F, Doc, 2);
    WideString Text;
    const std::string Before = MessageOf([&] { Text = F.GetCellFormula(2, 3); });
    ASSERT_NE(Before, "(no error)") << Token << ": the damaged token reads as " << UTF8Encode(Text);
    const std::string Edited = MessageOf([&] { Edit.Edit(F); });
    F.SetActiveSheet(2);
    const std::string After = MessageOf([&] { Text = F.GetCellFormula(2, 3); });
    EXPECT_NE(After, "(no error)") << Edit.Name << " (" << Edited << "), " << Token << ": B!C2 now reads "
                                   << UTF8Encode(Text);
}

} // namespace

TEST(DamagedNameIndex, ATokenPastTheNameListNeverTakesANameAddedLater)
{
    const Integer Count = NameCount();
    for (const TEdit& Edit : Edits)
        for (Word Past : {1, 2})
            ExpectNoNameBeforeOrAfter(LoNamesWithNameIndex(static_cast<Word>(Count + Past)), Edit,
                                      "token " + std::to_string(Count + Past) + " past " +
                                          std::to_string(Count) + " names");
}

// The same through the workbook's own names reached by an EXTERNSHEET entry: a name index past the
// list names no name before or after an edit that adds names.
TEST(DamagedNameIndex, AWorkbookNameXPastTheNameListNeverTakesANameAddedLater)
{
    const Integer Count = NameCount();
    for (const TEdit& Edit : Edits)
        for (Word Ixti : {0, 1}) {
            const Word Index = static_cast<Word>(Count + 1);
            // B!C2 as a name through EXTERNSHEET entry Ixti (ptgNameX, value class), times 2.
            const ByteArray Doc = LoNamesWithC2([&](TRec& R) {
                R.Data.resize(20);
                const Byte Tokens[] = {
                    11,   0, 0x59, Byte(Ixti), Byte(Ixti >> 8), Byte(Index), Byte(Index >> 8), 0, 0,
                    0x1E, 2, 0,    0x05};
                R.Data.insert(R.Data.end(), std::begin(Tokens), std::end(Tokens));
            });
            ExpectNoNameBeforeOrAfter(Doc, Edit,
                                      "EXTERNSHEET entry " + std::to_string(Ixti) + ", name " +
                                          std::to_string(Index) + " past " + std::to_string(Count) +
                                          " names");
        }
}
