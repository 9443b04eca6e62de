// Sentences of criteria, the pane's summary paragraph and the closed titles.
#include "CriteriaFixtures.h"

#include "foundation/QBDateUtilities.h"

#include <gtest/gtest.h>

using namespace ferrow;
using namespace ferrow::testing;

namespace {

// A refused criterion reads as "name" followed by "invalidString", here "Artist is left empty".
// That is 20 characters, a length the summary test below counts on.
const QVariantMap kArtistNames{{"name", "Artist"}, {"invalidString", "is left empty"}};

// The matrix stands on its value cell 2, so the criterion is told by operator and text. op is a
// tag of textOps, such as 1 for "contains" or 4 for "is".
ControlsDict songText(Controls& k, int number, int op, const QString& value)
{
    return ControlsDict(number)
        .set("matrix", k.matrix(2, "artist"))
        .set("popup1", k.textOps(op))
        .set("field1", k.field(value));
}

struct Sentences : ::testing::Test {
    // Must stay ahead of sender, whose initialiser already calls k.make().
    Controls k;
    QBZTCriteriaSuperview view;
    PlainControl* sender = k.make(Kind::CheckBox, 0);
    // The language override is static and would carry over into the next test, so it is cleared
    // here, where it also runs after a failed assertion.
    void TearDown() override { QBZTCriteriaSuperview::setSentenceLanguageForTests(std::nullopt); }

    // Builds one sentence. The names go in under the same index as the new button's tag, because
    // the view finds them through that tag. The invalid flag is cleared first, so what a test
    // reads afterwards belongs to this sentence alone.
    QString say(const ControlsDict& c, const QVariantMap& names, int index = 0)
    {
        NamesDict all;
        all.insert(index, names);
        view.setCriteriIsInvalid(false);
        PlainControl* b = k.make(Kind::CheckBox, index);
        b->setTitle(sender->title());
        return view.stringFromCntrlDict(c, all, b);
    }
};

} // namespace

TEST_F(Sentences, SongTextsAndTheMissingValue)
{
    // Artist "is" empty: valid, ends with the "missing" text.
    QString s = say(songText(k, 11, 4, ""), kArtistNames);
    EXPECT_TRUE(s.endsWith("missing")) << s.toStdString();
    // A valid sentence opens with the title of the matrix cell, "artist", while a refused one
    // opens with "Artist" from the names.
    EXPECT_TRUE(s.startsWith("artist is")) << s.toStdString();
    EXPECT_FALSE(view.criteriIsInvalid());

    // "contains" empty: invalid.
    s = say(songText(k, 11, 1, ""), kArtistNames);
    EXPECT_EQ(s, "Artist is left empty");
    EXPECT_TRUE(view.criteriIsInvalid());

    s = say(songText(k, 11, 1, "Bach"), kArtistNames);
    EXPECT_EQ(s, "artist contains \"Bach\"");
    EXPECT_FALSE(view.criteriIsInvalid());

    // Japanese puts the operator behind the value: the same controls give "artist \"Bach\"
    // contains".
    QBZTCriteriaSuperview::setSentenceLanguageForTests(QStringLiteral("ja"));
    EXPECT_EQ(say(songText(k, 11, 1, "Bach"), kArtistNames), "artist \"Bach\" contains");
}

TEST_F(Sentences, TypedTextHoldingPlaceholdersShowsAsTyped)
{
    // The typed text looks like format placeholders. It must not be scanned again once it is in
    // the sentence: with chained QString::arg calls, for instance, a later argument would land in
    // the typed %1.
    ControlsDict name(1);
    name.set("matrix", k.matrix(2, "name")).set("popup1", k.textOps(4)).set("field1", k.field("%@ %1 %d"))
        .set("check1", k.check(0)).set("check2", k.check(0));
    EXPECT_EQ(say(name, {{"name", "Name"}}), "name is \"%@ %1 %d\"");
}

