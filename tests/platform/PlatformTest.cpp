/*
 * Checks how property lists, string tables, notifications and object serial numbers behave at the
 * platform layer. The property list tests share one sample map, which is written, read back and
 * compared, or cut short and refused. Notifications go through two shared centers: one delivers
 * later on the main thread, the other calls observers inside post(). Observers are tied to a
 * QObject, whose destruction ends the subscription. Object ids are strings, so one that outlives
 * its object finds nothing.
 */
#include "TestSupport.h"

#include "platform/NotificationCenter.h"
#include "platform/ObjectRegistry.h"
#include "platform/Plist.h"
#include "platform/StringTable.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QFile>
#include <QSize>
#include <QThread>
#include <QTimeZone>

using namespace ferrow;

namespace {

QVariantMap sample()
{
    // The byte data needs its explicit length of 3, since its first byte is NUL. 5000000000 does
    // not fit in 32 bits, and the nested and empty maps check that structure survives as well as
    // plain values.
    return QVariantMap{
        {"string", QStringLiteral("été ✓")},
        {"int", qint64(-42)},
        {"big", qint64(5000000000LL)},
        {"real", 2.5},
        {"bool", true},
        {"data", QByteArray("\x00\x01\xff", 3)},
        {"date", QDateTime(QDate(2009, 5, 14), QTime(13, 45, 12), QTimeZone::utc())},
        {"list", QVariantList{qint64(1), QStringLiteral("two"), QVariantMap{{"k", false}}}},
        {"empty", QVariantMap{}},
    };
}

} // namespace

TEST(Plist, RoundTripsEveryTypeInBothFormats)
{
    for (auto format : {plist::Format::Xml, plist::Format::Binary}) {
        QString err;
        const QByteArray bytes = plist::toData(sample(), format, &err);
        ASSERT_FALSE(bytes.isEmpty()) << err.toStdString();
        const QVariant back = plist::fromData(bytes, &err);
        ASSERT_TRUE(back.isValid()) << err.toStdString();
        EXPECT_EQ(back.toMap(), sample());
    }
}

TEST(Plist, MalformedInputGivesAClearErrorAndKeepsTheFile)
{
    test::TempTree t;
    const QByteArray good = plist::toData(sample());
    struct Case { const char* name; QByteArray bytes; };
    const Case cases[] = {
        {"empty", QByteArray()},
        {"garbage", QByteArray("not a plist at all")},
        {"truncated xml", good.left(good.size() / 2)},
        {"truncated binary", plist::toData(sample(), plist::Format::Binary).left(40)},
        {"binary header only", QByteArray("bplist00")},
    };
    for (const Case& c : cases) {
        const QString p = t.file(QString::fromLatin1(c.name) + ".plist", c.bytes);
        QString err;
        // ok starts as true, so the check shows that a failed read sets it to false.
        bool ok = true;
        const QVariantMap m = plist::readDictionary(p, &ok, &err);
        EXPECT_FALSE(ok) << c.name;
        EXPECT_TRUE(m.isEmpty()) << c.name;
        EXPECT_FALSE(err.isEmpty()) << c.name;
        QFile f(p);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), c.bytes) << c.name;
    }
    QString err;
    EXPECT_FALSE(plist::readFile(t.at("missing.plist"), &err).isValid());
    EXPECT_TRUE(err.contains("missing.plist"));
}

TEST(Plist, WriteIsAtomicAndRefusesUnstorableValues)
{
    test::TempTree t;
    const QString p = t.at("sub/dir/prefs.plist");
    ASSERT_TRUE(plist::writeFile(p, sample()));
    EXPECT_EQ(plist::readFile(p).toMap(), sample());

    QString err;
    // A QSize has no property list form. The conversion has to fail before the target is replaced,
    // or the good list from the first write would be lost.
    EXPECT_FALSE(plist::writeFile(p, QVariantMap{{"bad", QVariant::fromValue(QSize(1, 2))}},
                                  plist::Format::Xml, &err));
    EXPECT_FALSE(err.isEmpty());
    // The earlier file is untouched.
    EXPECT_EQ(plist::readFile(p).toMap(), sample());
}

