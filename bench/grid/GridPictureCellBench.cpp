// Pictures of a grid cell's mini-HTML (BM_PictureCell/K), drawn through HTMLDrawEx with a picture
// cache of their own, in CPU time of the process: K = 0 the anchor, an ordinary photo of 1024 x
// 1024 (colour, baseline, noise) shown 200 x 40 in a cell of 200 x 40; K = 1 sixty names of a
// legal arithmetic-coded progressive JPEG of 1024 x 1024 whose every coefficient is present (its
// AC scan twice, the DC refinement last) shown 8 x 8 in the same cell; K = 2 twelve of them in a
// wide, low row of 1200 x 24; K = 3 twelve measured as a grid sizing a row does (laid out 65,535
// pixels down on a canvas of a pixel); K = 4 one file of 32 MB (a JPEG of a pixel behind comments)
// named forty ways; K = 5 a flat JPEG of 8192 x 8192 shown 16 x 16; K = 6 one dense JPEG (as in 1)
// shown 8 x 8 in a cell of 200 x 40; K = 7 sixty distinct files of it shown 8 x 8 in a cell of 1000
// x 1000; K = 8 a flat PNG of 5600 x 5600 (42 KB; its rows, priced at the dearest filter, cost
// more than the cell's budget: refused) and K = 9 a flat RLE8 bitmap of 5600 x 5600 shown 200 x 40
// in a cell of 200 x 40; K = 10 and on, one picture shown 200 x 40 in that cell: flat PNGs
// of every row Paeth-filtered (16-bit RGBA of 5600 and 2896, 8-bit RGBA of 5600 and 4096,
// interlaced 16-bit RGBA of 4096 and 2048), and BMPs of random pixels of 4096 x 4096 of each depth
// (1, 4, 8, 16, 24 bits; 16 bits in bit fields of one high bit each and of odd masks) and of 2896 x
// 2896 (32 bits, plain and in such bit fields; 32 MB, the most a file may take), and
// flat RLE4 and RLE8 ones of 8192 x 8192. Counters: the cell's work (its account, reading
// included), the bytes of files read, the pictures shown, and the CPU a unit of the account cost
// (ns_per_unit: above the anchor's, the format is priced below its cost).
//
// After those, K = 28 to 36: each format's slowest path at about a picture's whole least budget
// (8.4 million units), shown 128 x 128 in a cell of 128 x 128: flat RLE8 and RLE4 bitmaps of 7200 x
// 7200, bitmaps of random pixels of 1, 4, 16 and 32 bits (bit fields of one bit each at the top of
// the pixel), a flat PNG of 5600 x 5600, a dense arithmetic-coded sequential JPEG of 1024 x 1024,
// an icon of a bitmap of 1024 x 1024 (numbered 10 to 18 in the figures below, taken before the
// cases above).
//
// Figures (release build, load average 24 to 30, 2026-12-17, bitmaps priced at 6 units for 64
// pixels): ns_per_unit RLE8 58-65, RLE4 60, 1 bit 44, 4 bits 29, 16 bits 27, 32 bits 12, icon 12,
// PNG 48-59, JPEG 55-69; at the whole budget the PNG 380-469 ms (7.9 M units), the RLE8 bitmap
// 288-319 ms (4.9 M). Bitmaps are now priced at 8 units for 64 pixels; in a run at load average 18:
// ns_per_unit RLE8 46.6, RLE4 46.3 (6.6 M units, 306 and 304 ms), 1 bit 28, 4 bits 22, 16 bits
// 24, 32 bits 11, icon 10, PNG 50-51 (7.9 M units, 395-404 ms), JPEG 54: at the whole least budget
// (8.4 M units) every format's slowest path some 0.39 to 0.45 s. Before, 16- and 32-bit bit fields
// worked out each mask's shift and width for every pixel and colour.
//
// A grid cell of 256 x 256 showing a picture of text stretched (BM_MetafileTextCell/K, each
// repaint): K = 0 the anchor, an ordinary photo; K = 1 a text-heavy chart, K = 2 lines each at an
// escapement of its own (see TextMetafile). At load average 18: the photo 7.3 ms a repaint, the
// chart 1.5 ms (66,600 units, 23 ns a unit); the 20 rotated lines (20 fonts at angles of their own
// and 380 glyphs drawn at them) and the pictures ten times larger are refused in 0.2 to 1.5 ms.

