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
#include "platform/rtl/Streams.h"
#include "platform/win/CommCtrl.h"
#include "platform/win/StdControls.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <limits>

// ---- The base: a kind without an editor ------------------------------------------------------------

bool TGridEditorKind::Ready(TDidAririzEvar& G) const
{
    return Control(G) != nullptr;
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

// The keys most kinds' controls leave to the protocol: Tab, Enter, Esc and the vertical arrows,
// which all but Esc commit.
bool TGridEditorKind::KeepsKey(TWinControl*, Word Key, TShiftState) const
{
    return Key == VK_TAB || Key == VK_RETURN || Key == VK_ESCAPE || Key == VK_UP || Key == VK_DOWN;
}

bool TGridEditorKind::CommitsOn(Word Key) const
{
    return Key == VK_TAB || Key == VK_RETURN || Key == VK_UP || Key == VK_DOWN;
}

void TGridEditorKind::Restore(TDidAririzEvar& G, TWinControl* C) const
{
    if (!C)
        return;
    const TGridEditingState& E = G.Editing();
    if (Wide())
        WriteWindowWideText(C, G.GetWideCells(E.RealCol, E.Cell.Y));
    else
        C->SetText(E.Cache);
}

namespace {

// The keys of a combo: in its list (a list style, or the list dropped down) the arrows across
// end the edit and the others move in the list; in its edit the pages, End and the arrows.
bool ComboKeepsKey(TWinControl* C, Word Key, TShiftState Shift)
{
    if (Shift.Contains(ssAlt) && Key == VK_DOWN)
        return false; // opens the list
    auto* Cb = dynamic_cast<TCustomComboBox*>(C);
    if (Cb && (Cb->Style() == csDropDownList || Cb->DroppedDown()))
        return Key == VK_TAB || Key == VK_RETURN || Key == VK_ESCAPE || Key == VK_LEFT || Key == VK_RIGHT;
    return Key == VK_TAB || Key == VK_RETURN || Key == VK_ESCAPE || Key == VK_PRIOR || Key == VK_NEXT ||
           Key == VK_END || Key == VK_UP || Key == VK_DOWN;
}

// The pages leave the cell too.
bool PagesKeepKey(Word Key)
{
    return Key == VK_TAB || Key == VK_RETURN || Key == VK_ESCAPE || Key == VK_PRIOR || Key == VK_NEXT ||
           Key == VK_UP || Key == VK_DOWN;
}

// A cell text as a date (or time): the current date when it does not convert.
TDateTime DateOrToday(const AnsiString& S, TDateTime (*Convert)(const AnsiString&))
{
    try {
        return S.empty() ? Date() : Convert(S);
    } catch (const Exception&) {
        return Date();
    }
}

// The item of a list of Count that the program selects with ComboSelection; -1 for none, also
// for an index the list lacks: such a selection selects nothing, so it is no choice and clears no
// text.
Integer ProgramItem(const TDidAririzEvar& G, Integer Count)
{
    const Integer I = G.ComboSelection();
    return I >= 0 && I < Count ? I : -1;
}

} // namespace

// The kinds reach into the grid's editing state; the grid names this holder its friend.
struct TGridEditorKinds {
    // The integer at the start of S (0 when there is none): what does not convert is ignored. A
    // number past the integer range reads as the end of the range it passes, as the spin reads
    // such a text itself.
    static Integer LeadingInteger(const AnsiString& S)
    {
        const long long V = std::strtoll(S.c_str(), nullptr, 10);
        return static_cast<Integer>(std::clamp<long long>(V, std::numeric_limits<Integer>::min(),
                                                          std::numeric_limits<Integer>::max()));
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

    // A kind's control, made on first use.
    template <class T> static TWinControl* ControlOf(TDidAririzEvar& G) { return G.EditorControl<T>(); }

    static TGridEditingState& Editing(TDidAririzEvar& G) { return G.FEdit.Editing; }

    // A refused text is selected whole for typing over, unless Tab refused it or a list is in
    // use, when the caret goes to its end.
    static void SelectRefused(TWinControl* C, Word& Key)
    {
        if (Key != VK_TAB && !grideditors::ListState(C) && C->HandleAllocated())
            SendMessage(C->Handle(), EM_SETSEL, 0, -1);
        else
            grideditors::SelectEnd(C);
        Key = 0;
    }

    // A combo's end of the edit: in its list the arrows across end it and move on, End is the
    // edit part's; after the end, automatic advance opens the next cell's editor.
    static bool ComboEndOnKey(TDidAririzEvar& G, TWinControl* C, Word K, Word& Key, TShiftState Shift,
                              bool TabPosted)
    {
        if (grideditors::ListState(C) && (K == VK_LEFT || K == VK_RIGHT)) {
            Key = 0;
            if (!G.CommitEdit())
                return true;
            grideditors::FocusGrid(&G);
            Word Move = K;
            G.KeyDown(Move, Shift);
        } else if (K == VK_END) {
            return false; // the caret goes to the end of the text
        } else {
            Key = 0;
            if (!G.DoneInplaceEdit(TabPosted ? Word(0) : K, Shift))
                return true; // refused: the edit stays open with what was typed
        }
        const TNavigation& Nav = *G.FNavigation;
        if (Nav.AdvanceOnEnter && Nav.AdvanceAutoEdit)
            G.ShowInplaceEdit();
        return true;
    }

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
        bool EnterTypesLine() const override { return true; }

    protected:
        static bool ControlChar(WideChar Ch) { return Ch == 8 || Ch == 9 || Ch == 13 || Ch == 27; }
        static bool Refused()
        {
            MessageBeep(0);
            return false;
        }
    };

    // Digits, and a minus sign at the start (Signed) or none.
    class NumberText : public Text {
    public:
        NumberText(const char* AName, bool Signed) : Text(AName), FSigned(Signed) {}
        bool EnterTypesLine() const override { return false; }
        bool ReadsTextToType() const override { return FSigned; }
        bool Typed(TDidAririzEvar&, TTypedChar& T) const override
        {
            if (ControlChar(T.Ch) || IsAsciiDigit(T.Ch))
                return true;
            if (FSigned && T.Ch == '-' && T.Text.find('-') == AnsiString::npos && T.SelStart == 0)
                return true;
            return Refused();
        }
        bool Pasted(TDidAririzEvar&, AnsiString& S) const override
        {
            return IsType(S) == atNumeric && (FSigned || S.find('-') == AnsiString::npos);
        }

    private:
        bool FSigned;
    };

    // A number with the locale's decimal separator, no thousand separators typed.
    class FloatText : public Text {
    public:
        using Text::Text;
        bool EnterTypesLine() const override { return false; }
        bool ReadsTextToType() const override { return true; }
        bool Typed(TDidAririzEvar&, TTypedChar& T) const override
        {
            const WideChar Ch = T.Ch;
            const AnsiString& S = T.Text;
            const bool Candidate = ControlChar(Ch) || IsAsciiDigit(Ch) || Ch == ',' || Ch == '-' || Ch == '.';
            if (!Candidate)
                return T.Ctrl;
            const AnsiString Selection = S.substr(T.SelStart, T.SelEnd - T.SelStart);
            const AnsiString Outside = S.substr(0, T.SelStart) + S.substr(T.SelEnd);
            if (Ch == static_cast<unsigned char>(DecimalSeparator))
                return Outside.find(DecimalSeparator) == AnsiString::npos;
            if (Ch == static_cast<unsigned char>(ThousandSeparator))
                return false;
            if (Ch == '-' && (T.SelStart != 0 || S.find('-') != AnsiString::npos) &&
                Selection.find('-') == AnsiString::npos)
                return Refused();
            return true;
        }
        bool Pasted(TDidAririzEvar&, AnsiString& S) const override
        {
            const TAutoType T = IsType(S);
            return T == atNumeric || T == atFloat;
        }
    };

    // Typed in upper case (Capital: pasted text as it is) or in lower case.
    class CasedText : public Text {
    public:
        enum TCase { Capital, UpperCase, LowerCase };
        CasedText(const char* AName, TCase Case) : Text(AName), FCase(Case) {}
        bool Typed(TDidAririzEvar&, TTypedChar& T) const override
        {
            T.Ch = FCase == LowerCase ? inplacetext::Lower(T.Ch) : inplacetext::Upper(T.Ch);
            return true;
        }
        bool Pasted(TDidAririzEvar&, AnsiString& S) const override
        {
            if (FCase == UpperCase)
                S = inplacetext::UpperText(S);
            else if (FCase == LowerCase)
                S = inplacetext::LowerText(S);
            return true;
        }

    private:
        TCase FCase;
    };

    // Each word starts in upper case, typed or pasted.
    class MixedCaseText : public Text {
    public:
        using Text::Text;
        bool MixesCase() const override { return true; }
        bool Pasted(TDidAririzEvar&, AnsiString& S) const override
        {
            S = ShiftCase(S);
            return true;
        }
    };

    class PasswordText : public Text {
    public:
        using Text::Text;
        bool Password() const override { return true; }
        bool EnterTypesLine() const override { return false; }
    };

    // Only the grid's valid characters.
    class ValidCharsText : public Text {
    public:
        using Text::Text;
        bool Typed(TDidAririzEvar& G, TTypedChar& T) const override
        {
            const WideChar Ch = T.Ch;
            if (Ch == 8 || Ch == 13)
                return true;
            const AnsiString& Valid = G.ValidChars();
            const bool In =
                Ch < 0x80 && (Valid.empty() ? G.ValidCharSet().count(static_cast<char>(Ch)) > 0
                                            : Valid.find(static_cast<char>(Ch)) != AnsiString::npos);
            return In || Refused();
        }
        bool Pasted(TDidAririzEvar& G, AnsiString& S) const override
        {
            for (char C : S)
                if (G.ValidChars().find(C) == AnsiString::npos)
                    return false;
            return true;
        }
    };

    // The spin editors: an integer, a float, a time and a date, each stored in its own form.
    class Spin : public TGridEditorKind {
    public:
        using TGridEditorKind::TGridEditorKind;
        bool SpinButtons() const override { return true; }
        TWinControl* Control(TDidAririzEvar& G) const override { return G.EditorControl<TGridSpin>(); }
        TWinControl* Show(TDidAririzEvar& G, const TEditorPlace& P) const override
        {
            TGridSpin* S = G.EditorControl<TGridSpin>();
            S->ReCreate();
            Place(S, P.Cell);
            S->SetColor(P.Color);
            S->SetExcelStyleDecimalSeparator(G.ExcelStyleDecimalSeparator());
            G.DoGetEditorProp(P.RealCol, P.Row, nullptr);
            Fill(S, P.Text);
            Focus(S);
            SendStart(S, P.Start);
            return S;
        }

        // The cached text, read again as the value for the integer and float spins.
        void Restore(TDidAririzEvar& G, TWinControl*) const override
        {
            TGridSpin* S = G.EditorControl<TGridSpin>();
            const AnsiString& Cache = Editing(G).Cache;
            S->SetText(Cache);
            if (S->SpinType() == sptNormal)
                S->SetValue(LeadingInteger(Cache));
            else if (S->SpinType() == sptFloat)
                S->SetFloatValue(std::strtod(Cache.c_str(), nullptr));
        }

    protected:
        bool AdvancesOnEnter() const override { return true; }
        void ShowRefused(TWinControl* C, Word& Key) const override
        {
            grideditors::SelectEnd(C);
            Key = 0;
        }
        virtual void Fill(TGridSpin* S, const AnsiString& Text) const = 0;
    };

    class IntSpin : public Spin {
    public:
        using Spin::Spin;
        void WriteBack(TDidAririzEvar& G, TWinControl*, Integer RC, Integer R) const override
        {
            G.SetInts(RC, R, G.EditorControl<TGridSpin>()->Value());
        }

    protected:
        void Fill(TGridSpin* S, const AnsiString& Text) const override
        {
            S->SetSpinType(sptNormal);
            S->SetValue(LeadingInteger(Text));
        }
    };

    class FloatSpin : public Spin {
    public:
        using Spin::Spin;
        void WriteBack(TDidAririzEvar& G, TWinControl*, Integer RC, Integer R) const override
        {
            G.SetFloats(RC, R, G.EditorControl<TGridSpin>()->FloatValue());
        }

    protected:
        void Fill(TGridSpin* S, const AnsiString& Text) const override
        {
            S->SetSpinType(sptFloat);
            S->SetFloatValue(LeadingFloat(Text));
        }
    };

    class TimeSpin : public Spin {
    public:
        using Spin::Spin;
        void WriteBack(TDidAririzEvar& G, TWinControl*, Integer RC, Integer R) const override
        {
            G.UpdateEditingCell(RC, R, G.EditorControl<TGridSpin>()->Text());
        }

    protected:
        void Fill(TGridSpin* S, const AnsiString& Text) const override
        {
            S->SetSpinType(sptTime);
            S->SetText(Text);
        }
    };

    class DateSpin : public Spin {
    public:
        using Spin::Spin;
        void WriteBack(TDidAririzEvar& G, TWinControl*, Integer RC, Integer R) const override
        {
            G.SetDates(RC, R, G.EditorControl<TGridSpin>()->DateValue());
        }

    protected:
        void Fill(TGridSpin* S, const AnsiString& Text) const override
        {
            S->SetSpinType(sptDate);
            S->SetDateValue(DateOrNow(Text, StrToDate));
        }
    };

    // The combo box: an edit with a list, or a list only.
    class Combo : public TGridEditorKind {
    public:
        Combo(const char* AName, bool List) : TGridEditorKind(AName), FList(List) {}
        bool DropButton() const override { return true; }
        TWinControl* Control(TDidAririzEvar& G) const override { return G.EditorControl<TGridCombo>(); }
        TWinControl* Show(TDidAririzEvar& G, const TEditorPlace& P) const override
        {
            TGridCombo* Cb = G.EditorControl<TGridCombo>();
            const TRect& R = P.Rect;
            const Integer W = P.Cell.Right - P.Cell.Left, H = P.Cell.Bottom - P.Cell.Top;
            Cb->Items()->Assign(G.ComboItems());
            G.DoGetEditorProp(P.RealCol, P.Row, nullptr);
            Cb->SetBounds(R.Left, R.Top, 0, 0);
            Cb->SetEnabled(true);
            Cb->SetDroppedDown(false);
            const bool List = FList;
            Cb->SetStyle(List ? csDropDownList : csDropDown);
            bool FirstItem = false;
            if (List) {
                // The item the list finds (in any case) or selects itself is no choice of the
                // user's; the one the program selects with ComboSelection is its own choice.
                Cb->SetItemIndex(Cb->Items()->IndexOf(G.BaseText(P.RealCol, P.Row)));
                bool ProgramChose = false;
                if (Cb->ItemIndex() == -1) {
                    const Integer I = ProgramItem(G, Cb->Items()->Count());
                    if (I >= 0) {
                        Cb->SetItemIndex(I);
                        ProgramChose = true;
                    } else if (Cb->Items()->Count() > 0) {
                        Cb->SetItemIndex(0);
                        FirstItem = true;
                    }
                }
                Editing(G).AwaitsChoice = !ProgramChose;
            }
            Cb->SetBounds(R.Left, R.Top, W, H);
            if (!List) {
                Cb->SetText(P.Text);
                const Integer I = ProgramItem(G, Cb->Items()->Count());
                if (I >= 0 && Cb->ItemIndex() == -1)
                    Cb->SetItemIndex(I);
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
        // The cell's text, which only a choice replaces (see Show).
        AnsiString Loaded(TDidAririzEvar&, TWinControl*, const TEditorPlace& P) const override
        {
            return P.Text;
        }
        bool NamesValue(TDidAririzEvar& G, TWinControl*) const override
        {
            return !FList || G.EditorControl<TGridCombo>()->ItemIndex() >= 0;
        }
        void Load(TDidAririzEvar&, TWinControl* C, const AnsiString& Value) const override
        {
            auto* Cb = static_cast<TGridCombo*>(C);
            if (Cb->Style() == csDropDownList)
                Cb->SetItemIndex(Cb->Items()->IndexOf(Value));
            else
                Cb->SetText(Value);
        }
        bool KeepsKey(TWinControl* C, Word Key, TShiftState Shift) const override
        {
            return ComboKeepsKey(C, Key, Shift);
        }
        // The cell's text: its item when the list has it.
        void Restore(TDidAririzEvar& G, TWinControl*) const override
        {
            TGridCombo* Cb = G.EditorControl<TGridCombo>();
            const AnsiString T = G.GetCurrentCell();
            const Integer I = Cb->Items()->IndexOf(T);
            if (I >= 0)
                Cb->SetItemIndex(I);
            else if (Cb->Style() != csDropDownList)
                Cb->SetText(T);
        }
        // The edit part is a window of the combo's own, which hands no key to the form: Tab is
        // always the protocol's (with goTabs the next cell's edit, else the grid's Tab).
        bool TakesTab(TDidAririzEvar&) const override { return true; }

    protected:
        // Esc closes the edit as the program does (nothing is left to validate).
        void EndOnEsc(TDidAririzEvar& G, TShiftState) const override
        {
            G.HideInplaceEdit();
            grideditors::FocusGrid(&G);
        }
        void ShowRefused(TWinControl* C, Word& Key) const override { SelectRefused(C, Key); }
        bool EndOnKey(TDidAririzEvar& G, TWinControl* C, Word K, Word& Key, TShiftState Shift,
                      bool TabPosted) const override
        {
            return ComboEndOnKey(G, C, K, Key, Shift, TabPosted);
        }

    private:
        bool FList;
    };

    class EditBtn : public TGridEditorKind {
    public:
        using TGridEditorKind::TGridEditorKind;
        TWinControl* Control(TDidAririzEvar& G) const override { return G.EditorControl<TGridEditBtn>(); }
        TWinControl* Show(TDidAririzEvar& G, const TEditorPlace& P) const override
        {
            TGridEditBtn* B = G.EditorControl<TGridEditBtn>();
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
        bool KeepsKey(TWinControl*, Word Key, TShiftState) const override { return PagesKeepKey(Key); }
        bool TakesTab(TDidAririzEvar& G) const override { return G.ShouldHandleTab(); }

    protected:
        bool AdvancesOnEnter() const override { return true; }
        void ShowRefused(TWinControl* C, Word& Key) const override { SelectRefused(C, Key); }
    };

    // The edit with a button for integers (a minus sign at the start) or floats: typed characters
    // and pastes only by the number's rules.
    class NumberEditBtn : public EditBtn {
    public:
        NumberEditBtn(const char* AName, bool Float) : EditBtn(AName), FFloat(Float) {}
        bool ReadsTextToType() const override { return true; }
        bool Typed(TDidAririzEvar&, TTypedChar& X) const override
        {
            const WideChar Ch = X.Ch;
            const AnsiString& T = X.Text;
            const AnsiString Selected = T.substr(X.SelStart, X.SelEnd - X.SelStart);
            const bool Control = Ch == 8 || Ch == 9 || Ch == 13 || Ch == 27;
            if (!FFloat) {
                if (Control || IsAsciiDigit(Ch))
                    return true;
                if (Ch == '-' && T.find('-') == AnsiString::npos && X.SelStart == 0)
                    return true;
                MessageBeep(0);
                return false;
            }
            const bool Candidate = Control || IsAsciiDigit(Ch) || Ch == ',' || Ch == '-' || Ch == '.';
            if (!Candidate)
                return X.Ctrl; // the clipboard shortcuts
            if (Ch == static_cast<unsigned char>(DecimalSeparator))
                return T.find(DecimalSeparator) == AnsiString::npos ||
                       Selected.find(DecimalSeparator) != AnsiString::npos;
            if (Ch == static_cast<unsigned char>(ThousandSeparator))
                return false;
            if (Ch == '-' && (X.SelStart != 0 || T.find('-') != AnsiString::npos) &&
                Selected.find('-') == AnsiString::npos) {
                MessageBeep(0);
                return false;
            }
            return true;
        }
        // A paste that leaves something other than a number of the kind beeps and changes nothing.
        bool Pasted(TDidAririzEvar&, AnsiString& Merged) const override
        {
            const TAutoType Type = IsType(Merged);
            if (!(Type == atNumeric || (FFloat && Type == atFloat)) && !Merged.empty()) {
                MessageBeep(0);
                return false;
            }
            return true;
        }

    private:
        bool FFloat;
    };

    class UnitEditBtn : public TGridEditorKind {
    public:
        using TGridEditorKind::TGridEditorKind;
        TWinControl* Control(TDidAririzEvar& G) const override { return G.EditorControl<TGridUnitEditBtn>(); }
        TWinControl* Show(TDidAririzEvar& G, const TEditorPlace& P) const override
        {
            TGridUnitEditBtn* U = G.EditorControl<TGridUnitEditBtn>();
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
            TGridUnitEditBtn* U = G.EditorControl<TGridUnitEditBtn>();
            return U->Text() + U->UnitID();
        }
        void Load(TDidAririzEvar& G, TWinControl*, const AnsiString& Value) const override
        {
            G.SplitUnit(Value, G.EditorControl<TGridUnitEditBtn>());
        }
        bool KeepsKey(TWinControl*, Word Key, TShiftState) const override { return PagesKeepKey(Key); }
        // The cell's text, the unit cleared first.
        void Restore(TDidAririzEvar& G, TWinControl*) const override
        {
            TGridUnitEditBtn* U = G.EditorControl<TGridUnitEditBtn>();
            U->SetUnitID("");
            U->SetText(G.GetCurrentCell());
        }

    protected:
        bool AdvancesOnEnter() const override { return true; }
        // The refused value shows with its unit; the key goes on to the control.
        void ShowRefused(TWinControl*, Word&) const override {}
    };

    class CheckBox : public TGridEditorKind {
    public:
        using TGridEditorKind::TGridEditorKind;
        TWinControl* Control(TDidAririzEvar& G) const override { return G.EditorControl<TGridCheckBox>(); }
        TWinControl* Show(TDidAririzEvar& G, const TEditorPlace& P) const override
        {
            TGridCheckBox* K = G.EditorControl<TGridCheckBox>();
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
            TGridCheckBox* K = G.EditorControl<TGridCheckBox>();
            return K->Checked() ? G.GetCheckTrue(E.RealCol, E.Cell.Y) : G.GetCheckFalse(E.RealCol, E.Cell.Y);
        }
        void Load(TDidAririzEvar& G, TWinControl*, const AnsiString& Value) const override
        {
            const TGridEditingState& E = Editing(G);
            G.EditorControl<TGridCheckBox>()->SetChecked(Value == G.GetCheckTrue(E.RealCol, E.Cell.Y));
        }
        void WriteBack(TDidAririzEvar& G, TWinControl*, Integer RC, Integer R) const override
        {
            G.WriteCheckBoxValue(RC, R);
        }
        // Every key leaving the cell; nothing is put back (Esc is the box's own).
        bool KeepsKey(TWinControl*, Word Key, TShiftState) const override
        {
            return Key == VK_TAB || Key == VK_RETURN || Key == VK_PRIOR || Key == VK_NEXT || Key == VK_END ||
                   (Key >= VK_LEFT && Key <= VK_DOWN);
        }
        bool CommitsOn(Word) const override { return false; }
        void Restore(TDidAririzEvar&, TWinControl*) const override {}
        // Nothing to commit: the key ends the edit through validation (a refused state keeps it
        // open) and leaves the cell; only Up and Down go on to the grid, Enter advances, and Tab
        // goes on to the next cell's edit as in every editor.
        bool KeyDown(TDidAririzEvar& G, TWinControl* C, Word& Key, TShiftState Shift) const override
        {
            if (Key == VK_TAB)
                return TGridEditorKind::KeyDown(G, C, Key, Shift);
            const Word K = Key;
            Key = 0;
            if (!G.CommitEdit())
                return true;
            grideditors::FocusGrid(&G);
            Word Move = K;
            if (K == VK_UP || K == VK_DOWN)
                G.KeyDown(Move, Shift);
            else if (K == VK_RETURN)
                G.AdvanceEdit(G.Col(), G.Row(), false, true, true, false, true);
            return true;
        }
        // Enter and Esc are the box's and the dialog's, Tab the grid's where it takes it.
        bool WantsKey(TDidAririzEvar& G, WPARAM Key) const override { return Key == VK_TAB && TakesTab(G); }
        bool ClaimsChar(WPARAM) const override { return false; }
    };

    class Button : public TGridEditorKind {
    public:
        using TGridEditorKind::TGridEditorKind;
        TWinControl* Control(TDidAririzEvar& G) const override { return G.EditorControl<TGridButton>(); }
        bool HasValue() const override { return false; }
        TWinControl* Show(TDidAririzEvar& G, const TEditorPlace& P) const override
        {
            TGridButton* Bt = G.EditorControl<TGridButton>();
            const TRect& R = P.Rect;
            Bt->ReCreate();
            Place(Bt, TRect{R.Left - 1, R.Top - 1, P.Cell.Right + 1, P.Cell.Bottom + 1});
            Bt->SetCaption(P.Text);
            Focus(Bt);
            return Bt;
        }
        // The button's click writes the cell itself.
        void WriteBack(TDidAririzEvar&, TWinControl*, Integer, Integer) const override {}
        bool KeepsKey(TWinControl*, Word Key, TShiftState) const override
        {
            return Key == VK_ESCAPE || (Key >= VK_LEFT && Key <= VK_DOWN);
        }
        bool CommitsOn(Word) const override { return false; }
        // What a click wrote goes back.
        void Restore(TDidAririzEvar& G, TWinControl*) const override { G.RestoreCache(); }
        // Nothing to commit (the click wrote the cell): the keys leave the cell, Esc putting back
        // what the click wrote.
        bool KeyDown(TDidAririzEvar& G, TWinControl* C, Word& Key, TShiftState Shift) const override
        {
            const Word K = Key;
            if (K == VK_ESCAPE)
                grideditors::RestoreEdit(&G, C);
            Key = 0;
            G.DoneInplaceEdit(K == VK_ESCAPE ? Word(0) : K, Shift);
            return true;
        }
        bool WantsKey(TDidAririzEvar&, WPARAM Key) const override
        {
            return Key == VK_ESCAPE || (Key >= VK_LEFT && Key <= VK_DOWN);
        }
        bool ClaimsChar(WPARAM) const override { return false; }
    };

    // The date picker (a drop-down calendar or up-down fields) and the time picker.
    class Date : public TGridEditorKind {
    public:
        Date(const char* AName, bool Time, TDTDateMode Mode)
            : TGridEditorKind(AName), FTime(Time), FMode(Mode)
        {
        }
        TWinControl* Control(TDidAririzEvar& G) const override { return G.EditorControl<TGridDatePicker>(); }
        TWinControl* Show(TDidAririzEvar& G, const TEditorPlace& P) const override
        {
            TGridDatePicker* D = G.EditorControl<TGridDatePicker>();
            if (!D)
                return nullptr;
            if (!D->Parent())
                D->SetParent(&G);
            D->ReCreate();
            if (FTime) {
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
                D->SetDateMode(FMode);
            }
            G.DoGetEditorProp(P.RealCol, P.Row, nullptr);
            Place(D, P.Cell);
            D->SetColor(P.Color);
            Focus(D);
            if (!FTime)
                SendStart(D, P.Start);
            return D;
        }
        AnsiString Read(TDidAririzEvar& G, TWinControl*) const override
        {
            TGridDatePicker* D = G.EditorControl<TGridDatePicker>();
            // In the locale's time format; the process-wide format is never swapped for it.
            if (FTime)
                return TimeToStr(D->Time());
            return D->Checked() ? DateToStr(D->Date()) : AnsiString();
        }
        void Load(TDidAririzEvar& G, TWinControl*, const AnsiString& Value) const override
        {
            TGridDatePicker* D = G.EditorControl<TGridDatePicker>();
            if (FTime)
                D->SetTime(DateOrNow(Value, StrToTime));
            else if (!Value.empty())
                D->SetDate(DateOrNow(Value, StrToDate));
        }
        bool KeepsKey(TWinControl*, Word Key, TShiftState) const override
        {
            return Key == VK_TAB || Key == VK_RETURN || Key == VK_ESCAPE || Key == VK_PRIOR ||
                   Key == VK_NEXT || Key == VK_END;
        }
        bool CommitsOn(Word Key) const override { return Key == VK_TAB || Key == VK_RETURN; }
        // The cell's date (or time); the current date when it does not convert.
        void Restore(TDidAririzEvar& G, TWinControl*) const override
        {
            ShowInPicker(G.EditorControl<TGridDatePicker>(), G.GetCurrentCell());
        }
        bool TakesTab(TDidAririzEvar& G) const override { return G.ShouldHandleTab(); }

    protected:
        bool AdvancesOnEnter() const override { return true; }
        void ShowCommitted(TDidAririzEvar& G, TWinControl*, const AnsiString& Value) const override
        {
            ShowInPicker(G.EditorControl<TGridDatePicker>(), Value);
        }
        // With its calendar open the keys are the calendar's.
        bool EndOnKey(TDidAririzEvar& G, TWinControl* C, Word K, Word& Key, TShiftState Shift,
                      bool TabPosted) const override
        {
            if (static_cast<TDateTimePicker*>(C)->DroppedDown()) {
                Key = 0;
                return true;
            }
            return TGridEditorKind::EndOnKey(G, C, K, Key, Shift, TabPosted);
        }

    private:
        // The cell text's date (or time); the current date when it does not convert.
        static void ShowInPicker(TDateTimePicker* D, const AnsiString& S)
        {
            if (D->Kind() == dtkTime)
                D->SetTime(DateOrToday(S, StrToTime));
            else
                D->SetDate(DateOrToday(S, StrToDate));
        }

        bool FTime;
        TDTDateMode FMode;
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
        TWinControl* Control(TDidAririzEvar& G) const override { return G.FRichEditor; }
        TWinControl* Show(TDidAririzEvar& G, const TEditorPlace& P) const override
        {
            TZurIdodAdod* Rich = G.FRichEditor;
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
            return G.RichToString(G.FRichEditor);
        }
        // The validated value (rich text, or a plain text) goes back into the editor, which
        // writes it back when it closes.
        void Load(TDidAririzEvar& G, TWinControl*, const AnsiString& Value) const override
        {
            TZurIdodAdod* Rich = G.FRichEditor;
            Rich->Lock();
            if (Value.empty()) {
                Rich->Lines()->Clear();
            } else {
                TStringStream Stream(Value);
                Stream.SetPosition(0);
                Rich->LoadFromStream(&Stream);
            }
            Rich->Unlock();
        }
    };

    // The wide text editors: an edit, a memo and an edit with a button.
    class WideEdit : public TGridEditorKind {
    public:
        using Member = TWinControl* (*)(TDidAririzEvar&);
        WideEdit(const char* AName, Member M, bool Inset, bool Reloads)
            : TGridEditorKind(AName), FMember(M), FInset(Inset), FReloads(Reloads)
        {
        }
        TWinControl* Control(TDidAririzEvar& G) const override { return FMember(G); }
        bool Wide() const override { return true; }
        TWinControl* Show(TDidAririzEvar& G, const TEditorPlace& P) const override
        {
            TWinControl* U = FMember(G);
            if (auto* Of = dynamic_cast<TGridEditorOf*>(U))
                Of->ReCreate();
            const TRect& R = P.Rect;
            Place(U, FInset ? TRect{R.Left + 1, R.Top + 1, P.Cell.Right - 1, P.Cell.Bottom - 1} : P.Cell);
            U->SetColor(P.Color);
            U->Font()->Assign(G.Canvas()->Font());
            WriteWindowWideText(U, WideOfCell(G, P));
            Focus(U);
            if (dynamic_cast<TGridUniMemo*>(U) && GetWindowTextLength(U->Handle()) > 0)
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
            // Into the base cell of a merged block, also in a hidden row.
            G.SetBaseText(RC, R, EncodeWideStr(WS));
        }

    protected:
        // A commit key validates the wide text; the refused text stays in view until it is
        // changed, an accepted one shows as the cell took it (the plain edit keeps its own).
        bool CommitKey(TDidAririzEvar& G, TWinControl* C, Word&) const override
        {
            if (!G.EditChanged())
                return G.ValidateEdit();
            const WideString WS = ReadWindowWideText(C);
            if (!G.ValidateCellWide(WS)) {
                WriteWindowWideText(C, WS);
                grideditors::SelectEnd(C);
                C->Invalidate();
                return false;
            }
            const TGridEditingState& E = Editing(G);
            if (FReloads)
                WriteWindowWideText(C, G.GetWideCells(E.RealCol, E.Cell.Y));
            else if (G.ValidatedText() != UTF8Encode(WS))
                WriteWindowWideText(C, UTF8Decode(G.ValidatedText())); // the handler's correction
            return true;
        }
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
        bool FReloads;
    };

    class WideCombo : public WideEdit {
    public:
        WideCombo(const char* AName, bool List)
            : WideEdit(AName, ControlOf<TGridUniCombo>, false, true), FList(List)
        {
        }
        bool DropButton() const override { return true; }
        TWinControl* Show(TDidAririzEvar& G, const TEditorPlace& P) const override
        {
            TGridUniCombo* Cb = G.EditorControl<TGridUniCombo>();
            const TRect& R = P.Rect;
            const Integer W = P.Cell.Right - P.Cell.Left, H = P.Cell.Bottom - P.Cell.Top;
            G.DoGetEditorProp(P.RealCol, P.Row, nullptr);
            Cb->SetBounds(R.Left, R.Top, 0, 0);
            Cb->SetDroppedDown(false);
            Cb->SetEnabled(true);
            const bool List = FList;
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
            const Integer Chosen = Cb->ItemIndex() == -1 ? ProgramItem(G, Cb->Items()->Count()) : -1;
            if (Cb->ItemIndex() == -1 && Cb->Items()->Count() > 0)
                Cb->SetItemIndex(Chosen >= 0 ? Chosen : 0);
            // As in the 8-bit list: only an item the program's ComboSelection selects is a choice
            // already.
            Editing(G).AwaitsChoice = List && Chosen < 0;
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
        bool KeepsKey(TWinControl* C, Word Key, TShiftState Shift) const override
        {
            return ComboKeepsKey(C, Key, Shift);
        }
        // Its keys end the edit through the host, which validates; Tab as in the 8-bit combo.
        bool CommitsOn(Word) const override { return false; }
        bool TakesTab(TDidAririzEvar&) const override { return true; }
        // The list's value is the cell's text, which only a choice replaces (see Show); the edit
        // combo's the text it shows.
        AnsiString Loaded(TDidAririzEvar& G, TWinControl* C, const TEditorPlace& P) const override
        {
            return FList ? UTF8Encode(WideOfCell(G, P)) : Read(G, C);
        }
        bool NamesValue(TDidAririzEvar& G, TWinControl*) const override
        {
            return !FList || G.EditorControl<TGridUniCombo>()->ItemIndex() >= 0;
        }
        // The wide cell's text, no item chosen.
        void Restore(TDidAririzEvar& G, TWinControl*) const override
        {
            TGridUniCombo* Cb = G.EditorControl<TGridUniCombo>();
            const TGridEditingState& E = Editing(G);
            Cb->SetItemIndex(-1);
            Cb->SetText(G.GetWideCells(E.RealCol, E.Cell.Y));
        }

    protected:
        bool EndOnKey(TDidAririzEvar& G, TWinControl* C, Word K, Word& Key, TShiftState Shift,
                      bool TabPosted) const override
        {
            return ComboEndOnKey(G, C, K, Key, Shift, TabPosted);
        }

    private:
        bool FList;
    };

    // The wide memo keeps Enter and the arrows for its lines: Tab and Esc end its edit.
    class WideMemo : public WideEdit {
    public:
        using WideEdit::WideEdit;
        bool KeepsKey(TWinControl*, Word Key, TShiftState) const override
        {
            return Key == VK_TAB || Key == VK_ESCAPE;
        }
        bool CommitsOn(Word Key) const override { return Key == VK_TAB; }
        // Enter types a new line.
        bool ClaimsChar(WPARAM Ch) const override { return Ch == 9 || Ch == 27; }
    };

    // The drop-down date-time editor: Esc puts back the value the edit began with.
    class DateTimeDrop : public TGridEditorKind {
    public:
        using TGridEditorKind::TGridEditorKind;
        TWinControl* Control(TDidAririzEvar& G) const override
        {
            return G.EditorControl<TGridDateTimePicker>();
        }
        TWinControl* Show(TDidAririzEvar& G, const TEditorPlace& P) const override
        {
            TGridDateTimePicker* D = G.EditorControl<TGridDateTimePicker>();
            if (!D)
                return nullptr;
            if (!D->Parent())
                D->SetParent(&G);
            TDateTime Value = 0;
            if (P.Text.empty() || !TryStrToDateTime(P.Text, Value))
                Value = Now();
            Editing(G).DateTimeStart = Value;
            D->SetDateTimeEx(Value);
            D->SetKind(dkDateTime);
            D->SetBorderStyle(bsNone);
            const Integer H = P.Cell.Bottom - P.Cell.Top;
            D->SetBounds(P.Cell.Left, P.Cell.Top, P.Cell.Right - P.Cell.Left,
                         D->Height() < H ? H : D->Height());
            D->SetEnabled(true);
            D->SetVisible(true);
            D->SetColor(P.Color);
            Focus(D);
            return D;
        }
        AnsiString Read(TDidAririzEvar& G, TWinControl*) const override
        {
            TGridDateTimePicker* D = G.EditorControl<TGridDateTimePicker>();
            return D->Checked() ? FormatDateTime(ShortDateFormat + " " + ShortTimeFormat, D->GetDateTimeEx())
                                : AnsiString();
        }
        // A corrected value is not shown: the picker holds a date, not a text.
        void Load(TDidAririzEvar&, TWinControl*, const AnsiString&) const override {}
        void WriteBack(TDidAririzEvar& G, TWinControl*, Integer RC, Integer R) const override
        {
            G.UpdateEditingCell(RC, R, Read(G, nullptr));
        }
        // Tab leaves the cell as in every editor (with goTabs to the next cell's edit, else the
        // grid's Tab), never into the picker's time part.
        bool TakesTab(TDidAririzEvar&) const override { return true; }
    };

    // The drop-down pickers: what they share in showing, reading and writing back. Each picker
    // fills itself from the cell and stores its value in the cell's form; Esc leaves the cell
    // as it was.
    class DropDown : public TGridEditorKind {
    public:
        using Member = TWinControl* (*)(TDidAririzEvar&);
        DropDown(const char* AName, Member M) : TGridEditorKind(AName), FMember(M) {}
        TWinControl* Control(TDidAririzEvar& G) const override { return FMember(G); }
        TWinControl* Show(TDidAririzEvar& G, const TEditorPlace& P) const override
        {
            TDizEveverAvivIzar* Pk = Picker(G);
            if (!Pk)
                return nullptr;
            Pk->SetDropDownFooter(G.ControlLook()->DropDownFooter());
            Pk->SetDropDownHeader(G.ControlLook()->DropDownHeader());
            Pk->SetComponentStyle(G.ComponentStyle());
            TDidAririzEvar* Grid = &G;
            Pk->OnDropDownHeaderButtonClick = [Grid](TObject* S, Integer I) {
                Grid->DoHeaderButtonClick(S, I);
            };
            Pk->OnDropDownFooterButtonClick = [Grid](TObject* S, Integer I) {
                Grid->DoFooterButtonClick(S, I);
            };
            G.DoGetEditorProp(P.RealCol, P.Row, Editing(G).EditLink);
            Prepared(G);
            const TRect& Cell = P.Cell;
            Pk->SetBounds(Cell.Left, Cell.Top, 0, 0);
            Pk->SetEnabled(true);
            Pk->SetBorderStyle(bsNone);
            Pk->SetBounds(Cell.Left, Cell.Top, Cell.Right - Cell.Left, Cell.Bottom - Cell.Top);
            if (auto* Cancel = dynamic_cast<TGridPickerCancel*>(Pk))
                Cancel->SetCancelled(false);
            Fill(G, Pk, P);
            Pk->SetVisible(true);
            Focus(Pk);
            Focused(G, P);
            if (P.Start != 0 && Pk->HandleAllocated())
                PostMessage(Pk->Handle(), WM_CHAR, P.Start, 0);
            if (G.FMouseActions->DirectComboDrop)
                Pk->ShowDropDown();
            return Pk;
        }
        AnsiString Read(TDidAririzEvar& G, TWinControl*) const override
        {
            TDizEveverAvivIzar* Pk = Picker(G);
            return Pk ? Pk->Text() : AnsiString();
        }
        void Load(TDidAririzEvar& G, TWinControl*, const AnsiString& Value) const override
        {
            if (TDizEveverAvivIzar* Pk = Picker(G))
                Pk->SetTextDirect(Value);
        }
        void WriteBack(TDidAririzEvar& G, TWinControl*, Integer RC, Integer R) const override
        {
            TDizEveverAvivIzar* Pk = Picker(G);
            if (!Pk)
                return;
            if (auto* Cancel = dynamic_cast<TGridPickerCancel*>(Pk); Cancel && Cancel->Cancelled())
                return;
            Store(G, Pk, RC, R);
        }
        // The pages, End and the vertical arrows leave the cell too; Alt+Down opens the popup.
        bool KeepsKey(TWinControl*, Word Key, TShiftState Shift) const override
        {
            if (Key == VK_DOWN && Shift.Contains(ssAlt))
                return false;
            return Key == VK_TAB || Key == VK_RETURN || Key == VK_ESCAPE || Key == VK_PRIOR ||
                   Key == VK_NEXT || Key == VK_END || Key == VK_UP || Key == VK_DOWN;
        }
        // Tab commits on its own step.
        bool CommitsOn(Word Key) const override { return Key == VK_RETURN || Key == VK_UP || Key == VK_DOWN; }
        // The cell's text.
        void Restore(TDidAririzEvar& G, TWinControl*) const override
        {
            if (TDizEveverAvivIzar* Pk = Picker(G))
                Pk->SetTextDirect(G.GetCurrentCell());
        }

    protected:
        TDizEveverAvivIzar* Picker(TDidAririzEvar& G) const
        {
            return dynamic_cast<TDizEveverAvivIzar*>(FMember(G));
        }
        // Before the picker is placed (its own properties set).
        virtual void Prepared(TDidAririzEvar&) const {}
        // Fills the placed picker from the cell.
        virtual void Fill(TDidAririzEvar& G, TDizEveverAvivIzar* Pk, const TEditorPlace& P) const = 0;
        // After the picker took the focus.
        virtual void Focused(TDidAririzEvar&, const TEditorPlace&) const {}
        // Stores the picker's value in cell (real column RC, row R).
        virtual void Store(TDidAririzEvar& G, TDizEveverAvivIzar* Pk, Integer RC, Integer R) const
        {
            G.UpdateEditingCell(RC, R, Pk->Text());
        }

    private:
        Member FMember;
    };

    // A picker filled with the cell's text (memo, calculator, time, detail list); the time and
    // detail pickers' edit parts take typing.
    class TextDrop : public DropDown {
    public:
        TextDrop(const char* AName, Member M, bool Typed) : DropDown(AName, M), FTyped(Typed) {}

    protected:
        void Fill(TDidAririzEvar&, TDizEveverAvivIzar* Pk, const TEditorPlace& P) const override
        {
            Pk->SetText(P.Text);
            Pk->SetColor(P.Color);
            if (FTyped)
                Pk->SetEditorEnabled(true);
        }

    private:
        bool FTyped;
    };

    class TrackbarDrop : public DropDown {
    public:
        explicit TrackbarDrop(const char* AName) : DropDown(AName, ControlOf<TGridTrackbarDropDown>) {}

        // The cell's text, which the track bar follows.
        void Restore(TDidAririzEvar& G, TWinControl*) const override
        {
            G.EditorControl<TGridTrackbarDropDown>()->SetText(G.GetCurrentCell());
        }
        bool ClaimsEnterAndEsc() const override { return true; }
        bool CaretAtClick() const override { return true; }

    protected:
        void Fill(TDidAririzEvar& G, TDizEveverAvivIzar* Pk, const TEditorPlace& P) const override
        {
            G.EditorControl<TGridTrackbarDropDown>()->SetPosition(LeadingInteger(P.Text));
            Pk->SetColor(P.Color);
        }
    };

    // The calculator evaluates its pending operation before Enter commits.
    class CalculatorDrop : public TextDrop {
    public:
        explicit CalculatorDrop(const char* AName)
            : TextDrop(AName, ControlOf<TGridCalculatorDropDown>, false)
        {
        }
        void Committing(TDidAririzEvar& G, TWinControl*, Word Key) const override
        {
            if (Key == VK_RETURN)
                G.EditorControl<TGridCalculatorDropDown>()->CalcResult();
        }
        bool CaretAtClick() const override { return true; }
    };

    // The memo's lines go back as one text, joined by CR LF.
    class MemoDrop : public TextDrop {
    public:
        explicit MemoDrop(const char* AName) : TextDrop(AName, ControlOf<TGridMemoDropDown>, false) {}

        bool CaretAtClick() const override { return true; }

    protected:
        void Store(TDidAririzEvar& G, TDizEveverAvivIzar*, Integer RC, Integer R) const override
        {
            TStringList* L = G.EditorControl<TGridMemoDropDown>()->MemoText();
            AnsiString S;
            for (Integer I = 0; I < L->Count(); ++I)
                S += (I ? "\r\n" : "") + L->Strings(I);
            G.UpdateEditingCell(RC, R, S);
        }
    };

    // The detail list selects the item whose caption is the cell's text.
    class DetailDrop : public TextDrop {
    public:
        explicit DetailDrop(const char* AName) : TextDrop(AName, ControlOf<TGridDetailPickerDropDown>, true)
        {
        }

    protected:
        void Focused(TDidAririzEvar& G, const TEditorPlace& P) const override
        {
            TGridDetailPickerDropDown* D = G.EditorControl<TGridDetailPickerDropDown>();
            for (Integer I = 0; I < D->Items()->Count(); ++I)
                if (D->Items()->Items(I)->Caption() == P.Text) {
                    D->SetItemIndex(I);
                    break;
                }
        }
    };

    // The multi-column lookup: an empty cell starts on the first row; the value goes back as
    // the lookup's text.
    class GridDrop : public DropDown {
    public:
        explicit GridDrop(const char* AName) : DropDown(AName, ControlOf<TGridGridDropDown>) {}

    protected:
        void Prepared(TDidAririzEvar& G) const override
        {
            G.EditorControl<TGridGridDropDown>()->BeginUpdate();
            G.EditorControl<TGridGridDropDown>()->EndUpdate();
        }
        void Fill(TDidAririzEvar& G, TDizEveverAvivIzar* Pk, const TEditorPlace& P) const override
        {
            if (P.Text.empty())
                G.EditorControl<TGridGridDropDown>()->SetItemIndex(0);
            Pk->SetText(P.Text);
            Pk->SetColor(P.Color);
            Pk->SetEditorEnabled(true);
        }
        void Store(TDidAririzEvar& G, TDizEveverAvivIzar*, Integer RC, Integer R) const override
        {
            G.UpdateEditingCell(RC, R, G.EditorControl<TGridGridDropDown>()->GetTextEx());
        }
    };

    // The colour picker edits the cell's colour (a shape cell's shape colour); its edit shows a
    // colour box, so the value validated is the colour's text.
    class ColorDrop : public DropDown {
    public:
        explicit ColorDrop(const char* AName) : DropDown(AName, ControlOf<TGridColorDropDown>) {}
        AnsiString Read(TDidAririzEvar& G, TWinControl*) const override
        {
            return G.EditorControl<TGridColorDropDown>()->GetSelectedColorText();
        }
        void Load(TDidAririzEvar&, TWinControl*, const AnsiString&) const override {}
        // With its popup open the arrows and pages are the popup's; only Enter commits.
        bool KeepsKey(TWinControl* C, Word Key, TShiftState Shift) const override
        {
            if (static_cast<TDizEveverAvivIzar*>(C)->DroppedDown())
                return Key == VK_TAB || Key == VK_RETURN || Key == VK_ESCAPE;
            return DropDown::KeepsKey(C, Key, Shift);
        }
        bool CommitsOn(Word Key) const override { return Key == VK_RETURN; }
        bool ClaimsEnterAndEsc() const override { return true; }

    protected:
        void Fill(TDidAririzEvar& G, TDizEveverAvivIzar*, const TEditorPlace& P) const override
        {
            TGridColorDropDown* Cp = G.EditorControl<TGridColorDropDown>();
            Cp->SetCancelled(true); // the fill is no choice of the user's
            Cp->SetSelectedColor(G.GetCellType(P.RealCol, P.Row) == ctShape
                                     ? G.GetShapeColor(P.RealCol, P.Row)
                                     : G.GetColors(P.RealCol, P.Row));
            Cp->SetCancelled(false);
        }
        void Store(TDidAririzEvar& G, TDizEveverAvivIzar*, Integer RC, Integer R) const override
        {
            TGridColorDropDown* Cp = G.EditorControl<TGridColorDropDown>();
            TColor Color = Cp->SelectedColor();
            AnsiString Value = Cp->GetSelectedColorText();
            if (G.OnColorSelected)
                G.OnColorSelected(&G, RC, R, Color, Value);
            G.UpdateEditingCell(RC, R, Value);
            if (G.GetCellType(RC, R) == ctShape)
                G.SetShapeColor(RC, R, Color);
            else
                G.SetColors(RC, R, Color);
        }
    };

    // The image picker edits an image-list cell's image or a data-image cell's index; the value
    // validated is the index.
    class ImageDrop : public DropDown {
    public:
        explicit ImageDrop(const char* AName) : DropDown(AName, ControlOf<TGridImageDropDown>) {}
        AnsiString Read(TDidAririzEvar& G, TWinControl*) const override
        {
            return IntToStr(G.EditorControl<TGridImageDropDown>()->ImageIndex());
        }
        // Its text is the image's caption, not the index validated.
        void Load(TDidAririzEvar&, TWinControl*, const AnsiString&) const override {}

    protected:
        void Fill(TDidAririzEvar& G, TDizEveverAvivIzar* Pk, const TEditorPlace& P) const override
        {
            TGridImageDropDown* Ip = G.EditorControl<TGridImageDropDown>();
            const TCellType T = G.GetCellType(P.RealCol, P.Row);
            if (T == ctImageList || T == ctDataImage) {
                Ip->SetImages(G.GridImages());
                if (Ip->Items()->Count() == 0)
                    Ip->AddImagesFromImageList();
                Integer Index = -1;
                if (T == ctImageList)
                    G.GetImageIdx(P.RealCol, P.Row, Index);
                else
                    Index = G.GetInts(P.RealCol, P.Row);
                Ip->SetCancelled(true);
                Ip->SetImageIndex(Index);
                Ip->SetCancelled(false);
            }
            const Integer I = Ip->ItemIndex();
            Pk->SetText(I >= 0 && I < Ip->Items()->Count() ? Ip->Items()->Items(I)->Caption() : AnsiString());
        }
        void Store(TDidAririzEvar& G, TDizEveverAvivIzar*, Integer RC, Integer R) const override
        {
            Integer Index = G.EditorControl<TGridImageDropDown>()->ImageIndex();
            if (G.OnImageSelected)
                G.OnImageSelected(&G, RC, R, Index);
            const TCellType T = G.GetCellType(RC, R);
            if (T == ctImageList)
                G.SetImageIdx(RC, R, Index);
            else if (T == ctDataImage)
                G.UpdateEditingCell(RC, R, IntToStr(Index));
        }
    };
};

namespace editorkinds {

using K = TGridEditorKinds;
template <class T> constexpr auto Of = &K::ControlOf<T>;

const K::Text TextKind{"text"};
const K::NumberText NumericKind{"numeric text", true};
const K::NumberText PositiveNumericKind{"positive numeric text", false};
const K::FloatText FloatKind{"float text"};
const K::CasedText CapitalKind{"capital text", K::CasedText::Capital};
const K::MixedCaseText MixedCaseKind{"mixed case text"};
const K::PasswordText PasswordKind{"password"};
const K::CasedText LowerCaseKind{"lower case text", K::CasedText::LowerCase};
const K::CasedText UpperCaseKind{"upper case text", K::CasedText::UpperCase};
const K::ValidCharsText ValidCharsKind{"valid characters text"};
const K::None NoEditor{"none"};
const K::Closed ClosedKind{"none"};
const K::IntSpin SpinKind{"spin"};
const K::FloatSpin FloatSpinKind{"float spin"};
const K::TimeSpin TimeSpinKind{"time spin"};
const K::DateSpin DateSpinKind{"date spin"};
const K::Combo ComboKind{"combo", false};
const K::Combo ComboListKind{"combo list", true};
const K::EditBtn EditBtnKind{"edit button"};
const K::NumberEditBtn NumericEditBtnKind{"numeric edit button", false};
const K::NumberEditBtn FloatEditBtnKind{"float edit button", true};
const K::UnitEditBtn UnitEditBtnKind{"unit edit button"};
const K::CheckBox CheckBoxKind{"check box"};
const K::Date DateKind{"date picker", false, dmComboBox};
const K::Date DateUpDownKind{"date up-down", false, dmUpDown};
const K::Date TimeKind{"time picker", true, dmComboBox};
const K::DateTimeDrop DateTimeKind{"date-time picker"};
const K::Button ButtonKind{"button"};
const K::Custom CustomKind{"custom"};
const K::Rich RichKind{"rich edit"};
const K::WideEdit UniEditKind{"wide edit", Of<TGridUniEdit>, true, false};
const K::WideCombo UniComboKind{"wide combo", false};
const K::WideCombo UniComboListKind{"wide combo list", true};
const K::WideEdit UniEditBtnKind{"wide edit button", Of<TGridUniEditBtn>, false, true};
const K::WideMemo UniMemoKind{"wide memo", Of<TGridUniMemo>, true, true};
const K::TrackbarDrop TrackbarKind{"trackbar drop-down"};
const K::MemoDrop MemoKind{"memo drop-down"};
const K::CalculatorDrop CalculatorKind{"calculator drop-down"};
const K::TextDrop TimePickerKind{"time picker drop-down", Of<TGridTimepickerDropDown>, true};
const K::DetailDrop DetailKind{"detail picker drop-down"};
const K::GridDrop GridDropKind{"grid drop-down"};
const K::ColorDrop ColorKind{"colour picker drop-down"};
const K::ImageDrop ImageKind{"image picker drop-down"};

// By editor type, in the order of TEditorType: the name cell streams store, and the kind.
struct TKindRow {
    const char* Name;
    const TGridEditorKind* Kind;
};
const std::array<TKindRow, edImagePickerDropDown + 1> Kinds{{
    {"edNormal", &TextKind},
    {"edSpinEdit", &SpinKind},
    {"edComboEdit", &ComboKind},
    {"edComboList", &ComboListKind},
    {"edEditBtn", &EditBtnKind},
    {"edCheckBox", &CheckBoxKind},
    {"edDateEdit", &DateKind},
    {"edDateEditUpDown", &DateUpDownKind},
    {"edTimeEdit", &TimeKind},
    {"edButton", &ButtonKind},
    {"edDataCheckBox", &NoEditor},
    {"edNumeric", &NumericKind},
    {"edPositiveNumeric", &PositiveNumericKind},
    {"edFloat", &FloatKind},
    {"edCapital", &CapitalKind},
    {"edMixedCase", &MixedCaseKind},
    {"edPassword", &PasswordKind},
    {"edUnitEditBtn", &UnitEditBtnKind},
    {"edLowerCase", &LowerCaseKind},
    {"edUpperCase", &UpperCaseKind},
    {"edFloatSpinEdit", &FloatSpinKind},
    {"edTimeSpinEdit", &TimeSpinKind},
    {"edDateSpinEdit", &DateSpinKind},
    {"edNumericEditBtn", &NumericEditBtnKind},
    {"edFloatEditBtn", &FloatEditBtnKind},
    {"edCustom", &CustomKind},
    {"edRichEdit", &RichKind},
    {"edNone", &ClosedKind},
    {"edUniEdit", &UniEditKind},
    {"edUniComboEdit", &UniComboKind},
    {"edUniComboList", &UniComboListKind},
    {"edUniEditBtn", &UniEditBtnKind},
    {"edUniMemo", &UniMemoKind},
    {"edDateTimeEdit", &DateTimeKind},
    {"edValidChars", &ValidCharsKind},
    {"edTrackbarDropDown", &TrackbarKind},
    {"edMemoDropDown", &MemoKind},
    {"edCalculatorDropDown", &CalculatorKind},
    {"edTimePickerDropDown", &TimePickerKind},
    {"edDetailDropDown", &DetailKind},
    {"edGridDropDown", &GridDropKind},
    {"edColorPickerDropDown", &ColorKind},
    {"edImagePickerDropDown", &ImageKind},
}};

} // namespace editorkinds

const TGridEditorKind& GridEditorKind(TEditorType Type)
{
    using namespace editorkinds;
    const auto I = static_cast<size_t>(Type);
    return I < Kinds.size() ? *Kinds[I].Kind : static_cast<const TGridEditorKind&>(ClosedKind);
}

std::vector<AnsiString> EditorTypeNames()
{
    std::vector<AnsiString> Names;
    for (const editorkinds::TKindRow& Row : editorkinds::Kinds)
        Names.push_back(Row.Name);
    return Names;
}
