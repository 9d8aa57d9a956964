// The dropdown's typed editing: the edit line is Prefix + value + Suffix; the edit type decides
// which characters are accepted, how pasted text is checked and how the value converts to and
// from numbers. Refused input is dropped silently.

#include "dropdowns/DadOrorUdur.h"

#include "RudUvud/support/DerOdoz.h"
#include "platform/forms/Clipbrd.h"
#include "platform/rtl/Conversions.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/Strings.h"
#include "platform/win/StdControls.h"
#include "platform/win/Windows.h"

#include <cmath>
#include <cstdint>

namespace {

bool IsDigit(char C)
{
    return C >= '0' && C <= '9';
}

bool Contains(const AnsiString& S, char C)
{
    return S.find(C) != AnsiString::npos;
}

// 1-based position of C in S, 0 when absent.
Integer PosOf(char C, const AnsiString& S)
{
    const auto P = S.find(C);
    return P == AnsiString::npos ? 0 : Integer(P) + 1;
}

// Formats Value with Precision digits after the decimal separator; Kind is the format letter, 'f'
// for plain digits or 'n', the letter AutoSeparators picks when thousand separators are wanted.
AnsiString Fixed(double Value, Integer Precision, char Kind)
{
    return ::Format("%." + IntToStr(Precision) + Kind, {Value});
}

} // namespace

// ---- Unit routines -------------------------------------------------------------------------------

DadOrorUdur::TAutoType DadOrorUdur::TextTypeOf(const AnsiString& S)
{
    if (S.empty())
        return atString;
    bool IsInt = true, IsFloat = true, IsHex = true;
    // Positions count from 1 here; the start counts as -1, so a first separator needs a digit
    // before it and the next ones three after it.
    Integer Decimals = 0, Minus = 0, LastThousand = -1;
    for (Integer I = 0; I < Integer(S.size()); ++I) {
        const char C = S[std::size_t(I)];
        const bool Digit = IsDigit(C);
        if (!(C == '-' || Digit))
            IsInt = false;
        if (!(C == ',' || C == '-' || C == '.' || Digit))
            IsFloat = false;
        // Spacing is tested against the previous separator's position: with ',' as the thousand
        // separator, "1,000" passes (2 minus -1 is 3) and ",100" fails (1 minus -1 is 2).
        if (C == ThousandSeparator) {
            if (I + 1 - LastThousand < 3)
                IsFloat = false;
            LastThousand = I + 1;
        }
        if (!(C == '-' || Digit || (C >= 'A' && C <= 'F') || (C >= 'a' && C <= 'f')))
            IsHex = false;
        if (C == DecimalSeparator)
            ++Decimals;
        if (C == '-')
            ++Minus;
    }
    // Integer wins over float, and hex stands only when letters A-F ruled out integer: "12a" is
    // hex, "-12" numeric, "1.5" float. With '.' as decimal separator, "1.2.3" and "--1" are
    // strings, while a lone "-" counts as numeric.
    TAutoType Result = atString; // the names are the unit's inside its functions
    if (IsHex && !IsInt)
        Result = atHex;
    if (IsInt)
        Result = atNumeric;
    else if (IsFloat)
        Result = atFloat;
    if (Decimals > 1 || Minus > 1)
        Result = atString;
    return Result;
}

AnsiString DadOrorUdur::StripThousandSeparators(const AnsiString& S)
{
    AnsiString R;
    for (char C : S)
        if (C != ThousandSeparator)
            R += C;
    return R;
}

// Characters that are no hex digit count as 0, so HexStrToInt reads "1G" as 16.
Integer DadOrorUdur::HexDigitValue(char Ch)
{
    if (IsDigit(Ch))
        return Ch - '0';
    if (Ch >= 'A' && Ch <= 'F')
        return Ch - 'A' + 10;
    if (Ch >= 'a' && Ch <= 'f')
        return Ch - 'a' + 10;
    return 0;
}

Integer DadOrorUdur::HexStrToInt(const AnsiString& S)
{
    // Unsigned arithmetic: a text too long for 32 bits wraps instead of overflowing.
    std::uint32_t R = 0;
    for (char C : S)
        R = R * 16u + std::uint32_t(HexDigitValue(C));
    return Integer(R);
}

bool DadOrorUdur::IsRangeSeparator(char Ch)
{
    return Ch == ',' || Ch == '-' || Ch == ';';
}

// ---- Text ----------------------------------------------------------------------------------------

