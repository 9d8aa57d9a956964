// The desktop backend: windows, painting, input, input methods, cursors, the bell, the clock.

#include "platform/backend/gtk/GtkBackend.h"

#include "platform/backend/gtk/GtkNative.h"
#include "platform/backend/gtk/KeyMap.h"
#include "platform/win/GraphicsOwners.h"
#include "platform/win/PopupWindows.h"
#include "platform/win/Windows.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <tuple>
#include <utility>
#include <vector>

void KeyTrace(const char* Format, ...)
{
    // Opened once, on the first line; nothing without the variable.
    static std::once_flag Opened;
    static FILE* Trace = nullptr;
    std::call_once(Opened, [] {
        if (const char* Name = std::getenv("DRAWMERE_KEY_TRACE"); Name && *Name)
            Trace = std::fopen(Name, "a");
    });
    if (!Trace)
        return;
    va_list Args;
    va_start(Args, Format);
    std::vfprintf(Trace, Format, Args);
    va_end(Args);
    std::fflush(Trace);
}

namespace {

// An empty input shape: the pointer's events, and the searches of other programs and of GTK's
// own drags for the window under the pointer, go to what lies beneath.
void SetClickThrough(GtkWidget* window, bool passes)
{
    if (!passes) {
        gtk_widget_input_shape_combine_region(window, nullptr);
        return;
    }
    cairo_region_t* none = cairo_region_create();
    gtk_widget_input_shape_combine_region(window, none);
    cairo_region_destroy(none);
}

constexpr int WheelDelta = 120;
// How long a window's geometry must stay unchanged before the window system's idea of it is
// taken over by the layer.
constexpr guint SettleMilliseconds = 200;
// A caret reports no height; the input method's candidate window goes below this much.
constexpr int CaretHeightGuess = 18;

GtkBackend::Native* Of(gpointer data)
{
    return static_cast<GtkBackend::Native*>(data);
}

// Root coordinates: right also while the window is being moved under the pointer (dragging
// our own caption), when coordinates relative to the window would lag behind its position.
POINT ScreenPoint(double xRoot, double yRoot)
{
    return POINT{int(std::floor(xRoot)), int(std::floor(yRoot))};
}

gboolean OnDraw(GtkWidget*, cairo_t* cr, gpointer data)
{
    GtkBackend::Native* n = Of(data);
    // GTK has clipped cr to the damaged area. Beyond the surface (the window system sized the
    // window before the layer caught up) a plain face shows rather than old pixels.
    cairo_set_source_rgb(cr, 0.94, 0.94, 0.94);
    cairo_paint(cr);
    if (cairo_surface_t* s = IsWindow(n->Hwnd) ? GetWindowSurface(n->Hwnd) : nullptr) {
        cairo_surface_flush(s);
        cairo_set_source_surface(cr, s, 0, 0);
        cairo_paint(cr);
    }
    return TRUE;
}

int ButtonIndex(guint button)
{
    switch (button) {
    case 1:
        return 0;
    case 2:
        return 2;
    case 3:
        return 1;
    default:
        return -1;
    }
}

gboolean OnButton(GtkWidget*, GdkEventButton* e, gpointer data)
{
    GtkBackend::Native* n = Of(data);
    // Double clicks are the layer's to find; GDK's extra double and triple press events go.
    if (e->type != GDK_BUTTON_PRESS && e->type != GDK_BUTTON_RELEASE)
        return TRUE;
    int button = ButtonIndex(e->button);
    if (button < 0)
        return TRUE;
    POINT pt = ScreenPoint(e->x_root, e->y_root);
    bool down = e->type == GDK_BUTTON_PRESS;
    n->Owner->Defer([pt, button, down] { InputMouseButton(pt, button, down); });
    return TRUE;
}

gboolean OnMotion(GtkWidget*, GdkEventMotion* e, gpointer data)
{
    GtkBackend::Native* n = Of(data);
    POINT pt = ScreenPoint(e->x_root, e->y_root);
    n->Owner->Defer([pt] { InputMouseMove(pt); });
    return TRUE;
}

gboolean OnScroll(GtkWidget*, GdkEventScroll* e, gpointer data)
{
    GtkBackend::Native* n = Of(data);
    int delta = 0, deltaX = 0;
    // Whole notches of smooth scrolling (a touchpad's, or a wheel's through XInput 2); the rest
    // waits for the next event.
    auto notches = [](double& pending, double more) {
        pending += more;
        double whole = std::trunc(pending);
        pending -= whole;
        return int(whole);
    };
    switch (e->direction) {
    case GDK_SCROLL_UP:
        delta = WheelDelta;
        break;
    case GDK_SCROLL_DOWN:
        delta = -WheelDelta;
        break;
    case GDK_SCROLL_LEFT: // a tilted wheel, buttons 6 and 7
        deltaX = -WheelDelta;
        break;
    case GDK_SCROLL_RIGHT:
        deltaX = WheelDelta;
        break;
    case GDK_SCROLL_SMOOTH:
        delta = -notches(n->Scroll, e->delta_y) * WheelDelta;
        deltaX = notches(n->ScrollX, e->delta_x) * WheelDelta;
        break;
    default:
        break;
    }
    POINT pt = ScreenPoint(e->x_root, e->y_root);
    if (delta)
        n->Owner->Defer([pt, delta] { InputMouseWheel(pt, delta); });
    if (deltaX)
        n->Owner->Defer([pt, deltaX] { InputMouseHWheel(pt, deltaX); });
    return TRUE;
}

gboolean OnLeave(GtkWidget*, GdkEventCrossing* e, gpointer data)
{
    // The pointer left for the desktop or another program: the layer hears of a point outside
    // the window, so hover effects and mouse-leave tracking end.
    if (e->mode != GDK_CROSSING_NORMAL || e->detail == GDK_NOTIFY_INFERIOR)
        return FALSE;
    POINT pt = ScreenPoint(e->x_root, e->y_root);
    Of(data)->Owner->Defer([pt] { InputMouseMove(pt); });
    return FALSE;
}

gboolean OnKey(GtkWidget*, GdkEventKey* e, gpointer data)
{
    GtkBackend::Native* n = Of(data);
    n->Owner->KeyEvent(*n, e);
    return TRUE;
}

gboolean OnFocusIn(GtkWidget*, GdkEventFocus*, gpointer data)
{
    Of(data)->Owner->FocusIn(*Of(data));
    return FALSE;
}

gboolean OnFocusOut(GtkWidget*, GdkEventFocus*, gpointer data)
{
    Of(data)->Owner->FocusOut(*Of(data));
    return FALSE;
}

gboolean OnConfigure(GtkWidget*, GdkEventConfigure* e, gpointer data)
{
    Of(data)->Owner->Configured(*Of(data), e->x, e->y, e->width, e->height);
    return FALSE;
}

gboolean OnMap(GtkWidget*, GdkEvent*, gpointer data)
{
    Of(data)->Owner->Mapped(*Of(data));
    return FALSE;
}

gboolean OnWindowState(GtkWidget*, GdkEventWindowState* e, gpointer data)
{
    if (e->changed_mask & (GDK_WINDOW_STATE_ICONIFIED | GDK_WINDOW_STATE_MAXIMIZED)) {
        GtkBackend::Native* n = Of(data);
        bool iconified = e->new_window_state & GDK_WINDOW_STATE_ICONIFIED;
        bool maximized = e->new_window_state & GDK_WINDOW_STATE_MAXIMIZED;
        if (iconified != n->Minimized || maximized != n->Maximized)
            n->Owner->StateFromWindowManager(*n, iconified, maximized);
    }
    return FALSE;
}

gboolean OnDelete(GtkWidget*, GdkEvent*, gpointer data)
{
    // The window manager's close: the program decides, as with its own close box.
    HWND h = Of(data)->Hwnd;
    Of(data)->Owner->Defer([h] {
        if (IsWindow(h) && IsWindowEnabled(h))
            PostMessage(h, WM_CLOSE, 0, 0);
    });
    return TRUE;
}

void OnImCommit(GtkIMContext*, const char* text, gpointer data)
{
    static_cast<GtkBackend*>(data)->ImCommit(text);
}

void OnImPreedit(GtkIMContext*, gpointer data)
{
    static_cast<GtkBackend*>(data)->ImPreeditChanged();
}

bool IsPopupStyle(DWORD style, DWORD exStyle)
{
    return (style & WS_POPUP) && (style & WS_CAPTION) != WS_CAPTION &&
           (exStyle & (WS_EX_TOOLWINDOW | WS_EX_TOPMOST));
}

const char* CursorName(std::uintptr_t id)
{
    switch (id) {
    case IDC_IBEAM:
        return "text";
    case IDC_WAIT:
        return "wait";
    case IDC_CROSS:
        return "crosshair";
    case IDC_SIZENWSE:
        return "nwse-resize";
    case IDC_SIZENESW:
        return "nesw-resize";
    case IDC_SIZEWE:
        return "ew-resize";
    case IDC_SIZENS:
        return "ns-resize";
    case IDC_SIZEALL:
        return "move";
    case IDC_NO:
        return "not-allowed";
    case IDC_HAND:
        return "pointer";
    case IDC_APPSTARTING:
        return "progress";
    case IDC_HELP:
        return "help";
    default:
        return "default";
    }
}

// Caps Lock and Num Lock as the keyboard has them, before a key goes to the layer: a lock
// switched on before the program started (or while another program had the keyboard) would
// otherwise make TranslateMessage disagree with the keyboard.
void SyncLocks(bool caps, bool num)
{
    BYTE state[256];
    GetKeyboardState(state);
    bool changed = false;
    for (auto [vk, on] : {std::pair<UINT, bool>{VK_CAPITAL, caps}, std::pair<UINT, bool>{VK_NUMLOCK, num}})
        if (bool(state[vk] & 1) != on) {
            state[vk] ^= 1;
            changed = true;
        }
    if (changed)
        SetKeyboardState(state);
}

// Every event GDK hands to GTK. GTK drops a key event whose window is no longer on the screen
// when it comes to it (a window hidden by the key before, typed into while the program was busy),
// and one of a window gone comes as the root window's (CatchLostKeys): such a key goes where the
// program takes keys now.
void OnGdkEvent(GdkEvent* e, gpointer)
{
    if ((e->type == GDK_KEY_PRESS || e->type == GDK_KEY_RELEASE) && e->key.window &&
        (!gdk_window_is_viewable(e->key.window) ||
         gdk_window_get_window_type(e->key.window) == GDK_WINDOW_ROOT))
        if (GtkBackend* b = Gtk()) {
            b->KeyOfWindowGone(&e->key);
            return;
        }
    if (e->type == GDK_KEY_PRESS || e->type == GDK_KEY_RELEASE)
        if (GtkBackend* b = Gtk(); b && b->KeyOfOwnDialog(&e->key))
            return;
    gtk_main_do_event(e);
}

// The layer's top-level windows in its z-order, the topmost first.
std::vector<HWND> TopLevelsTopFirst()
{
    std::vector<HWND> tops;
    EnumWindows(
        [](HWND h, LPARAM p) -> BOOL {
            reinterpret_cast<std::vector<HWND>*>(p)->push_back(h);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&tops));
    return tops;
}

std::int64_t Monotonic()
{
    return g_get_monotonic_time();
}

// A key event for one of the program's windows, from the seat's keyboard.
GdkEvent* NewKeyEvent(GdkEventType type, GdkWindow* window, std::uint32_t time, unsigned state, guint keyval,
                      unsigned keycode, gint group)
{
    GdkEvent* ev = gdk_event_new(type);
    GdkEventKey* k = &ev->key;
    k->window = GDK_WINDOW(g_object_ref(window));
    k->time = time;
    k->state = state;
    k->keyval = keyval;
    k->hardware_keycode = guint16(keycode);
    k->group = guint8(group);
    GdkDisplay* display = gdk_window_get_display(window);
    gdk_event_set_device(ev, gdk_seat_get_keyboard(gdk_display_get_default_seat(display)));
    return ev;
}

} // namespace

