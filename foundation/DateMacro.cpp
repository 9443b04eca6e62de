#include "foundation/DateMacro.h"

#include "foundation/QBDateUtilities.h"

namespace ferrow {

std::optional<QString> DateMacro::performMacro(const QString& macro, qint64 count)
{
    return performMacro(macro, count, QDateTime::currentDateTime());
}

std::optional<QString> DateMacro::performMacro(const QString& macro, qint64 count, const QDateTime& now)
{
    if (macro != QLatin1String("days_subtract_from_today"))
        return std::nullopt;
    // count * 86,400 seconds before now, brought to 00:00 of that day in local
    // time and shown as a short date without the time.
    // A count that reaches beyond the years 1 to 9999 names no date (and is
    // bounded before it is multiplied).
    constexpr qint64 kMostDays = qint64(10000) * 366;
    if (count > kMostDays || count < -kMostDays)
        return std::nullopt;
    const QDateTime then = now.addSecs(-count * 86400);
    if (!then.isValid() || then.date().year() < 1 || then.date().year() > 9999)
        return std::nullopt;
    QBDateUtilities& dates = QBDateUtilities::sharedControl();
    const std::optional<qint64> secs = QBDateUtilities::classicSecondsFromDate(then);
    if (!secs)
        return std::nullopt;
    return dates.stringWithSeconds(dates.convertDateOfCurrFile(*secs), 1, true, false);
}

QVariantMap DateMacro::searchAndPerformMacro(const QVariantMap& job)
{
    return searchAndPerformMacro(job, QDateTime::currentDateTime());
}

QVariantMap DateMacro::searchAndPerformMacro(const QVariantMap& job, const QDateTime& now)
{
    const QVariant criteriaValue = job.value(QStringLiteral("Criteria"));
    if (criteriaValue.typeId() != QMetaType::QVariantMap)
        return job;
    QVariantMap criteria = criteriaValue.toMap();
    // Every date criterion that is switched on or off in the record (its flag
    // entry is present) and stores its date as a number of days.
    static const char* const kDateCriteria[][2] = {
        {"isModified", "modifiedStruct"}, {"isCreated", "createdStruct"}, {"isDateTaken", "dateTakenStruct"}};
    bool changed = false;
    for (const auto& pair : kDateCriteria) {
        const QString flag = QString::fromLatin1(pair[0]);
        const QString structKey = QString::fromLatin1(pair[1]);
        if (!criteria.contains(flag))
            continue;
        const QVariant structValue = criteria.value(structKey);
        if (structValue.typeId() != QMetaType::QVariantMap)
            continue;
        QVariantMap dateStruct = structValue.toMap();
        if (!dateStruct.contains(QStringLiteral("operation")))
            continue;
        const QVariant days = dateStruct.value(QStringLiteral("date"));
        bool ok = false;
        const qint64 count = days.toLongLong(&ok);
        if (days.typeId() == QMetaType::QString || !ok)
            continue;   // already a date text, or nothing to resolve
        const auto text = performMacro(dateStruct.value(QStringLiteral("operation")).toString(), count, now);
        if (!text)
            continue;
        dateStruct.insert(QStringLiteral("date"), *text);
        criteria.insert(structKey, dateStruct);
        changed = true;
    }
    if (!changed)
        return job;
    QVariantMap result = job;
    result.insert(QStringLiteral("Criteria"), criteria);
    return result;
}

} // namespace ferrow
