/*
 * Builds one window of named sample widgets, scaled by 1.0 or 0.8, and can save pictures of them.
 * The constructor creates each sample and passes it to add(), which records it in items_; a final
 * loop then places the recorded samples in the grid, one per row. writeShots() builds a gallery at
 * each size, shows it and walks the same list, using the sample names in the file names. The
 * window delegate is installed before the samples are made and removed before it is deleted.
 */
#include "foundation/ui/WidgetGallery.h"

#include "foundation/DrawingHelpers.h"
#include "foundation/ui/NSView_extension.h"
#include "foundation/ui/QBButtonCell.h"
#include "foundation/ui/QBCustomTextView.h"
#include "foundation/ui/QBDisclosureButton.h"
#include "foundation/ui/QBGenericView.h"
#include "foundation/ui/QBImageCell.h"
#include "foundation/ui/QBRecessedPopUp.h"
#include "foundation/ui/QBSubSplitPathView.h"
#include "foundation/ui/QBTitleTextFieldBlack.h"
#include "foundation/ui/QBTitleTextFieldGray.h"
#include "foundation/ui/QBZTSimilToolbarView.h"
#include "foundation/ui/WindowDelegate.h"

#include <QDir>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QStandardItemModel>
#include <QTableView>

namespace ferrow {

// Answers true whatever the real window state, so samples that ask the delegate draw the same
// whether or not the gallery has the focus.
class WidgetGallery::ActiveDelegate : public WindowActiveSource {
public:
    bool windowIsActive() const override { return true; }
    bool isSearchWindow() const override { return true; }
};

namespace {

// A criteria pane with a title strip and two boxes: the first open, the
// second closed.
class SamplePane : public NSView_extension {
public:
    SamplePane(qreal scale, QWidget* parent) : NSView_extension(parent), scale_(scale)
    {
        const int w = int(300 * scale);
        title_ = new QLabel(QStringLiteral("Name"), this);
        title_->setGeometry(8, 2, w - 20, int(20 * scale));
        // y is the top of the next row. At scale 1 the first row is at 26 and its open box at 46,
        // 40 high; the next row starts at 26 + 20 + 42 = 88. The second box is hidden and adds no
        // height, so y ends at 108 and the pane is 114 high.
        int y = int(26 * scale);
        for (int i = 0; i < 2; ++i) {
            auto* tri = new QBDisclosureButton(this);
            // The tag equals the key under which the entry is stored in boxes_ below: 1 for the
            // first box, 2 for the second.
            tri->setTag(i + 1);
            tri->move(10, y + 2);
            auto* check = new QLabel(i == 0 ? QStringLiteral("Same name") : QStringLiteral("Ignore extension"), this);
            check->setGeometry(28, y, w - 40, int(18 * scale));
            BoxEntry e;
            e.triangle = tri;
            e.check = check;
            auto* box = new QWidget(this);
            box->setGeometry(20, y + int(20 * scale), w - 38, int(40 * scale));
            auto* inner = new QLabel(QStringLiteral("Options of the box"), box);
            inner->setGeometry(12, 10, w - 70, int(18 * scale));
            e.box = box;
            boxes_.insert(i + 1, e);
            tri->setState(i == 0 ? 1 : 0);
            box->setVisible(i == 0);
            y += int(20 * scale) + (i == 0 ? box->height() + 2 : 0);
            // Connected after setState, so setting the initial state cannot reach showHideBox. The
            // lambda reads boxes_ through this at the click, when both entries are in the table.
            connect(tri, &QBDisclosureButton::action, this,
                    [this](QBDisclosureButton* s) { showHideBox(s, boxes_, 20); });
        }
        resize(w, y + 6);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        drawTitleBackRect(p, QRectF(0, 0, width(), 24 * scale_), 0.2f, 0.35f, 0.7f);
        // The pane paints the backgrounds because they are wider than the boxes: at scale 1 a box
        // spans x 20 to 282 and its background 8 to 294. Closed boxes are skipped, and since
        // isVisible() also needs the parents to be shown, no background is drawn while the pane is
        // hidden.
        for (const BoxEntry& e : boxes_)
            if (e.box && e.box->isVisible())
                drawBackgroundBox(p, QRectF(e.box->geometry()).adjusted(-12, 0, 12, 0), 0.55f, 0.55f, 0.6f);
    }

private:
    qreal scale_;
    QLabel* title_;
    BoxTable boxes_;
};

// A location row: the row rectangle over its open area.
class SampleLocationRow : public NSView_extension {
public:
    using NSView_extension::NSView_extension;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        float fore[4], back[4];
        locationForegroundColor(fore, true);
        locationBackgroundColor(back, true);
        // The row takes 45 percent of the height and the whole widget is passed as the open area.
        // At 260 by 56 the row is 248 wide and 25.2 high, starting at 6, 4.
        drawLocationRect(p, QRectF(6, 4, width() - 12, height() * 0.45), rect(), false, fore, back);
        p.setPen(greyColor(0.2));
        p.drawText(QRectF(14, 4, width() - 20, height() * 0.45), Qt::AlignVCenter, QStringLiteral("Macintosh HD"));
    }
};

// The shadings and the texture.
class SampleShadings : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        const qreal w = width() / 4.0, h = height();
        DrawTextureWithRect(p, QRectF(0, 0, w, h), false);
        p.save();
        // The texture is already drawn in normal coordinates; the three shadings that follow use
        // the flipped ones, until the last restore.
        flipVertically(p, h);
        drawShadingForField(p, QRectF(w, 0, w, h), true, true, true, false);
        p.save();
        // Moves the origin to the third quarter, so the shading can be drawn from 0, 0. The clip
        // keeps it inside its quarter, and the restore undoes both before the fourth quarter is
        // set up from the flipped origin.
        p.translate(2 * w, 0);
        p.setClipRect(QRectF(0, 0, w, h));
        DrawColorCentralShadingForContext(p, 0, 0, w, h, false, 0.55f, 0.7f, 0.95f, 0.2f, 0.35f, 0.7f, 1.0f);
        p.restore();
        p.save();
        p.translate(3 * w, 0);
        p.setClipRect(QRectF(0, 0, w, h));
        DrawLigthGrayShadingForContext(p, 0, 0, w, h, true);
        p.restore();
        p.restore();
    }
};

