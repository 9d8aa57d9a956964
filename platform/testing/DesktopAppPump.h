#pragma once

// The waits of DesktopPump.h through the application's loop (Application->ProcessMessages), so
// that its OnMessage sees the messages too: for the desktop tests of forms. Their bound is the
// same: a wait that does not end within WaitLimit throws WaitGaveUp. Header only, apart
// from DesktopPump.h so that a test of the window layer need not include the forms.

#include "platform/forms/Forms.h"
#include "platform/testing/DesktopPump.h"

#include <string>

namespace desktoptest::app {

inline void ProcessMessages()
{
    Application->ProcessMessages();
}

// Pumps the desktop's events through the application's loop until done() holds (throws
// WaitGaveUp when it does not hold within WaitLimit).
template <class Done>
void PumpUntil(Done done, const std::string& what = {}, const char* file = __builtin_FILE(),
               int line = __builtin_LINE())
{
    PumpUntilThrough(ProcessMessages, done, what, file, line);
}

// Pumps the desktop's events through the application's loop for ms milliseconds.
inline void PumpFor(int ms)
{
    PumpForThrough(ProcessMessages, ms);
}

} // namespace desktoptest::app
