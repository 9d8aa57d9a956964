/*
 * Tests TAcquireImage against two managers: a scripted entry point, installed with
 * SetTwainManager, that records every call and answers from a TScript the test edits, and the
 * SANE-backed manager driving SANE's test device. The scripted tests check call sequences, return
 * codes and the (state, code) pairs delivered to OnTwainError. The SANE tests pass scan options
 * through DRAWMERE_SANE_OPTIONS and drive modal dialogs through idle steps queued before the
 * blocking call. ScriptedEntry is a plain function, so it reaches the fixture's TScript through
 * the global Script pointer, which SetUp sets before installing the entry and TearDown clears.
 */
#include "controls/AcquireImage.h"

#include "controls/SaneManager.h"

#include "platform/forms/Clipbrd.h"
#include "platform/forms/Forms.h"
#include "platform/forms/StdCtrls.h"
#include "platform/rtl/Threads.h"
#include "platform/testing/Commands.h"
#include "platform/testing/Harness.h"
#include "platform/testing/IdleSteps.h"
#include "platform/testing/TempFolder.h"
#include "platform/win/Clipboard.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

// SANE's test device keeps a buffer per scan that it never frees; the backend is kept loaded
// (below) so that the leak checker can name it.
extern "C" const char* __lsan_default_suppressions()
{
    // Returning this string from the LeakSanitizer hook suppresses leaks whose stack passes
    // through that library.
    return "leak:libsane-test.so\n";
}