AnsiString TDizEveverAvivIzar::GetText()
{
    // The prefix is cut only when the line starts with it, but the suffix is cut by its length
    // whatever the line ends with: with Prefix "$" and Suffix " kg", "$12 kg" gives "12"; a line
    // shorter than the suffix gives an empty text.
    AnsiString S = Line();
    if (!FPrefix.empty() && S.compare(0, FPrefix.size(), FPrefix) == 0)
        S.erase(0, FPrefix.size());
    if (!FSuffix.empty())
        S.erase(S.size() >= FSuffix.size() ? S.size() - FSuffix.size() : 0);
    return S;
}

void TDizEveverAvivIzar::SetText(const AnsiString& Value)
{
    AnsiString V = Value;
    // Number types never hold an empty text; it is stored as "0".
    if (V.empty() &&
        (FEditType == etNumeric || FEditType == etFloat || FEditType == etMoney || FEditType == etHex))
        V = "0";
    // Money and float values are written again with FPrecision decimals through EStrToFloat, so
    // text that does not parse becomes zero: at precision 2 "3.14159" is "3.14" and "abc" is
    // "0.00"; "Error" is left as it is.
    if (FPrecision > 0 && !V.empty() && V != "Error") {
        if (FEditType == etMoney)
            V = Fixed(EStrToFloat(V), FPrecision, 'n');
        else if (FEditType == etFloat)
            V = Fixed(EStrToFloat(V), FPrecision, 'f');
    }
    if (FEditType == etHex)
        V = AnsiUpperCase(V);
    // Prefix and suffix are added here, so callers pass the bare value; the text then counts as
    // unmodified until a setter below marks it again.
    SetLine(FPrefix + V + FSuffix);
    FAcceptedText = V;
    FModified = false;
}

void TDizEveverAvivIzar::SetTextDirect(const AnsiString& Value)
{
    // Sets the whole line as given, prefix and suffix included, with no formatting and no change
    // to FModified.
    SetLine(Value);
}

double TDizEveverAvivIzar::EStrToFloat(const AnsiString& S)
{
    Extended V = 0;
    // Thousand separators are dropped first, so "1,234.5" (',' and '.' as separators) reads
    // 1234.5; any text that still does not parse reads 0.
    return TryStrToFloat(DadOrorUdur::StripThousandSeparators(S), V) ? double(V) : 0.0;
}

double TDizEveverAvivIzar::GetFloat()
{
    const AnsiString T = Text();
    switch (FEditType) {
    case etNumeric:
    case etFloat:
        // An empty text, "Error" or a lone minus sign reads 0 instead of going to the parse.
        return T.empty() || T == "Error" || T == "-" ? 0.0 : EStrToFloat(T);
    case etMoney: {
        AnsiString S = DadOrorUdur::StripThousandSeparators(T);
        // A money value still being typed, like "12.", loses its trailing decimal separator before
        // parsing.
        if (!S.empty() && S.back() == DecimalSeparator)
            S.pop_back();
        return S.empty() || S == "-" ? 0.0 : EStrToFloat(S);
    }
    case etHex:
        return DadOrorUdur::HexStrToInt(T);
    case etString: {
        // Plain strings always parse with '.' as the decimal separator whatever the locale
        // settings say, and their thousand separators are not stripped.
        TFormatSettings Settings;
        Settings.DecimalSeparator = '.';
        Extended V = 0;
        return TryStrToFloat(T, V, Settings) ? double(V) : 0.0;
    }
    default:
        return 0.0;
    }
}

void TDizEveverAvivIzar::SetFloat(double Value)
{
    switch (FEditType) {
    case etString:
    case etFloat:
    case etMoney:
        // A negative precision writes the shortest form, otherwise exactly FPrecision decimals; a
        // money value with a positive precision is formatted once more by SetText, and
        // AutoSeparators then lays its thousand separators.
        SetText(FPrecision < 0 ? ::Format("%g", {Value}) : Fixed(Value, FPrecision, 'f'));
        if (FEditType == etMoney)
            AutoSeparators();
        break;
    case etNumeric:
        // A plain integer: thousand separators would not read back through GetInt.
        SetText(IntToStr(Int64(Round(Value))));
        break;
    case etHex:
        // Hex drops the fraction and writes no leading zeros: 255.9 becomes "FF".
        SetText(IntToHex(Int64(std::trunc(Value)), 0));
        break;
    default:
        break;
    }
    // Set after SetText, which clears it, so a value set through code counts as modified.
    FModified = true;
}

