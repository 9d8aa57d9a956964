// The node row index follows rows opened, removed and moved around nested nodes, node rows
// removed among them, without being built again: after every change it names exactly the nodes
// covering any row that a plain list of the nodes says. (The grid checks what the index names and
// walks the rows when it is wrong, so a fault here shows only as lost speed; this test makes it a
// failure.)

#include "RudUvud/core/NodeRowIndex.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

struct FakeNode {
    Integer CellIndex = 0; // the span, as a node graphic holds it
};

// Nodes by real row; each node's end is its row plus its span. Nodes nest.
using TModel = std::map<Integer, FakeNode>;

std::string Names(const std::vector<std::pair<Integer, FakeNode*>>& Found)
{
    std::string S;
    for (const auto& [R, N] : Found)
        S += std::to_string(R) + "+" + std::to_string(N->CellIndex) + " ";
    return S;
}

// Nested nodes over Rows rows: each node's span stays inside its parent's.
TModel NestedNodes(std::mt19937& Rnd, Integer Rows)
{
    TModel M;
    std::vector<std::pair<Integer, Integer>> Open{{-1, Rows}}; // row and end of the nodes around
    for (Integer R = 0; R < Rows; ++R) {
        while (Open.size() > 1 && Open.back().second <= R)
            Open.pop_back();
        if (std::uniform_int_distribution<int>(0, 5)(Rnd) != 0)
            continue;
        const Integer Room = Open.back().second - R;
        const Integer Span =
            std::uniform_int_distribution<Integer>(1, std::max<Integer>(1, std::min(Room, 40)))(Rnd);
        M[R].CellIndex = Span;
        Open.emplace_back(R, R + Span);
    }
    return M;
}

} // namespace

TEST(NodeRowIndex, FollowsRowChangesWithoutBeingBuiltAgain)
{
    int Seeds = 30;
    if (const char* E = std::getenv("NODE_INDEX_SEEDS"))
        Seeds = std::atoi(E);
    constexpr Integer Far = std::numeric_limits<Integer>::max() - 1;
    for (int Seed = 1; Seed <= Seeds; ++Seed) {
        SCOPED_TRACE("seed " + std::to_string(Seed));
        std::mt19937 Rnd(static_cast<unsigned>(Seed));
        Integer Rows = 200;
        TModel M = NestedNodes(Rnd, Rows);
        TNodeRowIndex X;
        int Builds = 0;
        auto Build = [&] {
            ++Builds;
            std::vector<Integer> R, E;
            for (const auto& [Row, N] : M) {
                R.push_back(Row);
                E.push_back(Row + std::max<Integer>(N.CellIndex, 1));
            }
            X.Build(std::move(R), E);
        };
        Build();
        auto NodeAt = [&](Integer R) -> FakeNode* {
            const auto It = M.find(R);
            return It == M.end() ? nullptr : &It->second;
        };
        auto Any = [&](Integer From, Integer To) {
            return std::uniform_int_distribution<Integer>(From, To)(Rnd);
        };
        std::string Trail;
        for (int Step = 0; Step < 200 && !M.empty(); ++Step) {
            const int Op = std::uniform_int_distribution<int>(0, 6)(Rnd);
            TModel Next;
            auto Over = [&](Integer Row) {
                std::vector<Integer> O;
                for (const auto& [R, N] : M)
                    if (R <= Row && Row < R + N.CellIndex)
                        O.push_back(R);
                return O;
            };
            if (Op == 6) { // a row moved from F to T inside the same nodes: those between shift
                const Integer F = Any(0, Rows - 1), T = Any(0, Rows - 1);
                if (F == T || M.count(F) || M.count(T) || Over(F) != Over(T))
                    continue;
                for (auto& [R, N] : M)
                    Next[F < T && R > F && R <= T ? R - 1 : T < F && R >= T && R < F ? R + 1 : R] = N;
                if (F < T)
                    X.Shift(F + 1, T, -1);
                else
                    X.Shift(T, F - 1, 1);
                Trail += "move " + std::to_string(F) + " to " + std::to_string(T) + "; ";
            } else if (Op <= 1 || Rows <= 1) {
                // A row opened at P: the nodes from P on move down, those around it grow.
                const Integer P = Any(0, Rows);
                for (auto& [R, N] : M) {
                    const Integer End = R + N.CellIndex;
                    Next[R >= P ? R + 1 : R].CellIndex = N.CellIndex + (R < P && P < End ? 1 : 0);
                }
                X.Shift(P, Far, 1);
                ++Rows;
                Trail += "open " + std::to_string(P) + "; ";
            } else { // a row removed at P, a node's own row too (the node goes)
                Integer P = Any(0, Rows - 1);
                if (Op == 5) { // a node row, more often than chance would pick one
                    auto It = M.begin();
                    std::advance(It, Any(0, static_cast<Integer>(M.size()) - 1));
                    P = It->first;
                }
                for (auto& [R, N] : M) {
                    if (R == P)
                        continue;
                    const Integer End = R + N.CellIndex;
                    Next[R > P ? R - 1 : R].CellIndex = N.CellIndex - (R < P && P < End ? 1 : 0);
                }
                X.Erase(P);
                X.Shift(P + 1, Far, -1);
                --Rows;
                Trail += "remove " + std::to_string(P) + (M.count(P) ? " (node)" : "") + "; ";
            }
            M = std::move(Next);
            // Every row: the nodes covering it, as the list says, found through the index alone.
            for (Integer Row = 0; Row < Rows; ++Row) {
                std::vector<std::pair<Integer, FakeNode*>> Want, Found;
                for (auto& [R, N] : M)
                    if (R <= Row && Row < R + N.CellIndex)
                        Want.emplace_back(R, &N);
                if (Want.empty())
                    continue;
                const bool Named =
                    X.Covering(Row, static_cast<Integer>(Want.size()), Rows, 0, Found, NodeAt, Build);
                ASSERT_TRUE(Named && Found == Want && Builds == 1)
                    << "row " << Row << ": want " << Names(Want) << ", found " << Names(Found) << ", "
                    << Builds << " builds\nsteps: " << Trail;
            }
        }
    }
}
