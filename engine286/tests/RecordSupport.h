/*
 * Shared helpers for the record tests. One part is an error hook that stores every report in a
 * process-wide list, with open and close wrappers that install it. The other part is a set of thin
 * wrappers that turn a field descriptor into a search context and gather the object ids an index
 * search hands back. Each search starts in searchFor, which copies the field's type, size,
 * comparator and offset. It then runs through the hash or T-tree lookup and ends in Collected,
 * which appends each offered oid. tableRows skips the indices and walks the table's own row list.
 */
#pragma once

#include "TestSupport.h"

#include "engine286/HashIndex.h"
#include "engine286/Records.h"
#include "engine286/Schema.h"
#include "engine286/Storage.h"
#include "engine286/TTree.h"

#include <cstddef>
#include <set>
#include <string>
#include <vector>

// What the error hook received, for tests that expect reports.
struct ReportedError {
    int errorClass;
    std::string message;
};

// A function-local static, so the list outlives every test. Each fixture must clear it itself.
inline std::vector<ReportedError>& reportedErrors()
{
    static std::vector<ReportedError> errors;
    return errors;
}

// Matches the error-handler signature and ignores the trailing int. A null message is stored as an
// empty string so that reported() can still compare it.
inline void recordError(int errorClass, const char* msg, int)
{
    reportedErrors().push_back({errorClass, msg ? msg : ""});
}

// True only when some recorded report has exactly this class and exactly this message. A partial
// message never matches.
inline bool reported(int errorClass, const std::string& message)
{
    for (const ReportedError& e : reportedErrors()) {
        if (e.errorClass == errorClass && e.message == message)
            return true;
    }
    return false;
}

// Opens a database (which binds the table descriptors) with errors recorded.
inline bool openWithSchema(dbDatabase& db, const std::string& name, const std::string& file)
{
    // The hook is installed before open, so reports raised while the descriptors are bound are
    // recorded too.
    db.setErrorHandler(recordError);
    return db.open(name.c_str(), file.c_str());
}

inline void closeWithSchema(dbDatabase& db)
{
    // Close comes first and the binding that open made is undone afterwards.
    db.close();
    db.unbindTables();
}

// Collects the rows an index search offers.
struct Collected {
    std::vector<oid_t> rows;
    // Cap on gathered rows. The default SIZE_MAX never ends a search early.
    std::size_t limit = SIZE_MAX;

    // Search callback, with arg being the Collected that attach registered. It returns true while
    // fewer than limit rows are held: with limit 2 it returns true after the first row and false
    // after the second.
    static bool add(oid_t oid, void* arg)
    {
        auto* self = static_cast<Collected*>(arg);
        self->rows.push_back(oid);
        return self->rows.size() < self->limit;
    }
    void attach(dbSearchContext& sc)
    {
        sc.add = &Collected::add;
        sc.addArg = this;
    }
    // A multiset keeps duplicates, so an index that offers one row twice still shows up as a
    // mismatch.
    std::multiset<oid_t> set() const { return {rows.begin(), rows.end()}; }
};

// Only the key-comparison details come from the descriptor. Keys, inclusion flags and the callback
// are left for the caller to set.
inline dbSearchContext searchFor(const dbFieldDescriptor* fd)
{
    dbSearchContext sc;
    sc.type = fd->type;
    sc.sizeofType = int(fd->dbsSize);
    sc.comparator = fd->comparator;
    sc.offs = fd->dbsOffs;
    return sc;
}

inline std::vector<oid_t> hashFind(dbDatabase& db, const dbFieldDescriptor* fd, const void* key)
{
    dbSearchContext sc = searchFor(fd);
    sc.firstKey = key;
    Collected c;
    c.attach(sc);
    findInHashTable(db, fd->hashTable, sc);
    return c.rows;
}

// A nonzero flag makes its bound inclusive. With low == high and both flags 1 this is an exact-key
// lookup.
inline std::vector<oid_t> treeRange(dbDatabase& db, const dbFieldDescriptor* fd, const void* low, int lowIncl,
                                    const void* high, int highIncl)
{
    dbSearchContext sc = searchFor(fd);
    sc.firstKey = low;
    sc.firstKeyInclusion = lowIncl;
    sc.lastKey = high;
    sc.lastKeyInclusion = highIncl;
    Collected c;
    c.attach(sc);
    findInTTree(db, fd->tTree, sc);
    return c.rows;
}

// No keys are set, so every entry of the field's T-tree is visited in order.
inline std::vector<oid_t> treeOrder(dbDatabase& db, const dbFieldDescriptor* fd, bool ascending = true)
{
    dbSearchContext sc = searchFor(fd);
    Collected c;
    c.attach(sc);
    if (ascending)
        visitAscending(db, fd->tTree, sc);
    else
        visitDescending(db, fd->tTree, sc);
    return c.rows;
}

inline std::vector<oid_t> tableRows(dbDatabase& db, dbTableDescriptor* table)
{
    std::vector<oid_t> rows;
    // Follows firstRow and then each row's next until 0. Rows are listed by table membership,
    // whatever the indices hold.
    for (oid_t r = db.storage().getTable(table->tableId)->firstRow; r != 0; r = db.storage().getRow(r)->next)
        rows.push_back(r);
    return rows;
}