// ---- Life -------------------------------------------------------------------------------------------

GtkBackend::GtkBackend()
{
    Im.reset(gtk_im_multicontext_new());
    g_signal_connect(Im.get(), "commit", G_CALLBACK(OnImCommit), this);
    g_signal_connect(Im.get(), "preedit-changed", G_CALLBACK(OnImPreedit), this);
    g_signal_connect(Im.get(), "preedit-start", G_CALLBACK(OnImPreedit), this);
    CatchLostKeys();
    gdk_event_handler_set(OnGdkEvent, nullptr, nullptr);
}

GtkBackend::~GtkBackend()
{
    if (FocusPoll)
        g_source_remove(FocusPoll);
    if (Grabbed)
        gdk_seat_ungrab(gdk_display_get_default_seat(gdk_display_get_default()));
    if (OwnsClipboard) {
        // What was copied stays available to other programs through the clipboard manager.
        GtkClipboard* cb = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
        gtk_clipboard_store(cb);
        gtk_clipboard_clear(cb);
        OwnsClipboard = false;
    }
    ResetIncoming();
    if (WatchingOwner)
        g_signal_handlers_disconnect_by_data(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD), this);
    if (Im) {
        gtk_im_context_set_client_window(Im.get(), nullptr);
        g_signal_handlers_disconnect_by_data(Im.get(), this);
        Im.reset();
    }
    for (auto& [h, n] : Natives) {
        if (n->Settle)
            g_source_remove(n->Settle);
        g_signal_handlers_disconnect_by_data(n->Window, n.get());
        g_signal_handlers_disconnect_by_data(n->Area, n.get());
        gtk_widget_destroy(n->Window);
    }
    Natives.clear();
    gdk_event_handler_set(reinterpret_cast<GdkEventFunc>(gtk_main_do_event), nullptr, nullptr);
    while (g_main_context_pending(nullptr))
        g_main_context_iteration(nullptr, FALSE);
}

GtkBackend* Gtk()
{
    return dynamic_cast<GtkBackend*>(&Backend());
}

bool StartGtk()
{
    // The accessibility bridge would look for a session bus that a bare X server has not got.
    setenv("NO_AT_BRIDGE", "1", 0);
    // Windows are placed at screen positions and input comes in screen coordinates, which X
    // gives (also through XWayland) and Wayland itself does not.
    gdk_set_allowed_backends("x11");
    if (!gtk_init_check(nullptr, nullptr))
        return false;
    ResetWindowLayer();
    InstallBackend(std::make_unique<GtkBackend>());
    ResetWindowLayer(); // the desktop takes the real screen's size
    return true;
}

// ---- Screen and clock ----------------------------------------------------------------------------------

TSize GtkBackend::ScreenSize() const
{
    GdkWindow* root = gdk_get_default_root_window();
    return TSize{std::max(gdk_window_get_width(root), 1), std::max(gdk_window_get_height(root), 1)};
}

TRect GtkBackend::WorkArea() const
{
    GdkDisplay* d = gdk_display_get_default();
    GdkMonitor* m = gdk_display_get_primary_monitor(d);
    if (!m)
        m = gdk_display_get_monitor(d, 0);
    if (!m)
        return PlatformBackend::WorkArea();
    GdkRectangle r;
    gdk_monitor_get_workarea(m, &r);
    return TRect{r.x, r.y, r.x + r.width, r.y + r.height};
}

std::uint64_t GtkBackend::Now() const
{
    return std::uint64_t(Monotonic() / 1000);
}

// ---- The main loop ------------------------------------------------------------------------------------

