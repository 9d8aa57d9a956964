// The EDIT class driven as a person would: typing (ASCII and Chinese), keys, the mouse, the
// clipboard, and the messages programs send, in ANSI (byte positions) and Unicode (UTF-16
// positions) windows.

#include "StdControlTestSupport.h"

#include "platform/win/Colors.h"
#include "platform/win/RichEdit.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

using namespace wintest;

namespace {

std::pair<int, int> Sel(HWND e)
{
    DWORD a = 0, b = 0;
    SendMessage(e, EM_GETSEL, reinterpret_cast<WPARAM>(&a), reinterpret_cast<LPARAM>(&b));
    return {int(a), int(b)};
}

std::u16string WideText(HWND h)
{
    int n = GetWindowTextLengthW(h);
    std::u16string s(std::size_t(n) + 1, u'\0');
    s.resize(std::size_t(GetWindowTextW(h, s.data(), n + 1)));
    return s;
}

std::string ClipboardUtf8()
{
    std::string s;
    if (!OpenClipboard(nullptr))
        return s;
    if (HANDLE d = GetClipboardData(CF_TEXT)) {
        auto* p = static_cast<const char*>(GlobalLock(static_cast<HGLOBAL>(d)));
        s = p ? p : "";
        GlobalUnlock(static_cast<HGLOBAL>(d));
    }
    CloseClipboard();
    return s;
}

void SetClipboardUtf8(const std::string& s)
{
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    HGLOBAL m = GlobalAlloc(GMEM_MOVEABLE, s.size() + 1);
    std::memcpy(GlobalLock(m), s.c_str(), s.size() + 1);
    GlobalUnlock(m);
    SetClipboardData(CF_TEXT, m);
    CloseClipboard();
}

// A procedure put over an edit with SetWindowLongPtrW, which makes the window a Unicode one, as
// the component library does for its wide controls. It passes everything on.
WNDPROC OriginalEditProc = nullptr;
LRESULT WideSubclass(HWND h, UINT m, WPARAM w, LPARAM l)
{
    return CallWindowProc(OriginalEditProc, h, m, w, l);
}

// A subclass that records the clipboard messages reaching the edit and refuses pastes.
std::vector<UINT> ClipboardMessages;
bool BlockPaste = false;
LRESULT RecordingSubclass(HWND h, UINT m, WPARAM w, LPARAM l)
{
    if (m == WM_CUT || m == WM_COPY || m == WM_PASTE || m == WM_CLEAR || m == WM_UNDO) {
        ClipboardMessages.push_back(m);
        if (m == WM_PASTE && BlockPaste)
            return 0;
    }
    return CallWindowProc(OriginalEditProc, h, m, w, l);
}

class EditTest : public ControlTest {
protected:
    HWND Edit(const char* text = "", DWORD style = ES_AUTOHSCROLL, int w = 200, int h = 22)
    {
        HWND e = Make("EDIT", text, style | WS_TABSTOP, 10, 10, w, h, 100, WS_EX_CLIENTEDGE);
        SetFocus(e);
        Pump();
        Log().clear();
        return e;
    }
};

TEST_F(EditTest, EveryScreenDeviceContextMeasuresTextAlike)
{
    // Measuring in one place and drawing in another must agree, or carets, selections and sized
    // labels land beside their glyphs.
    HFONT font = CreateFont(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "Arial");
    const std::string text = "illuminating millimetre wallpaper";
    auto width = [&](HDC dc) {
        HGDIOBJ old = SelectObject(dc, font);
        SIZE s{};
        GetTextExtentPoint32(dc, text.data(), int(text.size()), &s);
        SelectObject(dc, old);
        return int(s.cx);
    };
    HDC screen = GetDC(nullptr);
    HDC window = GetDC(Form);
    HDC memory = CreateCompatibleDC(window);
    HDC measuring = CreateMeasuringDC();
    int expected = width(window);
    struct Case {
        const char* Kind;
        HDC Dc;
    } cases[] = {{"screen", screen}, {"memory", memory}, {"measuring", measuring}};
    for (const Case& c : cases)
        EXPECT_EQ(width(c.Dc), expected) << c.Kind;
    // A printer-resolution measuring DC keeps scalable metrics: 600/96 of the unhinted width.
    HDC fine = CreateMeasuringDC(600, 600);
    SetMapMode(fine, MM_ANISOTROPIC);
    SetWindowExtEx(fine, 96, 96, nullptr);
    SetViewportExtEx(fine, 600, 600, nullptr);
    EXPECT_NEAR(width(fine), expected, expected / 20);
    DeleteDC(fine);
    DeleteDC(measuring);
    DeleteDC(memory);
    ReleaseDC(Form, window);
    ReleaseDC(nullptr, screen);
    DeleteObject(font);
}

TEST_F(EditTest, CaretAndSelectionSitAtTheGlyphEdgesOfALongLatinLine)
{
    HFONT font = CreateFont(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "Arial");
    std::string line;
    while (line.size() < 94)
        line += "illuminating millimetre wallpaper ";
    line.resize(94);
    HWND e = Edit("", ES_AUTOHSCROLL, 460);
    SendMessage(e, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    SetWindowText(e, line.c_str());
    // Where the window's own DC puts the glyph edges.
    HDC dc = GetDC(e);
    HGDIOBJ old = SelectObject(dc, font);
    auto edge = [&](int n) {
        SIZE s{};
        GetTextExtentPoint32(dc, line.data(), n, &s);
        return int(s.cx);
    };
    for (int n : {1, 12, 40, 70, 93, 94}) {
        SendMessage(e, EM_SETSEL, WPARAM(n), LPARAM(n));
        LRESULT origin = SendMessage(e, EM_POSFROMCHAR, 0, 0); // the line scrolls with the caret
        POINT caret{};
        GetCaretPos(&caret);
        EXPECT_NEAR(caret.X - GET_X_LPARAM(origin), edge(n), 1) << n;
        if (n < 94) {
            LRESULT at = SendMessage(e, EM_POSFROMCHAR, WPARAM(n), 0);
            EXPECT_NEAR(GET_X_LPARAM(at) - GET_X_LPARAM(origin), edge(n), 1) << n;
        }
    }
    SelectObject(dc, old);
    ReleaseDC(e, dc);
    DestroyWindow(e);
    DeleteObject(font);
}

TEST_F(EditTest, EditsLayOutTheirLinesAsAFreshLayoutWould)
{
    // A wrapping memo edited in the middle, at the ends and across line breaks must break its
    // lines where a memo given the whole text at once does.
    const DWORD style = DWORD(ES_MULTILINE) | WS_VSCROLL;
    HWND e = Make("EDIT", "", style, 10, 10, 160, 200, 300);
    struct Step {
        int From, To; // selection replaced (-1: the end)
        const char* Text;
    } steps[] = {
        {-1, -1, "first line of the prize list\r\n"},
        {-1, -1, "second line that is long enough to wrap twice in a narrow memo\r\n"},
        {0, 0, "top\r\n"},
        {10, 20, "replaced across words "},
        {5, 40, ""},                   // joins lines
        {3, 3, "\r\n\r\nsplit here "}, // breaks one
        {-1, -1, "獎品 一等獎 二等獎 三等獎 特獎 獎品 一等獎 二等獎"},
        {0, -1, "all new\r\ntext"},
    };
    auto lines = [](HWND w) {
        std::vector<LRESULT> starts;
        LRESULT n = SendMessage(w, EM_GETLINECOUNT, 0, 0);
        for (LRESULT i = 0; i < n; ++i)
            starts.push_back(SendMessage(w, EM_LINEINDEX, WPARAM(i), 0));
        return starts;
    };
    for (const Step& st : steps) {
        int len = GetWindowTextLength(e);
        SendMessage(e, EM_SETSEL, WPARAM(st.From < 0 ? len : st.From), LPARAM(st.To < 0 ? len : st.To));
        SendMessage(e, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(st.Text));
        std::string text = Text(e);
        HWND fresh = Make("EDIT", text.c_str(), style, 200, 10, 160, 200, 301);
        EXPECT_EQ(lines(e), lines(fresh)) << st.Text;
        DestroyWindow(fresh);
    }
}

// A long wrapped paragraph edited in its middle (words added, removed, a word wider than the line,
// spaces taken away, a line break, single characters) wraps where a memo given the whole text at
// once does, also where the edit pulls a word back onto the line before.
TEST_F(EditTest, EditsInsideALongWrappedParagraphWrapAsAFreshMemoWould)
{
    const DWORD style = DWORD(ES_MULTILINE) | WS_VSCROLL;
    std::string text;
    const char* words[] = {"a", "prize", "draw", "獎品", "winner", "of", "the", "evening", "bicycle", "x"};
    for (int i = 0; i < 400; ++i)
        text += std::string(words[(i * 7) % 10]) + " ";
    HWND e = Make("EDIT", text.c_str(), style, 10, 10, 160, 200, 300);
    struct Step {
        int From, To; // bytes
        const char* Text;
    } steps[] = {
        {400, 400, "inserted words here "},
        {380, 395, ""},
        {600, 600, "Supercalifragilisticexpialidocious"},
        {700, 703, ""},
        {800, 800, "\r\n"},
        {900, 901, ""},
        {1000, 1000, "y"},
        {1001, 1001, "z"},
        {1200, 1230, "w"},
    };
    auto lines = [](HWND w) {
        std::vector<LRESULT> starts;
        LRESULT n = SendMessage(w, EM_GETLINECOUNT, 0, 0);
        for (LRESULT i = 0; i < n; ++i)
            starts.push_back(SendMessage(w, EM_LINEINDEX, WPARAM(i), 0));
        return starts;
    };
    auto same = [&](const std::string& what) {
        const std::string now = Text(e);
        HWND fresh = Make("EDIT", now.c_str(), style, 200, 10, 160, 200, 301);
        EXPECT_EQ(lines(e), lines(fresh)) << what;
        DestroyWindow(fresh);
    };
    for (const Step& st : steps) {
        SendMessage(e, EM_SETSEL, WPARAM(st.From), LPARAM(st.To));
        SendMessage(e, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(st.Text));
        same(std::to_string(st.From) + " " + st.Text);
    }
    // The first word of a line shortened to its last letter, which then fits on the line before.
    for (int li = 10; li < 30; ++li) {
        const auto at = SendMessage(e, EM_LINEINDEX, WPARAM(li), 0);
        const std::string now = Text(e);
        const auto space = now.find(' ', size_t(at));
        if (space == std::string::npos || space < size_t(at) + 2)
            continue;
        SendMessage(e, EM_SETSEL, WPARAM(at), LPARAM(space - 1));
        SendMessage(e, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(""));
        same("line " + std::to_string(li));
    }
    DestroyWindow(e);
}

namespace {

// Random words for the memo's texts: mostly short ones, now and then a word wider than a line, a
// run of spaces, a line break (CR LF or a lone LF), Chinese or a surrogate pair.
struct RandomWords {
    std::mt19937 Random;

    explicit RandomWords(unsigned seed) : Random(seed) {}

    int Pick(int n) { return int(Random() % unsigned(n)); }

    std::string Text(int n)
    {
        static const char* const pieces[] = {
            "a ",       "prize ",   "draw ",  "獎品 ",
            "winner ",  "of ",      "the ",   "😀 ",
            "evening ", "x",        "  ",     "\r\n",
            "\n",       "bicycle ", "一等獎", "Supercalifragilisticexpialidocious",
            "     ",    "lamp "};
        std::string t;
        for (int i = 0; i < n; ++i) {
            const int k = Pick(100) < 97 ? Pick(11) : Pick(int(std::size(pieces)));
            t += pieces[k == 11 || k == 12 ? 0 : k];
            if (Pick(400) == 0)
                t += pieces[11 + Pick(2)];
        }
        return t;
    }
};

} // namespace

// A memo lays out only the lines something asks for, and keeps what it laid out through edits.
// Random texts (long paragraphs, words wider than the line, runs of spaces, CR LF and lone LF
// breaks, Chinese, surrogate pairs), widths, edits anywhere and questions in a random order must
// answer as a memo given the whole text at once and laid out whole before any question.
TEST_F(EditTest, LinesLaidOutOnDemandAnswerAsAWholeLayoutDoes)
{
    RandomWords words(87);
    auto pick = [&](int n) { return words.Pick(n); };
    auto randomText = [&](int n) { return words.Text(n); };
    auto starts = [](HWND w) {
        std::vector<LRESULT> v;
        for (LRESULT i = 0, n = SendMessage(w, EM_GETLINECOUNT, 0, 0); i < n; ++i)
            v.push_back(SendMessage(w, EM_LINEINDEX, WPARAM(i), 0));
        return v;
    };
    // The first word of a line cut to its last letter right after the lines laid out so far:
    // it may now fit on the line before, laid out already.
    const std::string paragraph = randomText(400);
    for (int line = 1; line < 40; ++line) {
        HWND e = Make("EDIT", paragraph.c_str(), DWORD(ES_MULTILINE), 10, 10, 150, 40, 300);
        HWND before = Make("EDIT", paragraph.c_str(), DWORD(ES_MULTILINE), 300, 10, 150, 40, 301);
        const auto a = std::size_t(SendMessage(before, EM_LINEINDEX, WPARAM(line), 0));
        DestroyWindow(before);
        SendMessage(e, EM_LINEINDEX, WPARAM(line - 1), 0);
        const auto space = paragraph.find(' ', a);
        if (space != std::string::npos && space >= a + 2) {
            SendMessage(e, EM_SETSEL, WPARAM(a), LPARAM(space - 1));
            SendMessage(e, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(""));
            const std::string text = Text(e);
            HWND whole = Make("EDIT", text.c_str(), DWORD(ES_MULTILINE), 300, 10, 150, 40, 301);
            EXPECT_EQ(starts(e), starts(whole)) << line;
            DestroyWindow(whole);
        }
        DestroyWindow(e);
    }
    // A long text with the caret at its end shows its last lines without the lines before them;
    // scrolled back line by line, each line in view is the one the whole layout has there.
    {
        const std::string text = randomText(5000);
        HWND whole = Make("EDIT", text.c_str(), DWORD(ES_MULTILINE), 300, 10, 150, 120, 301);
        const LRESULT count = SendMessage(whole, EM_GETLINECOUNT, 0, 0);
        const LRESULT vis = 120 / HIWORD(SendMessage(whole, EM_POSFROMCHAR,
                                                     WPARAM(SendMessage(whole, EM_LINEINDEX, 1, 0)), 0));
        for (int back = 0; back < 160; back += 1 + pick(3)) {
            HWND e = Make("EDIT", text.c_str(), DWORD(ES_MULTILINE), 10, 10, 150, 120, 300);
            SendMessage(e, EM_SETSEL, WPARAM(text.size()), LPARAM(text.size()));
            SendMessage(e, EM_LINESCROLL, 0, -back);
            const LRESULT top = std::max<LRESULT>(0, count - vis - back);
            SendMessage(whole, EM_LINESCROLL, 0,
                        LPARAM(top - SendMessage(whole, EM_GETFIRSTVISIBLELINE, 0, 0)));
            for (const LPARAM point : {MAKELPARAM(1, 1), MAKELPARAM(140, 1), MAKELPARAM(70, 50)})
                EXPECT_EQ(LOWORD(SendMessage(e, EM_CHARFROMPOS, 0, point)),
                          LOWORD(SendMessage(whole, EM_CHARFROMPOS, 0, point)))
                    << back;
            EXPECT_EQ(SendMessage(e, EM_GETFIRSTVISIBLELINE, 0, 0), top) << back;
            DestroyWindow(e);
        }
        DestroyWindow(whole);
    }
    // With the caret at the end, every character from there back places as in the whole layout,
    // those of the first lines laid out near the end among them.
    {
        const std::string text = randomText(12000);
        HWND whole = Make("EDIT", text.c_str(), DWORD(ES_MULTILINE), 300, 10, 150, 120, 301);
        HWND e = Make("EDIT", text.c_str(), DWORD(ES_MULTILINE), 10, 10, 150, 120, 300);
        SendMessage(whole, EM_GETLINECOUNT, 0, 0);
        for (HWND w : {e, whole})
            SendMessage(w, EM_SETSEL, WPARAM(text.size()), LPARAM(text.size()));
        int differ = 0;
        for (int at = int(text.size()) - 1; at >= 0 && differ < 5; at -= 1 + pick(4))
            if (SendMessage(e, EM_POSFROMCHAR, WPARAM(at), 0) !=
                SendMessage(whole, EM_POSFROMCHAR, WPARAM(at), 0)) {
                ADD_FAILURE() << "at " << at;
                ++differ;
            }
        DestroyWindow(e);
        DestroyWindow(whole);
    }
    // Typing at the end of a long text (letters, spaces, Backspace, Enter, a pasted word) keeps its
    // last lines where the whole layout has them.
    {
        HWND e = Make("EDIT", randomText(8000).c_str(), DWORD(ES_MULTILINE), 10, 10, 150, 120, 300);
        SendMessage(e, EM_SETSEL, WPARAM(GetWindowTextLength(e)), LPARAM(GetWindowTextLength(e)));
        for (int key = 0; key < 40; ++key) {
            const int k = pick(6);
            if (k == 5)
                SendMessage(e, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>("draw "));
            else
                SendMessage(e, WM_CHAR, WPARAM(std::array<char, 5>{'w', ' ', 8, 13, 'x'}[std::size_t(k)]), 0);
            const std::string text = Text(e);
            const int caret = Sel(e).second;
            HWND whole = Make("EDIT", text.c_str(), DWORD(ES_MULTILINE), 300, 10, 150, 120, 301);
            SendMessage(whole, EM_SETSEL, WPARAM(caret), LPARAM(caret));
            for (int at = caret; at >= 0 && at > caret - 300; at -= 1 + pick(20))
                EXPECT_EQ(SendMessage(e, EM_POSFROMCHAR, WPARAM(at), 0),
                          SendMessage(whole, EM_POSFROMCHAR, WPARAM(at), 0))
                    << key << " at " << at;
            DestroyWindow(whole);
        }
        DestroyWindow(e);
    }
    // Lines that do not wrap, edited inside, at their ends and across their breaks (typing, a
    // pasted word or line break, a deleted stretch): every line starts and ends where the whole
    // layout of the text has it, and the caret stays in view.
    {
        const DWORD style = DWORD(ES_MULTILINE | ES_AUTOHSCROLL);
        HWND e = Make("EDIT", randomText(3000).c_str(), style, 10, 10, 150, 120, 300);
        RECT client{};
        GetClientRect(e, &client);
        const char* inserts[] = {"w", " ", "draw ", "\r\n", "a\r\nb", "\r", "\n", ""};
        for (int edit = 0; edit < 120; ++edit) {
            const int len = GetWindowTextLength(e);
            const int from = pick(len + 1);
            const int to = pick(4) == 0 ? std::min(len, from + pick(30)) : from;
            SendMessage(e, EM_SETSEL, WPARAM(from), LPARAM(to));
            SendMessage(e, EM_REPLACESEL, FALSE,
                        reinterpret_cast<LPARAM>(inserts[pick(int(std::size(inserts)))]));
            const std::string text = Text(e);
            HWND whole = Make("EDIT", text.c_str(), style, 300, 10, 150, 120, 301);
            ASSERT_EQ(starts(e), starts(whole)) << edit;
            for (const LRESULT at : starts(whole))
                ASSERT_EQ(SendMessage(e, EM_LINELENGTH, WPARAM(at), 0),
                          SendMessage(whole, EM_LINELENGTH, WPARAM(at), 0))
                    << edit << " at " << at;
            const LRESULT caret = SendMessage(e, EM_POSFROMCHAR, WPARAM(Sel(e).second), 0);
            EXPECT_GE(GET_X_LPARAM(caret), 0) << edit;
            EXPECT_LE(GET_X_LPARAM(caret), client.Right) << edit;
            DestroyWindow(whole);
        }
        DestroyWindow(e);
    }
}

// Random edits of wrapped lines (cuts, pastes, new widths) and questions in a random order, from
// many seeds so that no one order of the cases above decides what is met: every answer is the one
// a memo given the whole text at once gives. DRAWMERE_EDIT_SEEDS=n runs n seeds in place of the
// few every run takes; DRAWMERE_EDIT_SEEDS=n,first runs n from the seed first on.
TEST_F(EditTest, RandomEditsOfWrappedLinesAnswerAsAWholeLayoutDoes)
{
    // (Seed 37 asks for a line whose isle of lines, laid out from a line start found before it,
    // began past it.)
    unsigned first = 36, seeds = 3;
    if (const char* more = std::getenv("DRAWMERE_EDIT_SEEDS")) {
        char* rest = nullptr;
        seeds = unsigned(std::strtoul(more, &rest, 10));
        if (*rest == ',')
            first = unsigned(std::strtoul(rest + 1, nullptr, 10));
    }
    for (unsigned seed = first; seed < first + seeds; ++seed) {
        RandomWords words(seed);
        auto pick = [&](int n) { return words.Pick(n); };
        auto randomText = [&](int n) { return words.Text(n); };
        for (int round = 0; round < 6; ++round) {
            // (A scroll bar lays out all of a text not much longer than a page or two.)
            const DWORD style = DWORD(ES_MULTILINE) | (round % 3 == 2 ? WS_VSCROLL : 0);
            int width = 60 + pick(200);
            const std::string start = randomText(round % 3 == 2 ? 12000 : round % 2 ? 3000 : 600);
            HWND e = Make("EDIT", start.c_str(), style, 10, 10, width, 120, 300);
            for (int step = 0; step < 60; ++step) {
                const int len = GetWindowTextLength(e);
                // An edit somewhere, now and then; positions fall inside characters too (the edit
                // moves them to a whole character).
                if (pick(4) == 0) {
                    // A new width: the lines are laid out afresh, as they are asked for.
                    width = 60 + pick(200);
                    SetWindowPos(e, nullptr, 0, 0, width, 120, SWP_NOMOVE | SWP_NOZORDER);
                    continue;
                }
                if (pick(5) == 0) {
                    // The first word of a line cut to its last letter, just after the lines laid out
                    // so far: it may now fit on the line before, which is laid out already.
                    const std::string text = Text(e);
                    HWND whole = Make("EDIT", text.c_str(), style, 300, 10, width, 120, 301);
                    const LRESULT count = SendMessage(whole, EM_GETLINECOUNT, 0, 0);
                    const int line = 1 + pick(int(std::max<LRESULT>(1, count - 1)));
                    const auto a = std::size_t(SendMessage(whole, EM_LINEINDEX, WPARAM(line), 0));
                    DestroyWindow(whole);
                    const auto space = text.find(' ', a);
                    if (a >= text.size() || space == std::string::npos || space < a + 2)
                        continue;
                    SendMessage(e, EM_LINEINDEX, WPARAM(line - 1), 0);
                    SendMessage(e, EM_SETSEL, WPARAM(a), LPARAM(space - 1));
                    SendMessage(e, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(""));
                    continue;
                }
                if (pick(3) == 0) {
                    const int a = pick(len + 1), b = std::min(len, a + (pick(4) == 0 ? pick(400) : pick(3)));
                    const std::string ins = pick(3) == 0 ? "" : randomText(1 + pick(pick(5) == 0 ? 60 : 3));
                    SendMessage(e, EM_SETSEL, WPARAM(a), LPARAM(b));
                    SendMessage(e, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(ins.c_str()));
                    continue;
                }
                const std::string text = Text(e);
                HWND whole = Make("EDIT", text.c_str(), style, 300, 10, width, 120, 301);
                const LRESULT count = SendMessage(whole, EM_GETLINECOUNT, 0, 0);
                const std::string what = "seed " + std::to_string(seed) + " round " + std::to_string(round) +
                                         " step " + std::to_string(step);
                const int at = pick(int(text.size()) + 1);
                const int line = pick(int(count) + 2);
                switch (pick(8)) {
                case 0:
                    EXPECT_EQ(SendMessage(e, EM_LINEFROMCHAR, WPARAM(at), 0),
                              SendMessage(whole, EM_LINEFROMCHAR, WPARAM(at), 0))
                        << what;
                    break;
                case 1:
                    EXPECT_EQ(SendMessage(e, EM_LINEINDEX, WPARAM(line), 0),
                              SendMessage(whole, EM_LINEINDEX, WPARAM(line), 0))
                        << what;
                    break;
                case 2:
                    EXPECT_EQ(SendMessage(e, EM_LINELENGTH, WPARAM(at), 0),
                              SendMessage(whole, EM_LINELENGTH, WPARAM(at), 0))
                        << what;
                    break;
                case 3: {
                    char a[300] = {}, b[300] = {};
                    *reinterpret_cast<WORD*>(a) = *reinterpret_cast<WORD*>(b) = WORD(sizeof a - 1);
                    EXPECT_EQ(SendMessage(e, EM_GETLINE, WPARAM(line), reinterpret_cast<LPARAM>(a)),
                              SendMessage(whole, EM_GETLINE, WPARAM(line), reinterpret_cast<LPARAM>(b)))
                        << what;
                    EXPECT_STREQ(a, b) << what;
                    break;
                }
                case 4:
                case 5:
                case 6: {
                    // The caret put somewhere from the top (both then show the same lines), a key
                    // that moves by lines or a click, then where things are on the screen; the
                    // number of the first line in view last, as it needs the lines before.
                    const WPARAM key = std::array<WPARAM, 6>{VK_DOWN,  VK_UP,  VK_NEXT,
                                                             VK_PRIOR, VK_END, VK_HOME}[std::size_t(pick(6))];
                    const bool click = pick(4) == 0;
                    const LPARAM point = MAKELPARAM(pick(width), pick(130));
                    for (HWND w : {e, whole}) {
                        SendMessage(w, EM_SETSEL, 0, 0);
                        SendMessage(w, EM_SETSEL, WPARAM(at), LPARAM(at));
                        if (click) {
                            SendMessage(w, WM_LBUTTONDOWN, MK_LBUTTON, point);
                            SendMessage(w, WM_LBUTTONUP, 0, point);
                        } else {
                            SendMessage(w, WM_KEYDOWN, key, 0);
                        }
                    }
                    EXPECT_EQ(Sel(e), Sel(whole)) << what << " key " << key << " click " << click;
                    const WPARAM near = WPARAM(std::max(0, Sel(e).second - pick(40)));
                    EXPECT_EQ(SendMessage(e, EM_POSFROMCHAR, near, 0),
                              SendMessage(whole, EM_POSFROMCHAR, near, 0))
                        << what;
                    EXPECT_EQ(SendMessage(e, EM_CHARFROMPOS, 0, point),
                              SendMessage(whole, EM_CHARFROMPOS, 0, point))
                        << what;
                    EXPECT_EQ(SendMessage(e, EM_GETFIRSTVISIBLELINE, 0, 0),
                              SendMessage(whole, EM_GETFIRSTVISIBLELINE, 0, 0))
                        << what;
                    break;
                }
                default:
                    if (pick(4) == 0)
                        EXPECT_EQ(SendMessage(e, EM_GETLINECOUNT, 0, 0), count) << what;
                    break;
                }
                DestroyWindow(whole);
            }
            DestroyWindow(e);
        }
    }
}

// A long line edited anywhere (a pair of surrogates split and joined again among the edits) puts
// its characters where an edit given the whole line at once does.
TEST_F(EditTest, EditsOfALongLinePlaceItsCharactersAsAFreshEditWould)
{
    std::string line;
    for (int i = 0; i < 60; ++i)
        line += "prize 獎品 😀 ";
    HWND e = Edit("", ES_AUTOHSCROLL, 300);
    SetWindowText(e, line.c_str());
    struct Step {
        int From, To; // selection replaced, in bytes (-1: the end)
        const char* Text;
    } steps[] = {
        {-1, -1, "end"}, {0, 0, "start "},      {300, 310, "middle"},
        {6, 40, ""},     {-1, -1, "😀 tail 獎"}, {20, 20, "w"},
    };
    for (const Step& st : steps) {
        const int len = GetWindowTextLength(e);
        SendMessage(e, EM_SETSEL, WPARAM(st.From < 0 ? len : st.From), LPARAM(st.To < 0 ? len : st.To));
        SendMessage(e, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(st.Text));
        const std::string text = Text(e);
        ASSERT_GT(text.size(), 600u);
        HWND fresh = Make("EDIT", text.c_str(), ES_AUTOHSCROLL, 10, 60, 300, 22, 301);
        // Positions from the line's start (the two may be scrolled differently).
        auto x = [](HWND w, int at) {
            return GET_X_LPARAM(SendMessage(w, EM_POSFROMCHAR, WPARAM(at), 0)) -
                   GET_X_LPARAM(SendMessage(w, EM_POSFROMCHAR, 0, 0));
        };
        for (int at : {0, 100, 300, 500, int(text.size()) - 10, int(text.size()) - 1}) {
            for (HWND w : {e, fresh})
                SendMessage(w, EM_SETSEL, WPARAM(at), LPARAM(at));
            EXPECT_EQ(x(e, at), x(fresh, at)) << st.Text << " / " << at;
        }
        DestroyWindow(fresh);
        SetFocus(e);
    }
}

// A long single line shows its end at the right edge with the caret there, and its start at the
// left with the caret at the start; a line that fits sits where its alignment puts it.
TEST_F(EditTest, ALongLineScrollsToShowItsEndsAndAShortOneSitsByItsAlignment)
{
    std::string line;
    for (int i = 0; i < 300; ++i)
        line += "prize draw ";
    HWND e = Make("EDIT", line.c_str(), ES_AUTOHSCROLL, 10, 10, 300, 22, 300);
    RECT client{};
    GetClientRect(e, &client);
    auto x = [](HWND w, int at) { return int(GET_X_LPARAM(SendMessage(w, EM_POSFROMCHAR, WPARAM(at), 0))); };
    const int len = int(line.size());
    for (int round = 0; round < 2; ++round) {
        SendMessage(e, EM_SETSEL, WPARAM(len), LPARAM(len));
        EXPECT_LE(x(e, len - 1), client.Right) << round;
        EXPECT_GT(x(e, len - 1), client.Right - 20) << round;
        SendMessage(e, EM_SETSEL, WPARAM(len / 2), LPARAM(len / 2));
        EXPECT_GE(x(e, len / 2), 0) << round;
        EXPECT_LE(x(e, len / 2), client.Right) << round;
        SendMessage(e, EM_SETSEL, 0, 0);
        EXPECT_LE(x(e, 0), 2) << round;
    }
    // Cut down to a word with the caret at its end: shown whole from the start.
    SendMessage(e, EM_SETSEL, WPARAM(len), LPARAM(len));
    SendMessage(e, EM_SETSEL, 0, WPARAM(len - 5));
    SendMessage(e, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(""));
    EXPECT_LE(x(e, 0), 2);
    DestroyWindow(e);
    for (const DWORD align : {DWORD(ES_RIGHT), DWORD(ES_CENTER)}) {
        HWND a = Make("EDIT", "prize draw", ES_AUTOHSCROLL | align, 10, 10, 300, 22, 301);
        GetClientRect(a, &client);
        // (The last character's right edge: the next one's left edge in a longer line.)
        const int left = x(a, 0) - client.Left;
        const int right = client.Right - x(a, 9) - (x(a, 9) - x(a, 8));
        if (align == ES_RIGHT) {
            EXPECT_GT(left, 150);
            EXPECT_LE(std::abs(right), 8);
        } else {
            EXPECT_NEAR(left, right, 8);
        }
        DestroyWindow(a);
    }
}

// Byte positions and line counts of a long text of one-, two-, three- and four-byte characters
// (four-byte ones across the points where positions are kept), before and after edits that
// split and join line breaks.
TEST_F(EditTest, BytePositionsAndLineCountsOfALongTextStayRightThroughEdits)
{
    std::string text(511, 'a');
    text += "\xF0\x9F\x98\x80"; // 😀 over units 511 and 512
    const char* pieces[] = {"b", "\xC3\xA9", "\xE7\x8D\x8E", "\xF0\x9F\x8E\x81", "\r\n", "c", "\n", "\r"};
    for (int i = 0; text.size() < 4000; ++i)
        text += pieces[(i * 7 + i / 9) % 8];
    HWND e = Make("EDIT", text.c_str(), DWORD(ES_MULTILINE) | ES_AUTOHSCROLL, 10, 10, 200, 100, 100);

    auto check = [&](const std::string& t) {
        SCOPED_TRACE(t.size());
        ASSERT_EQ(Text(e), t);
        EXPECT_EQ(GetWindowTextLength(e), int(t.size()));
        // A position inside a character stands for the character's start.
        std::vector<int> start(t.size() + 1);
        for (std::size_t k = 0; k <= t.size(); ++k)
            start[k] =
                k < t.size() && (static_cast<unsigned char>(t[k]) & 0xC0) == 0x80 ? start[k - 1] : int(k);
        for (std::size_t p = 0; p <= t.size(); p += 5) {
            SendMessage(e, EM_SETSEL, WPARAM(p), LPARAM(p));
            ASSERT_EQ(Sel(e), std::make_pair(start[p], start[p])) << p;
        }
        std::vector<LRESULT> lines{0};
        for (std::size_t k = 0; k < t.size(); ++k)
            if (t[k] == '\n' || (t[k] == '\r' && !(k + 1 < t.size() && t[k + 1] == '\n')))
                lines.push_back(LRESULT(k + 1));
        ASSERT_EQ(SendMessage(e, EM_GETLINECOUNT, 0, 0), LRESULT(lines.size()));
        for (std::size_t i = 0; i < lines.size(); ++i)
            EXPECT_EQ(SendMessage(e, EM_LINEINDEX, WPARAM(i), 0), lines[i]) << i;
        const bool open = !t.empty() && (t.back() == '\r' || t.back() == '\n');
        EXPECT_EQ(SendMessage(e, EditHardLineMessage(), WPARAM(-1), 0),
                  t.empty() ? 0 : LRESULT(lines.size() - (open ? 1 : 0)));
    };
    check(text);
    struct Edit {
        std::size_t From, To;
        const char* With;
    } edits[] = {
        {1000, 1000, "x\r"},          // between a CR and its LF: two lone CRs, an LF
        {1001, 1001, "\n"},           // x CR LF
        {1000, 1003, ""},             // the first CR and the last LF meet again as one break
        {40, 3000, "\xE7\x8D\x8E\n"}, // most of the text, marks and all
        {0, 0, "\r\n"},
    };
    for (const Edit& ed : edits) {
        auto boundary = [&](std::size_t k) {
            k = std::min(k, text.size());
            while (k > 0 && k < text.size() && (static_cast<unsigned char>(text[k]) & 0xC0) == 0x80)
                --k;
            return k;
        };
        std::size_t from = boundary(ed.From), to = boundary(ed.To);
        SendMessage(e, EM_SETSEL, WPARAM(from), LPARAM(to));
        SendMessage(e, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(ed.With));
        text.replace(from, to - from, ed.With);
        check(text);
    }
    text += "end\r\n";
    SendMessage(e, EM_SETSEL, WPARAM(GetWindowTextLength(e)), LPARAM(GetWindowTextLength(e)));
    SendMessage(e, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>("end\r\n"));
    check(text);
    SendMessage(e, WM_UNDO, 0, 0);
    check(text.substr(0, text.size() - 5));
    SetWindowText(e, "");
    check("");
}

TEST_F(EditTest, TypingAsciiAndChineseGivesTextBytePositionsAndOneChangePerCharacter)
{
    HWND e = Edit();
    Type(u"ab");
    Type(u"獎品");
    EXPECT_EQ(Text(e), "ab獎品");
    EXPECT_EQ(Sel(e), std::make_pair(8, 8)); // 2 ASCII bytes + 2 × 3 bytes
    EXPECT_EQ(GetWindowTextLength(e), 8);
    // Each character: EN_UPDATE then EN_CHANGE, from the edit's id.
    std::vector<WORD> expected;
    for (int i = 0; i < 4; ++i) {
        expected.push_back(EN_UPDATE);
        expected.push_back(EN_CHANGE);
    }
    EXPECT_EQ(Codes(e), expected);
    EXPECT_EQ(Notes(e).front().Id, 100);
    EXPECT_TRUE(SendMessage(e, EM_GETMODIFY, 0, 0));

    // Selecting the Chinese word with Shift+Left twice covers its six bytes.
    Press(VK_LEFT, true);
    Press(VK_LEFT, true);
    EXPECT_EQ(Sel(e), std::make_pair(2, 8));
    Type(u"x");
    EXPECT_EQ(Text(e), "abx");
}

TEST_F(EditTest, UnicodeWindowCountsUtf16UnitsAndTakesWideStrings)
{
    HWND e = Edit("a獎品");
    OriginalEditProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(e, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&WideSubclass)));
    ASSERT_TRUE(IsWindowUnicode(e));
    SendMessageW(e, EM_SETSEL, 0, -1);
    EXPECT_EQ(Sel(e), std::make_pair(0, 3));
    EXPECT_EQ(GetWindowTextLengthW(e), 3);
    EXPECT_EQ(GetWindowTextLength(e), 7); // the ANSI caller still gets the UTF-8 bytes
    SendMessageW(e, EM_SETSEL, 1, 2);
    SendMessageW(e, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(u"抽"));
    EXPECT_EQ(WideText(e), u"a抽品");
    EXPECT_EQ(Sel(e), std::make_pair(2, 2));
    // A character outside the basic plane is two units, never split by a position.
    SendMessageW(e, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(u"x\U0001F389y"));
    SendMessageW(e, EM_SETSEL, 2, 2); // inside the pair: moved to its start
    EXPECT_EQ(Sel(e), std::make_pair(1, 1));
    Press(VK_RIGHT);
    EXPECT_EQ(Sel(e), std::make_pair(3, 3));
    Press(VK_BACK);
    EXPECT_EQ(WideText(e), u"xy");
}

