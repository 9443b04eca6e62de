// The replace-by-alias window: refusals before opening, the two gathered
// lists, the choice of masters by basket and by hand, the master cell's
// geometry and mouse, and the answer carried through the engine.
#include "PreferenceFixtures.h"
#include "ActionsSupport.h"

#include "actions/QBAliasMasterCell.h"
#include "actions/QBAliasWindow.h"
#include "actions/QBZTMovePanel.h"
#include "actions/ui/QBAliasWindowSheet.h"
#include "actions/ui/QBZTMoveOptionsSheet.h"
#include "foundation/GlobalState.h"
#include "foundation/QBFerrowAppPreferences.h"
#include "foundation/QBZTPreferences.h"
#include "platform/AliasFile.h"
#include "platform/StringTable.h"

#include <QFile>
#include <QCoreApplication>
#include <QFileInfo>
#include <QPainter>
#include <QPushButton>
#include <QTest>
#include <QHeaderView>
#include <QHelpEvent>
#include <QToolTip>
#include <QTreeView>

#include <gtest/gtest.h>

using namespace ferrow;
using namespace ferrow::test;
using namespace ferrow::test::actions;

namespace {

// The application's preferences with their defaults, published while alive.
class Prefs : public TestPreferences {
public:
    Prefs()
        : TestPreferences(QStringLiteral("org.ferrow.aliastest"), File::Kept)
    {
    }
};

class StubSources : public QBAliasSources {
public:
    FoundItemList all;
    bool allItemsSelected = false;
    QList<AliasBasket> baskets;
    FoundItemList allItems() override { return all; }
    bool isSelectedAllItemsBasket() override { return allItemsSelected; }
    qint64 allItemsBasketCount() override { return qint64(all.size()); }
    QList<AliasBasket> candidateBaskets() override { return baskets; }
};

// Three duplicate groups found by a real search:
//   A: keep/a.txt, old/a.txt, old2/a.txt   B: keep/b.txt, old/b.txt
//   C: old/c.txt, old2/c.txt (both removed)
class AliasWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* d : {"keep", "old", "old2"})
            t.file(QString("loc/%1/a.txt").arg(d), "alpha bytes");
        t.file("loc/keep/b.txt", "beta bytes");
        t.file("loc/old/b.txt", "beta bytes");
        t.file("loc/old/c.txt", "gamma bytes");
        t.file("loc/old2/c.txt", "gamma bytes");
        run = std::make_unique<SearchRun>(QStringList{t.at("loc")}, sameContentCriteria());
        sources = std::make_shared<StubSources>();
        sources->all = run->items();
        window = std::make_unique<QBAliasWindow>(&panel);
        window->setSources(sources);
    }
    FoundItemPtr at(const char* rel) const { return itemAt(run->items(), t.at(QString("loc/") + rel)); }
    FoundItemList removed() const
    {
        return {at("old/a.txt"), at("old2/a.txt"), at("old/b.txt"), at("old/c.txt"), at("old2/c.txt")};
    }
    QVariantMap request(const FoundItemList& items, bool update = true) const
    {
        return {{"isTrash", true}, {"flagOption", 0}, {"itemsToSubstitute", QVariant::fromValue(items)},
                {"updateAliasLists", update}};
    }
    bool open(const FoundItemList& items)
    {
        const bool ok = window->showWindowWithDictionary(request(items));
        if (ok)
            EXPECT_TRUE(waitUntil([&] { window->updateProgressStatus(); return !window->isGathering(); }));
        QCoreApplication::processEvents();
        return ok;
    }
    AliasRow* groupRow(const QString& firstName) const
    {
        for (const AliasRowPtr& g : window->manualRoot()->children)
            if (g->item && g->item->name() == firstName)
                return g.get();
        return nullptr;
    }

    Prefs prefs;
    TempTree t;
    std::unique_ptr<SearchRun> run;
    std::shared_ptr<StubSources> sources;
    QBZTMovePanel panel;
    std::unique_ptr<QBAliasWindow> window;
    RecordingPresenter alerts;
};

} // namespace

