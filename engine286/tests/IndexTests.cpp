/*
 * Exercises stored hash tables and T-trees directly on hand-built rows of a raw table that has no
 * field descriptors. The IndexTest fixture opens a fresh database for each test, writes rows
 * holding an int4 or real8 key and a string, and runs searches through dbSearchContext objects
 * whose matches a Collected gathers. walkTree checks a T-tree's order and its balance fields.
 * Tests cover colliding keys, hash bucket growth, T-tree node shapes and ranges, key ordering for
 * every type, rolled-back and concurrent changes, and corrupt cycles. Most end by committing,
 * closing and checking the file.
 */
#include "RecordSupport.h"

#include "engine286/Checker.h"
#include "engine286/Storage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <random>
#include <set>

namespace {

// Rows without descriptors: a key at offset 12 (int4 or real8) and a string at offset 20.
const int keyOffs = 12;
// A real8 key shares offset 12 with the int4 key and fills bytes 12 to 19, ending just where the
// string's varying header starts.
const int realOffs = 12;
const int stringOffs = 20;

class IndexTest : public ::testing::Test {
protected:
    // Each test starts from a new file in its own temporary directory, with one empty table "Raw"
    // that the rows go into.
    void SetUp() override
    {
        ASSERT_TRUE(db.open(dir.File("i").c_str(), dir.File("i.fdb").c_str()));
        table = createTable(db, "Raw");
    }
    void TearDown() override
    {
        // Closes only if still open, because several tests close the database themselves to check
        // the file.
        if (db.isOpen())
            db.close();
    }

    // Each call begins an exclusive transaction before allocating, so a row can be made whether or
    // not one is already running.
    oid_t row(std::int32_t key, const std::string& text = "")
    {
        db.beginTransaction(dbExclusiveLock);
        // 28 fixed bytes followed by the text and its terminator: "abc" gives a 32-byte row.
        std::uint32_t size = std::uint32_t(28 + text.size() + 1);
        oid_t oid = db.storage().allocateRow(table, size);
        char* r = reinterpret_cast<char*>(db.storage().getRow(oid));
        std::memcpy(r + keyOffs, &key, 4);
        // The varying header holds the text length including its terminator and the offset 28
        // where the text starts.
        dbVarying v{std::uint32_t(text.size() + 1), 28};
        std::memcpy(r + stringOffs, &v, sizeof v);
        std::memcpy(r + 28, text.c_str(), text.size() + 1);
        return oid;
    }
    oid_t realRow(double key)
    {
        // Built as an int row with key 0, then bytes 12 to 19 are overwritten with the double. The
        // string header at 20 is left intact.
        oid_t oid = row(0);
        std::memcpy(reinterpret_cast<char*>(db.storage().getRow(oid)) + realOffs, &key, 8);
        return oid;
    }

    // Equality lookup: only firstKey is set, and every match the table reports lands in c.rows.
    std::vector<oid_t> findInt(oid_t hash, std::int32_t key)
    {
        dbSearchContext sc;
        sc.type = tpInt4;
        sc.sizeofType = 4;
        sc.offs = keyOffs;
        sc.firstKey = &key;
        Collected c;
        c.attach(sc);
        findInHashTable(db, hash, sc);
        return c.rows;
    }
    std::vector<oid_t> findString(oid_t hash, const char* key)
    {
        dbSearchContext sc;
        sc.type = tpString;
        // A string key is described by its 8-byte varying header at stringOffs, not by the text
        // itself.
        sc.sizeofType = 8;
        sc.offs = stringOffs;
        sc.firstKey = key;
        Collected c;
        c.attach(sc);
        findInHashTable(db, hash, sc);
        return c.rows;
    }
    // li and hi say whether each bound is included (1) or excluded (0). A null bound leaves that
    // side of the range open.
    std::vector<oid_t> range(oid_t tree, const std::int32_t* low, int li, const std::int32_t* high, int hi)
    {
        dbSearchContext sc;
        sc.type = tpInt4;
        sc.sizeofType = 4;
        sc.offs = keyOffs;
        sc.firstKey = low;
        sc.firstKeyInclusion = li;
        sc.lastKey = high;
        sc.lastKeyInclusion = hi;
        Collected c;
        c.attach(sc);
        findInTTree(db, tree, sc);
        return c.rows;
    }
    dbTtreeNode* node(oid_t id) { return reinterpret_cast<dbTtreeNode*>(db.storage().getObject(id)); }
    oid_t rootOf(oid_t tree) { return reinterpret_cast<dbTtree*>(db.storage().getObject(tree))->root; }
    void insertInt(oid_t tree, oid_t r) { insertInTTree(db, tree, r, tpInt4, 4, nullptr, keyOffs); }
    // The subtree's height after appending its rows in order; fails on a wrong balance field.
    int walkTree(oid_t id, std::vector<oid_t>& rows)
    {
        if (id == 0)
            return 0;
        const dbTtreeNode* n = node(id);
        // left, right and balance are copied, and the node is fetched again after the left
        // recursion, so nothing read through the first pointer is used once the recursion has run.
        const oid_t left = n->left, right = n->right;
        const int balance = n->balance;
        EXPECT_GE(n->nItems, 1);
        const int hl = walkTree(left, rows);
        n = node(id);
        rows.insert(rows.end(), n->item, n->item + n->nItems);
        const int hr = walkTree(right, rows);
        EXPECT_EQ(hr - hl, balance) << "node " << id;
        EXPECT_LE(std::abs(hr - hl), 1) << "node " << id;
        return 1 + std::max(hl, hr);
    }

