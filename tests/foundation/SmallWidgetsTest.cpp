/*
 * Tests the small custom widgets by sending them mouse events directly and by reading pixels from
 * grabbed images. The shared helpers build the events, sample a grey level and detect a picture of
 * a single colour. Widgets that look different in an inactive window ask a delegate set on that
 * window, so tests change its answers and grab again. The gallery tests at the end draw the whole
 * set at two sizes and write it to image files.
 */
#include "foundation/ui/QBButtonCell.h"
#include "foundation/ui/QBCustomTextView.h"
#include "foundation/ui/QBDisclosureButton.h"
#include "foundation/ui/QBGenericView.h"
#include "foundation/ui/QBRecessedPopUp.h"
#include "foundation/ui/QBSubSplitPathView.h"
#include "foundation/ui/QBTitleTextFieldBlack.h"
#include "foundation/ui/QBTitleTextFieldGray.h"
#include "foundation/ui/QBZTSimilToolbarView.h"
#include "foundation/ui/WidgetGallery.h"
#include "foundation/ui/WindowDelegate.h"
#include "platform/StringTable.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QStandardItemModel>
#include <QStyle>
#include <QTemporaryDir>

using namespace ferrow;

namespace {

// Follows Qt's convention: a move has no button of its own but reports the left one as held, while
// a release names the left button and reports none held.
void sendMouse(QWidget* w, QEvent::Type type, QPoint at)
{
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent e(type, QPointF(at), w->mapToGlobal(QPointF(at)), button, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &e);
}

// Its fields can be changed after it is installed, and the widgets see the new answers the next
// time they ask.
class Delegate : public WindowActiveSource {
public:
    bool active = true;
    bool search = false;
    bool windowIsActive() const override { return active; }
    bool isSearchWindow() const override { return search; }
};

// Tells whether nothing was drawn over the background, by comparing each pixel with the first. The
// image must have at least one pixel.
bool uniform(const QImage& img)
{
    const QRgb first = img.pixel(0, 0);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (img.pixel(x, y) != first)
                return false;
    return true;
}

// Reads only the red channel, from 0 to 1, which is enough for greys, where the three channels are
// equal.
double level(const QImage& img, int x, int y)
{
    return QColor(img.pixel(x, y)).redF();
}

} // namespace

TEST(QBDisclosureButton, ReleaseInsideTogglesAndSendsTheAction)
{
    QBDisclosureButton b;
    b.resize(13, 13);
    int actions = 0;
    QObject::connect(&b, &QBDisclosureButton::action, [&](QBDisclosureButton* s) {
        EXPECT_EQ(s, &b);
        EXPECT_EQ(s->state(), 1);   // the new state is set before the action
        ++actions;
    });
    // Images 1, 2 and 3 are the closed, half-turned and open triangle.
    EXPECT_EQ(b.cell().displayedImage(), QBDisclosureCell::disclosureImage(1));
    // The middle of the 13 by 13 button.
    sendMouse(&b, QEvent::MouseButtonPress, {6, 6});
    EXPECT_TRUE(b.cell().isMouseDownInButton());
    EXPECT_EQ(b.cell().displayedImage(), QBDisclosureCell::disclosureImage(2));   // half turned
    sendMouse(&b, QEvent::MouseButtonRelease, {6, 6});
    EXPECT_EQ(b.state(), 1);
    EXPECT_EQ(actions, 1);
    EXPECT_FALSE(b.cell().isMouseDownInButton());
    EXPECT_EQ(b.cell().displayedImage(), QBDisclosureCell::disclosureImage(3));   // south
}

TEST(QBDisclosureButton, ReleaseOutsideChangesNothing)
{
    QBDisclosureButton b;
    b.resize(13, 13);
    int actions = 0;
    QObject::connect(&b, &QBDisclosureButton::action, [&] { ++actions; });
    sendMouse(&b, QEvent::MouseButtonPress, {6, 6});
    // x = 40 lies beyond the 13-pixel width. The pressed look goes while the pointer is outside,
    // though the press itself is still being followed.
    sendMouse(&b, QEvent::MouseMove, {40, 6});
    EXPECT_FALSE(b.cell().isMouseDownInButton());
    EXPECT_EQ(b.cell().displayedImage(), QBDisclosureCell::disclosureImage(1));
    sendMouse(&b, QEvent::MouseButtonRelease, {40, 6});
    EXPECT_EQ(b.state(), 0);
    EXPECT_EQ(actions, 0);

    // Out and back in before the release still counts.
    sendMouse(&b, QEvent::MouseButtonPress, {6, 6});
    sendMouse(&b, QEvent::MouseMove, {-5, 6});
    sendMouse(&b, QEvent::MouseMove, {7, 7});
    EXPECT_TRUE(b.cell().isMouseDownInButton());
    sendMouse(&b, QEvent::MouseButtonRelease, {7, 7});
    EXPECT_EQ(b.state(), 1);
    EXPECT_EQ(actions, 1);
    // A release without a press is not a click.
    sendMouse(&b, QEvent::MouseButtonRelease, {6, 6});
    EXPECT_EQ(b.state(), 1);
}

