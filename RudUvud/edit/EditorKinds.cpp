// The editor kinds of the string grid, one class each, and the table that registers them by
// editor type. A kind places its control over the cell and fills it from the cell, reads the
// value the user made for validation, shows a value the validation corrected, and writes the
// value back into the cell in its own form (integer, float, date, text with unit, rich text,
// wide text, colour, image index). Adding a kind is one class here and one row in the table.

#include "RudUvud/core/RudUvud.h"

#include "RudUvud/core/GridCoreState.h"
#include "RudUvud/edit/EditLink.h"
#include "RudUvud/edit/GridEditState.h"
#include "RudUvud/edit/InplaceText.h"
#include "RudUvud/support/DerOdoz.h"

#include "platform/rtl/Conversions.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/win/CommCtrl.h"
#include "platform/win/StdControls.h"

#include <array>
#include <cstdlib>

// ---- The base: a kind without an editor ------------------------------------------------------------

bool TGridEditorKind::Ready(TDidAririzEvar& G) const
{
    return Control(G.Editors()) != nullptr;
}

TWinControl* TGridEditorKind::Show(TDidAririzEvar&, const TEditorPlace&) const
{
    return nullptr;
}

void TGridEditorKind::Hide(TDidAririzEvar&, TWinControl* C) const
{
    if (C) {
        C->SetEnabled(false);
        C->SetVisible(false);
    }
}

AnsiString TGridEditorKind::Read(TDidAririzEvar&, TWinControl* C) const
{
    return C ? C->Text() : AnsiString();
}

void TGridEditorKind::Load(TDidAririzEvar&, TWinControl* C, const AnsiString& Value) const
{
    if (C)
        C->SetText(Value);
}

void TGridEditorKind::WriteBack(TDidAririzEvar& G, TWinControl* C, Integer RC, Integer R) const
{
    if (C)
        G.UpdateEditingCell(RC, R, Read(G, C));
}

// The kinds reach into the grid's editing state; the grid names this holder its friend.
struct TGridEditorKinds {
    // The integer at the start of S (0 when there is none): what does not convert is ignored.
    static Integer LeadingInteger(const AnsiString& S)
    {
        return static_cast<Integer>(std::strtol(S.c_str(), nullptr, 10));
    }

    // The number at the start of S, thousand separators removed, the locale's decimal separator read.
    static double LeadingFloat(const AnsiString& S)
    {
        AnsiString T = RemoveSeps(S);
        for (char& C : T)
            if (C == DecimalSeparator)
                C = '.';
        return std::strtod(T.c_str(), nullptr);
    }

    static TDateTime DateOrNow(const AnsiString& S, TDateTime (*Convert)(const AnsiString&))
    {
        if (S.empty())
            return Now();
        try {
            return Convert(S);
        } catch (const Exception&) {
            return Now();
        }
    }

    static void Place(TWinControl* Ctl, const TRect& B)
    {
        Ctl->SetBounds(B.Left, B.Top, B.Right - B.Left, B.Bottom - B.Top);
        Ctl->SetEnabled(true);
        Ctl->SetVisible(true);
    }

    static void Focus(TWinControl* Ctl)
    {
        if (Ctl->CanFocus())
            Ctl->SetFocus();
    }

    // The character that started the edit goes to the window that has the focus inside the control
    // (a combo's edit).
    static void SendStart(TWinControl* Ctl, WideChar Start)
    {
        if (Start == 0 || !Ctl->HandleAllocated())
            return;
        const HWND F = GetFocus();
        PostMessage(F && IsChild(Ctl->Handle(), F) ? F : Ctl->Handle(), WM_CHAR, Start, 0);
    }

    template <auto Member> static TWinControl* ControlOf(const TGridEditorControls& E) { return E.*Member; }

    static TGridEditingState& Editing(TDidAririzEvar& G) { return G.FEdit.Editing; }
    static TEditorType Type(TDidAririzEvar& G) { return G.FEdit.Editing.Type; }

    // No editor shown: the data check box (toggled in the cell itself) opens an edit with nothing
    // to show or write back.
    class None : public TGridEditorKind {
    public:
        using TGridEditorKind::TGridEditorKind;
        bool HasValue() const override { return false; }
        void WriteBack(TDidAririzEvar&, TWinControl*, Integer, Integer) const override {}
    };

