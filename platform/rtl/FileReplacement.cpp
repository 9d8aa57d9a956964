// Replacing a file whole: the new content written beside the file and renamed over it, or
// copied into it when the file has other names.

#include "platform/rtl/FileReplacement.h"

#include "platform/rtl/Files.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <utility>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

// A number no other user can tell in advance, for the names of the files made beside a file.
unsigned long long Unpredictable()
{
    unsigned long long Value = 0;
    if (::getrandom(&Value, sizeof Value, GRND_NONBLOCK) == static_cast<ssize_t>(sizeof Value))
        return Value;
    static thread_local std::mt19937_64 Fallback(std::random_device{}() ^
                                                 (static_cast<unsigned long long>(::getpid()) << 32));
    return Fallback();
}

// Makes a new file of mode Mode beside Target, only where nothing of its name is (no link is
// followed): "<name>.~<process id>-<random number>", the name cut when need be so that it fits.
// Flags are added to the open's; the descriptor, or -1 with Made as the last name tried.
int MakeBeside(const AnsiString& Target, int Flags, mode_t Mode, AnsiString& Made)
{
    // Split where the system splits it: a backslash is a character of the name (ReplaceFileWith
    // takes the target's name as it is).
    const size_t Slash = Target.rfind('/');
    const AnsiString Folder = Slash == AnsiString::npos ? AnsiString() : Target.substr(0, Slash + 1);
    const AnsiString Name = Slash == AnsiString::npos ? Target : Target.substr(Slash + 1);
    for (int Try = 0; Try < 100; ++Try) {
        // At most ten digits, as room is kept for in the names of files written beside others.
        const AnsiString Suffix =
            ".~" + std::to_string(::getpid()) + "-" + std::to_string(Unpredictable() % 10000000000ull);
        Made = Folder + FitNamePart(Folder, Name, Suffix.size()) + Suffix;
        const int Fd =
            ::open(Made.c_str(), Flags | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, Mode);
        if (Fd >= 0 || errno != EEXIST)
            return Fd;
    }
    return -1;
}

