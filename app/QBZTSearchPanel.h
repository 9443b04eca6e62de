#pragma once
// The controller of one search window: its set-up and tear-down, its bus
// identity, the switch between the basic and the advanced mode, the loading
// of the six criteria panes with the criteria to show first, and the hosting
// of the panes in one column.
//
// Runs without a display. The window's views are ViewStates laid out here;
// the window widget (app/ui/QBZTSearchWindow.h) follows them. Timers poll the
// panes; tests call the poll steps directly.
#include "foundation/ViewState.h"
#include "foundation/WindowActiveSource.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QRecursiveMutex>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include <array>
#include <functional>
#include <memory>
#include <optional>

class QTimer;
class QVariantAnimation;

namespace ferrow {

class QBZTBasicModeContrl;
class QBZTController;
class QBZTCriteriaSuperview;
class QBZTSearchDrawer;
class QBZTScanListCntrl;
class QBZTSearchProgress;
class QBZTSearchController;
class QBZTResultPanel;
class MenuModel;
class StrategyWizard;
struct MenuItem;
struct Notification;

// A search window is key (shared by all search windows).
void SetSearchWindowIsActive(bool active);
// Criteria are being loaded from a criteria-set file.
bool IsFromTask();
void SetIsFromTask(bool on);

// Pane tags.
enum PaneTag { kCommonPane = 0, kFilesPane = 1, kMiscellaneousPane = 2, kMusicPane = 3, kPhotoPane = 4,
               kSpecialPane = 5 };
// Mode tags of the mode buttons; Search-menu tags of the mode items.
constexpr int kBasicModeTag = 14;
constexpr int kAdvancedModeTag = 15;
constexpr int kBasicModeMenuTag = 3;
constexpr int kAdvancedModeMenuTag = 4;
// The Search menu's Search command.
constexpr int kSearchMenuTag = 8;

class QBZTSearchPanel : public QObject, public WindowActiveSource {
    Q_OBJECT
public:
    // The window object is `window` (the window widget when there is a
    // display) or, without one, an object of the controller's own. Its
    // registry number is the window's bus identity.
    explicit QBZTSearchPanel(QObject* window = nullptr, QObject* parent = nullptr);
    ~QBZTSearchPanel() override;

    // The layout of the window as built: every geometry rule below works on
    // top of it. Frames are in the window's content (y downward).
    static constexpr int kWindowWidth = 920;
    static constexpr int kWindowHeight = 620;
    static constexpr int kListWidth = 260;
    static constexpr int kTitleStripHeight = 30;
    static constexpr int kStatusHeight = 60;
    static QRect nibWindowFrame();
    static QString nibTitle();

    // Set-up, in the window's order: awakeFromNib() then windowDidLoad().
    void awakeFromNib();
    void windowDidLoad();
    void windowWillClose();
    void windowDidBecomeKey();
    void windowDidResignKey();
    bool windowIsActive() const override;
    bool isSearchWindow() const override { return true; }

    void setDocument(QBZTController* document);
    QBZTController* document() const;

    // Modes.
    void initializeMode();
    void showSearchMode(bool basic, bool animate);
    void waitUntilAnimationIsTerminated();
    void animateSwitchModeView(ViewState* show, ViewState* remove, bool basic);
    void initializeSearchPartInBasicMode(bool basic);
    // A mode button (tag 14 or 15; `stateOn` whether the press left it on)
    // or a Search-menu mode item (tag 3 or 4, isMenuItem).
    void toggleModeAction(int tag, bool isMenuItem, bool stateOn = true);
    // The hidden switch button: tag 15 in basic mode, 14 in advanced mode.
    void switchSearchAction(int tag);
    void setTitleWithFlag(bool) {}
    void resizeListToScanFld(bool basic, bool animate);
    // The window's content changed from `oldSize` to `newSize`: the
    // locations list and the criteria (or the basic mode) take the height,
    // the criteria the width; the title strip widens and the buttons at
    // the right and bottom edges keep their distance to those edges.
    void contentDidResize(const QSize& oldSize, const QSize& newSize);
    void setupNewListToScanMenu();
    bool isBasicMode() const { return isBasicMode_; }
    bool modeIsAnimating() const { return modeIsAnimating_; }
    double modeAnimProgress() const;
    QBZTBasicModeContrl* mainBasicCntrl() const { return mainBasicCntrl_.get(); }

