// Concurrent access types: mutators (concurrent update) that exclude only each other, and
// concurrent readers that read the last committed state while a writer works. A reader must
// always see one committed state whole.
#include "Workload.h"

#include "engine286/Checker.h"
#include "engine286/Storage.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstring>
#include <functional>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

// Every table with its rows, as one text; a list that does not hold together shows in it.
std::string snapshot(dbDatabase& db)
{
    // Runs the whole walk inside one shared-lock transaction. For the fixture's start state it
    // yields "T:" followed by forty "0," entries and then ";", with no error markers.
    std::string out;
    try {
        db.beginTransaction(dbSharedLock);
        dbTable* meta = db.storage().getTable(dbMetatableId);
        std::int32_t tables = 0;
        oid_t last = 0;
        // The metatable's rows are the tables. The walk follows each row's next link from firstRow
        // until it reaches 0.
        for (oid_t t = meta->firstRow; t != 0; t = db.storage().getRow(t)->next) {
            dbTable* table = db.storage().getTable(t);
            // The table's name is stored at an offset from the start of its table record, not as a
            // pointer.
            out += reinterpret_cast<char*>(table) + table->name.offs;
            out += ":";
            std::vector<std::string> rows = tableTexts(db, t);
            for (const std::string& r : rows)
                out += r + ",";
            // A row count that differs from the stored nRows is written into the text, so the
            // result can equal no whole state.
            if (std::int32_t(rows.size()) != table->nRows)
                out += "<row count>";
            out += ";";
            tables++;
            last = t;
        }
        // Checks the walk against the metatable's own header: the number of tables visited and the
        // last one reached must match nRows and lastRow.
        if (tables != meta->nRows || last != meta->lastRow)
            out += "<broken table list>";
    } catch (const dbException& e) {
        // The exception is turned into text so that a comparison of snapshots fails and shows it,
        // instead of the exception ending a reader thread.
        out += std::string("<exception: ") + e.what() + ">";
    }
    // Ends the shared transaction even after a caught exception, so the next call on this thread
    // starts a fresh one.
    db.commit();
    return out;
}

void expectCleanFile(const std::string& path)
{
    dbCheckReport report = dbCheckFile(path);
    // Every test closes all its databases first, so the file must be both consistent and marked
    // not dirty.
    EXPECT_TRUE(report.clean() && !report.dirty) << report.text();
}

// Set by a test and run by onCrashPoint for each point the engine reports once
// dbSetCrashHook(onCrashPoint) is installed. When empty, nothing happens.
std::function<void(const char*)> crashPointAction;

void onCrashPoint(const char* point)
{
    if (crashPointAction)
        crashPointAction(point);
}

class ConcurrentModeTest : public ::testing::Test {
protected:
    TempDir dir;
    std::string path = dir.File("concurrent.fdb");
    std::string name = dir.File("concurrent");
    // SetUp inserts this many "0" rows into T, and expected counts build on it. For example, two
    // inserts give 40 + 2 = 42 rows.
    static const int initialRows = 40;

    // Builds a fresh file holding table T and closes it, so each test opens the database anew.
    void SetUp() override
    {
        dbDatabase db;
        ASSERT_TRUE(db.open(name.c_str(), path.c_str()));
        oid_t t = createTable(db, "T");
        for (int i = 0; i < initialRows; i++)
            insertText(db, t, "0");
        db.commit();
        db.close();
    }
    void TearDown() override
    {
        // Clears both hooks, so a lambda that captured a finished test's locals is never called
        // again.
        dbSetCrashHook(nullptr);
        crashPointAction = nullptr;
    }
};

