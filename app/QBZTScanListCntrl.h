#pragma once
// The locations list of a search window: the volume, folder and smart-folder
// rows (and the application-library row once there is one) in display order.
//
// It lists the rows when its window opens (on a worker thread, each row added
// on the main thread), adds and removes rows with animations and keeps the
// preferences "Added Folders" and "Removed Disks", follows mounts and
// unmounts, builds the list-to-scan dictionary with its limits and messages,
// restores a stored list onto the rows, compares a list with the strategy
// wizard's locations, and shows or hides the rows' priority steppers.
//
// Runs without a display: the rows' geometry lives in ViewStates that the
// widget (app/ui/QBZTScanListScroll.h) follows.
#include "foundation/ViewState.h"
#include "guided/QBZTBasicLocationsList.h"
#include "guided/QBZTStrategyLocationsList.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

class QSocketNotifier;

namespace ferrow {

class LocationRowController;
class QBVolumeUtilities;
class QBZTASLocationCntrl;
class QBZTLocationController;
class QBZTScanListSuperview;
class RowAnimation;
struct Notification;

class QBZTScanListCntrl : public QObject, public QBZTBasicLocationsList, public QBZTStrategyLocationsList {
    Q_OBJECT
    Q_INTERFACES(ferrow::QBZTBasicLocationsList ferrow::QBZTStrategyLocationsList)
public:
    // windowIdString: the bus identity of the list's window.
    explicit QBZTScanListCntrl(const QString& windowIdString, QObject* parent = nullptr);
    ~QBZTScanListCntrl() override;

    // The volumes the list shows (tests give a fixed mount table); not owned.
    void setVolumeUtilities(const QBVolumeUtilities* volumes) { volumes_ = volumes; }
    const QBVolumeUtilities& volumes() const;
    // Whether Shift is held (the animations then last 10 s).
    static void setShiftKeyProbe(std::function<bool()> probe);

    // Set-up: observes the application's broadcasts; the first
    // "installSummaryNotification" starts the listing.
    void awakeFromNib();
    QString windowIdString() const { return windowIdString_; }
    // The list's document view: its height is the sum of the rows' heights.
    ViewState* scanListView() const { return scanListView_; }
    // The rows' width.
    void setListWidth(int width);

    // ---- The list to scan ----
    // Fills dict and answers true, or answers false and leaves it unchanged.
    bool listToScan(QVariantMap& dict, bool showFeedback);
    QVariantList locationsArray() override;
    void setIsStrategy(bool on) { isStrategy_ = on; }
    bool isStrategy() const { return isStrategy_; }
    bool errorAlreadyHappened() const { return errorAlreadyHappened_; }
    // Label units of one entry of the list.
    static int labelUnitsOfEntry(const QVariantMap& entry);

    // Applies a stored list to the rows.
    void setListToScan(const QVariantMap& dict, bool isBasicJob) override;
    // The application-library controller's exclusions and applications
    // (none available while there is no controller).
    void setExcludedApps(const QVariantList& records) override;
    bool apertureIsAvailable() const override;
    bool iPhotoIsAvailable() const override;
    bool iTunesIsAvailable() const override;
    bool mailIsAvailable() const override;
    // The application-library controller; it lives, its row hidden, while
    // its row is not in the list. Null before the rows are listed.
    QBZTASLocationCntrl* appsSupport() const;
    // Unticks the given rows (all for null).
    void uncheckAll(const QList<LocationRowController*>* rows, bool needsUpdate);
    void unchecklocations(const QVariantList& entries) override;

    // The strategy wizard's locations.
    int checkForLocations(QVariantList* array) override;
    void setOriginalStrategyLocations(const QVariantMap& dict);
    QVariantList originalStrategyLocationsArray() const;
    QVariantMap originalStrateyLocs() const { return originalStrateyLocs_; }
    bool viewWasChosen(QBZTScanListSuperview* view) const;
    bool labelIsMarked(QBZTScanListSuperview* view, const QList<int>& marked) const;
    // The same for any row view object (the strategy wizard's drops).
    bool viewWasChosen(QObject* rowView) const override;
    bool labelIsMarked(QObject* rowView, const QList<int>& marked) const override;
    int strategyIndexOfView(QObject* rowView) const override;

    // Priorities and exclusions.
    void managePriorityVisibility(const QVariantMap* userInfo);
    void hideAllPriorityViews();
    void setExcludedSystemFolderForLocationWithTag(int tag);

    // ---- Rows ----
    const QList<LocationRowController*>& locationViewsArray() const { return rows_; }
    QList<QBZTLocationController*> folderRows() const;
    bool isWorking() const { return isWorking_.load(); }
    QStringList addedFolders() const { return addedFolders_; }
    QStringList removedDisks() const { return removedDisks_; }

    // Starts listing the rows on a worker thread.
    void installSummaryNotification();
    // The listing (worker thread).
    void initializeLocationViews();
    void adjustPathFolders();

    // Adds a folder, volume or smart folder; false (and no change) when the
    // path is no folder.
    bool addChosenLocation(const QString& path);
    void addNewLocationWithDict(QVariantMap info);
    int indexToInsertWithDict(const QVariantMap& info);
    // Adds one row (main thread): a LocationInfo plus "index", "useAnimation"
    // and optionally "locationController" (a LocationRowController).
    void addLocationViewWithDict(const QVariantMap& info);

