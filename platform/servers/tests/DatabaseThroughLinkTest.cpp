// The database connection given a symbolic link to a database in another folder, as a person
// keeps a link to a shared database on the desktop: the files the database library keeps beside
// the database are those beside the file the link leads to, not beside the link.

#include "platform/servers/Servers.h"
#include "platform/testing/TempFolder.h"
#include "platform/testing/WatchedFifo.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace databasethroughlink {

// The prizes the connection reads from the database named Name.
std::string PrizesRead(const std::string& Name)
{
    Variant Connection = CreateOleObject("ADODB.Connection");
    OleCall(Connection, "Open", {"DBQ=" + Name});
    Variant Records = CreateOleObject("ADODB.RecordSet");
    OleSet(Records, "ActiveConnection", Connection);
    OleCall(Records, "Open", {"SELECT group_concat(name, ',') FROM (SELECT name FROM prizes ORDER BY name)"});
    const std::string Read = VarToStr(OleGet(OleGet(Records, "Fields", {0}), "Value"));
    OleCall(Connection, "Close");
    return Read;
}

// A database in write-ahead-log mode whose last prize is still in its log, as a program that
// writes it and is still running (or was killed) leaves it: the connection reads every prize
// committed, by the database's own name and through a link to it alike.
TEST(DatabaseThroughLink, EveryCommittedPrizeIsReadThroughALink)
{
    RegisterPlatformOleServers();
    const uitest::TempFolder Folder("db-through-link");
    ASSERT_EQ(::mkdir(Folder.File("shared").c_str(), 0700), 0);
    const std::string Real = Folder.File("shared/prizes.db");
    ASSERT_EQ(::symlink("shared/prizes.db", Folder.File("desktop.db").c_str()), 0);
    ASSERT_EQ(::symlink(Real.c_str(), Folder.File("absolute.db").c_str()), 0);

    sqlite3* Writer = nullptr;
    ASSERT_EQ(sqlite3_open(Real.c_str(), &Writer), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(Writer,
                           "PRAGMA journal_mode=WAL; CREATE TABLE prizes(name TEXT);"
                           "INSERT INTO prizes VALUES('Car'); PRAGMA wal_checkpoint(TRUNCATE);"
                           "PRAGMA wal_autocheckpoint=0; INSERT INTO prizes VALUES('Boat');",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    struct stat Log {};
    ASSERT_EQ(::stat((Real + "-wal").c_str(), &Log), 0);
    ASSERT_GT(Log.st_size, 0) << "the last prize is not in the log";

    for (const char* Name : {"shared/prizes.db", "desktop.db", "absolute.db"}) {
        SCOPED_TRACE(std::string("the database named ") + Name);
        std::string Read;
        try {
            Read = PrizesRead(Folder.File(Name));
        } catch (const std::exception& E) {
            Read = std::string("(refused: ") + E.what() + ")";
        }
        EXPECT_EQ(Read, "Boat,Car");
    }
    sqlite3_close(Writer);
}

// A FIFO under the name of the journal beside the database a link leads to: the connection
// refuses the database, as it does when given the database's own name, and never opens the FIFO
// (its reader would wait for a writer for good, and read what any writer sends).
TEST(DatabaseThroughLink, AFifoBesideTheLinkedDatabaseIsRefused)
{
    RegisterPlatformOleServers();
    const uitest::TempFolder Folder("db-link-fifo");
    ASSERT_EQ(::mkdir(Folder.File("shared").c_str(), 0700), 0);
    const std::string Real = Folder.File("shared/prizes.db");
    ASSERT_EQ(::symlink("shared/prizes.db", Folder.File("desktop.db").c_str()), 0);
    sqlite3* Db = nullptr;
    ASSERT_EQ(sqlite3_open(Real.c_str(), &Db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(Db, "CREATE TABLE prizes(name TEXT); INSERT INTO prizes VALUES('Car');", nullptr,
                           nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(Db);
    // Every open of the FIFO from now on is noted.
    const uitest::WatchedFifo Fifo(Real + "-journal");
    ASSERT_TRUE(Fifo.Ready());

    for (const char* Name : {"shared/prizes.db", "desktop.db"}) {
        SCOPED_TRACE(std::string("the database named ") + Name);
        std::string Read;
        try {
            Read = PrizesRead(Folder.File(Name));
        } catch (const std::exception& E) {
            Read = std::string("(refused: ") + E.what() + ")";
        }
        EXPECT_NE(Read.find("is not a file"), std::string::npos) << "read: " << Read;
        EXPECT_EQ(Fifo.Openings(), 0) << "the FIFO was opened";
    }
}

} // namespace databasethroughlink
