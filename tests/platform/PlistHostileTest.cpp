// Property lists from outside: malformed, hostile and special files give a
// clear error and never crash, hang or grow without bound.
#include "PlistFixtures.h"
#include "TestSupport.h"

#include "platform/Plist.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QFile>
#include <QTimeZone>

#include <sys/stat.h>
#include <unistd.h>

using namespace ferrow;
using ferrow::test::BinaryPlist;

namespace {

// Wraps a body in the usual declaration, document type and plist element. Joining QByteArrays goes
// by length, so a NUL inside the body is kept and reaches the parser.
QByteArray xmlPlist(const QByteArray& body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
           "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
           "<plist version=\"1.0\">" + body + "</plist>\n";
}

} // namespace

TEST(PlistHostile, NulCharactersAreRefusedWithAMessageNeverAnAbort)
{
    struct Case { const char* name; QByteArray bytes; };
    // The length of 2 keeps the NUL as the second UTF-16 unit; without it the string would end
    // after the a.
    BinaryPlist utf16;
    utf16.top = utf16.add(BinaryPlist::utf16String(QString::fromUtf16(u"a\0", 2)));
    BinaryPlist key;
    {
        // add returns the index of the new object. Key and value are added before the dictionary
        // because it refers to them by index, and top then marks the dictionary as the root.
        const int k = key.add(BinaryPlist::asciiString(QByteArray("k\0y", 3)));
        const int v = key.add(BinaryPlist::asciiString("v"));
        key.top = key.add(BinaryPlist::dict(key, {k}, {v}));
    }
    const Case cases[] = {
        {"xml raw NUL in a string", xmlPlist(QByteArray("<dict><key>Name</key><string>a\0b</string></dict>", 49))},
        {"xml raw NUL in a key", xmlPlist(QByteArray("<dict><key>N\0</key><string>ab</string></dict>", 45))},
        {"xml character reference to NUL", xmlPlist("<dict><key>Name</key><string>a&#0;b</string></dict>")},
        {"binary UTF-16 \"a\\0\"", utf16.build()},
        {"binary key with a NUL", key.build()},
    };
    for (const Case& c : cases) {
        QString err;
        EXPECT_FALSE(plist::fromData(c.bytes, &err).isValid()) << c.name;
        EXPECT_FALSE(err.isEmpty()) << c.name;
    }

    QString err;
    EXPECT_TRUE(plist::toData(QVariantMap{{"k", QString::fromUtf16(u"a\0", 2)}}, plist::Format::Xml, &err).isEmpty());
    EXPECT_TRUE(err.contains("NUL"));
    // Cleared so that the check below cannot pass on the message of the first refusal.
    err.clear();
    EXPECT_TRUE(plist::toData(QVariantMap{{QString::fromUtf16(u"a\0", 2), 1}}, plist::Format::Binary, &err).isEmpty());
    EXPECT_TRUE(err.contains("NUL"));
}

TEST(PlistHostile, OnlyRegularFilesAreReadAndLargeOnesAreRefused)
{
    test::TempTree t;
    const QString fifo = t.at("fifo.plist");
    // A plain open of a pipe without a writer would block, and reading /dev/zero would never reach
    // an end, so the kind of file has to be known before any contents are read.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString zero = t.at("zero.plist");
    ASSERT_EQ(::symlink("/dev/zero", QFile::encodeName(zero).constData()), 0);
    const QString big = t.file("big.plist", "bplist00");
    // Sets the length to one byte over the limit without writing that much data; the added part
    // reads as zeros.
    ASSERT_EQ(::truncate(QFile::encodeName(big).constData(), plist::kMaxFileSize + 1), 0);
    t.folder("folder.plist");

    struct Case { QString path; const char* says; };
    const Case cases[] = {
        {fifo, "not a regular file"},
        {zero, "not a regular file"},
        {t.at("folder.plist"), "not a regular file"},
        {big, "too large"},
    };
    for (const Case& c : cases) {
        QString err;
        bool ok = true;
        EXPECT_TRUE(plist::readDictionary(c.path, &ok, &err).isEmpty()) << c.path.toStdString();
        EXPECT_FALSE(ok);
        EXPECT_TRUE(err.contains(c.says)) << err.toStdString();
        EXPECT_TRUE(err.contains(c.path)) << err.toStdString();
    }

    // A link to a regular file is read through.
    const QString real = t.at("real.plist");
    ASSERT_TRUE(plist::writeFile(real, QVariantMap{{"a", 1}}));
    // zero.plist above is a link too, so what counts is the kind of item at the end of the link
    // and not the link itself.
    const QString link = t.at("link.plist");
    ASSERT_EQ(::symlink(QFile::encodeName(real).constData(), QFile::encodeName(link).constData()), 0);
    EXPECT_EQ(plist::readDictionary(link).value("a").toLongLong(), 1);
}

