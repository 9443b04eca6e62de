// Saving a result window to a file and reading it back.
#include "QBZTSavedResult.h"

#include <QCoreApplication>

#include "QBZTResultPanel.h"

#include "QBZTFoundItemsController.h"
#include "ResultPreferences.h"
#include "engine/QBZTSearchController.h"
#include "engine/QBZTSongTagController.h"
#include "engine/SearchKeys.h"
#include "foundation/QBDateUtilities.h"
#include "foundation/QBFolderSize.h"
#include "foundation/QBFilesUtilities.h"
#include "platform/AtomicFile.h"
#include "platform/FinderInfo.h"
#include "platform/NotificationCenter.h"
#include "platform/ObjectRegistry.h"
#include "platform/PathBytes.h"
#include "platform/Plist.h"
#include "platform/StringTable.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMetaObject>
#include <QPointer>

#include <map>
#include <optional>
#include <set>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace ferrow {

namespace {

const QString kFoundItems = QStringLiteral("foundItems");
const QString kBasketsSettings = QStringLiteral("basketsSettings");
const QString kWindowSettings = QStringLiteral("windowSettings");
const QString kAlias = QStringLiteral("alias");
const QString kPathBytes = QStringLiteral("pathBytes");
const QString kItemFacts = QStringLiteral("itemFacts");
const QString kChangedSinceFound = QStringLiteral("changedSinceFound");
const QString kGroupCount = QStringLiteral("groupCount");
const QString kItemsInGroup = QStringLiteral("itemsInGroup");
const QString kFerrowLabel = QStringLiteral("ferrowLabel");
const QString kUserFlag = QStringLiteral("userFlag");
const QString kIsMailItem = QStringLiteral("isMailItem");
const QString kIsApertureItem = QStringLiteral("isApertureItem");
const QString kIsPhotoItem = QStringLiteral("isPhotoItem");
const QString kIsiTunesItem = QStringLiteral("isiTunesItem");
const QString kIsSyncSong = QStringLiteral("isSyncSong");
const QString kTrackID = QStringLiteral("trackID");
const QString kItemsCheckedCount = QStringLiteral("itemsCheckedCount");
const QString kDescrStruct = QStringLiteral("descrStruct");
const QString kBasketsInfo = QStringLiteral("basketsInfo");
const QString kTheAreManualBaskets = QStringLiteral("theAreManualBaskets");
const QString kSearchedLocations = QStringLiteral("searchedLocations");

const QStringList kWindowBoolKeys{QStringLiteral("isSameSearch"), QStringLiteral("excludeFolder"),
                                  QStringLiteral("isSearchSong"), QStringLiteral("isSearchExif"),
                                  QStringLiteral("isiPhoto"), QStringLiteral("isAperture"),
                                  QStringLiteral("isMasterImages"), QStringLiteral("isMail"),
                                  QStringLiteral("isiTunes"), QStringLiteral("isiPod")};
const QStringList kMailIdKeys{QStringLiteral("accountName"), QStringLiteral("mailboxName"), QStringLiteral("mailId")};

bool isInteger(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return true;
    default:
        return false;
    }
}

// An integer of the map within [lo, hi]; fallback otherwise.
qint64 intValue(const QVariantMap& m, const QString& key, qint64 lo, qint64 hi, qint64 fallback)
{
    const QVariant v = m.value(key);
    if (!isInteger(v))
        return fallback;
    bool ok = false;
    const qlonglong n = v.toLongLong(&ok);
    return ok && n >= lo && n <= hi ? n : fallback;
}

bool boolValue(const QVariantMap& m, const QString& key)
{
    const QVariant v = m.value(key);
    return v.typeId() == QMetaType::Bool && v.toBool();
}

// A path that may name an item: absolute, no "." or ".." step, no NUL.
bool isCleanPath(const QString& path)
{
    if (!path.startsWith(QLatin1Char('/')) || path.contains(QChar(0)))
        return false;
    const QStringList steps = path.split(QLatin1Char('/'));
    for (qsizetype i = 1; i < steps.size(); ++i) {
        const QString& s = steps.at(i);
        if (s == QLatin1String(".") || s == QLatin1String("..") || (s.isEmpty() && i + 1 < steps.size()))
            return false;
    }
    return true;
}

// The identifier of a library item as stored: a Mail item's message record
// is kept as the three names that find it again, never its contents.
QVariant storedTrackID(QBZTFoundItem& item)
{
    const QVariant id = item.trackID();
    if (!id.isValid() || id.isNull())
        return {};
    if (item.isMailItem()) {
        const QVariantMap mail = id.toMap();
        QVariantMap kept;
        for (const QString& k : kMailIdKeys)
            if (mail.contains(k))
                kept.insert(k, mail.value(k).toString());
        return kept.isEmpty() ? QVariant() : QVariant(kept);
    }
    if (id.typeId() == QMetaType::QString || isInteger(id))
        return id;
    return {};
}

// The stored identifier, checked: a Mail item's is {"accountName",
// "mailboxName", "mailId"} of texts, any other a number or a text.
QVariant checkedTrackID(const QVariantMap& entry, bool isMail)
{
    const QVariant v = entry.value(kTrackID);
    if (isMail) {
        if (v.typeId() != QMetaType::QVariantMap)
            return {};
        const QVariantMap m = v.toMap();
        QVariantMap kept;
        for (const QString& k : kMailIdKeys)
            if (m.value(k).typeId() == QMetaType::QString)
                kept.insert(k, m.value(k));
        return kept.size() == kMailIdKeys.size() ? QVariant(kept) : QVariant();
    }
    if (v.typeId() == QMetaType::QString || isInteger(v))
        return v;
    return {};
}

QString fileName(const QString& path)
{
    const qsizetype cut = path.lastIndexOf(QLatin1Char('/'));
    return cut < 0 ? path : path.mid(cut + 1);
}

// The path an entry names, or "" when it names none that may be used.
QString entryPath(const QVariantMap& entry)
{
    const QVariant bytes = entry.value(kPathBytes);
    if (bytes.typeId() == QMetaType::QByteArray) {
        const QString p = decodePath(bytes.toByteArray());
        return isCleanPath(p) ? p : QString();
    }
    const QVariant alias = entry.value(kAlias);
    if (alias.typeId() != QMetaType::QByteArray)
        return {};
    const QVariant record = plist::fromData(alias.toByteArray());
    if (record.typeId() != QMetaType::QVariantMap)
        return {};
    const QVariant p = record.toMap().value(QStringLiteral("path"));
    if (p.typeId() != QMetaType::QString || !isCleanPath(p.toString()))
        return {};
    return p.toString();
}

// Whether an item of this kind can be a found item: a file, a folder or a
// link; never a named pipe, a socket or a device node, which no reader may
// open and no action may treat as a copy.
bool mayBeAFoundItem(mode_t mode)
{
    return S_ISREG(mode) || S_ISDIR(mode) || S_ISLNK(mode);
}

