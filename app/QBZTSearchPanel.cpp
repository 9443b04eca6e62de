/*
 * Runs one search window without drawing it: view states hold frame, visibility and opacity, and
 * signals tell the widget what changed. The constructor builds the views, then awakeFromNib()
 * registers the observers, wakes the locations list and picks the basic or advanced mode, whose
 * parts are created on first use. The advanced mode loads six panes, then one poll timer works in
 * two stages: it waits until the panes are loaded, applies the criteria, and waits again until
 * they are updated before badges and summary go out. Window-specific messages are filtered by the
 * window's identity string, so that string has to exist before observers are added.
 */
#include "QBZTSearchPanel.h"

#include "AppBeep.h"
#include "MenuModel.h"
#include "QBZTController.h"
#include "QBZTSearchDrawer.h"
#include "QBZTScanListCntrl.h"
#include "StrategyWizardHost.h"
#include "criteria/QBZTCriteriaPaneLoaders.h"
#include "criteria/QBZTCriteriaSuperview.h"
#include "engine/QBZTSearchController.h"
#include "engine/QBZTSearchProgress.h"
#include "results/QBZTResultPanel.h"
#include "foundation/GlobalState.h"
#include "foundation/QBFerrowAppPreferences.h"
#include "foundation/QBZTErrorDelegate.h"
#include "foundation/QBZTPreferences.h"
#include "guided/QBZTBasicModeContrl.h"
#include "platform/Identifiers.h"
#include "platform/NotificationCenter.h"
#include "platform/ObjectRegistry.h"
#include "platform/Plist.h"
#include "platform/StringTable.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QTimer>
#include <QVariantAnimation>

#include <algorithm>
#include <atomic>

