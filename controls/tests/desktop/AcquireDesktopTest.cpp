// The acquisition dialogs on the desktop backend, on a real X server (Xvfb), with SANE's test
// backend: the selection dialog and the source dialog are real windows, and a person's clicks
// (xdotool) on their buttons choose the device, scan and cancel.

#include "controls/AcquireImage.h"

#include "platform/backend/Start.h"
#include "platform/backend/gtk/GtkBackend.h"
#include "platform/forms/Forms.h"
#include "platform/forms/StdCtrls.h"
#include "platform/testing/Commands.h"
#include "platform/testing/DesktopPump.h"
#include "platform/testing/TempFolder.h"
#include "platform/win/Windows.h"

#include <gtest/gtest.h>

#include <gtk/gtk.h>
#include <sane/sane.h>

#include <dlfcn.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

// SANE's test device keeps a buffer per scan that it never frees.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libsane-test.so\n";
}

namespace {

// The suppression names the test device's library, so the library must still be mapped when the
// leak check runs at exit: SANE unloads its backends when it ends, which would leave the buffer
// with no name. Loaded here once more, and never unloaded, from the folder SANE loads it from.
const bool TestDeviceStaysLoaded = [] {
    Dl_info Info{};
    if (!dladdr(reinterpret_cast<void*>(&sane_init), &Info) || !Info.dli_fname)
        return false;
    std::string Folder = Info.dli_fname;
    Folder.erase(Folder.rfind('/') + 1);
    return dlopen((Folder + "sane/libsane-test.so.1").c_str(), RTLD_NOW | RTLD_NODELETE) != nullptr;
}();

using desktoptest::PumpFor;
using desktoptest::PumpUntil;

bool Shell(const std::string& Command)
{
    return std::system(Command.c_str()) == 0;
}

// Clicks the middle of Control with the X pointer.
bool ClickOn(TWinControl* Control)
{
    POINT P{Control->Width() / 2, Control->Height() / 2};
    ClientToScreen(Control->Handle(), &P);
    return Shell("xdotool mousemove --sync " + std::to_string(P.X) + " " + std::to_string(P.Y) + " click 1");
}

class AcquireOnTheDesktop : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!std::getenv("DISPLAY"))
            return uitest::SkipMissing("no X display");
        if (!uitest::HaveCommand("xdotool"))
            return uitest::SkipMissing("xdotool not found");
        ASSERT_EQ(StartPlatformBackend(), "gtk");
        Application->Initialize();
        std::ofstream(Config.File("dll.conf")) << "test\n";
        setenv("SANE_CONFIG_DIR", Config.Path().c_str(), 1);
        Application->OnIdle = [this](TObject*, bool& Done) {
            Done = false;
            if (!Steps.empty()) {
                auto Step = std::move(Steps.front());
                Steps.pop_front();
                Step();
            }
        };
        Acquire = New<TAcquireImage>(nullptr);
    }
    void TearDown() override
    {
        if (!Acquire)
            return;
        Application->OnIdle = nullptr;
        Acquire->Free();
        unsetenv("SANE_CONFIG_DIR");
        unsetenv("DRAWMERE_SANE_OPTIONS");
        ResetWindowLayer();
        InstallBackend(nullptr);
    }

    // Inside the modal dialog Form: waits for its window on the screen, then clicks Button there
    // and waits for the dialog to take it.
    void ClickWhenShown(const char* Form, const char* Button, std::function<void(TCustomForm*)> Before = {})
    {
        Steps.push_back([=] {
            TCustomForm* F = Screen->ActiveForm();
            ASSERT_TRUE(F && F->Name() == Form) << "expected " << Form;
            GtkWidget* Native = Gtk()->NativeWindow(F->Handle());
            ASSERT_NE(Native, nullptr);
            PumpUntil([&] { return gtk_widget_get_mapped(Native); });
            PumpFor(300); // placed on the X screen
            if (Before)
                Before(F);
            auto* B = dynamic_cast<TButton*>(F->FindComponent(Button));
            ASSERT_NE(B, nullptr);
            ASSERT_TRUE(ClickOn(B));
            PumpUntil([&] { return F->ModalResult() != mrNone; },
                      std::string("the dialog to take ") + Button);
            if (F->ModalResult() == mrNone)
                F->SetModalResult(mrAbort);
        });
    }

    uitest::TempFolder Config{"sane-config"};
    TAcquireImage* Acquire = nullptr;
    std::deque<std::function<void()>> Steps;
};

TEST_F(AcquireOnTheDesktop, ThePersonPicksTheDeviceAndScansThroughTheDialogs)
{
    if (!Acquire)
        return;
    ASSERT_TRUE(TestDeviceStaysLoaded) << "SANE's test device is installed by scripts/install-deps";
    ASSERT_TRUE(Acquire->LoadTwainModule());
    ASSERT_EQ(0, Acquire->OpenSourceManager());
    ClickWhenShown("SaneSelectDialog", "Select", [](TCustomForm* F) {
        auto* List = dynamic_cast<TListBox*>(F->FindComponent("Sources"));
        ASSERT_NE(List, nullptr);
        ASSERT_GE(List->Items()->Count(), 2);
        List->SetItemIndex(1);
    });
    ASSERT_EQ(0, Acquire->SelectSource(""));
    EXPECT_EQ("test:1", Acquire->GetSourceInfo().ProductName);
    ASSERT_EQ(0, Acquire->OpenSource());

    setenv("DRAWMERE_SANE_OPTIONS", "test-picture=Solid black", 1);
    ClickWhenShown("SaneSourceDialog", "Scan", [](TCustomForm* F) {
        auto* Resolution = dynamic_cast<TEdit*>(F->FindComponent("resolution"));
        ASSERT_NE(Resolution, nullptr);
        Resolution->SetText("20");
    });
    HGLOBAL hDIB = nullptr;
    ASSERT_EQ(0, Acquire->AcquirehDIB(hDIB));
    ASSERT_NE(hDIB, nullptr);
    auto* Info = static_cast<BITMAPINFOHEADER*>(GlobalLock(hDIB));
    EXPECT_NEAR(63, Info->biWidth, 2) << "80 mm at 20 dpi";
    GlobalUnlock(hDIB);
    GlobalFree(hDIB);

    ClickWhenShown("SaneSourceDialog", "Cancel");
    hDIB = nullptr;
    EXPECT_EQ(3, Acquire->AcquirehDIB(hDIB));
    EXPECT_EQ(hDIB, nullptr);
    EXPECT_TRUE(Steps.empty());
    EXPECT_EQ(0, Acquire->CloseTwainSession());
}

} // namespace
