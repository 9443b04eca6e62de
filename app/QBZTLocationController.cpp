/*
 * Runs one row of the locations list: it builds the row's view from an info dictionary, keeps the
 * paths excluded from its search and fills the browser tree under it. The view is created first,
 * because the set-up writes to it without a check. Changes to excludedItems_ are followed by
 * afterExclusionsChanged(), which refreshes the popup and, while a tree exists, rebuilds it.
 * Opening the triangle calls reloadList(), which lists a folder at once or waits for a smart
 * folder's query; the end of the closing animation drops the tree.
 */
#include "app/QBZTLocationController.h"

#include "app/QBZTScanListCntrl.h"
#include "app/QBZTScanLocation.h"
#include "engine/LocationEntry.h"
#include "foundation/QBFilesUtilities.h"
#include "foundation/QBNumberUtilities.h"
#include "foundation/QBVolumeUtilities.h"
#include "platform/PathBytes.h"
#include "actions/AESendEvent.h"
#include "engine/QBMDQuery.h"
#include "foundation/GlobalState.h"
#include "foundation/QBZTPreferences.h"
#include "platform/Identifiers.h"
#include "platform/NotificationCenter.h"
#include "platform/ObjectRegistry.h"
#include "platform/StandardPaths.h"
#include "platform/StringTable.h"

#include <QFileInfo>
#include <QUrl>

#include "platform/Plist.h"
#include "app/QBZTLocationFileSystem.h"

#include <algorithm>

#include <sys/stat.h>

