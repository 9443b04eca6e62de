/*
 * Builds the stacked boxes of one job collection and keeps them in step with the jobs logic, which
 * alone holds the choice. A click goes to that logic, and sync() then copies the selected tags and
 * enabled flags back into the buttons. The title, matrix and note widgets are placed by
 * layoutBoxes() on resize, and the painted frames are derived from where those widgets ended up.
 * Which corners are rounded depends on how many boxes the collection has, so the stack looks like
 * one panel.
 */
#include "guided/ui/QBZTBasicJobChoiceView.h"

#include "foundation/DrawingHelpers.h"
#include "foundation/ui/WindowDelegate.h"
#include "guided/BasicModeLayout.h"
#include "guided/QBZTBasicJobsView.h"
#include "guided/ui/QBZTBasicSuperview.h"
#include "platform/StringTable.h"

#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QRadioButton>

namespace ferrow {

using namespace basiclayout;

namespace {

// Looks the key up in the JobNames table. Keys with a tag at the end, such as DupDescr_4, give
// each collection its own text.
QString jobText(const QString& key)
{
    return StringTable::localized(key, QStringLiteral("JobNames"));
}

// A title strip's text: embossed, bold, centred.
class BoxTitleField : public QLabel {
public:
    using QLabel::QLabel;

protected:
    // Replaces the label's own painting, so the text goes through the shared embossed style. The
    // label still holds the text and the geometry that the title strip is drawn from.
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        TextAttributes attrs = embossedDictionaryString(true, 0, 0.1);
        attrs.alignment = Qt::AlignCenter;
        drawAttributedText(p, QRectF(rect()), text(), attrs);
    }
};

QFont smallFont(qreal points)
{
    QFont f = QApplication::font();
    f.setPointSizeF(points);
    return f;
}

} // namespace

QBZTBasicJobChoiceView::QBZTBasicJobChoiceView(QBZTBasicJobsView* jobs, int collectionTag, QWidget* parent)
    : QWidget(parent), jobs_(jobs), collectionTag_(collectionTag)
{
    // The tag becomes part of the name: collection 4 is found as collectionView4.
    setObjectName(QStringLiteral("collectionView%1").arg(collectionTag));
    // Collection 10 has one box of mixed jobs. It uses the duplicate title and matrix fields, so
    // panesCount() gives 1 and the box is drawn rounded at both ends.
    if (collectionTag == 10) {
        Box misc = makeBox(jobText(QStringLiteral("Misc_Title")), jobText(QStringLiteral("MiscDescr")));
        dupTitleFld_ = misc.title;
        dupeMatrix_ = makeMatrix(misc, 10, QBZTBasicJobMatrix::Misc, "miscMtx");
        boxes_.append(misc);
    } else {
        const QString c = QString::number(collectionTag);
        Box dup = makeBox(jobs->dupTitle(collectionTag), jobText(QStringLiteral("DupDescr_") + c));
        dupTitleFld_ = dup.title;
        dupeMatrix_ = makeMatrix(dup, collectionTag, QBZTBasicJobMatrix::Duplicate, "dupeMatrix");
        boxes_.append(dup);
        Box sim = makeBox(jobs->simTitle(collectionTag), jobText(QStringLiteral("SimDescr_") + c));
        simTitleFld_ = sim.title;
        simMatrix_ = makeMatrix(sim, collectionTag, QBZTBasicJobMatrix::Similar, "simMatrix");
        boxes_.append(sim);
        // Only collections 4 and 7 get a third box, and sync() relies on that when it picks the
        // state of the check box.
        if (collectionTag == 4 || collectionTag == 7) {
            // The dead-record box of the library.
            const int boxTag = collectionTag == 4 ? QBZTBasicJobsView::kDeadImagesTag
                                                  : QBZTBasicJobsView::kDeadSongsTag;
            Box option = makeBox(jobText(QStringLiteral("Option_") + c), jobText(QStringLiteral("OptionDescr_") + c));
            optionTitleFld_ = option.title;
            const BasicOptionBox& state = boxTag == QBZTBasicJobsView::kDeadImagesTag ? jobs->iPhotoOptionCheck()
                                                                                      : jobs->iTunesOptionCheck();
            optionCheck_ = new QCheckBox(state.title, this);
            optionCheck_->setObjectName(boxTag == QBZTBasicJobsView::kDeadImagesTag ? QStringLiteral("iPhotoOptionCheck")
                                                                                    : QStringLiteral("iTunesOptionCheck"));
            optionCheck_->setFocusPolicy(Qt::NoFocus);
            // The signal is clicked, not toggled, because sync() also sets the check mark and must
            // not send it back as a new choice. The box tag is captured by value, as the handler
            // outlives this constructor.
            connect(optionCheck_, &QCheckBox::clicked, this, [this, boxTag](bool on) {
                if (jobs_)
                    jobs_->checksAction(boxTag, on);
            });
            option.buttons.append(optionCheck_);
            atBottomDescrOptionFld_ = new QLabel(jobText(QStringLiteral("OptionBottom")), this);
            atBottomDescrOptionFld_->setObjectName(QStringLiteral("atBottomDescrOptionFld"));
            atBottomDescrOptionFld_->setFont(smallFont(8.5));
            atBottomDescrOptionFld_->setStyleSheet(QStringLiteral("color: #666;"));
            // The note is the lowest control here, not the check box. layoutBoxes() recognises the
            // option box by it, and the frame is drawn down to it.
            option.lowest = atBottomDescrOptionFld_;
            boxes_.append(option);
        }
    }
    connect(jobs, &QBZTBasicJobsView::stateChanged, this, &QBZTBasicJobChoiceView::sync);
    // The logic may already hold a choice, so the new buttons take it over now and don't wait for
    // the next change.
    sync();
}

