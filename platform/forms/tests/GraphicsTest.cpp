/*
 * Tests the drawing layer through its public calls, checking results by reading pixels back,
 * comparing drawing-object counts, and looking at what a load left behind. These areas are
 * covered: canvas drawing, text, copying and locking; the lifetime of drawing objects; font
 * sizing; bitmap, icon, JPEG and metafile loading and saving; picture loading by file extension;
 * colour names; and JPEG decode sharing. The helpers at the top build owned pictures, white
 * bitmaps, unique temporary file names and icon files in memory. Temporary names come from one
 * static folder and counter shared by every test. The JPEG tests reset the global reader tally
 * before counting decodes.
 */
#include "platform/forms/Graphics.h"
#include "platform/forms/ImgList.h"
#include "platform/forms/Jpeg.h"

#include "platform/rtl/Files.h"
#include "platform/testing/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace {

// Puts the object from New<T>() under a unique_ptr, so each test's pictures are deleted at the end
// of their scope without explicit frees.
template <class T> std::unique_ptr<T> Make()
{
    return std::unique_ptr<T>(New<T>());
}

// Gives only a size and no fill; the result counts as white because the first canvas test checks
// that a new bitmap reads white.
std::unique_ptr<TBitmap> WhiteBitmap(int W, int H)
{
    auto B = Make<TBitmap>();
    B->SetSize(W, H);
    return B;
}

std::string TempName(const std::string& Ext)
{
    // The folder and counter are function-local statics: the folder is made on the first call, and
    // every later call numbers a fresh file in it. For example, the first ".bmp" request yields
    // picture_1.bmp and the next request of any extension yields picture_2.
    static const uitest::TempFolder Folder("forms-graphics");
    static int Counter = 0;
    return Folder.File("picture_" + std::to_string(++Counter) + Ext);
}

// An icon file of square 32-bit images of the given sizes, all opaque.
std::vector<Byte> IconFile(std::initializer_list<int> Sizes)
{
    // Writes V little-endian in Bytes bytes, low byte first; for example, V = 0x1234 with Bytes =
    // 2 appends 0x34 then 0x12.
    auto Put = [](std::vector<Byte>& To, unsigned V, int Bytes) {
        for (int I = 0; I < Bytes; ++I)
            To.push_back(Byte(V >> (8 * I)));
    };
    std::vector<std::vector<Byte>> Images;
    for (int Size : Sizes) {
        std::vector<Byte> Img;
        // Each image starts with a 40-byte header: 4 + 4 + 4 + 2 + 2 bytes here plus the six
        // 4-byte zeros below.
        Put(Img, 40, 4);
        Put(Img, unsigned(Size), 4);
        Put(Img, unsigned(Size * 2), 4); // colour and mask
        Put(Img, 1, 2);
        Put(Img, 32, 2);
        for (int I = 0; I < 6; ++I)
            Put(Img, 0, 4);
        for (int I = 0; I < Size * Size; ++I)
            Put(Img, 0xFF00FF00u, 4);
        // Appends a zeroed mask whose rows are padded to whole 4-byte groups. For Size 16: (16 +
        // 31) / 32 * 4 = 4 bytes per row, times 16 rows = 64 bytes, so that image totals 40 + 1024
        // + 64 = 1128 bytes.
        Img.resize(Img.size() + size_t((Size + 31) / 32 * 4 * Size), 0);
        Images.push_back(std::move(Img));
    }
    std::vector<Byte> File;
    // The file header is 6 bytes (0, 1, image count), followed by a 16-byte directory entry per
    // image.
    Put(File, 0, 2);
    Put(File, 1, 2);
    Put(File, unsigned(Images.size()), 2);
    // Image data starts right after the directory; with three sizes it starts at 6 + 16 * 3 = 54,
    // and each entry's offset then advances by the previous image's length.
    unsigned Offset = unsigned(6 + 16 * Images.size());
    auto Size = Sizes.begin();
    for (const auto& Img : Images) {
        // The width and height bytes both come from the same size, because the increment on the
        // next line happens after the read; this keeps Size paired with Img as both loops walk in
        // the same order.
        File.push_back(Byte(*Size));
        File.push_back(Byte(*Size++));
        Put(File, 0, 2);
        Put(File, 1, 2);
        Put(File, 32, 2);
        Put(File, unsigned(Img.size()), 4);
        Put(File, Offset, 4);
        Offset += unsigned(Img.size());
    }
    // The images are appended only after the whole directory, matching the offsets computed above.
    for (const auto& Img : Images)
        File.insert(File.end(), Img.begin(), Img.end());
    return File;
}

} // namespace

