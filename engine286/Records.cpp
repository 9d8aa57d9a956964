/*
 * Packs application records into stored rows and back, and keeps each row change consistent with
 * its table's hash and T-tree indices, its inverse references (with cascade removal) and any
 * cursors. Insert, update and remove take the exclusive lock, size the row with
 * dbStoredRecordSize, allocate or resize it through storage, fill it with dbPackRecord, and then
 * maintain inverse fields and indices in a fixed order. Thread-local state (the removal chain, the
 * row under update, the table being emptied) lets inverse maintenance skip rows that the current
 * operation is already changing. The file also implements dbEvaluatorScratch, a bump allocator
 * with an inline area and a chain of overflow blocks, whose peak use is recorded process-wide.
 */
#include "engine286/Records.h"

#include "engine286/HashIndex.h"
#include "engine286/Messages.h"
#include "engine286/Storage.h"
#include "engine286/StoredRow.h"
#include "engine286/TTree.h"
#include "platform/rtl/Guards.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <vector>

using dbMessages::corruptRow;

namespace {

// Rounds x up to a multiple of a; an alignment of 0 or 1 leaves x as it is. Example: alignUp(13,
// 8) = (13 + 7) / 8 * 8 = 16.
inline std::size_t alignUp(std::size_t x, std::size_t a)
{
    return a <= 1 ? x : (x + a - 1) / a * a;
}

// One process-wide callback, set by dbSetCursorNotifier; null means no cursor is told of changes.
dbCursorNotifier cursorNotifier = nullptr;

// The rows being removed by this thread (nested through cascade removal) and the row whose
// update is in progress. Only the thread holding the write lock changes rows, so per-thread
// state is exactly the database's state while it matters.
struct RemovalFrame {
    // The database as well as the oid, so the same oid in another database is not mistaken for a
    // row being removed.
    dbDatabase* db;
    oid_t oid;
    RemovalFrame* next;
};
// Innermost removal first. Frames live on the stack inside RemovalScope, so the chain unwinds with
// the stack, exceptions included.
thread_local RemovalFrame* removalChain = nullptr;
// 0 means no update is in progress: getRow rejects oid 0, so no real row has it.
thread_local oid_t recordUnderUpdate = 0;
// Set by dbRemoveAllRows, so that reference maintenance leaves rows of the table being emptied
// alone.
thread_local dbTableDescriptor* tableBeingEmptied = nullptr;

// Pushes in the constructor and pops in the destructor, so scopes must nest strictly; block
// scoping guarantees this.
struct RemovalScope {
    RemovalFrame frame;
    RemovalScope(dbDatabase& db, oid_t oid) : frame{&db, oid, removalChain} { removalChain = &frame; }
    ~RemovalScope() { removalChain = frame.next; }
};

// Linear walk; the chain is only as deep as the cascade.
bool onRemovalChain(dbDatabase& db, oid_t oid)
{
    for (RemovalFrame* f = removalChain; f; f = f->next) {
        if (f->db == &db && f->oid == oid)
            return true;
    }
    return false;
}

void notifyCursors(dbDatabase& db, oid_t oid, bool removed)
{
    if (cursorNotifier)
        cursorNotifier(db, oid, removed);
}

// The size/offset header of a string or array field, read through the stored-row view b.
const dbVarying* storedVarying(const char* base, const dbFieldDescriptor* fd, const dbStoredRow& b)
{
    return b.varying(base + fd->dbsOffs);
}

const char* storedString(const char* base, const dbFieldDescriptor* fd, const dbStoredRow& b,
                         std::uint32_t* size)
{
    return b.text(base, fd->dbsOffs, size);
}

// Elements of a stored array, checked against the row.
const char* storedArray(const char* base, const dbFieldDescriptor* fd, const dbStoredRow& b,
                        std::uint32_t* count)
{
    // Element offsets are relative to base, the start of the row or of the enclosing array
    // element, not to the field. The length is computed in 64 bits, so a huge count cannot wrap
    // before the check.
    const dbVarying* v = storedVarying(base, fd, b);
    *count = v->size;
    const char* p = base + v->offs;
    if (v->size != 0)
        b.at(p, std::uint64_t(v->size) * fd->components->dbsSize);
    return p;
}

// A row shorter than the table's fixed part is rejected, so every read at a fixed field offset
// stays inside the row.
dbRecord* checkedRow(dbDatabase& db, dbTableDescriptor* table, oid_t oid)
{
    dbRecord* row = db.storage().getRow(oid);
    if (row->size < table->fixedSize)
        throw dbException(corruptRow);
    return row;
}

void requireBound(dbDatabase& db, dbTableDescriptor* table)
{
    if (!db.isOpen())
        throw dbException("Database is not opened");
    if (table->tableId == 0 || table->db != &db)
        throw dbException("Table is not bound to this database");
}

// Field lists are circular: the do-while visits each descriptor once and stops back at the first,
// so a list must have at least one field. A string receives the pointer storedString returns;
// nothing is copied here.
void unpackFields(dbFieldDescriptor* fields, char* dst, const char* src, const dbStoredRow& b)
{
    dbFieldDescriptor* fd = fields;
    do {
        char* d = dst + fd->appOffs;
        const char* s = src + fd->dbsOffs;
        switch (fd->type) {
        case tpString:
            *reinterpret_cast<const char**>(d) = storedString(src, fd, b, nullptr);
            break;
        case tpArray: {
            std::uint32_t n;
            const char* elems = storedArray(src, fd, b, &n);
            auto* arr = reinterpret_cast<dbAnyArray*>(d);
            dbFieldDescriptor* elem = fd->components;
            // With a one-to-one mapping the allocator is handed the stored elements directly.
            // Otherwise it allocates n elements and each is unpacked with the application and
            // stored element sizes, which may differ.
            if (fd->attr & dbFieldDescriptor::OneToOneMapping) {
                fd->arrayAllocator(arr, const_cast<char*>(elems), n);
            } else {
                fd->arrayAllocator(arr, nullptr, n);
                char* data = static_cast<char*>(arr->data);
                for (std::uint32_t i = 0; i < n; i++)
                    unpackFields(elem, data + i * elem->appSize, elems + i * elem->dbsSize, b);
            }
            break;
        }
        // Components are unpacked with d as their application base but the same src, so their
        // stored offsets are taken from the row or element base.
        case tpStructure:
            unpackFields(fd->components, d, src, b);
            break;
        default:
            // Scalars are copied byte for byte with their stored size.
            std::memcpy(d, s, fd->dbsSize);
            break;
        }
    } while ((fd = fd->next) != fields);
}

// Copies the variable parts of a stored row or element (src) behind the fixed part of dst,
// compacted from offs on, and points dst's strings and arrays at the copies. dst null: only
// measures. skip: a field left out (its caller places it). Returns the end of the variable part.
std::size_t copyVarying(dbFieldDescriptor* fields, char* dst, const char* src, std::size_t offs,
                        const dbStoredRow& b, const dbFieldDescriptor* skip)
{
    dbFieldDescriptor* fd = fields;
    do {
        // continue in a do-while jumps to the loop condition, so a skipped field still advances to
        // the next descriptor.
        if (fd == skip)
            continue;
        switch (fd->type) {
        case tpString: {
            std::uint32_t size;
            // String bytes are appended at offs unaligned; only arrays are aligned.
            const char* s = storedString(src, fd, b, &size);
            if (dst) {
                std::memcpy(dst + offs, s, size);
                auto* v = reinterpret_cast<dbVarying*>(dst + fd->dbsOffs);
                v->size = size;
                v->offs = offs_t(offs);
            }
            offs += size;
            break;
        }
        case tpArray: {
            std::uint32_t n;
            const char* elems = storedArray(src, fd, b, &n);
            dbFieldDescriptor* elem = fd->components;
            // Each array starts at its element alignment. Example: offs 29, alignment 4 gives slot
            // 32; three 8-byte elements end at 56.
            offs = alignUp(offs, elem->alignment);
            std::size_t slot = offs;
            offs += std::size_t(n) * elem->dbsSize;
            if (dst) {
                std::memcpy(dst + slot, elems, std::size_t(n) * elem->dbsSize);
                auto* v = reinterpret_cast<dbVarying*>(dst + fd->dbsOffs);
                v->size = n;
                v->offs = offs_t(slot);
            }
            if (fd->attr & dbFieldDescriptor::HasArrayComponents) {
                for (std::uint32_t i = 0; i < n; i++) {
                    std::size_t at = slot + i * elem->dbsSize;
                    // The callee works relative to the element: it gets offs - at and its result
                    // is rebased by at. Example: at 40, offs 64 gives 24; a return of 30 makes
                    // offs 70.
                    offs = at + copyVarying(elem, dst ? dst + at : nullptr, elems + i * elem->dbsSize,
                                            offs - at, b, nullptr);
                }
            }
            break;
        }
        case tpStructure:
            // Only structures flagged HasArrayComponents are descended into; the others contribute
            // nothing to the variable part here.
            if (fd->attr & dbFieldDescriptor::HasArrayComponents)
                offs = copyVarying(fd->components, dst, src, offs, b, skip);
            break;
        default:
            break;
        }
    } while ((fd = fd->next) != fields);
    return offs;
}

// The end of the furthest variable part of src (relative to rowBase), leaving skip out.
std::size_t varyingEnd(dbFieldDescriptor* fields, const char* src, std::size_t at, const dbStoredRow& b,
                       const dbFieldDescriptor* skip)
{
    // Stays 0 when no string or non-empty array is found.
    std::size_t end = 0;
    dbFieldDescriptor* fd = fields;
    do {
        if (fd == skip)
            continue;
        if (fd->type == tpString) {
            const dbVarying* v = storedVarying(src, fd, b);
            end = std::max<std::size_t>(end, at + v->offs + v->size);
        } else if (fd->type == tpArray) {
            std::uint32_t n;
            const char* elems = storedArray(src, fd, b, &n);
            dbFieldDescriptor* elem = fd->components;
            // The array's position is relative to the same base as at, so nested ends compare with
            // top-level ones.
            std::size_t slot = at + std::size_t(elems - src);
            if (n != 0)
                end = std::max<std::size_t>(end, slot + std::size_t(n) * elem->dbsSize);
            if (fd->attr & dbFieldDescriptor::HasArrayComponents) {
                for (std::uint32_t i = 0; i < n; i++)
                    end = std::max(end, varyingEnd(elem, elems + i * elem->dbsSize, slot + i * elem->dbsSize,
                                                   b, nullptr));
            }
        } else if (fd->type == tpStructure && (fd->attr & dbFieldDescriptor::HasArrayComponents)) {
            end = std::max(end, varyingEnd(fd->components, src, at, b, skip));
        }
    } while ((fd = fd->next) != fields);
    return end;
}

// Inverse maintenance writes a field of another row behind the application's back: the field's
// own indices must follow, or a search through them misses the row and removing the row later
// finds the index corrupted. The row leaves them under its old value and comes back under the
// new one.
struct FieldIndexUpdate {
    dbDatabase& db;
    dbFieldDescriptor* field;
    oid_t oid;
    FieldIndexUpdate(dbDatabase& db, dbFieldDescriptor* field, oid_t oid) : db(db), field(field), oid(oid)
    {
        if (field->hashTable != 0)
            removeFromHashTable(db, field->hashTable, oid, field->type, int(field->dbsSize), field->dbsOffs);
        if (field->tTree != 0)
            removeFromTTree(db, field->tTree, oid, field->type, int(field->dbsSize), field->comparator,
                            field->dbsOffs);
    }
    void done()
    {
        if (field->hashTable != 0)
            insertInHashTable(db, field->hashTable, oid, field->type, int(field->dbsSize), field->dbsOffs, 0);
        if (field->tTree != 0)
            insertInTTree(db, field->tTree, oid, field->type, int(field->dbsSize), field->comparator,
                          field->dbsOffs);
    }
};

void insertInverseReference(dbDatabase& db, dbFieldDescriptor* fd, oid_t from, oid_t to)
{
    // A self-reference or a field without an inverse needs no maintenance.
    dbFieldDescriptor* t = fd->inverseRef;
    if (from == to || t == nullptr)
        return;
    dbTableDescriptor* table = t->defTable;
    if (t->type == tpReference) {
        // Validates that the target exists and is long enough before any index is touched.
        checkedRow(db, table, to);
        FieldIndexUpdate indices(db, t, to);
        auto* row = reinterpret_cast<char*>(db.storage().getWritableRow(to));
        std::memcpy(row + t->dbsOffs, &from, sizeof from);
        indices.done();
    } else {
        checkedRow(db, table, to);
        FieldIndexUpdate indices(db, t, to);
        const char* old = reinterpret_cast<const char*>(checkedRow(db, table, to));
        const std::uint32_t oldSize = reinterpret_cast<const dbRecord*>(old)->size;
        dbStoredRow ob{old, oldSize};
        std::uint32_t count;
        const char* oldElems = storedArray(old, t, ob, &count);
        // The other fields compacted, then t's elements from base on.
        const std::size_t others = copyVarying(table->columns, nullptr, old, table->fixedSize, ob, t);
        const std::size_t base = alignUp(others, 4);
        std::size_t newSize = oldSize;
        // When count + 1 references do not fit, room for 2 * (count + 1) is reserved. Example:
        // base 48, count 3, oldSize 60: 64 > 60, so newSize = 80, and appends fit until there are
        // 8 elements.
        if (newSize < base + 4 * (std::size_t(count) + 1))
            newSize = base + 8 * (std::size_t(count) + 1);
        // Appending in place needs t's elements at base with nothing else behind them.
        const bool inPlaceShape =
            std::size_t(oldElems - old) == base && varyingEnd(table->columns, old, 0, ob, t) <= base;
        // A copy of the old version: the new version may be the same object.
        dbSmallBuffer copy(oldSize);
        std::memcpy(copy.base(), old, oldSize);
        dbStoredRow cb{copy.base(), oldSize};
        char* row = reinterpret_cast<char*>(db.storage().resizeRow(to, std::uint32_t(newSize)));
        // The header that resizeRow wrote (size and list links), put back after the rebuild.
        const dbRecord saved = *reinterpret_cast<dbRecord*>(row);
        // row equals old only when resizeRow kept the region, which needs a row already written in
        // this transaction whose size did not change.
        if (row == old && inPlaceShape) {
            std::memcpy(row + base + 4 * std::size_t(count), &from, 4);
            reinterpret_cast<dbVarying*>(row + t->dbsOffs)->size = count + 1;
        } else {
            // Rebuild: zero the body, copy the fixed part, compact the other variable parts, then
            // put the old elements and the new one at base.
            std::memset(row + sizeof(dbRecord), 0, newSize - sizeof(dbRecord));
            std::memcpy(row + sizeof(dbRecord), copy.base() + sizeof(dbRecord),
                        table->fixedSize - sizeof(dbRecord));
            copyVarying(table->columns, row, copy.base(), table->fixedSize, cb, t);
            std::memcpy(row + base, copy.base() + (oldElems - old), std::size_t(count) * 4);
            std::memcpy(row + base + 4 * std::size_t(count), &from, 4);
            auto* v = reinterpret_cast<dbVarying*>(row + t->dbsOffs);
            v->size = count + 1;
            v->offs = offs_t(base);
            *reinterpret_cast<dbRecord*>(row) = saved;
        }
        indices.done();
    }
    notifyCursors(db, to, false);
}

void removeInverseReference(dbDatabase& db, dbFieldDescriptor* fd, oid_t from, oid_t to)
{
    dbFieldDescriptor* t = fd->inverseRef;
    // Skipped when the target is the row being updated or a row being removed: that operation
    // rewrites or discards it anyway.
    if (from == to || t == nullptr || to == recordUnderUpdate || onRemovalChain(db, to))
        return;
    offs_t handle = db.storage().getObjectHandle(to);
    if (handle & (dbFreeHandleMarker | dbFlagsMask))
        return; // already gone (or not a row at all)
    dbTableDescriptor* table = t->defTable;
    // The whole table is being emptied, so its rows need no reference maintenance.
    if (table == tableBeingEmptied)
        return;
    const char* old = reinterpret_cast<const char*>(checkedRow(db, table, to));
    dbStoredRow ob{old, reinterpret_cast<const dbRecord*>(old)->size};
    std::uint32_t count = 0;
    if (t->type == tpArray)
        storedArray(old, t, ob, &count);
    // With cascade removal, a target that would be left with no referrer goes with it: a scalar
    // reference, or an array of at most one element.
    if ((fd->indexType & DB_FIELD_CASCADE_DELETE) && (t->type == tpReference || count < 2)) {
        dbRemoveRecord(db, table, to);
        return;
    }
    if (t->type != tpArray) {
        oid_t cur;
        std::memcpy(&cur, reinterpret_cast<const char*>(old) + t->dbsOffs, 4);
        // A scalar that no longer names this row was taken over by another row and is left alone.
        if (cur != from)
            return;
    }
    FieldIndexUpdate indices(db, t, to);
    char* row = reinterpret_cast<char*>(db.storage().getWritableRow(to));
    if (t->type == tpArray) {
        auto* v = reinterpret_cast<dbVarying*>(row + t->dbsOffs);
        oid_t* elems = reinterpret_cast<oid_t*>(row + v->offs);
        // Scans from the end and removes only the last occurrence of from. The gap is closed with
        // memmove and the row is not shrunk. Example: [5, 7, 5] without 5 becomes [5, 7].
        for (std::uint32_t i = v->size; i-- > 0;) {
            oid_t e;
            std::memcpy(&e, &elems[i], 4);
            if (e == from) {
                std::memmove(&elems[i], &elems[i + 1], (v->size - i - 1) * 4);
                v->size -= 1;
                break;
            }
        }
    } else {
        const oid_t none = 0;
        std::memcpy(row + t->dbsOffs, &none, 4);
    }
    indices.done();
    notifyCursors(db, to, false);
}

// Sets Updated on every indexed field whose value in record differs from the stored row.
void flagChangedIndexedFields(dbTableDescriptor* table, const char* row, const dbStoredRow& b,
                              const char* record)
{
    // Strings compare by content, with a null application string equal to "". Other types go
    // through dbCompareKeys. The flag is set on the shared descriptor, so the caller must clear
    // it.
    auto flag = [&](dbFieldDescriptor* fd) {
        const char* app = record + fd->recordOffs;
        bool changed;
        if (fd->type == tpString) {
            const char* s = *reinterpret_cast<const char* const*>(app);
            changed = std::strcmp(storedString(row, fd, b, nullptr), s ? s : "") != 0;
        } else {
            changed = dbCompareKeys(row + fd->dbsOffs, app, fd->type, int(fd->dbsSize), fd->comparator) != 0;
        }
        if (changed)
            fd->attr |= dbFieldDescriptor::Updated;
    };
    for (dbFieldDescriptor* fd = table->hashedFields; fd; fd = fd->nextHashedField)
        flag(fd);
    for (dbFieldDescriptor* fd = table->indexedFields; fd; fd = fd->nextIndexedField)
        flag(fd);
}

} // namespace

