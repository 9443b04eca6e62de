// The criteria writer, read back by the search's criteria reader.
#include "CriteriaFixtures.h"

#include "engine/CriteriaKeys.h"
#include "engine/QBZTSearchCriteria.h"
#include "foundation/GlobalState.h"
#include "foundation/QBDateUtilities.h"

#include <gtest/gtest.h>

#include <functional>

using namespace ferrow;
using namespace ferrow::testing;

namespace {

// One criterion on a pane of its own, ticked.
struct OneCriterion {
    // Must stay the first member: check below is made from k by its initialiser, and members are
    // initialised in declaration order.
    Controls k;
    TestPane pane{0, "Pane"};
    // State 1 means ticked. The tests read this box again after collecting, to see whether the
    // writer unticked a refused criterion.
    PlainControl* check = k.check(1, "criterion");

    // Call this before collect, which hands the pane its own dictionaries. The tick box goes in
    // beside the controls rather than among them, as it decides whether the criterion is taken at
    // all.
    void add(const ControlsDict& controls) { pane.add(controls, check, nullptr, nullptr, {{"name", "criterion"}}); }
    // No collector is passed, so the result is the returned map. With updateViews false a refused
    // criterion is still written off, but its box stays ticked.
    QVariantMap collect(bool updateViews = true) { return pane.collectCriteria(pane.allDicts(), nullptr, updateViews); }
};

// The name criterion with both boxes off and the two extra fields empty. A test that ticks check2
// must also fill field3 with the number of differences allowed, or the criterion is refused.
ControlsDict nameDict(Controls& k, int cell, int op, const QString& text)
{
    // The number given here picks the flag, the struct and the key list later, so it has to match
    // the controls set below.
    return ControlsDict(1)
        .set("matrix", k.matrix(cell, "name"))
        .set("popup1", k.textOps(op))
        .set("field1", k.field(text))
        .set("check1", k.check(0, "without extension"))
        .set("check2", k.check(0, "allow differences"))
        .set("field2", k.field())
        .set("field3", k.field());
}

// The size criterion in its value form; the caller ticks the rows.
struct SizeControls {
    // Plain pointers to controls made by k. This struct has no destructor that frees them, so they
    // stay usable after it is gone, as long as k lives.
    PlainControl *check3, *check4, *check5, *field1, *field2, *field3, *field4, *field5, *field6;
    PlainControl *popup1, *popup2, *popup3, *popup4, *popup5, *popup6;
    ControlsDict dict{7};
    // Boxes start off, fields empty, and operators and units at tag 1, so a test sets just what it
    // is about. For the total size that is check3, with field1 and field2 as lower and upper
    // value, popup1 as operator and popup4 as unit.
    explicit SizeControls(Controls& k)
    {
        check3 = k.check(0, "size of the item");
        check4 = k.check(0, "data size");
        check5 = k.check(0, "resource size");
        field1 = k.field(); field2 = k.field(); field3 = k.field(); field4 = k.field(); field5 = k.field(); field6 = k.field();
        popup1 = k.sizeOps(1); popup2 = k.sizeOps(1); popup3 = k.sizeOps(1);
        popup4 = k.units(1); popup5 = k.units(1); popup6 = k.units(1);
        // The keys are the names the writer looks controls up by. The table in the last test uses
        // the same names to reach a row, so a renamed key has to change there too.
        dict.set("matrix", k.matrix(2, "size")).set("check1", k.check(0, "data fork")).set("check2", k.check(0, "resource fork"))
            .set("check3", check3).set("check4", check4).set("check5", check5)
            .set("field1", field1).set("field2", field2).set("field3", field3).set("field4", field4)
            .set("field5", field5).set("field6", field6)
            .set("popup1", popup1).set("popup2", popup2).set("popup3", popup3)
            .set("popup4", popup4).set("popup5", popup5).set("popup6", popup6)
            .set("stringField1", k.label("and"));
    }
};

// Gives a day as text through the shared formatter for the current locale, so that the date tests
// do not depend on one fixed way of writing dates.
QString longDate(const QDate& day)
{
    return QBDateUtilities::sharedControl().localeFormattedDateStringWithDate(day.startOfDay(), QBDateStyleLong);
}

// The start of a day in the unit the search criteria report. The inner result is dereferenced at
// once, so pass a valid day that can be expressed in classic seconds.
qint64 dayStart(const QDate& day)
{
    return QBDateUtilities::sharedControl().convertDateOfCurrFile(*QBDateUtilities::classicSecondsFromDate(day.startOfDay()));
}

} // namespace

