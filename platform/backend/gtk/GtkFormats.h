#pragma once

// The layer's formats as GTK targets and selection data, shared by the clipboard and drag and
// drop.

#include "platform/backend/gtk/ClipboardData.h"

#include <gtk/gtk.h>

#include <map>
#include <string>
#include <vector>

// Every target the formats can be given as; each entry's info says how (see ProvideTarget).
GtkTargetList* TargetsForFormats(const ClipboardFormats& formats);
// Answers a request for one of those targets.
void ProvideTarget(const ClipboardFormats& formats, GtkSelectionData* sd, guint info);
// Adds what another program gave for a target (one of WantedTargets) to the formats; false when
// it is refused (not given, not bytes, not whole, or not what the target names): nothing of it is
// added then.
bool StoreSelection(ClipboardFormats& out, GtkSelectionData* sd);

// Another program's replies, each target's formats apart: replies come in any order (a large
// one in parts lands after a small one asked later), so what is taken is chosen once all are in.
using ForeignReplies = std::map<std::string, ClipboardFormats>;
// StoreSelection into the reply's own target.
bool StoreReply(ForeignReplies& replies, GtkSelectionData* sd);
// The formats of all replies, the targets taken in the order given (WantedTargets', the best
// first): where two give the same format (a text target and a link made into text), the first's
// is taken.
ClipboardFormats MergeReplies(const ForeignReplies& replies, const std::vector<std::string>& order);
