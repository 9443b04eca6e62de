/*
 * Computes the colours, rectangles and scales needed to draw image cells; nothing is painted, and
 * only LastGroupColor keeps state between calls. CellFramesFor() comes first, since the
 * background, check button and name rectangles are derived from its result. Cell rectangles stay
 * in upward coordinates, where a negative y lies below the cell, until FlipToTop() converts them.
 */
#include "ImageBrowserCells.h"

#include <algorithm>
#include <cmath>

namespace ferrow {

namespace {
void setRgb(ColorComponents& c, double r, double g, double b)
{
    c[0] = r;
    c[1] = g;
    c[2] = b;
}

struct LabelPair {
    double light[3];
    double dark[3];
};
// Indexed directly by label, so the row order decides which label gets which colour, and the row
// count must match the range in isLabel().
constexpr LabelPair kLabelColors[8] = {
    {{0.953, 0.812, 0.437}, {0.964, 0.73, 0.222}},  {{0.953, 0.539, 0.539}, {0.964, 0.402, 0.402}},
    {{0.835, 0.937, 0.484}, {0.71, 0.875, 0.144}},  {{0.417, 0.824, 0.351}, {0.128, 0.726, 0.085}},
    {{0.492, 0.648, 0.996}, {0.203, 0.429, 0.765}}, {{0.734, 0.484, 0.867}, {0.574, 0.203, 0.765}},
    {{0.843, 0.843, 0.843}, {0.738, 0.738, 0.738}}, {{0.445, 0.445, 0.445}, {0.093, 0.093, 0.093}},
};

// The cast folds both range tests into one: -1 becomes 65535 and fails, so a label that passes can
// index kLabelColors.
bool isLabel(qint16 label) { return quint16(label) <= 7; }
} // namespace

void darkColorForGroups(short stripe, ColorComponents& c, bool active)
{
    if (stripe == 2)
        active ? setRgb(c, 0.94, 0.95, 0.96) : setRgb(c, 0.96, 0.96, 0.96);
    else if (stripe == 1)
        active ? setRgb(c, 0.84, 0.88, 0.90) : setRgb(c, 0.86, 0.86, 0.86);
    c[3] = 0.9;
}

// Each component here is the one in darkColorForGroups() plus 0.04, for both stripes and both
// window states. Change the two together to keep the band's contrast even.
void lightColorForGroups(short stripe, ColorComponents& c, bool active)
{
    if (stripe == 2)
        active ? setRgb(c, 0.98, 0.99, 1.0) : setRgb(c, 1.0, 1.0, 1.0);
    else if (stripe == 1)
        active ? setRgb(c, 0.88, 0.92, 0.94) : setRgb(c, 0.90, 0.90, 0.90);
    c[3] = 0.9;
}

void darkColorForLabel(qint16 label, ColorComponents& c)
{
    if (isLabel(label)) {
        const auto& d = kLabelColors[label].dark;
        setRgb(c, d[0], d[1], d[2]);
    }
    c[3] = 1.0;
}

void lightColorForLabel(qint16 label, ColorComponents& c)
{
    if (isLabel(label)) {
        const auto& l = kLabelColors[label].light;
        setRgb(c, l[0], l[1], l[2]);
    }
    c[3] = 1.0;
}

QString CheckButtonImageName(bool flagged, bool pressed)
{
    if (flagged && pressed)
        return QStringLiteral("checkBtn_checked_pressed.png");
    if (flagged)
        return QStringLiteral("checkBtn_checked.png");
    if (pressed)
        return QStringLiteral("checkBtn_pressed.png");
    return QStringLiteral("checkBtn_normal.png");
}

QRectF LocationChipRect(qint16 label, double cellHeight)
{
    if (!isLabel(label))
        return {};
    // The chip starts 35 above the cell's bottom and ends 23 below its top: a cell height of 100
    // gives 42 points, from 35 to 77.
    QRectF r(1, 35, 8, cellHeight - 58);
    if (cellHeight - 58 < 20) {
        const double d = 16 - (cellHeight - 58);
        r.adjust(0, -d, 0, d); // inset vertically by -d
    }
    return r;
}

CellFrames CellFramesFor(const QSizeF& size, bool grouped)
{
    CellFrames f;
    f.cell = QRectF(QPointF(0, 0), size);
    // This overlaps the name line, which reaches up to 25 when not grouped. ImageFrameIn() insets
    // by 8 twice, so the image itself starts at 31 or higher.
    f.imageContainer = QRectF(0, 15, size.width(), size.height() - 15);
    // The base frames: the name line and the subtitle line span the cell.
    const double lineHeight = 14;
    QRectF title(0, 0, size.width(), lineHeight);
    QRectF subtitle(0, 0, size.width(), lineHeight);
    // moveTop() sets y, which is the lower edge in upward coordinates.
    title.moveTop(grouped ? 9 : 11);
    subtitle.moveTop(grouped ? -10 : -8);
    const double left = f.cell.x() + 7;
    for (QRectF* r : {&title, &subtitle}) {
        if (r->x() < left) {
            // Both ends move in by the same amount, keeping the line centred: a cell width of 120
            // gives a line from 7 to 113, so textWidth is 106.
            const double d = left - r->x();
            r->adjust(d, 0, -d, 0);
        }
    }
    f.title = title;
    f.subtitle = subtitle;
    f.textWidth = std::max(title.width(), subtitle.width());
    f.titleY = title.y() - f.cell.y();
    return f;
}

QRectF ImageFrameIn(const QRectF& container, const QSizeF& image)
{
    if (image.width() <= 0 || image.height() <= 0)
        return {};
    const double a = image.width() / image.height();
    const QRectF c = container.adjusted(8, 8, -8, -8);
    if (c.height() <= 0 || c.width() <= 0)
        return {};
    QRectF r;
    // A container wider in shape than the image makes height the limit, otherwise width is. Small
    // images are enlarged too. For a 120 by 120 cell the inset container is 104 by 89 at (8, 23);
    // a 200 by 100 image fits as 104 by 52 at y 41.5, and ends as 88 by 36 at (16, 49).
    if (c.width() / c.height() > a) {
        const double w = a * c.height();
        r = QRectF(c.x() + (c.width() - w) / 2, c.y(), w, c.height());
    } else {
        const double h = c.width() / a;
        r = QRectF(c.x(), c.y() + (c.height() - h) / 2, c.width(), h);
    }
    // Whole points, then a further 8 points inside.
    const QRectF whole(std::floor(r.x()), std::floor(r.y()), std::ceil(r.width()), std::ceil(r.height()));
    return whole.adjusted(8, 8, -8, -8);
}

QRectF SelectionFrame(const QSizeF& size, bool grouped)
{
    QRectF r(0, 0, size.width() + 6, size.height());
    // The frame is moved first, then grown on all sides. A 120 by 120 cell gives 134 by 124 at
    // (-19, -39) when grouped, and 136 by 130 at (-24, -38) otherwise.
    if (grouped)
        return r.translated(-15, -37).adjusted(-4, -2, 4, 2);
    return r.translated(-19, -33).adjusted(-5, -5, 5, 5);
}

QRectF BackgroundFrame(const CellFrames& f, bool grouped)
{
    if (!grouped)
        return QRectF(-7, -6, f.cell.width() + 6, f.cell.height());
    // Adding 14 undoes the 7-point inset at both ends of the text lines, so the band is as wide as
    // the cell.
    return QRectF(0, -6, f.textWidth + 14, 35);
}

QRectF CheckButtonFrame(const CellFrames& f, const QSizeF& image)
{
    return QRectF(6, f.titleY + 3, image.width(), image.height());
}

QRectF NameFrame(const CellFrames& f, double iw)
{
    // The 6 is the button's x in CheckButtonFrame() and the 2 is a gap. With textWidth 106 and a
    // button 12 wide, the name starts at 20 and has 94 points. NameNeedsToolTip() repeats this
    // width, so both must change together.
    return QRectF(6 + iw + 2, f.titleY, f.textWidth - iw, f.title.height());
}

bool NameNeedsToolTip(double nameWidth, const CellFrames& f, double iw)
{
    return nameWidth > f.textWidth - iw;
}

QRectF FlipToTop(const QRectF& up, double boxHeight)
{
    // The upper edge becomes the new y: in a box 120 high, a line at 11 that is 14 tall lands at
    // 95. Applying it twice gives the original back.
    return QRectF(up.x(), boxHeight - up.y() - up.height(), up.width(), up.height());
}

double BackgroundIconScale(const QSizeF& icon, const QSizeF& v)
{
    const double w = icon.width(), h = icon.height();
    if (!(w + 30 > v.width() || h + 30 > v.height()))
        return 1.0;
    const double s = v.width() > v.height() ? v.height() / (h + 30) : v.width() / (w + 30);
    return std::max(0.2, s);
}

double PatternFirstRowY(double visibleY, double visibleHeight, double boundsHeight, double th)
{
    if (th <= 0)
        return 0;
    // The result counts from the visible rectangle's lower edge. With content 1000 high, 400
    // visible from 300 and tiles of 64, the visible top lies 300 below the content's top, 44 into
    // a tile; the remaining 20 put that tile's lower edge at 380.
    return visibleHeight - (th - std::fmod(boundsHeight - (visibleY + visibleHeight), th));
}

short LastGroupColor::colorFor(qint32 group, const std::function<short()>& lookup)
{
    // has_ is needed because group 0 equals the initial lastGroup_. Only one group is remembered,
    // so the order A, B, A costs three lookups, and a colour that changes within the same group is
    // not seen until forget() is called.
    if (!has_ || group != lastGroup_) {
        lastGroup_ = group;
        lastGroupColor_ = lookup();
        has_ = true;
        ++lookups_;
    }
    return lastGroupColor_;
}

} // namespace ferrow