    // Panes and their first criteria.
    void loadCriteriaPanes();
    void waitUntilLoadedTerminated();
    void initializeUpdateVarsViews();
    void installUpdateBadgeTimer();
    void waitUntilUpdateTerminated();
    void sendCriteriaValueChangedToAllViews();
    void criteriaValueForViewChanged(const Notification& n);
    // Loads a criteria-set file into the panes. Ignored while searching or
    // while the strategy wizard shows; a file without "criteria" beeps; a file
    // that is no property-list dictionary, or whose "criteria" is no
    // dictionary, is reported; in each of these cases nothing changes.
    // Answers whether the criteria were given to the panes.
    bool setCriteriaFromFile(const QString& path);
    void importCriteriaPanelWillEnd(const QString& path, int returnCode);
    void addNoteIfNeeded();
    QBZTCriteriaSuperview* viewWithTag(int tag) const;
    QBZTCriteriaSuperview* viewWithNSTag(const QVariant& tag) const;

    // Pane hosting.
    void addViewNameToDictViews();
    void installAllViews();
    void displayInitialViews();
    void showViewWithTag(int tag, bool animate);
    void animationDidEnd();
    void addBadgetIcon(bool valid, int tag);
    const QVariantList& criteriaViewsArray() const { return criteriaViewsArray_; }

    // ---- Toolbar and menus --------------------------------------------------------
    // The toolbar: identifier "QBZTToolbar", icon and label, not
    // customizable, no items.
    void inizializeToolbar();
    QString toolbarIdentifier() const { return toolbarIdentifier_; }
    bool toolbarCustomizable() const { return false; }
    QStringList toolbarAllowedItemIdentifiers() const { return searchToolbarIdentifiers_; }
    QStringList toolbarDefaultItemIdentifiers() const { return searchToolbarIdentifiers_; }
    // The Search menu (items tagged 1 to 7, made when missing); the
    // Criteria Panes menu stays as it is.
    void setupSearchMenu(MenuModel& menu);
    void setupCriteriaPanesMenus(MenuModel& menu);
    // The list-to-scan pop-up's menu (item 0 its title) and its copy without
    // the title (the submenu of the Search menu's item 2).
    MenuModel* listToScanMenu() const { return mListToScanMenu_; }
    MenuModel* subManageListScanMenu() const { return subManageListScanMenu_; }
    // The Strategy submenu of the Search menu's item 6.
    MenuModel* strategyMenu() const { return subStrategyMenu_; }
    MenuModel* manageListToScanMenuItemsWithMenu(MenuModel& menu);
    void menuNeedsUpdate(MenuModel& menu);
    void collectListToScanMenuItems(MenuModel& menu);
    void strategyMenuNeedsUpdate(MenuModel& menu);
    // A location list's tool tip: one line per folder or library, the last
    // ending with ".".
    static QString locationToolTip(const QVariantList& list);
    void manageListToScanAction(const MenuItem& item);
    bool validateMenuItem(const MenuItem& item) const;
    void toolbarSummaryAction();
    void toolbarCriteriaAction();
    // The Search menu's criteria-file command: the program shows an open
    // panel whose answer comes back through importCriteriaPanelWillEnd().
    using CriteriaFileChooser = std::function<void(QBZTSearchPanel* panel)>;
    static void setCriteriaFileChooser(CriteriaFileChooser chooser);
    void importCriteriaAction();