TEST_F(ConcurrentModeTest, AReadWriteCommitNeverShowsAConcurrentReaderAHalfCopiedIndex)
{
    dbDatabase writer;
    ASSERT_TRUE(writer.open(name.c_str(), path.c_str()));
    dbDatabase reader(dbConcurrentRead);
    ASSERT_TRUE(reader.open(name.c_str(), path.c_str()));
    const std::string before = snapshot(reader);

    oid_t u = createTable(writer, "U");
    for (int i = 0; i < 10; i++)
        insertText(writer, u, "u" + std::to_string(i));
    // Also changes T's first row, so the new state differs from the old one in an existing table
    // as well as in the added table U.
    updateText(writer, writer.storage().getTable(findTable(writer, "T"))->firstRow, "1");

    // In the middle of copying the new state into the array that was committed until now, a
    // concurrent reader arrives. It must wait, or read one whole state.
    std::string during;
    std::atomic<bool> readDone{false};
    std::thread late;
    crashPointAction = [&](const char* point) {
        // Only the first "commit.refreshing" starts the late reader; once late is joinable, later
        // hits return at once.
        if (std::strcmp(point, "commit.refreshing") != 0 || late.joinable())
            return;
        late = std::thread([&] {
            during = snapshot(reader);
            reader.detachThread();
            readDone = true;
        });
        // Holds the commit at this point for up to about 300 ms while the reader works. If the
        // reader blocks on the commit, the loop times out and the reader finishes after the commit
        // goes on.
        for (int i = 0; i < 300 && !readDone; i++)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    dbSetCrashHook(onCrashPoint);
    writer.commit();
    dbSetCrashHook(nullptr);
    // late is joinable only if the hook fired at "commit.refreshing".
    ASSERT_TRUE(late.joinable()) << "the commit never reached the copy of the index";
    late.join();
    const std::string after = snapshot(reader);
    EXPECT_NE(before, after);
    EXPECT_NE(std::string::npos, after.find("U:u0,"));
    // Whatever the reader saw mid-commit must be one of the two whole states, never a mix of them.
    EXPECT_TRUE(during == before || during == after) << during;
    reader.close();
    writer.close();
    expectCleanFile(path);
}

// A writer of each kind runs transactions that set every row of T to the transaction's number and
// add one row with it; readers on their own threads check that what they see is one state.
TEST_F(ConcurrentModeTest, ConcurrentReadersSeeOnlyWholeCommittedStates)
{
    // The second round starts from the state the first round left, which is why startRows and
    // startValue are read from the file rather than assumed.
    for (int writerType : {dbReadWrite, dbConcurrentUpdate}) {
        SCOPED_TRACE(writerType == dbReadWrite ? "read-write writer" : "concurrent-update writer");
        const int transactions = 25;
        dbDatabase writer(writerType);
        ASSERT_TRUE(writer.open(name.c_str(), path.c_str()));
        dbDatabase reader(dbConcurrentRead);
        ASSERT_TRUE(reader.open(name.c_str(), path.c_str()));
        oid_t t = findTable(writer, "T");
        // In the first round this is 40 rows with value 0. In the second it is 65 rows with value
        // 25.
        const std::size_t startRows = tableTexts(writer, t).size();
        const int startValue = std::stoi(tableTexts(writer, t).front());
        // Ends the writer's transaction opened by the reads above before the reader threads start.
        writer.commit();

        std::atomic<bool> done{false};
        std::atomic<int> reads{0}, bad{0};
        std::string firstBad;
        std::mutex m;
        std::vector<std::thread> readers;
        // Both threads share the single reader database object, and each detaches its thread from
        // it when it ends.
        for (int r = 0; r < 2; r++) {
            readers.emplace_back([&] {
                while (!done) {
                    std::vector<std::string> rows;
                    try {
                        rows = tableTexts(reader, t);
                    } catch (const dbException&) {
                        rows.push_back("<exception>");
                    }
                    // Ending the read transaction on every pass lets the next pass see a newer
                    // committed state.
                    reader.commit();
                    // A state is whole when every row equals the first row's value and the row
                    // count is startRows plus (value - startValue). For example, value 3 in the
                    // first round needs 43 rows, all "3". An "<exception>" row fails the equality
                    // check.
                    bool whole = !rows.empty();
                    int value = whole ? std::atoi(rows.front().c_str()) : -1;
                    for (const std::string& s : rows)
                        whole = whole && s == std::to_string(value);
                    whole = whole && rows.size() == startRows + std::size_t(value - startValue);
                    if (!whole) {
                        std::lock_guard<std::mutex> g(m);
                        // bad counts every broken read, but only the rows of the first one are
                        // kept for the failure message.
                        if (bad++ == 0)
                            for (const std::string& s : rows)
                                firstBad += s + ",";
                    }
                    reads++;
                }
                reader.detachThread();
            });
        }
        // Each transaction updates every row known so far and then appends one new row. The new
        // row's id joins the list, so the next transaction updates it too.
        std::vector<oid_t> rows = workload::rowIds(writer, t);
        for (int k = startValue + 1; k <= startValue + transactions; k++) {
            for (oid_t r : rows)
                updateText(writer, r, std::to_string(k));
            rows.push_back(insertText(writer, t, std::to_string(k)));
            writer.commit();
        }
        done = true;
        for (std::thread& th : readers)
            th.join();
        EXPECT_EQ(0, bad.load()) << firstBad;
        // Shows the readers really ran at least one read during the writes.
        EXPECT_GT(reads.load(), 0);
        reader.close();
        writer.close();
        expectCleanFile(path);
    }
}

TEST_F(ConcurrentModeTest, MutatorsExcludeEachOtherWhileReadersGoOn)
{
    dbDatabase first(dbConcurrentUpdate), second(dbConcurrentUpdate);
    ASSERT_TRUE(first.open(name.c_str(), path.c_str()));
    ASSERT_TRUE(second.open(name.c_str(), path.c_str()));
    dbDatabase reader(dbConcurrentRead);
    ASSERT_TRUE(reader.open(name.c_str(), path.c_str()));
    oid_t t = findTable(first, "T");
    const std::string before = snapshot(reader);

    insertText(first, t, "first"); // holds the mutator lock, not the write lock
    EXPECT_TRUE(first.storage().getThreadContext()->holdsMutatorLock);
    EXPECT_FALSE(first.storage().getThreadContext()->writeAccess);
    EXPECT_EQ(before, snapshot(reader)); // the committed state, read without waiting

    std::atomic<bool> secondDone{false};
    std::thread other([&] {
        insertText(second, t, "second");
        second.commit();
        secondDone = true;
        second.detachThread();
    });
    // After 300 ms secondDone must still be false, because the second mutator's insert waits while
    // the first holds the mutator lock.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_FALSE(secondDone.load()); // waits for the first mutator
    first.commit();
    other.join();
    std::vector<std::string> rows = tableTexts(reader, t);
    reader.commit();
    ASSERT_EQ(std::size_t(initialRows + 2), rows.size());
    // The first mutator committed first, so its row comes before the second's, at indexes 40 and
    // 41.
    EXPECT_EQ("first", rows[initialRows]);
    EXPECT_EQ("second", rows[initialRows + 1]);

    // A rollback gives the mutator lock back and leaves the committed state alone.
    insertText(first, t, "rolled back");
    first.rollback();
    EXPECT_FALSE(first.storage().getThreadContext()->holdsMutatorLock);
    // The rolled-back row is absent from the 42 rows. The commit that follows ends second's read
    // transaction.
    EXPECT_EQ(std::size_t(initialRows + 2), tableTexts(second, t).size());
    second.commit();
    reader.close();
    second.close();
    first.close();
    expectCleanFile(path);
}

TEST_F(ConcurrentModeTest, ProcessesUpdateConcurrentlyWhileAReaderChecksEverySnapshot)
{
    // Two children each commit 12 transactions of two rows, so the final count is 40 + 2 × 12 × 2
    // = 88.
    const int children = 2, transactions = 12;
    std::vector<pid_t> pids;
    for (int k = 0; k < children; k++) {
        pid_t pid = fork();
        if (pid == 0) {
            // The child ends with _exit, so atexit handlers and the test framework's teardown do
            // not run inside the forked process. Exit code 3 marks a failed open.
            dbDatabase* db = new dbDatabase(dbConcurrentUpdate);
            if (!db->open(name.c_str(), path.c_str()))
                _exit(3);
            oid_t t = findTable(*db, "T");
            for (int i = 0; i < transactions; i++) {
                // A pair per transaction; now and then a large one, so that the file grows.
                std::string tail = i % 5 == 4 ? std::string(300000, '.') : "";
                std::string key = "p" + std::to_string(k) + "-" + std::to_string(i);
                insertText(*db, t, key + "-a" + tail);
                insertText(*db, t, key + "-b");
                db->commit();
            }
            db->close();
            _exit(0);
        }
        pids.push_back(pid);
    }
    dbDatabase reader(dbConcurrentRead);
    ASSERT_TRUE(reader.open(name.c_str(), path.c_str()));
    oid_t t = findTable(reader, "T");
    std::atomic<bool> done{false};
    // Reaps the children and then sets done. The do-while loop below reads at least once and keeps
    // reading until then.
    std::thread waiter([&] {
        for (pid_t pid : pids) {
            int status = 0;
            waitpid(pid, &status, 0);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        }
        done = true;
    });
    int reads = 0, bad = 0;
    std::size_t seen = 0;
    do {
        std::vector<std::string> rows = tableTexts(reader, t);
        reader.commit();
        // Rows from index 40 onward must come in pairs of one transaction. The dot tail is cut
        // from the "-a" row, and the next row must carry the same key with "-b". For example,
        // "p1-4-a..." must be followed by "p1-4-b". A pair that is split or interleaved with
        // another pair counts as bad.
        for (std::size_t i = initialRows; i < rows.size(); i += 2) {
            std::string a = rows[i].substr(0, rows[i].find('.'));
            if (i + 1 >= rows.size() || a.size() < 2 || a.substr(a.size() - 2) != "-a" ||
                rows[i + 1] != a.substr(0, a.size() - 2) + "-b")
                bad++;
        }
        EXPECT_GE(rows.size(), seen); // never back to an older state
        seen = rows.size();
        reads++;
    } while (!done);
    waiter.join();
    EXPECT_EQ(0, bad);
    EXPECT_GT(reads, 0);
    EXPECT_EQ(std::size_t(initialRows + children * transactions * 2), tableTexts(reader, t).size());
    reader.close();
    // The reader outlived the writers, so none of them could mark the file clean.
    dbCheckReport report = dbCheckFile(path);
    EXPECT_TRUE(report.clean()) << report.text();
}

std::vector<std::string> reports;

// Records each reported error as "class: message", for comparison with the expected list.
void collect(int errorClass, const char* msg, int)
{
    reports.push_back(std::to_string(errorClass) + ": " + (msg ? msg : ""));
}

// Mutators and the users of the working root do not wait for each other's locks: they may not
// share a database. Concurrent readers get along with both.
TEST_F(ConcurrentModeTest, OpensInAnIncompatibleAccessTypeAreRefused)
{
    // compatible tells whether the second open must succeed while the first database is still
    // open.
    struct Case {
        int first, second;
        bool compatible;
    } cases[] = {
        {dbReadWrite, dbConcurrentUpdate, false}, {dbConcurrentUpdate, dbReadWrite, false},
        {dbConcurrentUpdate, dbReadOnly, false},  {dbConcurrentUpdate, dbConcurrentRead, true},
        {dbReadWrite, dbConcurrentRead, true},    {dbConcurrentUpdate, dbConcurrentUpdate, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.first) + " then " + std::to_string(c.second));
        dbDatabase first(c.first);
        ASSERT_TRUE(first.open(name.c_str(), path.c_str()));
        reports.clear();
        dbDatabase second(c.second);
        second.setErrorHandler(collect);
        EXPECT_EQ(c.compatible, second.open(name.c_str(), path.c_str()));
        if (c.compatible) {
            EXPECT_TRUE(reports.empty());
            second.close();
        } else {
            EXPECT_EQ((std::vector<std::string>{"4: Database is in use with an incompatible access type"}),
                      reports);
        }
        // After a refused open, or a successful one followed by a close, the first database is
        // again the only process attached.
        EXPECT_EQ(1, first.getAttachedProcessCount());
        first.close();
    }
}

