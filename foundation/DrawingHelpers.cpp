/*
 * Paints the shared look of the custom views with QPainter. The shading functions fill a
 * ShadingRecord or pick greys and end in fillVerticalShading, which works from y = 0 upward, so
 * callers move the origin to their box first. Outlines are built corner by corner from the path's
 * current position. The two background textures are cached behind a mutex, while the rest keeps no
 * state between calls.
 */
#include "foundation/DrawingHelpers.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QImageReader>
#include <QLinearGradient>
#include <QMutex>
#include <QMutexLocker>

#include <algorithm>
#include <cmath>

namespace ferrow {

QImage createCGImageWithName(const QString& name)
{
    if (name.isEmpty())
        return {};
    QImageReader reader(QStringLiteral(":/images/") + name);
    QImage image = reader.read();   // the first image of the file
    return image;
}

QImage basicTexture(bool withAlpha)
{
    // Made on first use and kept for the life of the process.
    static QMutex mutex;
    // Kept apart from the images so that a texture that failed to load, and is therefore null, is
    // not read again at each paint.
    static bool loaded[2] = {false, false};
    static QImage cache[2];
    // Held during the load as well, so two threads asking at once do not both fill the same slot.
    // The returned QImage shares its pixels with the cached one until either is changed.
    QMutexLocker lock(&mutex);
    const int i = withAlpha ? 1 : 0;
    if (!loaded[i]) {
        cache[i] = createCGImageWithName(withAlpha ? QStringLiteral("backTextureAlpha.png")
                                                   : QStringLiteral("SearchPattern.png"));
        loaded[i] = true;
    }
    return cache[i];
}

void DrawTextureImageWithRect(QPainter& p, const QRectF& rect, const QImage& texture)
{
    if (texture.isNull())
        return;
    p.save();
    // Intersecting keeps a clip the caller has set. The save and restore around it also undo the
    // brush origin.
    p.setClipRect(rect, Qt::IntersectClip);
    // Tiles of the image's own pixel size, the first one at the origin.
    p.setBrushOrigin(rect.topLeft());
    p.fillRect(rect, QBrush(texture));
    p.restore();
}

void DrawTextureWithRect(QPainter& p, const QRectF& rect, bool withAlpha)
{
    DrawTextureImageWithRect(p, rect, basicTexture(withAlpha));
}

void locationForegroundColor(float c[4], bool active)
{
    if (active) {
        c[0] = 0.871f; c[1] = 0.8906f; c[2] = 0.914f; c[3] = 1.0f;
    } else {
        c[0] = 0.9137f; c[1] = 0.9137f; c[2] = 0.9137f; c[3] = 1.0f;
    }
}

void locationBackgroundColor(float c[4], bool active)
{
    if (active) {
        c[0] = 0.5345f; c[1] = 0.5734f; c[2] = 0.6125f; c[3] = 0.5f;
    } else {
        c[0] = 0.25f; c[1] = 0.25f; c[2] = 0.25f; c[3] = 0.1f;
    }
}

QColor locationForegroundColor(bool active)
{
    float c[4];
    locationForegroundColor(c, active);
    return QColor::fromRgbF(c[0], c[1], c[2], c[3]);
}

QColor locationBackgroundColor(bool active)
{
    float c[4];
    locationBackgroundColor(c, active);
    return QColor::fromRgbF(c[0], c[1], c[2], c[3]);
}

namespace {

// Adds a tangent arc the way the 2-D library's "arc to point" does for a
// right-angled corner: a line to where the arc starts, then the quarter circle
// that ends on the way towards target.
void addArcToPoint(QPainterPath& path, QPointF corner, QPointF target, qreal radius)
{
    const QPointF from = path.currentPosition();
    auto unit = [](QPointF v) {
        const qreal len = std::hypot(v.x(), v.y());
        // A zero-length vector stays zero instead of dividing by zero, so a path already standing
        // at the corner gives no invalid points.
        return len > 0 ? v / len : QPointF();
    };
    const QPointF d1 = unit(corner - from);
    const QPointF d2 = unit(target - corner);
    // From (100, 20) with corner (100, 40), target (50, 40) and radius 5, the arc starts at t1 =
    // (100, 35) and ends at t2 = (95, 40). The target gives a direction and is not reached. The
    // radius is not limited here: one longer than the way to the corner puts t1 behind the current
    // position.
    const QPointF t1 = corner - d1 * radius;
    const QPointF t2 = corner + d2 * radius;
    // The usual factor 4/3 x (sqrt(2) - 1), with which one cubic curve closely follows a quarter
    // circle.
    constexpr qreal kappa = 0.5522847498;
    path.lineTo(t1);
    path.cubicTo(t1 + d1 * radius * kappa, t2 - d2 * radius * kappa, t2);
}

// Fills rect with a vertical gradient from colour `a` at y = ya to colour `b`
// at y = 0, continuing `a` beyond ya and drawing nothing below y = 0.
void fillVerticalShading(QPainter& p, qreal x, qreal width, qreal top, qreal cx, qreal ya, const QColor& a,
                         const QColor& b)
{
    QLinearGradient g(QPointF(cx, ya), QPointF(cx, 0));
    g.setColorAt(0.0, a);
    g.setColorAt(1.0, b);
    g.setSpread(QGradient::PadSpread);
    // The filled strip reaches whichever is higher, the top of the box or the start of the
    // gradient. Above ya the pad spread set before continues the first colour.
    const qreal y1 = std::max(top, ya);
    if (y1 <= 0)
        return;
    p.fillRect(QRectF(x, 0, width, y1), g);
}

QColor shadingColor(const ShadingRecord& r, float t)
{
    float out[4];
    ColorGradientEvaluate(r, t, out);
    return QColor::fromRgbF(out[0], out[1], out[2], out[3]);
}

} // namespace

int CreateSquarePathAndAddInContext(QPainterPath& path, qreal x, qreal y, qreal w, qreal h, bool tl, bool tr,
                                    bool bl, bool br, qreal radius)
{
    Q_UNUSED(x);
    Q_UNUSED(y);
    if (!tl && !tr && !bl && !br) {
        path.addRect(QRectF(0, 0, w, h));
        return 1;
    }
    // From the top-right corner, counter-clockwise; the top is y = height.
    if (tr) {
        // A rounded first corner needs a straight run leading into it, so the outline starts
        // halfway up the right edge. A square one can start at the corner itself.
        path.moveTo(w, h / 2);
        addArcToPoint(path, QPointF(w, h), QPointF(w / 2, h), radius);
    } else {
        path.moveTo(w, h);
    }
    // Each step continues from where the last one ended, and addArcToPoint reads that position, so
    // the corners must stay in this order: top left, bottom left, bottom right.
    if (tl)
        addArcToPoint(path, QPointF(0, h), QPointF(0, h / 2), radius);
    else
        path.lineTo(0, h);
    if (bl)
        addArcToPoint(path, QPointF(0, 0), QPointF(w / 2, 0), radius);
    else
        path.lineTo(0, 0);
    if (br)
        addArcToPoint(path, QPointF(w, 0), QPointF(w, h / 2), radius);
    else
        path.lineTo(w, 0);
    // Closing draws what is left of the right edge, from the bottom-right corner or the end of its
    // arc up to the starting point.
    path.closeSubpath();
    return 1;
}

void ColorGradientEvaluate(const ShadingRecord& r, float t, float out[4])
{
    // At t = 0 this gives the start colour and at t = 1 the end colour. Alpha has no delta and
    // stays the same over the whole shading.
    out[0] = r.startRed + t * r.redDelta;
    out[1] = r.startGreen + t * r.greenDelta;
    out[2] = r.startBlue + t * r.blueDelta;
    out[3] = r.alpha;
}

void DrawColorCentralShadingForContext(QPainter& p, qreal x, qreal y, qreal width, qreal height, bool reversed,
                                       float sr, float sg, float sb, float er, float eg, float eb, float alpha)
{
    // The swap must come before the deltas are formed, since they are end minus start. Going from
    // 0.8 to 0.7 gives -0.1, reversed it starts at 0.7 with +0.1.
    if (reversed) {
        std::swap(sr, er);
        std::swap(sg, eg);
        std::swap(sb, eb);
    }
    ShadingRecord rec{sr, sg, sb, er - sr, eg - sg, eb - sb, alpha};
    const qreal cx = (x + width) / 2;
    // Each channel is linear in t, so the two end colours are enough and the gradient interpolates
    // between them. For a height of 30 at y = 0, the strip from 30 down to 20 has the first colour
    // and the change runs from 20 to 0.
    fillVerticalShading(p, x, width, y + height, cx, 2 * height / 3, shadingColor(rec, 0), shadingColor(rec, 1));
}

void DrawLigthGrayShadingForContext(QPainter& p, qreal x, qreal y, qreal width, qreal height, bool fullHeight)
{
    const qreal cx = (x + width) / 2;
    // The two modes differ in direction as well as in length. For a height of 30, the full one
    // runs from 0.692 at y = 30 to 0.9 at y = 0; the other stays at 0.9 down to y = 20 and then
    // darkens to 0.692 at y = 0.
    if (fullHeight)
        fillVerticalShading(p, x, width, y + height, cx, height, greyColor(0.692), greyColor(0.9));
    else
        fillVerticalShading(p, x, width, y + height, cx, 2 * height / 3, greyColor(0.9), greyColor(0.692));
}

void drawShadingForField(QPainter& p, const QRectF& rect, bool active, bool drawLines, bool rightLine,
                         bool flipped)
{
    const qreal w = rect.width(), h = rect.height();
    p.save();
    // The shading ends at y = 0 whatever y it is given, so the field's own corner has to become
    // the origin.
    p.translate(rect.x(), rect.y());
    p.setClipRect(QRectF(0, 0, w, h), Qt::IntersectClip);
    if (active)
        DrawColorCentralShadingForContext(p, 0, 0, w, h, flipped, 0.8f, 0.8f, 0.8f, 0.7f, 0.7f, 0.7f, 1.0f);
    else
        DrawColorCentralShadingForContext(p, 0, 0, w, h, flipped, 0.9f, 0.9f, 0.9f, 0.8f, 0.8f, 0.8f, 1.0f);
    p.restore();
    if (!drawLines)
        return;
    p.save();
    p.translate(rect.x(), rect.y());
    QPen pen(QColor::fromRgbF(0.24f, 0.24f, 0.24f, 1.0f));
    pen.setWidthF(rightLine ? 1.0 : 0.75);
    p.setPen(pen);
    // The lines run along the edges, moved inwards by half their width so that
    // they stay inside the field on a pixel grid.
    const qreal in = pen.widthF() / 2;
    // The first line lies at the top and the second at the bottom, as y grows upward here. With a
    // pen of 1.0 and a height of 20 they run at 19.5 and 0.5.
    p.drawLine(QPointF(w, h - in), QPointF(0, h - in));
    p.drawLine(QPointF(0, in), QPointF(w, in));
    if (rightLine)
        p.drawLine(QPointF(w - in, h), QPointF(w - in, 0));
    p.restore();
}

TextAttributes embossedDictionaryString(bool withShadow, qreal baselineOffset, qreal whiteLevel)
{
    TextAttributes a;
    QFont f = QGuiApplication::font();
    f.setPointSizeF(13);
    f.setBold(true);
    a.font = f;
    a.foregroundColor = greyColor(whiteLevel);
    a.baselineOffset = baselineOffset;
    if (withShadow) {
        a.hasShadow = true;
        // With y growing upward, -1.5 puts the shadow below the text. drawAttributedText changes
        // the sign for its unflipped painter.
        a.shadowOffset = QPointF(1.5, -1.5);
        a.shadowColor = QColor::fromRgbF(0.85f, 0.85f, 0.85f, 1.0f);
        a.shadowBlur = 0;
    }
    return a;
}

void flipVertically(QPainter& p, qreal height)
{
    // Together the two steps map y to height - y: at a height of 40, 0 lands on 40 and 40 on 0.
    // Calling this a second time with the same height undoes it.
    p.translate(0, height);
    p.scale(1, -1);
}

void fillPathWithShadow(QPainter& p, const QPainterPath& path, const QColor& fill, const QPointF& offset,
                        qreal blur, const QColor& shadowColor)
{
    // The shadow: the shape moved by the offset, its edge softened by a few
    // translucent strokes of shrinking width.
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    const QPainterPath moved = path.translated(offset);
    // A blur of 2.5 gives 3 strokes of widths 2.5, 1.67 and 0.83, each with a quarter of the
    // shadow's alpha. They overlap most at the outline, so the shadow fades outwards. A blur of 0
    // still gives 1 here, which avoids a division by zero, but the loop then draws nothing.
    const int steps = std::max(1, int(std::ceil(blur)));
    QColor c = shadowColor;
    c.setAlphaF(shadowColor.alphaF() / float(steps + 1));
    p.setBrush(Qt::NoBrush);
    for (int i = steps; i >= 1 && blur > 0; --i) {
        QPen pen(c);
        pen.setWidthF(i * blur / steps);
        pen.setJoinStyle(Qt::RoundJoin);
        p.setPen(pen);
        p.drawPath(moved);
    }
    QColor inner = shadowColor;
    // Without blur the shadow is one shape in its full alpha. With blur its inside is lightened to
    // 0.6 of it, to go with the translucent edge.
    inner.setAlphaF(shadowColor.alphaF() * (blur > 0 ? 0.6f : 1.0f));
    p.fillPath(moved, inner);
    // Painted last, so that the shape covers the part of the shadow lying under it.
    p.fillPath(path, fill);
    p.restore();
}

void drawAttributedText(QPainter& p, const QRectF& rect, const QString& text, const TextAttributes& attrs)
{
    p.save();
    p.setFont(attrs.font);
    // A positive baseline offset raises the text.
    const QRectF r = rect.translated(0, -attrs.baselineOffset);
    const int flags = int(attrs.alignment) | Qt::TextSingleLine;
    if (attrs.hasShadow) {
        p.setPen(attrs.shadowColor);
        // Drawn before the text so that the text lies on top. The offset (1.5, -1.5) becomes 1.5
        // to the right and 1.5 down.
        p.drawText(r.translated(attrs.shadowOffset.x(), -attrs.shadowOffset.y()), flags, text);
    }
    p.setPen(attrs.foregroundColor);
    p.drawText(r, flags, text);
    p.restore();
}

} // namespace ferrow
