/*
 * Works out what a drawer beside a result list shows for the current selection: text facts, a
 * preview, and the Quick Look state. A selection enters through showExtraInfoForItem(), which
 * cancels the running folder count, clears the old preview, fills facts_, lets
 * runPreviewDecision() fill preview_, and then emits signals. Folder sizes are counted on a
 * detached thread that shares a job object and a locked cache with the drawer; its result returns
 * as a queued call and is dropped if its token is out of date. Switches, section states and the
 * drawer's size are kept in the preferences, and the preview switches are also broadcast to other
 * drawers. Renaming goes through the file system first and then refreshes the list.
 */
#include "results/QBZTResultDrawer.h"

#include "ResultPreferences.h"
#include "foundation/GlobalState.h"
#include "engine/QBZTSongTagController.h"
#include "foundation/QBDocumentKinds.h"
#include "foundation/QBFileKinds.h"
#include "foundation/QBFolderSize.h"
#include "foundation/QBNumberUtilities.h"
#include "foundation/QBZTErrorDelegate.h"
#include "platform/Identifiers.h"
#include "platform/NotificationCenter.h"
#include "platform/PathBytes.h"
#include "platform/StringTable.h"
#include "results/QBZTResultList.h"
#include "results/QBZTSortDescriptor.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QRawFont>
#include <QGuiApplication>
#include <QImageReader>
#include <QMetaObject>
#include <QMimeDatabase>
#include <QStringDecoder>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <thread>

