// A strategy made with the wizard and replayed: a person opens the wizard
// from the menus of a real search window, continues through a folder
// strategy to its last step, runs it, and later replays it from the
// Strategy menu.
#include "JourneySupport.h"

#include "app/QBZTCustomSave.h"
#include "app/QBZTScanListCntrl.h"
#include "app/ui/QBZTSavedEntriesSheets.h"
#include "criteria/QBZTCriteriaSuperview.h"
#include "engine/SearchKeys.h"
#include "app/QBZTStrategyWizardAdapter.h"
#include "app/StrategyWizardHost.h"
#include "baskets/QBZTBasketCntrl.h"
#include "baskets/ui/QBZTBasketColumnView.h"
#include "foundation/QBZTPreferences.h"
#include "foundation/ui/KindTableView.h"
#include "guided/QBZTStrategyCntrl.h"
#include "guided/ui/QBZTStrategyView.h"
#include "platform/StringTable.h"
#include "smartbaskets/ui/QBZTSBPaneViews.h"
#include "smartbaskets/ui/QBZTSBPanelSheet.h"

#include <QCheckBox>
#include <QDateTime>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QScrollArea>

#include <sys/time.h>

namespace ferrow::journey {
namespace {

using ferrow::test::waitUntil;

QString plain(QString t) { return t.remove(QLatin1Char('&')); }

// Chooses a menu-bar item of the window by its path, as a person opens each
// menu on the way (the menus are rebuilt when they open).
bool chooseMenuItem(QMainWindow* w, const QStringList& path)
{
    QList<QAction*> level = w->menuBar()->actions();
    for (int depth = 0; depth < path.size(); ++depth) {
        QAction* found = nullptr;
        for (QAction* a : level)
            if (!a->isSeparator() && plain(a->text()) == path.at(depth))
                found = a;
        if (!found)
            return false;
        if (depth + 1 == path.size()) {
            if (!found->isEnabled())
                return false;
            found->trigger();
            return true;
        }
        if (!found->menu())
            return false;
        emit found->menu()->aboutToShow();
        level = found->menu()->actions();
    }
    return false;
}

// Two folders of the same name, contents and dates, and a file beside them.
QString makeFolderTwins(ferrow::test::TempTree& tree)
{
    for (int attempt = 0; attempt < 20; ++attempt) {
        const QString a = tree.folder(QStringLiteral("A%1/Holiday").arg(attempt));
        const QString b = tree.folder(QStringLiteral("B%1/Holiday").arg(attempt));
        const QDateTime ba = QFileInfo(a).birthTime(), bb = QFileInfo(b).birthTime();
        if (ba.isValid() && bb.isValid() && ba.toSecsSinceEpoch() != bb.toSecsSinceEpoch())
            continue;
        tree.file(QStringLiteral("A%1/Holiday/beach.txt").arg(attempt), "sand");
        tree.file(QStringLiteral("B%1/Holiday/beach.txt").arg(attempt), "sand");
        struct timeval times[2] = {{1600000000, 0}, {1600000000, 0}};
        for (const QString& f : {a, b})
            ::utimes(QFile::encodeName(f).constData(), times);
        return tree.path();
    }
    return {};
}

class StrategyJourneyTest : public JourneyTest {
protected:
    void SetUp() override
    {
        JourneyTest::SetUp();
        // The smart-basket panel with its sheet and panes, as the program
        // installs them at start-up.
        InstallSmartBasketPanelSheet();
        InstallSmartBasketPaneViews();
    }
    QBZTStrategyCntrl* wizardOf(QBZTSearchPanel* p)
    {
        return QBZTStrategyWizardAdapter::controllerOf(p->strategyWizard());
    }
    QBZTStrategyView* wizardViewOf(QBZTSearchWindow* w) { return w->findChild<QBZTStrategyView*>(); }