TEST(QBDisclosureButton, GreyInRowsThatAreNotHighlighted)
{
    QBDisclosureButton b;
    b.resize(13, 13);
    b.setChangeColorWhenHighlighted(true);
    b.setSuperviewIsHighlighted(false);
    // The grey images 4, 5 and 6 match 1, 2 and 3 in the same order, so closed grey is 4 and open
    // grey is 6.
    EXPECT_EQ(b.cell().image(), QBDisclosureCell::disclosureImage(4));
    b.setState(1);
    EXPECT_EQ(b.cell().image(), QBDisclosureCell::disclosureImage(6));
    sendMouse(&b, QEvent::MouseButtonPress, {6, 6});
    EXPECT_EQ(b.cell().displayedImage(), QBDisclosureCell::disclosureImage(5));
    // Ends the press outside the button so that the state stays 1. A release inside would have
    // closed it and changed the images expected below.
    sendMouse(&b, QEvent::MouseMove, {60, 6});
    sendMouse(&b, QEvent::MouseButtonRelease, {60, 6});
    b.setSuperviewIsHighlighted(true);
    EXPECT_EQ(b.cell().image(), QBDisclosureCell::disclosureImage(3));
    // With the colour change off, the row's highlight no longer counts and the open image stays 3.
    b.setChangeColorWhenHighlighted(false);
    b.setSuperviewIsHighlighted(false);
    EXPECT_EQ(b.cell().image(), QBDisclosureCell::disclosureImage(3));
    for (int t = 1; t <= 6; ++t)
        EXPECT_FALSE(QBDisclosureCell::disclosureImage(t).isNull());
    // Valid numbers run from 1 to 6; those on either side give a null image.
    EXPECT_TRUE(QBDisclosureCell::disclosureImage(0).isNull());
    EXPECT_TRUE(QBDisclosureCell::disclosureImage(7).isNull());
}

TEST(QBButtonCell, CheckTogglesOnlyWhenPressedAndReleasedOnIt)
{
    QStandardItemModel model(1, 1);
    auto* item = new QStandardItem;
    item->setCheckable(true);
    item->setCheckState(Qt::Unchecked);
    model.setItem(0, 0, item);
    const QModelIndex index = model.index(0, 0);
    QBButtonCell cell;
    QStyleOptionViewItem option;
    option.rect = QRect(0, 0, 120, 20);
    // The style lays out a check box only when this feature is set, and the rectangle asked for
    // below depends on it.
    option.features |= QStyleOptionViewItem::HasCheckIndicator;
    option.checkState = Qt::Unchecked;
    // Asked of the style because the box's place differs between styles.
    const QRect check = QApplication::style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option);
    ASSERT_TRUE(check.isValid());
    const QPointF in = check.center();
    // Still inside the 120 by 20 row but clear of the box, as the assertion after it confirms.
    const QPointF out(110, 10);
    ASSERT_FALSE(check.contains(out.toPoint()));
    auto send = [&](QEvent::Type t, QPointF at) {
        QMouseEvent e(t, at, at, Qt::LeftButton, t == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                      Qt::NoModifier);
        // The option keeps saying Unchecked throughout, yet the last click must uncheck the item,
        // so the toggle has to start from the model's value.
        return cell.editorEvent(&e, &model, option, index);
    };
    send(QEvent::MouseButtonPress, in);
    send(QEvent::MouseButtonRelease, in);
    EXPECT_EQ(item->checkState(), Qt::Checked);
    // Pressing on the box and letting go elsewhere, or the other way round, leaves the item as it
    // was.
    send(QEvent::MouseButtonPress, in);
    send(QEvent::MouseButtonRelease, out);
    EXPECT_EQ(item->checkState(), Qt::Checked);
    send(QEvent::MouseButtonPress, out);
    send(QEvent::MouseButtonRelease, in);
    EXPECT_EQ(item->checkState(), Qt::Checked);
    send(QEvent::MouseButtonPress, in);
    send(QEvent::MouseButtonRelease, in);
    EXPECT_EQ(item->checkState(), Qt::Unchecked);
}

