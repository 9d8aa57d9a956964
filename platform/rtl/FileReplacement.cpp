// Replacing a file whole: the new content written beside the file and renamed over it, or
// copied into it when the file has other names.

#include "platform/rtl/FileReplacement.h"

#include "platform/rtl/Files.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

// The process's umask, read without changing it where the system tells it; otherwise set to 077
// for the moment of reading, so that a file another thread makes meanwhile is only more private.
mode_t ProcessUmask()
{
    std::ifstream Status("/proc/self/status");
    std::string Line;
    while (std::getline(Status, Line))
        if (Line.compare(0, 6, "Umask:") == 0)
            return static_cast<mode_t>(std::strtoul(Line.c_str() + 6, nullptr, 8)) & 0777;
    const mode_t Mask = ::umask(077);
    ::umask(Mask);
    return Mask;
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

// Copies the whole of file From over the contents of the file open as To.
bool CopyInto(int From, int To)
{
    if (::lseek(From, 0, SEEK_SET) != 0 || ::ftruncate(To, 0) != 0)
        return false;
    char Buffer[65536];
    for (;;) {
        const ssize_t N = ::read(From, Buffer, sizeof Buffer);
        if (N < 0 && errno == EINTR)
            continue;
        if (N < 0)
            return false;
        if (N == 0)
            return true;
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

// Gives the file open as Fd every extended attribute of the file at Target (its access list
// among them); false when one of them could not be read or given.
bool CopyAttributes(const AnsiString& Target, int Fd)
{
    std::string Names;
    for (;;) {
        const ssize_t Size = ::listxattr(Target.c_str(), nullptr, 0);
        if (Size < 0)
            return errno == ENOTSUP;
        if (Size == 0)
            return true;
        Names.assign(static_cast<size_t>(Size), '\0');
        const ssize_t Got = ::listxattr(Target.c_str(), Names.data(), Names.size());
        if (Got >= 0) {
            Names.resize(static_cast<size_t>(Got));
            break;
        }
        if (errno != ERANGE)
            return false;
    }
    std::string Value;
    for (size_t At = 0; At < Names.size(); At += std::char_traits<char>::length(Names.c_str() + At) + 1) {
        const char* Name = Names.c_str() + At;
        ssize_t Got = -1;
        for (int Try = 0; Try < 4 && Got < 0; ++Try) {
            const ssize_t Size = ::getxattr(Target.c_str(), Name, nullptr, 0);
            if (Size < 0)
                return errno == ENODATA; // gone meanwhile
            Value.assign(static_cast<size_t>(Size), '\0');
            Got = ::getxattr(Target.c_str(), Name, Value.data(), Value.size());
            if (Got < 0 && errno != ERANGE)
                return errno == ENODATA;
        }
        if (Got < 0)
            return false;
        Value.resize(static_cast<size_t>(Got));
        if (::fsetxattr(Fd, Name, Value.data(), Value.size(), 0) != 0)
            return false;
    }
    return true;
}

// Puts the complete file Temp, open as Fd, in Target's place (see TFileReplacement). Closes Fd;
// Temp is gone afterwards unless it was renamed over Target.
bool PutInPlace(int Fd, const AnsiString& Temp, const AnsiString& Target)
{
    bool Existed = false;
    struct stat Old {};
    bool Ok = Replaceable(Target, Existed, Old);
    bool Shared = Ok && Existed && Old.st_nlink > 1;
    // The new file takes the old one's owner and group where the process may give them (before
    // its mode: a change of owner clears the set-id bits). A group it may not give is kept by
    // writing the file in place, as a file with other names is.
    if (Ok && Existed && !Shared && ::fchown(Fd, Old.st_uid, Old.st_gid) != 0 &&
        ::fchown(Fd, static_cast<uid_t>(-1), Old.st_gid) != 0)
        Shared = true;
    // So are its extended attributes, the access list that lets other users in among them.
    if (Ok && Existed && !Shared && !CopyAttributes(Target, Fd))
        Shared = true;
    if (Ok && !Shared)
        Ok = ::fchmod(Fd, Existed ? Old.st_mode & 07777 : 0666 & ~ProcessUmask()) == 0;
    Ok = Ok && ::fsync(Fd) == 0;
    if (Ok && Shared) {
        const int To = ::open(Target.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
        Ok = To >= 0 && CopyInto(Fd, To) && ::fsync(To) == 0;
        if (To >= 0)
            Ok = ::close(To) == 0 && Ok;
    }
    Ok = ::close(Fd) == 0 && Ok;
    if (Ok && !Shared)
        Ok = ::rename(Temp.c_str(), Target.c_str()) == 0;
    if (!Ok || Shared)
        ::unlink(Temp.c_str());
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

TFileReplacement::TFileReplacement(const AnsiString& FileName) : FTarget(NormalizePathDelimiters(FileName))
{
    bool Existed = false;
    struct stat Old {};
    if (!FollowFileLinks(FTarget) || !Replaceable(FTarget, Existed, Old))
        return;
    static std::atomic<unsigned> Counter{0};
    const AnsiString Folder = ExtractFilePath(FTarget);
    for (int Try = 0; Try < 100 && FFd < 0; ++Try) {
        // Beside the file, its name cut when need be so that the new file's name fits too.
        const AnsiString Suffix = ".~" + std::to_string(::getpid()) + "-" + std::to_string(++Counter);
        FTemp = Folder + FitNamePart(Folder, ExtractFileName(FTarget), Suffix.size()) + Suffix;
        FFd = ::open(FTemp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0600);
        if (FFd < 0 && errno != EEXIST)
            break;
    }
}

TFileReplacement::~TFileReplacement()
{
    if (FFd >= 0) {
        ::close(FFd);
        ::unlink(FTemp.c_str());
    }
}

bool TFileReplacement::Commit()
{
    if (FFd < 0)
        return false;
    return PutInPlace(std::exchange(FFd, -1), FTemp, FTarget);
}

bool WriteFileReplacing(const AnsiString& FileName, const std::function<bool(int Fd)>& Write)
{
    TFileReplacement File(FileName);
    return File.Handle() >= 0 && Write(File.Handle()) && File.Commit();
}

bool ReplaceFileWith(const AnsiString& Finished, const AnsiString& Target)
{
    const int Fd = ::open(Finished.c_str(), O_RDONLY | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
    if (Fd < 0) {
        ::unlink(Finished.c_str());
        return false;
    }
    return PutInPlace(Fd, Finished, Target);
}
