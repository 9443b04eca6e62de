#pragma once
// Reading the application's preferences from the result windows, with the
// default the design gives each key when no preferences are published (tests,
// tools) or when the stored value has the wrong type.
#include <QString>
#include <QVariant>
#include <QVariantMap>

namespace ferrow::resultprefs {

QVariant object(const QString& key);
bool boolValue(const QString& key, bool defaultValue);
qint64 integerValue(const QString& key, qint64 defaultValue);
QVariantMap dictionary(const QString& key);
// Stores a value in memory (not saved); nothing without preferences.
void setObject(const QVariant& value, const QString& key);
void save();

} // namespace ferrow::resultprefs
