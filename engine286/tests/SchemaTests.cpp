/*
 * Tests how opening a file with table descriptors reconciles the stored table definitions with the
 * application's field descriptors. Depending on the change, rows are converted, indices are kept,
 * rebuilt or added, or the open is refused with a DatabaseOpenError report. Most tests store rows
 * with one descriptor chain for table "Conv" (V1 to V4), close the file, reopen it with another
 * chain and check the row contents, the index handles, the reported errors and the file itself,
 * through dbCheckFile or a byte comparison. Further tests cover widened array elements, a second
 * opener of the same file, a stored row that overruns itself and a descriptor bound to no fixed
 * database.
 */
#include "RecordSupport.h"

#include "engine286/Checker.h"
#include "engine286/Storage.h"
#include "platform/testing/FileContents.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>

namespace {

// One table, "Conv", described differently by successive versions of the application.
struct V1 {
    std::int32_t a;
    std::int32_t b;
    const char* s;
};
// Field chain for V1: a gets a hash table, b a T-tree (INDEXED) and s no index; each descriptor
// carries its name, its offset in V1 and its size in the application.
dbFieldDescriptor* describeV1()
{
    return describeInt4Field(new dbFieldDescriptor("a", offsetof(V1, a), 4, HASHED))
        ->chain(describeInt4Field(new dbFieldDescriptor("b", offsetof(V1, b), 4, INDEXED)))
        ->chain(describeStringField(new dbFieldDescriptor("s", offsetof(V1, s), sizeof(char*), 0)));
}

// b becomes a real, a bool and a string are added, s moves behind them.
struct V2 {
    std::int32_t a;
    double b;
    bool added;
    const char* text;
    const char* s;
};
// b keeps INDEXED but becomes an 8-byte real, so its stored integer T-tree cannot be reused; added
// and text have no stored counterpart and must come back empty after conversion.
dbFieldDescriptor* describeV2()
{
    return describeInt4Field(new dbFieldDescriptor("a", offsetof(V2, a), 4, HASHED))
        ->chain(describeReal8Field(new dbFieldDescriptor("b", offsetof(V2, b), 8, INDEXED)))
        ->chain(describeBoolField(new dbFieldDescriptor("added", offsetof(V2, added), 1, 0)))
        ->chain(describeStringField(new dbFieldDescriptor("text", offsetof(V2, text), sizeof(char*), 0)))
        ->chain(describeStringField(new dbFieldDescriptor("s", offsetof(V2, s), sizeof(char*), 0)));
}

// b becomes a string: not convertible.
struct V3 {
    std::int32_t a;
    const char* b;
    const char* s;
};
// b turns from int4 into a string and loses its index; with stored rows the open is refused, while
// an empty table accepts the change.
dbFieldDescriptor* describeV3()
{
    return describeInt4Field(new dbFieldDescriptor("a", offsetof(V3, a), 4, HASHED))
        ->chain(describeStringField(new dbFieldDescriptor("b", offsetof(V3, b), sizeof(char*), 0)))
        ->chain(describeStringField(new dbFieldDescriptor("s", offsetof(V3, s), sizeof(char*), 0)));
}

// b is gone.
struct V4 {
    std::int32_t a;
    const char* s;
};
// Dropping b is accepted only when allowFieldRemoval(true) was set or the table has no rows.
dbFieldDescriptor* describeV4()
{
    return describeInt4Field(new dbFieldDescriptor("a", offsetof(V4, a), 4, HASHED))
        ->chain(describeStringField(new dbFieldDescriptor("s", offsetof(V4, s), sizeof(char*), 0)));
}

// Reported errors are cleared before each test, so reported() and reportedErrors() see only that
// test's reports; dir is a fresh folder, and name() and path() are the two files handed to
// openWithSchema.
class SchemaTest : public ::testing::Test {
protected:
    void SetUp() override { reportedErrors().clear(); }
    std::string path() const { return dir.File("s.fdb"); }
    std::string name() const { return dir.File("s"); }