namespace {

// A scripted data source manager: it records every call and answers as the test set it up.
struct TCall {
    // True when the call named a destination identity, that is, it went to a source rather than to
    // the manager.
    bool ToSource;
    TW_UINT32 DG;
    TW_UINT16 DAT;
    TW_UINT16 Message;
    // The defaulted comparison lets a whole recorded sequence be checked in one EXPECT_EQ.
    bool operator==(const TCall&) const = default;
};

struct TScript {
    std::vector<TCall> Calls;
    std::vector<std::string> Sources{"Scanner A", "Scanner B"};
    // Cursor of the identity enumeration, reset by GETFIRST, GETDEFAULT and USERSELECT.
    std::size_t NextSource = 0;
    TW_UINT16 OpenDsRc = TWRC_SUCCESS;
    TW_UINT16 Condition = 0;
    // What each transfer answers, in turn; a colour per image made.
    std::vector<TW_UINT16> Transfers{TWRC_XFERDONE};
    std::vector<TColor> Colours{0x0000FF};
    std::size_t Transfer = 0;
    // Pending count reported by the ENDXFER after the first transfer; every other one reports 0.
    TW_UINT16 PendingAfterFirst = 0;
    bool PostReady = true;
    // When set, enabling the source posts a close request instead of a ready notice.
    bool CloseRequest = false;
    TW_ONEVALUE SetValue{};
    std::size_t SetSize = 0;
    // Every DIB handed out, so a test can check that the receiver freed one.
    std::vector<HGLOBAL> Made;
};

TScript* Script = nullptr;

UINT ReadyMessage()
{
    // Registered once; the same name always yields the same message number.
    static const UINT Msg = RegisterWindowMessage("scripted source event");
    return Msg;
}

// A 2 × 1 24-bit DIB of one colour.
HGLOBAL MakeDib(TColor Colour)
{
    // Two 24-bit pixels are 6 bytes, padded to a 4-byte row, so 8 bytes follow the header.
    const std::size_t Size = sizeof(BITMAPINFOHEADER) + 8;
    // GHND zeroes the block, so the padding bytes and biCompression (BI_RGB) are zero.
    HGLOBAL Block = GlobalAlloc(GHND, Size);
    auto* Bytes = static_cast<Byte*>(GlobalLock(Block));
    BITMAPINFOHEADER H{};
    H.biSize = sizeof H;
    H.biWidth = 2;
    H.biHeight = 1;
    H.biPlanes = 1;
    H.biBitCount = 24;
    std::memcpy(Bytes, &H, sizeof H);
    for (int X = 0; X < 2; ++X) {
        // DIB pixels are stored blue, green, red, while TColor keeps red in the low byte, so the
        // bytes are taken from the high byte down.
        Bytes[sizeof H + X * 3 + 0] = static_cast<Byte>(Colour >> 16);
        Bytes[sizeof H + X * 3 + 1] = static_cast<Byte>(Colour >> 8);
        Bytes[sizeof H + X * 3 + 2] = static_cast<Byte>(Colour);
    }
    GlobalUnlock(Block);
    return Block;
}

TW_UINT16 ScriptedEntry(pTW_IDENTITY, pTW_IDENTITY Dest, TW_UINT32 DG, TW_UINT16 DAT, TW_UINT16 Message,
                        TW_MEMREF Data)
{
    TScript& S = *Script;
    // Every call is recorded first, including those answered with a failure.
    S.Calls.push_back({Dest != nullptr, DG, DAT, Message});
    if (DAT == DAT_STATUS) {
        static_cast<TW_STATUS*>(Data)->ConditionCode = S.Condition;
        return TWRC_SUCCESS;
    }
    if (DAT == DAT_IDENTITY) {
        auto* Id = static_cast<TW_IDENTITY*>(Data);
        if (Message == MSG_GETFIRST)
            S.NextSource = 0;
        if (Message == MSG_GETFIRST || Message == MSG_GETNEXT || Message == MSG_GETDEFAULT ||
            Message == MSG_USERSELECT) {
            // Both the default query and the user pick answer the first source.
            if (Message == MSG_GETDEFAULT || Message == MSG_USERSELECT)
                S.NextSource = 0;
            if (S.NextSource >= S.Sources.size())
                return S.Sources.empty() && Message == MSG_GETFIRST ? TWRC_FAILURE : TWRC_ENDOFLIST;
            std::memset(Id->ProductName, 0, sizeof Id->ProductName);
            // At most 33 characters are copied; the memset before it supplies the terminator.
            std::strncpy(Id->ProductName, S.Sources[S.NextSource++].c_str(), 33);
            // These give the "1.9" protocol and "2.5" version the first test expects.
            Id->ProtocolMajor = 1;
            Id->ProtocolMinor = 9;
            Id->Version.MajorNum = 2;
            Id->Version.MinorNum = 5;
            return TWRC_SUCCESS;
        }
        if (Message == MSG_OPENDS)
            return S.OpenDsRc;
        return TWRC_SUCCESS;
    }
    if (DAT == DAT_CAPABILITY && Message == MSG_SET) {
        auto* Cap = static_cast<TW_CAPABILITY*>(Data);
        S.SetSize = GlobalSize(static_cast<HGLOBAL>(Cap->hContainer));
        std::memcpy(&S.SetValue, GlobalLock(static_cast<HGLOBAL>(Cap->hContainer)), sizeof(TW_ONEVALUE));
        GlobalUnlock(static_cast<HGLOBAL>(Cap->hContainer));
        return TWRC_SUCCESS;
    }
    if (DAT == DAT_USERINTERFACE && Message == MSG_ENABLEDS) {
        // The notice goes to this thread's queue; the library's event loop passes it back through
        // DAT_EVENT below.
        if (S.PostReady)
            PostThreadMessage(GetCurrentThreadId(), ReadyMessage(),
                              S.CloseRequest ? MSG_CLOSEDSREQ : MSG_XFERREADY, 0);
        return TWRC_SUCCESS;
    }
    if (DAT == DAT_EVENT) {
        auto* Event = static_cast<TW_EVENT*>(Data);
        auto* Msg = static_cast<MSG*>(Event->pEvent);
        if (Msg->message != ReadyMessage())
            return TWRC_NOTDSEVENT;
        // wParam carries the message the source wants delivered.
        Event->TWMessage = static_cast<TW_UINT16>(Msg->wParam);
        return TWRC_DSEVENT;
    }
    if (DAT == DAT_IMAGENATIVEXFER) {
        TW_UINT16 Rc = S.Transfers[std::min(S.Transfer, S.Transfers.size() - 1)];
        TColor Colour = S.Colours[std::min(S.Transfer, S.Colours.size() - 1)];
        ++S.Transfer;
        // Only a finished transfer hands out a DIB.
        if (Rc == TWRC_XFERDONE) {
            *static_cast<HGLOBAL*>(Data) = MakeDib(Colour);
            S.Made.push_back(*static_cast<HGLOBAL*>(Data));
        }
        return Rc;
    }
    if (DAT == DAT_PENDINGXFERS) {
        auto* P = static_cast<TW_PENDINGXFERS*>(Data);
        // With PendingAfterFirst 1, the first ENDXFER reports one more image and every later one
        // reports none.
        P->Count = Message == MSG_ENDXFER && S.Transfer == 1 ? S.PendingAfterFirst : 0;
        return TWRC_SUCCESS;
    }
    return TWRC_SUCCESS;
}

class AcquireImageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        uitest::Start();
        // Script is set before the entry is installed, so no call goes unrecorded.
        Script = &S;
        SetTwainManager(ScriptedEntry);
        Acquire = New<TAcquireImage>(nullptr);
        Acquire->OnTwainError = [this](TObject*, Integer State, Integer Error) {
            Events.push_back({State, Error});
        };
    }
    void TearDown() override
    {
        Acquire->Free();
        ResetTwainManager();
        Script = nullptr;
    }
    void Open()
    {
        ASSERT_TRUE(Acquire->LoadTwainModule());
        ASSERT_EQ(0, Acquire->OpenSourceManager());
    }

    TScript S;
    TAcquireImage* Acquire = nullptr;
    std::vector<std::pair<Integer, Integer>> Events;
};

