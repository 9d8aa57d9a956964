#include "controls/Backup.h"

#include "platform/forms/Dialogs.h"
#include "platform/forms/Forms.h"
#include "platform/rtl/FileReplacement.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Guards.h"
#include "platform/rtl/SysUtils.h"

#include <zlib.h>

#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <deque>
#include <map>
#include <mutex>
#include <random>
#include <system_error>
#include <thread>
#include <utility>

namespace {

const char* const StreamName = ":STREAM";
const char* const FileListName = "FILE:LIST";
const char* const NextDiskName = "NEXT:DISK";
const char SectionMark[4] = {'E', 'C', '2', '\0'};
// The content of the permissions record: this mark, then two bytes (little-endian) per stored
// file, in the order of their records.
const char PermissionsMark[4] = {'M', 'O', 'D', 'E'};
// A volume mark, the content of a record under the same name: this tag, the number of the volume
// the record begins in, and the CRC-32 and count (low 32 bits) of every archive byte after the
// header up to the record. One follows the first file that ends in each volume of a set, so a
// volume of another place or another set is found before any file that touches it goes in.
const char VolumeMarkTag[4] = {'V', 'O', 'L', 'M'};
// The identity list is read into memory; no list of a real backup comes near this.
constexpr Int64 MaxListBytes = 64 * 1024 * 1024;

const char* ErrorText(Integer Code)
{
    switch (Code) {
    case 1:
        return "Cannot read file";
    case 2:
        return "Overwriting file failed";
    case 3:
        return "Cannot read archive";
    case 4:
        return "Cannot write to archive";
    case 5:
        return "Invalid archive type";
    case 6:
        return "Compression error";
    case 7:
        return "Cannot create temporary file to save the file IDs";
    default:
        return "";
    }
}

int ZlibLevel(TCompressionLevel Level)
{
    switch (Level) {
    case Backup::clFastest:
        return 1;
    case Backup::clNone:
        return 0;
    case Backup::clDefault:
        return Z_DEFAULT_COMPRESSION;
    case Backup::clMax:
        return 9;
    }
    return 1;
}

[[noreturn]] void RaiseArchive(Integer Code)
{
    throw EBackupError(ErrorText(Code));
}

void WriteName(TStream* S, const AnsiString& Name)
{
    S->WriteInteger(static_cast<Integer>(Name.size()));
    S->WriteString(Name);
}

// A length read from the archive, checked against what the format allows before anything is
// allocated for it.
AnsiString ReadName(TStream* S, Integer Length)
{
    if (Length < 0 || Length > TBackupFile::MaxNameLength)
        RaiseArchive(5);
    AnsiString Name(static_cast<std::size_t>(Length), '\0');
    if (S->Read(Name.data(), Length) != Length)
        RaiseArchive(5);
    return Name;
}

// A name as the identity list holds it, one line a file: a name holding a line break (every name
// listed here begins with '/') is written after a '%', with '%', CR and LF as "%25", "%0D",
// "%0A". Every other name is written as it is.
AnsiString ListedName(const AnsiString& Name)
{
    if (Name.find_first_of("\r\n") == AnsiString::npos)
        return Name;
    AnsiString Out = "%";
    for (char C : Name) {
        if (C == '%' || C == '\r' || C == '\n') {
            static const char Hex[] = "0123456789ABCDEF";
            Out += '%';
            Out += Hex[static_cast<unsigned char>(C) >> 4];
            Out += Hex[static_cast<unsigned char>(C) & 15];
        } else {
            Out += C;
        }
    }
    return Out;
}

// An identity list's line as ListedName wrote it, back to the name it stands for.
AnsiString UnlistedName(const AnsiString& Line)
{
    if (Line.empty() || Line[0] != '%')
        return Line;
    AnsiString Out;
    for (std::size_t I = 1; I < Line.size(); ++I) {
        if (Line[I] == '%' && I + 2 < Line.size() && std::isxdigit(static_cast<unsigned char>(Line[I + 1])) &&
            std::isxdigit(static_cast<unsigned char>(Line[I + 2]))) {
            Out += static_cast<char>(std::stoi(Line.substr(I + 1, 2), nullptr, 16));
            I += 2;
        } else {
            Out += Line[I];
        }
    }
    return Out;
}

bool StartsWith(const AnsiString& S, const char* Prefix)
{
    return S.compare(0, std::strlen(Prefix), Prefix) == 0;
}

AnsiString TrimText(const AnsiString& S)
{
    std::size_t B = 0, E = S.size();
    while (B < E && static_cast<unsigned char>(S[B]) <= ' ')
        ++B;
    while (E > B && static_cast<unsigned char>(S[E - 1]) <= ' ')
        --E;
    return S.substr(B, E - B);
}

// A name stored by this system is an absolute name of it ("/home/..."); its only separator is
// '/', and '\' is an ordinary character of a file name. Names stored on the original platform
// ("C:\docs\a.txt", "\\server\share\x") separate folders with either.
bool IsOwnName(const AnsiString& Name)
{
    return !Name.empty() && Name[0] == '/';
}

// Splits a stored relative name into its parts; false when a part is "." or "..", when the name
// holds a NUL, when a part or the whole is longer than the system takes, or when there is no
// part at all. Every other name is a legal file name here. A name too long is refused as soon as
// that is known: a name of thousands of parts costs no more than its bytes.
bool SafeParts(const AnsiString& Name, bool BackslashSeparates, std::vector<AnsiString>& Parts)
{
    Parts.clear();
    AnsiString Part;
    std::size_t Joined = 0;
    auto Flush = [&]() -> bool {
        if (Part.empty())
            return true; // doubled separators collapse
        if (Part == "." || Part == ".." || Part.size() > NAME_MAX)
            return false;
        Joined += Part.size() + 1;
        if (Joined >= PATH_MAX)
            return false;
        Parts.push_back(Part);
        Part.clear();
        return true;
    };
    for (char C : Name) {
        if (C == '\0')
            return false;
        if (C == '/' || (C == '\\' && BackslashSeparates)) {
            if (!Flush())
                return false;
        } else
            Part += C;
    }
    return Flush() && !Parts.empty();
}

// The stored name without its root: "/" of a name stored here, "X:\" or "\\server\share\" of a
// name stored on the original platform.
AnsiString WithoutRoot(const AnsiString& Name)
{
    if (Name.size() >= 2 && std::isalpha(static_cast<unsigned char>(Name[0])) && Name[1] == ':')
        return Name.substr(2);
    return Name;
}

// True when the name fits the system: no part longer than a file name may be, the whole shorter
// than the longest path. Checked before any other work on a name.
bool Fits(const AnsiString& Name, const std::vector<AnsiString>& Parts)
{
    if (Name.size() >= PATH_MAX)
        return false;
    return std::all_of(Parts.begin(), Parts.end(), [](const AnsiString& P) { return P.size() <= NAME_MAX; });
}

Integer AttributesOf(const AnsiString& Name)
{
    return FileGetAttr(Name);
}

// A time as the runtime dates files: local time in the DOS packed form, held within 1980..2107.
Integer DosDate(time_t Seconds)
{
    struct tm T {};
    if (!localtime_r(&Seconds, &T) || T.tm_year + 1900 < 1980)
        return static_cast<Integer>((1u << 21 | 1u << 16));
    if (T.tm_year + 1900 > 2107)
        return static_cast<Integer>(127u << 25 | 12u << 21 | 31u << 16 | 23u << 11 | 59u << 5 | 29u);
    LongWord Date =
        static_cast<LongWord>(((T.tm_year + 1900 - 1980) << 9) | ((T.tm_mon + 1) << 5) | T.tm_mday);
    LongWord Time = static_cast<LongWord>((T.tm_hour << 11) | (T.tm_min << 5) | (std::min(T.tm_sec, 59) / 2));
    return static_cast<Integer>(Date << 16 | Time);
}

// Opens a file to be stored, for reading, as the runtime opens one that denies others nothing:
// refused only while another holder denies reading (an exclusive advisory lock). Never waits:
// something that is no regular file by now fails its read instead. -1 with errno set on failure.
int OpenSource(const AnsiString& Name)
{
    int Fd = open(Name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (Fd < 0)
        return -1;
    if (flock(Fd, LOCK_SH | LOCK_NB) != 0) {
        int Error = errno;
        close(Fd);
        errno = Error;
        return -1;
    }
    flock(Fd, LOCK_UN);
    return Fd;
}

// Clears the archive flag of the file Name for the state St it was stored in: not when Name is
// now another file or a link (whose flag is that of what it leads to), and not for a state the
// file has left since (modified, renamed, linked: it then keeps its flag, and the next
// incremental backup takes it).
void ClearArchiveFlag(const AnsiString& Name, const struct stat& St)
{
    int Fd = open(Name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW);
    if (Fd < 0)
        return;
    struct stat Now {};
    if (fstat(Fd, &Now) == 0 && S_ISREG(Now.st_mode) && Now.st_dev == St.st_dev && Now.st_ino == St.st_ino)
        FileClearArchive(Fd, St.st_mtim, &St.st_ctim);
    close(Fd);
}

// The process's umask, read without changing it.
mode_t CurrentUmask()
{
    std::FILE* F = std::fopen("/proc/self/status", "r");
    if (F) {
        char Line[256];
        unsigned Mask = 0;
        bool Found = false;
        while (!Found && std::fgets(Line, sizeof Line, F))
            Found = std::sscanf(Line, "Umask: %o", &Mask) == 1;
        std::fclose(F);
        if (Found)
            return static_cast<mode_t>(Mask);
    }
    mode_t Mask = umask(022);
    umask(Mask);
    return Mask;
}

// Gives the restored file File of the open folder Folder the permission bits Mode, unless the
// name is no longer the file restored (Device, Inode): a link or another file put there since is
// left alone. The file is looked at and changed by its name in the folder, never through a link;
// where the system cannot change a name's bits without following a link, the file is opened
// (not through a link) and changed by its handle.
void SetRestoredMode(int Folder, const AnsiString& File, dev_t Device, ino_t Inode, mode_t Mode)
{
#ifdef SYS_fchmodat2
    constexpr long ChangeModeAt = SYS_fchmodat2;
#else
    constexpr long ChangeModeAt = 452; // the same number on every architecture
#endif
    static bool ByName = true;
    if (ByName) {
        struct stat St {};
        if (fstatat(Folder, File.c_str(), &St, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(St.st_mode) ||
            St.st_dev != Device || St.st_ino != Inode)
            return;
        if (syscall(ChangeModeAt, Folder, File.c_str(), Mode, AT_SYMLINK_NOFOLLOW) == 0 || errno != ENOSYS)
            return;
        ByName = false;
    }
    const int Fd = openat(Folder, File.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (Fd < 0)
        return;
    struct stat St {};
    if (fstat(Fd, &St) == 0 && S_ISREG(St.st_mode) && St.st_dev == Device && St.st_ino == Inode)
        fchmod(Fd, Mode);
    close(Fd);
}

// The prefix of the temporary file beside Target: the hidden target name, shortened so that
// prefix, six random characters and ".tmp" stay within the longest file name (at a character's
// start, so the name stays readable).
AnsiString TemporaryPrefix(const AnsiString& Target)
{
    constexpr std::size_t NameMax = 255, Room = NameMax - 1 - 1 - 10;
    AnsiString Name = Target.substr(Target.rfind('/') + 1);
    if (Name.size() > Room) {
        std::size_t Cut = Room;
        while (Cut > 0 && (static_cast<unsigned char>(Name[Cut]) & 0xC0) == 0x80)
            --Cut;
        Name.resize(Cut);
    }
    return "." + Name + ".";
}

// A hidden name beside Target: TemporaryPrefix, six random letters or digits and ".tmp".
AnsiString TemporaryName(const AnsiString& Target)
{
    // One generator a thread: restores may run on several threads at once.
    thread_local std::mt19937_64 Gen(std::random_device{}());
    static const char Letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    AnsiString Name = TemporaryPrefix(Target);
    for (int I = 0; I < 6; ++I)
        Name += Letters[Gen() % (sizeof Letters - 1)];
    return Name + ".tmp";
}

// Tries hidden names beside Target with Take, which makes something under the name or fails
// with errno set, until one is taken: true with Taken set; false when Take fails otherwise than
// for a name in use, or a hundred names are.
template <typename TTake> bool TakeTemporaryName(const AnsiString& Target, TTake&& Take, AnsiString& Taken)
{
    for (int Try = 0; Try < 100; ++Try) {
        const AnsiString Name = TemporaryName(Target);
        if (Take(Name)) {
            Taken = Name;
            return true;
        }
        if (errno != EEXIST)
            return false;
    }
    return false;
}

// Whether the names A and B are one file: the same name, or the same file reached another way.
bool SameFile(const AnsiString& A, const AnsiString& B)
{
    if (ExpandFileName(A) == ExpandFileName(B))
        return true;
    struct stat SA {
    }, SB{};
    return stat(A.c_str(), &SA) == 0 && stat(B.c_str(), &SB) == 0 && SA.st_dev == SB.st_dev &&
           SA.st_ino == SB.st_ino;
}

// A folder's name without the '/' that ends it (the runtime's helpers read '\' as a separator).
AnsiString FolderName(const AnsiString& Dir)
{
    return Dir.size() > 1 && Dir.back() == '/' ? Dir.substr(0, Dir.size() - 1) : Dir;
}

// Dates a file with a DOS date-time, as the runtime's FileSetDate does. The conversion reads the
// time zone (a status call on its file each time), so a minute's start is kept and the seconds
// added to it, while the zone is the same and the minute holds no change of the clocks (which a
// zone may put at any second): such a minute is converted for each file.
void SetModified(int Fd, Integer Age)
{
    thread_local LongWord LastMinute = 0;
    thread_local time_t MinuteStart = -1;
    thread_local std::string LastZone;
    const auto Packed = static_cast<LongWord>(Age);
    const int Seconds = static_cast<int>(Packed & 0x1F) * 2;
    if (Seconds > 59)
        return;
    const char* ZoneVariable = std::getenv("TZ");
    const std::string Zone = ZoneVariable ? std::string("=") + ZoneVariable : std::string();
    auto Convert = [Packed](int Second) -> time_t {
        struct tm Local {};
        Local.tm_year = static_cast<int>((Packed >> 25) & 0x7F) + 80;
        Local.tm_mon = static_cast<int>((Packed >> 21) & 0x0F) - 1;
        Local.tm_mday = static_cast<int>((Packed >> 16) & 0x1F);
        Local.tm_hour = static_cast<int>((Packed >> 11) & 0x1F);
        Local.tm_min = static_cast<int>((Packed >> 5) & 0x3F);
        Local.tm_sec = Second;
        Local.tm_isdst = -1;
        if (Local.tm_mon < 0 || Local.tm_mon > 11 || Local.tm_mday < 1 || Local.tm_hour > 23 ||
            Local.tm_min > 59)
            return static_cast<time_t>(-1);
        return mktime(&Local);
    };
    time_t When = static_cast<time_t>(-1);
    if (MinuteStart != -1 && Packed >> 5 == LastMinute && Zone == LastZone) {
        When = MinuteStart + Seconds;
    } else {
        MinuteStart = -1;
        const time_t Start = Convert(0);
        if (Start != static_cast<time_t>(-1) && Convert(58) == Start + 58) {
            LastMinute = Packed >> 5;
            MinuteStart = Start;
            LastZone = Zone;
            When = Start + Seconds;
        } else if (Start != static_cast<time_t>(-1)) {
            When = Convert(Seconds);
        }
    }
    if (When == static_cast<time_t>(-1))
        return;
    const struct timespec Times[2] = {{0, UTIME_OMIT}, {When, 0}};
    futimens(Fd, Times);
}

// The folder part of a name as the file system reads it ("" for a bare name, "/" at the root).
AnsiString FolderOf(const AnsiString& Name)
{
    std::size_t Slash = Name.rfind('/');
    if (Slash == AnsiString::npos)
        return "";
    return Slash == 0 ? AnsiString("/") : Name.substr(0, Slash);
}

bool IsFolder(const AnsiString& Name)
{
    struct stat St {};
    return stat(Name.c_str(), &St) == 0 && S_ISDIR(St.st_mode);
}

// Makes Folder and the folders above it that are missing; true when it exists afterwards. Each
// part is made and entered relative to the folder above it, so that a deep name costs a few
// calls a part, not a walk from the root for each.
bool MakeFolders(const AnsiString& Folder)
{
    if (IsFolder(Folder))
        return true;
    int Fd = open(Folder[0] == '/' ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC);
    std::size_t At = 0;
    while (Fd >= 0 && At < Folder.size()) {
        std::size_t End = Folder.find('/', At);
        if (End == AnsiString::npos)
            End = Folder.size();
        const AnsiString Part = Folder.substr(At, End - At);
        At = End + 1;
        if (Part.empty())
            continue;
        int Next = openat(Fd, Part.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (Next < 0 && errno == ENOENT && mkdirat(Fd, Part.c_str(), 0777) == 0)
            Next = openat(Fd, Part.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        close(Fd);
        Fd = Next;
    }
    if (Fd < 0)
        return false;
    close(Fd);
    return true;
}

// Another stream read or written through a buffer of its own, so that the archive's small
// fields (lengths, names, dates) do not each cost a system call. Its position is the caller's:
// what is buffered counts as read or written. Output is handed on by Flush (and, failures
// ignored, by the destructor, on the way out of an exception); a stream read through it is left
// at the position the reader reached.
class TBufferedStream : public TStream {
public:
    TBufferedStream(TStream* Inner, bool OwnsInner)
        : FInner(Inner), FOwns(OwnsInner), FBase(Inner->Position()), FBuf(BufferSize)
    {
    }
    ~TBufferedStream() override
    {
        try {
            Flush();
            if (!FWriting && FLen > 0)
                FInner->Seek(FBase + FPos, soBeginning);
        } catch (const EStreamError&) {
            // Leaving after a failure already reported, or through an exception.
        }
        if (FOwns)
            delete FInner;
    }
    TBufferedStream(const TBufferedStream&) = delete;
    TBufferedStream& operator=(const TBufferedStream&) = delete;

    // Sums every byte read or written from now on (CRC-32 and count) into Sum and Count; none
    // when they are null.
    void Track(uLong* Sum, Int64* Count)
    {
        FSum = Sum;
        FCount = Count;
    }
    uLong* Sum() const { return FSum; }
    Int64* Count() const { return FCount; }

    // Hands the buffered output to the stream below; raises EWriteError when it cannot take it.
    void Flush()
    {
        if (!FWriting || FLen == 0)
            return;
        std::size_t Len = FLen;
        FLen = 0;
        FBase += static_cast<Int64>(Len);
        FInner->WriteBuffer(FBuf.data(), static_cast<Integer>(Len));
    }

    Integer Read(void* Buffer, Integer Count) override
    {
        StartReading();
        auto* Out = static_cast<Byte*>(Buffer);
        Integer Done = 0;
        while (Done < Count) {
            if (FPos == FLen) {
                FBase += static_cast<Int64>(FLen);
                FPos = FLen = 0;
                if (Count - Done >= static_cast<Integer>(BufferSize)) {
                    Integer Got = FInner->Read(Out + Done, Count - Done);
                    FBase += Got;
                    Summed(Out + Done, Got);
                    return Done + Got;
                }
                Integer Got = FInner->Read(FBuf.data(), static_cast<Integer>(BufferSize));
                if (Got <= 0)
                    break;
                FLen = static_cast<std::size_t>(Got);
            }
            std::size_t Take = std::min(FLen - FPos, static_cast<std::size_t>(Count - Done));
            std::memcpy(Out + Done, FBuf.data() + FPos, Take);
            Summed(FBuf.data() + FPos, static_cast<Integer>(Take));
            FPos += Take;
            Done += static_cast<Integer>(Take);
        }
        return Done;
    }

    Integer Write(const void* Buffer, Integer Count) override
    {
        StartWriting();
        Summed(Buffer, Count);
        if (FLen + static_cast<std::size_t>(Count) > BufferSize) {
            Flush();
            if (static_cast<std::size_t>(Count) >= BufferSize) {
                FInner->WriteBuffer(Buffer, Count);
                FBase += Count;
                return Count;
            }
        }
        std::memcpy(FBuf.data() + FLen, Buffer, static_cast<std::size_t>(Count));
        FLen += static_cast<std::size_t>(Count);
        return Count;
    }

    Int64 Seek(Int64 Offset, TSeekOrigin Origin) override
    {
        const Int64 Here = FBase + static_cast<Int64>(FWriting ? FLen : FPos);
        if (Origin == soCurrent && Offset == 0)
            return Here;
        Int64 Target = Origin == soBeginning ? Offset : Origin == soCurrent ? Here + Offset : Size() + Offset;
        if (!FWriting && Target >= FBase && Target <= FBase + static_cast<Int64>(FLen)) {
            FPos = static_cast<std::size_t>(Target - FBase);
            return Target;
        }
        Flush();
        FBase = FInner->Seek(Target, soBeginning);
        FPos = FLen = 0;
        return FBase;
    }

    Int64 Size() override
    {
        Flush();
        return FInner->Size();
    }

private:
    static constexpr std::size_t BufferSize = 256 * 1024;

    void Summed(const void* Bytes, Integer Count)
    {
        if (!FSum || Count <= 0)
            return;
        *FSum = crc32(*FSum, static_cast<const Bytef*>(Bytes), static_cast<uInt>(Count));
        *FCount += Count;
    }

    void StartReading()
    {
        if (!FWriting)
            return;
        Flush();
        FWriting = false;
        FPos = FLen = 0;
    }
    void StartWriting()
    {
        if (FWriting)
            return;
        if (FLen > 0)
            FBase = FInner->Seek(FBase + static_cast<Int64>(FPos), soBeginning);
        FWriting = true;
        FPos = FLen = 0;
    }

    TStream* FInner;
    bool FOwns;
    Int64 FBase; // the position of the buffer's first byte in the stream below
    std::vector<Byte> FBuf;
    std::size_t FPos = 0, FLen = 0; // reading: next byte, bytes held; writing: FLen bytes pending
    bool FWriting = false;
    uLong* FSum = nullptr;
    Int64* FCount = nullptr;
};

// Flushes (when writing) and closes the buffered archive in hand; false when its output could
// not be written.
bool CloseArchive(TStream*& Archive)
{
    bool Ok = true;
    if (auto* B = dynamic_cast<TBufferedStream*>(Archive)) {
        try {
            B->Flush();
        } catch (const EStreamError&) {
            Ok = false;
        }
    }
    delete Archive;
    Archive = nullptr;
    return Ok;
}

// Opens the folder Path below the folder Dir (given by its handle) for entering, as the system
// resolves it beneath Dir: a link on the way is followed only as far as it stays below Dir, and a
// name that leads out fails (EXDEV or ELOOP). Where the system cannot resolve beneath a folder,
// no link is followed at all.
int OpenBeneath(int Dir, const AnsiString& Path)
{
    static bool Resolves = true;
    if (Resolves) {
        struct open_how How {};
        How.flags = O_PATH | O_DIRECTORY | O_CLOEXEC;
        How.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
        const long Fd = syscall(SYS_openat2, Dir, Path.c_str(), &How, sizeof How);
        if (Fd >= 0 || errno != ENOSYS)
            return static_cast<int>(Fd);
        Resolves = false;
    }
    int Fd = fcntl(Dir, F_DUPFD_CLOEXEC, 0);
    for (std::size_t At = 0; Fd >= 0 && At < Path.size();) {
        const std::size_t End = std::min(Path.find('/', At), Path.size());
        const AnsiString Part = Path.substr(At, End - At);
        At = End + 1;
        if (Part.empty())
            continue;
        const int Next = openat(Fd, Part.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        const int Error = errno;
        close(Fd);
        Fd = Next;
        errno = Error;
    }
    return Fd;
}

} // namespace

// The folders the restored files go into. Below the target folder, every folder is entered by
// its handle from the target folder's, resolved by the system beneath it, each time the restore
// moves into it: a link on the way that leads out of the target (one that was there, or one put
// in place of a folder while the restore runs) is never followed, one that stays inside is. The
// target folder itself is the caller's choice, entered by its name once. Elsewhere (back to the
// stored names, or a name a handler chose) folders are entered by their names. The folder in
// hand stays open while file after file goes there.
struct TBackupFile::TOpenFolder {
    AnsiString Root; // the target folder with its trailing '/', "" for none
    int RootFd = -1;
    AnsiString Name; // the folder in hand
    int Fd = -1;

    ~TOpenFolder()
    {
        Close();
        if (RootFd >= 0)
            close(RootFd);
    }
    void Close()
    {
        if (Fd >= 0)
            close(Fd);
        Fd = -1;
        Name.clear();
    }
    // The folder Dir ("" for the current one), made with the folders above it where they are
    // missing (unless Make is false), open; -1 when it cannot be made or entered (below the
    // target folder: also when a link on the way leads out of it). Beneath: Dir is a folder of a
    // name the restore chose below the target folder, not one a handler gave.
    int Enter(const AnsiString& Dir, bool Beneath, bool Make = true)
    {
        if (Fd >= 0 && Name == Dir)
            return Fd;
        Close();
        const AnsiString Slashed = Dir + "/";
        int New = -1;
        if (Beneath && !Root.empty() && Slashed.compare(0, Root.size(), Root) == 0)
            New = EnterBelow(Slashed.substr(Root.size(), Slashed.size() - Root.size() - 1), Make);
        else if (!Make || MakeFolders(Dir.empty() ? AnsiString(".") : Dir))
            New = open(Dir.empty() ? "." : Dir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (New >= 0) {
            Fd = New;
            Name = Dir;
        }
        return New;
    }

private:
    // The folder Path below the target folder ("" for the target folder itself), made where it
    // is missing (when Make is true) part by part, each part beneath the one above it.
    int EnterBelow(const AnsiString& Path, bool Make)
    {
        if (RootFd < 0) {
            const AnsiString Folder = Root.size() > 1 ? Root.substr(0, Root.size() - 1) : Root;
            if (Make && !MakeFolders(Folder))
                return -1;
            RootFd = open(Folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
            if (RootFd < 0)
                return -1;
        }
        if (Path.empty())
            return fcntl(RootFd, F_DUPFD_CLOEXEC, 0);
        int Found = EnterFrom(RootFd, Path);
        if (Found >= 0 || errno != ENOENT || !Make)
            return Found;
        int Parent = fcntl(RootFd, F_DUPFD_CLOEXEC, 0);
        for (std::size_t At = 0; Parent >= 0 && At < Path.size();) {
            const std::size_t End = std::min(Path.find('/', At), Path.size());
            const AnsiString Part = Path.substr(At, End - At);
            // A link in the part may go up and still stay inside: then it is resolved from the
            // target folder.
            auto Open = [&]() {
                const int Next = OpenBeneath(Parent, Part);
                return Next < 0 && errno != ENOENT ? EnterFrom(RootFd, Path.substr(0, End)) : Next;
            };
            int Next = Open();
            if (Next < 0 && errno == ENOENT && (mkdirat(Parent, Part.c_str(), 0777) == 0 || errno == EEXIST))
                Next = Open();
            const int Error = errno;
            close(Parent);
            Parent = Next;
            errno = Error;
            At = End + 1;
        }
        return Parent;
    }

    // The folder Path below Dir (the target folder or one below it), entered beneath it; a link
    // that resolution beneath refuses (one that goes up, or names the folder it leads to in full)
    // is followed, and the folder reached is taken only when it is the target folder or lies below
    // it, which its own handle tells. -1 with errno set otherwise.
    int EnterFrom(int Dir, const AnsiString& Path)
    {
        int Fd = OpenBeneath(Dir, Path);
        if (Fd >= 0 || errno == ENOENT)
            return Fd;
        Fd = openat(Dir, Path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (Fd < 0)
            return -1;
        if (Inside(Fd))
            return Fd;
        close(Fd);
        errno = EXDEV;
        return -1;
    }
    // True when the folder Fd is the target folder or lies below it: going up from it reaches it.
    bool Inside(int Fd) const
    {
        struct stat Target {};
        if (fstat(RootFd, &Target) != 0)
            return false;
        int At = fcntl(Fd, F_DUPFD_CLOEXEC, 0);
        bool Found = false;
        for (int Step = 0; At >= 0 && Step < PATH_MAX; ++Step) {
            struct stat Here {};
            if (fstat(At, &Here) != 0)
                break;
            if (Here.st_dev == Target.st_dev && Here.st_ino == Target.st_ino) {
                Found = true;
                break;
            }
            const int Up = openat(At, "..", O_PATH | O_DIRECTORY | O_CLOEXEC);
            struct stat Above {};
            // The top of the file system is its own parent.
            const bool Top = Up < 0 || fstat(Up, &Above) != 0 ||
                             (Above.st_dev == Here.st_dev && Above.st_ino == Here.st_ino);
            close(At);
            At = Top ? -1 : Up;
            if (Top && Up >= 0)
                close(Up);
        }
        if (At >= 0)
            close(At);
        return Found;
    }
};

// Closes the handles of the files a restore replaced, on threads of its own. The close of a file
// renamed over is the last hold on its old data: the file system frees them then, and on a disk
// told of every freed block that waits for the disk, about as long as writing a small file. The
// restore's thread hands each such handle over (Release) and goes on with the next file.
//
// Threads: Release, Drain, the constructor and the destructor run on the restore's thread (the
// caller's); Run, on each of the releaser's threads, does nothing but close the handles handed
// over. Those threads look at no name and check no permission, so it does not matter that they
// do not act as the restore's thread may (another file-system user), and nothing the restore
// reports depends on them: the new file is under its name before its old one's handle is handed
// over. The queue and counts are shared under Mutex.
//
// Bounded, so that neither handles nor room run out: at most a quarter of the descriptors the
// process could open besides the waiting ones wait, judged at each hand-over (the rest of the
// program may take descriptors while the restore goes on), and at most 64, holding at most
// MaxBytes of old data unless a single one does; past either, or when no thread can be started,
// the handle is closed on the restore's thread, as a single replace does. Drain waits until every
// handle handed over is closed. The restore's thread calls it where a file cannot be made or
// written (no descriptor or no room left, which the waiting files may hold) before it tries once
// more, and before its final flush: no work of a restore outlives it.
struct TBackupFile::TReleaser {
    static constexpr std::size_t Threads = 4;
    static constexpr std::size_t MostHandles = 64;
    static constexpr Int64 MaxBytes = Int64(64) << 20;

    TReleaser() = default;
    ~TReleaser()
    {
        {
            std::lock_guard Lock(Mutex);
            Stopping = true;
        }
        Work.notify_all();
        for (std::thread& T : Pool)
            T.join();
    }
    TReleaser(const TReleaser&) = delete;
    TReleaser& operator=(const TReleaser&) = delete;

    // Closes Fd, the handle of a file holding Bytes of old data: on a releaser's thread when the
    // bounds allow, else here.
    void Release(int Fd, Int64 Bytes)
    {
        const std::size_t Spare = SpareDescriptors();
        {
            std::lock_guard Lock(Mutex);
            const std::size_t Waiting = Queue.size() + Closing;
            if (Waiting < std::min(MostHandles, (Spare + Waiting) / 4) &&
                (Held == 0 || Held + Bytes <= MaxBytes) && Start()) {
                Queue.emplace_back(Fd, Bytes);
                Held += Bytes;
                Work.notify_one();
                return;
            }
        }
        close(Fd);
    }
    // Waits until every handle handed over is closed.
    void Drain()
    {
        std::unique_lock Lock(Mutex);
        Done.wait(Lock, [this] { return Queue.empty() && Closing == 0; });
    }

private:
    // The descriptors the process could still open, counted now: the rest of the program may
    // take or give back descriptors while the restore goes on, so the bound is judged at each
    // hand-over, not once at the start. The count includes the handles waiting here (they are
    // open) and the one it is read through, so it is on the low side; none when it cannot be read
    // (no descriptor left for it either).
    static std::size_t SpareDescriptors()
    {
        struct rlimit Files {};
        if (getrlimit(RLIMIT_NOFILE, &Files) != 0)
            return 0;
        if (Files.rlim_cur == RLIM_INFINITY)
            return 4 * MostHandles;
        DIR* Fds = opendir("/proc/self/fd");
        if (!Fds)
            return 0;
        rlim_t Open = 0;
        while (readdir(Fds))
            ++Open;
        closedir(Fds);
        return Files.rlim_cur > Open ? static_cast<std::size_t>(Files.rlim_cur - Open) : 0;
    }
    // One more thread while there are fewer than Threads (under the lock); false when there is
    // none and none can be started.
    bool Start()
    {
        if (Pool.size() < Threads && Pool.size() < Queue.size() + Closing + 1) {
            try {
                Pool.emplace_back([this] { Run(); });
            } catch (const std::system_error&) {
            }
        }
        return !Pool.empty();
    }
    void Run()
    {
        std::unique_lock Lock(Mutex);
        for (;;) {
            Work.wait(Lock, [this] { return Stopping || !Queue.empty(); });
            if (Queue.empty())
                return; // stopping, every handle closed
            const auto [Fd, Bytes] = Queue.front();
            Queue.pop_front();
            ++Closing;
            Lock.unlock();
            close(Fd);
            Lock.lock();
            --Closing;
            Held -= Bytes;
            if (Queue.empty() && Closing == 0)
                Done.notify_all();
        }
    }

    std::mutex Mutex;
    std::condition_variable Work, Done;
    std::deque<std::pair<int, Int64>> Queue;
    std::size_t Closing = 0; // handles a thread has taken and is closing
    Int64 Held = 0;          // bytes of old data waiting or being freed
    bool Stopping = false;
    std::vector<std::thread> Pool;
};

struct TBackupFile::TPendingFile {
    AnsiString Stored; // the name in the archive, for a report
    AnsiString Target;
    AnsiString Temporary; // in the target's folder
    AnsiString File;      // the target's name in its folder
    AnsiString Dir;       // the target's folder, and whether it is entered beneath the target
    bool Beneath = false; // folder (see TOpenFolder::Enter)
    int Folder = -1;      // the target's folder (the restore's open folder, not closed here)
    int Fd = -1;          // the temporary file, or the target itself (Direct)
    bool Direct = false;  // the target was not there: it is written under its own name
    bool Taken = false;   // something was under the target's name when the file was opened
    Integer Age = 0;
    mode_t NewMode = 0644; // of a file that is not there yet, when the archive stores no bits
    // The stream the bytes go to: a file stream by name when a handler is to see it, else one on
    // the temporary file's handle.
    std::unique_ptr<THandleStream> Stream;
    // Set by Commit: the mode the file got (owner-only), the one it takes should the archive hold
    // no permission bits (those of a new file, or of the file it replaced), and its identity, for
    // the permissions record that follows the archive's last file.
    mode_t Mode = 0;
    mode_t Final = 0;
    dev_t Device = 0;
    ino_t Inode = 0;
    // The restore's: what closes the files replaced, and a handle on each file system written
    // into (a restored file's own, kept by Commit for the flush at the restore's end).
    TReleaser* Releaser = nullptr;
    std::vector<std::pair<dev_t, int>>* Flushes = nullptr;

    ~TPendingFile() { Discard(); }
    // Creates the temporary file in Into (the open folder of the target); false when it cannot
    // be made or opened. It is made and put in place relative to that folder, so that its longer
    // name never makes a path too long, and with the mode of any new file.
    bool Open(int Into, bool ByName)
    {
        std::size_t Slash = Target.rfind('/');
        File = Slash == AnsiString::npos ? Target : Target.substr(Slash + 1);
        Folder = Into;
        // A file that is not there yet is written under its own name, made here and now, and
        // taken away again should it not be finished: a name no file had before gets none but a
        // whole one (as another restore makes it, in the fewest calls). A file that is there is
        // written to a file without a name where the file system makes one (nothing is left of
        // it should the restore end on the way), else to one under a hidden name, which replaces
        // the file only once it is whole.
        // Every file is made owner-only: others get the bits the archive stores for it, once
        // that record is read, and none before.
        Fd = openat(Folder, File.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        Direct = Fd >= 0;
        Taken = !Direct && errno == EEXIST;
        if (!Direct)
            Fd = openat(Folder, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
        if (Fd < 0 && !MakeTemporary())
            return false;
        if (!ByName) {
            Stream = std::make_unique<THandleStream>(Fd);
            return true;
        }
        try {
            // The stream opens the file by name, through the runtime.
            Stream = std::make_unique<TFileStream>("/proc/self/fd/" + IntToStr(Fd), fmOpenReadWrite);
        } catch (const EStreamError&) {
            return false;
        }
        return true;
    }
    // Makes the temporary file under a hidden name beside the target; false when it cannot.
    bool MakeTemporary()
    {
        return TakeTemporaryName(
            File,
            [this](const AnsiString& Name) {
                Fd = openat(Folder, Name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
                return Fd >= 0;
            },
            Temporary);
    }
    // Gives the nameless file the name Name in its folder (by its handle where the process may,
    // else through its /proc/self/fd link); false with errno set when it cannot.
    bool LinkTo(const AnsiString& Name)
    {
        static std::atomic<bool> ByHandle{true};
        if (ByHandle.load(std::memory_order_relaxed)) {
            if (linkat(Fd, "", Folder, Name.c_str(), AT_EMPTY_PATH) == 0)
                return true;
            if (errno != EPERM && errno != ENOENT && errno != EINVAL)
                return false;
            ByHandle.store(false, std::memory_order_relaxed);
        }
        const AnsiString Self = "/proc/self/fd/" + IntToStr(Fd);
        return linkat(AT_FDCWD, Self.c_str(), Folder, Name.c_str(), AT_SYMLINK_FOLLOW) == 0;
    }
    // Gives the nameless file the hidden name Temporary; false when it cannot.
    bool NameTemporary()
    {
        return TakeTemporaryName(
            File, [this](const AnsiString& Name) { return LinkTo(Name); }, Temporary);
    }
    // A file made under its own name goes under a hidden one until it is whole: done when the
    // restore has to wait for the next volume, where it may well end. False when it cannot (it
    // then stays under its name, and is taken away should the restore end).
    bool Hide()
    {
        if (!Direct)
            return true;
        struct stat Own {
        }, Named{};
        if (fstat(Fd, &Own) != 0 || fstatat(Folder, File.c_str(), &Named, AT_SYMLINK_NOFOLLOW) != 0 ||
            Own.st_dev != Named.st_dev || Own.st_ino != Named.st_ino)
            return false;
        if (!TakeTemporaryName(
                File,
                [this](const AnsiString& Name) {
                    return renameat2(Folder, File.c_str(), Folder, Name.c_str(), RENAME_NOREPLACE) == 0;
                },
                Temporary))
            return false;
        Direct = false;
        return true;
    }
    void Discard()
    {
        Stream.reset();
        if (Fd >= 0 && Direct) {
            // Made under the target's name: taken away, unless the name is another file's by now.
            struct stat Own {
            }, Named{};
            if (fstat(Fd, &Own) == 0 && fstatat(Folder, File.c_str(), &Named, AT_SYMLINK_NOFOLLOW) == 0 &&
                Own.st_dev == Named.st_dev && Own.st_ino == Named.st_ino)
                unlinkat(Folder, File.c_str(), 0);
        }
        Direct = false;
        if (Fd >= 0)
            close(Fd);
        Fd = -1;
        if (!Temporary.empty())
            unlinkat(Folder, Temporary.c_str(), 0);
        Temporary.clear();
    }
    // Keeps a handle of the file open as Handle, of the file system Device, for the flush at the
    // restore's end, unless one is kept for it. The file system is the file's own, which a folder
    // above it need not tell: an overlay gives its folders a device of its own and its files
    // their layer's.
    void KeepForFlush(int Handle, dev_t OnDevice)
    {
        if (!Flushes ||
            std::any_of(Flushes->begin(), Flushes->end(), [&](const auto& F) { return F.first == OnDevice; }))
            return;
        const int Kept = fcntl(Handle, F_DUPFD_CLOEXEC, 0);
        if (Kept >= 0)
            Flushes->emplace_back(OnDevice, Kept);
    }
    bool Commit()
    {
        Stream.reset();       // every byte is written through to the file
        SetModified(Fd, Age); // kept by the link or the rename
        struct stat Made {};
        if (fstat(Fd, &Made) == 0) {
            Device = Made.st_dev;
            Inode = Made.st_ino;
            KeepForFlush(Fd, Made.st_dev);
        }
        // Until the permissions record is read the file stays owner-only, as it was made. Should
        // the archive hold no such record, a new file then gets those of any new file (0666 less
        // the umask) and a file written over keeps its own.
        Mode = Made.st_mode & 07777;
        Final = NewMode;
        if (Direct) {
            Direct = false;
            close(Fd);
            Fd = -1;
            return true;
        }
        if (Temporary.empty() && !Taken) {
            // Without a name: it takes the target's name when there is none yet.
            if (LinkTo(File)) {
                close(Fd);
                Fd = -1;
                return true;
            }
            if (errno != EEXIST)
                return false;
        }
        struct stat St {};
        // A file written over keeps its permission bits (not a link's target's, and never the
        // set-id bits, which belonged to the old content).
        const bool OverFile =
            fstatat(Folder, File.c_str(), &St, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(St.st_mode);
        if (OverFile)
            Final = St.st_mode & 0777;
        // Over a file that is there, by a hidden name, put in its place once whole.
        if (Temporary.empty() && !NameTemporary())
            return false;
        const int Finished = std::exchange(Fd, -1);
        if (!OverFile) {
            close(Finished);
            // A link or another kind of file under the name is replaced by the file, at once.
            if (renameat(Folder, Temporary.c_str(), Folder, File.c_str()) != 0)
                return false;
            Temporary.clear();
            return true;
        }
        // A file only gets the new content, as any file saved over does: its other names read
        // it, and it keeps its owner, group, attributes and bits (written in place where a new
        // file could not be given them); one another opener holds denying writing is refused.
        // Both names are read from the open folder: nothing is walked again per file.
        struct stat Now {};
        int Old = -1;
        const bool Replaced =
            ReplaceFileAt(Folder, Finished, Temporary, File, &Now, Releaser ? &Old : nullptr);
        Temporary.clear(); // gone either way
        if (Old >= 0) {
            // The old file's data are freed as its handle closes, by the releaser.
            struct stat Gone {};
            Releaser->Release(Old, fstat(Old, &Gone) == 0 ? Int64(Gone.st_blocks) * 512 : 0);
        }
        if (!Replaced)
            return false;
        // The file under the name now, for the permissions record: the bits it has are those it
        // had (no set-id bits once the archive's file is in it).
        // Written in place: the file takes the stored time of change as the new file had it.
        if (Now.st_dev != Device || Now.st_ino != Inode) {
            const int Written =
                openat(Folder, File.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
            if (Written >= 0) {
                SetModified(Written, Age);
                KeepForFlush(Written, Now.st_dev);
                close(Written);
            }
        }
        Device = Now.st_dev;
        Inode = Now.st_ino;
        Mode = Now.st_mode & 07777;
        return true;
    }
};

// The zlib states, made once and reset for every chunk: making one costs far more than a chunk.
struct TBackupFile::TZip {
    z_stream Deflate{};
    bool DeflateReady = false;
    z_stream Inflate{};
    bool InflateReady = false;

    ~TZip()
    {
        EndDeflate();
        if (InflateReady)
            inflateEnd(&Inflate);
    }
    void EndDeflate()
    {
        if (DeflateReady)
            deflateEnd(&Deflate);
        Deflate = z_stream{};
        DeflateReady = false;
    }
    // Expands one zlib stream of Length bytes into at most ChunkSize bytes; false unless the
    // stream is whole and fits.
    bool Expand(const Byte* Packed, Integer Length, Byte* Out, uLongf& Produced)
    {
        if (!InflateReady) {
            if (inflateInit(&Inflate) != Z_OK)
                return false;
            InflateReady = true;
        } else if (inflateReset(&Inflate) != Z_OK)
            return false;
        Inflate.next_in = const_cast<Byte*>(Packed);
        Inflate.avail_in = static_cast<uInt>(Length);
        Inflate.next_out = Out;
        Inflate.avail_out = ChunkSize;
        int Rc = inflate(&Inflate, Z_FINISH);
        Produced = ChunkSize - Inflate.avail_out;
        return Rc == Z_STREAM_END;
    }
};

TBackupFile::TBackupFile(TComponent* AOwner) : TComponent(AOwner), FZip(std::make_unique<TZip>()) {}

TBackupFile::~TBackupFile() = default;

void TBackupFile::SetBackupMode(TBackupMode Value)
{
    FBackupMode = Value;
    if (Value == bmIncremental)
        FSetArchiveFlag = true;
}

Integer TBackupFile::CompressionRate() const
{
    if (FTotalSize <= 0)
        return 0;
    return 100 - static_cast<Integer>(std::nearbyint(static_cast<double>(FWritten) / FTotalSize * 100.0));
}

void TBackupFile::SetError(Integer Code)
{
    FError = Code;
    FContinue = false;
}

void TBackupFile::Report(const AnsiString& Name, TFileProblem Problem)
{
    FProblems.push_back({Name, Problem});
}

void TBackupFile::MessageError(Integer Code)
{
    AnsiString Text = ErrorText(Code);
    if (OnError)
        OnError(this, Code, Text);
    else
        MessageDlg(Text, mtError, TMsgDlgButtons{mbOK}, 0);
}

void TBackupFile::Progress(const AnsiString& Name)
{
    Integer Percent =
        FTotalSize > 0
            ? static_cast<Integer>(std::nearbyint(static_cast<double>(FProcessed) / FTotalSize * 100.0))
            : 0;
    bool Continue = FContinue;
    if (OnProgress)
        OnProgress(this, Name, static_cast<TPercentage>(std::clamp(Percent, 0, 100)), Continue);
    if (!Continue)
        FContinue = false;
}

void TBackupFile::AskForDisk(Word Disk)
{
    bool Continue = true;
    if (OnNeedDisk)
        OnNeedDisk(this, Disk, Continue);
    else
        Continue = MessageDlg(Format("Please insert disk %s and click OK to continue.", {IntToStr(Disk)}),
                              mtInformation, mbOKCancel, 0) == mrOk;
    if (!Continue)
        FContinue = false;
}

// ---- Expanding the file list ------------------------------------------------------------------

void TBackupFile::ExpandFileList(TStrings* FileList, const AnsiString& ArchiveName,
                                 std::vector<TListedFile>& Files)
{
    AnsiString Archive = ArchiveName == StreamName ? AnsiString() : ExpandFileName(ArchiveName);
    FListed.clear();
    FFolderNames.clear();
    const TScopeExit Forget([this] { FFolderNames = {}; });
    AnsiString Current; // the current folder, for names given without one
    for (Integer I = 0; I < FileList->Count(); ++I) {
        // "/s" after a blank ends a recursive entry, whose pattern is the text before it, trimmed;
        // elsewhere '/' separates folders here. Any other entry is a name as it is given: blanks
        // and control characters at either end are part of it.
        const AnsiString& Given = FileList->Strings(I);
        AnsiString Entry = TrimText(Given);
        std::size_t N = Entry.size();
        bool Recursive = N >= 3 && Entry[N - 2] == '/' && (Entry[N - 1] == 's' || Entry[N - 1] == 'S') &&
                         static_cast<unsigned char>(Entry[N - 3]) <= ' ';
        AnsiString Pattern = Recursive ? TrimText(Entry.substr(0, N - 2)) : Given;
        if (Recursive ? Pattern.empty() : Entry.empty())
            continue;
        if (Current.empty() && Pattern[0] != '/')
            Current = IncludeTrailingPathDelimiter(GetCurrentDir());
        const AnsiString Full = Pattern[0] == '/' ? Pattern : Current + Pattern;
        const AnsiString Mask = ExtractFileName(Pattern);
        // An entry whose name part holds '*' or '?' is a pattern, and takes every match: a file
        // named like the pattern ("*.txt", left by a shell glob that matched nothing) is one
        // match among the others. Any other entry names one file.
        const bool Wild = Mask.find_first_of("*?") != AnsiString::npos;
        // An entry that names a folder ("docs", "docs/", "docs/ /s"), or a link to one, selects
        // no file: it is named, and fails the backup, rather than giving an archive without the
        // files the caller meant. "docs/*" takes a folder's files. (A name without '/' at its
        // end is looked at by ExpandExact, or below when it has "." or ".." parts.)
        if (Mask.empty()) {
            struct stat St {};
            if (stat(Full.c_str(), &St) == 0 && S_ISDIR(St.st_mode)) {
                NameFolder(Full);
                continue;
            }
        }
        if (!Recursive && !Wild && ExpandExact(Full, Archive, Files))
            continue;
        // The pattern is the caller's text, read by the runtime's rules; below its folder every
        // name is taken as the file system gives it ('\' is a character of a name here, as it is
        // to the rules).
        const std::size_t FilesBefore = Files.size(), ProblemsBefore = FProblems.size();
        ExpandFolder(ExtractFilePath(ExpandFileName(Pattern)), Mask, Recursive, Archive, Files, 0);
        // An entry that gave nothing either way is named: a single name that nothing has
        // (deleted after it was picked) as missing, which fails the backup; any entry that cannot
        // be looked at as it is given (a folder on its way without search permission, a name too
        // long) as unreadable.
        // A name whose file an earlier entry listed gave nothing new, but is not missing.
        if (!Recursive && Files.size() == FilesBefore && FProblems.size() == ProblemsBefore) {
            struct stat St {};
            const int Error = lstat(Full.c_str(), &St) == 0 ? 0 : errno;
            if (FListed.count(Full) != 0)
                continue;
            if (Error == 0) {
                if (!Wild && stat(Full.c_str(), &St) == 0 && S_ISDIR(St.st_mode))
                    NameFolder(Full); // "docs/." or "src/../docs"
                continue;
            }
            if (Error != ENOENT && Error != ENOTDIR) {
                FListed.emplace(Full, NotAFile);
                Report(Full, fpUnreadable);
                continue;
            }
            if (Wild)
                continue;
            const auto Known = FFolderNames.find(ExtractFilePath(ExpandFileName(Pattern)));
            if (Known != FFolderNames.end() && Known->second.count(MatchKey(Mask)) != 0)
                continue;
            const int Other = lstat(ExpandFileName(Pattern).c_str(), &St) == 0 ? 0 : errno;
            if (Other == ENOENT || Other == ENOTDIR)
                Report(Full, fpMissing);
        }
    }
}

// A name given in the list (no wildcard character in its name part) that names something
// exactly as it is given is that one and no other, not a name for its case twins. False when
// nothing has that name (or it has "." or ".." parts): the runtime's rules read it.
bool TBackupFile::ExpandExact(const AnsiString& Name, const AnsiString& ArchiveName,
                              std::vector<TListedFile>& Files)
{
    for (std::size_t At = 1; At <= Name.size();) {
        std::size_t End = std::min(Name.find('/', At), Name.size());
        const AnsiString Part = Name.substr(At, End - At);
        if (Part.empty() || Part == "." || Part == "..")
            return false;
        At = End + 1;
    }
    struct stat Own {};
    if (lstat(Name.c_str(), &Own) != 0)
        return false; // the rules read the same folders, and say what cannot be looked at
    if (Name == ArchiveName)
        return true;
    struct stat St {};
    const int Error = stat(Name.c_str(), &St) == 0 ? 0 : errno;
    if (Error == 0 && S_ISDIR(St.st_mode)) {
        // A folder (or a link to one) gives no files: named, as the caller meant files by it.
        NameFolder(Name);
        return true;
    }
    if (Relisted(Name, Files))
        return true;
    AddListed(Name, Error, Error == 0 ? St : Own, Files, true);
    return true;
}

// Lists Dir (a folder name ending in '/') with one pass over its entries and one status call
// per matching name, relative to the open folder: with many small files, the listing is most
// of a backup's time. Sub-folders come first (with Recursive), depth first, each in name
// order, then the folder's own matches in name order.
void TBackupFile::ExpandFolder(const AnsiString& Dir, const AnsiString& Mask, bool Recursive,
                               const AnsiString& ArchiveName, std::vector<TListedFile>& Files, int Depth)
{
    if (!Recursive && Mask.find_first_of("*?") == AnsiString::npos) {
        ExpandName(Dir, Mask, ArchiveName, Files);
        return;
    }
    struct TEntry {
        AnsiString Name;
        bool Folder;
        bool Matches;
        struct stat St;
        int Error; // of the status call through a link: 0 when what it leads to was found
    };
    std::vector<TEntry> Entries;
    bool Empty = true; // the folder holds no entry at all
    {
        // A folder that is not there matches nothing; one that cannot be read (no permission, a
        // name too long for the system) fails the backup, as a file would.
        int Fd = open(Dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (Fd < 0) {
            if (errno != ENOENT && errno != ENOTDIR)
                Report(FolderName(Dir), fpUnreadable);
            return;
        }
        DIR* D = fdopendir(Fd);
        if (!D) {
            close(Fd);
            Report(FolderName(Dir), fpUnreadable);
            return;
        }
        const TScopeExit CloseFolder([D] { closedir(D); });
        for (;;) {
            errno = 0;
            dirent* E = readdir(D);
            if (!E) {
                if (errno != 0)
                    Report(FolderName(Dir), fpUnreadable);
                break;
            }
            if (std::strcmp(E->d_name, ".") == 0 || std::strcmp(E->d_name, "..") == 0)
                continue;
            Empty = false;
            TEntry Entry{E->d_name, E->d_type == DT_DIR, false, {}, 0};
            bool Link = E->d_type == DT_LNK;
            if (E->d_type == DT_UNKNOWN) {
                struct stat St {};
                const bool Known = fstatat(Fd, E->d_name, &St, AT_SYMLINK_NOFOLLOW) == 0;
                Entry.Folder = Known && S_ISDIR(St.st_mode);
                Link = Known && S_ISLNK(St.st_mode);
            }
            Entry.Matches = !Entry.Folder && MatchesMask(Entry.Name, Mask);
            if (Entry.Matches) {
                // A name an earlier pattern listed, or the archive itself, needs no status call.
                AnsiString Name = Dir + Entry.Name;
                Entry.Matches = Name != ArchiveName && FListed.count(Name) == 0;
            }
            if (Entry.Matches || (Recursive && Link)) {
                // A link counts as what it leads to; one that leads nowhere is still a match. A
                // link to a folder is not entered (it may lead back up and never end): it is
                // named, as what it leads to is left out.
                Entry.Error = fstatat(Fd, E->d_name, &Entry.St, 0) == 0 ? 0 : errno;
                if (Entry.Error == 0 && S_ISDIR(Entry.St.st_mode)) {
                    const AnsiString Name = Dir + Entry.Name;
                    if (Link && FListed.emplace(Name, NotAFile).second)
                        Report(Name, fpNotAFile);
                    Entry.Matches = false;
                } else if (Entry.Error != 0 && fstatat(Fd, E->d_name, &Entry.St, AT_SYMLINK_NOFOLLOW) != 0) {
                    // Gone since it was listed, or listed in a folder that can be read but not
                    // searched: that name cannot be read.
                    if (errno == ENOENT)
                        Entry.Matches = false;
                    else
                        Entry.Error = errno;
                }
            }
            if (Entry.Matches || (Recursive && Entry.Folder))
                Entries.push_back(std::move(Entry));
        }
    }
    // An empty folder below a recursive pattern's folder is left out: a backup holds files only.
    if (Recursive && Empty)
        Report(FolderName(Dir), fpNotAFile);
    std::sort(Entries.begin(), Entries.end(),
              [](const TEntry& A, const TEntry& B) { return A.Name < B.Name; });
    // A link to a folder is listed as a link, not entered: it may lead back up and never end.
    // Every folder is entered, as deep as names reach (the longest name of a folder bounds the
    // depth; one too long to open is reported).
    if (Recursive)
        for (const TEntry& E : Entries)
            if (E.Folder)
                ExpandFolder(Dir + E.Name + "/", Mask, true, ArchiveName, Files, Depth + 1);
    for (const TEntry& E : Entries) {
        if (!E.Matches)
            continue;
        AnsiString Name = Dir + E.Name;
        if (Name == ArchiveName || FListed.count(Name) != 0)
            continue;
        AddListed(Name, E.Error, E.St, Files, false);
    }
}

// A pattern without wildcards in Dir: the names the wildcard rules match it with (letters in any
// case) come from the folder's names, read once for every such pattern of the backup.
void TBackupFile::ExpandName(const AnsiString& Dir, const AnsiString& Mask, const AnsiString& ArchiveName,
                             std::vector<TListedFile>& Files)
{
    auto Known = FFolderNames.find(Dir);
    if (Known == FFolderNames.end()) {
        Known =
            FFolderNames.emplace(Dir, std::unordered_map<std::u32string, std::vector<AnsiString>>{}).first;
        if (DIR* D = opendir(Dir.c_str())) {
            const TScopeExit CloseFolder([D] { closedir(D); });
            for (;;) {
                errno = 0;
                dirent* E = readdir(D);
                if (!E) {
                    if (errno != 0)
                        Report(FolderName(Dir), fpUnreadable);
                    break;
                }
                if (std::strcmp(E->d_name, ".") != 0 && std::strcmp(E->d_name, "..") != 0 &&
                    E->d_type != DT_DIR)
                    Known->second[MatchKey(E->d_name)].push_back(E->d_name);
            }
        } else if (errno != ENOENT && errno != ENOTDIR)
            Report(FolderName(Dir), fpUnreadable);
    }
    auto Names = Known->second.find(MatchKey(Mask));
    if (Names == Known->second.end())
        return;
    std::vector<AnsiString> Matches = Names->second;
    std::sort(Matches.begin(), Matches.end());
    for (const AnsiString& Match : Matches) {
        AnsiString Name = Dir + Match;
        if (Name == ArchiveName || Relisted(Name, Files))
            continue;
        // As in a folder's listing: a link counts as what it leads to, one that leads nowhere is
        // still a match, a folder is none.
        struct stat St {};
        int Error = stat(Name.c_str(), &St) == 0 ? 0 : errno;
        if (Error == 0 && S_ISDIR(St.st_mode))
            continue;
        if (Error != 0 && lstat(Name.c_str(), &St) != 0) {
            if (errno == ENOENT)
                continue;  // gone since the folder was read
            Error = errno; // the folder can be read but not searched
        }
        AddListed(Name, Error, St, Files, true);
    }
}

// A name the list gives of its own that an earlier entry (a pattern) listed already: true, and
// the file listed counts as named from now on (gone when it is to be read, it fails the backup).
bool TBackupFile::Relisted(const AnsiString& Name, std::vector<TListedFile>& Files)
{
    const auto Known = FListed.find(Name);
    if (Known == FListed.end())
        return false;
    if (Known->second < Files.size())
        Files[Known->second].Named = true;
    return true;
}

// Names a folder (or a link to one) the list gave as an entry of its own, once: also when a
// pattern met it first as a link to a folder, which fails nothing.
void TBackupFile::NameFolder(const AnsiString& Name)
{
    const auto Known = FListed.emplace(Name, FolderEntry);
    if (!Known.second && Known.first->second == FolderEntry)
        return;
    Known.first->second = FolderEntry;
    Report(Name, fpFolder);
}

void TBackupFile::AddListed(const AnsiString& Name, int Error, const struct stat& St,
                            std::vector<TListedFile>& Files, bool Named)
{
    const bool Found = Error == 0;
    if (!Found && Error != ENOENT && Error != ENOTDIR && Error != ELOOP) {
        // A link to a file that cannot be reached (a folder on the way without permission): a
        // file that cannot be read, not one that is not there.
        FListed.emplace(Name, NotAFile);
        Report(Name, fpUnreadable);
        return;
    }
    // A link's flag is that of the file it leads to, which says nothing of the link: a link put
    // in place of a file since the last backup leads to a file that may well be cleared. Links
    // are taken every time.
    if (FBackupMode == bmIncremental && Found && !(AttributesOf(Name) & faArchive)) {
        struct stat Own {};
        if (lstat(Name.c_str(), &Own) != 0 || !S_ISLNK(Own.st_mode))
            return;
    }
    FListed.emplace(Name, Files.size());
    TListedFile File;
    File.Name = Name;
    File.Named = Named;
    if (Found && S_ISREG(St.st_mode)) {
        File.Size = St.st_size;
        File.Date = DosDate(St.st_mtim.tv_sec);
    }
    Files.push_back(std::move(File));
}

// ---- Backup -----------------------------------------------------------------------------------

bool TBackupFile::CompressChunk(const Byte* Chunk, Integer Length, TStream* Archive)
{
    // Every chunk is a zlib stream of its own; one deflate state serves them all, reset between
    // chunks (its output is that of a fresh state: the stored bytes are the same).
    z_stream& Z = FZip->Deflate;
    if (!FZip->DeflateReady) {
        if (deflateInit(&Z, ZlibLevel(FCompressionLevel)) != Z_OK) {
            SetError(6);
            return false;
        }
        FZip->DeflateReady = true;
    } else if (deflateReset(&Z) != Z_OK) {
        SetError(6);
        return false;
    }
    Z.next_in = const_cast<Byte*>(Chunk);
    Z.avail_in = static_cast<uInt>(Length);
    Z.next_out = FPacked.data();
    Z.avail_out = ChunkSize;
    int Rc = deflate(&Z, Z_FINISH);
    Integer Packed = static_cast<Integer>(ChunkSize - Z.avail_out);
    if (Rc != Z_STREAM_END && Rc != Z_OK && Rc != Z_BUF_ERROR) {
        SetError(6);
        return false;
    }
    if (Rc == Z_STREAM_END) {
        Archive->WriteInteger(Packed);
        Archive->WriteBuffer(FPacked.data(), Packed);
        FWritten += Packed + 4;
    } else {
        // The stream did not fit in a chunk's room: the chunk goes in as it is.
        Archive->WriteInteger(-Length);
        Archive->WriteBuffer(Chunk, Length);
        FWritten += Length + 4;
    }
    return true;
}

bool TBackupFile::WriteDataSection(TStream* Archive, TStream* Source, Int64& Remaining,
                                   const AnsiString& DisplayName)
{
    Archive->WriteBuffer(SectionMark, 4);
    FWritten += 4;
    // The volume is full once what may follow a check no longer fits: the next block, a volume
    // mark, the next record's head and the volume change. The room kept holds a whole chunk; the
    // next block is looked at for what it can really take (a chunk of a few bytes does not need
    // the room of a whole one, compressed or stored), so that a small file fits a volume of the
    // smallest size. A section with nothing to write looks too (for a block of no bytes), so
    // that a run of empty files cannot grow a volume past its size.
    auto Full = [&](Int64 Length) {
        const Int64 Block = std::min<Int64>(compressBound(static_cast<uLong>(Length)), ChunkSize);
        return FMaxSize != 0 && Archive->Position() + FVolumeRoom - (ChunkSize - Block) >= FMaxSize;
    };
    FVolumeFull = Remaining == 0 && Full(0);
    while (Remaining > 0 && FContinue) {
        if (Full(std::min<Int64>(Remaining, ChunkSize))) {
            FVolumeFull = true;
            break;
        }
        Integer Length = static_cast<Integer>(std::min<Int64>(Remaining, ChunkSize));
        Integer Got = Source->Read(FChunk.data(), Length);
        if (Got < Length) {
            // Shrunk since it was opened, or a read failed: the bytes read go in, the rest of
            // the file does not, and the caller reports the file.
            FShortRead = true;
            Remaining = 0;
            if (Got <= 0)
                break;
            Length = Got;
        } else
            Remaining -= Length;
        FProcessed += Length;
        if (!CompressChunk(FChunk.data(), Length, Archive))
            break;
        if (Application)
            Application->ProcessMessages();
        Progress(DisplayName);
    }
    Archive->WriteInteger(0);
    return FContinue;
}

bool TBackupFile::WriteFileSections(TStream*& Archive, const AnsiString& ArchiveName, TStream* Source,
                                    const AnsiString& DisplayName, Int64 FileSize, Integer& Volume)
{
    Int64 Remaining = FileSize;
    for (;;) {
        try {
            WriteDataSection(Archive, Source, Remaining, DisplayName);
        } catch (const EStreamError&) {
            if (FError == 0)
                SetError(4);
            return false;
        }
        if ((Remaining == 0 && !FVolumeFull) || !FContinue)
            return FContinue;
        // The volume is full in the middle of the file (or at its end: the file then goes on
        // with an empty section in the next volume).
        if (Volume >= MaxVolume) {
            SetError(4); // three digits name no further volume
            return false;
        }
        ++Volume;
        char Digits[8];
        std::snprintf(Digits, sizeof Digits, "%.3d", Volume % 1000);
        const AnsiString NextName = ChangeFileExt(ArchiveName, AnsiString(".") + Digits);
        if (SameFile(NextName, ArchiveName)) {
            SetError(4); // the first volume's name is that of this one ("week.002"): never written over
            return false;
        }
        try {
            WriteName(Archive, AnsiString(NextDiskName) + Digits);
        } catch (const EStreamError&) {
            SetError(4);
            return false;
        }
        if (!CloseArchive(Archive) || !CommitVolume()) {
            SetError(4);
            return false;
        }
        AskForDisk(static_cast<Word>(Volume));
        if (!FContinue)
            return false;
        try {
            auto* Next = static_cast<TBufferedStream*>(NewVolume(NextName));
            Next->Track(&FSum, &FSummed);
            Archive = Next;
            FMarkDue = true;
        } catch (const EStreamError&) {
            SetError(4);
            return false;
        }
    }
}

TStream* TBackupFile::NewVolume(const AnsiString& Name)
{
    FVolumeFile = std::make_unique<TFileReplacement>(Name);
    if (FVolumeFile->Handle() < 0) {
        FVolumeFile.reset();
        throw EFCreateError("Cannot create file \"" + Name + "\".");
    }
    return new TBufferedStream(new THandleStream(FVolumeFile->Handle()), true);
}

bool TBackupFile::CommitVolume()
{
    if (!FVolumeFile)
        return true;
    const bool Ok = FVolumeFile->Commit();
    FVolumeFile.reset();
    return Ok;
}

bool TBackupFile::Backup(TStrings* FileList, const AnsiString& ArchiveName)
{
    if (FBusy || !FileList)
        return false;
    FError = 0;
    FProblems.clear();
    FBusy = true;
    FFilesProcessed = 0;
    FTotalSize = 0;
    FProcessed = 0;
    FWritten = 0;
    bool ToStream = ArchiveName == StreamName;
    if (ToStream && !FBackupStream) {
        FBusy = false;
        return false;
    }
    if (!ToStream && FMaxSize != 0 && FMaxSize <= VolumeReserve) {
        SetError(4); // no volume of that size holds a chunk
        FBusy = false;
        MessageError(FError);
        return false;
    }
    std::vector<TListedFile> Files;
    ExpandFileList(FileList, ArchiveName, Files);
    FListed = {};
    // What a volume keeps free at each look: one more block and the end of its section, a volume
    // mark, the longest record head of this backup with an empty section, and a volume change.
    std::size_t Longest = 0;
    for (const TListedFile& File : Files)
        if (File.Size >= 0)
            Longest = std::max(Longest, File.Name.size());
    FVolumeRoom = VolumeRoom(Longest);
    // The first volume begins with the header: the title, the total and the count.
    const Int64 Header = 4 + static_cast<Int64>(FBackupTitle.size()) + 8;
    if (!ToStream && FMaxSize != 0 && FMaxSize - FVolumeRoom - Header <= 4) {
        // No volume of that size holds a chunk after the longest name, or the first one after
        // the title.
        SetError(4);
        FBusy = false;
        MessageError(FError);
        return false;
    }
    FZip->EndDeflate(); // the level may have changed since the last backup
    FContinue = true;
    Progress("");

    // Sizing pass and the identity list, from what the listing found: each file is opened once,
    // when it is stored. The header's total and count are made right at the end when what was
    // stored differs (files change between the listing and their reading).
    AnsiString IdText;
    for (const TListedFile& File : Files) {
        if (File.Size < 0)
            continue;
        FTotalSize += File.Size;
        if (FSaveFileID)
            IdText += ListedName(File.Name) + "\t" + IntToStr(File.Date) + "=" + IntToStr(File.Size) + "\r\n";
    }
    AnsiString IdFile;
    bool Ok = false;
    TStream* Archive = nullptr;
    Integer Volume = 1;
    // An event handler's exception leaves through here: the archive file is closed, the
    // identity file removed and the component idle again.
    struct Cleanup {
        TBackupFile* Self;
        TStream*& Archive;
        bool ToStream;
        AnsiString& IdFile;
        ~Cleanup()
        {
            delete Archive; // the buffer, which owns the archive file (not a caller's stream)
            Archive = nullptr;
            Self->FVolumeFile.reset(); // a volume not complete goes; any old file stays

            if (!IdFile.empty())
                DeleteFile(IdFile);
            IdFile.clear();
            Self->FBusy = false;
        }
    } Leave{this, Archive, ToStream, IdFile};
    if (FSaveFileID) {
        try {
            IdFile = GetTempFileName("", "FID");
            TFileStream S(IdFile, fmCreate);
            S.WriteString(IdText);
            FTotalSize += static_cast<Int64>(IdText.size());
        } catch (const Exception&) {
            SetError(7);
        }
    }
    FFileCount = static_cast<Integer>(Files.size());
    FChunk.resize(ChunkSize);
    FPacked.resize(ChunkSize);
    // Where the header's total and count are, to put them right at the end.
    Int64 HeaderAt = 0;
    Integer HeaderTotal = 0;
    if (FError == 0) {
        try {
            if (ToStream)
                HeaderAt = FBackupStream->Position();
            Archive = ToStream ? new TBufferedStream(FBackupStream, false) : NewVolume(ArchiveName);
            WriteName(Archive, FBackupTitle);
            HeaderAt += 4 + static_cast<Int64>(FBackupTitle.size());
            // The header keeps 32 bits: a total of 2 GiB or more is written as the largest value,
            // which Restore holds against what the archive can expand to.
            HeaderTotal = static_cast<Integer>(std::min<Int64>(FTotalSize, 0x7FFFFFFF));
            Archive->WriteInteger(HeaderTotal);
            Archive->WriteInteger(FFileCount);
            FSum = crc32(0, nullptr, 0);
            FSummed = 0;
            static_cast<TBufferedStream*>(Archive)->Track(&FSum, &FSummed);
        } catch (const EStreamError&) {
            SetError(4);
        }
    }
    FProcessed = 0;
    FWritten = 0;
    // The files left out when they were listed (a pipe, a link leading nowhere).
    for (const TListedFile& File : Files)
        if (File.Size < 0)
            Report(File.Name, fpNotAFile);
    // The identity list goes first, under its own name.
    std::vector<AnsiString> Entries;
    std::vector<bool> Named; // of each entry: given by its own name in the list
    AnsiString Permissions(PermissionsMark, sizeof PermissionsMark); // of the files stored
    if (!IdFile.empty()) {
        Entries.push_back(IdFile);
        Named.push_back(false);
    }
    for (const TListedFile& File : Files)
        if (File.Size >= 0) {
            Entries.push_back(File.Name);
            Named.push_back(File.Named);
        }
    Integer Records = 0; // file records written, the identity list not counted
    // With SetArchiveFlag: the files stored whole, each with the state it was stored in. Their
    // flags are cleared once the archive is whole, for that state only.
    struct TStoredFile {
        AnsiString Name;
        struct stat St;
    };
    std::vector<TStoredFile> Clear;
    // A set of volumes gets a volume mark after its first record and after the first file that
    // ends in each further volume.
    FMarkDue = false;
    const bool Marks = !ToStream && FMaxSize != 0;
    bool AnyRecord = false;
    auto Mark = [&]() {
        if (!FMarkDue || !Archive || !FContinue || FError != 0)
            return;
        FMarkDue = false;
        char Content[sizeof VolumeMarkTag + 12];
        const Integer At = Volume;
        const LongWord Sum = static_cast<LongWord>(FSum), Count = static_cast<LongWord>(FSummed);
        std::memcpy(Content, VolumeMarkTag, 4);
        std::memcpy(Content + 4, &At, 4);
        std::memcpy(Content + 8, &Sum, 4);
        std::memcpy(Content + 12, &Count, 4);
        try {
            WriteName(Archive, FileListName);
            Archive->WriteInteger(DosDate(std::time(nullptr)));
            FWritten += static_cast<Int64>(std::strlen(FileListName)) + 8;
            // In one section, never cut by a volume change: the room a volume keeps for a
            // chunk holds it, and so the mark stands in the volume it names.
            Archive->WriteBuffer(SectionMark, 4);
            if (CompressChunk(reinterpret_cast<const Byte*>(Content), sizeof Content, Archive))
                Archive->WriteInteger(0);
            FWritten += 8;
        } catch (const EStreamError&) {
            SetError(4);
        }
    };
    std::vector<AnsiString> StoredNames; // the files stored whole
    std::size_t I = 0; // the entry in hand: those from it on are not stored when the loop ends
    for (; I < Entries.size() && FContinue && FError == 0; ++I) {
        const AnsiString& Name = Entries[I];
        if (I > 0)
            Mark();
        bool IsList = !IdFile.empty() && I == 0;
        FCurrentFile = Name;
        int Fd = OpenSource(Name);
        if (Fd < 0 && IsList) {
            SetError(1);
            break;
        }
        if (Fd < 0) {
            // Gone since it was listed: left out, as it no longer exists; one a pattern found
            // fails nothing (the folder holds no such file now), one the list gave by its own
            // name fails the backup, as the archive lacks a file the caller asked for. Any other
            // failure fails the backup, which goes on with the other files.
            Report(Name, errno != ENOENT ? fpUnreadable : Named[I] ? fpMissing : fpGone);
            continue;
        }
        const TScopeExit CloseSource([Fd] { close(Fd); });
        THandleStream SourceStream(Fd);
        THandleStream* Source = &SourceStream;
        // What is stored is the file opened: its kind, size, date and permissions come from it,
        // not from the listing (the name may have been given to another file since).
        struct stat St {};
        if (fstat(Fd, &St) != 0) {
            Report(Name, fpUnreadable);
            continue;
        }
        if (!S_ISREG(St.st_mode)) {
            Report(Name, fpNotAFile);
            continue;
        }
        try {
            WriteName(Archive, IsList ? AnsiString(FileListName) : Name);
            Archive->WriteInteger(DosDate(St.st_mtim.tv_sec));
            FWritten += static_cast<Int64>(Name.size()) + 8;
        } catch (const EStreamError&) {
            SetError(4);
            break;
        }
        if (!AnyRecord)
            FMarkDue = Marks; // the first mark follows the first record
        AnyRecord = true;
        if (!IsList) {
            ++Records;
            const unsigned Mode = St.st_mode & 07777;
            Permissions += static_cast<char>(Mode & 0xFF);
            Permissions += static_cast<char>(Mode >> 8);
        }
        FShortRead = false;
        bool Whole = WriteFileSections(Archive, ToStream ? AnsiString() : ArchiveName, Source,
                                       IsList ? AnsiString(FileListName) : Name, St.st_size, Volume);
        if (!Whole && !IsList) {
            Report(Name, fpNotStored); // the backup ended on it
            ++I;
            break;
        }
        if (Whole && !IsList) {
            // Read as it was opened, or changed while it was read (a log rotated, a file written
            // over): then what the archive holds of it is no state the file had.
            struct stat After {};
            const bool Same =
                fstat(Fd, &After) == 0 && After.st_size == St.st_size &&
                After.st_mtim.tv_sec == St.st_mtim.tv_sec && After.st_mtim.tv_nsec == St.st_mtim.tv_nsec &&
                After.st_ctim.tv_sec == St.st_ctim.tv_sec && After.st_ctim.tv_nsec == St.st_ctim.tv_nsec;
            if (!Same)
                Report(Name, fpChanged);
            else if (FShortRead)
                Report(Name, fpUnreadable);
            else {
                ++FFilesProcessed;
                StoredNames.push_back(Name);
                if (FSetArchiveFlag)
                    Clear.push_back({Name, St});
            }
        }
        if (!Archive)
            break;
    }
    // A backup that ended early (the archive could not be written, a compression failure, a
    // stop) names every file it had yet to store.
    for (; I < Entries.size(); ++I)
        if (IdFile.empty() || I > 0)
            Report(Entries[I], fpNotStored);
    Mark();
    const Int64 Stored = FProcessed; // the bytes of the files and the identity list
    // The files' permissions follow the last file, in a record under the identity list's name:
    // every reader of the format skips such a record, and only the first record can be the
    // identity list.
    if (FContinue && FError == 0 && Archive && Permissions.size() > sizeof PermissionsMark) {
        try {
            WriteName(Archive, FileListName);
            Archive->WriteInteger(DosDate(std::time(nullptr)));
            FWritten += static_cast<Int64>(std::strlen(FileListName)) + 8;
            TMemoryStream Source;
            Source.WriteBuffer(Permissions.data(), static_cast<Integer>(Permissions.size()));
            Source.SetPosition(0);
            WriteFileSections(Archive, ToStream ? AnsiString() : ArchiveName, &Source, FileListName,
                              static_cast<Int64>(Permissions.size()), Volume);
        } catch (const EStreamError&) {
            SetError(4);
        }
    }
    Mark();
    if (FContinue && FError == 0 && Archive) {
        try {
            Archive->WriteInteger(0);
            static_cast<TBufferedStream*>(Archive)->Flush();
            Ok = true;
        } catch (const EStreamError&) {
            SetError(4);
        }
    }
    if (Archive && !CloseArchive(Archive) && FError == 0) {
        SetError(4);
        Ok = false;
    }
    // The header tells what the archive holds: the total bounds what a restore writes. A stream
    // that cannot go back to it (a pipe, an upload) keeps a header that does not fit: the backup
    // fails, and no archive flag is cleared.
    const Integer TrueTotal = static_cast<Integer>(std::min<Int64>(Stored, 0x7FFFFFFF));
    if (Ok && (TrueTotal != HeaderTotal || Records != FFileCount)) {
        try {
            std::unique_ptr<TStream> First;
            TStream* Head = FBackupStream;
            if (!ToStream) {
                // The first volume not yet in place when it is the only one.
                if (Volume == 1 && FVolumeFile)
                    First = std::make_unique<THandleStream>(FVolumeFile->Handle());
                else
                    First = std::make_unique<TFileStream>(ArchiveName, fmOpenReadWrite);
                Head = First.get();
            }
            const Int64 End = Head->Position();
            if (End < 0 || Head->Seek(HeaderAt, soBeginning) != HeaderAt)
                throw EStreamError("the archive's header cannot be reached");
            Head->WriteInteger(TrueTotal);
            Head->WriteInteger(Records);
            if (ToStream && Head->Seek(End, soBeginning) != End)
                throw EStreamError("the archive's end cannot be reached");
            FTotalSize = Stored;
            FFileCount = Records;
        } catch (const EStreamError&) {
            SetError(4);
            Ok = false;
        }
    }
    // The last volume (the first when there is one) goes in place of any file of its name only
    // now that it is complete; a backup that failed leaves that file as it was.
    if (Ok && !CommitVolume()) {
        SetError(4);
        Ok = false;
    }
    // A backup into one archive file that did not end whole leaves no archive (any file of its
    // name stays as it was): the files it had stored are not kept either.
    if (!Ok && !ToStream && Volume == 1)
        for (const AnsiString& Name : StoredNames)
            Report(Name, fpNotStored);
    FVolumeFile.reset();
    if (Ok)
        for (const TStoredFile& File : Clear)
            ClearArchiveFlag(File.Name, File.St);
    if (!IdFile.empty())
        DeleteFile(IdFile);
    IdFile.clear();
    FContinue = true;
    Progress("");
    FBusy = false;
    FCurrentFile.clear();
    if (FError == 0 && std::any_of(FProblems.begin(), FProblems.end(), [](const TFileReport& R) {
            return R.Problem >= fpUnreadable && R.Problem != fpNotStored;
        }))
        FError = 1; // the archive is whole, without the files named (a stop names what it left)
    if (FError != 0) {
        MessageError(FError);
        Ok = false;
    }
    return Ok;
}

bool TBackupFile::BackupToStream(TStrings* FileList, TStream* Stream)
{
    if (!Stream || FBusy)
        return false;
    FBackupStream = Stream;
    FMaxSize = 0;
    try {
        return Backup(FileList, StreamName);
    } catch (const Exception&) {
        FBusy = false;
        return false;
    }
}

// ---- Reading --------------------------------------------------------------------------------

void TBackupFile::ReadHeader(TStream* Archive, AnsiString& Title)
{
    try {
        Title = ReadName(Archive, Archive->ReadInteger());
        Integer Total = Archive->ReadInteger();
        Integer Count = Archive->ReadInteger();
        if (Total < 0 || Count < 0)
            throw EBackupError(ErrorText(3));
        FTotalSize = Total;
        FFileCount = Count;
    } catch (const Exception&) {
        throw EBackupError(ErrorText(3));
    }
}

// Expands (or skips) one data section. Budget, when given, is how many bytes the archive may
// still produce; a section that would produce more is refused as damaged.
void TBackupFile::ExpandSection(TStream* Archive, TStream* Output, Int64* Budget)
{
    char Mark[4];
    if (Archive->Read(Mark, 4) != 4 || std::strncmp(Mark, SectionMark, 4) != 0)
        RaiseArchive(5);
    FChunk.resize(ChunkSize);
    FPacked.resize(compressBound(ChunkSize));
    for (;;) {
        Integer N = 0;
        if (Archive->Read(&N, 4) != 4)
            RaiseArchive(5);
        if (N == 0)
            break;
        // A block holds one chunk: raw, at most a chunk; compressed, at most zlib's bound for one.
        if (N < -ChunkSize || N > static_cast<Integer>(compressBound(ChunkSize)))
            RaiseArchive(5);
        Integer Length = N < 0 ? -N : N;
        // Read even when skipped: every byte counts for the volume marks.
        if (Archive->Read(FPacked.data(), Length) != Length)
            RaiseArchive(5);
        if (!Output)
            continue;
        Integer Produced = Length;
        const Byte* Bytes = FPacked.data();
        if (N > 0) {
            uLongf Out = ChunkSize;
            // A stream that expands past a chunk, is damaged or does not end gives no whole chunk.
            if (!FZip->Expand(FPacked.data(), Length, FChunk.data(), Out))
                RaiseArchive(6);
            Produced = static_cast<Integer>(Out);
            Bytes = FChunk.data();
        }
        if (Budget) {
            if (Produced > *Budget)
                RaiseArchive(5);
            *Budget -= Produced;
        }
        Integer Wrote = 0;
        try {
            Wrote = Output->Write(Bytes, Produced);
            // A full disk may be full of replaced files' old data still being freed (or freed
            // just now, since the write failed): once they are, the rest of the chunk is tried
            // once more.
            if (Wrote >= 0 && Wrote < Produced && FReleaser) {
                FReleaser->Drain();
                Wrote += Output->Write(Bytes + Wrote, Produced - Wrote);
            }
        } catch (const EStreamError&) {
            Wrote = -1;
        }
        if (Wrote != Produced) {
            // The output cannot take it (a full disk): the rest of the section is read past,
            // and the caller reports the file, not the archive.
            FOutputFailed = true;
            Output = nullptr;
            continue;
        }
        if (dynamic_cast<THandleStream*>(Output)) {
            FProcessed += Produced;
            if (Application)
                Application->ProcessMessages();
            Progress(FCurrentFile);
        }
        if (!FContinue)
            break;
    }
}

// What the rest of the volume in hand can expand to at most: a whole chunk for each compressed
// block, the bytes of each stored one, up to its end mark or its volume change. InSection: the
// volume goes on with a data section of the file in hand (a further volume starts so). Continues
// tells whether it ends in a volume change. The archive's position is kept.
Int64 TBackupFile::VolumeCapacity(TStream* Archive, bool InSection, bool& Continues)
{
    Int64 Start = Archive->Position();
    Int64 Capacity = 0;
    Continues = false;
    // Looking ahead is no reading: the bytes are summed when they are read.
    auto* Buffered = dynamic_cast<TBufferedStream*>(Archive);
    uLong* Sum = Buffered ? Buffered->Sum() : nullptr;
    Int64* Count = Buffered ? Buffered->Count() : nullptr;
    if (Buffered)
        Buffered->Track(nullptr, nullptr);
    auto Section = [&]() {
        char Mark[4];
        if (Archive->Read(Mark, 4) != 4 || std::strncmp(Mark, SectionMark, 4) != 0)
            RaiseArchive(5);
        for (;;) {
            Integer N = Archive->ReadInteger();
            if (N == 0)
                break;
            if (N < -ChunkSize || N > static_cast<Integer>(compressBound(ChunkSize)))
                RaiseArchive(5);
            Integer Bytes = N < 0 ? -N : N;
            if (Archive->Position() + Bytes > Archive->Size())
                RaiseArchive(5);
            Archive->Seek(Bytes, soCurrent);
            Capacity += N < 0 ? Bytes : ChunkSize;
        }
    };
    if (InSection)
        Section();
    for (;;) {
        Integer Length = Archive->ReadInteger();
        if (Length == 0)
            break;
        AnsiString Name = ReadName(Archive, Length);
        if (StartsWith(Name, NextDiskName)) {
            Continues = true;
            break;
        }
        Archive->ReadInteger(); // the date-time
        Section();
    }
    Archive->SetPosition(Start);
    if (Buffered)
        Buffered->Track(Sum, Count);
    return Capacity;
}

void TBackupFile::DeCompress(TStream* Archive, TStream* Output, bool Write)
{
    ExpandSection(Archive, Write ? Output : nullptr, nullptr);
}

// ---- Restore ----------------------------------------------------------------------------------

// The one place that decides where a stored name is restored, and whether it can be: "" for a
// name that is not restored as it is (a "." or ".." part, a NUL, a part or a whole too long for
// the system, a way out of the target folder).
AnsiString TBackupFile::TargetName(const AnsiString& Stored, const AnsiString& TargetDir)
{
    std::vector<AnsiString> Parts;
    bool Own = IsOwnName(Stored);
    if (TargetDir.empty()) {
        // Back to where the file came from: only a plain absolute name of this system, and not
        // among the system's device and process folders. The folders on the way are the
        // system's own (links among them were there when the files were stored).
        if (!Own || !SafeParts(Stored, false, Parts))
            return "";
        if (Parts[0] == "dev" || Parts[0] == "proc" || Parts[0] == "sys")
            return "";
        AnsiString Name;
        for (const AnsiString& P : Parts)
            Name += "/" + P;
        return Fits(Name, Parts) ? Name : AnsiString();
    }
    if (FRestoreFullPath) {
        if (!SafeParts(Own ? Stored : WithoutRoot(Stored), !Own, Parts))
            return "";
    } else {
        std::size_t Cut = Own ? Stored.rfind('/') : Stored.find_last_of("/\\");
        AnsiString File = Cut == AnsiString::npos ? Stored : Stored.substr(Cut + 1);
        if (!SafeParts(File, !Own, Parts))
            return "";
    }
    AnsiString Name = ExcludeTrailingPathDelimiter(TargetDir);
    for (const AnsiString& P : Parts)
        Name += "/" + P;
    // Links on the way are looked at when the folders are entered, as the files go in.
    if (!Fits(Name, Parts))
        return "";
    return Name;
}

bool TBackupFile::WantRestore(const AnsiString& Target, Integer Stored) const
{
    if (FRestoreMode == rmAll)
        return true;
    // What is there under the name, a link that leads nowhere too: the link is not followed.
    struct stat St {};
    bool Exists = lstat(Target.c_str(), &St) == 0 && !S_ISDIR(St.st_mode);
    // Dates compare as local times, which their packed form orders.
    bool Older = Exists && static_cast<LongWord>(DosDate(St.st_mtim.tv_sec)) < static_cast<LongWord>(Stored);
    switch (FRestoreMode) {
    case rmAll:
        return true;
    case rmNoOverwrite:
        return !Exists;
    case rmNewer:
        return !Exists || Older;
    case rmExisting:
        return Exists;
    case rmExistingNewer:
        return Older;
    }
    return false;
}

bool TBackupFile::OpenNextVolume(TStream*& Archive, AnsiString& ArchiveName, const AnsiString& Digits,
                                 Word& Volume)
{
    if (Digits.size() != 3 || !std::all_of(Digits.begin(), Digits.end(), ::isdigit))
        RaiseArchive(5);
    Word Disk = static_cast<Word>(std::stoi(Digits));
    // Each volume names the next one: a volume naming any other belongs elsewhere in the set
    // (swapped, copied) or to another set.
    if (Disk != Volume + 1)
        RaiseArchive(5);
    Volume = Disk;
    delete Archive;
    Archive = nullptr;
    AnsiString Next = ChangeFileExt(ArchiveName, "." + Digits);
    // The volume is asked for even when it is already there: it may sit on a disk of its own.
    do
        AskForDisk(Disk);
    while (FContinue && !FileExists(Next));
    if (!FContinue)
        return false;
    ArchiveName = Next;
    Archive = new TBufferedStream(new TFileStream(Next, fmOpenRead | fmShareDenyNone), true);
    return true;
}

bool TBackupFile::RunRestore(TStream*& Archive, const AnsiString& ArchiveName, const AnsiString& TargetDir)
{
    AnsiString Title;
    ReadHeader(Archive, Title);
    FProcessed = 0;
    bool FromStream = ArchiveName == StreamName;
    AnsiString VolumeName = ArchiveName;
    Word Volume = 1;
    // Every byte after the header is summed as it is read, for the volume marks.
    uLong Sum = crc32(0, nullptr, 0);
    Int64 Summed = 0;
    static_cast<TBufferedStream*>(Archive)->Track(&Sum, &Summed);
    // The header's total bounds what the archive may produce. The largest total says "2 GiB or
    // more": then the bound is what the volumes really hold (a whole chunk from each of their
    // blocks), counted volume by volume as each comes in, and the set must hold what it claims:
    // that is known once its last volume is in, before that volume's bytes are written.
    Int64 Budget = FTotalSize;
    const bool ByCapacity = FTotalSize >= 0x7FFFFFFF;
    Int64 Held = 0; // what the volumes seen so far hold
    auto CountVolume = [&](bool InSection) {
        bool Continues = false;
        Int64 Capacity = VolumeCapacity(Archive, InSection, Continues);
        Held += Capacity;
        Budget = InSection ? Budget + Capacity : Capacity;
        if (!Continues && Held < FTotalSize)
            RaiseArchive(5);
    };
    if (ByCapacity)
        CountVolume(false);
    TOpenFolder Folder; // declared before the file in hand, which uses it until its end
    Folder.Root = TargetDir;
    // A handle on each file system a file went into, for the flush at the end; and what closes
    // the replaced files (it ends, every handle closed, before those do and before the folders).
    std::vector<std::pair<dev_t, int>> Flushes;
    const TScopeExit CloseFlushes([&Flushes] {
        for (const auto& F : Flushes)
            close(F.second);
    });
    TReleaser Releaser;
    FReleaser = &Releaser;
    const TScopeExit Unhook([this] { FReleaser = nullptr; });
    std::unique_ptr<TPendingFile> Pending;
    const mode_t Umask = CurrentUmask();
    const mode_t NewMode = 0666 & ~Umask;
    bool InFile = false;
    bool First = true;      // no record read yet: a "FILE:LIST" record is the identity list
    bool Refused = false;   // a stored name that cannot be restored here was skipped
    bool Unwritten = false; // a file could not be written
    // The files restored so far, by their place among the archive's files, for the permissions
    // record after the last of them: each by its name in its folder, one of Folders (each
    // folder once, with whether it is entered beneath the target folder).
    struct TRestored {
        AnsiString Name; // as stored, for a report
        Integer Index;
        std::size_t Folder;
        AnsiString File;
        mode_t Mode;
        mode_t Final;
        dev_t Device;
        ino_t Inode;
    };
    bool Permitted = false; // the permissions record was read and applied
    std::vector<TRestored> Restored;
    std::vector<std::pair<AnsiString, bool>> Folders;
    std::map<std::pair<AnsiString, bool>, std::size_t> FolderIndex;
    // Gives each restored file the bits ModeOf tells (those it has: left as it is), folder by
    // folder: each folder is entered once, as it was for its files, but never made again.
    auto SetModes = [&](auto&& ModeOf) {
        std::vector<const TRestored*> Order;
        Order.reserve(Restored.size());
        for (const TRestored& R : Restored)
            if (ModeOf(R) != R.Mode)
                Order.push_back(&R);
        std::stable_sort(Order.begin(), Order.end(),
                         [](const TRestored* A, const TRestored* B) { return A->Folder < B->Folder; });
        for (const TRestored* R : Order) {
            const int Into = Folder.Enter(Folders[R->Folder].first, Folders[R->Folder].second, false);
            if (Into >= 0)
                SetRestoredMode(Into, R->File, R->Device, R->Inode, ModeOf(*R));
        }
    };
    Integer Files = 0; // file records read, the identity list and other records not counted
    Integer PendingIndex = 0;
    // A record under the identity list's name after the first one (the permissions, a volume
    // mark), while it is read; where it began, for a volume mark.
    std::unique_ptr<TMemoryStream> Record;
    Int64 RecordBudget = 0;
    uLong RecordSum = 0;
    Int64 RecordAt = 0;
    Word RecordVolume = 0;
    // Once the archive has shown a volume mark, every further volume shows one where its first
    // file ends; a file that touches a volume goes in only once that volume's mark is read.
    // PendingUnmarked: the file in hand touches a volume whose mark is still due (it began in
    // one, or went on into one); a record after it that goes on into the next volume does not
    // make it so.
    bool Marked = false, MarkDue = false, PendingUnmarked = false;

    // The stored permission bits (masked by the umask; no set-id or sticky bit) replace those
    // the restored files were given. A record of any other length is left unused.
    auto ApplyPermissions = [&](const char* Bytes, Int64 Size) {
        const Int64 Expected = static_cast<Int64>(sizeof PermissionsMark) + 2 * static_cast<Int64>(Files);
        if (Size != Expected || std::memcmp(Bytes, PermissionsMark, sizeof PermissionsMark) != 0)
            return;
        const auto* Bits = reinterpret_cast<const unsigned char*>(Bytes + sizeof PermissionsMark);
        SetModes([&](const TRestored& R) {
            const mode_t Stored = static_cast<mode_t>(Bits[2 * R.Index] | Bits[2 * R.Index + 1] << 8);
            return Stored & 0777 & ~Umask;
        });
        Permitted = true;
    };
    auto CannotWrite = [&](const AnsiString& Stored) {
        Report(Stored, fpCannotWrite);
        Unwritten = true;
    };
    // Ends the file in hand and the record after it: a volume mark must fit where it stands
    // before the file goes in.
    auto Finish = [&](bool AtEnd) {
        const char* Bytes = Record ? static_cast<const char*>(Record->Memory()) : nullptr;
        const Int64 Size = Record ? Record->Size() : 0;
        if (Record && Size == sizeof VolumeMarkTag + 12 && std::memcmp(Bytes, VolumeMarkTag, 4) == 0) {
            Integer MarkVolume = 0;
            LongWord MarkSum = 0, MarkAt = 0;
            std::memcpy(&MarkVolume, Bytes + 4, 4);
            std::memcpy(&MarkSum, Bytes + 8, 4);
            std::memcpy(&MarkAt, Bytes + 12, 4);
            if (MarkVolume != RecordVolume || MarkSum != static_cast<LongWord>(RecordSum) ||
                MarkAt != static_cast<LongWord>(RecordAt))
                RaiseArchive(5); // a volume of another place or another set
            Marked = true;
            MarkDue = false;
        }
        if (MarkDue && ((Pending && PendingUnmarked) || AtEnd))
            RaiseArchive(5); // no file touching a volume without its mark goes in
        if (Pending) {
            TPendingFile* P = Pending.get();
            if (!P->Commit()) {
                CannotWrite(P->Stored);
            } else {
                ++FFilesProcessed;
                const auto Known = FolderIndex.try_emplace({P->Dir, P->Beneath}, Folders.size());
                if (Known.second)
                    Folders.push_back(Known.first->first);
                Restored.push_back({P->Stored, PendingIndex, Known.first->second, P->File, P->Mode, P->Final,
                                    P->Device, P->Inode});
            }
            Pending.reset();
        }
        if (Record)
            ApplyPermissions(Bytes, Size);
        Record.reset();
        InFile = false;
    };
    auto ExpandInto = [&]() {
        if (Record) {
            ExpandSection(Archive, Record.get(), &RecordBudget);
            return;
        }
        FOutputFailed = false;
        ExpandSection(Archive, Pending ? Pending->Stream.get() : nullptr, &Budget);
        if (Pending && FOutputFailed) {
            // The disk is full, or the file cannot be written: it stays as it was.
            CannotWrite(Pending->Stored);
            Pending.reset();
        }
        if (Pending && FContinue && OnFileRestored) {
            AnsiString Name = Pending->Target;
            TFileStream* Stream = static_cast<TFileStream*>(Pending->Stream.get());
            OnFileRestored(this, Name, Stream);
        }
    };

    while (FContinue) {
        const uLong SumBefore = Sum;
        const Int64 SummedBefore = Summed;
        Integer Length = Archive->ReadInteger();
        if (Length == 0) {
            Finish(true);
            // An archive without permission bits (as the original platform writes them), read
            // to its end: the files get those of a new file, or keep those of the file replaced.
            // A restore that ends before leaves them owner-only.
            if (!Permitted)
                SetModes([](const TRestored& R) { return R.Final; });
            break;
        }
        AnsiString Name = ReadName(Archive, Length);
        if (StartsWith(Name, NextDiskName)) {
            if (!InFile || FromStream)
                RaiseArchive(5); // a volume change belongs in the middle of a file
            // No half file is under its own name while the next volume is awaited.
            if (Pending)
                Pending->Hide();
            if (!OpenNextVolume(Archive, VolumeName, Name.substr(std::strlen(NextDiskName)), Volume))
                break;
            static_cast<TBufferedStream*>(Archive)->Track(&Sum, &Summed);
            MarkDue = Marked;
            if (!Record)
                PendingUnmarked = true;
            if (ByCapacity)
                CountVolume(true);
            ExpandInto();
            continue;
        }
        if (Name == FileListName && !First) {
            // Not the identity list, which only comes first: the files' permissions or a volume
            // mark. The file in hand goes in once the record is read.
            if (Record)
                Finish(false);
            Archive->ReadInteger(); // the date-time
            Record = std::make_unique<TMemoryStream>();
            RecordBudget = static_cast<Int64>(sizeof PermissionsMark) + 2 * static_cast<Int64>(Files) + 16;
            RecordSum = SumBefore;
            RecordAt = SummedBefore;
            RecordVolume = Volume;
            InFile = true;
            ExpandInto();
            continue;
        }
        Finish(false);
        if (FError != 0)
            break;
        First = false;
        Integer Age = Archive->ReadInteger();
        InFile = true;
        PendingUnmarked = MarkDue;
        FCurrentFile = Name;
        bool DoRestore = false;
        AnsiString Target, Chosen; // Chosen: the name the restore chose, before any handler's
        if (Name != FileListName) {
            PendingIndex = Files++;
            Target = TargetName(Name, TargetDir);
            if (Target.empty()) {
                // A name that could reach outside the folder, or that no file here can have,
                // is never written.
                Report(Name, fpBadName);
                Refused = true;
            }
            DoRestore = !Target.empty() && WantRestore(Target, Age);
            Chosen = Target;
            if (OnRestoreFile && !Target.empty()) {
                AnsiString Asked = Target;
                OnRestoreFile(this, Asked, Age, DoRestore);
                // A handler's name is the application's own choice and is taken as it is.
                Target = Asked;
            }
        }
        if (DoRestore && !Target.empty()) {
            // The name is the file system's own from here on: '\' is a character of it.
            AnsiString Dir = FolderOf(Target);
            Pending = std::make_unique<TPendingFile>();
            Pending->Stored = Name;
            Pending->Target = Target;
            Pending->Age = Age;
            Pending->NewMode = NewMode;
            Pending->Dir = Dir;
            Pending->Beneath = Target == Chosen;
            Pending->Releaser = &Releaser;
            Pending->Flushes = &Flushes;
            auto Open = [&] {
                const int Into = Folder.Enter(Dir, Pending->Beneath);
                return Into >= 0 && Pending->Open(Into, static_cast<bool>(OnFileRestored));
            };
            // No descriptor or no room left may be those of replaced files still being closed
            // (or closed just now, since the attempt failed): once they are, the file is tried
            // once more.
            bool Opened = Open();
            if (!Opened) {
                Releaser.Drain();
                Pending->Discard();
                Opened = Open();
            }
            if (!Opened) {
                Pending.reset();
                CannotWrite(Name);
            }
        }
        ExpandInto();
    }
    if (Pending && !FContinue)
        Pending.reset(); // cancelled or failed in the middle: the target stays as it was
    // What a restore promises after a power loss. While it runs: a file written over is its old
    // content or its whole new one (it is replaced by a rename, which the file system orders after
    // the new content's write-out where it keeps a file's data before its name, as ext4 does by
    // default), but for a file with other names, written in place, which may be part old and part
    // new; a file that was not there may be missing or short. Once it has returned True: every
    // file it restored is on the disk whole, with its name, time and bits. That is kept by one
    // flush of each file system a file went into (syncfs, through a handle of one of its files,
    // which needs no right to read a folder), at the end, rather than one per file: a folder's
    // flush would make only its names durable, not its files' data. A flush that fails (or a file
    // system no handle could be kept for) names every file restored there as not written, and the
    // restore fails with error 1: the files are in place, but the disk may not hold them.
    Releaser.Drain();
    std::vector<dev_t> Unflushed;
    for (const auto& [Device, Handle] : Flushes)
        if (syncfs(Handle) != 0)
            Unflushed.push_back(Device);
    for (const TRestored& R : Restored) {
        const auto Kept =
            std::find_if(Flushes.begin(), Flushes.end(), [&](const auto& F) { return F.first == R.Device; });
        if (Kept == Flushes.end() ||
            std::find(Unflushed.begin(), Unflushed.end(), R.Device) != Unflushed.end()) {
            Report(R.Name, fpCannotWrite);
            Unwritten = true;
        }
    }
    if (Unwritten && FError == 0)
        FError = 1; // the other files are restored; those named are not
    if (Refused && FError == 0)
        FError = 5; // the other files are restored, but the archive is not what it should be
    return FError == 0 && FContinue;
}

bool TBackupFile::Restore(const AnsiString& ArchiveName, const AnsiString& TargetDir)
{
    if (FBusy)
        return false;
    AnsiString Dir = TargetDir.empty() ? TargetDir : IncludeTrailingPathDelimiter(TargetDir);
    bool FromStream = ArchiveName == StreamName;
    if (FromStream ? !FRestoreStream : !FileExists(ArchiveName))
        return false;
    FError = 0;
    FProblems.clear();
    FFilesProcessed = 0;
    FContinue = true;
    TStream* Archive = nullptr;
    try {
        Archive = FromStream
                      ? new TBufferedStream(FRestoreStream, false)
                      : new TBufferedStream(new TFileStream(ArchiveName, fmOpenRead | fmShareDenyNone), true);
    } catch (const EStreamError&) {
        throw EBackupError(ErrorText(3));
    }
    FBusy = true;
    // On every way out, an event handler's exception included (the file in hand was discarded
    // on the way out of RunRestore), the restore is over and the archive file is closed. The
    // archive is the volume in hand: RunRestore moves on from one volume file to the next.
    const TScopeExit EndRestore([this, &Archive] {
        delete Archive; // the buffer, which owns the archive file (not a caller's stream)
        Archive = nullptr;
        FBusy = false;
        FCurrentFile.clear();
    });
    bool Ok = false;
    try {
        Ok = RunRestore(Archive, ArchiveName, Dir);
    } catch (const EBackupError& E) {
        if (E.Message() == ErrorText(3)) {
            FError = 3; // no header: not an archive at all
            throw;
        }
        // Damage past the header: the file in hand was discarded on the way out; the error is
        // reported like any other.
        FError = E.Message() == ErrorText(6) ? 6 : 5;
        FContinue = false;
    } catch (const EStreamError&) {
        // A read past the end of a volume: the archive is truncated.
        FError = 5;
        FContinue = false;
    }
    delete Archive;
    Archive = nullptr;
    bool Continued = FContinue;
    FContinue = true;
    Progress("");
    FContinue = Continued;
    FBusy = false;
    FCurrentFile.clear();
    if (FError != 0)
        MessageError(FError);
    return Ok;
}

bool TBackupFile::RestoreFromStream(TStream* Stream, const AnsiString& TargetDir)
{
    if (!Stream || FBusy)
        return false;
    FRestoreStream = Stream;
    try {
        return Restore(StreamName, TargetDir);
    } catch (const Exception&) {
        return false;
    }
}

// ---- Title and identity list ------------------------------------------------------------------

AnsiString TBackupFile::GetArchiveTitle(const AnsiString& ArchiveName, TStrings* List)
{
    FFileCount = 0;
    FTotalSize = 0;
    FProcessed = 0;
    FFilesProcessed = 0;
    bool FromStream = ArchiveName == StreamName;
    if (FromStream ? !FRestoreStream : !FileExists(ArchiveName))
        return "";
    TStream* Archive = nullptr;
    try {
        Archive = FromStream ? FRestoreStream : new TFileStream(ArchiveName, fmOpenRead | fmShareDenyNone);
    } catch (const EStreamError&) {
        MessageError(3);
        Abort();
    }
    AnsiString Title;
    FContinue = true;
    try {
        ReadHeader(Archive, Title);
        if (List) {
            List->Clear();
            Integer Length = Archive->ReadInteger();
            if (Length != 0 && ReadName(Archive, Length) == FileListName) {
                Archive->ReadInteger(); // the list's date-time
                TMemoryStream Text;
                Int64 Budget = std::min(FTotalSize, MaxListBytes);
                ExpandSection(Archive, &Text, &Budget);
                AnsiString VolumeName = ArchiveName;
                Word Volume = 1;
                // A long list may go on in the next volumes.
                for (;;) {
                    Int64 Here = Archive->Position();
                    if (Archive->Read(&Length, 4) != 4 || Length <= 0 || Length > MaxNameLength)
                        break;
                    AnsiString Next = Archive->ReadString(Length);
                    if (FromStream || !StartsWith(Next, NextDiskName)) {
                        Archive->SetPosition(Here);
                        break;
                    }
                    if (!OpenNextVolume(Archive, VolumeName, Next.substr(std::strlen(NextDiskName)), Volume))
                        break;
                    ExpandSection(Archive, &Text, &Budget);
                }
                Text.SetPosition(0);
                List->LoadFromStream(&Text);
                for (Integer I = 0; I < List->Count(); ++I)
                    if (!List->Strings(I).empty() && List->Strings(I)[0] == '%')
                        List->SetStrings(I, UnlistedName(List->Strings(I)));
            }
        }
    } catch (const Exception&) {
        if (List)
            List->Clear();
        MessageError(5);
    }
    if (!FromStream)
        delete Archive;
    FContinue = true;
    return Title;
}

AnsiString TBackupFile::GetArchiveTitleFromStream(TStream* Stream, TStrings* List)
{
    if (!Stream)
        return "";
    FRestoreStream = Stream;
    try {
        return GetArchiveTitle(StreamName, List);
    } catch (const Exception&) {
        return "";
    }
}
