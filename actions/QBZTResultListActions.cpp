/*
 * Carries out what a result window's commands do with its found items: move, trash, label, burn,
 * export, save, flag, open and take out of the list. Move, trash, label and burn first park their
 * items, then open a sheet; for move, trash and label the answer returns as a notification
 * addressed to this object's idString, and the parked items are filtered by the chosen option.
 * Moves and trashing go to the engine in moveDel_, while labelling and removal run on threads of
 * startWorker and change the window on the main thread. The host's jobDidTerminate flag keeps
 * these jobs apart: it is cleared before a worker starts and set again in the worker's last
 * main-thread block. endJobsWithoutEvents has to run while the host still exists, because the
 * workers use it until they are joined.
 */
#include "QBZTResultListActions.h"

#include "actions/MoveAnswer.h"

#include "foundation/GlobalState.h"
#include "foundation/QBNumberUtilities.h"
#include "foundation/QBZTErrorDelegate.h"
#include "platform/FinderInfo.h"
#include "platform/NotificationCenter.h"
#include "platform/ObjectRegistry.h"
#include "platform/PathBytes.h"
#include "platform/StringTable.h"
#include "results/ResultPreferences.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QElapsedTimer>
#include <QMutex>
#include <QThread>

#include <sys/stat.h>

#include <algorithm>

