// Files of format 2.86 hash their index keys with the polynomial hash; they keep opening and
// working with it, while new files use the mixed hash. data/legacy-hash.fdb was written by the
// engine of 2.86 (data/make-legacy-hash-fixture.sh, which also describes its rows).
#include "RecordSupport.h"

#include "engine286/Checker.h"
#include "engine286/Storage.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <string>

namespace {

struct LegacyEntry {
    std::int32_t id;
    const char* name;
    double score;
    std::int32_t group;
};

dbFieldDescriptor* describeLegacyEntry()
{
    return describeInt4Field(new dbFieldDescriptor("id", offsetof(LegacyEntry, id), 4, HASHED))
        ->chain(describeStringField(
            new dbFieldDescriptor("name", offsetof(LegacyEntry, name), sizeof(char*), HASHED)))
        ->chain(describeReal8Field(new dbFieldDescriptor("score", offsetof(LegacyEntry, score), 8, HASHED)))
        ->chain(describeInt4Field(new dbFieldDescriptor("group", offsetof(LegacyEntry, group), 4, INDEXED)));
}

class LegacyHashTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        if (db.isOpen())
            closeWithSchema(db);
    }
    std::string path() const { return dir.File("entries.fdb"); }
    void open() { ASSERT_TRUE(openWithSchema(db, dir.File("entries"), path())); }
    void close()
    {
        db.commit();
        closeWithSchema(db);
        dbCheckReport report = dbCheckFile(path()); // checks every item's hash with the file's function
        EXPECT_TRUE(report.clean()) << report.text();
    }
    dbFieldDescriptor* field(const char* n) { return table.findField(n); }

    void insert(int from, int to)
    {
        for (int n = from; n < to; n++) {
            std::string text = "entry-" + std::to_string(n);
            LegacyEntry e{n, text.c_str(), n / 2.0, n % 7};
            dbInsertRecord(db, &table, &e);
        }
    }
    // The rows whose id is found; each id found must be in a row holding it, under every index.
    std::size_t found(int from, int to)
    {
        db.beginTransaction(dbSharedLock);
        std::size_t count = 0;
        for (int n = from; n < to; n++) {
            std::vector<oid_t> byId = hashFind(db, field("id"), &n);
            std::string text = "entry-" + std::to_string(n);
            std::vector<oid_t> byName = hashFind(db, field("name"), text.c_str());
            EXPECT_EQ(byId, byName) << n;
            if (byId.size() != 1)
                continue;
            LegacyEntry e{};
            dbUnpackRecord(&table, &e, db.storage().getRow(byId[0]));
            EXPECT_EQ(n, e.id);
            EXPECT_EQ(text, e.name);
            const double score = n / 2.0;
            std::vector<oid_t> byScore = hashFind(db, field("score"), &score);
            EXPECT_NE(byScore.end(), std::find(byScore.begin(), byScore.end(), byId[0])) << n;
            count++;
        }
        db.commit();
        return count;
    }
    double probesPerLookup(int from, int to)
    {
        db.beginTransaction(dbSharedLock);
        long probes = 0;
        for (int n = from; n < to; n++) {
            dbSearchContext sc = searchFor(field("id"));
            sc.firstKey = &n;
            Collected c;
            c.attach(sc);
            findInHashTable(db, field("id")->hashTable, sc);
            probes += sc.probes;
        }
        db.commit();
        return double(probes) / (to - from);
    }
    int minorVersion()
    {
        db.beginTransaction(dbSharedLock);
        int v = db.storage().getHeader()->minorVersion;
        db.commit();
        return v;
    }

    TempDir dir;
    dbDatabase db;
    dbTableDescriptor table{"LegacyEntry", &db, sizeof(LegacyEntry), describeLegacyEntry};
};

TEST_F(LegacyHashTest, AFileOfThePolynomialHashKeepsItThroughChangesGrowthAndReopening)
{
    // The function the fixture's items hold: "Aa" and "BB" collide under it, not under the new one.
    ASSERT_EQ(dbHashKey("Aa", 2, tpString, dbPolynomialHash), dbHashKey("BB", 2, tpString, dbPolynomialHash));
    ASSERT_NE(dbHashKey("Aa", 2, tpString, dbMixedHash), dbHashKey("BB", 2, tpString, dbMixedHash));
    std::filesystem::copy_file(std::string(DRAWMERE_TEST_DATA) + "/legacy-hash.fdb", path());
    EXPECT_TRUE(dbCheckFile(path()).clean());
    open();
    EXPECT_EQ(86, minorVersion());
    EXPECT_EQ(900u, found(0, 1000));
    db.beginTransaction(dbSharedLock);
    const double zero = 0.0; // row 0 holds -0.0
    EXPECT_EQ(1u, hashFind(db, field("score"), &zero).size());
    db.commit();

    // 17,000 more rows: the id index grows past its 16,383 buckets.
    db.beginTransaction(dbExclusiveLock);
    insert(1000, 18000);
    db.commit();
    db.beginTransaction(dbExclusiveLock);
    for (int n = 0; n < 100; n++)
        dbRemoveRecord(db, &table, hashFind(db, field("id"), &n).at(0));
    close();
    open();
    EXPECT_EQ(86, minorVersion());
    EXPECT_EQ(0u, found(0, 100));
    EXPECT_EQ(800u, found(100, 1000));
    EXPECT_EQ(17000u, found(1000, 18000));
}

TEST_F(LegacyHashTest, ANewFileGivesConsecutiveIntegerKeysShortChains)
{
    open();
    EXPECT_EQ(dbMinorVersion, minorVersion());
    db.beginTransaction(dbExclusiveLock);
    insert(0, 20000);
    close();
    open();
    EXPECT_EQ(20000u, found(0, 20000));
    // Load factor 0.61 after growth: a lookup walks 1.6 items on average (19 with the polynomial).
    EXPECT_LT(probesPerLookup(0, 20000), 2.0);
}

} // namespace
