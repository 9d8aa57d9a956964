/*
 * Randomized and targeted tests of record storage. Inserts, updates and removals are checked
 * against an in-memory model of every hashed and T-tree index, through commits, rollbacks and
 * reopening. Other tests show the file checker reporting indices that were deliberately damaged
 * behind the engine's back. Further tests cover inverse reference pairs the engine keeps in step,
 * cascade removal, schema warnings for mismatched inverses, round trips of arrays of structures
 * with strings, row encodings that must throw, and the evaluator's scratch allocator. The fixtures
 * open their database in SetUp through the recording error hook and close it in TearDown only if
 * the test left it open.
 */
#include "RecordSupport.h"

#include "engine286/Checker.h"
#include "engine286/Query.h"
#include "engine286/Storage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <functional>
#include <limits>
#include <map>
#include <random>

namespace {

// Application-side record. name and key are both hashed and tree indexed, big is only hashed,
// score is only tree indexed and flag has no index.
struct Item {
    const char* name;
    std::int32_t key;
    std::int64_t big;
    double score;
    bool flag;
};

// Builds the descriptor chain in Item's field order. Each offset and size must match Item, or
// packing reads the wrong bytes.
dbFieldDescriptor* describeItem()
{
    return describeStringField(
               new dbFieldDescriptor("name", offsetof(Item, name), sizeof(char*), HASHED | INDEXED))
        ->chain(describeInt4Field(new dbFieldDescriptor("key", offsetof(Item, key), 4, HASHED | INDEXED)))
        ->chain(describeInt8Field(new dbFieldDescriptor("big", offsetof(Item, big), 8, HASHED)))
        ->chain(describeReal8Field(new dbFieldDescriptor("score", offsetof(Item, score), 8, INDEXED)))
        ->chain(describeBoolField(new dbFieldDescriptor("flag", offsetof(Item, flag), 1, 0)));
}

// Mirror of Item that owns its name, so the expected values outlive the Item built from them for
// each insert or update.
struct Model {
    std::string name;
    std::int32_t key;
    std::int64_t big;
    double score;
    bool flag;
};

// NaN after every number and equal to NaN; -0 equal to +0.
int compareScores(double a, double b)
{
    // Two NaNs give 0, and a NaN against a number counts as greater: (NaN, 1.0) gives 1 and (1.0,
    // NaN) gives -1.
    if (std::isnan(a) || std::isnan(b))
        return std::isnan(a) == std::isnan(b) ? 0 : (std::isnan(a) ? 1 : -1);
    // IEEE comparison treats -0.0 == 0.0 as true, so the two zeros compare equal here.
    return a < b ? -1 : (a == b ? 0 : 1);
}

class RecordTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The report list is static, so reports left by earlier tests must be dropped.
        reportedErrors().clear();
        ASSERT_TRUE(openWithSchema(db, name(), path()));
    }
    void TearDown() override
    {
        // Some tests close the database themselves so that the checker can read the file.
        if (db.isOpen())
            closeWithSchema(db);
    }
    std::string path() const { return dir.File("test.fdb"); }
    std::string name() const { return dir.File("test"); }
    // Commits before closing, so that after reopening the file holds what the model expects.
    void reopen()
    {
        db.commit();
        closeWithSchema(db);
        ASSERT_TRUE(openWithSchema(db, name(), path()));
    }
    dbFieldDescriptor* field(const char* n) { return items.findField(n); }

    // Takes a shared lock first. String pointers in the result point into the stored row, as the
    // null-string test checks.
    Item fetch(oid_t oid)
    {
        Item item{};
        db.beginTransaction(dbSharedLock);
        dbUnpackRecord(&items, &item, db.storage().getRow(oid));
        return item;
    }

    // Every index of the table agrees with the model.
    void expectIndicesMatch(const std::map<oid_t, Model>& model, std::mt19937& rng)
    {
        // Every lookup below runs inside this one shared-lock transaction.
        db.beginTransaction(dbSharedLock);
        std::vector<oid_t> rows = tableRows(db, &items);
        std::set<oid_t> expectedRows;
        for (const auto& m : model)
            expectedRows.insert(m.first);
        // The set comparison proves the same oids appear in both; the size comparison also rules
        // out a row listed twice.
        ASSERT_EQ(expectedRows, std::set<oid_t>(rows.begin(), rows.end()));
        ASSERT_EQ(model.size(), rows.size());

        // Expected contents of each hash index, built from the model, one multiset per distinct
        // value.
        std::map<std::string, std::multiset<oid_t>> byName;
        std::map<std::int64_t, std::multiset<oid_t>> byBig;
        std::map<std::int32_t, std::multiset<oid_t>> byKey;
        for (const auto& [oid, m] : model) {
            byName[m.name].insert(oid);
            byBig[m.big].insert(oid);
            byKey[m.key].insert(oid);
        }
        // Covers every distinct name, including the 600-plus-character ones. The failure message
        // trims each name to 20 characters.
        for (const auto& [n, oids] : byName) {
            std::vector<oid_t> found = hashFind(db, field("name"), n.c_str());
            ASSERT_EQ(oids, std::multiset<oid_t>(found.begin(), found.end())) << "name " << n.substr(0, 20);
        }
        for (const auto& [b, oids] : byBig) {
            std::vector<oid_t> found = hashFind(db, field("big"), &b);
            ASSERT_EQ(oids, std::multiset<oid_t>(found.begin(), found.end())) << "big " << b;
        }
        // Keys are drawn below 200, so 1000000 never occurs and its hash lookup must find nothing.
        std::int32_t absent = 1000000;
        EXPECT_TRUE(hashFind(db, field("key"), &absent).empty());

        // T-trees: every row once, in key order; backwards the exact reverse.
        std::vector<oid_t> byKeyOrder = treeOrder(db, field("key"));
        ASSERT_EQ(expectedRows, std::set<oid_t>(byKeyOrder.begin(), byKeyOrder.end()));
        ASSERT_EQ(model.size(), byKeyOrder.size());
        // Equal keys may appear in any order relative to each other, so ties pass.
        for (std::size_t i = 1; i < byKeyOrder.size(); i++)
            ASSERT_LE(model.at(byKeyOrder[i - 1]).key, model.at(byKeyOrder[i]).key);
        std::vector<oid_t> back = treeOrder(db, field("key"), false);
        // Reversing the descending walk must give exactly the ascending sequence, including the
        // order among equal keys.
        std::reverse(back.begin(), back.end());
        EXPECT_EQ(byKeyOrder, back);

        // The name tree's order is checked with std::string comparison.
        std::vector<oid_t> byName2 = treeOrder(db, field("name"));
        ASSERT_EQ(model.size(), byName2.size());
        for (std::size_t i = 1; i < byName2.size(); i++)
            ASSERT_LE(model.at(byName2[i - 1]).name, model.at(byName2[i]).name);
        // Order is judged by compareScores, so NaNs must come after every number and -0 must sit
        // among the +0 rows.
        std::vector<oid_t> byScore = treeOrder(db, field("score"));
        ASSERT_EQ(expectedRows, std::set<oid_t>(byScore.begin(), byScore.end()));
        for (std::size_t i = 1; i < byScore.size(); i++)
            ASSERT_LE(compareScores(model.at(byScore[i - 1]).score, model.at(byScore[i]).score), 0);

        // Random ranges over the key, all four inclusions.
        for (int r = 0; r < 8; r++) {
            // lo ranges over -10..209 and hi lies 0..59 above it, so ranges reach past both ends
            // of the keys 0..199. For example, lo 195 and hi 250 take only 195..199 or 196..199,
            // depending on the low bound's inclusion.
            std::int32_t lo = std::int32_t(rng() % 220) - 10, hi = lo + std::int32_t(rng() % 60);
            // A flag of 1 means that bound is inclusive, and the filter below mirrors it.
            int li = int(rng() % 2), hiIncl = int(rng() % 2);
            std::multiset<oid_t> expected;
            for (const auto& [oid, m] : model) {
                if ((li ? m.key >= lo : m.key > lo) && (hiIncl ? m.key <= hi : m.key < hi))
                    expected.insert(oid);
            }
            std::vector<oid_t> found = treeRange(db, field("key"), &lo, li, &hi, hiIncl);
            ASSERT_EQ(expected, std::multiset<oid_t>(found.begin(), found.end()))
                << lo << (li ? "<=" : "<") << " key " << (hiIncl ? "<=" : "<") << hi;
        }
    }

    // Declared in this order so that dir and db already exist when items takes db's address.
    TempDir dir;
    dbDatabase db;
    dbTableDescriptor items{"Item", &db, sizeof(Item), describeItem};
};

