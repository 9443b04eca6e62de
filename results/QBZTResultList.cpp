/*
 * Runs the list of found items in a result window: it loads a search result, keeps the rows
 * sorted, follows the selection and routes column, menu, drag and search actions. A result enters
 * through listWithResult, is announced on the bus when loaded, gets sorted on the main thread and
 * is then shown through the model and the view. Later sorts and folder sizes run on two worker
 * threads whose ends are handled on the main thread. The flags jobDidTerminate_, isSort_ and
 * isGatheringSize_ decide which job may start. Sorting and folder sizes do nothing until a result
 * has created the controller.
 */
#include "QBZTResultList.h"

#include "QBZTPathList.h"

#include "ResultDrag.h"
#include "ResultPreferences.h"

#include "engine/SearchKeys.h"
#include "foundation/GlobalState.h"
#include "foundation/MainThreadGate.h"
#include "foundation/QBNumberUtilities.h"
#include "platform/NotificationCenter.h"
#include "platform/ObjectRegistry.h"
#include "platform/StringTable.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QHash>
#include <QMutex>

#include <cmath>

namespace ferrow {

namespace {
const QString kLoadFoundItemsDidTerminate = QStringLiteral("loadFoundItemsDidTerminate");
const QString kListViewSessions = QStringLiteral("List View Sessions");
const QString kBaskets = QStringLiteral("Baskets");
const QString kBasketService = QStringLiteral("Basket_Service");
const QString kCalculateFolderSize = QStringLiteral("Calculate Folder Size");
const QString kSearchFoundItemsOption = QStringLiteral("Search Found Items Option");
const QString kSearchFoundItemsChoice = QStringLiteral("Search Found Items Choice");
const QString kCreateSearchBasket = QStringLiteral("Create Search Basket");
const QString kBundleIdentifier = QStringLiteral("org.ferrow.karvelplus");

double nowSeconds()
{
    return double(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
}

// The provider sits in a function-local static, so it is constructed on first use and can be set
// or asked for during static initialization of another unit.
std::function<QList<FlagMenuRecord>&()>& resultMenuProvider()
{
    static std::function<QList<FlagMenuRecord>&()> provider;
    return provider;
}

} // namespace

void SetResultMenuFlagRecordsProvider(std::function<QList<FlagMenuRecord>&()> provider)
{
    resultMenuProvider() = std::move(provider);
}

// Answers the live list by reference because removeFlagItems edits the records in place, and those
// edits are seen by all result lists of the process. Without a provider the callers share one
// empty list, so loops over it do nothing, but first() needs an isEmpty() check before it.
QList<FlagMenuRecord>& ResultMenuFlagRecords()
{
    static QList<FlagMenuRecord> none;
    if (resultMenuProvider())
        return resultMenuProvider()();
    return none;
}

// ---- Life cycle ------------------------------------------------------------------------------

namespace {
// Guards gActionsFactory alone; the constructor copies the factory out under it.
QMutex gActionsFactoryMutex;
ResultListActionsFactory gActionsFactory;
} // namespace

void SetResultListActionsFactory(ResultListActionsFactory factory)
{
    QMutexLocker lock(&gActionsFactoryMutex);
    gActionsFactory = std::move(factory);
}

QBZTResultList::QBZTResultList(QBZTResultPanel* panel)
    : panel_(panel)
    , model_(std::make_unique<QBZTFoundItemsModel>())
{
    ResultListActionsFactory factory;
    {
        // The lock covers just the copy. Calling the factory while holding it would deadlock as
        // soon as the factory built another list or set a new factory, since the mutex is not
        // recursive.
        QMutexLocker lock(&gActionsFactoryMutex);
        factory = gActionsFactory;
    }
    if (factory) {
        // ownActions_ owns the object and actions_ is the pointer the rest of the class uses.
        // Without a factory actions_ stays null, so the menu actions test it before use.
        ownActions_ = factory(*this);
        actions_ = ownActions_.get();
    }
    // The menu entries are shared between windows, so another list may already have switched them
    // to "Check/Uncheck"; the first record stands for the state of the whole set.
    const QList<FlagMenuRecord>& records = ResultMenuFlagRecords();
    resultMenuAlreadyRemoved_ = !records.isEmpty() && records.first().alreadyRemoved;
    auto& bus = NotificationCenter::distributed();
    bus.addObserver(this, QStringLiteral("optionListGroupViewDidChange"), kBundleIdentifier,
                    [this](const Notification&) {
                        if (controller_ && !windowWillClose_) {
                            controller_->updateGroupInfoArrayWithObject(windowIdString());
                            if (view_)
                                view_->redisplay();
                        }
                    });
    // One notification both starts and stops the job: the stored preference decides which, so it
    // must be written before the post, as abortJobAction does.
    bus.addObserver(this, QStringLiteral("calculateFoldersSize"), kBundleIdentifier, [this](const Notification&) {
        if (resultprefs::boolValue(kCalculateFolderSize, false))
            calculateFoldersSize();
        else
            calcSizeWasStopped_ = true;
    });
    // Each list hears the menu command, and the key window test keeps the others from opening a
    // panel as well.
    bus.addObserver(this, QStringLiteral("columnsMenuItemChosen"), kBundleIdentifier, [this](const Notification&) {
        if (isKeyWindow_ && controller_ && !windowWillClose_)
            emit columnsPanelRequested({{QStringLiteral("columns"), controller_->currentColumns()},
                                        {QStringLiteral("isPriority"), controller_->isPriority()}});
    });
    bus.addObserver(this, QStringLiteral("sizeScaleDidChange"), kBundleIdentifier,
                    [this](const Notification&) { sizeScaleDidChange(); });
}

QBZTResultList::~QBZTResultList()
{
    // The order of this teardown matters. The actions go first while the items still exist, the
    // observers go before anything they touch, and the stop flag is set before the size thread is
    // joined so that its loop ends at the next item.
    windowWillClose_ = true;
    // The actions' workers end before the items go.
    actions_ = nullptr;
    ownActions_.reset();
    NotificationCenter::distributed().removeObservers(this);
    calcSizeWasStopped_ = true;
    // The sort's waits for the main thread (song headers read there) are let
    // go: both threads are joined without the event loop.
    gate_->close();
    // Destroying a std::thread that is still joinable terminates the process, so both threads are
    // joined here even if they finished long ago.
    if (sortThread_.joinable())
        sortThread_.join();
    if (sizeThread_.joinable())
        sizeThread_.join();
    // The controller lets its threads go and joins them (no event is
    // served); the model goes after it, as it shows the controller's items.
    controller_.reset();
    model_.reset();
}

void QBZTResultList::setView(QBZTResultListView* view)
{
    view_ = view;
}

QString QBZTResultList::windowIdString() const
{
    return panel_ ? panel_->windowIdString() : QString();
}

// Saves the collapsed groups of the old basket before its content is replaced. The restore flag is
// set even when nothing was saved, so takeGroupsToCollapse looks up the next content in any case.
void QBZTResultList::prepareToChangeiBrowserContent(QObject* oldBasketView)
{
    const QList<int> collapsed = browserCollapsedGroups ? browserCollapsedGroups() : QList<int>();
    if (!collapsed.isEmpty() && controller_) {
        QVariantList groups;
        for (int g : collapsed)
            groups << g;
        controller_->saveiBrowserInfo({{collapsedGroupsKey(), groups}}, oldBasketView);
    }
    restoreCollapsedGroups_ = true;
}

// Hands out the saved groups once per change of content: the flag is cleared on the first call,
// and later calls answer an empty list until prepareToChangeiBrowserContent sets it again. Saved
// values that are not numbers or are negative are dropped.
QList<int> QBZTResultList::takeGroupsToCollapse()
{
    QList<int> out;
    if (!restoreCollapsedGroups_ || !controller_)
        return out;
    restoreCollapsedGroups_ = false;
    for (const QVariant& v : controller_->savediBrowserInfo().value(collapsedGroupsKey()).toList()) {
        bool ok = false;
        const int g = v.toInt(&ok);
        if (ok && g >= 0)
            out << g;
    }
    return out;
}

// An empty or non-numeric window id gives 0, as toInt does on failure. Drags are written and
// accepted with this number.
qint32 QBZTResultList::windowSerial() const
{
    return windowIdString().toInt();
}

void QBZTResultList::beep() const
{
    if (panel_)
        panel_->beep();
}

// A list takes one result in its life. controller_ is set here and let go only in the destructor,
// so a second call returns without touching the running load.
void QBZTResultList::listWithResult(const QVariantMap& result)
{
    if (controller_)
        return;
    jobDidTerminate_ = false;
    startTime_ = nowSeconds();
    emptyFoldersSearch_ = result.value(searchkeys::kIsASearchForEmptyFoldersAfterTrashed).toBool();
    controller_ = std::make_unique<QBZTFoundItemsController>(this, panel_ ? panel_->basketCntrl() : nullptr,
                                                             panel_ ? panel_->basketColumnObject() : nullptr);
    controller_->setResultPanel(panel_);
    if (panel_ && panel_->basketCntrl())
        panel_->basketCntrl()->setFoundItemsCntrl(controller_.get());
    model_->setController(controller_.get());
    // Queued, so a change reported from inside a controller call is handled after that call has
    // returned, when itemsDidChange can compare the final items with the rows.
    connect(controller_.get(), &QBZTFoundItemsController::itemsDidChange, this, &QBZTResultList::itemsDidChange,
            Qt::QueuedConnection);
    // The observer must be in place before createListWithResult starts the load, else a load that
    // ends at once would post its end before this list listens.
    NotificationCenter::distributed().addObserver(this, kLoadFoundItemsDidTerminate, controller_->idString(),
                                                  [this](const Notification&) { loadFoundItemsDidTerminate(); });
    controller_->createListWithResult(result);
}

// Shows the loaded items: the state is reset, the rows are sorted on the main thread, then the
// window's other parts are told and the baskets set up. jobDidTerminate_ comes last, so until then
// column moves are not stored and no background sort starts.
void QBZTResultList::loadFoundItemsDidTerminate()
{
    // Removed first, so the load's end is handled once.
    NotificationCenter::distributed().removeObservers(this, kLoadFoundItemsDidTerminate);
    if (windowWillClose_ || !controller_)
        return;
    startToDisplayData();
    updateList();
    if (panel_)
        NotificationCenter::distributed().post(
            kLoadFoundItemsDidTerminate, panel_->idString(),
            {{QStringLiteral("object"), qlonglong(ObjectRegistry::idOf(controller_.get()))},
             {QStringLiteral("wObject"), qlonglong(ObjectRegistry::idOf(panel_.data()))}});
    controller_->setupBaskets();
    // The size job may start while jobDidTerminate_ is still false. Its first timer tick comes
    // from the event loop, after this method has returned, and can then claim the progress
    // display.
    if (resultprefs::boolValue(kCalculateFolderSize, false))
        calculateFoldersSize();
    jobDidTerminate_ = true;
}

void QBZTResultList::itemsDidChange()
{
    // A sort of this list installs its order itself when it ends.
    if (isSort_.load() || windowWillClose_ || !controller_ || controller_->items() == model_->rows())
        return;
    // Reached only when the rows really differ from the controller's items. The group info is
    // rebuilt after the reload and before the signal, so listeners find both up to date.
    model_->reload();
    if (controller_)
        controller_->updateGroupInfoArrayWithObject(windowIdString());
    emit listDidChange();
    groupInfoForGroupId();
}

void QBZTResultList::startToDisplayData()
{
    canSelect_ = true;
    // Makes the next finishSortDisplay install the columns of the current basket. The selected
    // group is reset too, as group numbers of the former content mean nothing in the new one.
    basketIsChanged_ = true;
    if (view_)
        view_->deselectAll();
    currGroupInfo_.clear();
    currSelectedGroup_ = 0;
    oldCurrSelectedGroup_ = 0;
}

// updatingList_ holds back startPendingPrioritySort in case the controller sets new sort
// descriptors on this list during the priority step. The sort that follows covers that order, and
// sortData clears the pending mark so it is not done twice.
void QBZTResultList::updateList()
{
    if (!controller_)
        return;
    // The priority order, when both priority baskets were collected while
    // another basket was shown; sortData sorts by it here and now.
    updatingList_ = true;
    controller_->sortListForPriorityValue();
    updatingList_ = false;
    sortData();
    groupInfoForGroupId();
}

void QBZTResultList::endToDisplayData()
{
    if (windowWillClose_ || !model_)
        return;
    if (view_ && model_->rowCount() > 0)
        view_->scrollRowToVisible(0);
    startPendingPrioritySort();
}

// Sets the order in the controller and the header at once but only marks the sort as pending. If a
// job is running, the sort waits, and the end of that job calls startPendingPrioritySort.
void QBZTResultList::setSortDescriptors(const QBZTSortDescriptors& descriptors)
{
    if (!controller_ || windowWillClose_ || descriptors.isEmpty())
        return;
    controller_->setCurrentSortDescriptors(descriptors);
    if (view_)
        view_->setSortDescriptors(descriptors);
    prioritySortPending_ = true;
    startPendingPrioritySort();
}

// Starts the pending sort when nothing is in its way, else leaves the mark set for a later call.
// The mark is cleared before startToSort, so endSortJob, which calls this again, does not loop.
void QBZTResultList::startPendingPrioritySort()
{
    if (!prioritySortPending_ || !controller_ || updatingList_ || !jobDidTerminate_.load()
        || isGatheringSize_.load() || isSort_.load())
        return;
    prioritySortPending_ = false;
    isLiveSort_ = false;
    startToSort(controller_->currentSortDescriptors());
}

// Stops the work without waiting for it: the threads are told to end here and joined in the
// destructor. With the timer gone no tick touches the panel or the model after closing, and
// finishSortDisplay returns early once windowWillClose_ is set.
void QBZTResultList::windowWillClose()
{
    windowWillClose_ = true;
    NotificationCenter::distributed().removeObservers(this);
    calcSizeWasStopped_ = true;
    if (sizeTimer_) {
        sizeTimer_->stop();
        sizeTimer_->deleteLater();
        sizeTimer_ = nullptr;
    }
    if (controller_)
        controller_->windowWillClose();
}

// ---- Columns ---------------------------------------------------------------------------------

bool QBZTResultList::showBullet() const
{
    // Bullets mark duplicate groups, so both the preference (on by default) and a duplicate search
    // are needed.
    return resultprefs::boolValue(QStringLiteral("Show Bullet Group"), true) && controller_
           && controller_->isSameSearch();
}

bool QBZTResultList::aMarkColumnIsInstalled() const
{
    // The browser's cells carry a check box.
    if (browserIsShown && browserIsShown())
        return true;
    for (const QVariant& v : currColumnsArray_) {
        const QString id = v.toMap().value(QStringLiteral("identifier")).toString();
        if (id == QLatin1String("Flag") || id == QLatin1String("Check"))
            return true;
    }
    return false;
}

// Duplicate searches start ordered by group so that members of a group stand together; others
// start by name. The order goes to the view and the caller, while the controller's own descriptors
// are left alone.
QBZTSortDescriptors QBZTResultList::defaultListSortDescriptors()
{
    const bool dup = controller_ && controller_->isSameSearch();
    const auto setup = ResultColumnSetupFor(dup ? QStringLiteral("DuplicateGroup") : QStringLiteral("Name"));
    const QBZTSortDescriptors d{setup->prototype};
    if (view_)
        view_->setSortDescriptors(d);
    return d;
}

ResultDisplayContext QBZTResultList::displayContext() const
{
    return CurrentResultDisplayContext(controller_ && controller_->isSameSearch(),
                                       controller_ && controller_->isFolderCompareContent());
}

// The same columns are set again with a fresh display context, because the size texts depend on
// the scale held there. The column is then fitted to the new texts, and the selection work renews
// the status line's byte totals.
void QBZTResultList::sizeScaleDidChange()
{
    model_->setColumns(model_->columnIdentifiers(), displayContext());
    if (view_)
        view_->fitColumnToTexts(QStringLiteral("Size"));
    performChangeSelectionWork();
}

void QBZTResultList::setListColumnsWithArray(const QVariantList& descriptors)
{
    // While this is set, moves and resizes reported by the view as columns are installed are not
    // stored as the user's own, and a changed sort header does not start a sort.
    columnsChanging_ = true;
    // The selection stays across a change of columns.
    const FoundItemList kept = view_ ? view_->selectedRows() : FoundItemList();
    // Read before the columns are rebuilt, so the header can show the same order afterwards. An
    // empty order falls back to the default for this kind of search.
    const QBZTSortDescriptors current = controller_ ? controller_->currentSortDescriptors() : QBZTSortDescriptors();
    currColumnsArray_ = descriptors;
    const QList<InstalledColumn> columns = InstalledColumnsForSession(descriptors);
    flagColumnIsInstalled_ = false;
    QStringList ids;
    for (const InstalledColumn& c : columns) {
        ids << c.identifier;
        flagColumnIsInstalled_ = flagColumnIsInstalled_ || c.identifier == QLatin1String("Flag");
    }
    model_->setColumns(ids, displayContext());
    if (view_) {
        view_->installColumns(columns);
        if (current.isEmpty())
            defaultListSortDescriptors();
        else
            view_->setSortDescriptors(current);
        view_->setFlagColumnIsInstalled(flagColumnIsInstalled_);
    }
    columnsChanging_ = false;
    if (!kept.empty()) {
        // selectItems takes the group from the first item it is given, which may not be the group
        // that was current with several items selected, so the former group is put back.
        const qint32 group = currSelectedGroup_;
        selectItems(kept);
        currSelectedGroup_ = group;
    }
}

// Finds where the columns of the current session live: the controller for the basket service, the
// basket's own record for a user basket, the stored list sessions otherwise. Answers false without
// a controller or session name; the callers must then not store anything.
bool QBZTResultList::sessionSource(QString* session, bool* isUserBasket, QVariantList* source) const
{
    if (!controller_)
        return false;
    *session = controller_->currentSession(isUserBasket);
    if (session->isEmpty())
        return false;
    if (*session == kBasketService) {
        *source = controller_->currentColumns();
    } else if (*isUserBasket) {
        *source = resultprefs::dictionary(kBaskets).value(*session).toMap().value(QStringLiteral("Columns")).toList();
    } else {
        *source = resultprefs::dictionary(kListViewSessions).value(*session).toList();
    }
    return true;
}

// Writes columns back to the place sessionSource read them from. Dictionaries are read whole,
// changed in one entry and written whole, so other sessions and the basket's other fields survive.
// For the basket service a move goes to the controller and a new width is not kept.
void QBZTResultList::storeSession(const QString& session, bool isUserBasket, const QVariantList& columns,
                                  bool isMove)
{
    if (session == kBasketService) {
        if (isMove)
            controller_->changeSmartBasketColumns(columns);
        return;
    }
    if (isUserBasket) {
        QVariantMap baskets = resultprefs::dictionary(kBaskets);
        QVariantMap record = baskets.value(session).toMap();
        record.insert(QStringLiteral("Columns"), columns);
        baskets.insert(session, record);
        resultprefs::setObject(baskets, kBaskets);
        controller_->changeSmartBasketColumns(columns);
    } else {
        QVariantMap sessions = resultprefs::dictionary(kListViewSessions);
        sessions.insert(session, columns);
        resultprefs::setObject(sessions, kListViewSessions);
    }
    resultprefs::save();
}

// Stores a column order the user made by dragging. Moves during a load, a sort or an installation
// of columns are ignored, since they may not come from the user or may belong to a session about
// to change.
void QBZTResultList::outlineViewColumnDidMove()
{
    if (!jobDidTerminate_.load() || columnsChanging_.load() || !view_)
        return;
    QString session;
    bool user = false;
    QVariantList source;
    if (!sessionSource(&session, &user, &source))
        return;
    const QVariantList moved =
        DescriptorsWithViewPositions(source, [this](const QString& id) { return view_->visualIndexOfColumn(id); });
    // The stored descriptors and currColumnsArray_ are given the same positions, so the list's own
    // copy stays in step with the session.
    storeSession(session, user, moved, true);
    currColumnsArray_ = moved;
}

// Unlike a move, a resize is stored while another job runs; only resizes caused by installing
// columns are ignored. A column that DescriptorsWithWidth cannot update leaves the preferences
// untouched.
void QBZTResultList::outlineViewColumnDidResize(const QString& identifier, int width)
{
    if (columnsChanging_.load())
        return;
    QString session;
    bool user = false;
    QVariantList source;
    if (!sessionSource(&session, &user, &source))
        return;
    const auto resized = DescriptorsWithWidth(source, identifier, double(width));
    if (!resized)
        return;
    storeSession(session, user, *resized, false);
}

// Installs the chosen columns even when no session can hold them; the choice then lasts only until
// columns are installed again. An empty choice is refused, which keeps the list from losing all
// its columns.
void QBZTResultList::changeChosenColumns(const QVariantList& columns)
{
    if (columns.isEmpty())
        return;
    QString session;
    bool user = false;
    QVariantList source;
    if (!sessionSource(&session, &user, &source))
        resultprefs::save();
    else
        storeSession(session, user, columns, true);
    setListColumnsWithArray(columns);
}

// ---- Status line ---------------------------------------------------------------------------------

void QBZTResultList::groupInfoForGroupId()
{
    if (!controller_)
        return;
    const qsizetype n = controller_->numberOfItems();
    const FoundItemList selected = selectedItems();
    const bool compareContent = controller_->isFolderCompareContent();
    const bool precision = resultprefs::boolValue(QStringLiteral("Double Precision"), true);
    // The group total and the selection total use the same measure, so the two figures in the
    // status line can be compared.
    const auto bytesOf = [compareContent](QBZTFoundItem& item) {
        return compareContent ? item.folderSize() : item.noFolderSize();
    };
    // The group is counted again only when the current group changed, as that walks all rows.
    // Going from group 0 to group 3, whose two files hold 500 and 700 bytes, gives count 2 and
    // bytes 1200; moving to the other file of group 3 reuses the text.
    if (controller_->isSameSearch() && currSelectedGroup_ != oldCurrSelectedGroup_) {
        qsizetype count = 0;
        quint64 bytes = 0;
        if (currSelectedGroup_ > 0) {
            for (const FoundItemPtr& item : model_->rows())
                if (item->groupCount() == currSelectedGroup_) {
                    ++count;
                    bytes += bytesOf(*item);
                }
        }
        if (showBullet() && view_)
            view_->redisplay();   // the group bullets follow the selection
        currGroupInfo_.clear();
        if (selected.size() == 1)
            currGroupInfo_ = ResultGroupInfoText(count, bytes, precision);
    }
    quint64 selectedBytes = 0;
    for (const FoundItemPtr& item : selected)
        selectedBytes += bytesOf(*item);
    // The group text is passed for a single selected item only. With several selected the cached
    // text may still describe the former group, so an empty string is given instead.
    statusLine_ = ResultStatusText(n, qsizetype(selected.size()), selectedBytes,
                                   selected.size() == 1 ? currGroupInfo_ : QString(), precision);
    if (view_)
        view_->setStatusLine(statusLine_);
    emit statusLineChanged(statusLine_);
}

// ---- Sorting ---------------------------------------------------------------------------------------

void QBZTResultList::sortDescriptorsDidChange(const QBZTSortDescriptors& previous)
{
    // A click on the header is not a live sort, so an emptied selection may reset the path bar and
    // the group. The previous order matters only if the sort is refused and the header must go
    // back, or if there is no view to ask.
    isLiveSort_ = false;
    startToSort(previous);
}

// Starts a background sort if no load, sort or size job is running. The order to sort by is the
// view's own header; the argument is used for it only without a view.
void QBZTResultList::startToSort(const QBZTSortDescriptors& descriptors)
{
    if (columnsChanging_.load() || !controller_)
        return;
    if (jobDidTerminate_.load() && !isGatheringSize_.load()) {
        if (QBZTBasketColumn* column = controller_->basketCntrl())
            column->jobForDisplayingDidStart();
        // Marks the list busy before the worker starts, so a second click takes the refused path
        // below. endSortJob sets it back and balances the start call made on the basket column.
        jobDidTerminate_ = false;
        startTime_ = nowSeconds();
        if (panel_)
            panel_->installProgressTimerWithMessage(QString(), this);
        doStartTimer(view_ ? view_->sortDescriptors() : descriptors);
        return;
    }
    // A job runs: the header goes back to the previous order when it ends.
    if (!descriptors.isEmpty() && !oldIsAlreadyFull_) {
        // Only the first refused order is kept. If the header goes from Name to Size and then to
        // Kind while a job runs, Name is remembered, not Size.
        oldSortDescriptors_ = descriptors;
        oldIsAlreadyFull_ = true;
    }
}

void QBZTResultList::doStartTimer(QBZTSortDescriptors descriptors)
{
    // Set before deselectAll, so the selection notice it may cause tells the drawer not to follow
    // an emptied selection that comes back after the sort.
    isSort_ = true;
    FoundItemList kept;
    if (view_) {
        kept = view_->selectedRows();
        view_->deselectAll();
    }
    if (!descriptors.isEmpty())
        controller_->setCurrentSortDescriptors(descriptors);
    canSelect_ = false;
    // Assigning to a std::thread that is still joinable terminates the process, so the former
    // thread is always joined first.
    if (sortThread_.joinable())
        sortThread_.join();
    // The values are read and ordered on the worker; the main thread only
    // installs the new order.
    QPointer<QBZTResultList> self(this);
    // The worker runs sortItems and nothing that touches the view or the model. Its end is queued
    // to the main thread, where finishSortDisplay installs the order before endSortJob selects the
    // kept items by their new rows.
    sortThread_ = std::thread(MainThreadGate::bound(gate_, [this, self, kept] {
        QThread::currentThread()->setObjectName(QStringLiteral("sort"));
        sortItems();
        QMetaObject::invokeMethod(
            this,
            [this, self, kept] {
                if (!self)
                    return;
                finishSortDisplay();
                endSortJob(kept);
            },
            Qt::QueuedConnection);
    }));
}

// Closes a background sort on the main thread and undoes what startToSort and doStartTimer set.
// The selection is put back while isSort_ is still true, so for one item the drawer is told not to
// follow and keeps what it shows.
void QBZTResultList::endSortJob(const FoundItemList& kept)
{
    if (view_)
        controller_->setCurrentSortDescriptors(view_->sortDescriptors());
    restoreHeaderListIfNeeded();
    selectItems(kept);
    canSelect_ = true;
    jobDidTerminate_ = true;
    if (QBZTBasketColumn* column = controller_->basketCntrl())
        column->jobForDisplayingDidEnd();
    startTime_ = 0;
    isSort_ = false;
    // The worker queued this call as its last step, so the join waits for little more than the
    // thread's exit.
    if (sortThread_.joinable())
        sortThread_.join();
    // Must come after isSort_ and jobDidTerminate_ are reset, else the pending sort would find the
    // list busy and stay waiting.
    startPendingPrioritySort();
}

// Runs on the sort thread from doStartTimer and on the main thread from sortData, so it must stay
// free of view and model calls.
void QBZTResultList::sortItems()
{
    if (!controller_ || controller_->numberOfItems() == 0)
        return;
    QBZTSortDescriptors d = controller_->currentSortDescriptors();
    // Without an order the default is stored in the controller as well, so finishSortDisplay reads
    // the order that was really used. Duplicate searches get DuplicateGroup, others Name.
    if (d.isEmpty()) {
        const bool dup = controller_->isSameSearch();
        d = {ResultColumnSetupFor(dup ? QStringLiteral("DuplicateGroup") : QStringLiteral("Name"))->prototype};
        controller_->setCurrentSortDescriptors(d);
    }
    controller_->sortDataUsingDescriptors(d);
}

// The main-thread half of a sort, shared by the background and the direct way. It does nothing
// once the window is closing.
void QBZTResultList::finishSortDisplay()
{
    if (!controller_ || windowWillClose_)
        return;
    const QBZTSortDescriptors d = controller_->currentSortDescriptors();
    if (view_)
        view_->setSortIsByDupGroup(!d.isEmpty() && d.first().key == QLatin1String("DuplicateGroup"));
    // exchange reads and clears the mark in one step, so the columns are installed once per change
    // of basket. This precedes the reload, so the new rows are shown under their own columns.
    if (basketIsChanged_.exchange(false))
        setListColumnsWithArray(controller_->currentColumns());
    model_->reload();
    controller_->updateGroupInfoArrayWithObject(windowIdString());
    if (view_) {
        // With a remembered order waiting, the header is left alone here;
        // restoreHeaderListIfNeeded sets it shortly after in endSortJob.
        if (d.isEmpty())
            defaultListSortDescriptors();
        else if (!oldIsAlreadyFull_)
            view_->setSortDescriptors(d);
        view_->takeFocusAfterSort();
    }
    emit listDidChange();
}

// Sorts at once and blocks until the rows are shown.
void QBZTResultList::sortData()
{
    prioritySortPending_ = false; // sorted by the current order now
    // The former value is put back at the end instead of false, so a call made while isSort_ was
    // already set does not clear another sort's mark.
    const bool wasSort = isSort_.exchange(true);
    sortItems();
    finishSortDisplay();
    isSort_ = wasSort;
}

// Puts the header back to the order remembered by startToSort when it refused a click, then frees
// the slot so the next refused click can be remembered.
void QBZTResultList::restoreHeaderListIfNeeded()
{
    if (!oldIsAlreadyFull_)
        return;
    if (view_)
        view_->setSortDescriptors(oldSortDescriptors_);
    oldSortDescriptors_.clear();
    oldIsAlreadyFull_ = false;
}

// Refreshes the rows after their marks changed. If the list is ordered by Flag or Check, the new
// marks can move rows, so it is sorted again; otherwise redrawing is enough.
void QBZTResultList::updateMe()
{
    const QBZTSortDescriptors d = view_ ? view_->sortDescriptors() : QBZTSortDescriptors();
    if (!d.isEmpty() && (d.first().key == QLatin1String("Flag") || d.first().key == QLatin1String("Check"))) {
        // A live sort keeps the path bar and the group while the rows are briefly deselected. The
        // empty order given to startToSort means that nothing is remembered for the header if a
        // job is running.
        setIsLiveSort(true);
        startToSort({});
        return;
    }
    model_->refreshAll();
}

// Waits on the main thread for a running sort and answers whether it ended in time. Events must be
// served in the loop, because the sort's end is a queued call and isSort_ would otherwise stay set
// until the timeout.
bool QBZTResultList::waitForSort(int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    while (isSort_.load() && t.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return !isSort_.load();
}

// ---- Selection -----------------------------------------------------------------------------------------

void QBZTResultList::selectItems(const FoundItemList& items)
{
    if (!view_ || items.empty())
        return;
    // Rows have moved since the selection was taken, so items are found again by serial. The table
    // is built once to avoid a walk over all rows per item: with serials 7, 3, 9 in rows 0 to 2,
    // keeping 9 and 3 selects rows 2 and 1.
    QHash<quint32, qsizetype> rowOfSerial;
    const FoundItemList& rows = model_->rows();
    rowOfSerial.reserve(qsizetype(rows.size()));
    for (size_t i = 0; i < rows.size(); ++i)
        rowOfSerial.insert(rows[i]->serial(), qsizetype(i));
    QList<qsizetype> selected;
    for (const FoundItemPtr& item : items) {
        const auto it = rowOfSerial.constFind(item->serial());
        if (it != rowOfSerial.cend())
            selected << it.value();
    }
    // When none of the items is in the list any more, the view's selection and the group stay as
    // they are.
    if (selected.isEmpty())
        return;
    view_->selectRows(selected);
    currSelectedGroup_ = items.front()->groupCount();
    // Clearing the old group makes groupInfoForGroupId count the group again even if it is the
    // same one, as its members may have changed.
    oldCurrSelectedGroup_ = 0;
    performChangeSelectionWork();
}

void QBZTResultList::outlineViewSelectionDidChange()
{
    performChangeSelectionWork();
}

void QBZTResultList::performChangeSelectionWork()
{
    if (!controller_)
        return;
    // One selected item with a stored path sets the path bar and the group. None, or one without a
    // path, clears both unless a live sort runs. With two or more selected, the values of the last
    // single selection stay.
    const qsizetype s = selectionCount();
    const FoundItemPtr item = itemAtSelectedRow();
    if (s == 1 && item && !item->storedRef().path.isEmpty()) {
        pathBarPath_ = item->storedRef().path;
        currSelectedGroup_ = item->groupCount();
    } else if (s <= 1) {
        if (!isLiveSort_) {
            currSelectedGroup_ = 0;
            pathBarPath_.clear();
        }
    }
    // The status line is built before the old group catches up; groupInfoForGroupId needs the
    // difference between the two to know that the group must be counted again.
    groupInfoForGroupId();
    if (currSelectedGroup_ != oldCurrSelectedGroup_)
        oldCurrSelectedGroup_ = currSelectedGroup_;
    // "drawer": whether the drawer follows this change; not for none or one
    // item while a sort runs, which selects its rows again when it ends.
    NotificationCenter::distributed().post(QStringLiteral("selectionDidChange"), windowIdString(),
                                           {{QStringLiteral("list"), view_ ? view_->registryNumber() : 0},
                                            {QStringLiteral("drawer"), !(isSort_.load() && s <= 1)}});
}

// Fills both results: the items for the drawer and the message key it shows unless exactly one is
// selected. The flag stays empty for one item.
void QBZTResultList::drawerSelection(FoundItemList* items, QString* flag) const
{
    const FoundItemList selected = selectedItems();
    items->clear();
    flag->clear();
    if (selected.size() >= 2) {
        *items = selected;
        *flag = QStringLiteral("isMultipleSelection");
    } else if (selected.size() == 1) {
        // Also an item whose file went: the drawer says so.
        *items = selected;
    } else {
        *flag = QStringLiteral("isEmptySelection");
    }
}

FoundItemList QBZTResultList::selectedItems() const
{
    return view_ ? view_->selectedRows() : FoundItemList();
}

qsizetype QBZTResultList::selectionCount() const
{
    return view_ ? view_->selectionCount() : 0;
}

FoundItemPtr QBZTResultList::itemAtRow(qsizetype row) const
{
    return model_->itemAtRow(int(row));
}

// The view answers a negative row when nothing is selected, which gives null here; callers test
// the item even when they have checked the count.
FoundItemPtr QBZTResultList::itemAtSelectedRow() const
{
    const qsizetype row = view_ ? view_->selectedRowNumber() : -1;
    return row < 0 ? nullptr : itemAtRow(row);
}

// Empty unless exactly one item is selected. It asks the item for its path, whereas the path bar
// uses the stored one.
QString QBZTResultList::path() const
{
    if (selectionCount() != 1)
        return QString();
    const FoundItemPtr item = itemAtSelectedRow();
    return item ? item->path() : QString();
}

FoundItemPtr QBZTResultList::visibleItemWithPath(const QString& path) const
{
    // Both the stored path and the path the item answers now must match, so an item that moved
    // since the search is not found under its old place. The stored path is compared first, so
    // path() is asked only for likely matches.
    for (const FoundItemPtr& item : model_->rows())
        if (item->storedRef().path == path && item->path() == path)
            return item;
    return nullptr;
}

// Only x and the width carry meaning; y and the height are 0 for the caller to fill in.
QRectF QBZTResultList::rectOfNameColumn() const
{
    if (!view_)
        return {};
    const int name = view_->visualIndexOfColumn(QStringLiteral("Name"));
    double x = 0;
    for (const QString& id : model_->columnIdentifiers()) {
        const int at = view_->visualIndexOfColumn(id);
        // Adds the columns left of Name in their shown order, not the model's. The sum is cut to a
        // whole number at each step: widths 24.5 and 100.75 give 24 and then 124, not 125.25.
        if (at >= 0 && at < name)
            x = std::trunc(x + view_->columnWidth(id));
    }
    return QRectF(x, 0, view_->columnWidth(QStringLiteral("Name")), 0);
}

QString QBZTResultList::typeSelectString(const FoundItemPtr& item, const QString& identifier) const
{
    if (!item || identifier != QLatin1String("Name"))
        return QString();
    return item->name();
}

// ---- Drag ---------------------------------------------------------------------------------------------------

std::unique_ptr<QMimeData> QBZTResultList::writeItems(const FoundItemList& items, qsizetype* written)
{
    return FoundItemsMimeData(items, windowSerial(), written);
}

// Turns dropped data back into items of this list. The window number goes into the check, and
// serials the controller does not know are left out, so the answer may be shorter than the drag or
// empty.
FoundItemList QBZTResultList::acceptedDrop(const QMimeData* data) const
{
    FoundItemList out;
    const auto serials = AcceptedFoundItemsDrop(data, windowSerial());
    if (!serials || !controller_)
        return out;
    for (quint32 s : *serials)
        if (FoundItemPtr item = controller_->itemWithSerial(s))
            out.push_back(item);
    return out;
}

void QBZTResultList::trashDraggedItems(const FoundItemList& items)
{
    if (items.empty() || !controller_)
        return;
    if (!actions_) {
        beep();
        return;
    }
    // The list passes itself as a registry number, not as a pointer, so the receiver has to look
    // it up.
    actions_->moveWithDict({{QStringLiteral("items"), QVariant::fromValue(items)},
                            {QStringLiteral("isSameSearch"), controller_->isSameSearch()},
                            {QStringLiteral("delegate"), ObjectRegistry::idOf(this)},
                            {QStringLiteral("window"), windowSerial()},
                            {QStringLiteral("isTrash"), true}});
}

// ---- Folder sizes ------------------------------------------------------------------------------------------------

void QBZTResultList::calculateFoldersSize()
{
    // sizeTimer_ is tested besides the flag because the worker clears isGatheringSize_ on its own
    // thread. Until the next tick has joined that thread and removed the timer, the old job still
    // counts as running.
    if (!controller_ || controller_->excludeFolder() || isGatheringSize_.load() || sizeTimer_)
        return;
    sizeHasActivated_ = false;
    sizeTimer_ = new QTimer(this);
    sizeTimer_->setInterval(100);
    connect(sizeTimer_, &QTimer::timeout, this, &QBZTResultList::updateProgressStatus);
    sizeTimer_->start();
    if (sizeThread_.joinable())
        sizeThread_.join();
    // The worker walks its own copy of the list, so a change of basket on the main thread cannot
    // alter the sequence under it.
    const FoundItemList shown = controller_->items();
    foldersCount_ = controller_->foldersCount();
    calculatedfolders_ = 0;
    calcSizeWasStopped_ = false;
    isGatheringSize_ = true;
    sizeThread_ = std::thread(MainThreadGate::bound(gate_, [this, shown] {
        for (const FoundItemPtr& item : shown) {
            // The stop flag is read between items, so a folder already being measured is finished
            // before the job ends.
            if (calcSizeWasStopped_.load())
                break;
            if (item->isPlainFolder()) {
                item->folderSize();
                ++calculatedfolders_;
            }
        }
        // The worker's last step, also after a stop. The timer notices it within about 100 ms and
        // does the rest on the main thread.
        isGatheringSize_ = false;
    }));
}

// Called by the timer every 100 ms while folder sizes are gathered. It shows progress when the job
// lasts long enough and cleans up once the worker has ended.
void QBZTResultList::updateProgressStatus()
{
    // The display is claimed at the first tick that finds no other job, so a job over within 100
    // ms shows no progress, and one that overlaps a sort waits for the sort's end.
    if (!sizeHasActivated_ && jobDidTerminate_.load() && isGatheringSize_.load()) {
        sizeHasActivated_ = true;
        if (QBZTBasketColumn* column = controller_->basketCntrl())
            column->jobForDisplayingDidStart();
        jobDidTerminate_ = false;
        startTime_ = nowSeconds();
        if (panel_)
            panel_->installProgressTimerWithMessage(QString(), this);
    }
    if (isGatheringSize_.load())
        return;
    sizeTimer_->stop();
    sizeTimer_->deleteLater();
    sizeTimer_ = nullptr;
    if (sizeThread_.joinable())
        sizeThread_.join();
    model_->refreshAll();
    // Only a job that claimed the display gives it back; otherwise jobDidTerminate_ may belong to
    // a sort that is still running and must not be set here.
    if (sizeHasActivated_) {
        sizeHasActivated_ = false;
        jobDidTerminate_ = true;
        if (QBZTBasketColumn* column = controller_->basketCntrl())
            column->jobForDisplayingDidEnd();
        startTime_ = 0;
    }
    startPendingPrioritySort();
    if (calcSizeWasStopped_.load() && panel_)
        panel_->installInfoTimer(QStringLiteral("Calc_Folder_Removed"));
}

// Stops the job through the preference, so the choice is also kept. The observers installed in the
// constructor find it false and set calcSizeWasStopped_ in every open list.
void QBZTResultList::abortJobAction()
{
    resultprefs::setObject(false, kCalculateFolderSize);
    resultprefs::save();
    NotificationCenter::distributed().post(QStringLiteral("calculateFoldersSize"), kBundleIdentifier, {});
}

// ---- Menus -------------------------------------------------------------------------------------------------------------

void QBZTResultList::windowDidBecomeKey()
{
    // Another window may have renamed the shared menu entries since this one was last in front, so
    // the list's idea of their state is read again from the records.
    isKeyWindow_ = true;
    const QList<FlagMenuRecord>& records = ResultMenuFlagRecords();
    resultMenuAlreadyRemoved_ = !records.isEmpty() && records.first().alreadyRemoved;
}

void QBZTResultList::setupResultMenu()
{
    // "Flag/Unflag" only while the flags are shown as flags: the Flag column
    // installed and the list, not the image browser, on display.
    const bool listVisible = !(browserIsShown && browserIsShown());
    // removeFlagItems compares the wanted state with resultMenuAlreadyRemoved_ and does nothing
    // when they agree, so the mark is changed only after the call.
    if (flagColumnIsInstalled_ && listVisible) {
        removeFlagItems(false, false);
        resultMenuAlreadyRemoved_ = false;
    } else {
        removeFlagItems(true, false);
        resultMenuAlreadyRemoved_ = true;
    }
}

// Switches the entries of one menu between "Flag/Unflag" and "Check/Uncheck"; toCheck picks the
// second. The entries are renamed and marked, not taken out. Each record also has its own mark, so
// an entry already in the wanted state is skipped. Separators get no title but are marked like the
// rest.
void QBZTResultList::removeFlagItems(bool toCheck, bool contextMenu)
{
    QList<FlagMenuRecord>* records = nullptr;
    if (contextMenu && contexMenuAlreadyRemoved_ != toCheck)
        records = &contextMenuFlagArray_;
    else if (!contextMenu && resultMenuAlreadyRemoved_ != toCheck)
        records = &ResultMenuFlagRecords();
    if (!records)
        return;
    const QString title = tr_(toCheck ? QStringLiteral("Check/Uncheck") : QStringLiteral("Flag/Unflag"));
    if (toCheck) {
        for (FlagMenuRecord& r : *records) {
            if (r.alreadyRemoved)
                continue;
            if (!r.isSeparator && r.setTitle)
                r.setTitle(title);
            r.alreadyRemoved = true;
        }
    } else {
        for (auto it = records->rbegin(); it != records->rend(); ++it) {
            if (!it->alreadyRemoved)
                continue;
            if (!it->isSeparator && it->setTitle)
                it->setTitle(title);
            it->alreadyRemoved = false;
        }
    }
}

void QBZTResultList::contextMenuNeedsUpdate(const QList<FlagMenuRecord>& firstTwoEntries)
{
    // The first entries are remembered once, when the Flag column is first found missing, and
    // later arguments are not read. Until then the menu still has its original titles, so there is
    // nothing to restore.
    if (!flagColumnIsInstalled_) {
        if (contexMenuAlreadyRemoved_)
            return;
        if (!contextMenuFlagArrayMade_) {
            contextMenuFlagArray_ = firstTwoEntries;
            contextMenuFlagArrayMade_ = true;
        }
        removeFlagItems(true, true);
        contexMenuAlreadyRemoved_ = true;
    } else if (contexMenuAlreadyRemoved_) {
        removeFlagItems(false, true);
        contexMenuAlreadyRemoved_ = false;
    }
}

bool QBZTResultList::validateMenuItem(MenuKind menu, int tag, bool keyWindowIsResultWindow) const
{
    const qsizetype s = selectionCount();
    switch (menu) {
    case MenuKind::Result:
        if (!keyWindowIsResultWindow)
            return false;
        if (tag == 9 || tag == 10)
            return s > 0;
        return true;
    case MenuKind::Context: {
        if (s == 0)
            return false;
        const FoundItemPtr item = itemAtSelectedRow();
        const bool exists = item && !item->path().isEmpty();
        // With no selection already refused above, this means exactly one item.
        if (tag == 2)
            return s <= 1;
        if (tag == 4)
            return s == 1 && exists && !item->isPlainFolder();
        // Tag 8 makes a basket from the folder itself, so it needs an existing folder. Tag 9 uses
        // the parent and takes any existing item; tag 4 takes any but a plain folder.
        if (tag == 8)
            return s == 1 && exists && item->isPlainFolder();
        if (tag == 9)
            return s == 1 && exists;
        return true;
    }
    case MenuKind::Label:
        // Tag 1 is the one label entry that needs a selection.
        return keyWindowIsResultWindow && (s > 0 || tag != 1);
    case MenuKind::SortPopup:
        return true;
    case MenuKind::File:
    case MenuKind::Other:
        if (tag == -1000)
            return true;
        if ((tag == 6 || tag == 7) && s == 0)
            return false;
        if (tag == 1)
            return controller_ && controller_->numberOfItems() > 0;
        return true;
    }
    return true;
}

void QBZTResultList::contextualMenuAction(int tag)
{
    const FoundItemList selected = selectedItems();
    // Moving to the trash and moving elsewhere are refused during a load, a sort or a size job, as
    // those read the same items on another thread or still change the list.
    const bool busy = !jobDidTerminate_.load() || isGatheringSize_.load();
    switch (tag) {
    case 1:
        if (actions_)
            actions_->markAsFlagged();
        else
            beep();
        break;
    case 2:
        if (actions_)
            actions_->revealInFinder();
        break;
    case 3:
        if (actions_)
            actions_->launchWithFinder();
        break;
    case 5:
        if (actions_)
            actions_->removeFromList();
        break;
    case 6:
        if (busy || !actions_)
            beep();
        else
            actions_->sendMoveActionWithItems(selected, tr_(QStringLiteral("Trash_Selection")), 1);
        break;
    case 7:
        if (busy || !actions_)
            beep();
        else
            actions_->prepareToAskLocationWithItems(selected);
        break;
    case 8:
        newLocationBasketWithParent(false, 1);
        break;
    case 9:
        newLocationBasketWithParent(true, 1);
        break;
    default:
        break;
    }
}

void QBZTResultList::resultMenuAction(int tag)
{
    if (!actions_) {
        beep();
        return;
    }
    switch (tag) {
    case 5: actions_->burnAction(); break;
    case 6: actions_->moveAction(); break;
    case 7: actions_->trashAction(); break;
    case 8: actions_->exportAction(); break;
    case 9: actions_->removeFromList(); break;
    case 10: actions_->markAsFlagged(); break;
    default: break;
    }
}

void QBZTResultList::labelMenuAction(int tag)
{
    // Checked again here, so a call that does not come from the menu meets the same rule.
    if (!validateMenuItem(MenuKind::Label, tag))
        return;
    if (actions_)
        actions_->systemLabelAction(tag);
    else
        beep();
}

QBZTResultList::FileMenuState QBZTResultList::updateFileMenuItems(bool focusInList) const
{
    FileMenuState st;
    const qsizetype s = selectionCount();
    if (focusInList) {
        st.revealEnabled = s == 1;
        st.openEnabled = s > 0;
    }
    // Saving waits for running jobs so that it does not catch a half-sorted list or missing folder
    // sizes, and it is not offered for a search for empty folders.
    st.saveEnabled = controller_ && !controller_->allItems().empty() && jobDidTerminate_.load()
                     && !isGatheringSize_.load() && !emptyFoldersSearch_;
    if (QuickLook()) {
        st.quickLookShown = true;
        const bool active = QuickLookIsActive();
        // Stays enabled without a selection while the panel is open, since the entry then closes
        // it.
        st.quickLookEnabled = s > 0 || active;
        if (active) {
            st.quickLookTitle = tr_(QStringLiteral("Close Quick Look"));
        } else if (s == 0) {
            st.quickLookTitle = tr_(QStringLiteral("Quick Look"));
        } else if (s == 1) {
            const FoundItemPtr item = itemAtSelectedRow();
            st.quickLookTitle = tr_(QStringLiteral("Quick Look %@")).replace(QStringLiteral("%@"),
                                                                             item ? item->name() : QString());
        } else {
            st.quickLookTitle = tr_(QStringLiteral("Quick Look %@ items"))
                                    .replace(QStringLiteral("%@"),
                                             QBNumberUtilities::sharedControl().numberToFormatString(double(s)));
        }
    }
    return st;
}

QBZTResultList::BasketQuicklyState QBZTResultList::updateBasketQuicklyItems(MenuFocus focus,
                                                                            const QBZTPathList* pathBar) const
{
    using Target = BasketQuicklyState::Target;
    BasketQuicklyState st;
    const qsizetype s = selectionCount();
    // The image browser on show counts as focused for its one selected item
    // while the focus is in no list of the window.
    if (focus == MenuFocus::Elsewhere && s == 1 && browserIsShown && browserIsShown())
        focus = MenuFocus::List;
    // Without a path bar its case below would use a null pointer, so the focus is treated as being
    // nowhere.
    if (focus == MenuFocus::PathBar && !pathBar)
        focus = MenuFocus::Elsewhere;
    bool qualifies = false;
    switch (focus) {
    case MenuFocus::List: {
        st.target = Target::List;
        const FoundItemPtr item = s == 1 ? itemAtSelectedRow() : FoundItemPtr();
        qualifies = item && item->isPlainFolder();
        break;
    }
    case MenuFocus::PathBar:
        // The path bar's own rule: its table is the face on show.
        st.target = Target::PathBar;
        qualifies = pathBar->selectedItemIsFolder()
                    && pathBar->validateMenuItem(QBZTPathList::Menu::AppBasketMenus, 1);
        break;
    case MenuFocus::Elsewhere: st.target = Target::None; break;
    }
    // One selected row in the list is needed even when the path bar has the focus.
    st.folderEnabled = s == 1 && qualifies;
    // In the path bar the parent entries follow its selection: they need a
    // row (or a clicked component) to take the folder above.
    st.parentEnabled = s == 1
                       && (focus != MenuFocus::PathBar
                           || (pathBar->validateMenuItem(QBZTPathList::Menu::AppBasketMenus, 4)
                               && !pathBar->path().isEmpty()));
    return st;
}

void QBZTResultList::basketQuicklyAction(int tag)
{
    // Tags 1 to 3 use the selected folder and 4 to 6 its parent, with the option counting 1 to 3
    // in both runs. Tag 5 therefore gives the parent with option 2.
    const bool parent = tag >= 4 && tag <= 6;
    short option = 0;
    if (tag == 1 || tag == 4)
        option = 1;
    else if (tag == 2 || tag == 5)
        option = 2;
    else if (tag == 3 || tag == 6)
        option = 3;
    newLocationBasketWithParent(parent, option);
}

void QBZTResultList::newLocationBasketWithParent(bool parent, short option)
{
    if (selectionCount() != 1)
        return;
    const FoundItemPtr item = itemAtSelectedRow();
    const QString p = item ? item->path() : QString();
    if (p.isEmpty())
        return;
    // For the parent the last part of the path is cut off: "/data/photos/a.png" gives
    // "/data/photos". An item that answers no path posts nothing.
    NotificationCenter::local().post(QStringLiteral("createBasketWithLocation"), windowIdString(),
                                     {{QStringLiteral("path"), parent ? QFileInfo(p).path() : p},
                                      {QStringLiteral("option"), QVariant::fromValue<short>(option)}});
}

void QBZTResultList::quickLookAction()
{
    if (actions_)
        actions_->quickLookAction();
    // The window's drawer owns Quick Look.
    if (panel_ && panel_->view())
        panel_->view()->toggleQuickLook();
}

// ---- Search field --------------------------------------------------------------------------------------------------------------

qsizetype QBZTResultList::toolBarSearchAction(int tag, const QString& text)
{
    // These tags belong to the search menu and go to the panel. Here and below, -1 means that no
    // row was found or searched for.
    if (tag == 1 || tag == 2 || tag == 4 || tag == 100 || tag == 101) {
        if (panel_)
            panel_->toolBarSearchMenuAction(tag);
        return -1;
    }
    if (tag != 9 || text.isEmpty() || !controller_)
        return -1;
    const QVariantMap option = resultprefs::dictionary(kSearchFoundItemsOption);
    bool ok = false;
    int choice = option.value(kSearchFoundItemsChoice).toInt(&ok);
    // A missing or unreadable choice counts as 1, so the search still runs with a defined field.
    if (!ok)
        choice = 1;
    QString title;
    if (panel_)
        for (const QBZTResultPanel::SearchMenuEntry& e : panel_->toolbarSearchMenu())
            if (e.tag == choice)
                title = e.title;
    // Names and the text are compared in one normalization form by the
    // controller (composed, as Linux names usually are).
    const qsizetype row = controller_->searchItemFromSearchFieldWithString(
        {{QStringLiteral("string"), text},
         {QStringLiteral("baskteTitle"), QStringLiteral("%1 \"%2\"").arg(title, text)}});
    if (row >= 0 && view_) {
        // The old selection is dropped first, so the row found ends up as the only one selected,
        // and the focus moves to the list so that the keyboard acts on it.
        view_->deselectAll();
        view_->selectRows({row});
        view_->makeFirstResponder();
    }
    return row;
}

} // namespace ferrow
