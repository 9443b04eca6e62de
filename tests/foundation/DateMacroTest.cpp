/*
 * Turns counts of days into short date texts and compares them with dates formatted by the same
 * default locale, so the expectations hold under any regional setting. performMacro does this for
 * a single count and gives an empty optional when it has no answer. searchAndPerformMacro applies
 * it inside the nested dictionaries of a search job and returns a changed copy. Both take an
 * optional moment to count from, which most tests fix so that the result does not depend on the
 * day they run.
 */
#include "foundation/DateMacro.h"

#include <gtest/gtest.h>

#include <QLocale>

#include <limits>

using namespace ferrow;

TEST(DateMacro, DaysBeforeTodayAsShortDate)
{
    const QString macro = QStringLiteral("days_subtract_from_today");
    const auto today = DateMacro::performMacro(macro, 0);
    ASSERT_TRUE(today.has_value());
    // A date without time: the same as today's short date (unless the day
    // turned between the two calls).
    const QString expectedNow = QLocale().toString(QDate::currentDate(), QLocale::ShortFormat);
    // Midnight may pass after performMacro has run and before expectedNow is taken. The text is
    // then one day behind, and no other difference is accepted.
    if (*today != expectedNow)
        EXPECT_EQ(*today, QLocale().toString(QDate::currentDate().addDays(-1), QLocale::ShortFormat));

    const QDateTime now(QDate(2026, 3, 31), QTime(0, 30));
    EXPECT_EQ(DateMacro::performMacro(macro, 0, now), QLocale().toString(QDate(2026, 3, 31), QLocale::ShortFormat));
    EXPECT_EQ(DateMacro::performMacro(macro, 1, now), QLocale().toString(QDate(2026, 3, 30), QLocale::ShortFormat));
    // The expected date is worked out with 86400 seconds to a day, not with addDays: at 00:30 a
    // clock change of one hour between the two dates can move the result to the day before. A
    // negative count goes forward, so -36500 lands in March 2126.
    EXPECT_EQ(DateMacro::performMacro(macro, 365, now),
              QLocale().toString(now.addSecs(-qint64(365) * 86400).date(), QLocale::ShortFormat));
    // Far ahead of 2040, no wrap.
    EXPECT_EQ(DateMacro::performMacro(macro, -36500, now),
              QLocale().toString(now.addSecs(qint64(36500) * 86400).date(), QLocale::ShortFormat));
}

TEST(DateMacro, DayCountsBeyondTheYearsOneTo9999GiveNothing)
{
    const QString macro = QStringLiteral("days_subtract_from_today");
    const QDateTime now(QDate(2026, 3, 31), QTime(12, 0));
    // The quotient plus one is the smallest count whose product with 86400 no longer fits in 64
    // bits, and the lowest qint64 cannot be negated. Three million days do fit, but they are about
    // 8200 years, which leads before year 1 or past 9999, so the range of years needs its own
    // check.
    for (const qint64 count : {std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max(),
                               std::numeric_limits<qint64>::max() / 86400 + 1,
                               -(std::numeric_limits<qint64>::max() / 86400 + 1), qint64(3000000), qint64(-3000000)})
        EXPECT_FALSE(DateMacro::performMacro(macro, count, now).has_value()) << count;
    // The last days of the range still have their date.
    const qint64 toYearOne = QDate(1, 1, 2).daysTo(now.date());
    // Counting from noon, a zone offset that differs by less than twelve hours between the two
    // dates still leaves the result on 2 January.
    EXPECT_EQ(DateMacro::performMacro(macro, toYearOne, now), QLocale().toString(QDate(1, 1, 2), QLocale::ShortFormat));
}

TEST(DateMacro, OtherMacrosGiveNothing)
{
    // A count of 0 gives today under the known name, so the empty result here comes from the name
    // alone.
    EXPECT_FALSE(DateMacro::performMacro(QStringLiteral("days_add_to_today"), 0).has_value());
    EXPECT_FALSE(DateMacro::performMacro(QString(), 3).has_value());
}

