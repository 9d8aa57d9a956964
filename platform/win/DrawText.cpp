// DrawText and DrawTextEx: prefixes, line breaks, word wrapping, tabs, ellipses, alignment,
// measuring (DT_CALCRECT) and clipping.

#include "platform/win/MetafileRecording.h"
#include "platform/win/TextInternal.h"

#include "platform/rtl/Strings.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace gdi {

namespace {

struct Line {
    std::string Text;
    int Underline = -1; // byte index in Text
    int UnderlineLength = 0;
    double Width = 0;
};

// Bytes of the character at i, read by the runtime's codec: a lead byte whose continuation bytes
// are missing or wrong is a character of one byte.
size_t CharLength(const std::string& s, size_t i)
{
    size_t next = i;
    NextUtf8Char(s, next);
    return next - i;
}

// Removes "&" prefixes: "&&" is a literal "&", "&x" underlines x.
std::string StripPrefixes(const std::string& in, int& underline, int& underlineLength)
{
    std::string out;
    underline = -1;
    underlineLength = 0;
    for (size_t i = 0; i < in.size(); ++i) {
        if (in[i] != '&') {
            out += in[i];
            continue;
        }
        if (i + 1 < in.size() && in[i + 1] == '&') {
            out += '&';
            ++i;
            continue;
        }
        if (i + 1 < in.size() && underline < 0 && in[i + 1] != '\r' && in[i + 1] != '\n') {
            underline = int(out.size());
            underlineLength = int(CharLength(in, i + 1));
        }
    }
    return out;
}

struct Wrapper {
    const TextFont& Font;
    int TabWidth;

    double Width(const std::string& s) const
    {
        if (s.empty())
            return 0;
        if (s.find('\t') == std::string::npos)
            return TextWidth(Font, s); // the same width, shaped without a layout where it can be
        LayoutOptions o;
        o.TabWidth = TabWidth;
        return LayoutWidth(Font, NewLayout(Font, s, o).get());
    }

    // The width of the text before every character boundary of a one-line layout of `text`
    // (xs[k] at byte bytes[k]; the last is the end of the text), summed in the order of the
    // characters, so that it grows along the text whichever way its runs stand on the screen. One
    // pass over the glyph clusters, so that long texts cost time in proportion to their length; a
    // boundary inside a cluster (a combining mark) takes the cluster's start.
    void Positions(PangoLayout* layout, const std::string& text, std::vector<size_t>& bytes,
                   std::vector<double>& xs) const
    {
        std::vector<double> widths(text.size() + 1, -1);
        TOwnedLayoutIter it(pango_layout_get_iter(layout));
        do {
            int index = pango_layout_iter_get_index(it.get());
            if (index >= 0 && size_t(index) < text.size() && widths[size_t(index)] < 0) {
                PangoRectangle logical;
                pango_layout_iter_get_cluster_extents(it.get(), nullptr, &logical);
                widths[size_t(index)] = double(logical.width) / PANGO_SCALE;
            }
        } while (pango_layout_iter_next_cluster(it.get()));
        double clusterStart = 0, sum = 0;
        for (size_t i = 0;; i += CharLength(text, i)) {
            if (i >= text.size())
                clusterStart = LayoutWidth(Font, layout);
            else if (widths[i] >= 0) {
                clusterStart = sum;
                sum += widths[i];
            }
            bytes.push_back(i);
            xs.push_back(clusterStart);
            if (i >= text.size())
                break;
        }
    }

    // A line of a wrapped paragraph: bytes [Start, End) shown (spaces at the break dropped),
    // the next line starting at Next.
    struct Wrapped {
        size_t Start, End, Next;
    };