TEST_F(AcquireImageTest, AcquiresABitmapThroughTheWholeSequence)
{
    Open();
    ASSERT_EQ(0, Acquire->SelectSource("Scanner B"));
    EXPECT_EQ("Scanner B", Acquire->GetSourceInfo().ProductName);
    EXPECT_EQ("1.9", Acquire->GetSourceInfo().ProtocolVersion);
    EXPECT_EQ("2.5", Acquire->GetSourceInfo().Version);
    ASSERT_EQ(0, Acquire->OpenSource());
    EXPECT_EQ(6u, S.SetSize);
    EXPECT_EQ(TWTY_INT16, S.SetValue.ItemType);
    // The value is copied out before the comparison.
    const TW_UINT32 Item = S.SetValue.Item; // packed: not bound by reference
    EXPECT_EQ(0xFFFFu, Item);
    // Cleared so that only the acquisition's calls are compared.
    S.Calls.clear();
    TBitmap* Bitmap = nullptr;
    ASSERT_EQ(0, Acquire->AcquireBmp(Bitmap));
    ASSERT_NE(nullptr, Bitmap);
    EXPECT_EQ(2, Bitmap->Width());
    EXPECT_EQ(0x0000FFu, Bitmap->Canvas()->Pixels(1, 0));
    delete Bitmap;
    // Acquiring a bitmap does not pass through the clipboard.
    EXPECT_FALSE(Clipboard()->HasFormat(CF_DIB));
    const std::vector<TCall> Expected{
        {true, DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS},
        {true, DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT},
        {true, DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET},
        {true, DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER},
        {true, DG_CONTROL, DAT_PENDINGXFERS, MSG_RESET},
    };
    EXPECT_EQ(Expected, S.Calls);
    S.Calls.clear();
    EXPECT_EQ(0, Acquire->CloseTwainSession());
    // Closing disables the source, closes it, then closes the manager.
    const std::vector<TCall> Closing{{true, DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS},
                                     {false, DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS},
                                     {false, DG_CONTROL, DAT_PARENT, MSG_CLOSEDSM}};
    EXPECT_EQ(Closing, S.Calls);
    EXPECT_TRUE(Events.empty());
}

TEST_F(AcquireImageTest, SourcesAreListedAndAnUnknownNameEndsTheList)
{
    Open();
    TStringList* List = nullptr;
    Acquire->GetSources(List);
    ASSERT_NE(nullptr, List);
    EXPECT_EQ(2, List->Count());
    EXPECT_EQ("Scanner B", List->Strings(1));
    delete List;
    // An unknown name returns the end-of-list code and reports it with state 3.
    EXPECT_EQ(TWRC_ENDOFLIST, Acquire->SelectSource("Scanner Z"));
    EXPECT_EQ((std::vector<std::pair<Integer, Integer>>{{3, TWRC_ENDOFLIST}}), Events);
    // The default query restarts the scripted list, so the first source answers.
    EXPECT_EQ("Scanner A", Acquire->GetSource(true));
    // A failing first query gives no list, with or without a listener.
    S.Sources.clear();
    S.Condition = 0;
    Acquire->OnTwainError = nullptr;
    Acquire->GetSources(List);
    EXPECT_EQ(nullptr, List);
}

