// Defined names in formula tokens another writer (or a damaged file) may give: two names joined by
// the range operator, a name reached through a NAMEX token of this workbook, a name of no text, two
// names of one scope whose texts differ in case only. The text the engine reads for each formula,
// written into another cell, gives the very same tokens.

#include "RudUvud/xlsadapter/XlsFile.h"

#include "platform/rtl/Strings.h"

#include "NameTestSupport.h"
#include "XlsFileBytes.h"
#include "XlsTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

using namespace xlstest;

namespace {

ByteArray Tokens(const TRec& R)
{
    // The token count is a 16-bit word at offset 20 of the record data, and the tokens follow from
    // offset 22; a count of 13 gives bytes 22 to 34.
    return ByteArray(R.Data.begin() + 22, R.Data.begin() + 22 + GetWord(R.Data.data(), 20));
}

// Keeps the first 20 bytes, writes the new count low byte first, then the tokens, so any bytes
// that followed the old tokens are dropped.
void SetTokens(TRec& R, const ByteArray& T)
{
    R.Data.resize(20);
    R.Data.push_back(static_cast<Byte>(T.size()));
    R.Data.push_back(static_cast<Byte>(T.size() >> 8));
    R.Data.insert(R.Data.end(), T.begin(), T.end());
}

// The tokens as texts, a defined name (ptgName or ptgNameX of this workbook) as "name N".
std::vector<std::string> Meaning(const ByteArray& T)
{
    std::vector<std::string> Out;
    for (size_t i = 0; i < T.size();) {
        const Byte Ptg = T[i];
        const Byte Base = Ptg & 0x1F;
        size_t Size = 1;
        // Tokens from 0x20 up are sized by their low five bits, and an unlisted base counts as one
        // byte. For 0x17 the size is 3 plus the character count, doubled when bit 0 of the flag
        // byte is set, so a count of 4 with the flag gives 11.
        if (Ptg >= 0x20)
            Size = Base == 0x03   ? 5
                   : Base == 0x19 ? 7
                   : Base == 0x1A ? 7
                   : Base == 0x04 ? 5
                   : Base == 0x05 ? 9
                   : Base == 0x1B ? 11
                   : Base == 0x02 ? 4
                   : Base == 0x01 ? 3
                                  : 1;
        else if (Ptg == 0x1E)
            Size = 3;
        else if (Ptg == 0x1F)
            Size = 9;
        else if (Ptg == 0x19)
            Size = 4;
        else if (Ptg == 0x17 && i + 2 < T.size())
            Size = 3 + T[i + 1] * ((T[i + 2] & 1) ? 2 : 1);
        // A name compares by its index word alone, found 1 byte into the plain token and 3 bytes
        // into the NAMEX form, past its ixti word. Every other token compares as raw bytes,
        // clipped at the end of T.
        if (Ptg >= 0x20 && Base == 0x03)
            Out.push_back("name " + std::to_string(GetWord(T.data(), static_cast<Integer>(i + 1))));
        else if (Ptg >= 0x20 && Base == 0x19)
            Out.push_back("name " + std::to_string(GetWord(T.data(), static_cast<Integer>(i + 3))));
        else
            Out.push_back(std::string(T.begin() + static_cast<long>(i),
                                      T.begin() + static_cast<long>(std::min(T.size(), i + Size))));
        // A size that runs past the end makes i reach T.size(), ending the loop.
        i += Size;
    }
    return Out;
}

void RenameName(std::vector<TRec>& Recs, const std::string& From, const std::string& To)
{
    for (TRec& R : Recs) {
        // Only NAME records (0x0018) whose text length at byte 3 equals From's and whose text,
        // stored in 8-bit characters (bit 0 of byte 14 clear), starts at byte 15 and equals From
        // are rewritten.
        if (R.Id != 0x0018 || R.Data[3] != From.size() || (R.Data[14] & 1) ||
            std::string(R.Data.begin() + 15, R.Data.begin() + 15 + static_cast<long>(From.size())) != From)
            continue;
        // The 15 header bytes are kept with the length byte set to To's size, then To, then
        // everything after the old text; an empty To leaves a name of no text.
        ByteArray D(R.Data.begin(), R.Data.begin() + 15);
        D[3] = static_cast<Byte>(To.size());
        D.insert(D.end(), To.begin(), To.end());
        D.insert(D.end(), R.Data.begin() + 15 + static_cast<long>(From.size()), R.Data.end());
        R.Data = D;
    }
}

struct TCase {
    const char* What;
    std::vector<std::pair<std::string, Integer>> Names; // stand-in text, sheet from 1 (0: workbook)
    const char* Formula;                                // written into Sheet1!A1
    // Edits the saved Workbook stream's records before the book is opened again.
    std::function<void(std::vector<TRec>&)> Damage;
};

} // namespace

