// Reproducers of faults found by trying the backup archive and the wildcard matcher from outside,
// through their public calls, as a user and as a hostile archive or tree would.

#include "controls/Backup.h"
#include "controls/tests/TestFiles.h"

#include "platform/forms/Forms.h"
#include "platform/rtl/Files.h"
#include "platform/testing/Commands.h"
#include "platform/testing/Harness.h"
#include "platform/testing/TempFolder.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace backupbreak {

namespace fs = std::filesystem;

using controlstests::Noise;
using controlstests::Slurp;
using controlstests::Spill;

// Every regular file below Folder by its relative name, with its contents and permission bits.
std::map<std::string, std::pair<std::string, unsigned>> Snapshot(const fs::path& Folder)
{
    std::map<std::string, std::pair<std::string, unsigned>> Files;
    if (!fs::exists(Folder))
        return Files;
    for (auto& E : fs::recursive_directory_iterator(Folder))
        if (E.is_regular_file()) {
            struct stat St {};
            stat(E.path().c_str(), &St);
            Files[fs::relative(E.path(), Folder).string()] = {Slurp(E.path().string()),
                                                              static_cast<unsigned>(St.st_mode & 07777)};
        }
    return Files;
}

// Sets the process's umask while it lives.
class TUmask {
public:
    explicit TUmask(mode_t Mask) : FOld(umask(Mask)) {}
    ~TUmask() { umask(FOld); }
    TUmask(const TUmask&) = delete;
    TUmask& operator=(const TUmask&) = delete;

private:
    mode_t FOld;
};

class BackupBreakTest : public ::testing::Test {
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

    uitest::TempFolder Dir{"backup-break"};
    TBackupFile* B = nullptr;
    std::vector<Integer> Errors;
};

// A file only its owner may read is given to everybody while the restore goes on, and stays so
// when the archive's tail cannot be read: the stored permission bits come only with the record
// after the last file.
TEST_F(BackupBreakTest, APrivateFileIsNeverOpenToOthersDuringOrAfterARestore)
{
    const TUmask Mask(022);
    Spill(Src() + "/a-secret.txt", "the key to everything");
    chmod((Src() + "/a-secret.txt").c_str(), 0600);
    Spill(Src() + "/b-big.bin", Noise(200000, 5));
    TStringList List;
    List.Add(Src() + "/a-secret.txt");
    List.Add(Src() + "/b-big.bin");
    const std::string Archive = Dir.File("p.bak");
    ASSERT_TRUE(B->Backup(&List, Archive));

    // While the next file is restored, the secret is already in place: its bits then.
    const std::string Secret = Out() + "/a-secret.txt";
    std::vector<unsigned> Seen;
    B->OnProgress = [&](TObject*, const AnsiString&, TPercentage, bool&) {
        struct stat St {};
        if (stat(Secret.c_str(), &St) == 0)
            Seen.push_back(St.st_mode & 0777);
    };
    ASSERT_TRUE(B->Restore(Archive, Out()));
    EXPECT_EQ(0600u, Snapshot(Out())["a-secret.txt"].second);
    ASSERT_FALSE(Seen.empty());
    unsigned Open = 0;
    for (unsigned Mode : Seen)
        Open |= Mode & 077;
    EXPECT_EQ(0u, Open) << "bits for others while the restore ran: " << std::oct << Open;

    // The archive cut in the middle of the big file: the restore fails, and a secret it put in
    // place is readable by everybody.
    B->OnProgress = nullptr;
    const std::string Whole = Slurp(Archive);
    const std::string Cut = Dir.File("cut.bak");
    Spill(Cut, Whole.substr(0, Whole.size() / 2));
    fs::remove_all(Out());
    EXPECT_FALSE(B->Restore(Cut, Out()));
    struct stat St {};
    if (stat(Secret.c_str(), &St) == 0)
        EXPECT_EQ(0u, St.st_mode & 077) << "left readable by others: " << std::oct << (St.st_mode & 0777);
}

