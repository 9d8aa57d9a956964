/*
 * Implements the suite's length vocabulary. Every length is converted through inches by
 * ConvertValue, and TVuValue keeps one inch value: its optional check runs before a value is
 * stored and its change callback runs after. TVuCustomValueSize forwards a change of either owned
 * value to its own callback, and TVuValueRect is built from two such pairs. The remaining
 * functions are stateless helpers for geometry, the paper table, font style strings, caption
 * tokens and error text. The exception is font measurement, which reuses one hidden 1×1 bitmap and
 * reassigns its font on every call.
 */
#include "print/VuTypes.h"

#include "platform/forms/Dialogs.h"
#include "platform/rtl/Conversions.h"
#include "platform/rtl/DateTime.h"
#include "platform/win/Colors.h"
#include "platform/win/Gdi.h"

#include <cfenv>
#include <cmath>

Integer CALC_PPI = 0;
AnsiString GlobalDateTokenFormat = "dd/mm/yyyy";
AnsiString GlobalTimeTokenFormat = "hh/mm";
std::function<void(const AnsiString& Text)> VuErrorHook;

Int64 VuRound(Extended Value)
{
    // nearbyint follows the current rounding mode, which is round-to-nearest-even unless someone
    // changed it; say so explicitly rather than trust it.
    return static_cast<Int64>(std::llrint(Value));
}

Extended ConvertValue(Extended Value, TVuMeasurement FromUnit, TVuMeasurement ToUnit)
{
    // Equal units skip the arithmetic, so the value comes back bit for bit, without the rounding
    // error of a round trip through inches.
    if (FromUnit == ToUnit)
        return Value;
    Extended I = 0;
    switch (FromUnit) {
    case vuUnits:
        I = Value / 100 / 25.4;
        break;
    case vuPixels:
        I = Value / 96;
        break;
    case vuMillimeters:
        I = Value / 25.4;
        break;
    case vuCentimeters:
        I = Value * 10 / 25.4;
        break;
    case vuInches:
        I = Value;
        break;
    case vuTwips:
        I = Value / 1440;
        break;
    }
    switch (ToUnit) {
    case vuUnits:
        return I * 25.4 * 100;
    case vuPixels:
        return I * 96;
    case vuMillimeters:
        return I * 25.4;
    case vuCentimeters:
        return I * 25.4 / 10;
    case vuInches:
        return I;
    case vuTwips:
        return I * 1440;
    }
    // Reached only for a ToUnit outside the enumeration, in which case the inch value is returned.
    return I;
}

TVuPoint ConvertVuPoint(const TVuPoint& P, TVuMeasurement F, TVuMeasurement T)
{
    return {ConvertValue(P.X, F, T), ConvertValue(P.Y, F, T)};
}

TVuSize ConvertVuSize(const TVuSize& S, TVuMeasurement F, TVuMeasurement T)
{
    return {ConvertValue(S.Width, F, T), ConvertValue(S.Height, F, T)};
}

TVuRect ConvertVuRect(const TVuRect& R, TVuMeasurement F, TVuMeasurement T)
{
    return {ConvertValue(R.Left, F, T), ConvertValue(R.Top, F, T), ConvertValue(R.Right, F, T),
            ConvertValue(R.Bottom, F, T)};
}

TVuComplexCoords ConvertVuComplexCoords(const TVuComplexCoords& C, TVuMeasurement F, TVuMeasurement T)
{
    return {ConvertValue(C.X, F, T),  ConvertValue(C.Y, F, T),  ConvertValue(C.X2, F, T),
            ConvertValue(C.Y2, F, T), ConvertValue(C.X3, F, T), ConvertValue(C.Y3, F, T),
            ConvertValue(C.X4, F, T), ConvertValue(C.Y4, F, T)};
}

// Converts in place, one point at a time through ConvertVuPoint; an empty vector is left as it is.
void ConvertVuPolyPoints(TVuPolyPoints& Points, TVuMeasurement F, TVuMeasurement T)
{
    for (TVuPoint& P : Points)
        P = ConvertVuPoint(P, F, T);
}

void ArrayToPolyPoints(const std::vector<TVuPoint>& Points, TVuPolyPoints& Result)
{
    Result = Points;
}

// ---- TVuValue ----

TVuValue::TVuValue(Extended Value, TVuMeasurement Measurement)
    : FValue(ConvertValue(Value, Measurement, vuInches))
{
}

