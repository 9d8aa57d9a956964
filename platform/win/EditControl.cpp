// The EDIT class: single- and multi-line text editing drawn by us.
//
// The text is kept as UTF-16 whatever the window's character set; positions cross the message
// boundary in the window's units (bytes of the UTF-8 form for ANSI windows). Lines of a
// multi-line edit end at CR LF (a lone LF breaks a line too, so that text from elsewhere shows
// as lines); without ES_AUTOHSCROLL and WS_HSCROLL long lines wrap at spaces.
//
// Every clipboard operation, however started (control characters, Shift+Delete, Shift+Insert,
// Ctrl+Insert), goes through WM_CUT / WM_COPY / WM_PASTE / WM_UNDO sent to the edit itself, so
// that a program that subclasses the edit can refuse or replace it.

#include "platform/win/StdControlsInternal.h"

#include "platform/rtl/Strings.h"

#include "platform/win/Clipboard.h"
#include "platform/win/Colors.h"
#include "platform/win/CommCtrl.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace stdctl {

namespace {

constexpr std::size_t kMaxLimit = 0x7FFFFFFE;

struct Line {
    std::size_t Start = 0; // first unit
    std::size_t End = 0;   // one past the last shown unit (before the line break)
    std::size_t Next = 0;  // first unit of the next line
};

struct Edit {
    std::u16string Text;
    std::size_t Anchor = 0; // where a selection started
    std::size_t Caret = 0;  // the active end
    std::size_t Limit = kMaxLimit;
    bool Modified = false;
    char16_t PasswordChar = 0;
    HFONT Font = nullptr;
    int LeftMargin = 1;
    int RightMargin = 1;
    bool RectSet = false;
    RECT Fmt{};
    int ScrollX = 0;
    std::size_t Top = 0; // the first unit of the first line in view
    bool Focused = false;
    bool Tracking = false;
    bool InCombo = false;
    char16_t PendingHigh = 0;
    // One level of undo; undoing again redoes.
    bool CanUndo = false;
    std::u16string UndoText;
    std::size_t UndoAnchor = 0, UndoCaret = 0;
    bool Typing = false; // the last change was typing that later typing joins
    std::size_t TypingEnd = 0;
    // The lines laid out so far, from the first; all of them once LaidAll.
    mutable std::vector<Line> Lines;
    mutable bool LaidAll = false;
    // Lines laid out from a line start found far past the head's end (see Around), up to the end
    // of the text once IsleAll, and the first unit their first line depends on.
    mutable std::vector<Line> Isle;
    mutable bool IsleAll = false;
    mutable std::size_t IsleFrom = 0;
    // Byte offsets of the UTF-8 form, for the positions of an ANSI window, and the number of line
    // breaks (CR LF, or a lone CR or LF): both kept up to date through Changed.
    mutable ByteMarks Bytes;
    std::size_t Breaks = 0;
    // Advances of the characters measured so far in the font described by WidthsOf, kept across
    // edits so that laying out a changed line measures only characters not seen before.
    mutable std::unordered_map<char32_t, int> Widths;
    // The same for the characters of the basic plane, in pages of 256 (-1: not measured yet),
    // as laying out a long text looks up every character's advance.
    mutable std::vector<std::unique_ptr<int[]>> WidthPages;
    mutable LOGFONTA WidthsOf{};
    // Running sums of those advances from the start of the text (Advances[i]: units before i),
    // made as far as a long run asked for and cut back where the text changes, so that measuring
    // a long line again after a key costs the change, not the line.
    mutable std::vector<int> Advances;
};

// A unit that starts a line break: a CR, or an LF not after a CR.
bool StartsBreak(const std::u16string& t, std::size_t k)
{
    return t[k] == u'\r' || (t[k] == u'\n' && !(k > 0 && t[k - 1] == u'\r'));
}

std::size_t BreaksIn(const std::u16string& t, std::size_t from, std::size_t to)
{
    to = std::min(to, t.size());
    std::size_t n = 0;
    for (std::size_t k = from; k < to; ++k)
        if (t[k] <= u'\r') // (a long text is counted at a glance)
            n += StartsBreak(t, k) ? 1 : 0;
    return n;
}

// Replaces units [a, b) of the text, keeping the byte marks and the count of breaks (only the
// units around the change can start or stop being a break).
void ChangeText(Edit& e, std::size_t a, std::size_t b, const std::u16string& ins)
{
    const std::size_t lo = a > 0 ? a - 1 : 0;
    e.Breaks -= BreaksIn(e.Text, lo, b + 1);
    e.Text.replace(a, b - a, ins);
    e.Breaks += BreaksIn(e.Text, lo, a + ins.size() + 1);
    e.Bytes.Changed(a);
    // A pair of surrogates completed or split at `a` changes the advance of the unit before it.
    e.Advances.resize(std::min(e.Advances.size(), lo + 1));
}

// After the whole text was replaced.
void TextReplaced(Edit& e)
{
    e.Breaks = BreaksIn(e.Text, 0, e.Text.size());
    e.Bytes.Changed(0);
    e.Advances.clear();
}

StateTable<Edit>& Edits()
{
    static StateTable<Edit> t;
    return t;
}

bool Multi(HWND h)
{
    return StyleOf(h) & ES_MULTILINE;
}

std::size_t SelStart(const Edit& e)
{
    return std::min(e.Anchor, e.Caret);
}
std::size_t SelEnd(const Edit& e)
{
    return std::max(e.Anchor, e.Caret);
}

bool IsSpaceUnit(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == 0x3000;
}

// ---- Geometry -----------------------------------------------------------------------------

RECT FormatRect(HWND h, const Edit& e)
{
    if (e.RectSet)
        return e.Fmt;
    RECT c;
    GetClientRect(h, &c);
    return RECT{c.Left + e.LeftMargin, c.Top, std::max(c.Left + e.LeftMargin, c.Right - e.RightMargin),
                c.Bottom};
}

// A measuring DC with the edit's font.
struct Measure {
    explicit Measure(const Edit& e)
        : Owned(CreateMeasuringDC()), Dc(Owned.get()), Ed(e), Font(Dc, FontOr(e.Font))
    {
        LOGFONTA lf{};
        GetObject(FontOr(e.Font), sizeof lf, &lf);
        if (std::memcmp(&lf, &e.WidthsOf, sizeof lf) != 0) {
            e.Widths.clear();
            e.WidthPages.clear();
            e.Advances.clear();
            e.WidthsOf = lf;
        }
        if (e.PasswordChar) {
            SIZE s{};
            GetTextExtentPoint32W(Dc, &e.PasswordChar, 1, &s);
            PasswordWidth = s.cx;
        }
    }
    Measure(const Measure&) = delete;
    Measure& operator=(const Measure&) = delete;

    // Short runs are measured as drawn (kerning and shaping included); long ones as the sum of
    // their characters' widths, so that very long lines cost time in proportion to their length.
    int Width(std::size_t from, std::size_t to) const
    {
        if (to <= from)
            return 0;
        if (Ed.PasswordChar) {
            int n = 0;
            for (std::size_t i = from; i < to; ++i)
                if (!IsLow(Ed.Text[i]))
                    ++n;
            return n * PasswordWidth;
        }
        if (to - from <= kExactRun)
            return TextWidth(Dc, Ed.Text, from, to);
        return Advance(to) - Advance(from);
    }

    // The sum of the advances of units [0, i).
    int Advance(std::size_t i) const
    {
        std::vector<int>& a = Ed.Advances;
        if (a.empty())
            a.push_back(0);
        if (a.size() <= i) {
            const std::u16string& t = Ed.Text;
            std::size_t k = a.size() - 1;
            if (a.capacity() < i + 1)
                a.reserve(std::max(i + 1, 2 * a.capacity()));
            // The advances of a page of the basic plane are looked up without asking CharWidth
            // again while the characters stay on it (most of a long text does).
            const int* page = nullptr;
            unsigned pageOf = ~0u;
            for (int sum = a[k]; k < i; ++k) {
                const char16_t c = t[k];
                int w = -1;
                if (!Ed.PasswordChar && (c < 0xD800 || c > 0xDFFF)) {
                    if (unsigned(c >> 8) == pageOf)
                        w = page[c & 0xFF];
                    if (w < 0) {
                        w = CharWidth(k);
                        page = Ed.WidthPages[c >> 8].get();
                        pageOf = c >> 8;
                    }
                } else {
                    w = CharWidth(k);
                }
                a.push_back(sum += w);
            }
        }
        return a[i];
    }

