// The visual properties file (Name=Value lines) and the print settings file (a section of an
// ini file). Both files come from outside: every value is read and checked before the first one
// is applied, so a file that is refused leaves the grid as it was.

#include "RudUvud/core/GridCoreState.h"
#include "RudUvud/core/RudUvud.h"
#include "RudUvud/exchange/CsvCodec.h"

#include "platform/rtl/Conversions.h"
#include "platform/rtl/Strings.h"

#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include <sys/stat.h>

namespace gridfiles {

using TGridApply = std::function<void(TDidAririzEvar*)>;

// One entry of the visual properties file (a font takes four lines).
struct TVisualLine {
    // The key the entry is looked up by in the file; for a font it is the prefix of its four keys.
    // LoadVisualProps matches entries by this name when it reorders them.
    AnsiString Name;
    // Appends the entry's lines.
    std::function<void(TDidAririzEvar*, TStrings*)> Save;
    // Reads the entry's value(s) from the file's lines and gives what applies them, or nothing
    // when the entry leaves its property unchanged; raises for a value that cannot be read.
    std::function<TGridApply(TStrings*)> Load;
};

// Sizes and positions in the file are bounded so that a file cannot make the painters work with
// absurd numbers.
constexpr Integer MaxFontSize = 1000;
// Upper bound for the check box and radio sizes and the grouping line widths, which are read in
// the range 0..MaxSize.
constexpr Integer MaxSize = 1000;
// Bound in both directions for the background's Top and Left, so each is read in -32767..32767.
constexpr Integer MaxOffset = 32767;

// Lo and Hi are both allowed. For example, with Lo 0 and Hi 255, "255" is returned, while "300"
// raises "'300' is out of range for Balloon.Transparency". A missing key gives an empty V, which
// goes to StrToInt as it is.
Integer ReadBoundedInt(const AnsiString& Name, const AnsiString& V, Integer Lo, Integer Hi)
{
    // A value that is not a number raises from StrToInt, before any range check.
    const Integer N = StrToInt(V);
    // This raises the same exception type as a failed conversion, so a caller catches both kinds
    // of refusal in one place.
    if (N < Lo || N > Hi)
        throw EConvertError("'" + V + "' is out of range for " + Name);
    return N;
}

// A missing key and an empty value both give clNone. A file that lacks a colour line therefore
// sets that colour to clNone instead of leaving it as it was.
TColor ReadColour(const AnsiString& V)
{
    return V.empty() ? clNone : StringToColor(V);
}

// Written in lower case. BoolLine compares in upper case, so the file may use any case.
AnsiString BoolText(bool B)
{
    return B ? "true" : "false";
}

// Name is captured as a pointer, so it must outlive the entry; every caller passes a string
// literal. The value is converted when Load runs, and the returned step only stores the colour it
// was given.
TVisualLine ColourLine(const char* Name, std::function<TColor(TDidAririzEvar*)> Get,
                       std::function<void(TDidAririzEvar*, TColor)> Set)
{
    return {
        Name,
        [=](TDidAririzEvar* G, TStrings* Out) { Out->Add(AnsiString(Name) + "=" + ColorToString(Get(G))); },
        [=](TStrings* In) -> TGridApply {
            // The conversion happens here and not in the step, so a colour StringToColor cannot
            // read raises before anything is applied.
            const TColor C = ReadColour(In->Values(Name));
            // C is captured by value, so the step does not depend on the lines it was read from.
            return [=](TDidAririzEvar* G) { Set(G, C); };
        }};
}

TVisualLine BoolLine(const char* Name, std::function<bool(TDidAririzEvar*)> Get,
                     std::function<void(TDidAririzEvar*, bool)> Set)
{
    // Load always returns a step, so a bool entry is always applied.
    return {Name,
            [=](TDidAririzEvar* G, TStrings* Out) { Out->Add(AnsiString(Name) + "=" + BoolText(Get(G))); },
            [=](TStrings* In) -> TGridApply {
                // Only "true" in some case gives true. Any other text, and a missing line, gives
                // false.
                const bool B = UpperCase(In->Values(Name)) == "TRUE";
                return [=](TDidAririzEvar* G) { Set(G, B); };
            }};
}

// Lo and Hi are passed on to ReadBoundedInt. A missing line raises there instead of keeping the
// current number.
TVisualLine IntLine(const char* Name, Integer Lo, Integer Hi, std::function<Integer(TDidAririzEvar*)> Get,
                    std::function<void(TDidAririzEvar*, Integer)> Set)
{
    // The number is written with IntToStr, which is the form ReadBoundedInt reads back.
    return {Name,
            [=](TDidAririzEvar* G, TStrings* Out) { Out->Add(AnsiString(Name) + "=" + IntToStr(Get(G))); },
            [=](TStrings* In) -> TGridApply {
                // The range check runs at read time. A value outside Lo..Hi refuses the whole
                // file.
                const Integer N = ReadBoundedInt(Name, In->Values(Name), Lo, Hi);
                return [=](TDidAririzEvar* G) { Set(G, N); };
            }};
}

// Names and values of an enumeration; a name not listed (or an empty value) changes nothing, and
// a value without a name is written empty.
using TEnumNames = std::vector<std::pair<const char*, Integer>>;

// Saving and loading both walk Names, so the file only ever holds names from this list.
TVisualLine EnumLine(const char* Name, TEnumNames Names, std::function<Integer(TDidAririzEvar*)> Get,
                     std::function<void(TDidAririzEvar*, Integer)> Set)
{
    return {Name,
            [=](TDidAririzEvar* G, TStrings* Out) {
                // Stays empty when no name has the current value, which gives a line such as
                // "Look=".
                AnsiString Text;
                // Every pair is checked. If two names share a value, the last one listed is
                // written.
                for (const auto& [N, V] : Names)
                    if (V == Get(G))
                        Text = N;
                Out->Add(AnsiString(Name) + "=" + Text);
            },
            [=](TStrings* In) -> TGridApply {
                const AnsiString Text = In->Values(Name);
                // The first name that matches the file's text, ignoring case, gives the value.
                for (const auto& [N, V] : Names)
                    if (SameText(Text, N)) {
                        const Integer Value = V;
                        // Value is copied out of the loop variable so the step owns it.
                        return [=](TDidAririzEvar* G) { Set(G, Value); };
                    }
                // An empty step. LoadVisualProps skips it, so the property keeps its value.
                return nullptr;
            }};
}

// This order is also the order the style names are written in.
constexpr std::pair<TFontStyle, const char*> StyleNames[] = {
    {fsBold, "fsBold"}, {fsItalic, "fsItalic"}, {fsUnderline, "fsUnderline"}, {fsStrikeOut, "fsStrikeOut"}};

// One entry produces four lines. A missing Size line or a Size outside ±MaxFontSize refuses the
// file. Missing Color, Style and Name lines give clNone, no styles and an empty name, and those
// are applied.
TVisualLine FontLines(const char* Prefix, std::function<TFont*(TDidAririzEvar*)> Get)
{
    // Copied into an AnsiString so the lambdas own the prefix.
    const AnsiString P = Prefix;
    return {P,
            [=](TDidAririzEvar* G, TStrings* Out) {
                // The font is fetched when the entry is saved or applied, not when the entry is
                // built.
                TFont* F = Get(G);
                AnsiString Styles;
                // A bold, underlined font gives "fsBold,fsUnderline"; a font with no styles gives
                // an empty value.
                for (const auto& [S, N] : StyleNames)
                    if (F->Style().Contains(S))
                        Styles += (Styles.empty() ? "" : ",") + AnsiString(N);
                Out->Add(P + ".Color=" + ColorToString(F->Color()));
                Out->Add(P + ".Style=" + Styles);
                Out->Add(P + ".Size=" + IntToStr(F->Size()));
                Out->Add(P + ".Name=" + F->Name());
            },
            [=](TStrings* In) -> TGridApply {
                // Every key is read before the step is built, so the step only applies values that
                // were already checked.
                const TColor C = ReadColour(In->Values(P + ".Color"));
                const AnsiString StyleText = In->Values(P + ".Style");
                TFontStyles Styles;
                for (const auto& [S, N] : StyleNames)
                    if (Pos(N, StyleText) > 0)
                        Styles.Include(S);
                // Negative sizes are allowed. The bound is symmetric around zero.
                const Integer Size =
                    ReadBoundedInt(P + ".Size", In->Values(P + ".Size"), -MaxFontSize, MaxFontSize);
                // An empty name is applied as it stands.
                const AnsiString Name = In->Values(P + ".Name");
                // The step sets colour, style, size and name on whatever font Get returns at that
                // moment. The set built above replaces the font's style.
                return [=](TDidAririzEvar* G) {
                    TFont* F = Get(G);
                    F->SetColor(C);
                    F->SetStyle(Styles);
                    F->SetSize(Size);
                    F->SetName(Name);
                };
            }};
}

// The look names the file uses.
const TEnumNames LookNames = {{"glStandard", glStandard}, {"glSoft", glSoft}, {"glClassic", glClassic},
                              {"glZIV", glZIV},           {"glXP", glXP},     {"glListView", glListView},
                              {"glVista", glVista},       {"glWin7", glWin7}, {"glOffice2007", glOffice2007}};

// The lines of a settings file; only a regular file is read.
void LoadSettingsLines(const AnsiString& FileName, TStringList& Lines)
{
    // The error text does not say whether the file is missing, unreadable or not a regular file.
    const std::optional<AnsiString> Text = csvcodec::ReadRegularFile(FileName);
    if (!Text)
        throw Exception("Cannot open file " + FileName);
    // The whole text is split into lines through a stream, so Values can look up Name=Value pairs
    // afterwards.
    TStringStream S(*Text);
    Lines.LoadFromStream(&S);
}

} // namespace gridfiles

