// Generated books of defined names: workbook-wide and local ones, of texts that read as cell
// references, R1C1 references, function names, truth values, built-in names or need quoting, in
// ASCII and other scripts (letters, digits and marks, or signs, spaces and lone surrogates that
// no name holds unquoted), the same text often in more than one scope (in one scope too in other
// case, or no text at all, as a damaged file may have them). Every sheet has a formula
// using each name; the text the engine reads for it, written into another cell, must give the very
// same tokens (so the same name) and read back as the same text. Each name is reached through a
// NAMEX token of this workbook too (as other writers store a name qualified by its sheet): that
// reads as the same text and writes back as a token of the same name.
//
// The names are added under stand-in texts and their real texts put into the saved file, as
// another writer (or a damaged file) may have named them. DRAWMERE_XLS_NAME_CASES sets the number
// of books (default 150).

#include "RudUvud/xlsadapter/XlsFile.h"

#include "platform/rtl/Strings.h"

#include "NameTestSupport.h"
#include "XlsFileBytes.h"
#include "XlsTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <sstream>
#include <string>
#include <vector>

using namespace xlstest;

namespace {

// The place from 1 in the NAME list of the name stored as Text (built-in: of code Text[0] local to
// sheet Local, from 1); 0 when there is none.
Word NameIndex(const std::vector<TRec>& Recs, const std::u16string& Text, bool BuiltIn, Integer Local)
{
    Word At = 0;
    for (const TRec& R : Recs) {
        if (R.Id != 0x0018 || R.Data.size() < 15)
            continue;
        ++At;
        if (BuiltIn != ((GetWord(R.Data.data(), 0) & 0x20) != 0) || R.Data[3] != Text.size() ||
            (BuiltIn && GetWord(R.Data.data(), 8) != Local) || (R.Data[14] & 1) ||
            R.Data.size() < 15 + Text.size())
            continue;
        if (std::u16string(R.Data.begin() + 15, R.Data.begin() + 15 + static_cast<long>(Text.size())) == Text)
            return At;
    }
    return 0;
}

// Gives the NAME record stored as From the text To (8-bit when every character fits, else wide).
void Rename(std::vector<TRec>& Recs, const std::u16string& From, const std::u16string& To)
{
    Integer Done = 0;
    for (TRec& R : Recs) {
        if (R.Id != 0x0018 || R.Data.size() < 15 || R.Data[3] != From.size() || (R.Data[14] & 1))
            continue;
        if (std::u16string(R.Data.begin() + 15, R.Data.begin() + 15 + static_cast<long>(From.size())) != From)
            continue;
        bool Wide = false;
        for (char16_t c : To)
            Wide = Wide || c > 0xFF;
        ByteArray D(R.Data.begin(), R.Data.begin() + 14);
        D[3] = static_cast<Byte>(To.size());
        D.push_back(Wide ? 1 : 0);
        for (char16_t c : To) {
            D.push_back(static_cast<Byte>(c));
            if (Wide)
                D.push_back(static_cast<Byte>(c >> 8));
        }
        D.insert(D.end(), R.Data.begin() + 15 + static_cast<long>(From.size()), R.Data.end());
        R.Data = D;
        ++Done;
    }
    EXPECT_EQ(Done, 1) << UTF8Encode(From);
}

std::u16string Quote(const std::u16string& Sheet)
{
    std::u16string Out = u"'";
    for (char16_t c : Sheet) {
        Out += c;
        if (c == u'\'')
            Out += c;
    }
    return Out + u"'";
}

std::u16string Upper(std::u16string S)
{
    return WideUpperCase98(S);
}

struct TName {
    std::u16string Text;
    Integer Scope; // -1 for the workbook, else the sheet from 0
    bool BuiltIn;  // a print area (its text is the one formulas give it)
};

} // namespace

