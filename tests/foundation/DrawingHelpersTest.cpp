/*
 * Checks the colour, path, shading, texture and text attribute helpers by their results: pixels
 * read back from small images, points inside or outside a path, and returned numbers. The shading
 * tests turn the painter over so that y grows upwards, while pixel rows still count from the top;
 * a height y therefore has to be converted to a row before it is read. Images start in magenta,
 * which marks places that were not painted. Each test builds its own images and painters, so the
 * tests need no particular order.
 */
#include "foundation/DrawingHelpers.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

using namespace ferrow;

namespace {

// Magenta has full red, so an unpainted pixel reads as level 1.0 and cannot pass for one of the
// greys expected below.
QImage blank(int w, int h, QColor c = Qt::magenta)
{
    QImage img(w, h, QImage::Format_ARGB32);
    img.fill(c);
    return img;
}

// The grey level of a pixel (red channel) as 0..1.
double level(const QImage& img, int x, int y)
{
    // One channel is enough because the shadings under test are grey.
    return QColor(img.pixel(x, y)).redF();
}

} // namespace

TEST(DrawingHelpers, LocationColoursFollowTheWindowState)
{
    struct Case {
        bool active;
        bool fore;
        float expected[4];
    } cases[] = {
        {true, true, {0.871f, 0.8906f, 0.914f, 1.0f}},
        {false, true, {0.9137f, 0.9137f, 0.9137f, 1.0f}},
        {true, false, {0.5345f, 0.5734f, 0.6125f, 0.5f}},
        {false, false, {0.25f, 0.25f, 0.25f, 0.1f}},
    };
    // Each colour is available in two forms, as four floats and as a QColor, and both have to
    // agree with the table.
    for (const Case& c : cases) {
        float got[4];
        if (c.fore)
            locationForegroundColor(got, c.active);
        else
            locationBackgroundColor(got, c.active);
        for (int i = 0; i < 4; ++i)
            EXPECT_FLOAT_EQ(got[i], c.expected[i]) << "active " << c.active << " fore " << c.fore << " #" << i;
        const QColor q = c.fore ? locationForegroundColor(c.active) : locationBackgroundColor(c.active);
        // QColor stores its parts as 16-bit integers, so alpha is compared with a tolerance.
        EXPECT_NEAR(q.alphaF(), c.expected[3], 1e-3);
    }
}

TEST(DrawingHelpers, SquarePathWithoutRoundedCornersIsThePlainRectangle)
{
    // With no corner chosen the radius must have no effect, even 100, which is larger than the
    // rectangle.
    for (qreal radius : {0.0, 8.0, 100.0}) {
        QPainterPath path;
        EXPECT_EQ(CreateSquarePathAndAddInContext(path, 50, 60, 40, 20, false, false, false, false, radius), 1);
        QPainterPath rect;
        rect.addRect(QRectF(0, 0, 40, 20));
        // x and y are not used: the outline starts at the origin.
        EXPECT_EQ(path.boundingRect(), QRectF(0, 0, 40, 20));
        // Equal polygons also mean the same starting point and direction, unlike the rounded
        // outline in the next test, which begins at (40, 10).
        EXPECT_EQ(path.toFillPolygon(), rect.toFillPolygon()) << "radius " << radius;
    }
}

TEST(DrawingHelpers, RoundedCornersCutOnlyTheChosenCorners)
{
    QPainterPath path;
    // Only the top-right corner (y = height is the top) is rounded.
    CreateSquarePathAndAddInContext(path, 0, 0, 40, 20, false, true, false, false, 8);
    EXPECT_EQ(path.boundingRect(), QRectF(0, 0, 40, 20));
    EXPECT_EQ(path.elementAt(0).x, 40);
    EXPECT_EQ(path.elementAt(0).y, 10);   // starts in the middle of the right side
    // A round corner of radius 8 has its centre at (32, 12). This point is about 10.6 away from
    // it, so it lies outside, while the bounding rectangle stays whole.
    EXPECT_FALSE(path.contains(QPointF(39.5, 19.5)));   // the rounded corner
    EXPECT_TRUE(path.contains(QPointF(0.5, 19.5)));     // square corners stay
    EXPECT_TRUE(path.contains(QPointF(0.5, 0.5)));
    EXPECT_TRUE(path.contains(QPointF(39.5, 0.5)));

    QPainterPath all;
    CreateSquarePathAndAddInContext(all, 0, 0, 40, 20, true, true, true, true, 8);
    for (QPointF corner : {QPointF(0.5, 0.5), QPointF(39.5, 0.5), QPointF(0.5, 19.5), QPointF(39.5, 19.5)})
        EXPECT_FALSE(all.contains(corner));
    EXPECT_TRUE(all.contains(QPointF(20, 10)));
}

