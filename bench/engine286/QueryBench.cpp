// The engine against SQLite (WAL and rollback journal, both with synchronous=FULL) and LMDB on
// the same rows, indices and queries: bulk insert + commit, single-row commit latency, lookup by
// object id, lookup by a hash-indexed integer key and by a hash-indexed text key, T-tree range
// scans over integers and over texts, a full scan with a condition, and removal of 10 % of the
// rows by key, at 10,000 and 1,000,000 rows. Every result checksum is compared between the
// engines.
//
// The engine runs as the program uses it: a database object with the default parameters (no
// pre-sized object index) and results read through cursors, which unpack each row.
//
//     engine286_query_bench [rows...] [--dir DIR] [--rounds N] [--only ENGINE]
//
// The files go to DIR (default: the current directory), which should be on a real disk: commit
// latency is a flush latency. With --rounds N every engine runs N times, the order turned around
// every other round, and a summary gives the median ratios over the rounds (see summarize);
// --only runs the engine beside one other (sqlite-wal, sqlite-journal or lmdb).
#include "engine286/Cursor.h"
#include "engine286/HashIndex.h"
#include "engine286/Query.h"
#include "engine286/Records.h"

#include <lmdb.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <sys/resource.h>
#include <time.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Elapsed wall time in seconds on the steady clock, which a change of the system clock cannot
// move. Every timed phase of the three runners measures with it.
double secondsSince(Clock::time_point t0)
{
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

// ---- The data set: identical for every engine -------------------------------------------------

struct Workload {
    std::size_t rows;
    // Because the ids are a permutation, each id names exactly one row, so a lookup by id finds
    // one row and a removal by id removes one.
    std::vector<std::int32_t> ids;    // the hash-indexed key of row n: a permutation of 0..rows-1
    std::vector<std::int32_t> ks;     // the T-tree-indexed key
    std::vector<std::int32_t> vs;     // an unindexed value
    std::vector<std::size_t> lookups; // row numbers looked up
    std::vector<std::int32_t> ranges; // low bounds of k ranges
    std::int32_t rangeWidth;
    std::vector<std::int32_t> textRanges; // low ids of s ranges (s orders as the id does)
    std::vector<std::size_t> removals;    // row numbers removed by key, 10 % of the rows
    std::int32_t scanBound;               // full scan: v < scanBound
    // How many single-row commits are timed. Each runner picks its rows from the first entries of
    // lookups, so lookups must hold at least this many; it holds 100,000.
    int commits = 200;

    // Builds the whole data set up front, so every engine reads and writes the same rows, keys and
    // query bounds. For 10,000 rows, ids is a shuffle of 0..9999, k lies in 0..39,999 and v in
    // 0..999.
    explicit Workload(std::size_t n) : rows(n)
    {
        // A fixed seed gives the same data on every run, so figures and checksums can be compared
        // across runs as well as across engines.
        std::mt19937 rng(20261210);
        ids.resize(n);
        for (std::size_t i = 0; i < n; i++)
            ids[i] = std::int32_t(i);
        std::shuffle(ids.begin(), ids.end(), rng);
        ks.resize(n);
        vs.resize(n);
        for (std::size_t i = 0; i < n; i++) {
            // Drawn from four times as many values as there are rows, so keys can repeat and a k
            // range may match several rows for one value.
            ks[i] = std::int32_t(rng() % (n * 4));
            vs[i] = std::int32_t(rng() % 1000);
        }
        // Drawn with replacement, so a row can be looked up many times; each lookup adds its v to
        // the checksum every time.
        for (int i = 0; i < 100000; i++)
            lookups.push_back(rng() % n);
        // At 1,000,000 rows the width is 40,000 keys out of 4,000,000, so a range covers about
        // 10,000 rows; at 10,000 rows it is 400 keys and about 100 rows.
        rangeWidth = std::int32_t(n * 4 / 100); // about 1 % of the rows
        for (int i = 0; i < 100; i++)
            ranges.push_back(std::int32_t(rng() % (n * 4 - std::size_t(rangeWidth))));
        // v is uniform over 0..999, so v < 100 keeps about a tenth of the rows.
        scanBound = 100; // about 10 % of the rows
        for (int i = 0; i < 100; i++)
            textRanges.push_back(std::int32_t(rng() % (n - n / 100)));
        // Every tenth row number: 0, 10, 20 and so on, which gives 1,000 removals at 10,000 rows.
        for (std::size_t i = 0; i < n; i += 10)
            removals.push_back(i);
    }
};

// What a phase cost this thread beside its elapsed time: processor time, page faults that found
// the page in memory (minor) and that waited for the disk (major), and the times the thread was
// made to give way to another (involuntary switches), the times it waited of its own accord (for
// the disk, a lock: voluntary switches) and the 512-byte blocks it wrote. On a busy machine they
// tell a phase that waited for a processor or the disk from one that did more work or met more
// faults.
struct Usage {
    double cpu = 0;
    long minor = 0, major = 0, switches = 0, waits = 0, written = 0;
    // Snapshots this thread's cumulative counters. The cost of a phase is the difference of two
    // snapshots, taken with operator-.
    static Usage now()
    {
        rusage r{};
        getrusage(RUSAGE_THREAD, &r);
        Usage u;
        // User and system time are added together. Their microsecond parts are scaled separately,
        // so a sum above one million still counts correctly.
        u.cpu = double(r.ru_utime.tv_sec + r.ru_stime.tv_sec) +
                double(r.ru_utime.tv_usec + r.ru_stime.tv_usec) * 1e-6;
        u.minor = r.ru_minflt;
        u.major = r.ru_majflt;
        // Involuntary switches go to switches and voluntary ones to waits, as the struct's comment
        // describes them.
        u.switches = r.ru_nivcsw;
        u.waits = r.ru_nvcsw;
        u.written = r.ru_oublock;
        return u;
    }
    // Field-wise difference of two snapshots.
    Usage operator-(const Usage& o) const
    {
        // Aggregate initialisation fills the fields in declaration order: cpu, minor, major,
        // switches, waits, written. The order of these expressions must follow that order.
        return Usage{cpu - o.cpu,           minor - o.minor, major - o.major,
                     switches - o.switches, waits - o.waits, written - o.written};
    }
};

// One engine's results for one row count in one round. The per-phase times feed reportLines
// through pointers to members, and the sum fields are the checksums that report compares with the
// engine's.
struct Figures {
    double bulkInsert = 0;     // seconds for all rows, commit included
    double commit = 0;         // seconds per single-row update + commit
    double commitCpu = 0;      // processor seconds per single-row update + commit
    double byOid = 0;          // seconds per lookup
    double byKey = 0;          // seconds per lookup
    double range = 0;          // seconds per range query
    double byText = 0;         // seconds per lookup by the text key
    double textRange = 0;      // seconds per range query over texts
    double scan = 0;           // seconds per full scan
    double removal = 0;        // seconds for removing 10 % of the rows by key, commit included
    Usage scanUse, removalUse; // over all full scans, over the removal
    double removalCommit = 0;  // seconds of the removal's closing commit
    // Each sum adds v over the rows a query returned, except sumScan, which every runner assigns
    // per scan. It therefore holds one scan's result, whatever the number of scans. removed counts
    // the rows actually deleted.
    std::uint64_t sumOid = 0, sumKey = 0, sumRange = 0, sumScan = 0, sumText = 0, sumTextRange = 0,
                  removed = 0;
    // Stays false when runEngine cannot open its file. The report then prints "-" for that engine,
    // and its sums are left out of the checksum comparison.
    bool ran = false;
};

std::string text16(std::int32_t id)
{
    char buf[32];
    // Zero-padded to eleven digits: id 42 becomes "row-00000000042", 15 characters. For
    // non-negative ids the text then sorts exactly as the number does, which the text range
    // queries rely on.
    std::snprintf(buf, sizeof buf, "row-%011d", id);
    return buf;
}

// Single-row commits are timed one by one and reported by their median: a flush now and then
// waits behind another program's writes on a shared disk, and the mean would report that wait.
// The processor time of each commit is kept too (this thread's, system calls included): unlike
// the elapsed time it does not wait for the disk, and it shows whether a commit's own work grows
// with the file.
class CommitTimes {
public:
    // Each start must be followed by one stop, which records one elapsed sample and one processor
    // sample for the commit in between.
    void start()
    {
        begun = Clock::now();
        cpuBegun = threadCpuSeconds();
    }
    void stop()
    {
        samples.push_back(secondsSince(begun));
        cpuSamples.push_back(threadCpuSeconds() - cpuBegun);
    }
    double median() { return medianOf(samples); }
    double cpuMedian() { return medianOf(cpuSamples); }

private:
    static double threadCpuSeconds()
    {
        timespec ts{};
        // CLOCK_THREAD_CPUTIME_ID counts only this thread's processor time, so time spent sleeping
        // in a flush does not show here.
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
        return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
    }
    // Reorders v in place with nth_element and returns the element at index size/2. For 200
    // samples that is the 101st smallest, the upper of the two middle values. An empty vector
    // gives 0.
    static double medianOf(std::vector<double>& v)
    {
        if (v.empty())
            return 0;
        std::nth_element(v.begin(), v.begin() + std::ptrdiff_t(v.size() / 2), v.end());
        return v[v.size() / 2];
    }

    // Start points of the commit being timed. samples and cpuSamples grow by one entry per stop.
    Clock::time_point begun;
    double cpuBegun = 0;
    std::vector<double> samples, cpuSamples;
};

// ---- This engine --------------------------------------------------------------------------------

struct BenchRow {
    // The in-memory row that the table descriptor maps field by field through the offsets in
    // describeBenchRow.
    std::int32_t id;
    std::int32_t k;
    std::int32_t v;
    // Points at the caller's text. It must stay valid for as long as an insert or update reads the
    // row.
    const char* s;
};

dbFieldDescriptor* describeBenchRow()
{
    // Four chained descriptors: id hashed, k indexed, v with no index, and s both hashed and
    // indexed. The queries below use id and s for equality and k and s for ranges. Each offset
    // must match BenchRow's layout.
    return describeInt4Field(new dbFieldDescriptor("id", offsetof(BenchRow, id), 4, HASHED))
        ->chain(describeInt4Field(new dbFieldDescriptor("k", offsetof(BenchRow, k), 4, INDEXED)))
        ->chain(describeInt4Field(new dbFieldDescriptor("v", offsetof(BenchRow, v), 4, 0)))
        ->chain(describeStringField(
            new dbFieldDescriptor("s", offsetof(BenchRow, s), sizeof(char*), HASHED | INDEXED)));
}

// Runs a select through a cursor and adds up v over the rows it steps on (each one unpacked).
template <typename Select>
std::uint64_t sumThroughCursor(dbAnyCursor& cursor, const BenchRow& rec, Select select)
{
    std::uint64_t sum = 0;
    // select returns how many rows it found. When it finds none the sum is 0, and rec is not read.
    if (select() == 0)
        return 0;
    do {
        // The first pass reads rec right after select, so the first row's v is what select left in
        // rec.
        sum += std::uint64_t(rec.v);
        if (!cursor.gotoNext())
            break;
        // After gotoNext moves the cursor, fetch unpacks the new current row into rec, so the next
        // pass adds that row's v.
        cursor.fetch();
    } while (true);
    return sum;
}

// Runs the phases in a fixed order: bulk insert, lookups by oid, by id and by text, k and text
// ranges, full scans, an untimed hash-probe count, single-row commits, and removal. All read
// phases share one view-only cursor that unpacks into rec.
Figures runEngine(const Workload& w, const std::string& dir)
{
    Figures f;
    std::string name = dir + "/engine";
    // Deletes a file left by an earlier round, so the bulk insert always fills an empty database.
    std::filesystem::remove(name + ".fdb");
    dbDatabase db; // the parameters the program uses
    dbTableDescriptor table("BenchRow", &db, sizeof(BenchRow), describeBenchRow);
    // On failure the figures come back with ran false and all times 0. The report then prints "-"
    // for every ratio, since the engine's figure is not positive.
    if (!db.open(name.c_str(), (name + ".fdb").c_str())) {
        std::fprintf(stderr, "cannot open %s\n", name.c_str());
        return f;
    }
    // Looked up once for the probe count below, which needs the field's stored offset and hash
    // table.
    const dbFieldDescriptor* idField = table.findField("id");
    // oids[i] is row i's object id. The oid lookups and the single-row updates index it, as SQLite
    // uses rowid i + 1 and LMDB row number i.
    std::vector<oid_t> oids(w.rows);
    auto t0 = Clock::now();
    for (std::size_t i = 0; i < w.rows; i++) {
        // s lives until the end of this pass, and r.s points into it only while dbInsertRecord
        // runs.
        std::string s = text16(w.ids[i]);
        BenchRow r{w.ids[i], w.ks[i], w.vs[i], s.c_str()};
        oids[i] = dbInsertRecord(db, &table, &r);
    }
    // The bulk figure includes this commit, as it does for SQLite's COMMIT and LMDB's
    // mdb_txn_commit.
    db.commit();
    f.bulkInsert = secondsSince(t0);

    BenchRow rec{};
    // rec must outlive the cursor, because every fetch writes into it. All read phases and the
    // checksums read v from rec.
    dbAnyCursor cursor(table, dbCursorViewOnly, &rec);
    t0 = Clock::now();
    for (std::size_t n : w.lookups) {
        // Fetches the row with this object id into rec, with no query and no index.
        cursor.positionAt(oids[n]);
        f.sumOid += std::uint64_t(rec.v);
    }
    f.byOid = secondsSince(t0) / double(w.lookups.size());

    std::int32_t key = 0;
    dbQuery byKey;
    // The parameter is bound to the variable key. The loops below set key before each select, and
    // the removal later reuses this same query and variable.
    byKey.add("id = ").bind(key);
    t0 = Clock::now();
    for (std::size_t n : w.lookups) {
        key = w.ids[n];
        f.sumKey += sumThroughCursor(cursor, rec, [&] { return cursor.select(byKey, dbCursorViewOnly); });
    }
    f.byKey = secondsSince(t0) / double(w.lookups.size());

    std::string wanted;
    // wanted is declared outside the loop. The pointer bound to the query therefore stays valid
    // until the next pass reassigns wanted and text.
    const char* text = nullptr;
    dbQuery byText;
    byText.add("s = ").bind(text);
    t0 = Clock::now();
    for (std::size_t n : w.lookups) {
        wanted = text16(w.ids[n]);
        text = wanted.c_str();
        f.sumText += sumThroughCursor(cursor, rec, [&] { return cursor.select(byText, dbCursorViewOnly); });
    }
    f.byText = secondsSince(t0) / double(w.lookups.size());

    std::int32_t lo = 0, hi = 0;
    dbQuery range;
    // hi is low + rangeWidth - 1, the same closed range SQLite's BETWEEN and LMDB's loop use, so
    // the range checksums agree.
    range.add("k between ").bind(lo).add(" and ").bind(hi);
    t0 = Clock::now();
    for (std::int32_t low : w.ranges) {
        lo = low;
        hi = low + w.rangeWidth - 1;
        f.sumRange += sumThroughCursor(cursor, rec, [&] { return cursor.select(range, dbCursorViewOnly); });
    }
    f.range = secondsSince(t0) / double(w.ranges.size());

    std::string loText, hiText;
    const char *loPtr = nullptr, *hiPtr = nullptr;
    dbQuery textRange;
    textRange.add("s between ").bind(loPtr).add(" and ").bind(hiPtr);
    // n/100 consecutive ids per text range; at 1,000,000 rows that is 10,000.
    const std::int32_t textWidth = std::int32_t(w.rows / 100);
    t0 = Clock::now();
    for (std::int32_t low : w.textRanges) {
        loText = text16(low);
        hiText = text16(low + textWidth - 1);
        loPtr = loText.c_str();
        hiPtr = hiText.c_str();
        f.sumTextRange +=
            sumThroughCursor(cursor, rec, [&] { return cursor.select(textRange, dbCursorViewOnly); });
    }
    f.textRange = secondsSince(t0) / double(w.textRanges.size());

    dbQuery scan;
    scan.add("v < ").bind(w.scanBound);
    // Fewer scans at a million rows keep the phase short. f.scan is the mean time per scan.
    const int scans = w.rows >= 1000000 ? 5 : 50;
    const Usage u0 = Usage::now();
    t0 = Clock::now();
    for (int i = 0; i < scans; i++)
        f.sumScan = sumThroughCursor(cursor, rec, [&] { return cursor.select(scan, dbCursorViewOnly); });
    f.scan = secondsSince(t0) / scans;
    f.scanUse = Usage::now() - u0;
    // Ends the reads before the probe count opens its own shared-lock transaction.
    db.commit();

    // Hash chain length for consecutive integer keys (the stored hash decides it).
    {
        db.beginTransaction(dbSharedLock);
        // Searches the id field's hash table directly for each sample key, counting probes and
        // bypassing the query path. The result is printed only and takes no part in the figures or
        // checksums.
        dbSearchContext sc;
        sc.type = tpInt4;
        sc.sizeofType = 4;
        sc.offs = idField->dbsOffs;
        // Accepts every row found; only the probe count matters here.
        sc.add = [](oid_t, void*) { return true; };
        long probes = 0;
        const int samples = 2000;
        for (int i = 0; i < samples; i++) {
            // The first 2,000 lookups supply the keys, each an existing id.
            std::int32_t k = w.ids[w.lookups[std::size_t(i)]];
            sc.firstKey = &k;
            // The probe counter is cleared before each search and then added to the total, so the
            // printed value is the mean number of probes per lookup.
            sc.probes = 0;
            findInHashTable(db, idField->hashTable, sc);
            probes += sc.probes;
        }
        std::printf("  engine hash probes per lookup (consecutive int keys): %.1f\n",
                    double(probes) / samples);
        db.commit();
    }

    // Each pass updates one row and commits, timed together; the median of the 200 samples is
    // reported.
    CommitTimes times;
    for (int i = 0; i < w.commits; i++) {
        std::size_t n = w.lookups[std::size_t(i)];
        std::string s = text16(w.ids[n]);
        // v is written as the workload value plus 1, as SQLite's update does. The read checksums
        // were all taken before this phase.
        BenchRow r{w.ids[n], w.ks[n], w.vs[n] + 1, s.c_str()};
        times.start();
        dbUpdateRecord(db, oids[n], &table, &r);
        db.commit();
        times.stop();
    }
    f.commit = times.median();
    f.commitCpu = times.cpuMedian();

    // A cursor for update that reuses byKey, whose parameter is still the variable key.
    dbAnyCursor remover(table, dbCursorForUpdate, &rec);
    const Usage removalStart = Usage::now();
    t0 = Clock::now();
    for (std::size_t n : w.removals) {
        key = w.ids[n];
        // Since each id is unique, a successful select finds one row, and removeCurrent deletes
        // it. An id that is already gone is skipped and not counted.
        if (remover.select(byKey, dbCursorForUpdate) != 0) {
            remover.removeCurrent();
            f.removed++;
        }
    }
    // The closing commit is timed on its own as removalCommit, while removal covers the deletes
    // and this commit together.
    const auto commitStart = Clock::now();
    db.commit();
    f.removalCommit = secondsSince(commitStart);
    f.removal = secondsSince(t0);
    f.removalUse = Usage::now() - removalStart;
    // Closes the database, detaches the table descriptor and deletes the file, so the next engine
    // or round starts with no file from this one.
    db.close();
    db.unbindTables();
    std::filesystem::remove(name + ".fdb");
    f.ran = true;
    return f;
}

// ---- SQLite -------------------------------------------------------------------------------------

void check(int rc, sqlite3* db, const char* what)
{
    // OK, DONE and ROW all count as success. Any other code prints SQLite's message and ends the
    // program, so no figures come from a failed step.
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
        std::fprintf(stderr, "sqlite %s: %s\n", what, sqlite3_errmsg(db));
        std::exit(1);
    }
}

