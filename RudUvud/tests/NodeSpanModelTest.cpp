// Seeded random sequences of node and row changes, on grids grouped and not: after every step
// each node the program added covers exactly the rows a model of it says (by the rows' ids, not
// by their places), every row's node level counts the nodes covering it, and the nodes grouping
// made each cover one whole group.
//
// What a change does to the rows a node covers:
// - a row opened strictly between two rows of a node joins it; one opened above the node's row
//   or after its last row stays out;
// - a removed row leaves every node; a node whose own row is removed is gone;
// - a moved row lands in a node when it lands strictly between two of its rows, and keeps a node
//   it stood in when it lands right after that node's last row;
// - two rows exchanged take each other's nodes (each row stands where the other stood);
// - sorts, hiding, filters, contracting and expanding, grouping and undo keep every node's rows.

#include "RudUvud/core/UndoRedo.h"
#include "RudUvud/tests/GridTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr Integer ModelCols = 5;
constexpr Integer ModelRows = 16;

// Column 0 holds the row's id; h1 runs of equal values to group by, h2 shorter runs to sub-group
// by, h3 numbers, h4 texts of their own.
std::string ModelText(Integer C, Integer R)
{
    switch (C) {
    case 0:
        return "r" + std::to_string(R);
    case 1:
        return "g" + std::to_string((R - 1) / 5);
    case 2:
        return "s" + std::to_string((R - 1) / 2);
    case 3:
        return std::to_string((R * 7) % 11);
    default:
        return "t" + std::to_string(R);
    }
}

// The column-0 record of a real row, shown or hidden.
TCellProperties* Col0Record(TDidAririzEvar* G, Integer Real)
{
    TObject* O = nullptr;
    if (G->IsHiddenRow(Real)) {
        if (const TGridItem* H = G->HiddenRow(Real); H && !H->Items.empty())
            O = H->Items[0].Object;
    } else {
        O = G->Objects(0, G->DisplRowIndex(Real));
    }
    return dynamic_cast<TCellProperties*>(O);
}

const TCellGraphic* Col0Graphic(TDidAririzEvar* G, Integer Real, TCellType Kind)
{
    const TCellProperties* CP = Col0Record(G, Real);
    const auto* Gr = CP ? dynamic_cast<const TCellGraphic*>(CP->GraphicObject()) : nullptr;
    return Gr && Gr->CellType == Kind ? Gr : nullptr;
}

class NodeSession {
public:
    NodeSession(TForm* Form, unsigned Seed, bool StartGrouped)
        : G(gridtest::TitledGrid(Form, ModelCols, ModelRows, ModelText)), Rnd(Seed)
    {
        U = New<TRudUvudUndoRedo>(Form);
        G->SetUndoRedo(U);
        if (StartGrouped)
            G->Group(1);
    }
    ~NodeSession()
    {
        G->Free();
        U->Free();
    }

