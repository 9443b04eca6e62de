/*
 * Holds what a found item knows about its file and reads the costly parts, such as kind, content
 * size, song tags, photo data and icons, when they are first asked for. A lazy getter typically
 * looks at the cached field, takes the fill lock, resolves the file with ref(), reads the disk and
 * stores the result under the field lock. Flags such as songTagAsked_ and exifAsked_ keep a failed
 * reading from being repeated. Items of one duplicate group share an atomic counter, which an item
 * leaves and may join again. Sort directions, priorities and subtitle settings are process-wide
 * and feed the sort values and subtitles built at the end.
 */
#include "QBZTFoundItem.h"

#include "ResultPreferences.h"

#include "engine/QBExifImage.h"
#include "engine/QBZTSongTagController.h"
#include "foundation/FinderLabels.h"
#include "foundation/QBDateUtilities.h"
#include "foundation/QBDocumentKinds.h"
#include "foundation/QBFileKinds.h"
#include "foundation/QBFilesUtilities.h"
#include "foundation/QBFolderSize.h"
#include "foundation/QBNumberUtilities.h"
#include "foundation/QBZTErrorDelegate.h"
#include "platform/StringTable.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QMimeDatabase>
#include <QMutex>
#include <QReadWriteLock>

#include <sys/stat.h>

#include <array>
#include <limits>
#include <mutex>

