// A read-write commit leaves its old committed index array (the next working array) without the
// entries it changed; the next writer of any database object copies them before its first change,
// readers meanwhile read the committed array, and the last user brings the array up to date
// before it marks the file clean.
#include "TestSupport.h"

#include "engine286/Checker.h"

#include <gtest/gtest.h>

namespace {

int refreshesDone = 0;

void countRefreshes(const char* point)
{
    if (std::string(point) == "refresh.done")
        refreshesDone++;
}

class RefreshHandOverTest : public ::testing::Test {
protected:
    TempDir dir;
    std::string path = dir.File("handover.fdb");
    std::string name = dir.File("handover");

    void expectCleanFile()
    {
        dbCheckReport report = dbCheckFile(path);
        EXPECT_TRUE(report.clean() && !report.dirty) << report.text();
    }

    std::vector<std::string> texts(dbDatabase& db)
    {
        db.beginTransaction(dbSharedLock);
        std::vector<std::string> out = tableTexts(db, findTable(db, "T"));
        db.commit();
        return out;
    }

    std::vector<oid_t> rows(dbDatabase& db)
    {
        db.beginTransaction(dbSharedLock);
        std::vector<oid_t> out;
        for (oid_t r = db.getTable(findTable(db, "T"))->firstRow; r != 0; r = db.getRow(r)->next)
            out.push_back(r);
        db.commit();
        return out;
    }
};

// Two read-write objects take turns: each commit's changes reach the other object's reads and
// survive its next commit, whichever object commits next.
TEST_F(RefreshHandOverTest, WritersOfTwoObjectsTakingTurnsKeepEveryChange)
{
    dbDatabase first, second;
    ASSERT_TRUE(first.open(name.c_str(), path.c_str()));
    ASSERT_TRUE(second.open(name.c_str(), path.c_str()));
    oid_t t = createTable(first, "T");
    std::vector<std::string> model;
    for (int i = 0; i < 30; i++) {
        model.push_back("row " + std::to_string(i));
        insertText(first, t, model.back());
    }
    first.commit();
    EXPECT_EQ(model, texts(second));

    dbDatabase* objects[] = {&second, &first, &second, &second, &first};
    for (int round = 0; round < 5; round++) {
        SCOPED_TRACE(round);
        dbDatabase& db = *objects[round];
        std::vector<oid_t> ids = rows(db);
        const std::size_t changed = std::size_t(round * 7) % ids.size();
        model[changed] = "changed in round " + std::to_string(round);
        updateText(db, ids[changed], model[changed]);
        model.push_back("added in round " + std::to_string(round));
        insertText(db, findTable(db, "T"), model.back()); // inside the transaction updateText began
        db.commit();
        EXPECT_EQ(model, texts(first));
        EXPECT_EQ(model, texts(second));
    }
    first.close();
    second.close();
    expectCleanFile();
    dbDatabase again;
    ASSERT_TRUE(again.open(name.c_str(), path.c_str()));
    EXPECT_EQ(model, texts(again));
    again.close();
}

// The read-write object closes while a concurrent reader keeps the database open, so the file
// is not closed clean and the refresh stays due; a concurrent-update object then opens and its
// first transaction makes it (under the write lock, as readers may be reading).
TEST_F(RefreshHandOverTest, AMutatorTakesOverTheRefreshAReadWriteCommitLeft)
{
    std::vector<std::string> model;
    dbDatabase reader(dbConcurrentRead);
    {
        dbDatabase writer;
        ASSERT_TRUE(writer.open(name.c_str(), path.c_str()));
        ASSERT_TRUE(reader.open(name.c_str(), path.c_str()));
        oid_t t = createTable(writer, "T");
        for (int i = 0; i < 20; i++) {
            model.push_back("row " + std::to_string(i));
            insertText(writer, t, model.back());
        }
        writer.commit();
        std::vector<oid_t> ids = rows(writer);
        model[3] = "changed";
        updateText(writer, ids[3], model[3]);
        writer.commit();
        writer.close();
    }
    EXPECT_EQ(model, texts(reader));
    refreshesDone = 0;
    dbSetCrashHook(countRefreshes);
    dbDatabase mutator(dbConcurrentUpdate);
    ASSERT_TRUE(mutator.open(name.c_str(), path.c_str())); // its schema load is its first transaction
    EXPECT_EQ(model, texts(mutator));
    std::vector<oid_t> ids = rows(mutator);
    model[11] = "changed by the mutator";
    updateText(mutator, ids[11], model[11]);
    model.push_back("added by the mutator");
    insertText(mutator, findTable(mutator, "T"), model.back()); // inside the transaction updateText began
    mutator.commit();
    dbSetCrashHook(nullptr);
    EXPECT_EQ(1, refreshesDone); // the mutator made the refresh the writer left, once
    EXPECT_EQ(model, texts(reader));
    EXPECT_EQ(model, texts(mutator));
    reader.close();
    mutator.close(); // the last user, and a writable one: it closes the file clean
    expectCleanFile();
    dbDatabase again;
    ASSERT_TRUE(again.open(name.c_str(), path.c_str()));
    EXPECT_EQ(model, texts(again));
    again.close();
}

} // namespace