    // ---- Strategy wizard ----------------------------------------------------------------
    // Makes the wizard on first use (through the installed factory).
    void strategyCntrl();
    StrategyWizard* strategyWizard() const { return strategyCntrl_.get(); }
    // The Help menu's command (a new strategy).
    void showStrategyFromHelpMenu();
    // 1 a new strategy, 3 resume, 0 otherwise: shows the wizard when hidden,
    // hides it when shown.
    void showStrategyPaneWithFlag(int flag);
    // Back (tag 0), Continue (tag 1); other tags refresh Back only.
    void navigationAction(int tag);
    // The strip's close button.
    void closeStrategyAction();
    QVariantList strategyDataToSave() const;
    void saveStrategy();
    void saveStrategy(const QVariantList& history, bool lastUsed);
    void updateContinueBtn(const Notification& n);
    void strategyVisibilityTerminated();
    // The Strategy menu: 1 new, 3 resume, 2 remove, any other replays the
    // strategy named by the item's title.
    void showStrategyAction(const MenuItem& item);
    // Replays a saved strategy record; false (and a beep) for a record that
    // is not one.
    bool installSavedStrategy(const QVariantMap& record);
    bool backStrategyEnabled() const { return backStrategyEnabled_; }
    bool continueStrategyEnabled() const { return continueStrategyEnabled_; }
    QVariantMap strategyDict() const { return strategyDict_; }
    QRect oldMainViewRect() const { return oldMainViewRect_; }
    // A pane chosen in the Criteria Panes menu: a pane not shown yet is
    // added below the others (and kept so in "Criteria Views"); the window
    // then brings the pane into view (criteriaPaneShown). Beeps in the
    // basic mode or for an unknown pane.
    void criteriaPanesMenuAction(int tag);
    // Whether a sheet is attached to the window.
    bool hasAttachedSheet() const { return hasAttachedSheet_; }
    void setHasAttachedSheet(bool on) { hasAttachedSheet_ = on; }

    // ---- Starting a search ------------------------------------------------------
    // The Search button and menu item.
    void searchAction();
    // The criteria of the six panes (common, files, music, miscellaneous,
    // photo, special); none when they are not valid. updateViews: the panes
    // untick criteria whose settings are incomplete.
    std::optional<QVariantMap> collectCriteria(bool updateViews);
    // At least one criterion the search can run ("isContent" alone is none),
    // and not music and photo criteria together (that is told to the user).
    virtual bool criteriaIsValid(const QVariantMap& criteria);
    // Every criterion switched off; a new dictionary on every call.
    static QVariantMap emptyCriteria();
    // Starts the search, then stores the last-used preferences (also when
    // the search did not start).
    void proceedToSearchWithDict(const QVariantMap& dict);
    // Starts the search; answers whether it started.
    bool searchWithDict(const QVariantMap& dict);
    // Whether a list that mixes a library or a smart folder with other
    // locations may be searched (asks the user).
    bool checkForAppSUpportAndOther(const QVariantList& list);
    // The search for the folders a move or trash left empty: queued while a
    // search runs (the latest request waits), else built on a worker thread
    // and started on the main thread.
    void proceedToSearchEmptyFolders(const QVariantMap& request);
    // The search dictionary of that search (any thread).
    static QVariantMap emptyFoldersSearchDictionaryWithRequest(const QVariantMap& request);
    bool errorAlreadyHappened() const { return errorAlreadyHappened_; }
    bool emptyFoldersSearchIsWaiting() const { return aSearchForEmpyfoldersSentAfterTrashedIsWaiting_; }
    bool isPreparingEmptyFolders() const { return preparingEmptyFoldersTimer_ != nullptr; }
    QBZTSearchController* searchCntrl() const { return searchCntrl_.get(); }
    // The saved-result reader presents its result as a search of this window.
    void setSearchCntrl(std::unique_ptr<QBZTSearchController> controller);
    // Where the list to scan comes from (the locations list; tests give
    // their own). Fills the dictionary and answers true, or answers false
    // when the list refuses (its feedback given already).
    using ListToScanSource = std::function<bool(QVariantMap& dict, bool showFeedback)>;
    void setListToScanSource(ListToScanSource source) { listToScanSource_ = std::move(source); }
    // The strategy record a finished strategy leaves for its result window.
    void setStrategyDict(const QVariantMap& dict) { strategyDict_ = dict; }

