// Pictures of a grid cell's mini-HTML (BM_PictureCell/K), drawn through HTMLDrawEx with a picture
// cache of their own, in CPU time of the process: K = 0 the anchor, an ordinary photo of 1024 x
// 1024 (colour, baseline, noise) shown 200 x 40 in a cell of 200 x 40; K = 1 sixty names of a
// legal arithmetic-coded progressive JPEG of 1024 x 1024 whose every coefficient is present (its
// AC scan twice, the DC refinement last) shown 8 x 8 in the same cell; K = 2 twelve of them in a
// wide, low row of 1200 x 24; K = 3 twelve measured as a grid sizing a row does (laid out 65,535
// pixels down on a canvas of a pixel); K = 4 one file of 32 MB (a JPEG of a pixel behind comments)
// named forty ways; K = 5 a flat JPEG of 8192 x 8192 shown 16 x 16; K = 6 one dense JPEG (as in 1)
// shown 8 x 8 in a cell of 200 x 40; K = 7 sixty distinct files of it shown 8 x 8 in a cell of 1000
// x 1000; K = 8 a flat PNG of 5600 x 5600 (42 KB) and K = 9 a flat RLE8 bitmap of 5600 x 5600 shown
// 200 x 40 in a cell of 200 x 40. Counters: the cell's work (its account, reading included), the
// bytes of files read and the pictures shown.

#include "RudUvud/support/Daehtmle.h"
#include "RudUvud/support/PictureContainer.h"
#include "platform/testing/BenchStart.h"
#include "platform/testing/HostilePictures.h"
#include "platform/testing/TempFolder.h"
#include "platform/win/ImageFiles.h"

#include <benchmark/benchmark.h>

#include <ctime>
#include <fstream>
#include <string>

