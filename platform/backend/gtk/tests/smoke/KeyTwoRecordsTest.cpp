// Two programs on one desktop, each keeping a key record of its own (two copies of the program),
// and a window manager moving the focus between their windows: a key typed while the focus is on
// no window reaches one program at most, the one the hand-over rule names, and never both.

#include "KeyWatchFixture.h"

#include "platform/backend/gtk/KeyMapWatch.h"
#include "platform/testing/Commands.h"
#include "platform/testing/XDisplay.h"

#include <gtest/gtest.h>

#include <X11/Xlib-xcb.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <xcb/xcb.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using keywatch::Eventually;
using keywatch::Shown;

class KeyTwoRecords : public keywatch::KeyWatchTest {
protected:
    // The second program's connection and its record, started while a third program's window has
    // the focus (the keys typed for the start are neither program's).
    void SetUp() override
    {
        KeyWatchTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        Root = DefaultRootWindow(Manager);
        Second = uitest::OpenDisplay();
        ASSERT_TRUE(Second);
        const Window Busy = Shown(Manager, Root);
        XSetInputFocus(Manager, Busy, RevertToParent, CurrentTime);
        XSync(Manager, False);
        SecondWatch = SecondRecord(Second, SecondStrayed);
        ASSERT_TRUE(SecondWatch) << "the second record did not run";
        XSetInputFocus(Manager, None, RevertToNone, CurrentTime);
        XDestroyWindow(Manager, Busy);
        XSync(Manager, False);
        Settled();
    }

    void TearDown() override
    {
        SecondWatch.reset();
        if (Second)
            XCloseDisplay(Second);
        KeyWatchTest::TearDown();
    }

    // Both records have every key typed so far; the strays they hold dropped.
    void Settled()
    {
        Recorded();
        Watch->Strays(Watch->Mark());
        SecondWatch->Strays(SecondWatch->Mark());
    }

    // Types the key and waits until both records have it.
    void TypedAndRecorded()
    {
        const std::uint64_t A = Watch->Mark(), B = SecondWatch->Mark();
        Type();
        ASSERT_TRUE(Eventually([&] { return Watch->Mark() >= A + 2 && SecondWatch->Mark() >= B + 2; }));
    }

    void Recorded() { TypedAndRecorded(); }

    // How many presses of the key each program takes of those typed before now: a key is typed
    // into Into (a window of the first program's, Program, or of the second's, Second), which
    // has the focus, and read as its program reads it; then each record's strays are taken.
    std::pair<int, int> Taken(Display* Owner, Window Into)
    {
        int Took[2] = {0, 0};
        if (Owner) {
            XSelectInput(Owner, Into, KeyPressMask);
            XSync(Owner, False);
            TypedAndRecorded();
            XEvent E;
            if (!Eventually([&] { return XCheckTypedWindowEvent(Owner, Into, KeyPress, &E); }))
                ADD_FAILURE() << "the window with the focus got no key";
            else {
                KeyMapWatch& R = Owner == Program ? *Watch : *SecondWatch;
                std::vector<KeyMapWatch::Stray> Before;
                R.Pressed(E.xkey.keycode, std::uint32_t(E.xkey.time), XK_a, 0, Before);
                for (const KeyMapWatch::Stray& S : Before)
                    Took[Owner == Program ? 0 : 1] += S.Keycode == Keycode && S.Press;
            }
        } else {
            TypedAndRecorded();
        }
        int I = 0;
        for (KeyMapWatch* R : {Watch.get(), SecondWatch.get()}) {
            for (const KeyMapWatch::Stray& S : R->Strays(R->Mark()))
                Took[I] += S.Keycode == Keycode && S.Press;
            ++I;
        }
        return {Took[0], Took[1]};
    }

    // A window of X's in a frame of the manager's (Frame), shown.
    Window Framed(Display* X, Window* Frame = nullptr)
    {
        const Window F = Shown(Manager, Root);
        const Window W = XCreateSimpleWindow(X, DefaultRootWindow(X), 0, 0, 50, 50, 0, 0, 0);
        XSync(X, False);
        XReparentWindow(Manager, W, F, 0, 0);
        XSync(Manager, False);
        XMapWindow(X, W);
        XSync(X, False);
        if (Frame)
            *Frame = F;
        return W;
    }