// Reaches the grid members the files read and write.
struct TGridSettingsFiles {
    // Builds a new list on each call. Saving writes in this order, and loading starts from it.
    static std::vector<gridfiles::TVisualLine> VisualLines();
    // Through the setter: a look that changes installs its preset colours over the colours
    // read before it; the lines after it keep the file's values.
    static void StoreLook(TDidAririzEvar* G, TGridLook Value) { G->SetLook(Value); }
};

// In the order of the file.
std::vector<gridfiles::TVisualLine> TGridSettingsFiles::VisualLines()
{
    using namespace gridfiles;
    using G_ = TDidAririzEvar;
    // The font entries add four lines each to the file; every other entry adds one.
    std::vector<TVisualLine> L;
    L.push_back(ColourLine(
        "Color", [](G_* G) { return G->Color(); }, [](G_* G, TColor C) { G->SetColor(C); }));
    L.push_back(ColourLine(
        "HintColor", [](G_* G) { return G->HintColor(); }, [](G_* G, TColor C) { G->SetHintColor(C); }));
    L.push_back(ColourLine(
        "SelectionColor", [](G_* G) { return G->SelectionColor(); },
        [](G_* G, TColor C) { G->SetSelectionColor(C); }));
    L.push_back(ColourLine(
        "SelectionColorTo", [](G_* G) { return G->SelectionColorTo(); },
        [](G_* G, TColor C) { G->SetSelectionColorTo(C); }));
    L.push_back(ColourLine(
        "SelectionMirrorColor", [](G_* G) { return G->SelectionMirrorColor(); },
        [](G_* G, TColor C) { G->SetSelectionMirrorColor(C); }));
    L.push_back(ColourLine(
        "SelectionMirrorColorTo", [](G_* G) { return G->SelectionMirrorColorTo(); },
        [](G_* G, TColor C) { G->SetSelectionMirrorColorTo(C); }));
    L.push_back(ColourLine(
        "SelectionTextColor", [](G_* G) { return G->SelectionTextColor(); },
        [](G_* G, TColor C) { G->SetSelectionTextColor(C); }));
    L.push_back(ColourLine(
        "URLColor", [](G_* G) { return G->URLColor(); }, [](G_* G, TColor C) { G->SetURLColor(C); }));
    L.push_back(BoolLine(
        "URLShow", [](G_* G) { return G->URLShow(); }, [](G_* G, bool B) { G->SetURLShow(B); }));
    L.push_back(BoolLine(
        "URLShowInText", [](G_* G) { return G->URLShowInText(); },
        [](G_* G, bool B) { G->SetURLShowInText(B); }));
    L.push_back(ColourLine(
        "ScrollColor", [](G_* G) { return G->ScrollColor(); },
        [](G_* G, TColor C) { G->SetScrollColor(C); }));
    L.push_back(ColourLine(
        "ActiveRowColor", [](G_* G) { return G->ActiveRowColor(); },
        [](G_* G, TColor C) { G->SetActiveRowColor(C); }));
    L.push_back(BoolLine(
        "ActiveRowShow", [](G_* G) { return G->ActiveRowShow(); },
        [](G_* G, bool B) { G->SetActiveRowShow(B); }));
    L.push_back(BoolLine(
        "ActiveCellShow", [](G_* G) { return G->ActiveCellShow(); },
        [](G_* G, bool B) { G->SetActiveCellShow(B); }));
    // This is saved as Font.Color, Font.Style, Font.Size and Font.Name, and a file without
    // Font.Size is refused.
    L.push_back(FontLines("Font", [](G_* G) { return G->Font(); }));
    L.push_back(ColourLine(
        "ActiveCellColor", [](G_* G) { return G->ActiveCellColor(); },
        [](G_* G, TColor C) { G->SetActiveCellColor(C); }));
    L.push_back(ColourLine(
        "ActiveCellColorTo", [](G_* G) { return G->ActiveCellColorTo(); },
        [](G_* G, TColor C) { G->SetActiveCellColorTo(C); }));
    L.push_back(FontLines("ActiveCellFont", [](G_* G) { return G->ActiveCellFont(); }));
    L.push_back(FontLines("FixedFont", [](G_* G) { return G->FixedFont(); }));
    L.push_back(ColourLine(
        "Balloon.BackgroundColor", [](G_* G) { return G->Balloon()->BackgroundColor; },
        [](G_* G, TColor C) { G->Balloon()->BackgroundColor = C; }));
    L.push_back(ColourLine(
        "Balloon.TextColor", [](G_* G) { return G->Balloon()->TextColor; },
        [](G_* G, TColor C) { G->Balloon()->TextColor = C; }));
    // The range 0..255 ensures the cast to Byte below never cuts the number.
    L.push_back(IntLine(
        "Balloon.Transparency", 0, 255, [](G_* G) { return Integer(G->Balloon()->Transparency); },
        [](G_* G, Integer N) { G->Balloon()->Transparency = static_cast<Byte>(N); }));
    L.push_back(ColourLine(
        "Bands.PrimaryColor", [](G_* G) { return G->Bands()->PrimaryColor; },
        [](G_* G, TColor C) { G->Bands()->PrimaryColor = C; }));
    L.push_back(ColourLine(
        "Bands.SecondaryColor", [](G_* G) { return G->Bands()->SecondaryColor; },
        [](G_* G, TColor C) { G->Bands()->SecondaryColor = C; }));
    L.push_back(BoolLine(
        "Bands.Active", [](G_* G) { return G->Bands()->Active; },
        [](G_* G, bool B) { G->Bands()->Active = B; }));
    L.push_back(ColourLine(
        "SortSettings.IndexColor", [](G_* G) { return G->SortSettings()->IndexColor; },
        [](G_* G, TColor C) { G->SortSettings()->IndexColor = C; }));
    L.push_back(ColourLine(
        "FloatingFooter.Color", [](G_* G) { return G->FloatingFooter()->Color(); },
        [](G_* G, TColor C) { G->FloatingFooter()->SetColor(C); }));
    L.push_back(IntLine(
        "ControlLook.CheckSize", 0, MaxSize, [](G_* G) { return G->ControlLook()->CheckSize; },
        [](G_* G, Integer N) { G->ControlLook()->CheckSize = N; }));
    L.push_back(ColourLine(
        "ControlLook.Color", [](G_* G) { return G->ControlLook()->Color; },
        [](G_* G, TColor C) { G->ControlLook()->Color = C; }));
    L.push_back(ColourLine(
        "ControlLook.CommentColor", [](G_* G) { return G->ControlLook()->CommentColor; },
        [](G_* G, TColor C) { G->ControlLook()->CommentColor = C; }));
    // A control style name not in this list leaves the current style unchanged.
    L.push_back(EnumLine(
        "ControlLook.ControlStyle",
        {{"csClassic", RudUvudLook::csClassic},
         {"csFlat", RudUvudLook::csFlat},
         {"csWinXP", RudUvudLook::csWinXP},
         {"csBorland", RudUvudLook::csBorland},
         {"csZIV", RudUvudLook::csZIV},
         {"csGlyph", RudUvudLook::csGlyph},
         {"csTheme", RudUvudLook::csTheme}},
        [](G_* G) { return Integer(G->ControlLook()->ControlStyle); },
        [](G_* G, Integer V) {
            // The cast is safe in range because V only ever comes from the list above.
            G->ControlLook()->ControlStyle = static_cast<RudUvudLook::TControlStyle>(V);
        }));
    L.push_back(ColourLine(
        "ControlLook.FixedGradientFrom", [](G_* G) { return G->ControlLook()->FixedGradientFrom; },
        [](G_* G, TColor C) { G->ControlLook()->FixedGradientFrom = C; }));
    L.push_back(ColourLine(
        "ControlLook.FixedGradientTo", [](G_* G) { return G->ControlLook()->FixedGradientTo; },
        [](G_* G, TColor C) { G->ControlLook()->FixedGradientTo = C; }));
    L.push_back(IntLine(
        "ControlLook.RadioSize", 0, MaxSize, [](G_* G) { return G->ControlLook()->RadioSize; },
        [](G_* G, Integer N) { G->ControlLook()->RadioSize = N; }));
    L.push_back(BoolLine(
        "ControlLook.FlatButton", [](G_* G) { return G->ControlLook()->FlatButton; },
        [](G_* G, bool B) { G->ControlLook()->FlatButton = B; }));
    L.push_back(ColourLine(
        "ControlLook.ProgressBorderColor", [](G_* G) { return G->ControlLook()->ProgressBorderColor; },
        [](G_* G, TColor C) { G->ControlLook()->ProgressBorderColor = C; }));
    L.push_back(BoolLine(
        "ControlLook.ProgressXP", [](G_* G) { return G->ControlLook()->ProgressXP; },
        [](G_* G, bool B) { G->ControlLook()->ProgressXP = B; }));
    // Look comes after most of the colour entries. When the file gives no look name from the list,
    // no step is made, SetLook is not called, and the colours read before it stay as the file
    // gives them.
    L.push_back(EnumLine(
        "Look", LookNames, [](G_* G) { return Integer(G->Look()); },
        [](G_* G, Integer V) { StoreLook(G, static_cast<TGridLook>(V)); }));
    L.push_back(ColourLine(
        "SearchFooter.Color", [](G_* G) { return G->SearchFooter()->Color(); },
        [](G_* G, TColor C) { G->SearchFooter()->SetColor(C); }));
    L.push_back(ColourLine(
        "SearchFooter.ColorTo", [](G_* G) { return G->SearchFooter()->ColorTo(); },
        [](G_* G, TColor C) { G->SearchFooter()->SetColorTo(C); }));
    L.push_back(ColourLine(
        "Grouping.HeaderColor", [](G_* G) { return G->Grouping()->HeaderColor; },
        [](G_* G, TColor C) { G->Grouping()->HeaderColor = C; }));
    L.push_back(ColourLine(
        "Grouping.HeaderColorTo", [](G_* G) { return G->Grouping()->HeaderColorTo; },
        [](G_* G, TColor C) { G->Grouping()->HeaderColorTo = C; }));
    L.push_back(ColourLine(
        "Grouping.HeaderTextColor", [](G_* G) { return G->Grouping()->HeaderTextColor; },
        [](G_* G, TColor C) { G->Grouping()->HeaderTextColor = C; }));
    L.push_back(BoolLine(
        "Grouping.HeaderUnderline", [](G_* G) { return G->Grouping()->HeaderUnderline; },
        [](G_* G, bool B) { G->Grouping()->HeaderUnderline = B; }));
    L.push_back(ColourLine(
        "Grouping.HeaderLineColor", [](G_* G) { return G->Grouping()->HeaderLineColor; },
        [](G_* G, TColor C) { G->Grouping()->HeaderLineColor = C; }));
    L.push_back(IntLine(
        "Grouping.HeaderLineWidth", 0, MaxSize, [](G_* G) { return G->Grouping()->HeaderLineWidth; },
        [](G_* G, Integer N) { G->Grouping()->HeaderLineWidth = N; }));
    L.push_back(ColourLine(
        "Grouping.SummaryColor", [](G_* G) { return G->Grouping()->SummaryColor; },
        [](G_* G, TColor C) { G->Grouping()->SummaryColor = C; }));
    L.push_back(ColourLine(
        "Grouping.SummaryColorTo", [](G_* G) { return G->Grouping()->SummaryColorTo; },
        [](G_* G, TColor C) { G->Grouping()->SummaryColorTo = C; }));
    L.push_back(ColourLine(
        "Grouping.SummaryTextColor", [](G_* G) { return G->Grouping()->SummaryTextColor; },
        [](G_* G, TColor C) { G->Grouping()->SummaryTextColor = C; }));
    L.push_back(BoolLine(
        "Grouping.SummaryLine", [](G_* G) { return G->Grouping()->SummaryLine; },
        [](G_* G, bool B) { G->Grouping()->SummaryLine = B; }));
    L.push_back(ColourLine(
        "Grouping.SummaryLineColor", [](G_* G) { return G->Grouping()->SummaryLineColor; },
        [](G_* G, TColor C) { G->Grouping()->SummaryLineColor = C; }));
    L.push_back(IntLine(
        "Grouping.SummaryLineWidth", 0, MaxSize, [](G_* G) { return G->Grouping()->SummaryLineWidth; },
        [](G_* G, Integer N) { G->Grouping()->SummaryLineWidth = N; }));
    // Saved in this position, but LoadVisualProps moves this entry and the next one so they are
    // applied right after SearchFooter.ColorTo.
    L.push_back(ColourLine(
        "GridLineColor", [](G_* G) { return G->GridLineColor(); },
        [](G_* G, TColor C) { G->SetGridLineColor(C); }));
    L.push_back(ColourLine(
        "GridFixedLineColor", [](G_* G) { return G->GridFixedLineColor(); },
        [](G_* G, TColor C) { G->SetGridFixedLineColor(C); }));
    // Offsets may be negative, within ±MaxOffset.
    L.push_back(IntLine(
        "BackGround.Top", -MaxOffset, MaxOffset, [](G_* G) { return G->BackGround()->Top; },
        [](G_* G, Integer N) { G->BackGround()->Top = N; }));
    L.push_back(IntLine(
        "BackGround.Left", -MaxOffset, MaxOffset, [](G_* G) { return G->BackGround()->Left; },
        [](G_* G, Integer N) { G->BackGround()->Left = N; }));
    L.push_back(EnumLine(
        "BackGround.Display",
        {{"bdTile", bdTile},
         {"bdFixed", bdFixed},
         {"bdGradientHorz", bdGradientHorz},
         {"bdGradientVert", bdGradientVert}},
        [](G_* G) { return Integer(G->BackGround()->Display); },
        [](G_* G, Integer V) { G->BackGround()->Display = static_cast<TBackGroundDisplay>(V); }));
    L.push_back(EnumLine(
        "BackGround.Cells", {{"bcNormal", bcNormal}, {"bcFixed", bcFixed}, {"bcAll", bcAll}},
        [](G_* G) { return Integer(G->BackGround()->Cells); },
        [](G_* G, Integer V) { G->BackGround()->Cells = static_cast<TBackGroundCells>(V); }));
    L.push_back(ColourLine(
        "BackGround.Color", [](G_* G) { return G->BackGround()->Color; },
        [](G_* G, TColor C) { G->BackGround()->Color = C; }));
    L.push_back(ColourLine(
        "BackGround.ColorTo", [](G_* G) { return G->BackGround()->ColorTo; },
        [](G_* G, TColor C) { G->BackGround()->ColorTo = C; }));
    // Returned by value, so the caller may reorder or move entries out of it.
    return L;
}

