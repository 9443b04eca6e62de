#pragma once
// The plain records of a search.
//
// Every candidate travels through the engine as a SearchItemInfo; the
// comparison trees hold TreeToCheck nodes; the result list handed to the
// result window is an ArrayCStyle of TreeToCheck nodes. The records have no
// behaviour of their own and no locks. Ownership is explicit:
//  - a record owns its attached SongInfo, AppSuppInfo, ExifInfo, image digest
//    and block-sum cache (std::unique_ptr);
//  - moving a SearchItemInfo hands all of that to the destination (the old
//    "copy by value moves ownership" rule): the type cannot be copied;
//  - the members of one duplicate group share one 32-bit counter
//    (GroupCounter): the last member to go frees it;
//  - a tree owns its subtrees; a list owns its nodes.
// Dates are classic seconds (since 1904-01-01, local time) in 64-bit signed
// integers.
#include "engine/ExifTags.h"
#include "engine/ItemRef.h"
#include "engine/SongTags.h"
#include "platform/FileRef.h"

#include <QString>
#include <QVariant>

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <initializer_list>
#include <cstdint>
#include <deque>
#include <memory>
#include <utility>
#include <vector>

namespace ferrow {

// Owner, group and mode of an item; only these three are filled.
struct SearchPermissionInfo {
    quint32 userID = 0;
    quint32 groupID = 0;
    quint16 mode = 0;       // POSIX mode bits
};

// Finder information of an item (type, creator, Finder flags, icon
// position), as read from the item's FinderInfo attribute.
struct SearchFileInfo {
    quint32 fileType = 0;
    quint32 fileCreator = 0;
    quint16 finderFlags = 0;
    qint16 locationV = 0;
    qint16 locationH = 0;

    bool isZero() const
    {
        return fileType == 0 && fileCreator == 0 && finderFlags == 0 && locationV == 0 && locationH == 0;
    }
};

// The block-sum cache of a file's data fork, or an image digest record (two
// values: pixel-data length and CRC register). Both are arrays of u32. Most
// caches hold very few values (a file of one block: two), so up to four are
// kept inside the array itself and only longer ones have a buffer of their
// own.
class CRCCache {
public:
    CRCCache() = default;
    CRCCache(std::size_t n, quint32 value) { resize(n, value); }
    CRCCache(std::initializer_list<quint32> values)
    {
        resize(values.size());
        std::copy(values.begin(), values.end(), data());
    }
    CRCCache(const CRCCache& o) { *this = o; }
    CRCCache& operator=(const CRCCache& o)
    {
        if (this != &o) {
            resize(0);
            resize(o.size());
            std::copy(o.begin(), o.end(), data());
        }
        return *this;
    }
    ~CRCCache()
    {
        if (onHeap())
            delete[] u_.heap;
    }

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    quint32* data() { return onHeap() ? u_.heap : u_.local; }
    const quint32* data() const { return onHeap() ? u_.heap : u_.local; }
    quint32& operator[](std::size_t i) { return data()[i]; }
    quint32 operator[](std::size_t i) const { return data()[i]; }
    quint32* begin() { return data(); }
    quint32* end() { return data() + size_; }
    const quint32* begin() const { return data(); }
    const quint32* end() const { return data() + size_; }
    friend bool operator==(const CRCCache& a, const CRCCache& b)
    {
        return std::equal(a.begin(), a.end(), b.begin(), b.end());
    }

