// Fonts through pango with the program's font map; TextOut, ExtTextOut and text metrics.
//
// Every DC whose output shows on the screen (window, screen, bitmap and the screen's measuring
// DCs) uses hinted metrics, so widths and heights are whole pixels and text measured on one of
// them is drawn the same width on another; printer, metafile and other measuring DCs use
// unhinted metrics scaled to their resolution, so a layout computed on them does not depend on
// the device. UsesScreenTextMetrics is that rule.

#include "platform/win/MetafileRecording.h"
#include "platform/win/TextInternal.h"
#include "platform/win/VectorShapes.h"

#include <fontconfig/fontconfig.h>
#include <pango/pangofc-fontmap.h>
#include <unicode/uchar.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <list>
#include <map>
#include <mutex>
#include <set>
#include <string_view>
#include <unordered_map>
#include <vector>

#ifndef DRAWMERE_FONT_MAP
#define DRAWMERE_FONT_MAP "platform/fonts/fonts.conf"
#endif

namespace gdi {

namespace {

std::recursive_mutex& TextLock()
{
    static std::recursive_mutex m;
    return m;
}

// Emptied by ReleaseFonts at exit, before static objects go.
TOwnedGObject<PangoContext> Contexts[2];
TOwnedGObject<PangoFontMap> TheFontMap;

// Releases pango's and fontconfig's caches when the program ends, so that leak checkers see
// only real leaks.
void DropLayoutCache();
void DropAsciiItems();

void ReleaseFonts()
{
    DropLayoutCache();
    DropAsciiItems();
    for (TOwnedGObject<PangoContext>& ctx : Contexts)
        ctx.reset();
    TheFontMap.reset();
}

PangoFontMap* FontMap()
{
    static PangoFontMap* map = [] {
        std::string file = FontMapFile();
        // Everything else in the process that asks fontconfig (the on-screen toolkit) gets the
        // same map.
        setenv("FONTCONFIG_FILE", file.c_str(), 0);
        FcConfig* config = FcConfigCreate();
        if (!FcConfigParseAndLoad(config, reinterpret_cast<const FcChar8*>(file.c_str()), FcTrue)) {
            // Without our map the system's default configuration still gives usable fonts.
            FcConfigDestroy(config);
            config = FcInitLoadConfigAndFonts();
        } else {
            FcConfigBuildFonts(config);
        }
        PangoFontMap* fm = pango_cairo_font_map_new_for_font_type(CAIRO_FONT_TYPE_FT);
        pango_fc_font_map_set_config(PANGO_FC_FONT_MAP(fm), config);
        FcConfigDestroy(config);
        TheFontMap.reset(fm);
        std::atexit(ReleaseFonts);
        return fm;
    }();
    return map;
}

// The language text is laid out in, whatever the locale: the one the fonts were sorted for.
PangoLanguage* ContextLanguage()
{
    static PangoLanguage* const language = pango_language_from_string("zh-tw");
    return language;
}

PangoContext* ContextFor(bool hinted)
{
    TOwnedGObject<PangoContext>& owned = Contexts[hinted ? 1 : 0];
    if (!owned) {
        PangoFontMap* map = FontMap();
        owned.reset(pango_font_map_create_context(map));
        PangoContext* ctx = owned.get();
        const THandleOwner<cairo_font_options_t, cairo_font_options_destroy> options(
            cairo_font_options_create());
        cairo_font_options_t* o = options.get();
        cairo_font_options_set_hint_metrics(o, hinted ? CAIRO_HINT_METRICS_ON : CAIRO_HINT_METRICS_OFF);
        cairo_font_options_set_hint_style(o, hinted ? CAIRO_HINT_STYLE_SLIGHT : CAIRO_HINT_STYLE_NONE);
        cairo_font_options_set_antialias(o, CAIRO_ANTIALIAS_GRAY);
        pango_cairo_context_set_font_options(ctx, o); // takes a copy
        pango_cairo_context_set_resolution(ctx, 96);
        pango_context_set_round_glyph_positions(ctx, hinted);
        pango_context_set_language(ctx, ContextLanguage());
    }
    return owned.get();
}

} // namespace

bool UsesScreenTextMetrics(const DeviceContext& dc)
{
    switch (dc.Kind) {
    case DCKind::Screen:
    case DCKind::Memory:
        return true;
    case DCKind::Information:
        return dc.ScreenMeasuring;
    case DCKind::Printer:
    case DCKind::Metafile:
        break;
    }
    return false;
}

namespace {

bool IsHinted(const DeviceContext& dc)
{
    return UsesScreenTextMetrics(dc);
}

int DpiY(const DeviceContext& dc)
{
    return GetDeviceCaps(const_cast<HDC>(&dc), LOGPIXELSY);
}

FcConfig* FontConfig()
{
    return pango_fc_font_map_get_config(PANGO_FC_FONT_MAP(FontMap()));
}

// The LOGFONT's face name (Arial when it names none).
std::string FaceName(const LOGFONTA& lf)
{
    const std::string name(lf.lfFaceName, strnlen(lf.lfFaceName, LF_FACESIZE));
    return name.empty() ? "Arial" : name;
}

// The installed families a face name stands for, in fontconfig's order of preference (its own
// name first when a family is installed by that name, then what the font map's aliases and
// defaults add), joined by commas as a pango family list. Found once for each name: every name
// no family has and no alias names resolves to Arial's list, so pango matches each list once for
// each size, not each name.
std::string FaceFamilies(const std::string& face)
{
    std::lock_guard lock(TextLock());
    static std::map<std::string, std::string, std::less<>> known;
    static std::set<std::string, std::less<>>* installed = nullptr;
    if (auto it = known.find(face); it != known.end())
        return it->second;
    FcConfig* config = FontConfig();
    if (!installed) {
        installed = new std::set<std::string, std::less<>>; // never destroyed, like the layout cache
        if (FcFontSet* fonts = FcConfigGetFonts(config, FcSetSystem))
            for (int i = 0; i < fonts->nfont; ++i) {
                FcChar8* family = nullptr;
                for (int k = 0; FcPatternGetString(fonts->fonts[i], FC_FAMILY, k, &family) == FcResultMatch;
                     ++k) {
                    FcChar8* lower = FcStrDowncase(family);
                    installed->insert(reinterpret_cast<const char*>(lower));
                    FcStrFree(lower);
                }
            }
    }
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(face.c_str()));
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    std::string families;
    std::set<std::string> listed;
    FcChar8* family = nullptr;
    for (int k = 0; FcPatternGetString(pattern, FC_FAMILY, k, &family) == FcResultMatch; ++k) {
        const char* name = reinterpret_cast<const char*>(family);
        FcChar8* lower = FcStrDowncase(family);
        const std::string key = reinterpret_cast<const char*>(lower);
        FcStrFree(lower);
        // Pango's family lists are split at commas.
        if (!installed->count(key) || std::strchr(name, ',') || !listed.insert(key).second)
            continue;
        if (!families.empty())
            families += ',';
        families += name;
    }
    FcPatternDestroy(pattern);
    // A name no installed family has and no alias names stands for Arial, as on Windows.
    if (families.empty())
        families = face == "Arial" ? face : FaceFamilies("Arial");
    if (known.size() > 4096)
        known.clear();
    return known.emplace(face, std::move(families)).first->second;
}

PangoFontDescription* Describe(const LOGFONTA& lf, double em)
{
    PangoFontDescription* d = pango_font_description_new();
    pango_font_description_set_family(d, FaceFamilies(FaceName(lf)).c_str());
    int weight = lf.lfWeight <= 0 ? 400 : std::clamp(int(lf.lfWeight), 100, 1000);
    pango_font_description_set_weight(d, PangoWeight(weight));
    pango_font_description_set_style(d, lf.lfItalic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
    pango_font_description_set_absolute_size(d, std::max(em, 1.0) * PANGO_SCALE);
    return d;
}

// Ascent plus descent per em of the face: turns a cell height into a character height.
double CellPerEm(const LOGFONTA& lf)
{
    TOwnedFontDescription d(Describe(lf, 1000));
    TOwnedGObject<PangoFont> font(pango_context_load_font(ContextFor(false), d.get()));
    double ratio = 1.2;
    if (font) {
        TOwnedFontMetrics m(pango_font_get_metrics(font.get(), nullptr));
        double cell =
            double(pango_font_metrics_get_ascent(m.get()) + pango_font_metrics_get_descent(m.get())) /
            PANGO_SCALE;
        if (cell > 0)
            ratio = cell / 1000;
    }
    return ratio;
}

std::shared_ptr<const TextFont> Realise(const LOGFONTA& lf, double deviceHeight, bool cellHeight, bool hinted)
{
    ++TextWorkDone().FontsRealised;
    if (lf.lfEscapement % 3600 != 0)
        ++TextWorkDone().RotatedFonts;
    static std::uint64_t serials = 0;
    auto tf = std::make_shared<TextFont>();
    tf->Serial = ++serials;
    tf->Log = lf;
    tf->Hinted = hinted;
    double em = cellHeight ? deviceHeight / CellPerEm(lf) : deviceHeight;
    if (hinted)
        em = std::max(1.0, std::round(em));
    em = std::clamp(em, 1.0, 10000.0);
    tf->EmPx = em;
    tf->Desc.reset(Describe(lf, em));
    {
        // What pango matched before (its patterns are kept by description and size).
        static std::set<std::string> described;
        const TOwnedGChars name(pango_font_description_to_string(tf->Desc.get()));
        if (described.size() > 4096)
            described.clear();
        if (described.insert(name.get()).second)
            ++TextWorkDone().FacesMatched;
    }
    PangoContext* ctx = ContextFor(hinted);
    TOwnedGObject<PangoFont> font(pango_context_load_font(ctx, tf->Desc.get()));
    if (font) {
        TOwnedFontMetrics m(pango_font_get_metrics(font.get(), nullptr));
        tf->Ascent = int(std::lround(double(pango_font_metrics_get_ascent(m.get())) / PANGO_SCALE));
        tf->Descent = int(std::lround(double(pango_font_metrics_get_descent(m.get())) / PANGO_SCALE));
        tf->AveCharWidth = std::max(
            1,
            int(std::lround(double(pango_font_metrics_get_approximate_char_width(m.get())) / PANGO_SCALE)));
    } else {
        tf->Ascent = int(std::lround(em * 0.9));
        tf->Descent = int(std::lround(em * 0.2));
        tf->AveCharWidth = std::max(1, int(em / 2));
    }
    tf->Height = tf->Ascent + tf->Descent;
    tf->InternalLeading = std::max(0, tf->Height - int(std::lround(em)));
    tf->MaxCharWidth = std::max(tf->AveCharWidth, int(std::lround(TextWidth(*tf, "W"))));
    return tf;
}

} // namespace

std::string FaceMatchKey(const LOGFONTA& lf)
{
    return FaceFamilies(FaceName(lf)) + "|" + std::to_string(lf.lfWeight <= 0 ? 400 : lf.lfWeight) +
           (lf.lfItalic ? "|i" : "|r");
}

// The fonts pango tries in turn for a face of one weight and slant, for the characters of one
// language (every font sorted for them, as pango sorts them; pango loads each at the size drawn
// at until one has the character), and the first of them that has each character asked about.
struct FaceFonts {
    THandleOwner<FcFontSet, FcFontSetDestroy> Sorted;
    std::unordered_map<gunichar, int> First;
};

namespace {

// The fonts sorted for the faces drawn with last: sorting every font of the machine for a face
// takes some 0.1 ms, so the sorts asked for most recently are kept.
constexpr std::size_t kFaceSortsKept = 64;

// Pango itemises the text by script and emoji presentation: each run is drawn from the fonts
// sorted for the face (the family "emoji" for emoji) in the language of its script, the
// context's (ContextLanguage) when that language is written in it.
PangoLanguage* LanguageOf(GUnicodeScript script)
{
    // Scripts newer than pango's list are written in no language it knows.
    if (script <= G_UNICODE_SCRIPT_SIGNWRITING) {
        if (pango_language_includes_script(ContextLanguage(), PangoScript(script)))
            return ContextLanguage();
        if (PangoLanguage* sample = pango_script_get_sample_language(PangoScript(script)))
            return sample;
    }
    return pango_language_from_string("xx");
}

// The fonts pango sorts for `families` at the LOGFONT's weight and slant in `language`: found in
// `held` (the sorts one pricing asked for, kept for it whatever the shared cache lets go), then
// in the shared cache, else sorted.
std::shared_ptr<FaceFonts> FontsOfFace(const std::string& families, const LOGFONTA& lf,
                                       PangoLanguage* language, FaceSortsHeld* held)
{
    const int weight = lf.lfWeight <= 0 ? 400 : std::clamp(int(lf.lfWeight), 100, 1000);
    std::string key = families + '|' + std::to_string(weight) + (lf.lfItalic ? "|i|" : "|r|") +
                      pango_language_to_string(language);
    if (held)
        if (auto it = held->find(key); it != held->end())
            return it->second;
    using Entry = std::pair<std::string, std::shared_ptr<FaceFonts>>;
    static std::list<Entry> recent;
    static std::unordered_map<std::string, std::list<Entry>::iterator> index;
    std::shared_ptr<FaceFonts> found;
    if (auto it = index.find(key); it != index.end()) {
        recent.splice(recent.begin(), recent, it->second);
        found = it->second->second;
    } else {
        ++TextWorkDone().FacesSorted;
        found = std::make_shared<FaceFonts>();
        FcPattern* pattern = FcPatternCreate();
        for (std::size_t from = 0; from <= families.size();) {
            const std::size_t to = std::min(families.find(',', from), families.size());
            FcPatternAddString(pattern, FC_FAMILY,
                               reinterpret_cast<const FcChar8*>(families.substr(from, to - from).c_str()));
            from = to + 1;
        }
        FcPatternAddDouble(pattern, FC_WEIGHT, FcWeightFromOpenTypeDouble(weight));
        FcPatternAddInteger(pattern, FC_SLANT, lf.lfItalic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
        FcPatternAddString(pattern, FC_LANG,
                           reinterpret_cast<const FcChar8*>(pango_language_to_string(language)));
        FcConfigSubstitute(FontConfig(), pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result;
        found->Sorted.reset(FcFontSort(FontConfig(), pattern, FcFalse, nullptr, &result));
        FcPatternDestroy(pattern);
        recent.emplace_front(key, found);
        index.emplace(recent.front().first, recent.begin());
        while (recent.size() > kFaceSortsKept) {
            index.erase(recent.back().first);
            recent.pop_back();
        }
    }
    if (held)
        held->emplace(std::move(key), found);
    return found;
}

// The first of the fonts sorted that has the character (the last when none has it).
int FirstHaving(FaceFonts& face, gunichar c)
{
    const FcFontSet* sorted = face.Sorted.get();
    auto [at, added] = face.First.emplace(c, sorted->nfont - 1);
    if (added) {
        if (face.First.size() > 65536) {
            face.First.clear();
            at = face.First.emplace(c, sorted->nfont - 1).first;
        }
        for (int i = 0; i < sorted->nfont; ++i) {
            FcCharSet* has = nullptr;
            if (FcPatternGetCharSet(sorted->fonts[i], FC_CHARSET, 0, &has) == FcResultMatch &&
                FcCharSetHasChar(has, c)) {
                at->second = i;
                break;
            }
        }
    }
    return at->second;
}

// Whether pango draws the character from the fonts sorted for emoji: one shown as an emoji
// unless asked otherwise, or asked to be by the variation selector after it.
bool DrawnAsEmoji(gunichar c, gunichar next)
{
    return u_hasBinaryProperty(UChar32(c), UCHAR_EMOJI_PRESENTATION) ||
           (next == 0xFE0F && u_hasBinaryProperty(UChar32(c), UCHAR_EMOJI));
}

int Count(const FcFontSet* sorted)
{
    return sorted ? sorted->nfont : 0;
}

} // namespace

int FontsTriedFor(const LOGFONTA& lf, const std::string& text, FaceSortsHeld* held, int* fontChanges,
                  int* fallbacks, std::vector<std::string>* sorts, bool apart)
{
    std::lock_guard lock(TextLock());
    // The text as a layout is given it.
    std::string clean;
    const std::string* utf8 = &text;
    if (!g_utf8_validate(text.data(), gssize(text.size()), nullptr)) {
        std::u16string w = Utf8ToUtf16(text.data(), int(text.size()));
        clean = Utf16ToUtf8(w.data(), int(w.size()));
        utf8 = &clean;
    }
    const std::string families = FaceFamilies(FaceName(lf));
    // The sorts of this text's runs (a run's language and whether it is emoji), looked up once.
    struct RunFonts {
        PangoLanguage* Language;
        bool Emoji;
        std::shared_ptr<FaceFonts> Fonts;
    };
    std::vector<RunFonts> runs;
    auto fontsFor = [&](PangoLanguage* language, bool emoji) -> FaceFonts& {
        for (const RunFonts& r : runs)
            if (r.Language == language && r.Emoji == emoji)
                return *r.Fonts;
        runs.push_back(
            {language, emoji, FontsOfFace(emoji ? std::string("emoji") : families, lf, language, held)});
        return *runs.back().Fonts;
    };
    int tried = 0, changes = 0;
    // The files of the fonts other than the first sorted that characters are drawn in.
    std::set<std::string> fallbackFiles;
    std::pair<const FaceFonts*, int> last{nullptr, 0};
    GUnicodeScript script = G_UNICODE_SCRIPT_COMMON, lastScript = script;
    // Whether the script's letters are written right to left (their runs are priced with the
    // characters of both directions).
    bool backwards = false, lastBackwards = false;
    for (const char* p = utf8->c_str(); *p; p = g_utf8_next_char(p)) {
        const gunichar c = g_utf8_get_char(p);
        // Neutral characters and marks belong to the run of the script before them (drawn apart,
        // to none: a layout of neutral characters alone is in no script's language).
        if (apart)
            script = G_UNICODE_SCRIPT_COMMON;
        const GUnicodeScript own = g_unichar_get_script(c);
        if (own != G_UNICODE_SCRIPT_COMMON && own != G_UNICODE_SCRIPT_INHERITED &&
            own != G_UNICODE_SCRIPT_UNKNOWN) {
            script = own;
            const UCharDirection d = u_charDirection(UChar32(c));
            backwards = d == U_RIGHT_TO_LEFT || d == U_RIGHT_TO_LEFT_ARABIC;
        }
        // Controls and format characters draw nothing of any font.
        if (c < 0x20 || g_unichar_type(c) == G_UNICODE_FORMAT)
            continue;
        const char* after = g_utf8_next_char(p);
        FaceFonts& fonts = fontsFor(LanguageOf(script), DrawnAsEmoji(c, *after ? g_utf8_get_char(after) : 0));
        const int first = Count(fonts.Sorted.get()) > 0 ? FirstHaving(fonts, c) : 0;
        tried = std::max(tried, first);
        const FcFontSet* sorted = fonts.Sorted.get();
        const std::pair<const FaceFonts*, int> now{&fonts, first};
        FcChar8* file = nullptr;
        if (first > 0 && Count(sorted) > first &&
            FcPatternGetString(sorted->fonts[first], FC_FILE, 0, &file) == FcResultMatch)
            fallbackFiles.insert(reinterpret_cast<const char*>(file));
        // A run starts where the script changes, and where the font does: the same font file
        // sorted for another run is the same font.
        if (last.first && script != lastScript && lastScript != G_UNICODE_SCRIPT_COMMON && !backwards &&
            !lastBackwards) {
            ++changes;
        } else if (last.first && now != last) {
            FcChar8 *a = nullptr, *b = nullptr;
            const FcFontSet* before = last.first->Sorted.get();
            const bool same =
                Count(sorted) > first && Count(before) > last.second &&
                FcPatternGetString(sorted->fonts[first], FC_FILE, 0, &a) == FcResultMatch &&
                FcPatternGetString(before->fonts[last.second], FC_FILE, 0, &b) == FcResultMatch &&
                std::strcmp(reinterpret_cast<const char*>(a), reinterpret_cast<const char*>(b)) == 0;
            changes += same ? 0 : 1;
        }
        last = now;
        lastScript = script;
        lastBackwards = backwards;
    }
    if (fontChanges)
        *fontChanges = changes;
    if (fallbacks)
        *fallbacks = int(fallbackFiles.size());
    if (sorts) {
        sorts->clear();
        for (const RunFonts& r : runs)
            sorts->push_back(std::string(pango_language_to_string(r.Language)) + (r.Emoji ? "|emoji" : ""));
    }
    return tried;
}

int FontsTriedBefore(const LOGFONTA& lf, PangoFont* font, PangoLanguage* language, bool emoji)
{
    std::lock_guard lock(TextLock());
    if (!language)
        language = ContextLanguage();
    const std::shared_ptr<FaceFonts> fonts =
        FontsOfFace(emoji ? std::string("emoji") : FaceFamilies(FaceName(lf)), lf, language, nullptr);
    const FcFontSet* sorted = fonts->Sorted.get();
    if (Count(sorted) == 0)
        return 0;
    if (!font)
        return sorted->nfont - 1;
    if (!PANGO_IS_FC_FONT(font))
        return 0;
    FcPattern* pattern = pango_fc_font_get_pattern(PANGO_FC_FONT(font));
    FcChar8 *file = nullptr, *other = nullptr;
    if (!pattern || FcPatternGetString(pattern, FC_FILE, 0, &file) != FcResultMatch)
        return 0;
    for (int i = 0; i < sorted->nfont; ++i)
        if (FcPatternGetString(sorted->fonts[i], FC_FILE, 0, &other) == FcResultMatch &&
            std::strcmp(reinterpret_cast<const char*>(file), reinterpret_cast<const char*>(other)) == 0)
            return i;
    return sorted->nfont - 1;
}

TextWork& TextWorkDone()
{
    thread_local TextWork done;
    return done;
}

std::shared_ptr<const TextFont> FontFor(const DeviceContext& dc)
{
    std::lock_guard lock(TextLock());
    static std::map<std::string, std::shared_ptr<const TextFont>, std::less<>> cache;
    LOGFONTA lf = dc.S.Font ? dc.S.Font->Log : LOGFONTA{};
    bool hinted = IsHinted(dc);
    double scale = std::abs(ScaleY(dc));
    double height;
    bool cell;
    if (lf.lfHeight == 0) {
        height = 16.0 * DpiY(dc) / 96; // the default size: a 16-pixel cell on the screen
        cell = true;
    } else {
        height = std::abs(double(lf.lfHeight)) * scale;
        cell = lf.lfHeight > 0;
    }
    // The font, the height's bits and the two switches: a key made without formatting numbers,
    // since every text drawn or measured asks for it.
    char key[sizeof lf + sizeof height + 2];
    std::memcpy(key, &lf, sizeof lf);
    std::memcpy(key + sizeof lf, &height, sizeof height);
    key[sizeof lf + sizeof height] = cell ? 'c' : 'e';
    key[sizeof lf + sizeof height + 1] = hinted ? 'h' : 'u';
    const std::string_view k(key, sizeof key);
    auto it = cache.find(k);
    if (it != cache.end())
        return it->second;
    if (cache.size() > 512)
        cache.clear();
    auto tf = Realise(lf, height, cell, hinted);
    cache.emplace(std::string(k), tf);
    return tf;
}

namespace {

// The layouts made last, so that text measured and then drawn (or measured twice) is shaped once.
// Layouts are never changed after NewLayout, so a cached one serves every caller alike. It holds
// enough for a full repaint of a large form of captions, so a repaint shapes nothing again.
struct LayoutKey {
    std::uint64_t Font;
    std::string Text;
    int UnderlineIndex, UnderlineLength, TabWidth;
    bool operator==(const LayoutKey&) const = default;
};
struct LayoutKeyHash {
    std::size_t operator()(const LayoutKey& k) const
    {
        std::size_t h = std::hash<std::string>()(k.Text);
        for (std::uint64_t v :
             {k.Font, std::uint64_t(std::uint32_t(k.UnderlineIndex)),
              std::uint64_t(std::uint32_t(k.UnderlineLength)), std::uint64_t(std::uint32_t(k.TabWidth))})
            h = h * 1099511628211ull ^ std::hash<std::uint64_t>()(v);
        return h;
    }
};
struct CachedLayout {
    LayoutKey Key;
    TOwnedLayout Layout; // the cache's own reference
};
// At most this many layouts, holding at most this much text (long texts are shaped into large
// layouts; a few of them are enough to keep).
constexpr std::size_t kLayoutCacheSize = 2048;
constexpr std::size_t kLayoutCacheText = 128 * 1024;
struct LayoutCacheStore {
    std::size_t Text = 0;
    std::list<CachedLayout> Recent; // most recently used first
    std::unordered_map<LayoutKey, std::list<CachedLayout>::iterator, LayoutKeyHash> Index;
};
LayoutCacheStore& LayoutCache()
{
    // Never destroyed: ReleaseFonts empties it at exit, after static objects may be gone.
    static auto* cache = new LayoutCacheStore;
    return *cache;
}

void DropLayoutCache()
{
    LayoutCache().Recent.clear();
    LayoutCache().Index.clear();
    LayoutCache().Text = 0;
}

TOwnedLayout MakeLayout(const TextFont& font, const std::string& text, const LayoutOptions& opts);

} // namespace

TOwnedLayout NewLayout(const TextFont& font, const std::string& text, const LayoutOptions& opts)
{
    std::lock_guard lock(TextLock());
    auto& cache = LayoutCache();
    LayoutKey key{font.Serial, text, opts.UnderlineIndex, opts.UnderlineLength, opts.TabWidth};
    auto found = cache.Index.find(key);
    if (found != cache.Index.end()) {
        cache.Recent.splice(cache.Recent.begin(), cache.Recent, found->second);
        return TOwnedLayout(PANGO_LAYOUT(g_object_ref(found->second->Layout.get())));
    }
    TOwnedLayout layout = MakeLayout(font, text, opts);
    cache.Recent.push_front(CachedLayout{key, TOwnedLayout(PANGO_LAYOUT(g_object_ref(layout.get())))});
    cache.Index.emplace(std::move(key), cache.Recent.begin());
    cache.Text += text.size();
    while (cache.Recent.size() > 1 &&
           (cache.Recent.size() > kLayoutCacheSize || cache.Text > kLayoutCacheText)) {
        cache.Text -= cache.Recent.back().Key.Text.size();
        cache.Index.erase(cache.Recent.back().Key);
        cache.Recent.pop_back();
    }
    return layout;
}

namespace {

// Counts the fonts pango loaded at the font's size for characters the face lacks: every font it
// tried before the one each run is drawn in, and all of them for a glyph no font has.
void CountFontsTried(const TextFont& font, PangoLayout* layout)
{
    const char* text = pango_layout_get_text(layout);
    int most = 0;
    for (GSList* l = pango_layout_get_lines_readonly(layout); l; l = l->next)
        for (GSList* r = static_cast<PangoLayoutLine*>(l->data)->runs; r; r = r->next) {
            const auto* run = static_cast<const PangoGlyphItem*>(r->data);
            const PangoAnalysis& a = run->item->analysis;
            const char* first = text + run->item->offset;
            const char* second = g_utf8_next_char(first);
            const bool emoji = run->item->length > 0 &&
                               DrawnAsEmoji(g_utf8_get_char(first),
                                            second < first + run->item->length ? g_utf8_get_char(second) : 0);
            most = std::max(most, FontsTriedBefore(font.Log, a.font, a.language, emoji));
            for (int i = 0; i < run->glyphs->num_glyphs; ++i)
                if (run->glyphs->glyphs[i].glyph & PANGO_GLYPH_UNKNOWN_FLAG)
                    most = std::max(most, FontsTriedBefore(font.Log, nullptr, a.language, emoji));
        }
    // Each font is loaded once for each description (face and size) of the font.
    static std::map<std::string, int> tried;
    if (tried.size() > 4096)
        tried.clear();
    const TOwnedGChars described(pango_font_description_to_string(font.Desc.get()));
    int& before = tried[described.get()];
    if (most > before) {
        TextWorkDone().FontsTried += most - before;
        before = most;
    }
}

TOwnedLayout MakeLayout(const TextFont& font, const std::string& text, const LayoutOptions& opts)
{
    TextWorkDone().CharsLaidOut += std::int64_t(text.size());
    TOwnedLayout layout(pango_layout_new(ContextFor(font.Hinted)));
    pango_layout_set_font_description(layout.get(), font.Desc.get());
    pango_layout_set_single_paragraph_mode(layout.get(), TRUE);
    // pango needs valid UTF-8; anything else is shown as replacement characters.
    if (g_utf8_validate(text.data(), gssize(text.size()), nullptr)) {
        pango_layout_set_text(layout.get(), text.data(), int(text.size()));
    } else {
        std::u16string w = Utf8ToUtf16(text.data(), int(text.size()));
        std::string clean = Utf16ToUtf8(w.data(), int(w.size()));
        pango_layout_set_text(layout.get(), clean.data(), int(clean.size()));
    }
    TOwnedAttrList attrs(pango_attr_list_new());
    if (font.Log.lfUnderline)
        pango_attr_list_insert(attrs.get(), pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
    if (font.Log.lfStrikeOut)
        pango_attr_list_insert(attrs.get(), pango_attr_strikethrough_new(TRUE));
    if (opts.UnderlineIndex >= 0 && opts.UnderlineLength > 0) {
        PangoAttribute* u = pango_attr_underline_new(PANGO_UNDERLINE_SINGLE);
        u->start_index = guint(opts.UnderlineIndex);
        u->end_index = guint(opts.UnderlineIndex + opts.UnderlineLength);
        pango_attr_list_insert(attrs.get(), u);
    }
    pango_layout_set_attributes(layout.get(), attrs.get());
    if (opts.TabWidth > 0) {
        // pango places text in whole 1/1024ths of a pixel held in an int: tabs expanded past some
        // two million pixels would wrap around. The stops are drawn closer together so that all
        // the tabs of the text stay within a million pixels, farther than any device reaches.
        constexpr std::int64_t farthest = std::int64_t(1) << 20;
        const std::int64_t count = std::count(text.begin(), text.end(), '\t');
        const int width =
            int(std::clamp<std::int64_t>(farthest / std::max<std::int64_t>(count, 1), 1, opts.TabWidth));
        TOwnedTabArray tabs(pango_tab_array_new(1, TRUE));
        pango_tab_array_set_tab(tabs.get(), 0, PANGO_TAB_LEFT, width);
        pango_layout_set_tabs(layout.get(), tabs.get());
    }
    TextWorkDone().LayoutChars += std::int64_t(text.size());
    if (TextWorkDone().CountGlyphs)
        CountFontsTried(font, layout.get());
    if (TextWorkDone().CountGlyphs) {
        // The fonts other than the one pango loads for the description that runs are drawn in,
        // each counted once for each description.
        static std::set<std::pair<std::string, std::string>> fallbacks;
        if (fallbacks.size() > 4096)
            fallbacks.clear();
        const TOwnedGChars described(pango_font_description_to_string(font.Desc.get()));
        TOwnedGObject<PangoFont> own(pango_context_load_font(ContextFor(font.Hinted), font.Desc.get()));
        for (GSList* l = pango_layout_get_lines_readonly(layout.get()); l; l = l->next)
            for (GSList* r = static_cast<PangoLayoutLine*>(l->data)->runs; r; r = r->next) {
                PangoFont* drawn = static_cast<PangoGlyphItem*>(r->data)->item->analysis.font;
                if (!drawn || drawn == own.get())
                    continue;
                TOwnedFontDescription other(pango_font_describe(drawn));
                const TOwnedGChars name(pango_font_description_to_string(other.get()));
                if (fallbacks.emplace(described.get(), name.get()).second)
                    ++TextWorkDone().FallbackFonts;
            }
    }
    if (TextWorkDone().CountGlyphs) {
        // The languages the runs of each description are drawn in, past the first.
        static std::set<std::pair<std::string, std::string>> languages;
        static std::set<std::string> described;
        if (languages.size() > 4096) {
            languages.clear();
            described.clear();
        }
        const TOwnedGChars name(pango_font_description_to_string(font.Desc.get()));
        for (GSList* l = pango_layout_get_lines_readonly(layout.get()); l; l = l->next)
            for (GSList* r = static_cast<PangoLayoutLine*>(l->data)->runs; r; r = r->next) {
                const PangoAnalysis& a = static_cast<PangoGlyphItem*>(r->data)->item->analysis;
                if (!languages.emplace(name.get(), pango_language_to_string(a.language)).second)
                    continue;
                if (!described.insert(name.get()).second)
                    ++TextWorkDone().LanguagesDrawn;
            }
    }
    if (TextWorkDone().CountGlyphs)
        // Runs in a font or a script other than the run's before them (runs of each direction
        // are counted with the characters of both directions).
        for (GSList* l = pango_layout_get_lines_readonly(layout.get()); l; l = l->next) {
            const PangoAnalysis* before = nullptr;
            for (GSList* r = static_cast<PangoLayoutLine*>(l->data)->runs; r; r = r->next) {
                const PangoAnalysis& a = static_cast<PangoGlyphItem*>(r->data)->item->analysis;
                if (before && (a.font != before->font ||
                               (a.script != before->script && a.level % 2 == 0 && before->level % 2 == 0)))
                    ++TextWorkDone().Runs;
                before = &a;
            }
        }
    if (TextWorkDone().CountGlyphs) {
        bool rightToLeft = false;
        for (GSList* l = pango_layout_get_lines_readonly(layout.get()); l && !rightToLeft; l = l->next)
            for (GSList* r = static_cast<PangoLayoutLine*>(l->data)->runs; r && !rightToLeft; r = r->next)
                rightToLeft = static_cast<PangoGlyphItem*>(r->data)->item->analysis.level % 2 != 0;
        if (rightToLeft)
            TextWorkDone().BidiChars += std::int64_t(text.size());
    }
    return layout;
}

} // namespace

double LayoutWidth(const TextFont& font, PangoLayout* layout)
{
    std::lock_guard lock(TextLock());
    PangoRectangle logical;
    pango_layout_get_extents(layout, nullptr, &logical);
    if (font.Hinted)
        return PANGO_PIXELS(logical.width);
    return double(logical.width) / PANGO_SCALE;
}

namespace {

// The width of printable ASCII text shaped as a layout shapes it, without making the layout:
// one line of such text needs no line-break analysis and no layout object, which is most of
// what measuring a short text costs. The same items, fonts and shaping flags, so the same width.
// The one item printable ASCII text of a font is cut into, by whether the text holds a letter
// (a Latin run) or not (digits, blanks and signs: a common run): the same font, script and
// language for every such text. Kept only when the font has every printable ASCII character.
struct AsciiItem {
    std::uint64_t Font = 0;
    bool Letters = false;
    PangoItem* Item = nullptr;
};

constexpr std::size_t kAsciiItems = 64;

AsciiItem* AsciiItems()
{
    // Never destroyed, like the layout cache: ReleaseFonts empties it at exit.
    static auto* known = new AsciiItem[kAsciiItems];
    return known;
}

AsciiItem& AsciiItemSlot(const TextFont& font, bool letters)
{
    return AsciiItems()[(font.Serial * 2 + (letters ? 1 : 0)) % kAsciiItems];
}

// The glyphs of the text an unhinted font measured last: drawing a line measures it first (to
// place it), and then draws these glyphs without shaping the text again.
struct LastShapedText {
    std::uint64_t Font = 0;
    std::string Text;
    PangoGlyphString* Glyphs = nullptr;
};

LastShapedText& LastShaped()
{
    // Never destroyed, like the layout cache: ReleaseFonts releases its glyphs at exit.
    static auto* last = new LastShapedText;
    return *last;
}

void DropAsciiItems()
{
    for (std::size_t i = 0; i < kAsciiItems; ++i) {
        AsciiItem& k = AsciiItems()[i];
        if (k.Item)
            pango_item_free(k.Item);
        k = AsciiItem{};
    }
    LastShapedText& last = LastShaped();
    if (last.Glyphs)
        pango_glyph_string_free(last.Glyphs);
    last = LastShapedText{};
}

PangoItem* KnownAsciiItem(const TextFont& font, bool letters)
{
    const AsciiItem& k = AsciiItemSlot(font, letters);
    return k.Font == font.Serial && k.Letters == letters ? k.Item : nullptr;
}

void KeepAsciiItem(const TextFont& font, bool letters, const PangoItem* item)
{
    for (gunichar c = ' '; c < 0x7F; ++c)
        if (!pango_font_has_char(item->analysis.font, c))
            return;
    AsciiItem& k = AsciiItemSlot(font, letters);
    if (k.Item)
        pango_item_free(k.Item);
    k = AsciiItem{font.Serial, letters, pango_item_copy(const_cast<PangoItem*>(item))};
}

double ShapedWidth(const TextFont& font, const std::string& text)
{
    TextWorkDone().CharsLaidOut += std::int64_t(text.size());
    std::lock_guard lock(TextLock());
    PangoContext* ctx = ContextFor(font.Hinted);
    const bool letters =
        std::any_of(text.begin(), text.end(), [](char c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; });
    GList* items = nullptr;
    if (PangoItem* known = KnownAsciiItem(font, letters)) {
        PangoItem* item = pango_item_copy(known);
        item->offset = 0;
        item->length = int(text.size());
        item->num_chars = int(text.size());
        items = g_list_prepend(nullptr, item);
    } else {
        TOwnedAttrList attrs(pango_attr_list_new());
        pango_attr_list_insert(attrs.get(), pango_attr_font_desc_new(font.Desc.get()));
        items = pango_itemize(ctx, text.data(), 0, int(text.size()), attrs.get(), nullptr);
        if (items && !items->next)
            KeepAsciiItem(font, letters, static_cast<PangoItem*>(items->data));
    }
    PangoGlyphString* glyphs = pango_glyph_string_new();
    const PangoShapeFlags flags =
        pango_context_get_round_glyph_positions(ctx) ? PANGO_SHAPE_ROUND_POSITIONS : PANGO_SHAPE_NONE;
    long long width = 0;
    for (GList* l = items; l; l = l->next) {
        auto* item = static_cast<PangoItem*>(l->data);
        pango_shape_item(item, text.data(), int(text.size()), nullptr, glyphs, flags);
        width += pango_glyph_string_get_width(glyphs);
        pango_item_free(item);
    }
    // One item shaped as DrawShapedText shapes it: kept for drawing it.
    const bool one = items && !items->next;
    g_list_free(items);
    if (one && !font.Hinted && flags == PANGO_SHAPE_NONE && KnownAsciiItem(font, letters)) {
        LastShapedText& last = LastShaped();
        if (last.Glyphs)
            pango_glyph_string_free(last.Glyphs);
        last.Font = font.Serial;
        last.Text = text;
        last.Glyphs = glyphs;
    } else {
        pango_glyph_string_free(glyphs);
    }
    if (font.Hinted)
        return PANGO_PIXELS(width);
    return double(width) / PANGO_SCALE;
}

} // namespace

double TextWidth(const TextFont& font, const std::string& text)
{
    if (text.empty())
        return 0;
    if (font.Log.lfUnderline || font.Log.lfStrikeOut ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= ' ' && c < 0x7F; }))
        return LayoutWidth(font, NewLayout(font, text).get());
    // The widths measured last, one per slot of the text's hash: a text measured again and again
    // (a line height taken from "gh", a caption) is shaped once.
    struct Slot {
        std::uint64_t Font = 0;
        std::string Text;
        double Width = 0;
    };
    constexpr std::size_t kSlots = 1024;
    static auto* slots = new Slot[kSlots]; // never destroyed, like the layout cache
    const std::size_t h = (std::hash<std::string>()(text) ^ font.Serial * 1099511628211ull) % kSlots;
    {
        std::lock_guard lock(TextLock());
        if (slots[h].Font == font.Serial && slots[h].Text == text)
            return slots[h].Width;
    }
    const double width = ShapedWidth(font, text);
    std::lock_guard lock(TextLock());
    slots[h] = Slot{font.Serial, text, width};
    return width;
}

namespace {

// What drawing a line of text needs of its shaped form: the baseline below the line's top and
// the ink and logical boxes in whole pixels from that top (as a layout gives them), and what
// draws the line with its top-left at the cairo context's current point.
struct TextRun {
    double Baseline = 0;
    PangoRectangle Ink{}, Logical{};
    std::function<void(cairo_t*)> Show;
    // The run as one shaped item, where it is that (it may then wait to be drawn on a page).
    const PangoGlyphItem* Glyphs = nullptr;
    const std::string* Text = nullptr;
    // Or the layout it shows.
    PangoLayout* Layout = nullptr;
};

// The pixels of the ink boxes of the glyphs of one shaped item.
std::int64_t InkPixels(const PangoGlyphItem& item)
{
    std::int64_t pixels = 0;
    for (int i = 0; i < item.glyphs->num_glyphs; ++i) {
        PangoRectangle ink{};
        pango_font_get_glyph_extents(item.item->analysis.font, item.glyphs->glyphs[i].glyph, &ink, nullptr);
        pango_extents_to_pixels(&ink, nullptr);
        pixels += std::int64_t(ink.width) * ink.height;
    }
    return pixels;
}

// Counts the glyphs of the run drawn for the first time in the font (its realisation), as they
// are rasterised: the pixels of their ink boxes, and how many of them are made at an angle.
void CountRasterised(const TextFont& font, const TextRun& run, bool rotated)
{
    static std::set<std::pair<std::uint64_t, PangoGlyph>> made;
    if (made.size() > 1 << 20)
        made.clear();
    auto count = [&](const PangoGlyphItem& item) {
        for (int i = 0; i < item.glyphs->num_glyphs; ++i) {
            const PangoGlyph g = item.glyphs->glyphs[i].glyph;
            if (!made.emplace(font.Serial, g).second)
                continue;
            PangoRectangle ink{};
            pango_font_get_glyph_extents(item.item->analysis.font, g, &ink, nullptr);
            pango_extents_to_pixels(&ink, nullptr);
            TextWorkDone().RasterPixels += std::int64_t(ink.width) * ink.height;
            TextWorkDone().RotatedGlyphs += rotated ? 1 : 0;
        }
    };
    if (run.Glyphs)
        count(*run.Glyphs);
    else if (run.Layout)
        for (GSList* line = pango_layout_get_lines_readonly(run.Layout); line; line = line->next)
            for (GSList* r = static_cast<PangoLayoutLine*>(line->data)->runs; r; r = r->next)
                count(*static_cast<const PangoGlyphItem*>(r->data));
}

// The pixels of the ink boxes of every glyph the run draws.
std::int64_t InkPixels(const TextRun& run)
{
    if (run.Glyphs)
        return InkPixels(*run.Glyphs);
    std::int64_t pixels = 0;
    if (run.Layout)
        for (GSList* line = pango_layout_get_lines_readonly(run.Layout); line; line = line->next)
            for (GSList* r = static_cast<PangoLayoutLine*>(line->data)->runs; r; r = r->next)
                pixels += InkPixels(*static_cast<const PangoGlyphItem*>(r->data));
    return pixels;
}

// The glyphs the run draws.
std::int64_t GlyphCount(const TextRun& run)
{
    if (run.Glyphs)
        return run.Glyphs->glyphs->num_glyphs;
    std::int64_t glyphs = 0;
    if (run.Layout)
        for (GSList* line = pango_layout_get_lines_readonly(run.Layout); line; line = line->next)
            for (GSList* r = static_cast<PangoLayoutLine*>(line->data)->runs; r; r = r->next)
                glyphs += static_cast<const PangoGlyphItem*>(r->data)->glyphs->num_glyphs;
    return glyphs;
}

// Adds upright shaped text at (x, y) (its line's top left, in the DC's surface coordinates less
// its origin) to the DC's pending text, as pango_cairo_show_glyph_item would show it: the same
// glyphs at the same places, the same clusters of text. False where it cannot wait (glyphs
// without a font, missing glyphs).
bool QueueText(DeviceContext& dc, const TextFont& font, const TextRun& run, double x, double y)
{
    const PangoGlyphItem& item = *run.Glyphs;
    const PangoGlyphString& glyphs = *item.glyphs;
    auto* pf = PANGO_CAIRO_FONT(item.item->analysis.font);
    cairo_scaled_font_t* sf = pf ? pango_cairo_font_get_scaled_font(pf) : nullptr;
    if (!sf || cairo_scaled_font_status(sf) != CAIRO_STATUS_SUCCESS || item.item->analysis.level % 2)
        return false;
    for (int i = 0; i < glyphs.num_glyphs; ++i)
        if (glyphs.glyphs[i].glyph == PANGO_GLYPH_EMPTY ||
            (glyphs.glyphs[i].glyph & PANGO_GLYPH_UNKNOWN_FLAG))
            return false;
    if (dc.Pending && (dc.Pending->Font != sf || dc.Pending->Color != dc.S.TextColor))
        FlushText(dc);
    if (!dc.Pending) {
        dc.Pending = std::make_unique<PendingText>();
        dc.Pending->Font = cairo_scaled_font_reference(sf);
        dc.Pending->Color = dc.S.TextColor;
    }
    PendingText& p = *dc.Pending;
    const double baseX = x, baseY = y + font.Ascent;
    int position = 0;
    for (int i = 0; i < glyphs.num_glyphs; ++i) {
        const PangoGlyphInfo& gi = glyphs.glyphs[i];
        const double gx = baseX + double(position + gi.geometry.x_offset) / PANGO_SCALE;
        const double gy =
            gi.geometry.y_offset == 0 ? baseY : baseY + double(gi.geometry.y_offset) / PANGO_SCALE;
        p.Glyphs.push_back(cairo_glyph_t{gi.glyph, gx, gy});
        position += gi.geometry.width;
    }
    PangoGlyphItemIter iter;
    const std::string& text = *run.Text;
    if (pango_glyph_item_iter_init_start(&iter, const_cast<PangoGlyphItem*>(&item), text.c_str()))
        do
            p.Clusters.push_back(
                cairo_text_cluster_t{iter.end_index - iter.start_index, iter.end_glyph - iter.start_glyph});
        while (pango_glyph_item_iter_next_cluster(&iter));
    p.Utf8.append(text, std::size_t(item.item->offset), std::size_t(item.item->length));
    return true;
}

void DrawRun(DeviceContext& dc, const TextFont& font, const TextRun& run, double x, double y, double width,
             bool opaque, const Region* clip)
{
    if (!HasPixels(dc))
        return;
    // No surface reaches this far: such text draws nothing, and its box would not fit an int.
    constexpr double far = double(1 << 28);
    if (!(std::fabs(x) < far && std::fabs(y) < far && std::fabs(width) < far))
        return;
    std::lock_guard lock(TextLock());
    double angle = font.Log.lfEscapement / 10.0 * 3.14159265358979323846 / 180.0;
    if (dc.TrackBounds) {
        Region area = EffectiveClip(dc);
        if (clip)
            area = area.Intersect(*clip);
        if (area.Empty())
            return;
        double c = std::cos(angle), s = std::sin(angle), h = font.Height;
        double xs[4] = {x, x + width * c, x + width * c + h * s, x + h * s};
        double ys[4] = {y, y - width * s, y - width * s + h * c, y + h * c};
        TRect box{
            int(std::floor(*std::min_element(xs, xs + 4))), int(std::floor(*std::min_element(ys, ys + 4))),
            int(std::ceil(*std::max_element(xs, xs + 4))), int(std::ceil(*std::max_element(ys, ys + 4)))};
        Region r = Region(box).Intersect(area);
        TrackBox(dc, r.Box());
        return;
    }
    double baseline = run.Baseline;
    if (font.Hinted && angle == 0) {
        x = std::round(x);
        y = std::round(y);
    }
    if (opaque) {
        double c = std::cos(angle), s = std::sin(angle);
        auto corner = [&](double dx, double dy) { return DPoint{x + dx * c + dy * s, y - dx * s + dy * c}; };
        std::vector<DPoint> box{corner(0, 0), corner(width, 0), corner(width, font.Height),
                                corner(0, font.Height)};
        Paint bk;
        bk.Color = ToPixel(dc.S.BkColor);
        Region boxRegion;
        if (angle == 0) {
            boxRegion = Region(RECT{int(std::lround(x)), int(std::lround(y)), int(std::lround(x + width)),
                                    int(std::lround(y)) + font.Height});
        } else {
            TRect limitBox = ClipLimit(dc);
            boxRegion = PolygonRegion({box}, ALTERNATE, &limitBox);
        }
        PaintRegion(dc, clip ? boxRegion.Intersect(*clip) : boxRegion, bk, R2_COPYPEN);
    }
    // Upright text only needs the part of the clip its glyphs can reach: a window's update region
    // can hold hundreds of rectangles, and the cairo clip is built from what is left.
    Region area, inked;
    if (angle == 0) {
        const PangoRectangle &ink = run.Ink, &logical = run.Logical;
        const double top = y + font.Ascent - baseline;
        const int l = std::min(ink.x, logical.x), t = std::min(ink.y, logical.y);
        const int r = std::max(ink.x + ink.width, logical.x + logical.width);
        const int b = std::max(ink.y + ink.height, logical.y + logical.height);
        area = ClipShape(dc, Region(RECT{int(std::floor(x)) + l - 2, int(std::floor(top)) + t - 2,
                                         int(std::ceil(x)) + r + 2, int(std::ceil(top)) + b + 2}));
        inked = Region(RECT{int(std::floor(x)) + ink.x, int(std::floor(top)) + ink.y,
                            int(std::ceil(x)) + ink.x + ink.width, int(std::ceil(top)) + ink.y + ink.height});
    } else {
        area = EffectiveClip(dc);
    }
    if (clip)
        area = area.Intersect(*clip);
    if (area.Empty())
        return;
    if (TextWorkDone().CountGlyphs) {
        TextWorkDone().GlyphPixels += InkPixels(run);
        CountRasterised(font, run, angle != 0);
        if (angle != 0)
            TextWorkDone().RotatedGlyphsDrawn += GlyphCount(run);
    }
    // A clip that leaves every glyph whole is left out: on a printer or in a metafile each clip
    // is written out around its text.
    const bool whole = angle == 0 && inked.Intersect(area) == inked;
    if (whole && run.Glyphs && DrawsVectors(dc) && QueueText(dc, font, run, x, y))
        return;
    FlushText(dc);
    TOwnedCairo cr(cairo_create(dc.Surface));
    cairo_translate(cr.get(), dc.Origin.X, dc.Origin.Y);
    if (!whole) {
        TextWorkDone().ClipRects += std::int64_t(area.Rects().size());
        for (const TRect& t : area.Rects())
            cairo_rectangle(cr.get(), t.Left, t.Top, t.Width(), t.Height());
        cairo_clip(cr.get());
    }
    COLORREF c = dc.S.TextColor;
    cairo_set_source_rgb(cr.get(), GetRValue(c) / 255.0, GetGValue(c) / 255.0, GetBValue(c) / 255.0);
    cairo_translate(cr.get(), x, y);
    cairo_rotate(cr.get(), -angle);
    // The baseline sits at the font's ascent below the top of the cell, whichever fallback
    // fonts the line needed.
    cairo_move_to(cr.get(), 0, font.Ascent - baseline);
    run.Show(cr.get());
}

} // namespace

void FlushText(DeviceContext& dc)
{
    if (!dc.Pending)
        return;
    const std::unique_ptr<PendingText> p = std::move(dc.Pending);
    if (!dc.Surface || p->Glyphs.empty())
        return;
    std::lock_guard lock(TextLock());
    TOwnedCairo cr(cairo_create(dc.Surface));
    cairo_translate(cr.get(), dc.Origin.X, dc.Origin.Y);
    const COLORREF c = p->Color;
    cairo_set_source_rgb(cr.get(), GetRValue(c) / 255.0, GetGValue(c) / 255.0, GetBValue(c) / 255.0);
    cairo_set_scaled_font(cr.get(), p->Font);
    cairo_show_text_glyphs(cr.get(), p->Utf8.data(), int(p->Utf8.size()), p->Glyphs.data(),
                           int(p->Glyphs.size()), p->Clusters.data(), int(p->Clusters.size()),
                           cairo_text_cluster_flags_t(0));
}

void DrawLayout(DeviceContext& dc, const TextFont& font, PangoLayout* layout, double x, double y,
                double width, bool opaque, const Region* clip)
{
    TextRun run;
    {
        std::lock_guard lock(TextLock());
        run.Baseline = double(pango_layout_get_baseline(layout)) / PANGO_SCALE;
        pango_layout_get_pixel_extents(layout, &run.Ink, &run.Logical);
    }
    run.Show = [layout](cairo_t* cr) { pango_cairo_show_layout(cr, layout); };
    run.Layout = layout;
    DrawRun(dc, font, run, x, y, width, opaque, clip);
}

bool DrawShapedText(DeviceContext& dc, const TextFont& font, const std::string& text, double x, double y,
                    double width, bool opaque, const Region* clip)
{
    // Unhinted fonts only (printers and metafiles), plain printable ASCII without lines drawn
    // through or under it: the one item such a text is, shaped, is the layout's only run.
    if (font.Hinted || font.Log.lfUnderline || font.Log.lfStrikeOut || text.empty() ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= ' ' && c < 0x7F; }))
        return false;
    std::lock_guard lock(TextLock());
    const bool letters =
        std::any_of(text.begin(), text.end(), [](char c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; });
    PangoItem* known = KnownAsciiItem(font, letters);
    if (!known)
        return false;
    PangoItem* item = pango_item_copy(known);
    item->offset = 0;
    item->length = int(text.size());
    item->num_chars = int(text.size());
    PangoGlyphItem glyphs{};
    glyphs.item = item;
    // Measured just before (DrawText places each line by its width), it is not shaped again.
    const LastShapedText& last = LastShaped();
    if (last.Glyphs && last.Font == font.Serial && last.Text == text) {
        glyphs.glyphs = pango_glyph_string_copy(last.Glyphs);
    } else {
        TextWorkDone().CharsLaidOut += std::int64_t(text.size());
        glyphs.glyphs = pango_glyph_string_new();
        pango_shape_item(item, text.data(), int(text.size()), nullptr, glyphs.glyphs, PANGO_SHAPE_NONE);
    }
    TextRun run;
    pango_glyph_string_extents(glyphs.glyphs, item->analysis.font, &run.Ink, &run.Logical);
    // From the baseline to the line's top, as in a layout of the one run.
    const int ascent = -run.Logical.y;
    run.Ink.y += ascent;
    run.Logical.y += ascent;
    run.Baseline = double(ascent) / PANGO_SCALE;
    pango_extents_to_pixels(&run.Ink, nullptr);
    pango_extents_to_pixels(&run.Logical, nullptr);
    run.Show = [&](cairo_t* cr) {
        cairo_rel_move_to(cr, 0, run.Baseline);
        pango_cairo_show_glyph_item(cr, text.c_str(), &glyphs);
    };
    run.Glyphs = &glyphs;
    run.Text = &text;
    DrawRun(dc, font, run, x, y, width, opaque, clip);
    pango_glyph_string_free(glyphs.glyphs);
    pango_item_free(item);
    return true;
}

