// Writes legacy-hash.fdb: a file of format 2.86, whose hash indices use the polynomial hash
// h = h * 31 + byte. Built and run by make-legacy-hash-fixture.sh against the engine of that
// format; LegacyHashTests.cpp opens the committed file with today's engine.
//
// The table LegacyEntry: 1,000 rows, row n = {id n, name "entry-n", score n / 2 (row 0 holds
// -0.0), group n % 7}; id, name and score are hash-indexed, group has a T-tree. Rows 900..999
// were removed again in a second transaction, so the file holds 900 rows and freed items.
#include "engine286/Database.h"
#include "engine286/Records.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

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

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
        return 2;
    }
    const std::string name = std::string(argv[1]) + "/legacy-hash";
    std::remove((name + ".fdb").c_str());
    dbDatabase db(dbReadWrite, 512 * 1024, 256 * 1024, 8192, 1);
    dbTableDescriptor table("LegacyEntry", &db, sizeof(LegacyEntry), describeLegacyEntry);
    if (!db.open(name.c_str(), (name + ".fdb").c_str()))
        return 1;
    std::vector<oid_t> oids;
    for (int n = 0; n < 1000; n++) {
        std::string text = "entry-" + std::to_string(n);
        LegacyEntry e{n, text.c_str(), n == 0 ? -0.0 : n / 2.0, n % 7};
        oids.push_back(dbInsertRecord(db, &table, &e));
    }
    db.commit();
    db.beginTransaction(dbExclusiveLock);
    for (int n = 900; n < 1000; n++)
        dbRemoveRecord(db, &table, oids[std::size_t(n)]);
    db.commit();
    db.close();
    return 0;
}