TEST(PlistHostile, DeepNestingIsRefusedWhileReading)
{
    struct Case { const char* name; QByteArray bytes; bool readable; };
    auto xmlNest = [](int n) {
        return xmlPlist(QByteArray("<array>").repeated(n) + QByteArray("</array>").repeated(n));
    };
    // The cases at kMaxDepth and one above it fix the exact boundary in both formats: 512 levels
    // are read and 513 are refused. The far larger counts check that the refusal comes before the
    // nesting can exhaust the stack.
    const Case cases[] = {
        {"binary, 100,000 nested arrays", BinaryPlist::nestedArrays(100000), false},
        {"binary, 513 nested arrays", BinaryPlist::nestedArrays(plist::kMaxDepth + 1), false},
        {"binary, 512 nested arrays", BinaryPlist::nestedArrays(plist::kMaxDepth), true},
        {"xml, 1,000,000 nested arrays", xmlNest(1000000), false},
        {"xml, 1,000,000 unclosed arrays", xmlPlist(QByteArray("<array>").repeated(1000000)), false},
        {"xml, 513 nested arrays", xmlNest(plist::kMaxDepth + 1), false},
        {"xml, 512 nested arrays", xmlNest(plist::kMaxDepth), true},
    };
    for (const Case& c : cases) {
        QString err;
        const QVariant v = plist::fromData(c.bytes, &err);
        EXPECT_EQ(v.isValid(), c.readable) << c.name << ": " << err.toStdString();
        // The unclosed case is malformed as well as too deep, and reading may stop for either
        // reason, so both messages are accepted.
        if (!c.readable)
            EXPECT_TRUE(err.contains("nested too deeply") || err.contains("malformed")) << c.name << ": "
                                                                                        << err.toStdString();
    }
}

TEST(PlistHostile, SharedReferencesCountAgainstTheDepthLimit)
{
    // The top holds chain A (400 arrays) and chain B (400 arrays) whose last
    // array holds A again: 801 levels through B, though each chain alone is
    // within the limit and A is met a second time already checked.
    BinaryPlist p;
    // Objects are numbered in the order they are added: the top is 0, chain A is 1 to 400 and
    // chain B is 401 to 800. References here name objects that are added later, so changing the
    // order of the calls would change the graph.
    p.top = p.add(BinaryPlist::array(p, {1, 401}));
    for (int i = 1; i <= 400; ++i)
        p.add(i < 400 ? BinaryPlist::array(p, {i + 1}) : BinaryPlist::array(p, {}));
    // Counting the top as level 1, chain A first takes levels 2 to 401. Object 800 refers back to
    // 1, so on the second visit A takes levels 402 to 801 and passes the limit of 512. A reader
    // that merely remembered A as checked would miss this.
    for (int i = 401; i <= 800; ++i)
        p.add(i < 800 ? BinaryPlist::array(p, {i + 1}) : BinaryPlist::array(p, {1}));
    QString err;
    EXPECT_FALSE(plist::fromData(p.build(), &err).isValid());
    EXPECT_TRUE(err.contains("nested too deeply")) << err.toStdString();
}

TEST(PlistHostile, EntityExpansionIsRefused)
{
    QByteArray lol = "<?xml version=\"1.0\"?>\n<!DOCTYPE plist [\n<!ENTITY a \"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\">\n";
    char prev = 'a';
    // prev stays one letter behind e, so b holds ten references to a, c holds ten to b, and so on.
    // From b to k there are ten steps, so one use of k stands for 10^10 copies of the text of a.
    for (char e = 'b'; e <= 'k'; ++e, ++prev)
        lol += QByteArray("<!ENTITY ") + e + " \"" + QByteArray("&") .append(prev).append(';').repeated(10) + "\">\n";
    lol += "]>\n<plist><string>&k;</string></plist>\n";
    QString err;
    EXPECT_FALSE(plist::fromData(lol, &err).isValid());
    EXPECT_FALSE(err.isEmpty());
}

