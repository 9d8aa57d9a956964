// Opening the pickers' popups on the desktop backend (GTK on an X server; the program starts a
// virtual one of its own through xvfb-run when no display is set): from the call that opens a
// popup until it shows on the screen with every window of it painted.
//
// - BM_DetailPickerOpen/N, BM_DetailPicturesOpen/N, BM_ColourListOpen/N, BM_ImageListOpen/N,
//   BM_LookupOpen/N: lists of N items (the detail items of BM_DetailPicturesOpen each with a
//   picture of its own), opened again and again (the re-opening); counters: first_ms, the first
//   opening of the list just filled, and grow_kB, the resident memory the openings added, per
//   opening. BM_ColourListFirstOpen/N: the first opening of a colour list just filled, alone.
//   BM_LookupAutoSizeOpen/N/W: the lookup with a column sized to its cells, its rows grown for
//   wrapped text when W is 1.
// - BM_ColourListKey/N, BM_ImageListKey/N, BM_DetailListKey/N: one type-ahead key in an open
//   popup of N items, alternating between a caption near the end and one near the start;
//   counters: fill_ms, filling the picker's list, open_ms, the first opening, and first_key_ms,
//   the first key after that (which sorts the captions).
// - BM_LookupCompletionKey/N: one character typed into the edit of a lookup of N rows, which
//   completes it from the lookup column; counters: first_key_ms, worst_key_ms.
//   BM_LookupCompletionKeyAfterChange/N: the first such key after a row was appended, removed or
//   given another text; counters: after_append_ms, after_remove_ms, after_rename_ms (the slowest).
// - BM_ImageListKeyAfterChange/N: the first type-ahead key after an item in the middle of a list
//   of N was removed, renamed or moved; counters: after_remove_ms, after_rename_ms,
//   after_move_ms, the mean key after each.
// - BM_ImageFolderOpen: an image picker with the 10,000 pictures of a folder (32 x 32 BMP files);
//   counters: the pictures decoded for the opening, the pixels the picture cache holds and
//   add_ms, adding the folder's pictures to the picker (untimed otherwise).
// - BM_HugePictureOpen: one 8000 x 8000 JPEG (written by a child process); counter: the
//   process's peak memory.
// - BM_JpegFolderOpen/K: an image picker with a folder of 40 JPEGs, from adding the folder to the
//   popup painted: K = 0 ordinary photos (640 x 480, baseline and progressive), K = 1 hostile
//   ones (progressive, 2048 x 2048 declared, one scan holding nothing repeated 20,000 times, and
//   progressive photos declared 8192 x 8192), K = 2 grey arithmetic-coded progressive files of
//   4096 x 4096 in about 4 KB each (the DC first, one AC scan 61 times, the DC refinement last),
//   K = 3 the same in Huffman coding, K = 4 flat colour Huffman progressive files of 5792 x 5792
//   whose first AC coefficient of the first component comes 8 times between the DC scan and its
//   refinement (or 40 copies of the file BREAKER_JPEG names); counters: refused, the pictures refused for
//   their cost, most_work, the most work one read did (see PictureBudget in ImageFiles.h), and cpu_ms, the
//   process's CPU time for the opening.
// - BM_IconFolderOpen: an image picker with a folder of 40 icons whose directories hold 16,383
//   entries each, from adding the folder to the popup painted.
// - BM_MetafileCellOpen/N: an image picker showing one metafile of N records, each a polygon of
//   38 points over the whole drawing (320 bytes a record: 100,000 fill 32 MB, the most a picture
//   file may have), played into its cell at each opening (of a picker of its own each time);
//   counter: the records played for the cell. The anchor is N = 50, a small drawing, in the
//   same run.
// - BM_MetafileFolderOpen/K: an image picker with a folder of 40 metafiles, from adding the folder
//   to the popup painted: K = 0 small drawings (N = 50 above), the anchor in the same run, K = 1
//   files of 120 records of 250 KB each (30 MB), K = 2 files of one record of 30 MB; counters:
//   read_MB, what the cells read of the files at an opening, and cpu_ms, the process's CPU time
//   for the opening.
// - The anchor, BM_GtkTreeViewOpen/N: a GtkTreeView of the same N items in a popup window of
//   GTK itself, timed the same way (shown, then drawn), in the same run; BM_GtkTreeViewKey/N,
//   that of the keys: its type-ahead search over the same N items.

#include "dropdowns/ColorPicker.h"
#include "dropdowns/DavEdevaRuvuviZaroDizu.h"
#include "dropdowns/DropDownCompletion.h"
#include "dropdowns/LazyPicture.h"
#include "dropdowns/RozUvodudIvavAvuv.h"
#include "dropdowns/VarAzadeViveriVuveDove.h"
#include "dropdowns/tests/PickerFill.h"

#include "platform/backend/Start.h"
#include "platform/backend/gtk/GtkBackend.h"
#include "platform/forms/Forms.h"
#include "platform/forms/Jpeg.h"
#include "platform/rtl/Conversions.h"
#include "platform/testing/HostilePictures.h"
#include "platform/win/ImageFiles.h"
#include "platform/win/Windows.h"

#include <benchmark/benchmark.h>
#include <gtk/gtk.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <jpeglib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#ifndef DRAWMERE_SOURCE_DIR
#error "the benchmark needs DRAWMERE_SOURCE_DIR, the source tree that holds the font map"
#endif

