// Pictures made to cost, through every way the grid support library reads them (the metafile
// player itself, a picture loaded from bytes and from a file as mini-HTML names them, drawn into
// cells): the player's own account of its work must cover the area the records paint, stay within
// the budget of what is drawn (the frame, or the cell a picture is drawn into, whatever the
// picture's own size), and a picture costing more is refused before anything is drawn. Hostile JPEG
// files are refused on these paths as on the platform's; a GIF of more frames than are kept shows
// its first ones. HOSTILE_PICTURE_SIDE (default 256) sets the metafiles' frame.

#include "RudUvud/support/Daehtmle.h"
#include "RudUvud/support/GifFile.h"
#include "RudUvud/support/PictureContainer.h"
#include "RudUvud/support/WinMetafile.h"

#include "platform/forms/Graphics.h"
#include "platform/rtl/Streams.h"
#include "platform/testing/Harness.h"
#include "platform/testing/HostilePictures.h"
#include "platform/testing/TempFolder.h"
#include "platform/win/ImageFiles.h"
#include "platform/win/Metafile.h"
#include "platform/win/MetafilePrice.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

enum class Path { Player, Stream, File };

const char* PathName(Path P)
{
    switch (P) {
    case Path::Player:
        return "player";
    case Path::Stream:
        return "picture from bytes";
    case Path::File:
        return "picture from a file";
    }
    return "";
}

// Reads Bytes through the path; true when a picture came of it.
bool ReadThrough(Path P, const hostile::Bytes& Bytes, const std::string& Folder)
{
    switch (P) {
    case Path::Player:
        try {
            HBITMAP B = PlayWinMetafile(Bytes.data(), Bytes.size());
            if (!B)
                return false;
            DeleteObject(B);
            return true;
        } catch (const EInvalidGraphic&) {
            return false;
        }
    case Path::Stream: {
        THTMLPicture Picture;
        TMemoryStream S;
        S.WriteBuffer(Bytes.data(), Integer(Bytes.size()));
        S.Seek(0, soBeginning);
        try {
            Picture.LoadFromStream(&S);
        } catch (const Exception&) {
            return false;
        }
        return Picture.Decoded();
    }
    case Path::File: {
        const std::string Name = Folder + "/picture.bin";
        std::ofstream(Name, std::ios::binary)
            .write(reinterpret_cast<const char*>(Bytes.data()), std::streamsize(Bytes.size()));
        THTMLPicture Picture;
        Picture.LoadFromFile(Name.c_str());
        return Picture.Decoded();
    }
    }
    return false;
}

// A cell a picture is drawn into: stretched to it, or at the picture's own size with the cell
// showing its top left corner.
struct TCell {
    int Width, Height;
    bool Stretch;
};

// Loads Bytes as a picture through the path (from bytes or a file) and draws it into the cell.
void DrawThrough(Path P, const hostile::Bytes& Bytes, const std::string& Folder, const TCell& Cell)
{
    THTMLPicture Picture;
    if (P == Path::File) {
        // A file of its own each time: a refusal is remembered for the file it was read from.
        static int Files = 0;
        const std::string Name = Folder + "/picture" + std::to_string(++Files) + ".bin";
        std::ofstream(Name, std::ios::binary)
            .write(reinterpret_cast<const char*>(Bytes.data()), std::streamsize(Bytes.size()));
        Picture.LoadFromFile(Name.c_str());
    } else {
        TMemoryStream S;
        S.WriteBuffer(Bytes.data(), Integer(Bytes.size()));
        S.Seek(0, soBeginning);
        Picture.LoadFromStream(&S);
    }
    ASSERT_TRUE(Picture.Decoded());
    TBitmap Canvas;
    Canvas.SetSize(Cell.Width, Cell.Height);
    Picture.SetStretch(Cell.Stretch);
    Picture.Draw(Canvas.Canvas(), TRect{0, 0, Cell.Width, Cell.Height});
}

int EnvOr(const char* Name, int Fallback)
{
    const char* S = std::getenv(Name);
    return S && std::atoi(S) > 0 ? std::atoi(S) : Fallback;
}

} // namespace

TEST(PictureWork, MetafilesAccountForTheAreaTheyPaintAndRefuseWhatCostsMoreBeforeDrawing)
{
    uitest::Start();
    uitest::TempFolder Folder("drawmere-picture-work");
    const int Side = EnvOr("HOSTILE_PICTURE_SIDE", 256);
    // The whole picture, a cell an eighth of its side it is stretched into, and one of that size
    // showing its corner.
    const TCell Cells[] = {{Side, Side, false}, {Side / 8, Side / 8, true}, {Side / 8, Side / 8, false}};
    int Loaded = 0, Refused = 0, ShownInSmallCells = 0;
    for (bool Emf : {false, true})
        for (hostile::MetafileShape Shape :
             {hostile::MetafileShape::Ellipse, hostile::MetafileShape::Rectangle,
              hostile::MetafileShape::Polygon, hostile::MetafileShape::WideLines,
              hostile::MetafileShape::Zigzag, hostile::MetafileShape::Polyline})
            for (int Records : {2, 8, 40, 400}) {
                hostile::MetafileKind Kind;
                Kind.Emf = Emf;
                Kind.Shape = Shape;
                Kind.Records = Records;
                Kind.Side = Side;
                const hostile::Bytes File = hostile::MakeMetafile(Kind);
                const std::int64_t Least = hostile::LeastMetafilePixels(Kind) / 64;
                // The player at the picture's own size.
                {
                    SCOPED_TRACE(hostile::KindName(Kind) + " through the player");
                    PictureReaderTally() = PictureTally{};
                    const bool Ok = ReadThrough(Path::Player, File, Folder.Path());
                    const PictureTally T = PictureReaderTally();
                    ASSERT_EQ(T.Reads, 1);
                    EXPECT_LE(T.MostWork, WinMetafileBudget(Side, Side).Work);
                    if (Ok) {
                        ++Loaded;
                        EXPECT_GE(T.Work, Least) << "the account leaves out area the records painted";
                    } else {
                        ++Refused;
                        EXPECT_EQ(T.Refused, 1);
                        EXPECT_EQ(T.Work, 0) << "refused only after drawing";
                    }
                }
                // Pictures loaded (which reads their size only) and drawn into cells: played for
                // what the cell shows, within the cell's budget.
                for (Path P : {Path::Stream, Path::File})
                    for (const TCell& Cell : Cells) {
                        SCOPED_TRACE(hostile::KindName(Kind) + " through the " + PathName(P) +
                                     " in a cell of " + std::to_string(Cell.Width) +
                                     (Cell.Stretch ? " stretched" : " at its size"));
                        PictureReaderTally() = PictureTally{};
                        DrawThrough(P, File, Folder.Path(), Cell);
                        const PictureTally T = PictureReaderTally();
                        ASSERT_EQ(T.Reads, 1);
                        EXPECT_LE(T.MostWork, WinMetafileBudget(Cell.Width, Cell.Height).Work)
                            << "a cell drew more than its area is worth";
                        if (T.Refused == 0) {
                            ++Loaded;
                            if (Cell.Width == Side)
                                EXPECT_GE(T.Work, Least) << "the account leaves out area the records painted";
                            else
                                ++ShownInSmallCells;
                        } else {
                            ++Refused;
                            EXPECT_EQ(T.Work, 0) << "refused only after drawing";
                        }
                    }
            }
    EXPECT_GT(Loaded, 0);
    EXPECT_GT(Refused, 0);
    EXPECT_GT(ShownInSmallCells, 0);
}