    // The advance of the character starting at unit i (0 for the second half of a pair).
    int CharWidth(std::size_t i) const
    {
        const std::u16string& t = Ed.Text;
        if (Ed.PasswordChar)
            return IsLow(t[i]) ? 0 : PasswordWidth;
        const char16_t c = t[i];
        if (c < 0xD800 || c > 0xDFFF) {
            std::vector<std::unique_ptr<int[]>>& pages = Ed.WidthPages;
            if (pages.empty())
                pages.resize(256);
            std::unique_ptr<int[]>& page = pages[c >> 8];
            if (!page) {
                page = std::make_unique<int[]>(256);
                std::fill(page.get(), page.get() + 256, -1);
            }
            int& w = page[c & 0xFF];
            if (w < 0)
                w = TextWidth(Dc, t, i, i + 1);
            return w;
        }
        if (IsLow(t[i]) && i > 0 && IsHigh(t[i - 1]))
            return 0;
        bool pair = IsHigh(t[i]) && i + 1 < t.size() && IsLow(t[i + 1]);
        char32_t key = pair ? (char32_t(t[i]) << 16) | t[i + 1] : t[i];
        auto it = Ed.Widths.find(key);
        if (it != Ed.Widths.end())
            return it->second;
        int w = TextWidth(Dc, t, i, i + (pair ? 2 : 1));
        Ed.Widths.emplace(key, w);
        return w;
    }

    static constexpr std::size_t kExactRun = 256;
    // In this order: the font is selected back out before the DC is deleted.
    TOwnedDC Owned;
    HDC Dc;
    const Edit& Ed;
    TSelectObject Font;
    int PasswordWidth = 0;
};

bool WrapsLines(HWND h)
{
    DWORD s = StyleOf(h);
    return (s & ES_MULTILINE) && !(s & ES_AUTOHSCROLL) && !(s & WS_HSCROLL);
}

bool BreakUnit(char16_t c)
{
    return c == u'\r' || c == u'\n';
}

// Lays out one line at a time from a line's start. A line of a multi-line edit runs to its
// hard line's break or, when lines wrap, to the last space that lets it fit (or anywhere, for a
// word wider than the line); what it is depends on the text from its start on alone, so lines
// can be laid out from any line's start without the lines before it.
class LineStepper {
public:
    LineStepper(HWND h, const Edit& e) : T(e.Text), Wrap(WrapsLines(h))
    {
        if (Wrap) {
            M.emplace(e);
            RECT fmt = FormatRect(h, e);
            Width = std::max(1, int(fmt.Right - fmt.Left));
        }
    }

    Line From(std::size_t s) const
    {
        const std::size_t size = T.size();
        std::size_t end = s;
        if (Wrap) {
            // Widths add up character by character, so a line costs time in proportion to its
            // length, however long its hard line.
            int used = 0;
            while (end < size && !BreakUnit(T[end])) {
                int w = M->CharWidth(end);
                if (used + w > Width && end > s)
                    break;
                used += w;
                ++end;
            }
            if (end < size && !BreakUnit(T[end])) {
                std::size_t fit = end;
                if (IsLow(T[fit]) && fit > s + 1)
                    --fit;
                std::size_t brk = fit;
                while (brk > s && !IsSpaceUnit(T[brk - 1]) && !IsSpaceUnit(T[brk]))
                    --brk;
                if (brk == s)
                    brk = std::max(fit, s + 1);
                std::size_t after = brk;
                while (after < size && T[after] == u' ')
                    ++after;
                return Line{s, brk, after};
            }
        } else {
            while (end < size && !BreakUnit(T[end]))
                ++end;
        }
        std::size_t next = end;
        if (next < size)
            next += (T[next] == u'\r' && next + 1 < size && T[next + 1] == u'\n') ? 2 : 1;
        return Line{s, end, next};
    }

