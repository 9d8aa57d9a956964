// The backup archive tried from outside, through its public calls: folders that can be listed
// but not entered, archive names that look like volumes, and a backup to a stream that can only
// be written forward.

#include "controls/Backup.h"
#include "controls/tests/AsOwner.h"
#include "controls/tests/TestFiles.h"

#include "platform/forms/Forms.h"
#include "platform/rtl/Files.h"
#include "platform/testing/Harness.h"
#include "platform/testing/TempFolder.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace backupedgeprobe {

namespace fs = std::filesystem;
using controlstests::TAsOwner;

using controlstests::Noise;
using controlstests::Slurp;
using controlstests::Spill;

// Every regular file below Folder by its relative name, with its contents.
std::map<std::string, std::string> Snapshot(const fs::path& Folder)
{
    std::map<std::string, std::string> Files;
    if (!fs::exists(Folder))
        return Files;
    for (auto& E : fs::recursive_directory_iterator(Folder))
        if (E.is_regular_file())
            Files[fs::relative(E.path(), Folder).string()] = Slurp(E.path().string());
    return Files;
}

class BackupEdgeProbeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        uitest::Start();
        B = New<TBackupFile>(nullptr);
        B->OnError = [this](TObject*, Integer Code, const AnsiString&) { Errors.push_back(Code); };
        B->OnNeedDisk = [](TObject*, Word, bool&) {};
    }
    void TearDown() override { B->Free(); }

    std::string Src() const { return Dir.File("src"); }
    std::string Out() const { return Dir.File("out"); }
    std::string Said(bool Ok) const
    {
        std::string S = Ok ? "backup said True" : "backup said False";
        for (const TFileReport& R : B->Problems())
            S += "; named " + R.Name + " (" + std::to_string(R.Problem) + ")";
        return S;
    }
    bool Named(const std::string& Name) const
    {
        return std::any_of(B->Problems().begin(), B->Problems().end(),
                           [&](const TFileReport& R) { return R.Name == Name; });
    }

    uitest::TempFolder Dir{"backup-edge-probe"};
    TBackupFile* B = nullptr;
    std::vector<Integer> Errors;
};

// A folder its reader may list but not enter (read permission without search permission): its
// files can be neither examined nor opened. Whatever the list's form, each such file is either
// in the archive or named, and the backup does not answer True without it.
TEST_F(BackupEdgeProbeTest, FilesOfAFolderThatCanBeListedButNotEnteredAreNamed)
{
    struct TCase {
        const char* What;
        std::vector<std::string> List; // relative to the source folder
    };
    const std::vector<TCase> Cases{
        {"a wildcard in the folder", {"/listonly/*"}},
        {"a pattern for every folder below", {"/* /s"}},
        {"an exact name", {"/listonly/kept.txt"}},
        {"a name of another case", {"/listonly/KEPT.TXT"}},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.What);
        fs::remove_all(Src());
        Spill(Src() + "/plain.txt", "readable");
        Spill(Src() + "/listonly/kept.txt", "in a folder that cannot be entered");
        chmod((Src() + "/listonly").c_str(), 0444);
        TStringList List;
        for (const std::string& Entry : C.List)
            List.Add(Src() + Entry);
        List.Add(Src() + "/plain.txt");
        bool Ok = false;
        {
            const TAsOwner Owner(Dir.Path());
            Ok = B->Backup(&List, Dir.File("l.bak"));
        }
        chmod((Src() + "/listonly").c_str(), 0755);
        const bool Reported = Named(Src() + "/listonly/kept.txt") || Named(Src() + "/listonly") ||
                              Named(Src() + "/listonly/KEPT.TXT");
        EXPECT_TRUE(Reported) << "the file in the folder is neither stored nor named; " << Said(Ok);
        EXPECT_FALSE(Ok) << Said(Ok);
    }
}

// A volume set whose first volume's name ends like a later volume's (".002", ".003"): that
// volume would be written over the first one, so the backup refuses it; a True means a set that
// restores.
TEST_F(BackupEdgeProbeTest, AnArchiveNamedLikeAVolumeRestoresOrIsRefused)
{
    const std::string Big = Noise(150000, 11);
    Spill(Src() + "/big.bin", Big);
    Spill(Src() + "/small.txt", "small");
    const std::vector<std::string> Names{"week.002", "week.003", "week.001"};
    for (const std::string& Name : Names) {
        SCOPED_TRACE(Name);
        const std::string Folder = Dir.File("set-" + Name);
        fs::create_directories(Folder);
        fs::remove_all(Out());
        TStringList List;
        List.Add(Src() + "/*");
        B->SetMaxSize(40000);
        const bool Ok = B->Backup(&List, Folder + "/" + Name);
        if (!Ok)
            continue; // refused: nothing promised
        B->SetRestoreFullPath(false);
        bool Restored = false;
        try {
            Restored = B->Restore(Folder + "/" + Name, Out());
        } catch (const EBackupError& E) {
            ADD_FAILURE() << "the first volume is no archive: " << E.Message();
        }
        EXPECT_TRUE(Restored) << "a set the backup called good does not restore";
        const auto Files = Snapshot(Out());
        EXPECT_EQ(2u, Files.size());
        EXPECT_TRUE(Files.count("big.bin") && Files.at("big.bin") == Big) << "big.bin lost";
    }
}

