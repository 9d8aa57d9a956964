/*
 * Checks a database file for consistency without changing it, recording each problem as an error
 * or warning string in a dbCheckReport along with counts of live objects, tables and rows.
 * Checker::run reads the whole file into memory and checkHeader picks the committed root. That
 * root's object index, owned space and bitmap pages are then compared, and each table's row list
 * is walked from the Metatable. Every hash and T-tree index is matched against its table's rows,
 * and the free object chain is walked. Later stages run only when earlier ones reported no error,
 * and each relies on the h, index and used fields that checkHeader sets.
 */
#include "engine286/Checker.h"

#include "engine286/Format.h"
#include "engine286/HashIndex.h"
#include "engine286/TTree.h"
#include "platform/os/FileMapping.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>

namespace {

// Holds the report it fills and the in-memory copy of the file that every check reads; one
// instance checks one file through run.
class Checker {
public:
    explicit Checker(dbCheckReport& r) : report(r) {}

    // On any open, size or read failure it records a single error and stops, leaving the report's
    // counts at their initial values.
    void run(const std::string& fileName)
    {
        os::File file;
        if (file.open(fileName, true, false) != 0)
            return error("cannot open the file");
        std::int64_t length = file.size();
        // The header is read straight from offset 0, so at least one full page must exist before
        // checkHeader reinterprets it.
        if (length < std::int64_t(dbPageSize))
            return error("the file is shorter than one page");
        if (std::uint64_t(length) >= dbMaxFileSize)
            return error("the file is longer than the format allows");
        // The whole file is kept in memory, so every later offset is tested with inFile against
        // data.size() before it is read.
        data.resize(std::size_t(length));
        if (file.pread(data.data(), data.size(), 0) != 0)
            return error("cannot read the file");
        checkHeader();
    }

private:
    dbCheckReport& report;
    std::vector<char> data;
    // These three point into, or are taken from, data and stay unset until checkHeader accepts the
    // committed root.
    const dbHeader* h = nullptr;
    const offs_t* index = nullptr;
    // The committed root's indexUsed: only oids below it are examined anywhere.
    std::uint32_t used = 0;

    void error(const std::string& text) { report.errors.push_back(text); }
    void warning(const std::string& text) { report.warnings.push_back(text); }
    static std::string num(std::uint64_t v) { return std::to_string(v); }

    // True when the bytes [pos, pos + size) lie inside the loaded file; for example pos 4096 with
    // size 4 passes in an 8192-byte file, and pos 8190 with size 4 fails.
    bool inFile(std::uint64_t pos, std::uint64_t size) const { return pos + size <= data.size(); }

    void checkHeader()
    {
        h = reinterpret_cast<const dbHeader*>(data.data());
        if (h->initialized != 1)
            return error("the file is not initialised");
        if (!dbKnownFormatVersion(*h))
            return error("unknown format version " + num(h->majorVersion) + "." + num(h->minorVersion));
        // Only root 0 or 1 can be the committed one; any other value makes h->root unusable.
        if (h->curr != 0 && h->curr != 1)
            return error("invalid committed root " + num(std::uint32_t(h->curr)));
        if (h->dirty != 0 && h->dirty != 1)
            error("invalid dirty flag");
        // A dirty file's header size is not compared with the file length; only a clean one must
        // match.
        report.dirty = h->dirty != 0;
        if (!report.dirty && h->size != data.size())
            error("header size " + num(h->size) + " differs from the file length " + num(data.size()));
        // A dirty file whose last one-flush commit did not complete: the open takes the other
        // root, so that is the committed state.
        const int curr = report.dirty && data.size() >= dbPageSize &&
                                 !dbCommitRecordHolds(data.data(), data.size(), h->curr)
                             ? 1 - h->curr
                             : h->curr;
        const dbRoot& root = h->root[curr];
        // Each array must start on a page boundary, not at 0, and hold its entries, four bytes
        // each, inside the file.
        for (offs_t arr : {root.index, root.shadowIndex}) {
            std::uint32_t n = arr == root.index ? root.indexSize : root.shadowIndexSize;
            if (arr % dbPageSize != 0 || arr == 0 || !inFile(arr, std::uint64_t(n) * 4))
                return error("an index array of the committed root lies outside the file");
        }
        // indexUsed must cover the reserved oids and stay within indexSize, and the shadow array
        // must be able to hold every used entry.
        if (root.indexSize % dbHandlesPerPage != 0 || root.indexUsed < dbFirstUserId ||
            root.indexUsed > root.indexSize || root.shadowIndexSize < root.indexUsed)
            return error("invalid sizes in the committed root");
        index = reinterpret_cast<const offs_t*>(data.data() + root.index);
        used = root.indexUsed;
        // A clean file's working root must mirror the committed one: its index is the committed
        // shadow, with the same used count, free list and first used entries.
        if (!report.dirty) {
            const dbRoot& w = h->root[1 - curr];
            if (w.index != root.shadowIndex || w.indexUsed != root.indexUsed || w.freeList != root.freeList ||
                std::memcmp(data.data() + w.index, index, std::size_t(used) * 4) != 0)
                error("the working root of a clean file differs from the committed root");
        }
        // Table checks walk rows through index, so they run only when the index and space
        // ownership raised no error; the free chain is always checked.
        checkIndexAndBitmap(root);
        if (report.errors.empty())
            checkTables();
        checkFreeChain(root);
    }

