/*
 * Maintains hash indices as chains of item objects hanging off bucket heads that are stored in
 * consecutive page objects, all reached through the object index and changed copy-on-write. header
 * validates the table header on each entry, and pageOf turns a bucket number into a page oid by
 * adding to the first page, which is why allocatePages must hand out consecutive oids.
 * insertInHashTable may first call grow, which relinks every existing item into a new, larger run
 * of pages before the new item is prepended to its chain. Lookups, removals, clears and deletes
 * walk chains under a ChainGuard, so a cyclic chain ends in a corruptIndex exception instead of an
 * endless loop.
 */
#include "engine286/HashIndex.h"

#include "engine286/Descriptors.h"
#include "engine286/Messages.h"
#include "engine286/Storage.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

using dbMessages::corruptIndex;

namespace {

dbHashTableHeader* header(dbDatabase& db, oid_t hashId)
{
    auto* h = reinterpret_cast<dbHashTableHeader*>(dbGetIndexObject(db, hashId, dbHashTableMarker));
    // A size of 0 passes here and is left to callers: insert and remove throw, find returns
    // nothing. Otherwise size + 1 must be a power of two of at least one page of heads. For
    // example, 16383 gives 16384, and 16384 & 16383 == 0 with 16384 >= 1024.
    if (h->size != 0 && (((h->size + 1) & h->size) != 0 || h->size + 1 < dbHandlesPerPage))
        throw dbException(corruptIndex);
    return h;
}

dbHashFunction hashFunction(dbDatabase& db)
{
    return dbHashFunctionOf(*db.storage().getHeader());
}

oid_t pageOf(const dbHashTableHeader* h, std::uint32_t bucket)
{
    // The slot within the page is bucket % dbHandlesPerPage, computed by callers. For example,
    // bucket 5000 lies in page h->page + 4, slot 904.
    return h->page + bucket / dbHandlesPerPage;
}

oid_t* bucketPage(dbDatabase& db, oid_t page)
{
    return reinterpret_cast<oid_t*>(dbGetIndexObject(db, page, dbPageObjectMarker));
}

oid_t* writableBucketPage(dbDatabase& db, oid_t page)
{
    return reinterpret_cast<oid_t*>(dbPutIndexObject(db, page, dbPageObjectMarker));
}

dbHashTableItem* item(dbDatabase& db, oid_t itemId)
{
    return reinterpret_cast<dbHashTableItem*>(dbGetIndexObject(db, itemId, dbHashTableItemMarker));
}

// Chains can never be longer than the number of objects; a longer walk means a cycle.
struct ChainGuard {
    std::uint32_t limit, steps = 0;
    // There is one guard per operation. Its limit, the ids handed out so far, bounds the items of
    // all chains together, so it also holds for walks that cover every bucket.
    explicit ChainGuard(dbDatabase& db) : limit(db.storage().getWorkingIndexUsed()) {}
    void step()
    {
        if (++steps > limit)
            throw dbException(corruptIndex);
    }
};

// Consecutive page objects, taken from the end of the object index: the oids on the free chain
// are set aside first and given back afterwards (only ids move, no space is allocated for them).
oid_t allocatePages(dbDatabase& db, std::uint32_t n)
{
    std::vector<oid_t> setAside;
    // This drains the free chain: every id taken from it is kept in setAside, and the loop stops
    // at the first id that equals indexUsed as read before the call.
    for (;;) {
        const oid_t end = db.storage().getWorkingIndexUsed();
        oid_t oid = db.storage().allocateObjectId(1);
        if (oid == end) {
            // The free chain is empty; this id becomes its only entry and the first page.
            db.storage().freeObjectId(oid, 1);
            break;
        }
        setAside.push_back(oid);
    }
    oid_t first = 0;
    // Each page after the first must get the oid just after the previous one; any gap throws
    // rather than leaving pageOf pointing at a foreign object.
    for (std::uint32_t i = 0; i < n; i++) {
        oid_t page = db.storage().allocateInternalObject(dbPageObjectMarker);
        if (i == 0)
            first = page;
        else if (page != first + i)
            throw dbException("Failed to allocate consecutive index pages");
        // Bucket heads start as 0, meaning every chain is empty.
        std::memset(db.storage().getObject(page), 0, dbPageSize);
    }
    for (auto it = setAside.rbegin(); it != setAside.rend(); ++it)
        db.storage().freeObjectId(*it, 1);
    return first;
}

void grow(dbDatabase& db, oid_t hashId, std::uint32_t newSize)
{
    dbHashTableHeader* h = header(db, hashId);
    const std::uint32_t oldSize = h->size;
    const oid_t oldPage = h->page;
    // Each table holds size + 1 heads, so 16383 buckets fill 16 pages and 32767 fill 32.
    const std::uint32_t nOldPages = (oldSize + 1) / dbHandlesPerPage;
    const std::uint32_t nNewPages = (newSize + 1) / dbHandlesPerPage;
    oid_t newPage = allocatePages(db, nNewPages);
    std::uint32_t used = 0;
    ChainGuard guard(db);
    // Every item is moved, not copied: its object stays, and only its next link and the head that
    // reaches it change.
    for (std::uint32_t p = 0; p < nOldPages; p++) {
        for (std::uint32_t slot = 0; slot < dbHandlesPerPage; slot++) {
            oid_t itemId = bucketPage(db, oldPage + p)[slot];
            while (itemId != 0) {
                guard.step();
                dbHashTableItem* it = item(db, itemId);
                oid_t following = it->next;
                // For example, hash 40000 with newSize 32767 goes to bucket 7233, which is page
                // newPage + 7, slot 65.
                std::uint32_t bucket = it->hash % newSize;
                oid_t* heads =
                    reinterpret_cast<oid_t*>(db.storage().getObject(newPage + bucket / dbHandlesPerPage));
                oid_t head = heads[bucket % dbHandlesPerPage];
                // used counts the buckets that become non-empty during the rebuild and replaces
                // the old count below.
                if (head == 0)
                    used += 1;
                // An item is written copy-on-write only when its link really changes, so items
                // whose next already matches are not copied.
                if (it->next != head)
                    reinterpret_cast<dbHashTableItem*>(db.storage().putObject(itemId))->next = head;
                heads[bucket % dbHandlesPerPage] = itemId; // a page of this transaction: in place
                itemId = following;
            }
        }
    }
    // The old pages are freed only after every item has been relinked, because their heads are
    // read during the walk.
    for (std::uint32_t p = 0; p < nOldPages; p++)
        db.storage().freeObject(oldPage + p);
    // The header is switched last: once size, used and page are written, lookups use the new
    // pages.
    h = reinterpret_cast<dbHashTableHeader*>(db.storage().putObject(hashId));
    h->size = newSize;
    h->used = used;
    h->page = newPage;
}

} // namespace

