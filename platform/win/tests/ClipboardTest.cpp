// The clipboard and global memory blocks.

#include "WindowTestSupport.h"

#include <cstring>

using namespace wintest;

namespace {

// Tests of the clipboard and of global memory blocks. Each test opens the clipboard, usually
// empties it, hands it blocks built by Block, and reads them back with ReadAnsi or
// GetClipboardData before closing it. One test writes through Backend().WriteClipboard, the way
// another program's copy arrives, to check what the next open sees. Registered formats and bitmaps
// are checked for their bytes, names and conversions between formats.
class ClipboardTest : public WindowTest {
protected:
    // Copies size bytes into a new movable block and returns it unlocked, ready for
    // SetClipboardData.
    static HGLOBAL Block(const void* data, std::size_t size)
    {
        HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, size);
        std::memcpy(GlobalLock(h), data, size);
        GlobalUnlock(h);
        return h;
    }
    static std::string ReadAnsi(UINT format = CF_TEXT)
    {
        HGLOBAL h = static_cast<HGLOBAL>(GetClipboardData(format));
        if (!h)
            return "<none>";
        std::string s(static_cast<const char*>(GlobalLock(h)));
        GlobalUnlock(h);
        return s;
    }
};

TEST_F(ClipboardTest, TextRoundTripsAndIsOfferedInBothCharacterSets)
{
    HWND h = Top(0, 0, 10, 10);
    ASSERT_TRUE(OpenClipboard(h));
    // Even the window that holds the clipboard open cannot open it a second time.
    EXPECT_FALSE(OpenClipboard(h)); // one opener at a time
    EmptyClipboard();
    const char text[] = "獎品\tA";
    // sizeof counts the terminator, so the block ends in a zero.
    ASSERT_NE(SetClipboardData(CF_TEXT, Block(text, sizeof text)), nullptr);
    CloseClipboard();

    EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT));
    // Only CF_TEXT was set, yet the UTF-16 form is offered too, converted from the UTF-8 text.
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_UNICODETEXT));
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_BITMAP));
    EXPECT_EQ(GetClipboardOwner(), h);
    ASSERT_TRUE(OpenClipboard(nullptr));
    EXPECT_EQ(ReadAnsi(), "獎品\tA");
    auto* wide = static_cast<HGLOBAL>(GetClipboardData(CF_UNICODETEXT));
    ASSERT_NE(wide, nullptr);
    EXPECT_EQ(std::u16string(static_cast<const char16_t*>(GlobalLock(wide))), u"獎品\tA");
    GlobalUnlock(wide);
    CloseClipboard();
    // Data is handed out only between OpenClipboard and CloseClipboard.
    EXPECT_EQ(GetClipboardData(CF_TEXT), nullptr); // only while open
}

// Another program's copy replaces what a paste gives: the blocks handed out before are of the old
// contents; unchanged contents keep their blocks.
TEST_F(ClipboardTest, APasteAfterAnotherProgramsCopyGivesItsData)
{
    // Stores the text with its terminator as the only format, standing for another program's copy.
    auto foreign = [](const char* text) {
        Backend().WriteClipboard({{CF_TEXT, std::vector<std::uint8_t>(text, text + std::strlen(text) + 1)}});
    };
    foreign("OLD");
    ASSERT_TRUE(OpenClipboard(nullptr));
    EXPECT_EQ(ReadAnsi(), "OLD");
    const HANDLE first = GetClipboardData(CF_TEXT);
    CloseClipboard();
    ASSERT_TRUE(OpenClipboard(nullptr));
    // Contents unchanged since the last open give back the same handle.
    EXPECT_EQ(GetClipboardData(CF_TEXT), first);
    CloseClipboard();
    foreign("NEW");
    ASSERT_TRUE(OpenClipboard(nullptr));
    EXPECT_EQ(ReadAnsi(), "NEW");
    CloseClipboard();
}

TEST_F(ClipboardTest, TextWithoutItsTerminatorOrWithGarbageAfterItIsCutSafely)
{
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    const char unterminated[3] = {'a', 'b', 'c'};
    // Three bytes with no zero; the block handed back still reads as "abc", so it ends in a
    // terminator.
    SetClipboardData(CF_TEXT, Block(unterminated, 3));
    EXPECT_EQ(ReadAnsi(), "abc");
    const char16_t oddWide[] = {u'x', 0, u'y'};
    // An odd byte count and text after the terminator.
    SetClipboardData(CF_UNICODETEXT, Block(oddWide, 5));
    // Five bytes hold 'x', a zero unit and half of 'y': the wide text is cut at its first zero,
    // and CF_TEXT now follows the newer CF_UNICODETEXT.
    EXPECT_EQ(ReadAnsi(), "x");
    CloseClipboard();
}

