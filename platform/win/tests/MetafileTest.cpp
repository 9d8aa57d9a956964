#include "platform/win/Metafile.h"
#include "Canvas.h"
#include "platform/win/ImageFiles.h"
#include "platform/win/MetafilePrice.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

// A little of everything: pens, brushes, shapes, text, a blit and a clip.
void Scene(HDC dc)
{
    HPEN pen = CreatePen(PS_SOLID, 2, RGB(200, 0, 0));
    HBRUSH brush = CreateSolidBrush(RGB(0, 120, 0));
    HGDIOBJ oldPen = SelectObject(dc, pen), oldBrush = SelectObject(dc, brush);
    Rectangle(dc, 5, 5, 40, 30);
    MoveToEx(dc, 2, 45, nullptr);
    LineTo(dc, 60, 38);
    Ellipse(dc, 45, 5, 75, 25);
    POINT tri[] = {{10, 50}, {30, 70}, {2, 70}};
    Polygon(dc, tri, 3);
    HBRUSH hatch = CreateHatchBrush(HS_CROSS, RGB(0, 0, 200));
    RECT r{40, 50, 70, 75};
    FillRect(dc, &r, hatch);
    SetPixel(dc, 1, 1, RGB(10, 20, 30));
    HFONT font = CreateFont(-14, 0, 0, 0, FW_BOLD, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
    HGDIOBJ oldFont = SelectObject(dc, font);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(0, 0, 128));
    TextOut(dc, 8, 8, "Prize", 5);
    RECT tr{0, 76, 80, 96};
    DrawText(dc, "獎品 list", -1, &tr, DT_CENTER | DT_SINGLELINE);
    SaveDC(dc);
    IntersectClipRect(dc, 70, 0, 80, 10);
    FillRect(dc, &tr, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH))); // clipped away
    RestoreDC(dc, -1);
    // A bitmap copied in.
    HDC mem = CreateCompatibleDC(dc);
    HBITMAP bmp = CreateCompatibleBitmap(dc, 4, 4);
    HGDIOBJ oldBmp = SelectObject(mem, bmp);
    RECT all{0, 0, 4, 4};
    FillRect(mem, &all, static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH)));
    SetPixel(mem, 0, 0, RGB(255, 255, 0));
    BitBlt(dc, 74, 30, 4, 4, mem, 0, 0, SRCCOPY);
    SelectObject(mem, oldBmp);
    DeleteObject(bmp);
    DeleteDC(mem);
    SelectObject(dc, oldFont);
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    DeleteObject(font);
    DeleteObject(hatch);
    DeleteObject(pen);
    DeleteObject(brush);
}

HENHMETAFILE RecordScene(HDC reference, const RECT* frame)
{
    HDC mdc = CreateEnhMetaFile(reference, nullptr, frame, nullptr);
    Scene(mdc);
    return CloseEnhMetaFile(mdc);
}

// The frame of the 80 × 100 pixel scene at 96 dpi, in hundredths of a millimetre.
const RECT SceneFrame{0, 0, 80 * 2540 / 96 + 1, 100 * 2540 / 96 + 1};

TEST(Metafile, PlaysBackExactlyWhatWasDrawn)
{
    Canvas direct(80, 100);
    Scene(direct.Dc);
    HENHMETAFILE mf = RecordScene(direct.Dc, &SceneFrame);
    ASSERT_NE(mf, nullptr);
    MetafileInfo info;
    ASSERT_TRUE(GetMetafileInfo(mf, &info));
    EXPECT_EQ(info.Bounds, (RECT{0, 0, 80, 100}));
    Canvas played(80, 100);
    RECT target{0, 0, 80, 100};
    const int objects = GdiObjectCount();
    const HGDIOBJ pen = GetCurrentObject(played.Dc, OBJ_PEN), brush = GetCurrentObject(played.Dc, OBJ_BRUSH),
                  font = GetCurrentObject(played.Dc, OBJ_FONT);
    ASSERT_TRUE(PlayEnhMetaFile(played.Dc, mf, &target));
    // What playing made is gone, and the target has its own objects selected again.
    EXPECT_EQ(GdiObjectCount(), objects);
    EXPECT_EQ(GetCurrentObject(played.Dc, OBJ_PEN), pen);
    EXPECT_EQ(GetCurrentObject(played.Dc, OBJ_BRUSH), brush);
    EXPECT_EQ(GetCurrentObject(played.Dc, OBJ_FONT), font);
    EXPECT_TRUE(played.Snapshot() == direct.Snapshot());
    EXPECT_EQ(played.At(1, 1), RGB(10, 20, 30));
    EXPECT_EQ(played.At(74, 30), RGB(255, 255, 0));
    EXPECT_EQ(played.At(75, 5), RGB(255, 255, 255)); // the clipped fill stayed clipped
    DeleteEnhMetaFile(mf);
}

