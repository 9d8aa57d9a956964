// Crash safety: a child process runs a series of transactions and is killed (SIGKILL) at a
// chosen point inside the engine or at a random moment. The file it leaves behind must hold
// exactly the last committed state, in a consistent form, before and after the reopen that
// recovers it.
#include "Workload.h"

#include "engine286/Checker.h"
#include "engine286/Storage.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <memory>
#include <random>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

const int kInserts = 600;
const int kTransactions = 4;
int insertsUnderTest = kInserts; // a few: every commit but a child's first makes one flush

const char* killPoint = nullptr;
int killAtHit = 0;
int hits = 0;

int pauseNoticeFd = -1; // when set, the child stops at its point, says so here and waits to be killed

void killAtPoint(const char* point)
{
    if (killPoint && std::strcmp(point, killPoint) == 0 && ++hits == killAtHit) {
        if (pauseNoticeFd >= 0) {
            char c = 1;
            if (write(pauseNoticeFd, &c, 1) == 1) {
                for (;;)
                    pause();
            }
        }
        raise(SIGKILL);
    }
}

int accessTypeUnderTest = dbReadWrite;

dbDatabase* newDatabase()
{
    // A small index and file, so that the workload grows both.
    return new dbDatabase(accessTypeUnderTest, 1024 * 1024, 1024 * 1024, 8194, 1);
}

// The child: opens the database and runs the transactions, reporting each completed commit on
// the pipe. Never returns.
[[noreturn]] void runChild(const std::string& name, const std::string& path, int pipeFd, const char* point,
                           int hit, bool workload)
{
    killPoint = point;
    killAtHit = hit;
    hits = 0;
    dbSetCrashHook(killAtPoint);
    dbDatabase* db = newDatabase();
    if (!db->open(name.c_str(), path.c_str()))
        _exit(3);
    if (workload) {
        oid_t table = findTable(*db, "T");
        oid_t seq = db->storage().getTable(findTable(*db, "S"))->firstRow;
        std::vector<oid_t> oids = workload::rowIds(*db, table);
        int first = workload::lastTransaction(*db) + 1;
        for (int tx = first; tx < first + kTransactions; tx++) {
            workload::apply(*db, table, seq, oids, tx, insertsUnderTest);
            db->commit();
            if (write(pipeFd, &tx, sizeof tx) != sizeof tx)
                _exit(4);
        }
    }
    _exit(0); // like the application: no close, the file stays dirty
}

struct ChildResult {
    bool killed = false;
    int lastAcked = -1;
};

ChildResult runAndWait(const std::string& name, const std::string& path, const char* point, int hit,
                       bool workload, int killAfterMs = -1)
{
    int fds[2];
    EXPECT_EQ(0, pipe(fds));
    pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        runChild(name, path, fds[1], point, hit, workload);
    }
    close(fds[1]);
    if (killAfterMs >= 0) {
        usleep(useconds_t(killAfterMs) * 1000);
        kill(pid, SIGKILL);
    }
    ChildResult result;
    int tx;
    while (read(fds[0], &tx, sizeof tx) == sizeof tx)
        result.lastAcked = tx;
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    result.killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    EXPECT_TRUE(result.killed || (WIFEXITED(status) && WEXITSTATUS(status) == 0))
        << "child status " << status;
    return result;
}

struct CrashCase {
    const char* point;
    int hit;
    bool committed; // the transaction in flight is committed at this point
};

// A second process that opens the database and does nothing until it is told to close.
class IdleProcess {
public:
    IdleProcess(const std::string& name, const std::string& path)
    {
        int up[2], down[2];
        EXPECT_EQ(0, pipe(up));
        EXPECT_EQ(0, pipe(down));
        pid = fork();
        if (pid == 0) {
            ::close(up[0]);
            ::close(down[1]);
            dbDatabase* db = newDatabase();
            if (!db->open(name.c_str(), path.c_str()))
                _exit(3);
            char c = 1;
            if (write(up[1], &c, 1) != 1 || read(down[0], &c, 1) != 1)
                _exit(4);
            db->close();
            delete db;
            _exit(0);
        }
        ::close(up[1]);
        ::close(down[0]);
        toChild = down[1];
        char c;
        opened = read(up[0], &c, 1) == 1;
        ::close(up[0]);
    }
    ~IdleProcess() { close(); }
    IdleProcess(const IdleProcess&) = delete;
    IdleProcess& operator=(const IdleProcess&) = delete;

    // Has the process close the database and waits for it: true when it opened and closed cleanly.
    bool close()
    {
        if (pid <= 0)
            return false;
        char c = 1;
        bool told = opened && write(toChild, &c, 1) == 1; // a child that failed reads nothing
        ::close(toChild);
        int status = 0;
        waitpid(pid, &status, 0);
        pid = -1;
        return opened && told && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

private:
    pid_t pid = -1;
    int toChild = -1;
    bool opened = false;
};

class CrashTest : public ::testing::Test {
protected:
    TempDir dir;
    std::string path = dir.File("crash.fdb");
    std::string name = dir.File("crash");

