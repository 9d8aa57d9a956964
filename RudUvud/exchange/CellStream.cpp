// The binary cell stream (see CellStream.h): the carriers' property tables, writing a rectangle,
// parsing and checking a stream, placing its cells, and the file forms.

#include "RudUvud/exchange/CellStream.h"

#include "RudUvud/core/GridCoreState.h"
#include "RudUvud/core/GridNodeState.h"
#include "RudUvud/core/GroupingChange.h"
#include "RudUvud/core/RudUvud.h"
#include "RudUvud/exchange/CsvCodec.h"
#include "RudUvud/exchange/GridExchangeState.h"
#include "RudUvud/exchange/ImportLimits.h"
#include "RudUvud/exchange/PlainReadBack.h"
#include "RudUvud/support/Daehtmle.h"

#include "platform/forms/ComponentStream.h"
#include "platform/forms/TypInfo.h"
#include "platform/rtl/Conversions.h"
#include "platform/rtl/Guards.h"

#include <algorithm>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <utility>

// ---- Carriers -----------------------------------------------------------------------------------

TGridCellPropIO::TGridCellPropIO(TComponent* AOwner) : TComponent(AOwner)
{
    ResetProperties();
}

TGridCellPropIO::~TGridCellPropIO()
{
    delete FCellProperties;
}

void TGridCellPropIO::ResetProperties()
{
    delete FCellProperties;
    FCellProperties = nullptr;
    FCellProperties = new TCellProperties(nullptr, 0, 0);
}

TGridGraphicIO::TGridGraphicIO(TComponent* AOwner)
    : TComponent(AOwner), FCellGraphic(std::make_unique<TCellGraphic>())
{
}
TGridGraphicIO::~TGridGraphicIO() = default;
void TGridGraphicIO::Reset()
{
    FCellGraphic = std::make_unique<TCellGraphic>();
}

TGridBMPIO::TGridBMPIO(TComponent* AOwner) : TComponent(AOwner), FBitmap(std::make_unique<TBitmap>()) {}
TGridBMPIO::~TGridBMPIO() = default;
void TGridBMPIO::Reset()
{
    FBitmap = std::make_unique<TBitmap>();
}
TGridIconIO::TGridIconIO(TComponent* AOwner) : TComponent(AOwner), FIcon(std::make_unique<TIcon>()) {}
TGridIconIO::~TGridIconIO() = default;
void TGridIconIO::Reset()
{
    FIcon = std::make_unique<TIcon>();
}
TGridPicIO::TGridPicIO(TComponent* AOwner) : TComponent(AOwner), FPicture(std::make_unique<TPicture>()) {}
TGridPicIO::~TGridPicIO() = default;
void TGridPicIO::Reset()
{
    FPicture = std::make_unique<TPicture>();
}
TGridFilePicIO::TGridFilePicIO(TComponent* AOwner)
    : TComponent(AOwner), FPicture(std::make_unique<TFilePicture>())
{
}
TGridFilePicIO::~TGridFilePicIO() = default;
void TGridFilePicIO::Reset()
{
    FPicture = std::make_unique<TFilePicture>();
}
TGridSLIO::TGridSLIO(TComponent* AOwner) : TComponent(AOwner), FStrings(std::make_unique<TStringList>()) {}
TGridSLIO::~TGridSLIO() = default;
void TGridSLIO::Reset()
{
    FStrings = std::make_unique<TStringList>();
}

namespace {

const std::vector<AnsiString> Booleans = {"False", "True"};

template <class C, class V> TPropInfo Ord(const char* Name, V (C::*Get)() const, void (C::*Set)(V))
{
    TPropInfo P;
    P.Name = Name;
    P.Kind = tkInteger;
    P.GetOrd = [Get](TObject* O) { return Int64((static_cast<C*>(O)->*Get)()); };
    P.SetOrd = [Set](TObject* O, Int64 X) { (static_cast<C*>(O)->*Set)(static_cast<V>(X)); };
    return P;
}

template <class C, class V>
TPropInfo Enum(const char* Name, V (C::*Get)() const, void (C::*Set)(V), std::vector<AnsiString> Names)
{
    TPropInfo P = Ord(Name, Get, Set);
    P.Kind = tkEnumeration;
    P.Names = std::move(Names);
    return P;
}

template <class C> TPropInfo Field(const char* Name, TTypeKind Kind, auto C::*Member)
{
    TPropInfo P;
    P.Name = Name;
    P.Kind = Kind;
    using M = std::remove_reference_t<decltype(std::declval<C>().*Member)>;
    if constexpr (std::is_same_v<M, AnsiString>) {
        P.GetStr = [Member](TObject* O) { return static_cast<C*>(O)->*Member; };
        P.SetStr = [Member](TObject* O, const AnsiString& X) { static_cast<C*>(O)->*Member = X; };
    } else if constexpr (std::is_floating_point_v<M>) {
        P.GetFloat = [Member](TObject* O) { return Extended(static_cast<C*>(O)->*Member); };
        P.SetFloat = [Member](TObject* O, Extended X) { static_cast<C*>(O)->*Member = static_cast<M>(X); };
    } else {
        P.GetOrd = [Member](TObject* O) { return Int64(static_cast<C*>(O)->*Member); };
        P.SetOrd = [Member](TObject* O, Int64 X) { static_cast<C*>(O)->*Member = static_cast<M>(X); };
    }
    if (Kind == tkEnumeration)
        P.Names = Booleans;
    return P;
}

// A field of an enumeration type, streamed by its members' names.
template <class C> TPropInfo EnumField(const char* Name, auto C::*Member, std::vector<AnsiString> Names)
{
    TPropInfo P = Field<C>(Name, tkEnumeration, Member);
    P.Names = std::move(Names);
    return P;
}

// A nested object property of a carrier.
template <class C, class O> TPropInfo Nested(const char* Name, O* (C::*Get)() const)
{
    TPropInfo P;
    P.Name = Name;
    P.Kind = tkClass;
    P.GetObject = [Get](TObject* X) -> TPersistent* { return (static_cast<C*>(X)->*Get)(); };
    return P;
}

// Copies every value the stream carries from one record to another.
void CopyCarried(const TCellProperties& S, TCellProperties& D)
{
    D.SetIsBaseCell(S.IsBaseCell());
    D.SetCellSpanX(S.CellSpanX());
    D.SetCellSpanY(S.CellSpanY());
    D.SetAlignment(S.Alignment());
    D.SetBorderColor(S.BorderColor());
    D.SetBorderWidth(S.BorderWidth());
    D.SetBrushColor(S.BrushColor());
    D.SetBrushColorTo(S.BrushColorTo());
    D.SetBrushStyle(S.BrushStyle());
    D.SetFontColor(S.FontColor());
    D.SetFontName(S.FontName());
    D.SetFontSize(S.FontSize());
    D.SetFontStyle(S.FontStyle());
    D.SetEditor(S.Editor());
    D.SetGradientDirection(S.GradientDirection());
    D.SetReadOnly(S.ReadOnly());
    D.SetVAlignment(S.VAlignment());
    D.SetWordWrap(S.WordWrap());
    D.SetNodeLevel(S.NodeLevel());
}

[[noreturn]] void Invalid(const AnsiString& Why)
{
    throw EReadError("Invalid cell stream: " + Why);
}

std::vector<Integer> Numbers(const AnsiString& S, const char* What, Integer Max = 0xFFFF)
{
    std::vector<Integer> Out;
    if (S.empty())
        return Out;
    std::size_t At = 0;
    while (true) {
        const std::size_t Comma = S.find(',', At);
        const Integer V = StrToInt(S.substr(At, Comma == AnsiString::npos ? AnsiString::npos : Comma - At));
        if (V < 0 || V > Max)
            Invalid(AnsiString(What) + " out of range");
        Out.push_back(V);
        if (Comma == AnsiString::npos)
            return Out;
        At = Comma + 1;
    }
}

template <class T> struct TFreeComponent {
    void operator()(T* C) const { C->Free(); }
};
template <class T> using TCarrier = std::unique_ptr<T, TFreeComponent<T>>;
template <class T> TCarrier<T> NewCarrier()
{
    return TCarrier<T>(New<T>(nullptr));
}

// The carriers of a cell's graphic and of the picture or list behind it.
struct TGraphicCarriers {
    TCarrier<TGridGraphicIO> Graphic = NewCarrier<TGridGraphicIO>();
    TCarrier<TGridBMPIO> Bitmap = NewCarrier<TGridBMPIO>();
    TCarrier<TGridIconIO> Icon = NewCarrier<TGridIconIO>();
    TCarrier<TGridSLIO> Strings = NewCarrier<TGridSLIO>();
    TCarrier<TGridPicIO> Picture = NewCarrier<TGridPicIO>();
    TCarrier<TGridFilePicIO> FilePicture = NewCarrier<TGridFilePicIO>();
    // Whether the stream is the grid's own (a workbook's sheet): only then does a picture file it
    // names belong to this program.
    bool OwnFiles = false;
};

// Whether a cell's graphic travels with the cell: not without a graphic, not the shared row check
// box or a virtual check box (no cell's own), and a graphic of a picture or list only when the
// grid owns that picture or list.
bool GraphicTravels(const TCellGraphic* G, TCellType Type)
{
    if (!G)
        return false;
    switch (Type) {
    case ctEmpty:
    case ctRowCheckBox:
    case ctVirtCheckBox:
        return false;
    case ctBitmap:
    case ctIcon:
    case ctRadio:
    case ctImages:
    case ctPicture:
    case ctFilePicture:
    case ctBitButton:
        return G->CellCreated;
    default:
        return true;
    }
}

// Writes the graphic's image and, by its kind, the image of the object behind it.
// Span: the rows a node spans as written (the stream holds the shown rows only), else -1.
void WriteGraphic(TStream* Stream, TCellGraphic& G, TGraphicCarriers& Io, Integer Span = -1)
{
    Io.Graphic->Reset();
    Io.Graphic->CellGraphic()->Assign(&G);
    if (Span >= 0)
        Io.Graphic->CellGraphic()->CellIndex = Span;
    Stream->WriteComponent(Io.Graphic.get());
    switch (G.CellType) {
    case ctBitmap:
    case ctBitButton:
        Io.Bitmap->Reset();
        if (TBitmap* B = G.Bitmap())
            Io.Bitmap->Bitmap()->Assign(B);
        Stream->WriteComponent(Io.Bitmap.get());
        break;
    case ctIcon:
        Io.Icon->Reset();
        if (TIcon* I = G.Icon())
            Io.Icon->Icon()->Assign(I);
        Stream->WriteComponent(Io.Icon.get());
        break;
    case ctRadio:
        Io.Strings->Reset();
        if (TStrings* L = G.Strings())
            Io.Strings->Strings()->Assign(L);
        Stream->WriteComponent(Io.Strings.get());
        break;
    case ctImages:
        Io.Strings->Reset();
        if (TIntList* L = G.IntList())
            Io.Strings->Strings()->SetCommaText(L->GetStrValue());
        Stream->WriteComponent(Io.Strings.get());
        break;
    case ctPicture:
        Io.Picture->Reset();
        if (TPicture* P = G.Picture())
            Io.Picture->Picture()->Assign(P);
        Stream->WriteComponent(Io.Picture.get());
        break;
    case ctFilePicture:
        Io.FilePicture->Reset();
        if (TFilePicture* P = G.FilePicture())
            Io.FilePicture->Picture()->Assign(P);
        Stream->WriteComponent(Io.FilePicture.get());
        break;
    default:
        break;
    }
}

// Reads a graphic's image and, by its kind, the image of its object, which the graphic then owns.
// A shared kind (the row check box, a virtual check box) is read and dropped: it is no cell's own.
std::unique_ptr<TCellGraphic> ReadGraphic(TStream* Stream, TGraphicCarriers& Io)
{
    Io.Graphic->Reset();
    Stream->ReadComponent(Io.Graphic.get());
    auto G = std::make_unique<TCellGraphic>();
    G->Assign(Io.Graphic->CellGraphic());
    // Owned from here: each object is the graphic's as soon as it exists, so a later failure
    // frees it with the graphic.
    G->CellCreated = false;
    switch (G->CellType) {
    case ctBitmap:
    case ctBitButton: {
        Io.Bitmap->Reset();
        Stream->ReadComponent(Io.Bitmap.get());
        auto* B = New<TBitmap>();
        G->SetGraphic(B);
        G->CellCreated = true;
        B->Assign(Io.Bitmap->Bitmap());
        break;
    }
    case ctIcon: {
        Io.Icon->Reset();
        Stream->ReadComponent(Io.Icon.get());
        auto* I = New<TIcon>();
        G->SetGraphicExtra(I);
        G->CellCreated = true;
        I->Assign(Io.Icon->Icon());
        break;
    }
    case ctRadio:
    case ctImages: {
        Io.Strings->Reset();
        Stream->ReadComponent(Io.Strings.get());
        if (G->CellType == ctRadio) {
            auto* L = New<TStringList>();
            G->SetGraphic(L);
            G->CellCreated = true;
            L->Assign(Io.Strings->Strings());
        } else {
            // The indexes as the grid's integer list (of no cell yet); an index that is no integer
            // refuses the stream.
            auto* L = New<TIntList>(-1, -1);
            G->SetGraphic(L);
            G->CellCreated = true;
            L->SetStrValue(Io.Strings->Strings()->CommaText());
        }
        break;
    }
    case ctPicture: {
        Io.Picture->Reset();
        Stream->ReadComponent(Io.Picture.get());
        auto* P = New<TPicture>();
        G->SetGraphic(P);
        G->CellCreated = true;
        P->Assign(Io.Picture->Picture());
        break;
    }
    case ctFilePicture: {
        Io.FilePicture->Reset();
        Stream->ReadComponent(Io.FilePicture.get());
        // A stream from outside (a paste, a drop, a file) may name any file, a pipe that never
        // ends included: the grid opens none on its behalf, and the cell comes without it.
        if (!Io.OwnFiles)
            return nullptr;
        auto* P = New<TFilePicture>();
        G->SetGraphic(P);
        G->CellCreated = true;
        // The file belongs to the machine that wrote the stream: where it is missing or not a
        // picture the name is kept and the picture has no size (painting draws nothing for it).
        try {
            P->SetFilename(Io.FilePicture->Picture()->Filename());
        } catch (const Exception&) {
            P->Assign(Io.FilePicture->Picture());
        }
        break;
    }
    case ctRowCheckBox:
    case ctVirtCheckBox:
        return nullptr;
    default:
        break;
    }
    return G;
}

// Gives the cell a new graphic copied from a parsed one, which hands over its object (an index
// list is made anew for the cell, whose changes it reports).
void PlaceGraphic(TDidAririzEvar* Grid, Integer ACol, Integer ARow, TCellGraphic& From)
{
    TCellGraphic* G = Grid->CreateCellGraphic(ACol, ARow);
    G->Assign(&From);
    switch (From.CellType) {
    case ctImages: {
        auto* L = New<TIntList>(ACol, ARow);
        G->SetGraphic(L);
        G->CellCreated = true;
        if (TIntList* F = From.IntList())
            L->SetStrValue(F->GetStrValue());
        break;
    }
    case ctIcon:
        G->SetGraphicExtra(From.GraphicExtra());
        From.SetGraphicExtra(nullptr);
        break;
    default:
        G->SetGraphic(From.Graphic());
        From.SetGraphic(nullptr);
        break;
    }
}

void CarryBlock(TCellProperties& Carried, const TGridRect& B, TDisplCell At);

void MakePlain(TCellProperties& P)
{
    P.SetIsBaseCell(true);
    P.SetCellSpanX(-1);
    P.SetCellSpanY(-1);
}

// Spans in a stream count the rectangle's cells: shown columns and display rows. Cells covered by
// a merged block whose base cell is not in the rectangle (a rectangle cut through a block) become
// plain cells; a base cell's block is clipped to the rectangle.
void SettleSpans(TParsedCellStream& P)
{
    const Integer W = P.ColCount, H = P.RowCount;
    for (std::size_t I = 0; I < P.Cells.size(); ++I) {
        TCellProperties* CP = P.Cells[I].Props.get();
        if (!CP)
            continue;
        const Integer X = static_cast<Integer>(I % static_cast<std::size_t>(W));
        const Integer Y = static_cast<Integer>(I / static_cast<std::size_t>(W));
        bool Plain = false;
        if (CP->IsBaseCell()) {
            if (CP->CellSpanX() < 0 || CP->CellSpanY() < 0) {
                Plain = CP->CellSpanX() != -1 || CP->CellSpanY() != -1;
            } else {
                CP->SetCellSpanX(std::min(CP->CellSpanX(), W - 1 - X));
                CP->SetCellSpanY(std::min(CP->CellSpanY(), H - 1 - Y));
            }
        } else {
            const Integer SX = CP->CellSpanX(), SY = CP->CellSpanY();
            Plain = SX < 0 || SY < 0 || SX > X || SY > Y;
            if (!Plain) {
                const TCellProperties* B =
                    P.Cells[static_cast<std::size_t>(Y - SY) * static_cast<std::size_t>(W) +
                            static_cast<std::size_t>(X - SX)]
                        .Props.get();
                Plain = !B || !B->IsBaseCell() || B->CellSpanX() < SX || B->CellSpanY() < SY;
            }
        }
        if (Plain)
            MakePlain(*CP);
    }
    // A block is whole or not at all: every cell its base's spans reach must be covered and point
    // back at it (a crafted stream may put a base or a plain cell inside another's block, or let
    // two blocks overlap).
    for (std::size_t I = 0; I < P.Cells.size(); ++I) {
        TCellProperties* CP = P.Cells[I].Props.get();
        if (!CP || !CP->IsBaseCell() || CP->CellSpanX() < 0 || CP->CellSpanY() < 0)
            continue;
        const Integer X = static_cast<Integer>(I % static_cast<std::size_t>(W));
        const Integer Y = static_cast<Integer>(I / static_cast<std::size_t>(W));
        auto At = [&](Integer CX, Integer CY) {
            return P
                .Cells[static_cast<std::size_t>(CY) * static_cast<std::size_t>(W) +
                       static_cast<std::size_t>(CX)]
                .Props.get();
        };
        bool Whole = true;
        for (Integer CY = Y; Whole && CY <= Y + CP->CellSpanY(); ++CY)
            for (Integer CX = X; Whole && CX <= X + CP->CellSpanX(); ++CX) {
                if (CX == X && CY == Y)
                    continue;
                const TCellProperties* C = At(CX, CY);
                Whole = C && !C->IsBaseCell() && C->CellSpanX() == CX - X && C->CellSpanY() == CY - Y;
            }
        if (Whole)
            continue;
        for (Integer CY = Y; CY <= Y + CP->CellSpanY(); ++CY)
            for (Integer CX = X; CX <= X + CP->CellSpanX(); ++CX)
                if (TCellProperties* C = At(CX, CY);
                    C && !C->IsBaseCell() && C->CellSpanX() == CX - X && C->CellSpanY() == CY - Y)
                    MakePlain(*C);
        MakePlain(*CP);
    }
}

// The most stars a rating read from a stream shows: far more than any scale a person rates on, and
// few enough that the cell paints at once.
constexpr Integer MaxRatingStars = 1000;

// The deepest node level read from a stream: deeper than any outline a person reads, and shallow
// enough that the row's indent paints at once.
constexpr Integer MaxNodeLevel = 1000;

// Numbers in a stream are the writer's claim: each is brought, once and here, into the range the
// grid paints and indexes, so that no later step meets a count it cannot draw or add up.
void SettleNumbers(TParsedCellStream& P)
{
    for (std::size_t I = 0; I < P.Cells.size(); ++I) {
        TStreamCell& C = P.Cells[I];
        const Integer Y = static_cast<Integer>(I / static_cast<std::size_t>(P.ColCount));
        if (C.Props)
            C.Props->SetNodeLevel(std::clamp<Integer>(C.Props->NodeLevel(), 0, MaxNodeLevel));
        TCellGraphic* G = C.Graphic.get();
        if (!G)
            continue;
        switch (G->CellType) {
        case ctNode:
            // A node spans its own row and at most the stream's rows below it (0: up to the
            // next node).
            G->CellIndex = std::clamp<Integer>(G->CellIndex, 0, P.RowCount - Y);
            break;
        case ctRating:
            G->CellAngle = std::clamp<Integer>(G->CellAngle, 0, MaxRatingStars);
            break;
        case ctRotated:
            // Any turn is one of 0 to 360 degrees (360 stays 360).
            if (G->CellAngle < 0)
                G->CellAngle = (G->CellAngle % 360 + 360) % 360;
            else if (G->CellAngle > 360)
                G->CellAngle = (G->CellAngle - 1) % 360 + 1;
            break;
        case ctShape:
            // A kind of shape that does not exist: the cell comes without its graphic.
            if (G->CellAngle < csRectangle || G->CellAngle > csHalfStar)
                C.Graphic.reset();
            break;
        default:
            break;
        }
    }
}

// A full-grid stream is placed at its own first cell; one that says it starts far from the
// grid's corner is no stream of a grid's fixed and normal cells.
constexpr Integer MaxFullGridOrigin = 255;

} // namespace