TEST(Metafile, StretchesOntoTheTargetRectangle)
{
    HDC mdc = CreateEnhMetaFile(nullptr, nullptr, nullptr, nullptr);
    RECT r{10, 10, 20, 20};
    FillRect(mdc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    RECT r2{20, 20, 30, 30};
    FillRect(mdc, &r2, static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH)));
    HENHMETAFILE mf = CloseEnhMetaFile(mdc);
    MetafileInfo info;
    GetMetafileInfo(mf, &info);
    EXPECT_EQ(info.Bounds, (RECT{10, 10, 30, 30})); // what the drawing covers
    Canvas c(60, 60);
    RECT target{5, 5, 45, 45};
    PlayEnhMetaFile(c.Dc, mf, &target);
    // Twice the size: the black square covers 5..25, the gray one 25..45.
    EXPECT_EQ(c.CountNot(0, {5, 5, 25, 25}), 0);
    EXPECT_EQ(c.CountNot(RGB(128, 128, 128), {25, 25, 45, 45}), 0);
    EXPECT_EQ(c.Ink(), 2 * 20 * 20);
    // The target's clip holds during playback.
    c.Fill(RGB(255, 255, 255));
    IntersectClipRect(c.Dc, 0, 0, 15, 60);
    PlayEnhMetaFile(c.Dc, mf, &target);
    EXPECT_EQ(c.InkBox(), (RECT{5, 5, 15, 25}));
    DeleteEnhMetaFile(mf);
}

TEST(Metafile, SavedBytesLoadBackAndBadBytesRaise)
{
    Canvas direct(80, 100);
    Scene(direct.Dc);
    HENHMETAFILE mf = RecordScene(direct.Dc, &SceneFrame);
    UINT size = GetEnhMetaFileBits(mf, 0, nullptr);
    Bytes bytes(size);
    ASSERT_EQ(GetEnhMetaFileBits(mf, size, bytes.data()), size);
    HENHMETAFILE back = SetEnhMetaFileBits(size, bytes.data());
    Canvas played(80, 100);
    RECT target{0, 0, 80, 100};
    PlayEnhMetaFile(played.Dc, back, &target);
    EXPECT_TRUE(played.Snapshot() == direct.Snapshot());
    HENHMETAFILE copy = CopyEnhMetaFile(back, nullptr);
    Bytes again(size);
    GetEnhMetaFileBits(copy, size, again.data());
    EXPECT_EQ(again, bytes);

    Bytes huge = bytes;
    std::memset(&huge[4 + 40], 0xFF, 4); // record count far past the end
    Bytes cut(bytes.begin(), bytes.begin() + long(bytes.size() - 7));
    Bytes badOp = bytes;
    std::memset(&badOp[4 + 44], 0x7F, 4);
    for (const Bytes* b : {&huge, &cut, &badOp})
        EXPECT_THROW(SetEnhMetaFileBits(UINT(b->size()), b->data()), EInvalidGraphic);
    EXPECT_THROW(SetEnhMetaFileBits(3, bytes.data()), EInvalidGraphic);
    for (HENHMETAFILE h : {mf, back, copy})
        EXPECT_TRUE(DeleteEnhMetaFile(h));
    EXPECT_FALSE(DeleteEnhMetaFile(mf));
}