TEST(Canvas, DrawsWithCurrentBrushPenAndReselectsAfterChanges)
{
    auto B = WhiteBitmap(20, 10);
    TCanvas* C = B->Canvas();
    EXPECT_EQ(C->Pixels(5, 5), clWhite) << "a new bitmap is white";

    C->Brush()->SetColor(clRed);
    C->FillRect(Rect(0, 0, 10, 10));
    // Right and bottom edges are exclusive.
    EXPECT_EQ(C->Pixels(9, 9), clRed);
    // Column 10 lies just past the filled rectangle, so it keeps the bitmap's white.
    EXPECT_EQ(C->Pixels(10, 5), clWhite);

    // A change of the brush while it is selected takes effect on the next operation.
    C->Brush()->SetColor(clBlue);
    C->FillRect(Rect(10, 0, 20, 10));
    EXPECT_EQ(C->Pixels(15, 5), clBlue);

    C->Pen()->SetColor(clLime);
    C->MoveTo(0, 0);
    C->LineTo(20, 0);
    EXPECT_EQ(C->Pixels(3, 0), clLime);
    // LineTo leaves the pen at the end point it was given.
    EXPECT_EQ(C->PenPos(), Point(20, 0));

    // A clear brush leaves the inside of a rectangle alone; the pen draws the frame.
    C->Brush()->SetStyle(bsClear);
    C->Pen()->SetColor(clBlack);
    C->Rectangle(2, 2, 8, 8);
    EXPECT_EQ(C->Pixels(2, 2), clBlack);
    // The inside keeps the red from the first FillRect, which shows that the clear brush painted
    // nothing there.
    EXPECT_EQ(C->Pixels(4, 4), clRed);

    C->SetPixels(19, 9, clYellow);
    EXPECT_EQ(C->Pixels(19, 9), clYellow);
    // The neighbour keeps the blue of the second fill, so SetPixels changed one pixel only.
    EXPECT_EQ(C->Pixels(18, 9), clBlue);
}

TEST(Canvas, SystemColoursAreResolved)
{
    auto B = WhiteBitmap(4, 4);
    B->Canvas()->Brush()->SetColor(clBtnFace);
    B->Canvas()->FillRect(Rect(0, 0, 4, 4));
    // clBtnFace is a system colour, and Pixels returns the resolved RGB, hence the comparison with
    // ColorToRGB rather than with the constant itself.
    EXPECT_EQ(B->Canvas()->Pixels(1, 1), ColorToRGB(clBtnFace));
}

TEST(Canvas, TextMeasuresFollowTheFont)
{
    auto B = WhiteBitmap(200, 60);
    TCanvas* C = B->Canvas();
    C->Font()->SetName("Arial");
    C->Font()->SetSize(10);
    const TSize Small = C->TextExtent("Prize draw");
    EXPECT_GT(Small.cx, 0);
    EXPECT_GT(Small.cy, 0);
    EXPECT_EQ(C->TextWidth(""), 0);

    C->Font()->SetSize(20);
    EXPECT_GT(C->TextHeight("Prize draw"), Small.cy);
    EXPECT_GT(C->TextWidth("Prize draw"), Small.cx);

    // TextOut leaves the pen position at the end of the text.
    C->TextOut(3, 4, "ab");
    // The expected position is the start point plus the text's measured width, on the same
    // baseline y.
    EXPECT_EQ(C->PenPos(), Point(3 + C->TextWidth("ab"), 4));
}

TEST(Canvas, TheHandleCarriesTheCanvasFontPenAndBrush)
{
    // Code that draws through the API on Canvas->Handle() (labels, owner-drawn cells) gets the
    // canvas's own objects selected, as when it draws through the canvas.
    auto B = WhiteBitmap(400, 100);
    TCanvas* C = B->Canvas();
    C->Font()->SetName("Arial");
    C->Font()->SetHeight(-48);
    const TSize Expected = C->TextExtent("Demo Limited");
    C->Font()->SetHeight(-12);
    // Switching to another height and back means a font cached from the first measurement must
    // have been replaced twice for the extents to agree.
    C->Font()->SetHeight(-48); // changed again: the context must not keep a stale font
    SIZE Got{};
    // 12 is the length of "Demo Limited"; the call goes straight to GDI on the canvas's context.
    GetTextExtentPoint32(C->Handle(), "Demo Limited", 12, &Got);
    EXPECT_EQ(Got.cx, Expected.cx);
    EXPECT_EQ(Got.cy, Expected.cy);

    C->Brush()->SetColor(clRed);
    RECT R{0, 0, 10, 10};
    // Fills with whatever brush is currently selected in the context, so red here shows the
    // brush's new colour reached the handle without a canvas call in between.
    FillRect(C->Handle(), &R, HBRUSH(GetCurrentObject(C->Handle(), OBJ_BRUSH)));
    EXPECT_EQ(C->Pixels(5, 5), clRed);
}

