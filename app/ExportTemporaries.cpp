#include "app/ExportTemporaries.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <signal.h>
#include <sstream>
#include <sys/file.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace exporttemp {
namespace {

namespace fs = std::filesystem;

// One line of the list: the copy of the program that made the temporary (its process id and
// the moment it started, which tells a later process given the same id apart) and the
// temporary's absolute name, written as hexadecimal so that any byte a file name may hold,
// a line break among them, stays within its line.
struct Entry {
    long Owner = 0;
    unsigned long long Started = 0;
    std::string Name;
};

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

std::vector<Entry> Parse(const std::string& Text)
{
    std::vector<Entry> Entries;
    std::istringstream In(Text);
    for (std::string Line; std::getline(In, Line);) {
        std::istringstream Fields(Line);
        Entry E;
        std::string Encoded, Extra;
        if (!(Fields >> E.Owner >> E.Started >> Encoded) || (Fields >> Extra) || E.Owner <= 0 ||
            !FromHex(Encoded, E.Name) || !TemporaryShape(E.Name))
            continue; // not a line this program writes: it names nothing to remove
        if (std::none_of(Entries.begin(), Entries.end(),
                         [&](const Entry& Seen) { return Seen.Name == E.Name; }))
            Entries.push_back(E);
    }
    return Entries;
}

// The list, held under an exclusive lock from reading to rewriting, so that copies of the
// program noting, forgetting and clearing at the same moment each see the others' changes.
// The lock is on the list file itself; one who locked a list since replaced or removed opens
// the list again.
class LockedList {
public:
    explicit LockedList(bool Create)
    {
        for (int Attempt = 0; Attempt < 1000; ++Attempt) {
            const int File = ::open(ListName, O_RDWR | O_CLOEXEC | (Create ? O_CREAT : 0), 0600);
            if (File < 0)
                return;
            int Locked;
            do
                Locked = ::flock(File, LOCK_EX);
            while (Locked != 0 && errno == EINTR);
            struct stat Opened {
            }, Named{};
            if (Locked == 0 && ::fstat(File, &Opened) == 0 && ::stat(ListName, &Named) == 0 &&
                Opened.st_dev == Named.st_dev && Opened.st_ino == Named.st_ino) {
                Fd = File;
                return;
            }
            ::close(File);
            if (Locked != 0)
                return;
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

    std::vector<Entry> Read() const
    {
        std::string Text;
        char Buffer[4096];
        for (off_t At = 0;;) {
            const ssize_t Got = ::pread(Fd, Buffer, sizeof Buffer, At);
            if (Got < 0 && errno == EINTR)
                continue;
            if (Got <= 0)
                break;
            Text.append(Buffer, size_t(Got));
            At += Got;
        }
        return Parse(Text);
    }

    // Replaces the list by Entries in one step, through a scratch file of this writer's own
    // (no list at all when Entries is empty).
    bool Write(const std::vector<Entry>& Entries) const
    {
        if (Entries.empty())
            return ::unlink(ListName) == 0 || errno == ENOENT;
        std::string Text;
        for (const Entry& E : Entries)
            Text += std::to_string(E.Owner) + ' ' + std::to_string(E.Started) + ' ' + Hex(E.Name) + '\n';
        std::string Scratch = std::string(ListName) + ".XXXXXX";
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
    int Fd = -1;
};

std::string Absolute(const AnsiString& Name)
{
    std::error_code Error;
    const fs::path Path = fs::absolute(fs::path(Name.c_str()), Error);
    return Error ? std::string(Name.c_str()) : Path.lexically_normal().string();
}

// Whether Text, from At on, is one or more decimal digits ending at End.
bool DigitsTo(const std::string& Text, size_t At, size_t End)
{
    return At < End && std::all_of(Text.begin() + std::ptrdiff_t(At), Text.begin() + std::ptrdiff_t(End),
                                   [](char C) { return std::isdigit(static_cast<unsigned char>(C)); });
}

// Whether Rest (what follows a noted temporary's name) is a name the spreadsheet writer makes
// from it: ".partN" or ".partN.~PID-N".
bool WriterSuffix(const std::string& Rest)
{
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
bool StillRunning(const Entry& E)
{
    if (E.Owner == long(::getpid()) && E.Started == StartOf(E.Owner))
        return false;
    bool Gone = true;
    const unsigned long long Started = StartOf(E.Owner, &Gone);
    return !Gone && (E.Started == 0 || Started == 0 || Started == E.Started);
}

// Removes Temporary and the writer's files named after it; false when one of them is still
// there (its folder unreachable for now, say), so that it stays on the list.
bool RemoveOne(const std::string& Temporary)
{
    const fs::path Path = Temporary;
    const std::string Base = Path.filename().string();
    std::error_code Error;
    std::vector<fs::path> Gone;
    if (fs::is_regular_file(fs::symlink_status(Path, Error)))
        Gone.push_back(Path);
    const fs::path Folder = Path.parent_path();
    std::error_code ListError;
    for (fs::directory_iterator It(Folder, ListError), End; !ListError && It != End;
         It.increment(ListError)) {
        const std::string Name = It->path().filename().string();
        std::error_code TypeError;
        if (Name.size() > Base.size() && Name.compare(0, Base.size(), Base) == 0 &&
            WriterSuffix(Name.substr(Base.size())) && It->is_regular_file(TypeError) &&
            !It->is_symlink(TypeError))
            Gone.push_back(It->path());
    }
    bool All = !ListError || ListError == std::errc::no_such_file_or_directory;
    for (const fs::path& P : Gone) {
        std::error_code RemoveError;
        fs::remove(P, RemoveError);
        All = All && !RemoveError;
    }
    return All;
}

} // namespace

bool Note(const AnsiString& Temporary)
{
    const std::string Name = Absolute(Temporary);
    if (!TemporaryShape(Name))
        return false;
    LockedList List(true);
    if (!List.Held())
        return false;
    std::vector<Entry> Entries = List.Read();
    if (std::none_of(Entries.begin(), Entries.end(), [&](const Entry& E) { return E.Name == Name; })) {
        const long Self = long(::getpid());
        Entries.push_back({Self, StartOf(Self), Name});
    }
    return List.Write(Entries);
}

void Forget(const AnsiString& Temporary)
{
    LockedList List(false);
    if (!List.Held())
        return;
    std::vector<Entry> Entries = List.Read();
    const std::string Name = Absolute(Temporary);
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
    const std::vector<Entry> Entries = List.Read();
    std::vector<Entry> Kept;
    for (const Entry& E : Entries)
        if (StillRunning(E) || !RemoveOne(E.Name))
            Kept.push_back(E);
    List.Write(Kept);
}

} // namespace exporttemp