// Each block fills controls, collects the map and gives it to the search's reader. Key names and
// value types must therefore agree on both sides; a key renamed in the writer alone would fail
// here.
TEST(CriteriaWriter, RoundTripThroughTheSearchCriteriaReader)
{
    // Expected sizes are multiples of the program's own divider, so the checks hold whatever that
    // divider is.
    const quint64 d = static_cast<quint64>(SizeDivider());
    {
        OneCriterion one;
        one.add(nameDict(one.k, 0, 1, ""));
        const QVariantMap dict = one.collect();
        const QVariantMap sub = dict.value("nameStruct").toMap();
        EXPECT_EQ(sub.size(), 8);  // every key, NO where unused
        // An absent key would give an invalid QVariant, which is not equal to false, so this also
        // shows that the unused key was written.
        EXPECT_EQ(sub.value("whichItem"), QVariant(false));
        EXPECT_TRUE(QBZTSearchCriteria(dict).isSameName());
    }
    // The unit tag works as a power of the divider. With a divider of 1000, the text 3 would give
    // 3000 for unit 1 and 3000000 for unit 2.
    for (int unit : {1, 2}) {
        OneCriterion one;
        SizeControls s(one.k);
        s.check3->setState(1);
        s.field1->setText("3");
        // Operator tags used with the sizes in these tests: 2 is less, 3 is greater, 4 is between
        // and 5 is not between.
        s.popup1->selectTag(3);
        s.popup4->selectTag(unit);
        one.add(s.dict);
        const QVariantMap dict = one.collect();
        // One row of three is ticked, yet the struct has its full 19 entries. A key added to the
        // writer or dropped from it changes this count.
        EXPECT_EQ(dict.value("sizeStruct").toMap().size(), 19);
        const QBZTSearchCriteria c(dict);
        EXPECT_TRUE(c.isTotalSize());
        EXPECT_TRUE(c.isSizeGreater());
        EXPECT_EQ(c.sizeValue(), unit == 1 ? 3 * d : 3 * d * d) << "unit " << unit;
    }
    {
        // The data row alone: the empty total field does not reject it.
        OneCriterion one;
        SizeControls s(one.k);
        s.check4->setState(1);
        s.field3->setText("5");
        s.popup2->selectTag(2);
        one.add(s.dict);
        const QBZTSearchCriteria c(one.collect());
        EXPECT_TRUE(c.isDataSize());
        EXPECT_TRUE(c.isSizeLess());
        // The unit popups were left at tag 1, so the 5 is multiplied by the divider once.
        EXPECT_EQ(c.sizeValue(), 5 * d);
    }
    {
        OneCriterion one;
        // The tags do not follow the order of the menu: Red is the second entry but has tag 12.
        // The value that arrives in whichLabel is the tag, not the position.
        one.add(ControlsDict(22)
                    .set("popup1", one.k.popup(1, {{1, "is"}, {2, "is not"}}))
                    .set("popup2", one.k.popup(12, {{0, "None"}, {12, "Red"}, {8, "Orange"}, {2, "Grey"}})));
        const QBZTSearchCriteria c(one.collect());
        EXPECT_TRUE(c.isLabelIs());
        EXPECT_EQ(c.whichLabel(), 12);
    }
    {
        // "today" keeps the text it showed; the search takes its own day.
        OneCriterion one;
        one.add(ControlsDict(2)
                    .set("matrix", one.k.matrix(2, "modified"))
                    .set("popup1", one.k.dateOps(5))
                    .set("field1", one.k.field(longDate(QDate(2001, 1, 1))))
                    .set("field2", one.k.field()));
        const QVariantMap dict = one.collect();
        // The struct holds the date as the text of the field, not as a number, so the reader is
        // the one that turns it into a day.
        EXPECT_EQ(dict.value("modifiedStruct").toMap().value("date").toString(), longDate(QDate(2001, 1, 1)));
        const QBZTSearchCriteria c(dict);
        EXPECT_TRUE(c.isModifiedToday());
        EXPECT_EQ(c.modSecs(), dayStart(QDate::currentDate()));

        // "yesterday" stored with any text, even one that is no date.
        const QBZTSearchCriteria y({{"isCreated", true},
                                    {"createdStruct", QVariantMap{{"isSame", false}, {"isUnique", false},
                                                                  {"whichItem", 6}, {"date", "no date at all"}}}});
        // This map is written by hand instead of collected. Item 6 is yesterday, a day counted
        // from the current one, so the unreadable text does not make the date invalid.
        EXPECT_TRUE(y.isCreatedYesterday());
        EXPECT_FALSE(y.isCreatedDateInvalid());
        EXPECT_EQ(y.createdSecs(), dayStart(QDate::currentDate().addDays(-1)));
    }
    {
        // Pixel height alone, with an empty width field.
        OneCriterion one;
        // Just the height box, check4, is ticked. Its value is in field3, while the width's field1
        // stays empty and must not cause a refusal because check3 is off.
        one.add(ControlsDict(27)
                    .set("matrix", one.k.matrix(2, "pixel size"))
                    .set("popup1", one.k.rangeOps(3))
                    .set("check1", one.k.check(0)).set("check2", one.k.check(0))
                    .set("check3", one.k.check(0, "width")).set("check4", one.k.check(1, "height"))
                    .set("field1", one.k.field()).set("field2", one.k.field())
                    .set("field3", one.k.field("600")).set("field4", one.k.field()));
        const QVariantMap dict = one.collect();
        // Stops the block here if the criterion was refused, as there would be no struct behind
        // the checks that follow.
        ASSERT_TRUE(dict.value("isPixelsSize").toBool());
        const QBZTSearchCriteria c(dict);
        EXPECT_TRUE(c.isPixelsHeightSize());
        EXPECT_FALSE(c.isPixelsWidthSize());
        EXPECT_TRUE(c.isPixelsGreater());
        EXPECT_EQ(c.pixelsHeight(), 600);
    }
}

