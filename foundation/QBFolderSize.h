#pragma once
// The size of a folder's whole tree and the number of items in it.
//
// Folders are read with readdir in batches of 56 entries and statx (never
// following a symbolic link, so a link loop cannot trap the walk); a symbolic
// link counts as a file of its own size. An unreadable folder contributes
// nothing and a vanished entry is skipped; the walks never report errors.
#include "platform/FileRef.h"

#include <QString>

#include <cstdint>
#include <functional>

namespace ferrow {

// The result of both walks; callers add the two for the size they show.
struct ItemSizeInfo {
    quint64 resourceForkBytes = 0; // logical resource-fork sizes of all files
    quint64 dataForkBytes = 0;     // physical (allocated) data sizes of all files
    bool operator==(const ItemSizeInfo&) const = default;
};

// The counters of the stoppable walk. The caller owns it; the walk only adds.
struct ItemCountInfo {
    quint32 folders = 0;
    quint32 files = 0;
    bool operator==(const ItemCountInfo&) const = default;
};

class QBFolderSize {
public:
    // Entries read per batch.
    static constexpr int kBatch = 56;

    // Sizes of the tree; *itemsFound (may be null) grows by every file and
    // folder in it. Packages are walked like any folder.
    static ItemSizeInfo iterateFolderForSize(const FileRef& folder, quint64* itemsFound);
    static ItemSizeInfo iterateFolderForSize(const QString& folderPath, quint64* itemsFound);

    // The stoppable walk. wasStopped (may be empty) is asked at the start (a
    // stop there gives zeros), before each batch and after each item; a stop
    // ends the walk with the totals so far. With incrementCount, a file or a
    // package adds one file, any other folder one folder; nothing inside a
    // package is counted, though its size is included.
    static ItemSizeInfo iterateFolderForSize(const FileRef& folder, const std::function<bool()>& wasStopped,
                                             ItemCountInfo* itemsFound, bool incrementCount);
    static ItemSizeInfo iterateFolderForSize(const QString& folderPath, const std::function<bool()>& wasStopped,
                                             ItemCountInfo* itemsFound, bool incrementCount);

    // A folder is a package when its name ends in a package extension (".app",
    // ".bundle", ...) or its Finder flags (xattr user.com.apple.FinderInfo)
    // have the bundle bit 0x2000. Does not follow a symbolic link.
    static bool isPackageFolder(const QString& path);
    static bool hasPackageExtension(const QString& name);
};

} // namespace ferrow