TEST_F(AliasWindowTest, RefusesToOpenWithNothingOrEverythingToRemoveAndAsksOnceFromTheAllItemsBasket)
{
    ASSERT_EQ(run->items().size(), 7u);
    int shown = 0;
    QObject::connect(window.get(), &QBAliasWindow::showRequested, [&] { ++shown; });

    EXPECT_FALSE(window->showWindowWithDictionary(request(run->items())));
    ASSERT_EQ(alerts.requests.size(), 1);
    EXPECT_EQ(alerts.requests[0].messageText, errorsText("Same_Count_Error"));
    EXPECT_EQ(alerts.requests[0].informativeText, errorsText("Try_it_Again_Mess"));

    EXPECT_FALSE(window->showWindowWithDictionary(request({})));
    ASSERT_EQ(alerts.requests.size(), 2);
    EXPECT_TRUE(alerts.requests[1].messageText.contains(tr_("substitute"))) << alerts.requests[1].messageText.toStdString();
    EXPECT_EQ(shown, 0);

    // From the all-items basket: one question; Cancel keeps it shut.
    sources->allItemsSelected = true;
    alerts.answer = kAlertAlternateReturn;
    EXPECT_FALSE(window->showWindowWithDictionary(request(removed())));
    ASSERT_EQ(alerts.requests.size(), 3);
    EXPECT_EQ(alerts.requests[2].messageText, errorsText("All_Items_Basket_with_Flag_Error"));
    EXPECT_EQ(shown, 0);
    // Continue: opens by hand with the by-basket segment off, even when
    // by basket was the last mode.
    alerts.answer = kAlertDefaultReturn;
    window->segmentAction(0);
    EXPECT_TRUE(open(removed()));
    EXPECT_EQ(shown, 1);
    EXPECT_FALSE(window->basketSegmentEnabled());
    EXPECT_EQ(window->selectedSegment(), 1);
    EXPECT_EQ(alerts.requests.size(), 4);
}

TEST_F(AliasWindowTest, ByHandListsGroupsWithTwoMembersOrMoreEnabledFirstAndNeverAliases)
{
    // A group member that is an alias file is never a row.
    at("keep/b.txt")->setfFlags(0x8000);
    ASSERT_TRUE(open(removed()));
    EXPECT_EQ(window->substituteText(), "5 items to substitute in 3 groups");
    const AliasRowPtr root = window->manualRoot();
    ASSERT_TRUE(root);
    // Group B keeps only its removed member once the alias is left out.
    ASSERT_EQ(root->children.size(), 2u);

    AliasRow* a = groupRow("a.txt");
    ASSERT_TRUE(a);
    ASSERT_EQ(a->children.size(), 3u);
    EXPECT_EQ(a->dotImage, "OrangeDot");
    EXPECT_TRUE(a->title.string().endsWith("a.txt - 3 items")) << a->title.string().toStdString();
    EXPECT_TRUE(a->children[0]->isEnabled);
    EXPECT_EQ(a->children[0]->item, at("keep/a.txt"));
    EXPECT_FALSE(a->children[1]->isEnabled);
    EXPECT_FALSE(a->children[2]->isEnabled);

    // Every member removed: only disabled rows and the red dot.
    AliasRow* c = groupRow("c.txt");
    ASSERT_TRUE(c);
    EXPECT_EQ(c->dotImage, "RedDot");
    for (const AliasRowPtr& m : c->children)
        EXPECT_FALSE(m->isEnabled);
}

