// A conditional format over two ranges in a workbook LibreOffice wrote (rule A1>12 counted from A1,
// so that each cell compares itself): rows and columns deleted that take one range whole, or the
// column of the first cell, leave the other range with a rule that still reads its own cells, as in
// LibreOffice's own edit; the rule never becomes #REF!. Fixture: data/cond-ranges/
// (make-fixtures.sh).

#include "RudUvud/xlsadapter/XlsFile.h"

#include "XlsTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <string>

using namespace xlstest;

namespace {

// "format RANGES" and "condition VALUE" lines of what LibreOffice reads.
const std::string FormatsInOffice = OdfReader + R"PY(
C = '{urn:org:documentfoundation:names:experimental:calc:xmlns:calcext:1.0}'
for t in odf_tables(sys.argv[1]):
    for f in t.iter(C + 'conditional-format'):
        print('format', f.get(C + 'target-range-address'))
        for c in f.iter(C + 'condition'):
            print('condition', c.get(C + 'value'))
)PY";

} // namespace

TEST(CondRanges, ARangeLeftByADeleteKeepsARuleOnItsOwnCells)
{
    struct TCase {
        const char* Name;
        std::function<void(TXLSFile&)> Edit;
        const char* Format; // the ranges LibreOffice's own edit leaves
    };
    const TCase Cases[] = {
        {"as made", [](TXLSFile&) {}, "format S.A1:S.A3 S.C5:S.C6\n"},
        {"rows 1-3 deleted", [](TXLSFile& F) { F.DeleteRows(1, 3); }, "format S.C2:S.C3\n"},
        {"rows 1-4 deleted", [](TXLSFile& F) { F.DeleteRows(1, 4); }, "format S.C1:S.C2\n"},
        {"column A deleted", [](TXLSFile& F) { F.DeleteCols(1, 1); }, "format S.B5:S.B6\n"},
        {"rows 2-4 deleted", [](TXLSFile& F) { F.DeleteRows(2, 3); }, "format S.A1:S.A1 S.C2:S.C3\n"},
    };
    TempDir Dir;
    std::string Files;
    const size_t Count = std::size(Cases);
    for (size_t i = 0; i < Count; ++i) {
        TXLSFile F(nullptr);
        F.Connect();
        F.OpenFile(std::string(DRAWMERE_TEST_DATA) + "/cond-ranges/lo-cond-ranges.xls");
        F.SetActiveSheet(1);
        EXPECT_EQ(MessageOf([&] { Cases[i].Edit(F); }), "(no error)") << Cases[i].Name;
        F.Save(false, Dir.File("edit" + std::to_string(i) + ".xls"), nullptr);
        Files += " edit" + std::to_string(i) + ".xls";
    }
    ASSERT_TRUE(ConvertInOffice(Dir, Files, "fods"));
    for (size_t i = 0; i < Count; ++i) {
        const std::string Read = Python(FormatsInOffice, Dir.File("edit" + std::to_string(i) + ".fods"));
        EXPECT_EQ(Read.substr(0, Read.find("condition")), Cases[i].Format) << Cases[i].Name;
        EXPECT_EQ(Read.find("#REF!"), std::string::npos) << Cases[i].Name << ": " << Read;
        EXPECT_NE(Read.find("condition formula-is("), std::string::npos) << Cases[i].Name << ": " << Read;
    }
}
