/*
 * Passes preference reads and writes to the global preferences object, which is looked up anew on
 * each call and may be null. The typed readers go through object(), so without preferences they
 * receive an invalid QVariant and end in the caller's default or an empty map, while writes then
 * do nothing.
 */
#include "ResultPreferences.h"

#include "foundation/GlobalState.h"
#include "foundation/QBZTPreferences.h"

namespace ferrow::resultprefs {

QVariant object(const QString& key)
{
    QBZTPreferences* prefs = GetGlobalPrefs();
    return prefs ? prefs->objectForKey(key) : QVariant();
}

bool boolValue(const QString& key, bool defaultValue)
{
    const QVariant v = object(key);
    if (!v.isValid())
        return defaultValue;
    // Stored booleans and numbers are converted; a string such as "0" gives the default instead.
    switch (v.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Double:
        return v.toBool();
    default:
        return defaultValue;
    }
}

qint64 integerValue(const QString& key, qint64 defaultValue)
{
    bool ok = false;
    const qint64 n = object(key).toLongLong(&ok);
    return ok ? n : defaultValue;
}

QVariantMap dictionary(const QString& key)
{
    const QVariant v = object(key);
    return v.typeId() == QMetaType::QVariantMap ? v.toMap() : QVariantMap();
}

void setObject(const QVariant& value, const QString& key)
{
    if (QBZTPreferences* prefs = GetGlobalPrefs())
        prefs->setObject(value, key);
}

void save()
{
    if (QBZTPreferences* prefs = GetGlobalPrefs())
        prefs->saveDefaults();
}

} // namespace ferrow::resultprefs