    // The manager gives W the focus.
    void Focus(Window W)
    {
        XSetInputFocus(Manager, W, RevertToParent, CurrentTime);
        XSync(Manager, False);
    }

    Window Root = None;
    Display* Second = nullptr;
    std::unique_ptr<KeyMapWatch> SecondWatch;
    std::atomic<int> SecondStrayed{0};
};

// A program gives the focus up to no window itself (its window keeps showing), and the window
// manager then gives the focus to a window: a key typed between reached no window while the
// program's window still showed as the one last focused, and belongs to that program, whatever
// window is focused next; the other program's record never takes it as well.
TEST_F(KeyTwoRecords, AKeyTypedAfterAProgramGaveTheFocusUpIsThatProgramsOnce)
{
    Display* Third = uitest::OpenDisplay();
    ASSERT_TRUE(Third);
    const Window Theirs = Shown(Third, DefaultRootWindow(Third));
    XSync(Third, False);
    struct Way {
        const char* Name;
        bool FirstGivesUp; // else the second program does
        int Next;          // the window focused next: 1 the first program's, 2 the second's, 0 a third's
    };
    const Way Ways[] = {
        {"the first gives it up, its other window focused", true, 1},
        {"the first gives it up, the second's window focused", true, 2},
        {"the first gives it up, a third program's window focused", true, 0},
        {"the second gives it up, the first's window focused", false, 1},
        {"the second gives it up, a third program's window focused", false, 0},
    };
    for (const Way& W : Ways) {
        SCOPED_TRACE(W.Name);
        Focus(Theirs);
        Settled();
        const Window A = Framed(Program), B = Framed(Second), Other = Framed(Program);
        Display* Giver = W.FirstGivesUp ? Program : Second;
        Focus(W.FirstGivesUp ? A : B);
        XSetInputFocus(Giver, None, RevertToNone, CurrentTime);
        XSync(Giver, False);
        TypedAndRecorded();
        Display* Owner = W.Next == 1 ? Program : W.Next == 2 ? Second : nullptr;
        const Window Next = W.Next == 1 ? (W.FirstGivesUp ? Other : A) : W.Next == 2 ? B : Theirs;
        Focus(Next);
        const auto [First, SecondTook] = Taken(Owner, Next);
        EXPECT_EQ(First, W.FirstGivesUp ? 1 : 0) << "times the first program took the key";
        EXPECT_EQ(SecondTook, W.FirstGivesUp ? 0 : 1) << "times the second program took the key";
        for (const Window Gone : {A, Other})
            XDestroyWindow(Program, Gone);
        XDestroyWindow(Second, B);
        XSync(Program, False);
        XSync(Second, False);
    }
    Focus(Theirs);
    XCloseDisplay(Third);
}

