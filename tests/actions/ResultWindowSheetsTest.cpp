// The sheets a person reaches from a real result window: the options sheet
// and its replace-by-alias window, the burn sheet, the export and save flows.
// Each test runs a search, opens the window as the program does, and goes
// through the window's own requests.
#include "ActionsSupport.h"

#include "actions/QBAliasWindow.h"
#include "actions/QBZTMovePanel.h"
#include "actions/QBZTResultListActions.h"
#include "actions/ui/QBZTMoveOptionsSheet.h"
#include "actions/ui/ResultListActionsUI.h"
#include "baskets/QBZTBasketCntrl.h"
#include "baskets/QBZTBasketControllers.h"
#include "baskets/QBZTSmartBasketPanel.h"
#include "baskets/QBZTSmartBasketSelection.h"
#include "baskets/ui/QBZTBasketColumnView.h"
#include "engine/SearchKeys.h"
#include "foundation/GlobalState.h"
#include "foundation/QBFerrowAppPreferences.h"
#include "foundation/QBZTPreferences.h"
#include "platform/AliasFile.h"
#include "platform/StringTable.h"
#include "results/QBZTFoundItemsModel.h"
#include "results/QBZTResultList.h"
#include "results/ui/QBZTResultWindow.h"
#include "smartbaskets/QBZTSBPanelCntrl.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFileInfo>

using namespace ferrow;
using namespace ferrow::searchkeys;
using namespace ferrow::test;
using namespace ferrow::test::actions;

namespace {

class Preferences {
public:
    Preferences()
        : prefs_(QBZTPreferences::initWithApplication({QStringLiteral("org.ferrow.sheetstest")}, &delegate_))
    {
        SetGlobalPrefs(prefs_.get());
    }
    ~Preferences()
    {
        SetGlobalPrefs(nullptr);
        QFile::remove(prefs_->cfPreferences().filePath());
    }

private:
    QBFerrowAppPreferences delegate_;
    std::unique_ptr<QBZTPreferences> prefs_;
};

// A duplicate search over three groups (3, 2 and 2 members) shown in a result
// window with its basket column and the actions' sheets, as the program
// installs them.
class ResultWindowSheetsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        emptyHomeTrash();
        InstallSmartBasketPanel();
        InstallSmartBasketSearch();
        QBZTBasketColumnView::installInResultWindows();
        InstallResultListActionsUI();
        t.file("loc/a/report.txt", "the quarterly report\n");
        t.file("loc/b/report copy.txt", "the quarterly report\n");
        t.file("loc/c/report.txt", "the quarterly report\n");
        t.file("loc/a/notes.md", "notes, notes, notes\n");
        t.file("loc/c/notes.md", "notes, notes, notes\n");
        t.file("loc/a/photo.raw", QByteArray(3000, 'p'));
        t.file("loc/b/photo copy.raw", QByteArray(3000, 'p'));
        run = std::make_unique<SearchRun>(QStringList{t.at("loc")}, sameContentCriteria());
        QVariantMap result = run->result();
        result.insert(kDoNotBringToFront, true);
        w = std::make_unique<QBZTResultWindow>();
        w->panel().showResult(result);
        list = w->panel().resultList();
        ASSERT_TRUE(list && list->actions());
        ASSERT_TRUE(waitUntil([&] {
            QBZTFoundItemsController* c = list->foundItemsController();
            return c && c->loadingIsComplete() && w->model()->rowCount() == 7 && list->jobDidTerminate();
        }, 20000));
        auto* columnView = qobject_cast<QBZTBasketColumnView*>(w->basketColumn());
        ASSERT_TRUE(columnView);
        column = &columnView->column();
    }
    void TearDown() override
    {
        if (w) {
            w->panel().setShowWindowTerminated(true);
            w.reset();
        }
        QBZTResultListActions::setSheetOpener({});
        SetResultListActionsFactory({});
        SetSmartBasketSelection({});
    }

    void selectBasket(int index, int rows)
    {
        column->controllerAtIndex(index)->basketView()->clickInHighlight();
        ASSERT_TRUE(waitUntil([&] {
            return column->currSelected() == index && column->jobDidTerminate() && w->model()->rowCount() == rows
                   && list->jobDidTerminate();
        }, 10000));
    }
    QObject* actionsObject() const { return dynamic_cast<QObject*>(list->actions()); }

    Preferences prefs;
    TempTree t;
    RecordingPresenter alerts;
    std::unique_ptr<SearchRun> run;
    std::unique_ptr<QBZTResultWindow> w;
    QBZTResultList* list = nullptr;
    QBZTBasketCntrl* column = nullptr;
};

} // namespace