// Calls the writer's conversion directly, without a pane. The result tests false when the
// criterion is refused, which is why it is asserted before its values are read.
TEST(CriteriaWriter, TypeListsAreNormalisedAndWrittenBack)
{
    Controls k;
    QBZTCriteriaSuperview view;
    PlainControl* field = k.field("'TEXT',\n'PDF '");
    ControlsDict type(4);
    type.set("matrix", k.matrix(2, "type")).set("popup1", k.popup(1, {{1, "is"}, {2, "is not"}})).set("field1", field);
    // The space before the line break and the break itself are dropped, but the space inside 'PDF
    // ' is kept: it belongs to a code of four characters.
    field->setText("'TEXT', \n'PDF '");
    auto sub = view.criteriaWithDict(type, QBZTCriteriaSuperview::criterionKeys(4));
    ASSERT_TRUE(sub);
    EXPECT_EQ(sub->value("string").toString(), "'TEXT','PDF '");
    // The conversion changes the control as well as the result, so the user sees the same text
    // that is stored.
    EXPECT_EQ(field->text(), "'TEXT','PDF '");

    // The name of a kind set may stand in the field instead of codes. It is replaced by the list
    // of that set.
    field->setText("Images");
    sub = view.criteriaWithDict(type, QBZTCriteriaSuperview::criterionKeys(4));
    ASSERT_TRUE(sub);
    // The word typed has 6 characters, so a text longer than 20 shows that it was expanded,
    // without tying the test to the exact list of image types.
    EXPECT_GT(sub->value("string").toString().size(), 20);
    EXPECT_EQ(field->text(), sub->value("string").toString());
}

