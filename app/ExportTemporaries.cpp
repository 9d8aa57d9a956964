#include "app/ExportTemporaries.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <optional>
#include <signal.h>
#include <sstream>
#include <sys/file.h>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace exporttemp {
namespace {

namespace fs = std::filesystem;

// Which file or folder: its device and inode, told apart from any other on the machine while it
// exists.
struct Identity {
    unsigned long long Device = 0;
    unsigned long long Inode = 0;
    bool operator==(const Identity&) const = default;
};

Identity IdentityOf(const struct stat& Status)
{
    return {static_cast<unsigned long long>(Status.st_dev), static_cast<unsigned long long>(Status.st_ino)};
}

// When the file was last changed (its content, name or attributes), in nanoseconds.
unsigned long long ChangedOf(const struct stat& Status)
{
    return static_cast<unsigned long long>(Status.st_ctim.tv_sec) * 1000000000ULL +
           static_cast<unsigned long long>(Status.st_ctim.tv_nsec);
}

// One line of the list: the copy of the program that made the temporary (its process id and
// the moment it started, which tells a later process given the same id apart), the folder the
// temporary is in and the temporary itself as they were noted (with when the temporary was last
// changed then: a file a writer put in its place since is changed later), and the temporary's
// absolute name, written as hexadecimal so that any byte a file name may hold, a line break
// among them, stays within its line.
struct Entry {
    long Owner = 0;
    unsigned long long Started = 0;
    Identity Folder;
    Identity File;
    unsigned long long Changed = 0;
    std::string Name;
};

// What the names of the scratch copies the list is rewritten through carry after the list's own
// name, before six letters or digits: ".drawmere-exports.~scratch-XXXXXX", a form no person
// names a file of their own in.
constexpr const char* ScratchMark = ".~scratch-";

// The list is only ever a handful of lines; one past this size is no list this program wrote
// and is set aside unread, so that no export waits on reading it.
constexpr off_t ListLimit = 1 << 20;

// How long noting, forgetting or clearing waits for another copy of the program to let go of the
// list before it goes on without it.
constexpr std::chrono::milliseconds LockWait{2000};

void Say(const std::string& What)
{
    std::fprintf(stderr, "drawmere: %s\n", What.c_str());
}

// When process Pid started, in clock ticks since boot; 0 when that cannot be read. Sets Gone
// when the process has ended (no such process, or one that has exited and not been reaped).
unsigned long long StartOf(long Pid, bool* Gone = nullptr)
{
    if (Gone)
        *Gone = true;
    std::ifstream In("/proc/" + std::to_string(Pid) + "/stat");
    std::string Stat;
    if (!std::getline(In, Stat)) {
        // Without /proc the process's existence is all that can be told.
        if (Gone)
            *Gone = ::kill(pid_t(Pid), 0) != 0 && errno == ESRCH;
        return 0;
    }
    // The command name in parentheses may hold anything; the fields after it are plain.
    const size_t Close = Stat.rfind(')');
    if (Close == std::string::npos)
        return 0;
    std::istringstream Fields(Stat.substr(Close + 1));
    std::string State;
    Fields >> State;
    std::string Field;
    for (int Skip = 0; Skip < 18 && Fields >> Field; ++Skip) {
    }
    unsigned long long Start = 0;
    if (!(Fields >> Start))
        return 0;
    if (Gone)
        *Gone = State == "Z" || State == "X";
    return Start;
}

std::string Hex(const std::string& Text)
{
    static const char Digits[] = "0123456789abcdef";
    std::string Out;
    for (unsigned char C : Text) {
        Out += Digits[C >> 4];
        Out += Digits[C & 15];
    }
    return Out;
}

bool FromHex(const std::string& Text, std::string& Out)
{
    if (Text.empty() || Text.size() % 2 != 0)
        return false;
    Out.clear();
    for (size_t I = 0; I < Text.size(); I += 2) {
        const auto Value = [](char C) {
            return C >= '0' && C <= '9' ? C - '0' : C >= 'a' && C <= 'f' ? C - 'a' + 10 : -1;
        };
        const int High = Value(Text[I]), Low = Value(Text[I + 1]);
        if (High < 0 || Low < 0)
            return false;
        Out += char(High * 16 + Low);
    }
    return true;
}

// Whether Name is the absolute name of a temporary an export makes: ".<target>.<six letters or
// digits>.tmp" beside its target.
bool TemporaryShape(const std::string& Name)
{
    const fs::path Path = Name;
    if (!Path.is_absolute() || Path.lexically_normal() != Path || Name.find('\0') != std::string::npos)
        return false;
    const std::string Base = Path.filename().string();
    constexpr size_t Random = 6;
    const size_t Tail = 1 + Random + 4; // ".XXXXXX.tmp"
    if (Base.size() < 2 + Tail || Base[0] != '.' || Base.compare(Base.size() - 4, 4, ".tmp") != 0 ||
        Base[Base.size() - Tail] != '.')
        return false;
    return std::all_of(Base.end() - std::ptrdiff_t(Tail - 1), Base.end() - 4,
                       [](char C) { return std::isalnum(static_cast<unsigned char>(C)); });
}

// The entries of Text; none when a line of it is not one this program writes (the file is then
// no list of this program's, whatever its name).
std::optional<std::vector<Entry>> Parse(const std::string& Text)
{
    std::vector<Entry> Entries;
    std::unordered_set<std::string> Seen;
    for (size_t At = 0; At < Text.size();) {
        size_t End = Text.find('\n', At);
        if (End == std::string::npos)
            End = Text.size();
        std::istringstream Fields(Text.substr(At, End - At));
        At = End + 1;
        Entry E;
        std::string Encoded, Extra;
        if (!(Fields >> E.Owner >> E.Started >> E.Folder.Device >> E.Folder.Inode >> E.File.Device >>
              E.File.Inode >> E.Changed >> Encoded) ||
            (Fields >> Extra) || E.Owner <= 0 || !FromHex(Encoded, E.Name) || !TemporaryShape(E.Name))
            return std::nullopt;
        if (Seen.insert(E.Name).second)
            Entries.push_back(std::move(E));
    }
    return Entries;
}

// Whether Status is of a list this program could have written: a plain file of this user's that
// no one else may write, of a list's size, under no other name.
bool ListOfOurs(const struct stat& Status)
{
    return S_ISREG(Status.st_mode) && Status.st_uid == ::geteuid() && (Status.st_mode & 022) == 0 &&
           Status.st_nlink == 1 && Status.st_size <= ListLimit;
}

// Moves what is at the list's name (Seen, when it was opened) out of the way under a name of its
// own beside it, kept for whoever put it there; false when it cannot be moved.
bool SetAside(const struct stat* Seen)
{
    struct stat Named {};
    if (::lstat(ListName, &Named) != 0)
        return errno == ENOENT; // gone meanwhile
    if (Seen && IdentityOf(Named) != IdentityOf(*Seen))
        return true; // already replaced by another copy's list
    // A name of its own is reserved with a thing of the same kind, which the rename replaces.
    std::string Aside = std::string(ListName) + ".set-aside-XXXXXX";
    const bool Folder = S_ISDIR(Named.st_mode);
    if (Folder) {
        if (!::mkdtemp(Aside.data()))
            return false;
    } else {
        const int Reserved = ::mkstemp(Aside.data());
        if (Reserved < 0)
            return false;
        ::close(Reserved);
    }
    if (std::rename(ListName, Aside.c_str()) != 0) {
        Folder ? ::rmdir(Aside.c_str()) : ::unlink(Aside.c_str());
        return false;
    }
    Say(std::string("the list of export temporaries was no list of this program's (a link, another's "
                    "file, too long or not in its form); it is kept as ") +
        Aside + " and a new list is begun");
    return true;
}

// The list, held under an exclusive lock from reading to rewriting, so that copies of the
// program noting, forgetting and clearing at the same moment each see the others' changes.
// The lock is on the list file itself; one who locked a list since replaced or removed opens
// the list again. A lock another process keeps is waited for a while only: the export goes on
// without the list rather than wait for good.
class LockedList {
public:
    explicit LockedList(bool Create)
    {
        const auto Deadline = std::chrono::steady_clock::now() + LockWait;
        std::chrono::milliseconds Pause{1};
        for (int SetAsides = 0;;) {
            const int File =
                ::open(ListName, O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | (Create ? O_CREAT : 0), 0600);
            struct stat Opened {};
            if (File < 0 && errno == ENOENT && !Create)
                return; // no list: nothing is noted
            if (File < 0 && errno != ELOOP && errno != ENXIO && errno != EACCES && errno != EISDIR) {
                Say(std::string("cannot open the list of export temporaries: ") + std::strerror(errno));
                return;
            }
            if (File < 0 || ::fstat(File, &Opened) != 0 || !ListOfOurs(Opened)) {
                if (File >= 0)
                    ::close(File);
                if (++SetAsides > 3 || !SetAside(File >= 0 ? &Opened : nullptr)) {
                    Say("the list of export temporaries is no list of this program's and cannot be "
                        "moved aside; temporaries are neither noted nor cleared");
                    return;
                }
                continue;
            }
            if (::flock(File, LOCK_EX | LOCK_NB) == 0) {
                struct stat Named {};
                if (::stat(ListName, &Named) == 0 && IdentityOf(Opened) == IdentityOf(Named)) {
                    if (std::optional<std::vector<Entry>> Read = ReadFrom(File)) {
                        Fd = File;
                        Entries = std::move(*Read);
                        return;
                    }
                    // Not a list of this program's: set aside by the one who holds it, so that
                    // no other copy is writing a list of its own at that name meanwhile.
                    const bool Aside = ++SetAsides <= 3 && SetAside(&Opened);
                    ::close(File);
                    if (!Aside) {
                        Say("the list of export temporaries is no list of this program's and cannot "
                            "be moved aside; temporaries are neither noted nor cleared");
                        return;
                    }
                    continue;
                }
                ::close(File); // replaced while it was being locked: the new one is the list
            } else {
                const int Error = errno;
                ::close(File);
                if (Error != EWOULDBLOCK && Error != EINTR) {
                    Say(std::string("cannot lock the list of export temporaries: ") + std::strerror(Error));
                    return;
                }
            }
            if (std::chrono::steady_clock::now() >= Deadline) {
                Say("the list of export temporaries is held by another process; the export goes on "
                    "without noting or clearing temporaries");
                return;
            }
            std::this_thread::sleep_for(Pause);
            Pause = std::min(Pause * 2, std::chrono::milliseconds(50));
        }
    }
    ~LockedList()
    {
        if (Fd >= 0)
            ::close(Fd);
    }
    LockedList(const LockedList&) = delete;
    LockedList& operator=(const LockedList&) = delete;

