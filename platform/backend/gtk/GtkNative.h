#pragma once

// The GTK side of one top-level window (shared by the backend's files only).

#include "platform/backend/gtk/GtkBackend.h"

#include <gtk/gtk.h>

#include <cstdint>
#include <string>

struct GtkBackend::Native {
    GtkBackend* Owner = nullptr;
    HWND Hwnd = nullptr;
    GtkWidget* Window = nullptr;
    GtkWidget* Area = nullptr;
    bool Popup = false;
    bool Resizable = false;
    bool Visible = false;
    bool Maximized = false; // as asked of the window system
    bool Minimized = false;
    bool HiddenForMinimize = false; // no window manager to iconify it: hidden instead
    TRect Requested{};              // the geometry last asked of the window system
    std::int64_t RequestedAt = 0;   // when (monotonic microseconds)
    double Scroll = 0;              // smooth scrolling not yet worth a wheel notch
    double ScrollX = 0;             // the same sideways
    std::string Title;              // as last given to the window system
    guint Settle = 0;               // the timer that takes over the window system's geometry
    bool FocusWanted = false;       // shown active: asks for the focus once on the screen
    bool OnScreen = false;          // mapped by the server since last shown
    std::uint32_t FocusAsOf = 0;    // the server time of the user's key or click that showed it
};

// Whether a window manager runs that minimizes windows (X's own headers stay out of the other
// files: their macros clash with names there).
bool WindowManagerCanIconify(GtkWidget* window);
// The screen's own visual, the one the root window has (nullptr off X). GTK otherwise puts its
// windows on a visual it picked for OpenGL, with a colormap of their own, and programs that dump
// the screen a visual at a time read such windows as black.
GdkVisual* ScreenDefaultVisual(GdkScreen* screen);
// The X window that owns the CLIPBOARD selection now (0: none, or off X).
unsigned long ClipboardOwnerWindow(GdkDisplay* display);
// Whether the X input focus is on no window of the program: none, or a window of another program
// (not one of ours, not one inside ours, not a window manager's frame around ours). False off X
// and while the focus follows the pointer.
bool InputFocusOutsideProgram();
// Whether the X input focus is on a window of another program's (not none, not the window
// manager's own window, not one of ours or a frame around one); false off X.
bool InputFocusWithAnotherProgram();
// Whether the X input focus is on this top-level window (or a window inside it); false off X.
bool HasInputFocus(GtkWidget* window);
// A window manager that gives the focus to the window a program asks it for is running.
bool WindowManagerActivates(GtkWidget* window);
// Gives the X input focus to this top-level window, on the screen, as of the user's key or click at
// server time Time: the server leaves the focus where it is when anything moved it after Time
// (another program's window given it since). Nothing with no time, or off X.
void TakeInputFocusAsOf(GtkWidget* window, std::uint32_t time);
// Moves the X input focus from the top-level window From (or a window inside it) to the top-level
// window To, on the screen, in one step at the server; false, and nothing moved, when the focus is
// not on From by then (or off X).
bool PassInputFocus(GtkWidget* from, GtkWidget* to);
// The server time of the user's last key or click the program read (0: none; off X: 0).
std::uint32_t LastUserTime();
// Key events of windows that were gone when GDK came to them (a window closed by the key before
// them, typed into while the program was busy) come as key events of the root window, in their
// place among the other events, instead of being dropped (off X: nothing).
void CatchLostKeys();
// A line for the key trace, as printf: the file DRAWMERE_KEY_TRACE names (nothing without it)
// gets every key the program takes and each request of its windows for the focus.
void KeyTrace(const char* Format, ...) __attribute__((format(printf, 1, 2)));