TEST_F(EditTest, SetSelHandlesReversedRemovedAndOutOfRangePositions)
{
    HWND e = Edit("a獎b"); // bytes: a=0, 獎=1..3, b=4, end=5
    struct Case {
        int Start, End;
        std::pair<int, int> Expected;
    } cases[] = {
        {0, -1, {0, 5}},  // select all
        {4, 1, {1, 4}},   // reversed: reported in order
        {2, 2, {1, 1}},   // inside a character: its start
        {3, 99, {1, 5}},  // beyond the end: clamped
        {99, 99, {5, 5}}, // the grid's "start = length, length 1"
    };
    for (const Case& c : cases) {
        SendMessage(e, EM_SETSEL, WPARAM(c.Start), LPARAM(c.End));
        EXPECT_EQ(Sel(e), c.Expected) << c.Start << ".." << c.End;
    }
    SendMessage(e, EM_SETSEL, 1, 4);
    SendMessage(e, EM_SETSEL, WPARAM(-1), 0); // removes the selection, keeps the caret
    EXPECT_EQ(Sel(e), std::make_pair(4, 4));

    // A reversed selection keeps the caret at the smaller end: Shift+Right shrinks it from there.
    SendMessage(e, EM_SETSEL, 5, 1);
    Press(VK_RIGHT, true);
    EXPECT_EQ(Sel(e), std::make_pair(4, 5));
}