TEST_F(ResultWindowSheetsTest, TheAliasWindowByBasketOffersTheWindowsBasketsAndItsMastersReachTheTrash)
{
    const int allButOne = column->lastBasketPosition();
    ASSERT_EQ(column->basketTitleAtIndex(allButOne), StringTable::localized("All but one item of each duplicate group"));
    selectBasket(allButOne, 4);

    // Result menu, Move to Trash: the options sheet; its alias settings button.
    list->resultMenuAction(7);
    QBZTMovePanel* panel = actionsObject()->findChild<QBZTMovePanel*>();
    ASSERT_TRUE(panel);
    QBZTMoveOptionsSheet* sheet = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* s = top->findChild<QBZTMoveOptionsSheet*>(); s && s->isVisible())
            sheet = s;
    if (!sheet)
        sheet = w->findChild<QBZTMoveOptionsSheet*>();
    ASSERT_TRUE(sheet);
    panel->setCreateAliasCheck(true);
    panel->settingsAliasAction(1);
    QBAliasWindow* alias = sheet->findChild<QBAliasWindow*>();
    ASSERT_TRUE(alias) << alerts.messages().join('\n').toStdString();
    ASSERT_TRUE(alias->basketSegmentEnabled());
    alias->segmentAction(0);
    ASSERT_TRUE(waitUntil([&] {
        alias->updateProgressStatus();
        return !alias->isGathering() && alias->basketRoot();
    }, 10000));

    // The location's label basket and "An item of each duplicate group" keep
    // exactly one member of each group; the selected basket is not offered.
    const AliasRowPtr root = alias->basketRoot();
    QStringList titles;
    for (const AliasRowPtr& row : root->children)
        titles << row->name;
    ASSERT_FALSE(root->children.empty()) << "no basket offered";
    for (const QString& title : titles)
        EXPECT_FALSE(title.startsWith(StringTable::localized("All but one item of each duplicate group")))
            << title.toStdString();
    AliasRow* chosen = nullptr;
    for (const AliasRowPtr& row : root->children)
        if (row->masters.size() == 3)
            chosen = row.get();
    ASSERT_TRUE(chosen) << titles.join(" | ").toStdString();

    // Ticked and Done: the options sheet's trash replaces the removed items
    // by aliases of the masters.
    alias->toggleBasket(chosen);
    const FoundItemList masters = chosen->masters;
    alias->performAction(1);
    ASSERT_EQ(panel->settingsAliasImage(), "GreenDot");
    const FoundItemList removed = list->foundItemsController()->items();
    panel->performAction(1);
    ASSERT_TRUE(waitUntil([&] { return w->model()->rowCount() == 0 && list->jobDidTerminate() && !list->isRemoving(); },
                          20000));
    for (const FoundItemPtr& m : masters)
        EXPECT_TRUE(QFileInfo(storedPathOf(m)).isFile()) << storedPathOf(m).toStdString();
    for (const FoundItemPtr& r : removed) {
        QString target;
        EXPECT_EQ(readAliasFile(storedPathOf(r), target), kNoErr) << storedPathOf(r).toStdString();
    }
}
