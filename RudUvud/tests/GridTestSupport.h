#pragma once

// A headless form to put grids on, and helpers shared by the grid tests.

// The state blocks the tests look into through the grid's accessors.
#include "RudUvud/core/GridCoreState.h"
#include "RudUvud/core/RudUvud.h"
#include "RudUvud/edit/GridEditState.h"
#include "RudUvud/edit/GridPaintState.h"
#include "platform/forms/Forms.h"
#include "platform/testing/Harness.h"

#include <cstdlib>
#include <string>

namespace gridtest {

// One headless application for the whole test binary; each test gets a fresh form.
inline TForm* NewForm()
{
    static bool Started = [] {
        uitest::Start();
        return true;
    }();
    (void)Started;
    TForm* F = New<TForm>(Application);
    F->SetBounds(0, 0, 800, 600);
    F->Show();
    uitest::PumpUntilIdle();
    return F;
}

// A grid shown on its own form; the form owns it.
inline TDidAririzEvar* NewShownGrid(TForm* Form, Integer Cols = 5, Integer Rows = 10)
{
    TDidAririzEvar* G = New<TDidAririzEvar>(Form);
    G->SetParent(Form);
    G->SetBounds(0, 0, 600, 400);
    G->SetColCount(Cols);
    G->SetRowCount(Rows);
    uitest::PumpUntilIdle();
    return G;
}

// A shown grid for grouping: one fixed row holding the titles "h0", "h1", ..., DataRows rows
// below it whose cells hold Text(C, R), and no sort before grouping.
template <class F> TDidAririzEvar* TitledGrid(TForm* Form, Integer Cols, Integer DataRows, F Text)
{
    TDidAririzEvar* G = NewShownGrid(Form, Cols, DataRows + 1);
    G->SetFixedRows(1);
    G->SortSettings()->AutoSortForGrouping = false;
    for (Integer C = 0; C < Cols; ++C)
        G->SetCells(C, 0, "h" + std::to_string(C));
    for (Integer R = 1; R <= DataRows; ++R)
        for (Integer C = 0; C < Cols; ++C)
            G->SetCells(C, R, Text(C, R));
    return G;
}

} // namespace gridtest