TEST_F(EditTest, KeysMoveDeleteAndSelect)
{
    HWND e = Edit("one two three");
    SendMessage(e, EM_SETSEL, 13, 13);
    Press(VK_LEFT, false, true); // word left
    EXPECT_EQ(Sel(e), std::make_pair(8, 8));
    Press(VK_LEFT, true, true);
    EXPECT_EQ(Sel(e), std::make_pair(4, 8));
    Press(VK_DELETE);
    EXPECT_EQ(Text(e), "one three");
    Press(VK_HOME);
    Press(VK_DELETE);
    EXPECT_EQ(Text(e), "ne three");
    Press(VK_END, true);
    EXPECT_EQ(Sel(e), std::make_pair(0, 8));
    Press(VK_RIGHT); // collapses to the selection's end
    EXPECT_EQ(Sel(e), std::make_pair(8, 8));
    Press(VK_BACK);
    EXPECT_EQ(Text(e), "ne thre");
    // Up and Down move like Left and Right in a single-line edit.
    Press(VK_UP);
    EXPECT_EQ(Sel(e), std::make_pair(6, 6));
}

TEST_F(EditTest, ClipboardGoesThroughMessagesTheEditSendsToItself)
{
    HWND e = Edit("prize 獎品");
    OriginalEditProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtr(e, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&RecordingSubclass)));
    ClipboardMessages.clear();
    BlockPaste = false;

    SendMessage(e, EM_SETSEL, 6, 12); // 獎品
    Press('C', false, true);          // Ctrl+C → WM_CHAR 3 → WM_COPY
    EXPECT_EQ(ClipboardUtf8(), "獎品");
    Press('X', false, true);
    EXPECT_EQ(Text(e), "prize ");
    Press(VK_HOME);
    Press('V', false, true);
    EXPECT_EQ(Text(e), "獎品prize ");
    EXPECT_EQ(Sel(e), std::make_pair(6, 6));
    Press(VK_INSERT, false, true); // Ctrl+Insert: copy (nothing selected: clipboard kept)
    Press(VK_INSERT, true);        // Shift+Insert: paste
    EXPECT_EQ(Text(e), "獎品獎品prize ");
    SendMessage(e, EM_SETSEL, 0, 6);
    Press(VK_DELETE, true); // Shift+Delete: cut
    EXPECT_EQ(Text(e), "獎品prize ");
    EXPECT_EQ(ClipboardMessages, (std::vector<UINT>{WM_COPY, WM_CUT, WM_PASTE, WM_COPY, WM_PASTE, WM_CUT}));

    // A program that refuses WM_PASTE keeps every way of pasting out.
    BlockPaste = true;
    Press('V', false, true);
    Press(VK_INSERT, true);
    EXPECT_EQ(Text(e), "獎品prize ");

    // Pasting several lines into a single-line edit keeps the first line.
    BlockPaste = false;
    SetClipboardUtf8("first\r\nsecond");
    SendMessage(e, EM_SETSEL, 0, -1);
    Press('V', false, true);
    EXPECT_EQ(Text(e), "first");
    // Ctrl+Z undoes the paste.
    Press('Z', false, true);
    EXPECT_EQ(Text(e), "獎品prize ");
}