    // Stores rows a = i, b = -i * 3 + 1, s = "row<i>" with version 1.
    void storeV1Rows(int n)
    {
        // The database and descriptor are local, so the descriptor is bound to this database only
        // and the file is closed on return. With n = 3 the rows are (0, 1, "row0"), (1, -2,
        // "row1") and (2, -5, "row2").
        dbDatabase db;
        dbTableDescriptor conv("Conv", &db, sizeof(V1), describeV1);
        ASSERT_TRUE(openWithSchema(db, name(), path()));
        for (int i = 0; i < n; i++) {
            std::string s = "row" + std::to_string(i);
            V1 r{i, -i * 3 + 1, s.c_str()};
            dbInsertRecord(db, &conv, &r);
        }
        db.commit();
        closeWithSchema(db);
    }

    void expectCleanFile()
    {
        // Checks the closed file on disk; report.text() is printed only when errors were found.
        dbCheckReport report = dbCheckFile(path());
        EXPECT_TRUE(report.errors.empty()) << report.text();
    }

    TempDir dir;
};

TEST_F(SchemaTest, ReopeningWithTheSameDescriptorsChangesNothing)
{
    storeV1Rows(10);
    // A byte snapshot of the whole file, so the reopen can be shown to have written nothing at
    // all.
    std::string before = uitest::ReadWholeFile(path());
    {
        dbDatabase db;
        dbTableDescriptor conv("Conv", &db, sizeof(V1), describeV1);
        ASSERT_TRUE(openWithSchema(db, name(), path()));
        // Nonzero handles show that the descriptor was bound to the stored table and took over its
        // stored hash table and T-tree; closing resets tableId to 0.
        EXPECT_NE(0u, conv.tableId);
        EXPECT_NE(0u, conv.findField("a")->hashTable);
        EXPECT_NE(0u, conv.findField("b")->tTree);
        closeWithSchema(db);
        EXPECT_EQ(0u, conv.tableId);
    }
    EXPECT_EQ(before, uitest::ReadWholeFile(path()));
}

TEST_F(SchemaTest, ChangedFieldsConvertEveryRowAndKeepTheIndicesWorking)
{
    storeV1Rows(50);
    dbDatabase db;
    dbTableDescriptor conv("Conv", &db, sizeof(V2), describeV2);
    ASSERT_TRUE(openWithSchema(db, name(), path()));
    // Rows are read straight from storage in this test, so a read transaction is opened first.
    db.beginTransaction(dbSharedLock);
    std::vector<oid_t> rows = tableRows(db, &conv);
    ASSERT_EQ(50u, rows.size());
    for (std::size_t i = 0; i < rows.size(); i++) {
        // Zero-initialised, so any field that unpacking does not set stays false or null.
        V2 r{};
        dbUnpackRecord(&conv, &r, db.storage().getRow(rows[i]));
        EXPECT_EQ(int(i), r.a);
        // The stored int becomes a real of the same value: i = 4 was stored as -11 and reads back
        // as -11.0.
        EXPECT_EQ(-double(i) * 3 + 1, r.b);
        EXPECT_FALSE(r.added);
        EXPECT_STREQ("", r.text);
        EXPECT_EQ("row" + std::to_string(i), r.s);
    }
    // The hash index on a (type kept) was taken over; the T-tree on b (type changed) was rebuilt
    // for the real values.
    std::int32_t seven = 7;
    EXPECT_EQ(std::vector<oid_t>{rows[7]}, hashFind(db, conv.findField("a"), &seven));
    // b = 1 - 3i falls as i rises, so the ascending T-tree order is the row order reversed:
    // rows[49] (b = -146) comes first and rows[0] (b = 1) comes last.
    std::vector<oid_t> order = treeOrder(db, conv.findField("b"));
    std::vector<oid_t> reversed(rows.rbegin(), rows.rend());
    EXPECT_EQ(reversed, order);
    double low = -20, high = 1;
    // b = 1 - 3i lies in [-20, 1] from i = 0 (b = 1) to i = 7 (b = -20); i = 8 gives -23, which is
    // outside the range.
    EXPECT_EQ(8u, treeRange(db, conv.findField("b"), &low, 1, &high, 1).size()); // i = 0..7
    closeWithSchema(db);
    expectCleanFile();
}

TEST_F(SchemaTest, AnIncompatibleChangeFailsTheOpenAndLeavesTheFileAlone)
{
    storeV1Rows(5);
    // Snapshot taken before the refused open, to compare against the file afterwards.
    std::string before = uitest::ReadWholeFile(path());
    dbDatabase db;
    dbTableDescriptor conv("Conv", &db, sizeof(V3), describeV3);
    EXPECT_FALSE(openWithSchema(db, name(), path()));
    EXPECT_TRUE(reported(DatabaseOpenError, "Incompatible class definition in application"));
    // The descriptor stays unbound after the refused open; dbUnbindTables is then called before
    // the database goes out of scope.
    EXPECT_EQ(0u, conv.tableId);
    dbUnbindTables(db);
    expectCleanFile();
    // Only the header's dirty flag may differ: nothing of the failed load is committed.
    std::string after = uitest::ReadWholeFile(path());
    // Everything past sizeof(dbHeader) must match byte for byte, so that any change made by the
    // failed conversion would show.
    ASSERT_EQ(before.size(), after.size());
    EXPECT_EQ(0, std::memcmp(before.data() + sizeof(dbHeader), after.data() + sizeof(dbHeader),
                             before.size() - sizeof(dbHeader)));
}

// Removing b is refused first without permission, then accepted with it on the same three rows.
TEST_F(SchemaTest, RemovingAFieldNeedsPermissionOnlyWhenTheTableHasRows)
{
    storeV1Rows(3);
    {
        dbDatabase db;
        dbTableDescriptor conv("Conv", &db, sizeof(V4), describeV4);
        EXPECT_FALSE(openWithSchema(db, name(), path()));
        EXPECT_TRUE(reported(DatabaseOpenError, "Incompatible class definition in application"));
        dbUnbindTables(db);
    }
    {
        dbDatabase db;
        // Permission is set before the descriptor is built and before the open that converts the
        // rows.
        db.allowFieldRemoval(true);
        dbTableDescriptor conv("Conv", &db, sizeof(V4), describeV4);
        ASSERT_TRUE(openWithSchema(db, name(), path()));
        db.beginTransaction(dbSharedLock);
        std::vector<oid_t> rows = tableRows(db, &conv);
        ASSERT_EQ(3u, rows.size());
        V4 r{};
        dbUnpackRecord(&conv, &r, db.storage().getRow(rows[2]));
        // The row keeps a and s after b is dropped: row 2 still reads a = 2 and s = "row2".
        EXPECT_EQ(2, r.a);
        EXPECT_STREQ("row2", r.s);
        closeWithSchema(db);
    }
    expectCleanFile();

    // An empty table takes any change.
    TempDir other;
    {
        dbDatabase db;
        dbTableDescriptor conv("Conv", &db, sizeof(V1), describeV1);
        ASSERT_TRUE(openWithSchema(db, other.File("e"), other.File("e.fdb")));
        closeWithSchema(db);
    }
    {
        dbDatabase db;
        dbTableDescriptor conv("Conv", &db, sizeof(V3), describeV3);
        ASSERT_TRUE(openWithSchema(db, other.File("e"), other.File("e.fdb")));
        EXPECT_EQ(tpString, conv.findField("b")->type);
        closeWithSchema(db);
    }
}

// The same V1 rows, reopened with s now HASHED | INDEXED: both indices must be built over the 40
// stored rows.
TEST_F(SchemaTest, AnIndexFlagAddedLaterBuildsTheIndexOverTheStoredRows)
{
    storeV1Rows(40);
    dbDatabase db;
    dbTableDescriptor conv("Conv", &db, sizeof(V1), [] {
        return describeInt4Field(new dbFieldDescriptor("a", offsetof(V1, a), 4, HASHED))
            ->chain(describeInt4Field(new dbFieldDescriptor("b", offsetof(V1, b), 4, INDEXED)))
            ->chain(describeStringField(
                new dbFieldDescriptor("s", offsetof(V1, s), sizeof(char*), HASHED | INDEXED)));
    });
    ASSERT_TRUE(openWithSchema(db, name(), path()));
    dbFieldDescriptor* s = conv.findField("s");
    ASSERT_NE(0u, s->hashTable);
    ASSERT_NE(0u, s->tTree);
    db.beginTransaction(dbSharedLock);
    std::vector<oid_t> rows = tableRows(db, &conv);
    // The hash on s finds the row whose stored text is "row31", which is rows[31].
    EXPECT_EQ(std::vector<oid_t>{rows[31]}, hashFind(db, s, "row31"));
    EXPECT_EQ(40u, treeOrder(db, s).size());
    closeWithSchema(db);
    expectCleanFile();

    // Reopened by the first version, which declares no index on s: the stored T-tree makes the
    // field indexed again (and is kept up to date); the hash table is not kept beside it.
    dbDatabase again;
    // The insert below shows that the tree is maintained: a range lookup of "new" finds only the
    // new row, and the tree now holds 41 entries.
    dbTableDescriptor v1("Conv", &again, sizeof(V1), describeV1);
    ASSERT_TRUE(openWithSchema(again, name(), path()));
    dbFieldDescriptor* s1 = v1.findField("s");
    EXPECT_TRUE(s1->indexType & INDEXED);
    EXPECT_EQ(0u, s1->hashTable);
    V1 r{100, 0, "new"};
    oid_t added = dbInsertRecord(again, &v1, &r);
    const char* key = "new";
    EXPECT_EQ(std::vector<oid_t>{added}, treeRange(again, s1, key, 1, key, 1));
    EXPECT_EQ(41u, treeOrder(again, s1).size());
    closeWithSchema(again);
}

// Stored definitions that do not make sense fail the open with a report.
TEST_F(SchemaTest, CorruptDefinitionsAndIndexHandlesFailTheOpen)
{
    // Each kind of damage is written into the stored definition of Conv in a fresh folder,
    // committed, and then must make the next open fail.
    enum Damage {
        FieldNameOutside,
        BadTypeCode,
        FieldsPastTheRow,
        HashHandleOutside,
        HashHandleOfARow,
        TreeHandleWrongKind
    };
    for (Damage damage : {FieldNameOutside, BadTypeCode, FieldsPastTheRow, HashHandleOutside,
                          HashHandleOfARow, TreeHandleWrongKind}) {
        TempDir d;
        oid_t tableId = 0, someRow = 0, hashTable = 0;
        {
            dbDatabase db;
            dbTableDescriptor conv("Conv", &db, sizeof(V1), describeV1);
            ASSERT_TRUE(openWithSchema(db, d.File("c"), d.File("c.fdb")));
            V1 r{1, 2, "x"};
            someRow = dbInsertRecord(db, &conv, &r);
            tableId = conv.tableId;
            hashTable = conv.findField("a")->hashTable;
            db.beginTransaction(dbExclusiveLock);
            // The table definition is itself a row; its field array lies at fields.offs bytes from
            // the start of that row, and the writable row is reached under the exclusive lock
            // taken just above.
            auto* t = static_cast<dbTable*>(db.storage().getWritableRow(tableId));
            auto* fields = reinterpret_cast<dbField*>(reinterpret_cast<char*>(t) + t->fields.offs);
            switch (damage) {
            case FieldNameOutside:
                fields[1].name.offs = 100000;
                break;
            case BadTypeCode:
                fields[2].type = 15;
                break;
            case FieldsPastTheRow:
                // A field count far beyond the stored fields, so the field array would run past
                // the end of the definition row.
                t->fields.size = 1000;
                break;
            case HashHandleOutside:
                fields[0].hashTable = 0x7FFFFF00u;
                break;
            case HashHandleOfARow:
                // A handle that names an ordinary data row where a hash table is expected.
                fields[0].hashTable = someRow;
                break;
            case TreeHandleWrongKind:
                // The handle of a's hash table, given where a T-tree is expected.
                fields[1].tTree = hashTable;
                break;
            }
            db.commit();
            closeWithSchema(db);
        }
        // Cleared so that only the reopen's reports are checked, and every one of them must be a
        // DatabaseOpenError.
        reportedErrors().clear();
        dbDatabase db;
        dbTableDescriptor conv("Conv", &db, sizeof(V1), describeV1);
        // Streaming damage prints the case number, so a failure names the damage that was not
        // caught.
        EXPECT_FALSE(openWithSchema(db, d.File("c"), d.File("c.fdb"))) << damage;
        EXPECT_FALSE(reportedErrors().empty()) << damage;
        for (const ReportedError& e : reportedErrors())
            EXPECT_EQ(DatabaseOpenError, e.errorClass) << e.message;
        dbUnbindTables(db);
    }
}

// The file already holds Conv, so only Extra is new, and adding its definition needs write access.
TEST_F(SchemaTest, ANewTableCannotBeAddedInReadOnlyAccess)
{
    storeV1Rows(1);
    dbDatabase db(dbReadOnly);
    dbTableDescriptor conv("Conv", &db, sizeof(V1), describeV1);
    dbTableDescriptor extra("Extra", &db, sizeof(V1), describeV1);
    EXPECT_FALSE(openWithSchema(db, name(), path()));
    EXPECT_TRUE(reported(DatabaseOpenError, "New table definition can not be added to read only database"));
    dbUnbindTables(db);
}

} // namespace

