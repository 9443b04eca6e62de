/*
 * Builds and paints one criteria pane as a title band over a column of criteria, together with the
 * scroll area that such panes look for among their parents. addCriterion makes a header line and a
 * hidden box and stores them as a row, whose position serves as the index for tags, object names,
 * triangleClicked and mainViews. A click on a triangle goes through setBoxOpen, which shows or
 * hides the box and repaints the pane, because the frame behind an open box is painted by the pane
 * and not by the box.
 */
#include "QBZTCriteriaPaneView.h"

#include "CriteriaWidgetControls.h"
#include "criteria/QBZTSummaryText.h"
#include "foundation/DrawingHelpers.h"
#include "foundation/QBInterfaceUtilities.h"
#include "foundation/ui/QBDisclosureButton.h"
#include "foundation/ui/QBTitleTextFieldGray.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QVBoxLayout>

namespace ferrow {

namespace {
constexpr int kTitleHeight = 22;
} // namespace

QBZTCriteriaPaneView::QBZTCriteriaPaneView(int paneNumber, const QString& title, QWidget* parent)
    : NSView_extension(parent), paneNumber_(paneNumber)
{
    setObjectName(QStringLiteral("criteriaPane%1").arg(paneNumber));
    layout_ = new QVBoxLayout(this);
    // The top margin is 0 so that the title field lies over the band that paintEvent fills from y
    // = 0 down to kTitleHeight.
    layout_->setContentsMargins(8, 0, 10, 10);
    layout_->setSpacing(4);
    title_ = new QBTitleTextFieldGray(this);
    title_->setText(title);
    title_->setFixedHeight(kTitleHeight);
    title_->setTextShadow(true, Qt::AlignHCenter, false);
    float r, g, b;
    paneColorComponents(paneNumber, &r, &g, &b);
    title_->setPaneColor(r, g, b);
    layout_->addWidget(title_);
}

// Members are destroyed before the base class deletes the child widgets, so the adapters go before
// the widgets they were made for.
QBZTCriteriaPaneView::~QBZTCriteriaPaneView() = default;

CriteriaControl* QBZTCriteriaPaneView::keep(std::unique_ptr<CriteriaControl> control)
{
    // Growth of the vector moves the unique_ptrs, not the adapters, so pointers handed out
    // earlier, such as those held in the rows, stay valid.
    adapters_.push_back(std::move(control));
    return adapters_.back().get();
}

QBZTCriteriaPaneView::Row& QBZTCriteriaPaneView::addCriterion(const QString& title, QWidget* box)
{
    // The size before the addition is the new index: the first criterion gets 0 and the names
    // triangle0, check0 and box0.
    const int index = int(rows_.size());
    Row row;
    auto* header = new QWidget(this);
    auto* line = new QHBoxLayout(header);
    line->setContentsMargins(4, 2, 4, 0);
    line->setSpacing(6);
    row.triangle = new QBDisclosureButton(header);
    row.triangle->setTag(index);
    row.triangle->setObjectName(QStringLiteral("triangle%1").arg(index));
    row.check = new QCheckBox(title, header);
    row.check->setObjectName(QStringLiteral("check%1").arg(index));
    setCriterionTag(row.check, index);
    // The font in which closed titles are measured and cut.
    row.check->setFont(QBInterfaceUtilities::themeFont(QBInterfaceUtilities::kThemeSmallEmphasizedSystemFont));
    line->addWidget(row.triangle);
    line->addWidget(row.check);
    line->addStretch(1);
    layout_->addWidget(header);
    row.box = box;
    box->setParent(this);
    box->setObjectName(QStringLiteral("box%1").arg(index));
    // Qt shows a child along with its parent unless it was hidden explicitly, so without this the
    // box would appear as soon as the pane is shown.
    box->setHidden(true);
    layout_->addWidget(box);
    row.triangleControl = keep(std::make_unique<DisclosureControl>(row.triangle));
    row.checkControl = keep(std::make_unique<ButtonControl>(row.check));
    row.boxControl = keep(std::make_unique<WidgetControl>(box, CriteriaControl::Kind::Box));
    // The lambda holds the index and not a reference to the row, because a later addition can move
    // the rows in memory.
    connect(row.triangle, &QBDisclosureButton::action, this, [this, index](QBDisclosureButton* t) {
        setBoxOpen(index, t->state() == 1);
        emit triangleClicked(index);
    });
    rows_.push_back(row);
    return rows_.back();
}

// The line gets no index and no adapters, so setBoxOpen and mainViews do not reach it. It joins
// the end of the layout, so a criterion added later stands below it.
void QBZTCriteriaPaneView::addWidgetRow(QWidget* row)
{
    row->setParent(this);
    layout_->addWidget(row);
}

void QBZTCriteriaPaneView::setBoxOpen(int index, bool open)
{
    if (index < 0 || index >= int(rows_.size()))
        return;
    Row& row = rows_[index];
    row.triangle->setState(open ? 1 : 0);
    row.box->setVisible(open);
    update();
}

MainViewsDict QBZTCriteriaPaneView::mainViews() const
{
    MainViewsDict views;
    for (int i = 0; i < int(rows_.size()); ++i)
        views.insert(i, {rows_[i].triangleControl, rows_[i].checkControl, rows_[i].boxControl});
    return views;
}

void QBZTCriteriaPaneView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    float r, g, b;
    paneColorComponents(paneNumber_, &r, &g, &b);
    drawTitleBackRect(p, QRectF(0, 0, width(), kTitleHeight), r, g, b);
    // The title band itself.
    QColor band = paneColor(paneNumber_);
    band.setAlphaF(0.85f);
    p.fillRect(QRectF(0, 0, width(), kTitleHeight), band);
    // A light rounded box behind each open criterion, framed in the pane colour.
    for (const Row& row : rows_) {
        if (row.box->isHidden())
            continue;
        // The frame reaches past the box: a box at (8, 50) of 300 x 100 gets a frame at (4, 48) of
        // 308 x 106.
        const QRect area = row.box->geometry().adjusted(-4, -2, 4, 4);
        drawBackgroundBox(p, area, r, g, b);
    }
    drawDragAndDropAnimationWithRect(p, QRectF(0, kTitleHeight, width(), height() - kTitleHeight));
}

