// Seeded random sequences of changes made to a grouped grid: whatever is done while grouped,
// UnGroup gives every user text back in its own cell, and a grouping call a listener cancels
// leaves the whole grid as it stood before the call.

#include "RudUvud/core/UndoRedo.h"
#include "RudUvud/tests/GridTestSupport.h"

#include "platform/win/StdControls.h"
#include "platform/win/Windows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr Integer DataRows = 12;
constexpr Integer Cols = 6;

// Column 0 holds the row's id "rN", the fixed row the column titles "hC"; the cells of the
// columns that get grouped hold runs of equal values, column 5 numbers for the group figures,
// the others texts of their own.
std::string Initial(Integer C, Integer Id)
{
    if (C == 5)
        return std::to_string(Id % 7 + 1);
    if (C == 2)
        return "g" + std::to_string(Id / 4);
    if (C == 3)
        return "s" + std::to_string(Id / 2);
    return "c" + std::to_string(C) + "r" + std::to_string(Id);
}

TDidAririzEvar* SequenceGrid(TForm* Form)
{
    return gridtest::TitledGrid(Form, Cols, DataRows, [](Integer C, Integer R) {
        return C == 0 ? "r" + std::to_string(R) : Initial(C, R);
    });
}

// The sequence grid grouped by h2, display row Hide then hidden (none for -1).
TDidAririzEvar* GroupedSequenceGrid(TForm* Form, Integer Hide = -1)
{
    TDidAririzEvar* G = SequenceGrid(Form);
    G->Group(2);
    if (Hide >= 0)
        G->HideRow(Hide);
    return G;
}

// Ungrouped again, blocks split: the grid holds the user's rows only, each with its own texts
// wherever it stands.
void ExpectOwnTexts(TDidAririzEvar* G)
{
    for (Integer R = 0; R < G->RowCount(); ++R)
        for (Integer C = 0; C < G->ColCount(); ++C)
            if (G->IsMergedCell(C, R) && G->IsBaseCell(C, R))
                G->SplitCells(C, R);
    ASSERT_EQ(G->RowCount(), DataRows + 1);
    for (Integer R = 1; R <= DataRows; ++R) {
        const Integer Id = std::stoi(G->Cells(0, R).substr(1));
        for (Integer C = 1; C < Cols; ++C)
            EXPECT_EQ(G->Cells(C, R), Initial(C, Id)) << "column " << C << ", row r" << Id;
    }
}

// The whole state a cancelled call must leave as it found: counts, grouping, every real cell,
// hidden rows and columns, per shown row its node span or summary mark and each cell's base cell.
std::string State(TDidAririzEvar* G)
{
    std::string S = "rows " + std::to_string(G->RowCount()) + "/" + std::to_string(G->TotalRowCount()) +
                    " cols " + std::to_string(G->ColCount()) + "/" + std::to_string(G->TotalColCount()) +
                    " group " + std::to_string(G->GroupColumn()) + " subs";
    for (Integer C : G->SubGroupColumns())
        S += " " + std::to_string(C);
    S += "\ncells";
    for (Integer R = 0; R < G->TotalRowCount(); ++R) {
        S += "\n" + std::string(G->IsHiddenRow(R) ? "h" : "-");
        for (Integer C = 0; C < G->TotalColCount(); ++C)
            S += "|" + G->GetCellsEx(C, R);
    }
    S += "\nhidden cols";
    for (Integer C = 0; C < G->TotalColCount(); ++C)
        S += G->IsHiddenColumn(C) ? "h" : "-";
    S += "\nshape";
    for (Integer R = 0; R < G->RowCount(); ++R) {
        S += "\n" + (G->IsNode(R)      ? "N" + std::to_string(G->GetNodeSpan(R))
                     : G->IsSummary(R) ? std::string("S")
                                       : std::string("-"));
        for (Integer C = 0; C < G->ColCount(); ++C) {
            const TPoint B = G->BaseCell(C, R);
            S += " " + std::to_string(B.X) + "," + std::to_string(B.Y);
        }
    }
    return S;
}

// One run: Group, then Steps random changes, cancelled grouping calls among them, and an
// UnGroup at the end. Returns "" or what went wrong, with the steps done.
class Session {
public:
    // Replays the choices a failing run printed ("a,b,;c,;..." one group per step).
    void Replay(const std::string& Choices)
    {
        Replaying = true;
        Script.emplace_back();
        std::string Num;
        for (char Ch : Choices) {
            if (Ch == ',' || Ch == ';') {
                if (!Num.empty())
                    Script.back().push_back(std::stoi(Num));
                Num.clear();
                if (Ch == ';')
                    Script.emplace_back();
            } else
                Num += Ch;
        }
        Script.pop_back();
    }
    int ScriptSteps() const { return static_cast<int>(Script.size()) - 1; }
    Session(TForm* Form, unsigned Seed) : G(SequenceGrid(Form)), Rnd(Seed)
    {
        for (Integer R = 1; R <= DataRows; ++R)
            for (Integer C = 1; C < Cols; ++C)
                Want["r" + std::to_string(R)]["h" + std::to_string(C)] = Initial(C, R);
    }
    ~Session() { G->Free(); }

