// The platform layer's costly paths, headless: a full repaint of a 1280 x 800 form of common
// controls, word wrapping and end ellipsis of 4,000 characters in DrawText, adding 4,000 lines to
// a memo, reading, replacing and deleting memo lines, and showing a form of 800 edits.
//
// Paths that must grow linearly run at two sizes, the smaller one the anchor of the larger
// (doubling the count should less than triple the time): adding 4,000 and 8,000 memo lines,
// 2,000 and 4,000 items to a sorted list box (beside 4,000 to an unsorted one), reading RTF of
// 60,000 and 120,000 distinct character formats (beside the same text in one format), and
// locale comparisons (beside byte comparisons of the same pairs); and repainting and editing a
// rich edit of 500, 4,000 and 32,000 paragraphs that shows about forty lines: typing a character,
// deleting one, pasting a paragraph and making a range bold, each with the repaint it causes
// (their cost should not grow with the paragraphs; 500 is the anchor).
//
// Hostile pictures (BM_HostileJpegRead/K/Cell): one JPEG of 4096 x 4096 read through LoadJpeg for
// a cell of Cell pixels (0: at full size), in CPU time of the process: K = 0 the anchor, an
// ordinary photo of that size (colour, baseline, noise), K = 1 the grey arithmetic-coded
// progressive file whose AC scan comes 61 times with the DC refinement last (4 KB), K = 2 its
// Huffman form, K = 3 arithmetic with its first scan repeated 60 times, K = 4 an ordinary
// arithmetic-coded progressive photo, K = 5 a grey arithmetic-coded sequential file whose every
// coefficient is present and large (quantization tables of ones), K = 6 its Huffman form; every
// coefficient present and large in colour: K = 7 Huffman progressive, K = 8 arithmetic progressive,
// K = 9 Huffman with each AC band sent from its top bit down a bit a scan, K = 10 its arithmetic
// form, K = 11 Huffman sequential, K = 14 the same with a restart after every unit; K = 12 an
// ordinary Huffman progressive photo, K = 13 the photo with its AC bands refined bit by bit, K = 15
// the anchor with a restart after every unit; K = 16 the photo with its last scan (a refinement of
// every AC band) 7 times, K = 17 the same with every coefficient present and large, K = 18 a flat
// Huffman progressive picture (its blocks visited, next to nothing decoded); every coefficient
// small (noise of a few levels, quantization tables of ones: the most symbols to a byte): K = 19
// Huffman progressive, K = 20 refined bit by bit, K = 21 sequential; K = 22 a flat colour Huffman
// progressive picture whose first component's first AC coefficient alone comes 24 times between the
// DC scan and its refinement (its blocks visited over and over on the whole picture's
// coefficients), K = 23 the same grey. Counters: refused, work (the
// read's own account), ns_per_unit (CPU for each unit of it: a price is a bound on the work while this stays
// at or below the anchor's in the same run) and the file's bytes. HOSTILE_PICTURE_SIDE changes the side.
//
// Metafile prices against the real work (BM_MetafileDrawPrice/K/Pen/Vertices): what drawing
// costs in CPU for each unit of the price metafile pricing charges for it, on a bitmap of 512 x
// 512: K = 0 the anchor, Vertices rectangles filling the bitmap; K = 1 a polyline of Vertices
// short segments of a pen Pen pixels wide along the bitmap's top rows (round joins, every join
// on the same rows: the scan converter's slowest path), K = 2 the same with mitred joins; K = 3
// a zigzag polygon of Vertices points between the top and bottom rows with a thin pen, K = 4 the
// same line not filled, K = 5 the polygon filled without a pen; K = 6 to 11 pictures of gradients,
// clips, saved states and paths recorded and played whole (see DrawCase); K = 12 the thin
// zigzag polyline drawn with an XOR pen (its pixels gathered and each painted once); K = 13 to 18
// text drawn straight onto the bitmap and priced as a metafile of it (see DrawCase): big glyphs at
// one place, a font of its own for each character, DrawText of a long text into a box of 4 x 4
// clipped (15) and not (17), chart labels, one long line; K = 19 to 22 and 30 many cheap records
// played from a metafile (see DrawCase); K = 23 to 29 more text drawn straight onto the bitmap:
// made a path and stroked, characters the face lacks, a long line in a tiny font, combining marks,
// bidi text, far tab stops, glyph by glyph at advances given; K = 31 to 35 text whose cost is in
// what pango does before drawing it, drawn straight onto the bitmap at sizes never drawn before:
// a face at a new size for each character, lines of twelve scripts the face lacks, upright lines
// under a checkerboard clip, glyphs of a huge em, right-to-left marks between Latin letters, lines
// each at an escapement of its own, Latin letters by turns with letters the face lacks. The
// price is a bound on the real work when ns_per_unit stays at or below the anchor's.

#include "platform/forms/Forms.h"
#include "platform/forms/StdCtrls.h"
#include "platform/rtl/Strings.h"
#include "platform/testing/BenchStart.h"
#include "platform/testing/Harness.h"
#include "platform/testing/HostilePictures.h"
#include "platform/win/Gdi.h"
#include "platform/win/ImageFiles.h"
#include "platform/win/MetafilePrice.h"
#include "platform/win/RichEdit.h"
#include "platform/win/RichText.h"
#include "platform/win/Windows.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <string>
#include <vector>