namespace {

double ProcessCpuSeconds()
{
    timespec T{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &T);
    return double(T.tv_sec) + double(T.tv_nsec) / 1e9;
}

std::string Write(const std::string& Name, const hostile::Bytes& Bytes)
{
    static uitest::TempFolder Folder("drawmere-picture-cell-bench");
    const std::string Path = Folder.Path().string() + "/" + Name;
    std::ofstream(Path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(Bytes.data()), std::streamsize(Bytes.size()));
    return Path;
}

// Count tags naming File (spelt a new way each: "/./" added) shown Side pixels square.
AnsiString Tags(const std::string& File, int Count, int Side)
{
    const std::size_t Slash = File.rfind('/');
    std::string Dir = File.substr(0, Slash);
    AnsiString Markup;
    for (int I = 0; I < Count; ++I, Dir += "/.")
        Markup += ("<IMG SRC=\"file://" + Dir + File.substr(Slash) + "\" WIDTH=\"" + std::to_string(Side) +
                   "\" HEIGHT=\"" + std::to_string(Side) + "\">")
                      .c_str();
    return Markup;
}

// One tag naming File shown W x H.
AnsiString Sized(const std::string& File, int W, int H)
{
    return ("<IMG SRC=\"file://" + File + "\" WIDTH=\"" + std::to_string(W) + "\" HEIGHT=\"" +
            std::to_string(H) + "\">")
        .c_str();
}

// A grey bitmap of W x H in 8-bit runs: a few bytes a row however wide.
hostile::Bytes FlatRle8Bmp(int W, int H)
{
    hostile::Bytes Row;
    for (int Left = W; Left > 0; Left -= 255)
        Row.insert(Row.end(), {std::uint8_t(std::min(Left, 255)), 1});
    Row.insert(Row.end(), {0, 0});
    hostile::Bytes Data;
    for (int Y = 0; Y < H; ++Y)
        Data.insert(Data.end(), Row.begin(), Row.end());
    Data.insert(Data.end(), {0, 1});
    const unsigned Palette = 256 * 4, Offset = 14 + 40 + Palette;
    hostile::Bytes File{'B', 'M'};
    hostile::Put32(File, Offset + unsigned(Data.size()));
    hostile::Put32(File, 0);
    hostile::Put32(File, Offset);
    for (unsigned V : {40u, unsigned(W), unsigned(H)})
        hostile::Put32(File, V);
    hostile::Put16(File, 1);
    hostile::Put16(File, 8);
    for (unsigned V : {1u /* BI_RLE8 */, unsigned(Data.size()), 2835u, 2835u, 256u, 0u})
        hostile::Put32(File, V);
    File.resize(File.size() + Palette, 0);
    File[14 + 40 + 4] = File[14 + 40 + 5] = File[14 + 40 + 6] = 0x80;
    File.insert(File.end(), Data.begin(), Data.end());
    return File;
}

struct TCellCase {
    AnsiString Markup;
    int CanvasW, CanvasH;
    TRect Rect;
    bool Measure;
};

TCellCase MakeCase(int K)
{
    hostile::JpegKind Kind;
    Kind.Side = 1024;
    switch (K) {
    case 0: {
        Kind.Components = 3;
        return {
            Tags(Write("photo.jpg", hostile::MakeJpeg(Kind).Data), 1, 200), 200, 40, {0, 0, 200, 40}, false};
    }
    case 1:
    case 2:
    case 3: {
        Kind.Arith = true;
        Kind.Script = hostile::JpegScript::AcRepeatedRefineLast;
        Kind.Repeats = 2;
        Kind.Dense = true;
        const std::string File = Write("dense.jpg", hostile::MakeJpeg(Kind).Data);
        if (K == 1)
            return {Tags(File, 60, 8), 200, 40, {0, 0, 200, 40}, false};
        if (K == 2)
            return {Tags(File, 12, 8), 1200, 24, {0, 0, 1200, 24}, false};
        return {Tags(File, 12, 8), 1, 1, {2, 2, 198, 65535}, true};
    }
    case 4: {
        TBitmap One;
        One.SetSize(1, 1);
        const Bytes Jpeg = SaveJpeg(One.Handle());
        hostile::Bytes File(Jpeg.begin(), Jpeg.begin() + 2);
        hostile::Bytes Comment{0xFF, 0xFE, 0xFF, 0xFF};
        Comment.resize(4 + 65533, 'x');
        for (int I = 0; I < 512; ++I)
            File.insert(File.end(), Comment.begin(), Comment.end());
        File.insert(File.end(), Jpeg.begin() + 2, Jpeg.end());
        return {Tags(Write("comments.jpg", File), 40, 1), 200, 40, {0, 0, 200, 40}, false};
    }
    case 5:
        Kind.Side = 8192;
        Kind.Flat = true;
        return {
            Tags(Write("flat.jpg", hostile::MakeJpeg(Kind).Data), 1, 16), 200, 40, {0, 0, 200, 40}, false};
    case 6:
    case 7: {
        Kind.Arith = true;
        Kind.Script = hostile::JpegScript::AcRepeatedRefineLast;
        Kind.Repeats = 2;
        Kind.Dense = true;
        const hostile::Bytes Dense = hostile::MakeJpeg(Kind).Data;
        if (K == 6)
            return {Tags(Write("dense-one.jpg", Dense), 1, 8), 200, 40, {0, 0, 200, 40}, false};
        AnsiString Markup;
        for (int I = 0; I < 60; ++I)
            Markup += Tags(Write("dense" + std::to_string(I) + ".jpg", Dense), 1, 8);
        return {Markup, 1000, 1000, {0, 0, 1000, 1000}, false};
    }
    case 8: {
        TBitmap Flat;
        Flat.SetSize(5600, 5600);
        Flat.Canvas()->Brush()->SetColor(0x808080);
        Flat.Canvas()->FillRect(TRect{0, 0, 5600, 5600});
        const Bytes Png = SavePng(Flat.Handle());
        return {Sized(Write("flat.png", hostile::Bytes(Png.begin(), Png.end())), 200, 40),
                200,
                40,
                {0, 0, 200, 40},
                false};
    }
    default:
        return {Sized(Write("rle.bmp", FlatRle8Bmp(5600, 5600)), 200, 40), 200, 40, {0, 0, 200, 40}, false};
    }
}

void BM_PictureCell(benchmark::State& State)
{
    uitest::StartBenchmark();
    const TCellCase Case = MakeCase(int(State.range(0)));
    double Cpu = 0;
    PictureTally Tally;
    std::int64_t Read = 0;
    int Shown = 0;
    for (auto _ : State) {
        TBitmap Canvas;
        Canvas.SetSize(Case.CanvasW, Case.CanvasH);
        AnsiString AnchorVal, Strip, Focus, Hint, ID, Val, Type;
        Integer XSize = 0, YSize = 0, Links = 0, MouseLink = 0;
        TRect MouseRect{}, CtrlRect{};
        PictureReaderTally() = PictureTally{};
        const std::int64_t Before = PictureFileBytesRead();
        const double Start = ProcessCpuSeconds();
        {
            THTMLPictureCache Cache;
            HTMLDrawEx(Canvas.Canvas(), Case.Markup, Case.Rect, nullptr, -1, -1, -1, 0, 1, false,
                       Case.Measure, false, false, true, false, true, false, 1.0, 0xFF0000, clNone, clNone,
                       0x808080, AnchorVal, Strip, Focus, Hint, XSize, YSize, Links, MouseLink, MouseRect,
                       CtrlRect, ID, Val, Type, &Cache, nullptr, nullptr);
            Shown = 0;
            for (Integer I = 0; I < Cache.Count(); ++I)
                Shown += Cache.GetPicture(I)->Decoded();
        }
        Cpu += ProcessCpuSeconds() - Start;
        Tally = PictureReaderTally();
        Read = PictureFileBytesRead() - Before;
    }
    State.counters["cpu_ms"] = 1000 * Cpu / double(State.iterations());
    State.counters["work"] = double(Tally.Work);
    State.counters["read_mb"] = double(Read) / (1 << 20);
    State.counters["shown"] = Shown;
    static const char* const Names[] = {"anchor: ordinary photo",
                                        "60 dense arithmetic JPEGs, 200 x 40",
                                        "12 dense arithmetic JPEGs, 1200 x 24",
                                        "12 dense arithmetic JPEGs, measured",
                                        "one 32 MB file named 40 ways",
                                        "flat 8192 x 8192 JPEG at 16 x 16",
                                        "one dense arithmetic JPEG at 8 x 8, 200 x 40",
                                        "60 distinct dense arithmetic JPEGs, 1000 x 1000",
                                        "flat 5600 x 5600 PNG at 200 x 40",
                                        "flat 5600 x 5600 RLE8 BMP at 200 x 40"};
    State.SetLabel(Names[State.range(0)]);
}

} // namespace

BENCHMARK(BM_PictureCell)->DenseRange(0, 9)->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK_MAIN();
