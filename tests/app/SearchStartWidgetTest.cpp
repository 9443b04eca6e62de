// A search pressed on the search window's own Search button, on the offscreen
// display: the real engine over a small tree, the progress sheet, the result
// window with its list, the drawer's text.
#include "AppTestSupport.h"
#include "app/QBFerrowApp.h"
#include "app/QBZTController.h"
#include "app/QBZTLocationController.h"
#include "app/QBZTScanListCntrl.h"
#include "app/QBZTSearchDrawer.h"
#include "app/QBZTSearchPanel.h"
#include "app/ui/QBFerrowApp.h"
#include "app/ui/QBZTSearchWindow.h"
#include "criteria/QBZTCriteriaSuperview.h"
#include "criteria/ui/QBZTSearchTextView.h"
#include "engine/SearchKeys.h"
#include "foundation/GlobalState.h"
#include "foundation/QBZTPreferences.h"
#include "guided/QBZTBasicModeContrl.h"
#include "platform/NotificationCenter.h"
#include "platform/StandardPaths.h"
#include "platform/StringTable.h"
#include "results/QBZTFoundItemsModel.h"
#include "results/ui/QBZTResultWindow.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QDockWidget>
#include <QLabel>
#include <QPushButton>
#include <QTreeView>

using namespace ferrow;
using ferrow::test::launchFreshApp;
using namespace ferrow::searchkeys;
using ferrow::test::TempTree;
using ferrow::test::waitUntil;

namespace {
// Each test gets its own launched application. The fixture owns it through app_, and documents and
// windows reach it through shared state, which is why the tear-down order matters.
class SearchStartWidgetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // ASSERT_TRUE returns from SetUp on failure, so the preference line below never runs on an
        // application that did not launch. The preference is turned off before a document exists,
        // since the window made later reads it and must come up with the criteria panes.
        ASSERT_TRUE(launchFreshApp(app_, true));
        app_->preferences()->setObject(false, QStringLiteral("Is basic search"));
    }
    void TearDown() override
    {
        // topLevelWidgets() returns a list by value, so deleting a window inside the loop does not
        // disturb the iteration. Result windows are plain top-level widgets here and are deleted
        // by hand while the application object still exists.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<QBZTResultWindow*>(w))
                delete w;
        DocumentController::shared().closeAll();
        // The three makers are static and would outlive this test, so they are cleared before the
        // application goes and the global state is reset.
        QBZTController::setPanelMaker(nullptr);
        QBZTCriteriaSuperview::setViewBuilder(nullptr);
        QBZTBasicModeContrl::setViewBuilder(nullptr);
        app_.reset();
        ResetGlobalStateForTests();
    }
    std::unique_ptr<QBFerrowApp> app_;
};

QBZTResultWindow* resultWindow()
{
    // The first visible result window wins. A hidden one is passed over, so a null return means
    // that nothing is on screen, not that no such window exists.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* r = qobject_cast<QBZTResultWindow*>(w); r && r->isVisible())
            return r;
    return nullptr;
}
} // namespace

