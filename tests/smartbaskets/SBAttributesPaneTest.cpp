/*
 * Drives the file attribute rows through their named controls and checks what comes back: the
 * example line, the stored criteria and which rows are enabled. Where the pane must react, a test
 * sets the control state first and then calls the matching action by hand. Stored values are read
 * by letting criteriaValue fill an empty map. One test puts two panes in a shared window and
 * follows the notifications between them.
 */
#include "TestSupport.h"

#include "foundation/GlobalState.h"
#include "platform/NotificationCenter.h"
#include "platform/ObjectRegistry.h"
#include "smartbaskets/QBZTSBAttributesView.h"
#include "smartbaskets/QBZTSBMusicView.h"

#include <gtest/gtest.h>

using namespace ferrow;

namespace {
void tick(QBZTSBPane& pane, const char* check)
{
    pane.ctl(check)->setState(1);
    pane.checksAction(pane.ctl(check));
}
} // namespace

TEST(SBAttributesPane, SeparatorLists)
{
    QBZTSBAttributesView pane;
    const QStringList v = pane.comboValues();
    // Four entries keep the index size - 3 valid and leave at least one plain separator before it.
    ASSERT_GE(v.size(), 4);
    EXPECT_EQ(pane.separatorsFromString(v[v.size() - 3]), QStringList({" "}));
    EXPECT_EQ(pane.separatorsFromString("-_"), QStringList({"-", "_"}));
    // The literal is a backslash and a t, which stay together as one separator; a backslash with
    // nothing after it, as below, stands alone.
    EXPECT_EQ(pane.separatorsFromString("\\t"), QStringList({"\\t"}));
    EXPECT_EQ(pane.separatorsFromString("a\\"), QStringList({"a", "\\"}));
    EXPECT_EQ(pane.separatorsFromString("#"), QStringList({"#"}));
    // The last entry means every separator: with five entries, the first two plus the blank.
    EXPECT_EQ(pane.separatorsFromString(v.last()), v.mid(0, v.size() - 3) << " ");
}

// The second argument places the number: 1 puts it before the extension, 2 after the whole file
// name. Several separators are shown in parentheses, and operator 3 has no example.
TEST(SBAttributesPane, ExampleLineOfTheNumberOperators)
{
    QBZTSBAttributesView pane;
    const QStringList v = pane.comboValues();
    pane.ctl("nameSeparatorCombo")->setText(v[v.size() - 3]);
    EXPECT_EQ(pane.egStringModified(7, 1), "Song 1.mp3");
    pane.ctl("nameSeparatorCombo")->setText("-");
    EXPECT_EQ(pane.egStringModified(8, 2), "Song.mp3- " + pane.noNumber());
    EXPECT_EQ(pane.egStringModified(7, 2), "Song.mp3-1");
    pane.ctl("nameSeparatorCombo")->setText("-_");
    EXPECT_EQ(pane.egStringModified(7, 1), "Song(" + pane.anyOf() + "-_)1.mp3");
    EXPECT_EQ(pane.egStringModified(3, 1), "");
}

TEST(SBAttributesPane, NameRowWithANumberWritesItsSeparators)
{
    QBZTSBAttributesView pane;
    tick(pane, "nameCheck");
    pane.ctl("namePopup")->selectTag(7);
    pane.ctl("namePopup2")->selectTag(2);
    // selectTag changes the pop-up; this call makes row 0 swap its text field for the separator
    // combo.
    pane.popupsAction(0);
    EXPECT_TRUE(pane.ctl("nameFld")->isHidden());
    EXPECT_FALSE(pane.ctl("nameSeparatorCombo")->isHidden());
    pane.ctl("nameSeparatorCombo")->setText("-_");
    QVariantMap c;
    pane.criteriaValue(&c);
    const QVariantMap s = c.value("nameStruct").toMap();
    EXPECT_EQ(s.value("whichItem").toInt(), 7);
    EXPECT_EQ(s.value("string"), QVariant(false));
    EXPECT_EQ(s.value("whichItem2").toInt(), 2);
    EXPECT_EQ(s.value("separator").toString(), "-_");
    EXPECT_EQ(s.value("arraySeparators").toStringList(), QStringList({"-", "_"}));
}

