// Clipboard formats to desktop targets and back.

#include "platform/backend/gtk/ClipboardData.h"

#include "platform/rtl/Strings.h"
#include "platform/win/Clipboard.h"
#include "platform/win/ImageFiles.h"
#include "platform/win/RichText.h"

#include <glib.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

namespace {

std::uint32_t U32(const std::uint8_t* p)
{
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
           std::uint32_t(p[3]) << 24;
}

void Put32(ClipBytes& b, size_t at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = std::uint8_t(v >> (8 * i));
}

// The offset of the pixels in a DIB (header, masks, colour table); 0 when the header is unusable.
size_t DibPixelOffset(const ClipBytes& dib)
{
    if (dib.size() < 12)
        return 0;
    std::uint32_t headerSize = U32(dib.data());
    size_t offset;
    if (headerSize == 12) {
        unsigned bits = unsigned(dib[10]) | unsigned(dib[11]) << 8;
        offset = 12 + (bits <= 8 ? (size_t(1) << bits) * 3 : 0);
    } else {
        if (headerSize < 40 || headerSize > 124 || dib.size() < headerSize)
            return 0;
        unsigned bits = unsigned(dib[14]) | unsigned(dib[15]) << 8;
        std::uint32_t compression = U32(dib.data() + 16);
        std::uint32_t used = U32(dib.data() + 32);
        offset = headerSize;
        if (compression == 3 /* BI_BITFIELDS */ && headerSize == 40)
            offset += 12;
        if (bits <= 8) {
            size_t entries = used ? used : (size_t(1) << bits);
            if (entries > 256)
                return 0;
            offset += entries * 4;
        } else if (used) {
            if (used > 256)
                return 0;
            offset += size_t(used) * 4;
        }
    }
    return offset <= dib.size() ? offset : 0;
}

HBITMAP DibToBitmap(const ClipBytes& dib)
{
    ClipBytes file = DibToBmpFile(dib);
    if (file.empty())
        return nullptr;
    try {
        return LoadBmp(file.data(), file.size());
    } catch (...) {
        return nullptr; // another program's data: unreadable is no bitmap, never an error in a GTK callback
    }
}

ClipBytes BitmapToDib(HBITMAP bitmap)
{
    const TOwnedBitmap owned(bitmap);
    if (!bitmap)
        return {};
    try {
        Bytes file = SaveBmp(bitmap, 32);
        if (file.size() > 14)
            return ClipBytes(file.begin() + 14, file.end());
    } catch (...) {
        // A bitmap the writer refuses gives no DIB: the conversions run in the GTK clipboard
        // callbacks, which cannot carry an error.
    }
    return {};
}

// A number after "Name:" in the header of the HTML format; -1 when absent or malformed.
long HeaderNumber(const std::string& header, const char* name)
{
    size_t at = header.find(name);
    if (at == std::string::npos)
        return -1;
    at += std::strlen(name);
    long v = 0;
    bool any = false;
    while (at < header.size() && std::isdigit(static_cast<unsigned char>(header[at]))) {
        v = v * 10 + (header[at] - '0');
        if (v > long(MaxClipboardBytes))
            return -1;
        ++at;
        any = true;
    }
    return any ? v : -1;
}

// Markup and addresses end at a zero, as their UTF-8 forms do.
std::string UpToNul(std::string s)
{
    s.resize(std::min(s.size(), s.find('\0')));
    return s;
}

// A UTF-16 byte-order mark at the start.
bool HasByteOrderMark(const ClipBytes& b)
{
    return b.size() >= 2 && ((b[0] == 0xFF && b[1] == 0xFE) || (b[0] == 0xFE && b[1] == 0xFF));
}

// Zeros at the end only fill the block; one before other characters makes the data not whole.
bool NulInside(const std::string& s)
{
    const size_t last = s.find_last_not_of('\0');
    return last != std::string::npos && s.find('\0') < last;
}

// A character a URI holds as it is: unreserved, reserved or '%' of an escape.
bool IsUriCharacter(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) ||
           std::strchr("-._~:/?#[]@!$&'()*+,;=%", c) != nullptr;
}

} // namespace

