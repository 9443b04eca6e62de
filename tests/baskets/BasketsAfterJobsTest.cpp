// What every basket lists after a real job of the result window: a trash or
// a move through the Result menu and its options sheet, and the undo that
// puts the items back. Each basket is chosen by a click on its row; what the
// list then shows and what the row says are compared with what the basket's
// definition selects from the result as it is now.
#include "BasketsSupport.h"

#include "actions/QBZTMovePanel.h"
#include "actions/QBZTMoveToTrash.h"
#include "actions/QBZTRestore.h"
#include "actions/QBZTResultListActions.h"
#include "actions/ui/ResultListActionsUI.h"
#include "baskets/QBZTSmartBasketSelection.h"
#include "platform/TrashLocation.h"
#include "results/QBZTFoundItemsModel.h"
#include "results/QBZTResultList.h"
#include "results/ResultDrag.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QMimeData>
#include <QSet>
#include <QTest>

#include <functional>

using namespace ferrow;
using namespace ferrow::test;
using namespace ferrow::test::baskets;

namespace {

// The criteria of "date modified: all but the newest of each group".
QVariantMap allButTheNewest()
{
    return {{"basketName", "Not the newest"},
            {"isDateModifiedGroup", true},
            {"dateModifiedGroupStruct", QVariantMap{{"whichItem", 2}, {"whichItem2", 1}, {"multipleReport", false}}}};
}

// Four groups (3, 2, 3 and 2 copies), each copy a day newer than the one
// before it in the group, and one unique file (which a duplicates search
// does not list).
struct GroupsTree {
    GroupsTree()
    {
        const QDateTime day(QDate(2015, 3, 1), QTime(10, 0));
        const struct {
            const char* name;
            const char* bytes;
            int copies;
        } groups[] = {{"report", "the quarterly report\n", 3},
                      {"notes", "notes, notes, notes\n", 2},
                      {"photo", "a picture, in words\n", 3},
                      {"song", "la la la la la la\n", 2}};
        for (const auto& g : groups)
            for (int k = 0; k < g.copies; ++k) {
                const QChar copy('a' + k);
                const QString path = tree.file(QStringLiteral("loc/%1/%2 %1.txt").arg(copy).arg(g.name),
                                               QByteArray(g.bytes).repeated(20));
                QFile f(path);
                f.open(QIODevice::ReadWrite);
                f.setFileTime(day.addDays(k), QFileDevice::FileModificationTime);
            }
        tree.file("loc/a/alone.txt", "unique\n");
    }
    TempTree tree;
};

QStringList pathsOf(const FoundItemList& items)
{
    QStringList out;
    for (const FoundItemPtr& i : items)
        out << i->foundPath();
    out.sort();
    return out;
}

class BasketsAfterJobs : public ::testing::Test {
protected:
    void SetUp() override
    {
        QDir(homeTrashFolder()).removeRecursively();
        InstallSmartBasketPanel();
        InstallSmartBasketSearch();
        QBZTBasketColumnView::installInResultWindows();
        InstallResultListActionsUI();
        // Three searched folders: a location basket each.
        search = std::make_unique<Search>(QStringList{fx.tree.at("loc/a"), fx.tree.at("loc/b"), fx.tree.at("loc/c")});
        QVariantMap result = search->result;
        result.insert(searchkeys::kDoNotBringToFront, true);
        w = std::make_unique<QBZTResultWindow>();
        w->show();
        w->panel().showResult(result);
        list = w->panel().resultList();
        ASSERT_TRUE(list && list->actions());
        ASSERT_TRUE(waitUntil([&] {
            QBZTFoundItemsController* c = list->foundItemsController();
            return c && c->loadingIsComplete() && w->model()->rowCount() == 10 && list->jobDidTerminate();
        }, 20000));
        view = qobject_cast<QBZTBasketColumnView*>(w->basketColumn());
        ASSERT_TRUE(view);
        column = &view->column();
    }
    void TearDown() override
    {
        if (w) {
            if (auto* c = w->panel().foundItemsController())
                c->waitForThreads();
            w->panel().setShowWindowTerminated(true);
            w.reset();
        }
        SetDirectoryAsker({});
        SetSmartBasketSelection({});
    }

    QBZTFoundItemsController& items() { return *list->foundItemsController(); }
    QBZTResultListActions* actions() { return dynamic_cast<QBZTResultListActions*>(list->actions()); }

    // A click on the row of the basket at index; the list shows its items.
    void choose(int index)
    {
        QBZTBasketRow* row = nullptr;
        for (QBZTBasketRow* r : view->rows())
            if (r->controller() == column->controllerAtIndex(index))
                row = r;
        ASSERT_TRUE(row) << "no row for basket " << index;
        if (column->currSelected() != index)
            QTest::mouseClick(row, Qt::LeftButton, {}, row->hilightRect().center());
        ASSERT_TRUE(waitUntil([&] {
            return column->currSelected() == index && column->jobDidTerminate() && list->jobDidTerminate()
                   && w->model()->rowCount() == qsizetype(items().items().size());
        }, 10000)) << "basket " << index << " was not shown";
    }