TEST(Canvas, TextRectFillsAndClipsToItsRectangle)
{
    auto B = WhiteBitmap(120, 30);
    TCanvas* C = B->Canvas();
    C->Font()->SetColor(clBlack);
    C->Font()->SetSize(14);
    C->Brush()->SetColor(clYellow);
    const TRect R = Rect(10, 5, 40, 25);
    // The text starts inside the 30 x 20 rectangle and the fifteen W's run far past its right
    // side, so the scan below also checks the clipping.
    C->TextRect(R, 12, 5, "WWWWWWWWWWWWWWW");

    int Black = 0;
    for (int Y = 0; Y < 30; ++Y)
        for (int X = 0; X < 120; ++X) {
            const TColor P = C->Pixels(X, Y);
            // Right and bottom are exclusive, as with FillRect.
            const bool Inside = X >= R.Left && X < R.Right && Y >= R.Top && Y < R.Bottom;
            if (!Inside)
                ASSERT_EQ(P, clWhite) << "drawn outside the rectangle at " << X << "," << Y;
            else if (P == clBlack)
                ++Black;
        }
    EXPECT_GT(Black, 0) << "the text is drawn";
    EXPECT_EQ(C->Pixels(R.Left, R.Bottom - 1), clYellow) << "the rectangle is filled";

    // With a clear brush only the glyphs are drawn.
    auto B2 = WhiteBitmap(60, 30);
    B2->Canvas()->Brush()->SetStyle(bsClear);
    B2->Canvas()->TextRect(Rect(0, 0, 60, 30), 2, 2, "x");
    // The bottom-right corner is away from the single glyph, so white there shows the rectangle
    // was not filled.
    EXPECT_EQ(B2->Canvas()->Pixels(59, 29), clWhite);
}

TEST(Canvas, CopyRectStretchesAndDrawPlacesPictures)
{
    auto Src = WhiteBitmap(2, 2);
    Src->Canvas()->SetPixels(0, 0, clRed);
    Src->Canvas()->SetPixels(1, 1, clBlue);

    auto Dest = WhiteBitmap(10, 10);
    // The 2 x 2 source is stretched to 4 x 4, so each source pixel becomes a 2 x 2 block: (1,1)
    // comes from red (0,0), (3,3) from blue (1,1), and (4,4) lies outside.
    Dest->Canvas()->CopyRect(Rect(0, 0, 4, 4), Src->Canvas(), Rect(0, 0, 2, 2));
    EXPECT_EQ(Dest->Canvas()->Pixels(1, 1), clRed);
    EXPECT_EQ(Dest->Canvas()->Pixels(3, 3), clBlue);
    EXPECT_EQ(Dest->Canvas()->Pixels(4, 4), clWhite);

    // Draw copies at natural size, so only (6..7, 6..7) is covered; (8,8) is past the picture and
    // stays white.
    Dest->Canvas()->Draw(6, 6, Src.get());
    EXPECT_EQ(Dest->Canvas()->Pixels(6, 6), clRed);
    EXPECT_EQ(Dest->Canvas()->Pixels(8, 8), clWhite);

    Dest->Canvas()->StretchDraw(Rect(0, 6, 4, 10), Src.get());
    // The 4 x 4 target again doubles each pixel, putting source (1,1) at (2..3, 8..9).
    EXPECT_EQ(Dest->Canvas()->Pixels(3, 9), clBlue);

    // Nothing happens for no picture or an empty one.
    auto Empty = Make<TBitmap>();
    Dest->Canvas()->Draw(0, 0, Empty.get());
    Dest->Canvas()->Draw(0, 0, nullptr);
    // (1,1) still holds the red from CopyRect, so neither call drew.
    EXPECT_EQ(Dest->Canvas()->Pixels(1, 1), clRed);
}

