// The keys a person expects and the menus that carry commands, through the
// real windows: Return and the Search menu start a search, Escape and Ctrl+W
// close the panels, the toolbar's pull-downs offer only what can act, and the
// size scale's items show their units.
#include "JourneySupport.h"
#include "MenuWalk.h"

#include "app/QBZTLocationController.h"
#include "app/QBZTScanListCntrl.h"
#include "app/ui/QBZTScanListScroll.h"
#include "foundation/GlobalState.h"
#include "foundation/QBNumberUtilities.h"
#include "foundation/QBZTPreferences.h"
#include "foundation/QBZTQuickHelp.h"
#include "foundation/ui/QBOpenPanel.h"
#include "results/QBZTResultDrawer.h"
#include "results/ui/QBZTFoundListOutlineView.h"
#include "results/ui/QBZTResultDrawerView.h"
#include "results/ui/QBResultIKBrowser.h"
#include "results/ui/QBZTResultViews.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QAbstractItemView>
#include <QComboBox>
#include <QFileDialog>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QToolButton>

#include <functional>

using namespace ferrow;
using namespace ferrow::journey;
using ferrow::test::waitUntil;

namespace {

class MenuWalkKeysTest : public JourneyTest {
protected:
    // The menu-bar action at "Menu > Item" (or "Menu > Submenu > Item"), its
    // menus brought up to date as when they open.
    static QAction* menuAction(QMainWindow* w, const QStringList& path) { return menuBarAction(w->menuBar(), path); }
    static QWidget* visibleWindow(const QString& name)
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == name && w->isVisible())
                return w;
        return nullptr;
    }
    // A key pressed in the widget with the focus, as the keyboard sends it.
    static void press(QWidget* target, int key, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QTest::keyClick(target, Qt::Key(key), mods);
        QApplication::processEvents();
    }
    // The search window ready to search the small fixture.
    QBZTSearchPanel* readySearchWindow()
    {
        makeFixture(small);
        QBZTSearchPanel* p = openSearchWindow();
        [&] {
            ASSERT_TRUE(p);
            ASSERT_NO_FATAL_FAILURE(switchToAdvanced(p));
            ASSERT_NO_FATAL_FAILURE(tickSameContentOnly(p));
            ASSERT_NO_FATAL_FAILURE(chooseOnlyLocation(p, small.path()));
        }();
        return p;
    }
    // The result window of a search of the small fixture started with the
    // Search button, in front; null when none came.
    QBZTResultWindow* searchedResultWindow()
    {
        QBZTSearchPanel* p = readySearchWindow();
        if (!p)
            return nullptr;
        QBZTSearchWindow* w = searchWindowOf(p);
        activate(w);
        if (!waitUntil([&] { return w->searchButton()->isEnabled(); }))
            return nullptr;
        QBZTResultWindow* r = searchedBy(p, [&] { QTest::mouseClick(w->searchButton(), Qt::LeftButton); });
        if (r)
            activate(r);
        return r;
    }
    // Waits for the search `start` begins to end in a new result window.
    static QBZTResultWindow* searchedBy(QBZTSearchPanel* p, const std::function<void()>& start)
    {
        const int attention = p->attentionRequests();
        const qsizetype before = [&] {
            QMutexLocker lock(&p->accessLock());
            return p->resultWindows().size();
        }();
        start();
        if (!waitUntil([&] { return p->attentionRequests() > attention; }, 30000))
            return nullptr;
        QBZTResultWindow* r = newestShownResultWindow(p, before);
        if (r)
            resultIsLoaded(r);
        return r;
    }
};

} // namespace

