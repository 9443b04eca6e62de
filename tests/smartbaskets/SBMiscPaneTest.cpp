/*
 * Exercises the misc pane through its controls: label menus, group rows, the location list and the
 * library lists. Settings come first, because they build the label items and decide which rows can
 * be used; ticks and picks follow, and criteriaValue collects the result. Saved maps go into a new
 * pane through setButtonsValues to show that each choice survives. The library lists load in the
 * background, so those tests wait for a list before reading from it.
 */
#include "LibraryListFixtures.h"

#include "criteria/PaneOutlets.h"
#include "baskets/QBZTSmartBasketCriteria.h"
#include "smartbaskets/QBZTSBMiscView.h"

#include <gtest/gtest.h>

using namespace ferrow;
using namespace ferrow::test;
using namespace ferrow::test::lists;

namespace {

// Passing false for same gives a search that is not for duplicates, which turns off the rows that
// need one.
QBZTSBMiscView::Settings settings(const QStringList& titles, bool same = true)
{
    QBZTSBMiscView::Settings s;
    s.isSameSearch = same;
    s.isiTunes = s.isiPhoto = s.isMail = true;
    s.isMulipleLocations = true;
    // Basket number i gets the label number i, so in these tests a label's tag equals its position
    // in the titles.
    for (int i = 0; i < titles.size(); ++i)
        s.labelBaskets.append({titles[i], QStringLiteral("/loc/%1").arg(i), i, {}});
    return s;
}

// Works for unticking too; either way the check is set first and the pane's rules run after it.
void tick(QBZTSBMiscView& pane, const char* check, bool on = true)
{
    pane.ctl(check)->setState(on ? 1 : 0);
    pane.checksAction(pane.ctl(check));
}

QStringList titles(CriteriaControl* popup)
{
    QStringList out;
    for (const auto& i : popup->items())
        out.append(i.title);
    return out;
}

// Returns tags in menu order, not in the order in which the items were picked.
QList<int> ticked(CriteriaControl* popup)
{
    QList<int> out;
    for (const auto& i : popup->items())
        if (i.state == 1)
            out.append(i.tag);
    return out;
}

} // namespace

TEST(SBMiscPane, LabelMenusFollowTheLabelBaskets)
{
    // Before any settings arrive there are no label baskets, so both label rows are off.
    QBZTSBMiscView pane;
    EXPECT_FALSE(pane.ctl("ferrowLabelCheck")->isEnabled());
    EXPECT_FALSE(pane.ctl("dupeLocCheck")->isEnabled());
    pane.setSettings(settings({"Music", "Photos", "Music"}, false));
    // Two baskets share a name, so the earlier one is numbered and the last keeps the plain title;
    // the menu can then tell them apart.
    EXPECT_EQ(titles(pane.labelPopup(0)), QStringList({"Music - 1", "Photos", "Music"}));
    // The duplicate-in menu has special items after the labels, so only its first three are
    // compared.
    EXPECT_EQ(titles(pane.labelPopup(1)).mid(0, 3), QStringList({"Music - 1", "Photos", "Music"}));
    EXPECT_TRUE(pane.ctl("ferrowLabelCheck")->isEnabled());
    // Not a duplicates search: no duplicate-in row, no group rows.
    EXPECT_FALSE(pane.ctl("dupeLocCheck")->isEnabled());
    EXPECT_FALSE(pane.ctl("sizeGroupCheck")->isEnabled());
}