    TempDir dir;
    dbDatabase db;
    oid_t table = 0;
};

TEST_F(IndexTest, HashFindsEqualKeysAndTellsCollidingStringsApart)
{
    // Two tables over the same rows: h is keyed by the int at 12, s by the string.
    oid_t h = createHashTable(db, 0);
    oid_t s = createHashTable(db, 0);
    // "costarring" and "liquid" have the same hash code (FNV-1a, so the mixed one too): one bucket.
    ASSERT_EQ(dbHashKey("costarring", 10, tpString, dbMixedHash),
              dbHashKey("liquid", 6, tpString, dbMixedHash));
    oid_t a = row(5, "costarring"), b = row(5, "liquid"), c = row(6, "abc"), d = row(7, "abcd");
    for (oid_t r : {a, b, c, d}) {
        insertInHashTable(db, h, r, tpInt4, 4, keyOffs, 0);
        insertInHashTable(db, s, r, tpString, 8, stringOffs, 0);
    }
    std::vector<oid_t> fives = findInt(h, 5);
    // a and b share key 5, so both come back; their order is not checked.
    EXPECT_EQ((std::multiset<oid_t>{a, b}), std::multiset<oid_t>(fives.begin(), fives.end()));
    EXPECT_EQ(std::vector<oid_t>{a}, findString(s, "costarring"));
    EXPECT_EQ(std::vector<oid_t>{b}, findString(s, "liquid"));
    EXPECT_EQ(std::vector<oid_t>{c}, findString(s, "abc"));
    // "ab" is a prefix of stored keys but equals none of them, so nothing matches.
    EXPECT_TRUE(findString(s, "ab").empty());

    // a was inserted first, so it is second in its bucket's chain: removing it keeps b as head.
    removeFromHashTable(db, s, a, tpString, 8, stringOffs);
    EXPECT_TRUE(findString(s, "costarring").empty());
    EXPECT_EQ(std::vector<oid_t>{b}, findString(s, "liquid"));
    // The int table keeps its own chain, so a must be removed from it separately.
    removeFromHashTable(db, h, a, tpInt4, 4, keyOffs);
    EXPECT_EQ(std::vector<oid_t>{b}, findInt(h, 5));
    // A row that is not in the table is an error, not a crash.
    EXPECT_THROW(removeFromHashTable(db, h, a, tpInt4, 4, keyOffs), dbException);

    // Purged tables take new items without being recreated.
    clearHashTable(db, h);
    EXPECT_TRUE(findInt(h, 5).empty());
    // used counts non-empty buckets, and clearing resets it to zero.
    EXPECT_EQ(0u, reinterpret_cast<dbHashTableHeader*>(db.storage().getObject(h))->used);
    insertInHashTable(db, h, c, tpInt4, 4, keyOffs, 0);
    EXPECT_EQ(std::vector<oid_t>{c}, findInt(h, 6));
    deleteHashTable(db, h);
    deleteHashTable(db, s);
    db.commit();
    db.close();
    dbCheckReport report = dbCheckFile(dir.File("i.fdb"));
    EXPECT_TRUE(report.clean()) << report.text();
}

TEST_F(IndexTest, BucketPagesAreConsecutiveEvenWhenFreedIdsAreWaiting)
{
    // Five rows are made and committed, then unlinked, so their object ids are free when the hash
    // table is created.
    std::vector<oid_t> freed;
    for (int i = 0; i < 5; i++)
        freed.push_back(row(i));
    db.commit();
    db.beginTransaction(dbExclusiveLock);
    for (oid_t r : freed)
        db.storage().unlinkRow(table, r);
    oid_t h = createHashTable(db, 0);
    auto* header = reinterpret_cast<dbHashTableHeader*>(db.storage().getObject(h));
    // All 16 bucket pages must carry page handles at consecutive ids, even though single freed ids
    // were waiting to be reused.
    for (oid_t p = header->page; p < header->page + 16; p++)
        EXPECT_EQ(unsigned(dbPageObjectMarker), db.storage().getObjectHandle(p) & dbFlagsMask) << p;
    // The freed ids the header did not take are still there to be reused.
    std::set<oid_t> waiting(freed.begin(), freed.end());
    // The header itself may have taken one of the freed ids; the others must go to the next rows.
    waiting.erase(h);
    std::set<oid_t> reused;
    for (std::size_t i = 0; i < waiting.size(); i++)
        reused.insert(row(int(i)));
    EXPECT_EQ(waiting, reused);
    db.commit();
    db.close();
    dbCheckReport report = dbCheckFile(dir.File("i.fdb"));
    EXPECT_TRUE(report.clean()) << report.text();
}

TEST_F(IndexTest, RealKeysMatchByValue)
{
    oid_t h = createHashTable(db, 0);
    // Keys chosen for value comparison: negative zero, a quiet NaN, and 1.0.
    oid_t negZero = realRow(-0.0), nan = realRow(std::numeric_limits<double>::quiet_NaN()),
          one = realRow(1.0);
    for (oid_t r : {negZero, nan, one})
        insertInHashTable(db, h, r, tpReal8, 8, realOffs, 0);
    auto find = [&](double key) {
        dbSearchContext sc;
        sc.type = tpReal8;
        sc.sizeofType = 8;
        sc.offs = realOffs;
        sc.firstKey = &key;
        Collected c;
        c.attach(sc);
        findInHashTable(db, h, sc);
        return c.rows;
    };
    // 0.0 finds the row stored with -0.0.
    EXPECT_EQ(std::vector<oid_t>{negZero}, find(0.0));
    EXPECT_EQ(std::vector<oid_t>{one}, find(1.0));
    // A NaN with the opposite sign bit still finds the stored NaN.
    EXPECT_EQ(std::vector<oid_t>{nan}, find(-std::numeric_limits<double>::quiet_NaN()));
}

TEST_F(IndexTest, HashTableGrowsWithItsRowsAndKeepsThemFindable)
{
    oid_t h = createHashTable(db, 0);
    std::vector<oid_t> rows;
    const int n = 33000;
    // The buckets double as soon as the rows outnumber them; 32767 buckets (a multiple of 31)
    // are skipped.
    const std::map<int, std::uint32_t> sizeAfter = {{16383, 16383}, {16384, 65535}, {33000, 65535}};
    for (int i = 0; i < n; i++) {
        rows.push_back(row(i));
        // The last argument is i + 1, the number of rows inserted so far. Growth follows it: at
        // 16384 rows it first exceeds the 16383 buckets.
        insertInHashTable(db, h, rows.back(), tpInt4, 4, keyOffs, std::uint32_t(i + 1));
        auto expected = sizeAfter.find(i + 1);
        if (expected != sizeAfter.end()) {
            EXPECT_EQ(expected->second, reinterpret_cast<dbHashTableHeader*>(db.storage().getObject(h))->size)
                << i + 1;
        }
    }
    auto* header = reinterpret_cast<dbHashTableHeader*>(db.storage().getObject(h));
    EXPECT_EQ(65535u, header->size);
    // Every 97th key is looked up and must return exactly its own row.
    for (int i = 0; i < n; i += 97)
        ASSERT_EQ(std::vector<oid_t>{rows[std::size_t(i)]}, findInt(h, i)) << i;
    // Consecutive integer keys: the stored hash gives them only about 8,000 distinct codes, so a
    // lookup walks about 4 items; a bucket count divisible by 31 would make that about 31.
    long probes = 0;
    for (std::int32_t i = 0; i < n; i += 7) {
        dbSearchContext sc;
        sc.type = tpInt4;
        sc.sizeofType = 4;
        sc.offs = keyOffs;
        sc.firstKey = &i;
        findInHashTable(db, h, sc);
        probes += sc.probes;
    }
    // Averages the probes over the 4715 lookups made (keys 0, 7, ..., 32998).
    EXPECT_LT(double(probes) / (n / 7 + 1), 8.0);
    // used counts the non-empty buckets.
    std::uint32_t used = 0;
    // Each bucket page holds 1024 heads, so 65535 buckets occupy (65535 + 1) / 1024 = 64 pages.
    for (std::uint32_t p = 0; p < (header->size + 1) / 1024; p++) {
        const oid_t* heads = reinterpret_cast<const oid_t*>(db.storage().getObject(header->page + p));
        for (int k = 0; k < 1024; k++)
            used += heads[k] != 0;
    }
    EXPECT_EQ(used, header->used);
    db.commit();
    db.close();
    dbCheckReport report = dbCheckFile(dir.File("i.fdb"));
    EXPECT_TRUE(report.clean()) << report.text();
}

TEST_F(IndexTest, TTreeNodeShapesAndRanges)
{
    oid_t t = createTTree(db);
    std::vector<oid_t> rows;
    // Keys arrive in ascending order, so each new item goes to the right end of the tree.
    for (int i = 0; i < 126; i++) {
        rows.push_back(row(i));
        insertInt(t, rows.back());
    }
    // 125 ascending keys fill the root; the 126th opens a right child.
    dbTtreeNode* root = node(rootOf(t));
    EXPECT_EQ(125, root->nItems);
    EXPECT_EQ(0u, root->left);
    ASSERT_NE(0u, root->right);
    EXPECT_EQ(1, node(root->right)->nItems);
    EXPECT_EQ(1, root->balance);

    // Removing the only item of the leaf frees it and the tree is one level lower.
    oid_t leaf = root->right;
    // rows.back() is the 126th row, the right leaf's only item.
    removeFromTTree(db, t, rows.back(), tpInt4, 4, nullptr, keyOffs);
    EXPECT_EQ(0u, node(rootOf(t))->right);
    EXPECT_EQ(0, node(rootOf(t))->balance);
    // The freed leaf's handle carries the free marker.
    EXPECT_TRUE(db.storage().getObjectHandle(leaf) & dbFreeHandleMarker);

    // Equal keys: a range whose bounds equal the key returns them all with both bounds
    // included and none with both excluded; a low bound inside a node starts at its first match.
    std::vector<oid_t> fives;
    for (int i = 0; i < 300; i++) {
        fives.push_back(row(5000));
        insertInt(t, fives.back());
    }
    std::int32_t five = 5000;
    // 300 equal keys of 5000 spread over several nodes; with both bounds included, every one must
    // be found.
    std::vector<oid_t> all = range(t, &five, 1, &five, 1);
    EXPECT_EQ(std::multiset<oid_t>(fives.begin(), fives.end()), std::multiset<oid_t>(all.begin(), all.end()));
    EXPECT_TRUE(range(t, &five, 0, &five, 0).empty());
    std::int32_t lo = 10, hi = 20;
    // Keys 10 to 20 inclusive are rows 10 through 20, 11 rows in key order. Excluding both bounds
    // leaves rows 11 through 19.
    EXPECT_EQ(std::vector<oid_t>(rows.begin() + 10, rows.begin() + 21), range(t, &lo, 1, &hi, 1));
    EXPECT_EQ(std::vector<oid_t>(rows.begin() + 11, rows.begin() + 20), range(t, &lo, 0, &hi, 0));
    // With no bounds, every item is returned: the 125 rows left in the root plus the 300 fives.
    EXPECT_EQ(125u + 300u, range(t, nullptr, 1, nullptr, 1).size());

    // A cursor that wants no more stops the search.
    dbSearchContext sc;
    sc.type = tpInt4;
    sc.sizeofType = 4;
    sc.offs = keyOffs;
    Collected c;
    // Collected stops after 7 rows, and findInTTree then returns false, which tells the caller the
    // search ended early.
    c.limit = 7;
    c.attach(sc);
    EXPECT_FALSE(findInTTree(db, t, sc));
    EXPECT_EQ(7u, c.rows.size());

    // Clearing leaves the tree object in place with an empty root, so it can take a new insert
    // straight away.
    clearTTree(db, t);
    EXPECT_EQ(0u, rootOf(t));
    insertInt(t, rows[3]);
    EXPECT_EQ(std::vector<oid_t>{rows[3]}, range(t, nullptr, 1, nullptr, 1));
    deleteTTree(db, t);
    db.commit();
    db.close();
    dbCheckReport report = dbCheckFile(dir.File("i.fdb"));
    EXPECT_TRUE(report.clean()) << report.text();
}

// Enough rows for a tree several levels deep, with many equal keys: inserts into full nodes push
// items down the edges of subtrees, and removals from inner nodes pull them up from there.
TEST_F(IndexTest, TTreeStaysOrderedAndBalancedThroughRandomInsertsAndRemovals)
{
    oid_t t = createTTree(db);
    // A fixed seed makes every run build the same tree.
    std::mt19937 rng(48);
    std::map<oid_t, std::int32_t> model;
    // After each phase the tree must hold exactly the model's rows in non-decreasing key order.
    // Five random ranges, each starting below 3000 and up to 199 wide, must return the same rows
    // the model selects.
    auto check = [&] {
        std::vector<oid_t> inOrder;
        walkTree(rootOf(t), inOrder);
        ASSERT_EQ(model.size(), inOrder.size());
        std::int32_t last = std::numeric_limits<std::int32_t>::min();
        for (oid_t r : inOrder) {
            ASSERT_EQ(1u, model.count(r));
            ASSERT_LE(last, model[r]);
            last = model[r];
        }
        for (int k = 0; k < 5; k++) {
            std::int32_t lo = std::int32_t(rng() % 3000), hi = lo + std::int32_t(rng() % 200);
            std::multiset<oid_t> expected;
            for (const auto& [r, key] : model)
                if (key >= lo && key <= hi)
                    expected.insert(r);
            std::vector<oid_t> found = range(t, &lo, 1, &hi, 1);
            ASSERT_EQ(expected, std::multiset<oid_t>(found.begin(), found.end()));
        }
    };
    for (int round = 0; round < 4; round++) {
        for (int i = 0; i < 6000; i++) {
            // Odd rounds insert keys 0, 0, 1, 1, ..., 2999, 2999 (i * 3000 / 6000 halves i) in
            // ascending order; even rounds insert random keys below 3000.
            std::int32_t key = round % 2 ? std::int32_t(i * 3000 / 6000) : std::int32_t(rng() % 3000);
            oid_t r = row(key);
            insertInt(t, r);
            model[r] = key;
        }
        ASSERT_NO_FATAL_FAILURE(check());
        // Each round removes 4000 of its 6000 new rows at random, so the tree grows by 2000 rows
        // per round.
        for (int i = 0; i < 4000 && !model.empty(); i++) {
            auto it = model.begin();
            std::advance(it, rng() % model.size());
            removeFromTTree(db, t, it->first, tpInt4, 4, nullptr, keyOffs);
            model.erase(it);
        }
        ASSERT_NO_FATAL_FAILURE(check());
        // Commits after each round, so later rounds work on a tree already in the file.
        db.commit();
    }
    db.beginTransaction(dbExclusiveLock);
    // Removing every remaining row one by one must leave no root.
    while (!model.empty()) {
        removeFromTTree(db, t, model.begin()->first, tpInt4, 4, nullptr, keyOffs);
        model.erase(model.begin());
    }
    EXPECT_EQ(0u, rootOf(t));
    db.commit();
}

// A large transaction compares with keys kept in memory (texts by their first bytes): texts that
// share long starts, end at or around the kept length, or hold bytes above 0x7f must still order
// as strcmp orders them, through inserts and removals.
TEST_F(IndexTest, TTreeOrdersTextsThatShareLongStarts)
{
    oid_t t = createTTree(db);
    const std::string stem = "abcdefghijklmnopqrstuvwxyz";
    std::mt19937 rng(4816);
    std::map<oid_t, std::string> model;
    auto insertText = [&](const std::string& text) {
        oid_t r = row(0, text);
        insertInTTree(db, t, r, tpString, 8, nullptr, stringOffs);
        model[r] = text;
    };
    auto check = [&] {
        std::vector<oid_t> inOrder;
        walkTree(rootOf(t), inOrder);
        ASSERT_EQ(model.size(), inOrder.size());
        // strcmp compares bytes as unsigned char, so texts with bytes 0x80 to 0x82 must sort after
        // the letters.
        for (std::size_t i = 1; i < inOrder.size(); i++)
            ASSERT_LE(std::strcmp(model[inOrder[i - 1]].c_str(), model[inOrder[i]].c_str()), 0)
                << model[inOrder[i - 1]] << " before " << model[inOrder[i]];
    };
    for (int i = 0; i < 3000; i++) {
        // Starts are 0 to 19 bytes of the alphabet. Three texts in four get one of a to c
        // appended, and one in five gets a byte from 0x80 to 0x82.
        std::string text = stem.substr(0, rng() % 20); // 0 to 19 shared bytes
        if (rng() % 4 != 0)
            text += char('a' + rng() % 3);
        if (rng() % 5 == 0)
            text += char(0x80 + rng() % 3);
        insertText(text);
    }
    ASSERT_NO_FATAL_FAILURE(check());
    for (int i = 0; i < 1500; i++) {
        auto it = model.begin();
        std::advance(it, rng() % model.size());
        removeFromTTree(db, t, it->first, tpString, 8, nullptr, stringOffs);
        model.erase(it);
    }
    ASSERT_NO_FATAL_FAILURE(check());
    db.commit();
    db.close();
    dbCheckReport report = dbCheckFile(dir.File("i.fdb"));
    EXPECT_TRUE(report.clean()) << report.text();
}

// Keys of every width a tree keeps in memory during a large transaction order as stored.
TEST_F(IndexTest, TTreeOrdersKeysOfEveryWidth)
{
    struct Case {
        int type, size;
    } cases[] = {{tpInt1, 1}, {tpInt2, 2}, {tpInt8, 8}, {tpReal4, 4}, {tpReal8, 8}};
    std::mt19937 rng(4817);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        // Each key type builds its own tree in its own transaction and commits it.
        db.beginTransaction(dbExclusiveLock);
        oid_t t = createTTree(db);
        std::vector<oid_t> rows;
        for (int i = 0; i < 400; i++) {
            oid_t r = row(0);
            char* at = reinterpret_cast<char*>(db.storage().getRow(r)) + keyOffs;
            if (c.type == tpReal4) {
                // Multiples of 1/8 between -125 and 124.875. These are exact in both float and
                // double, so no value is rounded.
                float f = float(std::int32_t(rng() % 2000) - 1000) / 8;
                std::memcpy(at, &f, 4);
            } else if (c.type == tpReal8) {
                double d = double(std::int32_t(rng() % 2000) - 1000) / 8;
                std::memcpy(at, &d, 8);
            } else {
                // Random bits; only the first size bytes are copied, which covers the whole range
                // of each integer width.
                std::uint64_t bits = (std::uint64_t(rng()) << 32) | rng();
                std::memcpy(at, &bits, std::size_t(c.size));
            }
            insertInTTree(db, t, r, c.type, c.size, nullptr, keyOffs);
            rows.push_back(r);
        }
        // Removes the 200 most recently inserted rows, and the remaining 200 must still be
        // ordered.
        for (int i = 0; i < 200; i++) {
            removeFromTTree(db, t, rows.back(), c.type, c.size, nullptr, keyOffs);
            rows.pop_back();
        }
        std::vector<oid_t> inOrder;
        walkTree(rootOf(t), inOrder);
        ASSERT_EQ(rows.size(), inOrder.size());
        auto keyOf = [&](oid_t r) { return reinterpret_cast<const char*>(db.storage().getRow(r)) + keyOffs; };
        for (std::size_t i = 1; i < inOrder.size(); i++)
            ASSERT_LE(dbCompareKeys(keyOf(inOrder[i - 1]), keyOf(inOrder[i]), c.type, c.size, nullptr), 0);
        db.commit();
    }
}