TEST(Canvas, CanvasWithoutContextRefusesToDraw)
{
    TCanvas C;
    // A bare canvas has no context to draw on; Lock and Unlock still work and nest, as the counts
    // show.
    EXPECT_THROW(C.FillRect(Rect(0, 0, 1, 1)), EInvalidOperation);
    C.Lock();
    C.Lock();
    EXPECT_EQ(C.LockCount(), 2);
    C.Unlock();
    C.Unlock();
    EXPECT_EQ(C.LockCount(), 0);
}

TEST(Canvas, NoDrawingObjectsAreLeaked)
{
    // The inner block destroys every picture before the count is taken again, so any object left
    // over shows up as a difference.
    const int Before = GdiObjectCount();
    {
        auto B = WhiteBitmap(30, 30);
        TCanvas* C = B->Canvas();
        for (int I = 0; I < 5; ++I) {
            C->Font()->SetSize(8 + I);
            C->Pen()->SetWidth(1 + I);
            C->Brush()->SetColor(TColor(I * 40));
            C->TextOut(0, 0, "x");
            C->Rectangle(0, 0, 10, 10);
        }
        // Resizing and Assign each make new bitmaps, so the old ones must be freed too.
        B->SetSize(40, 40);
        auto Copy = Make<TBitmap>();
        Copy->Assign(B.get());
    }
    EXPECT_EQ(GdiObjectCount(), Before);
}

// Every picture and list holds its drawing objects in one owner: replacing, converting, giving
// away, choosing one image of many and deleting pieces must each leave nothing behind.
TEST(Picture, OwnersGiveBackEveryDrawingObject)
{
    const int Before = GdiObjectCount();
    {
        auto B = Make<TBitmap>();
        // The test never deletes these handles itself, so the final count relies on B freeing them
        // when they are replaced or when B is destroyed.
        B->SetHandle(CreateBitmap(4, 4, 1, 32, nullptr));
        B->Canvas()->Pixels(0, 0); // selected into the canvas's context when replaced
        B->SetHandle(CreateBitmap(5, 5, 1, 32, nullptr));
        EXPECT_EQ(B->Width(), 5);
        B->SetPixelFormat(pf24bit);
        // After ReleaseHandle the caller owns the bitmap, hence the DeleteObject below; B is left
        // empty.
        HBITMAP Given = B->ReleaseHandle();
        EXPECT_TRUE(B->Empty());
        DeleteObject(Given);
        B->SetSize(3, 3);

        // Three images in the file, the one nearest 32 pixels is kept.
        const std::vector<Byte> Ico = IconFile({16, 32, 48});
        auto I = Make<TIcon>();
        // Loading twice makes the second load replace the objects of the first.
        for (int Round = 0; Round < 2; ++Round) {
            TMemoryStream S;
            S.WriteBuffer(Ico.data(), Integer(Ico.size()));
            S.SetPosition(0);
            I->LoadFromStream(&S);
        }
        EXPECT_EQ(I->Width(), 32);

        TImageList L(nullptr);
        L.SetWidth(4);
        L.SetHeight(4);
        auto Strip = WhiteBitmap(12, 4);
        // A 12 x 4 strip in a list of 4 x 4 images is split into three images.
        L.Add(Strip.get(), nullptr);
        ASSERT_EQ(L.Count(), 3);
        L.Delete(1);
        L.Add(Strip.get(), nullptr);
        L.Clear();
        L.Add(Strip.get(), nullptr); // the last ones go with the list
    }
    EXPECT_EQ(GdiObjectCount(), Before);
}

TEST(Font, SizeAndHeightAgreeAndAssignCopiesTheFace)
{
    TFont F;
    // The default font size is 8.
    EXPECT_EQ(F.Size(), 8);
    F.SetSize(12);
    // At the default resolution, 12 points gives -16 pixels: 12 * 96 / 72 = 16, stored negated.
    EXPECT_EQ(F.Height(), -16);
    F.SetStyle({fsBold, fsItalic});
    F.SetName("Times New Roman");
    F.SetColor(clMaroon);

    int Changes = 0;
    TFont G;
    G.OnChange = [&](TObject*) { ++Changes; };
    // Assign must fire OnChange at least once.
    G.Assign(&F);
    EXPECT_GE(Changes, 1);
    EXPECT_EQ(G.Name(), "Times New Roman");
    EXPECT_EQ(G.Size(), 12);
    EXPECT_TRUE(G.Style().Contains(fsBold));
    EXPECT_EQ(G.Color(), clMaroon);

    // Through a font object and back.
    TFont H;
    // H is built from F's font object alone, so name, height and style are read back from that
    // handle.
    H.SetHandle(F.Handle());
    EXPECT_EQ(H.Name(), "Times New Roman");
    EXPECT_EQ(H.Height(), -16);
    EXPECT_TRUE(H.Style().Contains(fsItalic));
}

