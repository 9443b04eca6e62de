// The row machinery of the locations list: listing, adding, removing,
// mounts, sizes and selection.
#include "app/LocationRowController.h"
#include "app/QBZTASLocationCntrl.h"
#include "app/QBZTLocationController.h"
#include "app/QBZTScanListCntrl.h"
#include "app/QBZTScanLocation.h"
#include "app/RowAnimation.h"
#include "foundation/QBFilesUtilities.h"
#include "foundation/QBVolumeUtilities.h"
#include "foundation/QBZTPreferences.h"
#include "platform/Identifiers.h"
#include "platform/NotificationCenter.h"
#include "platform/ObjectRegistry.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QSemaphore>
#include <QSocketNotifier>
#include <QThread>

#include <fcntl.h>
#include <unistd.h>

namespace ferrow {

namespace {
// Holds the Shift test in a function-local static, so it is shared by all lists of the process and
// exists before its first use. Callers get a reference, which lets setShiftKeyProbe replace it.
std::function<bool()>& shiftProbe()
{
    // By default the keyboard is asked directly instead of a key event being remembered. Without
    // an application object the answer is false.
    static std::function<bool()> probe = [] {
        return qGuiApp && (QGuiApplication::queryKeyboardModifiers() & Qt::ShiftModifier);
    };
    return probe;
}

// Null for a row that has no folder or volume controller, such as the application-library row. The
// callers test the result before they touch the last-volume mark.
QBZTScanLocation* folderView(LocationRowController* row)
{
    auto* c = qobject_cast<QBZTLocationController*>(row);
    return c ? c->scanLocation() : nullptr;
}

// "{{x, y}, {w, h}}" as the rubber band writes it.
QRect rectFromString(const QString& text)
{
    // Matches an optional minus, digits and an optional fraction. "{{10, 20.5}, {30, 40}}" gives
    // 10, 20.5, 30 and 40.
    static const QRegularExpression re(QStringLiteral("-?\\d+(?:\\.\\d+)?"));
    QList<double> n;
    for (auto it = re.globalMatch(text); it.hasNext();)
        n.append(it.next().captured().toDouble());
    // Text without exactly four numbers gives a null rectangle. It intersects nothing, so
    // selectByRect then deselects the rows.
    if (n.size() != 4)
        return {};
    // The casts cut fractions toward zero, so 20.5 becomes 20.
    return QRect(int(n[0]), int(n[1]), int(n[2]), int(n[3]));
}
} // namespace

void QBZTScanListCntrl::setShiftKeyProbe(std::function<bool()> probe) { shiftProbe() = std::move(probe); }
// An empty probe counts as Shift not held. The first test is needed because calling an empty
// std::function throws.
bool QBZTScanListCntrl::shiftHeld() const { return shiftProbe() && shiftProbe()(); }

QBZTScanListCntrl::QBZTScanListCntrl(const QString& windowIdString, QObject* parent)
    : QObject(parent), windowIdString_(windowIdString)
{
    scanListView_ = new ViewState(this);
    scanListView_->setObjectName(QStringLiteral("scanListView"));
    scanListView_->setFrame(QRect(0, 0, listWidth_, 0));
}

// The stop flag must be set before the join. The worker may be waiting for a call queued to this
// very thread, which cannot run while the thread is blocked here; runOnMainAndWait polls the flag
// about every 50 ms and gives up, so the join can return.
QBZTScanListCntrl::~QBZTScanListCntrl()
{
    stopWorker_ = true;
    if (worker_.joinable())
        worker_.join();
    // Observers were registered under this object in both centers, and their handlers capture it,
    // so both registrations have to go before the members do.
    NotificationCenter::distributed().removeObservers(this);
    NotificationCenter::local().removeObservers(this);
    if (mountFd_ >= 0)
        ::close(mountFd_);
}

// A volume source set on this list takes precedence over the shared one. startMountWatch tests the
// same field, so a list with its own source does not follow the system's mounts.
const QBVolumeUtilities& QBZTScanListCntrl::volumes() const
{
    return volumes_ ? *volumes_ : QBVolumeUtilities::sharedControl();
}

void QBZTScanListCntrl::setListWidth(int width)
{
    listWidth_ = width;
    relayout();
}

// Leaves out the application-library row and keeps the order of rows_. The list is built anew at
// each call, so it may be walked while selection or check states change, but its positions are not
// indexes into rows_.
QList<QBZTLocationController*> QBZTScanListCntrl::folderRows() const
{
    QList<QBZTLocationController*> out;
    for (LocationRowController* r : rows_)
        if (auto* c = qobject_cast<QBZTLocationController*>(r))
            out.append(c);
    return out;
}

QBZTScanListSuperview* QBZTScanListCntrl::viewOf(const LocationRowController* row) const
{
    return row ? row->locationView() : nullptr;
}

// Compares by identity, not by path or tag. Gives -1 when no row has this view.
int QBZTScanListCntrl::rowIndexOfView(const QBZTScanListSuperview* view) const
{
    for (qsizetype i = 0; i < rows_.size(); ++i)
        if (rows_.at(i)->locationView() == view)
            return int(i);
    return -1;
}

// Stacks the rows top down (no animation), the list as high as all rows.
void QBZTScanListCntrl::relayout()
{
    int y = 0;
    for (LocationRowController* r : rows_) {
        QBZTScanListSuperview* v = r->locationView();
        // Heights are kept and only the position and width are set, so a row's height has to be
        // right before this runs. Heights 40 and 60 give tops 0 and 40 and a list height of 100.
        v->setFrame(QRect(0, y, listWidth_, v->frame().height()));
        if (auto* s = qobject_cast<QBZTScanLocation*>(v))
            s->layoutControls();
        y += v->frame().height();
    }
    // The origin stays as it is, because it holds the scroll offset that selectByRect relies on.
    scanListView_->setFrame(QRect(scanListView_->frame().topLeft(), QSize(listWidth_, y)));
    emit rowsLaidOut();
}

// ---- Set-up ----

void QBZTScanListCntrl::awakeFromNib()
{
    lastLocTag_ = 0;
    errorAlreadyHappened_ = false;
    // Set from the start, so that a mount or unmount reported before the first listing is complete
    // is ignored. initializeLocationViews clears it at its end.
    isWorking_ = true;
    observeBroadcasts();
    scanListView_->setFrame(QRect(0, 0, listWidth_, 0));
}

void QBZTScanListCntrl::observeBroadcasts()
{
    NotificationCenter& dist = NotificationCenter::distributed();
    const QString app = ids::kApplication;
    dist.addObserver(this, QStringLiteral("addNewLocationItems"), app,
                     [this](const Notification& n) { addNewLocationItems(n.userInfo); });
    dist.addObserver(this, QStringLiteral("applicationSupportItemVisibilityChanged"), app,
                     [this](const Notification& n) { applicationSupportItemVisibilityChanged(n.userInfo); });
    dist.addObserver(this, QStringLiteral("removeLocationItemsNotification"), app, [](const Notification&) {});
    dist.addObserver(this, QStringLiteral("installSummaryNotification"), app,
                     [this](const Notification&) { installSummaryNotification(); });
    dist.addObserver(this, QStringLiteral("showFerrowLabelPreferencesDidChange"), app,
                     [this](const Notification&) { managePriorityVisibility(nullptr); });
}

// The first message starts the listing and later ones return at once. A second start would assign
// to a std::thread that is still joinable, which ends the program.
void QBZTScanListCntrl::installSummaryNotification()
{
    if (listingStarted_)
        return;
    listingStarted_ = true;
    // The window's id is the sender filter, so a rubber band drawn in another window does not
    // change this selection.
    NotificationCenter::local().addObserver(this, QStringLiteral("SelectByRect"), windowIdString_,
                                            [this](const Notification& n) {
                                                selectByRect(rectFromString(
                                                    n.userInfo.value(QStringLiteral("rubberRect")).toString()));
                                            });
    NotificationCenter::distributed().removeObservers(this, QStringLiteral("installSummaryNotification"));
    // Raised before the thread starts, so the mount watch set up below cannot begin an update of
    // rows that the worker is still adding.
    isWorking_ = true;
    worker_ = std::thread([this] { doShowLocations(); });
    startMountWatch();
}

// The kernel flags /proc/self/mountinfo (an exceptional condition) at every
// mount and unmount of this process's mount namespace.
void QBZTScanListCntrl::startMountWatch()
{
    // Returns when a list has its own volume source or is already watching, so at most one
    // descriptor and one notifier exist.
    if (volumes_ || mountNotifier_)
        return;
    mountFd_ = ::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC);
    // Without the descriptor the list still works, but it no longer follows mounts and unmounts by
    // itself.
    if (mountFd_ < 0)
        return;
    mountNotifier_ = new QSocketNotifier(mountFd_, QSocketNotifier::Exception, this);
    connect(mountNotifier_, &QSocketNotifier::activated, this, [this] { workspaceDidMountUnmountObserver(); });
}

