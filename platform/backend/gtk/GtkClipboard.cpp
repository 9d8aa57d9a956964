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

// The events the display has already sent, handled now: a change of the clipboard's owner made
// before this point is counted by the time it returns. (The owner asked for is a round trip: the
// server's events up to it are in.)
void TakeSentEvents(GdkDisplay* display)
{
    ClipboardOwnerWindow(display);
    for (int i = 0; i < 256 && gdk_events_pending(); ++i)
        g_main_context_iteration(nullptr, FALSE);
}

// One read of the clipboard, all of it from the contents it began with. Every question goes to the
// clipboard's owner of the moment; a reply read after the clipboard was taken again (by another
// window or by the same one with new contents) may be of either contents, and a paste holding two
// copies' data is no paste of either. Any change of owner seen while it is read voids it, but the
// owner giving the clipboard up: what came whole before stays.
struct OwnerRead {
    GtkClipboard* Clipboard;
    GdkDisplay* Display;
    const unsigned& Changes; // the owner changes the program has seen
    unsigned Seen;           // ... as the read began
    unsigned long Owner;     // the X window owning the clipboard as the read began (0: none, or off X)
    bool& OutOfTime;         // the paste's limit passed
    bool OwnerMoved = false; // the clipboard was taken while read: the read is void
    bool OwnerGone = false;  // the owner gave the clipboard up, or ended: no more to read of it

    OwnerRead(GtkClipboard* cb, const unsigned& changes, bool& outOfTime)
        : Clipboard(cb), Display(gtk_clipboard_get_display(cb)), Changes(changes), Seen(changes),
          Owner(ClipboardOwnerWindow(Display)), OutOfTime(outOfTime)
    {
    }
    OwnerRead(const OwnerRead&) = delete;
    OwnerRead& operator=(const OwnerRead&) = delete;

    // Whether the clipboard changed since the read began, every change the display sent taken in
    // first. Where the display names no owner, any change counts as the clipboard taken.
    void Check()
    {
        TakeSentEvents(Display);
        if (Changes == Seen)
            return;
        if (Owner && !ClipboardOwnerWindow(Display))
            OwnerGone = true;
        else
            OwnerMoved = true;
    }

    // The owner's whole reply for a target, or nullptr: refused, the paste out of time, the owner
    // gone before it answered, or the clipboard taken before the reply came or by the time it came.
    // A program that dies as it is asked answers nothing, and waiting for its answer alone would
    // hold the program until the limit.
    GtkSelectionData* Ask(GdkAtom target)
    {
        if (OwnerMoved || OwnerGone || OutOfTime)
            return nullptr;
        const SharedQuestion asked = std::make_shared<Question>();
        gtk_clipboard_request_contents(Clipboard, target, Answered, new SharedQuestion(asked));
        while (!asked->Answered && Changes == Seen && !OutOfTime)
            g_main_context_iteration(nullptr, TRUE);
        // The reply is of the contents the read began with only if the clipboard is still as it
        // was once the reply is in.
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
    // A paste gives what is on the clipboard now, whole, from one copy: a read during which the
    // clipboard is taken is left, and the new contents read once from the start; of an owner that
    // goes, what came whole before it went. What a read gave is kept until the next change of
    // owner, so that the reads of one paste (is there text? then the text) agree, and an owner that
    // never answers holds the program once.
    for (int attempt = 0; attempt < 2 && !outOfTime; ++attempt) {
        OwnerRead read(cb, ForeignChanges, outOfTime);
        ClipboardFormats out = ReadFromOwner(read);
        read.Check();
        if (read.OwnerMoved)
            continue;
        if (notified) {
            ForeignCache = out;
            ForeignValid = true;
        }
        return out;
    }
    return {};
}