void GtkBackend::Defer(std::function<void()> work)
{
    Deferred.push_back(std::move(work));
}

void GtkBackend::RunDeferred()
{
    while (!Deferred.empty()) {
        std::function<void()> work = std::move(Deferred.front());
        Deferred.pop_front();
        work();
    }
}

void GtkBackend::Flush()
{
    // Bounded, so that a flood of events cannot keep the layer from its own queue.
    for (int i = 0; i < 1000 && g_main_context_pending(nullptr); ++i)
        g_main_context_iteration(nullptr, FALSE);
    RunDeferred();
    if (PendingActivation)
        ActivateFromDesktop(PendingActivation);
}

void GtkBackend::PollEvents()
{
    Flush();
}

void GtkBackend::ReadInput()
{
    // GDK names a key (by the key map it has) as it takes the event off the connection, not as
    // it hands it on: taken only once the program is done with what it is busy with, a key typed
    // through a key code a typing tool maps for that key alone and back would be named by the
    // map after. The events GDK takes here go back to its queue in their order, to be handed on
    // in their turn; nothing is handled.
    // Looked at once a millisecond at most: the layer asks far more often.
    const std::int64_t now = Monotonic();
    if (now - LastRead < 1000)
        return;
    LastRead = now;
    GdkDisplay* display = gdk_display_get_default();
    if (!display || !gdk_display_has_pending(display))
        return;
    std::vector<GdkEvent*> read;
    while (GdkEvent* e = gdk_display_get_event(display))
        read.push_back(e);
    for (GdkEvent* e : read) {
        // The events read before and not handled yet come again: each key is told of once.
        if (e->type == GDK_KEY_PRESS || e->type == GDK_KEY_RELEASE) {
            const auto key = std::make_tuple(e->key.time, e->key.hardware_keycode, e->type);
            if (std::find(KeysRead.begin(), KeysRead.end(), key) == KeysRead.end()) {
                KeyTrace("program reads key %u %s at %u, %d ms after it was typed, symbol %#x\n",
                         unsigned(e->key.hardware_keycode), e->type == GDK_KEY_PRESS ? "press" : "release",
                         unsigned(e->key.time), int(std::uint32_t(now / 1000) - e->key.time),
                         unsigned(e->key.keyval));
                KeysRead.push_back(key);
                if (KeysRead.size() > 256)
                    KeysRead.pop_front();
            }
        }
        gdk_display_put_event(display, e);
        gdk_event_free(e);
    }
}

void GtkBackend::WaitForEvents(int timeoutMs)
{
    // The layer tells of no caption change or caret move: both are looked at whenever the
    // program has nothing left to do.
    for (auto& [h, n] : Natives)
        if (n->Visible && !n->Popup)
            UpdateTitle(*n);
    UpdateImCursor();
    if (Woken.exchange(false) || !Deferred.empty()) {
        Flush();
        return;
    }
    bool fired = false;
    guint timer = 0;
    if (timeoutMs >= 0)
        timer = g_timeout_add(
            guint(timeoutMs),
            [](gpointer p) -> gboolean {
                *static_cast<bool*>(p) = true;
                return G_SOURCE_REMOVE;
            },
            &fired);
    g_main_context_iteration(nullptr, TRUE);
    if (timer && !fired)
        g_source_remove(timer);
    Woken = false;
    Flush();
}

void GtkBackend::Wake()
{
    Woken = true;
    g_main_context_wakeup(nullptr);
}

// ---- Windows ---------------------------------------------------------------------------------------------

GtkBackend::Native* GtkBackend::Find(HWND hwnd) const
{
    auto it = Natives.find(hwnd);
    return it == Natives.end() ? nullptr : it->second.get();
}

GtkWidget* GtkBackend::NativeWindow(HWND hwnd) const
{
    Native* n = Find(hwnd);
    return n ? n->Window : nullptr;
}

GtkBackend::Native& GtkBackend::Ensure(HWND hwnd)
{
    if (Native* n = Find(hwnd))
        return *n;
    auto owned = std::make_unique<Native>();
    Native& n = *owned;
    Natives[hwnd] = std::move(owned);
    n.Owner = this;
    n.Hwnd = hwnd;
    DWORD style = DWORD(GetWindowLong(hwnd, GWL_STYLE));
    DWORD ex = DWORD(GetWindowLong(hwnd, GWL_EXSTYLE));
    n.Popup = IsPopupStyle(style, ex);
    n.Resizable = (style & WS_THICKFRAME) != 0;
    HWND owner = GetWindow(hwnd, GW_OWNER);

    GtkWindow* w = GTK_WINDOW(gtk_window_new(n.Popup ? GTK_WINDOW_POPUP : GTK_WINDOW_TOPLEVEL));
    n.Window = GTK_WIDGET(w);
    // The layer draws every pixel itself and needs nothing of OpenGL: the window takes the
    // screen's own visual and colormap, so that whatever reads the screen sees what we drew.
    if (GdkVisual* v = ScreenDefaultVisual(gtk_widget_get_screen(n.Window)))
        gtk_widget_set_visual(n.Window, v);
    // The layer draws caption and borders: the window system adds none, so the GTK window's
    // area is exactly the layer's window rectangle.
    gtk_window_set_decorated(w, FALSE);
    gtk_window_set_resizable(w, n.Resizable);
    if (n.Popup) {
        gtk_window_set_type_hint(w, GDK_WINDOW_TYPE_HINT_DROPDOWN_MENU);
    } else if (owner && !n.Resizable) {
        gtk_window_set_type_hint(w, GDK_WINDOW_TYPE_HINT_DIALOG);
        gtk_window_set_skip_taskbar_hint(w, TRUE);
    }
    if (Native* o = owner ? Find(owner) : nullptr)
        gtk_window_set_transient_for(w, GTK_WINDOW(o->Window));
    if (ex & WS_EX_TOPMOST)
        gtk_window_set_keep_above(w, TRUE);
    if (ex & WS_EX_TOOLWINDOW)
        gtk_window_set_skip_taskbar_hint(w, TRUE);
    if (ex & WS_EX_NOACTIVATE) {
        gtk_window_set_accept_focus(w, FALSE);
        gtk_window_set_focus_on_map(w, FALSE);
    }
    if (PassesMouseThrough(ex))
        SetClickThrough(n.Window, true);

    n.Area = gtk_drawing_area_new();
    gtk_widget_add_events(n.Area, GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK | GDK_POINTER_MOTION_MASK |
                                      GDK_SCROLL_MASK | GDK_SMOOTH_SCROLL_MASK | GDK_LEAVE_NOTIFY_MASK);
    gtk_container_add(GTK_CONTAINER(w), n.Area);
    gtk_widget_add_events(n.Window, GDK_KEY_PRESS_MASK | GDK_KEY_RELEASE_MASK | GDK_FOCUS_CHANGE_MASK |
                                        GDK_STRUCTURE_MASK);
    g_signal_connect(n.Area, "draw", G_CALLBACK(OnDraw), &n);
    g_signal_connect(n.Area, "button-press-event", G_CALLBACK(OnButton), &n);
    g_signal_connect(n.Area, "button-release-event", G_CALLBACK(OnButton), &n);
    g_signal_connect(n.Area, "motion-notify-event", G_CALLBACK(OnMotion), &n);
    g_signal_connect(n.Area, "scroll-event", G_CALLBACK(OnScroll), &n);
    g_signal_connect(n.Area, "leave-notify-event", G_CALLBACK(OnLeave), &n);
    g_signal_connect(n.Window, "key-press-event", G_CALLBACK(OnKey), &n);
    g_signal_connect(n.Window, "key-release-event", G_CALLBACK(OnKey), &n);
    g_signal_connect(n.Window, "focus-in-event", G_CALLBACK(OnFocusIn), &n);
    g_signal_connect(n.Window, "focus-out-event", G_CALLBACK(OnFocusOut), &n);
    g_signal_connect(n.Window, "configure-event", G_CALLBACK(OnConfigure), &n);
    g_signal_connect(n.Window, "map-event", G_CALLBACK(OnMap), &n);
    g_signal_connect(n.Window, "delete-event", G_CALLBACK(OnDelete), &n);
    g_signal_connect(n.Window, "window-state-event", G_CALLBACK(OnWindowState), &n);
    SetUpDropTarget(n);
    gtk_widget_realize(n.Window);
    if (Cursor)
        SetCursorShape(Cursor);
    RECT r{};
    GetWindowRect(hwnd, &r);
    ApplyGeometry(n, r);
    return n;
}

