#pragma once

// Round trips of a grid's whole contents over the random grid states of RandomGridStates.h: each
// trip writes a grid and reads what it wrote, into the grid itself or into another one.
//
// Read back into the writer, every real cell is where a twin grid that stayed put holds it, each
// found by its own text, and the grouping comes back: the grid shows what the twin shows, once
// both have their nodes expanded and their filters off. A format that carries what the grid hides
// is read into a fresh grid too, which must then equal the writer read back: the same cells and
// the same hidden columns and rows, by real index; and into a grid grouped alike whose headers
// hold other things, which must equal the writer read back too: a read depends on the bytes alone.
// What the program wrote into the group headers comes back from the grid's own store only.

#include "RudUvud/tests/RandomGridStates.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace readback {

// Where a trip leaves what it wrote: a file, or bytes in memory.
struct TPlace {
    std::string Path;
    std::string Bytes;
};

struct TTrip {
    const char* Name;
    std::function<void(TDidAririzEvar*, TPlace&)> Save;
    std::function<void(TDidAririzEvar*, TPlace&)> Load;
    // The binary stream carries a block's text with its base cell only: its covered cells come
    // back empty. The text formats and the workbook's sheet store leave every covered cell what
    // it held.
    bool EmptiesCovered = false;
    // The format holds the hidden columns and rows with the cells.
    bool CarriesHidden = false;
    // The read leaves the filter off (the workbook's sheet store): a sub-group laid on again takes
    // in the rows the filter hid when it was made.
    bool DropsFilter = false;
    // The trip keeps the fixed rows, columns and footers, the cursor and the row heights (the
    // workbook's sheet store): a row is given a height and the cursor before the trip.
    bool KeepsPlaces = false;
    // The read lays the grid's grouping on anew over what it read (the stream holds no row the
    // grouping made): a header shown over rows all hidden comes back hidden with them, and what
    // the program wrote into the headers is gone.
    bool GroupsAnew = false;
    // The grid's own store: the rows the grouping made come back as they were left, with what the
    // program wrote into them.
    bool KeepsGroupRows = false;
};

// Whether display row D is one a grouping made: a node or summary holding none of the data rows'
// titles (a node the program made over data rows holds its row's).
inline bool MadeRow(TDidAririzEvar* G, Integer D)
{
    return (G->IsNode(D) || G->IsSummary(D)) && std::string(G->Cells(0, D)).rfind("c0r", 0) != 0;
}

// What a program writes into the rows a grouping made: a group sum into each header, a colour on a
// header cell and a text of Mark's of its own into each header, in columns where no header holds
// a text (a header's text is its group's value, which ungrouping gives back to the rows).
inline void WriteIntoHeaders(TDidAririzEvar* G, const std::string& Mark)
{
    if (G->GroupColumn() == -1)
        return;
    std::vector<Integer> Free;
    for (Integer C = 1; C < G->ColCount(); ++C) {
        bool Empty = true;
        for (Integer D = G->FixedRows(); D < G->RowCount() - G->FixedFooters() && Empty; ++D)
            Empty = !MadeRow(G, D) || G->Cells(C, D).empty();
        if (Empty)
            Free.push_back(C);
    }
    if (Free.size() < 2)
        return;
    G->GroupSum(Free[0]);
    for (Integer D = G->FixedRows(); D < G->RowCount() - G->FixedFooters(); ++D)
        if (MadeRow(G, D)) {
            G->SetColors(G->RealColIndex(Free[1]), D, clRed);
            G->SetCells(Free[1], D, Mark + std::to_string(D));
        }
}

// The shown rows a grouping made, with the colour of each of their cells.
inline std::string HeaderLooks(TDidAririzEvar* G)
{
    std::string S;
    for (Integer D = 0; D < G->RowCount(); ++D)
        if (MadeRow(G, D)) {
            S += std::to_string(D) + ":";
            for (Integer C = 1; C < G->ColCount(); ++C)
                S += " " + std::to_string(static_cast<long long>(G->GetColors(G->RealColIndex(C), D)));
            S += "\n";
        }
    return S;
}

// The data rows of the first group of a grouped grid hidden, its header left shown: a group whose
// rows are all hidden since it was made.
inline void HideFirstGroup(TDidAririzEvar* G)
{
    if (G->GroupColumn() == -1)
        return;
    const Integer End = G->RowCount() - G->FixedFooters();
    Integer D = G->FixedRows();
    while (D < End && !MadeRow(G, D))
        ++D;
    std::vector<Integer> Rows;
    for (++D; D < End && !MadeRow(G, D); ++D)
        Rows.push_back(G->RealRowIndex(D));
    for (auto R = Rows.rbegin(); R != Rows.rend(); ++R)
        G->HideRow(*R);
}

