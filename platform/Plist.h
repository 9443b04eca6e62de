#pragma once
// Property lists: XML and binary plist files to and from QVariant.
//
// Mapping: dict <-> QVariantMap, array <-> QVariantList, string <-> QString,
// boolean <-> bool, integer <-> qint64, real <-> double, date <-> QDateTime,
// data <-> QByteArray. Every file is written atomically (temporary file in the
// same folder, then rename).
#include <QByteArray>
#include <QString>
#include <QVariant>

namespace ferrow::plist {

enum class Format { Xml, Binary };

// Limits of every read. A list nested deeper, expanding to more values (a
// value referred to from several places in a binary list counts at each
// place), or a file larger than these is refused with a message; nothing
// beyond them is ever built.
constexpr int kMaxDepth = 512;
constexpr qint64 kMaxValues = 8'000'000;
constexpr qint64 kMaxFileSize = qint64(512) << 20;

// Strings: a NUL character cannot be written in XML and libplist cannot store
// one, so a string or key holding one makes a list malformed on reading (both
// formats) and cannot be written.

// Parses XML or binary plist bytes. On failure answers an invalid QVariant and
// puts a message in *error.
QVariant fromData(const QByteArray& bytes, QString* error = nullptr);

// Serialises a value; answers an empty array and sets *error when the value
// holds something a property list cannot carry.
QByteArray toData(const QVariant& value, Format format = Format::Xml, QString* error = nullptr);

// Reads a plist file. A missing, unreadable or malformed file, or anything
// that is not a regular file (a FIFO, a device), answers an invalid QVariant
// with a message naming the file. A UTF-8 byte-order mark before the XML is
// accepted.
QVariant readFile(const QString& path, QString* error = nullptr);

// Reads a plist file whose top level must be a dictionary. Anything else
// answers an empty map, sets *ok to false and explains in *error.
QVariantMap readDictionary(const QString& path, bool* ok = nullptr, QString* error = nullptr);

// Reads a whole regular file of at most `limit` bytes without waiting on a
// FIFO or reading a device. On failure answers an empty array and a message
// naming the file in *error; on success clears *error.
QByteArray readRegularFile(const QString& path, QString* error, qint64 limit = kMaxFileSize);

// Writes a plist file atomically.
bool writeFile(const QString& path, const QVariant& value, Format format = Format::Xml,
               QString* error = nullptr);

// Converts a value so that only plist-compatible types remain (QStringList to a
// list, int/uint to qint64 and so on). Used before comparing values.
QVariant normalized(const QVariant& value);

} // namespace ferrow::plist
