/*
 * Turns paths into references holding a device and inode number, and answers questions about the
 * items they name. A path goes first through fsRefFromPath, which resolves dots against the disk
 * and leaves a final symbolic link unfollowed; itemInfo then reads catalog fields for the result,
 * and tests such as itemIsLocked build on it. itemFacts takes the same route and gathers the
 * answers in one structure. Failures travel as an OSErr or, from itemInfo, as a path set to null
 * that the caller must check. The package test skips the first step and reads the catalog by path
 * directly.
 */
#include "QBFilesUtilities.h"
#include "platform/PathBytes.h"

#include "platform/AliasFile.h"
#include "platform/FinderInfo.h"
#include "platform/MountTable.h"
#include "platform/Plist.h"
#include "platform/StandardPaths.h"
#include "platform/TrashLocation.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <sys/stat.h>

#include <climits>
#include <cstdlib>

namespace ferrow {
namespace {

// The components of a clean absolute path, the way the platform splits
// them: "/" is one of its own ("/Users/a" has three).
QStringList components(const QString& clean)
{
    QStringList c{QStringLiteral("/")};
    for (const QString& part : clean.split(QLatin1Char('/'), Qt::SkipEmptyParts))
        c.append(part);
    return c;
}

// With follow set, a symbolic link at the end of the path is replaced by its target (stat);
// without it the link itself is described (lstat). Links in earlier components are followed either
// way.
OSErr lookUp(const QString& path, bool follow, struct stat& st)
{
    // A C string ends at the first NUL, so without this test "/a\0b" would quietly look up "/a".
    if (path.contains(QChar(0)))
        return kBdNamErr;
    const SystemPath p(path);
    if (p.status() != kNoErr)
        return p.status();
    const int rc = follow ? ::stat(p.c_str(), &st) : ::lstat(p.c_str(), &st);
    return rc == 0 ? kNoErr : lastStatus();
}

// The leaf looked up by name inside a folder. A name that cannot be a name
// on this system is refused as a bad name before the disk is asked.
OSErr lookUpLeaf(const QString& parent, const QString& leaf, struct stat& st)
{
    if (leaf.isEmpty() || leaf.contains(QLatin1Char('/')) || leaf.contains(QChar(0)))
        return kBdNamErr;
    // The limit is counted in encoded bytes, not characters: in UTF-8, 130 two-byte letters make
    // 260 bytes and are refused although the name has only 130 characters.
    if (encodePath(leaf).size() > 255)
        return kBdNamErr;
    const QString full = parent == QLatin1String("/") ? parent + leaf : parent + QLatin1Char('/') + leaf;
    return lookUp(full, false, st);
}

// The path with "." and ".." taken out the way the system resolves them: ".."
// after a folder is that folder's parent, ".." after a symbolic link is the
// parent of the link's target, so "x/link/../f" with link -> y/sub is "y/f".
// Answers the status of a component that cannot be looked up.
OSErr resolveDots(const QString& abs, QString& out)
{
    // Holds the names accepted so far, without the leading slash; an empty list stands for "/".
    // Names are not looked up as they are added, only when a ".." follows them, so a path without
    // ".." never touches the disk here.
    QStringList kept;
    const auto joined = [&kept] { return QLatin1Char('/') + kept.join(QLatin1Char('/')); };
    for (const QString& part : abs.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (part == QLatin1String("."))
            continue;
        if (part != QLatin1String("..")) {
            kept.append(part);
            continue;
        }
        if (kept.isEmpty())
            continue; // "/.." is "/"
        const QString prefix = joined();
        struct stat st {};
        // The link itself must be seen here, so it is not followed; otherwise a link to a folder
        // would look like a plain folder and ".." would wrongly give the link's own parent.
        OSErr err = lookUp(prefix, false, st);
        if (err != kNoErr)
            return err;
        if (S_ISDIR(st.st_mode)) {
            kept.removeLast();
            continue;
        }
        // ".." after a plain file is an error, as it is for the system, where cleaning the text
        // alone would turn "/a/file/../b" into "/a/b".
        if (!S_ISLNK(st.st_mode))
            return kDirNFErr;
        const SystemPath sp(prefix);
        // realpath writes up to PATH_MAX bytes into a buffer supplied by the caller, so this size
        // must not be reduced.
        char buf[PATH_MAX];
        if (!::realpath(sp.c_str(), buf))
            return lastStatus();
        const QString target = decodePath(buf);
        err = lookUp(target, false, st);
        if (err != kNoErr)
            return err;
        if (!S_ISDIR(st.st_mode))
            return kDirNFErr;
        // The target is absolute, so it replaces the whole list and not just the last name. Its
        // last name is then dropped to reach the parent: for /x/link pointing to /y/sub, the list
        // x, link becomes y, sub and then y. A target of "/" leaves the list empty and stays at
        // the root.
        kept = target.split(QLatin1Char('/'), Qt::SkipEmptyParts);
        if (!kept.isEmpty())
            kept.removeLast();
    }
    out = joined();
    return kNoErr;
}

FileRef makeRef(const QString& path, const struct stat& st)
{
    return FileRef{path, std::uint64_t(st.st_dev), std::uint64_t(st.st_ino)};
}

} // namespace

QBFilesUtilities& QBFilesUtilities::sharedControl()
{
    static QBFilesUtilities shared;
    return shared;
}

// The status is written on each way out when err is given, and a null reference goes with any
// failure. The reference describes a final symbolic link itself, not its target.
FileRef QBFilesUtilities::fsRefFromPath(const QString& path, OSErr* err) const
{
    OSErr dummy;
    // Binding to a local when err is null lets the rest of the method set and test the status
    // without checking the pointer each time.
    OSErr& status = err ? *err : dummy;
    if (path.isEmpty()) {
        status = kFnfErr;
        return {};
    }
    // A relative path is taken from the root, not from the current folder: "Users/a" means
    // "/Users/a".
    const QString abs = path.startsWith(QLatin1Char('/')) ? path : QStringLiteral("/%1").arg(path);
    // "." and ".." are resolved as the system resolves them; the rest of the
    // path stays as it was given (links before them are not replaced).
    QString clean;
    status = resolveDots(abs, clean);
    if (status != kNoErr)
        return {};
    const QStringList comps = components(clean);
    struct stat st {};
    // Up to two names below the root are looked up in one step. Deeper paths check the parent
    // first, so that a parent that is missing or not a folder gives its own status.
    if (comps.size() <= 3) {
        status = lookUp(clean, false, st);
        return status == kNoErr ? makeRef(clean, st) : FileRef{};
    }
    const QString leaf = comps.last();
    // The extra 1 removes the slash before the leaf: "/a/b/c" has 6 characters, and 6 - 1 - 1 = 4
    // leaves "/a/b". At least three names are present here, so the parent cannot come out empty.
    const QString parent = clean.left(clean.size() - leaf.size() - 1);
    // The parent is followed, so a link to a folder serves as a parent; the folder test below then
    // sees the target and not the link.
    status = lookUp(parent, true, st);
    if (status != kNoErr)
        return {};
    if (!S_ISDIR(st.st_mode)) {
        status = kDirNFErr;
        return {};
    }
    status = lookUpLeaf(parent, leaf, st);
    if (status == kBdNamErr) {
        QString swapped = leaf;
        swapped.replace(QLatin1Char(':'), QLatin1Char('/'));
        status = lookUpLeaf(parent, swapped, st);
    }
    return status == kNoErr ? makeRef(clean, st) : FileRef{};
}

// A reference that no longer holds gives a null string, so a caller can't go on with the path of
// an item that has gone.
QString QBFilesUtilities::pathFromFSRef(const FileRef* ref) const
{
    if (!ref || ref->isNull() || !ref->stillValid())
        return {};
    return ref->path;
}

QString QBFilesUtilities::setAbsolutePath(const QString& path) const
{
    if (path.isEmpty())
        return QStringLiteral("/");
    // cleanPath works on the text alone: "a/../b" becomes "/b" even if "a" is a link or does not
    // exist. fsRefFromPath, by contrast, asks the disk.
    return QDir::cleanPath(path.startsWith(QLatin1Char('/')) ? path : QLatin1Char('/') + path);
}

// Replaces the mount point with the name of its volume. With a volume named Disk mounted at
// /media/u/Disk, "/media/u/Disk/a" becomes "/Disk/a". A path on the root volume keeps all its
// components after the name. A relative path comes back unchanged.
QString QBFilesUtilities::removeFirstPathComponent(const QString& path) const
{
    if (!path.startsWith(QLatin1Char('/')))
        return path;
    const QString clean = QDir::cleanPath(path);
    const QList<MountEntry> table = readMountTable();
    QList<MountEntry> volumes;
    for (const MountEntry& e : table)
        if (mountIsVolume(e))
            volumes.append(e);
    // The index refers to the filtered list, not to the full mount table, and must only be used
    // with volumes.
    const int idx = mountIndexForPath(volumes, clean);
    QString name;
    QString rest = clean;
    if (idx >= 0) {
        const MountEntry& v = volumes.at(idx);
        name = volumeNameForMount(v);
        if (v.mountPoint != QLatin1String("/"))
            rest = clean.mid(v.mountPoint.size());
    } else {
        name = startupVolumeName();
    }
    // The root itself would otherwise end in a slash after the volume name.
    if (rest == QLatin1String("/"))
        rest.clear();
    // A slash in the volume name would split it into two components, so "A/B" is written as "A:B"
    // first.
    return QLatin1Char('/') + removeSlashesFromFileSystemName(name, nullptr) + rest;
}

// Gives the name for display: a colon in the stored name is shown as a slash, the reverse of
// removeSlashesFromFileSystemName. A null name gives an empty string that is not null.
QString QBFilesUtilities::cleanItemName(const QString& name) const
{
    if (name.isNull())
        return QStringLiteral("");
    if (!name.contains(QLatin1Char(':')))
        return displayFileName(name);
    QString shown = displayFileName(name);
    shown.replace(QLatin1Char(':'), QLatin1Char('/'));
    return shown;
}

// Each slash becomes one colon, so the length stays the same: "a/b/c" gives "a:b:c" and a count of
// 2. The count is set to 0 when there are none.
QString QBFilesUtilities::removeSlashesFromFileSystemName(const QString& name, int* foundCount) const
{
    QString out = name;
    int count = 0;
    for (qsizetype i = out.size() - 1; i >= 0; --i) {
        if (out.at(i) == QLatin1Char('/')) {
            out[i] = QLatin1Char(':');
            ++count;
        }
    }
    if (foundCount)
        *foundCount = count;
    return out;
}

// Form KD splits accented letters into base and mark and also replaces compatibility characters,
// such as the "fi" ligature by the letters f and i. Distinct texts can become equal, so the result
// can't be turned back into the original name.
QString QBFilesUtilities::normalizeString(const QString& text) const
{
    return text.normalized(QString::NormalizationForm_KD);
}

FileRef QBFilesUtilities::startupTrashFSRef(OSErr* err) const
{
    OSErr dummy;
    OSErr& status = err ? *err : dummy;
    fsRefFromPath(QStringLiteral("/"), &status);
    if (status != kNoErr)
        return {};
    const QString trash = homeTrashFolder();
    status = ensureTrashFolder(trash);
    if (status != kNoErr)
        return {};
    FileRef ref = FileRef::fromPath(trash);
    // The folder step may succeed and the reference still come out null; the status is then
    // changed so that success never goes with a null reference.
    if (ref.isNull())
        status = kFnfErr;
    return ref;
}

FileRef QBFilesUtilities::trashFSRefForItemRef(const FileRef& ref, OSErr* err) const
{
    OSErr dummy;
    OSErr& status = err ? *err : dummy;
    // The reference is checked first because only its path is used below, and a stale path could
    // lead to the trash of another volume.
    if (ref.isNull() || !ref.stillValid()) {
        status = kFnfErr;
        return {};
    }
    QString folder;
    status = trashFolderForPath(ref.path, folder, true);
    if (status != kNoErr)
        return {};
    FileRef trash = FileRef::fromPath(folder);
    if (trash.isNull())
        status = kFnfErr;
    return trash;
}

// The fallback is returned as given, without being checked, for an unknown code, an empty
// location, or a location that is missing or not a folder.
QString QBFilesUtilities::defaultSystemFolder(std::uint32_t folderType, const QString& fallback) const
{
    QString path;
    switch (folderType) {
    case fourCharCode("desk"): path = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation); break;
    case fourCharCode("docs"): path = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation); break;
    case fourCharCode("pdoc"): path = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation); break;
    case fourCharCode("mdoc"): path = QStandardPaths::writableLocation(QStandardPaths::MusicLocation); break;
    case fourCharCode("moov"): path = QStandardPaths::writableLocation(QStandardPaths::MoviesLocation); break;
    case fourCharCode("down"): path = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation); break;
    case fourCharCode("pubb"): path = QStandardPaths::writableLocation(QStandardPaths::PublicShareLocation); break;
    case fourCharCode("cusr"): path = paths::home(); break;
    case fourCharCode("pref"): path = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation); break;
    case fourCharCode("asup"): path = paths::dataHome(); break;
    case fourCharCode("trsh"): path = homeTrashFolder(); break;
    case fourCharCode("temp"): path = QDir::tempPath(); break;
    default: break;
    }
    if (path.isEmpty())
        return fallback;
    struct stat st {};
    // stat follows links, so a standard folder that is a link to a folder elsewhere is accepted.
    if (::stat(SystemPath(path).c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return fallback;
    return QDir::cleanPath(path);
}

// The path serves as input and as the error signal: it is set to null on failure and left as the
// caller wrote it on success. Callers that need their path afterwards pass a copy, as the tests
// below do.
CatalogInfo QBFilesUtilities::itemInfo(std::uint32_t fields, QString* path) const
{
    CatalogInfo info;
    if (!path)
        return info;
    OSErr err = kNoErr;
    const FileRef ref = fsRefFromPath(*path, &err);
    if (err != kNoErr) {
        *path = QString();
        return info;
    }
    if (getCatalogInfo(ref.path, fields, info, false) != kNoErr) {
        *path = QString();
        return CatalogInfo();
    }
    return info;
}

bool QBFilesUtilities::itemIsLocked(const QString& path) const
{
    QString p = path;
    const CatalogInfo info = itemInfo(kCatInfoNodeFlags, &p);
    // An item that can't be read answers false, so false does not prove that the item exists. The
    // tests below that go through itemInfo share this rule.
    return !p.isNull() && info.isLocked();
}

bool QBFilesUtilities::itemIsInvisible(const QString& path) const
{
    if (path.isEmpty())
        return false;
    // A leading dot decides from the text alone, so a missing "/a/.x" also counts as invisible.
    // Cleaning first drops a trailing slash, which would otherwise leave an empty file name.
    if (QFileInfo(QDir::cleanPath(path)).fileName().startsWith(QLatin1Char('.')))
        return true;
    QString p = path;
    const CatalogInfo info = itemInfo(kCatInfoFinderInfo, &p);
    return !p.isNull() && (info.finderInfo.finderFlags() & kIsInvisible);
}

bool QBFilesUtilities::itemIsAlias(const QString& path) const
{
    QString p = path;
    const CatalogInfo info = itemInfo(kCatInfoFinderInfo | kCatInfoNodeFlags, &p);
    if (p.isNull())
        return false;
    if (info.finderInfo.finderFlags() & kIsAlias)
        return true;
    // The flag settles the matter without opening anything; the file itself is examined only when
    // the flag is absent and the item is neither a folder nor a symbolic link.
    return !info.isFolder() && !info.isSymbolicLink && isAliasFile(p);
}

bool QBFilesUtilities::itemIsSymbolicLink(const QString& path) const
{
    QString p = path;
    const CatalogInfo info = itemInfo(kCatInfoNone, &p);
    return !p.isNull() && info.isSymbolicLink;
}

bool QBFilesUtilities::itemIsFolder(const QString& path) const
{
    QString p = path;
    const CatalogInfo info = itemInfo(kCatInfoNodeFlags | kCatInfoFinderInfo, &p);
    // Only the bundle flag rules a folder out here, not its extension: "x.app" without the flag is
    // a folder for this test and also a package for folderPathIsPackage.
    return !p.isNull() && info.isFolder() && !(info.finderInfo.finderFlags() & kHasBundle);
}

const QStringList& QBFilesUtilities::packageExtensions()
{
    // Entries carry no dot and are compared without regard to case, so "prefPane" also matches
    // "PREFPANE".
    static const QStringList list = {
        QStringLiteral("app"),          QStringLiteral("bundle"),       QStringLiteral("framework"),
        QStringLiteral("plugin"),       QStringLiteral("kext"),         QStringLiteral("component"),
        QStringLiteral("pkg"),          QStringLiteral("mpkg"),         QStringLiteral("rtfd"),
        QStringLiteral("pages"),        QStringLiteral("numbers"),      QStringLiteral("key"),
        QStringLiteral("xcodeproj"),    QStringLiteral("wdgt"),         QStringLiteral("prefPane"),
        QStringLiteral("qlgenerator"),  QStringLiteral("mdimporter"),   QStringLiteral("saver"),
        QStringLiteral("photoslibrary"), QStringLiteral("aplibrary"),   QStringLiteral("migratedphotolibrary"),
        QStringLiteral("fcpbundle"),    QStringLiteral("logicx"),       QStringLiteral("band"),
        QStringLiteral("sparsebundle"), QStringLiteral("xcarchive"),    QStringLiteral("scptd"),
        QStringLiteral("xpc"),          QStringLiteral("photolibrary"), QStringLiteral("download"),
        QStringLiteral("dictionary"),
    };
    return list;
}

bool QBFilesUtilities::hasPackageExtension(const QString& name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // A dot in first place marks a hidden name, not an extension, and a dot in last place leaves
    // nothing after it: ".app" and "x." both answer false.
    if (dot <= 0 || dot == name.size() - 1)
        return false;
    // The caller may pass a whole path. A dot in an earlier folder does no harm: "/a.app/b" gives
    // "app/b", which matches no entry.
    const QString ext = name.mid(dot + 1);
    for (const QString& e : packageExtensions())
        if (ext.compare(e, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// *isApplication is set to false for an item that is not a folder but left untouched when the path
// is empty or can't be read, so callers should initialise it.
bool QBFilesUtilities::itemPathIsPackage(const QString& path, bool* isApplication) const
{
    if (path.isEmpty())
        return false;
    CatalogInfo info;
    if (getCatalogInfo(path, kCatInfoNodeFlags | kCatInfoFinderInfo, info, true) != kNoErr)
        return false;
    if (!info.isFolder()) {
        if (isApplication)
            *isApplication = false;
        return false;
    }
    return folderPathIsPackage(path, info.finderInfo.finderFlags(), isApplication);
}

// Expects the path of a folder and does not check that; the flags come from the caller, which
// saves reading the catalog again. Any one of the app extension, the bundle flag or a listed
// extension is enough.
bool QBFilesUtilities::folderPathIsPackage(const QString& path, std::uint16_t finderFlags, bool* isApplication)
{
    const QString ext = QFileInfo(QDir::cleanPath(path)).suffix();
    const bool app = ext.compare(QLatin1String("app"), Qt::CaseInsensitive) == 0;
    if (isApplication)
        *isApplication = app;
    return app || (finderFlags & kHasBundle) || hasPackageExtension(path);
}

bool QBFilesUtilities::itemRefIsPackage(const FileRef& ref, bool* isApplication) const
{
    if (ref.isNull())
        return false;
    return itemPathIsPackage(ref.path, isApplication);
}

bool QBFilesUtilities::itemIsRightForUser(const CatalogInfo& info, const QString& itemName) const
{
    // Only files are refused for a leading dot; a folder such as ".config" goes on to the type and
    // creator tests, which can still refuse it.
    if (itemName.startsWith(QLatin1Char('.')) && !info.isFolder())
        return false;
    const std::uint32_t type = info.finderInfo.fileType();
    for (const std::uint32_t hidden :
         {fourCharCode("BTFL"), fourCharCode("DTFL"), fourCharCode("Icon"), fourCharCode("dtpl"), fourCharCode("icon")})
        if (type == hidden)
            return false;
    return info.finderInfo.fileCreator() != fourCharCode("MACS");
}

OSErr QBFilesUtilities::itemFacts(const QString& path, ItemFacts& facts) const
{
    // Cleared before anything can fail, so an error leaves default values and not those of an
    // earlier item.
    facts = ItemFacts();
    OSErr err = kNoErr;
    const FileRef ref = fsRefFromPath(path, &err);
    if (err != kNoErr)
        return err;
    CatalogInfo info;
    err = getCatalogInfo(ref.path, kCatInfoAll, info, false);
    if (err != kNoErr)
        return err;
    facts.path = ref.path;
    // The root has no file name, so it is given "/" to avoid an empty name.
    facts.name = ref.path == QLatin1String("/") ? QStringLiteral("/") : QFileInfo(ref.path).fileName();
    facts.creationDate = info.creationDate;
    facts.hasBirthTime = info.hasBirthTime;
    facts.modificationDate = info.modificationDate;
    facts.dataSize = info.dataLogicalSize;
    facts.dataPhysicalSize = info.dataPhysicalSize;
    facts.rsrcSize = info.rsrcLogicalSize;
    facts.rsrcPhysicalSize = info.rsrcPhysicalSize;
    facts.fileType = info.finderInfo.fileType();
    facts.fileCreator = info.finderInfo.fileCreator();
    facts.finderFlags = info.finderInfo.finderFlags();
    facts.labelKey = info.finderInfo.labelKey();
    facts.isLocked = info.isLocked();
    facts.isSymbolicLink = info.isSymbolicLink;
    // Uses the name and flags stored just above, so these must be filled in first.
    facts.isInvisible = facts.name.startsWith(QLatin1Char('.')) || (facts.finderFlags & kIsInvisible);
    facts.isFolder = info.isFolder() && !(facts.finderFlags & kHasBundle);
    // The test is on the catalog's own folder answer, not on facts.isFolder, which is already
    // false for a folder with the bundle flag and would hide such packages.
    if (info.isFolder())
        facts.isPackage = itemPathIsPackage(ref.path, &facts.isApplication);
    facts.isAlias = (facts.finderFlags & kIsAlias)
                    || (!info.isFolder() && !info.isSymbolicLink && isAliasFile(ref.path));
    facts.device = info.device;
    facts.inode = info.inode;
    return kNoErr;
}

OSErr QBFilesUtilities::contentsOfFolder(const QString& path, QStringList& names) const
{
    return listFolder(path, names);
}

QByteArray QBFilesUtilities::aliasWithFSRef(const FileRef* ref) const
{
    if (!ref || ref->isNull() || !ref->stillValid())
        return {};
    return ref->toAliasData();
}

FileRef QBFilesUtilities::fsRefFromCFDataRef(const QByteArray& data, OSErr* err) const
{
    OSErr dummy;
    OSErr& status = err ? *err : dummy;
    const QVariant v = plist::fromData(data);
    // Two failures are kept apart: data that is not a dictionary with a text under "path" gives
    // kParamErr, while well-formed data that yields no reference gives kFnfErr.
    if (v.typeId() != QMetaType::QVariantMap
        || v.toMap().value(QStringLiteral("path")).typeId() != QMetaType::QString) {
        status = kParamErr;
        return {};
    }
    FileRef ref = FileRef::fromAliasData(data);
    status = ref.isNull() ? kFnfErr : kNoErr;
    return ref;
}

QString QBFilesUtilities::resolveAliasAndLinks(const QString& path, OSErr* err) const
{
    QString resolved;
    const OSErr status = resolveAliasesAndLinks(path, resolved);
    if (err)
        *err = status;
    // A failed resolution gives a null string, never a partly resolved path; the reason is
    // available only through err.
    return status == kNoErr ? resolved : QString();
}

OSErr QBFilesUtilities::makeAliasFile(const QString& aliasPath, const QString& targetPath, bool replace) const
{
    return writeAliasFile(aliasPath, targetPath, replace);
}

} // namespace ferrow