namespace {
// The largest peak of any destroyed scratch. Relaxed ordering is enough: the value orders nothing
// else.
std::atomic<std::size_t> largestScratchPeak{0};
}

dbEvaluatorScratch::~dbEvaluatorScratch()
{
    // A null stop frees every overflow block.
    freeBlocksDownTo(nullptr, nullptr);
    std::size_t seen = largestScratchPeak.load(std::memory_order_relaxed);
    // On failure compare_exchange_weak reloads seen. The loop ends once this peak is stored or a
    // larger one is already there.
    while (peakBytes > seen &&
           !largestScratchPeak.compare_exchange_weak(seen, peakBytes, std::memory_order_relaxed)) {
    }
}

std::size_t dbEvaluatorScratch::largestPeak()
{
    return largestScratchPeak.load(std::memory_order_relaxed);
}

void dbEvaluatorScratch::resetLargestPeak()
{
    largestScratchPeak.store(0, std::memory_order_relaxed);
}

std::size_t dbEvaluatorScratch::headerSize()
{
    // The header is rounded up to max_align_t so the payload after it is aligned. Example: a
    // 24-byte Block with 16-byte alignment takes 32.
    return (sizeof(Block) + alignof(std::max_align_t) - 1) & ~(alignof(std::max_align_t) - 1);
}

