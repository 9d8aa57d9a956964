// A workbook's name reached through a NAMEX token of this workbook stays that name through sheet
// deletes, whatever sheet the token's EXTERNSHEET entry names.

#include "RudUvud/xlsadapter/XlsFile.h"

#include "platform/rtl/Strings.h"

#include "NameTestSupport.h"
#include "XlsFileBytes.h"
#include "XlsTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace xlstest;

// A workbook's name reached through a NAMEX token whose EXTERNSHEET entry names a sheet that is
// then deleted: the names after the deleted sheet's local name move up one place, and the token
// must follow its name.
TEST(NameXSheetDelete, ANameReachedThroughNameXKeepsItsNameWhenASheetWithLocalNamesGoes)
{
    struct TCase {
        const char* Case;
        Integer Deleted;    // the sheet deleted, from 1
        Integer EntrySheet; // the sheet the token's EXTERNSHEET entry names, from 1
    };
    const TCase Cases[] = {
        {"entry names the deleted sheet", 1, 1},
        {"entry names the formula's own sheet", 1, 2},
    };
    for (const TCase& c : Cases) {
        SCOPED_TRACE(c.Case);
        TXLSFile F(nullptr);
        NewBookOfSheets(F, {u"A", u"B", u"C"});
        ASSERT_EQ(MessageOf([&] {
                      AddName(F, "Loc", "=C!$A$1", 1);
                      AddName(F, "First", "=C!$A$2", 0);
                      AddName(F, "Second", "=C!$A$3", 0);
                  }),
                  "(no error)");
        F.SetActiveSheet(2);
        const std::u16string Ref = c.EntrySheet == 1 ? u"=A!C5+1" : u"=B!C5+1";
        ASSERT_EQ(MessageOf([&] { F.SetCellFormula(1, 1, Ref); }), "(no error)");
        std::vector<TRec> Recs = Split(ReadStream(SaveToBytes(F), u"Workbook"));
        ReachThroughNameX(Recs, 1, 0, 0, 3); // Second
        FixSheetOffsets(Recs);
        TXLSFile G(nullptr);
        ASSERT_EQ(MessageOf([&] { OpenBytes(G, WithWorkbookStream(SaveToBytes(F), Join(Recs))); }),
                  "(no error)");
        G.SetActiveSheet(2);
        ASSERT_EQ(UTF8Encode(G.GetCellFormula(1, 1)), "=Second+1");
        G.SetActiveSheet(c.Deleted);
        ASSERT_EQ(MessageOf([&] { G.DeleteSheet(1); }), "(no error)");
        G.SetActiveSheet(1);
        std::string Text;
        EXPECT_EQ(MessageOf([&] { Text = UTF8Encode(G.GetCellFormula(1, 1)); }), "(no error)");
        EXPECT_EQ(Text, "=Second+1");
        // The token itself: a NAMEX of the second name left (Loc went with its sheet).
        bool Found = false;
        for (const TRec& R : Split(ReadStream(SaveToBytes(G), u"Workbook")))
            if (R.Id == 0x0006 && R.Data.size() >= 29 && (R.Data[22] & 0x1F) == 0x19) {
                Found = true;
                EXPECT_EQ(GetWord(R.Data.data(), 25), 2) << "name index of the NAMEX token";
            }
        EXPECT_TRUE(Found) << "a NAMEX token saved";
        TXLSFile H(nullptr);
        ASSERT_EQ(MessageOf([&] { OpenBytes(H, SaveToBytes(G)); }), "(no error)");
        H.SetActiveSheet(1);
        EXPECT_EQ(MessageOf([&] { Text = UTF8Encode(H.GetCellFormula(1, 1)); }), "(no error)");
        EXPECT_EQ(Text, "=Second+1") << "saved and read back";
    }
}
