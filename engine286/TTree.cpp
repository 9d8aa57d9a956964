#include "engine286/TTree.h"

#include "engine286/Descriptors.h"
#include "engine286/Messages.h"
#include "engine286/Storage.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include <sys/mman.h>

using dbMessages::corruptIndex;

// Why the index is built this way:
//
// - A T-tree, not a binary tree or a B-tree: each node holds up to 125 row oids in key order, so
//   a tree over a million rows is some ten thousand 512-byte objects, and a search compares
//   within a node by binary search once it has found the node whose range covers the key. Nodes
//   stay height-balanced (AVL rotations on the node level), which bounds a walk at about
//   1.44 log2(nodes) levels.
// - Keys are not stored: a node holds row oids and every comparison reads the key from the row
//   (dbFieldKey). The index cannot disagree with a row's value and costs four bytes a row, at the
//   price of a row read per comparison. A row must therefore leave the tree before its indexed
//   field changes and come back after.
// - Node pointers never outlive a call that may write: `put` makes the node's copy for this
//   transaction (copy-on-write moves it) and allocating a node may grow and remap the file, so
//   after any recursive insert or remove the node is fetched again with `get`, and a node is
//   only `put` when it is about to change (an unchanged node keeps its committed copy).
// - The file is not trusted: every node fetched is checked to be a tree node of sane size, a
//   walk deeper than any balanced tree can be (maxDepth) means a cycle, and removing a row that
//   is not where its key says means the index and the rows disagree. All three throw
//   dbException "Index object is corrupted" rather than loop or read outside the file.
// - Inserting into a full node pushes out its first or last item (towards the lighter side) and
//   inserts that one again below, so nodes fill before the tree grows a level.
// - The header's root is written only when the root node changed, so a search-only transaction
//   and most inserts leave the header page untouched.
// - A write transaction that inserts or removes many rows keeps the keys it compared with, by
//   row, in memory of its own (dbTtreeKeyCache): rows lie scattered over a mapping of small pages,
//   so each key read from a row costs two dependent cache and translation misses (its index
//   entry, then the row), where a kept key costs one miss in a dense array. A key is kept when
//   the row goes into the tree or is first compared with while in it; a row's indexed value
//   only changes while the row is out of the tree, and it comes back through insertInTTree,
//   which keeps the new key. Walks also keep a summary of each node they pass (TreeKeys::Summary),
//   dropped whenever the node changes. All of it is dropped when a write lock is taken (another
//   writer may have changed the rows since), at commit and when the transaction ends (rollback),
//   and a tree's with the tree (clearTTree, deleteTTree).

namespace {

// A balanced tree over at most 2^32 rows is far lower than this; a deeper walk means a cycle.
const int maxDepth = 96;

// Keys of the rows of one T-tree, by row oid, kept for the running write transaction (see the
// notes above). Fixed-size keys are kept whole; texts by their first textBytes bytes, which
// decide a comparison unless both texts go on past them.
struct TreeKeys {
    enum { textBytes = 16, minOperations = 64 };
    oid_t tree;
    int type, size, offs;
    dbUDTComparator comparator;
    unsigned operations = 0; // inserts and removals so far; keys are kept from minOperations on
    std::uint32_t width = 0; // bytes a key
    std::uint32_t capacity = 0;
    char* keys = nullptr;     // capacity * width bytes, valid where `known` has the row's bit
    std::size_t keyBytes = 0; // the size of the block at keys
    std::vector<std::uint64_t> known;

    // What a walk down the tree reads of a node, by node oid: its children, item count and first
    // and last rows with their keys. Nodes lie scattered over the file like rows, and a walk
    // reads some fifteen of them; these fit in the processor's caches. A summary is made when a
    // walk reads the node and dropped whenever the node is changed (`put`), made or freed.
    struct Summary {
        oid_t id; // 0: an empty slot
        oid_t left, right, first, last;
        std::uint16_t nItems;
        bool valid;
        std::uint8_t keys; // which of the keys below are copied: 1 the first, 2 the last
        char firstKey[textBytes], lastKey[textBytes];
    };
    std::vector<Summary> summaries; // open addressing, a power of two slots
    std::uint32_t summaryCount = 0;

