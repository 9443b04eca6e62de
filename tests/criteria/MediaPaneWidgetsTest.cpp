// The Music and Photo panes as the search window builds them (real widgets
// behind the panes' logic), and the chooser sheets opened on their own.
#include "TestSupport.h"

#include "criteria/QBZTCriteriaPaneLoaders.h"
#include "criteria/QBZTPhotoView.h"
#include "criteria/QBZTSongView.h"
#include "criteria/ui/QBZTCriteriaPaneView.h"
#include "criteria/ui/QBZTCriteriaPaneViews.h"
#include "criteria/ui/QBZTKindChooserSheet.h"
#include "engine/QBZTSearchCriteria.h"
#include "foundation/ui/QBDisclosureButton.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QTableView>

#include <gtest/gtest.h>

#include <memory>

using namespace ferrow;

namespace {
// A click on a triangle: it flips and sends its action.
void clickTriangle(QBDisclosureButton* t)
{
    // The new state is set before the signal goes out, so a slot that reads the button already
    // finds it in its new position.
    t->setState(t->state() == 1 ? 0 : 1);
    emit t->action(t);
}
// T must match the widget's real class as well as its object name, because findChild filters on
// both. EXPECT is used since ASSERT cannot stand in a function that returns a value; a failed
// lookup is therefore recorded and null still goes back to the caller.
template <class T> T* child(QWidget* view, const QString& name)
{
    T* w = view->findChild<T*>(name);
    EXPECT_NE(w, nullptr) << name.toStdString();
    return w;
}
} // namespace

TEST(MediaPaneWidgets, MusicClicksReachTheLogicAndTheCriteria)
{
    // Called before initWithWidth in each pane test of this file; the view is expected to be a
    // QBZTCriteriaPaneView as soon as the pane exists.
    InstallCriteriaPaneViews();
    std::unique_ptr<QBZTCriteriaSuperview> pane(QBZTMusicCntrl::initWithWidth(500));
    auto* music = qobject_cast<QBZTSongView*>(pane.get());
    ASSERT_NE(music, nullptr);
    auto* view = qobject_cast<QBZTCriteriaPaneView*>(pane->view());
    ASSERT_NE(view, nullptr);
    // Rows are addressed by index below, 1 for the artist and 5 for the duration, so a changed row
    // count has to stop the test here.
    ASSERT_EQ(view->rows().size(), 7u);
    const int closed = pane->frame().height();

    // Open the artist box: the pane grows.
    clickTriangle(view->rows()[1].triangle);
    EXPECT_FALSE(view->rows()[1].box->isHidden());
    EXPECT_GT(pane->frame().height(), closed);

    // Artist, value form, contains "Bach".
    view->rows()[1].check->click();
    auto radios = child<QWidget>(view, "artistMtx")->findChildren<QRadioButton*>();
    ASSERT_EQ(radios.size(), 3);
    // The third radio is the value form; choosing it is what makes the artist field writable.
    radios[2]->click();
    auto* field = child<QLineEdit>(view, "artistField");
    EXPECT_FALSE(field->isReadOnly());
    field->setText("Bach");
    const QBZTSearchCriteria c(pane->criteriaValue(nullptr, true));
    EXPECT_TRUE(c.isArtistContains());
    EXPECT_EQ(c.artistName(), "Bach");
    // The format matrix follows the song criterion.
    auto formats = child<QWidget>(view, "optionsMtx")->findChildren<QRadioButton*>();
    ASSERT_EQ(formats.size(), 3);
    EXPECT_TRUE(formats[0]->isEnabled());

    // A restore reaches the widgets.
    music->setButtonsValues({{"isDuration", true},
                             {"durationStruct", QVariantMap{{"whichItem", 1}, {"duration", 187}, {"tolerance", 4}}}});
    // 187 seconds split into 3 minutes (187 / 60) and a remainder of 7.
    EXPECT_EQ(child<QLineEdit>(view, "durationField1")->text(), "3");
    EXPECT_EQ(child<QLineEdit>(view, "durationField2")->text(), "7");
    EXPECT_TRUE(view->rows()[5].check->isChecked());
}

