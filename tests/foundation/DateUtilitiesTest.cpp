// Classic seconds, formatting, typed dates and the small date helpers.
#include "foundation/QBDateUtilities.h"

#include <gtest/gtest.h>

#include <QLocale>
#include <QTimeZone>

#include <algorithm>
#include <atomic>
#include <ctime>
#include <thread>
#include <vector>

using namespace ferrow;

namespace {

// The tests depend on process-wide state: the TZ variable, Qt's default locale and the one shared
// QBDateUtilities object. The fixture sets these once for the suite, not before each test, so a
// test that changes the zone or the locale has to put it back itself before it ends.
class DateUtilities : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // qgetenv gives a null array when TZ is not set and an empty one when it is set to
        // nothing; the teardown relies on that difference.
        oldTz_ = qgetenv("TZ");
        qputenv("TZ", "Europe/Berlin");
        // The C library reads TZ again here; setting the variable alone does not make it switch
        // zone.
        tzset();
        oldLocale_ = QLocale();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        // The shared object may already hold formatters, a date dictionary and a zone from tests
        // that ran earlier in this process, so each of the three is renewed after the new settings
        // are in place.
        QBDateUtilities::sharedControl().currentLocaleDidChange();
        QBDateUtilities::sharedControl().resetLocaleDateDictForTests();
        QBDateUtilities::sharedControl().resetTimeZoneForTests();
    }
    static void TearDownTestSuite()
    {
        // The settings go back first and the shared object is refreshed afterwards, the same order
        // as in the setup; the other way round it would be rebuilt from the suite's locale and
        // zone.
        QLocale::setDefault(oldLocale_);
        if (oldTz_.isNull())
            qunsetenv("TZ");
        else
            qputenv("TZ", oldTz_);
        tzset();
        QBDateUtilities::sharedControl().currentLocaleDidChange();
        QBDateUtilities::sharedControl().resetLocaleDateDictForTests();
        QBDateUtilities::sharedControl().resetTimeZoneForTests();
    }
    static qint64 secs(int y, int mo, int d, int h = 0, int mi = 0, int s = 0)
    {
        // The optional is dereferenced without a check, so the arguments must form a valid date
        // and time. An invalid QDateTime gives no value, as the first test shows.
        return *QBDateUtilities::classicSecondsFromDate(QDateTime(QDate(y, mo, d), QTime(h, mi, s)));
    }
    // This refers to the shared object, not a copy, so formatters made by one test are still
    // cached when the next one runs.
    QBDateUtilities& du = QBDateUtilities::sharedControl();
    static inline QByteArray oldTz_;
    static inline QLocale oldLocale_;
};

} // namespace

TEST_F(DateUtilities, ClassicSecondsCountLocalWallClockAndDoNotWrapAfter2040)
{
    // Zero is a real date, midnight of 1 January 1904, so it cannot serve as a mark for "no date".
    EXPECT_EQ(secs(1904, 1, 1), 0);
    // Summer and winter dates both count wall-clock seconds from 1904.
    EXPECT_EQ(secs(2026, 7, 1, 12, 0, 0), QDate(1904, 1, 1).daysTo(QDate(2026, 7, 1)) * 86400 + 12 * 3600);
    // Berlin is one hour ahead of UTC in January and two in July, yet neither offset appears in
    // the sums: days times 86400 plus the time of day is the whole value.
    EXPECT_EQ(secs(2026, 1, 1, 0, 0, 1), QDate(1904, 1, 1).daysTo(QDate(2026, 1, 1)) * 86400 + 1);

    // 1 June 2050 is 53478 days after the epoch, so the value is 53478 * 86400 + 45015 =
    // 4620544215. That is above 4294967295, and a count cut to 32 bits anywhere on the way there
    // or back would fail the checks below.
    const qint64 late = secs(2050, 6, 1, 12, 30, 15);
    EXPECT_GT(late, qint64(UINT32_MAX));
    EXPECT_EQ(late, QDate(1904, 1, 1).daysTo(QDate(2050, 6, 1)) * 86400 + 12 * 3600 + 30 * 60 + 15);
    const QDateTime back = QBDateUtilities::dateFromClassicSeconds(late);
    EXPECT_EQ(back.date(), QDate(2050, 6, 1));
    EXPECT_EQ(back.time(), QTime(12, 30, 15));
    EXPECT_EQ(du.stringWithSeconds(late, QBDateStyleShort, true, false), "6/1/50");

    // The last second of unsigned 32-bit classic seconds is in February 2040.
    EXPECT_EQ(QBDateUtilities::dateFromClassicSeconds(qint64(UINT32_MAX)).date(), QDate(2040, 2, 6));
    // Out-of-range input is reported, not wrapped: too many seconds give an invalid QDateTime, and
    // an invalid QDateTime gives an empty optional.
    EXPECT_FALSE(QBDateUtilities::dateFromClassicSeconds(std::numeric_limits<qint64>::max()).isValid());
    EXPECT_FALSE(QBDateUtilities::classicSecondsFromDate(QDateTime()).has_value());
}