    int indexOfId(int id) const { return column->indexOfBasket(column->basketWithId(id)); }

    // A user smart basket, collected.
    int addSmartBasket(int id, const QVariantMap& criteria)
    {
        column->addSavedSmartBasket({{"Basket id", id},
                                     {"Criteria", criteria},
                                     {"Columns", QVariantList{}},
                                     {"Description Data", QBZTBasketCntrl::descriptionDataWithText("user")}},
                                    false);
        const int index = indexOfId(id);
        EXPECT_GT(index, 0);
        choose(index);
        return index;
    }

    // Trash or move (to a folder of the test's) what the list shows, through
    // the Result menu and Continue on the options sheet.
    void removeShown(bool move)
    {
        const int before = w->model()->rowCount();
        ASSERT_GT(before, 0);
        if (move) {
            const QString destination = fx.tree.folder(QStringLiteral("elsewhere %1").arg(++moves));
            SetDirectoryAsker([destination](QObject*, const QString&, std::function<void(int, const QStringList&)> done) {
                done(1, {destination});
            });
        }
        list->resultMenuAction(move ? 6 : 7);
        QBZTMovePanel* panel = dynamic_cast<QObject*>(list->actions())->findChild<QBZTMovePanel*>();
        ASSERT_TRUE(panel);
        panel->performAction(1);
        ASSERT_TRUE(actions()->waitForJobs(30000));
        ASSERT_TRUE(waitUntil([&] { return list->jobDidTerminate() && !list->isRemoving() && column->jobDidTerminate(); },
                              20000));
        QCoreApplication::processEvents();
    }
    // Edit > Undo: the last job's items go back to their places.
    void undo()
    {
        QBZTResultListActions* a = actions();
        ASSERT_TRUE(a && a->hasMoveDel());
        ASSERT_TRUE(waitUntil([&] { return a->moveDel()->undoRecord() != nullptr; }, 5000)) << "nothing to undo";
        EnsureMoveProgressSheet(*a, w.get());
        const qsizetype before = items().allItems().size();
        a->moveDel()->undoMove();
        ASSERT_TRUE(a->waitForJobs(30000));
        ASSERT_TRUE(waitUntil([&] {
            return items().allItems().size() > before && list->jobDidTerminate() && column->jobDidTerminate();
        }, 20000)) << "nothing came back";
        QCoreApplication::processEvents();
    }

    // The Restore window's Restore on every job it lists: the trashed files
    // go back to their places.
    void restoreFromTrash()
    {
        QBZTRestore restore;
        restore.permanentItems();
        ASSERT_GT(restore.rowCount(), 0) << "the Restore window lists no job";
        for (int row = 0; row < restore.rowCount(); ++row)
            restore.setData(restore.index(row, QBZTRestore::CheckColumn), Qt::Checked, Qt::CheckStateRole);
        const qsizetype before = items().allItems().size();
        restore.restoreAction(QBZTRestore::RestoreTag);
        ASSERT_TRUE(waitUntil([&] {
            return items().allItems().size() > before && list->jobDidTerminate() && column->jobDidTerminate();
        }, 20000)) << "the window did not take its files back";
        QCoreApplication::processEvents();
    }

    // The groups of the result as it is now: group number -> members.
    QMap<qint32, FoundItemList> groupsNow()
    {
        QMap<qint32, FoundItemList> out;
        for (const FoundItemPtr& i : items().allItems())
            out[i->groupCount()].push_back(i);
        return out;
    }