TEST(StringTable, ParsesEntriesCommentsAndEscapes)
{
    int errors = -1;
    // After C++ has resolved its own escapes, the parser still sees a backslash before the inner
    // quotes, the n and U00e9, and has to resolve those itself. The broken entry counts as one
    // error and parsing goes on, so c is still read.
    const auto t = StringTable::parse(QStringLiteral(
        "/* comment */\n\"a\" = \"A\";\n// line\n\"b\"=\"say \\\"hi\\\"\\n\";\n"
        "\"broken\" = ;\n\"c\" = \"\\U00e9\";"), &errors);
    EXPECT_EQ(t.value("a"), "A");
    EXPECT_EQ(t.value("b"), "say \"hi\"\n");
    EXPECT_EQ(t.value("c"), QString::fromUtf8("é"));
    EXPECT_FALSE(t.contains("broken"));
    EXPECT_EQ(errors, 1);
}

TEST(StringTable, MissingKeyShowsItself)
{
    EXPECT_EQ(StringTable::localized("language"), "English");
    // A missing key or a missing table gives back the key, so the user sees some text instead of
    // nothing.
    EXPECT_EQ(StringTable::localized("No_Such_Key_Anywhere"), "No_Such_Key_Anywhere");
    EXPECT_EQ(StringTable::localized("x", "NoSuchTable"), "x");
}

TEST(NotificationCenter, WorkerPostReachesMainThreadObserverOfThatObjectOnly)
{
    QObject mine, other;
    int heardMine = 0, heardOther = 0, heardAny = 0;
    Qt::HANDLE mainThread = QThread::currentThreadId();
    Qt::HANDLE deliveredOn = nullptr;
    auto& c = NotificationCenter::distributed();
    c.addObserver(&mine, "searchDidTerminate", "7", [&](const Notification& n) {
        ++heardMine;
        deliveredOn = QThread::currentThreadId();
        EXPECT_EQ(n.userInfo.value("resultCount").toInt(), 3);
    });
    c.addObserver(&other, "searchDidTerminate", "8", [&](const Notification&) { ++heardOther; });
    // An empty object string subscribes to posts from any object, which is why this observer hears
    // the post for 7.
    c.addObserver(&other, "searchDidTerminate", QString(), [&](const Notification&) { ++heardAny; });

    QThread* worker = QThread::create([&] {
        c.post("searchDidTerminate", "7", {{"resultCount", 3}});
    });
    worker->start();
    // When wait() returns, post() has finished on the worker, yet the count is still 0: delivery
    // is left to the main thread and happens while waitUntil waits.
    worker->wait();
    delete worker;
    EXPECT_EQ(heardMine, 0); // never inside post()
    ASSERT_TRUE(test::waitUntil([&] { return heardMine == 1; }));
    EXPECT_EQ(deliveredOn, mainThread);
    EXPECT_EQ(heardOther, 0);
    EXPECT_EQ(heardAny, 1);
}

TEST(NotificationCenter, LocalIsSynchronousAndDestroyedObserversAreDropped)
{
    int heard = 0;
    auto& c = NotificationCenter::local();
    {
        QObject ctx;
        c.addObserver(&ctx, "basketSelectionDidChange", "1", [&](const Notification&) { ++heard; });
        c.post("basketSelectionDidChange", "1");
        EXPECT_EQ(heard, 1);
    }
    // ctx is gone here. Its callback must have been dropped with it, or heard would become 2.
    c.post("basketSelectionDidChange", "1");
    EXPECT_EQ(heard, 1);
}

TEST(ObjectRegistry, SerialNumbersLookUpLiveObjectsOnly)
{
    auto* a = new QObject;
    QObject b;
    const QString ida = ObjectRegistry::idString(a);
    EXPECT_EQ(ObjectRegistry::idString(a), ida);
    EXPECT_NE(ObjectRegistry::idString(&b), ida);
    EXPECT_EQ(ObjectRegistry::find(ida), a);
    delete a;
    // Lookup goes by serial string and not by address, so the id of a deleted object gives null
    // instead of a dangling pointer.
    EXPECT_EQ(ObjectRegistry::find(ida), nullptr);
    EXPECT_EQ(ObjectRegistry::find(QStringLiteral("garbage")), nullptr);
}
