#pragma once
// The file-system utilities of the whole application: paths and file
// references, names, the Trash folders, the user's folders, item facts,
// packages and alias records.
//
// The class holds no state. Other code uses sharedControl(); each walking
// worker of the search makes a plain instance of its own so that workers
// never share one. Failures come back as status codes (platform/OSStatus.h)
// through out-parameters or as empty results; nothing here shows a message
// or writes to the log.
//
// Paths are plain POSIX paths: an item's absolute path is its path from "/",
// whatever volume holds it.
#include "platform/CatalogInfo.h"
#include "platform/FileRef.h"
#include "platform/OSStatus.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <cstdint>

namespace ferrow {

// Everything the catalog knows of one item, in one record.
struct ItemFacts {
    QString path;              // absolute, clean
    QString name;              // last component, as on disk
    QDateTime creationDate;    // birth time, else the modification time
    bool hasBirthTime = false;
    QDateTime modificationDate;
    std::uint64_t dataSize = 0;          // data fork, logical
    std::uint64_t dataPhysicalSize = 0;  // data fork, on disk
    std::uint64_t rsrcSize = 0;          // resource fork, logical
    std::uint64_t rsrcPhysicalSize = 0;
    std::uint32_t fileType = 0;
    std::uint32_t fileCreator = 0;
    std::uint16_t finderFlags = 0;
    int labelKey = 0;          // 0, 2 ... 14
    bool isLocked = false;
    bool isInvisible = false;
    bool isFolder = false;     // a folder that is not a package
    bool isPackage = false;    // a package or an application
    bool isApplication = false;
    bool isAlias = false;      // an alias file
    bool isSymbolicLink = false;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
};

class QBFilesUtilities {
public:
    QBFilesUtilities() = default;
    // The shared instance, made on first request.
    static QBFilesUtilities& sharedControl();

    // Path to file reference. An empty path gives kFnfErr; a path without a
    // leading "/" gets one. "." and ".." are resolved as the system resolves
    // them: ".." after a symbolic link leads to the parent of the link's
    // target, and the reference's path is then the path of that folder. A path of more than three components ("/" counts
    // as one) is found as its parent folder (symbolic links followed) and the
    // leaf name in it; a shorter one in one step. The leaf itself is not
    // followed: a symbolic link designates itself. A leaf refused as a bad
    // name is tried once more with its colons as slashes (a name holding a
    // slash is no name here, so that try answers kBdNamErr too). The
    // reference is null whenever *err is not kNoErr.
    FileRef fsRefFromPath(const QString& path, OSErr* err) const;
    // The path of a reference whose item is still there, else empty.
    QString pathFromFSRef(const FileRef* ref) const;

    // The absolute form of a path: the clean POSIX path, with "/" put in
    // front of a relative one ("" gives "/"). A tilde is not expanded.
    QString setAbsolutePath(const QString& path) const;
    // The path as the user reads it, beginning with its volume's name:
    // "/" + the name of the volume whose mount point is the longest prefix of
    // path + the rest of the path (/media/u/Data/Photos on the volume "Data"
    // gives /Data/Photos; /etc on the startup volume "Linux" gives
    // /Linux/etc). For display only: it is not a path of any item. A path
    // that does not begin with "/" comes back unchanged.
    QString removeFirstPathComponent(const QString& path) const;

    // Name read from the file system -> name shown: a null name gives "",
    // every ":" becomes "/", and bytes that are not UTF-8 show as U+FFFD
    // (platform/PathBytes.h).
    QString cleanItemName(const QString& name) const;
    // Name to be part of a path: every "/" becomes ":"; *foundCount (when
    // given) gets the number replaced.
    QString removeSlashesFromFileSystemName(const QString& name, int* foundCount) const;
    // Unicode normalization form KD.
    QString normalizeString(const QString& text) const;

    // The Trash folder of the startup volume (the home Trash), made when
    // missing.
    FileRef startupTrashFSRef(OSErr* err) const;
    // The Trash folder of the volume holding the referenced item, made when
    // missing (platform/TrashLocation.h).
    FileRef trashFSRefForItemRef(const FileRef& ref, OSErr* err) const;

    // The user's folder of the given type ('desk', 'docs', 'pdoc', 'mdoc',
    // 'moov', 'down', 'cusr', 'pref', 'asup', 'trsh', 'temp', 'pubb'), when
    // it exists (it is not made); else fallback.
    QString defaultSystemFolder(std::uint32_t folderType, const QString& fallback) const;

    // The requested catalog fields (CatalogField) of the item at *path (a
    // symbolic link's own facts). When the item cannot be found or read,
    // *path is set to a null string: callers test it.
    CatalogInfo itemInfo(std::uint32_t fields, QString* path) const;

    bool itemIsLocked(const QString& path) const;
    // A name beginning with "." is invisible without reading the disk;
    // otherwise the invisible Finder flag decides.
    bool itemIsInvisible(const QString& path) const;
    // The alias Finder flag, or an alias file (platform/AliasFile.h).
    bool itemIsAlias(const QString& path) const;
    bool itemIsSymbolicLink(const QString& path) const;
    // A folder whose has-bundle Finder flag is clear.
    bool itemIsFolder(const QString& path) const;
    // Whether the item (symbolic links followed) is a package or an
    // application: a folder with the has-bundle Finder flag or a package
    // extension ("app", "bundle", "framework" ...). *isApplication (when
    // given) is set to whether it is an application (a folder ending in
    // ".app"); it is left untouched when the item cannot be read.
    bool itemRefIsPackage(const FileRef& ref, bool* isApplication) const;
    bool itemPathIsPackage(const QString& path, bool* isApplication = nullptr) const;
    // The same test for a folder whose Finder flags are already known (read
    // without following a link at its end): by those flags and its name.
    static bool folderPathIsPackage(const QString& path, std::uint16_t finderFlags, bool* isApplication = nullptr);
    // No for hidden files (not folders), desktop-database and custom-icon
    // files, and files of the system (creator "MACS").
    bool itemIsRightForUser(const CatalogInfo& info, const QString& itemName) const;

    // All facts of one item (the item itself, not a link's target).
    OSErr itemFacts(const QString& path, ItemFacts& facts) const;
    // The names in a folder, sorted by name without regard to case.
    OSErr contentsOfFolder(const QString& path, QStringList& names) const;

    // Alias record of a reference (FileRef::toAliasData), or empty for a null
    // reference or a vanished item.
    QByteArray aliasWithFSRef(const FileRef* ref) const;
    // The item an alias record designates: kParamErr when data is not an
    // alias record, kFnfErr when the item is gone.
    FileRef fsRefFromCFDataRef(const QByteArray& data, OSErr* err) const;

    // The item an alias file or symbolic link designates (chains followed,
    // loops answer kLinkLoopErr).
    QString resolveAliasAndLinks(const QString& path, OSErr* err) const;
    // Makes an alias file at aliasPath designating targetPath.
    OSErr makeAliasFile(const QString& aliasPath, const QString& targetPath, bool replace = false) const;

    // Extensions of folders that are packages.
    static const QStringList& packageExtensions();
    // Whether a name ends in a package extension (case-insensitively).
    static bool hasPackageExtension(const QString& name);
};

} // namespace ferrow