    std::string Run(int Steps)
    {
        Check("at the start");
        for (int Step = 0; Step < Steps && Fault.empty(); ++Step) {
            const std::vector<Integer> Before = Keys();
            Change();
            NameNewRows();
            Follow(Before);
            if (Fault.empty())
                Check("after " + Done.back());
        }
        if (Fault.empty())
            return "";
        std::string Trail;
        for (const std::string& D : Done)
            Trail += D + "; ";
        return Fault + "\nsteps: " + Trail + "\nrows:" + Rows();
    }

private:
    Integer Any(Integer From, Integer To) // From .. To - 1; From when the range is empty
    {
        if (To <= From)
            return From;
        return From + std::uniform_int_distribution<Integer>(0, To - From - 1)(Rnd);
    }
    std::string Id(Integer Real) { return G->GetCellsEx(0, Real); }
    // Each real row: its id (or "-" for a row grouping made), "h" when hidden, its node span and
    // level.
    std::string Rows()
    {
        std::string S;
        for (Integer R = 0; R < G->TotalRowCount(); ++R) {
            const TCellGraphic* N = Col0Graphic(G, R, ctNode);
            const TCellProperties* CP = Col0Record(G, R);
            S += " " + (Made(R) ? std::string("-") : Id(R)) + (G->IsHiddenRow(R) ? "h" : "") +
                 (N ? "N" + std::to_string(N->CellIndex) : "") + (Col0Graphic(G, R, ctSummary) ? "S" : "") +
                 "/" + std::to_string(CP ? CP->NodeLevel() : 0);
        }
        return S;
    }
    // A row grouping made (a header, sub-header or summary) holds no id.
    bool Made(Integer Real) { return Id(Real).empty(); }
    Integer RealOfId(const std::string& Name)
    {
        for (Integer R = G->FixedRows(); R < G->TotalRowCount(); ++R)
            if (Id(R) == Name)
                return R;
        return -1;
    }
    std::vector<std::string> Order()
    {
        std::vector<std::string> O;
        for (Integer R = 0; R < G->TotalRowCount(); ++R)
            O.push_back(Id(R));
        return O;
    }
    Integer Key(Integer Real) { return G->UndoRealRowKey(Real); }
    std::vector<Integer> Keys()
    {
        std::vector<Integer> K;
        for (Integer R = 0; R < G->TotalRowCount(); ++R)
            K.push_back(Key(R));
        return K;
    }
    std::string Name(Integer K)
    {
        for (Integer R = 0; R < G->TotalRowCount(); ++R)
            if (Key(R) == K)
                return Made(R) ? "(made " + std::to_string(K) + ")" : Id(R);
        return "(gone " + std::to_string(K) + ")";
    }
    // After any change: rows gone leave every node (a node whose own row went is gone), and a
    // row that was not there before joins a node when the rows around it that were (the nearest
    // above and below) are both its rows, the lower one not the node's own.
    void Follow(const std::vector<Integer>& Before)
    {
        const std::vector<Integer> After = Keys();
        const std::set<Integer> Old(Before.begin(), Before.end()), Now(After.begin(), After.end());
        for (auto It = Nodes.begin(); It != Nodes.end();) {
            if (!Now.count(It->first)) {
                It = Nodes.erase(It);
                continue;
            }
            for (auto K = It->second.begin(); K != It->second.end();)
                K = Now.count(*K) ? std::next(K) : It->second.erase(K);
            ++It;
        }
        const Integer N = static_cast<Integer>(After.size());
        for (Integer P = 0; P < N; ++P) {
            if (Old.count(After[static_cast<size_t>(P)]))
                continue;
            Integer Up = P - 1, Down = P + 1;
            while (Up >= 0 && !Old.count(After[static_cast<size_t>(Up)]))
                --Up;
            while (Down < N && !Old.count(After[static_cast<size_t>(Down)]))
                ++Down;
            if (Up < 0 || Down >= N)
                continue;
            const Integer Above = After[static_cast<size_t>(Up)], Below = After[static_cast<size_t>(Down)];
            for (auto& [Head, Set] : Nodes)
                if (Below != Head && Set.count(Above) && Set.count(Below))
                    Set.insert(After[static_cast<size_t>(P)]);
        }
    }
    void Do(const std::string& Name, const std::function<void()>& F)
    {
        Done.push_back(Name);
        try {
            F();
        } catch (const EAbort&) {
            Done.back() += " [aborted]";
        } catch (const std::exception& E) {
            Fault = "'" + Name + "' threw " + E.what();
        }
    }
    // A call the grouped grid may refuse (rows of two groups): a refusal changes no node.
    bool Refused(const std::string& Name, const std::function<void()>& F)
    {
        Done.push_back(Name);
        const std::vector<std::string> Before = Order();
        try {
            F();
        } catch (const ERudUvudError&) {
            Done.back() += " [refused]";
            if (G->GroupColumn() == -1)
                Fault = "an ungrouped grid refused " + Name;
            else if (Order() != Before)
                Fault = "a refused " + Name + " moved rows";
            return true;
        } catch (const std::exception& E) {
            Fault = "'" + Name + "' threw " + E.what();
            return true;
        }
        return false;
    }
    // Rows opened since the last step get ids of their own.
    void NameNewRows()
    {
        for (Integer R = G->FixedRows(); R < G->TotalRowCount(); ++R)
            if (Made(R) && !Col0Graphic(G, R, ctNode) && !Col0Graphic(G, R, ctSummary))
                G->SetCellsEx(0, R, "i" + std::to_string(++Opened));
    }
    // The real rows Real .. Real + Span - 1 hold no row grouping made, every node starting among
    // them ends among them, and no node covers some of them but not all: a node put there nests.
    bool Nests(Integer Real, Integer Span)
    {
        const Integer End = Real + Span;
        if (End > G->TotalRowCount())
            return false;
        for (Integer R = Real; R < End; ++R) {
            if (Made(R))
                return false;
            if (const TCellGraphic* N = Col0Graphic(G, R, ctNode))
                if (R + N->CellIndex > End || (R == Real))
                    return false;
        }
        for (Integer R = G->FixedRows(); R < Real; ++R)
            if (const TCellGraphic* N = Col0Graphic(G, R, ctNode)) {
                const Integer NE = R + std::max<Integer>(N->CellIndex, 1);
                if (NE > Real && NE < End)
                    return false;
            }
        return true;
    }