namespace ferrow {

namespace {

// These strings are matched against what other code posts, so their spelling, odd as it is in one
// of them, has to stay the same on both sides.
const QString kContinueToMove = QStringLiteral("continueToMove");
const QString kContinueToAssigLabel = QStringLiteral("continueToAssigLabel");
const QString kItemsDidRemove = QStringLiteral("itemsDidRemove");
const QString kStartFindEmptyFolders = QStringLiteral("startFindEmptyFolders");

// One opener serves every object of this class, so it is guarded by a lock rather than kept per
// window.
QMutex gOpenerMutex;
QBZTResultListActions::SheetOpener gOpener;

// Wall-clock seconds since 1970 with a millisecond fraction, so 1500 ms gives 1.5. This is a
// different zero point from the 2001 one used in restore file names, and the two must not be
// mixed.
double nowSeconds()
{
    return double(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
}

// The stored path wins, and the path in the stored reference is used when that is empty. Both can
// be empty, so callers have to expect an empty result.
QString pathOf(const FoundItemPtr& item)
{
    QString p = item->storedPath();
    if (p.isEmpty())
        p = item->storedRef().path;
    return p;
}

// Uses lstat, so a link counts as existing even when its target is gone: the link itself is the
// item. An empty path, or a path that lstat fails on for whatever reason, counts as missing.
bool exists(const QString& path)
{
    struct stat st {};
    return !path.isEmpty() && ::lstat(SystemPath(path).c_str(), &st) == 0;
}

QString formatted(int n)
{
    return QBNumberUtilities::sharedControl().numberToFormatString(n);
}

} // namespace

void QBZTResultListActions::setSheetOpener(SheetOpener opener)
{
    QMutexLocker lock(&gOpenerMutex);
    gOpener = std::move(opener);
}

QString QBZTResultListActions::L(const QString& key)
{
    return StringTable::localized(key);
}

// These three observers last as long as the object, unlike those for the sheet answers, which come
// and go with each request. Their lambdas hold a bare this, so they have to be removed before the
// object goes; endJobsWithoutEvents does that.
QBZTResultListActions::QBZTResultListActions(ResultListHost* host, QObject* parent)
    : QObject(parent)
    , host_(host)
{
    const QString me = idString();
    NotificationCenter::local().addObserver(this, kItemsDidRemove, me,
                                            [this](const Notification& n) { itemsDidRemoved(n.userInfo); });
    NotificationCenter::local().addObserver(this, QStringLiteral("itemsDidRestore"), me,
                                            [this](const Notification& n) { itemsDidRestore(n.userInfo); });
    NotificationCenter::local().addObserver(this, kStartFindEmptyFolders, me,
                                            [this](const Notification& n) { startFindEmptyFolders(n.userInfo); });
}

// Workers are joined before the engine is deleted, since the end of a removal job still calls
// moveDel_.
QBZTResultListActions::~QBZTResultListActions()
{
    endJobsWithoutEvents();
    delete moveDel_.data();
}

// The order of steps matters: no new work may arrive, then running work is told to stop, then the
// gate lets waiting workers go, and only then are the threads joined. Joining before the gate is
// closed could hang, with this thread waiting for a worker that waits for this thread.
void QBZTResultListActions::endJobsWithoutEvents()
{
    // Once: the host may be gone by the second call.
    if (std::exchange(jobsEnded_, true))
        return;
    windowWillClose_ = true;
    // Done before the joins, because a late removal notification would otherwise start another
    // worker and add to threads_ while it is being emptied of running threads.
    NotificationCenter::local().removeObservers(this);
    // A label job ends at its next item.
    if (QBZTFoundItemsController* c = host_->foundItemsCntrl())
        c->abortJob();
    // The workers' waits for the main thread are let go: each is joined
    // without the event loop, while the host they use is still there.
    gate_->close();
    if (moveDel_)
        moveDel_->endWithoutWindow();
    if (auto* burn = findChild<QBBurn*>(QString(), Qt::FindDirectChildrenOnly))
        burn->endWithoutWindow();
    // Finished workers are still joinable and stay in threads_ until here. Destroying a joinable
    // std::thread ends the whole program, so each one is joined even if its job ended long ago.
    for (std::thread& t : threads_)
        if (t.joinable())
            t.join();
}

QString QBZTResultListActions::idString() const
{
    return ObjectRegistry::idString(const_cast<QBZTResultListActions*>(this));
}

// Creates the engine on first use. It gets no parent, so the destructor deletes it. Code that
// merely asks about or clears the engine tests moveDel_ directly, to avoid creating one for
// nothing.
QBZTMoveToTrash* QBZTResultListActions::moveDel()
{
    if (!moveDel_)
        moveDel_ = new QBZTMoveToTrash();
    return moveDel_;
}

FoundItemList QBZTResultListActions::allFoundItems()
{
    QBZTFoundItemsController* c = host_->foundItemsCntrl();
    return c ? c->allItems() : FoundItemList();
}

// ---- Guard, parking, options ----------------------------------------------------------------------

bool QBZTResultListActions::guard(const FoundItemList& items) const
{
    // A list without items is refused with the same beep as a busy window, so callers need no
    // check of their own. Passing also proves that a list taken from the controller came from a
    // controller that exists.
    if (items.empty() || !host_->jobDidTerminate() || host_->isGatheringSize()) {
        host_->beep();
        return false;
    }
    return true;
}

// The list is held twice, here for the filters and answers and in the engine. park and unpark
// change both together, so parked_ should not be set alone.
void QBZTResultListActions::park(const FoundItemList& items)
{
    parked_ = items;
    moveDel()->parkItemsToMove(items);
}

// Resetting the optional makes "nothing parked" distinct from an empty list; readers turn it into
// an empty list themselves. May be called when nothing is parked, and does not create an engine
// just to clear it.
void QBZTResultListActions::unpark()
{
    parked_.reset();
    parkedDestination_.reset();
    if (moveDel_) {
        moveDel_->parkItemsToMove({});
        moveDel_->parkDestination({});
    }
}

FoundItemList QBZTResultListActions::itemsWithFlagOption(const FoundItemList& items, int option)
{
    return moveanswer::itemsWithFlagOption(items, option);
}

// In a comparison of folder contents an item counts with its folder size, otherwise with its size
// without folders. The totals shown in sheets and the burn order both rest on this choice, so they
// agree with each other.
quint64 QBZTResultListActions::sizeOf(const FoundItemPtr& item) const
{
    QBZTFoundItemsController* c = host_->foundItemsCntrl();
    return c && c->isFolderCompareContent() ? item->folderSize() : item->noFolderSize();
}

// foundCount is added to, not set: the caller gives it a starting value, and a count of 4 with
// three matching items becomes 7. With nothing parked the result is 0 and foundCount is left as it
// was. A null foundCount asks for the size alone.
quint64 QBZTResultListActions::sizeOfParkedItemsWithFlagOption(int option, qint32* foundCount)
{
    quint64 total = 0;
    if (!parked_)
        return 0;
    for (const FoundItemPtr& item : itemsWithFlagOption(*parked_, option)) {
        total += sizeOf(item);
        if (foundCount)
            ++*foundCount;
    }
    return total;
}

FoundItemList QBZTResultListActions::itemsToSubstituteWithOption(int option)
{
    return parked_ ? itemsWithFlagOption(*parked_, option) : FoundItemList();
}

// The request is kept under the sheet's name, so a newer request for the same sheet replaces the
// older one.
void QBZTResultListActions::openSheet(const QString& sheet, const QVariantMap& request)
{
    sheetRequests_.insert(sheet, request);
    SheetOpener opener;
    {
        // The opener is copied under the lock and called after it is released. The mutex is not
        // recursive, so an opener that calls setSheetOpener would otherwise block on itself.
        QMutexLocker lock(&gOpenerMutex);
        opener = gOpener;
    }
    if (opener) {
        opener(sheet, request);
        return;
    }
    // Without an opener the move sheet is answered right here with the same notification a sheet
    // would post. The observer for the answer therefore has to be registered before openSheet is
    // called, as sendMoveActionWithItems does.
    if (sheet == QLatin1String("MovePanel")) {
        // No options sheet: every parked item with the default options.
        const bool isTrash = request.value(QStringLiteral("isTrash")).toBool();
        QVariantMap answer{{QStringLiteral("option"), 0},
                           {QStringLiteral("isTrash"), isTrash},
                           {QStringLiteral("reportEmptyFolders"), 0},
                           {QStringLiteral("neastedEmptied"), 0},
                           {QStringLiteral("aliasDict"), QVariantMap()}};
        if (!isTrash) {
            // These two options are added for a move alone, where the items get a place in a
            // chosen folder.
            answer.insert(QStringLiteral("renameOption"), 0);
            answer.insert(QStringLiteral("preserveDirOption"), 0);
        }
        NotificationCenter::local().post(kContinueToMove, idString(), answer);
    }
}

// ---- Move and trash ---------------------------------------------------------------------------------------

void QBZTResultListActions::moveAction()
{
    QBZTFoundItemsController* c = host_->foundItemsCntrl();
    const FoundItemList items = c ? c->items() : FoundItemList();
    if (!guard(items))
        return;
    // Remembered while the folder is being chosen, since the answer carries no hint of where the
    // items came from. It picks the title in chooseLocationPanelWillEnd, which clears it again.
    isMoveBasket_ = true;
    prepareToAskLocationWithItems(items);
}

// The items are parked before the question, because the folder arrives later in
// chooseLocationPanelWillEnd and that call brings no items.
void QBZTResultListActions::prepareToAskLocationWithItems(const FoundItemList& items)
{
    park(items);
    host_->askForDirectory(QStringLiteral("ask_move_Location"));
}

void QBZTResultListActions::chooseLocationPanelWillEnd(int returnCode, const QStringList& folders)
{
    // Code 1 means a folder was chosen, and the move goes on when there is exactly one. Another
    // code drops the parked items.
    if (returnCode == 1) {
        // The list passed is parked_'s own, by reference. That works because the move branch of
        // the callee leaves an already parked list alone; resetting or replacing parked_ there
        // would pull the items away while they are in use.
        if (folders.size() == 1 && parked_)
            sendMoveActionWithItems(*parked_, isMoveBasket_ ? L(QStringLiteral("Move_Basket"))
                                                             : L(QStringLiteral("Move_Selection")),
                                    0, folders.first());
    } else {
        unpark();
    }
    isMoveBasket_ = false;
}

void QBZTResultListActions::trashAction()
{
    QBZTFoundItemsController* c = host_->foundItemsCntrl();
    const FoundItemList items = c ? c->items() : FoundItemList();
    if (!guard(items))
        return;
    sendMoveActionWithItems(items, L(QStringLiteral("Trash_Basket")), 1);
}

// A whichAction of 1 trashes and other values move to where. Nothing is moved here: the items are
// parked and the options sheet is opened, and continueToMove does the rest once the answer
// arrives.
void QBZTResultListActions::sendMoveActionWithItems(const FoundItemList& items, const QString& info,
                                                    int whichAction, const QString& where)
{
    QBZTFoundItemsController* c = host_->foundItemsCntrl();
    const bool isTrash = whichAction == 1;
    // Steps 1 and 2 (the name and secure deletion: in the sheet's request).
    const qint64 security = resultprefs::integerValue(QStringLiteral("Security Trash"), 2);
    // Step 3.
    quint64 size = 0;
    for (const FoundItemPtr& item : items)
        size += sizeOf(item);
    // Step 5.
    moveDel();
    // Trashing parks its own list each time, replacing whatever was parked, whereas a move keeps
    // the list parked when the folder was asked for and parks here just when there is none.
    if (isTrash)
        park(items);
    else {
        if (!parked_)
            park(items);
        parkedDestination_ = where;
        moveDel_->parkDestination(where);
    }
    // Step 6.
    if (!observingMove_) {
        // The flag keeps this to one registration. If the sheet is requested again before an
        // answer, a second observer would run continueToMove twice for one answer, the second time
        // with nothing parked.
        observingMove_ = true;
        NotificationCenter::local().addObserver(this, kContinueToMove, idString(),
                                                [this](const Notification& n) { continueToMove(n.userInfo); });
    }
    moveanswer::SheetContext context;
    context.window = host_->window();
    context.delegate = this;
    context.basketCntrl = dynamic_cast<QObject*>(host_->basketCntrl());
    context.foundItemsCntrl = c;
    context.isTrash = isTrash;
    context.info = info;
    context.destination = isTrash ? QString() : where;
    context.size = size;
    context.count = int(items.size());
    context.securityLevel = int(security);
    context.isSameSearch = c && c->isSameSearch();
    context.excludeFolder = c && c->excludeFolder();
    context.isAperture = c && c->isAperture();
    context.isMasterImages = c && c->isMasterImages();
    context.flagColumnIsInstalled = host_->flagColumnIsInstalled();
    QVariantMap request = moveanswer::optionsSheetRequest(context);
    request.insert(QStringLiteral("aMarkColumnIsPresent"), host_->aMarkColumnIsInstalled());
    openSheet(QStringLiteral("MovePanel"), request);
}

// Does nothing when no answer is awaited, so it can be called on each way out. The flag is cleared
// together with the observer, so that the next request registers again.
void QBZTResultListActions::stopObservingMove()
{
    if (!observingMove_)
        return;
    observingMove_ = false;
    NotificationCenter::local().removeObservers(this, kContinueToMove);
}

FoundItemList QBZTResultListActions::removeItemsWithoutMaster(const FoundItemList& masters, const FoundItemList& items)
{
    return moveanswer::removeItemsWithoutMaster(masters, items);
}

// Takes the sheet's answer, narrows the parked items by its option and hands a request to the
// engine. Parked items, destination and observer are gone by the time the engine starts, on every
// path through here.
void QBZTResultListActions::continueToMove(const QVariantMap& info)
{
    const bool isTrash = info.value(QStringLiteral("isTrash")).toBool();
    // Step 1.
    if (info.value(QStringLiteral("cancel")).toBool()) {
        unpark();
        stopObservingMove();
        return;
    }
    // Step 2.
    FoundItemList items = itemsWithFlagOption(parked_.value_or(FoundItemList()),
                                              info.value(QStringLiteral("option")).toInt());
    // Copied out, like the items above, before unpark clears it. Moving unpark up would leave an
    // empty list and no destination.
    const QString destination = parkedDestination_.value_or(QString());
    unpark();
    stopObservingMove();
    // Steps 3 and 4: a master that this job removes is no master.
    QVariantMap answer = info;
    items = moveanswer::applyAliasChoiceAtJobStart(std::move(items), answer);
    // The option or the alias choice can leave nothing to do. The user is told, and nothing needs
    // undoing, as the parking was already cleared.
    if (items.empty()) {
        // Step 5.
        QBZTErrorDelegate::sharedControl().showError(
            QStringLiteral("No_Items_To_Move"), QString(),
            {L(isTrash ? QStringLiteral("Trash_Descr") : QStringLiteral("Move_Move"))});
        return;
    }
    moveanswer::RequestContext context;
    context.isSameSearch = foundItemsCntrl() && foundItemsCntrl()->isSameSearch();
    context.excludeFolder = foundItemsCntrl() && foundItemsCntrl()->excludeFolder();
    context.emptyFoldersWindow = host_->isASearchForEmptyFoldersAfterTrashed();
    context.delegate = this;
    context.window = host_->window();
    context.destination = destination;
    const QVariantMap request = moveanswer::engineRequest(items, answer, context);
    sendMoveRequest(request);
}

void QBZTResultListActions::sendMoveRequest(const QVariantMap& request)
{
    lastMoveRequest_ = request;
    moveDel()->moveWithDict(request);
}

// Trashes at once, without a sheet, so nothing is parked and no observer is needed. An empty drag
// is ignored silently, which is one reason guard is not used here.
void QBZTResultListActions::trashDraggedItems(const FoundItemList& items)
{
    QBZTFoundItemsController* c = host_->foundItemsCntrl();
    if (items.empty() || !c)
        return;
    // Besides the checks that guard makes, a running engine job is refused, since this request
    // goes straight to the engine with no sheet in between.
    if (!host_->jobDidTerminate() || host_->isGatheringSize() || (moveDel_ && moveDel_->jobInProgress())) {
        host_->beep();
        return;
    }
    sendMoveRequest({{QStringLiteral("items"), QVariant::fromValue(items)},
                     {QStringLiteral("isSameSearch"), c->isSameSearch()},
                     {QStringLiteral("delegate"), QVariant::fromValue<QObject*>(this)},
                     {QStringLiteral("window"), QVariant::fromValue(host_->window())},
                     {QStringLiteral("isTrash"), true}});
}

// ---- Finder labels --------------------------------------------------------------------------------------------

void QBZTResultListActions::systemLabelAction(int tag)
{
    // Tag 1 labels the selection and other tags the controller's current items. The same test
    // picks the title below, so both have to change together.
    QBZTFoundItemsController* c = host_->foundItemsCntrl();
    const FoundItemList items = tag == 1 ? host_->selectedItems() : (c ? c->items() : FoundItemList());
    if (!guard(items))
        return;
    park(items);
    // Registered once per awaited answer, as for moves; continueToAssigLabel takes it away again
    // whether the answer is a cancel or a label.
    if (!observingLabel_) {
        observingLabel_ = true;
        NotificationCenter::local().addObserver(this, kContinueToAssigLabel, idString(),
                                                [this](const Notification& n) { continueToAssigLabel(n.userInfo); });
    }
    openSheet(QStringLiteral("ColorLabelPanel"),
              {{QStringLiteral("window"), QVariant::fromValue(host_->window())},
               {QStringLiteral("count"), int(items.size())},
               {QStringLiteral("info"), L(tag == 1 ? QStringLiteral("SystemLabel_Selection")
                                                   : QStringLiteral("SystemLabel_Basket"))},
               {QStringLiteral("delegate"), QVariant::fromValue<QObject*>(this)},
               {QStringLiteral("delegate2"), QVariant::fromValue<QObject*>(this)},
               {QStringLiteral("isExcludeFolder"), c && c->excludeFolder()}});
}

void QBZTResultListActions::continueToAssigLabel(const QVariantMap& info)
{
    observingLabel_ = false;
    NotificationCenter::local().removeObservers(this, kContinueToAssigLabel);
    if (info.value(QStringLiteral("cancel")).toBool()) {
        unpark();
        return;
    }
    // A filtered copy goes to the worker, while the parked list stays in place until the worker's
    // last main-thread block calls unpark.
    const FoundItemList items =
        itemsWithFlagOption(parked_.value_or(FoundItemList()), info.value(QStringLiteral("option")).toInt());
    if (QBZTBasketColumn* column = host_->basketCntrl())
        column->jobForDisplayingDidStart();
    // Cleared on this thread before the worker exists, so a second command arriving right
    // afterwards is already refused by guard.
    host_->setJobDidTerminated(false);
    host_->setIsLabelling(true);
    host_->setLabelCounts(0, qint32(items.size()));
    host_->setStartTime(nowSeconds());
    host_->showProgress(QBZTErrorDelegate::replaceContentOfString(
        L(QStringLiteral("LabelProgress")), {formatted(0), formatted(int(items.size()))}));
    const int label = info.value(QStringLiteral("label")).toInt();
    // Label and items are captured by value, because this method returns while the worker is still
    // using them.
    startWorker([this, label, items] { doContinueAssignLabel(label, items); });
}

// Runs on a worker thread. Single failures do not stop the loop; they are counted and reported
// together at the end. An abort takes effect between items, so an item's label is never left half
// processed.
void QBZTResultListActions::doContinueAssignLabel(int label, FoundItemList items)
{
    QBZTFoundItemsController* c = host_->foundItemsCntrl();
    if (c)
        c->setJobIsAborted(false);
    // Belongs to this run alone; without the reset the failures of an earlier job would be
    // reported again.
    labelFailures_ = 0;
    qint32 labelled = 0;
    const qint32 total = qint32(items.size());
    for (const FoundItemPtr& item : items) {
        if (c && c->jobIsAborted())
            break;
        // Counted before the attempt, so vanished and failed items move the progress on too, and a
        // run that is not aborted ends at the total.
        ++labelled;
        // Queued, so the worker does not wait for the window at each item. The count is captured
        // by value because the loop goes on changing it before the call runs.
        QMetaObject::invokeMethod(this, [this, labelled, total] { host_->setLabelCounts(labelled, total); },
                                  Qt::QueuedConnection);
        const QString path = pathOf(item);
        if (!exists(path))
            continue; // vanished: skipped without a message
        FinderInfo finder;
        // Has to be asked before the write: afterwards the item would look changed because of this
        // job itself. The answer is passed to renewFoundFacts below.
        const bool unchanged = item->isUnchangedSinceFound();
        OSErr status = readFinderInfo(path, finder, true);
        if (status == kNoErr) {
            // The label sits in bits 1 to 3 (mask 0x0E) and the other flags must survive. With
            // flags 0x400C and label 3, clearing gives 0x4000, and 3 * 2 = 6 is added for 0x4006.
            // Label 0 adds nothing and so removes the label. The second mask keeps a label above 7
            // from spilling into neighbouring bits.
            quint16 flags = quint16(finder.finderFlags() & ~0x0E);
            if (label > 0)
                flags = quint16(flags | ((label * 2) & 0x0E));
            finder.setFinderFlags(flags);
            status = writeFinderInfo(path, finder, true);
            if (status == kNoErr) {
                // The item in memory takes the new flags after the file has them, so a failed
                // write leaves the list showing what is on disk.
                item->setfFlags(flags);
                // Writing the label changed the item's change time.
                item->renewFoundFacts(unchanged);
            }
        }
        if (status != kNoErr) {
            ++labelFailures_;
            qWarning("the label of %s could not be written (status %d)", qUtf8Printable(path), int(status));
        }
        if (c && c->jobIsAborted())
            break;
    }
    // The closing true makes the worker wait until this block has run. Everything that touches the
    // window is gathered here, on the main thread.
    QBZTFoundItemsController::onMainThread(
        [this, labelled, total] {
            host_->setLabelCounts(labelled, total);
            host_->reloadAndPerformChangeSelectionWork();
            unpark();
            // One failure uses the singular text without a number; three use the plural text with
            // "3" filled in. The message comes before the job flag is set back, so other jobs stay
            // refused until it has been dealt with.
            if (labelFailures_.load() > 0)
                QBZTErrorDelegate::sharedControl().showError(
                    labelFailures_.load() < 2 ? QStringLiteral("Label_Not_Written_Sing")
                                              : QStringLiteral("Label_Not_Written_Plur"),
                    QString(), labelFailures_.load() < 2 ? QStringList() : QStringList{formatted(labelFailures_.load())});
            host_->setJobDidTerminated(true);
            if (QBZTBasketColumn* column = host_->basketCntrl())
                column->jobForDisplayingDidEnd();
            host_->setStartTime(0);
            host_->setIsLabelling(false);
            host_->setNotShowStop(false);
            // Sent last, so that receivers find the window's flags already back in their idle
            // state.
            emit jobDidEnd();
        },
        true);
}

// ---- Burning ------------------------------------------------------------------------------------------------------

void QBZTResultListActions::burnAction()
{
    QBZTFoundItemsController* c = host_->foundItemsCntrl();
    const FoundItemList items = c ? c->items() : FoundItemList();
    if (!guard(items))
        return;
    // Kept until doContinueBurn is given the answer; that method unparks on each of its ways out.
    park(items);
    // c is used without a test because guard refused an empty list, and the list is empty when
    // there is no controller.
    openSheet(QStringLiteral("Burn"), {{QStringLiteral("delegate"), QVariant::fromValue<QObject*>(this)},
                                       {QStringLiteral("window"), QVariant::fromValue(host_->window())},
                                       {QStringLiteral("isExcludeFolder"), c->excludeFolder()},
                                       {QStringLiteral("isFolderCompareContent"), c->isFolderCompareContent()}});
}

namespace {

// The message of count items: its singular's key or its plural's.
QString keyFor(int count, const QString& singular, const QString& plural)
{
    // Zero also gives the singular key, which does not matter here because the callers ask for a
    // key when the count is above zero.
    return count < 2 ? singular : plural;
}

QStringList countArguments(int count)
{
    // Matches keyFor: the singular text has no place for a number, so it gets no argument.
    return count > 1 ? QStringList{formatted(count)} : QStringList();
}

// Asks on the main thread whether to go on; the button chosen (1: Continue;
// 0 when the window went before the question could be asked).
int askToContinue(const QString& key, int count)
{
    // The variable is filled by reference from the main thread, which works because the call below
    // waits. It stays 0 if the block never runs, and callers treat everything but 1 as a refusal.
    int chosen = 0;
    QBZTFoundItemsController::onMainThread(
        [&] {
            chosen = QBZTErrorDelegate::sharedControl().askToTheUser(key, QString(), countArguments(count),
                                                                     QStringLiteral("Continue_Button"),
                                                                     QStringLiteral("Cancel"), QString());
        },
        true);
    return chosen;
}

void showCountError(const QString& key, int count)
{
    QBZTFoundItemsController::onMainThread(
        [&] { QBZTErrorDelegate::sharedControl().showError(key, QString(), countArguments(count)); }, true);
}

QString skippedSongsKey(int count)
{
    return keyFor(count, QStringLiteral("No_Burned_Music_Collect_Sing"), QStringLiteral("No_Burned_Music_Collect_Plur"));
}

QString notFoundKey(int count)
{
    return keyFor(count, QStringLiteral("Not_Found_Sing"), QStringLiteral("Not_Found_Plur"));
}

} // namespace

FoundItemList QBZTResultListActions::burnCandidatesLargestFirst(int option) const
{
    // Each size is worked out once and stored beside its item, rather than again in each
    // comparison. The sort is stable, so sizes 5, 9, 5 become 9, 5, 5 with the two equal items
    // still in list order.
    std::vector<std::pair<quint64, FoundItemPtr>> bySize;
    for (const FoundItemPtr& item : itemsWithFlagOption(parked_.value_or(FoundItemList()), option))
        bySize.emplace_back(sizeOf(item), item);
    std::stable_sort(bySize.begin(), bySize.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    FoundItemList candidates;
    candidates.reserve(bySize.size());
    for (const auto& entry : bySize)
        candidates.push_back(entry.second);
    return candidates;
}

// Sorts the candidates into burnable items, songs to skip and missing items. It returns false when
// the burner was stopped, and the caller must then not use the partly filled list. Items are
// appended to burn, which has to be empty on entry.
bool QBZTResultListActions::checkBurnCandidates(const FoundItemList& candidates, QBZTBurnTarget* burner,
                                                FoundItemList& burn)
{
    skippedSongs_ = 0;
    notFound_ = 0;
    int examined = 0;
    for (const FoundItemPtr& item : candidates) {
        if (burner && burner->wasStopped())
            return false;
        // The song test comes first, so a song whose file is missing counts as a skipped song and
        // not as a missing item; no item is counted twice.
        if (item->isSyncSong())
            ++skippedSongs_;
        else if (!exists(pathOf(item)))
            ++notFound_;
        else
            burn.push_back(item);
        // Counts skipped items too, so a check that runs to its end reports the full number of
        // candidates.
        ++examined;
        if (burner)
            burner->setAlreadyCheckedCount(examined);
    }
    return true;
}

// Asks up to two questions, one for skipped songs and one for missing items. The second is left
// out once the first is refused, and a window that closed before the question counts as a refusal.
bool QBZTResultListActions::confirmBurnSkips()
{
    bool cancelled = false;
    if (skippedSongs_.load() > 0 && askToContinue(skippedSongsKey(skippedSongs_.load()), skippedSongs_.load()) != 1)
        cancelled = true;
    if (!cancelled && notFound_.load() > 0 && askToContinue(notFoundKey(notFound_.load()), notFound_.load()) != 1)
        cancelled = true;
    // Cleared after asking, so that reportBurnSkips later in the same run does not tell the user
    // the same thing again.
    skippedSongs_ = 0;
    notFound_ = 0;
    return !cancelled;
}

// Has something to say when the questions of confirmBurnSkips were never asked, which is the case
// when every candidate was skipped and nothing was left to burn.
void QBZTResultListActions::reportBurnSkips()
{
    if (skippedSongs_.load() > 0)
        showCountError(skippedSongsKey(skippedSongs_.load()), skippedSongs_.load());
    if (notFound_.load() > 0)
        showCountError(notFoundKey(notFound_.load()), notFound_.load());
    skippedSongs_ = 0;
    notFound_ = 0;
}

// Prepares the burn list and hands it to the burner, which may be null. It goes through
// onMainThread for messages and unparking, so it may run on a worker. Apart from a cancelled
// sheet, each path gives a present burner its items, even if that is an empty list with size 0.
void QBZTResultListActions::doContinueBurn(const QVariantMap& answer, QBZTBurnTarget* burner)
{
    QBZTFoundItemsController* c = host_->foundItemsCntrl();
    const bool excludeFolder = c && c->excludeFolder();
    const QVariantMap info{{QStringLiteral("window"), QVariant::fromValue(host_->window())},
                           {QStringLiteral("discName"), answer.value(QStringLiteral("discName"))},
                           {QStringLiteral("preserveDirOption"), answer.value(QStringLiteral("preserveDirOption"))},
                           {QStringLiteral("containsFolders"), !excludeFolder}};
    // Clears the parking on the main thread, where it was set up. Each return below must call it
    // first, or the items would stay parked after the job.
    const auto finish = [this] {
        QBZTFoundItemsController::onMainThread([this] { unpark(); }, true);
    };
    // Step 1.
    if (answer.value(QStringLiteral("cancel")).toBool()) {
        finish();
        return;
    }
    // Step 2.
    const FoundItemList candidates = burnCandidatesLargestFirst(answer.value(QStringLiteral("option")).toInt());
    FoundItemList burn;
    quint64 total = 0;
    if (candidates.empty()) {
        // Step 3.
        QBZTFoundItemsController::onMainThread(
            [] {
                QBZTErrorDelegate::sharedControl().showError(QStringLiteral("No_Items_To_Move"), QString(),
                                                             {L(QStringLiteral("Burn_Descr"))});
            },
            true);
    } else {
        // Step 4.
        if (!checkBurnCandidates(candidates, burner, burn)) {
            // Step 5.
            if (burner)
                burner->setBurnItems({}, 0, info);
            finish();
            return;
        }
        // Step 6. An answer other than Continue ends the preparation: nothing
        // is handed over to burn.
        bool cancelled = false;
        // With nothing left to burn there is no point in asking whether to continue; the skips are
        // then reported as plain messages after the hand-over.
        if (!burn.empty()) {
            cancelled = !confirmBurnSkips();
            if (cancelled) {
                burn.clear();
            } else {
                // The total covers the items that remain, not the skipped ones. After a refusal it
                // stays 0, in step with the emptied list.
                for (const FoundItemPtr& item : burn)
                    total += sizeOf(item);
            }
        }
        // Step 7.
        if (!cancelled && !excludeFolder && !burn.empty()) {
            // Grouping is done when folders may be among the items. It comes after the total is
            // summed, so the size is that of the ungrouped list.
            if (burner)
                burner->updateFieldInfoWithString(L(QStringLiteral("Grouping_Burn")));
            // Without a controller the static grouping is used. The burner is handed on in both
            // cases.
            burn = c ? c->groupItemsByLocation(burn, burner) : QBZTFoundItemsController::groupByLocation(burn, burner);
        }
    }
    // Step 8.
    if (burner)
        burner->setBurnItems(burn, total, info);
    reportBurnSkips();
    // Step 9.
    finish();
}

// ---- Export, save, flags, Finder ----------------------------------------------------------------------------------

void QBZTResultListActions::exportAction()
{
    // Exports the controller's current items, whereas saveResultMenuAction takes all of them.
    // After guard, c is known to exist.
    QBZTFoundItemsController* c = host_->foundItemsCntrl();
    const FoundItemList items = c ? c->items() : FoundItemList();
    if (!guard(items))
        return;
    openSheet(QStringLiteral("ExportHtml"), {{QStringLiteral("name"), c->currBasketTitle()},
                                             {QStringLiteral("items"), QVariant::fromValue(items)},
                                             {QStringLiteral("window"), QVariant::fromValue(host_->window())},
                                             {QStringLiteral("columns"), c->currentColumns()},
                                             {QStringLiteral("foundItemsDelegate"), QVariant::fromValue<QObject*>(c)}});
}

void QBZTResultListActions::saveResultMenuAction()
{
    // Takes allItems rather than items, so the saved result holds the whole list and not just the
    // part currently shown as the basket.
    QBZTFoundItemsController* c = host_->foundItemsCntrl();
    const FoundItemList items = c ? c->allItems() : FoundItemList();
    if (!guard(items))
        return;
    openSheet(QStringLiteral("SavedResult"),
              {{QStringLiteral("items"), QVariant::fromValue(items)},
               {QStringLiteral("window"), QVariant::fromValue(host_->window())},
               {QStringLiteral("foundItemsCntrl"), QVariant::fromValue<QObject*>(c)},
               {QStringLiteral("basketCntrl"), QVariant::fromValue<QObject*>(dynamic_cast<QObject*>(host_->basketCntrl()))}});
}

// Runs directly on the calling thread with no guard or job flag, since it changes marks in memory.
// Just the view on show is refreshed.
void QBZTResultListActions::markAsFlagged()
{
    for (const FoundItemPtr& item : host_->selectedItems())
        item->setUserFlag();
    if (host_->listIsVisible())
        host_->updateMe();
    else
        host_->updateiBrowser();
}

void QBZTResultListActions::revealInFinder()
{
    // Acts on a selection of exactly one item that has a path; otherwise nothing happens, without
    // a beep.
    const FoundItemList selected = host_->selectedItems();
    if (selected.size() == 1 && !pathOf(selected.front()).isEmpty())
        host_->revealPath(pathOf(selected.front()));
}

void QBZTResultListActions::launchWithFinder()
{
    // Items without a path are left out and the rest are opened in one call.
    QStringList paths;
    for (const FoundItemPtr& item : host_->selectedItems())
        if (!pathOf(item).isEmpty())
            paths << pathOf(item);
    if (!paths.isEmpty())
        host_->openPaths(paths);
}

// ---- Removal -------------------------------------------------------------------------------------------------------

void QBZTResultListActions::removeFromList()
{
    host_->setNotShowStop(false);
    if (!host_->jobDidTerminate() || host_->isGatheringSize()) {
        host_->beep();
        return;
    }
    removeFromList(host_->selectedItems(), false, true);
}

void QBZTResultListActions::itemsDidRemoved(const QVariantMap& info)
{
    const FoundItemList items = FoundItemsOfVariant(info.value(QStringLiteral("items")));
    // Set before the removal starts, since this flag decides about the Stop button while the job
    // runs; the end of the job sets it back.
    host_->setNotShowStop(info.value(QStringLiteral("notShowStop")).toBool());
    removeFromList(items, info.value(QStringLiteral("isTrashed")).toBool(), true);
}

void QBZTResultListActions::itemsDidRestore(const QVariantMap& info)
{
    // An undone move: the items are back at their place and in the window.
    if (QBZTFoundItemsController* c = host_->foundItemsCntrl())
        c->restoreMovedItems(FoundItemsOfVariant(info.value(QStringLiteral("items"))));
}

// Starts the removal on a worker. The busy test is repeated here because removal notifications
// reach this method directly, without passing the menu command's test.
void QBZTResultListActions::removeFromList(const FoundItemList& items, bool isTrashed, bool showStop)
{
    Q_UNUSED(showStop); // the Stop button follows notShowStop
    // Step 1.
    if (!host_->jobDidTerminate() || host_->isGatheringSize()) {
        host_->beep();
        return;
    }
    // Steps 2 and 3.
    const QString message =
        QBZTErrorDelegate::replaceContentOfString(L(QStringLiteral("RemoveInProgress")), {formatted(int(items.size()))});
    if (QBZTBasketColumn* column = host_->basketCntrl())
        column->jobForDisplayingDidStart();
    // As with labelling, the window is marked busy before the thread is started, so no other
    // command can slip in between.
    host_->setJobDidTerminated(false);
    host_->setIsRemoving(true);
    host_->setStartTime(nowSeconds());
    host_->showProgress(message);
    // Step 4.
    startWorker([this, items, isTrashed] { doRemoveTimer(items, isTrashed); });
}

// Runs on a worker, with the list work done there and the window touched through the main thread.
void QBZTResultListActions::doRemoveTimer(FoundItemList items, bool isTrashed)
{
    // Waits for the tooltips to be taken away before the items leave the list, so that none
    // remains for an item already removed.
    QBZTFoundItemsController::onMainThread([this, items] { host_->removeToolTipsForArray(items); }, true);
    if (QBZTFoundItemsController* c = host_->foundItemsCntrl())
        c->removeFromList(items, isTrashed);
    // A window that is closing gets no final update: its flags stay as they are and jobDidEnd is
    // not sent. Code waiting for the end should look at jobsRunning instead of relying on the
    // signal alone.
    if (windowWillClose_.load())
        return;
    QBZTFoundItemsController::onMainThread(
        [this] {
            host_->setJobDidTerminated(true);
            if (QBZTBasketColumn* column = host_->basketCntrl())
                column->jobForDisplayingDidEnd();
            host_->setStartTime(0);
            host_->setIsRemoving(false);
            host_->setNotShowStop(false);
            // The engine is told to release its array once the items are out of the list, so this
            // stays at the end of the job.
            if (moveDel_)
                moveDel_->releaseDArray();
            emit jobDidEnd();
        },
        true);
}

void QBZTResultListActions::startFindEmptyFolders(const QVariantMap& info)
{
    host_->proceedToSearchEmptyFolders(info);
    if (moveDel_)
        moveDel_->foldersToCheckForEmptyArray();
}

// ---- Workers ---------------------------------------------------------------------------------------------------------

void QBZTResultListActions::startWorker(std::function<void()> body)
{
    // Raised before the thread starts, so a caller asking straight afterwards already sees the
    // job. threads_ has no lock, so workers are to be started from the thread that later joins
    // them.
    ++workers_;
    threads_.emplace_back(MainThreadGate::bound(gate_, [this, body = std::move(body)] {
        body();
        // Lowered after the body has returned. While the body's last main-thread block is sending
        // jobDidEnd, jobsRunning still answers true for this worker.
        --workers_;
    }));
}

bool QBZTResultListActions::jobsRunning() const
{
    // Covers both kinds of work, the threads started here and the engine's own job, which workers_
    // does not count.
    return workers_.load() > 0 || (moveDel_ && moveDel_->jobInProgress());
}

// Events are processed while waiting because workers block until the main thread runs their
// closing blocks; a plain wait would never end. False means the time ran out and jobs may still be
// running: nothing is stopped.
bool QBZTResultListActions::waitForJobs(int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    while (workers_.load() > 0 || (moveDel_ && moveDel_->jobInProgress())) {
        if (t.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    // Delivers notifications still queued when the engine ended. One of them may start a removal,
    // which the second loop then waits for within the same time limit, as the timer is not
    // restarted.
    QCoreApplication::processEvents();
    // The engine's end may start a removal job.
    while (workers_.load() > 0) {
        if (t.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    return true;
}

void QBZTResultListActions::windowWillClose()
{
    // Announces the closing without stopping or joining workers; that is left to
    // endJobsWithoutEvents. A removal that finishes after this skips its final window update.
    windowWillClose_ = true;
    if (moveDel_)
        moveDel_->cleanupUndoMemory();
}

} // namespace ferrow
