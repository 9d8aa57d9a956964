// The conservation of drops, generated: cells dragged by the grid's own drag loop (within one grid
// or to another) and links dropped by another program, over the product of the drop's options
// (OleInsertRows, OleRemoveRows, OleEntireRows, OleCopyAlways, row select, growth), the payload
// (text, cell stream, RTF slot, link), move and copy, and the state of both grids (hidden rows and
// columns, filters, merged blocks, read-only cells, cells OnCanEditCell refuses, a fixed column,
// rows or columns set aside by a smaller count that a growing drop brings back, outline nodes
// expanded and contracted, nested ones too) with drop points anywhere, over the dragged cells too.
//
// A model computes from the grids before the drop what must become of them, independently of the
// grid's own drop code; after each drop every text of both grids is where the model says: where it
// was or where it landed. A drop that may not land whole changes nothing in either grid. With an
// undo on the grids, undoing the drop loses no text either: every text the grids held before is
// in one of them after the undo, and each grid is as it was, its rows in their real order (hidden
// ones among them) and the rows and columns set aside still aside with their texts. After the drop
// and after its undo no row stays hidden with nothing a user can undo: a row hidden by a node is
// under a contracted node that shows it again.
//
// GRID_DROP_CASES sets the number of generated cases (default 2000); GRID_DROP_SEED the first seed.

#include "RudUvud/tests/ConservationTestSupport.h"
#include "RudUvud/tests/DragTestSupport.h"
#include "RudUvud/tests/GridTestSupport.h"

#include "RudUvud/exchange/GridSettings.h"
#include "platform/testing/DragScript.h"
#include "platform/win/Automation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace dropconservation {

using uitest::DragAction;

class TDragGrid : public TDidAririzEvar {
public:
    using TDidAririzEvar::OleDragStart;
    using TDidAririzEvar::TDidAririzEvar;
};

enum TPayload { pText, pStream, pRTF, pLink };
const char* const PayloadNames[] = {"text", "stream", "RTF slot", "link"};

constexpr Integer RealCols = 7, Rows = 11;

// An outline node made by AddNode on real row Row over Span rows (its own included).
struct TNodeSetup {
    Integer Row = 0, Span = 0;
    bool Contracted = false;
};

// One grid's set-up.
struct TGridSetup {
    Integer FixedCols = 1;
    Integer FixedRightCols = 0;      // fixed columns on the right, which no drop writes
    bool Labels = true;              // the fixed column holds row labels
    std::vector<Integer> HiddenCols; // real columns
    std::vector<Integer> HiddenRows; // display rows, hidden one after another from the bottom
    bool Filter = false;             // rows labelled "k…" are filtered out
    std::optional<TPoint> Merge;     // a 2 x 2 block at (real column, row) after hiding
    std::vector<TPoint> ReadOnly;    // (real column, row) after hiding
    std::vector<TPoint> Locked;      // refused by OnCanEditCell (their texts start with 'L')
    std::vector<TPoint> Empty;       // cells without text
    std::vector<TPoint> MultiLine;   // texts of two lines, one with quotes
    std::vector<TPoint> Tabbed;      // single-line texts holding a TAB or starting with a quote
    std::vector<TPoint> Rich;        // texts holding a brace and a backslash (see RichForm)

    // The last rows (columns) set aside by a smaller count.
    Integer AsideRows = 0, AsideCols = 0;

    // Outline nodes (on real rows, before any row is hidden), the outer one of a nest first.
    std::vector<TNodeSetup> Nodes;
};

// The texts of the rows and columns a smaller count set aside, as a growth brings them back
// (first the one cut first): a row's by real column, a column's by display row.
struct TAside {
    std::deque<std::vector<std::string>> Rows, Cols;
};

// A cell's text made into one holding "{\\": its form is read as rich text, so the drag's text
// carries it as its plain text, which PlainOf gives.
std::string RichForm(const std::string& T, Integer Kind)
{
    return Kind % 2 ? "{\\b " + T + "}" : T + "{\\*z} now";
}
std::string PlainOf(const std::string& T)
{
    if (T.rfind("{\\b ", 0) == 0 && T.size() > 4 && T.back() == '}')
        return T.substr(4, T.size() - 5);
    if (const std::size_t At = T.find("{\\*z}"); At != std::string::npos)
        return T.substr(0, At) + T.substr(At + 5);
    return T;
}

struct TCase {
    unsigned Seed = 0;
    bool SameGrid = false;
    TPayload Payload = pText;
    bool Move = true;
    bool Insert = false, Remove = false, Entire = false, RowSelect = false, CopyAlways = false;
    bool RowGrow = false, ColGrow = false;
    bool Undo = false;     // one undo for both grids, and the drop undone after the check
    bool FromNode = false; // the selection starts on a contracted node's row
    TGridSetup Setup[2];
    TGridRect Selection{};            // display, in the source (grid 0): the cells the drag carries
    Integer PressCol = 0;             // display column the drag starts in (its cell fills the RTF slot)
    Integer DropCol = 0, DropRow = 0; // display cell under the pointer in the target

    std::string Describe() const
    {
        std::ostringstream S;
        S << "seed " << Seed << ": " << PayloadNames[Payload]
          << (SameGrid ? " within one grid" : " to another grid") << (Move ? ", move" : ", copy")
          << (Insert ? ", OleInsertRows" : "") << (Remove ? ", OleRemoveRows" : "")
          << (Entire ? ", OleEntireRows" : "") << (RowSelect ? ", row select" : "")
          << (CopyAlways ? ", OleCopyAlways" : "") << (RowGrow ? ", rows grow" : "")
          << (ColGrow ? ", columns grow" : "") << (Undo ? ", undone" : "") << "; selection " << Selection.Left
          << "," << Selection.Top << "-" << Selection.Right << "," << Selection.Bottom << " dropped on "
          << DropCol << "," << DropRow;
        for (int G = 0; G < 2; ++G) {
            const TGridSetup& U = Setup[G];
            S << "; grid " << G << ": fixed cols " << U.FixedCols
              << (U.FixedRightCols ? " and 1 on the right" : "") << (U.Labels ? "" : " unlabelled")
              << (U.Filter ? " filtered" : "");
            conservationtest::DescribeCells(S, U.HiddenCols, U.HiddenRows, U.Merge, U.ReadOnly, U.Locked);
            if (U.AsideRows || U.AsideCols)
                S << " last " << (U.AsideRows ? U.AsideRows : U.AsideCols)
                  << (U.AsideRows ? " rows" : " columns") << " set aside";
            for (const TPoint& P : U.MultiLine)
                S << " two lines " << P.X << "," << P.Y;
            for (const TPoint& P : U.Tabbed)
                S << " tab or quote " << P.X << "," << P.Y;
            for (const TPoint& P : U.Rich)
                S << " rich " << P.X << "," << P.Y;
            for (const TNodeSetup& N : U.Nodes)
                S << (N.Contracted ? " contracted" : " expanded") << " node " << N.Row << " over " << N.Span
                  << " rows";
        }
        return S.str();
    }
};

// ---- The model -------------------------------------------------------------------------------------