// Each case: a criterion whose controls must be refused, with the controls set up.
TEST(CriteriaWriter, RefusedCriteriaAreWrittenOffAndUntickedOnlyWhenUpdating)
{
    // A case holds a function rather than finished controls, because a run with updateViews on
    // changes the controls and the next run needs fresh ones.
    struct Case {
        const char* what;
        std::function<ControlsDict(Controls&)> build;
    };
    const Case cases[] = {
        {"size 5 to 5",
         [](Controls& k) {
             // The upper value of a range must be greater than the lower one, so 5 to 5 is
             // refused. The accepted case in the next test is 5 to 6.
             auto* s = new SizeControls(k);
             s->check3->setState(1);
             s->field1->setText("5");
             s->field2->setText("5");
             s->popup1->selectTag(4);
             // Copied out before the holder is deleted. The copy still refers to the controls made
             // by k, which the deletion does not touch.
             ControlsDict d = s->dict;
             delete s;
             return d;
         }},
        {"space after a comma",
         [](Controls& k) {
             // A space after a comma is refused when no line break follows it. The test above has
             // a space in the same place but with a break after it, and that list is accepted.
             return ControlsDict(4).set("matrix", k.matrix(2, "type")).set("popup1", k.popup(1, {{1, "is"}}))
                 .set("field1", k.field("'TEXT', 'PDF '"));
         }},
        {"five-character code",
         [](Controls& k) {
             return ControlsDict(6).set("matrix", k.matrix(2, "creator")).set("popup1", k.popup(1, {{1, "is"}}))
                 .set("field1", k.field("'ABCDE'"));
         }},
        {"the songs' creators",
         [](Controls& k) {
             // A set name is no help for the creator: the type criterion turns such a word into a
             // list, whereas this criterion refuses it.
             return ControlsDict(6).set("matrix", k.matrix(2, "creator")).set("popup1", k.popup(1, {{1, "is"}}))
                 .set("field1", k.field("Songs"));
         }},
        {"the images' creators",
         [](Controls& k) {
             return ControlsDict(6).set("matrix", k.matrix(2, "creator")).set("popup1", k.popup(1, {{1, "is"}}))
                 .set("field1", k.field("Images"));
         }},
        {"two creators",
         [](Controls& k) {
             // Both codes have four characters, so what is refused here is their number: the
             // creator criterion takes a single code.
             return ControlsDict(6).set("matrix", k.matrix(2, "creator")).set("popup1", k.popup(1, {{1, "is"}}))
                 .set("field1", k.field("'ttxt','R*ch'"));
         }},
        {"duration 60:00",
         [](Controls& k) {
             // The first field is minutes and the second seconds, so this asks for 60 * 60 + 0 =
             // 3600 seconds, which is refused.
             return ControlsDict(15).set("matrix", k.matrix(2, "duration")).set("popup1", k.popup(1, {{1, "is"}}))
                 .set("field1", k.field("60")).set("field2", k.field("00")).set("stringField1", k.label(":"))
                 .set("stringField3", k.label("2"));
         }},
        {"empty year with less than",
         [](Controls& k) {
             // An empty year counts as 0 with "is", as the next test shows, but there is nothing
             // to compare with for "less", so the same empty field is refused here.
             return ControlsDict(14).set("matrix", k.matrix(2, "year")).set("popup1", k.popup(2, {{1, "is"}, {2, "less"}}))
                 .set("field1", k.field(""));
         }},
        {"second date not later",
         [](Controls& k) {
             // Operator 7 takes two dates, and the second must be later than the first. The same
             // day twice is refused.
             return ControlsDict(3).set("matrix", k.matrix(2, "created")).set("popup1", k.dateOps(7))
                 .set("field1", k.field(longDate(QDate(2020, 5, 2)))).set("field2", k.field(longDate(QDate(2020, 5, 2))));
         }},
        {"latitude 10 50 to 10 20",
         [](Controls& k) {
             // Fields 4 to 6 are the lower degrees, minutes and seconds, and fields 7 to 9 the
             // upper ones. The degrees are both 10, so the minutes decide: 50 is above 20 and the
             // range runs backwards.
             ControlsDict d(26);
             d.set("matrix", k.matrix(2, "location")).set("check1", k.check(1, "latitude")).set("check2", k.check(0))
                 .set("popup1", k.rangeOps(7)).set("popup2", k.popup(0, {{0, "N"}, {1, "S"}}))
                 .set("field1", k.field("0")).set("field2", k.field("0")).set("field3", k.field("0"))
                 .set("field4", k.field("10")).set("field5", k.field("50")).set("field6", k.field("0"))
                 .set("field7", k.field("10")).set("field8", k.field("20")).set("field9", k.field("0"));
             return d;
         }},
        {"name with differences allowed and none given",
         [](Controls& k) {
             ControlsDict d = nameDict(k, 2, 1, "report");
             // Differences are now allowed, but field3, which should say how many, is still empty.
             d["check2"]->setState(1);
             return d;
         }},
    };
    for (const Case& c : cases) {
        // Both runs must give the same map. The updateViews argument affects just the tick box and
        // the pane's record of what was unticked.
        for (bool updateViews : {true, false}) {
            OneCriterion one;
            const ControlsDict controls = c.build(one.k);
            one.add(controls);
            const QVariantMap dict = one.collect(updateViews);
            const QString flag = QBZTCriteriaSuperview::criterionFlagKey(controls.number());
            EXPECT_EQ(dict.value(flag), QVariant(false)) << c.what;
            // A refused criterion leaves its flag behind as false but no struct, so a reader has
            // to look at the flag first.
            EXPECT_FALSE(dict.contains(QBZTCriteriaSuperview::criterionStructKey(controls.number()))) << c.what;
            EXPECT_EQ(one.check->state(), updateViews ? 0 : 1) << c.what << " update " << updateViews;
            EXPECT_EQ(one.pane.unticked.size(), updateViews ? 1 : 0) << c.what;
        }
    }
}