// A drawing of a hundred ellipses over its whole frame, in a cell: what the cell shows is played
// at the cell's size, so the cell shows it (its price is the cell's), where playing the whole frame
// would be refused.
TEST(PictureWork, MetafileInACellIsPlayedAtTheCellsSize)
{
    uitest::Start();
    hostile::MetafileKind Kind;
    Kind.Shape = hostile::MetafileShape::Ellipse;
    Kind.Records = 100;
    Kind.Side = 1024;
    const hostile::Bytes File = hostile::MakeMetafile(Kind);
    PictureReaderTally() = PictureTally{};
    EXPECT_THROW(DeleteObject(PlayWinMetafile(File.data(), File.size())), EInvalidGraphic);
    uitest::TempFolder Folder("drawmere-picture-work");
    PictureReaderTally() = PictureTally{};
    DrawThrough(Path::Stream, File, Folder.Path(), TCell{64, 64, true});
    EXPECT_EQ(PictureReaderTally().Reads, 1);
    EXPECT_EQ(PictureReaderTally().Refused, 0);
    EXPECT_LE(PictureReaderTally().Work, WinMetafileBudget(64, 64).Work);
}

namespace {

// A placeable WMF over a frame Side pixels square of the records Draw gives Record(Fn, Params).
template <class F> hostile::Bytes FrameWmf(int Side, F&& Draw)
{
    using hostile::Put16;
    using hostile::Put32;
    hostile::Bytes B;
    Put32(B, 0x9AC6CDD7u);
    for (unsigned V : {0u, 0u, 0u, unsigned(Side), unsigned(Side), 96u})
        Put16(B, V);
    Put32(B, 0);
    Put16(B, 0);
    for (unsigned V : {1u, 9u, 0x0300u})
        Put16(B, V);
    Put32(B, 0);
    Put16(B, 1);
    Put32(B, 0);
    Put16(B, 0);
    auto Record = [&](unsigned Fn, const std::vector<unsigned>& Params) {
        Put32(B, unsigned(3 + Params.size()));
        Put16(B, Fn);
        for (unsigned P : Params)
            Put16(B, P);
    };
    Record(0x020B, {0, 0});
    Record(0x020C, {unsigned(Side), unsigned(Side)});
    Draw(Record);
    Record(0x0000, {});
    return B;
}

// Count ellipses 3 pixels square spread over the frame.
hostile::Bytes TinyEllipsesWmf(int Count, int Side)
{
    return FrameWmf(Side, [&](auto& Record) {
        for (int I = 0; I < Count; ++I) {
            const unsigned X = unsigned(I * 7 % (Side - 4)),
                           Y = unsigned(I * 7 / (Side - 4) * 5 % (Side - 4));
            Record(0x0418, {Y + 3, X + 3, Y, X});
        }
    });
}

// Ordinary pictures over 512 pixels: a map of 300 filled regions of 24 points, and a line chart of
// 10,000 points over a grid of 11 lines.
hostile::Bytes MapWmf()
{
    return FrameWmf(512, [](auto& Record) {
        Record(0x02FC, {0, 0xC080, 0x0040, 0}); // a solid brush
        Record(0x012D, {0});
        for (int I = 0; I < 300; ++I) {
            const int Cx = 12 + (I % 20) * 25, Cy = 16 + (I / 20) * 33;
            std::vector<unsigned> Points{24};
            for (int K = 0; K < 24; ++K) {
                const double A = K * 2 * 3.14159265 / 24, R = 11 + 2 * std::sin(K * 1.7 + I);
                Points.push_back(unsigned(std::lround(Cx + R * std::cos(A))));
                Points.push_back(unsigned(std::lround(Cy + R * 1.2 * std::sin(A))));
            }
            Record(0x0324, Points);
        }
    });
}

hostile::Bytes ChartWmf()
{
    return FrameWmf(512, [](auto& Record) {
        for (unsigned I = 0; I <= 10; ++I) {
            Record(0x0214, {20 + I * 46, 40});
            Record(0x0213, {20 + I * 46, 502});
        }
        std::vector<unsigned> Points{10000};
        for (int I = 0; I < 10000; ++I) {
            Points.push_back(unsigned(40 + I * 462 / 10000));
            Points.push_back(unsigned(std::lround(256 + 160 * std::sin(I / 300.0) + 20 * std::sin(I * 0.7))));
        }
        Record(0x0325, Points);
    });
}

// Plays Count records Fn(Params) in a frame Side pixels square: false when refused; Work gets the
// play's price, 0 when refused.
bool Play(int Side, unsigned Fn, const std::vector<unsigned>& Params, int Count, std::int64_t& Work)
{
    const hostile::Bytes File = FrameWmf(Side, [&](auto& Record) {
        for (int I = 0; I < Count; ++I)
            Record(Fn, Params);
    });
    PictureReaderTally() = PictureTally{};
    Work = 0;
    try {
        DeleteObject(PlayWinMetafile(File.data(), File.size()));
    } catch (const EInvalidGraphic&) {
        return false;
    }
    Work = PictureReaderTally().Work;
    return true;
}

} // namespace

// Each record that draws is priced at what setting it up was measured to cost (an ellipse of 3
// pixels some 1.75 us, 72 units of 64 pixels filled and more), however little it paints: a WMF of
// 99,000 tiny ellipses is refused at 2,000 pixels square before it is drawn, a few hundred drawn.
TEST(PictureWork, ManyTinyRecordsArePricedAtWhatEachCostsToSetUp)
{
    uitest::Start();
    constexpr int Side = 2000;
    for (int Count : {300, 99000}) {
        SCOPED_TRACE(Count);
        const hostile::Bytes File = TinyEllipsesWmf(Count, Side);
        PictureReaderTally() = PictureTally{};
        bool Ok = true;
        try {
            DeleteObject(PlayWinMetafile(File.data(), File.size()));
        } catch (const EInvalidGraphic&) {
            Ok = false;
        }
        const PictureTally T = PictureReaderTally();
        ASSERT_EQ(T.Reads, 1);
        if (Ok) {
            EXPECT_GE(T.Work, std::int64_t(Count) * 72) << "records priced below what setting them up costs";
        } else {
            EXPECT_GT(std::int64_t(Count) * 72, WinMetafileBudget(Side, Side).Work)
                << "refused what its frame affords";
            EXPECT_EQ(T.Work, 0) << "refused only after drawing";
        }
        EXPECT_EQ(Ok, Count < 1000);
    }
}