namespace {

// The array is the only member, at offset 0, which matches the offset given in both descriptors.
struct Bytes {
    dbAnyArray values;
};

// Frees the previous buffer only when the array owns it (allocated nonzero), then points at the
// given data without owning it. With null data and a nonzero count it allocates count int32 values
// and records ownership in allocated; with null data and zero count, data stays null.
void int4ArrayAllocator(dbAnyArray* array, void* data, std::size_t count)
{
    delete[] static_cast<std::int32_t*>(array->allocated ? array->data : nullptr);
    array->data = data;
    array->nElems = count;
    array->allocated = 0;
    if (!data && count) {
        array->data = new std::int32_t[count];
        array->allocated = count;
    }
}

// Stored as 1-byte elements, reopened as 4-byte elements: each value, including the limits 127 and
// -128, must keep its sign once widened.
TEST(SchemaArrayTest, ArrayElementsThatGrowAreConvertedIntoRoomOfTheirNewSize)
{
    TempDir dir;
    {
        dbDatabase db;
        dbTableDescriptor t("Bytes", &db, sizeof(Bytes), [] {
            return describeInt1ArrayField(new dbFieldDescriptor("values", 0, sizeof(dbAnyArray), 0));
        });
        ASSERT_TRUE(openWithSchema(db, dir.File("a"), dir.File("a.fdb")));
        signed char v[] = {1, -2, 127, -128, 5, 6, 7};
        Bytes b{{7, v, 0}};
        dbInsertRecord(db, &t, &b);
        db.commit();
        closeWithSchema(db);
    }
    dbDatabase db;
    dbTableDescriptor t("Bytes", &db, sizeof(Bytes), [] {
        // The element descriptor gets its 4-byte application size before describeInt4Field, and
        // int4ArrayAllocator gives it room of that size.
        auto* element = new dbFieldDescriptor("[]");
        element->appSize = 4;
        describeInt4Field(element);
        return describeArrayField(new dbFieldDescriptor("values", 0, sizeof(dbAnyArray), 0), element,
                                  int4ArrayAllocator);
    });
    ASSERT_TRUE(openWithSchema(db, dir.File("a"), dir.File("a.fdb")));
    db.beginTransaction(dbSharedLock);
    std::vector<oid_t> rows = tableRows(db, &t);
    ASSERT_EQ(1u, rows.size());
    Bytes b{};
    dbUnpackRecord(&t, &b, db.storage().getRow(rows[0]));
    ASSERT_EQ(7u, b.values.nElems);
    const auto* got = static_cast<const std::int32_t*>(b.values.data);
    EXPECT_EQ((std::vector<std::int32_t>{1, -2, 127, -128, 5, 6, 7}),
              std::vector<std::int32_t>(got, got + 7));
    closeWithSchema(db);
    dbCheckReport report = dbCheckFile(dir.File("a.fdb"));
    EXPECT_TRUE(report.errors.empty()) << report.text();
}

} // namespace