// Lets the worker change rows and views on the thread that owns this object, one step at a time. A
// normal return means fn has run; after a stop it may not have, so the worker tests stopWorker_
// before it goes on.
void QBZTScanListCntrl::runOnMainAndWait(const std::function<void()>& fn)
{
    // Already on the owning thread, fn is called directly. Queuing it and then waiting would block
    // the very event loop that has to run it.
    if (QThread::currentThread() == thread()) {
        fn();
        return;
    }
    // Shared by the waiting side and the queued call: if the wait is given up, the semaphore must
    // still outlive whichever of the two finishes last.
    auto done = std::make_shared<QSemaphore>();
    QMetaObject::invokeMethod(
        this, [fn, done] { fn(); done->release(); }, Qt::QueuedConnection);
    // The wait is cut into 50 ms slices, so that a stop is noticed even if the queued call never
    // gets its turn.
    while (!done->tryAcquire(1, 50))
        if (stopWorker_)
            return;
}

// Body of the worker thread. The triangles are enabled and the end is announced after the whole
// list is built; a stop in between leaves without the announcement.
void QBZTScanListCntrl::doShowLocations()
{
    initializeLocationViews();
    if (stopWorker_)
        return;
    runOnMainAndWait([this] { activateAllTriangleLocation(true); });
    if (stopWorker_)
        return;
    NotificationCenter::distributed().post(QStringLiteral("jobDidTerminate"), windowIdString_);
}

// ---- Listing ----

void QBZTScanListCntrl::initializeLocationViews()
{
    // 1.
    isWorking_ = true;
    // The lists are the main thread's; this thread works on copies.
    QStringList added, removed;
    // Capturing the local lists by reference works because this thread stays in the call until the
    // lambda has run. If the wait is given up, the function returns before reading them.
    runOnMainAndWait([this, &added, &removed] {
        showApplSupport_ = pref(QStringLiteral("Show Applications Support"), true).toBool();
        removedDisks_ = pref(QStringLiteral("Removed Disks")).toStringList();
        addedFolders_ = pref(QStringLiteral("Added Folders")).toStringList();
        // Has to come before the copy below, so that step 5 works with the absolute paths.
        adjustPathFolders();
        added = addedFolders_;
        removed = removedDisks_;
    });
    if (stopWorker_)
        return;
    // 2. The volumes not removed by the user.
    const QVariantList vols = volumes().volumesLocationArray();
    for (const QVariant& v : vols) {
        QVariantMap info = v.toMap();
        // Volumes are discovered anew at each listing, so one the user removed is kept out by its
        // remembered path.
        if (removed.contains(info.value(QStringLiteral("path")).toString()))
            continue;
        info.insert(QStringLiteral("useAnimation"), false);
        // With -1 the row is appended, so the rows follow the order of the volume array. Without
        // animation a row is in place when the call returns, and the next one can start from the
        // new list height.
        info.insert(QStringLiteral("index"), -1);
        runOnMainAndWait([this, info] { addLocationViewWithDict(info); });
        if (stopWorker_)
            return;
    }
    // 3. The last volume carries the mark when folders follow.
    if (!added.isEmpty())
        runOnMainAndWait([this] {
            // Must run before the library row is added: at this point the last row is still the
            // last volume. The mark later tells indexToInsertWithDict and
            // reinstallApplicationSupport where the volumes end.
            if (!rows_.isEmpty())
                if (QBZTScanLocation* v = folderView(rows_.last()))
                    v->setImLastDisk(true, true);
        });
    // 4. The application-library row.
    {
        // The visibility is passed along instead of skipping the step: even when hidden, the row's
        // controller is created and its notifications are installed, so that it can be shown
        // later.
        const QVariantMap info{{QStringLiteral("index"), -1},
                               {QStringLiteral("useAnimation"), false},
                               {QStringLiteral("isVisible"), showApplSupport_}};
        runOnMainAndWait([this, info] { addASLocationViewAtIndex(info); });
        if (stopWorker_)
            return;
    }
    // 5. The added folders that exist now.
    for (const QString& path : added) {
        QVariantMap info = volumes().directoryInfoForPath(path);
        // A folder that is absent now, perhaps on an unmounted volume, gets no row but stays in
        // the preference. installedFoldersBecameAvailableForPath adds it once it resolves.
        if (info.value(QStringLiteral("path")).toString().isEmpty())
            continue;
        info.insert(QStringLiteral("useAnimation"), false);
        info.insert(QStringLiteral("index"), -1);
        runOnMainAndWait([this, info] { addLocationViewWithDict(info); });
        if (stopWorker_)
            return;
    }
    // 6.
    isWorking_ = false;
}