Integer TDizEveverAvivIzar::GetInt()
{
    AnsiString T = Text();
    switch (FEditType) {
    case etMoney:
        // Separators would stop Val at the first one: "1,234.50" reads 1234 only once they are
        // gone.
        T = DadOrorUdur::StripThousandSeparators(T);
        [[fallthrough]];
    case etNumeric:
    case etFloat: {
        // The leading digits: "3.14" reads 3.
        Integer V = 0, Code = 0;
        // Val puts in Code the 1-based position of the first character it could not read, and the
        // digits before it are read again: "3.14" gives Code 2, then 3. A text whose first
        // character fails keeps Code 1 and reads 0.
        Val(T, V, Code);
        if (Code > 1)
            Val(T.substr(0, std::size_t(Code - 1)), V, Code);
        return Code == 0 ? V : 0;
    }
    case etHex:
        return DadOrorUdur::HexStrToInt(T);
    default:
        return 0;
    }
}

void TDizEveverAvivIzar::SetInt(Integer Value)
{
    switch (FEditType) {
    case etNumeric:
    case etFloat:
    case etMoney:
        // The integer text goes through SetText, so float and money values get their precision's
        // decimals: 5 at precision 2 is "5.00".
        SetText(IntToStr(Value));
        if (FEditType == etMoney)
            AutoSeparators();
        break;
    case etHex:
        SetText(IntToHex(Value, 0));
        break;
    default:
        break;
    }
    FModified = true;
}

void TDizEveverAvivIzar::SetEditType(TDropDownEditType Value)
{
    if (FEditType == Value)
        return;
    FEditType = Value;
    // Leaving the password type clears the mask but leaves FCanUndo off until SetCanUndo turns it
    // on again.
    if (Value == etPassword) {
        SetPasswordChar(u'*');
        FCanUndo = false;
        if (HandleAllocated())
            RecreateWnd();
    } else {
        SetPasswordChar(0);
    }
    // The text is judged against the new type, and text it cannot hold is reset to zero: "1.5"
    // becomes "0" for etNumeric, while "1A" stays for etHex and "12" stays for etFloat.
    const DadOrorUdur::TAutoType T = DadOrorUdur::TextTypeOf(Text());
    if (Value == etNumeric && T != DadOrorUdur::atNumeric)
        SetInt(0);
    if ((Value == etFloat || Value == etMoney) && T != DadOrorUdur::atNumeric && T != DadOrorUdur::atFloat)
        SetFloat(0);
    if (Value == etHex && T != DadOrorUdur::atNumeric && T != DadOrorUdur::atHex)
        SetInt(0);
}

void TDizEveverAvivIzar::SetPrecision(Integer Value)
{
    // Only string, float and money types take a precision; for the others the value is not stored.
    if (FPrecision == Value || !(FEditType == etString || FEditType == etFloat || FEditType == etMoney))
        return;
    FPrecision = Value;
    // The current value is rewritten at the new precision: "1.5" at 3 becomes "1.500", and text
    // that is no number becomes zero.
    const DadOrorUdur::TAutoType T = DadOrorUdur::TextTypeOf(Text());
    if (T == DadOrorUdur::atString || T == DadOrorUdur::atHex)
        SetFloat(0);
    else
        SetFloat(GetFloat());
}

void TDizEveverAvivIzar::SetPrefix(const AnsiString& Value)
{
    // The value is read while the old prefix still stands, because Text() cuts the prefix it
    // finds; SetText then frames it with the new one, clearing FModified and reformatting the
    // value as it does.
    const AnsiString Remembered = Text();
    FPrefix = Value;
    SetLine(Remembered);
    SetText(Remembered);
}

void TDizEveverAvivIzar::SetSuffix(const AnsiString& Value)
{
    const AnsiString Remembered = Text();
    FSuffix = Value;
    SetLine(Remembered);
    SetText(Remembered);
}

void TDizEveverAvivIzar::SetCanUndo(bool Value)
{
    if (FCanUndo == Value)
        return;
    // The password type keeps undo off whatever is asked.
    FCanUndo = FEditType == etPassword ? false : Value;
    if (HandleAllocated()) {
        RecreateWnd();
        // Changing the width by one and back after recreating the window puts the control through
        // two resizes without changing its size.
        SetWidth(Width() + 1);
        SetWidth(Width() - 1);
    }
}