// Return or Enter wherever the focus leaves it presses the Search button; the
// Search menu's Search item (Ctrl+Return) starts the same search.
TEST_F(MenuWalkKeysTest, ReturnAndTheSearchMenuItemStartTheSearch)
{
    QBZTSearchPanel* p = readySearchWindow();
    ASSERT_TRUE(p);
    QBZTSearchWindow* w = searchWindowOf(p);
    activate(w);
    ASSERT_TRUE(waitUntil([&] { return w->searchButton()->isEnabled(); }));

    auto* locations = w->findChild<QBZTScanListScroll*>();
    ASSERT_TRUE(locations);
    QWidget* field = nullptr;
    for (QCheckBox* e : w->findChildren<QCheckBox*>())
        if (!field && e->isVisible() && e->isEnabled())
            field = e;
    ASSERT_TRUE(field) << "no tick box in the criteria";

    const struct {
        const char* what;
        QWidget* focus;
        int key;
    } presses[] = {{"Return in the locations list", locations, Qt::Key_Return},
                   {"Enter on a tick box", field, Qt::Key_Enter},
                   {"Return on the window", w, Qt::Key_Return}};
    for (const auto& c : presses) {
        SCOPED_TRACE(c.what);
        activate(w);
        c.focus->setFocus();
        QBZTResultWindow* r = searchedBy(p, [&] { press(c.focus, c.key); });
        ASSERT_TRUE(r) << "the key started no search";
    }

    activate(w);
    QAction* search = menuAction(w, {QStringLiteral("Search"), QStringLiteral("Search")});
    ASSERT_TRUE(search) << "the Search menu has no Search item";
    EXPECT_EQ(search->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Return));
    ASSERT_TRUE(search->isEnabled());
    QBZTResultWindow* r = searchedBy(p, [&] { search->trigger(); });
    ASSERT_TRUE(r) << "the menu item started no search";
}

// Escape closes a panel (as its cancel would), Ctrl+W closes it as a window.
TEST_F(MenuWalkKeysTest, EscapeAndCtrlWCloseAboutPreferencesGettingStartedAndQuickLook)
{
    QBZTSearchPanel* p = readySearchWindow();
    ASSERT_TRUE(p);
    QBZTSearchWindow* w = searchWindowOf(p);
    activate(w);
    ASSERT_TRUE(waitUntil([&] { return w->searchButton()->isEnabled(); }));
    QBZTResultWindow* r = searchedBy(p, [&] { QTest::mouseClick(w->searchButton(), Qt::LeftButton); });
    ASSERT_TRUE(r);

    QBZTQuickHelp* help = QBZTQuickHelp::sharedControl();
    ASSERT_TRUE(help);
    const struct {
        const char* name;
        std::function<void()> open;
    } panels[] = {
        {"aboutPanel",
         [&] {
             activate(w);
             QAction* about = menuAction(w, {QStringLiteral("Karvel Plus"), QStringLiteral("About Karvel Plus")});
             ASSERT_TRUE(about);
             about->trigger();
         }},
        {"preferencesPanel",
         [&] {
             activate(w);
             QAction* prefs = menuAction(w, {QStringLiteral("Karvel Plus"), QStringLiteral("Preferences…")});
             ASSERT_TRUE(prefs);
             prefs->trigger();
         }},
        {"getStartedPanel",
         [&] {
             GetGlobalPrefs()->setObject(true, QStringLiteral("Open Getting Started Panel"));
             help->showStandardGettingStartedPanel();
         }},
        {"quickLookWindow",
         [&] {
             activate(r);
             ASSERT_NO_FATAL_FAILURE(selectRows(r, {0}));
             QAction* look = nullptr;
             for (QAction* top : r->menuBar()->actions())
                 if (QMenu* m = top->menu(); m && plainText(m->title()) == QLatin1String("File")) {
                     emit m->aboutToShow();
                     for (QAction* a : m->actions())
                         if (plainText(a->text()).startsWith(QLatin1String("Quick Look")))
                             look = a;
                 }
             ASSERT_TRUE(look && look->isEnabled());
             look->trigger();
         }},
    };
    for (const auto& panel : panels)
        for (const auto& [keyName, key, mods] :
             {std::tuple{"Escape", Qt::Key_Escape, Qt::NoModifier}, std::tuple{"Ctrl+W", Qt::Key_W, Qt::ControlModifier}}) {
            SCOPED_TRACE(std::string(panel.name) + " " + keyName);
            ASSERT_NO_FATAL_FAILURE(panel.open());
            QWidget* shown = nullptr;
            ASSERT_TRUE(waitUntil([&] { return (shown = visibleWindow(QString::fromLatin1(panel.name))) != nullptr; }));
            activate(shown);
            QWidget* target = QApplication::focusWidget();
            if (!target || target->window() != shown)
                target = shown;
            press(target, key, mods);
            EXPECT_TRUE(waitUntil([&] { return !visibleWindow(QString::fromLatin1(panel.name)); }, 2000))
                << "the panel stayed open";
        }
    // Quick Look closed by its key is off in the drawer too.
    EXPECT_FALSE(r->resultDrawer() && r->resultDrawer()->quickLookShown());
}

