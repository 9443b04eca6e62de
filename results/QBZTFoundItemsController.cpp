// Building the list, setting up the baskets and switching the displayed
// basket. Columns, sorting and queries: QBZTFoundItemsControllerQueries.cpp.
#include "QBZTFoundItemsController.h"

#include "QBZTResultPanel.h"
#include "ResultPreferences.h"

#include "engine/QBZTSearchController.h"
#include "engine/SearchKeys.h"
#include "foundation/GlobalState.h"
#include "foundation/MainThreadGate.h"
#include "foundation/TestHook.h"
#include "platform/Identifiers.h"
#include "platform/NotificationCenter.h"

#include <QSet>
#include "platform/ObjectRegistry.h"

#include <QCoreApplication>
#include <QDebug>
#include <QEventLoop>
#include <QThread>

#include <chrono>
#include <thread>

namespace ferrow {

using namespace searchkeys;

namespace {

const QString kLoadFoundItemsDidTerminate = QStringLiteral("loadFoundItemsDidTerminate");
const QString kContinueSavedResult = QStringLiteral("continueSavedResultWithController");
const QString kLoadingLabelBasketsDidEnd = QStringLiteral("loadingLabelBasketsDidEnd");
const QString kBasketDidChange = QStringLiteral("basketDidChange");
const QString kItemsDidRestoreFromTrash = QStringLiteral("itemsDidRestoreFromTrash");

// Values of the result dictionary: a key that is missing or of another type
// reads as absent.
bool isNumeric(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Double:
        return true;
    default:
        return false;
    }
}

bool readBool(const QVariantMap& d, const QString& key)
{
    const QVariant v = d.value(key);
    return isNumeric(v) && v.toBool();
}

qint64 readInteger(const QVariantMap& d, const QString& key, qint64 absent = 0)
{
    const QVariant v = d.value(key);
    return isNumeric(v) ? v.toLongLong() : absent;
}

QString readString(const QVariantMap& d, const QString& key)
{
    const QVariant v = d.value(key);
    return v.typeId() == QMetaType::QString ? v.toString() : QString();
}

QVariantList readList(const QVariantMap& d, const QString& key)
{
    const QVariant v = d.value(key);
    return v.typeId() == QMetaType::QVariantList ? v.toList() : QVariantList();
}

QVariantMap readMap(const QVariantMap& d, const QString& key)
{
    const QVariant v = d.value(key);
    return v.typeId() == QMetaType::QVariantMap ? v.toMap() : QVariantMap();
}

void pause()
{
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

} // namespace

QBZTFoundItemsController::QBZTFoundItemsController(QBZTFoundItemsDelegate* delegate, QBZTBasketColumn* basketCntrl,
                                                   QObject* basketColumnObject, QObject* parent)
    : QObject(parent)
    , delegate_(delegate)
    , basketCntrl_(basketCntrl)
    , basketColumnObject_(basketColumnObject)
    , bundleIdentifier_(ids::kApplication)
{
    // The identity is made here, on the main thread; the threads only read it.
    ObjectRegistry::idOf(this);
    qRegisterMetaType<FoundItemPtr>();
    qRegisterMetaType<FoundItemList>();
    if (basketColumnObject_) {
        NotificationCenter::local().addObserver(this, kBasketDidChange, ObjectRegistry::idString(basketColumnObject_),
                                                [this](const Notification& n) {
                                                    QObject* old = ObjectRegistry::find(
                                                        n.userInfo.value(QStringLiteral("oldBasketView")).toString());
                                                    basketDidChange(old);
                                                });
    }
    // Files the Restore window put back from the Trash: those this window
    // trashed return to it.
    NotificationCenter::distributed().addObserver(
        this, kItemsDidRestoreFromTrash, ids::kApplication, [this](const Notification& n) {
            itemsDidRestoreFromTrash(n.userInfo.value(QStringLiteral("paths")).toStringList());
        });
}

void QBZTFoundItemsController::itemsDidRestoreFromTrash(const QStringList& paths)
{
    const QSet<QString> back(paths.begin(), paths.end());
    FoundItemList returning;
    {
        QMutexLocker lock(&notificationLock_);
        std::vector<std::pair<QString, FoundItemPtr>> still;
        for (auto& away : trashedAway_) {
            if (back.contains(away.first))
                returning.push_back(away.second);
            else
                still.push_back(std::move(away));
        }
        trashedAway_ = std::move(still);
    }
    if (!returning.empty())
        restoreMovedItems(returning);
}

QBZTFoundItemsController::~QBZTFoundItemsController()
{
    jobIsAborted_ = true;
    windowWillClose_ = true;
    NotificationCenter::local().removeObservers(this);
    NotificationCenter::distributed().removeObservers(this);
    // The threads are let go from their waits for the main thread, then
    // joined without the event loop: nothing is served on the way out.
    gate_->close();
    joinThreads();
    // The process-wide priority array ends with any window.
    SetPriorityArray({});
}

QString QBZTFoundItemsController::idString() const
{
    return ObjectRegistry::idString(const_cast<QBZTFoundItemsController*>(this));
}

QBZTResultPanel* QBZTFoundItemsController::resultPanel() const
{
    if (basketCntrl_)
        if (QBZTResultPanel* p = basketCntrl_->resultPanelCntrl())
            return p;
    return resultPanel_;
}

bool QBZTFoundItemsController::onlyMainThread()
{
    return QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread();
}

bool QBZTFoundItemsController::onMainThread(const std::function<void()>& fn, bool wait)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() == app->thread()) {
        fn();
        return true;
    }
    if (!wait) {
        QMetaObject::invokeMethod(app, fn, Qt::QueuedConnection);
        return true;
    }
    // A thread of a window waits through its owner's gate, which lets it go
    // when the owner closes.
    return MainThreadGate::waitOnMain(fn);
}

