// An edit whose validation handler called Abort() when the user clicked another cell stays open;
// the program's CloseEditor asks the handler again, as after a plain refusal, and stores what it
// accepts.

#include "RudUvud/tests/GroupedGridFixture.h"
#include "RudUvud/tests/ValidateTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class ValidateRaisedThenClosedTest : public gridtest::GroupedGridFixture {};

// The two ways the first handler refuses: setting Valid to false, or calling Abort() before doing
// so.
enum class TRefusal { Invalid, Abort };

} // namespace

TEST_F(ValidateRaisedThenClosedTest, CloseEditorValidatesAgainAndStores)
{
    // Combo and plain editors, each in a text and a wide kind, with each way of refusing: 8 runs.
    for (const TEditorType Kind : {edComboEdit, edUniComboEdit, edNormal, edUniEdit})
        for (const TRefusal How : {TRefusal::Invalid, TRefusal::Abort}) {
            SCOPED_TRACE(::testing::Message()
                         << "editor kind " << Kind << (How == TRefusal::Abort ? ", Abort()" : ", refused"));
            TDidAririzEvar* G = IdGrid(6, 6);
            G->SetOptions(G->Options() + TGridOptions{goEditing});
            G->OnGetEditorType = [Kind](TObject*, Integer, Integer, TEditorType& E) { E = Kind; };
            G->SetFocus();
            uitest::PumpUntilIdle();
            gridtest::OnValidate(G, [How](std::string&, bool& Valid) {
                if (How == TRefusal::Abort)
                    Abort();
                Valid = false;
            });
            gridtest::TypeIntoCell(G, 4, 4, "77", [G] {
                const TRect R = G->CellRect(2, 2);
                try {
                    // The catch keeps anything the handler lets out of the click from ending the
                    // test, so the editor's state can be checked.
                    uitest::Click(G->Handle(), R.Left + 3, R.Top + 3);
                } catch (...) {
                }
            });
            // After either refusal the editor must still be open on cell (4, 4).
            ASSERT_TRUE(G->Editing().Active) << "the refused edit closed";
            int Calls = 0;
            // The second handler accepts any value and only counts its calls.
            gridtest::OnValidate(G, [&Calls](std::string&, bool&) { ++Calls; });
            G->CloseEditor();
            uitest::PumpUntilIdle();
            gridtest::NoValidate(G);
            EXPECT_EQ(Calls, 1) << "CloseEditor did not ask the handler";
            EXPECT_FALSE(G->Editing().Active) << "CloseEditor left the edit open";
            // What CloseEditor stores is the typed "77", since the second handler leaves it
            // unchanged.
            EXPECT_EQ(gridtest::TextOf(G, 4, 4), "77");
            G->Free();
        }
}