namespace {

// Three database objects open one file at the same time: first creates and fills Conv, second
// binds the same table and hash handle with identical descriptors, and third's V2 would need a
// conversion while others have the file open, so it is refused.
TEST(SchemaSecondOpenerTest, OnlyTheFirstOpenerMayConvertAndOthersBindOrAreRefused)
{
    TempDir dir;
    dbDatabase first, second, third;
    dbTableDescriptor conv1("Conv", &first, sizeof(V1), describeV1);
    dbTableDescriptor conv2("Conv", &second, sizeof(V1), describeV1);
    dbTableDescriptor conv3("Conv", &third, sizeof(V2), describeV2);
    reportedErrors().clear();
    ASSERT_TRUE(openWithSchema(first, dir.File("m"), dir.File("m.fdb")));
    V1 r{1, 2, "x"};
    dbInsertRecord(first, &conv1, &r);
    first.commit();
    ASSERT_TRUE(openWithSchema(second, dir.File("m"), dir.File("m.fdb")));
    EXPECT_EQ(conv1.tableId, conv2.tableId);
    EXPECT_EQ(conv1.findField("a")->hashTable, conv2.findField("a")->hashTable);
    EXPECT_FALSE(openWithSchema(third, dir.File("m"), dir.File("m.fdb")));
    EXPECT_TRUE(reported(DatabaseOpenError, "Incompatible class definition in application"));
    third.unbindTables();
    // second is closed before first, which created the file.
    closeWithSchema(second);
    closeWithSchema(first);
}

} // namespace