TEST_F(RecordTest, IndicesFollowThousandsOfRandomChangesThroughCommitRollbackAndReopen)
{
    // A fixed seed keeps the sequence of operations repeatable.
    std::mt19937 rng(20261210);
    // committed is the model as of the last commit, restored when a rollback happens.
    std::map<oid_t, Model> model, committed;
    // Edge values for the score tree: both zeros, NaN, a negative and a very large number.
    const double specials[] = {0.0, -0.0, std::numeric_limits<double>::quiet_NaN(), -1.5, 1e300};
    auto randomModel = [&]() {
        Model m;
        int n = int(rng() % 60);
        // One draw in 60 gives a 600 to 649 character name. The rest pick one of 59 short names
        // that many rows share.
        m.name = n == 0 ? std::string(600 + rng() % 50, 'x') : "name" + std::to_string(n);
        m.key = std::int32_t(rng() % 200);
        // Only 40 distinct values, so many rows share each big hash key.
        m.big = std::int64_t(rng() % 40) * 1000000007LL;
        // One score in ten is a special value. The rest are quarters from 0 to 24.75.
        m.score = rng() % 10 == 0 ? specials[rng() % 5] : double(rng() % 100) / 4;
        m.flag = rng() % 2;
        return m;
    };
    // The Item borrows m's string buffer, so m must stay alive until the insert or update has read
    // it.
    auto toItem = [](const Model& m) { return Item{m.name.c_str(), m.key, m.big, m.score, m.flag}; };

    for (int step = 1; step <= 3000; step++) {
        // op 0..4 inserts (as does any step with an empty model), 5..7 updates a random row and
        // 8..9 removes one.
        unsigned op = rng() % 10;
        if (model.empty() || op < 5) {
            Model m = randomModel();
            Item item = toItem(m);
            oid_t oid = dbInsertRecord(db, &items, &item);
            model[oid] = m;
        } else {
            auto it = model.begin();
            std::advance(it, rng() % model.size());
            if (op < 8) {
                Model m = randomModel();
                // A third of updates copy key and name from the current row, while big, score and
                // flag still change.
                if (rng() % 3 == 0)
                    m.key = it->second.key, m.name = it->second.name; // indexed values unchanged
                Item item = toItem(m);
                dbUpdateRecord(db, it->first, &items, &item);
                it->second = m;
            } else {
                dbRemoveRecord(db, &items, it->first);
                model.erase(it);
            }
        }
        // Every 250 steps the transaction ends. One time in four it rolls back and the model
        // reverts to the last committed copy; otherwise both advance. All indices are verified
        // either way.
        if (step % 250 == 0) {
            if (rng() % 4 == 0) {
                db.rollback();
                model = committed;
            } else {
                db.commit();
                committed = model;
            }
            expectIndicesMatch(model, rng);
            // An ASSERT failing inside expectIndicesMatch only returns from that helper, so the
            // test must stop itself here.
            if (HasFatalFailure())
                return;
        }
    }
    EXPECT_GT(model.size(), 300u); // the run really built up a table
    db.commit();
    // reopen commits as well. The indices are then checked again as read back from the file, and
    // each field of each row is compared.
    reopen();
    expectIndicesMatch(model, rng);
    for (const auto& [oid, m] : model) {
        Item item = fetch(oid);
        ASSERT_EQ(m.name, item.name);
        ASSERT_EQ(m.key, item.key);
        ASSERT_EQ(m.big, item.big);
        // A NaN score never equals itself, so compareScores takes the place of ASSERT_EQ.
        ASSERT_EQ(0, compareScores(m.score, item.score));
        ASSERT_EQ(m.flag, item.flag);
    }
    // The checker reads the file directly, so the database is closed first.
    closeWithSchema(db);
    dbCheckReport report = dbCheckFile(path());
    EXPECT_TRUE(report.errors.empty()) << report.text();
}