void DeclareCellStreamClasses()
{
    static bool Done = false;
    if (Done)
        return;
    Done = true;

    TPropInfo FontStyle;
    FontStyle.Name = "FontStyle";
    FontStyle.Kind = tkSet;
    FontStyle.Names = {"fsBold", "fsItalic", "fsUnderline", "fsStrikeOut"};
    FontStyle.GetOrd = [](TObject* O) {
        Int64 Mask = 0;
        for (int I = 0; I < 4; ++I)
            if (static_cast<TCellProperties*>(O)->FontStyle().Contains(static_cast<TFontStyle>(I)))
                Mask |= Int64(1) << I;
        return Mask;
    };
    FontStyle.SetOrd = [](TObject* O, Int64 V) {
        TFontStyles S;
        for (int I = 0; I < 4; ++I)
            if (V & (Int64(1) << I))
                S.Include(static_cast<TFontStyle>(I));
        static_cast<TCellProperties*>(O)->SetFontStyle(S);
    };
    TPropInfo FontName;
    FontName.Name = "FontName";
    FontName.Kind = tkString;
    FontName.GetStr = [](TObject* O) { return static_cast<TCellProperties*>(O)->FontName(); };
    FontName.SetStr = [](TObject* O, const AnsiString& V) {
        static_cast<TCellProperties*>(O)->SetFontName(V);
    };
    using CP = TCellProperties;
    RegisterPublishedProperties<TCellProperties>({
        Enum<CP, bool>("IsBaseCell", &CP::IsBaseCell, &CP::SetIsBaseCell, Booleans),
        Ord<CP, Integer>("CellSpanX", &CP::CellSpanX, &CP::SetCellSpanX),
        Ord<CP, Integer>("CellSpanY", &CP::CellSpanY, &CP::SetCellSpanY),
        Enum<CP, TAlignment>("Alignment", &CP::Alignment, &CP::SetAlignment,
                             {"taLeftJustify", "taRightJustify", "taCenter"}),
        Ord<CP, TColor>("BorderColor", &CP::BorderColor, &CP::SetBorderColor),
        Ord<CP, Integer>("BorderWidth", &CP::BorderWidth, &CP::SetBorderWidth),
        Ord<CP, TColor>("BrushColor", &CP::BrushColor, &CP::SetBrushColor),
        Ord<CP, TColor>("BrushColorTo", &CP::BrushColorTo, &CP::SetBrushColorTo),
        Enum<CP, TBrushStyle>("BrushStyle", &CP::BrushStyle, &CP::SetBrushStyle,
                              {"bsSolid", "bsClear", "bsHorizontal", "bsVertical", "bsFDiagonal",
                               "bsBDiagonal", "bsCross", "bsDiagCross"}),
        Ord<CP, TColor>("FontColor", &CP::FontColor, &CP::SetFontColor),
        FontName,
        Ord<CP, Integer>("FontSize", &CP::FontSize, &CP::SetFontSize),
        FontStyle,
        Enum<CP, TEditorType>("Editor", &CP::Editor, &CP::SetEditor, EditorTypeNames()),
        Enum<CP, TCellGradientDirection>("GradientDirection", &CP::GradientDirection,
                                         &CP::SetGradientDirection,
                                         {"GradientVertical", "GradientHorizontal"}),
        Enum<CP, bool>("ReadOnly", &CP::ReadOnly, &CP::SetReadOnly, Booleans),
        Enum<CP, TVAlignment>("VAlignment", &CP::VAlignment, &CP::SetVAlignment,
                              {"vtaTop", "vtaCenter", "vtaBottom"}),
        Enum<CP, bool>("WordWrap", &CP::WordWrap, &CP::SetWordWrap, Booleans),
        Ord<CP, Integer>("NodeLevel", &CP::NodeLevel, &CP::SetNodeLevel),
    });

    using CG = TCellGraphic;
    RegisterPublishedProperties<TCellGraphic>({
        EnumField<CG>("CellType", &CG::CellType,
                      {"ctBitmap",      "ctIcon",         "ctNone",      "ctImageList",
                       "ctCheckBox",    "ctDataCheckBox", "ctRotated",   "ctDataImage",
                       "ctNode",        "ctRadio",        "ctEmpty",     "ctImages",
                       "ctPicture",     "ctFilePicture",  "ctValue",     "ctProgress",
                       "ctComment",     "ctButton",       "ctBitButton", "ctVirtCheckBox",
                       "ctRowCheckBox", "ctProgressPie",  "ctSummary",   "ctRangeIndicator",
                       "ctXPProgress",  "ctInterface",    "ctScrollbar", "ctRadioButton",
                       "ctBalloon",     "ctShape",        "ctRating"}),
        EnumField<CG>("CellVAlign", &CG::CellVAlign,
                      {"vaTop", "vaBottom", "vaCenter", "vaUnderText", "vaAboveText", "vaFull"}),
        EnumField<CG>("CellHAlign", &CG::CellHAlign,
                      {"haLeft", "haRight", "haCenter", "haBeforeText", "haAfterText", "haFull"}),
        Field<CG>("CellIndex", tkInteger, &CG::CellIndex),
        Field<CG>("CellTransparent", tkEnumeration, &CG::CellTransparent),
        Field<CG>("CellCreated", tkEnumeration, &CG::CellCreated),
        Field<CG>("CellBoolean", tkEnumeration, &CG::CellBoolean),
        Field<CG>("CellAngle", tkInteger, &CG::CellAngle),
        Field<CG>("CellValue", tkFloat, &CG::CellValue),
        Field<CG>("CellErrFrom", tkInteger, &CG::CellErrFrom),
        Field<CG>("CellErrLen", tkInteger, &CG::CellErrLen),
        Field<CG>("CellText", tkString, &CG::CellText),
    });
    TPropInfo Filename;
    Filename.Name = "Filename";
    Filename.Kind = tkString;
    Filename.GetStr = [](TObject* O) { return static_cast<TFilePicture*>(O)->Filename(); };
    // Reading a name opens nothing; the reader decides whether the file is looked at at all.
    Filename.SetStr = [](TObject* O, const AnsiString& V) {
        static_cast<TFilePicture*>(O)->SetFilenameUnread(V);
    };
    RegisterPublishedProperties<TFilePicture>({Filename});

    RegisterPublishedProperties<TGridPropIO>({
        Field<TGridPropIO>("ColCount", tkInteger, &TGridPropIO::ColCount),
        Field<TGridPropIO>("RowCount", tkInteger, &TGridPropIO::RowCount),
        Field<TGridPropIO>("ColWidths", tkString, &TGridPropIO::ColWidths),
        Field<TGridPropIO>("RowHeights", tkString, &TGridPropIO::RowHeights),
        Field<TGridPropIO>("FullGrid", tkEnumeration, &TGridPropIO::FullGrid),
        Field<TGridPropIO>("ID", tkInteger, &TGridPropIO::ID),
        Field<TGridPropIO>("Version", tkInteger, &TGridPropIO::Version),
        Field<TGridPropIO>("HiddenCols", tkString, &TGridPropIO::HiddenCols),
        Field<TGridPropIO>("HiddenRows", tkString, &TGridPropIO::HiddenRows),
        Field<TGridPropIO>("ContractedRows", tkString, &TGridPropIO::ContractedRows),
    });
    RegisterPublishedProperties<TGridCellIO>({
        Field<TGridCellIO>("Col", tkInteger, &TGridCellIO::Col),
        Field<TGridCellIO>("Row", tkInteger, &TGridCellIO::Row),
        Field<TGridCellIO>("Cell", tkString, &TGridCellIO::Cell),
        Field<TGridCellIO>("HasProp", tkEnumeration, &TGridCellIO::HasProp),
    });
    RegisterPublishedProperties<TGridCellPropIO>(
        {Nested("CellProperties", &TGridCellPropIO::CellProperties),
         Field<TGridCellPropIO>("HasGraphic", tkEnumeration, &TGridCellPropIO::HasGraphic)});
    RegisterPublishedProperties<TGridGraphicIO>({Nested("CellGraphic", &TGridGraphicIO::CellGraphic)});
    RegisterPublishedProperties<TGridBMPIO>({Nested("Bitmap", &TGridBMPIO::Bitmap)});
    RegisterPublishedProperties<TGridIconIO>({Nested("Icon", &TGridIconIO::Icon)});
    RegisterPublishedProperties<TGridPicIO>({Nested("Picture", &TGridPicIO::Picture)});
    RegisterPublishedProperties<TGridFilePicIO>({Nested("Picture", &TGridFilePicIO::Picture)});
    RegisterPublishedProperties<TGridSLIO>({Nested("Strings", &TGridSLIO::Strings)});
    RegisterClass<TGridPropIO>();
    RegisterClass<TGridCellIO>();
    RegisterClass<TGridCellPropIO>();
    RegisterClass<TGridGraphicIO>();
    RegisterClass<TGridBMPIO>();
    RegisterClass<TGridIconIO>();
    RegisterClass<TGridPicIO>();
    RegisterClass<TGridFilePicIO>();
    RegisterClass<TGridSLIO>();
}

