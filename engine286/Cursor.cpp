/*
 * Keeps a cursor over one table's rows, stepping either through the table's own row chain
 * (allRecords, holding only its first and last ids) or through a selection of ids stored in a
 * doubly linked chain of fixed-capacity segments. A cursor is filled by select, or by beginSelect,
 * then add for each id, then finishSelect; gotoFirst and gotoNext then move currId, and fetch,
 * update and removeCurrent act on that row. Each selecting call links the cursor into the calling
 * thread's cursor list. The notifier registered with the record layer walks that list, so a row
 * changed or removed elsewhere is refetched or cleared in every cursor of the thread positioned on
 * it. An optional bitmap indexed by id drops duplicate ids as they are added.
 */
#include "engine286/Cursor.h"

#include "engine286/Schema.h"
#include "engine286/Storage.h"
#include "platform/rtl/Guards.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace {

// The record layer tells the calling thread's cursors about every row it changes or removes.
void notifyThreadCursors(dbDatabase& db, oid_t oid, bool removed)
{
    // With no thread context no cursor of this thread can be linked, so there is nobody to tell.
    dbDatabaseThreadContext* ctx = db.storage().getThreadContext();
    if (!ctx)
        return;
    // The follower is read before the call, so the walk does not depend on the visited cursor
    // staying linked.
    for (dbL2List* l = ctx->cursors.next; l != &ctx->cursors;) {
        dbL2List* next = l->next;
        static_cast<dbAnyCursor*>(l)->rowChanged(oid, removed);
        l = next;
    }
}

void registerNotifier()
{
    // A function-local static is initialized once, so the notifier is installed by the first
    // cursor constructed and never again.
    static const bool registered = (dbSetCursorNotifier(notifyThreadCursors), true);
    (void)registered;
}

inline int lockFor(int cursorType)
{
    // Only update cursors take the exclusive lock; every other cursor type reads under a shared
    // one.
    return cursorType == dbCursorForUpdate ? dbExclusiveLock : dbSharedLock;
}

} // namespace

// Reports to stderr and aborts, so callers never continue past a failed check.
void dbCursorAssertion(const char* text)
{
    std::fprintf(stderr, "Assertion failed: %s\n", text);
    std::fflush(stderr);
    std::abort();
}

// ---- Selection ---------------------------------------------------------------------------------

void dbSelection::add(oid_t oid)
{
    // A new segment is appended when there is none yet or the last one is full; nRows counts ids
    // over all segments.
    if (last == nullptr || last->nRows == segmentSize) {
        auto* seg = new segment;
        seg->prev = last;
        seg->next = nullptr;
        seg->nRows = 0;
        if (last)
            last->next = seg;
        else
            first = seg;
        last = seg;
    }
    last->rows[last->nRows++] = oid;
    nRows += 1;
}

// Frees every segment and clears the position, leaving an empty selection.
void dbSelection::reset()
{
    for (segment* seg = first; seg;) {
        segment* next = seg->next;
        delete seg;
        seg = next;
    }
    first = last = curr = nullptr;
    nRows = 0;
    pos = 0;
}

// ---- Cursor ------------------------------------------------------------------------------------

dbAnyCursor::dbAnyCursor(dbTableDescriptor& t, int cursorType, void* rec)
    : db(t.db == DETACHED_TABLE ? nullptr : t.db), table(&t), type(std::uint8_t(cursorType)),
      defaultType(std::uint8_t(cursorType)), record(rec)
{
    // A cursor on a detached table starts with no database; bind resolves it when the cursor is
    // first used.
    registerNotifier();
}

dbAnyCursor::~dbAnyCursor() = default;

