// Who uses a database is told by the database file, whatever the shared-memory folder holds: a
// process that comes to a file in use while the users' monitor is out of its reach (the monitor
// was removed from the folder, the process has a shared-memory folder of its own) is refused with
// a clear error, and one that comes after root opened another user's file shares root's monitor.
// Either way, a writer committing meanwhile loses nothing it was told was committed, and the file
// opens afterwards.
//
// Each case runs a writer process (a model workload, every commit acknowledged through a pipe)
// and a second process that commits rows into a table of its own, acknowledging each, until the
// writer is done. FILE_USERS_COMMITS=<n> runs n writer commits (20 by default).
#include "TestSupport.h"
#include "Workload.h"

#include "engine286/Checker.h"
#include "engine286/Monitor.h"
#include "platform/os/ProcessLocks.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr uid_t Owner = 65534;
constexpr int Inserts = 3;

enum class Setting {
    RemovedMonitor,      // the monitor file is removed while the writer has the file open
    PrivateSharedMemory, // the second process has a shared-memory folder of its own
    RootFirst,           // root opens the owner's private file first, then the owner's writer
};

struct Case {
    const char* name;
    Setting setting;
};

void PrintTo(const Case& c, std::ostream* out)
{
    *out << c.name;
}

int writerCommits()
{
    const char* v = std::getenv("FILE_USERS_COMMITS");
    return v && std::atoi(v) > 0 ? std::atoi(v) : 20;
}

// Writes one number to a pipe.
void ack(int fd, int n)
{
    (void)!::write(fd, &n, sizeof n);
}

// Reads numbers from a pipe until Count were read or the writing end closed; returns them.
std::vector<int> readAcks(int fd, std::size_t count = SIZE_MAX)
{
    std::vector<int> out;
    int n;
    while (out.size() < count) {
        const ssize_t r = ::read(fd, &n, sizeof n);
        if (r == sizeof n)
            out.push_back(n);
        else if (r <= 0 && !(r < 0 && errno == EINTR))
            break;
    }
    return out;
}

std::string refusal;

void collectRefusal(int, const char* msg, int)
{
    refusal = msg ? msg : "";
}

// The monitor files of the database file at Path in the shared-memory folder.
std::vector<std::string> monitorsOf(const std::string& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return {};
    char prefix[96];
    std::snprintf(prefix, sizeof prefix, "engine286-%llx-%llx", (unsigned long long)st.st_dev,
                  (unsigned long long)st.st_ino);
    std::vector<std::string> out;
    for (const auto& entry : std::filesystem::directory_iterator("/dev/shm")) {
        if (entry.path().filename().string().rfind(prefix, 0) == 0)
            out.push_back(entry.path().string());
    }
    return out;
}

void removeMonitors(const std::string& path)
{
    const std::vector<std::string> monitors = monitorsOf(path);
    ASSERT_FALSE(monitors.empty()) << "no monitor found to remove";
    for (const std::string& m : monitors)
        ASSERT_EQ(::unlink(m.c_str()), 0);
}

// The writer: the workload's transactions 1..commits, each acknowledged once committed. Exit 0
// when done, 10 when its open was refused (the refusal's text goes to Report).
[[noreturn]] void runWriter(const std::string& name, const std::string& path, int commits, int acks,
                            int report)
{
    dbDatabase db;
    db.setErrorHandler(collectRefusal);
    if (!db.open(name.c_str(), path.c_str())) {
        (void)!::write(report, refusal.data(), refusal.size());
        _exit(10);
    }
    const oid_t t = findTable(db, "T"), s = findTable(db, "S");
    std::vector<oid_t> oids = workload::rowIds(db, t);
    const oid_t seq = db.storage().getTable(s)->firstRow;
    db.commit();
    for (int tx = 1; tx <= commits; tx++) {
        workload::apply(db, t, seq, oids, tx, Inserts);
        db.commit();
        ack(acks, tx);
    }
    db.close();
    _exit(0);
}