TEST_F(AcquireImageTest, CancelFailureAndCloseRequestAreReportedAsCodes)
{
    Open();
    ASSERT_EQ(0, Acquire->SelectSource("Scanner A"));
    ASSERT_EQ(0, Acquire->OpenSource());
    S.Transfers = {TWRC_CANCEL};
    // Preset to a non-null value so the test can see the call clear it.
    HGLOBAL hDIB = reinterpret_cast<HGLOBAL>(1);
    EXPECT_EQ(TWRC_CANCEL, Acquire->AcquirehDIB(hDIB));
    EXPECT_EQ(nullptr, hDIB);
    EXPECT_EQ((std::pair<Integer, Integer>{7, TWRC_CANCEL}), Events.back());
    S.Transfer = 0;
    EXPECT_EQ(1, Acquire->AcquireToClipboard());
    // The source asks to be closed.
    S.CloseRequest = true;
    EXPECT_EQ(TWRC_CANCEL, Acquire->AcquirehDIB(hDIB));
    // A failure whose status carries condition code 4.
    S.OpenDsRc = TWRC_FAILURE;
    S.Condition = TWCC_MAXCONNECTIONS;
    // The failure's condition code is added to 32768: 32768 + 4 = 32772.
    EXPECT_EQ(32772, Acquire->OpenSource());
    EXPECT_EQ((std::pair<Integer, Integer>{4, 32772}), Events.back());
    S.Condition = 0;
    // A failure with condition code 0 comes back as 1.
    EXPECT_EQ(1, Acquire->OpenSource());
}

TEST_F(AcquireImageTest, ALaterPendingImageReplacesTheFirstAndJpegTakesIt)
{
    Open();
    ASSERT_EQ(0, Acquire->SelectSource(""));
    ASSERT_EQ(0, Acquire->OpenSource());
    S.Transfers = {TWRC_XFERDONE, TWRC_XFERDONE};
    S.Colours = {0x0000FF, 0x00FF00};
    // The first ENDXFER reports one more image pending, so a second transfer follows.
    S.PendingAfterFirst = 1;
    // The second image comes from a second ready notice.
    PostThreadMessage(GetCurrentThreadId(), ReadyMessage(), MSG_XFERREADY, 0);
    TJPEGImage* Jpeg = nullptr;
    ASSERT_EQ(0, Acquire->AcquireJpg(Jpeg, 75));
    ASSERT_NE(nullptr, Jpeg);
    EXPECT_EQ(2, Jpeg->Width());
    EXPECT_EQ(75, Jpeg->CompressionQuality());
    TColor Pixel = Jpeg->Bitmap()->Canvas()->Pixels(0, 0);
    // JPEG is lossy, so the colour is checked by thresholds: green in bits 8–15 high, red in the
    // low byte low.
    EXPECT_GT((Pixel >> 8) & 0xFF, 0xC0u); // green, the second image
    EXPECT_LT(Pixel & 0xFF, 0x40u);
    delete Jpeg;
    EXPECT_EQ(2u, S.Made.size());
    // GlobalSize returns 0 for a handle that no longer refers to a block.
    EXPECT_EQ(GlobalSize(S.Made[0]), 0u); // the first block was freed
}

TEST_F(AcquireImageTest, AQuitWhileWaitingEndsAsCancelAndReachesTheApplication)
{
    Open();
    ASSERT_EQ(0, Acquire->SelectSource(""));
    ASSERT_EQ(0, Acquire->OpenSource());
    // No ready notice is posted, so the acquisition waits in its message loop and meets the quit
    // posted next.
    S.PostReady = false;
    PostQuitMessage(0);
    HGLOBAL hDIB = nullptr;
    EXPECT_EQ(TWRC_CANCEL, Acquire->AcquirehDIB(hDIB));
    MSG Msg{};
    // GetMessage returns FALSE when it takes WM_QUIT.
    EXPECT_FALSE(GetMessage(&Msg, nullptr, 0, 0)); // the quit is there again
}

TEST_F(AcquireImageTest, WithoutAManagerNothingRunsAndNothingIsReported)
{
    // With no manager every call returns 1, reaches no entry point and raises no event.
    SetTwainManager(nullptr);
    EXPECT_FALSE(Acquire->LoadTwainModule());
    HGLOBAL hDIB = nullptr;
    TStringList* List = nullptr;
    EXPECT_EQ(1, Acquire->OpenSourceManager());
    EXPECT_EQ("", Acquire->GetSource(true));
    Acquire->GetSources(List);
    EXPECT_EQ(nullptr, List);
    EXPECT_EQ(1, Acquire->SelectSource("x"));
    EXPECT_EQ(1, Acquire->OpenSource());
    EXPECT_EQ(1, Acquire->AcquirehDIB(hDIB));
    EXPECT_EQ(1, Acquire->CloseTwainSession());
    EXPECT_TRUE(Events.empty());
    EXPECT_TRUE(S.Calls.empty());
    // Identity texts are cut to 33 characters.
    Acquire->SetAppProductName(std::string(50, 'n'));
    EXPECT_EQ(std::string(33, 'n'), Acquire->AppProductName());
}