// Between a full and an incremental backup a file is renamed, linked or copied (keeping its
// attributes, as a copy of a whole tree does) and the original name gets new contents. Restoring
// the full backup and then the incremental one should give every file as it is now, or name it;
// the moved or copied file is in neither, and its contents were written over by the restore.
TEST_F(BackupBreakTest, AFileRenamedOrCopiedBetweenBackupsIsRestoredOrNamed)
{
    struct TCase {
        const char* What;
        std::string Command; // run in the source folder
    };
    const std::vector<TCase> Cases{
        {"renamed", "mv report.txt report-old.txt"},
        {"hard-linked", "ln report.txt report-old.txt"},
        {"copied keeping its attributes", "cp -a report.txt report-old.txt"},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.What);
        fs::remove_all(Src());
        fs::remove_all(Out());
        Spill(Src() + "/report.txt", "the report of last year");
        if (!(FileGetAttr(Src() + "/report.txt") & faArchive))
            GTEST_SKIP() << "the file system keeps no archive flag";
        TStringList List;
        List.Add(Src() + "/* /s");
        B->SetBackupMode(bmAll);
        B->SetSetArchiveFlag(true);
        ASSERT_TRUE(B->Backup(&List, Dir.File("1.bak")));
        if (FileGetAttr(Src() + "/report.txt") & faArchive)
            GTEST_SKIP() << "the file system keeps no archive flag";

        // A cleared flag takes a change within 50 ms of the clearing for the clearing's own: the
        // change comes once the clock is well past that, whatever the grain of file times.
        struct stat Cleared {};
        ASSERT_EQ(0, stat((Src() + "/report.txt").c_str(), &Cleared));
        const long long Until = Cleared.st_ctim.tv_sec * 1000000000LL + Cleared.st_ctim.tv_nsec + 100000000LL;
        for (struct timespec Now{};
             clock_gettime(CLOCK_REALTIME, &Now) == 0 && Now.tv_sec * 1000000000LL + Now.tv_nsec < Until;) {
            const struct timespec Tick {
                0, 1000000
            };
            nanosleep(&Tick, nullptr);
        }
        ASSERT_EQ(0, std::system(("cd " + uitest::ShellQuote(Src()) + " && " + C.Command).c_str()));
        // The old name gets this year's report (a new file where the name was moved away).
        fs::remove(Src() + "/report.txt");
        Spill(Src() + "/report.txt", "the report of this year");

        B->SetBackupMode(bmIncremental);
        const bool Ok = B->Backup(&List, Dir.File("2.bak"));
        std::vector<std::string> Named;
        for (const TFileReport& R : B->Problems())
            Named.push_back(R.Name);

        B->SetRestoreFullPath(true);
        ASSERT_TRUE(B->Restore(Dir.File("1.bak"), Out()));
        ASSERT_TRUE(B->Restore(Dir.File("2.bak"), Out()));
        const auto Restored = Snapshot(fs::path(Out()) / Src().substr(1));
        EXPECT_EQ("the report of this year",
                  Restored.count("report.txt") ? Restored.at("report.txt").first : "");
        const bool Back = Restored.count("report-old.txt") != 0 &&
                          Restored.at("report-old.txt").first == "the report of last year";
        const bool NamedOld = std::find(Named.begin(), Named.end(), Src() + "/report-old.txt") != Named.end();
        EXPECT_TRUE(Back || NamedOld)
            << "report-old.txt is in no archive; the backups said " << (Ok ? "True" : "False");
    }
}

// A file the list names that is not there when the backup starts (deleted after it was picked)
// is in no archive: the backup names it and says False.
TEST_F(BackupBreakTest, ANamedFileGoneBeforeTheBackupIsNamed)
{
    Spill(Src() + "/there.txt", "here");
    TStringList List;
    List.Add(Src() + "/there.txt");
    List.Add(Src() + "/picked-then-deleted.txt");
    const bool Ok = B->Backup(&List, Dir.File("m.bak"));
    EXPECT_FALSE(Ok);
    ASSERT_EQ(1u, B->Problems().size()) << "backup said " << (Ok ? "True" : "False");
    EXPECT_EQ(Src() + "/picked-then-deleted.txt", B->Problems()[0].Name);
    EXPECT_EQ(fpMissing, B->Problems()[0].Problem);
}

// The identity list has one entry a file: a name holding a line break gives two.
TEST_F(BackupBreakTest, TheIdentityListHoldsOneEntryPerFileWhateverTheNames)
{
    Spill(Src() + "/plain.txt", "x");
    Spill(Src() + "/two\nlines.txt", "y");
    Spill(Src() + "/carriage\rreturn.txt", "z");
    TStringList List;
    List.Add(Src() + "/*.txt");
    B->SetSaveFileID(true);
    ASSERT_TRUE(B->Backup(&List, Dir.File("n.bak")));
    TStringList Ids;
    B->GetArchiveTitle(Dir.File("n.bak"), &Ids);
    EXPECT_EQ(3, B->FileCount());
    ASSERT_EQ(3, Ids.Count());
    // Each entry gives its file's name back whole, the others' as they are.
    std::vector<std::string> Names;
    for (Integer I = 0; I < Ids.Count(); ++I)
        Names.push_back(Ids.Strings(I).substr(0, Ids.Strings(I).rfind('\t')));
    std::sort(Names.begin(), Names.end());
    EXPECT_EQ((std::vector<std::string>{Src() + "/carriage\rreturn.txt", Src() + "/plain.txt",
                                        Src() + "/two\nlines.txt"}),
              Names);
}