    void SetUp() override
    {
        accessTypeUnderTest = dbReadWrite;
        insertsUnderTest = kInserts;
        dbDatabase* db = newDatabase();
        ASSERT_TRUE(db->open(name.c_str(), path.c_str()));
        workload::create(*db);
        db->close();
        delete db;
    }

    // The committed state must be sound even before recovery has run; after the reopen the
    // content is exactly the model of the transaction the file says it holds.
    int verify(int expectedTx)
    {
        dbCheckReport before = dbCheckFile(path);
        EXPECT_TRUE(before.clean()) << before.text();
        dbDatabase* db = newDatabase();
        EXPECT_TRUE(db->open(name.c_str(), path.c_str()));
        int tx = workload::lastTransaction(*db);
        EXPECT_EQ(expectedTx, tx);
        std::vector<std::string> expected = workload::model(tx, insertsUnderTest);
        std::vector<std::string> actual = tableTexts(*db, findTable(*db, "T"));
        EXPECT_EQ(expected.size(), actual.size());
        EXPECT_TRUE(expected == actual) << "content differs from the model of transaction " << tx;
        db->close();
        delete db;
        dbCheckReport after = dbCheckFile(path);
        EXPECT_TRUE(after.clean() && !after.dirty) << after.text();
        return tx;
    }