// What a grid holds, as the model sees it: texts by display row and real column, the per-cell
// state that decides whether a cell takes a drop, and the hidden rows' texts.
struct TModel {
    std::vector<std::vector<std::string>> Text;  // stored texts
    std::vector<std::vector<std::string>> Shown; // what a text drag carries (a covered cell: its base's)
    std::vector<std::vector<char>> Covered, Merged, ReadOnly;
    std::vector<std::vector<TPoint>> Base; // a covered cell's base cell (real column, row)
    std::vector<Integer> DisplToReal;
    std::multiset<std::vector<std::string>> Hidden;
    std::vector<std::string> RealOrder; // every real row in order, hidden ones marked
    TAside Aside;                       // what a growth of the grid brings back
    // By display row: the rows a contracted node there holds hidden (texts by real column), which
    // come back below it when its row is removed.
    std::vector<std::vector<std::vector<std::string>>> Kids;
    std::vector<char> NodeRow; // by display row: a node's row
    Integer FixedCols = 0, FixedRows = 1, FixedRightCols = 0;

    Integer RowCount() const { return static_cast<Integer>(Text.size()); }
    Integer ColCount() const { return static_cast<Integer>(DisplToReal.size()); }
    Integer TotalCols() const { return Text.empty() ? 0 : static_cast<Integer>(Text[0].size()); }
    bool Locked(Integer R, Integer C) const { return !Text[R][C].empty() && Text[R][C][0] == 'L'; }
    // Rows opened inside a merged block (below its first row) join it: their cells are covered.
    void InsertRows(Integer At, Integer N)
    {
        const std::size_t W = static_cast<std::size_t>(TotalCols());
        std::vector<char> Joins(W);
        for (std::size_t C = 0; C < W && At < RowCount(); ++C)
            Joins[C] = Covered[At][C] && Base[At][C].Y < At;
        for (auto* V : {&Text, &Shown})
            V->insert(V->begin() + At, static_cast<std::size_t>(N), std::vector<std::string>(W));
        for (auto* V : {&Covered, &Merged, &ReadOnly})
            V->insert(V->begin() + At, static_cast<std::size_t>(N), std::vector<char>(W));
        Base.insert(Base.begin() + At, static_cast<std::size_t>(N), std::vector<TPoint>(W));
        Kids.insert(Kids.begin() + At, static_cast<std::size_t>(N), {});
        NodeRow.insert(NodeRow.begin() + At, static_cast<std::size_t>(N), 0);
        // A column set aside keeps its cells with their rows: the new rows have none there.
        for (std::vector<std::string>& Col : Aside.Cols)
            if (static_cast<std::size_t>(At) <= Col.size())
                Col.insert(Col.begin() + At, static_cast<std::size_t>(N), std::string());
        for (Integer R = At; R < At + N; ++R)
            for (std::size_t C = 0; C < W; ++C)
                if (Joins[C]) {
                    Covered[R][C] = Merged[R][C] = 1;
                    Base[R][C] = Base[At + N][C];
                }
    }
    // A row (column) added at the end is the one set aside first, when there is one.
    void AddRow()
    {
        InsertRows(RowCount(), 1);
        if (Aside.Rows.empty())
            return;
        const std::vector<std::string>& Back = Aside.Rows.front();
        for (std::size_t C = 0; C < Back.size() && C < Text.back().size(); ++C)
            Text.back()[C] = Shown.back()[C] = Back[C];
        Aside.Rows.pop_front();
    }
    void AddCol()
    {
        DisplToReal.push_back(TotalCols());
        for (auto* V : {&Text, &Shown})
            for (auto& Row : *V)
                Row.emplace_back();
        for (auto* V : {&Covered, &Merged, &ReadOnly})
            for (auto& Row : *V)
                Row.push_back(0);
        for (auto& Row : Base)
            Row.emplace_back();
        if (Aside.Cols.empty())
            return;
        const std::vector<std::string>& Back = Aside.Cols.front();
        for (std::size_t R = 0; R < Back.size() && R < Text.size(); ++R)
            Text[R].back() = Shown[R].back() = Back[R];
        Aside.Cols.pop_front();
    }
    void EraseRow(Integer R)
    {
        for (auto* V : {&Text, &Shown})
            V->erase(V->begin() + R);
        for (auto* V : {&Covered, &Merged, &ReadOnly})
            V->erase(V->begin() + R);
        Base.erase(Base.begin() + R);
        Kids.erase(Kids.begin() + R);
        NodeRow.erase(NodeRow.begin() + R);
        for (std::vector<std::string>& Col : Aside.Cols)
            if (static_cast<std::size_t>(R) < Col.size())
                Col.erase(Col.begin() + R);
    }
    // Removing display row R, which may be a contracted node's: the node is opened first, so the
    // rows it held hidden are shown in its place.
    void RemoveRow(Integer R)
    {
        const std::vector<std::vector<std::string>> Shows = Kids[R];
        EraseRow(R);
        InsertRows(R, static_cast<Integer>(Shows.size()));
        for (std::size_t K = 0; K < Shows.size(); ++K) {
            const Integer At = R + static_cast<Integer>(K);
            std::vector<std::string> Was;
            for (std::size_t C = 0; C < Shows[K].size() && C < Text[At].size(); ++C) {
                Text[At][C] = Shown[At][C] = Shows[K][C];
                Base[At][C] = TPoint{static_cast<Integer>(C), At};
                if (!Shows[K][C].empty())
                    Was.push_back(Shows[K][C]);
            }
            std::sort(Was.begin(), Was.end());
            if (const auto It = Hidden.find(Was); It != Hidden.end())
                Hidden.erase(It);
        }
    }
};

// The last real row a contracted node on display row D shows again when opened (its span, or with
// span 0 the rows up to the next node row).
Integer NodeLast(TDidAririzEvar* G, Integer D)
{
    const Integer Head = G->RealRowIndex(D), Span = G->GetNodeSpan(D);
    if (Span > 0)
        return Head + Span - 1;
    Integer E = D + 1;
    while (E < G->RowCount() && !G->IsNode(E))
        ++E;
    return E < G->RowCount() ? G->RealRowIndex(E) - 1 : G->TotalRowCount() - 1;
}

// The rows hidden by a node that no contracted node shows again: hidden for good, as far as a user
// can tell. A contracted node's row may be hidden itself (by hand or by a filter): shown again by
// those means, it opens; a row hidden by hand or by a filter can be shown by its own means.
std::string RowsHiddenForGood(TDidAririzEvar* G)
{
    // Every contracted node, shown or hidden, with the real rows it would show.
    std::vector<std::pair<Integer, Integer>> Reach;
    std::vector<std::pair<Integer, const TCellGraphic*>> Nodes;
    for (Integer I = 0; I < G->TotalRowCount(); ++I) {
        const TCellGraphic* N = nullptr;
        if (const TGridItem* H = G->HiddenRow(I)) {
            if (const TCellProperties* CP = H->Items.empty() ? nullptr : G->AsRecord(H->Items[0].Object))
                N = dynamic_cast<const TCellGraphic*>(CP->GraphicObject());
        } else if (const Integer D = G->DisplRowIndex(I); D >= G->FixedRows() && G->IsNode(D)) {
            N = G->GetCellGraphic(0, D);
        }
        if (N && N->CellType == ctNode)
            Nodes.push_back({I, N});
    }
    for (std::size_t K = 0; K < Nodes.size(); ++K)
        if (const auto& [Head, N] = Nodes[K]; N->CellBoolean)
            Reach.push_back({Head + 1, N->CellIndex > 0       ? Head + N->CellIndex - 1
                                       : K + 1 < Nodes.size() ? Nodes[K + 1].first - 1
                                                              : G->TotalRowCount() - 1});
    std::ostringstream Out;
    for (Integer I = 0; I < G->TotalRowCount(); ++I)
        if (const TGridItem* H = G->HiddenRow(I); H && H->Level == NodeHideLevel) {
            const bool Reached = std::any_of(Reach.begin(), Reach.end(),
                                             [&](const auto& P) { return P.first <= I && I <= P.second; });
            if (!Reached) {
                Out << " real row " << I << " (";
                for (const TGridCell& C : H->Items)
                    if (!C.Text.empty())
                        Out << "\"" << C.Text << "\" ";
                Out << ")";
            }
        }
    return Out.str();
}