std::string ClipText(const ClipboardFormats& formats)
{
    if (auto it = formats.find(CF_TEXT); it != formats.end()) {
        const ClipBytes& b = it->second;
        auto end = std::find(b.begin(), b.end(), std::uint8_t(0));
        return WideToAnsi(AnsiToWide(std::string(b.begin(), end))); // makes the text valid UTF-8
    }
    if (auto it = formats.find(CF_UNICODETEXT); it != formats.end()) {
        const ClipBytes& b = it->second;
        std::u16string w;
        for (size_t i = 0; i + 1 < b.size(); i += 2) {
            char16_t c = char16_t(b[i] | b[i + 1] << 8);
            if (!c)
                break;
            w += c;
        }
        return WideToAnsi(w);
    }
    return {};
}

void PutClipText(ClipboardFormats& formats, const std::string& utf8)
{
    std::string valid = WideToAnsi(AnsiToWide(utf8));
    ClipBytes& a = formats[CF_TEXT];
    a.assign(valid.begin(), valid.end());
    a.push_back(0);
    ClipBytes w = Utf8ToUtf16Bytes(valid);
    w.push_back(0);
    w.push_back(0);
    formats[CF_UNICODETEXT] = std::move(w);
}

std::string Utf16BytesToUtf8(const std::uint8_t* data, std::size_t size)
{
    if (!data)
        return {};
    size = std::min(size, MaxClipboardBytes);
    bool big = false;
    size_t i = 0;
    if (size >= 2 && data[0] == 0xFE && data[1] == 0xFF) {
        big = true;
        i = 2;
    } else if (size >= 2 && data[0] == 0xFF && data[1] == 0xFE) {
        i = 2;
    }
    std::u16string w;
    w.reserve((size - i) / 2);
    for (; i + 1 < size; i += 2)
        w += big ? char16_t(data[i] << 8 | data[i + 1]) : char16_t(data[i] | data[i + 1] << 8);
    // Zero units at the end only fill the block; one inside stays (the text is then refused as
    // not whole, not taken cut at it).
    while (!w.empty() && w.back() == 0)
        w.pop_back();
    return WideToAnsi(w);
}

ClipBytes Utf8ToUtf16Bytes(const std::string& utf8)
{
    std::u16string w = AnsiToWide(utf8);
    ClipBytes b;
    b.reserve(w.size() * 2);
    for (char16_t c : w) {
        b.push_back(std::uint8_t(c & 0xFF));
        b.push_back(std::uint8_t(c >> 8));
    }
    return b;
}

ClipBytes MakeCfHtml(const std::string& html)
{
    // Offsets are written with a fixed width, so the header's length is known before them.
    static const char format[] = "Version:0.9\r\nStartHTML:%010zu\r\nEndHTML:%010zu\r\n"
                                 "StartFragment:%010zu\r\nEndFragment:%010zu\r\n";
    static const char startMark[] = "<!--StartFragment-->";
    static const char endMark[] = "<!--EndFragment-->";
    std::string document;
    size_t fragmentStart, fragmentEnd;
    size_t s = html.find(startMark);
    size_t e = s == std::string::npos ? std::string::npos : html.find(endMark, s);
    if (e != std::string::npos) {
        document = html;
        fragmentStart = s + std::strlen(startMark);
        fragmentEnd = e;
    } else {
        std::string head = "<html><body>\r\n";
        head += startMark;
        document = head + html + endMark + "\r\n</body></html>";
        fragmentStart = head.size();
        fragmentEnd = fragmentStart + html.size();
    }
    char probe[256];
    size_t headerSize =
        size_t(std::snprintf(probe, sizeof probe, format, size_t(0), size_t(0), size_t(0), size_t(0)));
    char header[256];
    std::snprintf(header, sizeof header, format, headerSize, headerSize + document.size(),
                  headerSize + fragmentStart, headerSize + fragmentEnd);
    ClipBytes out(header, header + headerSize);
    out.insert(out.end(), document.begin(), document.end());
    out.push_back(0);
    return out;
}