void TDizEveverAvivIzar::SetAutoThousandSeparator(bool Value)
{
    FAutoThousandSeparator = Value;
    // Other types only store the setting; float and money values are laid out again at once.
    if (FEditType == etFloat || FEditType == etMoney)
        AutoSeparators();
}

void TDizEveverAvivIzar::SetModified(bool Value)
{
    // Ignored while loading, when editing is off or the control is read-only; otherwise both the
    // inherited flag and FModified follow Value.
    if (ComponentState().Contains(csLoading) || !FEditorEnabled || ReadOnly())
        return;
    TCustomMaskEdit::SetModified(Value);
    FModified = Value;
}

// ---- Selection and positions ---------------------------------------------------------------------

void TDizEveverAvivIzar::SelectAll()
{
    // Selects only the value, leaving prefix and suffix out.
    SetSelStart(Integer(FPrefix.size()));
    SetSelLength(Integer(Text().size()));
}

void TDizEveverAvivIzar::SelectAfterDecimal()
{
    // PosOf is 1-based, so adding it to the prefix length puts the caret just after the separator,
    // as after '.' in "12.5"; with no separator the caret goes to the value's start.
    const Integer P = PosOf(DecimalSeparator, Text());
    SetSelStart(Integer(FPrefix.size()) + P);
}

void TDizEveverAvivIzar::SelectBeforeDecimal()
{
    const Integer P = PosOf(DecimalSeparator, Text());
    // One less puts the caret just before the separator; with none it goes to the value's start.
    SetSelStart(Integer(FPrefix.size()) + (P > 0 ? P - 1 : 0));
}

Integer TDizEveverAvivIzar::DecimalPos()
{
    const AnsiString T = Text();
    // The result is the separator's 1-based position in the whole line: with prefix "$", "12.5"
    // gives 4. Without one it is one past the line's end, so "$12" also gives 4.
    const Integer P = PosOf(DecimalSeparator, T);
    if (P > 0)
        return Integer(FPrefix.size()) + P;
    return Integer(T.size() + FPrefix.size() + FSuffix.size()) + 1;
}

Integer TDizEveverAvivIzar::FixedLength(const AnsiString& S)
{
    // Counts the whole part's digits plus one, thousand separators aside: "1,234.5" and "1234"
    // both give 5.
    const AnsiString T = DadOrorUdur::StripThousandSeparators(S);
    const Integer P = PosOf(DecimalSeparator, T);
    return P > 0 ? P : Integer(T.size()) + 1;
}

Integer TDizEveverAvivIzar::CharFromPos(TPoint P)
{
    // The edit control answers with the character index in the low word; the point is in client
    // coordinates.
    return LOWORD(SendMessage(Handle(), EM_CHARFROMPOS, 0, MAKELPARAM(P.X, P.Y)));
}

TPoint TDizEveverAvivIzar::PosFromChar(Integer Index)
{
    // The edit control answers -1 for an index past its last character; that answer, and an x
    // outside 0..65534, are worked out by hand below.
    const LRESULT R = SendMessage(Handle(), EM_POSFROMCHAR, WPARAM(Index), 0);
    const Integer X = GET_X_LPARAM(R), Y = GET_Y_LPARAM(R);
    if (X >= 0 && X <= 65534 && R != -1)
        return TPoint{X, Y};
    const AnsiString L = Line();
    if (L.empty() || Index <= 0)
        return TPoint{0, 0};
    // The previous index's position plus the width of the character before Index, measured in the
    // control's font, recursing down to an index the control answers: for Index 5 on "abcde",
    // character 4's position plus the width of 'e', the text's right edge.
    TPoint Prev = PosFromChar(Index - 1);
    HDC DC = GetDC(Handle());
    HGDIOBJ Old = SelectObject(DC, Font()->Handle());
    SIZE Size{};
    const std::size_t Last = std::min<std::size_t>(std::size_t(Index), L.size()) - 1;
    GetTextExtentPoint32(DC, &L[Last], 1, &Size);
    SelectObject(DC, Old);
    ReleaseDC(Handle(), DC);
    return TPoint{Prev.X + Size.cx, Prev.Y};
}

