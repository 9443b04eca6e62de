// The criteria view controller: stacking, empty and location criteria, and
// the joined summary of the panes' fragments; the row sentences.
#include "SBStandInPanes.h"
#include "TestSupport.h"

#include "foundation/DescriptionData.h"
#include "foundation/FinderLabels.h"
#include "smartbaskets/QBZTSBPanel.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextImageFormat>

#include <gtest/gtest.h>

using namespace ferrow;
using namespace ferrow::test::sb;

namespace {

// Members are built in this order and destroyed in reverse. The loaders must stand before the
// controller wakes, because they decide which panes it finds, and the window must outlive the
// controller that holds its address. awakeFromNib builds the panes, so nothing may touch them
// before SetUp has run.
struct ViewCntrl : ::testing::Test {
    StandInLoaders loaders;
    QBZTSBPanel window;
    QBZTSBCriteriaViewCntrl c{nullptr, &window, 500};
    void SetUp() override { c.awakeFromNib(); }
    QString summary() const { return c.descriptionText()->toPlainText(); }
};

// The image names of a document, in text order.
QStringList imagesOf(const QTextDocument& doc)
{
    // Walks blocks and then the fragments in each. A fragment is a run of one character format, so
    // two identical images side by side would be listed once; the tests keep text between them.
    QStringList out;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isImageFormat())
                out << it.fragment().charFormat().toImageFormat().name();
    return out;
}

// The foreground of the characters of `part` in the document.
QColor colorOf(QTextDocument& doc, const QString& part)
{
    // The index in the plain text serves as a document position because an image and a paragraph
    // break each count as one character in both. Text that is not found gives an invalid colour,
    // which equals no real one.
    const int at = doc.toPlainText().indexOf(part);
    if (at < 0)
        return {};
    QTextCursor cursor(&doc);
    // A cursor reports the format of the character before it, so one step past the start reads the
    // first character of the part.
    cursor.setPosition(at + 1);
    return cursor.charFormat().foreground().color();
}

// y adds up the heights of the panes already passed: after panes of 100 and 80 the third must
// start at 180. The container ends at the same sum, so there are no gaps or margins. Tags outside
// 0 to 3 give null.
TEST_F(ViewCntrl, PanesStackFromTheTopInTagOrderAndLearnTheirWindow)
{
    int y = 0;
    for (int tag = 0; tag < 4; ++tag) {
        QBZTSBCriteriaSuperview* p = c.viewWithTag(tag);
        ASSERT_TRUE(p);
        EXPECT_FALSE(p->isHidden());
        EXPECT_EQ(p->frame().y(), y);
        EXPECT_EQ(p->frame().width(), 500);
        EXPECT_EQ(p->window(), &window);
        y += p->frame().height();
    }
    EXPECT_EQ(c.criteriaView()->frame().height(), y);
    EXPECT_EQ(c.viewWithTag(4), nullptr);
    EXPECT_EQ(c.viewWithTag(-1), nullptr);
    // Each pane now hears the restore broadcast of its window.
    c.setControlsValueFromCriteria(QBZTSBCriteriaViewCntrl::emptyCriteria());
    // Exactly one restore per pane: 0 would mean it never learned its window, 2 that it was
    // registered twice.
    for (int tag = 0; tag < 4; ++tag)
        EXPECT_EQ(pane(c, tag)->restores, 1);
}