namespace ferrow {

namespace {

// Looks at the link itself, so a symbolic link with a missing target still counts as existing.
bool existsNoFollow(const QString& path)
{
    SystemPath sp(path);
    struct stat st {};
    return ::lstat(sp.c_str(), &st) == 0;
}

// Follows links, so a symbolic link to a folder counts as a folder; a failed stat() counts as
// none.
bool isFolder(const QString& path)
{
    SystemPath sp(path);
    struct stat st {};
    return ::stat(sp.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

} // namespace

QString AbsoluteLocationPath(const QString& path)
{
    return QBFilesUtilities::sharedControl().setAbsolutePath(paths::expandTilde(path));
}

QBZTLocationController::QBZTLocationController(QBZTScanListCntrl* delegate, QObject* parent)
    : LocationRowController(parent), delegate_(delegate)
{
}

QBZTLocationController::~QBZTLocationController()
{
    ++queryGeneration_;
    NotificationCenter::local().removeObservers(this);
}

QBZTLocationController* QBZTLocationController::initWithDict(const QVariantMap& info, QBZTScanListCntrl* delegate,
                                                             QObject* parent)
{
    if (info.isEmpty() || info.value(QStringLiteral("path")).toString().isEmpty())
        return nullptr;
    auto* c = new QBZTLocationController(delegate, parent);
    if (!c->ScanLocation()) {
        delete c;
        return nullptr;
    }
    c->setUpWithInfo(info);
    return c;
}

bool QBZTLocationController::ScanLocation()
{
    locationView_ = new QBZTScanLocation(this);
    locationView_->setObjectName(QStringLiteral("scanLocation"));
    locationView_->awakeFromNib();
    // Closing has no such link: the tree stays until boxAnimationDidEnd(), so the rows remain
    // while the box shrinks.
    connect(locationView_, &QBZTScanLocation::triangleDidOpen, this, &QBZTLocationController::triangleDidOpen);
    return true;
}

void QBZTLocationController::setUpWithInfo(const QVariantMap& info)
{
    const QString expanded = paths::expandTilde(info.value(QStringLiteral("path")).toString());
    path_ = QBFilesUtilities::sharedControl().setAbsolutePath(expanded);
    // The system items of a location are looked for under its own path.
    falsePath_ = path_;
    name_ = info.value(QStringLiteral("name")).toString();
    isSmartFolder_ = info.value(QStringLiteral("isSmartFolder")).toBool();
    // A name "Reports.savedSearch" becomes "Reports". One that is only the extension becomes empty
    // and gets the file name below.
    if (isSmartFolder_ && name_.endsWith(QStringLiteral(".savedSearch"), Qt::CaseInsensitive))
        name_.chop(int(QStringLiteral(".savedSearch").size()));
    // QFileInfo gives no file name for "/" or a path ending in a slash; the whole path serves
    // then.
    if (name_.isEmpty())
        name_ = displayFileName(QFileInfo(path_).fileName().isEmpty() ? path_ : QFileInfo(path_).fileName());
    isDisk_ = info.value(QStringLiteral("isDisk")).toBool();
    isLocked_ = info.value(QStringLiteral("isLocked")).toBool();
    filesCount_ = info.value(QStringLiteral("filesCount")).toUInt();
    foldersCount_ = info.value(QStringLiteral("foldersCount")).toUInt();
    totSize_ = info.value(QStringLiteral("totSize")).toULongLong();
    totFreeSize_ = info.value(QStringLiteral("freeSize")).toULongLong();
    decideSystemItems();

    QBZTScanLocation* v = locationView_;
    v->setIsDisk(isDisk_);
    v->isSmartFolder(isSmartFolder_);
    v->setName(name_);
    v->setPath(path_);
    v->setIsLocked(isLocked_);
    if (isDisk_) {
        const QBNumberUtilities& n = QBNumberUtilities::sharedControl();
        // Whatever the Size Scale: up to terabytes, two decimals.
        v->setVolumeTexts(n.sizeToFormatString(totSize_, 4, true), n.sizeToFormatString(totFreeSize_, 4, true));
    }
    v->setLocCheck(false);
    v->setBoxHeight(kBoxHeight);
    // Small rows from the start when the preference asks for them.
    if (QBZTPreferences* prefs = GetGlobalPrefs(); prefs && prefs->boolForKey(QStringLiteral("Location Size")))
        changeViewInSmallSize(true, false);
}

// A location holds system items when it holds a folder "System", or both
// "usr" and "etc" (the root of a Linux system).
void QBZTLocationController::decideSystemItems()
{
    // Keeps the root from becoming "//usr": "/" gives "/usr", and "/mnt/disk" gives
    // "/mnt/disk/usr".
    const QString base = path_.endsWith(QLatin1Char('/')) ? path_ : path_ + QLatin1Char('/');
    const bool macSystem = isFolder(base + QStringLiteral("System"));
    const bool linuxRoot = isFolder(base + QStringLiteral("usr")) && isFolder(base + QStringLiteral("etc"));
    hasSystemItems_ = !isSmartFolder_ && (macSystem || linuxRoot);
    if (!hasSystemItems_)
        return;
    invisibleSystemItems_ = QBVolumeUtilities::invisibleSystemItems() + QBVolumeUtilities::linuxSystemItems();
    invisibleSystemItems_.removeDuplicates();
    // On a Linux system "home" holds the users' own folders: never a
    // system item there.
    if (linuxRoot && !macSystem)
        invisibleSystemItems_.removeAll(QStringLiteral("home"));
    visibleSystemItems_ = QBVolumeUtilities::visibleSystemItems();
}

QBZTScanListSuperview* QBZTLocationController::locationView() const { return locationView_; }
QBZTScanListCntrl* QBZTLocationController::delegate() const { return delegate_.data(); }

QVariantMap QBZTLocationController::locationToSearch(bool)
{
    if (!locationView_->locCheck())
        return {};
    LocationEntry e;
    e.path = path_;
    e.name = name_;
    e.isLocked = isLocked_;
    e.totSize = isSmartFolder_ ? 0 : qint64(totSize_);
    e.freeSize = isSmartFolder_ ? 0 : qint64(totFreeSize_);
    e.excluded = excludedItems_;
    e.isDisk = isDisk_;
    e.isSmartFolder = isSmartFolder_;
    QVariantMap m = e.toMap();
    // Added by hand after toMap(), under the key setLocation() reads the priority from.
    m.insert(QStringLiteral("priority"), int(locationView_->priorityValue()));
    return m;
}

void QBZTLocationController::setTriangleEnabled(bool on) { locationView_->setTriangleEnabled(on); }
bool QBZTLocationController::isSelected() const { return locationView_->isSelected(); }
void QBZTLocationController::setIsSelected(bool on) { locationView_->setIsSelected(on); }

// Answers the height the row should have: a closed height of 40 with an open box of 200 makes 240.
// With animate set the frame is left alone, and the caller gets the height to animate to.
int QBZTLocationController::changeViewInSmallSize(bool small, bool animate)
{
    locationView_->setIsSmall(small);
    const int h = locationView_->closedHeight() + (locationView_->triangleOpen() ? locationView_->boxHeight() : 0);
    if (!animate) {
        // At once: the row takes its new height.
        locationView_->setFrameSize(QSize(locationView_->frame().width(), h));
        setOldMasks();
    }
    return h;
}

void QBZTLocationController::setLocation(const QVariantMap& entry, bool excludeSystemItems)
{
    // 1. The system items.
    if (excludeSystemItems && excludeSystemCheckEnabled())
        setExcludeSysItems();
    // 2. The row is ticked.
    locationView_->setLocCheck(true);
    // 3. Its priority.
    if (entry.contains(QStringLiteral("priority")))
        if (QBZTPriorityView* pv = locationView_->priorityView())
            pv->setValue(entry.value(QStringLiteral("priority")).toInt());
    // 4, 5. The exclusions.
    if (!entry.contains(QStringLiteral("excluded")) && !excludeSystemItems)
        return;
    QStringList stored;
    for (const QVariant& v : entry.value(QStringLiteral("excluded")).toList())
        stored << v.toString();
    // Alone, the stored list replaces the current one as it stands. Beside the system items it is
    // merged, so the paths added in step 1 survive, and stored paths that are missing from the
    // disk or already listed are skipped.
    if (!excludeSystemItems)
        excludedItems_ = stored;
    else
        excludePathsFromArray(stored);
    // 6.
    afterExclusionsChanged();
}

void QBZTLocationController::setLocationCheckValue(bool on, bool needsUpdate)
{
    locationView_->setLocCheck(on);
    if (!on) {
        // Unticking forgets the exclusions and the system check with them; ticking again starts
        // from an empty list.
        excludedItems_.clear();
        excludeSystemCheck_ = false;
        afterExclusionsChanged();
    }
    if (needsUpdate)
        locationView_->checkAction();
}

// The tilde is expanded before both tests, so "~/Music" and its full form count as one path. The
// refresh is left to the caller, which can then make several changes first.
void QBZTLocationController::excludePathsFromArray(const QStringList& paths)
{
    for (const QString& p : paths) {
        const QString expanded = paths::expandTilde(p);
        if (existsNoFollow(expanded) && !excludedItems_.contains(expanded))
            excludedItems_.append(expanded);
    }
}

void QBZTLocationController::setExcludeSysItems()
{
    addSystemItems(true);
    excludeSystemCheck_ = true;
}

void QBZTLocationController::addSystemItems(bool add)
{
    if (!hasSystemItems_)
        return;
    const QString base = falsePath_.endsWith(QLatin1Char('/')) ? falsePath_ : falsePath_ + QLatin1Char('/');
    // Removal goes by path alone: excludedItems_ does not record who added a path, so a system
    // folder excluded by hand goes as well when the check is cleared.
    auto apply = [&](const QStringList& names, bool catalogCheck) {
        for (const QString& n : names) {
            const QString p = base + n;
            if (!existsNoFollow(p))
                continue;
            if (add) {
                if (excludedItems_.contains(p))
                    continue;
                // An invisible item must also resolve to a file reference before it is added;
                // visible ones only have to exist. A failure skips that item, and the rest go on.
                if (catalogCheck) {
                    OSErr err = kNoErr;
                    QBFilesUtilities::sharedControl().fsRefFromPath(p, &err);
                    if (err != kNoErr)
                        continue;
                }
                excludedItems_.append(p);
            } else {
                excludedItems_.removeAll(p);
            }
        }
    };
    apply(invisibleSystemItems_, true);
    apply(visibleSystemItems_, false);
}

// Tag 2 adds or removes the system items, tag 1 shows or hides invisible ones in the browser. A
// location without system items ignores tag 2 and skips the refresh.
void QBZTLocationController::checksAction(int tag, bool on)
{
    if (tag == 2) {
        if (!hasSystemItems_)
            return;
        addSystemItems(on);
        excludeSystemCheck_ = on;
    } else if (tag == 1) {
        showInvisiblesCheck_ = on;
    }
    afterExclusionsChanged();
}

void QBZTLocationController::afterExclusionsChanged(bool rebuildBrowser)
{
    locationView_->adjustPopupView();
    emit exclusionsChanged();
    if (rebuildBrowser && rootItem_)
        reloadList();
}

void QBZTLocationController::postProgress(bool start)
{
    NotificationCenter::local().post(QStringLiteral("progressForGenericJob"), locationView_->windowIdString(),
                                     {{QStringLiteral("start"), start}});
}

void QBZTLocationController::reloadList()
{
    if (isSmartFolder_) {
        startSmartFolderQuery();
        return;
    }
    // The signal goes out before rootItem_ is replaced, because the old nodes die with it;
    // browserDidReset() follows once the new root is ready.
    emit browserWillReset();
    QBZTLocationFileSystem data;
    data.name = name_;
    data.path = path_;
    data.isFolder = true;
    rootItem_ = std::make_unique<QBZTLocationTreeNode>(data, nullptr);
    rootItem_->numberOfChildren(excludedItems_, showInvisiblesCheck_);
    postProgress(false);
    emit browserDidReset();
}

// A smart folder's items come from its query, on the query's thread; the
// result is taken on the main thread, and only from the latest query.
void QBZTLocationController::startSmartFolderQuery()
{
    // Each start outdates the ones before: with queries 1 and 2 running, a result tagged 1 finds
    // the counter at 2 and is dropped. Closing the triangle counts up too, so a late result cannot
    // refill a closed row.
    const quint64 generation = ++queryGeneration_;
    QPointer<QBZTLocationController> self(this);
    auto take = [self, generation](const QVariantList& results) {
        QMetaObject::invokeMethod(
            self.data(),
            [self, generation, results] {
                // Tested when the queued call runs, not when it is queued, since the row can go or
                // ask again in between.
                if (!self || self->queryGeneration_ != generation)
                    return;
                emit self->browserWillReset();
                QBZTLocationFileSystem data;
                data.name = self->name_;
                data.path = self->path_;
                data.isFolder = false;
                self->rootItem_ = std::make_unique<QBZTLocationTreeNode>(data, nullptr);
                for (const QVariant& v : results)
                    self->rootItem_->appendItem(v.toString());
                NotificationCenter::local().post(QStringLiteral("updateQueryResult"), ObjectRegistry::idString(self),
                                                 {{QStringLiteral("root"), ObjectRegistry::idOf(self)}});
                self->postProgress(false);
                emit self->browserDidReset();
            },
            Qt::QueuedConnection);
    };
    QBMDQuery::Delegate d;
    // Updates and the final answer share one function, so each result list rebuilds the tree from
    // scratch rather than adding to it.
    d.updateData = take;
    d.queryDone = take;
    // A failure counts as an empty result: the tree is emptied and the progress still ends.
    d.queryFailed = [take](const QString&, QBMDQuery*) { take({}); };
    QBMDQuery::sharedControl().queryWithSmartFolderPath(path_, d);
}

void QBZTLocationController::triangleDidOpen()
{
    // Must come before reloadList(): a plain folder is listed within that call, which posts the
    // end of the progress before it returns.
    postProgress(true);
    reloadList();
}

void QBZTLocationController::triangleDidClose()
{
    emit browserWillReset();
    rootItem_.reset();
    ++queryGeneration_;
    emit browserDidReset();
}

void QBZTLocationController::boxAnimationDidEnd()
{
    // The end of an opening animation, or a close undone meanwhile, leaves the tree alone.
    if (locationView_->triangleOpen())
        return;
    NotificationCenter::local().post(QStringLiteral("TriangleDidCloseNotification"),
                                     ObjectRegistry::idString(locationView_));
    triangleDidClose();
}

void QBZTLocationController::outlineViewItemDidCollapse(QBZTLocationTreeNode* node)
{
    if (node)
        node->removeAllChildren();
}

bool QBZTLocationController::itemIsExcluded(const QString& path) const
{
    return PathOrParentIsExcluded(path, excludedItems_);
}

void QBZTLocationController::excludeNode(QBZTLocationTreeNode* node)
{
    // The root stands for the location itself and has no parent, so it cannot be excluded this
    // way.
    if (!node || !node->nodeParent())
        return;
    const QString p = node->nodeData().path;
    if (!excludedItems_.contains(p))
        excludedItems_.append(p);
    QBZTLocationTreeNode* parent = node->nodeParent();
    // The index is taken while the node is still a child, and the browser hears of the removal
    // before and after it so its rows stay in step.
    emit nodeWillBeRemoved(parent, parent->indexOfChild(node));
    parent->removeChild(node);
    emit nodeRemoved();
    // The node is already gone from the tree, so a rebuild is not needed and would replace the
    // nodes the browser has open.
    afterExclusionsChanged(false);
}

void QBZTLocationController::contextualMenuAction(int tag)
{
    if (tag == 1) {
        AESendEvent().aeSendRevealRequestForPath(path_);
    } else if (tag == 2) {
        locationView_->setIsSelected(true);
        QStringList removed;
        if (delegate_)
            removed = delegate_->removeLocationItems(true);
        NotificationCenter::distributed().post(QStringLiteral("removeLocationItemsNotification"), ids::kApplication,
                                               {{QStringLiteral("pathsArray"), removed}});
    }
}

void QBZTLocationController::listContextualMenuAction(int tag, const QStringList& paths)
{
    if (paths.isEmpty())
        return;
    switch (tag) {
    case 2:
        NotificationCenter::distributed().post(QStringLiteral("addNewLocationItems"), ids::kApplication,
                                               {{QStringLiteral("itemsArray"), paths}});
        break;
    case 3:
        // validateBrowserMenuItem() allows this tag for a single row, so the first path is the
        // whole choice.
        AESendEvent().aeSendRevealRequestForPath(paths.first());
        break;
    case 4:
        AESendEvent().finderLaunchItems(paths);
        break;
    default:
        break;
    }
}

QList<QBZTLocationController::PopupItem> QBZTLocationController::excludedPopupItems() const
{
    QList<PopupItem> items;
    items.append({PopupItem::Title, name_, true, false});
    items.append({PopupItem::Heading, tr_(QStringLiteral("Restore_Excluded")), false, false});
    QStringList sorted = excludedItems_;
    std::sort(sorted.begin(), sorted.end(),
              [](const QString& a, const QString& b) { return QString::compare(a, b, Qt::CaseInsensitive) < 0; });
    const QBFilesUtilities& files = QBFilesUtilities::sharedControl();
    for (const QString& p : sorted) {
        const bool invisible = files.itemIsInvisible(paths::expandTilde(p));
        // An item left out here is still excluded; Restore All clears it along with the shown
        // ones.
        if (invisible && !showInvisiblesCheck_)
            continue;
        // The location's own path is listed but disabled, and restoreExcludedAction() refuses it
        // as well.
        items.append({PopupItem::Exclusion, p, AbsoluteLocationPath(p) != path_, invisible});
    }
    items.append({PopupItem::Separator, QString(), false, false});
    items.append({PopupItem::RestoreAll, tr_(QStringLiteral("Restore_All_Excluded")), true, false});
    return items;
}

// The title must be the stored path, character for character, because removeAll() compares it as
// it is. The flag for the last item means Restore All and wins over the title.
void QBZTLocationController::restoreExcludedAction(const QString& title, bool isLastItem)
{
    if (isLastItem)
        excludedItems_.clear();
    else if (AbsoluteLocationPath(title) != path_)
        excludedItems_.removeAll(title);
    // After a restore the system items may no longer all be excluded, so their check goes off.
    excludeSystemCheck_ = false;
    afterExclusionsChanged();
}

// Keeps the path as given, without expanding or looking for it. Unlike excludeNode() it rebuilds
// an open browser, since no node is at hand to take out.
void QBZTLocationController::excludePath(const QString& path)
{
    if (path.isEmpty() || excludedItems_.contains(path))
        return;
    excludedItems_.append(path);
    afterExclusionsChanged();
}

// A press inside the selection takes all of it, a press outside takes that row alone: with 1, 3, 5
// selected, pressing 3 gives 5, 3, 1 and pressing 4 gives 4. Going from the bottom up, removing a
// row does not shift the ones still to come.
QList<int> QBZTLocationController::rowsToExclude(int pressedRow, const QList<int>& selectedRows)
{
    QList<int> rows = selectedRows.contains(pressedRow) ? selectedRows : QList<int>{pressedRow};
    std::sort(rows.begin(), rows.end(), std::greater<int>());
    // std::unique drops only neighbours, so it has to follow the sort.
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

// Carries folders only; files and folders with a package extension are skipped, and with no folder
// left the answer is null. The caller owns the result.
QMimeData* QBZTLocationController::sublocationMimeData(const QStringList& paths)
{
    QList<QUrl> urls;
    QVariantList folders;
    for (const QString& p : paths) {
        if (!isFolder(p) || QBFilesUtilities::hasPackageExtension(QFileInfo(p).fileName()))
            continue;
        urls << QUrl::fromLocalFile(p);
        folders << p;
    }
    if (folders.isEmpty())
        return nullptr;
    auto* data = new QMimeData;
    data->setUrls(urls);
    data->setData(sublocationPboardType(), plist::toData(folders));
    return data;
}

// With no rows no item is enabled. Adding a location (tag 2) needs exactly one folder, revealing
// (tag 3) exactly one row, and the rest take one row or more.
bool QBZTLocationController::validateBrowserMenuItem(int tag, const QList<bool>& rowsAreFolders)
{
    if (rowsAreFolders.isEmpty())
        return false;
    switch (tag) {
    case 2:
        return rowsAreFolders.size() == 1 && rowsAreFolders.first();
    case 3:
        return rowsAreFolders.size() == 1;
    default:
        return true;
    }
}

} // namespace ferrow
