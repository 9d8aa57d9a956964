#pragma once

// The clipboard formats of the window layer as the targets other desktop programs know, and
// back. Pure conversions, kept apart from GTK so that they can be checked without a display.
// Everything read here comes from another program: malformed data gives nothing, never a crash,
// and nothing grows beyond MaxClipboardBytes.

#include "platform/win/Backend.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

using ClipBytes = std::vector<std::uint8_t>;

constexpr std::size_t MaxClipboardBytes = std::size_t(64) << 20;
constexpr std::size_t MaxForeignFormats = 64;

// The names of the registered formats that travel as standard targets.
inline constexpr const char* HtmlFormatName = "HTML Format";
inline constexpr const char* RtfFormatName = "Rich Text Format";
inline constexpr const char* UrlFormatName = "UniformResourceLocator";

// Longer than any address a person drags; a longer one is refused, not cut.
constexpr std::size_t MaxUrlBytes = std::size_t(64) << 10;

// Text of CF_TEXT (UTF-8) or CF_UNICODETEXT (UTF-16) up to the first terminating zero; invalid
// sequences become U+FFFD.
std::string ClipText(const ClipboardFormats& formats);
// Both text formats for UTF-8 text, each with its terminating zero.
void PutClipText(ClipboardFormats& formats, const std::string& utf8);
// UTF-16 text of a block of ours (an optional byte-order mark decides the byte order, else
// little-endian) as UTF-8: zero units at the end go, a unit that is no character becomes U+FFFD.
// Another program's text never comes in this way (ForeignText).
std::string Utf16BytesToUtf8(const std::uint8_t* data, std::size_t size);
ClipBytes Utf8ToUtf16Bytes(const std::string& utf8); // little-endian, no mark, no zero

// The HTML clipboard format: a description header with byte offsets, then the document with the
// copied part between fragment markers.
ClipBytes MakeCfHtml(const std::string& html);
// The copied fragment (or the whole document when the header gives no fragment); nullopt for
// data without a usable header.
std::optional<std::string> HtmlFromCfHtml(const ClipBytes& cfHtml);
// The markup of an HTML block of ours that has no header: UTF-8, or UTF-16 with a byte-order mark.
std::string DecodeHtmlBlock(const ClipBytes& data);
// HTML another program offers (UTF-8, or UTF-16 with a byte-order mark), checked as its text is
// (ForeignText): nullopt when it is not whole.
std::optional<std::string> HtmlFromForeign(const ClipBytes& data);

// Device-independent bitmaps (CF_DIB: header, colour table, pixels) to PNG and BMP file bytes,
// and pictures from PNG or BMP files to a 32-bit CF_DIB. Empty on malformed input.
ClipBytes DibToPng(const ClipBytes& dib);
ClipBytes DibToBmpFile(const ClipBytes& dib);
ClipBytes PngToDib(const ClipBytes& png);
ClipBytes BmpFileToDib(const ClipBytes& bmp);

// File lists (CF_HDROP: a DROPFILES header, then wide names each ended by a zero, then an
// empty name) from paths in UTF-8, and back (bounded by the block; a list without its ending
// gives the names complete in it).
inline constexpr UINT HDropFormat = 15;
ClipBytes MakeDropFiles(const std::vector<std::string>& paths);
std::vector<std::string> ReadDropFiles(const ClipBytes& block);

// The targets another program offers that are worth reading, in the order they are read: one
// text target (the best), the file list, HTML, RTF, one picture type, then names that may be
// registered formats (at most MaxForeignFormats).
std::vector<std::string> WantedTargets(const std::vector<std::string>& offered);

// RTF from another program, with one terminating zero, when it is a whole document: it starts as
// RTF does, its outer group closes (escaped braces and \bin data aside) with nothing but line ends
// and blanks after it, and every byte is 7-bit; zeros at the end only fill the block. Anything
// else (cut short, a zero inside, raw 8-bit bytes) is refused whole, never taken cut.
std::optional<ClipBytes> RtfFromForeign(const ClipBytes& data);

// An address another program gives: its first line (up to a line break or its trailing zeros),
// without the blanks around it, when it has a scheme, no control characters and at most
// MaxUrlBytes bytes, and no zero stands inside the text; else empty.
std::string UrlFromForeign(const std::string& text);
// The "url\ntitle" target other programs use for links, UTF-16 (the address is its own title).
// Read back through ForeignText: a block that is not whole UTF-16 gives no address.
ClipBytes MakeMozUrl(const std::string& url);
std::string UrlFromMozUrl(const ClipBytes& data);
// What a URI list another program gives holds: the files it names when every address in it is a
// file here (a path that is whole UTF-8, no query, no fragment), nothing when an address holds a
// character no URI holds raw (a control character, a blank, a byte beyond ASCII), else the link when it is
// one address of another scheme than file:, else nothing (comments and blank lines aside). The local part of
// a list is never taken alone: a moving source would delete the whole list.
struct ForeignUris {
    std::vector<std::string> Files;
    std::string Link;
};
ForeignUris UrisFromForeign(const ClipBytes& data);
// The local file a file: URI names, or empty: another host's file (file://host/path) is no file
// here, even where the same path exists, nor is an address with a query or a fragment.
std::string LocalFileOfUri(const char* uri);

// How another program's text is encoded.
enum class ForeignCharset { Utf8, Utf16, Latin1 };
// The one way text (and every address and file path in it) comes in from another program: the
// block without its trailing zero units (UTF-16: without its byte-order mark, whose order it then
// has, else little-endian), as UTF-8; none when nothing is left (nothing to take), or when the rest
// is not whole text of the charset (a zero inside, bytes that are no UTF-8, an odd byte or half a
// surrogate pair in UTF-16). Such text is refused whole, as a GTK entry refuses it, never taken
// cut at the zero or with U+FFFD in place of what was given.
std::optional<std::string> ForeignText(const ClipBytes& data, ForeignCharset charset);
// The number of characters compound text (ISO 2022 as X programs give it) holds when it is whole:
// only ASCII, Latin-1 and the other sets a designation names, each byte (or pair, in the Chinese,
// Japanese and Korean sets) one its set can hold, tabs, line ends and the other plain controls.
// None for anything else (an escape it does not know, a byte its set cannot hold, a zero inside),
// and none when nothing is left once the trailing zeros are dropped.
std::optional<std::size_t> CompoundTextLength(const ClipBytes& data);
// Whether the block holds a zero before its trailing zeros.
bool HasInnerNul(const ClipBytes& data);

// Whether a target another program offers may be a format registered by one of our programs:
// a name as RegisterClipboardFormat takes it, not a MIME type nor a selection protocol atom.
bool IsRegisteredFormatTarget(const std::string& target);
