// Cells and columns leaving the grid by OLE drag: the press on selected cells that arms a drag,
// the move that starts it (a veto turns the press into a selection), the column drag with the
// floating move button, the cell drag with text, RTF slot and optional cell stream, and what a
// move does to the source afterwards. Also the translucent picture of cells that follows the
// mouse (SelectionToForm).

#include "RudUvud/core/RudUvud.h"

#include "RudUvud/core/GridCoreState.h"
#include "RudUvud/edit/GridEditState.h"
#include "RudUvud/edit/GridPaintState.h"
#include "RudUvud/exchange/ClipboardText.h"

#include "platform/forms/ExtCtrlsPanels.h"
#include "platform/forms/Forms.h"
#include "platform/rtl/Guards.h"

#include <algorithm>
#include <memory>

namespace {

// The picture lets the mouse through: the window under the pointer, and a drop target of
// another program beneath the picture, are found as if it were not there.
class TDragPictureForm : public TForm {
public:
    using TForm::TForm;

protected:
    void CreateParams(TCreateParams& Params) override
    {
        TForm::CreateParams(Params);
        Params.ExStyle |= WS_EX_TRANSPARENT;
    }
};

} // namespace

void TDidAririzEvar::FreeDragImageForm()
{
    TForm* F = FDragImageForm;
    FDragImageForm = nullptr;
    if (F)
        F->Free();
}

bool TDidAririzEvar::EnhRowColMove() const
{
    return FCore.EnhRowColMove;
}

void TDidAririzEvar::SetEnhRowColMove(bool Value)
{
    FCore.EnhRowColMove = Value;
}

bool TDidAririzEvar::ArmOleDrag(Integer ACol, Integer ARow, Integer X, Integer Y, TMouseButton Button,
                                TShiftState Shift)
{
    TMouseActions& MA = *MouseActions();
    const Integer RC = RemapCol(ACol);
    const bool InFixedRows = ARow < FixedRows();
    if (!(IsSelected(ACol, ARow) || (InFixedRows && !FCore.EnhRowColMove)))
        return false;
    if (Options().Contains(goEditing) || HasButton(RC, ARow) || HasCheckBox(RC, ARow) ||
        !DragDropSettings()->OleDropSource)
        return false;
    if ((MA.ColSelect || MA.AllSelect) && InFixedRows)
        return false;
    if (ACol < FixedCols())
        return false;
    const TRect R = CellRect(ACol, ARow);
    if (!(X - R.Left >= 4 && R.Right - X >= 4) && Options().Contains(goColSizing))
        return false;
    if (CanFocus())
        SetFocus();
    if (OnMouseDown)
        OnMouseDown(this, Button, Shift, X, Y);
    FEdit.Input.DragArmed = true;
    if (OnClickCell)
        OnClickCell(this, ARow, ACol);
    return true;
}

bool TDidAririzEvar::ArmedDragClick(Integer ACol, Integer ARow, Integer X, Integer Y, TShiftState Shift)
{
    TGridInputState& In = FEdit.Input;
    if (!In.DragArmed)
        return false;
    In.DragArmed = false;
    if (ACol < FixedCols() || ARow < FixedRows())
        return false;
    TMouseActions& MA = *MouseActions();
    if (MA.DisjunctRowSelect() && DragDropSettings()->OleDropSource) {
        if (Shift.Contains(ssCtrl) || MA.DisjunctRowSelectNoCtrl) {
            MarkShownRow(TDisplRow(ARow), !RowMarkShown(TDisplRow(ARow)));
            if (OnMouseUp)
                OnMouseUp(this, mbLeft, TShiftState{ssCtrl}, X, Y);
        } else {
            ClearRowSelect();
        }
        return true;
    }
    const bool Indicator = RowIndicator() && FixedCols() > 0;
    if (Indicator)
        RepaintCell(0, Row());
    if (Options().Contains(goRowSelect))
        SetSelection(TGridRect{FixedCols(), ARow, ColCount() - 1, ARow});
    else
        SetSelection(TGridRect{ACol, ARow, ACol, ARow});
    if (Indicator)
        RepaintCell(0, Row());
    return false;
}

