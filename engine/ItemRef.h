#pragma once
// The path and identity (device, inode) of one item of a search.
//
// Every record of a search holds one, so the path is not kept as a whole:
// the folder's path is held once, shared by every item of that folder, and
// each item keeps only its own name, as the bytes the file system gave it
// (a short name inside the record itself). path() builds the whole path
// when it is asked for; it gives back exactly the text that was stored.
#include "platform/FileRef.h"

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <atomic>
#include <cstdint>
#include <unordered_map>

namespace ferrow {

class ItemRef {
public:
    std::uint64_t device = 0;
    std::uint64_t inode = 0;

    ItemRef() = default;
    ItemRef(const FileRef& ref) { *this = ref; }
    ItemRef(const ItemRef& o);
    ItemRef(ItemRef&& o) noexcept;
    ItemRef& operator=(const ItemRef& o);
    ItemRef& operator=(ItemRef&& o) noexcept;
    ItemRef& operator=(const FileRef& ref);
    ~ItemRef();

    // The whole path, built on each call.
    QString path() const;
    // The same as the bytes handed to the system (encodePath(path())).
    QByteArray encodedPath() const;
    void setPath(const QString& path);
    // The last component of the path (what follows its last slash).
    QString fileName() const;
    // Whether the last component is empty (or the path is).
    bool fileNameIsEmpty() const;
    // Whether the last component starts with a dot.
    bool fileNameStartsWithDot() const;
    // Whether the path has a slash (a folder part, maybe empty).
    bool hasFolder() const { return folder_ != nullptr; }
    // Whether the path has a slash and name is its last component.
    bool endsWithName(QStringView name) const;
    bool isNull() const { return !folder_ && nameSize() == 0 && !holdsText(); }

    // The same item as a FileRef (the path built).
    FileRef toFileRef() const { return FileRef{path(), device, inode}; }
    operator FileRef() const { return toFileRef(); }
    // Whether the item still exists at its path with the same device and inode.
    bool stillValid() const { return toFileRef().stillValid(); }

    // The same path (compared without building it).
    bool samePath(const ItemRef& o) const;
    // The order of the two paths as QString::compare(path(), o.path()) gives
    // it (by UTF-16 code units), mostly without building them.
    int comparePaths(const ItemRef& o) const;
    // The shared path of a folder (private to ItemRef.cpp).
    struct Folder;

    // A folder's path held once for the refs of its entries (setInFolder).
    class SharedFolder {
    public:
        SharedFolder() = default;
        // The folder whose entries' paths are path, a slash and their
        // names (path as QDir::cleanPath gives it; "/" for the root).
        explicit SharedFolder(const QString& path);
        SharedFolder(const SharedFolder&) = delete;
        SharedFolder& operator=(const SharedFolder&) = delete;
        ~SharedFolder();

    private:
        friend class ItemRef;
        Folder* folder_ = nullptr;
    };
    // Makes this the ref of the entry of folder whose name the system gave
    // as these bytes (without a NUL): the same ref as setPath of that
    // entry's path, without building the path. Device and inode stay.
    void setInFolder(const SharedFolder& folder, const char* name, std::size_t size);

    // What comparePaths needs most, copied out of the ref (16 bytes):
    // sorting many refs by their keys reads the refs themselves only for the
    // few pairs their folders' texts and the first bytes of their names do
    // not tell apart. Valid while the ref lives unchanged.
    struct PathKey {
        const Folder* folder = nullptr;   // the ref's folder record
        // The first 7 bytes of the name, the first in the highest byte,
        // zeroes after the name; in the lowest byte 0 when they are not all
        // ASCII (the key then tells nothing of the name), else 1 + the
        // name's length up to 7.
        std::uint64_t head = 0;
        // The order of the two paths, as mine.comparePaths(theirs) gives
        // it, for this key of mine and o of theirs.
        int compare(const PathKey& o, const ItemRef& mine, const ItemRef& theirs) const;
        // The same for two keys whose folders' texts are one text.
        int compareNames(const PathKey& o, const ItemRef& mine, const ItemRef& theirs) const;
    };
    PathKey pathKey() const;

    // The folders of many keys put in the order of their texts once, so that
    // keys of two folders whose texts differ before either ends compare by
    // two numbers, without reading the texts.
    class FolderRanks {
    public:
        // A folder's rank among the texts (equal texts share one) and the
        // last rank whose text begins with its own.
        struct Place {
            std::uint32_t rank = 0;
            std::uint32_t last = 0;
        };
        void add(const PathKey& key);
        // Once every key is added.
        void order();
        Place placeOf(const PathKey& key) const;
        // The order of the two paths, as mine.comparePaths(theirs) gives it.
        static int compare(const PathKey& a, Place pa, const ItemRef& mine, const PathKey& b, Place pb,
                           const ItemRef& theirs);

    private:
        std::unordered_map<const Folder*, Place> places_;
    };
    bool operator==(const ItemRef& o) const { return device == o.device && inode == o.inode && samePath(o); }
    bool operator==(const FileRef& o) const { return device == o.device && inode == o.inode && path() == o.path; }

    // The folders that exist now, in the whole program (a test's check that
    // items of one folder share it).
    static qint64 liveFolders();
    // Whether two refs share one folder record.
    bool sharesFolderWith(const ItemRef& o) const { return folder_ && folder_ == o.folder_; }

private:
    friend class PathCursor;
    // The name: up to kLocal bytes inside the record, else on the heap as
    // bytes, or (a name whose text the bytes would not give back exactly) as
    // a QString of its own.
    static constexpr unsigned kLocal = 15;
    static constexpr std::uint8_t kHeapBytes = 0x80;
    static constexpr std::uint8_t kHeapText = 0x40;
    bool holdsText() const { return tag() == kHeapText; }
    std::uint8_t tag() const { return std::uint8_t(name_.local[kLocal]) & 0xC0; }
    std::size_t nameSize() const;
    const char* nameBytes() const;
    void setName(QStringView name);
    // Room for a name of n bytes (tagged), in the record or on the heap.
    char* reserveName(std::size_t n);
    void clearName();
    void copyName(const ItemRef& o);
    void release();

    Folder* folder_ = nullptr;
    union Name {
        char local[kLocal + 1];   // the last byte: the tag, or the local size
        struct {
            char* bytes;
            std::uint32_t size;
        } heap;
        QString* text;
    } name_ {};
};

} // namespace ferrow
