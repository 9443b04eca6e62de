/*
 * Draws only the label's text, through stored attributes that replace QLabel's own painting.
 */
#include "foundation/ui/QBTitleTextFieldGray.h"

#include <QPainter>

namespace ferrow {

QBTitleTextFieldGray::QBTitleTextFieldGray(QWidget* parent) : QLabel(parent)
{
    canDrawBackGround_ = true;
    // The font is copied at construction, so a later setFont alone does not change the drawn text.
    attrs_.font = font();
    attrs_.foregroundColor = greyColor(0.2);
    attrs_.alignment = Qt::AlignHCenter | Qt::AlignVCenter;
}

void QBTitleTextFieldGray::setTextShadow(bool shadow, Qt::Alignment justification, bool withTab)
{
    // Family and other traits come from the widget's current font; size and weight are fixed at 12
    // points bold.
    QFont f = font();
    f.setPointSizeF(12);
    f.setBold(true);
    attrs_.font = f;
    attrs_.foregroundColor = greyColor(0.2);
    attrs_.hasShadow = shadow;
    attrs_.shadowOffset = QPointF(1.5, -1.5);
    attrs_.shadowColor = QColor::fromRgbF(0.85f, 0.85f, 0.85f, 1.0f);
    // Vertical bits in the caller's alignment are dropped in favour of centring.
    attrs_.alignment = (justification & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter;
    withTab_ = withTab;
    update();
}

void QBTitleTextFieldGray::setPaneColor(float red, float green, float blue)
{
    color_[0] = red;
    color_[1] = green;
    color_[2] = blue;
}

void QBTitleTextFieldGray::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    QString t = displayedText();
    // The change is made on a copy, so text() keeps its tabs.
    t.replace(QLatin1Char('\t'), QStringLiteral("    "));
    drawAttributedText(p, QRectF(rect()).adjusted(2, 0, -2, 0), t, attrs_);
}

} // namespace ferrow