    // No edit at all (edNone, and an editor type beyond the table).
    class Closed : public None {
    public:
        using None::None;
        bool Opens() const override { return false; }
    };

    // The grid's own text editor, shown by the platform grid.
    class Text : public TGridEditorKind {
    public:
        using TGridEditorKind::TGridEditorKind;
        bool TextEditor() const override { return true; }
        AnsiString Read(TDidAririzEvar& G, TWinControl*) const override
        {
            TInplaceEdit* E = G.InplaceEditor();
            return E ? E->Text() : AnsiString();
        }
        void Load(TDidAririzEvar& G, TWinControl*, const AnsiString& Value) const override
        {
            if (auto* E = dynamic_cast<TRizAdiriruVava*>(G.InplaceEditor()))
                E->ShowValue(Value);
        }
        // The platform grid writes the text editor's text back when it hides it.
        void WriteBack(TDidAririzEvar&, TWinControl*, Integer, Integer) const override {}
    };

    class Spin : public TGridEditorKind {
    public:
        using TGridEditorKind::TGridEditorKind;
        TWinControl* Control(const TGridEditorControls& E) const override { return E.Spin; }
        TWinControl* Show(TDidAririzEvar& G, const TEditorPlace& P) const override
        {
            TGridSpin* S = G.FEditors.Spin;
            S->ReCreate();
            Place(S, P.Cell);
            S->SetColor(P.Color);
            S->SetExcelStyleDecimalSeparator(G.ExcelStyleDecimalSeparator());
            G.DoGetEditorProp(P.RealCol, P.Row, nullptr);
            switch (Type(G)) {
            case edSpinEdit:
                S->SetSpinType(sptNormal);
                S->SetValue(LeadingInteger(P.Text));
                break;
            case edFloatSpinEdit:
                S->SetSpinType(sptFloat);
                S->SetFloatValue(LeadingFloat(P.Text));
                break;
            case edTimeSpinEdit:
                S->SetSpinType(sptTime);
                S->SetText(P.Text);
                break;
            default:
                S->SetSpinType(sptDate);
                S->SetDateValue(DateOrNow(P.Text, StrToDate));
                break;
            }
            Focus(S);
            SendStart(S, P.Start);
            return S;
        }
        void WriteBack(TDidAririzEvar& G, TWinControl*, Integer RC, Integer R) const override
        {
            TGridSpin* S = G.FEditors.Spin;
            switch (Type(G)) {
            case edSpinEdit:
                G.SetInts(RC, R, S->Value());
                break;
            case edFloatSpinEdit:
                G.SetFloats(RC, R, S->FloatValue());
                break;
            case edTimeSpinEdit:
                G.UpdateEditingCell(RC, R, S->Text());
                break;
            default:
                G.SetDates(RC, R, S->DateValue());
                break;
            }
        }
    };