    // Rows carry their size in their own dbRecord header, while other kinds have a fixed size from
    // dbInternalObjectSize; 0 means the row header lies outside the file, which callers treat as
    // invalid.
    std::uint32_t objectSize(offs_t entry) const
    {
        unsigned kind = entry & dbFlagsMask;
        if (kind != dbRowObject)
            return dbInternalObjectSize(kind);
        offs_t pos = entry & ~dbFlagsMask;
        if (!inFile(pos, sizeof(dbRecord)))
            return 0;
        return reinterpret_cast<const dbRecord*>(data.data() + pos)->size;
    }

    void checkIndexAndBitmap(const dbRoot& root)
    {
        if (index[0] != dbFreeHandleMarker)
            error("entry 0 is not the null reference");
        // The bitmap pages are the run of entries from dbBitmapId that are not free; every entry
        // after that run and below dbFirstUserId must be free.
        std::uint32_t pages = 0;
        while (dbBitmapId + pages < dbFirstUserId && index[dbBitmapId + pages] != dbFreeHandleMarker)
            pages++;
        for (oid_t i = dbBitmapId + pages; i < dbFirstUserId; i++) {
            if (index[i] != dbFreeHandleMarker)
                return error("bitmap page entries are not contiguous (oid " + num(i) + ")");
        }
        // Who owns each quantum: built from the header, the committed root's two arrays and
        // every live object.
        std::vector<std::uint32_t> owner((data.size() + dbAllocationQuantum - 1) / dbAllocationQuantum, 0);
        // A nonzero owner for the header and the two index arrays, so that objects overlapping
        // them are reported.
        const std::uint32_t arrayOwner = 0xFFFFFFFF;
        // Marks each 16-byte quantum of [pos, pos + size) with its owner; pos 32 with size 20
        // covers quanta 2 and 3, because (32 + 20 + 15) / 16 = 4. At the first overlap it stops
        // claiming that object.
        auto claim = [&](std::uint64_t pos, std::uint64_t size, std::uint32_t who) {
            if (!inFile(pos, size)) {
                error("object " + num(who) + " lies outside the file");
                return;
            }
            for (std::uint64_t q = pos / 16; q < (pos + size + 15) / 16; q++) {
                if (owner[q] != 0) {
                    error("object " + num(who) + " overlaps object " + num(owner[q]) + " at " + num(q * 16));
                    return;
                }
                owner[q] = who;
            }
        };
        claim(0, dbPageSize, arrayOwner);
        claim(root.index, std::uint64_t(root.indexSize) * 4, arrayOwner);
        claim(root.shadowIndex, std::uint64_t(root.shadowIndexSize) * 4, arrayOwner);
        // Oid 0 is the null reference checked above, so scanning starts at 1.
        for (oid_t i = 1; i < used; i++) {
            offs_t e = index[i];
            if (e & dbFreeHandleMarker)
                continue;
            unsigned kind = e & dbFlagsMask;
            offs_t pos = e & ~dbFlagsMask;
            // An entry's low bits give its kind and the rest give its position, which must be
            // nonzero and aligned to the allocation quantum.
            if (kind > dbHashTableItemMarker || pos == 0 || pos % dbAllocationQuantum != 0) {
                error("invalid index entry " + num(e) + " of oid " + num(i));
                continue;
            }
            // Below dbFirstUserId an entry must be a page object exactly when it lies in the
            // bitmap range; user oids are not restricted by this test.
            if ((i >= dbBitmapId && i < dbFirstUserId) != (kind == dbPageObjectMarker && i < dbFirstUserId)) {
                error("oid " + num(i) + " has the wrong kind");
                continue;
            }
            std::uint32_t size = objectSize(e);
            if (kind == dbRowObject && size < sizeof(dbRecord)) {
                error("row " + num(i) + " has an invalid size");
                continue;
            }
            // Counted even when its claim below fails, so liveObjects reflects index entries, not
            // clean placements.
            report.liveObjects++;
            claim(pos, size, i);
        }
        // Compare with the committed bitmap.
        std::uint64_t q = 0;
        std::uint64_t leaked = 0, firstLeak = 0;
        // Bit b of bitmap page p describes quantum p * dbPageSize * 8 + b, read least significant
        // bit first within each byte.
        for (std::uint32_t p = 0; p < pages; p++) {
            offs_t pagePos = index[dbBitmapId + p] & ~dbFlagsMask;
            if (!inFile(pagePos, dbPageSize))
                return error("bitmap page " + num(p) + " lies outside the file");
            const unsigned char* bits = reinterpret_cast<const unsigned char*>(data.data() + pagePos);
            for (std::uint32_t b = 0; b < dbPageSize * 8; b++, q++) {
                bool set = (bits[b >> 3] >> (b & 7)) & 1;
                bool owned = q < owner.size() && owner[q] != 0;
                // Live data in space the bitmap marks free is fatal to this comparison, so the
                // scan stops at the first case.
                if (owned && !set) {
                    error("object " + num(owner[q]) + " lies in space the bitmap calls free (" + num(q * 16) +
                          ")");
                    return;
                }
                // Set but unowned space is counted as leaked. Past the end of the file this is an
                // error only for a clean file; a dirty file's bits there are counted like any
                // other leak.
                if (set && !owned) {
                    if (q * 16 >= data.size() && !report.dirty) {
                        error("the bitmap claims space beyond the end of the file");
                        return;
                    }
                    if (leaked++ == 0)
                        firstLeak = q * 16;
                }
            }
        }
        // Space beyond the last bitmap page is simply unallocated: the next growth puts its
        // bitmap pages there.
        for (; q < owner.size(); q++) {
            // Any owned quantum past the last bitmap page has no bit describing it.
            if (owner[q] != 0)
                return error("object " + num(owner[q]) + " lies beyond the bitmap");
        }
        if (leaked)
            warning(num(leaked * 16) + " bytes are allocated but unused (first at " + num(firstLeak) + ")");
    }