namespace {

// A stored row whose string offset for s points far outside the row; converting to V2 must read s
// and report the row as corrupted instead of copying from the bad offset.
TEST(SchemaHostileRowTest, AStoredRowThatOverrunsItselfFailsTheConversionWithAReport)
{
    TempDir dir;
    {
        dbDatabase db;
        dbTableDescriptor conv("Conv", &db, sizeof(V1), describeV1);
        ASSERT_TRUE(openWithSchema(db, dir.File("h"), dir.File("h.fdb")));
        V1 r{1, 2, "text"};
        oid_t oid = dbInsertRecord(db, &conv, &r);
        char* row = reinterpret_cast<char*>(db.storage().getWritableRow(oid));
        // dbsOffs is where s's varying header lies in the stored row; only its offset is
        // overwritten.
        reinterpret_cast<dbVarying*>(row + conv.findField("s")->dbsOffs)->offs = 0xFFFFFF00u;
        db.commit();
        closeWithSchema(db);
    }
    reportedErrors().clear();
    dbDatabase db;
    dbTableDescriptor conv("Conv", &db, sizeof(V2), describeV2);
    EXPECT_FALSE(openWithSchema(db, dir.File("h"), dir.File("h.fdb")));
    EXPECT_TRUE(reported(DatabaseOpenError, "Database file was corrupted: Row is corrupted"));
    db.unbindTables();
}

} // namespace

namespace {

// A descriptor created with no database binds to whichever database opens next; after a plain
// close it is free again, and shared.db then follows the second database.
TEST(SchemaSharedDescriptorTest, ADescriptorOfNoFixedDatabaseIsFreeForTheNextDatabaseAfterClose)
{
    TempDir dir;
    dbTableDescriptor shared("Conv", nullptr, sizeof(V1), describeV1);
    reportedErrors().clear();
    {
        dbDatabase first;
        ASSERT_TRUE(openWithSchema(first, dir.File("one"), dir.File("one.fdb")));
        EXPECT_EQ(shared.db, &first);
        first.close(); // a plain close, as the application does
    }
    dbDatabase second;
    ASSERT_TRUE(openWithSchema(second, dir.File("two"), dir.File("two.fdb")));
    EXPECT_EQ(shared.db, &second);
    EXPECT_NE(shared.tableId, 0u);
    V1 r{7, 8, "moved"};
    dbInsertRecord(second, &shared, &r);
    second.commit();
    closeWithSchema(second);
}

} // namespace
