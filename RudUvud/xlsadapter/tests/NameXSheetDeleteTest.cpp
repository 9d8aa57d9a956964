// A workbook's name reached through a NAMEX token of this workbook stays that name through sheet
// deletes, whatever sheet the token's EXTERNSHEET entry names.

#include "RudUvud/xlsadapter/XlsFile.h"

#include "platform/rtl/Strings.h"

#include "XlsFileBytes.h"
#include "XlsTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace xlstest;

namespace {

// Local: 0 for a workbook-wide name, else the sheet (from 1).
void AddName(TXLSFile& F, const char* Name, const char* RefersTo, Integer Local)
{
    TXlsNamedRange N;
    N.RangeName = Name;
    N.RefersTo = RefersTo;
    N.LocalSheet = Local;
    F.AddRange(N);
}

void Open(TXLSFile& F, const ByteArray& Doc)
{
    TMemoryStream M;
    M.Write(Doc.data(), static_cast<Integer>(Doc.size()));
    M.Seek(0, soBeginning);
    F.Connect();
    F.LoadFromStream(&M);
}

// Turns the 3-D reference that starts the formula at (Row, Col) (0-based) of sheet Sheet (0-based)
// into a NAMEX token of the same EXTERNSHEET entry reaching the name at Index (from 1).
void ReachThroughNameX(std::vector<TRec>& Recs, Integer Sheet, Word Row, Word Col, Word Index)
{
    Integer At = -1;
    for (TRec& R : Recs) {
        if (R.Id == 0x0809 && R.Data.size() >= 4 && GetWord(R.Data.data(), 2) == 0x0010)
            ++At;
        if (R.Id == 0x0006 && At == Sheet && R.Data.size() >= 29 && GetWord(R.Data.data(), 0) == Row &&
            GetWord(R.Data.data(), 2) == Col) {
            Byte* T = R.Data.data() + 22;
            ASSERT_EQ(T[0] & 0x1F, 0x1A) << "a 3-D reference first";
            T[0] = static_cast<Byte>(T[0] - 1);
            T[3] = static_cast<Byte>(Index);
            T[4] = static_cast<Byte>(Index >> 8);
            T[5] = T[6] = 0;
            return;
        }
    }
    FAIL() << "no formula there";
}

} // namespace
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
        F.Connect();
        F.NewFile(3);
        F.SetActiveSheet(1);
        F.SetActiveSheetName(u"A");
        F.SetActiveSheet(2);
        F.SetActiveSheetName(u"B");
        F.SetActiveSheet(3);
        F.SetActiveSheetName(u"C");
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
        ASSERT_EQ(MessageOf([&] { Open(G, WithWorkbookStream(SaveToBytes(F), Join(Recs))); }), "(no error)");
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
        ASSERT_EQ(MessageOf([&] { Open(H, SaveToBytes(G)); }), "(no error)");
        H.SetActiveSheet(1);
        EXPECT_EQ(MessageOf([&] { Text = UTF8Encode(H.GetCellFormula(1, 1)); }), "(no error)");
        EXPECT_EQ(Text, "=Second+1") << "saved and read back";
    }
}