    std::string Run(int Steps, const std::set<std::string>& Kinds)
    {
        Trace.emplace_back();
        if (Replaying && !Script.empty())
            Queue = Script.front();
        // Colours and blocks before the first Group, over the column to be grouped too.
        for (Integer N = Any(0, 4); N > 0; --N)
            Change(Any(0, 2) ? "colour" : "merge");
        GroupBy(2);
        for (int Step = 0; Step < Steps && Fault.empty(); ++Step) {
            Trace.emplace_back();
            if (Replaying)
                Queue = Script[static_cast<size_t>(Step) + 1];
            const std::string K = Pick(Kinds);
            Change(K);
            if (Fault.empty())
                InOwnGroups("after " + Done.back());
        }
        if (Fault.empty())
            Finish();
        if (Fault.empty())
            return "";
        std::string Trail, Choices;
        for (const std::string& D : Done)
            Trail += D + "; ";
        for (const auto& T : Trace) {
            for (Integer V : T)
                Choices += std::to_string(V) + ",";
            Choices += ";";
        }
        return Fault + "\nafter: " + Trail + "\nchoices: " + Choices;
    }

private:
    Integer Any(Integer From, Integer To) // From .. To - 1; From when the range is empty
    {
        if (To <= From)
            return From;
        Integer V;
        if (Replaying) {
            V = Queue.empty() ? 0 : Queue.front() % (To - From);
            if (!Queue.empty())
                Queue.erase(Queue.begin());
        } else
            V = std::uniform_int_distribution<Integer>(0, To - From - 1)(Rnd);
        Trace.back().push_back(V);
        return From + V;
    }
    std::string Pick(const std::set<std::string>& Kinds)
    {
        auto It = Kinds.begin();
        std::advance(It, Any(0, static_cast<Integer>(Kinds.size())));
        return *It;
    }
    void Do(const std::string& Name, const std::function<void()>& F)
    {
        Done.push_back(Name);
        try {
            F();
        } catch (const EAbort&) {
            Done.back() += " [aborted]";
        } catch (const std::exception& E) {
            Done.back() += std::string(" [threw ") + E.what() + "]";
            Fault = "'" + Name + "' threw " + E.what();
        }
    }
    // A call the grouped grid may refuse (rows of two groups, a row grouping made): a refusal
    // leaves the grid as it was, and an ungrouped grid refuses nothing.
    void Refusable(const std::string& Call, const std::string& Args, const std::function<void()>& F)
    {
        const std::string Before = State(G);
        Do(Call + Args, [&] {
            try {
                F();
            } catch (const ERudUvudError&) {
                Done.back() += " [refused]";
                if (G->GroupColumn() == -1)
                    Fault = "an ungrouped grid refused " + Call;
                else if (State(G) != Before)
                    Fault = "a refused " + Call + " changed the grid";
            }
        });
    }
    // The real column whose title is Title, or -1.
    Integer ColOf(const std::string& Title)
    {
        for (Integer C = 0; C < G->TotalColCount(); ++C)
            if (G->GetCellsEx(C, 0) == Title)
                return C;
        return -1;
    }
    bool DataRow(Integer R) // display row R holds a user's row (its id in column 0)
    {
        const std::string Id = G->GetCellsEx(0, G->RealRowIndex(R));
        return Want.count(Id) != 0;
    }
    void Change(const std::string& K)
    {
        const Integer Rows = G->RowCount(), ColsNow = G->ColCount();
        const Integer R = Any(1, Rows), C = Any(1, ColsNow), C2 = Any(1, ColsNow);
        const std::string RS = std::to_string(R), CS = std::to_string(C), C2S = std::to_string(C2);
        if (K == "hide row")
            Do("HideRow(" + RS + ")", [&] { G->HideRow(R); });
        else if (K == "show rows")
            Do("UnHideRowsAll", [&] { G->UnHideRowsAll(); });
        else if (K == "filter") {
            const std::string Cond = "*" + std::to_string(Any(1, 10)) + "*";
            Do("filter " + Cond, [&] {
                TFilterData* F = G->Filter()->Add();
                F->Column = 0;
                F->Condition = Cond;
                G->ApplyFilter();
            });
        } else if (K == "unfilter")
            Do("RemoveLastFilter", [&] { G->RemoveLastFilter(); });
        else if (K == "move col")
            Do("MoveColumn(" + CS + "," + C2S + ")", [&] { G->MoveColumn(C, C2); });
        else if (K == "swap cols")
            Do("SwapColumns(" + CS + "," + C2S + ")", [&] { G->SwapColumns(C, C2); });
        else if (K == "hide col") {
            if (G->ColCount() > 3)
                Do("HideColumn(" + CS + ")", [&] { G->HideColumn(C); });
        } else if (K == "show cols")
            Do("UnHideColumnsAll", [&] { G->UnHideColumnsAll(); });
        else if (K == "insert col") {
            // A title of its own, so that every column is found by its title.
            const Integer Was = G->TotalColCount();
            Do("InsertCols(" + CS + ",1)", [&] { G->InsertCols(C, 1); });
            if (G->TotalColCount() > Was && ColOf("") >= 0)
                G->SetCellsEx(ColOf(""), 0, "n" + std::to_string(++NewCols));
        } else if (K == "remove col") {
            if (G->ColCount() > 3) {
                const std::string Title = G->GetCellsEx(G->RealColIndex(C), 0);
                Do("RemoveCols(" + CS + ",1)", [&] { G->RemoveCols(C, 1); });
                if (ColOf(Title) < 0) {
                    for (auto& [Id, Row] : Want)
                        Row.erase(Title);
                    for (auto& [Id, Row] : Painted)
                        Row.erase(Title);
                }
            }
        } else if (K == "sort")
            Do("Sort(" + CS + ")", [&] { G->Sort(C, Any(0, 2) ? sdAscending : sdDescending); });
        else if (K == "header sort")
            Do("HeaderClickSort(" + CS + ")", [&] { G->HeaderClickSort(C, TShiftState{}); });
        else if (K == "merge")
            Do("MergeCells(" + CS + "," + RS + ",2,2)", [&] {
                if (C + 1 >= G->ColCount() || R + 1 >= G->RowCount())
                    return;
                // While grouped, a block over a row grouping made (a row of no id, hidden between
                // the two shown rows too) is not made.
                bool OverMade = false;
                for (Integer Real = G->RealRowIndex(R); Real <= G->RealRowIndex(R + 1); ++Real)
                    OverMade = OverMade || G->GetCellsEx(0, Real).empty();
                const std::string Before = OverMade && G->GroupColumn() != -1 ? State(G) : std::string();
                G->MergeCells(C, R, 2, 2);
                if (!Before.empty() && State(G) != Before)
                    Fault = "a block over a row grouping made was made";
            });
        else if (K == "split")
            Do("SplitCells(" + CS + "," + RS + ")", [&] { G->SplitCells(C, R); });
        else if (K == "colour") {
            // A colour of a user's cell, alone or the base cell of a block: it stays the cell's
            // through everything, split again at the end.
            if (DataRow(R) && G->IsBaseCell(C, R) && !G->Cells(C, 0).empty()) {
                const std::string Id = G->GetCellsEx(0, G->RealRowIndex(R)), Title = G->Cells(C, 0);
                const TColor Colour = static_cast<TColor>(0x10000 + ++Colours);
                Do("SetColors(" + CS + "," + RS + ") " + Id, [&] { G->SetColors(C, R, Colour); });
                Painted[Id][Title] = Colour;
            }
        } else if (K == "row count") {
            // Rows cut at the end and brought back: the grid keeps their cells meanwhile.
            const Integer N = G->RowCount(), Cut = Any(1, 4);
            if (N - Cut >= 2)
                Do("RowCount " + std::to_string(N - Cut) + " and back", [&] {
                    G->SetRowCount(N - Cut);
                    G->SetRowCount(N);
                });
        } else if (K == "figures")
            Figures();
        else if (K == "node") {
            const Integer Span = Any(1, 4);
            if (G->GetCellsEx(0, G->RealRowIndex(R)).empty())
                Moved = true;
            Do("AddNode(real " + std::to_string(G->RealRowIndex(R)) + "," + std::to_string(Span) + ")",
               [&] { G->AddNode(G->RealRowIndex(R), Span); });
        } else if (K == "subgroup")
            Do("SubGroup(" + CS + ")", [&] { G->SubGroup(C); });
        else if (K == "subungroup") {
            const auto Subs = G->SubGroupColumns();
            if (!Subs.empty())
                Do("SubUnGroup(" + std::to_string(Subs.front()) + ")", [&] { G->SubUnGroup(Subs.front()); });
        } else if (K == "move row") {
            // While grouped a row moves inside its own group; a move over a row grouping made is
            // refused and the grid stays.
            const Integer To = Any(1, Rows);
            Refusable("MoveRow", "(" + RS + "," + std::to_string(To) + ")", [&] { G->MoveRow(R, To); });
        } else if (K == "insert row") {
            const Integer Was = G->TotalRowCount();
            Do("InsertRows(" + RS + ",1)", [&] { G->InsertRows(R, 1); });
            ++Inserted;
            // An id of its own (no user's row), so that a node the program puts on it later is not
            // taken for a group header. Found at the display row asked for, where it shows.
            if (G->TotalRowCount() > Was && R < G->RowCount() && G->GetCellsEx(0, G->RealRowIndex(R)).empty())
                G->SetCellsEx(0, G->RealRowIndex(R), "i" + std::to_string(Inserted));
        } else if (K == "remove row") {
            if (DataRow(R)) {
                const std::string Id = G->GetCellsEx(0, G->RealRowIndex(R));
                Do("RemoveRows(" + RS + ",1) " + Id, [&] { G->RemoveRows(R, 1); });
                Want.erase(Id);
                Painted.erase(Id);
            }
        } else if (K == "edit") {
            if (DataRow(R) && G->IsBaseCell(C, R) && !G->IsMergedCell(C, R) && !G->Cells(C, 0).empty()) {
                const std::string Id = G->GetCellsEx(0, G->RealRowIndex(R));
                const std::string Text = "e" + std::to_string(++Edits);
                const std::string Title = G->Cells(C, 0);
                Do("Cells(" + CS + "," + RS + ")=" + Text + " " + Id, [&] { G->SetCells(C, R, Text); });
                Want[Id][Title] = Text;
            }
        } else if (K == "hide list") {
            std::vector<Integer> List;
            for (Integer D = 1; D < Rows; ++D)
                if (Any(0, 3) == 0)
                    List.push_back(D);
            Do("HideRowList(" + std::to_string(List.size()) + " rows)", [&] { G->HideRowList(List); });
        } else if (K == "show list")
            Do("UnHideRowList", [&] { G->UnHideRowList(); });
        else if (K == "show row") {
            const Integer Real = Any(1, G->TotalRowCount());
            if (G->IsHiddenRow(Real))
                Do("UnHideRow(real " + std::to_string(Real) + ")", [&] { G->UnHideRow(Real); });
        } else if (K == "qsort") {
            const Integer RC = G->RealColIndex(C);
            const bool Up = Any(0, 2) != 0;
            Do("QSort(real " + std::to_string(RC) + ")", [&] {
                G->SortSettings()->Column = RC;
                G->SortSettings()->Direction = Up ? sdAscending : sdDescending;
                G->QSort();
            });
        } else if (K == "swap rows") {
            const Integer R2 = Any(1, Rows);
            if (R < Rows && R2 < Rows) { // both rows shown
                // Rows of two groups, or a row grouping made, are refused and the grid stays.
                Refusable("SwapRows", "(" + RS + "," + std::to_string(R2) + ")", [&] { G->SwapRows(R, R2); });
            }
        } else if (K == "contract node")
            Do("ContractNode(" + RS + ")", [&] { G->ContractNode(R); });
        else if (K == "contract")
            Do("ContractAll", [&] { G->ContractAll(); });
        else if (K == "expand")
            Do("ExpandAll", [&] { G->ExpandAll(); });
        else if (K == "cancel")
            Cancelled();
        else if (K == "regroup") {
            Do("UnGroup", [&] { G->UnGroup(); });
            Check("after UnGroup");
            if (Fault.empty())
                GroupBy(C);
        }
    }
    // Group by display column C, some rows hidden first (by hand or by a filter): each comes back
    // in its own group when it is shown.
    void GroupBy(Integer C)
    {
        for (Integer N = Any(0, 4); N > 0; --N) {
            const Integer R = Any(1, G->RowCount());
            Do("HideRow(" + std::to_string(R) + ")", [&] { G->HideRow(R); });
        }
        if (Any(0, 4) == 0) {
            const std::string Cond = "*" + std::to_string(Any(1, 10)) + "*";
            Do("filter " + Cond, [&] {
                TFilterData* F = G->Filter()->Add();
                F->Column = 0;
                F->Condition = Cond;
                G->ApplyFilter();
            });
        }
        const std::string Title = C < G->ColCount() ? G->Cells(C, 0) : std::string();
        Do("Group(" + std::to_string(C) + ")", [&] { G->Group(C); });
        if (G->GroupColumn() != -1) {
            Grouped = Title;
            HeadTitle = G->Cells(1, 0);
            Moved = false;
        }
    }
    // While grouped (unless Moved): every row of the user's stands under the header of its
    // own value (a header: a node Group made, on a row of no id, its value in the column that
    // took the header texts; a header whose cell the user merged is not read).
    void InOwnGroups(const std::string& When)
    {
        // Checked with every row shown (a filter also hides the header rows it does not match).
        if (G->GroupColumn() == -1 || Moved || Grouped.empty() || G->NumHiddenRows() > 0)
            return;
        bool Have = false, Known = false;
        std::string Value;
        for (Integer R = 1; R < G->RowCount(); ++R) {
            const Integer Real = G->RealRowIndex(R);
            const std::string Id = G->GetCellsEx(0, Real);
            if (Id.empty() && G->IsNode(R)) {
                const TCellGraphic* N = G->GetCellGraphic(0, R);
                if (N && N->GroupTag() && *N->GroupTag() == -1) {
                    const Integer HC = ColOf(HeadTitle);
                    // Any block over the header row may cover the header's cell (a hidden
                    // column's cell too, under a block over the shown cells around it).
                    bool Merged = false;
                    for (Integer C = 1; C < G->ColCount() && !Merged; ++C)
                        Merged = G->IsMergedCell(C, R);
                    Known = HC >= 0 && !Merged;
                    Value = Known ? G->GetCellsEx(HC, Real) : std::string();
                    Have = true;
                }
                continue;
            }
            const auto It = Want.find(Id);
            if (It == Want.end() || !It->second.count(Grouped) || (Have && !Known))
                continue;
            if (!Have || It->second.at(Grouped) != Value) {
                Fault = When + ": row " + Id + " of " + Grouped + " '" + It->second.at(Grouped) +
                        "' stands under the header '" + (Have ? Value : std::string("(none)")) + "'";
                return;
            }
        }
    }
    // A group figure of the numbers' column (h5): each expanded group's sum or average over its
    // shown data rows, or the count of all its data rows, in its header row; nothing reaches into
    // the next group.
    void Figures()
    {
        const Integer RC = ColOf("h5");
        // Not while a sub-group stands: whose a figure written into a cell it emptied is, is not
        // followed here.
        if (G->GroupColumn() == -1 || RC < 0 || G->IsHiddenColumn(RC) || RC == ColOf(HeadTitle) ||
            !G->SubGroupColumns().empty())
            return;
        // The figures take the column as the cells are kept: by its real index.
        const Integer Kind = std::vector<Integer>{1, 2, 5}[Any(0, 3)];
        struct TWant {
            Integer Row;
            std::string Text;
        };
        std::vector<TWant> Wanted;
        // A group is its header (a row grouping made: no id) and the rows after it up to the next
        // row grouping made or the footers, whatever nodes the program put or took away: a node
        // on a user's row (met where its group's header is hidden) takes no figure, its row
        // holds the user's cells.
        const Integer Stop = G->TotalRowCount() - G->FixedFooters();
        for (Integer B = 1; B < G->RowCount();) {
            const Integer Head = G->RealRowIndex(B);
            if (Head >= Stop)
                break;
            if (!G->GetCellsEx(0, Head).empty() || G->GetNodeState(B)) {
                ++B;
                continue;
            }
            Integer End = Head + 1;
            while (End < Stop && !G->GetCellsEx(0, End).empty())
                ++End;
            double Sum = 0;
            Integer Shown = 0, Rows = 0;
            for (Integer R = Head + 1; R < End; ++R) {
                ++Rows;
                if (G->IsHiddenRow(R))
                    continue;
                const Integer D = G->DisplRowIndex(R);
                ++Shown; // a node the program put on a user's row is a user's row

                if (!G->IsBaseCell(RC, D))
                    continue;
                const std::string T = G->GetCellsEx(RC, R);
                char* Stop = nullptr;
                const double V = T.empty() ? 0 : std::strtod(T.c_str(), &Stop);
                if (!T.empty() && Stop && *Stop == 0)
                    Sum += V;
            }
            char Buf[64];
            if (Kind == 5)
                std::snprintf(Buf, sizeof Buf, "%d", static_cast<int>(Rows));
            else
                std::snprintf(Buf, sizeof Buf, "%.2f", Kind == 1 ? Sum : Shown > 0 ? Sum / Shown : 0.0);
            if (!G->IsMergedCell(RC, B))
                Wanted.push_back({Head, Buf});
            B = std::max(End < G->TotalRowCount() ? G->DisplRowIndex(End) : G->RowCount(), B + 1);
        }
        // Each row's own text of the column (a block over it shows its base cell's text, which
        // is the base row's own).
        auto Own = [&](Integer R) {
            return G->IsHiddenRow(R) ? G->GetCellsEx(RC, R) : G->Cells(RC, G->DisplRowIndex(R));
        };
        std::vector<std::string> Before;
        for (Integer R = 0; R < G->TotalRowCount(); ++R)
            Before.push_back(Own(R));
        Do("GroupCalc(" + std::to_string(RC) + "," + std::to_string(Kind) + ")",
           [&] { G->GroupCalc(RC, Kind); });
        for (const TWant& W : Wanted) {
            // Formatted by the grid (a half rounds away from zero): within half a hundredth.
            const std::string Has = G->GetCellsEx(RC, W.Row);
            const double Diff = std::strtod(Has.c_str(), nullptr) - std::strtod(W.Text.c_str(), nullptr);
            if (Has.empty() || Diff > 0.0051 || Diff < -0.0051) {
                Fault = "GroupCalc kind " + std::to_string(Kind) + " wrote '" + Has +
                        "' into the header of real row " + std::to_string(W.Row) + ", not '" + W.Text + "'";
                return;
            }
        }
        // No user's row takes a figure.
        for (Integer R = 0; R < G->TotalRowCount() && R < static_cast<Integer>(Before.size()); ++R) {
            const std::string Id = G->GetCellsEx(0, R), Now = Own(R);
            if (Now != Before[static_cast<size_t>(R)] && Want.count(Id)) {
                Fault = "GroupCalc kind " + std::to_string(Kind) + " wrote '" + Now + "' into row " + Id;
                return;
            }
        }
    }
    // A grouping call the listener cancels at its first or second notice.
    void Cancelled()
    {
        const Integer At = Any(1, 3), C = Any(1, G->ColCount());
        struct Call {
            std::string Name;
            std::function<void()> F;
        };
        std::vector<Call> Calls = {{"UnGroup", [&] { G->UnGroup(); }},
                                   {"SubGroup(" + std::to_string(C) + ")", [&] { G->SubGroup(C); }},
                                   {"Group(" + std::to_string(C) + ")", [&] { G->Group(C); }}};
        const auto Subs = G->SubGroupColumns();
        if (!Subs.empty())
            Calls.push_back(
                {"SubUnGroup(" + std::to_string(Subs.front()) + ")", [&] { G->SubUnGroup(Subs.front()); }});
        const Call& Pick = Calls[static_cast<size_t>(Any(0, static_cast<Integer>(Calls.size())))];
        const std::string Before = State(G);
        Integer Seen = 0;
        G->OnCellsChanged = [&Seen, At](TObject*, const TRect&) {
            if (++Seen == At)
                Abort();
        };
        bool Aborted = false;
        Done.push_back(Pick.Name + " cancelled at notice " + std::to_string(At));
        try {
            Pick.F();
        } catch (const EAbort&) {
            Aborted = true;
        } catch (const std::exception& E) {
            Fault = "'" + Pick.Name + "' threw " + E.what();
        }
        G->OnCellsChanged = nullptr;
        if (!Fault.empty())
            return;
        if (G->UpdateLockCount() != 0) {
            Fault = "update lock left at " + std::to_string(G->UpdateLockCount());
            return;
        }
        if (Aborted) {
            const std::string After = State(G);
            if (After != Before)
                Fault = "a cancelled " + Pick.Name + " changed the grid\nbefore:\n" + Before + "\nafter:\n" +
                        After;
        } else {
            Done.back() += " [went through]";
            // Group on a grouped grid ungroups first and then takes the column at that place
            // among the columns as they are then: which one is not followed here.
            if (Pick.Name.rfind("Group(", 0) == 0)
                Moved = true;
            if (G->GroupColumn() == -1) {
                Check("after an UnGroup that went through");
                if (Fault.empty())
                    GroupBy(2);
            }
        }
    }
    void Finish()
    {
        Do("UnGroup", [&] { G->UnGroup(); });
        if (Fault.empty())
            Check("at the end");
    }
    // Everything shown, split and ungrouped: each row keeps each text in its own titled column,
    // and the grid holds the user's rows plus those inserted, nothing else.
    void Check(const std::string& When)
    {
        if (G->GroupColumn() != -1) {
            Fault = When + ": still grouped";
            return;
        }
        G->Filter()->Clear();
        G->ApplyFilter();
        G->UnHideRowsAll();
        G->UnHideColumnsAll();
        for (Integer R = 0; R < G->RowCount(); ++R)
            for (Integer C = 0; C < G->ColCount(); ++C)
                if (G->IsMergedCell(C, R) && G->IsBaseCell(C, R))
                    G->SplitCells(C, R);
        std::set<std::string> Seen;
        Integer Other = 0;
        for (Integer R = 1; R < G->RowCount(); ++R) {
            const std::string Id = G->Cells(0, R);
            const auto It = Want.find(Id);
            if (It == Want.end()) {
                ++Other;
                continue;
            }
            if (!Seen.insert(Id).second) {
                Fault = When + ": row " + Id + " twice";
                return;
            }
            for (const auto& [Title, Text] : It->second) {
                const Integer C = ColOf(Title);
                if (C < 0) {
                    Fault = When + ": column " + Title + " is gone";
                    return;
                }
                if (G->Cells(C, R) != Text) {
                    Fault = When + ": row " + Id + " holds '" + G->Cells(C, R) + "' in " + Title + ", not '" +
                            Text + "'";
                    return;
                }
            }
            if (const auto Col = Painted.find(Id); Col != Painted.end())
                for (const auto& [Title, Colour] : Col->second) {
                    const Integer C = ColOf(Title);
                    if (C >= 0 && G->GetColors(C, R) != Colour) {
                        Fault = When + ": row " + Id + " has colour " + std::to_string(G->GetColors(C, R)) +
                                " in " + Title + ", not " + std::to_string(Colour);
                        return;
                    }
                }
        }
        if (Seen.size() != Want.size())
            Fault = When + ": " + std::to_string(Want.size() - Seen.size()) + " rows lost";
        else if (Other != Inserted)
            Fault = When + ": " + std::to_string(Other) + " rows of no id, " + std::to_string(Inserted) +
                    " inserted";
    }