void TDizEveverAvivIzar::AutoSeparators()
{
    AnsiString S = Text();
    const Integer OldLength = Integer(S.size()), OldStart = SelStart();
    if (S.empty())
        return;
    AnsiString Sign;
    if (S[0] == '-') {
        Sign = "-";
        S.erase(0, 1);
    }
    AnsiString Frac;
    if (const auto P = S.find(DecimalSeparator); P != AnsiString::npos)
        Frac = S.substr(P, 255);
    // The whole part is rebuilt from GetFloat, while the sign and the typed fraction (up to 255
    // characters from the separator) stay as typed: with separators on, "-1234.5" becomes
    // "-1,234.5", the format's own decimals being cut at the decimal separator.
    const double Whole = std::trunc(std::fabs(GetFloat()));
    AnsiString W = ::Format(FAutoThousandSeparator ? "%n" : "%f", {Whole});
    if (const auto P = W.find(DecimalSeparator); P != AnsiString::npos)
        W.erase(P);
    const Integer Saved = FPrecision;
    FPrecision = 0;
    const AnsiString NewLine = FPrefix + Sign + W + Frac + FSuffix;
    // When the line will change, FBlockChange makes CNCommand swallow the next change notice, the
    // one this SetLine causes.
    FBlockChange = Line() != NewLine;
    SetLine(NewLine);
    FPrecision = Saved;
    // The caret moves by the characters added or removed: "1234" with the caret at its end becomes
    // "1,234", the caret still at the end.
    SetSelStart(OldStart + (Integer(Text().size()) - OldLength));
    SetSelLength(0);
}

// ---- Typing ----------------------------------------------------------------------------------------

bool TDizEveverAvivIzar::SeparatorTooClose(AnsiString S, Integer Caret)
{
    // Q is the caret's offset in the value; each pass finds the next separator (1-based P),
    // measures its distance to the caret, and cuts the text through it, moving Q into the rest
    // when the caret lay beyond it. In "1,234" with the caret after "1,2", D is 1: true. With the
    // caret at the end the only distance is 3, so M > 3 is false.
    Integer Q = Caret - Integer(FPrefix.size());
    Integer M = Integer(S.size());
    if (!Contains(S, ThousandSeparator))
        return false;
    while (Contains(S, ThousandSeparator)) {
        const Integer P = PosOf(ThousandSeparator, S);
        const Integer D = std::abs(P - Q);
        M = std::min(M, D);
        if (D < 3)
            return true;
        if (P < Q)
            Q -= P;
        S.erase(0, std::size_t(P));
    }
    return M > 3;
}

bool TDizEveverAvivIzar::DecimalsFull(const AnsiString& S, Integer Caret)
{
    // At precision 2, "1.25" is full with the caret anywhere after '.', since the caret is within
    // two of the end and two digits follow the separator; "1.2" is not full.
    const Integer Q = Caret - Integer(FPrefix.size());
    const Integer P = PosOf(DecimalSeparator, S);
    return FPrecision > 0 && Integer(S.size()) - Q <= FPrecision && P > 0 && P <= Q &&
           Integer(S.size()) - P >= FPrecision;
}