int ToLogicalWidth(const DeviceContext& dc, double w)
{
    double s = std::abs(ScaleX(dc));
    return int(std::lround(s > 0 ? w / s : w));
}

int ToLogicalHeight(const DeviceContext& dc, double h)
{
    double s = std::abs(ScaleY(dc));
    return int(std::lround(s > 0 ? h / s : h));
}

namespace {

struct Glyph {
    std::string Text;
    int Advance; // logical units
};

// Splits UTF-8 text into characters with the advances given per byte.
std::vector<Glyph> SplitAdvances(const std::string& text, const INT* dx)
{
    std::vector<Glyph> out;
    size_t i = 0;
    while (i < text.size()) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
        n = std::min(n, text.size() - i);
        std::int64_t adv = 0;
        for (size_t k = 0; k < n; ++k)
            adv += dx[i + k];
        out.push_back({text.substr(i, n), int(std::clamp<std::int64_t>(adv, -(1 << 24), 1 << 24))});
        i += n;
    }
    return out;
}

void AddTextToPath(DeviceContext& dc, const TextFont& font, const std::string& text, double x, double y);

BOOL TextOutImpl(HDC dc, int x, int y, UINT options, const RECT* rect, const std::string& text, const INT* dx)
{
    if (!IsLiveDC(dc))
        return FALSE;
    {
        RecordScope rec(dc, MetaOp::ExtTextOut,
                        {x, y, std::int32_t(options), rect ? 1 : 0, rect ? rect->Left : 0,
                         rect ? rect->Top : 0, rect ? rect->Right : 0, rect ? rect->Bottom : 0, dx ? 1 : 0},
                        text);
        if (rec.Last() && dx)
            rec.Last()->I.insert(rec.Last()->I.end(), dx, dx + text.size());
    }
    if (dc->Recorder && !dc->PathOpen)
        return TRUE;
    auto font = FontFor(*dc);
    UINT align = dc->S.TextAlign;
    POINT ref = (align & TA_UPDATECP) ? dc->S.CurPos : POINT{x, y};
    DPoint p = ToDevice(*dc, ref.X, ref.Y);
    std::optional<Region> clip;
    if (rect) {
        RECT r = ToDeviceRect(*dc, *rect);
        if (options & ETO_OPAQUE) {
            Paint bk;
            bk.Color = ToPixel(dc->S.BkColor);
            PaintRegion(*dc, Region(r), bk, R2_COPYPEN);
        }
        if (options & ETO_CLIPPED)
            clip = Region(r);
    }
    std::vector<Glyph> glyphs;
    double width;
    if (dx) {
        glyphs = SplitAdvances(text, dx);
        std::int64_t total = 0;
        for (const Glyph& g : glyphs)
            total += g.Advance;
        width = total * std::abs(ScaleX(*dc));
    } else {
        width = TextWidth(*font, text);
    }
    double ox = 0, oy = 0;
    if ((align & TA_CENTER) == TA_CENTER)
        ox = -width / 2;
    else if (align & TA_RIGHT)
        ox = -width;
    if ((align & TA_BASELINE) == TA_BASELINE)
        oy = -font->Ascent;
    else if (align & TA_BOTTOM)
        oy = -font->Height;
    double angle = font->Log.lfEscapement / 10.0 * 3.14159265358979323846 / 180.0;
    double c = std::cos(angle), s = std::sin(angle);
    double tx = p.X + ox * c + oy * s, ty = p.Y - ox * s + oy * c;
    bool opaque = dc->S.BkMode == OPAQUE && !(options & ETO_OPAQUE);
    if (dc->PathOpen) {
        AddTextToPath(*dc, *font, text, tx, ty);
        return TRUE;
    }
    if (!dx) {
        DrawLayout(*dc, *font, NewLayout(*font, text).get(), tx, ty, width, opaque, clip ? &*clip : nullptr);
    } else {
        if (opaque)
            DrawLayout(*dc, *font, NewLayout(*font, "").get(), tx, ty, width, true, clip ? &*clip : nullptr);
        double pos = 0;
        TextWorkDone().GlyphsApart += std::int64_t(glyphs.size());
        for (const Glyph& g : glyphs) {
            DrawLayout(*dc, *font, NewLayout(*font, g.Text).get(), tx + pos * c, ty - pos * s,
                       g.Advance * std::abs(ScaleX(*dc)), false, clip ? &*clip : nullptr);
            pos += g.Advance * std::abs(ScaleX(*dc));
        }
    }
    if (align & TA_UPDATECP) {
        int w = ToLogicalWidth(*dc, width);
        dc->S.CurPos.X += (align & TA_RIGHT) && (align & TA_CENTER) != TA_CENTER ? -w : w;
    }
    return TRUE;
}