TEST(NameTokenRoundTrip, EveryFormulaReadWritesBackTheSameTokens)
{
    const std::vector<TCase> Cases = {
        {"two names joined by the range operator",
         {{"Zqa", 0}, {"Zqb", 0}},
         "=Zqa+Zqb",
         [](std::vector<TRec>& Recs) {
             ByteArray T = Tokens(*FormulaAt(Recs, 0, 0, 0));
             // The formula's last token is the add between the two names, so replacing it joins
             // them with the range operator.
             T.back() = 0x11; // the add becomes a range
             SetTokens(*FormulaAt(Recs, 0, 0, 0), T);
         }},
        {"a name through a NAMEX of this workbook, local to another sheet whose text the workbook has too",
         {{"Zqa", 0}, {"Zqa", 2}},
         "=Other!Zqb+Other!A1",
         [](std::vector<TRec>& Recs) {
             // After this, the workbook name and the sheet-2 local name both read Zqa.
             RenameName(Recs, "Zqb", "Zqa");
             const ByteArray T = Tokens(*FormulaAt(Recs, 0, 0, 0));
             // ptgName(Zqb) ptgRef3d(ixti, Other!A1) ptgAdd: the name through ptgNameX of that ixti.
             ASSERT_EQ(T.size(), 5u + 7u + 1u);
             // The ixti word sits after the 5-byte name token and the ref3d token's first byte.
             const Word Ixti = GetWord(T.data(), 6);
             // Seven bytes: the NAMEX id, the ixti, Zqb's index taken from the name token, and two
             // zero bytes. Then the integer 2 and a multiply, so the formula becomes the name
             // times 2.
             ByteArray N = {0x39, static_cast<Byte>(Ixti), static_cast<Byte>(Ixti >> 8), T[1], T[2], 0, 0};
             N.push_back(0x1E);
             N.push_back(2);
             N.push_back(0);
             N.push_back(0x05); // * 2
             SetTokens(*FormulaAt(Recs, 0, 0, 0), N);
         }},
        {"a name of no text",
         {{"Zqa", 0}},
         "=Zqa*2",
         [](std::vector<TRec>& Recs) { RenameName(Recs, "Zqa", ""); }},
        {"two workbook names differing in case only, the later one used",
         {{"Zqa", 0}, {"Zqb", 0}},
         "=Zqb*2",
         [](std::vector<TRec>& Recs) {
             RenameName(Recs, "Zqa", "Rate");
             RenameName(Recs, "Zqb", "RATE");
         }},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.What);
        TXLSFile F(nullptr);
        NewBookOfSheets(F, {u"Sheet1", u"Other", u"Vals"});
        F.SetActiveSheet(3);
        // Vals!A1:A4 holds 10, 20, 30 and 40, the cells the names refer to.
        for (Integer r = 1; r <= 4; ++r)
            F.SetCellValue(r, 1, TXlsVariant::FromNumber(10 * r));
        char Stand = 'a';
        // Names are made as Zqa, Zqb and onward in list order, each referring to the next Vals
        // cell, with the entry's sheet scope.
        for (const auto& [Text, Local] : C.Names) {
            TXlsNamedRange R;
            R.RangeName = std::string("Zq") + Stand;
            R.RefersTo = "=Vals!$A$" + std::to_string(Stand - 'a' + 1);
            R.LocalSheet = Local;
            ++Stand;
            ASSERT_EQ(MessageOf([&] { F.AddRange(R); }), "(no error)");
        }
        F.SetActiveSheet(1);
        ASSERT_EQ(MessageOf([&] { F.SetCellFormula(1, 1, UTF8Decode(C.Formula)); }), "(no error)");
        const ByteArray Made = SaveToBytes(F);
        std::vector<TRec> Recs = Split(ReadStream(Made, u"Workbook"));
        C.Damage(Recs);
        // Runs after Damage because Damage can change record lengths.
        FixSheetOffsets(Recs);
        TXLSFile G(nullptr);
        OpenBytes(G, WithWorkbookStream(Made, Join(Recs)));
        G.SetActiveSheet(1);
        WideString Text;
        ASSERT_EQ(MessageOf([&] { Text = G.GetCellFormula(1, 1); }), "(no error)");
        // The text read from A1 is written into B1 of the same sheet, so both formulas are saved
        // side by side.
        EXPECT_EQ(MessageOf([&] { G.SetCellFormula(1, 2, Text); }), "(no error)")
            << "reads " << UTF8Encode(Text);
        std::vector<TRec> Saved = Split(ReadStream(SaveToBytes(G), u"Workbook"));
        const TRec* A = FormulaAt(Saved, 0, 0, 0);
        const TRec* B = FormulaAt(Saved, 0, 0, 1);
        ASSERT_NE(A, nullptr);
        if (!B) {
            ADD_FAILURE() << "nothing written back; reads " << UTF8Encode(Text);
            // Keeps going so the remaining cases still run.
            continue;
        }
        // Compares token by token, names by index, so a name written back through a different
        // token form still matches.
        EXPECT_EQ(Meaning(Tokens(*B)), Meaning(Tokens(*A))) << "reads " << UTF8Encode(Text);
    }
}

