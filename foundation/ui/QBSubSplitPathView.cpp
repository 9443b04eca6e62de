/*
 * Each paint fills the full widget rectangle, whatever part was exposed, and no state affects the
 * result.
 */
#include "foundation/ui/QBSubSplitPathView.h"

#include "foundation/DrawingHelpers.h"

#include <QPainter>

namespace ferrow {

QBSubSplitPathView::QBSubSplitPathView(QWidget* parent) : QWidget(parent) {}

void QBSubSplitPathView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    p.fillRect(rect(), greyColor(0.9));
}

} // namespace ferrow