// The toolbar's Move and Trash pull-downs: "Selected items..." needs a
// selection; "Content of selected basket..." a shown basket with items.
TEST_F(MenuWalkKeysTest, TheToolbarPullDownsOfferOnlyWhatCanAct)
{
    QBZTResultWindow* r = searchedResultWindow();
    ASSERT_TRUE(r);
    ASSERT_GT(r->panel().resultList()->model()->rowCount(), 0);

    const auto entries = [&](const char* button) {
        QMap<QString, bool> out;
        auto* b = r->findChild<QToolButton*>(QString::fromLatin1(button));
        EXPECT_TRUE(b && b->menu()) << button;
        if (!b || !b->menu())
            return out;
        emit b->menu()->aboutToShow();
        for (QAction* a : b->menu()->actions())
            if (!a->isSeparator())
                out.insert(plainText(a->text()), a->isEnabled());
        return out;
    };
    const QString selected = QString::fromUtf8("Selected items…");
    const QString basket = QString::fromUtf8("Content of selected basket…");
    const struct {
        const char* what;
        QList<int> rows;
        bool selectedOn;
    } states[] = {{"nothing selected", {}, false}, {"one row selected", {0}, true}};
    for (const auto& s : states)
        for (const char* button : {"toolbarItem6", "toolbarItem7"}) {
            SCOPED_TRACE(std::string(s.what) + " " + button);
            ASSERT_NO_FATAL_FAILURE(selectRows(r, s.rows));
            const QMap<QString, bool> e = entries(button);
            ASSERT_TRUE(e.contains(selected) && e.contains(basket)) << QStringList(e.keys()).join('|').toStdString();
            EXPECT_EQ(e.value(selected), s.selectedOn);
            EXPECT_TRUE(e.value(basket));
        }

    // With nothing selected, the trash entry chosen anyway opens no sheet.
    ASSERT_NO_FATAL_FAILURE(selectRows(r, {}));
    auto* trash = r->findChild<QToolButton*>(QStringLiteral("toolbarItem7"));
    ASSERT_TRUE(trash && trash->menu());
    for (QAction* a : trash->menu()->actions())
        if (plainText(a->text()) == selected)
            emit a->triggered();
    QApplication::processEvents();
    for (QWidget* top : QApplication::topLevelWidgets())
        EXPECT_FALSE(top->isVisible() && top->isWindow() && top->parentWidget() == r && top != r)
            << "a sheet opened: " << top->objectName().toStdString();
}