namespace ferrow {

const QString QBZTResultDrawer::kCheckPreviewNotification = QStringLiteral("checkPreviewDidTouched");

namespace {

const QString kDrawerSettings = QStringLiteral("Result Drawer Settings");
const QString kShowPreview = QStringLiteral("Show Preview");
const QString kAutoPlay = QStringLiteral("Auto Play");
const QString kCalcFolderSize = QStringLiteral("Calculate Drawer Folder Size");

// An unknown tag gives an empty key. sectionOpen() then answers "open" and disclosureAction()
// stores nothing, so both must keep testing for it.
QString sectionKey(int tag)
{
    switch (tag) {
    case 1: return QStringLiteral("Drawer Attributes is Opened");
    case 2: return QStringLiteral("Drawer EXIF is Opened");
    case 3: return QStringLiteral("Drawer Options is Opened");
    default: return {};
    }
}

QString mimeNameOf(const QString& path)
{
    // One database per thread, built on the first call in that thread and then reused. The lookup
    // may read the file's content as well as its name.
    static thread_local QMimeDatabase db;
    return db.mimeTypeForFile(path).name();
}

bool isMediaPath(const QString& path)
{
    const QString m = mimeNameOf(path);
    return m.startsWith(QLatin1String("audio/")) || m.startsWith(QLatin1String("video/"));
}

} // namespace

// One folder-size job: its own stop flag and its token.
struct QBZTResultDrawer::SizeJob {
    // Taken from the cache's newest counter when the job starts. Once the counter has moved on,
    // the job's result is stale.
    quint64 token = 0;
    // Set by stopSizeJob() and polled by the walk on its own thread, hence atomic.
    std::atomic<bool> stopped{false};
    // True from construction, so isSearching() already answers true before the new thread has
    // begun to run.
    std::atomic<bool> running{true};
};

QBZTResultDrawer::QBZTResultDrawer(QObject* parent) : QObject(parent)
{
    // Step 1: the switches from the preferences.
    isShowPreview_ = resultprefs::boolValue(kShowPreview, true);
    isAutoPlay_ = resultprefs::boolValue(kAutoPlay, false);
    calcFoldSize_ = resultprefs::boolValue(kCalcFolderSize, false);
    // Step 2: every drawer hears the preview switches.
    NotificationCenter::distributed().addObserver(this, kCheckPreviewNotification, ids::kApplication,
                                                  [this](const Notification& n) { checkPreviewDidTouched(n.userInfo); });
    // Loaded once, changed in memory and written back whole by storeDrawerDict(), so keys that
    // this code doesn't touch survive.
    drawerDict_ = resultprefs::dictionary(kDrawerSettings);
    // The timer is only configured here; startCalcFolderSize() starts it for each walk.
    progressTimer_.setInterval(100);
    connect(&progressTimer_, &QTimer::timeout, this, &QBZTResultDrawer::updateProgressStatus);
    setInfoToEmptyWithFlag(QStringLiteral("isEmptySelection"));
}

QBZTResultDrawer::~QBZTResultDrawer()
{
    // Does not wait for the walk. The thread owns shared references to its job and the cache, and
    // its final call tests a QPointer, so it may outlive the drawer.
    stopSizeJob();
}

// ---- Selection ---------------------------------------------------------------------------------

void QBZTResultDrawer::showExtraInfoForItem(const FoundItemList& items, const QString& flag,
                                            QBZTResultList* delegate)
{
    // Must come before the new selection is taken over: it makes the old job's token stale, so a
    // late folder count cannot land in the new item's size field.
    stopSizeJob();
    listDelegate_ = delegate;
    currItems_ = items;
    // A repeat caused by anywayAction() concerns the same items and keeps the Quick Look position;
    // other calls start again at the first item.
    if (!showAnyway_)
        indexOfCurrentURL_ = 0;
    initializeViews();
    emit quickLookChanged();
    if (currItems_.size() == 1) {
        const FoundItemPtr item = currItems_.front();
        // Null for anything but an image, which sets the photo fields back to "unknown" instead of
        // leaving the last image's values.
        showExifItemInfo(item->isImage() ? item.get() : nullptr);
        isEmptyView_ = false;
        setGenericInfoForItem(item);
        if (isShowPreview_) {
            // A closed drawer builds no preview, which saves reading the file. toolBarInfoAction()
            // runs this method again when it opens the drawer.
            if (open_) {
                alreadyEmptied_ = false;
                runPreviewDecision(item);
            }
        } else if (!alreadyEmptied_) {
            preview_ = {};
            alreadyEmptied_ = true;
        }
        emit contentChanged();
        emit previewChanged();
    } else {
        // Reached for no items and for several alike; the flag picks the text that tells them
        // apart.
        setInfoToEmptyWithFlag(flag);
        emit previewChanged();
    }
    // The permission holds for one pass. Without this reset, the next large item would skip the
    // size limit too.
    showAnyway_ = false;
}

QString QBZTResultDrawer::path() const
{
    if (currItems_.empty())
        return {};
    return currItems_.front()->path();
}

void QBZTResultDrawer::setInfoToEmptyWithFlag(const QString& flag)
{
    // An empty flag keeps the previous text; the internal repeat calls pass one.
    if (!flag.isEmpty())
        infoString_ = tr_(flag);
    isEmptyView_ = true;
    const QString unknown = tr_(QStringLiteral("unknown"));
    // Resets the whole structure first, so photo, song and "gone" details vanish together; then
    // the five general fields get a readable placeholder.
    facts_ = {};
    facts_.name = facts_.kind = facts_.created = facts_.modified = facts_.size = unknown;
    preview_ = {};
    emit contentChanged();
}

QString QBZTResultDrawer::unknownIfEmpty(const QString& text)
{
    return text.isEmpty() ? tr_(QStringLiteral("unknown")) : text;
}

QString QBZTResultDrawer::sizeText(quint64 size) const
{
    return QBNumberUtilities::sharedControl().sizeToFormatString(
        size, qint16(resultprefs::integerValue(QStringLiteral("Size Scale"), 0)),
        resultprefs::boolValue(QStringLiteral("Double Precision"), false));
}

void QBZTResultDrawer::setGenericInfoForItem(const FoundItemPtr& item)
{
    const QString p = item->path();
    // setDateFieldSize() relies on this mark to leave the "unknown" dates of a vanished file
    // alone.
    facts_.isGone = p.isEmpty();
    if (p.isEmpty()) {
        // The file went after the search: the item's name and where it was
        // found, and that it is no longer there.
        const QString was = item->storedRef().path;
        const QString unknown = tr_(QStringLiteral("unknown"));
        const QImage icon = item->fileIconWithSize(QSize(48, 48));
        facts_.icon = icon.isNull() ? icon : QBDocumentKinds::ghostIconWithIcon(icon, QSize(48, 48));
        facts_.name = item->name();
        facts_.storedPath = was;
        QString gone = StringTable::localized(QStringLiteral("No_item_at_path_sing"), QStringLiteral("Errors"));
        // The message's hole gets the file name from the stored path, or the item's own name when
        // no path was stored.
        facts_.kind = gone.replace(QStringLiteral("%@"), displayFileName(was.isEmpty() ? item->name() : was));
        facts_.created = facts_.modified = facts_.size = unknown;
        facts_.isPlainFolder = false;
        return;
    }
    facts_.storedPath.clear();
    facts_.icon = QBDocumentKinds::iconOfItem(p, item->storedRef(), QSize(48, 48));
    facts_.name = item->name();
    facts_.kind = unknownIfEmpty(item->kind());
    setDateTexts(*item);
    facts_.isPlainFolder = item->isPlainFolder();
    if (!facts_.isPlainFolder) {
        facts_.size = sizeText(item->size());
    } else if (calcFoldSize_ || item->storedSize() != 0) {
        startCalcFolderSize(item);
    } else {
        facts_.size = QStringLiteral("-");
    }
}

void QBZTResultDrawer::setDateTexts(QBZTFoundItem& item)
{
    // Fitted to the date fields as they are drawn.
    facts_.created = QBZTFoundItem::formattedDate(item.dateCreated(), QRectF(QPointF(), dateFieldSize_));
    facts_.modified = QBZTFoundItem::formattedDate(item.dateModified(), QRectF(QPointF(), dateFieldSize_));
}

void QBZTResultDrawer::setDateFieldSize(const QSizeF& size)
{
    // An empty size is ignored, so the last usable field size stays in force.
    if (size == dateFieldSize_ || size.isEmpty())
        return;
    dateFieldSize_ = size;
    // Dates are refitted just for a single item that still exists; in the other cases the fields
    // hold placeholders.
    if (isEmptyView_ || currItems_.size() != 1 || facts_.isGone)
        return;
    const QString created = facts_.created, modified = facts_.modified;
    setDateTexts(*currItems_.front());
    // Signals only when a text really differs, so a resize that yields the same date forms causes
    // no redraw.
    if (created != facts_.created || modified != facts_.modified)
        emit datesChanged();
}

void QBZTResultDrawer::showExifItemInfo(QBZTFoundItem* item)
{
    const QString unknown = tr_(QStringLiteral("unknown"));
    // Tells a non-image apart from an image whose details are merely unknown.
    facts_.hasPhoto = item != nullptr;
    if (!item) {
        facts_.dateTaken = facts_.pixels = facts_.orientation = facts_.latitude = facts_.longitude =
            facts_.camera = unknown;
        return;
    }
    facts_.dateTaken = unknownIfEmpty(item->formattedDateTaken());
    facts_.pixels = QStringLiteral("(%1 x %2)").arg(item->width()).arg(item->height());
    facts_.orientation = unknownIfEmpty(item->orientation());
    facts_.latitude = unknownIfEmpty(item->formattedLatitude());
    facts_.longitude = unknownIfEmpty(item->formattedLongitude());
    facts_.camera = unknownIfEmpty(item->camera());
}

void QBZTResultDrawer::setTagInfo(QBZTFoundItem& item)
{
    // Stays set until initializeViews() clears it. previewForItem() reads it to decide whether
    // song details accompany the media preview.
    facts_.hasSong = true;
    facts_.songName = unknownIfEmpty(item.songName());
    facts_.artist = unknownIfEmpty(item.artist());
    facts_.album = unknownIfEmpty(item.album());
    facts_.genre = unknownIfEmpty(item.genre());
    facts_.cover = QBZTSongTagController::sharedControl().coverArtWithFSRef(
        item.storedRef(), QBFileKinds::isMP3File(item.type(), item.extension()));
}

void QBZTResultDrawer::setHeaderInfo(QBZTFoundItem& item)
{
    facts_.time = QBNumberUtilities::secondsToFormatString(item.duration());
    facts_.bitRate = QStringLiteral("%1 kbps").arg(item.bitRate());
}

// ---- Drawer ------------------------------------------------------------------------------------

void QBZTResultDrawer::setOpen(bool open)
{
    if (open_ == open)
        return;
    open_ = open;
    emit openChanged();
}

void QBZTResultDrawer::openDrawer()
{
    setOpen(true);
}

// Reads back what drawerWillResizeContents() stored: "{320, 480}" loses its braces, splits at the
// comma and gives 320 x 480. Fractions are dropped. A missing entry, a wrong number of parts, or a
// value that is zero, negative or not a number gives an invalid QSize.
QSize QBZTResultDrawer::drawerSize() const
{
    // "{w, h}" as text.
    QString t = drawerDict_.value(QStringLiteral("Drawer Size")).toString();
    t.remove(QLatin1Char('{')).remove(QLatin1Char('}'));
    const QStringList parts = t.split(QLatin1Char(','));
    if (parts.size() != 2)
        return {};
    bool okW = false, okH = false;
    const double w = parts[0].trimmed().toDouble(&okW);
    const double h = parts[1].trimmed().toDouble(&okH);
    if (!okW || !okH || w <= 0 || h <= 0)
        return {};
    return QSize(int(w), int(h));
}

void QBZTResultDrawer::toolBarInfoAction()
{
    // The toggle comes first because showExtraInfoForItem() builds a preview only while open_ is
    // true.
    setOpen(!open_);
    if (open_ && isShowPreview_ && !currItems_.empty())
        showExtraInfoForItem(FoundItemList(currItems_), {}, listDelegate_);
    drawerDict_.insert(QStringLiteral("Is Open"), open_);
    storeDrawerDict();
}

void QBZTResultDrawer::drawerWillResizeContents(const QSize& size)
{
    // The text form must stay in step with the parser in drawerSize().
    drawerDict_.insert(QStringLiteral("Drawer Size"), QStringLiteral("{%1, %2}").arg(size.width()).arg(size.height()));
    storeDrawerDict();
}

void QBZTResultDrawer::storeDrawerDict()
{
    resultprefs::setObject(drawerDict_, kDrawerSettings);
    resultprefs::save();
}

void QBZTResultDrawer::windowWillClose()
{
    stopSizeJob();
    initializeViews();
    // Changes the live state but not the stored "Is Open" value, so closing the window does not
    // count as the user closing the drawer.
    setOpen(false);
    NotificationCenter::distributed().removeObservers(this, kCheckPreviewNotification);
    quickLookShown_ = false;
    emit quickLookChanged();
}

// ---- Check boxes and sections ---------------------------------------------------------------

void QBZTResultDrawer::checksAction(int tag, bool on)
{
    // Tag 0 is the preview switch and tag 1 is auto play. The state travels as 1 or 0 because
    // checkPreviewDidTouched() compares it with 1.
    NotificationCenter::distributed().post(kCheckPreviewNotification, ids::kApplication,
                                           {{QStringLiteral("tag"), tag}, {QStringLiteral("state"), on ? 1 : 0}});
    if (tag == 1) {
        isAutoPlay_ = on;
        resultprefs::setObject(on, kAutoPlay);
    } else if (tag == 0) {
        isShowPreview_ = on;
        resultprefs::setObject(on, kShowPreview);
        // Turning previews on has to run the selection again, since nothing was built while they
        // were off.
        if (on && !currItems_.empty())
            showExtraInfoForItem(FoundItemList(currItems_), {}, listDelegate_);
    }
    resultprefs::save();
}

void QBZTResultDrawer::checkPreviewDidTouched(const QVariantMap& userInfo)
{
    // Takes over the flags alone; saving the preference and rebuilding the preview are left to
    // checksAction() in the drawer that was clicked. Both keys must be present, since a missing
    // one reads as 0.
    const bool on = userInfo.value(QStringLiteral("state")).toInt() == 1;
    const int tag = userInfo.value(QStringLiteral("tag")).toInt();
    if (tag == 0)
        isShowPreview_ = on;
    else if (tag == 1)
        isAutoPlay_ = on;
    emit checksChanged();
}

void QBZTResultDrawer::calcSizeAction(bool on)
{
    calcFoldSize_ = on;
    resultprefs::setObject(on, kCalcFolderSize);
    resultprefs::save();
    if (on && !currItems_.empty() && currItems_.front()->isPlainFolder()) {
        startCalcFolderSize(currItems_.front());
    } else {
        // A walk stopped before its end leaves no size: "-".
        const bool walking = isSearching();
        stopSizeJob();
        if (walking) {
            facts_.size = QStringLiteral("-");
            emit sizeTextChanged();
        }
    }
    emit checksChanged();
}

namespace {
// Holds the function in a local static, so it exists from the first use on. startCalcFolderSize()
// copies it for each job; setting another hook does not affect a walk already started.
std::function<void()>& folderWalkHook()
{
    static std::function<void()> hook;
    return hook;
}
} // namespace

void QBZTResultDrawer::setFolderWalkWillStart(std::function<void()> hook) { folderWalkHook() = std::move(hook); }

bool QBZTResultDrawer::sectionOpen(int tag) const
{
    const QString key = sectionKey(tag);
    // A section the user never touched has no stored value and counts as open.
    return key.isEmpty() || resultprefs::boolValue(key, true);
}

void QBZTResultDrawer::disclosureAction(int tag, bool open)
{
    const QString key = sectionKey(tag);
    if (key.isEmpty())
        return;
    resultprefs::setObject(open, key);
    resultprefs::save();
}

// ---- Renaming ------------------------------------------------------------------------------------

bool QBZTResultDrawer::renameAction(const QString& newName)
{
    if (currItems_.empty() || !listDelegate_)
        return false;
    const FoundItemPtr item = currItems_.front();
    // True can also mean that there was nothing to rename, as for a synced song; the list is
    // refreshed in that case as well.
    if (!renameFile(item, newName))
        return false;
    QBZTResultList* list = listDelegate_;
    if (list->view())
        list->view()->redisplay();
    list->performChangeSelectionWork();
    const QBZTSortDescriptors sort = list->view() ? list->view()->sortDescriptors() : QBZTSortDescriptors();
    // A new name can move the row only when the list is sorted by name first, so other sort orders
    // are left as they are.
    if (!sort.isEmpty() && sort.first().key == QLatin1String("Name"))
        list->startToSort({});
    return true;
}

// Returns an error key, or an empty string for a usable name. The limit of 255 counts encoded
// bytes, not characters: 128 letters of two bytes each make 256 and are refused. A slash is
// refused because it would turn the rename into a move.
QString QBZTResultDrawer::checkNewName(const QString& newName)
{
    const QByteArray bytes = encodePath(newName);
    if (newName.isEmpty() || newName == QLatin1String(".") || newName == QLatin1String("..")
        || newName.contains(QLatin1Char('/')) || newName.contains(QChar(0)) || bytes.contains('\0')
        || bytes.size() > 255)
        return QStringLiteral("BadFileNameErr");
    return {};
}

int QBZTResultDrawer::renameNoReplace(const QString& path, const QString& newName)
{
    // Returns 0 or an errno value. renameFile() maps EINVAL to the bad-name message.
    if (!checkNewName(newName).isEmpty())
        return EINVAL;
    // The target stays in the same folder: for "/a/b.txt" and "c.txt" it is "/a/c.txt".
    const QString folder = QFileInfo(path).path();
    const SystemPath from(path);
    const SystemPath to(folder + QLatin1Char('/') + newName);
    // A path that cannot be converted fails here, before the system call. EIO stands in when the
    // conversion left no error number, since 0 would mean success.
    if (from.status() != kNoErr)
        return from.errorNumber() ? from.errorNumber() : EIO;
    if (to.status() != kNoErr)
        return to.errorNumber() ? to.errorNumber() : EIO;
    // RENAME_NOREPLACE makes the kernel refuse an existing target with EEXIST. Test and rename are
    // one step, so a file created in between cannot be overwritten.
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    return errno;
}

bool QBZTResultDrawer::renameFile(const FoundItemPtr& item, const QString& newName)
{
    // Step 1: a synced song keeps its name.
    if (item->isSyncSong()) {
        emit beepRequested();
        return true;
    }
    // Step 2: no name, or the same name.
    if (newName.isEmpty() || newName == item->name()) {
        emit nameFieldReset(item->name());
        return false;
    }
    // Step 3: nothing on disk to rename.
    const FileRef ref = item->ref();
    if (ref.isNull())
        return true;
    // Step 4: a typed name is checked before it reaches the file system.
    const QString bad = checkNewName(newName);
    if (!bad.isEmpty()) {
        QBZTErrorDelegate::sharedControl().showError(bad, QString(), {newName});
        emit nameFieldReset(item->name());
        return false;
    }
    // Has to be asked before the rename, which itself alters the change time; afterwards the item
    // would look modified. The answer is handed to renewFoundFacts().
    const bool unchanged = item->isUnchangedSinceFound();
    const int err = renameNoReplace(ref.path, newName);
    if (err == 0) {
        // The item must point at the new path before its facts are renewed.
        item->setNewValues(FileRef::fromPath(QFileInfo(ref.path).path() + QLatin1Char('/') + newName));
        // The rename changed the item's change time, nothing else.
        item->renewFoundFacts(unchanged);
        return true;
    }
    // Step 5: errors leave the file and the field as they were.
    QString key;
    // A taken name and a malformed name have their own messages; other errors are looked up by
    // their status number.
    if (err == EEXIST || err == ENOTEMPTY)
        key = QStringLiteral("FileNameToSaveAlreadyExist");
    else if (err == EINVAL || err == ENAMETOOLONG)
        key = QStringLiteral("BadFileNameErr");
    else
        key = QString::number(statusFromErrno(err));
    QBZTErrorDelegate::sharedControl().showError(key, QString(), {newName});
    emit nameFieldReset(item->name());
    return false;
}

// ---- Folder sizes ------------------------------------------------------------------------------

QString QBZTResultDrawer::cacheKey(const QBZTFoundItem& item)
{
    // Joins device, inode and path, such as "2049:131:/home/docs". Another folder put at the same
    // path has a different inode and so does not inherit the old count.
    const FileRef r = item.storedRef();
    return QStringLiteral("%1:%2:").arg(r.device).arg(r.inode) + r.path;
}

QVariantMap QBZTResultDrawer::folderSizeEntry(const FoundItemPtr& item) const
{
    // The walking thread inserts under the same lock. The entry is returned by value, so the
    // caller can use it after the lock is released.
    QMutexLocker l(&cache_->lock);
    return cache_->dict.value(cacheKey(*item));
}

bool QBZTResultDrawer::isSearching() const
{
    return job_ && job_->running.load();
}

void QBZTResultDrawer::showSizeEntry(const QVariantMap& entry)
{
    if (entry.isEmpty()) {
        facts_.size = QStringLiteral("-");
    } else {
        // Folders and files are added up: 3 folders and 12 files show as 15 items.
        const qint64 count = entry.value(QStringLiteral("folders")).toLongLong()
                             + entry.value(QStringLiteral("files")).toLongLong();
        // Fill the two holes in order.
        QString format = tr_(QStringLiteral("%@ - %@ items"));
        const int first = format.indexOf(QStringLiteral("%@"));
        if (first >= 0)
            format.replace(first, 2, sizeText(entry.value(QStringLiteral("size")).toULongLong()));
        // The first hole is filled by now, so this finds the second one. The size goes in before
        // the count, and a translation has to keep that order.
        const int second = format.indexOf(QStringLiteral("%@"), first < 0 ? 0 : first);
        if (second >= 0)
            format.replace(second, 2, QBNumberUtilities::sharedControl().numberToFormatString(double(count)));
        facts_.size = format;
    }
    emit sizeTextChanged();
}

void QBZTResultDrawer::startCalcFolderSize(const FoundItemPtr& item)
{
    // Sources are tried from cheap to costly: the size stored with the item, then a cached count,
    // then a new walk. A stored 0 means that no size is known yet.
    if (item->storedSize() != 0) {
        facts_.size = sizeText(item->storedSize());
        emit sizeTextChanged();
        return;
    }
    const QVariantMap cached = folderSizeEntry(item);
    if (!cached.isEmpty()) {   // shown at once
        showSizeEntry(cached);
        return;
    }
    stopSizeJob();
    auto job = std::make_shared<SizeJob>();
    // stopSizeJob() has already raised the counter once, so with newest at 7 the stop makes it 8
    // and this job gets 9. An earlier job's token can't match again.
    job->token = ++cache_->newest;
    job_ = job;
    startTimeMs_ = QDateTime::currentMSecsSinceEpoch();
    spinningAlreadyShown_ = false;
    // The field stays blank at first; updateProgressStatus() puts a message there if the walk
    // takes long.
    facts_.size.clear();
    progressTimer_.start();
    // The thread must not capture the raw pointer, since the drawer can be destroyed during the
    // walk. Everything else it needs is copied or shared.
    QPointer<QBZTResultDrawer> self(this);
    const FileRef ref = item->storedRef();
    const QString key = cacheKey(*item);
    std::shared_ptr<SizeCache> cache = cache_;
    std::function<void()> hook = folderWalkHook();
    std::thread([self, job, ref, key, item, cache, hook] {
        if (hook)
            hook();
        ItemCountInfo counts;
        // The walk polls the stop flag through this function, so a stop takes effect at its next
        // poll, not at once.
        const ItemSizeInfo info = QBFolderSize::iterateFolderForSize(
            ref, [job] { return job->stopped.load(); }, &counts, true);
        bool stored = false;
        // A stopped walk holds a partial count, which must not enter the cache, where it would
        // later pass for the full size. The test is repeated under the lock because a stop can
        // arrive while waiting for it.
        if (!job->stopped.load()) {
            QMutexLocker l(&cache->lock);
            // Only the newest job writes.
            if (!job->stopped.load() && cache->newest.load() == job->token) {
                cache->dict.insert(key, {{QStringLiteral("size"), QVariant::fromValue<quint64>(info.dataForkBytes + info.resourceForkBytes)},
                                              {QStringLiteral("folders"), qint64(counts.folders)},
                                              {QStringLiteral("files"), qint64(counts.files)}});
                stored = true;
            }
        }
        // Cleared after the cache write and before the call is queued, so whoever sees the job as
        // finished can already find its entry.
        job->running = false;
        // Drawer members are touched in the application object's thread, not in this one, so the
        // result is posted there. self is tested on arrival, and the captured item keeps the found
        // item alive until then.
        QMetaObject::invokeMethod(
            qApp, [self, job, item, stored] {
                if (self)
                    self->finishSizeJob(job->token, item, stored);
            },
            Qt::QueuedConnection);
    }).detach();
}

void QBZTResultDrawer::finishSizeJob(quint64 token, const FoundItemPtr& item, bool stored)
{
    if (token != cache_->newest.load() || !job_ || job_->token != token)
        return;   // an older job: the field belongs to a newer selection
    progressTimer_.stop();
    spinning_ = false;
    // With nothing stored, the empty entry makes the field show "-".
    showSizeEntry(stored ? folderSizeEntry(item) : QVariantMap());
}

void QBZTResultDrawer::stopSizeJob()
{
    // Raises the flag and lets go of the job without waiting; the thread keeps its own reference.
    if (job_) {
        job_->stopped = true;
        job_.reset();
    }
    // Raised even when there is no job, so a finish call still in the queue is recognised as
    // stale.
    ++cache_->newest;
    progressTimer_.stop();
    // The signal lets the view drop its busy state. The size text itself is not changed here;
    // callers set the next one.
    if (spinning_) {
        spinning_ = false;
        emit sizeTextChanged();
    }
}

void QBZTResultDrawer::updateProgressStatus()
{
    // Lets the timer end itself when the walk is over but finishSizeJob() has not run yet.
    if (!job_ || !job_->running.load()) {
        progressTimer_.stop();
        return;
    }
    const qint64 elapsed = QDateTime::currentMSecsSinceEpoch() - startTimeMs_;
    // Shows the message once per walk and not before half a second, so quick folders go straight
    // from blank to their size without flicker.
    if (!spinningAlreadyShown_ && elapsed >= 500) {
        spinningAlreadyShown_ = true;
        spinning_ = true;
        facts_.size = tr_(QStringLiteral("gathering data"));
        emit sizeTextChanged();
    }
}

// ---- Previews ----------------------------------------------------------------------------------

quint64 QBZTResultDrawer::previewLimit()
{
    // The preference is multiplied by the divider twice: a divider of 1000 and a setting of 5 give
    // 5,000,000 bytes. A negative setting counts as 0, a limit that each item reaches.
    const quint64 d = quint64(SizeDivider());
    const qint64 n = resultprefs::integerValue(QStringLiteral("Max size to preview"), 5);
    return d * d * quint64(qMax<qint64>(0, n));
}

// True means that the size limit applies. Folders, aliases, applications, fonts, disk images and
// media are exempt, and an item without a stored path counts as not being media.
bool QBZTResultDrawer::isNotRightItem(QBZTFoundItem& item)
{
    if (item.isDirectory() || item.isAlias() || item.isApplication() || item.isFont())
        return false;
    if (item.extension().compare(QLatin1String("dmg"), Qt::CaseInsensitive) == 0)
        return false;
    const QString p = item.storedRef().path;
    return !(!p.isEmpty() && isMediaPath(p));
}

void QBZTResultDrawer::initializeViews()
{
    preview_ = {};
    // Without this, the next media item could be shown with the song details of the last one.
    facts_.hasSong = false;
}

void QBZTResultDrawer::runPreviewDecision(const FoundItemPtr& item)
{
    if (showAnyway_) {
        preview_ = previewForItem(*item);
        return;
    }
    const quint64 limit = previewLimit();
    // An item of exactly the limit's size is already asked about. The size is compared first, so
    // the type lookup is skipped for small items.
    if (item->noFolderSize() >= limit && isNotRightItem(*item)) {
        QString text = tr_(QStringLiteral("Max_Size_Preview_Reached"));
        // A translation without a hole could not name the limit, so the English sentence replaces
        // it.
        if (!text.contains(QLatin1String("%@")))
            text = QStringLiteral("This item is larger than %@. Preview it anyway?");
        preview_ = {};
        preview_.kind = QBZTPreviewState::Kind::Anyway;
        preview_.anywayText = text.replace(QStringLiteral("%@"),
                                           QBNumberUtilities::sharedControl().sizeToFormatString(limit, 4, false));
        return;
    }
    preview_ = previewForItem(*item);
}

void QBZTResultDrawer::anywayAction()
{
    // Runs the whole selection path again with the limit lifted. The flag is cleared at the end of
    // that pass.
    showAnyway_ = true;
    showExtraInfoForItem(FoundItemList(currItems_), {}, listDelegate_);
}

QString QBZTResultDrawer::plainTextOfFile(const QString& path, quint64 maxBytes, bool* cut)
{
    if (cut)
        *cut = false;
    QFile f;
    // A null string means that the file could not be read. An empty file must give an empty but
    // non-null string, because previewForItem() tests isNull() to choose between a text preview
    // and the next rule.
    if (!openForReading(f, path))
        return {};
    const qint64 wanted = qint64(qMin<quint64>(maxBytes, kTextPreviewCap));
    const QByteArray bytes = f.read(wanted);
    if (bytes.isNull() && f.error() != QFileDevice::NoError)
        return {};
    // One byte more shows whether the file goes on: with a limit of 100, a file of 100 bytes is
    // complete and one of 101 is cut.
    if (cut && bytes.size() == wanted)
        *cut = !f.read(1).isEmpty();
    // The decoder keeps state, so a character split by the read limit is held back at the end
    // instead of appearing as a replacement mark.
    QStringDecoder dec(QStringDecoder::Utf8);
    QString text = dec.decode(bytes);
    return text.isNull() ? QString(QLatin1String("")) : text;
}

namespace {

// The full name of a font face (name 4 of its "name" table), in the Unicode
// records of the Windows or Unicode platforms; empty when it has none.
QString fullFaceName(const QByteArray& table)
{
    // Reads a big-endian 16-bit number, so the bytes 1 and 2 give 258. Past the end it gives -1,
    // which the tests below reject, so a truncated table cannot cause a read out of bounds.
    const auto u16 = [&](qsizetype at) -> int {
        return at + 2 <= table.size() ? (quint8(table[at]) << 8) | quint8(table[at + 1]) : -1;
    };
    const int count = u16(2);
    const int strings = u16(4);
    if (count < 0 || strings < 0)
        return {};
    for (int i = 0; i < count; ++i) {
        // Records of 12 bytes follow a header of 6, so record 2 starts at byte 30.
        const qsizetype record = 6 + qsizetype(i) * 12;
        const int platform = u16(record), nameId = u16(record + 6), length = u16(record + 8),
                  offset = u16(record + 10);
        if (nameId != 4 || (platform != 0 && platform != 3) || length <= 0 || offset < 0)
            continue;
        // Offsets count from the start of the string area, not of the table. A string reaching
        // past the table's end is skipped.
        const qsizetype start = qsizetype(strings) + offset;
        if (start + length > table.size())
            continue;
        QString name;
        // Takes two bytes at a time as one UTF-16 unit; an odd last byte is left out.
        for (qsizetype k = start; k + 1 < start + length; k += 2)
            name += QChar(char16_t((quint8(table[k]) << 8) | quint8(table[k + 1])));
        // The first name that isn't blank wins, whatever its language.
        if (!name.trimmed().isEmpty())
            return name.trimmed();
    }
    return {};
}

} // namespace

QList<QBZTFontSampleBlock> QBZTResultDrawer::fontPreviewWithPath(const QString& path)
{
    QList<QBZTFontSampleBlock> blocks;
    // The reference is the font's id plus one, so 0 can mean "not loaded" while id 0 stays usable;
    // hence the minus one below.
    const quint64 ref = FontRefFromFSRef(path);
    if (ref == 0)
        return blocks;
    const QStringList families = QFontDatabase::applicationFontFamilies(int(ref - 1));
    // The face the file holds: drawn in its own style (a bold or oblique file
    // is not shown in its family's regular face) and titled by its full name.
    const QRawFont face(path, 24);
    const QString style = face.isValid() ? face.styleName() : QString();
    const QString fullName = face.isValid() ? fullFaceName(face.fontTable("name")) : QString();
    QString upper;
    for (char c = 'A'; c <= 'Z'; ++c)
        upper += QLatin1Char(c);
    for (const QString& family : families) {
        QBZTFontSampleBlock b;
        b.family = family;
        b.styleName = style;
        // Falls back from the full name to family plus style, so "Foo" and "Bold" become "Foo
        // Bold", and to the family alone when the style is unknown.
        b.displayName = !fullName.isEmpty() ? fullName
                        : style.isEmpty()   ? family
                                            : family + QLatin1Char(' ') + style;
        // Its name, then the capitals, the small letters and the digits.
        b.lines = {b.displayName, upper, QStringLiteral("abcdefghijklmnopqrstuvwxyz"), QStringLiteral("0123456789")};
        blocks.append(b);
    }
    return blocks;
}

QBZTPreviewState QBZTResultDrawer::previewForItem(QBZTFoundItem& item)
{
    // The rules run in order and the first that yields something returns. A rule that matches but
    // can't read the file falls through to the next, ending at the icon.
    QBZTPreviewState st;
    // Rule 1: no file, no preview.
    const QString p = item.path();
    if (p.isEmpty() || FileRef::fromPath(p).isNull())
        return st;
    // Fills st itself and not just a copy; the media rule uses that to get the picture and then
    // changes the kind.
    const auto icon = [&] {
        st.kind = QBZTPreviewState::Kind::Icon;
        st.image = QBDocumentKinds::iconOfItem(p, item.storedRef(), QSize(512, 512));
        return st;
    };
    // Rule 2: a plain folder or an alias.
    if (item.isPlainFolder() || item.isAlias())
        return icon();
    // Rule 3: a font sample.
    if (item.isFont()) {
        st.fontBlocks = fontPreviewWithPath(p);
        if (!st.fontBlocks.isEmpty()) {
            st.kind = QBZTPreviewState::Kind::Font;
            return st;
        }
    }
    // Rule 4: a text, always as plain text, read up to the limit.
    if (item.isText()) {
        // Read up to the limit (a text asked for anyway too); a longer one
        // says where it was cut.
        bool cut = false;
        // The smaller of the user's limit and the fixed cap. With a limit of 0 it still asks for
        // one byte.
        const quint64 most = qMin<quint64>(qMax<quint64>(previewLimit(), 1), kTextPreviewCap);
        st.text = plainTextOfFile(p, most, &cut);
        if (!st.text.isNull() && cut) {
            QString note = tr_(QStringLiteral("Preview_Text_Cut"));
            if (!note.contains(QLatin1String("%@")))
                note = QStringLiteral("The preview shows the first %@ of this text.");
            st.textNote = note.replace(QStringLiteral("%@"),
                                       QBNumberUtilities::sharedControl().sizeToFormatString(most, 4, false));
        }
        if (!st.text.isNull()) {
            st.kind = QBZTPreviewState::Kind::Text;
            return st;
        }
    }
    // Rule 5: an image, read at the drawer's preview size.
    if (!item.isDirectory()) {
        QFile f;
        if (openForReading(f, p)) {
            // The reader gets the open file and no name, so the format is recognised from the
            // content and a wrong extension does no harm.
            QImageReader reader(&f);
            if (reader.canRead()) {
                QSize s = reader.size();
                if (s.isValid() && (s.width() > 512 || s.height() > 512)) {
                    // Shrinks to fit and never enlarges: 4000 x 3000 becomes 512 x 384. The size
                    // has to be set before read().
                    s.scale(512, 512, Qt::KeepAspectRatio);
                    reader.setScaledSize(s);
                }
                const QImage img = reader.read();
                // A damaged image passes canRead() but fails here, and goes on to the later rules.
                if (!img.isNull()) {
                    st.kind = QBZTPreviewState::Kind::Image;
                    st.image = img;
                    return st;
                }
            }
        }
    }
    // Rules 6 and 7: sounds and movies. A System 7 sound ('sfil') shows the
    // icon. Without a media backend the facts and the icon stand in.
    if (item.type() != 0x7366696C && isMediaPath(p)) {
        const QString m = mimeNameOf(p);
        // Tags and header data are read for these three types; other media are shown without song
        // details.
        if (m == QLatin1String("audio/mpeg") || m == QLatin1String("audio/aac") || m == QLatin1String("audio/mp4")) {
            setTagInfo(item);
            setHeaderInfo(item);
            st.showSongInfo = true;
        }
        // The view plays it when a media backend reads it, else shows the icon.
        icon();
        // Must follow icon(), which sets the kind to Icon.
        st.kind = QBZTPreviewState::Kind::Media;
        st.mediaPath = p;
        st.showSongInfo = facts_.hasSong;
        return st;
    }
    // Rule 8: the icon.
    return icon();
}

// ---- Quick Look -----------------------------------------------------------------------------------

void QBZTResultDrawer::quickLookAction()
{
    if (quickLookShown_) {
        // Clearing the active flag marks a deliberate close, so windowDidBecomeKey() will not
        // bring the panel back.
        quickLookShown_ = false;
        SetQuickLookIsActive(false);
    } else {
        quickLookShown_ = true;
        SetQuickLookIsActive(true);
        SetQuickLookIsAsleep(false);
    }
    emit quickLookChanged();
}

void QBZTResultDrawer::setIndexOfCurrentURL(int index)
{
    // Clamped to the selection: with 3 items, 7 becomes 2, and with none the result is 0.
    indexOfCurrentURL_ = qBound(0, index, qMax(0, int(currItems_.size()) - 1));
    emit quickLookChanged();
}

FoundItemPtr QBZTResultDrawer::previewItemAtIndex(int index)
{
    // An index outside the selection gives null and leaves the current position alone. A valid one
    // also becomes the current position, without a signal.
    if (index < 0 || index >= int(currItems_.size()))
        return {};
    indexOfCurrentURL_ = index;
    return currItems_[size_t(index)];
}

void QBZTResultDrawer::applicationDidDeactivate()
{
    if (!quickLookShown_)
        return;
    // Hides the panel but leaves the active flag set. Active and asleep together are what
    // windowDidBecomeKey() looks for to show it again.
    SetQuickLookIsAsleep(true);
    quickLookShown_ = false;
    emit quickLookChanged();
}

void QBZTResultDrawer::windowDidBecomeKey()
{
    if (quickLookShown_ || !QuickLookIsActive() || !QuickLookIsAsleep())
        return;
    SetQuickLookIsAsleep(false);
    quickLookShown_ = true;
    emit quickLookChanged();
}

} // namespace ferrow