    // New values are value; a longer array grows its buffer geometrically.
    void resize(std::size_t n, quint32 value = 0)
    {
        if (n > capacity_)
            reallocate(std::max<std::size_t>(n, std::size_t(capacity_) * 2));
        if (n > size_)
            std::fill(data() + size_, data() + n, value);
        size_ = quint32(n);
    }
    void assign(std::size_t n, quint32 value)
    {
        size_ = 0;
        resize(n, value);
    }
    // Drops the room beyond the values.
    void shrink_to_fit()
    {
        if (onHeap() && size_ < capacity_)
            reallocate(size_);
    }

private:
    static constexpr quint32 kLocal = 4;
    bool onHeap() const { return capacity_ > kLocal; }
    void reallocate(std::size_t capacity)
    {
        capacity = std::max<std::size_t>(capacity, kLocal);
        if (capacity == capacity_)
            return;
        const std::size_t keep = std::min<std::size_t>(size_, capacity);
        if (capacity > kLocal) {
            quint32* fresh = new quint32[capacity];
            std::copy(data(), data() + keep, fresh);
            if (onHeap())
                delete[] u_.heap;
            u_.heap = fresh;
        } else {
            // Back into the array (the buffer's address is read first).
            quint32* old = u_.heap;
            std::copy(old, old + keep, u_.local);
            delete[] old;
        }
        capacity_ = quint32(capacity);
    }

    union {
        quint32* heap;
        quint32 local[kLocal];
    } u_ {};
    quint32 size_ = 0;
    quint32 capacity_ = kLocal;
};
using ImageDigest = CRCCache;

// A node's block sums: a cache of its own, or, for the commonest cache of all
// (a file of one block whose sum is known: entry 0 is 0 and one sum), that
// sum held in the slot itself, without an allocation. One pointer wide.
// Code that works on the cache takes it out (an inline one made into a cache
// of its two values) and puts it back.
class CacheSlot {
public:
    CacheSlot() = default;
    CacheSlot(std::unique_ptr<CRCCache> cache) { put(std::move(cache)); }
    CacheSlot(CacheSlot&& o) noexcept : bits_(std::exchange(o.bits_, 0)) {}
    CacheSlot& operator=(CacheSlot&& o) noexcept
    {
        if (this != &o) {
            reset();
            bits_ = std::exchange(o.bits_, 0);
        }
        return *this;
    }
    CacheSlot& operator=(std::unique_ptr<CRCCache> cache)
    {
        put(std::move(cache));
        return *this;
    }
    CacheSlot(const CacheSlot&) = delete;
    CacheSlot& operator=(const CacheSlot&) = delete;
    ~CacheSlot() { reset(); }

    explicit operator bool() const { return bits_ != 0; }
    // Whether the slot holds a one-block sum in place of a cache.
    bool holdsOneBlockSum() const { return bits_ & 1u; }
    quint32 oneBlockSum() const { return quint32(bits_ >> 32); }

    void reset()
    {
        if (bits_ && !holdsOneBlockSum())
            delete reinterpret_cast<CRCCache*>(bits_);
        bits_ = 0;
    }
    // The cache, out of the slot (which is then empty).
    std::unique_ptr<CRCCache> take()
    {
        if (!bits_)
            return nullptr;
        const std::uintptr_t bits = std::exchange(bits_, 0);
        if (bits & 1u)
            return std::make_unique<CRCCache>(CRCCache{0u, quint32(bits >> 32)});
        return std::unique_ptr<CRCCache>(reinterpret_cast<CRCCache*>(bits));
    }
    // Stores a cache (a one-block cache as its sum).
    void put(std::unique_ptr<CRCCache> cache)
    {
        reset();
        if (!cache)
            return;
        if (cache->size() == 2 && (*cache)[0] == 0) {
            bits_ = (std::uintptr_t((*cache)[1]) << 32) | 1u;
            return;
        }
        bits_ = reinterpret_cast<std::uintptr_t>(cache.release());
    }

private:
    static_assert(sizeof(std::uintptr_t) == 8 && alignof(CRCCache) > 1, "a tagged pointer with room for a sum");
    // A CRCCache* (its low bit clear), or the sum shifted up with bit 0 set.
    std::uintptr_t bits_ = 0;
};

// The member counter of one duplicate group, owned jointly by its members:
// a handle to a 32-bit count held with its own count of handles. Copies
// share the counter; the last handle to go frees it. (One pointer wide,
// since every member of every group holds one.)
class GroupCounter {
public:
    GroupCounter() = default;
    GroupCounter(std::nullptr_t) {}
    GroupCounter(const GroupCounter& o) noexcept
        : p_(o.p_)
    {
        if (p_)
            p_->holders.fetch_add(1, std::memory_order_relaxed);
    }
    GroupCounter(GroupCounter&& o) noexcept
        : p_(std::exchange(o.p_, nullptr))
    {
    }
    GroupCounter& operator=(const GroupCounter& o) noexcept
    {
        GroupCounter(o).swap(*this);
        return *this;
    }
    GroupCounter& operator=(GroupCounter&& o) noexcept
    {
        GroupCounter(std::move(o)).swap(*this);
        return *this;
    }
    ~GroupCounter() { reset(); }