    // A row entry has neither the free marker nor kind bits, and its recorded size must cover at
    // least the dbRecord header.
    bool liveRow(oid_t oid) const
    {
        return oid != 0 && oid < used && (index[oid] & (dbFreeHandleMarker | dbFlagsMask)) == 0 &&
               objectSize(index[oid]) >= sizeof(dbRecord);
    }
    // Does no checking, so callers must first know that oid is a live row; a row entry's value is
    // its offset because its flag bits are zero.
    const dbRecord* row(oid_t oid) const
    {
        return reinterpret_cast<const dbRecord*>(data.data() + index[oid]);
    }

    // Walks one table's row list; every row must be on exactly one list.
    void checkChain(oid_t tableId, std::map<oid_t, oid_t>& onChain)
    {
        // The name and field array must lie within the table definition's own size before they are
        // read here and in checkIndices.
        const dbTable* t = reinterpret_cast<const dbTable*>(row(tableId));
        if (t->size < sizeof(dbTable) || std::uint64_t(t->name.offs) + t->name.size > t->size ||
            std::uint64_t(t->fields.offs) + std::uint64_t(t->fields.size) * sizeof(dbField) > t->size)
            return error("table definition " + num(tableId) + " is malformed");
        oid_t prev = 0;
        std::int64_t count = 0;
        // A repeated row, and so any cycle, is caught by the onChain test, because the row would
        // already be recorded.
        for (oid_t r = t->firstRow; r != 0; r = row(r)->next) {
            if (!liveRow(r))
                return error("table " + num(tableId) + " links to a dead object " + num(r));
            if (onChain.count(r))
                return error("row " + num(r) + " is on the lists of tables " + num(onChain[r]) + " and " +
                             num(tableId));
            onChain[r] = tableId;
            if (row(r)->prev != prev)
                error("row " + num(r) + " has a wrong back link");
            if (row(r)->size < std::uint32_t(t->fixedSize))
                error("row " + num(r) + " is shorter than its table's fixed part");
            prev = r;
            count++;
            // The walk stops at the row the table names as last, even if that row still links on.
            if (r == t->lastRow && row(r)->next != 0) {
                if (!report.dirty)
                    error("the last row " + num(r) + " of table " + num(tableId) + " links on");
                break; // a dirty file's in-place link, which recovery resets
            }
        }
        // After a full walk prev is the final row reached, or 0 for an empty list, and it must
        // equal lastRow.
        if (prev != t->lastRow)
            error("table " + num(tableId) + " ends at " + num(prev) + " but names " + num(t->lastRow) +
                  " as its last row");
        if (count != t->nRows)
            error("table " + num(tableId) + " has " + num(count) + " rows but counts " + num(t->nRows));
        report.rows += std::uint32_t(count);
    }