    // ---- Search jobs and result windows --------------------------------------------------
    // One result window opened from this window. Its number is the registry
    // number of the window, 0 while it was never shown.
    struct ResultWindowEntry {
        qint64 windowNumber = 0;
        QPointer<QBZTResultPanel> panel;
        QPointer<QObject> owner;   // what keeps the window alive (deleted with the entry)
        std::function<bool()> isOnScreen;
        std::function<void()> outlive; // the window stays when this one goes: it goes by itself once closed
    };
    // Makes a result window controller (the program: a result window whose
    // widget owns its controller; without one, a bare controller).
    struct ResultWindowHandle {
        QObject* owner = nullptr;
        QBZTResultPanel* panel = nullptr;
        std::function<bool()> isOnScreen;   // null: on screen once its result was shown
        std::function<void()> outlive;      // null: nothing outlives this window
    };
    using ResultWindowFactory = std::function<ResultWindowHandle()>;
    static void setResultWindowFactory(ResultWindowFactory factory);
    // Shows library records whose files are missing (the dead-records panel).
    using DeadRecordsPresenter = std::function<void(bool iPhotoPanel, const QVariantList& deadItems,
                                                    const QVariantMap& options)>;
    static void setDeadRecordsPresenter(DeadRecordsPresenter presenter);

    void searchDidTerminate(const QVariantMap& result);
    QBZTResultPanel* createNewResultPanel();
    void initializeFoundPanelWithResult(const QVariantMap& result);
    void loadFoundItemsDidTerminate(const QVariantMap& userInfo);
    void resultWindowCommunications(const QVariantMap& userInfo);
    // The caller holds accessLock().
    const QList<ResultWindowEntry>& resultWindows() const { return resultWindows_; }
    // Informs the user (the Dock icon bounces in the Part): counted for tests.
    int attentionRequests() const { return attentionRequests_; }

    // ---- Status line, start-up progress, locations commands, reset --------------------------
    static constexpr int kStatusMessageSeconds = 20;
    static constexpr int kBlinkMs = 500;
    static constexpr int kStartupProgressMs = 10;
    // A timed, blinking status message (a main-table key); empty clears.
    void installInfoTimer(const QString& key);
    void updateInfoTextFieldColorTimer();
    void updateInfoFieldFromTimer();
    void jobWillStartupAction();
    void updateProgressStatus();
    void jobDidTerminateAction();
    // 1 loading, 0 done.
    void showProgress(int kind);
    void progressForGenericJob(bool start);
    void locationsAction(int tag);
    void addLocationPanelWillEnd(int returnCode, const QStringList& paths);
    void setLocationsSegmentEnabled(bool enabled, int tag);
    bool locationsSegmentEnabled(int index) const { return index >= 0 && index < 5 && segmentEnabled_[index]; }
    void toggleLocationIcons();
    void resetAction();
    QString statusText() const { return statusText_; }
    // The status line is drawn in black at this moment (while blinking).
    bool statusTextIsBlack() const { return statusBlack_; }
    bool statusIsBlinking() const { return blinkTimer_ != nullptr; }
    bool messageTimerActive() const { return oneShotTimer_ != nullptr; }
    bool isSpinning() const { return spinning_; }
    bool searchEnabled() const { return searchEnabled_; }
    // Seconds as the status line counts them (tests set their own clock).
    using Clock = std::function<double()>;
    void setClock(Clock clock) { clock_ = std::move(clock); }
    double now() const;
    // Asks for folders or smart folders to add (the program shows a panel;
    // the answer comes back through addLocationPanelWillEnd()).
    using FolderChooser = std::function<void(QBZTSearchPanel* panel, const QString& promptKey)>;
    static void setFolderChooser(FolderChooser chooser);

