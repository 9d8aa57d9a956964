#pragma once

// TBackupFile: packs files named by patterns into a zlib-compressed archive that may span several
// volume files, and restores such an archive into a folder.
//
// Archive layout (every integer 32-bit little-endian): title length and title, total size, file
// count, then per file its name length and name, its DOS date-time and one data section per
// volume it touches ("EC2" NUL, blocks, 0; a block is n > 0 bytes of one zlib stream of a chunk
// of at most 16384 bytes, or n < 0 raw bytes), ended by a name length of 0. A file cut at the end
// of a volume is followed there by the name "NEXT:DISKnnn"; the next volume (the archive name
// with the extension "nnn") goes on with that file's next data section.
//
// After the last file comes a record under the identity list's name "FILE:LIST" that holds the
// files' permissions: "MODE", then two bytes (little-endian) per file record in their order.
// Readers of the format skip every "FILE:LIST" record when restoring and read only the first one
// as the identity list, so archives with it are read as before. Restore gives the files it wrote
// their stored permission bits, less the umask (never a set-id or sticky bit); from an archive
// without the record, a file written over keeps its own and a new one gets 0666 less the umask.
// A set of volumes also holds volume marks, records under the same name: "VOLM", the number of
// the volume the mark stands in, and the CRC-32 and byte count of the archive after the header up
// to the mark; one follows the first record, and one the first file that ends in each further
// volume. Each volume must name exactly the next one, and a mark that does not fit where it
// stands (a volume swapped, copied or of another set) fails the restore before any file that
// touches that volume is put in place.
//
// Archives are untrusted input. Restore checks every stored name before it writes anything, in
// one place (TargetName: no "." or ".." parts, no part longer than a file name or whole longer
// than a path may be, nothing outside the target folder; every other name legal here is restored
// as it is, and a name that is not is named in Problems() and makes error 5), enters each folder
// below the target folder by its handle as the files go in (a link there is followed only as far
// as it stays inside; a file whose way leads out is named as one that cannot be written, error
// 1), bounds every length by what the format
// allows and the restored bytes by the total the header declares (a total of 2 GiB or more by
// what the volumes hold, a whole chunk from each block). A file that is there is replaced only
// once the new one is whole (written to a temporary file beside it, renamed over it); a new file
// is written under its name and taken away again when it cannot be finished.
// A damaged or truncated archive is error 5 ("Invalid archive type") or 6 ("Compression error"),
// reported through OnError; it leaves no half-written file under a user's file name. A file that
// cannot be written (its folder cannot be made, the disk is full) is named in Problems(), the
// others are restored, and the restore fails with error 1.
//
// Everything runs on the caller's thread, but for one thing: a restore closes the handles of the
// old files it replaced (the last hold on their data, whose freeing waits for the disk) on up to
// four threads of its own, which do nothing else and have closed every handle before Restore
// returns (see TReleaser in Backup.cpp). Events, reading, writing, renaming, permissions and the
// final flush all run on the caller's thread. Pending window messages are processed after every
// block. An operation started while another one runs (from an event handler) returns False.

#include "platform/rtl/Classes.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/StringLists.h"

#include <zlib.h>

#include <functional>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class TFileReplacement;

enum TBackupMode { bmAll, bmIncremental };
// clNone and clDefault are also colours.
namespace Backup {
enum TCompressionLevel { clFastest, clNone, clDefault, clMax };
}
using Backup::TCompressionLevel;
enum TRestoreMode { rmAll, rmNoOverwrite, rmNewer, rmExisting, rmExistingNewer };
// Why a file is named in TBackupFile::Problems(). The first two leave a file out of a backup
// without failing it; every other one fails the operation.
enum TFileProblem {
    fpGone,       // found by a pattern, but gone before it was read
    fpNotAFile,   // no regular file (a pipe, a device, a link that leads nowhere or to a folder,
                  // an empty folder below a recursive pattern)
    fpUnreadable, // a file or folder that could not be read (folders: nothing below it is listed)
    fpMissing,    // given by its own name in the list, but not there when it was to be read
    fpFolder,     // a folder (or a link to one) the list named: a backup takes files, "folder/*"
                  // takes a folder's files
    fpNotStored,  // selected, but the backup ended before it was stored (the archive could not
                  // be written, or the backup was stopped)
    fpChanged,    // changed while it was read: what the archive holds of it is no state it had
    fpBadName,    // a stored name that cannot be restored as it is here
    fpCannotWrite // a restored file that could not be created, written or put in place
};
struct TFileReport {
    AnsiString Name; // the file's name as listed (backup) or as stored (restore)
    TFileProblem Problem;
};
using TPercentage = Byte; // 0..100