    // Every basket, chosen in turn, lists what its definition selects from
    // the result now, and its row counts what it lists.
    void expectEveryBasketInStep(const QMap<int, QStringList>& manualExpected = {})
    {
        const FoundItemList all = items().allItems();
        QSet<QBZTFoundItem*> inResult;
        for (const FoundItemPtr& i : all) {
            EXPECT_NE(i->groupCount(), -1);
            inResult.insert(i.get());
        }
        const QMap<qint32, FoundItemList> groups = groupsNow();
        // No basket job is left counted: the window may close.
        EXPECT_TRUE(waitUntil([&] { return column->basketsCurrJobs(); }, 5000)) << "a basket job is still counted";
        for (int index = 0; index < column->basketsCount(); ++index) {
            QBZTBasketController* b = column->controllerAtIndex(index);
            SCOPED_TRACE(testing::Message() << "basket " << index << " \"" << b->title().toStdString() << "\"");
            ASSERT_NO_FATAL_FAILURE(choose(index));
            const FoundItemList shown = items().items();
            EXPECT_EQ(b->basketView()->foundCount(), qint32(shown.size())) << "the row says other than the list";
            for (const FoundItemPtr& i : shown)
                EXPECT_TRUE(inResult.contains(i.get())) << "lists an item that left: " << i->foundPath().toStdString();
            if (index == 0) {
                EXPECT_EQ(pathsOf(shown), pathsOf(all));
            } else if (auto* label = qobject_cast<QBZTLabelBasketController*>(b)) {
                EXPECT_EQ(pathsOf(shown), pathsOf(items().itemsForLabel(label->theFerrowLabel())));
            } else if (auto* s = qobject_cast<QBZTSmartBasketController*>(b)) {
                // What the criteria select now.
                EXPECT_EQ(pathsOf(shown), pathsOf(SmartBasketSearchItems(items(), *column, all, s->criteriaDict())));
                const QVariantMap criteria = s->criteriaDict();
                if (criteria.value("isReportGroup").toBool()) {
                    // One of each group, or all but one of each; a group of
                    // one member is no group.
                    const bool allButOne = criteria.value("reportGroupStruct").toMap().value("whichItem").toInt() == 1;
                    QMap<qint32, int> listed;
                    for (const FoundItemPtr& i : shown)
                        ++listed[i->groupCount()];
                    for (auto g = groups.begin(); g != groups.end(); ++g) {
                        const int n = int(g.value().size());
                        const int want = n < 2 ? 0 : (allButOne ? n - 1 : 1);
                        EXPECT_EQ(listed.value(g.key()), want) << "group " << g.key() << " of " << n;
                    }
                }
                EXPECT_EQ(b->basketView()->currentImageName(),
                          shown.empty() ? "Empty_Smart_Basket.png" : "Smart_Basket.png")
                    << "the icon shows it otherwise";
            } else if (auto* m = qobject_cast<QBZTManualBasketController*>(b)) {
                EXPECT_EQ(pathsOf(shown), manualExpected.value(m->basketId()));
                EXPECT_EQ(m->numberOfItems(), qsizetype(shown.size()));
                quint64 size = 0;
                for (const FoundItemPtr& i : shown)
                    size += i->noFolderSize();
                EXPECT_EQ(b->basketView()->foundSize(), size);
                EXPECT_EQ(b->basketView()->currentImageName(),
                          shown.empty() ? "Empty_Manual_Basket.png" : "Manual_Basket.png");
            }
        }
    }

    FoundItemPtr itemAt(const QString& rel)
    {
        for (const FoundItemPtr& i : items().allItems())
            if (i->foundPath() == fx.tree.at(rel))
                return i;
        ADD_FAILURE() << "no item " << rel.toStdString();
        return nullptr;
    }

    void manualBasketLetsGoOfWhatAJobTookAway(bool move);

    Preferences prefs;
    Presenter alerts;
    GroupsTree fx;
    std::unique_ptr<Search> search;
    std::unique_ptr<QBZTResultWindow> w;
    QBZTResultList* list = nullptr;
    QBZTBasketColumnView* view = nullptr;
    QBZTBasketCntrl* column = nullptr;
    int moves = 0;
};

} // namespace

// The person's road: a smart basket "not the newest" of each group, moved
// away, then the built-in baskets; Undo; "all but one" trashed; the Restore
// window. After each job every basket lists exactly what it selects from the
// result now.
TEST_F(BasketsAfterJobs, EveryBasketSelectsFromTheResultAsItIsAfterMoveUndoTrashAndRestore)
{
    const int notNewest = addSmartBasket(40, allButTheNewest());
    ASSERT_EQ(w->model()->rowCount(), 6);
    ASSERT_NO_FATAL_FAILURE(expectEveryBasketInStep());
    const int allButOne = indexOfId(basketid::kDefaultAllButOne);
    const int one = indexOfId(basketid::kDefaultOne);
    ASSERT_GT(allButOne, 0);
    ASSERT_GT(one, 0);

    // Moved: one copy, the newest, is left of each group: no group is left.
    ASSERT_NO_FATAL_FAILURE(choose(notNewest));
    ASSERT_NO_FATAL_FAILURE(removeShown(true));
    ASSERT_EQ(items().allItems().size(), 4u);
    ASSERT_NO_FATAL_FAILURE(expectEveryBasketInStep());
    EXPECT_EQ(column->itemsCountForBasketAtIndex(allButOne), 0);
    EXPECT_EQ(column->itemsCountForBasketAtIndex(one), 0);

    // Put back by Undo: every group is whole again; the basket on display
    // shows its items again.
    ASSERT_NO_FATAL_FAILURE(choose(notNewest));
    ASSERT_NO_FATAL_FAILURE(undo());
    ASSERT_EQ(items().allItems().size(), 10u);
    EXPECT_TRUE(waitUntil([&] { return w->model()->rowCount() == 6 && list->jobDidTerminate(); }, 10000))
        << "the basket on display shows " << w->model()->rowCount() << " rows after the undo";
    ASSERT_NO_FATAL_FAILURE(expectEveryBasketInStep());

    // Trashed: "all but one" of each group.
    ASSERT_NO_FATAL_FAILURE(choose(allButOne));
    ASSERT_EQ(w->model()->rowCount(), 6);
    ASSERT_NO_FATAL_FAILURE(removeShown(false));
    ASSERT_EQ(items().allItems().size(), 4u);
    ASSERT_NO_FATAL_FAILURE(expectEveryBasketInStep());
    EXPECT_EQ(column->itemsCountForBasketAtIndex(notNewest), 0);

    // The Restore window puts them back: the window shows them again.
    ASSERT_NO_FATAL_FAILURE(choose(0));
    ASSERT_NO_FATAL_FAILURE(restoreFromTrash());
    ASSERT_EQ(items().allItems().size(), 10u);
    EXPECT_TRUE(waitUntil([&] { return w->model()->rowCount() == 10 && list->jobDidTerminate(); }, 10000))
        << "All Items shows " << w->model()->rowCount() << " rows after the restore";
    ASSERT_NO_FATAL_FAILURE(expectEveryBasketInStep());
}