// All lines are collected in memory first, so the file is written in a single call.
void TDidAririzEvar::SaveVisualProps(const AnsiString& FileName)
{
    using namespace gridfiles;
    TStringList Lines;
    // Each entry appends its own lines in list order.
    for (const TVisualLine& L : TGridSettingsFiles::VisualLines())
        L.Save(this, &Lines);
    // Replaced whole: a full disk or a crash leaves the old file as it was.
    try {
        // Any Exception from the write is replaced by one with a fixed message that names the
        // file.
        csvcodec::WriteFileAtomic(FileName, Lines.Text());
    } catch (const Exception&) {
        throw Exception("Cannot Create " + FileName);
    }
}

// Works in three phases: read the lines, turn every entry into a step (any raise stops before the
// grid changes), then run the steps and repaint once.
void TDidAririzEvar::LoadVisualProps(const AnsiString& FileName)
{
    using namespace gridfiles;
    TStringList Lines;
    // Raises when the file cannot be read as a regular file, and nothing has been changed at that
    // point.
    LoadSettingsLines(FileName, Lines);
    // The grid line colours are applied before the grouping values, right after the search
    // footer's.
    std::vector<TVisualLine> Order = TGridSettingsFiles::VisualLines();
    // Moves the first entry with the given name out of Order, so it is not read or applied twice.
    // When no entry has the name, it returns an empty entry.
    auto Take = [&](const char* Name) {
        for (auto It = Order.begin(); It != Order.end(); ++It)
            if (It->Name == Name) {
                TVisualLine L = std::move(*It);
                Order.erase(It);
                return L;
            }
        return TVisualLine{};
    };
    // Both entries are taken out before either is put back, so the search below sees neither of
    // them.
    TVisualLine Lines1 = Take("GridLineColor");
    TVisualLine Lines2 = Take("GridFixedLineColor");
    // For example, "…, SearchFooter.ColorTo, Grouping.HeaderColor, …" becomes "…,
    // SearchFooter.ColorTo, GridLineColor, GridFixedLineColor, Grouping.HeaderColor, …".
    for (auto It = Order.begin(); It != Order.end(); ++It)
        if (It->Name == "SearchFooter.ColorTo") {
            // insert returns an iterator to the new element, so It + 1 below is the place right
            // after GridLineColor.
            It = Order.insert(It + 1, std::move(Lines1));
            Order.insert(It + 1, std::move(Lines2));
            // The second insert invalidates It, so the loop must stop here rather than advance.
            break;
        }

    // No step runs until every entry has been read, so one bad value leaves every property
    // unchanged.
    std::vector<TGridApply> Steps;
    // All entries read from the same lines; an entry only looks at its own keys.
    for (const TVisualLine& L : Order)
        if (TGridApply A = L.Load(&Lines))
            Steps.push_back(std::move(A));
    // Steps run in Order's order, so a look set by the file overrides the colours applied before
    // it.
    for (const TGridApply& A : Steps)
        A(this);
    // A single repaint after all the steps, rather than one per property.
    Invalidate();
}

