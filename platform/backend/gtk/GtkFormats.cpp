// The layer's formats as GTK targets and selection data.

#include "platform/backend/gtk/GtkFormats.h"

#include "platform/rtl/Strings.h"
#include "platform/win/Clipboard.h"
#include "platform/win/GraphicsOwners.h"
#include "platform/win/Windows.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>

namespace {

enum Kind : unsigned { kText, kUtf16, kHtml, kRtf, kPng, kBmp, kRaw, kUris, kMozUrl, kNetscapeUrl, kUrlList };

constexpr const char* Utf16Target = "text/plain;charset=utf-16";

unsigned Info(Kind kind, UINT format)
{
    return unsigned(kind) | unsigned(format) << 4;
}

std::string FormatName(UINT format)
{
    char name[256] = "";
    int n = GetClipboardFormatName(format, name, int(sizeof name));
    return n > 0 ? std::string(name, size_t(n)) : std::string();
}

void SetBytes(GtkSelectionData* sd, const std::uint8_t* data, size_t size)
{
    gtk_selection_data_set(sd, gtk_selection_data_get_target(sd), 8, data, gint(size));
}

// The address a URL format of ours holds (up to its zero), as other programs may be given it.
std::string UrlOf(const ClipBytes& b)
{
    return UrlFromForeign(std::string(b.begin(), std::find(b.begin(), b.end(), std::uint8_t(0))));
}

void PutUrl(ClipboardFormats& out, const std::string& url)
{
    if (url.empty())
        return;
    ClipBytes b(url.begin(), url.end());
    b.push_back(0);
    out[RegisterClipboardFormat(UrlFormatName)] = std::move(b);
    PutClipText(out, url); // a link dropped where text goes is its address, when no text came
}

void Add(GtkTargetList* list, const char* target, Kind kind, UINT format)
{
    gtk_target_list_add(list, gdk_atom_intern(target, FALSE), 0, Info(kind, format));
}

} // namespace

GtkTargetList* TargetsForFormats(const ClipboardFormats& formats)
{
    GtkTargetList* list = gtk_target_list_new(nullptr, 0);
    if (formats.count(CF_TEXT) || formats.count(CF_UNICODETEXT)) {
        gtk_target_list_add_text_targets(list, Info(kText, CF_TEXT));
        Add(list, Utf16Target, kUtf16, CF_UNICODETEXT);
    }
    for (const auto& [format, bytes] : formats) {
        if (format == CF_DIB) {
            Add(list, "image/png", kPng, format);
            Add(list, "image/bmp", kBmp, format);
        } else if (format == HDropFormat) {
            gtk_target_list_add_uri_targets(list, Info(kUris, format));
        } else if (format >= 0xC000 && format <= 0xFFFF) {
            std::string name = FormatName(format);
            if (name == HtmlFormatName) {
                Add(list, "text/html", kHtml, format);
            } else if (name == RtfFormatName) {
                // Only a whole document goes out as RTF: what another program of ours would
                // refuse, the block holding plain text, is not offered under its name.
                if (!RtfFromForeign(bytes))
                    continue;
                Add(list, "text/rtf", kRtf, format);
                Add(list, "application/rtf", kRtf, format);
            } else if (name == UrlFormatName) {
                Add(list, "text/x-moz-url", kMozUrl, format);
                Add(list, "_NETSCAPE_URL", kNetscapeUrl, format);
                if (!formats.count(HDropFormat))
                    Add(list, "text/uri-list", kUrlList, format);
                Add(list, name.c_str(), kRaw, format); // for programs of ours, as it stands
            } else if (!name.empty()) {
                Add(list, name.c_str(), kRaw, format);
            }
        }
    }
    return list;
}

