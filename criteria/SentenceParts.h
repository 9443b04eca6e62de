#pragma once
// Pieces that the criteria sentences of the search window and of smart
// baskets build alike.
#include <QString>
#include <QStringList>

namespace ferrow::criteria {

// How a date or a date range typed in two fields reads.
enum class DateRangeCheck { FirstNotADate, SecondNotADate, NotOrdered, Fine };

// Validates and rewrites `first` (short form for a range, long form
// otherwise) and, for a range, `second` (short form) and their order.
DateRangeCheck checkDateRange(QString* first, QString* second, bool range);

// A typed list of types or extensions without its blank-and-line-feed pairs,
// validated and rewritten in place; `count` receives the number of items.
bool normaliseTypeList(QString* list, bool kindOfType, qint32* count);

// Degrees, minutes and seconds with their unit labels, then the reference
// (north, east ...): "12° 30' 5\" N".
QString anglesText(const QString& degrees, const QString& minutes, const QString& seconds,
                   const QStringList& units, const QString& reference);

// " - label 1° 2' 3\"": the tolerance of a location criterion.
QString toleranceText(const QString& label, const QString& degrees, const QString& minutes, const QString& seconds,
                      const QStringList& units);

} // namespace ferrow::criteria
