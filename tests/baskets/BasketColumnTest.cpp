#include "BasketsSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTextBrowser>
#include <QCheckBox>

#include "platform/PathBytes.h"
#include "platform/Plist.h"
#include "platform/StringTable.h"
#include "results/ResultPreferences.h"
#include "platform/Identifiers.h"
#include "platform/NotificationCenter.h"
#include "foundation/MainThreadGate.h"

#include <QSignalSpy>
#include <QTest>
#include <QTextCursor>
#include <QUrl>
#include <QTextDocument>

using namespace ferrow;
using namespace ferrow::test;
using namespace ferrow::test::baskets;

namespace {

QVariantMap bask(QBZTPreferences& p)
{
    return p.dictionaryForKey(QStringLiteral("Baskets"));
}

// A column with its all-items basket, outside any window.
struct Column {
    Column()
    {
        c.installNotifications(QStringLiteral("window-%1").arg(ObjectRegistry::idOf(&c)));
        c.awakeFromNib();
        waitUntil([this] { return c.basketsCount() == 1; });
    }
    QBZTBasketCntrl c;
};

QVariantMap savedRecord(int id, const QString& name, bool loadAlways = false)
{
    return {{"Basket id", id},
            {"Criteria", QVariantMap{{"basketName", name}, {"loadAlways", loadAlways}, {"isName", true}}},
            {"Columns", QVariantList{}},
            {"Description Data", QBZTBasketCntrl::descriptionDataWithText(name)}};
}

QStringList titles(const BasketMenuList& menu)
{
    QStringList out;
    for (const BasketMenuEntry& e : menu)
        out << e.title;
    return out;
}

QList<int> tags(const BasketMenuList& menu)
{
    QList<int> out;
    for (const BasketMenuEntry& e : menu)
        out << e.tag;
    return out;
}

} // namespace

// The whole road: a duplicates search over two folders gives the all-items
// basket (selected), two label baskets, then the default pair; the built-in
// records are stored.
TEST(BasketColumn, DuplicateSearchOverTwoFoldersFillsTheColumn)
{
    TwoFolderWindow w;
    ASSERT_TRUE(w.search.heard);
    ASSERT_TRUE(w.column);
    ASSERT_TRUE(w.loaded());
    QBZTBasketCntrl& c = w.baskets();
    ASSERT_EQ(c.basketsCount(), 5);
    EXPECT_EQ(c.controllerAtIndex(0)->basketId(), 1000000);
    EXPECT_TRUE(c.controllerAtIndex(0)->basketView()->isKey());
    EXPECT_EQ(c.currSelected(), 0);
    EXPECT_EQ(c.controllerAtIndex(1)->basketId(), 2000000);
    EXPECT_EQ(c.controllerAtIndex(1)->title(), QStringLiteral("A"));
    EXPECT_EQ(c.controllerAtIndex(2)->basketId(), 2000001);
    EXPECT_EQ(c.controllerAtIndex(2)->title(), QStringLiteral("B"));
    EXPECT_EQ(c.controllerAtIndex(3)->basketId(), -2);
    EXPECT_EQ(c.controllerAtIndex(3)->title(), QStringLiteral("An item of each duplicate group"));
    EXPECT_EQ(c.controllerAtIndex(4)->basketId(), -1);
    EXPECT_EQ(c.controllerAtIndex(4)->title(), QStringLiteral("All but one item of each duplicate group"));
    for (int i = 1; i < 5; ++i)
        EXPECT_FALSE(c.controllerAtIndex(i)->basketView()->isKey()) << i;
    EXPECT_TRUE(c.isDefaultAtIndex(3));
    EXPECT_FALSE(c.isUserBasketAtIndex(4));

    // Counts: 7 items in 3 groups; the label baskets add up to all items.
    EXPECT_EQ(c.itemsCountForBasketAtIndex(0), 7);
    EXPECT_EQ(c.itemsCountForBasketAtIndex(1) + c.itemsCountForBasketAtIndex(2), 7);
    EXPECT_EQ(c.itemsSizeForBasketAtIndex(1) + c.itemsSizeForBasketAtIndex(2), c.itemsSizeForBasketAtIndex(0));
    EXPECT_EQ(c.itemsCountForBasketAtIndex(3), 3);
    EXPECT_EQ(c.itemsCountForBasketAtIndex(4), 4);
    // One copy of every group stays out of "all but one".
    const FoundItemList one = c.smartItemsAtIndex(3).value_or(FoundItemList());
    const FoundItemList rest = c.smartItemsAtIndex(4).value_or(FoundItemList());
    for (const FoundItemPtr& i : one)
        EXPECT_TRUE(std::find(rest.begin(), rest.end(), i) == rest.end());
    EXPECT_TRUE(c.basketsCurrJobs());

    // The rows are placed one under the other, packed.
    qreal y = 0;
    for (QBZTBasketController* b : c.baskets()) {
        EXPECT_EQ(b->basketView()->frame().y(), y);
        y += b->basketView()->frame().height();
    }
    EXPECT_EQ(c.documentHeight(), y);
    EXPECT_EQ(w.column->rows().size(), 5);

    const QVariantMap baskets = bask(w.prefs.prefs());
    EXPECT_EQ(baskets.value("Last Basket id").toInt(), 2);
    EXPECT_EQ(baskets.value("An item of each duplicate group").toMap().value("Basket id").toInt(), 1);
    EXPECT_EQ(baskets.value("All but one item of each duplicate group").toMap().value("Basket id").toInt(), 2);

    // Selecting the last basket tells the list (one "basketDidChange" with the
    // all-items basket's view as the old one) and shows its four items.
    QString old;
    int changes = 0;
    QObject observer;
    NotificationCenter::local().addObserver(&observer, "basketDidChange", c.idString(), [&](const Notification& n) {
        ++changes;
        old = n.userInfo.value("oldBasketView").toString();
    });
    EXPECT_TRUE(c.controllerAtIndex(4)->basketView()->clickInHighlight());
    ASSERT_TRUE(waitUntil([&] { return c.currSelected() == 4 && c.jobDidTerminate(); }));
    ASSERT_TRUE(waitUntil([&] { return w.window->panel().foundItemsController()->numberOfItems() == 4; }));
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(old, c.controllerAtIndex(0)->basketView()->idString());
    EXPECT_FALSE(c.controllerAtIndex(0)->basketView()->isKey());
}