namespace {

// The move button's gradient from the look: XP-like looks use the first two colours, Vista all
// four, every other look none.
void SetLookGradient(TPopupButton* B, TGridLook Look, const TGridPaintState& P)
{
    TColor C[4] = {clNone, clNone, clNone, clNone};
    if (Look == glZIV || Look == glXP) {
        C[0] = P.ZIVGradFrom;
        C[1] = P.ZIVGradTo;
    } else if (Look == glVista) {
        C[0] = P.ZIVGradFrom;
        C[1] = P.ZIVGradTo;
        C[2] = P.ZIVGradMirrorFrom;
        C[3] = P.ZIVGradMirrorTo;
    }
    B->SetGradFrom(C[0]);
    B->SetGradTo(C[1]);
    B->SetGradMirrorFrom(C[2]);
    B->SetGradMirrorTo(C[3]);
}

} // namespace

void TDidAririzEvar::OleDragStart(Integer ACol, Integer ARow, Integer X, Integer Y)
{
    // 1. The veto turns the press into a selection.
    FEdit.Input.DragArmed = false;
    const Integer RC = RemapCol(ACol);
    bool Allow = true;
    if (OnOleDrag)
        OnOleDrag(this, ARow, RC, GetGridCell(TStoredCell{TRealCol(RC), TDisplRow(ARow)}), Allow);
    if (!Allow) {
        if (GridState() == gsNormal)
            FGridState = gsSelecting;
        return;
    }
    // 2.
    OlePtr<TGridDropSource> Source(new TGridDropSource(this));
    if (OnOleDragStart)
        OnOleDragStart(this, ARow, RC);
    const TPoint P = ClientToScreen(TPoint{X, Y});
    // The picture goes when the drag loop ends, whatever the drop did (also after Esc).
    TScopeExit FreeImage([this] { FreeDragImageForm(); });

    // 3. The picture of the visible part of the selection.
    if (DragDropSettings()->ShowCells() && !FDragImageForm) {
        const TGridRect S = Selection();
        const TGridRect Area{std::max(LeftCol(), S.Left), std::max(TopRow(), S.Top),
                             std::min(S.Right, LeftCol() + VisibleColCount() - 1),
                             std::min(S.Bottom, TopRow() + VisibleRowCount() - 1)};
        SetShowSelection(false);
        FDragImageForm = SelectionToForm(Area);
        SetShowSelection(true);
        FDragImageForm->Show();
        const Integer Left = BiDiMode() == bdRightToLeft ? P.X + ColWidths(0) - FDragImageForm->Width() : P.X;
        FDragImageForm->SetBounds(Left, P.Y, FDragImageForm->Width(), FDragImageForm->Height());
    }

    DWORD Effect = DROPEFFECT_NONE;
    // 4. A header cell leaves as a column.
    if (ARow < FixedRows() && ACol >= 0 && DragDropSettings()->OleColumnDragDrop) {
        TPopupButton* B = MoveButton();
        if (B) {
            B->SetBounds(P.X, P.Y, ColWidths(ACol), RowHeights(0));
            B->SetCaption(GetGridCell(TStoredCell{TRealCol(RC), TDisplRow(ARow)}));
            SetLookGradient(B, Look(), FPaint);
            B->SetVisible(true);
            B->SetImages(GridImages());
            if (B->HandleAllocated())
                SetWindowPos(B->Handle(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        }
        const HRESULT Hr = StartColDoDragDrop(Source.get(), RC, DROPEFFECT_COPY | DROPEFFECT_MOVE, Effect);
        if (Hr != DRAGDROP_S_CANCEL && OnOleDragStop)
            OnOleDragStop(this, Integer(Effect));
        if (B)
            B->SetVisible(false);
        for (TArrowDirection D : {arrDown, arrUp})
            if (TArrowWindow* A = ArrowWindow(D))
                A->SetVisible(false);
        return;
    }

    // 5. Cells leave as text, RTF slot and (with formats on the clipboard) the cell stream. The
    // record of what they carry tells the move afterwards what to empty.
    FDragSourceRect = CarriedSelection();
    BeginCellDrag(TStoredCell{RealCol(TDisplCol(ACol)), TDisplRow(ARow)});
    TScopeExit Ended([this] {
        FDragSourceRect = TGridRect{-1, -1, -1, -1};
        EndCellDrag();
    });
    std::unique_ptr<TMemoryStream> Cells;
    // The stream carries the selection's rectangle; marked disjunct rows travel as text only, so
    // that what lands is what the move empties.
    if (Navigation()->AllowFmtClipboard && !MouseActions()->DisjunctRowSelect()) {
        Cells = std::make_unique<TMemoryStream>();
        const TGridRect& S = FDragSourceRect;
        SaveRectToBinStream(TRect{S.Left, S.Top, S.Right, S.Bottom}, Cells.get());
    }
    // A drop of this program takes the texts back as they were, whatever line breaks they hold.
    std::vector<AnsiString> Fields;
    const AnsiString Text = SelectedText(&Fields);
    cliptext::RememberWritten(Text, std::move(Fields));
    const HRESULT Hr =
        StartTextDoDragDrop(Source.get(), Text, GetGridCell(TStoredCell{TRealCol(RC), TDisplRow(ARow)}),
                            Cells.get(), DROPEFFECT_COPY | DROPEFFECT_MOVE, Effect);
    if (Hr == DRAGDROP_S_CANCEL)
        return;
    if (Effect == DROPEFFECT_MOVE)
        ApplyCellMove();
    if (OnOleDragStop)
        OnOleDragStop(this, Integer(Effect));
}

TForm* TDidAririzEvar::SelectionToForm(const TGridRect& Area)
{
    // 1. The whole grid into a bitmap.
    auto Whole = std::make_unique<TBitmap>();
    Whole->SetWidth(Width());
    Whole->SetHeight(Height());
    if (HandleAllocated())
        Perform(WM_PAINT, reinterpret_cast<WPARAM>(Whole->Canvas()->Handle()), 0);
    // 2. The corner cells, exchanged when right to left puts B left of A.
    TRect A = CellRect(Area.Left, Area.Top);
    TRect B = CellRect(Area.Right, Area.Bottom);
    if (B.Left < A.Left)
        std::swap(A, B);
    // 3. The area.
    auto Bmp = std::make_unique<TBitmap>();
    const Integer W = std::max<Integer>(1, B.Right - A.Left + 1);
    const Integer H = std::max<Integer>(1, B.Bottom - A.Top + 1);
    Bmp->SetWidth(W);
    Bmp->SetHeight(H);
    Bmp->Canvas()->CopyRect(TRect{0, 0, W, H}, Whole->Canvas(),
                            TRect{A.Left + 1, A.Top + 1, B.Right + 2, B.Bottom + 2});
    // 4. The fixed lines the crop cut away.
    TCanvas* C = Bmp->Canvas();
    C->Pen()->SetColor(GridFixedLineColor());
    if (Area.Left == 0 && FixedCols() > 0 && Options().Contains(goFixedVertLine)) {
        C->MoveTo(0, 0);
        C->LineTo(0, H);
    }
    if (Area.Top == 0 && FixedRows() > 0 && Options().Contains(goFixedHorzLine)) {
        C->MoveTo(0, 0);
        C->LineTo(W, 0);
    }
    // 5. The form.
    TForm* F = New<TDragPictureForm>(this);
    F->SetBorderStyle(bsNone);
    F->SetBounds(F->Left(), F->Top(), W, H);
    F->SetFormStyle(fsStayOnTop);
    TImage* Img = New<TImage>(F);
    Img->SetParent(F);
    Img->SetAlign(alClient);
    Img->Picture()->SetBitmap(Bmp.get());
    F->SetAlphaBlendValue(192);
    F->SetAlphaBlend(true);
    return F;
}