TEST_F(AliasWindowTest, ChoosingAMemberClearsItsBrothersAndTheDoneAnswerReachesTheOptionsSheet)
{
    ASSERT_TRUE(open(removed()));
    AliasRow* a = groupRow("a.txt");
    ASSERT_TRUE(a);
    EXPECT_FALSE(window->thereAreChosenItems());
    // A disabled row cannot be chosen.
    window->chooseMember(a->children[1].get());
    EXPECT_EQ(a->children[1]->check, 0);

    window->chooseMember(a->children[0].get());
    EXPECT_EQ(a->children[0]->check, 1);
    EXPECT_EQ(a->dotImage, "GreenDot");
    EXPECT_EQ(window->chosenItems(), FoundItemList{at("keep/a.txt")});
    window->chooseMember(a->children[0].get());
    EXPECT_EQ(a->dotImage, "OrangeDot");
    EXPECT_FALSE(window->thereAreChosenItems());

    // Done with nothing chosen is a cancel: an empty answer.
    panel.setAliasItems({{"items", 1}});
    window->performAction(1);
    EXPECT_TRUE(panel.settingsAliasImage() == "OrangeDot");

    // Reopening without a refresh keeps the list; Done with a master asks
    // once and hands the AliasChoice over.
    ASSERT_TRUE(window->showWindowWithDictionary(request(removed(), false)));
    EXPECT_FALSE(window->isGathering());
    a = groupRow("a.txt");
    window->chooseMember(a->children[0].get());
    window->setMoveMissingTag(1);
    window->setAliasType(1);
    const int asked = alerts.requests.size();
    window->performAction(1);
    EXPECT_EQ(alerts.requests.size(), asked + 1);
    EXPECT_EQ(panel.settingsAliasImage(), "GreenDot");
    const QVariantMap choice = window->lastChoice();
    EXPECT_TRUE(choice.value("moveMissingMasters").toBool());
    EXPECT_EQ(choice.value("aliasType").toInt(), 1);
    EXPECT_EQ(choice.value("items").value<FoundItemList>(), FoundItemList{at("keep/a.txt")});
}

TEST_F(AliasWindowTest, ABasketGivesAMasterOnlyForGroupsWhereItHoldsExactlyOneKeptItem)
{
    // Keepers: one kept member of A and of B, and a C item that is removed.
    // Both: two kept members of A (old2/a.txt is not removed here): nothing.
    // BOnly: one kept member of B. Empty: passed over.
    sources->baskets = {AliasBasket{"Keepers", "11", {at("keep/a.txt"), at("keep/b.txt"), at("old/c.txt")}, 3, {}, {}},
                        AliasBasket{"Both", "12", {at("keep/a.txt"), at("old2/a.txt")}, 2, {}, {}},
                        AliasBasket{"BOnly", "13", {at("keep/b.txt")}, 1, {}, {}},
                        AliasBasket{"Empty", "14", {}, 0, {}, {}}};
    window->segmentAction(0);
    ASSERT_TRUE(open({at("old/a.txt"), at("old/b.txt"), at("old/c.txt")}));
    ASSERT_EQ(window->selectedSegment(), 0);
    const AliasRowPtr root = window->basketRoot();
    ASSERT_TRUE(root);
    ASSERT_EQ(root->children.size(), 2u);
    AliasRow* keepers = root->children[0].get();
    AliasRow* bOnly = root->children[1].get();
    EXPECT_EQ(keepers->id, "11");
    EXPECT_EQ(bOnly->id, "13");
    EXPECT_EQ(keepers->masters, (FoundItemList{at("keep/a.txt"), at("keep/b.txt")}));
    EXPECT_EQ(keepers->title.string(), "Keepers"); // no icon: the plain title
    EXPECT_EQ(bOnly->masters, FoundItemList{at("keep/b.txt")});

    // At most one ticked basket; ticking the ticked one unticks it.
    EXPECT_FALSE(window->thereAreChosenItems());
    window->toggleBasket(keepers);
    window->toggleBasket(bOnly);
    EXPECT_EQ(keepers->check, 0);
    EXPECT_EQ(bOnly->check, 1);
    EXPECT_EQ(window->chosenItems(), FoundItemList{at("keep/b.txt")});
    window->toggleBasket(bOnly);
    EXPECT_FALSE(window->thereAreChosenItems());

    // Switching mode without a refresh gathers only the missing list, once.
    window->segmentAction(1);
    ASSERT_TRUE(waitUntil([&] { window->updateProgressStatus(); return !window->isGathering(); }));
    ASSERT_TRUE(window->manualRoot());
    window->segmentAction(0);
    EXPECT_FALSE(window->isGathering());
    EXPECT_EQ(window->basketRoot(), root);
}