// Pops blocks until stop, which must be on the chain or null. The except block is unlinked but not
// freed; the caller relinks it.
void dbEvaluatorScratch::freeBlocksDownTo(Block* stop, Block* except)
{
    while (blocks != stop) {
        Block* b = blocks;
        blocks = b->next;
        if (b != except) {
            blockBytes -= b->size;
            ::operator delete(b);
        }
    }
}

void* dbEvaluatorScratch::allocate(std::size_t n)
{
    // Every request is rounded to max_align_t so the next bump stays aligned. Example: 20 bytes
    // with 16-byte alignment take 32.
    const std::size_t rounded = (n + alignof(std::max_align_t) - 1) & ~(alignof(std::max_align_t) - 1);
    void* p;
    // used never passes inlineSize, because it grows only when the request fits, so the
    // subtraction cannot wrap.
    if (rounded <= inlineSize - used) {
        p = area + used;
        used += rounded;
    } else {
        // A block of its own, behind a header that keeps the chain.
        auto* b = static_cast<Block*>(::operator new(headerSize() + n));
        b->next = blocks;
        b->size = headerSize() + n;
        blocks = b;
        blockBytes += b->size;
        p = reinterpret_cast<char*>(b) + headerSize();
    }
    peakBytes = std::max(peakBytes, held());
    return p;
}

