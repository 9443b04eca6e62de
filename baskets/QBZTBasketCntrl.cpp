/*
 * Runs the column of baskets that belongs to a result window: it creates them, stacks their views
 * from top to bottom, follows the selection and the running jobs, and saves and restores their
 * contents. Callers may be worker threads, so a new basket is configured where it is made, moved
 * to this object's thread, and then built and placed in a turn of the main thread. The list of
 * baskets and the column's height share one lock, which loops avoid holding by working on a
 * snapshot. Index 0 is treated as the all-items basket throughout. Selection and size changes
 * travel as notifications and come back to this object through its own observers.
 */
#include "QBZTBasketCntrl.h"
#include "QBZTSmartBasketSelection.h"

#include "results/QBZTResultList.h"

#include "foundation/GlobalState.h"
#include "foundation/MainThreadGate.h"
#include "platform/Identifiers.h"
#include "platform/NotificationCenter.h"
#include "platform/ObjectRegistry.h"
#include "platform/StringTable.h"
#include "results/QBZTFoundItemsController.h"
#include "results/ResultPreferences.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QMutexLocker>
#include <QThread>

#include <chrono>
#include <thread>

namespace ferrow {

namespace {

// Names of notifications posted below. Three of them are also observed in installNotifications;
// basketDidChange is posted for others to hear.
const QString kBasketSelectionDidChange = QStringLiteral("basketSelectionDidChange");
const QString kBasketDidChange = QStringLiteral("basketDidChange");
const QString kUserInfoMessage = QStringLiteral("userInfoMessage");
const QString kBasketViewDidChange = QStringLiteral("basketViewDidChange");

// False as well when no application object exists, so such a caller is treated like a worker
// thread.
bool onMain()
{
    return QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread();
}

// False when the calling thread's window closed before fn could run.
bool runOnMain(const std::function<void()>& fn)
{
    return QBZTFoundItemsController::onMainThread(fn, true);
}

// A thread of a window that is closing stops where it waits.
bool windowIsClosing()
{
    return MainThreadGate::currentIsClosed();
}

// The preference is read afresh at each call, so a toggle takes effect without a cached copy to
// update. Without a stored value the baskets are big.
bool smallBaskets()
{
    return resultprefs::boolValue(QStringLiteral("Basket Size"), false);
}

} // namespace

QBZTBasketCntrl::QBZTBasketCntrl(QObject* parent)
    : QObject(parent)
{
    // Registered so that queued connections can carry the argument of animateFrames.
    qRegisterMetaType<ferrow::BasketFrameChange>();
    qRegisterMetaType<QList<ferrow::BasketFrameChange>>();
    ObjectRegistry::idOf(this);
}

QBZTBasketCntrl::~QBZTBasketCntrl()
{
    // A set-up not yet run goes with this object's posted events: nothing
    // waits here, and no event is served on the way out.
    closing_ = true;
    // The observers' callbacks capture this object and must be gone before its members are.
    NotificationCenter::distributed().removeObservers(this);
    NotificationCenter::local().removeObservers(this);
}

QString QBZTBasketCntrl::idString() const
{
    return ObjectRegistry::idString(const_cast<QBZTBasketCntrl*>(this));
}

// ---- 1. Set-up ----------------------------------------------------------------------------------

void QBZTBasketCntrl::awakeFromNib()
{
    // Start values: no displaying job is running, so basketAction accepts commands, and the first
    // manual basket will get number 1.
    jobDidTerminate_ = true;
    manualCreatedCount_ = 0;
    currSelected_ = 0;
    {
        QMutexLocker lock(&notificationLock_);
        basketsArray_.clear();
        docHeight_ = 0;
    }
    // Stays set until a job starts for the basket at index 0, so basketsCurrJobs does not report
    // an idle column while that first basket is still to come.
    allBasketIsWorking_ = true;
    // Made on the main thread once the caller has returned (the views are
    // the main thread's).
    QMetaObject::invokeMethod(this, [this] { doShowBaskets(); }, Qt::QueuedConnection);
}

void QBZTBasketCntrl::doShowBaskets()
{
    initializeAllItemsBasket({{QStringLiteral("isFolderCompareContent"), isFolderCompareContent_.load()}});
}

void QBZTBasketCntrl::installNotifications(const QString& windowIdString)
{
    // The window's identity is the filter of most observers below, which keeps the columns of
    // several windows apart. The two observers on the application's identity hear changes of
    // preference that concern the columns of every window.
    windowId_ = windowIdString;
    NotificationCenter& d = NotificationCenter::distributed();
    d.addObserver(this, kBasketSelectionDidChange, windowId_, [this](const Notification& n) {
        basketSelectionDidChanged(n.userInfo.value(QStringLiteral("sender")).toString());
    });
    d.addObserver(this, QStringLiteral("deleteManualBasket"), windowId_, [this](const Notification& n) {
        deleteManualBasket(n.userInfo.value(QStringLiteral("sender")).toString());
    });
    d.addObserver(this, QStringLiteral("contextualBasketMenuAction"), windowId_, [this](const Notification& n) {
        contextualBasketMenuAction(n.userInfo.value(QStringLiteral("sender")).toString(),
                                   n.userInfo.value(QStringLiteral("tag")).toInt());
    });
    d.addObserver(this, QStringLiteral("selectionDidChange"), windowId_, [this](const Notification& n) {
        selectionDidChange(n.userInfo.value(QStringLiteral("list")).toInt());
    });
    d.addObserver(this, kUserInfoMessage, windowId_, [this](const Notification&) { userInfoMessage(); });
    d.addObserver(this, kBasketViewDidChange, ids::kApplication,
                  [this](const Notification&) { basketViewDidChange(); });
    d.addObserver(this, QStringLiteral("sizeScaleDidChange"), ids::kApplication,
                  [this](const Notification&) { sizeScaleIsChanged(); });
    NotificationCenter::local().addObserver(this, QStringLiteral("createBasketWithLocation"), windowId_,
                                            [this](const Notification& n) { createBasketWithLocation(n.userInfo); });
    // Views made before the window was known learn its identity now.
    for (QBZTBasketController* b : baskets())
        if (b->basketView())
            b->basketView()->setWindowIdString(windowId_);
}

void QBZTBasketCntrl::windowWillClose()
{
    // From here on the window's notifications no longer reach this column. The destructor removes
    // the observers again, which covers a column destroyed without this call.
    NotificationCenter::distributed().removeObservers(this);
    NotificationCenter::local().removeObservers(this);
}

void QBZTBasketCntrl::setDocumentWidth(qreal width)
{
    // Kept for baskets added later: addBasketView gives them this width. Existing views keep their
    // position and height.
    docWidth_ = width;
    for (QBZTBasketController* b : baskets()) {
        QRectF f = b->basketView()->frame();
        f.setWidth(width);
        b->basketView()->setFrame(f);
    }
}

qreal QBZTBasketCntrl::documentHeight() const
{
    QMutexLocker lock(&notificationLock_);
    return docHeight_;
}

void QBZTBasketCntrl::setItemsCheckedCount(quint32 count)
{
    // Stored even if the all-items basket does not exist yet; initializeAllItemsBasket hands the
    // number over once that basket is made.
    itemsCheckedCount_ = count;
    if (QBZTBasketController* all = controllerAtIndex(0))
        all->basketView()->setItemsCheckedCount(qint32(count));
}

void QBZTBasketCntrl::setLocationPriorityInfo(const QVariantList& info)
{
    // Taken because the list can be replaced while another thread works with the column.
    QMutexLocker lock(&notificationLock_);
    priorityLocationsInfo_ = info;
}

void QBZTBasketCntrl::setBasketSegBtnEnabled(bool on)
{
    // The flag changes at once, but the signal is emitted in a later turn of this object's own
    // thread, so widgets connected to it are not touched from a worker.
    segEnabled_ = on;
    QPointer<QBZTBasketCntrl> self(this);
    QMetaObject::invokeMethod(this, [self, on] { if (self) emit self->segEnabledChanged(on); }, Qt::QueuedConnection);
}

void QBZTBasketCntrl::setFoundItemsCntrl(QBZTFoundItemsController* controller)
{
    foundItems_ = controller;
    if (!controller)
        return;
    // The callbacks installed below stay with the found-items controller, which may outlive this
    // column. They hold a guarded pointer and give an empty answer once the column is gone.
    QPointer<QBZTBasketCntrl> self(this);
    controller->setDefaultBasketsMaker([self](QBZTFoundItemsController&) {
        return self ? self->defaultBaskets() : QVariantMap();
    });
    controller->setSmartItemsCollector(
        [self](QBZTFoundItemsController& c, const FoundItemList& items, int index) -> std::optional<FoundItemList> {
            if (!self)
                return std::nullopt;
            // A registered selection gets the column and the index and does the whole job. Without
            // one, the fallback marks the basket's job as started itself and selects by the
            // basket's own criteria.
            if (SmartBasketSelection selection = GetSmartBasketSelection())
                return selection(c, *self, items, index);
            self->jobDidStartForBaketAtIndex(index);
            return ReportGroupSelection(self->searchCriteriaAtIndex(index), items);
        });
    // The controller's collection (library criteria, priorities, the items'
    // baskets) around the selection of the items.
    // (A selection of another kind, as tests register, keeps the collector.)
    const bool searchInstalled = SmartBasketSearchIsInstalled();
    // With no selection registered the runner is installed and falls back on ReportGroupSelection.
    // With the smart basket search installed it is used. With some other selection and no such
    // search, the runner is left out, so the collector above stays in charge. The answer is
    // captured now, not asked again when the runner is called.
    if (!GetSmartBasketSelection() || searchInstalled)
        controller->setSmartBasketSearchRunner(
            [self, searchInstalled](QBZTFoundItemsController& c, const QVariantMap&, const FoundItemList& items,
                                    const QVariantMap& criteria) -> FoundItemList {
                if (!self)
                    return {};
                if (searchInstalled)
                    return SmartBasketSearchItems(c, *self, items, criteria);
                // No value from the selection counts as no items here, since this callback has no
                // way to say "not gathered".
                return ReportGroupSelection(criteria, items).value_or(FoundItemList());
            });
}

// ---- 2. Baskets of a fixed kind ----------------------------------------------------------------

bool QBZTBasketCntrl::makeOnMain(QBZTBasketController* controller)
{
    // Set before initializeBasket, so the basket is built with the right content mode.
    controller->setIsFolderCompareContent(isFolderCompareContent_.load());
    // Made on this thread; it lives with the column on the main thread.
    if (controller->thread() != thread())
        controller->moveToThread(thread());
    // Building and placing are two separate turns of the main thread, and the window may close
    // before either. The identity is handed over before the view is placed.
    const bool made = runOnMain([this, controller] {
        controller->initializeBasket();
        controller->basketView()->setWindowIdString(windowId_);
    });
    // On failure the basket is deleted here. Callers must not touch their pointer after a false
    // return.
    if (!made || !runOnMain([this, controller] { addBasketView(controller); })) {
        // The window closed first: the basket was never shown.
        delete controller;
        return false;
    }
    // On success the basket has become a child of the column through addBasketView, so the column
    // owns it.
    return true;
}

void QBZTBasketCntrl::makeAllOnMain(std::vector<QBZTBasketController*>& controllers)
{
    // An empty batch returns early, which spares a turn of the main thread; doAddLabelBaskets
    // calls this before each library location whether or not folders are waiting.
    if (controllers.empty())
        return;
    // The move happens on the calling thread, because Qt lets an object be pushed away from the
    // current thread but not pulled from another. It must also precede setParent, as parent and
    // child have to live in the same thread.
    for (QBZTBasketController* c : controllers) {
        c->setIsFolderCompareContent(isFolderCompareContent_.load());
        if (c->thread() != thread())
            c->moveToThread(thread());
    }
    // Counts the baskets that reached the column, to tell those the column owns from those still
    // owned by this function.
    size_t placed = 0;
    runOnMain([this, &controllers, &placed] {
        for (QBZTBasketController* c : controllers) {
            c->initializeBasket();
            c->basketView()->setWindowIdString(windowId_);
            addBasketView(c);
            ++placed;
        }
    });
    // If the window closed before the turn ran, placed is 0 and the whole batch is deleted; after
    // a complete run of three baskets placed is 3 and the loop does nothing.
    for (size_t i = placed; i < controllers.size(); ++i)
        delete controllers[i];
    // The pointers are spent either way; the emptied vector can take the next batch.
    controllers.clear();
}

void QBZTBasketCntrl::initializeAllItemsBasket(const QVariantMap& dict)
{
    auto* c = new QBZTAllItemsBasketController(dict);
    if (!makeOnMain(c))
        return;
    // Catches up with a count that was set before this basket existed.
    c->basketView()->setItemsCheckedCount(qint32(itemsCheckedCount_.load()));
    // A new column starts with this basket selected. No selection notification is posted for it
    // here.
    runOnMain([c] { c->basketView()->setIsKey(true); });
}

void QBZTBasketCntrl::initializeLabelBasket(const QVariantMap& dict, int label)
{
    auto* c = new QBZTLabelBasketController(dict, label);
    // The result needs no check: if the window closed, the basket is already deleted and nothing
    // more is done with it.
    makeOnMain(c);
}

// ---- 3. Label baskets ------------------------------------------------------------------------------

namespace {

enum WhichApp { AppiTunes = 0, AppiPhoto = 1, AppAperture = 2 };

struct LibraryKeys {
    QString list, name, icon, path;
};

// The keys under which a library's containers, name, icon and path are stored in a location. The
// same keys serve for reading the location and for writing the basket's dictionary. Values other
// than the first two get the last set.
LibraryKeys currentValuesWithDict(int whichApp)
{
    switch (whichApp) {
    case AppiTunes:
        return {QStringLiteral("itPlaylists"), QStringLiteral("iTunesName"), QStringLiteral("iTunesIconPath"),
                QStringLiteral("iTunesPath")};
    case AppiPhoto:
        return {QStringLiteral("ipAlbums"), QStringLiteral("iPhotoName"), QStringLiteral("iPhotoIconPath"),
                QStringLiteral("iPhotoPath")};
    default:
        return {QStringLiteral("apProjects"), QStringLiteral("apertureName"), QStringLiteral("apertureIconPath"),
                QStringLiteral("aperturePath")};
    }
}

// Reads a yes or no that may have been stored as a number: 1 gives true, 0 gives false. An absent
// key or a value that cannot become an integer, such as a list, gives false.
bool flag(const QVariantMap& m, const QString& key)
{
    const QVariant v = m.value(key);
    return v.typeId() == QMetaType::Bool || v.canConvert<int>() ? v.toBool() : false;
}

// A value of another type is treated as an empty list, so callers can loop over the result without
// checking.
QVariantList listOf(const QVariantMap& m, const QString& key)
{
    const QVariant v = m.value(key);
    return v.typeId() == QMetaType::QVariantList ? v.toList() : QVariantList();
}

} // namespace

// Makes one label basket per container with consecutive labels and returns how many: label 4 with
// three containers gives the labels 4, 5 and 6 and returns 3. The caller moves its own label on by
// that number less one.
int QBZTBasketCntrl::initializeMultipleLabelBasketsWithDict(const QVariantMap& loc, int label, int whichApp)
{
    const LibraryKeys k = currentValuesWithDict(whichApp);
    int made = 0;
    for (const QVariant& v : listOf(loc, k.list)) {
        const QVariantMap container = v.toMap();
        QVariantMap d;
        d.insert(QStringLiteral("isAppSupport"), true);
        d.insert(QStringLiteral("isFolderCompareContent"), isFolderCompareContent_.load());
        const QString containerName = container.value(QStringLiteral("name")).toString();
        // A container without a name shows the library's name instead.
        d.insert(k.name, containerName.isEmpty() ? loc.value(k.name).toString() : containerName);
        d.insert(QStringLiteral("containerImagePath"), container.value(QStringLiteral("imagePath")).toString());
        d.insert(k.icon, loc.value(k.icon).toString());
        if (whichApp == AppAperture) {
            // For this library the path comes from the containers, not from the location: the
            // first non-empty one in the list is used for all of its baskets. This is why
            // containersOf puts a path into the entry it makes up.
            QString libPath;
            for (const QVariant& p : listOf(loc, k.list))
                if (!(libPath = p.toMap().value(QStringLiteral("path")).toString()).isEmpty())
                    break;
            d.insert(k.path, libPath);
        } else {
            d.insert(k.path, loc.value(k.path).toString());
        }
        // The kind flags are written out in full, with one of the first three true, so the basket
        // does not depend on what an absent key would mean.
        d.insert(QStringLiteral("isAperture"), whichApp == AppAperture);
        d.insert(QStringLiteral("isiPhoto"), whichApp == AppiPhoto);
        d.insert(QStringLiteral("isiTunes"), whichApp == AppiTunes);
        d.insert(QStringLiteral("isMail"), false);
        d.insert(QStringLiteral("isiPod"), false);
        initializeLabelBasket(d, label + made);
        ++made;
    }
    return made;
}

namespace {

// A library's container list as the engine labels it: the chosen containers,
// or one entry named after the library when the whole library is searched
// (or none is chosen).
QVariantList containersOf(const QVariantMap& loc, const QString& listKey, const QString& allKey,
                          const QString& nameKey)
{
    // The result has at least one entry: either the non-empty choice or the single made-up one.
    // The label arithmetic in doAddLabelBaskets relies on this, since zero baskets would move its
    // label back by one.
    const QVariantList chosen = listOf(loc, listKey);
    if (!flag(loc, allKey) && !chosen.isEmpty())
        return chosen;
    return {QVariantMap{{QStringLiteral("name"), loc.value(nameKey)},
                        {QStringLiteral("path"), loc.value(listKey == QLatin1String("apProjects")
                                                               ? QStringLiteral("aperturePath")
                                                               : QString())},
                        {QStringLiteral("imagePath"), QString()}}};
}

} // namespace

void QBZTBasketCntrl::doAddLabelBaskets(const QVariantMap& info)
{
    // Keeps basketsCurrJobs false until the label baskets are in the column.
    labelBasketIsWorking_ = true;
    // The labels are counted exactly as the search engine hands them out, so
    // the label basket with number k holds the items labelled k, and every
    // found item lies in exactly one label basket.
    const QVariantList locations = listOf(info, QStringLiteral("locations"));
    // With several locations the label advances once at the start of each. A single location does
    // not advance it, and the first basket made then takes label 0.
    const bool several = locations.size() > 1;
    // -1 means that no label was given out yet. Example with a folder, a library of three albums
    // and another folder: the folder gets 0, the albums get 1, 2 and 3, and the last folder gets
    // 4.
    int label = -1;
    int made = 0;
    const auto firstLabel = [&label] {
        if (label < 0)
            label = 0;
        return label;
    };
    // The baskets of folders are made in batches: a saved result may hold
    // thousands of searched locations, and each turn of the main thread that
    // adds a basket lays the whole column out again.
    constexpr size_t kBatch = 256;
    // Folder baskets created on this thread but not yet shown; until makeAllOnMain takes them they
    // belong to this function.
    std::vector<QBZTBasketController*> folders;
    for (const QVariant& v : locations) {
        // Leaving the loop early still passes through the end of the function, where waiting
        // baskets are placed or deleted and the working flag is cleared.
        if (closing_.load() || windowIsClosing())
            break;
        QVariantMap loc = v.toMap();
        if (several)
            ++label;
        const bool isApp = flag(loc, QStringLiteral("isAppSupport"));
        if (!isApp) {
            // Inserted into the local copy of the location, which then becomes the basket's
            // dictionary; the caller's data stays as it was.
            loc.insert(QStringLiteral("isFolderCompareContent"), isFolderCompareContent_.load());
            folders.push_back(new QBZTLabelBasketController(loc, firstLabel()));
            ++made;
            if (folders.size() == kBatch)
                makeAllOnMain(folders);
            continue;
        }
        // Waiting folders go into the column before a library's baskets do. Otherwise the order in
        // the column would no longer follow the order of the locations.
        makeAllOnMain(folders);
        // Mail yields a single basket however many mailboxes it has, so the label needs no
        // adjustment afterwards.
        if (flag(loc, QStringLiteral("isMail"))) {
            const QVariantMap d{{QStringLiteral("isAppSupport"), true},
                                {QStringLiteral("isMail"), true},
                                {QStringLiteral("isFolderCompareContent"), isFolderCompareContent_.load()},
                                {QStringLiteral("mailName"), loc.value(QStringLiteral("mailName"))},
                                {QStringLiteral("mailIconPath"), loc.value(QStringLiteral("mailIconPath"))},
                                {QStringLiteral("mailPath"), loc.value(QStringLiteral("mailPath"))},
                                {QStringLiteral("isAperture"), false},
                                {QStringLiteral("isiPod"), false},
                                {QStringLiteral("isiPhoto"), false},
                                {QStringLiteral("isiTunes"), false}};
            initializeLabelBasket(d, firstLabel());
            ++made;
            continue;
        }
        const bool iPhoto = flag(loc, QStringLiteral("isiPhoto"));
        const bool aperture = flag(loc, QStringLiteral("isAperture"));
        const bool iTunes = flag(loc, QStringLiteral("isiTunes"));
        const bool iPod = flag(loc, QStringLiteral("isiPod"));
        // One location may name both libraries. With two albums and three projects in a single
        // location, the label goes from -1 to 0, the albums take 0 and 1, the label moves to 2,
        // and the projects take 2, 3 and 4.
        if (iPhoto || aperture) {
            if (label == -1 && iPhoto && aperture)
                ++label;
            if (iPhoto) {
                loc.insert(QStringLiteral("ipAlbums"), containersOf(loc, QStringLiteral("ipAlbums"),
                                                                    QStringLiteral("isAlliPhotoImages"),
                                                                    QStringLiteral("iPhotoName")));
                // firstLabel turns -1 into 0 before the label is used, so the addition below
                // starts from the first label given out.
                const int n = initializeMultipleLabelBasketsWithDict(loc, firstLabel(), AppiPhoto);
                made += n;
                // Leaves the label on the last one used, not on the next free one; whatever
                // follows advances it first.
                label += n - 1;
            }
            if (aperture) {
                // Advances past the albums' last label, or gives the first label when this library
                // is the only source.
                if (iPhoto || label == -1)
                    ++label;
                loc.insert(QStringLiteral("apProjects"), containersOf(loc, QStringLiteral("apProjects"),
                                                                      QStringLiteral("isAllProjects"),
                                                                      QStringLiteral("apertureName")));
                const int n = initializeMultipleLabelBasketsWithDict(loc, firstLabel(), AppAperture);
                made += n;
                label += n - 1;
            }
        }
        // The same counting as for the two libraries above: with two playlists and an iPod in a
        // single location, the playlists take 0 and 1 and the iPod takes 2.
        if (iTunes || iPod) {
            if (label == -1 && iTunes && iPod)
                ++label;
            if (iTunes) {
                loc.insert(QStringLiteral("itPlaylists"), containersOf(loc, QStringLiteral("itPlaylists"),
                                                                       QStringLiteral("isAlliTunesSongs"),
                                                                       QStringLiteral("iTunesName")));
                const int n = initializeMultipleLabelBasketsWithDict(loc, firstLabel(), AppiTunes);
                made += n;
                label += n - 1;
            }
            if (iPod) {
                // The iPod needs a label of its own after the last playlist; without playlists it
                // keeps the label the location already has, or takes 0.
                if (iTunes || label == -1)
                    ++label;
                QVariantMap d{{QStringLiteral("isAppSupport"), true},
                              {QStringLiteral("isiPod"), true},
                              {QStringLiteral("isFolderCompareContent"), isFolderCompareContent_.load()},
                              {QStringLiteral("iPodName"), loc.value(QStringLiteral("iPodName"))},
                              {QStringLiteral("iPodIconPath"), loc.value(QStringLiteral("iPodIconPath"))},
                              {QStringLiteral("iPodPath"), loc.value(QStringLiteral("iPodPath"))}};
                // Gives the basket a title when the location carries no device name.
                if (d.value(QStringLiteral("iPodName")).toString().isEmpty())
                    d.insert(QStringLiteral("iPodName"), QStringLiteral("iPod"));
                initializeLabelBasket(d, firstLabel());
                ++made;
            }
        }
    }
    // Places the last batch, which is usually smaller than kBatch and would otherwise stay
    // unshown.
    makeAllOnMain(folders);
    // Posted after the last basket was handed over, even when the loop stopped early. The count is
    // of baskets asked for; some may have been dropped because the window closed.
    NotificationCenter::local().post(QStringLiteral("loadingLabelBasketsDidEnd"), idString(),
                                     {{QStringLiteral("addedCount"), made}});
    labelBasketIsWorking_ = false;
}

// ---- 4. Manual and search baskets ---------------------------------------------------------------------

QBZTManualBasketController* QBZTBasketCntrl::initializeManualBasket(const QVariantMap& dict)
{
    auto* c = new QBZTManualBasketController(dict);
    // Both callbacks are in place before the basket is built. The first may use this column
    // directly because the basket becomes its child; the second goes through a guarded pointer, as
    // the found items belong to someone else.
    c->allManualBasketsName = [this] { return allManualBasketsName(); };
    QPointer<QBZTFoundItemsController> items = foundItems_;
    c->itemWithSerial = [items](quint32 serial) { return items ? items->itemWithSerial(serial) : FoundItemPtr(); };
    if (!makeOnMain(c))
        return nullptr;
    // A search dictionary turns the new basket into a search basket. Otherwise its name field is
    // opened for typing, unless the caller passed doNotOpenTheField, as the restore of a saved
    // result does. The mere presence of that key counts, not its value.
    if (dict.value(QStringLiteral("searchBasketDict")).typeId() == QMetaType::QVariantMap) {
        const QVariantMap search = dict.value(QStringLiteral("searchBasketDict")).toMap();
        runOnMain([c, search] {
            c->initializeSearchBasketWithDict(search);
            c->setIsKeyForSearchType(true);
        });
    } else if (!dict.contains(QStringLiteral("doNotOpenTheField"))) {
        runOnMain([c] { c->openFieldName(); });
    }
    return c;
}

FoundItemList QBZTBasketCntrl::selectedListItems(const QBZTManualBasketController* basket) const
{
    // List number 0 means that no list is attached. The number is otherwise resolved through the
    // registry, so a list that has gone gives an empty selection, not a dangling pointer.
    if (!basket || basket->listNumber() == 0)
        return {};
    auto* list = dynamic_cast<QBZTResultListView*>(ObjectRegistry::find(basket->listNumber()));
    return list ? list->selectedRows() : FoundItemList();
}

void QBZTBasketCntrl::selectionDidChange(qint32 listNumber)
{
    auto* list = dynamic_cast<QBZTResultListView*>(ObjectRegistry::find(listNumber));
    // A list that no longer exists reports 0 selected rows, and the manual baskets are still told,
    // so they can let go of an earlier selection.
    const qsizetype n = list ? list->selectionCount() : 0;
    for (QBZTBasketController* b : baskets())
        if (auto* m = qobject_cast<QBZTManualBasketController*>(b))
            m->selectionDidChange(listNumber, n);
}

void QBZTBasketCntrl::newSearchBasketWithDict(const QVariantMap& dict)
{
    // The number is raised before use, so counting starts at 1. It is shared with the baskets made
    // by command and by a restore, and removing a basket does not give its number back.
    const int n = ++manualCreatedCount_;
    initializeManualBasket({{QStringLiteral("count"), n},
                            {QStringLiteral("delegate"), idString()},
                            {QStringLiteral("searchBasketDict"), dict},
                            {QStringLiteral("isFolderCompareContent"), isFolderCompareContent_.load()}});
}

// ---- 5. Placing and removing ---------------------------------------------------------------------------------

void QBZTBasketCntrl::addBasketView(QBZTBasketController* controller)
{
    // Off the main thread the call repeats itself there and returns; the rest of the method can
    // rely on running on the main thread.
    if (!onMain()) {
        runOnMain([this, controller] { addBasketView(controller); });
        return;
    }
    if (!controller->basketView())
        controller->initializeBasket();
    // Makes the column the owner. The controller must already live in the column's thread, which
    // makeOnMain and makeAllOnMain see to.
    if (controller->parent() != this)
        controller->setParent(this);
    // Shrinks the view before its height is read below, because that height decides where the next
    // basket starts.
    if (smallBaskets())
        changeBasketViewsSizeWithController(controller, true, false);
    QBZTBasketSuperview* v = controller->basketView();
    {
        // Position, height and list entry change together under the lock, so two additions cannot
        // claim the same place.
        QMutexLocker lock(&notificationLock_);
        const qreal h = v->frame().height();
        // The view starts on a whole number: with a height of 120.5 so far, a view 40 high is
        // placed at 120 and the column becomes 160 high.
        const qreal top = std::floor(docHeight_);
        v->setFrame(QRectF(0, top, docWidth_, h));
        docHeight_ = top + h;
        basketsArray_.append(controller);
    }
    // Emitted after the lock is released, because slots may ask this object for its baskets, which
    // takes the lock again.
    emit basketAdded(controller);
}

void QBZTBasketCntrl::removeBasket(QBZTBasketController* controller)
{
    if (!controller)
        return;
    const int index = indexOfBasket(controller);
    QBZTBasketSuperview* v = controller->basketView();
    // A selected basket hands the selection to the all-items basket before it goes. Both are
    // marked as selected for a moment; the observer of the posted notification clears the old one.
    if (v && v->isKey()) {
        if (QBZTBasketController* all = controllerAtIndex(0)) {
            all->basketView()->setIsKey(true);
            postSelection(all->basketView());
        }
    }
    // A basket that is not in this column is neither taken out nor deleted here.
    if (index < 0)
        return;
    // Read before the other views move, since the gap to close is described by the old position
    // and height.
    const QRectF f = v->frame();
    {
        QMutexLocker lock(&notificationLock_);
        // The lock covers just this change; the next step takes a snapshot of the baskets and
        // needs the lock itself.
        docHeight_ -= f.height();
    }
    moveBasketViewUpGreaterThan(f.y(), f.height());
    {
        QMutexLocker lock(&notificationLock_);
        basketsArray_.removeAll(QPointer<QBZTBasketController>(controller));
    }
    // At this point the basket is out of the list but still alive, so slots may use the pointer
    // they receive.
    emit basketRemoved(controller);
    emit layoutChanged();
    // Deleted in a later turn of the event loop, because the removal may have been started from
    // the basket's own view or controller.
    controller->deleteLater();
}

void QBZTBasketCntrl::moveBasketViewUpGreaterThan(qreal y, qreal offset)
{
    for (QBZTBasketController* b : baskets()) {
        QBZTBasketSuperview* v = b->basketView();
        QRectF f = v->frame();
        // Strictly greater, so the removed basket itself stays put. When a basket at 100 with
        // height 50 goes, the one at 150 moves to 100 and the one at 40 does not move.
        if (f.y() > y) {
            f.translate(0, -offset);
            v->setFrame(f);
        }
    }
}

void QBZTBasketCntrl::relayoutFrom(int index)
{
    // The walk starts at the top even when a later index is given, because the heights above are
    // needed for the sum. Heights of 50, 80 and 60 give the tops 0, 50 and 130 and a column height
    // of 190.
    qreal y = 0;
    const QList<QBZTBasketController*> all = baskets();
    for (int i = 0; i < all.size(); ++i) {
        QBZTBasketSuperview* v = all.at(i)->basketView();
        QRectF f = v->frame();
        // Views that already stand at the right place are not given a new frame.
        if (i >= index && f.y() != y) {
            f.moveTop(y);
            v->setFrame(f);
        }
        y += f.height();
    }
    QMutexLocker lock(&notificationLock_);
    docHeight_ = y;
}

bool QBZTBasketCntrl::triangleAction(QBZTBasketController* controller, bool open)
{
    QBZTBasketSuperview* v = controller ? controller->basketView() : nullptr;
    // True is returned when the state really changed. A missing view or a basket already in the
    // wanted state gives false and leaves the layout alone.
    if (!v || v->isOpen() == open)
        return false;
    if (auto* all = qobject_cast<QBZTAllItemsBasketController*>(controller)) {
        // The all-items basket may refuse. Then there is a beep and the frame keeps its height, so
        // view and triangle still agree.
        if (!all->triangleAction(open)) {
            ++beeps_;
            emit beeped();
            return false;
        }
    } else {
        v->setIsOpen(open);
    }
    QRectF f = v->frame();
    // The frame grows or shrinks by the info part: 40 with an info height of 100 becomes 140 and
    // returns to 40 on closing. This works out because the state was checked to be different
    // above.
    f.setHeight(open ? f.height() + v->infoHeight() : f.height() - v->infoHeight());
    v->setFrame(f);
    // The basket itself keeps its top, so the layout starts with the one below. For a basket
    // outside the column the index is -1, and the sum 0 lays out the whole column.
    relayoutFrom(indexOfBasket(controller) + 1);
    emit layoutChanged();
    return true;
}

// ---- Lookups -------------------------------------------------------------------------------------------

QList<QBZTBasketController*> QBZTBasketCntrl::baskets() const
{
    // Returns a copy taken under the lock. Callers loop over it without holding the lock and may
    // therefore call methods that take it, or change the column on the way. Baskets already
    // deleted are skipped, so a position in the copy can differ from the index in basketsArray_.
    QMutexLocker lock(&notificationLock_);
    QList<QBZTBasketController*> out;
    for (const QPointer<QBZTBasketController>& p : basketsArray_)
        if (p)
            out.append(p.data());
    return out;
}

int QBZTBasketCntrl::basketsCount() const
{
    QMutexLocker lock(&notificationLock_);
    // Counts the entries of the array, including one whose basket has been deleted; baskets() may
    // return fewer.
    return int(basketsArray_.size());
}

QBZTBasketController* QBZTBasketCntrl::controllerAtIndex(int index) const
{
    QMutexLocker lock(&notificationLock_);
    // Null stands for an index out of range and equally for an entry whose basket is gone. The
    // per-index methods below rest on this and answer with a default value.
    if (index < 0 || index >= basketsArray_.size())
        return nullptr;
    return basketsArray_.at(index).data();
}

QObject* QBZTBasketCntrl::basketAtIndex(int index) const
{
    return controllerAtIndex(index);
}

QString QBZTBasketCntrl::basketTitleAtIndex(int index) const
{
    QBZTBasketController* b = controllerAtIndex(index);
    return b ? b->title() : QString();
}

QBZTBasketController* QBZTBasketCntrl::basketWithId(int basketId) const
{
    QMutexLocker lock(&notificationLock_);
    for (const QPointer<QBZTBasketController>& p : basketsArray_)
        if (p && p->basketId() == basketId)
            return p.data();
    return nullptr;
}

int QBZTBasketCntrl::indexOfBasket(const QBZTBasketController* basket) const
{
    QMutexLocker lock(&notificationLock_);
    for (int i = 0; i < basketsArray_.size(); ++i)
        if (basketsArray_.at(i).data() == basket)
            return i;
    return -1;
}

QBZTSmartBasketController* QBZTBasketCntrl::smartAt(int index) const
{
    // Null for a basket of another kind too, so the methods for smart baskets need no separate
    // test of the kind.
    return qobject_cast<QBZTSmartBasketController*>(controllerAtIndex(index));
}

void QBZTBasketCntrl::setNeedsDisplayOfBasketAtIndex(int index)
{
    if (QBZTBasketController* b = controllerAtIndex(index))
        b->basketView()->setNeedsDisplay();
}

// ---- 4.202: selection -------------------------------------------------------------------------------------

void QBZTBasketCntrl::postSelection(QBZTBasketSuperview* view)
{
    // Carries the view's identity as text, not a pointer. The column's own observer receives it
    // and ends up in basketSelectionDidChanged.
    NotificationCenter::distributed().post(kBasketSelectionDidChange, windowId_,
                                           {{QStringLiteral("sender"), view->idString()}});
}

void QBZTBasketCntrl::basketSelectionDidChanged(const QString& sender)
{
    // The view that sent the notification has marked itself already; this side clears the mark of
    // the former one and remembers the new index. An unknown sender leaves currSelected_ as it
    // was.
    QBZTBasketSuperview* old = nullptr;
    const QList<QBZTBasketController*> all = baskets();
    for (int i = 0; i < all.size(); ++i) {
        QBZTBasketSuperview* v = all.at(i)->basketView();
        const bool key = v->isKey();
        const bool isSender = v->idString() == sender;
        if (isSender)
            currSelected_ = i;
        if (key && !isSender) {
            v->setIsKey(false);
            old = v;
        }
    }
    // There is no former view when the selected basket was chosen again; the notification then
    // goes out without oldBasketView, and its observers must cope with that.
    if (old)
        NotificationCenter::local().post(kBasketDidChange, idString(),
                                         {{QStringLiteral("oldBasketView"), old->idString()}});
    else
        NotificationCenter::local().post(kBasketDidChange, idString());
    if (resultPanel_)
        resultPanel_->installProgressTimerWithMessage(QString(), this);
}

void QBZTBasketCntrl::userInfoMessage()
{
    // Runs as the answer to the notification posted by refuseCommand and tells the views that the
    // message has been given.
    for (QBZTBasketController* b : baskets())
        b->basketView()->setAlreadyHappened(true);
    if (resultPanel_)
        resultPanel_->installProgressTimerWithMessage(tr_(QStringLiteral("Job_In_Progress")), this);
}

void QBZTBasketCntrl::refuseCommand()
{
    // A refusal beeps whenever it happens, but the explaining message is posted only while
    // alreadyHappened_ is not set, so repeated attempts do not repeat the message.
    ++beeps_;
    emit beeped();
    if (resultPanel_)
        resultPanel_->beep();
    if (!alreadyHappened_) {
        NotificationCenter::distributed().post(kUserInfoMessage, windowId_);
        alreadyHappened_ = true;
    }
}

// ---- 4.202: jobs -------------------------------------------------------------------------------------------

void QBZTBasketCntrl::jobForDisplayingDidStart()
{
    // Cleared before the views are told, so basketAction already refuses commands while they
    // change. The end of the job reverses the order and allows commands last.
    jobDidTerminate_ = false;
    for (QBZTBasketController* b : baskets())
        b->basketView()->setDiplayingIsWorking(true);
}

void QBZTBasketCntrl::jobForDisplayingDidEnd()
{
    for (QBZTBasketController* b : baskets())
        b->basketView()->setDiplayingIsWorking(false);
    jobDidTerminate_ = true;
}

void QBZTBasketCntrl::postLocal(const QString& name, QBZTBasketSuperview* view)
{
    // The sender's identity is the view's, not the column's, so an observer can follow a single
    // basket.
    NotificationCenter::local().post(name, view->idString());
}

void QBZTBasketCntrl::jobDidStartForBaketAtIndex(int index)
{
    if (index == 0) {
        // The all-items basket may still be on its way.
        while (basketsCount() == 0 && !closing_.load() && !windowIsClosing()) {
            // The basket is made by a call queued to the main thread. When this is the main
            // thread, sleeping would hold that call up for good, so events are served instead; a
            // worker can simply sleep.
            if (onMain())
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    QBZTBasketController* b = controllerAtIndex(index);
    // No basket at this index: neither counter nor view changes. This is also the way out when the
    // wait above ended because the window closed.
    if (!b)
        return;
    // The first job for the all-items basket ends its start-up phase; basketsCurrJobs depends on
    // the job counters from then on.
    if (index == 0)
        allBasketIsWorking_ = false;
    ++localCurrentJobs_;
    b->basketView()->setJobInProgress(true);
    postLocal(QStringLiteral("localJobDidStart"), b->basketView());
}

void QBZTBasketCntrl::jobDidEndForBaketAtIndex(int index)
{
    QBZTBasketController* b = controllerAtIndex(index);
    if (!b)
        return;
    // Undoes what the start did, for the same basket. The counter is lowered after the
    // notification is posted, so the column does not count as idle before that.
    b->basketView()->setJobInProgress(false);
    postLocal(QStringLiteral("localJobDidEnd"), b->basketView());
    --localCurrentJobs_;
}

void QBZTBasketCntrl::loadDefaultDidStartForBaketAtIndex(int index)
{
    QBZTBasketController* b = controllerAtIndex(index);
    if (!b)
        return;
    // Loading of default baskets has a counter of its own, so a basket can be loading and have a
    // local job at the same time without one end cancelling the other.
    ++defalultCurrentJobs_;
    b->basketView()->setLoadDefaultIsWorking(true);
    postLocal(QStringLiteral("loadDefaultJobDidStart"), b->basketView());
}

void QBZTBasketCntrl::loadDefaultDidEndForBaketAtIndex(int index)
{
    QBZTBasketController* b = controllerAtIndex(index);
    if (!b)
        return;
    b->basketView()->setLoadDefaultIsWorking(false);
    // A smart basket's icon is renewed once loading is over, before the end is announced.
    if (auto* s = qobject_cast<QBZTSmartBasketController*>(b))
        s->changeBasketIcon();
    postLocal(QStringLiteral("loadDefaultJobDidEnd"), b->basketView());
    --defalultCurrentJobs_;
}

bool QBZTBasketCntrl::basketsCurrJobs() const
{
    // True means that nothing is running, despite the name: both counters are 0 and none of the
    // three start-up flags is set. A single active one makes the answer false.
    return defalultCurrentJobs_.load() == 0 && localCurrentJobs_.load() == 0 && !allBasketIsWorking_.load()
           && !labelBasketIsWorking_.load() && !savedBasketIsWorking_.load();
}

// ---- 4.202: per-index questions --------------------------------------------------------------------------

int QBZTBasketCntrl::basketKindIDWithIndex(int index) const
{
    QBZTBasketController* b = controllerAtIndex(index);
    // 0 stands for no basket; the kinds handled when contents are restored run from 1 to 4.
    return b ? int(b->kind()) : 0;
}

bool QBZTBasketCntrl::isMainBasketAtIndex(int index) const
{
    return basketKindIDWithIndex(index) == QBZTBasketController::AllItems;
}

bool QBZTBasketCntrl::isBasketLabelAtIndex(int index) const
{
    return basketKindIDWithIndex(index) == QBZTBasketController::Label;
}

bool QBZTBasketCntrl::isBasketSmartAtIndex(int index) const
{
    return basketKindIDWithIndex(index) == QBZTBasketController::Smart;
}

bool QBZTBasketCntrl::isBasketManualAtIndex(int index) const
{
    return basketKindIDWithIndex(index) == QBZTBasketController::Manual;
}

bool QBZTBasketCntrl::isDefaultAtIndex(int index) const
{
    QBZTSmartBasketController* s = smartAt(index);
    return s && s->isDefault();
}

bool QBZTBasketCntrl::isUserBasketAtIndex(int index) const
{
    // Not the plain opposite of isDefaultAtIndex: for a basket that is not smart, both answer
    // false.
    QBZTSmartBasketController* s = smartAt(index);
    return s && !s->isDefault();
}

bool QBZTBasketCntrl::isServicesAtIndex(int index) const
{
    QBZTSmartBasketController* s = smartAt(index);
    // Service baskets are recognised by their number lying below a limit, so the numbering of new
    // smart baskets decides which side they fall on.
    return s && s->basketId() < basketid::kServiceBelow;
}

bool QBZTBasketCntrl::isRightBasketForDragAtIndex(int index) const
{
    // Label baskets and the all-items basket qualify; smart and manual ones do not.
    const int k = basketKindIDWithIndex(index);
    return k == QBZTBasketController::Label || k == QBZTBasketController::AllItems;
}

int QBZTBasketCntrl::labelIDAtIndex(int index) const
{
    auto* l = qobject_cast<QBZTLabelBasketController*>(controllerAtIndex(index));
    // -1 cannot be mistaken for a label, since doAddLabelBaskets gives out labels from 0 upwards.
    return l ? l->theFerrowLabel() : -1;
}

void QBZTBasketCntrl::setItemsCountForBasketAtIndex(int index, qint32 count)
{
    if (QBZTBasketController* b = controllerAtIndex(index))
        b->basketView()->setFoundCount(count);
}

qint32 QBZTBasketCntrl::itemsCountForBasketAtIndex(int index) const
{
    QBZTBasketController* b = controllerAtIndex(index);
    return b ? b->basketView()->foundCount() : 0;
}

void QBZTBasketCntrl::setItemsSizeForBasketAtIndex(int index, quint64 size)
{
    if (QBZTBasketController* b = controllerAtIndex(index))
        b->basketView()->setFoundSize(size);
}

quint64 QBZTBasketCntrl::itemsSizeForBasketAtIndex(int index) const
{
    QBZTBasketController* b = controllerAtIndex(index);
    return b ? b->basketView()->foundSize() : 0;
}

std::optional<FoundItemList> QBZTBasketCntrl::smartItemsAtIndex(int index) const
{
    QBZTSmartBasketController* s = smartAt(index);
    // No value means that there is no smart basket here or that it has no gathered items yet. An
    // empty list is a different answer: gathered, with nothing found.
    return s ? s->items() : std::nullopt;
}

std::optional<FoundItemList> QBZTBasketCntrl::manualItemsAtIndex(int index) const
{
    auto* m = qobject_cast<QBZTManualBasketController*>(controllerAtIndex(index));
    return m ? m->items() : std::nullopt;
}

void QBZTBasketCntrl::setSmartBasketItems(const FoundItemList& items, int index)
{
    if (QBZTSmartBasketController* s = smartAt(index))
        s->setItems(items);
}

QVariantMap QBZTBasketCntrl::searchCriteriaAtIndex(int index) const
{
    QBZTSmartBasketController* s = smartAt(index);
    return s ? s->criteriaDict() : QVariantMap();
}

QVariantList QBZTBasketCntrl::smartBasketColumnsAtIndex(int index) const
{
    QBZTSmartBasketController* s = smartAt(index);
    return s ? s->columns() : QVariantList();
}

void QBZTBasketCntrl::setSmartBasketColumns(const QVariantList& columns, int index)
{
    if (QBZTSmartBasketController* s = smartAt(index))
        s->setColumns(columns);
}

QBZTSortDescriptors QBZTBasketCntrl::currentSortDescriptorsAtIndex(int index) const
{
    QBZTBasketController* b = controllerAtIndex(index);
    return b ? b->currentSortDescriptors() : QBZTSortDescriptors();
}

void QBZTBasketCntrl::setCurrentSortDescriptors(const QBZTSortDescriptors& descriptors, int index)
{
    if (QBZTBasketController* b = controllerAtIndex(index))
        b->setCurrSortDescriptors(descriptors);
}

void QBZTBasketCntrl::setCriteriaDescription(const QString& description, int index)
{
    // Only the all-items basket and smart baskets carry a description; for other kinds the call
    // has no effect.
    QBZTBasketController* b = controllerAtIndex(index);
    if (auto* all = qobject_cast<QBZTAllItemsBasketController*>(b))
        all->setDescription(description);
    else if (auto* s = qobject_cast<QBZTSmartBasketController*>(b))
        s->setDescription(description);
}

void QBZTBasketCntrl::setCriteriaDescriptionInfos(const QVariantList& infos)
{
    if (auto* all = qobject_cast<QBZTAllItemsBasketController*>(controllerAtIndex(0)))
        all->setDescriptionInfos(infos);
}

QString QBZTBasketCntrl::criteriaDescriptionOfMainBasket() const
{
    auto* all = qobject_cast<QBZTAllItemsBasketController*>(controllerAtIndex(0));
    return all ? all->criteriaDescription() : QString();
}

QVariantList QBZTBasketCntrl::criteriaDescriptionInfosOfMainBasket() const
{
    auto* all = qobject_cast<QBZTAllItemsBasketController*>(controllerAtIndex(0));
    return all ? all->criteriaDescriptionInfos() : QVariantList();
}

void QBZTBasketCntrl::setiBrowserInfo(const QVariantMap& info, QObject* basketView)
{
    // The view's browser state is written under the column's lock. An object that is not a basket
    // view is ignored.
    QMutexLocker lock(&notificationLock_);
    if (auto* v = qobject_cast<QBZTBasketSuperview*>(basketView))
        v->setiBrowserInfo(info);
}

QVariantMap QBZTBasketCntrl::savediBrowserInfOfBasketAtIndex(int index) const
{
    QBZTBasketController* b = controllerAtIndex(index);
    return b ? b->basketView()->iBrowserInfo() : QVariantMap();
}

void QBZTBasketCntrl::changeAllBasketIcon(int count)
{
    if (auto* all = qobject_cast<QBZTAllItemsBasketController*>(controllerAtIndex(0)))
        all->changeBasketIcon(count);
}

void QBZTBasketCntrl::itemWillRemoveFromAllBasket(const FoundItemPtr& item, bool isTrashed)
{
    if (QBZTBasketController* all = controllerAtIndex(0))
        all->basketView()->removeFoundItem(item, isTrashed);
}

void QBZTBasketCntrl::itemWillRemoveFromLabelBasket(const FoundItemPtr& item, int label, bool isTrashed)
{
    for (QBZTLabelBasketController* l : allBasketsLabel())
        if (l->theFerrowLabel() == label) {
            // The search stops at the first match, because an item lies in exactly one label
            // basket.
            l->basketView()->removeFoundItem(item, isTrashed);
            return;
        }
}

void QBZTBasketCntrl::itemsDidReturn(const FoundItemList& items)
{
    // The all-items basket and the label baskets are looked up once, before the loop, so a long
    // list of items does not search the column again for each of them.
    QBZTBasketController* all = controllerAtIndex(0);
    const QList<QBZTLabelBasketController*> labels = allBasketsLabel();
    for (const FoundItemPtr& item : items) {
        // The item still knows the manual baskets that held it, so it goes back into those and not
        // into manual baskets in general.
        for (QObject* basket : item->baskets())
            if (auto* m = qobject_cast<QBZTManualBasketController*>(basket))
                m->returnFoundItem(item);
        if (all)
            all->basketView()->returnFoundItem(item);
        for (QBZTLabelBasketController* l : labels)
            if (l->theFerrowLabel() == item->ferrowLabel())
                l->basketView()->returnFoundItem(item);
    }
}

void QBZTBasketCntrl::updateAllNeededBaskets()
{
    // Every smart and manual basket, the one on display too, drops the items
    // that left the result.
    for (QBZTBasketController* b : baskets()) {
        // items() is called for its effect, and the result is dropped.
        if (auto* s = qobject_cast<QBZTSmartBasketController*>(b))
            s->items();
        else if (auto* m = qobject_cast<QBZTManualBasketController*>(b))
            m->items();
    }
}

void QBZTBasketCntrl::sizeScaleIsChanged()
{
    // The size stays the same number; it is set again so that the view can show it in the new
    // scale.
    for (QBZTBasketController* b : baskets())
        b->basketView()->setFoundSize(b->basketView()->foundSize());
}

QList<QBZTLabelBasketController*> QBZTBasketCntrl::allBasketsLabel() const
{
    QList<QBZTLabelBasketController*> out;
    for (QBZTBasketController* b : baskets())
        if (auto* l = qobject_cast<QBZTLabelBasketController*>(b))
            out.append(l);
    return out;
}

QStringList QBZTBasketCntrl::allManualBasketsName() const
{
    // Manual baskets receive this list through the callback set in initializeManualBasket.
    QStringList out;
    for (QBZTBasketController* b : baskets())
        if (b->kind() == QBZTBasketController::Manual)
            out.append(b->title());
    return out;
}

QList<QBZTBasketController*> QBZTBasketCntrl::allNotEmptyUsersBaskets() const
{
    QList<QBZTBasketController*> out;
    for (QBZTBasketController* b : baskets()) {
        if (auto* s = qobject_cast<QBZTSmartBasketController*>(b)) {
            // A basket without items is left out, and so are the all-items and label baskets,
            // whatever they hold.
            if (s->numberOfItems() > 0)
                out.append(b);
        } else if (auto* m = qobject_cast<QBZTManualBasketController*>(b)) {
            if (m->numberOfItems() > 0)
                out.append(b);
        }
    }
    return out;
}

// ---- 4.202: commands -----------------------------------------------------------------------------------

bool QBZTBasketCntrl::basketAction(int tag)
{
    // Tag -8 switches the basket size and is allowed during a job, as it does not add a basket.
    // Tags -2 and -3 make a smart and a manual basket.
    if (tag == -8) {
        toggleSizeIconAction();
        return true;
    }
    if (tag != -2 && tag != -3)
        return false;
    // While items are being displayed no basket may be added. The caller gets false here just as
    // for an unknown tag, but the user hears a beep.
    if (!jobDidTerminate_.load()) {
        refuseCommand();
        return false;
    }
    if (tag == -2) {
        initializeSmartBasket({});
    } else {
        const int n = ++manualCreatedCount_;
        initializeManualBasket({{QStringLiteral("count"), n},
                                {QStringLiteral("delegate"), idString()},
                                {QStringLiteral("isFolderCompareContent"), isFolderCompareContent_.load()}});
    }
    return true;
}

// ---- 4.202: saved results -----------------------------------------------------------------------------

QVariantList QBZTBasketCntrl::allBasketsContentInfo(bool* hasManualBaskets) const
{
    QVariantList out;
    for (QBZTBasketController* b : baskets()) {
        QVariantMap e;
        // Kind and number are written for each basket. setAllBasketsContentInfo uses the pair to
        // find the basket again, so both must keep their meaning between saving and reading.
        e.insert(QStringLiteral("basketKindID"), int(b->kind()));
        e.insert(QStringLiteral("ID"), b->basketId());
        QBZTBasketSuperview* v = b->basketView();
        if (b->kind() == QBZTBasketController::Manual) {
            // The cast needs no check, as the kind was tested just above. A manual basket is
            // stored by title and items because it has to be made anew; for the others the counts
            // are enough.
            auto* m = static_cast<QBZTManualBasketController*>(b);
            e.insert(QStringLiteral("basketTitle"), b->title());
            e.insert(QStringLiteral("itemInBasket"), m->itemsAliasData());
            if (hasManualBaskets)
                *hasManualBaskets = true;
        } else {
            e.insert(QStringLiteral("foundSize"), QVariant::fromValue<quint64>(v->foundSize()));
            e.insert(QStringLiteral("foundCount"), v->foundCount());
            e.insert(QStringLiteral("trashedSize"), QVariant::fromValue<quint64>(v->trashedSize()));
            e.insert(QStringLiteral("trashedCount"), v->trashedCount());
            // Smart baskets have no removed figures in the saved data, and the reading side does
            // not look for them there.
            if (b->kind() == QBZTBasketController::AllItems || b->kind() == QBZTBasketController::Label) {
                e.insert(QStringLiteral("removedSize"), QVariant::fromValue<quint64>(v->removedSize()));
                e.insert(QStringLiteral("removedCount"), v->removedCount());
            }
        }
        out.append(e);
    }
    return out;
}

namespace {

// Absent or unreadable figures count as 0, so damaged entries of a saved result do not stop the
// reading.
quint64 readU64(const QVariantMap& m, const QString& key)
{
    bool ok = false;
    const qulonglong n = m.value(key).toULongLong(&ok);
    return ok ? n : 0;
}

qint32 readI32(const QVariantMap& m, const QString& key)
{
    bool ok = false;
    const int n = m.value(key).toInt(&ok);
    return ok ? n : 0;
}

} // namespace

void QBZTBasketCntrl::setAllBasketsContentInfo(const QVariantList& info, const QVariant& allItemsFound,
                                               const QVariantMap& progressInfo)
{
    // Number of files that could not be found again; 0 when the progress information does not
    // mention it.
    const qint32 notFound = readI32(progressInfo, QStringLiteral("filesNotFoundCount"));
    QList<QVariantMap> manual;
    for (const QVariant& v : info) {
        if (v.typeId() != QMetaType::QVariantMap)
            continue;
        const QVariantMap e = v.toMap();
        bool ok = false;
        const int kind = e.value(QStringLiteral("basketKindID")).toInt(&ok);
        if (!ok)
            continue;
        // Manual baskets do not exist in the column yet. They are gathered first and restored
        // together at the end, where their number must be known.
        if (kind == 4) {
            // A manual basket needs a title and a list of alias records;
            // an entry of another shape is skipped.
            if (e.value(QStringLiteral("basketTitle")).typeId() == QMetaType::QString
                && e.value(QStringLiteral("itemInBasket")).typeId() == QMetaType::QVariantList)
                manual.append(e);
            continue;
        }
        const int id = e.value(QStringLiteral("ID")).toInt(&ok);
        if (!ok)
            continue;
        // An entry applies only if both number and kind match an existing basket; anything else is
        // passed over.
        QBZTBasketController* b = basketWithId(id);
        if (!b || int(b->kind()) != kind)
            continue;
        QBZTBasketSuperview* view = b->basketView();
        if (kind == 1 || kind == 2) {
            view->setRemovedSize(readU64(e, QStringLiteral("removedSize")));
            // Files not found again count as removed from the result as a whole: with 3 removed
            // and 2 missing, the all-items basket shows 5. Label baskets take the saved number
            // alone.
            view->setRemovedCount(readI32(e, QStringLiteral("removedCount")) + (kind == 1 ? notFound : 0));
        }
        // The baskets count the items the window holds, read again from the
        // disk: the file's counts stand only for a smart basket whose items
        // are not gathered yet, and only while every item was found again.
        auto* smart = qobject_cast<QBZTSmartBasketController*>(b);
        if (kind == 3 && notFound == 0 && !(smart && smart->items())) {
            view->setFoundSize(readU64(e, QStringLiteral("foundSize")));
            view->setFoundCount(readI32(e, QStringLiteral("foundCount")));
        }
        if (kind >= 1 && kind <= 3) {
            view->setTrashedSize(readU64(e, QStringLiteral("trashedSize")));
            view->setTrashedCount(readI32(e, QStringLiteral("trashedCount")));
        }
    }
    if (manual.isEmpty()) {
        // Nothing left to restore: the reader's job ends now.
        QPointer<QObject> saved = QBZTManualBasketController::savedResultReader(progressInfo);
        // The reader is known here only as a QObject, so the method is looked up by name before it
        // is called. A reader without it is left alone.
        if (saved && saved->metaObject()->indexOfMethod("basketsDidTerminated()") >= 0)
            QMetaObject::invokeMethod(saved, "basketsDidTerminated", Qt::AutoConnection);
        NotificationCenter::local().post(QStringLiteral("basketsDidTerminated"), idString());
        return;
    }
    restoreManualBaskets(manual, allItemsFound, progressInfo);
}

void QBZTBasketCntrl::restoreManualBaskets(const QList<QVariantMap>& entries, const QVariant& allItemsFound,
                                           const QVariantMap& progressInfo)
{
    // One tree serves every basket of the restore.
    QVariant tree = allItemsFound;
    // The tree is taken ready-made if the caller has one. Otherwise it is built from the caller's
    // list, and if that is empty or of another type, from the items the window holds.
    if (tree.userType() != qMetaTypeId<BasketTreePtr>()) {
        FoundItemList all = tree.userType() == qMetaTypeId<FoundItemList>() ? tree.value<FoundItemList>()
                                                                           : FoundItemList();
        if (all.empty() && foundItems_)
            all = foundItems_->allItems();
        tree = QVariant::fromValue(BuildBasketTree(all));
    }
    // Restores run side by side; the reader's job ends when the last of
    // them has ended, whichever that is.
    auto pending = std::make_shared<std::atomic<int>>(int(entries.size()));
    QPointer<QObject> saved = QBZTManualBasketController::savedResultReader(progressInfo);
    // Copied as text so that the callback can post the final notification without touching this
    // object, which may be gone by then.
    const QString column = idString();
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const QVariantMap& e = entries.at(i);
        // Restored baskets are set up one at a time (a worker waits; the
        // main thread does not, since the set-up below is synchronous).
        if (!onMain())
            while (ManualBasketIsWorking() && !closing_.load() && !windowIsClosing())
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        const int n = ++manualCreatedCount_;
        QBZTManualBasketController* m =
            initializeManualBasket({{QStringLiteral("count"), n},
                                    {QStringLiteral("delegate"), idString()},
                                    {QStringLiteral("doNotOpenTheField"), true},
                                    {QStringLiteral("isFolderCompareContent"), isFolderCompareContent_.load()}});
        // No end is reported in this case, since the counter can no longer reach 0.
        if (!m)
            return; // the window closed
        const QString title = e.value(QStringLiteral("basketTitle")).toString();
        runOnMain([m, title] { m->setTitle(title); });
        // Set before the items are handed over, because a short restore could end at once and
        // would then be missed in the count.
        m->restoreDidEnd = [pending, saved, column] {
            if (--*pending != 0)
                return;
            if (saved && saved->metaObject()->indexOfMethod("basketsDidTerminated()") >= 0)
                QMetaObject::invokeMethod(saved, "basketsDidTerminated", Qt::DirectConnection);
            NotificationCenter::local().post(QStringLiteral("basketsDidTerminated"), column);
        };
        QVariantMap progress = progressInfo;
        // How many baskets still follow this one: with three entries the values are 2, 1 and 0.
        progress.insert(QStringLiteral("basketsFound"), int(entries.size() - 1 - i));
        const QVariant aliases = e.value(QStringLiteral("itemInBasket"));
        m->setItemsWithAliasData(aliases.typeId() == QMetaType::QVariantList ? aliases.toList() : QVariantList(),
                                 tree, progress);
        runOnMain([m, progress] { m->installTimer(progress); });
    }
}

// ---- 4.209: sizes ----------------------------------------------------------------------------------------

void QBZTBasketCntrl::toggleSizeIconAction()
{
    // The preference is changed and saved first; the notification then makes the columns of every
    // window, this one included, read it and resize.
    resultprefs::setObject(!smallBaskets(), QStringLiteral("Basket Size"));
    resultprefs::save();
    NotificationCenter::distributed().post(kBasketViewDidChange, ids::kApplication);
}

void QBZTBasketCntrl::basketViewDidChange()
{
    changeAllBasketsSize();
}

qreal QBZTBasketCntrl::changeBasketViewsSizeWithController(QBZTBasketController* controller, bool isSmallSize,
                                                           bool withAnimation)
{
    QBZTBasketSuperview* v = controller->basketView();
    const QRectF f = v->frame();
    // The header band is either bigHeight or kSmallBandHeight high, and the rest of the view keeps
    // its height. If the two differ by 20, a view of 150 shrinks to 130 and grows back to 150.
    const qreal L = controller->bigHeight();
    const qreal band = v->bandHeight();
    qreal h = f.height();
    // A band that already has the small height leaves the frame's height alone, so repeated calls
    // do not shrink the view again. The next branch guards growth in the same way.
    if (isSmallSize && band != kSmallBandHeight)
        h = f.height() - (L - kSmallBandHeight);
    else if (!isSmallSize && band != L)
        h = f.height() + (L - kSmallBandHeight);
    v->setBandHeight(isSmallSize ? kSmallBandHeight : L);
    // With animation the frame stays as it is and just the new height is returned; the caller must
    // set the frame itself. The band's height has changed in both cases.
    if (!withAnimation)
        v->setFrame(QRectF(f.x(), f.y(), f.width(), h));
    return h;
}

QList<BasketFrameChange> QBZTBasketCntrl::changeAllBasketsSize()
{
    const bool small = smallBaskets();
    QList<BasketFrameChange> changes;
    qreal y = 0;
    // The column's old extent, taken before the heights change, as the starting point of its own
    // animation.
    const QRectF doc(0, 0, docWidth_, documentHeight());
    for (QBZTBasketController* b : baskets()) {
        QBZTBasketSuperview* v = b->basketView();
        const QRectF f = v->frame();
        const qreal h = changeBasketViewsSizeWithController(b, small, true);
        // Each view's new top is the sum of the new heights above it, so the column is stacked
        // anew from 0 and old gaps disappear.
        const QRectF end(f.x(), y, f.width(), h);
        changes.append({v, f, end});
        y += h;
    }
    {
        QMutexLocker lock(&notificationLock_);
        docHeight_ = y;
    }
    // An entry without a view stands for the column as a whole. Receivers must check for null
    // before using the view.
    changes.append({nullptr, doc, QRectF(0, 0, docWidth_, y)});
    // The end frames are the truth from now on; the widgets animate towards
    // them.
    for (const BasketFrameChange& c : changes)
        if (c.view)
            c.view->setFrame(c.end);
    // The flag is shared by the basket views of all columns and stays set until animationDidEnd is
    // called, so whoever runs the animation must report its end.
    QBZTBasketSuperview::setBasketSizeIsAnimating(true);
    // Keyboard state can be asked for only with a GUI application; without one the shorter time is
    // used. A held Shift key gives 10000 in place of 500.
    const bool shift = qobject_cast<QGuiApplication*>(QCoreApplication::instance())
                       && (QGuiApplication::queryKeyboardModifiers() & Qt::ShiftModifier);
    emit animateFrames(changes, shift ? 10000 : 500);
    return changes;
}

void QBZTBasketCntrl::animationDidEnd()
{
    // Cleared before the views are redrawn, so they draw themselves in their settled state.
    QBZTBasketSuperview::setBasketSizeIsAnimating(false);
    for (QBZTBasketController* b : baskets())
        b->basketView()->setNeedsDisplay();
    emit layoutChanged();
}

} // namespace ferrow

namespace ferrow {

void QBZTBasketCntrl::removeFoundItemFromBasket(QObject* basket, const FoundItemPtr& item, bool isTrashed)
{
    // Handles smart and manual baskets. The all-items and label baskets are served by the two
    // itemWillRemove methods, and an object of another class is ignored.
    if (auto* s = qobject_cast<QBZTSmartBasketController*>(basket))
        s->removeFoundItem(item, isTrashed);
    else if (auto* m = qobject_cast<QBZTManualBasketController*>(basket))
        m->removeFoundItem(item, isTrashed);
}

} // namespace ferrow