namespace {
// The image of a row's title (null without one).
QImage titleImage(const AliasRow& row)
{
    for (const auto& run : row.title.runs())
        if (!run.attachment.isNull())
            return run.attachment;
    return {};
}
QImage filled(QSize size, QColor colour)
{
    QImage img(size, QImage::Format_ARGB32_Premultiplied);
    img.fill(colour);
    return img;
}
} // namespace

// A basket row shows its basket's icon at 16 x 16, beside the place's label
// image for a label basket; without an icon it keeps its plain title.
TEST_F(AliasWindowTest, BasketRowsShowTheBasketIconAt16PointsBesideTheLabelImageOrThePlainTitle)
{
    sources->baskets = {AliasBasket{"Smart", "11", {at("keep/a.txt")}, 1, filled({64, 64}, Qt::blue), {}},
                        AliasBasket{"Place", "12", {at("keep/b.txt")}, 1, filled({32, 32}, Qt::blue),
                                    filled({12, 20}, Qt::red)},
                        AliasBasket{"Bare", "13", {at("keep/a.txt"), at("keep/b.txt")}, 2, {}, {}}};
    window->segmentAction(0);
    ASSERT_TRUE(open({at("old/a.txt"), at("old/b.txt")}));
    const AliasRowPtr root = window->basketRoot();
    ASSERT_EQ(root->children.size(), 3u);
    const AliasRow& smart = *root->children[0];
    const AliasRow& place = *root->children[1];
    const AliasRow& bare = *root->children[2];
    EXPECT_EQ(titleImage(smart).size(), QSize(16, 16));
    EXPECT_EQ(smart.title.string().remove(QChar(0xFFFC)).trimmed(), "Smart - 1 master(s) for 1 group(s) among 1 items");
    const QImage composite = titleImage(place);
    EXPECT_EQ(composite.size(), QSize(26, 17));
    EXPECT_EQ(composite.pixelColor(3, 8), QColor(Qt::red));
    EXPECT_EQ(composite.pixelColor(18, 8), QColor(Qt::blue));
    EXPECT_TRUE(titleImage(bare).isNull());
    EXPECT_EQ(bare.title.string(), "Bare");
    EXPECT_EQ(bare.masters.size(), 2u);
}

// A basket holding a removed member of a group before a kept one offers the
// kept one; it never offers an item that the job removes.
TEST_F(AliasWindowTest, ABasketNeverOffersAsMasterAnItemTheJobRemoves)
{
    sources->baskets = {AliasBasket{"Mixed", "11", {at("old/a.txt"), at("keep/a.txt"), at("old/b.txt")}, 3, {}, {}}};
    window->segmentAction(0);
    ASSERT_TRUE(open({at("old/a.txt"), at("old2/a.txt"), at("old/b.txt")}));
    const AliasRowPtr root = window->basketRoot();
    ASSERT_EQ(root->children.size(), 1u);
    EXPECT_EQ(root->children[0]->masters, FoundItemList{at("keep/a.txt")});
}

TEST_F(AliasWindowTest, TheChosenMastersReplaceTheRemovedItemsThroughTheEngineAndStay)
{
    ASSERT_TRUE(open(removed()));
    window->chooseMember(groupRow("a.txt")->children[0].get());
    window->performAction(1);
    const QVariantMap choice = window->lastChoice();
    ASSERT_FALSE(choice.isEmpty());

    QBZTMoveToTrash engine;
    ResultListStub list(run->items());
    const FoundItemList job{at("old/a.txt"), at("old2/a.txt"), at("old/c.txt"), at("old2/c.txt")};
    QVariantMap req = trashRequest(job, &list, true);
    req.insert("aliasDict", choice);
    ASSERT_TRUE(runJob(engine, req));

    const QString master = t.at("loc/keep/a.txt");
    QFile m(master);
    ASSERT_TRUE(m.open(QIODevice::ReadOnly));
    EXPECT_EQ(m.readAll(), QByteArray("alpha bytes"));
    // Hard links to the master: the master's file under the old names.
    for (const char* rel : {"loc/old/a.txt", "loc/old2/a.txt"}) {
        EXPECT_EQ(QFileInfo(t.at(rel)).isSymLink(), false) << rel;
        EXPECT_EQ(FileRef::fromPath(t.at(rel)).inode, FileRef::fromPath(master).inode) << rel;
        QFile f(t.at(rel));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << rel;
        EXPECT_EQ(f.readAll(), QByteArray("alpha bytes")) << rel;
    }
    // Group C has no master and every member was asked for: the engine
    // keeps its last member.
    EXPECT_TRUE(QFileInfo::exists(t.at("loc/old/c.txt")) || QFileInfo::exists(t.at("loc/old2/c.txt")));
}

