// The menu walk: a search window and a result window with real content (a
// small search over a temporary tree), then every item of the menu bar and of
// the windows' context menus, chosen one by one. An item that opens a window,
// sheet, panel or alert must show it and let it close again; an enabled item
// must do something a person can see; a menu item without an action is a
// hole; and nothing may log a Qt warning on the way.
#include "JourneySupport.h"
#include "MenuWalk.h"

#include "app/MenuModel.h"
#include "app/QBFerrowApp.h"
#include "app/QBZTPreferencesPanel.h"
#include "app/StrategyWizardHost.h"
#include "foundation/ViewState.h"
#include "app/ui/QBZTScanListScroll.h"
#include "baskets/QBZTBasketControllers.h"
#include "baskets/ui/QBZTBasketColumnView.h"
#include "platform/NotificationCenter.h"
#include "results/ui/QBZTFoundListOutlineView.h"
#include "results/ui/QBZTResultDrawerView.h"

#include <QContextMenuEvent>
#include <QDesktopServices>
#include <QItemSelectionModel>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QToolButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <iostream>

using namespace ferrow;
using namespace ferrow::journey;

namespace {

// The lists below name an item by its action ("terminate:") where it has one,
// else by its path as shown ("Result list (context) > Open").
bool listed(const QMap<QString, QString>& list, const QString& path, const QString& action)
{
    return (!action.isEmpty() && list.contains(action)) || list.contains(path);
}
QString reasonIn(const QMap<QString, QString>& list, const QString& path, const QString& action)
{
    return !action.isEmpty() && list.contains(action) ? list.value(action) : list.value(path);
}

// Items that are allowed to show nothing when chosen, and why.
const QMap<QString, QString>& allowedToShowNothing()
{
    static const QMap<QString, QString> m{
        // The Window menu's item of the window whose menu bar is in use:
        // that window is in front already.
        {QStringLiteral("Window > Search"), QStringLiteral("brings to the front the window already in front")},
        // The panes shown from the start: choosing one brings it into view,
        // where it is already.
        {QStringLiteral("Criteria Panes > Common Attributes"), QStringLiteral("the pane is shown and in view already")},
        {QStringLiteral("Criteria Panes > Files and Packages"), QStringLiteral("the pane is shown and in view already")},
    };
    return m;
}

// Items whose whole purpose is a window, sheet or panel: a notification or a
// beep alone is not enough for them.
const QSet<QString>& mustShowAWindow()
{
    static const QSet<QString> s{
        QStringLiteral("orderFrontStandardAboutPanel:"), QStringLiteral("showPrefPanelAction:"),
        QStringLiteral("newDocument:"), QStringLiteral("openDocument:"), QStringLiteral("openSavedResult:"),
        QStringLiteral("saveResult:"), QStringLiteral("exportList:"), QStringLiteral("burnItems:"),
        QStringLiteral("burnOptions:"), QStringLiteral("runPageLayout:"), QStringLiteral("columnsMenuItemAction:"),
        QStringLiteral("runToolbarCustomizationPalette:"), QStringLiteral("importCriteria:"),
        QStringLiteral("restorePersistentAction:"), QStringLiteral("showStrategyAction:"),
        QStringLiteral("systemLabelAction:"),
    };
    return s;
}

// Items the walk does not choose, and why.
const QMap<QString, QString>& notChosen()
{
    static const QMap<QString, QString> m{
        {QStringLiteral("terminate:"), QStringLiteral("ends the program under the test; the quitting tests cover it")},
        {QStringLiteral("performClose:"), QStringLiteral("chosen last, on the result window, by the walk itself")},
        {QStringLiteral("searchAction:"),
         QStringLiteral("opens a result window that the walk's searches would then have to close; the key tests choose it")},
    };
    return m;
}

// Items that do not work yet, with the reason; the walk reports each of them
// and fails on any other. When one starts to work the walk says so: take it
// off this list.
QMap<QString, QString> knownGaps()
{
    return {};
}

struct ItemReport {
    QString path;
    QString action;
    bool submenu = false;
    bool enabled = false;
    bool hasAction = true;
    Outcome outcome;
    QStringList warnings;
    bool chosen = false;
};

class MenuWalkTest : public JourneyTest {
protected:
    void SetUp() override
    {
        StartLogCapture();
        // The desktop's launcher is a stand-in that notes what it was asked
        // to open: the walk starts no other program.
        ASSERT_TRUE(stubs.isValid());
        QFile launcher(stubs.filePath(QStringLiteral("xdg-open")));
        ASSERT_TRUE(launcher.open(QIODevice::WriteOnly));
        launcher.write("#!/bin/sh\necho \"$(basename \"$0\") $*\" >> \"" + stubs.filePath(QStringLiteral("launched.log")).toUtf8() + "\"\n");
        launcher.close();
        launcher.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        savedPath = qgetenv("PATH");
        qputenv("PATH", QFile::encodeName(stubs.path()) + ':' + savedPath);
        JourneyTest::SetUp();
        // The walk answers every alert itself (Cancel, never the default).
        alertWatcher->stop();
        walker = std::make_unique<MenuWalker>();
        walker->launchLog = stubs.filePath(QStringLiteral("launched.log"));
        // Enabled while any mounted volume's Trash holds a restore record,
        // which other programs on the machine add and remove.
        walker->volatileItems << QStringLiteral("Restore Trashed Items…");
        MenuWalker* w = walker.get();
        for (NotificationCenter* c : {&NotificationCenter::distributed(), &NotificationCenter::local()})
            c->setPostHook([w](const Notification& n) {
                if (!idleNames().contains(n.name))
                    w->noteNotification(n.name);
            });
        for (const char* scheme : {"file", "http", "https", "mailto", "help"})
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), w, "openLink");
    }

    void TearDown() override
    {
        for (const char* scheme : {"file", "http", "https", "mailto", "help"})
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
        for (NotificationCenter* c : {&NotificationCenter::distributed(), &NotificationCenter::local()})
            c->setPostHook(nullptr);
        walker.reset();
        JourneyTest::TearDown();
        StopLogCapture();
        qputenv("PATH", savedPath);
    }

    // Notifications the program posts on its own while nobody does anything
    // (timers polling the panes): they say nothing about a menu item.
    static QSet<QString>& idleNames()
    {
        static QSet<QString> names;
        return names;
    }

    // The leaf items of a menu, with the model item each one mirrors.
    void collect(QMenu* menu, MenuModel* model, const QString& prefix, QList<ItemReport>& out)
    {
        emit menu->aboutToShow();
        const QList<QAction*> actions = menu->actions();
        for (int i = 0; i < actions.size(); ++i) {
            QAction* a = actions.at(i);
            if (a->isSeparator())
                continue;
            const QString path = prefix + QStringLiteral(" > ") + plainText(a->text());
            // The model item this action mirrors: the same title.
            MenuItemPtr item;
            if (model)
                for (const MenuItemPtr& candidate : model->items())
                    if (!candidate->separator && plainText(candidate->title) == plainText(a->text()))
                        item = candidate;
            if (a->menu()) {
                collect(a->menu(), item && item->submenu ? item->submenu.get() : nullptr, path, out);
                continue;
            }
            ItemReport r;
            r.path = path;
            r.enabled = a->isEnabled();
            r.hasAction = !item || item->handler != nullptr;
            r.action = item ? item->action : QString();
            out.append(r);
        }
    }

    // The action of a menu-bar item, found again by its path (the menus are
    // rebuilt each time they open).
    static QAction* findAction(QMenuBar* bar, const QString& path)
    {
        const QStringList parts = path.split(QStringLiteral(" > "));
        QList<QAction*> level = bar->actions();
        QAction* found = nullptr;
        for (int depth = 0; depth < parts.size(); ++depth) {
            found = nullptr;
            for (QAction* a : level)
                if (!a->isSeparator() && plainText(a->text()) == parts.at(depth)) {
                    found = a;
                    break;
                }
            if (!found)
                return nullptr;
            if (depth + 1 < parts.size()) {
                if (!found->menu())
                    return nullptr;
                emit found->menu()->aboutToShow();
                level = found->menu()->actions();
            }
        }
        return found;
    }


    // Chooses one item and keeps what it did.
    void choose(ItemReport& r, const std::function<void()>& how)
    {
        chooseWith(r, [&] { return walker->run(how); });
    }
    void chooseWith(ItemReport& r, const std::function<Outcome()>& run)
    {
        // The update checker is beside the program, one folder up from the
        // test programs.
        if (auto* prefs = app_->findChild<QBZTPreferencesPanel*>())
            prefs->setUpdaterPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../ferrow-update"));
        const int warningsBefore = int(CapturedWarnings().size());
        r.outcome = run();
        r.chosen = true;
        const QStringList all = CapturedWarnings();
        r.warnings = all.mid(warningsBefore);
    }

    void walkMenuBar(QBZTSearchWindow* w, QList<ItemReport>& reports)
    {
        QMenuBar* bar = w->menuBar();
        ASSERT_TRUE(bar);
        const QList<std::shared_ptr<MenuModel>> models = app_->menus().bar();
        // The menus as they stand with the search window in front.
        activate(w);
        QList<ItemReport> items;
        const QList<QAction*> tops = bar->actions();
        for (int i = 0; i < tops.size(); ++i)
            if (QMenu* m = tops.at(i)->menu())
                collect(m, i < models.size() ? models.at(i).get() : nullptr, plainText(m->title()), items);
        for (ItemReport& r : items) {
            if (!r.enabled || listed(notChosen(), r.path, r.action)) {
                reports.append(r);
                continue;
            }
            activate(w);
            QAction* a = findAction(bar, r.path);
            if (!a || !a->isEnabled()) {
                // Its menu changed under an earlier item; still listed.
                r.enabled = a && a->isEnabled();
                reports.append(r);
                continue;
            }
            // Found again inside: looking at the menus rebuilds them.
            choose(r, [bar, path = r.path] {
                if (QAction* again = findAction(bar, path); again && again->isEnabled())
                    again->trigger();
            });
            reports.append(r);
            // The strategy wizard is closed with its Close button, as a person
            // leaves it, so the next items meet the criteria panes again.
            closeStrategyWizard();
            // Minimize and Zoom: the window comes back to its own size.
            for (QWidget* kept : {static_cast<QWidget*>(window.data()), static_cast<QWidget*>(result.data())})
                if (kept && (kept->isMinimized() || kept->isMaximized()))
                    kept->showNormal();
            if (!window || !result) {
                ADD_FAILURE() << "after " << r.path.toStdString() << " a walked window is gone";
                return;
            }
        }
    }

    void closeStrategyWizard()
    {
        if (!window || !window->controller()->isStrategyVisible())
            return;
        auto* close = window->findChild<QPushButton*>(QStringLiteral("closeStrategyBtn"));
        ASSERT_TRUE(close && close->isVisible());
        QTest::mouseClick(close, Qt::LeftButton);
        QBZTSearchPanel* p = window->controller();
        // Its slide ends before the next item is chosen.
        EXPECT_TRUE(ferrow::test::waitUntil([p] {
            return !p->isStrategyVisible() && (!p->strategyWizard() || p->strategyWizard()->view()->isHidden());
        }, 5000));
        p->waitUntilUpdateTerminated();
    }

    // The menus a result window serves, from its own menu bar while it is in
    // front: each item with two items selected, or one when two do not
    // enable it.
    void walkResultMenuBar(QBZTResultWindow* w, QList<ItemReport>& reports)
    {
        QMenuBar* bar = w->menuBar();
        ASSERT_TRUE(bar);
        const QStringList served{QStringLiteral("File"), QStringLiteral("View"), QStringLiteral("Result"),
                                 QStringLiteral("Label"), QStringLiteral("Basket")};
        const QList<std::shared_ptr<MenuModel>> models = app_->menus().bar();
        activate(w);
        selectTwoItems(w);
        QList<ItemReport> items;
        const QList<QAction*> tops = bar->actions();
        for (int i = 0; i < tops.size(); ++i)
            if (QMenu* m = tops.at(i)->menu(); m && served.contains(plainText(m->title())))
                collect(m, i < models.size() ? models.at(i).get() : nullptr, plainText(m->title()), items);
        for (ItemReport& r : items) {
            if (listed(notChosen(), r.path, r.action) || !result) {
                reports.append(r);
                continue;
            }
            activate(result);
            selectTwoItems(result);
            QAction* a = findAction(bar, r.path);
            if (!a || !a->isEnabled()) {
                selectOneItem(result);
                a = findAction(bar, r.path);
            }
            r.enabled = a && a->isEnabled();
            // Items a search window serves stay to its walk.
            if (!r.enabled || !r.hasAction) {
                reports.append(r);
                continue;
            }
            choose(r, [bar, path = r.path] {
                if (QAction* again = findAction(bar, path); again && again->isEnabled())
                    again->trigger();
            });
            r.path += QStringLiteral(" (result window in front)");
            reports.append(r);
            if (result && (result->isMinimized() || result->isMaximized()))
                result->showNormal();
            if (!window || !result) {
                ADD_FAILURE() << "after " << r.path.toStdString() << " a walked window is gone";
                return;
            }
        }
    }

    void walkPopup(const QString& name, const std::function<void()>& open, QList<ItemReport>& reports,
                   const std::function<void()>& prepare = {})
    {
        if (prepare)
            prepare();
        const QList<MenuWalker::PopupItem> items = walker->listPopup(open);
        if (items.isEmpty()) {
            ItemReport r;
            r.path = name + QStringLiteral(" > (no menu opened)");
            reports.append(r);
            ADD_FAILURE() << name.toStdString() << ": no context menu opened";
            return;
        }
        for (int i = 0; i < items.size(); ++i) {
            const MenuWalker::PopupItem& item = items.at(i);
            if (item.separator)
                continue;
            ItemReport r;
            r.path = name + QStringLiteral(" > ") + item.text;
            r.enabled = item.enabled;
            r.submenu = item.submenu;
            if (item.submenu || !item.enabled || listed(notChosen(), r.path, {})) {
                reports.append(r);
                continue;
            }
            if (prepare)
                prepare();
            chooseWith(r, [&] { return walker->choosePopupItem(open, i); });
            reports.append(r);
        }
    }

    // The first found item alone, the list with the focus.
    void selectOneItem(QBZTResultWindow* r)
    {
        ASSERT_NO_FATAL_FAILURE(showAllItems(r));
        auto* view = r->findChild<QBZTFoundListOutlineView*>();
        ASSERT_TRUE(view);
        view->setFocus();
        view->selectionModel()->clearSelection();
        view->selectionModel()->select(view->model()->index(0, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }

    // Two found items of the first group, selected as a person clicks them.
    void selectTwoItems(QBZTResultWindow* r)
    {
        ASSERT_NO_FATAL_FAILURE(showAllItems(r));
        auto* view = r->findChild<QBZTFoundListOutlineView*>();
        ASSERT_TRUE(view);
        QAbstractItemModel* model = view->model();
        ASSERT_GT(model->rowCount(), 1);
        view->setFocus();
        view->selectionModel()->clearSelection();
        for (int row = 0; row < 2; ++row)
            view->selectionModel()->select(model->index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }

    QTemporaryDir stubs;
    QByteArray savedPath;
    std::unique_ptr<MenuWalker> walker;
    QPointer<QBZTSearchWindow> window;
    QPointer<QBZTResultWindow> result;
};

void contextMenuOn(QWidget* w, QPoint at = QPoint(5, 5))
{
    QContextMenuEvent e(QContextMenuEvent::Mouse, at, w->mapToGlobal(at));
    QApplication::sendEvent(w, &e);
}

} // namespace

TEST_F(MenuWalkTest, EveryMenuItemOfTheSearchAndResultWindowsDoesWhatItSays)
{
    makeFixture(tree);
    const Listing before = listTree(tree.path());
    QBZTSearchPanel* p = openSearchWindow();
    ASSERT_TRUE(p);
    window = searchWindowOf(p);
    ASSERT_NO_FATAL_FAILURE(switchToAdvanced(p));
    ASSERT_NO_FATAL_FAILURE(tickSameContentOnly(p));
    ASSERT_NO_FATAL_FAILURE(chooseOnlyLocation(p, tree.path()));
    QBZTResultWindow* r = nullptr;
    ASSERT_NO_FATAL_FAILURE(r = pressSearchAndWaitForResults(p));
    ASSERT_TRUE(r);
    result = r;
    walker->keepOpen(window);
    walker->keepOpen(r);
    ASSERT_NO_FATAL_FAILURE(selectTwoItems(r));
    activate(r);

    // What the program posts on its own while nobody does anything.
    {
        QSet<QString> names;
        for (NotificationCenter* c : {&NotificationCenter::distributed(), &NotificationCenter::local()})
            c->setPostHook([&names](const Notification& n) { names.insert(n.name); });
        // The list fills its kind column in the background first.
        Snapshot a = walker->snapshot();
        ferrow::test::waitUntil([&] {
            ferrow::test::waitUntil([] { return false; }, 400);
            Snapshot next = walker->snapshot();
            const bool same = next == a;
            a = next;
            return same;
        }, 10000);
        ferrow::test::waitUntil([] { return false; }, 1500);
        const Snapshot b = walker->snapshot();
        idleNames() = names;
        MenuWalker* w = walker.get();
        for (NotificationCenter* c : {&NotificationCenter::distributed(), &NotificationCenter::local()})
            c->setPostHook([w](const Notification& n) {
                if (!idleNames().contains(n.name))
                    w->noteNotification(n.name);
            });
        if (!(a == b)) {
            const QStringList la = a.widgets.split('\n') + a.menus.split('\n'), lb = b.widgets.split('\n') + b.menus.split('\n');
            QStringList diff;
            for (const QString& l : la)
                if (!lb.contains(l))
                    diff << QStringLiteral("- ") + l;
            for (const QString& l : lb)
                if (!la.contains(l))
                    diff << QStringLiteral("+ ") + l;
            ADD_FAILURE() << "the idle program changes by itself: " << a.differences(b).join(", ").toStdString() << "\n"
                          << diff.join('\n').toStdString();
        }
    }

    QList<ItemReport> reports;
    const int warningsBeforeWalk = int(CapturedWarnings().size());
    EXPECT_EQ(warningsBeforeWalk, 0) << CapturedWarnings().join('\n').toStdString();

    // The menu bar, with the result window the last one used.
    ASSERT_NO_FATAL_FAILURE(walkMenuBar(window, reports));
    // The menus the result window serves, from its own menu bar.
    if (result)
        ASSERT_NO_FATAL_FAILURE(walkResultMenuBar(result, reports));

    // The result window's context menu, over the selected items.
    if (result) {
        activate(result);
        selectTwoItems(result);
        auto* view = result->findChild<QBZTFoundListOutlineView*>();
        walkPopup(QStringLiteral("Result list (context)"), [view = QPointer<QBZTFoundListOutlineView>(view)] {
            if (!view)
                return;
            const QRect first = view->visualRect(view->model()->index(0, 0));
            emit view->customContextMenuRequested(first.center());
        }, reports, [this] {
            // Each item acts on a fresh selection of two items.
            if (result)
                selectTwoItems(result);
        });
    }
    // The result window's toolbar: each button, and each entry of its menu.
    if (result) {
        for (QToolButton* button : result->toolbar()->findChildren<QToolButton*>()) {
            if (!button->isVisible() || button->objectName().isEmpty()
                || !button->objectName().startsWith(QLatin1String("toolbarItem")))
                continue;
            const QString name = QStringLiteral("Result toolbar > ") + plainText(button->text());
            // The toolbar follows the window in front and its selection.
            activate(result);
            selectTwoItems(result);
            ferrow::test::waitUntil([&] { return button->isEnabled(); }, 1500);
            ItemReport r;
            r.path = name;
            r.enabled = button->isEnabled();
            if (r.enabled && !listed(notChosen(), r.path, {})) {
                choose(r, [button = QPointer<QToolButton>(button)] {
                    if (button)
                        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(8, button->height() / 2));
                });
            }
            reports.append(r);
            if (button->menu() && button->isEnabled())
                walkPopup(name + QStringLiteral(" menu"), [button = QPointer<QToolButton>(button)] {
                    if (button)
                        button->showMenu();
                }, reports, [this] {
                    if (result) {
                        activate(result);
                        selectTwoItems(result);
                    }
                });
        }
    }
    // The drawer (opened by the toolbar's Info when closed) and its menu.
    if (result) {
        activate(result);
        selectTwoItems(result);
        auto* drawer = result->findChild<QBZTResultDrawerView*>();
        if (drawer && !drawer->isVisible())
            for (QToolButton* b : result->toolbar()->findChildren<QToolButton*>())
                if (plainText(b->text()) == QLatin1String("Info") && b->isEnabled())
                    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(8, b->height() / 2));
        if (drawer && ferrow::test::waitUntil([&] { return drawer->isVisible(); }, 2000))
            walkPopup(QStringLiteral("Drawer (context)"), [drawer = QPointer<QBZTResultDrawerView>(drawer)] {
                if (drawer)
                    contextMenuOn(drawer, QPoint(20, drawer->height() / 2));
            }, reports, [this] {
                if (result) {
                    activate(result);
                    selectTwoItems(result);
                }
            });
        else
            ADD_FAILURE() << "the result window's drawer did not open";
    }
    // Each kind of basket row in the result window's basket column.
    if (result) {
        QSet<QString> kinds;
        for (QBZTBasketRow* row : result->findChildren<QBZTBasketRow*>()) {
            // Manual, label and smart baskets have a menu; the built-in "all
            // items" row has none.
            if (!row->isVisible() || !row->controller()
                || !(qobject_cast<QBZTManualBasketController*>(row->controller())
                     || qobject_cast<QBZTLabelBasketController*>(row->controller())
                     || qobject_cast<QBZTSmartBasketController*>(row->controller())))
                continue;
            const QString kind = QString::fromLatin1(row->controller()->metaObject()->className());
            if (kinds.contains(kind))
                continue;
            kinds.insert(kind);
            walkPopup(QStringLiteral("Basket row %1 (context)").arg(kind.section(QLatin1String("::"), -1)),
                      [row = QPointer<QBZTBasketRow>(row)] {
                          if (row)
                              contextMenuOn(row);
                      },
                      reports);
        }
    }
    // The search window's list of locations, and one location row.
    if (window) {
        activate(window);
        if (auto* row = window->findChild<QBZTScanLocationWidget*>())
            walkPopup(QStringLiteral("Location row (context)"), [row = QPointer<QBZTScanLocationWidget>(row)] {
                if (row)
                    contextMenuOn(row);
            }, reports);
        if (auto* list = window->findChild<QBZTScanListScroll*>())
            walkPopup(QStringLiteral("Locations list (context)"), [list = QPointer<QBZTScanListScroll>(list)] {
                if (list)
                    contextMenuOn(list->viewport(), QPoint(5, list->viewport()->height() - 5));
            }, reports);
    }
    // Last: Close Window, with the result window in front.
    if (result && window) {
        activate(result);
        ItemReport close;
        close.path = QStringLiteral("File > Close Window (result window in front)");
        close.enabled = true;
        QPointer<QBZTResultWindow> closing = result;
        choose(close, [this] {
            activate(window);
            // The menu bar is the search window's; the command closes the window in front.
            QAction* a = findAction(window->menuBar(), QStringLiteral("File > Close Window"));
            activate(result);
            if (a)
                a->trigger();
        });
        EXPECT_TRUE(!closing || !closing->isVisible()) << "Close Window left the result window open";
        reports.append(close);
    }

    // The verdict, item by item.
    QStringList table;
    QStringList gapsNowWorking;
    for (const ItemReport& r : reports) {
        QString line = r.path + QStringLiteral(": ");
        const bool gap = listed(knownGaps(), r.path, r.action);
        if (!r.hasAction) {
            line += QStringLiteral("no action");
        } else if (!r.enabled) {
            line += QStringLiteral("disabled");
        } else if (!r.chosen && r.submenu) {
            line += QStringLiteral("a submenu of other programs, not walked: choosing one starts it");
        } else if (!r.chosen) {
            line += QStringLiteral("not chosen (") + reasonIn(notChosen(), r.path, r.action) + QLatin1Char(')');
        } else {
            QStringList did = r.outcome.opened;
            did += r.outcome.changes;
            // NOTHING marks a fault; an item that has nothing to show says why.
            if (!did.isEmpty())
                line += did.join(QStringLiteral("; "));
            else if (listed(allowedToShowNothing(), r.path, r.action))
                line += QStringLiteral("nothing to show: ") + reasonIn(allowedToShowNothing(), r.path, r.action);
            else
                line += QStringLiteral("NOTHING");
            if (!r.outcome.posted.isEmpty())
                line += QStringLiteral(" (") + r.outcome.posted.join(QStringLiteral(", ")) + QLatin1Char(')');
        }
        if (!r.warnings.isEmpty())
            line += QStringLiteral(" WARNINGS: ") + r.warnings.join(QStringLiteral(" | "));
        if (gap)
            line += QStringLiteral(" [known gap: ") + reasonIn(knownGaps(), r.path, r.action) + QLatin1Char(']');
        table << line;

        const bool nothing = r.chosen && !r.outcome.didSomething() && !listed(allowedToShowNothing(), r.path, r.action);
        const bool noWindow = r.chosen && mustShowAWindow().contains(r.action) && r.outcome.opened.isEmpty()
                              && !r.outcome.changes.contains(QStringLiteral("the windows' visible state"));
        const bool bad = !r.hasAction || nothing || noWindow || !r.outcome.notClosed.isEmpty() || !r.warnings.isEmpty();
        if (bad && gap)
            continue;
        if (!bad && gap && r.chosen)
            gapsNowWorking << r.path;
        if (!r.hasAction)
            ADD_FAILURE() << r.path.toStdString() << ": a menu item without an action";
        if (nothing)
            ADD_FAILURE() << r.path.toStdString() << ": enabled, and choosing it did nothing";
        else if (noWindow)
            ADD_FAILURE() << r.path.toStdString() << ": showed no window (it only " << r.outcome.changes.join(", ").toStdString() << ")";
        if (!r.outcome.notClosed.isEmpty())
            ADD_FAILURE() << r.path.toStdString() << ": would not close " << r.outcome.notClosed.join(", ").toStdString();
        if (!r.warnings.isEmpty())
            ADD_FAILURE() << r.path.toStdString() << ": logged " << r.warnings.join(" | ").toStdString();
    }
    std::cout << "The menu walk:\n" << table.join('\n').toStdString() << std::endl;
    if (!walker->launches().isEmpty())
        std::cout << "Launched: " << walker->launches().join(", ").toStdString() << std::endl;
    if (!walker->linksOpened.isEmpty())
        std::cout << "Links handed to the desktop: " << walker->linksOpened.join(", ").toStdString() << std::endl;
    for (const QString& path : gapsNowWorking)
        std::cout << "NOTE: " << path.toStdString() << " works now; take it off the known gaps" << std::endl;
    const QStringList all = CapturedWarnings();
    EXPECT_TRUE(all.isEmpty()) << all.join('\n').toStdString();
    // Every sheet was cancelled: not one file moved, went to the Trash or changed.
    expectSameListing(before, listTree(tree.path()));
}
