// Random trees backed up while they change, and volume sets damaged at random, against what the
// archive promises: a backup that returns True restores, byte for byte, every file it stored,
// under its own name, and names every file it left out; one that returns False names what
// failed. A restore never leaves a file under a user's name that is not a state the file had.
// The trees hold names with wildcard characters (files and folders named "*", "?", "*.txt" beside
// their matches), case twins and trailing blanks, pipes, sockets and links that lead nowhere; they
// are named by patterns, by exact names or both, and by their folders in every form a list can
// name one; they lie in parent folders of modes 0700, 0750 and 0755, backed up by their owner,
// by the superuser, and by another user (where the tests run as root). They are stored in one
// archive or in volumes of random sizes (and of sizes that put each block of the archive at a
// volume's edge), and in sequences of full and incremental backups.
//
// BACKUP_PROPERTY_SEEDS sets the number of seeds of each test (a few in CI; run many by hand).

#include "controls/Backup.h"
#include "controls/tests/AsOwner.h"

#include "platform/rtl/Files.h"
#include "platform/testing/Harness.h"
#include "platform/testing/TempFolder.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace backupproperty {

int Seeds(int Default)
{
    const char* Env = std::getenv("BACKUP_PROPERTY_SEEDS");
    return Env ? std::max(1, std::atoi(Env)) : Default;
}

// The seed a run starts from (BACKUP_PROPERTY_FIRST_SEED), to go straight to one that failed.
int FirstSeed()
{
    const char* Env = std::getenv("BACKUP_PROPERTY_FIRST_SEED");
    return Env ? std::max(0, std::atoi(Env)) : 0;
}

std::string Slurp(const fs::path& Name)
{
    std::ifstream In(Name, std::ios::binary);
    std::stringstream S;
    S << In.rdbuf();
    return S.str();
}

void Spill(const fs::path& Name, const std::string& Contents)
{
    std::ofstream(Name, std::ios::binary | std::ios::trunc) << Contents;
}

// Every regular file below Folder (links not followed), by its name relative to Folder.
std::map<std::string, std::string> Files(const fs::path& Folder)
{
    std::map<std::string, std::string> R;
    std::error_code Ec;
    if (!fs::exists(Folder, Ec))
        return R;
    for (auto& E : fs::recursive_directory_iterator(Folder))
        if (E.is_regular_file() && !E.is_symlink())
            R[fs::relative(E.path(), Folder).string()] = Slurp(E.path());
    return R;
}

using controlstests::TAsOwner;
using controlstests::TAsUser;

// Flips the case of the ASCII letters of the last part of a name.
std::string CaseTwin(const std::string& F)
{
    std::string T = F;
    for (std::size_t I = T.rfind('/') == std::string::npos ? 0 : T.rfind('/') + 1; I < T.size(); ++I)
        if (std::isalpha(static_cast<unsigned char>(T[I])))
            T[I] = static_cast<char>(T[I] ^ 0x20);
    return T;
}

bool IsRegular(const fs::path& P)
{
    struct stat St {};
    return stat(P.c_str(), &St) == 0 && S_ISREG(St.st_mode);
}

class TTree {
public:
    TTree(const fs::path& Root, unsigned Seed) : FRoot(Root), FGen(Seed) {}

    std::mt19937& Gen() { return FGen; }
    const fs::path& Root() const { return FRoot; }

    std::string Bytes(std::size_t N)
    {
        std::string S(N, '\0');
        if (FGen() % 2) {
            for (char& C : S)
                C = static_cast<char>(FGen());
        } else {
            for (std::size_t I = 0; I < N; ++I)
                S[I] = "prize draw \n"[(I + FGen() % 3) % 12];
        }
        return S;
    }
    std::size_t Size()
    {
        static const std::size_t Edges[] = {0, 1, 100, 16383, 16384, 16385, 32768, 50001};
        return FGen() % 3 ? Edges[FGen() % std::size(Edges)] : FGen() % 70000;
    }
    // A file name of some kind: blanks and control characters at either end, characters other
    // systems read otherwise, wildcard characters, the longest name, names differing only in a
    // trailing blank.
    std::string Name()
    {
        const std::string N = std::to_string(FNext++);
        switch (FGen() % 21) {
        case 17:
            return "*"; // names a shell glob leaves when it matched nothing
        case 18:
            return "?";
        case 19:
            return "*.txt";
        case 20:
            return "*.*";
        case 0:
            return "same" + N;
        case 1:
            return "same" + N + " ";
        case 2:
            return "tab" + N + "\t";
        case 3:
            return " lead" + N;
        case 4:
            return "caf\xc3\xa9" + N;
        case 5:
            return "back\\slash" + N;
        case 6:
            return "col:on" + N;
        case 7:
            return N == "7" ? "con" : "aux" + N + ".c";
        case 8:
            return std::string(255 - N.size(), 'L') + N;
        case 9:
            return "dots" + N + "...";
        case 10:
            return "ctl\x01" + N + "\x1f";
        case 11:
            return "nl" + N + "\n";
        case 12:
            return "*" + N;
        case 13:
            return "?" + N + "*";
        case 14:
            return "a*b?" + N + "  ";
        default:
            return "f" + N + ".txt";
        }
    }

