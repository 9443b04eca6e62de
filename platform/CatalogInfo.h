#pragma once
// Catalog information of one item: what the file system knows of it, read
// with statx, plus its Finder information and resource fork (FinderInfo.h)
// and its locked flag (the immutable or append-only inode flag).
#include "platform/FinderInfo.h"
#include "platform/OSStatus.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <cstdint>

struct stat;
struct statx;

namespace ferrow {

// Which fields to read. Each costs one more call; ask only for those needed.
enum CatalogField : std::uint32_t {
    kCatInfoNone = 0,
    kCatInfoNodeFlags = 0x0001,  // folder, locked, symbolic link
    kCatInfoFinderInfo = 0x0002, // Finder information (extended attribute)
    kCatInfoDates = 0x0004,      // creation, modification, access, change
    kCatInfoDataSizes = 0x0008,  // data fork logical and physical size
    kCatInfoRsrcSizes = 0x0010,  // resource fork size (extended attribute)
    kCatInfoIds = 0x0020,        // device, inode, links, owner, group, mode
    kCatInfoAll = 0x003F,
};

// Node flags, as the catalog gives them.
enum NodeFlag : std::uint16_t {
    kNodeLocked = 0x0001,
    kNodeIsDirectory = 0x0010,
};

struct CatalogInfo {
    std::uint32_t fields = 0;  // the fields that were read
    std::uint16_t nodeFlags = 0;
    bool isSymbolicLink = false; // the leaf itself is a symbolic link (lstat)
    FinderInfo finderInfo;
    // Creation date: the birth time when the file system records one, else
    // the modification time (hasBirthTime tells which).
    QDateTime creationDate;
    bool hasBirthTime = false;
    QDateTime modificationDate;
    QDateTime accessDate;
    QDateTime attributeModDate; // inode change time
    std::uint64_t dataLogicalSize = 0;
    std::uint64_t dataPhysicalSize = 0;
    std::uint64_t rsrcLogicalSize = 0;
    std::uint64_t rsrcPhysicalSize = 0;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint32_t linkCount = 0;
    std::uint32_t uid = 0;
    std::uint32_t gid = 0;
    std::uint32_t mode = 0;

    bool isFolder() const { return nodeFlags & kNodeIsDirectory; }
    bool isLocked() const { return nodeFlags & kNodeLocked; }
};

// Reads the requested fields of path. followLeaf: a symbolic link at the end
// of the path is followed (the link's own facts otherwise). Answers kNoErr,
// or the status of the failed call (kFnfErr for an empty or missing path);
// info is then not to be used.
OSErr getCatalogInfo(const QString& path, std::uint32_t fields, CatalogInfo& info, bool followLeaf = true);

// What tells one item on disk from every other and whether it changed since
// it was seen: its device, inode and file type, its size, and its
// modification and change times to the nanosecond. No program can set the
// change time back, so an item written again with its modification time
// restored (as cp -p, rsync -t or touch -r leave it), or a new item that
// got a freed inode number, differs from the facts taken before.
struct ItemIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t size = 0;
    std::int64_t mtimeNs = 0;   // nanoseconds since 1970
    std::int64_t ctimeNs = 0;
    std::uint16_t kind = 0;     // the S_IFMT bits of the mode; 0: nothing known
    bool hasMtime = false;      // false: the time was not read (not compared)
    bool hasCtime = false;

    bool known() const { return kind != 0; }
    static ItemIdentity ofStat(const struct stat& st);
    static ItemIdentity ofStatx(const struct statx& sx);
    static std::int64_t nanoseconds(std::int64_t seconds, std::uint32_t nanos)
    {
        return seconds * 1000000000 + std::int64_t(nanos);
    }
    // The same item: device, inode and file type (as far as this record
    // knows them).
    bool sameItemAs(const ItemIdentity& now) const;
    // The same item, unchanged: also the same size and both times. A record
    // that knows nothing compares device and inode only.
    bool unchangedAs(const ItemIdentity& now) const;
    bool operator==(const ItemIdentity&) const = default;
};

// The facts of the item at path itself (a final symbolic link is not
// followed); false when nothing can be read there.
bool readItemIdentity(const QString& path, ItemIdentity& facts);

// The immutable or append-only flag of path (symbolic links followed).
OSErr readLockedFlag(const QString& path, bool& locked);

// The names in folder path (without "." and ".."), sorted by name without
// regard to case (names equal but for case in byte order). Answers the
// status of opening or reading the folder.
OSErr listFolder(const QString& path, QStringList& names);
// The sort order of listFolder().
bool folderNameLess(const QString& a, const QString& b);

} // namespace ferrow