TParsedCellStream ParseCellStream(TStream* Stream, bool OwnFiles)
{
    DeclareCellStreamClasses();
    TParsedCellStream P;
    auto Prop = NewCarrier<TGridPropIO>();
    Stream->ReadComponent(Prop.get());
    if (Prop->ColCount < 0 || Prop->RowCount < 0)
        Invalid("negative counts");
    if (Prop->Version < 0 || Prop->Version > CellStreamVersion)
        Invalid("version " + IntToStr(Prop->Version) + " is not known");
    P.Version = Prop->Version;
    P.ColCount = Prop->ColCount;
    P.RowCount = Prop->RowCount;
    P.FullGrid = Prop->FullGrid;
    P.ID = Prop->ID;
    P.ColWidths = Numbers(Prop->ColWidths, "column width");
    P.RowHeights = Numbers(Prop->RowHeights, "row height");
    // Indexes inside the rectangle, each once and in order.
    auto Indexes = [](const AnsiString& S, const char* What, Integer Count) {
        std::vector<Integer> L = Numbers(S, What, Count - 1);
        if (std::adjacent_find(L.begin(), L.end(), std::greater_equal<Integer>()) != L.end())
            Invalid(AnsiString(What) + "s out of order");
        return L;
    };
    P.HiddenCols = Indexes(Prop->HiddenCols, "hidden column", P.ColCount);
    P.HiddenRows = Indexes(Prop->HiddenRows, "hidden row", P.RowCount);
    P.ContractedRows = Indexes(Prop->ContractedRows, "contracted row", P.RowCount);

    const Int64 Total = Int64(P.ColCount) * P.RowCount;
    // A rectangle without cells holds no bytes for its other count either: a count beyond the
    // widths or heights the stream lists is a claim of nothing (a full grid of 10,000,000 empty
    // columns would clear the grid and take hundreds of megabytes).
    if (Total == 0 && (P.ColCount > static_cast<Integer>(P.ColWidths.size()) ||
                       P.RowCount > static_cast<Integer>(P.RowHeights.size())))
        Invalid("counts that the stream does not hold");
    auto CellIO = NewCarrier<TGridCellIO>();
    auto PropIO = NewCarrier<TGridCellPropIO>();
    TGraphicCarriers GraphicIO;
    GraphicIO.OwnFiles = OwnFiles;
    while (Int64(P.Cells.size()) < Total) {
        // The counts are the stream's own claim: cells are read while bytes remain, so a
        // stream cannot make the reader reserve more than it holds.
        if (Stream->Size() - Stream->Position() < 2)
            Invalid("it ends before its last cell");
        CellIO->Cell.clear();
        CellIO->HasProp = false;
        Stream->ReadComponent(CellIO.get());
        if (P.Cells.empty()) {
            P.OriginCol = CellIO->Col;
            P.OriginRow = CellIO->Row;
        }
        TStreamCell C;
        // A stream from outside names no picture file in its markup either.
        C.Text = OwnFiles ? CellIO->Cell : HTMLWithoutFilePictures(CellIO->Cell);
        if (CellIO->HasProp) {
            PropIO->ResetProperties();
            PropIO->HasGraphic = false;
            Stream->ReadComponent(PropIO.get());
            C.Props = std::make_unique<TCellProperties>(nullptr, 0, 0);
            CopyCarried(*PropIO->CellProperties(), *C.Props);
            if (PropIO->HasGraphic)
                C.Graphic = ReadGraphic(Stream, GraphicIO);
        }
        P.Cells.push_back(std::move(C));
    }
    if (P.FullGrid && (P.OriginCol > MaxFullGridOrigin || P.OriginRow > MaxFullGridOrigin))
        Invalid("a full grid starting far from the corner");
    SettleSpans(P);
    SettleNumbers(P);
    return P;
}

// ---- The grid's side ---------------------------------------------------------------------------

void TDidAririzEvar::SaveRectToBinStream(const TRect& R, TStream* Stream)
{
    WriteBinRect(R, Stream, false);
}

