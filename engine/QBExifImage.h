#pragma once
// Reads the photo facts of an image file (date taken, pixel size with its
// orientation, camera, GPS position) through Exiv2, into an ExifTagData.
// The class holds no state, so its operations run on any thread and on
// several at once.
#include "engine/ExifTags.h"
#include "platform/FileRef.h"

#include <QString>

#include <cstdint>
#include <memory>

namespace ferrow {

class QBExifImage {
public:
    QBExifImage() = default;
    QBExifImage(const QBExifImage&) = delete;
    QBExifImage& operator=(const QBExifImage&) = delete;

    // The instance shared by every thread; it lives until the program ends.
    static QBExifImage& sharedControl();

    // The facts of an image. options picks the camera text: 0 make and model,
    // 1 model only, 2 make only, any other value none. Null when the file is
    // no readable image or holds none of the facts.
    std::unique_ptr<ExifTagData> exifInfoWithFSRef(const FileRef& ref, int options) const;

    // A new record with every field zero or null.
    static std::unique_ptr<ExifTagData> initializeInfoStruct();

    // Frees the record and sets the pointer to null when it holds nothing
    // useful (orientation and sub-second alone keep nothing).
    static void checkInformationsValidity(std::unique_ptr<ExifTagData>& info);

    // Classic seconds of an EXIF date text "YYYY:MM:DD HH:MM:SS" read in
    // local time; 0 when the text does not read as a date.
    static std::int64_t classicSecondsFromExifDate(const QString& text);
};

} // namespace ferrow
