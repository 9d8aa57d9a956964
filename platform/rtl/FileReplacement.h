#pragma once

// Replacing a file whole: a new content written beside the file and put in its place only once
// it is complete, keeping the user's links, other names and permissions.

#include "platform/rtl/Types.h"

#include <functional>

class TStream;
struct stat;

// The file Name stands for through any symbolic links (a relative link read from its own folder):
// a write through a link writes the file it points at and keeps the link; a link that points
// nowhere names the file to create. False when the links go round in a loop, run too deep or
// cannot be read: a rename would then put a file in place of a link.
bool FollowFileLinks(AnsiString& Name);

// A new content for a file, written beside it and put in its place only once it is complete on
// the disk, so that a failure or a crash at any point leaves the old file or the whole new one
// under its name. The name's symbolic links are followed: the file they lead to is replaced and
// they stay links. The new file is made in that file's folder, under its name (cut when need be)
// with ".~<process id>-<random number>" after it, only when nothing of that name is there (no
// link planted under it is written through), and only its owner may read it until Commit gives
// it the old file's owner, group, extended attributes exactly (its access list among them, none
// the old file did not have) and permission bits, and renames it over the old file. A file that
// was not there gets what a file made there by an ordinary open with rw-rw-rw- gets (the umask or
// the folder's default access list deciding). A file with other names (hard links), or whose
// owner, group or attributes the process may not give (a colleague's file the user may write),
// is written in place instead, once the new content is complete beside it, so that every name
// reads it and it stays whose it was; the room the new content takes is reserved in the file
// first, so that a full disk leaves the old content whole (where the file system reserves room).
// A file the user may write in a folder where the user may make no file is written in place the
// same way, its new content made in memory. A file another opener holds denying others writing
// (the share modes) is refused, as an ordinary write to it is.
class TFileReplacement {
public:
    // Handle() is -1 when the replacement is refused: links that cannot be followed, a file of
    // that name that is not a regular file or that the user may not write (as writing it in place
    // would be refused, though a rename in its folder would get past its mode), or no new file
    // beside it or in memory.
    explicit TFileReplacement(const AnsiString& FileName);
    // Without a Commit the new file goes.
    ~TFileReplacement();
    TFileReplacement(const TFileReplacement&) = delete;
    TFileReplacement& operator=(const TFileReplacement&) = delete;

    // The new file, open for reading and writing; -1 when refused or once committed.
    int Handle() const { return FFd; }
    // The file the name stands for, its links followed.
    const AnsiString& Target() const { return FTarget; }
    // Puts the new file in the target's place; false, with the new file gone and the old one as
    // it was (see above for a file written in place), when any step fails.
    bool Commit();

private:
    AnsiString FTarget, FTemp;
    int FFd = -1;
};

// A TFileReplacement of FileName filled by Write through the descriptor it is given (false or an
// exception when that failed), then committed. False, with any existing file as it was and no new
// file left, when any step fails; Write's exception is passed on the same way.
bool WriteFileReplacing(const AnsiString& FileName, const std::function<bool(int Fd)>& Write);

// Puts the complete file Finished, made by the caller in the folder of Target (a name whose links
// FollowFileLinks has followed), in Target's place as TFileReplacement::Commit does, the same
// files refused. Finished is gone afterwards either way. Target's name is taken as it is: a
// backslash in it is a character of the name, as the system reads it, not a folder's end.
// Without Flush the new content is not forced to the disk first: a caller that puts many files
// in place (a restore) flushes each folder once when it is done with it, which is as durable
// for it and spares a wait for the disk per file.
bool ReplaceFileWith(const AnsiString& Finished, const AnsiString& Target, bool Flush = true);

// ReplaceFileWith for a caller that holds the folder open: Finished, open as Fd (closed here
// either way), and Target are names in the folder open as Dir, and both are taken as they are (a
// link under Target's name is refused, not followed). The new content is not flushed first (see
// above). Placed, when given, is set to the status of the file under Target's name afterwards:
// the new file, or the old one when it was written in place. Released, when given, takes the
// handle of the old file the new one was renamed over, instead of its being closed here: it is
// the last hold on the old data, which are freed when the caller closes it (with many files
// replaced, a caller may close them on another thread, so that it does not wait for the disk
// to free each). -1 when nothing was renamed over (written in place, a new name, a failure).
bool ReplaceFileAt(int Dir, int Fd, const AnsiString& Finished, const AnsiString& Target,
                   struct stat* Placed = nullptr, int* Released = nullptr);

// Saves a file whole through WriteFileReplacing: Write is given a stream over the new content,
// which is put in the file's place only once Write has returned and the content is on the disk,
// so a save that fails (a full disk, a size limit) leaves the old file as it was. Raises
// EFCreateError "Cannot create file ..." when the file cannot be replaced (links that cannot be
// followed, not a regular file, not writable, no room beside it); an exception of Write (the
// stream's EWriteError on a full disk) is passed on, the old file kept the same way.
void SaveFileReplacing(const AnsiString& FileName, const std::function<void(TStream* Stream)>& Write);