void TDidAririzEvar::WriteBinRect(const TRect& R, TStream* Stream, bool Whole)
{
    DeclareCellStreamClasses();
    const Integer Left = R.Left, Top = R.Top, Right = R.Right, Bottom = R.Bottom;
    auto Prop = NewCarrier<TGridPropIO>();
    Prop->RowCount = std::max<Integer>(0, Bottom - Top + 1);
    Prop->ColCount = std::max<Integer>(0, Right - Left + 1);
    // A whole grid's stream (version 3) holds every real column and every real row: the reader
    // shows its hidden ones for the read (see PlaceParsedBinStream). A rectangle's (version 1)
    // holds shown columns and display rows, and the whole shown grid is a full grid's stream of
    // that version, read by shown columns and display rows.
    const Integer Cols = Whole ? TotalColCount() : ColCount();
    const Integer Rows = Whole ? TotalRowCount() : RowCount();
    Prop->FullGrid = IncludeFixedCells()
                         ? Prop->RowCount == Rows && Prop->ColCount == Cols
                         : Prop->RowCount == Rows - FixedRows() && Prop->ColCount == Cols - FixedCols();
    Prop->Version = Whole ? CellStreamVersion : ShownColumnsStreamVersion;
    Prop->ID = HandleAllocated() ? static_cast<Integer>(reinterpret_cast<std::intptr_t>(
                                       const_cast<TDidAririzEvar*>(this)->Handle()))
                                 : 0;
    for (Integer K = Left; K <= Right; ++K) {
        if (K > Left)
            Prop->ColWidths += ',';
        const Integer Width = !Whole                           ? ColWidths(K)
                              : !IsHiddenColumn(K)             ? ColWidths(DisplColIndex(K))
                              : K < TGridRowTables::MaxHideCol ? FCore.Rows.HiddenColWidth(TRealCol(K))
                                                               : DefaultColWidth();
        Prop->ColWidths += IntToStr(Width);
    }
    // A whole grid names what it hides, counted from its first column and row, and the reader hides
    // the same (see PlaceParsedBinStream): its hidden columns, the rows hidden by hand and those
    // under contracted nodes. Rows a filter hides stay the filter's, which is no part of the stream.
    auto Name = [](AnsiString& List, Integer I) {
        if (!List.empty())
            List += ',';
        List += IntToStr(I);
    };
    if (Whole)
        for (Integer K = Left; K <= Right; ++K)
            if (IsHiddenColumn(K))
                Name(Prop->HiddenCols, K - Left);
    // Rows J of the rectangle are display rows, of a whole grid real ones: Shown(J) is the display
    // row of a shown one, -1 for a hidden one, whose cells are read where the row is kept.
    auto Shown = [&](Integer J) { return Whole ? ShownRowOf(J) : J; };
    for (Integer J = Top; J <= Bottom; ++J) {
        if (J > Top)
            Prop->RowHeights += ',';
        const Integer D = Shown(J);
        const TGridItem* H = D < 0 ? HiddenRow(J) : nullptr;
        Prop->RowHeights += IntToStr(D >= 0 ? RowHeights(D) : H ? H->Height : DefaultRowHeight());
        if (H && H->Level == HandHideLevel)
            Name(Prop->HiddenRows, J - Top);
        else if (H && H->Level == NodeHideLevel)
            Name(Prop->ContractedRows, J - Top);
    }
    Stream->WriteComponent(Prop.get());

    // The block of real cell (C, J) in real columns and real rows, hidden ones too: its base and
    // extent from the records, as they are kept.
    auto RealBlock = [this](Integer C, Integer J) {
        const TGridRect Plain{C, J, C, J};
        const TCellProperties* CP = RealRecordAt(C, J);
        if (!CP || CP->CellSpanX() == -1 || CP->CellSpanY() == -1)
            return Plain;
        const Integer BC = CP->IsBaseCell() ? C : C - CP->CellSpanX();
        const Integer BR = CP->IsBaseCell() ? J : J - CP->CellSpanY();
        const TCellProperties* B = BC >= 0 && BR >= 0 ? RealRecordAt(BC, BR) : nullptr;
        if (!B || !B->IsBaseCell() || B->CellSpanX() < 0 || B->CellSpanY() < 0)
            return Plain;
        const Integer Last = static_cast<Integer>(
            std::min<Int64>(Int64(BC) + B->CellSpanX(), std::numeric_limits<Integer>::max()));
        const Integer Bottom = static_cast<Integer>(
            std::min<Int64>(Int64(BR) + B->CellSpanY(), std::numeric_limits<Integer>::max()));
        if (C < BC || C > Last || J < BR || J > Bottom)
            return Plain;
        return TGridRect{BC, BR, Last, Bottom};
    };
    auto CellIO = NewCarrier<TGridCellIO>();
    auto PropIO = NewCarrier<TGridCellPropIO>();
    TGraphicCarriers GraphicIO;
    // A node's span counts real rows, hidden ones (a contracted node's, a hidden row's) too. A
    // whole grid's stream holds them all; a rectangle's holds the shown rows only, and read back a
    // node spans those of them it covers.
    auto WrittenNodeSpan = [&](const TCellGraphic* G, Integer J) -> Integer {
        if (!G || G->CellType != ctNode || G->CellIndex <= 0)
            return -1;
        if (Whole)
            return static_cast<Integer>(std::min<Int64>(G->CellIndex, Int64(Bottom) - J + 1));
        const Integer First = RealRowIndex(J);
        Integer Span = 1;
        while (J + Span <= Bottom && J + Span < RowCount() && RealRowIndex(J + Span) - First < G->CellIndex)
            ++Span;
        return Span;
    };
    ExportNotification(esExportStart, Top);
    Integer Last = -1;
    for (Integer J = Top; J <= Bottom; ++J) {
        const Integer D = Shown(J);
        if (D >= 0)
            ExportNotification(esExportNextRow, D);
        for (Integer K = Left; K <= Right; ++K) {
            const Integer C = Whole ? K : RemapCol(K);
            TCellProperties* CP = D >= 0 ? RecordAt(C, D) : RealRecordAt(C, J);
            CellIO->Col = static_cast<Word>(K & 0xFFFF);
            CellIO->Row = static_cast<Word>(J & 0xFFFF);
            // A covered cell's text is its block's; the reader takes the text of base cells only.
            // A stream that carries covered cells' own texts (see FStreamCoveredTexts) carries what
            // each holds under its block, as the cells of a hidden row do.
            const bool Own = Whole && CP && !CP->IsBaseCell() && FStreamCoveredTexts;
            const TGridCell* Held = Own && D >= 0 ? CellStore().Find(C, D) : nullptr;
            CellIO->Cell = D < 0 ? GetCellsEx(C, J)
                           : Own ? (Held ? Held->Text : AnsiString())
                                 : GetCellEx(TStoredCell{TRealCol(C), TDisplRow(D)});
            CellIO->HasProp = CP != nullptr;
            Stream->WriteComponent(CellIO.get());
            if (CP) {
                CopyCarried(*CP, *PropIO->CellProperties());
                // A block reaching out of the fixed columns or rows before the rectangle, which no
                // rectangle of normal cells holds whole, travels as the part the rectangle holds,
                // with its text at its first cell there. A whole grid's block is the real one, its
                // hidden columns and rows too.
                TGridRect Block = Whole ? RealBlock(C, J) : ShownBlock(K, J);
                if (Block.Left < Left && Block.Left < FixedCols())
                    Block.Left = Left;
                if (Block.Top < Top && Block.Top < FixedRows())
                    Block.Top = Top;
                CarryBlock(*PropIO->CellProperties(), Block, TDisplCell{TDisplCol(K), TDisplRow(J)});
                TCellGraphic* G =
                    D >= 0 ? GetCellGraphic(C, D) : dynamic_cast<TCellGraphic*>(CP->GraphicObject());
                // In a hidden row as GetCellType answers for a shown one.
                const TCellType Type = D >= 0                                        ? GetCellType(C, D)
                                       : C == 0 && FMouseActions->HotmailRowSelect() ? ctRowCheckBox
                                       : G                                           ? G->CellType
                                                                                     : ctEmpty;
                PropIO->HasGraphic = GraphicTravels(G, Type);
                Stream->WriteComponent(PropIO.get());
                if (PropIO->HasGraphic)
                    WriteGraphic(Stream, *G, GraphicIO, WrittenNodeSpan(G, J));
            }
        }
        FileProgress(J - Top, Bottom - Top, Last);
    }
    ExportNotification(esExportDone, -1);
}

namespace {

// A stream asks for no more than any import may make: a full grid is sized by it, and a block
// larger than any grid has no place to land whole.
void CheckBinStreamSize(const TParsedCellStream& P, const TPoint& Pt)
{
    importlimits::CheckSize("The cell stream", Int64(P.FullGrid ? P.OriginRow : Pt.Y) + P.RowCount,
                            Int64(P.FullGrid ? P.OriginCol : Pt.X) + P.ColCount);
}

} // namespace

void TDidAririzEvar::LoadAtPointFromBinStream(const TPoint& Pt, TStream* Stream)
{
    // Everything is read and checked first: a stream that does not parse leaves the grid as it was.
    TParsedCellStream P = ParseCellStream(Stream, FStreamFilesOwn);
    // An edit under way on a cell the stream writes (every cell, for a full grid's stream) ends
    // first, writing nothing, as for the other reads: ended later, it would put its text over
    // the stream's.
    CheckBinStreamSize(P, Pt);
    if (P.FullGrid ||
        (Col() >= Pt.X && Col() - Pt.X < P.ColCount && Row() >= Pt.Y && Row() - Pt.Y < P.RowCount))
        CancelEdit();
    PlaceParsedBinStream(P, Pt);
}

void TDidAririzEvar::PlaceParsedBinStream(TParsedCellStream& P, const TPoint& Pt)
{
    Integer X0 = Pt.X, Y0 = Pt.Y;
    std::optional<TReadBack> Back;
    std::vector<Integer> Rehide;
    std::vector<std::pair<Integer, Integer>> RehideRows; // real row, hide level
    CheckBinStreamSize(P, Pt);
    if (P.FullGrid) {
        // A full grid comes back at its own first cell: (0, 0) when it was written with the
        // fixed cells, after them when it was written without.
        X0 = P.OriginCol;
        Y0 = P.OriginRow;
        Back.emplace(this);
        DropCutLines();
        // A whole grid's stream of version 2 holds every real column, of version 3 every real row
        // too (see WriteBinRect): the hidden columns (and rows) are shown for the read, so that
        // each cell and block lands in its own real column (and row) whatever this grid hides, and
        // are hidden again after it, those the stream leaves in the grid, each row at its own hide
        // level. A stream of version 3 brings what its writer hid too: its hidden columns and its
        // rows hidden by hand or under contracted nodes are hidden after the read as well, so that
        // another grid hides what the writer hid. An earlier full grid's stream holds the writer's
        // shown columns (display rows) and is read into this grid's shown columns (display rows),
        // as it always was.
        if (P.Version >= RealColumnsStreamVersion) {
            for (Integer C = 0; C < TotalColCount(); ++C)
                if (IsHiddenColumn(C))
                    Rehide.push_back(C);
            if (P.Version >= CellStreamVersion)
                for (const Integer C : P.HiddenCols)
                    Rehide.push_back(X0 + C);
            UnHideColumnsAll();
        }
        if (P.Version >= CellStreamVersion) {
            for (Integer R = 0; R < TotalRowCount(); ++R)
                if (const TGridItem* H = HiddenRow(R))
                    RehideRows.emplace_back(R, H->Level);
            for (const Integer R : P.HiddenRows)
                RehideRows.emplace_back(Y0 + R, HandHideLevel);
            for (const Integer R : P.ContractedRows)
                RehideRows.emplace_back(Y0 + R, NodeHideLevel);
            UnHideRowsAll();
        }
        SetRowCount(std::max<Integer>(1, P.RowCount + Y0));
        SetColCount(std::max<Integer>(1, P.ColCount + X0));
        DropCutLines();
        // The cells the stream covers are emptied, and only those: the fixed rows and columns
        // before its first cell and the hidden columns, which it does not hold, keep theirs. A
        // load is no step of undo.
        for (Integer X = X0; X < ColCount() && Y0 < RowCount(); ++X)
            ClearForRead(RealCol(TDisplCol(X)), TDisplRow(Y0), TDisplRow(RowCount() - 1));
        for (std::size_t I = 0; I < P.ColWidths.size() && X0 + Integer(I) < ColCount(); ++I)
            SetColWidths(X0 + Integer(I), P.ColWidths[I]);
        for (std::size_t I = 0; I < P.RowHeights.size() && Y0 + Integer(I) < RowCount(); ++I)
            SetRowHeights(Y0 + Integer(I), P.RowHeights[I]);
    }
    // The place follows from the cell's order in the rectangle, not from its stored 16-bit
    // coordinates, so streams of more than 65536 rows or columns come back whole. Cells past the
    // grid's edge are left out, and so is the part of a block that reaches past it.
    auto Place = [&](std::size_t I) {
        return TDisplCell{TDisplCol(X0 + static_cast<Integer>(I % static_cast<std::size_t>(P.ColCount))),
                          TDisplRow(Y0 + static_cast<Integer>(I / static_cast<std::size_t>(P.ColCount)))};
    };
    // A row grouping made (a group's header or summary, a sub-group's row) holds no data of the
    // grid's: a block placed over a grouped grid leaves it out, as a drop does, so that UnGroup
    // takes no text read away and no block reaches over it.
    auto Inside = [&](TDisplCell At) {
        return At.Col.Value() >= 0 && At.Row.Value() >= 0 && At.Col.Value() < ColCount() &&
               At.Row.Value() < RowCount() && !GroupMadeRow(RealRowIndex(At.Row.Value()));
    };
    // Cells that bring their records replace the blocks they land in: a block of the grid is
    // split there before, so that no block is left half covered by cells of another.
    for (std::size_t I = 0; I < P.Cells.size(); ++I)
        if (const TDisplCell At = Place(I); P.Cells[I].Props && Inside(At))
            if (const Integer C = RealCol(At.Col).Value(); IsMergedCell(C, At.Row.Value()))
                SplitCells(C, At.Row.Value());
    std::vector<TArrivedCell> Arrived;
    for (std::size_t I = 0; I < P.Cells.size(); ++I) {
        const TDisplCell At = Place(I);
        if (!Inside(At))
            continue;
        PlaceStreamCell(P.Cells[I], TStoredCell{RealCol(At.Col), At.Row});
        Arrived.push_back({&P.Cells[I], At});
    }
    MergeArrivedBlocks(Arrived);
    // Rows go back level by level, each list in display rows taken before any of it hides, in order
    // and each once (a row this grid hid may be one the stream names).
    std::vector<Integer> Levels;
    for (const auto& [R, Level] : RehideRows)
        Levels.push_back(Level);
    std::sort(Levels.begin(), Levels.end());
    Levels.erase(std::unique(Levels.begin(), Levels.end()), Levels.end());
    for (const Integer Level : Levels) {
        std::vector<Integer> Hide;
        for (const auto& [R, L] : RehideRows)
            if (L == Level && R < TotalRowCount() && !IsHiddenRow(R))
                Hide.push_back(DisplRowIndex(R));
        std::sort(Hide.begin(), Hide.end());
        Hide.erase(std::unique(Hide.begin(), Hide.end()), Hide.end());
        HideRowsInLevel(Hide, Level);
    }
    for (const Integer C : Rehide)
        if (C < TotalColCount())
            HideColumn(C);
}

void TDidAririzEvar::CarryShownSpans(TDisplCell At, TCellProperties& Carried)
{
    // The block as shown: a hidden column inside it is not in the stream, nor is a hidden row.
    CarryBlock(Carried, ShownBlock(At.Col.Value(), At.Row.Value()), At);
}

namespace {

// The spans a carried record of display cell At holds as a cell of block B (in shown columns and
// display rows): its base, a covered cell, or plain when B is that one cell.
void CarryBlock(TCellProperties& Carried, const TGridRect& B, TDisplCell At)
{
    const Integer K = At.Col.Value(), J = At.Row.Value();
    if (B.Left == B.Right && B.Top == B.Bottom) {
        MakePlain(Carried);
    } else if (K == B.Left && J == B.Top) {
        Carried.SetIsBaseCell(true);
        Carried.SetCellSpanX(B.Right - B.Left);
        Carried.SetCellSpanY(B.Bottom - B.Top);
    } else {
        Carried.SetIsBaseCell(false);
        Carried.SetCellSpanX(K - B.Left);
        Carried.SetCellSpanY(J - B.Top);
    }
}

} // namespace