void GtkBackend::ApplyGeometry(Native& n, const TRect& r)
{
    int w = std::max(r.Width(), 1);
    int h = std::max(r.Height(), 1);
    GtkWindow* win = GTK_WINDOW(n.Window);
    if (n.Resizable)
        gtk_widget_set_size_request(n.Area, 1, 1);
    else
        gtk_widget_set_size_request(n.Area, w, h);
    gtk_window_resize(win, w, h);
    gtk_window_move(win, r.Left, r.Top);
    n.Requested = TRect{r.Left, r.Top, r.Left + w, r.Top + h};
    n.RequestedAt = Monotonic();
}

void GtkBackend::ApplyState(Native& n, bool minimized, bool maximized)
{
    if (n.Popup)
        return;
    GtkWindow* win = GTK_WINDOW(n.Window);
    if (maximized != n.Maximized) {
        n.Maximized = maximized;
        if (maximized)
            gtk_window_maximize(win);
        else
            gtk_window_unmaximize(win);
    }
    if (minimized == n.Minimized)
        return;
    n.Minimized = minimized;
    if (minimized) {
        // Iconified where a window manager can do it; else the window simply goes.
        if (WindowManagerCanIconify(n.Window)) {
            gtk_window_iconify(win);
        } else if (n.Visible) {
            n.HiddenForMinimize = true;
            gtk_widget_hide(n.Window);
        }
    } else {
        gtk_window_deiconify(win);
        if (n.HiddenForMinimize) {
            n.HiddenForMinimize = false;
            if (n.Visible)
                gtk_widget_show_all(n.Window);
        }
    }
}

void GtkBackend::WindowStateChanged(HWND hwnd, UINT sizeType)
{
    if (Native* n = Find(hwnd))
        ApplyState(*n, sizeType == SIZE_MINIMIZED, sizeType == SIZE_MAXIMIZED);
}

void GtkBackend::StateFromWindowManager(Native& n, bool iconified, bool maximized)
{
    // The user minimised, maximised or restored the window through the window manager (a
    // taskbar, a keyboard shortcut): the layer's window follows, as if the program had asked.
    n.Minimized = iconified;
    n.Maximized = maximized;
    HWND h = n.Hwnd;
    Defer([h, iconified, maximized] {
        if (!IsWindow(h) || !IsWindowVisible(h))
            return;
        if (iconified != bool(IsIconic(h)))
            ShowWindow(h, iconified ? SW_MINIMIZE : maximized ? SW_MAXIMIZE : SW_RESTORE);
        else if (!iconified && maximized != bool(IsZoomed(h)))
            ShowWindow(h, maximized ? SW_MAXIMIZE : SW_RESTORE);
    });
}

void GtkBackend::WindowClickThrough(HWND hwnd, bool passes)
{
    if (Native* n = Find(hwnd))
        SetClickThrough(n->Window, passes);
}

// A compositing window manager shows the opacity; without one the window stays opaque.
void GtkBackend::WindowOpacity(HWND hwnd, BYTE alpha)
{
    if (Native* n = Find(hwnd))
        gtk_widget_set_opacity(n->Window, alpha / 255.0);
}

void GtkBackend::WindowShown(HWND hwnd, bool visible)
{
    if (!visible) {
        Native* n = Find(hwnd);
        if (!n)
            return;
        n->Visible = false;
        n->OnScreen = false;
        n->HiddenForMinimize = false;
        if (Grabbed == hwnd) {
            gdk_seat_ungrab(gdk_display_get_default_seat(gdk_display_get_default()));
            Grabbed = nullptr;
        }
        if (ImWindow == n) {
            gtk_im_context_focus_out(Im.get());
            gtk_im_context_set_client_window(Im.get(), nullptr);
            ImWindow = nullptr;
        }
        // The window that has the X focus goes: the focus goes first to the window that takes
        // the keys after it (its owner, else the layer's active window, else another of ours),
        // so that keys typed meanwhile reach the program. Left to the window manager, the focus
        // stays on the window that is gone for as long as the manager takes to move it, and the
        // server drops the keys typed in that time.
        if (!n->Popup)
            if (Native* next = FocusHeir(n, Find(GetWindow(hwnd, GW_OWNER))))
                PassInputFocus(n->Window, next->Window);
        gtk_widget_hide(n->Window);
        // The window leaves the screen at once: a window manager that still took it for shown
        // could give it the focus meanwhile, and the keys typed then would go with it.
        gdk_display_flush(gdk_display_get_default());
        return;
    }
    Native& n = Ensure(hwnd);
    RECT r{};
    GetWindowRect(hwnd, &r);
    ApplyGeometry(n, r);
    n.Visible = true;
    UpdateTitle(n);
    BYTE alpha = 255;
    GetLayeredWindowAttributes(hwnd, nullptr, &alpha, nullptr);
    gtk_widget_set_opacity(n.Window, alpha / 255.0);
    DWORD style = DWORD(GetWindowLong(hwnd, GWL_STYLE));
    if (!n.HiddenForMinimize) {
        gtk_widget_show_all(n.Window);
        // The window is on the screen, and takes input, once the call returns: the display
        // server has handled the map before the program goes on. Without a round trip here the
        // window could stay unmapped until some later request of the program happened to wait
        // for an answer, and clicks and keys in the meantime went past it.
        gdk_display_sync(gdk_display_get_default());
        ReadInput();
    }
    ApplyState(n, (style & WS_MINIMIZE) != 0, (style & WS_MAXIMIZE) != 0);
    // Shown active, the window asks for the focus (a window manager may give a new window none as
    // it maps, and keep it on its own window), as of the user's last key or click the program read,
    // which showed it: the server refuses once anything moved the focus after that (the window
    // manager gave it to another program's window meanwhile: taken back, the keys typed into it
    // would go with it). Asked of the server itself once the window is on the screen (the window
    // manager maps it in its own time). Before the program read any key or click (its first window
    // as it starts) the window manager is asked, unless another program's window has the focus.
    // With no manager that hands the focus on, the pointer decides where keys go and nothing is
    // asked.
    n.FocusWanted = false;
    if (!n.Popup && !(DWORD(GetWindowLong(hwnd, GWL_EXSTYLE)) & WS_EX_NOACTIVATE) &&
        WindowManagerActivates(n.Window)) {
        n.FocusWanted = true;
        n.FocusAsOf = LastUserTime();
        Defer([this, hwnd] {
            if (Native* w = Find(hwnd))
                AskFocus(*w);
        });
    }
}

GtkBackend::Native* GtkBackend::FocusHeir(const Native* leaving, Native* owner)
{
    auto takes = [leaving](const Native* w) { return w && w != leaving && w->Visible && !w->Popup; };
    if (takes(owner))
        return owner;
    if (Native* active = Find(GetActiveWindow()); takes(active))
        return active;
    // The topmost other of ours on the screen, an enabled one first: a modal window's owner is
    // still disabled while the modal window hides, and the X focus only has to stay with the
    // program (the layer sends each key to its own focus).
    Native* next = nullptr;
    for (HWND h : TopLevelsTopFirst())
        if (Native* w = Find(h); takes(w)) {
            if (IsWindowEnabled(h))
                return w;
            if (!next)
                next = w;
        }
    return next;
}

