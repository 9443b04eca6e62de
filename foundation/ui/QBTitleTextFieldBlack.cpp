/*
 * Draws a shaded strip and then the label's text over it, using stored text attributes instead of
 * QLabel's own painting. The setters change those attributes and ask for a repaint.
 */
#include "foundation/ui/QBTitleTextFieldBlack.h"

#include "foundation/ui/WindowDelegate.h"
#include "platform/StringTable.h"

#include <QPainter>

namespace ferrow {

QBTitleTextFieldBlack::QBTitleTextFieldBlack(QWidget* parent) : QLabel(parent)
{
    // Single line, no dark line.
    setWordWrap(false);
    attrs_ = embossedDictionaryString(false, 0, 0.2);
    attrs_.alignment = Qt::AlignLeft | Qt::AlignVCenter;
}

void QBTitleTextFieldBlack::setTextShadow(bool shadow, Qt::Alignment justification, bool withTab, qreal baseline)
{
    attrs_ = embossedDictionaryString(shadow, baseline, 0.2);
    // Only the horizontal part of the caller's alignment counts; the text is always centred
    // vertically.
    attrs_.alignment = (justification & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter;
    withTab_ = withTab;
    update();
}

bool QBTitleTextFieldBlack::isActiveLook() const
{
    WindowActiveSource* d = windowDelegate(this);
    // Without a delegate, or outside a search window, the strip counts as active.
    if (d && d->isSearchWindow())
        return d->windowIsActive();
    return true;
}

void QBTitleTextFieldBlack::drawShadingTitleRect(QPainter& p, const QRectF& rect)
{
    p.save();
    flipVertically(p, height());
    // The rectangle is mirrored to match the flipped painter: in a field 30 high, y 5 with height
    // 10 becomes y 15.
    const QRectF r(rect.x(), height() - (rect.y() + rect.height()), rect.width(), rect.height());
    drawShadingForField(p, r, isActiveLook(), true, isDarkLine_, false);
    p.restore();
}

void QBTitleTextFieldBlack::setMode(int mode)
{
    currMode_ = mode;
    setText(StringTable::localized(QStringLiteral("0"), QStringLiteral("JobNames")));
    setTextShadow(true, Qt::AlignHCenter, false, 6);
}

void QBTitleTextFieldBlack::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    drawShadingTitleRect(p, rect());
    QString t = displayedText();
    // Tabs, including the optional leading one, are drawn as four spaces.
    t.replace(QLatin1Char('\t'), QStringLiteral("    "));
    drawAttributedText(p, QRectF(rect()).adjusted(4, 0, -4, 0), t, attrs_);
}

} // namespace ferrow
