// Counts, sizes, durations and coordinates as text.
#include "foundation/QBNumberUtilities.h"

#include "foundation/GlobalState.h"
#include "foundation/QBZTPreferences.h"

#include <gtest/gtest.h>

#include <QLocale>

using namespace ferrow;

namespace {

// Formats numbers with a fixed US English locale, so the expected texts don't depend on the
// machine's settings.
class NumberUtilities : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The shared instance keeps the locale it was made with.
        old_ = QLocale();
        // The default must be in place when sharedControl makes the instance; it is put back
        // straight after, so other tests keep their own.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        QBNumberUtilities::sharedControl();
        QLocale::setDefault(old_);
    }
    // The system version is global and one test lowers it, so it is raised again after each.
    void TearDown() override { SetSystemVersion(0x1068); }
    QBNumberUtilities& nu = QBNumberUtilities::sharedControl();
    static inline QLocale old_;
};

} // namespace

// Below an hour the text is minutes and seconds; from 3600 on, unpadded hours come first. For
// example 7384 = 2 × 3600 + 3 × 60 + 4 gives 2:03:04. Negative input counts as zero.
TEST_F(NumberUtilities, Durations)
{
    struct Case { qint32 seconds; const char* text; };
    for (const Case& c : {Case{0, "00:00"}, Case{-3, "00:00"}, Case{59, "00:59"}, Case{61, "01:01"},
                          Case{600, "10:00"}, Case{3600, "1:00:00"}, Case{3605, "1:00:05"}, Case{7384, "2:03:04"},
                          Case{360000, "100:00:00"}, Case{40000 * 60, "666:40:00"}})
        EXPECT_EQ(QBNumberUtilities::secondsToFormatString(c.seconds), QString::fromUtf8(c.text)) << c.seconds;
}

TEST_F(NumberUtilities, Coordinates)
{
    EXPECT_EQ(QBNumberUtilities::mpsFromDegrees(45.5, "N"), QString::fromUtf8("45\u00B0 30' 0.000\" N"));
    EXPECT_EQ(QBNumberUtilities::mpsFromDegrees(12.01, "E"), QString::fromUtf8("12\u00B0 0' 36.000\" E"));
    EXPECT_EQ(QBNumberUtilities::mpsFromDegrees(122.4194, "W"), QString::fromUtf8("122\u00B0 25' 9.840\" W"));
    EXPECT_EQ(QBNumberUtilities::mpsFromDegrees(0.0, "N"), "");
    EXPECT_EQ(QBNumberUtilities::mpsFromDegrees(-3.0, "S"), "");
    EXPECT_EQ(QBNumberUtilities::mpsFromDegrees(std::nan(""), "S"), "");
}

// Scales 1 to 3 force bytes, KB or MB; 4 picks the unit by size, up to TB. The flag chooses two
// decimals over one, so 1,536,000 becomes 1.54 MB. Bytes have no decimals.
TEST_F(NumberUtilities, SizesByScaleAndPrecision)
{
    SetSystemVersion(0x1068);
    struct Case { quint64 size; qint16 scale; bool twoDigits; const char* text; };
    const quint64 tb = 1000ull * 1000 * 1000 * 1000;
    for (const Case& c : {Case{0, 4, false, "0 bytes"}, Case{999, 4, false, "999 bytes"},
                          Case{1000, 4, false, "1.0 KB"}, Case{1000, 4, true, "1.00 KB"},
                          Case{1536000, 4, true, "1.54 MB"}, Case{5000000, 1, false, "5,000,000 bytes"},
                          Case{5000000, 2, false, "5,000.0 KB"}, Case{5 * tb, 3, false, "5,000,000.0 MB"},
                          Case{5 * tb, 4, false, "5.0 TB"}, Case{5 * tb, 0, false, "5,000,000.0 MB"},
                          Case{2500000000ull, 4, true, "2.50 GB"}, Case{7000 * tb, 4, false, "7,000.0 TB"},
                          // Scale 5 caps at gigabytes; smaller sizes keep their own unit.
                          Case{5 * tb, 5, false, "5,000.0 GB"}, Case{2500000000ull, 5, true, "2.50 GB"},
                          Case{1536000, 5, true, "1.54 MB"}, Case{999, 5, false, "999 bytes"}})
        EXPECT_EQ(nu.sizeToFormatString(c.size, c.scale, c.twoDigits), QString::fromLatin1(c.text))
            << c.size << " scale " << c.scale;

    // Before 10.6 the unit is 1024.
    SetSystemVersion(0x1058);
    // 1000 is still under 1024 and so stays in bytes, with grouping.
    EXPECT_EQ(nu.sizeToFormatString(1000, 4, false), "1,000 bytes");
    EXPECT_EQ(nu.sizeToFormatString(1024, 4, false), "1.0 KB");
}

TEST_F(NumberUtilities, SizeReadsThePreferencesOrTheirDefaults)
{
    // The first half needs the defaults, so no preferences object may be left over from elsewhere.
    ASSERT_EQ(GetGlobalPrefs(), nullptr);
    EXPECT_EQ(nu.sizeToFormatString(1000), "1.00 KB"); // scale 4, double precision YES

    auto prefs = QBZTPreferences::initWithApplication({"org.ferrow.test.numbers"}, nullptr);
    ASSERT_TRUE(prefs);
    SetGlobalPrefs(prefs.get());
    prefs->setObject(false, "Double Precision");
    prefs->setObject(qint64(2), "Size Scale");
    EXPECT_EQ(nu.sizeToFormatString(5000000000ull), "5,000,000.0 KB");
    // The global holds a plain pointer, so it is cleared before prefs is destroyed.
    SetGlobalPrefs(nullptr);
}

TEST_F(NumberUtilities, CountsUseTheLocaleGrouping)
{
    EXPECT_EQ(nu.numberToFormatString(0), "0");
    EXPECT_EQ(nu.numberToFormatString(1234567), "1,234,567");
    EXPECT_EQ(nu.numberToFormatString(1234.5), "1,234.5");
    EXPECT_EQ(nu.numberToFormatString(-42), "-42");
    // Fractions are cut to three decimals, while whole numbers show none.
    EXPECT_EQ(nu.numberToFormatString(0.12345), "0.123");
}