// decisions 4.6: one label basket per location label the engine gives.
// A saved result may have searched thousands of folders: their baskets are
// made in a few turns of the main thread, not one each, in their order and
// with the engine's labels, a library location between them included.
TEST(BasketColumn, ThousandsOfLocationsGetTheirBasketsInAFewTurnsOfTheMainThread)
{
    Preferences prefs;
    Column col;
    std::atomic<int> added{-1};
    QObject observer;
    NotificationCenter::local().addObserver(&observer, "loadingLabelBasketsDidEnd", col.c.idString(),
                                            [&](const Notification& n) { added = n.userInfo.value("addedCount").toInt(); });
    constexpr int kFolders = 3000;
    QVariantList locations;
    for (int i = 0; i < kFolders; ++i) {
        if (i == kFolders / 2)
            locations << QVariantMap{{"isAppSupport", true}, {"isMail", true}, {"mailName", "Mail"}};
        locations << QVariantMap{{"path", QString("/nowhere/folder %1").arg(i)}, {"name", QString("folder %1").arg(i)}};
    }
    std::atomic<int> waits{0};
    MainThreadGate::setWaitHook([&] { ++waits; });
    std::thread t([&] { col.c.doAddLabelBaskets({{"locations", locations}}); });
    const bool ended = waitUntil([&] { return added >= 0; }, 120000);
    t.join();
    MainThreadGate::setWaitHook({});
    ASSERT_TRUE(ended);
    EXPECT_EQ(added.load(), kFolders + 1);
    const QList<QBZTLabelBasketController*> labels = col.c.allBasketsLabel();
    ASSERT_EQ(labels.size(), kFolders + 1);
    for (int i = 0; i <= kFolders; ++i) {
        const int folder = i < kFolders / 2 ? i : i - 1;
        const QString title = i == kFolders / 2 ? QString("Mail") : QString("folder %1").arg(folder);
        ASSERT_EQ(labels.at(i)->theFerrowLabel(), i) << i;
        ASSERT_EQ(labels.at(i)->title(), title) << i;
    }
    EXPECT_LT(waits.load(), kFolders / 50) << "the main thread is waited for once per basket";
}

TEST(BasketColumn, LabelBasketsFollowTheEngineLabels)
{
    Preferences prefs;
    Column col;
    std::atomic<int> added{-1};
    QObject observer;
    NotificationCenter::local().addObserver(&observer, "loadingLabelBasketsDidEnd", col.c.idString(),
                                            [&](const Notification& n) { added = n.userInfo.value("addedCount").toInt(); });
    const QVariantList locations{
        QVariantMap{{"path", "/srv/photos"}, {"name", "photos"}},
        QVariantMap{{"isAppSupport", true},
                    {"isiTunes", true},
                    {"iTunesName", "iTunes"},
                    {"itPlaylists", QVariantList{QVariantMap{{"name", "Road trip"}}, QVariantMap{{"name", "Jazz"}}}},
                    {"isiPod", true},
                    {"iPodName", "Pocket"}},
        QVariantMap{{"isAppSupport", true}, {"isMail", true}, {"mailName", "Mail"}},
        QVariantMap{{"isAppSupport", true}, {"isAperture", true}, {"apertureName", "Aperture"}, {"apProjects", QVariantList{}}}};
    std::thread t([&] { col.c.doAddLabelBaskets({{"locations", locations}}); });
    ASSERT_TRUE(waitUntil([&] { return added >= 0; }));
    t.join();
    // The folder 0, the playlists 1 and 2, the iPod 3, Mail 4, and the
    // Aperture location without a chosen project 5 (the engine labels it too).
    EXPECT_EQ(added.load(), 6);
    const QList<QBZTLabelBasketController*> labels = col.c.allBasketsLabel();
    ASSERT_EQ(labels.size(), 6);
    const QStringList names{"photos", "Road trip", "Jazz", "Pocket", "Mail", "Aperture"};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(labels.at(i)->theFerrowLabel(), i);
        EXPECT_EQ(labels.at(i)->title(), names.at(i));
        EXPECT_EQ(col.c.labelIDAtIndex(i + 1), i);
        EXPECT_EQ(labels.at(i)->basketId(), 2000000 + i);
    }
    EXPECT_EQ(labels.first()->basketIdString(), QStringLiteral("/srv/photos"));

    // An empty list still ends with "addedCount" 0.
    added = -1;
    col.c.doAddLabelBaskets({{"locations", QVariantList{}}});
    EXPECT_EQ(added.load(), 0);
}

