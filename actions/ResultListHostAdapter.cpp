// The actions of a real result list: the list, its panel and window seen as
// the actions' host.
#include "QBZTResultListActions.h"

#include "actions/AESendEvent.h"
#include "actions/QBKWRDeadRecords.h"
#include "foundation/GlobalState.h"
#include "results/QBZTResultList.h"
#include "results/QBZTResultPanel.h"

#include <QFileInfo>
#include <QMutex>
#include <QPointer>
#include <QUrl>

namespace ferrow {

namespace {

// Guards both gAsker and gEmptyStarter. Code that uses either one copies it under the lock and
// calls the copy after unlocking. QMutex is not recursive, so a handler called under the lock
// would deadlock if it came back to one of the setters.
QMutex gAskerMutex;
DirectoryAsker gAsker;
EmptyFoldersSearchStarter gEmptyStarter;

// Forwards the questions and orders of the actions to one list. The list is borrowed, so it has to
// outlive the host. Its panel may be null, so each method that goes through the panel checks it
// first.
class ListHost : public ResultListHost {
public:
    explicit ListHost(QBZTResultList& list)
        : list_(&list)
    {
    }
    // A separate step because the host has to exist before the actions are constructed. Until it
    // is called, actions_ is null and a directory answer is dropped.
    void setActions(QBZTResultListActions* actions) { actions_ = actions; }