// Text drawn between BeginPath and EndPath adds the outlines of its glyphs to the path.
void AddTextToPath(DeviceContext& dc, const TextFont& font, const std::string& text, double x, double y)
{
    std::lock_guard lock(TextLock());
    TOwnedSurface s(cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1));
    TOwnedCairo cr(cairo_create(s.get()));
    TOwnedLayout layout = NewLayout(font, text);
    double angle = font.Log.lfEscapement / 10.0 * 3.14159265358979323846 / 180.0;
    cairo_translate(cr.get(), x, y);
    cairo_rotate(cr.get(), -angle);
    double baseline = double(pango_layout_get_baseline(layout.get())) / PANGO_SCALE;
    cairo_move_to(cr.get(), 0, font.Ascent - baseline);
    pango_cairo_layout_path(cr.get(), layout.get());
    cairo_identity_matrix(cr.get());
    TOwnedPath owned(cairo_copy_path_flat(cr.get()));
    const cairo_path_t* path = owned.get();
    PathFigure figure;
    auto flush = [&] {
        TextWorkDone().OutlinePoints += std::int64_t(figure.Points.size());
        if (figure.Points.size() > 1)
            dc.Path.push_back(figure);
        figure = PathFigure{};
    };
    for (int i = 0; i < path->num_data; i += path->data[i].header.length) {
        const cairo_path_data_t& d = path->data[i];
        // Cairo's coordinates run along pixel edges; ours name pixel centres.
        switch (d.header.type) {
        case CAIRO_PATH_MOVE_TO:
            flush();
            figure.Points.push_back({path->data[i + 1].point.x - 0.5, path->data[i + 1].point.y - 0.5});
            break;
        case CAIRO_PATH_LINE_TO:
            figure.Points.push_back({path->data[i + 1].point.x - 0.5, path->data[i + 1].point.y - 0.5});
            break;
        case CAIRO_PATH_CLOSE_PATH:
            figure.Closed = true;
            flush();
            break;
        default:
            break;
        }
    }
    flush();
}