// Saved-result info written from one window and read into another restores
// every count by id; the all-items removed count adds the files not found.
TEST(BasketColumn, BasketsInfoRoundTrip)
{
    Preferences prefs;
    Column a;
    const QVariantList locs{QVariantMap{{"path", "/x/one"}}, QVariantMap{{"path", "/x/two"}}};
    a.c.doAddLabelBaskets({{"locations", locs}});
    a.c.addSavedSmartBasket(savedRecord(7, "Seven"), false);
    a.c.newSearchBasketWithDict({{"name", "found by name"}});
    const QList<QBZTBasketController*> all = a.c.baskets();
    ASSERT_EQ(all.size(), 5);
    for (int i = 0; i < 4; ++i) {
        QBZTBasketSuperview* v = all.at(i)->basketView();
        v->setFoundCount(10 + i);
        v->setFoundSize(1000 + i);
        v->setTrashedCount(20 + i);
        v->setTrashedSize(2000 + i);
        v->setRemovedCount(30 + i);
        v->setRemovedSize(3000 + i);
    }
    bool manual = false;
    const QVariantList info = a.c.allBasketsContentInfo(&manual);
    EXPECT_TRUE(manual);
    ASSERT_EQ(info.size(), 5);
    EXPECT_EQ(info.at(3).toMap().value("basketKindID").toInt(), 3);
    EXPECT_FALSE(info.at(3).toMap().contains("removedCount"));
    EXPECT_EQ(info.at(4).toMap().value("basketKindID").toInt(), 4);
    EXPECT_EQ(info.at(4).toMap().value("basketTitle").toString(), QStringLiteral("found by name"));

    Column b;
    b.c.doAddLabelBaskets({{"locations", locs}});
    b.c.addSavedSmartBasket(savedRecord(7, "Seven"), false);
    b.c.setAllBasketsContentInfo(info, {}, {{"filesNotFoundCount", 4}});
    const QList<QBZTBasketController*> back = b.c.baskets();
    for (int i = 0; i < 4; ++i) {
        QBZTBasketSuperview* v = back.at(i)->basketView();
        // The found counts are the window's own: its items as read again
        // (four of the file's were not found).
        EXPECT_EQ(v->foundCount(), 0) << i;
        EXPECT_EQ(v->foundSize(), quint64(0)) << i;
        EXPECT_EQ(v->trashedCount(), 20 + i) << i;
        EXPECT_EQ(v->trashedSize(), quint64(2000 + i)) << i;
    }
    EXPECT_EQ(back.at(0)->basketView()->removedCount(), 30 + 4);
    EXPECT_EQ(back.at(1)->basketView()->removedCount(), 31);
    EXPECT_EQ(back.at(3)->basketView()->removedCount(), 0);   // smart baskets keep none
    // Every item found again: a smart basket whose items are still to be
    // gathered shows the file's count meanwhile; the others count their own.
    Column c;
    c.c.doAddLabelBaskets({{"locations", locs}});
    c.c.addSavedSmartBasket(savedRecord(7, "Seven"), false);
    c.c.setAllBasketsContentInfo(info, {}, {{"filesNotFoundCount", 0}});
    EXPECT_EQ(c.c.baskets().at(3)->basketView()->foundCount(), 13);
    EXPECT_EQ(c.c.baskets().at(3)->basketView()->foundSize(), quint64(1003));
    EXPECT_EQ(c.c.baskets().at(0)->basketView()->foundCount(), 0);
}

// The menus: ids 1 and 2 are never offered to modify or delete; without
// records each menu shows its placeholder.
TEST(BasketColumn, MenusListRecordsByIdAndPlaceholders)
{
    Preferences prefs;
    Column col;
    const BasketMenuList title{{"Title", -1000}};
    BasketMenuList makeActiveHead = title;
    BasketMenuEntry sep;
    sep.separator = true;
    makeActiveHead << BasketMenuEntry{"Show all", 256} << sep;
    for (const BasketMenuList& m : {col.c.setupRemoveMenuWithMenu(title), col.c.setupModifyMenuWithMenu(title),
                                    col.c.setupDeleteMenuWithMenu(title)}) {
        ASSERT_EQ(m.size(), 2);
        EXPECT_EQ(m.at(1).tag, QBZTBasketCntrl::kPlaceholderTag);
        EXPECT_FALSE(m.at(1).enabled);
        EXPECT_EQ(m.at(1).title, tr_(QStringLiteral("Default_Item_Title")));
    }
    EXPECT_EQ(tags(col.c.setupMakeActiveMenuWithMenu(makeActiveHead)),
              (QList<int>{-1000, 256, 0, QBZTBasketCntrl::kPlaceholderTag}));
    const QList<BasketMenuList> app = col.c.setupBasketMenus({makeActiveHead, title, title, title});
    EXPECT_EQ(tags(app.at(0)), (QList<int>{256, 0}));
    for (int i = 1; i < 4; ++i)
        EXPECT_EQ(tags(app.at(i)), (QList<int>{QBZTBasketCntrl::kPlaceholderTag}));

    QBZTBasketCntrl::ensureBuiltInBaskets();
    QVariantMap baskets = bask(prefs.prefs());
    baskets.insert("Nine", savedRecord(9, "Nine"));
    baskets.insert("Four", savedRecord(4, "Four"));
    prefs.prefs().setObject(baskets, "Baskets");
    col.c.activateBasketWithId(4);
    ASSERT_TRUE(col.c.basketWithId(4));
    EXPECT_EQ(titles(col.c.setupModifyMenuWithMenu(title)), (QStringList{"Title", "Four", "Nine"}));
    EXPECT_EQ(titles(col.c.setupDeleteMenuWithMenu(title)), (QStringList{"Title", "Four", "Nine"}));
    EXPECT_EQ(tags(col.c.setupMakeActiveMenuWithMenu(title)), (QList<int>{-1000, 1, 2, 9}));
    EXPECT_EQ(tags(col.c.setupRemoveMenuWithMenu(title)), (QList<int>{-1000, 4}));
    const BasketMenuList modify = col.c.setupModifyMenuWithMenu(title);
    EXPECT_EQ(modify.at(1).toolTip, QStringLiteral("Four"));
    EXPECT_EQ(modify.at(1).action, QStringLiteral("modifyAction"));
}