void ProvideTarget(const ClipboardFormats& formats, GtkSelectionData* sd, guint info)
{
    Kind kind = Kind(info & 0xF);
    UINT format = info >> 4;
    auto it = formats.find(format);
    switch (kind) {
    case kText: {
        std::string text = ClipText(formats);
        gtk_selection_data_set_text(sd, text.c_str(), gint(text.size()));
        break;
    }
    case kUtf16: {
        ClipBytes b = Utf8ToUtf16Bytes(ClipText(formats));
        SetBytes(sd, b.data(), b.size());
        break;
    }
    case kHtml:
        if (it != formats.end()) {
            std::string html = HtmlFromCfHtml(it->second).value_or(DecodeHtmlBlock(it->second));
            SetBytes(sd, reinterpret_cast<const std::uint8_t*>(html.data()), html.size());
        }
        break;
    case kRtf:
        if (it != formats.end()) {
            const ClipBytes& b = it->second;
            size_t n = b.size();
            while (n && b[n - 1] == 0)
                --n;
            SetBytes(sd, b.data(), n);
        }
        break;
    case kPng:
    case kBmp:
        if (it != formats.end()) {
            ClipBytes b = kind == kPng ? DibToPng(it->second) : DibToBmpFile(it->second);
            if (!b.empty())
                SetBytes(sd, b.data(), b.size());
        }
        break;
    case kUris:
        if (it != formats.end()) {
            std::vector<std::string> files = ReadDropFiles(it->second);
            std::vector<TOwnedGChars> owned;
            std::vector<gchar*> uris;
            for (const std::string& f : files)
                if (TOwnedGChars u{g_filename_to_uri(f.c_str(), nullptr, nullptr)}) {
                    uris.push_back(u.get());
                    owned.push_back(std::move(u));
                }
            uris.push_back(nullptr);
            gtk_selection_data_set_uris(sd, uris.data());
        }
        break;
    case kMozUrl:
    case kNetscapeUrl:
    case kUrlList:
        if (it != formats.end()) {
            std::string url = UrlOf(it->second);
            if (url.empty())
                break;
            if (kind == kMozUrl) {
                ClipBytes b = MakeMozUrl(url);
                SetBytes(sd, b.data(), b.size());
            } else {
                std::string t = kind == kNetscapeUrl ? url + "\n" + url : url + "\r\n";
                SetBytes(sd, reinterpret_cast<const std::uint8_t*>(t.data()), t.size());
            }
        }
        break;
    case kRaw:
        if (it != formats.end())
            SetBytes(sd, it->second.data(), it->second.size());
        break;
    }
}

namespace {

// The text targets WantedTargets takes.
bool IsTextTarget(const std::string& target)
{
    for (const char* t : {"UTF8_STRING", "text/plain;charset=utf-8", "COMPOUND_TEXT", "TEXT", "STRING",
                          "text/plain", Utf16Target})
        if (SameText(target, t))
            return true;
    return false;
}

// Another program's text, whole or not at all (ForeignText), in the charset the type of its reply
// names; compound text (ISO 2022) GDK alone reads, once the block is whole. The layer's text
// formats end at their first zero and every reader takes them so: text taken cut there would have
// a drop reported done and a moving source delete the whole.
std::optional<std::string> ForeignTextOf(GtkSelectionData* sd, const ClipBytes& bytes)
{
    const TOwnedGChars name(gdk_atom_name(gtk_selection_data_get_data_type(sd)));
    const std::string type = name ? name.get() : "";
    if (type == "UTF8_STRING" || SameText(type, "text/plain;charset=utf-8") || SameText(type, "text/plain"))
        return ForeignText(bytes, ForeignCharset::Utf8);
    if (type == "STRING")
        return ForeignText(bytes, ForeignCharset::Latin1);
    if (SameText(type, Utf16Target))
        return ForeignText(bytes, ForeignCharset::Utf16);
    if (type == "COMPOUND_TEXT") {
        // GDK's conversion drops what it cannot read (and, in a locale without the characters,
        // everything): taken only when it gives every character the block holds.
        const std::optional<std::size_t> length = CompoundTextLength(bytes);
        if (!length)
            return std::nullopt;
        ClipBytes whole = bytes;
        while (!whole.empty() && whole.back() == 0)
            whole.pop_back();
        gchar** list = nullptr;
        const gint n = gdk_text_property_to_utf8_list_for_display(gdk_display_get_default(),
                                                                  gtk_selection_data_get_data_type(sd), 8,
                                                                  whole.data(), gint(whole.size()), &list);
        std::optional<std::string> text;
        if (n == 1 && list[0] && std::size_t(g_utf8_strlen(list[0], -1)) == *length)
            text = ForeignText(ClipBytes(list[0], list[0] + std::strlen(list[0])), ForeignCharset::Utf8);
        g_strfreev(list);
        return text;
    }
    return std::nullopt;
}

} // namespace