    void Change()
    {
        const Integer Rows = G->RowCount();
        const Integer D = Any(G->FixedRows(), Rows), D2 = Any(G->FixedRows(), Rows);
        const std::string DS = std::to_string(D), D2S = std::to_string(D2);
        // The title row stays (shown while a filter hides every row below it the grid keeps no
        // fixed row): no change is made on it or above it.
        if (Rows == 0 || G->RealRowIndex(D) < 1 || G->RealRowIndex(D2) < 1) {
            Done.push_back("none");
            return;
        }
        switch (Any(0, 21)) {
        case 0:
        case 1:
        case 2: { // a node of the program's, nested in the nodes there
            const Integer Real = G->RealRowIndex(D), Span = Any(1, 6);
            if (!Nests(Real, Span)) {
                Done.push_back("no node at " + DS);
                return;
            }
            std::set<Integer> Covered;
            for (Integer R = Real; R < Real + Span; ++R)
                Covered.insert(Key(R));
            Do("AddNode(real " + std::to_string(Real) + " " + Id(Real) + "," + std::to_string(Span) + ")",
               [&] { G->AddNode(Real, Span); });
            Nodes[Key(Real)] = Covered;
            return;
        }
        case 3: { // one taken away
            if (Nodes.empty()) {
                Done.push_back("no node to remove");
                return;
            }
            auto It = Nodes.begin();
            std::advance(It, Any(0, static_cast<Integer>(Nodes.size())));
            const Integer Head = It->first;
            const std::string Name = this->Name(Head);
            const Integer Real = RealOfId(Name);
            if (Real < 0 || G->IsHiddenRow(Real)) {
                Done.push_back("node " + Name + " hidden");
                return;
            }
            Do("RemoveNode(" + Name + ")", [&] { G->RemoveNode(Real); });
            Nodes.erase(Head);
            return;
        }
        case 4: // contract or expand a shown node
            if (G->IsNode(D))
                Do(std::string(G->GetNodeState(D) ? "Expand" : "Contract") + "Node(" + DS + ")",
                   [&] { G->SetNodeState(D, !G->GetNodeState(D)); });
            else
                Do("ExpandAll", [&] { G->ExpandAll(); });
            return;
        case 5: { // two rows exchanged
            if (D == D2 || Made(G->RealRowIndex(D)) || Made(G->RealRowIndex(D2))) {
                Done.push_back("no swap");
                return;
            }
            const Integer A = Key(G->RealRowIndex(D)), B = Key(G->RealRowIndex(D2));
            if (Refused("SwapRows(" + DS + " " + Name(A) + "," + D2S + " " + Name(B) + ")",
                        [&] { G->SwapRows(D, D2); }))
                return;
            for (auto& [Head, Set] : Nodes) {
                const bool InA = Set.count(A) != 0, InB = Set.count(B) != 0;
                if (InA == InB)
                    continue;
                Set.erase(InA ? A : B);
                Set.insert(InA ? B : A);
            }
            // A node stays on its place: the row that comes to a node's row heads it.
            std::map<Integer, std::set<Integer>> Moved;
            for (auto& [Head, Set] : Nodes)
                Moved[Head == A ? B : Head == B ? A : Head] = std::move(Set);
            Nodes = std::move(Moved);
            return;
        }
        case 6:
        case 7: { // sorts, by the program and by a header click
            const Integer C = Any(1, G->ColCount());
            if (Any(0, 2))
                Do("Sort(" + std::to_string(C) + ")",
                   [&] { G->Sort(C, Any(0, 2) ? sdAscending : sdDescending); });
            else
                Do("HeaderClickSort(" + std::to_string(C) + ")",
                   [&] { G->HeaderClickSort(C, TShiftState{}); });
            return;
        }
        case 8:
        case 9: { // rows opened
            const Integer At = Any(G->FixedRows(), Rows + 1), N = Any(1, 3);
            const Integer RealAt = At < Rows ? G->RealRowIndex(At) : G->TotalRowCount();
            if (RealAt < 1) {
                Done.push_back("no insertion");
                return;
            }
            Do("InsertRows(" + std::to_string(At) + "," + std::to_string(N) + ")",
               [&] { G->InsertRows(At, N); });
            return;
        }
        case 10:
        case 11: { // rows removed (the user's rows only)
            const Integer N = Any(1, 3);
            std::vector<std::string> Gone;
            for (Integer R = D; R < D + N && R < Rows; ++R) {
                if (Made(G->RealRowIndex(R))) {
                    Done.push_back("no removal");
                    return;
                }
                Gone.push_back(Id(G->RealRowIndex(R)));
            }
            std::string Names;
            for (const std::string& S : Gone)
                Names += " " + S;
            Do("RemoveRows(" + DS + "," + std::to_string(N) + ")" + Names, [&] { G->RemoveRows(D, N); });
            return;
        }
        case 12: { // a row moved
            if (Made(G->RealRowIndex(D)) || G->IsNode(D) || D == D2) {
                Done.push_back("no move");
                return;
            }
            const Integer M = Key(G->RealRowIndex(D));
            if (Refused("MoveRow(" + DS + " " + Name(M) + "," + D2S + ")", [&] { G->MoveRow(D, D2); }))
                return;
            const std::vector<Integer> After = Keys();
            const auto P = std::find(After.begin(), After.end(), M) - After.begin();
            const Integer Above = P > 0 ? After[static_cast<size_t>(P - 1)] : -1;
            const Integer Below =
                P + 1 < static_cast<std::ptrdiff_t>(After.size()) ? After[static_cast<size_t>(P + 1)] : -1;
            for (auto& [Head, Set] : Nodes) {
                const bool Was = Set.count(M) != 0;
                Set.erase(M);
                const bool Inside = Set.count(Above) && Set.count(Below) && Below != Head;
                const bool AtEnd = Was && Set.count(Above) && !(Set.count(Below) && Below != Head);
                if (Inside || AtEnd)
                    Set.insert(M);
            }
            return;
        }
        case 13: // a row hidden, or every row shown
            if (Any(0, 3))
                Do("HideRow(" + DS + ")", [&] { G->HideRow(D); });
            else
                Do("UnHideRowsAll", [&] { G->UnHideRowsAll(); });
            return;
        case 14: { // a filter, or the last one taken away
            if (Any(0, 2)) {
                const std::string Cond = "*" + std::to_string(Any(1, 10)) + "*";
                Do("filter " + Cond, [&] {
                    TFilterData* F = G->Filter()->Add();
                    F->Column = 0;
                    F->Condition = Cond;
                    G->ApplyFilter();
                });
            } else
                Do("RemoveLastFilter", [&] { G->RemoveLastFilter(); });
            return;
        }
        case 15: { // grouped, sub-grouped, or back
            if (G->GroupColumn() == -1) {
                // Sorted first or not: a sort for grouping keeps every node's rows too.
                const Integer C = 1 + Any(0, 2);
                const bool Sorted = Any(0, 2) == 0;
                G->SortSettings()->AutoSortForGrouping = Sorted;
                Do(std::string(Sorted ? "sorted " : "") + "Group(" + std::to_string(C) + ")",
                   [&] { G->Group(C); });
            } else if (Any(0, 3) == 0)
                Do("UnGroup", [&] { G->UnGroup(); });
            else if (G->SubGroupColumns().empty()) {
                const Integer C = Any(1, G->ColCount());
                Do("SubGroup(" + std::to_string(C) + ")", [&] { G->SubGroup(C); });
            } else {
                const Integer C = G->SubGroupColumns().front();
                Do("SubUnGroup(" + std::to_string(C) + ")", [&] { G->SubUnGroup(C); });
            }
            return;
        }
        case 16: { // an edit the undo list keeps
            const Integer C = Any(1, G->ColCount());
            if (Made(G->RealRowIndex(D)) || G->IsMergedCell(C, D)) {
                Done.push_back("no edit");
                return;
            }
            const std::string V = "e" + std::to_string(++Edits);
            Do("edit(" + std::to_string(C) + "," + DS + ")=" + V, [&] {
                U->RegisterChange(C, D, G->Cells(C, D), V);
                G->SetCells(C, D, V);
            });
            return;
        }
        case 17: // undo or redo
            if (Any(0, 2))
                Do("Undo", [&] { U->Undo(); });
            else
                Do("Redo", [&] { U->Redo(); });
            return;
        case 18: // contract or expand all
            if (Any(0, 2))
                Do("ContractAll", [&] { G->ContractAll(); });
            else
                Do("ExpandAll", [&] { G->ExpandAll(); });
            return;
        case 19: // a group figure
            Figures();
            return;
        default: { // rows opened and removed as a child of the node around them
            const Integer Real = G->RealRowIndex(D);
            if (Any(0, 2) || Made(Real)) {
                Done.push_back("no child row");
                return;
            }
            Do("RemoveChildRow(" + Id(Real) + ")", [&] { G->RemoveChildRow(Real); });
            return;
        }
        }
    }