// View > Size Scale lists its units in order, and each item shows its unit:
// "GB" stores 5 and shows sizes up to gigabytes.
TEST_F(MenuWalkKeysTest, EachSizeScaleItemShowsItsUnit)
{
    QBZTResultWindow* r = searchedResultWindow();
    ASSERT_TRUE(r);

    QAction* scale = menuAction(r, {QStringLiteral("View"), QStringLiteral("Size Scale")});
    ASSERT_TRUE(scale && scale->menu());
    emit scale->menu()->aboutToShow();
    QStringList titles;
    for (QAction* a : scale->menu()->actions())
        if (!a->isSeparator())
            titles << plainText(a->text());
    EXPECT_EQ(titles.join('|').toStdString(), "Bytes|KB|MB|GB|Automatic");

    const quint64 fiveTB = 5ull * 1000 * 1000 * 1000 * 1000;
    const struct {
        const char* item;
        int stored;
        const char* shown;
    } items[] = {{"Bytes", 1, "5,000,000,000,000 bytes"},
                 {"KB", 2, "5,000,000,000.00 KB"},
                 {"MB", 3, "5,000,000.00 MB"},
                 {"GB", 5, "5,000.00 GB"},
                 {"Automatic", 4, "5.00 TB"}};
    for (const auto& c : items) {
        SCOPED_TRACE(c.item);
        activate(r);
        QAction* a = menuAction(r, {QStringLiteral("View"), QStringLiteral("Size Scale"), QString::fromLatin1(c.item)});
        ASSERT_TRUE(a && a->isEnabled());
        a->trigger();
        EXPECT_EQ(GetGlobalPrefs()->objectForKey(QStringLiteral("Size Scale")).toInt(), c.stored);
        EXPECT_EQ(QBNumberUtilities::sharedControl().sizeToFormatString(fiveTB).toStdString(), c.shown);
        // The chosen item is the one ticked.
        a = menuAction(r, {QStringLiteral("View"), QStringLiteral("Size Scale"), QString::fromLatin1(c.item)});
        ASSERT_TRUE(a);
        EXPECT_TRUE(a->isChecked());
    }
}

// The menus show their items' tool tips: a list to scan tells its folders.
TEST_F(MenuWalkKeysTest, MenuItemsShowTheirToolTips)
{
    QBZTSearchPanel* p = readySearchWindow();
    ASSERT_TRUE(p);
    QBZTSearchWindow* w = searchWindowOf(p);
    GetGlobalPrefs()->setObject(QVariantList{QVariantMap{{QStringLiteral("path"), small.path()}}},
                                QStringLiteral("Last List to Scan Used"));
    activate(w);
    for (QAction* top : w->menuBar()->actions())
        if (QMenu* m = top->menu())
            EXPECT_TRUE(m->toolTipsVisible()) << plainText(m->title()).toStdString();
    QAction* lists = menuAction(w, {QStringLiteral("Search"), QStringLiteral("Lists to Scan")});
    ASSERT_TRUE(lists && lists->menu());
    EXPECT_TRUE(lists->menu()->toolTipsVisible());
    QAction* last = menuAction(w, {QStringLiteral("Search"), QStringLiteral("Lists to Scan"), QStringLiteral("Last List Used")});
    ASSERT_TRUE(last);
    EXPECT_TRUE(last->toolTip().contains(small.path())) << last->toolTip().toStdString();
}