void QBZTFoundItemsController::callDelegate(const std::function<void(QBZTFoundItemsDelegate&)>& fn, bool wait)
{
    if (!delegate_)
        return;
    QBZTFoundItemsDelegate* d = delegate_;
    onMainThread([d, fn] { fn(*d); }, wait);
}

void QBZTFoundItemsController::startThread(const QString& name, std::function<void()> body)
{
    std::unique_ptr<QThread> t(QThread::create(MainThreadGate::bound(gate_, std::move(body))));
    t->setObjectName(name);
    QThread* raw = t.get();
    {
        QMutexLocker lock(&threadsMutex_);
        threads_.push_back(std::move(t));
    }
    raw->start();
}

std::vector<QThread*> QBZTFoundItemsController::runningThreads()
{
    std::vector<QThread*> running;
    QMutexLocker lock(&threadsMutex_);
    for (auto& t : threads_)
        if (!t->isFinished())
            running.push_back(t.get());
    return running;
}

void QBZTFoundItemsController::waitForThreads()
{
    for (;;) {
        const std::vector<QThread*> running = runningThreads();
        if (running.empty())
            break;
        // A thread may be waiting for the main thread: keep serving it.
        for (QThread* t : running)
            while (!t->wait(5))
                if (onlyMainThread())
                    QCoreApplication::processEvents();
    }
}

void QBZTFoundItemsController::joinThreads()
{
    // A thread may start another one before it ends: until none runs.
    for (;;) {
        const std::vector<QThread*> running = runningThreads();
        if (running.empty())
            break;
        for (QThread* t : running)
            t->wait();
    }
}

// ---- 1. Taking the result ---------------------------------------------------------