TEST(PlistHostile, EntityDeclarationsAreRefused)
{
    // One 4,000-character entity used 3,000 times: a 12 MB string from a
    // file of 20 KB, and each parser limit on a single expansion is met.
    const QByteArray manyUses = "<?xml version=\"1.0\"?>\n<!DOCTYPE plist [\n<!ENTITY e \""
                                + QByteArray(4000, 'e') + "\">\n]>\n<plist><dict><key>k</key><string>"
                                + QByteArray("&e;").repeated(3000) + "</string></dict></plist>\n";
    struct Case { const char* name; QByteArray bytes; };
    // The second case never uses its entity, so the declaration itself is the reason to refuse,
    // whatever it would expand to.
    const Case cases[] = {
        {"an internal entity used 3,000 times", manyUses},
        {"an internal entity never used",
         "<!DOCTYPE plist [<!ENTITY e \"x\">]><plist><string>a</string></plist>"},
        {"an external entity", "<!DOCTYPE plist [<!ENTITY e SYSTEM \"file:///etc/passwd\">]>"
                               "<plist><string>&e;</string></plist>"},
        {"a parameter entity", "<!DOCTYPE plist [<!ENTITY % e \"x\">]><plist><string>a</string></plist>"},
    };
    for (const Case& c : cases) {
        QString err;
        EXPECT_FALSE(plist::fromData(c.bytes, &err).isValid()) << c.name;
        EXPECT_TRUE(err.contains("declares entities")) << c.name << ": " << err.toStdString();
    }
    // The usual document type, and one with an internal subset of other
    // declarations, are read.
    QString err;
    EXPECT_EQ(plist::fromData(xmlPlist("<string>a</string>"), &err), QVariant("a")) << err.toStdString();
    // An internal subset as such is allowed; it is an entity declaration inside it that is
    // refused.
    EXPECT_EQ(plist::fromData("<!DOCTYPE plist [<!ELEMENT plist ANY>]><plist><string>a</string></plist>", &err),
              QVariant("a"))
        << err.toStdString();
}

TEST(PlistHostile, SharedStringsCountAgainstTheBytesBuilt)
{
    // One string referred to from many places counts at every place; a list
    // may build 64 times its size (at least 1 MiB, at most 512 MiB).
    struct Case { const char* name; int length; int uses; bool readable; };
    // The limit follows the size of the list. At 100,000 bytes it is about 6.4 million: 60 uses
    // build 6.0 million and pass, 70 build 7.0 million and fail. The first case is a list of
    // little more than 20,000 bytes, so its limit is less than 2 million, far below the 40 million
    // it would build.
    const Case cases[] = {
        {"20 KB used 2,000 times (40 MB)", 20000, 2000, false},
        {"1 MB used 3,000 times (3 GB)", 1 << 20, 3000, false},
        {"1 KB used 60 times: under the 1 MiB floor", 1000, 60, true},
        {"100 KB used 60 times: under 64 times the file", 100000, 60, true},
        {"100 KB used 70 times: over 64 times the file", 100000, 70, false},
    };
    for (const Case& c : cases) {
        const QByteArray bytes = test::BinaryPlist::sharedString(c.length, c.uses);
        QString err;
        const QVariant v = plist::fromData(bytes, &err);
        EXPECT_EQ(v.isValid(), c.readable) << c.name << ": " << err.toStdString();
        if (c.readable)
            EXPECT_EQ(v.toList().size(), c.uses) << c.name;
        else
            EXPECT_TRUE(err.contains("expands to more than")) << c.name << ": " << err.toStdString();
    }
}

TEST(PlistHostile, SharedReferencesCountAgainstTheValueLimit)
{
    // 24 arrays, each holding the next one twice: 2^25 values when expanded.
    QString err;
    const QByteArray doubled = BinaryPlist::doublyReferencedArrays(24);
    // The list is tiny while its expansion is not, so a limit on the file size alone would not
    // catch it.
    EXPECT_LT(doubled.size(), 400);
    EXPECT_FALSE(plist::fromData(doubled, &err).isValid());
    EXPECT_TRUE(err.contains("too many values") || err.contains("expands to more than")) << err.toStdString();

    // A few shared references are ordinary and read as copies.
    const QVariant small = plist::fromData(BinaryPlist::doublyReferencedArrays(3), &err);
    ASSERT_TRUE(small.isValid()) << err.toStdString();
    EXPECT_EQ(small.toList().size(), 2);
    EXPECT_EQ(small.toList().at(0), small.toList().at(1));

    // An array that holds itself.
    BinaryPlist cycle;
    // The first object gets index 0 and its one reference is also 0, so following it would never
    // end. It has an error of its own, apart from the depth limit.
    cycle.top = cycle.add(BinaryPlist::array(cycle, {0}));
    err.clear();
    EXPECT_FALSE(plist::fromData(cycle.build(), &err).isValid());
    EXPECT_TRUE(err.contains("contains itself")) << err.toStdString();
}