// A picture read within a budget keeps its first records while their work adds up to at most
// the budget (a record of many bytes counting as several), from the whole file or from its first
// MetafilePrefixBytes(budget) bytes alike; damage among the records kept is refused, records past
// the budget are not looked at.
TEST(Metafile, ReadingWithinABudgetKeepsTheFirstRecords)
{
    // 1000 pixels, a record each (28 bytes: work 1), then a line of 100 points (816 bytes:
    // work 13).
    HDC mdc = CreateEnhMetaFile(nullptr, nullptr, nullptr, nullptr);
    for (int i = 0; i < 1000; ++i)
        SetPixel(mdc, i % 100, i / 100, RGB(0, 0, 0));
    std::vector<POINT> line;
    for (int i = 0; i < 100; ++i)
        line.push_back({i, 20 + i % 2});
    Polyline(mdc, line.data(), int(line.size()));
    HENHMETAFILE mf = CloseEnhMetaFile(mdc);
    const UINT size = GetEnhMetaFileBits(mf, 0, nullptr);
    Bytes bytes(size);
    GetEnhMetaFileBits(mf, size, bytes.data());
    ASSERT_EQ(size, 48u + 1000 * 28 + 816);
    EXPECT_EQ(MetafileRecordWork(28), 1);
    EXPECT_EQ(MetafileRecordWork(816), 13);

    auto kept = [](HENHMETAFILE h) {
        MetafileInfo info;
        EXPECT_TRUE(GetMetafileInfo(h, &info));
        DeleteEnhMetaFile(h);
        return info.RecordCount;
    };
    const struct {
        std::int64_t budget;
        int records;
    } cases[] = {{0, 0}, {1, 1}, {300, 300}, {1000, 1000}, {1012, 1000}, {1013, 1001}, {1 << 30, 1001}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.budget);
        EXPECT_EQ(kept(SetEnhMetaFileBitsWithin(size, bytes.data(), size, c.budget)), c.records);
        const UINT prefix = UINT(std::min<std::size_t>(size, MetafilePrefixBytes(c.budget)));
        EXPECT_EQ(kept(SetEnhMetaFileBitsWithin(prefix, bytes.data(), size, c.budget)), c.records);
    }
    EXPECT_EQ(kept(SetEnhMetaFileBits(size, bytes.data())), 1001);

    // The 300 pixels kept are drawn, the one after is not.
    HENHMETAFILE part = SetEnhMetaFileBitsWithin(size, bytes.data(), size, 300);
    Canvas c(100, 30);
    RECT target{0, 0, 100, 10};
    MetafileInfo info;
    GetMetafileInfo(part, &info);
    target.Bottom = info.Bounds.Bottom - info.Bounds.Top;
    target.Right = info.Bounds.Right - info.Bounds.Left;
    ASSERT_TRUE(PlayEnhMetaFile(c.Dc, part, &target));
    EXPECT_EQ(c.At(99, 2), RGB(0, 0, 0));
    EXPECT_EQ(c.At(0, 3), RGB(255, 255, 255));
    DeleteEnhMetaFile(part);

    // An unknown record at 5 is refused within any budget that reaches it; one at 500 only by a
    // budget past it.
    for (const int at : {5, 500}) {
        Bytes bad = bytes;
        std::memset(&bad[48 + 28 * std::size_t(at)], 0x7F, 4);
        EXPECT_THROW(SetEnhMetaFileBits(size, bad.data()), EInvalidGraphic);
        EXPECT_THROW(SetEnhMetaFileBitsWithin(size, bad.data(), size, 1000), EInvalidGraphic);
        if (at == 500)
            EXPECT_EQ(kept(SetEnhMetaFileBitsWithin(size, bad.data(), size, 300)), 300);
        else
            EXPECT_THROW(SetEnhMetaFileBitsWithin(size, bad.data(), size, 300), EInvalidGraphic);
    }
    // A file claiming more records than it can hold is refused whatever the budget.
    Bytes huge = bytes;
    std::memset(&huge[4 + 40], 0xFF, 4);
    EXPECT_THROW(SetEnhMetaFileBitsWithin(size, huge.data(), size, 10), EInvalidGraphic);
    DeleteEnhMetaFile(mf);
}