void dbAnyCursor::bind()
{
    // The database is taken from the table on first use; a table still detached or without an id
    // is fatal.
    if (db == nullptr) {
        db = table->db == DETACHED_TABLE ? nullptr : table->db;
        if (db == nullptr || table->tableId == 0)
            dbCursorAssertion(
                "((void)\"cursor associated with online database table\", table->tableId != 0)");
    } else if (table->db != db) {
        // A descriptor shared between databases: use the one bound to ours (itself or its copy).
        if (dbTableDescriptor* bound = dbFindBoundTable(*db, table))
            table = bound;
    }
    if (table->tableId == 0)
        dbCursorAssertion("((void)\"cursor associated with online database table\", table->tableId != 0)");
}

void dbAnyCursor::linkToThread()
{
    // Joining the thread's list is what lets notifyThreadCursors reach this cursor.
    link(&db->storage().getThreadContext()->cursors);
}

void dbAnyCursor::clearSelection()
{
    // Unlinked first, so a cleared cursor gets no more row notices until it selects again.
    unlink();
    selection.reset();
    eliminateDuplicates = false;
    allRecords = false;
    firstId = lastId = currId = 0;
    updateInProgress = false;
    removed = false;
    removeMovedForward = false;
}

void dbAnyCursor::reset()
{
    bind();
    clearSelection();
}

int dbAnyCursor::select(int cursorType)
{
    type = std::uint8_t(cursorType);
    reset();
    if (!db->isOpen())
        dbCursorAssertion("opened");
    db->beginTransaction(lockFor(type));
    const dbTable* t = db->storage().getTable(table->tableId);
    // No ids are copied: the cursor keeps the bounds of the table's row chain, and nRows is the
    // table's count, so the count is known without walking the rows.
    firstId = t->firstRow;
    lastId = t->lastRow;
    selection.nRows = std::uint32_t(t->nRows);
    allRecords = true;
    linkToThread();
    if (gotoFirst() && prefetch)
        fetch();
    return int(selection.nRows);
}

void dbAnyCursor::beginSelect(int cursorType)
{
    // Opens the transaction and links the cursor; the caller then feeds ids through add and ends
    // with finishSelect.
    type = std::uint8_t(cursorType);
    reset();
    if (!db->isOpen())
        dbCursorAssertion("opened");
    db->beginTransaction(lockFor(type));
    linkToThread();
}

int dbAnyCursor::finishSelect()
{
    // Positions on the first gathered id and returns how many were kept.
    if (gotoFirst() && prefetch)
        fetch();
    return int(selection.nRows);
}

bool dbAnyCursor::gotoFirst()
{
    removed = false;
    removeMovedForward = false;
    if (allRecords) {
        currId = firstId;
        return currId != 0;
    }
    selection.curr = selection.first;
    selection.pos = 0;
    currId = selection.curr ? selection.curr->rows[0] : 0;
    return currId != 0;
}

bool dbAnyCursor::gotoNext()
{
    // After removeCurrent moved forward, currId already names the follower, so this call only
    // reports it instead of skipping it.
    if (removed && removeMovedForward) {
        // The removal already moved onto the row after the removed one.
        removed = false;
        removeMovedForward = false;
        return currId != 0;
    }
    removed = false;
    removeMovedForward = false;
    if (allRecords) {
        // Rows appended after the select are not part of it: a loop that inserts into the table
        // it steps through still ends.
        if (currId == 0 || currId == lastId)
            return false;
        oid_t next = db->storage().getRow(currId)->next;
        if (next == 0)
            return false;
        currId = next;
        return true;
    }
    dbSelection::segment* seg = selection.curr;
    if (seg == nullptr)
        return false;
    if (selection.pos + 1 < seg->nRows) {
        selection.pos += 1;
        currId = seg->rows[selection.pos];
        // A selection's rows lie scattered over the file and the select that found them has
        // usually pushed them out of the caches since: the row a few steps ahead is fetched now,
        // so that stepping and fetching does not wait for each row in turn.
        const std::uint32_t ahead = selection.pos + 8;
        // At pos 10 of a 100-row segment the row at pos 18 is prefetched; only a handle with
        // neither the free marker nor flag bits addresses row data, so no other is touched.
        if (ahead < seg->nRows) {
            const offs_t h = db->storage().getObjectHandle(seg->rows[ahead]);
            if ((h & (dbFreeHandleMarker | dbFlagsMask)) == 0)
                __builtin_prefetch(db->storage().getBase() + h);
        }
        return true;
    }
    if (seg->next) {
        selection.curr = seg->next;
        selection.pos = 0;
        currId = seg->next->rows[0];
        return true;
    }
    return false;
}

