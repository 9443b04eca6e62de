// The start of a search from the search window, and what becomes of its end:
// the search dictionary, the last-used preferences, the follow-up search for
// emptied folders, the result windows and the messages of a search that
// found nothing.
#include "AppBeep.h"
#include "QBZTScanListCntrl.h"
#include "QBZTSearchDrawer.h"
#include "QBZTSearchPanel.h"
#include "criteria/QBZTCriteriaSuperview.h"
#include "engine/QBZTSearchController.h"
#include "engine/QBZTSearchProgress.h"
#include "engine/SearchKeys.h"
#include "foundation/GlobalState.h"
#include "foundation/JobThreads.h"
#include "foundation/QBZTErrorDelegate.h"
#include "foundation/QBZTPreferences.h"
#include "guided/QBZTBasicModeContrl.h"
#include "platform/NotificationCenter.h"
#include "platform/ObjectRegistry.h"
#include "results/QBZTFoundItemsController.h"
#include "results/QBZTResultPanel.h"

#include <QDebug>
#include <QThread>
#include <QTimer>

#include <atomic>

namespace ferrow {

using namespace searchkeys;

namespace {

// Set by the worker that prepares the empty-folders search; polled by the
// main thread.
std::atomic<bool> preparingEmptyFoldersTerminated{true};

QBZTSearchPanel::ResultWindowFactory& resultWindowFactory()
{
    static QBZTSearchPanel::ResultWindowFactory f;
    return f;
}

QBZTSearchPanel::DeadRecordsPresenter& deadRecordsPresenter()
{
    static QBZTSearchPanel::DeadRecordsPresenter p;
    return p;
}

// A flag of a criteria dictionary: a Boolean, or a number other than 0.
bool flag(const QVariantMap& d, const QString& key)
{
    const QVariant v = d.value(key);
    switch (v.typeId()) {
    case QMetaType::Bool:
        return v.toBool();
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return v.toLongLong() != 0;
    default:
        return false;
    }
}

bool optionFlag(const QVariantMap& d, const QString& options, const QString& key)
{
    const QVariant v = d.value(options);
    return v.typeId() == QMetaType::QVariantMap && flag(v.toMap(), key);
}

const QStringList& presenceFlags()
{
    static const QStringList keys{
        QStringLiteral("isAlbum"),      QStringLiteral("isArtist"),      QStringLiteral("isCreated"),
        QStringLiteral("isCreator"),    QStringLiteral("isDuration"),    QStringLiteral("isEmptyFile"),
        QStringLiteral("isExtension"),  QStringLiteral("isFolder"),      QStringLiteral("isGenre"),
        QStringLiteral("isHasCustomIcon"), QStringLiteral("isKind"),     QStringLiteral("isLabel"),
        QStringLiteral("isLocked"),     QStringLiteral("isModified"),    QStringLiteral("isName"),
        QStringLiteral("isPermissions"), QStringLiteral("isSize"),       QStringLiteral("isSongName"),
        QStringLiteral("isSpecial"),    QStringLiteral("isType"),        QStringLiteral("isVisibility"),
        QStringLiteral("isYear"),       QStringLiteral("isDateTaken"),   QStringLiteral("isLocationTaken"),
        QStringLiteral("isPixelsSize"), QStringLiteral("isCameraModel")};
    return keys;
}

// Every criterion flag of the panes, in pane order.
const QStringList& allCriteriaFlags()
{
    static const QStringList keys{
        QStringLiteral("isName"),       QStringLiteral("isModified"),   QStringLiteral("isCreated"),
        QStringLiteral("isType"),       QStringLiteral("isCreator"),    QStringLiteral("isExtension"),
        QStringLiteral("isSize"),       QStringLiteral("isContent"),    QStringLiteral("isEmptyFile"),
        QStringLiteral("isKind"),       QStringLiteral("isLabel"),      QStringLiteral("isLocked"),
        QStringLiteral("isVisibility"), QStringLiteral("isHasCustomIcon"), QStringLiteral("isPermissions"),
        QStringLiteral("isFolder"),     QStringLiteral("isSongName"),   QStringLiteral("isArtist"),
        QStringLiteral("isAlbum"),      QStringLiteral("isGenre"),      QStringLiteral("isYear"),
        QStringLiteral("isDuration"),   QStringLiteral("isDateTaken"),  QStringLiteral("isLocationTaken"),
        QStringLiteral("isPixelsSize"), QStringLiteral("isCameraModel"), QStringLiteral("isSpecial")};
    return keys;
}

// A registry number handed as a number or as its decimal text.
QString registryText(const QVariant& v)
{
    bool ok = false;
    const qlonglong n = v.toLongLong(&ok);
    return ok && n > 0 ? QString::number(n) : QString();
}

QBZTPreferences* prefs() { return GetGlobalPrefs(); }

} // namespace

void QBZTSearchPanel::setResultWindowFactory(ResultWindowFactory factory) { resultWindowFactory() = std::move(factory); }
void QBZTSearchPanel::setDeadRecordsPresenter(DeadRecordsPresenter presenter)
{
    deadRecordsPresenter() = std::move(presenter);
}

// ---- Starting a search ---------------------------------------------------------------

void QBZTSearchPanel::searchAction()
{
    // 1.
    if (isSearching_)
        return;
    // 2. The list refuses with its own feedback.
    QVariantMap dict;
    if (!takeListToScan(dict))
        return;
    // 3.
    std::optional<QVariantMap> criteria;
    if (isBasicMode_)
        criteria = mainBasicCntrl_ ? mainBasicCntrl_->basicModeChosenJobCriteria() : std::nullopt;
    else
        criteria = collectCriteria(true);
    // 4.
    if (criteria) {
        installInfoTimer(QString());
        for (auto it = criteria->cbegin(); it != criteria->cend(); ++it)
            dict.insert(it.key(), it.value());
        dict.insert(kIsASearchForEmptyFoldersAfterTrashed, false);
        proceedToSearchWithDict(dict);
        return;
    }
    // 5. The incompatibility was told already.
    if (criteriaNotCompatible_) {
        criteriaNotCompatible_ = false;
        return;
    }
    // 6.
    Beep();
    if (!errorAlreadyHappened_) {
        installInfoTimer(QStringLiteral("No_Criteria"));
        errorAlreadyHappened_ = true;
    } else {
        QBZTErrorDelegate::sharedControl().showError(QStringLiteral("No_Criteria"), QString(), {});
    }
}

bool QBZTSearchPanel::takeListToScan(QVariantMap& dict)
{
    if (listToScanSource_)
        return listToScanSource_(dict, true);
    QBZTScanListCntrl* list = scanList();
    return list && list->listToScan(dict, true);
}

std::optional<QVariantMap> QBZTSearchPanel::collectCriteria(bool updateViews)
{
    static constexpr int order[] = {kCommonPane, kFilesPane, kMusicPane, kMiscellaneousPane, kPhotoPane, kSpecialPane};
    QVariantMap dict;
    QStringList invalid;
    for (int tag : order)
        if (QBZTCriteriaSuperview* pane = panes_[tag]) {
            pane->criteriaValue(&dict, updateViews);
            if (updateViews)
                invalid += pane->invalidTickedCriteria();
        }
    if (!invalid.isEmpty()) {
        // A ticked criterion that says nothing valid would make the search
        // wider than asked: it is refused, and the alert names what is wrong.
        QBZTErrorDelegate::sharedControl().showError(QStringLiteral("Invalid_Criteria"),
                                                     QStringLiteral("Invalid_Criteria_Mess"),
                                                     {invalid.join(QStringLiteral("; "))});
        criteriaNotCompatible_ = true;
        return std::nullopt;
    }
    if (!criteriaIsValid(dict))
        return std::nullopt;
    return dict;
}

bool QBZTSearchPanel::criteriaIsValid(const QVariantMap& criteria)
{
    // 1.
    bool any = false;
    for (const QString& key : presenceFlags())
        any = any || flag(criteria, key);
    any = any || optionFlag(criteria, QStringLiteral("songOptionsStruct"), QStringLiteral("isReportDeads"))
          || optionFlag(criteria, QStringLiteral("photoOptionsStruct"), QStringLiteral("isReportDeads"));
    if (!any)
        return false;
    // 2.
    const bool music = flag(criteria, QStringLiteral("isAlbum")) || flag(criteria, QStringLiteral("isArtist"))
                       || flag(criteria, QStringLiteral("isDuration")) || flag(criteria, QStringLiteral("isSongName"))
                       || flag(criteria, QStringLiteral("isYear")) || flag(criteria, QStringLiteral("isGenre"))
                       || optionFlag(criteria, QStringLiteral("songOptionsStruct"), QStringLiteral("isReportDeads"));
    const bool photo = optionFlag(criteria, QStringLiteral("photoOptionsStruct"), QStringLiteral("isReportDeads"))
                       || flag(criteria, QStringLiteral("isDateTaken"))
                       || flag(criteria, QStringLiteral("isLocationTaken"))
                       || flag(criteria, QStringLiteral("isPixelsSize"))
                       || flag(criteria, QStringLiteral("isCameraModel"));
    // 3.
    if (music && photo) {
        QBZTErrorDelegate::sharedControl().showError(QStringLiteral("Not_Compatible_Criteria"),
                                                     QStringLiteral("Try_it_Again_Mess"), {});
        criteriaNotCompatible_ = true;
        return false;
    }
    return true;
}

QVariantMap QBZTSearchPanel::emptyCriteria()
{
    QVariantMap d;
    for (const QString& key : allCriteriaFlags())
        d.insert(key, false);
    d.insert(QStringLiteral("songOptionsStruct"),
             QVariantMap{{QStringLiteral("songOptionsStruct"), false},
                         {QStringLiteral("isMp3"), true},
                         {QStringLiteral("isAAC"), true},
                         {QStringLiteral("isReportDeads"), false},
                         {QStringLiteral("isPlaylist"), false},
                         {QStringLiteral("playlistName"), false}});
    d.insert(QStringLiteral("photoOptionsStruct"),
             QVariantMap{{QStringLiteral("photoOptionsStruct"), false},
                         {QStringLiteral("isReportDeads"), false},
                         {QStringLiteral("isCreateAlbum"), false},
                         {QStringLiteral("albumName"), false}});
    return d;
}

void QBZTSearchPanel::proceedToSearchWithDict(const QVariantMap& dict)
{
    searchWithDict(dict);
    storeLastUsed(dict);
}

void QBZTSearchPanel::storeLastUsed(const QVariantMap& dict)
{
    QBZTPreferences* p = prefs();
    if (!p)
        return;
    p->setObject(dict.value(kListToScan).toList(), QStringLiteral("Last List to Scan Used"));
    p->setObject(dict.value(kExcludedApps).toList(), QStringLiteral("Last Excluded Apps Used"));
    QVariantMap criteria = dict;
    criteria.remove(kListToScan);
    criteria.remove(kExcludedApps);
    // The rows the strategy wizard reads are live objects, nothing to store.
    criteria.remove(QStringLiteral("views"));
    if (!isBasicMode_ && drawer_)
        criteria.insert(QStringLiteral("Description Data"), drawer_->descriptionData());
    p->setObject(criteria, QStringLiteral("Last Criteria Used"));
    p->saveDefaults();
}

bool QBZTSearchPanel::searchWithDict(const QVariantMap& dict)
{
    // 1.
    if (!checkForAppSUpportAndOther(dict.value(kListToScan).toList()))
        return false;
    // 2.
    searchCntrl_.reset();
    if (!progress_)
        progress_ = new QBZTSearchProgress(window_, this);
    // 3.
    std::unique_ptr<QBZTSearchController> controller = QBZTSearchController::initWithObject(window_, progress_);
    if (!controller)
        return false;
    isSearching_ = true;
    searchCntrl_ = std::move(controller);
    searchCntrl_->prepareToSearchWithDict(dict);
    errorAlreadyHappened_ = false;
    emit searchStarted();
    return true;
}

bool QBZTSearchPanel::checkForAppSUpportAndOther(const QVariantList& list)
{
    if (list.size() < 2)
        return true;
    for (const QVariant& v : list) {
        const QVariantMap entry = v.toMap();
        QString key, preference;
        if (flag(entry, kIsAppSupport)) {
            key = QStringLiteral("AppSupportAndOthers");
            preference = QStringLiteral("Ask App Supp and Other");
        } else if (flag(entry, kIsSmartFolder)) {
            key = QStringLiteral("SmartFolderAndOthers");
            preference = QStringLiteral("Ask Smart Folder and Other");
        } else {
            continue;
        }
        const int answer = QBZTErrorDelegate::sharedControl().askToTheUserWithView(
            key, QString(), {}, QStringLiteral("Continue_Button"), QStringLiteral("Cancel_Button"),
            QString(QLatin1String("")), preference);
        return answer != kAlertAlternateReturn;
    }
    return true;
}

void QBZTSearchPanel::setSearchCntrl(std::unique_ptr<QBZTSearchController> controller)
{
    searchCntrl_ = std::move(controller);
}

// ---- The search for emptied folders -------------------------------------------------------

QVariantMap QBZTSearchPanel::emptyFoldersSearchDictionaryWithRequest(const QVariantMap& request)
{
    QVariantMap dict = emptyCriteria();
    const QVariantMap search = QBZTSearchController::emptyFoldersSearchDictionary(request);
    for (auto it = search.cbegin(); it != search.cend(); ++it)
        dict.insert(it.key(), it.value());
    return dict;
}

void QBZTSearchPanel::proceedToSearchEmptyFolders(const QVariantMap& request)
{
    // 1. The latest request waits for the running search's result window.
    if (isSearching_) {
        dictOfEmptyFolderAfterTrashed_ = request;
        aSearchForEmpyfoldersSentAfterTrashedIsWaiting_ = true;
        return;
    }
    startEmptyFoldersPreparation(request);
}

void QBZTSearchPanel::startEmptyFoldersPreparation(const QVariantMap& request)
{
    // 2.
    preparingEmptyFoldersTerminated = false;
    if (!preparingEmptyFoldersTimer_) {
        preparingEmptyFoldersTimer_ = new QTimer(this);
        preparingEmptyFoldersTimer_->setInterval(100);
        connect(preparingEmptyFoldersTimer_, &QTimer::timeout, this,
                &QBZTSearchPanel::updatePreparingEmptyFoldersProgressStatus);
        preparingEmptyFoldersTimer_->start();
    }
    // 3. The worker builds the dictionary; the search starts on the main
    // thread, without touching the last-used preferences.
    QPointer<QBZTSearchPanel> self(this);
    QThread* worker = QThread::create([self, request] {
        const QVariantMap dict = emptyFoldersSearchDictionaryWithRequest(request);
        if (QBZTSearchPanel* panel = self.data())
            QMetaObject::invokeMethod(
                panel,
                [self, dict] {
                    if (self)
                        self->searchWithDict(dict);
                },
                Qt::QueuedConnection);
        preparingEmptyFoldersTerminated = true;
    });
    worker->setObjectName(QStringLiteral("empty folders"));
    QObject::connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    RegisterJobThread(worker);
    worker->start();
}

void QBZTSearchPanel::updatePreparingEmptyFoldersProgressStatus()
{
    if (!preparingEmptyFoldersTerminated.load() || !preparingEmptyFoldersTimer_)
        return;
    preparingEmptyFoldersTimer_->stop();
    preparingEmptyFoldersTimer_->deleteLater();
    preparingEmptyFoldersTimer_ = nullptr;
}

// ---- Search jobs and result windows ------------------------------------------------------------

void QBZTSearchPanel::searchDidTerminate(const QVariantMap& result)
{
    if (!isSearching_)
        return;
    if (searchCntrl_)
        initializeFoundPanelWithResult(result);
    isSearching_ = false;
}

qint64 QBZTSearchPanel::windowNumberOf(const ResultWindowEntry& entry) const
{
    QBZTResultPanel* panel = entry.panel.data();
    if (!panel || !entry.isOnScreen || !entry.isOnScreen())
        return 0;
    QObject* window = panel->view() ? panel->view()->windowObject() : nullptr;
    return ObjectRegistry::idOf(window ? window : panel);
}

QBZTResultPanel* QBZTSearchPanel::createNewResultPanel()
{
    ResultWindowHandle handle;
    if (resultWindowFactory())
        handle = resultWindowFactory()();
    if (!handle.panel) {
        handle = ResultWindowHandle{};
        handle.panel = new QBZTResultPanel();
        handle.owner = handle.panel;
    }
    ResultWindowEntry entry;
    entry.panel = handle.panel;
    entry.owner = handle.owner ? handle.owner : handle.panel;
    entry.outlive = handle.outlive;
    if (handle.isOnScreen) {
        entry.isOnScreen = handle.isOnScreen;
    } else {
        // Without a window of its own: on screen once its result is shown.
        QPointer<QBZTResultPanel> p(handle.panel);
        entry.isOnScreen = [p] { return p && !p->windowTitle().isEmpty(); };
    }
    entry.windowNumber = windowNumberOf(entry);
    QMutexLocker lock(&accessLock_);
    resultWindows_.append(entry);
    return handle.panel;
}

void QBZTSearchPanel::initializeFoundPanelWithResult(const QVariantMap& result)
{
    bool ok = false;
    const qulonglong count = result.value(kResultCount).toULongLong(&ok);
    if (ok && count != 0) {
        // 1.1 A strategy's smart baskets go with its result.
        QVariantMap shown = result;
        if (!strategyDict_.isEmpty()) {
            shown.insert(kStrategyBasketCriteria, strategyDict_.value(QStringLiteral("basketCriteria")).toMap());
            strategyDict_.clear();
        }
        // 1.2
        createNewResultPanel();
        // 1.3
        QBZTResultPanel* panel = nullptr;
        {
            QMutexLocker lock(&accessLock_);
            panel = resultWindows_.last().panel.data();
            if (panel)
                panel->showResult(shown);
        }
        // 1.4 The search controller stays until the items are loaded (1.5).
        if (panel) {
            observeResultWindow(panel->idString());
            emit resultWindowOpened(panel);
        }
        return;
    }
    // 2.
    showNothingFound(result);
    searchCntrl_.reset();
}

void QBZTSearchPanel::showNothingFound(const QVariantMap& result)
{
    const bool isDeads = flag(result, kIsDeads);
    const QVariantList deadItems = result.value(kDeadItems).toList();
    const bool isiPhoto = flag(result, kIsiPhoto);
    if (isDeads && !deadItems.isEmpty()) {
        const QVariantMap options{{QStringLiteral("isReportDeadRecords"), true}, {QStringLiteral("isiPhoto"), isiPhoto}};
        if (deadRecordsPresenter())
            deadRecordsPresenter()(isiPhoto, deadItems, options);
        else
            qWarning().noquote() << "Search: library records of missing files were found, and no panel shows them:"
                                 << deadItems.size();
        return;
    }
    QString key = QStringLiteral("noItemsFound");
    if (!isDeads && flag(result, kIsASearchForEmptyFoldersAfterTrashed))
        key = QStringLiteral("No empty folders found");
    QBZTErrorDelegate::sharedControl().showInformationalPanelForWindow(nullptr, key, QString(), {});
}

void QBZTSearchPanel::observeResultWindow(const QString& idString)
{
    NotificationCenter& dist = NotificationCenter::distributed();
    loadObservers_.insert(idString, dist.addObserver(this, QStringLiteral("loadFoundItemsDidTerminate"), idString,
                                                     [this](const Notification& n) {
                                                         loadFoundItemsDidTerminate(n.userInfo);
                                                     }));
    communicationObservers_.insert(idString,
                                   dist.addObserver(this, QStringLiteral("resultWindowCommunications"), idString,
                                                    [this](const Notification& n) {
                                                        resultWindowCommunications(n.userInfo);
                                                    }));
}

void QBZTSearchPanel::loadFoundItemsDidTerminate(const QVariantMap& userInfo)
{
    // 1. Both named by registry numbers; a window that is gone is ignored.
    const QString windowText = registryText(userInfo.value(QStringLiteral("wObject")));
    auto* resultPanel = ObjectRegistry::findAs<QBZTResultPanel>(windowText);
    if (!resultPanel)
        return;
    auto* found = ObjectRegistry::findAs<QBZTFoundItemsController>(registryText(userInfo.value(QStringLiteral("object"))));
    {
        // 2.
        QMutexLocker lock(&accessLock_);
        if (found) {
            const QString description = isBasicMode_ && mainBasicCntrl_ ? mainBasicCntrl_->searchDescription()
                                        : drawer_                     ? drawer_->description()
                                                                      : QString();
            found->setSearchCriteriaString(description);
            found->setSearchCriteriaStringInfos(drawer_ ? drawer_->infos() : QVariantList());
        }
        // 3.
        if (loadObservers_.contains(windowText))
            NotificationCenter::distributed().removeObserver(loadObservers_.take(windowText));
        searchCntrl_.reset();
        // 4.
        if (!resultWindows_.isEmpty()) {
            ResultWindowEntry& last = resultWindows_.last();
            if (last.windowNumber <= 0) {
                if (last.panel)
                    last.panel->setShowWindowTerminated(true);
                last.windowNumber = windowNumberOf(last);
            }
        }
    }
    // 5.
    ++attentionRequests_;
    emit attentionRequested();
    // 6.
    if (aSearchForEmpyfoldersSentAfterTrashedIsWaiting_) {
        aSearchForEmpyfoldersSentAfterTrashedIsWaiting_ = false;
        const QVariantMap request = dictOfEmptyFolderAfterTrashed_;
        dictOfEmptyFolderAfterTrashed_.clear();
        proceedToSearchEmptyFolders(request);
    }
}

void QBZTSearchPanel::resultWindowCommunications(const QVariantMap& userInfo)
{
    bool ok = false;
    const qint64 number = userInfo.value(QStringLiteral("windowNumber")).toLongLong(&ok);
    const bool didClose = flag(userInfo, QStringLiteral("didClose"));
    const QString object = userInfo.value(QStringLiteral("object")).toString();
    if (!ok || !didClose)
        return;
    QList<QPointer<QObject>> released;
    {
        QMutexLocker lock(&accessLock_);
        for (qsizetype i = resultWindows_.size() - 1; i >= 0; --i) {
            if (resultWindows_[i].windowNumber != number)
                continue;
            released.append(resultWindows_[i].owner);
            resultWindows_.removeAt(i);
            if (communicationObservers_.contains(object))
                NotificationCenter::distributed().removeObserver(communicationObservers_.take(object));
        }
    }
    // Removing the entry releases the result window.
    for (const QPointer<QObject>& owner : released)
        if (owner)
            owner->deleteLater();
}

} // namespace ferrow