// Rewrites the stored folders in the absolute form that isAlreadyLoaded and addNewLocationWithDict
// compare with. Without it, a folder stored in another spelling would not be recognised as
// present. The result is saved at once.
void QBZTScanListCntrl::adjustPathFolders()
{
    QStringList out;
    for (const QString& p : addedFolders_)
        out.append(AbsoluteLocationPath(p));
    addedFolders_ = out;
    setPref(QStringLiteral("Added Folders"), out);
    savePrefs();
}

// ---- Adding ----

void QBZTScanListCntrl::addNewLocationItems(const QVariantMap& userInfo)
{
    for (const QVariant& v : userInfo.value(QStringLiteral("itemsArray")).toList())
        addChosenLocation(v.toString());
}

// True means that the path resolved to a location, not that a row was added: a path already listed
// also gives true, because addNewLocationWithDict drops duplicates silently. An unresolvable path
// changes nothing and gives false.
bool QBZTScanListCntrl::addChosenLocation(const QString& path)
{
    QVariantMap info = volumes().directoryInfoForPath(path);
    if (info.value(QStringLiteral("path")).toString().isEmpty())
        return false;
    addNewLocationWithDict(info);
    return true;
}

// Makes the given path absolute before comparing, so different spellings of one location count as
// the same. The library row is not considered, as it is no folder row.
bool QBZTScanListCntrl::isAlreadyLoaded(const QString& path) const
{
    const QString abs = AbsoluteLocationPath(path);
    for (QBZTLocationController* r : folderRows())
        if (r->path() == abs)
            return true;
    return false;
}

// The position is optional and becomes -1 when the path is not found; addNewLocationWithDict uses
// it to forget the removal. The path is compared as given, without being made absolute.
bool QBZTScanListCntrl::isDiskRemoved(const QString& path, int* position) const
{
    const qsizetype i = removedDisks_.indexOf(path);
    if (position)
        *position = int(i);
    return i >= 0;
}

// Finds the insert position and also changes state: the mark is taken off the row that carried it,
// and addNewLocationWithDict has to set it on the new row. With rows A, B (marked), library,
// folder, a new volume gets index 2 and B loses its mark.
int QBZTScanListCntrl::indexToInsertWithDict(const QVariantMap& info)
{
    const bool disk = info.value(QStringLiteral("isDisk")).toBool();
    for (qsizetype i = 0; i < rows_.size(); ++i) {
        QBZTScanLocation* v = folderView(rows_.at(i));
        if (v && v->imLastDisk() && rows_.at(i)->isDisk() == disk) {
            v->setImLastDisk(false, true);
            return int(i + 1);
        }
    }
    // Without a matching mark a volume goes to the top and a folder to the end, which keeps new
    // volumes above the folders.
    return disk ? 0 : -1;
}

void QBZTScanListCntrl::addNewLocationWithDict(QVariantMap info)
{
    // 1.
    if (isAlreadyLoaded(info.value(QStringLiteral("path")).toString()))
        return;
    // 2, 3.
    const int index = indexToInsertWithDict(info);
    info.insert(QStringLiteral("index"), qint16(index));
    info.insert(QStringLiteral("useAnimation"), true);
    // The row count is the sign of success, since the call below returns nothing. Without a new
    // row the marks and preferences below must not be touched.
    const qsizetype before = rows_.size();
    runOnMainAndWait([this, info] { addLocationViewWithDict(info); });
    if (rows_.size() == before)
        return;
    // 4. The last-volume mark.
    const bool appended = index == -1 || index >= before;
    if (appended) {
        // An appended row takes the mark if it is a volume; for an appended folder the mark is
        // cleared.
        if (QBZTScanLocation* v = folderView(rows_.last()))
            v->setImLastDisk(rows_.last()->isDisk(), true);
    } else if (QBZTScanLocation* v = folderView(rows_.at(index))) {
        v->setImLastDisk(true, true);
    }
    // 5. The preferences.
    const QString path = AbsoluteLocationPath(info.value(QStringLiteral("path")).toString());
    // The two kinds are remembered in opposite ways: a folder is listed because it was added,
    // while a volume is listed unless it was removed. Adding a folder therefore appends to one
    // list, and adding a volume deletes from the other. Nothing is saved when the list already
    // agrees.
    if (!info.value(QStringLiteral("isDisk")).toBool()) {
        if (!addedFolders_.contains(path)) {
            addedFolders_.append(path);
            setPref(QStringLiteral("Added Folders"), addedFolders_);
            savePrefs();
        }
    } else {
        int pos = -1;
        if (isDiskRemoved(path, &pos)) {
            removedDisks_.removeAt(pos);
            setPref(QStringLiteral("Removed Disks"), removedDisks_);
            savePrefs();
        }
    }
}