TEST(NameTextRoundTrip, EveryNameInEveryScopeReadsAndWritesBackAsItself)
{
    const std::u16string SheetPool[] = {u"Data", u"My Data", u"Ставки", u"It's", u"2024", u"Sheet1"};
    // Texts a name may have in a file; several do not read as names when written as they are.
    const std::u16string TextPool[] = {
        u"Rate", u"rate", u"Ставка", u"Ãx", u"A1B2", u"R1C1", u"RC", u"XFD1", u"IV12", u"A1", u"SUM", u"TRUE",
        u"no", u"a.b", u"a^b", u"_x1", u"\\y", u"1abc", u"123", u"x y", u"It's", u"ü2", u"R", u"c", u"IV",
        u"XFD", u"A1.x", u"IV12x", u"Excel_BuiltIn_Print_Area", u"RATE", u"",
        // letters, digits and marks after them in other scripts
        u"e\u0301", u"\u0926\u093F", u"\xD840\xDC00x", u"\u00B5", u"x\u00B2", u"\u0663x",
        // signs, spaces, punctuation, private use, lone surrogates
        u"a\u00D7b", u"a\u00F7b", u"x\u2028y", u"x\u3000y", u"x\uFF08y", u"x\u20AC", u"x\uE000", u"x\xD800y",
        u"\xDC00x", u"\u0301x", u"x\xD83D\xDE00", u"x\u00A0y", u"x\uFFFF"};
    // Texts that read as names wherever they stand: formulas must show them as they are, unquoted.
    const std::u16string Plain[] = {
        u"Rate", u"rate", u"Ставка",  u"Ãx",           u"SUM",           u"no",     u"_x1",     u"\\y",
        u"ü2",   u"XFD",  u"e\u0301", u"\u0926\u093F", u"\xD840\xDC00x", u"\u00B5", u"x\u00B2", u"\u0663x"};
    // Texts holding a character no name holds unquoted: formulas must show them quoted.
    const std::u16string Symbols[] = {u"a\u00D7b",      u"a\u00F7b", u"x\u2028y", u"x\u3000y", u"x\uFF08y",
                                      u"x\u20AC",       u"x\uE000",  u"x\xD800y", u"\xDC00x",  u"\u0301x",
                                      u"x\xD83D\xDE00", u"x\u00A0y", u"x\uFFFF"};
    const char* Env = std::getenv("DRAWMERE_XLS_NAME_CASES");
    const Integer Cases = Env ? std::atoi(Env) : 150;
    for (Integer Case = 0; Case < Cases; ++Case) {
        std::mt19937 Rng(static_cast<unsigned>(Case) * 7919u + 17u);
        const auto Pick = [&Rng](Integer N) {
            return static_cast<Integer>(Rng() % static_cast<unsigned>(N));
        };
        // Three sheets of different names, and the values the names point at.
        std::vector<std::u16string> Sheets;
        while (Sheets.size() < 3) {
            const std::u16string S = SheetPool[Pick(std::size(SheetPool))];
            bool Taken = false;
            for (const auto& T : Sheets)
                Taken = Taken || Upper(T) == Upper(S);
            if (!Taken)
                Sheets.push_back(S);
        }
        std::vector<TName> Names;
        const Integer Count = 2 + Pick(5);
        for (Integer Tries = 0; static_cast<Integer>(Names.size()) < Count && Tries < 50; ++Tries) {
            TName N{TextPool[Pick(std::size(TextPool))], Pick(4) - 1, false};
            // Shadowing on purpose: often the text of a name already there, in another scope.
            if (!Names.empty() && Pick(3) == 0)
                N.Text = Names[static_cast<size_t>(Pick(static_cast<Integer>(Names.size())))].Text;
            if (Pick(8) == 0) {
                N = TName{u"Excel_BuiltIn_Print_Area", Pick(3), true};
            }
            bool Clash = false;
            for (const TName& O : Names)
                Clash = Clash || (O.Scope == N.Scope && O.BuiltIn == N.BuiltIn && O.Text == N.Text);
            if (!Clash)
                Names.push_back(N);
        }
        std::string Trace = "case " + std::to_string(Case) + ":";
        for (const TName& N : Names)
            Trace +=
                " " + UTF8Encode(N.Text) + "@" + std::to_string(N.Scope) + (N.BuiltIn ? "(built-in)" : "");
        SCOPED_TRACE(Trace);

        TXLSFile F(nullptr);
        NewBookOfSheets(F, {Sheets[0], Sheets[1], Sheets[2], u"Vals"});
        // Stand-in texts read as names anywhere and clash with nothing.
        const auto StandIn = [](size_t i) { return std::u16string(u"Zq") + static_cast<char16_t>(u'a' + i); };
        for (size_t i = 0; i < Names.size(); ++i) {
            TXlsNamedRange R;
            R.RangeName = Names[i].BuiltIn ? std::string(1, '\x06') : UTF8Encode(StandIn(i));
            R.NameOptions = Names[i].BuiltIn ? 0x20 : 0;
            R.RefersTo = "=Vals!$A$" + std::to_string(i + 1);
            R.LocalSheet = Names[i].Scope + 1;
            ASSERT_EQ(MessageOf([&] { F.AddRange(R); }), "(no error)") << i;
        }
        // On every sheet, in column A, a formula using each name, alone or as a range's end.
        const std::u16string Uses[][2] = {
            {u"", u"*2"}, {u"SUM(", u":C3)"}, {u"-", u"%"}, {u"SUM(C3,", u",1)"}};
        const auto Use = [&](size_t i) { return Uses[(i + static_cast<size_t>(Case)) % std::size(Uses)]; };
        const auto NameXSheet = [&](size_t i, size_t s) {
            return Names[i].Scope >= 0 ? static_cast<size_t>(Names[i].Scope) : (i + s) % Sheets.size();
        };
        for (size_t s = 0; s < Sheets.size(); ++s) {
            F.SetActiveSheet(static_cast<Integer>(s) + 1);
            for (size_t i = 0; i < Names.size(); ++i) {
                const std::u16string Text = Names[i].BuiltIn ? Names[i].Text : StandIn(i);
                const bool Own = Names[i].Scope < 0 || Names[i].Scope == static_cast<Integer>(s);
                const std::u16string Formula =
                    u"=" + Use(i)[0] +
                    (Own ? u"" : Quote(Sheets[static_cast<size_t>(Names[i].Scope)]) + u"!") + Text +
                    Use(i)[1];
                ASSERT_EQ(MessageOf([&] { F.SetCellFormula(static_cast<Integer>(i) + 1, 1, Formula); }),
                          "(no error)")
                    << UTF8Encode(Formula);
                // In column D the name through a NAMEX token: made from a 3-D reference to its
                // sheet (a workbook name's to any sheet).
                ASSERT_EQ(MessageOf([&] {
                              F.SetCellFormula(static_cast<Integer>(i) + 1, 4,
                                               u"=" + Quote(Sheets[NameXSheet(i, s)]) + u"!A1*2");
                          }),
                          "(no error)");
            }
        }
        const ByteArray Made = SaveToBytes(F);
        std::vector<TRec> Recs = Split(ReadStream(Made, u"Workbook"));
        std::vector<Word> Index(Names.size());
        for (size_t i = 0; i < Names.size(); ++i) {
            Index[i] = Names[i].BuiltIn ? NameIndex(Recs, u"\x06", true, Names[i].Scope + 1)
                                        : NameIndex(Recs, StandIn(i), false, 0);
            ASSERT_NE(Index[i], 0) << i;
            for (size_t s = 0; s < Sheets.size(); ++s)
                ReachThroughNameX(Recs, static_cast<Integer>(s), static_cast<Word>(i), 3, Index[i]);
        }
        for (size_t i = 0; i < Names.size(); ++i)
            if (!Names[i].BuiltIn)
                Rename(Recs, StandIn(i), Names[i].Text);
        FixSheetOffsets(Recs);
        const ByteArray Doc = WithWorkbookStream(Made, Join(Recs));

        // Read each formula, write its text into column B, and read that back.
        TXLSFile G(nullptr);
        OpenBytes(G, Doc);
        for (size_t s = 0; s < Sheets.size(); ++s) {
            G.SetActiveSheet(static_cast<Integer>(s) + 1);
            for (size_t i = 0; i < Names.size(); ++i) {
                const Integer Row = static_cast<Integer>(i) + 1;
                WideString Text, Again;
                ASSERT_EQ(MessageOf([&] { Text = G.GetCellFormula(Row, 1); }), "(no error)")
                    << "sheet " << s << " name " << i;
                EXPECT_EQ(MessageOf([&] { G.SetCellFormula(Row, 2, Text); }), "(no error)")
                    << "sheet " << s << " name " << i << " reads " << UTF8Encode(Text);
                EXPECT_EQ(MessageOf([&] { Again = G.GetCellFormula(Row, 2); }), "(no error)");
                EXPECT_EQ(UTF8Encode(Again), UTF8Encode(Text)) << "sheet " << s << " name " << i;
                const std::u16string Unquoted = Names[i].Text + Use(i)[1];
                // Unless a name before it in its scope has its text in other case (a damaged file).
                bool Variant = false;
                for (size_t j = 0; j < i; ++j)
                    Variant = Variant || (Names[j].Scope == Names[i].Scope && !Names[j].BuiltIn &&
                                          Upper(Names[j].Text) == Upper(Names[i].Text));
                if ((std::find(std::begin(Plain), std::end(Plain), Names[i].Text) != std::end(Plain) &&
                     !Variant) ||
                    Names[i].BuiltIn)
                    EXPECT_TRUE(Text.size() >= Unquoted.size() &&
                                Text.compare(Text.size() - Unquoted.size(), Unquoted.size(), Unquoted) == 0)
                        << "sheet " << s << " name " << i << " reads " << UTF8Encode(Text);
                if (std::find(std::begin(Symbols), std::end(Symbols), Names[i].Text) != std::end(Symbols)) {
                    const std::u16string Quoted = Quote(Names[i].Text) + Use(i)[1];
                    EXPECT_TRUE(Text.size() >= Quoted.size() &&
                                Text.compare(Text.size() - Quoted.size(), Quoted.size(), Quoted) == 0)
                        << "sheet " << s << " name " << i << " reads " << UTF8Encode(Text);
                }
                // Reached through a NAMEX token the name reads as the same text, and that text
                // written into column E reads back so.
                WideString ThroughX, AgainX;
                ASSERT_EQ(MessageOf([&] { ThroughX = G.GetCellFormula(Row, 4); }), "(no error)")
                    << "sheet " << s << " name " << i;
                const std::u16string Prefix = u"=" + Use(i)[0];
                const bool Framed = Text.size() >= Prefix.size() + Use(i)[1].size() &&
                                    Text.compare(0, Prefix.size(), Prefix) == 0;
                const WideString Own =
                    Framed ? Text.substr(Prefix.size(), Text.size() - Prefix.size() - Use(i)[1].size())
                           : Text;
                EXPECT_EQ(UTF8Encode(ThroughX), UTF8Encode(u"=" + Own + u"*2"))
                    << "sheet " << s << " name " << i << " through NAMEX";
                EXPECT_EQ(MessageOf([&] { G.SetCellFormula(Row, 5, ThroughX); }), "(no error)")
                    << "sheet " << s << " name " << i << " through NAMEX reads " << UTF8Encode(ThroughX);
                EXPECT_EQ(MessageOf([&] { AgainX = G.GetCellFormula(Row, 5); }), "(no error)");
                EXPECT_EQ(UTF8Encode(AgainX), UTF8Encode(ThroughX)) << "sheet " << s << " name " << i;
            }
        }
        const std::vector<TRec> Saved = Split(ReadStream(SaveToBytes(G), u"Workbook"));
        for (size_t s = 0; s < Sheets.size(); ++s) {
            G.SetActiveSheet(static_cast<Integer>(s) + 1);
            for (size_t i = 0; i < Names.size(); ++i) {
                const Word Row = static_cast<Word>(i);
                const ByteArray Read = TokensAt(Saved, static_cast<Integer>(s), Row, 0);
                ASSERT_FALSE(Read.empty());
                EXPECT_EQ(TokensAt(Saved, static_cast<Integer>(s), Row, 1), Read)
                    << "sheet " << s << " name " << i << " reads "
                    << UTF8Encode(G.GetCellFormula(static_cast<Integer>(i) + 1, 1));
                // The NAMEX token's text gives a token of the same name, the rest unchanged.
                const ByteArray X = TokensAt(Saved, static_cast<Integer>(s), Row, 3);
                const ByteArray Back = TokensAt(Saved, static_cast<Integer>(s), Row, 4);
                ASSERT_EQ(X.size(), 2u + 7 + 3 + 1);
                ASSERT_EQ(Back.size(), 2u + 5 + 3 + 1) << "sheet " << s << " name " << i;
                EXPECT_EQ(Back[2] & 0x1F, 0x03) << "sheet " << s << " name " << i;
                EXPECT_EQ(GetWord(Back.data(), 3), Index[i])
                    << "sheet " << s << " name " << i << " reads "
                    << UTF8Encode(G.GetCellFormula(static_cast<Integer>(i) + 1, 4));
                EXPECT_EQ(ByteArray(Back.begin() + 7, Back.end()), ByteArray(X.begin() + 9, X.end()));
            }
        }
        if (::testing::Test::HasFailure())
            break; // one failing book is enough to read
    }
}