TEST_F(EditTest, ReadOnlyPasswordAndLimit)
{
    HWND e = Edit("fixed", ES_READONLY);
    Type(u"x");
    Press(VK_BACK);
    SendMessage(e, EM_SETSEL, 0, -1);
    Press('X', false, true);
    EXPECT_EQ(Text(e), "fixed");
    Press('C', false, true); // copying is allowed
    EXPECT_EQ(ClipboardUtf8(), "fixed");
    SendMessage(e, EM_SETREADONLY, FALSE, 0);
    EXPECT_FALSE(GetWindowLong(e, GWL_STYLE) & ES_READONLY);
    Type(u"!");
    EXPECT_EQ(Text(e), "!");

    HWND p = Make("EDIT", "secret", ES_PASSWORD | ES_AUTOHSCROLL, 10, 40, 200, 22, 101);
    EXPECT_EQ(SendMessage(p, EM_GETPASSWORDCHAR, 0, 0), '*');
    SetFocus(p);
    SendMessage(p, EM_SETSEL, 0, -1);
    Press('C', false, true); // a password is never copied
    Press('X', false, true);
    EXPECT_EQ(ClipboardUtf8(), "fixed");
    EXPECT_EQ(Text(p), "secret");

    // The limit counts the window's units (bytes here); user input beyond it is cut and reported,
    // text set by the program is not limited.
    HWND l = Make("EDIT", "", ES_AUTOHSCROLL, 10, 70, 200, 22, 102);
    SetFocus(l);
    SendMessage(l, EM_LIMITTEXT, 7, 0);
    Log().clear();
    Type(u"ab獎品");
    EXPECT_EQ(Text(l), "ab獎");
    auto codes = Codes(l);
    EXPECT_EQ(std::count(codes.begin(), codes.end(), EN_MAXTEXT), 1);
    SetWindowText(l, "0123456789");
    EXPECT_EQ(Text(l), "0123456789");
    EXPECT_EQ(SendMessage(l, EM_GETLIMITTEXT, 0, 0), 7);
}