std::uint32_t dbHashKey(const void* key, std::size_t size, int type, dbHashFunction function)
{
    const unsigned char* p = static_cast<const unsigned char*>(key);
    double d;
    float f;
    // Real keys are copied into a local, made canonical, and p is redirected to that copy; every
    // other type is hashed from its bytes as given.
    if (type == tpReal8) {
        std::memcpy(&d, key, 8);
        // -0.0 compares equal to 0, so this also turns -0.0 into +0.0; every NaN is replaced by
        // the one quiet NaN.
        if (d == 0)
            d = 0.0;
        else if (std::isnan(d))
            d = std::numeric_limits<double>::quiet_NaN();
        p = reinterpret_cast<const unsigned char*>(&d);
    } else if (type == tpReal4) {
        std::memcpy(&f, key, 4);
        if (f == 0)
            f = 0.0f;
        else if (std::isnan(f))
            f = std::numeric_limits<float>::quiet_NaN();
        p = reinterpret_cast<const unsigned char*>(&f);
    }
    // For example, the bytes {1, 2} give (0 * 31 + 1) * 31 + 2 = 33.
    if (function == dbPolynomialHash) {
        std::uint32_t h = 0;
        for (std::size_t i = 0; i < size; i++)
            h = h * 31 + p[i];
        return h;
    }
    std::uint32_t h = 2166136261u;
    for (std::size_t i = 0; i < size; i++)
        h = (h ^ p[i]) * 16777619u;
    h ^= h >> 16;
    h *= 0x85ebca6bu;
    h ^= h >> 13;
    h *= 0xc2b2ae35u;
    h ^= h >> 16;
    return h;
}

namespace {
// The next bucket count after size: 2 × size + 1, once more when that is a multiple of 31 (every
// fifth one is). The polynomial hash multiplies by 31 at each byte, so keys whose last hashed byte is
// 0 (little-endian integers below 2^24: consecutive ids) all hash to multiples of 31, and with 31
// dividing the bucket count they would fill only every 31st bucket.
std::uint32_t nextSize(std::uint32_t size)
{
    // For example, 16383 becomes 32767, which is 31 × 1057, so it becomes 65535. Both results keep
    // the 2^k - 1 form that header() checks.
    size = 2 * size + 1;
    // The bound keeps the second 2 * size + 1 within 32 bits.
    if (size % 31 == 0 && size < 0x3FFFFFFFu)
        size = 2 * size + 1;
    return size;
}
} // namespace

