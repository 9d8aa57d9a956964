// A backup made again under the name of the last one: until the new archive is complete, the old
// one is the person's only backup.

#include "controls/Backup.h"

#include "platform/forms/Forms.h"
#include "platform/testing/Harness.h"
#include "platform/testing/TempFolder.h"

#include <gtest/gtest.h>

#include <cctype>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <set>
#include <string>

#include <sys/resource.h>

namespace backupoveroldarchive {

namespace fs = std::filesystem;

std::string ReadAll(const std::string& Name)
{
    std::ifstream In(Name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(In), {});
}

void Put(const std::string& Name, const std::string& Contents)
{
    fs::create_directories(fs::path(Name).parent_path());
    std::ofstream(Name, std::ios::binary | std::ios::trunc) << Contents;
}

std::string Noise(std::size_t N)
{
    std::mt19937 Gen(11);
    std::string S(N, '\0');
    for (char& C : S)
        C = static_cast<char>(Gen());
    return S;
}

std::set<std::string> Entries(const std::string& Folder)
{
    std::set<std::string> Found;
    for (const fs::directory_entry& E : fs::directory_iterator(Folder))
        Found.insert(E.path().filename().string());
    return Found;
}

// A backup made again under the name of the last one, in one volume or in several, that fails
// half way because the disk fills up leaves the last archive as it was, so that it still restores
// what it held, and nothing beside it; one that does not fail replaces it with the new archive
// (every volume of it) and leaves nothing beside it either.
TEST(BackupOverOldArchive, ABackupTheDiskCannotHoldLeavesTheLastArchiveWhole)
{
    uitest::Start();
    struct TCase {
        const char* Name;
        Integer MaxSize; // of a volume; 0 for one volume
        rlim_t DiskRoom; // what a file may grow to; 0 for no limit
        bool Fails;
    };
    const TCase Cases[] = {
        {"one volume, the disk full", 0, 20000, true},
        {"volumes, the disk full in the first", 60000, 20000, true},
        {"one volume", 0, 0, false},
        {"volumes", 60000, 0, false},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        const uitest::TempFolder Dir{"backup-over"};
        const std::string Src = Dir.File("src"), Store = Dir.File("store"), Archive = Store + "/week.bak";
        Put(Src + "/prizes.txt", "the prizes of last week");
        fs::create_directories(Store);
        TBackupFile* B = New<TBackupFile>(nullptr);
        B->OnError = [](TObject*, Integer, const AnsiString&) {};
        B->OnNeedDisk = [](TObject*, Word, bool&) {}; // every volume in the same folder
        TStringList List;
        List.Add(Src + "/*.*");
        ASSERT_TRUE(B->Backup(&List, Archive));
        const std::string Last = ReadAll(Archive);
        ASSERT_FALSE(Last.empty());

        Put(Src + "/photos.bin", Noise(100000));
        B->SetMaxSize(C.MaxSize);
        rlimit Old{};
        ::getrlimit(RLIMIT_FSIZE, &Old);
        const auto Handler = std::signal(SIGXFSZ, SIG_IGN);
        const rlimit Full{C.DiskRoom ? C.DiskRoom : Old.rlim_cur, Old.rlim_max};
        ::setrlimit(RLIMIT_FSIZE, &Full);
        const bool Done = B->Backup(&List, Archive);
        ::setrlimit(RLIMIT_FSIZE, &Old);
        std::signal(SIGXFSZ, Handler);
        EXPECT_EQ(Done, !C.Fails);
        if (C.Fails) {
            const std::string Now = ReadAll(Archive);
            EXPECT_TRUE(Now == Last) << "the last backup's archive is not as it was: " << Last.size()
                                     << " bytes before, " << Now.size() << " now";
            EXPECT_EQ(Entries(Store), std::set<std::string>{"week.bak"});
        } else {
            std::set<std::string> Volumes = Entries(Store);
            EXPECT_EQ(Volumes.count("week.bak"), 1u);
            for (const std::string& V : Volumes)
                EXPECT_TRUE(V == "week.bak" || (V.size() == 8 && V.compare(0, 5, "week.") == 0 &&
                                                std::isdigit(static_cast<unsigned char>(V[5]))))
                    << "left beside the archive: " << V;
            EXPECT_EQ(Volumes.size() > 1, C.MaxSize != 0) << "volumes as asked";
            ASSERT_TRUE(B->Restore(Archive, Dir.File("back")));
            EXPECT_EQ(ReadAll(Dir.File("back") + "/photos.bin"), Noise(100000));
        }
        B->Free();
    }
}

} // namespace backupoveroldarchive