TEST_F(EditTest, StylesFilterAndConvertTypedCharacters)
{
    struct Case {
        DWORD Style;
        std::u16string Typed;
        std::string Expected;
    } cases[] = {
        {ES_NUMBER, u"1a2-3", "123"},
        {ES_UPPERCASE, u"abC獎", "ABC獎"},
        {ES_UPPERCASE, u"\u00DF\u00E9\u03C9", "SS\u00C9\u03A9"}, // ß becomes SS
        {ES_LOWERCASE, u"AbC", "abc"},
        {ES_LOWERCASE, u"\u00C9\u03A9", "\u00E9\u03C9"},
        {0, u"a\tb\rc", "abc"}, // control characters do nothing in a single-line edit
    };
    int id = 200;
    for (const Case& c : cases) {
        HWND e = Make("EDIT", "", c.Style | ES_AUTOHSCROLL, 10, 100, 200, 22, id++);
        SetFocus(e);
        Type(c.Typed);
        EXPECT_EQ(Text(e), c.Expected) << c.Style;
    }
}

TEST_F(EditTest, ProgrammaticTextNotifiesOnlyForASingleLineEditOfItsOwn)
{
    HWND single = Edit("x");
    HWND multi = Make("EDIT", "", ES_MULTILINE | ES_WANTRETURN, 10, 40, 200, 80, 101);
    Log().clear();
    SetWindowText(single, "set");
    SetWindowText(multi, "set");
    EXPECT_EQ(Codes(single), (std::vector<WORD>{EN_UPDATE, EN_CHANGE}));
    EXPECT_TRUE(Codes(multi).empty());
    // Setting text clears the modified flag; typing sets it.
    EXPECT_FALSE(SendMessage(single, EM_GETMODIFY, 0, 0));
    SetFocus(multi);
    Log().clear();
    Type(u"!");
    EXPECT_EQ(Codes(multi), (std::vector<WORD>{EN_UPDATE, EN_CHANGE})); // typing always notifies
    EXPECT_TRUE(SendMessage(multi, EM_GETMODIFY, 0, 0));
    SendMessage(multi, EM_SETMODIFY, FALSE, 0);
    EXPECT_FALSE(SendMessage(multi, EM_GETMODIFY, 0, 0));
}

