// The real clipboard: the layer's formats offered as targets of the CLIPBOARD selection, and
// another program's targets read back as the layer's formats.

#include "platform/backend/gtk/GtkBackend.h"
#include "platform/backend/gtk/GtkFormats.h"
#include "platform/backend/gtk/GtkNative.h"
#include "platform/rtl/Guards.h"

#include "platform/win/Clipboard.h"
#include "platform/win/GraphicsOwners.h"
#include "platform/win/Windows.h"

#include <gtk/gtk.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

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
// owner changed or went, or the paste ran out of time), so the asker and the answer share it.
struct Question {
    GtkSelectionData* Reply = nullptr;
    bool Answered = false;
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

// The toolkit's own limit for one reply. A paste waits it once in all: an owner that never
// answers would otherwise hold the program that long for every target it offers.
constexpr guint PasteLimitSeconds = 30;

// One read of the clipboard, all of it from the owner it began with. Every question goes to the
// clipboard's owner of the moment; a reply read after another program took the clipboard may be
// either's, and a paste holding two programs' data is no paste of either.
struct OwnerRead {
    GtkClipboard* Clipboard;
    GdkDisplay* Display;
    unsigned long Owner;     // the X window owning the clipboard as the read began (0: none, or off X)
    bool& OutOfTime;         // the paste's limit passed
    bool OwnerMoved = false; // another window took the clipboard: the read is void
    bool OwnerGone = false;  // the owner gave the clipboard up, or ended: no more to read of it
    gulong Watching = 0;

    OwnerRead(GtkClipboard* cb, bool& outOfTime)
        : Clipboard(cb), Display(gtk_clipboard_get_display(cb)), Owner(ClipboardOwnerWindow(Display)),
          OutOfTime(outOfTime)
    {
        Watching = g_signal_connect(cb, "owner-change", G_CALLBACK(Changed), this);
    }
    ~OwnerRead() { g_signal_handler_disconnect(Clipboard, Watching); }
    OwnerRead(const OwnerRead&) = delete;
    OwnerRead& operator=(const OwnerRead&) = delete;

    // Where the display names no owner, any change counts as another owner's. A change made
    // before the read began (its event read only now) leaves the owner in place.
    void Check()
    {
        const unsigned long now = ClipboardOwnerWindow(Display);
        if (Owner && !now)
            OwnerGone = true;
        else if (!Owner || now != Owner)
            OwnerMoved = true;
    }

    static void Changed(GtkClipboard*, GdkEvent*, gpointer data) { static_cast<OwnerRead*>(data)->Check(); }

    // The owner's whole reply for a target, or nullptr: refused, the paste out of time, the owner
    // gone before it answered, or another owner's (OwnerMoved) before the reply came or by the
    // time it came. A program that dies as it is asked answers nothing, and waiting for its answer
    // alone would hold the program until the limit.
    GtkSelectionData* Ask(GdkAtom target)
    {
        if (OwnerMoved || OwnerGone || OutOfTime)
            return nullptr;
        const SharedQuestion asked = std::make_shared<Question>();
        gtk_clipboard_request_contents(Clipboard, target, Answered, new SharedQuestion(asked));
        while (!asked->Answered && !OwnerMoved && !OwnerGone && !OutOfTime)
            g_main_context_iteration(nullptr, TRUE);
        // The reply is the owner's only if the clipboard is still its own once the reply is in.
        if (Owner && !OwnerMoved && !OwnerGone)
            Check();
        if (!asked->Answered || OwnerMoved)
            return nullptr;
        GtkSelectionData* reply = std::exchange(asked->Reply, nullptr);
        if (reply && gtk_selection_data_get_length(reply) < 0) {
            gtk_selection_data_free(reply);
            return nullptr;
        }
        return reply;
    }
};

// What the clipboard's owner offers, read whole from it; nothing when it never answered its
// targets in time. OwnerMoved says the read is void.
ClipboardFormats ReadFromOwner(OwnerRead& read)
{
    GdkAtom* targets = nullptr;
    gint n = 0;
    const THandleOwner<GtkSelectionData, gtk_selection_data_free> offer{
        read.Ask(gdk_atom_intern_static_string("TARGETS"))};
    if (!offer || !gtk_selection_data_get_targets(offer.get(), &targets, &n) || !targets)
        return {};
    const THandleOwner<GdkAtom, g_free> atoms(targets);
    std::vector<std::string> offered;
    for (gint i = 0; i < n; ++i)
        if (const TOwnedGChars name{gdk_atom_name(targets[i])})
            offered.push_back(name.get());
    // A paste deletes nothing: it takes what is whole. Every picture comes through our own
    // checked decoding (StoreSelection): a picture refused there is not read again another way.
    const std::vector<std::string> wanted = WantedTargets(offered);
    ForeignReplies replies;
    for (const std::string& target : wanted) {
        const THandleOwner<GtkSelectionData, gtk_selection_data_free> sd{
            read.Ask(gdk_atom_intern(target.c_str(), FALSE))};
        if (read.OwnerMoved)
            break;
        if (sd && !StoreReply(replies, sd.get()))
            replies.erase(target);
        // A target left unanswered until the limit, or an owner gone, ends the paste: what came
        // before is whole.
        if (read.OutOfTime || read.OwnerGone)
            break;
    }
    return MergeReplies(replies, wanted);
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
    ++ForeignChanges;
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

    bool outOfTime = false;
    const guint limit = g_timeout_add_seconds(
        PasteLimitSeconds,
        [](gpointer flag) {
            *static_cast<bool*>(flag) = true;
            return G_SOURCE_REMOVE;
        },
        &outOfTime);
    const TScopeExit endLimit([&] {
        if (!outOfTime)
            g_source_remove(limit);
    });
    // A paste gives what is on the clipboard now, whole, from one program: an owner that gives the
    // clipboard to another while read is left, and its successor read once from the start; of an
    // owner that goes, what came whole before it went.
    for (int attempt = 0; attempt < 2 && !outOfTime; ++attempt) {
        const unsigned changes = ForeignChanges;
        OwnerRead read(cb, outOfTime);
        ClipboardFormats out = ReadFromOwner(read);
        if (read.OwnerMoved)
            continue;
        // Kept only when every target was answered and no change of owner came while it was read.
        if (notified && !outOfTime && !read.OwnerGone && changes == ForeignChanges) {
            ForeignCache = out;
            ForeignValid = true;
        }
        return out;
    }
    return {};
}