// Empty criteria hold a false for each of 43 keys. Location criteria start from that set without
// isPriorityGroup, which leaves 42, and add locationStruct as the one new key; isLocation and
// isReportGroup are already among the 42. The second argument chooses the report group: 1 writes
// no struct, 2 writes whichItem 1 and 3 writes whichItem 0, so the numbers do not run in parallel.
TEST_F(ViewCntrl, EmptyAndLocationCriteria)
{
    const QVariantMap empty = QBZTSBCriteriaViewCntrl::emptyCriteria();
    EXPECT_EQ(empty.size(), 43);
    for (auto it = empty.begin(); it != empty.end(); ++it)
        EXPECT_EQ(it.value(), QVariant(false)) << it.key().toStdString();
    EXPECT_FALSE(empty.contains("isSizeGroup"));
    EXPECT_TRUE(empty.contains("isPriorityGroup"));
    EXPECT_TRUE(empty.contains("loadAlways"));

    const QVariantMap one = QBZTSBCriteriaViewCntrl::locationCriteria("/data", 1);
    EXPECT_EQ(one.value("isReportGroup"), QVariant(false));
    EXPECT_FALSE(one.contains("reportGroupStruct"));
    EXPECT_FALSE(one.contains("isPriorityGroup"));
    EXPECT_EQ(one.size(), 42 + 1);
    EXPECT_EQ(one.value("isLocation"), QVariant(true));
    EXPECT_EQ(one.value("locationStruct").toMap(),
              (QVariantMap{{"whichItem", 1}, {"path", "/data"}, {"searchSubFolder", true}}));
    EXPECT_EQ(QBZTSBCriteriaViewCntrl::locationCriteria("/data", 3).value("reportGroupStruct").toMap(),
              (QVariantMap{{"whichItem", 0}}));
    EXPECT_EQ(QBZTSBCriteriaViewCntrl::locationCriteria("/data", 2).value("reportGroupStruct").toMap(),
              (QVariantMap{{"whichItem", 1}}));
}

TEST_F(ViewCntrl, NoTickedRowShowsTheNoCriteriaText)
{
    pane(c, kSBMusicPane)->tick(28, false);
    EXPECT_EQ(summary(), c.noCriteriaString());
    EXPECT_FALSE(c.hasSummary());
}

TEST_F(ViewCntrl, OneMusicRowIsItsTitleAndACapitalisedSentence)
{
    pane(c, kSBMusicPane)->tick(28);
    EXPECT_EQ(summary(), "Music\nSong name contains \"Love\".");
    EXPECT_TRUE(c.hasSummary());
    // The title line is bold and centred.
    QTextBlock title = c.descriptionText()->begin();
    // alignment() may carry vertical flags too, so the horizontal bit is masked out before
    // comparing.
    EXPECT_EQ(title.blockFormat().alignment() & Qt::AlignHCenter, Qt::AlignHCenter);
    EXPECT_TRUE(title.begin().fragment().charFormat().font().bold());
}

// Photo is ticked first and still comes last, so the order follows the pane tags and not the
// clicks. Rows are joined by a comma and a line break, and the capital goes to the first sentence
// of the pane: "the size" stays lower case.
TEST_F(ViewCntrl, PanesJoinInTagOrderWithCommaBreaks)
{
    pane(c, kSBPhotoPane)->tick(36);
    pane(c, kSBAttributesPane)->tick(0);
    pane(c, kSBAttributesPane)->tick(6);
    const QString s = summary();
    EXPECT_LT(s.indexOf("Attributes"), s.indexOf("Photo"));
    EXPECT_TRUE(s.startsWith("Attributes\nName contains \"copy\",\nthe size is greater than \"10\" KB,\n"))
        << s.toStdString();
    EXPECT_TRUE(s.endsWith("."));
    // Together with the check above, this proves that the full stop closes the whole summary and
    // not each pane or row.
    EXPECT_EQ(s.count('.'), 1);
}

// A placeholder has 7 characters and the image that replaces it has 1, so behind two images the
// text moves up by 12. A colour range counted on the text with placeholders would land 12
// characters too far; the red of row 12 shows that the ranges follow the shift.
TEST_F(ViewCntrl, LabelImagesReplaceTheirPlaceholdersAndLaterRunsStayInPlace)
{
    StandInPane* misc = pane(c, kSBMiscPane);
    auto& popup = *static_cast<PlainControl*>(misc->row(10).controls["popup2"]);
    // Items 0 and 3 are ticked, and the same numbers pick their pictures from the small label
    // images below.
    popup.setItemState(0, 1);
    popup.setItemState(3, 1);
    misc->tick(12);   // no location listed: invalid, shown in red
    misc->tick(10);
    QTextDocument& doc = *c.descriptionText();
    const QString s = summary();
    EXPECT_FALSE(s.contains("[image]")) << s.toStdString();
    const QList<QImage> small = Labelmages_Small();
    EXPECT_EQ(imagesOf(doc), (QStringList{descriptiondata::imageDataUrl(small[0]), descriptiondata::imageDataUrl(small[3])}));
    EXPECT_EQ(s.count(QChar::ObjectReplacementCharacter), 2);
    const QString image(QChar::ObjectReplacementCharacter);
    // The list text keeps its own blank after the joining one.
    const QString expected = "Location label is one of  \"" + image + " Music\", \"" + image + " Docs\"";
    EXPECT_TRUE(s.contains(expected)) << s.toStdString() << " / " << expected.toStdString();
    EXPECT_EQ(colorOf(doc, "location (no location)"), QColor(Qt::red));
    EXPECT_NE(colorOf(doc, "Docs"), QColor(Qt::red));
}

