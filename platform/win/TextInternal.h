#pragma once

// Fonts and text layout on pango, shared by the text output and DrawText files.

#include "platform/win/GdiInternal.h"
#include "platform/win/GraphicsOwners.h"

#include <pango/pangocairo.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace gdi {

// A LOGFONT realised for one DC: the pango description at the device size and the metrics
// the API reports (device units).
struct TextFont {
    TextFont() = default;
    TextFont(const TextFont&) = delete;
    TextFont& operator=(const TextFont&) = delete;
    TOwnedFontDescription Desc;
    std::uint64_t Serial = 0; // tells realised fonts apart for the layout cache
    bool Hinted = true;
    double EmPx = 0;
    int Ascent = 0, Descent = 0, Height = 0, InternalLeading = 0, ExternalLeading = 0;
    int AveCharWidth = 0, MaxCharWidth = 0;
    LOGFONTA Log{};
};

// The one rule for text metrics: true for DCs whose output shows on the screen (screen, window
// and bitmap DCs and the screen's measuring DCs), which measure with hinted whole-pixel metrics;
// false for printer and metafile DCs and measuring DCs of another resolution, which keep unhinted
// metrics that scale with the resolution.
bool UsesScreenTextMetrics(const DeviceContext& dc);

// The font selected into the DC, realised at the DC's size and hinting.
std::shared_ptr<const TextFont> FontFor(const DeviceContext& dc);

struct LayoutOptions {
    int UnderlineIndex = -1; // byte index of a character to underline ("&" prefixes)
    int UnderlineLength = 0;
    int TabWidth = 0; // device pixels between tab stops; 0 keeps pango's
};

// A one-line layout of UTF-8 text in the font (the caller's own reference).
TOwnedLayout NewLayout(const TextFont& font, const std::string& text, const LayoutOptions& opts = {});
// Width of a layout in device units (whole pixels for hinted fonts).
double LayoutWidth(const TextFont& font, PangoLayout* layout);
double TextWidth(const TextFont& font, const std::string& text);

// Draws a layout with the top-left of its text cell at (x, y) device units, rotated by the
// font's escapement around that point. The background box is filled first when opaque;
// `clip` limits drawing further (device coordinates).
void DrawLayout(DeviceContext& dc, const TextFont& font, PangoLayout* layout, double x, double y,
                double width, bool opaque, const Region* clip);

// Draws plain text as DrawLayout draws its layout, shaped without making one; false (nothing
// drawn) for text it does not take, which then goes through a layout.
bool DrawShapedText(DeviceContext& dc, const TextFont& font, const std::string& text, double x, double y,
                    double width, bool opaque, const Region* clip);

// What drawing text did on this thread, counted (tests compare it with what pictures are priced
// at): fonts realised, faces matched at a size pango had not matched them at before, characters
// shaped, laid out or walked through by DrawText, characters of the layouts made anew, glyphs
// drawn each on its own (at advances given), the points of glyph outlines added to a path, the
// rectangles of the clips text was drawn through, and, while CountGlyphs is set, the pixels of
// the glyphs drawn (each glyph's ink box, rasterised whole however little of it shows), the
// characters of layouts made anew that hold text written right to left, and the fonts loaded at a
// size (tried in turn) for characters the face lacks, and the runs of the layouts made anew in a
// font other than the run's before them; the fonts realised at an escapement; and every font of
// the machine sorted for a face (FontsTriedFor and FontsTriedBefore); the pixels of the ink boxes
// of glyphs drawn for the first time in their font (rasterised), and how many of those were made at
// an angle; and the fonts other than the one pango loads for a font's description that runs of its
// layouts were drawn in, once for each description (found from pango's runs, not from the sorts);
// every glyph drawn at an angle, each time it is drawn; and the languages beyond the first that
// runs of a font's description were drawn in, once for each description and language (each a sort
// of the face's fonts pango makes for it; found from pango's runs, not from the sorts).
struct TextWork {
    std::int64_t FontsRealised = 0, FacesMatched = 0, CharsLaidOut = 0, GlyphPixels = 0;
    std::int64_t LayoutChars = 0, GlyphsApart = 0, OutlinePoints = 0, BidiChars = 0;
    std::int64_t FontsTried = 0, ClipRects = 0, FacesSorted = 0, Runs = 0, RotatedFonts = 0;
    std::int64_t RasterPixels = 0, RotatedGlyphs = 0, FallbackFonts = 0;
    std::int64_t RotatedGlyphsDrawn = 0, LanguagesDrawn = 0;
    bool CountGlyphs = false;
};
TextWork& TextWorkDone();

// What drawing text in a LOGFONT makes pango do before the text itself, for pricing it: the face
// matched at each size, told apart by the key of the families its name stands for, its weight and
// slant; and the fonts it loads at that size beside the face's own, trying them in turn, for the
// characters of the UTF-8 text the face lacks (or before the font `font` drawn with; all of them
// for none).
// `fallbacks` is told how many fonts other than the first sorted the characters are drawn in (each
// loaded at the size and laid out with; the fonts tried before them only have their coverage
// looked at), `sorts` the sorts of the face its runs are drawn from (one for each language, and one
// for emoji in each), each by a name of its own. `fontChanges` is told how often the font changes from one
// character to the next (each change a run pango shapes and draws on its own). `held` keeps the fonts sorted
// for the faces asked about, for a caller that asks about them again (a picture's pricing: no face is sorted
// twice for it, whatever else was drawn between). The fonts tried before `font` are counted among those
// sorted for a run of that language (of emoji or not). `apart`: each character is drawn on its own (a layout
// of its own).
struct FaceFonts;
using FaceSortsHeld = std::map<std::string, std::shared_ptr<FaceFonts>, std::less<>>;
std::string FaceMatchKey(const LOGFONTA& lf);
int FontsTriedFor(const LOGFONTA& lf, const std::string& text, FaceSortsHeld* held = nullptr,
                  int* fontChanges = nullptr, int* fallbacks = nullptr,
                  std::vector<std::string>* sorts = nullptr, bool apart = false);
int FontsTriedBefore(const LOGFONTA& lf, PangoFont* font, PangoLanguage* language, bool emoji);

// Converts device units to logical ones along each axis.
int ToLogicalWidth(const DeviceContext& dc, double deviceWidth);
int ToLogicalHeight(const DeviceContext& dc, double deviceHeight);

} // namespace gdi
