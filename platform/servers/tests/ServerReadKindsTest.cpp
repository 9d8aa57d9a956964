// The automation servers' readers met with a name that is no plain file: the word processor's
// Documents.Open (the grid's AppendToDoc), the database connection's Open (the grid's
// LoadFromMDB) and the XML document's load.

#include "platform/servers/Servers.h"
#include "platform/testing/TempFolder.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <atomic>
#include <csignal>
#include <functional>
#include <string>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace serverreadkinds {

// How many times Read, handed the name of a FIFO, opened it. A writer waits on the FIFO in a
// thread and writes a few bytes to each reader that opens it, so that no reader waits here for
// good; once Read is done the test lets the writer go by opening the FIFO itself.
int FifoOpenings(const std::string& Path, const std::function<void()>& Read)
{
    std::signal(SIGPIPE, SIG_IGN);
    ::unlink(Path.c_str());
    EXPECT_EQ(::mkfifo(Path.c_str(), 0600), 0);
    std::atomic<bool> Stop{false};
    std::atomic<int> Openings{0};
    std::thread Writer([&] {
        for (;;) {
            const int Fd = ::open(Path.c_str(), O_WRONLY);
            if (Fd < 0)
                return;
            if (Stop) {
                ::close(Fd);
                return;
            }
            ++Openings;
            (void)!::write(Fd, "{\\rtf1 x}", 9);
            ::close(Fd);
        }
    });
    try {
        Read();
    } catch (const std::exception&) {
        // refusing the name is fine
    }
    Stop = true;
    const int Fd = ::open(Path.c_str(), O_RDONLY | O_NONBLOCK);
    Writer.join();
    if (Fd >= 0)
        ::close(Fd);
    ::unlink(Path.c_str());
    return Openings;
}

// None opens a FIFO named as its file, by its own name or through a link: the reader would wait
// for a writer for good (the window frozen), and whoever writes into it feeds the program what
// it reads.
TEST(ServerReadKinds, ServerReadersOpenNoFifo)
{
    RegisterPlatformOleServers();
    const uitest::TempFolder Folder("server-kinds");
    const std::string Fifo = Folder.File("prizes.doc");
    const std::string Link = Folder.File("link.doc");
    ASSERT_EQ(::symlink("prizes.doc", Link.c_str()), 0);
    std::string Named; // the name the reader is given
    struct TCase {
        const char* Name;
        std::function<void()> Read;
    };
    const TCase Cases[] = {
        {"the word processor's Documents.Open",
         [&] {
             Variant Word = CreateOleObject("word.application");
             OleCall(OleGet(Word, "Documents"), "Open", {Named});
         }},
        {"the database connection's Open",
         [&] {
             Variant Connection = CreateOleObject("ADODB.Connection");
             OleCall(Connection, "Open", {"Driver={Microsoft Access Driver (*.mdb)};DBQ=" + Named});
         }},
        {"the XML document's load",
         [&] {
             Variant Doc = CreateOleObject("Microsoft.XMLDOM");
             EXPECT_FALSE(OleCall(Doc, "load", {Named}).AsBoolean());
             EXPECT_NE(OleGet(OleGet(Doc, "parseError"), "errorCode").AsInteger(), 0);
         }},
    };
    for (const TCase& C : Cases)
        for (const std::string& Name : {Fifo, Link}) {
            SCOPED_TRACE(std::string(C.Name) + " given " + Name);
            Named = Name;
            EXPECT_EQ(FifoOpenings(Fifo, C.Read), 0) << "the FIFO was opened";
        }
}

// The connection opens the very file its name gives, whatever characters a URI would give a
// meaning to the name holds.
TEST(ServerReadKinds, DatabaseNamesOpenAsTheyAre)
{
    RegisterPlatformOleServers();
    const uitest::TempFolder Folder("server-names");
    for (const char* Name : {"plain.db", "what?.db", "no#1.db", "100%.db", "50%25 off.db", "file:x.db"}) {
        SCOPED_TRACE(Name);
        const std::string Path = Folder.File(Name);
        sqlite3* Db = nullptr;
        ASSERT_EQ(sqlite3_open_v2(Path.c_str(), &Db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr),
                  SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(Db, "CREATE TABLE prizes(name TEXT); INSERT INTO prizes VALUES('Car');",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(Db);
        Variant Connection = CreateOleObject("ADODB.Connection");
        OleCall(Connection, "Open", {"DBQ=" + Path});
        Variant Records = CreateOleObject("ADODB.RecordSet");
        OleSet(Records, "ActiveConnection", Connection);
        OleCall(Records, "Open", {"SELECT name FROM prizes"});
        EXPECT_EQ(VarToStr(OleGet(OleGet(Records, "Fields", {0}), "Value")), "Car");
        OleCall(Connection, "Close");
    }
}

// The database library opens the files it keeps beside a database (its rollback journal, its
// write-ahead log) when they are there: a FIFO under one of those names is refused as the
// database itself would be.
TEST(ServerReadKinds, ADatabaseWithAFifoBesideItIsRefused)
{
    RegisterPlatformOleServers();
    const uitest::TempFolder Folder("server-beside");
    const std::string Path = Folder.File("prizes.db");
    for (const bool Wal : {false, true}) {
        ::unlink(Path.c_str());
        sqlite3* Db = nullptr;
        ASSERT_EQ(sqlite3_open(Path.c_str(), &Db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(Db,
                               Wal ? "PRAGMA journal_mode=WAL; CREATE TABLE prizes(name TEXT);"
                                   : "CREATE TABLE prizes(name TEXT);",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(Db);
        for (const char* Beside : {"-journal", "-wal"}) {
            SCOPED_TRACE(std::string(Wal ? "a WAL database, " : "a database, ") + Beside);
            EXPECT_EQ(FifoOpenings(Path + Beside,
                                   [&] {
                                       Variant Connection = CreateOleObject("ADODB.Connection");
                                       OleCall(Connection, "Open", {"DBQ=" + Path});
                                       Variant Records = CreateOleObject("ADODB.RecordSet");
                                       OleSet(Records, "ActiveConnection", Connection);
                                       OleCall(Records, "Open", {"SELECT count(*) FROM prizes"});
                                   }),
                      0)
                << "the FIFO was opened";
        }
    }
}

} // namespace serverreadkinds