void TDidAririzEvar::MergeArrivedBlocks(const std::vector<TArrivedCell>& Arrived, TRudUvudUndoRedo* Undo)
{
    std::set<std::pair<Integer, Integer>> Landed;
    for (const TArrivedCell& A : Arrived)
        Landed.insert({A.At.Col.Value(), A.At.Row.Value()});
    for (const TArrivedCell& A : Arrived) {
        const TCellProperties* CP = A.Cell->Props.get();
        if (!CP || !CP->IsBaseCell() || CP->CellSpanX() < 0 || CP->CellSpanY() < 0 ||
            (CP->CellSpanX() == 0 && CP->CellSpanY() == 0))
            continue;
        // The block as it lands, clipped to the grid: its spans count shown columns and display
        // rows, and it becomes a block only when every cell of it landed here.
        const Integer L = A.At.Col.Value(), T = A.At.Row.Value();
        const Integer R = static_cast<Integer>(std::min<Int64>(Int64(L) + CP->CellSpanX(), ColCount() - 1));
        const Integer B = static_cast<Integer>(std::min<Int64>(Int64(T) + CP->CellSpanY(), RowCount() - 1));
        if (R == L && B == T)
            continue;
        bool Whole = true;
        for (Integer Y = T; Whole && Y <= B; ++Y)
            for (Integer X = L; Whole && X <= R; ++X)
                Whole = Landed.count({X, Y}) != 0;
        // A hidden column inside it joins the block unless it is in one of its own.
        const TRealCol First = RealCol(TDisplCol(L)), Last = RealCol(TDisplCol(R));
        for (Integer C = First.Value(); Whole && C <= Last.Value(); ++C)
            for (Integer Y = T; Whole && Y <= B; ++Y)
                Whole = !IsMergedCell(C, Y);
        if (!Whole)
            continue;
        MergeCells(First.Value(), T, Last - First + 1, B - T + 1);
        if (Undo) {
            const Integer Top = RealRow(TDisplRow(T)).Value();
            Undo->RegisterBlock(this, First.Value(), Top, Last - First + 1,
                                RealRow(TDisplRow(B)).Value() - Top + 1, true);
        }
    }
}

void TDidAririzEvar::PlaceStreamCell(TStreamCell& Cell, TStoredCell At)
{
    const Integer C = At.Col.Value(), Y = At.Row.Value();
    // A covered cell's text is its base cell's, stored with the base cell, unless the stream
    // carries the covered cells' own texts (see FStreamCoveredTexts).
    if (!Cell.Props || Cell.Props->IsBaseCell() || FStreamCoveredTexts)
        SetCellEx(At, Cell.Text);
    if (Cell.Props) {
        TCellProperties* CP = GetCellProperties(C, Y);
        CopyCarried(*Cell.Props, *CP);
        // The cell lands plain; its block is merged once every cell of it is in place
        // (MergeArrivedBlocks), over the hidden columns it lands on too.
        MakePlain(*CP);
        CP->SetOwnerCol(C);
        CP->SetOwnerRow(Y);
        // A node stays on its row, over the rows it hides: a graphic arriving in its cell would
        // take their node away (a node arriving there spans no more than the stream's rows).
        if (Cell.Graphic && !NodeStaysIn(At))
            PlaceGraphic(this, C, Y, *Cell.Graphic);
    }
}

namespace {

// A look that names a graphic the program lent to the cell starts with this mark, the graphic's
// place among the grid's lent graphics and the mark again; the cell stream images follow.
constexpr char LentMark = '\x01';

// Whether G is a graphic the program lent to the cell (AddBitmap and the like): the cell's own,
// yet not written down with its look, as its objects stay the program's.
bool IsLentGraphic(const TCellGraphic* G, TCellType Type)
{
    return G && Type != ctEmpty && Type != ctRowCheckBox && Type != ctVirtCheckBox &&
           !GraphicTravels(G, Type);
}

// What tells two lent graphics apart: their plain fields and the objects and colours they name.
std::string LentGraphicKey(const TCellGraphic& G)
{
    DeclareCellStreamClasses();
    TStringStream Stream("");
    auto Io = NewCarrier<TGridGraphicIO>();
    Io->CellGraphic()->Assign(const_cast<TCellGraphic*>(&G));
    Stream.WriteComponent(Io.get());
    return Stream.DataString() + '|' + std::to_string(reinterpret_cast<std::uintptr_t>(G.Graphic())) + '|' +
           std::to_string(reinterpret_cast<std::uintptr_t>(G.GraphicExtra())) + '|' +
           std::to_string(static_cast<Int64>(G.GraphicColor())) + '|' +
           std::to_string(static_cast<Int64>(G.GraphicExtraColor()));
}

} // namespace

AnsiString TDidAririzEvar::CellLook(TStoredCell At)
{
    const Integer C = At.Col.Value(), R = At.Row.Value();
    TCellGraphic* G = GetCellGraphic(C, R);
    const TCellType Type = GetCellType(C, R);
    AnsiString Look = RecordLook(RecordAt(C, R), G, Type);
    if (!IsLentGraphic(G, Type))
        return Look;
    // The lent graphic is named by its place: the copy kept there only names the program's objects.
    std::string Key = LentGraphicKey(*G);
    auto It = FXchg.LentGraphicPlaces.find(Key);
    if (It == FXchg.LentGraphicPlaces.end()) {
        auto L = std::make_shared<TCellGraphic>();
        L->Assign(G);
        L->SetGraphic(G->Graphic());
        L->SetGraphicExtra(G->GraphicExtra());
        L->SetGraphicColor(G->GraphicColor());
        L->SetGraphicExtraColor(G->GraphicExtraColor());
        FXchg.LentGraphics.push_back(std::move(L));
        It = FXchg.LentGraphicPlaces.emplace(std::move(Key), FXchg.LentGraphics.size() - 1).first;
    }
    return LentMark + std::to_string(It->second) + LentMark + Look;
}

bool TDidAririzEvar::CellGraphicTravels(TStoredCell At)
{
    const Integer C = At.Col.Value(), R = At.Row.Value();
    return GraphicTravels(GetCellGraphic(C, R), GetCellType(C, R));
}

bool TDidAririzEvar::NodeStaysIn(TStoredCell At)
{
    return At.Col.Value() == 0 && NodeGraphic(At.Row.Value()) != nullptr;
}

AnsiString TDidAririzEvar::RecordLook(TCellProperties* CP, TCellGraphic* G, TCellType Type)
{
    if (!CP)
        return AnsiString();
    DeclareCellStreamClasses();
    TStringStream Stream("");
    auto PropIO = NewCarrier<TGridCellPropIO>();
    CopyCarried(*CP, *PropIO->CellProperties());
    MakePlain(*PropIO->CellProperties());
    PropIO->HasGraphic = GraphicTravels(G, Type);
    Stream.WriteComponent(PropIO.get());
    if (PropIO->HasGraphic) {
        TGraphicCarriers GraphicIO;
        WriteGraphic(&Stream, *G, GraphicIO);
    }
    return Stream.DataString();
}

void TDidAririzEvar::PutCellLook(TStoredCell At, const AnsiString& Look, Integer SeedRow)
{
    const Integer C = At.Col.Value(), R = At.Row.Value();
    if ((Look.empty() && !RecordAt(C, R)) || CellLook(At) == Look)
        return;
    // The graphic the program lent the cell, when the look names one (a place the grid does not
    // hold names none), and the cell stream images after it.
    AnsiString Images = Look;
    const TCellGraphic* Lent = nullptr;
    if (!Look.empty() && Look[0] == LentMark) {
        const std::size_t End = Look.find(LentMark, 1);
        if (End == AnsiString::npos)
            return;
        const AnsiString Place = Look.substr(1, End - 1);
        Images = Look.substr(End + 1);
        if (!Place.empty() && Place.size() < 10 &&
            Place.find_first_not_of("0123456789") == AnsiString::npos) {
            const std::size_t P = std::stoul(Place);
            if (P < FXchg.LentGraphics.size())
                Lent = FXchg.LentGraphics[P].get();
        }
    }
    // A lent graphic the look does not name goes (its objects stay the program's).
    if (TCellGraphic* G = GetCellGraphic(C, R);
        IsLentGraphic(G, GetCellType(C, R)) && (!Lent || LentGraphicKey(*G) != LentGraphicKey(*Lent)))
        FreeCellGraphic(C, R);
    // No look is no record: the cell's own graphic goes with it (the look names none), and a
    // record that then holds no block and no graphic goes, as it was not there.
    if (Images.empty() && !Lent) {
        if (GraphicTravels(GetCellGraphic(C, R), GetCellType(C, R)))
            FreeCellGraphic(C, R);
        if (!IsMergedCell(At) && !GetCellGraphic(C, R)) {
            ClearPropCell(C, R);
            RepaintCell(DisplColIndex(C), R);
            return;
        }
    }
    DeclareCellStreamClasses();
    TStringStream Stream(Images);
    auto PropIO = NewCarrier<TGridCellPropIO>();
    PropIO->ResetProperties();
    PropIO->HasGraphic = false;
    if (!Images.empty())
        Stream.ReadComponent(PropIO.get());
    TCellProperties* CP = GetCellProperties(C, R);
    const bool Base = CP->IsBaseCell();
    const Integer SpanX = CP->CellSpanX(), SpanY = CP->CellSpanY();
    CopyCarried(*PropIO->CellProperties(), *CP);
    // No look in a cell that keeps its record (a block's, or one holding a graphic): the record
    // holds what a record the grid makes there now holds, as a cell that had none reads.
    if (Images.empty())
        SeedRecordAsShown(CP, C, SeedRow >= 0 ? SeedRow : R);
    CP->SetIsBaseCell(Base);
    CP->SetCellSpanX(SpanX);
    CP->SetCellSpanY(SpanY);
    // A graphic the look does not write down (shared, or not the cell's own) stays.
    if (PropIO->HasGraphic || GraphicTravels(GetCellGraphic(C, R), GetCellType(C, R)))
        FreeCellGraphic(C, R);
    if (PropIO->HasGraphic) {
        TGraphicCarriers GraphicIO;
        GraphicIO.OwnFiles = true;
        if (std::unique_ptr<TCellGraphic> G = ReadGraphic(&Stream, GraphicIO))
            PlaceGraphic(this, C, R, *G);
    }
    if (TCellGraphic* G = GetCellGraphic(C, R);
        Lent && (!G || !IsLentGraphic(G, GetCellType(C, R)) || LentGraphicKey(*G) != LentGraphicKey(*Lent))) {
        G = CreateCellGraphic(C, R);
        G->Assign(const_cast<TCellGraphic*>(Lent));
        G->SetGraphic(Lent->Graphic());
        G->SetGraphicExtra(Lent->GraphicExtra());
        G->SetGraphicColor(Lent->GraphicColor());
        G->SetGraphicExtraColor(Lent->GraphicExtraColor());
    }
    RepaintCell(DisplColIndex(C), R);
}

std::shared_ptr<TDidAririzEvar::TGridImage> TDidAririzEvar::TakeGridImage()
{
    auto I = std::make_shared<TGridImage>();
    I->FixedC = FixedCols();
    I->FixedR = FixedRows();
    for (Integer D = 0; D < ColCount(); ++D)
        I->Shown.push_back(RealColIndex(D));
    const Integer Rows = TotalRowCount(), Cols = TotalColCount();
    const std::size_t W = static_cast<std::size_t>(Cols);
    I->Hidden.resize(static_cast<std::size_t>(Rows));
    I->HideLevels.resize(static_cast<std::size_t>(Rows));
    I->Texts.assign(static_cast<std::size_t>(Rows), std::vector<AnsiString>(W));
    I->Looks.assign(static_cast<std::size_t>(Rows), std::vector<AnsiString>(W));
    I->Lent.assign(static_cast<std::size_t>(Rows), std::vector<std::shared_ptr<TCellGraphic>>(W));
    for (Integer R = 0; R < Rows; ++R)
        I->RowKeys.push_back(UndoRealRowKey(R));
    for (Integer C = 0; C < Cols; ++C)
        I->ColKeys.push_back(UndoColKey(C));
    for (Integer R = 0; R < Rows; ++R) {
        const std::size_t Y = static_cast<std::size_t>(R);
        const TGridItem* H = HiddenRow(R);
        I->Hidden[Y] = H != nullptr;
        I->HideLevels[Y] = H ? H->Level : 0;
        for (Integer C = 0; C < Cols; ++C) {
            const std::size_t X = static_cast<std::size_t>(C);
            I->Texts[Y][X] = GetRealRowCell(C, R);
            TCellProperties* CP = RealRecordAt(C, R);
            if (!CP)
                continue;
            auto* G = dynamic_cast<TCellGraphic*>(CP->GraphicObject());
            const TCellType Type = G ? G->CellType : ctEmpty;
            I->Looks[Y][X] = RecordLook(CP, G, Type);
            if (G && !GraphicTravels(G, Type) && !G->CellCreated) {
                // The objects stay the program's: the copy only names them again.
                auto L = std::make_shared<TCellGraphic>();
                L->Assign(G);
                L->SetGraphic(G->Graphic());
                L->SetGraphicExtra(G->GraphicExtra());
                L->SetGraphicColor(G->GraphicColor());
                L->SetGraphicExtraColor(G->GraphicExtraColor());
                I->Lent[Y][X] = std::move(L);
            }
        }
    }
    I->Blocks = ImageBlocks();
    for (const bool Rows : {true, false})
        for (const TCutLine& L : Rows ? FCore.Rows.CutRows() : FCore.Rows.CutCols()) {
            TGridImage::TKeptLine K{L.Key, L.Size, L.HiddenBefore, L.NextKey, {}};
            for (const auto& [Key, Cell] : L.Cells) {
                const bool Record = AsRecord(Cell.Object) != nullptr;
                K.Cells.push_back({Key, Cell.Text, Record ? KeptCellLook(Cell.Object) : AnsiString(),
                                   Record ? nullptr : Cell.Object});
            }
            (Rows ? I->CutRows : I->CutCols).push_back(std::move(K));
        }
    return I;
}