TEST_F(EditTest, UndoRestoresTheTextBeforeTheLastEditAndRedoes)
{
    HWND e = Edit("base");
    SendMessage(e, EM_SETSEL, 4, 4);
    Type(u" 獎品"); // typing in a row is one step
    EXPECT_TRUE(SendMessage(e, EM_CANUNDO, 0, 0));
    Press('Z', false, true);
    EXPECT_EQ(Text(e), "base");
    Press('Z', false, true);
    EXPECT_EQ(Text(e), "base 獎品");
    SendMessage(e, EM_EMPTYUNDOBUFFER, 0, 0);
    EXPECT_FALSE(SendMessage(e, EM_UNDO, 0, 0));
    SetWindowText(e, "new");
    EXPECT_FALSE(SendMessage(e, EM_CANUNDO, 0, 0));
}

TEST_F(EditTest, MultiLineEditBreaksLinesWithCrLfAndMovesBetweenLines)
{
    HWND e = Edit("", ES_MULTILINE | ES_WANTRETURN | ES_AUTOVSCROLL | WS_VSCROLL, 200, 80);
    EXPECT_EQ(SendMessage(e, WM_GETDLGCODE, 0, 0) & DLGC_WANTALLKEYS, DLGC_WANTALLKEYS);
    Type(u"first");
    Press(VK_RETURN);
    Type(u"第二");
    EXPECT_EQ(Text(e), "first\r\n第二");
    EXPECT_EQ(SendMessage(e, EM_GETLINECOUNT, 0, 0), 2);
    EXPECT_EQ(SendMessage(e, EM_LINEINDEX, 1, 0), 7);
    EXPECT_EQ(SendMessage(e, EM_LINELENGTH, 7, 0), 6);
    EXPECT_EQ(SendMessage(e, EM_LINEFROMCHAR, 8, 0), 1);
    char line[16] = {};
    *reinterpret_cast<WORD*>(line) = sizeof line;
    EXPECT_EQ(SendMessage(e, EM_GETLINE, 0, reinterpret_cast<LPARAM>(line)), 5);
    EXPECT_EQ(std::string(line, 5), "first");
    Press(VK_HOME);
    Press(VK_UP);
    EXPECT_EQ(Sel(e), std::make_pair(0, 0));
    Press(VK_END, false, true);
    EXPECT_EQ(Sel(e), std::make_pair(13, 13));
    Press(VK_BACK);
    Press(VK_BACK);
    Press(VK_BACK); // the line break goes as one
    EXPECT_EQ(Text(e), "first");
    // Many lines scroll the first visible line with the caret.
    for (int i = 0; i < 12; ++i) {
        Press(VK_RETURN);
        Type(u"x");
    }
    EXPECT_GT(SendMessage(e, EM_GETFIRSTVISIBLELINE, 0, 0), 0);
    SCROLLINFO si;
    si.fMask = SIF_ALL;
    ASSERT_TRUE(GetScrollInfo(e, SB_VERT, &si));
    EXPECT_EQ(si.nMax, 12);
    EXPECT_EQ(si.nPos, SendMessage(e, EM_GETFIRSTVISIBLELINE, 0, 0));
}