    void checkTables()
    {
        if (!liveRow(dbMetatableId))
            return error("the Metatable row is missing");
        std::map<oid_t, oid_t> onChain;
        // The Metatable's rows are table definitions, so after this call onChain holds exactly the
        // tables to check.
        checkChain(dbMetatableId, onChain);
        std::vector<oid_t> tables;
        for (auto& [r, t] : onChain)
            tables.push_back(r);
        report.tables = std::uint32_t(tables.size());
        // Resets the count so that report.rows sums the rows of the listed tables, not the
        // Metatable's own list.
        report.rows = 0;
        // All chains share onChain, so a row on two tables' lists is reported on the second one.
        for (oid_t t : tables)
            checkChain(t, onChain);
        std::uint32_t strays = 0;
        // Rows that are live but on no list are only warned about, because no table or index
        // depends on them.
        for (oid_t i = dbFirstUserId; i < used; i++) {
            if (liveRow(i) && !onChain.count(i))
                strays++;
        }
        if (strays)
            warning(num(strays) + " rows are on no table's list");
        // Index checks rely on onChain being the exact row set of each table.
        if (!report.errors.empty())
            return;
        for (oid_t t : tables)
            checkIndices(t, onChain);
    }

    // ---- Indices: every hash and T-tree index of a table holds exactly the table's rows, each
    // under the value the row holds now.
    std::set<oid_t> reached;

    // An index object of the given kind, or null after an error.
    const char* indexObject(oid_t oid, unsigned kind, const std::string& what)
    {
        // The entry must be in range, not free, and carry exactly the expected kind bits.
        if (oid == 0 || oid >= used || (index[oid] & dbFreeHandleMarker) ||
            (index[oid] & dbFlagsMask) != kind) {
            error(what + " names oid " + num(oid) + ", which is not an index object of the right kind");
            return nullptr;
        }
        // reached is shared by every index of every table, so a cycle inside one index or an
        // object reached from two indices is reported.
        if (!reached.insert(oid).second) {
            error(what + " reaches oid " + num(oid) + " twice");
            return nullptr;
        }
        return data.data() + (index[oid] & ~dbFlagsMask);
    }

    // The parts of a field definition that the key checks need, with a readable name for messages.
    struct IndexedField {
        std::string name;
        int type;
        std::int32_t offset, size;
    };

