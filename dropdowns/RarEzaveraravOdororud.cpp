/*
 * Runs a four-function calculator with a memory in a float edit and its drop-down key pad. Key pad
 * buttons (by tag), characters typed at the edit and, while the popup shows, the same characters
 * again all call the same operations. Digit builds the number shown. DoPlus, DoMin, DoMul and
 * DoDiv first settle the pending operator through DoCalc and then store their own, so "2 + 3 ="
 * computes 2+3 only at "=". The accumulator, the pending operator, FNewEntry (the next digit
 * starts a new number) and FDecimalDivisor (the place value of the next decimal digit) are shared
 * by all of these, and DoCalc and DoPerc read a shown "Error" as 0.
 */
#include "dropdowns/RarEzaveraravOdororud.h"

#include "platform/rtl/Conversions.h"
#include "platform/rtl/Format.h"
#include "platform/win/Windows.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>

namespace {

// The shortest decimal form of V that reads back as V, without an exponent (1e20 as
// "100000000000000000000", so that dropping its last character drops a digit), in the locale's
// decimal separator.
AnsiString ShortestDecimal(Extended V)
{
    // Room for any double written out in full: the largest has 309 integer digits, and the
    // smallest subnormal needs over 320 places after the point.
    char Buffer[400];
    const auto Result = std::to_chars(Buffer, Buffer + sizeof Buffer, double(V), std::chars_format::fixed);
    // If to_chars fails anyway, the text falls back to FloatToStr's form.
    AnsiString S = Result.ec == std::errc() ? AnsiString(Buffer, Result.ptr) : FloatToStr(V);
    // to_chars always writes '.', and a number has at most one, so only that one is swapped for
    // the locale's separator.
    if (const std::size_t Dot = S.find('.'); Dot != AnsiString::npos)
        S.replace(Dot, 1, 1, DecimalSeparator);
    return S;
}

// Codes held in FPendingOperator; with OpNone the next DoCalc takes the shown number as the
// accumulator instead of combining it with it.
constexpr Integer OpNone = -1, OpAdd = 0, OpMultiply = 1, OpSubtract = 2, OpDivide = 3;

bool IsDigit(WideChar Key)
{
    return Key >= '0' && Key <= '9';
}

} // namespace

// The appearance given to the key pad at each opening is owned here, so it lasts however often the
// key pad is made or freed.
TRarEzaveraravOdororud::TRarEzaveraravOdororud(TComponent* AOwner)
    : TDizEveverAvivIzar(AOwner), FCalcButtonAppearance(std::make_unique<TButtonAppearance>())
{
}

TRarEzaveraravOdororud::~TRarEzaveraravOdororud() = default;

// Defaults: a white 230-wide popup without header or footer, two decimals, no pending operator and
// an empty memory. FNeverDropped stays true until the first BeforeDropDown, so PopupShowing
// reports false before any popup has been shown.
void TRarEzaveraravOdororud::AfterConstruction()
{
    TDizEveverAvivIzar::AfterConstruction();
    SetDropDownColor(0xFFFFFF);
    SetDropDownWidth(230);
    DropDownHeader()->SetVisible(false);
    DropDownFooter()->SetVisible(false);
    SetEditType(etFloat);
    FPendingOperator = OpNone;
    SetPrecision(2);
    FDecimalDivisor = 0;
    FNeverDropped = true;
    FMemory = 0;
}

// The key pad is made once, for the first popup form, and parented to it; the click handler is
// bound again on each call, so a key pad kept across calls still reaches OnVadButtonClick.
void TRarEzaveraravOdororud::CreateDropDownForm()
{
    TDizEveverAvivIzar::CreateDropDownForm();
    if (!FKeyPad && DropDownForm()) {
        FKeyPad = New<TCustomButtonPanel>(this);
        FKeyPad->SetParent(DropDownForm());
        FKeyPad->SetDadOrorUdur(this);
        FKeyPad->SetHeight(150);
        FKeyPad->Initialize();
    }
    if (FKeyPad) {
        SetControl(FKeyPad);
        FKeyPad->OnButtonClick = [this](TObject* Sender, Integer Index) { OnVadButtonClick(Sender, Index); };
    }
}

// Forgets the key pad when it is freed, so later calls see nullptr rather than a dangling pointer.
void TRarEzaveraravOdororud::Notification(TComponent* AComponent, TOperation Operation)
{
    TDizEveverAvivIzar::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == FKeyPad)
        FKeyPad = nullptr;
}