TEST_F(DateUtilities, FormatsByStyleAndFlagsWithCachedFormatters)
{
    // An afternoon time with one-digit month, day and hour shows both the missing zero padding and
    // the change from 14 to 2 PM in the US formats.
    const qint64 s = secs(2026, 3, 5, 14, 7, 9);
    EXPECT_EQ(du.stringWithSeconds(s, QBDateStyleShort, true, false), "3/5/26");
    EXPECT_EQ(du.stringWithSeconds(s, QBDateStyleMedium, true, false), "Mar 5, 2026");
    EXPECT_EQ(du.stringWithSeconds(s, QBDateStyleLong, true, false), "March 5, 2026");
    EXPECT_EQ(du.stringWithSeconds(s, QBDateStyleFull, true, false), "Thursday, March 5, 2026");
    // The two flags ask for the date and the time. Just the start and the end of the text are
    // compared, because the kind of space before PM depends on the locale data.
    const QString withTime = du.stringWithSeconds(s, QBDateStyleShort, true, true);
    EXPECT_TRUE(withTime.startsWith("3/5/26 2:07:09")) << withTime.toStdString();
    EXPECT_TRUE(withTime.endsWith("PM")) << withTime.toStdString();
    EXPECT_TRUE(du.stringWithSeconds(s, QBDateStyleShort, false, true).startsWith("2:07:09"));
    EXPECT_EQ(du.stringWithSeconds(s, QBDateStyleShort, false, false), "");

    // The key joins style, date flag and time flag, so style 1 with a date and no time is "1-1-0".
    // Two requests that differ in one flag must not share a formatter.
    EXPECT_EQ(QBDateUtilities::formatterKey(1, true, false), "1-1-0");
    const auto a = du.cachedFormatter("1-1-0");
    const auto b = du.cachedFormatter("1-1-1");
    ASSERT_TRUE(a && b);
    EXPECT_NE(a, b);
    // A different second with the same style and flags leads to the same key, so this call must
    // leave the cached formatter in place.
    du.stringWithSeconds(s + 1, QBDateStyleShort, true, false);
    EXPECT_EQ(du.cachedFormatter("1-1-0"), a); // reused, not remade

    // Seconds that cannot be a date show the fallback date, 1 January 2001.
    EXPECT_EQ(du.stringWithSeconds(std::numeric_limits<qint64>::max(), QBDateStyleShort, true, false), "1/1/01");

    // An invalid QDateTime gives an empty string here, unlike the out-of-range seconds above,
    // which still show a date.
    EXPECT_EQ(du.localeFormattedDateStringWithDate(QDateTime(), QBDateStyleShort), "");
    EXPECT_EQ(du.localeFormattedDateStringWithDate(QDateTime(QDate(2026, 3, 5), QTime(9, 0)), QBDateStyleMedium),
              "Mar 5, 2026");
}

TEST_F(DateUtilities, LocaleChangeRebuildsEveryCachedFormatter)
{
    // Formatting once before the count is taken makes sure that at least one formatter exists,
    // even when this test runs alone; otherwise equal counts could mean zero and zero.
    const qint64 s = secs(2026, 3, 5, 14, 7, 9);
    EXPECT_EQ(du.stringWithSeconds(s, QBDateStyleShort, true, false), "3/5/26");
    const int count = du.cachedFormatterCount();
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    du.currentLocaleDidChange();
    // An unchanged count means the formatters were made anew under their old keys, not just
    // dropped to be made on demand.
    EXPECT_EQ(du.cachedFormatterCount(), count);
    EXPECT_EQ(du.stringWithSeconds(s, QBDateStyleShort, true, false), "05.03.26");
    // Later tests expect US formats, so both the default locale and the cached formatters return
    // to them.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    du.currentLocaleDidChange();
    EXPECT_EQ(du.stringWithSeconds(s, QBDateStyleShort, true, false), "3/5/26");
}