namespace ferrow {

namespace {

// An item owns no lock: it uses two of a few shared ones, picked by its
// address. The field lock guards its fields for short moments and is never
// held while the disk is read, so a list painting names and sizes is not held
// up. The fill lock is held while a lazy value is read from the disk, so two
// threads asking one item for the same value fill it once. Order: fill lock,
// then field lock. Both are recursive (one lazy value may need another).
std::recursive_mutex& lockFor(const void* item)
{
    // Heap addresses usually differ above their low four bits, so those are dropped before
    // choosing a stripe: 0x1230 gives 291 % 64 = 35 and 0x1240 gives 36. Unrelated items can share
    // a stripe, which costs waiting but not correctness.
    static std::array<std::recursive_mutex, 64> stripes;
    return stripes[(reinterpret_cast<quintptr>(item) >> 4) % stripes.size()];
}

// Since stripes are shared, code that holds one item's lock while taking another item's could
// deadlock with a thread doing the reverse. Work on one item at a time.
std::recursive_mutex& fillLockFor(const void* item)
{
    // A separate array from the field locks: a slow disk read holding a stripe here does not stop
    // name() or storedPath() of the items that map to the same index.
    static std::array<std::recursive_mutex, 64> stripes;
    return stripes[(reinterpret_cast<quintptr>(item) >> 4) % stripes.size()];
}

QMimeDatabase& mimeDb()
{
    static QMimeDatabase db;
    return db;
}

bool calculateFolderSize()
{
    // Looked up at each call and not kept here, with off as the default when the preference is not
    // set.
    return resultprefs::boolValue(QStringLiteral("Calculate Folder Size"), false);
}

quint64 contentSizeOf(const FileRef& ref)
{
    // Both forks are added, so a file inside the folder that has a resource fork counts with its
    // full content.
    const ItemSizeInfo s = QBFolderSize::iterateFolderForSize(ref, nullptr);
    return s.dataForkBytes + s.resourceForkBytes;
}

} // namespace

QBZTFoundItem::~QBZTFoundItem() = default;

QString QBZTFoundItem::extensionOfName(const QString& name)
{
    // A hidden name (".bashrc") has no extension; "archive." neither.
    const QString suffix = QFileInfo(name).suffix();
    // For ".bashrc" the suffix "bashrc" equals the whole name after the dot, so it is dropped. For
    // ".config.txt" the suffix is "txt", which differs from "config.txt", and it is kept.
    if (suffix.isEmpty() || (name.startsWith(QLatin1Char('.')) && suffix == name.mid(1)))
        return QString(QLatin1String(""));
    return suffix;
}

// Created on first use, so an item that is no song carries just an empty pointer. The call may
// assign song_, so the field lock must be held here and for as long as the returned reference is
// used.
QBZTFoundItem::SongFields& QBZTFoundItem::songFields()
{
    if (!song_)
        song_ = std::make_unique<SongFields>();
    return *song_;
}

// The same rule as songFields(): hold the field lock around the call and the use of the reference.
QBZTFoundItem::PhotoFields& QBZTFoundItem::photoFields()
{
    if (!photo_)
        photo_ = std::make_unique<PhotoFields>();
    return *photo_;
}

// ---- Identity and file system -------------------------------------------------

FileRef QBZTFoundItem::ref() const
{
    // Works on a copy, so the checks below touch the disk without holding the field lock. A null
    // result means the item is not there now; the stored reference itself is left unchanged.
    FileRef r = storedRef();
    if (r.isNull())
        return {};
    // An identity of zeros (a record made without one) is checked by
    // existence alone.
    if (r.device == 0 && r.inode == 0) {
        // lstat does not follow links, so a symbolic link whose target is missing still counts as
        // present.
        struct stat st {};
        return ::lstat(QFile::encodeName(r.path).constData(), &st) == 0 ? r : FileRef();
    }
    return r.stillValid() ? r : FileRef();
}

ItemIdentity QBZTFoundItem::foundFacts() const
{
    // One lock around all the copies, so the facts belong together even when renewFoundFacts()
    // runs on another thread.
    std::lock_guard lock(lockFor(this));
    ItemIdentity f;
    f.device = ref_.device;
    f.inode = ref_.inode;
    f.size = factSize_;
    f.mtimeNs = mtimeNs_;
    f.ctimeNs = ctimeNs_;
    f.kind = factKind_;
    f.hasMtime = hasMtime_;
    f.hasCtime = hasCtime_;
    return f;
}

// Takes no lock itself; renewFoundFacts() calls it with the field lock held. Device and inode are
// not copied here because they live in ref_, so a caller that needs them renewed must set them
// too.
void QBZTFoundItem::setFoundFacts(const ItemIdentity& f)
{
    factSize_ = f.size;
    mtimeNs_ = f.mtimeNs;
    ctimeNs_ = f.ctimeNs;
    factKind_ = f.kind;
    hasMtime_ = f.hasMtime;
    hasCtime_ = f.hasCtime;
}

bool QBZTFoundItem::isUnchangedSinceFound(ItemIdentity* now) const
{
    const FileRef r = storedRef();
    ItemIdentity there;
    // The disk is read before foundFacts() takes the field lock. A failed read gives false, so an
    // item that cannot be examined is treated as changed.
    const bool read = readItemIdentity(r.path, there);
    if (now)
        *now = there;
    return read && foundFacts().unchangedAs(there);
}

void QBZTFoundItem::renewFoundFacts(bool wasUnchanged)
{
    // An item that had already changed keeps its old facts. Renewing them would make
    // isUnchangedSinceFound() answer true and hide that change.
    if (!wasUnchanged)
        return;
    const FileRef r = storedRef();
    ItemIdentity now;
    if (!readItemIdentity(r.path, now))
        return;
    // The path was copied and the disk read without the lock, so the item may have been given
    // another path in between. The comparison below keeps one file's facts from being stored for
    // another.
    std::lock_guard lock(lockFor(this));
    if (ref_.path != r.path)
        return; // renamed meanwhile: the new name's facts are taken there
    ref_.device = now.device;
    ref_.inode = now.inode;
    setFoundFacts(now);
}

FileRef QBZTFoundItem::storedRef() const
{
    std::lock_guard lock(lockFor(this));
    return ref_;
}

void QBZTFoundItem::setNewValues(const FileRef& ref)
{
    std::lock_guard lock(lockFor(this));
    ref_ = ref;
    // What was derived from the old path is dropped with it. A null kind_ or path_ means "not
    // looked up yet", so the next kind() or path() asks the disk again. The found facts are not
    // touched; returnToWindow() renews them afterwards.
    pathRank_ = 0;
    name_ = QFileInfo(ref.path).fileName();
    extension_ = extensionOfName(name_);
    kind_ = QString();
    path_ = QString();
    fileIcon_ = QImage();
}

void QBZTFoundItem::changeOtherInfoWithPath(const QString& path)
{
    // An empty path would wipe the name, and the name of an item that is gone must stay readable
    // in the list.
    if (path.isEmpty())
        return;
    std::lock_guard lock(lockFor(this));
    name_ = QFileInfo(path).fileName();
    extension_ = extensionOfName(name_);
}

QString QBZTFoundItem::name() const
{
    std::lock_guard lock(lockFor(this));
    // A null name is returned as an empty, non-null string, so callers can keep null for "not
    // known".
    return name_.isNull() ? QString(QLatin1String("")) : name_;
}

// path_ has three states: null means not looked up, empty means found gone, and other text is the
// last path confirmed. Known-gone items answer at once without the disk, while a confirmed path is
// checked again at each call. Only setNewValues() and returnToWindow() here bring a gone item back
// to "not looked up".
QString QBZTFoundItem::path()
{
    std::unique_lock fill(fillLockFor(this));
    QString cached;
    {
        std::lock_guard lock(lockFor(this));
        cached = path_;
    }
    if (!cached.isNull()) {
        if (cached.isEmpty())
            return cached;
        // Both tests are needed: the file must still be there, and the reference must not have
        // been given another path since path_ was cached.
        if (!ref().isNull() && storedRef().path == cached)
            return cached;
    }
    // On Linux an item is found again by its path only: one moved or
    // replaced by another program counts as gone.
    const FileRef r = ref();
    if (!r.isNull()) {
        {
            std::lock_guard lock(lockFor(this));
            path_ = r.path;
        }
        // The name and extension follow the path just confirmed, so the list does not show an old
        // name beside a new path.
        changeOtherInfoWithPath(r.path);
        return r.path;
    }
    {
        std::lock_guard lock(lockFor(this));
        // Marks the item as gone, which isKnownGone() and storedPath() read. It is set before the
        // report, so later calls return early and the same loss is not reported again.
        path_ = QString(QLatin1String(""));
    }
    // Released before reporting, because without an application object the panel is shown right
    // inside this call. Just an item that had a confirmed path is reported; one missing at its
    // first lookup, or leaving by a job, is marked gone silently.
    fill.unlock();
    if (!cached.isEmpty() && !isLeavingByJob())
        reportVanished(cached);
    return QString(QLatin1String(""));
}

namespace {
// Items found gone, waiting to be reported together.
struct VanishedItems {
    std::mutex lock;
    QStringList paths;
    bool posted = false;
};
VanishedItems& vanishedItems()
{
    static VanishedItems v;
    return v;
}

void reportVanishedItems()
{
    QStringList paths;
    {
        VanishedItems& v = vanishedItems();
        std::lock_guard lock(v.lock);
        // The list is taken and posted reset under one lock, so a path added afterwards queues a
        // new report. The panel opens after the lock is released: an item found gone while it is
        // up would otherwise block on this non-recursive mutex.
        paths.swap(v.paths);
        v.posted = false;
    }
    if (paths.isEmpty())
        return;
    // A single item is named by its path, several by their number: three lost items give the
    // plural text with "3".
    const bool one = paths.size() == 1;
    QBZTErrorDelegate::sharedControl().showInformationalPanelWithView(
        one ? QStringLiteral("No_item_at_path_sing") : QStringLiteral("No_item_at_path_plur"),
        QStringLiteral("RemovePath"), {one ? paths.first() : QString::number(paths.size())},
        QStringLiteral("Warning, volume(s) not found"));
}
} // namespace

void QBZTFoundItem::discardPendingVanishedReports()
{
    VanishedItems& v = vanishedItems();
    std::lock_guard lock(v.lock);
    // posted stays as it is. A call already queued still runs, finds the list empty, shows nothing
    // and resets the flag itself.
    v.paths.clear();
}

void QBZTFoundItem::reportVanished(const QString& oldPath)
{
    // Asked while a view paints or a worker reads: the alert comes after, on
    // the main thread's event loop, one for every item found gone meanwhile.
    bool post = false;
    {
        VanishedItems& v = vanishedItems();
        std::lock_guard lock(v.lock);
        // Adding the path and testing posted happen under the same lock, so just the first loss
        // queues a call. Ten items lost before the event loop runs lead to one panel.
        v.paths.append(oldPath);
        post = !v.posted;
        v.posted = true;
    }
    if (!post)
        return;
    if (QCoreApplication* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, &reportVanishedItems, Qt::QueuedConnection);
    else
        reportVanishedItems();
}

bool QBZTFoundItem::isKnownGone() const
{
    std::lock_guard lock(lockFor(this));
    // Null must be ruled out first, since a null string also counts as empty but means the path
    // was not looked up yet.
    return !path_.isNull() && path_.isEmpty();
}

QString QBZTFoundItem::storedPath() const
{
    std::lock_guard lock(lockFor(this));
    // Answers from memory without checking the disk. Null covers both an item not looked up yet
    // and one found gone.
    return path_.isEmpty() ? QString() : path_;
}

QString QBZTFoundItem::foundPath() const
{
    QString p = storedPath();
    // For an item that is gone or was not looked up, the path in its reference is used, so there
    // is still something to show or compare.
    if (p.isEmpty())
        p = storedRef().path;
    // "/a/b//" becomes "/a/b", while the size test keeps the root "/" from being cut to nothing.
    while (p.size() > 1 && p.endsWith(QLatin1Char('/')))
        p.chop(1);
    return p;
}

QString QBZTFoundItem::parent()
{
    // Goes through path(), so it checks the disk and may report the item as vanished. Use
    // parentNameOfPath() with a stored path where that is not wanted.
    return parentNameOfPath(path());
}

QString QBZTFoundItem::parentNameOfPath(const QString& p)
{
    if (p.isEmpty())
        return QString(QLatin1String(""));
    if (p.startsWith(QLatin1Char('/')) && !p.endsWith(QLatin1Char('/'))) {
        // A clean absolute path: the text between its last two slashes.
        const qsizetype slash = p.lastIndexOf(QLatin1Char('/'));
        if (slash == 0)
            return QStringLiteral("/");
        // For "/home/ann/a.txt" the last slash is at 9 and the one before at 5, so mid(6, 3) gives
        // "ann". For "/a.txt" the last slash is at 0 and the root itself was returned above.
        const qsizetype before = p.lastIndexOf(QLatin1Char('/'), slash - 1);
        return p.mid(before + 1, slash - before - 1);
    }
    const QString folder = QFileInfo(p).path();
    const QString last = QFileInfo(folder).fileName();
    return last.isEmpty() ? folder : last;
}

QUrl QBZTFoundItem::previewItemURL()
{
    return QUrl::fromLocalFile(path());
}

const QVariantMap& QBZTFoundItem::attributedStringNameOptions()
{
    static const QVariantMap options{{QStringLiteral("fontPointSize"), 11},
                                     {QStringLiteral("alignment"), int(Qt::AlignLeft)},
                                     {QStringLiteral("elideMode"), int(Qt::ElideRight)}};
    return options;
}

// ---- Dates ---------------------------------------------------------------------

QString QBZTFoundItem::formattedDateModified() const
{
    return QBDateUtilities::sharedControl().stringWithSeconds(dateModified_, QBDateStyleLong, true, false);
}

QString QBZTFoundItem::formattedDateCreated() const
{
    return QBDateUtilities::sharedControl().stringWithSeconds(dateCreated_, QBDateStyleLong, true, false);
}

QString QBZTFoundItem::formattedDate(qint64 seconds, const QRectF& rect)
{
    auto& d = QBDateUtilities::sharedControl();
    // A wider cell gets a longer style: 220 and more the full one, 160 up to 220 the long one, and
    // less the short one. A cell 200 wide therefore uses the long style.
    if (rect.width() >= 220)
        return d.stringWithSeconds(seconds, QBDateStyleFull, true, true);
    if (rect.width() >= 160)
        return d.stringWithSeconds(seconds, QBDateStyleLong, true, false);
    return d.stringWithSeconds(seconds, QBDateStyleShort, true, false);
}

// ---- Type and kind ---------------------------------------------------------------

quint32 QBZTFoundItem::type()
{
    // A plain folder has no codes, whatever the fields hold.
    if (isPlainFolder())
        return 0;
    if (isPackage_) {
        std::lock_guard fill(fillLockFor(this));
        FileRef r;
        {
            std::lock_guard lock(lockFor(this));
            if (type_ != 0 || packageTypeAsked_)
                return type_;
            // Set before the reading, so a package without codes, or one that cannot be read, is
            // not asked again at each sort. The reference is copied here to let the disk be read
            // without the field lock.
            packageTypeAsked_ = true;
            r = ref_;
        }
        // The package's own codes, from its Finder information.
        ItemFacts facts;
        if (!r.isNull() && QBFilesUtilities::sharedControl().itemFacts(r.path, facts) == 0
            && (facts.fileType || facts.fileCreator)) {
            std::lock_guard lock(lockFor(this));
            type_ = facts.fileType;
            creator_ = facts.fileCreator;
        }
    }
    std::lock_guard lock(lockFor(this));
    return type_;
}

quint32 QBZTFoundItem::creator()
{
    // Called for its side effect: a package's type and creator are read together, so creator_ may
    // be unset until type() has run.
    type();
    std::lock_guard lock(lockFor(this));
    return isPlainFolder() ? 0 : creator_;
}

QString QBZTFoundItem::kind()
{
    std::lock_guard fill(fillLockFor(this));
    {
        std::lock_guard lock(lockFor(this));
        if (!kind_.isNull())
            return kind_;
    }
    const FileRef r = ref();
    // Not cached, so kind_ stays null and a later call tries again if the item has come back.
    if (r.isNull())
        return QString(QLatin1String(""));
    // A plain folder is looked up by name and needs no file access. For other items the database
    // may read the contents, which is why just the fill lock is held here.
    const QMimeType mime = isPlainFolder() ? mimeDb().mimeTypeForName(QStringLiteral("inode/directory"))
                                           : mimeDb().mimeTypeForFile(r.path);
    QString k = mime.isValid() ? mime.comment() : QString();
    // A null kind_ means "not asked", so an unknown kind must be stored as empty text or it would
    // be looked up at each call.
    if (k.isNull())
        k = QString(QLatin1String(""));
    std::lock_guard lock(lockFor(this));
    kind_ = k;
    return kind_;
}

QString QBZTFoundItem::storedKind() const
{
    // Does not start a lookup, so it is empty until kind() has stored an answer.
    std::lock_guard lock(lockFor(this));
    return kind_.isNull() ? QString(QLatin1String("")) : kind_;
}

QString QBZTFoundItem::extension() const
{
    std::lock_guard lock(lockFor(this));
    return extension_.isNull() ? QString(QLatin1String("")) : extension_;
}

bool QBZTFoundItem::isText() const
{
    // Uses the stored type_ and not type(), so asking does not read a package's codes from the
    // disk. The same holds for isFont() and isImage().
    std::lock_guard lock(lockFor(this));
    return QBFileKinds::isText(type_, extension_);
}

bool QBZTFoundItem::isFont() const
{
    std::lock_guard lock(lockFor(this));
    return QBFileKinds::isFont(type_, extension_);
}

bool QBZTFoundItem::isImage() const
{
    std::lock_guard lock(lockFor(this));
    return QBFileKinds::isImage(type_, extension_);
}

bool QBZTFoundItem::isApplication() const
{
    const FileRef r = ref();
    if (r.isNull())
        return false;
    // Being a package is not enough: app must also have been set. The disk is asked each time, and
    // an item that is gone is no application.
    bool app = false;
    return QBFilesUtilities::sharedControl().itemRefIsPackage(r, &app) && app;
}

bool QBZTFoundItem::isInvisible() const
{
    // Either sign is enough: with no flag set, ".bashrc" still counts as invisible because of its
    // dot.
    return (finderFlags() & 0x4000) || name().startsWith(QLatin1Char('.'));
}

bool QBZTFoundItem::isAlias() const
{
    return finderFlags() & 0x8000;
}

// ---- Sizes -------------------------------------------------------------------------

void QBZTFoundItem::computeContentSizeIfNeeded(bool folderRule)
{
    // size_ is atomic, so a known size is returned without a lock. Zero stands for "not known";
    // contentSizeDone_ tells that apart from content that really has no bytes.
    if (size_.load() != 0)
        return;
    // The two callers' rules differ: folderSize() wants the content of a directory when the
    // preference is on, while size() and noFolderSize() walk just packages.
    const bool wanted = folderRule ? isDirectory_ && calculateFolderSize() : isPackage_;
    if (!wanted)
        return;
    std::lock_guard fill(fillLockFor(this));
    // Computed once: an empty package or folder is not walked again.
    if (size_.load() != 0 || contentSizeDone_)
        return;
    // Set before the walk and also when the item is gone, so a long walk is tried once per item.
    // The test above is repeated under the fill lock because another thread may have finished the
    // walk while this one waited.
    contentSizeDone_ = true;
    const FileRef r = ref();
    if (!r.isNull())
        size_ = contentSizeOf(r);
}

quint64 QBZTFoundItem::size()
{
    computeContentSizeIfNeeded(false);
    return size_.load();
}

quint64 QBZTFoundItem::noFolderSize()
{
    computeContentSizeIfNeeded(false);
    // With folder sizes turned on, a directory answers 0 here even when folderSize() has already
    // filled size_, so that comparisons by this value ignore folder contents.
    if (isDirectory_ && calculateFolderSize())
        return 0;
    return size_.load();
}

quint64 QBZTFoundItem::folderSize()
{
    computeContentSizeIfNeeded(true);
    return size_.load();
}

quint64 QBZTFoundItem::cfSize()
{
    // Duplicate comparison by folder content needs the walked size; otherwise a directory must not
    // count with it.
    return IsFolderCompareContent() ? folderSize() : noFolderSize();
}

// ---- Labels and priority -------------------------------------------------------------

QImage QBZTFoundItem::ferrowLabelImage() const
{
    // Valid labels run from 0 to 7, and the list is checked again below because it may hold fewer
    // pictures than there are labels.
    if (!resultprefs::boolValue(QStringLiteral("Show Ferrow Label"), true) || ferrowLabel_ < 0 || ferrowLabel_ > 7)
        return {};
    const QList<QImage> images = Labelmages_Small();
    return ferrowLabel_ < images.size() ? images.at(ferrowLabel_) : QImage();
}

QVariant QBZTFoundItem::priority() const
{
    return PriorityWithFerrowLabelValue(ferrowLabel_);
}

// ---- Group ----------------------------------------------------------------------------

quint32 QBZTFoundItem::itemsInGroup() const
{
    std::lock_guard lock(lockFor(this));
    // Without a counter the item belongs to no counted group and the answer is 0.
    return itemsInGroup_ ? itemsInGroup_->load() : 0;
}

void QBZTFoundItem::subtractUnitItemsInGroup()
{
    std::lock_guard lock(lockFor(this));
    if (!itemsInGroup_)
        return;
    quint32 v = itemsInGroup_->load();
    // The lock belongs to this item, but the counter is shared with other members on other
    // threads, so the change must be atomic. The loop stops at 0, where a plain decrement would
    // wrap to 4294967295. A failed exchange reloads v before the next try.
    while (v > 0 && !itemsInGroup_->compare_exchange_weak(v, v - 1)) {
    }
}

void QBZTFoundItem::addUnitItemsInGroup()
{
    std::lock_guard lock(lockFor(this));
    if (itemsInGroup_)
        ++*itemsInGroup_;
}

void QBZTFoundItem::itemWillRemoveWithFlag()
{
    std::lock_guard lock(lockFor(this));
    // A groupCount_ of -1 marks an item that has left. A second call returns here, so the group's
    // counter is not lowered twice for one item.
    if (groupCount_.load() == -1)
        return;
    leftGroup_ = groupCount_.load();
    groupCount_ = -1;
    // Group number and counter are kept aside for returnToWindow(), which could not find the group
    // again without them.
    leftCounter_ = itemsInGroup_;
    if (!itemsInGroup_)
        return;
    // After the loop v still holds the value before the decrement. In a group of two, the first to
    // leave sees 2 and keeps its pointer; the second sees 1 and resets it.
    quint32 v = itemsInGroup_->load();
    while (v > 0 && !itemsInGroup_->compare_exchange_weak(v, v - 1)) {
    }
    // The last member to leave drops the counter.
    if (v <= 1)
        itemsInGroup_.reset();
}

bool QBZTFoundItem::returnToWindow()
{
    FileRef stored;
    {
        std::lock_guard lock(lockFor(this));
        // Just an item that left through itemWillRemoveWithFlag() can return. Otherwise nothing
        // changes and the caller gets false, so the counter is not raised twice.
        if (groupCount_.load() != -1)
            return false;
        groupCount_ = leftGroup_;
        // The counter the group shares, even when the last member to leave let go of it.
        itemsInGroup_ = std::exchange(leftCounter_, {});
        // Undoes the decrement made on leaving: a counter lowered from 2 to 1 goes back to 2 for
        // all members that hold it.
        if (itemsInGroup_)
            ++*itemsInGroup_;
        // Found gone while it was away: looked for again on the next path().
        path_ = QString();
        // Copied so that the checks below can read the disk after the field lock is released.
        stored = ref_;
    }
    // Copied back from another volume, it is a new file at its old place.
    if (!stored.isNull() && !stored.stillValid())
        if (const FileRef now = FileRef::fromPath(stored.path); !now.isNull())
            setNewValues(now);
    // The undo checked it was the item the job moved; its ways out and back
    // changed its change time.
    renewFoundFacts();
    return true;
}

bool QBZTFoundItem::holdsGroupCounter() const
{
    std::lock_guard lock(lockFor(this));
    return bool(itemsInGroup_);
}

// ---- Baskets -----------------------------------------------------------------------------

QList<QObject*> QBZTFoundItem::baskets() const
{
    std::lock_guard lock(lockFor(this));
    QList<QObject*> out;
    // The pointers turn null when a basket is destroyed, so a dead basket is skipped and not
    // handed out.
    for (const QPointer<QObject>& b : baskets_)
        if (b)
            out << b.data();
    return out;
}

void QBZTFoundItem::addBasket(QObject* basket)
{
    std::lock_guard lock(lockFor(this));
    // Duplicates are not checked: a basket added twice is listed twice, and removeBasket() takes
    // out both entries.
    baskets_ << QPointer<QObject>(basket);
}

void QBZTFoundItem::removeBasket(QObject* basket)
{
    std::lock_guard lock(lockFor(this));
    baskets_.removeIf([basket](const QPointer<QObject>& b) { return b.data() == basket; });
}

// ---- Song tags ---------------------------------------------------------------------------

namespace {
bool showSongTag()
{
    return resultprefs::boolValue(QStringLiteral("Show Song tag"), true);
}
} // namespace

// Builds a getter for one song text. If the field is empty and song tags are shown, songTag()
// reads the file once and the field is looked at again. The first lock must end before that call:
// songTag() takes the fill lock, which comes before the field lock in the order.
#define FERROW_SONG_TEXT(getter, field)                                                                                \
    QString QBZTFoundItem::getter()                                                                                    \
    {                                                                                                                  \
        bool empty = false;                                                                                            \
        {                                                                                                              \
            std::lock_guard lock(lockFor(this));                                                                       \
            empty = !song_ || song_->field.isEmpty();                                                                  \
        }                                                                                                              \
        if (empty && showSongTag())                                                                                    \
            songTag();                                                                                                 \
        std::lock_guard lock(lockFor(this));                                                                           \
        return song_ && !song_->field.isNull() ? song_->field : QString(QLatin1String(""));                           \
    }

FERROW_SONG_TEXT(songName, songName)
FERROW_SONG_TEXT(artist, artist)
FERROW_SONG_TEXT(album, album)
FERROW_SONG_TEXT(genre, genre)
FERROW_SONG_TEXT(year, year)
#undef FERROW_SONG_TEXT

QVariant QBZTFoundItem::trackID() const
{
    std::lock_guard lock(lockFor(this));
    return trackID_;
}

void QBZTFoundItem::setTrackID(const QVariant& id)
{
    std::lock_guard lock(lockFor(this));
    // The first valid id is kept and later calls are ignored. Tags read by setSongVariables() can
    // still replace it.
    if (!trackID_.isValid())
        trackID_ = id;
}

bool QBZTFoundItem::isiTunesTrackID() const
{
    std::lock_guard lock(lockFor(this));
    return song_ && song_->isiTunesTrackID;
}

bool QBZTFoundItem::isSyncSong() const
{
    std::lock_guard lock(lockFor(this));
    return song_ && song_->isSyncSong;
}

bool QBZTFoundItem::isSong() const
{
    std::lock_guard lock(lockFor(this));
    return song_ && song_->isSong;
}

qint32 QBZTFoundItem::duration()
{
    // Zero means the header has not given a value yet. The plain durationValue() and
    // bitRateValue() do not touch the disk and suit sorting and painting.
    if (durationValue() == 0)
        headerSongInfo();
    return durationValue();
}

qint32 QBZTFoundItem::bitRate()
{
    if (bitRateValue() == 0)
        headerSongInfo();
    return bitRateValue();
}

qint32 QBZTFoundItem::durationValue() const
{
    std::lock_guard lock(lockFor(this));
    return song_ ? song_->duration : 0;
}

qint32 QBZTFoundItem::bitRateValue() const
{
    std::lock_guard lock(lockFor(this));
    return song_ ? song_->bitRate : 0;
}

void QBZTFoundItem::setDuration(qint32 d)
{
    std::lock_guard lock(lockFor(this));
    songFields().duration = d;
}

void QBZTFoundItem::setBitRate(qint32 b)
{
    std::lock_guard lock(lockFor(this));
    songFields().bitRate = b;
}

void QBZTFoundItem::songTag()
{
    std::lock_guard fill(fillLockFor(this));
    quint32 type = 0;
    QString ext;
    {
        std::lock_guard lock(lockFor(this));
        if ((song_ && song_->isSong) || songTagAsked_)
            return;
        // Set before the file is read, so a song without readable tags is not opened again for
        // each empty column.
        songTagAsked_ = true;
        type = type_;
        ext = extension_;
    }
    const FileRef r = ref();
    if (r.isNull())
        return;
    // The file is read with just the fill lock held. A second thread asking for another tag of
    // this item waits there and then finds songTagAsked_ set.
    std::unique_ptr<SongInfo> info;
    const bool mp3 = QBFileKinds::isMP3File(type, ext);
    if (mp3)
        info = QBZTSongTagController::sharedControl().songTagsFromFSRef(r, true, true);
    else if (QBFileKinds::isAACFile(type, ext) || QBFileKinds::isMediaSound(type, ext))
        info = QBZTSongTagController::sharedControl().songTagsFromFSRef(r, false, false);
    if (info)
        setSongVariables(*info);
    std::lock_guard lock(lockFor(this));
    // An MP3 file counts as a song even when no tags came back; the other kinds do so only when
    // the controller returned something.
    if (mp3 || info)
        songFields().isSong = true;
}

void QBZTFoundItem::headerSongInfo()
{
    std::lock_guard fill(fillLockFor(this));
    quint32 type = 0;
    QString ext;
    {
        std::lock_guard lock(lockFor(this));
        SongFields& s = songFields();
        if (s.headerAlreadyTaken && songTagAsked_)
            return;
        type = type_;
        ext = extension_;
    }
    const FileRef r = ref();
    if (r.isNull())
        return;
    // -1 stands for "no answer": the values are stored below only when duration is 0 or more, so a
    // failed reading does not overwrite what the item already knew.
    qint32 duration = -1, bitRate = -1;
    bool song = false;
    if (QBFileKinds::isMP3File(type, ext)) {
        // The controller takes a list of paths, so a single item is sent as a list of one and just
        // the first entry of the answer is used.
        const QVariantList answer = QBZTSongTagController::sharedControl().songsTimeWithArray({r.path});
        if (!answer.isEmpty()) {
            const QVariantMap d = answer.first().toMap();
            duration = d.value(QStringLiteral("duration")).toInt();
            bitRate = d.value(QStringLiteral("bitRate")).toInt();
        }
    } else if (QBFileKinds::isAACFile(type, ext) || QBFileKinds::isMediaSound(type, ext)) {
        SongInfo info;
        QBZTSongTagController::initializeSongInfo(info);
        QBZTSongTagController::sharedControl().songDurationWithFSRef(r, info, ext);
        duration = info.duration;
        bitRate = info.bitRate;
        song = true;
    }
    std::lock_guard lock(lockFor(this));
    SongFields& s = songFields();
    if (duration >= 0) {
        s.duration = duration;
        s.bitRate = bitRate;
    }
    if (song)
        s.isSong = true;
    s.headerAlreadyTaken = true;
}

void QBZTFoundItem::setSongVariables(const SongInfo& song)
{
    std::lock_guard lock(lockFor(this));
    SongFields& s = songFields();
    // A null text means the reader had nothing for that field, and the known value stays. An empty
    // but non-null text does replace it.
    if (!song.title.isNull())
        s.songName = song.title;
    if (!song.artist.isNull())
        s.artist = song.artist;
    if (!song.album.isNull())
        s.album = song.album;
    if (!song.genre.isNull())
        s.genre = song.genre;
    if (!song.year.isNull())
        s.year = song.year;
    if (!song.trackID.isNull())
        trackID_ = song.trackID;
    s.isiTunesTrackID = song.isiTunesTrackID;
    s.isSyncSong = song.isSyncSong;
    s.duration = song.duration;
    s.bitRate = song.bitRate;
}

QVariantMap QBZTFoundItem::mailDict() const
{
    std::lock_guard lock(lockFor(this));
    // A mail item keeps its data as a map in trackID_, so the field is read as a map only when
    // isMailItem_ says so.
    return isMailItem_ ? trackID_.toMap() : QVariantMap();
}

// ---- Photo metadata -------------------------------------------------------------------

void QBZTFoundItem::imageExif()
{
    // Held for the whole reading, so several columns asking for photo values at once cause one
    // reading. It is recursive, which lets camera() call this while holding it.
    std::lock_guard fill(fillLockFor(this));
    {
        std::lock_guard lock(lockFor(this));
        if ((photo_ && (photo_->width || photo_->height)) || exifAsked_)
            return;
        // One reading per item: a file without metadata is not read again
        // at every sort.
        exifAsked_ = true;
    }
    if (!isImage())
        return;
    const FileRef r = ref();
    if (r.isNull())
        return;
    if (std::unique_ptr<ExifInfo> exif = QBExifImage::sharedControl().exifInfoWithFSRef(r, 0)) {
        setExifVariables(*exif);
        std::lock_guard lock(lockFor(this));
        // Set only after a reading from the file itself. It tells camera() that the camera name is
        // complete and needs no second reading.
        photoFields().modelIsAlreadyTaken = true;
    }
}

void QBZTFoundItem::setExifVariables(const ExifInfo& e)
{
    std::lock_guard lock(lockFor(this));
    PhotoFields& p = photoFields();
    p.dateTaken = e.dateTaken;
    // Zero or less counts as no coordinate and leaves the earlier value alone. The sort values
    // follow the same rule and treat such coordinates as missing.
    if (e.latitude > 0 && e.latitude != p.latitude)
        p.latitude = e.latitude;
    if (e.longitude > 0 && e.longitude != p.longitude)
        p.longitude = e.longitude;
    p.latitudeRef = e.latitudeRef.isNull() ? QString(QLatin1String("")) : e.latitudeRef;
    p.longitudeRef = e.longitudeRef.isNull() ? QString(QLatin1String("")) : e.longitudeRef;
    p.camera = e.camera.isNull() ? QString(QLatin1String("")) : e.camera;
    // Clamped before the cast: a width of -1 would otherwise become 4294967295 and pass for a
    // known size.
    p.width = quint32(qMax(0, e.width));
    p.height = quint32(qMax(0, e.height));
    p.orientation = e.orientation;
}

// Builds a getter for one photo value. imageExif() runs before the field lock is taken, to keep
// the lock order, and the given empty value is returned when the item has no photo data.
#define FERROW_PHOTO_VALUE(T, getter, field, empty)                                                                    \
    T QBZTFoundItem::getter()                                                                                          \
    {                                                                                                                  \
        imageExif();                                                                                                   \
        std::lock_guard lock(lockFor(this));                                                                           \
        return photo_ ? photo_->field : empty;                                                                         \
    }

FERROW_PHOTO_VALUE(qint64, dateTaken, dateTaken, 0)
FERROW_PHOTO_VALUE(double, latitude, latitude, 0.0)
FERROW_PHOTO_VALUE(double, longitude, longitude, 0.0)
FERROW_PHOTO_VALUE(quint32, width, width, 0u)
FERROW_PHOTO_VALUE(quint32, height, height, 0u)
FERROW_PHOTO_VALUE(QString, latitudeRef, latitudeRef, QString(QLatin1String("")))
FERROW_PHOTO_VALUE(QString, longitudeRef, longitudeRef, QString(QLatin1String("")))
#undef FERROW_PHOTO_VALUE

QString QBZTFoundItem::formattedDateTaken()
{
    const qint64 taken = dateTaken();
    // Zero means no date was recorded, so no text is made from it.
    if (taken == 0)
        return QString(QLatin1String(""));
    return QBDateUtilities::sharedControl().stringWithSeconds(taken, QBDateStyleLong, true, false);
}

QString QBZTFoundItem::formattedLatitude()
{
    return QBNumberUtilities::mpsFromDegrees(latitude(), latitudeRef());
}

QString QBZTFoundItem::formattedLongitude()
{
    return QBNumberUtilities::mpsFromDegrees(longitude(), longitudeRef());
}

QString QBZTFoundItem::orientation()
{
    const quint32 w = width();
    const quint32 h = height();
    if (w == 0 || h == 0)
        return QString(QLatin1String(""));
    // Decided by the pixel size and not by the stored orientation field. 600 x 800 is a portrait,
    // and a square such as 500 x 500 falls under landscape.
    return tr_(w < h ? QStringLiteral("Portrait") : QStringLiteral("Landscape"));
}

QString QBZTFoundItem::camera()
{
    // Held across both readings. Another thread calling width() waits for this lock inside
    // imageExif() and so does not see the zeros set below.
    std::lock_guard fill(fillLockFor(this));
    imageExif();
    bool again = false;
    {
        std::lock_guard lock(lockFor(this));
        if (photo_ && !photo_->camera.isEmpty() && !photo_->modelIsAlreadyTaken) {
            // The search gave only part of the name: read make and model.
            photo_->width = 0;
            // imageExif() returns early while either side is known, so both are cleared to let it
            // read the file again.
            photo_->height = 0;
            again = true;
        }
    }
    if (again)
        imageExif();
    std::lock_guard lock(lockFor(this));
    return photo_ ? photo_->camera : QString(QLatin1String(""));
}

// ---- Icons and previews ---------------------------------------------------------------

QImage QBZTFoundItem::fileIcon()
{
    {
        std::lock_guard lock(lockFor(this));
        if (!fileIcon_.isNull())
            return fileIcon_;
    }
    // The lock is released first, since path() takes the fill lock and reads the disk. A gone item
    // gives a null picture, and nothing is cached.
    const QString p = path();
    if (p.isEmpty())
        return {};
    const QImage icon = QBDocumentKinds::iconOfItem(p, FileRef(), QSize(16, 16));
    std::lock_guard lock(lockFor(this));
    // Another thread may have stored a picture while this one was loading. The first one stored is
    // kept, so callers get the same picture.
    if (fileIcon_.isNull())
        fileIcon_ = icon;
    return fileIcon_;
}

QImage QBZTFoundItem::fileIconWithSize(const QSize& size)
{
    const QString p = path();
    if (p.isEmpty()) {
        // A gone item gets a transparent picture of the requested size, so that the caller's
        // layout does not change.
        QImage empty(size, QImage::Format_ARGB32_Premultiplied);
        empty.fill(Qt::transparent);
        return empty;
    }
    return QBDocumentKinds::iconOfItem(p, FileRef(), size);
}

QImage QBZTFoundItem::qlImage()
{
    {
        std::lock_guard lock(lockFor(this));
        if (!fileIcon_.isNull())
            return fileIcon_;
    }
    // Uses ref() and not path(), so an item that is gone is not reported from here. The picture is
    // cached in fileIcon_, the field fileIcon() also uses.
    const FileRef r = ref();
    if (r.isNull())
        return {};
    QImage thumb;
    if (isImage()) {
        QImageReader reader(r.path);
        reader.setAutoTransform(true);
        const QSize full = reader.size();
        // Scaling while decoding avoids holding the full picture: 4000 x 3000 is read as 256 x
        // 192. A small picture is enlarged, so 64 x 64 becomes 256 x 256. If the size cannot be
        // told, the picture is read unscaled.
        if (full.isValid())
            reader.setScaledSize(full.scaled(256, 256, Qt::KeepAspectRatio));
        thumb = reader.read();
    }
    if (thumb.isNull())
        thumb = fileIconWithSize(QSize(256, 256));
    std::lock_guard lock(lockFor(this));
    if (fileIcon_.isNull())
        fileIcon_ = thumb;
    return fileIcon_;
}

QBZTFoundItem::ImageRepresentationType QBZTFoundItem::imageRepresentationType()
{
    // Must agree with imageRepresentation(): an alias is handed over as a picture, the other items
    // as a path.
    if (isAlias())
        return ImageRepresentationType::Image;
    return canUseQuickLook() ? ImageRepresentationType::QuickLookPath : ImageRepresentationType::IconRefPath;
}

QVariant QBZTFoundItem::imageRepresentation()
{
    if (isAlias())
        return fileIconWithSize(QSize(512, 512));
    return path();
}

bool QBZTFoundItem::canUseQuickLook()
{
    if (!isImage())
        return true;
    std::lock_guard lock(lockFor(this));
    // Reads just what is already known and does not start imageExif(). A picture of unknown size
    // is allowed.
    if (!photo_ || photo_->width == 0 || photo_->height == 0)
        return true;
    const quint32 longer = qMax(photo_->width, photo_->height);
    const quint32 shorter = qMin(photo_->width, photo_->height);
    // Whole-number division, so the limit lies just under 5 to 1: 4999 x 1000 gives 4 and passes,
    // 5000 x 1000 gives 5 and does not. Zero sides were handled above, so there is no division by
    // zero.
    return longer / shorter <= 4;
}

// ---- Shared state ----------------------------------------------------------------------

namespace {

// One instance for the process. The lock guards the fields except folderCompareContent, which is
// atomic. subtitleDelegate is a plain pointer that is not owned, so it must stay alive until
// another setSubtitleInfo() or deallociBrowserSortInfoDict() replaces or clears it.
struct SharedState {
    QReadWriteLock lock;
    QVariantMap ascending;
    QVariantList priorities;
    std::atomic<bool> folderCompareContent{false};
    // Image-browser subtitle.
    bool subtitlePresent = false;
    QString subtitleInfo;
    QString subtitleKey;
    QRectF subtitleRect;
    QBZTItemValueSource* subtitleDelegate = nullptr;
};

SharedState& shared()
{
    static SharedState s;
    return s;
}

} // namespace

void SetAscendingDict(const QVariantMap& dict)
{
    QWriteLocker lock(&shared().lock);
    shared().ascending = dict;
}

QVariantMap AscendingDict()
{
    QReadLocker lock(&shared().lock);
    return shared().ascending;
}

bool IsAscendingForKey(const QString& key)
{
    QReadLocker lock(&shared().lock);
    // A key that is not in the map gives false and so counts as descending.
    return shared().ascending.value(key).toBool();
}

void SetPriorityArray(const QVariantList& array)
{
    QWriteLocker lock(&shared().lock);
    shared().priorities = array;
}

QVariantList PriorityArray()
{
    QReadLocker lock(&shared().lock);
    return shared().priorities;
}

QVariant PriorityWithFerrowLabelValue(qint16 ferrowLabel)
{
    QReadLocker lock(&shared().lock);
    for (const QVariant& v : shared().priorities) {
        const QVariantMap entry = v.toMap();
        bool ok = false;
        const int label = entry.value(QStringLiteral("ferrowLabel")).toInt(&ok);
        // ok must be tested: an entry without a readable label converts to 0 and would otherwise
        // match items with label 0. The first matching entry wins, and without a match the
        // priority is 0.
        if (ok && label == ferrowLabel)
            return entry.value(QStringLiteral("priority"));
    }
    return QVariant(0);
}

void SetIsFolderCompareContent(bool on)
{
    shared().folderCompareContent = on;
}

bool IsFolderCompareContent()
{
    return shared().folderCompareContent.load();
}

void setSubtitleInfo(const QString& title, const QString& key, QBZTItemValueSource* delegate, const QRectF& rect)
{
    // A null title leaves the present subtitle settings untouched, unlike the two keys below,
    // which switch the subtitle off.
    if (title.isNull())
        return;
    QWriteLocker lock(&shared().lock);
    SharedState& s = shared();
    s.subtitlePresent = false;
    s.subtitleDelegate = nullptr;
    if (key == QLatin1String("Name") || key == QLatin1String("FerrowLabel"))
        return;
    s.subtitlePresent = true;
    s.subtitleInfo = QStringLiteral("%1: ").arg(title);
    s.subtitleKey = key;
    s.subtitleRect = rect;
    // The item formats the two dates itself, so a delegate is remembered only for other keys.
    // imageSubtitle() relies on this to choose its way.
    if (key != QLatin1String("Date_Modified") && key != QLatin1String("Date_Created"))
        s.subtitleDelegate = delegate;
}

void setSubtitleCellRect(const QRectF& rect)
{
    QWriteLocker lock(&shared().lock);
    // Without a subtitle there is no cell to size; the next setSubtitleInfo() brings its own
    // rectangle.
    if (shared().subtitlePresent)
        shared().subtitleRect = rect;
}

void deallociBrowserSortInfoDict()
{
    QWriteLocker lock(&shared().lock);
    shared().subtitlePresent = false;
    shared().subtitleDelegate = nullptr;
}

QVariantMap SubtitleInfo()
{
    QReadLocker lock(&shared().lock);
    const SharedState& s = shared();
    if (!s.subtitlePresent)
        return {};
    QVariantMap d{{QStringLiteral("info"), s.subtitleInfo},
                  {QStringLiteral("key"), s.subtitleKey},
                  {QStringLiteral("cellRect"), QStringLiteral("{{%1, %2}, {%3, %4}}")
                                                   .arg(s.subtitleRect.x())
                                                   .arg(s.subtitleRect.y())
                                                   .arg(s.subtitleRect.width())
                                                   .arg(s.subtitleRect.height())}};
    // Just the presence of a delegate is told, not the pointer, so a holder of the map cannot call
    // a delegate that has since been destroyed.
    if (s.subtitleDelegate)
        d.insert(QStringLiteral("iDelegate"), true);
    return d;
}

QString QBZTFoundItem::imageSubtitle()
{
    QString info, key;
    QRectF rect;
    QBZTItemValueSource* delegate = nullptr;
    {
        // The settings are copied and the lock released before any value is formatted. The
        // delegate may then read files or ask for shared settings without holding up a writer.
        QReadLocker lock(&shared().lock);
        const SharedState& s = shared();
        if (!s.subtitlePresent)
            return QString(QLatin1String(""));
        info = s.subtitleInfo;
        key = s.subtitleKey;
        rect = s.subtitleRect;
        delegate = s.subtitleDelegate;
    }
    if (delegate)
        return info + delegate->valueInfoForItem(*this, key);
    if (key != QLatin1String("Date_Modified") && key != QLatin1String("Date_Created"))
        return QString(QLatin1String(""));
    const qint64 seconds = key == QLatin1String("Date_Modified") ? dateModified_ : dateCreated_;
    // A rectangle with no width or height is not valid and says nothing about the room available,
    // so the usual long date is used.
    if (rect.isValid())
        return info + formattedDate(seconds, rect);
    return info + (key == QLatin1String("Date_Modified") ? formattedDateModified() : formattedDateCreated());
}

// ---- Sort value ------------------------------------------------------------------------

QVariant QBZTFoundItem::sortValueForKey(const QString& id)
{
    const bool isPath = id == QLatin1String("Path");
    if (!isPath && id != QLatin1String("Parent"))
        return valueForUndefinedKey(id);
    // Avoids path(), which would check the disk for each item sorted and could report vanished
    // ones. Items known to be gone get an empty text and sort together.
    const QString known = isKnownGone() ? QString(QLatin1String("")) : storedRef().path;
    return isPath ? known : parentNameOfPath(known);
}

QVariant QBZTFoundItem::valueForUndefinedKey(const QString& id)
{
    const bool asc = IsAscendingForKey(id);
    const auto missingText = [asc] { return asc ? kMissingText : QString(QLatin1String("")); };
    // Missing values go last in both directions: a very large number when ascending, 0 when
    // descending. A missing bit rate is 2147483647 or 0. The result keeps the type of the
    // argument, so it compares with the column's real values without conversion.
    const auto missingNumber = [asc](auto whenAscending) {
        using T = decltype(whenAscending);
        return QVariant::fromValue<T>(asc ? whenAscending : T(0));
    };
    const auto text = [&](const QString& t) { return t.isEmpty() ? QVariant(missingText()) : QVariant(t); };

    if (id == QLatin1String("Name"))
        return name();
    if (id == QLatin1String("Path"))
        return path();
    if (id == QLatin1String("Date_Modified"))
        return qlonglong(dateModified_);
    if (id == QLatin1String("Date_Created"))
        return qlonglong(dateCreated_);
    if (id == QLatin1String("Type") || id == QLatin1String("Creator")) {
        const quint32 code = id == QLatin1String("Type") ? type() : creator();
        // Zero and the two listed codes count as having no code and are sorted with the missing
        // ones.
        if (code == 0 || code == 0x002F566F || code == 0x20202020)
            return missingNumber(uint(0x7FFFFFFF));
        return uint(code);
    }
    if (id == QLatin1String("Kind"))
        return kind();
    if (id == QLatin1String("Extension"))
        return text(extension());
    if (id == QLatin1String("Size")) {
        const quint64 s = size();
        // A plain folder without a size sorts last both ways; the largest
        // 64-bit value stays after files of any size.
        if (s == 0 && isPlainFolder())
            return missingNumber(qulonglong(std::numeric_limits<quint64>::max()));
        return qulonglong(s);
    }
    if (id == QLatin1String("SystemLabel")) {
        const qint16 l = qint16(systemLabel());
        // Label 0 means none: it becomes 32767 when ascending and stays 0 when descending, so
        // unlabelled items come last either way.
        return l == 0 ? missingNumber(qint16(0x7FFF)) : QVariant::fromValue<qint16>(l);
    }
    if (id == QLatin1String("Priority"))
        return priority();
    if (id == QLatin1String("FerrowLabel"))
        return QVariant::fromValue<qint16>(ferrowLabel_);
    if (id == QLatin1String("Song_Name"))
        return text(songName());
    if (id == QLatin1String("Artist"))
        return text(artist());
    if (id == QLatin1String("Album"))
        return text(album());
    if (id == QLatin1String("Genre"))
        return text(genre());
    if (id == QLatin1String("Year")) {
        const QString y = year();
        // The year is kept as text, so it is turned into a number here to sort by value and not by
        // characters.
        return y.isEmpty() ? missingNumber(int(0x7FFFFFFF)) : QVariant(int(songYearValue(y)));
    }
    // Duration and bit rate use the stored values, so sorting a long list does not open each song
    // for its header. The tag texts above may still read a file once.
    if (id == QLatin1String("Duration"))
        return int(durationValue());
    if (id == QLatin1String("Bit_Rate")) {
        const qint32 b = bitRateValue();
        return b <= 0 ? missingNumber(int(0x7FFFFFFF)) : QVariant(int(b));
    }
    if (id == QLatin1String("DuplicateGroup"))
        return int(groupCount());
    if (id == QLatin1String("Flag") || id == QLatin1String("Check"))
        return userFlag();
    // Reached when this method is called directly. Sorting goes through sortValueForKey(), which
    // answers Parent without the disk.
    if (id == QLatin1String("Parent"))
        return parent();
    if (id == QLatin1String("trackID"))
        return trackID();
    if (id == QLatin1String("Date_Taken")) {
        const qint64 t = dateTaken();
        return t == 0 ? missingNumber(qlonglong(0xFFFFFFFF)) : QVariant(qlonglong(t));
    }
    if (id == QLatin1String("Latitude") || id == QLatin1String("Longitude")) {
        const double v = id == QLatin1String("Latitude") ? latitude() : longitude();
        return v <= 0 ? missingNumber(2147483647.0) : QVariant(v);
    }
    if (id == QLatin1String("Pixels_Width") || id == QLatin1String("Pixels_Height")) {
        const quint32 v = id == QLatin1String("Pixels_Width") ? width() : height();
        return v == 0 ? missingNumber(uint(0x7FFFFFFF)) : QVariant(uint(v));
    }
    if (id == QLatin1String("Camera"))
        return text(camera());
    if (id == QLatin1String("Orientation")) {
        // Tested here because orientation() gives an empty text for an unknown size, which would
        // sort first when ascending.
        if (width() == 0 || height() == 0)
            return missingText();
        return orientation();
    }
    // An unknown column gets the item itself. lock() gives a null pointer when no shared pointer
    // owns the item, where shared_from_this() would throw.
    return QVariant::fromValue(weak_from_this().lock());
}

} // namespace ferrow