    class Combo : public TGridEditorKind {
    public:
        using TGridEditorKind::TGridEditorKind;
        TWinControl* Control(const TGridEditorControls& E) const override { return E.Combo; }
        TWinControl* Show(TDidAririzEvar& G, const TEditorPlace& P) const override
        {
            TGridCombo* Cb = G.FEditors.Combo;
            const TRect& R = P.Rect;
            const Integer W = P.Cell.Right - P.Cell.Left, H = P.Cell.Bottom - P.Cell.Top;
            Cb->Items()->Assign(G.ComboItems());
            G.DoGetEditorProp(P.RealCol, P.Row, nullptr);
            Cb->SetBounds(R.Left, R.Top, 0, 0);
            Cb->SetEnabled(true);
            Cb->SetDroppedDown(false);
            const bool List = Type(G) == edComboList;
            Cb->SetStyle(List ? csDropDownList : csDropDown);
            bool FirstItem = false;
            if (List) {
                Cb->SetItemIndex(Cb->Items()->IndexOf(G.Cells(P.RealCol, P.Row)));
                if (Cb->ItemIndex() == -1) {
                    if (G.ComboSelection() == -1) {
                        if (Cb->Items()->Count() > 0) {
                            Cb->SetItemIndex(0);
                            FirstItem = true;
                        }
                    } else {
                        Cb->SetItemIndex(G.ComboSelection());
                    }
                }
            }
            Cb->SetBounds(R.Left, R.Top, W, H);
            if (!List) {
                Cb->SetText(P.Text);
                if (G.ComboSelection() != -1 && Cb->ItemIndex() == -1)
                    Cb->SetItemIndex(G.ComboSelection());
            }
            Cb->SetColor(P.Color);
            if (!List)
                Cb->SetMaxLength(G.MaxComboLength());
            Cb->SetVisible(true);
            Cb->SetFlat(P.FlatLook);
            Cb->SetEtched(P.FlatLook);
            if (Cb->DropWidth() > 0 && Cb->HandleAllocated())
                SendMessage(Cb->Handle(), CB_SETDROPPEDWIDTH, Cb->DropWidth(), 0);
            if (G.FNavigation->AutoComboDropSize)
                Cb->SizeDropDownWidth();
            Focus(Cb);
            Cb->SetDroppedDown(G.FMouseActions->DirectComboDrop || G.FControlLook->DropDownAlwaysVisible);
            if (FirstItem) {
                const AnsiString First = Cb->Items()->Strings(0);
                if (G.OnComboChange)
                    G.OnComboChange(&G, P.RealCol, P.Row, 0, First);
                if (G.OnComboObjectChange)
                    G.OnComboObjectChange(&G, P.RealCol, P.Row, 0, First, Cb->Items()->Objects(0));
            }
            SendStart(Cb, P.Start);
            return Cb;
        }
        AnsiString Loaded(TDidAririzEvar&, TWinControl*, const TEditorPlace& P) const override
        {
            return P.Text;
        }
        void Load(TDidAririzEvar&, TWinControl* C, const AnsiString& Value) const override
        {
            auto* Cb = static_cast<TGridCombo*>(C);
            if (Cb->Style() == csDropDownList)
                Cb->SetItemIndex(Cb->Items()->IndexOf(Value));
            else
                Cb->SetText(Value);
        }
    };

    class EditBtn : public TGridEditorKind {
    public:
        using TGridEditorKind::TGridEditorKind;
        TWinControl* Control(const TGridEditorControls& E) const override { return E.EditBtn; }
        TWinControl* Show(TDidAririzEvar& G, const TEditorPlace& P) const override
        {
            TGridEditBtn* B = G.FEditors.EditBtn;
            B->ReCreate();
            Place(B, P.Cell);
            B->SetColor(P.Color);
            B->SetText(P.Text);
            B->SetMaxLength(G.GetEditLimit());
            Focus(B);
            B->SetHeight(P.Cell.Bottom - P.Cell.Top);
            SendStart(B, P.Start);
            return B;
        }
    };

    class UnitEditBtn : public TGridEditorKind {
    public:
        using TGridEditorKind::TGridEditorKind;
        TWinControl* Control(const TGridEditorControls& E) const override { return E.UnitEditBtn; }
        TWinControl* Show(TDidAririzEvar& G, const TEditorPlace& P) const override
        {
            TGridUnitEditBtn* U = G.FEditors.UnitEditBtn;
            U->ReCreate();
            Place(U, P.Cell);
            U->SetColor(P.Color);
            U->SetMaxLength(G.GetEditLimit());
            G.SplitUnit(P.Text, U);
            Focus(U);
            U->SetHeight(P.Cell.Bottom - P.Cell.Top);
            SendStart(U, P.Start);
            return U;
        }
        // The value goes with its unit, as it is stored.
        AnsiString Read(TDidAririzEvar& G, TWinControl*) const override
        {
            TGridUnitEditBtn* U = G.FEditors.UnitEditBtn;
            return U->Text() + U->UnitID();
        }
        void Load(TDidAririzEvar& G, TWinControl*, const AnsiString& Value) const override
        {
            G.SplitUnit(Value, G.FEditors.UnitEditBtn);
        }
    };

