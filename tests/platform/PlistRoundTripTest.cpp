// Whatever the property-list writers write, the readers read back as it was,
// in both formats.
#include "PlistFixtures.h"
#include "TestSupport.h"

#include "platform/PathBytes.h"
#include "platform/Plist.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QTimeZone>

#include <cmath>

using namespace ferrow;

namespace {

// The loops over formats below take them from this list, so a case added to a test runs for both.
constexpr plist::Format kFormats[] = {plist::Format::Xml, plist::Format::Binary};

const char* formatName(plist::Format f)
{
    return f == plist::Format::Xml ? "xml" : "binary";
}

// Writes and reads in one go. The reader is not told the format, so it has to recognise it from
// the bytes. An invalid QVariant stands for a failure in either half.
QVariant roundTrip(const QVariant& value, plist::Format format, QString* err)
{
    const QByteArray bytes = plist::toData(value, format, err);
    // Empty bytes mean that the writer refused. Returning before the read leaves the writer's
    // message in err.
    if (bytes.isEmpty())
        return {};
    return plist::fromData(bytes, err);
}

} // namespace

TEST(PlistRoundTrip, EveryClassOfCharacterReadsBackAsWritten)
{
    struct Case { const char* name; QString text; };
    // In the UTF-16 literals a hex escape runs on for as long as hex digits follow, so the letter
    // after one has to be something like z: \xD800z is a lone surrogate and a z, while an a there
    // would join the number.
    const Case cases[] = {
        {"printable ASCII", QString::fromLatin1(" !\"#$%&'()*+,-./09:;<=>?@AZ[\\]^_`az{|}~")},
        {"markup characters", "<a>&amp;]]></a>"},
        {"tab and line feed", "a\tb\nc"},
        {"carriage return", "a\rb\r\nc\r"},
        {"every other C0 control", [] {
             QString s;
             for (char16_t c = 1; c < 0x20; ++c)
                 s += QChar(c);
             return s;
         }()},
        {"DEL and C1 controls", QString::fromUtf16(u"\x007F\x0080\x0085\x009F")},
        {"Latin, Greek, CJK", QString::fromUtf16(u"été Ωμέγα 漢字")},
        {"noncharacters", QString::fromUtf16(u"\xFDD0\xFFFE\xFFFF")},
        {"byte-order mark and private use", QString::fromUtf16(u"\xFEFF\xE000\xF8FF")},
        {"a character beyond the BMP", QString::fromUtf16(u"a\xD83D\xDE00z")},
        {"lone high surrogate", QString::fromUtf16(u"a\xD800z")},
        {"lone low surrogate", QString::fromUtf16(u"a\xDC00z")},
        {"surrogates reversed", QString::fromUtf16(u"\xDE00\xD83D")},
        {"high surrogate at the end", QString::fromUtf16(u"z\xDBFF")},
        {"a name that is not UTF-8", decodePath(QByteArray("caf\xE9\x01\xFF.txt"))},
        {"only blanks", "  \t\n "},
        {"empty", ""},
    };
    for (const plist::Format f : kFormats) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(formatName(f)) + ": " + c.name);
            // The text is tested as a key, a value and a list element. Doubling it brings its end
            // next to its start: the reversed surrogates DE00 D83D become DE00 D83D DE00 D83D,
            // with a valid pair in the middle and a lone half on each side. An empty text gets the
            // key "key" instead.
            const QVariantMap value{{c.text.isEmpty() ? QStringLiteral("key") : c.text, c.text},
                                    {"list", QVariantList{c.text, c.text + c.text}}};
            QString err;
            const QVariant back = roundTrip(value, f, &err);
            ASSERT_TRUE(back.isValid()) << err.toStdString();
            EXPECT_EQ(back.toMap(), value);
        }
    }
    // Every UTF-16 unit but NUL, one string.
    QString all;
    // The counter is wider than 16 bits because a char16_t would wrap from 0xFFFF to 0 and the
    // loop would not end. In this order DBFF stands just before DC00, so those two form the only
    // valid pair and the other surrogates are lone.
    for (uint c = 1; c <= 0xFFFF; ++c)
        all += QChar(char16_t(c));
    for (const plist::Format f : kFormats) {
        QString err;
        EXPECT_EQ(roundTrip(QVariantList{all}, f, &err), QVariant(QVariantList{all})) << formatName(f) << err.toStdString();
    }
}