// A command while the list is displaying beeps and asks for the message once;
// the icon-size toggle works meanwhile and changes the baskets' heights.
TEST(BasketColumn, RefusedCommandsAndTheSizeToggle)
{
    Preferences prefs;
    QBZTResultPanel panel;
    Column col;
    col.c.setResultPanel(&panel);
    col.c.installNotifications(panel.windowIdString());
    col.c.doAddLabelBaskets({{"locations", QVariantList{QVariantMap{{"path", "/x/one"}}}}});
    col.c.jobForDisplayingDidStart();
    int messages = 0;
    QObject observer;
    NotificationCenter::distributed().addObserver(&observer, "userInfoMessage", panel.windowIdString(),
                                                  [&](const Notification&) { ++messages; });
    EXPECT_FALSE(col.c.basketAction(-2));
    EXPECT_FALSE(col.c.basketAction(-3));
    waitUntil([&] { return messages > 0; }, 500);
    QCoreApplication::processEvents();
    EXPECT_EQ(col.c.beepCount(), 2);
    EXPECT_EQ(messages, 1);
    EXPECT_TRUE(waitUntil([&] { return panel.statusText() == tr_(QStringLiteral("Job_In_Progress")); }, 1000));

    // A click on an unselected basket is refused the same way, once per job.
    QBZTBasketSuperview* label = col.c.controllerAtIndex(1)->basketView();
    EXPECT_FALSE(label->clickInHighlight());
    EXPECT_EQ(label->beepCount(), 1);

    QBZTBasketSuperview* v = col.c.controllerAtIndex(0)->basketView();
    const qreal large = v->frame().height();
    EXPECT_EQ(large, kLargeBandHeight);
    EXPECT_TRUE(col.c.basketAction(-8));
    ASSERT_TRUE(waitUntil([&] { return v->frame().height() == kSmallBandHeight; }, 2000));
    EXPECT_TRUE(prefs.prefs().boolForKey("Basket Size"));
    EXPECT_EQ(v->iconFileName(), QStringLiteral("Basket.png"));   // animating: full size
    col.c.animationDidEnd();
    EXPECT_EQ(v->iconFileName(), QStringLiteral("Basket_16.png"));
    EXPECT_EQ(col.c.controllerAtIndex(1)->basketView()->frame().y(), kSmallBandHeight);
    // A basket made while small is laid out small at once.
    col.c.newSearchBasketWithDict({{"name", "n"}});
    EXPECT_EQ(col.c.controllerAtIndex(2)->basketView()->frame().height(), kSmallBandHeight);
    EXPECT_TRUE(col.c.basketAction(-8));
    ASSERT_TRUE(waitUntil([&] { return v->frame().height() == large; }, 2000));
    col.c.animationDidEnd();
    EXPECT_EQ(v->iconFileName(), QStringLiteral("Basket.png"));
    col.c.jobForDisplayingDidEnd();
}

// Deleting a saved basket with "Ask Delete Basket" NO removes its record from
// the saved file at once; another window keeps showing it.
TEST(BasketColumn, DeletingASavedBasket)
{
    Preferences prefs;
    Presenter alerts;
    QVariantMap baskets;
    baskets.insert("Keep me", savedRecord(5, "Keep me"));
    baskets.insert("Last Basket id", 5);
    prefs.prefs().setObject(baskets, "Baskets");
    prefs.prefs().setObject(false, "Ask Delete Basket");
    prefs.prefs().saveDefaults();
    Column one, two;
    one.c.activateBasketWithId(5);
    two.c.activateBasketWithId(5);
    ASSERT_TRUE(one.c.basketWithId(5));
    // The built-ins and the default pair cannot be deleted.
    EXPECT_FALSE(one.c.deletebasketWithId(1, "An item of each duplicate group"));
    EXPECT_TRUE(one.c.deletebasketWithId(5, "Keep me"));
    EXPECT_TRUE(alerts.requests.isEmpty());
    EXPECT_FALSE(one.c.basketWithId(5));
    EXPECT_TRUE(two.c.basketWithId(5));
    const QVariantMap onDisk = plist::readFile(prefs.prefs().cfPreferences().filePath()).toMap();
    EXPECT_FALSE(onDisk.value("Baskets").toMap().contains("Keep me"));

    // With the question on, the alternate answer keeps the record.
    baskets.insert("Other", savedRecord(6, "Other"));
    prefs.prefs().setObject(baskets, "Baskets");
    prefs.prefs().setObject(true, "Ask Delete Basket");
    alerts.answer = kAlertAlternateReturn;
    EXPECT_FALSE(one.c.deletebasketWithId(6, "Other"));
    EXPECT_EQ(alerts.requests.size(), 1);
    EXPECT_TRUE(bask(prefs.prefs()).contains("Other"));
}

// A "Baskets" value of the wrong shape loads every usable record and skips
// the rest.
TEST(BasketColumn, DamagedBasketsValueLoadsWhatIsUsable)
{
    Preferences prefs;
    Column col;
    QVariantMap baskets;
    baskets.insert("Last Basket id", 9);
    baskets.insert("A string", QStringLiteral("not a record"));
    QVariantMap textId = savedRecord(3, "Text id");
    textId.insert("Basket id", QStringLiteral("3"));
    baskets.insert("Text id", textId);
    baskets.insert("Good", savedRecord(4, "Good"));
    QVariantMap garbage = savedRecord(8, "Garbage description");
    garbage.insert("Description Data", QByteArray("\xff\xfe\x00garbage", 10));
    baskets.insert("Garbage description", garbage);
    QVariantMap notData = savedRecord(9, "Not data");
    notData.insert("Description Data", 12);
    baskets.insert("Not data", notData);
    const QVariantList records = col.c.sortedByIdBasketsDictionary(baskets);
    ASSERT_EQ(records.size(), 3);
    for (const QVariant& r : records)
        col.c.addSavedSmartBasket(r.toMap(), false);
    ASSERT_EQ(col.c.basketsCount(), 4);
    auto* good = qobject_cast<QBZTSmartBasketController*>(col.c.basketWithId(4));
    auto* bad = qobject_cast<QBZTSmartBasketController*>(col.c.basketWithId(8));
    ASSERT_TRUE(good && bad);
    QTextDocument doc;
    doc.setHtml(good->description());
    EXPECT_EQ(doc.toPlainText(), QStringLiteral("Good"));
    EXPECT_TRUE(bad->description().isEmpty());
    EXPECT_TRUE(qobject_cast<QBZTSmartBasketController*>(col.c.basketWithId(9))->description().isEmpty());
    EXPECT_FALSE(col.c.basketWithId(3));
}

