/*
 * Converts between classic seconds, POSIX times, QDateTime and localized text, and reads dates
 * that a user types. Seconds become text through dateFromClassicSeconds and a cached formatter.
 * Typed text goes the other way: it is tried as a day word, then against the locale's own formats,
 * then as loose numbers and words. One shared QBDateUtilities object holds the formatter cache,
 * the word dictionary and a working formatter, which updateLock_ guards; a locale change rebuilds
 * the formatters. The POSIX conversions need no such object and go through the C library, with
 * QBLocalTimeCache keeping offsets by hour.
 */
#include "foundation/QBDateUtilities.h"

#include "foundation/GlobalState.h"
#include "foundation/QBZTPreferences.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMutexLocker>
#include <QRegularExpression>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <ctime>
#include <array>

namespace ferrow {

namespace {

const QDateTime& classicEpochUtc()
{
    // Held in UTC so that adding or subtracting seconds is plain calendar arithmetic, with no zone
    // or daylight-saving shift.
    static const QDateTime epoch(QDate(1904, 1, 1), QTime(0, 0), Qt::UTC);
    return epoch;
}

// Removes every run of the pattern letter `letter` that stands outside quotes,
// with the blanks before it (the time zone of a long time, the weekday of a
// long date) and, for a weekday, the comma and blank after it.
QString removeField(const QString& pattern, QChar letter)
{
    // Taking the weekday out of "dddd, MMMM d, yyyy" drops "dddd, " and leaves "MMMM d, yyyy";
    // taking the zone out of "h:mm:ss AP t" leaves "h:mm:ss AP".
    QString out;
    bool quoted = false;
    for (int i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern.at(i);
        // The quotes themselves are copied, so literal text stays literal in the result. A doubled
        // quote flips the flag twice and leaves the state as it was.
        if (c == u'\'') {
            quoted = !quoted;
            out += c;
            continue;
        }
        if (!quoted && c == letter) {
            int j = i;
            while (j < pattern.size() && pattern.at(j) == letter)
                ++j;
            // In Qt patterns "d" and "dd" are the day number, "ddd" and "dddd" the weekday, so a
            // run shorter than three is copied unchanged.
            if (letter == u'd' && j - i < 3) { // day number, not the weekday
                out += pattern.mid(i, j - i);
                i = j - 1;
                continue;
            }
            while (!out.isEmpty() && out.back().isSpace())
                out.chop(1);
            while (j < pattern.size() && (pattern.at(j) == u',' || pattern.at(j).isSpace()))
                ++j;
            // The blanks on both sides are gone by now, so one is put back when text remains on
            // both sides; otherwise the neighbours would run together.
            if (!out.isEmpty() && j < pattern.size())
                out += u' ';
            // The loop's own ++i then lands on j, the first character not yet handled.
            i = j - 1;
            continue;
        }
        out += c;
    }
    return out.trimmed();
}

QString replaceOutsideQuotes(const QString& pattern, const QString& from, const QString& to)
{
    QString out;
    bool quoted = false;
    for (int i = 0; i < pattern.size();) {
        const QChar c = pattern.at(i);
        if (c == u'\'') {
            quoted = !quoted;
            out += c;
            ++i;
            continue;
        }
        // The scan moves past the whole match, so the replacement is not searched again: "MMMM"
        // becomes "MMM" once and stays so.
        if (!quoted && pattern.mid(i, from.size()) == from) {
            out += to;
            i += from.size();
            continue;
        }
        out += c;
        ++i;
    }
    return out;
}

QStringList defaultWords(const QString& key)
{
    // A key that is not in the table gives an empty list, which the callers treat as having no
    // words.
    static const QHash<QString, QStringList> words = {
        {QStringLiteral("NSEarlierTimeDesignations"), {"prior", "last", "earlier", "ago"}},
        {QStringLiteral("NSLaterTimeDesignations"), {"next"}},
        {QStringLiteral("NSNextDayDesignations"), {"tomorrow"}},
        {QStringLiteral("NSNextNextDayDesignations"), {"nextday"}},
        {QStringLiteral("NSPriorDayDesignations"), {"yesterday"}},
        {QStringLiteral("NSThisDayDesignations"), {"today", "now"}},
        {QStringLiteral("NSYearMonthWeekDesignations"), {"year", "month", "week"}},
    };
    return words.value(key);
}

QVariant userDefault(const QString& key)
{
    // A value in the preferences wins over the built-in one. The built-in values also serve when
    // there is no preferences object.
    if (QBZTPreferences* prefs = GetGlobalPrefs()) {
        const QVariant v = prefs->objectForKey(key);
        if (v.isValid())
            return v;
    }
    if (key == QLatin1String("NSDateTimeOrdering"))
        return QStringLiteral("MDYH");
    if (key == QLatin1String("NSHourNameDesignations")) {
        // Unlike the other word lists, this is a list of lists: each entry starts with an hour as
        // text, followed by the names for that hour.
        return QVariantList{QVariantList{QStringLiteral("0"), QStringLiteral("midnight")},
                            QVariantList{QStringLiteral("10"), QStringLiteral("morning")},
                            QVariantList{QStringLiteral("12"), QStringLiteral("noon"), QStringLiteral("lunch")},
                            QVariantList{QStringLiteral("14"), QStringLiteral("afternoon")},
                            QVariantList{QStringLiteral("19"), QStringLiteral("dinner")}};
    }
    return QVariant(defaultWords(key));
}

QStringList wordsOf(const QVariant& v)
{
    // Trimmed and lowercased so that the words can be compared directly with typed text brought to
    // the same form. Blank entries are dropped.
    QStringList out;
    for (const QVariant& w : v.toList())
        if (!w.toString().trimmed().isEmpty())
            out << w.toString().trimmed().toLower();
    return out;
}

// A two-digit year: the century that puts it within 80 years before now.
int expandYear(int year, int digits)
{
    // Years of three or four digits are taken as typed.
    if (digits > 2)
        return year;
    const int now = QDate::currentDate().year();
    int full = 1900 + year;
    // In 2026 the limit is 1946: 46 stays 1946, while 45 would be 1945 and moves on to 2045. A
    // result is thus at most 19 years ahead of now.
    while (full < now - 80)
        full += 100;
    return full;
}

} // namespace

// ---------------------------------------------------------------------------

QBDateFormatter::QBDateFormatter(const QLocale& locale, long dateStyle, long timeStyle)
    : locale_(locale), dateStyle_(dateStyle), timeStyle_(timeStyle)
{
    // The pattern is worked out once here, so later formatting only applies it. With one style set
    // to none the joining blank is left out too, and with both none the pattern is empty.
    const QString d = datePattern(locale_, dateStyle_);
    const QString t = timePattern(locale_, timeStyle_);
    pattern_ = d.isEmpty() ? t : (t.isEmpty() ? d : d + u' ' + t);
}

QString QBDateFormatter::datePattern(const QLocale& locale, long style)
{
    switch (style) {
    case QBDateStyleShort:
        return locale.dateFormat(QLocale::ShortFormat);
    // QLocale offers only long and short forms here, so medium is derived from the long one: the
    // weekday goes first, then the full month name becomes the abbreviated one.
    case QBDateStyleMedium:
        return replaceOutsideQuotes(removeField(locale.dateFormat(QLocale::LongFormat), u'd'),
                                    QStringLiteral("MMMM"), QStringLiteral("MMM"));
    case QBDateStyleLong:
        return removeField(locale.dateFormat(QLocale::LongFormat), u'd');
    case QBDateStyleFull:
        return locale.dateFormat(QLocale::LongFormat);
    default:
        return {};
    }
}

QString QBDateFormatter::timePattern(const QLocale& locale, long style)
{
    switch (style) {
    case QBDateStyleShort:
        return locale.timeFormat(QLocale::ShortFormat);
    case QBDateStyleMedium: {
        // The medium time is the long one without its zone. If no seconds field is left, the short
        // format is used instead, with seconds put after the minutes: "HH:mm" becomes "HH:mm:ss".
        QString p = removeField(locale.timeFormat(QLocale::LongFormat), u't');
        if (!p.contains(u's'))
            p = locale.timeFormat(QLocale::ShortFormat).replace(QStringLiteral("mm"), QStringLiteral("mm:ss"));
        return p;
    }
    case QBDateStyleLong:
    case QBDateStyleFull:
        return locale.timeFormat(QLocale::LongFormat);
    default:
        return {};
    }
}

QString QBDateFormatter::stringFromDate(const QDateTime& date) const
{
    // An empty pattern is what style none for both date and time produces, so such a formatter
    // writes nothing.
    if (pattern_.isEmpty() || !date.isValid())
        return {};
    return locale_.toString(date, pattern_);
}

// ---------------------------------------------------------------------------

QBDateUtilities& QBDateUtilities::sharedControl()
{
    // Made once, thread-safely, on first request; never a second one.
    static QBDateUtilities* shared = new QBDateUtilities();
    // The object is not deleted at exit, so the reference holds even while other static objects
    // are being destroyed.
    return *shared;
}

QBDateUtilities::QBDateUtilities()
    : timeZone_(QTimeZone::systemTimeZone()), sharedFormatter_(QLocale(), QBDateStyleNone, QBDateStyleNone)
{
    // Local midnight, shown by stringWithSeconds and used by convertDateOfCurrFile when their
    // seconds cannot be turned into a date.
    fallbackDate_ = QDateTime(QDate::fromString(QStringLiteral("01/01/2001"), QStringLiteral("MM/dd/yyyy")),
                              QTime(0, 0));
    // An event filter has to live in the same thread as the object it watches. The first request
    // may come from a worker, so the object moves to the application's thread, and the
    // installation is queued to run there too. Without an application object no filter is
    // installed, and only a direct call to currentLocaleDidChange reports a new locale.
    if (QCoreApplication* app = QCoreApplication::instance()) {
        if (QThread::currentThread() != app->thread())
            moveToThread(app->thread());
        QMetaObject::invokeMethod(app, [this, app] { app->installEventFilter(this); }, Qt::QueuedConnection);
    }
}

bool QBDateUtilities::eventFilter(QObject* watched, QEvent* event)
{
    // A filter on the application sees the events of other objects as well. Checking the receiver
    // keeps a LocaleChange passed on to several objects from rebuilding the cache each time.
    if (event->type() == QEvent::LocaleChange && watched == QCoreApplication::instance())
        currentLocaleDidChange();
    // The event is only observed, so it goes on to its receiver.
    return false;
}

QDateTime QBDateUtilities::dateFromClassicSeconds(qint64 seconds)
{
    // Classic seconds count local wall-clock time: add them to 1904-01-01 as
    // a plain calendar reckoning, then read the result as local time.
    constexpr qint64 kLimit = qint64(400) * 366 * 86400 * 25; // far beyond any file date
    // The range is checked before the addition, so that extreme values do not reach the date
    // arithmetic.
    if (seconds > kLimit || seconds < -kLimit)
        return {};
    const QDateTime wall = classicEpochUtc().addSecs(seconds);
    if (!wall.isValid() || wall.date().year() < 1 || wall.date().year() > 9999)
        return {};
    // The same fields, now read as local time: 86400 gives 2 January 1904, 00:00, whatever the
    // zone.
    return QDateTime(wall.date(), wall.time());
}

std::optional<qint64> QBDateUtilities::classicSecondsFromDate(const QDateTime& date)
{
    if (!date.isValid())
        return std::nullopt;
    // The reverse of dateFromClassicSeconds: the local clock fields are relabelled as UTC, so
    // secsTo counts calendar time and no daylight-saving hour slips in. Two moments that show the
    // same local clock time when clocks go back therefore give the same number.
    const QDateTime local = date.toLocalTime();
    const QDateTime wall(local.date(), local.time(), Qt::UTC);
    if (!wall.isValid())
        return std::nullopt;
    return classicEpochUtc().secsTo(wall);
}

namespace {
// Seconds from 1904-01-01 to 1970-01-01.
constexpr qint64 kClassicToUnix = 2082844800;
} // namespace

qint64 QBDateUtilities::classicSecondsFromUnix(qint64 unixSeconds)
{
    const time_t t = time_t(unixSeconds);
    struct tm local {};
    // With no local time available the result carries no zone offset, which amounts to treating
    // the zone as UTC.
    if (!localtime_r(&t, &local))
        return unixSeconds + kClassicToUnix;
    // tm_gmtoff is the offset east of UTC in force at that moment, summer time included. One hour
    // east of UTC, Unix time 0 gives 2082844800 + 3600 = 2082848400.
    return unixSeconds + kClassicToUnix + local.tm_gmtoff;
}

namespace {

// Starts at 1 while a new cache starts at generation 0, so the first conversion through a cache
// finds a difference and sets it up.
std::atomic<quint64> gLocalTimeGeneration{1};

// The offset of local time from UTC at unixSeconds.
std::optional<long> localOffsetAt(qint64 unixSeconds)
{
    const time_t t = time_t(unixSeconds);
    struct tm local {};
    if (!localtime_r(&t, &local))
        return std::nullopt;
    return long(local.tm_gmtoff);
}

} // namespace

void QBLocalTimeCache::forgetAll()
{
    // No cache is touched here. Each one notices the new number at its next conversion and empties
    // itself then, so this can be called while other threads are converting. Relaxed order is
    // enough because the counter announces no other data.
    gLocalTimeGeneration.fetch_add(1, std::memory_order_relaxed);
}

qint64 QBLocalTimeCache::classicSecondsFromUnix(qint64 unixSeconds)
{
    // Beyond any file's date: converted as it stands.
    constexpr qint64 kFar = qint64(1) << 40;
    // Such values skip the table altogether, so the hour arithmetic below stays far from overflow.
    if (unixSeconds <= -kFar || unixSeconds >= kFar)
        return QBDateUtilities::classicSecondsFromUnix(unixSeconds);
    // A cache object has no lock of its own: its slots and generation are plain members, so one
    // object must not be used by two threads at once.
    if (const quint64 now = gLocalTimeGeneration.load(std::memory_order_relaxed); now != generation_) {
        hours_.fill(Hour());
        generation_ = now;
    }
    // Rounds down for times before 1970 as well, where plain division would round towards zero: -1
    // falls in hour -1, -3600 also in hour -1, and -3601 in hour -2.
    const qint64 hour = unixSeconds >= 0 ? unixSeconds / 3600 : (unixSeconds - 3599) / 3600;
    // Hours 1024 apart share a slot, and the later one replaces the earlier. A negative hour wraps
    // to a valid index, -1 to 1023, and the stored hour tells whether the slot really holds the
    // one wanted.
    Hour& slot = hours_[std::size_t(hour) % hours_.size()];
    if (slot.hour != hour) {
        // An hour whose ends have one offset has it throughout: zones change
        // their offset at most once in an hour.
        const std::optional<long> start = localOffsetAt(hour * 3600);
        const std::optional<long> end = localOffsetAt(hour * 3600 + 3599);
        // An hour in which the offset changes is not stored, since one number could not serve both
        // its parts. Its times are converted one by one, and the slot keeps what it held.
        if (!start || !end || *start != *end)
            return QBDateUtilities::classicSecondsFromUnix(unixSeconds);
        slot.hour = hour;
        slot.offset = *start;
    }
    // Must give the same result as QBDateUtilities::classicSecondsFromUnix, only with the offset
    // taken from the slot.
    return unixSeconds + kClassicToUnix + slot.offset;
}

qint64 QBDateUtilities::unixFromClassicSeconds(qint64 classicSeconds)
{
    // Read the wall-clock fields as UTC, then let mktime place them in the
    // local zone (a time in a DST gap moves forward, as QDateTime does).
    const time_t wall = time_t(classicSeconds - kClassicToUnix);
    struct tm fields {};
    if (!gmtime_r(&wall, &fields))
        return classicSeconds - kClassicToUnix;
    // gmtime_r leaves the flag at 0, meaning standard time, which would put summer dates an hour
    // off. With -1, mktime decides from the zone's rules.
    fields.tm_isdst = -1;
    const time_t t = mktime(&fields);
    // When mktime reports failure, the value is returned without any zone correction.
    return t == time_t(-1) ? classicSeconds - kClassicToUnix : qint64(t);
}

QString QBDateUtilities::formatterKey(long dateStyle, bool isDate, bool withTime)
{
    // currentLocaleDidChange splits this text at the dashes to build the formatter anew, so the
    // order of the parts and the separator must stay in step with it.
    return QStringLiteral("%1-%2-%3").arg(dateStyle).arg(isDate ? 1 : 0).arg(withTime ? 1 : 0);
}

std::shared_ptr<const QBDateFormatter> QBDateUtilities::formatterFor(long dateStyle, bool isDate, bool withTime)
{
    const QString key = formatterKey(dateStyle, isDate, withTime);
    // The lookup shares the lock with creation: the cache is a plain hash,
    // so reading it while another thread inserts is not safe.
    QMutexLocker lock(&updateLock_);
    auto it = cache_.constFind(key);
    if (it != cache_.constEnd())
        return it.value();
    // A time is written in medium style whatever dateStyle is. The formatter is constant and
    // shared, so a caller can go on using it without the lock even after a locale change has
    // replaced the cache.
    auto f = std::make_shared<const QBDateFormatter>(QLocale(), isDate ? dateStyle : QBDateStyleNone,
                                                     withTime ? QBDateStyleMedium : QBDateStyleNone);
    cache_.insert(key, f);
    return f;
}

QString QBDateUtilities::stringWithSeconds(qint64 seconds, long dateStyle, bool isDate, bool withTime)
{
    QDateTime date = dateFromClassicSeconds(seconds);
    // A value out of range still gives readable text, so the caller cannot tell from the result
    // that the conversion failed.
    if (!date.isValid())
        date = fallbackDate_;
    return formatterFor(dateStyle, isDate, withTime)->stringFromDate(date);
}

QString QBDateUtilities::localeFormattedDateStringWithDate(const QDateTime& date, long dateStyle)
{
    if (!date.isValid())
        return {};
    QMutexLocker lock(&updateLock_);
    // Only the date style changes; the locale stays the one this formatter was last given, at
    // construction or by currentLocaleDidChange. The lock is held until the text is made, because
    // another call may replace the formatter.
    sharedFormatter_ = QBDateFormatter(sharedFormatter_.locale(), dateStyle, QBDateStyleNone);
    return sharedFormatter_.stringFromDate(date);
}

void QBDateUtilities::currentLocaleDidChange()
{
    QMutexLocker lock(&updateLock_);
    // The new table is filled aside and then swapped in. The keys stay the same, so entries
    // already asked for are ready in the new locale.
    QHash<QString, std::shared_ptr<const QBDateFormatter>> fresh;
    for (auto it = cache_.constBegin(); it != cache_.constEnd(); ++it) {
        const QStringList parts = it.key().split(u'-');
        // A negative style puts an extra dash in the key, so "-1-1-0" splits into four parts. Such
        // an entry is dropped, and formatterFor makes it again when asked.
        if (parts.size() != 3)
            continue;
        const long style = parts[0].toLong();
        const bool isDate = parts[1] == QLatin1String("1");
        const bool withTime = parts[2] == QLatin1String("1");
        fresh.insert(it.key(), std::make_shared<const QBDateFormatter>(QLocale(), isDate ? style : QBDateStyleNone,
                                                                       withTime ? QBDateStyleMedium
                                                                                : QBDateStyleNone));
    }
    cache_ = std::move(fresh);
    // The shared formatter follows the new locale too.
    sharedFormatter_ = QBDateFormatter(QLocale(), QBDateStyleNone, QBDateStyleNone);
}

std::shared_ptr<const QBDateFormatter> QBDateUtilities::cachedFormatter(const QString& key) const
{
    QMutexLocker lock(&updateLock_);
    // Gives a null pointer for a key that has not been cached; nothing is created here.
    return cache_.value(key);
}

int QBDateUtilities::cachedFormatterCount() const
{
    QMutexLocker lock(&updateLock_);
    return int(cache_.size());
}

void QBDateUtilities::resetLocaleDateDictForTests()
{
    QMutexLocker lock(&updateLock_);
    // The flag, not an empty dictionary, is what makes the next localeDateDict call build again.
    localeDateDictBuilt_ = false;
    localeDateDict_.clear();
}

void QBDateUtilities::resetTimeZoneForTests()
{
    QMutexLocker lock(&updateLock_);
    timeZone_ = QTimeZone::systemTimeZone();
}

QString QBDateUtilities::dateOrderFromPattern(const QString& pattern)
{
    // Lowercasing makes months and minutes the same letter. The first "m" is the month because the
    // pattern puts the date before the time. "M/d/yy h:mm:ss AP" has m at 0, d at 2, y at 4 and h
    // at 7, giving "MDYH".
    const QString lower = pattern.toLower();
    std::array<std::pair<qsizetype, QChar>, 4> found = {{{lower.indexOf(u'd'), u'D'},
                                                          {lower.indexOf(u'm'), u'M'},
                                                          {lower.indexOf(u'y'), u'Y'},
                                                          {lower.indexOf(u'h'), u'H'}}};
    for (const auto& f : found)
        if (f.first < 0)
            return {};
    // The four letters differ, so no two positions are equal and the order is unambiguous.
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    QString order;
    for (const auto& f : found)
        order += f.second;
    return order;
}

QVariantMap QBDateUtilities::buildLocaleDateDict()
{
    QVariantMap dict;
    // A date and a time style are both needed, since the order is found only when day, month, year
    // and hour all occur in the pattern.
    const QBDateFormatter f(QLocale(), QBDateStyleShort, QBDateStyleMedium);
    QString order = dateOrderFromPattern(f.dateFormat());
    // The locale's own pattern comes first; the preference or the built-in order serves only when
    // it gives no order.
    if (order.isEmpty())
        order = userDefault(QStringLiteral("NSDateTimeOrdering")).toString();
    dict.insert(QStringLiteral("NSDateTimeOrdering"), order);
    for (const char* key : {"NSEarlierTimeDesignations", "NSHourNameDesignations", "NSLaterTimeDesignations",
                            "NSNextDayDesignations", "NSNextNextDayDesignations", "NSPriorDayDesignations",
                            "NSThisDayDesignations", "NSYearMonthWeekDesignations"})
        dict.insert(QString::fromLatin1(key), userDefault(QString::fromLatin1(key)));
    return dict;
}

QVariantMap QBDateUtilities::localeDateDict()
{
    // The dictionary is built at the first request, with the lock held while the preferences are
    // read, and then kept. Callers get a copy, so they can read it after the lock is released.
    QMutexLocker lock(&updateLock_);
    if (!localeDateDictBuilt_) {
        localeDateDict_ = buildLocaleDateDict();
        localeDateDictBuilt_ = true;
    }
    return localeDateDict_;
}

QString QBDateUtilities::localeTodayString()
{
    // The first word of the list is the one shown; by default that is "today". The others are only
    // recognised when typed.
    const QVariantList words = localeDateDict().value(QStringLiteral("NSThisDayDesignations")).toList();
    return words.isEmpty() ? QString() : words.first().toString();
}

QString QBDateUtilities::localeYesterdayString()
{
    const QVariantList words = localeDateDict().value(QStringLiteral("NSPriorDayDesignations")).toList();
    return words.isEmpty() ? QString() : words.first().toString();
}

namespace {

// 1. The words for today, yesterday, tomorrow and the day after.
QDateTime dayWordDate(const QVariantMap& dict, const QString& lower, const QDate& today)
{
    // The second value is the number of days from today. The rows are tried in order, so a word
    // found in two lists takes the meaning of the earlier row.
    const std::pair<const char*, int> dayWords[] = {{"NSThisDayDesignations", 0},
                                                    {"NSPriorDayDesignations", -1},
                                                    {"NSNextDayDesignations", 1},
                                                    {"NSNextNextDayDesignations", 2}};
    for (const auto& [key, offset] : dayWords)
        if (wordsOf(dict.value(QString::fromLatin1(key))).contains(lower))
            return QDateTime(today.addDays(offset), QTime(0, 0));
    return {};
}

// 2. The locale's own formats, exactly as the formatters write them.
QDateTime localeFormatDate(const QLocale& locale, const QString& text)
{
    for (long ds : {QBDateStyleShort, QBDateStyleMedium, QBDateStyleLong, QBDateStyleFull}) {
        for (long ts : {QBDateStyleNone, QBDateStyleMedium, QBDateStyleShort}) {
            // Built the same way as the formatters that write dates, so text produced by
            // stringWithSeconds in the same locale can be read back. The shorter date styles come
            // first, each without a time and then with one.
            const QBDateFormatter f(locale, ds, ts);
            QDateTime d = locale.toDateTime(text, f.dateFormat());
            if (!d.isValid())
                continue;
            const QString dp = QBDateFormatter::datePattern(locale, ds);
            // With a two-digit year the parser assumes the 1900s, so only the last two digits are
            // kept and the century is chosen again: "26" is read as 1926 and becomes 2026 when the
            // current year is 2026.
            if (dp.contains(QLatin1String("yy")) && !dp.contains(QLatin1String("yyy")))
                d.setDate(QDate(expandYear(d.date().year() % 100, 2), d.date().month(), d.date().day()));
            if (d.isValid())
                return d;
        }
    }
    return {};
}

// The pieces of a free-form date: its numbers, a month name, am or pm.
struct TypedPieces {
    // In the order typed. The digit count is kept because the value alone cannot tell "05" from
    // "5", and the count decides whether a number can lead an ISO date and whether a year needs a
    // century.
    QList<std::pair<int, int>> numbers; // value, digit count
    int month = 0;
    int ampm = 0;             // 1 am, 2 pm
    qsizetype timeStart = -1; // the first number followed by ':' starts the time
};

// The month a word names (long or short, plain or standalone), or 0.
int monthOfWord(const QLocale& locale, const QString& w)
{
    for (int i = 1; i <= 12; ++i) {
        for (auto fmt : {QLocale::LongFormat, QLocale::ShortFormat}) {
            // Abbreviated names may end in a full stop, but readPieces takes the stop as a
            // separator and passes on letters alone, so it is removed here too. The word must
            // already be in lower case.
            QString name = locale.monthName(i, fmt).toLower();
            QString standalone = locale.standaloneMonthName(i, fmt).toLower();
            name.remove(u'.');
            standalone.remove(u'.');
            if (w == name || w == standalone)
                return i;
        }
    }
    return 0;
}

bool isDayName(const QLocale& locale, const QString& w)
{
    // Serves only to let a weekday pass: whether it agrees with the rest of the date is not
    // checked.
    for (int i = 1; i <= 7; ++i) {
        QString s = locale.dayName(i, QLocale::ShortFormat).toLower();
        s.remove(u'.');
        if (w == locale.dayName(i, QLocale::LongFormat).toLower() || w == s)
            return true;
    }
    return false;
}

// Takes one word: a month, a weekday, am or pm. False for any other word or a
// second month.
bool takeWord(const QLocale& locale, const QString& w, TypedPieces* pieces)
{
    // Months are tried first, so a word that names both a month and something else counts as the
    // month.
    if (const int month = monthOfWord(locale, w)) {
        if (pieces->month)
            return false;
        pieces->month = month;
        return true;
    }
    if (isDayName(locale, w))
        return true;
    if (w == locale.amText().toLower() || w == QLatin1String("am")) {
        pieces->ampm = 1;
        return true;
    }
    if (w == locale.pmText().toLower() || w == QLatin1String("pm")) {
        pieces->ampm = 2;
        return true;
    }
    return false;
}

// 3. Splits the text into numbers, words and separators; false when a piece
// is no part of a date.
bool readPieces(const QLocale& locale, const QString& text, TypedPieces* pieces)
{
    // The groups are digits, letters, separators and, last, any other character, which makes the
    // text no date.
    static const QRegularExpression tokenRe(QStringLiteral("(\\d+)|(\\p{L}+)|([/.,:\\-\\s]+)|(.)"));
    bool lastWasNumber = false;
    auto it = tokenRe.globalMatch(text);
    while (it.hasNext()) {
        const auto m = it.next();
        // Only the first colon counts. In "3/5/2026 14:30:05" the numbers are 3, 5, 2026, 14, 30
        // and 5; the first colon follows 14, so timeStart is 3. The test needs lastWasNumber as
        // the previous token left it, hence its update comes afterwards.
        if (m.hasCaptured(3) && lastWasNumber && pieces->timeStart < 0 && m.captured(3).contains(u':'))
            pieces->timeStart = pieces->numbers.size() - 1;
        lastWasNumber = m.hasCaptured(1);
        if (m.hasCaptured(1)) {
            // Four digits are enough for a year, and the limit keeps toInt well within range.
            if (m.captured(1).size() > 4)
                return false;
            pieces->numbers.append({m.captured(1).toInt(), int(m.captured(1).size())});
        } else if (m.hasCaptured(2)) {
            if (!takeWord(locale, m.captured(2).toLower(), pieces))
                return false;
        } else if (m.hasCaptured(4)) {
            return false;
        }
    }
    return true;
}

// 4. The day, month and year of the pieces in the locale's order of day,
// month and year; *used receives how many numbers they took.
QDate datePart(const TypedPieces& pieces, const QString& dateOrder, const QDate& today, qsizetype* used)
{
    const auto& numbers = pieces.numbers;
    int month = pieces.month;
    int day = 0, year = 0, yearDigits = 4;
    // A month given by name takes the place of one number, leaving day and year.
    const qsizetype dateNumbers = month ? 2 : 3;
    // A colon marks where the time begins, so all numbers before it belong to the date.
    qsizetype dateCount = pieces.timeStart >= 0 ? pieces.timeStart : numbers.size();
    if (pieces.timeStart < 0 && dateCount > dateNumbers)
        dateCount = dateNumbers; // "3/5/2026 14": the rest is the time
    // A four-digit first number means year, month, day whatever the locale's order: "2026-03-05"
    // is 5 March.
    if (dateCount == 3 && !month && numbers[0].second == 4) { // ISO order
        year = numbers[0].first;
        month = numbers[1].first;
        day = numbers[2].first;
        *used = 3;
    } else if (dateCount == dateNumbers) {
        qsizetype n = 0;
        for (QChar c : dateOrder) {
            // The named month has no number to take, so its place in the order is skipped. "March
            // 5, 2026" with MDY gives day 5 and year 2026.
            if (c == u'M' && month && dateNumbers == 2)
                continue;
            const auto [value, digits] = numbers[n++];
            if (c == u'D')
                day = value;
            else if (c == u'M')
                month = value;
            else {
                year = value;
                yearDigits = digits;
            }
        }
        *used = n;
    } else if (month && dateCount == 1) { // "5 March": this year
        // "March 2026" also has one number, which becomes day 2026, so the date comes out invalid
        // and the text is refused.
        day = numbers[0].first;
        year = today.year();
        *used = 1;
    } else {
        return {};
    }
    // QDate refuses impossible combinations such as 31 February, so the values need no range check
    // before this.
    return QDate(expandYear(year, yearDigits), month, day);
}

// 5. Hours, minutes and seconds from the numbers after the date, with am or
// pm; an invalid time when they make none.
QTime timePart(const TypedPieces& pieces, qsizetype used)
{
    const auto& numbers = pieces.numbers;
    int hour = 0, minute = 0, second = 0;
    const qsizetype timeNumbers = numbers.size() - used;
    // No number left over means midnight, but am or pm without an hour is refused, as are more
    // than three numbers.
    if (timeNumbers > 3 || (timeNumbers == 0 && pieces.ampm))
        return {};
    if (timeNumbers >= 1)
        hour = numbers[used].first;
    if (timeNumbers >= 2)
        minute = numbers[used + 1].first;
    if (timeNumbers >= 3)
        second = numbers[used + 2].first;
    if (pieces.ampm) {
        // With am or pm the hour must be 1 to 12. The remainder turns 12 into 0 before the half
        // day is added: 12 am is 0, 12 pm is 12 and 3 pm is 15.
        if (hour < 1 || hour > 12)
            return {};
        hour = (hour % 12) + (pieces.ampm == 2 ? 12 : 0);
    }
    // Missing minutes and seconds are 0; an hour of 24 or more, or minutes or seconds of 60 or
    // more, make the time invalid.
    return QTime(hour, minute, second);
}

} // namespace

QDateTime QBDateUtilities::dateFromString(const QString& typed)
{
    const QString text = typed.trimmed();
    if (text.isEmpty())
        return {};
    // Taken once as a copy, so the parsing below runs without holding the lock and sees the same
    // words and order throughout.
    const QVariantMap dict = localeDateDict();
    const QDate today = QDate::currentDate();
    if (const QDateTime d = dayWordDate(dict, text.toLower(), today); d.isValid())
        return d;
    const QLocale locale;
    // The exact formats go before the free form, because a strict match settles which number is
    // day, month or year.
    if (const QDateTime d = localeFormatDate(locale, text); d.isValid())
        return d;

    // Free form: numbers in the locale's order of day, month and year, month
    // and weekday names, then hours, minutes, seconds and am/pm.
    QString order = dict.value(QStringLiteral("NSDateTimeOrdering")).toString().toUpper();
    // An order from the preferences may have another length; the standard one then takes its
    // place.
    if (order.size() != 4)
        order = QStringLiteral("MDYH");
    // The hour's place is not used: in free-form text the time is read from the numbers after the
    // date.
    QString dateOrder = order;
    dateOrder.remove(u'H');
    TypedPieces pieces;
    if (!readPieces(locale, text, &pieces))
        return {};
    qsizetype used = 0;
    const QDate date = datePart(pieces, dateOrder, today, &used);
    if (!date.isValid())
        return {};
    const QTime time = timePart(pieces, used);
    if (!time.isValid())
        return {};
    return QDateTime(date, time);
}

// *text is replaced only when it was read successfully, and any typed time is lost because the
// date is written back alone. A day word such as "yesterday" turns into an actual date.
bool QBDateUtilities::isValidStringDate(QString* text, long dateStyle)
{
    if (!text)
        return false;
    const QDateTime date = dateFromString(*text);
    if (!date.isValid())
        return false;
    const auto seconds = classicSecondsFromDate(date);
    if (!seconds)
        return false;
    *text = stringWithSeconds(*seconds, dateStyle, true, false);
    return true;
}

bool QBDateUtilities::dateStringIsSmaller(const QString& first, const QString& second, bool* ok)
{
    const QDateTime a = dateFromString(first);
    const QDateTime b = dateFromString(second);
    // Lets the caller tell "not earlier" from "not readable", since the answer is false for both.
    // Equal dates also give false.
    if (ok)
        *ok = a.isValid() && b.isValid();
    if (!a.isValid() || !b.isValid())
        return false;
    return a < b;
}

bool QBDateUtilities::isValidStringWithMinutes(QString* minutes, const QString& seconds, const QString& separator)
{
    // Both texts must be whole numbers; anything else is refused rather than
    // read as zero.
    if (!minutes)
        return false;
    // *minutes stays as it was until both numbers have been accepted. An empty or blank text is no
    // number and is refused.
    const QString minText = minutes->trimmed();
    const QString secText = seconds.trimmed();
    bool okMin = false, okSec = false;
    const qint16 min = minText.toShort(&okMin);
    const qint16 sec = secText.toShort(&okSec);
    if (!okMin || !okSec || min >= 60 || sec >= 60)
        return false;
    const QString minPrefix = (minText.size() == 1 || min == 0) ? QStringLiteral("0") : QString();
    const QString secPrefix = (secText.size() == 1 || sec == 0) ? QStringLiteral("0") : QString();
    *minutes = minPrefix + QString::number(min) + separator + secPrefix + QString::number(sec);
    return true;
}

qint64 QBDateUtilities::convertDateOfCurrFile(qint64 seconds)
{
    QDateTime date = dateFromClassicSeconds(seconds);
    if (!date.isValid())
        date = fallbackDate_;
    // The day is taken in timeZone_, the zone read at construction, and the clock time is then
    // dropped. Where that is also the local zone, 90000 (2 January 1904, 01:00) gives 86400.
    const QDateTime inZone = date.toTimeZone(timeZone_);
    const QDateTime midnight(inZone.date(), QTime(0, 0), timeZone_);
    // If midnight cannot be expressed in classic seconds, the value passed in is returned
    // unchanged.
    return classicSecondsFromDate(midnight).value_or(seconds);
}

qint16 QBDateUtilities::daysOfMonth(int month, int year)
{
    // A month outside 1 to 12 is not reported; it gets 31 like the long months. February has 28
    // days in 1900 and 29 in 2000.
    switch (month) {
    case 4:
    case 6:
    case 9:
    case 11:
        return 30;
    case 2:
        // The Gregorian rule; for 1904..2040 it is the same as "divisible by 4".
        return ((year % 4 == 0 && year % 100 != 0) || year % 400 == 0) ? 29 : 28;
    default:
        return 31;
    }
}

} // namespace ferrow