// A transaction that moves every row to a new key and is rolled back, or whose rows another
// database object then changes, leaves nothing behind: the next transaction compares with the
// rows' keys as they are.
TEST_F(IndexTest, TTreeKeysOfEndedTransactionsAreNotReused)
{
    oid_t t = createTTree(db);
    std::vector<oid_t> rows;
    for (int i = 0; i < 300; i++) {
        rows.push_back(row(i));
        insertInt(t, rows.back());
    }
    db.commit();
    // Each row is removed under its current key before being rewritten, so the removal must find
    // the row by the key it holds now. With sign 1, even rows get -(1000 + i) and odd rows 1000 +
    // i; sign -1 reverses that.
    auto moveKeys = [&](dbDatabase& d, int sign) {
        d.beginTransaction(dbExclusiveLock);
        for (int i = 0; i < 300; i++) {
            removeFromTTree(d, t, rows[i], tpInt4, 4, nullptr, keyOffs);
            std::int32_t key = sign * (1000 + i) * (i % 2 ? 1 : -1);
            std::memcpy(reinterpret_cast<char*>(d.storage().getWritableRow(rows[i])) + keyOffs, &key, 4);
            insertInTTree(d, t, rows[i], tpInt4, 4, nullptr, keyOffs);
        }
    };
    auto keysInOrder = [&] {
        // Reads the tree in a shared transaction and returns the keys the rows hold, in tree
        // order.
        db.beginTransaction(dbSharedLock);
        std::vector<oid_t> inOrder;
        walkTree(rootOf(t), inOrder);
        std::vector<std::int32_t> keys;
        for (oid_t r : inOrder) {
            std::int32_t key;
            std::memcpy(&key, reinterpret_cast<char*>(db.storage().getRow(r)) + keyOffs, 4);
            keys.push_back(key);
        }
        db.commit();
        return keys;
    };

    moveKeys(db, 1);
    // After the rollback the rows hold their original keys 0 to 299 again, and the tree must order
    // them as such.
    db.rollback();
    std::vector<std::int32_t> keys = keysInOrder();
    EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end()));

    // A second database object on the same file commits between two of db's transactions, so db
    // must compare against the rows that other wrote.
    dbDatabase other;
    ASSERT_TRUE(other.open(dir.File("i").c_str(), dir.File("i.fdb").c_str()));
    moveKeys(db, -1);
    db.commit();
    moveKeys(other, 1);
    other.commit();
    other.close();
    moveKeys(db, -1);
    db.commit();
    keys = keysInOrder();
    EXPECT_EQ(300u, keys.size());
    EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end()));

    db.beginTransaction(dbExclusiveLock);
    for (oid_t r : rows)
        removeFromTTree(db, t, r, tpInt4, 4, nullptr, keyOffs);
    // Every row, removed under its current key, must leave the tree empty.
    EXPECT_EQ(0u, rootOf(t));
    db.commit();
}

