// Generated books whose formulas, names and cells point into the workbook's lists by place: names
// of every scope (used by name, qualified by another sheet, one name's definition using another),
// 3-D references and ranges into the sheet list through EXTERNSHEET entries, and cells in XFs of
// their own fonts and number formats. Random sheet copies, blank sheets inserted and sheet deletes
// grow and shrink the sheet and name lists (a blank sheet takes no name along); after each one
// every pointer that stays must read the same thing (formula text, name and scope, XF, font and
// number format), a refused edit must leave everything as it was, and the last save must read back
// so in the engine and in xlrd. DRAWMERE_XLS_SHRINK_CASES sets the number of books (default 25).

#include "RudUvud/xlsadapter/XlsFile.h"
#include "RudUvud/xlsadapter/XlsFormula.h"
#include "RudUvud/xlsadapter/XlsWorkbook.h"
#include "platform/rtl/Strings.h"

#include "XlsFileBytes.h"
#include "XlsTestSupport.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

using namespace xlstest;

namespace {

// Formula text "?" marks a formula that names a sheet an edit moved it off or deleted: its text
// may change.
const std::string Moving = "?";

struct TCellModel {
    std::string Formula; // empty for a formatted value
    Integer XF = -1;
    TVovFormat Format;
};

struct TSheetModel {
    std::string Name;
    std::map<Integer, TCellModel> Cells; // by row (formulas in column B, values in column C)
};

// Whether a formula's text names Sheet, quoted or not, alone or as an end of a 3-D range.
bool NamesSheet(const std::string& Formula, const std::string& Sheet)
{
    std::string Doubled; // as a quoted text writes it
    for (char c : Sheet)
        Doubled += c == '\'' ? std::string("''") : std::string(1, c);
    for (const std::string& S : {Sheet, Doubled})
        for (size_t At = Formula.find(S); At != std::string::npos; At = Formula.find(S, At + 1)) {
            const size_t End = At + S.size();
            if ((At == 0 || !std::isalnum(static_cast<unsigned char>(Formula[At - 1]))) &&
                End < Formula.size() && (Formula[End] == '!' || Formula[End] == ':' || Formula[End] == '\''))
                return true;
        }
    return false;
}

std::vector<TSheetModel> Read(TXLSFile& F, const std::vector<TSheetModel>& Shape)
{
    std::vector<TSheetModel> Out;
    for (Integer s = 1; s <= F.SheetCount(); ++s) {
        F.SetActiveSheet(s);
        TSheetModel M;
        M.Name = UTF8Encode(F.GetActiveSheetName());
        if (static_cast<size_t>(s) <= Shape.size())
            for (const auto& [At, C] : Shape[static_cast<size_t>(s - 1)].Cells) {
                const Integer Row = At;
                TCellModel Now;
                const Integer Col = C.Formula.empty() ? 3 : 2;
                const std::string Error =
                    MessageOf([&] { Now.Formula = UTF8Encode(F.GetCellFormula(Row, Col)); });
                if (Error != "(no error)")
                    Now.Formula = "error: " + Error;
                Now.XF = F.GetCellFormat(Row, Col);
                Now.Format = F.GetFormatList(Now.XF);
                M.Cells[Row] = Now;
            }
        Out.push_back(M);
    }
    return Out;
}

// The names as "text@scope sheet's name" lines, in the list's order.
std::string NameList(TXLSFile& F)
{
    std::ostringstream Out;
    const TNameRecordList& List = F.GetTWorkbook()->Globals().Names();
    for (Integer i = 0; i < List.Count(); ++i) {
        const Integer Scope = List.Items(i)->RangeSheet();
        std::string Sheet = "(workbook)";
        if (Scope >= 0) {
            F.SetActiveSheet(Scope + 1);
            Sheet = UTF8Encode(F.GetActiveSheetName());
        }
        Out << UTF8Encode(List.Items(i)->Name()) << "@" << Sheet << "\n";
    }
    return Out.str();
}

// Every difference of Now from Expected, formulas marked Moving only checked to read.
std::string Differences(const std::vector<TSheetModel>& Expected, const std::vector<TSheetModel>& Now)
{
    std::ostringstream Out;
    if (Expected.size() != Now.size())
        Out << Expected.size() << " sheets expected, " << Now.size() << " there\n";
    for (size_t s = 0; s < std::min(Expected.size(), Now.size()); ++s) {
        const TSheetModel &E = Expected[s], &N = Now[s];
        if (E.Name != N.Name)
            Out << "sheet " << s + 1 << " is " << N.Name << ", not " << E.Name << "\n";
        for (const auto& [Row, C] : E.Cells) {
            const TCellModel& X = N.Cells.at(Row);
            const std::string At = N.Name + " row " + std::to_string(Row) + ": ";
            if (C.Formula == Moving ? X.Formula.rfind("error", 0) == 0 : X.Formula != C.Formula)
                Out << At << "formula " << X.Formula << ", not " << C.Formula << "\n";
            if (X.XF != C.XF)
                Out << At << "XF " << X.XF << ", not " << C.XF << "\n";
            if (!(X.Format == C.Format))
                Out << At << "format " << UTF8Encode(X.Format.NumberFormat) << " / "
                    << UTF8Encode(X.Format.FontInfo.FontName) << " " << X.Format.FontInfo.HeightTwips
                    << ", not " << UTF8Encode(C.Format.NumberFormat) << " / "
                    << UTF8Encode(C.Format.FontInfo.FontName) << " " << C.Format.FontInfo.HeightTwips << "\n";
        }
    }
    return Out.str();
}

// "sheet row format font height bold" of the formatted value cells (column C) xlrd reads.
const char* const XlrdFormats = R"PY(
import sys, xlrd
b = xlrd.open_workbook(sys.argv[1], formatting_info=True)
for s in b.sheets():
    for r in range(s.nrows):
        if s.ncols > 2 and s.cell_type(r, 2) in (xlrd.XL_CELL_NUMBER, xlrd.XL_CELL_DATE):
            xf = b.xf_list[s.cell_xf_index(r, 2)]
            f = b.font_list[xf.font_index]
            print('%s\t%d\t%s\t%s\t%d\t%d' % (s.name, r + 1, b.format_map[xf.format_key].format_str,
                                               f.name, f.height, f.weight >= 700))
)PY";

} // namespace