namespace {

TForm* BenchForm()
{
    static TForm* const Form = [] {
        TForm* F = New<TForm>(Application);
        F->SetBounds(0, 0, 400, 120);
        F->Show();
        return F;
    }();
    return Form;
}

template <class T> T* Make()
{
    auto* P = New<T>(BenchForm());
    P->SetParent(BenchForm());
    P->SetBounds(20, 20, 200, 24);
    Application->ProcessMessages();
    return P;
}

void Pump()
{
    for (int I = 0; I < 3; ++I) {
        Application->ProcessMessages();
        while (g_main_context_iteration(nullptr, FALSE)) {
        }
    }
}

// Opens the popup and waits until it is on the screen with its windows painted.
void ShowAndPaint(TDizEveverAvivIzar* P)
{
    P->ShowDropDown();
    HWND Popup = P->DropDownForm()->Handle();
    RedrawWindow(Popup, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
    GtkWidget* Native = Gtk()->NativeWindow(Popup);
    while (Native && !gtk_widget_get_mapped(Native)) {
        Application->ProcessMessages();
        Backend().WaitForEvents(1);
    }
    Application->ProcessMessages();
    gdk_display_sync(gdk_display_get_default());
}

void Close(TDizEveverAvivIzar* P)
{
    P->HideDropDown(false);
    Pump();
}

double ResidentKilobytes()
{
    long Pages = 0, Resident = 0;
    if (std::FILE* F = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(F, "%ld %ld", &Pages, &Resident) != 2)
            Resident = 0;
        std::fclose(F);
    }
    return double(Resident) * double(sysconf(_SC_PAGESIZE)) / 1024.0;
}

// Opens the picker again and again; the first opening (of the list just filled) and the memory
// the openings added go into counters.
void OpenAgainAndAgain(benchmark::State& State, TDizEveverAvivIzar* P)
{
    const auto Start = std::chrono::steady_clock::now();
    ShowAndPaint(P);
    State.counters["first_ms"] =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - Start).count();
    Close(P);
    // One more opening, so that what the first left for the next ones is not counted as growth.
    ShowAndPaint(P);
    Close(P);
    const double Before = ResidentKilobytes();
    Int64 Openings = 0;
    for (auto _ : State) {
        ShowAndPaint(P);
        State.PauseTiming();
        Close(P);
        ++Openings;
        State.ResumeTiming();
    }
    State.counters["grow_kB"] = Openings ? (ResidentKilobytes() - Before) / double(Openings) : 0.0;
}

// The list sizes of the benchmarks of long lists: 1,000, 100,000 and 1,000,000 items, timed in
// milliseconds of real time.
void ListSizes(benchmark::internal::Benchmark* B)
{
    B->Arg(1000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();
}

void BM_DetailPickerOpen(benchmark::State& State)
{
    const Integer Count = Integer(State.range(0));
    auto* D = Make<TRozUvodudIvavAvuv>();
    droptest::FillNotedDetails(D, Count);
    OpenAgainAndAgain(State, D);
    D->Free();
    Pump();
}
BENCHMARK(BM_DetailPickerOpen)->Apply(ListSizes);

void BM_DetailPicturesOpen(benchmark::State& State)
{
    const Integer Count = Integer(State.range(0));
    auto* D = Make<TRozUvodudIvavAvuv>();
    std::unique_ptr<TBitmap> Picture(New<TBitmap>());
    Picture->SetSize(16, 16);
    Picture->Canvas()->Brush()->SetColor(0x3080C0);
    Picture->Canvas()->FillRect(TRect{0, 0, 16, 16});
    D->Items()->BeginUpdate();
    for (Integer I = 0; I < Count; ++I) {
        TDetailItem* Item = D->Items()->Add();
        Item->SetCaption("Item " + IntToStr(I));
        Item->Image()->Assign(Picture.get());
    }
    D->Items()->EndUpdate();
    OpenAgainAndAgain(State, D);
    D->Free();
    Pump();
}
BENCHMARK(BM_DetailPicturesOpen)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_ColourListOpen(benchmark::State& State)
{
    const Integer Count = Integer(State.range(0));
    auto* C = Make<TZerUdiraZiruziZidaZore>();
    C->SetColorSelectionStyle(csList);
    droptest::FillColours(C, Count, droptest::Numbered("Colour "));
    OpenAgainAndAgain(State, C);
    C->Free();
    Pump();
}
BENCHMARK(BM_ColourListOpen)->Apply(ListSizes);

void BM_ImageListOpen(benchmark::State& State)
{
    const Integer Count = Integer(State.range(0));
    auto* P = Make<TVarAzadeViveriVuveDove>();
    droptest::FillCaptions(P->Items(), Count, droptest::Numbered("Image "));
    OpenAgainAndAgain(State, P);
    P->Free();
    Pump();
}
BENCHMARK(BM_ImageListOpen)->Apply(ListSizes);

// One type-ahead key in the open popup: the time to the selection moved (the keys alternate
// between a caption near the end and one near the start, each starting a new search). The
// popup is opened again between the keys, outside the time: a fixed number of keys, as a key
// timed in microseconds would otherwise make the benchmark repeat an opening of the whole list
// for tens of thousands of keys.
constexpr benchmark::IterationCount KeyIterations = 40;

double ProcessCpuSeconds()
{
    timespec T{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &T);
    return double(T.tv_sec) + double(T.tv_nsec) / 1e9;
}

double MillisecondsSince(std::chrono::steady_clock::time_point Start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - Start).count();
}

// The processor time of the calling thread, in milliseconds: what a key costs on the thread that
// answers it, without the waits a busy machine adds.
double ThreadMilliseconds()
{
    timespec T{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &T);
    return double(T.tv_sec) * 1e3 + double(T.tv_nsec) / 1e6;
}

// Each letter of Text pressed in the picker (its key-down, as the type-ahead takes it).
void SendKeys(TDizEveverAvivIzar* P, const char* Text)
{
    for (const char* C = Text; *C; ++C)
        SendMessage(P->Handle(), WM_KEYDOWN, WPARAM(Word(*C)), 0);
}

void TypeAheadKeys(benchmark::State& State, TDizEveverAvivIzar* P, const char* Last, const char* First)
{
    const auto Open = std::chrono::steady_clock::now();
    ShowAndPaint(P);
    State.counters["open_ms"] = MillisecondsSince(Open);
    // The first key after the list was filled, alone (it may prepare what the next ones use).
    const auto Start = std::chrono::steady_clock::now();
    SendKeys(P, Last);
    State.counters["first_key_ms"] = MillisecondsSince(Start);
    bool Far = true;
    for (auto _ : State) {
        State.PauseTiming();
        // The type-ahead's pause: the next key starts a new search.
        Application->ProcessMessages();
        P->HideDropDown(false);
        Pump();
        ShowAndPaint(P);
        const char* Text = Far ? Last : First;
        Far = !Far;
        State.ResumeTiming();
        SendKeys(P, Text);
    }
    Close(P);
}

// The picker's list filled by Fill (timed: fill_ms), its type-ahead keys timed, the picker freed.
template <class TFill>
void FilledThenKeys(benchmark::State& State, TDizEveverAvivIzar* P, TFill Fill, const char* Last,
                    const char* First)
{
    const auto Start = std::chrono::steady_clock::now();
    Fill();
    State.counters["fill_ms"] = MillisecondsSince(Start);
    TypeAheadKeys(State, P, Last, First);
    P->Free();
    Pump();
}