TEST(QBTitleTextFieldBlack, InactiveLookOnlyInASearchWindowThatIsNotKey)
{
    QWidget window;
    auto* field = new QBTitleTextFieldBlack(&window);
    field->setGeometry(0, 0, 120, 24);
    field->setText("Title");
    Delegate d;
    d.active = false;
    d.search = true;
    setWindowDelegate(&window, &d);
    EXPECT_FALSE(field->isActiveLook());
    QImage img = field->grab().toImage();
    // Row 2 of 24 lies in the lighter upper part and row 21 in the darker lower one. The
    // tolerances leave room for shading between them.
    EXPECT_NEAR(level(img, 2, 2), 0.9, 0.03);     // upper third
    EXPECT_NEAR(level(img, 2, 21), 0.8, 0.04);    // near the bottom
    d.active = true;
    EXPECT_TRUE(field->isActiveLook());
    img = field->grab().toImage();
    EXPECT_NEAR(level(img, 2, 2), 0.8, 0.03);
    // Outside a search window the field keeps its active look even when the window is inactive.
    d.search = false;
    d.active = false;   // another window: always active
    EXPECT_TRUE(field->isActiveLook());
    // Having no delegate also counts as active here, unlike the toolbar view tested further down.
    setWindowDelegate(&window, nullptr);
    EXPECT_TRUE(field->isActiveLook());
}

TEST(QBTitleTextFieldBlack, ModeAndShadowedText)
{
    QBTitleTextFieldBlack field;
    field.setText("Jobs");
    // The third argument puts a tab before the displayed text, and the last one is the baseline
    // offset.
    field.setTextShadow(false, Qt::AlignRight, true, 2);
    EXPECT_EQ(field.displayedText(), "\tJobs");
    EXPECT_FALSE(field.textAttributes().hasShadow);
    EXPECT_TRUE(field.textAttributes().alignment & Qt::AlignRight);
    EXPECT_EQ(field.textAttributes().baselineOffset, 2);
    field.setMode(3);
    EXPECT_EQ(field.mode(), 3);
    // Setting the mode replaces "Jobs" with a text from the string table; mode 3 takes the entry
    // "0".
    EXPECT_EQ(field.text(), StringTable::localized("0", "JobNames"));
}

TEST(QBTitleTextFieldBlack, ModeKeepsShadowAndCentre)
{
    QBTitleTextFieldBlack field;
    // The mode alone brings the shadow, the centring and a baseline offset of 6, with no call to
    // setTextShadow.
    field.setMode(1);
    EXPECT_TRUE(field.textAttributes().hasShadow);
    EXPECT_TRUE(field.textAttributes().alignment & Qt::AlignHCenter);
    EXPECT_EQ(field.textAttributes().baselineOffset, 6);
}

TEST(QBTitleTextFieldGray, ShadowAndPaneColour)
{
    QBTitleTextFieldGray field;
    EXPECT_TRUE(field.canDrawBackGround());
    field.setText("Baskets");
    // Asking for the shadow also gives bold 12-point text in dark grey.
    field.setTextShadow(true, Qt::AlignLeft, false);
    EXPECT_TRUE(field.textAttributes().hasShadow);
    EXPECT_TRUE(field.textAttributes().font.bold());
    EXPECT_EQ(field.textAttributes().font.pointSizeF(), 12);
    EXPECT_NEAR(field.textAttributes().foregroundColor.redF(), 0.2, 1e-3);
    field.setTextShadow(false, Qt::AlignLeft, true);
    EXPECT_FALSE(field.textAttributes().hasShadow);
    // The tab belongs to the displayed text and appears even with left alignment.
    EXPECT_EQ(field.displayedText(), "\tBaskets");
    field.setPaneColor(0.1f, 0.2f, 0.3f);
    EXPECT_FLOAT_EQ(field.paneColor()[2], 0.3f);
    field.setCanDrawBackGround(false);
    EXPECT_FALSE(field.canDrawBackGround());
}

TEST(QBRecessedPopUp, TitleLightsUpUnderTheMouse)
{
    QBRecessedPopUp popup;
    popup.setText("Actions");
    popup.resize(120, 22);
    // Sent by hand, so the test does not depend on where the real pointer is.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QCoreApplication::sendEvent(&popup, &enter);
    // Under the mouse the title is light and has no shadow; after leaving it is dark again and the
    // shadow is back.
    EXPECT_NEAR(popup.titleAttributes().foregroundColor.redF(), 0.8, 1e-3);
    EXPECT_FALSE(popup.titleAttributes().hasShadow);
    EXPECT_EQ(popup.titleAttributes().baselineOffset, 3);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&popup, &leave);
    EXPECT_NEAR(popup.titleAttributes().foregroundColor.redF(), 0.2, 1e-3);
    EXPECT_TRUE(popup.titleAttributes().hasShadow);
    const int before = popup.trackingAreaGeneration();
    popup.resize(140, 22);
    QCoreApplication::sendPostedEvents();
    popup.updateTrackingAreas();
    // Asks only for growth, not an exact number, so it doesn't matter how many of the steps above
    // renew the area.
    EXPECT_GT(popup.trackingAreaGeneration(), before);
}