    // Folders, files (some with a case twin beside them), links, held files and locked folders.
    void Make(bool MayLock = true)
    {
        FFolders = {""};
        const int FolderCount = static_cast<int>(FGen() % 6);
        for (int I = 0; I < FolderCount; ++I) {
            std::string Parent = FFolders[FGen() % FFolders.size()];
            std::string F = (Parent.empty() ? "" : Parent + "/") + Name();
            std::error_code Ec;
            if (F.size() > 1500 || std::find(FFolders.begin(), FFolders.end(), F) != FFolders.end() ||
                !fs::create_directories(FRoot / F, Ec))
                continue;
            FFolders.push_back(F);
        }
        if (FGen() % 5 == 0) { // a deep chain
            std::string F = FFolders[FGen() % FFolders.size()];
            const int Depth = 20 + static_cast<int>(FGen() % 300);
            for (int I = 0; I < Depth; ++I)
                F += F.empty() ? "d" : "/d";
            fs::create_directories(FRoot / F);
            FFolders.push_back(F);
        }
        const int Count = 1 + static_cast<int>(FGen() % 14);
        for (int I = 0; I < Count; ++I)
            AddFile();
        if (!FFiles.empty() && FGen() % 3 == 0) { // a link to a file, stored as what it leads to
            std::string Folder = FFolders[FGen() % FFolders.size()];
            std::string F = (Folder.empty() ? "" : Folder + "/") + Name();
            std::error_code Ec;
            fs::create_symlink(FRoot / FFiles[FGen() % FFiles.size()], FRoot / F, Ec);
            if (!Ec)
                FFiles.push_back(F);
        }
        if (FGen() % 4 == 0) { // a link that leads nowhere
            std::string F = Name();
            std::error_code Ec;
            fs::create_symlink(FRoot / "nowhere", FRoot / F, Ec);
            if (!Ec) {
                FFiles.push_back(F);
                FOdd.insert(F);
            }
        }
        if (FGen() % 3 == 0) { // a pipe or a socket, no file to store
            std::string Folder = FFolders[FGen() % FFolders.size()];
            std::string F = (Folder.empty() ? "" : Folder + "/") + Name();
            if (mknod((FRoot / F).c_str(), (FGen() % 2 ? S_IFIFO : S_IFSOCK) | 0644, 0) == 0) {
                FFiles.push_back(F);
                FOdd.insert(F);
            }
        }
        if (MayLock && !FFiles.empty() && FGen() % 4 == 0) { // a file another holder denies reading
            std::string F = FFiles[FGen() % FFiles.size()];
            int Fd = open((FRoot / F).c_str(), O_RDONLY | O_NONBLOCK);
            if (Fd >= 0 && flock(Fd, LOCK_EX | LOCK_NB) == 0)
                FHeld.push_back(Fd);
            else if (Fd >= 0)
                close(Fd);
        }
        if (MayLock && FFolders.size() > 1 && FGen() % 4 == 0) {
            // A folder without permissions, or one that can be read but not searched.
            FLocked = FRoot / FFolders[1 + FGen() % (FFolders.size() - 1)];
            fs::permissions(FLocked, FGen() % 2 ? fs::perms::none : fs::perms::owner_read);
        }
        Observe();
    }
    // A new file in one of the folders, and now and then its case twin beside it.
    void AddFile()
    {
        std::string Folder = FFolders[FGen() % FFolders.size()];
        std::string F = (Folder.empty() ? "" : Folder + "/") + Name();
        std::error_code Ec;
        if (fs::exists(fs::symlink_status(FRoot / F, Ec)))
            return; // a folder or another file of that name ("*" twice)
        Spill(FRoot / F, Bytes(Size()));
        Settle(F);
        FFiles.push_back(F);
        if (FGen() % 5 == 0 && CaseTwin(F) != F && !fs::exists(fs::symlink_status(FRoot / CaseTwin(F), Ec))) {
            Spill(FRoot / CaseTwin(F), Bytes(Size()));
            Settle(CaseTwin(F));
            FFiles.push_back(CaseTwin(F));
        }
    }
    void Release()
    {
        for (int Fd : FHeld)
            close(Fd);
        FHeld.clear();
        std::error_code Ec;
        for (const fs::path& F : FLockedDuring)
            fs::permissions(F, fs::perms(0755), Ec);
        if (!FLocked.empty())
            fs::permissions(FLocked, fs::perms::owner_all, Ec);
        FLocked.clear();
        FLockedDuring.clear();
    }

    // Adds the state every name has now (its bytes, through a link too) to what it has had.
    void Observe()
    {
        for (const std::string& F : FFiles) {
            std::string S;
            if (Read(F, S))
                FStates[F].insert(S);
        }
    }
    // The bytes of F now (through a link too); false when it is no regular file that can be read.
    bool Read(const std::string& F, std::string& S) const
    {
        if (!IsRegular(FRoot / F))
            return false;
        int Fd = open((FRoot / F).c_str(), O_RDONLY | O_NONBLOCK);
        if (Fd < 0)
            return false;
        S.clear();
        char Buf[65536];
        for (ssize_t N; (N = read(Fd, Buf, sizeof Buf)) > 0;)
            S.append(Buf, static_cast<std::size_t>(N));
        close(Fd);
        return true;
    }

    // Grows, shrinks, rewrites in place, replaces or removes a file, or puts a link in its place:
    // the file In (relative to the root) when given and still a file, else any.
    std::string Mutate(const fs::path& Scratch, const std::string& In = "")
    {
        if (FFolders.size() > 1 && FGen() % 8 == 0) {
            // A folder renamed (its files gone from where they were listed), or locked.
            const std::string D = FFolders[1 + FGen() % (FFolders.size() - 1)];
            std::error_code Ec;
            if (FGen() % 2) {
                fs::rename(FRoot / D, FRoot / (D + "~" + std::to_string(FNext++)), Ec);
                return Ec ? "" : "rename folder " + D;
            }
            fs::permissions(FRoot / D, fs::perms::none, Ec);
            if (Ec)
                return "";
            FLockedDuring.push_back(FRoot / D);
            return "lock folder " + D;
        }
        if (FFiles.empty() && (In.empty() || !IsRegular(FRoot / In)))
            return ""; // a tree whose every name was taken by a folder
        const std::string F = !In.empty() && IsRegular(FRoot / In) ? In : FFiles[FGen() % FFiles.size()];
        const fs::path P = FRoot / F;
        std::error_code Ec;
        if (!fs::is_regular_file(P, Ec))
            return "";
        std::string Done;
        switch (FGen() % 6) {
        case 0:
            std::ofstream(P, std::ios::binary | std::ios::app) << Bytes(1 + FGen() % 20000);
            Settle(F);
            Done = "grow ";
            break;
        case 1:
            fs::resize_file(P, fs::file_size(P, Ec) / 2, Ec);
            Settle(F);
            Done = "shrink ";
            break;
        case 2: {
            // New bytes over the old ones, the size kept: read across the change, the file gives
            // bytes of no state it had.
            const std::string New = Bytes(fs::file_size(P, Ec));
            int Fd = open(P.c_str(), O_WRONLY);
            if (Fd >= 0) {
                for (std::size_t At = 0; At < New.size();) {
                    ssize_t N = pwrite(Fd, New.data() + At, New.size() - At, static_cast<off_t>(At));
                    if (N <= 0)
                        break;
                    At += static_cast<std::size_t>(N);
                }
                close(Fd);
            }
            Settle(F);
            Done = "rewrite ";
            break;
        }
        case 3: {
            fs::path T = Scratch / ("new" + std::to_string(FNext++));
            Spill(T, Bytes(Size()));
            fs::rename(T, P, Ec);
            Done = "replace ";
            break;
        }
        case 4:
            fs::remove(P, Ec);
            Done = "remove ";
            break;
        default: {
            // To another file, never to itself or to a link (which could close a loop).
            const std::string To = FFiles[FGen() % FFiles.size()];
            if (To == F || fs::is_symlink(FRoot / To, Ec) || !fs::is_regular_file(FRoot / To, Ec))
                return "";
            fs::path T = Scratch / ("link" + std::to_string(FNext++));
            fs::create_symlink(FRoot / To, T, Ec);
            fs::rename(T, P, Ec);
            Done = "link ";
            break;
        }
        }
        Observe();
        return Done + F;
    }

