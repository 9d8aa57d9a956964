// Deleting a sheet takes its local names (a print area, a sheet-scoped name) with it, and the
// formulas and names that stay refer to names by their place in the workbook's name list. Each
// sheet of a workbook LibreOffice wrote is deleted in turn: every formula of the other sheets reads
// the same text before and after, in the engine and in LibreOffice's reading of the save, except
// that a reference to the deleted sheet reads #REF!. Fixtures: data/sheet-deletes/
// (make-fixtures.sh).

#include "RudUvud/xlsadapter/XlsFile.h"
#include "RudUvud/xlsadapter/XlsFormula.h"
#include "RudUvud/xlsadapter/XlsWorkbook.h"
#include "platform/rtl/Strings.h"

#include "XlsTestSupport.h"

#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <regex>
#include <sstream>
#include <vector>

using namespace xlstest;

namespace {

std::unique_ptr<TXLSFile> Open(const std::string& Name)
{
    auto F = std::make_unique<TXLSFile>(nullptr);
    F->Connect();
    const ByteArray Doc = Fixture("sheet-deletes/" + Name);
    TMemoryStream M;
    M.Write(Doc.data(), static_cast<Integer>(Doc.size()));
    M.Seek(0, soBeginning);
    F->LoadFromStream(&M);
    return F;
}

// "sheet!cell" to the formula's text, for every formula of every sheet.
std::map<std::string, std::string> Formulas(TXLSFile& F)
{
    std::map<std::string, std::string> Out;
    const Integer Active = F.GetActiveSheet();
    for (Integer s = 1; s <= F.SheetCount(); ++s) {
        F.SetActiveSheet(s);
        const std::string Sheet = UTF8Encode(F.GetActiveSheetName());
        for (Integer r = 1; r <= 12; ++r)
            for (Integer c = 1; c <= 8; ++c)
                if (const WideString T = F.GetCellFormula(r, c); !T.empty())
                    Out[Sheet + "!" + std::string(1, char('A' + c - 1)) + std::to_string(r)] = UTF8Encode(T);
    }
    F.SetActiveSheet(Active);
    return Out;
}

// The names as "name@sheet = R1..R2,C1..C2" lines, the sheet of a local name from 1 (0 for a
// workbook name).
std::string Names(TXLSFile& F)
{
    std::ostringstream Out;
    for (Integer i = 1; i <= F.GetExcelNameCount(); ++i)
        Out << UTF8Encode(F.GetRangeName(i)) << "@"
            << F.GetTWorkbook()->Globals().Names().Items(i - 1)->RangeSheet() + 1 << " = " << F.GetRangeR1(i)
            << ".." << F.GetRangeR2(i) << "," << F.GetRangeC1(i) << ".." << F.GetRangeC2(i) << "\n";
    return Out.str();
}

// "sheet cell formula" lines of every formula LibreOffice reads from a file it converts.
const std::string OfficeFormulas = OdfReader + R"PY(
for t in odf_tables(sys.argv[1]):
    for name, cell in odf_cells(t):
        f = cell.get(T + 'formula')
        if f:
            print(t.get(T + 'name'), name, f)
)PY";

// The formulas LibreOffice reads from each of the named files of Dir, converted in one run.
std::vector<std::map<std::string, std::string>> OfficeRead(const TempDir& Dir,
                                                           const std::vector<std::string>& Names)
{
    std::string Files;
    for (const std::string& Name : Names)
        Files += " " + Name + ".xls";
    EXPECT_TRUE(ConvertInOffice(Dir, Files, "fods"));
    std::vector<std::map<std::string, std::string>> All;
    for (const std::string& Name : Names) {
        std::map<std::string, std::string> Out;
        std::istringstream Lines(Python(OfficeFormulas, Dir.File(Name + ".fods")));
        std::string Sheet, Cell, Formula;
        while (Lines >> Sheet >> Cell && std::getline(Lines >> std::ws, Formula))
            Out[Sheet + "!" + Cell] = Formula;
        All.push_back(std::move(Out));
    }
    return All;
}

bool RefersTo(const std::string& Formula, const std::string& Sheet)
{
    for (const std::string& Form : {Sheet + "!", "'" + Sheet + "'!", "$" + Sheet + "."})
        if (Formula.find(Form) != std::string::npos)
            return true;
    return false;
}

} // namespace