    // Removes the selected rows; answers their paths.
    QStringList removeLocationItems(bool remember);
    void removeAction();

    // Mounts and unmounts.
    void workspaceDidMountUnmountObserver();
    void updateListToScan();
    void installedFoldersBecameAvailableForPath(const QString& path);
    bool isAlreadyLoaded(const QString& path) const;
    bool isDiskRemoved(const QString& path, int* position) const;

    // Sizes.
    void changeAllLocationsSize();

    // The application-library row.
    void applicationSupportItemVisibilityChanged(const QVariantMap& userInfo);
    void reinstallApplicationSupport(bool fromPreferences);
    // Creates (or, from the preferences, shows again) the application-library
    // row: {"index", "useAnimation", "isVisible", "isFromPreferences"}.
    void addASLocationViewAtIndex(const QVariantMap& info);
    // The row's removal ended: the libraries count as unticked.
    void sendApplicationSupportNotification();

    // Selection.
    void checkUncheckSelection();
    bool thereAreSelected() const;
    // rect: in the coordinates of the scroll view (the list view's frame
    // origin is where the scroll view shows it: minus the scroll offset).
    void selectByRect(const QRect& rect);
    // The band of a row that a rubber band selects it by, in list coordinates.
    QRect hitRectOfRow(const LocationRowController* row) const;
    void currLocSelectedAndUnselect();
    void selectSavedLocations();
    void activateAllTriangleLocation(bool on);

    // Animations.
    void waitUntilAnimationIsTerminated();
    bool addItemIsAnimating() const { return addItemIsAnimating_; }
    bool removeItemIsAnimating() const { return removeItemIsAnimating_; }
    bool boxIsAnimating() const { return boxIsAnimating_; }
    // The last animation started (for tests): duration and curve.
    int lastAnimationMs() const { return lastAnimationMs_; }
    int lastFadeInMs() const { return lastFadeInMs_; }
    int lastAnimationCurve() const { return lastAnimationCurve_; }

signals:
    // A status-line message (a main-table key) for the window.
    void infoMessage(const QString& key);
    void rowAdded(ferrow::LocationRowController* row);
    void rowRemoved(ferrow::LocationRowController* row);
    void rowsLaidOut();
    // A removal of rows has ended: nothing is selected any more.
    void removalEnded();

private:
    struct BuildState;
    bool takeEntry(BuildState& s, const QVariantMap& entry, QBZTScanListSuperview* view, bool showFeedback);
    void reportEmptyList(bool showFeedback);
    bool applyStoredEntries(QVariantList& remaining, LocationRowController*& lastTouched);
    bool addMissingEntries(QVariantList& remaining, QStringList& missing, bool& suppress);
    void warnMissing(const QStringList& missing, bool suppress, bool isBasicJob);
    bool strategyCheckForSameLocations(const QVariantList& list) const;
    bool strategyCheckForPriorities(const QVariantList& list, int* count) const;
    void observeBroadcasts();
    void startMountWatch();
    void runOnMainAndWait(const std::function<void()>& fn);
    void doShowLocations();
    void addNewLocationItems(const QVariantMap& userInfo);
    int rowIndexOfView(const QBZTScanListSuperview* view) const;
    QBZTScanListSuperview* viewOf(const LocationRowController* row) const;
    void relayout();
    void animationDidEnd(RowAnimation* anim);
    void takeRemovedRows();
    void rowBoxToggled(LocationRowController* row);
    void fadeInAnimatingView();
    void savePrefs();
    void setPref(const QString& key, const QVariant& value);
    QVariant pref(const QString& key, const QVariant& fallback = {}) const;
    bool shiftHeld() const;

    QString windowIdString_;
    ViewState* scanListView_ = nullptr;
    int listWidth_ = 260;
    int lastLocTag_ = 0;
    QList<LocationRowController*> rows_;
    QStringList removedDisks_;
    QStringList addedFolders_;
    bool showApplSupport_ = true;
    bool errorAlreadyHappened_ = false;
    std::atomic<bool> isWorking_{false};
    QVariantMap originalStrateyLocs_;
    QList<QPointer<QBZTScanListSuperview>> strategyViews_;
    bool isStrategy_ = false;
    bool addItemIsAnimating_ = false;
    bool removeItemIsAnimating_ = false;
    QPointer<ViewState> animatingView_;
    QList<int> indexesToRemove_;
    bool shiftKeyDown_ = false;
    bool boxIsAnimating_ = false;
    int lastAnimationMs_ = 0;
    int lastFadeInMs_ = 0;
    int lastAnimationCurve_ = 0;
    const QBVolumeUtilities* volumes_ = nullptr;
    QPointer<QBZTASLocationCntrl> appsSupport_;
    QSocketNotifier* mountNotifier_ = nullptr;
    int mountFd_ = -1;
    bool listingStarted_ = false;
    std::thread worker_;
    std::atomic<bool> stopWorker_{false};
};

} // namespace ferrow