    class CheckBox : public TGridEditorKind {
    public:
        using TGridEditorKind::TGridEditorKind;
        TWinControl* Control(const TGridEditorControls& E) const override { return E.CheckBox; }
        TWinControl* Show(TDidAririzEvar& G, const TEditorPlace& P) const override
        {
            TGridCheckBox* K = G.FEditors.CheckBox;
            K->ReCreate();
            Place(K, P.Cell);
            K->SetCaption(P.Text);
            K->Start(P.Text == G.GetCheckTrue(P.RealCol, P.Row));
            Focus(K);
            return K;
        }
        AnsiString Read(TDidAririzEvar& G, TWinControl*) const override
        {
            const TGridEditingState& E = Editing(G);
            TGridCheckBox* K = G.FEditors.CheckBox;
            return K->Checked() ? G.GetCheckTrue(E.RealCol, E.Cell.Y) : G.GetCheckFalse(E.RealCol, E.Cell.Y);
        }
        void Load(TDidAririzEvar& G, TWinControl*, const AnsiString& Value) const override
        {
            const TGridEditingState& E = Editing(G);
            G.FEditors.CheckBox->SetChecked(Value == G.GetCheckTrue(E.RealCol, E.Cell.Y));
        }
        void WriteBack(TDidAririzEvar& G, TWinControl*, Integer RC, Integer R) const override
        {
            G.WriteCheckBoxValue(RC, R);
        }
    };

    class Button : public TGridEditorKind {
    public:
        using TGridEditorKind::TGridEditorKind;
        TWinControl* Control(const TGridEditorControls& E) const override { return E.Button; }
        bool HasValue() const override { return false; }
        TWinControl* Show(TDidAririzEvar& G, const TEditorPlace& P) const override
        {
            TGridButton* Bt = G.FEditors.Button;
            const TRect& R = P.Rect;
            Bt->ReCreate();
            Place(Bt, TRect{R.Left - 1, R.Top - 1, P.Cell.Right + 1, P.Cell.Bottom + 1});
            Bt->SetCaption(P.Text);
            Focus(Bt);
            return Bt;
        }
        // The button's click writes the cell itself.
        void WriteBack(TDidAririzEvar&, TWinControl*, Integer, Integer) const override {}
    };

    class Date : public TGridEditorKind {
    public:
        using TGridEditorKind::TGridEditorKind;
        TWinControl* Control(const TGridEditorControls& E) const override { return E.DatePicker; }
        TWinControl* Show(TDidAririzEvar& G, const TEditorPlace& P) const override
        {
            TGridDatePicker* D = G.FEditors.DatePicker;
            if (!D)
                return nullptr;
            if (!D->Parent())
                D->SetParent(&G);
            D->ReCreate();
            const TEditorType T = Type(G);
            if (T == edTimeEdit) {
                D->SetTime(DateOrNow(P.Text, StrToTime));
                D->SetKind(dtkTime);
            } else {
                TDateTime Date = Now();
                if (!P.Text.empty()) {
                    if (G.OnCustomStrToDate) {
                        try {
                            G.OnCustomStrToDate(&G, P.Text, Date);
                        } catch (const Exception&) {
                            Date = Now();
                        }
                    } else {
                        Date = DateOrNow(P.Text, StrToDate);
                    }
                }
                D->SetDate(Date);
                D->SetKind(dtkDate);
                D->SetDateMode(T == edDateEditUpDown ? dmUpDown : dmComboBox);
            }
            G.DoGetEditorProp(P.RealCol, P.Row, nullptr);
            Place(D, P.Cell);
            D->SetColor(P.Color);
            Focus(D);
            if (T != edTimeEdit)
                SendStart(D, P.Start);
            return D;
        }
        AnsiString Read(TDidAririzEvar& G, TWinControl*) const override
        {
            TGridDatePicker* D = G.FEditors.DatePicker;
            // In the locale's time format; the process-wide format is never swapped for it.
            if (Type(G) == edTimeEdit)
                return TimeToStr(D->Time());
            return D->Checked() ? DateToStr(D->Date()) : AnsiString();
        }
        void Load(TDidAririzEvar& G, TWinControl*, const AnsiString& Value) const override
        {
            TGridDatePicker* D = G.FEditors.DatePicker;
            if (Type(G) == edTimeEdit)
                D->SetTime(DateOrNow(Value, StrToTime));
            else if (!Value.empty())
                D->SetDate(DateOrNow(Value, StrToDate));
        }
    };