    const std::vector<std::string>& Names() const { return FFiles; }
    const std::vector<std::string>& Folders() const { return FFolders; }
    // The pipes, sockets and links that lead nowhere: never stored, always named when selected.
    const std::set<std::string>& Odd() const { return FOdd; }
    const std::map<std::string, std::set<std::string>>& States() const { return FStates; }
    // The files there were to store when the backup began, the other things the list selected
    // (Odd), the names it gave of their own (not as a pattern), and its folder entries.
    std::set<std::string> Initial, OddSelected, Exact, FolderEntries;

private:
    // Gives a file that was just written a modification time of its own: a file system whose
    // clock ticks coarsely could give two states the same time, and no reader can tell those
    // apart by their dates.
    void Settle(const std::string& F)
    {
        ++FClock;
        const struct timespec Times[2] = {{0, UTIME_OMIT}, {1700000000 + FClock, FClock}};
        utimensat(AT_FDCWD, (FRoot / F).c_str(), Times, 0);
    }

    fs::path FRoot;
    std::mt19937 FGen;
    int FNext = 0;
    long FClock = 0;
    std::vector<std::string> FFolders{""};
    std::vector<std::string> FFiles;
    std::map<std::string, std::set<std::string>> FStates;
    std::vector<int> FHeld;
    fs::path FLocked;
    std::vector<fs::path> FLockedDuring;
    std::set<std::string> FOdd;
};

std::string Printable(const std::string& S)
{
    std::string R;
    for (char C : S)
        R += static_cast<unsigned char>(C) < 32 ? "^" + std::to_string(C) : std::string(1, C);
    return R;
}

// The volumes of the set ArchiveName heads: the archive, then ".002", ".003" ... while they exist.
std::vector<fs::path> VolumesOf(const fs::path& Archive)
{
    std::vector<fs::path> Volumes{Archive};
    for (int V = 2;; ++V) {
        char Ext[8];
        std::snprintf(Ext, sizeof Ext, ".%03d", V);
        fs::path Next = Archive;
        Next.replace_extension(Ext);
        if (!fs::exists(Next))
            break;
        Volumes.push_back(Next);
    }
    return Volumes;
}

// How a backup names its files: a recursive pattern, a pattern of the top folder, a list of exact
// names (wildcard characters, trailing blanks and case twins among them), or names and a pattern.
enum TListKind { lkRecursive, lkTopFolder, lkExact, lkMixed };

std::string FolderPart(const std::string& F)
{
    const std::size_t Slash = F.rfind('/');
    return Slash == std::string::npos ? std::string() : F.substr(0, Slash);
}

std::string NamePart(const std::string& F)
{
    return F.substr(F.rfind('/') == std::string::npos ? 0 : F.rfind('/') + 1);
}

// Makes the list of a backup of Tree and what it selects: the files (those that are regular files
// now), the other things its patterns and names reach, the names given of their own, and the
// entries that name a folder (by its name, with a '/' after it, with "/s", through a link).
void MakeList(TTree& Tree, TListKind Kind, TStringList& List)
{
    const fs::path& Src = Tree.Root();
    auto& Gen = Tree.Gen();
    Tree.Initial.clear();
    Tree.OddSelected.clear();
    Tree.Exact.clear();
    Tree.FolderEntries.clear();
    auto Select = [&](const std::string& F) {
        if (Tree.States().count(F))
            Tree.Initial.insert(F);
        if (Tree.Odd().count(F))
            Tree.OddSelected.insert(F);
    };
    if (Kind == lkRecursive || Kind == lkMixed || Kind == lkTopFolder) {
        const char* Mask = Gen() % 2 ? "*" : "*.*";
        List.Add((Src / Mask).string() + (Kind == lkTopFolder ? "" : " /s"));
        for (const std::string& F : Tree.Names())
            if (Kind != lkTopFolder || F.find('/') == std::string::npos)
                Select(F);
    }
    if (Kind == lkExact || Kind == lkMixed) {
        for (const std::string& F : Tree.Names()) {
            if (Gen() % 3 == 0)
                continue;
            List.Add((Src / F).string());
            if (Gen() % 8 == 0)
                List.Add((Src / F).string()); // named twice, stored once
            const std::string Mask = NamePart(F);
            if (Mask.find_first_of("*?") == std::string::npos) {
                Tree.Exact.insert(F);
                Select(F);
                continue;
            }
            // A name with wildcard characters is a pattern: every match in its folder, the file
            // of that very name among them.
            for (const std::string& G : Tree.Names())
                if (FolderPart(G) == FolderPart(F) && MatchesMask(NamePart(G), Mask))
                    Select(G);
        }
    }
    // Folders named as such: no file of theirs is taken, and the backup fails naming them.
    const auto& Folders = Tree.Folders();
    for (int I = Folders.size() > 1 ? static_cast<int>(Gen() % 3) - 1 : 0; I > 0; --I) {
        const std::string D = Folders[1 + Gen() % (Folders.size() - 1)];
        switch (Gen() % 4) {
        case 0:
            List.Add((Src / D).string());
            if (NamePart(D).find_first_of("*?") != std::string::npos) {
                // A folder named like a pattern: the entry is that pattern.
                for (const std::string& G : Tree.Names())
                    if (FolderPart(G) == FolderPart(D) && MatchesMask(NamePart(G), NamePart(D)))
                        Select(G);
                continue;
            }
            break;
        case 1:
            List.Add((Src / D).string() + "/");
            break;
        case 2:
            List.Add((Src / D).string() + "/ /s");
            break;
        default: {
            const std::string Link = "folderlink" + std::to_string(Gen() % 1000);
            std::error_code Ec;
            fs::create_symlink(Src / D, Src / Link, Ec);
            if (Ec)
                continue;
            List.Add((Src / Link).string());
            Tree.FolderEntries.insert(Link);
            continue;
        }
        }
        Tree.FolderEntries.insert(D);
    }
}