QImage flagImage(int size)
{
    QImage img(size, size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels, so it is cleared before drawing.
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // The pole, with the cloth starting at its right edge. At size 14 the pole begins at x 2.8 and
    // the cloth at 4.3, 8.4 wide and 5.6 high.
    p.fillRect(QRectF(size * 0.2, size * 0.1, 1.5, size * 0.8), greyColor(0.3));
    p.fillRect(QRectF(size * 0.2 + 1.5, size * 0.1, size * 0.6, size * 0.4), QColor(220, 60, 50));
    return img;
}

} // namespace

WidgetGallery::WidgetGallery(bool smallBaskets, QWidget* parent)
    : QWidget(parent), small_(smallBaskets), delegate_(new ActiveDelegate)
{
    setWindowTitle(QStringLiteral("Widget gallery"));
    setWindowDelegate(this, delegate_);
    const qreal s = small_ ? 0.8 : 1.0;
    auto* grid = new QGridLayout(this);
    // Fixes the scaled size so the grid cannot stretch the sample, and returns the widget so the
    // call can sit inside add(). Fractions are cut off: a height of 26 at 0.8 is 20.8, so 20.
    auto sized = [s](QWidget* w, int width, int height) {
        w->setFixedSize(int(width * s), int(height * s));
        return w;
    };

    auto* closed = new QBDisclosureButton;
    closed->setFixedSize(int(16 * s), int(16 * s));
    add(QStringLiteral("disclosure_closed"), closed);
    auto* open = new QBDisclosureButton;
    open->setFixedSize(int(16 * s), int(16 * s));
    open->setState(1);
    add(QStringLiteral("disclosure_open"), open);
    auto* gray = new QBDisclosureButton;
    gray->setFixedSize(int(16 * s), int(16 * s));
    gray->setChangeColorWhenHighlighted(true);
    gray->setSuperviewIsHighlighted(false);
    add(QStringLiteral("disclosure_gray"), gray);

    auto* black = new QBTitleTextFieldBlack;
    black->setText(QStringLiteral("Search Criteria"));
    black->setTextShadow(true, Qt::AlignHCenter, false, 0);
    add(QStringLiteral("title_black"), sized(black, 240, 24));

    auto* grayTitle = new QBTitleTextFieldGray;
    grayTitle->setText(QStringLiteral("Baskets"));
    grayTitle->setTextShadow(true, Qt::AlignHCenter, false);
    add(QStringLiteral("title_gray"), sized(grayTitle, 200, 22));

    auto* popup = new QBRecessedPopUp;
    popup->setText(QStringLiteral("Actions"));
    // Parented to the popup so that the menu is deleted with it.
    auto* menu = new QMenu(popup);
    menu->addAction(QStringLiteral("Move"));
    menu->addAction(QStringLiteral("Copy"));
    popup->setMenu(menu);
    add(QStringLiteral("recessed_popup"), sized(popup, 120, 22));

    add(QStringLiteral("toolbar"), sized(new QBZTSimilToolbarView, 300, 32));

    auto* path = new QBSubSplitPathView;
    auto* pathLabel = new QLabel(QStringLiteral("/home/user/Pictures"), path);
    pathLabel->move(6, 4);
    add(QStringLiteral("subsplit_path"), sized(path, 220, 26));

    add(QStringLiteral("generic_view"), sized(new QBGenericView, 160, 60));

    auto* text = new QBCustomTextView;
    auto* textLabel = new QLabel(QStringLiteral("Duplicates are files with the same content."));
    textLabel->setWordWrap(true);
    text->setWidget(textLabel);
    add(QStringLiteral("custom_text_view"), sized(text, 200, 50));

    auto* table = new QTableView;
    // The view does not take ownership of its model, so the table is made the parent; the same
    // holds for the two item delegates below.
    auto* model = new QStandardItemModel(3, 3, table);
    const QStringList names{QStringLiteral("IMG_0001.jpg"), QStringLiteral("IMG_0001 copy.jpg"),
                            QStringLiteral("notes.txt")};
    for (int r = 0; r < 3; ++r) {
        auto* flag = new QStandardItem;
        // The middle row has no image, so the image column shows both a filled and an empty cell.
        if (r != 1)
            flag->setData(flagImage(int(14 * s)), Qt::DecorationRole);
        model->setItem(r, 0, flag);
        auto* check = new QStandardItem;
        check->setCheckable(true);
        check->setCheckState(r == 0 ? Qt::Checked : Qt::Unchecked);
        model->setItem(r, 1, check);
        model->setItem(r, 2, new QStandardItem(names.at(r)));
    }
    table->setModel(model);
    table->setItemDelegateForColumn(0, new QBImageCell(table));
    table->setItemDelegateForColumn(1, new QBButtonCell(table));
    table->verticalHeader()->hide();
    table->horizontalHeader()->hide();
    table->setColumnWidth(0, int(22 * s));
    table->setColumnWidth(1, int(24 * s));
    table->horizontalHeader()->setStretchLastSection(true);
    table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    const int rowHeight = int(20 * s);
    // The minimum is set along with the default so that a larger minimum from the style cannot
    // make the rows taller than the table height below assumes.
    table->verticalHeader()->setMinimumSectionSize(rowHeight);
    table->verticalHeader()->setDefaultSectionSize(rowHeight);
    // Just fits three rows and the frame: 60 pixels plus both frame edges at full size, 48 plus
    // the edges at the small one. The headers and scroll bars are off, so they take no room.
    table->setFixedSize(int(220 * s), 3 * rowHeight + 2 * table->frameWidth());
    add(QStringLiteral("list_cells"), table);

    auto* pane = new SamplePane(s, nullptr);
    // The pane worked out its own scaled size in its constructor; fixing it stops the grid from
    // changing it.
    pane->setFixedSize(pane->size());
    add(QStringLiteral("pane_boxes"), pane);
    add(QStringLiteral("location_row"), sized(new SampleLocationRow, 260, 56));
    add(QStringLiteral("shadings"), sized(new SampleShadings, 240, 40));

    int row = 0;
    // Rows follow the order of the add() calls. Putting a sample in the grid makes it a child of
    // the gallery, which then deletes it.
    for (const GalleryItem& item : items_) {
        grid->addWidget(new QLabel(item.name), row, 0);
        grid->addWidget(item.widget, row, 1, Qt::AlignLeft);
        ++row;
    }
}