// A size or height whose pixels or points do not fit an int is held at the largest one, never
// turned into a one-pixel font or an overflowing negation.
TEST(Font, SizesBeyondAnIntAreHeldAtTheLargest)
{
    // Each case sets Size at Ppi, and the height is -Size * Ppi / 72, held within ±INT32_MAX. For
    // example, 1610612736 * 96 / 72 = 2147483648, which does not fit and is held at -INT32_MAX. By
    // contrast, 1610612735 gives 2147483646.67, which rounds to 2147483647 and just fits. At 600
    // dpi, 257698038 * 600 / 72 = 2147483650, which is again held.
    struct Case {
        int Ppi, Size, Height;
    } Cases[] = {
        {96, -1610612736, INT32_MAX}, // exactly INT_MIN before it is negated
        {96, 1610612736, -INT32_MAX},  {96, INT32_MAX, -INT32_MAX},  {96, INT32_MIN, INT32_MAX},
        {96, 1610612735, -2147483647}, {600, 257698038, -INT32_MAX}, {600, -257698038, INT32_MAX},
    };
    for (const Case& C : Cases) {
        TFont F;
        F.SetPixelsPerInch(C.Ppi);
        F.SetSize(C.Size);
        EXPECT_EQ(F.Height(), C.Height) << C.Ppi << " dpi, " << C.Size << " pt";
    }
    // Read as points at a resolution below 72 dpi.
    TFont Low;
    Low.SetPixelsPerInch(36);
    // Reading points back at 36 dpi doubles the negated height, far beyond an int, so the size is
    // held at INT32_MAX.
    Low.SetHeight(INT32_MIN);
    EXPECT_EQ(Low.Size(), INT32_MAX);
}

TEST(Bitmap, ResizeKeepsPixelsAndNewAreaIsWhite)
{
    auto B = WhiteBitmap(4, 4);
    B->Canvas()->Brush()->SetColor(clGreen);
    B->Canvas()->FillRect(Rect(0, 0, 4, 4));
    B->SetSize(8, 6);
    EXPECT_EQ(B->Width(), 8);
    EXPECT_EQ(B->Height(), 6);
    // The old 4 x 4 area keeps its green after growing to 8 x 6, while (7,5) lies in the added
    // area.
    EXPECT_EQ(B->Canvas()->Pixels(3, 3), clGreen);
    EXPECT_EQ(B->Canvas()->Pixels(7, 5), clWhite);
    // A zero width alone makes the bitmap count as empty.
    B->SetWidth(0);
    EXPECT_TRUE(B->Empty());
}

TEST(Bitmap, BmpRoundTripThroughStreamsAndFiles)
{
    auto B = WhiteBitmap(5, 3);
    B->SetPixelFormat(pf24bit);
    B->Canvas()->SetPixels(4, 2, clPurple);
    TMemoryStream S;
    B->SaveToStream(&S);
    // The stream must be rewound before reading, because saving left the position at the end.
    S.SetPosition(0);
    auto C = Make<TBitmap>();
    C->LoadFromStream(&S);
    EXPECT_EQ(C->Width(), 5);
    EXPECT_EQ(C->Height(), 3);
    EXPECT_EQ(C->PixelFormat(), pf24bit);
    EXPECT_EQ(C->Canvas()->Pixels(4, 2), clPurple);

    const std::string Name = TempName(".bmp");
    B->SaveToFile(Name);
    TPicture P;
    P.LoadFromFile(Name);
    // For the .bmp file the picture holder created a TBitmap.
    ASSERT_NE(dynamic_cast<TBitmap*>(P.Graphic()), nullptr);
    EXPECT_EQ(P.Width(), 5);
    std::remove(Name.c_str());
}

TEST(Bitmap, ClipboardDibRoundTrip)
{
    auto B = WhiteBitmap(3, 2);
    B->Canvas()->SetPixels(0, 0, clRed);
    UINT Format = 0;
    std::vector<Byte> Data;
    // Format is an out parameter, filled in together with the bytes.
    B->SaveToClipboardFormat(Format, Data);
    auto C = Make<TBitmap>();
    C->LoadFromClipboardFormat(Format, Data);
    EXPECT_EQ(C->Canvas()->Pixels(0, 0), clRed);
    EXPECT_EQ(C->Canvas()->Pixels(2, 1), clWhite);
    // Garbage is refused and leaves the picture as it was.
    EXPECT_THROW(C->LoadFromClipboardFormat(Format, {1, 2, 3}), EInvalidGraphic);
    std::vector<Byte> Forged = Data;
    Forged[0] = 0xFF; // biSize beyond the data
    EXPECT_THROW(C->LoadFromClipboardFormat(Format, Forged), EInvalidGraphic);
    // The width is still 3 from the successful load, so the failed loads changed nothing.
    EXPECT_EQ(C->Width(), 3);
}