TEST_F(IndexTest, CyclesInStoredIndicesAreErrorsNotHangs)
{
    oid_t t = createTTree(db);
    // 300 rows with keys 0 to 9, enough for the root to have children.
    for (int i = 0; i < 300; i++)
        insertInt(t, row(i % 10));
    oid_t h = createHashTable(db, 0);
    oid_t a = row(1), b = row(1);
    insertInHashTable(db, h, a, tpInt4, 4, keyOffs, 0);
    insertInHashTable(db, h, b, tpInt4, 4, keyOffs, 0);
    db.commit();

    db.beginTransaction(dbExclusiveLock);
    dbTtreeNode* root = reinterpret_cast<dbTtreeNode*>(db.storage().putObject(rootOf(t)));
    // All stored keys are at least 0, so a search for keys up to -1 and an insert of -5 both keep
    // going left, into the root again.
    root->left = rootOf(t); // the root is its own left subtree
    std::int32_t k = -1;
    EXPECT_THROW(range(t, nullptr, 1, &k, 1), dbException);
    EXPECT_THROW(insertInt(t, row(-5)), dbException);

    // The bucket's second item points back to the first.
    auto* header = reinterpret_cast<dbHashTableHeader*>(db.storage().getObject(h));
    std::int32_t one = 1;
    // The bucket of key 1: its head page is header->page + b1 / 1024 and its slot is b1 % 1024.
    std::uint32_t b1 = dbHashKey(&one, 4, tpInt4, dbHashFunctionOf(*db.storage().getHeader())) % header->size;
    oid_t head = reinterpret_cast<oid_t*>(db.storage().getObject(header->page + b1 / 1024))[b1 % 1024];
    oid_t second = reinterpret_cast<dbHashTableItem*>(db.storage().getObject(head))->next;
    reinterpret_cast<dbHashTableItem*>(db.storage().putObject(second))->next = head;
    EXPECT_THROW(findInt(h, 1), dbException);
    // The rollback drops both corruptions, so the file is left as it was committed.
    db.rollback();
}

} // namespace