// Rolls the scratch back to mark m while keeping length bytes at keep alive. Inline above the
// mark: the bytes are moved down to the mark and allocated again, and the new address is returned.
// In a block newer than the mark: that block survives as the only one past it. Otherwise keep is
// returned unchanged.
const char* dbEvaluatorScratch::release(const Mark& m, const char* keep, std::size_t length)
{
    if (keep && keep >= area + m.used && keep < area + used) {
        freeBlocksDownTo(m.blocks, nullptr);
        // memmove, because the moved text and its new place may overlap.
        std::memmove(area + m.used, keep, length);
        used = m.used;
        // With used reset to the mark, this allocation starts exactly where the text was moved.
        return static_cast<const char*>(allocate(length)); // the moved text, where it now lies
    }
    Block* kept = nullptr;
    for (Block* b = blocks; keep && b != m.blocks; b = b->next) {
        const char* data = reinterpret_cast<const char*>(b) + headerSize();
        if (keep >= data && keep < reinterpret_cast<const char*>(b) + b->size) {
            kept = b;
            break;
        }
    }
    freeBlocksDownTo(m.blocks, kept);
    used = m.used;
    if (kept) {
        kept->next = blocks;
        blocks = kept;
    }
    return keep;
}

void dbSetCursorNotifier(dbCursorNotifier notifier)
{
    cursorNotifier = notifier;
}