    // Whether a line is the text's last.
    bool Last(const Line& ln) const { return ln.End == ln.Next && ln.Next == T.size(); }

private:
    const std::u16string& T;
    bool Wrap;
    int Width = 1;
    std::optional<Measure> M;
};

// The lines are laid out as far as something asks for: showing the lines in view, placing the
// caret, answering for a line or a position. The head is laid out from the start of the text and
// numbers its lines; far from its end (a caret at the end of a long text), an isle of lines is
// laid out from a line start found near the place asked for, without the lines before it, so that
// a text is opened at the cost of what is shown. The isle joins the head when the head reaches it.
// Only a question that needs the number of a line far down lays out the head that far.
constexpr std::size_t kNear = 4096; // units past the head's end that the head is laid out over

void Layout(HWND, const Edit& e)
{
    e.Lines.clear();
    e.LaidAll = false;
    e.Isle.clear();
    e.IsleAll = false;
}

std::size_t HeadEnd(const Edit& e)
{
    return e.Lines.empty() ? 0 : e.Lines.back().Next;
}

// The head reaching the isle takes its lines.
void JoinIsle(const Edit& e)
{
    if (e.Isle.empty() || (HeadEnd(e) < e.Isle[0].Start && !e.LaidAll))
        return;
    if (!e.LaidAll && HeadEnd(e) == e.Isle[0].Start && !e.Lines.empty()) {
        e.Lines.insert(e.Lines.end(), e.Isle.begin(), e.Isle.end());
        e.LaidAll = e.IsleAll;
    }
    e.Isle.clear();
    e.IsleAll = false;
}

// Lays out more lines of the head while `more` holds.
template <class F> void LayWhile(HWND h, const Edit& e, F more)
{
    if (e.LaidAll || !more())
        return;
    const std::u16string& t = e.Text;
    if (!Multi(h)) {
        e.Lines.assign(1, Line{0, t.size(), t.size()});
        e.LaidAll = true;
        return;
    }
    LineStepper step(h, e);
    do {
        Line ln = step.From(HeadEnd(e));
        e.Lines.push_back(ln);
        e.LaidAll = step.Last(ln);
        JoinIsle(e);
    } while (!e.LaidAll && more());
}

// At least `n` lines laid out, or all there are.
void LayLines(HWND h, const Edit& e, std::size_t n)
{
    LayWhile(h, e, [&] { return e.Lines.size() < n; });
}

// The lines laid out as far as the line holding unit `at`.
void LayPast(HWND h, const Edit& e, std::size_t at)
{
    LayWhile(h, e, [&] { return e.Lines.empty() || e.Lines.back().Next <= at; });
}

std::size_t LineCount(HWND h, const Edit& e)
{
    LayWhile(h, e, [] { return true; });
    return e.Lines.size();
}

// The last line of a run starting at or before the index (line starts only grow).
std::size_t LaidLineOf(const std::vector<Line>& lines, std::size_t index)
{
    auto after = std::upper_bound(lines.begin(), lines.end(), index,
                                  [](std::size_t v, const Line& l) { return v < l.Start; });
    return after == lines.begin() ? 0 : std::size_t(after - lines.begin()) - 1;
}

// The number of the line holding the index, counted from the first.
std::size_t LineOf(HWND h, const Edit& e, std::size_t index)
{
    LayPast(h, e, index);
    return LaidLineOf(e.Lines, index);
}

// A line start that the lines laid out from the text's start are sure to reach, after `floor`
// (a line start itself), or npos when none is found nearby. The line holding `q` starts somewhere
// from the least start whose line runs past `q` to `q` itself (how far a line runs only grows
// with where it starts); the lines laid out from each of those starts soon meet, and where they
// all meet, the true lines pass. That is past `q`, a line or many lines on (as far as the text
// takes them to meet).
// `from` is set to the first unit the answer depends on.
std::size_t SureLineStart(const std::u16string& t, const LineStepper& step, bool wrap, std::size_t floor,
                          std::size_t q, std::size_t& from)
{
    constexpr std::size_t npos = std::u16string::npos;
    if (!wrap) {
        while (q > floor && !BreakUnit(t[q - 1]))
            --q;
        from = q - 1;
        return q > floor ? q : npos;
    }
    auto next = [&](std::size_t s) {
        const Line ln = step.From(s);
        return step.Last(ln) ? npos : ln.Next;
    };
    auto runsPast = [&](std::size_t s) {
        const std::size_t n = next(s);
        return n == npos || n > q;
    };
    // The least start whose line runs past q, between lo (whose line does not) and hi.
    constexpr std::size_t kMaxSpan = 8192;
    std::size_t hi = q, lo = q;
    for (std::size_t span = 16;; span *= 2) {
        if (span > kMaxSpan || q - floor <= span)
            return npos; // the head is as near
        lo = q - span;
        if (!runsPast(lo))
            break;
        hi = lo;
    }
    while (hi - lo > 1) {
        const std::size_t mid = lo + (hi - lo) / 2;
        (runsPast(mid) ? hi : lo) = mid;
    }
    from = hi - 1;
    std::vector<std::size_t> at;
    for (std::size_t s = hi; s <= q; ++s) {
        const std::size_t n = next(s);
        if (n == npos)
            return npos;
        if (at.empty() || at.back() != n)
            at.push_back(n);
    }
    // Step the line furthest behind until all meet.
    constexpr int kMaxSteps = 4096;
    for (int steps = 0; at.front() != at.back(); ++steps) {
        const std::size_t n = next(at.front());
        if (n == npos || steps > kMaxSteps)
            return npos;
        at.erase(at.begin());
        at.insert(std::lower_bound(at.begin(), at.end(), n), n);
        at.erase(std::unique(at.begin(), at.end()), at.end());
    }
    return at.front();
}

// Lines laid out around a place: the run (the head or the isle) holding the line of unit `at`,
// with `before` lines before it unless the run starts the text, and `after` lines after it
// unless the run ends it.
struct Run {
    const std::vector<Line>& Lines;
    std::size_t At; // the line holding the unit
    bool FromStart; // the run starts the text
    bool ToEnd;     // the run ends the text
};

Run Around(HWND h, const Edit& e, std::size_t at, std::size_t before, std::size_t after)
{
    const std::u16string& t = e.Text;
    at = std::min(at, t.size());
    auto head = [&]() -> Run {
        LayPast(h, e, at);
        const std::size_t k = LaidLineOf(e.Lines, at);
        LayLines(h, e, k + after + 1);
        return Run{e.Lines, k, true, e.LaidAll};
    };
    if (!Multi(h) || e.LaidAll || at < HeadEnd(e) || at - HeadEnd(e) <= kNear)
        return head();
    std::size_t margin = 2048;
    if (!e.Isle.empty() && at >= e.Isle[0].Start && (e.IsleAll || at <= e.Isle.back().Next + kNear)) {
        const std::size_t k = LaidLineOf(e.Isle, at);
        if (k >= before) {
            LineStepper step(h, e);
            while (!e.IsleAll &&
                   (e.Isle.back().Next <= at || e.Isle.size() <= LaidLineOf(e.Isle, at) + after)) {
                e.Isle.push_back(step.From(e.Isle.back().Next));
                e.IsleAll = step.Last(e.Isle.back());
            }
            return Run{e.Isle, LaidLineOf(e.Isle, at), false, e.IsleAll};
        }
        margin = 4 * (at - e.Isle[0].Start + 1);
    }
    // A new isle, from a line start found before the place, far enough back for `before` lines.
    LineStepper step(h, e);
    const bool wrap = WrapsLines(h);
    for (;; margin *= 4) {
        const std::size_t end = HeadEnd(e);
        if (at < margin || at - margin <= end + kNear)
            break;
        std::size_t dependsFrom = 0;
        const std::size_t from = SureLineStart(t, step, wrap, end, at - margin, dependsFrom);
        if (from == std::u16string::npos)
            break;
        // The lines from the starts near the place may meet only past the place itself: an isle
        // from there would not hold it. Look further back.
        if (from > at)
            continue;
        e.Isle.clear();
        e.IsleAll = false;
        std::size_t s = from;
        do {
            e.Isle.push_back(step.From(s));
            e.IsleAll = step.Last(e.Isle.back());
            s = e.Isle.back().Next;
        } while (!e.IsleAll && (s <= at || e.Isle.size() <= LaidLineOf(e.Isle, at) + after));
        e.IsleFrom = dependsFrom;
        const std::size_t k = LaidLineOf(e.Isle, at);
        if (k >= before)
            return Run{e.Isle, k, false, e.IsleAll};
    }
    e.Isle.clear();
    e.IsleAll = false;
    return head();
}

// The line `n` lines after (before, when negative) the one holding unit `at`, or the first or
// last line where there are fewer.
Line Offset(HWND h, const Edit& e, std::size_t at, long long n)
{
    const Run r = Around(h, e, at, n < 0 ? std::size_t(-n) : 0, n > 0 ? std::size_t(n) : 0);
    const long long k = std::clamp<long long>((long long)r.At + n, 0, (long long)r.Lines.size() - 1);
    return r.Lines[std::size_t(k)];
}

// How many lines the line holding `to` is below the one holding `from` (negative: above), when
// both are within `near` lines of each other (or laid out together already); else nothing.
std::optional<long long> RowsNear(HWND h, const Edit& e, std::size_t from, std::size_t to,
                                  std::size_t near = 256)
{
    const bool down = to >= from;
    const std::size_t lower = down ? to : from, upper = down ? from : to;
    for (std::size_t before : {std::size_t(0), near}) {
        const Run r = Around(h, e, lower, before, 0);
        if (r.FromStart || r.Lines[0].Start <= upper) {
            const long long n = (long long)r.At - (long long)LaidLineOf(r.Lines, upper);
            return down ? n : -n;
        }
    }
    return std::nullopt;
}

// The same for any two places: far apart, counted in the whole layout.
long long Rows(HWND h, const Edit& e, std::size_t from, std::size_t to)
{
    if (std::optional<long long> n = RowsNear(h, e, from, to))
        return *n;
    LineCount(h, e);
    return (long long)LaidLineOf(e.Lines, to) - (long long)LaidLineOf(e.Lines, from);
}

// The number of the first line in view and the number of lines, as the scroll bar shows them:
// exact where the lines are laid out from the start (the rest of the text is laid out when it is
// short), else what the lines laid out so far make likely.
std::pair<std::size_t, std::size_t> ScrollLines(HWND h, const Edit& e)
{
    constexpr std::size_t kExactRest = 16384;
    const std::size_t size = e.Text.size();
    LayLines(h, e, 1);
    LayWhile(h, e, [&] { return size - HeadEnd(e) <= kExactRest; });
    if (e.LaidAll)
        return {LaidLineOf(e.Lines, e.Top), e.Lines.size()};
    const std::vector<Line>& sample = e.Isle.size() > e.Lines.size() ? e.Isle : e.Lines;
    const std::size_t perLine =
        std::max<std::size_t>(1, (sample.back().Next - sample[0].Start) / sample.size());
    const std::size_t laid = HeadEnd(e);
    const std::size_t top =
        e.Top < laid ? LaidLineOf(e.Lines, e.Top) : e.Lines.size() + (e.Top - laid) / perLine;
    return {top, std::max(top + 1, e.Lines.size() + (size - laid + perLine - 1) / perLine)};
}

// After units [a, oldEnd) of the text became `inserted` units: lays out again only the lines of a
// run the change touched and moves the laid out lines after them, so that an edit costs time in
// proportion to its lines rather than to the whole text. Lines before `minFirst` must stay; false
// when they do not.
bool RelayRun(HWND h, const Edit& e, std::vector<Line>& lines, bool& all, std::size_t minFirst, std::size_t a,
              std::size_t oldEnd, std::size_t inserted)
{
    const std::u16string& t = e.Text;
    if (lines.empty())
        return true;
    // The line holding `a` (lines.size() when that is not laid out yet); nothing before `a`
    // moved. When lines wrap, the wrapped line before it (which may now take a word of it) will
    // do.
    std::size_t first = LaidLineOf(lines, a);
    if (!all && a >= lines.back().Next)
        first = lines.size();
    const bool wrap = WrapsLines(h);
    // A change inside a line that does not wrap, bringing no line break and taking none away,
    // leaves it the same line, longer or shorter: it is not searched again for its end.
    if (!wrap && first < lines.size() && first >= minFirst) {
        Line& l = lines[first];
        if (l.Start < a && oldEnd <= l.End &&
            std::none_of(t.begin() + std::ptrdiff_t(a), t.begin() + std::ptrdiff_t(a + inserted),
                         BreakUnit)) {
            for (auto it = lines.begin() + std::ptrdiff_t(first); it != lines.end(); ++it) {
                if (it != lines.begin() + std::ptrdiff_t(first))
                    it->Start = it->Start - (oldEnd - a) + inserted;
                it->End = it->End - (oldEnd - a) + inserted;
                it->Next = it->Next - (oldEnd - a) + inserted;
            }
            return true;
        }
    }
    auto endsWithBreak = [&](const Line& l) { return l.End < l.Next && BreakUnit(t[l.End]); };
    for (std::size_t stepped = 0; first > 0; ++stepped) {
        const Line& p = lines[first - 1];
        // (A break that ends right at `a` may join what comes there: a CR and an LF after it.)
        if (endsWithBreak(p) && p.Next < a)
            break;
        if (wrap && stepped == 1 && !endsWithBreak(p))
            break;
        --first;
    }
    if (first < minFirst)
        return false;
    if (!all && a >= lines.back().Next) {
        // A change past the lines laid out: those it may touch go, to be laid out when asked for.
        lines.resize(first);
        return true;
    }
    // Lay out afresh until a line starts where an old one (moved) started: from there the old
    // lines go on as they were. A change that moves every line after it gives up after a few
    // lines and leaves the rest to be laid out when asked for.
    constexpr std::size_t kMaxAfter = 64;
    LineStepper step(h, e);
    std::vector<Line> fresh;
    std::size_t keep = lines.size(), after = 0;
    bool last = false;
    for (std::size_t s = lines[first].Start;;) {
        if (s > a + inserted) {
            const std::size_t old = s - inserted + (oldEnd - a);
            auto it = std::lower_bound(lines.begin() + std::ptrdiff_t(first), lines.end(), old,
                                       [](const Line& l, std::size_t v) { return l.Start < v; });
            if (old > oldEnd && it != lines.end() && it->Start == old) {
                keep = std::size_t(it - lines.begin());
                break;
            }
            if ((it == lines.end() && !all) || ++after > kMaxAfter)
                break;
        }
        Line ln = step.From(s);
        fresh.push_back(ln);
        if ((last = step.Last(ln)))
            break;
        s = ln.Next;
    }
    if (keep < lines.size()) {
        const std::size_t from = lines[keep].Start, to = from - (oldEnd - a) + inserted;
        for (auto it = lines.begin() + std::ptrdiff_t(keep); it != lines.end(); ++it)
            *it = Line{it->Start - from + to, it->End - from + to, it->Next - from + to};
    } else {
        all = last;
    }
    // The lines laid out afresh take the place of the old ones they replace, in place, so that
    // adding at the end costs nothing for the lines before.
    lines.erase(lines.begin() + std::ptrdiff_t(first), lines.begin() + std::ptrdiff_t(keep));
    lines.insert(lines.begin() + std::ptrdiff_t(first), fresh.begin(), fresh.end());
    return true;
}

void Relayout(HWND h, Edit& e, std::size_t a, std::size_t oldEnd, std::size_t inserted)
{
    // The first line in view stays where its text went.
    if (e.Top > a)
        e.Top = e.Top >= oldEnd ? e.Top - (oldEnd - a) + inserted : a;
    if (!Multi(h)) {
        Layout(h, e);
        return;
    }
    // The isle stays as long as what its first line depends on stays: moved by a change before
    // that, laid out again in place for a change past its first lines.
    if (!e.Isle.empty()) {
        if (oldEnd < e.IsleFrom) {
            for (Line& l : e.Isle)
                l = Line{l.Start - (oldEnd - a) + inserted, l.End - (oldEnd - a) + inserted,
                         l.Next - (oldEnd - a) + inserted};
            e.IsleFrom = e.IsleFrom - (oldEnd - a) + inserted;
        } else if (e.Isle.size() < 3 || a < e.Isle[2].Start ||
                   !RelayRun(h, e, e.Isle, e.IsleAll, 2, a, oldEnd, inserted)) {
            e.Isle.clear();
            e.IsleAll = false;
        }
    }
    RelayRun(h, e, e.Lines, e.LaidAll, 0, a, oldEnd, inserted);
    JoinIsle(e);
}

int VisibleLines(HWND h, const Edit& e)
{
    RECT fmt = FormatRect(h, e);
    return std::max(1, int(fmt.Bottom - fmt.Top) / LineHeight(e.Font));
}

// The x of a line's first unit in client coordinates (alignment and horizontal scrolling).
int LineOrigin(HWND h, const Edit& e, const Measure& m, const Line& ln)
{
    RECT fmt = FormatRect(h, e);
    int avail = int(fmt.Right - fmt.Left);
    DWORD s = StyleOf(h);
    int offset = 0;
    // Only a centred or right-aligned line needs its width (a long one costs its length).
    if (s & (ES_CENTER | ES_RIGHT)) {
        const int w = m.Width(ln.Start, ln.End);
        if (w < avail)
            offset = s & ES_CENTER ? (avail - w) / 2 : avail - w;
    }
    return int(fmt.Left) + offset - e.ScrollX;
}

int XOfIndex(HWND h, const Edit& e, const Measure& m, std::size_t index)
{
    const Line ln = Offset(h, e, index, 0);
    return LineOrigin(h, e, m, ln) + m.Width(ln.Start, std::min(index, ln.End));
}

POINT PosOfIndex(HWND h, const Edit& e, const Measure& m, std::size_t index)
{
    RECT fmt = FormatRect(h, e);
    int lh = LineHeight(e.Font);
    int x = XOfIndex(h, e, m, index);
    int y = int(fmt.Top) + int(Rows(h, e, e.Top, index)) * lh;
    return POINT{x, y};
}

// The character boundary nearest to x on a line.
std::size_t IndexOnLine(HWND h, const Edit& e, const Measure& m, const Line& ln, int x)
{
    int origin = LineOrigin(h, e, m, ln);
    // The first boundary at or right of x (widths grow along the line), then the nearer of it
    // and the boundary before it.
    std::size_t lo = ln.Start, hi = ln.End;
    while (lo < hi) {
        std::size_t mid = lo + (hi - lo) / 2;
        if (origin + m.Width(ln.Start, mid) < x)
            lo = mid + 1;
        else
            hi = mid;
    }
    std::size_t after = lo;
    if (after < ln.End && after > ln.Start && IsLow(e.Text[after]))
        ++after;
    std::size_t before = after > ln.Start ? after - 1 : after;
    if (before > ln.Start && IsLow(e.Text[before]) && IsHigh(e.Text[before - 1]))
        --before;
    int da = std::abs(origin + m.Width(ln.Start, after) - x);
    int db = std::abs(origin + m.Width(ln.Start, before) - x);
    return db <= da && before != after ? before : after;
}

std::size_t IndexAtPoint(HWND h, const Edit& e, int x, int y)
{
    Measure m(e);
    RECT fmt = FormatRect(h, e);
    int lh = LineHeight(e.Font);
    long long row = y < fmt.Top ? -1 - (fmt.Top - y - 1) / lh : (y - fmt.Top) / lh;
    return IndexOnLine(h, e, m, Offset(h, e, e.Top, row), x);
}

void UpdateScrollBars(HWND h, Edit& e)
{
    DWORD s = StyleOf(h);
    if (!(s & ES_MULTILINE) || !(s & WS_VSCROLL))
        return;
    SCROLLINFO si;
    si.fMask = SIF_ALL | SIF_DISABLENOSCROLL;
    si.nMin = 0;
    const auto [top, count] = ScrollLines(h, e);
    si.nMax = int(count) - 1;
    si.nPage = UINT(VisibleLines(h, e));
    si.nPos = int(top);
    SetScrollInfo(h, SB_VERT, &si, TRUE);
}

void PlaceCaret(HWND h, Edit& e)
{
    if (!e.Focused)
        return;
    Measure m(e);
    POINT p = PosOfIndex(h, e, m, e.Caret);
    SetCaretPos(p.X, p.Y);
}

// Moves the first line in view by `n` lines, keeping the last page full.
void ScrollBy(HWND h, Edit& e, long long n)
{
    const int vis = VisibleLines(h, e);
    e.Top = Offset(h, e, e.Top, n).Start;
    const Run r = Around(h, e, e.Top, 0, std::size_t(vis));
    if (r.ToEnd && r.Lines.size() - r.At < std::size_t(vis))
        e.Top = Offset(h, e, e.Text.size(), 1 - vis).Start;
}

// Scrolls so that the caret is in view.
void ScrollToCaret(HWND h, Edit& e)
{
    Measure m(e);
    RECT fmt = FormatRect(h, e);
    int avail = std::max(1, int(fmt.Right - fmt.Left));
    if (Multi(h)) {
        const int vis = VisibleLines(h, e);
        e.Top = Offset(h, e, e.Top, 0).Start;
        const std::optional<long long> rows = RowsNear(h, e, e.Top, e.Caret, std::size_t(vis));
        if (rows ? *rows < 0 : e.Caret < e.Top)
            e.Top = Offset(h, e, e.Caret, 0).Start;
        else if (!rows || *rows >= vis)
            e.Top = Offset(h, e, e.Caret, 1 - vis).Start;
        // A shrunk text leaves no empty page below its last line.
        ScrollBy(h, e, 0);
    }
    if (WrapsLines(h)) {
        e.ScrollX = 0;
    } else {
        const Line ln = Offset(h, e, e.Caret, 0);
        int x = m.Width(ln.Start, std::min(e.Caret, ln.End));
        if (x - e.ScrollX >= avail)
            e.ScrollX = x - avail + std::max(1, avail / 4);
        else if (x < e.ScrollX)
            e.ScrollX = std::max(0, x - avail / 4);
        // A single line scrolled leaves no room empty past its end (and shows whole from its start
        // once it fits). Unscrolled, its width is not needed: the caret is in view.
        if (!Multi(h) && e.ScrollX > 0)
            e.ScrollX = std::clamp(e.ScrollX, 0, std::max(0, m.Width(ln.Start, ln.End) - avail + 1));
    }
    UpdateScrollBars(h, e);
    PlaceCaret(h, e);
}

// After the text or the styles changed (`geometry` false), or only the font or the room the
// lines have: lines that do not wrap stay as they are.
void Refresh(HWND h, Edit& e, bool geometry = false)
{
    if (!geometry || WrapsLines(h))
        Layout(h, e);
    ScrollToCaret(h, e);
    InvalidateRect(h, nullptr, FALSE);
}

// ---- Text changes -------------------------------------------------------------------------

std::size_t Units(HWND h, const std::u16string& s, std::size_t from, std::size_t to)
{
    if (IsWindowUnicode(h))
        return to - from;
    return ByteOffsetOf(s, to) - ByteOffsetOf(s, from);
}

// Positions of the edit's own text in the window's units, and back (as PosOut and PosIn).
LRESULT PosOut(HWND h, const Edit& e, std::size_t i)
{
    return IsWindowUnicode(h) ? LRESULT(std::min(i, e.Text.size())) : LRESULT(e.Bytes.OffsetOf(e.Text, i));
}

std::size_t PosIn(HWND h, const Edit& e, long long pos)
{
    if (pos <= 0 || IsWindowUnicode(h))
        return stdctl::PosIn(h, e.Text, pos);
    return e.Bytes.IndexOf(e.Text, std::size_t(pos));
}

std::u16string ApplyCase(HWND h, std::u16string s)
{
    DWORD st = StyleOf(h);
    if (st & ES_UPPERCASE)
        return WideUpperCase(s);
    if (st & ES_LOWERCASE)
        return WideLowerCase(s);
    return s;
}

void SnapshotUndo(Edit& e)
{
    e.CanUndo = true;
    e.UndoText = e.Text;
    e.UndoAnchor = e.Anchor;
    e.UndoCaret = e.Caret;
}

void SendChange(HWND h)
{
    Notify(h, EN_UPDATE);
    if (IsWindow(h))
        Notify(h, EN_CHANGE);
}

// Replaces the selection by text as the user's edit: limited, undoable, marks the edit
// modified and notifies. Returns false when nothing changed.
bool Replace(HWND h, Edit& e, std::u16string ins, bool typing, bool canUndo = true)
{
    ins = ApplyCase(h, std::move(ins));
    std::size_t a = SelStart(e), b = SelEnd(e);
    std::size_t have = std::size_t(PosOut(h, e, e.Text.size()) - PosOut(h, e, b) + PosOut(h, e, a));
    std::size_t room = e.Limit > have ? e.Limit - have : 0;
    bool truncated = false;
    if (Units(h, ins, 0, ins.size()) > room) {
        std::size_t n = IsWindowUnicode(h) ? room : UnitIndexOf(ins, room);
        if (n > 0 && n < ins.size() && IsLow(ins[n]))
            --n;
        ins.resize(n);
        truncated = true;
    }
    if (ins.empty() && a == b) {
        if (truncated)
            Notify(h, EN_MAXTEXT);
        return false;
    }
    if (canUndo) {
        if (!(typing && e.Typing && e.TypingEnd == a && a == b))
            SnapshotUndo(e);
    }
    ChangeText(e, a, b, ins);
    e.Caret = e.Anchor = a + ins.size();
    e.Typing = typing;
    e.TypingEnd = e.Caret;
    e.Modified = true;
    Relayout(h, e, a, b, ins.size());
    ScrollToCaret(h, e);
    InvalidateRect(h, nullptr, FALSE);
    SendChange(h);
    if (truncated && IsWindow(h))
        Notify(h, EN_MAXTEXT);
    return true;
}

std::size_t PrevBoundary(const Edit& e, std::size_t i)
{
    if (i == 0)
        return 0;
    --i;
    if (i > 0 && IsLow(e.Text[i]) && IsHigh(e.Text[i - 1]))
        --i;
    else if (i > 0 && e.Text[i] == u'\n' && e.Text[i - 1] == u'\r')
        --i;
    return i;
}

std::size_t NextBoundary(const Edit& e, std::size_t i)
{
    if (i >= e.Text.size())
        return e.Text.size();
    if (IsHigh(e.Text[i]) && i + 1 < e.Text.size() && IsLow(e.Text[i + 1]))
        return i + 2;
    if (e.Text[i] == u'\r' && i + 1 < e.Text.size() && e.Text[i + 1] == u'\n')
        return i + 2;
    return i + 1;
}

std::size_t WordLeft(const Edit& e, std::size_t i)
{
    while (i > 0 && IsSpaceUnit(e.Text[i - 1]))
        --i;
    while (i > 0 && !IsSpaceUnit(e.Text[i - 1]))
        --i;
    return i;
}

std::size_t WordRight(const Edit& e, std::size_t i)
{
    while (i < e.Text.size() && !IsSpaceUnit(e.Text[i]))
        ++i;
    while (i < e.Text.size() && IsSpaceUnit(e.Text[i]))
        ++i;
    return i;
}

void MoveCaret(HWND h, Edit& e, std::size_t to, bool extend)
{
    e.Caret = to;
    if (!extend)
        e.Anchor = to;
    e.Typing = false;
    ScrollToCaret(h, e);
    InvalidateRect(h, nullptr, FALSE);
}

// ---- Clipboard -----------------------------------------------------------------------------

void CopySelection(HWND h, Edit& e)
{
    if (e.PasswordChar || SelStart(e) == SelEnd(e))
        return;
    std::u16string s = e.Text.substr(SelStart(e), SelEnd(e) - SelStart(e));
    if (!OpenClipboard(h))
        return;
    EmptyClipboard();
    HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE, (s.size() + 1) * sizeof(char16_t));
    if (mem) {
        auto* p = static_cast<char16_t*>(GlobalLock(mem));
        std::memcpy(p, s.c_str(), (s.size() + 1) * sizeof(char16_t));
        GlobalUnlock(mem);
        if (!SetClipboardData(CF_UNICODETEXT, mem))
            GlobalFree(mem);
    }
    CloseClipboard();
}

