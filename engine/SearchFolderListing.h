#pragma once
// The listing that the folder walk of a search reads: the entries of one
// folder, sorted by name without regard to case, handed out in batches of at
// most 56 with every catalog fact the first test needs (statx of the entry
// itself, never of a link's target, plus its Finder information and
// resource-fork size unless told to leave files' unread).
//
// A symbolic link is described as itself: it is never a folder, so a walk
// never follows one into a folder and a link loop cannot trap it.
#include "engine/ItemRef.h"
#include "platform/FileRef.h"
#include "platform/FinderInfo.h"
#include "platform/OSStatus.h"

#include <QString>
#include <QStringList>

#include <dirent.h>
#include <sys/stat.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace ferrow {

// The status of a listing that has no more entries.
inline constexpr OSErr kErrFSNoMoreItems = -1417;

// The catalog facts of one entry.
struct SearchCatalogEntry {
    QString name;                 // as on disk
    FileRef ref;                  // path, device, inode
    struct statx st {};           // the entry's own facts
    FinderInfo finderInfo;        // zeroes when none
    std::uint64_t rsrcSize = 0;   // resource fork, logical
    // While the listing that made the entry is open: that folder's
    // descriptor and the entry's name as on disk (else -1 and null).
    int folderFd = -1;
    const char* rawName = nullptr;
    std::size_t rawSize = 0;
    // Then also the folder's path, held once for its entries' refs.
    const ItemRef::SharedFolder* folder = nullptr;
    // The entry surely has no extended attributes (so no access control
    // list either: its mode bits alone say who may read it).
    bool withoutAttributes = false;
    // The listing was told to leave files' extended attributes unread: the
    // Finder information and resource-fork size above are not known (see
    // readAttributes).
    bool attributesUnread = false;
    // The sum of the file's one block, when the listing read it
    // (setReadsSmallFiles).
    bool hasBlockSum = false;
    quint32 blockSum = 0;

    bool isFolder() const { return S_ISDIR(st.stx_mode); }
    // Whether the name starts with a dot (read from its bytes when the
    // entry has them).
    bool nameStartsWithDot() const { return rawName ? rawName[0] == '.' : name.startsWith(QLatin1Char('.')); }
    bool isSymbolicLink() const { return S_ISLNK(st.stx_mode); }
    bool isLocked() const
    {
        return st.stx_attributes & (STATX_ATTR_IMMUTABLE | STATX_ATTR_APPEND);
    }
    // Modification and creation times, POSIX seconds (creation: the birth
    // time when the file system keeps one, else the modification time).
    qint64 modSeconds() const { return st.stx_mtime.tv_sec; }
    qint64 createSeconds() const
    {
        return (st.stx_mask & STATX_BTIME) ? qint64(st.stx_btime.tv_sec) : qint64(st.stx_mtime.tv_sec);
    }
};

class SearchFolderListing {
public:
    static constexpr int kBatch = 56;

    SearchFolderListing() = default;
    ~SearchFolderListing() { close(); }
    SearchFolderListing(const SearchFolderListing&) = delete;
    SearchFolderListing& operator=(const SearchFolderListing&) = delete;

    // Opens the folder at path and reads its names. A symbolic link at the
    // end of path is followed only with followLeaf (a location the user
    // chose). Answers kNoErr or the status of the failure.
    OSErr open(const QString& path, bool followLeaf = false);
    // The same for the entry of an open folder (its descriptor and the
    // entry's name as on disk) whose path is path: the folder is opened by
    // its name, never through a symbolic link.
    OSErr openEntry(int folderFd, const char* rawName, const QString& path);
    // Up to kBatch entries, in name order. Answers kNoErr while entries
    // remain after this batch, kErrFSNoMoreItems with the last batch (which
    // may be empty). An entry that vanished meanwhile is left out; one that
    // cannot be described for another reason is left out and kept, with its
    // status, for takeUndescribed(). Several threads may take batches of one
    // open listing at once (each entry goes to one of them).
    OSErr nextBatch(std::vector<SearchCatalogEntry>& out);
    // Entries not yet handed out.
    std::size_t remaining() const
    {
        const std::size_t at = pos_.load(std::memory_order_relaxed);
        return at < entries_.size() ? entries_.size() - at : 0;
    }
    // The entries left out since the last call, for the walk to report.
    std::vector<std::pair<QString, OSErr>> takeUndescribed();
    // Closes the folder; answers kNoErr.
    OSErr close();

