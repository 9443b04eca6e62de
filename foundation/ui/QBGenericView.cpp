/*
 * Paints the whole widget as one grey box through a helper that can also draw any given rectangle,
 * with or without an outline. The painter's state is saved and restored, so a caller's pen and
 * brush survive the call.
 */
#include "foundation/ui/QBGenericView.h"

#include "foundation/DrawingHelpers.h"

#include <QPainter>

namespace ferrow {

QBGenericView::QBGenericView(QWidget* parent) : QWidget(parent) {}

void QBGenericView::drawGenericRect(QPainter& p, const QRectF& rect, bool withStroke)
{
    QPainterPath path;
    CreateSquarePathAndAddInContext(path, rect.x(), rect.y(), rect.width(), rect.height(), false, false, false,
                                    false, 0);
    path.translate(rect.topLeft());
    p.save();
    p.setBrush(QColor::fromRgbF(0.9f, 0.9f, 0.9f, 1.0f));
    if (withStroke) {
        // The outline lies inside the rectangle so that it stays visible.
        QPen pen(QColor::fromRgbF(0.24f, 0.24f, 0.24f, 1.0f));
        pen.setWidthF(1);
        p.setPen(pen);
        path = QPainterPath();
        // The new path serves both fill and outline. For a 100 by 50 box it runs from 0.5 to 99.5
        // and 0.5 to 49.5, so the one-unit pen covers just the outermost pixels.
        path.addRect(rect.adjusted(0.5, 0.5, -0.5, -0.5));
    } else {
        p.setPen(Qt::NoPen);
    }
    p.drawPath(path);
    p.restore();
}

void QBGenericView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    drawGenericRect(p, rect(), true);
}

} // namespace ferrow
