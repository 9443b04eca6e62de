#pragma once
// The two bounded property-list readers behind plist::fromData.
//
// Both build the QVariant directly, without recursion: nesting is kept on an
// explicit stack, so no input can exhaust the thread's stack, and the limits
// of plist::kMaxDepth and plist::kMaxValues are applied while the list is
// read. The binary reader checks the whole object table (offsets, references,
// cycles, depth and the number of values the list expands to, shared
// references counted each time they are met) before it builds anything.
#include <QByteArray>
#include <QString>
#include <QVariant>

namespace ferrow::plist::detail {

// bytes starts with "bplist00".
QVariant readBinary(const QByteArray& bytes, QString* error);

// bytes starts at the XML itself (byte-order mark and leading blanks removed).
QVariant readXml(const QByteArray& bytes, QString* error);

} // namespace ferrow::plist::detail