    TDidAririzEvar* G;
    std::mt19937 Rnd;
    std::map<std::string, std::map<std::string, std::string>> Want;
    std::vector<std::string> Done;
    std::string Fault;
    Integer Inserted = 0, Edits = 0, NewCols = 0, Colours = 0;
    // The colour given to each user's cell, by row id and column title.
    std::map<std::string, std::map<std::string, TColor>> Painted;
    std::string Grouped;   // the title of the grouped column
    std::string HeadTitle; // the title of the column that took the header texts
    // Since the last Group the program put a node on a row of no id (it looks like a header then)
    // or the grid was grouped anew by a cancelled call that went through: rows are not checked
    // against their headers.
    bool Moved = false;
    bool Replaying = false;
    std::vector<std::vector<Integer>> Script, Trace;
    std::vector<Integer> Queue;
};

class GroupedSequencesTest : public ::testing::Test {
protected:
    void SetUp() override { Form = gridtest::NewForm(); }
    void TearDown() override { Form->Free(); }
    // GROUPED_SEQUENCE_SEEDS sets the number of seeds, GROUPED_SEQUENCE_FIRST the first of them,
    // GROUPED_SEQUENCE_SKIP names kinds of change (comma separated) left out.
    void RunSeeds(std::set<std::string> Kinds, int Steps)
    {
        const char* E = std::getenv("GROUPED_SEQUENCE_SEEDS");
        const int Seeds = E ? std::atoi(E) : 120;
        if (const char* N = std::getenv("GROUPED_SEQUENCE_STEPS"))
            Steps = std::atoi(N);
        if (const char* Skip = std::getenv("GROUPED_SEQUENCE_SKIP")) {
            std::string S = Skip;
            for (size_t At = 0; At <= S.size();) {
                const size_t End = std::min(S.find(',', At), S.size());
                Kinds.erase(S.substr(At, End - At));
                At = End + 1;
            }
        }
        if (const char* R = std::getenv("GROUPED_SEQUENCE_REPLAY")) {
            Session S(Form, 0);
            S.Replay(R);
            const std::string Fault = S.Run(S.ScriptSteps(), Kinds);
            EXPECT_EQ(Fault, "");
            return;
        }
        const char* F = std::getenv("GROUPED_SEQUENCE_FIRST");
        const int First = F ? std::max(1, std::atoi(F)) : 1;
        for (int Seed = First; Seed < First + Seeds; ++Seed) {
            Session S(Form, static_cast<unsigned>(Seed));
            const std::string Fault = S.Run(Steps, Kinds);
            if (!Fault.empty()) {
                ADD_FAILURE() << "seed " << Seed << ": " << Fault;
                return;
            }
        }
    }
    TForm* Form = nullptr;
};