// The same phases in the same order as runEngine. wal chooses between write-ahead log and rollback
// journal; both run with synchronous=FULL.
Figures runSqlite(const Workload& w, const std::string& dir, bool wal)
{
    Figures f;
    std::string file = dir + (wal ? "/sqlite-wal.db" : "/sqlite-journal.db");
    // Removes the database and any log, shared-memory or journal file left by an earlier run.
    for (const char* suffix : {"", "-wal", "-shm", "-journal"})
        std::filesystem::remove(file + suffix);
    sqlite3* db = nullptr;
    check(sqlite3_open(file.c_str(), &db), db, "open");
    auto exec = [&](const char* sql) { check(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), db, sql); };
    exec(wal ? "PRAGMA journal_mode=WAL" : "PRAGMA journal_mode=DELETE");
    exec("PRAGMA synchronous=FULL");
    exec("PRAGMA mmap_size=4294967296"); // the engine maps its file as well
    // A negative cache_size is counted in KiB, so this asks for a page cache of about 1 GB.
    exec("PRAGMA cache_size=-1000000");
    // There is no declared primary key, so the insert sets the implicit rowid itself.
    exec("CREATE TABLE t(id INTEGER NOT NULL, k INTEGER NOT NULL, v INTEGER NOT NULL, s TEXT NOT NULL)");
    // Ordinary indexes on id, k and s serve the queries that use the engine's hash and T-tree
    // indices.
    exec("CREATE INDEX t_id ON t(id)");
    exec("CREATE INDEX t_k ON t(k)");
    exec("CREATE INDEX t_s ON t(s)");
    auto prepare = [&](const char* sql) {
        sqlite3_stmt* st = nullptr;
        check(sqlite3_prepare_v2(db, sql, -1, &st, nullptr), db, sql);
        return st;
    };
    // The explicit rowid is i + 1. The lookups by oid ask for n + 1 and so meet the same row as
    // the engine's oids[n].
    sqlite3_stmt* ins = prepare("INSERT INTO t(rowid, id, k, v, s) VALUES(?, ?, ?, ?, ?)");
    auto t0 = Clock::now();
    exec("BEGIN");
    for (std::size_t i = 0; i < w.rows; i++) {
        std::string s = text16(w.ids[i]);
        sqlite3_bind_int64(ins, 1, std::int64_t(i) + 1);
        sqlite3_bind_int(ins, 2, w.ids[i]);
        sqlite3_bind_int(ins, 3, w.ks[i]);
        sqlite3_bind_int(ins, 4, w.vs[i]);
        // SQLITE_TRANSIENT makes SQLite copy the text. The copy is needed because s is destroyed
        // at the end of each pass.
        sqlite3_bind_text(ins, 5, s.c_str(), int(s.size()), SQLITE_TRANSIENT);
        check(sqlite3_step(ins), db, "insert");
        // reset makes the statement ready to step again; all five parameters are rebound on the
        // next pass.
        sqlite3_reset(ins);
    }
    exec("COMMIT");
    f.bulkInsert = secondsSince(t0);
    sqlite3_finalize(ins);

    // One transaction covers every read phase up to the COMMIT after the scans, as the engine
    // reads from one transaction before its own commit.
    exec("BEGIN");
    sqlite3_stmt* byRowid = prepare("SELECT v FROM t WHERE rowid = ?");
    t0 = Clock::now();
    for (std::size_t n : w.lookups) {
        sqlite3_bind_int64(byRowid, 1, std::int64_t(n) + 1);
        while (sqlite3_step(byRowid) == SQLITE_ROW)
            f.sumOid += std::uint64_t(sqlite3_column_int(byRowid, 0));
        sqlite3_reset(byRowid);
    }
    f.byOid = secondsSince(t0) / double(w.lookups.size());
    sqlite3_finalize(byRowid);

    sqlite3_stmt* byKey = prepare("SELECT v FROM t WHERE id = ?");
    t0 = Clock::now();
    for (std::size_t n : w.lookups) {
        sqlite3_bind_int(byKey, 1, w.ids[n]);
        while (sqlite3_step(byKey) == SQLITE_ROW)
            f.sumKey += std::uint64_t(sqlite3_column_int(byKey, 0));
        sqlite3_reset(byKey);
    }
    f.byKey = secondsSince(t0) / double(w.lookups.size());
    sqlite3_finalize(byKey);

    sqlite3_stmt* range = prepare("SELECT v FROM t WHERE k BETWEEN ? AND ?");
    t0 = Clock::now();
    for (std::int32_t low : w.ranges) {
        sqlite3_bind_int(range, 1, low);
        sqlite3_bind_int(range, 2, low + w.rangeWidth - 1);
        while (sqlite3_step(range) == SQLITE_ROW)
            f.sumRange += std::uint64_t(sqlite3_column_int(range, 0));
        sqlite3_reset(range);
    }
    f.range = secondsSince(t0) / double(w.ranges.size());
    sqlite3_finalize(range);

    sqlite3_stmt* byText = prepare("SELECT v FROM t WHERE s = ?");
    t0 = Clock::now();
    for (std::size_t n : w.lookups) {
        std::string text = text16(w.ids[n]);
        sqlite3_bind_text(byText, 1, text.c_str(), int(text.size()), SQLITE_TRANSIENT);
        while (sqlite3_step(byText) == SQLITE_ROW)
            f.sumText += std::uint64_t(sqlite3_column_int(byText, 0));
        sqlite3_reset(byText);
    }
    f.byText = secondsSince(t0) / double(w.lookups.size());
    sqlite3_finalize(byText);

    sqlite3_stmt* textRange = prepare("SELECT v FROM t WHERE s BETWEEN ? AND ?");
    const std::int32_t textWidth = std::int32_t(w.rows / 100);
    t0 = Clock::now();
    for (std::int32_t low : w.textRanges) {
        std::string lo = text16(low), hi = text16(low + textWidth - 1);
        sqlite3_bind_text(textRange, 1, lo.c_str(), int(lo.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(textRange, 2, hi.c_str(), int(hi.size()), SQLITE_TRANSIENT);
        while (sqlite3_step(textRange) == SQLITE_ROW)
            f.sumTextRange += std::uint64_t(sqlite3_column_int(textRange, 0));
        sqlite3_reset(textRange);
    }
    f.textRange = secondsSince(t0) / double(w.textRanges.size());
    sqlite3_finalize(textRange);

    sqlite3_stmt* scan = prepare("SELECT v FROM t WHERE v < ?");
    const int scans = w.rows >= 1000000 ? 5 : 50;
    const Usage u0 = Usage::now();
    t0 = Clock::now();
    for (int i = 0; i < scans; i++) {
        // Each scan sums on its own, and only the last sum is kept, matching the engine's
        // assignment to sumScan.
        std::uint64_t sum = 0;
        sqlite3_bind_int(scan, 1, w.scanBound);
        while (sqlite3_step(scan) == SQLITE_ROW)
            sum += std::uint64_t(sqlite3_column_int(scan, 0));
        sqlite3_reset(scan);
        f.sumScan = sum;
    }
    f.scan = secondsSince(t0) / scans;
    f.scanUse = Usage::now() - u0;
    sqlite3_finalize(scan);
    exec("COMMIT");

    // Prepared once and reused for all 200 commits.
    sqlite3_stmt* upd = prepare("UPDATE t SET v = ? WHERE rowid = ?");
    CommitTimes times;
    for (int i = 0; i < w.commits; i++) {
        std::size_t n = w.lookups[std::size_t(i)];
        // The timing includes BEGIN and COMMIT, so each sample covers a whole transaction with its
        // flush.
        times.start();
        exec("BEGIN");
        sqlite3_bind_int(upd, 1, w.vs[n] + 1);
        sqlite3_bind_int64(upd, 2, std::int64_t(n) + 1);
        check(sqlite3_step(upd), db, "update");
        sqlite3_reset(upd);
        exec("COMMIT");
        times.stop();
    }
    f.commit = times.median();
    f.commitCpu = times.cpuMedian();
    sqlite3_finalize(upd);

    sqlite3_stmt* del = prepare("DELETE FROM t WHERE id = ?");
    const Usage removalStart = Usage::now();
    t0 = Clock::now();
    exec("BEGIN");
    for (std::size_t n : w.removals) {
        sqlite3_bind_int(del, 1, w.ids[n]);
        check(sqlite3_step(del), db, "delete");
        // sqlite3_changes gives the rows deleted by the last statement: 1 for an existing id, 0
        // otherwise.
        f.removed += std::uint64_t(sqlite3_changes(db));
        sqlite3_reset(del);
    }
    // The COMMIT is timed alone as removalCommit, while the removal total includes it.
    const auto commitStart = Clock::now();
    exec("COMMIT");
    f.removalCommit = secondsSince(commitStart);
    f.removal = secondsSince(t0);
    f.removalUse = Usage::now() - removalStart;
    sqlite3_finalize(del);
    sqlite3_close(db);
    for (const char* suffix : {"", "-wal", "-shm", "-journal"})
        std::filesystem::remove(file + suffix);
    f.ran = true;
    return f;
}

// ---- LMDB ---------------------------------------------------------------------------------------
// A key-value store: the primary database maps the row number (the object id's counterpart) to
// the row, a second database maps id to the row number (its hash index's counterpart) and a
// third maps k to row numbers (sorted duplicates; the T-tree's counterpart).

struct LmdbRow {
    // Stored by value as the primary database's data, so reading v needs no unpacking.
    std::int32_t id, k, v;
    // Holds text16's 15 characters and the terminating zero.
    char s[20];
};

void lcheck(int rc, const char* what)
{
    if (rc != MDB_SUCCESS) {
        std::fprintf(stderr, "lmdb %s: %s\n", what, mdb_strerror(rc));
        std::exit(1);
    }
}

// Big-endian keys sort numerically under LMDB's byte order.
std::uint32_t bigEndian(std::uint32_t x)
{
    // Swaps the bytes unconditionally, which gives big-endian order on a little-endian host.
    return __builtin_bswap32(x);
}
std::uint32_t orderedKey(std::int32_t k)
{
    // Flipping the sign bit maps the int32 range onto uint32 in the same order: -1 becomes
    // 0x7FFFFFFF and 0 becomes 0x80000000. The byte swap then makes LMDB's byte-wise comparison
    // follow that order; k = 5 is stored as the bytes 80 00 00 05.
    return bigEndian(std::uint32_t(k) ^ 0x80000000u);
}

// Keeps four databases in sync by hand: rows, id, k and s. Reads run in one read-only transaction,
// each single-row commit in its own write transaction, and the removal in one write transaction.
Figures runLmdb(const Workload& w, const std::string& dir)
{
    Figures f;
    std::string path = dir + "/lmdb";
    std::filesystem::remove_all(path);
    std::filesystem::create_directories(path);
    MDB_env* env;
    lcheck(mdb_env_create(&env), "create");
    // The map size bounds the file: 400 bytes a row plus 64 MiB, about 464 MB at 1,000,000 rows.
    lcheck(mdb_env_set_mapsize(env, std::size_t(w.rows) * 400 + (64u << 20)), "mapsize");
    // Four named databases are opened below; the limit is five.
    lcheck(mdb_env_set_maxdbs(env, 5), "maxdbs");
    lcheck(mdb_env_open(env, path.c_str(), 0, 0644), "open"); // default: durable commits
    MDB_txn* txn;
    MDB_dbi rowsDbi, idDbi, kDbi, sDbi;
    auto t0 = Clock::now();
    lcheck(mdb_txn_begin(env, nullptr, 0, &txn), "begin");
    // rows and id use MDB_INTEGERKEY, which compares native unsigned integers, so row numbers and
    // ids go in without a byte swap.
    lcheck(mdb_dbi_open(txn, "rows", MDB_CREATE | MDB_INTEGERKEY, &rowsDbi), "dbi");
    lcheck(mdb_dbi_open(txn, "id", MDB_CREATE | MDB_INTEGERKEY, &idDbi), "dbi");
    // Each k key holds a sorted set of fixed-size row numbers, so equal k values keep every row.
    // The k keys themselves compare byte by byte, hence orderedKey.
    lcheck(mdb_dbi_open(txn, "k", MDB_CREATE | MDB_DUPSORT | MDB_DUPFIXED | MDB_INTEGERDUP, &kDbi), "dbi");
    // s uses the default byte-wise order, which for text16's equal-length strings is the order of
    // the ids.
    lcheck(mdb_dbi_open(txn, "s", MDB_CREATE, &sDbi), "dbi");
    for (std::size_t i = 0; i < w.rows; i++) {
        std::uint32_t rowNo = std::uint32_t(i);
        LmdbRow r{w.ids[i], w.ks[i], w.vs[i], {}};
        std::string s = text16(w.ids[i]);
        // Copies the 15 characters and the terminating zero into the fixed buffer.
        std::memcpy(r.s, s.c_str(), s.size() + 1);
        MDB_val key{sizeof rowNo, &rowNo}, val{sizeof r, &r};
        // Row numbers arrive as 0, 1, 2 and so on, the increasing order MDB_APPEND requires.
        lcheck(mdb_put(txn, rowsDbi, &key, &val, MDB_APPEND), "put row");
        std::uint32_t id = std::uint32_t(w.ids[i]);
        MDB_val idKey{sizeof id, &id}, idVal{sizeof rowNo, &rowNo};
        lcheck(mdb_put(txn, idDbi, &idKey, &idVal, 0), "put id");
        std::uint32_t k = orderedKey(w.ks[i]);
        MDB_val kKey{sizeof k, &k}, kVal{sizeof rowNo, &rowNo};
        lcheck(mdb_put(txn, kDbi, &kKey, &kVal, 0), "put k");
        // The text key is stored without its terminating zero; removal rebuilds it with strlen to
        // the same length.
        MDB_val sKey{s.size(), const_cast<char*>(s.data())}, sVal{sizeof rowNo, &rowNo};
        lcheck(mdb_put(txn, sDbi, &sKey, &sVal, 0), "put s");
    }
    lcheck(mdb_txn_commit(txn), "commit");
    f.bulkInsert = secondsSince(t0);

    lcheck(mdb_txn_begin(env, nullptr, MDB_RDONLY, &txn), "begin");
    // Returns v straight from the mapped data, which stays valid only while this read transaction
    // is open. A missing row ends the program through lcheck.
    auto readRow = [&](std::uint32_t rowNo) {
        MDB_val key{sizeof rowNo, &rowNo}, val;
        lcheck(mdb_get(txn, rowsDbi, &key, &val), "get");
        return static_cast<const LmdbRow*>(val.mv_data)->v;
    };
    t0 = Clock::now();
    for (std::size_t n : w.lookups)
        f.sumOid += std::uint64_t(readRow(std::uint32_t(n)));
    f.byOid = secondsSince(t0) / double(w.lookups.size());

    t0 = Clock::now();
    for (std::size_t n : w.lookups) {
        std::uint32_t id = std::uint32_t(w.ids[n]);
        MDB_val key{sizeof id, &id}, val;
        // An id that is not found is skipped and adds nothing to the checksum.
        if (mdb_get(txn, idDbi, &key, &val) == MDB_SUCCESS) {
            std::uint32_t rowNo;
            std::memcpy(&rowNo, val.mv_data, 4);
            f.sumKey += std::uint64_t(readRow(rowNo));
        }
    }
    f.byKey = secondsSince(t0) / double(w.lookups.size());

    t0 = Clock::now();
    for (std::size_t n : w.lookups) {
        std::string text = text16(w.ids[n]);
        MDB_val key{text.size(), text.data()}, val;
        if (mdb_get(txn, sDbi, &key, &val) == MDB_SUCCESS) {
            std::uint32_t rowNo;
            std::memcpy(&rowNo, val.mv_data, 4);
            f.sumText += std::uint64_t(readRow(rowNo));
        }
    }
    f.byText = secondsSince(t0) / double(w.lookups.size());

    MDB_cursor* cur;
    lcheck(mdb_cursor_open(txn, sDbi, &cur), "cursor");
    const std::int32_t textWidth = std::int32_t(w.rows / 100);
    t0 = Clock::now();
    for (std::int32_t low : w.textRanges) {
        std::string lo = text16(low), hi = text16(low + textWidth - 1);
        MDB_val key{lo.size(), lo.data()}, val;
        // MDB_SET_RANGE places the cursor on the first key not below lo. MDB_NEXT then walks on
        // until a key sorts after hi, which for these equal-length ASCII keys matches LMDB's byte
        // order.
        int rc = mdb_cursor_get(cur, &key, &val, MDB_SET_RANGE);
        while (rc == MDB_SUCCESS) {
            std::string got(static_cast<const char*>(key.mv_data), key.mv_size);
            if (got > hi)
                break;
            std::uint32_t rowNo;
            std::memcpy(&rowNo, val.mv_data, 4);
            f.sumTextRange += std::uint64_t(readRow(rowNo));
            rc = mdb_cursor_get(cur, &key, &val, MDB_NEXT);
        }
    }
    f.textRange = secondsSince(t0) / double(w.textRanges.size());
    mdb_cursor_close(cur);

    lcheck(mdb_cursor_open(txn, kDbi, &cur), "cursor");
    t0 = Clock::now();
    for (std::int32_t low : w.ranges) {
        // Both bounds are encoded as they are stored; the loop compares them after swapping back.
        std::uint32_t k = orderedKey(low);
        std::uint32_t end = orderedKey(low + w.rangeWidth - 1);
        MDB_val key{sizeof k, &k}, val;
        int rc = mdb_cursor_get(cur, &key, &val, MDB_SET_RANGE);
        while (rc == MDB_SUCCESS) {
            std::uint32_t got;
            std::memcpy(&got, key.mv_data, 4);
            // Swapping back gives the sign-flipped value, whose unsigned order is the numeric
            // order of k. Because the keys are sorted duplicates, MDB_NEXT also visits every row
            // number under one k, so each matching row is counted.
            if (bigEndian(got) > bigEndian(end))
                break;
            std::uint32_t rowNo;
            std::memcpy(&rowNo, val.mv_data, 4);
            f.sumRange += std::uint64_t(readRow(rowNo));
            rc = mdb_cursor_get(cur, &key, &val, MDB_NEXT);
        }
    }
    f.range = secondsSince(t0) / double(w.ranges.size());
    mdb_cursor_close(cur);

    lcheck(mdb_cursor_open(txn, rowsDbi, &cur), "cursor");
    const int scans = w.rows >= 1000000 ? 5 : 50;
    const Usage u0 = Usage::now();
    t0 = Clock::now();
    for (int i = 0; i < scans; i++) {
        std::uint64_t sum = 0;
        MDB_val key, val;
        // There is no index on v, so every row is read in row-number order and filtered here.
        int rc = mdb_cursor_get(cur, &key, &val, MDB_FIRST);
        while (rc == MDB_SUCCESS) {
            const auto* r = static_cast<const LmdbRow*>(val.mv_data);
            if (r->v < w.scanBound)
                sum += std::uint64_t(r->v);
            rc = mdb_cursor_get(cur, &key, &val, MDB_NEXT);
        }
        f.sumScan = sum;
    }
    f.scan = secondsSince(t0) / scans;
    f.scanUse = Usage::now() - u0;
    mdb_cursor_close(cur);
    // The read-only transaction has nothing to commit; aborting it ends its snapshot before the
    // write transactions below.
    mdb_txn_abort(txn);

    CommitTimes times;
    for (int i = 0; i < w.commits; i++) {
        // A read-modify-write of one row in its own write transaction, whose commit is durable as
        // the environment was opened.
        std::uint32_t rowNo = std::uint32_t(w.lookups[std::size_t(i)]);
        times.start();
        lcheck(mdb_txn_begin(env, nullptr, 0, &txn), "begin");
        MDB_val key{sizeof rowNo, &rowNo}, val;
        lcheck(mdb_get(txn, rowsDbi, &key, &val), "get");
        LmdbRow r;
        // The row is copied out of the map before it changes, and the updated copy is written back
        // with mdb_put.
        std::memcpy(&r, val.mv_data, sizeof r);
        r.v += 1;
        MDB_val nv{sizeof r, &r};
        lcheck(mdb_put(txn, rowsDbi, &key, &nv, 0), "put");
        lcheck(mdb_txn_commit(txn), "commit");
        times.stop();
    }
    f.commit = times.median();
    f.commitCpu = times.cpuMedian();

    // Removal by key: the id entry leads to the row, whose k and s entries go with it.
    const Usage removalStart = Usage::now();
    t0 = Clock::now();
    lcheck(mdb_txn_begin(env, nullptr, 0, &txn), "begin");
    for (std::size_t n : w.removals) {
        std::uint32_t id = std::uint32_t(w.ids[n]);
        MDB_val idKey{sizeof id, &id}, idVal;
        // An id with no entry is skipped and not counted as removed.
        if (mdb_get(txn, idDbi, &idKey, &idVal) != MDB_SUCCESS)
            continue;
        std::uint32_t rowNo;
        std::memcpy(&rowNo, idVal.mv_data, 4);
        MDB_val rowKey{sizeof rowNo, &rowNo}, rowVal;
        lcheck(mdb_get(txn, rowsDbi, &rowKey, &rowVal), "get");
        LmdbRow r;
        // Copied before any delete, because data returned by LMDB is valid only until the next
        // update in the transaction; the k and s keys are taken from this copy.
        std::memcpy(&r, rowVal.mv_data, sizeof r);
        std::uint32_t k = orderedKey(r.k);
        MDB_val kKey{sizeof k, &k}, kVal{sizeof rowNo, &rowNo};
        // Giving the row number deletes only this row's duplicate under k, leaving the other rows
        // that share the same k.
        lcheck(mdb_del(txn, kDbi, &kKey, &kVal), "del k");
        // strlen restores the length the key had when it was stored, without the zero.
        MDB_val sKey{std::strlen(r.s), r.s};
        // A null value deletes the key with all its data; s and id each have one entry per row.
        lcheck(mdb_del(txn, sDbi, &sKey, nullptr), "del s");
        lcheck(mdb_del(txn, idDbi, &idKey, nullptr), "del id");
        lcheck(mdb_del(txn, rowsDbi, &rowKey, nullptr), "del row");
        f.removed++;
    }
    const auto commitStart = Clock::now();
    lcheck(mdb_txn_commit(txn), "commit");
    f.removalCommit = secondsSince(commitStart);
    f.removal = secondsSince(t0);
    f.removalUse = Usage::now() - removalStart;
    mdb_env_close(env);
    std::filesystem::remove_all(path);
    f.ran = true;
    return f;
}

// ---- Report -------------------------------------------------------------------------------------

struct Line {
    // One row of the report: a label, the Figures field it prints, a factor that turns seconds
    // into the unit, and the unit's name.
    const char* name;
    // A pointer to member, so report and summarize can read the same figure from any engine's
    // Figures.
    double Figures::*field;
    double scale;
    const char* unit;
};
// The order here is the row order of the table, the ratios and the summary.
const Line reportLines[] = {
    {"bulk insert + commit", &Figures::bulkInsert, 1e3, "ms"},
    {"single-row commit, median", &Figures::commit, 1e6, "us"},
    {"  its processor time", &Figures::commitCpu, 1e6, "us"},
    {"lookup by oid", &Figures::byOid, 1e9, "ns"},
    {"lookup by hash key", &Figures::byKey, 1e9, "ns"},
    {"lookup by text key", &Figures::byText, 1e9, "ns"},
    {"T-tree range scan (1 %)", &Figures::range, 1e6, "us"},
    {"text range scan (1 %)", &Figures::textRange, 1e6, "us"},
    {"full scan, v < 100", &Figures::scan, 1e3, "ms"},
    {"remove 10 % by key", &Figures::removal, 1e3, "ms"},
};

// Prints one round's absolute figures, the ratios against the engine, the usage line per engine,
// and the checksum comparison.
void report(std::size_t rows, const std::map<std::string, Figures>& all)
{
    // The engine entry is always present, because main always puts the engine first in its list.
    const Figures& e = all.at("engine");
    std::printf("\n%zu rows\n", rows);
    std::printf("  %-28s %14s %14s %14s %14s\n", "figure", "engine", "sqlite-wal", "sqlite-journal", "lmdb");
    const char* engines[] = {"engine", "sqlite-wal", "sqlite-journal", "lmdb"};
    for (const Line& l : reportLines) {
        std::printf("  %-25s %2s", l.name, l.unit);
        for (const char* name : engines) {
            auto it = all.find(name);
            if (it == all.end() || !it->second.ran)
                std::printf(" %14s", "-");
            else
                std::printf(" %14.2f", it->second.*l.field * l.scale);
        }
        std::printf("\n");
    }
    std::printf("  ratios (other / engine: above 1 means the engine is faster)\n");
    for (const Line& l : reportLines) {
        std::printf("  %-28s %14s", l.name, "");
        for (int i = 1; i < 4; i++) {
            auto it = all.find(engines[i]);
            // An engine figure of zero or less, for example after a failed open, prints "-" and
            // avoids a division by zero.
            if (it == all.end() || !it->second.ran || e.*l.field <= 0)
                std::printf(" %14s", "-");
            else
                std::printf(" %13.2fx", it->second.*l.field / (e.*l.field));
        }
        std::printf("\n");
    }
    std::printf(
        "  where the time went: elapsed and processor ms, minor and major faults, involuntary and\n"
        "  voluntary switches; the removal's closing commit in ms and the blocks the removal wrote\n");
    for (const char* name : engines) {
        auto it = all.find(name);
        if (it == all.end() || !it->second.ran)
            continue;
        const Figures& f = it->second;
        // The same count the runners used. scanUse holds totals over all scans, so it is divided
        // here, while f.scan is already a per-scan time.
        const int scans = rows >= 1000000 ? 5 : 50;
        std::printf(
            "  %-14s full scan %7.2f %7.2f %6ld %5ld %5ld %5ld   removal %8.1f %8.1f %7ld %5ld %6ld %6ld"
            " commit %7.1f %8ld\n",
            name, f.scan * 1e3, f.scanUse.cpu * 1e3 / scans, f.scanUse.minor / scans, f.scanUse.major / scans,
            f.scanUse.switches / scans, f.scanUse.waits / scans, f.removal * 1e3, f.removalUse.cpu * 1e3,
            f.removalUse.minor, f.removalUse.major, f.removalUse.switches, f.removalUse.waits,
            f.removalCommit * 1e3, f.removalUse.written);
    }
    bool same = true;
    // Each engine that ran, the engine itself included, is compared with the engine's seven
    // checksums. If the engine did not run, its sums are 0 and every other engine is reported as a
    // mismatch.
    for (const auto& [name, f] : all) {
        if (f.ran && (f.sumOid != e.sumOid || f.sumKey != e.sumKey || f.sumRange != e.sumRange ||
                      f.sumScan != e.sumScan || f.sumText != e.sumText || f.sumTextRange != e.sumTextRange ||
                      f.removed != e.removed)) {
            same = false;
            std::printf(
                "  CHECKSUM MISMATCH: %s (oid %llu/%llu key %llu/%llu range %llu/%llu scan %llu/%llu text "
                "%llu/%llu text range %llu/%llu removed %llu/%llu)\n",
                name.c_str(), (unsigned long long)f.sumOid, (unsigned long long)e.sumOid,
                (unsigned long long)f.sumKey, (unsigned long long)e.sumKey, (unsigned long long)f.sumRange,
                (unsigned long long)e.sumRange, (unsigned long long)f.sumScan, (unsigned long long)e.sumScan,
                (unsigned long long)f.sumText, (unsigned long long)e.sumText,
                (unsigned long long)f.sumTextRange, (unsigned long long)e.sumTextRange,
                (unsigned long long)f.removed, (unsigned long long)e.removed);
        }
    }
    if (same)
        std::printf("  result checksums: equal for every engine\n");
}

// Several rounds in one run: each round runs every engine once, and the order is turned around
// every other round, so that a burst of other work on a loaded machine does not always meet
// the same engine first. The summary gives, per figure, the median of the per-round ratios
// with their range and the load average over the rounds.
void summarize(std::size_t rows, const std::vector<std::map<std::string, Figures>>& rounds, double loadLow,
               double loadHigh)
{
    // Prints one column per other engine, each cell holding the median ratio and its range over
    // the rounds.
    std::printf("\n%zu rows, %zu rounds (load average %.1f to %.1f): medians of the per-round ratios\n"
                "  other / engine, ranges in brackets (above 1 means the engine is faster)\n",
                rows, rounds.size(), loadLow, loadHigh);
    const char* names[] = {"sqlite-wal", "sqlite-journal", "lmdb"};
    std::printf("  %-28s", "figure");
    for (const char* name : names)
        std::printf(" %22s", name);
    std::printf("\n");
    for (const Line& l : reportLines) {
        std::printf("  %-28s", l.name);
        for (const char* name : names) {
            std::vector<double> ratios;
            for (const auto& all : rounds) {
                // A round counts only if both the engine and the other engine ran and the engine's
                // figure is positive; otherwise the cell may be "-".
                auto e = all.find("engine"), o = all.find(name);
                if (e != all.end() && o != all.end() && e->second.ran && o->second.ran &&
                    e->second.*l.field > 0)
                    ratios.push_back(o->second.*l.field / (e->second.*l.field));
            }
            if (ratios.empty()) {
                std::printf(" %22s", "-");
                continue;
            }
            std::sort(ratios.begin(), ratios.end());
            const std::size_t n = ratios.size();
            // For an odd count, the middle ratio; for an even count, the mean of the two middle
            // ones. Ratios 1.2, 1.5, 1.9 and 2.4 give 1.70.
            const double median = n % 2 ? ratios[n / 2] : (ratios[n / 2 - 1] + ratios[n / 2]) / 2;
            char cell[64];
            std::snprintf(cell, sizeof cell, "%.2f (%.2f-%.2f)", median, ratios.front(), ratios.back());
            std::printf(" %22s", cell);
        }
        std::printf("\n");
    }
}

// The one-minute load average, or 0 when getloadavg cannot supply it.
double loadAverage()
{
    double load[1] = {0};
    return getloadavg(load, 1) == 1 ? load[0] : 0;
}

} // namespace