void BM_ColourListKey(benchmark::State& State)
{
    const Integer Count = Integer(State.range(0));
    auto* C = Make<TZerUdiraZiruziZidaZore>();
    C->SetColorSelectionStyle(csList);
    FilledThenKeys(
        State, C, [&] { droptest::FillColours(C, Count, droptest::NumberedTo("Colour ", Count, "Zebra")); },
        "Z", "C");
}
BENCHMARK(BM_ColourListKey)->Apply(ListSizes)->Iterations(KeyIterations);

void BM_ImageListKey(benchmark::State& State)
{
    const Integer Count = Integer(State.range(0));
    auto* P = Make<TVarAzadeViveriVuveDove>();
    FilledThenKeys(
        State, P,
        [&] { droptest::FillCaptions(P->Items(), Count, droptest::NumberedTo("Image ", Count, "Zebra")); },
        "Z", "I");
}
BENCHMARK(BM_ImageListKey)->Apply(ListSizes)->Iterations(KeyIterations);

void BM_DetailListKey(benchmark::State& State)
{
    const Integer Count = Integer(State.range(0));
    auto* D = Make<TRozUvodudIvavAvuv>();
    D->SetEditorEnabled(false);
    FilledThenKeys(
        State, D,
        [&] { droptest::FillCaptions(D->Items(), Count, droptest::NumberedTo("Item ", Count, "Zebra")); },
        "Z", "I");
}
BENCHMARK(BM_DetailListKey)->Apply(ListSizes)->Iterations(KeyIterations);

// The first type-ahead key in the open popup after an item in the middle of the list was
// removed, renamed or moved (to near the start) with the popup closed, the three in turn; the
// time of the key alone, as above, and its mean after each kind in a counter: after_remove_ms,
// after_rename_ms, after_move_ms.
void BM_ImageListKeyAfterChange(benchmark::State& State)
{
    const Integer Count = Integer(State.range(0));
    auto* P = Make<TVarAzadeViveriVuveDove>();
    droptest::FillCaptions(P->Items(), Count, droptest::NumberedTo("Image ", Count, "Zebra"));
    // Sorted once, as the first key after filling does.
    ShowAndPaint(P);
    SendMessage(P->Handle(), WM_KEYDOWN, WPARAM(Word('I')), 0);
    double Total[3] = {0, 0, 0};
    int Keys[3] = {0, 0, 0};
    int Turn = 0;
    for (auto _ : State) {
        State.PauseTiming();
        Application->ProcessMessages();
        P->HideDropDown(false);
        Pump();
        const int Kind = Turn % 3;
        const Integer Middle = P->Items()->Count() / 2;
        if (Kind == 0)
            P->Items()->Delete(Middle);
        else if (Kind == 1)
            P->Items()->Items(Middle)->SetCaption("Renamed " + IntToStr(Turn));
        else
            P->Items()->Items(Middle)->SetIndex(3);
        // Added back at the end, so that the count stays.
        if (Kind == 0)
            P->Items()->Add()->SetCaption("Image again " + IntToStr(Turn));
        ShowAndPaint(P);
        const char* Text = Turn % 2 ? "Z" : "I";
        ++Turn;
        State.ResumeTiming();
        const auto Start = std::chrono::steady_clock::now();
        SendKeys(P, Text);
        Total[Kind] += MillisecondsSince(Start);
        ++Keys[Kind];
    }
    State.counters["after_remove_ms"] = Keys[0] ? Total[0] / Keys[0] : 0.0;
    State.counters["after_rename_ms"] = Keys[1] ? Total[1] / Keys[1] : 0.0;
    State.counters["after_move_ms"] = Keys[2] ? Total[2] / Keys[2] : 0.0;
    Close(P);
    P->Free();
    Pump();
}
BENCHMARK(BM_ImageListKeyAfterChange)->Apply(ListSizes)->Iterations(30);

// The first opening of a colour list just filled: a new picker every time.
void BM_ColourListFirstOpen(benchmark::State& State)
{
    const Integer Count = Integer(State.range(0));
    for (auto _ : State) {
        State.PauseTiming();
        auto* C = Make<TZerUdiraZiruziZidaZore>();
        C->SetColorSelectionStyle(csList);
        droptest::FillColours(C, Count, droptest::Numbered("Colour "));
        State.ResumeTiming();
        ShowAndPaint(C);
        State.PauseTiming();
        Close(C);
        C->Free();
        Pump();
        State.ResumeTiming();
    }
}
BENCHMARK(BM_ColourListFirstOpen)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LookupOpen(benchmark::State& State)
{
    const Integer Count = Integer(State.range(0));
    auto* L = Make<TDavEdevaRuvuviZaroDizu>();
    L->Columns()->Add()->SetWidth(150);
    droptest::FillRows(L, Count, droptest::Numbered("Item "));
    OpenAgainAndAgain(State, L);
    L->Free();
    Pump();
}
BENCHMARK(BM_LookupOpen)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();

