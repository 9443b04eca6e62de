/*
 * Checks and formats the typed values that go into criteria sentences. The date and type checks
 * work in place on the caller's strings and leave the actual parsing to the date and file kind
 * helpers, while the two angle functions only fill a fixed pattern.
 */
#include "SentenceParts.h"

#include "CriteriaText.h"
#include "foundation/QBDateUtilities.h"
#include "foundation/QBFileKinds.h"

namespace ferrow::criteria {

// The checks stop at the first failure, so `second` may still be unchecked when the first date is
// rejected. Without a range `second` is not read at all.
DateRangeCheck checkDateRange(QString* first, QString* second, bool range)
{
    QBDateUtilities& dates = QBDateUtilities::sharedControl();
    if (!dates.isValidStringDate(first, range ? QBDateStyleShort : QBDateStyleLong))
        return DateRangeCheck::FirstNotADate;
    if (!range)
        return DateRangeCheck::Fine;
    if (!dates.isValidStringDate(second, QBDateStyleShort))
        return DateRangeCheck::SecondNotADate;
    bool ok = false;
    // A comparison that fails, leaving ok false, counts as not ordered. The call must stand before
    // ok in the expression, since it sets it.
    return dates.dateStringIsSmaller(*first, *second, &ok) && ok ? DateRangeCheck::Fine : DateRangeCheck::NotOrdered;
}

bool normaliseTypeList(QString* list, bool kindOfType, qint32* count)
{
    // Only a blank directly followed by a line feed is removed, so "txt, \npdf" becomes "txt,pdf";
    // a lone blank or line feed is left to the check below.
    list->remove(QStringLiteral(" \n"));
    return QBFileKinds::typesInStringAreRigth(list, kindOfType, count);
}

QString anglesText(const QString& degrees, const QString& minutes, const QString& seconds,
                   const QStringList& units, const QString& reference)
{
    // units.value() gives an empty string for a missing label, so a short list drops the unit
    // instead of reading out of range.
    return formatWith(QStringLiteral("%@%@ %@%@ %@%@ %@"),
                      {degrees, units.value(0), minutes, units.value(1), seconds, units.value(2), reference});
}

QString toleranceText(const QString& label, const QString& degrees, const QString& minutes, const QString& seconds,
                      const QStringList& units)
{
    return formatWith(QStringLiteral(" - %@ %@%@ %@%@ %@%@"),
                      {label, degrees, units.value(0), minutes, units.value(1), seconds, units.value(2)});
}

} // namespace ferrow::criteria