// Removing the middle basket closes the gap; removing the selected one
// selects the all-items basket.
TEST(BasketColumn, RemovingClosesTheGapAndReselects)
{
    Preferences prefs;
    Column col;
    col.c.addSavedSmartBasket(savedRecord(4, "Four"), false);
    col.c.addSavedSmartBasket(savedRecord(5, "Five"), true);
    QCoreApplication::processEvents();
    QBZTBasketController* four = col.c.basketWithId(4);
    QBZTBasketController* five = col.c.basketWithId(5);
    const qreal h = four->basketView()->frame().height();
    const qreal y5 = five->basketView()->frame().y();
    const qreal doc = col.c.documentHeight();
    col.c.removeBasket(four);
    EXPECT_EQ(col.c.basketsCount(), 2);
    EXPECT_EQ(five->basketView()->frame().y(), y5 - h);
    EXPECT_EQ(col.c.documentHeight(), doc - h);
    ASSERT_TRUE(waitUntil([&] { return col.c.currSelected() == 2; }));
    col.c.removeBasket(five);
    ASSERT_TRUE(waitUntil([&] { return col.c.currSelected() == 0; }));
    EXPECT_TRUE(col.c.controllerAtIndex(0)->basketView()->isKey());
    EXPECT_EQ(col.c.basketsCount(), 1);
    EXPECT_EQ(col.c.basketAtIndex(1), nullptr);
    EXPECT_EQ(col.c.basketKindIDWithIndex(5), 0);
}

// Saved records: "ALL" loads as 1001, ids of shown smart baskets load as
// those baskets; the default pair builders use the panel's empty criteria.
TEST(BasketColumn, SavedRecordsAndTheDefaultPair)
{
    Preferences prefs;
    InstallSmartBasketPanel();
    Column col;
    col.c.addSavedSmartBasket(savedRecord(4, "Four"), false);
    QVariantMap all = savedRecord(5, "All");
    QVariantMap crit = all.value("Criteria").toMap();
    crit.insert("basketArray", QVariantList{"ALL"});
    all.insert("Criteria", crit);
    col.c.addSavedSmartBasket(all, false);
    EXPECT_EQ(col.c.searchCriteriaAtIndex(2).value("basketArray").toList(), (QVariantList{1001}));
    QVariantMap ids = savedRecord(6, "Ids");
    crit = ids.value("Criteria").toMap();
    crit.insert("basketArray", QVariantList{4, 77});
    ids.insert("Criteria", crit);
    col.c.addSavedSmartBasket(ids, false);
    const QVariantList live = col.c.searchCriteriaAtIndex(3).value("basketArray").toList();
    ASSERT_EQ(live.size(), 1);
    EXPECT_EQ(live.first().value<QObject*>(), col.c.basketWithId(4));

    const QVariantMap one = col.c.defaultBasketForAllButOne(false, {});
    EXPECT_EQ(one.value("Basket id").toInt(), -2);
    EXPECT_TRUE(one.value("isDefaultBasket").toBool());
    const QVariantMap criteria = one.value("Criteria").toMap();
    EXPECT_EQ(criteria.size(), 45);   // 43 empty keys, the name and the group report
    EXPECT_TRUE(criteria.value("isReportGroup").toBool());
    EXPECT_EQ(criteria.value("reportGroupStruct").toMap().value("whichItem").toInt(), 0);
    EXPECT_FALSE(criteria.contains("isSizeGroup"));
    EXPECT_FALSE(one.value("Columns").toList().isEmpty());
    const QVariantMap remove = col.c.priorityBasketWitArray({QVariantMap{{"ferrowLabel", 0}, {"priority", 1}}}, 1, {});
    EXPECT_EQ(remove.value("Basket id").toInt(), -1);
    EXPECT_EQ(remove.value("Criteria").toMap().value("basketName").toString(), QStringLiteral("Items to Remove"));
    col.c.setIsPriority(true);
    const QStringList names = col.c.defaultBaskets().keys();
    EXPECT_TRUE(names.contains("Masters"));
    EXPECT_TRUE(names.contains("Items to Remove"));
}