TEST(SheetDeletes, EveryOtherFormulaKeepsItsNamesWhicheverSheetGoes)
{
    const std::string Book = "lo-names.xls";
    TempDir Dir;
    auto Original = Open(Book);
    const auto Before = Formulas(*Original);
    const std::string NamesBefore = Names(*Original);
    ASSERT_EQ(Before.at("B!C1"), "=SUM(Prices)");
    SaveFile(Dir.File("original.xls"), Fixture("sheet-deletes/" + Book));
    std::vector<std::string> Saved{"original"}, Gones;

    for (Integer Gone = 1; Gone <= Original->SheetCount(); ++Gone) {
        Original->SetActiveSheet(Gone);
        const std::string GoneName = UTF8Encode(Original->GetActiveSheetName());
        SCOPED_TRACE("sheet " + GoneName + " deleted");
        auto F = Open(Book);
        F->SetActiveSheet(Gone);
        F->DeleteSheet(1);
        F->SetActiveSheet(1);

        const auto After = Formulas(*F);
        size_t Kept = 0;
        for (const auto& [Cell, Text] : Before) {
            if (Cell.rfind(GoneName + "!", 0) == 0)
                continue;
            ++Kept;
            ASSERT_TRUE(After.count(Cell)) << Cell;
            if (RefersTo(Text, GoneName))
                EXPECT_NE(After.at(Cell).find("#REF!"), std::string::npos) << Cell << " " << After.at(Cell);
            else
                EXPECT_EQ(After.at(Cell), Text) << Cell;
        }
        EXPECT_EQ(After.size(), Kept);

        // The names that stay are those of the other sheets and the workbook's, in their order,
        // local ones numbered by their sheet's new place; ranges on the deleted sheet are not
        // compared.
        std::ostringstream Expected;
        std::istringstream Lines(NamesBefore);
        for (std::string Line; std::getline(Lines, Line);) {
            const size_t At = Line.find('@');
            const Integer Sheet = std::stoi(Line.substr(At + 1));
            if (Sheet == Gone)
                continue;
            Expected << Line.substr(0, At) << "@" << (Sheet > Gone ? Sheet - 1 : Sheet) << "\n";
        }
        std::ostringstream Actual;
        std::istringstream Now(Names(*F));
        for (std::string Line; std::getline(Now, Line);)
            Actual << Line.substr(0, Line.find(" = ")) << "\n";
        EXPECT_EQ(Actual.str(), Expected.str());

        F->Save(false, Dir.File("without-" + GoneName + ".xls"), nullptr);
        Saved.push_back("without-" + GoneName);
        Gones.push_back(GoneName);
    }

    // LibreOffice reads every other formula of each save as it reads it in the original.
    const auto Office = OfficeRead(Dir, Saved);
    const auto& OfficeBefore = Office[0];
    ASSERT_EQ(OfficeBefore.at("B!C1"), "of:=SUM(Prices)");
    for (size_t i = 0; i < Gones.size(); ++i) {
        SCOPED_TRACE("sheet " + Gones[i] + " deleted, in LibreOffice");
        for (const auto& [Cell, Text] : OfficeBefore) {
            if (Cell.rfind(Gones[i] + "!", 0) == 0 || RefersTo(Text, Gones[i]))
                continue;
            ASSERT_TRUE(Office[i + 1].count(Cell)) << Cell;
            EXPECT_EQ(Office[i + 1].at(Cell), Text) << Cell;
        }
    }
}

namespace {

// "sheet!cell" to the cell's XF and what it holds (font, number format, borders and the rest), for
// the cells of every sheet.
std::map<std::string, std::pair<Integer, TVovFormat>> Styles(TXLSFile& F)
{
    std::map<std::string, std::pair<Integer, TVovFormat>> Out;
    const Integer Active = F.GetActiveSheet();
    for (Integer s = 1; s <= F.SheetCount(); ++s) {
        F.SetActiveSheet(s);
        const std::string Sheet = UTF8Encode(F.GetActiveSheetName());
        for (Integer r = 1; r <= 6; ++r)
            for (Integer c = 1; c <= 2; ++c) {
                const Integer XF = F.GetCellFormat(r, c);
                Out[Sheet + "!" + std::string(1, char('A' + c - 1)) + std::to_string(r)] = {
                    XF, F.GetFormatList(XF)};
            }
    }
    F.SetActiveSheet(Active);
    return Out;
}

// Whether an engine formula's text names Sheet alone or as an end of a 3-D range.
bool NamesSheet(const std::string& Formula, const std::string& Sheet)
{
    for (size_t at = Formula.find(Sheet); at != std::string::npos; at = Formula.find(Sheet, at + 1)) {
        const bool startsName = at == 0 || !std::isalnum(static_cast<unsigned char>(Formula[at - 1]));
        const size_t end = at + Sheet.size();
        if (startsName && end < Formula.size() &&
            (Formula[end] == '!' || Formula[end] == ':' || Formula[end] == '\''))
            return true;
    }
    return false;
}

// "cell formula|shown" of every cell LibreOffice reads from a file it converts.
const std::string OfficeCells = OdfReader + R"PY(
X = '{urn:oasis:names:tc:opendocument:xmlns:text:1.0}'
for t in odf_tables(sys.argv[1]):
    for name, cell in odf_cells(t):
        p = cell.find(X + 'p')
        if cell.get(T + 'formula') or p is not None:
            print('%s!%s\t%s\t%s' % (t.get(T + 'name'), name, cell.get(T + 'formula', '-'),
                                     ''.join(p.itertext()) if p is not None else ''))
)PY";