void QBZTFoundItemsController::createListWithResult(const QVariantMap& result)
{
    if (resultTaken_.exchange(true))
        return;

    oneShotTimer_ = new QTimer(this);
    oneShotTimer_->setSingleShot(true);
    oneShotTimer_->setInterval(200);
    connect(oneShotTimer_, &QTimer::timeout, this, &QBZTFoundItemsController::updateSmartBasketsFromTimer);
    oneShotTimer_->start();

    strategyBasketCriteria_ = readMap(result, kStrategyBasketCriteria);
    locsArray_ = readList(result, kLocations);
    isSameSearch_ = readBool(result, kIsSameSearch);
    excludeFolder_ = readBool(result, kExcludeFolder);
    isSearchSong_ = readBool(result, kIsSearchSong);
    isSearchExif_ = readBool(result, kIsSearchExif);
    currFerrowLabel_ = qint16(readInteger(result, kCurrFerrowLabel, -1));
    checkedItemsCount_ = qint32(readInteger(result, kCheckedFilesCount));
    const qint64 delegateNumber = readInteger(result, kSearchDelegate);
    savedResultCntrl_ = qint32(qBound<qint64>(qint64(0), readInteger(result, kSavedResultCntrl), qint64(INT32_MAX)));
    const QString searchDelegate = delegateNumber > 0 ? QString::number(delegateNumber) : QString();
    isPlaylist_ = readBool(result, kIsPlaylist);
    playlistName_ = readString(result, kPlaylistName);
    isDeads_ = readBool(result, kIsDeads);
    deadItems_ = readList(result, kDeadItems);
    skippedItems_.clear();
    for (const QVariant& v : readList(result, kSkippedItems)) {
        const QVariantMap m = v.toMap();
        const QVariant path = m.value(kPath);
        if (path.metaType() == QMetaType::fromType<QString>() && !path.toString().isEmpty())
            skippedItems_.append({path.toString(), m.value(kReason).toString()});
    }
    isiPhoto_ = readBool(result, kIsiPhoto);
    isAperture_ = readBool(result, kIsAperture);
    isMasterImages_ = readBool(result, kIsMasterImages);
    isMail_ = readBool(result, kIsMail);
    isiTunes_ = readBool(result, kIsiTunes);
    isiPod_ = readBool(result, kIsiPod);
    groupCount_ = quint32(qMax<qint64>(0, readInteger(result, kGroupCount)));
    isFolderCompareContent_ = readBool(result, kIsFolderCompareContent);
    const QVariant resultValue = result.value(kResult);
    SearchResultList list = resultValue.metaType() == QMetaType::fromType<SearchResultList>()
                                ? resultValue.value<SearchResultList>()
                                : SearchResultList();

    checkMultipleAppSupportLocations();
    updatePriorityArray();

    startThread(QStringLiteral("found items"), [this, list, searchDelegate] { doCreateList(list, searchDelegate); });
}

// ---- 2. Building the list -----------------------------------------------------------

void QBZTFoundItemsController::addFoundItem(FoundItemPtr item)
{
    QMutexLocker lock(&notificationLock_);
    allItems_.push_back(std::move(item));
}

void QBZTFoundItemsController::doCreateList(SearchResultList list, QString searchDelegate)
{
    if (basketCntrl_) {
        basketCntrl_->setIsSameSearch(isSameSearch_);
        basketCntrl_->setIsSearchSong(isSearchSong_);
        basketCntrl_->setIsSearchExif(isSearchExif_);
        basketCntrl_->setIsiTunes(isiTunes_);
        basketCntrl_->setIsiPod(isiPod_);
        basketCntrl_->setIsiPhoto(isiPhoto_);
        basketCntrl_->setIsMail(isMail_);
        basketCntrl_->setIsAperture(isAperture_);
        basketCntrl_->setIsMulipleLocations(locsArray_.size() > 1);
        basketCntrl_->setItemsCheckedCount(quint32(qMax(0, checkedItemsCount_)));
        basketCntrl_->setIsFolderCompareContent(isFolderCompareContent_);
    } else {
        qWarning("basketCntrl is nil");
    }

    // Each node goes back to the search engine as soon as its item exists.
    QPointer<QBZTSearchController> engine = ObjectRegistry::findAs<QBZTSearchController>(searchDelegate);
    quint32 serial = 0;
    if (list) {
        while (!list->empty()) {
            std::unique_ptr<TreeToCheck> node = std::move(list->front());
            list->pop_front();
            if (!node)
                continue;
            addFoundItem(QBZTFoundItem::itemWithTreeNode(*node, ++serial));
            if (engine)
                engine->releaseSingleNode(std::move(node));
        }
        list.reset();
    }

    if (engine)
        NotificationCenter::local().post(kDisplayingFoundItemsDidTerminate, engine->controllerIdString());
    engine.clear();

    displayCurrentList(basketCntrl_ ? basketCntrl_->currSelected() : 0);
    waitUntilAllItemsFoundBasketIsInstalled();
    listBuilt_ = true;
    const QString me = idString();
    NotificationCenter::distributed().post(kLoadFoundItemsDidTerminate, me, {{QStringLiteral("object"), me}});
}

