#include "engine/QBExifImage.h"
#include "platform/PathBytes.h"

#include <QDate>
#include <QFile>
#include <QImageReader>
#include <QRegularExpression>
#include <QTime>

#include <exiv2/exiv2.hpp>

#include <cmath>
#include <mutex>
#include <string>

#include <unistd.h>

namespace ferrow {
namespace {

// Exiv2 keeps process-wide state of its own: the XMP toolkit must be set up
// once before threads read images, and its log would print warnings about
// damaged files, which the reader must not do.
void prepareExiv2()
{
    static std::once_flag once;
    std::call_once(once, [] {
        Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
        Exiv2::XmpParser::initialize();
    });
}

const Exiv2::Exifdatum* find(const Exiv2::ExifData& data, const char* key)
{
    const auto it = data.findKey(Exiv2::ExifKey(key));
    if (it == data.end() || it->count() == 0)
        return nullptr;
    return &*it;
}

long integerOf(const Exiv2::ExifData& data, const char* key)
{
    const Exiv2::Exifdatum* d = find(data, key);
    if (!d)
        return 0;
    const long v = d->toLong(0);
    return d->value().ok() ? v : 0;
}

// A text value, cut at the first zero character and trimmed of white space.
QString textOf(const Exiv2::ExifData& data, const char* key)
{
    const Exiv2::Exifdatum* d = find(data, key);
    if (!d)
        return {};
    QString s = QString::fromStdString(d->toString());
    const qsizetype zero = s.indexOf(QChar(0));
    if (zero >= 0)
        s.truncate(zero);
    s = s.trimmed();
    return s.isEmpty() ? QString() : s;
}

// A pixel size: a count of 1 to 2^31 - 1; anything else (EXIF stores an
// unsigned 32-bit number) reads as unknown, 0.
std::int32_t pixelSizeOf(const Exiv2::ExifData& data, const char* key)
{
    const long v = integerOf(data, key);
    return v >= 1 && v <= INT32_MAX ? static_cast<std::int32_t>(v) : 0;
}

// Degrees from the three rationals degrees, minutes, seconds; 0 when the
// value is missing or unreadable (a zero denominator, say) or lies beyond
// maxDegrees (90 for a latitude, 180 for a longitude).
double degreesOf(const Exiv2::ExifData& data, const char* key, double maxDegrees)
{
    const Exiv2::Exifdatum* d = find(data, key);
    if (!d)
        return 0.0;
    double total = 0.0;
    const double scale[3] = {1.0, 60.0, 3600.0};
    const long n = std::min<long>(d->count(), 3);
    for (long i = 0; i < n; ++i) {
        const Exiv2::Rational r = d->toRational(i);
        if (r.second == 0)
            return 0.0;
        total += double(r.first) / double(r.second) / scale[i];
    }
    total = std::fabs(total);
    return std::isfinite(total) && total <= maxDegrees ? total : 0.0;
}

// Closes a descriptor at the end of its scope.
struct OpenDescriptor {
    explicit OpenDescriptor(int fd) : fd(fd) {}
    ~OpenDescriptor() { ::close(fd); }
    OpenDescriptor(const OpenDescriptor&) = delete;
    OpenDescriptor& operator=(const OpenDescriptor&) = delete;
    int fd;
};

bool hasGroup(const Exiv2::ExifData& data, const char* group)
{
    for (const auto& d : data)
        if (d.groupName() == group)
            return true;
    return false;
}

} // namespace

QBExifImage& QBExifImage::sharedControl()
{
    static QBExifImage* const shared = new QBExifImage();
    return *shared;
}

std::unique_ptr<ExifTagData> QBExifImage::initializeInfoStruct()
{
    return std::make_unique<ExifTagData>();
}

void QBExifImage::checkInformationsValidity(std::unique_ptr<ExifTagData>& info)
{
    if (!info)
        return;
    const ExifTagData& e = *info;
    if (e.dateTaken == 0 && e.latitude == 0.0 && e.longitude == 0.0 && e.latitudeRef.isNull()
        && e.longitudeRef.isNull() && e.width == 0 && e.height == 0 && e.camera.isNull())
        info.reset();
}

std::int64_t QBExifImage::classicSecondsFromExifDate(const QString& text)
{
    // The date part uses ":" (or "/") between year, month and day; the time
    // is optional. The text is a wall-clock time of the user's zone, which is
    // what classic seconds count, so no zone arithmetic is needed.
    static const QRegularExpression form(QStringLiteral(
        "^\\s*(\\d{4})[:/](\\d{1,2})[:/](\\d{1,2})(?:[ T]+(\\d{1,2}):(\\d{1,2})(?::(\\d{1,2}))?)?"));
    const QRegularExpressionMatch m = form.match(text);
    if (!m.hasMatch())
        return 0;
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    const QTime time = m.captured(4).isEmpty()
        ? QTime(0, 0)
        : QTime(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).isEmpty() ? 0 : m.captured(6).toInt());
    if (!date.isValid() || !time.isValid())
        return 0;
    const std::int64_t seconds = QDate(1904, 1, 1).daysTo(date) * 86400 + time.msecsSinceStartOfDay() / 1000;
    return seconds > 0 ? seconds : 0;
}