QBZTBasicJobChoiceView::Box QBZTBasicJobChoiceView::makeBox(const QString& title, const QString& description)
{
    Box box;
    box.title = new BoxTitleField(title, this);
    box.description = new QLabel(description, this);
    box.description->setWordWrap(true);
    box.description->setFont(smallFont(9));
    box.description->setStyleSheet(QStringLiteral("color: #3a3a3a;"));
    box.description->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    return box;
}

// Makes one radio button for each job cell and registers it by tag, so that sync() can find its
// state. The buttons stand one under the other: the third begins at twice the cell height. If the
// logic has no such matrix, the widget stays without buttons.
QWidget* QBZTBasicJobChoiceView::makeMatrix(Box& box, int collectionTag, int kind, const char* name)
{
    auto* matrix = new QWidget(this);
    matrix->setObjectName(QString::fromLatin1(name));
    const QBZTBasicJobMatrix* m = jobs_->matrix(collectionTag, QBZTBasicJobMatrix::Kind(kind));
    if (m) {
        int y = 0;
        for (const BasicJobCell& cell : m->cells) {
            auto* b = new QRadioButton(cell.title, matrix);
            b->setObjectName(QStringLiteral("job%1").arg(cell.tag));
            // The logic decides which job is selected. Qt's own exclusive mode would refuse to
            // uncheck the selected button, and a matrix with no choice could then not be shown.
            b->setAutoExclusive(false);
            // The arrow keys walk the collections, not the jobs.
            b->setFocusPolicy(Qt::NoFocus);
            // The width of 10 is provisional. layoutBoxes() widens the buttons once the view's
            // width is known.
            b->setGeometry(0, y, 10, kCellHeight);
            y += kCellHeight;
            // Copied, since the handler runs long after the loop's reference to the cell is gone.
            const int tag = cell.tag;
            connect(b, &QRadioButton::clicked, this, [this, tag] {
                if (jobs_)
                    jobs_->matrixesAction(tag, QApplication::keyboardModifiers());
                sync();   // a refused click puts the button back
            });
            cells_.insert(tag, b);
            box.buttons.append(b);
        }
        matrix->resize(10, y);
    }
    box.lowest = matrix;
    return matrix;
}