    void reset() noexcept
    {
        if (p_ && p_->holders.fetch_sub(1, std::memory_order_acq_rel) == 1) {
            delete p_;
            liveCounters_.fetch_sub(1, std::memory_order_relaxed);
        }
        p_ = nullptr;
    }
    void swap(GroupCounter& o) noexcept { std::swap(p_, o.p_); }

    explicit operator bool() const { return p_ != nullptr; }
    std::atomic<quint32>& operator*() const { return p_->count; }
    std::atomic<quint32>* operator->() const { return &p_->count; }
    std::atomic<quint32>* get() const { return p_ ? &p_->count : nullptr; }
    friend bool operator==(const GroupCounter& a, const GroupCounter& b) { return a.p_ == b.p_; }

    // A new counter holding start.
    static GroupCounter make(quint32 start)
    {
        GroupCounter c;
        c.p_ = new Shared{std::atomic<quint32>(start), std::atomic<quint32>(1)};
        liveCounters_.fetch_add(1, std::memory_order_relaxed);
        return c;
    }
    // The handles sharing this counter (0 for a null handle).
    quint32 useCount() const { return p_ ? p_->holders.load() : 0; }
    // The counters that exist now, in the whole program.
    static qint64 liveCounters() { return liveCounters_.load(); }

private:
    struct Shared {
        std::atomic<quint32> count;
        std::atomic<quint32> holders;
    };
    Shared* p_ = nullptr;
    static inline std::atomic<qint64> liveCounters_{0};
};
inline GroupCounter makeGroupCounter(quint32 start = 1)
{
    return GroupCounter::make(start);
}

// Song tags and photo metadata of one item: the records the tag readers fill.
using SongInfo = SongTagData;
using ExifInfo = ExifTagData;

// The application-library identity of one item. Every field starts at zero.
struct AppSuppInfo {
    bool isAperture = false;   // Aperture image; else Mail message or iPhoto image
    // Aperture: the image identifier; iPhoto: the image's track identifier;
    // Mail: the mail-information dictionary itself (a QVariantMap, shared by
    // value), never an address.
    QVariant itemID;
    quint32 mailSize = 0;      // Mail: message size for size and content comparison
    quint16 mailCharCount = 0; // Mail: character count of the message body
};

// What the walk saw of an item, so that a reader met later can tell whether
// it changed since: the kind of item (the S_IFMT bits of its mode), its size
// and its modification and change times (nanoseconds since 1970); with the
// device and inode of the item's ref, its identity as found. kind 0: nothing
// known (a record built elsewhere); hasTime (hasChangeTime) false: that time
// is not known to the nanosecond.
struct SearchWalkFacts {
    // (Widest fields first: every record of a search holds one.)
    quint64 size = 0;
    qint64 mtimeNs = 0;
    qint64 ctimeNs = 0;
    quint16 kind = 0;          // S_IFMT fits in 16 bits
    bool hasTime : 1 = false;
    bool hasChangeTime : 1 = false;
    // The walk left the file's extended attributes unread: its Finder
    // information and resource-fork size are zero until read (the search's
    // criteria need neither; a found item reads them from the file).
    bool attributesUnread : 1 = false;

