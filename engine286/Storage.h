#pragma once

// The storage layer's interface to the layers of the engine built on it (records, indices,
// schema, cursors, queries) and to the engine's tests, benchmarks and fuzz targets: objects,
// space, the mapping, the row lists, the scan workers and the bound table descriptors of a
// database, reached as
//     db->storage().getRow(oid)
// These are no part of the database's interface to programs (Database.h, Cursor.h): only the
// engine's own sources and its tests include this header. What each operation requires and
// answers is told where it is declared, in dbDatabase's private section (Database.h).

#include "engine286/Database.h"

class dbStorage {
public:
    explicit dbStorage(dbDatabase& db) : tables(db.tables), ttreeKeys(db.ttreeKeys), db(db) {}

    // ---- Objects
    char* getObject(oid_t oid) { return db.getObject(oid); }
    char* putObject(oid_t oid) { return db.putObject(oid); }
    void freeObject(oid_t oid) { db.freeObject(oid); }
    oid_t allocateInternalObject(int kind) { return db.allocateInternalObject(kind); }
    dbRecord* getRow(oid_t oid) { return db.getRow(oid); }
    dbRecord* rowAt(offs_t entry) { return db.rowAt(entry); }
    const offs_t* getWorkingIndex() const { return db.getWorkingIndex(); }
    dbRecord* getWritableRow(oid_t oid) { return db.getWritableRow(oid); }
    dbRecord* resizeRow(oid_t oid, std::uint32_t newSize) { return db.resizeRow(oid, newSize); }
    oid_t allocateRow(oid_t tableId, std::uint32_t size) { return db.allocateRow(tableId, size); }
    void unlinkRow(oid_t tableId, oid_t oid) { db.unlinkRow(tableId, oid); }
    dbTable* getTable(oid_t tableId) { return db.getTable(tableId); }
    dbTable* getWritableTable(oid_t tableId) { return db.getWritableTable(tableId); }
    offs_t getObjectHandle(oid_t oid) { return db.getObjectHandle(oid); }

    // ---- Space
    offs_t allocateSpace(std::uint32_t size, oid_t oid = 0, bool indexObject = false)
    {
        return db.allocateSpace(size, oid, indexObject);
    }
    void freeSpace(offs_t pos, std::uint32_t size) { db.freeSpace(pos, size); }
    oid_t allocateObjectId(int n = 1) { return db.allocateObjectId(n); }
    void freeObjectId(oid_t oid, int n = 1) { db.freeObjectId(oid, n); }

    // ---- The mapping and the indexes
    char* getBase() const { return db.getBase(); }
    dbHeader* getHeader() const { return db.getHeader(); }
    std::uint32_t getWorkingIndexUsed() const { return db.getWorkingIndexUsed(); }
    std::uint32_t getCommittedIndexUsed() const { return db.getCommittedIndexUsed(); }
    std::uint32_t getTransactionCounter() const { return db.getTransactionCounter(); }

    // ---- Scan workers, thread contexts
    dbThreadPool& getThreadPool() { return db.getThreadPool(); }
    int getParallelScanThreads() const { return db.getParallelScanThreads(); }
    dbDatabaseThreadContext* getThreadContext() { return db.getThreadContext(); }

    // The table descriptors bound to the database and the T-trees' key cache (Database.h).
    std::vector<dbTableDescriptor*>& tables;
    std::shared_ptr<dbTtreeKeyCache>& ttreeKeys;

private:
    dbDatabase& db;
};

inline dbStorage dbDatabase::storage()
{
    return dbStorage(*this);
}