void TDizEveverAvivIzar::FloatChar(TMessage& Message, char Ch, bool Money)
{
    const char DS = DecimalSeparator, TS = ThousandSeparator;
    const AnsiString T = Text();
    const Integer Pre = Integer(FPrefix.size());
    auto Drop = [&] { Message.Result = 0; };
    if (!Money) {
        if ((Ch == ',' && DS != ',' && TS != ',') || (Ch == '.' && DS != '.' && TS != '.'))
            return Drop();
        if (!(Ch == 8 || Ch == 9 || Ch == 13 || Ch == ',' || Ch == '-' || Ch == '.' || IsDigit(Ch)))
            return Drop();
        // A second decimal separator, or any with precision 0, is refused unless the selection
        // covers the existing one; with a precision the caret jumps after the existing separator,
        // so typing '.' moves into the fraction.
        if (Ch == DS && !Contains(SelectedValue(), DS)) {
            if (Contains(T, DS) || FPrecision == 0) {
                if (FPrecision > 0)
                    SelectAfterDecimal();
                return Drop();
            }
        }
        // Here ',' is the decimal separator, so one is refused when the text outside the selection
        // already has a comma.
        if (Ch == ',' && Ch != TS) {
            AnsiString Outside = T;
            const Integer Q = SelStart() - Pre;
            if (Q >= 0 && Q <= Integer(Outside.size()))
                Outside.erase(std::size_t(Q), std::size_t(SelLength()));
            if (Contains(Outside, ','))
                return Drop();
        }
        if ((Ch == TS || Ch == DS) && SeparatorTooClose(T, SelStart()))
            return Drop();
    } else {
        // Money takes no typed thousand separators (AutoSeparators adds them); a decimal separator
        // over a wholly selected value replaces it with zero at the money's precision and puts the
        // caret after the separator.
        if (Ch == DS) {
            if (Contains(T, DS) || FPrecision == 0) {
                if (FPrecision > 0) {
                    if (SelLength() == Integer(T.size()) && !T.empty())
                        SetText(AnsiString("0") + DS + "0");
                    SelectAfterDecimal();
                }
                return Drop();
            }
        }
        if (!(Ch == 8 || Ch == 9 || Ch == 13 || IsDigit(Ch) || Ch == DS))
            return Drop();
        if (Ch == DS && SeparatorTooClose(T, SelStart()))
            return Drop();
    }
    // With a full fraction and no selection, only a digit typed inside the fraction gets in,
    // overwriting one: at precision 2, '7' just after '.' in "1.25" selects the '2' and gives
    // "1.75"; at the very end it is refused.
    if (DecimalsFull(T, SelStart()) && (IsDigit(Ch) || Ch == DS) && SelLength() == 0) {
        const Integer Q = SelStart() - Pre;
        if (FPrecision <= 0 || Q < PosOf(DS, T) || !IsDigit(Ch) || Q >= Integer(T.size()))
            return Drop();
        SetSelLength(1);
    }
    // A decimal separator typed into an empty value is written after a "0", with the caret after
    // the separator.
    if (Ch == DS && T.empty() && SelStart() - Pre == 0) {
        SetLine(FPrefix + "0" + DS + FSuffix);
        SetSelStart(Pre + 2);
        FModified = true;
        return;
    }
    Default(Message);
    // After the control inserted the character, money values get their thousand separators laid
    // again, except after a decimal separator or while only a minus sign stands.
    if (Money && !Text().empty() && Text() != "-" && Ch != DS) {
        if (WindowModified())
            FModified = true;
        AutoSeparators();
    }
}

AnsiString TDizEveverAvivIzar::SelectedValue()
{
    const AnsiString T = Text();
    const Integer From = SelStart() - Integer(FPrefix.size());
    // Empty when the selection starts in the prefix or at or past the value's end; a selection
    // reaching into the suffix is cut at the value's end by substr.
    if (From < 0 || From >= Integer(T.size()))
        return AnsiString();
    return T.substr(std::size_t(From), std::size_t(SelLength()));
}