std::u16string ClipboardText(HWND h)
{
    std::u16string s;
    if (!OpenClipboard(h))
        return s;
    if (HANDLE d = GetClipboardData(CF_UNICODETEXT)) {
        auto mem = static_cast<HGLOBAL>(d);
        std::size_t units = GlobalSize(mem) / sizeof(char16_t);
        if (auto* p = static_cast<const char16_t*>(GlobalLock(mem))) {
            std::size_t n = 0;
            while (n < units && p[n])
                ++n;
            s.assign(p, n);
            GlobalUnlock(mem);
        }
    }
    CloseClipboard();
    return s;
}

// ---- Painting ------------------------------------------------------------------------------

void Paint(HWND h, Edit& e, HDC dc)
{
    bool enabled = IsWindowEnabled(h);
    bool readOnly = StyleOf(h) & ES_READONLY;
    UINT msg = (!enabled || readOnly) ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT;
    HBRUSH back =
        ControlColor(h, msg, dc, COLOR_WINDOWTEXT, (!enabled || readOnly) ? COLOR_BTNFACE : COLOR_WINDOW);
    COLORREF text = enabled ? GetTextColor(dc) : GetSysColor(COLOR_GRAYTEXT);
    RECT client;
    GetClientRect(h, &client);
    FillRect(dc, &client, back);

    int saved = SaveDC(dc);
    HGDIOBJ oldFont = SelectObject(dc, FontOr(e.Font));
    SetBkMode(dc, TRANSPARENT);
    RECT fmt = FormatRect(h, e);
    IntersectClipRect(dc, fmt.Left, fmt.Top, fmt.Right, fmt.Bottom);
    Measure m(e);
    int lh = LineHeight(e.Font);
    bool showSel = (e.Focused || (StyleOf(h) & ES_NOHIDESEL)) && SelStart(e) != SelEnd(e);
    std::size_t sa = SelStart(e), sb = SelEnd(e);
    auto draw = [&](int x, int y, std::size_t from, std::size_t to) {
        if (to <= from)
            return;
        if (e.PasswordChar) {
            std::u16string stars;
            for (std::size_t i = from; i < to; ++i)
                if (!IsLow(e.Text[i]))
                    stars.push_back(e.PasswordChar);
            TextOutW(dc, x, y, stars.data(), int(stars.size()));
        } else {
            TextOutW(dc, x, y, e.Text.data() + from, int(to - from));
        }
    };
    // A long run is drawn from the character at the left edge to the one past the right edge (its
    // characters placed by their widths, as the caret is): what lies outside is clipped anyway,
    // and laying it out would cost time in proportion to the whole line.
    auto drawVisible = [&](int x, int y, std::size_t from, std::size_t to) {
        if (to - from > Measure::kExactRun && !e.PasswordChar) {
            m.Advance(to);
            const std::vector<int>& a = e.Advances;
            auto at = [&](std::size_t i) { return a.begin() + std::ptrdiff_t(i); };
            // The first character whose right edge reaches the left edge, and the first one
            // that starts at or past the right edge.
            const int base = a[from];
            const std::size_t first =
                std::size_t(std::lower_bound(at(from + 1), at(to + 1), int(fmt.Left) - x + base) -
                            a.begin()) -
                1;
            x += a[first] - base;
            from = first;
            std::size_t end =
                std::size_t(std::lower_bound(at(from), at(to + 1), int(fmt.Right) - x + a[from]) - a.begin());
            end = std::min(end, to);
            if (end < to && IsLow(e.Text[end]))
                ++end;
            to = end;
        }
        draw(x, y, from, to);
    };
    const std::size_t rows = std::size_t(std::max(0, int(fmt.Bottom - fmt.Top)) / lh + 1);
    const Run run = Around(h, e, e.Top, 0, rows);
    const std::vector<Line> shown(run.Lines.begin() + std::ptrdiff_t(run.At),
                                  run.Lines.begin() +
                                      std::ptrdiff_t(std::min(run.Lines.size(), run.At + rows)));
    for (std::size_t li = 0; li < shown.size(); ++li) {
        int y = int(fmt.Top) + int(li) * lh;
        if (y >= fmt.Bottom)
            break;
        const Line ln = shown[li];
        int x0 = LineOrigin(h, e, m, ln);
        SetTextColor(dc, text);
        drawVisible(x0, y, ln.Start, ln.End);
        if (showSel && sa < ln.Next && sb > ln.Start) {
            std::size_t a = std::max(sa, ln.Start), b = std::min(sb, ln.End);
            int xa = x0 + m.Width(ln.Start, a);
            int xb = x0 + m.Width(ln.Start, b);
            if (sb > ln.End && ln.Next > ln.End)
                xb += m.Width(0, 0) + 4; // the selected line break shows as a little block
            RECT r{xa, y, xb, y + lh};
            HBRUSH hb = GetSysColorBrush(COLOR_HIGHLIGHT);
            FillRect(dc, &r, hb);
            SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
            drawVisible(xa, y, a, b);
        }
    }
    SelectObject(dc, oldFont);
    RestoreDC(dc, saved);
}

