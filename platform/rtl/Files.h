#pragma once

#include "platform/rtl/DateTime.h"
#include "platform/rtl/Types.h"

#include <compare>
#include <cstdint>
#include <ctime>
#include <memory>
#include <string>

// Files, directories and path names.
//
// Paths are written with '/', the one folder break: a '\' is a character of a name, as the
// system reads it, so that every routine here names the file the person chose and no other. A
// name stored by a program of the original platform (inside a database, a workbook, an archive)
// is turned into a path by its reader, with NormalizePathDelimiters where '\' breaks folders.

inline constexpr char PathDelim = '/';
inline constexpr char DriveDelim = '\0';
inline constexpr char PathSep = ':';

// File attributes as the platform reports them. Read-only is the absence of the owner's write
// permission, hidden a name starting with '.', archive ("changed since the flag was cleared")
// an extended attribute; see FileGetAttr.
inline constexpr Integer faReadOnly = 0x01;
inline constexpr Integer faHidden = 0x02;
inline constexpr Integer faSysFile = 0x04;
inline constexpr Integer faVolumeID = 0x08;
inline constexpr Integer faDirectory = 0x10;
inline constexpr Integer faArchive = 0x20;
inline constexpr Integer faAnyFile = 0x3F;

// ---- Path names -------------------------------------------------------------------------------

// Replaces every '\' by '/': for a name stored on the original platform, never for a path a
// person chose here.
AnsiString NormalizePathDelimiters(const AnsiString& Path);
// The file a name stored on the original platform (a picture's source in a document) stands
// for: the name itself when something is there under it, else the name with every '\' read as
// a folder's end.
AnsiString StoredFileName(const AnsiString& Name);
// Everything up to and including the last '/' ("" when there is none).
AnsiString ExtractFilePath(const AnsiString& FileName);
// ExtractFilePath without the trailing '/', except for the root "/".
AnsiString ExtractFileDir(const AnsiString& FileName);
// Everything after the last '/'.
AnsiString ExtractFileName(const AnsiString& FileName);
// The extension of the name part including its '.', or "".
AnsiString ExtractFileExt(const AnsiString& FileName);
// There are no drives here: always "".
AnsiString ExtractFileDrive(const AnsiString& FileName);
// Replaces (or adds, or with "" removes) the extension of the name part.
AnsiString ChangeFileExt(const AnsiString& FileName, const AnsiString& Extension);
// An absolute path with "." and ".." resolved textually against the current directory.
AnsiString ExpandFileName(const AnsiString& FileName);
AnsiString IncludeTrailingPathDelimiter(const AnsiString& Path);
AnsiString ExcludeTrailingPathDelimiter(const AnsiString& Path);
bool IsPathDelimiter(const AnsiString& Path, Integer Index); // Index is 1-based

AnsiString GetCurrentDir();
bool SetCurrentDir(const AnsiString& Dir);

// ---- Files and directories --------------------------------------------------------------------

bool FileExists(const AnsiString& FileName); // true for files, false for directories
bool DirectoryExists(const AnsiString& Directory);
bool CreateDir(const AnsiString& Dir);
bool RemoveDir(const AnsiString& Dir);
// Creates Dir and every missing parent; true when it exists afterwards. Raises
// EInOutError "Cannot create directory" for an empty name.
bool ForceDirectories(const AnsiString& Dir);
bool DeleteFile(const AnsiString& FileName);
bool RenameFile(const AnsiString& OldName, const AnsiString& NewName);

// ---- Dates ------------------------------------------------------------------------------------

// File dates are DOS date-times in local time (DateTime.h packs and unpacks them). A file time
// before 1980 reads as 1 January 1980 00:00, one after 2107 as the last moment of 2107; seconds
// round down to even.

// The modification time of a file as a DOS date-time, or -1 when it does not exist.
Integer FileAge(const AnsiString& FileName);
// The modification time of an open file, or -1.
Integer FileGetDate(Integer Handle);
// Set the modification time; 0 on success, else the system error code.
Integer FileSetDate(const AnsiString& FileName, Integer Age);
Integer FileSetDate(Integer Handle, Integer Age);

// ---- Identity ---------------------------------------------------------------------------------

// A file by the file itself, whatever name reaches it: its device and inode, its size, and its
// times of modification and of status change in nanoseconds. The time of modification can be set
// back (a copy or an archive keeps it); that of the status change moves whenever the file is
// written, so a file written again in place, whatever its times say, is another.
struct TFileIdentity {
    std::uint64_t Device = 0, Inode = 0;
    std::int64_t Size = 0, ModifiedNs = 0, StatusChangedNs = 0;
    auto operator<=>(const TFileIdentity&) const = default;
};
// The identity of the open file Handle, or of the file at FileName (its links followed); false
// when it cannot be looked at.
bool FileIdentityOf(Integer Handle, TFileIdentity& Identity);
bool FileIdentityOf(const AnsiString& FileName, TFileIdentity& Identity);