// A stream that goes only forward, as a network upload does: it refuses to go back.
class TForwardStream : public TMemoryStream {
public:
    Int64 Seek(Int64 Offset, TSeekOrigin Origin) override
    {
        const Int64 Here = TMemoryStream::Seek(0, soCurrent);
        const Int64 Target = Origin == soBeginning ? Offset
                             : Origin == soCurrent ? Here + Offset
                                                   : Size() + Offset;
        if (Target != Here)
            throw EStreamError("the stream goes only forward");
        return Here;
    }
};

// A file that grows between the listing and its reading makes the header's total wrong, which a
// backup puts right at the end by going back to the header. A stream that cannot go back (a
// pipe, an upload) keeps the wrong header: the backup answers False and clears no archive flag,
// so the next incremental backup takes the files again.
TEST_F(BackupEdgeProbeTest, ABackupToAStreamThatCannotGoBackIsGoodOrKeepsTheFlags)
{
    const std::string Grown = "grown between the listing and the reading; " + Noise(3000, 4);
    for (const bool Pipe : {true, false}) {
        SCOPED_TRACE(Pipe ? "into a pipe" : "into a stream that refuses to go back");
        fs::remove_all(Src());
        fs::remove_all(Out());
        Spill(Src() + "/grows.txt", "short");
        Spill(Src() + "/other.txt", "other");
        if (!(FileGetAttr(Src() + "/grows.txt") & faArchive))
            GTEST_SKIP() << "the file system keeps no archive flag";
        TStringList List;
        List.Add(Src() + "/*");
        B->SetBackupMode(bmAll);
        B->SetSetArchiveFlag(true);
        // The first report comes once the list is made, before any file is read.
        bool Listed = false;
        B->OnProgress = [&](TObject*, const AnsiString&, TPercentage, bool&) {
            if (!Listed)
                Spill(Src() + "/grows.txt", Grown);
            Listed = true;
        };
        TMemoryStream Archive;
        bool Ok = false;
        if (Pipe) {
            int Ends[2];
            ASSERT_EQ(0, pipe(Ends));
            ASSERT_GE(fcntl(Ends[1], F_SETPIPE_SZ, 1 << 20), 1 << 16);
            {
                THandleStream Sink(Ends[1]);
                Ok = B->BackupToStream(&List, &Sink);
            }
            close(Ends[1]);
            char Buffer[4096];
            for (ssize_t N; (N = read(Ends[0], Buffer, sizeof Buffer)) > 0;)
                Archive.WriteBuffer(Buffer, static_cast<Integer>(N));
            close(Ends[0]);
        } else {
            TForwardStream Sink;
            Ok = B->BackupToStream(&List, &Sink);
            Archive.WriteBuffer(Sink.Memory(), static_cast<Integer>(Sink.Size()));
        }
        B->OnProgress = nullptr;
        ASSERT_TRUE(Listed);
        if (Ok) {
            Archive.SetPosition(0);
            B->SetRestoreFullPath(false);
            EXPECT_TRUE(B->RestoreFromStream(&Archive, Out()))
                << "a backup said True for an archive that does not restore";
            const auto Files = Snapshot(Out());
            EXPECT_TRUE(Files.count("grows.txt") && Files.at("grows.txt") == Grown)
                << "grows.txt is not restored";
        } else {
            EXPECT_TRUE(FileGetAttr(Src() + "/grows.txt") & faArchive)
                << "the backup failed, yet the flag of a file of it is cleared";
            EXPECT_TRUE(FileGetAttr(Src() + "/other.txt") & faArchive)
                << "the backup failed, yet the flag of a file of it is cleared";
        }
    }
}

} // namespace backupedgeprobe

// The restore's dating of files, with the time zone changing between restores.
#include <cstdlib>
#include <optional>

namespace backuprestoredateprobe {

namespace fs = std::filesystem;

using controlstests::Spill;

time_t ModifiedAt(const std::string& Name)
{
    struct stat St {};
    return stat(Name.c_str(), &St) == 0 ? St.st_mtime : -1;
}

void SetModifiedAt(const std::string& Name, time_t When)
{
    const struct timespec Times[2] = {{When, 0}, {When, 0}};
    utimensat(AT_FDCWD, Name.c_str(), Times, 0);
}

// Sets the time zone for its life, and puts the one before back.
class TZone {
public:
    explicit TZone(const char* Zone)
    {
        if (const char* Was = std::getenv("TZ"))
            FWas = Was;
        setenv("TZ", Zone, 1);
        tzset();
    }
    ~TZone()
    {
        if (FWas)
            setenv("TZ", FWas->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    TZone(const TZone&) = delete;
    TZone& operator=(const TZone&) = delete;

private:
    std::optional<std::string> FWas;
};

class BackupRestoreDateProbeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        uitest::Start();
        B = New<TBackupFile>(nullptr);
        B->OnError = [this](TObject*, Integer Code, const AnsiString&) { Errors.push_back(Code); };
        B->OnNeedDisk = [](TObject*, Word, bool&) {};
    }
    void TearDown() override { B->Free(); }