void dbAnyCursor::positionAt(oid_t oid)
{
    removed = false;
    removeMovedForward = false;
    // Rejected before reset, so a null id leaves the cursor's current selection intact.
    if (oid == 0)
        throw dbException("Null reference");
    reset();
    db->beginTransaction(lockFor(type));
    linkToThread();
    currId = oid;
    // The cursor becomes a one-row selection holding only oid.
    selection.add(oid);
    selection.curr = selection.first;
    selection.pos = 0;
    if (prefetch)
        fetch();
}

void dbAnyCursor::fetch()
{
    if (currId == 0)
        throw dbException("No current record");
    dbUnpackRecord(table, record, db->storage().getRow(currId));
}

void dbAnyCursor::update()
{
    if (type != dbCursorForUpdate)
        throw dbException("Update through a read-only cursor");
    if (currId == 0)
        throw dbException("No current record");
    updateInProgress = true;
    // The flag is cleared even if updateRecord throws; while set, rowChanged skips refetching the
    // record being written.
    TScopeExit done([this] { updateInProgress = false; });
    db->updateRecord(currId, table, record);
}

void dbAnyCursor::removeCurrent()
{
    const oid_t removedId = currId;
    // Reading the row first means a stale id throws before firstId, lastId or the segments change.
    if (type != dbCursorForUpdate || removedId == 0)
        dbCursorAssertion("type == dbCursorForUpdate && removedId != 0");
    // A stale id throws here, before the selection changes.
    const dbRecord* row = db->storage().getRow(removedId);
    bool forward = false;
    // With a follower, the cursor moves forward onto it; a sole row empties the range; removing
    // the last row steps back, e.g. removing 9 from 5→7→9 makes 7 both currId and lastId, so the
    // next gotoNext ends.
    if (allRecords) {
        const oid_t next = row->next, prev = row->prev;
        if (next != 0 && removedId != lastId) {
            if (removedId == firstId)
                firstId = next;
            currId = next;
            forward = true;
        } else if (removedId == firstId) {
            firstId = lastId = currId = 0;
        } else {
            currId = lastId = prev;
        }
    } else {
        dbSelection::segment* seg = selection.curr;
        std::uint32_t pos = selection.pos;
        seg->nRows -= 1;
        // An emptied segment is unlinked and freed, and the cursor moves to the next segment's
        // first id, or else the previous one's last.
        if (seg->nRows == 0) {
            dbSelection::segment* next = seg->next;
            dbSelection::segment* prev = seg->prev;
            (prev ? prev->next : selection.first) = next;
            (next ? next->prev : selection.last) = prev;
            delete seg;
            if (next) {
                selection.curr = next;
                selection.pos = 0;
                currId = next->rows[0];
                forward = true;
            } else if (prev) {
                selection.curr = prev;
                selection.pos = prev->nRows - 1;
                currId = prev->rows[selection.pos];
            } else {
                selection.curr = nullptr;
                selection.pos = 0;
                currId = 0;
            }
        } else if (pos < seg->nRows) {
            // After the decrement nRows - pos ids follow the removed one; for rows [4,6,8] at pos
            // 1, one id shifts down, giving [4,8] with currId 8 and pos unchanged.
            std::memmove(&seg->rows[pos], &seg->rows[pos + 1], (seg->nRows - pos) * sizeof(oid_t));
            currId = seg->rows[pos];
            forward = true;
        } else {
            selection.pos = pos - 1;
            currId = seg->rows[selection.pos];
        }
    }
    {
        // The selection moves off removedId first, so the removal notice for that id does not
        // clear this cursor's new position.
        updateInProgress = true;
        TScopeExit done([this] { updateInProgress = false; });
        db->removeRecord(table, removedId);
    }
    removed = true;
    removeMovedForward = forward;
    // The cursor's record buffer is refilled from the row it now stands on.
    if (currId != 0)
        fetch();
}