// Every record of no shape is priced as the platform prices one in every metafile play: a state the
// player keeps (a mode, a colour, an object selected or deleted, a move) and a record it skips
// alike. A WMF of as many of them as its frame's budget pays for at that price is drawn, and one
// of a tenth more is refused.
TEST(PictureWork, RecordsOfNoShapeArePricedAsThePlatformPricesThem)
{
    uitest::Start();
    constexpr int Side = 64;
    // What one more record of no shape adds to the platform's price of a picture.
    auto PlatformPrice = [](int Count) {
        const RECT Frame{0, 0, Side * 2540 / 96, Side * 2540 / 96};
        HDC Rec = CreateEnhMetaFile(nullptr, nullptr, &Frame, nullptr);
        for (int I = 0; I < Count; ++I)
            SetBkMode(Rec, I % 2 ? OPAQUE : TRANSPARENT);
        HENHMETAFILE Mf = CloseEnhMetaFile(Rec);
        const std::int64_t Work = MetafileDrawPrice(Mf, Side, Side);
        DeleteEnhMetaFile(Mf);
        return Work;
    };
    const std::int64_t Each = (PlatformPrice(2000) - PlatformPrice(1000)) / 1000;
    ASSERT_GT(Each, 1);
    const struct {
        const char* Name;
        unsigned Fn;
        std::vector<unsigned> Params;
    } Cases[] = {
        {"background mode", 0x0102, {1}}, {"text colour", 0x0209, {0x00FF, 0}},
        {"object selected", 0x012D, {0}}, {"object deleted", 0x01F0, {5}},
        {"move", 0x0214, {10, 10}},       {"record skipped", 0x0626, {0, 0}},
    };
    // The frame's budget pays for the two records setting the window and this many more.
    const int Afforded = int(WinMetafileBudget(Side, Side).Work / Each) - 2;
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        std::int64_t Fewer = 0, More = 0;
        ASSERT_TRUE(Play(Side, C.Fn, C.Params, 1000, Fewer));
        ASSERT_TRUE(Play(Side, C.Fn, C.Params, 2000, More));
        EXPECT_EQ((More - Fewer) / 1000, Each);
        EXPECT_TRUE(Play(Side, C.Fn, C.Params, Afforded, More));
        EXPECT_FALSE(Play(Side, C.Fn, C.Params, Afforded * 11 / 10, More));
    }
}

// A record that makes a pen or a brush costs what making the object does, as the platform prices
// the pens, brushes and fonts its own pictures make: many times a record of no shape. A WMF of as
// many of them as its frame's budget pays for at that price is drawn, one of a tenth more refused.
TEST(PictureWork, ObjectsMadeArePricedAsThePlatformPricesThem)
{
    uitest::Start();
    constexpr int Side = 64;
    // The platform's price of a picture of Count objects of Kind selected (each made when played),
    // or of Count records of no shape.
    enum { kNoShape, kPen, kBrush, kFont };
    auto PlatformPrice = [](int Kind, int Count) {
        const RECT Frame{0, 0, Side * 2540 / 96, Side * 2540 / 96};
        HDC Rec = CreateEnhMetaFile(nullptr, nullptr, &Frame, nullptr);
        HGDIOBJ Made[2] = {};
        for (int I = 0; I < 2; ++I)
            Made[I] = Kind == kPen     ? HGDIOBJ(CreatePen(PS_SOLID, 1 + I, RGB(I, 0, 0)))
                      : Kind == kBrush ? HGDIOBJ(CreateSolidBrush(RGB(0, I, 0)))
                      : Kind == kFont
                          ? HGDIOBJ(CreateFont(-(10 + I), 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, "Sans"))
                          : nullptr;
        HGDIOBJ Old = Made[0] ? SelectObject(Rec, Made[0]) : nullptr;
        for (int I = 0; I < Count; ++I) {
            if (Kind == kNoShape)
                SetBkMode(Rec, I % 2 ? OPAQUE : TRANSPARENT);
            else
                SelectObject(Rec, Made[(I + 1) % 2]);
        }
        if (Old)
            SelectObject(Rec, Old);
        HENHMETAFILE Mf = CloseEnhMetaFile(Rec);
        for (HGDIOBJ O : Made)
            if (O)
                DeleteObject(O);
        const std::int64_t Work = MetafileDrawPrice(Mf, Side, Side);
        DeleteEnhMetaFile(Mf);
        return Work;
    };
    auto Each = [&](int Kind) { return (PlatformPrice(Kind, 2000) - PlatformPrice(Kind, 1000)) / 1000; };
    const std::int64_t NoShape = Each(kNoShape), Object = Each(kPen);
    EXPECT_EQ(Each(kBrush), Object);
    EXPECT_EQ(Each(kFont), Object);
    EXPECT_GE(Object, 10 * NoShape);
    const struct {
        const char* Name;
        unsigned Fn;
        std::vector<unsigned> Params;
    } Cases[] = {
        {"pen made", 0x02FA, {0, 1, 0, 0, 0}},
        {"brush made", 0x02FC, {0, 0, 0, 0}},
    };
    // The frame's budget pays for the two records setting the window and this many more.
    const int Afforded = int((WinMetafileBudget(Side, Side).Work - 2 * NoShape) / Object);
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        std::int64_t Fewer = 0, More = 0;
        ASSERT_TRUE(Play(Side, C.Fn, C.Params, 1000, Fewer));
        ASSERT_TRUE(Play(Side, C.Fn, C.Params, 2000, More));
        EXPECT_EQ((More - Fewer) / 1000, Object);
        EXPECT_TRUE(Play(Side, C.Fn, C.Params, Afforded, More));
        EXPECT_FALSE(Play(Side, C.Fn, C.Params, Afforded * 11 / 10, More));
    }
}

// Ordinary pictures are drawn whole in every cell they are shown in, from 32 pixels to 1,024.
TEST(PictureWork, OrdinaryMetafilesAreDrawnInCellsOfEverySize)
{
    uitest::Start();
    uitest::TempFolder Folder("drawmere-picture-work");
    for (bool Map : {true, false})
        for (int Cell : {32, 64, 128, 256, 512, 1024}) {
            SCOPED_TRACE(std::string(Map ? "map" : "chart") + " in a cell of " + std::to_string(Cell));
            PictureReaderTally() = PictureTally{};
            DrawThrough(Path::Stream, Map ? MapWmf() : ChartWmf(), Folder.Path(), TCell{Cell, Cell, true});
            EXPECT_EQ(PictureReaderTally().Reads, 1);
            EXPECT_EQ(PictureReaderTally().Refused, 0);
        }
}