// A location row is selected by a click on it (not only on its icon): the
// remove segment turns on and Delete removes the row. A folder added to a
// list longer than its view is scrolled into view.
TEST_F(MenuWalkKeysTest, AClickSelectsALocationRowDeleteRemovesItAndAnAddedRowComesIntoView)
{
    QBZTSearchPanel* p = readySearchWindow();
    ASSERT_TRUE(p);
    QBZTSearchWindow* w = searchWindowOf(p);
    activate(w);
    QBZTScanListCntrl* list = p->scanList();
    auto* scroll = w->findChild<QBZTScanListScroll*>();
    ASSERT_TRUE(list && scroll);
    auto* remove = w->findChild<QAbstractButton*>(QStringLiteral("locationsSeg1"));
    ASSERT_TRUE(remove);

    // Enough folders for the list to scroll; the last one added is in view.
    QStringList folders;
    for (int i = 0; i < 12; ++i) {
        const QString f = small.path() + QStringLiteral("/more%1").arg(i);
        ASSERT_TRUE(QDir().mkpath(f));
        folders << f;
        ASSERT_TRUE(list->addChosenLocation(f));
        list->waitUntilAnimationIsTerminated();
    }
    QApplication::processEvents();
    ASSERT_GT(scroll->widget()->height(), scroll->viewport()->height()) << "the list does not scroll";
    const auto widgetOf = [&](const QString& path) -> QBZTScanLocationWidget* {
        for (QBZTLocationController* row : list->folderRows())
            if (QDir(row->path()) == QDir(path))
                return scroll->widgetForRow(row);
        return nullptr;
    };
    const auto inView = [&](QWidget* row) {
        const QRect shown(scroll->widget()->mapFrom(scroll->viewport(), QPoint(0, 0)), scroll->viewport()->size());
        return row && shown.contains(row->geometry());
    };
    QBZTScanLocationWidget* last = widgetOf(folders.last());
    ASSERT_TRUE(last);
    EXPECT_TRUE(waitUntil([&] { return inView(last); }, 3000)) << "the added row is out of view";

    // A click on the row, away from its icon and its controls.
    list->uncheckAll(nullptr, true);
    EXPECT_FALSE(remove->isEnabled());
    // A spot of the row itself, away from its icon and controls.
    QPoint away(-1, -1);
    for (int y = 2; y < last->height() && away.x() < 0; y += 3)
        for (int x = last->width() - 3; x > 40 && away.x() < 0; x -= 3)
            if (!last->childAt(QPoint(x, y)) && !last->row()->locImageFrame().contains(QPoint(x, y)))
                away = QPoint(x, y);
    ASSERT_GE(away.x(), 0) << "the row has no spot of its own";
    QTest::mouseClick(last, Qt::LeftButton, {}, away);
    QApplication::processEvents();
    EXPECT_TRUE(last->row()->isSelected());
    EXPECT_TRUE(waitUntil([&] { return remove->isEnabled(); }, 2000)) << "the remove segment stays off";

    // Delete, where the keyboard now is.
    QWidget* focus = QApplication::focusWidget();
    ASSERT_TRUE(focus && focus->window() == w);
    press(focus, Qt::Key_Delete);
    list->waitUntilAnimationIsTerminated();
    EXPECT_TRUE(waitUntil([&] { return widgetOf(folders.last()) == nullptr; }, 3000)) << "Delete removed nothing";
    EXPECT_TRUE(widgetOf(folders.first())) << "another row went too";
}

// The Result menu's flag entry reads "Flag/Unflag" while the list shows a
// Flag column, and "Check/Uncheck" while the image browser is shown.
TEST_F(MenuWalkKeysTest, TheFlagEntryIsTitledAfterWhatTheWindowShows)
{
    QBZTResultWindow* r = searchedResultWindow();
    ASSERT_TRUE(r);
    QBZTResultList* list = r->panel().resultList();
    const auto flagTitles = [&] {
        QStringList out;
        QAction* result = menuAction(r, {QStringLiteral("Result")});
        for (QAction* a : result && result->menu() ? result->menu()->actions() : QList<QAction*>{})
            if (const QString t = plainText(a->text());
                t == QLatin1String("Flag/Unflag") || t == QLatin1String("Check/Uncheck") || t.contains("lag Selected"))
                out << t;
        return out.join('|').toStdString();
    };
    EXPECT_EQ(flagTitles(), list->flagColumnIsInstalled() ? "Flag/Unflag" : "Check/Uncheck");

    auto* views = r->findChild<QBZTResultViews*>();
    ASSERT_TRUE(views);
    views->switchViewAction(2);
    ASSERT_TRUE(waitUntil([&] { return views->showsBrowser() && !views->viewSwitch().isSwitchingView(); }, 3000));
    EXPECT_EQ(flagTitles(), "Check/Uncheck");
    views->switchViewAction(1);
    ASSERT_TRUE(waitUntil([&] { return !views->showsBrowser() && !views->viewSwitch().isSwitchingView(); }, 3000));
    EXPECT_EQ(flagTitles(), list->flagColumnIsInstalled() ? "Flag/Unflag" : "Check/Uncheck");
}