// Item 0 yields its own placeholder followed by the typed one, "[image] [image] odd". Placeholders
// are replaced by recorded position, so two images appear, one per ticked label; replacing by text
// search would make three and eat part of the title.
TEST_F(ViewCntrl, APlaceholderTypedInATitleShowsAsTyped)
{
    StandInPane* misc = pane(c, kSBMiscPane);
    PlainControl* popup = misc->rows.multi({{0, "[image] odd", true}, {3, "Docs", true}});
    misc->row(10).controls.set("popup2", popup);
    misc->tick(10);
    const QString s = summary();
    EXPECT_TRUE(s.contains("[image] odd")) << s.toStdString();
    EXPECT_EQ(s.count(QChar::ObjectReplacementCharacter), 2);
    EXPECT_EQ(imagesOf(*c.descriptionText()).size(), 2);
}

// With one pane loaded, the summary must be complete from that pane's fragment alone. If the
// controller reserved a place for each of the four tags, the text would wait for panes that never
// answer.
TEST(ViewCntrlPanes, AMissingPaneLeavesNoSlotWaiting)
{
    StandInLoaders loaders({kSBMusicPane});
    QBZTSBPanel window;
    QBZTSBCriteriaViewCntrl c(nullptr, &window);
    c.awakeFromNib();
    EXPECT_EQ(c.attributesView(), nullptr);
    pane(c, kSBMusicPane)->tick(33);
    EXPECT_EQ(c.descriptionText()->toPlainText(), "Music\nBit rate is \"128\" kbps.");
}

// ---- Row sentences ---------------------------------------------------------------------------------

struct Sentences : ::testing::Test {
    // The invalid flag lives in the view and outlasts a call, so tests that build several
    // sentences clear it before each one.
    QBZTSBCriteriaSuperview view;
    Rows rows;
    // Wording by number and role. The number is not always the tag of the row: row 33 reads entry
    // 4, row 19 reads entry 5 and row 11 reads entry 1, which is why tests overwrite single
    // entries.
    NamesDict names{{0, {{"invalidString", "(none)"}, {"ExtraStr", "one of"}}},
                    {1, {{"invalidString", "(bad date)"}, {"MustBeGreater", "a later date"}, {"ExtraStr", "or"}}},
                    {6, {{"ExtraStr", "the %@ is"}, {"invalidNumber", "(no size)"}, {"invalidString", "(no second size)"},
                         {"MustBeGreater", "a bigger size"}}}};
    // The language override is static and would outlive the view, leaving later tests with
    // Japanese word order.
    void TearDown() override { QBZTSBCriteriaSuperview::setSentenceLanguageForTests(std::nullopt); }
    QString say(const ControlsDict& c, PlainControl* check) { return view.stringFromCntrlDict(c, names, check); }
};