// A part trashed or moved through another basket leaves a manual basket: its
// list, count, size and icon, and its saved items; what a job on the basket
// would act on is what it shows, and the undo brings the part back to it.
void BasketsAfterJobs::manualBasketLetsGoOfWhatAJobTookAway(bool move)
{
    ASSERT_TRUE(waitUntil([&] { return column->jobDidTerminate(); }));
    ASSERT_TRUE(column->basketAction(-3));
    auto* m = qobject_cast<QBZTManualBasketController*>(column->controllerAtIndex(column->lastBasketPosition()));
    ASSERT_TRUE(m);
    m->titleAction("kept");
    // The oldest report (not the newest of its group), the newest report and
    // the newest song.
    const FoundItemPtr oldest = itemAt("loc/a/report a.txt");
    const FoundItemPtr newest = itemAt("loc/c/report c.txt");
    const FoundItemPtr song = itemAt("loc/b/song b.txt");
    ASSERT_TRUE(oldest && newest && song);
    // Dropped on the basket from the window's list.
    FoundItemsDragPayload drop;
    drop.processId = QCoreApplication::applicationPid();
    drop.windowSerial = column->windowIdString().toInt();
    for (const FoundItemPtr& i : {oldest, newest, song})
        drop.serials << i->serial();
    QMimeData data;
    data.setData(kFoundItemsPboardType, EncodeFoundItemsPayload(drop));
    ASSERT_TRUE(m->performDragOperation(&data, drop.windowSerial));
    QMap<int, QStringList> manual{{m->basketId(), pathsOf({oldest, newest, song})}};
    ASSERT_NO_FATAL_FAILURE(expectEveryBasketInStep(manual));

    addSmartBasket(40, allButTheNewest());
    ASSERT_NO_FATAL_FAILURE(removeShown(move));
    EXPECT_FALSE(QFile::exists(fx.tree.at("loc/a/report a.txt")));
    manual[m->basketId()] = pathsOf({newest, song});
    ASSERT_NO_FATAL_FAILURE(expectEveryBasketInStep(manual));
    // A saved result's basket holds the two; a job on the basket's items
    // would be handed the two it shows.
    EXPECT_EQ(m->itemsAliasData().size(), 2);
    ASSERT_NO_FATAL_FAILURE(choose(column->indexOfBasket(m)));
    EXPECT_EQ(pathsOf(items().items()), pathsOf({newest, song}));
    for (const QBAlertRequest& r : alerts.requests)
        ADD_FAILURE() << "told: " << r.messageText.toStdString();

    // Put back: the oldest report is the basket's again.
    if (move)
        ASSERT_NO_FATAL_FAILURE(undo());
    else
        ASSERT_NO_FATAL_FAILURE(restoreFromTrash());
    manual[m->basketId()] = pathsOf({oldest, newest, song});
    ASSERT_NO_FATAL_FAILURE(expectEveryBasketInStep(manual));
}

TEST_F(BasketsAfterJobs, AManualBasketLetsGoOfWhatATrashTookAway)
{
    manualBasketLetsGoOfWhatAJobTookAway(false);
}

TEST_F(BasketsAfterJobs, AManualBasketLetsGoOfWhatAMoveTookAway)
{
    manualBasketLetsGoOfWhatAJobTookAway(true);
}
