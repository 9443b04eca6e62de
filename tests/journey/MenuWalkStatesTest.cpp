// The menu walk's named states: the menus a result window serves are read
// from its own menu bar, as they stand when opened, in each state a person
// meets (nothing selected, one item, two, the focus in the search field, in
// the basket column or in the path bar, the thumbnails shown, a Check column
// in place of the Flag column), and every entry whose title or enabled state
// follows that state is checked against one table. The make-basket entries
// are then chosen from the path bar and from the list, and the basket column
// is asked for the basket of what they name.
#include "JourneySupport.h"
#include "MenuWalk.h"

#include "baskets/QBZTBasketCntrl.h"
#include "baskets/QBZTBasketControllers.h"
#include "baskets/ui/QBZTBasketColumnView.h"
#include "platform/NotificationCenter.h"
#include "results/QBZTPathList.h"
#include "results/ResultColumns.h"
#include "results/ui/QBZTFoundListOutlineView.h"
#include "results/ui/QBZTPathBar.h"
#include "results/ui/QBZTResultViews.h"

#include <QItemSelectionModel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>

#include <gtest/gtest.h>

#include <functional>

using namespace ferrow;
using namespace ferrow::journey;
using ferrow::test::waitUntil;

namespace {

// The entries, by their path in the menu bar.
const QString kReveal = QStringLiteral("File > Reveal in File Manager");
const QString kOpen = QStringLiteral("File > Open in Default Application");
const QString kSave = QStringLiteral("File > Save Result…");
const QString kFolder = QStringLiteral("File > Basket from Folder > ");
const QString kParent = QStringLiteral("File > Basket from Parent Folder > ");
const QStringList kOptions{QStringLiteral("All Items"), QStringLiteral("All but One Item of Each Group"),
                           QStringLiteral("One Item of Each Group")};
const QString kRemove = QStringLiteral("Result > Remove from List");
const QStringList kAlwaysOnResult{QStringLiteral("Result > Burn…"), QStringLiteral("Result > Move…"),
                                  QStringLiteral("Result > Move to Trash…"), QStringLiteral("Result > Export List…")};
const QString kLabelSelected = QStringLiteral("Label > Label Selected Items…");
const QString kLabelBasket = QStringLiteral("Label > Label Basket Items…");

class MenuWalkStatesTest : public JourneyTest {
protected:
    // The leaf entries of the menus a result window serves, as they stand
    // when opened: path -> enabled.
    static QMap<QString, bool> servedEntries(QBZTResultWindow* r)
    {
        QMap<QString, bool> out;
        std::function<void(QMenu*, const QString&)> walk = [&](QMenu* menu, const QString& prefix) {
            emit menu->aboutToShow();
            for (QAction* a : menu->actions()) {
                if (a->isSeparator())
                    continue;
                const QString path = prefix + QStringLiteral(" > ") + plainText(a->text());
                if (a->menu())
                    walk(a->menu(), path);
                else
                    out.insert(path, a->isEnabled());
            }
        };
        for (QAction* top : r->menuBar()->actions())
            if (QMenu* m = top->menu(); m && QStringList{"File", "Result", "Label"}.contains(plainText(m->title())))
                walk(m, plainText(m->title()));
        return out;
    }
    // The menu-bar action at a path, its menus brought up to date.
    static QAction* actionAt(QBZTResultWindow* r, const QString& path)
    {
        return menuBarAction(r->menuBar(), path.split(QStringLiteral(" > ")));
    }
    static QBZTFoundListOutlineView* listOf(QBZTResultWindow* r) { return r->findChild<QBZTFoundListOutlineView*>(); }
    static void showList(QBZTResultWindow* r, bool list)
    {
        QBZTResultViews* views = r->resultViews();
        views->switchViewAction(list ? 1 : 2);
        ASSERT_TRUE(waitUntil([&] { return views->showsBrowser() != list && !views->viewSwitch().isSwitchingView(); },
                              3000));
    }
    // One row of the list's path bar clicked, as a person clicks it: the
    // focus goes to the bar's table.
    static void clickPathRow(QBZTResultWindow* r, int row)
    {
        QBZTPathBar* bar = r->resultViews()->listPathBar();
        ASSERT_TRUE(bar && bar->table()->isVisible());
        ASSERT_TRUE(waitUntil([&] { return bar->table()->count() > row; }, 3000));
        QListWidget* table = bar->table();
        table->scrollToItem(table->item(row));
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualItemRect(table->item(row)).center());
        QApplication::processEvents();
        ASSERT_TRUE(table->hasFocus() || QApplication::focusWidget() == table);
        ASSERT_EQ(bar->pathList().selectedRowIndexes(), QList<int>{row});
    }
    // A widget of the basket column that takes the focus.
    static QWidget* focusableInBasketColumn(QBZTResultWindow* r)
    {
        for (QWidget* w : r->basketColumn()->findChildren<QWidget*>())
            if (w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::ClickFocus))
                return w;
        return nullptr;
    }
};

} // namespace