// SANE's "test" device end to end through the stand-in manager.
class SaneAcquireTest : public ::testing::Test, public uitest::IdleSteps {
protected:
    void SetUp() override
    {
        uitest::Start();
        // The tests in this class run against the default, SANE-backed manager.
        ResetTwainManager();
        // Loaded once per process with RTLD_NODELETE, so the backend stays mapped for the leak
        // suppression.
        static void* const TestBackend =
            dlopen("/usr/lib/x86_64-linux-gnu/sane/libsane-test.so.1", RTLD_NOW | RTLD_NODELETE);
        (void)TestBackend;
        // dll.conf lists only the test backend.
        std::ofstream(Config().File("dll.conf"), std::ios::trunc) << "test\n";
        setenv("SANE_CONFIG_DIR", Config().Path().c_str(), 1);
        Acquire = New<TAcquireImage>(nullptr);
        Acquire->SetSHOWhideUI(false);
        Acquire->OnTwainError = [this](TObject*, Integer State, Integer Error) {
            Events.push_back({State, Error});
        };
        // Queued steps run while a modal dialog waits in its message loop.
        Application->OnIdle = [this](TObject*, bool& Done) { RunNextStep(Done); };
    }
    void TearDown() override
    {
        Application->OnIdle = nullptr;
        // Closing here runs even when a test fails.
        Acquire->CloseTwainSession(); // after a failed test too: SANE is one session a process
        Acquire->Free();
        unsetenv("SANE_CONFIG_DIR");
        // Cleared so the next test does not inherit the options.
        unsetenv("DRAWMERE_SANE_OPTIONS");
    }
    // Opens the manager; false (the test skipped) when SANE's test device is not there.
    bool OpenManager()
    {
        // EXPECT rather than ASSERT because the function returns a value.
        EXPECT_TRUE(Acquire->LoadTwainModule());
        EXPECT_EQ(0, Acquire->OpenSourceManager());
        TStringList* List = nullptr;
        Acquire->GetSources(List);
        std::unique_ptr<TStringList> Owned(List);
        // When the test device is missing the session is closed and the test skipped.
        if (!List || List->IndexOf("test:0") < 0) {
            Acquire->CloseTwainSession();
            uitest::SkipMissing("SANE's test device cannot be opened (libsane1 with its test backend)");
            return false;
        }
        return true;
    }
    // The control named Name on the modal form in front, which must be Form.
    template <class T> static T* On(const char* Form, const char* Name)
    {
        // The front form is checked by name; a wrong form is a failure and its control is still
        // looked up.
        TCustomForm* F = ::Screen->ActiveForm();
        EXPECT_TRUE(F && F->Name() == Form) << "expected " << Form;
        return F ? dynamic_cast<T*>(F->FindComponent(Name)) : nullptr;
    }
    static void Press(const char* Form, const char* Button)
    {
        if (auto* B = On<TButton>(Form, Button))
            uitest::Click(B->Handle(), 5, 5);
        else
            ADD_FAILURE() << "no button " << Button;
    }
    // SANE takes its configuration folder once per process: one folder serves every test.
    static uitest::TempFolder& Config()
    {
        // A function-local static is created once and shared by every test.
        static uitest::TempFolder Folder{"sane-config"};
        return Folder;
    }
    TAcquireImage* Acquire = nullptr;
    std::vector<std::pair<Integer, Integer>> Events;
};

