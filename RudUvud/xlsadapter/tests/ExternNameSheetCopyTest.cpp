// A sheet copied keeps its formulas' names of another workbook (NAMEX tokens through an EXTERNSHEET
// entry of an external SUPBOOK) as they are: only this workbook's names have copies to move to.
// Generated books put such names, add-in functions and this workbook's own names (by name token
// and through NAMEX tokens of this workbook) in formulas and names of every scope, and take them
// through random sheet copies, blank sheets inserted and sheet deletes. A blank sheet takes no
// name along. DRAWMERE_XLS_SHEET_NAME_CASES sets the number of books (default 40).

#include "RudUvud/xlsadapter/XlsFile.h"

#include "platform/rtl/Strings.h"

#include "NameTestSupport.h"
#include "XlsFileBytes.h"
#include "XlsTestSupport.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <vector>

using namespace xlstest;

namespace {

void PutText(ByteArray& D, const std::string& S)
{
    D.push_back(static_cast<Byte>(S.size()));
    D.push_back(0);
    D.push_back(0); // 8-bit characters
    D.insert(D.end(), S.begin(), S.end());
}

// The book with an external SUPBOOK (Other.xls, sheet S) holding one name, Ext, reached by a NAMEX
// token that takes the place of the 3-D reference starting the formula of the first sheet's A1.
ByteArray WithExternalName(const ByteArray& Doc)
{
    std::vector<TRec> Recs = Split(ReadStream(Doc, u"Workbook"));
    size_t At = 0;
    while (At < Recs.size() && Recs[At].Id != 0x01AE)
        ++At;
    EXPECT_LT(At, Recs.size()) << "a SUPBOOK of this workbook";
    ByteArray Sup = {1, 0}; // one sheet
    PutText(Sup, std::string("\x01") + "Other.xls");
    PutText(Sup, "S");
    ByteArray Name = {0, 0, 0, 0, 0, 0, 3, 0, 'E', 'x', 't', 2, 0, 0x1C, 0x17};
    Recs.insert(Recs.begin() + static_cast<long>(At) + 1, TRec{0x01AE, Sup});
    Recs.insert(Recs.begin() + static_cast<long>(At) + 2, TRec{0x0023, Name});
    Word Entry = 0;
    for (TRec& R : Recs)
        if (R.Id == 0x0017) {
            Entry = GetWord(R.Data.data(), 0);
            R.Data[0] = static_cast<Byte>(Entry + 1);
            R.Data.insert(R.Data.end(), {1, 0, 0, 0, 0, 0}); // SUPBOOK 1, sheet S
        }
    Integer Sheet = -1;
    for (TRec& R : Recs) {
        if (R.Id == 0x0809 && R.Data.size() >= 4 && GetWord(R.Data.data(), 2) == 0x0010)
            ++Sheet;
        if (R.Id == 0x0006 && Sheet == 0 && GetWord(R.Data.data(), 0) == 0 &&
            GetWord(R.Data.data(), 2) == 0) {
            Byte* T = R.Data.data() + 22;
            EXPECT_EQ(T[0] & 0x1F, 0x1A) << "a 3-D reference first";
            T[0] = static_cast<Byte>(T[0] - 1); // ptgNameX
            T[1] = static_cast<Byte>(Entry);
            T[2] = static_cast<Byte>(Entry >> 8);
            T[3] = 1; // the first name of Other.xls
            T[4] = T[5] = T[6] = 0;
        }
    }
    FixSheetOffsets(Recs);
    return WithWorkbookStream(Doc, Join(Recs));
}

} // namespace

