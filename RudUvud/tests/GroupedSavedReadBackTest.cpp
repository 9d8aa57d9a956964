// A grouped grid saved and read straight back into itself shows what it showed when it was saved:
// each saved cell comes back where it was, and no cell the file leaves empty (a group header's
// other cells) takes a data row's text.

#include "RudUvud/tests/GroupedGridFixture.h"

#include "platform/rtl/Streams.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace {

class GroupedSavedReadBackTest : public gridtest::GroupedGridFixture {};

} // namespace

TEST_F(GroupedSavedReadBackTest, ReadBackShowsWhatWasSaved)
{
    struct TTrip {
        const char* Name;
        std::function<void(TDidAririzEvar*)> Run;
    };
    const std::string Path = ::testing::TempDir() + "grouped-saved-read-back";
    const TTrip Trips[] = {
        {"SaveToFile, LoadFromFile",
         [&Path](TDidAririzEvar* G) {
             G->SaveToFile(Path);
             G->LoadFromFile(Path);
         }},
        {"SaveToStream, LoadFromStream",
         [](TDidAririzEvar* G) {
             auto S = std::make_unique<TMemoryStream>();
             G->SaveToStream(S.get());
             S->SetPosition(0);
             G->LoadFromStream(S.get());
         }},
        {"SaveToCSV, LoadFromCSV",
         [&Path](TDidAririzEvar* G) {
             G->SaveToCSV(Path);
             G->LoadFromCSV(Path);
         }},
    };
    for (const TTrip& Trip : Trips)
        for (const bool Sub : {false, true}) {
            SCOPED_TRACE(std::string(Trip.Name) + (Sub ? ", sub-grouped" : ", grouped"));
            // A | r3 r6 | B r1 r4 | C r2 r5; the header rows hold the group value only.
            TDidAririzEvar* G = GroupedIdGrid(5, 6);
            if (Sub)
                G->SubGroup(3);
            const std::string Saved = ShownCells(G);
            Trip.Run(G);
            EXPECT_EQ(ShownCells(G), Saved);
            G->Free();
        }
}
