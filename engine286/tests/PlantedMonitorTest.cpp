// The monitor a database is opened through lives in the machine's shared-memory folder, which
// every user may write, under a name any user who can look at the database file can tell (its
// device and inode). A file put there first by another user, for a database only its owner may
// read, is no monitor of the owner's: the owner's database opens all the same, and that user
// never gets a hand in it.
#include "TestSupport.h"

#include "engine286/Monitor.h"
#include "platform/os/ProcessLocks.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string plantedReport;

void collectPlanted(int, const char* msg, int)
{
    plantedReport = msg ? msg : "";
}

// The monitor's name for the database file at Path, where the engine keeps it.
std::string monitorNameOf(const std::string& Path)
{
    struct stat st {};
    if (::stat(Path.c_str(), &st) != 0)
        return {};
    struct stat shm {};
    const std::string folder =
        ::stat("/dev/shm", &shm) == 0 && S_ISDIR(shm.st_mode) && ::access("/dev/shm", W_OK) == 0 ? "/dev/shm"
                                                                                                 : "/tmp";
    char name[96];
    std::snprintf(name, sizeof name, "/engine286-%llx-%llx.dm", (unsigned long long)st.st_dev,
                  (unsigned long long)st.st_ino);
    return folder + name;
}

} // namespace

TEST(PlantedMonitor, AFileAnotherUserPutUnderTheMonitorsNameIsNotUsed)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "the other user's file is made by root";
    constexpr uid_t Other = 40301;
    TempDir dir;
    const std::string path = dir.File("private.fdb"), name = dir.File("private");
    {
        dbDatabase db;
        ASSERT_TRUE(db.open(name.c_str(), path.c_str()));
        insertText(db, createTable(db, "T"), "mine");
        db.commit();
        db.close();
    }
    ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
    const std::string monitor = monitorNameOf(path);
    ASSERT_FALSE(monitor.empty());
    ASSERT_NE(::access(monitor.c_str(), F_OK), 0) << "a monitor is left from the database's own use";

    // The other user's file, kept open by that user's program with a lock on it as every user of
    // a monitor keeps.
    const int planted = ::open(monitor.c_str(), O_RDWR | O_CREAT | O_EXCL, 0666);
    ASSERT_GE(planted, 0);
    struct Removed {
        std::string name;
        int fd;
        ~Removed()
        {
            ::close(fd);
            ::unlink(name.c_str());
        }
    } cleanup{monitor, planted};
    ASSERT_EQ(::fchmod(planted, 0666), 0);
    ASSERT_EQ(::fchown(planted, Other, Other), 0);
    ASSERT_EQ(::ftruncate(planted, 1 << 20), 0);
    os::ByteRangeLock held(planted);
    ASSERT_EQ(held.lock(dbLockUsers, os::ByteRangeLock::Shared), 0);

    dbDatabase db;
    db.setErrorHandler(collectPlanted);
    const bool opened = db.open(name.c_str(), path.c_str());
    EXPECT_TRUE(opened) << "refused: " << plantedReport;
    if (!opened)
        return;
    struct stat plantedNow {};
    ASSERT_EQ(::fstat(planted, &plantedNow), 0);
    EXPECT_EQ(plantedNow.st_uid, Other);
    EXPECT_EQ(plantedNow.st_size, 1 << 20) << "the planted file was used as the monitor";

    // The planted file's name goes while the database is open: a second opener still shares the
    // monitor of the first, rather than making one of its own under the name now free.
    ASSERT_EQ(::unlink(monitor.c_str()), 0);
    dbDatabase second;
    second.setErrorHandler(collectPlanted);
    ASSERT_TRUE(second.open(name.c_str(), path.c_str())) << "refused: " << plantedReport;
    EXPECT_NE(::access(monitor.c_str(), F_OK), 0) << "the second opener made a monitor of its own";
    second.close();
    db.close();
}