TEST(ExternNameSheetCopy, ACopyKeepsANameOfAnotherWorkbook)
{
    TXLSFile F(nullptr);
    F.Connect();
    F.NewFile(2);
    F.SetActiveSheet(1);
    F.SetActiveSheetName(u"Data");
    F.SetActiveSheet(2);
    F.SetActiveSheetName(u"Vals");
    F.SetActiveSheet(1);
    TXlsNamedRange N;
    N.RangeName = "Rate"; // the first name of this workbook, local to Data
    N.RefersTo = "=Vals!$A$1";
    N.LocalSheet = 1;
    ASSERT_EQ(MessageOf([&] { F.AddRange(N); }), "(no error)");
    ASSERT_EQ(MessageOf([&] { F.SetCellFormula(1, 1, u"=Vals!C5+1"); }), "(no error)");
    TXLSFile G(nullptr);
    ASSERT_EQ(MessageOf([&] { OpenBytes(G, WithExternalName(SaveToBytes(F))); }), "(no error)");
    G.SetActiveSheet(1);
    std::string Before;
    ASSERT_EQ(MessageOf([&] { Before = UTF8Encode(G.GetCellFormula(1, 1)); }), "(no error)");
    ASSERT_NE(Before.find("Ext"), std::string::npos) << Before;
    ASSERT_EQ(MessageOf([&] { G.InsertAndCopySheets(1, 3, 1); }), "(no error)");
    std::string Copy;
    G.SetActiveSheet(3);
    EXPECT_EQ(MessageOf([&] { Copy = UTF8Encode(G.GetCellFormula(1, 1)); }), "(no error)");
    EXPECT_EQ(Copy, Before) << "the copy";
    G.SetActiveSheet(1);
    EXPECT_EQ(UTF8Encode(G.GetCellFormula(1, 1)), Before) << "the source";
}

namespace {

// A name in the generated books. Scope: 0 for the workbook, else the sheet from 1. Link: its
// definition is a NAMEX token of another workbook's name (else a cell of Vals).
struct TGenName {
    std::string Text;
    Integer Scope;
    bool Link;
};

// What a generated formula starts with: this workbook's name by name token, the same through a
// NAMEX token of this workbook, another workbook's name or an add-in function (both NAMEX).
enum TUse { ByName, LocalNameX, ExternNameX, AddInNameX };

// The place from 1 of the NAME record of Text in Scope; 0 when there is none.
Word GenNameIndex(const std::vector<TRec>& Recs, const std::string& Text, Integer Scope)
{
    Word At = 0;
    for (const TRec& R : Recs) {
        if (R.Id != 0x0018)
            continue;
        ++At;
        if (R.Data.size() >= 15 + Text.size() && R.Data[3] == Text.size() && R.Data[14] == 0 &&
            GetWord(R.Data.data(), 8) == Scope &&
            std::string(R.Data.begin() + 15, R.Data.begin() + 15 + static_cast<long>(Text.size())) == Text)
            return At;
    }
    return 0;
}

// Turns the 3-D reference at T into a NAMEX token of EXTERNSHEET entry Entry reaching name Index
// (from 1), its class kept.
void MakeNameX(Byte* T, Word Entry, Word Index)
{
    ASSERT_EQ(T[0] & 0x1F, 0x1A) << "a 3-D reference first";
    T[0] = static_cast<Byte>(T[0] - 1);
    T[1] = static_cast<Byte>(Entry);
    T[2] = static_cast<Byte>(Entry >> 8);
    T[3] = static_cast<Byte>(Index);
    T[4] = static_cast<Byte>(Index >> 8);
    T[5] = T[6] = 0;
}

// The tokens of the NAME records named Link and a letter, by text and scope.
std::map<std::string, ByteArray> LinkNames(const std::vector<TRec>& Recs)
{
    std::map<std::string, ByteArray> Out;
    for (const TRec& R : Recs)
        if (R.Id == 0x0018 && R.Data.size() >= 20 && R.Data[14] == 0 && R.Data[3] == 5 &&
            std::string(R.Data.begin() + 15, R.Data.begin() + 19) == "Link") {
            const size_t Start = 15 + R.Data[3];
            Out[std::string(R.Data.begin() + 15, R.Data.begin() + static_cast<long>(Start)) + "@" +
                std::to_string(GetWord(R.Data.data(), 8))] =
                ByteArray(R.Data.begin() + static_cast<long>(Start),
                          R.Data.begin() + static_cast<long>(Start + GetWord(R.Data.data(), 4)));
        }
    return Out;
}

} // namespace