// The first group's header hidden as well, after HideFirstGroup: what grouping anew over its
// rows all hidden makes of it.
inline void HideFirstHeader(TDidAririzEvar* G)
{
    if (G->GroupColumn() == -1)
        return;
    for (Integer D = G->FixedRows(); D < G->RowCount() - G->FixedFooters(); ++D)
        if (MadeRow(G, D)) {
            if (D + 1 >= G->RowCount() - G->FixedFooters() || MadeRow(G, D + 1))
                G->HideRow(G->RealRowIndex(D));
            return;
        }
}

// The row of a grid given a height of its own and the cursor before a trip that keeps them: the
// last shown data row, below the rows a filter or a grouping moved.
// With NewDefault the grid takes a default row height of its own first (the rows it hides keep
// the height they had).
inline void SetPlaces(TDidAririzEvar* G, bool NewDefault)
{
    if (NewDefault)
        G->SetDefaultRowHeight(G->DefaultRowHeight() + 5);
    for (Integer D = G->RowCount() - 1 - G->FixedFooters(); D >= G->FixedRows(); --D)
        if (G->Cells(0, D).rfind("c0r", 0) == 0) {
            G->SetRowHeights(D, G->DefaultRowHeight() + 17);
            G->SetRow(D);
            G->SetCol(G->ColCount() - 1);
            return;
        }
}

// The fixed counts, the default row height, the cursor (its row by the row's title) and the rows
// of a height of their own (by title).
inline std::string Places(TDidAririzEvar* G)
{
    std::string S = "fixed rows " + std::to_string(G->FixedRows()) + ", columns " +
                    std::to_string(G->FixedCols()) + ", footers " + std::to_string(G->FixedFooters()) +
                    ", default height " + std::to_string(G->DefaultRowHeight()) + ", cursor " +
                    std::string(G->Cells(0, G->Row())) + " " + std::to_string(G->Col()) + ", heights";
    for (Integer R = 0; R < G->RowCount(); ++R)
        if (G->RowHeights(R) != G->DefaultRowHeight())
            S += " " + std::string(G->Cells(0, R)) + "=" + std::to_string(G->RowHeights(R));
    return S;
}

inline int Seeds()
{
    const char* E = std::getenv("GRID_READBACK_SEEDS");
    return E ? std::max(1, std::atoi(E)) : 24;
}

// The columns and rows the grid hides, by real index, once the grouping and the filter are off:
// a row hidden under a contracted node is marked so.
inline std::string Hidden(TDidAririzEvar* G)
{
    if (G->GroupColumn() != -1)
        G->UnGroup();
    if (G->FilterActive())
        G->SetFilterActive(false);
    std::string S = "columns";
    for (Integer C = 0; C < G->TotalColCount(); ++C)
        if (G->IsHiddenColumn(C))
            S += " " + std::to_string(C);
    S += ", rows";
    for (Integer R = 0; R < G->TotalRowCount(); ++R)
        if (const TGridItem* H = G->HiddenRow(R))
            S += " " + std::to_string(R) + (H->Level == NodeHideLevel ? " (node)" : "");
    return S;
}