// A request whose master is among its own items (however it was built): the
// engine replaces nothing by an alias to an item that it removes itself.
TEST_F(AliasWindowTest, TheEngineNeverMakesAnAliasToAnItemOfTheSameJob)
{
    QBZTMoveToTrash engine;
    ResultListStub list(run->items());
    const FoundItemList job{at("old/a.txt"), at("keep/a.txt"), at("old/b.txt")};
    QVariantMap req = trashRequest(job, &list, true);
    req.insert("aliasDict", QVariantMap{{"moveMissingMasters", true},
                                        {"items", QVariant::fromValue(FoundItemList{at("keep/a.txt"), at("keep/b.txt")})},
                                        {"aliasType", 1}});
    ASSERT_TRUE(runJob(engine, req));
    for (const char* rel : {"loc/old/a.txt", "loc/keep/a.txt"})
        EXPECT_FALSE(exists(t.at(rel))) << rel << ": trashed and not replaced";
    EXPECT_EQ(QFileInfo(t.at("loc/old/b.txt")).symLinkTarget().toStdString(), t.at("loc/keep/b.txt").toStdString());
    EXPECT_TRUE(QFileInfo(t.at("loc/old2/a.txt")).isFile());
}

TEST(AliasWindowStatics, IndexOfObjectStopsAtTheNextGroupAndSkipsAliasesAndTheRun)
{
    TempTree t;
    t.file("l/1/x", "xx");
    t.file("l/2/x", "xx");
    t.file("l/3/x", "xx");
    t.file("l/1/y", "yyy");
    t.file("l/2/y", "yyy");
    SearchRun run({t.at("l")}, sameContentCriteria());
    const FoundItemList sorted = QBAliasWindow::sortedByGroup(run.items());
    ASSERT_EQ(sorted.size(), 5u);
    qint32 firstX = -1;
    for (qint32 i = 0; i < 5 && firstX < 0; ++i)
        if (sorted[size_t(i)]->name() == "x")
            firstX = i;
    ASSERT_GE(firstX, 0);
    const FoundItemPtr x = sorted[size_t(firstX)];
    EXPECT_EQ(QBAliasWindow::indexOfObject(x, sorted, 0, nullptr), firstX);
    // A start past the group: not found, the largest 32-bit integer.
    EXPECT_EQ(QBAliasWindow::indexOfObject(x, sorted, firstX + 3, nullptr), QBAliasWindow::kNotFound);
    EXPECT_EQ(QBAliasWindow::kNotFound, 2147483647);
    // Items of the run and aliases do not count.
    QSet<const QBZTFoundItem*> skip{x.get()};
    sorted[size_t(firstX + 1)]->setfFlags(0x8000);
    EXPECT_EQ(QBAliasWindow::indexOfObject(x, sorted, 0, &skip), firstX + 2);
    skip.insert(sorted[size_t(firstX + 2)].get());
    EXPECT_EQ(QBAliasWindow::indexOfObject(x, sorted, 0, &skip), QBAliasWindow::kNotFound);
}

// ---- The master cell --------------------------------------------------------------------

