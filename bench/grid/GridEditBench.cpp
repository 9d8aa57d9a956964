// Pasting 1 MB of text (one line, no line breaks) into a cell editor and committing it, as a user
// does it: F2, Ctrl+V, Enter, and the grid's repaint. The text editor and the edit with a button
// are timed. The anchor, in the same run, is the platform measuring the same 1 MB once in the
// grid's font (a copy of the text and one text extent): pasting and committing should cost no
// more than a few of those, and far less once only the visible part is laid out.

#include "RudUvud/core/RudUvud.h"
#include "RudUvud/edit/GridEditState.h"
#include "RudUvud/edit/GridEditors.h"
#include "platform/forms/Clipbrd.h"
#include "platform/forms/Forms.h"
#include "platform/rtl/Conversions.h"
#include "platform/testing/BenchStart.h"
#include "platform/testing/Harness.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

constexpr size_t MegaByte = 1 << 20;

// Words of prize names on one line, 1 MB long.
const AnsiString& PastedText()
{
    static const AnsiString Text = [] {
        AnsiString S;
        S.reserve(MegaByte);
        static const char* const Words[] = {"Prize ", "draw ", "winner ", "voucher ", "bicycle ", "lamp "};
        for (size_t I = 0; S.size() < MegaByte; ++I)
            S += Words[I % 6];
        S.resize(MegaByte);
        return S;
    }();
    return Text;
}

TForm* BenchForm()
{
    return uitest::BenchForm(900, 500);
}

TDidAririzEvar* EditGrid(TEditorType Type, bool WordWrap = true)
{
    TDidAririzEvar* G = New<TDidAririzEvar>(BenchForm());
    G->SetParent(BenchForm());
    G->SetBounds(0, 0, 860, 460);
    G->SetColCount(6);
    G->SetRowCount(12);
    G->SetOptions(G->Options() + TGridOptions{goEditing});
    G->SetWordWrap(WordWrap);
    G->OnGetEditorType = [Type](TObject*, Integer, Integer, TEditorType& E) { E = Type; };
    G->SetFocus();
    uitest::PumpUntilIdle();
    return G;
}

// F2, Ctrl+V, Enter and the repaint, into an empty cell each time.
void PasteAndCommit(benchmark::State& State, TEditorType Type, bool WordWrap = true)
{
    TDidAririzEvar* G = EditGrid(Type, WordWrap);
    Clipboard()->SetAsText(PastedText());
    for (auto _ : State) {
        State.PauseTiming();
        G->SetCells(1, 1, "");
        G->GotoCell(1, 1);
        uitest::PumpUntilIdle();
        State.ResumeTiming();
        uitest::PressKey(VK_F2);
        uitest::PressKey('V', uitest::ksCtrl);
        uitest::PressKey(VK_RETURN);
        UpdateWindow(G->Handle());
        uitest::PumpUntilIdle();
    }
    if (G->Cells(1, 1).size() != MegaByte)
        State.SkipWithError("the pasted text did not reach the cell");
    G->Free();
}

void BM_TextEditorPasteMegabyteAndCommit(benchmark::State& State)
{
    PasteAndCommit(State, edNormal);
}
BENCHMARK(BM_TextEditorPasteMegabyteAndCommit)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same with word wrap off: the cell shows the text on one line.
void BM_TextEditorPasteMegabyteAndCommitOneLine(benchmark::State& State)
{
    PasteAndCommit(State, edNormal, false);
}
BENCHMARK(BM_TextEditorPasteMegabyteAndCommitOneLine)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_EditButtonPasteMegabyteAndCommit(benchmark::State& State)
{
    PasteAndCommit(State, edEditBtn);
}
BENCHMARK(BM_EditButtonPasteMegabyteAndCommit)->Unit(benchmark::kMillisecond)->UseRealTime();

// Opening the editor (F2) on a cell holding the 1 MB text, with the repaint, and closing it
// again with Esc (untimed).
void OpenMegabyte(benchmark::State& State, TEditorType Type, bool WordWrap = true)
{
    TDidAririzEvar* G = EditGrid(Type, WordWrap);
    G->SetCells(1, 1, PastedText());
    G->GotoCell(1, 1);
    uitest::PumpUntilIdle();
    bool Opened = true;
    for (auto _ : State) {
        uitest::PressKey(VK_F2);
        UpdateWindow(G->Handle());
        uitest::PumpUntilIdle();
        State.PauseTiming();
        Opened = Opened && G->Editing().Active;
        uitest::PressKey(VK_ESCAPE);
        uitest::PumpUntilIdle();
        State.ResumeTiming();
    }
    if (!Opened)
        State.SkipWithError("the editor did not open");
    G->Free();
}

void BM_TextEditorOpenMegabyte(benchmark::State& State)
{
    OpenMegabyte(State, edNormal);
}
BENCHMARK(BM_TextEditorOpenMegabyte)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_EditButtonOpenMegabyte(benchmark::State& State)
{
    OpenMegabyte(State, edEditBtn);
}
BENCHMARK(BM_EditButtonOpenMegabyte)->Unit(benchmark::kMillisecond)->UseRealTime();

// A key typed into the text editor while it holds the 1 MB text (the caret at its end), with the
// repaints it causes.
void TypeIntoMegabyte(benchmark::State& State, bool WordWrap)
{
    TDidAririzEvar* G = EditGrid(edNormal, WordWrap);
    G->SetCells(1, 1, PastedText());
    G->GotoCell(1, 1);
    uitest::PressKey(VK_F2);
    uitest::PressKey(VK_END, uitest::ksCtrl);
    for (auto _ : State) {
        uitest::PressKey('X');
        uitest::PumpUntilIdle();
    }
    if (!G->EditorMode())
        State.SkipWithError("the editor closed");
    uitest::PressKey(VK_ESCAPE);
    G->Free();
}

void BM_TextEditorKeyInMegabyte(benchmark::State& State)
{
    TypeIntoMegabyte(State, true);
}
BENCHMARK(BM_TextEditorKeyInMegabyte)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_TextEditorKeyInMegabyteOneLine(benchmark::State& State)
{
    TypeIntoMegabyte(State, false);
}
BENCHMARK(BM_TextEditorKeyInMegabyteOneLine)->Unit(benchmark::kMillisecond)->UseRealTime();

// The anchor: the same 1 MB copied to UTF-16 and measured once in the grid's font.
void BM_AnchorMeasureMegabyteOnce(benchmark::State& State)
{
    TDidAririzEvar* G = EditGrid(edNormal);
    HDC Dc = GetDC(G->Handle());
    const HGDIOBJ Old = SelectObject(Dc, G->Font()->Handle());
    SIZE Size{0, 0};
    for (auto _ : State) {
        const WideString W = UTF8Decode(PastedText());
        GetTextExtentPoint32W(Dc, W.c_str(), static_cast<int>(W.size()), &Size);
        benchmark::DoNotOptimize(Size);
    }
    SelectObject(Dc, Old);
    ReleaseDC(G->Handle(), Dc);
    G->Free();
}
BENCHMARK(BM_AnchorMeasureMegabyteOnce)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