    // The key a row holds for the field (strings without their NUL), or false when the row
    // cannot hold one.
    bool rowKey(oid_t r, const IndexedField& f, const char*& key, std::size_t& size) const
    {
        const dbRecord* rec = row(r);
        // The field must lie after the record header and within the row's recorded size.
        if (f.offset < std::int32_t(sizeof(dbRecord)) || f.size <= 0 ||
            std::uint64_t(f.offset) + std::uint64_t(f.size) > rec->size)
            return false;
        const char* base = reinterpret_cast<const char*>(rec);
        // A string is stored as a dbVarying whose bytes lie within the row and end in NUL; a size
        // of 6 for "hello" gives a key of length 5.
        if (f.type == dbStoredString) {
            const auto* v = reinterpret_cast<const dbVarying*>(base + f.offset);
            if (v->size == 0 || v->offs < sizeof(dbRecord) || std::uint64_t(v->offs) + v->size > rec->size ||
                base[v->offs + v->size - 1] != '\0')
                return false;
            key = base + v->offs;
            size = v->size - 1;
            return true;
        }
        // Other types key on the field's fixed bytes in place.
        key = base + f.offset;
        size = std::size_t(f.size);
        return true;
    }

    static bool indexable(int type)
    {
        return (type >= dbStoredBool && type <= dbStoredReference) || type == dbStoredRawBinary;
    }

    // Checks each indexed field of one table against that table's rows.
    void checkIndices(oid_t tableId, const std::map<oid_t, oid_t>& onChain)
    {
        const dbTable* t = reinterpret_cast<const dbTable*>(row(tableId));
        const char* base = reinterpret_cast<const char*>(t);
        std::string tableName = "table " + num(tableId);
        // The name is used only when NUL-terminated within its declared size; otherwise the oid
        // stands in for it.
        if (t->name.size > 0 && data[index[tableId] + t->name.offs + t->name.size - 1] == '\0')
            tableName = base + t->name.offs;
        std::vector<oid_t> rows;
        // onChain is an ordered map, so rows comes out sorted ascending, which compareRows'
        // set_difference calls require.
        for (const auto& [r, owner] : onChain) {
            if (owner == tableId)
                rows.push_back(r);
        }
        for (std::uint32_t i = 0; i < t->fields.size; i++) {
            const auto* f = reinterpret_cast<const dbField*>(base + t->fields.offs + i * sizeof(dbField));
            if (f->hashTable == 0 && f->tTree == 0)
                continue;
            IndexedField field{tableName + "." + fieldName(f, t), f->type, f->offset, f->size};
            if (!indexable(f->type)) {
                // A hash index over an array field keys on the array's stored header, which says
                // nothing checkable; a T-tree over one cannot exist.
                if (f->tTree != 0)
                    error("field " + field.name + " of a type that cannot be ordered has a T-tree");
                continue;
            }
            // If any row of the table lacks a readable key, the first one is reported and neither
            // index of that field is checked.
            std::vector<oid_t> keyless;
            for (oid_t r : rows) {
                const char* key;
                std::size_t size;
                if (!rowKey(r, field, key, size))
                    keyless.push_back(r);
            }
            if (!keyless.empty()) {
                error("row " + num(keyless[0]) + " holds no readable value of indexed field " + field.name);
                continue;
            }
            if (f->hashTable != 0)
                checkHashIndex(f->hashTable, field, rows);
            if (f->tTree != 0)
                checkTTree(f->tTree, field, rows);
        }
    }

    // The field's name offset is relative to its own field entry, and the name must end in NUL
    // within the table definition.
    std::string fieldName(const dbField* f, const dbTable* t) const
    {
        const char* entry = reinterpret_cast<const char*>(f);
        std::uint64_t at = std::uint64_t(entry - reinterpret_cast<const char*>(t)) + f->name.offs;
        if (f->name.size == 0 || at + f->name.size > t->size ||
            entry[f->name.offs + f->name.size - 1] != '\0')
            return "?";
        return entry + f->name.offs;
    }

