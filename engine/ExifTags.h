#pragma once
// The photo facts the EXIF reader takes from an image file. A plain record:
// strings are null when not read, numbers zero.
#include <QString>

#include <cstdint>

namespace ferrow {

struct ExifTagData {
    double latitude = 0.0;        // degrees, always positive; hemisphere in latitudeRef
    double longitude = 0.0;       // degrees, always positive; hemisphere in longitudeRef
    std::int64_t dateTaken = 0;   // classic seconds (since 1904-01-01, local time); 0 when not read
    QString latitudeRef;          // "N" or "S" as stored in the image
    QString longitudeRef;         // "E" or "W" as stored in the image
    QString camera;
    std::int32_t width = 0;       // pixels; the smaller side for a picture turned a quarter
    std::int32_t height = 0;
    std::int32_t orientation = 0; // EXIF orientation 1 to 8
    std::int16_t subSecond = 0;

    // The position with the hemisphere applied: south and west are negative.
    double signedLatitude() const
    {
        return latitudeRef.compare(QLatin1String("S"), Qt::CaseInsensitive) == 0 ? -latitude : latitude;
    }
    double signedLongitude() const
    {
        return longitudeRef.compare(QLatin1String("W"), Qt::CaseInsensitive) == 0 ? -longitude : longitude;
    }
};

} // namespace ferrow