    static std::uint32_t slotOf(oid_t id, std::size_t slots)
    {
        return std::uint32_t((std::uint64_t(id) * 0x9E3779B97F4A7C15ull) >> 40) & std::uint32_t(slots - 1);
    }
    // The node's summary when one is valid, else null.
    const Summary* summary(oid_t id) const
    {
        if (summaries.empty())
            return nullptr;
        for (std::uint32_t i = slotOf(id, summaries.size());;
             i = (i + 1) & std::uint32_t(summaries.size() - 1)) {
            const Summary& s = summaries[i];
            if (s.id == id)
                return s.valid ? &s : nullptr;
            if (s.id == 0)
                return nullptr;
        }
    }
    void prefetchSummary(oid_t id) const
    {
        if (!summaries.empty())
            __builtin_prefetch(&summaries[slotOf(id, summaries.size())]);
    }
    Summary& slot(oid_t id)
    {
        if ((summaryCount + 1) * 2 > summaries.size()) {
            std::vector<Summary> old(std::max<std::size_t>(1024, summaries.size() * 2));
            old.swap(summaries);
            summaryCount = 0;
            for (const Summary& s : old) {
                if (s.id != 0 && s.valid)
                    slot(s.id) = s;
            }
        }
        for (std::uint32_t i = slotOf(id, summaries.size());;
             i = (i + 1) & std::uint32_t(summaries.size() - 1)) {
            Summary& s = summaries[i];
            if (s.id == id)
                return s;
            if (s.id == 0) {
                summaryCount += 1;
                s.id = id;
                s.valid = false;
                return s;
            }
        }
    }
    void forget(oid_t id)
    {
        if (summaries.empty())
            return;
        for (std::uint32_t i = slotOf(id, summaries.size());;
             i = (i + 1) & std::uint32_t(summaries.size() - 1)) {
            Summary& s = summaries[i];
            if (s.id == id) {
                s.valid = false;
                return;
            }
            if (s.id == 0)
                return;
        }
    }
    // Copies the kept key of the node's first or last row into its summary, when the summary
    // still describes the node with that row there.
    void copyKey(oid_t id, bool last, oid_t row)
    {
        if (summaries.empty() || !has(row))
            return;
        for (std::uint32_t i = slotOf(id, summaries.size());;
             i = (i + 1) & std::uint32_t(summaries.size() - 1)) {
            Summary& s = summaries[i];
            if (s.id == id) {
                if (s.valid && (last ? s.last : s.first) == row) {
                    std::memcpy(last ? s.lastKey : s.firstKey, at(row), width);
                    s.keys |= last ? 2 : 1;
                }
                return;
            }
            if (s.id == 0)
                return;
        }
    }
    // Compares k with a key copied by copyKey; 2 when a text's bytes do not decide.
    int compareKept(const void* k, const char* kept) const
    {
        if (type != tpString)
            return dbCompareKeys(k, kept, type, size, comparator);
        const auto* a = static_cast<const unsigned char*>(k);
        const auto* b = reinterpret_cast<const unsigned char*>(kept);
        for (int i = 0; i < textBytes; i++) {
            if (a[i] != b[i])
                return a[i] < b[i] ? -1 : 1;
            if (a[i] == 0)
                return 0;
        }
        return 2;
    }

    TreeKeys(oid_t tree, int type, int size, int offs, dbUDTComparator comparator)
        : tree(tree), type(type), size(size), offs(offs), comparator(comparator)
    {
    }
    ~TreeKeys() { release(keys, keyBytes); }
    TreeKeys(const TreeKeys&) = delete;
    TreeKeys& operator=(const TreeKeys&) = delete;

    static bool keepable(int type, int size)
    {
        switch (type) {
        case tpBool:
        case tpInt1:
        case tpInt2:
        case tpInt4:
        case tpInt8:
        case tpReal4:
        case tpReal8:
        case tpReference:
            return size > 0 && size <= 8;
        case tpString:
            return true;
        default:
            return false;
        }
    }
    bool active() const { return width != 0; }
    bool has(oid_t row) const { return row < capacity && (known[row >> 6] >> (row & 63) & 1) != 0; }
    const char* at(oid_t row) const { return keys + std::size_t(row) * width; }