    // GroupSum of the numbers' column while grouped: no row but those grouping made takes a figure
    // (a program's node met where its group's header is hidden neither), and each expanded
    // group's header shows the sum of its shown data rows, the program's node rows among them.
    void Figures()
    {
        Integer C = -1;
        for (Integer K = 1; K < G->ColCount(); ++K)
            if (G->GetCellsEx(K, 0) == "h3")
                C = K;
        if (G->GroupColumn() == -1 || C < 0) {
            Done.push_back("no figures");
            return;
        }
        std::map<Integer, std::vector<std::string>> Before; // every data row's cells, by key
        auto RowTexts = [&](Integer R) {
            std::vector<std::string> T;
            for (Integer K = 0; K < G->TotalColCount(); ++K)
                T.push_back(G->GetCellsEx(K, R));
            return T;
        };
        for (Integer R = G->FixedRows(); R < G->TotalRowCount(); ++R)
            if (!Made(R))
                Before[Key(R)] = RowTexts(R);
        Do("GroupSum(" + std::to_string(C) + ")", [&] { G->GroupSum(C); });
        if (!Fault.empty())
            return;
        for (Integer R = G->FixedRows(); R < G->TotalRowCount(); ++R)
            if (!Made(R) && Before[Key(R)] != RowTexts(R)) {
                Fault = "GroupSum wrote into row " + Id(R);
                return;
            }
        for (Integer D = G->FixedRows(); D < G->RowCount(); ++D) {
            const Integer Real = G->RealRowIndex(D);
            const TCellGraphic* N = Col0Graphic(G, Real, ctNode);
            const TCellProperties* CP = Col0Record(G, Real);
            if (!Made(Real) || !N || N->CellBoolean || !CP || CP->NodeLevel() != 1)
                continue;
            double Sum = 0;
            Integer End = D + 1;
            for (; End < G->RowCount() && G->RealRowIndex(End) < Real + N->CellIndex; ++End) {
                const std::string T = G->GetCellsEx(C, G->RealRowIndex(End));
                char* Stop = nullptr;
                const double V = std::strtod(T.c_str(), &Stop);
                if (!Made(G->RealRowIndex(End)) && !T.empty() && Stop && *Stop == 0)
                    Sum += V;
            }
            const std::string Shown = G->GetCellsEx(C, Real);
            if (std::abs(std::strtod(Shown.c_str(), nullptr) - Sum) > 0.005) {
                Fault = "the figure of the header on real row " + std::to_string(Real) + " is '" + Shown +
                        "', its rows sum to " + std::to_string(Sum);
                return;
            }
            D = End - 1;
        }
    }

