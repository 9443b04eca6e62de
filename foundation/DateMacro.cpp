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
    QBDateUtilities& dates = QBDateUtilities::sharedControl();
    const std::optional<qint64> secs = QBDateUtilities::classicSecondsFromDate(now.addSecs(-count * 86400));
    if (!secs)
        return std::nullopt;
    return dates.stringWithSeconds(dates.convertDateOfCurrFile(*secs), 1, true, false);
}

QVariantMap DateMacro::searchAndPerformMacro(const QVariantMap& job)
{
    const QVariantMap criteria = job.value(QStringLiteral("Criteria")).toMap();
    if (!criteria.contains(QStringLiteral("modifiedStruct")))
        return job;
    QVariantMap modified = criteria.value(QStringLiteral("modifiedStruct")).toMap();
    if (!modified.contains(QStringLiteral("operation")))
        return job;
    bool ok = false;
    const qint64 days = modified.value(QStringLiteral("date")).toLongLong(&ok);
    if (!ok)
        return job;   // not a number of days: nothing to resolve
    const auto text = performMacro(modified.value(QStringLiteral("operation")).toString(), days);
    if (!text)
        return job;
    modified.insert(QStringLiteral("date"), *text);
    QVariantMap newCriteria = criteria;
    newCriteria.insert(QStringLiteral("modifiedStruct"), modified);
    QVariantMap result = job;
    result.insert(QStringLiteral("Criteria"), newCriteria);
    return result;
}

} // namespace ferrow
