// What only X can say.

#include "platform/backend/gtk/GtkNative.h"

#include <gdk/gdkx.h>

bool WindowManagerCanIconify(GtkWidget* window)
{
    GdkScreen* screen = gtk_widget_get_screen(window);
    return GDK_IS_X11_SCREEN(screen) &&
           gdk_x11_screen_supports_net_wm_hint(screen, gdk_atom_intern_static_string("_NET_WM_STATE_HIDDEN"));
}

GdkVisual* ScreenDefaultVisual(GdkScreen* screen)
{
    if (!GDK_IS_X11_SCREEN(screen))
        return nullptr;
    Screen* xs = gdk_x11_screen_get_xscreen(screen);
    return gdk_x11_screen_lookup_visual(screen, XVisualIDFromVisual(DefaultVisualOfScreen(xs)));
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
