// Form controls tied to cells (a check box's linked cell, a list box's linked cell and the cells its
// entries come from) in a workbook LibreOffice wrote: row and column edits move those cells as they
// move formulas, and LibreOffice reads each save with the controls tied to the moved cells.
// Fixture: data/controls/ (make-fixtures.sh).

#include "RudUvud/xlsadapter/XlsFile.h"

#include "XlsTestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>

using namespace xlstest;

namespace {

// "linked CELL" and "source RANGE" lines of the controls LibreOffice reads.
const std::string OfficeControls = R"PY(
import sys
from xml.etree import ElementTree as ET
F = '{urn:oasis:names:tc:opendocument:xmlns:form:1.0}'
for e in ET.parse(sys.argv[1]).getroot().iter():
    if e.get(F + 'linked-cell'):
        print('linked', e.get(F + 'linked-cell'))
    if e.get(F + 'source-cell-range'):
        print('source', e.get(F + 'source-cell-range'))
)PY";

} // namespace

TEST(ControlLinks, LinkedCellsAndListSourcesFollowRowAndColumnEdits)
{
    struct TCase {
        const char* Name;
        std::function<void(TXLSFile&)> Edit;
        const char* Expected;
    };
    const TCase Cases[] = {
        {"as made", [](TXLSFile&) {}, "linked Data.B2\nlinked Data.C3\nsource Data.E1:Data.E3\n"},
        {"row inserted at 1", [](TXLSFile& F) { F.InsertAndCopyRows(60, 60, 1, 1, false); },
         "linked Data.B3\nlinked Data.C4\nsource Data.E2:Data.E4\n"},
        {"column inserted at A", [](TXLSFile& F) { F.InsertAndCopyCols(200, 200, 1, 1, false); },
         "linked Data.C2\nlinked Data.D3\nsource Data.F1:Data.F3\n"},
        {"column A deleted", [](TXLSFile& F) { F.DeleteCols(1, 1); },
         "linked Data.A2\nlinked Data.B3\nsource Data.D1:Data.D3\n"},
    };
    TempDir Dir;
    std::string Files;
    const size_t Count = std::size(Cases);
    for (size_t i = 0; i < Count; ++i) {
        TXLSFile F(nullptr);
        F.Connect();
        F.OpenFile(std::string(DRAWMERE_TEST_DATA) + "/controls/lo-controls.xls");
        F.SetActiveSheet(1);
        EXPECT_EQ(MessageOf([&] { Cases[i].Edit(F); }), "(no error)") << Cases[i].Name;
        F.Save(false, Dir.File("edit" + std::to_string(i) + ".xls"), nullptr);
        Files += " edit" + std::to_string(i) + ".xls";
    }
    ASSERT_TRUE(ConvertInOffice(Dir, Files, "fods"));
    for (size_t i = 0; i < Count; ++i)
        EXPECT_EQ(Python(OfficeControls, Dir.File("edit" + std::to_string(i) + ".fods")), Cases[i].Expected)
            << Cases[i].Name;
}

// A sheet copied with controls that reach its cells through 3-D references: the copy's controls
// stay tied to the original sheet's cells, as in LibreOffice's own copy of the book
// (data/controls/lo-self-links.copied.txt), while one tied by plain references is tied to the copy's
// own cells, as a plain reference always means its control's sheet.
TEST(ControlLinks, ACopiedSheetsControlsKeepTheirThreeDReferences)
{
    const std::string Listing = R"PY(
import sys
from xml.etree import ElementTree as ET
F = '{urn:oasis:names:tc:opendocument:xmlns:form:1.0}'
D = '{urn:oasis:names:tc:opendocument:xmlns:drawing:1.0}'
T = '{urn:oasis:names:tc:opendocument:xmlns:table:1.0}'
X = '{http://www.w3.org/XML/1998/namespace}'
root = ET.parse(sys.argv[2]).getroot()
controls = {e.get(X + 'id') or e.get(F + 'id'): e for e in root.iter() if e.get(F + 'control-implementation')}
for t in root.iter(T + 'table'):
    for shape in t.iter(D + 'control'):
        c = controls[shape.get(D + 'control')]
        print(sys.argv[1], t.get(T + 'name'), c.get(F + 'linked-cell'), c.get(F + 'source-cell-range', '-'))
)PY";
    std::string Office;
    {
        std::ifstream In(std::string(DRAWMERE_TEST_DATA) + "/controls/lo-self-links.copied.txt");
        std::stringstream S;
        S << In.rdbuf();
        Office = S.str();
    }
    ASSERT_FALSE(Office.empty());
    TempDir Dir;
    for (const char* Place : {"first", "last"}) {
        TXLSFile F(nullptr);
        F.Connect();
        F.OpenFile(std::string(DRAWMERE_TEST_DATA) + "/controls/lo-self-links.xls");
        const Integer Before = std::string(Place) == "first" ? 1 : 3;
        EXPECT_EQ(MessageOf([&] { F.InsertAndCopySheets(2, Before, 1); }), "(no error)") << Place;
        F.SetActiveSheet(Before);
        F.SetActiveSheetName(u"Copy");
        F.Save(false, Dir.File(std::string(Place) + ".xls"), nullptr);
    }
    std::string Listed;
    ASSERT_TRUE(ConvertInOffice(Dir, "first.xls last.xls", "fods"));
    for (const char* Place : {"first", "last"})
        Listed += Python(Listing, {Place, Dir.File(std::string(Place) + ".fods")});
    // LibreOffice ties every control of its copy to the original's cells, the plain ones too.
    const std::string Plain = "Copy Data.D3 Data.E1:Data.E3\n";
    for (size_t At; (At = Office.find(Plain)) != std::string::npos;)
        Office.replace(At, Plain.size(), "Copy Copy.D3 Copy.E1:Copy.E3\n");
    EXPECT_EQ(Listed, Office);
}