// The view state's rules: titles, sort copies, icons.
TEST(BasketColumn, ViewStateRules)
{
    Preferences prefs;
    Column col;
    auto* all = qobject_cast<QBZTAllItemsBasketController*>(col.c.controllerAtIndex(0));
    ASSERT_TRUE(all);
    QSignalSpy spy(all->basketView(), &QBZTBasketSuperview::changed);
    all->changeBasketIcon(0);
    all->changeBasketIcon(0);
    EXPECT_EQ(all->basketView()->currentImageName(), QStringLiteral("Empty_Basket.png"));
    EXPECT_EQ(spy.count(), 1);
    all->changeBasketIcon(3);
    EXPECT_EQ(all->basketView()->currentImageName(), QStringLiteral("Basket.png"));

    const QBZTSortDescriptors byName{{QStringLiteral("Name"), true}};
    const QBZTSortDescriptors bySize{{QStringLiteral("Size"), false}};
    all->setCurrSortDescriptors(byName);
    all->setCurrSortDescriptors(std::nullopt);
    EXPECT_EQ(all->currentSortDescriptors(), byName);
    all->setCurrSortDescriptors(bySize);
    EXPECT_EQ(all->currentSortDescriptors(), bySize);

    // A label number past the eight label images shows none (and breaks
    // nothing).
    QBZTLabelBasketController label({{"path", "/p"}}, 9);
    label.initializeBasket();
    EXPECT_EQ(label.basketView()->labelNumber(), 9);
    EXPECT_EQ(label.basketId(), 2000009);
    EXPECT_EQ(label.basketView()->toolTip().endsWith(": /p"), true);

    // The display options are written and announced.
    int heard = 0;
    QObject observer;
    NotificationCenter::distributed().addObserver(&observer, "optionListGroupViewDidChange", "", [&](const Notification&) { ++heard; });
    QBZTAllItemsBasketController::matrixAction(1, false);
    EXPECT_FALSE(prefs.prefs().boolForKey("Show Bullet Group"));
    QBZTAllItemsBasketController::storeTriangleValue(1, false);
    EXPECT_EQ(prefs.prefs().arrayForKey("All items basket triangle value"), (QVariantList{false, true}));
    EXPECT_TRUE(waitUntil([&] { return heard == 1; }, 1000));

    // Value fields end 7 points inside the row and are never widened.
    EXPECT_EQ(QBZTBasketSuperview::adjustSizeOfField(250, 40, 250), 0);
    EXPECT_EQ(QBZTBasketSuperview::adjustSizeOfField(100, 200, 250), 143);
    EXPECT_EQ(QBZTBasketSuperview::adjustSizeOfField(100, 60, 250), 60);

    // Split view limits.
    EXPECT_EQ(QBZTBasketCntrl::constrainSplitPosition(40), 100);
    EXPECT_EQ(QBZTBasketCntrl::constrainSplitPosition(900), 500);
    EXPECT_EQ(QBZTBasketCntrl::constrainSplitPosition(250), 250);
}

// Saved descriptions name location labels by image and name: the names are
// refreshed from this window's label baskets, a missing one is marked.
TEST(BasketColumn, SavedLabelNamesAreRefreshed)
{
    Preferences prefs;
    Column col;
    col.c.doAddLabelBaskets({{"locations", QVariantList{QVariantMap{{"path", "/x/Alpha"}}, QVariantMap{{"path", "/x/Beta"}}}}});
    QTextDocument doc;
    QTextCursor cursor(&doc);
    QImage chip(8, 8, QImage::Format_ARGB32);
    chip.fill(Qt::red);
    doc.addResource(QTextDocument::ImageResource, QUrl("chip"), chip);
    cursor.insertText("In ");
    cursor.insertImage("chip");
    cursor.insertText("\"old one\" or ");
    cursor.insertImage("chip");
    cursor.insertText("\"old two\" and ");
    cursor.insertImage("chip");
    cursor.insertText("\"old three\".");
    int start = 0;
    const QString html = col.c.changeSavedLabelNames(doc.toHtml(), {0, 5}, &start);
    QTextDocument back;
    back.setHtml(html);
    const QString text = back.toPlainText();
    EXPECT_TRUE(text.contains("\"Alpha\"")) << qPrintable(text);
    EXPECT_TRUE(text.contains("\"" + tr_("Ferrow_Label_Not_Found") + "\"")) << qPrintable(text);
    EXPECT_TRUE(text.contains("\"old three\"")) << qPrintable(text);
    EXPECT_TRUE(html.contains("color:#ff0000"));
    EXPECT_TRUE(html.contains("super"));
    // The duplicate-in labels go on after the location labels.
    const QString more = col.c.changeSavedLabelNames(html, {1}, &start);
    back.setHtml(more);
    EXPECT_TRUE(back.toPlainText().contains("\"Beta\"")) << qPrintable(back.toPlainText());
    // A description without images comes back unchanged.
    EXPECT_EQ(col.c.changeSavedLabelNames("<p>plain</p>", {0}, &start), QStringLiteral("<p>plain</p>"));
}

// The icon-size toggle reaches every column of the process; modifying a
// shown smart basket's criteria clears its items and selects it again.
TEST(BasketColumn, SizeToggleReachesEveryWindowAndModifyReselects)
{
    Preferences prefs;
    Column one, two;
    QBZTBasketSuperview* other = two.c.controllerAtIndex(0)->basketView();
    one.c.basketAction(-8);
    ASSERT_TRUE(waitUntil([&] { return other->frame().height() == kSmallBandHeight; }, 2000));
    two.c.animationDidEnd();
    one.c.basketAction(-8);
    ASSERT_TRUE(waitUntil([&] { return other->frame().height() == kLargeBandHeight; }, 2000));

    one.c.addSavedSmartBasket(savedRecord(4, "Four"), false);
    auto* four = qobject_cast<QBZTSmartBasketController*>(one.c.basketWithId(4));
    four->setItems(FoundItemList{});
    EXPECT_TRUE(four->items().has_value());
    one.c.modifySmartBasket({{"basketName", "Four"}, {"isName", true}}, QString(), {}, 4, false);
    EXPECT_FALSE(four->items().has_value());
    ASSERT_TRUE(waitUntil([&] { return one.c.currSelected() == 1; }));
    // The context menu acts on saved baskets only.
    const int before = one.c.basketsCount();
    one.c.addSavedSmartBasket(QBZTBasketCntrl::builtInRecord(false), false);
    QBZTBasketController* builtIn = one.c.basketWithId(1);
    ASSERT_TRUE(builtIn);
    one.c.contextualBasketMenuAction(builtIn->basketView()->idString(), 1);
    EXPECT_EQ(one.c.basketsCount(), before + 1);
    one.c.contextualBasketMenuAction(four->basketView()->idString(), 1);
    EXPECT_EQ(one.c.basketsCount(), before);
}

