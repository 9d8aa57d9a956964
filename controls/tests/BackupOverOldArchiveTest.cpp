// A backup made again under the name of the last one: until the new archive is complete, the old
// one is the person's only backup.

#include "controls/Backup.h"

#include "platform/forms/Forms.h"
#include "platform/testing/Harness.h"
#include "platform/testing/TempFolder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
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

// A backup that fails half way because the disk fills up, over the archive of the last backup,
// leaves that archive as it was, so that it still restores what it held.
TEST(BackupOverOldArchive, ABackupTheDiskCannotHoldLeavesTheLastArchiveWhole)
{
    uitest::Start();
    const uitest::TempFolder Dir{"backup-over"};
    const std::string Src = Dir.File("src"), Archive = Dir.File("week.bak");
    Put(Src + "/prizes.txt", "the prizes of last week");
    TBackupFile* B = New<TBackupFile>(nullptr);
    B->OnError = [](TObject*, Integer, const AnsiString&) {};
    TStringList List;
    List.Add(Src + "/*.*");
    ASSERT_TRUE(B->Backup(&List, Archive));
    const std::string Last = ReadAll(Archive);
    ASSERT_FALSE(Last.empty());

    Put(Src + "/photos.bin", Noise(100000));
    rlimit Old{};
    ::getrlimit(RLIMIT_FSIZE, &Old);
    const auto Handler = std::signal(SIGXFSZ, SIG_IGN);
    const rlimit Full{20000, Old.rlim_max};
    ::setrlimit(RLIMIT_FSIZE, &Full);
    const bool Done = B->Backup(&List, Archive);
    ::setrlimit(RLIMIT_FSIZE, &Old);
    std::signal(SIGXFSZ, Handler);
    EXPECT_FALSE(Done);
    const std::string Now = ReadAll(Archive);
    EXPECT_TRUE(Now == Last) << "the last backup's archive is not as it was: " << Last.size()
                             << " bytes before, " << Now.size() << " now";
    B->Free();
}

} // namespace backupoveroldarchive
