// Pictures decoded for where they are shown, in CPU time of the process (BM_PictureDecode/K):
// K = 0 the anchor, an ordinary photo (colour, baseline, noise) of 4096 x 4096 decoded whole once,
// as a picture loaded from a file is; K = 1 a sheet of ten pictures of that photo, one to a cell,
// imported into a grid (each decoded once, at the size of its cell, under the sheet's budget);
// K = 2 the same sheet of a flat photo of 8192 x 8192 (a small file of a huge picture); K = 3 a
// print page showing the photo 2 x 2 inches at 96 ppi painted 20 times (a preview's repaints: one
// decode at the page's size, then the kept bitmap); K = 4 the same page of the 8192 x 8192 photo.
// Counters: reads of the picture accounts (the sheet's pictures share one; a page's repaints count
// one for each decode), their work, pictures shown or left out, and the CPU of one import or one
// repaint (cpu_ms_each).
//
// Figures (release build, load average 22, 2026-12-18): the anchor 640 ms (2.3 M units); the sheet
// of ten photos 734 ms, all ten shown (23 M units of the sheet's 67 M); the ten flat 8192 x 8192
// pictures 220 ms (49 M units); the page of the photo 7.1 ms a repaint over 20 (143 ms, one decode at
// the page's size), of the 8192 x 8192 picture 3.4 ms. Before, each picture of a sheet was decoded
// whole twice (the photo some 1.3 s a picture, ten anchors of an 8192 x 8192 photo 79 to 104 s), and
// a page decoded and copied the whole picture at every repaint.

#include "RudUvud/core/RudUvud.h"
#include "RudUvud/xlsadapter/XlsFile.h"
#include "RudUvud/xlsadapter/bridge/XlsGridBridge.h"
#include "platform/forms/Forms.h"
#include "platform/forms/Jpeg.h"
#include "platform/testing/BenchStart.h"
#include "platform/testing/HostilePictures.h"
#include "platform/testing/TempFolder.h"
#include "platform/win/ImageFiles.h"
#include "print/VuObjects.h"

#include <benchmark/benchmark.h>

#include <ctime>
#include <string>

namespace {

double ProcessCpuSeconds()
{
    timespec T{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &T);
    return double(T.tv_sec) + double(T.tv_nsec) / 1e9;
}

const hostile::Bytes& Photo(bool Flat)
{
    static const hostile::Bytes Noise = [] {
        hostile::JpegKind K;
        K.Components = 3;
        K.Side = 4096;
        return hostile::MakeJpeg(K).Data;
    }();
    static const hostile::Bytes Smooth = [] {
        hostile::JpegKind K;
        K.Components = 3;
        K.Side = 8192;
        K.Flat = true;
        return hostile::MakeJpeg(K).Data;
    }();
    return Flat ? Smooth : Noise;
}

std::string SheetOfTen(bool Flat)
{
    static uitest::TempFolder Folder("drawmere-picture-decode-bench");
    const std::string Path = Folder.Path().string() + (Flat ? "/flat.xls" : "/photo.xls");
    const hostile::Bytes& Jpeg = Photo(Flat);
    TXLSFile F(nullptr);
    F.Connect();
    F.NewFile(1);
    F.SetActiveSheet(1);
    for (Integer i = 0; i < 10; ++i) {
        TImageProperties P;
        P.StartCol = P.EndCol = 1 + i;
        P.StartRow = P.EndRow = 1;
        F.AddImage(ByteArray(Jpeg.begin(), Jpeg.end()), xli_Jpeg, P, at_MoveAndDontResize);
    }
    TMemoryStream Out;
    F.Save(false, "", nullptr, nullptr, &Out);
    Out.SaveToFile(Path);
    return Path;
}

void BM_PictureDecode(benchmark::State& State)
{
    const int K = int(State.range(0));
    TForm* Form = uitest::BenchForm(400, 400, TSize{1600, 1000});
    const bool Flat = K == 2 || K == 4;
    const hostile::Bytes& Jpeg = Photo(Flat);
    const std::string Sheet = K == 1 || K == 2 ? SheetOfTen(Flat) : std::string();
    double Cpu = 0, Steps = 0;
    PictureTally Tally;
    Integer Shown = 0, LeftOut = 0;
    for (auto _ : State) {
        PictureReaderTally() = PictureTally{};
        if (K == 0) {
            const double Start = ProcessCpuSeconds();
            DeleteObject(LoadJpeg(Jpeg.data(), Jpeg.size()));
            Cpu += ProcessCpuSeconds() - Start;
            Steps += 1;
        } else if (K <= 2) {
            TDidAririzEvar* G = New<TDidAririzEvar>(Form);
            G->SetParent(Form);
            TDozAzevIzaroIO* IO = New<TDozAzevIzaroIO>(Form);
            IO->SetDidAririzEvar(G);
            const double Start = ProcessCpuSeconds();
            IO->XLSImport(Sheet);
            Cpu += ProcessCpuSeconds() - Start;
            Steps += 1;
            Shown = 0;
            for (Integer r = 0; r < G->RowCount(); ++r)
                for (Integer c = 0; c < G->ColCount(); ++c)
                    Shown += G->GetPicture(c, r) != nullptr;
            LeftOut = Integer(IO->PicturesLeftOut().size());
            IO->Free();
            G->Free();
        } else {
            TMemoryStream In;
            In.WriteBuffer(Jpeg.data(), Integer(Jpeg.size()));
            In.SetPosition(0);
            TJPEGImage Image;
            Image.LoadFromStream(&In);
            TVuResourceTable Table;
            TVuBaseObject* O = CreateVuObject(13, &Table);
            auto* Picture = static_cast<TVuGraphicObject*>(O);
            Picture->SetGraphic(&Image);
            Picture->SetCoords(vuInches, VuRect(0.5, 0.5, 2.5, 2.5));
            TBitmap Page;
            Page.SetSize(816, 1056);
            PictureReaderTally() = PictureTally{};
            const double Start = ProcessCpuSeconds();
            for (int i = 0; i < 20; ++i)
                Picture->DrawToCanvas(Page.Canvas(), TVuObjectDrawData{1, 96, 96, 1, false});
            Cpu += ProcessCpuSeconds() - Start;
            Steps += 20;
            O->Free();
        }
        Tally = PictureReaderTally();
    }
    State.counters["cpu_ms_each"] = Cpu / std::max(Steps, 1.0) * 1000;
    State.counters["decodes"] = double(Tally.Reads);
    State.counters["work"] = double(Tally.Work);
    State.counters["shown"] = Shown;
    State.counters["left_out"] = LeftOut;
    State.counters["file_kb"] = double(Jpeg.size()) / 1024;
}

} // namespace

BENCHMARK(BM_PictureDecode)->DenseRange(0, 4)->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK_MAIN();