// Counts titles, not matrices: 1 for the mixed collection, 2 for an ordinary one, 3 with an option
// box. boxGeometries() chooses the corners by this number.
short QBZTBasicJobChoiceView::panesCount() const
{
    return short((optionTitleFld_ ? 1 : 0) + (simTitleFld_ ? 1 : 0) + (dupTitleFld_ ? 1 : 0));
}

void QBZTBasicJobChoiceView::resizeEvent(QResizeEvent*)
{
    layoutBoxes();
}

// Places the boxes from the top, each starting where the previous one ended plus padding and gap.
// In a box 300 wide the description is 272 wide and the buttons 260. The width never falls below
// 100, so the insets can't make a control's width negative in a very narrow view.
void QBZTBasicJobChoiceView::layoutBoxes()
{
    const int x = kBoxMargin;
    const int width = std::max(100, this->width() - 2 * kBoxMargin);
    int y = kBoxMargin;
    for (Box& box : boxes_) {
        box.title->setGeometry(x, y, width, kBoxTitleHeight);
        box.description->setGeometry(x + 14, y + kBoxTitleHeight + 2, width - 28, kBoxDescrHeight - 4);
        int cy = y + kBoxTitleHeight + kBoxDescrHeight;
        // The option box has a check box with a note under it in place of a matrix. The note is
        // indented 18 further than the check box, but both end 20 before the box's right edge: 20
        // + 260 and 38 + 242 are both 280.
        if (box.lowest == atBottomDescrOptionFld_ && optionCheck_) {
            optionCheck_->setGeometry(x + 20, cy, width - 40, kCellHeight);
            cy += kCellHeight;
            atBottomDescrOptionFld_->setGeometry(x + 38, cy, width - 58, kOptionNoteHeight);
            y = cy + kOptionNoteHeight + kBoxBottomPad + kBoxGap;
            continue;
        }
        if (box.lowest) {
            // The matrix keeps the height that makeMatrix() gave it from its number of cells. Only
            // its position and width change.
            box.lowest->setGeometry(x + 20, cy, width - 40, box.lowest->height());
            for (QAbstractButton* b : box.buttons)
                b->resize(width - 40, kCellHeight);
            cy += box.lowest->height();
        }
        y = cy + kBoxBottomPad + kBoxGap;
    }
}

// Copies the logic's state into the buttons and can be called at any time. Setting a check mark
// from code doesn't emit clicked, so nothing returns to the logic from here.
void QBZTBasicJobChoiceView::sync()
{
    if (!jobs_)
        return;
    for (auto it = cells_.cbegin(); it != cells_.cend(); ++it) {
        const QBZTBasicJobMatrix* m = jobs_->matrixWithCell(it.key());
        const BasicJobCell* cell = jobs_->cellWithTag(it.key());
        // A button is checked only if its own matrix names its tag, so each matrix shows one
        // choice at most. A tag unknown to the logic leaves its button unchecked and disabled.
        it.value()->setChecked(m && m->selectedTag == it.key());
        it.value()->setEnabled(cell && cell->enabled);
    }
    if (optionCheck_) {
        const BasicOptionBox& box = collectionTag_ == 4 ? jobs_->iPhotoOptionCheck() : jobs_->iTunesOptionCheck();
        optionCheck_->setChecked(box.on);
        optionCheck_->setEnabled(box.enabled);
    }
}

bool QBZTBasicJobChoiceView::windowActive() const
{
    // The window's delegate is asked first, and Qt's own answer counts only when there is none.
    const WindowActiveSource* d = windowDelegate(this);
    return d ? d->windowIsActive() : isActiveWindow();
}

void QBZTBasicJobChoiceView::changeEvent(QEvent* e)
{
    // The title strips are shaded by whether the window is active, so they are redrawn when that
    // changes.
    if (e->type() == QEvent::ActivationChange)
        update();
    QWidget::changeEvent(e);
}

