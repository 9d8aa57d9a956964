// The clipboard's formats as other programs' targets and back.

#include "platform/backend/gtk/ClipboardData.h"
#include "platform/backend/gtk/GtkFormats.h"

#include "platform/win/Clipboard.h"
#include "platform/win/ImageFiles.h"
#include "platform/win/RichText.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <random>

#include <cstring>

namespace {

ClipBytes Bytes(const std::string& s)
{
    return ClipBytes(s.begin(), s.end());
}

TEST(ClipboardData, TextFormatsConvertBothWaysAndStopAtTheirZero)
{
    ClipboardFormats f;
    PutClipText(f, "獎品 A");
    EXPECT_EQ(f[CF_TEXT], Bytes(std::string("獎品 A") + '\0'));
    ClipBytes w = f[CF_UNICODETEXT];
    ASSERT_EQ(w.size(), 4u * 2 + 2);
    EXPECT_EQ(w[0] | w[1] << 8, 0x734E);
    EXPECT_EQ(ClipText(f), "獎品 A");

    ClipboardFormats onlyWide;
    onlyWide[CF_UNICODETEXT] = ClipBytes{'h', 0, 'i', 0, 0, 0, 'x', 0};
    EXPECT_EQ(ClipText(onlyWide), "hi");
    ClipboardFormats bad;
    bad[CF_TEXT] = ClipBytes{'a', 0xFF, 'b'}; // not UTF-8, and no terminating zero
    EXPECT_EQ(ClipText(bad), "a\xEF\xBF\xBD"
                             "b");
}

TEST(ClipboardData, Utf16BlocksOfOursHonourTheirByteOrderMark)
{
    const std::uint8_t little[] = {0xFF, 0xFE, 0x4E, 0x73, 'a', 0};
    const std::uint8_t big[] = {0xFE, 0xFF, 0x73, 0x4E, 0, 'a'};
    const std::uint8_t plain[] = {0x4E, 0x73, 'a', 0, 'b'}; // odd length: the lone byte goes
    EXPECT_EQ(Utf16BytesToUtf8(little, sizeof little), "獎a");
    EXPECT_EQ(Utf16BytesToUtf8(big, sizeof big), "獎a");
    EXPECT_EQ(Utf16BytesToUtf8(plain, sizeof plain), "獎a");
    const std::uint8_t lone[] = {0x00, 0xD8, 'a', 0}; // an unpaired surrogate
    EXPECT_EQ(Utf16BytesToUtf8(lone, sizeof lone), "\xEF\xBF\xBD"
                                                   "a");
    EXPECT_EQ(Utf16BytesToUtf8(nullptr, 10), "");
}

TEST(ClipboardData, HtmlFormatOffsetsPointAtTheFragment)
{
    ClipBytes cf = MakeCfHtml("<b>獎</b>");
    std::string s(cf.begin(), cf.end() - 1);
    ASSERT_EQ(cf.back(), 0);
    auto number = [&](const char* name) {
        size_t at = s.find(name);
        EXPECT_NE(at, std::string::npos) << name;
        return std::stoul(s.substr(at + std::strlen(name), 10));
    };
    size_t startHtml = number("StartHTML:"), endHtml = number("EndHTML:");
    size_t startFrag = number("StartFragment:"), endFrag = number("EndFragment:");
    EXPECT_EQ(s.substr(startFrag, endFrag - startFrag), "<b>獎</b>");
    EXPECT_EQ(s.compare(startHtml, 6, "<html>"), 0);
    EXPECT_EQ(endHtml, s.size());
    EXPECT_EQ(HtmlFromCfHtml(cf), "<b>獎</b>");

    // A document that marks its own fragment keeps it.
    ClipBytes marked = MakeCfHtml("<html><body><!--StartFragment-->x<!--EndFragment--></body></html>");
    EXPECT_EQ(HtmlFromCfHtml(marked), "x");
}

TEST(ClipboardData, MalformedHtmlHeadersGiveNothing)
{
    const char* bad[] = {
        "<b>no header</b>",
        "Version:0.9\r\nStartFragment:0000000090\r\nEndFragment:0000000010\r\n", // end before start
        "Version:0.9\r\nStartFragment:0000000010\r\nEndFragment:9999999999\r\n", // beyond the data
        "Version:0.9\r\nStartHTML:abc\r\n",
    };
    for (const char* b : bad)
        EXPECT_FALSE(HtmlFromCfHtml(Bytes(b)).has_value()) << b;
    EXPECT_FALSE(HtmlFromCfHtml({}).has_value());
}

TEST(ClipboardData, HtmlMayComeAsUtf16)
{
    EXPECT_EQ(DecodeHtmlBlock(Bytes("<i>x</i>")), "<i>x</i>");
    EXPECT_EQ(DecodeHtmlBlock(ClipBytes{0xFF, 0xFE, '<', 0, 'p', 0, '>', 0}), "<p>");
    EXPECT_EQ(HtmlFromForeign(Bytes("<i>x</i>")), "<i>x</i>");
    EXPECT_EQ(HtmlFromForeign(ClipBytes{0xFE, 0xFF, 0, '<', 0, 'p', 0, '>', 0, 0}), "<p>");
    // Another program's markup that is not whole text is refused, not taken with U+FFFD.
    EXPECT_EQ(HtmlFromForeign(Bytes("<i>\xFF</i>")), std::nullopt);
    EXPECT_EQ(HtmlFromForeign(ClipBytes{0xFF, 0xFE, '<', 0, 0x00, 0xD8, '>', 0}), std::nullopt);
    EXPECT_EQ(HtmlFromForeign(ClipBytes{0xFF, 0xFE, '<', 0, 'p', 0, '>'}), std::nullopt);
}

// A 2×2 DIB, 24 bits, bottom-up: red, green on the bottom row; blue, white on top.
ClipBytes SmallDib()
{
    BITMAPINFOHEADER h;
    h.biWidth = 2;
    h.biHeight = 2;
    h.biBitCount = 24;
    ClipBytes d(sizeof h);
    std::memcpy(d.data(), &h, sizeof h);
    const std::uint8_t rows[] = {0, 0, 255, 0, 255, 0, 0, 0, 255, 0, 0, 255, 255, 255, 255, 0, 0};
    d.insert(d.end(), rows, rows + 16);
    return d;
}

TEST(ClipboardData, BitmapsTravelAsPngAndBmpAndComeBackAsTheSamePixels)
{
    ClipBytes png = DibToPng(SmallDib());
    ASSERT_GT(png.size(), 8u);
    EXPECT_EQ(std::memcmp(png.data(), "\x89PNG", 4), 0);
    ClipBytes back = PngToDib(png);
    ASSERT_GE(back.size(), 40u + 16);
    BITMAPINFOHEADER h;
    std::memcpy(&h, back.data(), sizeof h);
    EXPECT_EQ(h.biWidth, 2);
    EXPECT_EQ(std::abs(h.biHeight), 2);
    EXPECT_EQ(h.biBitCount, 32);
    HBITMAP b1 = LoadBmp(DibToBmpFile(SmallDib()).data(), DibToBmpFile(SmallDib()).size());
    HBITMAP b2 = LoadBmp(DibToBmpFile(back).data(), DibToBmpFile(back).size());
    EXPECT_EQ(SavePng(b1), SavePng(b2));
    DeleteObject(b1);
    DeleteObject(b2);
    ClipBytes bmp = DibToBmpFile(SmallDib());
    EXPECT_EQ(bmp[0], 'B');
    EXPECT_FALSE(BmpFileToDib(bmp).empty());
}

TEST(ClipboardData, MalformedPicturesGiveNothing)
{
    ClipBytes truncated = SmallDib();
    truncated.resize(30);
    ClipBytes hugeTable = SmallDib();
    hugeTable[14] = 8;    // 8 bits per pixel ...
    hugeTable[32] = 0xFF; // ... with a colour table of 0x01FF entries
    hugeTable[33] = 0x01;
    ClipBytes liar = SmallDib();
    liar[4] = 0xFF; // width far beyond the pixels given
    liar[5] = 0xFF;
    for (const ClipBytes& d : {ClipBytes{}, truncated, hugeTable, liar}) {
        EXPECT_TRUE(DibToPng(d).empty());
    }
    EXPECT_TRUE(PngToDib(Bytes("\x89PNG\r\n\x1a\n garbage")).empty());
    EXPECT_TRUE(BmpFileToDib(Bytes("BM")).empty());
}

TEST(ClipboardData, OnlyPlainNamesPassForRegisteredFormats)
{
    EXPECT_TRUE(IsRegisteredFormatTarget("Drawmere Prize Rows"));
    EXPECT_TRUE(IsRegisteredFormatTarget("HTML Format"));
    for (const char* no : {"TARGETS", "UTF8_STRING", "SAVE_TARGETS", "text/plain", "image/png", ""})
        EXPECT_FALSE(IsRegisteredFormatTarget(no)) << no;
    EXPECT_FALSE(IsRegisteredFormatTarget(std::string(300, 'a')));
    EXPECT_FALSE(IsRegisteredFormatTarget(std::string("a\nb")));
}

} // namespace

