// Draws the basket icons of the basket column into a folder (the images in
// resources/images are made with it):
//   bench_basket_icons DIR
// Each icon comes as NAME.png (32 points) and NAME_16.png (16 points).
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QTextStream>

namespace {

// Paints a set of basket pictures and saves each as two PNG files, one per size. main holds a
// table of names and looks and calls drawBasket twice for each row; drawBasket keeps nothing
// between calls, so rows can be added or reordered freely. One painter builds the picture from
// back to front (contents, handle, body, rim, mark), so the order of the steps decides what covers
// what.
enum class Kind { Plain, Smart, Manual, Search };

QImage drawBasket(int side, Kind kind, bool full, bool disabled)
{
    const int scale = 4;   // drawn large, scaled down smoothly
    const int s = side * scale;
    QImage img(s, s, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // Every coordinate and pen width below is on a 32 by 32 grid, whatever the side: side 16 gives
    // s = 64 and a factor of 2, side 32 gives s = 128 and a factor of 4.
    p.scale(s / 32.0, s / 32.0);
    QColor body = kind == Kind::Smart    ? QColor(86, 132, 196)
                  : kind == Kind::Manual ? QColor(178, 120, 64)
                  : kind == Kind::Search ? QColor(96, 160, 110)
                                         : QColor(196, 150, 82);
    QColor rim = body.darker(150);
    // Grey replaces both colours of the kind, but the white mark further down depends on kind
    // alone and is still drawn.
    if (disabled) {
        body = QColor(180, 180, 180);
        rim = QColor(130, 130, 130);
    }
    // Contents sticking out of a full basket.
    if (full) {
        p.setPen(QPen(QColor(90, 90, 90), 0.6));
        p.setBrush(QColor(250, 250, 250));
        // The shift and the turn are undone after each sheet, so the second one starts from the
        // plain grid again.
        p.save();
        p.translate(11, 6);
        p.rotate(-12);
        p.drawRect(QRectF(0, 0, 9, 11));
        p.restore();
        p.setBrush(QColor(230, 236, 246));
        p.save();
        p.translate(16, 5);
        p.rotate(10);
        p.drawRect(QRectF(0, 0, 9, 11));
        p.restore();
    }
    // Handle.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(rim, 2.0));
    // Qt counts arc angles in sixteenths of a degree, so this is the upper half of the ellipse;
    // its ends lie at y = 13, the top edge of the body.
    p.drawArc(QRectF(8, 3, 16, 20), 0, 180 * 16);
    // Body: a trapezoid with a weave.
    QPainterPath b;
    b.moveTo(3, 13);
    b.lineTo(29, 13);
    b.lineTo(25.5, 29);
    b.lineTo(6.5, 29);
    b.closeSubpath();
    QLinearGradient g(0, 13, 0, 29);
    g.setColorAt(0, body.lighter(118));
    g.setColorAt(1, body.darker(112));
    p.setPen(QPen(rim, 1.0));
    p.setBrush(g);
    p.drawPath(b);
    // The weave lines run past the slanted sides, so the body's outline cuts them off.
    p.setClipPath(b);
    p.setPen(QPen(rim.lighter(115), 0.8));
    for (qreal y = 17; y < 29; y += 4)
        p.drawLine(QPointF(0, y), QPointF(32, y));
    // Gives x = 7, 11.5, 16, 20.5 and 25; the first two lean right and the others left, following
    // the narrowing sides.
    for (qreal x = 7; x < 28; x += 4.5)
        p.drawLine(QPointF(x, 13), QPointF(x + (x < 16 ? 1.2 : -1.2), 29));
    // The rim reaches from x = 2 to 30 and starts above the body, so the clip would cut it.
    p.setClipping(false);
    // Rim.
    p.setPen(QPen(rim, 1.0));
    p.setBrush(body.lighter(130));
    p.drawRoundedRect(QRectF(2, 11.5, 28, 3), 1.2, 1.2);
    // The smart basket's mark: a small gear-like star.
    if (kind == Kind::Smart) {
        p.setPen(QPen(Qt::white, 1.6));
        const QPointF c(16, 22);
        // Each line crosses the centre, so four turns of 45 degrees make eight rays.
        for (int i = 0; i < 4; ++i) {
            p.save();
            p.translate(c);
            p.rotate(45 * i);
            p.drawLine(QPointF(-3.5, 0), QPointF(3.5, 0));
            p.restore();
        }
    }
    // The search basket's mark: a magnifying glass.
    if (kind == Kind::Search) {
        p.setPen(QPen(Qt::white, 1.6));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QPointF(15, 20.5), 3.6, 3.6);
        p.drawLine(QPointF(17.6, 23.1), QPointF(21, 26.5));
    }
    p.end();
    return img.scaled(side, side, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        QTextStream(stderr) << "usage: bench_basket_icons DIR\n";
        return 2;
    }
    const QString dir = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(dir);
    struct Icon {
        const char* name;
        Kind kind;
        bool full;
        bool disabled;
    };
    const Icon icons[] = {{"Basket", Kind::Plain, true, false},
                          {"Empty_Basket", Kind::Plain, false, false},
                          {"Smart_Basket", Kind::Smart, true, false},
                          {"Empty_Smart_Basket", Kind::Smart, false, false},
                          {"Empty_Smart_Basket_Disabled", Kind::Smart, false, true},
                          {"Manual_Basket", Kind::Manual, true, false},
                          {"Empty_Manual_Basket", Kind::Manual, false, false},
                          {"Search_Basket", Kind::Search, true, false},
                          {"Empty_Search_Basket", Kind::Search, false, false}};
    for (const Icon& i : icons) {
        const QString name = QString::fromLatin1(i.name);
        drawBasket(32, i.kind, i.full, i.disabled).save(dir + "/" + name + ".png");
        // Painted anew from the shapes at this size, not shrunk from the 32 point picture.
        drawBasket(16, i.kind, i.full, i.disabled).save(dir + "/" + name + "_16.png");
    }
    return 0;
}