    // Starts keeping keys, for rows below `rows` at first.
    void activate(std::uint32_t rows)
    {
        width = type == tpString ? textBytes : std::uint32_t(size);
        grow(rows);
    }
    void grow(std::uint32_t rows)
    {
        std::uint32_t cap = capacity + capacity / 2;
        if (cap < rows)
            cap = rows;
        if (cap < 1024)
            cap = 1024;
        std::size_t bytes = std::size_t(cap) * width;
        char* p = allocate(bytes);
        if (keys)
            std::memcpy(p, keys, std::size_t(capacity) * width);
        release(keys, keyBytes);
        keys = p;
        keyBytes = bytes;
        known.resize((std::size_t(cap) + 63) / 64, 0);
        capacity = cap;
    }
    // Keys are read at random over the whole block: a block of several megabytes is made of
    // huge pages where the system has them, which spares a fault for each small page touched
    // first (some 10 microseconds each on this kind of machine) and most translation misses.
    static constexpr std::size_t hugePage = std::size_t(2) << 20;
    static char* allocate(std::size_t& bytes)
    {
        if (bytes < hugePage) {
            void* p = std::malloc(bytes);
            if (!p)
                throw std::bad_alloc();
            return static_cast<char*>(p);
        }
        bytes = (bytes + hugePage - 1) & ~(hugePage - 1);
        void* p = mmap(nullptr, bytes + hugePage, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (p == MAP_FAILED)
            throw std::bad_alloc();
        char* base = static_cast<char*>(p);
        char* aligned = reinterpret_cast<char*>((reinterpret_cast<std::uintptr_t>(base) + hugePage - 1) &
                                                ~std::uintptr_t(hugePage - 1));
        if (aligned != base)
            munmap(base, std::size_t(aligned - base));
        munmap(aligned + bytes, hugePage - std::size_t(aligned - base));
        madvise(aligned, bytes, MADV_HUGEPAGE);
        return aligned;
    }
    static void release(char* p, std::size_t bytes)
    {
        if (!p)
            return;
        if (bytes < hugePage)
            std::free(p);
        else
            munmap(p, bytes);
    }
    // Keeps the key k of a row (a text: its first textBytes bytes, or all of it with its nul).
    void keep(oid_t row, const char* k)
    {
        if (row >= capacity)
            grow(row + 1);
        char* to = keys + std::size_t(row) * width;
        if (type == tpString) {
            std::size_t n = std::strlen(k) + 1;
            std::memcpy(to, k, n < textBytes ? n : textBytes);
        } else {
            std::memcpy(to, k, std::size_t(size));
        }
        known[row >> 6] |= std::uint64_t(1) << (row & 63);
    }
    // Compares k with the kept key of a row; 2 when a text's kept bytes do not decide.
    int compare(const void* k, oid_t row) const { return compareKept(k, at(row)); }
};

} // namespace

struct dbTtreeKeyCache {
    std::vector<std::unique_ptr<TreeKeys>> trees;
};

namespace {

// The kept keys of a tree for this write transaction, counting one more insert or removal;
// null for keys that are not kept.
TreeKeys* treeKeys(dbDatabase& db, oid_t tree, int type, int size, int offs, dbUDTComparator comparator)
{
    if (!TreeKeys::keepable(type, size))
        return nullptr;
    if (!db.storage().ttreeKeys)
        db.storage().ttreeKeys = std::make_shared<dbTtreeKeyCache>();
    TreeKeys* t = nullptr;
    for (auto& each : db.storage().ttreeKeys->trees) {
        if (each->tree == tree && each->type == type && each->size == size && each->offs == offs &&
            each->comparator == comparator) {
            t = each.get();
            break;
        }
    }
    if (!t) {
        db.storage().ttreeKeys->trees.push_back(
            std::make_unique<TreeKeys>(tree, type, size, offs, comparator));
        t = db.storage().ttreeKeys->trees.back().get();
    }
    if (++t->operations == TreeKeys::minOperations)
        t->activate(db.storage().getWorkingIndexUsed());
    return t->active() ? t : nullptr;
}

void forgetTreeKeys(dbDatabase& db, oid_t tree)
{
    if (!db.storage().ttreeKeys)
        return;
    auto& trees = db.storage().ttreeKeys->trees;
    for (std::size_t i = trees.size(); i-- > 0;) {
        if (trees[i]->tree == tree)
            trees.erase(trees.begin() + std::ptrdiff_t(i));
    }
}

class TreeOps {
public:
    TreeOps(dbDatabase& db, int type, int size, dbUDTComparator comparator, int offs,
            TreeKeys* kept = nullptr)
        : db(db), type(type), size(size), comparator(comparator), offs(offs), kept(kept)
    {
    }

    const char* key(oid_t row) { return dbFieldKey(db, row, type, size, offs); }