// A folder, an iTunes library with two chosen playlists and an iPod: one
// label basket per label the search gave, and their counts add up to the
// all-items count.
TEST(BasketColumn, LibraryLabelsAddUpToAllItems)
{
    Preferences prefs;
    TempTree tree;
    auto list = std::make_shared<ArrayCStyle>();
    // (name, group, label): the folder 0, the playlists 1 and 2, the iPod 3.
    const QList<std::tuple<QString, quint32, qint16>> entries{
        {"f/a.mp3", 1, 0}, {"lib/a.mp3", 1, 1}, {"pod/a.mp3", 1, 3},
        {"f/b.mp3", 2, 0}, {"lib/b.mp3", 2, 2}, {"lib/c.mp3", 3, 1}, {"pod/c.mp3", 3, 3}};
    QMap<quint32, GroupCounter> counters;
    for (const auto& [name, group, label] : entries) {
        auto n = std::make_unique<TreeToCheck>();
        n->item.ref = FileRef::fromPath(tree.file(name, name.toUtf8().repeated(20)));
        n->item.setOriginalName(QFileInfo(name).fileName());
        n->item.dataSize = quint64(name.size() * 20);
        n->item.ferrowLabel = label;
        n->groupNumber = group;
        if (!counters.contains(group))
            counters[group] = makeGroupCounter(0);
        ++*counters[group];
        n->itemsInGroup = counters[group];
        list->push_back(std::move(n));
    }
    const QVariantList locations{
        QVariantMap{{"path", tree.at("f")}, {"name", "f"}},
        QVariantMap{{"isAppSupport", true},
                    {"isiTunes", true},
                    {"iTunesName", "iTunes"},
                    {"itPlaylists", QVariantList{QVariantMap{{"name", "Morning"}}, QVariantMap{{"name", "Evening"}}}},
                    {"isiPod", true},
                    {"iPodName", "Pod"}}};
    const QVariantMap result{{searchkeys::kResult, QVariant::fromValue(SearchResultList(list))},
                             {searchkeys::kIsSameSearch, true},
                             {searchkeys::kLocations, locations},
                             {searchkeys::kGroupCount, uint(counters.size())},
                             {searchkeys::kResultCount, qulonglong(entries.size())}};
    Window w(result);
    ASSERT_TRUE(w.loaded());
    QBZTBasketCntrl& c = w.baskets();
    ASSERT_EQ(c.allBasketsLabel().size(), 4);
    EXPECT_EQ(c.basketTitleAtIndex(2), QStringLiteral("Morning"));
    EXPECT_EQ(c.basketTitleAtIndex(4), QStringLiteral("Pod"));
    ASSERT_TRUE(waitUntil([&] { return c.basketsCurrJobs(); }));
    qint32 sum = 0;
    quint64 bytes = 0;
    const QList<qint32> expected{2, 2, 1, 2};
    for (int i = 1; i <= 4; ++i) {
        EXPECT_EQ(c.itemsCountForBasketAtIndex(i), expected.at(i - 1)) << i;
        sum += c.itemsCountForBasketAtIndex(i);
        bytes += c.itemsSizeForBasketAtIndex(i);
    }
    EXPECT_EQ(sum, c.itemsCountForBasketAtIndex(0));
    EXPECT_EQ(sum, 7);
    EXPECT_EQ(bytes, c.itemsSizeForBasketAtIndex(0));
}

// The widgets: a click on a row selects its basket; the size toggle animates
// every row to 26 points and back.
TEST(BasketColumnView, ClickSelectsAndTheRowsResize)
{
    TwoFolderWindow w;
    ASSERT_TRUE(w.loaded());
    w.window->resize(900, 500);
    w.window->show();
    QCoreApplication::processEvents();
    QBZTBasketCntrl& c = w.baskets();
    ASSERT_EQ(w.column->rows().size(), 5);
    QBZTBasketRow* row = w.column->rowAt(3);
    ASSERT_TRUE(row);
    ASSERT_TRUE(waitUntil([&] { return row->height() == int(kLargeBandHeight); }));
    QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(row->width() / 2, row->height() / 2));
    ASSERT_TRUE(waitUntil([&] { return c.currSelected() == 3 && c.jobDidTerminate(); }));
    EXPECT_TRUE(row->state()->isKey());

    c.basketAction(-8);
    ASSERT_TRUE(waitUntil([&] { return w.column->isAnimating(); }, 2000));
    ASSERT_TRUE(waitUntil([&] { return !w.column->isAnimating(); }, 3000));
    for (QBZTBasketRow* r : w.column->rows())
        EXPECT_EQ(r->height(), int(kSmallBandHeight));
    EXPECT_EQ(w.column->rowAt(4)->y(), 4 * int(kSmallBandHeight));
    EXPECT_FALSE(QBZTBasketSuperview::basketSizeIsAnimating());
    c.basketAction(-8);
    ASSERT_TRUE(waitUntil([&] { return !w.column->isAnimating() && w.column->rowAt(0)->height() == int(kLargeBandHeight); }, 3000));
    // The split view keeps the column between 100 and 500 points.
    EXPECT_EQ(w.column->minimumWidth(), 100);
    EXPECT_EQ(w.column->maximumWidth(), 500);
}

// The selected basket's title is drawn white on its band in an inactive
// window too (the band is grey there, 0.9 at its lightest).
TEST(BasketColumnView, TheSelectedTitleIsWhiteInAnInactiveWindow)
{
    TwoFolderWindow w;
    ASSERT_TRUE(w.loaded());
    w.window->resize(900, 500);
    w.window->show();
    QCoreApplication::processEvents();
    QBZTBasketRow* row = w.column->rowAt(0);
    ASSERT_TRUE(row && row->state()->isKey());
    // Another window comes in front.
    QWidget other;
    other.resize(200, 100);
    other.show();
    QApplication::setActiveWindow(&other);
    ASSERT_TRUE(waitUntil([&] { return !w.window->panel().windowIsActive(); }));
    row->update();
    QCoreApplication::processEvents();
    const QImage image = row->grab().toImage();
    int white = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = image.width() / 4; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.red() >= 238 && c.green() >= 238 && c.blue() >= 238)
                ++white;
        }
    EXPECT_GT(white, 20) << "no white title on the selected band";
}