TEST(ExternNameSheetCopy, SheetCopiesAndDeletesKeepEveryNameOfEveryBook)
{
    const char* Env = std::getenv("DRAWMERE_XLS_SHEET_NAME_CASES");
    const Integer Cases = Env ? std::atoi(Env) : 40;
    const char* const Texts[] = {"Rate", "Top", "Ext"};
    const char* const SheetNames[] = {"A", "B", "C", "Vals"};
    for (Integer Case = 0; Case < Cases; ++Case) {
        std::mt19937 Rng(static_cast<unsigned>(Case) * 104729u + 5u);
        const auto Pick = [&Rng](Integer N) {
            return static_cast<Integer>(Rng() % static_cast<unsigned>(N));
        };
        // Names of this workbook, the same text often in more than one scope; names defined as
        // another workbook's name in some scopes.
        std::vector<TGenName> Names;
        for (Integer Tries = 0; Tries < 8; ++Tries) {
            TGenName N{Texts[Pick(3)], Pick(4), false};
            bool Clash = false;
            for (const TGenName& O : Names)
                Clash = Clash || (O.Text == N.Text && O.Scope == N.Scope);
            if (!Clash && Pick(3) > 0)
                Names.push_back(N);
        }
        for (Integer Scope = 0; Scope < 4; ++Scope)
            if (Pick(2) == 0)
                Names.push_back({std::string("Link") + static_cast<char>('A' + Scope), Scope, true});
        std::string Trace = "case " + std::to_string(Case) + ":";
        for (const TGenName& N : Names)
            Trace += " " + N.Text + "@" + std::to_string(N.Scope);

        TXLSFile F(nullptr);
        NewBookOfSheets(F, {u"A", u"B", u"C", u"Vals"});
        for (size_t i = 0; i < Names.size(); ++i)
            ASSERT_EQ(MessageOf([&] {
                          AddName(F, Names[i].Text, "=Vals!$A$" + std::to_string(i + 1), Names[i].Scope);
                      }),
                      "(no error)")
                << Trace;
        // On sheets A to C, formulas of each kind; those through NAMEX tokens start as 3-D
        // references and are made NAMEX tokens in the saved file.
        struct TCell {
            Integer Sheet, Row;
            TUse Use;
            Word Index; // the name reached through a NAMEX token (from 1)
            size_t Name;
        };
        std::vector<TCell> Made;
        for (Integer s = 1; s <= 3; ++s) {
            F.SetActiveSheet(s);
            Integer Row = 1;
            for (size_t i = 0; i < Names.size(); ++i) {
                const TGenName& N = Names[i];
                // Another sheet's local name now and then: that sheet's delete is then refused.
                if (N.Scope != 0 && N.Scope != s && (N.Scope == 4 || Pick(4) > 0))
                    continue;
                const std::string Qualified = N.Scope != 0 && N.Scope != s
                                                  ? std::string(SheetNames[N.Scope - 1]) + "!" + N.Text
                                                  : N.Text;
                ASSERT_EQ(MessageOf([&] { F.SetCellFormula(Row, 1, UTF8Decode("=" + Qualified + "+1")); }),
                          "(no error)")
                    << Trace;
                Made.push_back({s, Row++, ByName, 0, i});
                if (N.Scope == 0 || N.Scope == s) {
                    ASSERT_EQ(MessageOf([&] {
                                  F.SetCellFormula(
                                      Row, 1, UTF8Decode("=" + std::string(SheetNames[Pick(4)]) + "!A1*2"));
                              }),
                              "(no error)");
                    Made.push_back({s, Row++, LocalNameX, 0, i});
                }
            }
            for (TUse Use : {ExternNameX, AddInNameX})
                for (Integer k = 0; k < 2; ++k) {
                    ASSERT_EQ(MessageOf([&] { F.SetCellFormula(Row, 1, u"=Vals!A1+3"); }), "(no error)");
                    Made.push_back({s, Row++, Use, static_cast<Word>(1 + Pick(2)), 0});
                }
        }
        const ByteArray First = SaveToBytes(F);
        std::vector<TRec> Recs = Split(ReadStream(First, u"Workbook"));
        // Another workbook (Other.xls, one sheet) with the names Ext and Rate, texts this
        // workbook's names have too, and an add-in with two functions.
        size_t At = 0;
        while (At < Recs.size() && Recs[At].Id != 0x01AE)
            ++At;
        ASSERT_LT(At, Recs.size()) << "a SUPBOOK of this workbook";
        ByteArray Sup = {1, 0};
        PutText(Sup, std::string("\x01") + "Other.xls");
        PutText(Sup, "S");
        const auto ExternName = [](const std::string& Text) {
            ByteArray D = {0, 0, 0, 0, 0, 0};
            PutText(D, Text);
            D.erase(D.begin() + 7); // a one-byte length
            D.insert(D.end(), {2, 0, 0x1C, 0x17});
            return TRec{0x0023, D};
        };
        const std::vector<TRec> Added = {TRec{0x01AE, Sup},   ExternName("Ext"),
                                         ExternName("Rate"),  TRec{0x01AE, {1, 0, 0x01, 0x3A}},
                                         ExternName("ADDFN"), ExternName("XFN")};
        Recs.insert(Recs.begin() + static_cast<long>(At) + 1, Added.begin(), Added.end());
        Word Entries = 0;
        for (TRec& R : Recs)
            if (R.Id == 0x0017) {
                Entries = GetWord(R.Data.data(), 0);
                R.Data[0] = static_cast<Byte>(Entries + 2);
                R.Data.insert(R.Data.end(), {1, 0, 0, 0, 0, 0, 2, 0, 0xFE, 0xFF, 0xFE, 0xFF});
            }
        ASSERT_GT(Entries, 0);
        Integer Sheet = 0;
        for (TRec& R : Recs) {
            if (R.Id == 0x0809 && R.Data.size() >= 4 && GetWord(R.Data.data(), 2) == 0x0010)
                ++Sheet;
            if (R.Id == 0x0018 && R.Data.size() >= 19 && R.Data[3] == 5 &&
                std::string(R.Data.begin() + 15, R.Data.begin() + 19) == "Link")
                ASSERT_NO_FATAL_FAILURE(MakeNameX(R.Data.data() + 15 + R.Data[3], Entries, 1 + Pick(2)));
            if (R.Id != 0x0006 || R.Data.size() < 29)
                continue;
            for (TCell& C : Made)
                if (C.Sheet == Sheet && C.Row == GetWord(R.Data.data(), 0) + 1 && C.Use != ByName) {
                    const Word Entry = C.Use == ExternNameX  ? Entries
                                       : C.Use == AddInNameX ? static_cast<Word>(Entries + 1)
                                                             : GetWord(R.Data.data(), 23);
                    if (C.Use == LocalNameX)
                        C.Index = GenNameIndex(Recs, Names[C.Name].Text, Names[C.Name].Scope);
                    ASSERT_NE(C.Index, 0);
                    ASSERT_NO_FATAL_FAILURE(MakeNameX(R.Data.data() + 22, Entry, C.Index));
                }
        }
        FixSheetOffsets(Recs);
        TXLSFile G(nullptr);
        ASSERT_EQ(MessageOf([&] { OpenBytes(G, WithWorkbookStream(First, Join(Recs))); }), "(no error)")
            << Trace;

        // The model: the formula texts of every sheet, and the definitions of the linked names.
        using TTexts = std::map<Integer, std::string>;
        std::vector<TTexts> Model;
        const auto Read = [&G](Integer s) {
            TTexts T;
            G.SetActiveSheet(s);
            for (Integer Row = 1; Row <= 40; ++Row) {
                std::string Text;
                const std::string Error = MessageOf([&] { Text = UTF8Encode(G.GetCellFormula(Row, 1)); });
                if (!Text.empty() || Error != "(no error)")
                    T[Row] = Error == "(no error)" ? Text : "error: " + Error;
            }
            return T;
        };
        for (Integer s = 1; s <= 4; ++s)
            Model.push_back(Read(s));
        for (const TTexts& T : Model)
            for (const auto& [Row, Text] : T)
                ASSERT_EQ(Text.rfind("error", 0), std::string::npos)
                    << Trace << " row " << Row << ": " << Text;
        std::map<std::string, ByteArray> Links = LinkNames(Split(ReadStream(SaveToBytes(G), u"Workbook")));
        for (Integer Step = 0; Step < 6; ++Step) {
            const Integer Count = static_cast<Integer>(Model.size());
            const Integer Which = 1 + Pick(Count);
            std::string Edit;
            if (Pick(3) > 0 || Count <= 2) {
                const Integer Before = 1 + Pick(Count + 1);
                // Now and then a blank sheet: it takes no name along.
                const Integer From = Pick(4) == 0 ? 0 : Which;
                Edit = "copy " + std::to_string(From) + " before " + std::to_string(Before);
                const std::string Error = MessageOf([&] { G.InsertAndCopySheets(From, Before, 1); });
                ASSERT_EQ(Error, "(no error)") << Trace << " " << Edit;
                Model.insert(Model.begin() + Before - 1,
                             From > 0 ? TTexts(Model[static_cast<size_t>(From - 1)]) : TTexts());
                // The copy's names defined as another workbook's name: as its source's.
                std::map<std::string, ByteArray> Copied;
                for (const auto& [Key, Tokens] : Links) {
                    const Integer Scope = std::atoi(Key.substr(Key.find('@') + 1).c_str());
                    const std::string Text = Key.substr(0, Key.find('@'));
                    const Integer Moved = Scope >= Before ? Scope + 1 : Scope;
                    Copied[Text + "@" + std::to_string(Moved)] = Tokens;
                    if (From > 0 && Scope == From)
                        Copied[Text + "@" + std::to_string(Before)] = Tokens;
                }
                Links = Copied;
            } else {
                Edit = "delete " + std::to_string(Which);
                G.SetActiveSheet(Which);
                // Refused only while another sheet's formula names the sheet (its local names).
                const std::string Name = UTF8Encode(G.GetActiveSheetName());
                bool Used = false;
                for (Integer s = 0; s < Count; ++s)
                    for (const auto& [Row, Text] : Model[static_cast<size_t>(s)])
                        for (const std::string& Form : {Name + "!", Name + "'!"})
                            for (size_t At = Text.find(Form); s != Which - 1 && At != std::string::npos;
                                 At = Text.find(Form, At + 1))
                                Used = Used || !std::isalnum(static_cast<unsigned char>(Text[At - 1]));
                const std::string Error = MessageOf([&] { G.DeleteSheet(1); });
                EXPECT_EQ(Error != "(no error)", Used) << Trace << "; " << Edit << ": " << Error;
                if (Error == "(no error)") {
                    Model.erase(Model.begin() + Which - 1);
                    std::map<std::string, ByteArray> Left;
                    for (const auto& [Key, Tokens] : Links) {
                        const Integer Scope = std::atoi(Key.substr(Key.find('@') + 1).c_str());
                        if (Scope != Which)
                            Left[Key.substr(0, Key.find('@')) + "@" +
                                 std::to_string(Scope > Which ? Scope - 1 : Scope)] = Tokens;
                    }
                    Links = Left;
                }
            }
            Trace += "; " + Edit;
            ASSERT_EQ(G.SheetCount(), static_cast<Integer>(Model.size())) << Trace;
            for (Integer s = 1; s <= G.SheetCount(); ++s)
                EXPECT_EQ(Read(s), Model[static_cast<size_t>(s - 1)]) << Trace << ", sheet " << s;
            const ByteArray Saved = SaveToBytes(G);
            EXPECT_EQ(LinkNames(Split(ReadStream(Saved, u"Workbook"))), Links) << Trace;
            if (::testing::Test::HasFailure())
                break;
        }
        // Saved and read back: the same.
        TXLSFile H(nullptr);
        ASSERT_EQ(MessageOf([&] { OpenBytes(H, SaveToBytes(G)); }), "(no error)") << Trace;
        for (Integer s = 1; s <= H.SheetCount(); ++s) {
            H.SetActiveSheet(s);
            for (const auto& [Row, Text] : Model[static_cast<size_t>(s - 1)])
                EXPECT_EQ(UTF8Encode(H.GetCellFormula(Row, 1)), Text) << Trace << ", read back, sheet " << s;
        }
        if (::testing::Test::HasFailure())
            break; // one failing book is enough to read
    }
}