    // The application's own editor through the grid's edit link.
    class Custom : public TGridEditorKind {
    public:
        using TGridEditorKind::TGridEditorKind;
        bool Ready(TDidAririzEvar& G) const override { return Editing(G).EditLink != nullptr; }
        void Hide(TDidAririzEvar& G, TWinControl*) const override
        {
            TEditLink* L = Editing(G).EditLink;
            if (L->EditStyle != esPopup)
                L->SetVisible(false);
            L->RestoreWinProc();
        }
        TWinControl* Show(TDidAririzEvar& G, const TEditorPlace& P) const override
        {
            TGridEditingState& E = Editing(G);
            E.EditLink->Show(&G, P.Rect, P.RealCol, P.Row, P.Color, G.Canvas()->Font());
            return E.Shown; // the link's control
        }
        AnsiString Read(TDidAririzEvar& G, TWinControl*) const override
        {
            TEditLink* L = Editing(G).EditLink;
            return L ? L->GetEditorValue() : AnsiString();
        }
        void Load(TDidAririzEvar& G, TWinControl*, const AnsiString& Value) const override
        {
            if (TEditLink* L = Editing(G).EditLink)
                L->SetEditorValue(Value);
        }
        void WriteBack(TDidAririzEvar& G, TWinControl*, Integer RC, Integer R) const override
        {
            G.UpdateEditingCell(RC, R, Read(G, nullptr));
        }
    };

    class Rich : public TGridEditorKind {
    public:
        using TGridEditorKind::TGridEditorKind;
        TWinControl* Control(const TGridEditorControls& E) const override { return E.RichEdit; }
        TWinControl* Show(TDidAririzEvar& G, const TEditorPlace& P) const override
        {
            TZurIdodAdod* Rich = G.FEditors.RichEdit;
            if (!Rich->Parent())
                Rich->SetParent(&G);
            // Loading the cell is not typing: the row keeps its height.
            Rich->Lock();
            G.CellToRich(P.RealCol, P.Row, Rich);
            Rich->Unlock();
            if (G.FNavigation->EditSelectAll)
                Rich->SelectAll();
            Place(Rich, P.Cell);
            Rich->SetColor(P.Color);
            Focus(Rich);
            SendStart(Rich, P.Start);
            return Rich;
        }
        AnsiString Read(TDidAririzEvar& G, TWinControl*) const override
        {
            return G.RichToString(G.FEditors.RichEdit);
        }
        void Load(TDidAririzEvar&, TWinControl*, const AnsiString&) const override {}
    };

    // The wide text editors: an edit, a memo and an edit with a button.
    class WideEdit : public TGridEditorKind {
    public:
        using Member = TWinControl* (*)(const TGridEditorControls&);
        WideEdit(const char* AName, Member M, bool Inset) : TGridEditorKind(AName), FMember(M), FInset(Inset)
        {
        }
        TWinControl* Control(const TGridEditorControls& E) const override { return FMember(E); }
        bool Wide() const override { return true; }
        TWinControl* Show(TDidAririzEvar& G, const TEditorPlace& P) const override
        {
            TWinControl* U = FMember(G.FEditors);
            if (U == G.FEditors.UniEdit)
                G.FEditors.UniEdit->ReCreate();
            else if (U == G.FEditors.UniMemo)
                G.FEditors.UniMemo->ReCreate();
            else
                G.FEditors.UniEditBtn->ReCreate();
            const TRect& R = P.Rect;
            Place(U, FInset ? TRect{R.Left + 1, R.Top + 1, P.Cell.Right - 1, P.Cell.Bottom - 1} : P.Cell);
            U->SetColor(P.Color);
            U->Font()->Assign(G.Canvas()->Font());
            WriteWindowWideText(U, WideOfCell(G, P));
            Focus(U);
            if (U == G.FEditors.UniMemo && GetWindowTextLength(U->Handle()) > 0)
                SendMessage(U->Handle(), EM_SETSEL, 0, -1);
            SendStart(U, P.Start);
            return U;
        }
        AnsiString Read(TDidAririzEvar&, TWinControl* C) const override
        {
            return UTF8Encode(ReadWindowWideText(C));
        }
        void Load(TDidAririzEvar&, TWinControl* C, const AnsiString& Value) const override
        {
            WriteWindowWideText(C, UTF8Decode(Value));
        }
        void WriteBack(TDidAririzEvar& G, TWinControl* C, Integer RC, Integer R) const override
        {
            WideString WS = ReadWindowWideText(C);
            if (G.OnSetEditWideText)
                G.OnSetEditWideText(&G, RC, R, WS);
            G.SetWideCells(RC, R, WS);
        }

