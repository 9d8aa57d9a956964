// The two numberings of rows and columns as types: neither turns into the other nor into or from a
// plain number by itself, and the functions that take a cell or a rectangle refuse, at compile
// time, a cell of the wrong numbering. The written-out conversions follow hidden columns.

#include "RudUvud/tests/GridTestSupport.h"

#include <gtest/gtest.h>

#include <type_traits>
#include <vector>

namespace {

// Neither numbering converts by itself, in either direction or from a plain number.
template <class A, class B>
constexpr bool Apart = !std::is_convertible_v<A, B> && !std::is_convertible_v<B, A>;
static_assert(Apart<TDisplCol, TRealCol> && Apart<TDisplRow, TRealRow>);
static_assert(Apart<TDisplCol, TDisplRow> && Apart<TRealCol, TDisplRow>);
static_assert(Apart<Integer, TDisplCol> && Apart<Integer, TRealCol> && Apart<Integer, TDisplRow> &&
              Apart<Integer, TRealRow>);
static_assert(!std::is_constructible_v<TRealCol, TDisplCol> && !std::is_constructible_v<TDisplCol, TRealCol>);
static_assert(!std::is_constructible_v<TDisplRow, TRealRow> && !std::is_constructible_v<TRealRow, TDisplRow>);
static_assert(Apart<TStoredCell, TDisplCell>);
template <class Cell, class C, class R> constexpr bool Builds = requires(C Col, R Row)
{
    Cell{Col, Row};
};
static_assert(Builds<TStoredCell, TRealCol, TDisplRow> && !Builds<TStoredCell, TDisplCol, TDisplRow> &&
              !Builds<TStoredCell, Integer, Integer>);
static_assert(Builds<TDisplCell, TDisplCol, TDisplRow> && !Builds<TDisplCell, TRealCol, TDisplRow>);
// Steps keep the numbering.
static_assert(std::is_same_v<decltype(TDisplCol(1) + 1), TDisplCol>);
static_assert(std::is_same_v<decltype(TRealCol(3) - TRealCol(1)), Integer>);
static_assert(!std::is_invocable_v<std::minus<>, TRealCol, TDisplCol>);

// The grid's own functions that take a cell, asked with either numbering from a class that may
// call them.
class TProbe : public TDidAririzEvar {
public:
    template <class Cell, class P = TProbe>
    static constexpr bool Lands = requires(P& G, std::vector<typename P::TDropCell>& V, Cell At, TGridRect& A)
    {
        G.LandDrop(V, 1, 1, At, typename P::TDropWay{}, A);
    };
    template <class Cell, class P = TProbe> static constexpr bool Takes = requires(P& G, Cell At)
    {
        G.TakesArrivingCell(At, false, false);
    };
    template <class Cell, class P = TProbe>
    static constexpr bool Places = requires(P& G, TStreamCell& S, Cell At)
    {
        G.PlaceStreamCell(S, At);
    };
    template <class Cell, class P = TProbe> static constexpr bool Drags = requires(P& G, Cell At)
    {
        G.BeginCellDrag(At);
    };
    template <class Cell, class P = TProbe> static constexpr bool Clears = requires(P& G, Cell At)
    {
        G.ClearRect(At, At);
    };
    template <class Cell, class P = TProbe> static constexpr bool ClearsProps = requires(P& G, Cell At)
    {
        G.ClearPropRect(At, At);
    };
    template <class Cell, class P = TProbe> static constexpr bool Merged = requires(P& G, Cell At)
    {
        G.IsMergedCell(At);
    };
    // The read-only query, the cell texts and the base-cell check by stored cell.
    template <class Cell, class P = TProbe>
    static constexpr bool AsksReadOnly = requires(P& G, Cell At, bool& B)
    {
        G.GetCellReadOnly(At, B);
    };
    template <class Cell, class P = TProbe> static constexpr bool Texts = requires(P& G, Cell At)
    {
        G.SetGridCell(At, G.GetGridCell(At));
        G.SetCellEx(At, G.GetCellEx(At));
    };
    template <class Cell, class P = TProbe> static constexpr bool IsBase = requires(P& G, Cell At)
    {
        G.IsBaseCell(At);
    };
    template <class C, class R, class P = TProbe>
    static constexpr bool Protects = requires(P& G, C Col, R Row)
    {
        G.IsProtectedCell(Col, Row);
    };
    template <class C, class R, class P = TProbe>
    static constexpr bool Editable = requires(P& G, C Col, R Row)
    {
        G.IsEditable(Col, Row);
    };
    template <class Cell, class P = TProbe>
    static constexpr bool Typed = requires(P& G, Cell At, AnsiString& S)
    {
        G.TypedText(At, S);
    };
    template <class Cell, class P = TProbe> static constexpr bool Leaves = requires(P& G, Cell At)
    {
        G.EditAllowsLeaving(At);
    };
    template <class Cell, class P = TProbe> static constexpr bool Done = requires(P& G, Cell At)
    {
        G.DoneEditing(At);
    };
    template <class Cell, class P = TProbe> static constexpr bool Tab = requires(P& G, Cell At)
    {
        G.CellAcceptsTab(At);
    };
    template <class Cell, class P = TProbe> static constexpr bool Radio = requires(P& G, Cell At)
    {
        G.HandleRadioClick(At, 0, 0);
    };
    template <class Cell, class P = TProbe> static constexpr bool SavesLoads = requires(P& G, Cell At)
    {
        G.SaveCell(At);
        G.LoadCell(At, AnsiString());
    };
    template <class R, class P = TProbe> static constexpr bool InsertsRows = requires(P& G, R Row)
    {
        G.InsertRows(Row, 1);
    };
    template <class R, class P = TProbe> static constexpr bool RemovesRows = requires(P& G, R Row)
    {
        G.RemoveRows(Row, 1);
        G.RemoveRowsEx(Row, 1);
        G.RemoveRowsInternal(Row, 1);
    };
    template <class C, class P = TProbe> static constexpr bool EditsCols = requires(P& G, C Col)
    {
        G.InsertCols(Col, 1);
        G.RemoveCols(Col, 1);
    };
    template <class R, class P = TProbe> static constexpr bool MarksShown = requires(P& G, R Row)
    {
        G.MarkShownRow(Row, true);
        G.RowMarkShown(Row);
        G.RowSelectedShown(Row);
    };
    template <class Cell, class P = TProbe> static constexpr bool Updates = requires(P& G, Cell At)
    {
        G.UpdateCell(At);
    };
    template <class C, class P = TProbe> static constexpr bool ToReal = requires(P& G, C Col)
    {
        G.RealCol(Col);
    };
    template <class C, class P = TProbe> static constexpr bool ToDispl = requires(P& G, C Col)
    {
        G.DisplCol(Col);
    };
};

// Display cells where the drop plans, stored cells where it writes and empties.
static_assert(TProbe::Lands<TDisplCell> && !TProbe::Lands<TStoredCell> && !TProbe::Lands<TPoint>);
static_assert(TProbe::Takes<TDisplCell> && !TProbe::Takes<TStoredCell>);
static_assert(TProbe::Places<TStoredCell> && !TProbe::Places<TDisplCell>);
static_assert(TProbe::Drags<TStoredCell> && !TProbe::Drags<TDisplCell>);
static_assert(TProbe::Clears<TStoredCell> && !TProbe::Clears<TDisplCell>);
static_assert(TProbe::ClearsProps<TStoredCell> && !TProbe::ClearsProps<TDisplCell>);
static_assert(TProbe::Merged<TStoredCell> && !TProbe::Merged<TDisplCell>);
static_assert(TProbe::AsksReadOnly<TStoredCell> && !TProbe::AsksReadOnly<TDisplCell>);
static_assert(TProbe::Texts<TStoredCell> && !TProbe::Texts<TDisplCell>);
static_assert(TProbe::IsBase<TStoredCell> && !TProbe::IsBase<TDisplCell>);
static_assert(TProbe::Protects<TRealCol, TDisplRow> && !TProbe::Protects<TDisplCol, TDisplRow> &&
              !TProbe::Protects<Integer, Integer>);
static_assert(TProbe::Editable<TRealCol, TDisplRow> && !TProbe::Editable<TDisplCol, TDisplRow> &&
              !TProbe::Editable<TRealCol, TRealRow>);
// The editing part: the edit's stored cell, the display cells the cursor and Tab go to.
static_assert(TProbe::Typed<TStoredCell> && !TProbe::Typed<TDisplCell>);
static_assert(TProbe::Leaves<TDisplCell> && !TProbe::Leaves<TStoredCell>);
static_assert(TProbe::Done<TStoredCell> && !TProbe::Done<TDisplCell>);
static_assert(TProbe::Tab<TDisplCell> && !TProbe::Tab<TStoredCell>);
static_assert(TProbe::Radio<TStoredCell> && !TProbe::Radio<TDisplCell>);
static_assert(TProbe::ToReal<TDisplCol> && !TProbe::ToReal<TRealCol> && !TProbe::ToReal<Integer>);
static_assert(TProbe::ToDispl<TRealCol> && !TProbe::ToDispl<TDisplCol>);

// A changed cell's footer is recalculated by its stored cell.
static_assert(TProbe::Updates<TStoredCell> && !TProbe::Updates<TDisplCell> && !TProbe::Updates<TPoint>);
// Files read and write cells by stored cell.
static_assert(TProbe::SavesLoads<TStoredCell> && !TProbe::SavesLoads<TDisplCell>);
// Row and column edits by display row and display column (the plain forms stay for programs).
static_assert(TProbe::InsertsRows<TDisplRow> && !TProbe::InsertsRows<TRealRow>);
static_assert(TProbe::RemovesRows<TDisplRow> && !TProbe::RemovesRows<TRealRow>);
static_assert(TProbe::EditsCols<TDisplCol> && !TProbe::EditsCols<TRealCol>);
// Marks of shown rows are set and read by display row; the grid finds the row they are kept by.
static_assert(TProbe::MarksShown<TDisplRow> && !TProbe::MarksShown<TRealRow>);

// Lists of rows say their numbering: neither list turns into the other or comes from plain
// numbers by itself, and the row tables take each list only in its own numbering.
static_assert(Apart<TDisplRowList, TRealRowList>);
static_assert(!std::is_convertible_v<const std::vector<Integer>&, TDisplRowList> &&
              !std::is_convertible_v<const std::vector<Integer>&, TRealRowList>);
template <class D, class R> constexpr bool OpensRows = requires(TGridRowTables& T, D Displ, R Real)
{
    T.InsertedAt(Displ, Real, 0, false);
    T.RemovedAt(Displ, Real, 0, false);
};
static_assert(OpensRows<TDisplRowList, TRealRowList> && !OpensRows<TRealRowList, TDisplRowList> &&
              !OpensRows<TDisplRowList, TDisplRowList>);
template <class D> constexpr bool HidesRows = requires(TGridRowTables& T, D Displ, std::vector<TGridItem>& E)
{
    T.Hid(Displ, std::move(E), false);
    T.Showing(Displ, E, false);
};
static_assert(HidesRows<TDisplRowList> && !HidesRows<TRealRowList> && !HidesRows<std::vector<Integer>>);
// A mark is set by the numbering the caller names, never by a plain number.
template <class R> constexpr bool SetsMark = requires(TGridRowTables& T, R Row)
{
    T.SetMark(Row, true);
};
static_assert(SetsMark<TRealRow> && SetsMark<TDisplRow> && !SetsMark<Integer>);
// The disjunct cells are listed by display cell and come back as display cells; only the grouping,
// which keeps them by real row, names a real column and a real row.
template <class Cell> constexpr bool ListsCells = requires(TSelectedCellList& L, Cell At)
{
    L.Add(At);
    L.Remove(At);
    L.Contains(At);
};
static_assert(ListsCells<TDisplCell> && !ListsCells<TStoredCell> && !ListsCells<TPoint>);
static_assert(std::is_same_v<decltype(std::declval<TSelectedCellList&>().At(0)), TDisplCell>);
template <class C, class R> constexpr bool AddsReal = requires(TSelectedCellList& L, C Col, R Row)
{
    L.AddReal(Col, Row);
    L.RealRowsIn(Col);
};
static_assert(AddsReal<TRealCol, TRealRow> && !AddsReal<TDisplCol, TRealRow> &&
              !AddsReal<TRealCol, TDisplRow> && !AddsReal<Integer, Integer>);
static_assert(std::is_same_v<decltype(std::declval<TSelectedCellList&>().RealRowsIn(TRealCol(0))),
                             std::vector<TRealRow>>);

TEST(GridIndexTest, ConversionsFollowHiddenColumnsAndRows)
{
    TForm* Form = gridtest::NewForm();
    TDidAririzEvar* G = gridtest::NewShownGrid(Form);
    G->SetColCount(6);
    G->SetRowCount(8);
    G->HideColumn(1);
    G->HideColumn(3);
    G->HideRow(2);
    // Display columns 0..3 are real columns 0, 2, 4, 5.
    const Integer Real[] = {0, 2, 4, 5};
    for (Integer D = 0; D < 4; ++D) {
        EXPECT_EQ(G->RealCol(TDisplCol(D)), TRealCol(Real[D])) << D;
        EXPECT_EQ(G->DisplCol(TRealCol(Real[D])), TDisplCol(D)) << D;
    }
    // Display rows 2.. are real rows 3..
    EXPECT_EQ(G->RealRow(TDisplRow(1)), TRealRow(1));
    EXPECT_EQ(G->RealRow(TDisplRow(2)), TRealRow(3));
    EXPECT_EQ(G->DisplRow(TRealRow(4)), TDisplRow(3));
    Form->Free();
}

} // namespace