TEST_F(ConcurrentModeTest, AMutatorKilledInsideItsTransactionIsRevokedAndItsWorkDiscarded)
{
    // The child writes one byte on the pipe once its insert holds the mutator lock. The parent
    // reads it before opening.
    int fds[2];
    ASSERT_EQ(0, pipe(fds));
    pid_t pid = fork();
    if (pid == 0) {
        dbDatabase* db = new dbDatabase(dbConcurrentUpdate);
        if (!db->open(name.c_str(), path.c_str()))
            _exit(3);
        insertText(*db, findTable(*db, "T"), "never committed");
        char c = 1;
        if (write(fds[1], &c, 1) != 1)
            _exit(4);
        // Keeps the child alive, holding the lock with its transaction uncommitted, until the
        // SIGKILL.
        pause();
        _exit(0);
    }
    char c;
    ASSERT_EQ(1, read(fds[0], &c, 1));
    // The kill comes 200 ms later, while the parent's open below is still waiting for the lock.
    std::thread killer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        kill(pid, SIGKILL);
    });
    // The open's first transaction already needs the mutator lock: it waits for the holder's death.
    dbDatabase db(dbConcurrentUpdate);
    ASSERT_TRUE(db.open(name.c_str(), path.c_str()));
    killer.join();
    oid_t t = findTable(db, "T");
    insertText(db, t, "after");
    waitpid(pid, nullptr, 0);
    db.commit();
    std::vector<std::string> rows = tableTexts(db, t);
    db.commit();
    // The child's "never committed" row is absent, so T holds 41 rows, ending with "after".
    ASSERT_EQ(std::size_t(initialRows + 1), rows.size());
    EXPECT_EQ("after", rows.back());
    db.close();
    expectCleanFile(path);
    close(fds[0]);
    close(fds[1]);
}

} // namespace
