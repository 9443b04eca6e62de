#pragma once
// Dates as the search keeps them (classic seconds: seconds since 1 January
// 1904, 00:00, local wall-clock time, held in 64 bits so that nothing wraps in
// 2040) to localized text and back.
//
// Formatting goes through cached formatters keyed "<style>-<date>-<time>"
// (e.g. "1-1-0": short date, no time). Typed dates are read by a small
// natural-language reader driven by the locale date dictionary (the words for
// today, yesterday, ... and the order of day, month, year and hour).
#include <QDateTime>
#include <QHash>
#include <QLocale>
#include <QObject>
#include <QRecursiveMutex>
#include <QString>
#include <QStringList>
#include <QTimeZone>
#include <QVariantMap>

#include <array>
#include <limits>
#include <memory>
#include <optional>

namespace ferrow {

// Date styles: 0 none, 1 short, 2 medium, 3 long, 4 full.
enum QBDateStyle : long { QBDateStyleNone = 0, QBDateStyleShort, QBDateStyleMedium, QBDateStyleLong, QBDateStyleFull };

// A formatter of the current locale with one date style and one time style.
class QBDateFormatter {
public:
    QBDateFormatter(const QLocale& locale, long dateStyle, long timeStyle);
    QString stringFromDate(const QDateTime& date) const;
    // The whole pattern (date, a space, time), as QDateTime formats it.
    QString dateFormat() const { return pattern_; }
    long dateStyle() const { return dateStyle_; }
    long timeStyle() const { return timeStyle_; }
    const QLocale& locale() const { return locale_; }

    // The QLocale/QDateTime pattern of one style (empty for none).
    static QString datePattern(const QLocale& locale, long style);
    static QString timePattern(const QLocale& locale, long style);

private:
    QLocale locale_;
    long dateStyle_;
    long timeStyle_;
    QString pattern_;
};

// classicSecondsFromUnix for many file dates in a row (a walk): the local
// offset of each hour of UTC met lately is kept, when it is the same at both
// ends of the hour, so that most dates are converted without the C library's
// time-zone lock. The zone in force when an hour was first met serves for it
// until forgetAll() (called when a search starts).
class QBLocalTimeCache {
public:
    qint64 classicSecondsFromUnix(qint64 unixSeconds);
    static void forgetAll();

private:
    struct Hour {
        qint64 hour = std::numeric_limits<qint64>::min();
        long offset = 0;
    };
    std::array<Hour, 1024> hours_{};   // 16 KiB: the hours of a walk of many packages
    quint64 generation_ = 0;
};

class QBDateUtilities : public QObject {
    Q_OBJECT
public:
    static QBDateUtilities& sharedControl();

    // Classic seconds <-> date. Answers an invalid QDateTime / nullopt when the
    // value cannot be converted.
    static QDateTime dateFromClassicSeconds(qint64 seconds);
    static std::optional<qint64> classicSecondsFromDate(const QDateTime& date);
    // The same for POSIX times (seconds since 1970 UTC), without QDateTime:
    // for file dates on the search's hot paths.
    static qint64 classicSecondsFromUnix(qint64 unixSeconds);
    static qint64 unixFromClassicSeconds(qint64 classicSeconds);

    // Localized text of classic seconds; unconvertible seconds show the
    // fallback date (1 January 2001). Both flags off give an empty text.
    QString stringWithSeconds(qint64 seconds, long dateStyle, bool isDate, bool withTime);
    // Date only, in the given style; an invalid date gives an empty text.
    QString localeFormattedDateStringWithDate(const QDateTime& date, long dateStyle);
    // Whether *text is a date; if so it is replaced by its standard form.
    bool isValidStringDate(QString* text, long dateStyle);
    // Whether the first typed date is strictly earlier than the second. A text
    // that does not parse answers false (and *ok is set to false).
    bool dateStringIsSmaller(const QString& first, const QString& second, bool* ok = nullptr);
    // Minutes and seconds of a song duration; see the .cpp.
    static bool isValidStringWithMinutes(QString* minutes, const QString& seconds, const QString& separator);

    QVariantMap localeDateDict();
    QString localeTodayString();
    QString localeYesterdayString();
    // Classic seconds of 00:00 of the same day.
    qint64 convertDateOfCurrFile(qint64 seconds);
    static qint16 daysOfMonth(int month, int year);

    // The typed-date reader: the date the text names, or an invalid QDateTime.
    QDateTime dateFromString(const QString& text);

    // "DMYH"-style order of a pattern, or an empty text when one of the four
    // letters is missing.
    static QString dateOrderFromPattern(const QString& pattern);
    // The key of a formatter ("%ld-%@-%@").
    static QString formatterKey(long dateStyle, bool isDate, bool withTime);

    // Rebuilds every cached formatter for the current locale (the locale
    // change; called from the application's LocaleChange event as well).
    void currentLocaleDidChange();

    // The formatter cached under a key (tests).
    std::shared_ptr<const QBDateFormatter> cachedFormatter(const QString& key) const;
    int cachedFormatterCount() const;
    // Forgets the locale date dictionary (tests that change the locale).
    void resetLocaleDateDictForTests();
    // Takes the system time zone again as the one kept at start (tests that
    // change TZ).
    void resetTimeZoneForTests();

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QBDateUtilities();
    std::shared_ptr<const QBDateFormatter> formatterFor(long dateStyle, bool isDate, bool withTime);
    QVariantMap buildLocaleDateDict();

    QDateTime fallbackDate_;
    QTimeZone timeZone_;
    QBDateFormatter sharedFormatter_;
    QHash<QString, std::shared_ptr<const QBDateFormatter>> cache_;
    mutable QRecursiveMutex updateLock_;
    QVariantMap localeDateDict_;
    bool localeDateDictBuilt_ = false;
};

} // namespace ferrow