std::optional<std::string> HtmlFromCfHtml(const ClipBytes& cfHtml)
{
    size_t size = std::find(cfHtml.begin(), cfHtml.end(), std::uint8_t(0)) - cfHtml.begin();
    std::string text(cfHtml.begin(), cfHtml.begin() + std::min(size, MaxClipboardBytes));
    std::string header = text.substr(0, std::min<size_t>(text.size(), 400));
    if (header.compare(0, 8, "Version:") != 0)
        return std::nullopt;
    long fs = HeaderNumber(header, "StartFragment:");
    long fe = HeaderNumber(header, "EndFragment:");
    if (fs >= 0 && fe >= fs && size_t(fe) <= text.size())
        return text.substr(size_t(fs), size_t(fe - fs));
    long hs = HeaderNumber(header, "StartHTML:");
    long he = HeaderNumber(header, "EndHTML:");
    if (hs >= 0 && he >= hs && size_t(he) <= text.size())
        return text.substr(size_t(hs), size_t(he - hs));
    return std::nullopt;
}

std::string DecodeHtmlBlock(const ClipBytes& data)
{
    size_t size = std::min(data.size(), MaxClipboardBytes);
    if (HasByteOrderMark(data))
        return UpToNul(Utf16BytesToUtf8(data.data(), size));
    auto end = std::find(data.begin(), data.begin() + size, std::uint8_t(0));
    return WideToAnsi(AnsiToWide(std::string(data.begin(), end)));
}

std::optional<std::string> HtmlFromForeign(const ClipBytes& data)
{
    return ForeignText(data, HasByteOrderMark(data) ? ForeignCharset::Utf16 : ForeignCharset::Utf8);
}

ClipBytes DibToBmpFile(const ClipBytes& dib)
{
    size_t offset = DibPixelOffset(dib);
    if (!offset || dib.size() > MaxClipboardBytes)
        return {};
    ClipBytes file(14, 0);
    file[0] = 'B';
    file[1] = 'M';
    Put32(file, 2, std::uint32_t(14 + dib.size()));
    Put32(file, 10, std::uint32_t(14 + offset));
    file.insert(file.end(), dib.begin(), dib.end());
    return file;
}

ClipBytes DibToPng(const ClipBytes& dib)
{
    const TOwnedBitmap b(DibToBitmap(dib));
    if (!b)
        return {};
    try {
        return SavePng(b.get());
    } catch (...) {
        return {}; // the PNG form is only offered when it can be made; a GTK callback asks for it
    }
}

ClipBytes PngToDib(const ClipBytes& png)
{
    if (png.empty() || png.size() > MaxClipboardBytes)
        return {};
    try {
        return BitmapToDib(LoadPng(png.data(), png.size()));
    } catch (...) {
        return {}; // another program's data: unreadable is no DIB, never an error in a GTK callback
    }
}

ClipBytes BmpFileToDib(const ClipBytes& bmp)
{
    if (bmp.size() <= 14 || bmp.size() > MaxClipboardBytes)
        return {};
    try {
        // Read and written again: whatever the file held, the program gets a plain 32-bit DIB.
        return BitmapToDib(LoadBmp(bmp.data(), bmp.size()));
    } catch (...) {
        return {}; // another program's data: unreadable is no DIB, never an error in a GTK callback
    }
}

bool IsRegisteredFormatTarget(const std::string& target)
{
    if (target.empty() || target.size() > 255 || target.find('/') != std::string::npos)
        return false;
    // Selection protocol atoms (TARGETS, TIMESTAMP, UTF8_STRING ...) are upper case throughout.
    bool protocol = std::all_of(target.begin(), target.end(), [](char c) {
        return std::isupper(static_cast<unsigned char>(c)) || std::isdigit(static_cast<unsigned char>(c)) ||
               c == '_';
    });
    if (protocol)
        return false;
    return std::all_of(target.begin(), target.end(),
                       [](char c) { return static_cast<unsigned char>(c) >= 0x20 && c != 0x7F; });
}

ClipBytes MakeDropFiles(const std::vector<std::string>& paths)
{
    constexpr std::uint32_t headerSize = 20; // pFiles, pt, fNC, fWide
    ClipBytes b(headerSize, 0);
    Put32(b, 0, headerSize);
    Put32(b, 16, 1); // wide names
    for (const std::string& p : paths) {
        ClipBytes name = Utf8ToUtf16Bytes(p);
        b.insert(b.end(), name.begin(), name.end());
        b.push_back(0);
        b.push_back(0);
    }
    b.push_back(0);
    b.push_back(0);
    return b;
}