TEST_F(DateUtilities, MidnightOfTheSameDay)
{
    // 14:07:09 is 50829 seconds into the day, and exactly these must be removed. A value already
    // at midnight stays as it is, so the conversion can be applied twice without harm.
    EXPECT_EQ(du.convertDateOfCurrFile(secs(2026, 3, 5, 14, 7, 9)), secs(2026, 3, 5));
    EXPECT_EQ(du.convertDateOfCurrFile(secs(2026, 3, 5)), secs(2026, 3, 5));
    EXPECT_EQ(du.convertDateOfCurrFile(secs(2026, 3, 29, 23, 59, 59)), secs(2026, 3, 29)); // the DST day
    // This date lies beyond the 32-bit range, so the day arithmetic has to be done in 64 bits.
    EXPECT_EQ(du.convertDateOfCurrFile(secs(2055, 10, 25, 4, 0, 0)), secs(2055, 10, 25));
}

TEST_F(DateUtilities, DaysOfMonth)
{
    struct Case { int month, year, days; };
    // The years cover the Gregorian rule: 1904 and 2040 divide by 4, 2100 divides by 100 but not
    // by 400 and has 28 days, 2000 divides by 400 and has 29. Months 0 and 13 are no error; they
    // give 31.
    for (const Case& c : {Case{2, 1904, 29}, Case{2, 2000, 29}, Case{2, 2001, 28}, Case{2, 2100, 28},
                          Case{2, 2040, 29}, Case{4, 2026, 30}, Case{6, 2026, 30}, Case{9, 2026, 30},
                          Case{11, 2026, 30}, Case{1, 2026, 31}, Case{12, 2026, 31}, Case{13, 2026, 31},
                          Case{0, 2026, 31}})
        EXPECT_EQ(QBDateUtilities::daysOfMonth(c.month, c.year), c.days) << c.month << "/" << c.year;
}

TEST_F(DateUtilities, MinutesAndSeconds)
{
    struct Case { const char* min; const char* sec; bool ok; const char* out; };
    // Either part fails at 60, and so does an empty or non-numeric one, while negative minutes
    // pass. The table also fixes the padding: 5 and 7 become "05:07", but 12 and 05 become "12:5".
    for (const Case& c : {Case{"5", "7", true, "05:07"}, Case{"0", "30", true, "00:30"}, Case{"12", "05", true, "12:5"},
                          Case{"30", "59", true, "30:59"}, Case{"-5", "7", true, "-5:07"},
                          Case{"60", "0", false, "60"}, Case{"0", "60", false, "0"}, Case{"abc", "7", false, "abc"},
                          Case{"5", "", false, "5"}, Case{"", "5", false, ""}}) {
        // The call writes its result through the pointer, so each case starts from a fresh string.
        QString minutes = QString::fromLatin1(c.min);
        EXPECT_EQ(QBDateUtilities::isValidStringWithMinutes(&minutes, QString::fromLatin1(c.sec), ":"), c.ok)
            << c.min << " " << c.sec;
        // On refusal the expected text equals the input: minutes must not be changed unless the
        // call returns true.
        EXPECT_EQ(minutes, QString::fromLatin1(c.out));
    }
}

TEST_F(DateUtilities, DateOrderFromPatternAndLocale)
{
    // The result lists day, month, year and hour in the order in which the pattern has them. Case
    // matters for M, since MM is the month and mm the minutes, while h and H both count as the
    // hour.
    EXPECT_EQ(QBDateUtilities::dateOrderFromPattern("dd.MM.yy HH:mm:ss"), "DMYH");
    EXPECT_EQ(QBDateUtilities::dateOrderFromPattern("M/d/yy h:mm:ss a"), "MDYH");
    EXPECT_EQ(QBDateUtilities::dateOrderFromPattern("yy/MM/dd H:mm:ss"), "YMDH");
    EXPECT_EQ(QBDateUtilities::dateOrderFromPattern("yy/MM/dd"), ""); // no hour: the user default is used

    EXPECT_EQ(du.localeDateDict().value("NSDateTimeOrdering").toString(), "MDYH");
    EXPECT_EQ(du.localeTodayString(), "today");
    EXPECT_EQ(du.localeYesterdayString(), "yesterday");
    EXPECT_EQ(du.localeDateDict().size(), 9);

    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // The date dictionary is reset by its own call, so that the next read takes its ordering from
    // the German locale: DMYH in place of MDYH.
    du.resetLocaleDateDictForTests();
    EXPECT_EQ(du.localeDateDict().value("NSDateTimeOrdering").toString(), "DMYH");
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    du.resetLocaleDateDictForTests();
}