// Values next to the refused ones, which show where the limits lie. A check made stricter by one
// step would fail here, one made looser would fail in the test above.
TEST(CriteriaWriter, AcceptedNeighboursOfTheRefusedCases)
{
    Controls k;
    QBZTCriteriaSuperview view;
    {
        SizeControls s(k);
        s.check3->setState(1);
        s.field1->setText("5");
        s.field2->setText("6");
        s.popup1->selectTag(4);
        EXPECT_TRUE(view.criteriaWithDict(s.dict, QBZTCriteriaSuperview::criterionKeys(7)));
    }
    {
        // Latitude 10 20 to 10 50, and an equal range.
        for (const char* upper : {"50", "20"}) {
            // Unlike sizes and dates, a latitude range may be equal at both ends: 10 20 to 10 20
            // passes as well as 10 20 to 10 50.
            ControlsDict d(26);
            d.set("matrix", k.matrix(2, "location")).set("check1", k.check(1)).set("check2", k.check(0))
                .set("popup1", k.rangeOps(7)).set("popup2", k.popup(0, {{0, "N"}, {1, "S"}}))
                .set("field1", k.field("0")).set("field2", k.field("0")).set("field3", k.field("0"))
                .set("field4", k.field("10")).set("field5", k.field("20")).set("field6", k.field("0"))
                .set("field7", k.field("10")).set("field8", k.field(upper)).set("field9", k.field("0"));
            const auto sub = view.criteriaWithDict(d, QBZTCriteriaSuperview::criterionKeys(26));
            ASSERT_TRUE(sub) << upper;
            EXPECT_EQ(sub->size(), 24);
            EXPECT_EQ(sub->value("latitudeRef").toString(), "N");
            // field8 holds the upper minutes, so the stored number is 50 in the first pass and 20
            // in the second.
            EXPECT_EQ(sub->value("latitudeBetMinutesValue").toInt(), QString(upper).toInt());
        }
    }
    {
        // Duration 1:05 gives 65 seconds.
        ControlsDict d(15);
        d.set("matrix", k.matrix(2, "duration")).set("popup1", k.popup(1, {{1, "is"}})).set("field1", k.field("1"))
            .set("field2", k.field("5")).set("stringField1", k.label(":")).set("stringField3", k.label("3"));
        const auto sub = view.criteriaWithDict(d, QBZTCriteriaSuperview::criterionKeys(15));
        ASSERT_TRUE(sub);
        // 1 minute and 5 seconds give 1 * 60 + 5 = 65. The tolerance is read from the text of the
        // label stringField3, here 3.
        EXPECT_EQ(sub->value("duration").toInt(), 65);
        EXPECT_EQ(sub->value("tolerance").toInt(), 3);
    }
    {
        // An empty year with "is" gives 0.
        ControlsDict d(14);
        d.set("matrix", k.matrix(2, "year")).set("popup1", k.popup(1, {{1, "is"}})).set("field1", k.field(""));
        const auto sub = view.criteriaWithDict(d, QBZTCriteriaSuperview::criterionKeys(14));
        ASSERT_TRUE(sub);
        // The stored value is equal to false, which reads as 0 when taken as a number.
        EXPECT_EQ(sub->value("year"), QVariant(false));
    }
    {
        // Default names of the playlist and the album.
        ControlsDict song(16);
        // The playlist box is ticked and its name left empty. That is not refused; a default name
        // is put in its place.
        song.set("matrix", k.matrix(0, "format")).set("check1", k.check(1, "playlist")).set("check2", k.check(0))
            .set("field1", k.field(""));
        const auto s = view.criteriaWithDict(song, QBZTCriteriaSuperview::criterionKeys(16));
        ASSERT_TRUE(s);
        EXPECT_EQ(s->value("playlistName").toString(), "Duplicate Songs");
        // With the first cell of the matrix chosen, both song formats are switched on.
        EXPECT_TRUE(s->value("isMp3").toBool());
        EXPECT_TRUE(s->value("isAAC").toBool());
        ControlsDict photo(29);
        photo.set("check1", k.check(0)).set("check2", k.check(1, "album")).set("field1", k.field(""));
        const auto p = view.criteriaWithDict(photo, QBZTCriteriaSuperview::criterionKeys(29));
        ASSERT_TRUE(p);
        EXPECT_EQ(p->value("albumName").toString(), "Duplicate Images");
    }
}