TEST(SBAttributesPane, SizesAreWrittenInBytesAndRestoredInTheUnit)
{
    // The byte counts below hold for a divider of 1000: 2 * 1000 = 2000 and 2 * 1000 * 1000 =
    // 2000000.
    ASSERT_EQ(SizeDivider(), 1000);
    QBZTSBAttributesView pane;
    tick(pane, "sizeCheck");
    pane.ctl("sizeFld")->setText("2");
    for (const auto& [unit, bytes] : {std::pair{1, 2000ull}, std::pair{2, 2000000ull}}) {
        pane.ctl("sizeScalePopup")->selectTag(unit);
        QVariantMap c;
        pane.criteriaValue(&c);
        EXPECT_EQ(c.value("sizeStruct").toMap().value("size").toULongLong(), bytes) << unit;
    }
    QBZTSBAttributesView other;
    other.setButtonsValues({{"isSize", true},
                            {"sizeStruct", QVariantMap{{"whichItem", 1}, {"size", 2500000}, {"beetweenSize", false}, {"sizeScale", 2}}}});
    // 2500000 bytes in unit 2 is 2.5, shown without its fraction.
    EXPECT_EQ(other.ctl("sizeFld")->text(), "2");
    EXPECT_EQ(other.ctl("sizeScalePopup")->selectedTag(), 2);
}

TEST(SBAttributesPane, KindFolderSwitchesTheFileRowsAndTheOtherPanesOff)
{
    QObject window;
    QBZTSBAttributesView attributes;
    QBZTSBMusicView music;
    for (QBZTSBCriteriaSuperview* p : std::initializer_list<QBZTSBCriteriaSuperview*>{&attributes, &music}) {
        p->setWindow(&window);
        NotificationCenter::local().post(sbnote::kInstallCriteriaNotification, p->idString());
    }
    QList<bool> posted;
    QObject listener;
    // Registered for this window's id before the row is ticked, so the list holds the whole
    // sequence of posts.
    NotificationCenter::local().addObserver(&listener, sbnote::kFolderOptionWasTouched, ObjectRegistry::idString(&window),
                                            [&](const Notification& n) { posted.append(n.userInfo.value("enable").toBool()); });
    // Chosen before the tick, so ticking yields exactly one post.
    attributes.ctl("kindPopup2")->selectTag(3);
    tick(attributes, "kindCheck");
    EXPECT_EQ(posted, QList<bool>({false}));
    for (const char* c : {"typeCheck", "extCheck", "creatorCheck", "sizeCheck"})
        EXPECT_FALSE(attributes.ctl(c)->isEnabled()) << c;
    EXPECT_TRUE(attributes.ctl("nameCheck")->isEnabled());
    EXPECT_FALSE(music.ctl("yearCheck")->isEnabled());
    attributes.ctl("kindPopup2")->selectTag(7);
    attributes.basicsAction(7);
    EXPECT_EQ(posted, QList<bool>({false, true}));
    EXPECT_TRUE(attributes.ctl("sizeCheck")->isEnabled());
    EXPECT_TRUE(music.ctl("yearCheck")->isEnabled());
}

TEST(SBAttributesPane, LabelItemsCarryTheFinderLabelBits)
{
    QBZTSBAttributesView pane;
    const QList<CriteriaControl::Item> items = pane.ctl("labelPopup2")->items();
    ASSERT_FALSE(items.isEmpty());
    // The mask leaves bits 1 to 3, so tags are even numbers from 0 to 14: 6 passes, 7 fails.
    for (const CriteriaControl::Item& i : items)
        EXPECT_EQ(i.tag & ~0x0E, 0) << i.tag;
    tick(pane, "labelCheck");
    pane.ctl("labelPopup2")->selectTag(items.last().tag);
    QVariantMap c;
    pane.criteriaValue(&c);
    EXPECT_EQ(c.value("labelStruct").toMap().value("whichItem2").toInt(), items.last().tag);
}