TEST(Bitmap, TransparentDrawingSkipsTheBottomLeftColour)
{
    auto Sprite = WhiteBitmap(2, 2);
    Sprite->Canvas()->Brush()->SetColor(clFuchsia);
    Sprite->Canvas()->FillRect(Rect(0, 0, 2, 2));
    Sprite->Canvas()->SetPixels(1, 0, clNavy);
    Sprite->SetTransparent(true);
    // The transparent colour is read from the bottom-left pixel, (0,1), which is fuchsia because
    // only (1,0) was painted navy.
    EXPECT_EQ(Sprite->TransparentColor(), clFuchsia);

    auto Back = WhiteBitmap(2, 2);
    Back->Canvas()->Draw(0, 0, Sprite.get());
    // Fuchsia pixels are skipped, so the white background shows through at (0,0).
    EXPECT_EQ(Back->Canvas()->Pixels(0, 0), clWhite);
    EXPECT_EQ(Back->Canvas()->Pixels(1, 0), clNavy);

    Sprite->SetTransparentColor(clNavy);
    // Setting a colour explicitly switches the mode to tmFixed. Navy is then skipped and fuchsia
    // is drawn.
    EXPECT_EQ(Sprite->TransparentMode(), tmFixed);
    auto Back2 = WhiteBitmap(2, 2);
    Back2->Canvas()->Draw(0, 0, Sprite.get());
    EXPECT_EQ(Back2->Canvas()->Pixels(1, 0), clWhite);
    EXPECT_EQ(Back2->Canvas()->Pixels(0, 0), clFuchsia);
}

TEST(Picture, FileTypeComesFromTheExtension)
{
    auto B = WhiteBitmap(16, 8);
    B->Canvas()->Brush()->SetColor(clRed);
    B->Canvas()->FillRect(Rect(0, 0, 8, 8));
    auto J = Make<TJPEGImage>();
    J->Assign(B.get());
    // The extension is upper case; the load below still yields a JPEG image, so the extension
    // matched despite the case.
    const std::string Name = TempName(".JPG");
    J->SaveToFile(Name);

    TPicture P;
    int Changes = 0;
    P.OnChange = [&](TObject*) { ++Changes; };
    P.LoadFromFile(Name);
    EXPECT_NE(dynamic_cast<TJPEGImage*>(P.Graphic()), nullptr);
    EXPECT_EQ(P.Width(), 16);
    EXPECT_EQ(P.Height(), 8);
    EXPECT_GE(Changes, 1);
    // Lossy, but red stays red.
    auto Decoded = Make<TBitmap>();
    Decoded->Assign(P.Graphic());
    const TColor Px = Decoded->Canvas()->Pixels(2, 2);
    // The check allows for lossy decoding: the red channel stays high and the green channel stays
    // low. std::hex prints the colour in hexadecimal on failure.
    EXPECT_GT(GetRValue(Px), 200) << std::hex << Px;
    EXPECT_LT(GetGValue(Px), 60);
    std::remove(Name.c_str());

    try {
        P.LoadFromFile("/tmp/picture.xyz");
        FAIL() << "no error for an unknown extension";
    } catch (const EInvalidGraphic& E) {
        // The message names the extension, with its dot, in parentheses.
        EXPECT_STREQ(E.what(), "Unknown picture file extension (.xyz)");
    }
}