TEST(DrawingHelpers, GradientEvaluatesStartPlusDelta)
{
    // The first three numbers are the starting colour, the next three the change added over the
    // full run, and the last is the alpha. At 0.5 red is 0.2 + 0.5 * 0.5 = 0.45.
    ShadingRecord r{0.2f, 0.4f, 0.6f, 0.5f, -0.4f, 0.2f, 0.7f};
    float out[4];
    ColorGradientEvaluate(r, 0, out);
    EXPECT_FLOAT_EQ(out[0], 0.2f);
    EXPECT_FLOAT_EQ(out[1], 0.4f);
    EXPECT_FLOAT_EQ(out[2], 0.6f);
    EXPECT_FLOAT_EQ(out[3], 0.7f);
    ColorGradientEvaluate(r, 1, out);
    EXPECT_FLOAT_EQ(out[0], 0.7f);
    EXPECT_FLOAT_EQ(out[1], 0.0f);
    EXPECT_NEAR(out[2], 0.8f, 1e-6);
    ColorGradientEvaluate(r, 0.5f, out);
    EXPECT_FLOAT_EQ(out[0], 0.45f);
}

TEST(DrawingHelpers, CentralShadingRunsFromTwoThirdsDownToTheBottomAndNotBelow)
{
    // 90 points tall; y = 0 of the shading lies 30 points above the image's
    // bottom edge, so the band below it must stay untouched.
    for (bool reversed : {false, true}) {
        QImage img = blank(20, 120);
        QPainter p(&img);
        // The flip has to come before the shift: after it, translate moves upwards, and y = 0 ends
        // up 30 rows above the bottom edge.
        flipVertically(p, 120);
        p.translate(0, 30);
        DrawColorCentralShadingForContext(p, 0, 0, 20, 90, reversed, 0.9f, 0.9f, 0.9f, 0.1f, 0.1f, 0.1f, 1.0f);
        // Painting is ended before the pixels are read.
        p.end();
        // The half in a height such as 0.5 aims at the middle of a row: 120 - 30 - 0.5 is cut to
        // row 89, the lowest of the band. Row 110, checked at the end, is 20 points below it.
        auto at = [&](qreal yUp) { return level(img, 10, int(120 - 30 - yUp)); };
        const double first = reversed ? 0.1 : 0.9;
        const double second = reversed ? 0.9 : 0.1;
        // Two thirds of 90 is 60. From there upwards the first colour stays constant, and height
        // 30 is half way to the second; reversed swaps the two.
        EXPECT_NEAR(at(60.5), first, 0.03) << "two thirds, reversed " << reversed;
        EXPECT_NEAR(at(85), first, 0.03) << "continued above";
        EXPECT_NEAR(at(0.5), second, 0.03) << "bottom";
        EXPECT_NEAR(at(30), (first + second) / 2, 0.05) << "half way";
        EXPECT_EQ(img.pixelColor(10, 110), QColor(Qt::magenta)) << "nothing below y = 0";
    }
}

TEST(DrawingHelpers, LightGrayShadingBothForms)
{
    QImage img = blank(10, 90);
    {
        // The inner scope ends the painter before the image is read, and before it is replaced for
        // the second form.
        QPainter p(&img);
        flipVertically(p, 90);
        DrawLigthGrayShadingForContext(p, 0, 0, 10, 90, false);
    }
    // Row 29 lies just above height 60, two thirds of the way up, where this form has reached its
    // light grey. The other form runs over the whole height, dark at the top.
    EXPECT_NEAR(level(img, 5, 90 - 61), 0.9, 0.02);
    EXPECT_NEAR(level(img, 5, 89), 0.692, 0.02);
    img = blank(10, 90);
    {
        QPainter p(&img);
        flipVertically(p, 90);
        DrawLigthGrayShadingForContext(p, 0, 0, 10, 90, true);
    }
    EXPECT_NEAR(level(img, 5, 0), 0.692, 0.02);   // the top
    EXPECT_NEAR(level(img, 5, 89), 0.9, 0.02);    // the bottom
}