// Per-unit advances of the wide form, moved onto the UTF-8 bytes of each character.
std::vector<INT> AdvancesForUtf8(const char16_t* text, UINT length, const INT* dx)
{
    std::vector<INT> out;
    for (UINT i = 0; i < length; ++i) {
        bool pair = text[i] >= 0xD800 && text[i] <= 0xDBFF && i + 1 < length && text[i + 1] >= 0xDC00 &&
                    text[i + 1] <= 0xDFFF;
        std::string bytes = Utf16ToUtf8(text + i, pair ? 2 : 1);
        std::int64_t adv = std::int64_t(dx[i]) + (pair ? dx[i + 1] : 0);
        out.push_back(INT(std::clamp<std::int64_t>(adv, -(1 << 24), 1 << 24)));
        out.insert(out.end(), bytes.size() - 1, 0);
        if (pair)
            ++i;
    }
    return out;
}

} // namespace

} // namespace gdi

using namespace gdi;

std::string FontMapFile()
{
    const char* env = std::getenv("FONTCONFIG_FILE");
    return env && *env ? env : DRAWMERE_FONT_MAP;
}

std::string ResolveFontFamily(const std::string& face)
{
    std::lock_guard lock(TextLock());
    LOGFONTA lf;
    std::strncpy(lf.lfFaceName, face.c_str(), LF_FACESIZE - 1);
    TOwnedFontDescription d(Describe(lf, 16));
    TOwnedGObject<PangoFont> font(pango_context_load_font(ContextFor(true), d.get()));
    std::string family;
    if (font) {
        TOwnedFontDescription actual(pango_font_describe(font.get()));
        if (const char* f = pango_font_description_get_family(actual.get()))
            family = f;
    }
    return family;
}