// LibreOffice reads the same names as the engine: on sheet Data a workbook name Rate that Data's
// own Rate hides, Data's Rate, names IV12 and Ставка local to sheet Other, a workbook name a×b
// (written quoted) and e with a combining accent local to Other (written bare), each used by a
// formula and reached through a NAMEX token (the workbook's Rate through an entry of sheet Other).
// Each formula read and written back into column B gives in LibreOffice the value of the name the
// formula in column A uses, and reads there as the formula in column A where that uses a name
// token (the two Rates read alike as text there).
TEST(NameTextRoundTrip, NamesWrittenBackReadInLibreOfficeAsTheNamesRead)
{
    if (!HavePython("xml"))
        GTEST_SKIP() << "no python";
    TXLSFile F(nullptr);
    NewBookOfSheets(F, {u"Data", u"Other", u"Vals"});
    F.SetActiveSheet(3);
    for (Integer r = 1; r <= 6; ++r)
        F.SetCellValue(r, 1, TXlsVariant::FromNumber(10 * r));
    struct {
        const char* StandIn;
        std::u16string Text;
        Integer Local; // sheet from 1, 0 for the workbook
        std::u16string Written;
        std::u16string ThroughX; // made into a NAMEX token of the name
    } const Names[] = {{"Zqa", u"Rate", 0, u"=Zqa*2", u"=Other!A1*2"},
                       {"Zqb", u"Rate", 1, u"=Zqb*2", u"=Data!A1*2"},
                       {"Zqc", u"IV12", 2, u"=Other!Zqc*2", u"=Other!A1*2"},
                       {"Zqd", u"Ставка", 2, u"=Other!Zqd*2", u"=Other!A1*2"},
                       {"Zqe", u"a\u00D7b", 0, u"=Zqe*2", u"=Data!A1*2"},
                       {"Zqf", u"e\u0301", 2, u"=Other!Zqf*2", u"=Other!A1*2"}};
    constexpr Integer Count = std::size(Names);
    for (Integer i = 0; i < Count; ++i) {
        TXlsNamedRange R;
        R.RangeName = Names[i].StandIn;
        R.RefersTo = "=Vals!$A$" + std::to_string(i + 1);
        R.LocalSheet = Names[i].Local;
        F.AddRange(R);
    }
    F.SetActiveSheet(1);
    for (Integer i = 0; i < Count; ++i) {
        ASSERT_EQ(MessageOf([&] { F.SetCellFormula(i + 1, 1, Names[i].Written); }), "(no error)");
        ASSERT_EQ(MessageOf([&] { F.SetCellFormula(Count + i + 1, 1, Names[i].ThroughX); }), "(no error)");
    }
    const ByteArray Made = SaveToBytes(F);
    std::vector<TRec> Recs = Split(ReadStream(Made, u"Workbook"));
    for (Integer i = 0; i < Count; ++i)
        ReachThroughNameX(Recs, 0, static_cast<Word>(Count + i), 0,
                          NameIndex(Recs, UTF8Decode(Names[i].StandIn), false, 0));
    for (const auto& N : Names)
        Rename(Recs, UTF8Decode(N.StandIn), N.Text);
    FixSheetOffsets(Recs);
    TXLSFile G(nullptr);
    OpenBytes(G, WithWorkbookStream(Made, Join(Recs)));
    G.SetActiveSheet(1);
    for (Integer i = 0; i < 2 * Count; ++i) {
        WideString Text;
        ASSERT_EQ(MessageOf([&] { Text = G.GetCellFormula(i + 1, 1); }), "(no error)");
        ASSERT_EQ(MessageOf([&] { G.SetCellFormula(i + 1, 2, Text); }), "(no error)") << UTF8Encode(Text);
    }
    TempDir Dir;
    SaveFile(Dir.File("names.xls"), SaveToBytes(G));
    ASSERT_TRUE(ConvertInOffice(Dir, "names.xls", "fods"));
    const std::string Read = Python(OdfReader + R"PY(
t = list(odf_tables(sys.argv[1]))[0]
cells = dict(odf_cells(t))
for r in range(1, 13):
    a, b = cells['A%d' % r], cells['B%d' % r]
    print(a.get(T + 'formula'), b.get(T + 'formula'), a.get(O + 'value'), b.get(O + 'value'))
)PY",
                                    Dir.File("names.fods"));
    std::istringstream Lines(Read);
    std::string A, B, ValueA, ValueB;
    for (Integer i = 0; i < 2 * Count; ++i) {
        ASSERT_TRUE(static_cast<bool>(Lines >> A >> B >> ValueA >> ValueB)) << Read;
        if (i < Count)
            EXPECT_EQ(B, A) << "row " << i + 1 << " of " << Read;
        // LibreOffice works the formulas out: each name's own value, twice.
        EXPECT_EQ(ValueA, std::to_string(20 * (i % Count + 1))) << "row " << i + 1 << " of " << Read;
        EXPECT_EQ(ValueB, ValueA) << "row " << i + 1 << " of " << Read;
    }
}