// No volume grows past MaxSize: a title longer than a volume makes the first volume larger.
TEST_F(BackupBreakTest, NoVolumeGrowsPastMaxSizeWhateverTheTitle)
{
    Spill(Src() + "/a.txt", "a");
    TStringList List;
    List.Add(Src() + "/a.txt");
    fs::create_directories(Dir.File("t"));
    B->SetBackupTitle(std::string(30000, 'T'));
    B->SetMaxSize(20000);
    const bool Ok = B->Backup(&List, Dir.File("t/a.bak"));
    for (auto& E : fs::directory_iterator(Dir.File("t")))
        EXPECT_LE(fs::file_size(E.path()), 20000u)
            << E.path().filename() << ", backup said " << (Ok ? "True" : "False");
}

// A restore that waits for the next volume of a file it writes (the program may well end there:
// the user has no second disk) holds the first part of that file under the user's own name.
TEST_F(BackupBreakTest, NoHalfWrittenFileIsUnderItsNameWhileTheNextVolumeIsAwaited)
{
    const std::string Contents = Noise(100000, 8);
    Spill(Src() + "/big.bin", Contents);
    TStringList List;
    List.Add(Src() + "/big.bin");
    fs::create_directories(Dir.File("v"));
    B->SetMaxSize(40000);
    ASSERT_TRUE(B->Backup(&List, Dir.File("v/a.bak")));
    std::vector<std::uintmax_t> Seen;
    B->OnNeedDisk = [&](TObject*, Word, bool&) {
        std::error_code Ec;
        if (fs::exists(Out() + "/big.bin", Ec))
            Seen.push_back(fs::file_size(Out() + "/big.bin", Ec));
    };
    ASSERT_TRUE(B->Restore(Dir.File("v/a.bak"), Out()));
    EXPECT_EQ(Contents, Slurp(Out() + "/big.bin"));
    for (std::uintmax_t Size : Seen)
        EXPECT_EQ(Contents.size(), Size) << "a part of the file under its name while a disk was asked for";
}

// Restoring without overwriting keeps what is in the target: a link there that leads nowhere
// (to a disk not mounted now) is replaced by the restored file.
TEST_F(BackupBreakTest, RestoringWithoutOverwritingKeepsALinkThatLeadsNowhere)
{
    Spill(Src() + "/a.txt", "from the archive");
    TStringList List;
    List.Add(Src() + "/a.txt");
    ASSERT_TRUE(B->Backup(&List, Dir.File("x.bak")));
    fs::create_directories(Out());
    fs::create_symlink("/media/unmounted/a.txt", Out() + "/a.txt");
    B->SetRestoreMode(rmNoOverwrite);
    B->Restore(Dir.File("x.bak"), Out());
    EXPECT_TRUE(fs::is_symlink(Out() + "/a.txt")) << "the link was written over";
}

// A file another opener holds denying others writing (the platform's share modes, as a program
// keeps its data file) is replaced under it: the restore says True, and what the holder writes
// afterwards goes to a file no name leads to any more.
TEST_F(BackupBreakTest, AFileHeldDenyingWritingIsNotReplacedUnderItsHolder)
{
    Spill(Src() + "/db.dat", "archived state");
    TStringList List;
    List.Add(Src() + "/db.dat");
    ASSERT_TRUE(B->Backup(&List, Dir.File("x.bak")));
    Spill(Out() + "/db.dat", "live state");
    const Integer Held = FileOpen(Out() + "/db.dat", fmOpenReadWrite | fmShareExclusive);
    ASSERT_GE(Held, 0);
    const bool Ok = B->Restore(Dir.File("x.bak"), Out());
    FileSeek(Held, 0, 2);
    FileWrite(Held, " and more", 9);
    FileClose(Held);
    const std::string Now = Slurp(Out() + "/db.dat");
    EXPECT_EQ("live state and more", Now) << "restore said " << (Ok ? "True" : "False");
    if (Now != "live state and more")
        EXPECT_FALSE(Ok);
}

} // namespace backupbreak