// ---- Messages ------------------------------------------------------------------------------

LRESULT OnKeyDown(HWND h, Edit& e, WPARAM vk)
{
    bool shift = GetKeyState(VK_SHIFT) < 0;
    bool ctrl = GetKeyState(VK_CONTROL) < 0;
    bool multi = Multi(h);
    bool sel = SelStart(e) != SelEnd(e);
    if (SendEditKeyCommand(h, vk, ctrl, shift))
        return 0;
    switch (vk) {
    case VK_LEFT:
    case VK_UP:
        if (vk == VK_UP && multi) {
            Measure m(e);
            const Line up = Offset(h, e, e.Caret, -1);
            if (up.Start != Offset(h, e, e.Caret, 0).Start)
                MoveCaret(h, e, IndexOnLine(h, e, m, up, XOfIndex(h, e, m, e.Caret)), shift);
            else if (!shift)
                MoveCaret(h, e, e.Caret, false);
        } else if (ctrl) {
            MoveCaret(h, e, WordLeft(e, e.Caret), shift);
        } else if (sel && !shift) {
            MoveCaret(h, e, SelStart(e), false);
        } else {
            MoveCaret(h, e, PrevBoundary(e, e.Caret), shift);
        }
        return 0;
    case VK_RIGHT:
    case VK_DOWN:
        if (vk == VK_DOWN && multi) {
            Measure m(e);
            const Line down = Offset(h, e, e.Caret, 1);
            if (down.Start != Offset(h, e, e.Caret, 0).Start)
                MoveCaret(h, e, IndexOnLine(h, e, m, down, XOfIndex(h, e, m, e.Caret)), shift);
            else if (!shift)
                MoveCaret(h, e, e.Caret, false);
        } else if (ctrl) {
            MoveCaret(h, e, WordRight(e, e.Caret), shift);
        } else if (sel && !shift) {
            MoveCaret(h, e, SelEnd(e), false);
        } else {
            MoveCaret(h, e, NextBoundary(e, e.Caret), shift);
        }
        return 0;
    case VK_HOME:
        MoveCaret(h, e, (ctrl || !multi) ? 0 : Offset(h, e, e.Caret, 0).Start, shift);
        return 0;
    case VK_END:
        MoveCaret(h, e, (ctrl || !multi) ? e.Text.size() : Offset(h, e, e.Caret, 0).End, shift);
        return 0;
    case VK_PRIOR:
    case VK_NEXT:
        if (multi) {
            Measure m(e);
            int x = XOfIndex(h, e, m, e.Caret);
            const Line to = Offset(h, e, e.Caret, (vk == VK_NEXT ? 1 : -1) * VisibleLines(h, e));
            MoveCaret(h, e, IndexOnLine(h, e, m, to, x), shift);
        }
        return 0;
    case VK_DELETE:
        if (!(StyleOf(h) & ES_READONLY)) {
            if (!sel)
                e.Caret = NextBoundary(e, e.Caret);
            Replace(h, e, u"", false);
        }
        return 0;
    default:
        return 0;
    }
}