void GtkBackend::AskFocus(Native& w)
{
    if (!w.FocusWanted)
        return;
    if (!w.Visible || w.Minimized || GetActiveWindow() != w.Hwnd || !IsWindowEnabled(w.Hwnd) ||
        HasInputFocus(w.Window) || InputFocusWithAnotherProgram()) {
        w.FocusWanted = false;
        return;
    }
    if (!w.FocusAsOf) {
        w.FocusWanted = false;
        KeyTrace("program asks the window manager for the focus for %s shown\n", w.Title.c_str());
        gtk_window_present_with_time(GTK_WINDOW(w.Window), GDK_CURRENT_TIME);
        return;
    }
    // On the screen once the server has mapped it (GDK takes a window shown as viewable at once,
    // before the window manager has mapped it).
    if (!w.OnScreen) {
        KeyTrace("program asks the focus for %s once it is on the screen\n", w.Title.c_str());
        return; // asked again once mapped
    }
    w.FocusWanted = false;
    KeyTrace("program asks the focus for %s shown, as of %u\n", w.Title.c_str(), unsigned(w.FocusAsOf));
    TakeInputFocusAsOf(w.Window, w.FocusAsOf);
    // Refused as the focus moved since, but not to another program's window (the window manager
    // put it on its own window, or on another of ours, as it mapped this one): the manager is
    // asked, with the same time.
    if (!HasInputFocus(w.Window) && !InputFocusWithAnotherProgram()) {
        KeyTrace("program asks the window manager for the focus for %s, as of %u\n", w.Title.c_str(),
                 unsigned(w.FocusAsOf));
        gtk_window_present_with_time(GTK_WINDOW(w.Window), w.FocusAsOf);
    }
}

void GtkBackend::UpdateTitle(Native& n)
{
    char title[1024] = "";
    GetWindowText(n.Hwnd, title, int(sizeof title));
    if (n.Title != title) {
        n.Title = title;
        gtk_window_set_title(GTK_WINDOW(n.Window), title);
    }
}

void GtkBackend::WindowMoved(HWND hwnd, const TRect& screenRect)
{
    if (Native* n = Find(hwnd))
        ApplyGeometry(*n, screenRect);
}

void GtkBackend::WindowRestacked()
{
    // The window system stacks as the layer does: every visible window raised from the bottom of
    // the layer's z-order up (a window manager may still keep its own order for normal windows).
    const std::vector<HWND> tops = TopLevelsTopFirst();
    for (auto it = tops.rbegin(); it != tops.rend(); ++it) {
        Native* n = Find(*it);
        if (n && n->Visible)
            if (GdkWindow* g = gtk_widget_get_window(n->Window))
                gdk_window_raise(g);
    }
}

void GtkBackend::WindowPainted(HWND hwnd, const TRect& rect)
{
    ReadInput();
    Native* n = Find(hwnd);
    if (n && n->Visible)
        gtk_widget_queue_draw_area(n->Area, rect.Left, rect.Top, rect.Width(), rect.Height());
}

void GtkBackend::WindowDestroyed(HWND hwnd)
{
    auto it = Natives.find(hwnd);
    if (it == Natives.end())
        return;
    Native* n = it->second.get();
    if (ImWindow == n) {
        gtk_im_context_set_client_window(Im.get(), nullptr);
        ImWindow = nullptr;
    }
    if (Grabbed == hwnd) {
        gdk_seat_ungrab(gdk_display_get_default_seat(gdk_display_get_default()));
        Grabbed = nullptr;
    }
    if (Captured == hwnd)
        Captured = nullptr;
    if (Incoming.Over == n)
        Incoming.Over = nullptr;
    if (n->Settle)
        g_source_remove(n->Settle);
    g_signal_handlers_disconnect_by_data(n->Window, n);
    g_signal_handlers_disconnect_by_data(n->Area, n);
    gtk_widget_destroy(n->Window);
    Natives.erase(it);
}

void GtkBackend::Configured(Native& n, int, int, int, int)
{
    if (n.Popup || !n.Visible || n.Minimized || !IsWindow(n.Hwnd))
        return;
    // Configure events echo our own requests, older ones possibly after newer ones; a window
    // manager may also have placed or sized the window its own way. Once the window has been
    // quiet for a moment, its real geometry is what the layer takes.
    if (n.Settle)
        g_source_remove(n.Settle);
    n.Settle = g_timeout_add(
        SettleMilliseconds,
        [](gpointer data) -> gboolean {
            Native* w = Of(data);
            w->Settle = 0;
            w->Owner->Settled(*w);
            return G_SOURCE_REMOVE;
        },
        &n);
}

void GtkBackend::Settled(Native& n)
{
    GdkWindow* g = gtk_widget_get_window(n.Window);
    if (!g || !n.Visible || n.Minimized || Monotonic() - n.RequestedAt < SettleMilliseconds * 1000)
        return;
    int x = 0, y = 0;
    gdk_window_get_origin(g, &x, &y);
    TRect now{x, y, x + gdk_window_get_width(g), y + gdk_window_get_height(g)};
    if (now == n.Requested)
        return;
    HWND h = n.Hwnd;
    n.Requested = now;
    Defer([h, now] {
        RECT r{};
        if (IsWindow(h) && !IsIconic(h) && GetWindowRect(h, &r) && !(r == now))
            SetWindowPos(h, nullptr, now.Left, now.Top, now.Width(), now.Height(),
                         SWP_NOZORDER | SWP_NOACTIVATE);
    });
}

void GtkBackend::Mapped(Native& n)
{
    n.OnScreen = true;
    AskFocus(n);
    if ((Captured || ShownDismissablePopup()) && !Grabbed)
        ApplyGrab();
}

// ---- Capture and grabs ---------------------------------------------------------------------------------

void GtkBackend::CaptureChanged(HWND hwnd)
{
    Captured = hwnd;
    ApplyGrab();
}

void GtkBackend::ApplyGrab()
{
    GdkSeat* seat = gdk_display_get_default_seat(gdk_display_get_default());
    // Only popups grab: a normal window's capture lasts while a button is down, which the
    // window system's own implicit grab of a press already covers, and a grab beyond that would
    // keep the pointer from other programs.
    HWND root = Captured ? GetAncestor(Captured, GA_ROOT) : nullptr;
    // An open drop-down that closes on a press outside keeps pointer and keyboard too.
    if (!root)
        root = ShownDismissablePopup();
    Native* n = root ? Find(root) : nullptr;
    if (n && !n->Popup)
        n = nullptr;
    if (Grabbed && (!n || Grabbed != root)) {
        gdk_seat_ungrab(seat);
        Grabbed = nullptr;
    }
    if (!n || Grabbed)
        return;
    // On the drawing area's window, whose handlers take the events, wherever they happen.
    GdkWindow* g = gtk_widget_get_window(n->Area);
    if (!g || !gdk_window_is_viewable(g))
        return; // taken when the window is mapped
    // The popup takes the keyboard too, so that it sees Esc and the arrows whatever window the
    // window system thinks has the focus; clicks elsewhere reach it as clicks outside, which
    // close it.
    if (gdk_seat_grab(seat, g, GDK_SEAT_CAPABILITY_ALL, TRUE, nullptr, nullptr, nullptr, nullptr) ==
        GDK_GRAB_SUCCESS)
        Grabbed = root;
    // While the grab lasts GTK tells nothing of another program taking the focus (the grab
    // window stays its focus): the server is asked a few times a second.
    if (Grabbed && !FocusPoll)
        FocusPoll = g_timeout_add(250, OnFocusPoll, this);
}

// ---- Keyboard and input method ---------------------------------------------------------------------------