const std::set<std::string> AllKinds = {
    "hide row",  "show rows",  "filter",     "unfilter", "move col",    "swap cols",  "hide col",
    "show cols", "insert col", "remove col", "sort",     "header sort", "merge",      "split",
    "node",      "subgroup",   "subungroup", "move row", "insert row",  "remove row", "edit",
    "contract",  "expand",     "cancel",     "regroup",  "colour",      "row count",  "figures"};

} // namespace

TEST_F(GroupedSequencesTest, EveryKindOfChange)
{
    RunSeeds(AllKinds, 30);
}

// The hide lists, single rows shown again, program sorts by a sort column, row swaps and single
// contracted groups among every other kind of change.
TEST_F(GroupedSequencesTest, HideListsSwapsAndProgramSortsAmongEveryChange)
{
    std::set<std::string> Kinds = AllKinds;
    Kinds.insert({"hide list", "show list", "show row", "qsort", "swap rows", "contract node"});
    RunSeeds(Kinds, 30);
}

// Groups contracted, then a filter that hides every row left shown: a grouping call the listener
// cancels at its first notice leaves the rows hidden, the groups contracted and the headers nodes.
TEST_F(GroupedSequencesTest, CancelledCallOverContractedGroupsUnderAFilterChangesNothing)
{
    struct Call {
        const char* Name;
        std::function<void(TDidAririzEvar*)> Do;
    };
    const Call Calls[] = {
        {"SubGroup", [](TDidAririzEvar* G) { G->SubGroup(3); }},
        {"UnGroup", [](TDidAririzEvar* G) { G->UnGroup(); }},
        {"Group by another column", [](TDidAririzEvar* G) { G->Group(3); }},
    };
    for (const Call& K : Calls) {
        SCOPED_TRACE(K.Name);
        TDidAririzEvar* G = SequenceGrid(Form);
        G->Group(2);
        G->ContractAll();
        TFilterData* F = G->Filter()->Add();
        F->Column = 0;
        F->Condition = "*2*";
        G->ApplyFilter();
        const std::string Before = State(G);
        G->OnCellsChanged = [](TObject*, const TRect&) { Abort(); };
        EXPECT_THROW(K.Do(G), EAbort);
        G->OnCellsChanged = nullptr;
        EXPECT_EQ(State(G), Before);
        G->Free();
    }
}