// Every trip over Seeds() states (at most five failing states reported). NewGrid makes a grid of
// gridstates' size on the test's form.
inline void CheckTrips(const std::vector<TTrip>& Trips, const std::function<TDidAririzEvar*()>& NewGrid,
                       const std::string& Path)
{
    int Failed = 0;
    for (int Seed = 1; Seed <= Seeds() && Failed < 5; ++Seed) {
        const gridstates::TState S = gridstates::Draw(static_cast<unsigned>(Seed));
        for (const TTrip& Trip : Trips) {
            SCOPED_TRACE("seed " + std::to_string(Seed) + ", " + Trip.Name + ": " + S.Describe());
            TPlace Place{Path, {}};
            {
                TDidAririzEvar* G = NewGrid();
                TDidAririzEvar* Twin = NewGrid();
                gridstates::Lay(G, S);
                gridstates::Lay(Twin, S);
                if (S.Grouping == 1) {
                    HideFirstGroup(G);
                    HideFirstGroup(Twin);
                    if (Trip.GroupsAnew)
                        HideFirstHeader(Twin);
                }
                // The program's writes into the headers: kept by the grid's own store, gone with a
                // grouping laid on anew (the twin never had them).
                if (Trip.KeepsGroupRows || Trip.GroupsAnew)
                    WriteIntoHeaders(G, "own ");
                if (Trip.KeepsGroupRows)
                    WriteIntoHeaders(Twin, "own ");
                if (Trip.KeepsPlaces) {
                    // Rows a filter or a contracted node hid come back shown (the filter
                    // dropped, the nodes expanded) at the height they had: the twin has no such
                    // rows to compare.
                    const bool NewDefault = !(Trip.DropsFilter && S.Filter) && S.Grouping != 3;
                    SetPlaces(G, NewDefault);
                    SetPlaces(Twin, NewDefault);
                }
                Trip.Save(G, Place);
                Trip.Load(G, Place);
                const std::string Got = gridstates::Grouping(G), Want = gridstates::Grouping(Twin);
                EXPECT_EQ(Got, Want) << "the grouping comes back";
                // The grouping's columns come back whole, so the grid shows what it showed, its
                // rows where they were; but a stream that empties covered cells loses what a block
                // over a grouping's column hid (such states are compared plain only, below), and a
                // sub-group laid on again without the filter takes in the rows the filter hid when
                // it was made.
                const bool CompareShown =
                    !(Trip.EmptiesCovered && S.Merge) && !(Trip.DropsFilter && S.Filter && S.Grouping == 2);
                const std::string GotPlaces = Trip.KeepsPlaces && CompareShown ? Places(G) : "",
                                  WantPlaces = Trip.KeepsPlaces && CompareShown ? Places(Twin) : "";
                EXPECT_EQ(GotPlaces, WantPlaces) << "fixed counts, cursor and heights come back";
                std::string GotShown, WantShown;
                if (CompareShown) {
                    GotShown = gridstates::Shown(G);
                    GotShown += HeaderLooks(G);
                    WantShown = gridstates::Shown(Twin);
                    WantShown += HeaderLooks(Twin);
                }
                EXPECT_EQ(GotShown, WantShown) << "the grid shows what it showed";
                // A trip that empties covered cells must have emptied them.
                const std::string GotCells = gridstates::Plain(G);
                gridstates::Plain(Twin);
                const std::string WantCells = gridstates::Plain(Twin, !Trip.EmptiesCovered);
                EXPECT_EQ(GotCells, WantCells);
                Failed +=
                    Got != Want || GotPlaces != WantPlaces || GotShown != WantShown || GotCells != WantCells;
                G->Free();
                Twin->Free();
            }
            if (Trip.GroupsAnew && Trip.CarriesHidden) {
                // The same bytes read into the writer, whose first header stands shown over rows
                // all hidden and whose headers hold what the program wrote, and into a grid grouped
                // alike whose headers hold other things: the read depends on the bytes alone, so
                // both grids come out the same.
                TDidAririzEvar* G = NewGrid();
                TDidAririzEvar* Other = NewGrid();
                gridstates::Lay(G, S);
                gridstates::Lay(Other, S);
                if (S.Grouping == 1)
                    HideFirstGroup(G);
                WriteIntoHeaders(G, "own ");
                WriteIntoHeaders(Other, "other ");
                Trip.Save(G, Place);
                Trip.Load(G, Place);
                Trip.Load(Other, Place);
                const std::string Got = gridstates::Grouping(Other), Want = gridstates::Grouping(G);
                EXPECT_EQ(Got, Want) << "read into a grid grouped alike";
                std::string GotShown = gridstates::Shown(Other), WantShown = gridstates::Shown(G);
                GotShown += HeaderLooks(Other);
                WantShown += HeaderLooks(G);
                EXPECT_EQ(GotShown, WantShown) << "read into a grid grouped alike, holding other headers";
                const std::string GotCells = gridstates::Plain(Other), WantCells = gridstates::Plain(G);
                EXPECT_EQ(GotCells, WantCells) << "read into a grid grouped alike";
                Failed += Got != Want || GotShown != WantShown || GotCells != WantCells;
                G->Free();
                Other->Free();
            }
            if (!Trip.CarriesHidden)
                continue;
            // Written with the fixed cells, so that the fresh grid gets every cell the writer has.
            TDidAririzEvar* G = NewGrid();
            TDidAririzEvar* Fresh = NewGrid();
            gridstates::Lay(G, S);
            G->SetIncludeFixedCells(true);
            Fresh->SetIncludeFixedCells(true);
            Trip.Save(G, Place);
            Trip.Load(G, Place);
            Trip.Load(Fresh, Place);
            const std::string GotHidden = Hidden(Fresh), WantHidden = Hidden(G);
            EXPECT_EQ(GotHidden, WantHidden)
                << "read into another grid, the same columns and rows are hidden";
            const std::string GotCells = gridstates::Plain(Fresh), WantCells = gridstates::Plain(G);
            EXPECT_EQ(GotCells, WantCells) << "read into another grid";
            Failed += GotHidden != WantHidden || GotCells != WantCells;
            G->Free();
            Fresh->Free();
        }
    }
}

} // namespace readback