    // Starts loading what comparing with a row's key will read: its index entry, then the row.
    // Rows lie scattered over the file, so every key read misses the caches; misses started
    // together overlap, and a walk down the tree waits for about half as many.
    void prefetchKey(oid_t row)
    {
        if (kept && kept->has(row)) {
            __builtin_prefetch(kept->at(row));
            return;
        }
        const offs_t h = db.storage().getObjectHandle(row);
        if ((h & (dbFreeHandleMarker | dbFlagsMask)) == 0) {
            const char* p = db.storage().getBase() + h;
            __builtin_prefetch(p);
            __builtin_prefetch(p + offs);
        }
    }
    void prefetchNode(oid_t id)
    {
        const offs_t h = db.storage().getObjectHandle(id);
        if (id != 0 && (h & dbFreeHandleMarker) == 0)
            __builtin_prefetch(db.storage().getBase() + (h & ~dbFlagsMask));
    }
    // A binary search over [l, r) compares at m next: the key it compares with after that is the
    // middle of one half or of the other, and both are fetched while this comparison waits.
    void prefetchHalves(const dbTtreeNode* node, int l, int m, int r)
    {
        if (m - l > 1)
            prefetchKey(node->item[(l + m) / 2]);
        if (r - m > 2)
            prefetchKey(node->item[(m + 1 + r) / 2]);
    }
    // The node's last key, needed next to its first one in most steps, and the children.
    void prefetchStep(const dbTtreeNode* node)
    {
        prefetchKey(node->item[node->nItems - 1]);
        prefetchNode(node->left);
        prefetchNode(node->right);
    }
    using Summary = TreeKeys::Summary;
    // What a walk needs of a node: from its summary where one is kept, else from the node (and
    // kept from now on when the tree keeps keys).
    Summary look(oid_t id)
    {
        if (kept) {
            if (const Summary* s = kept->summary(id)) {
                kept->prefetchSummary(s->left);
                kept->prefetchSummary(s->right);
                return *s;
            }
        }
        const dbTtreeNode* node = get(id);
        Summary s;
        s.id = id;
        s.left = node->left;
        s.right = node->right;
        s.nItems = node->nItems;
        s.first = node->item[0];
        s.last = node->item[node->nItems - 1];
        s.valid = true;
        s.keys = 0;
        prefetchStep(node);
        if (kept) {
            kept->prefetchSummary(s.left);
            kept->prefetchSummary(s.right);
            kept->slot(id) = s;
        }
        return s;
    }
    // Compares k with the node's first or last key (kept in its summary from then on).
    int compareEdge(const void* k, const Summary& s, bool last)
    {
        const oid_t row = last ? s.last : s.first;
        if (!kept)
            return dbCompareKeys(k, key(row), type, size, comparator);
        if (s.keys & (last ? 2 : 1)) {
            int d = kept->compareKept(k, last ? s.lastKey : s.firstKey);
            if (d != 2)
                return d;
            return dbCompareKeys(k, key(row), type, size, comparator);
        }
        int d = compare(k, row);
        kept->copyKey(s.id, last, row);
        return d;
    }
    oid_t childOf(oid_t id, bool right)
    {
        if (kept) {
            if (const Summary* s = kept->summary(id))
                return right ? s->right : s->left;
        }
        const dbTtreeNode* node = get(id);
        return right ? node->right : node->left;
    }

    int compare(const void* k, oid_t row)
    {
        if (!kept)
            return dbCompareKeys(k, key(row), type, size, comparator);
        if (kept->has(row)) {
            int d = kept->compare(k, row);
            if (d != 2)
                return d;
            return dbCompareKeys(k, key(row), type, size, comparator);
        }
        const char* rowKey = key(row);
        kept->keep(row, rowKey);
        return dbCompareKeys(k, rowKey, type, size, comparator);
    }

    dbTtreeNode* get(oid_t id)
    {
        auto* n = reinterpret_cast<dbTtreeNode*>(dbGetIndexObject(db, id, dbTtreeNodeMarker));
        if (n->nItems == 0 || n->nItems > dbTtreeNode::pageSize)
            throw dbException(corruptIndex);
        return n;
    }
    dbTtreeNode* put(oid_t id)
    {
        get(id);
        if (kept)
            kept->forget(id);
        return reinterpret_cast<dbTtreeNode*>(db.storage().putObject(id));
    }
    // The node's items change in place through the pointer put returned: the count a walk read
    // from a summary must still be the node's.
    dbTtreeNode* put(oid_t id, int nItems)
    {
        dbTtreeNode* node = put(id);
        if (node->nItems != nItems)
            throw dbException(corruptIndex);
        return node;
    }
    void free(oid_t id)
    {
        if (kept)
            kept->forget(id);
        db.storage().freeObject(id);
    }
    oid_t newNode(oid_t row)
    {
        oid_t id = db.storage().allocateInternalObject(dbTtreeNodeMarker);
        if (kept)
            kept->forget(id);
        auto* n = reinterpret_cast<dbTtreeNode*>(db.storage().getObject(id));
        std::memset(n, 0, sizeof *n);
        n->nItems = 1;
        n->item[0] = row;
        return id;
    }

