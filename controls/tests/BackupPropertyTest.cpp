// Random trees backed up while they change, and volume sets damaged at random, against what the
// archive promises: a backup that returns True restores, byte for byte, every file it stored,
// under its own name, and names every file it left out; one that returns False names what
// failed. A restore never leaves a file under a user's name that is not a state the file had.
//
// BACKUP_PROPERTY_SEEDS sets the number of seeds of each test (a few in CI; run many by hand).

#include "controls/Backup.h"
#include "controls/tests/AsOwner.h"

#include "platform/testing/Harness.h"
#include "platform/testing/TempFolder.h"

#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>

namespace fs = std::filesystem;

namespace backupproperty {

int Seeds(int Default)
{
    const char* Env = std::getenv("BACKUP_PROPERTY_SEEDS");
    return Env ? std::max(1, std::atoi(Env)) : Default;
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
    // systems read otherwise, the longest name, names differing only in a trailing blank.
    std::string Name()
    {
        const std::string N = std::to_string(FNext++);
        switch (FGen() % 14) {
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
        default:
            return "f" + N + ".txt";
        }
    }

    // Folders, files, links, held files and locked folders.
    void Make()
    {
        std::vector<std::string> Folders{""};
        const int FolderCount = static_cast<int>(FGen() % 6);
        for (int I = 0; I < FolderCount; ++I) {
            std::string Parent = Folders[FGen() % Folders.size()];
            std::string F = (Parent.empty() ? "" : Parent + "/") + Name();
            if (F.size() > 1500)
                continue;
            fs::create_directories(FRoot / F);
            Folders.push_back(F);
        }
        if (FGen() % 5 == 0) { // a deep chain
            std::string F = Folders[FGen() % Folders.size()];
            const int Depth = 20 + static_cast<int>(FGen() % 300);
            for (int I = 0; I < Depth; ++I)
                F += F.empty() ? "d" : "/d";
            fs::create_directories(FRoot / F);
            Folders.push_back(F);
        }
        const int Count = 1 + static_cast<int>(FGen() % 14);
        for (int I = 0; I < Count; ++I) {
            std::string Folder = Folders[FGen() % Folders.size()];
            std::string F = (Folder.empty() ? "" : Folder + "/") + Name();
            Spill(FRoot / F, Bytes(Size()));
            FFiles.push_back(F);
        }
        if (FGen() % 3 == 0) { // a link to a file, stored as what it leads to
            std::string Folder = Folders[FGen() % Folders.size()];
            std::string F = (Folder.empty() ? "" : Folder + "/") + Name();
            fs::create_symlink(FRoot / FFiles[FGen() % FFiles.size()], FRoot / F);
            FFiles.push_back(F);
        }
        if (FGen() % 4 == 0) { // a link that leads nowhere
            std::string F = Name();
            fs::create_symlink(FRoot / "nowhere", FRoot / F);
            FFiles.push_back(F);
        }
        if (FGen() % 4 == 0) { // a file another holder denies reading
            std::string F = FFiles[FGen() % FFiles.size()];
            int Fd = open((FRoot / F).c_str(), O_RDONLY | O_NONBLOCK);
            if (Fd >= 0 && flock(Fd, LOCK_EX | LOCK_NB) == 0)
                FHeld.push_back(Fd);
            else if (Fd >= 0)
                close(Fd);
        }
        if (Folders.size() > 1 && FGen() % 4 == 0) { // a folder without permissions
            FLocked = FRoot / Folders[1 + FGen() % (Folders.size() - 1)];
            fs::permissions(FLocked, fs::perms::none);
        }
        Observe();
    }
    void Release()
    {
        for (int Fd : FHeld)
            close(Fd);
        FHeld.clear();
        if (!FLocked.empty())
            fs::permissions(FLocked, fs::perms::owner_all);
        FLocked.clear();
    }

    // Adds the state every name has now (its bytes, through a link too) to what it has had.
    void Observe()
    {
        for (const std::string& F : FFiles) {
            struct stat St {};
            if (stat((FRoot / F).c_str(), &St) != 0 || !S_ISREG(St.st_mode))
                continue;
            int Fd = open((FRoot / F).c_str(), O_RDONLY | O_NONBLOCK);
            if (Fd < 0)
                continue;
            std::string S;
            char Buf[65536];
            for (ssize_t N; (N = read(Fd, Buf, sizeof Buf)) > 0;)
                S.append(Buf, static_cast<std::size_t>(N));
            close(Fd);
            FStates[F].insert(S);
        }
    }

    // Grows, shrinks, replaces or removes a file, or puts a link in its place.
    std::string Mutate(const fs::path& Scratch)
    {
        const std::string F = FFiles[FGen() % FFiles.size()];
        const fs::path P = FRoot / F;
        std::error_code Ec;
        if (!fs::is_regular_file(P, Ec))
            return "";
        std::string Done;
        switch (FGen() % 5) {
        case 0:
            std::ofstream(P, std::ios::binary | std::ios::app) << Bytes(1 + FGen() % 20000);
            Done = "grow ";
            break;
        case 1:
            fs::resize_file(P, fs::file_size(P, Ec) / 2, Ec);
            Done = "shrink ";
            break;
        case 2: {
            fs::path T = Scratch / ("new" + std::to_string(FNext++));
            Spill(T, Bytes(Size()));
            fs::rename(T, P, Ec);
            Done = "replace ";
            break;
        }
        case 3:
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

    const std::map<std::string, std::set<std::string>>& States() const { return FStates; }
    // The files there were to store when the backup began.
    std::set<std::string> Initial;

private:
    fs::path FRoot;
    std::mt19937 FGen;
    int FNext = 0;
    std::vector<std::string> FFiles;
    std::map<std::string, std::set<std::string>> FStates;
    std::vector<int> FHeld;
    fs::path FLocked;
};

std::string Printable(const std::string& S)
{
    std::string R;
    for (char C : S)
        R += static_cast<unsigned char>(C) < 32 ? "^" + std::to_string(C) : std::string(1, C);
    return R;
}

// Random trees, changed during the backup through its progress events: each stored file comes
// back as a state it had, under its own name; each file left out is named.
TEST(BackupProperty, ABackupReportedGoodRestoresEveryFileItStoredAndNamesTheRest)
{
    uitest::Start();
    const int N = Seeds(16);
    for (int Seed = 0; Seed < N; ++Seed) {
        SCOPED_TRACE("seed " + std::to_string(Seed));
        uitest::TempFolder Dir("backup-property");
        const fs::path Src = Dir.Path() / "src", Out = Dir.Path() / "out", Scratch = Dir.Path() / "scratch";
        fs::create_directories(Src);
        fs::create_directories(Scratch);
        TTree Tree(Src, static_cast<unsigned>(Seed));
        Tree.Make();
        for (const auto& [F, States] : Tree.States())
            Tree.Initial.insert(F);
        TBackupFile Backup(nullptr);
        std::vector<Integer> Errors;
        Backup.OnError = [&](TObject*, Integer Code, const AnsiString&) { Errors.push_back(Code); };
        std::vector<std::string> Steps;
        const unsigned Rate = 1 + Tree.Gen()() % 4;
        Backup.OnProgress = [&](TObject*, const AnsiString&, TPercentage, bool&) {
            if (Tree.Gen()() % Rate == 0)
                Steps.push_back(Tree.Mutate(Scratch));
        };
        Backup.SetCompressionLevel(static_cast<TCompressionLevel>(Tree.Gen()() % 4));
        TStringList List;
        List.Add((Src / "*").string() + " /s");
        bool Ok = false;
        {
            const TAsOwner Owner(Dir.Path());
            Ok = Backup.Backup(&List, (Dir.Path() / "a.bak").string());
        }
        Tree.Release();
        std::string Trace;
        for (const std::string& S : Steps)
            Trace += Printable(S) + "; ";
        SCOPED_TRACE("steps: " + Trace);
        // Which names failed, and which were left out without failing.
        std::map<std::string, TFileProblem> Named;
        bool Failed = false;
        for (const TFileReport& P : Backup.Problems()) {
            std::string Rel = fs::path(P.Name).lexically_relative(Src).string();
            Named[Rel] = P.Problem;
            Failed = Failed || P.Problem >= fpUnreadable;
        }
        EXPECT_EQ(!Failed, Ok);
        EXPECT_EQ(Ok ? std::vector<Integer>{} : std::vector<Integer>{1}, Errors);
        auto NamedWithin = [&](const std::string& F) {
            for (const auto& [Name, Problem] : Named)
                if (F == Name || (Problem == fpUnreadable && F.compare(0, Name.size() + 1, Name + "/") == 0))
                    return true;
            return false;
        };

        Errors.clear();
        Backup.OnProgress = nullptr;
        Backup.SetRestoreFullPath(true);
        EXPECT_TRUE(Backup.Restore((Dir.Path() / "a.bak").string(), Out.string()));
        EXPECT_TRUE(Errors.empty());
        const auto Restored = Files(Out / Src.relative_path());
        for (const auto& [F, Bytes] : Restored) {
            auto It = Tree.States().find(F);
            ASSERT_TRUE(It != Tree.States().end()) << "restored a file never there: " << Printable(F);
            auto Problem = Named.find(F);
            if (Problem != Named.end() && Problem->second >= fpUnreadable)
                continue; // named as changed or unreadable: what is there is no promise
            EXPECT_TRUE(It->second.count(Bytes)) << "restored no state it had: " << Printable(F);
        }
        std::string NamedText;
        for (const auto& [Name, Problem] : Named)
            NamedText += Printable(Name) + " (" + std::to_string(Problem) + "); ";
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
        std::vector<fs::path> Volumes{Archive};
        for (int V = 2; fs::exists(
                 Dir.Path() / ("set." + std::string(3 - std::to_string(V).size(), '0') + std::to_string(V)));
             ++V)
            Volumes.push_back(Dir.Path() /
                              ("set." + std::string(3 - std::to_string(V).size(), '0') + std::to_string(V)));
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

} // namespace backupproperty