TEST(SBMiscPane, SeveralChoicePopupsAndTheirExclusion)
{
    QBZTSBMiscView pane;
    pane.setSettings(settings({"A", "B", "C"}));
    tick(pane, "ferrowLabelCheck");
    tick(pane, "dupeLocCheck");
    // Each pick is preceded by the opening call, just as a real menu has to open before an item
    // can be chosen.
    pane.labelPopupWillOpen(0);
    pane.pickLabelItem(0, 0);
    pane.labelPopupWillOpen(0);
    pane.pickLabelItem(0, 2);
    EXPECT_EQ(ticked(pane.labelPopup(0)), QList<int>({0, 2}));
    // Picking a ticked item again unticks it.
    pane.labelPopupWillOpen(0);
    pane.pickLabelItem(0, 2);
    EXPECT_EQ(ticked(pane.labelPopup(0)), QList<int>({0}));
    // A label ticked for the label row is disabled in the duplicate-in pop-up.
    EXPECT_FALSE(pane.validateLabelItem(1, 0));
    EXPECT_TRUE(pane.validateLabelItem(1, 1));
    pane.labelPopupWillOpen(1);
    pane.pickLabelItem(1, 1);
    // The exclusion works in both directions: label 1 now belongs to the duplicate-in popup and is
    // refused in the label popup.
    EXPECT_FALSE(pane.validateLabelItem(0, 1));
    // The all-locations item clears the label ticks there.
    pane.labelPopupWillOpen(1);
    // Item 12 replaces the tick on label 1 instead of joining it, so the written list holds 12
    // alone.
    pane.pickLabelItem(1, 12);
    EXPECT_EQ(ticked(pane.labelPopup(1)), QList<int>({12}));
    QVariantMap c;
    pane.criteriaValue(&c);
    EXPECT_EQ(c.value("ferrowLabelStruct").toMap().value("whichItems").toList(), QVariantList({0}));
    EXPECT_EQ(c.value("duplicateInStruct").toMap().value("whichItems").toList(), QVariantList({12}));

    QBZTSBMiscView other;
    other.setSettings(settings({"A", "B", "C"}));
    // The settings must be in place before this call, since the ticks are restored onto label
    // items that the settings create.
    other.setButtonsValues(c);
    EXPECT_EQ(ticked(other.labelPopup(1)), QList<int>({12}));
    EXPECT_EQ(ticked(other.labelPopup(0)), QList<int>({0}));
    // Unticking the row clears its labels.
    tick(other, "ferrowLabelCheck", false);
    EXPECT_TRUE(ticked(other.labelPopup(0)).isEmpty());
}

TEST(SBMiscPane, GroupRowsExcludeEachOtherButTheDates)
{
    QBZTSBMiscView pane;
    pane.setSettings(settings({"A"}));
    tick(pane, "eachGroupCheck");
    // Ticking the first date row switches eachGroupCheck off. The second date row leaves the first
    // one on, because the two dates may be combined.
    tick(pane, "dateCreaGroupCheck");
    tick(pane, "dateModGroupCheck");
    EXPECT_EQ(pane.ctl("eachGroupCheck")->state(), 0);
    EXPECT_EQ(pane.ctl("dateCreaGroupCheck")->state(), 1);
    tick(pane, "bitRateCheck");
    // The size row clears everything ticked before it, both dates included.
    tick(pane, "sizeGroupCheck");
    for (const char* c : {"eachGroupCheck", "dateCreaGroupCheck", "dateModGroupCheck", "bitRateCheck"})
        EXPECT_EQ(pane.ctl(c)->state(), 0) << c;
    EXPECT_EQ(pane.ctl("sizeGroupCheck")->state(), 1);
    // The tie check follows "is".
    EXPECT_TRUE(pane.ctl("sizeGroupMultipleCheck")->isEnabled());
    pane.ctl("sizeGroupPopup1")->selectTag(2);
    // Selecting a tag in the popup changes nothing else by itself; this action makes the tie check
    // follow the new choice.
    pane.basicsAction(5);
    EXPECT_FALSE(pane.ctl("sizeGroupMultipleCheck")->isEnabled());
    // Both date rows on: each writes the values of its own controls.
    tick(pane, "dateCreaGroupCheck");
    tick(pane, "dateModGroupCheck");
    pane.ctl("datePopup2")->selectTag(2);          // created: the oldest
    pane.ctl("dateModGroupPopup2")->selectTag(1);  // modified: the newest
    pane.ctl("dateModGroupPopup1")->selectTag(2);  // ... is not
    // The modified row has its own popup tag, so choosing "is not" there disables only its own tie
    // check and leaves the created row's alone.
    pane.basicsAction(QBZTSBMiscView::kDateModifiedPopupTag);
    EXPECT_FALSE(pane.ctl("dateModGroupMultipleCheck")->isEnabled());
    EXPECT_TRUE(pane.ctl("dateMultipleCheck")->isEnabled());
    QVariantMap c;
    pane.criteriaValue(&c);
    EXPECT_TRUE(c.value("isDateCreatedGroup").toBool());
    EXPECT_TRUE(c.value("isDateModifiedGroup").toBool());
    const QVariantMap created = c.value("dateCreatedGroupStruct").toMap();
    const QVariantMap modified = c.value("dateModifiedGroupStruct").toMap();
    // The two rows were given opposite values, 1 and 2 against 2 and 1, so a control shared or
    // swapped between them would show up here.
    EXPECT_EQ(created.value("whichItem").toInt(), 1);
    EXPECT_EQ(created.value("whichItem2").toInt(), 2);
    EXPECT_EQ(modified.value("whichItem").toInt(), 2);
    EXPECT_EQ(modified.value("whichItem2").toInt(), 1);
    // Restored, each row shows its own rule again; unticking one leaves the
    // other's controls on.
    QBZTSBMiscView again;
    again.setSettings(settings({"A"}));
    again.setButtonsValues(c);
    EXPECT_EQ(again.ctl("datePopup2")->selectedTag(), 2);
    EXPECT_EQ(again.ctl("dateModGroupPopup1")->selectedTag(), 2);
    EXPECT_EQ(again.ctl("dateModGroupPopup2")->selectedTag(), 1);
    tick(again, "dateCreaGroupCheck", false);
    EXPECT_FALSE(again.ctl("datePopup1")->isEnabled());
    EXPECT_TRUE(again.ctl("dateModGroupPopup1")->isEnabled());
}

