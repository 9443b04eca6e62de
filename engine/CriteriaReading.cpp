#include "CriteriaReading.h"

#include "foundation/QBFileKinds.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QTimeZone>

namespace ferrow {

namespace {
// Seconds from 1904-01-01 to 1970-01-01.
constexpr qint64 kClassicOffset = 2082844800;
}

QString criteriaNormalizeName(const QString& text)
{
    return text.normalized(QString::NormalizationForm_KD);
}

qint64 criteriaDateToSeconds(const QString& text, bool* ok)
{
    const QString t = text.trimmed();
    const QLocale locale;
    QDate d;
    const QDate today = QDate::currentDate();
    if (t.compare(QLatin1String("today"), Qt::CaseInsensitive) == 0)
        d = today;
    else if (t.compare(QLatin1String("yesterday"), Qt::CaseInsensitive) == 0)
        d = today.addDays(-1);
    for (QLocale::FormatType f : {QLocale::ShortFormat, QLocale::LongFormat, QLocale::NarrowFormat}) {
        if (d.isValid())
            break;
        d = locale.toDate(t, f);
        if (!d.isValid())
            d = locale.toDateTime(t, f).date();
    }
    if (!d.isValid())
        d = QDate::fromString(t, Qt::ISODate);
    if (!d.isValid()) {
        if (ok) *ok = false;
        return 0;
    }
    if (ok) *ok = true;
    // Local 00:00 of that day, counted as the classic clock counts it.
    return QDateTime(d, QTime(0, 0), QTimeZone::utc()).toSecsSinceEpoch() + kClassicOffset;
}

quint32 criteriaTypeCode(const QString& quoted)
{
    return QBFileKinds::typeCodeFromQuotedString(quoted);
}

std::vector<quint32> criteriaBuiltInTypes(const QString& word)
{
    return QBFileKinds::typesFormattedToCheckWithSelector(
        word == QLatin1String("Songs") ? &QBFileKinds::allMusicTypes : &QBFileKinds::allImagesTypes);
}

QStringList criteriaBuiltInExtensions(const QString& word)
{
    return QBFileKinds::extensionsFormattedToCheckWithSelector(
        word == QLatin1String("Songs") ? &QBFileKinds::allMusicExtensions : &QBFileKinds::allImagesExtensions);
}

} // namespace ferrow
