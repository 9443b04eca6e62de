/*
 * Lays out, draws and tracks the mouse for a cell with an image, a radio button, a title and a
 * smaller subtitle. The aliascell functions derive each area from the cell's rectangle, and both
 * draw and hitTest use them, so a changed offset shifts what is seen and what is clickable
 * together. A click runs through trackPress, trackMove and trackRelease in that order. They share
 * tracking_, set while a press is followed, and mouseDown_, set while the pointer is over the
 * button or title, which also selects the radio image.
 */
#include "actions/QBAliasMasterCell.h"

#include <QFontMetrics>
#include <QPen>

#include <cmath>

namespace ferrow {
namespace aliascell {

// Centres a small image in a 32 by 32 field: a 20 by 16 image in a cell at 0,0 lands at 11,12.
// Larger images are not scaled down, and an empty size gives the full field.
QRect imageRect(const QRect& b, const QSize& imageSize)
{
    QSize s = imageSize.isValid() && !imageSize.isEmpty() ? imageSize : QSize(32, 32);
    int x = b.x() + 5, y = b.y() + 4;
    if (s.width() < 32)
        x += int(std::lround((32 - s.width()) / 2.0));
    if (s.height() < 32)
        y += int(std::lround((32 - s.height()) / 2.0));
    return QRect(QPoint(x, y), s);
}

QRect radioButtonRect(const QRect& b) { return QRect(b.x() + 41, b.y() + 5, 16, 16); }

// The title starts 61 in and leaves 17 free at the right: a cell 200 wide allows it at most 122,
// and one under 78 gives width 0.
QRect titleRect(const QRect& b, const QSize& t)
{
    const int w = std::min(t.width(), std::max(0, b.width() - 17 - 61));
    return QRect(b.x() + 61, b.y() + 4, w, t.height());
}

// Starts 20 left of the title, level with the radio button's left edge. A negative width means no
// subtitle and gives a null rectangle. In a cell 200 wide at x 0, a subtitle of 150 wants 180 from
// x 41 and is cut to 159.
QRect subTitleRect(const QRect& title, const QRect& b, int subTitleWidth)
{
    if (subTitleWidth < 0)
        return QRect();
    const int x = title.x() - 20;
    int w = subTitleWidth + 30;
    const int right = b.x() + b.width();
    if (x + w > right)
        w = std::max(0, right - x);
    return QRect(x, title.y() + title.height(), w, title.height());
}

// Button (16), gap (4) and title width make one strip that ends where the title ends.
QRect radioAndTitleRect(const QRect& b, const QSize& t)
{
    const QRect r = radioButtonRect(b);
    return QRect(r.topLeft(), QSize(titleRect(b, t).width() + 4 + 16, 16));
}

QSize cellSize(const QRect& b, const QSize& t)
{
    return QSize(std::min(b.width(), titleRect(b, t).width() + 58), std::min(b.height(), 40));
}

} // namespace aliascell

QBAliasMasterCell::QBAliasMasterCell() = default;

QString QBAliasMasterCell::radioButtonImageName() const
{
    // Disabled wins over pressed.
    const QString state = !isEnabled() ? QStringLiteral("disabled")
                          : mouseDown_  ? QStringLiteral("pressed")
                                        : QStringLiteral("normal");
    return QStringLiteral("AliasRadioBtn_%1%2").arg(state, isChecked() ? QStringLiteral("_checked") : QString());
}

// Draws the button from the words in its name, so the names built by radioButtonImageName and the
// tests here must change together.
QImage QBAliasMasterCell::radioButtonImage(const QString& name)
{
    QImage img(16, 16, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const bool disabled = name.contains(QLatin1String("disabled"));
    const bool pressed = name.contains(QLatin1String("pressed"));
    const bool checked = name.endsWith(QLatin1String("_checked"));
    QColor fill = pressed ? QColor(0xc8, 0xd8, 0xf0) : QColor(0xfc, 0xfc, 0xfc);
    QColor rim = disabled ? QColor(0xc0, 0xc0, 0xc0) : QColor(0x70, 0x70, 0x70);
    // The fill is assigned first, since the rim is derived from the new fill.
    if (checked && !disabled)
        fill = pressed ? QColor(0x1e, 0x5c, 0xc8) : QColor(0x3a, 0x7f, 0xe8), rim = fill.darker(130);
    if (disabled)
        fill = QColor(0xee, 0xee, 0xee);
    p.setPen(QPen(rim, 1));
    p.setBrush(fill);
    // The half-pixel offset puts the one-pixel outline on whole pixels.
    p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
    if (checked) {
        p.setPen(Qt::NoPen);
        p.setBrush(disabled ? QColor(0xa0, 0xa0, 0xa0) : Qt::white);
        p.drawEllipse(QRectF(5.5, 5.5, 5, 5));
    }
    return img;
}

QSize QBAliasMasterCell::titleSize() const
{
    const QFontMetrics fm(font_);
    return QSize(fm.horizontalAdvance(title()), fm.height());
}

QString QBAliasMasterCell::expansionText(const QPoint& p, const QRect& bounds) const
{
    // Uses the same extra pixel of width as draw, so the text is offered just when the drawn title
    // is cut short.
    const QSize full(QFontMetrics(font_).horizontalAdvance(title()) + 1, QFontMetrics(font_).height());
    const QRect shown = aliascell::titleRect(bounds, full);
    if (title().isEmpty() || shown.width() >= full.width() || !shown.contains(p))
        return {};
    return title();
}

int QBAliasMasterCell::subTitleNaturalWidth() const
{
    // The -1 is what subTitleRect takes as "no subtitle".
    if (subTitle().isEmpty())
        return -1;
    QFont f = font_;
    f.setPointSizeF(f.pointSizeF() * 0.9);
    return QFontMetrics(f).horizontalAdvance(subTitle());
}

QString QBAliasMasterCell::subTitleWithWidth(int width) const
{
    QFont f = font_;
    f.setPointSizeF(f.pointSizeF() * 0.9);
    return QFontMetrics(f).elidedText(subTitle(), Qt::ElideRight, width);
}

QColor QBAliasMasterCell::subTitleColor(bool highlighted) const
{
    if (!highlighted)
        return Qt::gray;
    return isEnabled() ? QColor(Qt::white) : QColor(Qt::lightGray);
}

QBAliasMasterCell::Hit QBAliasMasterCell::hitTest(const QPoint& p, const QRect& b) const
{
    const QRect title = aliascell::titleRect(b, titleSize());
    // Tested first, so the strip wins where areas overlap: with a title 14 high the subtitle
    // starts at y 18, while the strip reaches down to 20.
    if (aliascell::radioAndTitleRect(b, titleSize()).contains(p))
        return Hit::Trackable;
    if (aliascell::imageRect(b, image_.size()).contains(p))
        return Hit::Content;
    if (!subTitle().isEmpty() && aliascell::subTitleRect(title, b, subTitleNaturalWidth()).contains(p))
        return Hit::Content;
    return Hit::None;
}

bool QBAliasMasterCell::trackPress(const QPoint& p, const QRect& b)
{
    tracking_ = false;
    if (!isEnabled() || hitTest(p, b) != Hit::Trackable)
        return false;
    // Must be set before trackMove, which ignores the pointer while tracking_ is false. The press
    // is accepted whatever trackMove answers.
    tracking_ = true;
    return trackMove(p, b) || true;
}

// Answers whether the pressed look changed, not whether the pointer is inside. Leaving the strip
// clears mouseDown_ but keeps tracking, so coming back presses the button again.
bool QBAliasMasterCell::trackMove(const QPoint& p, const QRect& b)
{
    if (!tracking_)
        return false;
    const bool inside = aliascell::radioAndTitleRect(b, titleSize()).contains(p);
    const bool changed = inside != mouseDown_;
    mouseDown_ = inside;
    return changed;
}

bool QBAliasMasterCell::trackRelease(const QPoint& p, const QRect& b)
{
    if (!tracking_)
        return false;
    // Takes in the release position, so letting go outside the strip cancels the click.
    trackMove(p, b);
    tracking_ = false;
    if (!mouseDown_)
        return false;
    // Cleared before the action runs, so the action finds the cell no longer pressed. The checked
    // state is not touched here.
    mouseDown_ = false;
    if (action_)
        action_(row_);
    return true;
}

void QBAliasMasterCell::draw(QPainter& p, const QRect& b, bool highlighted) const
{
    p.save();
    const QRect imageArea = aliascell::imageRect(b, image_.size());
    if (!image_.isNull()) {
        p.setOpacity(isEnabled() ? 1.0 : 0.5);
        p.drawImage(imageArea, image_);
        // Only the image is faded when disabled; text and button have their own disabled colours.
        p.setOpacity(1.0);
    } else {
        QPen pen(Qt::gray, 0);
        pen.setDashPattern({4, 2});
        pen.setDashOffset(1);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        // One pixel less each way, because drawRect's outline otherwise extends past the
        // rectangle's right and bottom.
        p.drawRect(imageArea.adjusted(0, 0, -1, -1));
    }
    // Measured on the painter's device, so that the text fits where it is drawn.
    p.setFont(font_);
    const QFontMetrics fm = p.fontMetrics();
    const QSize ts(fm.horizontalAdvance(this->title()) + 1, fm.height());
    const QRect title = aliascell::titleRect(b, ts);
    if (!this->title().isEmpty()) {
        p.setPen(highlighted ? Qt::white : (isEnabled() ? Qt::black : Qt::darkGray));
        p.drawText(title, Qt::AlignLeft | Qt::AlignVCenter, fm.elidedText(this->title(), Qt::ElideRight, title.width()));
    }
    if (!subTitle().isEmpty()) {
        // The position depends on the title's height, so the title is measured even when it is
        // empty.
        const QRect sub = aliascell::subTitleRect(title, b, subTitleNaturalWidth());
        QFont f = font_;
        f.setPointSizeF(f.pointSizeF() * 0.9);
        p.setFont(f);
        p.setPen(subTitleColor(highlighted));
        p.drawText(sub, Qt::AlignLeft | Qt::AlignVCenter, subTitleWithWidth(sub.width()));
    }
    p.drawImage(aliascell::radioButtonRect(b), radioButtonImage(radioButtonImageName()));
    p.restore();
}

} // namespace ferrow