    // Compares what an index holds with the table's rows.
    void compareRows(const std::vector<oid_t>& found, const std::vector<oid_t>& rows, const std::string& what)
    {
        // Only found needs sorting, because rows already arrives sorted from checkIndices.
        std::vector<oid_t> sorted(found);
        std::sort(sorted.begin(), sorted.end());
        // After sorting, equal oids are adjacent, so any duplicate is found in one pass.
        auto dup = std::adjacent_find(sorted.begin(), sorted.end());
        if (dup != sorted.end())
            return error(what + " holds row " + num(*dup) + " twice");
        std::vector<oid_t> missing, extra;
        std::set_difference(rows.begin(), rows.end(), sorted.begin(), sorted.end(),
                            std::back_inserter(missing));
        std::set_difference(sorted.begin(), sorted.end(), rows.begin(), rows.end(),
                            std::back_inserter(extra));
        if (!missing.empty())
            error(what + " misses " + num(missing.size()) + " rows of its table (first " + num(missing[0]) +
                  ")");
        if (!extra.empty())
            error(what + " holds " + num(extra.size()) + " objects that are not rows of its table (first " +
                  num(extra[0]) + ")");
    }

    void checkHashIndex(oid_t hashId, const IndexedField& field, const std::vector<oid_t>& rows)
    {
        const std::string what = "the hash index of " + field.name;
        // This local h shadows the header member, which is why the hash function below is read
        // through this->h.
        const auto* h =
            reinterpret_cast<const dbHashTableHeader*>(indexObject(hashId, dbHashTableMarker, what));
        if (!h)
            return;
        // The size must be one less than a power of two, and at least dbHandlesPerPage - 1; 1023
        // passes because 1024 & 1023 is 0, and 1000 fails because 1001 & 1000 is not 0.
        if (h->size < dbHandlesPerPage - 1 || ((h->size + 1) & h->size) != 0)
            return error(what + " has an invalid size " + num(h->size));
        // The size + 1 bucket heads fill whole pages that are consecutive oids starting at
        // h->page.
        const std::uint32_t pages = (h->size + 1) / dbHandlesPerPage;
        if (h->page < dbFirstUserId || std::uint64_t(h->page) + pages > used)
            return error(what + " has its bucket pages outside the object index");
        std::vector<oid_t> found;
        std::uint32_t nonEmpty = 0;
        for (std::uint32_t p = 0; p < pages; p++) {
            const auto* heads =
                reinterpret_cast<const oid_t*>(indexObject(h->page + p, dbPageObjectMarker, what));
            if (!heads)
                return;
            for (std::uint32_t slot = 0; slot < dbHandlesPerPage; slot++) {
                const std::uint32_t bucket = p * dbHandlesPerPage + slot;
                if (heads[slot] != 0)
                    nonEmpty++;
                // Each bucket is a linked list of items. indexObject's reached set ends a cycle,
                // because a revisited item counts as reached twice.
                for (oid_t it = heads[slot]; it != 0;) {
                    const auto* item = reinterpret_cast<const dbHashTableItem*>(
                        indexObject(it, dbHashTableItemMarker, what));
                    if (!item)
                        return;
                    found.push_back(item->record);
                    // An item must sit in the bucket given by its stored hash modulo h->size.
                    if (item->hash % h->size != bucket)
                        return error(what + " keeps row " + num(item->record) + " in the wrong bucket");
                    const char* key;
                    std::size_t size;
                    // The hash is recomputed only for live rows with readable keys; dead records
                    // surface in compareRows as objects that are not rows of the table.
                    if (liveRow(item->record) && rowKey(item->record, field, key, size) &&
                        dbHashKey(key, size, field.type, dbHashFunctionOf(*this->h)) != item->hash)
                        return error(what + " keeps row " + num(item->record) +
                                     " under a value the row no longer holds");
                    it = item->next;
                }
            }
        }
        // used counts buckets with at least one item.
        if (nonEmpty != h->used)
            error(what + " counts " + num(h->used) + " used buckets but has " + num(nonEmpty));
        compareRows(found, rows, what);
    }

