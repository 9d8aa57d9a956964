// A grid whose own drag loop a test can start, and a drag of a selection from one grid to a cell of
// another (or the same) through that loop, scripted as the desktop's drag would run it.
#pragma once

#include "RudUvud/tests/GridTestSupport.h"

#include "platform/testing/DragScript.h"
#include "platform/win/Automation.h"

namespace dragtest {

class TMoveGrid : public TDidAririzEvar {
public:
    using TDidAririzEvar::OleDragStart;
    using TDidAririzEvar::TDidAririzEvar;
};

// The middle of the display cell (C, R) in screen coordinates.
inline TPoint CellPoint(TDidAririzEvar* G, Integer C, Integer R)
{
    const TRect Rc = G->CellRect(C, R);
    return G->ClientToScreen(TPoint{(Rc.Left + Rc.Right) / 2, (Rc.Top + Rc.Bottom) / 2});
}

// Drags the selection S of A by the grid's own drag loop and drops it on the display cell
// (DropCol, DropRow) of B; the effect the source heard.
inline DWORD Drag(TMoveGrid* A, TGridRect S, TMoveGrid* B, Integer DropCol, Integer DropRow)
{
    A->SetSelection(S);
    S = A->Selection();
    DWORD Effect = DROPEFFECT_NONE;
    A->OnOleDragStop = [&](TObject*, Integer Ef) { Effect = static_cast<DWORD>(Ef); };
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
    return Effect;
}

} // namespace dragtest