namespace {

// A WMF of 70,000 records of no shape over 2,048 pixels: each picture of it is priced to its
// refusal in any part of a cell.
hostile::Bytes HostileNoShapeWmf()
{
    return FrameWmf(2048, [](auto& Record) {
        for (int I = 0; I < 70000; ++I)
            Record(0x02FC, {0, 0, 0, 0});
    });
}

void WriteFile(const std::string& Name, const hostile::Bytes& Bytes)
{
    std::ofstream(Name, std::ios::binary)
        .write(reinterpret_cast<const char*>(Bytes.data()), std::streamsize(Bytes.size()));
}

// The mini-HTML naming each file of Names as a picture Side pixels square: hundreds of them lie
// inside one cell.
AnsiString ImgTags(const std::vector<std::string>& Names, int Side = 1)
{
    AnsiString Markup;
    for (const std::string& Name : Names)
        Markup += ("<IMG SRC=\"file://" + Name + "\" WIDTH=\"" + std::to_string(Side) + "\" HEIGHT=\"" +
                   std::to_string(Side) + "\">")
                      .c_str();
    return Markup;
}

// Draws the markup into a cell of W x H as a grid draws a cell's text, only its top left corner of
// Clip pixels square painted when Clip is given; the records priced.
std::int64_t DrawCell(const AnsiString& Markup, THTMLPictureCache& Cache, int W = 200, int H = 40,
                      int Clip = 0)
{
    TBitmap Cell;
    Cell.SetSize(W, H);
    if (Clip)
        IntersectClipRect(Cell.Canvas()->Handle(), 0, 0, Clip, Clip);
    AnsiString AnchorVal, Strip, Focus, Hint, ID, Val, Type;
    Integer XSize = 0, YSize = 0, Links = 0, MouseLink = 0;
    TRect MouseRect{}, CtrlRect{};
    const std::int64_t Before = WinMetafileRecordsPricedInAll();
    HTMLDrawEx(Cell.Canvas(), Markup, TRect{0, 0, W, H}, nullptr, -1, -1, -1, 0, 1, false, false, false,
               false, true, false, true, false, 1.0, 0xFF0000, clNone, clNone, 0x808080, AnchorVal, Strip,
               Focus, Hint, XSize, YSize, Links, MouseLink, MouseRect, CtrlRect, ID, Val, Type, &Cache,
               nullptr, nullptr);
    return WinMetafileRecordsPricedInAll() - Before;
}

} // namespace

// A cell's pictures share one budget: once one is refused, the cell opens no other, and a file
// refused once (whatever the name it is read by) is not priced again in that cell, on another
// draw, or in another cell. What one refusal prices is measured on a file of its own; every cell
// below, however many pictures it names, prices no more than that in all.
TEST(PictureWork, ACellsPicturesArePricedWithinOneBudgetAndARefusedFileOnce)
{
    uitest::Start();
    uitest::TempFolder Folder("drawmere-picture-work");
    const hostile::Bytes Hostile = HostileNoShapeWmf();
    int Files = 0;
    auto Fresh = [&](const hostile::Bytes& Bytes) {
        const std::string Name = Folder.Path().string() + "/cell" + std::to_string(++Files) + ".wmf";
        WriteFile(Name, Bytes);
        return Name;
    };
    // The name of File spelt N ways: "/./" added again and again.
    auto Spellings = [](const std::string& File, int N) {
        const std::size_t Slash = File.rfind('/');
        std::vector<std::string> Names;
        std::string Dir = File.substr(0, Slash);
        for (int I = 0; I < N; ++I, Dir += "/.")
            Names.push_back(Dir + File.substr(Slash));
        return Names;
    };
    std::int64_t One = 0;
    {
        THTMLPictureCache Cache;
        One = DrawCell(ImgTags({Fresh(Hostile)}), Cache);
        ASSERT_GT(One, 0);
        ASSERT_EQ(Cache.Count(), 1);
        EXPECT_EQ(DrawCell(ImgTags({std::string(Cache.GetPicture(0)->ID().substr(7).c_str())}), Cache), 0)
            << "a refused picture was priced again when drawn again";
    }
    // Each drawing of a cell prices one refusal at most; one of a single file, none once it is
    // refused.
    struct Case {
        const char* What;
        std::function<std::vector<std::string>()> Names;
        bool OneFile;
    };
    const Case Cases[] = {
        {"200 spellings of one file", [&] { return Spellings(Fresh(Hostile), 200); }, true},
        {"200 files alike",
         [&] {
             std::vector<std::string> Names;
             for (int I = 0; I < 200; ++I)
                 Names.push_back(Fresh(Hostile));
             return Names;
         },
         false},
        {"the same name 200 times", [&] { return std::vector<std::string>(200, Fresh(Hostile)); }, true},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.What);
        THTMLPictureCache Cache, Other;
        const std::vector<std::string> Names = C.Names();
        EXPECT_LE(DrawCell(ImgTags(Names), Cache), One);
        const std::int64_t Again = DrawCell(ImgTags(Names), Cache),
                           Elsewhere = DrawCell(ImgTags(Names), Other);
        EXPECT_LE(Again, C.OneFile ? 0 : One) << "drawn again";
        EXPECT_LE(Elsewhere, C.OneFile ? 0 : One) << "drawn in another cell";
    }
    // Many cells, each of its own cache, naming one file each by a name of its own.
    {
        const std::vector<std::string> Names = Spellings(Fresh(Hostile), 50);
        std::int64_t Priced = 0;
        for (const std::string& Name : Names) {
            THTMLPictureCache Cache;
            Priced += DrawCell(ImgTags({Name}), Cache);
        }
        EXPECT_LE(Priced, One) << "a refused file was priced again in another cell";
    }
    // The same cell drawn again and again, its pictures kept.
    {
        const std::vector<std::string> Names = Spellings(Fresh(Hostile), 20);
        THTMLPictureCache Cache;
        std::int64_t Priced = 0;
        for (int Draw = 0; Draw < 20; ++Draw)
            Priced += DrawCell(ImgTags(Names), Cache);
        EXPECT_LE(Priced, One) << "a refused file was priced again on a later draw";
    }
    // Ordinary pictures are drawn beside a refused one named after them, and the cell shows them
    // again once the file refused is an ordinary picture too.
    {
        const std::string Map = Fresh(MapWmf()), Chart = Fresh(ChartWmf()), Changing = Fresh(Hostile);
        THTMLPictureCache Cache;
        PictureReaderTally() = PictureTally{};
        DrawCell(ImgTags({Map, Chart}, 40) + ImgTags({Changing}), Cache);
        EXPECT_EQ(PictureReaderTally().Refused, 1);
        EXPECT_GT(PictureReaderTally().Work, 0) << "the ordinary pictures were not drawn";
        PictureReaderTally() = PictureTally{};
        // A file that changes is another file.
        WriteFile(Changing, ChartWmf());
        THTMLPictureCache Again;
        DrawCell(ImgTags({Changing}), Again);
        EXPECT_EQ(PictureReaderTally().Refused, 0);
        EXPECT_GT(WinMetafileRecordsPriced(), 0) << "a file changed since its refusal was not priced";
    }
    // A file rewritten in place at the same size, its time of change put back (as a copy keeping
    // times or an archive does), is another file too.
    {
        hostile::Bytes Empty = Hostile;              // its first record made the end: an empty picture
        const std::size_t First = 22 + 18 + 10 + 10; // placeable header, header, window org and ext
        ASSERT_EQ(Empty[First + 4], 0xFC);
        Empty[First] = 3;
        Empty[First + 4] = Empty[First + 5] = 0;
        const std::string Name = Fresh(Hostile);
        THTMLPictureCache Cache, Again;
        ASSERT_GT(DrawCell(ImgTags({Name}), Cache), 0);
        struct stat Old;
        ASSERT_EQ(::stat(Name.c_str(), &Old), 0);
        WriteFile(Name, Empty);
        const timespec Times[2] = {Old.st_atim, Old.st_mtim};
        ASSERT_EQ(::utimensat(AT_FDCWD, Name.c_str(), Times, 0), 0);
        EXPECT_GT(DrawCell(ImgTags({Name}), Again), 0)
            << "a file rewritten with its time kept was not priced";
    }
    // A picture refused only for what the cell had left (another cell's drawing under way spent
    // it), or for a small part's budget (a thumbnail, a few pixels of the cell repainted), is shown
    // where it has more: at its full size, in a cell of its own, in the whole cell.
    {
        hostile::JpegKind Kind;
        Kind.Components = 3;
        Kind.Side = 256;
        const std::string Photo = Fresh(hostile::MakeJpeg(Kind).Data), Chart = Fresh(ChartWmf());
        for (const std::string& Name : {Photo, Chart}) {
            SCOPED_TRACE(Name);
            {
                PictureMeter Outer(CellPictureBudget(200, 40));
                Outer.Charge(Outer.Budget().Work - 10);
                THTMLPictureCache Cache;
                DrawCell(ImgTags({Name}, 16), Cache);
                ASSERT_TRUE(Outer.Refused()) << "the cell had nothing left";
            }
            THTMLPictureCache Own;
            PictureReaderTally() = PictureTally{};
            DrawCell(ImgTags({Name}, 16), Own);
            EXPECT_EQ(PictureReaderTally().Refused, 0) << "refused in a cell of its own";
            EXPECT_GT(PictureReaderTally().Work, 0) << "not shown in a cell of its own";
        }
        THTMLPicture Full;
        Full.LoadFromFile(Photo.c_str());
        EXPECT_TRUE(Full.Decoded()) << "refused at its full size";
        const std::string Thumbnail = Fresh(TinyEllipsesWmf(3000, 1024)),
                          Part = Fresh(TinyEllipsesWmf(3000, 1024));
        for (const auto& [Name, Small] : {std::pair{Thumbnail, false}, std::pair{Part, true}}) {
            SCOPED_TRACE(Small ? "a part of the cell" : "a thumbnail");
            THTMLPictureCache Cache, Other;
            PictureReaderTally() = PictureTally{};
            if (Small)
                DrawCell(ImgTags({Name}, 1024), Cache, 1024, 1024, 16);
            else
                DrawCell(ImgTags({Name}, 16), Cache);
            ASSERT_EQ(PictureReaderTally().Refused, 1) << "affordable in a small part";
            for (THTMLPictureCache* In : {&Cache, &Other}) {
                PictureReaderTally() = PictureTally{};
                EXPECT_GT(DrawCell(ImgTags({Name}, 1024), *In, 1024, 1024), 0) << "not drawn in a large cell";
                EXPECT_EQ(PictureReaderTally().Refused, 0);
            }
        }
    }
}