using TProgressEvent =
    std::function<void(TObject* Sender, const AnsiString& Filename, TPercentage Percent, bool& Continue)>;
using TNeedDiskEvent = std::function<void(TObject* Sender, Word DiskID, bool& Continue)>;
using TRestoreFileEvent =
    std::function<void(TObject* Sender, AnsiString& Filename, Integer FA, bool& DoRestore)>;
using TFileRestoredEvent = std::function<void(TObject* Sender, AnsiString& Filename, TFileStream*& Stream)>;
using TBackupErrorEvent =
    std::function<void(TObject* Sender, const Integer Error, const AnsiString& ErrString)>;

// A damaged archive; Message() is the text of error 3, 5 or 6.
class EBackupError : public Exception {
public:
    using Exception::Exception;
};

class TBackupFile : public TComponent {
public:
    using enum Backup::TCompressionLevel;

    // Limits of the format: the chunk size, the longest name or title accepted, and the room a
    // volume keeps for one more chunk.
    static constexpr Integer ChunkSize = 16384;
    static constexpr Integer MaxNameLength = 32768;
    static constexpr Integer VolumeReserve = ChunkSize + 100;
    static constexpr Integer MaxVolume = 999;
    // The room every volume keeps free for a backup whose longest stored name has LongestName
    // bytes: one more chunk and the end of its section, a volume mark, the next record's head and
    // the volume change. A volume ends before the first chunk that would start within that room
    // of MaxSize, and before an empty section that would; a chunk shorter than a whole one needs
    // that room less what it cannot take (compressed or stored) of a whole chunk.
    static constexpr Int64 VolumeRoom(std::size_t LongestName)
    {
        constexpr std::size_t ListName = 9; // "FILE:LIST", the name of the records of the format
        constexpr Int64 MarkRoom = 64;      // a volume mark's record whole
        return VolumeReserve + MarkRoom + static_cast<Int64>(LongestName > ListName ? LongestName : ListName);
    }

    explicit TBackupFile(TComponent* AOwner);
    ~TBackupFile() override;
    TBackupFile(const TBackupFile&) = delete;
    TBackupFile& operator=(const TBackupFile&) = delete;

    AnsiString Version() const { return "5.10"; }
    void SetVersion(const AnsiString&) {}
    const AnsiString& BackupTitle() const { return FBackupTitle; }
    void SetBackupTitle(const AnsiString& Value) { FBackupTitle = Value; }
    TBackupMode BackupMode() const { return FBackupMode; }
    // bmIncremental also sets SetArchiveFlag.
    void SetBackupMode(TBackupMode Value);
    TCompressionLevel CompressionLevel() const { return FCompressionLevel; }
    void SetCompressionLevel(TCompressionLevel Value) { FCompressionLevel = Value; }
    TRestoreMode RestoreMode() const { return FRestoreMode; }
    void SetRestoreMode(TRestoreMode Value) { FRestoreMode = Value; }
    // Volume size in bytes, 0 for one archive of any size; no volume grows past it. Each volume
    // keeps room for one more chunk, a volume mark and the longest name of the backup: a size
    // that leaves no room for a chunk besides (VolumeReserve or less, for one) makes Backup fail
    // with error 4.
    Integer MaxSize() const { return FMaxSize; }
    void SetMaxSize(Integer Value) { FMaxSize = Value; }
    bool SetArchiveFlag() const { return FSetArchiveFlag; }
    void SetSetArchiveFlag(bool Value) { FSetArchiveFlag = Value; }
    bool RestoreFullPath() const { return FRestoreFullPath; }
    void SetRestoreFullPath(bool Value) { FRestoreFullPath = Value; }
    bool SaveFileID() const { return FSaveFileID; }
    void SetSaveFileID(bool Value) { FSaveFileID = Value; }

