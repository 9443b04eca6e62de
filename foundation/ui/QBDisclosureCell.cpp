/*
 * Keeps the open or closed state and picks the image to match: finalImage() chooses by state and
 * grey condition, showAdeguateFinalImageForView() copies the choice to image_, and
 * displayedImage() answers the alternate image during a press. mouseTracked() switches the pressed
 * look, and mouseUp() toggles the state and calls action.
 */
#include "foundation/ui/QBDisclosureCell.h"
#include "foundation/FinderLabels.h"

#include <QApplication>
#include <QPainter>
#include <QPainterPath>
#include <QtDebug>

namespace ferrow {


QImage QBDisclosureCell::disclosureImage(int type)
{
    return DisclosureImages(type);
}

QBDisclosureCell::QBDisclosureCell()
{
    eastImage_ = disclosureImage(1);
    southImage_ = disclosureImage(3);
    southEastImage_ = disclosureImage(2);
    image_ = finalImage();
    alternateImage_ = southEastImage_;
}

const QImage& QBDisclosureCell::validateImage(const QImage& image) const
{
    // A null image is reported but still returned, and the button then draws nothing.
    if (image.isNull()) {
        qWarning("Image is invalid");
        QApplication::beep();
    }
    return image;
}

const QImage& QBDisclosureCell::finalImage() const
{
    if (useGray())
        return state_ ? southGrayImage_ : eastGrayImage_;
    return state_ ? southImage_ : eastImage_;
}

void QBDisclosureCell::showAdeguateFinalImageForView(QWidget* controlView)
{
    image_ = validateImage(finalImage());
    if (controlView)
        controlView->update();
}

void QBDisclosureCell::setState(int value, QWidget* controlView)
{
    // Any value other than 1 closes the triangle, so 2 or -1 reads back as 0.
    state_ = (value == 1);
    showAdeguateFinalImageForView(controlView);
}

void QBDisclosureCell::setSuperviewIsHighlighted(bool highlighted, QWidget* controlView)
{
    isHighlighted_ = highlighted;
    showAdeguateFinalImageForView(controlView);
}

// Leaves image_ as it was; the caller follows with showAdeguateFinalImageForView(), as the button
// does.
void QBDisclosureCell::setChangeColorWhenHighlighted(bool on)
{
    isChangeColorWhenHighlighted_ = on;
    if (on) {
        if (eastGrayImage_.isNull())
            eastGrayImage_ = disclosureImage(4);
        if (southGrayImage_.isNull())
            southGrayImage_ = disclosureImage(6);
        if (southEastGrayImage_.isNull())
            southEastGrayImage_ = disclosureImage(5);
    } else {
        eastGrayImage_ = QImage();
        southGrayImage_ = QImage();
        southEastGrayImage_ = QImage();
    }
}

bool QBDisclosureCell::mouseTracked(bool inside, QWidget* controlView)
{
    // Only crossing the edge repaints; drags that stay on one side change nothing.
    if (inside != isMouseDownInButton_) {
        isMouseDownInButton_ = inside;
        if (inside)
            alternateImage_ = useGray() ? southEastGrayImage_ : southEastImage_;
        else
            alternateImage_ = finalImage();
        if (controlView)
            controlView->update();
    }
    return true;
}

bool QBDisclosureCell::mouseUp(bool inside, QWidget* controlView)
{
    if (inside) {
        isMouseDownInButton_ = false;
        state_ = !state_;
        showAdeguateFinalImageForView(controlView);
        // Runs last, so the handler sees the new state and may set it back, as showHideBox() does
        // when it refuses.
        if (action)
            action();
    } else if (isMouseDownInButton_) {
        // Released outside after all: the pressed look goes.
        isMouseDownInButton_ = false;
        if (controlView)
            controlView->update();
    }
    return true;
}

} // namespace ferrow