    // Breaks one paragraph into lines no wider than `limit` (a word wider than the line stays
    // whole unless `breakWords`). Spaces at a break are dropped.
    std::vector<Wrapped> WrapWhole(const std::string& text, double limit, bool breakWords) const
    {
        std::vector<Wrapped> lines;
        if (text.empty()) {
            lines.push_back({0, 0, 0});
            return lines;
        }
        LayoutOptions o;
        o.TabWidth = TabWidth;
        // Plain ASCII text that fits and ends in no blank is one line, found without the line
        // break analysis: its characters stand left to right, so no shorter piece is wider.
        if (std::all_of(text.begin(), text.end(), [](char c) { return c >= ' ' && c < 0x7F; }) &&
            text.back() != ' ' && Width(text) <= limit) {
            lines.push_back({0, text.size(), text.size()});
            return lines;
        }
        // Byte offset of each character boundary, its x position and whether a line may break there.
        std::vector<size_t> bytes;
        std::vector<double> xs;
        std::vector<bool> canBreak;
        {
            TOwnedLayout layout = NewLayout(Font, text, o);
            int nAttrs = 0;
            const PangoLogAttr* attrs = pango_layout_get_log_attrs_readonly(layout.get(), &nAttrs);
            Positions(layout.get(), text, bytes, xs);
            canBreak.resize(bytes.size());
            for (size_t ci = 0; ci < bytes.size(); ++ci)
                canBreak[ci] = int(ci) < nAttrs && attrs[ci].is_line_break;
        }
        auto isSpace = [&](size_t k) {
            return k < bytes.size() - 1 && (text[bytes[k]] == ' ' || text[bytes[k]] == '\t');
        };
        size_t start = 0, n = bytes.size() - 1; // characters 0..n-1
        while (start < n) {
            size_t lastBreak = 0, end = start;
            bool broke = false;
            for (size_t k = start + 1; k <= n; ++k) {
                // Width of start..k without trailing spaces.
                size_t e = k;
                while (e > start && isSpace(e - 1))
                    --e;
                double w = xs[e] - xs[start];
                if (w > limit && e > start) {
                    if (lastBreak > start) {
                        end = lastBreak;
                    } else if (breakWords) {
                        end = std::max(start + 1, k - 1);
                    } else {
                        // The word overflows: the line runs to the next break.
                        size_t m = k;
                        while (m < n && !canBreak[m])
                            ++m;
                        end = m;
                    }
                    broke = true;
                    break;
                }
                if (k < n && canBreak[k])
                    lastBreak = k;
            }
            if (!broke)
                end = n;
            size_t e = end;
            while (e > start && isSpace(e - 1))
                --e;
            const size_t first = start;
            start = end;
            while (start < n && isSpace(start))
                ++start;
            lines.push_back({bytes[first], bytes[e], bytes[start]});
        }
        return lines;
    }