// Who backs a tree up: its owner, the superuser over another user's tree, or a user other than
// its owner (the last two only where the tests run as root; else the process itself, as owner).
enum TRunner { rnOwner, rnSuperuser, rnOther };
constexpr uid_t Colleague = 40401;

// The parent folder's mode of a seed: BACKUP_PROPERTY_PARENT_MODE (octal) for one, else each
// of 0700, 0750 and 0755 in turn.
mode_t ParentMode(int Seed)
{
    if (const char* Env = std::getenv("BACKUP_PROPERTY_PARENT_MODE"))
        return static_cast<mode_t>(std::strtol(Env, nullptr, 8));
    static const mode_t Modes[] = {0700, 0750, 0755};
    return Modes[Seed % 3];
}

void Own(const fs::path& Root, uid_t Uid)
{
    if (geteuid() != 0)
        return;
    for (auto& E : fs::recursive_directory_iterator(Root))
        lchown(E.path().c_str(), Uid, Uid);
    lchown(Root.c_str(), Uid, Uid);
}

// Random trees in a parent folder of each mode, changed during the backup through its progress
// events (the file in hand among them, folders renamed and locked), named in every way a list
// names files and folders, backed up by their owner, the superuser or another user, in one
// archive or in volumes of random sizes: a True stores every selected file (each comes back as a
// state it had, under its own name) and names every selected thing it left out; a False names
// every selected file that is not in the archive, and why; nothing is stored that the list did
// not select.
TEST(BackupProperty, ABackupReportedGoodRestoresEveryFileItStoredAndNamesTheRest)
{
    uitest::Start();
    // 36 seeds: each parent mode meets each runner four times, and a folder locked during the
    // backup meets the superuser among them (where a guess from mode bits shows).
    const int N = Seeds(36);
    for (int Seed = FirstSeed(); Seed < N; ++Seed) {
        const mode_t Mode = ParentMode(Seed);
        const auto Runner = static_cast<TRunner>(Seed / 3 % 3);
        char ModeText[8];
        std::snprintf(ModeText, sizeof ModeText, "%04o", static_cast<unsigned>(Mode));
        SCOPED_TRACE("seed " + std::to_string(Seed) + ", parent " + ModeText + ", runner " +
                     std::to_string(Runner));
        // A container any user may pass through; the parent folder below has the mode under test.
        uitest::TempFolder Dir("backup-property");
        chmod(Dir.Path().c_str(), 0755);
        const fs::path Parent = Dir.Path() / "p", Src = Parent / "src", Scratch = Parent / "scratch",
                       Out = Dir.Path() / "out", Archives = Dir.Path() / "a";
        fs::create_directories(Src);
        fs::create_directories(Scratch);
        fs::create_directories(Archives);
        TTree Tree(Src, static_cast<unsigned>(Seed));
        Tree.Make();
        const auto Kind = static_cast<TListKind>(Tree.Gen()() % 4);
        TStringList List;
        MakeList(Tree, Kind, List);
        const uid_t Owner = Runner == rnOther ? Colleague : TAsOwner::Nobody;
        const uid_t By = Runner == rnSuperuser ? 0 : TAsOwner::Nobody;
        Own(Parent, Owner);
        Own(Archives, By);
        chmod(Parent.c_str(), Mode);
        TBackupFile Backup(nullptr);
        std::vector<Integer> Errors;
        Backup.OnError = [&](TObject*, Integer Code, const AnsiString&) { Errors.push_back(Code); };
        std::vector<std::string> Steps;
        const unsigned Rate = 1 + Tree.Gen()() % 4;
        // Now and then the backup is stopped from a progress event (in one archive file, which a
        // stopped backup then does not leave).
        const int StopAt = Tree.Gen()() % 8 == 0 ? 1 + static_cast<int>(Tree.Gen()() % 12) : 0;
        int Events = 0;
        Backup.OnProgress = [&](TObject*, const AnsiString& Name, TPercentage, bool& Continue) {
            if (++Events == StopAt) {
                Steps.push_back("stop");
                Continue = false;
            }
            if (Tree.Gen()() % Rate != 0)
                return;
            // The changes are made as the superuser, whoever backs up.
            const TAsUser Superuser(0);
            // Half the changes go to the file being read.
            const std::string InHand = Tree.Gen()() % 2 && !Name.empty()
                                           ? fs::path(Name).lexically_relative(Src).string()
                                           : std::string();
            Steps.push_back(Tree.Mutate(Scratch, InHand));
        };
        Backup.OnNeedDisk = [](TObject*, Word, bool&) {};
        Backup.SetCompressionLevel(static_cast<TCompressionLevel>(Tree.Gen()() % 4));
        // Volumes keep room for the longest name besides a chunk: a size within it is refused.
        std::size_t Longest = 0;
        for (const std::string& F : Tree.Names())
            Longest = std::max(Longest, (Src / F).string().size());
        const Integer MaxSize = Tree.Gen()() % 3 == 0 && StopAt == 0
                                    ? static_cast<Integer>(TBackupFile::VolumeRoom(Longest)) + 100 +
                                          static_cast<Integer>(Tree.Gen()() % 50000)
                                    : 0;
        Backup.SetMaxSize(MaxSize);
        const fs::path Archive = Archives / "a.bak";
        bool Ok = false;
        if (std::getenv("BACKUP_PROPERTY_DEBUG"))
            for (Integer I = 0; I < List.Count(); ++I)
                std::fprintf(stderr, "entry [%s]\n", Printable(List.Strings(I)).c_str());
        {
            const TAsUser As(By);
            Ok = Backup.Backup(&List, Archive.string());
        }
        std::string Trace;
        for (const std::string& S : Steps)
            Trace += Printable(S) + "; ";
        SCOPED_TRACE("list kind " + std::to_string(Kind) + ", volumes of " + std::to_string(MaxSize) +
                     ", steps: " + Trace);
        // A folder named as unreadable is one the system does not let whoever backed up read or
        // search (asked as that user, the folders still locked): no guess of the backup's.
        for (const TFileReport& P : Backup.Problems()) {
            struct stat St {};
            if (P.Problem != fpUnreadable || stat(P.Name.c_str(), &St) != 0 || !S_ISDIR(St.st_mode))
                continue;
            const TAsUser As(By);
            EXPECT_NE(0, faccessat(AT_FDCWD, P.Name.c_str(), R_OK | X_OK, AT_EACCESS))
                << "named unreadable, but readable: " << Printable(P.Name);
        }
        Tree.Release();
        // Which names failed, and which were left out without failing: a file left out as gone
        // is gone, one left out as no file is none; only a file a pattern found is gone without
        // failing.
        std::multimap<std::string, TFileProblem> Named; // a name may be named twice, for two reasons
        bool Failed = false;
        for (const TFileReport& P : Backup.Problems()) {
            std::string Rel = fs::path(P.Name).lexically_relative(Src).string();
            while (Rel.size() > 1 && Rel.back() == '/')
                Rel.pop_back();
            Named.emplace(Rel, P.Problem);
            Failed = Failed || P.Problem >= fpUnreadable;
            struct stat St {};
            if (P.Problem == fpGone || P.Problem == fpMissing)
                EXPECT_NE(0, stat(P.Name.c_str(), &St)) << "named gone, but there: " << Printable(Rel);
            // A file the list gave by its own name that is gone fails the backup.
            EXPECT_FALSE(P.Problem == fpGone && Tree.Exact.count(Rel))
                << "gone without failing: " << Printable(Rel);
            if (P.Problem == fpNotAFile)
                EXPECT_FALSE(IsRegular(P.Name)) << "named no file, but one: " << Printable(Rel);
            if (P.Problem == fpFolder)
                EXPECT_TRUE(Tree.FolderEntries.count(Rel))
                    << "named a folder, but none was listed: " << Printable(Rel);
        }
        // A stop makes a False of its own (with nothing left to store, it names nothing).
        if (StopAt == 0 || Events < StopAt)
            EXPECT_EQ(!Failed, Ok);
        else
            EXPECT_FALSE(Ok && Failed);
        if (StopAt == 0 || Events < StopAt)
            EXPECT_EQ(Ok, Errors.empty());
        EXPECT_LE(Errors.size(), 1u);
        if (MaxSize != 0)
            for (const fs::path& V : VolumesOf(Archive))
                EXPECT_LE(fs::file_size(V), static_cast<std::uintmax_t>(MaxSize)) << V;
        // Named itself, or below a folder named as one that could not be read.
        auto NamedWithin = [&](const std::string& F) {
            for (const auto& [Name, Problem] : Named)
                if (F == Name || (Problem == fpUnreadable &&
                                  (Name == "." || F.compare(0, Name.size() + 1, Name + "/") == 0)))
                    return true;
            return false;
        };
        std::string NamedText;
        for (const auto& [Name, Problem] : Named)
            NamedText += Printable(Name) + " (" + std::to_string(Problem) + "); ";
        // A folder the list names selects no file: the backup fails, naming it.
        for (const std::string& D : Tree.FolderEntries) {
            EXPECT_TRUE(NamedWithin(D))
                << "folder entry unnamed: " << Printable(D) << "; named: " << NamedText;
            EXPECT_FALSE(Ok) << "folder entry, and True: " << Printable(D);
        }
        // Pipes, sockets and links that lead nowhere are never stored, always named.
        for (const std::string& F : Tree.OddSelected)
            EXPECT_TRUE(NamedWithin(F))
                << "no file, left out unnamed: " << Printable(F) << "; named: " << NamedText;

        Errors.clear();
        Backup.OnProgress = nullptr;
        Backup.SetRestoreFullPath(true);
        if (fs::exists(Archive)) {
            EXPECT_TRUE(Backup.Restore(Archive.string(), Out.string()));
            EXPECT_TRUE(Errors.empty());
        }
        const auto Restored = Files(Out / Src.relative_path());
        for (const auto& [F, Bytes] : Restored) {
            EXPECT_TRUE(Tree.Initial.count(F)) << "restored a file the list did not name: " << Printable(F);
            auto It = Tree.States().find(F);
            ASSERT_TRUE(It != Tree.States().end()) << "restored a file never there: " << Printable(F);
            const auto Reasons = Named.equal_range(F);
            if (std::any_of(Reasons.first, Reasons.second,
                            [](const auto& R) { return R.second >= fpUnreadable; }))
                continue; // named as changed or unreadable: what is there is no promise
            EXPECT_TRUE(It->second.count(Bytes)) << "restored no state it had: " << Printable(F);
        }
        // True or False: every selected file is in the archive or named.
        for (const std::string& F : Tree.Initial)
            EXPECT_TRUE(Restored.count(F) || NamedWithin(F))
                << "left out unnamed: " << Printable(F) << "; named: " << NamedText;
        if (Ok)
            EXPECT_EQ(static_cast<Integer>(Restored.size()), Backup.FilesProcessed());
        if (::testing::Test::HasFailure())
            break;
    }
}