TEST_F(Sentences, CreatorsAndTypes)
{
    ControlsDict creator(6);
    creator.set("matrix", k.matrix(2, "creator")).set("popup1", k.popup(1, {{1, "is"}}))
        .set("field1", k.field("'ttxt','R*ch'"));
    // A refusal drops what was typed: the sentence is the name and "invalidString", with neither
    // the operator nor the codes in it.
    const QString s = say(creator, {{"name", "Creator"}, {"invalidString", "is not a creator code"}});
    EXPECT_EQ(s, "Creator is not a creator code");
    EXPECT_TRUE(view.criteriIsInvalid());

    // Two extensions: the ExtraStr text holds the operator.
    ControlsDict ext(5);
    // The popup's "is" fills the %@ of "extension %@ one of", and the field's text follows with
    // its own quotes, giving extension is one of "zzq1","zzq2".
    ext.set("matrix", k.matrix(2, "extension")).set("popup1", k.popup(1, {{1, "is"}}))
        .set("field1", k.field("\"zzq1\",\"zzq2\""));
    EXPECT_EQ(say(ext, {{"name", "Extension"}, {"ExtraStr", "extension %@ one of"}}),
              "extension is one of \"zzq1\",\"zzq2\"");
    EXPECT_FALSE(view.criteriIsInvalid());
}

TEST_F(Sentences, SizeRanges)
{
    NamesDict names;
    // "itemName" fills the %@ of "ExtraStr", which makes "size of the item". "MustBeGreater" takes
    // the place of an upper bound that is refused.
    names.insert(3, {{"name", "Size"}, {"ExtraStr", "size of %@"}, {"itemName", "the item"},
                     {"MustBeGreater", "a greater size"}, {"invalidNumber", "needs a number"},
                     {"invalidString", "needs a bound"}, {"sameName", "same %@"}, {"uniqueName", "unique %@"}});
    PlainControl* b = k.make(Kind::CheckBox, 3);
    PlainControl* upper = k.field("5");
    ControlsDict size(7);
    // Operator 4 is "between" in sizeOps. With check3 ticked the sentence reads field1 as lower
    // bound, field2 as upper bound and popup4 as unit.
    size.set("matrix", k.matrix(2, "size")).set("popup1", k.sizeOps(4)).set("field1", k.field("10"))
        .set("field2", upper).set("popup4", k.units(1)).set("check3", k.check(1)).set("check4", k.check(0))
        .set("check5", k.check(0)).set("stringField1", k.label("and"));
    view.setCriteriIsInvalid(false);
    QString s = view.stringFromCntrlDict(size, names, b);
    // The upper bound 5 is below 10, so its place is taken by the "MustBeGreater" text, without
    // quotes and without a unit.
    EXPECT_EQ(s, "size of the item between \"10\" and a greater size");
    EXPECT_TRUE(view.criteriIsInvalid());

    // 20 is above 10, so both bounds are shown, and the unit is written once, after the second.
    upper->setText("20");
    view.setCriteriIsInvalid(false);
    s = view.stringFromCntrlDict(size, names, b);
    EXPECT_EQ(s, "size of the item between \"10\" and \"20\" KB");
    EXPECT_FALSE(view.criteriIsInvalid());

    // Neither fork row in the value form.
    size["check3"]->setState(0);
    view.setCriteriIsInvalid(false);
    EXPECT_EQ(view.stringFromCntrlDict(size, names, b), "Size needs a number");
    EXPECT_TRUE(view.criteriIsInvalid());

    // The data row in Italian.
    QBZTCriteriaSuperview::setSentenceLanguageForTests(QStringLiteral("it"));
    // check3 is still off from the step above, so check4 now decides and the sentence reads
    // field3, popup2 and popup5: less than, 4, MB. The name of the row comes from the title of
    // check1, which is used although that box is off.
    size["check4"]->setState(1);
    size.set("check1", k.check(0, "dati")).set("field3", k.field("4")).set("popup2", k.sizeOps(2))
        .set("popup5", k.units(2));
    view.setCriteriIsInvalid(false);
    // Only the opening words follow the language. "less than" is the popup's own title and stays
    // as it is, and the English "ExtraStr" is not used.
    EXPECT_EQ(view.stringFromCntrlDict(size, names, b), "la dimensione dell'elemento dati less than \"4\" MB");
}

