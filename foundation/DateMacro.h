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

    // For a basic-mode job record: a copy in which each date criterion of
    // "Criteria" ("modifiedStruct", "createdStruct", "dateTakenStruct") whose
    // flag entry ("isModified", "isCreated", "isDateTaken") is present and
    // which holds "operation" with a number of days in "date" has that number
    // replaced by the macro's date text ("operation" stays). A date that is
    // already a text, or a macro without result, is left as it is; without
    // anything to resolve, the record unchanged.
    static QVariantMap searchAndPerformMacro(const QVariantMap& job);
    static QVariantMap searchAndPerformMacro(const QVariantMap& job, const QDateTime& now);
};

} // namespace ferrow