namespace ferrow {

namespace {
// One flag for the whole process, not one per panel, so every panel's windowIsActive() gives the
// same answer.
std::atomic<bool> searchWindowIsActive{false};

QBZTPreferences* prefs() { return GetGlobalPrefs(); }

// The fallback covers both a missing preferences object and a key without a value. A stored false
// is a valid value and wins over a fallback of true.
QVariant pref(const QString& key, const QVariant& fallback = {})
{
    QBZTPreferences* p = prefs();
    if (!p)
        return fallback;
    const QVariant v = p->objectForKey(key);
    return v.isValid() ? v : fallback;
}

// The time of a view animation: the usual one, 10 s while Shift is held.
int animationDuration()
{
    // The keyboard is queried only when an application object exists; without one the usual 500 ms
    // apply.
    const bool shift = QGuiApplication::instance() != nullptr
                       && (QGuiApplication::queryKeyboardModifiers() & Qt::ShiftModifier);
    return shift ? 10000 : 500;
}
} // namespace

void SetSearchWindowIsActive(bool active) { searchWindowIsActive = active; }
// The panes read the same flag.
bool IsFromTask() { return IsCriteriaSetBeingApplied(); }
void SetIsFromTask(bool on) { SetCriteriaSetBeingApplied(on); }

QRect QBZTSearchPanel::nibWindowFrame() { return QRect(120, 80, kWindowWidth, kWindowHeight); }

QString QBZTSearchPanel::nibTitle() { return StringTable::localized(QStringLiteral("Search_Window_Title"), QStringLiteral("SearchWindow")); }

QBZTSearchPanel::QBZTSearchPanel(QObject* window, QObject* parent) : QObject(parent)
{
    // The window serves as an identity on the bus, so a panel made without one gets a plain
    // QObject of its own, which goes with the panel.
    if (!window) {
        ownWindow_ = new QObject(this);
        ownWindow_->setObjectName(QStringLiteral("searchWindow"));
        window = ownWindow_;
    }
    // Has to be set before buildViews(), which names the locations list by this object's identity
    // and hands it to the criteria view.
    window_ = window;
    toolbar_ = new QObject(this);
    toolbar_->setObjectName(QStringLiteral("searchToolbar"));
    title_ = nibTitle();
    windowFrame_ = nibWindowFrame();
    buildViews();
    buildListToScanMenus();
}

QBZTSearchPanel::~QBZTSearchPanel()
{
    // Tear-down: every observation of the window ends with it.
    NotificationCenter::distributed().removeObservers(this);
    // The handlers capture this panel, so both centers have to let go of it before its members are
    // taken down.
    NotificationCenter::local().removeObservers(this);
    stopPollTimer();
    searchCntrl_.reset();
    {
        // The result windows on screen stay, each to go by itself once
        // closed (nothing else releases it then); a controller without a
        // window goes.
        QMutexLocker lock(&accessLock_);
        for (const ResultWindowEntry& entry : std::as_const(resultWindows_)) {
            if (!entry.owner)
                continue;
            // A result window counts as on screen only if its callback exists and says so and its
            // panel still has a view. If one of these fails, its owner is deleted here; otherwise
            // outlive, where set, lets it go on without this panel.
            if (!(entry.isOnScreen && entry.isOnScreen() && entry.panel && entry.panel->view()))
                delete entry.owner.data();
            else if (entry.outlive)
                entry.outlive();
        }
        resultWindows_.clear();
    }
    // windowWillClose() sets closed_ after lowering the count itself, so this covers a panel
    // destroyed without having been closed. The membership test keeps a panel that is not in the
    // list from lowering the count.
    if (!closed_ && SearchWindowCount() > 0 && WindowsArray().contains(QPointer<QObject>(this)))
        DecrementSearchWindowCount(this);
    // The panes are deleted while the criteria view that hosts them still exists, since the
    // panel's QObject children go only after this body has run.
    for (QBZTCriteriaSuperview*& pane : panes_) {
        delete pane;
        pane = nullptr;
    }
    mainBasicCntrl_.reset();
}

// The window as built: the locations list on the left under its title, the
// title strip and the criteria on the right, the status line below.
void QBZTSearchPanel::buildViews()
{
    auto make = [this](const char* name, const QRect& frame) {
        auto* v = new ViewState(this);
        v->setObjectName(QString::fromLatin1(name));
        v->setFrame(frame);
        return v;
    };
    // The right-hand views start one pixel past the list, which leaves a column free between the
    // two sides.
    const int right = kListWidth + 1;
    const int bodyTop = kTitleStripHeight;
    const int bodyHeight = kWindowHeight - kStatusHeight - bodyTop;
    listToScanFld_ = make("listToScanFld", QRect(0, 0, kListWidth, kTitleStripHeight));
    locationsScrollView_ = make("locationsScrollView", QRect(0, bodyTop, kListWidth, bodyHeight));
    titleModeFld_ = make("titleModeFld", QRect(right, 0, kWindowWidth - right, kTitleStripHeight));
    criteriaScrollView_ = make("criteriaScrollView", QRect(right, bodyTop, kWindowWidth - right, bodyHeight));
    switchViewBtn_ = make("switchViewBtn", QRect(kWindowWidth - 30, 2, 24, 20));
    // The strategy view and the two buttons share one place. It spans from 330 to 14 pixels before
    // the right edge; the search button ends at 110 - 96 = 14 and the reset button at 214 - 96 =
    // 118, so both lie within it. That is why a mode fade with the strategy visible swaps them.
    strategyNavView_ = make("strategyNavView", QRect(kWindowWidth - 330, kWindowHeight - 44, 316, 30));
    strategyNavView_->setHidden(true);
    searchBtn_ = make("searchBtn", QRect(kWindowWidth - 110, kWindowHeight - 44, 96, 30));
    resetBtn_ = make("resetBtn", QRect(kWindowWidth - 214, kWindowHeight - 44, 96, 30));
    // The locations list, named by the window's bus identity.
    auto* list = new QBZTScanListCntrl(ObjectRegistry::idString(window_), this);
    list->setObjectName(QStringLiteral("scanListCntrl"));
    list->setListWidth(kListWidth);
    scanListCntrl_ = list;
    mainCriteriaView_ = new QBZTCriteriaSuperview(this);
    mainCriteriaView_->setObjectName(QStringLiteral("mainCriteriaView"));
    mainCriteriaView_->setWindow(window_);
}

QString QBZTSearchPanel::appId() const { return ids::kApplication; }

// Call once, after setDocument() if the window is opened for a criteria set, because
// initializeMode() at the end reads the document's file. The order of steps matters: the identity
// comes before the observers, and the drawer and the criteria view's width come before the panes
// that initializeMode() may create.
void QBZTSearchPanel::awakeFromNib()
{
    // 1. The bus identity.
    windowIdString_ = ObjectRegistry::idString(window_);
    // Taken before initializeMode() makes the scroll view taller; only its width and height are
    // used below.
    const QRect scrollFrame = criteriaScrollView_->frame();
    // 2.
    isSearching_ = false;
    startUpTerminated_ = false;
    // 3. The drawer.
    drawer_ = QBZTSearchDrawer::initWithParentWindow(window_, this);
    drawer_->setParent(this);
    // Connected before any criteria set can be read, so the note that addNoteIfNeeded() emits has
    // a receiver.
    connect(this, &QBZTSearchPanel::noteReady, drawer_, &QBZTSearchDrawer::addNote);
    // 4. The cascade.
    if (SearchWindowCount() > 1) {
        // The offset is fixed and not multiplied by the number of windows: a frame at (120, 80)
        // moves to (144, 104) for the second window and for the third alike.
        windowFrame_.translate(24, 24);
        emit windowFrameChanged(windowFrame_);
    }
    // 5. The toolbar carries no items.
    inizializeToolbar();
    // 6 to 8.
    observeWindowChanges();
    observeWindowBus();
    observeCheckLocation();
    // 9. The panes and the locations list learn the window's identity; the
    // locations list starts building its rows.
    if (QBZTScanListCntrl* list = scanList()) {
        // The list's messages go to the status line.
        connect(list, &QBZTScanListCntrl::infoMessage, this, &QBZTSearchPanel::installInfoTimer);
        // The remove segment goes off when a removal ends.
        connect(list, &QBZTScanListCntrl::removalEnded, this, [this] { setLocationsSegmentEnabled(false, 2); });
        // Comes after the two connections and the bus observers, so that messages sent while the
        // rows are being built are heard.
        list->awakeFromNib();
    }
    postInstallSummary();
    // 10, 11.
    observeLocationIcons();
    observeStrategyAndGenericProgress();
    // 12. The progress sheet; 13: accessLock lives with the controller.
    progress_ = new QBZTSearchProgress(window_, this);
    // 14 to 17.
    observeBasicInfoAndAppsSupport();
    setupNewListToScanMenu();
    // The width matters here, as loadCriteriaPanes() derives the panes' width from it. The height
    // of 10 is provisional: displayInitialViews() sets it to 0 and lets it grow pane by pane.
    mainCriteriaView_->setFrame(QRect(0, 0, scrollFrame.width(), 10));
    initializeMode();
}

void QBZTSearchPanel::observeWindowChanges()
{
    NotificationCenter& local = NotificationCenter::local();
    // The toolbar's identity is the address here, not the window's.
    // sendCriteriaValueChangedToAllViews() posts to the same one, so a panel hears about its own
    // panes and not those of another window.
    local.addObserver(this, QStringLiteral("criteriaValueForViewChanged"), ObjectRegistry::idString(toolbar_),
                      [this](const Notification& n) { criteriaValueForViewChanged(n); });
    // The window's key changes come from its widget (windowDidBecomeKey()).
    local.addObserver(this, QStringLiteral("strategyVisibilityTerminated"), windowIdString_,
                      [this](const Notification&) { strategyVisibilityTerminated(); });
}

void QBZTSearchPanel::observeWindowBus()
{
    // For the two job messages and the end of a search, the panel brings its own state up to date
    // before it emits the signal, so a slot that asks the panel sees the new state. Keep that
    // order when adding a message.
    NotificationCenter& dist = NotificationCenter::distributed();
    dist.addObserver(this, QStringLiteral("locationItemDidTouched"), windowIdString_, [this](const Notification& n) {
        locationItemDidTouchedAction();
        emit locationItemDidTouched(n.userInfo);
    });
    dist.addObserver(this, QStringLiteral("jobWillStartup"), windowIdString_, [this](const Notification&) {
        jobWillStartupAction();
        emit jobWillStartup();
    });
    dist.addObserver(this, QStringLiteral("jobDidTerminate"), windowIdString_, [this](const Notification&) {
        jobDidTerminateAction();
        emit jobDidTerminate();
    });
    dist.addObserver(this, QStringLiteral("searchDidTerminate"), windowIdString_, [this](const Notification& n) {
        searchDidTerminate(n.userInfo);
        emit searchDidEnd(n.userInfo);
    });
}

void QBZTSearchPanel::observeCheckLocation()
{
    // A ticked folder row excludes its system items; the priorities follow.
    NotificationCenter::local().addObserver(this, QStringLiteral("checkLocationWasTouched"), windowIdString_,
                                            [this](const Notification& n) {
                                                QBZTScanListCntrl* list = scanList();
                                                if (!list)
                                                    return;
                                                // Unticking a row skips the exclusion, but the
                                                // priorities are worked out again in both cases.
                                                if (n.userInfo.value(QStringLiteral("isChecked")).toBool())
                                                    list->setExcludedSystemFolderForLocationWithTag(
                                                        n.userInfo.value(QStringLiteral("tag")).toInt());
                                                list->managePriorityVisibility(&n.userInfo);
                                            });
}

void QBZTSearchPanel::observeLocationIcons()
{
    // Addressed to the application and not to the window, so one post reaches every search window.
    NotificationCenter::distributed().addObserver(this, QStringLiteral("toggleLocationIcons"), appId(),
                                                  [this](const Notification&) { toggleLocationIcons(); });
}

void QBZTSearchPanel::observeStrategyAndGenericProgress()
{
    NotificationCenter& local = NotificationCenter::local();
    local.addObserver(this, QStringLiteral("showStrategyFromHelpMenu"), windowIdString_,
                      [this](const Notification&) { showStrategyFromHelpMenu(); });
    local.addObserver(this, QStringLiteral("progressForGenericJob"), windowIdString_, [this](const Notification& n) {
        progressForGenericJob(n.userInfo.value(QStringLiteral("start")).toBool());
    });
}

void QBZTSearchPanel::observeBasicInfoAndAppsSupport()
{
    NotificationCenter& local = NotificationCenter::local();
    local.addObserver(this, QStringLiteral("showBasicPanelInfo"), windowIdString_, [this](const Notification& n) {
        emit basicPanelInfo(n.userInfo.value(QStringLiteral("string")).toString());
    });
    local.addObserver(this, QStringLiteral("appsSupportWasTouched"), windowIdString_, [this](const Notification& n) {
        if (QBZTScanListCntrl* list = scanList())
            list->managePriorityVisibility(&n.userInfo);
    });
}

void QBZTSearchPanel::postInstallSummary()
{
    // The first message is for the application and carries the window's identity as data; the
    // second is addressed to the window, and observeWindowBus() listens for that name and
    // identity.
    NotificationCenter::distributed().post(QStringLiteral("installSummaryNotification"), appId(),
                                           {{QStringLiteral("window"), windowIdString_}});
    NotificationCenter::distributed().post(QStringLiteral("jobWillStartup"), windowIdString_);
}

void QBZTSearchPanel::windowDidLoad()
{
    // The first window keeps the plain title. With a count of 3, the title becomes the localized
    // name followed by a space and 3.
    if (AllCreatedCount() > 1) {
        title_ = QStringLiteral("%1 %2").arg(nibTitle()).arg(AllCreatedCount());
        emit titleChanged(title_);
    }
    emit makeKeyRequested();
}

void QBZTSearchPanel::windowWillClose()
{
    // A repeated close does nothing, so the window count drops once and willClose is emitted once.
    if (closed_)
        return;
    closed_ = true;
    stopPollTimer();
    DecrementSearchWindowCount(this);
    emit willClose();
}

void QBZTSearchPanel::windowDidBecomeKey()
{
    if (auto* file = qobject_cast<MenuModel*>(FileMenu()))
        for (int tag : {-1, -2})
            if (MenuItemPtr item = file->itemWithTag(tag))
                item->target = nullptr;
    SetSearchWindowIsActive(true);
}
void QBZTSearchPanel::windowDidResignKey() { SetSearchWindowIsActive(false); }
bool QBZTSearchPanel::windowIsActive() const { return searchWindowIsActive; }

void QBZTSearchPanel::setDocument(QBZTController* document) { document_ = document; }
// Null when no document is set, when it has been destroyed, or when it is an object of another
// class; scanList() behaves alike. Callers have to test the result.
QBZTController* QBZTSearchPanel::document() const { return qobject_cast<QBZTController*>(document_.data()); }
QBZTScanListCntrl* QBZTSearchPanel::scanList() const { return qobject_cast<QBZTScanListCntrl*>(scanListCntrl_.data()); }

void QBZTSearchPanel::setupNewListToScanMenu()
{
    // The constructor has already built the menus, so this builds them only if they are absent.
    if (!mListToScanMenu_)
        buildListToScanMenus();
    // The list-to-scan title spans the locations list.
    const QRect f = listToScanFld_->frame();
    listToScanFld_->setFrame(QRect(0, f.y(), locationsScrollView_->frame().width(), f.height()));
}

void QBZTSearchPanel::setTitleMode(int mode)
{
    titleMode_ = mode;
    emit titleModeChanged(mode);
}

void QBZTSearchPanel::setListToScanDarkLine(bool on)
{
    listToScanDarkLine_ = on;
    emit listToScanDarkLineChanged(on);
}

void QBZTSearchPanel::initializeMode()
{
    // A window opened for a criteria set starts in the mode whose panes show
    // (and apply) the set, whatever mode the user last chose.
    const QBZTController* doc = document();
    const bool opensCriteriaSet = doc && !doc->fileURL().isEmpty();
    const bool basic = !opensCriteriaSet && pref(QStringLiteral("Is basic search"), true).toBool();
    switchViewBtn_->setHidden(true);
    // The strip's room goes to the criteria: the scroll view grows upward.
    QRect f = criteriaScrollView_->frame();
    // With a title strip of height h the scroll view starts at y = h, and growing by h - 1 puts
    // its top at y = 1. setTop() leaves the bottom edge where it is, so the view gets taller and
    // does not move.
    const int grow = titleModeFld_->frame().height() - 1;
    f.setTop(f.top() - grow);
    criteriaScrollView_->setFrame(f);
    showSearchMode(basic, false);
}

double QBZTSearchPanel::modeAnimProgress() const { return modeIsAnimating_ ? modeAnimProgress_ : 1.0; }

// Shows one mode and hides the other, creating the wanted mode's parts on first use and keeping
// them afterwards. The preference is not written here but in toggleModeAction(), so a window
// forced into the advanced mode by a criteria set does not change the user's choice.
void QBZTSearchPanel::showSearchMode(bool basic, bool animate)
{
    ViewState* show = nullptr;
    ViewState* remove = nullptr;
    if (basic) {
        if (!mainBasicCntrl_)
            initializeSearchPartInBasicMode(true);
        show = mainBasicCntrl_ ? mainBasicCntrl_->mainBasicView() : nullptr;
        remove = criteriaScrollView_;
    } else {
        // The files pane stands for all six, as loadCriteriaPanes() creates them together.
        if (!panes_[kFilesPane])
            initializeSearchPartInBasicMode(false);
        show = criteriaScrollView_;
        // Null in a window that started in the advanced mode and has not yet shown the basic one;
        // there is then nothing to hide or fade out.
        remove = mainBasicCntrl_ ? mainBasicCntrl_->mainBasicView() : nullptr;
    }
    const int mode = basic ? 1 : 2;
    if (animate) {
        setTitleMode(mode);
        // Two fades at once would write opposite opacities to the same views, so a running one is
        // brought to its end first.
        if (modeIsAnimating_)
            waitUntilAnimationIsTerminated();
        animateSwitchModeView(show, remove, basic);
        return;
    }
    modeAnimProgress_ = 1.0;
    isBasicMode_ = basic;
    titleModeFld_->setHidden(!basic);
    if (remove)
        remove->setHidden(true);
    if (show) {
        show->setHidden(false);
        show->setAlphaValue(1.0);
    }
    resizeListToScanFld(basic, false);
    setTitleMode(mode);
    emit modeChanged(basic);
}

// The field is one pixel narrower in the advanced mode, where the dark line shows. It changes by a
// step relative to its present width: w becomes w - 1 on going to advanced and w again on the way
// back. A start in basic mode without animation changes nothing, since the field already has its
// full width; calling this twice for the same mode would make the width drift.
void QBZTSearchPanel::resizeListToScanFld(bool basic, bool animate)
{
    QRect f = listToScanFld_->frame();
    if (basic && animate) {
        setListToScanDarkLine(false);
        f.setWidth(f.width() + 1);
        listToScanFld_->setFrame(f);
    } else if (!basic) {
        setListToScanDarkLine(true);
        f.setWidth(f.width() - 1);
        listToScanFld_->setFrame(f);
    }
}

// Applies the difference between the sizes, so each resize has to be reported exactly once. Going
// from 1000 x 700 to 1100 x 750 gives dw = 100 and dh = 50: the list gets 50 taller at a fixed
// width, the criteria grow both ways, and the bottom buttons move by (100, 50) and keep their
// distance from the corner.
void QBZTSearchPanel::contentDidResize(const QSize& oldSize, const QSize& newSize)
{
    const int dw = newSize.width() - oldSize.width();
    const int dh = newSize.height() - oldSize.height();
    if (dw == 0 && dh == 0)
        return;
    auto grow = [](ViewState* v, int w, int h) {
        if (v)
            v->setFrame(v->frame().adjusted(0, 0, w, h));
    };
    auto shift = [](ViewState* v, int x, int y) {
        if (v)
            v->setFrame(v->frame().translated(x, y));
    };
    grow(locationsScrollView_, 0, dh);
    grow(titleModeFld_, dw, 0);
    grow(criteriaScrollView_, dw, dh);
    // A basic view that does not exist yet misses nothing: it takes its frame from the title strip
    // and the scroll view when it is created.
    if (mainBasicCntrl_)
        grow(mainBasicCntrl_->mainBasicView(), dw, dh);
    shift(switchViewBtn_, dw, 0);
    for (ViewState* v : {strategyNavView_, searchBtn_, resetBtn_})
        shift(v, dw, dh);
}

// The mode fade jumps to its end rather than being waited for: a nested event
// loop cannot be relied on to advance it.
void QBZTSearchPanel::waitUntilAnimationIsTerminated()
{
    if (!modeIsAnimating_)
        return;
    // Moving the time to the end stops the animation, which emits finished and so runs the closing
    // handler at once. The test below covers the case where the flag is set but no animation was
    // running to do that.
    if (modeFadeAnim_ && modeFadeAnim_->state() == QAbstractAnimation::Running)
        modeFadeAnim_->setCurrentTime(modeFadeAnim_->totalDuration());
    if (modeIsAnimating_)
        animationDidEnd();
}

void QBZTSearchPanel::animateSwitchModeView(ViewState* show, ViewState* remove, bool basic)
{
    struct Fade {
        QPointer<ViewState> view;
        bool in;
    };
    QList<Fade> fades;
    if (remove)
        fades.append({remove, false});
    if (show)
        fades.append({show, true});
    fades.append({titleModeFld_, basic});
    if (isStrategyVisible_) {
        fades.append({strategyNavView_, !basic});
        fades.append({searchBtn_, basic});
        fades.append({resetBtn_, basic});
    }
    resizeListToScanFld(basic, true);
    for (const Fade& f : fades) {
        // Incoming views are made transparent before they are unhidden, so they do not flash at
        // full opacity before the first step of the fade.
        if (f.in) {
            f.view->setAlphaValue(0.0);
            f.view->setHidden(false);
        }
    }
    // The mode changes when the fade starts, not when it ends, so a menu command given during the
    // fade is judged against the mode being faded in.
    isBasicMode_ = basic;
    modeIsAnimating_ = true;
    modeAnimProgress_ = 0.0;
    emit modeChanged(basic);
    auto* anim = new QVariantAnimation(this);
    anim->setStartValue(0.0);
    anim->setEndValue(1.0);
    anim->setEasingCurve(QEasingCurve::Linear);
    anim->setDuration(animationDuration());
    // The list is captured by value and holds guarded pointers, so a view deleted during the fade
    // is skipped.
    connect(anim, &QVariantAnimation::valueChanged, this, [this, fades](const QVariant& v) {
        modeAnimProgress_ = v.toDouble();
        for (const Fade& f : fades)
            if (f.view)
                f.view->setAlphaValue(f.in ? modeAnimProgress_ : 1.0 - modeAnimProgress_);
    });
    connect(anim, &QVariantAnimation::finished, this, [this, fades] {
        for (const Fade& f : fades) {
            if (!f.view)
                continue;
            // Outgoing views get full opacity back as well and are then hidden; otherwise they
            // would still be transparent when next shown without a fade.
            f.view->setAlphaValue(1.0);
            f.view->setHidden(!f.in);
        }
        animationDidEnd();
    });
    modeFadeAnim_ = anim;
    anim->start();
}

void QBZTSearchPanel::initializeSearchPartInBasicMode(bool basic)
{
    if (basic && !mainBasicCntrl_) {
        const QRect title = titleModeFld_->frame();
        const QRect scroll = criteriaScrollView_->frame();
        // Below the title strip, down to the scroll view's bottom edge.
        const int height = scroll.height() - title.height();
        // QRect::bottom() is y + height - 1, hence the + 1. With a strip of height h and a scroll
        // view from y = 1 to an end at E, its height is E - 1, the new view's is E - 1 - h, and
        // its top comes to h + 1, just below the strip.
        const QRect frame(title.x(), scroll.bottom() + 1 - height, title.width(), height);
        mainBasicCntrl_.reset(QBZTBasicModeContrl::initWithDelegate(this, window_, frame));
        // The key goes out with exactly this spelling, so an observer has to look it up letter for
        // letter.
        NotificationCenter::local().post(QStringLiteral("appSupportChangedAvailability"), appId(),
                                         {{QStringLiteral("isAvaialble"), true}});
        emit basicPartCreated();
        return;
    }
    if (basic || panes_[kFilesPane])
        return;
    const QRect title = titleModeFld_->frame();
    QRect scroll = criteriaScrollView_->frame();
    criteriaScrollView_->setFrame(QRect(title.x(), scroll.y(), title.width(), scroll.height()));
    loadCriteriaPanes();
    // The timer first fires from the event loop a second later, so the panes are installed and
    // laid out by the steps below before the first check.
    startPollTimer(1000, &QBZTSearchPanel::waitUntilLoadedTerminated);
    addViewNameToDictViews();
    installAllViews();
    displayInitialViews();
    // Applies to a window that starts in the advanced mode. After a switch from basic the basic
    // controller exists, and animationDidEnd() makes the call; openDrawer() toggles, so calling it
    // in both places would shut the drawer again.
    if (!mainBasicCntrl_ && SearchDrawerIsOpenSetting())
        drawer_->openDrawer();
    postInstallSummary();
    strategyNavView_->setHidden(true);
}

// Segments and menu items have separate tags. A segment has to be switched on and have one of the
// two mode tags; a menu item has to name the mode that is not current. Anything else beeps and
// changes neither preference nor mode.
void QBZTSearchPanel::toggleModeAction(int tag, bool isMenuItem, bool stateOn)
{
    bool basic = false;
    if (!isMenuItem) {
        if (!stateOn || (tag != kBasicModeTag && tag != kAdvancedModeTag)) {
            Beep();
            return;
        }
        basic = tag == kBasicModeTag;
    } else if (tag == kBasicModeMenuTag && !isBasicMode_) {
        basic = true;
    } else if (tag == kAdvancedModeMenuTag && isBasicMode_) {
        basic = false;
    } else {
        Beep();
        return;
    }
    if (QBZTPreferences* p = prefs()) {
        p->setObject(basic, QStringLiteral("Is basic search"));
        p->saveDefaults();
    }
    showSearchMode(basic, true);
}

// Choosing the current mode or passing an unknown tag is ignored silently, while a click during a
// fade beeps. The menu path has no such check and relies on showSearchMode() to finish the running
// fade.
void QBZTSearchPanel::switchSearchAction(int tag)
{
    if ((tag == kAdvancedModeTag && !isBasicMode_) || (tag == kBasicModeTag && isBasicMode_)
        || (tag != kBasicModeTag && tag != kAdvancedModeTag))
        return;
    if (modeIsAnimating_) {
        Beep();
        return;
    }
    toggleModeAction(tag, false, true);
}

void QBZTSearchPanel::loadCriteriaPanes()
{
    // A criteria view 600 wide gives panes created at 580; showViewWithTag() later sets a shown
    // pane to the full width and keeps its height.
    const int width = mainCriteriaView_->frame().width() - 20;
    panes_[kFilesPane] = QBZTFilesPackagesCntrl::initWithWidth(width);
    panes_[kCommonPane] = QBZTCommonAttributesCntrl::initWithWidth(width);
    panes_[kMusicPane] = QBZTMusicCntrl::initWithWidth(width);
    panes_[kMiscellaneousPane] = QBZTMiscellaneousCntrl::initWithWidth(width);
    panes_[kPhotoPane] = QBZTPhotoCntrl::initWithWidth(width);
    panes_[kSpecialPane] = QBZTSpecialCntrl::initWithWidth(width);
    emit panesCreated();
}

// There is one timer for both waiting stages: starting a stage replaces the one before. The step
// has to call stopPollTimer() itself, or it runs again at each interval.
void QBZTSearchPanel::startPollTimer(int ms, void (QBZTSearchPanel::*step)())
{
    stopPollTimer();
    pTimer2_ = new QTimer(this);
    pTimer2_->setInterval(ms);
    connect(pTimer2_, &QTimer::timeout, this, step);
    pTimer2_->start();
}

void QBZTSearchPanel::stopPollTimer()
{
    if (!pTimer2_)
        return;
    pTimer2_->stop();
    // The steps call this from the timer's own timeout signal, so the timer must not be deleted
    // before that signal has returned.
    pTimer2_->deleteLater();
    pTimer2_ = nullptr;
}

bool QBZTSearchPanel::pollTimerActive() const { return pTimer2_ && pTimer2_->isActive(); }
// In seconds: the 300 ms stage gives 0.3, and no timer gives 0.
double QBZTSearchPanel::pollTimerInterval() const { return pTimer2_ ? pTimer2_->interval() / 1000.0 : 0.0; }

// First stage. A single pane that is absent or still loading makes the whole check wait for the
// next tick.
void QBZTSearchPanel::waitUntilLoadedTerminated()
{
    for (QBZTCriteriaSuperview* pane : panes_)
        if (!pane || !pane->loadTerminated())
            return;
    stopPollTimer();
    // Lowers each pane's update mark before the criteria are applied, so that the second stage
    // waits for this pass and does not accept an earlier one.
    initializeUpdateVarsViews();
    QBZTController* doc = document();
    if (doc && !doc->fileURL().isEmpty()) {
        const QString path = doc->fileURL();
        // The path is taken out of the document before use, so the same file is not applied a
        // second time. With a file given, the last used criteria are not restored.
        doc->setFileURL(QString());
        setCriteriaFromFile(path);
        return;
    }
    mainCriteriaView_->setControlsValueFromCriteria(pref(QStringLiteral("Last Criteria Used")).toMap());
    installUpdateBadgeTimer();
}

void QBZTSearchPanel::initializeUpdateVarsViews()
{
    for (QBZTCriteriaSuperview* pane : panes_) {
        if (!pane)
            continue;
        pane->setUpdateTerminated(false);
        if (pane == panes_[kMusicPane] || pane == panes_[kPhotoPane])
            pane->setInititalizeVars();
    }
}

void QBZTSearchPanel::installUpdateBadgeTimer()
{
    startPollTimer(300, &QBZTSearchPanel::waitUntilUpdateTerminated);
}

// Second stage. Badges and summary are computed from the panes' values, so they wait until all six
// report that the applied criteria have arrived.
void QBZTSearchPanel::waitUntilUpdateTerminated()
{
    for (QBZTCriteriaSuperview* pane : panes_)
        if (!pane || !pane->updateTerminated())
            return;
    stopPollTimer();
    sendCriteriaValueChangedToAllViews();
    mainCriteriaView_->updateCriteriaSummary();
}

void QBZTSearchPanel::sendCriteriaValueChangedToAllViews()
{
    // The same order as in installAllViews(); it differs from the order in which the panes are
    // created.
    static constexpr int order[] = {kCommonPane, kFilesPane, kMusicPane, kMiscellaneousPane, kPhotoPane, kSpecialPane};
    const QString toolbar = ObjectRegistry::idString(toolbar_);
    for (int tag : order) {
        QBZTCriteriaSuperview* pane = panes_[tag];
        if (!pane)
            continue;
        NotificationCenter::local().post(QStringLiteral("criteriaValueForViewChanged"), toolbar,
                                         {{QStringLiteral("criteria"), pane->criteriaValue(nullptr, false)},
                                          {QStringLiteral("tag"), tag}});
    }
}

void QBZTSearchPanel::criteriaValueForViewChanged(const Notification& n)
{
    const bool valid = criteriaIsValid(n.userInfo.value(QStringLiteral("criteria")).toMap());
    addBadgetIcon(valid, n.userInfo.value(QStringLiteral("tag")).toInt());
}

// Returns false, with the controls untouched, while searching, while the strategy shows, or if the
// file is no usable set. An unreadable file or criteria of the wrong type show an error; a
// readable file without a "criteria" key just beeps.
bool QBZTSearchPanel::setCriteriaFromFile(const QString& path)
{
    if (isSearching_ || isStrategyVisible_)
        return false;
    QString error;
    const QVariant file = plist::readFile(path, &error);
    if (file.typeId() != QMetaType::QVariantMap) {
        QBZTErrorDelegate::sharedControl().showError(QStringLiteral("Criteria_Set_Unreadable"),
                                                     QStringLiteral("Criteria_Set_Unreadable_Mess"), {path});
        return false;
    }
    const QVariantMap dict = file.toMap();
    if (!dict.contains(QStringLiteral("criteria"))) {
        Beep();
        return false;
    }
    const QVariant criteria = dict.value(QStringLiteral("criteria"));
    if (criteria.typeId() != QMetaType::QVariantMap) {
        QBZTErrorDelegate::sharedControl().showError(QStringLiteral("Criteria_Set_Unreadable"),
                                                     QStringLiteral("Criteria_Set_No_Criteria_Mess"), {path});
        return false;
    }
    // Raised before the controls are set, because the panes read this flag while the values
    // arrive. It stays up until addNoteIfNeeded().
    SetIsFromTask(true);
    mainCriteriaView_->setControlsValueFromCriteria(criteria.toMap());
    installUpdateBadgeTimer();
    const QVariant data = dict.value(QStringLiteral("data"));
    if (data.isValid()) {
        // The note may be stored as bytes or as text; text becomes UTF-8 so that the drawer gets
        // bytes either way. It is kept here and not sent yet.
        taskNoteData_ = data.typeId() == QMetaType::QByteArray ? data.toByteArray() : data.toString().toUtf8();
        thereAreTaskData_ = true;
    }
    return true;
}

void QBZTSearchPanel::importCriteriaPanelWillEnd(const QString& path, int returnCode)
{
    // Only the code 1 applies the file; any other result leaves the criteria as they are.
    if (returnCode == 1)
        setCriteriaFromFile(path);
}

void QBZTSearchPanel::addNoteIfNeeded()
{
    if (thereAreTaskData_) {
        thereAreTaskData_ = false;
        emit noteReady(taskNoteData_);
        taskNoteData_.clear();
    }
    // Done with or without a note, since this is what ends the state that setCriteriaFromFile()
    // began.
    SetIsFromTask(false);
}

QBZTCriteriaSuperview* QBZTSearchPanel::viewWithTag(int tag) const
{
    // Tags come from stored settings and notifications, so one outside 0 to 5 gives null and never
    // indexes past the array. Null is also the answer before the panes are loaded.
    if (tag < 0 || tag > 5)
        return nullptr;
    return panes_[tag];
}

QBZTCriteriaSuperview* QBZTSearchPanel::viewWithNSTag(const QVariant& tag) const
{
    bool ok = false;
    const int t = tag.toInt(&ok);
    // A value that is no number would convert to 0, a valid tag; checking ok keeps it from
    // selecting a pane by accident.
    return ok ? viewWithTag(t) : nullptr;
}

QStringList QBZTSearchPanel::resultWindowTitles()
{
    // The lock covers both the recorded titles and the window list. Recorded titles come first,
    // then those of the present windows that have one; duplicates are kept.
    QMutexLocker lock(&accessLock_);
    QStringList titles = resultWindowTitles_;
    for (const ResultWindowEntry& entry : std::as_const(resultWindows_))
        if (entry.panel && !entry.panel->windowTitle().isEmpty())
            titles.append(entry.panel->windowTitle());
    return titles;
}

QStringList QBZTSearchPanel::recordedResultWindowTitles()
{
    QMutexLocker lock(&accessLock_);
    return resultWindowTitles_;
}

void QBZTSearchPanel::addResultWindowTitle(const QString& title)
{
    QMutexLocker lock(&accessLock_);
    resultWindowTitles_.append(title);
}

// Pane hosting.

void QBZTSearchPanel::addViewNameToDictViews()
{
    QVariantList stored = pref(QStringLiteral("Criteria Views")).toList();
    // Six entries are needed, as the loop below reads indexes 0 to 5. A shorter or absent list is
    // replaced as a whole by the defaults, which are saved; entries beyond the sixth are ignored.
    if (stored.size() < 6) {
        stored = QBFerrowAppPreferences::arrayViewsDefaultValue();
        if (QBZTPreferences* p = prefs()) {
            p->setObject(stored, QStringLiteral("Criteria Views"));
            p->saveDefaults();
        }
    }
    criteriaViewsArray_.clear();
    for (int i = 0; i < 6; ++i)
        criteriaViewsArray_.append(stored.at(i).toMap());
}

void QBZTSearchPanel::installAllViews()
{
    static constexpr int order[] = {kCommonPane, kFilesPane, kMusicPane, kMiscellaneousPane, kPhotoPane, kSpecialPane};
    for (int tag : order) {
        QBZTCriteriaSuperview* pane = panes_[tag];
        if (!pane)
            continue;
        mainCriteriaView_->addSubview(pane);
        // All panes start hidden; displayInitialViews() then shows those marked as installed.
        pane->setHidden(true);
    }
    emit panesInstalled();
}

void QBZTSearchPanel::displayInitialViews()
{
    QVariantList sorted = criteriaViewsArray_;
    // Entries with equal positions keep their stored order, and an entry without a position counts
    // as 0. A copy is sorted, so criteriaViewsArray_ keeps the stored order.
    std::stable_sort(sorted.begin(), sorted.end(), [](const QVariant& a, const QVariant& b) {
        return a.toMap().value(QStringLiteral("View Position")).toLongLong()
               < b.toMap().value(QStringLiteral("View Position")).toLongLong();
    });
    // Starts the stack at height 0, because showViewWithTag() puts each pane at the current
    // bottom.
    mainCriteriaView_->setFrameSize(QSize(mainCriteriaView_->frame().width(), 0));
    for (const QVariant& v : sorted) {
        const QVariantMap entry = v.toMap();
        if (entry.value(QStringLiteral("Is Installed")).toBool())
            showViewWithTag(entry.value(QStringLiteral("View Tag")).toInt(), false);
    }
}

// Appends the pane below those already shown. From height 0, panes 120 and 80 high land at y = 0
// and y = 120 and leave the container 200 high. Showing a pane twice would add its height twice.
void QBZTSearchPanel::showViewWithTag(int tag, bool animate)
{
    QBZTCriteriaSuperview* pane = viewWithTag(tag);
    if (!pane)
        return;
    const int h = pane->frame().height();
    const int W = mainCriteriaView_->frame().width();
    const int H = mainCriteriaView_->frame().height();
    pane->setHidden(false);
    mainCriteriaView_->setFrameSize(QSize(W, H + h));
    pane->setFrame(QRect(0, H, W, h));
}

void QBZTSearchPanel::animationDidEnd()
{
    if (modeFadeAnim_) {
        // This can run inside the animation's own finished signal, so the deletion is left to the
        // event loop.
        modeFadeAnim_->deleteLater();
        modeFadeAnim_ = nullptr;
    }
    if (SearchDrawerIsOpenSetting() && drawer_)
        drawer_->openDrawer();
    modeIsAnimating_ = false;
    modeAnimProgress_ = 1.0;
}

void QBZTSearchPanel::addBadgetIcon(bool valid, int tag)
{
    // The toolbar carries no item "11": nothing to badge.
    emit badgeChanged(tag, valid);
}

} // namespace ferrow