// Lines "deleted sheet<TAB>cell<TAB>formula<TAB>shown" to {deleted sheet: {cell: formula|shown}}.
std::map<std::string, std::map<std::string, std::string>> ReadDeleted(const std::string& Text, bool WithSheet)
{
    std::map<std::string, std::map<std::string, std::string>> Out;
    std::istringstream Lines(Text);
    for (std::string Line; std::getline(Lines, Line);) {
        std::vector<std::string> f;
        std::istringstream Fields(Line);
        for (std::string Part; std::getline(Fields, Part, '\t');)
            f.push_back(Part);
        if (f.size() == (WithSheet ? 3u : 2u))
            f.push_back("");
        if (f.size() != (WithSheet ? 4u : 3u))
            continue;
        const size_t k = WithSheet ? 1 : 0;
        // A 3-D range left with one sheet is that sheet's range, whichever way it is written.
        static const std::regex OneSheet(R"(\[\$([A-Za-z]+)\.([A-Z]+[0-9]+):\$\1\.)");
        Out[WithSheet ? f[0] : ""][f[k]] =
            std::regex_replace(f[k + 1], OneSheet, "[$$$1.$2:.") + "|" + f[k + 2];
    }
    return Out;
}

} // namespace

// Sheets, the EXTERNSHEET entries that 3-D references and names point into, the names and the
// fonts, number formats and XFs of the cells: deleting each sheet in turn, every formula of the
// other sheets and every cell's format stay, in the engine, and the save reads in LibreOffice as
// LibreOffice's own deletion of the same sheet leaves the book (lo-lists.deleted.txt).
TEST(SheetDeletes, EachSheetGoesAsLibreOfficeDeletesIt)
{
    const std::string Book = "lo-lists.xls";
    TempDir Dir;
    auto Original = Open(Book);
    const auto Before = Formulas(*Original);
    const auto StylesBefore = Styles(*Original);
    ASSERT_EQ(Original->SheetCount(), 4);
    ASSERT_EQ(Before.at("C!A4"), "=SUM('B:D'!A1:A1)");
    const Integer FontsBefore = Original->FontListCount(), FormatsBefore = Original->FormatListCount();
    std::vector<std::string> Saved;

    for (Integer Gone = 1; Gone <= Original->SheetCount(); ++Gone) {
        Original->SetActiveSheet(Gone);
        const std::string GoneName = UTF8Encode(Original->GetActiveSheetName());
        SCOPED_TRACE("sheet " + GoneName + " deleted");
        auto F = Open(Book);
        F->SetActiveSheet(Gone);
        F->DeleteSheet(1);
        F->SetActiveSheet(1);
        ASSERT_EQ(F->SheetCount(), 3);

        const auto After = Formulas(*F);
        for (const auto& [Cell, Text] : Before) {
            if (Cell.rfind(GoneName + "!", 0) == 0)
                continue;
            ASSERT_TRUE(After.count(Cell)) << Cell;
            if (!NamesSheet(Text, GoneName))
                EXPECT_EQ(After.at(Cell), Text) << Cell;
        }
        // No font, number format or XF goes: every cell that stays keeps its XF and what it holds.
        EXPECT_EQ(F->FontListCount(), FontsBefore);
        EXPECT_EQ(F->FormatListCount(), FormatsBefore);
        const auto StylesAfter = Styles(*F);
        for (const auto& [Cell, Style] : StylesBefore) {
            if (Cell.rfind(GoneName + "!", 0) == 0)
                continue;
            ASSERT_TRUE(StylesAfter.count(Cell)) << Cell;
            EXPECT_EQ(StylesAfter.at(Cell).first, Style.first) << Cell;
            EXPECT_TRUE(StylesAfter.at(Cell).second == Style.second) << Cell;
        }
        F->Save(false, Dir.File("without-" + GoneName + ".xls"), nullptr);
        Saved.push_back(GoneName);
    }

    std::string Files;
    for (const std::string& Gone : Saved)
        Files += " without-" + Gone + ".xls";
    ASSERT_TRUE(ConvertInOffice(Dir, Files, "fods"));
    const auto Expected = ReadDeleted(
        [] {
            const ByteArray B = Fixture("sheet-deletes/lo-lists.deleted.txt");
            return std::string(B.begin(), B.end());
        }(),
        true);
    for (const std::string& Gone : Saved) {
        SCOPED_TRACE("sheet " + Gone + " deleted, in LibreOffice");
        const auto Office =
            ReadDeleted(Python(OfficeCells, Dir.File("without-" + Gone + ".fods")), false)[""];
        ASSERT_TRUE(Expected.count(Gone));
        for (const auto& [Cell, Text] : Expected.at(Gone)) {
            ASSERT_TRUE(Office.count(Cell)) << Cell;
            EXPECT_EQ(Office.at(Cell), Text) << Cell;
        }
        EXPECT_EQ(Office.size(), Expected.at(Gone).size());
    }
}