namespace {

// What each case took before the speed work (same machine, release build, one round each), printed
// beside the figure as its label.
constexpr const char* BeforeRepaint = "before: 26.8 ms";
constexpr const char* BeforeWrap = "before: 241 ms";
constexpr const char* BeforeEllipsis = "before: 1421 ms";
constexpr const char* BeforeMemo = "before: 5143 ms";
constexpr const char* BeforeEdits = "before: 310 ms";
constexpr const char* BeforeMemoLines = "before: 416 ms";

void StartHeadless()
{
    uitest::StartBenchmark(TSize{1600, 1000});
}

TForm* NewForm(int W, int H)
{
    StartHeadless();
    TForm* F = New<TForm>(Application);
    F->SetBounds(0, 0, W, H);
    return F;
}

std::string Words(std::size_t Length)
{
    static const char* const Pool[] = {"illuminating", "millimetre", "wallpaper", "prize", "draw",
                                       "the",          "of",         "company",   "event", "winner"};
    std::string S;
    for (std::size_t I = 0; S.size() < Length; ++I) {
        S += Pool[(I * 7) % 10];
        S += ' ';
    }
    S.resize(Length);
    return S;
}

// Labels, edits, buttons, check boxes and a list box across the whole form, repainted at once.
void BM_FullRepaint1280x800(benchmark::State& State)
{
    TForm* F = NewForm(1280, 800);
    for (int Col = 0; Col < 8; ++Col)
        for (int Row = 0; Row < 24; ++Row) {
            const int X = 8 + Col * 158, Y = 8 + Row * 31;
            const std::string Caption = "Prize " + std::to_string(Col * 24 + Row);
            TWinControl* C = nullptr;
            switch (Row % 4) {
            case 0: {
                auto* L = New<TLabel>(F);
                L->SetParent(F);
                L->SetBounds(X, Y, 150, 24);
                L->SetCaption(Caption + " of the company event");
                continue;
            }
            case 1:
                C = New<TEdit>(F);
                break;
            case 2:
                C = New<TButton>(F);
                break;
            default:
                C = New<TCheckBox>(F);
                break;
            }
            C->SetParent(F);
            C->SetBounds(X, Y, 150, 24);
            C->SetText(Caption);
        }
    auto* List = New<TListBox>(F);
    List->SetParent(F);
    List->SetBounds(8, 760, 300, 34);
    for (int I = 0; I < 100; ++I)
        List->Items()->Add("item " + std::to_string(I));
    F->Show();
    uitest::PumpUntilIdle();
    for (auto _ : State) {
        RedrawWindow(F->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_FRAME);
        uitest::PumpUntilIdle();
    }
    State.SetLabel(BeforeRepaint);
    F->Free();
}
BENCHMARK(BM_FullRepaint1280x800)->Unit(benchmark::kMillisecond);

void DrawTextCase(benchmark::State& State, UINT Format, int Width, const char* Before)
{
    State.SetLabel(Before);
    StartHeadless();
    const std::string Text = Words(4000);
    TWindowDC Screen(nullptr, GetDC(nullptr));
    TOwnedDC Dc(CreateCompatibleDC(Screen.get()));
    TOwnedBitmap Bitmap(CreateCompatibleBitmap(Screen.get(), 600, 2000));
    TSelectObject SelectedBitmap(Dc.get(), Bitmap.get());
    TOwnedFont Font(CreateFont(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "Arial"));
    TSelectObject SelectedFont(Dc.get(), Font.get());
    std::string Changing = Text;
    int Round = 0;
    for (auto _ : State) {
        // A different text each time, so that no layout kept from the last round serves it whole.
        const std::string Tag = std::to_string(Round++);
        Changing.replace(0, Tag.size(), Tag);
        RECT R{0, 0, Width, 2000};
        benchmark::DoNotOptimize(DrawText(Dc.get(), Changing.data(), int(Changing.size()), &R, Format));
    }
}

void BM_DrawTextWordWrap4000(benchmark::State& State)
{
    DrawTextCase(State, DT_WORDBREAK | DT_NOPREFIX, 400, BeforeWrap);
}
BENCHMARK(BM_DrawTextWordWrap4000)->Unit(benchmark::kMillisecond);

void BM_DrawTextEndEllipsis4000(benchmark::State& State)
{
    DrawTextCase(State, DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX, 400, BeforeEllipsis);
}
BENCHMARK(BM_DrawTextEndEllipsis4000)->Unit(benchmark::kMillisecond);

void BM_MemoAdd4000Lines(benchmark::State& State)
{
    State.SetLabel(BeforeMemo);
    TForm* F = NewForm(640, 480);
    F->Show();
    uitest::PumpUntilIdle();
    for (auto _ : State) {
        auto* M = New<TMemo>(F);
        M->SetParent(F);
        M->SetBounds(8, 8, 600, 400);
        for (int I = 0; I < 4000; ++I)
            M->Lines()->Add("Line " + std::to_string(I) + " of the prize list");
        uitest::PumpUntilIdle();
        benchmark::DoNotOptimize(M->Lines()->Count());
        State.PauseTiming();
        M->Free();
        uitest::PumpUntilIdle();
        State.ResumeTiming();
    }
    F->Free();
}
BENCHMARK(BM_MemoAdd4000Lines)->Unit(benchmark::kMillisecond);

// Lines->Add of n lines to a memo that is shown, at 4,000 and 8,000 lines.
void BM_MemoAddLines(benchmark::State& State)
{
    const int N = int(State.range(0));
    TForm* F = NewForm(640, 480);
    F->Show();
    uitest::PumpUntilIdle();
    for (auto _ : State) {
        auto* M = New<TMemo>(F);
        M->SetParent(F);
        M->SetBounds(8, 8, 600, 400);
        for (int I = 0; I < N; ++I)
            M->Lines()->Add("Line " + std::to_string(I) + " of the prize list");
        uitest::PumpUntilIdle();
        benchmark::DoNotOptimize(M->Lines()->Count());
        State.PauseTiming();
        M->Free();
        uitest::PumpUntilIdle();
        State.ResumeTiming();
    }
    F->Free();
}
BENCHMARK(BM_MemoAddLines)->Arg(4000)->Arg(8000)->Unit(benchmark::kMillisecond);

// Items->Add of n prize names in mixed order to a list box, sorted (2,000 and 4,000) or not.
void ListAdds(benchmark::State& State, bool Sorted)
{
    const int N = int(State.range(0));
    TForm* F = NewForm(640, 480);
    F->Show();
    uitest::PumpUntilIdle();
    std::vector<std::string> Names;
    for (int I = 0; I < N; ++I)
        Names.push_back("Prize " + std::to_string((I * 7919) % N) + (I % 3 ? " draw" : " \xE7\x8D\x8E"));
    for (auto _ : State) {
        auto* L = New<TListBox>(F);
        L->SetParent(F);
        L->SetBounds(8, 8, 300, 400);
        L->SetSorted(Sorted);
        for (const std::string& Name : Names)
            L->Items()->Add(Name);
        uitest::PumpUntilIdle();
        benchmark::DoNotOptimize(L->Items()->Count());
        State.PauseTiming();
        L->Free();
        uitest::PumpUntilIdle();
        State.ResumeTiming();
    }
    F->Free();
}

void BM_SortedListAdds(benchmark::State& State)
{
    ListAdds(State, true);
}
BENCHMARK(BM_SortedListAdds)->Arg(2000)->Arg(4000)->Unit(benchmark::kMillisecond);

void BM_UnsortedListAdds(benchmark::State& State)
{
    ListAdds(State, false);
}
BENCHMARK(BM_UnsortedListAdds)->Arg(4000)->Unit(benchmark::kMillisecond);

// RTF of n runs, each a character format of its own (size, colour, bold, italic) or all in one.
std::string FormatRuns(int N, bool Distinct)
{
    std::string Rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}{\\colortbl;";
    for (int C = 0; C < 20; ++C)
        Rtf += "\\red" + std::to_string(C * 12) + "\\green0\\blue0;";
    Rtf += "}\n";
    for (int I = 0; I < N; ++I) {
        int K = Distinct ? I : 0;
        Rtf += "{\\fs" + std::to_string(2 + (K / 80) % 1600) + "\\cf" + std::to_string(1 + K % 20) +
               ((K / 20) % 2 ? "\\b" : "") + ((K / 40) % 2 ? "\\i" : "") + " x}";
    }
    return Rtf + "}";
}

void BM_RtfFormatsRead(benchmark::State& State)
{
    const std::string Rtf = FormatRuns(int(State.range(0)), State.range(1) != 0);
    for (auto _ : State) {
        richtext::ReadResult R = richtext::ReadRtf(Rtf);
        benchmark::DoNotOptimize(R.Doc.Length());
    }
    State.SetLabel(State.range(1) ? "distinct formats" : "one format (anchor)");
}
BENCHMARK(BM_RtfFormatsRead)
    ->Args({60000, 1})
    ->Args({120000, 1})
    ->Args({120000, 0})
    ->Unit(benchmark::kMillisecond);

// 200,000 comparisons of prize names: the locale's (AnsiCompareText) and bytes' (CompareText).
std::vector<std::string> ComparedNames()
{
    std::vector<std::string> Names;
    for (int I = 0; I < 1000; ++I)
        Names.push_back((I % 2 ? "Prize " : "\xE7\x8D\x8E ") + std::to_string((I * 7919) % 1000));
    return Names;
}

void BM_AnsiCompareText200k(benchmark::State& State)
{
    const auto Names = ComparedNames();
    for (auto _ : State) {
        long long Sum = 0;
        for (int I = 0; I < 200000; ++I)
            Sum += AnsiCompareText(Names[std::size_t(I % 1000)], Names[std::size_t((I * 31 + 7) % 1000)]);
        benchmark::DoNotOptimize(Sum);
    }
}
BENCHMARK(BM_AnsiCompareText200k)->Unit(benchmark::kMillisecond);

void BM_CompareText200k(benchmark::State& State)
{
    const auto Names = ComparedNames();
    for (auto _ : State) {
        long long Sum = 0;
        for (int I = 0; I < 200000; ++I)
            Sum += CompareText(Names[std::size_t(I % 1000)], Names[std::size_t((I * 31 + 7) % 1000)]);
        benchmark::DoNotOptimize(Sum);
    }
    State.SetLabel("anchor: byte comparison");
}
BENCHMARK(BM_CompareText200k)->Unit(benchmark::kMillisecond);

// The text of n paragraphs of a rich edit, and the position of paragraph k in it.
std::string RichParagraphs(int N, int K, LONG& At)
{
    std::string Text;
    At = 0;
    for (int I = 0; I < N; ++I) {
        if (I == K)
            At = LONG(Text.size() - std::size_t(I)); // every CR LF before it counts one
        Text += "Paragraph " + std::to_string(I) + " of the prize list, with words enough to fill a line\r\n";
    }
    return Text;
}

HWND NewRichEdit(TForm* F, const std::string& Text)
{
    RegisterRichEditClass();
    HWND H = CreateWindowEx(0, "RichEdit20A", Text.c_str(), WS_CHILD | WS_VISIBLE | WS_VSCROLL | ES_MULTILINE,
                            8, 8, 600, 600, F->Handle(), nullptr, nullptr, nullptr);
    SendMessage(H, EM_EXLIMITTEXT, 0, 0x7FFFFFFE);
    return H;
}

// A full repaint of a rich edit with a vertical scroll bar scrolled to the middle of n paragraphs.
void BM_RichEditRepaint(benchmark::State& State)
{
    const int N = int(State.range(0));
    TForm* F = NewForm(640, 700);
    F->Show();
    LONG Middle = 0;
    HWND H = NewRichEdit(F, RichParagraphs(N, N / 2, Middle));
    for (int I = 0; I < N / 2; ++I)
        SendMessage(H, WM_VSCROLL, SB_LINEDOWN, 0);
    uitest::PumpUntilIdle();
    for (auto _ : State) {
        InvalidateRect(H, nullptr, TRUE);
        UpdateWindow(H);
    }
    if (N == 500)
        State.SetLabel("anchor");
    DestroyWindow(H);
    F->Free();
}
BENCHMARK(BM_RichEditRepaint)->Arg(500)->Arg(4000)->Arg(32000)->Unit(benchmark::kMillisecond);

// Edits at the caret in the middle paragraph of a focused rich edit of n paragraphs, each one
// followed by the repaint it causes.
enum class RichEditing { Type, Delete, PasteParagraph, FormatRange };

// What each edit took at 4,000 and 32,000 paragraphs when every edit laid out the whole text.
const char* BeforeRichEdit(RichEditing What, int N)
{
    static const char* const Figures[4][2] = {{"before: 20.8 ms", "before: 201 ms"},
                                              {"before: 19.7 ms", "before: 123 ms"},
                                              {"before: 19.7 ms", "before: 186 ms"},
                                              {"before: 20.2 ms", "before: 119 ms"}};
    return N == 500 ? "anchor" : Figures[int(What)][N == 4000 ? 0 : 1];
}

void RichEditEdits(benchmark::State& State, RichEditing What)
{
    const int N = int(State.range(0));
    TForm* F = NewForm(640, 700);
    F->Show();
    LONG Middle = 0;
    HWND H = NewRichEdit(F, RichParagraphs(N, N / 2, Middle));
    SetFocus(H);
    SendMessage(H, EM_SETSEL, WPARAM(Middle + 20), LPARAM(Middle + 20));
    if (What == RichEditing::PasteParagraph) {
        const std::string Pasted = "A pasted paragraph of the prize list\r\n";
        OpenClipboard(nullptr);
        EmptyClipboard();
        HGLOBAL M = GlobalAlloc(GMEM_MOVEABLE, Pasted.size() + 1);
        std::memcpy(GlobalLock(M), Pasted.c_str(), Pasted.size() + 1);
        GlobalUnlock(M);
        SetClipboardData(CF_TEXT, M);
        CloseClipboard();
    }
    if (What == RichEditing::FormatRange)
        SendMessage(H, EM_SETSEL, WPARAM(Middle), LPARAM(Middle + 150)); // two paragraphs and more
    // Every Round edits the text is put back as it was (untimed), so that the paragraph typed into
    // does not grow without end nor the document shrink or grow.
    constexpr int Round = 40;
    const LONG Caret = Middle + 20;
    char Deleted[4 * Round + 1] = {};
    TEXTRANGEA Range{{Caret - Round, Caret}, Deleted};
    SendMessage(H, EM_GETTEXTRANGE, 0, reinterpret_cast<LPARAM>(&Range));
    uitest::PumpUntilIdle();
    bool Bold = true;
    int Done = 0;
    for (auto _ : State) {
        if (Done++ == Round && What != RichEditing::FormatRange) {
            State.PauseTiming();
            CHARRANGE Now;
            SendMessage(H, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&Now));
            if (What == RichEditing::Delete) {
                SendMessage(H, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(Deleted));
            } else {
                SendMessage(H, EM_SETSEL, WPARAM(Caret), LPARAM(Now.cpMax));
                SendMessage(H, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(""));
            }
            UpdateWindow(H);
            Done = 1;
            State.ResumeTiming();
        }
        switch (What) {
        case RichEditing::Type:
            SendMessage(H, WM_CHAR, 'x', 0);
            break;
        case RichEditing::Delete:
            SendMessage(H, WM_CHAR, '\b', 0);
            break;
        case RichEditing::PasteParagraph:
            SendMessage(H, WM_PASTE, 0, 0);
            break;
        case RichEditing::FormatRange: {
            CHARFORMATA Cf;
            Cf.dwMask = CFM_BOLD;
            Cf.dwEffects = Bold ? CFE_BOLD : 0;
            Bold = !Bold;
            SendMessage(H, EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&Cf));
            break;
        }
        }
        UpdateWindow(H);
    }
    State.SetLabel(BeforeRichEdit(What, N));
    DestroyWindow(H);
    F->Free();
}