BOOL TextOut(HDC dc, int x, int y, const char* text, int length)
{
    if (!text || length < 0)
        return FALSE;
    return TextOutImpl(dc, x, y, 0, nullptr, std::string(text, size_t(length)), nullptr);
}

BOOL TextOutW(HDC dc, int x, int y, const char16_t* text, int length)
{
    if (!text || length < 0)
        return FALSE;
    return TextOutImpl(dc, x, y, 0, nullptr, Utf16ToUtf8(text, length), nullptr);
}

BOOL ExtTextOut(HDC dc, int x, int y, UINT options, const RECT* rect, const char* text, UINT length,
                const INT* dx)
{
    if (!text && length > 0)
        return FALSE;
    if (options & ETO_PDY)
        return FALSE; // vertical advances are not supported
    return TextOutImpl(dc, x, y, options, rect, std::string(text ? text : "", length), dx);
}

BOOL ExtTextOutW(HDC dc, int x, int y, UINT options, const RECT* rect, const char16_t* text, UINT length,
                 const INT* dx)
{
    if ((!text && length > 0) || (options & ETO_PDY))
        return FALSE;
    std::string utf8 = Utf16ToUtf8(text, int(length));
    if (!dx)
        return TextOutImpl(dc, x, y, options, rect, utf8, nullptr);
    std::vector<INT> adv = AdvancesForUtf8(text, length, dx);
    return TextOutImpl(dc, x, y, options, rect, utf8, adv.data());
}