// Starts from the fixed size the caller passes and adds the variable parts in the order
// dbPackRecord lays them out; the two must agree, because the packed row is allocated with this
// size. Example: fixed 24, string "abc" → 28, two 4-byte elements aligned to 4 → 36.
std::size_t dbStoredRecordSize(dbFieldDescriptor* fields, const void* record, std::size_t size)
{
    const char* src = static_cast<const char*>(record);
    dbFieldDescriptor* fd = fields;
    do {
        const char* s = src + fd->appOffs;
        switch (fd->type) {
        case tpString: {
            const char* str = *reinterpret_cast<const char* const*>(s);
            // A null string is stored as an empty one, which is a single terminating byte.
            size += str ? std::strlen(str) + 1 : 1;
            break;
        }
        case tpArray: {
            const auto* arr = reinterpret_cast<const dbAnyArray*>(s);
            dbFieldDescriptor* elem = fd->components;
            std::size_t n = arr->data ? arr->nElems : 0;
            size = alignUp(size, elem->alignment) + n * elem->dbsSize;
            if (fd->attr & dbFieldDescriptor::HasArrayComponents) {
                for (std::size_t i = 0; i < n; i++)
                    size = dbStoredRecordSize(elem, static_cast<const char*>(arr->data) + i * elem->appSize,
                                              size);
            }
            break;
        }
        case tpStructure:
            if (fd->attr & dbFieldDescriptor::HasArrayComponents)
                size = dbStoredRecordSize(fd->components, s, size);
            break;
        default:
            break;
        }
    } while ((fd = fd->next) != fields);
    return size;
}

