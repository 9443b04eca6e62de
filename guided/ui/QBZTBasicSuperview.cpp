/*
 * Paints the backgrounds of the basic mode from the rectangles handed in and the window's active
 * state, storing nothing between calls. BasicRoundedPath supplies the outlines that the
 * superview's methods fill, stroke or clip to. The home page's painting runs back to front: the
 * panel with its shadow, a cell behind each item of the collection view, then the field's header,
 * so a later layer covers an earlier one. The scroll view paints its own viewport in the same way,
 * with the shades over the texture and the frame last.
 */
#include "guided/ui/QBZTBasicSuperview.h"

#include "foundation/DrawingHelpers.h"

#include <QAbstractItemView>
#include <QLinearGradient>
#include <QPainter>
#include <QScrollBar>

namespace ferrow {

QPainterPath BasicRoundedPath(const QRectF& rect, bool topLeft, bool topRight, bool bottomLeft, bool bottomRight,
                              qreal radius)
{
    // The shared helper builds its outline with y upward: its "top" is our
    // bottom edge, so the path is flipped into place.
    QPainterPath local;
    // The flags go in with bottom and top exchanged, because the flip below turns the helper's top
    // corners into the bottom ones on screen.
    CreateSquarePathAndAddInContext(local, 0, 0, rect.width(), rect.height(), bottomLeft, bottomRight, topLeft,
                                    topRight, radius);
    // Points are scaled first and moved second, so local y becomes rect.y() + height - y. With y
    // 10 and height 20, local 0 lands on 30, the lower edge, and local 20 on 10, the upper one.
    QTransform t;
    t.translate(rect.x(), rect.y() + rect.height());
    t.scale(1, -1);
    return t.map(local);
}

void BasicModeColors::headerShading(QPainter& p, const QPainterPath& clip, const QRectF& rect, bool active)
{
    // From the first colour at a third of the height down to the second at
    // the bottom edge.
    const QColor first = active ? QColor::fromRgbF(0.7345f, 0.7734f, 0.8125f) : greyColor(0.9);
    const QColor second = active ? QColor::fromRgbF(0.6345f, 0.6734f, 0.7125f) : greyColor(0.8);
    QLinearGradient g(QPointF(0, rect.top() + rect.height() / 3), QPointF(0, rect.bottom()));
    g.setColorAt(0, first);
    g.setColorAt(1, second);
    p.save();
    // Intersecting keeps whatever clip the painter already had; replacing it could paint outside
    // the caller's region. The restore below brings the old clip back.
    p.setClipPath(clip, Qt::IntersectClip);
    p.fillRect(rect, g);
    p.restore();
}

void DrawShadeBlackToClear(QPainter& p, const QRectF& rect, bool downward)
{
    const QColor start = greyColor(0.5, 0.2);
    const QColor end = greyColor(0.9, 0.0);
    // The direction is chosen by exchanging the gradient's end points, so stop 0 is the darker
    // edge in both cases.
    QLinearGradient g(QPointF(0, downward ? rect.top() : rect.bottom()),
                      QPointF(0, downward ? rect.bottom() : rect.top()));
    g.setColorAt(0, start);
    g.setColorAt(1, end);
    p.fillRect(rect, g);
}

QBZTBasicSuperview::QBZTBasicSuperview(QWidget* parent) : NSView_extension(parent) {}

void QBZTBasicSuperview::drawFieldHeaderWithRect(QPainter& p, const QRectF& rect)
{
    // From 4 above the field to 2 above its bottom edge.
    const QRectF r(rect.x() + 0.2, rect.y() - 4, rect.width() - 1, rect.height() + 2);
    const QPainterPath path = BasicRoundedPath(r, true, true, false, false, 5.5);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    BasicModeColors::headerShading(p, path, r, windowIsActive());
    p.restore();
}

void QBZTBasicSuperview::drawItemViewWithContext(QPainter& p, const QRectF& itemRect, bool isAtBottom,
                                                 bool isAtLeftSide)
{
    const bool active = windowIsActive();
    // The two corner flags exclude each other: a bottom tile at the left side gets its left corner
    // rounded even when it is also the last one in the row.
    const QPainterPath path = BasicRoundedPath(itemRect, false, false, isAtBottom && isAtLeftSide,
                                               isAtBottom && !isAtLeftSide, 6);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    if (active) {
        QLinearGradient g(QPointF(0, itemRect.top() + itemRect.height() / 3), QPointF(0, itemRect.bottom()));
        g.setColorAt(0, greyColor(0.93));
        g.setColorAt(1, greyColor(0.90));
        p.fillPath(path, g);
    } else {
        p.fillPath(path, greyColor(0.9));
    }
    p.setPen(QPen(greyColor(0.65), 1));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
    if (active) {
        // The bevel: white along the top edge and down the left edge.
        const QRectF in = itemRect.adjusted(2, 2, -2, -2);
        p.setPen(QPen(Qt::white, 1));
        p.drawLine(QPointF(in.right(), in.top()), QPointF(in.left() - 1, in.top()));
        // With a rounded bottom-left corner the line stops 3 short, so that it does not run into
        // the curve.
        p.drawLine(QPointF(in.left(), in.top()),
                   QPointF(in.left(), in.bottom() - (isAtBottom && isAtLeftSide ? 3 : 0)));
    }
    p.restore();
}

void QBZTBasicSuperview::drawJobsBackgroundRect(QPainter& p, const QRectF& collectionRect, const QRectF& fieldRect,
                                                QAbstractItemView* collectionView)
{
    // For a field 22 high the panel grows by 26: a collection at y 40 gets a panel from y 14 with
    // the same lower edge.
    const qreal grow = fieldRect.height() + 4;
    const QRectF panel(collectionRect.x(), collectionRect.y() - grow, collectionRect.width(),
                       collectionRect.height() + grow);
    const QPainterPath path = BasicRoundedPath(panel, true, true, true, true, 6);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    fillPathWithShadow(p, path, greyColor(0.9), BasicModeColors::shadowOffset(), BasicModeColors::kShadowBlur,
                       BasicModeColors::shadowColor());
    p.setPen(QPen(greyColor(0.65), 1));
    p.drawPath(path);
    p.restore();
    if (collectionView && collectionView->model()) {
        const int rows = collectionView->model()->rowCount();
        for (int row = 0; row < rows; ++row) {
            const QModelIndex index = collectionView->model()->index(row, 0);
            QRect item = collectionView->visualRect(index);
            // A view gives an empty rectangle for an item it does not lay out, such as a hidden
            // one; there is no cell to paint then.
            if (item.isEmpty())
                continue;
            // visualRect is in the viewport's coordinates while the painter works in this
            // widget's. mapTo needs this widget to be an ancestor of the viewport.
            item.moveTopLeft(collectionView->viewport()->mapTo(this, item.topLeft()));
            // QRect::bottom() is one less than top + height, QRectF::bottom() is not, hence the 1.
            // An item at y 60, 40 high, gives 99 and matches a collection ending at 100.
            const bool atBottom = item.bottom() >= int(collectionRect.bottom()) - 1;
            const bool atLeft = atBottom && item.x() <= int(collectionRect.x());
            drawItemViewWithContext(p, QRectF(item), atBottom, atLeft);
        }
    }
    drawFieldHeaderWithRect(p, fieldRect);
}

QBZTBasicModeScroll::QBZTBasicModeScroll(QWidget* parent) : QScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The jobs widget keeps the size it is given; stretched to the viewport it would have nothing
    // to scroll.
    setWidgetResizable(false);
    viewport()->setAutoFillBackground(false);
}

void QBZTBasicModeScroll::paintEvent(QPaintEvent*)
{
    // A scroll area receives its viewport's paint events here, so the painter has to be opened on
    // the viewport and not on the area itself.
    QPainter p(viewport());
    const QRectF bounds = viewport()->rect();
    p.fillRect(bounds, greyColor(0.93));
    DrawTextureWithRect(p, bounds, false);
    DrawShadeBlackToClear(p, QRectF(bounds.x(), bounds.bottom() - 100, bounds.width(), 100), false);
    DrawShadeBlackToClear(p, QRectF(bounds.x(), bounds.top(), bounds.width(), 100), true);
    p.setPen(greyColor(0.67));
    // A one-pixel outline lies one pixel beyond the rectangle at the right and the bottom; without
    // the shrink those two sides would be cut off.
    p.drawRect(bounds.adjusted(0, 0, -1, -1));
}

} // namespace ferrow