std::vector<std::string> ReadDropFiles(const ClipBytes& block)
{
    std::vector<std::string> out;
    if (block.size() < 20)
        return out;
    std::uint32_t offset = U32(block.data());
    bool wide = U32(block.data() + 16) != 0;
    if (offset < 20 || offset >= block.size())
        return out;
    size_t i = offset;
    for (;;) {
        if (wide) {
            size_t end = i;
            while (end + 1 < block.size() && (block[end] | block[end + 1]))
                end += 2;
            if (end + 1 >= block.size() || end == i)
                break; // unterminated, or the empty name that ends the list
            out.push_back(Utf16BytesToUtf8(block.data() + i, end - i));
            i = end + 2;
        } else {
            size_t end = i;
            while (end < block.size() && block[end])
                ++end;
            if (end >= block.size() || end == i)
                break;
            out.push_back(WideToAnsi(AnsiToWide(std::string(block.begin() + i, block.begin() + end))));
            i = end + 1;
        }
    }
    return out;
}

std::vector<std::string> WantedTargets(const std::vector<std::string>& offered)
{
    auto has = [&](const char* t) { return std::find(offered.begin(), offered.end(), t) != offered.end(); };
    std::vector<std::string> out;
    auto firstOf = [&](std::initializer_list<const char*> choices) {
        for (const char* c : choices)
            if (has(c)) {
                out.push_back(c);
                return true;
            }
        return false;
    };
    if (!firstOf(
            {"UTF8_STRING", "text/plain;charset=utf-8", "COMPOUND_TEXT", "TEXT", "STRING", "text/plain"}))
        firstOf({"text/plain;charset=utf-16"});
    firstOf({"text/uri-list"});
    firstOf({"text/html"});
    firstOf({"text/rtf", "application/rtf"});
    firstOf({"text/x-moz-url", "_NETSCAPE_URL", UrlFormatName});
    firstOf({"image/png", "image/bmp"});
    size_t foreign = 0;
    for (const std::string& t : offered) {
        if (foreign == MaxForeignFormats)
            break;
        if (IsRegisteredFormatTarget(t) && t != HtmlFormatName && t != RtfFormatName && t != UrlFormatName &&
            std::find(out.begin(), out.end(), t) == out.end()) {
            out.push_back(t);
            ++foreign;
        }
    }
    return out;
}

std::optional<ClipBytes> RtfFromForeign(const ClipBytes& data)
{
    static const std::string start = "{\\rtf";
    auto end = data.end();
    while (end != data.begin() && *(end - 1) == 0)
        --end; // zeros at the end only fill the block
    if (size_t(end - data.begin()) < start.size() || !std::equal(start.begin(), start.end(), data.begin()))
        return std::nullopt;
    // The document is its outer group: walked as the reader walks it (an escaped brace or
    // backslash is a character, \binN is followed by N bytes of data that are no RTF), it must
    // close before the block ends, with nothing after it but line ends and blanks. RTF is 7-bit
    // (a character beyond ASCII is written as an escape): a raw byte beyond it or a zero is no
    // RTF document, and one read cut short or in a code page it was not written in is not whole.
    int depth = 0;
    auto at = data.begin();
    while (at != end && (depth > 0 || at == data.begin())) {
        const std::uint8_t c = *at++;
        if (c == 0 || c >= 0x80)
            return std::nullopt;
        if (c == '{') {
            ++depth;
        } else if (c == '}') {
            --depth;
        } else if (c == '\\') {
            if (at == end)
                return std::nullopt;
            if (!g_ascii_isalpha(*at)) {
                if (*at == '{' || *at == '}' || *at == '\\')
                    ++at; // a character, no group nor escape; other symbols are checked as bytes
                continue;
            }
            auto word = at;
            while (at != end && g_ascii_isalpha(*at))
                ++at;
            const bool bin = at - word == 3 && std::equal(word, at, "bin");
            // The number read as the RTF reader reads it, so that both skip the same data.
            const char* base = reinterpret_cast<const char*>(data.data());
            const char* param = base + (at - data.begin());
            bool has = false;
            const long long value = richtext::ReadControlParam(param, base + (end - data.begin()), has);
            at = data.begin() + (param - base);
            if (at != end && *at == ' ')
                ++at;
            if (bin && has && value > 0) {
                const std::size_t n = std::size_t(value);
                if (n > std::size_t(end - at))
                    return std::nullopt; // the data cut short
                if (std::find(at, at + std::ptrdiff_t(n), std::uint8_t(0)) != at + std::ptrdiff_t(n))
                    return std::nullopt; // readers of the block stop at a zero
                at += std::ptrdiff_t(n);
            }
        }
    }
    if (depth != 0 ||
        !std::all_of(at, end, [](std::uint8_t c) { return c == '\r' || c == '\n' || c == ' ' || c == '\t'; }))
        return std::nullopt;
    ClipBytes out(data.begin(), end);
    out.push_back(0);
    return out;
}