TEST_F(SaneAcquireTest, TheTestDeviceGivesAPicture)
{
    ASSERT_TRUE(Acquire->LoadTwainModule());
    ASSERT_EQ(0, Acquire->OpenSourceManager());
    TStringList* List = nullptr;
    Acquire->GetSources(List);
    std::unique_ptr<TStringList> Owned(List);
    if (!List || List->IndexOf("test:0") < 0) {
        Acquire->CloseTwainSession();
        return uitest::SkipMissing("SANE's test device cannot be opened (libsane1 with its test backend)");
    }
    ASSERT_EQ(0, Acquire->SelectSource("test:0"));
    ASSERT_EQ(0, Acquire->OpenSource());
    struct Case {
        const char* Options;
        TColor Expected;
    } Cases[] = {
        {"mode=Gray;depth=8;resolution=25;test-picture=Solid white", 0xFFFFFF},
        {"mode=Gray;depth=8;resolution=25;test-picture=Solid black", 0x000000},
        {"mode=Color;depth=8;resolution=25;test-picture=Solid white", 0xFFFFFF},
        {"mode=Gray;depth=1;resolution=25;test-picture=Solid black", 0x000000},
        {"mode=Gray;depth=16;resolution=25;test-picture=Solid white", 0xFFFFFF},
        {"mode=Color;depth=1;resolution=25;test-picture=Solid white", 0xFFFFFF},
        {"mode=Color;depth=1;resolution=25;test-picture=Solid black", 0x000000},
        {"mode=Color;depth=16;resolution=25;test-picture=Solid white", 0xFFFFFF},
        {"mode=Color;three-pass=yes;depth=8;resolution=25;test-picture=Solid white", 0xFFFFFF},
        // Each pass at depth 1 is line art, as a grey page at depth 1 is (a set bit is no light);
        // the device fills its solid pages in three passes with clear bits.
        {"mode=Color;three-pass=yes;depth=1;resolution=25;test-picture=Solid black", 0xFFFFFF},
    };
    for (const Case& C : Cases) {
        // The options are read at each acquisition, so each case sets its own before scanning.
        setenv("DRAWMERE_SANE_OPTIONS", C.Options, 1);
        TBitmap* Bitmap = nullptr;
        ASSERT_EQ(0, Acquire->AcquireBmp(Bitmap)) << C.Options;
        std::unique_ptr<TBitmap> Picture(Bitmap);
        // The device's page is 80 × 100 mm: about 79 × 98 pixels at 25 dpi.
        EXPECT_NEAR(79, Picture->Width(), 2) << C.Options;
        EXPECT_NEAR(98, Picture->Height(), 2) << C.Options;
        EXPECT_EQ(C.Expected, Picture->Canvas()->Pixels(Picture->Width() / 2, Picture->Height() / 2))
            << C.Options;
        TW_IMAGEINFO Info{};
        // The reported image info must match the bitmap's width and the 25 dpi asked for.
        EXPECT_EQ(0, Acquire->GetImageInfo(Info));
        const TW_INT32 InfoWidth = Info.ImageWidth;
        EXPECT_EQ(Picture->Width(), InfoWidth);
        EXPECT_EQ(25, Info.XResolution.Whole);
    }
    EXPECT_EQ(0, Acquire->CloseTwainSession());
}

// The same page in every frame format the device gives is the same picture: in three passes as
// in one at 8 and 16 bits, and a black and white page in line art, grey and colour of every depth,
// in one pass and in three.
TEST_F(SaneAcquireTest, EveryFrameFormatGivesTheSamePicture)
{
    if (!OpenManager())
        return;
    ASSERT_EQ(0, Acquire->SelectSource("test:0"));
    ASSERT_EQ(0, Acquire->OpenSource());
    // Appends resolution=25 to the options and returns every pixel row by row, or nothing when no
    // bitmap came.
    auto Scan = [&](const std::string& Options) {
        setenv("DRAWMERE_SANE_OPTIONS", (Options + ";resolution=25").c_str(), 1);
        TBitmap* Bitmap = nullptr;
        EXPECT_EQ(0, Acquire->AcquireBmp(Bitmap)) << Options;
        std::unique_ptr<TBitmap> Picture(Bitmap);
        std::vector<TColor> Pixels;
        if (Picture)
            for (Integer Y = 0; Y < Picture->Height(); ++Y)
                for (Integer X = 0; X < Picture->Width(); ++X)
                    Pixels.push_back(Picture->Canvas()->Pixels(X, Y));
        return Pixels;
    };
    // The device draws its pattern anew for each depth: each depth is compared with itself. (At
    // depth 1 it draws the pattern's passes as light, not as line art: only its black and white
    // page compares there.)
    for (const char* Depth : {"depth=8", "depth=16"}) {
        const std::string Page = std::string(Depth) + ";test-picture=Color pattern";
        const auto Colour = Scan("mode=Color;" + Page);
        ASSERT_FALSE(Colour.empty());
        // Three passes must give the same pixels as one pass at the same depth.
        EXPECT_TRUE(Colour == Scan("mode=Color;three-pass=yes;" + Page)) << Depth;
    }
    // The 8-bit grey grid is the reference every other format of the grid is compared with.
    const auto Grid = Scan("mode=Gray;depth=8;test-picture=Grid");
    ASSERT_FALSE(Grid.empty());
    EXPECT_TRUE(Grid == Scan("mode=Gray;depth=1;test-picture=Grid"));
    EXPECT_TRUE(Grid == Scan("mode=Color;depth=8;test-picture=Grid"));
    for (const char* Colour : {"mode=Color;depth=1;", "mode=Color;three-pass=yes;depth=1;",
                               "mode=Color;three-pass=yes;depth=8;", "mode=Color;depth=16;"})
        EXPECT_TRUE(Grid == Scan(std::string(Colour) + "test-picture=Grid")) << Colour;
    EXPECT_EQ(0, Acquire->CloseTwainSession());
}