    // The program's nodes cover the rows of the model; every row's level counts the nodes over it;
    // grouping's headers each cover one group.
    void Check(const std::string& When)
    {
        const Integer Total = G->TotalRowCount();
        const Integer DataEnd = Total - G->FixedFooters();
        std::vector<Integer> Covering(static_cast<size_t>(Total), 0);
        std::set<Integer> Seen;
        for (Integer R = 0; R < Total; ++R) {
            const TCellGraphic* N = Col0Graphic(G, R, ctNode);
            if (!N)
                continue;
            const Integer Span = N->CellIndex;
            if (Span < 1 || R + Span > Total) {
                Fault = When + ": the node on real row " + std::to_string(R) + " '" + Id(R) + "' spans " +
                        std::to_string(Span) + " of " + std::to_string(Total) + " rows";
                return;
            }
            for (Integer K = R; K < R + Span; ++K)
                ++Covering[static_cast<size_t>(K)];
            if (Made(R)) {
                // A header: its span ends where a row grouping made follows (another header or
                // a summary), or at the end of the rows, never inside a group's run.
                if (R + Span < DataEnd && !Made(R + Span)) {
                    Fault = When + ": the header on real row " + std::to_string(R) + " '" +
                            G->GetCellsEx(G->GroupColumn() == 1 ? 2 : 1, R) + "' ends before row " +
                            Id(R + Span);
                    return;
                }
                continue;
            }
            Seen.insert(Key(R));
            const auto It = Nodes.find(Key(R));
            if (It == Nodes.end()) {
                Fault = When + ": row " + Id(R) + " holds a node the program did not put there";
                return;
            }
            std::set<Integer> Has;
            for (Integer K = R; K < R + Span; ++K)
                Has.insert(Key(K));
            if (Has != It->second) {
                std::string W, H;
                for (Integer K : It->second)
                    W += " " + Name(K);
                for (Integer K : Has)
                    H += " " + Name(K);
                Fault = When + ": the node of " + Id(R) + " covers" + H + ", not" + W;
                return;
            }
        }
        for (const auto& [Head, Set] : Nodes)
            if (!Seen.count(Head)) {
                Fault = When + ": the node of " + Name(Head) + " is gone";
                return;
            }
        for (Integer R = G->FixedRows(); R < Total; ++R) {
            const TCellProperties* CP = Col0Record(G, R);
            const Integer Level = CP ? CP->NodeLevel() : 0;
            if (Level != Covering[static_cast<size_t>(R)]) {
                Fault = When + ": row " + std::to_string(R) + " '" + Id(R) + "' has node level " +
                        std::to_string(Level) + ", " + std::to_string(Covering[static_cast<size_t>(R)]) +
                        " nodes cover it";
                return;
            }
        }
    }

