#pragma once
// A small reader of baseline TIFF images, used when the Qt image plugins of
// the system cannot read TIFF. It reads the first image of the file: 8 bits
// per sample, chunky, uncompressed or PackBits, grey (white or black is
// zero), RGB or RGB with one extra sample. Anything else gives a null image.
//
// The pixels come out in the format Qt's own TIFF reader gives them:
// Grayscale8 for grey, RGB32 for RGB, ARGB32 (or its premultiplied form for
// associated alpha) for RGB with alpha.
#include <QByteArray>
#include <QImage>

namespace ferrow {

// Whether bytes begin like a TIFF file ("II*\0" or "MM\0*").
bool looksLikeTiff(const QByteArray& head);
QImage readBaselineTiff(const QByteArray& file);

} // namespace ferrow