namespace {

// Lays Markup out in Rect on a canvas of CanvasW x CanvasH, measured (as a grid sizing a row does)
// or drawn.
// A canvas mapped (MM_ANISOTROPIC) from a window of Window.X x Window.Y onto its whole size when
// Window is not 0 x 0.
void LayOut(const AnsiString& Markup, THTMLPictureCache& Cache, int CanvasW, int CanvasH, const TRect& Rect,
            bool Measure, TPoint Window = {0, 0})
{
    TBitmap Canvas;
    Canvas.SetSize(CanvasW, CanvasH);
    if (Window.X > 0 && Window.Y > 0) {
        SetMapMode(Canvas.Canvas()->Handle(), MM_ANISOTROPIC);
        SetWindowExtEx(Canvas.Canvas()->Handle(), Window.X, Window.Y, nullptr);
        SetViewportExtEx(Canvas.Canvas()->Handle(), CanvasW, CanvasH, nullptr);
    }
    AnsiString AnchorVal, Strip, Focus, Hint, ID, Val, Type;
    Integer XSize = 0, YSize = 0, Links = 0, MouseLink = 0;
    TRect MouseRect{}, CtrlRect{};
    HTMLDrawEx(Canvas.Canvas(), Markup, Rect, nullptr, -1, -1, -1, 0, 1, false, Measure, false, false, true,
               false, true, false, 1.0, 0xFF0000, clNone, clNone, 0x808080, AnchorVal, Strip, Focus, Hint,
               XSize, YSize, Links, MouseLink, MouseRect, CtrlRect, ID, Val, Type, &Cache, nullptr, nullptr);
}

} // namespace

// A cell's pictures, reading their files included, cost no more than the cell's area is worth: the
// area the canvas shows of the rectangle the markup is laid out in (a printout lays it out past the
// page), whatever its shape (a grid row is wide and low). The cell below names one file of 8 MB (no
// picture: only its first bytes are read, to learn it is none) 20 ways: the file is read once,
// whatever name, and paid for once. A cell measured (as a grid sizing a row does: laid out 65,535 pixels down
// on a canvas of a pixel) reads nothing of pictures given a size.
TEST(PictureWork, ACellsPicturesCostWhatTheAreaItShowsIsWorthReadingIncluded)
{
    uitest::Start();
    uitest::TempFolder Folder("drawmere-picture-work");
    const std::int64_t Size = std::int64_t(8) << 20;
    const std::string File = Folder.Path().string() + "/big.bin";
    WriteFile(File, hostile::Bytes(std::size_t(Size), 'x'));
    const int Names = 20;
    AnsiString Markup;
    std::string Dir = Folder.Path().string();
    for (int I = 0; I < Names; ++I, Dir += "/.")
        Markup += ("<IMG SRC=\"file://" + Dir + "/big.bin\" WIDTH=\"4\" HEIGHT=\"4\">").c_str();
    struct Case {
        const char* What;
        int CanvasW, CanvasH;
        TRect Rect;
        bool Measure;
        int Side; // of a square cell of the area shown
        TPoint Window{0, 0};
    };
    const Case Cases[] = {
        {"measured on a canvas of a pixel", 1, 1, {2, 2, 198, 65535}, true, 1},
        {"laid out past the page", 200, 40, {0, 0, 65535, 65535}, false, 90},
        {"a wide, low row", 1200, 24, {0, 0, 1200, 24}, false, 170},
        {"a square of 256", 256, 256, {0, 0, 256, 256}, false, 256},
        // Worth its device pixels, not the logical units they are mapped from.
        {"mapped from 5000 x 1000 onto 200 x 40", 200, 40, {0, 0, 5000, 1000}, false, 90, {5000, 1000}},
        // However large, within the ceiling of a cell.
        {"a cell of 1000 x 1000", 1000, 1000, {0, 0, 1000, 1000}, false, 1000},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.What);
        const PictureBudget Budget = CellPicturesBudget(C.Side, C.Side);
        THTMLPictureCache Cache;
        PictureReaderTally() = PictureTally{};
        const std::int64_t Before = PictureFileBytesRead();
        LayOut(Markup, Cache, C.CanvasW, C.CanvasH, C.Rect, C.Measure, C.Window);
        const std::int64_t Read = PictureFileBytesRead() - Before;
        EXPECT_LE(Read, 4096) << "more read of a file than tells what it holds";
        EXPECT_LE(Read, Budget.Work * FileBytesPerWork);
        EXPECT_LE(PictureReaderTally().Work, Budget.Work);
        EXPECT_LE(PictureReaderTally().Work, CellPictureBudget(256, 256).Work) << "past a cell's ceiling";
        EXPECT_EQ(Read > 0, !C.Measure) << "read once for every name";
    }
}

