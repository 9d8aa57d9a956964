// Locks between threads of one process and between processes, including processes that die
// while they hold a lock.
#include "TestSupport.h"

#include "engine286/Checker.h"
#include "engine286/Storage.h"
#include "engine286/ThreadPool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <mutex>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

// Waits for another thread's step with no deadline of its own: a step that never comes is a hang,
// which CTest's time limit ends. A deadline here would let a loaded machine go on before the step.
void waitUntil(const std::function<bool()>& condition)
{
    while (!condition())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

class LockTest : public ::testing::Test {
protected:
    TempDir dir;
    std::string path = dir.File("locks.fdb");
    std::string name = dir.File("locks");

    void SetUp() override
    {
        dbDatabase db;
        ASSERT_TRUE(db.open(name.c_str(), path.c_str()));
        createTable(db, "T");
        db.commit();
        db.close();
    }
};

TEST_F(LockTest, ThreadsInsertAndReadConcurrentlyWithoutTearing)
{
    dbDatabase db;
    ASSERT_TRUE(db.open(name.c_str(), path.c_str()));
    oid_t t = findTable(db, "T");
    db.commit();
    std::atomic<bool> done{false};
    std::atomic<int> badReads{0};
    std::vector<std::thread> threads;
    for (int w = 0; w < 4; w++) {
        threads.emplace_back([&, w] {
            for (int i = 0; i < 40; i++) {
                insertText(db, t, "w" + std::to_string(w) + "-" + std::to_string(i));
                db.commit();
            }
            db.detachThread();
        });
    }
    for (int r = 0; r < 2; r++) {
        threads.emplace_back([&] {
            while (!done) {
                for (const std::string& s : tableTexts(db, t)) {
                    if (s[0] != 'w')
                        badReads++;
                }
                db.commit(); // releases the shared lock
            }
            db.detachThread();
        });
    }
    for (int w = 0; w < 4; w++)
        threads[std::size_t(w)].join();
    done = true;
    for (std::size_t i = 4; i < threads.size(); i++)
        threads[i].join();
    EXPECT_EQ(0, badReads.load());
    EXPECT_EQ(160u, tableTexts(db, t).size());
    db.close();
    dbCheckReport report = dbCheckFile(path);
    EXPECT_TRUE(report.clean()) << report.text();
}

// Another database object grows the file; then the reader threads of this one start their
// transactions at once, and each learns the new length before it reads the new rows. The threads
// of one object share its view of the length: learning it is done under the lock, which the
// thread sanitizer holds every start of a transaction to. A round a file, each grown once.
TEST_F(LockTest, ReaderThreadsLearnTogetherThatAnotherObjectGrewTheFile)
{
    const int rounds = 12, readers = 4;
    const std::size_t rowSize = 300000;
    for (int round = 0; round < rounds; round++) {
        SCOPED_TRACE(round);
        const std::string file = dir.File("grown" + std::to_string(round) + ".fdb");
        const std::string grownName = dir.File("grown" + std::to_string(round));
        dbDatabase grower, db;
        ASSERT_TRUE(grower.open(grownName.c_str(), file.c_str()));
        const oid_t t = createTable(grower, "T");
        grower.commit();
        ASSERT_TRUE(db.open(grownName.c_str(), file.c_str()));
        db.beginTransaction(dbSharedLock); // the object learns the length before the growth
        db.commit();
        std::size_t rows = 0;
        const std::uint64_t before = std::filesystem::file_size(file);
        while (std::filesystem::file_size(file) == before) {
            insertText(grower, t, std::string(rowSize, 'g'));
            rows++;
        }
        grower.commit();
        // Released together: each spins until all are there.
        std::atomic<int> arrived{0}, badReads{0};
        std::vector<std::thread> threads;
        for (int r = 0; r < readers; r++) {
            threads.emplace_back([&] {
                arrived++;
                while (arrived.load() < readers)
                    std::this_thread::yield();
                const std::vector<std::string> texts = tableTexts(db, t);
                if (texts.size() != rows || texts.back().size() != rowSize)
                    badReads++;
                db.commit(); // releases the shared lock
                db.detachThread();
            });
        }
        for (std::thread& th : threads)
            th.join();
        EXPECT_EQ(0, badReads.load());
        db.close();
        grower.close();
        std::filesystem::remove(file);
    }
}

TEST_F(LockTest, LastReaderHandsTheLockToTheWaitingWriterBeforeANewReader)
{
    dbDatabase db;
    ASSERT_TRUE(db.open(name.c_str(), path.c_str()));
    db.commit();
    std::mutex m;
    std::vector<std::string> order;
    auto note = [&](const char* what) {
        std::lock_guard<std::mutex> g(m);
        order.push_back(what);
    };
    db.beginTransaction(dbSharedLock); // the first reader: this thread
    std::thread writer([&] {
        db.beginTransaction(dbExclusiveLock);
        note("writer");
        db.commit();
        db.detachThread();
    });
    waitUntil([&] { return dbDatabaseTestAccess::waiting(db).writers == 1; });
    std::thread reader([&] {
        db.beginTransaction(dbSharedLock);
        note("reader");
        db.commit();
        db.detachThread();
    });
    waitUntil([&] { return dbDatabaseTestAccess::waiting(db).readers == 1; });
    {
        std::lock_guard<std::mutex> g(m);
        EXPECT_TRUE(order.empty()); // both wait: the writer for us, the reader behind the writer
    }
    db.commit(); // releases our shared lock
    writer.join();
    reader.join();
    EXPECT_EQ((std::vector<std::string>{"writer", "reader"}), order);
    db.close();
}

TEST_F(LockTest, SharedThenExclusiveOnOneThreadUpgradesAtOnce)
{
    dbDatabase db;
    ASSERT_TRUE(db.open(name.c_str(), path.c_str()));
    oid_t t = findTable(db, "T");
    EXPECT_EQ(0u, tableTexts(db, t).size()); // holds the shared lock now
    insertText(db, t, "upgraded");
    EXPECT_TRUE(db.storage().getThreadContext()->writeAccess);
    db.commit();
    EXPECT_EQ(1u, tableTexts(db, t).size());
    db.close();
}

TEST_F(LockTest, WorkLeftByADetachedThreadIsCommittedByAnotherThread)
{
    dbDatabase db;
    ASSERT_TRUE(db.open(name.c_str(), path.c_str()));
    oid_t t = findTable(db, "T");
    db.commit();
    std::thread worker([&] {
        insertText(db, t, "left behind");
        db.detachThread(dbDatabase::dbDestroyContext); // no commit: the work stays in the working root
    });
    worker.join();
    db.commit();
    db.close();
    dbDatabase again;
    ASSERT_TRUE(again.open(name.c_str(), path.c_str()));
    EXPECT_EQ((std::vector<std::string>{"left behind"}), tableTexts(again, t));
    again.close();
}

TEST_F(LockTest, ObjectDestroyedWithoutCloseWhileWritingReleasesItsLockAndWork)
{
    // Two database objects of one process, each with its own context for this thread.
    dbDatabase reader;
    ASSERT_TRUE(reader.open(name.c_str(), path.c_str()));
    reader.commit();
    auto* writer = new dbDatabase();
    ASSERT_TRUE(writer->open(name.c_str(), path.c_str()));
    EXPECT_EQ(2, reader.getAttachedProcessCount());
    insertText(*writer, findTable(*writer, "T"), "lost"); // holds the write lock
    delete writer;                                        // like a program that ends without closing
    EXPECT_EQ(1, reader.getAttachedProcessCount());
    EXPECT_TRUE(tableTexts(reader, findTable(reader, "T")).empty()); // no wait, no trace of the work
    insertText(reader, findTable(reader, "T"), "kept");
    reader.commit();
    reader.close();
    dbCheckReport report = dbCheckFile(path);
    EXPECT_TRUE(report.clean() && !report.dirty) << report.text();
}

TEST_F(LockTest, AThreadKeepsWorkingAfterTheDatabaseIsClosedAndOpenedAgain)
{
    dbDatabase db;
    ASSERT_TRUE(db.open(name.c_str(), path.c_str()));
    std::atomic<int> step{0};
    std::size_t rows = 99;
    // One thread uses the database before the close (its context is deleted by the close) and
    // again after the reopen: it must get a new context, not the deleted one.
    std::thread worker([&] {
        tableTexts(db, findTable(db, "T"));
        db.commit();
        step = 1;
        while (step != 2)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        rows = tableTexts(db, findTable(db, "T")).size();
        db.commit();
        db.detachThread();
    });
    waitUntil([&] { return step == 1; });
    db.close();
    ASSERT_TRUE(db.open(name.c_str(), path.c_str()));
    step = 2;
    worker.join();
    EXPECT_EQ(0u, rows);
    db.close();
}

TEST_F(LockTest, SecondUpgraderIsADeadlock)
{
    // The child shares this fixture and its directory, so it is forked ("fast"); it ends by abort,
    // so no leak check runs in it, which in a child forked from a threaded process would take what
    // the lost threads hold for leaks.
    GTEST_FLAG_SET(death_test_style, "fast");
    EXPECT_EXIT(
        {
            dbDatabase db;
            db.open(name.c_str(), path.c_str());
            db.beginTransaction(dbSharedLock);
            // Once both threads hold a shared lock, whichever upgrades second is the deadlock:
            // the first waits for the other's shared lock to go.
            std::promise<void> shared;
            std::thread other([&] {
                db.beginTransaction(dbSharedLock);
                shared.set_value();
                db.beginTransaction(dbExclusiveLock);
            });
            shared.get_future().wait();
            db.beginTransaction(dbExclusiveLock);
            other.join();
        },
        ::testing::KilledBySignal(SIGABRT), "Deadlock is caused by upgrading shared locks to exclusive");
}

// Forks a child that opens the database, runs body, reports on the pipe and then waits to be
// killed (or exits when told to finish).
template <typename Body>
pid_t spawn(const std::string& name, const std::string& path, int reportFd, Body body)
{
    pid_t pid = fork();
    if (pid == 0) {
        dbDatabase* db = new dbDatabase();
        if (!db->open(name.c_str(), path.c_str()))
            _exit(3);
        body(*db);
        char c = 1;
        if (write(reportFd, &c, 1) != 1)
            _exit(4);
        pause();
        _exit(0);
    }
    return pid;
}

TEST_F(LockTest, WriterKilledWhileAnotherProcessWaitsIsRevokedAndItsWorkDiscarded)
{
    int fds[2];
    ASSERT_EQ(0, pipe(fds));
    // The idle process must be open before the writer takes the lock it keeps: its open needs
    // a shared lock too.
    char c;
    pid_t idle = spawn(name, path, fds[1], [](dbDatabase& db) { db.commit(); });
    ASSERT_EQ(1, read(fds[0], &c, 1));
    pid_t writer = spawn(name, path, fds[1], [](dbDatabase& db) {
        oid_t t = findTable(db, "T");
        insertText(db, t, "never committed"); // holds the write lock from now on
    });
    ASSERT_EQ(1, read(fds[0], &c, 1));

    std::thread killer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        kill(writer, SIGKILL);
    });
    // Opening waits for the writer (its first transaction needs a shared lock), however long
    // the lock wait may be; the writer's death ends the wait.
    dbDatabase db;
    ASSERT_TRUE(db.open(name.c_str(), path.c_str(), INT_MAX));
    killer.join();
    waitpid(writer, nullptr, 0);
    oid_t t = findTable(db, "T");
    EXPECT_TRUE(tableTexts(db, t).empty());
    insertText(db, t, "after");
    db.commit();
    EXPECT_EQ(2, db.getAttachedProcessCount()); // ourselves and the idle child
    kill(idle, SIGKILL);
    waitpid(idle, nullptr, 0);
    EXPECT_EQ(1, db.getAttachedProcessCount());
    EXPECT_EQ((std::vector<std::string>{"after"}), tableTexts(db, t));
    db.close();
    dbCheckReport report = dbCheckFile(path);
    EXPECT_TRUE(report.clean() && !report.dirty) << report.text();
    close(fds[0]);
    close(fds[1]);
}

