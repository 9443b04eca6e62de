#pragma once
// Pictures painted for the image galleries and benches: a sky, a sun and
// hills, each number its own colours. Header-only: every bench/*.cpp is a
// program of its own.
#include <QColor>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPolygonF>
#include <QSize>

namespace ferrow::gallery {

inline QImage painting(int n, QSize size)
{
    QImage img(size, QImage::Format_RGB32);
    QPainter p(&img);
    QLinearGradient sky(0, 0, 0, size.height());
    sky.setColorAt(0, QColor::fromHsv((n * 47) % 360, 120, 250));
    sky.setColorAt(1, QColor::fromHsv((n * 47 + 40) % 360, 200, 120));
    p.fillRect(img.rect(), sky);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor::fromHsv((n * 83) % 360, 180, 230));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(size.width() * (0.25 + 0.1 * (n % 5)), size.height() * 0.35), size.height() * 0.18,
                  size.height() * 0.18);
    p.setBrush(QColor(30, 70 + 20 * (n % 4), 40));
    QPolygonF hills;
    hills << QPointF(0, size.height());
    for (int x = 0; x <= 8; ++x)
        hills << QPointF(size.width() * x / 8.0, size.height() * (0.6 + 0.12 * ((x * (n + 3)) % 3)));
    hills << QPointF(size.width(), size.height());
    p.drawPolygon(hills);
    return img;
}

} // namespace ferrow::gallery