bool StoreReply(ForeignReplies& replies, GtkSelectionData* sd)
{
    const TOwnedGChars name(gdk_atom_name(gtk_selection_data_get_target(sd)));
    // Each target's formats kept apart (a repeated reply replaces the first).
    ClipboardFormats& out = replies[name ? name.get() : ""];
    out.clear();
    return StoreSelection(out, sd);
}

ClipboardFormats MergeReplies(const ForeignReplies& replies, const std::vector<std::string>& order)
{
    ClipboardFormats out;
    for (const std::string& target : order)
        if (auto it = replies.find(target); it != replies.end())
            out.insert(it->second.begin(), it->second.end()); // a format already there stays
    return out;
}

bool StoreSelection(ClipboardFormats& out, GtkSelectionData* sd)
{
    gint length = gtk_selection_data_get_length(sd);
    // Refused by the other program, more than a clipboard format may hold, or not bytes: every
    // target read here is a block of bytes (format 8); 16 or 32 would be read as other text.
    if (length < 0 || size_t(length) > MaxClipboardBytes || gtk_selection_data_get_format(sd) != 8)
        return false;
    const guchar* p = gtk_selection_data_get_data(sd);
    ClipBytes bytes = p ? ClipBytes(p, p + length) : ClipBytes();
    const TOwnedGChars name(gdk_atom_name(gtk_selection_data_get_target(sd)));
    std::string target = name ? name.get() : "";

    // Every text, address and file name below comes in through ForeignText, whole or not at all.
    if (IsTextTarget(target)) {
        std::optional<std::string> text = ForeignTextOf(sd, bytes);
        if (text)
            PutClipText(out, *text);
        return text.has_value();
    }
    if (target == "text/uri-list") {
        ForeignUris uris = UrisFromForeign(bytes);
        if (!uris.Files.empty())
            out[HDropFormat] = MakeDropFiles(uris.Files);
        else
            PutUrl(out, uris.Link);
        return !uris.Files.empty() || !uris.Link.empty();
    }
    if (target == "text/x-moz-url" || target == "_NETSCAPE_URL" || target == UrlFormatName) {
        std::string url;
        if (target == "text/x-moz-url")
            url = UrlFromMozUrl(bytes);
        else if (std::optional<std::string> text = ForeignText(bytes, ForeignCharset::Utf8))
            url = UrlFromForeign(*text);
        PutUrl(out, url);
        return !url.empty();
    }
    if (target == "text/html") {
        std::optional<std::string> html = HtmlFromForeign(bytes);
        if (html)
            out[RegisterClipboardFormat(HtmlFormatName)] = MakeCfHtml(*html);
        return html.has_value();
    }
    if (target == "text/rtf" || target == "application/rtf") {
        std::optional<ClipBytes> rtf = RtfFromForeign(bytes);
        if (rtf)
            out[RegisterClipboardFormat(RtfFormatName)] = std::move(*rtf);
        return rtf.has_value();
    }
    if (target == "image/png" || target == "image/bmp") {
        ClipBytes dib = target == "image/png" ? PngToDib(bytes) : BmpFileToDib(bytes);
        if (dib.empty())
            return false;
        out[CF_DIB] = std::move(dib);
        return true;
    }
    if (IsRegisteredFormatTarget(target))
        out[RegisterClipboardFormat(target.c_str())] = std::move(bytes);
    return true;
}
