/*
 * Fills the whole strip with a top-to-bottom grey gradient, then draws a one-pixel line over its
 * lowest row; the order matters because the fill would cover the line.
 */
#include "foundation/ui/QBZTSimilToolbarView.h"

#include "foundation/DrawingHelpers.h"
#include "foundation/ui/WindowDelegate.h"

#include <QLinearGradient>
#include <QPainter>

namespace ferrow {

QBZTSimilToolbarView::QBZTSimilToolbarView(QWidget* parent) : QWidget(parent) {}

void QBZTSimilToolbarView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    WindowActiveSource* d = windowDelegate(this);
    // A window without a delegate counts as inactive and gets the lighter greys.
    const bool active = d && d->windowIsActive();
    const QRectF b = rect();
    QLinearGradient g(b.topLeft(), b.bottomLeft());
    g.setColorAt(0, greyColor(active ? 0.75 : 0.9098));
    g.setColorAt(1, greyColor(active ? 0.62 : 0.8235));
    p.fillRect(b, g);
    // The bounds with height 1, framed: a line along the bottom edge.
    p.fillRect(QRectF(b.x(), b.height() - 1, b.width(), 1), greyColor(0.48));
}

} // namespace ferrow