void TRarEzaveraravOdororud::BeforeDropDown()
{
    TDizEveverAvivIzar::BeforeDropDown();
    if (DropDownForm())
        DropDownForm()->FCancelOnDeactivate = false;
    if (FKeyPad) {
        // Its own height again: made the centre control of a popup that had no size yet, the
        // key pad took the popup's, and the popup is sized from it.
        FKeyPad->SetAlign(alNone);
        FKeyPad->SetHeight(150);
        FKeyPad->ButtonAppearance()->Assign(FCalcButtonAppearance.get());
        FKeyPad->SetColor(DropDownColor());
        FKeyPad->ArrangeButtons();
    }
    // Each opening starts a new entry: the first digit then replaces the text instead of extending
    // it.
    FNewEntry = true;
    FDecimalDivisor = 0;
    FNeverDropped = false;
}

// Switches between money and float editing; writing the same value again makes the text take the
// new format at once.
void TRarEzaveraravOdororud::SetShowThousandSeparator(bool Value)
{
    if (FShowThousandSeparator == Value)
        return;
    FShowThousandSeparator = Value;
    SetEditType(Value ? etMoney : etFloat);
    SetFloat(GetFloat());
}

// Reads the number shown with thousand separators removed first, so with ',' as that separator
// "1,234.5" reads as 1234.5.
Extended TRarEzaveraravOdororud::Displayed()
{
    const AnsiString S = DadOrorUdur::StripThousandSeparators(Text());
    Extended V = 0;
    if (TryStrToFloat(S, V))
        return V;
    // A number too large for a double reads as infinite (and so shows "Error"), not as 0; any
    // other text that is no number reads as 0.
    AnsiString C = S;
    // strtod expects '.', whatever the locale's separator is.
    std::replace(C.begin(), C.end(), DecimalSeparator, '.');
    const char* Begin = C.c_str();
    char* End = nullptr;
    const double Big = std::strtod(Begin, &End);
    // The whole text must be consumed, so "1e999x" still reads as 0.
    if (!C.empty() && End == Begin + C.size() && std::isinf(Big))
        return Big;
    return 0;
}

// An empty edit is set to "0" first, so the value returned and the text agree.
Extended TRarEzaveraravOdororud::Value()
{
    if (Text().empty())
        SetText("0");
    return Displayed();
}

void TRarEzaveraravOdororud::SetValue(Extended V)
{
    SetText(::Format("%g", {V}));
}

// Combines the accumulator with the shown number by the pending operator and shows the result.
// Example: accumulator 8, pending OpSubtract, display 3 gives accumulator 5 and text "5", and
// FNewEntry makes the next digit start a new number.
void TRarEzaveraravOdororud::DoCalc()
{
    if (Text().empty() || Text() == "Error")
        SetText("0");
    const Extended V = Displayed();
    // An infinite display (a huge typed number) resets the calculation instead of carrying
    // infinity on.
    if (!std::isfinite(double(V))) {
        FAccumulator = 0;
        SetText("Error");
        FNewEntry = true;
        return;
    }
    switch (FPendingOperator) {
    case OpAdd:
        FAccumulator += V;
        break;
    case OpMultiply:
        FAccumulator *= V;
        break;
    case OpSubtract:
        FAccumulator -= V;
        break;
    case OpDivide:
        if (V == 0) {
            FAccumulator = 0;
            SetText("Error");
            return;
        }
        FAccumulator /= V;
        break;
    // With OpNone, the first number of a calculation becomes the accumulator.
    default:
        FAccumulator = V;
        break;
    }
    // An overflow shows "Error" as a division by zero does, never "inf" or "nan".
    if (!std::isfinite(double(FAccumulator))) {
        FAccumulator = 0;
        SetText("Error");
        FNewEntry = true;
        return;
    }
    SetFloat(double(FAccumulator));
    FNewEntry = true;
}

// Each operator settles what is pending before storing its own, so "2 + 3 * 4 =" runs left to
// right: (2+3)*4 = 20.
void TRarEzaveraravOdororud::DoPlus()
{
    DoCalc();
    FPendingOperator = OpAdd;
}

void TRarEzaveraravOdororud::DoMin()
{
    DoCalc();
    FPendingOperator = OpSubtract;
}

void TRarEzaveraravOdororud::DoMul()
{
    DoCalc();
    FPendingOperator = OpMultiply;
}

