/*
 * Acts as a separate X client: the constructor opens its own display connection and maps a 100 by
 * 100 window on the root. TakeFocus gives that window the input focus, and GiveFocusBack returns
 * the focus to PointerRoot. XSync makes the server handle each request before the call returns.
 * The destructor releases the window and connection only if connecting succeeded.
 */
#include "OtherProgram.h"

#include "platform/testing/XDisplay.h"

#include <X11/Xlib.h>

TOtherProgram::TOtherProgram() : FDisplay(uitest::OpenDisplay())
{
    if (!FDisplay)
        return;
    ::Display* D = static_cast<::Display*>(FDisplay);
    FWindow = XCreateSimpleWindow(D, DefaultRootWindow(D), 700, 500, 100, 100, 0, 0, 0);
    XMapWindow(D, FWindow);
    XSync(D, False);
}

TOtherProgram::~TOtherProgram()
{
    if (!FDisplay)
        return;
    ::Display* D = static_cast<::Display*>(FDisplay);
    XDestroyWindow(D, FWindow);
    XCloseDisplay(D);
}

void TOtherProgram::TakeFocus()
{
    ::Display* D = static_cast<::Display*>(FDisplay);
    XSetInputFocus(D, FWindow, RevertToPointerRoot, CurrentTime);
    XSync(D, False);
}

void TOtherProgram::GiveFocusBack()
{
    ::Display* D = static_cast<::Display*>(FDisplay);
    XSetInputFocus(D, PointerRoot, RevertToPointerRoot, CurrentTime);
    XSync(D, False);
}
