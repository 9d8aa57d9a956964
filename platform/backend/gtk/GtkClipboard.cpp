// The real clipboard: the layer's formats offered as targets of the CLIPBOARD selection, and
// another program's targets read back as the layer's formats.

#include "platform/backend/gtk/GtkBackend.h"
#include "platform/backend/gtk/GtkFormats.h"
#include "platform/backend/gtk/GtkNative.h"

#include "platform/win/Clipboard.h"
#include "platform/win/GraphicsOwners.h"
#include "platform/win/Windows.h"

#include <gtk/gtk.h>

#include <memory>
#include <utility>

namespace {

// Offered for an emptied clipboard, so that other programs see nothing they can paste.
constexpr const char* EmptyTarget = "application/x-drawmere-empty";

void Provide(GtkClipboard*, GtkSelectionData* sd, guint info, gpointer data)
{
    ProvideTarget(static_cast<GtkBackend*>(data)->OfferedFormats(), sd, info);
}

void Cleared(GtkClipboard*, gpointer data)
{
    static_cast<GtkBackend*>(data)->OwnClipboardLost();
}

void OwnerChanged(GtkClipboard*, GdkEvent*, gpointer data)
{
    static_cast<GtkBackend*>(data)->ForeignClipboardChanged();
}

// One question to the clipboard's owner. Its answer may come after the asker stopped waiting (the
// owner changed or went), so the asker and the answer share it.
struct Question {
    GtkSelectionData* Reply = nullptr;
    bool Answered = false;
    bool OwnerMoved = false;
    ~Question()
    {
        if (Reply)
            gtk_selection_data_free(Reply);
    }
};
using SharedQuestion = std::shared_ptr<Question>;

void Answered(GtkClipboard*, GtkSelectionData* sd, gpointer data)
{
    const std::unique_ptr<SharedQuestion> q(static_cast<SharedQuestion*>(data));
    (*q)->Reply = sd ? gtk_selection_data_copy(sd) : nullptr;
    (*q)->Answered = true;
}

struct OwnerWatch {
    SharedQuestion Asked;
    GdkDisplay* Display;
    unsigned long Owner; // the X window asked (0: none, or off X)
};

void OwnerMovedWhileAsked(GtkClipboard*, GdkEvent*, gpointer data)
{
    auto* w = static_cast<OwnerWatch*>(data);
    // A change made before the question was asked (its event read only now) leaves the owner
    // asked in place.
    if (!w->Owner || ClipboardOwnerWindow(w->Display) != w->Owner)
        w->Asked->OwnerMoved = true;
}

// The owner's whole reply for a target, or nullptr: refused, not given within the toolkit's own
// selection timeout, or the owner changed or went while asked. A program that dies as it is asked
// answers nothing, and waiting for its answer alone would hold the program for the whole timeout.
GtkSelectionData* Ask(GtkClipboard* cb, GdkAtom target)
{
    GdkDisplay* display = gtk_clipboard_get_display(cb);
    OwnerWatch watch{std::make_shared<Question>(), display, ClipboardOwnerWindow(display)};
    const gulong watching = g_signal_connect(cb, "owner-change", G_CALLBACK(OwnerMovedWhileAsked), &watch);
    gtk_clipboard_request_contents(cb, target, Answered, new SharedQuestion(watch.Asked));
    while (!watch.Asked->Answered && !watch.Asked->OwnerMoved)
        g_main_context_iteration(nullptr, TRUE);
    g_signal_handler_disconnect(cb, watching);
    if (!watch.Asked->Answered)
        return nullptr;
    GtkSelectionData* reply = std::exchange(watch.Asked->Reply, nullptr);
    if (reply && gtk_selection_data_get_length(reply) < 0) {
        gtk_selection_data_free(reply);
        return nullptr;
    }
    return reply;
}

} // namespace

const ClipboardFormats& GtkBackend::OfferedFormats() const
{
    return Offered;
}

void GtkBackend::OwnClipboardLost()
{
    OwnsClipboard = false;
    Offered.clear();
}

void GtkBackend::ForeignClipboardChanged()
{
    ForeignValid = false;
    ForeignCache.clear();
}

void GtkBackend::WriteClipboard(const ClipboardFormats& formats)
{
    GtkClipboard* cb = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
    const THandleOwner<GtkTargetList, gtk_target_list_unref> list(TargetsForFormats(formats));
    gint n = 0;
    GtkTargetEntry* targets = gtk_target_table_new_from_list(list.get(), &n);
    GtkTargetEntry empty{const_cast<gchar*>(EmptyTarget), 0, 0};
    // Taking the clipboard while it is ours clears what it held first (Cleared): the new contents
    // are kept once it is taken, never before.
    OwnsClipboard =
        gtk_clipboard_set_with_data(cb, n ? targets : &empty, n ? guint(n) : 1, Provide, Cleared, this);
    Offered = OwnsClipboard ? formats : ClipboardFormats();
    if (OwnsClipboard) {
        // The contents outlive the program when a clipboard manager runs.
        gtk_clipboard_set_can_store(cb, n ? targets : nullptr, guint(n));
    }
    gtk_target_table_free(targets, n);
}

ClipboardFormats GtkBackend::ReadClipboard()
{
    if (OwnsClipboard)
        return Offered;
    GtkClipboard* cb = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
    if (!WatchingOwner) {
        WatchingOwner = true;
        g_signal_connect(cb, "owner-change", G_CALLBACK(OwnerChanged), this);
    }
    // Read once per change of owner where the display says when that happens; else every time.
    bool notified = gdk_display_supports_selection_notification(gdk_display_get_default());
    if (notified && ForeignValid)
        return ForeignCache;

    ClipboardFormats out;
    GdkAtom* targets = nullptr;
    gint n = 0;
    const THandleOwner<GtkSelectionData, gtk_selection_data_free> offer{
        Ask(cb, gdk_atom_intern_static_string("TARGETS"))};
    if (offer && gtk_selection_data_get_targets(offer.get(), &targets, &n) && targets) {
        const THandleOwner<GdkAtom, g_free> atoms(targets);
        std::vector<std::string> offered;
        for (gint i = 0; i < n; ++i)
            if (const TOwnedGChars name{gdk_atom_name(targets[i])})
                offered.push_back(name.get());
        // A paste deletes nothing: it takes what is whole. Every picture comes through our own
        // checked decoding (StoreSelection): a picture refused there is not read again another way.
        const std::vector<std::string> wanted = WantedTargets(offered);
        ForeignReplies replies;
        for (const std::string& target : wanted)
            if (const THandleOwner<GtkSelectionData, gtk_selection_data_free> sd{
                    Ask(cb, gdk_atom_intern(target.c_str(), FALSE))})
                if (!StoreReply(replies, sd.get()))
                    replies.erase(target);
        out = MergeReplies(replies, wanted);
    }
    if (notified) {
        ForeignCache = out;
        ForeignValid = true;
    }
    return out;
}
