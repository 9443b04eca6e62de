#pragma once
// Numbers as the user reads them: counts with the locale's grouping, sizes
// with a unit, durations as h:mm:ss and coordinates as degrees, minutes and
// seconds. One shared instance; its formatters and unit words are fixed for
// the run.
#include <QLocale>
#include <QString>

#include <cstdint>

namespace ferrow {

class QBNumberUtilities {
public:
    // The View menu's "GB" item: sizes up to gigabytes.
    static constexpr qint16 kSizeScaleGB = 5;
    static QBNumberUtilities& sharedControl();

    // Plain decimal style: grouping, at most three fraction digits.
    QString numberToFormatString(double number) const;
    // Scale: 1 bytes only, 2 at most kilobytes, 5 (kSizeScaleGB) at most
    // gigabytes, 4 up to terabytes, any other value at most megabytes.
    QString sizeToFormatString(quint64 size, qint16 scale, bool doublePrecision) const;
    // The same with the preferences "Size Scale" (4) and "Double Precision"
    // (YES), or those defaults when no preferences are published.
    QString sizeToFormatString(quint64 size) const;
    // "00:00" for zero or less, else [h:]mm:ss.
    static QString secondsToFormatString(qint32 seconds);
    // Degrees, minutes and seconds with the reference letter; empty text for a
    // value not greater than zero.
    static QString mpsFromDegrees(double degrees, const QString& reference);

    // The formatters' decimal style with a fixed number of fraction digits
    // (-1: the plain style).
    QString formatted(double value, int fractionDigits) const;

private:
    QBNumberUtilities();
    QLocale locale_;
    QString byte_, kb_, mb_, gb_, tb_;
};

} // namespace ferrow
