#include "CriteriaReading.h"

#include "foundation/QBDateUtilities.h"
#include "foundation/QBFileKinds.h"
#include "foundation/QBFilesUtilities.h"

#include <QDateTime>

namespace ferrow {

QString criteriaNormalizeName(const QString& text)
{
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
    return secs ? dates.convertDateOfCurrFile(*secs) : 0;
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