    bool known() const { return kind != 0; }
    // The facts of an lstat (every field known).
    static SearchWalkFacts ofStat(const struct stat& st)
    {
        SearchWalkFacts f;
        f.size = quint64(st.st_size);
        f.mtimeNs = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
        f.ctimeNs = qint64(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
        f.kind = quint16(st.st_mode & S_IFMT);
        f.hasTime = true;
        f.hasChangeTime = true;
        return f;
    }
};

// A value most records leave unset, kept out of line: a record holds only a
// pointer, and the value is allocated when one is stored. Reads of an unset
// holder see a default-constructed T. Movable, not copyable, like the record.
template <typename T>
class RareValue {
public:
    RareValue() = default;
    RareValue(RareValue&&) noexcept = default;
    RareValue& operator=(RareValue&&) noexcept = default;
    RareValue(const RareValue&) = delete;
    RareValue& operator=(const RareValue&) = delete;

    operator const T&() const { return value(); }
    const T& value() const
    {
        static const T none;
        return p_ ? *p_ : none;
    }
    bool isSet() const { return bool(p_); }
    void clear() { p_.reset(); }

protected:
    void store(const T& v)
    {
        if (p_)
            *p_ = v;
        else
            p_ = std::make_unique<T>(v);
    }
    void store(T&& v)
    {
        if (p_)
            *p_ = std::move(v);
        else
            p_ = std::make_unique<T>(std::move(v));
    }

private:
    std::unique_ptr<T> p_;
};

// A string that is null in most records (an extension): a null string takes
// no storage beyond the pointer; "" and every other value are kept as given.
class RareString : public RareValue<QString> {
public:
    RareString() = default;
    RareString& operator=(const QString& s)
    {
        if (s.isNull())
            clear();
        else
            store(s);
        return *this;
    }
    RareString& operator=(QString&& s)
    {
        if (s.isNull())
            clear();
        else
            store(std::move(s));
        return *this;
    }
    RareString& operator=(const char* s) { return *this = QString::fromUtf8(s); }
    bool isNull() const { return value().isNull(); }
    bool isEmpty() const { return value().isEmpty(); }
    friend bool operator==(const RareString& a, const QString& b) { return a.value() == b; }
    friend bool operator==(const RareString& a, const char* b) { return a.value() == QString::fromUtf8(b); }
    friend bool operator==(const RareString& a, const RareString& b) { return a.value() == b.value(); }
};

// A variant that is invalid in most records (the name used by name
// criteria): an invalid variant takes no storage beyond the pointer.
class RareVariant : public RareValue<QVariant> {
public:
    RareVariant() = default;
    RareVariant& operator=(const QVariant& v)
    {
        if (!v.isValid())
            clear();
        else
            store(v);
        return *this;
    }
    RareVariant& operator=(QVariant&& v)
    {
        if (!v.isValid())
            clear();
        else
            store(std::move(v));
        return *this;
    }
    RareVariant& operator=(const QString& s) { return *this = QVariant(s); }
    RareVariant& operator=(const char* s) { return *this = QVariant(QString::fromUtf8(s)); }
    bool isNull() const { return value().isNull(); }
    bool isValid() const { return value().isValid(); }
    QString toString() const { return value().toString(); }
    int toInt(bool* ok = nullptr) const { return value().toInt(ok); }
};

struct TreeToCheck;

// The records attached to an item by the searches that need them, kept out
// of line together: most items carry none of them.
struct SearchItemExtras {
    // The image digest record of an item compared by pixels.
    std::unique_ptr<ImageDigest> imageDigest;
    // The block sums of a small file, read by the walk in a search by
    // content alone; they become its node's cache.
    std::unique_ptr<CRCCache> blockSums;
    std::unique_ptr<SongInfo> songInfo;
    std::unique_ptr<AppSuppInfo> appSuppInfo;
    std::unique_ptr<ExifInfo> exifInfo;
    // The item's name when it is not the last component of its path.
    QString ownName;
    // The extension, kept only by searches that need it (null otherwise).
    QString extension;
    // The name used by name criteria; in records rebuilt from a saved result a
    // number holding the user flag (invalid when not set).
    QVariant comparisonName;
    // Finder information; all zero for most items.
    SearchFileInfo fileInfo;
    // The resource fork's size (for a measured folder the total of its
    // contents'): 0 for most items.
    quint64 rsrcSize = 0;
    // The number of items inside a measured folder or package.
    qint32 itemCount = 0;
    // (For the node that holds the item) the next node of its list of
    // unordered twins.
    std::unique_ptr<TreeToCheck> nextUnordered;