TEST(CriteriaWriter, ContentSkipOptionsAreRefusedWhileTheSizeIsAValue)
{
    Controls k;
    QBZTCriteriaSuperview view;
    PlainControl* skipData = k.check(1, "skip data");
    ControlsDict d(8);
    // The two markers carry the state of the size criterion, which is not among these controls. A
    // tag of 2 stands for the value form, the same cell that the size matrix has above.
    d.set("check1", k.check(1, "data")).set("check2", k.check(0, "resource")).set("check3", skipData)
        .set("check4", k.check(0, "skip resource"))
        .setMarker("matrixIsSame", true).setMarker("cellMatrixTag", 2);
    EXPECT_FALSE(view.criteriaWithDict(d, QBZTCriteriaSuperview::criterionKeys(8)));
    // The refusal also unticks the skip box, so the controls no longer ask for what was refused.
    EXPECT_EQ(skipData->state(), 0);

    // The first call has already unticked check3, so the second one differs in that box as well as
    // in the marker.
    d.setMarker("cellMatrixTag", 0);
    const auto sub = view.criteriaWithDict(d, QBZTCriteriaSuperview::criterionKeys(8));
    ASSERT_TRUE(sub);
    EXPECT_TRUE(sub->value("isData").toBool());
    EXPECT_FALSE(sub->value("isRes").toBool());
}

TEST(CriteriaWriter, NothingTickedWritesEveryFlagOff)
{
    Controls k;
    TestPane pane(0, "All");
    for (int n = 1; n <= 29; ++n) {
        ControlsDict d(n);
        // Criteria 8, 9, 17 to 23 and 29 get no matrix here; the writer must manage without one
        // for them.
        if (n != 8 && n != 9 && n != 29 && !(n >= 17 && n <= 23))
            d.set("matrix", k.matrix(0, "x"));
        pane.add(d, k.check(0, "x"), nullptr, nullptr, {});
    }
    const QVariantMap dict = pane.collectCriteria(pane.allDicts(), nullptr, true);
    // The flags must be present and false, not missing, even though nothing was ticked.
    for (const QString& flag : criteria::allCriterionFlags())
        EXPECT_EQ(dict.value(flag), QVariant(false)) << flag.toStdString();
    EXPECT_EQ(criteria::allCriterionFlags().size(), 27);
    // The options for songs and photos may be written with nothing ticked. A struct of any other
    // criterion would mean that an unticked one was taken.
    for (auto it = dict.cbegin(); it != dict.cend(); ++it)
        if (it.key().endsWith("Struct"))
            EXPECT_TRUE(it.key() == "songOptionsStruct" || it.key() == "photoOptionsStruct") << it.key().toStdString();
    // The pane is to be told of boxes the writer unticks. These were off from the start, so there
    // is nothing to report.
    EXPECT_TRUE(pane.unticked.isEmpty());

    // When a collector is given, the flags are added to that map and the entries already in it are
    // kept.
    QVariantMap collector{{"listToScan", QVariantList()}};
    pane.collectCriteria(pane.allDicts(), &collector, false);
    EXPECT_TRUE(collector.contains("listToScan"));
    EXPECT_TRUE(collector.contains("isName"));
}