oid_t createHashTable(dbDatabase& db, std::uint32_t nRows)
{
    std::uint32_t size = dbHashTableInitSize;
    // The starting count is the first value in the sequence that exceeds nRows: nRows 20000 yields
    // 65535, and nRows 0 keeps 16383.
    while (size <= nRows && size < 0x3FFFFFFFu)
        size = nextSize(size);
    // The header is allocated in this transaction, so it is filled through getObject without a
    // copy.
    oid_t hashId = db.storage().allocateInternalObject(dbHashTableMarker);
    oid_t page = allocatePages(db, (size + 1) / dbHandlesPerPage);
    auto* h = reinterpret_cast<dbHashTableHeader*>(db.storage().getObject(hashId));
    h->size = size;
    h->used = 0;
    h->page = page;
    return hashId;
}

void insertInHashTable(dbDatabase& db, oid_t hashId, oid_t rowId, int type, int sizeofType, int offs,
                       std::uint32_t nRows)
{
    dbHashTableHeader* h = header(db, hashId);
    if (h->size == 0)
        throw dbException(corruptIndex);
    // Grows as soon as the rows outnumber the buckets (load factor 1): chains stay short, and
    // the growth hint of an index being built (twice the rows) sizes it once for the table.
    if (nRows != 0 && nRows > h->size && h->size < 0x3FFFFFFFu) {
        // Growth reaches the final count in one rebuild. For example, nRows 40000 with 16383
        // buckets steps straight to 65535.
        std::uint32_t size = h->size;
        while (nRows > size && size < 0x3FFFFFFFu)
            size = nextSize(size);
        grow(db, hashId, size);
        // grow rewrote the header through putObject, so the earlier pointer is not reused.
        h = header(db, hashId);
    }
    std::uint32_t keySize;
    const char* key = dbFieldKey(db, rowId, type, sizeofType, offs, &keySize);
    // Strings are hashed without their terminating zero, which keySize counts. findInHashTable
    // hashes strlen bytes, so both sides hash the same bytes.
    std::uint32_t hash = dbHashKey(key, type == tpString ? keySize - 1 : keySize, type, hashFunction(db));
    const std::uint32_t bucket = hash % h->size;
    const oid_t page = pageOf(h, bucket);
    // The new item is prepended to the chain. Being allocated in this transaction, it is filled
    // through getObject.
    oid_t itemId = db.storage().allocateInternalObject(dbHashTableItemMarker);
    oid_t head = bucketPage(db, page)[bucket % dbHandlesPerPage];
    auto* it = reinterpret_cast<dbHashTableItem*>(db.storage().getObject(itemId));
    it->next = head;
    it->record = rowId;
    it->hash = hash;
    writableBucketPage(db, page)[bucket % dbHandlesPerPage] = itemId;
    // used rises only when the bucket was empty before this insert.
    if (head == 0)
        reinterpret_cast<dbHashTableHeader*>(db.storage().putObject(hashId))->used += 1;
}

void removeFromHashTable(dbDatabase& db, oid_t hashId, oid_t rowId, int type, int sizeofType, int offs)
{
    dbHashTableHeader* h = header(db, hashId);
    if (h->size == 0)
        throw dbException(corruptIndex);
    std::uint32_t keySize;
    // The bucket comes from the row's current key. If the key no longer matches the one the item
    // was inserted under, the chain walk misses the item and the function throws.
    const char* key = dbFieldKey(db, rowId, type, sizeofType, offs, &keySize);
    std::uint32_t hash = dbHashKey(key, type == tpString ? keySize - 1 : keySize, type, hashFunction(db));
    const std::uint32_t bucket = hash % h->size;
    const oid_t page = pageOf(h, bucket);
    oid_t prev = 0;
    oid_t itemId = bucketPage(db, page)[bucket % dbHandlesPerPage];
    ChainGuard guard(db);
    while (itemId != 0) {
        guard.step();
        dbHashTableItem* it = item(db, itemId);
        // Items are matched by row id, not by key; the hash only picks the chain.
        if (it->record == rowId) {
            oid_t next = it->next;
            // Unlinking a middle item copies only its predecessor; unlinking the head rewrites the
            // slot in the bucket page.
            if (prev != 0) {
                reinterpret_cast<dbHashTableItem*>(db.storage().putObject(prev))->next = next;
            } else {
                writableBucketPage(db, page)[bucket % dbHandlesPerPage] = next;
                // used drops only when the removed head was the last item of its chain.
                if (next == 0)
                    reinterpret_cast<dbHashTableHeader*>(db.storage().putObject(hashId))->used -= 1;
            }
            db.storage().freeObject(itemId);
            return;
        }
        prev = itemId;
        itemId = it->next;
    }
    // The row is not where its key says: the index and the row disagree.
    throw dbException(corruptIndex);
}