// With no program to show a manual (the desktop's opener fails), Help > User
// Manual and the Getting Started panel's Open say so, naming the file.
TEST_F(MenuWalkKeysTest, AManualNoProgramCanShowIsReportedWithItsPath)
{
    ferrow::test::TempTree stubs;
    QFile launcher(stubs.path() + QStringLiteral("/xdg-open"));
    ASSERT_TRUE(launcher.open(QIODevice::WriteOnly));
    launcher.write("#!/bin/sh\necho 'xdg-open: no method available for opening' >&2\nexit 3\n");
    launcher.close();
    launcher.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QByteArray savedPath = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(stubs.path()) + ':' + savedPath);

    QBZTSearchPanel* p = openSearchWindow();
    ASSERT_TRUE(p);
    QBZTSearchWindow* w = searchWindowOf(p);
    activate(w);
    QAction* manual = nullptr;
    for (QAction* top : w->menuBar()->actions())
        if (QMenu* m = top->menu(); m && plainText(m->title()) == QLatin1String("Help")) {
            emit m->aboutToShow();
            for (QAction* a : m->actions())
                if (plainText(a->text()).endsWith(QLatin1String("User Manual")))
                    manual = a;
        }
    ASSERT_TRUE(manual && manual->isEnabled());
    alerts.clear();
    manual->trigger();
    EXPECT_TRUE(waitUntil([&] { return !alerts.isEmpty(); }, 5000)) << "nothing was said";
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_TRUE(alerts[0].contains(QStringLiteral("No program could show")) && alerts[0].contains(QStringLiteral(".html")))
        << alerts[0].toStdString();

    // The Getting Started panel's Open, with the manual chosen.
    alerts.clear();
    GetGlobalPrefs()->setObject(true, QStringLiteral("Open Getting Started Panel"));
    QBZTQuickHelp::sharedControl()->showStandardGettingStartedPanel();
    QWidget* panel = visibleWindow(QStringLiteral("getStartedPanel"));
    ASSERT_TRUE(panel);
    auto* popup = panel->findChild<QComboBox*>(QStringLiteral("helpPopup"));
    auto* open = panel->findChild<QPushButton*>(QStringLiteral("helpBtn"));
    ASSERT_TRUE(popup && open);
    popup->setCurrentIndex(popup->findData(2));
    open->click();
    EXPECT_TRUE(waitUntil([&] { return !alerts.isEmpty(); }, 5000)) << "the panel's Open said nothing";
    qputenv("PATH", savedPath);
}

// A result window whose search window has closed is still listed in the
// Window menu and comes to the front from it.
TEST_F(MenuWalkKeysTest, TheWindowMenuListsAResultWindowThatOutlivedItsSearchWindow)
{
    QBZTSearchPanel* p = readySearchWindow();
    ASSERT_TRUE(p);
    QPointer<QBZTSearchWindow> w = searchWindowOf(p);
    activate(w);
    ASSERT_TRUE(waitUntil([&] { return w->searchButton()->isEnabled(); }));
    QPointer<QBZTResultWindow> r = searchedBy(p, [&] { QTest::mouseClick(w->searchButton(), Qt::LeftButton); });
    ASSERT_TRUE(r);
    activate(w);
    QAction* closeSearch = menuAction(w, {QStringLiteral("File"), QStringLiteral("Close Window")});
    ASSERT_TRUE(closeSearch);
    closeSearch->trigger();
    ASSERT_TRUE(waitUntil([&] { return !w; })) << "the search window stayed";
    ASSERT_TRUE(r);

    activate(r);
    r->showMinimized();
    ASSERT_TRUE(waitUntil([&] { return r->isMinimized(); }));
    QAction* item = menuAction(r, {QStringLiteral("Window"), plainText(r->windowTitle())});
    ASSERT_TRUE(item) << "the Window menu does not list " << r->windowTitle().toStdString();
    ASSERT_TRUE(item->isEnabled());
    item->trigger();
    EXPECT_TRUE(waitUntil([&] { return r && !r->isMinimized() && r->isVisible(); }));
}