TEST_F(RecordTest, CheckerFindsIndicesThatDisagreeWithTheRows)
{
    // Each case damages one row behind the engine's back and gives a fragment that the checker's
    // report must contain.
    struct Case {
        const char* what;
        std::function<void(oid_t)> damage;
        const char* error;
    };
    const Case cases[] = {
        {"an indexed value written behind the indices' back",
         [this](oid_t r) {
             // A direct byte write into the stored row, which leaves the key field's hash table
             // and T-tree as they were.
             char* row = reinterpret_cast<char*>(db.storage().getWritableRow(r));
             std::int32_t key = 1000; // above every other key: the tree order breaks too
             std::memcpy(row + field("key")->dbsOffs, &key, 4);
         },
         "the hash index of Item.key keeps row"},
        {"a row left out of a hash index",
         [this](oid_t r) {
             const dbFieldDescriptor* f = field("big");
             // Drops row r from big's hash table only. The row and every other index stay as they
             // are.
             removeFromHashTable(db, f->hashTable, r, f->type, int(f->dbsSize), f->dbsOffs);
         },
         "the hash index of Item.big misses 1 rows"},
        {"a row left out of a T-tree",
         [this](oid_t r) {
             const dbFieldDescriptor* f = field("score");
             // Drops row r from the score T-tree only.
             removeFromTTree(db, f->tTree, r, f->type, int(f->dbsSize), f->comparator, f->dbsOffs);
         },
         "the T-tree of Item.score misses 1 rows"},
        {"a row taken off its table but left in the indices",
         [this](oid_t r) { db.storage().unlinkRow(items.tableId, r); },
         "holds 1 objects that are not rows of its table"},
    };
    // Each case rebuilds 40 rows in a new file, because the previous case damaged its file and
    // then deleted it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<oid_t> rows;
        for (int i = 0; i < 40; i++) {
            std::string n = "n" + std::to_string(i % 7);
            // Seven repeated names, distinct keys 0..39, big in steps of 3 and scores in halves.
            Item item{n.c_str(), i, std::int64_t(i) * 3, i / 2.0, false};
            rows.push_back(dbInsertRecord(db, &items, &item));
        }
        db.commit();
        // The damage runs in its own exclusive transaction and is committed, so the checker finds
        // it in the file.
        db.beginTransaction(dbExclusiveLock);
        c.damage(rows[5]);
        db.commit();
        closeWithSchema(db);
        dbCheckReport report = dbCheckFile(path());
        bool found = false;
        for (const std::string& e : report.errors)
            found = found || e.find(c.error) != std::string::npos;
        EXPECT_TRUE(found) << report.text();
        // Removing the damaged file lets the next case start from an empty database.
        std::filesystem::remove(path());
        ASSERT_TRUE(openWithSchema(db, name(), path()));
    }
}

TEST_F(RecordTest, NullStringIsStoredAsAnEmptyStringInTheRow)
{
    // The name pointer is null in the application record.
    Item item{nullptr, 7, 0, 0, false};
    oid_t oid = dbInsertRecord(db, &items, &item);
    Item back = fetch(oid);
    ASSERT_NE(nullptr, back.name);
    EXPECT_STREQ("", back.name);
    const char* row = reinterpret_cast<const char*>(db.storage().getRow(oid));
    // The unpacked pointer must fall inside the stored row, which shows the empty string is stored
    // in the row itself.
    EXPECT_GE(back.name, row);
    EXPECT_LT(back.name, row + db.storage().getRow(oid)->size);
    const char* empty = "";
    // The lookup by the empty string finds the row, so the hash index keys a null name as the
    // empty string.
    EXPECT_EQ(std::vector<oid_t>{oid}, hashFind(db, field("name"), empty));
}