void findInHashTable(dbDatabase& db, oid_t hashId, dbSearchContext& sc)
{
    dbHashTableHeader* h = header(db, hashId);
    // A table of size 0 yields no rows instead of an error.
    if (h->size == 0)
        return;
    std::size_t keyLen =
        sc.type == tpString ? std::strlen(static_cast<const char*>(sc.firstKey)) : std::size_t(sc.sizeofType);
    std::uint32_t hash = dbHashKey(sc.firstKey, keyLen, sc.type, hashFunction(db));
    const std::uint32_t bucket = hash % h->size;
    oid_t itemId = bucketPage(db, pageOf(h, bucket))[bucket % dbHandlesPerPage];
    ChainGuard guard(db);
    while (itemId != 0) {
        guard.step();
        dbHashTableItem* it = item(db, itemId);
        // probes counts every item visited, whether it matches or not.
        sc.probes += 1;
        oid_t next = it->next;
        // Stored hashes are compared first, so rows whose key cannot match are never read; equal
        // hashes still need the key comparison.
        if (it->hash == hash) {
            std::uint32_t size;
            const char* key = dbFieldKey(db, it->record, sc.type, sc.sizeofType, sc.offs, &size);
            // A stored string matches only when its size with the terminating zero is keyLen + 1
            // and its bytes are equal.
            bool equal = sc.type == tpString
                             ? size == keyLen + 1 && std::memcmp(key, sc.firstKey, keyLen) == 0
                             : dbCompareKeys(key, sc.firstKey, sc.type, sc.sizeofType, sc.comparator) == 0;
            if (equal && (!sc.condition || sc.condition(it->record, sc.conditionArg))) {
                // A false result from sc.add ends the search at once.
                if (sc.add && !sc.add(it->record, sc.addArg))
                    return;
            }
        }
        itemId = next;
    }
}

void clearHashTable(dbDatabase& db, oid_t hashId)
{
    dbHashTableHeader* h = header(db, hashId);
    const std::uint32_t nPages = (h->size + 1) / dbHandlesPerPage;
    const oid_t first = h->page;
    // used is zeroed once, through copy-on-write, before any chain is freed. A table of size 0 is
    // left untouched.
    if (h->size != 0)
        reinterpret_cast<dbHashTableHeader*>(db.storage().putObject(hashId))->used = 0;
    ChainGuard guard(db);
    for (std::uint32_t p = 0; p < nPages && h->size != 0; p++) {
        const oid_t* heads = bucketPage(db, first + p);
        // any records whether this page had items, so pages without items are not copied by
        // writableBucketPage.
        bool any = false;
        for (std::uint32_t slot = 0; slot < dbHandlesPerPage; slot++) {
            for (oid_t itemId = heads[slot]; itemId != 0;) {
                guard.step();
                oid_t next = item(db, itemId)->next;
                db.storage().freeObject(itemId);
                itemId = next;
                any = true;
            }
        }
        if (any)
            std::memset(writableBucketPage(db, first + p), 0, dbPageSize);
    }
}

void deleteHashTable(dbDatabase& db, oid_t hashId)
{
    dbHashTableHeader* h = header(db, hashId);
    // A size of 0 means the table has no bucket pages, so only the header is freed.
    const std::uint32_t nPages = h->size ? (h->size + 1) / dbHandlesPerPage : 0;
    const oid_t first = h->page;
    ChainGuard guard(db);
    for (std::uint32_t p = 0; p < nPages; p++) {
        const oid_t* heads = bucketPage(db, first + p);
        for (std::uint32_t slot = 0; slot < dbHandlesPerPage; slot++) {
            for (oid_t itemId = heads[slot]; itemId != 0;) {
                guard.step();
                oid_t next = item(db, itemId)->next;
                db.storage().freeObject(itemId);
                itemId = next;
            }
        }
    }
    for (std::uint32_t p = 0; p < nPages; p++)
        db.storage().freeObject(first + p);
    db.storage().freeObject(hashId);
}