    SearchItemExtras() = default;
    ~SearchItemExtras();

    bool empty() const
    {
        return !imageDigest && !blockSums && !songInfo && !appSuppInfo && !exifInfo && ownName.isNull()
               && extension.isNull() && !comparisonName.isValid() && fileInfo.isZero() && rsrcSize == 0 && itemCount == 0
               && !nextUnordered;
    }
};

// One candidate file, folder, package or library record. (Every item of a
// search holds one inside its tree node: the fields are ordered so that no
// padding is left, and values most items lack are held by pointer.)
struct SearchItemInfo {
    quint64 dataSize = 0;      // data fork; for a measured folder the total of its contents
    ItemRef ref;
    qint64 modDate = 0;        // classic seconds
    qint64 createDate = 0;     // classic seconds
    // The records only some searches attach (null while none is).
    std::unique_ptr<SearchItemExtras> extras_;
    // (walked and fileInfo end in padding, which the flags and the label
    // fill.)
    [[no_unique_address]] SearchWalkFacts walked;    // the facts the walk read
    bool isMail : 1 = false;
    bool isLocked : 1 = false;
    bool isFolder : 1 = false;     // packages included
    bool isPackage : 1 = false;
    bool isApplication : 1 = false;
    bool isImageContent : 1 = false;
    bool nameInPath_ : 1 = false;  // the name is the last component of ref's path
    // The walk found a regular file that the searching user may read by its
    // mode bits alone (it has no access control list).
    bool readableAsWalked : 1 = false;
    [[no_unique_address]] SearchPermissionInfo permissions;   // (its tail padding holds the label)
    qint16 ferrowLabel = -1;   // label of the location/container; -1 single location

    // The item's name: "" for an empty name, null when none was given. A
    // name that is the last component of ref's path is not stored twice: it
    // is read from the ref (so it follows a later change of ref).
    QString originalName() const { return nameInPath_ ? ref.fileName() : ownName(); }
    // Whether a name was given (originalName() is not null), without a copy.
    bool hasName() const { return nameInPath_ || !ownName().isNull(); }
    // Whether the name is empty or none was given, without a copy.
    bool nameIsEmpty() const { return nameInPath_ ? ref.fileNameIsEmpty() : ownName().isEmpty(); }
    void setOriginalName(const QString& name);
    // setOriginalName(ref.fileName()), without making the name.
    void setOriginalNameFromPath();
    // Whether the name starts with a dot, without a copy.
    bool nameStartsWithDot() const
    {
        return nameInPath_ ? ref.fileNameStartsWithDot() : ownName().startsWith(QLatin1Char('.'));
    }

    // Finder information (type, creator, flags, icon position): all zero for
    // most items, which then hold none.
    const SearchFileInfo& fileInfo() const
    {
        static const SearchFileInfo none;
        return extras_ ? extras_->fileInfo : none;
    }
    void setFileInfo(const SearchFileInfo& info);
    // The extension: null when absent or not needed by the search.
    const QString& extension() const { return extras_ ? extras_->extension : noString(); }
    void setExtension(QString extension);
    // The name used by name criteria; in records rebuilt from a saved result a
    // number holding the user flag. Invalid when not set.
    const QVariant& comparisonName() const
    {
        static const QVariant none;
        return extras_ ? extras_->comparisonName : none;
    }
    void setComparisonName(QVariant name);

