// A grid's whole life under the sanitizers: every record is freed exactly once, wherever it was
// when the grid went (hidden rows, rows beyond the counts, slots sharing one record).

#include "RudUvud/tests/GridTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

TEST(GridLifecycle, CreateConfigureFillResizeDestroy)
{
    TForm* F = gridtest::NewForm();
    TDidAririzEvar* G = gridtest::NewShownGrid(F, 6, 100);
    G->MouseActions()->SetDisjunctRowSelect(true);
    G->PrintSettings()->TitleLines()->Add("title");
    for (Integer R = 0; R < 100; ++R)
        for (Integer C = 0; C < 6; ++C) {
            G->SetCellEx(C, R, "x");
            if ((R + C) % 3 == 0)
                G->GetCellProperties(C, R)->SetFontColor(0xFF);
        }
    G->MergeCells(1, 1, 2, 2);
    G->HideRows(10, 20);
    G->HideRowList({3, 4, 5});
    G->HideColumn(2);
    G->CopyRows(30, 31); // two slots, one record
    G->SetRowSelect(50, true);
    G->SetRowCount(40); // records of the cut rows stay with the grid
    G->SetColCount(3);
    G->SetBounds(0, 0, 300, 200);
    uitest::PumpUntilIdle();
    EXPECT_GT(G->LiveRecordCount(), 0u);
    F->Free(); // the sanitizers report any leak or double free at this point or at exit
    uitest::PumpUntilIdle();
}

TEST(GridLifecycle, TwoGridsOnOneFormGoInAnyOrder)
{
    TForm* F = gridtest::NewForm();
    int UserResizes = 0;
    F->OnResize = [&](TObject*) { ++UserResizes; };
    auto* A = New<TDidAririzEvar>(F);
    auto* B = New<TDidAririzEvar>(F);
    A->Free(); // the first grid goes first: the form must not call into it afterwards
    F->SetBounds(0, 0, 700, 500);
    uitest::PumpUntilIdle();
    B->Free();
    F->SetBounds(0, 0, 720, 520);
    uitest::PumpUntilIdle();
    EXPECT_GE(UserResizes, 2) << "the application's own handler keeps being called";
    F->Free();
}

// The form's own resize handler, known again by its type once every grid has gone.
struct TCountResizes {
    int* Count;
    void operator()(TObject*) const { ++*Count; }
};

// Grids made and freed on one form by the thousand, in any order, leave the form's resize as they
// found it: the grids still there follow the form, the form's own handler runs once per resize,
// and once the last grid has gone the form calls its own handler directly again.
TEST(GridLifecycle, GridsMadeAndFreedOnAFormLeaveNoLinkInItsResize)
{
    struct TCase {
        const char* Name;
        int Grids;
        bool NewestFirst; // freed newest first, else oldest first
        int Stride;       // every Stride-th grid freed in a first pass, the rest in a second
    } Cases[] = {
        {"oldest first", 1000, false, 1},
        {"newest first", 200, true, 1},
        {"every third first, from the middle of the chain", 200, false, 3},
    };
    for (const TCase& K : Cases) {
        const int Grids = K.Grids;
        SCOPED_TRACE(K.Name);
        TForm* F = gridtest::NewForm();
        int Resizes = 0;
        F->OnResize = TCountResizes{&Resizes};
        // Three grids stay while the others go: the first made, one in the middle, the last.
        std::vector<TDidAririzEvar*> Made, Kept;
        for (int I = 0; I < Grids; ++I) {
            auto* G = New<TDidAririzEvar>(F);
            if (I == 0 || I == Grids / 2 || I == Grids - 1) {
                G->SetParent(F);
                G->SetBounds(0, 0, 300, 200);
                G->SetSizeWithForm(true);
                Kept.push_back(G);
            } else {
                Made.push_back(G);
            }
        }
        if (K.NewestFirst)
            std::reverse(Made.begin(), Made.end());
        for (int Pass = 0; Pass < 2; ++Pass)
            for (size_t I = 0; I < Made.size(); ++I)
                if ((I % static_cast<size_t>(K.Stride) == 0) == (Pass == 0)) {
                    Made[I]->Free();
                    Made[I] = nullptr;
                }
        F->SetBounds(0, 0, 900, 650);
        uitest::PumpUntilIdle();
        EXPECT_EQ(Resizes, 1) << "the form's own handler runs once per resize";
        for (TDidAririzEvar* G : Kept)
            EXPECT_EQ(G->Width(), 400) << "a grid that stays follows the form";
        // The middle one goes, then the others.
        Kept[1]->Free();
        F->SetBounds(0, 0, 950, 650);
        uitest::PumpUntilIdle();
        EXPECT_EQ(Resizes, 2);
        EXPECT_EQ(Kept[0]->Width(), 450);
        EXPECT_EQ(Kept[2]->Width(), 450);
        Kept[2]->Free();
        Kept[0]->Free();
        EXPECT_NE(F->OnResize.target<TCountResizes>(), nullptr)
            << "the form calls its own handler again, through no link of a grid gone";
        F->SetBounds(0, 0, 800, 600);
        uitest::PumpUntilIdle();
        EXPECT_EQ(Resizes, 3);
        F->Free();
    }
}