// The summary's sentence and the writer judge a criterion alike: whatever
// the summary marks invalid the writer refuses, and the other way round.
TEST(CriteriaWriter, TheSummaryAndTheWriterJudgeTheSameCriteriaInvalid)
{
    // The second argument lets a case hand its size controls to the caller, which keeps them for
    // the whole run.
    struct Case {
        const char* what;
        std::function<ControlsDict(Controls&, std::unique_ptr<SizeControls>&)> build;
        bool invalid;
    };
    auto size = [](const char* check, const char* lower, const char* upper, const char* popup, int op,
                   const char* lowerText, const char* upperText) {
        // Captures by value, since the function is called long after the parameters of the outer
        // one are gone. The captured pointers are to string literals, which last as long as the
        // program.
        return [=](Controls& k, std::unique_ptr<SizeControls>& s) {
            s = std::make_unique<SizeControls>(k);
            s->dict[QString::fromLatin1(check)]->setState(1);
            s->dict[QString::fromLatin1(lower)]->setText(QString::fromLatin1(lowerText));
            s->dict[QString::fromLatin1(upper)]->setText(QString::fromLatin1(upperText));
            s->dict[QString::fromLatin1(popup)]->selectTag(op);
            return s->dict;
        };
    };
    // Starts from a name criterion that is valid and changes just the box and the number, so the
    // verdict depends on these two.
    auto name = [](bool differences, const char* allowed) {
        return [=](Controls& k, std::unique_ptr<SizeControls>&) {
            ControlsDict d = nameDict(k, 2, 1, "report");
            d["check2"]->setState(differences ? 1 : 0);
            d["field3"]->setText(QString::fromLatin1(allowed));
            return d;
        };
    };
    const int between = 4, notBetween = 5;
    const Case cases[] = {
        {"item size between 5 and 5", size("check3", "field1", "field2", "popup1", between, "5", "5"), true},
        {"item size not between 5 and 5", size("check3", "field1", "field2", "popup1", notBetween, "5", "5"), true},
        {"item size between 6 and 5", size("check3", "field1", "field2", "popup1", between, "6", "5"), true},
        {"item size between 5 and 6", size("check3", "field1", "field2", "popup1", between, "5", "6"), false},
        {"data size between 7 and 7", size("check4", "field3", "field4", "popup2", between, "7", "7"), true},
        {"data size between 7 and 8", size("check4", "field3", "field4", "popup2", between, "7", "8"), false},
        {"resource size between 9 and 9", size("check5", "field5", "field6", "popup3", between, "9", "9"), true},
        {"resource size not between 9 and 10", size("check5", "field5", "field6", "popup3", notBetween, "9", "10"),
         false},
        {"name, differences allowed, none given", name(true, ""), true},
        {"name, differences allowed, two given", name(true, "2"), false},
        {"name, differences not allowed", name(false, ""), false},
    };
    const QVariantMap words{{"name", "Criterion"},     {"invalidString", "is incomplete"},
                            {"invalidNumber", "needs a number"}, {"MustBeGreater", "a greater size"},
                            {"ExtraStr", "size of %@"}, {"itemName", "the item"},
                            {"compString", "with %@ %@"}, {"empty", "no separator"},
                            {"diffSingular", "%@ difference"}, {"diffPlural", "%@ differences"}};
    NamesDict names;
    // The same words stand under 0 to 3, so the sentence does not depend on which of these the
    // summary looks up.
    for (int i = 0; i < 4; ++i)
        names.insert(i, words);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Controls k;
        std::unique_ptr<SizeControls> keep;
        const ControlsDict d = c.build(k, keep);
        QBZTCriteriaSuperview view;
        // The verdict comes back through this flag on the view, not through the sentence, so it is
        // cleared before the sentence is built.
        view.setCriteriIsInvalid(false);
        const QString sentence = view.stringFromCntrlDict(d, names, k.make(Kind::CheckBox, 0));
        EXPECT_EQ(view.criteriIsInvalid(), c.invalid) << sentence.toStdString();
        // The writer comes after the summary because it can change the controls it reads. No
        // result means refused, hence the negation.
        EXPECT_EQ(!view.criteriaWithDict(d, QBZTCriteriaSuperview::criterionKeys(d.number())), c.invalid);
    }
}