// What ends a line for the text drawing, the RTF writer and the programs the text goes on to
// (CR, LF, vertical tab, form feed, NEXT LINE, LINE SEPARATOR, PARAGRAPH SEPARATOR): none of them
// enters a one-line edit, typed or pasted; a paste keeps what stands before the first.
constexpr char16_t OneLineEnds[] = u"\r\n\v\f\u0085\u2028\u2029";

LRESULT OnChar(HWND h, Edit& e, WPARAM wParam)
{
    char16_t c = char16_t(wParam);
    bool multi = Multi(h);
    if (SendEditCharCommand(h, c))
        return 0;
    bool readOnly = StyleOf(h) & ES_READONLY;
    if (c == 8) {
        if (readOnly)
            return 0;
        if (SelStart(e) == SelEnd(e)) {
            e.Anchor = e.Caret;
            e.Caret = PrevBoundary(e, e.Caret);
        }
        Replace(h, e, u"", false);
        return 0;
    }
    std::u16string ins;
    if (c == 13 || c == 10) {
        if (!multi)
            return 0;
        ins = u"\r\n";
    } else if (c == 9) {
        if (!multi)
            return 0;
        ins = u"\t";
    } else if (c < 32 || c == 127) {
        return 0;
    } else if (!multi && std::u16string_view(OneLineEnds).find(c) != std::u16string_view::npos) {
        return 0;
    } else if (IsHigh(c)) {
        e.PendingHigh = c;
        return 0;
    } else if (IsLow(c)) {
        if (!e.PendingHigh)
            return 0; // half a character is no character
        ins = {e.PendingHigh, c};
        e.PendingHigh = 0;
    } else {
        ins = std::u16string(1, c);
    }
    if (readOnly) {
        MessageBeep(0);
        return 0;
    }
    if ((StyleOf(h) & ES_NUMBER) && !(ins.size() == 1 && ins[0] >= u'0' && ins[0] <= u'9')) {
        MessageBeep(0);
        return 0;
    }
    Replace(h, e, ins, true);
    return 0;
}

void SetSelection(HWND h, Edit& e, long long start, long long end)
{
    if (start == -1) {
        e.Anchor = e.Caret; // the selection goes, the caret stays
    } else {
        std::size_t len = e.Text.size();
        std::size_t a = start < 0 ? len : PosIn(h, e, start);
        std::size_t b = end < 0 ? len : PosIn(h, e, end);
        e.Anchor = a;
        e.Caret = b;
    }
    e.Typing = false;
    ScrollToCaret(h, e);
    InvalidateRect(h, nullptr, FALSE);
}

void SetFullText(HWND h, Edit& e, std::u16string s)
{
    e.Text = ApplyCase(h, std::move(s));
    TextReplaced(e);
    e.Anchor = e.Caret = 0;
    e.ScrollX = 0;
    e.Top = 0;
    e.Modified = false;
    e.CanUndo = false;
    e.Typing = false;
    Refresh(h, e);
}