    // Accessors.
    QObject* panel() const { return window_; }
    QString windowIdString() const { return windowIdString_; }
    QString title() const { return title_; }
    QRect windowFrame() const { return windowFrame_; }
    QObject* toolbar() const { return toolbar_; }
    QBZTCriteriaSuperview* mainCriteriaView() const { return mainCriteriaView_; }
    QBZTSearchDrawer* drawer() const { return drawer_; }
    QBZTSearchProgress* progress() const { return progress_; }
    QRecursiveMutex& accessLock() { return accessLock_; }
    // The result windows opened from this window (titles, for the Window
    // menu), under accessLock().
    QStringList resultWindowTitles();
    void addResultWindowTitle(const QString& title);
    // Of those, the ones recorded by title alone (no window controller).
    QStringList recordedResultWindowTitles();
    // The locations list (comes with the locations list itself).
    Q_INVOKABLE QObject* scanListCntrl() const { return scanListCntrl_; }
    QBZTScanListCntrl* scanList() const;
    bool isSearching() const { return isSearching_; }
    void setIsSearching(bool on) { isSearching_ = on; }
    bool isStrategyVisible() const { return isStrategyVisible_; }
    bool startUpTerminated() const { return startUpTerminated_; }
    bool pollTimerActive() const;
    double pollTimerInterval() const;
    bool thereAreTaskData() const { return thereAreTaskData_; }
    QByteArray taskNoteData() const { return taskNoteData_; }

    // The views of the window.
    ViewState* criteriaScrollView() const { return criteriaScrollView_; }
    ViewState* titleModeFld() const { return titleModeFld_; }
    int titleMode() const { return titleMode_; }
    ViewState* listToScanFld() const { return listToScanFld_; }
    bool listToScanDarkLine() const { return listToScanDarkLine_; }
    ViewState* switchViewBtn() const { return switchViewBtn_; }
    ViewState* locationsScrollView() const { return locationsScrollView_; }
    ViewState* strategyNavView() const { return strategyNavView_; }
    ViewState* searchBtn() const { return searchBtn_; }
    ViewState* resetBtn() const { return resetBtn_; }

signals:
    void titleChanged(const QString& title);
    void windowFrameChanged(const QRect& frame);
    void modeChanged(bool basic);
    void titleModeChanged(int mode);
    void basicPartCreated();
    // The strategy wizard was made (its view goes over the criteria).
    void strategyWizardCreated();
    void strategyNavChanged();
    void panesCreated();
    void panesInstalled();
    void criteriaPaneShown(int tag);
    void listToScanDarkLineChanged(bool on);
    void makeKeyRequested();
    void willClose();
    // Hooks of the notifications this window hears; the search start, the
    // status line and the locations list attach here.
    void jobWillStartup();
    void jobDidTerminate();
    void searchDidEnd(const QVariantMap& info);
    void locationItemDidTouched(const QVariantMap& info);
    void basicPanelInfo(const QString& text);
    void noteReady(const QByteArray& note);
    void badgeChanged(int tag, bool valid);
    // The status line and the buttons.
    void statusTextChanged(const QString& text);
    void statusColorChanged(bool black);
    void spinningChanged(bool on);
    void searchEnabledChanged(bool on);
    void locationsSegmentChanged(int index, bool enabled);
    // A search started; its result window opened.
    void searchStarted();
    void resultWindowOpened(QBZTResultPanel* panel);
    // The user's attention is asked for (a finished search).
    void attentionRequested();

private:
    void setStatusText(const QString& text);
    void setSpinning(bool on);
    void stopMessageTimer();
    void startEmptyFoldersPreparation(const QVariantMap& request);
    void updatePreparingEmptyFoldersProgressStatus();
    void storeLastUsed(const QVariantMap& dict);
    void showNothingFound(const QVariantMap& result);
    void observeResultWindow(const QString& idString);
    void observeStatusNotifications();
    bool takeListToScan(QVariantMap& dict);
    // The locations list's share of the locations commands (2 remove, 3
    // check or uncheck, 4 uncheck all, 5 change the rows' size) and of the
    // row selection.
    void locationsListCommand(int tag);
    void locationItemDidTouchedAction();
    qint64 windowNumberOf(const ResultWindowEntry& entry) const;
    void buildViews();
    void observeWindowChanges();
    void observeWindowBus();
    void observeCheckLocation();
    void observeLocationIcons();
    void observeStrategyAndGenericProgress();
    void observeBasicInfoAndAppsSupport();
    void postInstallSummary();
    void stopPollTimer();
    void startPollTimer(int ms, void (QBZTSearchPanel::*step)());
    QString appId() const;
    bool listToScanFor(QVariantMap& dict, bool showFeedback) const;
    QVariantMap rawCriteria() const;
    void rememberCriteriaForStrategy();
    void setBackStrategyEnabled(bool on);
    void setContinueStrategyEnabled(bool on);
    void buildListToScanMenus();
    void setTitleMode(int mode);
    void setListToScanDarkLine(bool on);