TEST_F(RecordTest, UpdateThatKeepsIndexedValuesLeavesTheIndexObjectsAlone)
{
    Item item{"alpha", 5, 77, 1.5, false};
    oid_t oid = dbInsertRecord(db, &items, &item);
    db.commit();
    db.beginTransaction(dbExclusiveLock);
    dbFieldDescriptor* name = field("name");
    dbFieldDescriptor* key = field("key");
    // Locates the hash page holding alpha's bucket. The bucket is the hash of alpha's 5
    // characters, taken with the file's hash function, modulo the table size, and each page covers
    // 1024 buckets. For example, bucket 2500 lies on page h->page + 2.
    auto* h = reinterpret_cast<dbHashTableHeader*>(db.storage().getObject(name->hashTable));
    std::uint32_t bucket =
        dbHashKey("alpha", 5, tpString, dbHashFunctionOf(*db.storage().getHeader())) % h->size;
    oid_t page = h->page + bucket / 1024;
    oid_t root = reinterpret_cast<dbTtree*>(db.storage().getObject(key->tTree))->root;
    // Handles of the bucket page and of the key tree's root, compared after the update. The test
    // takes an unchanged handle to mean the object was not rewritten.
    offs_t pageBefore = db.storage().getObjectHandle(page), rootBefore = db.storage().getObjectHandle(root);

    Item changed{"alpha", 5, 77, 1.5, true}; // only the unindexed flag
    dbUpdateRecord(db, oid, &items, &changed);
    EXPECT_EQ(pageBefore, db.storage().getObjectHandle(page));
    EXPECT_EQ(rootBefore, db.storage().getObjectHandle(root));
    EXPECT_TRUE(fetch(oid).flag);

    // Changing name and key must move the row to new hash entries and a new T-tree position.
    Item renamed{"beta", 6, 77, 1.5, true};
    dbUpdateRecord(db, oid, &items, &renamed);
    EXPECT_TRUE(hashFind(db, name, "alpha").empty());
    EXPECT_EQ(std::vector<oid_t>{oid}, hashFind(db, name, "beta"));
    std::int32_t six = 6;
    // The inclusive range [6, 6] is an exact lookup of key 6.
    EXPECT_EQ(std::vector<oid_t>{oid}, treeRange(db, key, &six, 1, &six, 1));
}

TEST_F(RecordTest, UpdateFromStringsOfTheSameRowAndLargerThanTheScratchBuffer)
{
    std::string big(700, 'q');
    Item item{big.c_str(), 1, 2, 3, false};
    oid_t oid = dbInsertRecord(db, &items, &item);
    // Twice in one transaction: the second update writes the very object it reads, whose strings
    // the fetched record points into.
    Item fetched = fetch(oid);
    fetched.key = 9;
    dbUpdateRecord(db, oid, &items, &fetched);
    fetched = fetch(oid);
    fetched.flag = true;
    // Captured after the first update, so only the second update's effect on the row's handle is
    // measured.
    const offs_t moved = db.storage().getObjectHandle(oid);
    dbUpdateRecord(db, oid, &items, &fetched);
    EXPECT_EQ(moved, db.storage().getObjectHandle(oid)); // same size, already copied: updated in place
    Item back = fetch(oid);
    EXPECT_EQ(big, back.name);
    EXPECT_EQ(9, back.key);
    EXPECT_TRUE(back.flag);
    // A lookup with the full 700-character string must find the row.
    EXPECT_EQ(std::vector<oid_t>{oid}, hashFind(db, field("name"), big.c_str()));
}

TEST_F(RecordTest, RemoveAllRowsEmptiesTheTableAndItsIndices)
{
    // 300 rows with 7 repeated names and 11 repeated keys, so both kinds of index hold many
    // duplicates.
    for (int i = 0; i < 300; i++) {
        std::string n = "n" + std::to_string(i % 7);
        Item item{n.c_str(), i % 11, i, double(i), false};
        dbInsertRecord(db, &items, &item);
    }
    db.commit();
    // Runs after a commit, so the rows and index objects being emptied are committed ones.
    dbRemoveAllRows(db, &items);
    EXPECT_TRUE(tableRows(db, &items).empty());
    // The table header's row count must drop to 0 along with the row list.
    EXPECT_EQ(0, db.storage().getTable(items.tableId)->nRows);
    EXPECT_TRUE(hashFind(db, field("name"), "n3").empty());
    EXPECT_TRUE(treeOrder(db, field("key")).empty());
    // Inserting after the wipe shows the emptied indices still accept and find rows.
    Item again{"n3", 1, 1, 1, false};
    oid_t oid = dbInsertRecord(db, &items, &again);
    EXPECT_EQ(std::vector<oid_t>{oid}, hashFind(db, field("name"), "n3"));
    EXPECT_EQ(std::vector<oid_t>{oid}, treeOrder(db, field("key")));
    // Reopening commits the removal and the new row, then reads both back from the file.
    reopen();
    db.beginTransaction(dbSharedLock);
    EXPECT_EQ(std::vector<oid_t>{oid}, tableRows(db, &items));
    closeWithSchema(db);
    dbCheckReport report = dbCheckFile(path());
    EXPECT_TRUE(report.errors.empty()) << report.text();
}