void TRarEzaveraravOdororud::DoDiv()
{
    DoCalc();
    FPendingOperator = OpDivide;
}

// Settles the pending operator and ends the calculation. The accumulator is then read back from
// the text, so a following "%" or operator works on exactly the number shown; after an error it
// keeps the 0 that DoCalc gave it.
void TRarEzaveraravOdororud::DoEq()
{
    DoCalc();
    if (Text().empty())
        SetText("0");
    FPendingOperator = OpNone;
    if (Text() != "Error")
        FAccumulator = Displayed();
}

// Replaces the shown number with that percentage of the accumulator and leaves the pending
// operator for "=": 200, "+", 10, "%" shows 20, and "=" then gives 220.
void TRarEzaveraravOdororud::DoPerc()
{
    if (Text().empty() || Text() == "Error")
        SetText("0");
    const Extended Percent = FAccumulator * Displayed() / 100;
    SetText(std::isfinite(double(Percent)) ? ::Format("%g", {Percent}) : AnsiString("Error"));
}

void TRarEzaveraravOdororud::ClearAll()
{
    SetText("0");
    FAccumulator = 0;
    FPendingOperator = OpNone;
}

// A MaxLength of 0 or less means no limit.
bool TRarEzaveraravOdororud::AtMaxLength()
{
    return MaxLength() > 0 && Integer(Text().size()) >= MaxLength();
}

// Adds one digit to the shown number by arithmetic on its value, not by editing the text.
void TRarEzaveraravOdororud::Digit(Integer D)
{
    Extended V = GetFloat();
    // A shown 0 with no decimal point pending, or a new entry, is replaced by the digit itself.
    if ((V == 0 && FDecimalDivisor == 0) || FNewEntry) {
        SetText(IntToStr(D));
        FNewEntry = false;
        return;
    }
    // The digit extends the number's magnitude, also for negative numbers; decimals beyond the
    // precision are refused rather than rounded into the value.
    const Extended Sign = V < 0 ? -1 : 1;
    // After the decimal key FDecimalDivisor is 10 for the first decimal, 100 for the second and so
    // on. With precision 2 and 1 shown, "2" gives 1.2 (divisor 100), "5" gives 1.25 (divisor
    // 1000), and a further digit is refused because 1000 > 100.
    if (FDecimalDivisor > 0) {
        if (Precision() >= 0 && FDecimalDivisor > std::pow(10.0, Precision()))
            return;
        V += Sign * D / FDecimalDivisor;
        FDecimalDivisor *= 10;
    } else {
        // For example -12 followed by 3 gives -123.
        V = V * 10 + Sign * D;
    }
    SetFloat(double(V));
}

void TRarEzaveraravOdororud::OnVadButtonClick(TObject*, Integer Index)
{
    // Ignores clicks when there is no key pad or the index is outside its buttons.
    if (!FKeyPad || Index < 0 || Index >= FKeyPad->Buttons()->Count())
        return;
    CalcChange();
    // The button's tag, not its position, picks the action: 0-9 digits, 10-13 operators, 14 sign,
    // 15 decimal point, 16, 30 and 32 clear, 17 equals, 18 percent, 31 removes the last digit,
    // 33-36 memory, 37 square root, 38 reciprocal.
    const Integer Tag = FKeyPad->Buttons()->GetItem(Index)->Tag();
    // Operators, sign, clear, equals and percent end decimal entry, so later digits extend the
    // integer part again.
    if ((Tag >= 10 && Tag <= 14) || (Tag >= 16 && Tag <= 18))
        FDecimalDivisor = 0;
    // At MaxLength only keys that lengthen the text are refused; operators still act.
    if (((Tag >= 0 && Tag <= 9) || Tag == 14 || Tag == 15) && AtMaxLength())
        return;
    if (Tag >= 0 && Tag <= 9) {
        Digit(Tag);
    } else {
        switch (Tag) {
        case 10:
            DoPlus();
            break;
        case 11:
            DoMin();
            break;
        case 12:
            DoMul();
            break;
        case 13:
            DoDiv();
            break;
        case 14: {
            const AnsiString S = Text();
            // Toggles the sign as text: with a '-' present the first character is dropped ("-5"
            // becomes "5"), otherwise a '-' is put in front.
            SetText(S.find('-') != AnsiString::npos ? S.substr(1) : "-" + S);
            break;
        }
        case 15:
            if (Text().find(DecimalSeparator) == AnsiString::npos)
                SetText(Text() + DecimalSeparator);
            FDecimalDivisor = 10;
            // On a new entry the text restarts at "0", and the next digit becomes its first
            // decimal through FDecimalDivisor.
            if (FNewEntry)
                SetText("0");
            FNewEntry = false;
            break;
        case 16:
        case 30:
        case 32:
            ClearAll();
            break;
        case 17:
            DoEq();
            break;
        case 18:
            DoPerc();
            break;
        case 31:
            // Removing a digit works only while no operator is pending: 12.5 becomes "12." and 7
            // or -7 become "0".
            if (FPendingOperator == OpNone) {
                AnsiString S = ShortestDecimal(GetFloat());
                S.pop_back();
                SetText(S.empty() || S == "-" ? AnsiString("0") : S);
            }
            break;
        case 33:
            FMemory = 0;
            break;
        case 34:
            SetFloat(double(FMemory));
            break;
        case 35:
        // 35 stores the shown number and 36 adds it to the memory; a sum too large shows "Error"
        // and leaves the memory as it was.
        case 36: {
            const Extended V = (Tag == 36 ? FMemory : 0) + Displayed();
            if (std::isfinite(double(V)))
                FMemory = V;
            else
                SetText("Error");
            break;
        }
        case 37:
            // A negative number has no real square root, so it shows "Error".
            if (GetFloat() < 0)
                SetText("Error");
            else
                SetFloat(std::sqrt(GetFloat()));
            break;
        case 38: {
            // The reciprocal of a number too small (1e-320, say) is too large for any number.
            const Extended V = GetFloat() != 0 ? 1 / GetFloat() : Extended(0);
            if (GetFloat() != 0 && std::isfinite(V))
                SetFloat(V);
            else
                SetText("Error");
            break;
        }
        // Unknown tags return before the edit is marked modified.
        default:
            return;
        }
    }
    SetModified(true);
}