void BM_RichEditType(benchmark::State& State)
{
    RichEditEdits(State, RichEditing::Type);
}
BENCHMARK(BM_RichEditType)->Arg(500)->Arg(4000)->Arg(32000)->Unit(benchmark::kMicrosecond);

void BM_RichEditDelete(benchmark::State& State)
{
    RichEditEdits(State, RichEditing::Delete);
}
BENCHMARK(BM_RichEditDelete)->Arg(500)->Arg(4000)->Arg(32000)->Unit(benchmark::kMicrosecond);

void BM_RichEditPasteParagraph(benchmark::State& State)
{
    RichEditEdits(State, RichEditing::PasteParagraph);
}
BENCHMARK(BM_RichEditPasteParagraph)->Arg(500)->Arg(4000)->Arg(32000)->Unit(benchmark::kMicrosecond);

void BM_RichEditFormatRange(benchmark::State& State)
{
    RichEditEdits(State, RichEditing::FormatRange);
}
BENCHMARK(BM_RichEditFormatRange)->Arg(500)->Arg(4000)->Arg(32000)->Unit(benchmark::kMicrosecond);

// Reading, replacing and deleting lines of a memo of 4,000 lines: 100 of each, spread over it.
void BM_MemoLineEdits4000(benchmark::State& State)
{
    State.SetLabel(BeforeMemoLines);
    TForm* F = NewForm(640, 480);
    F->Show();
    uitest::PumpUntilIdle();
    for (auto _ : State) {
        State.PauseTiming();
        auto* M = New<TMemo>(F);
        M->SetParent(F);
        M->SetBounds(8, 8, 600, 400);
        std::string Text;
        for (int I = 0; I < 4000; ++I)
            Text += "Line " + std::to_string(I) + " of the prize list\r\n";
        M->SetText(Text);
        uitest::PumpUntilIdle();
        State.ResumeTiming();
        std::size_t Read = 0;
        for (int I = 0; I < 100; ++I)
            Read += M->Lines()->Strings(I * 39).size();
        for (int I = 0; I < 100; ++I)
            M->Lines()->SetStrings(I * 39 + 7, "Replaced line " + std::to_string(I));
        for (int I = 0; I < 100; ++I)
            M->Lines()->Delete(3900 - I * 39);
        uitest::PumpUntilIdle();
        benchmark::DoNotOptimize(Read);
        State.PauseTiming();
        M->Free();
        uitest::PumpUntilIdle();
        State.ResumeTiming();
    }
    F->Free();
}
BENCHMARK(BM_MemoLineEdits4000)->Unit(benchmark::kMillisecond);