// For each row count, builds one Workload, runs every chosen engine once per round and reports the
// round, then summarizes when there was more than one round.
int main(int argc, char** argv)
{
    std::vector<std::size_t> sizes;
    std::string dir = ".";
    std::string only; // run one engine (for profiling)
    int rounds = 1;
    for (int i = 1; i < argc; i++) {
        // An option missing its value falls through to the last branch and is read as a row count.
        if (std::strcmp(argv[i], "--dir") == 0 && i + 1 < argc)
            dir = argv[++i];
        else if (std::strcmp(argv[i], "--only") == 0 && i + 1 < argc)
            only = argv[++i];
        else if (std::strcmp(argv[i], "--rounds") == 0 && i + 1 < argc)
            rounds = std::max(1, std::atoi(argv[++i]));
        else
            sizes.push_back(std::size_t(std::strtoull(argv[i], nullptr, 10)));
    }
    // With no row counts given, both 10,000 and 1,000,000 rows run.
    if (sizes.empty())
        sizes = {10000, 1000000};
    std::filesystem::create_directories(dir);
    std::printf("SQLite %s; synchronous=FULL; WAL and rollback-journal files; mmap on\n",
                sqlite3_libversion());
    using Runner = std::function<Figures(const Workload&)>;
    for (std::size_t n : sizes) {
        // One data set per size, shared by every engine and round.
        Workload w(n);
        std::vector<std::pair<std::string, Runner>> engines = {
            {"engine", [&](const Workload& x) { return runEngine(x, dir); }}};
        if (only.empty() || only == "sqlite-wal")
            engines.push_back({"sqlite-wal", [&](const Workload& x) { return runSqlite(x, dir, true); }});
        if (only.empty() || only == "sqlite-journal")
            engines.push_back(
                {"sqlite-journal", [&](const Workload& x) { return runSqlite(x, dir, false); }});
        if (only.empty() || only == "lmdb")
            engines.push_back({"lmdb", [&](const Workload& x) { return runLmdb(x, dir); }});
        std::vector<std::map<std::string, Figures>> results;
        // The load range starts from the reading before the first round and widens after each
        // engine's run.
        double loadLow = loadAverage(), loadHigh = loadLow;
        for (int round = 0; round < rounds; round++) {
            std::map<std::string, Figures> all;
            std::printf("running %zu rows%s (load average %.1f)...\n", n,
                        rounds > 1 ? (round % 2 ? ", the engine last" : ", the engine first") : "",
                        loadAverage());
            std::fflush(stdout);
            for (std::size_t k = 0; k < engines.size(); k++) {
                // Odd rounds walk the list backwards. With all four engines, round 1 runs lmdb,
                // sqlite-journal, sqlite-wal and then the engine.
                const auto& [name, run] = engines[round % 2 ? engines.size() - 1 - k : k];
                // Results are stored by name, so report and summarize find them whatever order
                // they ran in.
                all[name] = run(w);
                const double load = loadAverage();
                loadLow = std::min(loadLow, load);
                loadHigh = std::max(loadHigh, load);
            }
            report(n, all);
            results.push_back(std::move(all));
            std::fflush(stdout);
        }
        // A single round has only its own report; the summary needs at least two rounds.
        if (rounds > 1)
            summarize(n, results, loadLow, loadHigh);
        std::fflush(stdout);
    }
    return 0;
}