TEST(AliasMasterCell, GeometryFollowsTheTable)
{
    const QRect b(10, 100, 300, 42);
    EXPECT_EQ(aliascell::imageRect(b, QSize()), QRect(15, 104, 32, 32));
    EXPECT_EQ(aliascell::imageRect(b, QSize(16, 20)), QRect(15 + 8, 104 + 6, 16, 20));
    EXPECT_EQ(aliascell::radioButtonRect(b), QRect(51, 105, 16, 16));
    EXPECT_EQ(aliascell::titleRect(b, QSize(80, 14)), QRect(71, 104, 80, 14));
    // A long title is held to w - 17 - 61.
    EXPECT_EQ(aliascell::titleRect(b, QSize(900, 14)).width(), 300 - 17 - 61);
    EXPECT_EQ(aliascell::titleRect(QRect(0, 0, 50, 42), QSize(80, 14)).width(), 0);
    const QRect title = aliascell::titleRect(b, QSize(80, 14));
    EXPECT_EQ(aliascell::subTitleRect(title, b, 100), QRect(51, 118, 130, 14));
    // Cut at the cell's right edge (x 310).
    EXPECT_EQ(aliascell::subTitleRect(title, b, 1000).right() + 1, 310);
    EXPECT_TRUE(aliascell::subTitleRect(title, b, -1).isNull());
    EXPECT_EQ(aliascell::radioAndTitleRect(b, QSize(80, 14)), QRect(51, 105, 100, 16));
    EXPECT_EQ(aliascell::cellSize(b, QSize(80, 14)), QSize(138, 40));
    EXPECT_EQ(aliascell::cellSize(QRect(0, 0, 100, 30), QSize(80, 14)), QSize(22 + 58, 30));
}

TEST(AliasMasterCell, TracksOnlyInTheRadioAndTitleAndNeverWhenDisabled)
{
    AliasRow group;
    group.isFolder = true;
    auto a = std::make_shared<AliasRow>();
    auto b = std::make_shared<AliasRow>();
    a->name = b->name = "report.pdf";
    a->superRow = b->superRow = &group;
    group.children = {a, b};
    QBAliasWindow window(nullptr);
    QBAliasMasterCell cell;
    cell.setRadioButtonAction([&](AliasRow* r) { window.chooseMember(r); });
    const QRect bounds(0, 0, 300, 42);
    cell.setItemDictionary(a.get());
    const QPoint radio = aliascell::radioButtonRect(bounds).center();

    EXPECT_EQ(cell.radioButtonImageName(), "AliasRadioBtn_normal");
    ASSERT_TRUE(cell.trackPress(radio, bounds));
    EXPECT_EQ(cell.radioButtonImageName(), "AliasRadioBtn_pressed");
    // Released outside the radio-and-title area: nothing chosen.
    EXPECT_FALSE(cell.trackRelease(QPoint(200, 38), bounds));
    EXPECT_EQ(a->check, 0);

    ASSERT_TRUE(cell.trackPress(radio, bounds));
    cell.trackMove(QPoint(200, 38), bounds);
    EXPECT_EQ(cell.radioButtonImageName(), "AliasRadioBtn_normal");
    EXPECT_TRUE(cell.trackRelease(radio, bounds));
    EXPECT_EQ(a->check, 1);
    EXPECT_EQ(cell.radioButtonImageName(), "AliasRadioBtn_normal_checked");
    EXPECT_EQ(group.dotImage, "GreenDot");

    // The brother takes the choice.
    cell.setItemDictionary(b.get());
    ASSERT_TRUE(cell.trackPress(radio, bounds));
    EXPECT_TRUE(cell.trackRelease(radio, bounds));
    EXPECT_EQ(a->check, 0);
    EXPECT_EQ(b->check, 1);
    // Chosen again: unchosen, orange.
    ASSERT_TRUE(cell.trackPress(radio, bounds));
    cell.trackRelease(radio, bounds);
    EXPECT_EQ(b->check, 0);
    EXPECT_EQ(group.dotImage, "OrangeDot");

    // A disabled row never tracks.
    a->isEnabled = false;
    cell.setItemDictionary(a.get());
    EXPECT_FALSE(cell.trackPress(radio, bounds));
    EXPECT_FALSE(cell.trackRelease(radio, bounds));
    EXPECT_EQ(a->check, 0);
    EXPECT_EQ(cell.radioButtonImageName(), "AliasRadioBtn_disabled");
}

