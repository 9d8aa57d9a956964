// A database connection that stays open while something is put beside the database under the
// name of its journal: a FIFO there is never opened by the connection's later queries, as it is
// not when it is there before the connection opens (its reader would wait for a writer for good,
// and read what any writer sends).

#include "platform/servers/Servers.h"
#include "platform/testing/TempFolder.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <string>

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace databasejournallater {

// How many times the FIFO watched by Watch was opened since the last call.
int Openings(int Watch)
{
    int Opened = 0;
    alignas(inotify_event) char Events[4096];
    for (ssize_t N; (N = ::read(Watch, Events, sizeof Events)) > 0;)
        for (ssize_t At = 0; At < N;) {
            const auto* E = reinterpret_cast<const inotify_event*>(Events + At);
            Opened += (E->mask & IN_OPEN) != 0;
            At += ssize_t(sizeof(inotify_event) + E->len);
        }
    return Opened;
}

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

    const std::string Fifo = Path + "-journal";
    ASSERT_EQ(::mkfifo(Fifo.c_str(), 0600), 0);
    // Held open for reading and writing here, so that a reader's open never waits; every open of
    // it from now on is noted.
    const int Held = ::open(Fifo.c_str(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(Held, 0);
    const int Watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(Watch, 0);
    ASSERT_GE(::inotify_add_watch(Watch, Fifo.c_str(), IN_OPEN), 0);

    std::string Read;
    try {
        Variant Records = CreateOleObject("ADODB.RecordSet");
        OleSet(Records, "ActiveConnection", Connection);
        OleCall(Records, "Open", {"SELECT name FROM prizes"});
        Read = VarToStr(OleGet(OleGet(Records, "Fields", {0}), "Value"));
    } catch (const std::exception& E) {
        Read = std::string("(refused: ") + E.what() + ")";
    }
    EXPECT_EQ(Openings(Watch), 0) << "the FIFO was opened; the query read " << Read;
    ::close(Watch);
    ::close(Held);
    OleCall(Connection, "Close");
}

} // namespace databasejournallater