TEST_F(Sentences, DatesRefuseASecondDateThatIsNotLater)
{
    QBDateUtilities& dates = QBDateUtilities::sharedControl();
    // The text is made by the same date utilities and not written out, so the test does not depend
    // on the date format of the machine's locale.
    const QString first = dates.localeFormattedDateStringWithDate(QDate(2020, 5, 2).startOfDay(), QBDateStyleLong);
    // The second date starts out equal to the first: equal counts as not later and is refused.
    PlainControl* second = k.field(first);
    ControlsDict created(3);
    created.set("matrix", k.matrix(2, "created")).set("popup1", k.dateOps(7)).set("field1", k.field(first))
        .set("field2", second).set("stringField1", k.label("and"));
    NamesDict names;
    names.insert(0, {{"name", "Created"}, {"invalidString", "is no date"}});
    // The criterion has index 0, yet its "MustBeGreater" text is looked up under index 2, so a
    // names dictionary without that entry would lack the replacement for a refused date.
    names.insert(2, {{"MustBeGreater", "a later date"}});
    PlainControl* b = k.make(Kind::CheckBox, 0);
    view.setCriteriIsInvalid(false);
    QString s = view.stringFromCntrlDict(created, names, b);
    EXPECT_TRUE(s.endsWith("and a later date")) << s.toStdString();
    EXPECT_TRUE(view.criteriIsInvalid());

    // 1 June is later than 2 May, so the same controls now give a valid sentence.
    second->setText(dates.localeFormattedDateStringWithDate(QDate(2020, 6, 1).startOfDay(), QBDateStyleLong));
    view.setCriteriIsInvalid(false);
    s = view.stringFromCntrlDict(created, names, b);
    EXPECT_FALSE(view.criteriIsInvalid()) << s.toStdString();
    EXPECT_TRUE(s.startsWith("created between \"")) << s.toStdString();
}

TEST_F(Sentences, PixelSizeAndLocation)
{
    NamesDict names;
    names.insert(2, {{"name", "Pixel size"}, {"invalidNumber", "(no number)"}, {"MustBeGreater", "more"},
                     {"itemName", "%@ in pixels"}, {"ExtraStr", " x "}});
    PlainControl* b = k.make(Kind::CheckBox, 2);
    ControlsDict px(27);
    // Only check4 is ticked, so field3 with 600 is the value read. The empty field1 belongs to the
    // width and does not make the criterion invalid.
    px.set("matrix", k.matrix(2, "pixel size")).set("popup1", k.rangeOps(3)).set("check3", k.check(0, "width"))
        .set("check4", k.check(1, "height")).set("field1", k.field("")).set("field3", k.field("600"));
    view.setCriteriIsInvalid(false);
    // The ticked box's title fills the %@ of "itemName": "height in pixels". Unlike file sizes,
    // the number stands without quotes.
    EXPECT_EQ(view.stringFromCntrlDict(px, names, b), "height in pixels greater than 600");
    EXPECT_FALSE(view.criteriIsInvalid());

    // Location: whole values, an upper bound below the lower is refused.
    NamesDict loc;
    loc.insert(0, {{"name", "Location"}, {"MustBeGreater", "a greater value"}});
    PlainControl* lb = k.make(Kind::CheckBox, 0);
    PlainControl* upperMinutes = k.field("20");
    // Operator 7 is "between" in rangeOps. Fields 4 to 6 hold the lower bound, 10° 50' 0", and
    // fields 7 to 9 the upper one, each as degrees, minutes and seconds.
    ControlsDict l(26);
    l.set("matrix", k.matrix(2, "location")).set("popup1", k.rangeOps(7)).set("popup2", k.popup(0, {{0, "N"}}))
        .set("check1", k.check(1, "latitude")).set("check2", k.check(0, "longitude"))
        .set("field1", k.field("0")).set("field2", k.field("0")).set("field3", k.field("0"))
        .set("field4", k.field("10")).set("field5", k.field("50")).set("field6", k.field("0"))
        .set("field7", k.field("10")).set("field8", upperMinutes).set("field9", k.field("0"))
        .set("stringField1", k.label("and")).set("stringField2", k.label("°")).set("stringField3", k.label("'"))
        .set("stringField4", k.label("\""));
    view.setCriteriIsInvalid(false);
    // The degrees are equal, so the minutes settle it: 10° 20' lies below 10° 50' and is refused.
    // With 55 minutes the upper bound is the greater one and is written out in full.
    EXPECT_TRUE(view.stringFromCntrlDict(l, loc, lb).endsWith("and a greater value"));
    EXPECT_TRUE(view.criteriIsInvalid());
    upperMinutes->setText("55");
    view.setCriteriIsInvalid(false);
    const QString s = view.stringFromCntrlDict(l, loc, lb);
    EXPECT_FALSE(view.criteriIsInvalid()) << s.toStdString();
    EXPECT_TRUE(s.endsWith("and 10° 55' 0\" N")) << s.toStdString();
}