    void checkTTree(oid_t treeId, const IndexedField& field, const std::vector<oid_t>& rows)
    {
        const std::string what = "the T-tree of " + field.name;
        // Rows are gathered in tree order, compared with the table's rows, and then checked for
        // ascending keys.
        const auto* tree = reinterpret_cast<const dbTtree*>(indexObject(treeId, dbTtreeMarker, what));
        if (!tree)
            return;
        std::vector<oid_t> inOrder;
        bool ok = true;
        walkNode(tree->root, what, inOrder, ok, 0);
        if (!ok)
            return;
        compareRows(inOrder, rows, what);
        // Keys ascend (a raw binary field's own comparison is unknown here: its order is not checked).
        if (field.type == dbStoredRawBinary)
            return;
        const char *prev = nullptr, *key;
        std::size_t size;
        for (oid_t r : inOrder) {
            if (!liveRow(r) || !rowKey(r, field, key, size))
                continue;
            // Equal neighbouring keys are allowed; only a key greater than its successor is out of
            // order.
            if (prev && dbCompareKeys(prev, key, field.type, field.size, nullptr) > 0)
                return error(what + " keeps row " + num(r) + " out of order");
            prev = key;
        }
    }

    // The node's height, after appending its rows in order; sets ok to false after an error.
    int walkNode(oid_t nodeId, const std::string& what, std::vector<oid_t>& out, bool& ok, int depth)
    {
        // An absent child has height 0, and after an error the rest of the walk returns at once.
        if (nodeId == 0 || !ok)
            return 0;
        if (depth > 64) { // a balanced tree of 2^31 objects is far less deep
            error(what + " is too deep (a cycle?)");
            ok = false;
            return 0;
        }
        const auto* node = reinterpret_cast<const dbTtreeNode*>(indexObject(nodeId, dbTtreeNodeMarker, what));
        // A node must hold between one and dbTtreeNode::pageSize rows.
        if (!node || node->nItems == 0 || node->nItems > dbTtreeNode::pageSize) {
            if (node)
                error(what + " has node " + num(nodeId) + " holding " + num(node->nItems) + " rows");
            ok = false;
            return 0;
        }
        int left = walkNode(node->left, what, out, ok, depth + 1);
        // Appending a node's items between its left and right subtrees yields the whole tree's
        // rows in key order.
        out.insert(out.end(), node->item, node->item + node->nItems);
        int right = walkNode(node->right, what, out, ok, depth + 1);
        // Balance is the right subtree's height minus the left's: a leaf has 0, and a node whose
        // only child is a right leaf has 1.
        if (ok && node->balance != right - left) {
            error(what + " has node " + num(nodeId) + " with a wrong balance");
            ok = false;
        }
        return std::max(left, right) + 1;
    }

    // Free entries at or above dbFirstUserId must form one chain from root.freeList, each entry
    // holding the next oid beside its free marker.
    void checkFreeChain(const dbRoot& root)
    {
        std::uint32_t freeEntries = 0;
        for (oid_t i = dbFirstUserId; i < used; i++)
            freeEntries += (index[i] & dbFreeHandleMarker) ? 1 : 0;
        std::uint32_t steps = 0;
        // The chain ends at 0 and must stay among free user entries.
        for (oid_t f = root.freeList; f != 0; f = index[f] & ~dbFreeHandleMarker) {
            if (f < dbFirstUserId || f >= used || !(index[f] & dbFreeHandleMarker))
                return error("the free object chain reaches oid " + num(f));
            // A chain longer than the number of free entries must revisit one, which means a
            // cycle.
            if (++steps > freeEntries)
                return error("the free object chain has a cycle");
        }
        // Free ids missing from the chain give only a warning, since they are merely lost for
        // reuse.
        if (steps != freeEntries)
            warning(num(freeEntries - steps) + " free object ids are not on the free chain");
    }
};

} // namespace

// Lists errors first, then warnings, then one summary line; snprintf keeps that line within buf.
std::string dbCheckReport::text() const
{
    std::string out;
    for (const std::string& e : errors)
        out += "error: " + e + "\n";
    for (const std::string& w : warnings)
        out += "warning: " + w + "\n";
    char buf[160];
    std::snprintf(buf, sizeof buf, "%s file, %u live objects, %u tables, %u rows\n",
                  dirty ? "dirty" : "clean", liveObjects, tables, rows);
    return out + buf;
}

// The report is returned whether or not the check ran to the end; an empty errors list means no
// error was found.
dbCheckReport dbCheckFile(const std::string& fileName)
{
    dbCheckReport report;
    Checker(report).run(fileName);
    return report;
}