// Rounded half to even through VuRound, so 1 in gives 2540 units.
Integer TVuValue::GetAsVuUnits() const
{
    return static_cast<Integer>(VuRound(GetVuValue(vuUnits)));
}
Integer TVuValue::GetAsTwips() const
{
    return static_cast<Integer>(VuRound(GetVuValue(vuTwips)));
}
// Works from inches directly rather than through vuPixels, so Ppi replaces the fixed 96. For
// example, 1.5 in at 300 ppi gives 450.
Integer TVuValue::GetAsPixels(Integer Ppi) const
{
    return static_cast<Integer>(VuRound(FValue * Ppi));
}

bool VuStorableLength(Extended Inches)
{
    // Compared before rounding: a NaN fails every comparison, and the product of a finite huge
    // length is infinite or beyond the limit either way.
    const Extended Thousandths = Inches * 1000;
    // The bound is the largest 32-bit signed integer. So 2147483.647 in, which is 2147483647
    // thousandths, passes, and 2147483.648 fails.
    return std::fabs(Thousandths) <= 2147483647.0L;
}

void VuCheckLength(Extended Inches, const AnsiString& What)
{
    if (!VuStorableLength(Inches))
        throw EVuValueError(What + " " + FloatToStr(Inches) +
                            " in is not a length a document can keep (a number from -2147483.647 to "
                            "2147483.647 in)");
}

// Sides are checked in the order Left, Top, Right, Bottom, so the error reports the first side
// that cannot be stored.
void VuCheckRect(const TVuRect& R, const AnsiString& What)
{
    VuCheckLength(R.Left, What);
    VuCheckLength(R.Top, What);
    VuCheckLength(R.Right, What);
    VuCheckLength(R.Bottom, What);
}

void VuCheckNumber(Extended Value, const AnsiString& What)
{
    if (!std::isfinite(Value))
        throw EVuValueError(What + " " + FloatToStr(Value) + " is not a number a document can keep");
}

// The check runs before the equality test, so even an unchanged value must pass it. A throwing
// check leaves FValue untouched and sends no notice.
void TVuValue::SetAsInches(Extended X)
{
    if (FOnCheck)
        FOnCheck(X);
    if (X == FValue)
        return;
    FValue = X;
    Changed();
}

void TVuValue::Changed()
{
    if (FOnChange)
        FOnChange(this);
}

// Unlike SetAsInches, this notifies even when the value is unchanged, and it copies the source's
// inches with no conversion.
void TVuValue::Assign(TPersistent* Source)
{
    if (auto* V = dynamic_cast<TVuValue*>(Source)) {
        if (FOnCheck)
            FOnCheck(V->FValue);
        FValue = V->FValue;
        Changed();
        return;
    }
    TPersistent::Assign(Source);
}

// Both owned values share one handler that captures this, so a change of either reaches
// ValueChanged and then FOnChange. The destructor deletes both values, and copying is deleted, so
// no copy holds them.
TVuCustomValueSize::TVuCustomValueSize()
{
    auto handler = [this](TObject* Sender) { ValueChanged(Sender); };
    FValue1 = new TVuValue(handler);
    FValue2 = new TVuValue(handler);
}

TVuCustomValueSize::~TVuCustomValueSize()
{
    delete FValue1;
    delete FValue2;
}

void TVuCustomValueSize::ValueChanged(TObject*)
{
    if (FOnChange)
        FOnChange(this);
}

// Only a TVuValueSize source is accepted, so a TVuValuePoint source goes to TPersistent::Assign.
// Width (FValue2) is set before Height (FValue1), and each notifies only if its value differs.
void TVuCustomValueSize::Assign(TPersistent* Source)
{
    if (auto* S = dynamic_cast<TVuValueSize*>(Source)) {
        FValue2->SetAsInches(S->FValue2->Value());
        FValue1->SetAsInches(S->FValue1->Value());
        return;
    }
    TPersistent::Assign(Source);
}

TVuRect TVuValueRect::GetAsInchRect() const
{
    return {Left()->Value(), Top()->Value(), Right()->Value(), Bottom()->Value()};
}

// Hands the same check to all four sides, which lets SetAsInchRect use Left's check for every
// side.
void TVuValueRect::SetOnCheck(const TVuValue::TCheck& OnCheck)
{
    for (Integer I = 1; I <= 4; ++I)
        GetValue(I)->SetOnCheck(OnCheck);
}