#include "RudUvud/core/RudUvud.h"
#include "RudUvud/support/Daehtmle.h"
#include "RudUvud/support/PictureContainer.h"
#include "platform/forms/Forms.h"
#include "platform/testing/BenchStart.h"
#include "platform/testing/Harness.h"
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

// A BMP of random pixels of Side x Side at Bpp bits, of a grey palette (8 bits or fewer) or of
// the bit fields Masks (16 and 32 bits; none: plain).
hostile::Bytes RandomBmp(int Side, int Bpp, const unsigned* Masks)
{
    const std::size_t Stride = (std::size_t(Side) * std::size_t(Bpp) + 31) / 32 * 4;
    const unsigned Colours = Bpp <= 8 ? 1u << Bpp : 0;
    std::vector<unsigned> Table;
    if (Masks)
        Table.assign(Masks, Masks + 3);
    for (unsigned I = 0; I < Colours; ++I)
        Table.push_back((I * 255 / (Colours - 1)) * 0x010101u);
    return hostile::BmpFile({Side, Side, unsigned(Bpp), Masks ? 3u : 0u, Colours, 2835}, Table,
                            hostile::RandomBytes(Stride * std::size_t(Side)));
}

// A flat RLE4 bitmap of W x H: runs of two colours by turns.
hostile::Bytes FlatRle4Bmp(int W, int H)
{
    // The runs of the flat RLE8 one as four-bit ones, with a palette of 16.
    const hostile::Bytes Runs8 = hostile::FlatRle8Runs(W, H);
    hostile::Bytes Runs;
    Runs.reserve(Runs8.size());
    for (std::size_t I = 0; I < Runs8.size(); I += 2)
        Runs.insert(Runs.end(), {Runs8[I], std::uint8_t(Runs8[I] ? 0x12 : Runs8[I + 1])});
    return hostile::BmpFile({W, H, 4, 2 /* BI_RLE4 */, 16, 2835}, std::vector<unsigned>(16, 0x80808080u),
                            Runs);
}

struct TOneFile {
    const char* Name;
    hostile::Bytes (*Make)();
};

hostile::Bytes PngOf(int Depth, int Side, bool Interlaced)
{
    hostile::PngKind Kind;
    Kind.Depth = Depth;
    Kind.Side = Side;
    Kind.Interlaced = Interlaced;
    return hostile::MakePng(Kind);
}

const unsigned OddMasks16[3] = {0x8001, 0x0550, 0x2AAA};
const unsigned OddMasks32[3] = {0xFFF00000, 0x000FFC00, 0x000003FF};