TModel Snapshot(TDidAririzEvar* G, const std::set<std::pair<Integer, Integer>>& ReadOnly,
                const TAside* Aside = nullptr)
{
    TModel M;
    if (Aside)
        M.Aside = *Aside;
    M.FixedCols = G->FixedCols();
    M.FixedRows = G->FixedRows();
    M.FixedRightCols = G->FixedRightCols();
    const Integer Total = G->ColCount() + G->NumHiddenColumns();
    for (Integer D = 0; D < G->ColCount(); ++D)
        M.DisplToReal.push_back(G->RealColIndex(D));
    for (Integer R = 0; R < G->RowCount(); ++R) {
        std::vector<std::string> T, S;
        std::vector<char> Cov, Mer, RO;
        std::vector<TPoint> Bs;
        for (Integer C = 0; C < Total; ++C) {
            Bs.push_back(G->BaseCell(C, R));
            T.push_back(G->Cells(C, R));
            S.push_back(G->GetCellEx(C, R));
            Cov.push_back(G->IsMergedNonBaseCell(C, R));
            Mer.push_back(G->IsMergedCell(C, R));
            RO.push_back(ReadOnly.count({C, R}) != 0);
        }
        M.Text.push_back(T);
        M.Shown.push_back(S);
        M.Covered.push_back(Cov);
        M.Merged.push_back(Mer);
        M.ReadOnly.push_back(RO);
        M.Base.push_back(Bs);
        std::vector<std::vector<std::string>> Kids;
        if (G->IsNode(R) && G->GetNodeState(R))
            for (Integer I = G->RealRowIndex(R) + 1; I <= NodeLast(G, R); ++I)
                if (const TGridItem* H = G->HiddenRow(I); H && H->Level == NodeHideLevel) {
                    std::vector<std::string> T;
                    for (const TGridCell& C : H->Items)
                        T.push_back(C.Text);
                    Kids.push_back(T);
                }
        M.Kids.push_back(Kids);
        M.NodeRow.push_back(G->IsNode(R));
    }
    for (Integer I = 0; I < G->TotalRowCount(); ++I)
        if (const TGridItem* H = G->HiddenRow(I)) {
            std::vector<std::string> T;
            for (const TGridCell& C : H->Items)
                if (!C.Text.empty())
                    T.push_back(C.Text);
            std::sort(T.begin(), T.end());
            M.Hidden.insert(T);
        }
    for (Integer R = 0; R < G->TotalRowCount(); ++R) {
        std::string L = G->IsHiddenRow(R) ? "hidden:" : "";
        for (Integer C = 0; C < Total; ++C)
            L += std::string(G->GetRealRowCell(C, R)) + "|";
        M.RealOrder.push_back(L);
    }
    return M;
}

// Every non-empty text a model holds, hidden rows' too.
std::multiset<std::string> Texts(const TModel& M)
{
    std::multiset<std::string> T;
    for (const auto& Row : M.Text)
        for (const std::string& S : Row)
            if (!S.empty())
                T.insert(S);
    for (const auto& Row : M.Hidden)
        T.insert(Row.begin(), Row.end());
    return T;
}

// The moves the model expects to remove a contracted node's row (its hidden rows shown again).
unsigned ContractedRowsRemoved = 0;

// What must become of the grids: the target (and source) models after the drop, or nothing when the
// drop may not land.
struct TExpected {
    bool Lands = false;
    TModel Source, Target;
};

