// A formula that uses a name local to another sheet reads with that sheet in front and writes back
// as the very same name: the cell written back holds the same tokens as the cell read.

#include "RudUvud/xlsadapter/XlsFile.h"

#include "platform/rtl/Strings.h"

#include "NameTestSupport.h"
#include "XlsFileBytes.h"
#include "XlsTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace xlstest;

namespace {

struct TSetup {
    const char* Case;
    std::u16string Sheet2; // the name of the sheet the name is local to
    const char* Name;
    std::u16string Written; // written on the first sheet at A1
};

} // namespace

TEST(LocalNameText, ANameLocalToAnotherSheetRoundTripsToTheSameTokens)
{
    const TSetup Cases[] = {
        {"plain sheet", u"Data", "Rate", u"=Data!Rate*2"},
        {"sheet with a blank", u"My Data", "Rate", u"='My Data'!Rate*2"},
        {"sheet with a quote", u"It's", "Rate", u"='It''s'!Rate*2"},
        {"sheet of digits", u"2024", "Rate", u"='2024'!Rate*2"},
        {"sheet with a bang", u"A!B", "Rate", u"='A!B'!Rate*2"},
        {"unicode sheet", u"Ставки", "Rate", u"='Ставки'!Rate*2"},
        {"unicode name", u"Data", "Ставка", u"=Data!Ставка*2"},
        {"name past the last column", u"Data", "XFD1", u"=Data!XFD1*2"},
    };
    for (const TSetup& c : Cases) {
        SCOPED_TRACE(c.Case);
        TXLSFile F(nullptr);
        NewBookOfSheets(F, {u"", c.Sheet2, u"Vals"});
        const std::string Added = MessageOf([&] {
            AddName(F, "Rate", "=Vals!$A$1", 0);
            AddName(F, c.Name, "=Vals!$A$2", 2);
            AddName(F, c.Name, "=Vals!$A$3", 1);
        });
        ASSERT_EQ(Added, "(no error)");
        std::string Message = MessageOf([&] { F.SetCellFormula(1, 1, c.Written); });
        ASSERT_EQ(Message, "(no error)") << UTF8Encode(c.Written);
        WideString Text;
        ASSERT_EQ(MessageOf([&] { Text = F.GetCellFormula(1, 1); }), "(no error)");
        Message = MessageOf([&] { F.SetCellFormula(1, 2, Text); });
        EXPECT_EQ(Message, "(no error)") << "read " << UTF8Encode(Text);
        const ByteArray Doc = SaveToBytes(F);
        EXPECT_EQ(TokensAt(Doc, 0, 0, 1), TokensAt(Doc, 0, 0, 0)) << "read " << UTF8Encode(Text);
    }
}

// Changes made after the formula was written: the formula read then still writes back as the name
// it holds.
TEST(LocalNameText, AFormulaStillRoundTripsAfterTheBookChanges)
{
    struct TChange {
        const char* Case;
        std::u16string Written;
        void (*Change)(TXLSFile&);
    };
    const TChange Cases[] = {
        {"own sheet's name added after a workbook name was used", u"=Rate*2",
         [](TXLSFile& F) { AddName(F, "Rate", "=Vals!$A$3", 1); }},
        {"other sheet renamed", u"=Data!Rate*2",
         [](TXLSFile& F) {
             F.SetActiveSheet(2);
             F.SetActiveSheetName(u"Its Data");
             F.SetActiveSheet(1);
         }},
        {"other sheet copied in front", u"=Data!Rate*2",
         [](TXLSFile& F) {
             F.InsertAndCopySheets(2, 1, 1);
             F.SetActiveSheet(1);
         }},
    };
    for (const TChange& c : Cases) {
        SCOPED_TRACE(c.Case);
        TXLSFile F(nullptr);
        NewBookOfSheets(F, {u"", u"Data", u"Vals"});
        ASSERT_EQ(MessageOf([&] {
                      AddName(F, "Rate", "=Vals!$A$1", 0);
                      AddName(F, "Rate", "=Vals!$A$2", 2);
                  }),
                  "(no error)");
        ASSERT_EQ(MessageOf([&] { F.SetCellFormula(1, 1, c.Written); }), "(no error)");
        ASSERT_EQ(MessageOf([&] { c.Change(F); }), "(no error)");
        const ByteArray Before = SaveToBytes(F);
        WideString Text;
        ASSERT_EQ(MessageOf([&] { Text = F.GetCellFormula(1, 1); }), "(no error)");
        EXPECT_EQ(MessageOf([&] { F.SetCellFormula(1, 2, Text); }), "(no error)")
            << "read " << UTF8Encode(Text);
        const ByteArray Doc = SaveToBytes(F);
        EXPECT_EQ(TokensAt(Doc, 0, 0, 1), TokensAt(Doc, 0, 0, 0)) << "read " << UTF8Encode(Text);
    }
}

// A file whose name local to another sheet has a text that also reads as a reference or a value:
// the formula read still writes back as that name.
TEST(LocalNameText, ANameThatLooksLikeAReferenceRoundTripsToTheSameTokens)
{
    for (const char* Text : {"IV12", "A1B2", "TRUE", "R1C1", "Rate"}) {
        SCOPED_TRACE(Text);
        TXLSFile F(nullptr);
        NewBookOfSheets(F, {u"", u"Data", u"Vals"});
        ASSERT_EQ(MessageOf([&] { AddName(F, "Rate", "=Vals!$A$2", 2); }), "(no error)");
        ASSERT_EQ(MessageOf([&] { F.SetCellFormula(1, 1, u"=Data!Rate*2"); }), "(no error)");
        // The name's text changed in the file (the same length).
        const ByteArray Saved = SaveToBytes(F);
        std::vector<TRec> Recs = Split(ReadStream(Saved, u"Workbook"));
        Integer Patched = 0;
        for (TRec& R : Recs)
            if (R.Id == 0x0018 && R.Data.size() >= 19 && R.Data[3] == 4 &&
                std::string(R.Data.begin() + 15, R.Data.begin() + 19) == "Rate") {
                std::copy(Text, Text + 4, R.Data.begin() + 15);
                ++Patched;
            }
        ASSERT_EQ(Patched, 1);
        TXLSFile G(nullptr);
        OpenBytes(G, WithWorkbookStream(Saved, Join(Recs)), 1);
        WideString Read;
        ASSERT_EQ(MessageOf([&] { Read = G.GetCellFormula(1, 1); }), "(no error)");
        EXPECT_EQ(MessageOf([&] { G.SetCellFormula(1, 2, Read); }), "(no error)")
            << "read " << UTF8Encode(Read);
        const ByteArray Again = SaveToBytes(G);
        EXPECT_EQ(TokensAt(Again, 0, 0, 1), TokensAt(Again, 0, 0, 0)) << "read " << UTF8Encode(Read);
    }
}