TEST(PlistRoundTrip, EveryDateOfTheYears1To9999IsWrittenAndReadBack)
{
    const QTimeZone utc = QTimeZone::utc();
    // Edges of the range, fractions of a second on both sides of 2001, and 2038-01-19 03:14:08,
    // one second more than a signed 32-bit Unix time holds. The last entry is two hours ahead of
    // UTC, so 15:45:12 has to come back as 13:45:12 UTC.
    const QDateTime dates[] = {
        QDateTime(QDate(1, 1, 1), QTime(0, 0), utc),
        QDateTime(QDate(1, 1, 1), QTime(0, 0, 0, 1), utc),
        QDateTime(QDate(1582, 10, 15), QTime(12, 0), utc),
        QDateTime(QDate(1900, 2, 28), QTime(23, 59, 59), utc),
        QDateTime(QDate(1933, 1, 1), QTime(0, 0), utc),
        QDateTime(QDate(1969, 12, 31), QTime(23, 59, 59, 999), utc),
        QDateTime(QDate(2001, 1, 1), QTime(0, 0), utc),
        QDateTime(QDate(2038, 1, 19), QTime(3, 14, 8), utc),
        QDateTime(QDate(2070, 1, 1), QTime(0, 0), utc),
        QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59, 999), utc),
        QDateTime(QDate(2009, 5, 14), QTime(15, 45, 12), QTimeZone(7200)),
    };
    for (const plist::Format f : kFormats) {
        for (const QDateTime& d : dates) {
            QString err;
            const QVariant back = roundTrip(QVariantMap{{"d", d}}, f, &err);
            ASSERT_TRUE(back.isValid()) << formatName(f) << " " << d.toString(Qt::ISODateWithMs).toStdString() << ": "
                                        << err.toStdString();
            EXPECT_EQ(back.toMap().value("d").toDateTime(), d) << formatName(f);
            // QDateTime equality compares instants whatever their offsets, so the offset needs a
            // check of its own.
            EXPECT_EQ(back.toMap().value("d").toDateTime().offsetFromUtc(), 0);
        }
        // Outside the years 1 to 9999: refused with a message, not written.
        for (const QDateTime& d : {QDateTime(QDate(-1, 12, 31), QTime(23, 59), utc),
                                   QDateTime(QDate(10000, 1, 1), QTime(0, 0), utc), QDateTime()}) {
            QString err;
            // Qt has no year 0, so the year before 1 is written -1. The third value is an invalid
            // date.
            EXPECT_TRUE(plist::toData(QVariantMap{{"d", d}}, f, &err).isEmpty()) << formatName(f);
            EXPECT_TRUE(err.contains("cannot be stored")) << err.toStdString();
        }
    }
    // A binary list's dates outside the same years are refused on reading.
    const double first = -63113904000.0; // 0001-01-01 from 2001-01-01
    // From 2001-01-01 to 10000-01-01 there are 2921574 days, or 252423993600 seconds; this is one
    // millisecond less.
    const double last = 252423993599.999;
    struct Case { double seconds; bool readable; };
    // Both ends are inclusive. NaN is neither below the first nor above the last, so a test for
    // those two alone would let it through.
    const Case cases[] = {{first, true}, {last, true}, {first - 1, false}, {last + 1, false},
                          {2.6e11, false}, {-2.5e11, false}, {INFINITY, false}, {NAN, false}};
    for (const Case& c : cases) {
        // The list is built by hand because plist::toData refuses such dates. The date itself is
        // the top object.
        test::BinaryPlist p;
        p.top = p.add(test::BinaryPlist::date(c.seconds));
        QString err;
        EXPECT_EQ(plist::fromData(p.build(), &err).isValid(), c.readable) << c.seconds << ": " << err.toStdString();
    }
}

TEST(PlistRoundTrip, EveryKindOfValueReadsBack)
{
    QVariantList many;
    // The strings are all different, so sharing equal objects could not bring the count below
    // 65536.
    for (int i = 0; i < 70000; ++i)
        many.append(QString::number(i)); // more objects than two-byte references reach
    // The integers lie on either side of what one, two and four bytes hold. The long data and the
    // long string have lengths that do not fit in 16 bits.
    const QVariantMap value{
        {"integers", QVariantList{qint64(0), qint64(255), qint64(256), qint64(65535), qint64(65536),
                                  qint64(4294967295LL), qint64(4294967296LL), qint64(INT64_MAX), qint64(-1), qint64(INT64_MIN)}},
        {"reals", QVariantList{0.0, -0.0, 0.1, 1e-300, 1.7976931348623157e308, 2.5, -3.75, HUGE_VAL, -HUGE_VAL}},
        {"booleans", QVariantList{true, false, true}},
        {"data", QVariantList{QByteArray(), QByteArray("\x00\x01\xff", 3), QByteArray(100000, '\x7f')}},
        {"empty", QVariantList{QVariantList{}, QVariantMap{}, QString()}},
        {"long string", QString(100000, QChar(u'é'))},
        {"many", many},
        {"nested", QVariantMap{{"a", QVariantList{QVariantMap{{"b", QVariantList{1, "two"}}}}}}},
    };
    for (const plist::Format f : kFormats) {
        QString err;
        const QVariant back = roundTrip(value, f, &err);
        ASSERT_TRUE(back.isValid()) << formatName(f) << ": " << err.toStdString();
        EXPECT_EQ(back.toMap(), plist::normalized(value).toMap()) << formatName(f);
        // Compared with the raw input as well, so a change made by normalized() itself cannot hide
        // a changed integer.
        EXPECT_EQ(back.toMap().value("integers"), value.value("integers")) << formatName(f);
        // NaN equals nothing, itself included.
        const QVariant nan = roundTrip(QVariantList{std::nan("")}, f, &err);
        // A failed trip also fails here, since an invalid QVariant converts to 0.
        EXPECT_TRUE(std::isnan(nan.toList().value(0).toDouble())) << formatName(f);
    }
}

TEST(PlistRoundTrip, WhatCannotBeReadBackIsNotWritten)
{
    QVariant deep = QVariantList{};
    // Starts from one list and wraps it kMaxDepth - 1 times, which gives exactly kMaxDepth levels:
    // with a limit of 3, two wraps make three lists.
    for (int i = 1; i < plist::kMaxDepth; ++i)
        deep = QVariantList{deep};
    for (const plist::Format f : kFormats) {
        QString err;
        EXPECT_TRUE(roundTrip(deep, f, &err).isValid()) << formatName(f) << ": " << err.toStdString();
        err.clear();
        // One level more than the depth that just passed. The writer has to refuse it, so no bytes
        // come out that the reader would reject.
        EXPECT_TRUE(plist::toData(QVariantList{deep}, f, &err).isEmpty()) << formatName(f);
        EXPECT_TRUE(err.contains("nested")) << err.toStdString();
    }
}