    struct Depth {
        int& d;
        explicit Depth(int& depth) : d(depth)
        {
            if (++d > maxDepth)
                throw dbException(corruptIndex);
        }
        ~Depth() { d -= 1; }
    };

    // Returns whether the subtree grew by one level.
    bool insert(oid_t& nodeId, oid_t x, const void* k)
    {
        Depth guard(depth);
        const Summary s = look(nodeId);
        const int n = s.nItems;
        const int d = compareEdge(k, s, false);
        if (d > 0) {
            const int e = compareEdge(k, s, true);
            if (e < 0) {
                dbTtreeNode* node = get(nodeId);
                if (node->nItems != n)
                    throw dbException(corruptIndex);
                int l = 1, r = n - 1;
                while (l < r) {
                    int m = (l + r) / 2;
                    prefetchHalves(node, l, m, r);
                    int t = compare(k, node->item[m]);
                    if (t <= 0) {
                        r = m;
                        if (t == 0)
                            break;
                    } else {
                        l = m + 1;
                    }
                }
                node = put(nodeId, n);
                if (n == dbTtreeNode::pageSize) {
                    // The item pushed out is the last key of the left subtree or the first of
                    // the right one: it goes down the edge of that subtree, with no comparison.
                    if (node->balance < 0) {
                        oid_t reinsert = node->item[n - 1];
                        std::memmove(&node->item[r + 1], &node->item[r], (n - 1 - r) * sizeof(oid_t));
                        node->item[r] = x;
                        return insertBelow(nodeId, true, reinsert, nullptr, true);
                    }
                    oid_t reinsert = node->item[0];
                    std::memmove(&node->item[0], &node->item[1], (r - 1) * sizeof(oid_t));
                    node->item[r - 1] = x;
                    return insertBelow(nodeId, false, reinsert, nullptr, false);
                }
                std::memmove(&node->item[r + 1], &node->item[r], (n - r) * sizeof(oid_t));
                node->item[r] = x;
                node->nItems += 1;
                return false;
            }
            if ((s.right != 0 && e != 0) || n == dbTtreeNode::pageSize)
                return insertBelow(nodeId, true, x, k);
            dbTtreeNode* node = put(nodeId, n);
            node->item[n] = x;
            node->nItems += 1;
            return false;
        }
        if ((s.left == 0 || d == 0) && n < dbTtreeNode::pageSize) {
            dbTtreeNode* node = put(nodeId, n);
            std::memmove(&node->item[1], &node->item[0], n * sizeof(oid_t));
            node->item[0] = x;
            node->nItems += 1;
            return false;
        }
        return insertBelow(nodeId, false, x, k);
    }

    // Inserts x, ordered not after any key of the subtree (first) or not before any, at that
    // edge of it. Returns whether the subtree grew by one level.
    bool insertEdge(oid_t& nodeId, oid_t x, bool first)
    {
        Depth guard(depth);
        const Summary s = look(nodeId);
        const int n = s.nItems;
        if ((first ? s.left : s.right) == 0 && n < dbTtreeNode::pageSize) {
            dbTtreeNode* node = put(nodeId, n);
            if (first) {
                std::memmove(&node->item[1], &node->item[0], n * sizeof(oid_t));
                node->item[0] = x;
            } else {
                node->item[n] = x;
            }
            node->nItems += 1;
            return false;
        }
        return insertBelow(nodeId, !first, x, nullptr, first);
    }

    // Inserts x into the right or left subtree of the node (a new node where there is none), by
    // its key k, or with no key at the subtree's first or last edge, and rebalances the node.
    // Returns whether the node's subtree grew by one level.
    bool insertBelow(oid_t& nodeId, bool right, oid_t x, const void* k, bool first = false)
    {
        oid_t child = childOf(nodeId, right);
        bool grew;
        if (child == 0) {
            child = newNode(x);
            grew = true;
        } else {
            grew = k ? insert(child, x, k) : insertEdge(child, x, first);
        }
        dbTtreeNode* node;
        if (child != childOf(nodeId, right)) {
            node = put(nodeId);
            (right ? node->right : node->left) = child;
        }
        if (!grew)
            return false;
        node = put(nodeId);
        const std::int8_t lighter = right ? -1 : 1;
        if (node->balance == lighter) {
            node->balance = 0;
            return false;
        }
        if (node->balance == 0) {
            node->balance = std::int8_t(-lighter);
            return true;
        }
        if (right)
            rotateAfterRightGrowth(nodeId);
        else
            rotateAfterLeftGrowth(nodeId);
        return false;
    }