LRESULT OnGetLine(HWND h, Edit& e, WPARAM line, LPARAM buffer)
{
    if (!buffer)
        return 0;
    LayLines(h, e, std::size_t(std::min<WPARAM>(line, e.Text.size() + 1)) + 1);
    if (line >= e.Lines.size())
        return 0;
    // The buffer's first word holds its capacity in the window's units.
    WORD capacity;
    std::memcpy(&capacity, reinterpret_cast<void*>(buffer), sizeof capacity);
    const Line ln = e.Lines[line];
    return CopyTextOut(h, e.Text.substr(ln.Start, ln.End - ln.Start), buffer, capacity, false);
}

} // namespace

} // namespace stdctl

UINT EditHardLineMessage()
{
    static UINT m = RegisterWindowMessage("EditHardLine");
    return m;
}

namespace stdctl {

namespace {

LRESULT HardLine(HWND h, const Edit& e, WPARAM which, LPARAM text)
{
    const std::u16string& t = e.Text;
    if (which == WPARAM(-2))
        return !t.empty() && (t.back() == u'\r' || t.back() == u'\n');
    if (which == WPARAM(-1)) {
        // One line more than breaks, but for the empty line after a break at the very end.
        const bool open = !t.empty() && (t.back() == u'\r' || t.back() == u'\n');
        return t.empty() ? 0 : LRESULT(e.Breaks + 1 - (open ? 1 : 0));
    }
    // Hard lines are found from the breaks in the text; they need no layout.
    std::size_t start = 0;
    for (std::size_t n = 0; n < which; ++n) {
        while (start < t.size() && !BreakUnit(t[start]))
            ++start;
        if (start >= t.size())
            return -1;
        start += (t[start] == u'\r' && start + 1 < t.size() && t[start + 1] == u'\n') ? 2 : 1;
        if (start >= t.size())
            return -1; // the empty line after a break at the end
    }
    if (text) {
        std::size_t end = start;
        while (end < t.size() && !BreakUnit(t[end]))
            ++end;
        *reinterpret_cast<std::u16string*>(text) = t.substr(start, end - start);
    }
    return PosOut(h, e, start);
}

} // namespace

LRESULT EditProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_NCCREATE) {
        Edit* e = Edits().Make(h);
        auto* cs = reinterpret_cast<const CREATESTRUCT*>(lParam);
        if (cs) {
            e->Text = TextArg(h, reinterpret_cast<LPARAM>(cs->lpszName));
            e->InCombo = cs->hwndParent && IsComboBox(cs->hwndParent);
            if (cs->style & ES_PASSWORD)
                e->PasswordChar = u'*';
        }
        e->Text = ApplyCase(h, e->Text);
        TextReplaced(*e);
        Layout(h, *e);
        return DefWindowProc(h, msg, wParam, lParam);
    }
    Edit* ep = Edits().Find(h);
    if (!ep)
        return DefWindowProc(h, msg, wParam, lParam);
    Edit& e = *ep;
    if (msg == WM_KEYDOWN || msg == WM_LBUTTONDOWN || msg == WM_KILLFOCUS || msg == WM_NCDESTROY ||
        msg == EM_HIDEBALLOONTIP)
        HideEditBalloon(h); // the balloon goes at the next key or click
    if (msg == EM_SHOWBALLOONTIP)
        return ShowEditBalloon(h, reinterpret_cast<const EDITBALLOONTIP*>(lParam),
                               PosOfIndex(h, e, Measure(e), e.Caret));
    if (msg == EditHardLineMessage())
        return Multi(h) ? HardLine(h, e, wParam, lParam) : -1;
    switch (msg) {
    case WM_NCDESTROY:
        Edits().Drop(h);
        return DefWindowProc(h, msg, wParam, lParam);
    case WM_CREATE:
        Refresh(h, e);
        return 0;
    case WM_SIZE:
        Refresh(h, e, true);
        return 0;
    case WM_STYLECHANGED:
        Refresh(h, e);
        return 0;
    case WM_ENABLE:
        InvalidateRect(h, nullptr, FALSE);
        return 0;
    case WM_SETFONT:
        e.Font = reinterpret_cast<HFONT>(wParam);
        if (WrapsLines(h))
            Layout(h, e);
        if (e.Focused) {
            CreateCaret(h, nullptr, 1, LineHeight(e.Font));
            ShowCaret(h);
        }
        ScrollToCaret(h, e);
        if (LOWORD(lParam))
            InvalidateRect(h, nullptr, FALSE);
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(e.Font);
    case WM_SETTEXT: {
        SetFullText(h, e, TextArg(h, lParam));
        // Only a single-line edit of its own reports a programmatic change; a multi-line edit and
        // a combo box's edit stay silent (their owners notify for themselves).
        if (!Multi(h) && !e.InCombo)
            SendChange(h);
        return TRUE;
    }
    case WM_GETTEXT:
        return wParam ? CopyTextOut(h, e.Text, lParam, (long long)wParam, true) : 0;
    case WM_GETTEXTLENGTH:
        return PosOut(h, e, e.Text.size());
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT:
    case WM_PRINTCLIENT: {
        PaintScope ps(h, wParam);
        Paint(h, e, ps.Dc);
        return 0;
    }
    case WM_SETFOCUS:
        e.Focused = true;
        CreateCaret(h, nullptr, 1, LineHeight(e.Font));
        PlaceCaret(h, e);
        ShowCaret(h);
        InvalidateRect(h, nullptr, FALSE);
        Notify(h, EN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        e.Focused = false;
        e.Typing = false;
        DestroyCaret();
        InvalidateRect(h, nullptr, FALSE);
        Notify(h, EN_KILLFOCUS);
        return 0;
    case WM_GETDLGCODE: {
        LRESULT code = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
        if (Multi(h))
            code |= DLGC_WANTALLKEYS;
        return code;
    }
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: {
        bool alt = (lParam & KF_ALTDOWN_BIT) != 0;
        if (e.InCombo) {
            bool comboKey = wParam == VK_UP || wParam == VK_DOWN || wParam == VK_PRIOR || wParam == VK_NEXT ||
                            wParam == VK_F4 || wParam == VK_RETURN || wParam == VK_ESCAPE;
            if (comboKey && SendMessage(GetParent(h), ComboEditKeyMessage(), wParam, lParam))
                return 0;
            if (!(ep = Edits().Find(h)))
                return 0;
        }
        if (msg == WM_SYSKEYDOWN || alt)
            return DefWindowProc(h, msg, wParam, lParam);
        return OnKeyDown(h, e, wParam);
    }
    case WM_CHAR:
        return OnChar(h, e, wParam);
    case WM_LBUTTONDOWN: {
        if (GetFocus() != h)
            SetFocus(h);
        if (!IsWindow(h) || !(ep = Edits().Find(h)))
            return 0;
        std::size_t at = IndexAtPoint(h, e, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        MoveCaret(h, e, at, (wParam & MK_SHIFT) != 0);
        e.Tracking = true;
        SetCapture(h);
        return 0;
    }
    case WM_MOUSEMOVE:
        if (e.Tracking && (wParam & MK_LBUTTON)) {
            std::size_t at = IndexAtPoint(h, e, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
            if (at != e.Caret)
                MoveCaret(h, e, at, true);
        }
        return 0;
    case WM_LBUTTONUP:
        if (e.Tracking) {
            e.Tracking = false;
            if (GetCapture() == h)
                ReleaseCapture();
        }
        return 0;
    case WM_CAPTURECHANGED:
        e.Tracking = false;
        return 0;
    case WM_LBUTTONDBLCLK: {
        std::size_t at = IndexAtPoint(h, e, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        std::size_t a = at, b = at;
        while (a > 0 && !IsSpaceUnit(e.Text[a - 1]))
            --a;
        while (b < e.Text.size() && !IsSpaceUnit(e.Text[b]))
            ++b;
        e.Anchor = a;
        MoveCaret(h, e, b, true);
        return 0;
    }
    case WM_MOUSEWHEEL:
        if (Multi(h)) {
            int lines = -GET_WHEEL_DELTA_WPARAM(wParam) / WHEEL_DELTA * 3;
            SendMessage(h, EM_LINESCROLL, 0, lines);
            return 0;
        }
        return DefWindowProc(h, msg, wParam, lParam);
    case WM_VSCROLL: {
        int vis = VisibleLines(h, e);
        // Lines to scroll by; the thumb and the ends go to a line's number.
        long long by = 0;
        switch (LOWORD(wParam)) {
        case SB_LINEUP:
            by = -1;
            break;
        case SB_LINEDOWN:
            by = 1;
            break;
        case SB_PAGEUP:
            by = -vis;
            break;
        case SB_PAGEDOWN:
            by = vis;
            break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION:
            by = (long long)HIWORD(wParam) - (long long)LineOf(h, e, e.Top);
            break;
        case SB_TOP:
            by = -(long long)LineOf(h, e, e.Top);
            break;
        case SB_BOTTOM:
            by = (long long)LineCount(h, e) - (long long)LineOf(h, e, e.Top);
            break;
        default:
            return 0;
        }
        SendMessage(h, EM_LINESCROLL, 0, LPARAM(by));
        return 0;
    }
    case WM_CUT:
        if (e.PasswordChar || (StyleOf(h) & ES_READONLY) || SelStart(e) == SelEnd(e))
            return 0;
        CopySelection(h, e);
        Replace(h, e, u"", false);
        return 0;
    case WM_COPY:
        CopySelection(h, e);
        return 0;
    case WM_PASTE: {
        if (StyleOf(h) & ES_READONLY)
            return 0;
        std::u16string s = ClipboardText(h);
        // Reading another program's clipboard runs the message loop: the box may be gone.
        if (!IsWindow(h) || Edits().Find(h) != ep)
            return 0;
        if (!Multi(h)) {
            std::size_t cut = s.find_first_of(OneLineEnds);
            if (cut != std::u16string::npos)
                s.resize(cut);
        }
        if (!s.empty())
            Replace(h, e, s, false);
        return 0;
    }
    case WM_CLEAR:
        if (!(StyleOf(h) & ES_READONLY) && SelStart(e) != SelEnd(e))
            Replace(h, e, u"", false);
        return 0;
    case WM_UNDO:
    case EM_UNDO: {
        if (!e.CanUndo || (StyleOf(h) & ES_READONLY))
            return FALSE;
        std::swap(e.Text, e.UndoText);
        TextReplaced(e);
        std::swap(e.Anchor, e.UndoAnchor);
        std::swap(e.Caret, e.UndoCaret);
        e.Anchor = std::min(e.Anchor, e.Text.size());
        e.Caret = std::min(e.Caret, e.Text.size());
        e.Typing = false;
        e.Modified = true;
        Refresh(h, e);
        SendChange(h);
        return TRUE;
    }
    case EM_CANUNDO:
        return e.CanUndo ? TRUE : FALSE;
    case EM_EMPTYUNDOBUFFER:
        e.CanUndo = false;
        e.Typing = false;
        return 0;
    case EM_GETSEL: {
        LRESULT a = PosOut(h, e, SelStart(e)), b = PosOut(h, e, SelEnd(e));
        if (wParam)
            *reinterpret_cast<DWORD*>(wParam) = DWORD(a);
        if (lParam)
            *reinterpret_cast<DWORD*>(lParam) = DWORD(b);
        if (a > 0xFFFF || b > 0xFFFF)
            return -1;
        return MAKELRESULT(int(a), int(b));
    }
    case EM_SETSEL:
        SetSelection(h, e, (long long)(LONG)wParam, (long long)(LONG)lParam);
        return 0;
    case EM_REPLACESEL:
        Replace(h, e, TextArg(h, lParam), false, wParam != 0);
        return 0;
    case EM_GETMODIFY:
        return e.Modified ? TRUE : FALSE;
    case EM_SETMODIFY:
        e.Modified = wParam != 0;
        return 0;
    case EM_LIMITTEXT:
        e.Limit = wParam == 0 ? kMaxLimit : std::min<std::size_t>(wParam, kMaxLimit);
        return 0;
    case EM_GETLIMITTEXT:
        return LRESULT(e.Limit);
    case EM_SETREADONLY: {
        DWORD s = StyleOf(h);
        SetWindowLong(h, GWL_STYLE, LONG(wParam ? (s | ES_READONLY) : (s & ~DWORD(ES_READONLY))));
        InvalidateRect(h, nullptr, FALSE);
        return TRUE;
    }
    case EM_SETPASSWORDCHAR: {
        if (Multi(h))
            return 0;
        e.PasswordChar = char16_t(wParam);
        DWORD s = StyleOf(h);
        SetWindowLong(h, GWL_STYLE, LONG(wParam ? (s | ES_PASSWORD) : (s & ~DWORD(ES_PASSWORD))));
        if ((ep = Edits().Find(h)) != nullptr)
            Refresh(h, *ep);
        return 0;
    }
    case EM_GETPASSWORDCHAR:
        return LRESULT(e.PasswordChar);
    case EM_GETRECT:
        if (lParam)
            *reinterpret_cast<RECT*>(lParam) = FormatRect(h, e);
        return 0;
    case EM_SETRECT:
    case EM_SETRECTNP:
        if (lParam) {
            e.Fmt = *reinterpret_cast<const RECT*>(lParam);
            e.RectSet = true;
        } else {
            e.RectSet = false;
        }
        if (WrapsLines(h))
            Layout(h, e);
        ScrollToCaret(h, e);
        if (msg == EM_SETRECT)
            InvalidateRect(h, nullptr, FALSE);
        return 0;
    case EM_SETMARGINS: {
        int left = SHORT(LOWORD(lParam)), right = SHORT(HIWORD(lParam));
        if (wParam & EC_LEFTMARGIN)
            e.LeftMargin = LOWORD(lParam) == EC_USEFONTINFO ? 2 : std::max(0, left);
        if (wParam & EC_RIGHTMARGIN)
            e.RightMargin = HIWORD(lParam) == EC_USEFONTINFO ? 2 : std::max(0, right);
        Refresh(h, e, true);
        return 0;
    }
    case EM_GETMARGINS:
        return MAKELRESULT(e.LeftMargin, e.RightMargin);
    case EM_CHARFROMPOS: {
        int x = GET_X_LPARAM(lParam), y = GET_Y_LPARAM(lParam);
        RECT client;
        GetClientRect(h, &client);
        if (!PtInRect(&client, POINT{x, y}))
            return -1;
        std::size_t at = IndexAtPoint(h, e, x, y);
        return MAKELRESULT(int(PosOut(h, e, at)), int(LineOf(h, e, at)));
    }
    case EM_POSFROMCHAR: {
        std::size_t len = e.Text.size();
        std::size_t at = PosIn(h, e, (long long)wParam);
        if ((long long)wParam < 0 || at >= len)
            return -1;
        Measure m(e);
        POINT p = PosOfIndex(h, e, m, at);
        return MAKELRESULT(p.X, p.Y);
    }
    case EM_GETLINECOUNT:
        return LRESULT(LineCount(h, e));
    case EM_LINEINDEX: {
        long long line = (long long)(LONG)wParam;
        std::size_t li = line < 0 ? LineOf(h, e, e.Caret) : std::size_t(line);
        LayLines(h, e, std::min(li, e.Text.size() + 1) + 1);
        if (li >= e.Lines.size())
            return -1;
        return PosOut(h, e, e.Lines[li].Start);
    }
    case EM_LINELENGTH: {
        long long at = (long long)(LONG)wParam;
        const Line ln = Offset(h, e, at < 0 ? e.Caret : PosIn(h, e, at), 0);
        return PosOut(h, e, ln.End) - PosOut(h, e, ln.Start);
    }
    case EM_LINEFROMCHAR: {
        long long at = (long long)(LONG)wParam;
        return LRESULT(LineOf(h, e, at < 0 ? e.Caret : PosIn(h, e, at)));
    }
    case EM_GETLINE:
        return OnGetLine(h, e, wParam, lParam);
    case EM_GETFIRSTVISIBLELINE:
        return Multi(h) ? LRESULT(LineOf(h, e, e.Top)) : 0;
    case EM_LINESCROLL: {
        if (!Multi(h))
            return FALSE;
        ScrollBy(h, e, (LONG)lParam);
        if (!WrapsLines(h))
            e.ScrollX = std::max(0, e.ScrollX + int((LONG)wParam) * 8);
        UpdateScrollBars(h, e);
        PlaceCaret(h, e);
        InvalidateRect(h, nullptr, FALSE);
        return TRUE;
    }
    case EM_SCROLL: {
        if (!Multi(h))
            return FALSE;
        const std::size_t before = e.Top;
        int vis = VisibleLines(h, e);
        int d = wParam == SB_LINEUP     ? -1
                : wParam == SB_LINEDOWN ? 1
                : wParam == SB_PAGEUP   ? -vis
                : wParam == SB_PAGEDOWN ? vis
                                        : 0;
        SendMessage(h, EM_LINESCROLL, 0, d);
        return MAKELRESULT(int(Rows(h, e, before, e.Top)), TRUE);
    }
    case EM_SCROLLCARET:
        ScrollToCaret(h, e);
        InvalidateRect(h, nullptr, FALSE);
        return TRUE;
    case EM_SETTABSTOPS:
    case EM_FMTLINES:
        return TRUE;
    default:
        return DefWindowProc(h, msg, wParam, lParam);
    }
}

} // namespace stdctl