TEST_F(RecordTest, RowsAndIndexEntriesOfAnotherKindAreErrorsNotCrashes)
{
    Item item{"x", 1, 2, 3, false};
    oid_t oid = dbInsertRecord(db, &items, &item);
    db.beginTransaction(dbExclusiveLock);
    // The name's varying descriptor, its size and offset, is rewritten in place inside the stored
    // row.
    char* row = reinterpret_cast<char*>(db.storage().getWritableRow(oid));
    auto* name = reinterpret_cast<dbVarying*>(row + field("name")->dbsOffs);
    const dbVarying saved = *name;
    Item back{};
    // The cases are: size 5000 with the real offset, the real size with an offset just below 2^32,
    // size 0 at the real offset, and size 1 at offset 4. Each one must make unpacking throw
    // dbException.
    const dbVarying hostile[] = {{5000, saved.offs}, {saved.size, 0xFFFFFFF0u}, {0, saved.offs}, {1, 4}};
    for (const dbVarying& v : hostile) {
        *name = v;
        EXPECT_THROW(dbUnpackRecord(&items, &back, db.storage().getRow(oid)), dbException)
            << v.size << " " << v.offs;
    }
    *name = saved;
    // With the original descriptor restored, unpacking succeeds, so only the altered descriptors
    // caused the throws.
    EXPECT_NO_THROW(dbUnpackRecord(&items, &back, db.storage().getRow(oid)));
    // A hash table or T-tree handle that names the wrong kind of object.
    dbSearchContext sc = searchFor(field("key"));
    std::int32_t k = 1;
    sc.firstKey = &k;
    // A row oid passed as a hash table, a hash table passed as a T-tree, and a large oid passed as
    // a T-tree must each throw.
    EXPECT_THROW(findInHashTable(db, oid, sc), dbException);
    EXPECT_THROW(findInTTree(db, field("name")->hashTable, sc), dbException);
    EXPECT_THROW(findInTTree(db, 0x7FFFFFF0u, sc), dbException);
}

// ---- Inverse references --------------------------------------------------------------------

struct Owner;
// owner pairs with Owner.pets. Setting it to an owner adds the pet to that owner's array.
struct Pet {
    const char* name;
    oid_t owner;
};
struct Owner {
    const char* name;
    // Array of pet ids that the engine keeps in step with each Pet.owner.
    dbAnyArray pets;
    oid_t favourite; // cascade: removing the owner removes the favourite when nobody else needs it
};

// The fifth constructor argument names the inverse field in the referenced table, here Owner.pets.
dbFieldDescriptor* describePet()
{
    return describeStringField(new dbFieldDescriptor("name", offsetof(Pet, name), sizeof(char*), 0))
        ->chain(describeReferenceField(new dbFieldDescriptor("owner", offsetof(Pet, owner), 4, 0, "pets"),
                                       "Owner"));
}

// pets pairs back with Pet.owner. favourite has no inverse but carries the cascade flag.
dbFieldDescriptor* describeOwner()
{
    return describeStringField(new dbFieldDescriptor("name", offsetof(Owner, name), sizeof(char*), 0))
        ->chain(describeReferenceArrayField(
            new dbFieldDescriptor("pets", offsetof(Owner, pets), sizeof(dbAnyArray), 0, "owner"), "Pet"))
        ->chain(describeReferenceField(
            new dbFieldDescriptor("favourite", offsetof(Owner, favourite), 4, DB_FIELD_CASCADE_DELETE),
            "Pet"));
}

// Two tables bound on one database, each naming the other's type by string.
class InverseTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        reportedErrors().clear();
        ASSERT_TRUE(openWithSchema(db, dir.File("inv"), dir.File("inv.fdb")));
    }
    void TearDown() override
    {
        if (db.isOpen())
            closeWithSchema(db);
    }
    // The ids are copied out of the unpacked record into a vector before returning.
    std::vector<oid_t> petsOf(oid_t owner)
    {
        Owner o{};
        db.beginTransaction(dbSharedLock);
        dbUnpackRecord(&owners, &o, db.storage().getRow(owner));
        std::vector<oid_t> result(static_cast<oid_t*>(o.pets.data),
                                  static_cast<oid_t*>(o.pets.data) + o.pets.nElems);
        return result;
    }
    oid_t ownerOf(oid_t pet)
    {
        Pet p{};
        db.beginTransaction(dbSharedLock);
        dbUnpackRecord(&pets, &p, db.storage().getRow(pet));
        return p.owner;
    }
    // Inserting a pet with an owner set is what appends it to that owner's pets.
    oid_t addPet(const char* n, oid_t owner)
    {
        Pet p{n, owner};
        return dbInsertRecord(db, &pets, &p);
    }

    TempDir dir;
    dbDatabase db;
    dbTableDescriptor pets{"Pet", &db, sizeof(Pet), describePet};
    dbTableDescriptor owners{"Owner", &db, sizeof(Owner), describeOwner};
};

