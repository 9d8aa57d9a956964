// Form controls tied to cells (a check box's linked cell, a list box's linked cell and the cells its
// entries come from) in a workbook LibreOffice wrote: row and column edits move those cells as they
// move formulas, and LibreOffice reads each save with the controls tied to the moved cells.
// Fixture: data/controls/ (make-fixtures.sh).

#include "RudUvud/xlsadapter/XlsFile.h"

#include "XlsTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <iterator>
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