TExpected Expect(const TCase& K, const TModel& Src, const TModel& Tgt)
{
    TExpected E;
    E.Source = Src;
    E.Target = K.SameGrid ? Src : Tgt;
    TModel& T = K.SameGrid ? E.Source : E.Target;
    // The payload: the selection's cells, or one cell.
    const TGridRect& S = K.Selection;
    struct TCell {
        Integer DX, DY;
        std::optional<std::string> Value; // none: the cell takes no text (a covered cell of a stream)
    };
    std::vector<TCell> Payload;
    Integer W = 1, H = 1;
    std::string Text;
    if (K.Payload == pLink) {
        Payload.push_back({0, 0, "http://link/" + std::to_string(K.Seed)});
    } else {
        W = S.Right - S.Left + 1;
        H = S.Bottom - S.Top + 1;
        for (Integer R = S.Top; R <= S.Bottom; ++R)
            for (Integer D = S.Left; D <= S.Right; ++D) {
                const Integer C = Src.DisplToReal[D];
                Text += Src.Shown[R][C] + (D < S.Right ? "\t" : R < S.Bottom ? "\r\n" : "");
                // The text carries a rich text as its plain text; the stream carries it whole.
                std::optional<std::string> V =
                    K.Payload == pText ? PlainOf(Src.Shown[R][C]) : Src.Shown[R][C];
                // A stream carries a merged block's text with its base cell; a covered cell whose
                // base cell stays behind travels as a plain cell with that text.
                if (K.Payload == pStream && Src.Covered[R][C]) {
                    const TPoint B = Src.Base[R][C];
                    const Integer BD =
                        static_cast<Integer>(std::find(Src.DisplToReal.begin(), Src.DisplToReal.end(), B.X) -
                                             Src.DisplToReal.begin());
                    if (B.Y >= S.Top && B.Y <= S.Bottom && BD >= S.Left && BD <= S.Right)
                        V.reset();
                }
                Payload.push_back({D - S.Left, R - S.Top, V});
            }
        // An empty text offers neither text nor RTF.
        if (Text.empty() && K.Payload != pStream)
            return E;
        // Text that ends in a line end ends there: a last line of one empty field is no row.
        if (K.Payload == pText && W == 1 && H > 1 && Payload.back().Value->empty()) {
            Payload.pop_back();
            --H;
        }
        if (K.Payload == pRTF) {
            // One cell; an empty one puts nothing anywhere.
            Payload = {{0, 0, Src.Text[S.Top][Src.DisplToReal[K.PressCol]]}};
            W = H = 1;
            if (Payload[0].Value->empty())
                return E;
        }
    }
    // Where it lands.
    Integer Col = K.DropCol, Row = K.DropRow;
    const bool Block = K.Payload == pText || K.Payload == pStream;
    if (Block && K.RowSelect)
        Col = K.Entire ? 0 : T.FixedCols;
    const bool Insert = K.Insert && K.Payload == pText;
    if (Row < T.FixedRows)
        return E;
    if (!Insert) {
        if (Row >= T.RowCount() || (Row + H > T.RowCount() && (!K.RowGrow || !Block)))
            return E;
    }
    // A grid with fixed columns on the right grows no columns: they would stop being its last.
    if (Col + W > T.ColCount() && (!K.ColGrow || !Block || T.FixedRightCols > 0))
        return E;
    // The target as the drop makes it: rows opened or grown, columns grown.
    TModel After = T;
    if (Insert)
        After.InsertRows(Row, H);
    while (After.RowCount() < Row + H)
        After.AddRow();
    while (After.ColCount() < Col + W)
        After.AddCol();
    // Every planned cell takes its data, or nothing lands.
    std::vector<std::pair<Integer, Integer>> Landed; // (real column, display row)
    for (const TCell& P : Payload) {
        const Integer D = Col + P.DX, R = Row + P.DY, C = After.DisplToReal[D];
        if (D < After.FixedCols && !(Block && K.RowSelect && K.Entire))
            return E;
        if (D >= After.ColCount() - After.FixedRightCols)
            return E;
        if (After.Covered[R][C] || (K.Payload == pStream && After.Merged[R][C]) || After.ReadOnly[R][C] ||
            After.Locked(R, C))
            return E;
        Landed.push_back({C, R});
    }
    E.Lands = true;
    for (std::size_t I = 0; I < Payload.size(); ++I)
        if (Payload[I].Value)
            After.Text[Landed[I].second][Landed[I].first] = *Payload[I].Value;
    T = After;
    if (K.Payload == pLink || !K.Move)
        return E;

    // The move: the carried cells that landed leave the source, found where they are now.
    TModel& Sm = E.Source;
    const Integer Shift = K.SameGrid && Insert ? H : 0;
    auto Now = [&](Integer R) { return R >= Row && Shift ? R + Shift : R; };
    std::set<std::pair<Integer, Integer>> Own;
    if (K.SameGrid)
        Own.insert(Landed.begin(), Landed.end());
    const std::pair<Integer, Integer> RTFCell{Src.DisplToReal[K.PressCol], Now(S.Top)};
    std::vector<Integer> Cols;
    for (Integer D = S.Left; D <= S.Right; ++D)
        Cols.push_back(Src.DisplToReal[D]);
    // The fixed columns' texts (row labels) are no data a move takes away, even where whole rows
    // carry them (OleEntireRows).
    auto Fixed = [&](Integer C) {
        const auto At = std::find(Src.DisplToReal.begin(), Src.DisplToReal.end(), C);
        return At != Src.DisplToReal.end() && At - Src.DisplToReal.begin() < Src.FixedCols;
    };
    auto Protected = [&](Integer R, Integer C) { return Sm.ReadOnly[R][C] || Sm.Locked(R, C) || Fixed(C); };
    auto Travels = [&](Integer R0, Integer C) {
        const Integer R = Now(R0);
        if (K.Payload == pRTF && std::make_pair(C, R) != RTFCell)
            return false;
        // A cell whose text landed changed (a rich text as its plain text) stays.
        if (K.Payload == pText && PlainOf(Src.Text[R0][C]) != Src.Text[R0][C])
            return false;
        return !Src.Covered[R0][C] && !Own.count({C, R}) && !Protected(R, C);
    };
    const bool Remove = K.Remove && K.RowSelect;
    if (!Remove && K.CopyAlways)
        return E;
    for (Integer R0 = S.Bottom; R0 >= S.Top; --R0) {
        const Integer R = Now(R0);
        bool Whole = Remove && K.Payload != pRTF;
        // A node's graphic in a column that is not fixed keeps its row, but where the cell stream
        // carries it.
        if (Sm.NodeRow[R] && Src.FixedCols == 0 && K.Payload != pStream)
            Whole = false;
        // Every real column right of the last fixed one, a hidden one just after it too.
        const Integer First = Src.FixedCols > 0 ? Src.DisplToReal[Src.FixedCols - 1] + 1 : 0;
        for (Integer C = First; Whole && C < Sm.TotalCols(); ++C) {
            const bool Carried = std::find(Cols.begin(), Cols.end(), C) != Cols.end();
            if (!Carried)
                Whole = Sm.Text[R][C].empty();
            else if (Own.count({C, R}) || Protected(R, C))
                Whole = false;
            else if (!Sm.Text[R][C].empty() && !Travels(R0, C))
                Whole = false;
        }
        if (Whole) {
            ContractedRowsRemoved += !Sm.Kids[R].empty();
            Sm.RemoveRow(R);
        } else if (!K.CopyAlways) {
            for (Integer C : Cols)
                if (Travels(R0, C))
                    Sm.Text[R][C].clear();
        }
    }
    return E;
}

// ---- Set-up and run ----------------------------------------------------------------------------------

// One seed in this many moves whole rows from a contracted node's row on.
constexpr unsigned MovesOfNodes = 20;

