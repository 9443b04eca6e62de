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

// Parses XML or binary plist bytes. On failure answers an invalid QVariant and
// puts a message in *error.
QVariant fromData(const QByteArray& bytes, QString* error = nullptr);

// Serialises a value; answers an empty array and sets *error when the value
// holds something a property list cannot carry.
QByteArray toData(const QVariant& value, Format format = Format::Xml, QString* error = nullptr);

// Reads a plist file. A missing, unreadable or malformed file answers an
// invalid QVariant with a message naming the file.
QVariant readFile(const QString& path, QString* error = nullptr);

// Reads a plist file whose top level must be a dictionary. Anything else
// answers an empty map, sets *ok to false and explains in *error.
QVariantMap readDictionary(const QString& path, bool* ok = nullptr, QString* error = nullptr);

// Writes a plist file atomically.
bool writeFile(const QString& path, const QVariant& value, Format format = Format::Xml,
               QString* error = nullptr);

// Converts a value so that only plist-compatible types remain (QStringList to a
// list, int/uint to qint64 and so on). Used before comparing values.
QVariant normalized(const QVariant& value);

} // namespace ferrow::plist