constexpr quint16 kBundleFlag = 0x2000;

using FileIdentity = std::pair<quint64, quint64>; // device, inode

// The device and inode an entry's alias record stored, when it holds them.
std::optional<FileIdentity> storedIdentity(const QVariantMap& entry)
{
    const QVariant alias = entry.value(kAlias);
    if (alias.typeId() != QMetaType::QByteArray)
        return std::nullopt;
    const QVariant record = plist::fromData(alias.toByteArray());
    if (record.typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    const QVariantMap m = record.toMap();
    const QVariant device = m.value(QStringLiteral("device"));
    const QVariant inode = m.value(QStringLiteral("inode"));
    if (!device.canConvert<qlonglong>() || !inode.canConvert<qlonglong>() || inode.toLongLong() == 0)
        return std::nullopt;
    return FileIdentity{quint64(device.toLongLong()), quint64(inode.toLongLong())};
}

// A path joined with a name: "/" and "etc" give "/etc", never "//etc".
QString joinedPath(const QString& folder, const QString& name)
{
    return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

QString parentFolder(const QString& path)
{
    return path.left(qMax<qsizetype>(1, path.lastIndexOf(QLatin1Char('/'))));
}

// Finds items that were moved or renamed since the result was saved, by the
// device and inode they had: first in the folder that held them (each such
// folder read once), then under the searched locations that lie on one of
// the wanted items' devices, in one walk that never follows a link, never
// leaves a location's device, enters each folder once, ends as soon as every
// item is found and ends on a stop. Only the wanted items' paths are kept.
class MovedItemFinder {
public:
    MovedItemFinder(QStringList locations, std::function<bool()> stopped)
        : locations_(std::move(locations))
        , stopped_(std::move(stopped))
    {
    }

    // Where each wanted item (its identity and the path it was saved at) is
    // now; an item not found has no entry.
    std::map<FileIdentity, QString> find(const std::vector<std::pair<FileIdentity, QString>>& wanted)
    {
        std::map<FileIdentity, QString> found;
        std::set<FileIdentity> left;
        std::map<QString, std::set<FileIdentity>> byFolder;
        for (const auto& [id, path] : wanted) {
            left.insert(id);
            byFolder[parentFolder(path)].insert(id);
        }
        for (const auto& [folder, ids] : byFolder) {
            if (left.empty() || isStopped())
                break;
            lookInFolder(folder, ids, left, found);
        }
        if (!left.empty())
            walkLocations(left, found);
        return found;
    }

private:
    bool isStopped() const { return stopped_ && stopped_(); }

    static bool matches(const struct stat& st, const std::set<FileIdentity>& left)
    {
        return left.count(FileIdentity{quint64(st.st_dev), quint64(st.st_ino)}) != 0;
    }

    void lookInFolder(const QString& folder, const std::set<FileIdentity>& ids, std::set<FileIdentity>& left,
                      std::map<FileIdentity, QString>& found)
    {
        std::set<quint64> inodes;
        for (const FileIdentity& id : ids)
            inodes.insert(id.second);
        DIR* dir = ::opendir(SystemPath(folder).c_str());
        if (!dir)
            return;
        while (const dirent* e = ::readdir(dir)) {
            if (::strcmp(e->d_name, ".") == 0 || ::strcmp(e->d_name, "..") == 0 || !inodes.count(e->d_ino))
                continue;
            struct stat st {};
            if (::fstatat(::dirfd(dir), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !matches(st, left))
                continue;
            const FileIdentity id{quint64(st.st_dev), quint64(st.st_ino)};
            if (!ids.count(id))
                continue;
            found[id] = joinedPath(folder, decodePath(QByteArray(e->d_name)));
            left.erase(id);
        }
        ::closedir(dir);
    }

    void walkLocations(std::set<FileIdentity>& left, std::map<FileIdentity, QString>& found)
    {
        std::set<FileIdentity> entered;
        for (const QString& location : std::as_const(locations_)) {
            if (left.empty() || isStopped())
                return;
            struct stat st {};
            if (::lstat(SystemPath(location).c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
                continue;
            bool onAWantedDevice = false;
            for (const FileIdentity& id : left)
                onAWantedDevice = onAWantedDevice || id.first == quint64(st.st_dev);
            if (!onAWantedDevice || !entered.insert({quint64(st.st_dev), quint64(st.st_ino)}).second)
                continue;
            walk(location, st.st_dev, entered, left, found);
        }
    }

    void walk(const QString& location, dev_t device, std::set<FileIdentity>& entered, std::set<FileIdentity>& left,
              std::map<FileIdentity, QString>& found)
    {
        std::set<quint64> inodes;
        for (const FileIdentity& id : left)
            inodes.insert(id.second);
        std::vector<QString> pending{location};
        int sinceAsked = 0;
        while (!pending.empty() && !left.empty()) {
            if (isStopped())
                return;
            const QString here = pending.back();
            pending.pop_back();
            DIR* dir = ::opendir(SystemPath(here).c_str());
            if (!dir)
                continue;
            while (const dirent* e = ::readdir(dir)) {
                if (++sinceAsked == 1024) {
                    sinceAsked = 0;
                    if (isStopped())
                        break;
                }
                if (::strcmp(e->d_name, ".") == 0 || ::strcmp(e->d_name, "..") == 0)
                    continue;
                const bool wanted = inodes.count(e->d_ino) != 0;
                if (!wanted && e->d_type != DT_DIR && e->d_type != DT_UNKNOWN)
                    continue;
                struct stat st {};
                if (::fstatat(::dirfd(dir), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || st.st_dev != device)
                    continue;
                const FileIdentity id{quint64(st.st_dev), quint64(st.st_ino)};
                if (wanted && left.count(id)) {
                    found[id] = joinedPath(here, decodePath(QByteArray(e->d_name)));
                    left.erase(id);
                }
                if (S_ISDIR(st.st_mode) && entered.insert(id).second)
                    pending.push_back(joinedPath(here, decodePath(QByteArray(e->d_name))));
            }
            ::closedir(dir);
        }
    }

    QStringList locations_;
    std::function<bool()> stopped_;
};

// What an item was when its entry was written: the kind of item (the S_IFMT
// bits of its mode), its size, and its modification, status-change and (where
// the file system keeps one) birth times in nanoseconds since 1970.
struct SavedFacts {
    quint32 kind = 0;
    qint64 size = 0;
    qint64 modTime = 0;
    qint64 changeTime = 0;
    qint64 birthTime = -1; // -1: not known
    // Written only by a save: the file no longer matched what the search
    // found when the result was saved.
    bool changedSinceFound = false;

    QVariantMap toMap() const
    {
        QVariantMap m{{QStringLiteral("kind"), qlonglong(kind)},
                      {QStringLiteral("size"), qlonglong(size)},
                      {QStringLiteral("modTime"), qlonglong(modTime)},
                      {QStringLiteral("changeTime"), qlonglong(changeTime)}};
        if (birthTime >= 0)
            m.insert(QStringLiteral("birthTime"), qlonglong(birthTime));
        return m;
    }
};

qint64 nanoseconds(const struct statx_timestamp& t)
{
    return qint64(t.tv_sec) * 1000000000 + qint64(t.tv_nsec);
}

// The facts and identity of the item at path now (links not followed).
std::optional<SavedFacts> factsOf(const QString& path, FileIdentity* id = nullptr)
{
    struct statx sx {};
    if (::statx(AT_FDCWD, SystemPath(path).c_str(), AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT,
                STATX_BASIC_STATS | STATX_BTIME, &sx)
        != 0)
        return std::nullopt;
    SavedFacts f;
    f.kind = sx.stx_mode & S_IFMT;
    f.size = qint64(sx.stx_size);
    f.modTime = nanoseconds(sx.stx_mtime);
    f.changeTime = nanoseconds(sx.stx_ctime);
    if (sx.stx_mask & STATX_BTIME)
        f.birthTime = nanoseconds(sx.stx_btime);
    if (id)
        *id = FileIdentity{quint64(makedev(sx.stx_dev_major, sx.stx_dev_minor)), quint64(sx.stx_ino)};
    return f;
}

// The facts an entry stored. None for an entry written without them (an
// older file); *malformed when they are there but of the wrong shape.
std::optional<SavedFacts> storedFacts(const QVariantMap& entry, bool* malformed)
{
    *malformed = false;
    if (!entry.contains(kItemFacts))
        return std::nullopt;
    const QVariant v = entry.value(kItemFacts);
    *malformed = true;
    if (v.typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    const QVariantMap m = v.toMap();
    for (const char* key : {"kind", "size", "modTime", "changeTime"})
        if (!isInteger(m.value(QLatin1String(key))))
            return std::nullopt;
    if (m.contains(QStringLiteral("birthTime")) && !isInteger(m.value(QStringLiteral("birthTime"))))
        return std::nullopt;
    SavedFacts f;
    f.kind = quint32(m.value(QStringLiteral("kind")).toLongLong());
    f.size = m.value(QStringLiteral("size")).toLongLong();
    f.modTime = m.value(QStringLiteral("modTime")).toLongLong();
    f.changeTime = m.value(QStringLiteral("changeTime")).toLongLong();
    f.birthTime = m.contains(QStringLiteral("birthTime")) ? m.value(QStringLiteral("birthTime")).toLongLong() : -1;
    if (f.kind == 0 || f.size < 0 || f.birthTime < -1)
        return std::nullopt;
    const QVariant changed = m.value(kChangedSinceFound);
    if (changed.isValid() && changed.typeId() != QMetaType::Bool)
        return std::nullopt;
    f.changedSinceFound = changed.toBool();
    *malformed = false;
    return f;
}

bool sameBirth(const SavedFacts& saved, const SavedFacts& now)
{
    return saved.birthTime < 0 || now.birthTime < 0 || saved.birthTime == now.birthTime;
}

// The item at its saved path is the one saved, unchanged: every fact agrees
// (a status change shows a rewrite whose modification time was set back).
bool unchangedAtItsPath(const SavedFacts& saved, const SavedFacts& now)
{
    return !saved.changedSinceFound && saved.kind == now.kind && saved.size == now.size && saved.modTime == now.modTime
           && saved.changeTime == now.changeTime && sameBirth(saved, now);
}

// A file met again elsewhere under the saved device and inode is the item
// saved only when its kind, size, modification and birth times agree; its
// move changed its status-change time, which can only have grown. A new file
// given the freed inode number has a time of its own.
bool sameItemMovedSince(const SavedFacts& saved, const SavedFacts& now)
{
    return saved.kind == now.kind && saved.size == now.size && saved.modTime == now.modTime
           && now.changeTime >= saved.changeTime && sameBirth(saved, now);
}

QStringList searchedLocationPaths(const QVariantMap& windowSettings)
{
    QStringList out;
    for (const QVariant& v : windowSettings.value(kSearchedLocations).toList()) {
        const QString p = v.typeId() == QMetaType::QVariantMap ? v.toMap().value(QStringLiteral("path")).toString()
                                                               : v.toString();
        if (!p.isEmpty() && QDir::isAbsolutePath(p))
            out << QDir::cleanPath(p);
    }
    return out;
}

qint64 birthOrModification(const QString& path, const struct stat& st)
{
    struct statx sx {};
    if (::statx(AT_FDCWD, SystemPath(path).c_str(), AT_SYMLINK_NOFOLLOW, STATX_BTIME, &sx) == 0
        && (sx.stx_mask & STATX_BTIME))
        return qint64(sx.stx_btime.tv_sec);
    return qint64(st.st_mtim.tv_sec);
}

// The size of a folder's tree as the search counts it (the allocated bytes
// of its files and their resource forks; every file and folder in it one
// item), without following links and without leaving the folder's device: a
// folder mounted inside counts as one item. A stop ends it (*wasStopped set).
ItemSizeInfo folderSizeOnItsDevice(const QString& folder, dev_t device, quint64* items,
                                   const std::function<bool()>& stopped, bool* wasStopped)
{
    ItemSizeInfo total;
    std::vector<QByteArray> pending{encodePath(folder)};
    int sinceAsked = 0;
    while (!pending.empty()) {
        if (stopped && stopped()) {
            *wasStopped = true;
            return total;
        }
        const QByteArray here = pending.back();
        pending.pop_back();
        const int fd = ::open(SystemPath(here).c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            continue;
        DIR* dir = ::fdopendir(fd);
        if (!dir) {
            ::close(fd);
            continue;
        }
        while (const dirent* e = ::readdir(dir)) {
            if (::strcmp(e->d_name, ".") == 0 || ::strcmp(e->d_name, "..") == 0)
                continue;
            if (++sinceAsked == 256) {
                sinceAsked = 0;
                if (stopped && stopped()) {
                    *wasStopped = true;
                    break;
                }
            }
            struct stat st {};
            if (::fstatat(fd, e->d_name, &st, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT) != 0)
                continue;
            ++*items;
            QByteArray child = here;
            if (!child.endsWith('/'))
                child += '/';
            child += e->d_name;
            if (S_ISDIR(st.st_mode)) {
                if (st.st_dev == device)
                    pending.push_back(std::move(child));
                continue;
            }
            total.dataForkBytes += quint64(st.st_blocks) * 512;
            if (!S_ISLNK(st.st_mode)) {
                std::uint64_t rsrc = 0;
                if (resourceForkSize(decodePath(child), rsrc, true) == kNoErr)
                    total.resourceForkBytes += rsrc;
            }
        }
        ::closedir(dir);
        if (*wasStopped)
            return total;
    }
    return total;
}

// A node for the item at path, from what the file system says now; null
// when the item is gone, cannot be read or is no file.
std::unique_ptr<TreeToCheck> nodeForPath(const QString& path, const std::function<bool()>& stopped = {})
{
    struct stat st {};
    if (::lstat(SystemPath(path).c_str(), &st) != 0 || !mayBeAFoundItem(st.st_mode))
        return nullptr;
    auto node = std::make_unique<TreeToCheck>();
    SearchItemInfo& info = node->item;
    info.ref.setPath(path);
    info.ref.device = std::uint64_t(st.st_dev);
    info.ref.inode = std::uint64_t(st.st_ino);
    info.setOriginalName(fileName(path));
    info.modDate = QBDateUtilities::classicSecondsFromUnix(qint64(st.st_mtim.tv_sec));
    // Created: the birth time where the file system keeps one, else the
    // modification time, as the search reads it (never the status change).
    info.createDate = QBDateUtilities::classicSecondsFromUnix(birthOrModification(path, st));
    info.permissions.userID = st.st_uid;
    info.permissions.groupID = st.st_gid;
    info.permissions.mode = quint16(st.st_mode & 07777);
    info.isFolder = S_ISDIR(st.st_mode);
    info.isLocked = false;
    if (info.isFolder) {
        info.isPackage = QBFilesUtilities::hasPackageExtension(info.originalName());
        quint64 found = 0;
        bool wasStopped = false;
        const ItemSizeInfo size = folderSizeOnItsDevice(path, st.st_dev, &found, stopped, &wasStopped);
        if (wasStopped)
            return nullptr;
        info.dataSize = size.dataForkBytes;
        info.setRsrcSize(size.resourceForkBytes);
        info.setItemCount(qint32(qMin<quint64>(found, quint64(INT32_MAX))));
    } else {
        info.dataSize = quint64(qMax<qint64>(0, st.st_size));
    }
    // The Finder information (type, creator, flags with the label) and the
    // resource fork, as the search reads them; a link has neither.
    if (!S_ISLNK(st.st_mode)) {
        FinderInfo finder;
        if (readFinderInfo(path, finder, true) == kNoErr) {
            {
                SearchFileInfo f = info.fileInfo();
                f.fileType = finder.fileType();
                f.fileCreator = finder.fileCreator();
                f.finderFlags = finder.finderFlags();
                info.setFileInfo(f);
            }
        }
        std::uint64_t rsrc = 0;
        if (!info.isFolder && resourceForkSize(path, rsrc, true) == kNoErr)
            info.setRsrcSize(rsrc);
        // A folder with the bundle bit is a package, as in the search.
        if (info.isFolder && (info.fileInfo().finderFlags & kBundleFlag))
            info.isPackage = true;
    }
    const qsizetype dot = info.originalName().lastIndexOf(QLatin1Char('.'));
    if (dot > 0)
        info.setExtension(info.originalName().mid(dot + 1));
    return node;
}

} // namespace

namespace savedresult {

QString incompleteText()
{
    return StringTable::localized(QStringLiteral("Incomplete"));
}

QVariantMap entryForItem(QBZTFoundItem& item)
{
    // An item that is gone has no alias and no entry. Its identity and its
    // facts are read at once, so that a reopening can tell the same item,
    // unchanged, from another one given its name or its inode number since.
    const FileRef stored = item.storedRef();
    if (stored.path.isEmpty())
        return {};
    FileRef ref;
    ref.path = QDir::cleanPath(stored.path);
    FileIdentity identity;
    const std::optional<SavedFacts> facts = factsOf(ref.path, &identity);
    if (!facts)
        return {};
    ref.device = identity.first;
    ref.inode = identity.second;
    QVariantMap factsMap = facts->toMap();
    // A file edited between the search and the save is saved as changed: its
    // facts of now are not the ones its group was found with.
    if (!item.isDirectory() && !S_ISLNK(facts->kind)) {
        std::uint64_t rsrc = 0;
        if (resourceForkSize(ref.path, rsrc, true) != kNoErr)
            rsrc = 0;
        const qint64 modSeconds = facts->modTime / 1000000000;
        if (item.storedSize() != quint64(facts->size) + rsrc
            || item.dateModified() != QBDateUtilities::classicSecondsFromUnix(modSeconds))
            factsMap.insert(kChangedSinceFound, true);
    }
    QVariantMap e;
    e.insert(kAlias, ref.toAliasData());
    e.insert(kItemFacts, factsMap);
    if (holdsRawBytes(ref.path))
        e.insert(kPathBytes, encodePath(ref.path));
    e.insert(kGroupCount, qlonglong(qMax(0, item.groupCount())));
    e.insert(kItemsInGroup, qlonglong(item.holdsGroupCounter() ? qMin<quint32>(item.itemsInGroup(), 0xFFFF) : 0));
    e.insert(kFerrowLabel, int(item.ferrowLabel()));
    e.insert(kUserFlag, item.userFlag());
    e.insert(kIsMailItem, item.isMailItem());
    e.insert(kIsApertureItem, item.isApertureItem());
    e.insert(kIsPhotoItem, item.isPhotoItem());
    e.insert(kIsiTunesItem, item.isiTunesTrackID());
    e.insert(kIsSyncSong, item.isSyncSong());
    const QVariant id = storedTrackID(item);
    if (id.isValid())
        e.insert(kTrackID, id);
    return e;
}

QVariantMap windowSettings(const QString& title, const QBZTFoundItemsController& c)
{
    QVariantMap w;
    w.insert(QStringLiteral("windowName"), title);
    w.insert(kSearchedLocations, c.searchedLocations());
    if (!c.strategyBasketCriteria().isEmpty())
        w.insert(QStringLiteral("strategyBasketCriteria"), c.strategyBasketCriteria());
    w.insert(QStringLiteral("isSameSearch"), c.isSameSearch());
    w.insert(QStringLiteral("excludeFolder"), c.excludeFolder());
    w.insert(QStringLiteral("isSearchSong"), c.isSearchSong());
    w.insert(QStringLiteral("isSearchExif"), c.isSearchExif());
    w.insert(QStringLiteral("currFerrowLabel"), int(c.currFerrowLabel()));
    w.insert(QStringLiteral("isiPhoto"), c.isiPhoto());
    w.insert(QStringLiteral("isAperture"), c.isAperture());
    w.insert(QStringLiteral("isMasterImages"), c.isMasterImages());
    w.insert(QStringLiteral("isMail"), c.isMail());
    w.insert(QStringLiteral("isiTunes"), c.isiTunes());
    w.insert(QStringLiteral("isiPod"), c.isiPod());
    return w;
}

QVariantMap buildRoot(const SaveRequest& request, int* written, const std::function<bool()>& stopped,
                      const std::function<void(int)>& progress, const SaveStep& step)
{
    QVariantList entries;
    int count = 0;
    for (const FoundItemPtr& item : request.items) {
        if (!item)
            continue;
        const QVariantMap e = entryForItem(*item);
        if (e.isEmpty())
            continue;
        entries.append(e);
        ++count;
        if (progress)
            progress(count);
        if (stopped && stopped())
            break;
    }
    if (written)
        *written = count;
    if (entries.isEmpty() || (stopped && stopped()))
        return {};
    if (step)
        step(QStringLiteral("saving_baskets"));
    QVariantMap descr;
    if (!request.descr.isEmpty() || !request.descrInfo.isEmpty()) {
        descr.insert(QStringLiteral("info"), request.descrInfo);
        descr.insert(QStringLiteral("descr"), request.descr.toUtf8());
    }
    const QVariantMap baskets{{kItemsCheckedCount, qulonglong(request.itemsCheckedCount)},
                              {kDescrStruct, descr},
                              {kBasketsInfo, request.basketsInfo},
                              {kTheAreManualBaskets, request.hasManualBaskets}};
    if (step)
        step(QStringLiteral("saving_window"));
    return {{kFoundItems, entries}, {kBasketsSettings, baskets}, {kWindowSettings, request.windowSettings}};
}

bool writeSavedResult(const QString& path, const SaveRequest& request, QString* error,
                      const std::function<bool()>& stopped, const std::function<void(int)>& progress,
                      const SaveStep& step)
{
    int written = 0;
    const QVariantMap root = buildRoot(request, &written, stopped, progress, step);
    if (root.isEmpty()) {
        if (error)
            *error = written == 0 ? QStringLiteral("None of the items can be found any more; nothing was saved.")
                                  : QStringLiteral("The save was stopped; nothing was written.");
        return false;
    }
    if (step)
        step(QStringLiteral("saving_file"));
    QString why;
    const QByteArray bytes = plist::toData(root, plist::Format::Xml, &why);
    if (bytes.isEmpty() || !writeFileAtomically(path, bytes, &why)) {
        if (error)
            *error = QStringLiteral("“%1” could not be written: %2").arg(displayFileName(path), why);
        return false;
    }
    return true;
}

namespace {

QVariantMap checkedWindowSettings(const QVariant& value)
{
    QVariantMap out;
    if (value.typeId() != QMetaType::QVariantMap)
        return out;
    const QVariantMap w = value.toMap();
    const QVariant name = w.value(QStringLiteral("windowName"));
    out.insert(QStringLiteral("windowName"), name.typeId() == QMetaType::QString ? name.toString() : QString());
    QVariantList locs;
    if (w.value(kSearchedLocations).typeId() == QMetaType::QVariantList)
        locs = w.value(kSearchedLocations).toList();
    out.insert(kSearchedLocations, locs);
    const QVariant strategy = w.value(QStringLiteral("strategyBasketCriteria"));
    if (strategy.typeId() == QMetaType::QVariantMap)
        out.insert(QStringLiteral("strategyBasketCriteria"), strategy);
    for (const QString& k : kWindowBoolKeys)
        out.insert(k, boolValue(w, k));
    out.insert(QStringLiteral("currFerrowLabel"), int(intValue(w, QStringLiteral("currFerrowLabel"), -1, 32767, -1)));
    return out;
}

QVariantMap checkedBasketsSettings(const QVariant& value)
{
    QVariantMap out;
    if (value.typeId() != QMetaType::QVariantMap)
        return out;
    const QVariantMap b = value.toMap();
    out.insert(kItemsCheckedCount, qulonglong(intValue(b, kItemsCheckedCount, 0, UINT32_MAX, 0)));
    QVariantList baskets;
    if (b.value(kBasketsInfo).typeId() == QMetaType::QVariantList)
        for (const QVariant& e : b.value(kBasketsInfo).toList())
            if (e.typeId() == QMetaType::QVariantMap)
                baskets.append(e);
    out.insert(kBasketsInfo, baskets);
    out.insert(kTheAreManualBaskets, boolValue(b, kTheAreManualBaskets));
    const QVariant d = b.value(kDescrStruct);
    if (d.typeId() == QMetaType::QVariantMap) {
        const QVariantMap m = d.toMap();
        if (m.value(QStringLiteral("info")).typeId() == QMetaType::QVariantList
            && m.value(QStringLiteral("descr")).typeId() == QMetaType::QByteArray)
            out.insert(kDescrStruct, QVariantMap{{QStringLiteral("info"), m.value(QStringLiteral("info"))},
                                                 {QStringLiteral("descr"), QString::fromUtf8(m.value(QStringLiteral("descr")).toByteArray())}});
    }
    return out;
}

// Library records of a rebuilt node.
void attachLibraryRecords(SearchItemInfo& info, const QVariantMap& entry)
{
    const bool isMail = boolValue(entry, kIsMailItem);
    const bool isAperture = boolValue(entry, kIsApertureItem);
    const bool isPhoto = boolValue(entry, kIsPhotoItem);
    info.isMail = isMail;
    if (isMail || isAperture || isPhoto) {
        auto rec = std::make_unique<AppSuppInfo>();
        rec->isAperture = isAperture && !isMail;
        rec->itemID = checkedTrackID(entry, isMail);
        info.setAppSuppInfo(std::move(rec));
        return;
    }
    if (boolValue(entry, kIsSyncSong)) {
        const QString ext = info.extension().toLower();
        std::unique_ptr<SongTagData> song
            = QBZTSongTagController::sharedControl().songTagsFromFSRef(info.ref, false, ext == QLatin1String("mp3"));
        if (!song)
            song = std::make_unique<SongTagData>();
        song->isiTunesTrackID = boolValue(entry, kIsiTunesItem) ? 1 : 0;
        song->isSyncSong = 1;
        const QVariant id = checkedTrackID(entry, false);
        song->trackID = id.isValid() ? id.toString() : QString();
        info.setSongInfo(std::move(song));
    }
}

} // namespace

ReadOutcome readSavedResult(const QString& path, const std::function<bool()>& stopped,
                            const std::function<void(int)>& progress)
{
    ReadOutcome out;
    const QString shown = displayFileName(path);
    auto fail = [&](const QString& why) {
        out.ok = false;
        out.error = QStringLiteral("The saved result “%1” cannot be opened: %2.").arg(shown, why);
        out.list.reset();
        return out;
    };
    QString why;
    const QVariant root = plist::readFile(path, &why);
    if (!root.isValid())
        return fail(why.isEmpty() ? QStringLiteral("it is not a property list") : why);
    if (root.typeId() != QMetaType::QVariantMap)
        return fail(QStringLiteral("it does not hold a dictionary"));
    const QVariantMap map = root.toMap();
    if (map.value(kFoundItems).typeId() != QMetaType::QVariantList)
        return fail(QStringLiteral("it holds no list of found items"));
    out.windowSettings = checkedWindowSettings(map.value(kWindowSettings));
    out.basketsSettings = checkedBasketsSettings(map.value(kBasketsSettings));
    const bool sameSearch = out.windowSettings.value(QStringLiteral("isSameSearch")).toBool();
    std::vector<qint64> savedSizes; // each node's size when saved (-1: not stored)

    // Rebuild the nodes that are still there, in the file's order, one for
    // each file: an entry naming a file already met (the same path again, or
    // another path of it) is dropped, so a file never stands in a group as
    // its own copy. Repeats are dropped before a folder is walked for its size.
    //
    // An entry's item is the file at its saved path when that file is the
    // one saved (same device and inode) and its facts agree; a file there
    // that differs is shown as changed and joins no group. An item whose path
    // is gone is looked for by its device and inode, and taken only when its
    // facts agree: a new file given the freed inode number is not the item.
    // An older file's entries, which hold no facts, are shown, but one found
    // by its inode alone joins no group.
    struct Slot {
        QVariantMap entry;
        QString path;                     // where the item is now ("" when not found)
        FileIdentity id;                  // its identity there
        bool joinsGroup = false;          // unchanged as far as the stored facts tell
        bool checked = false;             // the stored facts were compared
        std::optional<SavedFacts> saved;
        std::optional<FileIdentity> savedId;
        bool malformed = false;
        bool lookFor = false;             // gone from its path: looked for by identity
    };
    std::vector<Slot> items;
    for (const QVariant& v : map.value(kFoundItems).toList()) {
        if (stopped && stopped())
            return fail(QStringLiteral("the reading was stopped"));
        Slot slot;
        if (v.typeId() == QMetaType::QVariantMap) {
            slot.entry = v.toMap();
            const QString itemPath = entryPath(slot.entry);
            slot.saved = storedFacts(slot.entry, &slot.malformed);
            slot.savedId = storedIdentity(slot.entry);
            FileIdentity now;
            const std::optional<SavedFacts> facts = itemPath.isEmpty() ? std::nullopt : factsOf(itemPath, &now);
            if (facts && mayBeAFoundItem(mode_t(facts->kind))) {
                slot.path = itemPath;
                slot.id = now;
                const bool sameFile = !slot.savedId || *slot.savedId == now;
                slot.checked = slot.saved.has_value() || slot.malformed || !sameFile;
                slot.joinsGroup = sameFile && !slot.malformed && (!slot.saved || unchangedAtItsPath(*slot.saved, *facts));
            } else if (!facts && !itemPath.isEmpty() && slot.savedId) {
                slot.lookFor = true;
            }
        }
        items.push_back(std::move(slot));
    }

    // The items gone from their paths, looked for together.
    std::vector<std::pair<FileIdentity, QString>> wanted;
    for (const Slot& slot : items)
        if (slot.lookFor)
            wanted.emplace_back(*slot.savedId, entryPath(slot.entry));
    if (!wanted.empty()) {
        MovedItemFinder moved(searchedLocationPaths(out.windowSettings), stopped);
        const std::map<FileIdentity, QString> found = moved.find(wanted);
        if (stopped && stopped())
            return fail(QStringLiteral("the reading was stopped"));
        for (Slot& slot : items) {
            if (!slot.lookFor)
                continue;
            const auto it = found.find(*slot.savedId);
            FileIdentity now;
            const std::optional<SavedFacts> facts = it == found.end() ? std::nullopt : factsOf(it->second, &now);
            if (!facts || now != *slot.savedId || !mayBeAFoundItem(mode_t(facts->kind)) || slot.malformed
                || (slot.saved && !sameItemMovedSince(*slot.saved, *facts)))
                continue;
            slot.path = it->second;
            slot.id = now;
            // Without stored facts nothing tells it from a new file that
            // was given the freed inode number.
            slot.checked = true;
            slot.joinsGroup = slot.saved.has_value() && !slot.saved->changedSinceFound;
        }
    }

    std::vector<std::unique_ptr<TreeToCheck>> nodes;
    std::set<FileIdentity> filesMet;
    int processed = 0;
    for (const Slot& slot : items) {
        if (stopped && stopped())
            break;
        if (progress)
            progress(++processed);
        if (slot.path.isEmpty()) {
            ++out.notFound;
            continue;
        }
        if (!filesMet.insert(slot.id).second)
            continue;
        std::unique_ptr<TreeToCheck> node = nodeForPath(slot.path, stopped);
        if (!node || FileIdentity{node->item.ref.device, node->item.ref.inode} != slot.id) {
            if (!(stopped && stopped()))
                ++out.notFound;
            continue;
        }
        const QVariantMap& entry = slot.entry;
        node->item.ferrowLabel = qint16(intValue(entry, kFerrowLabel, -1, 32767, -1));
        attachLibraryRecords(node->item, entry);
        if (boolValue(entry, kUserFlag))
            node->item.setComparisonName(QVariant(int(1)));
        const quint32 group = sameSearch ? quint32(intValue(entry, kGroupCount, 0, INT32_MAX, 0)) : 0;
        if (slot.joinsGroup) {
            node->groupNumber = group;
        } else {
            node->groupNumber = 0;
            if (slot.checked)
                ++out.changed;
        }
        savedSizes.push_back(slot.saved ? slot.saved->size : -1);
        nodes.push_back(std::move(node));
    }
    if (stopped && stopped())
        return fail(QStringLiteral("the reading was stopped"));
    if (nodes.empty())
        return fail(QStringLiteral("none of its items can be found"));

    // A group is offered only while its members agree: all files or all
    // folders, and files that were of one size when saved (a group of
    // copies; a group by name or date may hold files of several sizes) still
    // of one size. A group that no longer agrees is no group.
    {
        struct GroupLook {
            std::vector<size_t> members;
        };
        std::map<quint32, GroupLook> looks;
        for (size_t i = 0; i < nodes.size(); ++i)
            if (nodes[i]->groupNumber != 0)
                looks[nodes[i]->groupNumber].members.push_back(i);
        for (auto& [group, look] : looks) {
            const SearchItemInfo& first = nodes[look.members.front()]->item;
            bool agree = true;
            bool savedOfOneSize = true;
            qint64 savedSize = -1;
            for (size_t i : look.members) {
                const SearchItemInfo& info = nodes[i]->item;
                agree = agree && info.isFolder == first.isFolder;
                if (savedSizes[i] >= 0) {
                    if (savedSize >= 0 && savedSizes[i] != savedSize)
                        savedOfOneSize = false;
                    savedSize = savedSizes[i];
                }
            }
            if (agree && !first.isFolder && savedOfOneSize)
                for (size_t i : look.members) {
                    const SearchItemInfo& info = nodes[i]->item;
                    agree = agree && info.dataSize == first.dataSize && info.rsrcSize() == first.rsrcSize();
                }
            if (!agree)
                for (size_t i : look.members)
                    nodes[i]->groupNumber = 0;
        }
    }

    // Each group's counter is the number of its members found; a group of
    // one is no group.
    std::map<quint32, quint32> members;
    for (const auto& n : nodes)
        if (n->groupNumber != 0)
            ++members[n->groupNumber];
    std::map<quint32, GroupCounter> counters;
    for (const auto& [group, count] : members)
        if (count >= 2)
            counters[group] = makeGroupCounter(count);
    out.list = std::make_shared<ArrayCStyle>();
    for (auto& n : nodes) {
        auto c = counters.find(n->groupNumber);
        if (c == counters.end()) {
            n->groupNumber = 0;
        } else {
            n->itemsInGroup = c->second;
            n->inGroup = true;
        }
        out.list->push_back(std::move(n));
    }
    out.rebuilt = int(out.list->size());
    out.ok = true;
    return out;
}

QVariantMap resultDictionary(const ReadOutcome& outcome, qint32 searchDelegate, qint32 savedResultCntrl)
{
    using namespace searchkeys;
    const QVariantMap& w = outcome.windowSettings;
    const QVariantList baskets = outcome.basketsSettings.value(kBasketsInfo).toList();
    qlonglong count = outcome.rebuilt;
    if (!baskets.isEmpty()) {
        const QVariantMap first = baskets.first().toMap();
        count = intValue(first, QStringLiteral("foundCount"), 0, INT32_MAX, outcome.rebuilt);
    }
    // The window shows what was rebuilt even when the stored count says 0.
    if (count == 0)
        count = outcome.rebuilt;
    const QString name = w.value(QStringLiteral("windowName")).toString();
    QVariantMap r;
    r.insert(kResult, QVariant::fromValue(outcome.list));
    r.insert(kResultCount, count);
    r.insert(kLocations, w.value(kSearchedLocations));
    r.insert(kIsSameSearch, w.value(QStringLiteral("isSameSearch")));
    r.insert(kIsUniqueSearch, !w.value(QStringLiteral("isSameSearch")).toBool());
    for (const char* k : {"isSearchSong", "isSearchExif", "excludeFolder", "isiPhoto", "isAperture", "isMasterImages",
                          "isMail", "isiTunes", "isiPod"})
        r.insert(QString::fromLatin1(k), w.value(QString::fromLatin1(k)).toBool());
    const QString incomplete = incompleteText();
    r.insert(kWasStopped, !incomplete.isEmpty() && name.contains(incomplete));
    r.insert(kCheckedFilesCount, outcome.basketsSettings.value(kItemsCheckedCount));
    r.insert(kCurrFerrowLabel, w.value(QStringLiteral("currFerrowLabel")));
    r.insert(kSearchDelegate, searchDelegate);
    r.insert(QStringLiteral("isASearchForEmptyFoldersAfterTrashed"), false);
    r.insert(QStringLiteral("isPlaylist"), false);
    r.insert(QStringLiteral("isDeads"), false);
    r.insert(kPlaylistName, false);
    r.insert(kDoNotBringToFront, true);
    r.insert(kSavedResultCntrl, savedResultCntrl);
    r.insert(kWindowName, name);
    if (w.contains(QStringLiteral("strategyBasketCriteria")))
        r.insert(QStringLiteral("strategyBasketCriteria"), w.value(QStringLiteral("strategyBasketCriteria")));
    return r;
}

} // namespace savedresult

// ---- The job runner -----------------------------------------------------------------------------

namespace {
QBZTSavedResult::MessageSink& messageSink()
{
    static QBZTSavedResult::MessageSink sink;
    return sink;
}
} // namespace

void QBZTSavedResult::setMessageSink(MessageSink sink) { messageSink() = std::move(sink); }

void QBZTSavedResult::showMessage(const QString& key, const QString& message, const QString& detail)
{
    if (messageSink())
        messageSink()(key, message, detail);
    else
        qWarning("%s: %s", qPrintable(key), qPrintable(detail));
}

QBZTSavedResult::QBZTSavedResult(QObject* parent) : QObject(parent)
{
    ObjectRegistry::idOf(this);
    jobProgress_ = new QBZTJobProgress(this);
}

bool QBZTSavedResult::stopped() const
{
    return wasStopped_.load() || jobProgress_->wasStopped();
}

QBZTJobProgress::Job QBZTSavedResult::progressJob(const QString& infoKey)
{
    // No window: the sheet runs as an application-modal panel.
    QBZTJobProgress::Job job;
    job.delegate = this;
    job.infoKey = infoKey;
    job.delayMs = 500;
    job.processed = [this] { return share_->processed.load(); };
    job.ended = [this] {
        // Asked at every tick: the sheet's Stop reaches the worker through
        // what it shares.
        if (stopped())
            share_->stop = true;
        return jobIsTerminated_.load();
    };
    job.bringToFront = [this]() -> QObject* {
        QBZTFoundItemsController* c = continued_;
        QBZTBasketColumn* column = c ? c->basketCntrl() : nullptr;
        QBZTResultPanel* panel = column ? column->resultPanelCntrl() : nullptr;
        return panel && panel->view() ? panel->view()->windowObject() : nullptr;
    };
    return job;
}

QBZTSavedResult::~QBZTSavedResult()
{
    wasStopped_ = true;
    NotificationCenter::distributed().removeObservers(this);
    releaseWorker();
}

void QBZTSavedResult::releaseWorker()
{
    share_->stop = true;
    if (!worker_.joinable())
        return;
    // A worker that has ended is joined; one still held in a read (a file
    // on a server that does not answer) is let go: it touches nothing but
    // what it shares, and its end finds this object gone.
    if (share_->ended.load())
        worker_.join();
    else
        worker_.detach();
}

std::shared_ptr<QBZTSavedResult::WorkerShare> QBZTSavedResult::newWorkerShare()
{
    releaseWorker();
    share_ = std::make_shared<WorkerShare>();
    return share_;
}

void QBZTSavedResult::saveToPath(const QString& path, const savedresult::SaveRequest& request)
{
    const std::shared_ptr<WorkerShare> share = newWorkerShare();
    jobIsTerminated_ = false;
    wasStopped_ = false;
    toProcess_ = int(request.items.size());
    QBZTJobProgress::Job job = progressJob(QStringLiteral("saving_result"));
    // The baskets and the window are described before the job starts: once
    // the list is written, the file is.
    job.stepKey = [this] {
        static const QString keys[] = {QString(), QStringLiteral("saving_baskets"), QStringLiteral("saving_window"),
                                       QStringLiteral("saving_file")};
        return keys[qBound(0, share_->step.load(), 3)];
    };
    jobProgress_->start(job);
    QPointer<QBZTSavedResult> self(this);
    worker_ = std::thread([share, self, path, request] {
        QString error;
        const bool ok = savedresult::writeSavedResult(
            path, request, &error, [share] { return share->stop.load(); },
            [share](int n) { share->processed = n; },
            [share](const QString& key) {
                share->step = key == QLatin1String("saving_baskets") ? 1
                              : key == QLatin1String("saving_window") ? 2
                                                                       : 3;
            });
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [self, ok, error] {
                if (!self)
                    return;
                self->jobIsTerminated_ = true;
                if (!ok)
                    showMessage(QStringLiteral("savingResultFailed"), error, error);
                emit self->saveDidEnd(ok, error);
            },
            Qt::QueuedConnection);
        share->ended = true;
    });
}

void QBZTSavedResult::openWithURL(const QString& path, PrepareSearchWindow prepare)
{
    const std::shared_ptr<WorkerShare> share = newWorkerShare();
    NotificationCenter::distributed().removeObservers(this);
    path_ = path;
    jobIsTerminated_ = false;
    wasStopped_ = false;
    filesNotFoundCount_ = 0;
    filesChangedCount_ = 0;
    showInfomationPanel_ = false;
    basketsDone_ = false;
    continued_.clear();
    QBZTJobProgress::Job job = progressJob(QStringLiteral("reading_result"));
    // Once the window has its items, the baskets are restored.
    job.stepKey = [this] { return continued_ ? QStringLiteral("restoring_baskets") : QString(); };
    jobProgress_->start(job);
    QPointer<QBZTSavedResult> self(this);
    worker_ = std::thread([share, self, path, prepare] {
        auto outcome = std::make_shared<savedresult::ReadOutcome>(savedresult::readSavedResult(
            path, [share] { return share->stop.load(); }, [share](int n) { share->processed = n; }));
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [self, outcome, prepare] {
                if (self)
                    self->readDidFinish(outcome, prepare);
            },
            Qt::QueuedConnection);
        share->ended = true;
    });
}

void QBZTSavedResult::readDidFinish(std::shared_ptr<savedresult::ReadOutcome> outcome, PrepareSearchWindow prepare)
{
    releaseWorker();
    if (stopped()) {
        // Stopped before the result was posted: nothing opens, nothing is said.
        jobIsTerminated_ = true;
        basketsDone_ = true;
        emit readDidEnd(false, QString());
        return;
    }
    if (!outcome->ok || !prepare) {
        jobIsTerminated_ = true;
        basketsDone_ = true;
        const QString error = outcome->ok ? QStringLiteral("no search window") : outcome->error;
        showMessage(QStringLiteral("savedResultCannotBeOpened"), error, error);
        emit readDidEnd(false, error);
        return;
    }
    filesNotFoundCount_ = outcome->notFound;
    filesChangedCount_ = outcome->changed;
    basketsSettings_ = outcome->basketsSettings;
    auto engine = std::make_unique<QBZTSearchController>();
    const qint32 engineId = ObjectRegistry::idOf(engine.get());
    const qint32 me = ObjectRegistry::idOf(this);
    const QVariantMap result = savedresult::resultDictionary(*outcome, engineId, me);
    outcome->list.reset();
    NotificationCenter::distributed().addObserver(
        this, QStringLiteral("continueSavedResultWithController"), QString(), [this](const Notification& n) {
            bool ok = false;
            const qint64 id = n.userInfo.value(QStringLiteral("itemsCntrl")).toLongLong(&ok);
            if (ok)
                continueSavedResultWithController(id);
        });
    const QString windowId = prepare(std::move(engine));
    if (windowId.isEmpty()) {
        NotificationCenter::distributed().removeObservers(this);
        jobIsTerminated_ = true;
        basketsDone_ = true;
        emit readDidEnd(false, QStringLiteral("no search window"));
        return;
    }
    emit readDidEnd(true, QString());
    NotificationCenter::distributed().post(QStringLiteral("searchDidTerminate"), windowId, result);
}

void QBZTSavedResult::continueSavedResultWithController(qint64 itemsCntrl)
{
    auto* controller = qobject_cast<QBZTFoundItemsController*>(ObjectRegistry::find(qint32(itemsCntrl)));
    // Only the window made from this object's own result.
    if (!controller || controller->savedResultCntrl() != ObjectRegistry::idOf(this))
        return;
    NotificationCenter::distributed().removeObservers(this);
    continued_ = controller;
    const QVariantMap descr = basketsSettings_.value(QStringLiteral("descrStruct")).toMap();
    controller->setSearchCriteriaString(descr.value(QStringLiteral("descr")).toString());
    controller->setSearchCriteriaStringInfos(descr.value(QStringLiteral("info")).toList());
    showInfomationPanel_ = true;
    QBZTBasketColumn* column = controller->basketCntrl();
    if (!column) {
        basketsDidTerminated();
        return;
    }
    // A window closed before its baskets are in ends the job with it.
    connect(controller, &QObject::destroyed, this, [this] { basketsDidTerminated(); });
    // The count shown is now that of the items put back into the baskets.
    if (basketsSettings_.value(QStringLiteral("theAreManualBaskets")).toBool())
        share_->processed = 0;
    // The column, or the last manual basket once its items are in, calls
    // basketsDidTerminated.
    const QVariantMap progress{{QStringLiteral("progress"), QVariant::fromValue<QObject*>(jobProgress_->progress())},
                               {QStringLiteral("filesNotFoundCount"), qlonglong(filesNotFoundCount_)},
                               {QStringLiteral("savedCntrl"), ObjectRegistry::idOf(this)}};
    column->setAllBasketsContentInfo(basketsSettings_.value(QStringLiteral("basketsInfo")).toList(),
                                     QVariant::fromValue(controller->allItems()), progress);
}

void QBZTBasketColumn::tellReaderBasketsDidTerminate(const QVariantMap& progressInfo)
{
    bool ok = false;
    const qint32 id = qint32(progressInfo.value(QStringLiteral("savedCntrl")).toLongLong(&ok));
    if (QObject* reader = ok ? ObjectRegistry::find(id) : nullptr)
        if (reader->metaObject()->indexOfMethod("basketsDidTerminated()") >= 0)
            QMetaObject::invokeMethod(reader, "basketsDidTerminated", Qt::AutoConnection);
}

void QBZTSavedResult::setProcessedCount(qint64 count)
{
    share_->processed = int(count);
}

void QBZTSavedResult::basketsDidTerminated()
{
    if (basketsDone_)
        return;
    basketsDone_ = true;
    jobIsTerminated_ = true;
    basketsSettings_.clear();
    showMessages();
    emit restoreDidEnd();
}

void QBZTSavedResult::showMessages()
{
    if (filesNotFoundCount_ != 0) {
        const QString key = filesNotFoundCount_ == 1 ? QStringLiteral("savedItemsNotFoundSing")
                                                     : QStringLiteral("savedItemsNotFoundPlur");
        showMessage(key, StringTable::localized(QStringLiteral("savedItemsNotFoundMess")),
                    QLocale().toString(qulonglong(filesNotFoundCount_)));
    }
    if (filesChangedCount_ != 0) {
        const QString key = filesChangedCount_ == 1 ? QStringLiteral("savedItemsChangedSing")
                                                    : QStringLiteral("savedItemsChangedPlur");
        showMessage(key, StringTable::localized(QStringLiteral("savedItemsChangedMess")),
                    QLocale().toString(qulonglong(filesChangedCount_)));
    }
    // The note that the result was reopened, unless the user turned it off.
    if (showInfomationPanel_ && resultprefs::boolValue(QStringLiteral("Show Saved Info"), true))
        showMessage(QStringLiteral("restoredSavedItemsInfo"), QString(), QString());
}

} // namespace ferrow
