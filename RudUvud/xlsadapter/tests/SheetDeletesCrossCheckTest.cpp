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

#include <map>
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