// ---- Attributes -------------------------------------------------------------------------------

// The fa... attributes of a file or directory, or -1 when it does not exist.
// faArchive is set unless it was cleared with FileSetAttr and the file has not been modified,
// renamed, linked or given other permissions since (a copy of it has it set too). Where the file system keeps
// no extended attributes, files always report faArchive.
Integer FileGetAttr(const AnsiString& FileName);
// Sets faReadOnly and faArchive as given (other bits are ignored: hidden follows from the
// name, directory from the kind). 0 on success, else the system error code.
Integer FileSetAttr(const AnsiString& FileName, Integer Attr);

// Clears faArchive of the open file Handle for the state it had when its modification time was
// Modified (and, when Changed is given, its status-change time *Changed, as stat gives them):
// once the file is modified after that state, whether before or after this call, it reports
// faArchive again; so does a file renamed, linked or given other permissions after this call,
// and a copy of it. 0 on success (also where the file system keeps no extended attributes: the
// file then keeps reporting faArchive), else the system error code.
Integer FileClearArchive(Integer Handle, const struct timespec& Modified,
                         const struct timespec* Changed = nullptr);

// ---- Enumerating a directory ------------------------------------------------------------------

struct TSearchRecData;

// One entry found by FindFirst/FindNext. Time is a DOS date-time.
struct TSearchRec {
    Integer Time = 0;
    Int64 Size = 0;
    Integer Attr = 0;
    AnsiString Name;
    Integer ExcludeAttr = 0;
    std::shared_ptr<TSearchRecData> FindHandle;
};

// Finds the first entry of the directory of Path whose name matches Path's name part under the
// platform's wildcard rules: '*' any run of characters, '?' one character, letters compared
// without regard to case, and a trailing ".*" that also matches a name without any dot ("*.*"
// matches every name). Entries with faHidden, faSysFile or faDirectory are returned only when
// Attr asks for them; "." and ".." are entries like others. Returns 0 on success, else a system
// error code (ENOENT when nothing matches). Call FindClose afterwards.
Integer FindFirst(const AnsiString& Path, Integer Attr, TSearchRec& F);
Integer FindNext(TSearchRec& F);
void FindClose(TSearchRec& F);

// True when Name matches Mask under the wildcard rules of FindFirst.
bool MatchesMask(const AnsiString& Name, const AnsiString& Mask);
// The form those rules compare a name in: a mask without '*' and '?' matches exactly the names
// whose key equals its own.
std::u32string MatchKey(const AnsiString& Name);

// ---- Low-level file handles -------------------------------------------------------------------

// Opens a regular file with an fm... access mode and share mode (Streams.h); -1 on failure,
// errno ENODEV for anything else that is not a folder (a FIFO, a device, a socket). The file
// opened is what is checked, so a file swapped for a FIFO or a link to a device between a look at
// it and its opening is refused too, and never waited on.
Integer FileOpen(const AnsiString& FileName, LongWord Mode);
// For tests: when set, FileOpen calls it with the name (as the system sees it) just before it
// opens the file, where another process could swap the file for something else.
extern void (*FileOpenSwapHook)(const std::string& Path);
// Creates or truncates for reading and writing; -1 on failure.
Integer FileCreate(const AnsiString& FileName);
// Rights are the permission bits of a new file (0666 by default, less the umask); Mode may add a
// share mode (exclusive by default, as the platform creates files).
Integer FileCreate(const AnsiString& FileName, Integer Rights);
Integer FileCreate(const AnsiString& FileName, LongWord Mode, Integer Rights);
// Number of bytes moved, or -1.
Integer FileRead(Integer Handle, void* Buffer, LongWord Count);
Integer FileWrite(Integer Handle, const void* Buffer, LongWord Count);
// Origin 0 from the start, 1 from the current position, 2 from the end; the new position or -1.
Int64 FileSeek(Integer Handle, Int64 Offset, Integer Origin);
void FileClose(Integer Handle);

// ---- Temporary files --------------------------------------------------------------------------

// The directory for temporary files ($TMPDIR, else /tmp) with a trailing '/'.
AnsiString GetTempPath();
// Creates a new empty file in Dir (the temporary directory when "") whose name starts with
// Prefix (each '/' or '\' of it made '_'), and returns its full name. Raises EInOutError when
// no file can be created.
AnsiString GetTempFileName(const AnsiString& Dir, const AnsiString& Prefix);
// Part, a piece of a file name to be made in folder Dir ("" for the current folder), cut at the
// start of a character when need be, so that with Around more bytes it still makes a name no
// longer than the folder takes. At least its first character is kept.
AnsiString FitNamePart(const AnsiString& Dir, const AnsiString& Part, size_t Around);

// The text of a system error code, as SysErrorMessage gives it.
AnsiString SysErrorMessage(Integer ErrorCode);