    void runWithAnIdleProcess(const CrashCase* begin, const CrashCase* end);
};

const CrashCase commitSteps[] = {
    {"commit.begin", 1, false},       {"commit.begin", 2, false},         {"commit.indexGrown", 1, false},
    {"commit.freeing", 2, false},     {"commit.freed", 3, false},         {"commit.flushed", 2, false},
    {"commit.switched", 1, true},     {"commit.switched", 2, true},       {"commit.durable", 3, true},
    {"commit.refreshing", 2, true},   {"commit.refreshed", 2, true},      {"commit.end", 4, true},
    {"allocateRow.linked", 1, false}, {"allocateRow.linked", 900, false}, {"extend.begin", 1, false},
};

TEST_F(CrashTest, KilledAtEachStepOfCommitLeavesTheOldOrTheNewStateWhole)
{
    int previous = 0;
    for (const CrashCase& c : commitSteps) {
        SCOPED_TRACE(std::string(c.point) + " #" + std::to_string(c.hit));
        ChildResult r = runAndWait(name, path, c.point, c.hit, true);
        ASSERT_TRUE(r.killed) << "the crash point was never reached";
        int acked = r.lastAcked < 0 ? previous : r.lastAcked;
        previous = verify(c.committed ? acked + 1 : acked);
    }
}

// A concurrent-update writer commits with other locks and copies rows' links instead of writing
// them in place; the file must be just as safe.
TEST_F(CrashTest, ConcurrentUpdateKilledAtEachStepOfCommitLeavesTheOldOrTheNewStateWhole)
{
    int previous = 0;
    for (const CrashCase& c : commitSteps) {
        SCOPED_TRACE(std::string(c.point) + " #" + std::to_string(c.hit));
        accessTypeUnderTest = dbConcurrentUpdate;
        ChildResult r = runAndWait(name, path, c.point, c.hit, true);
        ASSERT_TRUE(r.killed) << "the crash point was never reached";
        int acked = r.lastAcked < 0 ? previous : r.lastAcked;
        previous = verify(c.committed ? acked + 1 : acked);
    }
}

// Small transactions commit with one flush: the record and the switch go out with the data.
const CrashCase oneFlushCommitSteps[] = {
    {"commit.freed", 2, false},         {"commit.dataPublished", 1, false},
    {"commit.dataPublished", 3, false}, {"commit.recorded", 1, true},
    {"commit.recorded", 3, true},       {"commit.durable", 3, true},
    {"commit.refreshing", 2, true},     {"commit.end", 3, true},
    {"allocateRow.linked", 5, false},
};

TEST_F(CrashTest, SmallTransactionsKilledAtEachStepOfTheirOneFlushCommitLeaveTheOldOrTheNewStateWhole)
{
    insertsUnderTest = 3;
    int previous = 0;
    for (const CrashCase& c : oneFlushCommitSteps) {
        SCOPED_TRACE(std::string(c.point) + " #" + std::to_string(c.hit));
        ChildResult r = runAndWait(name, path, c.point, c.hit, true);
        ASSERT_TRUE(r.killed) << "the crash point was never reached";
        int acked = r.lastAcked < 0 ? previous : r.lastAcked;
        previous = verify(c.committed ? acked + 1 : acked);
    }
}

// Another process holds the database open, idle, while the writer dies; it then closes as usual.
// Its close must not take the file for clean while the dead writer's commit may be half done:
// the next opener has to recover it.
void CrashTest::runWithAnIdleProcess(const CrashCase* begin, const CrashCase* end)
{
    int previous = 0;
    for (const CrashCase* c = begin; c != end; c++) {
        SCOPED_TRACE(std::string(c->point) + " #" + std::to_string(c->hit));
        IdleProcess idle(name, path);
        ChildResult r = runAndWait(name, path, c->point, c->hit, true);
        ASSERT_TRUE(r.killed) << "the crash point was never reached";
        ASSERT_TRUE(idle.close()) << "the idle process failed";
        int acked = r.lastAcked < 0 ? previous : r.lastAcked;
        previous = verify(c->committed ? acked + 1 : acked);
    }
}

TEST_F(CrashTest, AnIdleProcessClosingAfterAWriterDiedAtAnyStepOfCommitLeavesTheFileToRecovery)
{
    runWithAnIdleProcess(std::begin(commitSteps), std::end(commitSteps));
}

TEST_F(CrashTest, AnIdleProcessClosingAfterAMutatorDiedAtAnyStepOfCommitLeavesTheFileToRecovery)
{
    accessTypeUnderTest = dbConcurrentUpdate;
    runWithAnIdleProcess(std::begin(commitSteps), std::end(commitSteps));
}

TEST_F(CrashTest, AnIdleProcessClosingAfterAWriterDiedAtAnyStepOfAOneFlushCommitLeavesTheFileToRecovery)
{
    insertsUnderTest = 3;
    runWithAnIdleProcess(std::begin(oneFlushCommitSteps), std::end(oneFlushCommitSteps));
}

// A reader of another process that comes in while a writer commits reads only a state that
// survives the writer's death: the old one until the switch is durable, the new one after.
TEST_F(CrashTest, AReaderEnteringWhileAWriterCommitsSeesOnlyWhatSurvivesTheWritersDeath)
{
    insertsUnderTest = 3; // the child's first commit flushes before its switch, later ones once
    const CrashCase cases[] = {
        {"commit.freed", 1, false},    {"commit.flushed", 1, false}, {"commit.switched", 1, true},
        {"commit.freeing", 2, false},  {"commit.freed", 2, false},   {"commit.dataPublished", 1, false},
        {"commit.recorded", 1, true},  {"commit.durable", 2, true},  {"commit.refreshing", 2, true},
        {"commit.refreshed", 2, true},
    };
    int previous = 0;
    for (const CrashCase& c : cases) {
        SCOPED_TRACE(std::string(c.point) + " #" + std::to_string(c.hit));
        std::unique_ptr<dbDatabase> reader(newDatabase());
        ASSERT_TRUE(reader->open(name.c_str(), path.c_str()));
        reader->commit();
        int acks[2], notice[2];
        ASSERT_EQ(0, pipe(acks));
        ASSERT_EQ(0, pipe(notice));
        pid_t pid = fork();
        if (pid == 0) {
            close(acks[0]);
            close(notice[0]);
            pauseNoticeFd = notice[1];
            runChild(name, path, acks[1], c.point, c.hit, true);
        }
        close(acks[1]);
        close(notice[1]);
        char byte = 0;
        bool paused = read(notice[0], &byte, 1) == 1;
        close(notice[0]);
        // The writer dies a while after the reader asked for its lock.
        std::thread killer([pid] {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            kill(pid, SIGKILL);
        });
        int seen = -1;
        if (paused) {
            reader->beginTransaction(dbSharedLock);
            seen = workload::lastTransaction(*reader);
            reader->commit();
        }
        killer.join();
        int lastAcked = -1, tx;
        while (read(acks[0], &tx, sizeof tx) == sizeof tx)
            lastAcked = tx;
        close(acks[0]);
        waitpid(pid, nullptr, 0);
        ASSERT_TRUE(paused) << "the point was never reached";
        const int acked = lastAcked < 0 ? previous : lastAcked;
        const int expected = c.committed ? acked + 1 : acked;
        EXPECT_EQ(expected, seen);
        reader->close();
        reader.reset();
        previous = verify(expected);
    }
}

TEST_F(CrashTest, KilledDuringRecoveryRecoversAgain)
{
    ChildResult r = runAndWait(name, path, "commit.freed", 2, true);
    ASSERT_TRUE(r.killed);
    for (const char* point : {"recovery.begin", "recovery.indexRestored"}) {
        SCOPED_TRACE(point);
        ChildResult again = runAndWait(name, path, point, 1, false);
        ASSERT_TRUE(again.killed);
    }
    verify(r.lastAcked);
}

TEST_F(CrashTest, KilledAtRandomMomentsKeepsEveryAcknowledgedCommit)
{
    std::mt19937 random(12345);
    int committed = 0;
    for (int round = 0; round < 8; round++) {
        int delay = int(random() % 60);
        ChildResult r = runAndWait(name, path, nullptr, 0, true, delay);
        SCOPED_TRACE("round " + std::to_string(round) + ", killed after " + std::to_string(delay) + " ms");
        int acked = r.lastAcked < 0 ? committed : r.lastAcked;
        dbCheckReport report = dbCheckFile(path);
        EXPECT_TRUE(report.clean()) << report.text();
        dbDatabase* db = newDatabase();
        ASSERT_TRUE(db->open(name.c_str(), path.c_str()));
        int tx = workload::lastTransaction(*db);
        // The commit in flight may or may not have reached its switch.
        EXPECT_TRUE(tx == acked || (r.killed && tx == acked + 1)) << tx << " vs acknowledged " << acked;
        db->close();
        delete db;
        committed = verify(tx);
    }
}

} // namespace