    bool Held() const { return Fd >= 0; }

    // The list's entries, as read when it was taken.
    const std::vector<Entry>& Read() const { return Entries; }

    // Replaces the list by Entries in one step, through a scratch file of this writer's own
    // (no list at all when Entries is empty).
    bool Write(const std::vector<Entry>& Entries) const
    {
        if (Entries.empty())
            return ::unlink(ListName) == 0 || errno == ENOENT;
        std::string Text;
        for (const Entry& E : Entries)
            Text += std::to_string(E.Owner) + ' ' + std::to_string(E.Started) + ' ' +
                    std::to_string(E.Folder.Device) + ' ' + std::to_string(E.Folder.Inode) + ' ' +
                    std::to_string(E.File.Device) + ' ' + std::to_string(E.File.Inode) + ' ' +
                    std::to_string(E.Changed) + ' ' + Hex(E.Name) + '\n';
        std::string Scratch = std::string(ListName) + ScratchMark + "XXXXXX";
        const int Out = ::mkstemp(Scratch.data());
        if (Out < 0)
            return false;
        bool Written = true;
        for (size_t At = 0; Written && At < Text.size();) {
            const ssize_t Put = ::write(Out, Text.data() + At, Text.size() - At);
            if (Put < 0 && errno == EINTR)
                continue;
            Written = Put > 0;
            At += Written ? size_t(Put) : 0;
        }
        Written = ::close(Out) == 0 && Written;
        if (!Written || std::rename(Scratch.c_str(), ListName) != 0) {
            ::unlink(Scratch.c_str());
            return false;
        }
        return true;
    }

private:
    // The entries of the list open as File; none when it has grown past a list's size since it
    // was opened or holds a line this program does not write (it is then no list of this
    // program's).
    static std::optional<std::vector<Entry>> ReadFrom(int File)
    {
        std::string Text;
        char Buffer[65536];
        for (off_t At = 0; At <= ListLimit;) {
            const ssize_t Got = ::pread(File, Buffer, sizeof Buffer, At);
            if (Got < 0 && errno == EINTR)
                continue;
            if (Got < 0)
                return std::nullopt;
            if (Got == 0)
                break;
            Text.append(Buffer, size_t(Got));
            At += Got;
        }
        if (Text.size() > size_t(ListLimit))
            return std::nullopt;
        return Parse(Text);
    }

