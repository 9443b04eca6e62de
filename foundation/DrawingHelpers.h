#pragma once
// The drawing helpers every custom view shares: vertical shadings, outlines
// with selectively rounded corners, the tiled background texture, the colours
// of location rows and embossed text.
//
// Coordinates: the shadings and outlines are described with y growing upward
// and the origin at the bottom-left corner, the way the views of this program
// reason about their boxes. A widget that paints with them first calls
// flipVertically() on its painter; text is then drawn with drawAttributedText()
// on an unflipped painter.
#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>
#include <QString>

namespace ferrow {

// The private data of one vertical shading: start colour, end-minus-start
// deltas and the alpha.
struct ShadingRecord {
    float startRed = 0, startGreen = 0, startBlue = 0;
    float redDelta = 0, greenDelta = 0, blueDelta = 0;
    float alpha = 1;
};

// Attributes of a piece of styled text.
struct TextAttributes {
    QFont font;
    QColor foregroundColor = Qt::black;
    qreal baselineOffset = 0;   // points, positive raises the text
    bool hasShadow = false;
    QPointF shadowOffset;       // y grows upward, as for the shadings
    QColor shadowColor;
    qreal shadowBlur = 0;
    Qt::Alignment alignment = Qt::AlignLeft;
};

// Loads the named image resource (":/images/<name>"); a null image when it does
// not exist or cannot be read.
QImage createCGImageWithName(const QString& name);
// The cached texture: "backTextureAlpha.png" with alpha, else "SearchPattern.png".
QImage basicTexture(bool withAlpha);
// Tiles the texture over the rectangle, the first tile at its origin; nothing
// when the texture is missing.
void DrawTextureWithRect(QPainter& p, const QRectF& rect, bool withAlpha);
// The same with a given image (null: nothing drawn).
void DrawTextureImageWithRect(QPainter& p, const QRectF& rect, const QImage& texture);

// Colours of a location row or basket and of its open area.
QColor locationForegroundColor(bool windowActive);
QColor locationBackgroundColor(bool windowActive);
// The same filling four components (red, green, blue, alpha).
void locationForegroundColor(float color[4], bool windowActive);
void locationBackgroundColor(float color[4], bool windowActive);

// A shaded title field over rect (y-up coordinates).
void drawShadingForField(QPainter& p, const QRectF& rect, bool active, bool drawLines, bool rightLine,
                         bool flipped);

// Adds the outline (0, 0)-(width, height) with the chosen corners rounded to
// path; x and y are not used (callers translate first). Always answers 1.
int CreateSquarePathAndAddInContext(QPainterPath& path, qreal x, qreal y, qreal width, qreal height,
                                    bool roundTopLeft, bool roundTopRight, bool roundBottomLeft,
                                    bool roundBottomRight, qreal radius);

// A vertical colour shading along x = (x + width) / 2 from y = 2 * height / 3
// (start colour, or end colour when reversed) down to y = 0; continued in that
// colour above the first point, nothing below y = 0.
void DrawColorCentralShadingForContext(QPainter& p, qreal x, qreal y, qreal width, qreal height, bool reversed,
                                       float startRed, float startGreen, float startBlue, float endRed,
                                       float endGreen, float endBlue, float alpha);
// The shading function: out = start + t * delta for each channel, then alpha.
void ColorGradientEvaluate(const ShadingRecord& record, float t, float out[4]);
// The light-grey shading of boxes.
void DrawLigthGrayShadingForContext(QPainter& p, qreal x, qreal y, qreal width, qreal height, bool fullHeight);

// Attributes of embossed title text: bold system font of 13 points, white
// level as foreground, the baseline offset, and with shadow a shadow of offset
// (1.5, -1.5) in (0.85, 0.85, 0.85) without blur.
TextAttributes embossedDictionaryString(bool withShadow, qreal baselineOffset, qreal whiteLevel);

// Makes y grow upward over a drawing area of the given height.
void flipVertically(QPainter& p, qreal height);
// Fills path casting a shadow (offset in the painter's coordinates, blur in points).
void fillPathWithShadow(QPainter& p, const QPainterPath& path, const QColor& fill, const QPointF& offset,
                        qreal blur, const QColor& shadowColor);
// Draws text with attributes inside rect of an unflipped painter.
void drawAttributedText(QPainter& p, const QRectF& rect, const QString& text, const TextAttributes& attrs);

// A grey level as an opaque colour.
inline QColor greyColor(qreal level, qreal alpha = 1.0)
{
    return QColor::fromRgbF(float(level), float(level), float(level), float(alpha));
}

} // namespace ferrow