TEST(ShrinkingLists, EveryPointerReadsTheSameThroughSheetCopiesAndDeletes)
{
    const char* Env = std::getenv("DRAWMERE_XLS_SHRINK_CASES");
    const Integer Cases = Env ? std::atoi(Env) : 25;
    const char* const SheetPool[] = {"Data", "Q 2", "Sum", "It's", "Zz"};
    const char* const NamePool[] = {"Rate", "Top", "Lim"};
    const char* const FormatPool[] = {"0.000", "#,##0.0", "0.0E+00", "[Red]0.0", "yyyy-mm-dd", "0.0000"};
    const char* const FontPool[] = {"Arial", "Courier New", "Times New Roman", "Verdana"};
    const bool Xlrd = HavePython("xlrd");
    for (Integer Case = 0; Case < Cases; ++Case) {
        std::mt19937 Rng(static_cast<unsigned>(Case) * 6151u + 3u);
        const auto Pick = [&Rng](Integer N) {
            return static_cast<Integer>(Rng() % static_cast<unsigned>(N));
        };
        std::vector<std::string> Sheets;
        for (const char* S : SheetPool)
            if (Sheets.size() < 4 && Pick(5) > 0)
                Sheets.push_back(S);
        while (Sheets.size() < 4)
            Sheets.push_back("S" + std::to_string(Sheets.size()));
        const auto Quoted = [](const std::string& S) {
            std::string Q = "'";
            for (char c : S)
                Q += c == '\'' ? std::string("''") : std::string(1, c);
            return Q + "'";
        };
        std::string Trace = "case " + std::to_string(Case) + ":";

        TXLSFile F(nullptr);
        F.Connect();
        F.NewFile(4);
        for (Integer s = 1; s <= 4; ++s) {
            F.SetActiveSheet(s);
            F.SetActiveSheetName(UTF8Decode(Sheets[static_cast<size_t>(s - 1)]));
            F.SetCellValue(1, 1, TXlsVariant::FromNumber(10 * s));
        }
        // Names in random scopes (0 the workbook, else the sheet from 1), on random sheets' cells;
        // now and then defined by a name added before it.
        struct TName {
            std::string Text;
            Integer Scope;
        };
        std::vector<TName> Names;
        for (Integer Tries = 0; Tries < 7; ++Tries) {
            const TName N{NamePool[Pick(3)], Pick(5)};
            bool Clash = false;
            for (const TName& O : Names)
                Clash = Clash || (O.Text == N.Text && O.Scope == N.Scope);
            if (Clash)
                continue;
            TXlsNamedRange R;
            R.RangeName = N.Text;
            R.RefersTo = "=" + Quoted(Sheets[static_cast<size_t>(Pick(4))]) + "!$A$1";
            if (!Names.empty() && Names[0].Scope == 0 && Names[0].Text != N.Text && Pick(3) == 0)
                R.RefersTo = "=" + Names[0].Text + "*2";
            R.LocalSheet = N.Scope;
            ASSERT_EQ(MessageOf([&] { F.AddRange(R); }), "(no error)") << R.RefersTo;
            Names.push_back(N);
            Trace += " " + N.Text + "@" + std::to_string(N.Scope);
        }
        std::vector<TSheetModel> Shape(4);
        for (Integer s = 1; s <= 4; ++s) {
            F.SetActiveSheet(s);
            TSheetModel& M = Shape[static_cast<size_t>(s - 1)];
            Integer Row = 1;
            const auto Put = [&](const std::string& Formula) {
                ASSERT_EQ(MessageOf([&] { F.SetCellFormula(Row, 2, UTF8Decode(Formula)); }), "(no error)")
                    << Formula;
                M.Cells[Row++].Formula = Formula;
            };
            for (const TName& N : Names) {
                if (N.Scope == 0 || N.Scope == s)
                    Put("=" + N.Text + "+1");
                else if (Pick(3) == 0)
                    Put("=" + Quoted(Sheets[static_cast<size_t>(N.Scope - 1)]) + "!" + N.Text + "+1");
            }
            for (Integer k = 0; k < 2; ++k)
                Put("=" + Quoted(Sheets[static_cast<size_t>(Pick(4))]) + "!A1*2");
            Put("=SUM(" + Quoted(Sheets[0] + ":" + Sheets[2]) + "!A1)");
            // Value cells in XFs of their own: a font and a number format each.
            for (Integer k = 0; k < 3; ++k) {
                TVovFormat Format = F.GetFormatList(F.GetCellFormat(1, 3));
                Format.NumberFormat = UTF8Decode(FormatPool[Pick(std::size(FormatPool))]);
                Format.FontInfo.FontName = UTF8Decode(FontPool[Pick(std::size(FontPool))]);
                Format.FontInfo.HeightTwips = static_cast<Word>(160 + 40 * Pick(5));
                Format.FontInfo.StyleSet = static_cast<SetOfTVovFontStyle>(Pick(2) << flsBold);
                F.SetCellValue(Row, 3, TXlsVariant::FromNumber(1.5 * (Row + s)));
                F.SetCellFormat(Row, 3, F.AddFormat(Format));
                M.Cells[Row++].Formula.clear();
            }
        }
        std::vector<TSheetModel> Model = Read(F, Shape);
        // Formula texts as the engine writes them: the model from here on.
        for (const TSheetModel& M : Model)
            for (const auto& [Row, C] : M.Cells)
                ASSERT_EQ(C.Formula.rfind("error", 0), std::string::npos)
                    << Trace << " " << M.Name << " " << Row;
        std::string NamesNow = NameList(F);
        const Integer Fonts = F.FontListCount(), Formats = F.FormatListCount();

        for (Integer Step = 0; Step < 5; ++Step) {
            const Integer Count = F.SheetCount();
            const Integer Which = 1 + Pick(Count);
            const std::string Source = Model[static_cast<size_t>(Which - 1)].Name;
            const std::vector<TSheetModel> Before = Model;
            const bool Blank = Pick(4) == 0;
            if (Pick(2) == 0 && Count < 7) {
                const Integer Dest = 1 + Pick(Count + 1);
                const Integer From = Blank ? 0 : Which;
                Trace += "; copy " + std::to_string(From) + " before " + std::to_string(Dest);
                ASSERT_EQ(MessageOf([&] { F.InsertAndCopySheets(From, Dest, 1); }), "(no error)") << Trace;
                TSheetModel Copy = Blank ? TSheetModel() : Model[static_cast<size_t>(Which - 1)];
                F.SetActiveSheet(Dest);
                Copy.Name = UTF8Encode(F.GetActiveSheetName());
                // Its references to the source point at the copy.
                for (auto& [Row, C] : Copy.Cells)
                    if (NamesSheet(C.Formula, Source))
                        C.Formula = Moving;
                Model.insert(Model.begin() + Dest - 1, Copy);
            } else {
                Trace += "; delete " + std::to_string(Which);
                F.SetActiveSheet(Which);
                if (MessageOf([&] { F.DeleteSheet(1); }) == "(no error)") {
                    Model.erase(Model.begin() + Which - 1);
                    for (TSheetModel& M : Model)
                        for (auto& [Row, C] : M.Cells)
                            if (NamesSheet(C.Formula, Source))
                                C.Formula = Moving;
                } else {
                    Trace += " (refused)";
                }
            }
            SCOPED_TRACE(Trace);
            const std::vector<TSheetModel> Now = Read(F, Model);
            EXPECT_EQ(Differences(Model, Now), "");
            // Names: those of the deleted sheet go, a copy's are added at the end; the rest stay
            // in order with their scope.
            const std::string NamesAfter = NameList(F);
            if (Model.size() == Before.size() || (Blank && Model.size() > Before.size()))
                EXPECT_EQ(NamesAfter, NamesNow);
            else if (Model.size() > Before.size())
                EXPECT_EQ(NamesAfter.compare(0, NamesNow.size(), NamesNow), 0) << NamesAfter;
            else {
                std::string Left;
                std::istringstream Lines(NamesNow);
                for (std::string Line; std::getline(Lines, Line);)
                    if (Line.size() < Source.size() + 1 ||
                        Line.compare(Line.size() - Source.size() - 1, std::string::npos, "@" + Source) != 0)
                        Left += Line + "\n";
                EXPECT_EQ(NamesAfter, Left);
            }
            NamesNow = NamesAfter;
            // No font or format goes.
            EXPECT_EQ(F.FontListCount(), Fonts);
            EXPECT_EQ(F.FormatListCount(), Formats);
            // Texts of formulas that moved are the engine's from here on.
            for (size_t s = 0; s < Model.size(); ++s)
                for (auto& [Row, C] : Model[s].Cells)
                    if (C.Formula == Moving)
                        C.Formula = Now[s].Cells.at(Row).Formula;
            if (::testing::Test::HasFailure())
                break;
        }
        SCOPED_TRACE(Trace);
        // Saved and read back, in the engine and in xlrd.
        const ByteArray Saved = SaveToBytes(F);
        TXLSFile G(nullptr);
        ASSERT_EQ(MessageOf([&] { OpenBytes(G, Saved); }), "(no error)");
        EXPECT_EQ(Differences(Model, Read(G, Model)), "") << "read back";
        EXPECT_EQ(NameList(G), NamesNow) << "read back";
        if (Xlrd && Case % 5 == 0) {
            TempDir Dir;
            SaveFile(Dir.File("book.xls"), Saved);
            std::ostringstream Expected;
            for (const TSheetModel& M : Model)
                for (const auto& [Row, C] : M.Cells)
                    if (C.Formula.empty())
                        Expected << M.Name << "\t" << Row << "\t" << UTF8Encode(C.Format.NumberFormat) << "\t"
                                 << UTF8Encode(C.Format.FontInfo.FontName) << "\t"
                                 << C.Format.FontInfo.HeightTwips << "\t"
                                 << ((C.Format.FontInfo.StyleSet >> flsBold) & 1) << "\n";
            EXPECT_EQ(Python(XlrdFormats, Dir.File("book.xls")), Expected.str());
        }
        if (::testing::Test::HasFailure())
            break; // one failing book is enough to read
    }
}