    TDidAririzEvar* G;
    TRudUvudUndoRedo* U;
    std::mt19937 Rnd;
    // The program's nodes: the key of each node's row -> the keys of the rows it covers (rows
    // grouping made among them too).
    std::map<Integer, std::set<Integer>> Nodes;
    std::vector<std::string> Done;
    std::string Fault;
    Integer Opened = 0, Edits = 0;
};

class NodeSpanModel : public ::testing::Test {
protected:
    void SetUp() override { Form = gridtest::NewForm(); }
    void TearDown() override { Form->Free(); }
    // NODE_SPAN_SEEDS and NODE_SPAN_STEPS set the size of a run, NODE_SPAN_FIRST its first seed.
    void RunSeeds(bool Grouped, int Seeds, int Steps)
    {
        if (const char* E = std::getenv("NODE_SPAN_SEEDS"))
            Seeds = std::atoi(E);
        if (const char* E = std::getenv("NODE_SPAN_STEPS"))
            Steps = std::atoi(E);
        const char* F = std::getenv("NODE_SPAN_FIRST");
        const int First = F ? std::max(1, std::atoi(F)) : 1;
        for (int Seed = First; Seed < First + Seeds; ++Seed) {
            NodeSession S(Form, static_cast<unsigned>(Seed), Grouped);
            const std::string Fault = S.Run(Steps);
            if (!Fault.empty()) {
                ADD_FAILURE() << "seed " << Seed << ": " << Fault;
                return;
            }
        }
    }
    TForm* Form = nullptr;
};

} // namespace

TEST_F(NodeSpanModel, NodesCoverTheirOwnRowsThroughEveryRowChange)
{
    RunSeeds(false, 30, 150);
}

TEST_F(NodeSpanModel, NodesCoverTheirOwnRowsOnAGroupedGrid)
{
    RunSeeds(true, 30, 150);
}