void GtkBackend::KeyEvent(Native& n, GdkEventKey* e)
{
    bool press = e->type == GDK_KEY_PRESS;
    // Every key the program takes, and nothing else: GDK gives it only the keys the server sent
    // to the program's own windows.
    KeyTrace("program takes key %u %s at %u, %d ms after it was typed, symbol %#x, in %s\n",
             unsigned(e->hardware_keycode), press ? "press" : "release", unsigned(e->time),
             int(std::uint32_t(Monotonic() / 1000) - e->time), unsigned(e->keyval), n.Title.c_str());
    if (e->hardware_keycode) {
        // A key is released as the symbol it was pressed as, whatever layout GDK read the release
        // by, so that the key the layer was told is down goes up.
        if (press) {
            PressedSymbols[e->hardware_keycode] = e->keyval;
        } else if (auto p = PressedSymbols.find(e->hardware_keycode); p != PressedSymbols.end()) {
            e->keyval = p->second;
            PressedSymbols.erase(p);
        }
    }
    guint base = e->keyval;
    unsigned keycode = e->hardware_keycode;
    GdkKeymap* keymap = gdk_keymap_get_for_display(gdk_display_get_default());
    if (keycode) {
        // The key map now, which may differ from the one of the press: the key code names the key
        // (its unshifted symbol) only while the map still gives the event's symbol for it.
        guint now = 0, plain = 0;
        const bool same = gdk_keymap_translate_keyboard_state(keymap, keycode, GdkModifierType(e->state),
                                                              e->group, &now, nullptr, nullptr, nullptr) &&
                          now == e->keyval;
        auto mods = GdkModifierType(e->state & GDK_MOD2_MASK); // Num Lock only
        if (same && gdk_keymap_translate_keyboard_state(keymap, keycode, mods, e->group, &plain, nullptr,
                                                        nullptr, nullptr))
            base = plain;
        else if (!same)
            keycode = 0; // a remapped key: its symbol alone says what it is
    }
    KeyTranslation key = TranslateKey(base, keycode);

    Filtering = true;
    PreeditTouched = false;
    FilterCommit.clear();
    bool filtered = gtk_im_context_filter_keypress(Im.get(), e);
    Filtering = false;
    std::u16string commit = std::move(FilterCommit);
    FilterCommit.clear();

    if (!press) {
        UINT vk = key.Vk;
        if (vk && KeysDown.erase(vk))
            Defer([key] { InputKey(key.Vk, false, key.Scan, key.Extended); });
        else if (vk && ProcessKeys.erase(vk))
            Defer([] { InputKey(VK_PROCESSKEY, false); });
        return;
    }
    if (key.Vk != VK_SHIFT && key.Vk != VK_CONTROL && key.Vk != VK_MENU)
        SyncModifiers(e->state);
    bool shift = e->state & GDK_SHIFT_MASK;
    bool caps = e->state & GDK_LOCK_MASK;
    bool num = e->state & GDK_MOD2_MASK;
    bool command = e->state & (GDK_CONTROL_MASK | GDK_MOD1_MASK);
    auto pressKey = [key, caps, num] {
        SyncLocks(caps, num);
        InputKey(key.Vk, true, key.Scan, key.Extended);
    };
    if (!filtered) {
        if (key.Vk) {
            KeysDown.insert(key.Vk);
            Defer(pressKey);
        } else if (gunichar c = gdk_keyval_to_unicode(e->keyval); c && !command) {
            // A symbol no key of the layer's keyboard has: its text alone.
            std::u16string units;
            if (c >= 0x10000) {
                units += char16_t(0xD800 + ((c - 0x10000) >> 10));
                units += char16_t(0xDC00 + ((c - 0x10000) & 0x3FF));
            } else {
                units += char16_t(c);
            }
            Defer([units] {
                for (char16_t u : units)
                    InputChar(u);
            });
        }
        return;
    }
    if (!commit.empty()) {
        if (key.Vk && commit.size() == 1 && !command && UsKeyChar(key.Vk, shift, caps) == commit[0]) {
            // The input method gave the key's own character: the key goes as a key, and
            // TranslateMessage makes the same character.
            KeysDown.insert(key.Vk);
            Defer(pressKey);
            return;
        }
        if (key.Vk)
            ProcessKeys.insert(key.Vk);
        Defer([commit] {
            InputKey(VK_PROCESSKEY, true);
            for (char16_t u : commit)
                InputChar(u);
        });
        return;
    }
    if (PreeditTouched) {
        // Composing: the program sees that the input method took the key.
        if (key.Vk)
            ProcessKeys.insert(key.Vk);
        Defer([] { InputKey(VK_PROCESSKEY, true); });
    }
}

GtkBackend::Native* GtkBackend::KeysWindow()
{
    // The layer's active window, else the one the input method follows, else any of ours on the
    // screen.
    Native* n = Find(GetActiveWindow());
    if (!n || !n->Visible || n->Popup)
        n = ImWindow;
    if (!n || !n->Visible) {
        n = nullptr;
        for (auto& [h, w] : Natives)
            if (w->Visible && !w->Popup)
                n = w.get();
    }
    return n;
}

void GtkBackend::KeyOfWindowGone(GdkEventKey* e)
{
    // The server sent it to a window of ours: it goes where the program takes keys now, a dialog
    // of GTK's own running in front (in its turn), else the window that takes the keys.
    GtkWidget* dialog = OwnDialogs.empty() ? nullptr : OwnDialogs.back().Widget;
    Native* n = dialog ? nullptr : KeysWindow();
    GdkWindow* window = dialog ? gtk_widget_get_window(dialog)
                        : n    ? gtk_widget_get_window(n->Window)
                               : nullptr;
    if (!window)
        return;
    GdkEvent* ev = gdk_event_copy(reinterpret_cast<GdkEvent*>(e));
    g_object_unref(ev->key.window);
    ev->key.window = GDK_WINDOW(g_object_ref(window));
    if (dialog) {
        ForOwnDialog.push_back(ev);
        return;
    }
    KeyEvent(*n, &ev->key);
    gdk_event_free(ev);
}

namespace {

// While a dialog of GTK's own runs, the keys waiting for it are handed to it one at a time, each
// once the dialog has done what the one before asked (GTK closes a dialog from an idle call).
struct OwnDialogKeys {
    GSource Base;
    GtkBackend* Owner;
};

gboolean OwnDialogKeysWait(GSource* s, gint* timeout)
{
    *timeout = -1;
    return reinterpret_cast<OwnDialogKeys*>(s)->Owner->KeysWaitForOwnDialog();
}

gboolean OwnDialogKeysWaitNow(GSource* s)
{
    return reinterpret_cast<OwnDialogKeys*>(s)->Owner->KeysWaitForOwnDialog();
}

gboolean GiveOwnDialogKeys(GSource* s, GSourceFunc, gpointer)
{
    reinterpret_cast<OwnDialogKeys*>(s)->Owner->GiveKeyToOwnDialog();
    return G_SOURCE_CONTINUE;
}

GSourceFuncs OwnDialogKeysFuncs = {
    OwnDialogKeysWait, OwnDialogKeysWaitNow, GiveOwnDialogKeys, nullptr, nullptr, nullptr};

void OnOwnDialogAnswer(GtkDialog*, gint, gpointer answered)
{
    *static_cast<bool*>(answered) = true;
}

// The symbol of a key the layer was given, for a window of GTK's: the named keys by their own
// symbol, the others by the character they type (0: a key with neither).
guint SymbolOfLayerKey(UINT vk, bool shift, bool caps)
{
    static const std::map<UINT, guint> Named = [] {
        std::map<UINT, guint> m;
        for (guint k = 0xFF00; k <= 0xFFFF; ++k)
            if (UINT v = TranslateKey(k, 0).Vk)
                m.emplace(v, k); // the first: the main block's before the keypad's
        return m;
    }();
    if (auto it = Named.find(vk); it != Named.end())
        return it->second;
    if (char16_t c = UsKeyChar(vk, shift, caps))
        return gdk_unicode_to_keyval(c);
    return 0;
}

} // namespace

