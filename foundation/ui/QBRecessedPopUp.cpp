#include "foundation/ui/QBRecessedPopUp.h"

#include <QPainter>
#include <QStyleOptionButton>

namespace ferrow {

void SetPopMenuShadowedString(QBRecessedPopUp* popup, bool mouseOver)
{
    if (!popup)
        return;
    popup->setTitleAttributes(mouseOver ? embossedDictionaryString(false, 3, 0.8)
                                        : embossedDictionaryString(true, 3, 0.2));
}

QBRecessedPopUp::QBRecessedPopUp(QWidget* parent) : QPushButton(parent)
{
    setFlat(true);
    setAttribute(Qt::WA_Hover, true);
    titleAttributes_ = embossedDictionaryString(true, 3, 0.2);
    updateTrackingAreas();
}

void QBRecessedPopUp::setTitleAttributes(const TextAttributes& attrs)
{
    titleAttributes_ = attrs;
    update();
}

void QBRecessedPopUp::updateTrackingAreas()
{
    // Qt reports enter and leave over the whole widget: a new area is only
    // a new generation.
    ++trackingArea_;
}

void QBRecessedPopUp::enterEvent(QEnterEvent* e)
{
    SetPopMenuShadowedString(this, true);
    QPushButton::enterEvent(e);
}

void QBRecessedPopUp::leaveEvent(QEvent* e)
{
    SetPopMenuShadowedString(this, false);
    QPushButton::leaveEvent(e);
}

void QBRecessedPopUp::resizeEvent(QResizeEvent* e)
{
    QPushButton::resizeEvent(e);
    updateTrackingAreas();
}

void QBRecessedPopUp::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    // Recessed: a darker rounded well while the mouse is over it or it is down.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const bool hot = underMouse() || isDown();
    p.setPen(Qt::NoPen);
    p.setBrush(hot ? greyColor(0.45, 0.85) : greyColor(0.75, 0.35));
    p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
    // The pull-down arrow.
    const qreal ax = width() - 12, ay = height() / 2.0;
    QPainterPath arrow;
    arrow.moveTo(ax - 3.5, ay - 2);
    arrow.lineTo(ax + 3.5, ay - 2);
    arrow.lineTo(ax, ay + 2.5);
    arrow.closeSubpath();
    p.fillPath(arrow, titleAttributes_.foregroundColor);
    TextAttributes a = titleAttributes_;
    a.alignment = Qt::AlignHCenter | Qt::AlignVCenter;
    // The baseline offset lifts the title in its cell; centred, it only nudges.
    a.baselineOffset = titleAttributes_.baselineOffset / 3.0;
    drawAttributedText(p, QRectF(rect()).adjusted(8, 0, -18, 0), text(), a);
}

} // namespace ferrow
