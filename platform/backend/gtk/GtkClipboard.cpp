// The real clipboard: the layer's formats offered as targets of the CLIPBOARD selection, and
// another program's targets read back as the layer's formats.

#include "platform/backend/gtk/GtkBackend.h"
#include "platform/backend/gtk/GtkFormats.h"

#include "platform/win/Clipboard.h"
#include "platform/win/GraphicsOwners.h"
#include "platform/win/Windows.h"

#include <gtk/gtk.h>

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
    if (gtk_clipboard_wait_for_targets(cb, &targets, &n) && targets) {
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
                    gtk_clipboard_wait_for_contents(cb, gdk_atom_intern(target.c_str(), FALSE))})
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
