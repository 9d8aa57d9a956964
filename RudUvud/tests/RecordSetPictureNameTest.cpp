// A database file is data from outside, whoever wrote it: the names of its fields, which the
// record-set import writes into the header row, must not name a picture file the grid would open
// when it paints the header.

#include "RudUvud/tests/ExchangeTestGrid.h"

#include "RudUvud/support/Daehtmle.h"
#include "platform/servers/Servers.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

namespace {

TEST(RecordSetPictureName, FieldNamesOfADatabaseFileNameNoPictureFile)
{
    RegisterPlatformOleServers();
    TForm* Form = gridtest::NewForm();
    TDidAririzEvar* G = gridtest::NewShownGrid(Form, 3, 3);
    const std::string Db = exchangetest::TempPath("picture_names", ".sqlite");
    const std::string Py = exchangetest::TempPath("picture_names", ".py");
    std::remove(Db.c_str());
    const std::string Picture = "file://" + exchangetest::TempPath("picture_names", ".bmp");
    // The field names as another program made them: a picture tag, and a background.
    const std::string Names[] = {"<IMG src=\"" + Picture + "\">won",
                                 "<B>a</B><body BACKGROUND=\"" + Picture + "\">"};
    {
        std::ofstream Script(Py);
        Script
            << "import sqlite3, sys\n"
               "c = sqlite3.connect(sys.argv[1])\n"
               "q = lambda n: '\"' + n.replace('\"', '\"\"') + '\"'\n"
               "c.execute('create table prizes (' + q(sys.argv[2]) + ' text, ' + q(sys.argv[3]) + ' text)')\n"
               "c.execute('insert into prizes values (?, ?)', ('TV', 'Lamp'))\n"
               "c.commit()\n";
    }
    auto Quoted = [](const std::string& S) {
        std::string Q = "'";
        for (char Ch : S)
            Q += Ch == '\'' ? std::string("'\\''") : std::string(1, Ch);
        return Q + "'";
    };
    ASSERT_EQ(std::system(("/usr/bin/python3 " + Quoted(Py) + " " + Quoted(Db) + " " + Quoted(Names[0]) +
                           " " + Quoted(Names[1]))
                              .c_str()),
              0);
    G->LoadFromMDBTable(Db, "prizes");
    ASSERT_EQ(G->Cells(1, 1), "TV") << "the table was read";
    for (Integer C = 1; C <= 2; ++C) {
        const AnsiString Header = G->Cells(C, 0);
        EXPECT_EQ(HTMLWithoutFilePictures(Header), Header) << "header " << C << " holds " << Header;
    }
    std::remove(Db.c_str());
    std::remove(Py.c_str());
    Form->Free();
}

} // namespace