TEST_F(EditTest, MousePlacesTheCaretDragsASelectionAndDoubleClickSelectsAWord)
{
    HWND e = Edit("alpha beta gamma");
    LRESULT p6 = SendMessage(e, EM_POSFROMCHAR, 6, 0); // "b" of beta
    int x6 = SHORT(LOWORD(p6)), y = SHORT(HIWORD(p6)) + 5;
    Click(e, x6, y);
    EXPECT_EQ(Sel(e), std::make_pair(6, 6));
    int x10 = SHORT(LOWORD(SendMessage(e, EM_POSFROMCHAR, 10, 0)));
    Advance(1000);
    MouseDown(e, x6, y);
    MoveTo(e, x10, y);
    MouseUp(e, x10, y);
    EXPECT_EQ(Sel(e), std::make_pair(6, 10));
    DoubleClick(e, SHORT(LOWORD(SendMessage(e, EM_POSFROMCHAR, 13, 0))), y);
    EXPECT_EQ(Sel(e), std::make_pair(11, 16));

    // Character and position agree both ways; the end and points outside have no answer.
    for (int i : {0, 3, 6, 15}) {
        LRESULT pos = SendMessage(e, EM_POSFROMCHAR, WPARAM(i), 0);
        LRESULT ch =
            SendMessage(e, EM_CHARFROMPOS, 0, MAKELPARAM(SHORT(LOWORD(pos)) + 1, SHORT(HIWORD(pos)) + 2));
        EXPECT_EQ(LOWORD(ch), i);
    }
    EXPECT_EQ(SendMessage(e, EM_POSFROMCHAR, 16, 0), -1);
    EXPECT_EQ(SendMessage(e, EM_CHARFROMPOS, 0, MAKELPARAM(-5, 3)), -1);
    LRESULT right = SendMessage(e, EM_CHARFROMPOS, 0, MAKELPARAM(190, 5));
    EXPECT_EQ(LOWORD(right), 16);
}

TEST_F(EditTest, FormattingRectangleBoundsTextAndHitTesting)
{
    HWND e = Edit("", ES_MULTILINE | ES_AUTOHSCROLL, 200, 22);
    RECT fmt{2, 0, 120, 18};
    SendMessage(e, EM_SETRECTNP, 0, reinterpret_cast<LPARAM>(&fmt));
    RECT got{};
    SendMessage(e, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&got));
    EXPECT_TRUE(EqualRect(&got, &fmt));
    Type(u"WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW");
    Paint();
    // Nothing is drawn right of the rectangle: the window colour stays there.
    COLORREF window = GetSysColor(COLOR_WINDOW);
    for (int x = 125; x < 190; x += 7)
        EXPECT_EQ(Pixel(e, x, 8), window) << x;
    // Something is drawn inside it.
    bool inked = false;
    for (int x = 3; x < 118 && !inked; ++x)
        for (int yy = 1; yy < 16 && !inked; ++yy)
            inked = Pixel(e, x, yy) != window;
    EXPECT_TRUE(inked);
    // An inverted rectangle is accepted.
    RECT inverted{100, 10, 20, 2};
    SendMessage(e, EM_SETRECTNP, 0, reinterpret_cast<LPARAM>(&inverted));
    Type(u"x");
    Paint();
    EXPECT_NE(Text(e).find('x'), std::string::npos);
}