// ---- Print settings file ----------------------------------------------------------------------------

namespace gridfiles {

using TPrintIo = std::function<void(TPrintSettings*, TCustomIniFile*, const AnsiString& Section)>;

// One key of the print settings file. Load reads into a copy of the grid's settings and raises
// for a value that cannot be read.
struct TPrintKey {
    // Writes the key into the ini held in memory; the file is written later, by the caller.
    TPrintIo Save;
    // Reads into the TPrintSettings it is given. LoadPrintSettings passes a copy, so a raise
    // leaves the grid's settings untouched.
    TPrintIo Load;
};

// Together with IntMax, this is the full 32-bit range. Keys read with these bounds accept any
// number StrToInt reads.
constexpr Integer IntMin = -2147483647 - 1;
constexpr Integer IntMax = 2147483647;

// A number: a missing key or an empty value gives the default, anything but a number in Lo..Hi
// is refused. Set decides what a number does.
TPrintKey NumberKey(const AnsiString& Key, Integer Default, Integer Lo, Integer Hi,
                    std::function<Integer(TPrintSettings*)> Get,
                    std::function<void(TPrintSettings*, Integer)> Set)
{
    // Numbers are written as plain integers, colours included.
    return {[=](TPrintSettings* P, TCustomIniFile* Ini, const AnsiString& S) {
                Ini->WriteInteger(S, Key, Get(P));
            },
            [=](TPrintSettings* P, TCustomIniFile* Ini, const AnsiString& S) {
                // An empty default makes a missing key look the same as an empty value, and both
                // take the Default branch.
                const AnsiString V = Ini->ReadString(S, Key, "");
                if (V.empty())
                    return Set(P, Default);
                // Any text StrToInt cannot read raises, and that refuses the whole file.
                const Integer N = StrToInt(V);
                // For example, a Size key read in -1000..1000 refuses "1500" with "'1500' is out
                // of range for FontSize".
                if (N < Lo || N > Hi)
                    throw EConvertError("'" + V + "' is out of range for " + Key);
                Set(P, N);
            }};
}

// The field is reached through a member pointer, so one helper serves every plain integer field.
TPrintKey IntKey(const AnsiString& Key, Integer Default, Integer TPrintSettings::*Field)
{
    return NumberKey(
        Key, Default, IntMin, IntMax, [=](TPrintSettings* P) { return P->*Field; },
        [=](TPrintSettings* P, Integer N) { P->*Field = N; });
}

// The colour is stored as its number, not through ColorToString as the visual file does. A missing
// key gives 0.
TPrintKey ColourKey(const AnsiString& Key, std::function<TColor&(TPrintSettings*)> Field)
{
    return NumberKey(
        Key, 0, IntMin, IntMax, [=](TPrintSettings* P) { return static_cast<Integer>(Field(P)); },
        [=](TPrintSettings* P, Integer N) { Field(P) = static_cast<TColor>(N); });
}

// An ordinal 0..Last; another number leaves the value, or with ResetOutside sets the first one.
template <class E>
TPrintKey OrdinalKey(const AnsiString& Key, E TPrintSettings::*Field, Integer Last, bool ResetOutside)
{
    // A missing key gives 0, which is in range and so sets the first value.
    return NumberKey(
        Key, 0, IntMin, IntMax, [=](TPrintSettings* P) { return static_cast<Integer>(P->*Field); },
        [=](TPrintSettings* P, Integer N) {
            // For example, -1 is outside 0..Last. With ResetOutside it sets the first value;
            // without it the field keeps what the copy held.
            if (N >= 0 && N <= Last)
                P->*Field = static_cast<E>(N);
            else if (ResetOutside)
                P->*Field = static_cast<E>(0);
        });
}

// Written as "Y" or "N". Only an exact "Y" reads as true, so "y" or "Yes" gives false. A missing
// key gives Default.
TPrintKey BoolKey(const AnsiString& Key, bool Default, bool TPrintSettings::*Field)
{
    return {[=](TPrintSettings* P, TCustomIniFile* Ini, const AnsiString& S) {
                Ini->WriteString(S, Key, P->*Field ? "Y" : "N");
            },
            [=](TPrintSettings* P, TCustomIniFile* Ini, const AnsiString& S) {
                P->*Field = Ini->ReadString(S, Key, Default ? "Y" : "N") == "Y";
            }};
}

// The text is read and written without any check. A missing key gives Default.
TPrintKey TextKey(const AnsiString& Key, const AnsiString& Default,
                  std::function<AnsiString(TPrintSettings*)> Get,
                  std::function<void(TPrintSettings*, const AnsiString&)> Set)
{
    return {[=](TPrintSettings* P, TCustomIniFile* Ini, const AnsiString& S) {
                Ini->WriteString(S, Key, Get(P));
            },
            [=](TPrintSettings* P, TCustomIniFile* Ini, const AnsiString& S) {
                Set(P, Ini->ReadString(S, Key, Default));
            }};
}

// A missing key gives an empty string.
TPrintKey StringKey(const AnsiString& Key, AnsiString TPrintSettings::*Field)
{
    return TextKey(
        Key, "", [=](TPrintSettings* P) { return P->*Field; },
        [=](TPrintSettings* P, const AnsiString& V) { P->*Field = V; });
}

// The bit values of the Style key. Bold and italic, for example, are written as 3.
constexpr std::pair<TFontStyle, Integer> StyleBits[] = {
    {fsBold, 1}, {fsItalic, 2}, {fsUnderline, 4}, {fsStrikeOut, 8}};

// Prefix + "Name", "Size", "Style" (bits, added to the style the font has) and "Color".
void AddFontKeys(std::vector<TPrintKey>& Keys, const AnsiString& Prefix,
                 TFont* (TPrintSettings::*Font)() const)
{
    // A missing name key gives "Arial".
    Keys.push_back(TextKey(
        Prefix + "Name", "Arial", [=](TPrintSettings* P) { return (P->*Font)()->Name(); },
        [=](TPrintSettings* P, const AnsiString& V) { (P->*Font)()->SetName(V); }));
    // A missing size key gives 10. A size outside ±MaxFontSize refuses the file.
    Keys.push_back(NumberKey(
        Prefix + "Size", 10, -MaxFontSize, MaxFontSize,
        [=](TPrintSettings* P) { return (P->*Font)()->Size(); },
        [=](TPrintSettings* P, Integer N) { (P->*Font)()->SetSize(N); }));
    Keys.push_back(NumberKey(
        Prefix + "Style", 0, IntMin, IntMax,
        [=](TPrintSettings* P) {
            // Built from the font's current style. Bold and underline give 1|4 = 5.
            Integer Bits = 0;
            for (const auto& [St, B] : StyleBits)
                if ((P->*Font)()->Style().Contains(St))
                    Bits |= B;
            return Bits;
        },
        [=](TPrintSettings* P, Integer Bits) {
            // Starts from the style the font already has, so bits only add styles. For example, a
            // bold font with Style=2 becomes bold and italic, and Style=0 changes nothing.
            TFontStyles Style = (P->*Font)()->Style();
            for (const auto& [St, B] : StyleBits)
                if (Bits & B)
                    Style.Include(St);
            (P->*Font)()->SetStyle(Style);
        }));
    // A missing key gives 0, which is then set as the font colour.
    Keys.push_back(NumberKey(
        Prefix + "Color", 0, IntMin, IntMax,
        [=](TPrintSettings* P) { return static_cast<Integer>((P->*Font)()->Color()); },
        [=](TPrintSettings* P, Integer N) { (P->*Font)()->SetColor(static_cast<TColor>(N)); }));
}

// In the order of the file.
std::vector<TPrintKey> PrintKeys()
{
    using P_ = TPrintSettings;
    std::vector<TPrintKey> K;
    // A missing key sets the default, not the value the settings held before.
    K.push_back(IntKey("ColumnSpacing", 20, &P_::ColumnSpacing));
    K.push_back(IntKey("RowSpacing", 20, &P_::RowSpacing));
    K.push_back(IntKey("TitleSpacing", 20, &P_::TitleSpacing));
    K.push_back(IntKey("FixedHeight", 0, &P_::FixedHeight));
    K.push_back(IntKey("FixedWidth", 0, &P_::FixedWidth));
    K.push_back(BoolKey("Centered", true, &P_::Centered));
    K.push_back(BoolKey("NoAutoSize", false, &P_::NoAutoSize));
    K.push_back(BoolKey("UseFixedHeight", false, &P_::UseFixedHeight));
    K.push_back(BoolKey("UseFixedWidth", false, &P_::UseFixedWidth));
    K.push_back(BoolKey("RepeatFixedRows", false, &P_::RepeatFixedRows));
    K.push_back(BoolKey("RepeatFixedCols", false, &P_::RepeatFixedCols));
    K.push_back(BoolKey("UseDisplFont", false, &P_::UseDisplayFont));
    K.push_back(BoolKey("UseDefOrientation", false, &P_::UseDefaultOrientation));
    // Borders and BorderStyle keep their value when the number is outside their range; Date,
    // PageNr, Title and Time fall back to the first value.
    K.push_back(OrdinalKey("Borders", &P_::Borders, pbCustom, false));
    K.push_back(ColourKey("BorderColor", [](P_* P) -> TColor& { return P->BorderColor; }));
    K.push_back(OrdinalKey("BorderStyle", &P_::BorderStyle, psInsideFrame, false));
    K.push_back(OrdinalKey("Date", &P_::Date, ppBottomCenter, true));
    K.push_back(OrdinalKey("PageNr", &P_::PageNr, ppBottomCenter, true));
    K.push_back(OrdinalKey("Title", &P_::Title, ppBottomCenter, true));
    K.push_back(OrdinalKey("Time", &P_::Time, ppBottomCenter, true));
    K.push_back(StringKey("DateFormat", &P_::DateFormat));
    K.push_back(StringKey("TitleText", &P_::TitleText));
    // The four margin sizes default to 100 when their keys are missing.
    K.push_back(IntKey("FooterSize", 100, &P_::FooterSize));
    K.push_back(IntKey("HeaderSize", 100, &P_::HeaderSize));
    K.push_back(IntKey("LeftSize", 100, &P_::LeftSize));
    K.push_back(IntKey("RightSize", 100, &P_::RightSize));
    K.push_back(OrdinalKey("FitToPage", &P_::FitToPage, fpCustom, false));
    // Each call adds four keys: FontName, FontSize, FontStyle and FontColor, and likewise for the
    // header and footer fonts.
    AddFontKeys(K, "Font", &P_::Font);
    AddFontKeys(K, "HeaderFont", &P_::HeaderFont);
    AddFontKeys(K, "FooterFont", &P_::FooterFont);
    K.push_back(StringKey("PageNumSep", &P_::PageNumSep));
    K.push_back(StringKey("PageSuffix", &P_::PageSuffix));
    K.push_back(StringKey("PagePrefix", &P_::PagePrefix));
    K.push_back(OrdinalKey("Orientation", &P_::Orientation, RudUvudPrint::poLandscape, false));
    // The lines in one value, each followed by the two characters "\n".
    K.push_back(TextKey(
        "TitleLines", "",
        [](P_* P) { return StringReplace(P->TitleLines()->Text(), sLineBreak, "\\n", {rfReplaceAll}); },
        [](P_* P, const AnsiString& V) {
            // Turns each two-character "\n" back into a line break before the text is set, which
            // is the reverse of the save.
            P->TitleLines()->SetText(StringReplace(V, "\\n", sLineBreak, {rfReplaceAll}));
        }));
    return K;
}

} // namespace gridfiles