// An empty name asks the person: the selection dialog lists SANE's devices, marks the default and
// takes the one picked; Cancel is TWRC_CANCEL.
TEST_F(SaneAcquireTest, TheSelectionDialogListsTheDevicesAndTakesThePick)
{
    if (!OpenManager())
        return;
    // Makes test:1 the default device, which the dialog must mark.
    setenv("DRAWMERE_SANE_DEVICE", "test:1", 1);
    std::vector<std::string> Listed;
    Integer Marked = -1;
    // Runs once the selection dialog is up: records the list and the mark, then picks the first
    // device.
    Steps.push_back([&] {
        auto* List = On<TListBox>("SaneSelectDialog", "Sources");
        ASSERT_NE(List, nullptr);
        for (Integer I = 0; I < List->Items()->Count(); ++I)
            Listed.push_back(List->Items()->Strings(I));
        Marked = List->ItemIndex();
        List->SetItemIndex(0);
        Press("SaneSelectDialog", "Select");
    });
    EXPECT_EQ(0, Acquire->SelectSource(""));
    unsetenv("DRAWMERE_SANE_DEVICE");
    ASSERT_GE(Listed.size(), 2u);
    // rfind with position 0 returning 0 means the entry starts with that name.
    EXPECT_EQ(0u, Listed[0].rfind("test:0", 0)) << Listed[0];
    EXPECT_EQ(0u, Listed[1].rfind("test:1", 0)) << Listed[1];
    EXPECT_EQ(1, Marked) << "the default device is marked";
    EXPECT_EQ("test:0", Acquire->GetSourceInfo().ProductName);

    // GetSource without the default flag asks too; Cancel gives no source.
    Steps.push_back([&] { Press("SaneSelectDialog", "Cancel"); });
    EXPECT_EQ("", Acquire->GetSource(false));
    // Cancel returns no source and reports state 3 with code 3.
    EXPECT_EQ((std::vector<std::pair<Integer, Integer>>{{3, 3}}), Events);
    EXPECT_TRUE(Steps.empty());
    EXPECT_EQ(0, Acquire->CloseTwainSession());

    // No device at all: no dialog, the failure of an empty list.
    std::ofstream(Config().File("dll.conf"), std::ios::trunc) << "\n";
    Events.clear();
    ASSERT_EQ(0, Acquire->OpenSourceManager());
    // No device gives 32768 plus the no-source condition, and no dialog.
    EXPECT_EQ(32768 + TWCC_NODS, Acquire->SelectSource(""));
    EXPECT_EQ((std::vector<std::pair<Integer, Integer>>{{3, 32768 + TWCC_NODS}}), Events);
    EXPECT_STREQ("no scanner or camera was found", SaneManagerError());
    Acquire->CloseTwainSession();
}