void TVuValueRect::SetAsInchRect(const TVuRect& R)
{
    // Every side is run through Left's check before any side is stored, so a refusal leaves the
    // whole rectangle as it was. When Left has no check, only each side's own SetAsInches check
    // applies.
    if (const TVuValue::TCheck& Check = Left()->OnCheck())
        for (Extended Side : {R.Left, R.Top, R.Right, R.Bottom})
            Check(Side);
    Left()->SetAsInches(R.Left);
    Top()->SetAsInches(R.Top);
    Right()->SetAsInches(R.Right);
    Bottom()->SetAsInches(R.Bottom);
}

TVuValue* TVuValueRect::GetValue(Integer Index) const
{
    switch (Index) {
    case 1:
        return Left();
    case 2:
        return Top();
    case 3:
        return Right();
    case 4:
        return Bottom();
    default:
        return nullptr;
    }
}

// Copies through TVuValue::Assign, so the side notifies even when unchanged. An index outside 1 to
// 4 does nothing.
void TVuValueRect::SetValue(Integer Index, TVuValue* Value)
{
    if (TVuValue* Side = GetValue(Index))
        Side->Assign(Value);
}

// ---- Geometry ----

void OffsetVuPoint(TVuPoint& P, Extended DX, Extended DY)
{
    P.X += DX;
    P.Y += DY;
}

void OffsetVuRect(TVuRect& R, Extended DX, Extended DY)
{
    R.Left += DX;
    R.Right += DX;
    R.Top += DY;
    R.Bottom += DY;
}

// Each coordinate is scaled and then rounded half to even. For example, 5 × 0.5 = 2.5 rounds to 2,
// and 3 × 0.5 = 1.5 also rounds to 2.
TRect ScaleRect(const TRect& R, Extended F)
{
    return TRect{static_cast<Integer>(VuRound(R.Left * F)), static_cast<Integer>(VuRound(R.Top * F)),
                 static_cast<Integer>(VuRound(R.Right * F)), static_cast<Integer>(VuRound(R.Bottom * F))};
}

TVuRect ScaleVuRect(const TVuRect& R, Extended F)
{
    return {R.Left * F, R.Top * F, R.Right * F, R.Bottom * F};
}

// Each side is rounded on its own, so the integer width may differ by one from the rounded inch
// width. For example, 0.5 to 2.5 becomes 0 to 2.
TRect VuRectToRect(const TVuRect& R)
{
    return TRect{static_cast<Integer>(VuRound(R.Left)), static_cast<Integer>(VuRound(R.Top)),
                 static_cast<Integer>(VuRound(R.Right)), static_cast<Integer>(VuRound(R.Bottom))};
}

TVuRectPoints RectToVuRectPoints(const TRect& R)
{
    return {TPoint{R.Left, R.Top}, TPoint{R.Right, R.Top}, TPoint{R.Left, R.Bottom},
            TPoint{R.Right, R.Bottom}};
}

// Only TopLeft and BottomRight are read; the other two corners are ignored.
TRect VuRectPointsToRect(const TVuRectPoints& P)
{
    return TRect{P.TopLeft.X, P.TopLeft.Y, P.BottomRight.X, P.BottomRight.Y};
}

bool EqualPoints(const TPoint& A, const TPoint& B)
{
    return A.X == B.X && A.Y == B.Y;
}
bool EqualVuPoints(const TVuPoint& A, const TVuPoint& B)
{
    return A.X == B.X && A.Y == B.Y;
}
bool EqualVuRects(const TVuRect& A, const TVuRect& B)
{
    return A.Left == B.Left && A.Top == B.Top && A.Right == B.Right && A.Bottom == B.Bottom;
}

// ---- Paper ----