TCase Generate(unsigned Seed)
{
    std::mt19937 Rng(Seed);
    auto Pick = [&](Integer N) { return static_cast<Integer>(Rng() % static_cast<unsigned>(N)); };
    auto Chance = [&](int Percent) { return Pick(100) < Percent; };
    TCase K;
    K.Seed = Seed;
    K.SameGrid = Chance(40);
    K.Payload = static_cast<TPayload>(Pick(4));
    K.Move = Chance(75);
    K.Insert = Chance(40);
    K.Remove = Chance(40);
    K.Entire = Chance(40);
    K.RowSelect = Chance(35);
    K.CopyAlways = Chance(15);
    K.RowGrow = Chance(30);
    K.ColGrow = Chance(30);
    for (TGridSetup& U : K.Setup) {
        U.FixedCols = Chance(80) ? 1 : 0;
        U.Labels = Chance(60);
        for (Integer C = U.FixedCols; C < RealCols; ++C)
            if (Chance(12))
                U.HiddenCols.push_back(C);
        if (U.HiddenCols.size() > 2)
            U.HiddenCols.resize(2);
        U.Filter = U.Labels && U.FixedCols > 0 && Chance(20);
        for (int I = Pick(3); I > 0; --I)
            U.HiddenRows.push_back(1 + Pick(6));
        const Integer ShownCols = RealCols - static_cast<Integer>(U.HiddenCols.size());
        (void)ShownCols;
        if (Chance(35))
            U.Merge = TPoint{U.FixedCols + Pick(RealCols - U.FixedCols - 1), 1 + Pick(4)};
        for (int I = Pick(3); I > 0; --I)
            U.ReadOnly.push_back(TPoint{U.FixedCols + Pick(RealCols - U.FixedCols), 1 + Pick(5)});
        for (int I = Pick(3); I > 0; --I)
            U.Locked.push_back(TPoint{U.FixedCols + Pick(RealCols - U.FixedCols), 1 + Pick(5)});
        for (int I = Pick(5); I > 0; --I)
            U.Empty.push_back(TPoint{Pick(RealCols), 1 + Pick(Rows - 1)});
    }
    // Drawn last, so that the cases of a seed stay what they were but for these texts.
    for (TGridSetup& U : K.Setup)
        for (int I = Chance(30) ? 1 + Pick(2) : 0; I > 0; --I)
            U.MultiLine.push_back(TPoint{U.FixedCols + Pick(RealCols - U.FixedCols), 1 + Pick(Rows - 1)});
    for (TGridSetup& U : K.Setup)
        for (int I = Chance(30) ? 1 + Pick(2) : 0; I > 0; --I)
            U.Tabbed.push_back(TPoint{U.FixedCols + Pick(RealCols - U.FixedCols), 1 + Pick(Rows - 1)});
    if (K.SameGrid)
        K.Setup[1] = K.Setup[0];
    K.Undo = Chance(30);
    {
        // Drawn apart, so that the rest of a seed's case stays what it was.
        std::mt19937 Extra(Seed * 7907u + 3);
        auto ExtraPick = [&](Integer N) { return static_cast<Integer>(Extra() % static_cast<unsigned>(N)); };
        for (TGridSetup& U : K.Setup)
            for (int I = ExtraPick(100) < 30 ? 1 + ExtraPick(3) : 0; I > 0; --I)
                U.Rich.push_back(
                    TPoint{U.FixedCols + ExtraPick(RealCols - U.FixedCols), 1 + ExtraPick(Rows - 1)});
        if (K.SameGrid)
            K.Setup[1].Rich = K.Setup[0].Rich;
    }
    for (TGridSetup& U : K.Setup)
        U.FixedRightCols = Chance(25) ? 1 : 0;
    if (K.SameGrid)
        K.Setup[1].FixedRightCols = K.Setup[0].FixedRightCols;
    {
        // Rows or columns set aside by a smaller count, which a growing drop brings back (drawn
        // apart, so that the rest of a seed's case stays what it was).
        std::mt19937 Extra(Seed * 6151u + 11);
        for (TGridSetup& U : K.Setup) {
            const unsigned Draw = Extra() % 100;
            if (Draw < 30)
                U.AsideRows = 1 + static_cast<Integer>(Extra() % 2);
            else if (Draw < 50)
                U.AsideCols = 1 + static_cast<Integer>(Extra() % 2);
        }
        if (K.SameGrid) {
            K.Setup[1].AsideRows = K.Setup[0].AsideRows;
            K.Setup[1].AsideCols = K.Setup[0].AsideCols;
        }
    }
    {
        // Outline nodes, a nested one inside too, expanded or contracted (drawn apart, so that
        // the rest of a seed's case stays what it was). No node reaches the last two rows.
        std::mt19937 Extra(Seed * 5039u + 17);
        auto ExtraPick = [&](Integer N) { return static_cast<Integer>(Extra() % static_cast<unsigned>(N)); };
        for (TGridSetup& U : K.Setup) {
            if (ExtraPick(100) >= 45)
                continue;
            TNodeSetup Outer;
            Outer.Row = 1 + ExtraPick(5);
            Outer.Span = std::min<Integer>(2 + ExtraPick(5), Rows - 2 - Outer.Row);
            Outer.Contracted = ExtraPick(100) < 55;
            U.Nodes.push_back(Outer);
            if (Outer.Span >= 3 && ExtraPick(100) < 50) {
                TNodeSetup Inner;
                Inner.Row = Outer.Row + 1 + ExtraPick(Outer.Span - 2);
                Inner.Span = 2 + ExtraPick(Outer.Row + Outer.Span - Inner.Row - 1);
                Inner.Contracted = ExtraPick(100) < 55;
                U.Nodes.push_back(Inner);
            }
            const Integer Next = Outer.Row + Outer.Span;
            if (Next + 2 <= Rows - 2 && ExtraPick(100) < 40) {
                TNodeSetup After;
                After.Row = Next;
                After.Span = 2 + ExtraPick(Rows - 2 - Next - 1);
                After.Contracted = ExtraPick(100) < 55;
                U.Nodes.push_back(After);
            }
            // Rows set aside would cut through the nodes' rows.
            U.AsideRows = 0;
        }
        if (K.SameGrid)
            K.Setup[1] = K.Setup[0];
    }
    if (Seed % MovesOfNodes == 0) {
        // A move of whole rows from a contracted node's row on: the node opens before its row goes,
        // so that its hidden rows stay shown. Chance alone makes too few of them for every window of
        // seeds to hold one: the cases of these seeds are such moves, the rest of each case drawn as
        // above (drawn apart, so that the other seeds' cases stay what they were).
        std::mt19937 Extra(Seed * 7411u + 13);
        K.Move = K.Remove = K.RowSelect = K.FromNode = true;
        K.CopyAlways = false;
        // Only text and the cell stream carry whole rows (an RTF slot is one cell, a link none).
        if (K.Payload == pRTF || K.Payload == pLink)
            K.Payload = Extra() % 2 ? pText : pStream;
        TGridSetup& U = K.Setup[0];
        // What keeps every row of the source: a node's graphic in a column that is not fixed, which
        // only the cell stream carries, and texts the drag never carries (hidden columns, a fixed
        // column on the right).
        if (U.FixedCols == 0)
            K.Payload = pStream;
        U.HiddenCols.clear();
        U.FixedRightCols = 0;
        if (U.Nodes.empty()) {
            TNodeSetup N;
            N.Row = 1 + static_cast<Integer>(Extra() % 5);
            N.Span = std::min<Integer>(2 + static_cast<Integer>(Extra() % 5), Rows - 2 - N.Row);
            U.Nodes.push_back(N);
            U.AsideRows = 0;
        }
        U.Nodes[Extra() % U.Nodes.size()].Contracted = true;
        if (K.SameGrid)
            K.Setup[1] = K.Setup[0];
    }
    return K;
}

class DropConservation : public dragtest::TDragTest {
protected:
    void TearDown() override
    {
        SetRTFAware(false);
        TDragTest::TearDown();
    }