// Writes fixed fields at their stored offsets in dst and variable parts from offs on, and returns
// the end of what was written.
std::size_t dbPackRecord(dbFieldDescriptor* fields, char* dst, const void* record, std::size_t offs)
{
    const char* src = static_cast<const char*>(record);
    dbFieldDescriptor* fd = fields;
    do {
        char* d = dst + fd->dbsOffs;
        const char* s = src + fd->appOffs;
        switch (fd->type) {
        case tpString: {
            const char* str = *reinterpret_cast<const char* const*>(s);
            std::size_t len = str ? std::strlen(str) + 1 : 1;
            if (str)
                std::memcpy(dst + offs, str, len);
            else
                dst[offs] = '\0';
            auto* v = reinterpret_cast<dbVarying*>(d);
            v->size = std::uint32_t(len);
            v->offs = offs_t(offs);
            offs += len;
            break;
        }
        case tpArray: {
            const auto* arr = reinterpret_cast<const dbAnyArray*>(s);
            dbFieldDescriptor* elem = fd->components;
            std::size_t n = arr->data ? arr->nElems : 0;
            offs = alignUp(offs, elem->alignment);
            auto* v = reinterpret_cast<dbVarying*>(d);
            v->size = std::uint32_t(n);
            v->offs = offs_t(offs);
            const std::size_t slot = offs;
            offs += n * elem->dbsSize;
            const char* data = static_cast<const char*>(arr->data);
            // One-to-one elements are copied in bulk; otherwise each element is packed at its
            // slot, with offsets relative to the element as in copyVarying.
            if (n != 0 && (fd->attr & dbFieldDescriptor::OneToOneMapping)) {
                std::memcpy(dst + slot, data, n * elem->dbsSize);
            } else {
                for (std::size_t i = 0; i < n; i++) {
                    std::size_t at = slot + i * elem->dbsSize;
                    offs = at + dbPackRecord(elem, dst + at, data + i * elem->appSize, offs - at);
                }
            }
            break;
        }
        case tpStructure:
            offs = dbPackRecord(fd->components, dst, s, offs);
            break;
        // One-byte types are copied as one byte whatever dbsSize says.
        case tpBool:
        case tpInt1:
            *d = *s;
            break;
        default:
            std::memcpy(d, s, fd->dbsSize);
            break;
        }
    } while ((fd = fd->next) != fields);
    return offs;
}

void dbUnpackRecord(dbTableDescriptor* table, void* record, const dbRecord* row)
{
    if (row->size < table->fixedSize)
        throw dbException(corruptRow);
    const char* src = reinterpret_cast<const char*>(row);
    dbStoredRow b{src, row->size};
    unpackFields(table->columns, static_cast<char*>(record), src, b);
}

oid_t dbInsertRecord(dbDatabase& db, dbTableDescriptor* table, const void* record)
{
    requireBound(db, table);
    db.beginTransaction(dbExclusiveLock);
    const std::size_t size = dbStoredRecordSize(table->columns, record, table->fixedSize);
    // Row sizes are kept below 2^31 bytes.
    if (size > 0x7FFFFFFFu)
        throw dbException("Record is too large");
    const oid_t oid = db.storage().allocateRow(table->tableId, std::uint32_t(size));
    char* row = reinterpret_cast<char*>(db.storage().getRow(oid));
    // The body is zeroed first, so padding and alignment gaps hold no stale bytes.
    std::memset(row + sizeof(dbRecord), 0, size - sizeof(dbRecord));
    dbPackRecord(table->columns, row, record, table->fixedSize);

    for (dbFieldDescriptor* fd = table->inverseFields; fd; fd = fd->nextInverseField) {
        const char* app = static_cast<const char*>(record) + fd->recordOffs;
        if (fd->type == tpArray) {
            const auto* arr = reinterpret_cast<const dbAnyArray*>(app);
            const oid_t* elems = static_cast<const oid_t*>(arr->data);
            // Elements go last to first; zero references are skipped.
            for (std::size_t i = elems ? arr->nElems : 0; i-- > 0;) {
                if (elems[i] != 0)
                    insertInverseReference(db, fd, oid, elems[i]);
            }
        } else {
            oid_t target = *reinterpret_cast<const oid_t*>(app);
            if (target != 0)
                insertInverseReference(db, fd, oid, target);
        }
    }
    // allocateRow has already counted the new row, so the hash table sees the count including it.
    const std::uint32_t nRows = std::uint32_t(db.storage().getTable(table->tableId)->nRows);
    for (dbFieldDescriptor* fd = table->hashedFields; fd; fd = fd->nextHashedField)
        insertInHashTable(db, fd->hashTable, oid, fd->type, int(fd->dbsSize), fd->dbsOffs, nRows);
    for (dbFieldDescriptor* fd = table->indexedFields; fd; fd = fd->nextIndexedField)
        insertInTTree(db, fd->tTree, oid, fd->type, int(fd->dbsSize), fd->comparator, fd->dbsOffs);
    return oid;
}

