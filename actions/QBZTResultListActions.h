#pragma once
// The actions of a result window on its found items: the link between the
// result list and the move and trash engine, the options, Finder-label and
// burn sheets.
//
// It parks the items an action applies to (and a move's destination) on the
// window's engine, opens the sheet with its request, takes the sheet's answer
// ("continueToMove", "continueToAssigLabel" on the local centre, object: this
// object's registry text; the burn answer through doContinueBurn), filters the
// items by the chosen option, sends the engine its request, runs the label
// and burn-preparation workers, removes the items the engine reports gone
// ("itemsDidRemove") from the window, puts back those an undone move returned
// ("itemsDidRestore") and passes on "startFindEmptyFolders".
//
// For the engine this object is the request's "delegate": the notifications
// carry its registry text, and it answers the window's found items.
#include "actions/QBBurn.h"
#include "actions/QBZTMovePanel.h"
#include "actions/QBZTMoveToTrash.h"
#include "results/QBZTBasketColumn.h"
#include "results/QBZTFoundItemsController.h"
#include "results/ResultListActions.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

namespace ferrow {

// What the actions ask of the result list and its window. Main thread.
class ResultListHost {
public:
    virtual ~ResultListHost() = default;
    virtual QBZTFoundItemsController* foundItemsCntrl() const = 0;
    virtual QBZTBasketColumn* basketCntrl() const = 0;
    // The result window (parent of the sheets).
    virtual QObject* window() const = 0;
    virtual FoundItemList selectedItems() const = 0;
    virtual bool flagColumnIsInstalled() const = 0;
    virtual bool aMarkColumnIsInstalled() const = 0;
    virtual bool isASearchForEmptyFoldersAfterTrashed() const = 0;
    // A job of the list runs (sort, removal, labels) when NO.
    virtual bool jobDidTerminate() const = 0;
    virtual bool isGatheringSize() const = 0;
    // The list is visible (not the image browser).
    virtual bool listIsVisible() const { return true; }
    virtual void beep() = 0;
    // The job fields the window's progress display reads.
    virtual void setJobDidTerminated(bool on) = 0;
    virtual void setStartTime(double secondsSince1970) = 0;
    virtual void setIsRemoving(bool on) = 0;
    virtual void setIsLabelling(bool on) = 0;
    virtual void setNotShowStop(bool on) = 0;
    virtual bool notShowStop() const = 0;
    virtual void setLabelCounts(qint32 labelled, qint32 toLabel) = 0;
    // The window's progress display with the message, following the list's job.
    virtual void showProgress(const QString& message) = 0;
    // A flag changed: re-sort or redraw (`updateMe`); the image browser's refresh.
    virtual void updateMe() = 0;
    virtual void updateiBrowser() {}
    // After labels: reload and the selection's work (status line, path bar).
    virtual void reloadAndPerformChangeSelectionWork() = 0;
    // The image browser drops the tool tips of the items.
    virtual void removeToolTipsForArray(const FoundItemList& items) { Q_UNUSED(items); }
    // Asks for one folder (prompt key); answers through chooseLocationPanelWillEnd.
    virtual void askForDirectory(const QString& promptKey) = 0;
    // Shows a folder item in the file manager / opens items.
    virtual void revealPath(const QString& path) { Q_UNUSED(path); }
    virtual void openPaths(const QStringList& paths) { Q_UNUSED(paths); }
    // Hands the folders an action left empty to a search window.
    virtual void proceedToSearchEmptyFolders(const QVariantMap& info) { Q_UNUSED(info); }
};

class QBZTResultList;

class QBZTResultListActions : public QObject,
                              public QBZTMoveDelegate,
                              public QBZTMovePanelDelegate,
                              public QBBurnDelegate,
                              public ResultListActions {
    Q_OBJECT
public:
    // The sheets of other parts: opened by name ("MovePanel", "ColorLabelPanel",
    // "Burn", "ExportHtml", "SavedResult") with their request. Without an
    // opener the options sheet is answered at once with the default options
    // (every parked item, no aliases); the other requests are only kept.
    using SheetOpener = std::function<void(const QString& sheet, const QVariantMap& request)>;
    static void setSheetOpener(SheetOpener opener);

    explicit QBZTResultListActions(ResultListHost* host, QObject* parent = nullptr);
    ~QBZTResultListActions() override;

    QString idString() const;
    QBZTMoveToTrash* moveDel();
    bool hasMoveDel() const { return moveDel_ != nullptr; }

    // ---- QBZTMoveDelegate -----------------------------------------------------------
    FoundItemList allFoundItems() override;
    QBZTFoundItemsController* foundItemsCntrl() const override { return host_->foundItemsCntrl(); }

    // ---- Actions -------------------------------------------------------------------------
    void burnAction() override;
    void moveAction() override;
    void prepareToAskLocationWithItems(const FoundItemList& items) override;
    void chooseLocationPanelWillEnd(int returnCode, const QStringList& folders);
    void trashAction() override;
    void sendMoveActionWithItems(const FoundItemList& items, const QString& info, int whichAction) override
    {
        sendMoveActionWithItems(items, info, whichAction, QString());
    }
    void sendMoveActionWithItems(const FoundItemList& items, const QString& info, int whichAction,
                                 const QString& where);
    void systemLabelAction(int tag) override;
    void exportAction() override;
    void saveResultMenuAction() override;
    void markAsFlagged() override;
    void removeFromList() override;
    void revealInFinder() override;
    void launchWithFinder() override;
    // The list's drag onto the Trash (its own registry numbers for
    // "delegate" and "window"): trashed with this object as delegate.
    void moveWithDict(const QVariantMap& request) override;
    // The drawer's Quick Look is not an action on the items.
    void quickLookAction() override {}
    // A drag of the window's items onto its Trash: the five keys only.
    void trashDraggedItems(const FoundItemList& items);

    // ---- Answers to the sheets ------------------------------------------------------------------
    quint64 sizeOfParkedItemsWithFlagOption(int option, qint32* foundCount) override;
    FoundItemList itemsToSubstituteWithOption(int option) override;
    bool isASearchForEmptyFoldersAfterTrashed() override { return host_->isASearchForEmptyFoldersAfterTrashed(); }
    void continueToMove(const QVariantMap& userInfo);
    void continueToAssigLabel(const QVariantMap& userInfo);
    // The burn sheet's answer, on a thread of the sheet's.
    void doContinueBurn(const QVariantMap& answer, QBZTBurnTarget* burner) override;

    static FoundItemList itemsWithFlagOption(const FoundItemList& items, int option);
    // Items whose group has a master; both lists sorted by group, ascending.
    static FoundItemList removeItemsWithoutMaster(const FoundItemList& masters, const FoundItemList& items);

    // ---- Removal ---------------------------------------------------------------------------------
    void itemsDidRemoved(const QVariantMap& userInfo);
    void itemsDidRestore(const QVariantMap& userInfo);
    void removeFromList(const FoundItemList& items, bool isTrashed, bool showStop);
    void startFindEmptyFolders(const QVariantMap& userInfo);
    // Waits (running events) until no worker of this object runs (tests).
    bool waitForJobs(int timeoutMs = 30000);
    // The window goes (before the host does): every job stops, its workers
    // are let go from their waits for the main thread and joined, without
    // the event loop; the trash engine ends its job with no window to tell.
    void endJobsWithoutEvents();
    // Whether a worker of this object, or its trash engine, is at work.
    bool jobsRunning() const;
    void windowWillClose();

    // ---- Tests ---------------------------------------------------------------------------------------
    // The last request of each sheet, by name.
    QVariantMap lastSheetRequest(const QString& sheet) const { return sheetRequests_.value(sheet).toMap(); }
    // The last request sent to the engine.
    QVariantMap lastMoveRequest() const { return lastMoveRequest_; }
    bool itemsAreParked() const { return parked_.has_value(); }
    // The items of the request in hand (none when nothing is parked).
    FoundItemList parkedItems() const { return parked_.value_or(FoundItemList()); }
    bool observesContinueToMove() const { return observingMove_; }
    // Labels that could not be written by the last label job.
    int labelFailures() const { return labelFailures_.load(); }

signals:
    // A removal or label job ended (main thread).
    void jobDidEnd();

private:
    bool guard(const FoundItemList& items) const;
    void park(const FoundItemList& items);
    void unpark();
    void openSheet(const QString& sheet, const QVariantMap& request);
    void sendMoveRequest(const QVariantMap& request);
    quint64 sizeOf(const FoundItemPtr& item) const;
    // The steps of the burn preparation (doContinueBurn): the parked items
    // of the option, largest first; the ones that can be burnt (songs of a
    // synced library and items no longer there counted and left out; false
    // when the user stopped); whether the user goes on without the ones left
    // out; and the report of those left out. The last two reset the counts.
    FoundItemList burnCandidatesLargestFirst(int option) const;
    bool checkBurnCandidates(const FoundItemList& candidates, QBZTBurnTarget* burner, FoundItemList& burn);
    bool confirmBurnSkips();
    void reportBurnSkips();
    void doContinueAssignLabel(int label, FoundItemList items);
    void doRemoveTimer(FoundItemList items, bool isTrashed);
    void startWorker(std::function<void()> body);
    void stopObservingMove();
    static QString L(const QString& key);

    ResultListHost* host_ = nullptr;
    QPointer<QBZTMoveToTrash> moveDel_;
    std::optional<FoundItemList> parked_;
    std::optional<QString> parkedDestination_;
    bool isMoveBasket_ = false;
    bool observingMove_ = false;
    bool observingLabel_ = false;
    QVariantMap sheetRequests_;
    QVariantMap lastMoveRequest_;
    std::atomic<int> workers_{0};
    std::atomic<int> labelFailures_{0};
    std::atomic<bool> windowWillClose_{false};
    std::atomic<int> skippedSongs_{0};
    std::atomic<int> notFound_{0};
    std::vector<std::thread> threads_;
    std::shared_ptr<MainThreadGate> gate_ = MainThreadGate::create();
    bool jobsEnded_ = false;
};

// The actions of a real result list (owns its host).
std::unique_ptr<QBZTResultListActions> MakeResultListActions(QBZTResultList& list);
// Every new result list gets its actions.
void InstallResultListActions();
// How a folder is asked for: the actions' UI installs the open panel.
using DirectoryAsker = std::function<void(QObject* window, const QString& promptKey,
                                          std::function<void(int returnCode, const QStringList& folders)> done)>;
void SetDirectoryAsker(DirectoryAsker asker);
// Hands the folders a job left empty to a search window (the application
// registers it: the search window of the result panel, else the first one,
// else a new one).
using EmptyFoldersSearchStarter = std::function<void(QObject* resultPanel, const QVariantMap& request)>;
void SetEmptyFoldersSearchStarter(EmptyFoldersSearchStarter starter);

} // namespace ferrow