int GtkBackend::RunOwnDialog(GtkWidget* dialog)
{
    // Keys GDK read join the layer's queue first, where they wait for the dialog in the order
    // typed.
    RunDeferred();
    OwnDialogs.push_back(OwnDialog{dialog});
    HighSurrogate = 0;
    const gulong answer =
        g_signal_connect(dialog, "response", G_CALLBACK(OnOwnDialogAnswer), &OwnDialogs.back().Answered);
    GSource* keys = g_source_new(&OwnDialogKeysFuncs, sizeof(OwnDialogKeys));
    reinterpret_cast<OwnDialogKeys*>(keys)->Owner = this;
    g_source_set_priority(keys, G_PRIORITY_DEFAULT + 1);
    g_source_attach(keys, nullptr);
    const int response = gtk_dialog_run(GTK_DIALOG(dialog));
    g_source_destroy(keys);
    g_source_unref(keys);
    g_signal_handler_disconnect(dialog, answer);
    OwnDialogs.pop_back();
    // The dialog leaves the screen now, as a window of the layer does: the X focus first to the
    // window that takes the keys after it (a dialog of ours it was opened over, else the window it
    // was opened from, else another of ours). Left to the window manager, the focus falls back
    // to the manager's frame as the dialog goes, and the server drops every key typed until the
    // manager moves it on, however long a loaded manager takes. Its answer stays to be read.
    if (!OwnDialogs.empty()) {
        PassInputFocus(dialog, OwnDialogs.back().Widget);
    } else {
        Native* owner = nullptr;
        if (GtkWindow* parent = gtk_window_get_transient_for(GTK_WINDOW(dialog)))
            for (auto& [h, w] : Natives)
                if (GTK_WIDGET(parent) == w->Window)
                    owner = w.get();
        if (Native* next = FocusHeir(nullptr, owner))
            PassInputFocus(dialog, next->Window);
    }
    gtk_widget_hide(dialog);
    gdk_display_flush(gtk_widget_get_display(dialog));
    // Keys typed after the one that answered go where keys go now, after those the program has
    // not read yet.
    std::deque<GdkEvent*> left;
    left.swap(ForOwnDialog);
    for (GdkEvent* ev : left) {
        GtkWidget* to = nullptr;
        Native* n = nullptr;
        if (!OwnDialogs.empty())
            to = OwnDialogs.back().Widget;
        else if ((n = KeysWindow()))
            to = n->Window;
        if (GdkWindow* w = to ? gtk_widget_get_window(to) : nullptr) {
            g_object_unref(ev->key.window);
            ev->key.window = GDK_WINDOW(g_object_ref(w));
            if (!n) {
                ForOwnDialog.push_back(ev);
                continue;
            }
            KeyEvent(*n, &ev->key);
        }
        gdk_event_free(ev);
    }
    return response;
}

bool GtkBackend::KeysWaitForOwnDialog() const
{
    return !OwnDialogs.empty() && !OwnDialogs.back().Answered && (!ForOwnDialog.empty() || KeyInputQueued());
}

void GtkBackend::GiveKeyToOwnDialog()
{
    if (OwnDialogs.empty() || OwnDialogs.back().Answered)
        return;
    GdkWindow* window = gtk_widget_get_window(OwnDialogs.back().Widget);
    if (!window)
        return;
    GdkDisplay* display = gdk_window_get_display(window);
    // First the keys the program had not read when the dialog opened (typed before any other).
    MSG m;
    while (TakeKeyInput(m)) {
        const bool shift = GetKeyState(VK_SHIFT) & 0x8000, control = GetKeyState(VK_CONTROL) & 0x8000,
                   alt = GetKeyState(VK_MENU) & 0x8000, caps = GetKeyState(VK_CAPITAL) & 1;
        guint symbol = 0;
        std::vector<GdkEventType> types;
        if (m.message == WM_CHAR) {
            const char16_t u = char16_t(m.wParam);
            if (u >= 0xD800 && u < 0xDC00) {
                HighSurrogate = u;
                continue;
            }
            gunichar c = u;
            if (u >= 0xDC00 && u < 0xE000 && HighSurrogate)
                c = 0x10000 + ((gunichar(HighSurrogate) - 0xD800) << 10) + (u - 0xDC00);
            HighSurrogate = 0;
            symbol = gdk_unicode_to_keyval(c);
            types = {GDK_KEY_PRESS, GDK_KEY_RELEASE}; // an input method's text: a key typed
        } else if (m.message == WM_KEYDOWN || m.message == WM_SYSKEYDOWN || m.message == WM_KEYUP ||
                   m.message == WM_SYSKEYUP) {
            const UINT vk = UINT(m.wParam & 0xFF);
            // The modifiers are in each key's state; the input method's keys in their text.
            if (vk != VK_SHIFT && vk != VK_CONTROL && vk != VK_MENU && vk != VK_PROCESSKEY)
                symbol = SymbolOfLayerKey(vk, shift, caps);
            types = {m.message == WM_KEYDOWN || m.message == WM_SYSKEYDOWN ? GDK_KEY_PRESS : GDK_KEY_RELEASE};
        }
        if (!symbol)
            continue;
        guint keycode = 0;
        gint group = 0;
        GdkKeymapKey* found = nullptr;
        gint count = 0;
        if (gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(display), symbol, &found, &count) &&
            count > 0) {
            keycode = found[0].keycode;
            group = found[0].group;
        }
        g_free(found);
        const unsigned state = (shift ? GDK_SHIFT_MASK : 0) | (control ? GDK_CONTROL_MASK : 0) |
                               (alt ? GDK_MOD1_MASK : 0) | (caps ? GDK_LOCK_MASK : 0);
        for (GdkEventType type : types) {
            GdkEvent* ev = NewKeyEvent(type, window, GDK_CURRENT_TIME, state, symbol, keycode, group);
            gtk_main_do_event(ev);
            gdk_event_free(ev);
        }
        return;
    }
    // Then those GDK gave behind them.
    if (!ForOwnDialog.empty() && !OwnDialogs.back().Answered) {
        GdkEvent* ev = ForOwnDialog.front();
        ForOwnDialog.pop_front();
        gtk_main_do_event(ev);
        gdk_event_free(ev);
    }
}

bool GtkBackend::KeyOfOwnDialog(GdkEventKey* e)
{
    if (OwnDialogs.empty())
        return false;
    // With nothing typed before it still waiting, GTK hands it to the dialog now.
    if (!OwnDialogs.back().Answered && ForOwnDialog.empty() && !KeyInputQueued())
        return false;
    ForOwnDialog.push_back(gdk_event_copy(reinterpret_cast<GdkEvent*>(e)));
    return true;
}

void GtkBackend::ImCommit(const char* utf8)
{
    if (!utf8)
        return;
    std::u16string units;
    gchar* p = const_cast<gchar*>(utf8);
    glong n = 0;
    if (const THandleOwner<gunichar2, g_free> w{g_utf8_to_utf16(p, -1, nullptr, &n, nullptr)})
        units.assign(reinterpret_cast<const char16_t*>(w.get()), size_t(n));
    if (units.empty())
        return;
    if (Filtering) {
        FilterCommit += units;
        return;
    }
    // Text the input method sends on its own (a candidate picked with the mouse).
    Defer([units] {
        for (char16_t u : units)
            InputChar(u);
    });
}

void GtkBackend::ImPreeditChanged()
{
    PreeditTouched = true;
}

void GtkBackend::FocusIn(Native& n)
{
    if (n.Popup)
        return;
    ImWindow = &n;
    gtk_im_context_set_client_window(Im.get(), gtk_widget_get_window(n.Window));
    gtk_im_context_focus_in(Im.get());
    LastImCursor = TRect{-1, -1, -1, -1};
    HWND h = n.Hwnd;
    Defer([this, h] { ActivateFromDesktop(h); });
}