    protected:
        static WideString WideOfCell(TDidAririzEvar& G, const TEditorPlace& P)
        {
            WideString WS = G.GetWideCells(P.RealCol, P.Row);
            if (G.OnGetEditWideText)
                G.OnGetEditWideText(&G, P.RealCol, P.Row, WS);
            return WS;
        }

    private:
        Member FMember;
        bool FInset;
    };

    class WideCombo : public WideEdit {
    public:
        explicit WideCombo(const char* AName)
            : WideEdit(AName, ControlOf<&TGridEditorControls::UniCombo>, false)
        {
        }
        TWinControl* Show(TDidAririzEvar& G, const TEditorPlace& P) const override
        {
            TGridUniCombo* Cb = G.FEditors.UniCombo;
            const TRect& R = P.Rect;
            const Integer W = P.Cell.Right - P.Cell.Left, H = P.Cell.Bottom - P.Cell.Top;
            G.DoGetEditorProp(P.RealCol, P.Row, nullptr);
            Cb->SetBounds(R.Left, R.Top, 0, 0);
            Cb->SetDroppedDown(false);
            Cb->SetEnabled(true);
            const bool List = Type(G) == edUniComboList;
            Cb->SetStyle(List ? csDropDownList : csDropDown);
            const WideString WS = WideOfCell(G, P);
            if (List) {
                Integer Found = -1;
                for (Integer I = 0; I < Cb->Items()->Count(); ++I)
                    if (Cb->Items()->Strings(I) == WS) {
                        Found = I;
                        break;
                    }
                Cb->SetItemIndex(Found);
            }
            if (Cb->ItemIndex() == -1 && Cb->Items()->Count() > 0)
                Cb->SetItemIndex(G.ComboSelection() == -1 ? 0 : G.ComboSelection());
            Cb->SetBounds(R.Left, R.Top, W, H);
            if (!List)
                Cb->SetText(WS);
            Cb->SetColor(P.Color);
            Cb->SetVisible(true);
            Cb->Font()->Assign(G.Canvas()->Font());
            Cb->SetFlat(P.FlatLook);
            Cb->SetEtched(P.FlatLook);
            if (G.FNavigation->AutoComboDropSize)
                Cb->SizeDropDownWidth();
            Focus(Cb);
            Cb->SetDroppedDown(G.FMouseActions->DirectComboDrop || G.FControlLook->DropDownAlwaysVisible);
            SendStart(Cb, P.Start);
            return Cb;
        }
    };

    // The date-time editor and the drop-down pickers (edit/GridEditorsPicker.cpp).
    class Picker : public TGridEditorKind {
    public:
        using Member = TWinControl* (*)(const TGridEditorControls&);
        Picker(const char* AName, Member M) : TGridEditorKind(AName), FMember(M) {}
        TWinControl* Control(const TGridEditorControls& E) const override { return FMember(E); }
        TWinControl* Show(TDidAririzEvar& G, const TEditorPlace& P) const override
        {
            return G.ShowPickerEditor(P.Col, P.Row, P.Cell, P.Color, P.Start);
        }
        AnsiString Read(TDidAririzEvar& G, TWinControl* C) const override { return G.PickerValue(C); }
        void Load(TDidAririzEvar& G, TWinControl* C, const AnsiString& Value) const override
        {
            G.LoadPickerValue(C, Value);
        }
        void WriteBack(TDidAririzEvar& G, TWinControl* C, Integer RC, Integer R) const override
        {
            G.WritePickerValue(C, RC, R);
        }

    private:
        Member FMember;
    };
};