// The second process: commits the rows "x1", "x2", ... into table X, each acknowledged once
// committed (0 first, once open), until Stop closes. Exit 0, or 10 when refused.
[[noreturn]] void runSecond(const std::string& name, const std::string& path, int acks, int stop, int report)
{
    dbDatabase db;
    db.setErrorHandler(collectRefusal);
    if (!db.open(name.c_str(), path.c_str())) {
        (void)!::write(report, refusal.data(), refusal.size());
        _exit(10);
    }
    const oid_t x = findTable(db, "X");
    db.commit();
    ack(acks, 0);
    for (int i = 1; i < 100000; i++) {
        struct pollfd p = {stop, POLLIN, 0};
        if (::poll(&p, 1, 0) != 0)
            break;
        insertText(db, x, "x" + std::to_string(i));
        db.commit();
        ack(acks, i);
    }
    db.close();
    _exit(0);
}

struct Child {
    pid_t pid = -1;
    int acks = -1, report = -1;
};

template <typename Body> Child start(Body body)
{
    int a[2], r[2];
    if (::pipe(a) != 0 || ::pipe(r) != 0)
        return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(a[0]);
        ::close(r[0]);
        // Whatever the engine throws ends the child: it never goes on running the tests.
        try {
            body(a[1], r[1]);
        } catch (...) {
        }
        _exit(20);
    }
    ::close(a[1]);
    ::close(r[1]);
    return {pid, a[0], r[0]};
}

struct Outcome {
    int exitCode = -1;
    std::vector<int> acks;
    std::string report;
};

Outcome finish(Child& c)
{
    Outcome o;
    o.acks = readAcks(c.acks);
    char buf[512];
    for (ssize_t n; (n = ::read(c.report, buf, sizeof buf)) > 0;)
        o.report.append(buf, std::size_t(n));
    int status = 0;
    ::waitpid(c.pid, &status, 0);
    o.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 100 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    ::close(c.acks);
    ::close(c.report);
    return o;
}

class FileUsersTest : public ::testing::TestWithParam<Case> {};

TEST_P(FileUsersTest, AWriterLosesNoAcknowledgedCommitAndASecondOpenerIsJoinedOrRefused)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "a shared-memory folder of its own and another user's file need root";
    const Setting setting = GetParam().setting;
    TempDir dir;
    ASSERT_EQ(::chmod(dir.Path().c_str(), 0777), 0);
    const std::string path = dir.File("users.fdb"), name = dir.File("users");
    {
        dbDatabase db;
        ASSERT_TRUE(db.open(name.c_str(), path.c_str()));
        workload::create(db);
        createTable(db, "X");
        db.commit();
        db.close();
    }
    if (setting == Setting::RootFirst) {
        ASSERT_EQ(::chown(path.c_str(), Owner, Owner), 0);
        ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
    }
    const int commits = writerCommits();
    int stop[2];
    ASSERT_EQ(::pipe(stop), 0);

    auto writerBody = [&](int acks, int report) {
        ::close(stop[1]);
        if (setting == Setting::RootFirst && (::setgid(Owner) != 0 || ::setuid(Owner) != 0))
            _exit(2);
        runWriter(name, path, commits, acks, report);
    };
    auto secondBody = [&](int acks, int report) {
        if (setting == Setting::PrivateSharedMemory &&
            (::unshare(CLONE_NEWNS) != 0 ||
             ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
             ::mount("tmpfs", "/dev/shm", "tmpfs", 0, "size=64m") != 0))
            _exit(2);
        ::close(stop[1]);
        runSecond(name, path, acks, stop[0], report);
    };

    Child writer, second;
    if (setting == Setting::RootFirst) {
        second = start(secondBody);
        ASSERT_EQ(readAcks(second.acks, 1).size(), 1u) << "root's process did not open";
        writer = start(writerBody);
    } else {
        writer = start(writerBody);
        ASSERT_EQ(readAcks(writer.acks, 3).size(), 3u) << "the writer did not commit";
        if (setting == Setting::RemovedMonitor)
            removeMonitors(path);
        second = start(secondBody);
    }
    ::close(stop[0]);
    Outcome w = finish(writer);
    ::close(stop[1]);
    Outcome x = finish(second);
    if (setting != Setting::RootFirst)
        w.acks.insert(w.acks.begin(), {1, 2, 3});

    // Whoever came second may be refused, with a clear word; the other one must not be.
    Outcome& later = setting == Setting::RootFirst ? w : x;
    Outcome& earlier = setting == Setting::RootFirst ? x : w;
    EXPECT_EQ(earlier.exitCode, 0) << earlier.report;
    EXPECT_TRUE(later.exitCode == 0 || later.exitCode == 10)
        << "exit " << later.exitCode << " " << later.report;
    if (later.exitCode == 10) {
        EXPECT_NE(later.report.find("monitor can not be reached"), std::string::npos) << later.report;
        later.acks.clear();
    }

    // Everything acknowledged is in the file, and the file opens.
    const dbCheckReport check = dbCheckFile(path);
    EXPECT_TRUE(check.errors.empty()) << check.text();
    dbDatabase db;
    db.setErrorHandler(collectRefusal);
    ASSERT_TRUE(db.open(name.c_str(), path.c_str())) << "the file no longer opens: " << refusal;
    const int lastTx = workload::lastTransaction(db);
    const int lastAcked = w.acks.empty() ? 0 : w.acks.back();
    EXPECT_GE(lastTx, lastAcked);
    EXPECT_EQ(workload::model(lastTx, Inserts), tableTexts(db, findTable(db, "T")));
    const std::vector<std::string> xs = tableTexts(db, findTable(db, "X"));
    const std::size_t secondAcked = x.acks.empty() ? 0 : std::size_t(x.acks.back());
    EXPECT_GE(xs.size(), secondAcked) << "acknowledged rows of the second process were lost";
    for (std::size_t i = 0; i < xs.size(); i++)
        EXPECT_EQ(xs[i], "x" + std::to_string(i + 1));
    db.close();
}