    TProgressEvent OnProgress;
    TNeedDiskEvent OnNeedDisk;
    TRestoreFileEvent OnRestoreFile;
    TFileRestoredEvent OnFileRestored;
    TBackupErrorEvent OnError;

    // Writes the files of FileList (names, wildcard patterns, "pattern /s" for every folder
    // below) to ArchiveName, or to the stream of BackupToStream when ArchiveName is ":STREAM".
    // Each file is stored as it is when it is opened. True only when everything, end mark
    // included, was written and Problems() names no file that failed; a file or folder that
    // cannot be read, or a file that changes while it is read, fails the backup (error 1) once
    // every other file is stored.
    bool Backup(TStrings* FileList, const AnsiString& ArchiveName);
    // Backup into Stream (not owned, left open); MaxSize becomes 0. False for no stream or an
    // exception.
    bool BackupToStream(TStrings* FileList, TStream* Stream);
    // Restores ArchiveName (":STREAM": the stream of RestoreFromStream) into TargetDir, or to the
    // stored names when TargetDir is empty. False at once for a missing archive; True when no
    // error was recorded and nothing cancelled, and then every file restored is on the disk (one
    // flush of each file system written into, at the end; a flush that fails names the files
    // there as not written, error 1). The old files replaced are closed on the restore's own
    // threads (see the top of this file), all of them before it returns. A file that cannot be
    // written or whose stored name cannot be restored here is named in Problems() (errors 1 and
    // 5), and the other files are restored. Raises EBackupError "Cannot read archive" when the
    // header cannot be read; later damage is reported through OnError and gives False.
    bool Restore(const AnsiString& ArchiveName, const AnsiString& TargetDir);
    bool RestoreFromStream(TStream* Stream, const AnsiString& TargetDir);
    // The archive's title; fills List (when given) with the stored identity list. Reports error
    // 3 and raises EAbort when the archive cannot be opened, reports error 5 for a damaged one.
    AnsiString GetArchiveTitle(const AnsiString& ArchiveName, TStrings* List);
    AnsiString GetArchiveTitleFromStream(TStream* Stream, TStrings* List);
    // Reads one data section of Archive; with Write the expanded bytes go to Output, else the
    // blocks are skipped. Raises EBackupError "Invalid archive type" for a section that does not
    // start with "EC2" or has a block no chunk can have, "Compression error" for a block zlib
    // cannot expand to a whole chunk.
    void DeCompress(TStream* Archive, TStream* Output, bool Write);

    // The saving of the last backup in per cent (0 after a backup of no bytes).
    Integer CompressionRate() const;
    bool Busy() const { return FBusy; }
    void Stop() { FContinue = false; }
    // The code of the last operation's error (0: none).
    Integer LastError() const { return FError; }
    // Reports Code through OnError or, without it, an error message box.
    void MessageError(Integer Code);
    // The files the last backup left out or could not store whole, or that the last restore
    // could not write, in the order met.
    const std::vector<TFileReport>& Problems() const { return FProblems; }
    // Number of files stored or restored by the last operation, and the archive's file count.
    Integer FilesProcessed() const { return FFilesProcessed; }
    Integer FileCount() const { return FFileCount; }

private:
    struct TPendingFile;
    struct TOpenFolder;
    struct TReleaser;
    struct TZip;
    // A file of the expanded list, with its size and date when the list was made (Size -1: no
    // regular file to read, such as a link leading nowhere).
    struct TListedFile {
        AnsiString Name;
        Int64 Size = -1;
        Integer Date = 0;
        bool Named = false; // given by its own name in the list, not only matched by a pattern
    };

