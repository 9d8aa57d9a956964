#pragma once

// The temporary files an export writes beside its target before it renames the finished file
// over it. A program killed meanwhile leaves them behind; the next export removes them, and
// only them: each temporary is noted in a list in the program's folder (the current folder,
// where its database lives) when it is made and taken off when its export ends, so that a
// file of the same shape the program did not make (a person's own ".p.xls.notes1.tmp") is
// never touched.
//
// Several copies of the program may export from the same folder at once. Each entry records the
// copy that made it (its process id and start time), and the clean-up leaves the temporaries of
// a copy still running; the list is read and rewritten under a lock, waited for a short while
// only: when another process keeps it, the export goes on without noting or clearing (a message
// on standard error says so).
//
// A list may have been planted, copied in or left by something else, so the clean-up removes a
// file only when the list names it in the program's own form and it is the very file noted or
// one of the user's that a writer put in its place since: an entry holds the identity (device
// and inode) of the temporary and of its folder and when the temporary was last changed, the
// folder is reached by the noted name with no link and no "..", and only names of a temporary's
// own shape (".<target>.<six letters or digits>.tmp", absolute) are acted on. What stands at the
// list's name that the program cannot have written (a link, a device, a pipe, a folder, another
// user's file, one of more than a megabyte, or one with a line not in the list's form) is moved
// aside to ".drawmere-exports.set-aside-*", its lines not acted on, and a new list is begun.

#include "platform/rtl/Types.h"

#include <string>

namespace exporttemp {

// The list's file name in the current folder.
inline constexpr const char* ListName = ".drawmere-exports";

// Notes Temporary (a file the export has just made, or has just put in that name's place) in the
// list as it is now; false when the list cannot be written or the name is not a temporary's (the
// export goes on: a temporary that is not noted is only never removed).
bool Note(const AnsiString& Temporary);

// Takes Temporary off the list, once its export has ended either way (the file itself has been
// renamed over the target or deleted).
void Forget(const AnsiString& Temporary);

// Removes what the exports of copies no longer running noted in the list left behind: each
// noted temporary and the files the spreadsheet writer makes from its name (its scratch files
// "<name>.partN" and their own temporaries "<name>.partN.~PID-N"), then empties the list of
// those that are gone.
void RemoveLeftOvers();

} // namespace exporttemp