WidgetGallery::~WidgetGallery()
{
    // The samples are still alive here, as the QWidget destructor deletes them later. Clearing the
    // delegate first means that none of them can find a deleted object through the window.
    setWindowDelegate(this, nullptr);
    delete delegate_;
}

void WidgetGallery::add(const QString& name, QWidget* w)
{
    w->setObjectName(name);
    // Only records the pointer and takes no ownership. Names must differ, because writeShots()
    // builds file names from them and a repeated name would overwrite a picture.
    items_.append({name, w});
}

QStringList WidgetGallery::writeShots(const QString& dir)
{
    QStringList written;
    if (!QDir().mkpath(dir))
        return written;
    // Each pass saves the 14 samples and then the whole window, so 30 files in all when every save
    // succeeds.
    for (bool small : {false, true}) {
        WidgetGallery gallery(small);
        // Shown before grabbing because the sample pane paints a box background only when
        // isVisible() is true, which needs a shown window.
        gallery.show();
        for (const GalleryItem& item : gallery.items()) {
            const QString file = QDir(dir).filePath(item.name + (small ? QStringLiteral("_small.png")
                                                                        : QStringLiteral("_regular.png")));
            // A picture that cannot be saved is left out of the answer and the loop goes on.
            if (item.widget->grab().save(file))
                written << file;
        }
        const QString whole = QDir(dir).filePath(small ? QStringLiteral("gallery_small.png")
                                                       : QStringLiteral("gallery_regular.png"));
        if (gallery.grab().save(whole))
            written << whole;
    }
    return written;
}

} // namespace ferrow