TEST_F(InverseTest, ReferencesAndTheirInverseArraysStayInStep)
{
    // Pet.owner and Owner.pets name each other, so binding them reports nothing.
    EXPECT_TRUE(reportedErrors().empty());
    Owner o{"ann", {}, 0};
    oid_t ann = dbInsertRecord(db, &owners, &o);
    Owner b{"bob", {}, 0};
    oid_t bob = dbInsertRecord(db, &owners, &b);
    std::vector<oid_t> annPets;
    for (int i = 0; i < 40; i++) {
        annPets.push_back(addPet(("p" + std::to_string(i)).c_str(), ann));
        if (i == 20)
            db.commit(); // growth continues on a committed (copied) row
    }
    // Ann's array keeps the pets in insertion order across the commit in the middle.
    EXPECT_EQ(annPets, petsOf(ann));
    Owner fetched{};
    dbUnpackRecord(&owners, &fetched, db.storage().getRow(ann));
    EXPECT_STREQ("ann", fetched.name); // the other variable parts survived the growth

    // Moving a pet to bob takes it out of ann's array and into bob's.
    Pet moved{"p5", bob};
    const oid_t movedPet = annPets[5];
    dbUpdateRecord(db, movedPet, &pets, &moved);
    // The expected list drops index 5, so ann's array must close the gap and keep its order.
    annPets.erase(annPets.begin() + 5);
    EXPECT_EQ(annPets, petsOf(ann));
    EXPECT_EQ(std::vector<oid_t>{movedPet}, petsOf(bob));

    // Removing a pet clears it from its owner; removing bob clears the pet's owner.
    dbRemoveRecord(db, &pets, annPets[0]);
    annPets.erase(annPets.begin());
    EXPECT_EQ(annPets, petsOf(ann));
    oid_t bobsPet = petsOf(bob)[0];
    // Removing bob must set each of his pets' owner to 0.
    dbRemoveRecord(db, &owners, bob);
    EXPECT_EQ(0u, ownerOf(bobsPet));

    // Updating the owner's array directly adjusts the pets' references.
    std::vector<oid_t> keep(annPets.begin(), annPets.begin() + 3);
    keep.push_back(bobsPet);
    // The array is given as {element count, data, 0}. It keeps three of ann's pets and adds
    // bobsPet, which currently has no owner.
    Owner edited{"ann", {keep.size(), keep.data(), 0}, 0};
    dbUpdateRecord(db, ann, &owners, &edited);
    // Pets added through the array get ann as their owner; pets dropped from it get 0.
    EXPECT_EQ(ann, ownerOf(bobsPet));
    EXPECT_EQ(0u, ownerOf(annPets[5]));
    EXPECT_EQ(ann, ownerOf(annPets[1]));
    db.commit();
    closeWithSchema(db);
    dbCheckReport report = dbCheckFile(dir.File("inv.fdb"));
    EXPECT_TRUE(report.errors.empty()) << report.text();
}

// The member's team is indexed both ways and written by the engine whenever a team's member list
// changes: every index must follow those writes.
struct Member {
    const char* name;
    oid_t team;
};
struct Team {
    const char* name;
    dbAnyArray members;
};

TEST(InverseIndexTest, IndicesOfAnInverseMaintainedFieldFindWhatAScanFinds)
{
    TempDir dir;
    dbDatabase db;
    dbTableDescriptor members("Member", &db, sizeof(Member), [] {
        return describeStringField(new dbFieldDescriptor("name", offsetof(Member, name), sizeof(char*), 0))
            ->chain(describeReferenceField(
                new dbFieldDescriptor("team", offsetof(Member, team), 4, HASHED | INDEXED, "members"),
                "Team"));
    });
    dbTableDescriptor teams("Team", &db, sizeof(Team), [] {
        return describeStringField(new dbFieldDescriptor("name", offsetof(Team, name), sizeof(char*), 0))
            ->chain(describeReferenceArrayField(
                new dbFieldDescriptor("members", offsetof(Team, members), sizeof(dbAnyArray), 0, "team"),
                "Member"));
    });
    ASSERT_TRUE(openWithSchema(db, dir.File("t"), dir.File("t.fdb")));
    std::vector<oid_t> m;
    // All ten members start without a team, under key 0.
    for (int i = 0; i < 10; i++) {
        Member x{"m", 0};
        m.push_back(dbInsertRecord(db, &members, &x));
    }
    Team a{"a", {5, m.data(), 0}};
    const oid_t teamA = dbInsertRecord(db, &teams, &a); // m0..m4 join a
    Team b{"b", {}};
    const oid_t teamB = dbInsertRecord(db, &teams, &b);
    db.commit();
    Member moved{"m", teamB};
    // m5 joins b through its own reference, so b's array is updated from the member side.
    dbUpdateRecord(db, m[5], &members, &moved);
    oid_t nowInA[] = {m[0], m[1], m[6]};
    Team edited{"a", {3, nowInA, 0}}; // m2..m4 leave a (team set to 0), m6 joins
    dbUpdateRecord(db, teamA, &teams, &edited);

    const dbFieldDescriptor* team = members.findField("team");
    ASSERT_NE(nullptr, team);
    db.beginTransaction(dbSharedLock);
    // After the edits, key 0 covers m2..m4, which left a, and m7..m9, which never joined.
    for (oid_t key : {teamA, teamB, oid_t(0)}) {
        std::vector<oid_t> scanned;
        for (oid_t r : tableRows(db, &members)) {
            Member row{};
            dbUnpackRecord(&members, &row, db.storage().getRow(r));
            if (row.team == key)
                scanned.push_back(r);
        }
        // Sorted, because neither index order nor the order of the select's ids need match the
        // scan.
        std::sort(scanned.begin(), scanned.end());
        std::vector<oid_t> hashed = hashFind(db, team, &key);
        std::vector<oid_t> ranged = treeRange(db, team, &key, 1, &key, 1);
        std::sort(hashed.begin(), hashed.end());
        std::sort(ranged.begin(), ranged.end());
        EXPECT_EQ(scanned, hashed) << "team " << key;
        EXPECT_EQ(scanned, ranged) << "team " << key;
        // And a select, which plans through the index.
        oid_t param = key;
        dbQuery q;
        q.add("team = ").bindReference(param, &teams);
        dbQueryResult result;
        // The select's ids are compared with the scan in the same way as the direct index lookups.
        ASSERT_TRUE(dbSelect(db, &members, q, result));
        std::sort(result.ids.begin(), result.ids.end());
        EXPECT_EQ(scanned, result.ids) << "team " << key;
    }
    // Team a holds m0, m1 and m6.
    EXPECT_EQ(3u, hashFind(db, team, &teamA).size());

    // Removing the team clears its members' team through the indices too; then every member goes.
    dbRemoveRecord(db, &teams, teamA);
    for (oid_t r : m)
        EXPECT_NO_THROW(dbRemoveRecord(db, &members, r));
    db.commit();
    closeWithSchema(db);
    dbCheckReport report = dbCheckFile(dir.File("t.fdb"));
    EXPECT_TRUE(report.clean()) << report.text();
}