TEST(CriteriaSummary, RunsCountUtf16UnitsAndMarkTheInvalidSentence)
{
    Controls k;
    TestPane pane(3, "Common");
    // A valid 20-character sentence, then an invalid one of 20 at 30.
    PlainControl* labelCheck = k.check(1, "Label", 0);
    // popup2 is selected by tag 4, not by position, and its title ends the sentence: "Label is
    // Dark purple", 20 characters.
    pane.add(ControlsDict(22)
                 .set("popup1", k.popup(1, {{1, "is"}}))
                 .set("popup2", k.popup(4, {{4, "Dark purple"}})),
             labelCheck, nullptr, nullptr, {{"name", "Label"}});
    pane.add(songText(k, 11, 1, ""), k.check(1, "Artist", 1), nullptr, nullptr, kArtistNames);
    // A ticked but disabled criterion and an unticked one are not considered.
    PlainControl* disabled = k.check(1, "Off", 2);
    disabled->setEnabled(false);
    pane.add(songText(k, 12, 1, "x"), disabled, nullptr, nullptr, kArtistNames);
    pane.add(songText(k, 13, 1, "x"), k.check(0, "Off", 3), nullptr, nullptr, kArtistNames);

    const QVariantMap fragment = pane.summaryFragmentWithDict(pane.allDicts());
    // Each run is start, length and kind, closed by #_#. The title is 0,6,1 and a valid sentence
    // leaves 0,0,0. The invalid one starts at 30: 8 for "Common" and two line breaks, 20 for the
    // first sentence, 2 for its comma and line break.
    EXPECT_EQ(fragment.value("attributes").toString(), "0,6,1#_#0,0,0#_#30,20,2#_#");
    EXPECT_EQ(fragment.value("criteriaString").toString(), "Common\n\nLabel is Dark purple,\nArtist is left empty,\n");
    EXPECT_EQ(fragment.value("senderViewTag").toInt(), 3);
    // The invalid sentence is reported by its run of kind 2 only; the pane's own flag is not left
    // raised after a summary.
    EXPECT_FALSE(pane.criteriIsInvalid());

    // Starts and lengths are UTF-16 units.
    TestPane wide(0, "Séance 🎵");
    wide.add(songText(k, 11, 1, ""), k.check(1, "a", 0), nullptr, nullptr, kArtistNames);
    const QString runs = wide.summaryFragmentWithDict(wide.allDicts()).value("attributes").toString();
    // The note takes two UTF-16 units, so the title counts 9 and not 8, and after two line breaks
    // the invalid sentence starts at 11.
    EXPECT_EQ(runs, QString("0,%1,1#_#%2,20,2#_#").arg(QString("Séance 🎵").size()).arg(QString("Séance 🎵").size() + 2));

    // Nothing ticked: an empty text and an empty range list.
    TestPane none(1, "Files");
    none.add(songText(k, 11, 1, ""), k.check(0, "a", 0), nullptr, nullptr, kArtistNames);
    const QVariantMap empty = none.summaryFragmentWithDict(none.allDicts());
    EXPECT_TRUE(empty.value("criteriaString").toString().isEmpty());
    EXPECT_TRUE(empty.value("attributes").toString().isEmpty());
}