TEST(MediaPaneWidgets, PhotoFieldsAndBetweenControls)
{
    InstallCriteriaPaneViews();
    std::unique_ptr<QBZTCriteriaSuperview> pane(QBZTPhotoCntrl::initWithWidth(500));
    auto* view = qobject_cast<QBZTCriteriaPaneView*>(pane->view());
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->rows().size(), 5u);
    clickTriangle(view->rows()[1].triangle);
    view->rows()[1].check->click();
    // Row 1 is the location here. Its latitude box is usable once the row is ticked and the third
    // radio, the value form, is chosen.
    child<QWidget>(view, "locationMtx")->findChildren<QRadioButton*>().at(2)->click();
    auto* lat = child<QCheckBox>(view, "locationLatCheck");
    EXPECT_TRUE(lat->isEnabled());
    lat->click();
    auto* secs = child<QLineEdit>(view, "locationLatSecsFld1");
    EXPECT_FALSE(secs->isReadOnly());
    secs->setText("12,5");
    // QLineEdit::setText does not emit textEdited, so the signal is sent by hand to run the
    // cleaning that turns the decimal comma into a point.
    emit secs->textEdited(secs->text());
    EXPECT_EQ(secs->text(), "12.5");
    // Between shows the second values.
    auto* op = child<QComboBox>(view, "locationLatPopup1");
    auto* second = child<QLineEdit>(view, "locationLatDegressFld2");
    // The pane is never shown on screen, so isVisible would be false for every child; isHidden
    // tells whether the field itself was hidden.
    EXPECT_TRUE(second->isHidden());
    op->setCurrentIndex(op->findData(7));
    // Selecting an index from code does not emit activated, which is the signal a user's choice
    // would send.
    emit op->activated(op->currentIndex());
    EXPECT_FALSE(second->isHidden());
    // The reference items are the GPS letters.
    auto* ref = child<QComboBox>(view, "locationLatCardPopup");
    EXPECT_EQ(ref->itemText(0), "N");
    EXPECT_EQ(ref->itemText(1), "S");
}

// Drives the sheet without a parent window: typed list, ready-made set, one kind unticked, menu,
// then accept. The callback captures result and done by reference, so both must live until accept
// has run.
TEST(KindChooserSheet, OpensOnItsOwnAndHandsTheListBack)
{
    QString result;
    bool done = false;
    auto* sheet = QBZTKindChooserSheet::open(nullptr, QBZTKindChooser::ExtensionRow, "\"pdf\"",
                                             std::make_shared<QBZTKindCaches>(), [&](const QString& text) {
                                                 result = text;
                                                 done = true;
                                             });
    ASSERT_NE(sheet, nullptr);
    // The typed list is shown with its kinds.
    EXPECT_EQ(sheet->kindSetPopup()->currentData().toInt(), 1);
    ASSERT_GT(sheet->table()->model()->rowCount(), 0);
    // The images set; untick the first kind through the table.
    QComboBox* sets = sheet->kindSetPopup();
    sets->setCurrentIndex(sets->findData(2));
    emit sets->activated(sets->currentIndex());
    // Fetched after the set was switched, so the rows counted and edited are those of the images
    // set.
    QAbstractItemModel* model = sheet->table()->model();
    const int rows = model->rowCount();
    // At least two kinds are needed, so that unticking one still leaves a text to compare and hand
    // back.
    ASSERT_GT(rows, 1);
    const QString all = sheet->field()->text();
    // Writing Qt::CheckStateRole is the path a click on the table's box takes; the field text must
    // be rebuilt from the ticks, with no comma left at its end.
    model->setData(model->index(0, 0), Qt::Unchecked, Qt::CheckStateRole);
    EXPECT_NE(sheet->field()->text(), all);
    EXPECT_FALSE(sheet->field()->text().endsWith(','));
    // The menu: save needs text; the file and application items are there.
    sheet->setupMenu();
    EXPECT_GE(sheet->chooserMenu()->actions().size(), 4);
    // Read before accept, so the text handed to the callback is compared with what the field
    // showed at that moment.
    const QString chosen = sheet->field()->text();
    sheet->accept();
    EXPECT_TRUE(done);
    EXPECT_EQ(result, chosen);
}

TEST(MediaPaneWidgets, OpeningABoxMovesThePanesBelow)
{
    InstallCriteriaPaneViews();
    // Declared before the two panes, so it is destroyed after them; the panes stay owned by their
    // unique_ptrs although they are added as subviews.
    QBZTCriteriaSuperview container;
    container.setFrame(QRect(0, 0, 500, 0));
    std::unique_ptr<QBZTCriteriaSuperview> music(QBZTMusicCntrl::initWithWidth(500));
    std::unique_ptr<QBZTCriteriaSuperview> photo(QBZTPhotoCntrl::initWithWidth(500));
    container.addSubview(music.get());
    container.addSubview(photo.get());
    const int m = music->frame().height();
    const int p = photo->frame().height();
    // The photo pane is placed directly under the music pane and the container is fitted to both;
    // the sums below rest on this layout.
    photo->setFrame(QRect(0, m, 500, p));
    container.setFrame(QRect(0, 0, 500, m + p));

    auto* view = qobject_cast<QBZTCriteriaPaneView*>(music->view());
    ASSERT_NE(view, nullptr);
    clickTriangle(view->rows()[5].triangle);
    const int grown = music->frame().height() - m;
    EXPECT_GT(grown, 0);
    // With a music height of 200, a photo height of 150 and a growth of 40, the photo pane would
    // start at 240 and the container measure 390.
    EXPECT_EQ(photo->frame().y(), m + grown);
    EXPECT_EQ(container.frame().height(), m + p + grown);
    // Closing it gives the room back.
    clickTriangle(view->rows()[5].triangle);
    EXPECT_EQ(music->frame().height(), m);
    EXPECT_EQ(photo->frame().y(), m);
    EXPECT_EQ(container.frame().height(), m + p);
}
