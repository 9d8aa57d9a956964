// A grid whose own drag loop a test can start, and a drag of a selection from one grid to a cell of
// another (or the same) through that loop, scripted as the desktop's drag would run it.
#pragma once

#include "RudUvud/exchange/GridSettings.h"
#include "RudUvud/tests/GridTestSupport.h"

#include "platform/testing/DragScript.h"
#include "platform/testing/ExceptionGuard.h"
#include "platform/win/Automation.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace dragtest {

class TMoveGrid : public TDidAririzEvar {
public:
    using TDidAririzEvar::OleDragStart;
    using TDidAririzEvar::TDidAririzEvar;
};

// A test of drags between grids on one form: OLE started for it, and the errors the program would
// show collected in Errors.
class TDragTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Form = gridtest::NewForm();
        OleInitialize(nullptr);
        OwnErrors.emplace([this](TObject*, const Exception& E) { Errors.push_back(E.Message()); });
    }
    void TearDown() override
    {
        uitest::EndDragScript();
        OwnErrors.reset();
        Form->Free();
        OleUninitialize();
    }

    // A grid on the form at Left, Cols by Rows cells of 40 by 20 pixels, each holding Prefix
    // followed by "<col>r<row>", that edits, drags its cells (no picture of them) and takes drops.
    template <class TGrid>
    TGrid* PlaceGrid(Integer Left, Integer Cols, Integer Rows, const std::string& Prefix = "c")
    {
        auto* G = New<TGrid>(Form);
        G->SetParent(Form);
        G->SetBounds(Left, 0, 380, 300);
        G->SetDefaultColWidth(40);
        G->SetDefaultRowHeight(20);
        G->SetColCount(Cols);
        G->SetRowCount(Rows);
        for (Integer R = 0; R < Rows; ++R)
            for (Integer C = 0; C < Cols; ++C)
                G->SetCells(C, R, Prefix + std::to_string(C) + "r" + std::to_string(R));
        G->SetOptions(G->Options() + TGridOptions{goEditing});
        TDragDropSettings& DD = *G->DragDropSettings();
        DD.OleDropSource = true;
        DD.SetShowCells(false);
        DD.SetOleDropTarget(true);
        return G;
    }

    TForm* Form = nullptr;
    std::vector<std::string> Errors;
    std::optional<uitest::ApplicationExceptionsTo> OwnErrors;
};

// The middle of the display cell (C, R) in screen coordinates.
inline TPoint CellPoint(TDidAririzEvar* G, Integer C, Integer R)
{
    const TRect Rc = G->CellRect(C, R);
    return G->ClientToScreen(TPoint{(Rc.Left + Rc.Right) / 2, (Rc.Top + Rc.Bottom) / 2});
}

// Another program's drag of D entering G, moving to the screen point P and dropping there, copy or
// move allowed, with the keys held; the effect the target answers.
inline DWORD DropFromOutside(TDidAririzEvar* G, IDataObject* D, TPoint P, DWORD Keys)
{
    IDropTarget* Target = FindDropTarget(G->Handle());
    DWORD Ef = DROPEFFECT_COPY | DROPEFFECT_MOVE;
    Target->DragEnter(D, Keys, POINTL{P.X, P.Y}, &Ef);
    Ef = DROPEFFECT_COPY | DROPEFFECT_MOVE;
    Target->DragOver(Keys, POINTL{P.X, P.Y}, &Ef);
    Ef = DROPEFFECT_COPY | DROPEFFECT_MOVE;
    Target->Drop(D, Keys, POINTL{P.X, P.Y}, &Ef);
    return Ef;
}

// A DROPFILES block of narrow names, as a file manager offers files.
inline std::vector<std::uint8_t> FileList(const std::vector<std::string>& Names)
{
    std::vector<std::uint8_t> B(20, 0);
    B[0] = 20;
    for (const std::string& N : Names) {
        B.insert(B.end(), N.begin(), N.end());
        B.push_back(0);
    }
    B.push_back(0);
    return B;
}

// Drags the selection S of A by the grid's own drag loop and drops it on the display cell
// (DropCol, DropRow) of B; the effect the source heard. The pointer is let go where that cell was
// when the drag began: a drag over the half-shown last row or column scrolls B on its way, so the
// drop may land on another cell. Landed, when given, receives the display cell of B the pointer was
// last over (-1, -1 if none).
inline DWORD Drag(TMoveGrid* A, TGridRect S, TMoveGrid* B, Integer DropCol, Integer DropRow,
                  TGridCoord* Landed = nullptr)
{
    A->SetSelection(S);
    S = A->Selection();
    DWORD Effect = DROPEFFECT_NONE;
    A->OnOleDragStop = [&](TObject*, Integer Ef) { Effect = static_cast<DWORD>(Ef); };
    // The cell under the drop point as B shows it after each move over it (its scrolling done).
    TGridCoord Over{-1, -1};
    const TOleDragOverEvent Hook = B->OnOleDragOver;
    const TPoint DropAt = CellPoint(B, DropCol, DropRow);
    B->OnOleDragOver = [&](TObject* Sender, Integer ARow, Integer ACol, bool& Allow) {
        B->ScreenToCell(DropAt, Over.X, Over.Y);
        if (Hook)
            Hook(Sender, ARow, ACol, Allow);
    };
    const TPoint At = CellPoint(B, DropCol, DropRow), O = B->ClientToScreen(TPoint{0, 0});
    const TPoint From = CellPoint(A, S.Left, S.Top), AO = A->ClientToScreen(TPoint{0, 0});
    uitest::ScriptDrag({{A->Handle(), From.X - AO.X + 3, From.Y - AO.Y, 0u},
                        {B->Handle(), At.X - O.X, At.Y - O.Y, 0u},
                        {B->Handle(), At.X - O.X, At.Y - O.Y, 0u, uitest::DragAction::Release}});
    uitest::MouseDown(A->Handle(), From.X - AO.X, From.Y - AO.Y);
    A->SetOptions(A->Options() + TGridOptions{goEditing});
    A->SetSelection(S);
    A->OleDragStart(S.Left, S.Top, From.X - AO.X, From.Y - AO.Y);
    uitest::EndDragScript();
    uitest::PumpUntilIdle();
    A->OnOleDragStop = nullptr;
    B->OnOleDragOver = Hook;
    if (Landed)
        *Landed = Over;
    return Effect;
}

} // namespace dragtest
