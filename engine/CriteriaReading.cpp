/*
 * Small adapters that turn the texts of a criterion into values that can be compared with an
 * item's. Both date functions end in convertDateOfCurrFile, so a written date and a relative day
 * come out in the same form. The type and extension functions pass their text, or a chosen
 * selector, on to QBFileKinds.
 */
#include "CriteriaReading.h"

#include "foundation/QBDateUtilities.h"
#include "foundation/QBFileKinds.h"
#include "foundation/QBFilesUtilities.h"

#include <QDateTime>

#include <algorithm>
#include <ctime>

namespace ferrow {

QString criteriaNormalizeName(const QString& text)
{
    // Plain ASCII is its own form; most names are.
    if (std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x80; }))
        return text;
    return QBFilesUtilities::sharedControl().normalizeString(text);
}

qint64 criteriaDateToSeconds(const QString& text, bool* ok)
{
    QBDateUtilities& dates = QBDateUtilities::sharedControl();
    const QDateTime moment = dates.dateFromString(text);
    const std::optional<qint64> secs = moment.isValid() ? QBDateUtilities::classicSecondsFromDate(moment)
                                                         : std::nullopt;
    if (ok)
        *ok = secs.has_value();
    // Failure also answers 0, which is a number of seconds like any other, so only ok tells the
    // two apart.
    return secs ? dates.convertDateOfCurrFile(*secs) : 0;
}

qint64 criteriaRelativeDay(int daysBack)
{
    QBDateUtilities& dates = QBDateUtilities::sharedControl();
    // Each pass steps one second back over midnight and converts again: with daysBack 2, today's
    // 00:00 becomes yesterday's, then that of the day before.
    qint64 day = dates.convertDateOfCurrFile(QBDateUtilities::classicSecondsFromUnix(::time(nullptr)));
    // Classic seconds are wall-clock seconds: the last second before a
    // midnight lies in the day before it.
    for (int i = 0; i < daysBack; ++i)
        day = dates.convertDateOfCurrFile(day - 1);
    return day;
}

quint32 criteriaTypeCode(const QString& quoted, bool* ok)
{
    return QBFileKinds::typeCodeFromQuotedString(quoted.trimmed(), ok);
}

std::vector<quint32> criteriaTypes(const QString& list, QStringList* malformed)
{
    return QBFileKinds::typesFromString(list, malformed);
}

std::vector<quint32> criteriaBuiltInTypes(const QString& word)
{
    // The match is exact and case-sensitive; every word but "Songs" gets the image list.
    return QBFileKinds::typesFormattedToCheckWithSelector(
        word == QLatin1String("Songs") ? &QBFileKinds::allMusicTypes : &QBFileKinds::allImagesTypes);
}

QStringList criteriaBuiltInExtensions(const QString& word)
{
    return QBFileKinds::extensionsFormattedToCheckWithSelector(
        word == QLatin1String("Songs") ? &QBFileKinds::allMusicExtensions : &QBFileKinds::allImagesExtensions);
}

} // namespace ferrow