    QBZTFoundItemsController* foundItemsCntrl() const override { return list_->foundItemsController(); }
    QBZTBasketColumn* basketCntrl() const override
    {
        return list_->panel() ? list_->panel()->basketCntrl() : nullptr;
    }
    QObject* window() const override
    {
        QBZTResultPanel* p = list_->panel();
        if (!p)
            return nullptr;
        // The view's window object is preferred, and the panel itself stands in while it has no
        // view. The result is null when the list has no panel.
        return p->view() ? p->view()->windowObject() : p;
    }
    FoundItemList selectedItems() const override { return list_->selectedItems(); }
    bool flagColumnIsInstalled() const override { return list_->flagColumnIsInstalled(); }
    bool aMarkColumnIsInstalled() const override { return list_->aMarkColumnIsInstalled(); }
    bool isASearchForEmptyFoldersAfterTrashed() const override { return list_->isASearchForEmptyFoldersAfterTrashed(); }
    bool jobDidTerminate() const override { return list_->jobDidTerminate(); }
    bool isGatheringSize() const override { return list_->isGatheringSize(); }
    void beep() override
    {
        if (list_->panel())
            list_->panel()->beep();
    }
    void setJobDidTerminated(bool on) override { list_->setJobDidTerminated(on); }
    void setStartTime(double seconds) override { list_->setStartTime(seconds); }
    void setIsRemoving(bool on) override { list_->setIsRemoving(on); }
    void setIsLabelling(bool on) override { list_->setIsLabelling(on); }
    void setNotShowStop(bool on) override { list_->setNotShowStop(on); }
    bool notShowStop() const override { return list_->notShowStop(); }
    void setLabelCounts(qint32 labelled, qint32 toLabel) override { list_->setLabelCounts(labelled, toLabel); }
    void showProgress(const QString& message) override
    {
        if (list_->panel())
            list_->panel()->installProgressTimerWithMessage(message, list_);
    }
    void updateMe() override { list_->updateMe(); }
    void reloadAndPerformChangeSelectionWork() override
    {
        // The list is brought up to date first, so the selection work runs on the new rows and not
        // on the old ones.
        list_->updateList();
        list_->performChangeSelectionWork();
    }
    void askForDirectory(const QString& promptKey) override
    {
        DirectoryAsker asker;
        {
            QMutexLocker lock(&gAskerMutex);
            asker = gAsker;
        }
        // The answer may come after the actions are gone. The QPointer then reads null and the
        // callback does nothing, where a plain pointer would dangle.
        QPointer<QBZTResultListActions> actions(actions_);
        // Without an asker the actions still get an answer, code 0 and no folders, so a request
        // does not stay open.
        if (!asker) {
            beep();
            if (actions)
                actions->chooseLocationPanelWillEnd(0, {});
            return;
        }
        asker(window(), promptKey, [actions](int code, const QStringList& folders) {
            if (actions)
                actions->chooseLocationPanelWillEnd(code, folders);
        });
    }
    void revealPath(const QString& path) override { AESendEvent().aeSendRevealRequestForPath(path); }
    void openPaths(const QStringList& paths) override { AESendEvent().finderLaunchItems(paths); }
    void proceedToSearchEmptyFolders(const QVariantMap& info) override
    {
        // Copied out under the lock as in askForDirectory. The starter is handed the panel as it
        // is, which may be null.
        EmptyFoldersSearchStarter starter;
        {
            QMutexLocker lock(&gAskerMutex);
            starter = gEmptyStarter;
        }
        if (starter)
            starter(list_->panel(), info);
        else
            qInfo("no search window takes the search for emptied folders");
    }

private:
    QBZTResultList* list_;
    QBZTResultListActions* actions_ = nullptr;
};

// The actions with the host they own.
class ListActions : public QBZTResultListActions {
public:
    // The base class receives the raw pointer while the parameter still owns the host; bases are
    // initialised before members, so the move into host_ comes afterwards.
    ListActions(std::unique_ptr<ListHost> host)
        : QBZTResultListActions(host.get())
        , host_(std::move(host))
    {
        host_->setActions(this);
    }
    // host_ is destroyed after this body but before the base class destructor runs, so ending the
    // jobs in the base would be too late.
    ~ListActions() override
    {
        // The workers use the host: they end first, and no event is served
        // on the way out.
        endJobsWithoutEvents();
    }

private:
    std::unique_ptr<ListHost> host_;
};

} // namespace

// Replaces the earlier starter. With an empty function a search for emptied folders just writes a
// log line.
void SetEmptyFoldersSearchStarter(EmptyFoldersSearchStarter starter)
{
    QMutexLocker lock(&gAskerMutex);
    gEmptyStarter = std::move(starter);
}

void SetDirectoryAsker(DirectoryAsker asker)
{
    QMutexLocker lock(&gAskerMutex);
    gAsker = std::move(asker);
}

std::unique_ptr<QBZTResultListActions> MakeResultListActions(QBZTResultList& list)
{
    return std::make_unique<ListActions>(std::make_unique<ListHost>(list));
}

void InstallResultListActions()
{
    // Dead library records of a result go to the shared panel of their kind.
    SetDeadRecordsPresenter([](const QVariantList& records, const QVariantMap& options) {
        // Records and options are captured by value, so the task does not depend on the
        // presenter's arguments still existing when it runs.
        QBZTFoundItemsController::onMainThread(
            [records, options] {
                // A missing key reads as false and leads to the general panel.
                QBKWRDeadRecords& panel = options.value(QStringLiteral("isiPhoto")).toBool()
                                              ? QBKWRDeadRecords::iPhotoSharedControl()
                                              : QBKWRDeadRecords::sharedControl();
                panel.showDeadRecsPanel(records, options);
            },
            false);
    });
    SetResultListActionsFactory(
        [](QBZTResultList& list) -> std::unique_ptr<ResultListActions> { return MakeResultListActions(list); });
}

void QBZTResultListActions::moveWithDict(const QVariantMap& request)
{
    // The items arrive in one of two shapes: a FoundItemList stored whole, or a plain variant list
    // with one FoundItemPtr per entry. In the second shape, entries that give a null pointer are
    // skipped, so three entries with one null pass on two items. A missing key gives an empty
    // list, which is still passed on.
    QVariant items = request.value(QStringLiteral("items"));
    FoundItemList list;
    if (items.metaType() == QMetaType::fromType<FoundItemList>())
        list = items.value<FoundItemList>();
    else
        for (const QVariant& e : items.toList())
            if (const FoundItemPtr p = e.value<FoundItemPtr>())
                list.push_back(p);
    trashDraggedItems(list);
}

} // namespace ferrow