// The text GetRangeName gives a name finds that name again: SetBounds with a print area's text
// takes the print area's columns, with or without a user's name spelled the same.
// Fixture: data/sheet-deletes/lo-names.xls (print areas on sheets A and B, from column A).
TEST(NameTokenRoundTrip, SetBoundsFindsTheNameGetRangeNameGives)
{
    for (const bool UserSpelledSo : {false, true}) {
        SCOPED_TRACE(UserSpelledSo ? "with a user's name spelled as the print area" : "print areas only");
        TXLSFile F(nullptr);
        OpenBytes(F, Fixture("sheet-deletes/lo-names.xls"));
        F.SetActiveSheet(2);
        // Taken before any name is added, so the loop below visits only the fixture's own names.
        const Integer Count = F.GetExcelNameCount();
        TXlsNamedRange Window;
        Window.RangeName = "Window";
        Window.RefersTo = "=B!$C$1:$D$3";
        Window.LocalSheet = 0;
        ASSERT_EQ(MessageOf([&] { F.AddRange(Window); }), "(no error)");
        if (UserSpelledSo) {
            TXlsNamedRange User;
            User.RangeName = "Excel_BuiltIn_Print_Area";
            User.RefersTo = "=B!$F$2";
            User.LocalSheet = 2;
            ASSERT_EQ(MessageOf([&] { F.AddRange(User); }), "(no error)");
        }
        Integer Checked = 0;
        for (Integer i = 1; i <= Count; ++i) {
            const WideString Name = F.GetRangeName(i);
            if (Name != u"Excel_BuiltIn_Print_Area")
                continue;
            // Moves the bounds to column 3 first, so a stale first column cannot pass the check
            // that follows.
            F.SetBounds(u"Window");
            ASSERT_EQ(F.GetFirstColumn(), 3);
            F.SetBounds(Name);
            // The print area's own first column must come back, not the column of the user's name
            // spelled the same.
            EXPECT_EQ(F.GetFirstColumn(), F.GetRangeC1(i)) << "name " << i << " (" << UTF8Encode(Name) << ")";
            ++Checked;
        }
        // Both sheets' print areas must be found by their text.
        EXPECT_EQ(Checked, 2);
    }
}