    void ExpandFileList(TStrings* FileList, const AnsiString& ArchiveName, std::vector<TListedFile>& Files);
    void ExpandFolder(const AnsiString& Dir, const AnsiString& Mask, bool Recursive,
                      const AnsiString& ArchiveName, std::vector<TListedFile>& Files, int Depth);
    bool ExpandExact(const AnsiString& Name, const AnsiString& ArchiveName, std::vector<TListedFile>& Files);
    void ExpandName(const AnsiString& Dir, const AnsiString& Mask, const AnsiString& ArchiveName,
                    std::vector<TListedFile>& Files);
    bool Relisted(const AnsiString& Name, std::vector<TListedFile>& Files);
    void NameFolder(const AnsiString& Name);
    void AddListed(const AnsiString& Name, int Error, const struct stat& St, std::vector<TListedFile>& Files,
                   bool Named);
    // A volume of the archive (the first under the archive's name), written beside any file of
    // that name and put in its place only once complete (CommitVolume); a buffered stream over it.
    TStream* NewVolume(const AnsiString& Name);
    bool CommitVolume();
    bool WriteFileSections(TStream*& Archive, const AnsiString& ArchiveName, TStream* Source,
                           const AnsiString& DisplayName, Int64 FileSize, Integer& Volume);
    bool WriteDataSection(TStream* Archive, TStream* Source, Int64& Remaining, const AnsiString& DisplayName);
    bool CompressChunk(const Byte* Chunk, Integer Length, TStream* Archive);
    bool RunRestore(TStream*& Archive, const AnsiString& ArchiveName, const AnsiString& TargetDir);
    bool OpenNextVolume(TStream*& Archive, AnsiString& ArchiveName, const AnsiString& Digits, Word& Volume);
    Int64 VolumeCapacity(TStream* Archive, bool InSection, bool& Continues);
    AnsiString TargetName(const AnsiString& Stored, const AnsiString& TargetDir);
    bool WantRestore(const AnsiString& Target, Integer Stored) const;
    void ExpandSection(TStream* Archive, TStream* Output, Int64* Budget);
    void ReadHeader(TStream* Archive, AnsiString& Title);
    void Progress(const AnsiString& Name);
    void AskForDisk(Word Disk);
    void SetError(Integer Code);
    void Report(const AnsiString& Name, TFileProblem Problem);

    AnsiString FBackupTitle;
    TBackupMode FBackupMode = bmAll;
    TCompressionLevel FCompressionLevel = Backup::clFastest;
    TRestoreMode FRestoreMode = rmAll;
    Integer FMaxSize = 0;
    bool FSetArchiveFlag = false;
    bool FRestoreFullPath = false;
    bool FSaveFileID = false;

    Integer FFileCount = 0;
    Integer FFilesProcessed = 0;
    Int64 FTotalSize = 0;
    Int64 FProcessed = 0;
    Int64 FWritten = 0;
    AnsiString FCurrentFile;
    bool FBusy = false;
    bool FContinue = false;
    Integer FError = 0;
    std::vector<TFileReport> FProblems;
    bool FOutputFailed = false; // ExpandSection's output could not take the bytes
    bool FShortRead = false;
    Int64 FVolumeRoom = VolumeReserve; // kept free at the end of each volume (see Backup)
    bool FVolumeFull = false;          // the data section just written ended a full volume
    // While writing: the CRC-32 and count of the archive's bytes after the header, and whether a
    // volume mark is due before the next record.
    uLong FSum = 0;
    Int64 FSummed = 0;
    bool FMarkDue = false; // the file in hand gave fewer bytes than it had when it was opened
    std::unique_ptr<TFileReplacement> FVolumeFile; // the volume being written, until complete
    TReleaser* FReleaser = nullptr;                // closes the files a restore replaced
    TStream* FBackupStream = nullptr;
    TStream* FRestoreStream = nullptr;
    std::vector<Byte> FChunk;
    std::vector<Byte> FPacked;
    std::unique_ptr<TZip> FZip;
    // The names listed so far while expanding, each with its place in the list (NotAFile: named
    // in Problems() instead; FolderEntry: named as a folder the list gave).
    static constexpr std::size_t NotAFile = static_cast<std::size_t>(-1);
    static constexpr std::size_t FolderEntry = static_cast<std::size_t>(-2);
    std::unordered_map<AnsiString, std::size_t> FListed;
    // While expanding: the names of each folder a pattern without wildcards named, by their key
    // under the wildcard rules (so that a list of many single names reads each folder once).
    std::unordered_map<AnsiString, std::unordered_map<std::u32string, std::vector<AnsiString>>> FFolderNames;
};
