// The delayed commit: commit hands the transaction to a timer thread that makes it durable by the
// end of the delay, earlier when someone waits for a lock, and before close returns.
#include "TestSupport.h"

#include "engine286/Checker.h"
#include "engine286/Storage.h"
#include "platform/os/Sync.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <functional>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// Polls until condition holds, with no deadline of its own: the timer thread commits when the
// machine gets to it, and a commit that never comes is a hang, which CTest's time limit ends.
void waitFor(const std::function<bool()>& condition)
{
    while (!condition())
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

// A commit delay that no test waits out: a commit made while the test runs was made by close,
// a lock waiter or a take-back, never by the timer. A program that waited for the timer instead
// would hang the test (ended by CTest's time limit) rather than pass it slowly.
constexpr unsigned DelayNoTestWaitsOut = 24 * 60 * 60;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

class DelayedCommitTest : public ::testing::Test {
protected:
    TempDir dir;
    std::string path = dir.File("delayed.fdb");
    std::string name = dir.File("delayed");

    void SetUp() override
    {
        dbDatabase db;
        ASSERT_TRUE(db.open(name.c_str(), path.c_str()));
        createTable(db, "T");
        db.commit();
        db.close();
    }

    // The rows of T as another database object sees them.
    std::vector<std::string> rowsSeenByAnother()
    {
        dbDatabase other;
        EXPECT_TRUE(other.open(name.c_str(), path.c_str()));
        std::vector<std::string> rows = tableTexts(other, findTable(other, "T"));
        other.close();
        return rows;
    }
};

TEST_F(DelayedCommitTest, CommitReturnsAtOnceAndTheWorkIsCommittedByTheEndOfTheDelay)
{
    dbDatabase db;
    ASSERT_TRUE(db.open(name.c_str(), path.c_str(), INT_MAX, 1));
    oid_t t = findTable(db, "T");
    db.commit();
    std::uint32_t counter = db.storage().getTransactionCounter();
    insertText(db, t, "a");
    Clock::time_point start = Clock::now();
    db.commit();
    EXPECT_TRUE(db.storage().getThreadContext()->commitPending);
    EXPECT_EQ(counter, db.storage().getTransactionCounter()); // handed over, not made yet
    waitFor([&] { return db.storage().getTransactionCounter() != counter; });
    EXPECT_GE(secondsSince(start), 0.5);
    EXPECT_FALSE(db.storage().getThreadContext()->commitPending);
    // Committed, and the lock is free again: another object reads it without waiting for a close.
    EXPECT_EQ((std::vector<std::string>{"a"}), rowsSeenByAnother());
    db.close();
    dbCheckReport report = dbCheckFile(path);
    EXPECT_TRUE(report.clean() && !report.dirty) << report.text();
}

TEST_F(DelayedCommitTest, CloseMakesADelayedCommitAtOnce)
{
    dbDatabase db;
    ASSERT_TRUE(db.open(name.c_str(), path.c_str(), INT_MAX, DelayNoTestWaitsOut));
    insertText(db, findTable(db, "T"), "a");
    db.commit();
    insertText(db, findTable(db, "T"), "b");
    db.close(); // commits "b" itself: the delayed commit of both rows is made here
    EXPECT_FALSE(db.isOpen());
    EXPECT_EQ((std::vector<std::string>{"a", "b"}), rowsSeenByAnother());
    dbCheckReport report = dbCheckFile(path);
    EXPECT_TRUE(report.clean() && !report.dirty) << report.text();
}

TEST_F(DelayedCommitTest, AThreadThatGoesOnTakesItsCommitBackAndKeepsTheFirstDeadline)
{
    dbDatabase db;
    ASSERT_TRUE(db.open(name.c_str(), path.c_str(), INT_MAX, DelayNoTestWaitsOut));
    oid_t t = findTable(db, "T");
    db.commit();
    std::uint32_t counter = db.storage().getTransactionCounter();
    insertText(db, t, "a");
    db.commit();
    ASSERT_TRUE(db.storage().getThreadContext()->commitPending);
    const std::uint32_t due = dbDatabaseTestAccess::commitDeadline(db);
    EXPECT_NE(0u, due);
    insertText(db, t, "b"); // a new transaction of the same thread: the commit comes back
    EXPECT_FALSE(db.storage().getThreadContext()->commitPending);
    EXPECT_TRUE(db.storage().getThreadContext()->writeAccess); // still the locks of the first transaction
    EXPECT_EQ((std::vector<std::string>{"a", "b"}), tableTexts(db, t));
    // The clock moves on, so that a deadline counted from the second commit would differ.
    while (os::tickCount() + DelayNoTestWaitsOut * 1000u == due)
        std::this_thread::yield();
    db.commit();
    ASSERT_TRUE(db.storage().getThreadContext()->commitPending);
    // Due when the first one was, not a whole delay after the second.
    EXPECT_EQ(due, dbDatabaseTestAccess::commitDeadline(db));
    EXPECT_EQ(counter, db.storage().getTransactionCounter());
    // Another object's reader has it made at once: one commit made both transactions durable.
    EXPECT_EQ((std::vector<std::string>{"a", "b"}), rowsSeenByAnother());
    EXPECT_EQ(counter + 1, db.storage().getTransactionCounter());
    db.close();
}

TEST_F(DelayedCommitTest, ALockWaiterHasTheDelayedCommitMadeAtOnce)
{
    struct Case {
        const char* what;
        bool sameObject; // another thread of the same object, or another object (as a process)
        int lockType;
        int accessType, otherAccessType;
    } cases[] = {
        {"reader, same object", true, dbSharedLock, dbReadWrite, dbReadWrite},
        {"writer, same object", true, dbExclusiveLock, dbReadWrite, dbReadWrite},
        {"reader, another object", false, dbSharedLock, dbReadWrite, dbReadWrite},
        {"mutator, same object", true, dbSharedLock, dbConcurrentUpdate, dbConcurrentUpdate},
        {"mutator, another object", false, dbExclusiveLock, dbConcurrentUpdate, dbConcurrentUpdate},
        {"concurrent reader of a mutator", false, dbSharedLock, dbConcurrentUpdate, dbConcurrentRead},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dbDatabase db(c.accessType);
        ASSERT_TRUE(db.open(name.c_str(), path.c_str(), INT_MAX, DelayNoTestWaitsOut));
        oid_t t = findTable(db, "T");
        insertText(db, t, c.what);
        db.commit(); // holds the write lock until the commit is made
        std::size_t seen = 0;
        std::thread waiter([&] {
            dbDatabase other(c.otherAccessType);
            dbDatabase& use = c.sameObject ? db : other;
            if (!c.sameObject) {
                ASSERT_TRUE(other.open(name.c_str(), path.c_str()));
            }
            use.beginTransaction(c.lockType);
            seen = tableTexts(use, t).size();
            use.commit();
            if (c.sameObject)
                use.detachThread();
            else
                other.close();
        });
        waiter.join();
        EXPECT_GE(seen, 1u);
        EXPECT_FALSE(db.storage().getThreadContext()->commitPending);
        db.close();
    }
}

TEST_F(DelayedCommitTest, AThreadThatDetachesLeavesItsCommitToTheTimerThread)
{
    dbDatabase db;
    ASSERT_TRUE(db.open(name.c_str(), path.c_str(), INT_MAX, 1));
    oid_t t = findTable(db, "T");
    db.commit();
    std::uint32_t counter = db.storage().getTransactionCounter();
    std::thread worker([&] {
        insertText(db, t, "from a thread");
        db.detachThread(); // commits (delayed) and destroys the context once that commit is made
    });
    worker.join();
    waitFor([&] { return db.storage().getTransactionCounter() != counter; });
    EXPECT_EQ((std::vector<std::string>{"from a thread"}), tableTexts(db, t));
    db.close();
}

TEST_F(DelayedCommitTest, AnObjectDestroyedWithoutCloseDropsItsDelayedCommitLikeACrash)
{
    dbDatabase keeper; // stays attached, so that the destroyed object is not the last user
    ASSERT_TRUE(keeper.open(name.c_str(), path.c_str()));
    keeper.commit();
    auto* db = new dbDatabase();
    ASSERT_TRUE(db->open(name.c_str(), path.c_str(), INT_MAX, DelayNoTestWaitsOut));
    insertText(*db, findTable(*db, "T"), "dropped");
    db->commit();
    delete db; // the timer thread ends without committing; the locks go with the object
    EXPECT_TRUE(tableTexts(keeper, findTable(keeper, "T")).empty());
    keeper.close();
    dbCheckReport report = dbCheckFile(path);
    EXPECT_TRUE(report.clean()) << report.text();
}

// A child makes one delayed commit of many rows and reports when commit returned; it is killed
// at a point of the delayed commit, at once after its report, or once it has seen the timer
// thread make the commit.
const char* killPoint = nullptr;

void killAtPoint(const char* point)
{
    if (killPoint && std::strcmp(point, killPoint) == 0)
        raise(SIGKILL);
}

std::string rowText(int i)
{
    return "row" + std::to_string(i) + std::string(std::size_t(i % 50), '.');
}

TEST_F(DelayedCommitTest, KilledDuringADelayedCommitLeavesEitherStateWhole)
{
    const int rows = 300;
    struct Case {
        const char* what;
        const char* point; // crash point inside the timer thread's commit, or none
        bool afterCommit;  // when no crash point: killed once the child saw the commit made
        int expected;      // rows after the reopen; -1: either 0 or all
    } cases[] = {
        {"at once after commit returned", nullptr, false, -1},
        {"before the switch", "commit.flushed", false, 0},
        {"right after the switch", "commit.switched", false, -1},
        {"after the switch was flushed", "commit.durable", false, rows},
        {"after the delayed commit was made", nullptr, true, rows},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(path);
        SetUp();
        int fds[2];
        ASSERT_EQ(0, pipe(fds));
        pid_t pid = fork();
        if (pid == 0) {
            close(fds[0]);
            killPoint = c.point;
            dbSetCrashHook(killAtPoint);
            dbDatabase* db = new dbDatabase();
            if (!db->open(name.c_str(), path.c_str(), INT_MAX, 1))
                _exit(3);
            oid_t t = findTable(*db, "T");
            for (int i = 0; i < rows; i++)
                insertText(*db, t, rowText(i));
            std::uint32_t counter = db->storage().getTransactionCounter();
            db->commit();
            char ok = 1;
            if (write(fds[1], &ok, 1) != 1)
                _exit(4);
            if (c.afterCommit) {
                waitFor([&] { return db->storage().getTransactionCounter() != counter; });
                if (write(fds[1], &ok, 1) != 1)
                    _exit(4);
            }
            pause();
            _exit(0);
        }
        close(fds[1]);
        char ok = 0;
        ASSERT_EQ(1, read(fds[0], &ok, 1));
        if (c.afterCommit)
            EXPECT_EQ(1, read(fds[0], &ok, 1)) << "the child saw no commit made";
        close(fds[0]);
        if (!c.point)
            kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;

        dbCheckReport before = dbCheckFile(path);
        EXPECT_TRUE(before.clean()) << before.text();
        std::vector<std::string> seen = rowsSeenByAnother();
        if (c.expected >= 0)
            EXPECT_EQ(std::size_t(c.expected), seen.size());
        else
            EXPECT_TRUE(seen.empty() || seen.size() == std::size_t(rows)) << seen.size();
        for (std::size_t i = 0; i < seen.size(); i++)
            EXPECT_EQ(rowText(int(i)), seen[i]);
        dbCheckReport after = dbCheckFile(path);
        EXPECT_TRUE(after.clean() && !after.dirty) << after.text();
    }
}

} // namespace