void QBZTFoundItemsController::waitUntilAllItemsFoundBasketIsInstalled()
{
    if (!basketCntrl_)
        return;
    while (basketCntrl_->basketsCount() == 0 && !jobIsAborted_.load())
        pause();
}

// ---- 3. Location baskets ---------------------------------------------------------------

void QBZTFoundItemsController::setupBaskets()
{
    startThread(QStringLiteral("basket set-up"), [this] { doSetupBaskets(); });
}

namespace {
TestHook gBasketSetUpHook;
} // namespace

void QBZTFoundItemsController::setBasketSetUpHook(std::function<void()> hook)
{
    gBasketSetUpHook.set(std::move(hook));
}

void QBZTFoundItemsController::doSetupBaskets()
{
    if (basketCntrl_ && basketColumnObject_ && labelsApply_) {
        NotificationCenter::local().addObserver(this, kLoadingLabelBasketsDidEnd,
                                                ObjectRegistry::idString(basketColumnObject_),
                                                [this](const Notification& n) {
                                                    loadLabelBasketDidEnd(
                                                        n.userInfo.value(QStringLiteral("addedCount")).toInt());
                                                });
        const QVariantMap info{{QStringLiteral("locations"), locsArray_},
                               {QStringLiteral("currFerrowLabel"), QVariant::fromValue<qint16>(currFerrowLabel_)}};
        startThread(QStringLiteral("label baskets"), [this, info] { basketCntrl_->doAddLabelBaskets(info); });
    } else {
        addSaveBaskets();
    }
    gBasketSetUpHook.run();
    if (basketCntrl_) {
        basketCntrl_->jobDidStartForBaketAtIndex(0);
        displayItemsInfoForBasketAtIndex(0);
        basketCntrl_->jobDidEndForBaketAtIndex(0);
    }
}

void QBZTFoundItemsController::loadLabelBasketDidEnd(int addedCount)
{
    startThread(QStringLiteral("label totals"), [this, addedCount] { doSetupLabelBaskets(addedCount); });
    NotificationCenter::local().removeObservers(this, kLoadingLabelBasketsDidEnd);
    addSaveBaskets();
}

void QBZTFoundItemsController::doSetupLabelBaskets(int count)
{
    for (int i = 1; i <= count; ++i)
        basketCntrl_->jobDidStartForBaketAtIndex(i);
    const FoundItemList snapshot = allItems();
    for (int label = 0; label < count; ++label)
        sizeForFerrowLabel(label, snapshot);
}

void QBZTFoundItemsController::sizeForFerrowLabel(int label, const FoundItemList& items)
{
    qint32 count = 0;
    quint64 bytes = 0;
    for (const FoundItemPtr& item : items) {
        if (item->ferrowLabel() != label)
            continue;
        ++count;
        if (isFolderCompareContent_)
            bytes += item->folderSize();
        else if (!item->isPlainFolder())
            bytes += item->noFolderSize();
    }
    if (!basketCntrl_)
        return;
    basketCntrl_->setItemsCountForBasketAtIndex(label + 1, count);
    basketCntrl_->setItemsSizeForBasketAtIndex(label + 1, bytes);
    basketCntrl_->jobDidEndForBaketAtIndex(label + 1);
}

// ---- 4. Smart baskets -------------------------------------------------------------------

void QBZTFoundItemsController::addSaveBaskets()
{
    // The saved baskets are views, made on the main thread: on its next turn,
    // not by a thread that would wait for it (a window closed meanwhile
    // would wait for that thread in turn). Dropped if this controller goes first.
    QMetaObject::invokeMethod(this, [this] { doAddSavedSmartBaskets(); }, Qt::QueuedConnection);
}