// A key pressed in the first program's window (the program was given the press), the window then
// taken away, the key let go while no window has the focus, and the window manager focusing the
// second program's window: the release belongs with its press, to the first program, once. The
// second program, given a release of a key it never had pressed, takes none.
TEST_F(KeyTwoRecords, AKeyLetGoAfterItsWindowWentIsNotTheNextProgramsRelease)
{
    const KeyCode Held = XKeysymToKeycode(Manager, XK_f);
    struct Way {
        const char* Name;
        int How; // 0 destroyed, 1 hidden by its program, 2 its frame hidden by the manager
    };
    const Way Ways[] = {
        {"destroyed", 0}, {"hidden by its program", 1}, {"its frame hidden by the manager", 2}};
    const auto Key = [&](bool Down) {
        const std::uint64_t A = Watch->Mark(), B = SecondWatch->Mark();
        XTestFakeKeyEvent(Manager, Held, Down, CurrentTime);
        XSync(Manager, False);
        ASSERT_TRUE(Eventually([&] { return Watch->Mark() >= A + 1 && SecondWatch->Mark() >= B + 1; }));
    };
    const auto Releases = [&](const std::vector<KeyMapWatch::Stray>& Strays) {
        int N = 0;
        for (const KeyMapWatch::Stray& S : Strays)
            N += S.Keycode == Held && !S.Press;
        return N;
    };
    for (const Way& W : Ways) {
        SCOPED_TRACE(W.Name);
        Settled();
        Window Frame = None;
        const Window A = Framed(Program, &Frame), B = Framed(Second);
        XSelectInput(Program, A, KeyPressMask);
        XSelectInput(Second, B, KeyPressMask);
        XSync(Program, False);
        XSync(Second, False);
        Focus(A);
        Key(true);
        XEvent E;
        ASSERT_TRUE(Eventually([&] { return XCheckTypedWindowEvent(Program, A, KeyPress, &E); }));
        std::vector<KeyMapWatch::Stray> Before;
        Watch->Pressed(E.xkey.keycode, std::uint32_t(E.xkey.time), XK_f, 0, Before);
        if (W.How == 0)
            XDestroyWindow(Program, A);
        else if (W.How == 1)
            XUnmapWindow(Program, A);
        else
            XUnmapWindow(Manager, Frame);
        XSync(Program, False);
        XSync(Manager, False);
        Key(false);
        Focus(B);
        TypedAndRecorded();
        ASSERT_TRUE(Eventually([&] { return XCheckTypedWindowEvent(Second, B, KeyPress, &E); }));
        std::vector<KeyMapWatch::Stray> SecondBefore;
        SecondWatch->Pressed(E.xkey.keycode, std::uint32_t(E.xkey.time), XK_a, 0, SecondBefore);
        std::vector<KeyMapWatch::Stray> SecondAfter = SecondWatch->Strays(SecondWatch->Mark());
        EXPECT_EQ(Releases(SecondBefore) + Releases(SecondAfter), 0)
            << "the second program was handed the release of a key pressed in the first's window";
        EXPECT_EQ(Releases(Watch->Strays(Watch->Mark())), 1)
            << "the first program, given the press, was not handed its release";
        if (W.How != 0)
            XDestroyWindow(Program, A);
        XDestroyWindow(Second, B);
        XDestroyWindow(Manager, Frame);
        XSync(Program, False);
        XSync(Second, False);
        XSync(Manager, False);
        Focus(None);
    }
}

// A key pressed in the second program's window and let go while no window has the focus (the
// window that had it went), the first program's window focused next: the release goes with its
// press, to the second program, also when the first program's record let go of that press long
// before (it handed on its strays meanwhile, or many keys were typed while the key was held). The
// first program, given a release of a key it never had pressed, would act on a key let go that
// it never saw go down.
TEST_F(KeyTwoRecords, AReleaseGoesWithAPressTheRecordNoLongerHolds)
{
    Display* Third = uitest::OpenDisplay();
    ASSERT_TRUE(Third);
    const KeyCode Held = XKeysymToKeycode(Manager, XK_f);
    struct Way {
        const char* Name;
        bool Many; // keys typed into a third program's window while it is held, which then goes
    };
    const Way Ways[] = {{"the first program handed on its strays meanwhile", false},
                        {"600 keys typed into a third program's window meanwhile", true}};
    const auto Key = [&](KeyCode Code, bool Down) { XTestFakeKeyEvent(Manager, Code, Down, CurrentTime); };
    const auto Both = [&](std::uint64_t A, std::uint64_t B, std::uint64_t More) {
        XSync(Manager, False);
        return Eventually([&] { return Watch->Mark() >= A + More && SecondWatch->Mark() >= B + More; });
    };
    const auto Releases = [&](const std::vector<KeyMapWatch::Stray>& Strays) {
        int N = 0;
        for (const KeyMapWatch::Stray& S : Strays)
            N += S.Keycode == Held && !S.Press;
        return N;
    };
    for (const Way& W : Ways) {
        SCOPED_TRACE(W.Name);
        const Window Theirs = Shown(Third, DefaultRootWindow(Third));
        XSync(Third, False);
        Focus(Theirs);
        Settled();
        Window FrameA = None, FrameB = None;
        const Window A = Framed(Program, &FrameA), B = Framed(Second, &FrameB);
        XSelectInput(Program, A, KeyPressMask);
        XSelectInput(Second, B, KeyPressMask);
        XSync(Program, False);
        XSync(Second, False);
        Focus(B);
        std::uint64_t First = Watch->Mark(), Other = SecondWatch->Mark();
        Key(Held, true);
        ASSERT_TRUE(Both(First, Other, 1));
        XEvent E;
        ASSERT_TRUE(Eventually([&] { return XCheckTypedWindowEvent(Second, B, KeyPress, &E); }));
        std::vector<KeyMapWatch::Stray> Before;
        SecondWatch->Pressed(E.xkey.keycode, std::uint32_t(E.xkey.time), XK_f, 0, Before);
        if (W.Many) {
            Focus(Theirs);
            First = Watch->Mark();
            Other = SecondWatch->Mark();
            for (int I = 0; I < 300; ++I) {
                Key(Keycode, true);
                Key(Keycode, false);
            }
            ASSERT_TRUE(Both(First, Other, 600));
            XDestroyWindow(Third, Theirs);
            XSync(Third, False);
        } else {
            EXPECT_EQ(Releases(Watch->Strays(Watch->Mark())), 0);
            XDestroyWindow(Second, B);
            XSync(Second, False);
        }
        First = Watch->Mark();
        Other = SecondWatch->Mark();
        Key(Held, false);
        ASSERT_TRUE(Both(First, Other, 1));
        Focus(A);
        TypedAndRecorded();
        ASSERT_TRUE(Eventually([&] { return XCheckTypedWindowEvent(Program, A, KeyPress, &E); }));
        std::vector<KeyMapWatch::Stray> FirstBefore;
        Watch->Pressed(E.xkey.keycode, std::uint32_t(E.xkey.time), XK_a, 0, FirstBefore);
        EXPECT_EQ(Releases(FirstBefore) + Releases(Watch->Strays(Watch->Mark())), 0)
            << "the first program was handed the release of a key pressed in the second's window";
        EXPECT_EQ(Releases(SecondWatch->Strays(SecondWatch->Mark())), 1)
            << "the second program, given the press, was not handed its release";
        XDestroyWindow(Program, A);
        if (W.Many) {
            XDestroyWindow(Second, B);
        } else {
            XDestroyWindow(Third, Theirs);
            XSync(Third, False);
        }
        XDestroyWindow(Manager, FrameA);
        XDestroyWindow(Manager, FrameB);
        XSync(Program, False);
        XSync(Second, False);
        XSync(Manager, False);
        Focus(None);
    }
    XCloseDisplay(Third);
}