// Places one row and, if asked, animates it. The row is in rows_ at its final index before any
// animation starts, so callers can use the index on return. Animation has two steps: the frames
// move first, then animationDidEnd starts the fade-in of the new view.
void QBZTScanListCntrl::addLocationViewWithDict(const QVariantMap& info)
{
    // 1. A running addition or removal ends first: its row indexes and the
    // list's height are what this one starts from.
    waitUntilAnimationIsTerminated();
    // 2. The row's controller.
    LocationRowController* row = qobject_cast<LocationRowController*>(
        info.value(QStringLiteral("locationController")).value<QObject*>());
    // The library row brings its own controller, which outlives its showings; reparenting makes
    // this list its owner. Other rows get a new controller from the dictionary, and if none can be
    // made nothing has changed yet.
    if (row)
        row->setParent(this);
    else
        row = QBZTLocationController::initWithDict(info, this, this);
    if (!row)
        return;
    QBZTScanListSuperview* view = row->locationView();
    if (auto* s = qobject_cast<QBZTScanLocation*>(view))
        s->setWindowIdString(windowIdString_);
    const int h = view->frame().height();
    const bool animate = info.value(QStringLiteral("useAnimation")).toBool();
    // 3. The list grows.
    QList<RowAnimation::Move> moves;
    // The old frame is kept because its height is also the top of an appended row; reading it
    // after the list has grown would leave a gap of one row.
    const QRect listFrame = scanListView_->frame();
    const QRect taller(listFrame.topLeft(), QSize(listWidth_, listFrame.height() + h));
    if (animate)
        moves.append({scanListView_, listFrame, taller});
    else
        scanListView_->setFrame(taller);
    // 4. Inserted or appended.
    const int index = info.value(QStringLiteral("index"), -1).toInt();
    int top = listFrame.height();
    // A missing or -1 index and one past the end lead to an append. With rows of height 40 at 0,
    // 40 and 80, index 1 gives top 40: the rows at 40 and 80 go to 80 and 120, the new one takes
    // 40, and the list grows from 120 to 160.
    if (index != -1 && index < rows_.size()) {
        top = rows_.at(index)->locationView()->frame().y();
        for (LocationRowController* r : rows_) {
            QBZTScanListSuperview* v = r->locationView();
            if (v->frame().y() < top)
                continue;
            const QRect moved = v->frame().translated(0, h);
            if (animate)
                moves.append({v, v->frame(), moved});
            else
                v->setFrame(moved);
        }
        // The new view gets its final frame at once, even when animated: it stays hidden while the
        // others make room, and then fades in where it stands.
        view->setFrame(QRect(0, top, listWidth_, h));
        rows_.insert(index, row);
    } else {
        view->setFrame(QRect(0, top, listWidth_, h));
        rows_.append(row);
    }
    if (auto* s = qobject_cast<QBZTScanLocation*>(view))
        s->layoutControls();
    if (auto* a = qobject_cast<QBZTASLocation*>(view)) {
        a->setWindowIdString(windowIdString_);
        a->setTag(++lastLocTag_);
        // The library view can be added again after it was hidden, since its controller is kept.
        // The unique connection prevents a second relayout for each height change after such a
        // return.
        connect(a, &QBZTASLocation::heightChanged, this, &QBZTScanListCntrl::relayout, Qt::UniqueConnection);
    }
    if (auto* s = qobject_cast<QBZTScanLocation*>(view)) {
        connect(s, &QBZTScanLocation::triangleDidOpen, this, [this, row] { rowBoxToggled(row); });
        connect(s, &QBZTScanLocation::triangleDidClose, this, [this, row] { rowBoxToggled(row); });
        // Refuses a toggle while a box is still moving. rowBoxToggled computes its end frames from
        // the current ones, so starting halfway would begin from an intermediate height.
        s->setToggleGate([this] { return !boxIsAnimating_; });
    }
    // 5.
    row->setTriangleEnabled(true);
    if (auto* s = qobject_cast<QBZTScanLocation*>(view))
        s->setTag(++lastLocTag_);
    emit rowAdded(row);
    // 6.
    if (!animate) {
        // A row without animation is complete here. No flag was raised, so a later
        // waitUntilAnimationIsTerminated has nothing to finish for it.
        view->setHidden(false);
        view->setAlphaValue(1.0);
        return;
    }
    // Kept in a member because the fade-in that follows uses the same choice, even if the key has
    // been released by then.
    shiftKeyDown_ = shiftHeld();
    // Tells animationDidEnd what the finished animation was for, and
    // waitUntilAnimationIsTerminated that something is pending. It stays up until the fade has
    // ended as well.
    addItemIsAnimating_ = true;
    view->setHidden(true);
    view->setAlphaValue(0.0);
    animatingView_ = view;
    auto* anim = new RowAnimation(this);
    anim->moves = moves;
    anim->curve = QEasingCurve::InOutQuad;
    anim->durationMs = shiftKeyDown_ ? RowAnimation::kShiftMs : RowAnimation::kDefaultMs;
    lastAnimationMs_ = anim->durationMs;
    lastAnimationCurve_ = anim->curve;
    anim->onEnd = [this, anim] { animationDidEnd(anim); };
    anim->start();
}

// Second half of an animated addition, run when the other rows have made room. animatingView_ is
// cleared first, so a later end is not taken for the end of the move and does not start a second
// fade.
void QBZTScanListCntrl::fadeInAnimatingView()
{
    ViewState* view = animatingView_;
    animatingView_ = nullptr;
    view->setHidden(false);
    auto* fade = new RowAnimation(this);
    fade->fades.append({view, true});
    fade->curve = QEasingCurve::Linear;
    fade->durationMs = shiftKeyDown_ ? RowAnimation::kShiftMs : 200;
    lastFadeInMs_ = fade->durationMs;
    // This end does not pass through animationDidEnd: the addition is over and the flag can simply
    // fall.
    fade->onEnd = [this, fade] {
        addItemIsAnimating_ = false;
        fade->deleteLater();
    };
    fade->start();
}

