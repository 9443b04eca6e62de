// The generic writer of a smart-basket criterion row, the row enabling and
// the flag rules, read back by the smart-basket criteria reader.
#include "SBTestRows.h"
#include "TestSupport.h"

#include "baskets/QBZTSmartBasketCriteria.h"
#include "foundation/GlobalState.h"
#include "platform/NotificationCenter.h"
#include "platform/ObjectRegistry.h"

#include <gtest/gtest.h>

using namespace ferrow;
using namespace ferrow::test::sb;

namespace {

using K = CriteriaControl::Kind;

// Each test gets a fresh view and a fresh set of rows. A test builds a ControlsDict by hand, the
// view turns it into a map, and the expectations look at that map, so no pane or window is needed.
struct Writer : ::testing::Test {
    QBZTSBCriteriaSuperview view;
    Rows rows;

    // The number given to the ControlsDict selects the key list, so the same controls are written
    // under different names for different tags. An empty optional means the row was refused.
    std::optional<QVariantMap> write(const ControlsDict& c) { return view.criteriaWithDict(c, QBZTSBCriteriaSuperview::criterionKeys(c.number())); }

    // Here popup1 holds the operator and popup2 the unit, tag 1 for KB and 2 for MB. The second
    // size stays empty unless a test needs it.
    ControlsDict size(const QString& first, int op, int unit, const QString& second = {})
    {
        ControlsDict c(6);
        c.set("popup1", rows.popup(op)).set("field1", rows.field(first)).set("popup2", rows.popup(unit, {{1, "KB"}, {2, "MB"}}))
            .set("field2", rows.field(second));
        return c;
    }
    // Serves the tags whose row is one operator and one text field; the tag alone decides which
    // rule the text must pass.
    ControlsDict text(int tag, const QString& value, int op = 1)
    {
        ControlsDict c(tag);
        c.set("popup1", rows.popup(op)).set("field1", rows.field(value));
        return c;
    }
};

TEST_F(Writer, SizesAreBytesOfTheUnitAndABetweenNeedsAGreaterSecondSize)
{
    // The byte counts below hold only with a divider of 1000. With 1024, 10 KB would be 10240, so
    // the test stops here rather than fail on each figure.
    ASSERT_EQ(SizeDivider(), 1000);
    auto kb = write(size("10", 1, 1));
    ASSERT_TRUE(kb);
    EXPECT_EQ(kb->value("size").toULongLong(), 10000u);
    // An unused second size is stored as false. A missing key would give an invalid QVariant,
    // which does not equal false, so this also proves that the key is there.
    EXPECT_EQ(kb->value("beetweenSize"), QVariant(false));
    EXPECT_EQ(kb->value("sizeScale").toInt(), 1);
    EXPECT_EQ(kb->value("whichItem").toInt(), 1);
    auto mb = write(size("10", 1, 2));
    ASSERT_TRUE(mb);
    EXPECT_EQ(mb->value("size").toULongLong(), 10000000u);
    EXPECT_EQ(mb->value("sizeScale").toInt(), 2);
    auto between = write(size("5", 4, 1, "7"));
    ASSERT_TRUE(between);
    // With operator 4 the same key holds a byte count instead of false: 7 KB is 7 x 1000.
    EXPECT_EQ(between->value("beetweenSize").toULongLong(), 7000u);

    // A first size that is zero, empty or negative refuses the whole row. With operators 4 and 5
    // the second size must also be greater, so 5 to 5 fails, and so does an empty second field.
    EXPECT_FALSE(write(size("0", 1, 1)));
    EXPECT_FALSE(write(size("", 1, 1)));
    EXPECT_FALSE(write(size("-3", 1, 1)));
    EXPECT_FALSE(write(size("5", 4, 1, "5")));
    EXPECT_FALSE(write(size("5", 5, 1, "")));
}

TEST_F(Writer, YearBitRateAndTextRows)
{
    struct Case {
        int tag;
        QString value;
        QVariant expected;  // invalid: nothing written
    };
    // A year needs exactly four digits: 199 and 19999 fail by length, 19a9 by its letter. A bit
    // rate must be a number above zero, but is kept as the text that was typed. Tag 28 only
    // refuses empty text.
    const QList<Case> cases{
        {32, "199", {}},   {32, "19999", {}}, {32, "1999", 1999}, {32, "19a9", {}},
        {33, "128k", {}},  {33, "0", {}},     {33, "", {}},       {33, "128", QString("128")},
        {28, "", {}},      {28, "Love", QString("Love")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString("tag %1 '%2'").arg(c.tag).arg(c.value).toStdString());
        auto out = write(text(c.tag, c.value));
        if (!c.expected.isValid()) {
            EXPECT_FALSE(out);
            continue;
        }
        ASSERT_TRUE(out);
        // Position 1 in the key list is the name under which field1 is stored, so the loop needs
        // no key name for each tag.
        const QString key = QBZTSBCriteriaSuperview::criterionKeys(c.tag).value(1);
        EXPECT_EQ(out->value(key), c.expected);
        // QVariant equality accepts equal numbers of different types, so the type is compared too:
        // 1999 has to be stored as an int.
        EXPECT_EQ(out->value(key).typeId(), c.expected.typeId());
    }
}

// Operator 7 takes its meaning from the second popup and the separator, so an empty field1 is
// allowed and stored as false. With operator 1 the same empty text refuses the row, as the last
// line checks.
TEST_F(Writer, NameEndingWithANumberKeepsTheTextNo)
{
    ControlsDict c(0);
    auto* combo = rows.make(K::TextField);
    combo->setText("-_");
    c.set("popup1", rows.popup(7)).set("field1", rows.field("")).set("popup2", rows.popup(2)).set("combo1", combo);
    auto out = write(c);
    ASSERT_TRUE(out);
    EXPECT_EQ(out->value("whichItem").toInt(), 7);
    EXPECT_EQ(out->value("string"), QVariant(false));
    EXPECT_EQ(out->value("whichItem2").toInt(), 2);
    EXPECT_EQ(out->value("separator").toString(), "-_");
    EXPECT_EQ(out->value("arraySeparators"), QVariant(false));
    EXPECT_FALSE(write(text(0, "", 1)));
}

// Minutes and seconds are joined into one number: 3 x 60 + 5 = 185. The tolerance is read from the
// text of the label stringField3, not from an editable field.
TEST_F(Writer, DurationIsSecondsWithTheTolerance)
{
    auto row = [&](const QString& m, const QString& s) {
        ControlsDict c(34);
        c.set("popup1", rows.popup(1)).set("field1", rows.field(m)).set("field2", rows.field(s))
            .set("stringField1", rows.label(":")).set("stringField3", rows.label("4"));
        return c;
    };
    auto out = write(row("3", "05"));
    ASSERT_TRUE(out);
    EXPECT_EQ(out->value("duration").toInt(), 185);
    EXPECT_EQ(out->value("tolerance").toInt(), 4);
    // Seconds of 75 are refused, not carried over into the minutes. Empty minutes refuse the row
    // even when the seconds are valid.
    EXPECT_FALSE(write(row("3", "75")));
    EXPECT_FALSE(write(row("", "05")));
}

// The stored list holds item tags, not titles or positions. Photos, tag 2, is unticked, which
// leaves 0 and 3.
TEST_F(Writer, LabelRowsTakeTickedEnabledItems)
{
    auto row = [&](const QList<Rows::LabelItem>& items) {
        ControlsDict c(10);
        c.set("popup1", rows.popup(1)).set("popup2", rows.multi(items));
        return c;
    };
    auto out = write(row({{0, "Music", true}, {2, "Photos", false}, {3, "Docs", true}}));
    ASSERT_TRUE(out);
    EXPECT_EQ(out->value("whichItems").toList(), (QVariantList{0, 3}));
    // A ticked item that is disabled does not count. When no item is left the row is refused
    // instead of being written with an empty list.
    EXPECT_FALSE(write(row({{0, "Music", true, false}, {3, "Docs", true, false}})));
    EXPECT_FALSE(write(row({{0, "Music", false}})));

    ControlsDict dup(11);
    dup.set("popup1", rows.popup(1)).set("popup2", rows.multi({{11, "one location", true}, {1, "A", false}}));
    out = write(dup);
    ASSERT_TRUE(out);
    EXPECT_EQ(out->value("whichItems").toList(), QVariantList{11});

    // The scan of images stops at the first ticked item above 9.
    PlainControl* images = rows.multi({{1, "A", true}, {2, "B", true, false}, {12, "all", true}, {4, "D", true}});
    // Tag 1 is taken, tag 2 is skipped because it is disabled, and tag 12 is taken and ends the
    // scan, so tag 4 is never reached although it is ticked.
    EXPECT_EQ(QBZTSBCriteriaSuperview::multiplePopupSelectionImages(images), (QList<int>{1, 12}));
}

TEST_F(Writer, CoordinatesCompareWholeValuesAndShareTheTolerance)
{
    // Fields 1 to 3 are the degrees, minutes and seconds of the first coordinate, fields 4 to 6
    // those of the second. The operator and the tolerance vary by call.
    auto row = [&](int tag, int op, QList<QString> f, QList<QString> tol) {
        ControlsDict c(tag);
        c.set("popup1", rows.popup(op)).set("popup2", rows.popup(1, {{1, "N"}, {2, "S"}}));
        // QList::value gives an empty string past the end, so a short list leaves the remaining
        // fields blank.
        for (int i = 0; i < 6; ++i)
            c.set(QString("field%1").arg(i + 1), rows.field(f.value(i)));
        // The tolerance fields are also numbered from field1; commonKey keeps them from replacing
        // the row's own fields in the dictionary.
        for (int i = 0; i < 3; ++i)
            c.set(QBZTSBCriteriaSuperview::commonKey(QString("field%1").arg(i + 1)), rows.field(tol.value(i)));
        return c;
    };
    // From 10 degrees 40 minutes to 11 degrees 10 minutes is a valid range although 10 minutes is
    // less than 40, because the parts are not compared one by one. Three zero tolerances count as
    // no tolerance.
    auto out = write(row(36, 7, {"10", "40", "0", "11", "10", "0"}, {"0", "0", "0"}));
    ASSERT_TRUE(out);
    EXPECT_EQ(out->value("isTolerance"), QVariant(false));
    EXPECT_EQ(out->value("toleranceDegressValue"), QVariant(false));
    EXPECT_EQ(out->value("latitudeWhichItem").toInt(), 7);
    EXPECT_EQ(out->value("latitudeMinutesValue").toInt(), 40);
    EXPECT_EQ(out->value("latitudeRef").toString(), "N");
    EXPECT_EQ(out->value("latitudeBetDegressValue").toInt(), 11);
    // Same degrees, fewer minutes: reversed.
    EXPECT_FALSE(write(row(36, 7, {"10", "40", "0", "10", "30", "0"}, {})));
    // Two equal coordinates are accepted with operator 8, unlike two equal sizes with operator 4.
    EXPECT_TRUE(write(row(37, 8, {"10", "40", "0", "10", "40", "0"}, {})));
    // One tolerance part above zero is enough to set the flag, and seconds keep their fraction.
    // Without a second coordinate its keys hold false.
    out = write(row(37, 1, {"5", "0", "1.5"}, {"0", "2", "0"}));
    ASSERT_TRUE(out);
    EXPECT_EQ(out->value("isTolerance"), QVariant(true));
    EXPECT_EQ(out->value("toleranceMinutesValue").toInt(), 2);
    EXPECT_DOUBLE_EQ(out->value("longitudeSecondValue").toDouble(), 1.5);
    EXPECT_EQ(out->value("longitudeBetDegressValue"), QVariant(false));
}

TEST_F(Writer, SharedControlsStayLiveWhileTheSisterRowIsOn)
{
    PlainControl* sharedPopup = rows.popup(1);
    PlainControl* sister = rows.check(1, "Height", true);
    PlainControl* check = rows.check(0, "Width", false);
    ControlsDict c(38);
    // The popup sits under a common key because two rows use it, and extraCheck tells the view
    // which other check keeps it in use. The row's own field1 depends on its own check alone.
    c.set("check1", check).set("field1", rows.field("10")).set("extraCheck", sister)
        .set(QBZTSBCriteriaSuperview::commonKey("popup1"), sharedPopup);
    view.updateCriteriaControl(check, c);
    EXPECT_TRUE(sharedPopup->isEnabled());
    EXPECT_FALSE(c["field1"]->isEditable());
    // With both checks off nobody needs the popup. The view does not see the change by itself, so
    // each new state is followed by another update.
    sister->setState(0);
    view.updateCriteriaControl(check, c);
    EXPECT_FALSE(sharedPopup->isEnabled());
    check->setState(1);
    view.updateCriteriaControl(check, c);
    EXPECT_TRUE(sharedPopup->isEnabled());
    EXPECT_TRUE(c["field1"]->isEditable());
    // Three updates ran but the text was selected once, when the row was on. The counter belongs
    // to PlainControl, hence the cast.
    EXPECT_EQ(static_cast<PlainControl*>(c["field1"])->selectTextCount, 1);
}

TEST_F(Writer, WriteRowUnticksAnInvalidRowAndTheFlagRulesHold)
{
    QVariantMap criteria;
    PlainControl* check = rows.check(4, "Bit rate");
    ControlsDict bad = text(33, "128k");
    // A refused row unticks its check and stores a false flag without a struct, so the map never
    // claims a criterion that has no values.
    EXPECT_FALSE(view.writeRow(check, bad, &criteria));
    EXPECT_EQ(check->state(), 0);
    EXPECT_EQ(criteria.value("isBitRate"), QVariant(false));
    EXPECT_FALSE(criteria.contains("bitRateStruct"));

    // Tag 21 writes nothing at all.
    ControlsDict ipod(21);
    ipod.set("popup1", rows.popup(1));
    view.writeRow(rows.check(3, "iPod"), ipod, &criteria);
    EXPECT_FALSE(criteria.contains("isiPodIsIn"));

    // With latitude on, a false longitude flag is removed; with both off, it stays as false. A
    // false isiPodIsIn goes as well.
    QVariantMap lat{{"isLatLocationTaken", true}, {"isLonLocationTaken", false}, {"isiPodIsIn", false}};
    QBZTSBCriteriaSuperview::finishCriteria(&lat);
    EXPECT_FALSE(lat.contains("isLonLocationTaken"));
    EXPECT_FALSE(lat.contains("isiPodIsIn"));
    QVariantMap none{{"isLatLocationTaken", false}, {"isLonLocationTaken", false}};
    QBZTSBCriteriaSuperview::finishCriteria(&none);
    EXPECT_EQ(none.value("isLonLocationTaken"), QVariant(false));
}

TEST_F(Writer, TheReaderReadsWhatTheWriterWrote)
{
    QVariantMap criteria;
    view.writeRow(rows.check(4, "Bit rate"), text(33, "128", 3), &criteria);
    ControlsDict lat(36);
    lat.set("popup1", rows.popup(3)).set("popup2", rows.popup(1, {{1, "N"}}));
    for (int i = 1; i <= 6; ++i)
        lat.set(QString("field%1").arg(i), rows.field(i == 1 ? "45" : "0"));
    view.writeRow(rows.check(5, "Latitude"), lat, &criteria);
    // An unticked row only writes its false flag, so an empty dictionary is enough for it.
    view.writeRow(rows.check(6, "Longitude", false), ControlsDict(37), &criteria);
    EXPECT_EQ(criteria.value("isLonLocationTaken"), QVariant(false));
    QBZTSBCriteriaSuperview::finishCriteria(&criteria);
    criteria.insert("basketName", "b");
    // The bit rate travels as text, and the reader below still returns the number 128. Operator 3
    // comes back as "greater".
    EXPECT_EQ(criteria.value("bitRateStruct").toMap().value("bitRate").typeId(), QMetaType::QString);

    QBZTSmartBasketCriteria reader(criteria);
    EXPECT_EQ(reader.bitRate(), 128);
    EXPECT_TRUE(reader.isBitRateGreater());
    EXPECT_TRUE(reader.isPhotoTag());
    EXPECT_TRUE(reader.isLatitudeLocation());
    EXPECT_FALSE(reader.isLongitudeLocation());
}

} // namespace