// Merges into the file. The existing lines are loaded when the path exists, the section's keys are
// written over them, and the whole text is written back.
void TDidAririzEvar::SavePrintSettings(const AnsiString& FileName, const AnsiString& Section)
{
    using namespace gridfiles;
    // The keys of other sections are kept. Only a regular file is read and replaced: a FIFO named
    // here would keep the program waiting for a writer for good.
    TMemIniFile Ini("");
    // The stat call only decides whether there are old lines to keep. When stat fails, the ini
    // starts empty.
    struct stat St {};
    if (::stat(FileName.c_str(), &St) == 0) {
        TStringList Lines;
        try {
            // An existing path that is not a regular file, or that cannot be read, fails here and
            // is reported as a failure to create the file.
            LoadSettingsLines(FileName, Lines);
        } catch (const Exception&) {
            throw Exception("Cannot Create " + FileName);
        }
        // The other sections come from these lines, so they are written back unchanged.
        Ini.SetStrings(&Lines);
    }
    // Gives the in-memory ini the file name UpdateFile writes to. The false keeps the lines set
    // above instead of reloading them.
    Ini.Rename(FileName, false);
    for (const TPrintKey& K : PrintKeys())
        K.Save(PrintSettings(), &Ini, Section);
    try {
        // Any failure of the write is reported with the same message as a failed read.
        Ini.UpdateFile();
    } catch (const Exception&) {
        throw Exception("Cannot Create " + FileName);
    }
}

// Unlike the visual file, this never writes the file, and the grid's settings change only after
// every key has been read.
void TDidAririzEvar::LoadPrintSettings(const AnsiString& FileName, const AnsiString& Section)
{
    using namespace gridfiles;
    TStringList Lines;
    LoadSettingsLines(FileName, Lines);
    // Read from the lines only: loading never writes the file.
    TMemIniFile Ini("");
    // The ini gets its lines only from the text read above.
    Ini.SetStrings(&Lines);
    // A separate settings object receives every key, so a raise part way through the keys leaves
    // the grid's settings as they were.
    TPrintSettings Read(this);
    // The copy starts from the current settings. Most keys overwrite it with the file's value or
    // their default, but ordinals out of range without a reset and the font style bits depend on
    // it.
    Read.Assign(PrintSettings());
    for (const TPrintKey& K : PrintKeys())
        K.Load(&Read, &Ini, Section);
    // Reached only when every key was read without a raise.
    PrintSettings()->Assign(&Read);
}