// Volume sets damaged at random (two volumes swapped, one a copy of another, one missing, one
// cut short): a restore that returns True gives the tree back exactly, and whatever the result,
// every file it leaves is the file stored.
TEST(BackupProperty, DamagedVolumeSetsNeverRestoreACorruptFile)
{
    uitest::Start();
    const int N = Seeds(12);
    for (int Seed = 0; Seed < N; ++Seed) {
        SCOPED_TRACE("seed " + std::to_string(Seed));
        uitest::TempFolder Dir("backup-volumes");
        const fs::path Src = Dir.Path() / "src";
        fs::create_directories(Src);
        std::mt19937 Gen(static_cast<unsigned>(Seed) + 1000);
        TTree Tree(Src, static_cast<unsigned>(Seed) + 1000);
        const int Count = 1 + static_cast<int>(Gen() % 6);
        for (int I = 0; I < Count; ++I)
            Spill(Src / ("f" + std::to_string(I)), Tree.Bytes(Gen() % 3 ? Gen() % 120000 : Gen() % 300));
        const auto Original = Files(Src);

        TBackupFile Backup(nullptr);
        std::vector<Integer> Errors;
        Backup.OnError = [&](TObject*, Integer Code, const AnsiString&) { Errors.push_back(Code); };
        std::vector<Word> Disks;
        Backup.OnNeedDisk = [&](TObject*, Word Disk, bool& Continue) {
            Disks.push_back(Disk);
            std::size_t K = Disks.size();
            if (K >= 3 && Disks[K - 2] == Disk && Disks[K - 3] == Disk)
                Continue = false;
        };
        Backup.SetCompressionLevel(Gen() % 2 ? TBackupFile::clNone : TBackupFile::clFastest);
        Backup.SetMaxSize(TBackupFile::VolumeReserve + 200 + static_cast<Integer>(Gen() % 40000));
        TStringList List;
        List.Add((Src / "*").string());
        const fs::path Archive = Dir.Path() / "set.bak";
        ASSERT_TRUE(Backup.Backup(&List, Archive.string()));
        const std::vector<fs::path> Volumes = VolumesOf(Archive);
        // Whole, the set gives the tree back.
        {
            const fs::path Whole = Dir.Path() / "whole";
            EXPECT_TRUE(Backup.Restore(Archive.string(), Whole.string()));
            EXPECT_TRUE(Errors.empty());
            EXPECT_TRUE(Original == Files(Whole));
            Errors.clear();
        }
        if (Volumes.size() < 2)
            continue;
        if (std::getenv("BACKUP_PROPERTY_KEEP"))
            for (const fs::path& V : Volumes)
                fs::copy_file(V,
                              fs::path(std::getenv("BACKUP_PROPERTY_KEEP")) /
                                  (std::to_string(Seed) + V.extension().string()),
                              fs::copy_options::overwrite_existing);
        // The damage.
        std::string Damage;
        const std::size_t A = 1 + Gen() % (Volumes.size() - 1), B = Gen() % Volumes.size();
        switch (Gen() % 4) {
        case 0:
            Damage = "swap " + std::to_string(A + 1) + " " + std::to_string(B + 1);
            if (A != B) {
                fs::rename(Volumes[A], Dir.Path() / "swap");
                fs::rename(Volumes[B], Volumes[A]);
                fs::rename(Dir.Path() / "swap", Volumes[B]);
            }
            break;
        case 1:
            Damage = "copy " + std::to_string(B + 1) + " over " + std::to_string(A + 1);
            if (A != B)
                fs::copy_file(Volumes[B], Volumes[A], fs::copy_options::overwrite_existing);
            break;
        case 2:
            Damage = "drop " + std::to_string(A + 1);
            fs::remove(Volumes[A]);
            break;
        default: {
            const auto Size = fs::file_size(Volumes[A]);
            const auto Cut = Size ? Gen() % Size : 0;
            Damage = "cut " + std::to_string(A + 1) + " to " + std::to_string(Cut);
            fs::resize_file(Volumes[A], Cut);
            break;
        }
        }
        SCOPED_TRACE(Damage + " of " + std::to_string(Volumes.size()));
        const fs::path Out = Dir.Path() / "out";
        bool Ok = false;
        try {
            Ok = Backup.Restore(Archive.string(), Out.string());
        } catch (const EBackupError&) {
            Ok = false;
        }
        const auto Restored = Files(Out);
        for (const auto& [F, Bytes] : Restored) {
            auto It = Original.find(F);
            ASSERT_TRUE(It != Original.end()) << F;
            EXPECT_TRUE(It->second == Bytes)
                << "corrupt: " << F << " " << Bytes.size() << " of " << It->second.size();
        }
        if (Ok)
            EXPECT_TRUE(Original == Restored);
        if (::testing::Test::HasFailure())
            break;
    }
}