namespace {

// A grey picture of Side x Side as a PNG or an uncompressed bitmap.
hostile::Bytes FlatPicture(int Side, bool Png)
{
    TBitmap Flat;
    Flat.SetSize(Side, Side);
    Flat.Canvas()->Brush()->SetColor(0x808080);
    Flat.Canvas()->FillRect(TRect{0, 0, Side, Side});
    const Bytes File = Png ? SavePng(Flat.Handle()) : SaveBmp(Flat.Handle(), 24);
    return hostile::Bytes(File.begin(), File.end());
}

} // namespace

// A still picture in a cell is decoded only as large as the cell shows it, whatever its format: a
// JPEG by the decoder's scaling (the least of an eighth, a quarter or a half of its side that
// covers the size shown), a PNG or a bitmap (runs too) row by row into the size shown. It is
// decoded again when shown larger, whole when shown at its own size, and smaller again once shown
// small, the large decode given up.
TEST(PictureWork, AStillInACellIsDecodedAtTheSizeItIsShownWhateverItsFormat)
{
    uitest::Start();
    uitest::TempFolder Folder("drawmere-picture-work");
    const int Side = 2048;
    hostile::JpegKind Kind;
    Kind.Components = 3;
    Kind.Side = Side;
    Kind.Flat = true;
    struct Format {
        const char* Name;
        hostile::Bytes Bytes;
        bool Scaled; // decoded at a scale of the JPEG decoder's, else at the size shown
    };
    const Format Formats[] = {
        {"photo.jpg", hostile::MakeJpeg(Kind).Data, true},
        {"flat.png", FlatPicture(Side, true), false},
        {"flat.bmp", FlatPicture(Side, false), false},
        {"runs.bmp", hostile::FlatRle8Bmp(Side, Side), false},
    };
    struct Step {
        int Shown; // 0: at its own size
        int Cell, Scaled;
    };
    const Step Steps[] = {{16, 200, 256}, {100, 200, 256}, {300, 400, 512}, {0, 400, Side}, {16, 200, 256}};
    for (const Format& F : Formats) {
        SCOPED_TRACE(F.Name);
        const std::string Name = Folder.Path().string() + "/" + F.Name;
        WriteFile(Name, F.Bytes);
        const AnsiString Own = ("<IMG SRC=\"file://" + Name + "\">").c_str();
        THTMLPictureCache Cache;
        for (const Step& S : Steps) {
            SCOPED_TRACE("shown at " + std::to_string(S.Shown));
            LayOut(S.Shown ? ImgTags({Name}, S.Shown) : Own, Cache, S.Cell, S.Cell,
                   TRect{0, 0, S.Cell, S.Cell}, false);
            THTMLPicture* Picture = Cache.FindPicture(("file://" + Name).c_str());
            ASSERT_TRUE(Picture && Picture->Decoded());
            const int Decoded = F.Scaled ? S.Scaled : S.Shown ? S.Shown : Side;
            EXPECT_EQ(Picture->Width(), Decoded);
            EXPECT_EQ(Picture->Height(), Decoded);
        }
    }
}

// A JPEG whose repeated arithmetic-coded scans cost more than its size allows is refused on the
// support library's paths too (a picture from bytes raises, one from a file stays empty), before
// its scans are decoded.
TEST(PictureWork, HostileJpegIsRefusedThroughPicturesFromBytesAndFiles)
{
    uitest::Start();
    uitest::TempFolder Folder("drawmere-picture-work");
    hostile::JpegKind Kind;
    Kind.Arith = true;
    Kind.Script = hostile::JpegScript::AcRepeatedRefineLast;
    Kind.Repeats = 60;
    Kind.Side = 1024;
    Kind.Flat = true;
    const hostile::JpegFile File = hostile::MakeJpeg(Kind);
    for (Path P : {Path::Stream, Path::File}) {
        SCOPED_TRACE(PathName(P));
        PictureReaderTally() = PictureTally{};
        EXPECT_FALSE(ReadThrough(P, File.Data, Folder.Path()));
        EXPECT_EQ(PictureReaderTally().Refused, 1);
        EXPECT_LE(PictureReaderTally().Work, std::int64_t(1024 / 8) * (1024 / 8));
    }
}

// A GIF of more frames than a walk keeps: the picture counts and steps through the first ones,
// holding no more than those.
TEST(PictureWork, GifOfMoreFramesThanKeptShowsItsFirstOnes)
{
    uitest::Start();
    const hostile::Bytes File = hostile::ManyFrameGif(MaxGifFrames + 5000);
    EXPECT_EQ(GifWalk(File.data(), File.size()).Frames.size(), MaxGifFrames);
    THTMLPicture Picture;
    TMemoryStream S;
    S.WriteBuffer(File.data(), Integer(File.size()));
    S.Seek(0, soBeginning);
    Picture.LoadFromStream(&S);
    EXPECT_EQ(Picture.GetFrameCount(), Integer(MaxGifFrames));
    EXPECT_EQ(Picture.GetFrameTime(Integer(MaxGifFrames)), 1);
    EXPECT_EQ(Picture.GetFrameTime(Integer(MaxGifFrames) + 1), -1);
    Picture.SetFrame(Integer(MaxGifFrames));
    EXPECT_TRUE(Picture.Decoded());
    Picture.FrameNext();
    EXPECT_EQ(Picture.Frame(), 1);
}

// A file's picture decoded once serves every name it is read by, in the cell and in other cells,
// while a picture of it is kept: one decode for a file named twenty ways, none for the next cell
// naming it, and one more once the file is written again or shown at another size.
TEST(PictureWork, AFilesDecodeIsSharedByEveryNameItIsReadBy)
{
    uitest::Start();
    uitest::TempFolder Folder("drawmere-picture-work");
    hostile::JpegKind Kind;
    Kind.Components = 3;
    Kind.Side = 512;
    const hostile::Bytes Photo = hostile::MakeJpeg(Kind).Data;
    const std::string Dir = Folder.Path().string();
    WriteFile(Dir + "/photo.jpg", Photo);
    std::vector<std::string> Names;
    for (std::string Spelling = Dir; Names.size() < 20; Spelling += "/.")
        Names.push_back(Spelling + "/photo.jpg");
    auto Shown = [](const THTMLPictureCache& Cache) {
        int N = 0;
        for (Integer I = 0; I < Cache.Count(); ++I)
            N += Cache.GetPicture(I)->Decoded();
        return N;
    };
    THTMLPictureCache First, Second, Third, Larger;
    struct Step {
        const char* What;
        THTMLPictureCache& Cache;
        int Side;
        bool Rewrite;
        std::int64_t Decodes;
    };
    const Step Steps[] = {
        {"twenty names in a cell", First, 16, false, 1},
        {"the same names in another cell", Second, 16, false, 0},
        {"shown larger", Larger, 64, false, 1},
        {"the file written again", Third, 16, true, 1},
    };
    for (const Step& S : Steps) {
        SCOPED_TRACE(S.What);
        if (S.Rewrite) {
            std::filesystem::remove(Names[0]);
            WriteFile(Names[0], Photo);
        }
        const std::int64_t Before = PictureStillsDecoded();
        DrawCell(ImgTags(Names, S.Side), S.Cache, 400, 400);
        EXPECT_EQ(PictureStillsDecoded() - Before, S.Decodes);
        EXPECT_EQ(Shown(S.Cache), int(Names.size()));
    }
}