// The first program's focused window goes, a key is typed while no window has the focus, and the
// window manager passes through a frame (as managers focus a frame before the window inside it)
// before it gives the focus to a window of one of the two programs. The key was typed once and
// reaches one program: both records must agree on which.
TEST_F(KeyTwoRecords, AKeyTypedBeforeTheManagerPassesThroughAnotherProgramsFrameIsTakenOnce)
{
    Display* Third = uitest::OpenDisplay();
    ASSERT_TRUE(Third);
    const Window Theirs = Shown(Third, DefaultRootWindow(Third));
    XSync(Third, False);
    struct Way {
        const char* Name;
        bool ThroughFirsts; // the frame passed through is around the first's window, else the second's
        bool ToFirst;       // the window focused after it is the first's, else the second's
    };
    const Way Ways[] = {
        {"the second's frame, then the second's window", false, false},
        {"the first's frame, then the first's window", true, true},
        {"the first's frame, then the second's window", true, false},
        {"the second's frame, then the first's window", false, true},
    };
    for (const Way& W : Ways) {
        SCOPED_TRACE(W.Name);
        XWarpPointer(Manager, None, Root, 0, 0, 0, 0, 900, 700);
        XSync(Manager, False);
        Focus(Theirs);
        Settled();
        Window Gone = None, FrameA = None, FrameB = None, FrameGone = None;
        Gone = Framed(Program, &FrameGone);
        const Window A = Framed(Program, &FrameA), B = Framed(Second, &FrameB);
        Focus(Gone);
        XDestroyWindow(Program, Gone);
        XSync(Program, False);
        TypedAndRecorded();
        Focus(W.ThroughFirsts ? FrameA : FrameB);
        Focus(W.ToFirst ? A : B);
        const auto [First, SecondTook] = W.ToFirst ? Taken(Program, A) : Taken(Second, B);
        EXPECT_EQ(First + SecondTook, 1)
            << "the first program took the key " << First << " time(s), the second " << SecondTook;
        XDestroyWindow(Program, A);
        XDestroyWindow(Second, B);
        for (const Window F : {FrameGone, FrameA, FrameB})
            XDestroyWindow(Manager, F);
        XSync(Program, False);
        XSync(Second, False);
        XSync(Manager, False);
    }
    Focus(Theirs);
    XCloseDisplay(Third);
}

} // namespace