TEST(GridLifecycle, WindowStartsTheGridTimer)
{
    TForm* F = gridtest::NewForm();
    TDidAririzEvar* G = gridtest::NewShownGrid(F);
    EXPECT_EQ(G->GridTimerId(), 111u);
    // Its ticks are not taken by the platform grid for its auto-scroll.
    G->SetSelection(TGridRect{2, 2, 2, 2});
    uitest::AdvanceTime(1600);
    EXPECT_EQ(G->Selection(), (TGridRect{2, 2, 2, 2}));
    F->Free();
}

TEST(GridLifecycle, AssignCopiesSettingsSizesAndCells)
{
    TForm* F = gridtest::NewForm();
    auto* A = New<TDidAririzEvar>(F);
    auto* B = New<TDidAririzEvar>(F);
    A->SetRowCount(30);
    A->SetRowHeights(25, 40);
    A->SetColWidths(2, 90);
    A->SetCells(2, 25, "far");
    A->Navigation()->AllowInsertRow = true;
    B->Assign(A);
    EXPECT_EQ(B->RowCount(), 30);
    EXPECT_EQ(B->RowHeights(25), 40);
    EXPECT_EQ(B->ColWidths(2), 90);
    EXPECT_EQ(B->Cells(2, 25), "far");
    EXPECT_TRUE(B->Navigation()->AllowInsertRow);
    B->Assign(B->PrintSettings()); // another class: ignored
    EXPECT_EQ(B->RowCount(), 30);
    F->Free();
}

// The form's own resize handler may free a grid of the form, the one whose link called it or
// another on the chain: the resize goes on without touching the grid gone, the other grids follow
// the form, and the handler runs once.
TEST(GridLifecycle, FormsResizeHandlerFreesAGridOfTheForm)
{
    struct TCase {
        const char* Name;
        int Grids;
        int Freed; // the index, in the order made, of the grid the handler frees
    } Cases[] = {
        {"the only grid", 1, 0},
        {"the oldest of two, whose link called the handler", 2, 0},
        {"the newest of two, whose link the form called", 2, 1},
        {"the middle one of three", 3, 1},
    };
    for (const TCase& K : Cases) {
        SCOPED_TRACE(K.Name);
        TForm* F = gridtest::NewForm();
        int Resizes = 0;
        TDidAririzEvar* ToFree = nullptr;
        // The form's own handler, under the grids' links.
        F->OnResize = [&Resizes, &ToFree](TObject*) {
            ++Resizes;
            if (TDidAririzEvar* G = ToFree) {
                ToFree = nullptr;
                G->Free();
            }
        };
        std::vector<TDidAririzEvar*> Grids;
        for (int I = 0; I < K.Grids; ++I) {
            auto* G = New<TDidAririzEvar>(F);
            G->SetParent(F);
            G->SetBounds(0, 0, 300, 200);
            G->SetSizeWithForm(true);
            Grids.push_back(G);
        }
        ToFree = Grids[static_cast<size_t>(K.Freed)];
        F->SetBounds(0, 0, 900, 650);
        uitest::PumpUntilIdle();
        EXPECT_EQ(Resizes, 1);
        EXPECT_EQ(ToFree, nullptr) << "the handler ran and freed the grid";
        for (int I = 0; I < K.Grids; ++I)
            if (I != K.Freed)
                EXPECT_EQ(Grids[static_cast<size_t>(I)]->Width(), 400) << "grid " << I << " follows the form";
        F->SetBounds(0, 0, 950, 650);
        uitest::PumpUntilIdle();
        EXPECT_EQ(Resizes, 2);
        F->Free();
    }
}

} // namespace