    const QString& path() const { return path_; }
    qsizetype count() const { return qsizetype(entries_.size()); }

    // The facts of one item (not following a link at its end).
    static OSErr describe(const QString& path, SearchCatalogEntry& entry);

    // Whether nextBatch reads the extended attributes (Finder information,
    // resource fork) of the files it hands out; folders' are always read,
    // as the walk decides by them. Set before taking batches.
    void setReadsFileAttributes(bool reads) { readsFileAttributes_ = reads; }
    // Whether the files nextBatch hands out have their path and name as
    // text (ref.path, name); without, a file's entry holds them only as the
    // listing's folder and its name's bytes (folder, rawName), valid while
    // the listing is open. Folders always have them. Set before taking
    // batches.
    void setBuildsFilePaths(bool builds) { buildsFilePaths_ = builds; }
    // Whether nextBatch reads the sums of files of one block (a duplicate
    // search by content alone needs them). Where most files the thread met
    // lately were of one block, a regular file is then opened by its name
    // and described from the open file (blockSum), which takes fewer calls
    // than a description by name and an opening after it; elsewhere files
    // are described by name as always, and read later by their item.
    void setReadsSmallFiles(bool reads) { readsSmallFiles_ = reads; }
    // The Finder information and resource-fork size of the item at path,
    // as a listing reads them (zeroes when it has none; a link has none).
    static void readAttributes(const QString& path, mode_t mode, FinderInfo& info, std::uint64_t& rsrcSize);
    // How many entries' extended attributes the listings of this process
    // have looked up so far.
    static std::uint64_t attributeLookups() { return attributeLookups_.load(std::memory_order_relaxed); }

private:
    // Reads every name of the open folder into rawNames_ and entries_.
    OSErr readNames();
    // Closes what was open and starts the listing of the folder at path.
    void startListing(const QString& path);
    // Reads and sorts the names of the folder just opened.
    OSErr readOpenFolder();

    // A name as read (its bytes, ended by a NUL, at raw in rawNames_) and
    // as shown: null while the folder's names are all of ASCII bytes, which
    // are sorted and made into paths as they stand.
    struct Name {
        QString name;
        std::size_t raw = 0;
        std::size_t size = 0;
        // An ASCII name's first 8 bytes with A-Z as a-z, the first in the
        // highest byte, zeroes after the name: most pairs differ there.
        std::uint64_t folded = 0;
        unsigned char type = DT_UNKNOWN;   // as the system listed it
    };
    // Sorts entries_ by name (folderNameLess).
    void sortNames();
    // Describes the regular file of this folder named raw from the file
    // opened by that name, with the sum of its one block when it has one;
    // false (and e untouched) when it cannot be opened.
    static bool describeOpened(int folderFd, const char* raw, SearchCatalogEntry& e);
    // The path of an entry of this folder.
    QString pathOf(const Name& entry) const;
    int fd_ = -1;
    QString path_;
    std::unique_ptr<ItemRef::SharedFolder> shared_;
    std::vector<char> rawNames_;
    std::vector<Name> entries_;
    std::atomic<std::size_t> pos_{0};
    bool readsFileAttributes_ = true;
    bool buildsFilePaths_ = true;
    bool readsSmallFiles_ = false;
    static inline std::atomic<std::uint64_t> attributeLookups_{0};
    std::mutex undescribedLock_;
    std::vector<std::pair<QString, OSErr>> undescribed_;
};

} // namespace ferrow