    QPointer<QObject> window_;
    QObject* ownWindow_ = nullptr;
    QObject* toolbar_ = nullptr;
    QString windowIdString_;
    QString title_;
    QRect windowFrame_;
    QPointer<QObject> document_;

    QBZTCriteriaSuperview* mainCriteriaView_ = nullptr;
    ViewState* criteriaScrollView_ = nullptr;
    ViewState* titleModeFld_ = nullptr;
    ViewState* listToScanFld_ = nullptr;
    ViewState* switchViewBtn_ = nullptr;
    ViewState* locationsScrollView_ = nullptr;
    ViewState* strategyNavView_ = nullptr;
    ViewState* searchBtn_ = nullptr;
    ViewState* resetBtn_ = nullptr;
    int titleMode_ = 0;
    bool listToScanDarkLine_ = false;
    QPointer<QObject> scanListCntrl_;

    std::array<QBZTCriteriaSuperview*, 6> panes_{};
    std::unique_ptr<QBZTBasicModeContrl> mainBasicCntrl_;
    QBZTSearchDrawer* drawer_ = nullptr;
    QBZTSearchProgress* progress_ = nullptr;
    QVariantList criteriaViewsArray_;

    QTimer* pTimer2_ = nullptr;
    QVariantAnimation* modeFadeAnim_ = nullptr;
    QRecursiveMutex accessLock_;
    QStringList resultWindowTitles_;

    bool isSearching_ = false;
    bool startUpTerminated_ = false;
    bool isStrategyVisible_ = false;
    bool isBasicMode_ = true;
    bool modeIsAnimating_ = false;
    double modeAnimProgress_ = 1.0;
    bool thereAreTaskData_ = false;
    QByteArray taskNoteData_;
    bool closed_ = false;
    QString toolbarIdentifier_;
    QStringList searchToolbarIdentifiers_;
    MenuModel* mListToScanMenu_ = nullptr;
    MenuModel* subManageListScanMenu_ = nullptr;
    MenuModel* subStrategyMenu_ = nullptr;
    std::shared_ptr<MenuModel> subManageListScanMenuRef_;
    std::shared_ptr<MenuModel> subStrategyMenuRef_;
    std::unique_ptr<StrategyWizard> strategyCntrl_;
    QRect oldMainViewRect_;
    std::optional<QVariantMap> noStrategyCriteria_;
    bool backStrategyEnabled_ = false;
    bool continueStrategyEnabled_ = false;
    quint64 saveStrategyObserver_ = 0;
    bool hasAttachedSheet_ = false;

    // Search.
    std::unique_ptr<QBZTSearchController> searchCntrl_;
    ListToScanSource listToScanSource_;
    QVariantMap strategyDict_;
    bool errorAlreadyHappened_ = false;
    bool criteriaNotCompatible_ = false;
    QVariantMap dictOfEmptyFolderAfterTrashed_;
    bool aSearchForEmpyfoldersSentAfterTrashedIsWaiting_ = false;
    QTimer* preparingEmptyFoldersTimer_ = nullptr;
    QList<ResultWindowEntry> resultWindows_;
    QHash<QString, quint64> loadObservers_;
    QHash<QString, quint64> communicationObservers_;
    int attentionRequests_ = 0;

    // Status line.
    QString statusText_;
    bool statusBlack_ = false;
    std::optional<bool> currStatusTextColor_;
    QTimer* oneShotTimer_ = nullptr;
    double messageDeadline_ = 0;
    QTimer* blinkTimer_ = nullptr;
    QTimer* pTimer_ = nullptr;
    bool spinning_ = false;
    bool searchEnabled_ = false;
    std::array<bool, 5> segmentEnabled_{true, false, false, true, true};
    Clock clock_;
};

} // namespace ferrow