// One key typed into the lookup's edit (a character, which completes the text from the lookup
// column), alternating between a value near the end and one near the start, the edit emptied
// between keys; counters: fill_ms, first_key_ms (the first key after the list was filled, which
// finds no index yet: the index is made between keys), worst_key_ms, the slowest key, the first
// included, and linear_pass_ms, the anchor: one plain pass completing the same key over the same
// rows (CompleteFromList, reading each row's lookup value), in the same run; each also as the
// processor time of the thread that answers (_cpu_ms), which a busy machine's waits leave out.
void BM_LookupCompletionKey(benchmark::State& State)
{
    const Integer Count = Integer(State.range(0));
    auto* L = Make<TDavEdevaRuvuviZaroDizu>();
    L->Columns()->Add()->SetWidth(150);
    const auto Fill = std::chrono::steady_clock::now();
    droptest::FillRows(L, Count, droptest::NumberedTo("Item ", Count, "Zebra"));
    State.counters["fill_ms"] = MillisecondsSince(Fill);
    auto Key = [L](char C) { SendMessage(L->Handle(), WM_CHAR, WPARAM(C), 0); };
    {
        // The anchor: one linear pass over the rows, before the lookup has read them.
        AnsiString Completed;
        const auto Pass = std::chrono::steady_clock::now();
        const double PassCpu = ThreadMilliseconds();
        DadOrorUdur::CompleteFromList(
            "z", 1, Count, [L](Integer I) { return L->Items()->Items(I)->TextOf(0); }, Completed);
        State.counters["linear_pass_cpu_ms"] = ThreadMilliseconds() - PassCpu;
        State.counters["linear_pass_ms"] = MillisecondsSince(Pass);
    }
    const auto First = std::chrono::steady_clock::now();
    const double FirstCpu = ThreadMilliseconds();
    Key('z');
    const double FirstKeyCpu = ThreadMilliseconds() - FirstCpu;
    const double FirstKey = MillisecondsSince(First);
    State.counters["first_key_ms"] = FirstKey;
    State.counters["first_key_cpu_ms"] = FirstKeyCpu;
    if (L->Text() != "zebra")
        State.SkipWithError("the lookup completed nothing");
    double Worst = FirstKey, WorstCpu = FirstKeyCpu;
    bool Far = false;
    for (auto _ : State) {
        State.PauseTiming();
        L->SetText("");
        Pump();
        const char C = Far ? 'z' : 'i';
        Far = !Far;
        State.ResumeTiming();
        const auto Start = std::chrono::steady_clock::now();
        const double StartCpu = ThreadMilliseconds();
        Key(C);
        WorstCpu = std::max(WorstCpu, ThreadMilliseconds() - StartCpu);
        Worst = std::max(Worst, MillisecondsSince(Start));
    }
    State.counters["worst_key_ms"] = Worst;
    State.counters["worst_key_cpu_ms"] = WorstCpu;
    L->Free();
    Pump();
}
BENCHMARK(BM_LookupCompletionKey)->Apply(ListSizes)->Iterations(KeyIterations);

// The first key typed into the lookup's edit after a row was appended, one removed and one given
// another text (the edit emptied before), the three in turn; counters: after_append_ms,
// after_remove_ms, after_rename_ms, the slowest key after each.
void BM_LookupCompletionKeyAfterChange(benchmark::State& State)
{
    const Integer Count = Integer(State.range(0));
    auto* L = Make<TDavEdevaRuvuviZaroDizu>();
    L->Columns()->Add()->SetWidth(150);
    droptest::FillRows(L, Count, droptest::NumberedTo("Item ", Count, "Zebra"));
    auto Key = [L](char C) { SendMessage(L->Handle(), WM_CHAR, WPARAM(C), 0); };
    // The index made once, as the keys after filling have it made between them.
    Key('i');
    L->WaitForCompletionIndex();
    double Worst[3] = {0, 0, 0};
    int Turn = 0;
    for (auto _ : State) {
        State.PauseTiming();
        L->SetText("");
        Pump();
        const int Kind = Turn % 3;
        TDropDownItems* Items = L->Items();
        if (Kind == 0)
            Items->Add()->Text()->Add("Appended " + IntToStr(Turn));
        else if (Kind == 1)
            Items->Delete(Items->Count() / 2);
        else
            Items->Items(Items->Count() / 2)->Text()->SetStrings(0, "Renamed " + IntToStr(Turn));
        const char C = "air"[Kind];
        ++Turn;
        State.ResumeTiming();
        const auto Start = std::chrono::steady_clock::now();
        Key(C);
        Worst[Kind] = std::max(Worst[Kind], MillisecondsSince(Start));
    }
    State.counters["after_append_ms"] = Worst[0];
    State.counters["after_remove_ms"] = Worst[1];
    State.counters["after_rename_ms"] = Worst[2];
    L->Free();
    Pump();
}
BENCHMARK(BM_LookupCompletionKeyAfterChange)->Apply(ListSizes)->Iterations(30);