TEST_F(DateUtilities, TypedDatesAreReplacedByTheirStandardForm)
{
    // The expected text for "today" has to be worked out at run time, as it changes with the day
    // the test runs.
    const QString todayShort = du.stringWithSeconds(
        *QBDateUtilities::classicSecondsFromDate(QDateTime(QDate::currentDate(), QTime(0, 0))), 1, true, false);
    struct Case { const char* typed; bool ok; const char* out; };
    // Accepted text may be in a US style or in ISO form, with spaces around it or a time after it,
    // and the time is dropped. A time after an incomplete date is refused, as are more than three
    // time parts, 13:00 with PM and a numeric date without a year. 13/1/2026 fails too: day and
    // month are not swapped to make a date fit.
    for (const Case& c : {Case{"3/5/2026", true, "3/5/26"}, Case{"3/5/26", true, "3/5/26"},
                          Case{"Mar 5, 2026", true, "3/5/26"}, Case{"March 5, 2026 2:07 PM", true, "3/5/26"},
                          Case{"Thursday, March 5, 2026", true, "3/5/26"}, Case{"2026-03-05", true, "3/5/26"},
                          Case{" 12/31/1999 ", true, "12/31/99"}, Case{"2026-03-05 14:07", true, "3/5/26"},
                          Case{"3/5/2026 14", true, "3/5/26"},
                          Case{"March 2:07", false, nullptr}, Case{"5 2:07", false, nullptr},
                          Case{"3/5/2026 2:07:09:01", false, nullptr}, Case{"3/5/2026 13:00 PM", false, nullptr},
                          Case{"2/30/2026", false, nullptr}, Case{"13/1/2026", false, nullptr},
                          Case{"garbage", false, nullptr}, Case{"3/5/2026 25:00", false, nullptr},
                          Case{"", false, nullptr}, Case{"3/5", false, nullptr}, Case{"3/5/2026 zz", false, nullptr}}) {
        QString text = QString::fromLatin1(c.typed);
        EXPECT_EQ(du.isValidStringDate(&text, QBDateStyleShort), c.ok) << c.typed;
        // Refused text must stay exactly as it was typed, so the user can correct it.
        EXPECT_EQ(text, c.ok ? QString::fromLatin1(c.out) : QString::fromLatin1(c.typed)) << c.typed;
    }
    // A day and month name without a year is in this year, the time after it apart.
    QString noYear = "March 5 2:07 PM";
    EXPECT_TRUE(du.isValidStringDate(&noYear, QBDateStyleShort));
    // The year is padded to two digits, as the short style writes it: a remainder of 5 must appear
    // as "05".
    EXPECT_EQ(noYear, QStringLiteral("3/5/%1").arg(QDate::currentDate().year() % 100, 2, 10, QChar(u'0')));

    // The locale's own word is "today" in small letters, so the match has to ignore case.
    QString today = "Today";
    EXPECT_TRUE(du.isValidStringDate(&today, QBDateStyleShort));
    EXPECT_EQ(today, todayShort);

    // The result alone cannot tell "not smaller" from "not a date"; ok carries that second answer,
    // as the "nonsense" case shows.
    bool ok = false;
    EXPECT_TRUE(du.dateStringIsSmaller("yesterday", "today", &ok));
    EXPECT_TRUE(ok);
    EXPECT_FALSE(du.dateStringIsSmaller("3/5/2026", "3/5/2026", &ok));
    // The two dates lie on either side of February 2040. With 32-bit seconds the later one would
    // wrap to a small number and the comparison would turn round.
    EXPECT_TRUE(du.dateStringIsSmaller("12/31/2039", "1/1/2041", &ok));
    EXPECT_FALSE(du.dateStringIsSmaller("nonsense", "today", &ok));
    EXPECT_FALSE(ok);
}

TEST_F(DateUtilities, FormattingFromSeveralThreadsAtOnce)
{
    const qint64 s = secs(2026, 3, 5, 14, 7, 9);
    // The reference text is made before any thread starts, so it cannot be affected by the contest
    // for the cache.
    const QString expected = du.stringWithSeconds(s, QBDateStyleMedium, true, false);
    std::vector<std::thread> threads;
    std::atomic<int> wrong{0};
    // t is captured by value because the loop goes on changing it while the threads run; the other
    // captures are references to locals that outlive the threads.
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            // The style 1 + (i + t) % 4 goes through 1 to 4, starting at a different one from
            // thread to thread. Even threads ask for the time with styles 1 and 3, odd threads
            // with 2 and 4, so together they use eight different keys.
            for (int i = 0; i < 200; ++i) {
                // Every thread makes formatters of its own keys while the others read.
                du.stringWithSeconds(s, 1 + (i + t) % 4, true, (i % 2) == 0);
                if (du.stringWithSeconds(s, QBDateStyleMedium, true, false) != expected)
                    ++wrong;
            }
        });
    // Joining comes before the counter is read, and before the vector goes away: destroying a
    // thread that is still joinable ends the program.
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(wrong.load(), 0);
}