void TDizEveverAvivIzar::WMChar(TMessage& Message)
{
    if (!FEditorEnabled)
        return;
    const char16_t Unit = char16_t(Message.WParam);
    // Characters outside ASCII become '\0', which every filter below that tests Ch refuses; the
    // string, password and case types pass them on unchanged.
    const char Ch = Unit < 0x80 ? char(Unit) : '\0';
    const bool Ctrl = GetKeyState(VK_CONTROL) < 0;
    const AnsiString T = Text();
    const Integer Pre = Integer(FPrefix.size());
    // A key over a wholly selected non-empty value replaces it, and CNCommand swallows the change
    // notice that follows.
    if (SelLength() == Integer(T.size()) && !T.empty())
        FBlockChange = true;
    if (Unit == 13) {
        // Ctrl+Enter is swallowed; plain Enter is only reported to OnKeyPress, never passed to the
        // control.
        if (Ctrl) {
            Message.Result = 1;
            return;
        }
        WideChar Key = 13;
        if (OnKeyPress)
            OnKeyPress(this, Key);
        return;
    }
    if (Unit == 27 && !FCanUndo) {
        Default(Message);
        return;
    }
    // Ctrl+C, Ctrl+V and Ctrl+X go to the control's default handling before any filter can refuse
    // them.
    if (Ctrl && (Unit == 3 || Unit == 22 || Unit == 24)) {
        Default(Message);
        return;
    }
    if (Unit == 8) {
        // Backspace at or before the prefix's end with no selection is dropped, so the prefix
        // cannot be erased.
        if (!FPrefix.empty() && SelStart() <= Pre && SelLength() == 0)
            return;
        AnsiString Predicted = T;
        // The character before the caret, or from one before the selection; nothing at the start.
        const Integer From = SelStart() - Pre - 1;
        if (From >= 0 && From < Integer(Predicted.size()))
            Predicted.erase(std::size_t(From), std::size_t(std::max(SelLength(), 1)));
        Default(Message);
        // When the value ends up empty though Predicted is not, as when all of "abc" is selected
        // (From is -1, nothing cut), Change() is called directly, because that replacement set
        // FBlockChange and the control's own notice is swallowed.
        if (Text().empty() && !Predicted.empty())
            Change();
        return;
    }
    if (Unit == 10 && Ctrl)
        return;
    // '-' is refused outright for number, float and money types, so a sign reaches them through
    // the setters but not by typing.
    if (Unit == '-' && (FEditType == etNumeric || FEditType == etFloat || FEditType == etMoney))
        return;
    auto Accept = [&](bool SetModifiedFirst) {
        if (SetModifiedFirst)
            FModified = true;
        Default(Message);
    };
    switch (FEditType) {
    case etString:
    case etPassword:
        Accept(true);
        break;
    case etNumeric:
        // Ctrl with any key passes, so control combinations still work.
        if (Unit == 9 || IsDigit(Ch) || Ctrl)
            Accept(false);
        else
            return;
        break;
    case etFloat:
        FloatChar(Message, Ch, false);
        break;
    case etMoney:
        FloatChar(Message, Ch, true);
        break;
    case etUppercase:
    case etLowerCase: {
        const AnsiString One = Ch ? AnsiString(1, Ch) : AnsiString();
        if (!One.empty()) {
            const AnsiString Cased = FEditType == etUppercase ? AnsiUpperCase(One) : AnsiLowerCase(One);
            // The message carries the cased character instead, so the control inserts that.
            Message.WParam = WPARAM(static_cast<unsigned char>(Cased[0]));
        }
        Default(Message);
        break;
    }
    case etMixedCase: {
        const Integer Caret = SelStart();
        Default(Message);
        SetLine(ShiftCase(Text()));
        // Rewriting the line moves the caret, so it is put back one past where the character was
        // typed.
        SetSelStart(Caret + 1);
        break;
    }
    case etRange: {
        if (!(Unit == 9 || IsDigit(Ch) || DadOrorUdur::IsRangeSeparator(Ch)))
            return;
        FModified = true;
        if (DadOrorUdur::IsRangeSeparator(Ch)) {
            // A range separator is refused at the value's start or next to another separator, so
            // "1-" cannot take ','; the appended space lets the character after the caret be read
            // when the caret is at the end.
            const AnsiString L = Line() + " ";
            const Integer Caret = SelStart();
            if (Caret <= Pre || (Caret > 0 && DadOrorUdur::IsRangeSeparator(L[std::size_t(Caret - 1)])) ||
                (Caret < Integer(L.size()) && DadOrorUdur::IsRangeSeparator(L[std::size_t(Caret)])))
                return;
        }
        Default(Message);
        break;
    }
    case etHex:
        // Hex letters are taken in either case; SetText upper-cases them when a value is set.
        if (!(Unit == 9 || Ch == '-' || IsDigit(Ch) || (Ch >= 'A' && Ch <= 'F') || (Ch >= 'a' && Ch <= 'f')))
            return;
        Accept(true);
        break;
    case etAlphaNumeric:
        if (!(Unit == 9 || IsDigit(Ch) || (Ch >= 'A' && Ch <= 'Z') || (Ch >= 'a' && Ch <= 'z')))
            return;
        Accept(true);
        break;
    case etValidChars:
        if (!(Ch && Contains(FValidChars, Ch)))
            return;
        Accept(true);
        break;
    }
    // Whatever the type, a change the control reports marks the value modified.
    if (WindowModified())
        FModified = true;
}

// ---- Clipboard -----------------------------------------------------------------------------------