TEST(DateMacro, BasicJobsResolveTheirRelativeDate)
{
    // The key "date" holds a number of days on the way in and the finished text on the way out.
    QVariantMap modified{{"operation", "days_subtract_from_today"}, {"date", 0}, {"whichDate", 1}};
    QVariantMap job{{"Name", "Recent"},
                    {"Criteria", QVariantMap{{"isModified", true}, {"modifiedStruct", modified}, {"isName", true}}}};
    const QVariantMap out = DateMacro::searchAndPerformMacro(job);
    const QVariantMap outModified = out["Criteria"].toMap()["modifiedStruct"].toMap();
    EXPECT_EQ(outModified["date"].toString(), *DateMacro::performMacro("days_subtract_from_today", 0));
    EXPECT_EQ(outModified["whichDate"], 1);
    EXPECT_EQ(out["Criteria"].toMap()["isName"], true);
    EXPECT_EQ(out["Name"], "Recent");
    // The original is not changed.
    EXPECT_EQ(job["Criteria"].toMap()["modifiedStruct"].toMap()["date"], 0);

    // Without "operation" (or without "modifiedStruct"), unchanged.
    QVariantMap plain{{"Criteria", QVariantMap{{"isModified", true}, {"modifiedStruct", QVariantMap{{"date", 4}}}}}};
    // The flag and the struct are both present here, but without "operation" the 4 is not taken as
    // a count of days.
    EXPECT_EQ(DateMacro::searchAndPerformMacro(plain), plain);
    QVariantMap none{{"Criteria", QVariantMap{{"isName", true}}}};
    EXPECT_EQ(DateMacro::searchAndPerformMacro(none), none);
}

TEST(DateMacro, EveryDateCriterionWithItsFlagEntryIsResolved)
{
    const QDateTime now(QDate(2026, 3, 31), QTime(15, 0));
    const QVariantMap macro{{"operation", "days_subtract_from_today"}, {"date", 7}, {"whichItem", 3}};
    // Seven days before 31 March is 24 March; at 15:00 a clock change of an hour in between does
    // not alter the date.
    const QString weekAgo = *DateMacro::performMacro("days_subtract_from_today", 7, now);
    const QVariantMap job{{"Criteria", QVariantMap{{"isModified", true}, {"modifiedStruct", macro},
                                                   {"isCreated", false}, {"createdStruct", macro},
                                                   {"dateTakenStruct", macro}}}};
    const QVariantMap out = DateMacro::searchAndPerformMacro(job, now)["Criteria"].toMap();
    // The flag entry counts by its presence, whatever its value.
    EXPECT_EQ(out["modifiedStruct"].toMap()["date"], weekAgo);
    // isCreated is false, yet its struct is resolved just like the modified one.
    EXPECT_EQ(out["createdStruct"].toMap()["date"], weekAgo);
    EXPECT_EQ(out["modifiedStruct"].toMap()["operation"], "days_subtract_from_today");
    // No "isDateTaken" entry: the number stays.
    EXPECT_EQ(out["dateTakenStruct"].toMap()["date"], 7);

    // A date already given as text, an unknown macro, a struct of the wrong
    // shape: left as they are.
    QVariantMap text = macro;
    text["date"] = "01/02/2026";
    QVariantMap unknown = macro;
    unknown["operation"] = "days_add_to_today";
    const QVariantMap other{{"Criteria", QVariantMap{{"isModified", true}, {"modifiedStruct", text},
                                                     {"isCreated", true}, {"createdStruct", unknown},
                                                     {"isDateTaken", true}, {"dateTakenStruct", "7"}}}};
    // The whole dictionary must come back equal, so the string "7" may not turn into an empty
    // dictionary, and the unknown macro must keep its number 7 rather than get an empty date.
    EXPECT_EQ(DateMacro::searchAndPerformMacro(other, now), other);
    const QVariantMap notADictionary{{"Criteria", "x"}};
    EXPECT_EQ(DateMacro::searchAndPerformMacro(notADictionary, now), notADictionary);
}
