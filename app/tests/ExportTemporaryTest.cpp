// The file an export writes beside its target under a temporary name, watched at the system's
// door: deletes of it refused as a folder may refuse them, and its mode looked at the moment it
// is renamed over the target.

#include "AppTestSupport.h"

#include "app/PrintPreviewForm.h"
#include "platform/servers/Servers.h"
#include "platform/testing/DialogScript.h"
#include "platform/testing/FileContents.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// Set by a test while the hooks below are not armed (the program's other threads may delete
// and rename too): the folder and target name whose export temporaries (".<name>.XXXXXX.tmp")
// may not be deleted when RefuseDeletes is set, and the target whose rename into place is
// watched.
std::atomic<bool> Armed{false};
bool RefuseDeletes = false;
std::string Folder, TargetName, WatchedTarget;
// The permission bits of each file a writer renamed to the temporary's name, and of the file
// renamed over WatchedTarget, just before it was renamed.
std::vector<mode_t> TemporaryModes, ModesBeforeRename;

bool IsTemporaryOfTarget(const char* Path)
{
    const std::string P = Path;
    const std::string Start = Folder + "/." + TargetName + ".";
    return P.size() == Start.size() + 10 && P.compare(0, Start.size(), Start) == 0 &&
           P.compare(P.size() - 4, 4, ".tmp") == 0;
}

} // namespace

// The program's deletes and renames (the platform's and the file replacement's) come here; what
// no test watches goes to the system unchanged.
extern "C" int unlink(const char* Path)
{
    if (Armed && RefuseDeletes && IsTemporaryOfTarget(Path)) {
        errno = EPERM;
        return -1;
    }
    return static_cast<int>(::syscall(SYS_unlinkat, AT_FDCWD, Path, 0));
}

namespace {

// The name To has from the folder Dir, as the rename sees it.
std::string PathAt(int Dir, const char* To)
{
    if (Dir == AT_FDCWD || To[0] == '/')
        return To;
    char Buf[4096];
    const ssize_t N = ::readlink(("/proc/self/fd/" + std::to_string(Dir)).c_str(), Buf, sizeof Buf);
    return N > 0 ? std::string(Buf, size_t(N)) + "/" + To : To;
}

void NoteRename(int FromDir, const char* From, int ToDir, const char* To)
{
    struct stat Before {};
    if (Armed && !WatchedTarget.empty() && ::fstatat(FromDir, From, &Before, AT_SYMLINK_NOFOLLOW) == 0) {
        const std::string ToPath = PathAt(ToDir, To);
        if (WatchedTarget == ToPath)
            ModesBeforeRename.push_back(Before.st_mode & 07777);
        else if (IsTemporaryOfTarget(ToPath.c_str()))
            TemporaryModes.push_back(Before.st_mode & 07777);
    }
}

} // namespace

extern "C" int rename(const char* From, const char* To)
{
    NoteRename(AT_FDCWD, From, AT_FDCWD, To);
    return static_cast<int>(::syscall(SYS_renameat, AT_FDCWD, From, AT_FDCWD, To));
}

extern "C" int unlinkat(int Dir, const char* Path, int Flags)
{
    if (Armed && RefuseDeletes && IsTemporaryOfTarget(PathAt(Dir, Path).c_str())) {
        errno = EPERM;
        return -1;
    }
    return static_cast<int>(::syscall(SYS_unlinkat, Dir, Path, Flags));
}

extern "C" int renameat(int FromDir, const char* From, int ToDir, const char* To)
{
    NoteRename(FromDir, From, ToDir, To);
    return static_cast<int>(::syscall(SYS_renameat, FromDir, From, ToDir, To));
}