// Works from the widgets' present positions, so layoutBoxes() must have run for the current size.
QList<QBZTBasicJobChoiceView::BoxGeometry> QBZTBasicJobChoiceView::boxGeometries() const
{
    QList<BoxGeometry> out;
    const short panes = panesCount();
    int index = 0;
    for (const Box& box : boxes_) {
        const QRectF t = box.title->geometry();
        const QRectF m = box.lowest ? QRectF(box.lowest->geometry()) : QRectF();
        BoxGeometry g;
        // From 1 above the title down to 5 below the lowest control; the
        // title strip from 1 above the title to 3 below it.
        const qreal bottom = (m.isNull() ? t.bottom() : m.bottom()) + 5;
        const qreal top = t.y() - 1;
        // For a title at y 10 with height 20 and a lowest control ending at 100, the box runs from
        // 9 to 105 and the title strip from 9 to 33.
        g.box = QRectF(t.x(), top, t.width(), bottom - top);
        g.title = QRectF(t.x(), top, t.width(), t.height() + 4);
        // Duplicate: top always, bottom when alone; similar: top when it is
        // the first of fewer than two, bottom when the last of two; option:
        // bottom when the last of three.
        if (box.title == dupTitleFld_) {
            // With two boxes the first is rounded at the top and the second at the bottom. With
            // three the middle one has square corners and the third takes the rounded bottom.
            g.topRounded = true;
            g.bottomRounded = panes == 1;
        } else if (box.title == simTitleFld_) {
            g.topRounded = panes < 2;
            g.bottomRounded = panes == 2;
        } else {
            g.topRounded = panes < 3;
            g.bottomRounded = panes == 3;
        }
        out.append(g);
        ++index;
    }
    return out;
}

// Paints from back to front: the filled box with its shadow, its outline, the shaded title strip,
// and the line under the title. The strip is rounded at the top only, since its lower edge meets
// the description.
void QBZTBasicJobChoiceView::drawTaskBoxRect(QPainter& p, const QRectF& box, const QRectF& title, bool topRounded,
                                             bool bottomRounded)
{
    const qreal radius = (topRounded || bottomRounded) ? 6 : 0;
    QRectF r = box;
    if (bottomRounded)
        r.setHeight(r.height() + 5);
    const QPainterPath path = BasicRoundedPath(r, topRounded, topRounded, bottomRounded, bottomRounded, radius);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    fillPathWithShadow(p, path, greyColor(0.97), BasicModeColors::shadowOffset(), BasicModeColors::kShadowBlur,
                       BasicModeColors::shadowColor());
    p.setPen(QPen(greyColor(0.24), 0.5));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
    const QPainterPath titlePath = BasicRoundedPath(title, topRounded, topRounded, false, false, radius);
    BasicModeColors::headerShading(p, titlePath, title, windowActive());
    p.setPen(QPen(greyColor(0.24), 0.5));
    p.drawLine(title.bottomLeft(), title.bottomRight());
    p.restore();
}

// The frame is drawn 1 smaller each way, because a pen of width 1 would otherwise fall outside the
// right and bottom edges. The pen is not restored, so a caller sets its own afterwards.
void QBZTBasicJobChoiceView::drawGenericRect(QPainter& p, const QRectF& rect, bool withStroke)
{
    DrawTextureWithRect(p, rect, false);
    if (withStroke) {
        p.setPen(greyColor(0.65));
        p.drawRect(rect.adjusted(0, 0, -1, -1));
    }
}

void QBZTBasicJobChoiceView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    if (panesCount() == 0) {
        drawGenericRect(p, rect(), true);
        p.setPen(greyColor(0.24));
        p.drawLine(QPointF(width(), 0.5), QPointF(-1, 0.5));
        return;
    }
    for (const BoxGeometry& g : boxGeometries())
        drawTaskBoxRect(p, g.box, g.title, g.topRounded, g.bottomRounded);
}

} // namespace ferrow