// A block merged over two rows of a grouped grid, over the header row, over the column to be
// sub-grouped or beside it: a SubGroup the listener cancels leaves the block merged and every
// cell under it with its own text.
TEST_F(GroupedSequencesTest, CancelledSubGroupKeepsAMergedBlockAndItsCells)
{
    struct Case {
        const char* Name;
        Integer Col, Row; // display cell of the block's top left, two columns by two rows
    };
    const Case Cases[] = {
        {"over a header and the first data row", 1, 1},
        {"over the column sub-grouped", 2, 2},
        {"beside the column sub-grouped", 3, 2},
    };
    for (const Case& K : Cases) {
        SCOPED_TRACE(K.Name);
        TDidAririzEvar* G = SequenceGrid(Form);
        G->Group(2);
        G->MergeCells(K.Col, K.Row, 2, 2);
        const std::string Before = State(G);
        G->OnCellsChanged = [](TObject*, const TRect&) { Abort(); };
        EXPECT_THROW(G->SubGroup(2), EAbort);
        G->OnCellsChanged = nullptr;
        EXPECT_EQ(State(G), Before);
        G->UnGroup();
        for (Integer R = 0; R < G->RowCount(); ++R)
            for (Integer C = 0; C < G->ColCount(); ++C)
                if (G->IsMergedCell(C, R) && G->IsBaseCell(C, R))
                    G->SplitCells(C, R);
        // r1 and r2 keep their own texts in every column.
        for (Integer R = 1; R <= 2; ++R)
            for (Integer C = 1; C < Cols; ++C)
                EXPECT_EQ(G->Cells(C, R), Initial(C, R)) << "column " << C << ", row " << R;
        G->Free();
    }
}

// Groups contracted, then every row shown again by hand (the nodes stay marked contracted): a
// grouping call the listener cancels leaves the rows shown as they stood.
TEST_F(GroupedSequencesTest, CancelledCallKeepsRowsShownAfterContractedGroups)
{
    struct Call {
        const char* Name;
        std::function<void(TDidAririzEvar*)> Do;
    };
    const Call Calls[] = {
        {"SubGroup", [](TDidAririzEvar* G) { G->SubGroup(3); }},
        {"UnGroup", [](TDidAririzEvar* G) { G->UnGroup(); }},
        {"Group by another column", [](TDidAririzEvar* G) { G->Group(3); }},
    };
    for (const Call& K : Calls) {
        SCOPED_TRACE(K.Name);
        TDidAririzEvar* G = SequenceGrid(Form);
        G->Group(2);
        G->ContractAll();
        G->UnHideRowsAll();
        const std::string Before = State(G);
        G->OnCellsChanged = [](TObject*, const TRect&) { Abort(); };
        EXPECT_THROW(K.Do(G), EAbort);
        G->OnCellsChanged = nullptr;
        EXPECT_EQ(State(G), Before);
        G->Free();
    }
}

