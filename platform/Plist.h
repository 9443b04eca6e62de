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
// A binary list may also build at most kMaxExpansion times its own size in
// strings, data and values (at least kMinBuiltBytesLimit, at most
// kMaxBuiltBytes), a shared value counted at every place it is used. The
// writers never share a value longer than a few bytes, so what they write is
// always within this.
constexpr qint64 kMaxExpansion = 64;
constexpr qint64 kMinBuiltBytesLimit = qint64(1) << 20;
constexpr qint64 kMaxBuiltBytes = qint64(512) << 20;

// Strings: a string or key holding a NUL character makes a list malformed on
// reading (both formats) and cannot be written. Every other string is written
// so that it reads back as it was: in XML, a CR as "&#13;" and each UTF-16
// unit XML cannot carry as text (other control characters, U+FFFE, U+FFFF,
// an unpaired surrogate such as a kept byte of a name that is not UTF-8) as
// the instruction <?char XXXX?> with its code in hexadecimal; in binary lists
// as UTF-16.
//
// Dates: the years 1 to 9999 (UTC) in both formats, with milliseconds; the
// readers refuse other dates, so every date read can be written again.
//
// XML lists: a document type that declares entities, a duplicate key in a
// dictionary and text inside <true/> or <false/> are refused.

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