    // The number of items inside a measured folder or package (0 for the
    // rest, which hold none: only measured folders need it).
    qint32 itemCount() const { return extras_ ? extras_->itemCount : 0; }
    void setItemCount(qint32 count)
    {
        if (count == 0 && !extras_)
            return;
        if (!extras_)
            extras_ = std::make_unique<SearchItemExtras>();
        extras_->itemCount = count;
        if (extras_->empty())
            extras_.reset();
    }
    // The resource fork's size; likewise for a measured folder.
    quint64 rsrcSize() const { return extras_ ? extras_->rsrcSize : 0; }
    void setRsrcSize(quint64 size)
    {
        if (size == 0 && !extras_)
            return;
        if (!extras_)
            extras_ = std::make_unique<SearchItemExtras>();
        extras_->rsrcSize = size;
        if (extras_->empty())
            extras_.reset();
    }

    // The attached records: each reads null while none is attached; set
    // takes one over (null detaches it), take hands it out.
    ImageDigest* imageDigest() const { return extra(&SearchItemExtras::imageDigest); }
    CRCCache* blockSums() const { return extra(&SearchItemExtras::blockSums); }
    SongInfo* songInfo() const { return extra(&SearchItemExtras::songInfo); }
    AppSuppInfo* appSuppInfo() const { return extra(&SearchItemExtras::appSuppInfo); }
    ExifInfo* exifInfo() const { return extra(&SearchItemExtras::exifInfo); }
    void setImageDigest(std::unique_ptr<ImageDigest> v) { setExtra(&SearchItemExtras::imageDigest, std::move(v)); }
    void setBlockSums(std::unique_ptr<CRCCache> v) { setExtra(&SearchItemExtras::blockSums, std::move(v)); }
    void setSongInfo(std::unique_ptr<SongInfo> v) { setExtra(&SearchItemExtras::songInfo, std::move(v)); }
    void setAppSuppInfo(std::unique_ptr<AppSuppInfo> v) { setExtra(&SearchItemExtras::appSuppInfo, std::move(v)); }
    void setExifInfo(std::unique_ptr<ExifInfo> v) { setExtra(&SearchItemExtras::exifInfo, std::move(v)); }
    std::unique_ptr<ImageDigest> takeImageDigest() { return takeExtra(&SearchItemExtras::imageDigest); }
    std::unique_ptr<CRCCache> takeBlockSums() { return takeExtra(&SearchItemExtras::blockSums); }
    std::unique_ptr<SongInfo> takeSongInfo() { return takeExtra(&SearchItemExtras::songInfo); }
    std::unique_ptr<AppSuppInfo> takeAppSuppInfo() { return takeExtra(&SearchItemExtras::appSuppInfo); }
    std::unique_ptr<ExifInfo> takeExifInfo() { return takeExtra(&SearchItemExtras::exifInfo); }