// A block merged over two data rows of a grouped grid, over the column then sub-grouped or beside
// it: after SubGroup, and SubUnGroup or not, UnGroup and a split give each row its own texts.
TEST_F(GroupedSequencesTest, SubGroupOverAMergedBlockKeepsEveryRowsTexts)
{
    struct Case {
        const char* Name;
        Integer Col; // display column of the block's left, rows r2 and r3, two columns wide
        bool SubUnGroup;
    };
    const Case Cases[] = {
        {"over the column sub-grouped", 1, false},
        {"over the column sub-grouped, SubUnGroup first", 1, true},
        {"beside the column sub-grouped", 2, false},
        {"beside the column sub-grouped, SubUnGroup first", 2, true},
    };
    for (const Case& K : Cases) {
        SCOPED_TRACE(K.Name);
        TDidAririzEvar* G = SequenceGrid(Form);
        G->Group(2);
        // Display rows: header g0, r1, r2, r3, header g1, ...
        G->MergeCells(K.Col, 3, 2, 2);
        G->SubGroup(1);
        if (K.SubUnGroup)
            G->SubUnGroup(G->SubGroupColumns().front());
        G->UnGroup();
        ExpectOwnTexts(G);
        for (Integer R = 1; R < G->RowCount(); ++R)
            EXPECT_EQ(G->Cells(0, R), "r" + std::to_string(R)) << "in its own place";
        G->Free();
    }
}

// A row inserted into the first group under a filter that shows only r3, the filter taken away
// and a program node put on the new row: a SubGroup the listener cancels leaves every node's span
// as it stood.
TEST_F(GroupedSequencesTest, CancelledSubGroupKeepsNodeSpansAfterARowInsertedUnderAFilter)
{
    TDidAririzEvar* G = SequenceGrid(Form);
    G->Group(2);
    TFilterData* F = G->Filter()->Add();
    F->Column = 0;
    F->Condition = "*3*";
    G->ApplyFilter();
    G->InsertRows(1, 1);
    G->RemoveLastFilter();
    ASSERT_EQ(G->Cells(0, 4), "");
    G->AddNode(4, 2);
    const std::string Before = State(G);
    G->OnCellsChanged = [](TObject*, const TRect&) { Abort(); };
    EXPECT_THROW(G->SubGroup(3), EAbort);
    G->OnCellsChanged = nullptr;
    EXPECT_EQ(State(G), Before);
    G->Free();
}

// Two nested sub-groups with program nodes put on rows inside them: a further SubGroup the
// listener cancels leaves every node's span as it stood.
TEST_F(GroupedSequencesTest, CancelledSubGroupKeepsNodeSpansInNestedSubGroups)
{
    TDidAririzEvar* G = SequenceGrid(Form);
    G->Group(2);
    G->SubGroup(1);
    G->AddNode(16, 3);
    G->SubGroup(2);
    G->AddNode(27, 1);
    const std::string Before = State(G);
    G->OnCellsChanged = [](TObject*, const TRect&) { Abort(); };
    EXPECT_THROW(G->SubGroup(1), EAbort);
    G->OnCellsChanged = nullptr;
    EXPECT_EQ(State(G), Before);
    G->Free();
}

// Program nodes on data rows of two groups and a data row removed from the first group: a SubGroup
// the listener cancels leaves every node's span as it stood.
TEST_F(GroupedSequencesTest, CancelledSubGroupKeepsNodeSpansAfterARowRemoved)
{
    TDidAririzEvar* G = SequenceGrid(Form);
    G->Group(2);
    // Real rows: 1 header g0, 2 r1, 3 r2, 4 r3, 5 header g1, 6 r4, ...
    G->AddNode(6, 1);
    G->RemoveRows(4, 1);
    G->AddNode(2, 3);
    const std::string Before = State(G);
    G->OnCellsChanged = [](TObject*, const TRect&) { Abort(); };
    EXPECT_THROW(G->SubGroup(3), EAbort);
    G->OnCellsChanged = nullptr;
    EXPECT_EQ(State(G), Before);
    G->Free();
}

// While grouped, SwapRows exchanges two data rows of one group; a header row or rows of two
// groups are refused and the grid stays as it was. UnGroup then gives each row its own texts.
TEST_F(GroupedSequencesTest, SwapRowsWhileGroupedStaysInsideAGroup)
{
    // Display rows once grouped by h2: 1 header g0, 2-4 r1-r3, 5 header g1, 6-9 r4-r7, 10 header g2.
    struct Case {
        const char* Name;
        Integer A, B;
        bool Swapped;
    };
    const Case Cases[] = {
        {"two rows of one group", 6, 9, true},
        {"a header with a row of another group", 10, 6, false},
        {"a header with a row of its own group", 5, 7, false},
        {"rows of two groups", 3, 7, false},
        {"rows of two groups, the header between them hidden", 4, 6, false},
    };
    for (const Case& K : Cases) {
        SCOPED_TRACE(K.Name);
        TDidAririzEvar* G = SequenceGrid(Form);
        G->Group(2);
        ASSERT_TRUE(G->IsNode(5));
        const std::string IdA = G->Cells(0, K.A), IdB = G->Cells(0, K.B);
        if (std::string(K.Name).find("hidden") != std::string::npos) {
            G->HideRow(5);
            // The rows below moved up by one.
            const std::string Before = State(G);
            EXPECT_THROW(G->SwapRows(K.A, K.B - 1), ERudUvudError);
            EXPECT_EQ(State(G), Before);
            G->UnHideRowsAll();
        } else if (K.Swapped) {
            G->SwapRows(K.A, K.B);
            EXPECT_EQ(G->Cells(0, K.A), IdB);
            EXPECT_EQ(G->Cells(0, K.B), IdA);
        } else {
            const std::string Before = State(G);
            EXPECT_THROW(G->SwapRows(K.A, K.B), ERudUvudError);
            EXPECT_EQ(State(G), Before);
        }
        G->UnGroup();
        ExpectOwnTexts(G);
        G->Free();
    }
}