void QBZTFoundItemsController::doAddSavedSmartBaskets()
{
    QVariantMap baskets = resultprefs::dictionary(QStringLiteral("Baskets"));
    loadSmartBasketTerminated_ = false;
    if (isSameSearch_) {
        const QVariantMap defaults = addDefaultBaskets();
        for (auto it = defaults.begin(); it != defaults.end(); ++it)
            baskets.insert(it.key(), it.value());
    }
    if (AppWillTerminate() || jobIsAborted_.load()) {
        loadSmartBasketTerminated_ = true;
        return;
    }
    if (basketCntrl_ && baskets.size() > 1) {
        basketCntrl_->setBasketSegBtnEnabled(false);
        const QVariantList records = basketCntrl_->sortedByIdBasketsDictionary(baskets);
        {
            QMutexLocker lock(&notificationLock_);
            smartBasketsAddedAtStartup_.emplace();
        }
        for (const QVariant& v : records) {
            if (v.typeId() != QMetaType::QVariantMap)
                continue;
            const QVariantMap record = v.toMap();
            const QVariantMap criteria = readMap(record, QStringLiteral("Criteria"));
            if (!readBool(criteria, QStringLiteral("loadAlways")) && !readBool(record, QStringLiteral("isDefaultBasket")))
                continue;
            const int index = basketCntrl_->addSavedSmartBasket(record, false);
            basketCntrl_->loadDefaultDidStartForBaketAtIndex(index);
            QMutexLocker lock(&notificationLock_);
            smartBasketsAddedAtStartup_->push_back(index);
        }
    }
    if (basketCntrl_ && !strategyBasketCriteria_.isEmpty()) {
        QBZTBasketColumn* column = basketCntrl_;
        const QVariantMap criteria = strategyBasketCriteria_;
        onMainThread([column, criteria] { column->createStrategyBasket(criteria); }, true);
        const int index = column->lastBasketPosition();
        {
            QMutexLocker lock(&notificationLock_);
            if (!smartBasketsAddedAtStartup_)
                smartBasketsAddedAtStartup_.emplace();
            smartBasketsAddedAtStartup_->push_back(index);
        }
        column->loadDefaultDidStartForBaketAtIndex(index);
    }
    loadSmartBasketTerminated_ = true;
}

void QBZTFoundItemsController::updateSmartBasketsFromTimer()
{
    if (basketCntrl_)
        basketCntrl_->setSavedBasketIsWorking(true);
    startCollectorWhenReady();
}

void QBZTFoundItemsController::startCollectorWhenReady()
{
    // The main thread is not held: the condition is checked again shortly.
    bool ready = loadSmartBasketTerminated_.load();
    {
        QMutexLocker lock(&notificationLock_);
        if (smartBasketsAddedAtStartup_ && !smartBasketsAddedAtStartup_->empty())
            ready = true;
    }
    if (!ready) {
        if (!jobIsAborted_.load())
            QTimer::singleShot(20, this, &QBZTFoundItemsController::startCollectorWhenReady);
        return;
    }
    repeatingTimer_ = new QTimer(this);
    repeatingTimer_->setInterval(200);
    connect(repeatingTimer_, &QTimer::timeout, this, &QBZTFoundItemsController::waitForUpdateBasketFromTimer);
    repeatingTimer_->start();
    startThread(QStringLiteral("smart baskets"), [this] { doCollectSavedSmartBaskets(); });
}

void QBZTFoundItemsController::doCollectSavedSmartBaskets()
{
    for (;;) {
        if (jobIsAborted_.load())
            break;
        int index = -1;
        bool empty = true;
        {
            QMutexLocker lock(&notificationLock_);
            if (smartBasketsAddedAtStartup_ && !smartBasketsAddedAtStartup_->empty()) {
                index = smartBasketsAddedAtStartup_->front();
                smartBasketsAddedAtStartup_->pop_front();
                empty = false;
            }
        }
        if (!empty) {
            const FoundItemList found = collectSmartItems(allItems(), index).value_or(FoundItemList());
            sizeForSmartBasketAtIndex(index, found);
            if (basketCntrl_) {
                basketCntrl_->setSmartBasketItems(found, index);
                basketCntrl_->loadDefaultDidEndForBaketAtIndex(index);
            }
            basketIndex_ = index;
            continue;
        }
        if (loadSmartBasketTerminated_.load()) {
            QMutexLocker lock(&notificationLock_);
            if (!smartBasketsAddedAtStartup_ || smartBasketsAddedAtStartup_->empty()) {
                smartBasketsAddedAtStartup_.reset();
                break;
            }
            continue;
        }
        pause();
    }
    if (isDeads_ || isPlaylist_) {
        QPointer<QBZTFoundItemsController> self(this);
        onMainThread([self] { if (self) self->performLibraryActionsAfterLoading(); }, false);
    }
}