TEST(DrawingHelpers, FieldShadingDiffersWhenInactiveAndDrawsItsLines)
{
    auto draw = [](bool active, bool rightLine) {
        QImage img = blank(40, 30);
        QPainter p(&img);
        flipVertically(p, 30);
        drawShadingForField(p, QRectF(0, 0, 40, 30), active, true, rightLine, false);
        return img;
    };
    const QImage active = draw(true, false);
    const QImage inactive = draw(false, false);
    // Row 9 is just above height 20, two thirds of 30. Row 28 is the last one above the dark
    // bottom line, so it still shows the shading; the inactive field is lighter by 0.1 at both
    // places.
    EXPECT_NEAR(level(active, 20, 30 - 21), 0.8, 0.03);
    EXPECT_NEAR(level(active, 20, 28), 0.7, 0.03);
    EXPECT_NEAR(level(inactive, 20, 30 - 21), 0.9, 0.03);
    EXPECT_NEAR(level(inactive, 20, 28), 0.8, 0.03);
    // The dark line along the bottom edge (y = 0).
    EXPECT_LT(level(active, 20, 29), 0.6);
    // The right line only with its flag.
    EXPECT_GT(level(active, 39, 15), 0.6);
    // Column 39 is the last one, and row 15 is far enough from the bottom that its line cannot be
    // mistaken for the right one.
    EXPECT_LT(level(draw(true, true), 39, 15), 0.6);
}

TEST(DrawingHelpers, MissingImagesGiveNothingAndTexturesTile)
{
    EXPECT_TRUE(createCGImageWithName(QStringLiteral("NoSuchImage.png")).isNull());
    EXPECT_TRUE(createCGImageWithName(QString()).isNull());

    QImage untouched = blank(40, 40);
    {
        QPainter p(&untouched);
        // A null texture is accepted and paints nothing, so the image must equal a fresh one.
        DrawTextureImageWithRect(p, QRectF(0, 0, 40, 40), QImage());
    }
    EXPECT_EQ(untouched, blank(40, 40));

    const QImage texture = basicTexture(false);
    ASSERT_FALSE(texture.isNull());
    EXPECT_FALSE(basicTexture(true).isNull());
    EXPECT_TRUE(basicTexture(true).hasAlphaChannel());
    // The image is larger than the area filled next, which leaves room to see both the repeat and
    // the cut edge.
    QImage tiled = blank(texture.width() * 2 + 5, texture.height() + 3);
    {
        QPainter p(&tiled);
        DrawTextureWithRect(p, QRectF(0, 0, texture.width() + 7, texture.height()), false);
    }
    EXPECT_EQ(tiled.pixel(3, 4), texture.pixel(3, 4));
    // Column width + 3 is column 3 of the second tile. The filled area ends at width + 7, so width
    // + 9 keeps its magenta.
    EXPECT_EQ(tiled.pixel(texture.width() + 3, 4), texture.pixel(3, 4));   // second tile
    EXPECT_EQ(tiled.pixelColor(texture.width() + 9, 4), QColor(Qt::magenta));   // clipped
}

TEST(DrawingHelpers, EmbossedAttributes)
{
    // The arguments are the shadow switch, the baseline offset and the grey level of the text;
    // each comes back in its own field.
    const TextAttributes with = embossedDictionaryString(true, 3, 0.2);
    EXPECT_TRUE(with.font.bold());
    EXPECT_EQ(with.font.pointSizeF(), 13);
    EXPECT_NEAR(with.foregroundColor.redF(), 0.2, 1e-3);
    EXPECT_EQ(with.baselineOffset, 3);
    EXPECT_TRUE(with.hasShadow);
    EXPECT_EQ(with.shadowOffset, QPointF(1.5, -1.5));
    EXPECT_NEAR(with.shadowColor.greenF(), 0.85, 1e-3);
    EXPECT_EQ(with.shadowBlur, 0);
    const TextAttributes without = embossedDictionaryString(false, 0, 0.8);
    EXPECT_FALSE(without.hasShadow);
    EXPECT_NEAR(without.foregroundColor.redF(), 0.8, 1e-3);
}