    // N is right-heavy by two.
    void rotateAfterRightGrowth(oid_t& nodeId)
    {
        dbTtreeNode* node = put(nodeId);
        oid_t rId = node->right;
        dbTtreeNode* r = put(rId);
        if (r->balance > 0) {
            node->right = r->left;
            r->left = nodeId;
            node->balance = r->balance = 0;
            nodeId = rId;
        } else {
            oid_t rlId = r->left;
            dbTtreeNode* rl = put(rlId);
            r->left = rl->right;
            rl->right = rId;
            node->right = rl->left;
            rl->left = nodeId;
            node->balance = rl->balance > 0 ? -1 : 0;
            r->balance = rl->balance < 0 ? 1 : 0;
            rl->balance = 0;
            nodeId = rlId;
        }
    }

    void rotateAfterLeftGrowth(oid_t& nodeId)
    {
        dbTtreeNode* node = put(nodeId);
        oid_t lId = node->left;
        dbTtreeNode* l = put(lId);
        if (l->balance < 0) {
            node->left = l->right;
            l->right = nodeId;
            node->balance = l->balance = 0;
            nodeId = lId;
        } else {
            oid_t lrId = l->right;
            dbTtreeNode* lr = put(lrId);
            l->right = lr->left;
            lr->left = lId;
            node->left = lr->right;
            lr->right = nodeId;
            node->balance = lr->balance < 0 ? 1 : 0;
            l->balance = lr->balance > 0 ? -1 : 0;
            lr->balance = 0;
            nodeId = lrId;
        }
    }

    // The left subtree became one level lower. Returns whether this subtree did.
    int balanceLeftBranch(oid_t& nodeId)
    {
        dbTtreeNode* node = put(nodeId);
        if (node->balance < 0) {
            node->balance = 0;
            return 1;
        }
        if (node->balance == 0) {
            node->balance = 1;
            return 0;
        }
        oid_t rId = node->right;
        dbTtreeNode* r = put(rId);
        if (r->balance < 0) {
            rotateAfterRightGrowth(nodeId);
            return 1;
        }
        node->right = r->left;
        r->left = nodeId;
        nodeId = rId;
        if (r->balance == 0) {
            node->balance = 1;
            r->balance = -1;
            return 0;
        }
        node->balance = r->balance = 0;
        return 1;
    }

    int balanceRightBranch(oid_t& nodeId)
    {
        dbTtreeNode* node = put(nodeId);
        if (node->balance > 0) {
            node->balance = 0;
            return 1;
        }
        if (node->balance == 0) {
            node->balance = -1;
            return 0;
        }
        oid_t lId = node->left;
        dbTtreeNode* l = put(lId);
        if (l->balance > 0) {
            rotateAfterLeftGrowth(nodeId);
            return 1;
        }
        node->left = l->right;
        l->right = nodeId;
        nodeId = lId;
        if (l->balance == 0) {
            node->balance = -1;
            l->balance = 1;
            return 0;
        }
        node->balance = l->balance = 0;
        return 1;
    }

    // -1: not found, 0: found, height unchanged, 1: found, the subtree is one level lower.
    int remove(oid_t& nodeId, oid_t x, const void* k)
    {
        Depth guard(depth);
        const Summary s = look(nodeId);
        const int n = s.nItems;
        const int d = compareEdge(k, s, false);
        if (d <= 0) {
            if (s.left != 0) {
                oid_t child = s.left;
                int h = remove(child, x, k);
                if (child != childOf(nodeId, false))
                    put(nodeId)->left = child;
                if (h > 0)
                    return balanceLeftBranch(nodeId);
                if (h == 0)
                    return 0;
            }
            if (d != 0)
                return -1;
        }
        if (compareEdge(k, s, true) <= 0) {
            const dbTtreeNode* node = get(nodeId);
            if (node->nItems != n)
                throw dbException(corruptIndex);
            for (int i = 0; i < n; i++) {
                if (node->item[i] == x)
                    return removeAt(nodeId, i);
            }
        }
        if (s.right == 0)
            return -1;
        oid_t child = s.right;
        int h = remove(child, x, k);
        if (child != childOf(nodeId, true))
            put(nodeId)->right = child;
        return h > 0 ? balanceRightBranch(nodeId) : h;
    }

    // Removes the first (or last) item of the subtree, walking its edge with no comparison.
    // Returns 1 when the subtree became one level lower, else 0.
    int removeEdge(oid_t& nodeId, bool last)
    {
        Depth guard(depth);
        dbTtreeNode* node = get(nodeId);
        oid_t child = last ? node->right : node->left;
        if (child == 0)
            return removeAt(nodeId, last ? node->nItems - 1 : 0);
        int h = removeEdge(child, last);
        node = get(nodeId);
        if (child != (last ? node->right : node->left)) {
            node = put(nodeId);
            (last ? node->right : node->left) = child;
        }
        if (h == 0)
            return 0;
        return last ? balanceRightBranch(nodeId) : balanceLeftBranch(nodeId);
    }

