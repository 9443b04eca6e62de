/*
 * Builds in memory the pictures the content tests compare. Pixels come from a formula, so one size
 * and seed give the same picture on every run. The TIFF writer computes its offsets first and then
 * writes header, directory, bit counts and strip in that order, so a change to one write must be
 * carried into the offsets. Plain or packed, in either byte order, the strip holds the same
 * pixels.
 */
#include "ContentFixtures.h"

#include <QBuffer>

#include <vector>

namespace ferrow::test::content {

QImage samplePicture(int width, int height, int seed)
{
    QImage img(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            img.setPixel(x, y, qRgb((x * 37 + seed) & 0xFF, (y * 59 + seed * 3) & 0xFF, (x * y * 11 + 7) & 0xFF));
    return img;
}

QByteArray pngOf(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

namespace {

struct Writer {
    bool big;
    QByteArray out;
    void u16(quint16 v)
    {
        if (big) {
            out.append(char(v >> 8));
            out.append(char(v & 0xFF));
        } else {
            out.append(char(v & 0xFF));
            out.append(char(v >> 8));
        }
    }
    void u32(quint32 v)
    {
        if (big) {
            u16(quint16(v >> 16));
            u16(quint16(v & 0xFFFF));
        } else {
            u16(quint16(v & 0xFFFF));
            u16(quint16(v >> 16));
        }
    }
    void entry(quint16 tag, quint16 type, quint32 count, quint32 value)
    {
        u16(tag);
        u16(type);
        u32(count);
        // A single SHORT fills the first two bytes of the four-byte value field: a big-endian 3 is
        // 00 03 00 00, where u32 would write 00 00 00 03. Three SHORTs do not fit, so tag 258
        // passes an offset instead.
        if (type == 3 && count == 1) {
            u16(quint16(value));
            u16(0);
        } else {
            u32(value);
        }
    }
};

} // namespace

QByteArray tiffOf(const QImage& image, bool packBits, bool bigEndian)
{
    QByteArray pixels;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            pixels.append(char(qRed(p)));
            pixels.append(char(qGreen(p)));
            pixels.append(char(qBlue(p)));
        }
    QByteArray strip;
    if (packBits) {
        // Literal runs of at most 128 bytes: a valid PackBits stream that
        // differs from the plain bytes.
        for (qsizetype i = 0; i < pixels.size(); i += 128) {
            const qsizetype n = std::min<qsizetype>(128, pixels.size() - i);
            // The header byte is the run length less one: 3600 pixel bytes give 28 runs with
            // header 127 and one of 16 bytes with header 15.
            strip.append(char(n - 1));
            strip.append(pixels.mid(i, n));
        }
    } else {
        strip = pixels;
    }

    // Must equal the number of entry calls below, which go in ascending tag order. Nine make the
    // directory 2 + 108 + 4 = 114 bytes, so the bit counts start at 122 and the strip at 128.
    const quint16 entries = 9;
    const quint32 ifdAt = 8;
    const quint32 ifdSize = 2 + entries * 12 + 4;
    const quint32 bitsAt = ifdAt + ifdSize;
    const quint32 stripAt = bitsAt + 6;
    Writer w{bigEndian, {}};
    w.out.append(bigEndian ? QByteArray("MM\0*", 4) : QByteArray("II*\0", 4));
    w.u32(ifdAt);
    w.u16(entries);
    w.entry(256, 3, 1, quint32(image.width()));
    w.entry(257, 3, 1, quint32(image.height()));
    w.entry(258, 3, 3, bitsAt);
    w.entry(259, 3, 1, packBits ? 32773 : 1);
    w.entry(262, 3, 1, 2);
    w.entry(273, 4, 1, stripAt);
    w.entry(277, 3, 1, 3);
    w.entry(278, 3, 1, quint32(image.height()));
    w.entry(279, 4, 1, quint32(strip.size()));
    w.u32(0);
    w.u16(8);
    w.u16(8);
    w.u16(8);
    w.out.append(strip);
    return w.out;
}

} // namespace ferrow::test::content