void QBZTCriteriaPaneView::drawDragAndDropAnimationWithRect(QPainter& p, const QRectF& rect)
{
    QBZTSearchScroll* scroll = nullptr;
    // The scroll area is not the direct parent, so the search climbs to the nearest one; a pane
    // outside any scroll area draws no highlight.
    for (QWidget* w = parentWidget(); w && !scroll; w = w->parentWidget())
        scroll = qobject_cast<QBZTSearchScroll*>(w);
    if (!scroll || !scroll->dragAndDropIsWorking())
        return;
    p.fillRect(rect, QColor::fromRgbF(0.0f, 0.384f, 0.808f, 0.1f));
    p.save();
    qreal width = rect.width() - 7;
    if (scroll->verticalScrollBar() && scroll->verticalScrollBar()->isVisible())
        width -= scroll->verticalScrollBar()->width() - 1;
    QPen pen(Qt::white);
    pen.setWidthF(3);
    // Qt counts dash lengths in pen widths, hence the division by the width of 3: an array of 6
    // and 4 gives dashes 6 and gaps 4 units long.
    pen.setDashPattern({scroll->dashArray()[0] / 3, scroll->dashArray()[1] / 3});
    pen.setDashOffset(scroll->dashPhase());
    p.setPen(pen);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.drawRoundedRect(QRectF(rect.x() + 5, rect.y() + 5, width - 10, rect.height() - 10), 6, 6);
    p.restore();
}

QBZTSearchScroll::QBZTSearchScroll(QWidget* parent) : QScrollArea(parent)
{
    setObjectName(QStringLiteral("searchScroll"));
    // Drops on the panes are not taken: nothing dragged reaches the criteria.
    setAcceptDrops(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
}

void QBZTSearchScroll::paintEvent(QPaintEvent* event)
{
    // A scroll area receives paint events for its viewport, so the painter must be opened on that
    // and not on the scroll area itself.
    QPainter p(viewport());
    p.fillRect(viewport()->rect(), greyColor(0.8));
    p.setPen(greyColor(0.78));
    p.drawRect(viewport()->rect().adjusted(0, 0, -1, -1));
    QScrollArea::paintEvent(event);
}

} // namespace ferrow