namespace {
// One paper as a portrait width and height in the unit given; GetPaperSizeInch converts it to
// inches.
struct PaperEntry {
    const char* Name;
    Extended Width, Height;
    TVuMeasurement Unit;
};
// The suite's own sizes, kept as they have always been (Executive 5 × 5 in, Ledger a turned
// Tabloid, the wide envelopes 12 and 14).
constexpr PaperEntry PaperTable[] = {
    {"A3", 297, 420, vuMillimeters},
    {"A4", 210, 297, vuMillimeters},
    {"A5", 148.5, 210, vuMillimeters},
    {"A6", 105, 148, vuMillimeters},
    {"B5", 6.92, 9.84, vuInches},
    {"C5", 6.38, 9.02, vuInches},
    {"Legal", 8.5, 14, vuInches},
    {"Letter", 8.5, 11, vuInches},
    {"Custom", 0, 0, vuInches},
    {"B4", 250, 354, vuMillimeters},
    {"Envelope_09", 3.78, 8.78, vuInches},
    {"Envelope_10", 4.18, 9.12, vuInches},
    {"Envelope_11", 4.12, 10.38, vuInches},
    {"Envelope_12", 12.44, 11, vuInches},
    {"Envelope_14", 14.5, 11.12, vuInches},
    {"Tabloid", 11, 17, vuInches},
    {"Ledger", 17, 11, vuInches},
    {"Executive", 5, 5, vuInches},
};
// A position in PaperTable is the TVuPaperSize ordinal, so entries must stay in the enumeration's
// order. Custom keeps a zero row to hold its place.
constexpr int PaperCount = sizeof(PaperTable) / sizeof(PaperTable[0]);
} // namespace

// For example, A4 gives 210 / 25.4 = 8.268 by 297 / 25.4 = 11.693 in. Custom and ordinals past the
// table give a zero size.
TVuSize GetPaperSizeInch(TVuPaperSize PaperSize)
{
    if (PaperSize >= PaperCount || PaperSize == Custom)
        return {};
    const PaperEntry& E = PaperTable[PaperSize];
    return {ConvertValue(E.Width, E.Unit, vuInches), ConvertValue(E.Height, E.Unit, vuInches)};
}

bool IsEnvelope(TVuPaperSize P)
{
    return P == B5 || P == C5 || (P >= B4 && P <= Envelope_14);
}

// Ordinals past the table read as "Custom", which StrToPaperSize maps back to Custom.
AnsiString PaperSizeToStr(TVuPaperSize PaperSize)
{
    return PaperSize < PaperCount ? PaperTable[PaperSize].Name : "Custom";
}

// A linear scan in which the first matching name wins; an unknown name becomes Custom.
TVuPaperSize StrToPaperSize(const AnsiString& Text)
{
    for (int i = 0; i < PaperCount; ++i)
        if (Text == PaperTable[i].Name)
            return static_cast<TVuPaperSize>(i);
    return Custom;
}

// ---- Fonts and captions ----

AnsiString FontStyleToString(TFontStyles Style)
{
    // Letters come out in the order b, i, u, separated by commas. Bold with underline gives "b,u",
    // and no style gives an empty string.
    AnsiString Result;
    auto add = [&](const char* Letter) {
        if (!Result.empty())
            Result += ',';
        Result += Letter;
    };
    if (Style.Contains(fsBold))
        add("b");
    if (Style.Contains(fsItalic))
        add("i");
    if (Style.Contains(fsUnderline))
        add("u");
    return Result;
}

// Accepts each letter in either case; unknown and empty items are ignored, so "B,,x,u" gives bold
// and underline.
TFontStyles FontStyleFromString(const AnsiString& Text)
{
    TFontStyles Result;
    size_t Start = 0;
    // Running while Start <= size makes the loop read the item after the last comma, or the whole
    // text when there is no comma. It stops once Start passes size by one.
    while (Start <= Text.size()) {
        size_t End = Text.find(',', Start);
        if (End == AnsiString::npos)
            End = Text.size();
        AnsiString Item = Text.substr(Start, End - Start);
        if (Item == "b" || Item == "B")
            Result.Include(fsBold);
        else if (Item == "i" || Item == "I")
            Result.Include(fsItalic);
        else if (Item == "u" || Item == "U")
            Result.Include(fsUnderline);
        Start = End + 1;
    }
    return Result;
}

AnsiString ReplaceStringFields(const AnsiString& Text, const AnsiString& Field, const AnsiString& Value)
{
    // An empty Field would match at every position without advancing, so the text is returned
    // unchanged instead.
    if (Field.empty())
        return Text;
    AnsiString Result;
    size_t Pos = 0;
    // Scans left to right without overlap and never rescans inserted text, so a Value containing
    // Field is not replaced again. For example, "aaa" with Field "aa" and Value "X" gives "Xa".
    for (;;) {
        size_t Hit = Text.find(Field, Pos);
        if (Hit == AnsiString::npos)
            break;
        Result.append(Text, Pos, Hit - Pos);
        Result += Value;
        Pos = Hit + Field.size();
    }
    Result.append(Text, Pos, AnsiString::npos);
    return Result;
}