void TDizEveverAvivIzar::WMPaste(TMessage&)
{
    if (ReadOnly() || !Clipboard()->HasFormat(CF_TEXT))
        return;
    const AnsiString T = Clipboard()->AsText();
    // A paste that got no text leaves the selection alone.
    if (T.empty())
        return;
    const AnsiString Old = Text();
    const Integer Pre = Integer(FPrefix.size());
    const Integer Start = std::clamp(SelStart() - Pre, 0, Integer(Old.size()));
    const Integer Length = std::min(SelLength(), Integer(Old.size()) - Start);
    AnsiString V = Old;
    // V is the value as it would be with the clipboard text in place of the selection, clamped to
    // the value; OnClipboardPaste may change it or refuse the paste.
    V.replace(std::size_t(Start), std::size_t(Length), T);
    bool Allow = true;
    if (OnClipboardPaste)
        OnClipboardPaste(this, V, Allow);
    if (!Allow)
        return;
    // The limit counts the old value less the selection plus the clipboard text.
    if (MaxLength() > 0 && Integer(T.size()) + Integer(Old.size()) - SelLength() > MaxLength())
        return;
    bool Pasted = true;
    switch (FEditType) {
    case etString:
    case etPassword:
        SetText(V);
        break;
    case etNumeric:
        Pasted = DadOrorUdur::TextTypeOf(V) == DadOrorUdur::atNumeric && !Contains(V, '-');
        if (Pasted) {
            SetText(V);
            FModified = true;
        }
        break;
    case etFloat:
    case etMoney: {
        const DadOrorUdur::TAutoType Kind = DadOrorUdur::TextTypeOf(V);
        // A decimal separator in the clipboard text needs a nonzero precision;
        // SetFloat(GetFloat()) then rewrites the value in the type's form, so "1234.5" pasted at
        // precision 2 reads "1234.50".
        Pasted = (Kind == DadOrorUdur::atNumeric || Kind == DadOrorUdur::atFloat) &&
                 (!Contains(T, DecimalSeparator) || FPrecision != 0) && !Contains(V, '-');
        if (Pasted) {
            SetText(V);
            SetFloat(GetFloat());
            FModified = true;
        }
        break;
    }
    case etUppercase:
        SetText(AnsiUpperCase(V));
        break;
    case etMixedCase:
        SetText(ShiftCase(V));
        break;
    case etLowerCase:
        SetText(AnsiLowerCase(V));
        break;
    case etAlphaNumeric:
    case etValidChars:
        for (char C : V)
            if (FEditType == etAlphaNumeric
                    ? !(IsDigit(C) || (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z'))
                    : !Contains(FValidChars, C))
                Pasted = false;
        if (Pasted) {
            SetText(V);
            FModified = true;
        }
        break;
    case etRange:
    case etHex:
        // Range and hex values refuse every paste.
        Pasted = false;
        break;
    }
    // A refused paste leaves caret and selection where they were.
    if (!Pasted)
        return;
    // Money values longer than three characters are fully selected, their separators having been
    // laid again; otherwise the pasted text is selected when it replaced a selection, and the
    // caret goes after it when not.
    if (FEditType == etMoney && Text().size() > 3) {
        SelectAll();
    } else if (Length > 0) {
        SetSelStart(Pre + Start);
        SetSelLength(Integer(T.size()));
    } else {
        SetSelStart(Pre + Start + Integer(T.size()));
        SetSelLength(0);
    }
    // SetText cleared FModified for these types, so it is set again; the test relies on the
    // enumeration's order from etUppercase to etPassword.
    if (FEditType == etString || (FEditType >= etUppercase && FEditType <= etPassword))
        FModified = true;
}

void TDizEveverAvivIzar::WMCut(TMessage& Message)
{
    if (!FEditorEnabled || ReadOnly())
        return;
    bool Allow = true;
    // FInCut keeps WMCopy from reporting OnClipboardCopy while a cut runs; a refused cut leaves
    // the text alone.
    FInCut = true;
    if (OnClipboardCut)
        OnClipboardCut(this, SelectedValue(), Allow);
    if (Allow)
        Default(Message);
    FInCut = false;
}

void TDizEveverAvivIzar::WMCopy(TMessage& Message)
{
    bool Allow = true;
    if (!FInCut && OnClipboardCopy)
        OnClipboardCopy(this, SelectedValue(), Allow);
    // FInCut is cleared here as well as in WMCut.
    FInCut = false;
    if (Allow)
        Default(Message);
}

void TDizEveverAvivIzar::CNCommand(TMessage& Message)
{
    // FBlockChange swallows exactly one change notice and is then cleared; all other commands go
    // to default handling.
    if (HIWORD(Message.WParam) == EN_CHANGE && FBlockChange) {
        FBlockChange = false;
        return;
    }
    Default(Message);
}

void TDizEveverAvivIzar::FormatOnExit()
{
    const AnsiString T = Text();
    // Float and money values with a precision are written in full form on leaving without touching
    // FModified; an empty float or money value becomes zero through SetFloat, which does mark it
    // modified.
    if ((FEditType == etFloat || FEditType == etMoney) && FPrecision > 0) {
        const bool Was = FModified;
        SetFloat(GetFloat());
        FModified = Was;
    }
    if (FEditType == etNumeric && T.empty())
        SetText("0");
    if ((FEditType == etFloat || FEditType == etMoney) && Text().empty())
        SetFloat(0);
}