// With its user interface the source asks first: the dialog shows the device's options, Scan
// scans with what it shows, Cancel ends the acquisition with 3, and a value the device cannot
// take keeps the dialog open.
TEST_F(SaneAcquireTest, TheSourceDialogSetsTheOptionsAndScansOrCancels)
{
    if (!OpenManager())
        return;
    ASSERT_EQ(0, Acquire->SelectSource("test:0"));
    ASSERT_EQ(0, Acquire->OpenSource());
    Acquire->SetSHOWhideUI(true);
    setenv("DRAWMERE_SANE_OPTIONS", "test-picture=Solid black;resolution=50", 1);
    std::string ShownResolution;
    bool ErrorShown = false;
    // First step: choose Gray, type an invalid resolution and press Scan, which must bring up an
    // error box.
    Steps.push_back([&] {
        auto* Mode = On<TComboBox>("SaneSourceDialog", "mode");
        auto* Resolution = On<TEdit>("SaneSourceDialog", "resolution");
        ASSERT_NE(Mode, nullptr);
        ASSERT_NE(Resolution, nullptr);
        ShownResolution = Resolution->Text();
        EXPECT_NE(nullptr, On<TEdit>("SaneSourceDialog", "tl_x"));
        EXPECT_NE(nullptr, On<TEdit>("SaneSourceDialog", "br_y"));
        Mode->SetItemIndex(Mode->Items()->IndexOf("Gray"));
        Resolution->SetText("abc");
        Press("SaneSourceDialog", "Scan");
    });
    // Second step: records that a form other than the source dialog is in front, and closes it.
    Steps.push_back([&] {
        // The error box is in front of the dialog.
        TCustomForm* Box = ::Screen->ActiveForm();
        ErrorShown = Box && Box->Name() != "SaneSourceDialog";
        if (Box)
            Box->SetModalResult(mrOk);
    });
    // Third step: valid values, with the right edge at 40, then Scan again.
    Steps.push_back([&] {
        On<TEdit>("SaneSourceDialog", "resolution")->SetText("25");
        On<TEdit>("SaneSourceDialog", "br_x")->SetText("40");
        Press("SaneSourceDialog", "Scan");
    });
    TBitmap* Bitmap = nullptr;
    ASSERT_EQ(0, Acquire->AcquireBmp(Bitmap));
    std::unique_ptr<TBitmap> Picture(Bitmap);
    EXPECT_EQ("50", ShownResolution) << "the dialog shows the values given beforehand";
    EXPECT_TRUE(ErrorShown);
    EXPECT_TRUE(Steps.empty());
    // 40 mm is 40 / 25.4 × 25 ≈ 39.4 pixels.
    EXPECT_NEAR(39, Picture->Width(), 2) << "40 mm at 25 dpi";
    EXPECT_NEAR(98, Picture->Height(), 2);
    EXPECT_EQ(TColor(0x000000), Picture->Canvas()->Pixels(Picture->Width() / 2, Picture->Height() / 2));

    Steps.push_back([&] { Press("SaneSourceDialog", "Cancel"); });
    HGLOBAL hDIB = nullptr;
    Events.clear();
    // Cancel in the source dialog ends with 3, clears the handle and raises one event.
    EXPECT_EQ(3, Acquire->AcquirehDIB(hDIB));
    EXPECT_EQ(nullptr, hDIB);
    EXPECT_EQ(1u, Events.size());
    EXPECT_EQ(0, Acquire->CloseTwainSession());
}

// Options given beforehand that the device cannot take refuse the scan and say why.
TEST_F(SaneAcquireTest, BadOptionValuesAreRefusedWithTheirReason)
{
    if (!OpenManager())
        return;
    ASSERT_EQ(0, Acquire->SelectSource("test:0"));
    ASSERT_EQ(0, Acquire->OpenSource());
    struct Case {
        const char* Options;
        const char* Reason;
    } Cases[] = {
        {"resolution=abc", "resolution=abc: \"abc\" is not a number for \"resolution\""},
        {"resolution=25dpi", "not a number"},
        {"resolution=", "not a number"},
        {"resolution=99999", "outside the range of \"resolution\""},
        {"mode=Sepia", "\"Sepia\" is not a value of \"mode\" (Gray, Color)"},
        {"depth=7", "is not a value of \"depth\""},
        {"no-such-option=1", "the device has no option \"no-such-option\""},
        {"mode=Gray;resolution", "\"resolution\" is not name=value"},
    };
    for (const Case& C : Cases) {
        setenv("DRAWMERE_SANE_OPTIONS", C.Options, 1);
        HGLOBAL hDIB = nullptr;
        Events.clear();
        // Each bad value is refused with 32768 plus the bad-value condition, one event and a
        // reason prefixed with the variable's name.
        EXPECT_EQ(32768 + TWCC_BADVALUE, Acquire->AcquirehDIB(hDIB)) << C.Options;
        EXPECT_EQ(nullptr, hDIB);
        EXPECT_EQ(1u, Events.size());
        EXPECT_NE(std::string::npos, std::string(SaneManagerError()).find(C.Reason))
            << C.Options << ": " << SaneManagerError();
        EXPECT_EQ(0u, std::string(SaneManagerError()).rfind("DRAWMERE_SANE_OPTIONS: ", 0));
    }
    // Good values still scan.
    setenv("DRAWMERE_SANE_OPTIONS", "mode=Gray;;resolution=25.0;test-picture=Solid white", 1);
    TBitmap* Bitmap = nullptr;
    ASSERT_EQ(0, Acquire->AcquireBmp(Bitmap));
    std::unique_ptr<TBitmap> Picture(Bitmap);
    EXPECT_NEAR(79, Picture->Width(), 2);
    EXPECT_EQ(0, Acquire->CloseTwainSession());
}

} // namespace