// True only once the popup has opened at least once and its form is visible.
bool TRarEzaveraravOdororud::PopupShowing() const
{
    return !FNeverDropped && DropDownForm() && DropDownForm()->Visible();
}

// Handles a character typed at the edit before the edit sees it; setting Key to 0 keeps the
// character from the edit.
void TRarEzaveraravOdororud::CalcKeyPress(WideChar& Key)
{
    // While the popup shows, operators are left to HandleKeyPress, which WndProc also calls, so
    // each one acts only once.
    if (!PopupShowing()) {
        switch (Key) {
        case 13:
        case '=':
            DoEq();
            break;
        case '%':
            DoPerc();
            break;
        case '*':
            DoMul();
            break;
        case '+':
            DoPlus();
            break;
        case '-':
            DoMin();
            break;
        case '/':
            DoDiv();
            break;
        case 'C':
        case 'c':
            // Clears the accumulator as the C key does, so a following "%" starts afresh.
            ClearAll();
            FNewEntry = true;
            break;
        default:
            break;
        }
    }
    // Only digits, backspace, '-' and the decimal separator reach the edit; every other character
    // is consumed here, after any operator it stood for.
    if (Key != 8 && Key != '-' && !IsDigit(Key) && Key != WideChar(DecimalSeparator))
        Key = 0;
    if (Key == 0)
        return;
    const AnsiString S = Text();
    // A digit typed on "0" or on a new entry replaces the whole text, and the caret goes after the
    // prefix and that digit.
    if (IsDigit(Key) && (S == "0" || FNewEntry)) {
        SetText(AnsiString(1, char(Key)));
        Key = 0;
        SetSelStart(Integer(Prefix().size()) + 1);
        SetSelLength(0);
        FNewEntry = false;
        return;
    }
    // Backspace on the last character leaves "0", never an empty edit.
    if (S.size() == 1 && Key == 8) {
        SetText("0");
        Key = 0;
        SetSelStart(Integer(Prefix().size()) + 1);
        SetSelLength(0);
        return;
    }
    // A second decimal separator is refused.
    if (Key == WideChar(ThousandSeparator) ||
        (Key == WideChar(DecimalSeparator) && S.find(DecimalSeparator) != AnsiString::npos))
        Key = 0;
}

void TRarEzaveraravOdororud::OnDropDownFormKeyPress(WideChar& Key)
{
    // The character goes to the edit window, whose handling passes it on to HandleKeyPress
    // while the popup shows.
    TDizEveverAvivIzar::OnDropDownFormKeyPress(Key);
}