std::string UrlFromForeign(const std::string& text)
{
    if (NulInside(text))
        return {}; // not whole: never taken cut at its zero
    size_t end = text.find_first_of(std::string("\r\n\0", 3));
    std::string url = text.substr(0, end);
    size_t first = url.find_first_not_of(" \t");
    size_t last = url.find_last_not_of(" \t");
    url = first == std::string::npos ? std::string() : url.substr(first, last - first + 1);
    if (url.empty() || url.size() > MaxUrlBytes)
        return {};
    if (std::any_of(url.begin(), url.end(),
                    [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }))
        return {};
    // A scheme: a letter, then letters, digits, '+', '-' or '.', then ':' and something after it.
    size_t colon = url.find(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 == url.size() ||
        !std::isalpha(static_cast<unsigned char>(url[0])))
        return {};
    for (size_t i = 1; i < colon; ++i) {
        char c = url[i];
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.')
            return {};
    }
    return url;
}

ClipBytes MakeMozUrl(const std::string& url)
{
    return Utf8ToUtf16Bytes(url + "\n" + url);
}

std::string UrlFromMozUrl(const ClipBytes& data)
{
    if (data.size() > MaxUrlBytes * 4 + 16)
        return {};
    const std::optional<std::string> text = ForeignText(data, ForeignCharset::Utf16);
    return text ? UrlFromForeign(*text) : std::string();
}

std::string LocalFileOfUri(const char* uri)
{
    gchar* host = nullptr;
    // A query or a fragment makes the address something else than the plain file its path names.
    gchar* file = uri && !std::strpbrk(uri, "?#") ? g_filename_from_uri(uri, &host, nullptr) : nullptr;
    std::string out;
    if (file && (!host || !*host || g_ascii_strcasecmp(host, "localhost") == 0 ||
                 g_ascii_strcasecmp(host, g_get_host_name()) == 0))
        out = file;
    g_free(file);
    g_free(host);
    return out;
}

std::optional<std::string> ForeignText(const ClipBytes& data, ForeignCharset charset)
{
    if (data.size() > MaxClipboardBytes)
        return std::nullopt;
    if (charset != ForeignCharset::Utf16) {
        // Zeros at the end only fill the block; one inside makes the text not whole.
        auto end = data.end();
        while (end != data.begin() && *(end - 1) == 0)
            --end;
        if (std::find(data.begin(), end, std::uint8_t(0)) != end)
            return std::nullopt;
        if (end == data.begin())
            return std::nullopt; // nothing to take
        std::string text(data.begin(), end);
        if (charset == ForeignCharset::Latin1) {
            std::u16string wide; // each byte its code point
            for (unsigned char c : text)
                wide += char16_t(c);
            return WideToAnsi(wide);
        }
        if (!g_utf8_validate(text.data(), gssize(text.size()), nullptr))
            return std::nullopt;
        return text;
    }
    size_t at = 0;
    bool big = false;
    if (HasByteOrderMark(data)) {
        big = data[0] == 0xFE;
        at = 2;
    }
    if ((data.size() - at) % 2)
        return std::nullopt; // half a unit
    std::vector<gunichar2> units;
    units.reserve((data.size() - at) / 2);
    for (; at < data.size(); at += 2)
        units.push_back(big ? gunichar2(data[at] << 8 | data[at + 1])
                            : gunichar2(data[at] | data[at + 1] << 8));
    while (!units.empty() && units.back() == 0)
        units.pop_back();
    if (units.empty() || std::find(units.begin(), units.end(), gunichar2(0)) != units.end())
        return std::nullopt; // nothing to take, or not whole
    // Strict: half a surrogate pair anywhere fails the conversion.
    gchar* utf8 = g_utf16_to_utf8(units.data(), glong(units.size()), nullptr, nullptr, nullptr);
    if (!utf8)
        return std::nullopt;
    std::string text(utf8);
    g_free(utf8);
    return text;
}