    // The lines of a paragraph from byte `from` (a line start) on, at most `maxLines` of them;
    // `resume` becomes the start of the line after the last one given, or npos at the end of the
    // paragraph. The paragraph is laid out piece by piece, so that a long one costs time in
    // proportion to the lines asked for; a line is taken from a piece only when it ends well
    // before the piece does, where the rest of the text cannot change its break.
    std::vector<Wrapped> Wrap(const std::string& text, double limit, bool breakWords, size_t from,
                              size_t maxLines, size_t& resume) const
    {
        constexpr size_t kMargin = 64;
        std::vector<Wrapped> lines;
        resume = std::string::npos;
        if (text.empty()) {
            lines.push_back({0, 0, 0});
            return lines;
        }
        size_t piece = 4096;
        while (from < text.size() && lines.size() < maxLines) {
            size_t to = text.size();
            if (to - from > piece + kMargin) {
                to = from + piece;
                while (to < text.size() && (static_cast<unsigned char>(text[to]) & 0xC0) == 0x80)
                    ++to;
            }
            const bool whole = to == text.size();
            std::vector<Wrapped> got = WrapWhole(text.substr(from, to - from), limit, breakWords);
            size_t keep = got.size();
            if (!whole) {
                while (keep > 0 && got[keep - 1].Next + kMargin > to - from)
                    --keep;
                if (keep == 0) {
                    piece *= 2; // one line longer than the piece: a longer piece
                    continue;
                }
            }
            keep = std::min(keep, maxLines - lines.size());
            for (size_t i = 0; i < keep; ++i)
                lines.push_back({got[i].Start + from, got[i].End + from, got[i].Next + from});
            if (whole && keep == got.size())
                return lines;
            from = lines.back().Next;
        }
        if (from < text.size())
            resume = from;
        return lines;
    }
};

std::string Ellipsise(const Wrapper& w, const std::string& text, double limit, bool path)
{
    if (w.Width(text) <= limit)
        return text;
    const std::string dots = "...";
    std::string head = text, tail;
    if (path) {
        size_t sep = text.find_last_of("\\/");
        if (sep != std::string::npos) {
            head = text.substr(0, sep);
            tail = text.substr(sep);
        }
    }
    // Shorten the head until head + "..." + tail fits: the head's character positions come
    // from one layout, so the cut is found without measuring every shorter candidate; the
    // candidate is then measured as drawn (shaping across the cut may differ by a pixel).
    double fixed = w.Width(dots + tail);
    std::vector<size_t> bytes;
    std::vector<double> xs;
    if (!head.empty()) {
        LayoutOptions o;
        o.TabWidth = w.TabWidth;
        w.Positions(NewLayout(w.Font, head, o).get(), head, bytes, xs);
    }
    // Candidates keep bytes[k] of the head, k below the character count.
    size_t k = bytes.empty() ? 0 : bytes.size() - 1;
    while (k > 0 && xs[k - 1] + fixed > limit)
        --k;
    for (; k-- > 0;) {
        std::string candidate = head.substr(0, bytes[k]) + dots + tail;
        if (w.Width(candidate) <= limit)
            return candidate;
    }
    if (!tail.empty())
        return Ellipsise(w, dots + tail.substr(1), limit, false);
    return dots;
}

// Whether text may hold characters written right to left (or marks that make text run so):
// there the visual order of a line is not the order of its text. Conservative: a byte sequence
// that may start such a character counts.
bool MayRunRightToLeft(const std::string& text)
{
    for (size_t i = 0; i < text.size(); ++i) {
        const auto b = static_cast<unsigned char>(text[i]);
        if (b < 0xD6)
            continue;
        const auto b1 = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
        const auto b2 = i + 2 < text.size() ? static_cast<unsigned char>(text[i + 2]) : 0;
        if (b <= 0xDF) // U+0580..U+07FF: Hebrew, Arabic, Syriac, Thaana, N'Ko
            return true;
        if (b == 0xE0 && b1 >= 0xA0 && b1 <= 0xA3) // U+0800..U+08FF
            return true;
        if (b == 0xE2 &&
            ((b1 == 0x80 && (b2 == 0x8F || b2 == 0xAB || b2 == 0xAE)) || (b1 == 0x81 && b2 == 0xA7)))
            return true;                           // right-to-left mark, embedding, override and isolate
        if (b == 0xEF && b1 >= 0xAC && b1 <= 0xBB) // U+FB00..U+FEFF: presentation forms
            return true;
        if (b == 0xF0 && (b1 == 0x90 || b1 == 0x9E)) // U+10000..U+10FFF, U+1E000..U+1EFFF
            return true;
    }
    return false;
}

// The start of a long line that reaches past `limit` (by a margin for the shaping at the cut):
// a line drawn from the left and clipped shows nothing of the rest. Measured in pieces that
// double, so that the cost follows the part that is seen.
std::string VisibleStart(const Wrapper& w, const std::string& text, double limit)
{
    size_t n = 1024;
    while (n < text.size()) {
        size_t cut = n;
        while (cut < text.size() && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
            ++cut;
        if (cut >= text.size())
            break;
        if (w.Width(text.substr(0, cut)) > limit + 64)
            return text.substr(0, cut);
        n *= 2;
    }
    return text;
}

int DrawTextUtf8(HDC dc, const std::string& input, RECT* rect, UINT format, DRAWTEXTPARAMS* params)
{
    if (!IsLiveDC(dc) || !rect)
        return 0;
    {
        // Measuring leaves no trace in a recording.
        RecordScope rec((format & DT_CALCRECT) ? nullptr : dc, MetaOp::DrawText,
                        {rect->Left, rect->Top, rect->Right, rect->Bottom, std::int32_t(format),
                         params ? params->iTabLength : 0, params ? params->iLeftMargin : 0,
                         params ? params->iRightMargin : 0},
                        input);
    }
    // Prefixes and line breaks are looked for through the whole text.
    TextWorkDone().CharsLaidOut += std::int64_t(input.size());
    auto font = FontFor(*dc);
    double sx = std::abs(ScaleX(*dc));
    RECT d = ToDeviceRect(*dc, *rect);
    auto margin = [&](int m) { return int(std::clamp(std::lround(m * sx), -(1L << 28), 1L << 28)); };
    int leftMargin = params ? margin(params->iLeftMargin) : 0;
    int rightMargin = params ? margin(params->iRightMargin) : 0;
    double lineHeight =
        std::max(1, font->Height + ((format & DT_EXTERNALLEADING) ? font->ExternalLeading : 0));
    int tabChars = 8;
    if (format & DT_TABSTOP)
        tabChars = int((format >> 8) & 0xFF);
    if (params && params->iTabLength > 0)
        tabChars = params->iTabLength;
    int tabWidth = (format & DT_EXPANDTABS) ? std::clamp(tabChars, 1, 1000) * font->AveCharWidth : 0;
    Wrapper w{*font, tabWidth};
    double limit = double(d.Right) - d.Left - leftMargin - rightMargin;

    // Prefixes come out first, then the text splits into paragraphs at CR, LF or CR LF.
    bool prefixes = !(format & DT_NOPREFIX);
    std::string text = input;
    if (format & DT_SINGLELINE)
        text.erase(std::remove_if(text.begin(), text.end(), [](char c) { return c == '\r' || c == '\n'; }),
                   text.end());
    std::vector<std::string> paragraphs;
    for (size_t from = 0;;) {
        const size_t at = text.find_first_of("\r\n", from);
        paragraphs.push_back(text.substr(from, at == std::string::npos ? at : at - from));
        if (at == std::string::npos)
            break;
        from = at + (text[at] == '\r' && at + 1 < text.size() && text[at + 1] == '\n' ? 2 : 1);
    }
    const bool wrap = (format & DT_WORDBREAK) && !(format & DT_SINGLELINE);
    // Wrapped text that is drawn clipped shows no line below the rectangle: the lines are made
    // on demand, up to one past the last one visible (so it is known that more text follows),
    // and a long text costs time in proportion to what is seen.
    size_t wanted = std::string::npos;
    if (wrap && !(format & (DT_CALCRECT | DT_NOCLIP)))
        wanted = size_t(std::max(0.0, std::ceil((d.Bottom - d.Top) / lineHeight))) + 1;
    std::vector<Line> lines;
    size_t para = 0, paraFrom = 0;
    bool underlineUsed = false;
    std::string plain;
    int ul = -1, ulLen = 0;
    // Makes lines until there are `upTo`; false when the text has no more.
    auto pull = [&](size_t upTo) {
        while (lines.size() < upTo && para < paragraphs.size()) {
            if (paraFrom == 0) {
                ul = -1;
                ulLen = 0;
                plain = paragraphs[para];
                if (prefixes) {
                    plain = StripPrefixes(paragraphs[para], ul, ulLen);
                    if (underlineUsed || (format & DT_HIDEPREFIX))
                        ul = -1;
                    if (ul >= 0)
                        underlineUsed = true;
                }
            }
            size_t resume = std::string::npos;
            if (wrap) {
                const size_t room = upTo == std::string::npos ? upTo : upTo - lines.size();
                for (const Wrapper::Wrapped& r :
                     w.Wrap(plain, limit, format & DT_EDITCONTROL, paraFrom, room, resume)) {
                    Line l;
                    l.Text = plain.substr(r.Start, r.End - r.Start);
                    if (ul >= int(r.Start) && ul < int(r.End)) {
                        l.Underline = ul - int(r.Start);
                        l.UnderlineLength = ulLen;
                    }
                    lines.push_back(std::move(l));
                }
            } else {
                lines.push_back({plain, ul, ulLen, 0});
            }
            if (resume == std::string::npos) {
                ++para;
                paraFrom = 0;
            } else {
                paraFrom = resume;
            }
        }
        return para < paragraphs.size();
    };
    bool more = pull(wanted);
    // A long line drawn from the left edge and clipped is laid out only as far as it can be seen.
    const bool fromLeft = !(format & (DT_CENTER | DT_RIGHT | DT_RTLREADING | DT_PATH_ELLIPSIS));
    if (fromLeft && !(format & (DT_CALCRECT | DT_NOCLIP)))
        for (Line& l : lines)
            if (l.Text.size() > 1024 && !MayRunRightToLeft(l.Text)) {
                l.Text = VisibleStart(w, l.Text, limit);
                if (l.Underline + l.UnderlineLength > int(l.Text.size()))
                    l.Underline = -1;
            }

    // Ellipses: every line that is too wide, or with word wrapping the last line that fits
    // when more text follows.
    if (format & (DT_END_ELLIPSIS | DT_PATH_ELLIPSIS | DT_WORD_ELLIPSIS)) {
        bool path = format & DT_PATH_ELLIPSIS;
        if (wrap && !(format & DT_CALCRECT)) {
            size_t visible = size_t(std::max(1.0, std::floor((d.Bottom - d.Top) / lineHeight)));
            if (lines.size() > visible) {
                std::string rest;
                for (size_t i = visible - 1; i < lines.size(); ++i)
                    rest += (i > visible - 1 ? " " : "") + lines[i].Text;
                // The lines not made yet matter only while what is gathered still fits.
                while (more && w.Width(rest) <= limit) {
                    const size_t had = lines.size();
                    more = pull(had + 1);
                    if (lines.size() > had)
                        rest += " " + lines.back().Text;
                }
                lines.resize(visible);
                lines.back().Text = Ellipsise(w, rest, limit, false);
                lines.back().Underline = -1;
            }
        }
        for (Line& l : lines) {
            std::string e = Ellipsise(w, l.Text, limit, path);
            if (e != l.Text) {
                l.Text = e;
                if (l.Underline + l.UnderlineLength > int(e.size()) - 3)
                    l.Underline = -1;
            }
        }
    }
    double maxWidth = 0;
    for (Line& l : lines) {
        l.Width = w.Width(l.Text);
        maxWidth = std::max(maxWidth, l.Width);
    }
    double total = lineHeight * double(lines.size());
    bool single = format & DT_SINGLELINE;

    if (format & DT_CALCRECT) {
        // The rectangle shrinks or grows to the widest line laid out, wrapped or not: callers
        // size labels and hint windows from it.
        double width = maxWidth + leftMargin + rightMargin;
        POINT p[2] = {{d.Left, d.Top}, {d.Left + int(std::ceil(width)), d.Top + int(std::lround(total))}};
        DPtoLP(dc, p, 2);
        rect->Right = rect->Left + (p[1].X - p[0].X);
        rect->Bottom = rect->Top + (p[1].Y - p[0].Y);
        if (params)
            params->uiLengthDrawn = UINT(input.size());
        return ToLogicalHeight(*dc, total);
    }

    double y = d.Top;
    if (single && (format & DT_VCENTER))
        y = d.Top + std::floor(((d.Bottom - d.Top) - lineHeight) / 2);
    else if (single && (format & DT_BOTTOM))
        y = d.Bottom - lineHeight;
    Region clip(d);
    bool opaque = dc->S.BkMode == OPAQUE;
    for (const Line& l : lines) {
        if ((format & DT_EDITCONTROL) && y + lineHeight > d.Bottom && y > d.Top && !(format & DT_NOCLIP))
            break; // a partly visible last line is left out
        double x = d.Left + leftMargin;
        if (format & DT_CENTER)
            x = d.Left + leftMargin + std::floor((limit - l.Width) / 2);
        else if (format & DT_RIGHT)
            x = d.Right - rightMargin - l.Width;
        if (!(format & DT_PREFIXONLY)) {
            LayoutOptions o;
            o.TabWidth = tabWidth;
            o.UnderlineIndex = l.Underline;
            o.UnderlineLength = l.UnderlineLength;
            const Region* lineClip = (format & DT_NOCLIP) ? nullptr : &clip;
            if (l.Underline >= 0 || !DrawShapedText(*dc, *font, l.Text, x, y, l.Width, opaque, lineClip))
                DrawLayout(*dc, *font, NewLayout(*font, l.Text, o).get(), x, y, l.Width, opaque, lineClip);
        }
        y += lineHeight;
    }
    if (params)
        params->uiLengthDrawn = UINT(input.size());
    double result = total;
    if (single && (format & (DT_VCENTER | DT_BOTTOM)))
        result = (y - d.Top);
    return ToLogicalHeight(*dc, result);
}

} // namespace

} // namespace gdi