AnsiString TDidAririzEvar::KeptCellLook(TObject* Object)
{
    // Looked at in a row past the grid's end, as for a shown cell.
    const Integer Spare = RowCount();
    std::vector<TGridCell> Was = TakeRowCells(Spare);
    CellStore().SetObject(0, Spare, Object);
    const AnsiString Look = CellLook(TStoredCell{TRealCol(0), TDisplRow(Spare)});
    CellStore().SetObject(0, Spare, nullptr);
    PutRowCells(Spare, std::move(Was));
    return Look;
}

TObject* TDidAririzEvar::KeptCellObject(const AnsiString& Look)
{
    if (Look.empty())
        return nullptr;
    const Integer Spare = RowCount();
    std::vector<TGridCell> Was = TakeRowCells(Spare);
    PutCellLook(TStoredCell{TRealCol(0), TDisplRow(Spare)}, Look);
    TObject* Object = Objects(0, Spare);
    CellStore().SetObject(0, Spare, nullptr);
    PutRowCells(Spare, std::move(Was));
    return Object;
}

void TDidAririzEvar::PutImageCutLines(const TGridImage& From, const TGridImage& To)
{
    for (const bool Rows : {true, false}) {
        const std::vector<TGridImage::TKeptLine>& Was = Rows ? From.CutRows : From.CutCols;
        const std::vector<TGridImage::TKeptLine>& Want = Rows ? To.CutRows : To.CutCols;
        std::set<Integer> WasKeys, WantKeys;
        for (const auto& L : Was)
            WasKeys.insert(L.Key);
        for (const auto& L : Want)
            WantKeys.insert(L.Key);
        if (WasKeys == WantKeys)
            continue;
        std::deque<TCutLine>& Kept = Rows ? FCore.Rows.CutRows() : FCore.Rows.CutCols();
        std::deque<TCutLine> Now;
        std::map<Integer, TCutLine> Stay;
        for (TCutLine& L : Kept) {
            if (WantKeys.count(L.Key)) {
                Stay.emplace(L.Key, std::move(L));
            } else if (WasKeys.count(L.Key)) {
                for (auto& [Key, C] : L.Cells)
                    if (TCellProperties* CP = AsRecord(C.Object)) {
                        C.Object = nullptr;
                        FreeCellRecord(CP);
                    }
            } else {
                Now.push_back(std::move(L)); // cut since the change
            }
        }
        // A line is in the grid now when its key names a row (column) of it.
        auto Live = [&](Integer Key) {
            const Integer At = Key < 0 ? -1 : Rows ? UndoKeyRow(Key) : UndoKeyCol(Key);
            return At >= 0 && At < (Rows ? TotalRowCount() : TotalColCount());
        };
        for (const TGridImage::TKeptLine& W : Want) {
            if (const auto It = Stay.find(W.Key); It != Stay.end()) {
                Now.push_back(std::move(It->second));
                continue;
            }
            if (Live(W.Key))
                continue;
            TCutLine L;
            L.Key = W.Key;
            L.Size = W.Size;
            L.HiddenBefore = W.HiddenBefore;
            L.NextKey = W.NextKey;
            for (const TGridImage::TKeptCell& C : W.Cells)
                L.Cells.push_back(
                    {C.Key, TGridCell{C.Text, C.Look.empty() ? C.Foreign : KeptCellObject(C.Look)}});
            Now.push_back(std::move(L));
        }
        Kept.swap(Now);
    }
}

std::vector<TDidAririzEvar::TGridImage::TBlock> TDidAririzEvar::ImageBlocks()
{
    std::vector<TGridImage::TBlock> Blocks;
    if (MergeCount() <= 0)
        return Blocks;
    for (Integer D = 0; D < RowCount(); ++D)
        for (Integer C = 0, Cols = TotalColCount(); C < Cols; ++C) {
            if (!IsMergedCell(C, D))
                continue;
            const TBlockBase B = BlockBase(C, D);
            if (!B.Record)
                continue;
            TGridImage::TBlock K{UndoColKey(B.Col), UndoRealRowKey(B.RealRow), B.SpanX + 1, B.SpanY + 1, {}};
            for (Integer X = B.Col; X <= B.Col + B.SpanX && X < Cols; ++X)
                K.ColKeys.push_back(UndoColKey(X));
            if (std::find(Blocks.begin(), Blocks.end(), K) == Blocks.end())
                Blocks.push_back(K);
        }
    // A block every row of which is hidden shows through no shown cell: it is found by its base
    // cell's record where the hidden row keeps it.
    for (Integer R = 0, Rows = TotalRowCount(), Cols = TotalColCount(); R < Rows; ++R) {
        if (!HiddenRow(R))
            continue;
        for (Integer C = 0; C < Cols; ++C) {
            const TCellProperties* CP = RealRecordAt(C, R);
            if (!CP || !CP->IsBaseCell() || (CP->CellSpanX() <= 0 && CP->CellSpanY() <= 0))
                continue;
            TGridImage::TBlock K{UndoColKey(C),
                                 UndoRealRowKey(R),
                                 std::max<Integer>(CP->CellSpanX(), 0) + 1,
                                 std::max<Integer>(CP->CellSpanY(), 0) + 1,
                                 {}};
            for (Integer X = C; X < C + K.Cols && X < Cols; ++X)
                K.ColKeys.push_back(UndoColKey(X));
            if (std::find(Blocks.begin(), Blocks.end(), K) == Blocks.end())
                Blocks.push_back(K);
        }
    }
    return Blocks;
}

void TDidAririzEvar::PutImageBlocks(const TGridImage* From, const TGridImage& To)
{
    auto Holds = [](const std::vector<TGridImage::TBlock>& List, const TGridImage::TBlock& B) {
        return std::find(List.begin(), List.end(), B) != List.end();
    };
    auto Place = [this](const TGridImage::TBlock& B, bool Merge) {
        // Over its columns still there, from the first to the last.
        Integer First = -1, Last = -1;
        for (const Integer Key : B.ColKeys)
            if (const Integer C = UndoKeyCol(Key); C >= 0 && C < TotalColCount()) {
                First = First < 0 ? C : std::min(First, C);
                Last = std::max(Last, C);
            }
        const Integer R = UndoKeyRow(B.RowKey);
        if (First < 0 || R < 0 || R >= TotalRowCount())
            return;
        // A block reaching into rows a smaller count set aside is merged over its rows in the
        // grid (the rows set aside come back with their own cells, plain).
        UndoMergeBlock(First, R, Last - First + 1, B.Rows, Merge);
    };
    for (const TGridImage::TBlock& B : From ? From->Blocks : ImageBlocks())
        if (!Holds(To.Blocks, B))
            Place(B, false);
    const std::vector<TGridImage::TBlock> Now = ImageBlocks();
    for (const TGridImage::TBlock& B : To.Blocks)
        if (!Holds(Now, B) && (!From || !Holds(From->Blocks, B)))
            Place(B, true);
}

void TDidAririzEvar::PutLentGraphic(Integer ACol, Integer ARow, const TCellGraphic* Lent)
{
    TCellGraphic* G = GetCellGraphic(ACol, ARow);
    if (!Lent && G && !G->CellCreated && G->Graphic() && !GraphicTravels(G, G->CellType)) {
        FreeCellGraphic(ACol, ARow);
    } else if (Lent && (!G || G->Graphic() != Lent->Graphic() || G->CellType != Lent->CellType)) {
        G = CreateCellGraphic(ACol, ARow);
        G->Assign(const_cast<TCellGraphic*>(Lent));
        G->SetGraphic(Lent->Graphic());
        G->SetGraphicExtra(Lent->GraphicExtra());
        G->SetGraphicColor(Lent->GraphicColor());
        G->SetGraphicExtraColor(Lent->GraphicExtraColor());
    }
}

void TDidAririzEvar::DropLeftRecord(Integer ACol, Integer ARealRow)
{
    auto Left = [](const TCellProperties* CP) {
        return CP && !CP->GraphicObject() &&
               !(CP->IsBaseCell() && (CP->CellSpanX() > 0 || CP->CellSpanY() > 0));
    };
    const Integer Shown = IsHiddenRow(ARealRow) ? -1 : ShownRowOf(ARealRow);
    if (Shown >= 0) {
        if (Left(RecordAt(ACol, Shown)) && !GetCellGraphic(ACol, Shown)) {
            ClearPropCell(ACol, Shown);
            RepaintCell(DisplColIndex(ACol), Shown);
        }
        return;
    }
    // A hidden row's cell: its record goes from where the row is kept.
    TGridCell* Kept = FCore.Rows.HiddenCell(TRealRow(ARealRow), TRealCol(ACol), false);
    if (TCellProperties* CP = Kept ? AsRecord(Kept->Object) : nullptr; Left(CP)) {
        Kept->Object = nullptr;
        FreeCellRecord(CP);
    }
}

void TDidAririzEvar::PutGridImage(const TGridImage& I)
{
    // Ungrouped, every row and column shown, real ones where they are shown; the image's size.
    UnGroupBeforeReading();
    UnHideRowsAll();
    UnHideColumnsAll();
    const Integer Rows = static_cast<Integer>(I.Texts.size());
    const Integer Cols =
        Rows > 0 ? static_cast<Integer>(I.Texts[0].size()) : static_cast<Integer>(I.Shown.size());
    if (Cols != ColCount())
        SetColCount(Cols);
    if (Rows != RowCount())
        SetRowCount(Rows);
    for (Integer R = 0; R < Rows; ++R)
        for (Integer C = 0; C < Cols; ++C) {
            const std::size_t Y = static_cast<std::size_t>(R), X = static_cast<std::size_t>(C);
            const TStoredCell S{TRealCol(C), TDisplRow(R)};
            if (GetGridCell(S) != I.Texts[Y][X])
                SetGridCell(S, I.Texts[Y][X]);
            PutCellLook(S, I.Looks[Y][X]);
            PutLentGraphic(C, R, I.Lent[Y][X].get());
        }
    if (FixedCols() != I.FixedC && I.FixedC < ColCount())
        SetFixedCols(I.FixedC);
    if (FixedRows() != I.FixedR && I.FixedR < RowCount())
        SetFixedRows(I.FixedR);
    for (Integer D = ColCount(); D-- > 0;)
        if (std::find(I.Shown.begin(), I.Shown.end(), RealColIndex(D)) == I.Shown.end())
            HideColumn(D);
    // Each hidden row goes back to its own level: a contracted node's rows show again when the
    // node is expanded, a filter's when the filter goes.
    std::vector<Integer> Levels;
    for (Integer R = 0; R < Rows; ++R)
        if (I.Hidden[static_cast<std::size_t>(R)])
            Levels.push_back(I.HideLevels[static_cast<std::size_t>(R)]);
    std::sort(Levels.begin(), Levels.end());
    Levels.erase(std::unique(Levels.begin(), Levels.end()), Levels.end());
    for (const Integer Level : Levels) {
        std::vector<Integer> Hide;
        for (Integer R = 0; R < Rows; ++R)
            if (I.Hidden[static_cast<std::size_t>(R)] && I.HideLevels[static_cast<std::size_t>(R)] == Level &&
                !IsHiddenRow(R))
                Hide.push_back(DisplRowIndex(R));
        std::sort(Hide.begin(), Hide.end());
        Hide.erase(std::unique(Hide.begin(), Hide.end()), Hide.end());
        HideRowsInLevel(Hide, Level);
    }
    FCore.Rows.RestoreAllKeys(I.RowKeys, I.ColKeys);
    PutImageBlocks(nullptr, I);
    for (Integer R = 0; R < Rows; ++R)
        for (Integer C = 0; C < Cols; ++C)
            if (const std::size_t Y = static_cast<std::size_t>(R), X = static_cast<std::size_t>(C);
                I.Looks[Y][X].empty() && !I.Lent[Y][X])
                DropLeftRecord(C, R);
    if (I.GroupCol >= 0) {
        Group(I.GroupCol);
        for (const Integer C : I.SubGroups)
            SubGroup(C);
    }
    CellsChanged(TRect{0, 0, ColCount(), RowCount()});
    Invalidate();
}