TEST(Picture, MalformedFilesRaiseAndKeepTheOldPicture)
{
    struct Case {
        const char* Ext;
        std::string Bytes;
    };
    // Each case is a file whose extension names a format but whose bytes cannot be read as it; one
    // case is an empty file.
    const Case Cases[] = {
        {".bmp", "BM\x10\0\0\0garbage"},
        {".bmp", ""},
        {".jpg", std::string("\xFF\xD8\xFF\xE0", 4) + "not a jpeg at all"},
        {".ico", std::string("\0\0\1\0\xFF\xFF", 6)},
    };
    TPicture P;
    // The 3 x 3 bitmap is the picture that each failed load must leave in place.
    P.Bitmap()->SetSize(3, 3);
    for (const Case& C : Cases) {
        const std::string Name = TempName(C.Ext);
        {
            TFileStream F(Name, fmCreate);
            // For the empty case nothing is written. The inner scope closes the file before it is
            // loaded.
            if (!C.Bytes.empty())
                F.WriteBuffer(C.Bytes.data(), static_cast<Integer>(C.Bytes.size()));
        }
        EXPECT_THROW(P.LoadFromFile(Name), EInvalidGraphic) << C.Ext;
        EXPECT_EQ(P.Width(), 3) << C.Ext;
        std::remove(Name.c_str());
    }
}

TEST(Metafile, RecordsAndReplaysStretched)
{
    auto M = Make<TMetafile>();
    {
        // The recording belongs to M once the canvas is destroyed, so M is used only after this
        // block.
        TMetafileCanvas C(M.get(), nullptr);
        C.Brush()->SetColor(clRed);
        // psClear draws no outline, so each rectangle is a solid block of its brush colour.
        C.Pen()->SetStyle(psClear);
        C.Rectangle(0, 0, 10, 10);
        C.Brush()->SetColor(clBlue);
        C.Rectangle(10, 0, 20, 10);
    }
    ASSERT_FALSE(M->Empty());
    EXPECT_GT(M->Width(), 0);

    auto B = WhiteBitmap(40, 20);
    // The 20 x 10 recording is drawn twice its size, putting red at x 0..19 and blue at x 20..39.
    B->Canvas()->StretchDraw(Rect(0, 0, 40, 20), M.get());
    EXPECT_EQ(B->Canvas()->Pixels(5, 5), clRed);
    EXPECT_EQ(B->Canvas()->Pixels(35, 15), clBlue);

    // Through a stream and the picture's file types.
    const std::string Name = TempName(".emf");
    M->SaveToFile(Name);
    TPicture P;
    P.LoadFromFile(Name);
    ASSERT_NE(dynamic_cast<TMetafile*>(P.Graphic()), nullptr);
    auto B2 = WhiteBitmap(20, 10);
    B2->Canvas()->StretchDraw(Rect(0, 0, 20, 10), P.Graphic());
    EXPECT_EQ(B2->Canvas()->Pixels(15, 5), clBlue);
    std::remove(Name.c_str());

    TMemoryStream Bad;
    Bad.WriteBuffer("nonsense", 8);
    Bad.SetPosition(0);
    // The bad stream raises, and M keeps its earlier recording.
    EXPECT_THROW(M->LoadFromStream(&Bad), EInvalidGraphic);
    EXPECT_FALSE(M->Empty());
}

TEST(ColorIdents, StringToColorReadsWhatColorToStringWrites)
{
    // The round trips cover a system colour, values with bits above 24, a plain RGB value and
    // zero.
    for (TColor C : {TColor(clWindow), TColor(0x1FFFFFFF), TColor(0x00123456), TColor(0x80000012), TColor(0)})
        EXPECT_EQ(StringToColor(ColorToString(C)), C) << ColorToString(C).c_str();
    // Colour names are read regardless of case, and plain decimal text is read as a number.
    EXPECT_EQ(StringToColor("clwhite"), TColor(0xFFFFFF));
    EXPECT_EQ(StringToColor("255"), TColor(255));
    // Refused inputs: empty, an unknown name, a non-hex digit after $, and a trailing space.
    for (const char* Bad : {"", "clNoSuchColour", "$12G", "12 "})
        EXPECT_THROW(StringToColor(Bad), EConvertError) << Bad;
}

