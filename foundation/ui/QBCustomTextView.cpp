/*
 * Switches off the frame and the background filling of the scroll area and, separately, of its
 * viewport, and fits the inner widget to the viewport.
 */
#include "foundation/ui/QBCustomTextView.h"

namespace ferrow {

QBCustomTextView::QBCustomTextView(QWidget* parent) : QScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    setAutoFillBackground(false);
    setAttribute(Qt::WA_NoSystemBackground, true);
    viewport()->setAutoFillBackground(false);
    viewport()->setAttribute(Qt::WA_NoSystemBackground, true);
    setWidgetResizable(true);
}

} // namespace ferrow