using namespace gdi;

int DrawText(HDC dc, const char* text, int length, RECT* rect, UINT format)
{
    if (!text)
        return 0;
    size_t n = length < 0 ? std::strlen(text) : size_t(length);
    return DrawTextUtf8(dc, std::string(text, n), rect, format, nullptr);
}

int DrawTextW(HDC dc, const char16_t* text, int length, RECT* rect, UINT format)
{
    if (!text)
        return 0;
    if (length < 0) {
        length = 0;
        while (text[length])
            ++length;
    }
    return DrawTextUtf8(dc, Utf16ToUtf8(text, length), rect, format, nullptr);
}

int DrawTextEx(HDC dc, char* text, int length, RECT* rect, UINT format, DRAWTEXTPARAMS* params)
{
    if (!text)
        return 0;
    size_t n = length < 0 ? std::strlen(text) : size_t(length);
    return DrawTextUtf8(dc, std::string(text, n), rect, format & ~DT_MODIFYSTRING, params);
}

int DrawTextExA(HDC dc, char* text, int length, RECT* rect, UINT format, DRAWTEXTPARAMS* params)
{
    return DrawTextEx(dc, text, length, rect, format, params);
}

int DrawTextExW(HDC dc, char16_t* text, int length, RECT* rect, UINT format, DRAWTEXTPARAMS* params)
{
    if (!text)
        return 0;
    if (length < 0) {
        length = 0;
        while (text[length])
            ++length;
    }
    return DrawTextUtf8(dc, Utf16ToUtf8(text, length), rect, format & ~DT_MODIFYSTRING, params);
}
