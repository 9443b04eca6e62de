/*
 * Decodes a simple TIFF held in memory into a QImage. readBaselineTiff reads the first directory
 * through Reader, gathers the few tags it needs, refuses layouts it cannot handle, joins the
 * strips into one block of samples and converts that row by row. Reader's number functions do not
 * check bounds, so each offset taken from the file passes ok() before it is followed. Any failure
 * ends in a null image, not a partial one.
 */
#include "engine/BaselineTiff.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace ferrow {

namespace {

// Keeps a pointer into the byte array, which must outlive it. big_ has to be set before the first
// number is read.
class Reader {
public:
    explicit Reader(const QByteArray& b) : d_(reinterpret_cast<const uint8_t*>(b.constData())), n_(size_t(b.size())) {}
    // Subtracts instead of adding, so a huge len cannot wrap round and pass: in a file of 100
    // bytes, at 90 allows a len of at most 10.
    bool ok(size_t at, size_t len) const { return at <= n_ && len <= n_ - at; }
    uint16_t u16(size_t at) const
    {
        return big_ ? uint16_t(d_[at] << 8 | d_[at + 1]) : uint16_t(d_[at + 1] << 8 | d_[at]);
    }
    uint32_t u32(size_t at) const
    {
        return big_ ? (uint32_t(d_[at]) << 24 | uint32_t(d_[at + 1]) << 16 | uint32_t(d_[at + 2]) << 8 | d_[at + 3])
                    : (uint32_t(d_[at + 3]) << 24 | uint32_t(d_[at + 2]) << 16 | uint32_t(d_[at + 1]) << 8 | d_[at]);
    }
    const uint8_t* data() const { return d_; }
    size_t size() const { return n_; }
    bool big_ = false;

private:
    const uint8_t* d_;
    size_t n_;
};

// The values of one directory entry (SHORT or LONG), checked against the file.
bool entryValues(const Reader& r, size_t entry, std::vector<uint32_t>& out)
{
    const uint16_t type = r.u16(entry + 2);
    const uint32_t count = r.u32(entry + 4);
    const size_t width = type == 3 ? 2 : type == 4 ? 4 : 0;
    if (!width || count == 0 || count > (1u << 24))
        return false;
    // Values that fit in 4 bytes stand in the entry itself, others at the offset it holds: two
    // SHORTs are inline, while three, as for the bits of RGB, take 6 bytes and lie elsewhere.
    // Success means at least one value, so callers may use v[0].
    size_t at = entry + 8;
    if (size_t(count) * width > 4) {
        at = r.u32(entry + 8);
        if (!r.ok(at, size_t(count) * width))
            return false;
    }
    out.clear();
    out.reserve(count);
    for (uint32_t i = 0; i < count; ++i)
        out.push_back(width == 2 ? r.u16(at + i * 2) : r.u32(at + i * 4));
    return true;
}

// A count c from 0 to 127 copies the next c + 1 bytes, a negative one repeats the next byte 1 - c
// times, and -128 does nothing. FE AA 01 10 20 gives AA AA AA 10 20. The last run may go past
// want, so the caller cuts the result.
bool unpackBits(const uint8_t* src, size_t srcLen, std::vector<uint8_t>& out, size_t want)
{
    size_t i = 0;
    while (i < srcLen && out.size() < want) {
        const int8_t c = int8_t(src[i++]);
        if (c >= 0) {
            const size_t run = size_t(c) + 1;
            if (i + run > srcLen)
                return false;
            out.insert(out.end(), src + i, src + i + run);
            i += run;
        } else if (c != -128) {
            const size_t run = size_t(1 - c);
            if (i >= srcLen)
                return false;
            out.insert(out.end(), run, src[i++]);
        }
    }
    return out.size() >= want;
}

} // namespace

bool looksLikeTiff(const QByteArray& head)
{
    // The length is given because the zero byte would otherwise end the text early.
    return head.startsWith(QByteArray("II*\0", 4)) || head.startsWith(QByteArray("MM\0*", 4));
}