TEST(BasketColumnView, TheAllItemsValueBoxShowsTheCriteriaAndTheListsDisplayOptions)
{
    TwoFolderWindow w;
    ASSERT_TRUE(w.loaded());
    w.window->resize(900, 700);
    w.window->show();
    QBZTBasketCntrl& c = w.baskets();
    auto* all = qobject_cast<QBZTAllItemsBasketController*>(c.controllerAtIndex(0));
    ASSERT_TRUE(all);
    c.setCriteriaDescription(QStringLiteral("<p>Same <b>data contents</b> and same size</p>"), 0);
    QBZTBasketRow* row = w.column->rowAt(0);
    ASSERT_TRUE(row && row->criteriaText() && row->alternateOption() && row->bulletOption());
    // Closed: nothing of the box shows.
    EXPECT_FALSE(row->criteriaText()->isVisible());
    resultprefs::setObject(false, QStringLiteral("Show Bullet Group"));
    ASSERT_TRUE(c.triangleAction(all, true));
    ASSERT_TRUE(waitUntil([&] { return row->criteriaText()->isVisible(); }));
    EXPECT_TRUE(row->criteriaText()->toPlainText().contains("Same data contents and same size"));
    EXPECT_TRUE(row->alternateOption()->isVisible() && row->bulletOption()->isVisible());
    EXPECT_TRUE(row->alternateOption()->isChecked());
    EXPECT_FALSE(row->bulletOption()->isChecked());
    // Inside the row, below the value lines, one above the other.
    EXPECT_TRUE(row->rect().contains(row->bulletOption()->geometry()));
    EXPECT_LE(row->criteriaText()->geometry().bottom(), row->alternateOption()->geometry().top());
    EXPECT_LE(row->alternateOption()->geometry().bottom(), row->bulletOption()->geometry().top());

    // Each box sets its preference and tells the lists.
    int told = 0;
    QObject observer;
    NotificationCenter::distributed().addObserver(&observer, "optionListGroupViewDidChange", ids::kApplication,
                                                  [&](const Notification&) { ++told; });
    row->alternateOption()->click();
    EXPECT_FALSE(resultprefs::boolValue("Show Alternate Color BKGD Group", true));
    row->bulletOption()->click();
    EXPECT_TRUE(resultprefs::boolValue("Show Bullet Group", false));
    EXPECT_TRUE(waitUntil([&] { return told == 2; }));
    ASSERT_TRUE(c.triangleAction(all, false));
    EXPECT_TRUE(waitUntil([&] { return !row->criteriaText()->isVisible(); }));
}

// A manual basket of a saved file comes back with the window's items at its
// stored paths; paths of items gone and values of the wrong type are skipped.
TEST(BasketColumn, ManualBasketsComeBackWithTheirItems)
{
    Preferences prefs;
    ferrow::test::TempTree tree;
    FoundItemList all;
    for (const char* name : {"one.txt", "two.txt", "three.txt"}) {
        auto item = std::make_shared<QBZTFoundItem>();
        item->setNewValues(FileRef::fromPath(tree.file(name, "x")));
        all.push_back(item);
    }
    // A name that is not UTF-8.
    const QByteArray raw = QFile::encodeName(tree.path()) + "/caf\xe9.txt";
    FILE* f = ::fopen(raw.constData(), "wb");
    ASSERT_TRUE(f);
    ::fclose(f);
    auto odd = std::make_shared<QBZTFoundItem>();
    odd->setNewValues(FileRef::fromPath(decodePath(raw)));
    ASSERT_FALSE(odd->storedRef().isNull());
    all.push_back(odd);
    Column a;
    a.c.newSearchBasketWithDict({{"name", "Keep these"}, {"items", QVariant::fromValue(FoundItemList{all[0], all[2], all[3]})}});
    bool manual = false;
    QVariantList info = a.c.allBasketsContentInfo(&manual);
    ASSERT_TRUE(manual);
    ASSERT_EQ(info.size(), 2);
    // A second basket of the wrong shape.
    info.append(QVariantMap{{"basketKindID", 4}, {"ID", 99}, {"basketTitle", 5}, {"itemInBasket", "x"}});

    Column b;
    EXPECT_TRUE(plist::fromData(plist::toData(info)).isValid());
    b.c.setAllBasketsContentInfo(info, QVariant::fromValue(FoundItemList{all[0], all[1], all[3]}), {});
    const QList<QBZTBasketController*> back = b.c.baskets();
    ASSERT_EQ(back.size(), 2);
    auto* m = qobject_cast<QBZTManualBasketController*>(back.at(1));
    ASSERT_TRUE(m);
    EXPECT_EQ(b.c.basketTitleAtIndex(1), "Keep these");
    // Each manual basket is filled by a restore of its own.
    ferrow::test::waitUntil([&] { return m->items() && m->items()->size() == 2u; });
    ASSERT_TRUE(m->items());
    ASSERT_EQ(m->items()->size(), 2u);   // three.txt is not in the window any more
    EXPECT_EQ(m->items()->front(), all[0]);
    EXPECT_EQ(m->items()->back(), all[3]);
}

// A column closed before its all-items basket is made goes at once: its
// destructor serves no event (a window's teardown must not run other
// windows' work), and the set-up it dropped never runs.
TEST(BasketColumn, AColumnClosedDuringItsSetUpServesNoEventOnTheWayOut)
{
    QObject probe;
    bool served = false;
    {
        QBZTBasketCntrl c;
        c.installNotifications(QStringLiteral("window-%1").arg(ObjectRegistry::idOf(&c)));
        c.awakeFromNib();
        QTimer::singleShot(0, &probe, [&] { served = true; });
    }
    EXPECT_FALSE(served) << "the column's destructor ran the event loop";
    QCoreApplication::processEvents();
    EXPECT_TRUE(served);
}
