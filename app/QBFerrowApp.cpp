/*
 * Carries the application from menu building through launch to quit. awakeFromNib() builds the
 * menus and finishLaunching() then creates the preferences controller, publishes it as the global
 * one and reads it to mark menu items, clear old location baskets and perhaps start the update
 * timer. The steps after the preferences all use prefs_, so they must follow its creation. While
 * running, the preview-window methods pass closing and key changes on to the result window
 * concerned. At quit the baskets go first, then the termination flag is set and the job threads
 * are joined.
 */
#include "QBFerrowApp.h"

#include "QBZTController.h"
#include "QBZTSearchPanel.h"
#include "ResultWindowMenus.h"
#include "QBZTResultWindowMenus.h"
#include "foundation/FinderLabels.h"
#include "foundation/GlobalState.h"
#include "foundation/JobThreads.h"
#include "foundation/QBFerrowAppPreferences.h"
#include "foundation/QBZTErrorDelegate.h"
#include "platform/DBusBridge.h"
#include "platform/Identifiers.h"
#include "platform/NotificationCenter.h"
#include "platform/PathBytes.h"
#include "platform/StringTable.h"

#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QDesktopServices>
#include <QFile>
#include <QLocale>
#include <QTimeZone>
#include <QTimer>

namespace ferrow {

namespace {



} // namespace

QList<std::shared_ptr<MenuModel>> MainMenus::bar() const
{
    // The precision, size-scale and two basket menus are left out because they hang as submenus
    // under View and File. Before buildMenus() has run the pointers in the list are null.
    return {ferrowMenu, fileMenu, editMenu, viewMenu, searchMenu, criteriaPanesMenu, resultMenu, labelMenu, basketMenu,
            windowMenu, helpMenu};
}

QBFerrowApp::QBFerrowApp(QObject* parent) : QObject(parent)
{
    SetSystemVersion(0x1068);
    WindowsArray().clear();
    // The one hook with a default; the others stay empty until they are installed, so callers test
    // a hook before calling it.
    hooks_.openUrl = [](const QUrl& url) { QDesktopServices::openUrl(url); };
}

QBFerrowApp::~QBFerrowApp()
{
    // prefs_ is destroyed right after this body, so a global pointer to it would dangle. The
    // comparison leaves alone a controller that some other object has published since.
    if (GetGlobalPrefs() == prefs_.get())
        SetGlobalPrefs(nullptr);
}

void QBFerrowApp::awakeFromNib()
{
    BuildLocationLabelImages();
    SystemLabelImageWithKey(0);
    BuildSystemLabelTable();
    FlagImage();
    DisclosureImages(0);
    buildMenus();
    menus_.precMenu->needsUpdate = [this](MenuModel& m) { menuNeedsUpdate(m); };
    menus_.sizeScaleMenu->needsUpdate = [this](MenuModel& m) { menuNeedsUpdate(m); };
    menus_.viewMenu->needsUpdate = [this](MenuModel& m) { menuNeedsUpdate(m); };
    // The precision items show the locale's decimal separator.
    const QString separator = QLocale().decimalPoint();
    // The titles are written with a comma, so "Two decimals (0,00)" becomes "Two decimals (0.00)"
    // where the locale uses a point and stays the same where it uses a comma.
    for (int i = 0; i < 2 && i < menus_.precMenu->count(); ++i)
        menus_.precMenu->itemAt(i)->title.replace(QLatin1Char(','), separator);
}

bool QBFerrowApp::finishLaunching(QBZTPreferencesDelegate* delegate)
{
    // 1. The crash reporter finds no report to offer. 2. We are our delegate.
    crashReportsFound();
    DBusBridge::install();
    // 3.
    if (!delegate) {
        // The preferences get a bare pointer, so the member keeps the delegate alive. It is
        // declared before prefs_ and is therefore destroyed after it.
        ownDelegate_ = std::make_unique<QBFerrowAppPreferences>();
        delegate = ownDelegate_.get();
    }
    prefs_ = QBZTPreferences::initWithApplication({ids::kApplication, ids::kPreviousEdition}, delegate);
    if (!prefs_)
        return false;
    SetGlobalPrefs(prefs_.get());
    tellAboutUnreadablePreferences();
    // 4.
    removeLocationBasketsIfAny();
    // Covers a launch without awakeFromNib(); otherwise the menus exist already and building them
    // again would drop the handlers set there.
    if (!menus_.fileMenu)
        buildMenus();
    // 5, 6.
    const QVariant scale = prefs_->objectForKey(QStringLiteral("Size Scale"));
    // With nothing stored, tag 4 is marked, the Automatic item. A stored 2 marks the item with tag
    // 2.
    setMenuState(*menus_.sizeScaleMenu, scale.isValid() ? scale.toInt() : 4);
    const QVariant precision = prefs_->objectForKey(QStringLiteral("Double Precision"));
    // A missing or true value marks tag 1, two decimals, and false marks tag 2. This mirrors
    // decimalPrecAction(), which stores whether the tag was 1.
    setMenuState(*menus_.precMenu, (!precision.isValid() || precision.toBool()) ? 1 : 2);
    // 7, 8.
    setupWebMenu();
    // 9.
    menus_.fileMenu->needsUpdate = [this](MenuModel& m) { menuNeedsUpdate(m); };
    menus_.basketWithFolderMenu->needsUpdate = [this](MenuModel& m) { menuNeedsUpdate(m); };
    menus_.basketWithParentMenu->needsUpdate = [this](MenuModel& m) { menuNeedsUpdate(m); };
    menus_.windowMenu->needsUpdate = [this](MenuModel& m) { menuNeedsUpdate(m); };
    SetFileMenus(menus_.fileMenu.get(), menus_.basketWithFolderMenu.get(), menus_.basketWithParentMenu.get());
    // 10. Quick Look is always there on the system version we answer.
    SetIsQuickLookAvailable(true);
    // Comes before installMenuActions() so that the File menu handed over there already holds the
    // item.
    insertQuickLookItem();
    // The items that act on the result window in front.
    QBZTResultWindowMenus::installMenuActions(menus_.fileMenu.get(), menus_.basketWithFolderMenu.get(),
                                              menus_.basketWithParentMenu.get(), menus_.viewMenu.get(),
                                              menus_.resultMenu.get(), menus_.labelMenu.get(), menus_.basketMenu.get());
    // 11.
    if (prefs_->boolForKey(QStringLiteral("Check for update"))) {
        updateTimer_ = new QTimer(this);
        // The timer repeats because checkForUpdate() returns early while the number of search
        // windows is not one; the first tick that passes that test ends the timer.
        updateTimer_->setInterval(500);
        connect(updateTimer_, &QTimer::timeout, this, [this] { checkForUpdate(false); });
        updateTimer_->start();
    }
    // 12.
    customizeMenus();
    return true;
}

// Keeps one mark in the menu, like a radio group: all marks are cleared, then the item with onTag
// gets its own. A tag that no item has leaves the menu unmarked.
void QBFerrowApp::setMenuState(MenuModel& menu, int onTag)
{
    for (const MenuItemPtr& item : menu.items())
        item->checked = false;
    if (MenuItemPtr item = menu.itemWithTag(onTag))
        item->checked = true;
}

void QBFerrowApp::insertQuickLookItem()
{
    const int at = menus_.fileMenu->indexOfItemWithTag(-5);
    auto item = std::make_shared<MenuItem>();
    item->title = tr_(QStringLiteral("Quick Look"));
    item->action = QStringLiteral("quickLookAction:");
    item->keyEquivalent = QStringLiteral("y");
    item->tag = -6;
    item->toolTip = tr_(QStringLiteral("Quick_Look_Descr"));
    // Goes right after the item with tag -5, or at the end if there is none. In the menu as
    // buildFileMenu() makes it, tag -5 is at index 7, so this lands at 8, before the burn items.
    menus_.fileMenu->insertItem(item, at < 0 ? menus_.fileMenu->count() : at + 1);
}

void QBFerrowApp::tellAboutUnreadablePreferences()
{
    QBZTCFPreferences& store = prefs_->cfPreferences();
    if (!store.keepUnreadableFileNow())
        return;
    const QString kept = displayFileName(store.keptCorruptFile());
    // The name is captured by value because the lambda runs after this method has returned.
    // Passing this as context drops the alert if the application object is destroyed first.
    QTimer::singleShot(0, this, [kept] {
        QBZTErrorDelegate::sharedControl().showInformationalPanelForWindow(
            nullptr, QStringLiteral("Preferences_Unreadable"), QStringLiteral("Preferences_Unreadable_Mess"), {kept});
    });
}

// Baskets.

void QBFerrowApp::removeLocationBasketsIfAny()
{
    if (!prefs_)
        return;
    QVariantMap baskets = prefs_->dictionaryForKey(QStringLiteral("Baskets"));
    // The keys are a separate copy, so removing from the map does not disturb the loop.
    const QStringList keys = baskets.keys();
    for (qsizetype i = keys.size() - 1; i >= 0; --i) {
        const QVariant v = baskets.value(keys.at(i));
        if (v.typeId() != QMetaType::QVariantMap)
            continue;
        // A record without a type reads as 0 and is kept, as are values that are not maps at all.
        if (qint16(v.toMap().value(QStringLiteral("Basket type")).toLongLong()) == 5)
            baskets.remove(keys.at(i));
    }
    prefs_->setObject(baskets, QStringLiteral("Baskets"));
    prefs_->saveDefaults();
}

void QBFerrowApp::deleteAllLocationBaskets()
{
    if (!prefs_)
        return;
    QVariantMap baskets = prefs_->dictionaryForKey(QStringLiteral("Baskets"));
    // Each recorded id removes at most one record, and an id that matches nothing is passed over.
    // A record without "Basket id" is skipped explicitly, since its missing value would read as 0
    // and match an id of 0.
    for (qint64 id : LocationBasketIds()) {
        for (auto it = baskets.begin(); it != baskets.end(); ++it) {
            if (it.value().typeId() != QMetaType::QVariantMap)
                continue;
            const QVariantMap record = it.value().toMap();
            if (!record.contains(QStringLiteral("Basket id")) || record.value(QStringLiteral("Basket id")).toLongLong() != id)
                continue;
            // The record goes by the key it is stored under (its criteria's
            // "basketName" in a sound record); a "basketName" naming another
            // basket never removes that one.
            baskets.erase(it);
            // The iterator is invalid after the erase, so the inner loop has to end here.
            break;
        }
    }
    prefs_->setObject(baskets, QStringLiteral("Baskets"));
    prefs_->saveDefaults();
}

// Update check timing.

double QBFerrowApp::endOfCurrentMonth()
{
    const QDate today = QDate::currentDate();
    const QDate last(today.year(), today.month(), today.daysInMonth());
    const QDateTime end(last, QTime(23, 59, 59));
    // The month ends in local time while the reference is UTC; secsTo() takes account of both.
    // With a UTC local zone, January 2001 gives 31 * 86400 - 1 = 2678399.
    const QDateTime ref(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);
    return double(ref.secsTo(end));
}

void QBFerrowApp::setUpdateChecker(UpdateChecker checker) { checker_ = std::move(checker); }

bool QBFerrowApp::updateTimerActive() const { return updateTimer_ && updateTimer_->isActive(); }

void QBFerrowApp::checkForUpdate(bool forced)
{
    // Returning before the timer is stopped lets the next tick try again. A forced call does not
    // wait for the window count.
    if (!forced && SearchWindowCount() != 1)
        return;
    if (updateTimer_) {
        updateTimer_->stop();
        // This method can be running inside the timer's own timeout signal, so the timer must not
        // be deleted on the spot.
        updateTimer_->deleteLater();
        updateTimer_ = nullptr;
    }
    if (!prefs_)
        return;
    const double now = checker_.currDateToCheckUpdate ? checker_.currDateToCheckUpdate() : endOfCurrentMonth();
    const double last = prefs_->floatForKey(QStringLiteral("Last Checked Date"));
    // 604800 seconds are seven days. With the default date, the end of the month, the difference
    // stays about 0 within a month and jumps by at least 28 days in the next, so a check starts
    // once a month. With no stored date, last is 0 and any present-day value passes.
    if (now - last >= 604800.0) {
        if (checker_.startCheckUpdate)
            checker_.startCheckUpdate();
        prefs_->setObject(float(now), QStringLiteral("Last Checked Date"));
        prefs_->saveDefaults();
    } else if (last == 0.0) {
        prefs_->setObject(float(now), QStringLiteral("Last Checked Date"));
        prefs_->saveDefaults();
    }
}

// The shared preview window.

namespace {
bool isOpenResultWindow(const QBFerrowApp::Hooks& hooks, QObject* controller)
{
    if (!controller || !AsResultWindow(controller))
        return false;
    // Without the hook there is no list to compare with, and the controller counts as open.
    return !hooks.resultWindows || hooks.resultWindows().contains(controller);
}
} // namespace

void QBFerrowApp::quickLookWindowWillClose()
{
    QObject* target = nullptr;
    QObject* key = KeyWindowController();
    // A result window that is key takes precedence; the last served window is the fallback, and
    // only while it is still open.
    if (AsResultWindow(key))
        target = key;
    else if (isOpenResultWindow(hooks_, LastServedWindow()))
        target = LastServedWindow();
    if (ResultWindowMenus* result = AsResultWindow(target))
        if (result->hasDrawer())
            result->drawerWindowWillClose();
}

void QBFerrowApp::quickLookWindowDidResignKey(QObject* newKey)
{
    if (!QuickLookIsActive())
        return;
    const bool visible = hooks_.quickLookPanelIsVisible && hooks_.quickLookPanelIsVisible();
    if (visible) {
        if (hooks_.resultWindows)
            for (QObject* w : hooks_.resultWindows())
                if (ResultWindowMenus* result = AsResultWindow(w))
                    result->drawerSetLastKeyWindowWasQuickLook(false);
        // Must come before the last served window is cleared below, as that is how the drawer is
        // found.
        if (ResultWindowMenus* served = AsResultWindow(LastServedWindow()))
            served->drawerSetIndexOfCurrentURL();
        SetLastServedWindow(nullptr);
        if (!AsResultWindow(newKey)) {
            // Set before the panel is closed, so code that the closing triggers already sees the
            // preview as asleep.
            SetQuickLookIsAsleep(true);
            if (hooks_.closeQuickLookPanel)
                hooks_.closeQuickLookPanel();
        }
        return;
    }
    // The panel is gone, so only the window becoming key has its flag reset, not all result
    // windows as above.
    if (ResultWindowMenus* result = AsResultWindow(newKey))
        result->drawerSetLastKeyWindowWasQuickLook(false);
}

// Termination.

bool QBFerrowApp::applicationShouldTerminate()
{
    SetApplicationTerminatedNow(true);
    return true;
}

void QBFerrowApp::applicationWillTerminate()
{
    if (willTerminateDone_)
        return;
    // Set at the start so that a second call does not repeat the deletion and the join.
    willTerminateDone_ = true;
    if (HasLocationBasketIds())
        deleteAllLocationBaskets();
    // Has to be set before the join, or the wait would last until the jobs had done all their
    // items.
    SetAppWillTerminate(true);
    // Running jobs have seen the flags: they finish the item in hand.
    JoinJobThreads();
}

QString QBFerrowApp::currentVersion() const
{
    return QStringLiteral("%1").arg(QCoreApplication::applicationVersion());
}

} // namespace ferrow