void dbUpdateRecord(dbDatabase& db, oid_t oid, dbTableDescriptor* table, const void* record)
{
    requireBound(db, table);
    db.beginTransaction(dbExclusiveLock);
    const char* app = static_cast<const char*>(record);
    const char* old = reinterpret_cast<const char*>(checkedRow(db, table, oid));
    dbStoredRow ob{old, reinterpret_cast<const dbRecord*>(old)->size};
    const std::size_t newSize = dbStoredRecordSize(table->columns, record, table->fixedSize);
    if (newSize > 0x7FFFFFFFu)
        throw dbException("Record is too large");
    // Indexed values that change leave their indices before the row changes and come back after.
    struct UpdatedFlags {
        dbTableDescriptor* table;
        ~UpdatedFlags()
        {
            for (dbFieldDescriptor* fd = table->firstField; fd; fd = fd->nextField)
                fd->attr &= ~dbFieldDescriptor::Updated;
        }
    } clearFlags{table};
    flagChangedIndexedFields(table, old, ob, app);

    // Cascades that reach this row skip it, because the packing below rewrites it anyway.
    recordUnderUpdate = oid;
    {
        TScopeExit notUnderUpdate([] { recordUnderUpdate = 0; });
        for (dbFieldDescriptor* fd = table->inverseFields; fd; fd = fd->nextInverseField) {
            const char* a = app + fd->recordOffs;
            // Read afresh for each field: the previous field's maintenance may have resized or
            // moved rows.
            old = reinterpret_cast<const char*>(checkedRow(db, table, oid));
            ob = dbStoredRow{old, reinterpret_cast<const dbRecord*>(old)->size};
            if (fd->type == tpArray) {
                std::uint32_t oldCount;
                const char* oldElems = storedArray(old, fd, ob, &oldCount);
                // The old elements are copied out, since removals below can invalidate pointers
                // into the row.
                std::vector<oid_t> was(oldCount);
                std::memcpy(was.data(), oldElems, std::size_t(oldCount) * 4);
                const auto* arr = reinterpret_cast<const dbAnyArray*>(a);
                const oid_t* now = static_cast<const oid_t*>(arr->data);
                const std::size_t nowCount = now ? arr->nElems : 0;
                // Matches are searched from where the previous one was found, so an unchanged order
                // costs one pass.
                auto contains = [](const oid_t* v, std::size_t n, oid_t x, std::size_t& from) {
                    for (std::size_t k = 0; k < n; k++) {
                        std::size_t j = (from + k) % n;
                        if (v[j] == x) {
                            from = j + 1;
                            return true;
                        }
                    }
                    return false;
                };
                std::size_t pos = 0;
                // Vanished references are removed before new ones are added.
                for (std::uint32_t i = 0; i < oldCount; i++) {
                    if (was[i] != 0 && !contains(now, nowCount, was[i], pos))
                        removeInverseReference(db, fd, oid, was[i]);
                }
                pos = 0;
                for (std::size_t i = 0; i < nowCount; i++) {
                    if (now[i] != 0 && !contains(was.data(), oldCount, now[i], pos))
                        insertInverseReference(db, fd, oid, now[i]);
                }
            } else {
                oid_t was, now;
                std::memcpy(&was, old + fd->dbsOffs, 4);
                std::memcpy(&now, a, 4);
                if (was != now) {
                    if (was != 0)
                        removeInverseReference(db, fd, oid, was);
                    if (now != 0)
                        insertInverseReference(db, fd, oid, now);
                }
            }
        }
    }

    // Changed fields leave their indices while the row still holds the old values they were filed
    // under.
    for (dbFieldDescriptor* fd = table->hashedFields; fd; fd = fd->nextHashedField) {
        if (fd->attr & dbFieldDescriptor::Updated)
            removeFromHashTable(db, fd->hashTable, oid, fd->type, int(fd->dbsSize), fd->dbsOffs);
    }
    for (dbFieldDescriptor* fd = table->indexedFields; fd; fd = fd->nextIndexedField) {
        if (fd->attr & dbFieldDescriptor::Updated)
            removeFromTTree(db, fd->tTree, oid, fd->type, int(fd->dbsSize), fd->comparator, fd->dbsOffs);
    }

    // The record's strings may point into the old version, which resizeRow may free at once:
    // nothing is allocated between the resize and the packing, so they are still intact.
    old = reinterpret_cast<const char*>(db.storage().getRow(oid));
    char* row = reinterpret_cast<char*>(db.storage().resizeRow(oid, std::uint32_t(newSize)));
    // The region was kept: the record's strings may point into this very row, so it is packed into
    // a buffer first.
    if (row == old) {
        // The very object being read: pack aside, then copy over.
        dbSmallBuffer buf(newSize);
        std::memset(buf.base(), 0, newSize);
        dbPackRecord(table->columns, buf.base(), record, table->fixedSize);
        // Only the body is copied, so the size and links that resizeRow set stay as they are.
        std::memcpy(row + sizeof(dbRecord), buf.base() + sizeof(dbRecord), newSize - sizeof(dbRecord));
    } else {
        std::memset(row + sizeof(dbRecord), 0, newSize - sizeof(dbRecord));
        dbPackRecord(table->columns, row, record, table->fixedSize);
    }

    for (dbFieldDescriptor* fd = table->hashedFields; fd; fd = fd->nextHashedField) {
        if (fd->attr & dbFieldDescriptor::Updated)
            insertInHashTable(db, fd->hashTable, oid, fd->type, int(fd->dbsSize), fd->dbsOffs, 0);
    }
    for (dbFieldDescriptor* fd = table->indexedFields; fd; fd = fd->nextIndexedField) {
        if (fd->attr & dbFieldDescriptor::Updated)
            insertInTTree(db, fd->tTree, oid, fd->type, int(fd->dbsSize), fd->comparator, fd->dbsOffs);
    }
    notifyCursors(db, oid, false);
}

