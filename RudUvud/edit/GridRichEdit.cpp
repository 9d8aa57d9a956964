// The grid's rich edit: sub- and superscript of the selection, the size the text asks for, the
// row growing while rich text is typed, and the arrow keys and focus handed back to the grid.

#include "RudUvud/edit/GridRichEdit.h"

#include "RudUvud/core/RudUvud.h"
#include "RudUvud/edit/GridEditState.h"
#include "RudUvud/edit/GridEditors.h"

#include "platform/win/RichEdit.h"

namespace {

// Twips of the sub- and superscript offsets.
constexpr Integer ScriptOffset = 40;

} // namespace

TZurIdodAdod::TZurIdodAdod(TComponent* AOwner)
    : TCustomRichEdit(AOwner), FGrid(grideditors::GridOfOwner(AOwner))
{
}

void TZurIdodAdod::ReCreate()
{
    if (HandleAllocated())
        RecreateWnd();
}

void TZurIdodAdod::SelFormat(Integer Offset)
{
    CHARFORMATA Format;
    Format.dwMask = CFM_OFFSET;
    Format.yOffset = Offset;
    Perform(EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&Format));
}

void TZurIdodAdod::SelNormal()
{
    SelFormat(0);
}

void TZurIdodAdod::SelSubscript()
{
    SelFormat(-ScriptOffset);
}

void TZurIdodAdod::SelSuperscript()
{
    SelFormat(ScriptOffset);
}

Integer TZurIdodAdod::SelOffset()
{
    CHARFORMATA Format;
    Format.dwMask = CFM_OFFSET;
    Perform(EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&Format));
    return Format.yOffset;
}

bool TZurIdodAdod::IsSelNormal()
{
    return SelOffset() == 0;
}

bool TZurIdodAdod::IsSelSubscript()
{
    return SelOffset() == -ScriptOffset;
}

bool TZurIdodAdod::IsSelSuperscript()
{
    return SelOffset() == ScriptOffset;
}

void TZurIdodAdod::WndProc(TMessage& Message)
{
    switch (Message.Msg) {
    case WM_KILLFOCUS:
        WMKillFocus(Message);
        return;
    case CM_WANTSPECIALKEY:
        // Tab ends the edit as in the other editors (never typed into the text).
        if (Message.WParam == VK_TAB && TabEnds()) {
            Message.Result = 1;
            return;
        }
        TCustomRichEdit::WndProc(Message);
        return;
    case WM_CHAR:
        if (Message.WParam == 9 && TabEnds()) {
            Message.Result = 0;
            return;
        }
        TCustomRichEdit::WndProc(Message);
        return;
    case CN_NOTIFY:
        CNNotify(Message);
        return;
    default:
        TCustomRichEdit::WndProc(Message);
    }
}

void TZurIdodAdod::CNNotify(TMessage& Message)
{
    const auto* N = reinterpret_cast<const NMHDR*>(Message.LParam);
    if (N && N->code == EN_REQUESTRESIZE && !ComponentState().Contains(csDesigning)) {
        const RECT& Rc = reinterpret_cast<const REQRESIZE*>(Message.LParam)->rc;
        if (FGrid->RichEdit() == this && HandleAllocated()) {
            FReqWidth = Rc.Right - Rc.Left;
            FReqHeight = Rc.Bottom - Rc.Top;
        }
        // The row grows with the text typed into the editing instance, never beyond the grid.
        if (FGrid->RichEditor() == this && HandleAllocated() && FGrid->SizeWhileTyping()->Height &&
            !FLocked) {
            const Integer Q = Rc.Bottom - Rc.Top;
            const Integer R = FGrid->Row();
            if (FGrid->RowHeights(R) < Q + 5 &&
                FGrid->CellRect(FGrid->Col(), R).Top + Q + 5 < FGrid->Height()) {
                SetHeight(Q + 9);
                FGrid->SetRowHeights(R, Q + 10);
                if (FGrid->OnEndRowSize)
                    FGrid->OnEndRowSize(FGrid, R);
            }
        }
    }
    TCustomRichEdit::WndProc(Message);
}

void TZurIdodAdod::WMKillFocus(TMessage& Message)
{
    // The focus coming back from a custom editor's popup is not the end of the edit.
    if (FGrid->PopupClosed())
        return;
    // The focus going to the grid or to another control of the program ends the edit, validated
    // (a refused value keeps it open); while the focus is in another program it stays open.
    const HWND To = reinterpret_cast<HWND>(Message.WParam);
    if (FGrid->RichEditor() == this && FGrid->Editing().Active && FGrid->Editing().Shown == this && To &&
        HandleAllocated() && To != Handle() && !IsChild(Handle(), To))
        FGrid->CommitEdit(true);
    TCustomRichEdit::WndProc(Message);
}

bool TZurIdodAdod::TabEnds()
{
    return FGrid->RichEditor() == this && FGrid->Editing().Active && FGrid->Editing().Shown == this &&
           FGrid->ShouldHandleTab();
}

void TZurIdodAdod::KeyDown(Word& Key, TShiftState Shift)
{
    // Tab validates the text and stores it, then walks to the next cell (or, without goTabs, the
    // grid takes the Tab); a refused text keeps the edit open.
    if (Key == VK_TAB && TabEnds() && !Shift.Contains(ssCtrl) && !Shift.Contains(ssAlt)) {
        Key = 0;
        if (!FGrid->CommitEdit())
            return;
        if (FGrid->CanFocus())
            FGrid->SetFocus();
        if (FGrid->Options().Contains(goTabs))
            FGrid->TabEdit(Shift.Contains(ssShift));
        else if (FGrid->HandleAllocated())
            PostMessage(FGrid->Handle(), WM_KEYDOWN, VK_TAB, 0);
        return;
    }
    TCustomRichEdit::KeyDown(Key, Shift);
    if ((Key == VK_UP || Key == VK_DOWN) && !FGrid->WordWrap() && !FGrid->Multilinecells()) {
        if (!FGrid->CommitEdit())
            return;
        FGrid->SetFocus();
        FGrid->KeyDown(Key, Shift);
    }
}