void dbAnyCursor::removeAllSelected()
{
    if (type != dbCursorForUpdate)
        dbCursorAssertion("type == dbCursorForUpdate");
    if (allRecords) {
        if (db == nullptr)
            dbCursorAssertion("db != NULL");
        // An all-records cursor removes the whole table at once and then empties itself.
        db->removeAllRows(table);
        reset();
    } else if (selection.first != nullptr) {
        for (dbSelection::segment* seg = selection.first; seg; seg = seg->next) {
            for (std::uint32_t i = 0; i < seg->nRows; i++) {
                // A row removed already (by a cascade of an earlier removal) is skipped.
                const offs_t handle = db->storage().getObjectHandle(seg->rows[i]);
                if ((handle & (dbFreeHandleMarker | dbFlagsMask)) == 0)
                    db->removeRecord(table, seg->rows[i]);
            }
        }
        reset();
    } else if (currId != 0) {
        db->removeRecord(table, currId);
        currId = 0;
    }
}

bool dbAnyCursor::add(oid_t oid)
{
    // Returns false once the limit is reached; true means the caller may keep adding, e.g. with
    // limit 3 the third new id is kept but false is returned.
    if (selection.nRows >= limit)
        return false;
    // A duplicate counts as accepted but is not stored again, so it does not use up the limit.
    if (eliminateDuplicates) {
        if (isMarked(oid))
            return true;
        mark(oid);
    }
    selection.add(oid);
    return selection.nRows < limit;
}

void dbAnyCursor::enableDuplicateElimination()
{
    // With a limit below 2 no duplicate can appear, so no bitmap is built.
    if (eliminateDuplicates || limit < 2)
        return;
    eliminateDuplicates = true;
    // One bit per id in use, rounded up to whole 32-bit words: 70 ids need 3 words.
    const std::uint32_t words = (db->storage().getWorkingIndexUsed() + 31) / 32;
    if (words > bitmapSize) {
        // Released first: the old and the new bitmap need not both fit in memory.
        bitmap.reset();
        bitmapSize = 0;
        bitmap.reset(new std::uint32_t[words]);
        bitmapSize = words;
    }
    // Cleared whether the bitmap was just allocated or reused from an earlier selection.
    std::memset(bitmap.get(), 0, std::size_t(bitmapSize) * sizeof(std::uint32_t));
}

bool dbAnyCursor::isMarked(oid_t oid) const
{
    // Ids beyond the bitmap (allocated after it was sized) have not been marked.
    return bitmap != nullptr && oid / 32 < bitmapSize && (bitmap[oid / 32] & (1u << (oid % 32))) != 0;
}

void dbAnyCursor::mark(oid_t oid)
{
    if (bitmap == nullptr)
        return;
    if (oid / 32 >= bitmapSize) {
        // Grows just enough to hold oid: oid 100 with 3 words gives 4 words, zero-filled, with the
        // old bits copied in.
        const std::uint32_t words = oid / 32 + 1;
        std::unique_ptr<std::uint32_t[]> grown(new std::uint32_t[words]());
        std::memcpy(grown.get(), bitmap.get(), std::size_t(bitmapSize) * sizeof(std::uint32_t));
        bitmap = std::move(grown);
        bitmapSize = words;
    }
    bitmap[oid / 32] |= 1u << (oid % 32);
}

void dbAnyCursor::rowChanged(oid_t oid, bool rowRemoved)
{
    // Only a cursor standing on the changed row reacts: a removed row leaves it with no current
    // record, so fetch then throws; a changed row is refetched unless this cursor is the one
    // writing it.
    if (currId != oid)
        return;
    if (rowRemoved)
        currId = 0;
    else if (record != nullptr && !updateInProgress)
        fetch();
}