// Whether the file at Target, if any, may be replaced: a regular file the user may write.
// Existed and Old tell what is there.
bool Replaceable(const AnsiString& Target, bool& Existed, struct stat& Old)
{
    Existed = ::stat(Target.c_str(), &Old) == 0;
    if (!Existed)
        return errno == ENOENT;
    if (!S_ISREG(Old.st_mode))
        return false;
    const int Probe = ::open(Target.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (Probe < 0)
        return false;
    ::close(Probe);
    return true;
}

// Copies the whole of file From over the contents of the file open as To. The room the new
// content takes is reserved first (the file's size unchanged), so that a disk without it fails
// the copy while the old content is still whole; the new content is then written over the old
// and the file cut to its length, never emptied first. A file system that reserves nothing is
// written all the same.
bool CopyInto(int From, int To)
{
    struct stat Source {};
    if (::fstat(From, &Source) != 0 || ::lseek(From, 0, SEEK_SET) != 0 || ::lseek(To, 0, SEEK_SET) != 0)
        return false;
    if (Source.st_size > 0 && ::fallocate(To, FALLOC_FL_KEEP_SIZE, 0, Source.st_size) != 0 &&
        errno != EOPNOTSUPP && errno != ENOSYS)
        return false;
    char Buffer[65536];
    for (;;) {
        const ssize_t N = ::read(From, Buffer, sizeof Buffer);
        if (N < 0 && errno == EINTR)
            continue;
        if (N < 0)
            return false;
        if (N == 0)
            return ::lseek(To, 0, SEEK_CUR) == Source.st_size && ::ftruncate(To, Source.st_size) == 0;
        for (ssize_t Done = 0; Done < N;) {
            const ssize_t W = ::write(To, Buffer + Done, static_cast<size_t>(N - Done));
            if (W < 0 && errno == EINTR)
                continue;
            if (W <= 0)
                return false;
            Done += W;
        }
    }
}

// The names of a file's extended attributes, through List (listxattr or flistxattr on it); false
// when they could not be read. A file system that keeps none has none.
bool AttributeNames(const std::function<ssize_t(char*, size_t)>& List, std::set<std::string>& Names)
{
    std::string Bytes;
    for (int Try = 0;; ++Try) {
        const ssize_t Size = List(nullptr, 0);
        if (Size < 0)
            return errno == ENOTSUP;
        Bytes.assign(static_cast<size_t>(Size), '\0');
        const ssize_t Got = Size == 0 ? 0 : List(Bytes.data(), Bytes.size());
        if (Got >= 0) {
            Bytes.resize(static_cast<size_t>(Got));
            break;
        }
        if (errno != ERANGE || Try == 4)
            return false;
    }
    for (size_t At = 0; At < Bytes.size(); At += std::char_traits<char>::length(Bytes.c_str() + At) + 1)
        Names.insert(Bytes.c_str() + At);
    return true;
}

// The value of one extended attribute, through Get (getxattr or fgetxattr on the file): 1 when
// read, 0 when the file has none of that name, -1 when it could not be read.
int AttributeValue(const std::function<ssize_t(const char*, void*, size_t)>& Get, const std::string& Name,
                   std::string& Value)
{
    for (int Try = 0; Try < 4; ++Try) {
        const ssize_t Size = Get(Name.c_str(), nullptr, 0);
        if (Size < 0)
            return errno == ENODATA ? 0 : -1;
        Value.assign(static_cast<size_t>(Size), '\0');
        const ssize_t Got = Size == 0 ? 0 : Get(Name.c_str(), Value.data(), Value.size());
        if (Got >= 0) {
            Value.resize(static_cast<size_t>(Got));
            return 1;
        }
        if (errno == ENODATA)
            return 0;
        if (errno != ERANGE)
            return -1;
    }
    return -1;
}

// Gives the file open as Fd exactly the extended attributes (its access list among them) of a
// file read through List and Get: each of them, and none of its own that file does not have (a
// folder's default access list gives a new file one). False when one could not be read, given or
// taken away.
bool MatchAttributes(const std::function<ssize_t(char*, size_t)>& List,
                     const std::function<ssize_t(const char*, void*, size_t)>& Get, int Fd)
{
    std::set<std::string> Wanted, Own;
    if (!AttributeNames(List, Wanted) ||
        !AttributeNames([Fd](char* To, size_t Size) { return ::flistxattr(Fd, To, Size); }, Own))
        return false;
    const auto GetOwn = [Fd](const char* Name, void* To, size_t Size) {
        return ::fgetxattr(Fd, Name, To, Size);
    };
    std::string Value, Had;
    for (const std::string& Name : Wanted) {
        const int Read = AttributeValue(Get, Name, Value);
        if (Read < 0)
            return false;
        if (Read == 0) // gone meanwhile
            continue;
        // One the new file has already, as a label the system gives every file there, is left.
        if (Own.count(Name) && AttributeValue(GetOwn, Name, Had) == 1 && Had == Value)
            continue;
        if (::fsetxattr(Fd, Name.c_str(), Value.data(), Value.size(), 0) != 0)
            return false;
    }
    for (const std::string& Name : Own)
        if (!Wanted.count(Name) && ::fremovexattr(Fd, Name.c_str()) != 0 && errno != ENODATA)
            return false;
    return true;
}

// Gives the new file open as Fd what any program's new file gets in the folder of Target: the
// mode and attributes of a file made there by an ordinary open with rw-rw-rw- (the umask, or the
// folder's default access list, deciding), made beside it for the purpose and removed again.
bool TakeNewFilesMode(const AnsiString& Target, int Fd)
{
    AnsiString Probe;
    const int P = MakeBeside(Target, O_WRONLY, 0666, Probe);
    if (P < 0)
        return false;
    struct stat Made {};
    bool Ok =
        ::fstat(P, &Made) == 0 &&
        MatchAttributes(
            [P](char* To, size_t Size) { return ::flistxattr(P, To, Size); },
            [P](const char* Name, void* To, size_t Size) { return ::fgetxattr(P, Name, To, Size); }, Fd) &&
        ::fchmod(Fd, Made.st_mode & 07777) == 0;
    // Removed only while it is still the file made here.
    struct stat There {};
    if (::lstat(Probe.c_str(), &There) == 0 && There.st_dev == Made.st_dev && There.st_ino == Made.st_ino)
        ::unlink(Probe.c_str());
    Ok = ::close(P) == 0 && Ok;
    return Ok;
}

// Puts the complete file Temp, open as Fd, in Target's place (see TFileReplacement); both names
// are read from the folder Dir (AT_FDCWD: the current one). Closes Fd; Temp is gone afterwards
// unless it was renamed over Target. A Temp without a name (in memory, where the target's folder
// takes no new file) is written into the file that is there. Flush: the new content is on the
// disk before it takes the name (see ReplaceFileWith). Placed, when given, is set to what is
// under the name afterwards. Released, when given, takes the old file's handle once the new file
// was renamed over it (the last hold on its data: they are freed when the caller closes it); it
// is -1 otherwise, every handle closed here.
//
// The file there is looked at once, through the handle that holds it: opened for writing (which
// is the check that the user may write it, and refuses a folder or a link put under the name),
// its status read from that handle, its share lock taken on it and its attributes read from it,
// so that a replace costs about a dozen calls and no walk of the name but the open and the rename.
bool PutInPlace(int Dir, int Fd, const AnsiString& Temp, const AnsiString& Target, bool Flush = true,
                struct stat* Placed = nullptr, int* Released = nullptr)
{
    if (Released)
        *Released = -1;
    // A file another opener holds denying others writing (the runtime's share modes keep a
    // whole-file lock for that) is refused, as an ordinary write to it is. The lock is taken on
    // the file looked at and kept until it is replaced, so that no opener takes it in between.
    int Held = ::openat(Dir, Target.c_str(), O_WRONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
    const bool Existed = Held >= 0;
    struct stat Old {};
    bool Ok = Existed
                  ? ::fstat(Held, &Old) == 0 && S_ISREG(Old.st_mode) && ::flock(Held, LOCK_EX | LOCK_NB) == 0
                  : errno == ENOENT && !Temp.empty();
    bool InPlace = Ok && Existed && (Old.st_nlink > 1 || Temp.empty());
    if (Ok && Existed && !InPlace) {
        // The new file takes the old one's owner and group, then exactly its extended attributes
        // (the access list that lets other users in or keeps them out), then its mode (last: a
        // change of owner clears the set-id bits). An owner or group the process may not give (a
        // colleague's file the user may write, where a rename in a sticky folder would be refused
        // too), or attributes it cannot give, are kept by writing the file in place, as a file
        // with other names is.
        if (::fchown(Fd, Old.st_uid, Old.st_gid) != 0 ||
            !MatchAttributes(
                [Held](char* To, size_t Size) { return ::flistxattr(Held, To, Size); },
                [Held](const char* Name, void* To, size_t Size) { return ::fgetxattr(Held, Name, To, Size); },
                Fd))
            InPlace = true;
        else
            Ok = ::fchmod(Fd, Old.st_mode & 07777) == 0;
    } else if (Ok && !Existed) {
        // Made beside the target by its full name: the folder's handle names it through /proc.
        Ok = TakeNewFilesMode(
            Dir == AT_FDCWD ? Target : "/proc/self/fd/" + std::to_string(Dir) + "/" + Target, Fd);
    }
    Ok = Ok && (!Flush || ::fsync(Fd) == 0);
    if (Ok && InPlace)
        Ok = CopyInto(Fd, Held) && (!Flush || ::fsync(Held) == 0);
    if (Ok && Placed)
        Ok = ::fstat(InPlace ? Held : Fd, Placed) == 0;
    Ok = ::close(Fd) == 0 && Ok;
    if (Ok && !InPlace)
        Ok = ::renameat(Dir, Temp.c_str(), Dir, Target.c_str()) == 0;
    if ((!Ok || InPlace) && !Temp.empty())
        ::unlinkat(Dir, Temp.c_str(), 0);
    if (Ok && !InPlace && Released && Held >= 0)
        *Released = std::exchange(Held, -1);
    if (Held >= 0)
        Ok = ::close(Held) == 0 && Ok;
    return Ok;
}

} // namespace

bool FollowFileLinks(AnsiString& Name)
{
    // As many links as the system itself follows before it gives up on a loop.
    for (int Hop = 0; Hop < 40; ++Hop) {
        struct stat Link {};
        if (::lstat(Name.c_str(), &Link) != 0 || !S_ISLNK(Link.st_mode))
            return true;
        std::string Target(static_cast<size_t>(Link.st_size > 0 ? Link.st_size : 255) + 1, '\0');
        const ssize_t N = ::readlink(Name.c_str(), Target.data(), Target.size());
        if (N <= 0 || static_cast<size_t>(N) >= Target.size())
            return false;
        Target.resize(static_cast<size_t>(N));
        if (Target[0] != '/') {
            const size_t Slash = Name.rfind('/');
            if (Slash != AnsiString::npos)
                Target = Name.substr(0, Slash + 1) + Target;
        }
        Name = Target;
    }
    return false;
}

TFileReplacement::TFileReplacement(const AnsiString& FileName) : FTarget(FileName)
{
    bool Existed = false;
    struct stat Old {};
    if (!FollowFileLinks(FTarget) || !Replaceable(FTarget, Existed, Old))
        return;
    FFd = MakeBeside(FTarget, O_RDWR, 0600, FTemp);
    if (FFd < 0 && Existed && (errno == EACCES || errno == EPERM)) {
        // A file the user may write in a folder where no file may be made is written in place,
        // as an ordinary write to it is: its new content is made complete in memory first, so
        // that writing it in place (the room reserved first) leaves the old content whole on
        // a failure as far as the disk allows.
        FTemp.clear();
        FFd = ::memfd_create("replacement", MFD_CLOEXEC);
    }
}

TFileReplacement::~TFileReplacement()
{
    if (FFd >= 0) {
        ::close(FFd);
        if (!FTemp.empty())
            ::unlink(FTemp.c_str());
    }
}

bool TFileReplacement::Commit()
{
    if (FFd < 0)
        return false;
    return PutInPlace(AT_FDCWD, std::exchange(FFd, -1), FTemp, FTarget);
}

bool WriteFileReplacing(const AnsiString& FileName, const std::function<bool(int Fd)>& Write)
{
    TFileReplacement File(FileName);
    return File.Handle() >= 0 && Write(File.Handle()) && File.Commit();
}

bool ReplaceFileWith(const AnsiString& Finished, const AnsiString& Target, bool Flush)
{
    const int Fd = ::open(Finished.c_str(), O_RDONLY | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
    if (Fd < 0) {
        ::unlink(Finished.c_str());
        return false;
    }
    return PutInPlace(AT_FDCWD, Fd, Finished, Target, Flush);
}

bool ReplaceFileAt(int Dir, int Fd, const AnsiString& Finished, const AnsiString& Target, struct stat* Placed,
                   int* Released)
{
    return PutInPlace(Dir, Fd, Finished, Target, false, Placed, Released);
}