// Every entry of the File, Result and Label menus whose title or enabled
// state depends on the window's state, in each state.
TEST_F(MenuWalkStatesTest, EachStateDependentEntryShowsWhatTheWindowAllows)
{
    makeFixture(tree);
    QBZTResultWindow* r = nullptr;
    ASSERT_NO_FATAL_FAILURE(r = searchSameContentIn(tree.path()));
    activate(r);
    QBZTResultList* list = r->panel().resultList();
    ASSERT_GT(list->model()->rowCount(), 1);
    const FoundItemPtr first = list->itemAtRow(0);
    ASSERT_TRUE(first && !first->isPlainFolder());
    const QString firstName = first->name();
    // The path bar's rows of the first item: the volume and folders, then
    // the item itself.
    QBZTPathList probe;
    const int pathRows = int(probe.rowsForPath(first->path()).size());
    ASSERT_GE(pathRows, 3);
    const int folderRow = pathRows - 2;
    const int itemRow = pathRows - 1;

    // The Flag column, and a Check column in its place.
    const auto columnsWith = [&](const QString& mark) {
        QVariantList columns;
        for (const QVariant& c : list->currColumnsArray()) {
            const QString id = c.toMap().value(QStringLiteral("identifier")).toString();
            if (id == QLatin1String("Flag") || id == QLatin1String("Check"))
                continue;
            columns << c;
        }
        QVariantMap markColumn;
        for (const QVariant& c : list->currColumnsArray())
            if (c.toMap().value(QStringLiteral("identifier")).toString() == QLatin1String("Flag"))
                markColumn = c.toMap();
        markColumn.insert(QStringLiteral("identifier"), mark);
        columns.prepend(markColumn);
        return columns;
    };

    struct State {
        const char* name;
        bool thumbnails;
        const char* mark;       // the list's mark column
        QList<int> selection;   // rows of the list
        enum Focus { List, SearchField, BasketColumn, PathFolderRow, PathItemRow, PathNoRow } focus;
        // Expected:
        bool reveal, open, folder, parent;
        const char* flagTitle;
    };
    using F = State::Focus;
    const State states[] = {
        // name                                        thumbs mark   rows    focus            reveal open folder parent flag
        {"nothing selected, focus in the list",        false, "Flag", {},     F::List,          false, false, false, false, "Flag/Unflag"},
        {"one item, focus in the list",                false, "Flag", {0},    F::List,          true,  true,  false, true,  "Flag/Unflag"},
        {"two items, focus in the list",               false, "Flag", {0, 1}, F::List,          false, true,  false, false, "Flag/Unflag"},
        {"one item, focus in the search field",        false, "Flag", {0},    F::SearchField,   false, false, false, true,  "Flag/Unflag"},
        {"one item, focus in the basket column",       false, "Flag", {0},    F::BasketColumn,  false, false, false, true,  "Flag/Unflag"},
        {"one item, focus in the path bar on a folder",false, "Flag", {0},    F::PathFolderRow, true,  true,  true,  true,  "Flag/Unflag"},
        {"one item, focus in the path bar on the item",false, "Flag", {0},    F::PathItemRow,   true,  true,  false, true,  "Flag/Unflag"},
        {"one item, focus in the path bar, no row",   false, "Flag", {0},    F::PathNoRow,     false, false, false, false, "Flag/Unflag"},
        {"one item, Check column shown",               false, "Check",{0},    F::List,          true,  true,  false, true,  "Check/Uncheck"},
        {"nothing selected, Check column shown",       false, "Check",{},     F::List,          false, false, false, false, "Check/Uncheck"},
        {"one item, thumbnails, focus in the search field", true, "Flag", {0}, F::SearchField,  false, false, false, true,  "Check/Uncheck"},
    };

    for (const State& s : states) {
        SCOPED_TRACE(s.name);
        activate(r);
        ASSERT_NO_FATAL_FAILURE(showList(r, !s.thumbnails));
        bool hasMark = false;
        for (const QVariant& c : list->currColumnsArray())
            hasMark = hasMark || c.toMap().value(QStringLiteral("identifier")).toString() == QLatin1String(s.mark);
        if (!hasMark) {
            list->changeChosenColumns(columnsWith(QString::fromLatin1(s.mark)));
            ASSERT_TRUE(waitUntil([&] { return list->jobDidTerminate(); }));
        }
        ASSERT_NO_FATAL_FAILURE(selectRows(r, s.selection));
        switch (s.focus) {
        case F::List: break;
        case F::SearchField:
            ASSERT_TRUE(r->searchField());
            r->searchField()->setFocus();
            break;
        case F::BasketColumn: {
            QWidget* w = focusableInBasketColumn(r);
            ASSERT_TRUE(w) << "nothing in the basket column takes the focus";
            w->setFocus();
            break;
        }
        case F::PathFolderRow: ASSERT_NO_FATAL_FAILURE(clickPathRow(r, folderRow)); break;
        case F::PathItemRow: ASSERT_NO_FATAL_FAILURE(clickPathRow(r, itemRow)); break;
        case F::PathNoRow: {
            // A row clicked, then the table's selection cleared with the
            // keyboard: the focus stays in the bar.
            ASSERT_NO_FATAL_FAILURE(clickPathRow(r, folderRow));
            QListWidget* table = r->resultViews()->listPathBar()->table();
            QTest::keyClick(table, Qt::Key_Space, Qt::ControlModifier);
            QApplication::processEvents();
            ASSERT_TRUE(table->hasFocus());
            ASSERT_TRUE(r->resultViews()->listPathBar()->pathList().selectedRowIndexes().isEmpty());
            break;
        }
        }
        QApplication::processEvents();
        ASSERT_EQ(list->selectionCount(), s.selection.size());

        const QMap<QString, bool> e = servedEntries(r);
        const auto dump = [&] {
            QStringList lines;
            for (auto it = e.begin(); it != e.end(); ++it)
                lines << it.key() + (it.value() ? QStringLiteral(": on") : QStringLiteral(": off"));
            return lines.join('\n').toStdString();
        };
        const auto expectEntry = [&](const QString& path, bool enabled) {
            ASSERT_TRUE(e.contains(path)) << "no entry " << path.toStdString() << " in:\n" << dump();
            EXPECT_EQ(e.value(path), enabled) << path.toStdString();
        };
        const bool any = !s.selection.isEmpty();
        expectEntry(kReveal, s.reveal);
        expectEntry(kOpen, s.open);
        expectEntry(kSave, true);
        for (const QString& option : kOptions) {
            expectEntry(kFolder + option, s.folder);
            expectEntry(kParent + option, s.parent);
        }
        expectEntry(QStringLiteral("Result > ") + QString::fromLatin1(s.flagTitle), any);
        expectEntry(kRemove, any);
        for (const QString& path : kAlwaysOnResult)
            expectEntry(path, true);
        expectEntry(kLabelSelected, any);
        expectEntry(kLabelBasket, true);
        // Quick Look names what it would show.
        const QString quickLook = s.selection.isEmpty() ? QStringLiteral("File > Quick Look")
                                  : s.selection.size() == 1
                                      ? QStringLiteral("File > Quick Look “%1”").arg(firstName)
                                      : QStringLiteral("File > Quick Look %1 items").arg(s.selection.size());
        expectEntry(quickLook, any);

        // The list's context menu, opened over the first row: its entries
        // follow the selection alone (the items are files).
        if (s.thumbnails)
            continue;
        QBZTFoundListOutlineView* view = listOf(r);
        emit view->customContextMenuRequested(view->visualRect(view->model()->index(0, 0)).center());
        QMenu* context = r->contextMenu();
        ASSERT_TRUE(context && context->isVisible());
        const qsizetype n = s.selection.size();
        const QMap<int, bool> contextExpected{{1, n > 0}, {2, n == 1}, {3, n > 0}, {4, n == 1}, {5, n > 0},
                                              {6, n > 0}, {7, n > 0}, {8, false}, {9, n == 1}};
        int seen = 0;
        for (QAction* a : context->actions()) {
            if (a->isSeparator() || !contextExpected.contains(a->data().toInt()))
                continue;
            ++seen;
            EXPECT_EQ(a->isEnabled(), contextExpected.value(a->data().toInt()))
                << "context entry " << a->data().toInt() << " " << plainText(a->text()).toStdString();
            if (a->data().toInt() == 1)
                EXPECT_EQ(plainText(a->text()), QString::fromLatin1(s.flagTitle));
        }
        EXPECT_EQ(seen, contextExpected.size());
        context->hide();
        QApplication::processEvents();
    }
    // The Flag column back, as the other tests expect the stored session.
    ASSERT_NO_FATAL_FAILURE(showList(r, true));
    list->changeChosenColumns(columnsWith(QStringLiteral("Flag")));
}