TEST(SBMiscPane, LocationListPaths)
{
    TempTree tree;
    const QString folder = tree.folder("Music");
    QBZTSBMiscView pane;
    tick(pane, "itemLocCheck");
    // A path that does not exist cannot be added, so the plus button stays off until the field
    // names a real folder.
    pane.ctl("itemLocFld")->setText(tree.at("missing"));
    pane.updatePathField();
    EXPECT_FALSE(pane.ctl("itemLocPlusBtn")->isEnabled());
    // The trailing slash is accepted while typing and removed on adding, so the list holds the
    // folder in one form and can recognise it later.
    pane.ctl("itemLocFld")->setText(folder + "/");
    pane.updatePathField();
    EXPECT_TRUE(pane.ctl("itemLocPlusBtn")->isEnabled());
    pane.addPathAction();
    ASSERT_TRUE(pane.locationsArray());
    EXPECT_EQ(*pane.locationsArray(), QStringList({folder}));
    // The beep counter runs on across tests, so only the increase is compared.
    const int beeps = PaneBeepCount();
    pane.ctl("itemLocFld")->setText(folder);
    // The folder is already in the list: the pane beeps and the list stays at one entry.
    pane.addPathAction();
    EXPECT_EQ(PaneBeepCount(), beeps + 1);
    EXPECT_EQ(pane.locationsArray()->size(), 1);
    QVariantMap c;
    pane.criteriaValue(&c);
    EXPECT_TRUE(c.value("isLocation").toBool());
    EXPECT_EQ(c.value("locationStruct").toMap().value("paths").toStringList(), QStringList({folder}));
    // The list goes into paths and the single path stays empty; the reader below takes its
    // locations from the list.
    EXPECT_EQ(c.value("locationStruct").toMap().value("path").toString(), "");
    // The basket's search reads that list as the location.
    const QBZTSmartBasketCriteria read(c);
    EXPECT_TRUE(read.isLocationIs());
    EXPECT_EQ(read.locationsArray(), QStringList({folder}));
    // Every path removed: no criterion, the row goes off.
    pane.selectLocationRow(0);
    pane.removePathAction();
    // The old map still holds the location struct, so it is emptied before the absence of that
    // struct is checked.
    c.clear();
    pane.criteriaValue(&c);
    EXPECT_EQ(c.value("isLocation"), QVariant(false));
    EXPECT_FALSE(c.contains("locationStruct"));
    EXPECT_EQ(pane.ctl("itemLocCheck")->state(), 0);
    // A location basket's single path restores as a one-path list.
    pane.setButtonsValues({{"isLocation", true}, {"locationStruct", QVariantMap{{"whichItem", 1}, {"path", folder}, {"searchSubFolder", true}}}});
    // The saved map had only the single path key, with no paths list.
    EXPECT_EQ(*pane.locationsArray(), QStringList({folder}));
}

