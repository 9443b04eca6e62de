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

namespace ferrow {

namespace {

const QString kFoundItems = QStringLiteral("foundItems");
const QString kBasketsSettings = QStringLiteral("basketsSettings");
const QString kWindowSettings = QStringLiteral("windowSettings");
const QString kAlias = QStringLiteral("alias");
const QString kPathBytes = QStringLiteral("pathBytes");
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

// Finds items that were moved or renamed since the result was saved, by the
// device and inode they had: first in the folder that held them, then
// anywhere under the searched locations (walked once, on the first item that
// needs it, without following links or leaving a location's volume).
class MovedItemFinder {
public:
    MovedItemFinder(QStringList locations, std::function<bool()> stopped)
        : locations_(std::move(locations))
        , stopped_(std::move(stopped))
    {
    }

    QString find(const FileIdentity& id, const QString& storedPath)
    {
        const QString inFolder = findInFolder(id, storedPath.left(qMax<qsizetype>(1, storedPath.lastIndexOf('/'))));
        if (!inFolder.isEmpty())
            return inFolder;
        if (!indexed_)
            indexLocations();
        const auto it = index_.find(id);
        return it == index_.end() ? QString() : it->second;
    }

private:
    static constexpr int kMaxIndexed = 2000000;

    static QString findInFolder(const FileIdentity& id, const QString& folder)
    {
        DIR* dir = ::opendir(SystemPath(folder).c_str());
        if (!dir)
            return {};
        QString found;
        while (const dirent* e = ::readdir(dir)) {
            if (::strcmp(e->d_name, ".") == 0 || ::strcmp(e->d_name, "..") == 0 || e->d_ino != id.second)
                continue;
            struct stat st {};
            if (::fstatat(::dirfd(dir), e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && quint64(st.st_dev) == id.first
                && quint64(st.st_ino) == id.second) {
                found = folder + QLatin1Char('/') + decodePath(QByteArray(e->d_name));
                break;
            }
        }
        ::closedir(dir);
        return found;
    }

    void indexLocations()
    {
        indexed_ = true;
        for (const QString& location : std::as_const(locations_)) {
            struct stat st {};
            if (::lstat(SystemPath(location).c_str(), &st) == 0 && S_ISDIR(st.st_mode))
                indexFolder(location, st.st_dev);
        }
    }

    void indexFolder(const QString& folder, dev_t device)
    {
        std::vector<QString> pending{folder};
        while (!pending.empty() && int(index_.size()) < kMaxIndexed && !(stopped_ && stopped_())) {
            const QString here = pending.back();
            pending.pop_back();
            DIR* dir = ::opendir(SystemPath(here).c_str());
            if (!dir)
                continue;
            while (const dirent* e = ::readdir(dir)) {
                if (::strcmp(e->d_name, ".") == 0 || ::strcmp(e->d_name, "..") == 0)
                    continue;
                struct stat st {};
                if (::fstatat(::dirfd(dir), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || st.st_dev != device)
                    continue;
                const QString path = here + QLatin1Char('/') + decodePath(QByteArray(e->d_name));
                index_.emplace(FileIdentity{quint64(st.st_dev), quint64(st.st_ino)}, path);
                if (S_ISDIR(st.st_mode))
                    pending.push_back(path);
            }
            ::closedir(dir);
        }
    }

    QStringList locations_;
    std::function<bool()> stopped_;
    bool indexed_ = false;
    std::map<FileIdentity, QString> index_;
};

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

// A node for the item at path, from what the file system says now; null
// when the item is gone, cannot be read or is no file.
std::unique_ptr<TreeToCheck> nodeForPath(const QString& path)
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
        const ItemSizeInfo size = QBFolderSize::iterateFolderForSize(path, &found);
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
    // An item that is gone has no alias and no entry.
    const FileRef stored = item.storedRef();
    const FileRef ref = stored.path.isEmpty() ? FileRef() : FileRef::fromPath(stored.path);
    if (ref.isNull())
        return {};
    QVariantMap e;
    e.insert(kAlias, ref.toAliasData());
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

    // Rebuild the nodes that are still there, in the file's order, one for
    // each file: an entry naming a file already met (the same path again, or
    // another path of it) is dropped, so a file never stands in a group as
    // its own copy.
    std::vector<std::unique_ptr<TreeToCheck>> nodes;
    std::set<std::pair<quint64, quint64>> filesMet;
    MovedItemFinder moved(searchedLocationPaths(out.windowSettings), stopped);
    int processed = 0;
    for (const QVariant& v : map.value(kFoundItems).toList()) {
        if (stopped && stopped())
            break;
        if (progress)
            progress(++processed);
        if (v.typeId() != QMetaType::QVariantMap) {
            ++out.notFound;
            continue;
        }
        const QVariantMap entry = v.toMap();
        const QString itemPath = entryPath(entry);
        std::unique_ptr<TreeToCheck> node = itemPath.isEmpty() ? nullptr : nodeForPath(itemPath);
        // Moved or renamed since: found again by its device and inode, and
        // shown under its name and path of now.
        if (!node && !itemPath.isEmpty())
            if (const std::optional<FileIdentity> id = storedIdentity(entry)) {
                const QString now = moved.find(*id, itemPath);
                if (!now.isEmpty())
                    node = nodeForPath(now);
            }
        if (!node) {
            ++out.notFound;
            continue;
        }
        if (!filesMet.insert({node->item.ref.device, node->item.ref.inode}).second)
            continue;
        node->item.ferrowLabel = qint16(intValue(entry, kFerrowLabel, -1, 32767, -1));
        attachLibraryRecords(node->item, entry);
        if (boolValue(entry, kUserFlag))
            node->item.setComparisonName(QVariant(int(1)));
        node->groupNumber = sameSearch ? quint32(intValue(entry, kGroupCount, 0, INT32_MAX, 0)) : 0;
        nodes.push_back(std::move(node));
    }
    if (stopped && stopped())
        return fail(QStringLiteral("the reading was stopped"));
    if (nodes.empty())
        return fail(QStringLiteral("none of its items can be found"));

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
    if (QBZTBasketColumn* column = controller->basketCntrl()) {
        const QVariantMap progress{{QStringLiteral("filesNotFoundCount"), qlonglong(filesNotFoundCount_)},
                                   {QStringLiteral("savedCntrl"), ObjectRegistry::idOf(this)}};
        column->setAllBasketsContentInfo(basketsSettings_.value(QStringLiteral("basketsInfo")).toList(),
                                         QVariant::fromValue(controller->allItems()), progress);
    }
    showInfomationPanel_ = true;
    basketsDidTerminated();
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
    // The note that the result was reopened, unless the user turned it off.
    if (showInfomationPanel_ && resultprefs::boolValue(QStringLiteral("Show Saved Info"), true))
        showMessage(QStringLiteral("restoredSavedItemsInfo"), QString(), QString());
}

} // namespace ferrow