void GtkBackend::ActivateFromDesktop(HWND h)
{
    // Keys typed before the desktop moved the focus belong where the program sends them: the
    // window the desktop focused becomes active once the program has read them. (A window
    // manager moves the focus late, after windows the keys opened and closed.)
    if (KeyInputQueued()) {
        PendingActivation = h;
        return;
    }
    PendingActivation = nullptr;
    if (!IsWindow(h) || GetActiveWindow() == h)
        return;
    // The desktop has moved the focus on since (to another program's window, say): bringing a
    // window of ours forward now would take the focus back, and the keys typed into the other
    // window with it.
    if (Native* n = Find(h); !n || !gtk_window_is_active(GTK_WINDOW(n->Window)))
        return;
    if (IsWindowEnabled(h)) {
        SetActiveWindow(h);
    } else if (Native* active = Find(GetActiveWindow()); active && active->Visible) {
        // A window disabled by a modal one: the modal one comes forward instead, unless the focus
        // has left the disabled one by then (for another program's window).
        Native* disabled = Find(h);
        if (PassInputFocus(disabled->Window, active->Window)) {
            KeyTrace("program passes the focus to %s, modal over %s\n", active->Title.c_str(),
                     disabled->Title.c_str());
            gdk_window_raise(gtk_widget_get_window(active->Window));
        }
    }
}

void GtkBackend::FocusOut(Native& n)
{
    if (n.Popup)
        return;
    if (ImWindow == &n)
        gtk_im_context_focus_out(Im.get());
    // Our own popup's grab moves the focus while the keys go on to the program: a key still
    // held (the F4 that opened the popup) stays down, so that its repeats are repeats rather
    // than new presses.
    if (!Grabbed)
        ReleaseKeys();
    // Another program took the focus (not one of our windows, and not our own popup's grab,
    // which moves the focus while it lasts): open drop-downs close.
    Defer([this] {
        if (Grabbed)
            return;
        for (auto& [h, w] : Natives)
            if (w->Visible && gtk_window_is_active(GTK_WINDOW(w->Window)))
                return;
        InputFocusLeftProgram();
    });
}

int GtkBackend::OnFocusPoll(void* Self)
{
    auto* B = static_cast<GtkBackend*>(Self);
    if (!B->Grabbed) {
        B->FocusPoll = 0;
        return G_SOURCE_REMOVE;
    }
    if (InputFocusOutsideProgram()) {
        B->ReleaseKeys();
        B->Defer([] { InputFocusLeftProgram(); });
    }
    return G_SOURCE_CONTINUE;
}

void GtkBackend::ReleaseKeys()
{
    // Keys held while the focus went to another program are released, or they would stay down
    // for the layer (a Ctrl held over Alt+Tab, say).
    std::set<UINT> down = std::move(KeysDown);
    KeysDown.clear();
    ProcessKeys.clear();
    Defer([down] {
        for (UINT vk : down)
            InputKey(vk, false);
    });
}

void GtkBackend::SyncModifiers(guint state)
{
    // A key comes with the modifiers the desktop saw held when it was pressed. One the layer
    // was not told of (released for it when the focus moved from one of our windows to
    // another while it was held, or pressed before the program had the focus) is pressed for it
    // first, so that the key reaches the program with its Shift, Ctrl or Alt. One the layer
    // holds down that the desktop saw up (its release went elsewhere: to a window manager's
    // grab, as a shortcut's modifiers do) is let go first. AltGr is an Alt key for the layer and
    // sets the third level's modifier.
    const std::pair<UINT, guint> modifiers[] = {
        {VK_SHIFT, GDK_SHIFT_MASK}, {VK_CONTROL, GDK_CONTROL_MASK}, {VK_MENU, GDK_MOD1_MASK | GDK_MOD5_MASK}};
    for (const auto& [modifier, mask] : modifiers) {
        const UINT vk = modifier;
        if ((state & mask) && KeysDown.insert(modifier).second)
            Defer([vk] { InputKey(vk, true); });
        else if (!(state & mask) && KeysDown.erase(modifier))
            Defer([vk] { InputKey(vk, false); });
    }
    // A Windows key the layer holds down that the desktop saw up is let go too: a window manager's
    // shortcut (Super+D showing the desktop) takes the Super key's release, and the program would
    // take every key after as typed with it. (One the layer was not told of is not pressed for it:
    // the Super modifier may be another key's.)
    if (!(state & (GDK_MOD4_MASK | GDK_SUPER_MASK)))
        for (const UINT vk : {UINT(VK_LWIN), UINT(VK_RWIN)})
            if (KeysDown.erase(vk))
                Defer([vk] { InputKey(vk, false); });
}

void GtkBackend::UpdateImCursor()
{
    if (!ImWindow || !IsWindow(ImWindow->Hwnd))
        return;
    HWND focus = GetFocus();
    if (!focus || GetAncestor(focus, GA_ROOT) != ImWindow->Hwnd)
        return;
    POINT p{};
    if (!GetCaretPos(&p) || !ClientToScreen(focus, &p))
        return;
    RECT r{};
    GetWindowRect(ImWindow->Hwnd, &r);
    TRect where{p.X - r.Left, p.Y - r.Top, p.X - r.Left + 1, p.Y - r.Top + CaretHeightGuess};
    if (where == LastImCursor)
        return;
    LastImCursor = where;
    GdkRectangle g{where.Left, where.Top, 1, CaretHeightGuess};
    gtk_im_context_set_cursor_location(Im.get(), &g);
}

// ---- Cursor, bell, shell --------------------------------------------------------------------------------

void GtkBackend::SetCursorShape(HCURSOR cursor)
{
    Cursor = cursor;
    static const std::uintptr_t ids[] = {IDC_ARROW,    IDC_IBEAM,    IDC_WAIT,        IDC_CROSS,  IDC_UPARROW,
                                         IDC_SIZENWSE, IDC_SIZENESW, IDC_SIZEWE,      IDC_SIZENS, IDC_SIZEALL,
                                         IDC_NO,       IDC_HAND,     IDC_APPSTARTING, IDC_HELP};
    // System cursors are loaded once, so a handle names its shape; a program's own cursors
    // show as the arrow.
    std::uintptr_t id = IDC_ARROW;
    for (std::uintptr_t i : ids)
        if (cursor && LoadCursor(nullptr, MAKEINTRESOURCE(i)) == cursor)
            id = i;
    GdkDisplay* d = gdk_display_get_default();
    TOwnedGObject<GdkCursor> c(gdk_cursor_new_from_name(d, CursorName(id)));
    if (!c)
        c.reset(gdk_cursor_new_from_name(d, "default"));
    for (auto& [h, n] : Natives)
        if (GdkWindow* g = gtk_widget_get_window(n->Window))
            gdk_window_set_cursor(g, c.get());
}

void GtkBackend::Beep(UINT)
{
    gdk_display_beep(gdk_display_get_default());
}

bool GtkBackend::ShellOpen(const std::string& target, const std::string&)
{
    if (target.empty())
        return false;
    gchar* argv[] = {const_cast<gchar*>("xdg-open"), const_cast<gchar*>(target.c_str()), nullptr};
    GError* error = nullptr;
    // Not waited for and reaped by GLib: the desktop's handler lives on its own.
    bool ok = g_spawn_async(
        nullptr, argv, nullptr,
        GSpawnFlags(G_SPAWN_SEARCH_PATH | G_SPAWN_STDOUT_TO_DEV_NULL | G_SPAWN_STDERR_TO_DEV_NULL), nullptr,
        nullptr, nullptr, &error);
    if (error)
        g_error_free(error);
    return ok;
}
