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
#include <QList>
#include <QObject>
#include <QPointer>
#include <QRecursiveMutex>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <array>
#include <memory>

class QTimer;
class QVariantAnimation;

namespace ferrow {

class QBZTBasicModeContrl;
class QBZTController;
class QBZTCriteriaSuperview;
class QBZTSearchDrawer;
class QBZTSearchProgress;
class MenuModel;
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

    // The Search menu's mode items (tags 3 and 4, checked for the mode
    // shown) after its first two items; the Criteria Panes menu.
    void setupSearchMenu(MenuModel& menu);
    void setupCriteriaPanesMenus(MenuModel& menu);
    // Whether a sheet is attached to the window.
    bool hasAttachedSheet() const { return hasAttachedSheet_; }
    void setHasAttachedSheet(bool on) { hasAttachedSheet_ = on; }

    // Whether criteria hold at least one criterion the search can run
    // (the full rules come with the search start).
    virtual bool criteriaIsValid(const QVariantMap& criteria);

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
    // The locations list (comes with the locations list itself).
    Q_INVOKABLE QObject* scanListCntrl() const { return scanListCntrl_; }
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
    void panesCreated();
    void panesInstalled();
    void listToScanDarkLineChanged(bool on);
    void makeKeyRequested();
    void willClose();
    // Hooks of the notifications this window hears; the search start, the
    // status line and the locations list attach here.
    void jobWillStartup();
    void jobDidTerminate();
    void searchDidTerminate(const QVariantMap& info);
    void locationItemDidTouched(const QVariantMap& info);
    void basicPanelInfo(const QString& text);
    void noteReady(const QByteArray& note);
    void badgeChanged(int tag, bool valid);

private:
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
    bool hasAttachedSheet_ = false;
};

} // namespace ferrow
