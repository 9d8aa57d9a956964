// What only X can say.

#include "platform/backend/gtk/GtkNative.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/extensions/XInput2.h>
#include <gdk/gdkx.h>

bool WindowManagerCanIconify(GtkWidget* window)
{
    GdkScreen* screen = gtk_widget_get_screen(window);
    return GDK_IS_X11_SCREEN(screen) &&
           gdk_x11_screen_supports_net_wm_hint(screen, gdk_atom_intern_static_string("_NET_WM_STATE_HIDDEN"));
}

bool WindowManagerActivates(GtkWidget* window)
{
    GdkScreen* screen = gtk_widget_get_screen(window);
    return GDK_IS_X11_SCREEN(screen) &&
           gdk_x11_screen_supports_net_wm_hint(screen, gdk_atom_intern_static_string("_NET_ACTIVE_WINDOW"));
}

GdkVisual* ScreenDefaultVisual(GdkScreen* screen)
{
    if (!GDK_IS_X11_SCREEN(screen))
        return nullptr;
    Screen* xs = gdk_x11_screen_get_xscreen(screen);
    return gdk_x11_screen_lookup_visual(screen, XVisualIDFromVisual(DefaultVisualOfScreen(xs)));
}

unsigned long ClipboardOwnerWindow(GdkDisplay* display)
{
    if (!GDK_IS_X11_DISPLAY(display))
        return 0;
    Display* xd = gdk_x11_display_get_xdisplay(display);
    return XGetSelectionOwner(xd, gdk_x11_get_xatom_by_name_for_display(display, "CLIPBOARD"));
}

namespace {

bool CatchingLostKeys = false;
int InputOpcode = -1; // the input extension's major opcode (-1: none)

// A key event of a window that is gone (GDK knows it no longer, or only as destroyed), which GDK
// would drop: made a key event of the root window, in its place among the events. The keys come
// as the input extension's events when GDK reads them so (its data fetched before the filters
// run), else as core events.
GdkFilterReturn CatchLostKey(GdkXEvent* Native, GdkEvent* Event, gpointer)
{
    const XEvent* X = static_cast<const XEvent*>(Native);
    Window Target = None;
    bool Press = false;
    unsigned Keycode = 0, State = 0;
    Time When = 0;
    bool Sent = false;
    if (X->type == KeyPress || X->type == KeyRelease) {
        Target = X->xkey.window;
        Press = X->type == KeyPress;
        Keycode = X->xkey.keycode;
        State = X->xkey.state;
        When = X->xkey.time;
        Sent = X->xkey.send_event;
    } else if (X->type == GenericEvent && X->xcookie.extension == InputOpcode && X->xcookie.data &&
               (X->xcookie.evtype == XI_KeyPress || X->xcookie.evtype == XI_KeyRelease)) {
        const auto* D = static_cast<const XIDeviceEvent*>(X->xcookie.data);
        Target = D->event;
        Press = D->evtype == XI_KeyPress;
        Keycode = unsigned(D->detail);
        State = unsigned(D->mods.effective) | (unsigned(D->group.effective) & 3) << 13;
        When = D->time;
        Sent = D->send_event;
    } else {
        return GDK_FILTER_CONTINUE;
    }
    GdkDisplay* Display = gdk_x11_lookup_xdisplay(X->xany.display);
    if (!Display)
        return GDK_FILTER_CONTINUE;
    if (GdkWindow* W = gdk_x11_window_lookup_for_display(Display, Target); W && !gdk_window_is_destroyed(W))
        return GDK_FILTER_CONTINUE;
    GdkKeymap* Keymap = gdk_keymap_get_for_display(Display);
    GdkEventKey& K = Event->key;
    K.type = Press ? GDK_KEY_PRESS : GDK_KEY_RELEASE;
    K.window = GDK_WINDOW(g_object_ref(gdk_screen_get_root_window(gdk_display_get_default_screen(Display))));
    K.send_event = Sent;
    K.time = std::uint32_t(When);
    K.state = State;
    K.hardware_keycode = guint16(Keycode);
    K.group = guint8(XkbGroupForCoreState(State));
    K.keyval = GDK_KEY_VoidSymbol;
    gdk_keymap_translate_keyboard_state(Keymap, K.hardware_keycode, GdkModifierType(K.state), K.group,
                                        &K.keyval, nullptr, nullptr, nullptr);
    K.string = g_strdup("");
    K.length = 0;
    gdk_event_set_device(Event, gdk_seat_get_keyboard(gdk_display_get_default_seat(Display)));
    return GDK_FILTER_TRANSLATE;
}

} // namespace

void CatchLostKeys()
{
    GdkDisplay* Display = gdk_display_get_default();
    if (!Display || !GDK_IS_X11_DISPLAY(Display) || CatchingLostKeys)
        return;
    CatchingLostKeys = true;
    int Event = 0, Error = 0;
    if (!XQueryExtension(gdk_x11_display_get_xdisplay(Display), "XInputExtension", &InputOpcode, &Event,
                         &Error))
        InputOpcode = -1;
    gdk_window_add_filter(nullptr, CatchLostKey, nullptr);
}

namespace {

// While it lives, errors of requests about windows that may be gone by the time the server comes to
// them (another program's, which it destroys at any moment) are ignored, not fatal.
struct IgnoredErrors {
    GdkDisplay* Display;
    explicit IgnoredErrors(GdkDisplay* D) : Display(D) { gdk_x11_display_error_trap_push(Display); }
    ~IgnoredErrors() { gdk_x11_display_error_trap_pop_ignored(Display); }
    IgnoredErrors(const IgnoredErrors&) = delete;
    IgnoredErrors& operator=(const IgnoredErrors&) = delete;
};

} // namespace

