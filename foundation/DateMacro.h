#pragma once
// The date macro with which criteria panes and basic-mode jobs restore a
// relative date stored as a number of days.
#include <QDateTime>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace ferrow {

class DateMacro {
public:
    // "days_subtract_from_today": the date count days before now, at 00:00 of
    // its day, as a short date without time. Any other macro: no result.
    static std::optional<QString> performMacro(const QString& macro, qint64 count);
    // The same with a given "now" (local time).
    static std::optional<QString> performMacro(const QString& macro, qint64 count, const QDateTime& now);

    // For a basic-mode job record: when "Criteria" holds "modifiedStruct" with
    // "operation", a copy in which "date" (a number of days) is replaced by the
    // macro's text; otherwise the record unchanged.
    static QVariantMap searchAndPerformMacro(const QVariantMap& job);
};

} // namespace ferrow