    // Removes item i of the node. A node with children keeps its items: the gap is filled with
    // the greatest item of the left subtree or the least of the right one. Returns 1 when the
    // subtree became one level lower, else 0.
    int removeAt(oid_t& nodeId, int i)
    {
        dbTtreeNode* node = get(nodeId);
        const int n = node->nItems;
        if (n == 1) {
            if (node->right == 0) {
                oid_t left = node->left;
                free(nodeId);
                nodeId = left;
                return 1;
            }
            if (node->left == 0) {
                oid_t right = node->right;
                free(nodeId);
                nodeId = right;
                return 1;
            }
        }
        node = put(nodeId);
        if (n <= dbTtreeNode::pageSize - 2 && node->left != 0 && node->balance <= 0) {
            oid_t id = node->left;
            dbTtreeNode* c = get(id);
            for (int steps = 0; c->right != 0; steps++) {
                if (steps > maxDepth)
                    throw dbException(corruptIndex);
                id = c->right;
                c = get(id);
            }
            oid_t greatest = c->item[c->nItems - 1];
            std::memmove(&node->item[1], &node->item[0], i * sizeof(oid_t));
            node->item[0] = greatest;
            oid_t child = node->left;
            int h = removeEdge(child, true);
            node = get(nodeId);
            if (child != node->left)
                (node = put(nodeId))->left = child;
            return h > 0 ? balanceLeftBranch(nodeId) : 0;
        }
        if (n <= dbTtreeNode::pageSize - 2 && node->right != 0) {
            oid_t id = node->right;
            dbTtreeNode* c = get(id);
            for (int steps = 0; c->left != 0; steps++) {
                if (steps > maxDepth)
                    throw dbException(corruptIndex);
                id = c->left;
                c = get(id);
            }
            oid_t least = c->item[0];
            std::memmove(&node->item[i], &node->item[i + 1], (n - i - 1) * sizeof(oid_t));
            node->item[n - 1] = least;
            oid_t child = node->right;
            int h = removeEdge(child, false);
            node = get(nodeId);
            if (child != node->right)
                (node = put(nodeId))->right = child;
            return h > 0 ? balanceRightBranch(nodeId) : 0;
        }
        std::memmove(&node->item[i], &node->item[i + 1], (n - i - 1) * sizeof(oid_t));
        node->nItems -= 1;
        return 0;
    }

    // Offers one item; false stops the search.
    bool offer(oid_t row, dbSearchContext& sc, bool checkHigh)
    {
        if (checkHigh && sc.lastKey &&
            dbCompareKeys(key(row), sc.lastKey, type, size, comparator) >= sc.lastKeyInclusion)
            return false;
        if (sc.condition && !sc.condition(row, sc.conditionArg))
            return true;
        return !sc.add || sc.add(row, sc.addArg);
    }

    bool find(oid_t nodeId, dbSearchContext& sc)
    {
        Depth guard(depth);
        dbTtreeNode* node = get(nodeId);
        sc.probes += 1;
        const int n = node->nItems;
        if (sc.firstKey)
            prefetchStep(node);
        if (sc.firstKey && compare(sc.firstKey, node->item[0]) >= sc.firstKeyInclusion) {
            if (compare(sc.firstKey, node->item[n - 1]) < sc.firstKeyInclusion) {
                int l = 0, r = n - 1;
                while (l < r) {
                    int m = (l + r) / 2;
                    prefetchHalves(node, l, m, r);
                    if (compare(sc.firstKey, node->item[m]) >= sc.firstKeyInclusion)
                        l = m + 1;
                    else
                        r = m;
                }
                for (int i = r; i < n; i++) {
                    if (!offer(node->item[i], sc, true))
                        return false;
                }
            }
        } else {
            if (node->left != 0 && !find(node->left, sc))
                return false;
            node = get(nodeId);
            for (int i = 0; i < node->nItems; i++) {
                if (!offer(node->item[i], sc, true))
                    return false;
            }
        }
        node = get(nodeId);
        return node->right == 0 || find(node->right, sc);
    }