TEST(CriteriaSummary, CommasAndColonsBreakLinesExceptInDates)
{
    Controls k;
    TestPane pane(0, "Common");
    pane.add(ControlsDict(1).set("matrix", k.matrix(2, "name")).set("popup1", k.textOps(1))
                 .set("field1", k.field("a, b: c")).set("check1", k.check(0)).set("check2", k.check(0)),
             k.check(1, "Name", 0), nullptr, nullptr, {{"name", "Name"}});
    // The space after a comma or colon becomes a line break, even inside typed text: "a, b: c" is
    // spread over three lines. The last comma is the one that closes every sentence of the pane.
    EXPECT_EQ(pane.summaryFragmentWithDict(pane.allDicts()).value("criteriaString").toString(),
              "Common\n\nname contains \"a,\nb:\nc\",\n");
}

TEST(CriteriaSummary, AClosedCriterionShowsItsCutSentenceWithATooltip)
{
    Controls k;
    TestPane pane(0, "Common");
    PlainControl* triangle = k.make(Kind::Disclosure, 0);
    PlainControl* check = k.check(1, "Name", 0);
    // The box's width is what the closed title has to fit into, so it is set well below the length
    // of the sentence.
    PlainControl* box = &k.make(Kind::Box)->withWidth(150);
    PlainControl* field = k.field("a rather long name that cannot fit in the box at all");
    PlainControl* popup = k.textOps(1);
    const ControlsDict name = ControlsDict(1).set("matrix", k.matrix(2, "name")).set("popup1", popup)
                                  .set("field1", field).set("check1", k.check(0)).set("check2", k.check(0));
    pane.add(name, check, triangle, box, {{"name", "Name"}});
    // The dictionary comes back by value but holds pointers to the same controls, so changing a
    // control below needs no new copy.
    PaneDict dict = pane.allDicts();

    // State 0 is closed and 1 is open. The caller sets the triangle before updateCheckBtnName
    // reads it.
    triangle->setState(0);
    pane.updateCheckBtnName(triangle, dict.allNamesDicts, dict.allMainDictsViews, name);
    const QString sentence = "name contains \"a rather long name that cannot fit in the box at all\"";
    EXPECT_EQ(check->toolTip(), sentence);
    EXPECT_TRUE(check->title().endsWith(QStringLiteral("…"))) << check->title().toStdString();
    // The title on the check box gets a capital letter, while the tooltip keeps the sentence uncut
    // and in lower case.
    EXPECT_TRUE(check->title().startsWith("Name contains")) << check->title().toStdString();
    EXPECT_LT(check->title().size(), sentence.size());
    EXPECT_GT(check->width(), 22.0);

    // Opened: the plain name, and the controls enabled again.
    popup->setEnabled(false);
    triangle->setState(1);
    pane.updateCheckBtnName(triangle, dict.allNamesDicts, dict.allMainDictsViews, name);
    EXPECT_EQ(check->title(), "Name");
    EXPECT_TRUE(popup->isEnabled());
    EXPECT_TRUE(field->isEditable());
}