TEST_F(LockTest, AFiniteLockTimeOutGivesUpOnALiveHolderAndLeavesItsWorkAlone)
{
    int fds[2];
    ASSERT_EQ(0, pipe(fds));
    pid_t writer = spawn(name, path, fds[1], [](dbDatabase& db) {
        insertText(db, findTable(db, "T"), "held"); // holds the write lock, alive, until killed
    });
    char c;
    ASSERT_EQ(1, read(fds[0], &c, 1));

    // An opener must lock the database to load its tables.
    std::vector<std::string> messages;
    static std::vector<std::string>* sink;
    sink = &messages;
    auto started = std::chrono::steady_clock::now();
    {
        dbDatabase db;
        db.setErrorHandler([](int cls, const char* msg, int) { sink->push_back(std::to_string(cls) + msg); });
        EXPECT_FALSE(db.open(name.c_str(), path.c_str(), 300));
    }
    // It waited its time and then gave up with the time-out error while the holder still lives
    // (how much longer than its time it took is up to the machine's load).
    EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(300));
    EXPECT_EQ(std::vector<std::string>{"4Failed to lock database: Lock wait timed out"}, messages);

    kill(writer, SIGKILL);
    waitpid(writer, nullptr, 0);
    close(fds[0]);
    close(fds[1]);
}