namespace {

TEST(ClipboardData, FileListsRoundTripAndStopAtTheBlocksEnd)
{
    std::vector<std::string> files{"/tmp/獎品.xls", "/home/a b/c.txt"};
    ClipBytes block = MakeDropFiles(files);
    EXPECT_EQ(ReadDropFiles(block), files);

    ClipBytes cut = block;
    cut.resize(cut.size() - 6); // the last name loses its end, and the list its empty name
    EXPECT_EQ(ReadDropFiles(cut), std::vector<std::string>{files[0]});
    ClipBytes badOffset = block;
    badOffset[0] = 0xF0; // the names start beyond the block
    EXPECT_TRUE(ReadDropFiles(badOffset).empty());
    EXPECT_TRUE(ReadDropFiles(ClipBytes(10, 0)).empty());

    // Narrow names (fWide 0), as older programs write them.
    ClipBytes narrow(20, 0);
    narrow[0] = 20;
    for (char c : std::string("/a\0/b\0\0", 7))
        narrow.push_back(std::uint8_t(c));
    EXPECT_EQ(ReadDropFiles(narrow), (std::vector<std::string>{"/a", "/b"}));
}

TEST(ClipboardData, WantedTargetsTakeTheBestOfEachKindOnce)
{
    std::vector<std::string> offered{"TARGETS",         "STRING",    "UTF8_STRING", "text/html",
                                     "application/rtf", "image/bmp", "image/png",   "text/uri-list",
                                     "Grid Column",     "TIMESTAMP", "image/jpeg"};
    EXPECT_EQ(WantedTargets(offered),
              (std::vector<std::string>{"UTF8_STRING", "text/uri-list", "text/html", "application/rtf",
                                        "image/png", "Grid Column"}));
    EXPECT_EQ(WantedTargets({"text/plain;charset=utf-16"}),
              std::vector<std::string>{"text/plain;charset=utf-16"});
    std::vector<std::string> many;
    for (int i = 0; i < 200; ++i)
        many.push_back("Format " + std::to_string(i));
    EXPECT_EQ(WantedTargets(many).size(), MaxForeignFormats);
}

// Links from other programs: one address, checked, whatever the wrapping.
TEST(ClipboardData, LinksFromOtherProgramsGiveOneCheckedAddress)
{
    struct Case {
        std::string In, Out;
    } cases[] = {
        {"https://example.org/a?b=1", "https://example.org/a?b=1"},
        {"  mailto:x@y.z \r\nTitle", "mailto:x@y.z"},
        {std::string("ftp://h/f\0junk", 14), ""}, // refused, not cut at the zero
        {std::string("ftp://h/f\0\0", 11), "ftp://h/f"},
        {"svn+ssh://h/r", "svn+ssh://h/r"},
        {"no scheme here", ""},
        {"1http://h", ""},
        {"http:", ""},
        {"ht tp://h", ""},
        {"http://a\tb", ""},
        {"", ""},
        {"http://" + std::string(MaxUrlBytes, 'a'), ""}, // refused, not cut
    };
    for (const Case& c : cases)
        EXPECT_EQ(UrlFromForeign(c.In), c.Out) << c.In.substr(0, 40);

    ClipBytes moz = MakeMozUrl("https://例.org/");
    EXPECT_EQ(UrlFromMozUrl(moz), "https://例.org/");
    ClipBytes withMark{0xFF, 0xFE};
    withMark.insert(withMark.end(), moz.begin(), moz.end());
    EXPECT_EQ(UrlFromMozUrl(withMark), "https://例.org/");
    withMark.push_back('x'); // an odd byte at the end: not whole
    EXPECT_EQ(UrlFromMozUrl(withMark), "");
    EXPECT_EQ(UrlFromMozUrl(ClipBytes{'h', 0, 0xFF}), "");
    EXPECT_EQ(UrlFromMozUrl(ClipBytes{'h', 0, ':', 0, 'x', 0, 0x00, 0xDC}), ""); // half a pair
    EXPECT_EQ(WantedTargets({"STRING", "UniformResourceLocator", "text/x-moz-url"}),
              (std::vector<std::string>{"STRING", "text/x-moz-url"}));
}

// Files dropped or copied from another program: only this machine's; another host's file:
// address names no file here.
TEST(ClipboardData, ForeignFilesAreLocal)
{
    struct Case {
        std::string Uri, File;
    } cases[] = {
        {"file:///tmp/a%20b", "/tmp/a b"},
        {"file://localhost/etc/hosts", "/etc/hosts"},
        {"file://LOCALHOST/x", "/x"},
        {std::string("file://") + g_get_host_name() + "/home/x", "/home/x"},
        {"file://remotehost/etc/passwd", ""},
        {"file://192.168.1.9/share/prizes.xls", ""},
        {"https://example.org/a", ""},
        {"file:relative", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LocalFileOfUri(c.Uri.c_str()), c.File) << c.Uri;
}

// Another program's text in every charset it comes in: whole, or none at all. Zeros at the end
// only fill the block; a zero inside, bytes that are no text of the charset (a stray byte, a
// character cut short, an odd byte or half a surrogate pair in UTF-16) refuse it.
TEST(ClipboardData, ForeignTextIsTakenWholeOrNotAtAll)
{
    using namespace std::string_literals;
    using C = ForeignCharset;
    const struct {
        const char* What;
        C Charset;
        std::string Given;
        std::optional<std::string> Taken;
    } cases[] = {
        {"control characters, a lone CR", C::Utf8, "a\tb\rc\r\n\x1B\xE7\x8D\x8E",
         "a\tb\rc\r\n\x1B\xE7\x8D\x8E"},
        {"emoji and U+FFFF", C::Utf8, "\xF0\x9F\x8E\x89\xEF\xBF\xBF", "\xF0\x9F\x8E\x89\xEF\xBF\xBF"},
        {"a UTF-8 mark stays a character", C::Utf8, "\xEF\xBB\xBFx", "\xEF\xBB\xBFx"},
        {"zeros at the end", C::Utf8, "a\tb\0\0\0"s, "a\tb"},
        // Nothing to take is refused, whatever the charset: a drop of it is not done.
        {"empty", C::Utf8, "", std::nullopt},
        {"zeros only", C::Utf8, "\0\0"s, std::nullopt},
        {"Latin-1, zeros only", C::Latin1, "\0"s, std::nullopt},
        {"UTF-16, empty", C::Utf16, "", std::nullopt},
        {"UTF-16, its mark alone", C::Utf16, "\xFF\xFE", std::nullopt},
        {"UTF-16, a big-endian mark and zero units", C::Utf16, "\xFE\xFF\0\0\0\0"s, std::nullopt},
        {"UTF-16, zero units only", C::Utf16, "\0\0\0\0"s, std::nullopt},
        {"a zero inside", C::Utf8, "a\0b\tc"s, std::nullopt},
        {"a zero first", C::Utf8, "\0lead"s, std::nullopt},
        {"a stray byte", C::Utf8, "before\xFF after", std::nullopt},
        {"a character cut short", C::Utf8, "cut \xE7\x8D", std::nullopt},
        {"an overlong form", C::Utf8, "\xC0\xAF overlong", std::nullopt},
        {"an encoded surrogate", C::Utf8, "\xED\xA0\x80 surrogate", std::nullopt},
        {"a stray byte before zeros", C::Utf8, "bad \xFE\0\0"s, std::nullopt},
        {"Latin-1", C::Latin1, "caf\xE9 \xFF\0"s, "caf\xC3\xA9 \xC3\xBF"},
        {"Latin-1, a zero inside", C::Latin1, "caf\0\xE9"s, std::nullopt},
        {"UTF-16, little-endian", C::Utf16, "a\0\x4E\x73"s, "a\xE7\x8D\x8E"},
        {"UTF-16, its mark", C::Utf16,
         "\xFF\xFE"
         "a\0"s,
         "a"},
        {"UTF-16, big-endian mark", C::Utf16, "\xFE\xFF\0a\x73\x4E\0\0"s, "a\xE7\x8D\x8E"},
        {"UTF-16, a pair and U+FFFF", C::Utf16, "\x3C\xD8\x89\xDF\xFF\xFF"s, "\xF0\x9F\x8E\x89\xEF\xBF\xBF"},
        {"UTF-16, zero units at the end", C::Utf16, "a\0\0\0\0\0"s, "a"},
        {"UTF-16, an odd byte", C::Utf16, "a\0b"s, std::nullopt},
        {"UTF-16, an odd byte after its mark", C::Utf16,
         "\xFF\xFE"
         "a\0\0"s,
         std::nullopt},
        {"UTF-16, a zero inside", C::Utf16, "a\0\0\0b\0"s, std::nullopt},
        {"UTF-16, a zero first", C::Utf16, "\0\0b\0"s, std::nullopt},
        {"UTF-16, a high half alone", C::Utf16,
         "\x3C\xD8"
         "a\0"s,
         std::nullopt},
        {"UTF-16, a high half at the end", C::Utf16, "a\0\x3C\xD8"s, std::nullopt},
        {"UTF-16, a low half alone", C::Utf16, "a\0\x89\xDF"s, std::nullopt},
        {"UTF-16, the halves reversed", C::Utf16, "\x89\xDF\x3C\xD8"s, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ForeignText(Bytes(c.Given), c.Charset), c.Taken) << c.What;
    EXPECT_EQ(ForeignText(ClipBytes(MaxClipboardBytes + 1, 'a'), C::Utf8), std::nullopt);
    EXPECT_FALSE(HasInnerNul(Bytes("a\tc\0\0"s)));
    EXPECT_TRUE(HasInnerNul(Bytes("a\0c\0"s)));
}

// Compound text comes in only when every byte of it is accounted for: GDK's conversion drops what
// it cannot read and says nothing.
TEST(ClipboardData, CompoundTextIsCountedWholeOrRefused)
{
    using namespace std::string_literals;
    const struct {
        const char* What;
        std::string Given;
        std::optional<std::size_t> Length;
    } cases[] = {
        {"ASCII", "abc", 3},
        {"Latin-1 by default", "caf\xE9", 4},
        {"tab, line end and the blank", "a\tb\nc d", 7},
        {"zeros at the end", "ab\0\0"s, 2},
        {"Japanese, two characters", "\x1B$(B\x60\x52\x49\x4A", 2},
        {"Chinese in the right half, then ASCII", "\x1B$)A\xBD\xB1\xC6\xB7\x1B(Bx", 3},
        {"Latin-2 in the right half",
         "\x1B-B\xB1"
         "a",
         2},
        {"UTF-8 in an extended segment", "a\x1B%G\xFF\x1B%@b", std::nullopt},
        {"a multi-byte escape with a bad final byte",
         "ab\x1B$(\xFF"
         "A",
         std::nullopt},
        {"an escape cut short", "ab\x1B(", std::nullopt},
        {"a two-byte character cut short", "\x1B$(B\x60", std::nullopt},
        {"a two-byte character with the halves mixed", "\x1B$(B\x60\xD2", std::nullopt},
        {"a byte outside a 94-character set", "\x1B$)A\xA0\xA0", std::nullopt},
        {"a right-half control",
         "a\x9B"
         "1m",
         std::nullopt},
        {"a zero inside", "a\0b"s, std::nullopt},
        {"empty", "", std::nullopt},
        {"zeros only", "\0\0"s, std::nullopt},
        {"escapes only", "\x1B(B", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CompoundTextLength(Bytes(c.Given)), c.Length) << c.What;
}

// A URI list gives every file it names, all of them here, or one link; never the local part of a
// list alone (a moving source would delete what was not taken), nor a name changed on the way.
TEST(ClipboardData, AUriListGivesAllItsFilesOrOneLinkOrNothing)
{
    const struct {
        const char* What;
        std::string List;
        std::vector<std::string> Files;
        std::string Link;
    } cases[] = {
        {"files here",
         "# a comment\r\nfile:///tmp/a\r\nfile:///tmp/b%20c\r\n\r\n",
         {"/tmp/a", "/tmp/b c"},
         ""},
        {"without line ends", "file:///tmp/a\nfile://localhost/tmp/b", {"/tmp/a", "/tmp/b"}, ""},
        {"one link", "https://h/p\r\n", {}, "https://h/p"},
        {"one link among comments", "#x\r\n  https://h/p  \r\n#y", {}, "https://h/p"},
        {"a file of another host", "file://remotehost/etc/passwd\r\n", {}, ""},
        {"a file here and another host's", "file:///tmp/a\r\nfile://remotehost/etc/passwd\r\n", {}, ""},
        {"a file here and a link", "file:///tmp/a\r\nhttps://h/p\r\n", {}, ""},
        {"two links", "https://h/p\r\nhttps://h/q\r\n", {}, ""},
        {"a name that is no UTF-8", "file:///tmp/a\r\nfile:///tmp/b%FF\r\n", {}, ""},
        {"an escaped zero in a name", "file:///tmp/a%00/../../etc/passwd\r\n", {}, ""},
        {"a zero inside", std::string("file:///tmp/a\r\n\0file:///tmp/b\r\n", 31), {}, ""},
        {"bytes that are no UTF-8", "file:///tmp/a\r\nhttps://h/\xFF\r\n", {}, ""},
        {"a relative name", "file:a\r\n", {}, ""},
        {"nothing but comments", "# only\r\n", {}, ""},
        // A raw character no URI holds: names run together or changed, and no link either.
        {"names ended by a CR alone", "file:///tmp/a\rfile:///tmp/b\r", {}, ""},
        {"a tab in a name", "file:///tmp/a\tb\r\n", {}, ""},
        {"a blank in a name", "file:///tmp/a b\r\n", {}, ""},
        {"a control character", "file:///tmp/a\x01\r\n", {}, ""},
        {"DEL", "file:///tmp/a\x7F\r\n", {}, ""},
        {"a raw byte beyond ASCII", "file:///tmp/\xC3\xA9\r\n", {}, ""},
        {"a link with a blank", "https://h/a b\r\n", {}, ""},
        {"a link with a raw quote", "https://h/\"x\"\r\n", {}, ""},
        // A query or a fragment is no part of a file's name: such an address names no plain file.
        {"a file with a query", "file:///tmp/a?b=1\r\n", {}, ""},
        {"a file with a fragment", "file:///tmp/a#b\r\n", {}, ""},
        {"a file here and one with a query", "file:///tmp/a\r\nfile:///tmp/b?x\r\n", {}, ""},
        {"a link with a query and a fragment", "https://h/p?q=1&r=%20#f\r\n", {}, "https://h/p?q=1&r=%20#f"},
    };
    for (const auto& c : cases) {
        const ForeignUris got = UrisFromForeign(Bytes(c.List));
        EXPECT_EQ(got.Files, c.Files) << c.What;
        EXPECT_EQ(got.Link, c.Link) << c.What;
    }
    EXPECT_EQ(UrisFromForeign(Bytes(std::string("file:///tmp/a\r\n\0\0", 17))).Files,
              std::vector<std::string>{"/tmp/a"})
        << "zeros at the end";
}

// RTF from another program is a whole document or nothing: cut short, followed by more, with a
// zero inside or with raw 8-bit bytes (the format writes them as escapes) it is refused whole,
// never taken cut. Escaped braces and the data after \binN are no groups.
TEST(ClipboardData, ForeignRtfIsAWholeDocumentOrNothing)
{
    using namespace std::string_literals;
    struct Case {
        const char* What;
        std::string Given;
        std::optional<std::string> Taken; // with its terminating zero
    } const cases[] = {
        {"a document", "{\\rtf1\\ansi {\\b hi}\\par}", "{\\rtf1\\ansi {\\b hi}\\par}\0"s},
        {"zeros at the end", "{\\rtf1 hi}\0\0"s, "{\\rtf1 hi}\0"s},
        {"line ends after it", "{\\rtf1 hi}\r\n", "{\\rtf1 hi}\r\n\0"s},
        {"escaped braces and backslashes", "{\\rtf1 a\\}b\\{c\\\\}", "{\\rtf1 a\\}b\\{c\\\\}\0"s},
        {"8-bit characters as escapes", "{\\rtf1 caf\\'e9 \\u29518?}", "{\\rtf1 caf\\'e9 \\u29518?}\0"s},
        {"binary data holding braces", "{\\rtf1 {\\pict\\bin3 }{\xFF}}"s,
         "{\\rtf1 {\\pict\\bin3 }{\xFF}}\0"s},
        {"not closed", "{\\rtf1 no end", std::nullopt},
        {"an inner group not closed", "{\\rtf1 {\\b hi}", std::nullopt},
        {"closed by an escaped brace only", "{\\rtf1 hi\\}", std::nullopt},
        {"ending in a backslash", "{\\rtf1 hi\\", std::nullopt},
        {"more after the document", "{\\rtf1 hi} tail", std::nullopt},
        {"a second document after it", "{\\rtf1 a}{\\rtf1 b}", std::nullopt},
        {"a zero before more", "{\\rtf1 hi}\0tail"s, std::nullopt},
        {"a zero inside", "{\\rtf1 a\0b}"s, std::nullopt},
        {"binary data cut short", "{\\rtf1 {\\pict\\bin9 ab}}", std::nullopt},
        {"binary data holding a zero", "{\\rtf1 \\bin2 \0a}"s, std::nullopt},
        // A number is read as the RTF reader reads it, only its first ten digits counting: \bin0
        // here, so the document closes at the first brace and "B" is more after it.
        {"binary data whose length has more than ten digits", "{\\rtf1 A\\bin000000000002 }}B}",
         std::nullopt},
        {"binary data longer than any block", "{\\rtf1 \\bin99999999999 a}", std::nullopt},
        {"binary data of a negative length", "{\\rtf1 \\bin-2 }", "{\\rtf1 \\bin-2 }\0"s},
        {"a raw 8-bit byte", "{\\rtf1 caf\xE9}", std::nullopt},
        {"raw UTF-8", "{\\rtf1 \xE7\x8D\x8E}", std::nullopt},
        {"a raw 8-bit byte escaped by a backslash", "{\\rtf1 \\\xE9}", std::nullopt},
        {"a raw 8-bit byte after the document", "{\\rtf1 a}\xE9", std::nullopt},
        {"no RTF at all", "<html>", std::nullopt},
        {"plain text", "Prize 1", std::nullopt},
        {"its start cut short", "{\\rt", std::nullopt},
        {"nothing", "", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        const std::optional<ClipBytes> got = RtfFromForeign(Bytes(c.Given));
        if (c.Taken) {
            ASSERT_TRUE(got.has_value());
            EXPECT_EQ(std::string(got->begin(), got->end()), *c.Taken);
            EXPECT_EQ(richtext::ReadRtf(c.Given).Status, richtext::ReadStatus::Ok)
                << "what is taken reads whole";
        } else {
            EXPECT_FALSE(got.has_value()) << std::string(got->begin(), got->end());
        }
    }
    // What our own programs write, characters beyond ASCII and braces in the text too, comes in.
    const richtext::ReadResult read = richtext::ReadRtf("{\\rtf1\\ansi caf\\'e9 \\{\\u29518?\\}\\par b}");
    ASSERT_EQ(read.Status, richtext::ReadStatus::Ok);
    const std::string written = richtext::WriteRtf(read.Doc);
    EXPECT_NE(written.find("\\u29518"), std::string::npos) << written;
    EXPECT_TRUE(RtfFromForeign(Bytes(written)).has_value()) << written;
}

// A link's reply may come before the text's (a large text comes in parts): what is taken is chosen
// in the order of the targets asked for, never of the replies, so the text wins over the text made
// from the link, and every format the replies give is kept.
TEST(ClipboardData, RepliesAreTakenInTheOrderOfTheTargetsNotOfArrival)
{
    ForeignReplies replies;
    PutClipText(replies["text/plain"], "the whole text");
    const UINT url = RegisterClipboardFormat(UrlFormatName);
    replies["_NETSCAPE_URL"][url] = Bytes(std::string("https://h/p") + '\0');
    PutClipText(replies["_NETSCAPE_URL"], "https://h/p");
    const std::vector<std::string> wanted = WantedTargets({"_NETSCAPE_URL", "text/plain"});
    ASSERT_EQ(wanted, (std::vector<std::string>{"text/plain", "_NETSCAPE_URL"}));
    ClipboardFormats got = MergeReplies(replies, wanted);
    EXPECT_EQ(ClipText(got), "the whole text");
    EXPECT_EQ(got[url], Bytes(std::string("https://h/p") + '\0'));
    // With no text target, the link is the text.
    replies.erase("text/plain");
    EXPECT_EQ(ClipText(MergeReplies(replies, wanted)), "https://h/p");
}

// A document taken as whole is read whole by our own RTF reader: random documents built of the
// pieces where the two could part (binary data, numbers, escapes, braces) are either refused, or
// read with the text after them kept.
TEST(ClipboardData, ForeignRtfTakenWholeIsReadWhole)
{
    const char* pieces[] = {"{",
                            "}",
                            "\\bin",
                            "\\bin1 ",
                            "\\bin2 ",
                            "\\bin-2 ",
                            "\\'",
                            "\\'4",
                            "\\'41",
                            "a",
                            "\\\\",
                            "\\{",
                            "\\}",
                            "0",
                            "9",
                            " ",
                            "\r\n",
                            "\\par ",
                            "\\\r\n",
                            "-",
                            "\\b",
                            "\\ ",
                            "\\~",
                            "\\binx",
                            "\\b1in2 ",
                            "\\bin12",
                            "\\bin3x",
                            "\\'{",
                            "\\'}",
                            "\\bin 2",
                            "\\bin00000000001 ",
                            "\\bin000000000002 ",
                            "\\bin99999999999 "};
    int taken = 0;
    for (std::uint32_t seed = 1; seed <= 4000; ++seed) {
        std::mt19937 rng(seed);
        std::string body;
        for (int k = 1 + int(rng() % 12); k > 0; --k)
            body += pieces[rng() % std::size(pieces)];
        // A mark after the body, the body whole without it too (else binary data may hold the
        // mark): a document the reader ends early loses it.
        const std::string doc = "{\\rtf1 " + body + " ZQ}";
        if (!RtfFromForeign(Bytes("{\\rtf1 " + body + "}")) || !RtfFromForeign(Bytes(doc)))
            continue;
        ++taken;
        const richtext::ReadResult r = richtext::ReadRtf(doc);
        std::string text;
        for (char16_t c : r.Doc.Text())
            text += c < 0x80 ? char(c) : '?';
        ASSERT_TRUE(r.Status == richtext::ReadStatus::Ok && text.find("ZQ") != std::string::npos)
            << "seed " << seed << ": taken whole, read as [" << text << "]: " << doc;
    }
    EXPECT_GT(taken, 400) << "too few documents taken to say anything";
}

// Markup and links from another program with a zero inside are refused whole in every form they
// come in, as text is, never taken cut at the zero; zeros at the end only fill the block.
TEST(ClipboardData, ForeignMarkupAndLinksWithAZeroInsideAreRefused)
{
    auto Utf16 = [](const std::string& s) {
        ClipBytes b{0xFF, 0xFE};
        for (char c : s) {
            b.push_back(std::uint8_t(c));
            b.push_back(0);
        }
        return b;
    };
    const std::string Nul("\0", 1);
    struct Case {
        const char* What;
        std::function<bool(const std::string&)> Taken; // whether the payload is taken
        std::string Whole;
    } const cases[] = {
        {"RTF", [](const std::string& s) { return RtfFromForeign(Bytes(s)).has_value(); }, "{\\rtf1 a}"},
        {"HTML", [](const std::string& s) { return HtmlFromForeign(Bytes(s)).has_value(); }, "<b>a</b>"},
        {"UTF-16 HTML", [&](const std::string& s) { return HtmlFromForeign(Utf16(s)).has_value(); },
         "<b>a</b>"},
        {"URL", [](const std::string& s) { return !UrlFromForeign(s).empty(); }, "https://h/a\ntitle"},
        {"link with title",
         [](const std::string& s) {
             ClipBytes b;
             for (char c : s) {
                 b.push_back(std::uint8_t(c));
                 b.push_back(0);
             }
             return !UrlFromMozUrl(b).empty();
         },
         "https://h/a\nlink"},
        {"URI list", [](const std::string& s) { return !UrisFromForeign(Bytes(s)).Link.empty(); },
         "https://h/a\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        EXPECT_TRUE(c.Taken(c.Whole));
        EXPECT_TRUE(c.Taken(c.Whole + Nul + Nul)) << "zeros at the end";
        const std::size_t Mid = c.Whole.size() / 2;
        EXPECT_FALSE(c.Taken(c.Whole.substr(0, Mid) + Nul + c.Whole.substr(Mid))) << "a zero inside";
        EXPECT_FALSE(c.Taken(c.Whole + Nul + "tail")) << "a zero before more";
    }
}

} // namespace