// The box of a row opened or closed: the row grows or shrinks and the rows
// below move with it.
void QBZTScanListCntrl::rowBoxToggled(LocationRowController* row)
{
    auto* v = qobject_cast<QBZTScanLocation*>(row->locationView());
    if (!v || !rows_.contains(row))
        return;
    const QRect old = v->frame();
    // The height is computed from the closed height instead of adding to the present one, so
    // repeated toggling cannot accumulate an error. Closed 40 with a box of 100 gives 140 when
    // open: delta is 100, or -100 on closing.
    const int h = v->closedHeight() + (v->triangleOpen() ? v->boxHeight() : 0);
    const int delta = h - old.height();
    QList<RowAnimation::Move> moves;
    moves.append({v, old, QRect(old.topLeft(), QSize(old.width(), h))});
    for (LocationRowController* r : rows_) {
        QBZTScanListSuperview* o = r->locationView();
        // Strictly lower rows move; those above and the toggled row itself keep their tops. The
        // list changes by the same delta, so it still ends at the last row.
        if (o != v && o->frame().y() > old.y())
            moves.append({o, o->frame(), o->frame().translated(0, delta)});
    }
    const QRect lf = scanListView_->frame();
    moves.append({scanListView_, lf, QRect(lf.topLeft(), QSize(lf.width(), lf.height() + delta))});
    auto* anim = new RowAnimation(this);
    anim->moves = moves;
    anim->curve = QEasingCurve::InOutQuad;
    anim->durationMs = shiftHeld() ? RowAnimation::kShiftMs : RowAnimation::kDefaultMs;
    // The row may be deleted while the animation runs, so the end handler holds a guarded pointer
    // and skips the callback if the row is gone.
    QPointer<LocationRowController> target(row);
    boxIsAnimating_ = true;
    anim->onEnd = [this, anim, target] {
        boxIsAnimating_ = false;
        anim->deleteLater();
        relayout();
        if (auto* c = qobject_cast<QBZTLocationController*>(target.data()))
            c->boxAnimationDidEnd();
    };
    anim->start();
}

// ---- Removing ----

QStringList QBZTScanListCntrl::removeLocationItems(bool remember)
{
    // 1.
    waitUntilAnimationIsTerminated();
    const QRect startFrame = scanListView_->frame();
    QRect newFrame = startFrame;
    removeItemIsAnimating_ = true;
    indexesToRemove_.clear();
    QList<RowAnimation::Fade> fades;
    QList<RowAnimation::Move> moves;
    QStringList removedPaths;
    bool volumeRemoved = false, folderRemoved = false, appRemoved = false;
    // 2. From the last row up; one row always stays.
    for (qsizetype i = rows_.size() - 1; i >= 0; --i) {
        if (rows_.size() - indexesToRemove_.size() == 1)
            break;
        LocationRowController* row = rows_.at(i);
        if (!row->isSelected())
            continue;
        // 3. Hidden at once; the rows below move up by its height.
        QBZTScanListSuperview* view = row->locationView();
        view->setHidden(true);
        const int h = view->frame().height();
        newFrame.setHeight(newFrame.height() - h);
        if (row->isApplicationRow()) {
            removedPaths.append(QStringLiteral("Application_Support"));
            appRemoved = true;
        } else if (remember) {
            const QString path = row->path();
            // A removed volume must be noted, or the next listing would find it again. A folder
            // needs no such note: dropping it from the added ones is enough.
            if (row->isDisk()) {
                if (!removedDisks_.contains(path))
                    removedDisks_.append(path);
                volumeRemoved = true;
            } else {
                addedFolders_.removeAll(path);
                folderRemoved = true;
            }
            removedPaths.append(path);
        }
        for (LocationRowController* other : rows_) {
            QBZTScanListSuperview* ov = other->locationView();
            if (ov->frame().y() <= view->frame().y())
                continue;
            bool merged = false;
            // A row below several removed ones has a single move whose end is pushed up further.
            // With 40-high rows at 0, 40, 80 and 120 and the middle two removed, the last row
            // first ends at 80, then at 40. Two separate moves for one view would compete.
            for (RowAnimation::Move& m : moves)
                if (m.view == ov) {
                    m.end.translate(0, -h);
                    merged = true;
                }
            // Selected rows get no move of their own, as they are leaving too.
            if (!merged && !other->isSelected())
                moves.append({ov, ov->frame(), ov->frame().translated(0, -h)});
        }
        fades.append({view, false});
        indexesToRemove_.append(int(i));
    }
    // 4.
    if (indexesToRemove_.isEmpty()) {
        // The flag was raised before anything was found. Left up, it would make animationDidEnd
        // treat the end of an unrelated animation as a removal.
        removeItemIsAnimating_ = false;
        return removedPaths;
    }
    moves.append({scanListView_, startFrame, newFrame});
    shiftKeyDown_ = shiftHeld();
    const int ms = shiftKeyDown_ ? RowAnimation::kShiftMs : RowAnimation::kDefaultMs;
    auto* fade = new RowAnimation(this);
    fade->fades = fades;
    fade->curve = QEasingCurve::Linear;
    fade->durationMs = ms;
    auto* move = new RowAnimation(this);
    move->moves = moves;
    move->curve = QEasingCurve::Linear;
    move->durationMs = ms;
    lastAnimationMs_ = ms;
    lastAnimationCurve_ = QEasingCurve::Linear;
    move->onEnd = [this, move] { animationDidEnd(move); };
    // The two steps run in sequence: the rows fade, then the gap closes. Only the end of the move
    // reaches animationDidEnd, so the rows are taken out after both.
    fade->onEnd = [fade, move] {
        fade->deleteLater();
        move->start();
    };
    fade->start();
    // 5.
    if (remember) {
        NotificationCenter::distributed().post(QStringLiteral("locationItemDidTouched"), windowIdString_);
        // Each list is written only if it was changed, and saving happens once for both. The
        // library row's own preference is set in sendApplicationSupportNotification.
        if (volumeRemoved)
            setPref(QStringLiteral("Removed Disks"), removedDisks_);
        if (folderRemoved)
            setPref(QStringLiteral("Added Folders"), addedFolders_);
        if (volumeRemoved || folderRemoved || appRemoved)
            savePrefs();
    }
    // 6.
    return removedPaths;
}