// The positions, in one archive, of every block's length (so of every place a volume can end).
std::vector<Int64> BlockPositions(const std::string& A)
{
    std::vector<Int64> R;
    std::size_t At = 0;
    auto Int = [&]() {
        int32_t V = 0;
        if (At + 4 > A.size())
            throw std::runtime_error("short archive");
        std::memcpy(&V, A.data() + At, 4);
        At += 4;
        return V;
    };
    At += static_cast<std::size_t>(Int()); // the title
    Int();                                 // total
    Int();                                 // count
    for (int32_t L; (L = Int()) != 0;) {
        At += static_cast<std::size_t>(L) + 4; // name, date
        At += 4;                               // "EC2" NUL
        for (;;) {
            R.push_back(static_cast<Int64>(At));
            const int32_t N = Int();
            if (N == 0)
                break;
            At += static_cast<std::size_t>(N < 0 ? -N : N);
        }
    }
    return R;
}

// A set whose last volume holds only the files' permissions (the volume before ends right after
// the last file, an empty one) restores every file, with its permissions.
TEST(BackupProperty, PermissionsGoingOnIntoALastVolumeOfTheirOwnRestore)
{
    uitest::Start();
    uitest::TempFolder Dir("backup-last-volume");
    const fs::path Src = Dir.Path() / "src", Out = Dir.Path() / "out";
    fs::create_directories(Src);
    std::mt19937 Gen(30000);
    std::string Random(30000, '\0');
    for (char& C : Random)
        C = static_cast<char>(Gen());
    Spill(Src / "random.bin", Random);
    Spill(Src / "empty", "");
    fs::permissions(Src / "random.bin", fs::perms(0640));
    TStringList List;
    List.Add((Src / "*").string());
    TBackupFile Backup(nullptr);
    std::vector<Integer> Errors;
    Backup.OnError = [&](TObject*, Integer Code, const AnsiString&) { Errors.push_back(Code); };
    Backup.OnNeedDisk = [](TObject*, Word, bool&) {};
    const fs::path Archive = Dir.Path() / "set.bak";
    Backup.SetMaxSize(1 << 30);
    ASSERT_TRUE(Backup.Backup(&List, Archive.string()));
    // The last block is the permissions' (the end of its section follows): the first volume
    // ends right before it, where the room kept for its few bytes no longer fits.
    const std::vector<Int64> Blocks = BlockPositions(Slurp(Archive));
    ASSERT_GE(Blocks.size(), 2u);
    const Int64 Room = TBackupFile::VolumeRoom((Src / "random.bin").string().size()) -
                       TBackupFile::ChunkSize + static_cast<Int64>(compressBound(4 + 2 * 2));
    Backup.SetMaxSize(static_cast<Integer>(Blocks[Blocks.size() - 2] + Room));
    ASSERT_TRUE(Backup.Backup(&List, Archive.string()));
    ASSERT_EQ(2u, VolumesOf(Archive).size());
    const mode_t Old = umask(022);
    const bool Ok = Backup.Restore(Archive.string(), Out.string());
    umask(Old);
    EXPECT_TRUE(Ok);
    EXPECT_TRUE(Errors.empty());
    EXPECT_TRUE(Files(Src) == Files(Out));
    EXPECT_EQ(fs::perms(0640), fs::status(Out / "random.bin").permissions());
}