// What a record's kind and counts tell before the rest of it is read is the least it is priced at
// when drawn into any frame: every record of a drawing of every kind (lines of many points, curves,
// paths, bitmaps, text) costs no less, in frames of 16 to 1,024 pixels, than its reading said.
TEST(Metafile, ARecordIsPricedAtLeastWhatItsCountsTell)
{
    HDC mdc = CreateEnhMetaFile(nullptr, nullptr, &SceneFrame, nullptr);
    Scene(mdc);
    std::vector<POINT> line;
    for (int i = 0; i < 3001; ++i)
        line.push_back({i % 80, (i * 7) % 100});
    Polyline(mdc, line.data(), int(line.size()));
    PolyBezier(mdc, line.data(), 301);
    Polygon(mdc, line.data(), 500);
    BeginPath(mdc);
    Polyline(mdc, line.data(), 900);
    PolyBezierTo(mdc, line.data(), 300);
    EndPath(mdc);
    StrokePath(mdc);
    const std::string text(2000, 'w');
    TextOut(mdc, 0, 0, text.c_str(), int(text.size()));
    RECT box{0, 0, 80, 100};
    DrawText(mdc, text.c_str(), int(text.size()), &box, DT_WORDBREAK);
    HENHMETAFILE mf = CloseEnhMetaFile(mdc);
    const UINT size = GetEnhMetaFileBits(mf, 0, nullptr);
    Bytes bytes(size);
    GetEnhMetaFileBits(mf, size, bytes.data());
    DeleteEnhMetaFile(mf);

    auto u32 = [&](std::size_t at) {
        std::uint32_t v;
        std::memcpy(&v, &bytes[at], 4);
        return v;
    };
    // Each record's reading work, from its counts in the file.
    std::vector<std::int64_t> works;
    for (std::size_t at = 48; at < size;) {
        const std::size_t start = at;
        at += 8 + 4 * std::size_t(u32(at + 4));
        at += 4 + u32(at);
        at += 4 + u32(at);
        works.push_back(MetafileRecordWork(at - start));
    }
    ASSERT_GT(works.size(), 30u);
    for (const int side : {16, 256, 1024}) {
        std::int64_t budget = 0, before = 0;
        for (std::size_t k = 0; k < works.size(); ++k) {
            SCOPED_TRACE("record " + std::to_string(k) + " in a frame of " + std::to_string(side));
            // Read up to the record's last count, which takes it past the budget.
            MetafilePrefixRead read;
            DeleteEnhMetaFile(
                SetEnhMetaFileBitsWithin(size, bytes.data(), size, budget + works[k] - 1, &read));
            EXPECT_LE(read.NextWork, works[k]);
            budget += works[k];
            HENHMETAFILE upTo = SetEnhMetaFileBitsWithin(size, bytes.data(), size, budget);
            const std::int64_t price = MetafileDrawPrice(upTo, side, side * 5 / 4);
            DeleteEnhMetaFile(upTo);
            EXPECT_GE(price - before, read.NextPlayWork);
            EXPECT_GE(read.NextPlayWork, MetafilePrice::RecordWork);
            before = price;
        }
    }
}

TEST(Metafile, MeasuresOnTheReferenceDeviceAndKeepsPaths)
{
    HDC printer = CreateMeasuringDC(600, 600);
    HDC mdc = CreateEnhMetaFile(printer, nullptr, nullptr, nullptr);
    EXPECT_EQ(GetDeviceCaps(mdc, LOGPIXELSX), 600);
    HFONT font = CreateFont(-100, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
    HGDIOBJ o1 = SelectObject(printer, font), o2 = SelectObject(mdc, font);
    SIZE onPrinter, onMetafile;
    GetTextExtentPoint32(printer, "Grand prize", 11, &onPrinter);
    GetTextExtentPoint32(mdc, "Grand prize", 11, &onMetafile);
    EXPECT_EQ(onPrinter, onMetafile);
    // The bounds of an object come from a path drawn on the metafile DC.
    BeginPath(mdc);
    Ellipse(mdc, 100, 200, 500, 400);
    EndPath(mdc);
    HRGN rgn = PathToRegion(mdc);
    RECT box;
    GetRgnBox(rgn, &box);
    EXPECT_NEAR(box.Left, 100, 1);
    EXPECT_NEAR(box.Bottom, 400, 1);
    DeleteObject(rgn);
    SelectObject(printer, o1);
    SelectObject(mdc, o2);
    HENHMETAFILE mf = CloseEnhMetaFile(mdc);
    DeleteObject(font);
    DeleteEnhMetaFile(mf);
    DeleteDC(printer);
}

} // namespace
