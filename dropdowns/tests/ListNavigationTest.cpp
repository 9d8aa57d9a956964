#include "dropdowns/ListNavigation.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

constexpr std::optional<Integer> Stay = std::nullopt; // the move leaves the selection as it is

// Where each move lands from each place in a list of three, from none, and in an empty list; the
// colour boxes differ from the other lists only in Previous while nothing is selected.
TEST(ListNavigationTest, EveryMoveFromEveryPlace)
{
    struct Case {
        Integer Count, Index;
        std::optional<Integer> First, Last, Next, Previous, PreviousKeepingNone, NextPage, PreviousPage;
    };
    const Case Cases[] = {
        {3, -1, 0, 2, 0, 0, Stay, 0, 0},
        {3, 0, 0, 2, 1, Stay, Stay, 2, 0},
        {3, 1, 0, 2, 2, 0, 0, 2, 0},
        {3, 2, 0, 2, Stay, 1, 1, 2, 0},
        {0, -1, Stay, Stay, Stay, Stay, Stay, Stay, Stay},
        {0, 0, Stay, Stay, Stay, Stay, Stay, Stay, Stay},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(testing::Message() << C.Count << " items, at " << C.Index);
        EXPECT_EQ(DadOrorUdur::FirstIndex(C.Count), C.First);
        EXPECT_EQ(DadOrorUdur::LastIndex(C.Count), C.Last);
        EXPECT_EQ(DadOrorUdur::NextIndex(C.Count, C.Index), C.Next);
        EXPECT_EQ(DadOrorUdur::PreviousIndex(C.Count, C.Index), C.Previous);
        EXPECT_EQ(DadOrorUdur::PreviousIndex(C.Count, C.Index, DadOrorUdur::TPreviousFromNone::KeepNone),
                  C.PreviousKeepingNone);
        EXPECT_EQ(DadOrorUdur::NextPageIndex(C.Count, C.Index, 2), C.NextPage);
        EXPECT_EQ(DadOrorUdur::PreviousPageIndex(C.Count, C.Index, 2), C.PreviousPage);
    }
}

} // namespace
