// Readers of one database object scanning a table while another of its threads commits.
#include "RecordSupport.h"
#include "engine286/Cursor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace {

struct Account {
    std::int32_t value;
    std::int32_t kind; // 0: an account, 1: a filler row
    static dbTableDescriptor dbDescriptor;
};

// A small index, so that the writer's filler rows make the object index grow and move.
dbDatabase scanDb(dbReadWrite, 0, dbDefaultExtensionQuantum, 64, 1);
dbTableDescriptor Account::dbDescriptor("ScanAccount", &scanDb, sizeof(Account), [] {
    return describeInt4Field(new dbFieldDescriptor("value", offsetof(Account, value), 4, 0))
        ->chain(describeInt4Field(new dbFieldDescriptor("kind", offsetof(Account, kind), 4, 0)));
});

// The writer and the readers of one process; returns the read transactions that saw a state
// that was not whole, after reporting the first few.
int writeAndScan(int total, int commits, int readers)
{
    std::atomic<bool> writing{true};
    std::atomic<int> faults{0}, scans{0};
    std::thread writer([&] {
        for (int n = 0; n < commits; n++) {
            {
                dbCursor<Account> c(dbCursorForUpdate);
                c.select("kind = 0");
                const int amount = n % 7 + 1;
                c->value -= amount;
                c.update();
                c.next();
                c->value += amount;
                c.update();
            }
            {
                dbCursor<Account> c(dbCursorForUpdate);
                c.select("kind = 0");
                const std::int32_t v = c->value;
                c.removeCurrent();
                dbInsert(Account{v, 0});
            }
            if (n % 4 == 1)
                for (int i = 0; i < 300 + n; i++)
                    dbInsert(Account{0, 1});
            if (n % 4 == 3) {
                dbCursor<Account> c(dbCursorForUpdate);
                if (c.select("kind = 1") > 0)
                    c.removeAllSelected();
            }
            scanDb.commit();
        }
        writing = false;
        scanDb.detachThread();
    });
    std::vector<std::thread> threads;
    for (int r = 0; r < readers; r++)
        threads.emplace_back([&] {
            do {
                std::vector<oid_t> first, second;
                long sums[2] = {0, 0};
                for (int pass = 0; pass < 2; pass++) {
                    dbCursor<Account> c;
                    std::vector<oid_t>& ids = pass == 0 ? first : second;
                    if (c.select("value >= -1000000") > 0)
                        do {
                            sums[pass] += c->value;
                            ids.push_back(c.getOid());
                        } while (c.next() != nullptr);
                }
                scanDb.commit(); // ends the read transaction
                scans++;
                if (sums[0] != total || sums[1] != total || first != second) {
                    if (faults++ < 5)
                        std::fprintf(stderr, "sums %ld and %ld of %d, rows %zu and %zu\n", sums[0], sums[1],
                                     total, first.size(), second.size());
                }
            } while (writing);
            scanDb.detachThread();
        });
    writer.join();
    for (std::thread& t : threads)
        t.join();
    return faults.load();
}

// One writer thread moves amounts between accounts, replaces an account by a new row and adds
// or removes hundreds of filler rows in turn; reader threads of the same object scan the table
// by a condition twice in each read transaction. Every scan sees the same total, and the two
// scans of one transaction see the same rows.
TEST(ScanBesideCommitTest, ReadersOfTheObjectScanWholeStatesWhileItsWriterCommits)
{
    TempDir dir;
    ASSERT_TRUE(openWithSchema(scanDb, dir.File("scan"), dir.File("scan.fdb")));
    const int accounts = 50, total = accounts * 100, commits = 100, readers = 3;
    for (int i = 0; i < accounts; i++)
        dbInsert(Account{100, 0});
    scanDb.commit();
    const int faults = writeAndScan(total, commits, readers);
    EXPECT_EQ(0, faults);
    closeWithSchema(scanDb);
}

// The same in several processes over one file at once: readers of each process scan while
// their own writer and the other processes' writers commit.
TEST(ScanBesideCommitTest, ProcessesOfWritersAndScanningReadersSeeWholeStates)
{
    TempDir dir;
    const int accounts = 50, total = accounts * 100, commits = 50, readers = 2, processes = 2;
    ASSERT_TRUE(openWithSchema(scanDb, dir.File("scan"), dir.File("scan.fdb")));
    for (int i = 0; i < accounts; i++)
        dbInsert(Account{100, 0});
    scanDb.commit();
    closeWithSchema(scanDb);
    std::vector<pid_t> pids;
    for (int k = 0; k < processes; k++) {
        const pid_t pid = fork();
        if (pid != 0) {
            pids.push_back(pid);
            continue;
        }
        if (!openWithSchema(scanDb, dir.File("scan"), dir.File("scan.fdb")))
            _exit(3);
        const int faults = writeAndScan(total, commits, readers);
        scanDb.close();
        _exit(faults == 0 ? 0 : 5);
    }
    for (pid_t pid : pids) {
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
    }
}

} // namespace