TEST_F(ClipboardTest, BitmapsTravelAsDibsAndBadDibsAreRefused)
{
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    HDC screen = GetDC(nullptr);
    HBITMAP bmp = CreateCompatibleBitmap(screen, 4, 3);
    HDC mem = CreateCompatibleDC(screen);
    HGDIOBJ old = SelectObject(mem, bmp);
    SetPixel(mem, 1, 1, RGB(10, 20, 30));
    SelectObject(mem, old);
    DeleteDC(mem);
    ReleaseDC(nullptr, screen);
    ASSERT_NE(SetClipboardData(CF_BITMAP, bmp), nullptr);
    // The bitmap handle is no longer a GDI object of the caller.
    EXPECT_FALSE(IsGdiObject(bmp)); // the clipboard took it over
    CloseClipboard();

    // A bitmap is also offered as CF_DIB.
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_DIB));
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_BITMAP));
    ASSERT_TRUE(OpenClipboard(nullptr));
    auto* got = static_cast<HBITMAP>(GetClipboardData(CF_BITMAP));
    ASSERT_NE(got, nullptr);
    BITMAP bm;
    ASSERT_TRUE(GetObject(got, sizeof bm, &bm));
    EXPECT_EQ(bm.bmWidth, 4);
    EXPECT_EQ(bm.bmHeight, 3);
    HDC m2 = CreateCompatibleDC(nullptr);
    HGDIOBJ o2 = SelectObject(m2, got);
    // The pixel set before the handover survives the round trip.
    EXPECT_EQ(GetPixel(m2, 1, 1), RGB(10, 20, 30));
    SelectObject(m2, o2);
    DeleteDC(m2);

    // A DIB whose header promises more pixels than it holds is not offered as a bitmap.
    EmptyClipboard();
    // 30000 × 30000 pixels at 4 bytes each need 3,600,000,000 bytes, while the block holds only
    // the header.
    BITMAPINFOHEADER lying;
    lying.biWidth = 30000;
    lying.biHeight = 30000;
    lying.biBitCount = 32;
    SetClipboardData(CF_DIB, Block(&lying, sizeof lying));
    EXPECT_EQ(GetClipboardData(CF_BITMAP), nullptr);
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_BITMAP));
    CloseClipboard();
}

TEST_F(ClipboardTest, RegisteredFormatsKeepTheirBytesAndNames)
{
    UINT biff = RegisterClipboardFormat("Biff8");
    EXPECT_GE(biff, 0xC000u);
    // Names are compared without case, so the same id comes back.
    EXPECT_EQ(RegisterClipboardFormat("biff8"), biff);
    char name[16];
    // Returns the name's length without its terminator.
    EXPECT_EQ(GetClipboardFormatName(biff, name, 16), 5);
    EXPECT_STREQ(name, "Biff8");
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    // Zero and 255 bytes in the data show that it is kept as bytes, not as text.
    const unsigned char bytes[] = {0, 1, 2, 0, 255};
    SetClipboardData(biff, Block(bytes, sizeof bytes));
    CloseClipboard();
    ASSERT_TRUE(OpenClipboard(nullptr));
    auto* h = static_cast<HGLOBAL>(GetClipboardData(biff));
    ASSERT_EQ(GlobalSize(h), sizeof bytes);
    EXPECT_EQ(std::memcmp(GlobalLock(h), bytes, sizeof bytes), 0);
    GlobalUnlock(h);
    // Enumeration starts from 0; the one format set is followed by 0.
    EXPECT_EQ(EnumClipboardFormats(0), biff);
    EXPECT_EQ(EnumClipboardFormats(biff), 0u);
    CloseClipboard();
}

TEST_F(ClipboardTest, GlobalBlocksRefuseForeignHandlesAndHugeSizes)
{
    // A request of 2^40 bytes is refused with nullptr.
    EXPECT_EQ(GlobalAlloc(GHND, std::size_t(1) << 40), nullptr);
    HGLOBAL h = GlobalAlloc(GHND, 8);
    ASSERT_NE(h, nullptr);
    // GHND gives zeroed memory, so the last of the 8 bytes is 0.
    EXPECT_EQ(static_cast<unsigned char*>(GlobalLock(h))[7], 0);
    GlobalUnlock(h);
    // nullptr means the block was freed; afterwards its handle is refused everywhere.
    EXPECT_EQ(GlobalFree(h), nullptr);
    EXPECT_EQ(GlobalLock(h), nullptr);
    EXPECT_EQ(GlobalSize(h), 0u);
    EXPECT_EQ(GlobalFree(h), h); // not a block any more
}

} // namespace