void QBZTFoundItemsController::waitForUpdateBasketFromTimer()
{
    const int index = basketIndex_.exchange(-1);
    if (index > 0 && basketCntrl_)
        basketCntrl_->setNeedsDisplayOfBasketAtIndex(index);
    {
        QMutexLocker lock(&notificationLock_);
        if (smartBasketsAddedAtStartup_)
            return;
    }
    if (!loadSmartBasketTerminated_.load() || continuePosted_.exchange(true))
        return;
    repeatingTimer_->stop();
    if (basketCntrl_) {
        basketCntrl_->setSavedBasketIsWorking(false);
        basketCntrl_->setBasketSegBtnEnabled(true);
        basketCntrl_->setNeedsDisplayOfMainBasketView();
    }
    loadingComplete_ = true;
    NotificationCenter::distributed().post(
        kContinueSavedResult, bundleIdentifier_,
        {{QStringLiteral("itemsCntrl"), qlonglong(ObjectRegistry::idOf(this))}});
}

std::optional<FoundItemList> QBZTFoundItemsController::collectSmartItems(const FoundItemList& items, int index)
{
    if (searchRunner_)
        return collectWithCriteria(items, index);
    if (smartItemsCollector_)
        return smartItemsCollector_(*this, items, index);
    // Without the smart-basket search the basket is reported busy and gets
    // nothing.
    if (basketCntrl_)
        basketCntrl_->jobDidStartForBaketAtIndex(index);
    return std::nullopt;
}

// ---- 5. Showing the selected basket ----------------------------------------------------

void QBZTFoundItemsController::basketDidChange(QObject* oldBasketView)
{
    callDelegate([](QBZTFoundItemsDelegate& d) { d.setCanSelect(false); }, true);
    callDelegate([](QBZTFoundItemsDelegate& d) { d.setJobDidTerminated(false); }, true);
    callDelegate([oldBasketView](QBZTFoundItemsDelegate& d) { d.prepareToChangeiBrowserContent(oldBasketView); },
                 true);
    {
        QMutexLocker lock(&notificationLock_);
        items_.clear();
        hasItems_ = false;
    }
    callDelegate([](QBZTFoundItemsDelegate& d) { d.startToDisplayData(); }, true);
    startThread(QStringLiteral("basket content"), [this] { doShowNewBasketContent(); });
}

void QBZTFoundItemsController::doShowNewBasketContent()
{
    if (basketCntrl_)
        basketCntrl_->jobForDisplayingDidStart();
    displayCurrentList(basketCntrl_ ? basketCntrl_->currSelected() : 0);
    callDelegate([](QBZTFoundItemsDelegate& d) { d.updateList(); }, true);
    if (basketCntrl_)
        basketCntrl_->jobForDisplayingDidEnd();
    callDelegate([](QBZTFoundItemsDelegate& d) { d.restoreHeaderListIfNeeded(); }, true);
    callDelegate(
        [](QBZTFoundItemsDelegate& d) {
            d.setJobDidTerminated(true);
            d.setCanSelect(true);
            d.endToDisplayData();
        },
        true);
}

void QBZTFoundItemsController::displayCurrentList(int index)
{
    checkChanged();
    FoundItemList next;
    bool replace = true;
    if (index == 0 || !basketCntrl_) {
        next = allItems();
    } else if (basketCntrl_->isBasketLabelAtIndex(index)) {
        next = itemsForLabel(basketCntrl_->labelIDAtIndex(index));
    } else if (basketCntrl_->isBasketManualAtIndex(index)) {
        next = basketCntrl_->manualItemsAtIndex(index).value_or(FoundItemList());
    } else if (basketCntrl_->isBasketSmartAtIndex(index)) {
        if (std::optional<FoundItemList> held = basketCntrl_->smartItemsAtIndex(index)) {
            next = *held;
        } else {
            next = collectSmartItems(allItems(), index).value_or(FoundItemList());
            sizeForSmartBasketAtIndex(index, next);
            basketCntrl_->setSmartBasketItems(next, index);
        }
    } else {
        replace = false;
    }
    if (replace) {
        QMutexLocker lock(&notificationLock_);
        items_ = std::move(next);
        hasItems_ = true;
    }
    isChanged_ = false;
    emit itemsDidChange();
}

