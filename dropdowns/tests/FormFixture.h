#pragma once

// The set-up the dropdown tests share: a form on the test desktop, controls placed on it, the
// focus given to one, and every form freed afterwards.

#include "dropdowns/DadOrorUdur.h"

#include "platform/forms/Forms.h"
#include "platform/testing/ExceptionGuard.h"
#include "platform/testing/Harness.h"
#include "platform/win/Windows.h"

#include <gtest/gtest.h>

namespace droptest {

// An error raised in an event fails the test that raised it (headless, no one closes a box).
inline const bool ExceptionsFailTests = uitest::GuardApplicationExceptions();

// Starts the test desktop and makes a form of Width by Height at (100, 100), not yet shown; an
// exception raised in an event fails the test instead of showing a message box.
inline TForm* StartForm(Integer Width, Integer Height)
{
    uitest::Start();
    TForm* Form = New<TForm>(Application);
    Form->SetBounds(100, 100, Width, Height);
    return Form;
}

// A control of type T owned by and shown on Form, at Left, Top of Width by Height.
template <class T> T* Place(TForm* Form, Integer Left, Integer Top, Integer Width, Integer Height)
{
    T* Control = New<T>(Form);
    Control->SetParent(Form);
    Control->SetBounds(Left, Top, Width, Height);
    return Control;
}

// The control focused, with the messages before and after it handled.
inline void Focus(TWinControl* Control)
{
    uitest::PumpUntilIdle();
    Control->SetFocus();
    uitest::PumpUntilIdle();
}

// Opens Picker's popup by F4 (Picker focused), past the pause after a popup closed in which F4
// does not open it again; with PumpAfter, the messages the opening posted handled too.
inline void OpenByF4(TDizEveverAvivIzar* Picker, bool PumpAfter)
{
    uitest::AdvanceTime(300);
    uitest::PressKey(VK_F4);
    if (PumpAfter)
        uitest::PumpUntilIdle();
    ASSERT_TRUE(Picker->DroppedDown());
}

// Frees every form, the last made first (a popup before the form that owns its picker).
inline void FreeForms()
{
    while (Screen->FormCount() > 0)
        Screen->Forms(Screen->FormCount() - 1)->Free();
}

} // namespace droptest
