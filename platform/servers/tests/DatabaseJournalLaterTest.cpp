// A database connection that stays open while something is put beside the database under the
// name of its journal: a FIFO there is never opened by the connection's later queries, as it is
// not when it is there before the connection opens (its reader would wait for a writer for good,
// and read what any writer sends).

#include "platform/servers/Servers.h"
#include "platform/testing/TempFolder.h"
#include "platform/testing/WatchedFifo.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <string>

namespace databasejournallater {

TEST(DatabaseJournalLater, AFifoPutBesideAnOpenDatabaseIsNeverOpened)
{
    RegisterPlatformOleServers();
    const uitest::TempFolder Folder("db-journal-later");
    const std::string Path = Folder.File("prizes.db");
    sqlite3* Db = nullptr;
    ASSERT_EQ(sqlite3_open(Path.c_str(), &Db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(Db, "CREATE TABLE prizes(name TEXT); INSERT INTO prizes VALUES('Car');", nullptr,
                           nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(Db);

    Variant Connection = CreateOleObject("ADODB.Connection");
    OleCall(Connection, "Open", {"DBQ=" + Path});

    // Every open of it from now on is noted.
    const uitest::WatchedFifo Fifo(Path + "-journal");
    ASSERT_TRUE(Fifo.Ready());

    std::string Read;
    try {
        Variant Records = CreateOleObject("ADODB.RecordSet");
        OleSet(Records, "ActiveConnection", Connection);
        OleCall(Records, "Open", {"SELECT name FROM prizes"});
        Read = VarToStr(OleGet(OleGet(Records, "Fields", {0}), "Value"));
    } catch (const std::exception& E) {
        Read = std::string("(refused: ") + E.what() + ")";
    }
    EXPECT_EQ(Fifo.Openings(), 0) << "the FIFO was opened; the query read " << Read;
    OleCall(Connection, "Close");
}

} // namespace databasejournallater