TEST_F(DateUtilities, PosixTimesAgreeWithDates)
{
    // The dates cover winter and summer time, the Unix epoch itself (01:00 in Berlin is second 0)
    // and a year past the 32-bit limits. None falls in the repeated hour of autumn, where one
    // wall-clock time stands for two Unix times and the way back would be ambiguous.
    for (const QDateTime& d : {QDateTime(QDate(2026, 1, 15), QTime(8, 0)), QDateTime(QDate(2026, 7, 15), QTime(23, 59, 59)),
                               QDateTime(QDate(1970, 1, 1), QTime(1, 0)), QDateTime(QDate(2045, 8, 1), QTime(12, 0))}) {
        const qint64 unix = d.toSecsSinceEpoch();
        EXPECT_EQ(QBDateUtilities::classicSecondsFromUnix(unix), *QBDateUtilities::classicSecondsFromDate(d))
            << d.toString(Qt::ISODate).toStdString();
        EXPECT_EQ(QBDateUtilities::unixFromClassicSeconds(QBDateUtilities::classicSecondsFromUnix(unix)), unix);
    }
}

TEST_F(DateUtilities, LocalTimeCacheAgreesAcrossZoneChangesAndFollowsANewZone)
{
    // Each zone's times around its changes of offset, in order and back
    // again, so that cached hours are met on both sides of a change.
    struct Zone {
        const char* name;
        std::vector<QDateTime> changes;   // UTC
    };
    const Zone zones[] = {
        {"Europe/Berlin", {QDateTime(QDate(2026, 3, 29), QTime(1, 0), Qt::UTC),
                           QDateTime(QDate(2026, 10, 25), QTime(1, 0), Qt::UTC)}},
        // Half-hour offsets and a change of half an hour.
        {"Australia/Lord_Howe", {QDateTime(QDate(2026, 4, 4), QTime(15, 0), Qt::UTC),
                                 QDateTime(QDate(2026, 10, 3), QTime(15, 30), Qt::UTC)}},
        {"America/St_Johns", {QDateTime(QDate(2026, 3, 8), QTime(5, 30), Qt::UTC)}},
    };
    for (const Zone& zone : zones) {
        qputenv("TZ", zone.name);
        tzset();
        // Called on the class, this drops hours remembered under the previous zone; it must follow
        // tzset, so that nothing is stored again with the old offset.
        QBLocalTimeCache::forgetAll();
        QBLocalTimeCache cache;
        for (const QDateTime& change : zone.changes) {
            const qint64 at = change.toSecsSinceEpoch();
            std::vector<qint64> times;
            // The distances touch both sides of the change and the edges of the hours around it.
            // For a change at 05:30 UTC, -1800 is 05:00:00, 1799 is 05:59:59 and 1800 is 06:00:00,
            // so one clock hour holds two offsets.
            for (qint64 d : {-7200, -3601, -3600, -1800, -1, 0, 1, 1799, 1800, 3599, 3600, 7200})
                times.push_back(at + d);
            for (int pass = 0; pass < 2; ++pass) {
                for (qint64 t : times)
                    EXPECT_EQ(cache.classicSecondsFromUnix(t), QBDateUtilities::classicSecondsFromUnix(t))
                        << zone.name << " " << t;
                // The second pass goes from late to early with the cache already filled, so a
                // remembered offset must not leak backwards over the change either.
                std::reverse(times.begin(), times.end());
            }
        }
    }
    // A zone set after an hour was met is used once the cache is told.
    qputenv("TZ", "UTC");
    tzset();
    QBLocalTimeCache::forgetAll();
    // This one object lives through the zone change below, so it must give up what it learned
    // under UTC.
    QBLocalTimeCache cache;
    const qint64 summer = QDateTime(QDate(2026, 7, 1), QTime(12, 0), Qt::UTC).toSecsSinceEpoch();
    EXPECT_EQ(cache.classicSecondsFromUnix(summer), QBDateUtilities::classicSecondsFromUnix(summer));
    qputenv("TZ", "Europe/Berlin");
    tzset();
    QBLocalTimeCache::forgetAll();
    EXPECT_EQ(cache.classicSecondsFromUnix(summer), QBDateUtilities::classicSecondsFromUnix(summer));
    // Here the value is checked against plain numbers, not against the other function: 24107 days
    // from 1904 to 1970 make 2082844800 seconds, and Berlin's summer time adds 7200. The zone left
    // behind is again the one the suite runs in.
    EXPECT_EQ(cache.classicSecondsFromUnix(summer) - summer, 2082844800 + 7200);
}
