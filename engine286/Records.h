#pragma once

#include "engine286/Descriptors.h"

// Application records and stored rows. A row is the record's fields at the stored offsets of its
// table descriptor behind the 12-byte row header; strings ({size incl. NUL, offset}) and arrays
// ({count, offset}) keep their contents in a variable part after the fixed part. Offsets are
// relative to the row, or to the array element that holds them.

// Scratch space with 512 bytes inline; larger requests are allocated and freed with the buffer.
class dbSmallBuffer {
public:
    explicit dbSmallBuffer(std::size_t size) : buf(size <= sizeof inlineBuf ? inlineBuf : new char[size]) {}
    ~dbSmallBuffer()
    {
        if (buf != inlineBuf)
            delete[] buf;
    }
    dbSmallBuffer(const dbSmallBuffer&) = delete;
    dbSmallBuffer& operator=(const dbSmallBuffer&) = delete;
    char* base() { return buf; }

private:
    char inlineBuf[512];
    char* buf;
};

// Scratch space of one expression evaluation: requests are served from an 8 KB inline area while
// it lasts, then from blocks of their own. The space is a stack: each node of an expression
// marks it before its operands are evaluated and gives back, once its value is made, everything
// allocated since but the text of its value (the evaluator does this in dbEvaluate). What a
// row's evaluation holds at once is then bounded by the values alive on the path from the root
// to the node being evaluated, not by every intermediate text the row made.
class dbEvaluatorScratch {
    struct Block;

public:
    enum { inlineSize = 8192 };
    dbEvaluatorScratch() = default;
    ~dbEvaluatorScratch();
    dbEvaluatorScratch(const dbEvaluatorScratch&) = delete;
    dbEvaluatorScratch& operator=(const dbEvaluatorScratch&) = delete;
    void* allocate(std::size_t n);

    struct Mark {
        std::size_t used;
        Block* blocks;
    };
    Mark mark() const { return {used, blocks}; }
    bool allocatedSince(const Mark& m) const { return used != m.used || blocks != m.blocks; }
    // Frees everything allocated since m except the Length bytes at Keep, when they lie in what
    // was allocated since m (Keep may be null, or point elsewhere). Returns Keep's new address.
    const char* release(const Mark& m, const char* keep, std::size_t length);

    // Bytes held now and the most held at once (memory accounting, for tests and diagnostics).
    std::size_t held() const { return used + blockBytes; }
    std::size_t peak() const { return peakBytes; }
    // The largest peak of any evaluation of the process since the last reset.
    static std::size_t largestPeak();
    static void resetLargestPeak();

private:
    struct Block {
        Block* next;
        std::size_t size;
    };
    static std::size_t headerSize();
    void freeBlocksDownTo(Block* stop, Block* except);
    alignas(std::max_align_t) char area[inlineSize];
    std::size_t used = 0;
    std::size_t blockBytes = 0;
    std::size_t peakBytes = 0;
    Block* blocks = nullptr;
};

// Stored size of a record: size (the fixed part) plus its variable parts.
std::size_t dbStoredRecordSize(dbFieldDescriptor* fields, const void* record, std::size_t size);
// Writes the record's fields into dst (a row or array element); variable parts go from offs on.
// Returns the end of the variable part.
std::size_t dbPackRecord(dbFieldDescriptor* fields, char* dst, const void* record, std::size_t offs);
// Fills the application record from a row of table. Fetched strings point into the row (they
// stay valid while this row version exists); arrays whose elements are stored as the
// application lays them out point into the row as well, others are allocated. Every stored
// string and array is checked against the row: a corrupt row throws dbException.
void dbUnpackRecord(dbTableDescriptor* table, void* record, const dbRecord* row);

// Row operations. Each takes the write lock. Index entries and inverse references are kept
// in step; cursors of the calling thread hear about changed and removed rows.
oid_t dbInsertRecord(dbDatabase& db, dbTableDescriptor* table, const void* record);
void dbUpdateRecord(dbDatabase& db, oid_t oid, dbTableDescriptor* table, const void* record);
void dbRemoveRecord(dbDatabase& db, dbTableDescriptor* table, oid_t oid);
void dbRemoveAllRows(dbDatabase& db, dbTableDescriptor* table);

// Set by the cursor layer: called for the calling thread's cursors when the row oid was changed
// or removed by a row operation.
typedef void (*dbCursorNotifier)(dbDatabase& db, oid_t oid, bool removed);
void dbSetCursorNotifier(dbCursorNotifier notifier);