namespace editorkinds {

using K = TGridEditorKinds;
template <auto Member> constexpr auto Of = &K::ControlOf<Member>;

const K::Text TextKind{"text"};
const K::None NoEditor{"none"};
const K::Closed ClosedKind{"none"};
const K::Spin SpinKind{"spin"};
const K::Combo ComboKind{"combo"};
const K::EditBtn EditBtnKind{"edit button"};
const K::UnitEditBtn UnitEditBtnKind{"unit edit button"};
const K::CheckBox CheckBoxKind{"check box"};
const K::Date DateKind{"date picker"};
const K::Picker DateTimeKind{"date-time picker", Of<&TGridEditorControls::DateTimePicker>};
const K::Button ButtonKind{"button"};
const K::Custom CustomKind{"custom"};
const K::Rich RichKind{"rich edit"};
const K::WideEdit UniEditKind{"wide edit", Of<&TGridEditorControls::UniEdit>, true};
const K::WideCombo UniComboKind{"wide combo"};
const K::WideEdit UniEditBtnKind{"wide edit button", Of<&TGridEditorControls::UniEditBtn>, false};
const K::WideEdit UniMemoKind{"wide memo", Of<&TGridEditorControls::UniMemo>, true};
const K::Picker TrackbarKind{"trackbar drop-down", Of<&TGridEditorControls::TrackbarDropDown>};
const K::Picker MemoKind{"memo drop-down", Of<&TGridEditorControls::MemoDropDown>};
const K::Picker CalculatorKind{"calculator drop-down", Of<&TGridEditorControls::CalculatorDropDown>};
const K::Picker TimePickerKind{"time picker drop-down", Of<&TGridEditorControls::TimePickerDropDown>};
const K::Picker DetailKind{"detail picker drop-down", Of<&TGridEditorControls::DetailPickerDropDown>};
const K::Picker GridDropKind{"grid drop-down", Of<&TGridEditorControls::GridDropDown>};
const K::Picker ColorKind{"colour picker drop-down", Of<&TGridEditorControls::ColorDropDown>};
const K::Picker ImageKind{"image picker drop-down", Of<&TGridEditorControls::ImageDropDown>};

// By editor type, in the order of TEditorType.
const std::array<const TGridEditorKind*, edImagePickerDropDown + 1> Kinds{
    &TextKind,        // edNormal
    &SpinKind,        // edSpinEdit
    &ComboKind,       // edComboEdit
    &ComboKind,       // edComboList
    &EditBtnKind,     // edEditBtn
    &CheckBoxKind,    // edCheckBox
    &DateKind,        // edDateEdit
    &DateKind,        // edDateEditUpDown
    &DateKind,        // edTimeEdit
    &ButtonKind,      // edButton
    &NoEditor,        // edDataCheckBox
    &TextKind,        // edNumeric
    &TextKind,        // edPositiveNumeric
    &TextKind,        // edFloat
    &TextKind,        // edCapital
    &TextKind,        // edMixedCase
    &TextKind,        // edPassword
    &UnitEditBtnKind, // edUnitEditBtn
    &TextKind,        // edLowerCase
    &TextKind,        // edUpperCase
    &SpinKind,        // edFloatSpinEdit
    &SpinKind,        // edTimeSpinEdit
    &SpinKind,        // edDateSpinEdit
    &EditBtnKind,     // edNumericEditBtn
    &EditBtnKind,     // edFloatEditBtn
    &CustomKind,      // edCustom
    &RichKind,        // edRichEdit
    &ClosedKind,      // edNone
    &UniEditKind,     // edUniEdit
    &UniComboKind,    // edUniComboEdit
    &UniComboKind,    // edUniComboList
    &UniEditBtnKind,  // edUniEditBtn
    &UniMemoKind,     // edUniMemo
    &DateTimeKind,    // edDateTimeEdit
    &TextKind,        // edValidChars
    &TrackbarKind,    // edTrackbarDropDown
    &MemoKind,        // edMemoDropDown
    &CalculatorKind,  // edCalculatorDropDown
    &TimePickerKind,  // edTimePickerDropDown
    &DetailKind,      // edDetailDropDown
    &GridDropKind,    // edGridDropDown
    &ColorKind,       // edColorPickerDropDown
    &ImageKind,       // edImagePickerDropDown
};

} // namespace editorkinds

const TGridEditorKind& GridEditorKind(TEditorType Type)
{
    using namespace editorkinds;
    const auto I = static_cast<size_t>(Type);
    return I < Kinds.size() ? *Kinds[I] : static_cast<const TGridEditorKind&>(ClosedKind);
}
