// A sheet copied where a workbook name of the same text as one of the sheet's local names refers
// to the sheet: the copy must not end with two names of one text in its scope, and its formulas
// must use the cells the source's formulas use.

#include "RudUvud/xlsadapter/XlsFile.h"

#include "platform/rtl/Strings.h"

#include "NameTestSupport.h"
#include "XlsFileBytes.h"
#include "XlsTestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

using namespace xlstest;

namespace {

struct TSavedName {
    Word Scope; // 0 for the workbook, else the sheet from 1
    std::string UpperText;
};

std::vector<TSavedName> SavedNames(const std::vector<TRec>& Recs)
{
    std::vector<TSavedName> Out;
    for (const TRec& R : Recs) {
        if (R.Id != 0x0018 || R.Data.size() < 15)
            continue;
        std::string Text;
        const size_t Len = R.Data[3];
        const bool Wide = R.Data[14] & 1;
        for (size_t i = 0; i < Len && 15 + (Wide ? 2 * i + 1 : i) < R.Data.size(); ++i)
            Text += static_cast<char>(std::toupper(R.Data[15 + (Wide ? 2 * i : i)]));
        Out.push_back({GetWord(R.Data.data(), 8), Text});
    }
    return Out;
}

// The name index (from 1) of the first ptgName token of the formula at (Row, Col) (0-based) of
// sheet Sheet (0-based); 0 when there is none.
Word NameTokenAt(const std::vector<TRec>& Recs, Integer Sheet, Word Row, Word Col)
{
    Integer At = -1;
    for (const TRec& R : Recs) {
        if (R.Id == 0x0809 && R.Data.size() >= 4 && GetWord(R.Data.data(), 2) == 0x0010)
            ++At;
        if (R.Id == 0x0006 && At == Sheet && R.Data.size() >= 27 && GetWord(R.Data.data(), 0) == Row &&
            GetWord(R.Data.data(), 2) == Col && (R.Data[22] & 0x1F) == 0x03)
            return GetWord(R.Data.data(), 23);
    }
    return 0;
}

} // namespace

TEST(SheetCopyNameTwins, ACopyKeepsOneNameOfEachTextAndTheCellsItsFormulasUse)
{
    struct TCase {
        const char* Case;
        const char* Global; // the workbook's name, referring to the sheet copied
        const char* Local;  // the sheet's own name
    };
    const TCase Cases[] = {
        {"same text", "Rate", "Rate"},
        {"other case", "Rate", "RATE"},
    };
    for (const TCase& c : Cases) {
        SCOPED_TRACE(c.Case);
        TXLSFile F(nullptr);
        F.Connect();
        F.NewFile(2);
        F.SetActiveSheet(1);
        F.SetActiveSheetName(u"Vals");
        F.SetActiveSheet(2);
        F.SetActiveSheetName(u"Data");
        ASSERT_EQ(MessageOf([&] {
                      AddName(F, c.Global, "=Data!$A$1", 0);
                      AddName(F, c.Local, "=Data!$A$2", 2);
                  }),
                  "(no error)");
        // On Data, the plain text is Data's own name: A2.
        ASSERT_EQ(MessageOf([&] { F.SetCellFormula(1, 2, u"=Rate*1"); }), "(no error)");
        const std::string Copy = MessageOf([&] { F.InsertAndCopySheets(2, 3, 1); });
        if (Copy != "(no error)")
            continue; // refusing the copy is fine
        const std::vector<TRec> Recs = Split(ReadStream(SaveToBytes(F), u"Workbook"));
        std::map<std::pair<Word, std::string>, int> Seen;
        for (const TSavedName& N : SavedNames(Recs))
            EXPECT_EQ(++Seen[std::make_pair(N.Scope, N.UpperText)], 1)
                << "two names " << N.UpperText << " of scope " << N.Scope;
        const Word Source = NameTokenAt(Recs, 1, 0, 1), Copied = NameTokenAt(Recs, 2, 0, 1);
        ASSERT_GT(Source, 0);
        ASSERT_GT(Copied, 0);
        EXPECT_EQ(F.GetRangeR1(Source), 2) << "the source's formula uses A2";
        EXPECT_EQ(F.GetRangeR1(Copied), 2) << "the copy's formula uses A2 of the copy";
    }
}