// The lookup with its column sized to its cells, and with wrapped rows (range 1).
void BM_LookupAutoSizeOpen(benchmark::State& State)
{
    const Integer Count = Integer(State.range(0));
    auto* L = Make<TDavEdevaRuvuviZaroDizu>();
    L->Columns()->Add()->SetAutoSize(true);
    if (State.range(1))
        L->Columns()->Items(0)->SetWordwrap(true);
    droptest::FillRows(L, Count, droptest::Numbered("Item "));
    OpenAgainAndAgain(State, L);
    L->Free();
    Pump();
}
BENCHMARK(BM_LookupAutoSizeOpen)
    ->ArgsProduct({{1000, 100000, 1000000}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// A folder of the run's own, removed at the end.
const std::string& BenchDir()
{
    static const std::string Dir = [] {
        char Name[] = "/tmp/dropdownsbenchXXXXXX";
        if (!mkdtemp(Name))
            std::abort();
        std::atexit([] { std::filesystem::remove_all(BenchDir()); });
        return std::string(Name);
    }();
    return Dir;
}

const std::string& PictureFolder()
{
    static const std::string Folder = [] {
        const std::string F = BenchDir() + "/pictures";
        std::filesystem::create_directory(F);
        droptest::SolidBitmap(32, 32, 0x3080C0)->SaveToFile(F + "/one.bmp");
        std::stringstream Bytes;
        Bytes << std::ifstream(F + "/one.bmp", std::ios::binary).rdbuf();
        std::filesystem::remove(F + "/one.bmp");
        const std::string Picture = Bytes.str();
        for (int I = 0; I < 10000; ++I) {
            char Name[32];
            std::snprintf(Name, sizeof Name, "/p%05d.bmp", I);
            std::ofstream(F + Name, std::ios::binary) << Picture;
        }
        return F;
    }();
    return Folder;
}

void BM_ImageFolderOpen(benchmark::State& State)
{
    const std::string& Folder = PictureFolder();
    Int64 Decoded = 0, Cached = 0;
    double AddMs = 0;
    for (auto _ : State) {
        State.PauseTiming();
        auto* P = Make<TVarAzadeViveriVuveDove>();
        P->SetColumns(4);
        const auto Add = std::chrono::steady_clock::now();
        P->AddImagesFromFolder(Folder + "/*.bmp", true);
        P->WaitForFolders();
        AddMs += MillisecondsSince(Add);
        const Int64 Before = TLazyPicture::DecodeCount();
        State.ResumeTiming();
        ShowAndPaint(P);
        State.PauseTiming();
        Decoded = TLazyPicture::DecodeCount() - Before;
        Cached = TLazyPicture::CachedPixels();
        Close(P);
        P->Free();
        Pump();
        State.ResumeTiming();
    }
    State.counters["decoded"] = double(Decoded);
    State.counters["cache_px"] = double(Cached);
    State.counters["add_ms"] = AddMs / double(std::max<std::int64_t>(State.iterations(), 1));
}
BENCHMARK(BM_ImageFolderOpen)->Unit(benchmark::kMillisecond)->UseRealTime();

// A folder of 100,000 small bitmaps added to a picker while keys are pressed in it: the folder is
// read beside the program, whose keys and the appending of each batch of items are timed until
// every item is there. Counters: read_ms (asked until all items are there), keys (answered
// meanwhile), worst_key_ms, worst_batch_ms (the longest the program spent appending the items
// that came at once, in which a key would wait), items. The anchor is BM_GtkTreeViewKey.
void BM_ImageFolderKeysWhileReading(benchmark::State& State)
{
    static const std::string Folder = [] {
        const std::string F = BenchDir() + "/many-pictures";
        std::filesystem::create_directory(F);
        droptest::SolidBitmap(16, 16, 0x3080C0)->SaveToFile(F + "/one.bmp");
        std::stringstream Bytes;
        Bytes << std::ifstream(F + "/one.bmp", std::ios::binary).rdbuf();
        std::filesystem::remove(F + "/one.bmp");
        const std::string Picture = Bytes.str();
        for (int I = 0; I < 100000; ++I) {
            char Name[32];
            std::snprintf(Name, sizeof Name, "/p%06d.bmp", I);
            std::ofstream(F + Name, std::ios::binary) << Picture;
        }
        return F;
    }();
    double ReadMs = 0, WorstKey = 0, WorstBatch = 0;
    Int64 Keys = 0, Items = 0;
    for (auto _ : State) {
        auto* P = Make<TVarAzadeViveriVuveDove>();
        const auto Asked = std::chrono::steady_clock::now();
        P->AddImagesFromFolder(Folder + "/*.bmp", true);
        bool Down = true;
        while (P->FoldersPending() > 0) {
            const auto Key = std::chrono::steady_clock::now();
            SendMessage(P->Handle(), WM_KEYDOWN, WPARAM(Down ? VK_DOWN : VK_UP), 0);
            WorstKey = std::max(WorstKey, MillisecondsSince(Key));
            Down = !Down;
            ++Keys;
            const auto Batch = std::chrono::steady_clock::now();
            Application->ProcessMessages();
            WorstBatch = std::max(WorstBatch, MillisecondsSince(Batch));
            if (P->FoldersPending() > 0)
                Backend().WaitForEvents(1);
        }
        ReadMs = MillisecondsSince(Asked);
        Items = P->Items()->Count();
        P->Free();
        Pump();
    }
    State.counters["read_ms"] = ReadMs;
    State.counters["keys"] = double(Keys);
    State.counters["worst_key_ms"] = WorstKey;
    State.counters["worst_batch_ms"] = WorstBatch;
    State.counters["items"] = double(Items);
}
BENCHMARK(BM_ImageFolderKeysWhileReading)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

double PeakMegabytes()
{
    rusage Usage{};
    getrusage(RUSAGE_SELF, &Usage);
    return double(Usage.ru_maxrss) / 1024.0;
}

void BM_HugePictureOpen(benchmark::State& State)
{
    static const std::string Folder = [] {
        const std::string F = BenchDir() + "/huge";
        std::filesystem::create_directory(F);
        // Written by a child process, so that the peak memory counted is the opening's own.
        const pid_t Child = fork();
        if (Child == 0) {
            auto B = droptest::SolidBitmap(8000, 8000, 0x20A040);
            std::unique_ptr<TJPEGImage> Jpeg(New<TJPEGImage>());
            Jpeg->Assign(B.get());
            Jpeg->SaveToFile(F + "/huge.jpg");
            _exit(0);
        }
        int Status = 0;
        waitpid(Child, &Status, 0);
        return F;
    }();
    for (auto _ : State) {
        State.PauseTiming();
        auto* P = Make<TVarAzadeViveriVuveDove>();
        P->AddImagesFromFolder(Folder + "/*.jpg", false);
        P->WaitForFolders();
        State.ResumeTiming();
        ShowAndPaint(P);
        State.PauseTiming();
        Close(P);
        P->Free();
        Pump();
        State.ResumeTiming();
    }
    State.counters["peak_MB"] = PeakMegabytes();
    State.counters["file_kB"] = double(std::filesystem::file_size(Folder + "/huge.jpg")) / 1024.0;
}
BENCHMARK(BM_HugePictureOpen)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// A JPEG of soft stripes, baseline or progressive.
std::string EncodeJpeg(int W, int H, bool Progressive)
{
    jpeg_compress_struct C{};
    jpeg_error_mgr Err{};
    C.err = jpeg_std_error(&Err);
    jpeg_create_compress(&C);
    unsigned char* Out = nullptr;
    unsigned long OutSize = 0;
    jpeg_mem_dest(&C, &Out, &OutSize);
    C.image_width = JDIMENSION(W);
    C.image_height = JDIMENSION(H);
    C.input_components = 3;
    C.in_color_space = JCS_RGB;
    jpeg_set_defaults(&C);
    jpeg_set_quality(&C, 85, TRUE);
    if (Progressive)
        jpeg_simple_progression(&C);
    jpeg_start_compress(&C, TRUE);
    std::vector<unsigned char> Row(std::size_t(W) * 3);
    for (int X = 0; X < W; ++X) {
        Row[std::size_t(X) * 3] = (X / 16) % 2 ? 200 : 60;
        Row[std::size_t(X) * 3 + 1] = 128;
        Row[std::size_t(X) * 3 + 2] = std::uint8_t(X * 255 / std::max(W - 1, 1));
    }
    while (C.next_scanline < C.image_height) {
        JSAMPROW Rows[1] = {Row.data()};
        jpeg_write_scanlines(&C, Rows, 1);
    }
    jpeg_finish_compress(&C);
    jpeg_destroy_compress(&C);
    std::string Bytes(reinterpret_cast<char*>(Out), OutSize);
    std::free(Out);
    return Bytes;
}

// The JPEG with the header of its last scan (a scan holding nothing) repeated Times more.
std::string RepeatEmptyScan(std::string Jpeg, int Times)
{
    const std::size_t Last = Jpeg.rfind("\xFF\xDA");
    const std::size_t Length = std::size_t(std::uint8_t(Jpeg[Last + 2])) << 8 | std::uint8_t(Jpeg[Last + 3]);
    const std::string Scan = Jpeg.substr(Last, 2 + Length);
    std::string Out = Jpeg.substr(0, Jpeg.size() - 2);
    for (int I = 0; I < Times; ++I)
        Out += Scan;
    return Out + "\xFF\xD9";
}

// The JPEG declaring another size in its frame header.
std::string DeclareSize(std::string Jpeg, int W, int H)
{
    const std::size_t At = Jpeg.find("\xFF\xC2");
    Jpeg[At + 5] = char(H >> 8);
    Jpeg[At + 6] = char(H);
    Jpeg[At + 7] = char(W >> 8);
    Jpeg[At + 8] = char(W);
    return Jpeg;
}

void BM_JpegFolderOpen(benchmark::State& State)
{
    const int Kind = int(State.range(0));
    const bool Hostile = Kind != 0;
    static const char* const Folders[] = {"/ordinary-jpegs", "/hostile-jpegs", "/arithmetic-scans-jpegs",
                                          "/huffman-scans-jpegs", "/coefficient-visits-jpegs"};
    const char* Given = Kind == 4 ? std::getenv("BREAKER_JPEG") : nullptr;
    const std::string Folder = BenchDir() + Folders[Kind] + (Given && *Given ? "-given" : "");
    if (Given && *Given) {
        std::filesystem::create_directory(Folder);
        std::ifstream In(Given, std::ios::binary);
        const std::string B((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
        for (int I = 0; I < 40; ++I)
            std::ofstream(Folder + "/" + std::to_string(100 + I) + ".jpg", std::ios::binary) << B;
    } else if (!std::filesystem::exists(Folder)) {
        std::filesystem::create_directory(Folder);
        const std::string Baseline = EncodeJpeg(640, 480, false), Progressive = EncodeJpeg(640, 480, true);
        const std::string Repeated = RepeatEmptyScan(EncodeJpeg(2048, 2048, true), 20000);
        const std::string Declared = DeclareSize(Progressive, 8192, 8192);
        std::string Scans;
        if (Kind >= 2) {
            hostile::JpegKind K;
            K.Arith = Kind == 2;
            K.Script =
                Kind == 4 ? hostile::JpegScript::AcOneRepeated : hostile::JpegScript::AcRepeatedRefineLast;
            K.Repeats = Kind == 4 ? 7 : 60;
            K.Components = Kind == 4 ? 3 : 1;
            K.Side = Kind == 4 ? 5792 : 4096;
            K.Flat = true;
            const hostile::Bytes B = hostile::MakeJpeg(K).Data;
            Scans.assign(B.begin(), B.end());
        }
        for (int I = 0; I < 40; ++I) {
            const std::string& Bytes = Kind >= 2 ? Scans
                                       : Hostile ? (I % 2 ? Repeated : Declared)
                                                 : (I % 2 ? Progressive : Baseline);
            std::ofstream(Folder + "/" + std::to_string(100 + I) + ".jpg", std::ios::binary) << Bytes;
        }
    }
    PictureTally Tally;
    double Cpu = 0;
    for (auto _ : State) {
        State.PauseTiming();
        PictureReaderTally() = PictureTally{};
        State.ResumeTiming();
        const double Start = ProcessCpuSeconds();
        // A picker of its own each time: every cell is decoded at its first opening.
        auto* P = Make<TVarAzadeViveriVuveDove>();
        P->AddImagesFromFolder(Folder + "/*.jpg", true);
        P->WaitForFolders();
        ShowAndPaint(P);
        Cpu += ProcessCpuSeconds() - Start;
        State.PauseTiming();
        Tally = PictureReaderTally();
        Close(P);
        P->Free();
        Pump();
        State.ResumeTiming();
    }
    State.counters["refused"] = double(Tally.Refused);
    State.counters["most_work"] = double(Tally.MostWork);
    State.counters["cpu_ms"] = 1000 * Cpu / double(State.iterations());
}
BENCHMARK(BM_JpegFolderOpen)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Arg(3)
    ->Arg(4)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);

// An icon file whose directory holds Count entries, all of one 32 x 32 image at the file's end.
std::string ManyEntryIcon(int Count)
{
    auto Put16 = [](std::string& B, unsigned V) {
        B += char(V & 0xFF);
        B += char((V >> 8) & 0xFF);
    };
    auto Put32 = [&](std::string& B, unsigned V) {
        Put16(B, V & 0xFFFF);
        Put16(B, V >> 16);
    };
    std::string Image;
    Put32(Image, 40);
    Put32(Image, 32);
    Put32(Image, 64);
    Put16(Image, 1);
    Put16(Image, 32);
    for (int I = 0; I < 6; ++I)
        Put32(Image, 0);
    for (int I = 0; I < 32 * 32; ++I)
        Put32(Image, 0xFF3070C0u);
    Image.append(std::size_t(4 * 32), '\0');
    std::string B;
    Put16(B, 0);
    Put16(B, 1);
    Put16(B, unsigned(Count));
    const unsigned At = 6 + 16 * unsigned(Count);
    for (int I = 0; I < Count; ++I) {
        B += std::string("\x20\x20\x00\x00", 4);
        Put16(B, 1);
        Put16(B, 32);
        Put32(B, unsigned(Image.size()));
        Put32(B, At);
    }
    return B + Image;
}

// An image picker with a folder of 40 icons whose directories hold 16,383 entries each, from
// adding the folder to the popup painted.
void BM_IconFolderOpen(benchmark::State& State)
{
    const std::string Folder = BenchDir() + "/icons";
    if (!std::filesystem::exists(Folder)) {
        std::filesystem::create_directory(Folder);
        const std::string Icon = ManyEntryIcon(16383);
        for (int I = 0; I < 40; ++I)
            std::ofstream(Folder + "/" + std::to_string(100 + I) + ".ico", std::ios::binary) << Icon;
    }
    for (auto _ : State) {
        auto* P = Make<TVarAzadeViveriVuveDove>();
        P->AddImagesFromFolder(Folder + "/*.ico", true);
        P->WaitForFolders();
        if (P->Items()->Count() != 40)
            State.SkipWithError("the icons were not all added");
        ShowAndPaint(P);
        State.PauseTiming();
        Close(P);
        P->Free();
        Pump();
        State.ResumeTiming();
    }
}
BENCHMARK(BM_IconFolderOpen)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// A metafile of Records polygons of 38 points around the whole of its 400 x 400 pixels.
std::string ManyPolygons(std::uint32_t Records)
{
    auto Record = [](int Polygons) {
        std::unique_ptr<TMetafile> Drawing(New<TMetafile>());
        Drawing->SetMMWidth(400 * 2540 / 96);
        Drawing->SetMMHeight(400 * 2540 / 96);
        {
            TMetafileCanvas Canvas(Drawing.get(), nullptr);
            Canvas.Brush()->SetColor(0x0000FF);
            std::vector<TPoint> Around;
            for (int I = 0; I < 10; ++I)
                Around.push_back(TPoint{I * 40, 0});
            for (int I = 0; I < 9; ++I)
                Around.push_back(TPoint{400, I * 45});
            for (int I = 0; I < 10; ++I)
                Around.push_back(TPoint{400 - I * 40, 400});
            for (int I = 0; I < 9; ++I)
                Around.push_back(TPoint{0, 400 - I * 45});
            for (int I = 0; I < Polygons; ++I)
                Canvas.Polygon(Around);
        }
        std::string Bytes(GetEnhMetaFileBits(Drawing->Handle(), 0, nullptr), '\0');
        GetEnhMetaFileBits(Drawing->Handle(), UINT(Bytes.size()), reinterpret_cast<BYTE*>(Bytes.data()));
        return Bytes;
    };
    // The drawing of one polygon, its count of records made Records, and the polygon's record
    // repeated where the drawing of two polygons parts from it.
    const std::string One = Record(1), Two = Record(2);
    std::size_t Parting = 48;
    while (Parting < One.size() && One[Parting] == Two[Parting])
        ++Parting;
    const std::string Polygon = Two.substr(Parting, Two.size() - One.size());
    std::uint32_t Made = 0;
    std::memcpy(&Made, One.data() + 44, 4);
    std::string Many = One.substr(0, Parting);
    std::memcpy(Many.data() + 44, &Records, 4);
    Many.reserve(One.size() + std::size_t(Records - Made) * Polygon.size());
    for (std::uint32_t I = Made; I < Records; ++I)
        Many += Polygon;
    return Many + One.substr(Parting);
}

void BM_MetafileCellOpen(benchmark::State& State)
{
    const auto Records = std::uint32_t(State.range(0));
    const std::string Folder = BenchDir() + "/metafile" + std::to_string(Records);
    std::filesystem::create_directory(Folder);
    std::ofstream(Folder + "/drawing.emf", std::ios::binary) << ManyPolygons(Records);
    Int64 Played = 0;
    for (auto _ : State) {
        State.PauseTiming();
        // A picker of its own each time: the cell is played at each opening.
        auto* P = Make<TVarAzadeViveriVuveDove>();
        P->AddImagesFromFolder(Folder + "/*.emf", true);
        P->WaitForFolders();
        const Int64 Before = TLazyPicture::MetafileRecordsPlayed();
        State.ResumeTiming();
        ShowAndPaint(P);
        State.PauseTiming();
        Played = TLazyPicture::MetafileRecordsPlayed() - Before;
        Close(P);
        P->Free();
        Pump();
        State.ResumeTiming();
    }
    State.counters["records_played"] = double(Played);
    State.counters["file_MB"] = double(std::filesystem::file_size(Folder + "/drawing.emf")) / 1048576.0;
}
BENCHMARK(BM_MetafileCellOpen)
    ->Arg(50)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(10);

// A metafile of 400 x 400 pixels whose Records records each set the background colour and carry
// Payload bytes besides (which that record has no use for).
std::string HeavyColours(std::uint32_t Records, std::uint32_t Payload)
{
    std::string Bytes("DMF1");
    auto Put = [&Bytes](std::uint32_t V) {
        for (int I = 0; I < 4; ++I)
            Bytes += char(V >> (8 * I));
    };
    for (const std::uint32_t V : {0u, 0u, 400u, 400u, 0u, 0u, 400u * 2540 / 96, 400u * 2540 / 96, 96u, 96u})
        Put(V);
    Put(Records);
    for (std::uint32_t I = 0; I < Records; ++I) {
        Put(4); // the background colour
        Put(1);
        Put(I);
        Put(0);
        Put(Payload);
        Bytes.append(Payload, '\0');
    }
    return Bytes;
}

void BM_MetafileFolderOpen(benchmark::State& State)
{
    const int Kind = int(State.range(0));
    static const char* const Folders[] = {"/ordinary-metafiles", "/many-heavy-records-metafiles",
                                          "/one-huge-record-metafiles"};
    const std::string Folder = BenchDir() + Folders[Kind];
    if (!std::filesystem::exists(Folder)) {
        std::filesystem::create_directory(Folder);
        const std::string Bytes = Kind == 0   ? ManyPolygons(50)
                                  : Kind == 1 ? HeavyColours(120, 250 << 10)
                                              : "";
        for (int I = 0; I < 40; ++I) {
            const std::string Path = Folder + "/" + std::to_string(100 + I) + ".emf";
            if (Kind < 2) {
                std::ofstream(Path, std::ios::binary) << Bytes;
                continue;
            }
            // A colour and then one record of 30 MB (of zeros: a sparse file).
            std::string Huge = HeavyColours(2, 0);
            const std::uint32_t Payload = 30u << 20;
            for (int K = 0; K < 4; ++K)
                Huge[Huge.size() - 4 + std::size_t(K)] = char(Payload >> (8 * K));
            std::ofstream(Path, std::ios::binary) << Huge;
            std::filesystem::resize_file(Path, Huge.size() + Payload);
        }
    }
    double Cpu = 0;
    Int64 Read = 0;
    for (auto _ : State) {
        State.PauseTiming();
        const Int64 Before = TLazyPicture::BytesRead();
        State.ResumeTiming();
        const double Start = ProcessCpuSeconds();
        // A picker of its own each time: every cell is read at its first opening.
        auto* P = Make<TVarAzadeViveriVuveDove>();
        P->AddImagesFromFolder(Folder + "/*.emf", true);
        P->WaitForFolders();
        ShowAndPaint(P);
        Cpu += ProcessCpuSeconds() - Start;
        State.PauseTiming();
        Read += TLazyPicture::BytesRead() - Before;
        Close(P);
        P->Free();
        Pump();
        State.ResumeTiming();
    }
    State.counters["cpu_ms"] = 1000 * Cpu / double(State.iterations());
    State.counters["read_MB"] = double(Read) / 1048576.0 / double(State.iterations());
}
BENCHMARK(BM_MetafileFolderOpen)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);

gboolean NoteDrawn(GtkWidget*, cairo_t*, gpointer Drawn)
{
    *static_cast<bool*>(Drawn) = true;
    return FALSE;
}

// The anchor: GTK's own list in a popup window of the same size, with the same rows.
void BM_GtkTreeViewOpen(benchmark::State& State)
{
    const Integer Count = Integer(State.range(0));
    GtkListStore* Store = gtk_list_store_new(1, G_TYPE_STRING);
    for (Integer I = 0; I < Count; ++I) {
        GtkTreeIter It;
        gtk_list_store_append(Store, &It);
        gtk_list_store_set(Store, &It, 0, ("Item " + std::to_string(I)).c_str(), -1);
    }
    for (auto _ : State) {
        GtkWidget* Window = gtk_window_new(GTK_WINDOW_POPUP);
        gtk_window_move(GTK_WINDOW(Window), 20, 44);
        gtk_window_set_default_size(GTK_WINDOW(Window), 200, 300);
        GtkWidget* Scroll = gtk_scrolled_window_new(nullptr, nullptr);
        GtkWidget* View = gtk_tree_view_new_with_model(GTK_TREE_MODEL(Store));
        gtk_tree_view_insert_column_with_attributes(GTK_TREE_VIEW(View), -1, "Item",
                                                    gtk_cell_renderer_text_new(), "text", 0, nullptr);
        gtk_container_add(GTK_CONTAINER(Scroll), View);
        gtk_container_add(GTK_CONTAINER(Window), Scroll);
        bool Drawn = false;
        g_signal_connect_after(View, "draw", G_CALLBACK(NoteDrawn), &Drawn);
        gtk_widget_show_all(Window);
        while (!Drawn)
            g_main_context_iteration(nullptr, TRUE);
        gdk_display_sync(gdk_display_get_default());
        State.PauseTiming();
        gtk_widget_destroy(Window);
        Pump();
        State.ResumeTiming();
    }
    g_object_unref(Store);
}
BENCHMARK(BM_GtkTreeViewOpen)->Apply(ListSizes);

// The anchor of the keys, BM_GtkTreeViewKey/N: the type-ahead search of a GtkTreeView of the
// same N items (the last "Zebra") in a popup window, its search text set as the keys would set
// it, alternating between the caption at the end and one at the start as above.
void BM_GtkTreeViewKey(benchmark::State& State)
{
    const Integer Count = Integer(State.range(0));
    GtkListStore* Store = gtk_list_store_new(1, G_TYPE_STRING);
    for (Integer I = 0; I < Count; ++I) {
        GtkTreeIter It;
        gtk_list_store_append(Store, &It);
        const std::string Caption = I == Count - 1 ? std::string("Zebra") : "Item " + std::to_string(I);
        gtk_list_store_set(Store, &It, 0, Caption.c_str(), -1);
    }
    GtkWidget* Window = gtk_window_new(GTK_WINDOW_POPUP);
    gtk_window_move(GTK_WINDOW(Window), 20, 44);
    gtk_window_set_default_size(GTK_WINDOW(Window), 200, 300);
    GtkWidget* Box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    GtkWidget* Entry = gtk_entry_new();
    GtkWidget* Scroll = gtk_scrolled_window_new(nullptr, nullptr);
    GtkWidget* View = gtk_tree_view_new_with_model(GTK_TREE_MODEL(Store));
    gtk_tree_view_insert_column_with_attributes(GTK_TREE_VIEW(View), -1, "Item", gtk_cell_renderer_text_new(),
                                                "text", 0, nullptr);
    gtk_tree_view_set_search_column(GTK_TREE_VIEW(View), 0);
    gtk_tree_view_set_search_entry(GTK_TREE_VIEW(View), GTK_ENTRY(Entry));
    gtk_container_add(GTK_CONTAINER(Scroll), View);
    gtk_box_pack_start(GTK_BOX(Box), Entry, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(Box), Scroll, TRUE, TRUE, 0);
    gtk_container_add(GTK_CONTAINER(Window), Box);
    gtk_widget_show_all(Window);
    Pump();
    gdk_display_sync(gdk_display_get_default());
    GtkTreeSelection* Selection = gtk_tree_view_get_selection(GTK_TREE_VIEW(View));
    auto Selected = [Selection] { return gtk_tree_selection_count_selected_rows(Selection) == 1; };
    const auto Start = std::chrono::steady_clock::now();
    gtk_entry_set_text(GTK_ENTRY(Entry), "Z");
    State.counters["first_key_ms"] =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - Start).count();
    if (!Selected())
        State.SkipWithError("the tree view's search found nothing");
    bool Far = false;
    for (auto _ : State) {
        State.PauseTiming();
        gtk_entry_set_text(GTK_ENTRY(Entry), "");
        Pump();
        State.ResumeTiming();
        gtk_entry_set_text(GTK_ENTRY(Entry), Far ? "Z" : "I");
        Far = !Far;
    }
    gtk_widget_destroy(Window);
    g_object_unref(Store);
    Pump();
}
BENCHMARK(BM_GtkTreeViewKey)->Apply(ListSizes)->Iterations(KeyIterations);

} // namespace