void QBZTFoundItemsController::checkChanged()
{
    if (!isChanged_.exchange(false))
        return;
    qsizetype count = 0;
    {
        QMutexLocker lock(&notificationLock_);
        FoundItemList kept;
        kept.reserve(allItems_.size());
        for (FoundItemPtr& item : allItems_)
            if (item->groupCount() != -1)
                kept.push_back(std::move(item));
        allItems_ = std::move(kept);
        count = qsizetype(allItems_.size());
    }
    if (basketCntrl_)
        basketCntrl_->changeAllBasketIcon(int(count));
    recountAllItemsBasket();
}

FoundItemList QBZTFoundItemsController::itemsForLabel(int label) const
{
    FoundItemList out;
    for (const FoundItemPtr& item : allItems())
        if (item->ferrowLabel() == label)
            out.push_back(item);
    return out;
}

void QBZTFoundItemsController::restoreMovedItems(const FoundItemList& restored)
{
    FoundItemList back;
    for (const FoundItemPtr& item : restored)
        if (item && item->returnToWindow())
            back.push_back(item);
    if (back.empty())
        return;
    {
        QMutexLocker lock(&notificationLock_);
        allItems_.insert(allItems_.end(), back.begin(), back.end());
    }
    recountAllItemsBasket();
    recountBasketsAfterReturn(back);
    if (basketColumnObject_)
        NotificationCenter::local().post(kBasketDidChange, ObjectRegistry::idString(basketColumnObject_));
}

void QBZTFoundItemsController::recountBasketsAfterReturn(const FoundItemList& back)
{
    // Main thread. A manual basket takes back its members; then every basket
    // counts and selects again.
    if (!basketCntrl_)
        return;
    basketCntrl_->itemsDidReturn(back);
    refreshBasketsAfterJob(true);
}

void QBZTFoundItemsController::refreshBasketsAfterJob(bool allSmart)
{
    if (!basketCntrl_)
        return;
    checkChanged();
    basketCntrl_->updateAllNeededBaskets();
    const FoundItemList all = allItems();
    for (int index = 1; index <= basketCntrl_->lastBasketPosition(); ++index) {
        if (basketCntrl_->isBasketSmartAtIndex(index)) {
            if (!allSmart && !basketCntrl_->smartItemsAtIndex(index))
                continue; // collected when it is chosen
            const FoundItemList found = collectSmartItems(all, index).value_or(FoundItemList());
            sizeForSmartBasketAtIndex(index, found);
            basketCntrl_->setSmartBasketItems(found, index);
        } else if (basketCntrl_->isBasketLabelAtIndex(index)) {
            // Counted here without a job of its own: the job counters stay
            // paired.
            const int label = basketCntrl_->labelIDAtIndex(index);
            FoundItemList mine;
            for (const FoundItemPtr& item : all)
                if (item->ferrowLabel() == label)
                    mine.push_back(item);
            basketCntrl_->setItemsCountForBasketAtIndex(index, qint32(mine.size()));
            basketCntrl_->setItemsSizeForBasketAtIndex(index, byteTotal(mine));
        }
    }
}

// ---- 6. Basket totals -----------------------------------------------------------------------

quint64 QBZTFoundItemsController::byteTotal(const FoundItemList& list) const
{
    quint64 bytes = 0;
    for (const FoundItemPtr& item : list) {
        if (isFolderCompareContent_)
            bytes += item->folderSize();
        else if (!item->isPlainFolder())
            bytes += item->noFolderSize();
    }
    return bytes;
}