// The user's removal. The paths are broadcast as soon as the animation has started, without
// waiting for the rows to go, and the message is sent even when nothing was removed.
void QBZTScanListCntrl::removeAction()
{
    const QStringList paths = removeLocationItems(true);
    NotificationCenter::distributed().post(QStringLiteral("removeLocationItemsNotification"), ids::kApplication,
                                           {{QStringLiteral("pathsArray"), paths}});
}

void QBZTScanListCntrl::takeRemovedRows()
{
    // The indexes run from high to low, so taking one row leaves the remaining indexes valid. With
    // 3 and 1, taking row 3 does not shift row 1; in the opposite order the second would hit the
    // wrong row.
    for (int index : std::as_const(indexesToRemove_)) {
        if (index < 0 || index >= rows_.size())
            continue;
        LocationRowController* row = rows_.takeAt(index);
        emit rowRemoved(row);
        if (row->isApplicationRow()) {
            // The controller stays, its row hidden, for the next showing.
            sendApplicationSupportNotification();
            row->locationView()->setHidden(true);
            continue;
        }
        // Deferred deletion, since this can run inside an animation's end handler and receivers of
        // rowRemoved have just been handed the row.
        row->deleteLater();
    }
    indexesToRemove_.clear();
    // The flag falls before the relayout and the signal, so a receiver of removalEnded that starts
    // another change does not find this removal still pending.
    removeItemIsAnimating_ = false;
    relayout();
    emit removalEnded();
}

// Common end of the removal's move, the addition's move and the size change; the flags tell which
// one it was. Removal is tested first. The animation is deleted later because this runs from its
// own end handler.
void QBZTScanListCntrl::animationDidEnd(RowAnimation* anim)
{
    anim->deleteLater();
    if (removeItemIsAnimating_) {
        takeRemovedRows();
        return;
    }
    // With a view still waiting, the move has just ended and the fade-in follows. Without one
    // there is nothing left to show.
    if (addItemIsAnimating_) {
        if (animatingView_)
            fadeInAnimatingView();
        else
            addItemIsAnimating_ = false;
        return;
    }
    // The end of a size change.
    for (LocationRowController* r : rows_)
        r->setOldMasks();
    relayout();
}

// ---- Mounts ----

void QBZTScanListCntrl::workspaceDidMountUnmountObserver()
{
    // Drops the event while a listing or an update runs, which would otherwise change rows_ in the
    // middle of it.
    if (isWorking_)
        return;
    updateListToScan();
}

// Brings the rows in line with what is mounted. The removal below works on the selection, so the
// user's selection is put aside first and restored at the end; otherwise selected rows that still
// exist would be removed with the vanished ones.
void QBZTScanListCntrl::updateListToScan()
{
    // 1.
    isWorking_ = true;
    currLocSelectedAndUnselect();
    // 2. New volumes, and the added folders that came with them.
    const QVariantList vols = volumes().volumesLocationArray();
    for (qsizetype i = vols.size() - 1; i >= 0; --i) {
        const QVariantMap info = vols.at(i).toMap();
        const QString path = info.value(QStringLiteral("path")).toString();
        // Two reasons keep a volume out: the user removed it, or it already has a row. The folders
        // are looked at in either case, since they may be new even when the volume is not.
        if (!isDiskRemoved(path, nullptr) && !isAlreadyLoaded(path))
            addNewLocationWithDict(info);
        installedFoldersBecameAvailableForPath(path);
    }
    // 3.
    waitUntilAnimationIsTerminated();
    // 4. Rows whose location went away.
    bool any = false;
    for (qsizetype i = rows_.size() - 1; i >= 0; --i) {
        LocationRowController* r = rows_.at(i);
        // The library row has no location of its own that could disappear.
        if (r->isApplicationRow())
            continue;
        if (volumes().directoryInfoForPath(r->path()).value(QStringLiteral("path")).toString().isEmpty()) {
            // Selection serves here as the mark for removal; removeLocationItems has no other way
            // to be told which rows to take.
            r->setIsSelected(true);
            any = true;
        }
    }
    if (any) {
        // Not remembered: a volume that was merely unmounted must not enter the removed disks, and
        // its folders must stay among the added ones, or they would not come back at the next
        // mount.
        removeLocationItems(false);
        waitUntilAnimationIsTerminated();
    }
    // 5.
    selectSavedLocations();
    isWorking_ = false;
}

// Tries each added folder again, whichever volume came up. A folder gets a row if it now resolves
// and has none yet, so repeating the call for each volume adds no duplicates.
void QBZTScanListCntrl::installedFoldersBecameAvailableForPath(const QString&)
{
    for (const QString& p : std::as_const(addedFolders_)) {
        const QVariantMap info = volumes().directoryInfoForPath(p);
        if (!info.value(QStringLiteral("path")).toString().isEmpty() && !isAlreadyLoaded(p))
            addNewLocationWithDict(info);
    }
}

// ---- Sizes ----

void QBZTScanListCntrl::changeAllLocationsSize()
{
    const bool small = pref(QStringLiteral("Location Size"), false).toBool();
    QList<RowAnimation::Move> moves;
    int delta = 0;
    bool growing = false;
    for (LocationRowController* r : rows_) {
        QBZTScanListSuperview* v = r->locationView();
        const QRect old = v->frame();
        const int h2 = r->changeViewInSmallSize(small, true);
        growing = h2 > old.height();
        // delta holds the change of the rows above. Three rows shrinking from 60 to 40 have their
        // tops go from 0, 60, 120 to 0, 40, 80, and the list ends 60 lower in height.
        moves.append({v, old, QRect(old.x(), old.y() + delta, old.width(), h2)});
        delta += h2 - old.height();
        if (auto* s = qobject_cast<QBZTScanLocation*>(v))
            s->setIsAnimating(true);
    }
    // The library row out of the list keeps the size of the others for
    // its next showing.
    if (appsSupport_ && !rows_.contains(appsSupport_.data())) {
        QBZTScanListSuperview* v = appsSupport_->locationView();
        const QRect f = v->frame();
        v->setFrame(QRect(f.topLeft(), QSize(f.width(), appsSupport_->changeViewInSmallSize(small, false))));
    }
    const QRect lf = scanListView_->frame();
    moves.append({scanListView_, lf, QRect(lf.topLeft(), QSize(lf.width(), lf.height() + delta))});
    shiftKeyDown_ = shiftHeld();
    auto* anim = new RowAnimation(this);
    anim->moves = moves;
    anim->curve = QEasingCurve::InOutQuad;
    anim->durationMs = shiftKeyDown_ ? RowAnimation::kShiftMs : RowAnimation::kDefaultMs;
    lastAnimationMs_ = anim->durationMs;
    lastAnimationCurve_ = anim->curve;
    // The first progress call comes at 0.1, and the returned value sets the next mark, so the
    // views are told in steps of a tenth. When shrinking, the value is reversed and falls from
    // 0.9, so it measures how far the large form is reached.
    anim->firstMark = 0.1;
    anim->onProgressMark = [this, growing](double p) {
        for (LocationRowController* r : rows_)
            if (auto* s = qobject_cast<QBZTScanLocation*>(r->locationView()))
                s->setAnimatioProgress(growing ? p : 1.0 - p);
        return p + 0.1;
    };
    // The animating state is cleared before the common end runs, so the final relayout lays out
    // the controls in their resting state.
    anim->onEnd = [this, anim] {
        for (LocationRowController* r : rows_)
            if (auto* s = qobject_cast<QBZTScanLocation*>(r->locationView()))
                s->setIsAnimating(false);
        animationDidEnd(anim);
    };
    anim->start();
}