TEST_F(LockTest, WaitsThatTimeOutWithdrawAndTheHolderCommitsAsUsual)
{
    dbDatabase db;
    ASSERT_TRUE(db.open(name.c_str(), path.c_str(), 150));
    const oid_t t = findTable(db, "T");
    db.commit();
    std::atomic<bool> holding{false}, release{false};
    std::thread holder([&] {
        insertText(db, t, "by the holder");
        holding = true;
        waitUntil([&] { return release.load(); });
        db.commit();
        db.detachThread();
    });
    waitUntil([&] { return holding.load(); });
    for (int lockType : {dbSharedLock, dbExclusiveLock}) {
        SCOPED_TRACE(lockType);
        auto started = std::chrono::steady_clock::now();
        EXPECT_THROW(db.beginTransaction(lockType), dbException);
        EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(150));
        const auto waiting = dbDatabaseTestAccess::waiting(db);
        EXPECT_EQ(0, waiting.readers);
        EXPECT_EQ(0, waiting.writers);
    }
    release = true;
    holder.join();
    EXPECT_EQ(std::vector<std::string>{"by the holder"}, tableTexts(db, t));
    db.close();
}

TEST_F(LockTest, ProcessesCommitInTurnAndSeeEachOthersWork)
{
    const int children = 3, rows = 25;
    std::vector<pid_t> pids;
    for (int k = 0; k < children; k++) {
        pid_t pid = fork();
        if (pid == 0) {
            dbDatabase* db = new dbDatabase();
            if (!db->open(name.c_str(), path.c_str()))
                _exit(3);
            oid_t t = findTable(*db, "T");
            for (int i = 0; i < rows; i++) {
                // A large row now and then makes the file grow under the other processes.
                std::string text = "p" + std::to_string(k) + "-" + std::to_string(i);
                if (i % 10 == 9)
                    text += std::string(300000, '.');
                insertText(*db, t, text);
                db->commit();
            }
            std::size_t seen = tableTexts(*db, t).size();
            db->close();
            _exit(seen >= std::size_t(rows) ? 0 : 5);
        }
        pids.push_back(pid);
    }
    for (pid_t pid : pids) {
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    dbDatabase db;
    ASSERT_TRUE(db.open(name.c_str(), path.c_str()));
    EXPECT_EQ(std::size_t(children * rows), tableTexts(db, findTable(db, "T")).size());
    db.close();
    dbCheckReport report = dbCheckFile(path);
    EXPECT_TRUE(report.clean() && !report.dirty) << report.text();
}

// Each database object keeps its own copies of the pages it changed; another object's commit
// into the same pages must never leave it reading its old copies. Two objects take turns changing
// the same rows (in place and to other sizes), each checking the other's work.
TEST_F(LockTest, ObjectsTakingTurnsOnTheSameRowsAlwaysReadTheOthersLatestWork)
{
    dbDatabase a, b;
    ASSERT_TRUE(a.open(name.c_str(), path.c_str()));
    ASSERT_TRUE(b.open(name.c_str(), path.c_str()));
    const oid_t t = findTable(a, "T");
    std::vector<oid_t> rows;
    for (int i = 0; i < 40; i++)
        rows.push_back(insertText(a, t, "r" + std::to_string(i)));
    a.commit();
    std::vector<std::string> expected;
    for (int round = 0; round < 12; round++) {
        SCOPED_TRACE("round " + std::to_string(round));
        dbDatabase& writer = round % 2 ? b : a;
        dbDatabase& reader = round % 2 ? a : b;
        // Sizes alternate between two lengths, so a row is copied, resized or changed in place.
        for (std::size_t i = 0; i < rows.size(); i++)
            updateText(writer, rows[i],
                       std::to_string(round) + "-" + std::to_string(i) +
                           std::string(std::size_t(round % 3) * 20, '.'));
        writer.commit();
        expected.clear();
        for (std::size_t i = 0; i < rows.size(); i++)
            expected.push_back(std::to_string(round) + "-" + std::to_string(i) +
                               std::string(std::size_t(round % 3) * 20, '.'));
        EXPECT_EQ(expected, tableTexts(reader, t));
        reader.commit();
        // The reader changes a row in place twice within one transaction, then gives the rows back.
        updateText(reader, rows[0], "x");
        updateText(reader, rows[0], expected[0]);
        reader.commit();
        EXPECT_EQ(expected, tableTexts(writer, t));
        writer.commit();
    }
    a.close();
    b.close();
    dbCheckReport report = dbCheckFile(path);
    EXPECT_TRUE(report.clean() && !report.dirty) << report.text();
}

// Several processes over one file, each with writer threads committing and reader threads of
// the same database object reading beside them (a commit lets its own object's readers in before
// it ends). Writer j of process k owns a group of rows that each of its transactions rewrites
// together, all to one new serial number and to a new length, and it replaces the group's extra
// row by a new one, so that entries of the object index change, are freed and taken again. Every
// read transaction checks that it sees each group whole (one serial in all its rows) and never
// older than this thread saw it before. Under ThreadSanitizer it shows readers that follow index
// arrays another thread of their object refreshed or switched without ordering. Rows that nobody
// changes make each read transaction long enough for commits to end beside it.
// STRESS_SECONDS=<n> keeps the writers committing for at least n seconds.
TEST_F(LockTest, ProcessesOfWritersAndReadersKeepEveryGroupWholeAndCurrent)
{
    const int processes = 2, writers = 3, readers = 2, groupRows = 4, minCommits = 30;
    const char* env = std::getenv("STRESS_SECONDS");
    const int seconds = env ? std::atoi(env) : 0;
    struct Group {
        int rows = 0, extra = 0;
        long serial = -1;
        bool mixed = false;
    };
    // The groups a read transaction sees, keyed by process * writers + writer; texts are
    // "<process>.<writer>.<serial>.<row or x>" padded with dots.
    auto readGroups = [&](dbDatabase& db, oid_t t, std::string& fault) {
        std::vector<Group> groups(std::size_t(processes * writers));
        db.beginTransaction(dbSharedLock);
        oid_t prev = 0;
        for (oid_t r = db.storage().getTable(t)->firstRow; r != 0; r = db.storage().getRow(r)->next) {
            dbRecord* row = db.storage().getRow(r);
            if (row->prev != prev || !db.isLiveRow(r)) {
                fault = "broken row list at " + std::to_string(r);
                return groups;
            }
            prev = r;
            int k = -1, w = -1;
            long serial = -1;
            char kind[8] = {};
            const char* text = reinterpret_cast<char*>(row) + sizeof(dbRecord);
            if (text[0] == 'f')
                continue;
            if (std::sscanf(text, "%d.%d.%ld.%7[^.]", &k, &w, &serial, kind) != 4 || k < 0 ||
                k >= processes || w < 0 || w >= writers) {
                fault = std::string("unexpected row text ") + text;
                return groups;
            }
            Group& g = groups[std::size_t(k * writers + w)];
            if (g.serial != -1 && g.serial != serial)
                g.mixed = true;
            g.serial = serial;
            (kind[0] == 'x' ? g.extra : g.rows) += 1;
        }
        for (std::size_t i = 0; i < groups.size(); i++) {
            const Group& g = groups[i];
            if (g.serial != -1 && (g.mixed || g.rows != groupRows || g.extra != 1))
                fault = "group " + std::to_string(i) + " is not whole at serial " + std::to_string(g.serial);
        }
        return groups;
    };
    auto text = [](int k, int w, long serial, const std::string& what) {
        std::string s =
            std::to_string(k) + "." + std::to_string(w) + "." + std::to_string(serial) + "." + what;
        s.resize(s.size() + std::size_t(serial % 7) * 24 + 1, '.');
        return s;
    };

    {
        dbDatabase db;
        ASSERT_TRUE(db.open(name.c_str(), path.c_str()));
        const oid_t t = findTable(db, "T");
        for (int i = 0; i < 1000; i++)
            insertText(db, t, "f" + std::to_string(i));
        db.commit();
        db.close();
    }
    std::vector<pid_t> pids;
    for (int k = 0; k < processes; k++) {
        pid_t pid = fork();
        if (pid != 0) {
            pids.push_back(pid);
            continue;
        }
        dbDatabase* db = new dbDatabase();
        if (!db->open(name.c_str(), path.c_str()))
            _exit(3);
        const oid_t t = findTable(*db, "T");
        db->commit();
        std::atomic<int> writing{writers};
        std::atomic<int> faults{0};
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        std::vector<std::thread> threads;
        for (int w = 0; w < writers; w++) {
            threads.emplace_back([&, w] {
                std::vector<oid_t> rows;
                for (int i = 0; i < groupRows; i++)
                    rows.push_back(insertText(*db, t, text(k, w, 0, std::to_string(i))));
                oid_t extra = insertText(*db, t, text(k, w, 0, "x"));
                db->commit();
                for (long serial = 1; serial <= minCommits || std::chrono::steady_clock::now() < until;
                     serial++) {
                    for (int i = 0; i < groupRows; i++)
                        updateText(*db, rows[std::size_t(i)], text(k, w, serial, std::to_string(i)));
                    db->beginTransaction(dbExclusiveLock);
                    db->storage().unlinkRow(t, extra);
                    // Now and then a large one, so that the file grows under the other processes.
                    std::string x = text(k, w, serial, "x");
                    if (serial % 10 == 9)
                        x.resize(200000, '.');
                    extra = insertText(*db, t, x);
                    db->commit();
                    // A program does other work between its transactions: moments with no
                    // writer waiting let new readers in beside those still reading.
                    std::this_thread::sleep_for(std::chrono::milliseconds(serial % 4));
                }
                writing--;
                db->detachThread();
            });
        }
        for (int r = 0; r < readers; r++) {
            threads.emplace_back([&] {
                std::vector<long> seen(std::size_t(processes * writers), -1);
                int round = 0;
                do {
                    std::string fault;
                    // Read transactions of one to four passes: the later passes follow whatever
                    // index array another thread's transaction set up meanwhile.
                    const int passes = 1 + round++ % 4;
                    for (int pass = 0; pass < passes && fault.empty(); pass++) {
                        std::vector<Group> groups = readGroups(*db, t, fault);
                        for (std::size_t i = 0; i < groups.size() && fault.empty(); i++) {
                            if (groups[i].serial < seen[i])
                                fault = "group " + std::to_string(i) + " went back from " +
                                        std::to_string(seen[i]) + " to " + std::to_string(groups[i].serial);
                            seen[i] = groups[i].serial;
                        }
                    }
                    db->commit(); // ends the read transaction
                    if (!fault.empty()) {
                        std::fprintf(stderr, "process %d: %s\n", k, fault.c_str());
                        faults++;
                    }
                } while (writing > 0);
                db->detachThread();
            });
        }
        for (std::thread& th : threads)
            th.join();
        db->close();
        _exit(faults > 0 ? 5 : 0);
    }
    for (pid_t pid : pids) {
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
    }
    dbDatabase db;
    ASSERT_TRUE(db.open(name.c_str(), path.c_str()));
    std::string fault;
    std::vector<Group> groups = readGroups(db, findTable(db, "T"), fault);
    EXPECT_EQ("", fault);
    for (const Group& g : groups)
        EXPECT_GE(g.serial, minCommits);
    db.close();
    dbCheckReport report = dbCheckFile(path);
    EXPECT_TRUE(report.clean() && !report.dirty) << report.text();
}

} // namespace