std::optional<std::size_t> CompoundTextLength(const ClipBytes& data)
{
    auto end = data.end();
    while (end != data.begin() && *(end - 1) == 0)
        --end;
    // What each half holds: bytes per character (0: no set) and whether it is a 96-character set.
    struct Half {
        int Width;
        bool Of96;
    };
    Half gl{1, false}, gr{1, true}; // ASCII and the right half of Latin-1
    std::size_t length = 0;
    for (auto at = data.begin(); at != end;) {
        const std::uint8_t c = *at;
        if (c == 0x1B) {
            // ESC ( F, ESC ) F: a 94-character set; ESC - F: a 96-character set (right half);
            // ESC $ ( F, ESC $ ) F: a 94x94 set (F: A Chinese, B Japanese, C Korean).
            const std::size_t left = std::size_t(end - at);
            if (left >= 3 && (at[1] == '(' || at[1] == ')' || at[1] == '-') && at[2] >= 0x40 &&
                at[2] <= 0x7E) {
                (at[1] == '(' ? gl : gr) = Half{1, at[1] == '-'};
                at += 3;
            } else if (left >= 4 && at[1] == '$' && (at[2] == '(' || at[2] == ')') && at[3] >= 'A' &&
                       at[3] <= 'C') {
                (at[2] == '(' ? gl : gr) = Half{2, false};
                at += 4;
            } else {
                return std::nullopt;
            }
            continue;
        }
        if (c == 0 || (c >= 0x80 && c < 0xA0))
            return std::nullopt; // a zero inside, or a control of the right half
        if (c <= 0x20 || c == 0x7F) {
            ++at; // a control or a blank: one character whatever the sets
            ++length;
            continue;
        }
        const Half& half = c < 0x80 ? gl : gr;
        if (std::size_t(end - at) < std::size_t(half.Width))
            return std::nullopt; // a character cut short
        for (int i = 0; i < half.Width; ++i) {
            const std::uint8_t b = at[i];
            if ((b & 0x80) != (c & 0x80))
                return std::nullopt;
            const std::uint8_t l = b & 0x7F;
            if (!half.Of96 && (l == 0x20 || l == 0x7F))
                return std::nullopt; // not in a 94-character set
        }
        at += half.Width;
        ++length;
    }
    if (!length)
        return std::nullopt; // nothing to take
    return length;
}

bool HasInnerNul(const ClipBytes& data)
{
    auto end = data.end();
    while (end != data.begin() && *(end - 1) == 0)
        --end;
    return std::find(data.begin(), end, std::uint8_t(0)) != end;
}

ForeignUris UrisFromForeign(const ClipBytes& data)
{
    const std::optional<std::string> text = ForeignText(data, ForeignCharset::Utf8);
    if (!text)
        return {};
    std::vector<std::string> addresses;
    size_t at = 0;
    while (at < text->size()) {
        size_t end = text->find('\n', at);
        if (end == std::string::npos)
            end = text->size();
        std::string line = text->substr(at, end - at);
        at = end + 1;
        const size_t first = line.find_first_not_of(" \t\r");
        if (first == std::string::npos || line[first] == '#')
            continue;
        addresses.push_back(line.substr(first, line.find_last_not_of(" \t\r") - first + 1));
    }
    // A raw character no URI holds (a CR alone, a tab, a blank, a byte beyond ASCII) would be
    // taken as part of a name: two names run together, or another file than the one meant.
    for (const std::string& address : addresses)
        if (!std::all_of(address.begin(), address.end(), IsUriCharacter))
            return {};
    ForeignUris out;
    for (const std::string& address : addresses) {
        // A path that is no UTF-8 would come out as another name (U+FFFD in place of its bytes).
        const std::string file = LocalFileOfUri(address.c_str());
        if (file.empty() || !ForeignText(ClipBytes(file.begin(), file.end()), ForeignCharset::Utf8)) {
            out.Files.clear();
            break;
        }
        out.Files.push_back(file);
    }
    if (out.Files.empty() && addresses.size() == 1) {
        std::string url = UrlFromForeign(addresses[0]);
        // A file: address that names no file here is no link either.
        if (g_ascii_strncasecmp(url.c_str(), "file:", 5) != 0)
            out.Link = std::move(url);
    }
    return out;
}