// ---- The application-library row ----

void QBZTScanListCntrl::applicationSupportItemVisibilityChanged(const QVariantMap& userInfo)
{
    if (userInfo.value(QStringLiteral("show")).toBool()) {
        reinstallApplicationSupport(true);
        activateAllTriangleLocation(true);
        return;
    }
    // Puts the user's selection aside, so that the library row is the single one selected when the
    // removal runs.
    currLocSelectedAndUnselect();
    QStringList removed;
    for (LocationRowController* r : rows_)
        if (r->isApplicationRow()) {
            r->setIsSelected(true);
            removed = removeLocationItems(true);
            // Leaving the loop also matters for the iteration: removeLocationItems can change
            // rows_, so the iterator must not be advanced after it.
            break;
        }
    NotificationCenter::distributed().post(QStringLiteral("removeLocationItemsNotification"), ids::kApplication,
                                           {{QStringLiteral("pathsArray"), removed}});
    setPref(QStringLiteral("Show Applications Support"), false);
    savePrefs();
    selectSavedLocations();
}

void QBZTScanListCntrl::reinstallApplicationSupport(bool fromPreferences)
{
    // The preference is written before the test for an existing row, so asking to show a row that
    // is already there still records the choice.
    showApplSupport_ = true;
    setPref(QStringLiteral("Show Applications Support"), true);
    savePrefs();
    if (appsSupport_ && rows_.contains(appsSupport_.data()))
        return;
    // Right after the row with the last-volume mark, or after a top row
    // that is no volume.
    int index = int(rows_.size());
    for (qsizetype i = 0; i < rows_.size(); ++i) {
        QBZTScanLocation* v = folderView(rows_.at(i));
        // The first match wins. With volumes A and B (marked) and a folder, the index is 2,
        // between volumes and folders. If the top row is a folder, the index is 1. Without either,
        // the row goes to the end.
        if ((v && v->imLastDisk()) || (i == 0 && !rows_.at(i)->isDisk())) {
            index = int(i + 1);
            break;
        }
    }
    QVariantMap info{{QStringLiteral("index"), index}, {QStringLiteral("useAnimation"), true}};
    if (fromPreferences) {
        info.insert(QStringLiteral("isVisible"), true);
        info.insert(QStringLiteral("isFromPreferences"), true);
    }
    runOnMainAndWait([this, info] { addASLocationViewAtIndex(info); });
}

// Creates or reuses the controller of the library row and shows it if asked. A controller can
// exist without being in rows_: that is the hidden state, in which its view keeps its height for
// the next showing.
void QBZTScanListCntrl::addASLocationViewAtIndex(const QVariantMap& info)
{
    QVariantMap dict = info;
    const bool fromPreferences = info.value(QStringLiteral("isFromPreferences")).toBool();
    if (!fromPreferences || !appsSupport_) {
        if (appsSupport_) {
            // An old controller is taken out of rows_ before its deletion, or the list would keep
            // a pointer to a deleted row.
            rows_.removeAll(appsSupport_.data());
            appsSupport_->deleteLater();
        }
        appsSupport_ = QBZTASLocationCntrl::init(this);
        if (!appsSupport_)
            return;
        appsSupport_->setWindowIdString(windowIdString_);
    }
    dict.insert(QStringLiteral("locationController"), QVariant::fromValue<QObject*>(appsSupport_.data()));
    if (info.value(QStringLiteral("isVisible")).toBool()) {
        appsSupport_->locationView()->setHidden(false);
        // Selection does not survive hiding: the row was selected in order to be removed and would
        // otherwise come back selected.
        appsSupport_->setIsSelected(false);
        addLocationViewWithDict(dict);
    } else {
        appsSupport_->locationView()->setHidden(true);
    }
    if (!fromPreferences) {
        appsSupport_->installNotification();
        NotificationCenter::local().post(QStringLiteral("appSupportChangedAvailability"), ids::kApplication,
                                         {{QStringLiteral("isAvaialble"), true}});
    }
}

// Run when the library row leaves the list. The five types are posted one by one, each as
// unchecked and in need of an update, so that listeners of this window drop what the row had
// contributed.
void QBZTScanListCntrl::sendApplicationSupportNotification()
{
    showApplSupport_ = false;
    emit infoMessage(QStringLiteral("Appl_Support_Removed"));
    setPref(QStringLiteral("Show Applications Support"), false);
    for (const char* type : {"isiTunes", "isiPod", "isIPhoto", "isAperture", "isMail"})
        NotificationCenter::local().post(QStringLiteral("appsSupportWasTouched"), windowIdString_,
                                         {{QStringLiteral("type"), QString::fromLatin1(type)},
                                          {QStringLiteral("isChecked"), false},
                                          {QStringLiteral("isImage"), false},
                                          {QStringLiteral("isMusic"), false},
                                          {QStringLiteral("isMail"), false},
                                          {QStringLiteral("needsUpdate"), true}});
}