    std::string Src() const { return Dir.File("src"); }

    uitest::TempFolder Dir{"backup-restore-date-probe"};
    TBackupFile* B = nullptr;
    std::vector<Integer> Errors;
};

// A file's stored date is the local time of the zone it was backed up in; restored in that same
// zone it gets its own time back, whatever zone an earlier restore in the same program ran in.
TEST_F(BackupRestoreDateProbeTest, ARestoreDatesFilesInTheZoneItRunsIn)
{
    const time_t When = 1592222410; // 2020-06-15 12:00:10 UTC, an even second
    Spill(Src() + "/dated.txt", "dated");
    SetModifiedAt(Src() + "/dated.txt", When);
    TStringList List;
    List.Add(Src() + "/dated.txt");
    B->SetRestoreFullPath(false);
    {
        const TZone Zone("UTC0");
        ASSERT_TRUE(B->Backup(&List, Dir.File("d.bak")));
    }
    struct TCase {
        const char* Zone;
        long Ahead; // seconds the zone is ahead of UTC
    };
    const std::vector<TCase> Cases{{"UTC0", 0}, {"JST-9", 9 * 3600}, {"UTC0", 0}, {"EST5", -5 * 3600}};
    int Run = 0;
    for (const TCase& C : Cases) {
        SCOPED_TRACE(std::string("restored in ") + C.Zone + " after " + std::to_string(Run) + " restores");
        const TZone Zone(C.Zone);
        const std::string Out = Dir.File("out" + std::to_string(Run++));
        ASSERT_TRUE(B->Restore(Dir.File("d.bak"), Out));
        EXPECT_EQ(When - C.Ahead, ModifiedAt(Out + "/dated.txt"));
    }
}

} // namespace backuprestoredateprobe

namespace backuprestoredateprobe {

// A zone set through TZ may change its clocks at any second, not only on a whole minute. Each
// file backed up and restored in such a zone gets back its own time: near a change whose minute
// begins in the skipped or the repeated hour, and far from any change.
TEST_F(BackupRestoreDateProbeTest, FilesNearAClockChangeOffTheMinuteKeepTheirTime)
{
    // One hour ahead in summer, from the last Sunday of March to the last of October, each
    // change half a minute after the hour.
    const TZone Zone("AAA0BBB,M3.5.0/2:00:30,M10.5.0/2:00:30");
    struct tm Spring {};
    Spring.tm_year = 120;
    Spring.tm_mon = 2;
    Spring.tm_mday = 29;
    Spring.tm_hour = 2;
    Spring.tm_sec = 30;
    const time_t SpringChange = timegm(&Spring); // 2020-03-29 02:00:30 local winter time
    struct tm Autumn {};
    Autumn.tm_year = 120;
    Autumn.tm_mon = 9;
    Autumn.tm_mday = 25;
    Autumn.tm_hour = 1;
    Autumn.tm_sec = 30;
    const time_t AutumnChange = timegm(&Autumn); // 2020-10-25 02:00:30 local summer time
    struct TCase {
        const char* What;
        time_t When;
    };
    const std::vector<TCase> Cases{
        {"20 s after the spring change (03:00:50, its minute starts in the skipped hour)", SpringChange + 20},
        {"40 s after the spring change", SpringChange + 40},
        {"an hour and 20 s after the autumn change (02:00:50, its minute starts in summer time)",
         AutumnChange + 3600 + 20},
        {"midsummer", SpringChange + 90 * 86400},
    };
    TStringList List;
    for (std::size_t I = 0; I < Cases.size(); ++I) {
        const std::string Name = Src() + "/f" + std::to_string(I) + ".txt";
        Spill(Name, Cases[I].What);
        SetModifiedAt(Name, Cases[I].When);
        List.Add(Name);
    }
    B->SetRestoreFullPath(false);
    ASSERT_TRUE(B->Backup(&List, Dir.File("c.bak")));
    ASSERT_TRUE(B->Restore(Dir.File("c.bak"), Dir.File("out")));
    for (std::size_t I = 0; I < Cases.size(); ++I) {
        SCOPED_TRACE(Cases[I].What);
        const std::string Name = "/f" + std::to_string(I) + ".txt";
        struct tm Local {};
        const time_t Back = ModifiedAt(Dir.File("out") + Name);
        localtime_r(&Back, &Local);
        EXPECT_EQ(Cases[I].When, Back) << "restored as local " << Local.tm_hour << ":" << Local.tm_min << ":"
                                       << Local.tm_sec << (Local.tm_isdst ? " summer" : " winter");
    }
}

} // namespace backuprestoredateprobe