// Volume sets whose volumes end at every place one can end: right before and right after each
// block of the archive (each file's first and last chunk, the identity list, the volume marks'
// neighbours, the permissions after the last file), and at random sizes. Every set restores the
// tree exactly, asks for its volumes in order, and keeps each volume within its size.
TEST(BackupProperty, VolumeSetsEndingAtEveryBlockRestoreExactly)
{
    uitest::Start();
    const int N = Seeds(3);
    for (int Seed = 0; Seed < N; ++Seed) {
        SCOPED_TRACE("seed " + std::to_string(Seed));
        uitest::TempFolder Dir("backup-edges");
        const fs::path Src = Dir.Path() / "src";
        fs::create_directories(Src);
        TTree Tree(Src, static_cast<unsigned>(Seed) + 5000);
        std::mt19937& Gen = Tree.Gen();
        static const std::size_t Sizes[] = {0, 1, 100, 16383, 16384, 16385, 30000, 32768, 40000};
        // First a whole chunk that does not compress, then files of any size.
        std::string Noise(TBackupFile::ChunkSize, '\0');
        for (char& C : Noise)
            C = static_cast<char>(Gen());
        Spill(Src / "0", Noise);
        const int Count = 2 + static_cast<int>(Gen() % 5);
        for (int I = 1; I < Count; ++I) {
            // Names of any length up to the longest, so records of every size meet the edges; a
            // whole last chunk that does not compress before a long name is the most a volume must
            // hold after its last look.
            const std::string Name =
                std::to_string(I) + std::string(Gen() % 2 ? Gen() % 250 : Gen() % 8, 'n');
            Spill(Src / Name, Tree.Bytes(Gen() % 2 ? Sizes[Gen() % std::size(Sizes)] : Gen() % 40000));
        }
        // A run of empty files right after the whole chunk: they have no chunk to look before.
        for (int I = 1 + static_cast<int>(Gen() % 5); I >= 0; --I)
            Spill(Src / ("0e" + std::to_string(I) + std::string(200 + Gen() % 50, 'e')), "");
        const auto Original = Files(Src);
        TStringList List;
        List.Add((Src / "*").string());

        TBackupFile Backup(nullptr);
        std::vector<Integer> Errors;
        Backup.OnError = [&](TObject*, Integer Code, const AnsiString&) { Errors.push_back(Code); };
        std::vector<Word> Disks;
        Backup.OnNeedDisk = [&](TObject*, Word Disk, bool&) { Disks.push_back(Disk); };
        Backup.SetSaveFileID(Gen() % 2);
        Backup.SetCompressionLevel(static_cast<TCompressionLevel>(Gen() % 4));
        // One volume of any size holds the layout every smaller set has up to its first edge.
        const fs::path Archive = Dir.Path() / "set.bak";
        Backup.SetMaxSize(1 << 30);
        ASSERT_TRUE(Backup.Backup(&List, Archive.string()));
        std::size_t Longest = 0;
        for (const auto& [F, Bytes] : Original)
            Longest = std::max(Longest, (Src / F).string().size());
        const auto Room = static_cast<Integer>(TBackupFile::VolumeRoom(Longest));
        std::vector<Integer> MaxSizes;
        // Each block at the edge of the room this backup keeps (the volume ends before it, or
        // right after it), and right after it at the edge of the room of a chunk alone.
        for (Int64 At : BlockPositions(Slurp(Archive)))
            for (Integer Edge : {Room, Room + 1, TBackupFile::VolumeReserve + 1})
                if (At + Edge > Room + 4)
                    MaxSizes.push_back(static_cast<Integer>(At) + Edge);
        for (int I = 0; I < 4; ++I)
            MaxSizes.push_back(Room + 5 + static_cast<Integer>(Gen() % 60000));
        for (Integer MaxSize : MaxSizes) {
            SCOPED_TRACE("volumes of " + std::to_string(MaxSize));
            for (const fs::path& V : VolumesOf(Archive))
                fs::remove(V);
            Backup.SetMaxSize(MaxSize);
            Disks.clear();
            ASSERT_TRUE(Backup.Backup(&List, Archive.string()));
            const auto Volumes = VolumesOf(Archive);
            std::vector<Word> Expected;
            for (std::size_t V = 2; V <= Volumes.size(); ++V)
                Expected.push_back(static_cast<Word>(V));
            EXPECT_EQ(Expected, Disks);
            for (const fs::path& V : Volumes)
                EXPECT_LE(fs::file_size(V), static_cast<std::uintmax_t>(MaxSize)) << V;
            if (Backup.SaveFileID()) {
                TStringList Ids;
                Backup.GetArchiveTitle(Archive.string(), &Ids);
                EXPECT_EQ(static_cast<Integer>(Original.size()), Ids.Count());
            }
            const fs::path Out = Dir.Path() / "out";
            fs::remove_all(Out);
            Disks.clear();
            EXPECT_TRUE(Backup.Restore(Archive.string(), Out.string()));
            EXPECT_EQ(Expected, Disks);
            EXPECT_TRUE(Errors.empty());
            EXPECT_TRUE(Original == Files(Out));
            if (::testing::Test::HasFailure())
                return;
        }
    }
}