TDidAririzEvar::TReadBack::TReadBack(TDidAririzEvar* AGrid, bool Ungroup)
    : FGrid(AGrid), FUnwinding(std::uncaught_exceptions())
{
    // Written down grouped, as the grid is: a failure puts the grouping back as it stood.
    if (FGrid->FXchg.ReadDepth == 0)
        FChange = std::make_unique<TGroupingChange>(FGrid);
    ++FGrid->FXchg.ReadDepth;
    try {
        if (Ungroup)
            FGrid->UnGroupBeforeReading();
    } catch (...) {
        // The change goes with the exception, putting the grid back.
        --FGrid->FXchg.ReadDepth;
        throw;
    }
}

TDidAririzEvar::TReadBack::~TReadBack()
{
    --FGrid->FXchg.ReadDepth;
    if (!FChange)
        return;
    if (std::uncaught_exceptions() <= FUnwinding) {
        FChange.reset();
        return;
    }
    // The read failed: the change gives the grid back whole. The program hears of it once, when
    // the grid is back: a cancel of its then has nothing left to stop.
    TCellsChangedEvent Held = std::move(FGrid->OnCellsChanged);
    FGrid->OnCellsChanged = nullptr;
    FChange.reset();
    if (!FGrid->OnCellsChanged)
        FGrid->OnCellsChanged = std::move(Held);
    try {
        FGrid->CellsChanged(TRect{0, 0, FGrid->ColCount(), FGrid->RowCount()});
    } catch (...) {
    }
}

void TDidAririzEvar::UngroupForSize(Integer Cols, Integer Rows)
{
    if (GroupColumn() != -1 && ((Cols >= 0 && Cols != ColCount()) || (Rows >= 0 && Rows != RowCount())))
        UnGroupBeforeReading();
}

bool TDidAririzEvar::ReadSkipsRow(Integer ARow)
{
    return GroupColumn() != -1 && ARow >= 0 && ARow < RowCount() && GroupMadeRow(RealRowIndex(ARow));
}

void TDidAririzEvar::PutGridStep(const TGridImage& From, const TGridImage& To)
{
    // The images were taken of the grid ungrouped: the change is made to it so, and the grouping
    // To had comes back at the end.
    if (GroupColumn() >= 0 && (From.GroupCol >= 0 || To.GroupCol >= 0))
        UnGroupBeforeReading();
    // The blocks as the grid holds them before the change moves any row.
    const std::vector<TGridImage::TBlock> Was = ImageBlocks();
    auto Index = [](const std::vector<Integer>& Keys) {
        std::map<Integer, std::size_t> M;
        for (std::size_t I = 0; I < Keys.size(); ++I)
            if (Keys[I] >= 0)
                M[Keys[I]] = I;
        return M;
    };
    const std::map<Integer, std::size_t> FromRows = Index(From.RowKeys), FromCols = Index(From.ColKeys);
    const std::map<Integer, std::size_t> ToRows = Index(To.RowKeys), ToCols = Index(To.ColKeys);
    // The real row and column of a key in the grid now; -1 when none (a column cut at the grid's
    // end keeps its key for when it grows again, but is no column of it now).
    auto ColNow = [this](Integer Key) {
        const Integer C = Key < 0 ? -1 : UndoKeyCol(Key);
        return C < TotalColCount() ? C : -1;
    };
    auto RowNow = [this](Integer Key) {
        const Integer R = Key < 0 ? -1 : UndoKeyRow(Key);
        return R < TotalRowCount() ? R : -1;
    };
    auto SameLent = [](const TCellGraphic* A, const TCellGraphic* B) {
        return A == B || (A && B && A->Graphic() == B->Graphic() && A->CellType == B->CellType);
    };
    auto Shown = [](const TGridImage& I, Integer Real) {
        return std::find(I.Shown.begin(), I.Shown.end(), Real) != I.Shown.end();
    };
    // Fewer fixed cells first, so that the columns and rows that go are not fixed ones.
    if (To.FixedC < From.FixedC && FixedCols() == From.FixedC)
        SetFixedCols(To.FixedC);
    if (To.FixedR < From.FixedR && FixedRows() == From.FixedR)
        SetFixedRows(To.FixedR);

    // Columns: those the change took away come back at their real places, those it opened go.
    for (std::size_t J = 0; J < From.ColKeys.size(); ++J)
        if (const Integer Key = From.ColKeys[J]; Key >= 0 && !ToCols.count(Key))
            if (const Integer Real = ColNow(Key); Real >= 0)
                UndoOpened({}, {{Real, Key}}, false, {});
    std::set<Integer> NewCols;
    for (std::size_t J = 0; J < To.ColKeys.size(); ++J)
        if (const Integer Key = To.ColKeys[J]; Key >= 0 && !FromCols.count(Key) && ColNow(Key) < 0) {
            UndoOpened({}, {{static_cast<Integer>(J), Key}}, true, {});
            NewCols.insert(Key);
        }

    // Rows: those the change opened go, those it took away come back after the row before them
    // in To that is still there (shown), with their keys.
    for (std::size_t R = 0; R < From.RowKeys.size(); ++R)
        if (const Integer Key = From.RowKeys[R]; Key >= 0 && !ToRows.count(Key) && RowNow(Key) >= 0)
            UndoRemoveRow(Key);
    // The rows of To that are hidden now are shown while rows come back between them, so that each
    // comes back at its real place among them (they are hidden again at their levels below).
    std::map<Integer, Integer> ShownFor; // row key: the hide level it had
    const bool Back = std::any_of(To.RowKeys.begin(), To.RowKeys.end(), [&](Integer Key) {
        return Key >= 0 && !FromRows.count(Key) && RowNow(Key) < 0;
    });
    for (std::size_t R = 0; R < To.RowKeys.size() && Back; ++R) {
        const Integer Real = RowNow(To.RowKeys[R]);
        if (const TGridItem* H = Real < 0 ? nullptr : HiddenRow(Real)) {
            ShownFor[To.RowKeys[R]] = H->Level;
            UnHideRow(Real);
        }
    }
    std::set<Integer> NewRows;
    for (std::size_t R = 0; R < To.RowKeys.size(); ++R) {
        const Integer Key = To.RowKeys[R];
        if (Key < 0 || FromRows.count(Key) || RowNow(Key) >= 0)
            continue;
        Integer At = 0;
        for (std::size_t P = R; P-- > 0 && At == 0;) {
            const Integer Real = RowNow(To.RowKeys[P]);
            for (Integer Q = Real; Q >= 0 && At == 0; --Q)
                if (const Integer D = ShownRowOf(Q); D >= 0 && !IsHiddenRow(Q))
                    At = D + 1;
        }
        UndoOpened({{At, Key}}, {}, true, {});
        if (RowNow(Key) >= 0)
            NewRows.insert(Key);
    }
    if (To.FixedC > FixedCols() && FixedCols() == From.FixedC && To.FixedC < ColCount())
        SetFixedCols(To.FixedC);
    if (To.FixedR > FixedRows() && FixedRows() == From.FixedR && To.FixedR < RowCount())
        SetFixedRows(To.FixedR);

    // The cells whose text or look the change made differ, and every cell of a row or column that
    // came back. A hidden row whose cells take another look is shown for it and hidden again at
    // its level below.
    for (std::size_t R = 0; R < To.RowKeys.size(); ++R) {
        const Integer Real = RowNow(To.RowKeys[R]);
        const TGridItem* H = Real < 0 ? nullptr : HiddenRow(Real);
        if (!H)
            continue;
        const auto FR = FromRows.find(To.RowKeys[R]);
        bool Looks = false;
        for (std::size_t C = 0; C < To.ColKeys.size() && !Looks; ++C) {
            const auto FC = FromCols.find(To.ColKeys[C]);
            const bool Was = FR != FromRows.end() && FC != FromCols.end() && !NewCols.count(To.ColKeys[C]);
            const bool Plain = To.Looks[R][C].empty() && !To.Lent[R][C];
            Looks = Was ? From.Looks[FR->second][FC->second] != To.Looks[R][C] ||
                              !SameLent(From.Lent[FR->second][FC->second].get(), To.Lent[R][C].get())
                        : !Plain;
        }
        if (Looks) {
            ShownFor[To.RowKeys[R]] = H->Level;
            UnHideRow(Real);
        }
    }
    // The cells given no record: once the blocks are in place, none keeps one.
    std::vector<std::pair<Integer, Integer>> NoRecord;
    for (std::size_t R = 0; R < To.RowKeys.size(); ++R) {
        const Integer RowKey = To.RowKeys[R];
        const Integer Real = RowNow(RowKey);
        if (Real < 0)
            continue;
        const auto FR = FromRows.find(RowKey);
        const bool WholeRow = NewRows.count(RowKey) != 0 || FR == FromRows.end();
        const Integer Displ = IsHiddenRow(Real) ? -1 : ShownRowOf(Real);
        for (std::size_t C = 0; C < To.ColKeys.size(); ++C) {
            const Integer ColKey = To.ColKeys[C];
            const Integer Col = ColNow(ColKey);
            if (Col < 0)
                continue;
            const auto FC = FromCols.find(ColKey);
            const bool Whole = WholeRow || NewCols.count(ColKey) != 0 || FC == FromCols.end();
            const AnsiString* WasText = Whole ? nullptr : &From.Texts[FR->second][FC->second];
            const AnsiString* WasLook = Whole ? nullptr : &From.Looks[FR->second][FC->second];
            const TCellGraphic* WasLent = Whole ? nullptr : From.Lent[FR->second][FC->second].get();
            const AnsiString& Text = To.Texts[R][C];
            if ((!WasText || *WasText != Text) && GetRealRowCell(Col, Real) != Text)
                SetRealRowCell(Col, Real, Text);
            if (Displ < 0)
                continue;
            const TCellGraphic* L = To.Lent[R][C].get();
            const bool LentDiffers = Whole || !SameLent(WasLent, L);
            if (!Whole && *WasLook == To.Looks[R][C] && !LentDiffers)
                continue;
            const TStoredCell S{TRealCol(Col), TDisplRow(Displ)};
            PutCellLook(S, To.Looks[R][C]);
            PutLentGraphic(Col, Displ, L);
            if (To.Looks[R][C].empty() && !L)
                NoRecord.emplace_back(RowKey, ColKey);
        }
    }

    PutImageBlocks(&From, To);
    // A block both images hold is left as it is, unless the rows the change brought back reshaped
    // it (a row coming back between its rows joins it): it is merged again as To has it.
    if (!Was.empty()) {
        const std::vector<TGridImage::TBlock> Now = ImageBlocks();
        auto Holds = [](const std::vector<TGridImage::TBlock>& List, const TGridImage::TBlock& B) {
            return std::find(List.begin(), List.end(), B) != List.end();
        };
        for (const TGridImage::TBlock& B : To.Blocks) {
            if (Holds(Now, B) || !Holds(Was, B) || !Holds(From.Blocks, B))
                continue;
            Integer First = -1, Last = -1;
            for (const Integer Key : B.ColKeys)
                if (const Integer C = ColNow(Key); C >= 0) {
                    First = First < 0 ? C : std::min(First, C);
                    Last = std::max(Last, C);
                }
            if (const Integer R = RowNow(B.RowKey); First >= 0 && R >= 0)
                UndoMergeBlock(First, R, Last - First + 1, B.Rows, true);
        }
    }
    for (const auto& [RowKey, ColKey] : NoRecord)
        if (const Integer Real = RowNow(RowKey), Col = ColNow(ColKey); Real >= 0 && Col >= 0)
            DropLeftRecord(Col, Real);
    PutImageCutLines(From, To);

    std::map<Integer, std::vector<Integer>> HideKeys; // by hide level
    // Hidden columns and rows where the change made them differ (a column or row that came back
    // is hidden as To has it).
    for (std::size_t C = 0; C < To.ColKeys.size(); ++C) {
        const Integer Key = To.ColKeys[C];
        const Integer Real = ColNow(Key);
        if (Real < 0)
            continue;
        const auto FC = FromCols.find(Key);
        const bool Want = Shown(To, static_cast<Integer>(C));
        const bool Was =
            FC == FromCols.end() || NewCols.count(Key) ? true : Shown(From, static_cast<Integer>(FC->second));
        if (Want == Was)
            continue;
        if (Want && IsHiddenColumn(Real))
            UnHideColumn(Real);
        else if (!Want && !IsHiddenColumn(Real))
            HideColumn(Real);
    }
    for (std::size_t R = 0; R < To.RowKeys.size(); ++R) {
        const Integer Key = To.RowKeys[R];
        const Integer Real = RowNow(Key);
        if (Real < 0)
            continue;
        const auto FR = FromRows.find(Key);
        const bool New = FR == FromRows.end() || NewRows.count(Key);
        const bool Want = To.Hidden[R] != 0;
        const Integer Level = To.HideLevels[R];
        const bool Was = !New && From.Hidden[FR->second] != 0;
        if (Want == Was && (!Want || Level == From.HideLevels[FR->second])) {
            // Shown above for the rows coming back or its looks only: hidden again as it was.
            if (const auto S = ShownFor.find(Key); S != ShownFor.end())
                HideKeys[S->second].push_back(Key);
            continue;
        }
        if (IsHiddenRow(Real))
            UnHideRow(Real);
        if (Want)
            HideKeys[Level].push_back(Key);
    }
    for (const auto& [Level, Keys] : HideKeys) {
        std::vector<Integer> Hide;
        for (const Integer Key : Keys)
            if (const Integer Real = RowNow(Key); Real >= 0 && !IsHiddenRow(Real))
                Hide.push_back(ShownRowOf(Real));
        std::sort(Hide.begin(), Hide.end());
        Hide.erase(std::unique(Hide.begin(), Hide.end()), Hide.end());
        HideRowsInLevel(Hide, Level);
    }

    if (To.GroupCol >= 0 && GroupColumn() < 0) {
        Group(To.GroupCol);
        for (const Integer C : To.SubGroups)
            SubGroup(C);
    }
    CellsChanged(TRect{0, 0, ColCount(), RowCount()});
    Invalidate();
}