namespace {

// Takes the row out of the inverse fields of the rows it refers to. The row is read afresh for
// each field: removing one reference may cascade into removing or resizing other rows, which can
// grow and remap the file and leave an earlier pointer into it dangling. The caller has put the
// row on the removal chain, so the cascade never changes the row itself.
void removeInverseReferencesOf(dbDatabase& db, dbTableDescriptor* table, oid_t oid)
{
    // One pass per inverse field, with no pointer kept across passes.
    for (dbFieldDescriptor* fd = table->inverseFields; fd; fd = fd->nextInverseField) {
        const char* row = reinterpret_cast<const char*>(checkedRow(db, table, oid));
        dbStoredRow b{row, reinterpret_cast<const dbRecord*>(row)->size};
        if (fd->type == tpArray) {
            std::uint32_t n;
            const char* elems = storedArray(row, fd, b, &n);
            std::vector<oid_t> targets(n);
            std::memcpy(targets.data(), elems, std::size_t(n) * 4);
            // Targets come from the copy, last to first, skipping zero references.
            for (std::uint32_t i = n; i-- > 0;) {
                if (targets[i] != 0)
                    removeInverseReference(db, fd, oid, targets[i]);
            }
        } else {
            oid_t target;
            std::memcpy(&target, row + fd->dbsOffs, 4);
            if (target != 0)
                removeInverseReference(db, fd, oid, target);
        }
    }
}

} // namespace

void dbRemoveRecord(dbDatabase& db, dbTableDescriptor* table, oid_t oid)
{
    requireBound(db, table);
    db.beginTransaction(dbExclusiveLock);
    checkedRow(db, table, oid);
    {
        // The scope closes before the index removal: by then every cascade has finished.
        RemovalScope scope(db, oid);
        removeInverseReferencesOf(db, table, oid);
    }
    // Indices are cleared while the row still holds its values, before unlinkRow frees it.
    for (dbFieldDescriptor* fd = table->hashedFields; fd; fd = fd->nextHashedField)
        removeFromHashTable(db, fd->hashTable, oid, fd->type, int(fd->dbsSize), fd->dbsOffs);
    for (dbFieldDescriptor* fd = table->indexedFields; fd; fd = fd->nextIndexedField)
        removeFromTTree(db, fd->tTree, oid, fd->type, int(fd->dbsSize), fd->comparator, fd->dbsOffs);
    db.storage().unlinkRow(table->tableId, oid);
    notifyCursors(db, oid, true);
}

void dbRemoveAllRows(dbDatabase& db, dbTableDescriptor* table)
{
    requireBound(db, table);
    db.beginTransaction(dbExclusiveLock);
    // The list is detached and the table counted empty first; the walk below follows the old
    // chain.
    dbTable* t = db.storage().getWritableTable(table->tableId);
    oid_t next = t->firstRow;
    // A list with nRows rows takes at most nRows + 1 steps, so more than that means a cycle.
    const std::uint32_t limit = std::uint32_t(t->nRows);
    t->firstRow = t->lastRow = 0;
    t->nRows = 0;
    struct Emptying {
        // The previous value is saved and restored, so a nested emptying does not clear it for the
        // outer one.
        dbTableDescriptor* saved = tableBeingEmptied;
        explicit Emptying(dbTableDescriptor* t) { tableBeingEmptied = t; }
        ~Emptying() { tableBeingEmptied = saved; }
    } emptying(table);
    std::uint32_t steps = 0;
    while (next != 0) {
        if (++steps > limit + 1)
            throw dbException(corruptRow); // a cycle in the row list
        const oid_t oid = next;
        const char* row = reinterpret_cast<const char*>(checkedRow(db, table, oid));
        // The next link is read before the row is freed.
        next = reinterpret_cast<const dbRecord*>(row)->next;
        RemovalScope scope(db, oid);
        removeInverseReferencesOf(db, table, oid);
        // Rows unchanged in this transaction keep their space until commit.
        db.storage().freeObject(oid);
        notifyCursors(db, oid, true);
    }
    // Indices are cleared wholesale once, instead of one removal per row.
    for (dbFieldDescriptor* fd = table->hashedFields; fd; fd = fd->nextHashedField)
        clearHashTable(db, fd->hashTable);
    for (dbFieldDescriptor* fd = table->indexedFields; fd; fd = fd->nextIndexedField)
        clearTTree(db, fd->tTree);
}

void dbDatabase::insertRecord(dbTableDescriptor* table, oid_t* oid, const void* record)
{
    // The new oid is written back only when the caller asked for it.
    oid_t id = dbInsertRecord(*this, table, record);
    if (oid)
        *oid = id;
}

void dbDatabase::updateRecord(oid_t oid, dbTableDescriptor* table, const void* record)
{
    dbUpdateRecord(*this, oid, table, record);
}

void dbDatabase::removeRecord(dbTableDescriptor* table, oid_t oid)
{
    dbRemoveRecord(*this, table, oid);
}

void dbDatabase::removeAllRows(dbTableDescriptor* table)
{
    dbRemoveAllRows(*this, table);
}