namespace {

TEST_F(Writer, GroupEnablingSwitchesRowsAndRefreshesTheSummary)
{
    QObject window;
    view.setWindow(&window);
    int starts = 0;
    // The observer is registered under the id of the same window that the view was given, which is
    // how the view's notification reaches this counter.
    NotificationCenter::local().addObserver(&window, "startUpdateSummaryField", ObjectRegistry::idString(&window),
                                            [&](const Notification&) { ++starts; });
    PlainControl* check = rows.check(0, "song name", true);
    PlainControl* other = rows.check(1, "artist", true);
    PlainControl* alternate = rows.make(K::PushButton);
    alternate->setEnabled(false);
    ControlsDict row = text(28, "Love");
    // The row holds the listed check as check1. Its popup and field are not named in
    // controlsArray, yet they are switched with it, while a check outside the command stays as it
    // was.
    row.set("check1", check);
    EnableCommand command;
    command.controlsArray = {check};
    command.alternateControlsArray = {alternate};
    command.enable = false;
    command.allDictionaryControls.allControlsDicts = {row};
    view.enableForSpecialCriteria(command);
    EXPECT_FALSE(check->isEnabled());
    EXPECT_TRUE(alternate->isEnabled());
    EXPECT_FALSE(row["popup1"]->isEnabled());
    EXPECT_FALSE(row["field1"]->isEditable());
    EXPECT_TRUE(other->isEnabled());
    EXPECT_EQ(starts, 1);
    // The check stayed ticked while disabled, so enabling the group makes its field editable again
    // without another click.
    command.enable = true;
    view.enableForSpecialCriteria(command);
    EXPECT_TRUE(row["popup1"]->isEnabled());
    EXPECT_TRUE(row["field1"]->isEditable());
}

} // namespace