// A form of 800 edits made and shown until every one is painted.
void BM_Show800Edits(benchmark::State& State)
{
    State.SetLabel(BeforeEdits);
    for (auto _ : State) {
        TForm* F = NewForm(1280, 800);
        for (int I = 0; I < 800; ++I) {
            auto* E = New<TEdit>(F);
            E->SetParent(F);
            E->SetBounds(4 + (I % 20) * 63, 4 + (I / 20) * 19, 60, 18);
            E->SetText("edit " + std::to_string(I));
        }
        F->Show();
        uitest::PumpUntilIdle();
        State.PauseTiming();
        F->Free();
        uitest::PumpUntilIdle();
        State.ResumeTiming();
    }
}
BENCHMARK(BM_Show800Edits)->Unit(benchmark::kMillisecond);

} // namespace

namespace {

double ProcessCpuSeconds()
{
    timespec T{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &T);
    return double(T.tv_sec) + double(T.tv_nsec) / 1e9;
}

const hostile::JpegFile& HostileJpeg(int K)
{
    static std::map<int, hostile::JpegFile> Made;
    auto It = Made.find(K);
    if (It != Made.end())
        return It->second;
    const char* Side = std::getenv("HOSTILE_PICTURE_SIDE");
    hostile::JpegKind Kind;
    Kind.Side = Side && std::atoi(Side) > 0 ? std::atoi(Side) : 4096;
    switch (K) {
    case 0:
        Kind.Components = 3;
        break;
    case 1:
    case 2:
        Kind.Arith = K == 1;
        Kind.Script = hostile::JpegScript::AcRepeatedRefineLast;
        Kind.Repeats = 60;
        Kind.Flat = true;
        break;
    case 3:
        Kind.Arith = true;
        Kind.Script = hostile::JpegScript::FirstRepeated;
        Kind.Repeats = 60;
        Kind.Flat = true;
        break;
    case 4:
        Kind.Arith = true;
        Kind.Components = 3;
        Kind.Script = hostile::JpegScript::Progressive;
        break;
    case 5:
    case 6:
        Kind.Arith = K == 5;
        Kind.Dense = true;
        break;
    case 7:
    case 8:
        Kind.Arith = K == 8;
        Kind.Components = 3;
        Kind.Script = hostile::JpegScript::Progressive;
        Kind.Dense = true;
        break;
    case 9:
    case 10:
        Kind.Arith = K == 10;
        Kind.Components = 3;
        Kind.Script = hostile::JpegScript::RefinementHeavy;
        Kind.Dense = true;
        break;
    case 11:
        Kind.Components = 3;
        Kind.Dense = true;
        break;
    case 12:
        Kind.Components = 3;
        Kind.Script = hostile::JpegScript::Progressive;
        break;
    case 13:
        Kind.Components = 3;
        Kind.Script = hostile::JpegScript::RefinementHeavy;
        break;
    case 14:
    case 15:
        Kind.Components = 3;
        Kind.Dense = K == 14;
        Kind.RestartEvery = 1;
        break;
    case 16:
    case 17:
        Kind.Components = 3;
        Kind.Script = hostile::JpegScript::LastRepeated;
        Kind.Repeats = 6;
        Kind.Dense = K == 17;
        break;
    case 18:
        Kind.Components = 3;
        Kind.Script = hostile::JpegScript::Progressive;
        Kind.Flat = true;
        break;
    case 22:
    case 23:
        Kind.Components = K == 22 ? 3 : 1;
        Kind.Script = hostile::JpegScript::AcOneRepeated;
        Kind.Repeats = 23;
        Kind.Flat = true;
        break;
    default:
        Kind.Components = 3;
        Kind.Script = K == 19   ? hostile::JpegScript::Progressive
                      : K == 20 ? hostile::JpegScript::RefinementHeavy
                                : hostile::JpegScript::Sequential;
        Kind.Dense = true;
        Kind.Faint = true;
        break;
    }
    return Made.emplace(K, hostile::MakeJpeg(Kind)).first->second;
}

void BM_HostileJpegRead(benchmark::State& State)
{
    const hostile::JpegFile& File = HostileJpeg(int(State.range(0)));
    const int Cell = int(State.range(1));
    StartHeadless();
    double Cpu = 0;
    PictureTally Tally;
    for (auto _ : State) {
        PictureReaderTally() = PictureTally{};
        const double Start = ProcessCpuSeconds();
        try {
            DeleteObject(LoadJpeg(File.Data.data(), File.Data.size(), Cell, Cell));
        } catch (const EInvalidGraphic&) {
        }
        Cpu += ProcessCpuSeconds() - Start;
        Tally = PictureReaderTally();
    }
    State.counters["cpu_ms"] = 1000 * Cpu / double(State.iterations());
    State.counters["refused"] = double(Tally.Refused);
    State.counters["work"] = double(Tally.Work);
    State.counters["bytes"] = double(File.Data.size());
    State.counters["ns_per_unit"] =
        Tally.Work > 0 ? 1e9 * Cpu / double(State.iterations()) / double(Tally.Work) : 0;
    static const char* const Names[] = {
        "anchor: ordinary photo",
        "arithmetic AC x61, DC refinement last",
        "Huffman AC x61, DC refinement last",
        "arithmetic first scan x61",
        "ordinary arithmetic progressive photo",
        "arithmetic sequential, every coefficient large",
        "Huffman sequential, every coefficient large",
        "Huffman progressive colour, every coefficient large",
        "arithmetic progressive colour, every coefficient large",
        "Huffman colour, AC refined bit by bit, every coefficient large",
        "arithmetic colour, AC refined bit by bit, every coefficient large",
        "Huffman sequential colour, every coefficient large",
        "ordinary Huffman progressive photo",
        "Huffman colour photo, AC refined bit by bit",
        "Huffman sequential colour, every coefficient large, restart every unit",
        "ordinary photo, restart every unit",
        "ordinary Huffman progressive photo, last scan x7",
        "Huffman progressive colour, every coefficient large, last scan x7",
        "flat Huffman progressive colour",
        "Huffman progressive colour, every coefficient small",
        "Huffman colour, AC refined bit by bit, every coefficient small",
        "Huffman sequential colour, every coefficient small",
        "Huffman progressive colour, first AC coefficient x24",
        "Huffman progressive grey, first AC coefficient x24"};
    State.SetLabel(Names[State.range(0)]);
}

// The records of the cases played from a metafile (K = 6 to 11) drawn on Dc, over a frame Side pixels
// square: K = 6 Vertices gradient rectangles Side / Pen pixels square, K = 7 as many gradient
// triangles; K = 8 a clip region of the rectangles Vertices crossing strips make, selected, and
// a small square drawn through it; K = 9 Vertices crossing strips excluded from the clip one by
// one, and the square drawn; K = 10 Pen crossing strips excluded, then the state saved Vertices times
// over; K = 11 a path of Vertices short segments along the top rows (as K = 1) made with a thin pen
// and stroked with a round pen of Pen pixels; K = 19 Vertices ellipses Pen pixels square, K = 20
// Vertices lines of two vertices 12 pixels long with a pen of Pen pixels, K = 21 Vertices ellipses
// Pen pixels wide from the frame's top to its bottom, K = 22 the text colour set Vertices times.
void DrawCase(HDC Dc, int K, int Pen, int Vertices, int Side)
{
    // Strip I of N crossing strips: horizontal ones and vertical ones by turns, apart.
    auto Strip = [&](int I, int N) {
        const int Step = std::max(2, 2 * Side / std::max(N, 1)), At = (I / 2) * Step % Side;
        return I % 2 ? RECT{At, 0, At + 1, Side} : RECT{0, At, Side, At + 1};
    };
    switch (K) {
    case 6:
    case 7: {
        const int Piece = std::max(1, Side / std::max(Pen, 1)), Across = std::max(1, Side / Piece);
        for (int I = 0; I < Vertices; ++I) {
            const LONG X = LONG(I % Across * Piece), Y = LONG(I / Across % Across * Piece);
            TRIVERTEX V[3] = {{X, Y, 0xFF00, 0, 0, 0},
                              {X + Piece, Y + Piece, 0, 0xFF00, 0, 0},
                              {X, Y + Piece, 0, 0, 0xFF00, 0}};
            if (K == 6) {
                GRADIENT_RECT R{0, 1};
                GradientFill(Dc, V, 2, &R, 1, GRADIENT_FILL_RECT_H);
            } else {
                GRADIENT_TRIANGLE T{0, 1, 2};
                GradientFill(Dc, V, 3, &T, 1, GRADIENT_FILL_TRIANGLE);
            }
        }
        break;
    }
    case 8: {
        HRGN Clip = CreateRectRgn(0, 0, 0, 0);
        for (int I = 0; I < Vertices; ++I) {
            const RECT R = Strip(I, Vertices);
            HRGN One = CreateRectRgnIndirect(&R);
            CombineRgn(Clip, Clip, One, RGN_OR);
            DeleteObject(One);
        }
        SelectClipRgn(Dc, Clip);
        DeleteObject(Clip);
        Rectangle(Dc, 0, 0, 2, 2);
        break;
    }
    case 9:
    case 10: {
        const int Strips = K == 9 ? Vertices : Pen;
        for (int I = 0; I < Strips; ++I) {
            const RECT R = Strip(I, Strips);
            ExcludeClipRect(Dc, R.Left, R.Top, R.Right, R.Bottom);
        }
        if (K == 10)
            for (int I = 0; I < Vertices; ++I)
                SaveDC(Dc);
        Rectangle(Dc, 0, 0, 2, 2);
        break;
    }
    case 19:
    case 21:
        // Tiny ellipses Pen pixels square spread over the frame, or tall thin ones Pen pixels wide
        // from the top row to the bottom one.
        for (int I = 0; I < Vertices; ++I) {
            const int X = I * 7 % (Side - Pen);
            if (K == 19) {
                const int Y = I * 7 / (Side - Pen) * 5 % (Side - Pen);
                Ellipse(Dc, X, Y, X + Pen, Y + Pen);
            } else {
                Ellipse(Dc, X, 0, X + Pen, Side);
            }
        }
        break;
    case 20: {
        // Lines of two vertices, 12 pixels long, with a pen of Pen pixels.
        HPEN Wide = CreatePen(PS_SOLID, Pen, RGB(200, 0, 0));
        HGDIOBJ Old = SelectObject(Dc, Wide);
        for (int I = 0; I < Vertices; ++I) {
            const int X = I * 13 % (Side - 16), Y = I * 13 / (Side - 16) * 3 % (Side - 16);
            MoveToEx(Dc, X, Y, nullptr);
            LineTo(Dc, X + 12, Y + 4);
        }
        SelectObject(Dc, Old);
        DeleteObject(Wide);
        break;
    }
    case 30:
        // Objects made: pens (Pen = 0), brushes (1) or fonts (2) of their own, each selected,
        // given back and deleted (the stock one given back is made again when played), or clip
        // regions of one small rectangle selected (3) and taken off.
        for (int I = 0; I < Vertices && Pen == 3; ++I) {
            HRGN Region = CreateRectRgn(I % 500, 0, I % 500 + 8, 8);
            SelectClipRgn(Dc, Region);
            SelectClipRgn(Dc, nullptr);
            DeleteObject(Region);
        }
        for (int I = 0; I < Vertices && Pen != 3; ++I) {
            HGDIOBJ Made =
                Pen == 0 ? HGDIOBJ(CreatePen(PS_SOLID, 1 + I % 4, RGB(I % 256, 0, 0)))
                : Pen == 1
                    ? HGDIOBJ(CreateSolidBrush(RGB(0, I % 256, 0)))
                    : HGDIOBJ(CreateFont(-(8 + I % 13), 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, "Arial"));
            HGDIOBJ Old = SelectObject(Dc, Made);
            SelectObject(Dc, Old);
            DeleteObject(Made);
        }
        Rectangle(Dc, 0, 0, 2, 2);
        break;
    case 22:
        // Records of no shape: the text colour set over and over.
        for (int I = 0; I < Vertices; ++I)
            SetTextColor(Dc, RGB(I % 256, 0, 0));
        Rectangle(Dc, 0, 0, 2, 2);
        break;
    case 11: {
        std::vector<POINT> Points;
        for (int I = 0; I < Vertices; ++I)
            Points.push_back(POINT{LONG(I % Side), LONG(2 * (I % 2))});
        BeginPath(Dc);
        Polyline(Dc, Points.data(), int(Points.size()));
        EndPath(Dc);
        HPEN Wide = CreatePen(PS_SOLID, Pen, RGB(200, 0, 0));
        HGDIOBJ Old = SelectObject(Dc, Wide);
        StrokePath(Dc);
        SelectObject(Dc, Old);
        DeleteObject(Wide);
        break;
    }
    case 13: {
        // "WMWMWMW" in a font of Pen pixels, every glyph at the same place (zero advances).
        HFONT Font = CreateFont(-Pen, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
        HGDIOBJ Old = SelectObject(Dc, Font);
        const INT Zero[7] = {};
        for (int I = 0; I < Vertices; ++I)
            ExtTextOut(Dc, 0, 0, 0, nullptr, "WMWMWMW", 7, Zero);
        SelectObject(Dc, Old);
        DeleteObject(Font);
        break;
    }
    case 14:
        // A font of its own for each character (a width of its own, more fonts than are kept
        // realised), of Pen sizes from 8 pixels and each weight by turns: Pen x 9 faces and sizes.
        for (int I = 0; I < Vertices; ++I) {
            HFONT Font = CreateFont(-(8 + I % Pen), I + 1, 0, 0, 100 + I / Pen % 9 * 100, 0, 0, 0, 0, 0, 0, 0,
                                    0, "Arial");
            HGDIOBJ Old = SelectObject(Dc, Font);
            TextOut(Dc, I % Side, I * 7 % Side, "W", 1);
            SelectObject(Dc, Old);
            DeleteObject(Font);
        }
        break;
    case 15:
    case 17: {
        // Vertices characters of words wrapped into a box of 4 x 4 pixels (K = 17: not clipped to
        // it, so every line is made).
        std::string Text;
        for (int I = 0; int(Text.size()) < Vertices; ++I)
            Text += "draw" + std::to_string(I % 97) + " ";
        Text.resize(size_t(Vertices));
        RECT Box{10, 10, 14, 14};
        DrawText(Dc, Text.c_str(), int(Text.size()), &Box, DT_WORDBREAK | (K == 17 ? DT_NOCLIP : 0));
        break;
    }
    case 18: {
        // One line of Vertices characters in a font of 11 pixels, shaped whole.
        std::string Text;
        for (int I = 0; int(Text.size()) < Vertices; ++I)
            Text += "draw" + std::to_string(I % 97) + " ";
        Text.resize(size_t(Vertices));
        HFONT Font = CreateFont(-11, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
        HGDIOBJ Old = SelectObject(Dc, Font);
        TextOut(Dc, 0, 20, Text.c_str(), int(Text.size()));
        SelectObject(Dc, Old);
        DeleteObject(Font);
        break;
    }
    case 23:
    case 24:
    case 25:
    case 26:
    case 27:
    case 28:
    case 29: {
        // Text of Vertices characters: K = 23 a line in a font of 11 pixels made into a path and
        // stroked with a round pen of Pen pixels; K = 24 CJK characters the face lacks, in a font
        // of 11 pixels; K = 25 one line in a font of Pen pixels; K = 26 a letter and combining
        // marks on it, a font of Pen pixels; K = 27 Hebrew and Latin letters two by two, 11
        // pixels; K = 28 tabs expanded by DrawText to tab stops of Pen characters; K = 29 a line
        // drawn glyph by glyph at advances given, 11 pixels.
        std::string Text;
        for (int I = 0; int(Text.size()) < Vertices; ++I)
            Text += "draw" + std::to_string(I % 97) + " ";
        Text.resize(size_t(Vertices));
        if (K == 24 || K == 26 || K == 27) {
            Text.clear();
            for (int I = 0; I < Vertices; ++I) {
                const char* Cjk[] = {"\xe4\xb8\x80", "\xe4\xba\x8c", "\xe4\xb8\x89", "\xe5\x9b\x9b"};
                const char* Mix[] = {"\xd7\xa9", "\xd7\x9c", "a", "b"};
                Text += K == 24 ? Cjk[I % 4] : K == 27 ? Mix[I % 4] : I == 0 ? "a" : "\xcc\x81";
            }
        }
        // A number of its own each time, so that no layout of an earlier time is drawn again.
        static int Serial = 0;
        Text.insert(0, std::to_string(10000000 + ++Serial % 10000000));
        const int Em = K == 25 || K == 26 ? Pen : 11;
        HFONT Font = CreateFont(-Em, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
        HGDIOBJ Old = SelectObject(Dc, Font);
        if (K == 23) {
            BeginPath(Dc);
            TextOut(Dc, 0, 20, Text.c_str(), int(Text.size()));
            EndPath(Dc);
            HPEN Wide = CreatePen(PS_SOLID, Pen, RGB(200, 0, 0));
            HGDIOBJ OldPen = SelectObject(Dc, Wide);
            StrokePath(Dc);
            SelectObject(Dc, OldPen);
            DeleteObject(Wide);
        } else if (K == 28) {
            RECT Box{0, 0, Side, Side};
            DrawText(Dc, std::string(size_t(Vertices), '\t').c_str(), Vertices, &Box,
                     DT_EXPANDTABS | DT_TABSTOP | UINT(std::min(Pen, 255)) << 8 | DT_NOCLIP);
        } else if (K == 29) {
            std::vector<INT> Advances(Text.size(), 6);
            ExtTextOut(Dc, 0, 20, 0, nullptr, Text.c_str(), UINT(Text.size()), Advances.data());
        } else {
            TextOut(Dc, 0, 20, Text.c_str(), int(Text.size()));
        }
        SelectObject(Dc, Old);
        DeleteObject(Font);
        break;
    }
    case 31:
    case 32:
    case 33:
    case 34:
    case 35:
    case 36:
    case 37: {
        // Text at sizes (weights) never drawn before: K = 31 Vertices characters each in a face at a
        // size of its own; K = 32 Vertices lines of twelve scripts the face lacks, each at a size of
        // its own; K = 33 Vertices lines of "WWW" in a font of 40 pixels under a clip of 1,200
        // squares of a pixel; K = 34 Vertices letters in a font of Pen pixels; K = 35 a line of
        // Vertices Latin letters with a right-to-left mark after every other one; K = 36 Vertices lines
        // of "Hello" in a font of 40 pixels, each at an escapement of its own; K = 37 a line of
        // Vertices Latin letters by turns with a letter the face lacks (Pen 1: U+1D400, 2: an emoji),
        // a run of its own for each character.
        static int Serial = 0;
        const int Weight = 100 + ++Serial % 900;
        auto Font = [&](int Em) { return CreateFont(-Em, 0, 0, 0, Weight, 0, 0, 0, 0, 0, 0, 0, 0, "Arial"); };
        HGDIOBJ Old = GetCurrentObject(Dc, OBJ_FONT);
        if (K == 31 || K == 32) {
            const char16_t Scripts[] =
                u"\u10D0\u0531\u0E01\u0915\u1200\u13A0\u0F40\u0D15\u0B95\u1780\u0C95\u1000";
            for (int I = 0; I < Vertices; ++I) {
                DeleteObject(
                    SelectObject(Dc, CreateFont(-(6 + I % 60), 0, 0, 0, (Weight + I / 60 * 7) % 900 + 100, 0,
                                                0, 0, 0, 0, 0, 0, 0, "Arial")));
                if (K == 31)
                    TextOut(Dc, I % Side, I * 7 % Side, "W", 1);
                else
                    ExtTextOutW(Dc, I % Side, I * 7 % Side, 0, nullptr, Scripts, 12, nullptr);
            }
        } else if (K == 33) {
            HRGN Clip = CreateRectRgn(0, 0, 0, 0);
            for (int Y = 0; Y < 40; ++Y)
                for (int X = Y % 2; X < 60; X += 2) {
                    HRGN Square = CreateRectRgn(X, Y, X + 1, Y + 1);
                    CombineRgn(Clip, Clip, Square, RGN_OR);
                    DeleteObject(Square);
                }
            SelectClipRgn(Dc, Clip);
            DeleteObject(Clip);
            SelectObject(Dc, Font(40));
            for (int I = 0; I < Vertices; ++I)
                TextOut(Dc, -(I % 7), 0, "WWW", 3);
            SelectClipRgn(Dc, nullptr);
        } else if (K == 34) {
            SelectObject(Dc, Font(Pen));
            for (int I = 0; I < Vertices; ++I) {
                const char Letter = char('A' + I % 26);
                TextOut(Dc, 0, 0, &Letter, 1);
            }
        } else if (K == 36) {
            for (int I = 0; I < Vertices; ++I) {
                DeleteObject(SelectObject(Dc, CreateFont(-40, 0, (Serial * 7 + I) % 3599 + 1, 0, FW_NORMAL, 0,
                                                         0, 0, 0, 0, 0, 0, 0, "Arial")));
                TextOut(Dc, Side / 2, Side / 2, "Hello", 5);
            }
        } else if (K == 37) {
            SelectObject(Dc, Font(11));
            const std::u16string Other = Pen == 1 ? u"\U0001D400" : u"\U0001F600";
            std::u16string Text = u"0" + std::u16string(1, char16_t(u'0' + Serial % 10));
            for (int I = 0; I < Vertices; ++I)
                Text += I % 2 ? Other : std::u16string(1, char16_t(u'a' + I % 26));
            ExtTextOutW(Dc, 0, 20, 0, nullptr, Text.data(), UINT(Text.size()), nullptr);
        } else {
            SelectObject(Dc, Font(11));
            std::u16string Text = u"0" + std::u16string(1, char16_t(u'0' + Serial % 10));
            for (int I = 0; I < Vertices; ++I) {
                Text += char16_t(u'a' + I % 26);
                if (I % 2)
                    Text += u'\u200F';
            }
            ExtTextOutW(Dc, 0, 20, 0, nullptr, Text.data(), UINT(Text.size()), nullptr);
        }
        DeleteObject(SelectObject(Dc, Old));
        break;
    }
    case 16: {
        // Vertices labels of a chart, a number each in a font of 11 pixels.
        HFONT Font = CreateFont(-11, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
        HGDIOBJ Old = SelectObject(Dc, Font);
        for (int I = 0; I < Vertices; ++I) {
            const std::string Label = std::to_string(I * 37 % 1000);
            TextOut(Dc, I * 13 % (Side - 20), I * 29 % (Side - 12), Label.c_str(), int(Label.size()));
        }
        SelectObject(Dc, Old);
        DeleteObject(Font);
        break;
    }
    default:
        break;
    }
}

void BM_MetafileDrawPrice(benchmark::State& State)
{
    const int K = int(State.range(0)), Pen = int(State.range(1)), Vertices = int(State.range(2));
    constexpr int Side = 512;
    StartHeadless();
    HDC Dc = CreateCompatibleDC(nullptr);
    HBITMAP Bitmap = CreateCompatibleBitmap(Dc, Side, Side);
    HGDIOBJ OldBitmap = SelectObject(Dc, Bitmap);
    LOGBRUSH Brush{BS_SOLID, RGB(200, 0, 0), 0};
    HPEN ThePen = K == 2
                      ? ExtCreatePen(PS_GEOMETRIC | PS_SOLID | PS_JOIN_MITER, DWORD(Pen), &Brush, 0, nullptr)
                  : K == 5 ? CreatePen(PS_NULL, 1, 0)
                           : CreatePen(PS_SOLID, K >= 3 || K == 0 ? 1 : Pen, RGB(200, 0, 0));
    HGDIOBJ OldPen = SelectObject(Dc, ThePen);
    const int OldRop = SetROP2(Dc, K == 12 ? R2_XORPEN : R2_COPYPEN);
    std::vector<POINT> Points;
    for (int I = 0; I < Vertices; ++I)
        Points.push_back(K >= 3 ? POINT{LONG(std::int64_t(I) * (Side - 1) / std::max(Vertices - 1, 1)),
                                        LONG(I % 2 ? Side - 1 : 0)}
                                : POINT{LONG(I % Side), LONG(2 * (I % 2))});
    MetafilePrice Price(Side, Side);
    Price.ThinGathered = K == 12;
    // The cases of records that only a metafile's pricing sees are recorded and played whole.
    HENHMETAFILE Picture = nullptr;
    const RECT Frame{0, 0, Side, Side};
    if ((K >= 6 && K <= 11) || K >= 13) {
        const RECT Size{0, 0, Side * 2540 / 96, Side * 2540 / 96};
        HDC Recording = CreateEnhMetaFile(nullptr, nullptr, &Size, nullptr);
        DrawCase(Recording, K, Pen, Vertices, Side);
        Picture = CloseEnhMetaFile(Recording);
        Price.Work = MetafileDrawPrice(Picture, Side, Side);
    } else if (K == 0) {
        for (int I = 0; I < Vertices; ++I)
            Price.Shape(1, 0, 0, Side, Side);
    } else {
        Price.Points(Points.data(), Points.size(), K >= 3 ? 1 : Pen, K == 3 || K == 5);
    }
    // What playing any picture costs before its first record (the state saved and set, the
    // pricing's own DC) is left out: the budget's least work is for that.
    HENHMETAFILE Empty = nullptr;
    if (Picture && (K < 13 || K > 18) && (K < 23 || K > 29) && K < 31) {
        const RECT Size{0, 0, Side * 2540 / 96, Side * 2540 / 96};
        Empty = CloseEnhMetaFile(CreateEnhMetaFile(nullptr, nullptr, &Size, nullptr));
    }
    double Cpu = 0;
    bool Refused = false;
    for (auto _ : State) {
        if (Empty) {
            const double Start = ProcessCpuSeconds();
            PlayEnhMetaFile(Dc, Empty, &Frame);
            Cpu -= ProcessCpuSeconds() - Start;
        }
        const double Start = ProcessCpuSeconds();
        if ((K >= 13 && K <= 18) || (K >= 23 && K <= 29) || K >= 31)
            DrawCase(Dc, K, Pen, Vertices, Side); // drawn whatever its price
        else if (Picture)
            Refused = !PlayEnhMetaFile(Dc, Picture, &Frame);
        else if (K == 0)
            for (int I = 0; I < Vertices; ++I)
                Rectangle(Dc, 0, 0, Side, Side);
        else if (K == 3 || K == 5)
            Polygon(Dc, Points.data(), int(Points.size()));
        else
            Polyline(Dc, Points.data(), int(Points.size()));
        Cpu += ProcessCpuSeconds() - Start;
    }
    DeleteEnhMetaFile(Picture);
    DeleteEnhMetaFile(Empty);
    SetROP2(Dc, OldRop);
    SelectObject(Dc, OldPen);
    SelectObject(Dc, OldBitmap);
    DeleteObject(ThePen);
    DeleteObject(Bitmap);
    DeleteDC(Dc);
    Cpu = std::max(Cpu, 0.0);
    State.counters["cpu_ms"] = 1000 * Cpu / double(State.iterations());
    State.counters["price"] = double(Price.Work);
    State.counters["ns_per_unit"] =
        1e9 * Cpu / double(State.iterations()) / double(std::max<std::int64_t>(Price.Work, 1));
    if (K >= 13)
        State.counters["ns_per_record"] = 1e9 * Cpu / double(State.iterations()) / Vertices;
    static const char* const Names[] = {"anchor: rectangles filling the frame",
                                        "wide polyline, round joins",
                                        "wide polyline, mitred joins",
                                        "thin zigzag polygon",
                                        "thin zigzag polyline",
                                        "zigzag polygon, no pen",
                                        "gradient rectangles",
                                        "gradient triangles",
                                        "clip region of crossing strips",
                                        "crossing strips excluded from the clip",
                                        "states saved with a clip of crossing strips",
                                        "path made thin, stroked wide",
                                        "thin zigzag polyline, XOR pen",
                                        "WMWMWMW, zero advances, font of Pen pixels",
                                        "a font of a new size for each character",
                                        "DrawText wrapped into a 4 x 4 box",
                                        "chart labels in a font of 11 pixels",
                                        "DrawText wrapped into a 4 x 4 box, not clipped",
                                        "one line of text in a font of 11 pixels",
                                        "tiny ellipses",
                                        "short wide lines of two vertices",
                                        "tall thin ellipses",
                                        "text colours set",
                                        "a line of text made a path, stroked wide",
                                        "CJK characters the face lacks",
                                        "one line in a font of Pen pixels",
                                        "combining marks in a font of Pen pixels",
                                        "Hebrew and Latin by turns",
                                        "tabs expanded to far tab stops",
                                        "a line drawn glyph by glyph at advances given",
                                        "pens, brushes, fonts or clip regions made",
                                        "a face at a size of its own for each character",
                                        "lines of scripts the face lacks, each at a size of its own",
                                        "upright lines under a checkerboard clip",
                                        "letters of a huge em",
                                        "right-to-left marks between Latin letters",
                                        "lines each at an escapement of its own",
                                        "Latin letters by turns with letters the face lacks"};
    State.SetLabel(Names[K]);
    if (Refused)
        State.SkipWithError("the picture costs more than its frame affords");
}

} // namespace

BENCHMARK(BM_MetafileDrawPrice)
    ->Args({0, 1, 200})
    ->ArgsProduct({{1, 2}, {2, 4, 8, 16, 40, 64, 256}, {2, 100, 1000, 10000}})
    ->ArgsProduct({{3, 4, 5}, {1}, {2, 100, 1000, 10000}})
    ->ArgsProduct({{6, 7}, {1, 16, 512}, {1, 100, 1000}})
    ->ArgsProduct({{8, 9}, {1}, {10, 20, 40, 80}})
    ->ArgsProduct({{10}, {10, 40}, {10, 100, 1000}})
    ->ArgsProduct({{11}, {2, 16, 64}, {100, 1000}})
    ->ArgsProduct({{12}, {1}, {2, 100, 1000, 10000}})
    ->ArgsProduct({{13}, {16, 128, 512}, {10, 100}})
    ->ArgsProduct({{14}, {1, 128}, {1000}})
    ->ArgsProduct({{15, 17}, {1}, {1000, 60000}})
    ->ArgsProduct({{16}, {1}, {10, 100, 1000}})
    ->ArgsProduct({{18}, {1}, {100, 10000}})
    ->ArgsProduct({{19}, {3, 8}, {100, 1000}})
    ->ArgsProduct({{20}, {2, 4, 16}, {100, 500}})
    ->ArgsProduct({{21}, {1, 2, 4}, {10, 40}})
    ->ArgsProduct({{22}, {1}, {1000, 10000}})
    ->ArgsProduct({{23}, {4, 32}, {100, 1000}})
    ->ArgsProduct({{24, 27, 29}, {1}, {1000, 10000}})
    ->ArgsProduct({{25, 26}, {1, 11}, {10000, 100000}})
    ->ArgsProduct({{28}, {8, 255}, {100, 2000}})
    ->ArgsProduct({{30}, {0, 1, 2, 3}, {1000, 3000}})
    ->ArgsProduct({{31, 32}, {1}, {20, 60}})
    ->ArgsProduct({{33}, {1}, {100, 1000}})
    ->ArgsProduct({{34}, {1000, 4000, 9000}, {1, 4}})
    ->ArgsProduct({{35}, {1}, {1000, 10000, 40000}})
    ->ArgsProduct({{36}, {1}, {100, 1000}})
    ->ArgsProduct({{37}, {1, 2}, {1000, 10000}})
    ->Unit(benchmark::kMillisecond);

BENCHMARK(BM_HostileJpegRead)
    ->ArgsProduct({{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23},
                   {128, 0}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

BENCHMARK_MAIN();