void TDidAririzEvar::UndoGridImage(const TUndoGridImage& Image)
{
    if (const auto* S = dynamic_cast<const TGridStep*>(&Image)) {
        if (S->From && S->To)
            PutGridStep(*S->From, *S->To);
    } else if (const auto* I = dynamic_cast<const TGridImage*>(&Image)) {
        PutGridImage(*I);
    }
}

void TDidAririzEvar::UndoCellLook(Integer ACol, Integer ARealRow, const AnsiString& Look)
{
    const Integer Shown = ShownRowOf(ARealRow);
    if (Shown >= 0) {
        PutCellLook(TStoredCell{TRealCol(ACol), TDisplRow(Shown)}, Look);
        return;
    }
    // A cell of a row hidden since takes the look where the row is kept: its record is made up in
    // a row past the grid's end, as for a shown cell, and goes back into the hidden row.
    if (TGridCell* Kept = FCore.Rows.HiddenCell(TRealRow(ARealRow), TRealCol(ACol), true))
        PutKeptLook(*Kept, ACol, Look,
                    std::clamp<Integer>(BlockShownRow(ARealRow), 0, std::max<Integer>(RowCount() - 1, 0)));
}

void TDidAririzEvar::PutKeptLook(TGridCell& Kept, Integer ACol, const AnsiString& Look, Integer SeedRow)
{
    const Integer Spare = RowCount();
    std::vector<TGridCell> Was = TakeRowCells(Spare);
    CellStore().SetObject(ACol, Spare, Kept.Object);
    PutCellLook(TStoredCell{TRealCol(ACol), TDisplRow(Spare)}, Look, SeedRow);
    Kept.Object = Objects(ACol, Spare);
    CellStore().SetObject(ACol, Spare, nullptr);
    PutRowCells(Spare, std::move(Was));
}

bool TDidAririzEvar::UndoReadCellLook(Integer ACol, Integer ARealRow, AnsiString& Look)
{
    if (ACol < 0 || ACol >= TotalColCount())
        return false;
    const Integer Shown = ShownRowOf(ARealRow);
    if (Shown >= 0) {
        Look = CellLook(TStoredCell{TRealCol(ACol), TDisplRow(Shown)});
        return true;
    }
    // A cell of a hidden row is read where the row is kept, through a row past the grid's end as
    // UndoCellLook writes it.
    TGridCell* Kept = FCore.Rows.HiddenCell(TRealRow(ARealRow), TRealCol(ACol), false);
    const Integer Spare = RowCount();
    std::vector<TGridCell> Was = TakeRowCells(Spare);
    CellStore().SetObject(ACol, Spare, Kept ? Kept->Object : nullptr);
    Look = CellLook(TStoredCell{TRealCol(ACol), TDisplRow(Spare)});
    CellStore().SetObject(ACol, Spare, nullptr);
    PutRowCells(Spare, std::move(Was));
    return true;
}

bool TDidAririzEvar::IsFarFixedCell(TDisplCell At)
{
    const Integer ACol = At.Col.Value(), ARow = At.Row.Value();
    if (ACol >= ColCount() - FixedRightCols() || ARow >= RowCount() - FixedFooters())
        return true;
    return FloatingFooter()->Visible() && FloatingFooter()->FooterStyle() == fsFixedLastRow &&
           ARow == RowCount() - 1;
}

bool TDidAririzEvar::TakesArrivingCell(TDisplCell At, bool EntireRows, bool NoMerged)
{
    const Integer ACol = At.Col.Value(), ARow = At.Row.Value();
    if (ACol < 0 || ARow < FixedRows() || ACol >= ColCount() || ARow >= RowCount())
        return false;
    const bool FixedCol = ACol < FixedCols();
    if (FixedCol && !EntireRows)
        return false;
    // Right fixed columns and footer rows are fixed whatever the hooks say.
    if (IsFarFixedCell(At))
        return false;
    // A row grouping made (a group's header or summary, a sub-group's row) holds no data of the
    // grid's: what lands there goes with the next UnGroup.
    if (GroupMadeRow(RealRowIndex(ARow)))
        return false;
    // The cell's flags and hooks belong to its real column.
    const TStoredCell S{RealCol(At.Col), At.Row};
    if (IsMergedNonBaseCell(S) || (NoMerged && IsMergedCell(S)))
        return false;
    if (Navigation()->AllowClipboardAlways)
        return true;
    if (!FixedCol)
        return IsEditable(S.Col, S.Row);
    // A fixed column that takes the row's first field: editable but for being fixed.
    if (!Options().Contains(goEditing) && !MouseActions()->RangeSelectAndEdit)
        return false;
    bool CanEdit = true;
    GetCellReadOnly(S, CanEdit);
    return CanEdit;
}

bool TDidAririzEvar::TakesArrivingBlock(TDisplCell At, Integer Cols, Integer Rows, bool EntireRows,
                                        bool NoMerged)
{
    const TDisplCol Right(static_cast<Integer>(std::min<Int64>(Int64(At.Col.Value()) + Cols, ColCount())));
    const TDisplRow Bottom(static_cast<Integer>(std::min<Int64>(Int64(At.Row.Value()) + Rows, RowCount())));
    for (TDisplRow R = At.Row; R < Bottom; ++R)
        for (TDisplCol C = At.Col; C < Right; ++C)
            if (!TakesArrivingCell(TDisplCell{C, R}, EntireRows, NoMerged))
                return false;
    return true;
}

bool TDidAririzEvar::GrowsPastCellLimit(Int64 Cols, Int64 Rows) const
{
    return Cols * Rows > importlimits::MaxCells && Cols * Rows > Int64(ColCount()) * RowCount();
}

Integer TDidAririzEvar::PlaceCellStream(TParsedCellStream& P, TDisplCell Origin, const TOpening& Opening)
{
    const Integer X0 = Origin.Col.Value(), Y0 = Origin.Row.Value();
    // The places are decided before anything is written (a carried merged block lands only where
    // the target has none of its own, and must not take its own covered cells for the target's).
    auto Place = [&](std::size_t I) {
        return TDisplCell{TDisplCol(X0 + static_cast<Integer>(I % static_cast<std::size_t>(P.ColCount))),
                          TDisplRow(Y0 + static_cast<Integer>(I / static_cast<std::size_t>(P.ColCount)))};
    };
    std::vector<bool> Takes(P.Cells.size());
    for (std::size_t I = 0; I < P.Cells.size(); ++I)
        Takes[I] = TakesArrivingCell(Place(I), false, true);
    // The texts written are recorded as one step of this grid (the undo may be shared).
    TRudUvudUndoRedo* U = UndoRedo();
    if (U)
        U->StartSequence();
    TScopeExit Stop([U] {
        if (U)
            U->StopSequence();
    });
    RegisterOpening(Opening);
    std::vector<TArrivedCell> Arrived;
    for (std::size_t I = 0; I < P.Cells.size(); ++I) {
        if (!Takes[I])
            continue;
        const TDisplCell At = Place(I);
        const TStoredCell S{RealCol(At.Col), At.Row};
        TStreamCell& Cell = P.Cells[I];
        if (U && (!Cell.Props || Cell.Props->IsBaseCell()))
            U->RegisterGridChange(this, S.Col.Value(), RealRow(S.Row).Value(), GetCellEx(S), Cell.Text);
        const AnsiString Look = U && Cell.Props ? CellLook(S) : AnsiString();
        PlaceStreamCell(Cell, S);
        if (U && Cell.Props)
            U->RegisterLook(this, S.Col.Value(), RealRow(S.Row).Value(), Look, CellLook(S));
        Arrived.push_back({&Cell, At});
        if (FPastedRows.empty() || FPastedRows.back() != At.Row.Value())
            FPastedRows.push_back(At.Row.Value());
    }
    MergeArrivedBlocks(Arrived, U);
    return static_cast<Integer>(Arrived.size());
}

void TDidAririzEvar::SaveToBinStream(TStream* Stream)
{
    // A grouped grid is written plain (see WritePlain); the grid is given back as it was.
    std::optional<TGroupingChange> Plain;
    plainreadback::WritePlain(this, Plain);
    // Every real column and row is written, the hidden ones too, each block whole: the read puts
    // each cell and block into its own real column and row and hides the columns and rows again
    // after (PlaceParsedBinStream). The fixed rows before the first normal one are never hidden.
    if (IncludeFixedCells())
        WriteBinRect(TRect{0, 0, TotalColCount() - 1, TotalRowCount() - 1}, Stream, true);
    else
        WriteBinRect(TRect{FixedCols(), FixedRows(), TotalColCount() - 1, TotalRowCount() - 1}, Stream, true);
}

void TDidAririzEvar::LoadFromBinStream(TStream* Stream)
{
    // A stream read whole lands in the grid's own rows and columns, a block stream too; one that
    // does not parse or is refused leaves the grid as it was, an edit under way included.
    TParsedCellStream P = ParseCellStream(Stream, FStreamFilesOwn);
    // The edit ends first, writing nothing: ended later, it would put its text over the stream's.
    CheckBinStreamSize(P, TPoint{0, 0});
    CancelEdit();
    // The stream holds the grid plain (see SaveToBinStream): its cells go into the rows and
    // columns of the grid ungrouped, and the grouping is laid on again over them.
    plainreadback::ReadPlain(this, [&] {
        TReadBack Back(this);
        PlaceParsedBinStream(P, TPoint{0, 0});
        Integer Nodes = 0;
        for (Integer R = FixedRows(); R < RowCount(); ++R)
            if (GetCellType(0, R) == ctNode)
                ++Nodes;
        FCore.FNodeCount = Nodes;
        if (Nodes > 0)
            RepaintCol(0);
    });
}

void TDidAririzEvar::LoadFromOwnBinStream(TStream* Stream, bool CoveredTexts)
{
    FStreamFilesOwn = true;
    const bool Was = std::exchange(FStreamCoveredTexts, FStreamCoveredTexts || CoveredTexts);
    TScopeExit Reset([this, Was] {
        FStreamFilesOwn = false;
        FStreamCoveredTexts = Was;
    });
    LoadFromBinStream(Stream);
}

void TDidAririzEvar::SaveToOwnBinStream(TStream* Stream)
{
    const bool Was = std::exchange(FStreamCoveredTexts, true);
    const bool WasOwn = std::exchange(FNodes.OwnValuesOut, true);
    const TScopeExit Reset([this, Was, WasOwn] {
        FStreamCoveredTexts = Was;
        FNodes.OwnValuesOut = WasOwn;
    });
    SaveToBinStream(Stream);
}

void TDidAririzEvar::SaveToBinFile(const AnsiString& FileName)
{
    TStringStream S("");
    SaveToBinStream(&S);
    csvcodec::WriteFileAtomic(FileName, S.DataString());
}

void TDidAririzEvar::LoadFromBinFile(const AnsiString& FileName)
{
    importlimits::CheckFileBytes(FileName);
    TStringStream S(csvcodec::ReadFile(FileName));
    LoadFromBinStream(&S);
}