BOOL GetTextExtentPoint32(HDC dc, const char* text, int length, SIZE* size)
{
    if (!IsLiveDC(dc) || !size || length < 0 || (!text && length > 0))
        return FALSE;
    auto font = FontFor(*dc);
    double w = TextWidth(*font, std::string(text ? text : "", size_t(length)));
    *size = {ToLogicalWidth(*dc, w), ToLogicalHeight(*dc, font->Height)};
    return TRUE;
}

BOOL GetTextExtentPoint32W(HDC dc, const char16_t* text, int length, SIZE* size)
{
    if (length < 0 || (!text && length > 0))
        return FALSE;
    std::string utf8 = Utf16ToUtf8(text, length);
    return GetTextExtentPoint32(dc, utf8.data(), int(utf8.size()), size);
}

BOOL GetTextMetrics(HDC dc, TEXTMETRICA* tm)
{
    if (!IsLiveDC(dc) || !tm)
        return FALSE;
    auto f = FontFor(*dc);
    *tm = TEXTMETRICA{};
    tm->tmHeight = ToLogicalHeight(*dc, f->Height);
    tm->tmAscent = ToLogicalHeight(*dc, f->Ascent);
    tm->tmDescent = tm->tmHeight - tm->tmAscent;
    tm->tmInternalLeading = ToLogicalHeight(*dc, f->InternalLeading);
    tm->tmExternalLeading = ToLogicalHeight(*dc, f->ExternalLeading);
    tm->tmAveCharWidth = ToLogicalWidth(*dc, f->AveCharWidth);
    tm->tmMaxCharWidth = ToLogicalWidth(*dc, f->MaxCharWidth);
    tm->tmWeight = f->Log.lfWeight ? f->Log.lfWeight : FW_NORMAL;
    tm->tmDigitizedAspectX = GetDeviceCaps(dc, LOGPIXELSX);
    tm->tmDigitizedAspectY = GetDeviceCaps(dc, LOGPIXELSY);
    tm->tmFirstChar = 0x20;
    tm->tmLastChar = char(0x7E);
    tm->tmDefaultChar = 0x1F;
    tm->tmBreakChar = 0x20;
    tm->tmItalic = f->Log.lfItalic;
    tm->tmUnderlined = f->Log.lfUnderline;
    tm->tmStruckOut = f->Log.lfStrikeOut;
    // Low bit set means variable pitch; outline (TrueType-like) fonts.
    tm->tmPitchAndFamily = BYTE(((f->Log.lfPitchAndFamily & 3) == FIXED_PITCH ? 0 : 1) | 0x06 |
                                (f->Log.lfPitchAndFamily & 0xF0));
    tm->tmCharSet = f->Log.lfCharSet;
    return TRUE;
}