// Search > Add Locations… asks with the panel the list's own "Add Folder…"
// uses: several folders at once, and smart folders.
TEST_F(MenuWalkKeysTest, AddLocationsAsksForSeveralFoldersAndSmartFolders)
{
    QBZTSearchPanel* p = readySearchWindow();
    ASSERT_TRUE(p);
    QBZTSearchWindow* w = searchWindowOf(p);
    activate(w);
    QAction* add = menuAction(w, {QStringLiteral("Search"), QString::fromUtf8("Add Locations\u2026")});
    ASSERT_TRUE(add && add->isEnabled());
    add->trigger();
    QBOpenPanel* panel = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* o = qobject_cast<QBOpenPanel*>(top); o && o->isVisible())
                panel = o;
        return panel != nullptr;
    }, 3000)) << "no folder panel";
    bool several = false;
    for (QAbstractItemView* view : panel->findChildren<QAbstractItemView*>(QStringLiteral("listView")))
        several = several || view->selectionMode() == QAbstractItemView::ExtendedSelection;
    EXPECT_TRUE(several) << "one folder at a time";
    EXPECT_TRUE(panel->nameFilters().join(' ').contains(QStringLiteral("*.savedSearch")))
        << "no smart folders: " << panel->nameFilters().join(' ').toStdString();
    panel->reject();
}

// A dialog is titled with its command's name, without the menu's "…".
TEST_F(MenuWalkKeysTest, DialogsAreTitledWithoutTheMenusEllipsis)
{
    QBZTSearchPanel* p = readySearchWindow();
    ASSERT_TRUE(p);
    QBZTSearchWindow* w = searchWindowOf(p);
    for (const QStringList& path : {QStringList{QStringLiteral("Search"), QString::fromUtf8("Import Criteria\u2026")},
                                    QStringList{QStringLiteral("File"), QString::fromUtf8("Open Saved Result\u2026")}}) {
        SCOPED_TRACE(path.join(" > ").toStdString());
        activate(w);
        QAction* item = menuAction(w, path);
        ASSERT_TRUE(item && item->isEnabled());
        QString title;
        QTimer::singleShot(0, [&] {
            waitUntil([&] {
                for (QWidget* top : QApplication::topLevelWidgets())
                    if (auto* d = qobject_cast<QFileDialog*>(top); d && d->isVisible()) {
                        title = d->windowTitle();
                        d->reject();
                        return true;
                    }
                return false;
            }, 3000);
        });
        item->trigger();
        waitUntil([&] { return !title.isEmpty(); }, 3000);
        EXPECT_EQ(title.toStdString(), plainText(path.last()).chopped(1).toStdString());
    }
}

// Return in the toolbar's search field with the thumbnails shown: the match
// is selected in the browser, which takes the keyboard.
TEST_F(MenuWalkKeysTest, ReturnInTheSearchFieldWithTheThumbnailsShownGoesToTheBrowser)
{
    QBZTResultWindow* r = searchedResultWindow();
    ASSERT_TRUE(r);
    auto* views = r->findChild<QBZTResultViews*>();
    ASSERT_TRUE(views && views->browser());
    views->switchViewAction(2);
    ASSERT_TRUE(waitUntil([&] { return views->showsBrowser() && !views->viewSwitch().isSwitchingView(); }, 3000));
    QBZTResultList* list = r->panel().resultList();
    ASSERT_GT(list->model()->rowCount(), 1);
    const int row = list->model()->rowCount() - 1;
    const QString name = list->itemAtRow(row)->name();
    auto* field = r->findChild<QLineEdit*>(QStringLiteral("toolbarSearchField"));
    ASSERT_TRUE(field);
    field->setFocus();
    field->setText(name);
    press(field, Qt::Key_Return);
    EXPECT_GE(list->selectionCount(), 1);
    EXPECT_TRUE(views->browser()->hasFocus() || QApplication::focusWidget() == views->browser())
        << "the keyboard is with " << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "nothing");
    EXPECT_TRUE(views->browser()->selectionModel()->isRowSelected(views->browser()->currentIndex().row(), {}));
}
