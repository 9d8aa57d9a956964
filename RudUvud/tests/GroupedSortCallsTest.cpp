// The program's sort calls on a grouped grid order the rows inside their groups: the group header
// rows keep their places and every data row stays under the header of its own value.

#include "RudUvud/tests/GridTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

namespace {

class GroupedSortCallsTest : public ::testing::Test {
protected:
    void SetUp() override { Form = gridtest::NewForm(); }
    void TearDown() override { Form->Free(); }
    TForm* Form = nullptr;
};

} // namespace

TEST_F(GroupedSortCallsTest, RangeSortsKeepEveryRowUnderItsGroupHeader)
{
    struct Case {
        const char* Name;
        std::function<void(TDidAririzEvar*)> Sort;
    };
    const Case Cases[] = {
        {"QuickSort",
         [](TDidAririzEvar* G) {
             G->SortSettings()->Direction = sdDescending;
             G->QuickSort(G->RealColIndex(3), G->FixedRows(), G->RowCount() - 1);
         }},
        {"QuickSortIndexed",
         [](TDidAririzEvar* G) {
             G->SortSettings()->SortIndexes.AddIndex(3, false);
             G->QuickSortIndexed(G->FixedRows(), G->RowCount() - 1);
         }},
    };
    for (const Case& K : Cases) {
        SCOPED_TRACE(K.Name);
        // Column 1 holds the row's id, column 2 its group value.
        std::map<std::string, std::string> Value;
        TDidAririzEvar* G = gridtest::TitledGrid(Form, 5, 6, [&](Integer C, Integer R) {
            const std::string V(1, static_cast<char>('A' + R % 3));
            Value["r" + std::to_string(R)] = V;
            if (C == 1)
                return "r" + std::to_string(R);
            if (C == 2)
                return V;
            return std::to_string(C) + "." + std::to_string(R);
        });
        G->SortSettings()->AutoSortForGrouping = true;
        G->Group(2);
        ASSERT_TRUE(G->IsNode(1));
        K.Sort(G);
        // Display column 1 holds the ids, and a header's text.
        EXPECT_TRUE(G->IsNode(1)) << "a data row came before the first group header";
        std::string Header;
        int Under = 0;
        for (Integer R = 1; R < G->RowCount(); ++R) {
            const std::string Text = G->Cells(1, R);
            if (G->IsNode(R)) {
                Header = Text;
                continue;
            }
            EXPECT_EQ(Header, Value[Text]) << "row " << Text << " at display row " << R;
            ++Under;
        }
        EXPECT_EQ(Under, 6);
        G->Free();
    }
}