// The sheet list cannot shrink to hidden sheets only: deleting every visible sheet at once is
// refused, and every formula, name and cell format stays as it was.
TEST(SheetDeletes, DeletingEveryVisibleSheetIsRefusedWithNothingChanged)
{
    auto F = Open("lo-lists.xls");
    const auto Before = Formulas(*F);
    const std::string NamesBefore = Names(*F);
    const auto StylesBefore = Styles(*F);
    F->SetActiveSheet(1);
    EXPECT_THROW(F->DeleteSheet(3), EExcelException);
    EXPECT_EQ(F->SheetCount(), 4);
    EXPECT_EQ(Formulas(*F), Before);
    EXPECT_EQ(Names(*F), NamesBefore);
    const auto StylesAfter = Styles(*F);
    ASSERT_EQ(StylesAfter.size(), StylesBefore.size());
    for (const auto& [Cell, Style] : StylesBefore)
        EXPECT_TRUE(StylesAfter.at(Cell).first == Style.first && StylesAfter.at(Cell).second == Style.second)
            << Cell;
}

// The text a formula reads as enters again as the same formula: a sheet's own local name among
// them (A2 =Loc*3 on A, C4 =Loc+1 on B, A3 =Here+1 on C), each sheet's Loc its own.
TEST(SheetDeletes, EveryFormulaTextWritesBackAsItReads)
{
    auto F = Open("lo-names.xls");
    const auto Before = Formulas(*F);
    for (Integer s = 1; s <= F->SheetCount(); ++s) {
        F->SetActiveSheet(s);
        const std::string Sheet = UTF8Encode(F->GetActiveSheetName());
        for (Integer r = 1; r <= 12; ++r)
            for (Integer c = 1; c <= 8; ++c)
                if (const WideString T = F->GetCellFormula(r, c); !T.empty())
                    EXPECT_EQ(MessageOf([&] { F->SetCellFormula(r, c, T); }), "(no error)")
                        << Sheet << " row " << r << " column " << c << " " << UTF8Encode(T);
    }
    EXPECT_EQ(Formulas(*F), Before);
    // Each Loc written back is its own sheet's: deleting the other sheet keeps it.
    F->SetActiveSheet(2);
    F->DeleteSheet(1);
    F->SetActiveSheet(1);
    EXPECT_EQ(F->GetCellFormula(2, 1), u"=Loc*3");
}

// A workbook name whose range was on a deleted sheet reads #REF!: it reports no sheet of the
// workbook (0, or an error), not sheet 65536, and its rows and columns cannot be set.
TEST(SheetDeletes, ANameIntoADeletedSheetReportsNoSheet)
{
    auto F = Open("lo-names.xls");
    F->SetActiveSheet(2); // B, where Prices and Rate point
    F->DeleteSheet(1);
    for (Integer i = 1; i <= F->GetExcelNameCount(); ++i) {
        const std::string Name = UTF8Encode(F->GetRangeName(i));
        if (Name != "Prices" && Name != "Rate")
            continue;
        Integer Sheet = 0;
        const std::string Read = MessageOf([&] { Sheet = F->GetRangeSheet(i); });
        if (Read == "(no error)")
            EXPECT_EQ(Sheet, 0) << Name;
        EXPECT_NE(MessageOf([&] { F->SetRangeR1(i, 2); }), "(no error)") << Name;
    }
}