// The calculator's side of a character typed while the popup shows; by then WndProc has already
// given the character to the edit through CalcKeyPress.
void TRarEzaveraravOdororud::HandleKeyPress(WideChar& Key)
{
    CalcChange();
    if (Key == WideChar(DecimalSeparator) && Text().find(DecimalSeparator) == AnsiString::npos)
        SetText(Text() + DecimalSeparator);
    if (IsDigit(Key) && AtMaxLength())
        return;
    switch (Key) {
    case '-':
        DoMin();
        break;
    // Enter computes and closes the popup keeping the value, while Esc closes it as cancelled.
    case 13:
        DoEq();
        DoHideDropDown(false);
        break;
    case 27:
        DoHideDropDown(true);
        break;
    case '%':
        DoPerc();
        break;
    case '*':
        DoMul();
        break;
    case '+':
        DoPlus();
        break;
    case '=':
        DoEq();
        break;
    case '/':
        DoDiv();
        break;
    case 'C':
    case 'c':
        ClearAll();
        FNewEntry = true;
        break;
    default:
        if (IsDigit(Key) && (Text() == "0" || FNewEntry))
            FNewEntry = false;
        break;
    }
}

// Tab and F4 close the popup keeping the value. Backspace removes the last character, and removing
// the only one leaves "0".
void TRarEzaveraravOdororud::OnDropDownFormKeyDown(Word& Key, TShiftState Shift)
{
    TDizEveverAvivIzar::OnDropDownFormKeyDown(Key, Shift);
    if (Key == VK_TAB || Key == VK_F4) {
        DoHideDropDown(false);
    } else if (Key == VK_BACK) {
        AnsiString S = Text();
        if (!S.empty())
            S.pop_back();
        SetText(S.empty() || S == "Error" ? AnsiString("0") : S);
    }
}

void TRarEzaveraravOdororud::WndProc(TMessage& Message)
{
    if (Message.Msg == WM_CHAR) {
        // The calculator reads the character before the typed editing filters it. The popup
        // never takes the focus: what is typed while it shows arrives here and then goes to
        // the popup's handling as well.
        const bool Showing = PopupShowing();
        // The unfiltered character is kept because CalcKeyPress may set Key to 0, and
        // HandleKeyPress must still see what was typed.
        WideChar Original = WideChar(Message.WParam);
        WideChar Key = Original;
        CalcKeyPress(Key);
        if (Key != 0) {
            Message.WParam = WPARAM(Key);
            TDizEveverAvivIzar::WndProc(Message);
        }
        if (Showing)
            HandleKeyPress(Original);
        return;
    }
    const bool Enter = Message.Msg == CM_ENTER;
    // Select-all on entry is done only when the left button is up; with it down, the click places
    // the caret itself.
    if (Enter && AutoSelect() && GetKeyState(VK_LBUTTON) >= 0)
        SelectAll();
    TDizEveverAvivIzar::WndProc(Message);
    // A Delete that empties the edit, or that leaves "Error", shows "0" instead.
    if (Message.Msg == WM_KEYDOWN && Message.WParam == VK_DELETE && (Text().empty() || Text() == "Error"))
        SetText("0");
}

// Builds the key pad's look from the style's button colours, and BeforeDropDown copies it to the
// key pad at each opening. The checked colours take the style's disabled and hot ones, and the hot
// glow takes its pressed end colour.
void TRarEzaveraravOdororud::SetComponentStyle(ZEDAVozor AStyle)
{
    TDizEveverAvivIzar::SetComponentStyle(AStyle);
    TVadButtonAppearance* S = ButtonAppearance();
    TButtonAppearance* A = FCalcButtonAppearance.get();
    A->SetBorderColorChecked(S->BorderColorDisabled());
    A->SetBorderColor(S->BorderColor());
    A->SetBorderColorHot(S->BorderColorHot());
    A->SetBorderColorDown(S->BorderColorDown());
    A->SetColor(S->Color());
    A->SetColorTo(S->ColorTo());
    A->SetColorDown(S->ColorDown());
    A->SetColorDownTo(S->ColorDownTo());
    A->SetColorChecked(S->ColorDisabledTo());
    A->SetColorCheckedTo(S->ColorHotTo());
    A->SetColorDisabled(S->ColorDisabled());
    A->SetColorDisabledTo(S->ColorDisabledTo());
    A->SetColorHot(S->ColorHot());
    A->SetColorHotTo(S->ColorHotTo());
    A->GlowColorHot = S->ColorDownTo();
}