namespace {

class ExportTemporary : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        Folder = (std::filesystem::current_path() / "exports").string();
        std::filesystem::create_directories(Folder);
        OldMask = ::umask(022);
        RegisterPlatformOleServers(); // as the program does at start
    }
    void TearDown() override
    {
        Armed = false;
        RefuseDeletes = false;
        WatchedTarget.clear();
        ModesBeforeRename.clear();
        TemporaryModes.clear();
        ::umask(OldMask);
        for (const char* Server :
             {"Microsoft.XMLDOM", "Word.Application", "ADODB.Connection", "ADODB.RecordSet"})
            UnregisterOleServer(Server);
        AppTest::TearDown();
    }

    // The print window over a list of three prizes (row 0 the header) in two columns.
    TPrintPreviewForm* Make()
    {
        auto* F = New<TPrintPreviewForm>(Application);
        auto* G = New<TStringGrid>(F);
        G->SetColCount(2);
        G->SetRowCount(4);
        G->SetFixedCols(0);
        G->SetFixedRows(1);
        for (Integer C = 0; C < 2; ++C)
            G->SetColWidths(C, 200);
        for (Integer R = 0; R < 4; ++R) {
            G->SetCells(0, R, R == 0 ? "Name" : "Prize " + IntToStr(R));
            G->SetCells(1, R, IntToStr(R));
        }
        F->addGridPages(50, 150, G, -1);
        return F;
    }

    // Exports F's list to Target, every question answered Yes; the messages shown, in order.
    std::vector<AnsiString> Export(TPrintPreviewForm* F, const std::string& Target)
    {
        uitest::AnswerSaveDialog(Target);
        return AnsweredAll([F] { F->exportButton->Click(); });
    }

    static bool Reported(const std::vector<AnsiString>& Said)
    {
        for (const AnsiString& S : Said)
            if (S.find("records have been exported") != AnsiString::npos)
                return true;
        return false;
    }

    mode_t OldMask = 0;
};

} // namespace

// A folder may refuse to delete the empty file that reserves the temporary's name (the
// spreadsheet writer is to make the file under that name): the export then writes the
// spreadsheet all the same, or fails with the person's file as it was. Never is another kind of
// file written under the xls name and reported as exported.
TEST_F(ExportTemporary, AnXlsExportWhoseTemporaryCannotBeDeletedWritesNoOtherKind)
{
    TOwned<TPrintPreviewForm> F(Make());
    const std::string Signature("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    for (const bool Existed : {false, true}) {
        SCOPED_TRACE(Existed ? "over a file" : "a new file");
        TargetName = "prizes.xls";
        const std::string Target = Folder + "/" + TargetName;
        if (Existed)
            uitest::WriteWholeFile(Target, "the person's old file");
        RefuseDeletes = true;
        Armed = true;
        const std::vector<AnsiString> Said = Export(F.get(), Target);
        Armed = false;
        const std::string Now = uitest::ReadWholeFile(Target);
        if (Reported(Said)) {
            EXPECT_EQ(Now.substr(0, 8), Signature)
                << "reported as exported, but no spreadsheet: " << Now.substr(0, 40);
        } else {
            EXPECT_FALSE(Said.empty()) << "failed without a word";
            EXPECT_EQ(Now, Existed ? "the person's old file" : "") << "the person's file changed";
        }
        std::filesystem::remove(Target);
    }
}

// Until it is renamed over the target, the temporary is the person's alone, whatever the writer
// of its kind: another user who opens it meanwhile would keep reading what the person exported.
// Renamed, it has the mode of the file it replaced, or what a new file gets there (the umask).
TEST_F(ExportTemporary, TheTemporaryIsTheOwnersAloneUntilItTakesTheTargetsMode)
{
    TOwned<TPrintPreviewForm> F(Make());
    for (const char* Ending : {"xls", "csv", "htm", "doc"}) {
        for (const mode_t Old : {mode_t(0), mode_t(0600), mode_t(0640)}) {
            SCOPED_TRACE(std::string(Ending) +
                         (Old ? " over a file of mode 0" + std::to_string(Old >> 6) +
                                    std::to_string((Old >> 3) & 7) + std::to_string(Old & 7)
                              : " to a new file"));
            TargetName = std::string("prizes.") + Ending;
            WatchedTarget = Folder + "/" + TargetName;
            if (Old) {
                uitest::WriteWholeFile(WatchedTarget, "old");
                ASSERT_EQ(::chmod(WatchedTarget.c_str(), Old), 0);
            }
            ModesBeforeRename.clear();
            TemporaryModes.clear();
            Armed = true;
            const std::vector<AnsiString> Said = Export(F.get(), WatchedTarget);
            Armed = false;
            ASSERT_TRUE(Reported(Said)) << "not exported";
            ASSERT_EQ(ModesBeforeRename.size(), 1u) << "not renamed into place once";
            for (const mode_t Mode : TemporaryModes)
                EXPECT_EQ(Mode & 077, 0u)
                    << "others could open the temporary before it was renamed: mode 0" << std::oct << Mode;
            struct stat After {};
            ASSERT_EQ(::stat(WatchedTarget.c_str(), &After), 0);
            EXPECT_EQ(After.st_mode & 07777, Old ? Old : mode_t(0644)) << std::oct << (After.st_mode & 07777);
            EXPECT_EQ(ModesBeforeRename[0], After.st_mode & 07777);
            std::filesystem::remove(WatchedTarget);
        }
    }
}