// The pictures of K = 10 and on, each shown 200 x 40 in a cell of 200 x 40.
const TOneFile OneFiles[] = {
    {"16-bit RGBA Paeth PNG 5600 x 5600", [] { return PngOf(16, 5600, false); }},
    {"16-bit RGBA Paeth PNG 2896 x 2896", [] { return PngOf(16, 2896, false); }},
    {"8-bit RGBA Paeth PNG 5600 x 5600", [] { return PngOf(8, 5600, false); }},
    {"8-bit RGBA Paeth PNG 4096 x 4096", [] { return PngOf(8, 4096, false); }},
    {"interlaced 16-bit RGBA Paeth PNG 4096 x 4096", [] { return PngOf(16, 4096, true); }},
    {"interlaced 16-bit RGBA Paeth PNG 2048 x 2048", [] { return PngOf(16, 2048, true); }},
    {"16-bit BMP, masks of one high bit, 4096 x 4096", [] { return hostile::HighBitFieldsBmp(4096, 16); }},
    {"32-bit BMP, masks of one high bit, 2896 x 2896", [] { return hostile::HighBitFieldsBmp(2896, 32); }},
    {"16-bit BMP, odd masks, 4096 x 4096", [] { return RandomBmp(4096, 16, OddMasks16); }},
    {"32-bit BMP, odd masks, 2896 x 2896", [] { return RandomBmp(2896, 32, OddMasks32); }},
    {"1-bit BMP 4096 x 4096", [] { return RandomBmp(4096, 1, nullptr); }},
    {"4-bit BMP 4096 x 4096", [] { return RandomBmp(4096, 4, nullptr); }},
    {"8-bit BMP 4096 x 4096", [] { return RandomBmp(4096, 8, nullptr); }},
    {"16-bit BMP 4096 x 4096", [] { return RandomBmp(4096, 16, nullptr); }},
    {"24-bit BMP 4096 x 4096", [] { return RandomBmp(4096, 24, nullptr); }},
    {"32-bit BMP 2896 x 2896", [] { return RandomBmp(2896, 32, nullptr); }},
    {"flat RLE4 BMP 8192 x 8192", [] { return FlatRle4Bmp(8192, 8192); }},
    {"flat RLE8 BMP 8192 x 8192", [] { return hostile::FlatRle8Bmp(8192, 8192); }},
};
constexpr int OneFileFirst = 10;
constexpr int OneFileCount = int(sizeof OneFiles / sizeof OneFiles[0]);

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
    case 9:
        return {Sized(Write("rle.bmp", hostile::FlatRle8Bmp(5600, 5600)), 200, 40),
                200,
                40,
                {0, 0, 200, 40},
                false};
    }
    if (K < OneFileFirst + OneFileCount) {
        const TOneFile& One = OneFiles[K - OneFileFirst];
        const bool Png = std::string(One.Name).find("PNG") != std::string::npos;
        return {
            Sized(Write(Png ? "one.png" : "one.bmp", One.Make()), 200, 40), 200, 40, {0, 0, 200, 40}, false};
    }
    // Each format's slowest path at about the whole of a picture's least budget, shown 128 x 128.
    hostile::Bytes File;
    const char* Name = "";
    switch (K - (OneFileFirst + OneFileCount) + 10) {
    case 10:
        File = hostile::FlatRle8Bmp(7200, 7200), Name = "budget-rle8.bmp";
        break;
    case 11:
        File = FlatRle4Bmp(7200, 7200), Name = "budget-rle4.bmp";
        break;
    case 12:
        File = RandomBmp(6400, 1, nullptr), Name = "budget-1.bmp";
        break;
    case 13:
        File = RandomBmp(3300, 4, nullptr), Name = "budget-4.bmp";
        break;
    case 14:
        File = hostile::HighBitFieldsBmp(2700, 16), Name = "budget-16.bmp";
        break;
    case 15:
        File = hostile::HighBitFieldsBmp(1900, 32), Name = "budget-32.bmp";
        break;
    case 16: {
        TBitmap Flat;
        Flat.SetSize(5600, 5600);
        Flat.Canvas()->Brush()->SetColor(0x808080);
        Flat.Canvas()->FillRect(TRect{0, 0, 5600, 5600});
        const Bytes Png = SavePng(Flat.Handle());
        File.assign(Png.begin(), Png.end()), Name = "budget.png";
        break;
    }
    case 17: {
        Kind.Side = 1024;
        Kind.Arith = true;
        Kind.Dense = true;
        File = hostile::MakeJpeg(Kind).Data, Name = "budget.jpg";
        break;
    }
    default:
        File = hostile::IconFile({hostile::IconDib(1024)}, 1), Name = "budget.ico";
        break;
    }
    return {Sized(Write(Name, File), 128, 128), 128, 128, {0, 0, 128, 128}, false};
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
    State.counters["ns_per_unit"] =
        Tally.Work > 0 ? 1e9 * Cpu / double(State.iterations()) / double(Tally.Work) : 0;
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
    static const char* const BudgetNames[] = {"budget: RLE8 BMP 7200 x 7200 at 128",
                                              "budget: RLE4 BMP 7200 x 7200 at 128",
                                              "budget: 1-bit BMP 6400 x 6400 at 128",
                                              "budget: 4-bit BMP 3300 x 3300 at 128",
                                              "budget: 16-bit bit fields BMP 2700 x 2700 at 128",
                                              "budget: 32-bit bit fields BMP 1900 x 1900 at 128",
                                              "budget: flat PNG 5600 x 5600 at 128",
                                              "budget: dense arithmetic sequential JPEG 1024 at 128",
                                              "budget: icon of a 1024 x 1024 bitmap at 128"};
    const int K = int(State.range(0));
    State.SetLabel(K < OneFileFirst                  ? Names[K]
                   : K < OneFileFirst + OneFileCount ? OneFiles[K - OneFileFirst].Name
                                                     : BudgetNames[K - OneFileFirst - OneFileCount]);
}