// A JPEG picture is decoded once: the copies a picture holder, a printout or a grid takes of it
// share what was decoded, and changing one copy's bitmap leaves the others as they were.
TEST(Picture, AJpegImageIsDecodedOnceWhateverCopiesAreDrawn)
{
    auto B = WhiteBitmap(64, 48);
    B->Canvas()->Brush()->SetColor(clRed);
    B->Canvas()->FillRect(Rect(0, 0, 64, 48));
    const std::vector<std::uint8_t> File = SaveJpeg(B->Handle(), 90);
    TMemoryStream In;
    In.WriteBuffer(File.data(), static_cast<Integer>(File.size()));
    In.SetPosition(0);

    // Zeroing the global tally makes Reads count only the decodes from this point on.
    PictureReaderTally() = PictureTally{};
    auto J = Make<TJPEGImage>();
    J->LoadFromStream(&In);
    EXPECT_EQ(PictureReaderTally().Reads, 1);

    TPicture Holder;
    Holder.SetGraphic(J.get());
    auto Copy = Make<TJPEGImage>();
    Copy->Assign(Holder.Graphic());
    auto Target = WhiteBitmap(32, 24);
    // Three rounds of drawing both the held image and the copy, and converting the copy, must
    // reuse the single decode.
    for (int i = 0; i < 3; ++i) {
        Target->Canvas()->StretchDraw(Rect(0, 0, 32, 24), Holder.Graphic());
        Target->Canvas()->StretchDraw(Rect(0, 0, 32, 24), Copy.get());
        auto Out = Make<TBitmap>();
        Out->Assign(Copy.get());
        EXPECT_EQ(Out->Width(), 64);
    }
    EXPECT_EQ(PictureReaderTally().Reads, 1) << "a copy decoded the picture again";
    EXPECT_GT(GetRValue(Target->Canvas()->Pixels(5, 5)), 200);

    // A copy's own bitmap, once asked for, is its own.
    Copy->Bitmap()->Canvas()->Brush()->SetColor(clBlue);
    Copy->Bitmap()->Canvas()->FillRect(Rect(0, 0, 64, 48));
    // J still reads red after the copy's bitmap was painted blue, so painting the copy did not
    // reach the shared decode.
    EXPECT_GT(GetRValue(J->Bitmap()->Canvas()->Pixels(5, 5)), 200);
    EXPECT_LT(GetBValue(J->Bitmap()->Canvas()->Pixels(5, 5)), 60);
    EXPECT_EQ(PictureReaderTally().Reads, 1);
}

// A bitmap handed out for change stays the image's own, whenever the copy is made: after the
// pointer is taken (directly or by a picture holder) or before it.
TEST(Picture, AJpegImagesBitmapHandedOutIsNeverSharedWithACopy)
{
    auto Red = WhiteBitmap(32, 32);
    Red->Canvas()->Brush()->SetColor(clRed);
    Red->Canvas()->FillRect(Rect(0, 0, 32, 32));
    const std::vector<std::uint8_t> File = SaveJpeg(Red->Handle(), 90);
    // Each order gets a freshly decoded image so that earlier rounds cannot affect it.
    auto Load = [&File] {
        TMemoryStream In;
        In.WriteBuffer(File.data(), static_cast<Integer>(File.size()));
        In.SetPosition(0);
        auto J = Make<TJPEGImage>();
        J->LoadFromStream(&In);
        return J;
    };
    auto Paint = [](TBitmap* B) {
        B->Canvas()->Brush()->SetColor(clBlue);
        B->Canvas()->FillRect(Rect(0, 0, 32, 32));
    };
    // Reads a pixel back after drawing, so it judges what each image draws rather than its bitmap
    // object.
    auto IsRed = [](TGraphic* G) {
        auto Out = WhiteBitmap(32, 32);
        Out->Canvas()->StretchDraw(Rect(0, 0, 32, 32), G);
        return GetRValue(Out->Canvas()->Pixels(8, 8)) > 200 && GetBValue(Out->Canvas()->Pixels(8, 8)) < 60;
    };
    // The three orders differ only in whether the bitmap pointer is taken before or after the copy
    // is made, and in whether the copy comes from Assign or from a picture holder.
    enum Order { PointerCopyThenPaint, CopyThenPointer, PointerThenHolderCopy };
    for (Order O : {PointerCopyThenPaint, CopyThenPointer, PointerThenHolderCopy}) {
        SCOPED_TRACE(int(O));
        auto A = Load();
        auto B = Make<TJPEGImage>();
        TPicture Holder;
        TGraphic* Copy = B.get();
        if (O == PointerCopyThenPaint) {
            // The pointer is taken first and painted only after the copy exists.
            TBitmap* P = A->Bitmap();
            B->Assign(A.get());
            Paint(P);
        } else if (O == CopyThenPointer) {
            B->Assign(A.get());
            Paint(A->Bitmap());
        } else {
            TBitmap* P = A->Bitmap();
            // Here the holder makes the copy, and the copy is read back through Holder.Graphic().
            Holder.SetGraphic(A.get());
            Copy = Holder.Graphic();
            Paint(P);
        }
        EXPECT_FALSE(IsRed(A.get())) << "the painting is not in the image painted";
        EXPECT_TRUE(IsRed(Copy)) << "a copy changed through the other image's bitmap";
    }
}