    TDragGrid* MakeGrid(Integer Left, const TCase& K, const TGridSetup& U, const char* Prefix,
                        std::set<std::pair<Integer, Integer>>& ReadOnly, TAside& Aside)
    {
        // Nothing here depends on what the grids paint; the update lock spares the painting.
        auto* G = conservationtest::NewGrid<TDragGrid>(Form, Left, RealCols, Rows, U.FixedCols);
        for (Integer R = 0; R < Rows; ++R)
            for (Integer C = 0; C < RealCols; ++C) {
                std::string T;
                if (R == 0)
                    T = std::string("H") + Prefix + std::to_string(C);
                else if (C < U.FixedCols)
                    T = U.Labels ? std::string(U.Filter && R % 4 == 3 ? "k" : "h") + std::to_string(R) : "";
                else
                    T = std::string(Prefix) + std::to_string(C) + "_" + std::to_string(R);
                G->SetCells(C, R, T);
            }
        for (const TPoint& P : U.Empty)
            if (P.X >= U.FixedCols)
                G->SetCells(P.X, P.Y, "");
        for (const TPoint& P : U.Locked)
            G->SetCells(P.X, P.Y,
                        std::string("L") + Prefix + std::to_string(P.X) + "_" + std::to_string(P.Y));
        for (const TPoint& P : U.MultiLine)
            if (!G->Cells(P.X, P.Y).empty())
                G->SetCells(P.X, P.Y, G->Cells(P.X, P.Y) + "\r\n\"line\" 2");
        // A TAB inside, a quoted start, or both: each stays one cell wherever it travels as text.
        for (const TPoint& P : U.Tabbed)
            if (!G->Cells(P.X, P.Y).empty()) {
                const AnsiString T = G->Cells(P.X, P.Y);
                const AnsiString Forms[] = {T + "\ttab", "\"" + T + "\"", "\"" + T + "\ttab\"", "\"" + T};
                G->SetCells(P.X, P.Y, Forms[(P.X + P.Y) % 4]);
            }
        // Plain texts only, not a locked one: the rich form keeps a single line.
        for (const TPoint& P : U.Rich)
            if (const std::string T = G->Cells(P.X, P.Y);
                !T.empty() && T[0] != 'L' && T.find_first_of("\t\r\n\"{") == std::string::npos)
                G->SetCells(P.X, P.Y, RichForm(T, P.X + P.Y));
        for (Integer C : U.HiddenCols)
            G->HideColumn(C);
        G->SetFixedRightCols(U.FixedRightCols);
        // Nodes on real rows before any row is hidden; the nested ones contract first, so that a
        // contracted outer node holds them as they were.
        for (const TNodeSetup& N : U.Nodes)
            G->AddNode(N.Row, N.Span);
        for (auto N = U.Nodes.rbegin(); N != U.Nodes.rend(); ++N)
            if (N->Contracted)
                G->ContractNode(N->Row);
        for (Integer R : U.HiddenRows)
            if (R < G->RowCount() - 2)
                G->HideRow(R);
        if (U.Filter) {
            TFilterData* F = G->Filter()->Add();
            F->Column = 0;
            F->Condition = "h*";
            G->SetFilterActive(true);
        }
        // Merged blocks and read-only cells where the rows now are; a merged block keeps clear of
        // hidden columns and of the flagged cells.
        auto Hidden = [&](Integer C) {
            return std::find(U.HiddenCols.begin(), U.HiddenCols.end(), C) != U.HiddenCols.end();
        };
        std::set<std::pair<Integer, Integer>> Flagged;
        for (const TPoint& P : U.ReadOnly)
            if (P.Y < G->RowCount())
                Flagged.insert({P.X, P.Y});
        for (Integer R = 1; R < G->RowCount(); ++R)
            for (Integer C = 0; C < RealCols; ++C)
                if (!G->Cells(C, R).empty() && G->Cells(C, R)[0] == 'L')
                    Flagged.insert({C, R});
        // (A block over a hidden row is a case of its own: the stream clips it.)
        if (U.Merge && !Hidden(U.Merge->X) && !Hidden(U.Merge->X + 1) && U.Merge->Y + 1 < G->RowCount() &&
            G->RealRowIndex(U.Merge->Y + 1) == G->RealRowIndex(U.Merge->Y) + 1) {
            bool Clear = true;
            for (Integer C = U.Merge->X; C <= U.Merge->X + 1; ++C)
                for (Integer R = U.Merge->Y; R <= U.Merge->Y + 1; ++R)
                    Clear = Clear && !Flagged.count({C, R});
            if (Clear)
                G->MergeCells(U.Merge->X, U.Merge->Y, 2, 2);
        }
        for (const TPoint& P : U.ReadOnly)
            if (P.Y < G->RowCount() && !G->IsMergedCell(P.X, P.Y)) {
                G->SetReadOnly(P.X, P.Y, true);
                ReadOnly.insert({P.X, P.Y});
            }
        G->SetOptions(G->Options() + TGridOptions{goEditing});
        if (K.RowSelect)
            G->SetOptions(G->Options() + TGridOptions{goRowSelect});
        G->OnCanEditCell = [G](TObject*, Integer ARow, Integer ACol, bool& Can) {
            const AnsiString& T = G->Cells(ACol, ARow);
            if (!T.empty() && T[0] == 'L')
                Can = false;
        };
        TDragDropSettings& DD = *G->DragDropSettings();
        DD.OleDropSource = true;
        DD.SetShowCells(false);
        DD.OleInsertRows = K.Insert;
        DD.OleRemoveRows = K.Remove;
        DD.OleEntireRows = K.Entire;
        DD.OleCopyAlways = K.CopyAlways;
        DD.SetOleDropTarget(true);
        G->Navigation()->AllowClipboardRowGrow = K.RowGrow;
        G->Navigation()->AllowClipboardColGrow = K.ColGrow;
        G->Navigation()->AllowFmtClipboard = K.Payload == pStream;
        // The last rows or columns set aside by a smaller count, holding plain texts that any
        // cell takes (no merged block, read-only flag or refusing text in them): a drop that
        // grows the grid brings them back first. Columns only where no row or column is hidden
        // and none is fixed on the right.
        auto Plain = [&](Integer C, Integer R) {
            if (R > 0 && C >= U.FixedCols && !G->Cells(C, R).empty())
                G->SetCells(C, R, std::string("s") + Prefix + std::to_string(C) + "_" + std::to_string(R));
            if (ReadOnly.erase({C, R}))
                G->SetReadOnly(C, R, false);
            return std::string(G->Cells(C, R));
        };
        auto Merged = [&](Integer C, Integer R) { return G->IsMergedCell(C, R); };
        if (U.AsideRows > 0 && !U.Filter && G->RowCount() - U.AsideRows > 2) {
            const Integer From = G->RowCount() - U.AsideRows;
            bool Clear = true;
            for (Integer R = From; R < G->RowCount(); ++R)
                for (Integer C = 0; C < RealCols; ++C)
                    Clear = Clear && !Merged(C, R);
            if (Clear) {
                for (Integer R = From; R < G->RowCount(); ++R) {
                    std::vector<std::string> Row;
                    for (Integer C = 0; C < RealCols; ++C)
                        Row.push_back(Plain(C, R));
                    Aside.Rows.push_back(Row);
                }
                G->SetRowCount(From);
            }
        }
        if (U.AsideCols > 0 && U.HiddenCols.empty() && G->TotalRowCount() == G->RowCount() &&
            U.FixedRightCols == 0) {
            const Integer From = G->ColCount() - U.AsideCols;
            bool Clear = From > U.FixedCols + 1;
            for (Integer C = From; C < G->ColCount(); ++C)
                for (Integer R = 0; R < G->RowCount(); ++R)
                    Clear = Clear && !Merged(C, R);
            if (Clear) {
                for (Integer C = From; C < G->ColCount(); ++C) {
                    std::vector<std::string> Col;
                    for (Integer R = 0; R < G->RowCount(); ++R)
                        Col.push_back(Plain(C, R));
                    Aside.Cols.push_back(Col);
                }
                G->SetColCount(From);
            }
        }
        return G;
    }

    static TPoint CellPoint(TDidAririzEvar* G, Integer C, Integer R)
    {
        const TRect Rc = G->CellRect(C, R);
        return G->ClientToScreen(TPoint{(Rc.Left + Rc.Right) / 2, (Rc.Top + Rc.Bottom) / 2});
    }

    static std::vector<std::uint8_t> Bytes(const std::string& S)
    {
        std::vector<std::uint8_t> B(S.begin(), S.end());
        B.push_back(0);
        return B;
    }