TEST(QBZTSimilToolbarView, ShadingFollowsTheWindow)
{
    QWidget window;
    auto* bar = new QBZTSimilToolbarView(&window);
    bar->setGeometry(0, 0, 100, 40);
    Delegate d;
    setWindowDelegate(&window, &d);
    QImage img = bar->grab().toImage();
    EXPECT_NEAR(level(img, 50, 0), 0.75, 0.02);
    // The bar is 40 rows high: row 0 is the top of the shading, row 37 is close to its lower end
    // and row 39 is the separate dark line.
    EXPECT_NEAR(level(img, 50, 37), 0.62, 0.02);
    EXPECT_NEAR(level(img, 50, 39), 0.48, 0.01);   // the bottom line
    d.active = false;
    // The new answer shows only in a fresh grab, since an image already taken does not change.
    img = bar->grab().toImage();
    EXPECT_NEAR(level(img, 50, 0), 0.9098, 0.02);
    EXPECT_NEAR(level(img, 50, 37), 0.8235, 0.02);
    setWindowDelegate(&window, nullptr);
    img = bar->grab().toImage();
    EXPECT_NEAR(level(img, 50, 0), 0.9098, 0.02);   // no delegate: inactive
}

TEST(PlainViews, FillsAndOutlines)
{
    QBSubSplitPathView path;
    path.resize(30, 20);
    EXPECT_NEAR(level(path.grab().toImage(), 15, 10), 0.9, 0.01);
    QBGenericView generic;
    generic.resize(40, 30);
    const QImage g = generic.grab().toImage();
    EXPECT_NEAR(level(g, 20, 15), 0.9, 0.01);
    // The left edge at mid-height and the bottom-right corner of the 40 by 30 view both belong to
    // the dark outline, while the centre has the light fill.
    EXPECT_NEAR(level(g, 0, 15), 0.24, 0.02);
    EXPECT_NEAR(level(g, 39, 29), 0.24, 0.02);
    QBCustomTextView text;
    EXPECT_FALSE(text.isOpaque());
    EXPECT_EQ(text.frameShape(), QFrame::NoFrame);
    EXPECT_FALSE(text.viewport()->autoFillBackground());
}

TEST(WidgetGallery, EveryWidgetIsDrawnAtBothBasketSizes)
{
    // Kept outside the loop so the two sizes can be compared once both galleries have been drawn.
    QSize regularTitle, smallTitle;
    for (bool small : {false, true}) {
        WidgetGallery gallery(small);
        gallery.show();
        QStringList names;
        for (const GalleryItem& item : gallery.items()) {
            names << item.name;
            const QImage img = item.widget->grab().toImage();
            ASSERT_FALSE(img.isNull()) << item.name.toStdString();
            // An image of one colour means the widget painted nothing visible.
            EXPECT_FALSE(uniform(img)) << item.name.toStdString() << (small ? " small" : " regular");
            if (item.name == "title_black")
                (small ? smallTitle : regularTitle) = img.size();
        }
        // Looks for each name without fixing the total, so a new gallery item does not fail here.
        // The count of written files in the next test does change with it.
        for (const char* n : {"disclosure_closed", "disclosure_open", "disclosure_gray", "title_black", "title_gray",
                              "recessed_popup", "toolbar", "subsplit_path", "generic_view", "custom_text_view",
                              "list_cells", "pane_boxes", "location_row", "shadings"})
            EXPECT_TRUE(names.contains(n)) << n;
    }
    EXPECT_LT(smallTitle.width(), regularTitle.width());
}

TEST(WidgetGallery, WritesTheShots)
{
    QTemporaryDir dir;
    // The "shots" folder does not exist yet, so writing has to create it.
    const QStringList files = WidgetGallery::writeShots(dir.path() + "/shots");
    // Two sizes, each with the 14 named widgets and one more image, make 30 files.
    EXPECT_EQ(files.size(), 2 * (14 + 1));
    // Loading each file again proves that it holds a readable image and not just that a name was
    // returned.
    for (const QString& f : files)
        EXPECT_FALSE(QImage(f).isNull()) << f.toStdString();
}