AnsiString Tokenize(const AnsiString& Text, Integer PageNum, Integer NumPages, const AnsiString& DateFormat,
                    const AnsiString& TimeFormat)
{
    if (Text.find('{') == AnsiString::npos)
        return Text; // the common case: a caption without tokens
    AnsiString Result = Text;
    // Now() is read once, and only when a date or time token is present, so both tokens show the
    // same instant.
    if (Result.find("{DATE}") != AnsiString::npos || Result.find("{TIME}") != AnsiString::npos) {
        TDateTime When = Now();
        Result = ReplaceStringFields(Result, "{DATE}", FormatDateTime(DateFormat, When));
        // The time token has always used this fixed format; TimeFormat is accepted for callers.
        Result = ReplaceStringFields(Result, "{TIME}", FormatDateTime("hh:nn", When));
    }
    Result = ReplaceStringFields(Result, "{PAGE}", IntToStr(PageNum));
    Result = ReplaceStringFields(Result, "{NUMPAGES}", IntToStr(NumPages));
    return Result;
}

// After ColorToRGB, each channel becomes 255 when it is at most 128 and 0 otherwise. For example,
// channels 200, 100, 128 become 0, 255, 255.
TColor InvertColor(TColor Color)
{
    COLORREF Rgb = ColorToRGB(Color);
    auto flip = [](unsigned C) -> unsigned { return C <= 128 ? 255u : 0u; };
    unsigned R = flip(Rgb & 0xFF), G = flip((Rgb >> 8) & 0xFF), B = flip((Rgb >> 16) & 0xFF);
    return static_cast<TColor>(R | (G << 8) | (B << 16));
}

namespace {
// The off-screen measuring surface: its font set to 600 pixels per inch and the font's size.
TCanvas* MeasuringCanvas600(TFont* Font)
{
    // Created once on first use and never freed; every call overwrites its font, so the returned
    // canvas reflects only the latest Font.
    static TBitmap* Surface = [] {
        TBitmap* B = New<TBitmap>();
        B->SetSize(1, 1);
        return B;
    }();
    TFont* M = Surface->Canvas()->Font();
    // The resolution is set first and the size is applied again after Assign, so Font's point size
    // is laid out at 600 pixels per inch.
    M->SetPixelsPerInch(600);
    M->Assign(Font);
    M->SetSize(Font->Size());
    return Surface->Canvas();
}
} // namespace

Extended GetFontHeightInch(TFont* Font)
{
    TCanvas* C = MeasuringCanvas600(Font);
    TEXTMETRICA Tm{};
    GetTextMetrics(C->Handle(), &Tm);
    // Dividing the 600-ppi pixel height by 600 gives inches, so 120 pixels is 0.2 in.
    return Extended(Tm.tmHeight) / 600;
}

TVuSize TextExtent(const AnsiString& Text, TFont* Font)
{
    TSize S = MeasuringCanvas600(Font)->TextExtent(Text);
    // For example, an extent of 300 by 60 pixels is 0.5 by 0.1 in.
    return {Extended(S.cx) / 600, Extended(S.cy) / 600};
}

AnsiString ReturnOSVersion()
{
    return "Linux";
}

// A null Sender is named "TObject". When VuErrorHook is set it receives the text; otherwise a
// modal box shows it.
void ShowVuError(TObject* Sender, const AnsiString& Message)
{
    AnsiString Name = Sender ? Sender->ClassName() : AnsiString("TObject");
    AnsiString Text = Name + " Error!\r\r" + Message;
    if (VuErrorHook)
        VuErrorHook(Text);
    else
        ShowMessageBox(Text, "Error", MB_OK);
}

// The "0.00#" format keeps two to three decimals, so 2.96 prints as "2.96".
AnsiString GetStrVersion(TObject* Sender)
{
    AnsiString Name = Sender ? Sender->ClassName() : AnsiString("TObject");
    return Name + " v" + FormatFloat("0.00#", VuSuiteVersion) + "." + IntToStr(VuSuiteBuild);
}