// A process killed with the database open leaves its monitor behind, and nobody may ever open
// that file again (it was removed). The next open of any database removes it; a monitor in use
// stays.
void MonitorLeftByAKilledProcess()
{
    TempDir dir;
    const std::string gone = dir.File("gone.fdb"), kept = dir.File("kept.fdb"), other = dir.File("other.fdb");
    dbDatabase inUse;
    ASSERT_TRUE(inUse.open(dir.File("kept").c_str(), kept.c_str()));
    const std::vector<std::string> keptMonitors = monitorsOf(kept);
    ASSERT_EQ(keptMonitors.size(), 1u);

    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t pid = ::fork();
    if (pid == 0) {
        dbDatabase db;
        if (db.open(dir.File("gone").c_str(), gone.c_str()))
            ack(ready[1], 1);
        for (;;)
            ::pause();
    }
    ::close(ready[1]);
    ASSERT_EQ(readAcks(ready[0], 1).size(), 1u);
    ::close(ready[0]);
    const std::vector<std::string> left = monitorsOf(gone);
    ASSERT_EQ(left.size(), 1u);
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    ASSERT_EQ(::access(left[0].c_str(), F_OK), 0);
    {
        std::ofstream(other.c_str());
    } // made first, so that it does not take the removed file's inode
    std::filesystem::remove(gone);

    dbDatabase db;
    ASSERT_TRUE(db.open(dir.File("other").c_str(), other.c_str()));
    EXPECT_NE(::access(left[0].c_str(), F_OK), 0) << "the killed process's monitor is still there";
    EXPECT_EQ(::access(keptMonitors[0].c_str(), F_OK), 0) << "a monitor in use was removed";
    db.close();
    EXPECT_EQ(monitorsOf(kept), keptMonitors);
    inUse.close();
}