// One change next to or inside a node of the program's (rows r3..r6, a nested node on r4..r5):
// the spans afterwards, by the ids of the rows each node covers, and the node level of every row.
TEST_F(NodeSpanModel, RowChangesAroundNestedNodes)
{
    struct Case {
        const char* Name;
        std::function<void(TDidAririzEvar*)> Change;
        const char* Outer; // ids the node on r3 covers
        const char* Inner; // ids the node on r4 covers
    };
    const Case Cases[] = {
        {"rows opened inside the inner node", [](TDidAririzEvar* G) { G->InsertRows(5, 2); },
         "r3 r4 n n r5 r6", "r4 n n r5"},
        {"rows opened right after the inner node", [](TDidAririzEvar* G) { G->InsertRows(6, 1); },
         "r3 r4 r5 n r6", "r4 r5"},
        {"a row opened above the outer node", [](TDidAririzEvar* G) { G->InsertRows(3, 1); }, "r3 r4 r5 r6",
         "r4 r5"},
        {"a row opened after the outer node", [](TDidAririzEvar* G) { G->InsertRows(7, 1); }, "r3 r4 r5 r6",
         "r4 r5"},
        {"a row removed inside both", [](TDidAririzEvar* G) { G->RemoveRows(5, 1); }, "r3 r4 r6", "r4"},
        {"the last rows removed", [](TDidAririzEvar* G) { G->RemoveRows(5, 2); }, "r3 r4", "r4"},
        {"the inner node's row removed", [](TDidAririzEvar* G) { G->RemoveRows(4, 1); }, "r3 r5 r6",
         "(gone)"},
        {"a hidden row removed inside",
         [](TDidAririzEvar* G) {
             G->HideRow(5);
             G->RemoveRowsInternal(4, 2);
         },
         "r3 r5", "(gone)"},
        {"rows exchanged across the inner node's end", [](TDidAririzEvar* G) { G->SwapRows(5, 6); },
         "r3 r4 r6 r5", "r4 r6"},
        {"rows exchanged into the outer node", [](TDidAririzEvar* G) { G->SwapRows(8, 6); }, "r3 r4 r5 r8",
         "r4 r5"},
        {"sorted by the program", [](TDidAririzEvar* G) { G->Sort(4, sdDescending); }, "r3 r4 r5 r6",
         "r4 r5"},
    };
    for (const Case& K : Cases) {
        SCOPED_TRACE(K.Name);
        TDidAririzEvar* G = gridtest::TitledGrid(Form, ModelCols, 9, ModelText);
        G->AddNode(3, 4);
        G->AddNode(4, 2);
        K.Change(G);
        for (Integer R = 1; R < G->TotalRowCount(); ++R)
            if (G->GetCellsEx(0, R).empty())
                G->SetCellsEx(0, R, "n");
        auto Covered = [&](const char* Head) {
            for (Integer R = 1; R < G->TotalRowCount(); ++R)
                if (G->GetCellsEx(0, R) == Head) {
                    const TCellGraphic* N = Col0Graphic(G, R, ctNode);
                    std::string S;
                    for (Integer K = R; N && K < R + N->CellIndex; ++K)
                        S += (S.empty() ? "" : " ") + G->GetCellsEx(0, K);
                    return S;
                }
            return std::string("(gone)");
        };
        EXPECT_EQ(Covered("r3"), K.Outer);
        EXPECT_EQ(Covered("r4"), K.Inner);
        // Each row's level counts the nodes over it.
        std::vector<Integer> Over(static_cast<size_t>(G->TotalRowCount()), 0);
        Integer Nodes = 0;
        for (Integer R = 1; R < G->TotalRowCount(); ++R)
            if (const TCellGraphic* N = Col0Graphic(G, R, ctNode)) {
                ++Nodes;
                for (Integer K = R; K < R + N->CellIndex && K < G->TotalRowCount(); ++K)
                    ++Over[static_cast<size_t>(K)];
            }
        for (Integer R = 1; R < G->TotalRowCount(); ++R) {
            const TCellProperties* CP = Col0Record(G, R);
            EXPECT_EQ(CP ? CP->NodeLevel() : 0, Over[static_cast<size_t>(R)])
                << "row " << G->GetCellsEx(0, R);
        }
        EXPECT_EQ(G->HasNodes(), Nodes > 0);
        G->Free();
    }
}