BOOL GetTextMetricsW(HDC dc, TEXTMETRICW* tm)
{
    return GetTextMetrics(dc, tm);
}

BOOL GetCharWidth32(HDC dc, UINT first, UINT last, INT* widths)
{
    if (!IsLiveDC(dc) || !widths || last < first || last - first > 0x10000 || last > 0x10FFFF)
        return FALSE;
    auto font = FontFor(*dc);
    for (UINT c = first; c <= last; ++c) {
        char16_t units[2];
        int n = 1;
        if (c >= 0x10000) {
            units[0] = char16_t(0xD800 + ((c - 0x10000) >> 10));
            units[1] = char16_t(0xDC00 + ((c - 0x10000) & 0x3FF));
            n = 2;
        } else {
            units[0] = char16_t(c);
        }
        widths[c - first] = ToLogicalWidth(*dc, TextWidth(*font, Utf16ToUtf8(units, n)));
    }
    return TRUE;
}

BOOL GetCharWidth(HDC dc, UINT first, UINT last, INT* widths)
{
    return GetCharWidth32(dc, first, last, widths);
}

int GetTextFace(HDC dc, int count, char* face)
{
    if (!IsLiveDC(dc) || !dc->S.Font)
        return 0;
    const char* name = dc->S.Font->Log.lfFaceName;
    int n = int(std::strlen(name));
    if (!face)
        return n + 1;
    if (count <= 0)
        return 0;
    int k = std::min(n, count - 1);
    std::memcpy(face, name, size_t(k));
    face[k] = 0;
    return k;
}

COLORREF GetNearestColor(HDC dc, COLORREF color)
{
    return IsLiveDC(dc) ? (color & 0xFFFFFF) : CLR_INVALID;
}