// A small cell affords an ordinary photo (baseline or progressive, of a few megapixels) shown in it,
// but not a legal arithmetic-coded JPEG of 1024 x 1024 whose every coefficient is present in each
// scan (well over a second of CPU for the cell's least budget of before); a large cell affords
// no more than its ceiling, however many such pictures it shows small: of twelve of 512 x 512,
// each within a picture's budget, it shows some.
TEST(PictureWork, ACellShowsOrdinaryPhotosAndRefusesTheCostliestJpegs)
{
    uitest::Start();
    uitest::TempFolder Folder("drawmere-picture-work");
    const std::string Dir = Folder.Path().string();
    hostile::JpegKind Dense;
    Dense.Side = 1024;
    Dense.Arith = true;
    Dense.Script = hostile::JpegScript::AcRepeatedRefineLast;
    Dense.Repeats = 2;
    Dense.Dense = true;
    const hostile::Bytes DenseFile = hostile::MakeJpeg(Dense).Data;
    Dense.Side = 512;
    const hostile::Bytes SmallerDense = hostile::MakeJpeg(Dense).Data;
    hostile::JpegKind Baseline, Progressive;
    Baseline.Components = Progressive.Components = 3;
    Baseline.Side = 1024;
    Progressive.Side = 2048;
    Progressive.Script = hostile::JpegScript::Progressive;
    struct Case {
        const char* What;
        hostile::Bytes Bytes;
        int Files, Side, CellW, CellH;
        enum { None, Some, All } Shown;
    };
    const Case Cases[] = {
        {"a baseline photo", hostile::MakeJpeg(Baseline).Data, 1, 40, 200, 40, Case::All},
        {"a progressive photo", hostile::MakeJpeg(Progressive).Data, 1, 40, 200, 40, Case::All},
        {"a dense arithmetic JPEG", DenseFile, 1, 8, 200, 40, Case::None},
        {"eight dense arithmetic JPEGs in a large cell", DenseFile, 8, 8, 1000, 1000, Case::None},
        // Each within a picture's budget, not all within the cell's ceiling.
        {"twelve smaller dense JPEGs in a large cell", SmallerDense, 12, 8, 1000, 1000, Case::Some},
    };
    int Files = 0;
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.What);
        std::vector<std::string> Names;
        for (int I = 0; I < C.Files; ++I) {
            Names.push_back(Dir + "/photo" + std::to_string(++Files) + ".jpg");
            WriteFile(Names.back(), C.Bytes);
        }
        THTMLPictureCache Cache;
        PictureReaderTally() = PictureTally{};
        const std::int64_t Before = PictureStillsDecoded();
        DrawCell(ImgTags(Names, C.Side), Cache, C.CellW, C.CellH);
        int Shown = 0;
        for (Integer I = 0; I < Cache.Count(); ++I)
            Shown += Cache.GetPicture(I)->Decoded();
        EXPECT_LE(PictureReaderTally().Work, CellPicturesBudget(C.CellW, C.CellH).Work);
        EXPECT_LE(PictureReaderTally().Work, 3 * CellPicturesBudget(0, 0).Work) << "past a cell's ceiling";
        switch (C.Shown) {
        case Case::All:
            EXPECT_EQ(Shown, C.Files);
            break;
        case Case::Some:
            EXPECT_GT(Shown, 0);
            EXPECT_LT(Shown, C.Files) << "every one shown: past a cell's ceiling";
            break;
        case Case::None:
            EXPECT_EQ(Shown, 0) << "decoded the costliest JPEG in a cell";
            EXPECT_LE(PictureStillsDecoded() - Before, C.Files);
            break;
        }
    }
}

// A large PNG, bitmap (runs or plain rows) or icon (its largest image a bitmap or a PNG, or a
// directory of tens of thousands of images) shown in a cell holds no more than the size it is
// shown at and a row, spends no more than the cell's budget (a large cell no more than its
// ceiling, however many pictures it shows), and a repaint decodes nothing: the small picture kept
// is drawn again.
TEST(PictureWork, LargeStillsInACellCostWhatTheCellShowsOfThem)
{
    uitest::Start();
    uitest::TempFolder Folder("drawmere-picture-work");
    const std::string Dir = Folder.Path().string();
    struct Kind {
        const char* Name;
        hostile::Bytes Bytes;
    };
    const Kind Kinds[] = {
        // Of a size twelve of which fit one cell's budget: a PNG's rows are priced at the dearest
        // filter of their bytes as stored.
        {"png", FlatPicture(1200, true)},
        {"bmp", FlatPicture(1024, false)},
        {"rle.bmp", hostile::FlatRle8Bmp(2048, 2048)},
        {"ico", hostile::IconFile({hostile::IconDib(1024)}, 1)},
        {"png.ico", hostile::IconFile({FlatPicture(1200, true)}, 1)},
        {"many.ico", hostile::IconFile({hostile::IconDib(16), hostile::IconDib(1024)}, 65535)},
        {"paeth16.png",
         hostile::MakePng(hostile::PngKind{16, true, false, hostile::PngFilter::Paeth, false, 896})},
        {"bits16.bmp", hostile::HighBitFieldsBmp(1024, 16)},
        {"bits32.bmp", hostile::HighBitFieldsBmp(724, 32)},
    };
    struct Cell {
        const char* What;
        int Files, Shown, W, H;
    };
    const Cell Cells[] = {
        {"shown 200 x 40 in a row", 1, 40, 200, 40},
        {"shown 16 x 16 in a row", 1, 16, 200, 40},
        {"shown 1000 x 1000 in a large cell", 1, 1000, 1000, 1000},
        {"twelve shown 8 x 8 in a large cell", 12, 8, 1000, 1000},
    };
    int Made = 0;
    for (const Kind& K : Kinds) {
        for (const Cell& C : Cells) {
            SCOPED_TRACE(std::string(K.Name) + ": " + C.What);
            std::vector<std::string> Names;
            for (int I = 0; I < C.Files; ++I) {
                Names.push_back(Dir + "/still" + std::to_string(++Made) + "." + K.Name);
                WriteFile(Names.back(), K.Bytes);
            }
            THTMLPictureCache Cache;
            PictureReaderTally() = PictureTally{};
            DrawCell(ImgTags(Names, C.Shown), Cache, C.W, C.H);
            const PictureTally First = PictureReaderTally();
            EXPECT_LE(First.Work, CellPicturesBudget(C.W, C.H).Work);
            // The files' bytes, and for each picture 36 bytes a pixel of its size shown and a row.
            EXPECT_LE(First.MostBytes,
                      C.Files * (std::int64_t(K.Bytes.size()) + 36 * (C.Shown * C.Shown + 4096)) + (1 << 20))
                << "held more than the size shown";
            int Shown = 0;
            for (Integer I = 0; I < Cache.Count(); ++I) {
                THTMLPicture* Picture = Cache.GetPicture(I);
                if (!Picture->Decoded())
                    continue;
                ++Shown;
                EXPECT_LE(Picture->Width(), 3 * C.Shown);
                EXPECT_LE(Picture->Height(), 3 * C.Shown);
            }
            EXPECT_GT(Shown, 0) << "an ordinary picture refused";
            PictureReaderTally() = PictureTally{};
            const std::int64_t Decodes = PictureStillsDecoded();
            DrawCell(ImgTags(Names, C.Shown), Cache, C.W, C.H);
            EXPECT_EQ(PictureStillsDecoded(), Decodes) << "decoded again to be repainted";
            EXPECT_EQ(PictureReaderTally().Work, 0);
        }
    }
}