TEST(FileUsersCleanupTest, AMonitorLeftByKilledProcessesIsRemovedByTheNextOpenAndOneInUseStays)
{
    // Every open of a database, in any program on the machine (other tests running beside this
    // one), removes the monitors of killed processes; the scenario runs in a child with a
    // shared-memory folder of its own, so that only its own opens remove what it watches.
    const pid_t runner = ::fork();
    ASSERT_NE(runner, -1);
    if (runner == 0) {
        if (::unshare(CLONE_NEWNS) != 0 ||
            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("tmpfs", "/dev/shm", "tmpfs", 0, "size=16m") != 0) {
            std::perror("a shared-memory folder of the test's own");
            _exit(2);
        }
        MonitorLeftByAKilledProcess();
        _exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(runner, &status, 0), runner);
    ASSERT_TRUE(WIFEXITED(status)) << "the test's child ended by a signal";
    ASSERT_NE(WEXITSTATUS(status), 2) << "the test could not have a shared-memory folder of its own";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the child's failures are shown above";
}

// A process that forked a child without exec (a worker that never uses the database) and then
// closed the database: the child shares the descriptions the locks were taken through, yet the
// database opens again, in this process and in another.
TEST(FileUsersForkTest, TheDatabaseOpensAgainAfterACloseWhileAForkedChildLives)
{
    TempDir dir;
    const std::string path = dir.File("f.fdb"), name = dir.File("f");
    int hold[2];
    ASSERT_EQ(::pipe(hold), 0);
    pid_t child = -1;
    {
        dbDatabase db;
        ASSERT_TRUE(db.open(name.c_str(), path.c_str()));
        insertText(db, createTable(db, "X"), "one");
        db.commit();
        child = ::fork();
        if (child == 0) {
            char c;
            ::close(hold[1]);
            (void)!::read(hold[0], &c, 1); // until the test ends
            _exit(0);
        }
        ASSERT_GT(child, 0);
        db.close();
    }
    ::close(hold[0]);
    {
        refusal.clear();
        dbDatabase again;
        again.setErrorHandler(collectRefusal);
        EXPECT_TRUE(again.open(name.c_str(), path.c_str())) << refusal;
        again.close();
    }
    Child other = start([&](int acks, int report) {
        dbDatabase db;
        db.setErrorHandler(collectRefusal);
        if (!db.open(name.c_str(), path.c_str())) {
            (void)!::write(report, refusal.data(), refusal.size());
            _exit(10);
        }
        ack(acks, 1);
        db.close();
        _exit(0);
    });
    const Outcome o = finish(other);
    EXPECT_EQ(o.exitCode, 0) << o.report;
    ::close(hold[1]);
    ::waitpid(child, nullptr, 0);
}

// The last user of a monitor that was removed from the folder removes no file a new opener has
// since made under the same name (here a file that stands for it): the name is no longer its own.
TEST(FileUsersCleanupTest, TheLastUserOfARemovedMonitorLeavesTheFileNowUnderItsName)
{
    TempDir dir;
    const std::string path = dir.File("u.fdb"), name = dir.File("u");
    dbDatabase db;
    ASSERT_TRUE(db.open(name.c_str(), path.c_str()));
    const std::vector<std::string> monitors = monitorsOf(path);
    ASSERT_EQ(monitors.size(), 1u);
    ASSERT_EQ(::unlink(monitors[0].c_str()), 0);
    const int fd = ::open(monitors[0].c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    // In use, as a new opener's monitor is: another test's open, cleaning the folder, leaves it.
    os::ByteRangeLock user(fd);
    ASSERT_TRUE(user.tryLock(dbLockUsers, os::ByteRangeLock::Shared));
    db.close();
    EXPECT_EQ(::access(monitors[0].c_str(), F_OK), 0) << "the file now under the monitor's name was removed";
    ::unlink(monitors[0].c_str());
    ::close(fd);
}

INSTANTIATE_TEST_SUITE_P(Settings, FileUsersTest,
                         ::testing::Values(Case{"RemovedMonitor", Setting::RemovedMonitor},
                                           Case{"PrivateSharedMemory", Setting::PrivateSharedMemory},
                                           Case{"RootFirst", Setting::RootFirst}),
                         [](const ::testing::TestParamInfo<Case>& info) { return info.param.name; });

} // namespace
