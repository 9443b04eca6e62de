#pragma once
// The two bounded property-list readers behind plist::fromData and the two
// writers behind plist::toData.
//
// Both readers build the QVariant directly, without recursion: nesting is kept on an
// explicit stack, so no input can exhaust the thread's stack, and the limits
// of plist::kMaxDepth and plist::kMaxValues are applied while the list is
// read. The binary reader checks the whole object table (offsets, references,
// cycles, depth and the number of values the list expands to, shared
// references counted each time they are met, and the bytes it would build)
// before it builds anything.
#include <QByteArray>
#include <QString>
#include <QVariant>

namespace ferrow::plist::detail {

// Dates run from 0001-01-01T00:00:00Z to 9999-12-31T23:59:59.999Z in both
// formats: the readers refuse any other and the writers write all of them.
constexpr qint64 kFirstDateMSecs = -62135596800000;
constexpr qint64 kLastDateMSecs = 253402300799999;
// 2001-01-01T00:00:00Z, from which binary lists count their dates.
constexpr qint64 kPlistEpochMSecs = 978307200000;
bool dateInRange(qint64 msecsSinceEpoch);

// bytes starts with "bplist00".
QVariant readBinary(const QByteArray& bytes, QString* error);

// bytes starts at the XML itself (byte-order mark and leading blanks removed).
QVariant readXml(const QByteArray& bytes, QString* error);

// Answer an empty array and set *error when the value cannot be written.
QByteArray writeXml(const QVariant& value, QString* error);
QByteArray writeBinary(const QVariant& value, QString* error);

} // namespace ferrow::plist::detail