TEST_F(Sentences, InvalidValuesSayWhatIsWrong)
{
    // A date range in the wrong order.
    ControlsDict date(1);
    // The second date lies before the first, so the MustBeGreater text takes its place at the end
    // of the sentence.
    date.set("popup1", rows.popup(7, {{7, "between"}})).set("field1", rows.field("2020-05-01"))
        .set("field2", rows.field("2019-01-01")).set("stringField1", rows.label("and"));
    PlainControl* dateCheck = rows.check(1, "modified");
    QString s = say(date, dateCheck);
    EXPECT_TRUE(view.criteriaIsInvalid());
    EXPECT_TRUE(s.endsWith("and a later date")) << s.toStdString();

    // A size between without its second size: the whole sentence is replaced.
    view.setCriteriaIsInvalid(false);
    ControlsDict size(6);
    // Field 2 is empty, not merely too small, which selects invalidString over MustBeGreater and
    // drops the operator and the first size as well.
    size.set("popup1", rows.popup(4, {{4, "between"}})).set("field1", rows.field("5")).set("field2", rows.field(""))
        .set("popup2", rows.popup(1, {{1, "KB"}})).set("stringField1", rows.label("and"));
    EXPECT_EQ(say(size, rows.check(6, "size")), "size (no second size)");
    EXPECT_TRUE(view.criteriaIsInvalid());

    // A bit rate of 2 or 1000 is shown invalid.
    for (QString rate : {"2", "1000", "12k"}) {
        view.setCriteriaIsInvalid(false);
        ControlsDict bit(33);
        bit.set("popup1", rows.popup(1, {{1, "is"}})).set("field1", rows.field(rate)).set("stringField1", rows.label("kbps"));
        names[4] = {{"invalidString", "(bad rate)"}};
        EXPECT_EQ(say(bit, rows.check(4, "bit rate")), "bit rate is \"" + rate + "\" (bad rate)");
        EXPECT_TRUE(view.criteriaIsInvalid());
    }
}

// Title, quoted value, operator: the operator moves behind the value, where English would put it
// between title and value.
TEST_F(Sentences, JapaneseOrderPutsTheValueFirst)
{
    QBZTSBCriteriaSuperview::setSentenceLanguageForTests(QString("ja"));
    ControlsDict year(32);
    year.set("popup1", rows.popup(3, {{3, "より後"}})).set("field1", rows.field("1999"));
    EXPECT_EQ(say(year, rows.check(2, "年")), "年 \"1999\" より後");
    EXPECT_FALSE(view.criteriaIsInvalid());
}

TEST_F(Sentences, TwoPopupRowsPutTheSecondChoiceBeforeTheOperatorInJapanese)
{
    // Rows 7 (kind), 8 (label) and 40 (orientation): title, operator and
    // the second pop-up's choice.
    struct Case {
        int tag;
        const char* language;
        const char* expected;
    };
    const Case cases[] = {
        {7, "en", "kind is image"},   {7, "ja", "kind image is"},
        {8, "en", "label is Red"},    {8, "ja", "label Red is"},
        {40, "en", "orientation is portrait"}, {40, "ja", "orientation portrait is"},
    };
    const QMap<int, QPair<const char*, const char*>> titles{
        {7, {"kind", "image"}}, {8, {"label", "Red"}}, {40, {"orientation", "portrait"}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.tag << " " << c.language);
        QBZTSBCriteriaSuperview::setSentenceLanguageForTests(QString::fromLatin1(c.language));
        view.setCriteriaIsInvalid(false);
        ControlsDict row(c.tag);
        // Tag 1 is the selected operator, so "is not" is on offer but must not show up in the
        // sentence.
        row.set("popup1", rows.popup(1, {{1, "is"}, {2, "is not"}}))
            .set("popup2", rows.popup(3, {{3, QString::fromLatin1(titles[c.tag].second)}}));
        EXPECT_EQ(say(row, rows.check(c.tag, QString::fromLatin1(titles[c.tag].first))), QString::fromLatin1(c.expected));
        EXPECT_FALSE(view.criteriaIsInvalid());
    }
}

// Building the sentence also writes to the control: the blank and line break after the comma are
// removed and the field keeps the compact list. The %@ in ExtraStr takes the operator, giving "is
// one of", and the row title is left out.
TEST_F(Sentences, TypeListsAreNormalisedIntoTheirField)
{
    ControlsDict types(4);
    PlainControl* field = rows.field("\"jpg\", \n\"png\"");
    types.set("popup1", rows.popup(1, {{1, "is"}})).set("field1", field);
    names[4] = {{"ExtraStr", "%@ one of"}};
    const QString s = say(types, rows.check(4, "extension"));
    EXPECT_EQ(field->text(), "\"jpg\",\"png\"");
    EXPECT_EQ(s, "is one of \"jpg\",\"png\"");
}