bool HasInputFocus(GtkWidget* window)
{
    GdkWindow* g = gtk_widget_get_window(window);
    if (!g || !GDK_IS_X11_WINDOW(g))
        return false;
    const IgnoredErrors Trap(gdk_window_get_display(g));
    ::Display* X = GDK_WINDOW_XDISPLAY(g);
    const Window Top = GDK_WINDOW_XID(g);
    Window Focus = None;
    int Revert = 0;
    XGetInputFocus(X, &Focus, &Revert);
    for (int Depth = 0; Focus != None && Focus != PointerRoot && Depth < 8; ++Depth) {
        if (Focus == Top)
            return true;
        Window Root = None, Parent = None;
        Window* Children = nullptr;
        unsigned Count = 0;
        if (!XQueryTree(X, Focus, &Root, &Parent, &Children, &Count))
            return false;
        if (Children)
            XFree(Children);
        if (Parent == Root)
            return false;
        Focus = Parent;
    }
    return false;
}

void TakeInputFocusAsOf(GtkWidget* window, std::uint32_t time)
{
    GdkWindow* g = gtk_widget_get_window(window);
    if (!g || !GDK_IS_X11_WINDOW(g) || !gdk_window_is_viewable(g) || !time)
        return;
    // The server itself compares: a focus moved after Time (by the window manager, to another
    // program's window that opened meanwhile) stays where it is. A request to the window manager
    // would be weighed only when the manager comes to it, after such a move, and could undo it.
    gdk_x11_display_error_trap_push(gdk_window_get_display(g));
    XSetInputFocus(GDK_WINDOW_XDISPLAY(g), GDK_WINDOW_XID(g), RevertToParent, time);
    XFlush(GDK_WINDOW_XDISPLAY(g));
    gdk_x11_display_error_trap_pop_ignored(gdk_window_get_display(g));
}

bool PassInputFocus(GtkWidget* from, GtkWidget* to)
{
    GdkWindow* g = gtk_widget_get_window(to);
    if (!g || !GDK_IS_X11_WINDOW(g) || !gdk_window_is_viewable(g))
        return false;
    ::Display* X = GDK_WINDOW_XDISPLAY(g);
    // The server serves no other program between the look at the focus and its move: a move to
    // another program's window comes before the look (and the focus stays there) or after the
    // move (and wins).
    XGrabServer(X);
    const bool Ours = HasInputFocus(from);
    if (Ours) {
        gdk_x11_display_error_trap_push(gdk_window_get_display(g));
        XSetInputFocus(X, GDK_WINDOW_XID(g), RevertToParent, CurrentTime);
        gdk_x11_display_error_trap_pop_ignored(gdk_window_get_display(g));
    }
    XUngrabServer(X);
    XFlush(X);
    return Ours;
}

bool InputFocusWithAnotherProgram()
{
    GdkDisplay* Gdk = gdk_display_get_default();
    if (!Gdk || !GDK_IS_X11_DISPLAY(Gdk) || !InputFocusOutsideProgram())
        return false;
    const IgnoredErrors Trap(Gdk);
    ::Display* X = gdk_x11_display_get_xdisplay(Gdk);
    Window Focus = None;
    int Revert = 0;
    XGetInputFocus(X, &Focus, &Revert);
    if (Focus == None)
        return false;
    // The window manager's own window, which it names on the root.
    Atom Type = None;
    int Format = 0;
    unsigned long Count = 0, After = 0;
    unsigned char* Value = nullptr;
    Window Manager = None;
    if (XGetWindowProperty(X, DefaultRootWindow(X), XInternAtom(X, "_NET_SUPPORTING_WM_CHECK", False), 0, 1,
                           False, XA_WINDOW, &Type, &Format, &Count, &After, &Value) == Success &&
        Value) {
        if (Type == XA_WINDOW && Format == 32 && Count == 1)
            Manager = reinterpret_cast<Window*>(Value)[0];
        XFree(Value);
    }
    return Focus != Manager;
}

std::uint32_t LastUserTime()
{
    GdkDisplay* Gdk = gdk_display_get_default();
    return Gdk && GDK_IS_X11_DISPLAY(Gdk) ? gdk_x11_display_get_user_time(Gdk) : 0;
}

namespace {

// The parent of W, or None at the root.
Window ParentOf(::Display* X, Window W)
{
    Window Root = None, Parent = None;
    Window* Children = nullptr;
    unsigned Count = 0;
    if (!XQueryTree(X, W, &Root, &Parent, &Children, &Count))
        return None;
    if (Children)
        XFree(Children);
    return Parent == Root ? None : Parent;
}

} // namespace

bool InputFocusOutsideProgram()
{
    GdkDisplay* Gdk = gdk_display_get_default();
    if (!Gdk || !GDK_IS_X11_DISPLAY(Gdk))
        return false;
    const IgnoredErrors Trap(Gdk);
    ::Display* X = gdk_x11_display_get_xdisplay(Gdk);
    Window Focus = None;
    int Revert = 0;
    XGetInputFocus(X, &Focus, &Revert);
    if (Focus == PointerRoot)
        return false;
    if (Focus == None)
        return true;
    // One of ours, or inside one of ours.
    for (Window W = Focus; W != None; W = ParentOf(X, W))
        if (gdk_x11_window_lookup_for_display(Gdk, W))
            return false;
    // A frame a window manager put around one of ours.
    bool Around = false;
    GList* Tops = gdk_screen_get_toplevel_windows(gdk_display_get_default_screen(Gdk));
    for (GList* L = Tops; L && !Around; L = L->next)
        for (Window W = GDK_WINDOW_XID(static_cast<GdkWindow*>(L->data)); W != None && !Around;
             W = ParentOf(X, W))
            Around = W == Focus;
    g_list_free(Tops);
    return !Around;
}