// ---- Selection ----

void QBZTScanListCntrl::checkUncheckSelection()
{
    // A controller exists even while its row is hidden, so membership in rows_ is tested before
    // the selection.
    if (appsSupport_ && rows_.contains(appsSupport_.data()) && appsSupport_->isSelected()) {
        appsSupport_->restoreExcludedAction(nullptr);
        QBZTASLocation* row = appsSupport_->asLocationView();
        if (row->check(QBZTASLocation::kMain).enabled) {
            row->setChecked(QBZTASLocation::kMain, !row->check(QBZTASLocation::kMain).ticked);
            // The state is read again after setChecked, so the action receives the new value.
            row->appsCheckAction(QBZTASLocation::kMain, row->check(QBZTASLocation::kMain).ticked);
        }
    }
    QList<QBZTScanLocation*> collected;
    for (QBZTLocationController* r : folderRows()) {
        if (!r->isSelected())
            continue;
        // Values are flipped for the selected rows first, and the actions run in a second pass, so
        // that each action sees the final state of the whole selection.
        r->setLocationCheckValue(!r->scanLocation()->locCheck(), false);
        if (r->excludeSystemCheckEnabled())
            collected.append(r->scanLocation());
    }
    for (QBZTScanLocation* v : collected)
        v->checkAction();
    // If no selected row qualified, the last folder row's action is run instead, whether or not
    // that row is selected.
    if (collected.isEmpty() && !folderRows().isEmpty())
        folderRows().last()->scanLocation()->checkAction();
}

bool QBZTScanListCntrl::thereAreSelected() const
{
    // A single row never counts, which matches the rule in removeLocationItems that one row stays.
    if (rows_.size() <= 1)
        return false;
    for (LocationRowController* r : rows_)
        if (r->isSelected())
            return true;
    return false;
}

QRect QBZTScanListCntrl::hitRectOfRow(const LocationRowController* row) const
{
    if (auto* a = qobject_cast<QBZTASLocation*>(row->locationView())) {
        // The icon and the header's name box.
        const int h = a->closedHeight();
        return QRect(16, 0, 200, h).translated(a->frame().topLeft());
    }
    auto* v = qobject_cast<QBZTScanLocation*>(row->locationView());
    if (!v)
        return {};
    const QRect check = v->locCheckFrame();
    const QRect icon = v->locImageFrame();
    // Starts at the icon, takes its vertical extent from the check and is as wide as both
    // together. An icon at x 16 and 32 wide with a check at y 10, 100 wide and 20 high, gives the
    // band 16, 10, 132, 20. The rest of the row does not respond to the rubber band.
    const QRect band(icon.x(), check.y(), check.width() + icon.width(), check.height());
    return band.translated(v->frame().topLeft());
}

void QBZTScanListCntrl::selectByRect(const QRect& rect)
{
    // The rows' bands in the scroll view's coordinates: the list view's
    // origin is its scroll offset.
    const QPoint offset = scanListView_->frame().topLeft();
    // The selection is replaced, not extended: a row outside the rectangle is deselected even if
    // it was selected before.
    for (LocationRowController* r : rows_)
        r->setIsSelected(hitRectOfRow(r).translated(offset).intersects(rect));
    NotificationCenter::distributed().post(QStringLiteral("locationItemDidTouched"), windowIdString_);
}

// Moves the selection into the wasSelected flags, to be undone by selectSavedLocations. In
// between, code can use the selection for its own purposes. Rows that are not selected are left
// alone, so a flag set earlier is not erased.
void QBZTScanListCntrl::currLocSelectedAndUnselect()
{
    if (appsSupport_ && appsSupport_->isSelected()) {
        appsSupport_->setIsSelected(false);
        appsSupport_->asLocationView()->setWasSelected(true);
    }
    for (QBZTLocationController* r : folderRows())
        if (r->isSelected()) {
            r->setIsSelected(false);
            r->scanLocation()->setWasSelected(true);
        }
}

// Adds the saved rows back to the selection and clears their flags, so a second call has no
// effect. Rows selected in the meantime are not deselected.
void QBZTScanListCntrl::selectSavedLocations()
{
    if (appsSupport_ && appsSupport_->asLocationView()->wasSelected()) {
        appsSupport_->setIsSelected(true);
        appsSupport_->asLocationView()->setWasSelected(false);
    }
    for (QBZTLocationController* r : folderRows())
        if (r->scanLocation()->wasSelected()) {
            r->setIsSelected(true);
            r->scanLocation()->setWasSelected(false);
        }
}

void QBZTScanListCntrl::activateAllTriangleLocation(bool on)
{
    for (LocationRowController* r : rows_)
        r->setTriangleEnabled(on);
}

// ---- Waiting ----

// The running animations jump to their end rather than being waited for: a
// nested event loop cannot be relied on to advance them (an animation's timer
// does not fire again while its own tick is running, and a wait entered
// inside another list's wait would hold that one up too). An addition ends
// with a fade and a removal with a move, each started by the step before, so
// the round repeats while anything is still running.
void QBZTScanListCntrl::waitUntilAnimationIsTerminated()
{
    // An animated addition takes two rounds: the first finishes the move, whose end handler
    // creates the fade, and the second finishes that fade. It was not in the list of children
    // taken in the first round.
    while (addItemIsAnimating_ || removeItemIsAnimating_) {
        bool finished = false;
        for (RowAnimation* a : findChildren<RowAnimation*>(Qt::FindDirectChildrenOnly)) {
            if (a->isRunning()) {
                // The end handlers run within this call and delete their animations with
                // deleteLater, so the pointers in the list being walked stay valid.
                a->finish();
                finished = true;
            }
        }
        // A flag can be up with nothing running. Without this exit the loop would never end; the
        // flags are settled below instead.
        if (!finished)
            break;
    }
    // A flag whose animation went away: its rows are taken or shown now.
    if (removeItemIsAnimating_)
        takeRemovedRows();
    if (addItemIsAnimating_) {
        if (ViewState* v = animatingView_) {
            v->setHidden(false);
            v->setAlphaValue(1.0);
        }
        animatingView_ = nullptr;
        addItemIsAnimating_ = false;
    }
}

} // namespace ferrow