// Every row joins its pieces by one rule: a single blank between pieces, and
// a piece that starts with its own blank (a list text, a tolerance, a range)
// keeps it.
TEST_F(Sentences, PiecesThatStartWithABlankKeepItInEveryRow)
{
    // Turns a role into the key of a shared control, so a row can hold its own field1 and the
    // shared field1 side by side.
    const auto sb = [](const char* role) { return QBZTSBCriteriaSuperview::commonKey(QString::fromLatin1(role)); };
    ControlsDict labels(10);
    labels.set("popup1", rows.popup(1, {{1, "is"}})).set("popup2", rows.multi({{0, "Music", true}}));
    ControlsDict comments(11);
    comments.set("popup1", rows.popup(1, {{1, "is"}})).set("popup2", rows.multi({{12, "red", true}, {13, "blue", true}}));
    ControlsDict playlists(19);
    // The leading number of a playlist name is dropped: "01 Road trip" is shown as "Road trip".
    playlists.set("popup1", rows.popup(1, {{1, "is in"}}))
        .setMarker("locationsArray", QVariantList{QVariantMap{{"name", "01 Road trip"}}, QVariantMap{{"name", "02 Home"}}});
    // Operator 1 reads one angle from fields 1 to 3 and its tolerance from the shared fields, here
    // 1d 0m 0s. Operator 7 reads fields 4 to 6 as the far end, and both ends take the same letter
    // from popup2.
    auto angle = [&](int op) {
        ControlsDict a(36);
        a.set("popup1", rows.popup(op, {{1, "is"}, {7, "between"}})).set("popup2", rows.popup(1, {{1, "N"}}))
            .set("field1", rows.field("10")).set("field2", rows.field("20")).set("field3", rows.field("30"))
            .set("field4", rows.field("11")).set("field5", rows.field("0")).set("field6", rows.field("0"))
            .set("stringField1", rows.label("d")).set("stringField2", rows.label("m"))
            .set("stringField3", rows.label("s")).set("stringField4", rows.label("to"))
            .set(sb("field1"), rows.field(op == 1 ? "1" : "0")).set(sb("field2"), rows.field("0"))
            .set(sb("field3"), rows.field("0")).set(sb("stringField1"), rows.label("within"));
        return a;
    };
    // The blank in " or" belongs to the word: a comma, " or" and a joining blank make "red, or
    // blue".
    names[1] = {{"MustBeGreater", "with"}, {"ExtraStr", " or"}};
    names[5] = {{"ExtraStr2", "the song"}, {"name", "playlist"}, {"ExtraStr", "%@ one of"}};
    const struct {
        ControlsDict c;
        PlainControl* check;
        QString expected;
    } cases[] = {
        {labels, rows.check(10, "Location label"), "Location label is  \"[image] Music\""},
        {comments, rows.check(11, "Comment"), "Comment is with  red, or blue"},
        {playlists, rows.check(5, "Playlist"), "the song is in playlist one of  \"Road trip\",  \"Home\""},
        {angle(1), rows.check(7, "latitude"), "latitude is 10d 20m 30s N  - within 1d 0m 0s"},
        {angle(7), rows.check(7, "latitude"), "latitude between  10d 20m 30s N to 11d 0m 0s N"},
    };
    for (const auto& c : cases) {
        view.setCriteriaIsInvalid(false);
        EXPECT_EQ(say(c.c, c.check), c.expected) << c.expected.toStdString();
        EXPECT_FALSE(view.criteriaIsInvalid()) << c.expected.toStdString();
    }
}

// Labels 0 and 3 are quoted and get a placeholder, tag 12 gets neither, and the unticked item is
// skipped. Hence three items are counted but two positions returned. Positions count from the
// start of the returned text, leading blank included: here 2 and 40. A caller that puts text in
// front has to add its length.
TEST_F(Sentences, LabelListsQuoteEachLabelWithItsPlaceholder)
{
    int count = 0;
    QList<int> at;
    PlainControl* popup = rows.multi({{0, "Music", true}, {12, "all locations", true}, {3, "Docs", true}, {4, "Off", false}});
    const QString m = QBZTSBCriteriaSuperview::multiplePopupSelectionString(popup, " or", &count, &at);
    EXPECT_EQ(m, " \"[image] Music\", or all locations, or \"[image] Docs\"");
    EXPECT_EQ(count, 3);
    // Stops the test here if a position is missing, since both are indexed next.
    ASSERT_EQ(at.size(), 2);
    EXPECT_EQ(m.mid(at[0], 7), "[image]");
    EXPECT_EQ(m.mid(at[1], 7), "[image]");
}

} // namespace