// A picture of text recorded over 1024 x 1024 logical pixels: K = 1 a text-heavy chart (300
// labels in three fonts and a paragraph of 1,500 characters wrapped into a box), K = 2 20 lines of
// 19 letters each at an escapement of its own; K = 3 and 4 the same ten times over (3,000 labels
// and 15,000 characters, 200 lines), which a cell refuses.
HENHMETAFILE TextMetafile(int K)
{
    const int Times = K >= 3 ? 10 : 1;
    K = K >= 3 ? K - 2 : K;
    const RECT Frame{0, 0, 1024 * 2540 / 96, 1024 * 2540 / 96};
    HDC Rec = CreateEnhMetaFile(nullptr, nullptr, &Frame, nullptr);
    HGDIOBJ Old = GetCurrentObject(Rec, OBJ_FONT);
    if (K == 1) {
        for (int I = 0; I < 200 * Times; ++I) {
            if (I % 700 == 0)
                DeleteObject(SelectObject(Rec, CreateFont(-(9 + I / 700 * 3), 0, 0, 0, 400, 0, 0, 0, 0, 0, 0,
                                                          0, 0, I / 700 % 2 ? "Times New Roman" : "Arial")));
            const std::string Label = "Prize " + std::to_string(I * 37 % 10000);
            TextOut(Rec, I * 53 % 980, I * 29 % 1000, Label.c_str(), int(Label.size()));
        }
        std::string Paragraph;
        while (Paragraph.size() < std::size_t(1500 * Times))
            Paragraph += "The draw of the week picks a winner among the tickets sold. ";
        RECT Box{20, 600, 1000, 1000};
        DrawText(Rec, Paragraph.c_str(), int(Paragraph.size()), &Box, DT_WORDBREAK);
    } else {
        for (int I = 0; I < 20 * Times; ++I) {
            DeleteObject(SelectObject(
                Rec, CreateFont(-24, 0, (I * 17) % 3599 + 1, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0, "Arial")));
            TextOut(Rec, 100 + I * 37 % 800, 100 + I * 59 % 800, "Prize draw 2026 won", 19);
        }
    }
    DeleteObject(SelectObject(Rec, Old));
    return CloseEnhMetaFile(Rec);
}

// A grid cell of 256 x 256 showing a picture stretched (BM_MetafileTextCell/K), repainted, in CPU
// time of the process: K = 0 the anchor, an ordinary photo of 1024 x 1024 (colour, baseline,
// noise); K = 1 to 4 the text pictures of TextMetafile. Counters: the pictures' work (their
// accounts), the plays refused.
void BM_MetafileTextCell(benchmark::State& State)
{
    uitest::StartBenchmark();
    const int K = int(State.range(0));
    TForm* Form = uitest::BenchForm(400, 400, TSize{1600, 1000});
    TDidAririzEvar* G = New<TDidAririzEvar>(Form);
    G->SetParent(Form);
    G->SetBounds(0, 0, 300, 300);
    G->SetColCount(2);
    G->SetRowCount(2);
    G->SetColWidths(1, 256);
    G->SetRowHeights(1, 256);
    TPicture Picture;
    if (K == 0) {
        hostile::JpegKind Kind;
        Kind.Side = 1024;
        Kind.Components = 3;
        Picture.LoadFromFile(Write("anchor-photo.jpg", hostile::MakeJpeg(Kind).Data).c_str());
    } else {
        Picture.Metafile()->SetHandle(TextMetafile(K));
    }
    G->CreateCellGraphic(1, 1)->SetPicture(&Picture, false, Stretch, 0, haLeft, vaTop);
    uitest::PumpUntilIdle();
    double Cpu = 0;
    PictureTally Tally;
    for (auto _ : State) {
        PictureReaderTally() = PictureTally{};
        const double Start = ProcessCpuSeconds();
        G->Invalidate();
        uitest::PumpUntilIdle();
        Cpu += ProcessCpuSeconds() - Start;
        Tally = PictureReaderTally();
    }
    State.counters["cpu_ms"] = 1000 * Cpu / double(State.iterations());
    State.counters["work"] = double(Tally.Work);
    State.counters["refused"] = double(Tally.Refused);
    static const char* const Names[] = {"anchor: ordinary photo", "text-heavy chart metafile",
                                        "20 lines each at an escapement", "ten times the chart",
                                        "200 lines each at an escapement"};
    State.SetLabel(Names[K]);
    G->Free();
}

} // namespace

BENCHMARK(BM_MetafileTextCell)->DenseRange(0, 4)->Unit(benchmark::kMillisecond)->Iterations(5);

BENCHMARK(BM_PictureCell)
    ->DenseRange(0, OneFileFirst + OneFileCount + 8)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

BENCHMARK_MAIN();