void QBZTFoundItemsController::recountAllItemsBasket()
{
    // The All Items basket counts every item of the window, whichever basket
    // is on display.
    if (!basketCntrl_)
        return;
    FoundItemList all;
    for (const FoundItemPtr& item : allItems())
        if (item->groupCount() != -1) // not removed
            all.push_back(item);
    basketCntrl_->setItemsCountForBasketAtIndex(0, qint32(all.size()));
    basketCntrl_->setItemsSizeForBasketAtIndex(0, byteTotal(all));
}

void QBZTFoundItemsController::displayItemsInfoForBasketAtIndex(int index)
{
    const FoundItemList shown = items();
    if (!basketCntrl_)
        return;
    basketCntrl_->setItemsCountForBasketAtIndex(index, qint32(shown.size()));
    basketCntrl_->setItemsSizeForBasketAtIndex(index, byteTotal(shown));
}

void QBZTFoundItemsController::sizeForSmartBasketAtIndex(int index, const FoundItemList& list)
{
    const quint64 bytes = byteTotal(list);
    if (!basketCntrl_)
        return;
    basketCntrl_->setItemsSizeForBasketAtIndex(index, bytes);
    basketCntrl_->jobDidEndForBaketAtIndex(index);
}

// ---- Location labels and priorities ------------------------------------------------------------

bool QBZTFoundItemsController::checkMultipleAppSupportLocations()
{
    isMultipleLocs_ = false;
    labelsApply_ = false;
    if (!resultprefs::boolValue(QStringLiteral("Show Ferrow Label"), true))
        return false;
    if (locsArray_.size() >= 2) {
        isMultipleLocs_ = true;
        return labelsApply_ = true;
    }
    if (locsArray_.isEmpty())
        return false;
    const QVariantMap e = locsArray_.first().toMap();
    if (!readBool(e, kIsAppSupport))
        return false;
    const auto many = [&e](const QString& key) { return readList(e, key).size() > 1; };
    if (readBool(e, kIsAperture) && readBool(e, kIsiPhoto)) {
        isMultipleLocs_ = true;
        return labelsApply_ = true;
    }
    if (readBool(e, kIsAperture))
        return labelsApply_ = !readBool(e, kIsAllProjects) && many(kApProjects);
    if (readBool(e, kIsiPhoto) && !readBool(e, kIsAlliPhotoImages))
        return labelsApply_ = many(kIpAlbums);
    if (readBool(e, kIsiTunes) && readBool(e, kIsiPod)) {
        isMultipleLocs_ = true;
        return labelsApply_ = true;
    }
    if (!readBool(e, kIsiTunes) || readBool(e, kIsAlliTunesSongs))
        return false;
    return labelsApply_ = many(kItPlaylists);
}

QVariantList QBZTFoundItemsController::checkForPriority()
{
    if (!isMultipleLocs_)
        return {};
    QVariantList out;
    bool apertureMade = false;
    bool revisited = false;
    for (qsizetype i = 0; i < locsArray_.size(); ++i) {
        const QVariantMap e = locsArray_.at(i).toMap();
        QVariantMap entry;
        if (readBool(e, kIsAperture) && !apertureMade) {
            apertureMade = true;
            entry = {{QStringLiteral("ferrowLabel"), e.value(kApertureFerrowLabel)},
                     {QStringLiteral("priority"), e.value(QStringLiteral("aperturePriority"))}};
        } else {
            entry = {{QStringLiteral("ferrowLabel"), e.value(kFerrowLabel)},
                     {QStringLiteral("priority"), e.value(QStringLiteral("priority"))}};
        }
        out << entry;
        if (entry.value(QStringLiteral("priority")).toLongLong() > 0)
            isPriority_ = true;
        // A library of both kinds gives its Aperture part, then its iPhoto
        // part: an iPhoto entry met once an Aperture entry exists is visited
        // once more (once in the whole walk).
        if (readBool(e, kIsiPhoto) && apertureMade && !revisited) {
            revisited = true;
            --i;
        }
    }
    return out;
}

void QBZTFoundItemsController::updatePriorityArray()
{
    if (!isSameSearch_ || !isMultipleLocs_)
        return;
    const QVariantList priorities = checkForPriority();
    SetPriorityArray(isPriority_ ? priorities : QVariantList());
}

} // namespace ferrow