TEST(PlistHostile, LargeBinaryArrayReadsWhole)
{
    // 100,000 integers are more than two-byte references can number, so checking the last one
    // covers wider references too. The limits on expansion must also leave a large plain list
    // alone.
    const QVariant v = plist::fromData(BinaryPlist::integerArray(100000));
    ASSERT_EQ(v.toList().size(), 100000);
    EXPECT_EQ(v.toList().at(99999).toLongLong(), 99999);
}

TEST(PlistHostile, MalformedBinaryTablesGiveErrors)
{
    const QByteArray good = BinaryPlist::integerArray(3);
    // A binary list ends in a 32-byte trailer. In it byte 6 is the offset size, byte 7 the
    // reference size, and from 8, 16 and 24 come the object count, the top object and the position
    // of the offset table, each in 8 big-endian bytes.
    const qsizetype trailer = good.size() - 32;
    struct Case { const char* name; QByteArray bytes; };
    // Works on a copy of good and overwrites as many bytes as it is given, so the length of the
    // list and the place of everything after the change stay the same.
    auto patched = [&](qsizetype at, QByteArray with) {
        QByteArray b = good;
        b.replace(at, with.size(), with);
        return b;
    };
    // Objects start after the 8-byte header, so byte 8 is the marker of the array and its
    // references start at 9. The marker AF 13 announces a count in 8 bytes, here 2^63-1. That
    // count times a reference size above 1 does not fit in a signed 64-bit number, so a bounds
    // check has to allow for overflow.
    const Case cases[] = {
        {"offset size 0", patched(trailer + 6, QByteArray(1, 0))},
        {"reference size 9", patched(trailer + 7, QByteArray(1, 9))},
        {"object count huge", patched(trailer + 8, QByteArray::fromHex("7fffffffffffffff"))},
        {"top object out of range", patched(trailer + 16, QByteArray::fromHex("00000000000000ff"))},
        {"offset table past the end", patched(trailer + 24, QByteArray::fromHex("00000000ffffff00"))},
        {"offset into the trailer", patched(trailer - 4, QByteArray::fromHex("0000ffff"))},
        {"reference to a missing object", patched(9, QByteArray::fromHex("000000ff"))},
        {"array longer than the data", patched(8, QByteArray::fromHex("af137fffffffffffffff"))},
        {"unknown marker", patched(8, QByteArray::fromHex("f0"))},
    };
    for (const Case& c : cases) {
        QString err;
        EXPECT_FALSE(plist::fromData(c.bytes, &err).isValid()) << c.name;
        EXPECT_FALSE(err.isEmpty()) << c.name;
    }
    // Every truncation of a valid list is an error, never a crash.
    const QByteArray sample = plist::toData(QVariantMap{{"a", QVariantList{1, "two", 2.5, true}},
                                                        {"d", QDateTime::currentDateTimeUtc()}},
                                            plist::Format::Binary);
    // The trailer is found from the end, so after a cut other bytes take its place, and the sizes,
    // counts and offsets read from them can be anything.
    for (qsizetype n = 0; n < sample.size(); ++n)
        EXPECT_FALSE(plist::fromData(sample.left(n)).isValid()) << n;
}