std::unique_ptr<ExifTagData> QBExifImage::exifInfoWithFSRef(const FileRef& ref, int options) const
{
    if (ref.path.isEmpty())
        return nullptr;
    prepareExiv2();

    auto info = initializeInfoStruct();
    Exiv2::ExifData exif;
    bool readable = false;
    try {
        // Exiv2 is handed the regular file already opened here (through
        // the name of its descriptor), never the item's own name: its own
        // open of a named pipe would wait for a writer for good.
        const int fd = openRegularFile(ref.path);
        if (fd < 0)
            return nullptr;
        const OpenDescriptor opened(fd);
        Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open("/proc/self/fd/" + std::to_string(fd));
        if (image.get()) {
            image->readMetadata();
            exif = image->exifData();
            info->width = image->pixelWidth();
            info->height = image->pixelHeight();
            readable = true;
        }
    } catch (...) {
        readable = false;
    }
    if (info->width <= 0 || info->height <= 0) {
        // Formats whose pixel size Exiv2 does not give: read it from the
        // image header (no pixels are decoded).
        QFile file;
        QImageReader reader;
        if (openForReading(file, ref.path))
            reader.setDevice(&file);
        const QSize size = reader.size();
        if (size.isValid()) {
            info->width = size.width();
            info->height = size.height();
            readable = true;
        } else if (!readable) {
            return nullptr;
        }
    }
    if (info->width < 0 || info->height < 0)
        info->width = info->height = 0;

    info->orientation = static_cast<std::int32_t>(integerOf(exif, "Exif.Image.Orientation"));

    if (hasGroup(exif, "Photo")) {
        const long sub = QString::fromStdString(find(exif, "Exif.Photo.SubSecTimeOriginal")
                                                    ? find(exif, "Exif.Photo.SubSecTimeOriginal")->toString()
                                                    : std::string())
                             .trimmed()
                             .toLong();
        info->subSecond = sub >= 1 && sub <= INT16_MAX ? static_cast<std::int16_t>(sub) : 0;
        const QString taken = textOf(exif, "Exif.Photo.DateTimeOriginal");
        if (!taken.isEmpty())
            info->dateTaken = classicSecondsFromExifDate(taken);
        if (info->height == 0)
            info->height = pixelSizeOf(exif, "Exif.Photo.PixelYDimension");
        if (info->width == 0)
            info->width = pixelSizeOf(exif, "Exif.Photo.PixelXDimension");
    }

    if (hasGroup(exif, "Image")) {
        const QString make = textOf(exif, "Exif.Image.Make");
        const QString model = textOf(exif, "Exif.Image.Model");
        switch (options) {
        case 0:
            if (!make.isEmpty() && !model.isEmpty())
                info->camera = QStringLiteral("%1, %2").arg(make, model);
            else if (!model.isEmpty())
                info->camera = model;
            else if (!make.isEmpty())
                info->camera = make;
            break;
        case 1:
            info->camera = model;
            break;
        case 2:
            info->camera = make;
            break;
        default:
            break;
        }
    }

    if (info->orientation < 1 || info->orientation > 8)
        info->orientation = 1;
    if (info->orientation >= 5 && info->width > info->height)
        std::swap(info->width, info->height);

    if (hasGroup(exif, "GPSInfo")) {
        info->latitude = degreesOf(exif, "Exif.GPSInfo.GPSLatitude", 90.0);
        info->latitudeRef = textOf(exif, "Exif.GPSInfo.GPSLatitudeRef");
        info->longitude = degreesOf(exif, "Exif.GPSInfo.GPSLongitude", 180.0);
        info->longitudeRef = textOf(exif, "Exif.GPSInfo.GPSLongitudeRef");
    }

    checkInformationsValidity(info);
    return info;
}

} // namespace ferrow