    int Fd = -1;
    std::vector<Entry> Entries;
};

// The folder Name is in, with every link and ".." taken out, and Name's last part; an empty
// folder when it cannot be told.
std::pair<std::string, std::string> Resolved(const AnsiString& Name)
{
    std::error_code Error;
    const fs::path Path = fs::absolute(fs::path(Name.c_str()), Error).lexically_normal();
    if (Error || !Path.has_filename())
        return {};
    char* Real = ::realpath(Path.parent_path().c_str(), nullptr);
    if (!Real)
        return {};
    std::string Folder = Real;
    std::free(Real);
    return {Folder, Path.filename().string()};
}

std::string Joined(const std::string& Folder, const std::string& Base)
{
    return Folder == "/" ? Folder + Base : Folder + '/' + Base;
}

// Whether Text, from At on, is one or more decimal digits ending at End.
bool DigitsTo(const std::string& Text, size_t At, size_t End)
{
    return At < End && std::all_of(Text.begin() + std::ptrdiff_t(At), Text.begin() + std::ptrdiff_t(End),
                                   [](char C) { return std::isdigit(static_cast<unsigned char>(C)); });
}

// Whether Rest is what the file replacement adds to a name for the new file it writes beside
// it: ".~PID-N".
bool ReplacementSuffix(const std::string& Rest)
{
    if (Rest.compare(0, 2, ".~") != 0)
        return false;
    const size_t Dash = Rest.find('-', 2);
    return Dash != std::string::npos && DigitsTo(Rest, 2, Dash) && DigitsTo(Rest, Dash + 1, Rest.size());
}

// Whether Rest (what follows a noted temporary's name) is a name a writer of the export makes
// from it: the file replacement's ".~PID-N" (the spreadsheet and word processor writers), or
// ".partN" and ".partN.~PID-N", which the spreadsheet writer made before.
bool WriterSuffix(const std::string& Rest)
{
    if (ReplacementSuffix(Rest))
        return true;
    if (Rest.compare(0, 5, ".part") != 0)
        return false;
    const size_t Tilde = Rest.find(".~", 5);
    if (Tilde == std::string::npos)
        return DigitsTo(Rest, 5, Rest.size());
    const size_t Dash = Rest.find('-', Tilde + 2);
    return DigitsTo(Rest, 5, Tilde) && Dash != std::string::npos && DigitsTo(Rest, Tilde + 2, Dash) &&
           DigitsTo(Rest, Dash + 1, Rest.size());
}

// Whether the export that noted E may still be writing: its program is running, and is
// another copy than this one (this program runs one export at a time, and clears before it
// starts one).
// Seen holds what is known of the processes already looked at.
bool StillRunning(const Entry& E, std::unordered_map<long, std::pair<bool, unsigned long long>>& Seen)
{
    auto Known = Seen.find(E.Owner);
    if (Known == Seen.end()) {
        bool Gone = true;
        const unsigned long long Started = StartOf(E.Owner, &Gone);
        Known = Seen.emplace(E.Owner, std::make_pair(Gone, Started)).first;
    }
    const auto [Gone, Started] = Known->second;
    if (E.Owner == long(::getpid()) && E.Started == Started)
        return false;
    return !Gone && (E.Started == 0 || Started == 0 || Started == E.Started);
}

// The spreadsheet writer's files in a folder, by the name of the temporary they are named after;
// read once for all the entries of one folder.
struct WriterFiles {
    Identity Folder;
    std::unordered_map<std::string, std::vector<std::string>> ByTemporary;
};

bool ReadWriterFiles(int Dir, const Identity& Folder, WriterFiles& Files)
{
    const int Listing = ::dup(Dir);
    DIR* Names = Listing >= 0 ? ::fdopendir(Listing) : nullptr;
    if (!Names) {
        if (Listing >= 0)
            ::close(Listing);
        return false;
    }
    Files = {Folder, {}};
    while (const dirent* Found = ::readdir(Names)) {
        const std::string Name = Found->d_name;
        size_t Part = Name.rfind(".part");
        if (Part == std::string::npos || !WriterSuffix(Name.substr(Part)))
            Part = Name.rfind(".~");
        struct stat Status {};
        if (Part != std::string::npos && Part > 0 && WriterSuffix(Name.substr(Part)) &&
            ::fstatat(Dir, Name.c_str(), &Status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(Status.st_mode) &&
            Status.st_uid == ::geteuid())
            Files.ByTemporary[Name.substr(0, Part)].push_back(Name);
    }
    ::closedir(Names);
    return true;
}

// Removes what the export that noted E left: the temporary, when it is the very file noted, and
// the writer's files named after it, all in the very folder noted, reached by its name without a
// link. False when that folder cannot be looked at for now, so that E stays on the list; true
// once nothing of E's is left to remove (a name that leads elsewhere names nothing of E's).
// Listings holds the writer's files of the folders already looked at.
bool RemoveOne(const Entry& E, std::unordered_map<std::string, WriterFiles>& Listings)
{
    const fs::path Path = E.Name;
    const std::string Folder = Path.parent_path().string();
    const std::string Base = Path.filename().string();
    char* Real = ::realpath(Folder.c_str(), nullptr);
    if (!Real)
        return errno != EACCES && errno != EIO && errno != ENOMEM;
    const bool Direct = Folder == Real;
    std::free(Real);
    if (!Direct)
        return true;
    const int Dir = ::open(Folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (Dir < 0)
        return errno != EACCES && errno != EIO && errno != ENOMEM;
    struct stat Status {};
    if (::fstat(Dir, &Status) != 0 || IdentityOf(Status) != E.Folder) {
        ::close(Dir);
        return true;
    }
    // The file of that name is the export's when it is the one noted, or one of the user's a
    // writer put in its place since (changed no earlier than the noted one last was). Any other
    // (a person's that was there before) is left, and so is everything named after it.
    bool All = true;
    if (::fstatat(Dir, Base.c_str(), &Status, AT_SYMLINK_NOFOLLOW) == 0) {
        const bool Noted = IdentityOf(Status) == E.File;
        const bool Replaced = Status.st_uid == ::geteuid() && ChangedOf(Status) >= E.Changed;
        if (!S_ISREG(Status.st_mode) || !(Noted || Replaced)) {
            ::close(Dir);
            return true;
        }
        All = ::unlinkat(Dir, Base.c_str(), 0) == 0 || errno == ENOENT;
    }
    auto Listed = Listings.find(Folder);
    if (Listed == Listings.end() || Listed->second.Folder != E.Folder) {
        WriterFiles Files;
        if (!ReadWriterFiles(Dir, E.Folder, Files)) {
            ::close(Dir);
            return false;
        }
        Listed = Listings.insert_or_assign(Folder, std::move(Files)).first;
    }
    const auto Named = Listed->second.ByTemporary.find(Base);
    if (Named != Listed->second.ByTemporary.end()) {
        for (const std::string& Name : Named->second)
            All = (::unlinkat(Dir, Name.c_str(), 0) == 0 || errno == ENOENT) && All;
        Listed->second.ByTemporary.erase(Named);
    }
    ::close(Dir);
    return All;
}

// Whether the file open as File holds nothing but what a list is written with (decimal and
// hexadecimal digits, spaces and line breaks), as a scratch copy of the list does however far its
// writer got; a file of a person's holds other characters.
bool ListText(int File)
{
    char Buffer[65536];
    for (off_t At = 0; At <= ListLimit;) {
        const ssize_t Got = ::pread(File, Buffer, sizeof Buffer, At);
        if (Got < 0 && errno == EINTR)
            continue;
        if (Got <= 0)
            return Got == 0;
        if (!std::all_of(Buffer, Buffer + Got, [](char C) {
                return (C >= '0' && C <= '9') || (C >= 'a' && C <= 'f') || C == ' ' || C == '\n';
            }))
            return false;
        At += Got;
    }
    return false;
}

// Removes the scratch copies of the list (".drawmere-exports.~scratch-XXXXXX") that a copy of the
// program killed while rewriting the list left. A copy writes one only while it holds the list's
// lock, so while this one holds it, every such file there is a left-over. Only a file of that
// very name form, a plain file of this user's under no other name, of a list's size and holding
// only the list's characters is taken: any other file named after the list is a person's.
void RemoveScratchLists()
{
    const std::string Prefix = std::string(ListName) + ScratchMark;
    DIR* Names = ::opendir(".");
    if (!Names)
        return;
    std::vector<std::string> Left;
    while (const dirent* Found = ::readdir(Names)) {
        const std::string Name = Found->d_name;
        if (Name.size() == Prefix.size() + 6 && Name.compare(0, Prefix.size(), Prefix) == 0 &&
            std::all_of(Name.begin() + std::ptrdiff_t(Prefix.size()), Name.end(),
                        [](char C) { return std::isalnum(static_cast<unsigned char>(C)); }))
            Left.push_back(Name);
    }
    ::closedir(Names);
    for (const std::string& Name : Left) {
        const int File = ::open(Name.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (File < 0)
            continue;
        struct stat Opened {
        }, Named{};
        const bool Ours = ::fstat(File, &Opened) == 0 && S_ISREG(Opened.st_mode) &&
                          Opened.st_uid == ::geteuid() && Opened.st_nlink == 1 &&
                          Opened.st_size <= ListLimit && ListText(File);
        ::close(File);
        if (Ours && ::lstat(Name.c_str(), &Named) == 0 && IdentityOf(Named) == IdentityOf(Opened))
            ::unlink(Name.c_str());
    }
}

} // namespace

bool Note(const AnsiString& Temporary)
{
    const auto [Folder, Base] = Resolved(Temporary);
    const std::string Name = Joined(Folder, Base);
    struct stat InFolder {
    }, File{};
    if (Folder.empty() || !TemporaryShape(Name) || ::stat(Folder.c_str(), &InFolder) != 0 ||
        ::lstat(Name.c_str(), &File) != 0 || !S_ISREG(File.st_mode))
        return false;
    LockedList List(true);
    if (!List.Held())
        return false;
    std::vector<Entry> Entries = List.Read();
    const auto Kept =
        std::remove_if(Entries.begin(), Entries.end(), [&](const Entry& E) { return E.Name == Name; });
    Entries.erase(Kept, Entries.end());
    const long Self = long(::getpid());
    Entries.push_back({Self, StartOf(Self), IdentityOf(InFolder), IdentityOf(File), ChangedOf(File), Name});
    return List.Write(Entries);
}

void Forget(const AnsiString& Temporary)
{
    LockedList List(false);
    if (!List.Held())
        return;
    std::vector<Entry> Entries = List.Read();
    const auto [Folder, Base] = Resolved(Temporary);
    const std::string Name = Joined(Folder, Base);
    const auto Kept =
        std::remove_if(Entries.begin(), Entries.end(), [&](const Entry& E) { return E.Name == Name; });
    Entries.erase(Kept, Entries.end());
    List.Write(Entries);
}

void RemoveLeftOvers()
{
    LockedList List(false);
    if (!List.Held())
        return;
    RemoveScratchLists();
    const std::vector<Entry> Entries = List.Read();
    std::vector<Entry> Kept;
    std::unordered_map<std::string, WriterFiles> Listings;
    std::unordered_map<long, std::pair<bool, unsigned long long>> Processes;
    for (const Entry& E : Entries)
        if (StillRunning(E, Processes) || !RemoveOne(E, Listings))
            Kept.push_back(E);
    List.Write(Kept);
}

} // namespace exporttemp