QImage readBaselineTiff(const QByteArray& file)
{
    if (!looksLikeTiff(file) || file.size() < 8)
        return {};
    Reader r(file);
    r.big_ = file.at(0) == 'M';
    const size_t ifd = r.u32(4);
    if (!r.ok(ifd, 2))
        return {};
    const uint16_t entries = r.u16(ifd);
    if (!r.ok(ifd + 2, size_t(entries) * 12))
        return {};

    // Values for absent tags. One bit per sample means that a file without tag 258 is refused
    // below, and the largest rowsPerStrip means a single strip for the whole image.
    uint32_t width = 0, height = 0, compression = 1, photometric = 2, spp = 1, rowsPerStrip = 0xFFFFFFFF;
    uint32_t planar = 1, extra = 0;
    std::vector<uint32_t> bits{1}, offsets, counts, v;
    for (uint16_t e = 0; e < entries; ++e) {
        const size_t at = ifd + 2 + size_t(e) * 12;
        const uint16_t tag = r.u16(at);
        if (!entryValues(r, at, v))
            continue;
        switch (tag) {
        case 256: width = v[0]; break;
        case 257: height = v[0]; break;
        case 258: bits = v; break;
        case 259: compression = v[0]; break;
        case 262: photometric = v[0]; break;
        case 273: offsets = v; break;
        case 277: spp = v[0]; break;
        case 278: rowsPerStrip = v[0]; break;
        case 279: counts = v; break;
        case 284: planar = v[0]; break;
        case 338: extra = v[0]; break;
        default: break;
        }
    }
    if (width == 0 || height == 0 || width > 65535 || height > 65535 || planar != 1)
        return {};
    for (uint32_t b : bits)
        if (b != 8)
            return {};
    const bool grey = photometric <= 1 && spp == 1;
    const bool rgb = photometric == 2 && (spp == 3 || spp == 4);
    if (!grey && !rgb)
        return {};
    if (compression != 1 && compression != 32773)
        return {};
    if (offsets.empty() || offsets.size() != counts.size())
        return {};
    // Clamping keeps the strip size computed below within the size of the image.
    if (rowsPerStrip == 0 || rowsPerStrip > height)
        rowsPerStrip = height;

    const size_t rowBytes = size_t(width) * spp;
    const size_t total = rowBytes * height;
    // No more pixels than Qt's own readers would allocate (256 MiB), and no
    // more than the strips can hold (PackBits expands at most 128 times).
    if (total > (size_t(256) << 20))
        return {};
    // Adding up the declared strips before reserving memory turns away a tiny file that claims a
    // large image. A 10000 x 10000 RGB image, at 300,000,000 bytes, already fails the limit above.
    size_t stripBytes = 0;
    for (uint32_t c : counts)
        stripBytes += c;
    if ((compression == 1 && stripBytes < total) || (compression != 1 && stripBytes * 128 < total))
        return {};
    std::vector<uint8_t> pixels;
    pixels.reserve(total);
    for (size_t s = 0; s < offsets.size() && pixels.size() < total; ++s) {
        if (!r.ok(offsets[s], counts[s]))
            return {};
        const uint8_t* src = r.data() + offsets[s];
        // The last strip may be shorter: 100 rows in strips of 32 leave 4 rows for the fourth.
        const size_t want = std::min(total - pixels.size(), rowBytes * rowsPerStrip);
        if (compression == 1) {
            if (counts[s] < want)
                return {};
            pixels.insert(pixels.end(), src, src + want);
        } else {
            std::vector<uint8_t> strip;
            if (!unpackBits(src, counts[s], strip, want))
                return {};
            pixels.insert(pixels.end(), strip.begin(), strip.begin() + want);
        }
    }
    if (pixels.size() < total)
        return {};

    QImage::Format format = QImage::Format_RGB32;
    if (grey)
        format = QImage::Format_Grayscale8;
    else if (spp == 4)
        format = extra == 1 ? QImage::Format_ARGB32_Premultiplied : QImage::Format_ARGB32;
    QImage img(int(width), int(height), format);
    if (img.isNull())
        return {};
    for (uint32_t y = 0; y < height; ++y) {
        const uint8_t* row = pixels.data() + y * rowBytes;
        // Rows are written through scanLine because QImage pads them to 4 bytes: a grey row 5 wide
        // takes 8.
        uchar* line = img.scanLine(int(y));
        if (grey) {
            for (uint32_t x = 0; x < width; ++x)
                line[x] = photometric == 0 ? uint8_t(255 - row[x]) : row[x];
            continue;
        }
        auto* out = reinterpret_cast<QRgb*>(line);
        for (uint32_t x = 0; x < width; ++x) {
            const uint8_t* p = row + size_t(x) * spp;
            out[x] = qRgba(p[0], p[1], p[2], spp == 4 ? p[3] : 255);
        }
    }
    return img;
}

} // namespace ferrow