TEST_F(SearchStartWidgetTest, SearchButtonOpensAResultWindowWithTheDuplicates)
{
    TempTree tree;
    // Both pic.jpg files share a name and the same 5000 bytes, while alone.txt matches neither in
    // name or content. A search on same name plus same data must therefore find exactly two rows.
    const QByteArray bytes(5000, 'd');
    tree.file("a/pic.jpg", bytes);
    tree.file("b/pic.jpg", bytes);
    tree.file("b/alone.txt", "alone");

    QBZTSearchPanel* p = DocumentController::shared().newDocument()->searchPanel();
    auto* w = qobject_cast<QBZTSearchWindow*>(p->panel());
    ASSERT_TRUE(w);
    ASSERT_TRUE(waitUntil([&] { return w->isVisible(); }));
    p->waitUntilLoadedTerminated();
    QVariantMap criteria = QBZTSearchPanel::emptyCriteria();
    criteria.insert({{"isName", true}, {"nameStruct", QVariantMap{{"isSame", true}}},
                     {"isContent", true}, {"contentStruct", QVariantMap{{"isData", true}}}});
    p->initializeUpdateVarsViews();
    p->mainCriteriaView()->setControlsValueFromCriteria(criteria);
    // The predicate can never hold, so this is a plain pause and its result is ignored.
    waitUntil([&] { return false; }, 50);
    p->waitUntilUpdateTerminated();
    // The count may stop at four or five, so a timeout is not a failure here. The next step
    // supplies the summaries still lacking.
    waitUntil([&] { return p->drawer()->countViews() >= 4; }, 2000);
    // Panes that say nothing of their own yet answer with an empty summary.
    if (p->drawer()->countViews() < 6)
        for (int tag : {kMusicPane, kPhotoPane})
            NotificationCenter::distributed().post("justUpdateSummaryField", p->windowIdString(),
                                                   {{"senderViewTag", tag}, {"criteriaString", ""},
                                                    {"attributes", "0,0,0#_#"}});
    ASSERT_TRUE(waitUntil([&] { return !p->drawer()->summaryText().isEmpty(); }));
    EXPECT_EQ(w->summaryView()->toPlainText(), p->drawer()->summaryText());

    // The locations list has listed its rows: Search is enabled.
    ASSERT_TRUE(waitUntil([&] { return w->searchButton()->isEnabled(); }));
    EXPECT_NE(w->infoField()->text(), tr_("Loading_Volumes"));
    // Only the tree is searched: the volumes unticked, the folder added.
    QBZTScanListCntrl* list = p->scanList();
    ASSERT_TRUE(list);
    list->uncheckAll(nullptr, true);
    ASSERT_TRUE(list->addChosenLocation(tree.path()));
    list->waitUntilAnimationIsTerminated();
    for (QBZTLocationController* row : list->folderRows())
        if (QDir(row->path()) == QDir(tree.path()))
            row->setLocationCheckValue(true, false);
    QVariantList scanned;
    ASSERT_TRUE(waitUntil([&] {
        QVariantMap dict;
        // The list is cleared on each failed poll, so a stale value from an earlier round cannot
        // satisfy the size check.
        scanned = list->listToScan(dict, false) ? dict.value(kListToScan).toList() : QVariantList();
        return scanned.size() == 1;
    }));
    EXPECT_EQ(QDir(scanned[0].toMap().value(kPath).toString()), QDir(tree.path()));

    w->searchButton()->click();
    EXPECT_TRUE(p->isSearching());
    EXPECT_TRUE(w->progressSheet());
    // The attention request marks the end of the search. It gets a longer limit than the other
    // waits because the real engine reads the files.
    ASSERT_TRUE(waitUntil([&] { return p->attentionRequests() == 1; }, 20000));
    QBZTResultWindow* r = resultWindow();
    ASSERT_TRUE(r);
    ASSERT_TRUE(waitUntil([&] { return r->model()->rowCount() == 2; }));
    EXPECT_EQ(r->windowTitle(), tr_("Duplicate_search"));
    {
        // The list of result windows is read under the panel's lock. The inner block releases it
        // before the window is closed, because the wait for the closing must not run with the lock
        // held.
        QMutexLocker lock(&p->accessLock());
        ASSERT_EQ(p->resultWindows().size(), 1);
        EXPECT_GT(p->resultWindows()[0].windowNumber, 0);
    }
    // Closing the result window forgets it and frees it.
    app_->preferences()->setObject(false, QStringLiteral("Ask Close Window"));
    // A QPointer becomes null when its object is destroyed, which lets the wait see the deletion
    // without touching the raw pointer.
    QPointer<QBZTResultWindow> closing(r);
    r->close();
    ASSERT_TRUE(waitUntil([&] { return !closing; }));
    QMutexLocker lock(&p->accessLock());
    EXPECT_TRUE(p->resultWindows().isEmpty());
}