// While grouped, MoveRow moves a data row inside its own group; a move over a header (into the
// group before or after, onto a header, a header itself, past a hidden header) is refused and the
// grid stays as it was. The groups then contract over their own rows only, and UnGroup gives each
// row its own texts.
TEST_F(GroupedSequencesTest, MoveRowWhileGroupedStaysInsideAGroup)
{
    // Display rows once grouped by h2: 1 header g0, 2-4 r1-r3, 5 header g1, 6-9 r4-r7, 10 header
    // g2, 11-14 r8-r11, 15 header g3, 16 r12.
    struct Case {
        const char* Name;
        Integer From, To;
        bool Moved;
        Integer Hide = -1; // display row hidden first
    };
    const Case Cases[] = {
        {"down inside a group", 6, 9, true},
        {"up inside a group", 9, 6, true},
        {"down inside a later group", 11, 14, true},
        {"down into the next group", 3, 7, false},
        {"up into the group before", 7, 3, false},
        {"onto the next group's header", 4, 5, false},
        {"onto its own group's header", 6, 5, false},
        {"a header", 5, 7, false},
        {"a header to the end", 10, 16, false},
        {"past a hidden header", 4, 5, false, 5},
        {"inside a group beside a hidden header", 6, 8, true, 5},
    };
    for (const Case& K : Cases) {
        SCOPED_TRACE(K.Name);
        TDidAririzEvar* G = GroupedSequenceGrid(Form, K.Hide);
        const std::string Before = State(G);
        const std::string Id = G->Cells(0, K.From);
        if (K.Moved) {
            G->MoveRow(K.From, K.To);
            EXPECT_EQ(G->Cells(0, K.To), Id);
        } else {
            EXPECT_THROW(G->MoveRow(K.From, K.To), ERudUvudError);
            EXPECT_EQ(State(G), Before);
        }
        G->UnHideRowsAll();
        // Each group's node spans its own rows: contracted, only the four headers stay shown.
        G->ContractAll();
        EXPECT_EQ(G->RowCount(), 1 + 4);
        G->ExpandAll();
        EXPECT_EQ(G->RowCount(), 1 + 4 + DataRows);
        G->UnGroup();
        ExpectOwnTexts(G);
        G->Free();
    }
}

// A grid not grouped, with a contracted node of the program's: a Group the listener cancels
// leaves the node contracted, its rows hidden and every cell as it stood.
TEST_F(GroupedSequencesTest, CancelledGroupKeepsContractedProgramNodes)
{
    struct Case {
        const char* Name;
        std::function<void(TDidAririzEvar*)> Before;
    };
    const Case Cases[] = {
        {"a node over the first rows", [](TDidAririzEvar* G) { G->AddNode(1, 3); }},
        {"a node inside the rows, a block beside it",
         [](TDidAririzEvar* G) {
             G->MergeCells(3, 2, 2, 2);
             G->AddNode(5, 3);
         }},
    };
    for (const Case& K : Cases) {
        SCOPED_TRACE(K.Name);
        TDidAririzEvar* G = SequenceGrid(Form);
        K.Before(G);
        G->ContractAll();
        const std::string Before = State(G);
        G->OnCellsChanged = [](TObject*, const TRect&) { Abort(); };
        EXPECT_THROW(G->Group(2), EAbort);
        G->OnCellsChanged = nullptr;
        EXPECT_EQ(State(G), Before);
        G->Free();
    }
}

// One column sub-grouped twice while grouped (its place moved in between, so that SubUnGroup of
// the first one's place finds the older sub-group), a row's cell edited between or not: whichever
// sub-group goes first, UnGroup gives every row its own value of the column, the edit included.
TEST_F(GroupedSequencesTest, OneColumnSubGroupedTwiceGivesEachRowItsValueBack)
{
    struct Case {
        const char* Name;
        bool Edit;
        bool OlderFirst; // SubUnGroup of the older sub-group's place before UnGroup
    };
    const Case Cases[] = {
        {"edited, the older one first", true, true},
        {"edited, UnGroup alone", true, false},
        {"not edited, the older one first", false, true},
        {"not edited, UnGroup alone", false, false},
    };
    for (const Case& K : Cases) {
        SCOPED_TRACE(K.Name);
        TDidAririzEvar* G = SequenceGrid(Form);
        G->Group(2);
        // Display columns now: 0 id, 1 h1, 2 h3, 3 h4, 4 h5.
        ASSERT_EQ(G->Cells(2, 0), "h3");
        G->SubGroup(2);
        if (K.Edit)
            for (Integer R = 1; R < G->RowCount(); ++R)
                if (G->Cells(0, R) == "r5")
                    G->SetCells(2, R, "e5");
        G->MoveColumn(2, 1);
        ASSERT_EQ(G->Cells(1, 0), "h3");
        G->SubGroup(1);
        if (K.OlderFirst)
            G->SubUnGroup(2);
        G->UnGroup();
        ASSERT_EQ(G->RowCount(), DataRows + 1);
        const Integer H3 = G->Cells(1, 0) == "h3" ? 1 : 3;
        ASSERT_EQ(G->Cells(H3, 0), "h3");
        for (Integer R = 1; R <= DataRows; ++R) {
            const Integer Id = std::stoi(G->Cells(0, R).substr(1));
            EXPECT_EQ(G->Cells(H3, R), K.Edit && Id == 5 ? "e5" : Initial(3, Id)) << "row r" << Id;
        }
        G->Free();
    }
}

// A group whose rows were all hidden at Group has its header hidden with them: a row inserted
// right after them (at the next header, or at the end) is shown at the display row asked for, in
// the group of the row above it, and the hidden header stays hidden. UnGroup gives the new row
// that group's value.
TEST_F(GroupedSequencesTest, RowInsertedAfterAHiddenGroupShowsWhereAsked)
{
    struct Case {
        const char* Name;
        Integer FirstHidden, LastHidden; // real rows hidden before Group (r4..r7 is g1, r8..r11 g2)
        const char* Value;               // the group the new row stands in
        const char* Next;                // the header the row is inserted at ("" at the end)
    };
    const Case Cases[] = {
        {"a group in the middle", 4, 7, "g0", "g2"},
        {"the last group", 12, 12, "g2", ""},
    };
    for (const Case& K : Cases) {
        SCOPED_TRACE(K.Name);
        TDidAririzEvar* G = SequenceGrid(Form);
        for (Integer R = K.FirstHidden; R <= K.LastHidden; ++R)
            G->HideRow(R);
        G->Group(2);
        Integer At = G->RowCount();
        for (Integer R = 1; R < G->RowCount(); ++R)
            if (G->Cells(0, R).empty() && G->Cells(1, R) == K.Next)
                At = R;
        const Integer Rows = G->RowCount();
        G->InsertRows(At, 1);
        EXPECT_EQ(G->RowCount(), Rows + 1) << "a hidden header shows again";
        ASSERT_FALSE(G->IsNode(At)) << "a header at the new row";
        G->SetCellsEx(0, G->RealRowIndex(At), "new");
        G->UnHideRowsAll();
        G->UnGroup();
        ASSERT_EQ(G->RowCount(), DataRows + 2);
        for (Integer R = 1; R < G->RowCount(); ++R)
            if (G->Cells(0, R) == "new")
                EXPECT_EQ(G->Cells(2, R), K.Value);
        G->Free();
    }
}

