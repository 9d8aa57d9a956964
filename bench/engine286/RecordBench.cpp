// Record storage and index lookups of the database engine: inserting records with a hash and a
// T-tree index, exact-match hash lookups, T-tree range searches and ordered traversals.
#include "engine286/HashIndex.h"
#include "engine286/Records.h"
#include "engine286/Schema.h"
#include "engine286/Storage.h"
#include "engine286/TTree.h"

#include <benchmark/benchmark.h>

#include <cstddef>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

// Benchmarks for the engine's record storage and indexes, each run against a temporary database
// that Filled creates and deletes. Filled opens the database, loads the schema, inserts n rows,
// commits, and then begins a shared-lock transaction. That transaction stays open while the
// lookups run, and the destructor closes the database. Each search benchmark builds a
// dbSearchContext from a field descriptor, adds keys and the countRow callback, and runs a hash
// lookup, a T-tree range search or an ascending traversal. The remaining benchmarks time batch
// insertion and unpacking a stored row.
struct Row {
    std::int32_t id;    // hash index
    std::int32_t value; // T-tree index
    const char* name;
};

dbFieldDescriptor* describeRow()
{
    // Chains the three field descriptors in Row's member order. Each descriptor takes the member's
    // offset and size plus its index kind: HASHED for id, INDEXED for value, and none for name.
    return describeInt4Field(new dbFieldDescriptor("id", offsetof(Row, id), 4, HASHED))
        ->chain(describeInt4Field(new dbFieldDescriptor("value", offsetof(Row, value), 4, INDEXED)))
        ->chain(describeStringField(new dbFieldDescriptor("name", offsetof(Row, name), sizeof(char*), 0)));
}

// A database with n rows: id = i, value = (i * 7919) mod n, name "row<i>".
struct Filled {
    std::filesystem::path dir;
    dbDatabase db;
    dbTableDescriptor table{"BenchRow", &db, sizeof(Row), describeRow};
    int n;

    explicit Filled(int rows) : n(rows)
    {
        dir = std::filesystem::temp_directory_path() / ("recordBench." + std::to_string(getpid()));
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        std::string name = (dir / "bench").string();
        db.open(name.c_str(), (name + ".fdb").c_str());
        dbLoadSchema(db, true);
        for (int i = 0; i < n; i++) {
            std::string s = "row" + std::to_string(i);
            // The product is taken in 64 bits. Because 7919 shares no factor with 100000, the
            // values form a permutation of 0..n-1; for example, i=13 gives 102947 mod 100000 =
            // 2947. With n=0 the loop never runs, so there is no modulo by zero.
            Row r{i, int(std::int64_t(i) * 7919 % n), s.c_str()};
            dbInsertRecord(db, &table, &r);
        }
        db.commit();
        // Leaves a shared transaction open for the benchmarks' reads; the destructor's close ends
        // it.
        db.beginTransaction(dbSharedLock);
    }
    ~Filled()
    {
        db.close();
        dbUnbindTables(db);
        std::filesystem::remove_all(dir);
    }
    // Copies only the field's type, size and offset; callers fill in keys and the callback.
    dbSearchContext context(const dbFieldDescriptor* fd)
    {
        dbSearchContext sc;
        sc.type = fd->type;
        sc.sizeofType = int(fd->dbsSize);
        sc.offs = fd->dbsOffs;
        return sc;
    }
};

// Counts each row reported through arg, which must point to an int64_t, and returns true for every
// row.
bool countRow(oid_t, void* arg)
{
    ++*static_cast<std::int64_t*>(arg);
    return true;
}

void BM_InsertIndexedRecords(benchmark::State& state)
{
    const int batch = int(state.range(0));
    for (auto _ : state) {
        // Timing is paused while the empty database is created and while it is destroyed at the
        // end of the block, so only the inserts and the commit are measured.
        state.PauseTiming();
        {
            Filled f(0);
            state.ResumeTiming();
            for (int i = 0; i < batch; i++) {
                Row r{i, batch - i, "name"};
                dbInsertRecord(f.db, &f.table, &r);
            }
            f.db.commit();
            state.PauseTiming();
        }
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * batch);
}
BENCHMARK(BM_InsertIndexedRecords)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_HashLookup(benchmark::State& state)
{
    Filled f(int(state.range(0)));
    dbFieldDescriptor* fd = f.table.findField("id");
    std::int64_t found = 0, probes = 0;
    std::int32_t key = 0;
    for (auto _ : state) {
        dbSearchContext sc = f.context(fd);
        sc.firstKey = &key;
        sc.add = countRow;
        sc.addArg = &found;
        findInHashTable(f.db, fd->hashTable, sc);
        probes += sc.probes;
        // Stepping by 7 modulo n keeps the key within 0..n-1, so every lookup targets an existing
        // id.
        key = (key + 7) % f.n;
    }
    benchmark::DoNotOptimize(found);
    state.counters["probes"] = double(probes) / double(state.iterations());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_HashLookup)->Arg(100000);

void BM_TTreeRange(benchmark::State& state)
{
    Filled f(100000);
    dbFieldDescriptor* fd = f.table.findField("value");
    const std::int32_t width = std::int32_t(state.range(0));
    std::int64_t found = 0;
    std::int32_t low = 0;
    for (auto _ : state) {
        std::int32_t high = low + width - 1;
        dbSearchContext sc = f.context(fd);
        sc.firstKey = &low;
        sc.lastKey = &high;
        sc.add = countRow;
        sc.addArg = &found;
        findInTTree(f.db, fd->tTree, sc);
        // Keeping low below n - width means that high = low + width - 1 never exceeds n - 1. Since
        // the values are a permutation, each range therefore matches exactly width rows, which is
        // the item count reported.
        low = (low + 997) % (f.n - width);
    }
    benchmark::DoNotOptimize(found);
    state.SetItemsProcessed(state.iterations() * width);
}
BENCHMARK(BM_TTreeRange)->Arg(1)->Arg(1000);

void BM_TTreeOrderedScan(benchmark::State& state)
{
    Filled f(100000);
    dbFieldDescriptor* fd = f.table.findField("value");
    std::int64_t found = 0;
    for (auto _ : state) {
        dbSearchContext sc = f.context(fd);
        sc.add = countRow;
        sc.addArg = &found;
        visitAscending(f.db, fd->tTree, sc);
    }
    benchmark::DoNotOptimize(found);
    state.SetItemsProcessed(state.iterations() * f.n);
}
BENCHMARK(BM_TTreeOrderedScan)->Unit(benchmark::kMillisecond);

void BM_UnpackRecord(benchmark::State& state)
{
    Filled f(1000);
    // Unpacks the table's first stored row on every iteration.
    oid_t first = f.db.storage().getTable(f.table.tableId)->firstRow;
    Row r{};
    for (auto _ : state) {
        dbUnpackRecord(&f.table, &r, f.db.storage().getRow(first));
        benchmark::DoNotOptimize(r);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_UnpackRecord);

} // namespace

BENCHMARK_MAIN();