TEST(SBMiscPane, LibraryRowsAndTheirLists)
{
    TempTree tree;
    writeITunesLibrary(usualPlaylists());
    // The songs are declared before the panes because the settings refer to them by reference, and
    // locals are destroyed in reverse order.
    const FoundItemList songs = tracks(tree, {17, 18, 19, 20});
    QBZTSBMiscView pane;
    QBZTSBMiscView::Settings s = settings({"A"});
    s.foundItems = [&](int) { return std::optional<FoundItemList>(songs); };
    pane.setSettings(s);
    // The whole-library row and the chosen-lists row exclude each other.
    tick(pane, "iTunesLibCheck");
    EXPECT_FALSE(pane.ctl("iTunesIsInCheck")->isEnabled());
    tick(pane, "iTunesLibCheck", false);
    EXPECT_TRUE(pane.ctl("iTunesIsInCheck")->isEnabled());
    // The row for the other library stays off here, so its flag is also left out of the criteria
    // further down.
    EXPECT_FALSE(pane.ctl("iPodIsInCheck")->isEnabled());
    // The is-in popup and list follow whether the is-in row can be chosen,
    // not its tick: live while it is unticked, off while the whole-library
    // row is on, and still live once it is unticked again.
    const auto isInLive = [&](bool live) {
        EXPECT_EQ(pane.ctl("iTunesIsInPopup")->isEnabled(), live);
        EXPECT_EQ(pane.ctl("iTunesIsInList")->isEnabled(), live);
    };
    isInLive(true);
    tick(pane, "iTunesLibCheck");
    isInLive(false);
    tick(pane, "iTunesLibCheck", false);
    isInLive(true);
    tick(pane, "iTunesIsInCheck");
    isInLive(true);
    tick(pane, "iTunesIsInCheck", false);
    isInLive(true);
    // A pane restored with the row off shows it live too.
    QBZTSBMiscView restored;
    restored.setSettings(s);
    restored.setButtonsValues({{"isiTunesIsIn", false}});
    EXPECT_TRUE(restored.ctl("iTunesIsInPopup")->isEnabled());

    tick(pane, "iTunesIsInCheck");
    // Ticking the row starts loading the list. Reading the criteria before it has arrived would
    // find no library to write.
    ASSERT_TRUE(waitUntil([&] { return bool(pane.lists()->list(sblists::kiTunesTag)); }));
    QVariantMap c;
    pane.criteriaValue(&c);
    ASSERT_TRUE(c.value("isiTunesIsIn").toBool());
    QVariantList lib = c.value("iTunesIsInStruct").toMap().value("libArray").toList();
    // Nothing was picked in the list, so the default choice is written: one entry that stands for
    // the whole library.
    ASSERT_EQ(lib.size(), 1);
    EXPECT_TRUE(lib[0].toMap().value("isMainLibrary").toBool());
    EXPECT_FALSE(c.contains("isiPodIsIn"));
    // "is not" with the whole library: no criterion, the check stays ticked.
    pane.ctl("iTunesIsInPopup")->selectTag(2);
    pane.basicsAction(8);
    c.clear();
    pane.criteriaValue(&c);
    // This differs from the other rows, where a refused criterion also unticks its check. Here the
    // user's tick survives and only the flag is false.
    EXPECT_EQ(c.value("isiTunesIsIn"), QVariant(false));
    EXPECT_EQ(pane.ctl("iTunesIsInCheck")->state(), 1);

    // A saved choice re-ticks its playlist in a new pane.
    QBZTSBMiscView other;
    other.setSettings(s);
    other.setButtonsValues({{"isiTunesIsIn", true},
                            {"iTunesIsInStruct", QVariantMap{{"whichItem", 1},
                                                             {"libArray", QVariantList{QVariantMap{{"id", 7}, {"isMainLibrary", false}}}}}}});
    // The saved playlist can only be ticked once its list has loaded, so the restored choice is
    // read after this wait.
    ASSERT_TRUE(waitUntil([&] { return bool(other.lists()->list(sblists::kiTunesTag)); }));
    c.clear();
    other.criteriaValue(&c);
    lib = c.value("iTunesIsInStruct").toMap().value("libArray").toList();
    ASSERT_EQ(lib.size(), 1);
    // Reading the id back from the second pane shows that playlist 7 is chosen there, not the
    // default whole library.
    EXPECT_EQ(lib[0].toMap().value("id").toInt(), 7);
}

TEST(SBMiscPane, SummaryNamesTheChosenLists)
{
    TempTree tree;
    writeITunesLibrary(usualPlaylists());
    const FoundItemList songs = tracks(tree, {17, 18, 19, 20});
    QBZTSBMiscView pane;
    QBZTSBMiscView::Settings s = settings({"A"});
    s.foundItems = [&](int) { return std::optional<FoundItemList>(songs); };
    pane.setSettings(s);
    tick(pane, "iTunesIsInCheck");
    ASSERT_TRUE(waitUntil([&] { return bool(pane.lists()->list(sblists::kiTunesTag)); }));
    // Row 1 of the loaded list is the playlist whose name is expected in the summary, so the click
    // has to come after the wait.
    pane.lists()->clickCheck(sblists::kiTunesTag, 1);
    // The flag is on only while the summary text is built and is reset straight after, so that
    // later reads of the pane give criteria again.
    pane.setIsForDescrString(true);
    const QVariantMap fragment = pane.summaryFragmentWithDict(pane.allDicts());
    pane.setIsForDescrString(false);
    EXPECT_TRUE(fragment.value("criteriaString").toString().contains("Road trip"))
        << fragment.value("criteriaString").toString().toStdString();
}