TEST(AliasMasterCell, DrawsADashedSquareWithoutAnIconAndTheIconAtHalfOpacityWhenDisabled)
{
    AliasRow row;
    row.name = "a.txt";
    row.path = "/very/long/path/" + QString(200, 'p') + "/a.txt";
    QBAliasMasterCell cell;
    cell.setItemDictionary(&row);
    QImage canvas(300, 42, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::white);
    {
        QPainter p(&canvas);
        cell.draw(p, canvas.rect(), false);
    }
    // The dashed outline: grey on the square's top edge, with gaps.
    int grey = 0, white = 0;
    for (int x = 5; x < 37; ++x)
        (canvas.pixelColor(x, 4) == QColor(Qt::white) ? white : grey)++;
    EXPECT_GT(grey, 10);
    EXPECT_GT(white, 3);
    EXPECT_TRUE(cell.subTitleWithWidth(120).endsWith(QChar(0x2026)));

    QImage icon(32, 32, QImage::Format_ARGB32_Premultiplied);
    icon.fill(Qt::black);
    cell.setImage(icon);
    row.isEnabled = false;
    canvas.fill(Qt::white);
    {
        QPainter p(&canvas);
        cell.draw(p, canvas.rect(), false);
    }
    EXPECT_NEAR(canvas.pixelColor(20, 20).red(), 128, 3);
}

TEST(AliasWindowSheetView, TheSettingsButtonOfTheOptionsSheetAsksForTheAliasWindow)
{
    QBZTMovePanel panel;
    QBZTMoveOptionsSheet sheet(&panel);
    RecordingPresenter alerts;
    panel.showPanelWithDict({{"isTrash", true}, {"isSameSearch", true}});
    panel.setCreateAliasCheck(true);
    // Without a delegate nothing is to be removed: refused with its error.
    panel.settingsAliasAction(1);
    ASSERT_TRUE(sheet.aliasWindow());
    EXPECT_EQ(alerts.requests.size(), 1);
    EXPECT_FALSE(sheet.aliasSheet()->isVisible());
}

// Only the settings button (tag 1) opens the alias window; the check box
// (tag 0) shows or hides the button; any other tag does nothing.
TEST(AliasWindowSheetView, OnlyTheSettingsButtonsTagOpensTheAliasWindow)
{
    QBZTMovePanel panel;
    QBZTMoveOptionsSheet sheet(&panel);
    RecordingPresenter alerts;
    panel.showPanelWithDict({{"isTrash", true}, {"isSameSearch", true}});
    panel.setCreateAliasCheck(true);
    int requests = 0;
    QObject::connect(&panel, &QBZTMovePanel::aliasWindowRequested, [&] { ++requests; });
    for (int tag : {0, 2, -1, 7})
        panel.settingsAliasAction(tag);
    EXPECT_EQ(requests, 0);
    EXPECT_FALSE(sheet.aliasWindow());
    panel.settingsAliasAction(1);
    EXPECT_EQ(requests, 1);
}

TEST_F(AliasWindowTest, TheByHandListChoosesWithTheRadioAndNeverFromADisabledRow)
{
    QWidget host;
    host.resize(700, 800);
    host.show();
    QBAliasWindowSheet sheet(window.get(), &host);
    sheet.resize(560, 760);
    ASSERT_TRUE(open(removed()));
    ASSERT_TRUE(waitUntil([&] { return sheet.isVisible(); }));
    QTreeView* list = sheet.manualList();
    QCoreApplication::processEvents();
    AliasRow* a = groupRow("a.txt");
    ASSERT_TRUE(a);
    int groupIndex = -1;
    for (int r = 0; r < list->model()->rowCount(); ++r)
        if (static_cast<AliasRow*>(list->model()->index(r, 0).internalPointer()) == a)
            groupIndex = r;
    ASSERT_GE(groupIndex, 0);
    const QModelIndex group = list->model()->index(groupIndex, 0);
    const QModelIndex kept = list->model()->index(0, 0, group);
    const QModelIndex gone = list->model()->index(1, 0, group);
    const QPoint radio = aliascell::radioButtonRect(list->visualRect(kept)).center();
    QWidget* vp = list->viewport();

    // Pressed in the radio, released far outside: nothing.
    QTest::mousePress(vp, Qt::LeftButton, {}, radio);
    QTest::mouseMove(vp, radio + QPoint(0, 200));
    QTest::mouseRelease(vp, Qt::LeftButton, {}, radio + QPoint(0, 200));
    EXPECT_EQ(a->children[0]->check, 0);
    // A click chooses; the row is not selected.
    QTest::mouseClick(vp, Qt::LeftButton, {}, radio);
    EXPECT_EQ(a->children[0]->check, 1);
    EXPECT_EQ(a->dotImage, "GreenDot");
    // A disabled row ignores clicks.
    QTest::mouseClick(vp, Qt::LeftButton, {}, aliascell::radioButtonRect(list->visualRect(gone)).center());
    EXPECT_EQ(a->children[1]->check, 0);
    EXPECT_EQ(a->children[0]->check, 1);

    // Done: asked once, the sheet closes, the options sheet has its answer.
    auto* done = sheet.findChild<QPushButton*>("doneBtn");
    ASSERT_TRUE(done);
    EXPECT_TRUE(done->isEnabled());
    done->click();
    EXPECT_FALSE(sheet.isVisible());
    EXPECT_EQ(panel.settingsAliasImage(), "GreenDot");
}

