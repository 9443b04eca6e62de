/*
 * Turns numbers, byte sizes, durations and angles in degrees into text for display. The size and
 * plain-number methods go through formatted(), which applies the locale kept by the shared object,
 * and sizes get a unit word looked up once at construction. The short form of sizeToFormatString()
 * reads the user's preferences and hands over to the long one. Durations and angles use neither
 * the locale nor the unit words.
 */
#include "foundation/QBNumberUtilities.h"

#include "foundation/GlobalState.h"
#include "foundation/QBZTPreferences.h"
#include "platform/StringTable.h"

#include <cmath>

namespace ferrow {

namespace {

// A word missing from the string table gives an empty string, so a size is then shown as a bare
// number rather than with the raw key.
QString unitWord(const char* key)
{
    const QString k = QString::fromLatin1(key);
    return StringTable::contains(k) ? StringTable::localized(k) : QString();
}

} // namespace

QBNumberUtilities& QBNumberUtilities::sharedControl()
{
    static QBNumberUtilities* shared = new QBNumberUtilities();
    return *shared;
}

// Locale and unit words are read once here; a later change of the default locale does not reach
// this object.
QBNumberUtilities::QBNumberUtilities()
    : locale_(QLocale()), byte_(unitWord("byte")), kb_(unitWord("Kb")), mb_(unitWord("Mb")), gb_(unitWord("Gb")),
      tb_(unitWord("Tb"))
{
}

QString QBNumberUtilities::formatted(double value, int fractionDigits) const
{
    if (fractionDigits >= 0)
        return locale_.toString(value, 'f', fractionDigits);
    // The plain decimal style: up to three fraction digits, no trailing zeros.
    QString text = locale_.toString(value, 'f', 3);
    const QString dec = locale_.decimalPoint();
    const qsizetype point = text.lastIndexOf(dec);
    // Zeros are cut only behind a decimal point, so those of a whole number are never touched. In
    // an English locale 1234.5 goes from "1,234.500" to "1,234.5", and 1000 from "1,000.000" to
    // "1,000".
    if (point >= 0) {
        while (text.endsWith(u'0'))
            text.chop(1);
        if (text.endsWith(dec))
            text.chop(dec.size());
    }
    // A tiny negative value such as -0.0001 rounds to "-0.000" and is trimmed to "-0"; the sign is
    // dropped.
    if (text == QLatin1String("-0"))
        text = QStringLiteral("0");
    return text;
}

QString QBNumberUtilities::numberToFormatString(double number) const
{
    return formatted(number, -1);
}

// The scale is an upper limit, not a fixed unit: a size below the divider is written in bytes at
// any scale. With a divider of 1000 and double precision, 1500 gives 1.50 and the "Kb" word. The
// word follows the number directly, so a space between them has to come from the string table.
QString QBNumberUtilities::sizeToFormatString(quint64 size, qint16 scale, bool doublePrecision) const
{
    const double divider = SystemVersion() >= 0x1060 ? 1000.0 : 1024.0;
    const int digits = doublePrecision ? 2 : 1;
    if (double(size) < divider || scale == 1)
        return formatted(double(size), -1) + byte_;
    double value = double(size) / divider;
    if (value < divider || scale == 2)
        return formatted(value, digits) + kb_;
    value /= divider;
    // Only scale 4 and kSizeScaleGB go beyond megabytes. With other scales a large size stays
    // here, so 5,000,000,000 bytes at a divider of 1000 are written as 5,000 megabytes.
    if (value < divider || (scale != 4 && scale != kSizeScaleGB))
        return formatted(value, digits) + mb_;
    value /= divider;
    if (value < divider || scale == kSizeScaleGB)
        return formatted(value, digits) + gb_;
    value /= divider;
    return formatted(value, digits) + tb_;
}

QString QBNumberUtilities::sizeToFormatString(quint64 size) const
{
    // These defaults hold when there are no preferences or a key is not set. The preferences are
    // read at each call, so a change shows the next time a size is formatted.
    qint16 scale = 4;
    bool doublePrecision = true;
    if (QBZTPreferences* prefs = GetGlobalPrefs()) {
        const QVariant s = prefs->objectForKey(QStringLiteral("Size Scale"));
        if (s.isValid())
            scale = qint16(s.toInt());
        const QVariant p = prefs->objectForKey(QStringLiteral("Double Precision"));
        if (p.isValid())
            doublePrecision = p.toBool();
    }
    return sizeToFormatString(size, scale, doublePrecision);
}

QString QBNumberUtilities::secondsToFormatString(qint32 seconds)
{
    if (seconds <= 0)
        return QStringLiteral("00:00");
    // Whole minutes in 32 bits: every positive duration is written right.
    qint32 minutes = seconds / 60;
    QString text;
    // Hours appear only from 60 minutes on and are not padded: 3725 seconds are 62 minutes, giving
    // "1:", then "02:", then "05", so "1:02:05". 59 seconds give "00:59".
    if (minutes >= 60) {
        text = QString::number(minutes / 60) + u':';
        minutes %= 60;
    }
    text += (minutes > 9 ? QString::number(minutes) : QStringLiteral("0") + QString::number(minutes)) + u':';
    const qint32 rest = seconds % 60;
    text += rest > 9 ? QString::number(rest) : QStringLiteral("0") + QString::number(rest);
    return text;
}

QString QBNumberUtilities::mpsFromDegrees(double degrees, const QString& reference)
{
    // Written as negated comparisons so that NaN is turned away too. The upper bound keeps the
    // conversion to int within range.
    if (!(degrees > 0.0) || !(degrees < 1e9))
        return {};
    const int whole = int(degrees);
    const double fraction = degrees - whole;
    // Example: 12.5125 leaves a fraction of 0.5125, and 60 * 0.5125 = 30.75 gives 30 minutes. The
    // remaining 0.5125 - 0.5 = 0.0125 degrees times 3600 are 45 seconds.
    const int minutes = int(60.0 * fraction);
    const double seconds = (fraction - minutes / 60.0) * 3600.0;
    return QString::asprintf("%d\u00B0 %d' %.3f\" ", whole, minutes, seconds) + reference;
}

} // namespace ferrow