namespace {

struct PoolJob {
    std::atomic<int>* inside;
    int together; // the job leaves once this many jobs are inside at the same time
    int result = 0;
};

// Stays until `together` jobs have come in: with workers that ran one at a time the first job
// would never leave, and the test would hang until CTest's time limit.
void poolJob(void* arg)
{
    auto* job = static_cast<PoolJob*>(arg);
    ++*job->inside;
    while (job->inside->load() < job->together)
        std::this_thread::yield();
    job->result = 42;
}

TEST(ThreadPoolTest, WorkersRunAtTheSameTimeAndAreReused)
{
    dbThreadPool pool;
    // All four jobs are inside at once before any of them ends: not one at a time.
    std::atomic<int> inside{0};
    PoolJob jobs[4] = {{&inside, 4}, {&inside, 4}, {&inside, 4}, {&inside, 4}};
    dbPooledThread* threads[4];
    for (int i = 0; i < 4; i++)
        threads[i] = pool.create(poolJob, &jobs[i]);
    for (dbPooledThread* t : threads)
        pool.join(t);
    for (const PoolJob& j : jobs)
        EXPECT_EQ(42, j.result);
    // Idle threads are handed out again.
    PoolJob alone{&inside, 0};
    dbPooledThread* again = pool.create(poolJob, &alone);
    pool.join(again);
    EXPECT_EQ(42, alone.result);
    EXPECT_TRUE(again == threads[0] || again == threads[1] || again == threads[2] || again == threads[3]);
}

} // namespace