// The make-basket entries chosen from the menu bar make the basket of what
// they name: from the path bar, its selected folder (or the folder above
// it); from the list, the selected item's folder.
TEST_F(MenuWalkStatesTest, TheMakeBasketEntriesAskForTheBasketOfTheFocusedSelection)
{
    makeFixture(tree);
    QBZTResultWindow* r = nullptr;
    ASSERT_NO_FATAL_FAILURE(r = searchSameContentIn(tree.path()));
    activate(r);
    ASSERT_NO_FATAL_FAILURE(showList(r, true));
    QBZTResultList* list = r->panel().resultList();
    const FoundItemPtr first = list->itemAtRow(0);
    ASSERT_TRUE(first);
    const QList<PathRow> rows = QBZTPathList().rowsForPath(first->path());
    ASSERT_GE(rows.size(), 3);
    const int folderRow = int(rows.size()) - 2;

    // What the window's basket column is asked to make.
    QList<QVariantMap> asked;
    QObject observer;
    NotificationCenter::local().addObserver(&observer, QStringLiteral("createBasketWithLocation"),
                                            r->panel().windowIdString(),
                                            [&](const Notification& n) { asked << n.userInfo; });
    const auto choose = [&](const QString& path) {
        QAction* a = actionAt(r, path);
        ASSERT_TRUE(a) << path.toStdString();
        ASSERT_TRUE(a->isEnabled()) << path.toStdString();
        a->trigger();
        QApplication::processEvents();
    };
    const auto expectAsked = [&](const QString& path, int option) {
        ASSERT_TRUE(waitUntil([&] { return !asked.isEmpty(); }, 3000)) << "no basket asked for";
        EXPECT_EQ(asked.last().value(QStringLiteral("path")).toString(), path);
        EXPECT_EQ(asked.last().value(QStringLiteral("option")).toInt(), option);
        asked.clear();
    };
    const struct {
        const char* what;
        bool pathBar;
        const char* entry;
        QString path;
        int option;
    } cases[] = {
        {"path bar, folder entry", true, "File > Basket from Folder > All but One Item of Each Group",
         rows.at(folderRow).path, 2},
        {"path bar, parent entry", true, "File > Basket from Parent Folder > One Item of Each Group",
         rows.at(folderRow - 1).path, 3},
        {"list, parent entry", false, "File > Basket from Parent Folder > All Items", QFileInfo(first->path()).path(),
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        activate(r);
        ASSERT_NO_FATAL_FAILURE(showAllItems(r));
        ASSERT_NO_FATAL_FAILURE(selectRows(r, {0}));
        if (c.pathBar)
            ASSERT_NO_FATAL_FAILURE(clickPathRow(r, folderRow));
        ASSERT_NO_FATAL_FAILURE(choose(QString::fromUtf8(c.entry)));
        ASSERT_NO_FATAL_FAILURE(expectAsked(c.path, c.option));
    }
    NotificationCenter::local().removeObservers(&observer, QStringLiteral("createBasketWithLocation"));
}