// A member title cut short by a narrow list reads whole in a tooltip over
// the title; a title shown whole gives none.
TEST_F(AliasWindowTest, AMemberTitleCutShortReadsWholeInATooltip)
{
    QWidget host;
    host.resize(700, 800);
    host.show();
    QBAliasWindowSheet sheet(window.get(), &host);
    sheet.resize(560, 760);
    ASSERT_TRUE(open(removed()));
    ASSERT_TRUE(waitUntil([&] { return sheet.isVisible(); }));
    QTreeView* list = sheet.manualList();
    QCoreApplication::processEvents();
    AliasRow* a = groupRow("a.txt");
    ASSERT_TRUE(a);
    QModelIndex member;
    for (int r = 0; r < list->model()->rowCount() && !member.isValid(); ++r) {
        const QModelIndex g = list->model()->index(r, 0);
        if (static_cast<AliasRow*>(g.internalPointer()) == a)
            member = list->model()->index(0, 0, g);
    }
    ASSERT_TRUE(member.isValid());
    const auto tipAt = [&](const QPoint& p) {
        QToolTip::hideText();
        waitUntil([] { return !QToolTip::isVisible(); });
        QHelpEvent help(QEvent::ToolTip, p, list->viewport()->mapToGlobal(p));
        QCoreApplication::sendEvent(list->viewport(), &help);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    };
    const QRect wide = list->visualRect(member);
    const QPoint inTitle(wide.x() + 64, wide.y() + 10);
    EXPECT_EQ(tipAt(inTitle), QString());

    // Narrow: the title area (the width less 78 points) cuts "a.txt".
    list->header()->setStretchLastSection(false);
    list->header()->resizeSection(0, wide.x() + 78 + 12);
    QCoreApplication::processEvents();
    const QRect narrow = list->visualRect(member);
    ASSERT_EQ(narrow.width(), 78 + 12);
    EXPECT_EQ(tipAt(QPoint(narrow.x() + 64, narrow.y() + 10)), "a.txt");
    // Outside the title (on the icon): none.
    EXPECT_EQ(tipAt(QPoint(narrow.x() + 10, narrow.y() + 10)), QString());
    QToolTip::hideText();
}

TEST(AliasWindowStatics, TheBasketIconSitsBesideItsLabelImage)
{
    QImage label(8, 17, QImage::Format_ARGB32_Premultiplied);
    label.fill(Qt::red);
    QImage icon(16, 16, QImage::Format_ARGB32_Premultiplied);
    icon.fill(Qt::blue);
    const QImage c = QBAliasWindow::compositeImageLabel(label, icon);
    EXPECT_EQ(c.size(), QSize(26, 17));
    EXPECT_EQ(c.pixelColor(2, 8), QColor(Qt::red));
    // The icon from x 10, its bottom 1 point above the image's bottom.
    EXPECT_EQ(c.pixelColor(12, 0), QColor(Qt::blue));
    EXPECT_EQ(c.pixelColor(25, 15), QColor(Qt::blue));
    EXPECT_EQ(c.pixelColor(25, 16).alpha(), 0);
}
