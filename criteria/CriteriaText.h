#pragma once
// Reading numbers out of typed texts the way the criteria fields need it:
// leading blanks skipped, an optional sign, then the digits up to the first
// other character ("12 kb" reads 12, "abc" reads 0).
#include <QString>

namespace ferrow::criteria {

qint64 integerValue(const QString& text);
double doubleValue(const QString& text);
// Fills the "%@" (and "%1", "%2" ...) placeholders of a format in one pass,
// so that an argument holding a placeholder is shown as it stands.
QString formatWith(const QString& format, const QStringList& args);
// Bytes of a typed amount in a size unit: amount x D for unit 1, amount x D x D
// for any other unit (D = SizeDivider()).
quint64 sizeInBytes(qint64 amount, int unit);
// Degrees, minutes and seconds typed in three texts as one value in seconds of
// arc, so that ranges compare whole values.
double arcSecondsOf(const QString& degrees, const QString& minutes, const QString& seconds);

} // namespace ferrow::criteria