// Icons made to cost, on every path that reads them (a cell's mini-HTML, a picture from bytes and
// from a file at its own size, an icon loaded from a stream): an image whose PNG header claims a
// huge size is refused before its rows are decoded, and a directory naming one large image tens of
// thousands of times decodes one image (or is refused) within the budget, never every entry.
TEST(PictureWork, HostileIconsCostNoMoreThanOneOrdinaryImageOnEveryPath)
{
    uitest::Start();
    uitest::TempFolder Folder("drawmere-picture-work");
    const std::string Dir = Folder.Path().string();
    struct Kind {
        const char* Name;
        hostile::Bytes Bytes;
        enum { Refused, Shown, Either } Expected;
    };
    const Kind Kinds[] = {
        {"a PNG claiming 30000 x 30000",
         hostile::IconFile({hostile::PngClaiming(FlatPicture(16, true), 30000, 30000)}, 1), Kind::Refused},
        // Shown where the small image is chosen, refused where the large one is.
        {"a PNG claiming 30000 x 30000 among small bitmaps",
         hostile::IconFile({hostile::IconDib(16), hostile::PngClaiming(FlatPicture(16, true), 30000, 30000)},
                           64),
         Kind::Either},
        {"65,535 entries of a bitmap of 1024 x 1024", hostile::IconFile({hostile::IconDib(1024)}, 65535),
         Kind::Shown},
    };
    // A picture of 1024 x 1024 read at its own size: its pixels twice, the file, and what the
    // readers hold beside.
    const std::int64_t MostBytes = 8 * 1024 * 1024 + 2 * (1 << 20) + 65535 * 16;
    int Made = 0;
    for (const Kind& K : Kinds) {
        const std::string Name = Dir + "/icon" + std::to_string(++Made) + ".ico";
        WriteFile(Name, K.Bytes);
        struct Read {
            const char* Path;
            std::function<bool()> Run;
            std::int64_t Budget;
        };
        const Read Reads[] = {
            {"a cell",
             [&] {
                 THTMLPictureCache Cache;
                 DrawCell(ImgTags({Name}, 32), Cache);
                 return Cache.Count() > 0 && Cache.GetPicture(0)->Decoded();
             },
             CellPicturesBudget(200, 40).Work},
            {"a picture from bytes", [&] { return ReadThrough(Path::Stream, K.Bytes, Dir); },
             CellPictureBudget(0, 0).Work},
            {"a picture from a file", [&] { return ReadThrough(Path::File, K.Bytes, Dir); },
             CellPictureBudget(0, 0).Work},
            {"an icon from a stream",
             [&] {
                 TIcon Icon;
                 TMemoryStream S;
                 S.WriteBuffer(K.Bytes.data(), Integer(K.Bytes.size()));
                 S.Seek(0, soBeginning);
                 try {
                     Icon.LoadFromStream(&S);
                 } catch (const EInvalidGraphic&) {
                     return false;
                 }
                 return !Icon.Empty();
             },
             FullPictureBudget(1024, 1024).Work},
        };
        for (const Read& R : Reads) {
            SCOPED_TRACE(std::string(K.Name) + " through " + R.Path);
            PictureReaderTally() = PictureTally{};
            const bool Shown = R.Run();
            const PictureTally T = PictureReaderTally();
            EXPECT_LE(T.MostWork, R.Budget);
            EXPECT_LE(T.MostBytes, MostBytes) << "held more than one picture of its largest image";
            if (K.Expected == Kind::Refused)
                EXPECT_FALSE(Shown) << "decoded a picture its header makes too large";
            if (K.Expected == Kind::Shown)
                EXPECT_TRUE(Shown) << "an icon with a sound image refused";
        }
    }
}

// A cell measured (not painted, as a grid sizing its rows does) reads and decodes none of the
// pictures given a size, and takes the height painting it takes.
TEST(PictureWork, AMeasuredCellDecodesNothing)
{
    uitest::Start();
    uitest::TempFolder Folder("drawmere-picture-work");
    hostile::JpegKind Kind;
    Kind.Components = 3;
    Kind.Side = 512;
    const std::string Dir = Folder.Path().string();
    const std::vector<std::string> Names = {Dir + "/photo.jpg", Dir + "/flat.png", Dir + "/runs.bmp"};
    WriteFile(Names[0], hostile::MakeJpeg(Kind).Data);
    WriteFile(Names[1], FlatPicture(512, true));
    WriteFile(Names[2], hostile::FlatRle8Bmp(512, 512));
    const AnsiString Markup = ImgTags(Names, 30);
    auto Height = [&](THTMLPictureCache& Cache, bool Measure) {
        TBitmap Canvas;
        Canvas.SetSize(200, 40);
        AnsiString AnchorVal, Strip, Focus, Hint, ID, Val, Type;
        Integer XSize = 0, YSize = 0, Links = 0, MouseLink = 0;
        TRect MouseRect{}, CtrlRect{};
        HTMLDrawEx(Canvas.Canvas(), Markup, TRect{0, 0, 200, 40}, nullptr, -1, -1, -1, 0, 1, false, Measure,
                   false, false, true, false, true, false, 1.0, 0xFF0000, clNone, clNone, 0x808080, AnchorVal,
                   Strip, Focus, Hint, XSize, YSize, Links, MouseLink, MouseRect, CtrlRect, ID, Val, Type,
                   &Cache, nullptr, nullptr);
        return YSize;
    };
    THTMLPictureCache Measured, Painted;
    const std::int64_t Read = PictureFileBytesRead(), Decodes = PictureStillsDecoded();
    PictureReaderTally() = PictureTally{};
    const Integer MeasuredHeight = Height(Measured, true);
    EXPECT_EQ(PictureFileBytesRead(), Read);
    EXPECT_EQ(PictureStillsDecoded(), Decodes);
    EXPECT_EQ(PictureReaderTally().Work, 0);
    EXPECT_EQ(Height(Painted, false), MeasuredHeight);
    EXPECT_EQ(PictureStillsDecoded() - Decodes, 3) << "the pictures painted";
}
