// The smart-basket panel controller: saving created and modified baskets in
// "Baskets", names, validity, columns, and the background creation of
// location and strategy baskets, over stand-in panes.
#include "SBStandInPanes.h"
#include "TestSupport.h"

#include "../baskets/BasketsSupport.h"
#include "criteria/PaneOutlets.h"
#include "foundation/DescriptionData.h"
#include "foundation/QBFerrowAppColumnSessions.h"
#include "results/QBZTResultPanel.h"
#include "results/ResultPreferences.h"
#include "platform/StringTable.h"
#include "smartbaskets/QBZTSBPanelCntrl.h"

#include <gtest/gtest.h>

using namespace ferrow;
using namespace ferrow::test::sb;

namespace {

struct Panel : ::testing::Test {
    test::baskets::Preferences prefs;
    test::baskets::Presenter alerts;
    StandInLoaders loaders;
    test::TempTree tree;
    std::unique_ptr<QBZTSBPanelCntrl> panel;

    void SetUp() override { make({{"isSameSearch", true}, {"isSearchSong", true}}); }
    // Replaces the controller, because the settings are handed over only at construction. Pane
    // pointers fetched through the former controller must be fetched again after this call.
    void make(const QVariantMap& settings) { panel = std::make_unique<QBZTSBPanelCntrl>(nullptr, settings); }
    StandInPane* pane(int tag) { return test::sb::pane(*panel->criteriaViewCntrl(), tag); }
    // Reads the preferences anew at each call, so a test sees what the controller has stored and
    // not a copy taken earlier.
    QVariantMap baskets() { return resultprefs::dictionary("Baskets"); }
    // A name that is not saved gives an empty map, so its fields read as 0 or an empty string and
    // the expectation fails without a crash.
    QVariantMap record(const QString& name) { return baskets().value(name).toMap(); }
    // Replaces the whole dictionary. The counter "Last Basket id" is stored in it beside the
    // records, so a caller that wants to keep it must include it.
    void setBaskets(const QVariantMap& b)
    {
        resultprefs::setObject(b, "Baskets");
        resultprefs::save();
    }
    QStringList alertKeys()
    {
        QStringList out;
        for (const QBAlertRequest& r : alerts.requests)
            out << r.messageText;
        return out;
    }
};

TEST_F(Panel, TheFirstBasketGetsIdThreeAndItsRecord)
{
    // An empty map opens the sheet for a new basket; a saved record opens it for modifying that
    // basket.
    ASSERT_TRUE(panel->showPanel({}));
    EXPECT_TRUE(panel->panel()->isSheetVisible());
    EXPECT_EQ(panel->nameFieldText(), "Smart Basket 1");
    EXPECT_EQ(panel->createButtonTitle(), "Create");
    EXPECT_TRUE(panel->modifyInstallHidden());
    pane(kSBMusicPane)->tick(28);
    const std::optional<int> id = panel->performAction(QBZTSBPanelCntrl::kCreateTag);
    // The result is an optional id. An empty one never equals 3, so a refused save stops the test
    // here.
    ASSERT_EQ(id, 3);
    EXPECT_FALSE(panel->panel()->isSheetVisible());
    EXPECT_EQ(baskets().value("Last Basket id").toInt(), 3);
    const QVariantMap r = record("Smart Basket 1");
    EXPECT_EQ(r.value("Basket id").toInt(), 3);
    const QVariantMap criteria = r.value("Criteria").toMap();
    EXPECT_EQ(criteria.value("basketName").toString(), "Smart Basket 1");
    // Compared as a variant on purpose: a missing key gives an invalid variant, which differs from
    // false, whereas toBool() would accept both.
    EXPECT_EQ(criteria.value("loadAlways"), QVariant(false));
    EXPECT_EQ(criteria.value("songNameStruct").toMap().value("string").toString(), "Love");
    QTextDocument doc;
    ASSERT_TRUE(descriptiondata::loadIntoDocument(r.value("Description Data"), &doc));
    EXPECT_EQ(doc.toPlainText(), "Music\nSong name contains \"Love\".");
    // A song search of duplicates takes the song columns.
    EXPECT_EQ(r.value("Columns").toList(), QBFerrowAppColumnSessions::defaultListViewSessions().value("1002").toList());
    // The next default name counts on.
    EXPECT_EQ(panel->basketCreatedCount(), 2);
    ASSERT_TRUE(panel->showPanel({}));
    pane(kSBMusicPane)->tick(33);
    // A name of blanks counts as no name. The save falls back to the default, here "Smart Basket
    // 2", and takes the next id, 4.
    panel->setNameFieldText("   ");
    EXPECT_EQ(panel->performAction(QBZTSBPanelCntrl::kCreateTag), 4);
    EXPECT_TRUE(baskets().contains("Smart Basket 2"));
}

TEST_F(Panel, ATakenNameKeepsTheSheet)
{
    // The counter's key shares the dictionary with the baskets, so a basket of that name would
    // overwrite the counter; it has to be refused like "Other". The last two names in the loop are
    // refused although they are not in this dictionary.
    setBaskets({{"Other", QVariantMap{{"Basket id", 5}}}, {"Last Basket id", 5}});
    pane(kSBMusicPane)->tick(28);
    for (QString name : {"Other", "Last Basket id", "An item of each duplicate group",
                         "All but one item of each duplicate group"}) {
        // Emptied in each round, so that the count of one below belongs to this name alone.
        alerts.requests.clear();
        panel->showPanel({});
        panel->setNameFieldText(name);
        EXPECT_FALSE(panel->performAction(QBZTSBPanelCntrl::kCreateTag)) << name.toStdString();
        EXPECT_TRUE(panel->panel()->isSheetVisible());
        ASSERT_EQ(alerts.requests.size(), 1);
        EXPECT_TRUE(alerts.requests[0].messageText.contains(name)) << alerts.requests[0].messageText.toStdString();
    }
    // A refused name uses up no id and adds no record: the two entries are still "Other" and the
    // counter.
    EXPECT_EQ(baskets().value("Last Basket id").toInt(), 5);
    EXPECT_EQ(baskets().size(), 2);
}

TEST_F(Panel, NoCriterionBeepsAndSavesNothing)
{
    QBZTResultPanel status;
    make({{"isSameSearch", true}, {"resultPanelCntrl", QVariant::fromValue<QObject*>(&status)}});
    // The priority group does not count as a criterion by itself, and a key that is present but
    // false does not either. The size group alone is enough.
    EXPECT_FALSE(panel->criteriaIsValid({{"isPriorityGroup", true}, {"isName", false}}));
    EXPECT_TRUE(panel->criteriaIsValid({{"isSizeGroup", true}}));
    panel->showPanel({});
    // The beep count is not reset by the fixture, so the test compares against a starting value
    // instead of fixed numbers.
    const int beeps = PaneBeepCount();
    EXPECT_FALSE(panel->performAction(QBZTSBPanelCntrl::kCreateTag));
    EXPECT_EQ(PaneBeepCount(), beeps + 1);
    EXPECT_EQ(status.statusText(), tr_("No_Criteria"));
    // Unlike a taken name, which leaves the sheet open for correction, a missing criterion closes
    // it.
    EXPECT_FALSE(panel->panel()->isSheetVisible());
    EXPECT_FALSE(baskets().contains("Smart Basket 1"));
    // Only the priority group on is no criterion either.
    panel->showPanel({});
    panel->criteriaViewCntrl()->setControlsValueFromCriteria({{"isPriorityGroup", true}});
    EXPECT_FALSE(panel->performAction(QBZTSBPanelCntrl::kCreateTag));
    EXPECT_EQ(PaneBeepCount(), beeps + 2);
    // Comparing with an invalid variant shows that the counter was never written; toInt() would
    // read a missing key and a stored 0 alike.
    EXPECT_EQ(baskets().value("Last Basket id"), QVariant());
    // Close ends the sheet without a beep.
    panel->showPanel({});
    EXPECT_FALSE(panel->performAction(QBZTSBPanelCntrl::kCloseTag));
    EXPECT_EQ(PaneBeepCount(), beeps + 2);
    EXPECT_FALSE(panel->panel()->isSheetVisible());
}

// Song columns when the basket reads song tags or the search compared songs;
// else EXIF columns when the basket reads photo data or the search compared
// them; the "no duplicate" sets after a search that was no duplicates search.
TEST_F(Panel, ColumnsFollowTheSearchAndTheCriteria)
{
    const QVariantMap sessions = QBFerrowAppColumnSessions::defaultListViewSessions();
    // The first three flags describe the search, the last two what the basket reads. Song columns
    // win over EXIF columns: an EXIF search with a basket reading song tags, {false, false, true,
    // true, false}, gives "1002 no duplicate". With neither kind involved the sets have ids of
    // their own, "1000" after a duplicates search and "1001" otherwise, without the suffix.
    const struct {
        bool same, songSearch, exifSearch, songTags, photoTags;
        const char* expected;
    } cases[] = {
        {false, true, true, true, false, "1002 no duplicate"},
        {false, true, true, false, true, "1002 no duplicate"},
        {false, true, true, false, false, "1002 no duplicate"},
        {false, false, true, false, false, "1003 no duplicate"},
        {false, false, true, true, false, "1002 no duplicate"},
        {false, false, false, false, true, "1003 no duplicate"},
        {false, false, false, false, false, "1001"},
        {true, false, false, false, false, "1000"},
        {true, false, false, false, true, "1003"},
        {true, true, false, false, false, "1002"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        // The search flags reach the controller through its settings, so each row needs a new one;
        // the basket's two flags are plain arguments of the call below.
        make({{"isSameSearch", c.same}, {"isSearchSong", c.songSearch}, {"isSearchExif", c.exifSearch}});
        EXPECT_EQ(panel->columnsForSmartBasket(c.songTags, c.photoTags), sessions.value(c.expected).toList());
    }
}

TEST_F(Panel, LabelNamesAreSavedAsColourNames)
{
    StandInPane* misc = pane(kSBMiscPane);
    auto* popup = static_cast<PlainControl*>(misc->row(10).controls["popup2"]);
    popup->setItemState(0, 1);
    popup->setItemState(3, 1);
    panel->showPanel({});
    misc->tick(10);
    ASSERT_EQ(panel->performAction(QBZTSBPanelCntrl::kCreateTag), 3);
    QTextDocument doc;
    ASSERT_TRUE(descriptiondata::loadIntoDocument(record("Smart Basket 1").value("Description Data"), &doc));
    // QTextDocument keeps an inline image as this single character in its plain text, so the
    // expected string has one before each colour name.
    const QString image(QChar::ObjectReplacementCharacter);
    EXPECT_TRUE(doc.toPlainText().contains("\"" + image + " orange\", \"" + image + " green\""))
        << doc.toPlainText().toStdString();
    // The images travel inside the bytes.
    EXPECT_TRUE(QString::fromUtf8(record("Smart Basket 1").value("Description Data").toByteArray())
                    .contains("data:image/png;base64,"));
    // The live summary keeps the locations' names.
    EXPECT_TRUE(panel->criteriaViewCntrl()->descriptionText()->toPlainText().contains("Docs"));
}

TEST_F(Panel, ModifyKeepsIdAndColumnsAndMovesARenamedRecord)
{
    pane(kSBMusicPane)->tick(28);
    panel->showPanel({});
    panel->setNameFieldText("Songs");
    ASSERT_EQ(panel->performAction(QBZTSBPanelCntrl::kCreateTag), 3);
    QVariantMap saved = record("Songs");
    // These columns differ from the song columns the controller would choose for this basket. If
    // they survive the modification, they were kept and not worked out again.
    saved.insert("Columns", QVariantList{QVariantMap{{"identifier", "name"}}});
    // Puts the edited record back and adds "Kept" with id 9, while the counter stays at 3. Every
    // other saved entry is carried over, since setBaskets replaces the whole dictionary.
    setBaskets([&] { QVariantMap b = baskets(); b.insert("Songs", saved); b.insert("Kept", QVariantMap{{"Basket id", 9}}); return b; }());

    // Keeping the name is accepted.
    panel->showPanel(saved);
    EXPECT_EQ(panel->createButtonTitle(), "Modify");
    EXPECT_EQ(panel->nameFieldText(), "Songs");
    EXPECT_FALSE(panel->modifyInstallHidden());   // not in a column here
    // The basket's own old name is in the dictionary, so the check for taken names has to leave it
    // out; otherwise an unrenamed basket could not be saved.
    EXPECT_EQ(panel->performAction(QBZTSBPanelCntrl::kCreateTag), 3);
    EXPECT_TRUE(alerts.requests.isEmpty());

    // Renaming moves the record; id and columns stay.
    panel->showPanel(record("Songs"));
    panel->setNameFieldText("Love songs");
    EXPECT_EQ(panel->performAction(QBZTSBPanelCntrl::kModifyInstallTag), 3);
    EXPECT_FALSE(baskets().contains("Songs"));
    const QVariantMap moved = record("Love songs");
    EXPECT_EQ(moved.value("Basket id").toInt(), 3);
    EXPECT_EQ(moved.value("Columns"), saved.value("Columns"));
    // Modifying takes no new id, so the counter stays where the first save left it.
    EXPECT_EQ(baskets().value("Last Basket id").toInt(), 3);
    // A successful save ends the modifying state and drops the old criteria.
    EXPECT_FALSE(panel->isModified());
    EXPECT_TRUE(panel->oldCriteria().isEmpty());

    // Another basket's name is refused while modifying.
    panel->showPanel(moved);
    panel->setNameFieldText("Kept");
    EXPECT_FALSE(panel->performAction(QBZTSBPanelCntrl::kCreateTag));
    // After a refusal the state remains, so a corrected name still modifies the same record
    // instead of creating a new basket.
    EXPECT_TRUE(panel->isModified());
}

TEST_F(Panel, LocationBasketsAreNumberedAndTyped)
{
    // The folder has to exist, because a location that is missing gives no criterion and no
    // basket.
    const QString path = tree.folder("Music");
    EXPECT_EQ(panel->basketWithLocation({{"path", path}, {"option", 2}}), 3);
    EXPECT_EQ(panel->basketWithLocation({{"path", path}, {"option", 1}}), 4);
    const QVariantMap one = record("Location: # 1");
    EXPECT_EQ(one.value("Basket type").toInt(), 5);
    const QVariantMap criteria = one.value("Criteria").toMap();
    EXPECT_EQ(criteria.value("isLocation"), QVariant(true));
    EXPECT_EQ(criteria.value("locationStruct").toMap().value("path").toString(), path);
    // This basket was made with option 2 and stores whichItem 1, so the stored choice is not the
    // option number itself.
    EXPECT_EQ(criteria.value("reportGroupStruct").toMap().value("whichItem").toInt(), 1);
    EXPECT_EQ(record("Location: # 2").value("Basket type").toInt(), 5);
    // Background creation asks nothing: neither an alert nor the sheet may appear.
    EXPECT_TRUE(alerts.requests.isEmpty());
    EXPECT_FALSE(panel->panel()->isSheetVisible());
}

TEST_F(Panel, ANewBasketAfterALocationBasketStartsWithoutItsCriteria)
{
    const QString path = tree.folder("Music");
    ASSERT_EQ(panel->basketWithLocation({{"path", path}, {"option", 1}}), 3);
    panel->showPanel({});
    // Making the location basket must leave nothing behind in the controller, or the next new
    // basket would silently be limited to that folder.
    const QVariantMap criteria = panel->criteriaViewCntrl()->collectCriteria();
    EXPECT_FALSE(criteria.value("isLocation").toBool());
    EXPECT_FALSE(criteria.contains("locationStruct") && criteria.value("isLocation").toBool());
    panel->performAction(0);
}

TEST_F(Panel, ALocationNameInUseMovesTheNumberingOn)
{
    setBaskets({{"Location: # 1", QVariantMap{{"Basket id", 3}, {"Basket type", 1}}}, {"Last Basket id", 3}});
    const QString path = tree.folder("Photos");
    // Number 1 is taken, so the baskets become "Location: # 2" with id 4 and "Location: # 3" with
    // id 5. The existing record is not overwritten, which its type 1 shows at the end.
    EXPECT_EQ(panel->basketWithLocation({{"path", path}, {"option", 1}}), 4);
    EXPECT_EQ(panel->basketWithLocation({{"path", path}, {"option", 1}}), 5);
    EXPECT_TRUE(baskets().contains("Location: # 2"));
    EXPECT_TRUE(baskets().contains("Location: # 3"));
    EXPECT_EQ(record("Location: # 1").value("Basket type").toInt(), 1);
}

TEST_F(Panel, ARefusedBackgroundBasketChangesNothing)
{
    setBaskets({{"Old", QVariantMap{{"Basket id", 3}, {"Basket type", 1}}}, {"Last Basket id", 3}});
    // A location that is gone gives no criterion.
    EXPECT_FALSE(panel->basketWithLocation({{"path", tree.at("gone")}, {"option", 1}}));
    // Strategy criteria the panes refuse (an empty song name).
    QVariantMap k = QBZTSBPanelCntrl::emptyCriteria();
    // The name is already taken as well, so a failed attempt that wrote its record anyway would
    // replace "Old" and change its type from 1.
    k.insert("basketName", "Old");
    k.insert("isSongName", true);
    k.insert("songNameStruct", QVariantMap{{"whichItem", 1}, {"string", ""}});
    EXPECT_FALSE(panel->basketWithStrategy(k));
    EXPECT_EQ(record("Old").value("Basket type").toInt(), 1);
    EXPECT_EQ(baskets().value("Last Basket id").toInt(), 3);
    EXPECT_EQ(baskets().size(), 2);
    EXPECT_TRUE(alerts.requests.isEmpty());

    // A valid strategy under a taken name is numbered.
    k.insert("songNameStruct", QVariantMap{{"whichItem", 1}, {"string", "Blue"}});
    // The refused attempts used no id, so this basket gets 4, right after the saved 3. A taken
    // name gets a number here, where the sheet would show an alert.
    EXPECT_EQ(panel->basketWithStrategy(k), 4);
    EXPECT_EQ(record("Old 1").value("Basket type").toInt(), 6);
    EXPECT_EQ(record("Old").value("Basket type").toInt(), 1);
}

TEST_F(Panel, LibraryListsAreSavedWithoutChildren)
{
    const QVariantList children{1, 2};
    const QVariantMap entryIn{{"name", "<b>Mix</b>"}, {"child", children}};
    const QVariantMap list{{"whichItem", 1}, {"libArray", QVariantList{entryIn}}};
    QVariantMap s;
    s.insert("isiTunesIsIn", true);
    s.insert("iTunesIsInStruct", list);
    // A criterion that is off and has no struct beside it has to pass through the cleaning too.
    s.insert("isMailIsIn", false);
    // Works in place on the map. It empties the children of the list entries and strips the markup
    // from their names, so "<b>Mix</b>" becomes "Mix".
    QBZTSBPanelCntrl::removeFoundItems(&s);
    // value(0) gives an invalid variant for an empty list, so a lost entry fails the name check
    // below instead of reading out of range.
    const QVariantMap entry = s.value("iTunesIsInStruct").toMap().value("libArray").toList().value(0).toMap();
    EXPECT_EQ(entry.value("child").toList(), QVariantList());
    EXPECT_EQ(entry.value("name").toString(), "Mix");
    EXPECT_EQ(QBZTSBPanelCntrl::ferrowLabelNameWithid(0), "orange");
    EXPECT_EQ(QBZTSBPanelCntrl::ferrowLabelNameWithid(3), "green");
    // An id beyond the named labels gives an empty string.
    EXPECT_EQ(QBZTSBPanelCntrl::ferrowLabelNameWithid(8), "");
}

} // namespace

namespace {

TEST_F(Panel, BuiltInIdsAreNeverGivenAndTheMiscPaneGatesTheButtons)
{
    // Counting on from 1 would give 2, but the first id handed out is 3, the same as with no
    // counter at all.
    setBaskets({{"Last Basket id", 1}});
    pane(kSBMusicPane)->tick(28);
    panel->showPanel({});
    EXPECT_EQ(panel->performAction(QBZTSBPanelCntrl::kCreateTag), 3);

    // The message is addressed with the id of this controller's own panel. The button state is
    // checked directly afterwards without running events, so the handler has to act within post().
    NotificationCenter::local().post("enableCreateBtn", ObjectRegistry::idString(panel->panel()), {{"enable", false}});
    EXPECT_FALSE(panel->createEnabled());
    NotificationCenter::local().post("enableCreateBtn", ObjectRegistry::idString(panel->panel()), {{"enable", true}});
    EXPECT_TRUE(panel->createEnabled());
}

} // namespace