TEST_F(EditTest, SelectionShowsInHighlightColoursOnlyWhileFocused)
{
    HWND e = Edit("highlight me");
    SendMessage(e, EM_SETSEL, 0, -1);
    Paint();
    COLORREF hi = GetSysColor(COLOR_HIGHLIGHT);
    EXPECT_EQ(Pixel(e, 3, 1), hi);
    HWND other = Make("EDIT", "", 0, 10, 60, 100, 22, 101);
    SetFocus(other);
    Paint();
    EXPECT_NE(Pixel(e, 3, 1), hi);
}

} // namespace

namespace {

TEST_F(EditTest, VeryLongPastedTextWrapsAndHitTestsWithoutStalling)
{
    // 200 000 characters in one line: work must grow with the length, not with its square.
    std::string line;
    for (int i = 0; i < 25000; ++i)
        line += "獎品 ab ";
    SetClipboardUtf8(line);
    HWND memo = Edit("", ES_MULTILINE, 200, 80);
    Press('V', false, true);
    EXPECT_EQ(SendMessage(memo, WM_GETTEXTLENGTH, 0, 0), LRESULT(line.size()));
    EXPECT_GT(SendMessage(memo, EM_GETLINECOUNT, 0, 0), 5000);
    HWND single = Make("EDIT", "", ES_AUTOHSCROLL, 10, 100, 200, 22, 101);
    SetFocus(single);
    Press('V', false, true);
    Press(VK_HOME);
    Click(single, 100, 8);
    DWORD a = 0, b = 0;
    SendMessage(single, EM_GETSEL, reinterpret_cast<WPARAM>(&a), reinterpret_cast<LPARAM>(&b));
    EXPECT_GT(a, 0u);
    EXPECT_LT(a, 100u);
}

// A long line shows, wherever it is scrolled to, its characters where the caret positions put
// them: the same repeated words look the same at two places of the line, and the caret's
// character starts where its ink does.
TEST_F(EditTest, LongLineDrawsTheCharactersWhereTheCaretPositionsAre)
{
    std::string line;
    for (int i = 0; i < 3000; ++i)
        line += "draw ";
    HWND e = Edit("", ES_AUTOHSCROLL);
    SetWindowText(e, line.c_str());
    SendMessage(e, EM_SETSEL, 0, 0); // no selection: only the text is drawn
    RECT client{};
    GetClientRect(e, &client);
    auto shown = [&](int at) {
        SendMessage(e, EM_SETSEL, WPARAM(at), LPARAM(at));
        InvalidateRect(e, nullptr, TRUE);
        Paint();
        std::vector<COLORREF> pixels;
        for (int y = 0; y < client.Bottom; ++y)
            for (int x = 0; x < client.Right; ++x)
                pixels.push_back(Pixel(e, x, y));
        return pixels;
    };
    const std::vector<COLORREF> early = shown(5 * 1000);
    const COLORREF back = Pixel(e, 0, 0);
    EXPECT_TRUE(std::any_of(early.begin(), early.end(), [&](COLORREF c) { return c != back; }))
        << "nothing drawn";
    EXPECT_TRUE(shown(5 * 2500) == early);
    // The ink of the caret's "d" starts at its position.
    const int x = GET_X_LPARAM(SendMessage(e, EM_POSFROMCHAR, WPARAM(5 * 2500), 0));
    ASSERT_GT(x, 2);
    ASSERT_LT(x, client.Right - 10);
    auto inkIn = [&](int from, int to) {
        for (int px = from; px < to; ++px)
            for (int y = 0; y < client.Bottom; ++y)
                if (Pixel(e, px, y) != back)
                    return true;
        return false;
    };
    EXPECT_FALSE(inkIn(x - 2, x)) << "a space comes before the word";
    EXPECT_TRUE(inkIn(x, x + 4));
    DestroyWindow(e);
}

// A small buffer takes the whole characters that fit, a pair of surrogates as one, and never half
// of one, however long the text behind them.
TEST_F(EditTest, TextIntoASmallBufferStopsAtAWholeCharacter)
{
    std::string text = "獎😀ab";
    text.append(100000, 'x');
    HWND e = Edit();
    SetWindowText(e, text.c_str());
    const struct {
        int Capacity;
        const char* Got;
    } Cases[] = {{1, ""}, {3, ""}, {4, "獎"}, {7, "獎"}, {8, "獎😀"}, {9, "獎😀a"}, {11, "獎😀abx"}};
    for (const auto& c : Cases) {
        char buf[16];
        std::memset(buf, '#', sizeof buf);
        const LRESULT n = SendMessage(e, WM_GETTEXT, WPARAM(c.Capacity), reinterpret_cast<LPARAM>(buf));
        EXPECT_EQ(n, LRESULT(std::strlen(c.Got))) << c.Capacity;
        EXPECT_STREQ(buf, c.Got) << c.Capacity;
    }
    DestroyWindow(e);
}

// The clipboard keys of the edit and the rich edit: one key map, the desktop's convention, the
// same in both controls.
class EditKeysTest : public ControlTest {
protected:
    void SetUp() override
    {
        ControlTest::SetUp();
        RegisterRichEditClass();
    }
};

TEST_F(EditKeysTest, ClipboardKeysActTheSameInTheEditAndTheRichEdit)
{
    struct Case {
        const char* Keys;
        UINT Key;
        bool Shift, Ctrl;
        const char* Text;      // "abcdef" with "abc" selected, "XY" on the clipboard
        const char* Clipboard; // after the key
    };
    const Case Cases[] = {
        {"Ctrl+Insert", VK_INSERT, false, true, "abcdef", "abc"},
        {"Shift+Insert", VK_INSERT, true, false, "XYdef", "XY"},
        {"Shift+Delete", VK_DELETE, true, false, "def", "abc"},
        {"Ctrl+Shift+Insert", VK_INSERT, true, true, "abcdef", "XY"},
        {"Ctrl+C", 'C', false, true, "abcdef", "abc"},
        {"Ctrl+V", 'V', false, true, "XYdef", "XY"},
        {"Ctrl+X", 'X', false, true, "def", "abc"},
    };
    for (const char* Class : {"EDIT", "RichEdit20A"}) {
        HWND e = Make(Class, "", DWORD(ES_AUTOHSCROLL) | WS_TABSTOP, 10, 10, 200, 22, 100);
        ASSERT_NE(e, nullptr) << Class;
        SetFocus(e);
        for (const Case& C : Cases) {
            SetWindowText(e, "abcdef");
            SendMessage(e, EM_SETSEL, 0, 3);
            SetClipboardUtf8("XY");
            Press(C.Key, C.Shift, C.Ctrl);
            EXPECT_EQ(Text(e), C.Text) << Class << " " << C.Keys;
            EXPECT_EQ(ClipboardUtf8(), C.Clipboard) << Class << " " << C.Keys;
        }
        // Ctrl+A selects the whole text.
        SetWindowText(e, "abcdef");
        SendMessage(e, EM_SETSEL, 2, 2);
        Press('A', false, true);
        DWORD a = 0, b = 0;
        SendMessage(e, EM_GETSEL, reinterpret_cast<WPARAM>(&a), reinterpret_cast<LPARAM>(&b));
        EXPECT_EQ(std::make_pair(a, b), std::make_pair(DWORD(0), DWORD(6))) << Class;
        DestroyWindow(e);
    }
}

} // namespace