int main(int argc, char** argv)
{
    // A display of its own when there is none.
    if (!std::getenv("DISPLAY") && !std::getenv("DROPDOWNS_BENCH_UNDER_XVFB")) {
        setenv("DROPDOWNS_BENCH_UNDER_XVFB", "1", 1);
        const std::string Self = std::filesystem::read_symlink("/proc/self/exe").string();
        std::vector<const char*> Args{"xvfb-run", "-a", "-s", "-screen 0 1280x1024x24", Self.c_str()};
        for (int I = 1; I < argc; ++I)
            Args.push_back(argv[I]);
        Args.push_back(nullptr);
        execvp("xvfb-run", const_cast<char* const*>(Args.data()));
        std::perror("xvfb-run");
        return 1;
    }
    // Each result as soon as it is known, also into a file: a run that ends early keeps them.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    setenv("PLATFORM_BACKEND", "gtk", 0);
    setenv("FONTCONFIG_FILE", DRAWMERE_SOURCE_DIR "/platform/fonts/fonts.conf", 0);
    setenv("GSETTINGS_BACKEND", "memory", 0);
    if (StartPlatformBackend() != "gtk" || !Gtk()) {
        std::fprintf(stderr, "the benchmark needs the desktop backend on an X display\n");
        return 1;
    }
    Application->Initialize();
    BenchForm();
    Pump();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