// A char instruction gives UTF-16 code units in hexadecimal: 1 becomes U+0001, and DC80 d801
// become two lone surrogates, none of which XML 1.0 can hold directly. 0 is refused like other
// NULs, and 10000 because it does not fit in 16 bits. Other instructions are dropped, so a and b
// join to ab.
TEST(PlistHostile, XmlValuesParseOrGiveAnError)
{
    struct Case { const char* name; QByteArray body; QVariant expected; };
    // An invalid QVariant, which is also what a failed read returns, marks the cases that must be
    // refused.
    const QVariant error;
    // Dates may run from year 1 to 9999, counted in UTC: 9999-12-31T23:00:00-05:00 is 04:00 on the
    // first day of year 10000 and is refused. Integers must fit in signed 64 bits, so
    // 9223372036854775807 passes and one more fails. AAH/ decodes to the bytes 00 01 FF, and the
    // line break after it is skipped.
    const Case cases[] = {
        {"integer", "<integer>42</integer>", qint64(42)},
        {"negative integer", "<integer>-9223372036854775808</integer>", qint64(INT64_MIN)},
        {"largest integer", "<integer>9223372036854775807</integer>", qint64(INT64_MAX)},
        {"integer past 64 bits", "<integer>99999999999999999999</integer>", error},
        {"integer one past the largest", "<integer>9223372036854775808</integer>", error},
        {"integer with letters", "<integer>12ab</integer>", error},
        {"empty integer", "<integer></integer>", error},
        {"date", "<date>2009-05-14T13:45:12Z</date>",
         QDateTime(QDate(2009, 5, 14), QTime(13, 45, 12), QTimeZone::utc())},
        {"garbage date", "<date>garbage</date>", error},
        {"empty date", "<date></date>", error},
        {"real", "<real>2.5</real>", 2.5},
        {"garbage real", "<real>two</real>", error},
        {"data", "<data>AAH/\n</data>", QByteArray("\x00\x01\xff", 3)},
        {"bad base64", "<data>!!!</data>", error},
        {"unknown element", "<thing/>", error},
        {"key without value", "<dict><key>a</key></dict>", error},
        {"value without key", "<dict><string>a</string></dict>", error},
        {"element inside a string", "<string>a<b/></string>", error},
        {"true", "<true/>", true},
        {"empty true element", "<true></true>", true},
        {"false", "<false/>", false},
        {"text inside true", "<true>garbage</true>", error},
        {"text inside false", "<false>no</false>", error},
        {"duplicate key", "<dict><key>a</key><string>1</string><key>a</key><string>2</string></dict>", error},
        {"duplicate key apart", "<dict><key>a</key><true/><key>b</key><true/><key>a</key><true/></dict>", error},
        {"first day of year 1", "<date>0001-01-01T00:00:00Z</date>",
         QDateTime(QDate(1, 1, 1), QTime(0, 0), QTimeZone::utc())},
        {"last second of 9999", "<date>9999-12-31T23:59:59Z</date>",
         QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59), QTimeZone::utc())},
        {"year 0", "<date>0000-12-31T00:00:00Z</date>", error},
        {"year 10000 through its zone", "<date>9999-12-31T23:00:00-05:00</date>", error},
        {"date with milliseconds", "<date>1800-02-03T04:05:06.789Z</date>",
         QDateTime(QDate(1800, 2, 3), QTime(4, 5, 6, 789), QTimeZone::utc())},
        {"char instruction", "<string>a<?char 1?>b<?char DC80 d801?></string>",
         QString("a") + QChar(1) + "b" + QChar(0xDC80) + QChar(0xD801)},
        {"char instruction for NUL", "<string><?char 0?></string>", error},
        {"malformed char instruction", "<string><?char x?></string>", error},
        {"char instruction past 16 bits", "<string><?char 10000?></string>", error},
        {"other instruction inside a string", "<string>a<?other 1?>b</string>", QString("ab")},
    };
    for (const Case& c : cases) {
        QString err;
        const QVariant v = plist::fromData(xmlPlist(c.body), &err);
        if (!c.expected.isValid()) {
            EXPECT_FALSE(v.isValid()) << c.name;
            EXPECT_FALSE(err.isEmpty()) << c.name;
        } else {
            EXPECT_EQ(v, c.expected) << c.name << ": " << err.toStdString();
        }
        // A repeated key is refused, not settled by taking the first or the last value, even when
        // another key stands between the two. The message names the key.
        if (QByteArray(c.name).startsWith("duplicate key"))
            EXPECT_TRUE(err.contains("\"a\" twice")) << err.toStdString();
        if (QByteArray(c.name).startsWith("text inside"))
            EXPECT_TRUE(err.contains("text inside")) << err.toStdString();
    }
}

TEST(PlistHostile, ByteOrderMarkBeforeXmlIsAccepted)
{
    const QByteArray xml = plist::toData(QVariantMap{{"a", "b"}});
    // An XML declaration may stand only at the very start of a document, so a strict parser would
    // refuse white space before it. The mark and the white space have to be skipped before
    // parsing, whether they come together or alone.
    for (const QByteArray& prefix : {QByteArray("\xEF\xBB\xBF"), QByteArray("\xEF\xBB\xBF\n  "), QByteArray("\n")}) {
        QString err;
        EXPECT_EQ(plist::fromData(prefix + xml, &err).toMap().value("a"), "b") << err.toStdString();
    }
}
