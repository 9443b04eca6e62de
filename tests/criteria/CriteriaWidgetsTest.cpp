// The summary joining, the text view's paragraph slots and the widget
// adapters of the criteria controls.
#include "CriteriaFixtures.h"

#include "criteria/QBZTSummaryText.h"
#include "criteria/ui/CriteriaWidgetControls.h"
#include "criteria/ui/QBZTCriteriaPaneView.h"
#include "criteria/ui/QBZTSearchTextView.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QRadioButton>

#include <gtest/gtest.h>

using namespace ferrow;
using namespace ferrow::testing;

namespace {
// Has the same three keys as a pane's summary fragment, so the joining can be tested without
// panes.
QVariantMap fragment(int pane, const QString& text, const QString& runs)
{
    return {{"criteriaString", text}, {"attributes", runs}, {"senderViewTag", pane}};
}
} // namespace

TEST(SummaryJoining, PanesInOrderWithTheirRunsAndSlots)
{
    SummaryCollector collector;
    // Opens a new round; a second start() further down drops the answers of the first, which lets
    // one collector serve many summaries.
    collector.start();
    // Answers come in any order; the sixth builds the text.
    EXPECT_FALSE(collector.add(fragment(3, "Music\n\nartist is Bach,\n", "0,5,1#_#0,0,0#_#")));
    EXPECT_FALSE(collector.add(fragment(0, "Common\n\nname contains x,\nbad one,\n", "0,6,1#_#0,0,0#_#25,7,2#_#")));
    for (int pane : {1, 2, 4})
        EXPECT_FALSE(collector.add(fragment(pane, "", "")));
    EXPECT_TRUE(collector.add(fragment(5, "", "")));

    const AssembledSummary s = collector.summary();
    // Only the first letter of the whole text is raised and only its last comma becomes a full
    // stop, so "artist" stays lower case and "bad one" keeps its comma.
    EXPECT_EQ(s.text, "Common\n\nName contains x,\nbad one,\n\nMusic\n\nartist is Bach.\n");
    // Runs are moved by where their pane begins. The Common text is 34 units long and one line
    // break separates the panes, so Music's 0,5,1 becomes 35,5,1. The 0,0,0 runs are left out.
    const QList<SummaryRun> expected{{0, 6, 1}, {25, 7, 2}, {35, 5, 1}};
    EXPECT_EQ(s.runs, expected);
    // Six placeholders plus one entry inserted for each of the two panes that have text. Insertion
    // keeps Music at slot 3, its pane number.
    ASSERT_EQ(s.infos.size(), 8);
    EXPECT_EQ(s.infos[0].toMap().value("start").toInt(), 0);
    // The end includes the separating line break, so it equals the start of the next described
    // pane.
    EXPECT_EQ(s.infos[0].toMap().value("end").toInt(), 35);
    for (int slot : {1, 2})
        EXPECT_EQ(s.infos[slot], QVariant(QString()));
    EXPECT_EQ(s.infos[3].toMap().value("start").toInt(), 35);

    // Nothing described: an empty summary and six placeholders.
    collector.start();
    for (int pane = 0; pane < 6; ++pane)
        collector.add(fragment(pane, "", ""));
    EXPECT_TRUE(collector.summary().text.isEmpty());
    EXPECT_EQ(collector.summary().infos.size(), 6);
}

TEST(SummaryJoining, OnlyAnAsciiFirstLetterIsCapitalised)
{
    QList<QVariantMap> panes(6);
    panes[0] = fragment(0, "Common\n\nécrit,\n", "0,6,1#_#0,0,0#_#");
    // The é is left in lower case, while the closing comma still becomes a full stop.
    EXPECT_EQ(assembleSummary(panes).text, "Common\n\nécrit.\n");
    // A run that does not fit its pane's text is dropped; malformed pieces too.
    panes[0] = fragment(0, "Common\n\nx,\n", "0,6,1#_#3,40,2#_#a,b#_#");
    EXPECT_EQ(assembleSummary(panes).runs, (QList<SummaryRun>{{0, 6, 1}}));
}

TEST(SearchTextView, SlotsAndTheBoxesItPaints)
{
    QBZTSearchTextView view;
    view.resize(300, 200);
    // Shown at a fixed size, so that the text is laid out before rectangles are asked for and the
    // view is grabbed.
    view.show();
    EXPECT_EQ(view.infos().size(), 6);
    // Inserts at slot 3 and does not replace: the list grows from 6 to 7 and the former slot 3
    // moves to 4.
    view.addParagraphInfo({{"start", 0}, {"end", 10}}, 3);
    const QVariantList infos = view.infos();
    ASSERT_EQ(infos.size(), 7);
    EXPECT_EQ(infos[3].toMap().value("end").toInt(), 10);
    EXPECT_EQ(infos[4], QVariant(QString()));

    // A paragraph of the Music pane is framed in the Music colour.
    QList<QVariantMap> panes(6);
    panes[3] = fragment(3, "Music\n\nartist is Bach,\nyear is 1720,\n", "0,5,1#_#0,0,0#_#0,0,0#_#");
    view.showSummary(assembleSummary(panes));
    QRectF header;
    // Returns the body's rectangle and writes the title's through the pointer. The half unit
    // allowed below absorbs rounding in the layout.
    const QRectF body = view.rectFromRange(0, view.toPlainText().size(), &header);
    ASSERT_FALSE(body.isNull());
    EXPECT_GE(body.top(), header.bottom() - 0.5);
    EXPECT_GT(body.height(), header.height());
    const QImage shot = view.grab().toImage();
    bool blueFrame = false;
    for (int y = 0; y < shot.height() && !blueFrame; ++y)
        for (int x = 0; x < shot.width() && !blueFrame; ++x) {
            const QColor c = shot.pixelColor(x, y);
            // Tests for a clearly blue pixel, not for one exact colour. White and grey have equal
            // red and blue and cannot pass.
            blueFrame = c.blue() > c.red() + 60 && c.blue() > 150;
        }
    EXPECT_TRUE(blueFrame);

    // Without criteria: the no-criteria text in one grey frame.
    view.setNoCriteriaText("No criteria.");
    view.showSummary({});
    EXPECT_EQ(view.toPlainText(), "No criteria.");
    EXPECT_EQ(view.infos().size(), 6);
}