    SearchItemInfo() = default;
    SearchItemInfo(SearchItemInfo&&) noexcept = default;
    SearchItemInfo& operator=(SearchItemInfo&&) noexcept = default;
    SearchItemInfo(const SearchItemInfo&) = delete;
    SearchItemInfo& operator=(const SearchItemInfo&) = delete;

private:
    friend struct TreeToCheck;
    static const QString& noString()
    {
        static const QString none;
        return none;
    }
    const QString& ownName() const { return extras_ ? extras_->ownName : noString(); }
    template <typename V>
    void storeExtra(V SearchItemExtras::*slot, V value, bool unset);
    // Drops the side record once nothing is left in it.
    void dropEmptyExtras()
    {
        if (extras_ && extras_->empty())
            extras_.reset();
    }
    template <typename T>
    T* extra(std::unique_ptr<T> SearchItemExtras::*slot) const
    {
        return extras_ ? (extras_.get()->*slot).get() : nullptr;
    }
    template <typename T>
    void setExtra(std::unique_ptr<T> SearchItemExtras::*slot, std::unique_ptr<T> v)
    {
        if (!v) {
            takeExtra(slot);
            return;
        }
        if (!extras_)
            extras_ = std::make_unique<SearchItemExtras>();
        extras_.get()->*slot = std::move(v);
    }
    template <typename T>
    std::unique_ptr<T> takeExtra(std::unique_ptr<T> SearchItemExtras::*slot)
    {
        if (!extras_)
            return nullptr;
        std::unique_ptr<T> v = std::move(extras_.get()->*slot);
        if (extras_->empty())
            extras_.reset();
        return v;
    }
};

// Sets one field of an item's Finder information.
template <typename F, typename V>
void setFinderField(SearchItemInfo& item, F SearchFileInfo::*field, V value)
{
    SearchFileInfo info = item.fileInfo();
    info.*field = F(value);
    item.setFileInfo(info);
}

// Tears a binary tree down without recursion, so that a degenerate tree of
// any depth is freed on any stack.
template <typename Node>
void dismantleTree(std::unique_ptr<Node>& root)
{
    std::vector<std::unique_ptr<Node>> pending;
    if (root)
        pending.push_back(std::move(root));
    while (!pending.empty()) {
        std::unique_ptr<Node> n = std::move(pending.back());
        pending.pop_back();
        if (n->left)
            pending.push_back(std::move(n->left));
        if (n->right)
            pending.push_back(std::move(n->right));
    }
}

// Takes a binary tree apart in post-order (left subtree, right subtree, node)
// without recursion, handing each node, detached from its children, to visit.
template <typename Node, typename Visit>
void takeTreeApartPostOrder(std::unique_ptr<Node> root, Visit visit)
{
    struct Frame {
        std::unique_ptr<Node> node;
        int state = 0;
    };
    std::vector<Frame> stack;
    if (root)
        stack.push_back({std::move(root), 0});
    while (!stack.empty()) {
        Frame& f = stack.back();
        if (f.state < 2) {
            std::unique_ptr<Node>& child = f.state == 0 ? f.node->left : f.node->right;
            ++f.state;
            if (child) {
                std::unique_ptr<Node> c = std::move(child);
                stack.push_back({std::move(c), 0});
            }
            continue;
        }
        std::unique_ptr<Node> node = std::move(f.node);
        stack.pop_back();
        if constexpr (requires { node->takeNextUnordered(); }) {
            // The node's list of unordered twins follows it, in the order
            // they joined the list.
            std::unique_ptr<Node> chain = node->takeNextUnordered();
            visit(std::move(node));
            while (chain) {
                std::unique_ptr<Node> next = chain->takeNextUnordered();
                visit(std::move(chain));
                chain = std::move(next);
            }
        } else {
            visit(std::move(node));
        }
    }
}

// A candidate inside a comparison tree, and an entry of the result list.
struct TreeToCheck {
    SearchItemInfo item;
    bool inGroup = false;
    qint8 height = 1;                      // of the subtree rooted here, in a balanced tree
    // The node's file changed, or could no longer be read, after the node
    // entered its tree: it still orders the items that meet it by what was
    // read of it before, and it is never a result.
    bool withdrawn = false;
    quint32 groupNumber = 0;
    GroupCounter itemsInGroup;             // shared by the group; null when none
    CacheSlot crcCache;                    // block sums or image digest; empty when none
    std::unique_ptr<TreeToCheck> left;     // nodes that sort after this one (result 1)
    std::unique_ptr<TreeToCheck> right;    // the others (before, equal, not comparable)