    void clickContinue(QBZTSearchWindow* w)
    {
        auto* next = w->findChild<QPushButton*>(QStringLiteral("continueStrategyBtn"));
        ASSERT_TRUE(next && next->isVisible());
        ASSERT_TRUE(next->isEnabled());
        QTest::mouseClick(next, Qt::LeftButton);
    }
};

TEST_F(StrategyJourneyTest, AStrategyMadeWithTheWizardRunsAndIsReplayed)
{
    const QString root = makeFolderTwins(small);
    ASSERT_FALSE(root.isEmpty());
    // One location of folders: the wizard asks nothing about a basket that
    // only takes one item of each group.
    app_->preferences()->setObject(false, QStringLiteral("Ask Same Basket"));
    QBZTSearchPanel* p = openSearchWindow();
    ASSERT_TRUE(p);
    QBZTSearchWindow* w = searchWindowOf(p);
    ASSERT_NO_FATAL_FAILURE(switchToAdvanced(p));
    ASSERT_NO_FATAL_FAILURE(chooseOnlyLocation(p, root));

    // Help > Strategy Wizard: the wizard lies over the criteria view on its
    // first step; the strip takes the place of Search and Reset.
    ASSERT_TRUE(chooseMenuItem(w, {QStringLiteral("Help"), QStringLiteral("Strategy Wizard")}));
    QBZTStrategyCntrl* wizard = wizardOf(p);
    ASSERT_TRUE(wizard);
    QBZTStrategyView* view = wizardViewOf(w);
    ASSERT_TRUE(view);
    auto* criteria = w->findChild<QWidget*>(QStringLiteral("mainCriteriaView"));
    EXPECT_EQ(view->parentWidget(), criteria);
    ASSERT_TRUE(waitUntil([&] { return view->isVisible() && view->stepWidget(0)->isVisible(); }));
    EXPECT_EQ(view->size(), criteria->size());
    EXPECT_FALSE(w->searchButton()->isVisible());
    auto* back = w->findChild<QPushButton*>(QStringLiteral("backStrategyBtn"));
    ASSERT_TRUE(back);
    EXPECT_FALSE(back->isEnabled());
    // While the wizard shows, asking for it again changes nothing.
    chooseMenuItem(w, {QStringLiteral("Search"), StringTable::localized(QStringLiteral("Strategy")),
                       StringTable::localized(QStringLiteral("New_Strategy"))});
    EXPECT_TRUE(p->isStrategyVisible());
    EXPECT_EQ(wizard->currentStepIndex(), 0);

    // Step 0: folders, chosen in its pop-up.
    auto* popup = view->stepWidget(0)->findChild<TagComboBox*>(QStringLiteral("popup"));
    ASSERT_TRUE(popup);
    const int row = popup->findData(10);
    ASSERT_GE(row, 0);
    popup->setCurrentIndex(row);
    emit popup->activated(row);
    // Continue to the End step; Back is enabled from the second step on.
    QList<int> visited{wizard->currentStepIndex()};
    for (int guard = 0; guard < 12 && !wizard->isEndView(); ++guard) {
        ASSERT_NO_FATAL_FAILURE(clickContinue(w));
        QApplication::processEvents();
        ASSERT_NE(wizard->currentStepIndex(), visited.last()) << "stuck on step " << visited.last();
        visited << wizard->currentStepIndex();
        EXPECT_TRUE(back->isEnabled());
        EXPECT_TRUE(view->stepWidget(visited.last())->isVisible());
    }
    ASSERT_TRUE(wizard->isEndView()) << "steps: " << ::testing::PrintToString(std::vector<int>(visited.begin(), visited.end()));
    EXPECT_EQ(visited.mid(0, 3), (QList<int>{0, 7, 9}));
    // The criteria view is as tall as the step needs, and the wizard covers it.
    EXPECT_GE(criteria->height(), view->stepWidget(16)->height() + 60);
    EXPECT_EQ(view->size(), criteria->size());

    // The End step: a name, "install" on, Continue runs the search.
    auto* name = view->stepWidget(16)->findChild<QLineEdit*>(QStringLiteral("strategyFld"));
    auto* install = view->stepWidget(16)->findChild<QCheckBox*>(QStringLiteral("installCheck"));
    ASSERT_TRUE(name && install);
    name->setFocus();
    name->selectAll();
    QTest::keyClicks(name, QStringLiteral("Twin folders"));
    if (!install->isChecked())
        QTest::mouseClick(install, Qt::LeftButton, {}, QPoint(6, install->height() / 2));
    ASSERT_TRUE(install->isChecked());
    const int attention = p->attentionRequests();
    ASSERT_NO_FATAL_FAILURE(clickContinue(w));
    EXPECT_FALSE(p->isStrategyVisible());
    ASSERT_TRUE(waitUntil([&] { return p->attentionRequests() > attention; }, 30000)) << "the search did not end";
    QBZTResultWindow* r = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* rw = qobject_cast<QBZTResultWindow*>(top); rw && rw->isVisible())
                r = rw;
        return r != nullptr;
    }, 10000)) << "no result window; alerts: " << alerts.join(" | ").toStdString();
    // The result window holds the strategy's smart basket, under its name.
    auto* column = qobject_cast<QBZTBasketColumnView*>(r->basketColumn());
    ASSERT_TRUE(column);
    QBZTBasketCntrl& baskets = column->column();
    QStringList titles;
    ASSERT_TRUE(waitUntil([&] {
        titles.clear();
        for (int i = 0; i < baskets.basketsCount(); ++i)
            titles << baskets.basketTitleAtIndex(i);
        return titles.contains(QStringLiteral("Twin folders")) && baskets.jobDidTerminate();
    }, 20000)) << titles.join(", ").toStdString() << "; alerts: " << alerts.join(" | ").toStdString();
    // One of the two twin folders.
    const int strategyBasket = int(titles.indexOf(QStringLiteral("Twin folders")));
    EXPECT_TRUE(waitUntil([&] { return baskets.itemsCountForBasketAtIndex(strategyBasket) == 1; }, 10000))
        << "all items " << baskets.itemsCountForBasketAtIndex(0) << ", strategy basket "
        << baskets.itemsCountForBasketAtIndex(strategyBasket);

    // "Last Strategy Used": the history, values on every step but the last,
    // the last criteria with the basket's name and the list to scan.
    const QVariantMap last = app_->preferences()->objectForKey(QStringLiteral("Last Strategy Used")).toMap();
    const QVariantList history = last.value(QStringLiteral("viewHistory")).toList();
    ASSERT_EQ(history.size(), visited.size());
    for (int i = 0; i + 1 < history.size(); ++i)
        EXPECT_TRUE(history.at(i).toMap().contains(QStringLiteral("values"))) << i;
    const QVariantMap lastCriteria = history.last().toMap().value(QStringLiteral("criteria")).toMap();
    EXPECT_EQ(lastCriteria.value(QStringLiteral("basketCriteria")).toMap().value(QStringLiteral("basketName")).toString(),
              QStringLiteral("Twin folders"));
    ASSERT_EQ(lastCriteria.value(QStringLiteral("listToScan")).toList().size(), 1);
    EXPECT_TRUE(QBZTStrategyCntrl::isStrategyRecord(last));

    // Later: the panes are changed by hand, then Search > Strategies > Last
    // Strategy Used replays the strategy: the wizard on its End step, the
    // panes set from its criteria, the location ticked.
    w->raise();
    w->activateWindow();
    QApplication::setActiveWindow(w);
    ASSERT_TRUE(waitUntil([w] { return w->isActiveWindow(); }, 2000));
    QBZTScanListCntrl* list = p->scanList();
    list->uncheckAll(nullptr, true);
    // The panes got back what they held before the wizard.
    p->waitUntilUpdateTerminated();
    ASSERT_NE(p->collectCriteria(false).value_or(QVariantMap()).value(QStringLiteral("kindStruct")),
              lastCriteria.value(QStringLiteral("kindStruct")));
    ASSERT_TRUE(chooseMenuItem(w, {QStringLiteral("Search"), StringTable::localized(QStringLiteral("Strategy")),
                                   StringTable::localized(QStringLiteral("Last Strategy Used"))}));
    ASSERT_TRUE(p->isStrategyVisible());
    ASSERT_TRUE(waitUntil([&] { return view->isVisible() && view->stepWidget(16)->isVisible(); }));
    EXPECT_TRUE(wizard->isEndView());
    EXPECT_EQ(wizard->viewHistory().size(), history.size());
    EXPECT_EQ(name->text(), QStringLiteral("Twin folders"));
    EXPECT_TRUE(back->isEnabled());
    p->waitUntilUpdateTerminated();
    const QVariantMap panes = p->collectCriteria(false).value_or(QVariantMap());
    EXPECT_TRUE(panes.value(QStringLiteral("isName")).toBool());
    EXPECT_EQ(panes.value(QStringLiteral("kindStruct")).toMap(),
              lastCriteria.value(QStringLiteral("kindStruct")).toMap());
    QVariantMap scanned;
    ASSERT_TRUE(waitUntil([&] { return list->listToScan(scanned, false); }));
    EXPECT_EQ(scanned.value(searchkeys::kListToScan).toList().size(), 1);

    // Save… on the End step asks for a name; the strategy is kept under it and
    // listed in the Strategy menu.
    auto* save = view->stepWidget(16)->findChild<QPushButton*>(QStringLiteral("saveBtn"));
    ASSERT_TRUE(save);
    QTest::mouseClick(save, Qt::LeftButton);
    QBZTCustomSavePanel* sheet = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        sheet = w->findChild<QBZTCustomSavePanel*>();
        return sheet && sheet->isVisible();
    }, 5000));
    sheet->nameField()->setText(QStringLiteral("Holiday twins"));
    sheet->pressButton(QBZTCustomSave::kSaveTag);
    const QVariantMap saved = app_->preferences()->dictionaryForKey(QStringLiteral("Saved Strategy"));
    ASSERT_TRUE(saved.contains(QStringLiteral("Holiday twins")));
    EXPECT_TRUE(QBZTStrategyCntrl::isStrategyRecord(saved.value(QStringLiteral("Holiday twins")).toMap()));
    EXPECT_TRUE(p->isStrategyVisible());

    // Close leaves the wizard; the panes and the Search button come back.
    auto* close = w->findChild<QPushButton*>(QStringLiteral("closeStrategyBtn"));
    ASSERT_TRUE(close);
    QTest::mouseClick(close, Qt::LeftButton);
    EXPECT_FALSE(p->isStrategyVisible());
    ASSERT_TRUE(waitUntil([&] { return !view->isVisible() && w->searchButton()->isVisible(); }, 5000));

    // Search > Strategies > New Strategy… starts over on the first step.
    ASSERT_TRUE(chooseMenuItem(w, {QStringLiteral("Search"), StringTable::localized(QStringLiteral("Strategy")),
                                   StringTable::localized(QStringLiteral("New_Strategy"))}));
    ASSERT_TRUE(waitUntil([&] { return view->isVisible() && view->stepWidget(0)->isVisible(); }));
    EXPECT_EQ(wizard->currentStepIndex(), 0);
    EXPECT_TRUE(wizard->hystoryIsEmpty());
    EXPECT_FALSE(back->isEnabled());
    EXPECT_FALSE(view->stepWidget(16)->isVisible());

    // The saved strategy replays from its own item of the Strategy menu.
    auto* close2 = w->findChild<QPushButton*>(QStringLiteral("closeStrategyBtn"));
    QTest::mouseClick(close2, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !view->isVisible(); }, 5000));
    ASSERT_TRUE(chooseMenuItem(w, {QStringLiteral("Search"), StringTable::localized(QStringLiteral("Strategy")),
                                   QStringLiteral("Holiday twins")}));
    ASSERT_TRUE(waitUntil([&] { return view->isVisible() && view->stepWidget(16)->isVisible(); }));
    EXPECT_TRUE(wizard->isEndView());
    EXPECT_EQ(wizard->viewHistory().size(), history.size());
}

// Help > Strategy Wizard in the basic mode: the wizard lives where the
// advanced mode's criteria panes are, so that mode is shown with it.
TEST_F(StrategyJourneyTest, TheWizardAskedForInTheBasicModeOpensInTheAdvancedMode)
{
    QBZTSearchPanel* p = openSearchWindow();
    ASSERT_TRUE(p);
    QBZTSearchWindow* w = searchWindowOf(p);
    ASSERT_TRUE(waitUntil([&] { return p->isBasicMode(); }));
    ASSERT_TRUE(chooseMenuItem(w, {QStringLiteral("Help"), QStringLiteral("Strategy Wizard")}));
    EXPECT_FALSE(p->isBasicMode());
    EXPECT_TRUE(p->isStrategyVisible());
    QBZTStrategyView* view = wizardViewOf(w);
    ASSERT_TRUE(view);
    EXPECT_TRUE(waitUntil([&] { return view->isVisible() && view->stepWidget(0)->isVisible(); }));
    EXPECT_FALSE(w->searchButton()->isVisible());
    EXPECT_FALSE(app_->preferences()->boolForKey(QStringLiteral("Is basic search")));
}

} // namespace
} // namespace ferrow::journey