// content cascades: removing a box removes its content unless another box still references it.
struct Box {
    oid_t content;
};
struct Content {
    oid_t box;
    dbAnyArray boxes; // shared contents list every box that holds them
};

TEST(CascadeTest, RemovingARecordRemovesWhatItAloneReferencesWithCascade)
{
    TempDir dir;
    dbDatabase db;
    // Box.content's inverse is Content.boxes, and its flag makes removal cascade.
    dbTableDescriptor boxes("Box", &db, sizeof(Box), [] {
        return describeReferenceField(
            new dbFieldDescriptor("content", offsetof(Box, content), 4, DB_FIELD_CASCADE_DELETE, "boxes"),
            "Content");
    });
    dbTableDescriptor contents("Content", &db, sizeof(Content), [] {
        return describeReferenceField(new dbFieldDescriptor("box", offsetof(Content, box), 4, 0), "Box")
            ->chain(describeReferenceArrayField(
                new dbFieldDescriptor("boxes", offsetof(Content, boxes), sizeof(dbAnyArray), 0, "content"),
                "Box"));
    });
    ASSERT_TRUE(openWithSchema(db, dir.File("c"), dir.File("c.fdb")));
    Content c{0, {}};
    oid_t single = dbInsertRecord(db, &contents, &c);
    oid_t shared = dbInsertRecord(db, &contents, &c);
    // single is held only by box1; shared is held by box2 and box3.
    Box b1{single}, b2{shared}, b3{shared};
    oid_t box1 = dbInsertRecord(db, &boxes, &b1);
    oid_t box2 = dbInsertRecord(db, &boxes, &b2);
    oid_t box3 = dbInsertRecord(db, &boxes, &b3);
    (void)box3;
    db.beginTransaction(dbSharedLock);
    Content got{};
    dbUnpackRecord(&contents, &got, db.storage().getRow(shared));
    // Both boxes holding shared appear in its inverse array.
    EXPECT_EQ(2u, got.boxes.nElems);

    dbRemoveRecord(db, &boxes, box1); // the only box holding it: removed too
    EXPECT_EQ(std::vector<oid_t>{shared}, tableRows(db, &contents));
    dbRemoveRecord(db, &boxes, box2); // another box still holds it: kept, one reference less
    EXPECT_EQ(std::vector<oid_t>{shared}, tableRows(db, &contents));
    dbUnpackRecord(&contents, &got, db.storage().getRow(shared));
    // Only box3 remains in shared's array.
    EXPECT_EQ(1u, got.boxes.nElems);
    closeWithSchema(db);
}

TEST(InverseSchemaTest, AMissingOrMismatchedInverseFieldIsAWarningAndTheSchemaLoads)
{
    struct Lonely {
        oid_t other;
    };
    struct Other {
        oid_t back;
    };
    TempDir dir;
    dbDatabase db;
    // Lonely.other names Other.back as its inverse, but Other.back names the field wrong, which
    // Lonely lacks. Both fields sit at offset 0 of one-field structs.
    dbTableDescriptor lonely("Lonely", &db, sizeof(Lonely), [] {
        return describeReferenceField(new dbFieldDescriptor("other", 0, 4, 0, "back"), "Other");
    });
    dbTableDescriptor other("Other", &db, sizeof(Other), [] {
        return describeReferenceField(new dbFieldDescriptor("back", 0, 4, 0, "wrong"), "Lonely");
    });
    reportedErrors().clear();
    ASSERT_TRUE(openWithSchema(db, dir.File("l"), dir.File("l.fdb")));
    // Both mismatches are reported under this error class, yet open still succeeds and the table
    // accepts rows.
    EXPECT_TRUE(reported(
        InconsistentInverseReference,
        "Inverse references for field Lonely.other is Other.back, but its inverse reference is wrong"));
    EXPECT_TRUE(reported(InconsistentInverseReference,
                         "Failed to locate inverse reference field Lonely.wrong for field Other.back"));
    Lonely l{0};
    EXPECT_NE(0u, dbInsertRecord(db, &lonely, &l));
    closeWithSchema(db);
}

} // namespace