    // Nodes that the comparison found different from this one without
    // being able to order them against it (packages of one size whose
    // contents differ): a list, searched in turn, outside the balanced tree.
    // The link lives in the item's side record, since few nodes have one.
    TreeToCheck* nextUnordered() const { return item.extra(&SearchItemExtras::nextUnordered); }
    void setNextUnordered(std::unique_ptr<TreeToCheck> next)
    {
        item.setExtra(&SearchItemExtras::nextUnordered, std::move(next));
    }
    std::unique_ptr<TreeToCheck> takeNextUnordered() { return item.takeExtra(&SearchItemExtras::nextUnordered); }

    TreeToCheck() = default;
    TreeToCheck(const TreeToCheck&) = delete;
    TreeToCheck& operator=(const TreeToCheck&) = delete;
    ~TreeToCheck()
    {
        if (left)
            dismantleTree(left);
        if (right)
            dismantleTree(right);
        std::unique_ptr<TreeToCheck> chain = takeNextUnordered();
        while (chain)
            chain = chain->takeNextUnordered();
    }
};

// The result list (and the list of folders compared by content): results
// are pushed at the front, so the list runs from the last result found to
// the first. The list owns its nodes.
using ArrayCStyle = std::deque<std::unique_ptr<TreeToCheck>>;
// How the result list travels in the result dictionary: the receiver takes
// the shared list over.
using SearchResultList = std::shared_ptr<ArrayCStyle>;

// A first-pass queue: survivors moved from the walking threads to the
// comparison pass.
using ItemInfoArrayCStyle = std::deque<SearchItemInfo>;

// The excluded folders of one location.
struct ExcludedInfo {
    std::vector<FileRef> excluded;
    qint32 count() const { return qint32(excluded.size()); }
};

// The folder handed to a walking worker.
struct ThreadInfo {
    FileRef ref;
    struct statx catInfo {};   // catalog facts of the folder
    QString name;
    qint16 label = -1;
    std::shared_ptr<const ExcludedInfo> excInfo;
};

// An entry of the Aperture image reference queue.
struct FSRefEntry {
    FileRef ref;
    qint32 label = 0;
    QVariant object;
};
using FSRefArrayCStyle = std::deque<FSRefEntry>;

// The tree of library files gathered for exclusion.
struct FSRefTree {
    FileRef ref;
    QVariant object;
    std::unique_ptr<FSRefTree> left;
    std::unique_ptr<FSRefTree> right;
    ~FSRefTree()
    {
        if (left)
            dismantleTree(left);
        if (right)
            dismantleTree(right);
    }
};

// The tree of file identifiers already gathered (iPhoto, Aperture).
struct NumberTree {
    quint32 number = 0;
    std::unique_ptr<NumberTree> left;
    std::unique_ptr<NumberTree> right;
    ~NumberTree()
    {
        if (left)
            dismantleTree(left);
        if (right)
            dismantleTree(right);
    }
};

// Folders whose content was found equal, with their ancestor chain.
using ChildArrayCStyle = std::deque<quint32>;   // parent folder identifiers
struct ItemsToManageEntry {
    ChildArrayCStyle ancestors;
    quint8 flag = 0;
    quint32 nodeID = 0;
    qint16 volume = 0;
    QVariant object;
};
using ItemsToManageArrayCStyle = std::deque<ItemsToManageEntry>;

// From a library record identifier to the label of the playlist or album
// that holds it: smaller identifiers to the left, equal ones to the right.
struct IdsTree {
    qint32 id = 0;
    qint16 label = 0;
    std::unique_ptr<IdsTree> left;
    std::unique_ptr<IdsTree> right;
    ~IdsTree()
    {
        if (left)
            dismantleTree(left);
        if (right)
            dismantleTree(right);
    }
};

// Walks from root, left when identifier is smaller than the node's, right
// otherwise; at the first node with an equal identifier stores its label in
// *label and answers 1; answers 0 when the walk ends.
int itemId(qint32 identifier, const IdsTree* root, qint16* label);

} // namespace ferrow

Q_DECLARE_METATYPE(ferrow::SearchResultList)