// While grouped, a block over more than one shown row is made over data rows only: one that would
// join a header to a data row (its text then shown over the header's cell, which a sort inside
// the groups moves another row's text under) is not made, and the grid stays as it was. A header
// click sort and a hidden column later, UnGroup gives every row its own texts.
TEST_F(GroupedSequencesTest, BlockJoiningAHeaderToADataRowIsNotMade)
{
    // Display rows once grouped by h2: 1 header g0, 2-4 r1-r3, 5 header g1, 6-9 r4-r7, 10 header
    // g2; the header texts stand in display column 1.
    struct Case {
        const char* Name;
        Integer Col, Row, Cols, Rows; // the block asked for
        bool Made;
        Integer Hide = -1; // display row hidden first
    };
    const Case Cases[] = {
        {"the last row of a group and the next header", 1, 4, 2, 2, false},
        {"a header and the first row of its group", 1, 5, 1, 2, false},
        {"the header column only, a header and two rows", 1, 5, 1, 3, false},
        {"two rows of one group", 1, 6, 2, 2, true},
        {"a header's own row", 1, 5, 3, 1, true},
        // Row 5 hidden: display rows 4 and 5 are r3 and r4, the header of r4's group between them.
        {"rows of two groups, the header between them hidden", 1, 4, 2, 2, false, 5},
        {"rows of two groups and more, the header between them hidden", 2, 3, 1, 4, false, 5},
        {"two rows of one group beside a hidden header", 1, 5, 2, 2, true, 5},
        {"two rows of one group, a row between them hidden", 1, 6, 2, 2, true, 7},
    };
    for (const Case& K : Cases) {
        SCOPED_TRACE(K.Name);
        TDidAririzEvar* G = GroupedSequenceGrid(Form, K.Hide);
        const std::string Before = State(G);
        G->MergeCells(K.Col, K.Row, K.Cols, K.Rows);
        if (K.Made) {
            EXPECT_TRUE(G->IsMergedCell(K.Col, K.Row));
        } else {
            EXPECT_EQ(State(G), Before);
        }
        G->UnHideRowsAll();
        // No header's cell stands under a block reaching over another row.
        for (Integer R = 1; R < G->RowCount(); ++R)
            if (G->Cells(0, R).empty())
                for (Integer C = 1; C < G->ColCount(); ++C)
                    EXPECT_FALSE(G->IsMergedCell(C, R) && G->CellSpan(C, R).Y > 0)
                        << "header row " << R << ", column " << C;
        // Sorted inside the groups, descending, so that other rows come under a block.
        G->HeaderClickSort(3, TShiftState{});
        G->HeaderClickSort(3, TShiftState{});
        G->HideColumn(2);
        G->UnHideColumnsAll();
        G->UnGroup();
        ExpectOwnTexts(G);
        G->Free();
    }
}

// A row the program inserts while grouped takes, at UnGroup, the value of the group it stands in
// as shown: under a group's header that group's, after a group's summary (in no group; also the
// summary of a group whose rows are all hidden, header and summary hidden with them) none.
TEST_F(GroupedSequencesTest, RowInsertedWhileGroupedTakesTheValueOfTheGroupItStandsIn)
{
    struct Case {
        const char* Name;
        bool Summary;
        bool HideGroup;     // rows r4..r7 (group g1) hidden before Group
        const char* Before; // the row inserted before: a header's value, or a row's id
        const char* Value;
    };
    const Case Cases[] = {
        {"inside a group", true, false, "r6", "g1"},
        {"after a shown summary", true, false, "g2", ""},
        {"after the summary of a hidden group", true, true, "g2", ""},
        // (Shown at the row asked for: before the hidden group, in the group above it.)
        {"after a hidden group, no summaries", false, true, "g2", "g0"},
        {"after the last summary", true, false, "", ""},
    };
    for (const Case& K : Cases) {
        SCOPED_TRACE(K.Name);
        TDidAririzEvar* G = SequenceGrid(Form);
        G->Grouping()->Summary = K.Summary;
        if (K.HideGroup)
            for (Integer R = 4; R <= 7; ++R)
                G->HideRow(R);
        G->Group(2);
        Integer At = G->RowCount();
        for (Integer R = 1; R < G->RowCount(); ++R)
            if (*K.Before && (G->Cells(0, R) == K.Before ||
                              (G->Cells(0, R).empty() && G->Cells(1, R) == K.Before && G->IsNode(R))))
                At = R;
        ASSERT_TRUE(!*K.Before || At < G->RowCount());
        G->InsertRows(At, 1);
        G->SetCellsEx(0, G->RealRowIndex(At), "new");
        G->UnHideRowsAll();
        G->UnGroup();
        ASSERT_EQ(G->RowCount(), DataRows + 2);
        Integer Found = 0;
        for (Integer R = 1; R < G->RowCount(); ++R) {
            if (G->Cells(0, R) == "new") {
                ++Found;
                EXPECT_EQ(G->Cells(2, R), K.Value);
            } else {
                const Integer Id = std::stoi(G->Cells(0, R).substr(1));
                EXPECT_EQ(G->Cells(2, R), Initial(2, Id)) << "row r" << Id;
            }
        }
        EXPECT_EQ(Found, 1);
        G->Free();
    }
}

// While sub-grouped, a row's cell of the sub-grouped column shows nothing (its value stands in the
// sub-header). What the user types there stays after SubUnGroup, an empty cell too (the value typed
// and then taken away, also by its own undo): the sub-group gives back only a value it took out.
TEST_F(GroupedSequencesTest, CellTheUserEmptiesWhileSubGroupedStaysEmpty)
{
    struct Case {
        const char* Name;
        std::vector<std::string> Typed; // into r5's cell of h3, one edit each
        bool UndoLast;
        const char* After; // r5's h3 after SubUnGroup and after UnGroup
    };
    const Case Cases[] = {
        {"typed, then emptied", {"x", ""}, false, ""},
        {"typed", {"x"}, false, "x"},
        {"typed, emptied, the emptying undone", {"x", ""}, true, "x"},
        {"typed and undone", {"x"}, true, "s2"},
        {"not touched", {}, false, "s2"},
    };
    for (const Case& K : Cases) {
        SCOPED_TRACE(K.Name);
        TDidAririzEvar* G = SequenceGrid(Form);
        auto* U = New<TRudUvudUndoRedo>(Form);
        G->SetUndoRedo(U);
        G->SetOptions(G->Options() + TGridOptions{goEditing});
        G->Group(2);
        // Display columns now: 0 id, 1 h1, 2 h3, 3 h4, 4 h5.
        ASSERT_EQ(G->Cells(2, 0), "h3");
        G->SubGroup(2);
        auto RowOf = [&](const std::string& Id) {
            for (Integer R = 1; R < G->RowCount(); ++R)
                if (G->Cells(0, R) == Id)
                    return R;
            return Integer{-1};
        };
        ASSERT_EQ(G->Cells(2, RowOf("r5")), "");
        G->SetFocus();
        uitest::PumpUntilIdle();
        for (const std::string& T : K.Typed) {
            G->GotoCell(2, RowOf("r5"));
            uitest::PressKey(VK_F2);
            SendMessage(GetFocus(), EM_SETSEL, 0, -1);
            if (T.empty())
                uitest::PressKey(VK_BACK);
            else
                uitest::TypeText(T);
            uitest::PressKey(VK_RETURN);
            uitest::PumpUntilIdle();
            ASSERT_FALSE(G->Editing().Active);
            ASSERT_EQ(G->Cells(2, RowOf("r5")), T);
        }
        if (K.UndoLast)
            U->Undo();
        G->SubUnGroup(2);
        EXPECT_EQ(G->Cells(2, RowOf("r5")), K.After);
        G->UnGroup();
        for (Integer R = 1; R < G->RowCount(); ++R) {
            const Integer Id = std::stoi(G->Cells(0, R).substr(1));
            EXPECT_EQ(G->Cells(3, R), Id == 5 ? std::string(K.After) : Initial(3, Id)) << "row r" << Id;
        }
        G->Free();
    }
}