namespace {

struct Part {
    const char* label;
    std::int64_t weight; // aligned to 8 inside the element
};

// Array callback for parts. It frees the previous elements only when this array allocated them. It
// then adopts data as given, with allocated 0, or allocates count new Parts when data is null and
// count is nonzero. Called with (nullptr, 0) it only frees.
void partAllocator(dbAnyArray* array, void* data, std::size_t count)
{
    delete[] static_cast<Part*>(array->allocated ? array->data : nullptr);
    array->data = data;
    array->nElems = count;
    array->allocated = 0;
    if (!data && count) {
        array->data = new Part[count];
        array->allocated = count;
    }
}

// Fields of sizes 1, 8 and 4, two arrays, a string pointer and 5 raw bytes, so packing must
// respect each offset and alignment.
struct Assembly {
    std::int8_t tag;
    std::int64_t serial;
    float ratio;
    dbAnyArray parts;
    const char* title;
    dbAnyArray bytes;
    unsigned char digest[5];
};

dbFieldDescriptor* describeAssembly()
{
    // Element descriptor for parts, sized as one application Part, and found later under the name
    // parts[].
    auto* element = new dbFieldDescriptor("[]");
    element->appSize = sizeof(Part);
    describeStructureField(
        element,
        describeStringField(new dbFieldDescriptor("label", offsetof(Part, label), sizeof(char*), 0))
            ->chain(describeInt8Field(new dbFieldDescriptor("weight", offsetof(Part, weight), 8, 0))));
    return describeInt1Field(new dbFieldDescriptor("tag", offsetof(Assembly, tag), 1, 0))
        ->chain(describeInt8Field(new dbFieldDescriptor("serial", offsetof(Assembly, serial), 8, 0)))
        ->chain(describeReal4Field(new dbFieldDescriptor("ratio", offsetof(Assembly, ratio), 4, 0)))
        ->chain(describeArrayField(
            new dbFieldDescriptor("parts", offsetof(Assembly, parts), sizeof(dbAnyArray), 0), element,
            partAllocator))
        ->chain(
            describeStringField(new dbFieldDescriptor("title", offsetof(Assembly, title), sizeof(char*), 0)))
        ->chain(describeInt1ArrayField(
            new dbFieldDescriptor("bytes", offsetof(Assembly, bytes), sizeof(dbAnyArray), 0)))
        ->chain(describeRawBinaryField(new dbFieldDescriptor("digest", offsetof(Assembly, digest), 5, 0)));
}

TEST(RoundTripTest, ArraysOfStructuresWithStringsComeBackAsStored)
{
    TempDir dir;
    dbDatabase db;
    dbTableDescriptor table("Assembly", &db, sizeof(Assembly), describeAssembly);
    ASSERT_TRUE(openWithSchema(db, dir.File("r"), dir.File("r.fdb")));
    // A null label and a long one, checking empty strings and strings stored after the element
    // array.
    Part parts[] = {{"wheel", 1LL << 40}, {nullptr, -3}, {"a much longer label than the others", 7}};
    unsigned char bytes[] = {1, 2, 250};
    Assembly a{-7, -(1LL << 50), 0.25f, {3, parts, 0}, "cart", {3, bytes, 0}, {9, 8, 7, 6, 5}};
    oid_t oid = dbInsertRecord(db, &table, &a);
    // Every array is empty and every string null.
    Assembly empty{0, 0, 0, {0, nullptr, 0}, nullptr, {0, nullptr, 0}, {}};
    oid_t none = dbInsertRecord(db, &table, &empty);
    db.commit();
    closeWithSchema(db);
    // Reopening makes the reads below come from the file rather than the running session.
    ASSERT_TRUE(openWithSchema(db, dir.File("r"), dir.File("r.fdb")));
    db.beginTransaction(dbSharedLock);
    const dbRecord* row = db.storage().getRow(oid);
    // Elements are 16 bytes apart (8-aligned weight), their strings lie behind the element array
    // and are addressed relative to their element.
    EXPECT_EQ(16u, table.findField("parts[]")->dbsSize);
    Assembly b{};
    dbUnpackRecord(&table, &b, row);
    EXPECT_EQ(-7, b.tag);
    EXPECT_EQ(-(1LL << 50), b.serial);
    EXPECT_EQ(0.25f, b.ratio);
    ASSERT_EQ(3u, b.parts.nElems);
    const Part* got = static_cast<const Part*>(b.parts.data);
    EXPECT_STREQ("wheel", got[0].label);
    EXPECT_EQ(1LL << 40, got[0].weight);
    // A null label comes back as an empty string, as a top-level null string does.
    EXPECT_STREQ("", got[1].label);
    EXPECT_EQ(-3, got[1].weight);
    EXPECT_STREQ("a much longer label than the others", got[2].label);
    EXPECT_STREQ("cart", b.title);
    ASSERT_EQ(3u, b.bytes.nElems);
    EXPECT_EQ(0, std::memcmp(bytes, b.bytes.data, 3));
    EXPECT_EQ(0u, b.bytes.allocated); // one-byte elements are read in place
    EXPECT_EQ(0, std::memcmp(a.digest, b.digest, 5));
    // Frees the parts elements if partAllocator allocated them during unpacking.
    partAllocator(&b.parts, nullptr, 0);

    Assembly c{};
    dbUnpackRecord(&table, &c, db.storage().getRow(none));
    EXPECT_EQ(0u, c.parts.nElems);
    // A null title also reads back as empty.
    EXPECT_STREQ("", c.title);
    closeWithSchema(db);
}

} // namespace

namespace {

TEST(EvaluatorScratchTest, InlineAreaFirstThenBlocksThatLiveAsLongAsTheScratch)
{
    // allocate hands out consecutive chunks of the inline area and, once that is used up, separate
    // blocks. The writes below show that each block is usable and that none overlaps another.
    dbEvaluatorScratch scratch;
    char* a = static_cast<char*>(scratch.allocate(4000));
    char* b = static_cast<char*>(scratch.allocate(4000));
    EXPECT_EQ(a + 4000, b);                               // both in the inline area
    char* c = static_cast<char*>(scratch.allocate(1000)); // past 8 KB: a block of its own
    // c lies wholly outside the inline area.
    EXPECT_TRUE(c < a || c >= a + dbEvaluatorScratch::inlineSize);
    char* d = static_cast<char*>(scratch.allocate(100000));
    std::memset(a, 1, 4000);
    std::memset(c, 2, 1000);
    std::memset(d, 3, 100000);
    // b[-1] is a's last byte, still 1 after c and d were written, so neither later block overlaps
    // a.
    EXPECT_EQ(1, b[-1]);
    // c's last byte survived the write to d, so those two blocks do not overlap.
    EXPECT_EQ(2, c[999]);
}

} // namespace
