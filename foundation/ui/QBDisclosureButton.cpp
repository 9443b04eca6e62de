/*
 * Turns Qt mouse events into inside or outside reports for the cell, which owns the state and the
 * images, and paints whatever image the cell displays. A click comes back through the cell's
 * callback and goes out as action(), while setState() changes the triangle silently.
 */
#include "foundation/ui/QBDisclosureButton.h"

#include <QMouseEvent>
#include <QPainter>

namespace ferrow {

QBDisclosureButton::QBDisclosureButton(QWidget* parent) : QWidget(parent)
{
    resize(13, 13);
    cell_.action = [this] { emit action(this); };
    cell_.setChangeColorWhenHighlighted(isChangeColorWhenHighlighted_);
    cell_.setSuperviewIsHighlighted(isHighlighted_, this);
}

void QBDisclosureButton::setState(int state)
{
    cell_.setState(state, this);
}

void QBDisclosureButton::setChangeColorWhenHighlighted(bool on)
{
    isChangeColorWhenHighlighted_ = on;
    // This only loads or drops the grey images; the call after it picks the one to show.
    cell_.setChangeColorWhenHighlighted(on);
    cell_.showAdeguateFinalImageForView(this);
}

void QBDisclosureButton::setSuperviewIsHighlighted(bool highlighted)
{
    isHighlighted_ = highlighted;
    cell_.setSuperviewIsHighlighted(highlighted, this);
}

void QBDisclosureButton::mousePressEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton) {
        e->ignore();
        return;
    }
    tracking_ = true;
    cell_.mouseTracked(rect().contains(e->position().toPoint()), this);
}

void QBDisclosureButton::mouseMoveEvent(QMouseEvent* e)
{
    if (!tracking_)
        return;
    cell_.mouseTracked(rect().contains(e->position().toPoint()), this);
}

void QBDisclosureButton::mouseReleaseEvent(QMouseEvent* e)
{
    if (!tracking_ || e->button() != Qt::LeftButton)
        return;
    // Cleared first, because mouseUp() may run the slots connected to action().
    tracking_ = false;
    cell_.mouseUp(rect().contains(e->position().toPoint()), this);
}

void QBDisclosureButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QImage& img = cell_.displayedImage();
    if (img.isNull())
        return;
    // An image 9 wide in a width of 13 starts at x = 2.
    const QPointF at((width() - img.width()) / 2.0, (height() - img.height()) / 2.0);
    p.drawImage(at, img);
}

} // namespace ferrow
