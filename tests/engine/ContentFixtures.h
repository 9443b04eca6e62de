#pragma once
// Fixtures of the content tests: pictures written in two encodings.
#include <QByteArray>
#include <QImage>
#include <QString>

namespace ferrow::test::content {

// A small RGB picture with a different colour in every pixel.
QImage samplePicture(int width = 7, int height = 5, int seed = 0);
// The picture as an 8-bit RGB baseline TIFF, uncompressed or PackBits.
QByteArray tiffOf(const QImage& image, bool packBits = false, bool bigEndian = false);
// The picture as PNG.
QByteArray pngOf(const QImage& image);

} // namespace ferrow::test::content