    // Runs one case; an empty string when the grids hold what the model says.
    std::string Run(TCase K)
    {
        std::set<std::pair<Integer, Integer>> ReadOnly[2];
        TAside Aside[2];
        TDragGrid* A = MakeGrid(0, K, K.Setup[0], "a", ReadOnly[0], Aside[0]);
        TDragGrid* B = K.SameGrid ? A : MakeGrid(400, K, K.Setup[1], "b", ReadOnly[1], Aside[1]);
        TRudUvudUndoRedo* U = K.Undo ? New<TRudUvudUndoRedo>(Form) : nullptr;
        TScopeExit Free([&] {
            if (B != A)
                B->Free();
            A->Free();
            if (U)
                U->Free();
        });
        if (U) {
            A->SetUndoRedo(U);
            B->SetUndoRedo(U);
        }
        // RTF awareness is one switch for the program: every case ends with it off.
        TScopeExit RTFOff([] { SetRTFAware(false); });
        if (K.Payload == pRTF)
            B->DragDropSettings()->SetOleDropRTF(true);
        uitest::PumpUntilIdle();
        // The selection and the drop point, within what the grids show.
        std::mt19937 Rng(K.Seed * 7919u + 1);
        auto Pick = [&](Integer N) {
            return N <= 0 ? 0 : static_cast<Integer>(Rng() % static_cast<unsigned>(N));
        };
        const Integer L = A->FixedCols(), T = A->FixedRows();
        // The last column a drag starts in: right fixed columns are no part of what it carries.
        const Integer Last = A->ColCount() - A->FixedRightCols() - 1;
        TGridRect& S = K.Selection;
        if (K.RowSelect) {
            S.Left = L;
            S.Right = A->ColCount() - 1;
        } else {
            S.Left = L + Pick(Last + 1 - L);
            S.Right = std::min(Last, S.Left + Pick(3));
        }
        S.Top = T + Pick(A->RowCount() - T);
        S.Bottom = std::min(A->RowCount() - 1, S.Top + Pick(3));
        {
            // A cell stream often carries the source's merged block whole, so that the blocks a
            // drop merges are seen in its undo step (drawn apart, so that the rest of a seed's
            // case stays what it was).
            std::mt19937 Extra(K.Seed * 104729u + 7);
            if (K.Payload == pStream && Extra() % 100 < 60)
                for (Integer R = T; R < A->RowCount(); ++R)
                    for (Integer D = L; D <= Last; ++D)
                        if (A->IsMergedCell(A->RealColIndex(D), R)) {
                            const TGridRect B = A->ShownBlock(D, R);
                            if (B.Right <= Last) {
                                S.Left = std::min(S.Left, B.Left);
                                S.Right = std::max(S.Right, B.Right);
                                S.Top = std::min(S.Top, B.Top);
                                S.Bottom = std::max(S.Bottom, B.Bottom);
                            }
                            R = A->RowCount();
                            break;
                        }
        }
        {
            // Often from a contracted node's row on (drawn apart, so that the rest of a seed's case
            // stays what it was).
            std::mt19937 Extra(K.Seed * 3571u + 5);
            std::vector<Integer> Heads;
            for (Integer R = T; R < A->RowCount(); ++R)
                if (A->IsNode(R) && A->GetNodeState(R))
                    Heads.push_back(R);
            if (!Heads.empty() && (K.FromNode || Extra() % 100 < 60)) {
                const Integer H = S.Bottom - S.Top;
                S.Top = Heads[Extra() % Heads.size()];
                S.Bottom = std::min(A->RowCount() - 1, S.Top + H);
            }
        }
        if (K.SameGrid && Rng() % 2) {
            // Over or beside the dragged cells.
            K.DropCol = std::max<Integer>(0, S.Left + Pick(4) - 1);
            K.DropRow = std::max<Integer>(0, S.Top + Pick(5) - 1);
        } else {
            K.DropCol = Pick(B->ColCount() + 1);
            K.DropRow = Pick(B->RowCount() + 1);
        }
        K.DropCol = std::min(K.DropCol, B->ColCount() - 1);
        K.DropRow = std::min(K.DropRow, B->RowCount() - 1);
        if (A->RowCount() <= T || Last < L)
            return std::string();
        A->SetSelection(S);
        // What the drag carries: the selection without the right fixed columns it takes in.
        const TGridRect Chosen = A->Selection();
        S = Chosen;
        S.Right = std::min(S.Right, Last);
        K.PressCol = S.Left;
        // Whole rows of a row-select grid with OleEntireRows travel from column 0, where they land.
        if (K.RowSelect && K.Entire)
            S.Left = 0;
        // The drop cell is the one under the pointer (over a merged block: the block's cell there).
        const TPoint DropPoint = CellPoint(B, K.DropCol, K.DropRow);
        B->ScreenToCell(DropPoint, K.DropCol, K.DropRow);
        if (K.DropCol < 0 || K.DropRow < 0)
            return std::string();

        const TModel Src = Snapshot(A, ReadOnly[0], &Aside[0]), Tgt = Snapshot(B, ReadOnly[1], &Aside[1]);
        const TExpected E = Expect(K, Src, Tgt);
        if (E.Lands)
            ++LandedCount;
        Integer Stops = 0;
        DWORD Effect = DROPEFFECT_NONE;
        if (K.Payload == pLink) {
            const std::string Url = "http://link/" + std::to_string(K.Seed);
            OlePtr<IDataObject> D(CreateDataObject());
            for (UINT F : {UINT(CF_TEXT), CF_URLFormat()}) {
                const auto Data = Bytes(Url);
                SetDataBytes(D.get(), F, Data.data(), Data.size());
            }
            Effect = dragtest::DropFromOutside(B, D.get(), DropPoint, MK_LBUTTON | (K.Move ? 0 : MK_CONTROL));
        } else {
            A->OnOleDragStop = [&](TObject*, Integer Ef) {
                ++Stops;
                Effect = static_cast<DWORD>(Ef);
            };
            const TPoint At = DropPoint, O = B->ClientToScreen(TPoint{0, 0});
            TPoint From = CellPoint(A, K.PressCol, S.Top);
            const TPoint AO = A->ClientToScreen(TPoint{0, 0});
            // A press on a node's glyph opens or closes the node: the drag starts right of it.
            if (A->IsNode(S.Top) && A->InNodeRect(S.Top, From.X - AO.X))
                From.X = AO.X + A->CellRect(K.PressCol, S.Top).Right - 6;
            const unsigned Keys = K.Move ? 0u : unsigned(uitest::ksCtrl);
            uitest::ScriptDrag({{A->Handle(), From.X - AO.X + 3, From.Y - AO.Y, Keys},
                                {B->Handle(), At.X - O.X, At.Y - O.Y, Keys},
                                {B->Handle(), At.X - O.X, At.Y - O.Y, Keys, DragAction::Release}});
            uitest::MouseDown(A->Handle(), From.X - AO.X, From.Y - AO.Y);
            // The press on a grid that edits selects its cell (and may leave editing off over a
            // read-only one); the drag takes the selection, the grid stays one that edits.
            A->SetOptions(A->Options() + TGridOptions{goEditing});
            A->SetSelection(Chosen);
            A->OleDragStart(K.PressCol, S.Top, From.X - AO.X, From.Y - AO.Y);
            uitest::EndDragScript();
        }
        uitest::PumpUntilIdle();

        std::ostringstream Out;
        const TModel AfterA = Snapshot(A, {}), AfterB = Snapshot(B, {});
        auto Compare = [&](const char* Name, const TModel& Got, const TModel& Want) {
            if (Got.RowCount() != Want.RowCount() || Got.ColCount() != Want.ColCount())
                Out << Name << " is " << Got.ColCount() << " x " << Got.RowCount() << ", expected "
                    << Want.ColCount() << " x " << Want.RowCount() << "\n";
            for (Integer R = 0; R < std::min(Got.RowCount(), Want.RowCount()); ++R)
                for (Integer C = 0; C < std::min(Got.TotalCols(), Want.TotalCols()); ++C)
                    if (Got.Text[R][C] != Want.Text[R][C])
                        Out << Name << " real col " << C << " row " << R << ": \"" << Got.Text[R][C]
                            << "\", expected \"" << Want.Text[R][C] << "\"\n";
            if (Got.Hidden != Want.Hidden)
                Out << Name << ": the hidden rows changed\n";
        };
        if (!E.Lands) {
            Compare("source", AfterA, Src);
            if (!K.SameGrid)
                Compare("target", AfterB, Tgt);
            if (Effect != DROPEFFECT_NONE)
                Out << "a refused drop answered " << Effect << "\n";
        } else {
            Compare(K.SameGrid ? "grid" : "source", AfterA, E.Source);
            if (!K.SameGrid)
                Compare("target", AfterB, E.Target);
            const DWORD Want = K.Payload == pLink || !K.Move ? DROPEFFECT_COPY : DROPEFFECT_MOVE;
            if (Effect != Want)
                Out << "the drop answered " << Effect << ", expected " << Want << "\n";
        }
        // Every row a node hides is under a contracted node that shows it again.
        auto WithinReach = [&](const char* When) {
            for (int I = 0; I < (K.SameGrid ? 1 : 2); ++I)
                if (const std::string Lost = RowsHiddenForGood(I ? static_cast<TDidAririzEvar*>(B) : A);
                    !Lost.empty())
                    Out << (K.SameGrid ? "grid"
                            : I        ? "target"
                                       : "source")
                        << When << ": hidden with no contracted node over them:" << Lost << "\n";
        };
        WithinReach("");
        // Undone, the drop leaves each grid as it was (texts, size, merged blocks), and redone, as
        // the drop left it.
        if (U && E.Lands) {
            // Rows and columns the drop opened or grew go again, and every block the drop merged
            // is in its step: each grid is as it was.
            auto Exactly = [&](const char* Name, const TModel& Got, const TModel& Want) {
                if (Got.RowCount() != Want.RowCount() || Got.TotalCols() != Want.TotalCols()) {
                    Out << Name << " has " << Got.TotalCols() << " x " << Got.RowCount()
                        << " cells, expected " << Want.TotalCols() << " x " << Want.RowCount() << "\n";
                    return;
                }
                Compare(Name, Got, Want);
                // The rows in their real order: a row the drop removed is back where it was,
                // before the hidden rows that followed it.
                if (Got.RealOrder != Want.RealOrder) {
                    std::size_t I = 0;
                    while (I < Got.RealOrder.size() && I < Want.RealOrder.size() &&
                           Got.RealOrder[I] == Want.RealOrder[I])
                        ++I;
                    Out << Name << " real row " << I << " is \""
                        << (I < Got.RealOrder.size() ? Got.RealOrder[I] : "none") << "\", expected \""
                        << (I < Want.RealOrder.size() ? Want.RealOrder[I] : "none") << "\"\n";
                }
                for (Integer R = 0; R < Got.RowCount(); ++R)
                    for (Integer C = 0; C < Got.TotalCols(); ++C)
                        if (Got.Base[R][C] != Want.Base[R][C] || Got.Merged[R][C] != Want.Merged[R][C])
                            Out << Name << " real col " << C << " row " << R << " is in the block at "
                                << Got.Base[R][C].X << "," << Got.Base[R][C].Y << ", expected "
                                << Want.Base[R][C].X << "," << Want.Base[R][C].Y << "\n";
            };
            U->Undo();
            uitest::PumpUntilIdle();
            WithinReach(" after the undo");
            const TModel UndoneA = Snapshot(A, {}), UndoneB = Snapshot(B, {});
            std::multiset<std::string> Had = Texts(Src), Have = Texts(UndoneA);
            if (!K.SameGrid) {
                const auto T = Texts(Tgt), N = Texts(UndoneB);
                Had.insert(T.begin(), T.end());
                Have.insert(N.begin(), N.end());
            }
            for (auto It = Had.begin(); It != Had.end(); It = Had.upper_bound(*It))
                if (Have.count(*It) < Had.count(*It))
                    Out << "after the undo \"" << *It << "\" is in neither grid\n";
            Exactly(K.SameGrid ? "undone grid" : "undone source", UndoneA, Src);
            if (!K.SameGrid)
                Exactly("undone target", UndoneB, Tgt);
            // The rows and columns set aside are still aside, with their texts: the counts grown
            // back show every text the grid had before it was cut, and cut again leave the grid
            // as it was.
            for (int I = 0; I < (K.SameGrid ? 1 : 2); ++I) {
                TDidAririzEvar* G = I ? static_cast<TDidAririzEvar*>(B) : A;
                const TModel& Was = I ? Tgt : Src;
                const Integer NR = static_cast<Integer>(Aside[I].Rows.size()),
                              NC = static_cast<Integer>(Aside[I].Cols.size());
                if ((NR == 0 && NC == 0) || G->RowCount() != Was.RowCount() ||
                    G->ColCount() != Was.ColCount())
                    continue;
                std::multiset<std::string> Whole = Texts(Was);
                for (const auto* Lines : {&Aside[I].Rows, &Aside[I].Cols})
                    for (const auto& Line : *Lines)
                        for (const std::string& T : Line)
                            if (!T.empty())
                                Whole.insert(T);
                G->SetRowCount(G->RowCount() + NR);
                G->SetColCount(G->ColCount() + NC);
                if (Texts(Snapshot(G, {})) != Whole)
                    Out << (I ? "target" : "source")
                        << ": after the undo the rows or columns set aside do not come back with their "
                           "texts\n";
                G->SetRowCount(G->RowCount() - NR);
                G->SetColCount(G->ColCount() - NC);
            }
            if (UndoneA.RowCount() == Src.RowCount() && UndoneB.RowCount() == Tgt.RowCount()) {
                U->Redo();
                uitest::PumpUntilIdle();
                Exactly(K.SameGrid ? "redone grid" : "redone source", Snapshot(A, {}), AfterA);
                if (!K.SameGrid)
                    Exactly("redone target", Snapshot(B, {}), AfterB);
            }
        }
        // A drag the target refused ends as cancelled, without OnOleDragStop.
        if (K.Payload != pLink && (Stops > 1 || (E.Lands && Stops != 1)))
            Out << "OnOleDragStop fired " << Stops << " times\n";
        if (!Errors.empty()) {
            Out << "error: " << Errors.front() << "\n";
            Errors.clear();
        }
        const std::string Found = Out.str();
        return Found.empty() ? Found
                             : K.Describe() + (E.Lands ? " (must land)\n" : " (must be refused)\n") + Found;
    }

    unsigned LandedCount = 0;
};

using conservationtest::EnvNumber;

TEST_F(DropConservation, EveryTextIsWhereItWasOrWhereItLanded)
{
    const unsigned Cases = EnvNumber("GRID_DROP_CASES", 2000), First = EnvNumber("GRID_DROP_SEED", 1);
    unsigned Failed = 0;
    ContractedRowsRemoved = 0;
    for (unsigned Seed = First; Seed < First + Cases; ++Seed) {
        const TCase K = Generate(Seed);
        const std::string Found = Run(K);
        if (!Found.empty()) {
            ADD_FAILURE() << Found;
            if (++Failed >= 5)
                break;
        }
    }
    // The cases reach both ends: many land, many are refused; some moves remove a contracted node's
    // row (any 2000 seeds in a row hold a hundred cases made for such moves, see Generate).
    if (Failed == 0) {
        if (Cases >= 2000)
            EXPECT_GT(ContractedRowsRemoved, 0u);
        EXPECT_GT(LandedCount, Cases / 4);
        EXPECT_LT(LandedCount, Cases - Cases / 10);
    }
}

} // namespace dropconservation