// True when the file system keeps the archive flag (an extended attribute) below Folder.
bool KeepsArchiveFlags(const fs::path& Folder)
{
    const fs::path Probe = Folder / "probe";
    Spill(Probe, "p");
    const bool Kept = FileSetAttr(Probe.string(), 0) == 0 && !(FileGetAttr(Probe.string()) & faArchive);
    fs::remove(Probe);
    return Kept;
}

// Sequences of backups: a full one that clears the archive flags, changes while it runs and
// after it, an incremental one with changes while it runs, more changes, and a last incremental
// one. Restoring the three archives in order gives every file that is there at the end as it is,
// unless the last backup names it.
TEST(BackupProperty, IncrementalSequencesRestoreTheLastStateOfEveryFileOrNameIt)
{
    uitest::Start();
    const int N = Seeds(10);
    for (int Seed = 0; Seed < N; ++Seed) {
        SCOPED_TRACE("seed " + std::to_string(Seed));
        uitest::TempFolder Dir("backup-incremental");
        const fs::path Src = Dir.Path() / "src", Out = Dir.Path() / "out", Scratch = Dir.Path() / "scratch";
        fs::create_directories(Src);
        fs::create_directories(Scratch);
        if (!KeepsArchiveFlags(Src))
            GTEST_SKIP() << "the file system keeps no archive flag";
        TTree Tree(Src, static_cast<unsigned>(Seed) + 9000);
        Tree.Make(false);
        auto& Gen = Tree.Gen();
        TStringList List;
        List.Add((Src / "*").string() + " /s");
        TBackupFile Backup(nullptr);
        std::vector<Integer> Errors;
        Backup.OnError = [&](TObject*, Integer Code, const AnsiString&) { Errors.push_back(Code); };
        Backup.OnNeedDisk = [](TObject*, Word, bool&) {};
        std::vector<std::string> Steps;
        bool Changing = true;
        Backup.OnProgress = [&](TObject*, const AnsiString& Name, TPercentage, bool&) {
            if (!Changing || Name.empty() || Gen() % 3 != 0)
                return;
            const std::string InHand =
                Gen() % 2 ? fs::path(Name).lexically_relative(Src).string() : std::string();
            Steps.push_back("during: " + Tree.Mutate(Scratch, InHand));
        };
        auto Between = [&]() {
            for (int I = static_cast<int>(Gen() % 5); I > 0; --I)
                Steps.push_back("between: " + Tree.Mutate(Scratch));
            if (Gen() % 2) {
                Tree.AddFile();
                Steps.push_back("between: add " + Tree.Names().back());
            }
        };
        std::vector<TFileReport> Last;
        auto Run = [&](TBackupMode Mode, const std::string& Name) {
            Backup.SetBackupMode(Mode);
            Backup.SetSetArchiveFlag(true);
            Backup.SetMaxSize(
                Gen() % 3 == 0 ? TBackupFile::VolumeReserve + 100 + static_cast<Integer>(Gen() % 50000) : 0);
            Errors.clear();
            const bool Ok = Backup.Backup(&List, (Dir.Path() / Name).string());
            EXPECT_EQ(Ok, Backup.Problems().empty() ||
                              std::none_of(Backup.Problems().begin(), Backup.Problems().end(),
                                           [](const TFileReport& R) { return R.Problem >= fpUnreadable; }))
                << Name;
            Last = Backup.Problems();
        };
        Run(bmAll, "1.bak");
        Between();
        Run(bmIncremental, "2.bak");
        Between();
        Changing = false;
        Run(bmIncremental, "3.bak");
        std::string Trace;
        for (const std::string& S : Steps)
            Trace += Printable(S) + "; ";
        SCOPED_TRACE("steps: " + Trace);

        Backup.OnProgress = nullptr;
        Backup.SetRestoreFullPath(true);
        for (const char* Name : {"1.bak", "2.bak", "3.bak"})
            EXPECT_TRUE(Backup.Restore((Dir.Path() / Name).string(), Out.string())) << Name;
        const auto Restored = Files(Out / Src.relative_path());
        std::set<std::string> Named;
        for (const TFileReport& R : Last)
            if (R.Problem >= fpUnreadable)
                Named.insert(fs::path(R.Name).lexically_relative(Src).string());
        for (const std::string& F : Tree.Names()) {
            std::string Now;
            if (!Tree.Read(F, Now) || Named.count(F))
                continue;
            auto It = Restored.find(F);
            EXPECT_TRUE(It != Restored.end() && It->second == Now)
                << "not as it is: " << Printable(F)
                << (It == Restored.end() ? " (not restored)"
                                         : " (" + std::to_string(It->second.size()) + " bytes of " +
                                               std::to_string(Now.size()) + ")");
        }
        if (::testing::Test::HasFailure())
            break;
    }
}

} // namespace backupproperty