    bool ascending(oid_t nodeId, dbSearchContext& sc)
    {
        Depth guard(depth);
        dbTtreeNode* node = get(nodeId);
        if (node->left != 0 && !ascending(node->left, sc))
            return false;
        node = get(nodeId);
        for (int i = 0; i < node->nItems; i++) {
            if (!offer(node->item[i], sc, false))
                return false;
        }
        node = get(nodeId);
        return node->right == 0 || ascending(node->right, sc);
    }

    bool descending(oid_t nodeId, dbSearchContext& sc)
    {
        Depth guard(depth);
        dbTtreeNode* node = get(nodeId);
        if (node->right != 0 && !descending(node->right, sc))
            return false;
        node = get(nodeId);
        for (int i = node->nItems; --i >= 0;) {
            if (!offer(node->item[i], sc, false))
                return false;
        }
        node = get(nodeId);
        return node->left == 0 || descending(node->left, sc);
    }

    void purge(oid_t nodeId)
    {
        Depth guard(depth);
        dbTtreeNode* node = get(nodeId);
        oid_t left = node->left, right = node->right;
        if (left != 0)
            purge(left);
        if (right != 0)
            purge(right);
        free(nodeId);
    }

    dbDatabase& db;
    int type;
    int size;
    dbUDTComparator comparator;
    int offs;
    TreeKeys* kept;
    int depth = 0;
};

dbTtree* treeHeader(dbDatabase& db, oid_t treeId)
{
    return reinterpret_cast<dbTtree*>(dbGetIndexObject(db, treeId, dbTtreeMarker));
}

} // namespace

oid_t createTTree(dbDatabase& db)
{
    oid_t id = db.storage().allocateInternalObject(dbTtreeMarker);
    reinterpret_cast<dbTtree*>(db.storage().getObject(id))->root = 0;
    return id;
}

void insertInTTree(dbDatabase& db, oid_t treeId, oid_t rowId, int type, int sizeofType,
                   dbUDTComparator comparator, int offs)
{
    TreeOps ops(db, type, sizeofType, comparator, offs,
                treeKeys(db, treeId, type, sizeofType, offs, comparator));
    oid_t root = treeHeader(db, treeId)->root;
    const char* k = ops.key(rowId);
    if (ops.kept)
        ops.kept->keep(rowId, k);
    if (root == 0) {
        root = ops.newNode(rowId);
    } else {
        ops.insert(root, rowId, k);
    }
    if (root != treeHeader(db, treeId)->root)
        reinterpret_cast<dbTtree*>(db.storage().putObject(treeId))->root = root;
}

void removeFromTTree(dbDatabase& db, oid_t treeId, oid_t rowId, int type, int sizeofType,
                     dbUDTComparator comparator, int offs)
{
    TreeOps ops(db, type, sizeofType, comparator, offs,
                treeKeys(db, treeId, type, sizeofType, offs, comparator));
    oid_t root = treeHeader(db, treeId)->root;
    const char* k = ops.key(rowId);
    int h = root == 0 ? -1 : ops.remove(root, rowId, k);
    if (h < 0)
        throw dbException(corruptIndex);
    if (root != treeHeader(db, treeId)->root)
        reinterpret_cast<dbTtree*>(db.storage().putObject(treeId))->root = root;
}

bool findInTTree(dbDatabase& db, oid_t treeId, dbSearchContext& sc)
{
    oid_t root = treeHeader(db, treeId)->root;
    if (root == 0)
        return true;
    TreeOps ops(db, sc.type, sc.sizeofType, sc.comparator, sc.offs);
    return ops.find(root, sc);
}

bool visitAscending(dbDatabase& db, oid_t treeId, dbSearchContext& sc)
{
    oid_t root = treeHeader(db, treeId)->root;
    if (root == 0)
        return true;
    TreeOps ops(db, sc.type, sc.sizeofType, sc.comparator, sc.offs);
    return ops.ascending(root, sc);
}

bool visitDescending(dbDatabase& db, oid_t treeId, dbSearchContext& sc)
{
    oid_t root = treeHeader(db, treeId)->root;
    if (root == 0)
        return true;
    TreeOps ops(db, sc.type, sc.sizeofType, sc.comparator, sc.offs);
    return ops.descending(root, sc);
}

void clearTTree(dbDatabase& db, oid_t treeId)
{
    forgetTreeKeys(db, treeId);
    oid_t root = treeHeader(db, treeId)->root;
    if (root == 0)
        return;
    TreeOps ops(db, 0, 0, nullptr, 0);
    ops.purge(root);
    reinterpret_cast<dbTtree*>(db.storage().putObject(treeId))->root = 0;
}

void deleteTTree(dbDatabase& db, oid_t treeId)
{
    clearTTree(db, treeId);
    db.storage().freeObject(treeId);
}