TEST(CriteriaWidgets, AdaptersReadTagsTitlesAndStates)
{
    // Declared before the stack widgets that name it as parent: they are destroyed first and leave
    // its child list. The other way round it would delete objects that live on the stack.
    QWidget host;
    QComboBox combo(&host);
    // The second argument is the item's data, which the adapter uses as the tag, so tag 4 is the
    // second entry here.
    combo.addItem("contains", 1);
    combo.addItem("is", 4);
    PopUpControl popup(&combo);
    EXPECT_TRUE(popup.selectTag(4));
    EXPECT_EQ(popup.selectedTag(), 4);
    EXPECT_EQ(popup.selectedTitle(), "is");
    // Asking for a tag that no item carries is reported by false.
    EXPECT_FALSE(popup.selectTag(9));

    QButtonGroup group;
    QRadioButton same("same", &host), unique("unique", &host), value("name", &host);
    // The button ids in the group serve as the cell tags 0, 1 and 2.
    group.addButton(&same, 0);
    group.addButton(&unique, 1);
    group.addButton(&value, 2);
    MatrixControl matrix(&group, 0);
    matrix.selectTag(2);
    EXPECT_EQ(matrix.selectedTag(), 2);
    EXPECT_EQ(matrix.selectedTitle(), "name");
    EXPECT_TRUE(matrix.selectedItemEnabled());
    // Turning off one cell is remembered apart from the matrix as a whole, so enabling the matrix
    // afterwards must not bring the cell back.
    matrix.setItemEnabled(2, false);
    matrix.setEnabled(true);
    EXPECT_FALSE(value.isEnabled());  // a cell turned off stays off
    EXPECT_FALSE(matrix.selectedItemEnabled());

    QLineEdit edit("x", &host);
    FieldControl field(&edit);
    field.setEditable(false);
    EXPECT_TRUE(edit.isReadOnly());
    EXPECT_FALSE(field.isEditable());
    field.setEditable(true);
    EXPECT_TRUE(field.isEditable());

    // A control whose widget is gone reads as empty.
    auto* gone = new QCheckBox("gone", &host);
    ButtonControl check(gone);
    gone->setCheckable(true);
    gone->setChecked(true);
    EXPECT_EQ(check.state(), 1);
    // The adapter has to notice the deletion, since a plain pointer would dangle in the calls
    // below.
    delete gone;
    EXPECT_EQ(check.state(), 0);
    EXPECT_TRUE(check.title().isEmpty());
}

TEST(CriteriaWidgets, AClosedCriterionOfAPaneViewShowsItsCutSentence)
{
    QBZTCriteriaPaneView view(0, "Common attributes");
    view.setFixedWidth(260);
    auto* box = new QWidget;
    auto* field = new QLineEdit("a name far too long to be shown whole in this narrow box", box);
    auto* combo = new QComboBox(box);
    combo->addItem("contains", 1);
    view.addCriterion("Name", box);
    box->resize(240, 40);
    TestPane pane(0, "Common attributes");
    Controls k;
    ControlsDict name(1);
    // keep() takes over the adapter and hands back a pointer for the dictionary. The view is
    // declared before the pane, so these adapters outlive it.
    name.set("matrix", k.matrix(2, "name")).set("popup1", view.keep(std::make_unique<PopUpControl>(combo)))
        .set("field1", view.keep(std::make_unique<FieldControl>(field)));
    const auto& row = view.rows()[0];
    pane.add(name, row.checkControl, row.triangleControl, row.boxControl, {{"name", "Name"}});
    row.check->setChecked(true);

    // The row has not been opened yet, so its ticked box gets the cut sentence.
    pane.updateAllCheckButtons();
    EXPECT_TRUE(row.check->text().endsWith(QStringLiteral("…"))) << row.check->text().toStdString();
    EXPECT_EQ(row.check->toolTip(), "name contains \"a name far too long to be shown whole in this narrow box\"");

    view.setBoxOpen(0, true);
    // The title is not expected to follow the opening by itself; this second update is made before
    // it is read.
    pane.updateAllCheckButtons();
    EXPECT_EQ(row.check->text(), "Name");
    // The view is never shown, so isVisible() would be false in any case; isHidden() tells whether
    // the box itself was hidden.
    EXPECT_FALSE(box->isHidden());
}
