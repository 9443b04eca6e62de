/*
 * Checks preferences from the typed getters of the store up to the controller, against real files
 * in the preferences directory. Values flow from a file through the store and the delegate into
 * the controller; setObject changes only the controller, and saveDefaults sends the values back
 * the same way. The fixture empties the directory around each test, and tests write or read a file
 * directly when they need to see what is really on disk. Change notifications, damaged files,
 * reading from another thread and dates far from today are covered as well.
 */
#include "TestSupport.h"

#include "foundation/GlobalState.h"
#include "foundation/QBZTPreferences.h"
#include "platform/Identifiers.h"
#include "platform/NotificationCenter.h"
#include "platform/Plist.h"
#include "platform/StandardPaths.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QThread>
#include <QTimeZone>

#include <atomic>

using namespace ferrow;

namespace {

// A delegate shaped like the application's: every key of its table is loaded
// from the store with its type checked, and only values that differ from the
// default are saved.
class TableDelegate : public QBZTPreferencesDelegate {
public:
    // The type of each default matters as much as its value, because loading picks the getter by
    // it. The scale must therefore stay a qint64 and the name a QString, even when empty.
    bool defaultValues(QVariantMap& d) override
    {
        d.insert("Baskets", QVariantMap{});
        d.insert("Size Scale", qint64(4));
        d.insert("Show Preview", true);
        d.insert("Last Name", QString());
        return true;
    }
    bool loadPreferencesFromDefaults(QVariantMap& values, QBZTPreferences& p) override
    {
        const QVariantMap defs = p.defaultValues();
        QBZTCFPreferences& s = p.cfPreferences();
        for (auto it = defs.cbegin(); it != defs.cend(); ++it) {
            const QVariant stored = s.objectForKey(it.key());
            // Only a key that is absent takes the default. A value of the wrong type is present,
            // so it goes on to the typed getter and comes back empty.
            if (!stored.isValid()) {
                values.insert(it.key(), it.value());
                continue;
            }
            // Switches on the type of the default, not of the stored value, so the controller
            // holds the expected type whatever the file contains.
            switch (it.value().typeId()) {
            case QMetaType::QVariantMap: values.insert(it.key(), s.dictionaryForKey(it.key())); break;
            case QMetaType::QString: values.insert(it.key(), s.stringForKey(it.key())); break;
            case QMetaType::Bool: values.insert(it.key(), s.boolForKey(it.key())); break;
            default: values.insert(it.key(), s.integerForKey(it.key())); break;
            }
        }
        return true;
    }
    bool savePreferencesToDefaults(const QVariantMap& values, QBZTPreferences& p) override
    {
        const QVariantMap defs = p.defaultValues();
        for (auto it = values.cbegin(); it != values.cend(); ++it) {
            // Both sides are normalized first, so the comparison does not hinge on how the same
            // value happens to be represented. A value equal to its default is removed rather than
            // skipped; otherwise an older entry would stay in the file and win at the next load.
            if (plist::normalized(it.value()) == plist::normalized(defs.value(it.key())))
                p.cfPreferences().removeObjectForKey(it.key());
            else
                p.cfPreferences().setObject(it.value(), it.key());
        }
        return true;
    }
};

// Gives each test an empty preferences directory and a controller that uses the table delegate.
class Preferences : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Cleared before as well as after, since a run that was broken off may have left files
        // behind.
        QDir(paths::preferencesDir()).removeRecursively();
    }
    void TearDown() override
    {
        QDir(paths::preferencesDir()).removeRecursively();
        SetGlobalPrefs(nullptr);
    }
    // A failed assertion in a helper returns from the helper only; the test is marked as failed
    // but goes on.
    static void writeDomain(const QString& id, const QVariantMap& m)
    {
        ASSERT_TRUE(plist::writeFile(paths::preferencesFile(id), m));
    }
    // Reads from disk, past the controller, so it shows what was saved and not what is held in
    // memory.
    static QVariantMap readDomain(const QString& id)
    {
        return plist::readFile(paths::preferencesFile(id)).toMap();
    }
    // The order counts: our own domain comes first, the previous edition second as the fallback.
    // The delegate is passed by pointer and is a fixture member, so it outlives the controllers
    // that tests keep as locals.
    std::unique_ptr<QBZTPreferences> make()
    {
        return QBZTPreferences::initWithApplication({ids::kApplication, ids::kPreviousEdition}, &delegate);
    }
    TableDelegate delegate;
};

} // namespace

TEST_F(Preferences, NoIdentifiersGiveNoObject)
{
    EXPECT_EQ(QBZTPreferences::initWithApplication({}, &delegate), nullptr);
    EXPECT_EQ(QBZTCFPreferences::initWithApplication({}), nullptr);
}

TEST_F(Preferences, FreshUserTypedGettersAnswerEmptyValues)
{
    auto s = QBZTCFPreferences::preferencesWithApplication(ids::kApplication);
    // Starts as true, so the check below proves that the getter wrote to it.
    bool present = true;
    EXPECT_TRUE(s->arrayForKey("x", &present).isEmpty());
    EXPECT_FALSE(present);
    EXPECT_TRUE(s->dictionaryForKey("x").isEmpty());
    EXPECT_TRUE(s->stringForKey("x").isNull());
    EXPECT_TRUE(s->dataForKey("x").isEmpty());
    EXPECT_TRUE(s->stringArrayForKey("x").isEmpty());
    EXPECT_FALSE(s->objectForKey("x").isValid());
    EXPECT_FALSE(s->boolForKey("x"));
    EXPECT_EQ(s->integerForKey("x"), 0);
    EXPECT_EQ(s->floatForKey("x"), 0.0);
    // A fresh controller answers the defaults.
    auto p = make();
    EXPECT_EQ(p->objectForKey("Size Scale").toLongLong(), 4);
    // A key outside the table has no default to fall back on and gives an invalid value.
    EXPECT_FALSE(p->objectForKey("Not In Table").isValid());
}

TEST_F(Preferences, TypedGettersTreatAnotherTypeAsAbsent)
{
    writeDomain(ids::kApplication, {{"Baskets", QStringLiteral("not a dictionary")},
                                    {"list", QVariantList{QStringLiteral("a"), qint64(1)}},
                                    {"strings", QVariantList{QStringLiteral("a"), QStringLiteral("b")}}});
    auto s = QBZTCFPreferences::preferencesWithApplication(ids::kApplication);
    bool present = true;
    EXPECT_TRUE(s->dictionaryForKey("Baskets", &present).isEmpty());
    EXPECT_FALSE(present);
    // One number among the strings is enough to reject the whole list; it is not filtered down to
    // the strings.
    EXPECT_TRUE(s->stringArrayForKey("list").isEmpty());
    EXPECT_EQ(s->stringArrayForKey("strings"), (QStringList{"a", "b"}));
    EXPECT_EQ(s->floatForKey("Baskets"), 0.0);
    // Through the controller: a string where a dictionary belongs loads empty, not the default.
    auto p = make();
    EXPECT_EQ(p->objectForKey("Baskets").typeId(), QMetaType::QVariantMap);
    EXPECT_TRUE(p->dictionaryForKey("Baskets").isEmpty());
}

// Runs in two stages: first only the old file exists and its values show through, then saving
// creates our own file and the old one no longer counts.
TEST_F(Preferences, PreviousEditionIsReadOnlyUntilOurOwnFileExists)
{
    const QVariantMap oldBaskets{{"An item of each duplicate group", QVariantMap{{"Basket id", 1}}},
                                 {"All but one item of each duplicate group", QVariantMap{{"Basket id", 2}}},
                                 {"Mine", QVariantMap{{"Basket id", 7}}}};
    writeDomain(ids::kPreviousEdition, {{"Baskets", oldBaskets}, {"Size Scale", qint64(2)},
                                        {"Last Name", QStringLiteral("old")}});
    {
        auto p = make();
        EXPECT_EQ(p->objectForKey("Size Scale").toLongLong(), 2);
        EXPECT_EQ(p->objectForKey("Last Name").toString(), "old");
        const QVariantMap b = p->dictionaryForKey("Baskets");
        // Of the three old baskets only the user's own is taken over; the two for duplicate groups
        // are dropped on reading.
        EXPECT_EQ(b.keys(), QStringList{"Mine"});
        p->setObject(QStringLiteral("new"), "Last Name");
        p->saveDefaults();
    }
    const QVariantMap own = readDomain(ids::kApplication);
    EXPECT_EQ(own.value("Last Name").toString(), "new");
    // The save carries the reduced set over, so the dropped baskets don't come back through our
    // own file.
    EXPECT_EQ(own.value("Baskets").toMap().keys(), QStringList{"Mine"});
    // What was read from the previous edition is now stored as our own.
    EXPECT_EQ(own.value("Size Scale").toLongLong(), 2);
    // Once our file exists, the previous edition's values are ignored even for
    // keys ours lacks.
    writeDomain(ids::kApplication, {{"Last Name", QStringLiteral("new")}});
    auto p = make();
    // The old file still says 2, but ours exists and lacks the key, so the answer is the default
    // 4.
    EXPECT_EQ(p->objectForKey("Size Scale").toLongLong(), 4);
    EXPECT_TRUE(p->dictionaryForKey("Baskets").isEmpty());
}

TEST_F(Preferences, SetWithoutSaveIsVisibleUntilReloadAndDefaultsAreNotStored)
{
    auto p = make();
    p->setObject(qint64(2), "Size Scale");
    EXPECT_EQ(p->objectForKey("Size Scale").toLongLong(), 2);
    EXPECT_EQ(p->displayedValues().value("Size Scale").toLongLong(), 2);
    // Reloading rereads the store, where nothing was saved, so the 2 is lost and the default 4
    // returns.
    p->reloadDefaults();
    EXPECT_EQ(p->objectForKey("Size Scale").toLongLong(), 4);

    p->setObject(qint64(2), "Size Scale");
    p->saveDefaults();
    EXPECT_EQ(readDomain(ids::kApplication).value("Size Scale").toLongLong(), 2);
    p->setObject(qint64(4), "Size Scale");
    p->saveDefaults();
    // Setting the default again and saving takes the key out of the file; the controller still
    // answers 4, now from the table.
    EXPECT_FALSE(readDomain(ids::kApplication).contains("Size Scale"));
    EXPECT_EQ(p->objectForKey("Size Scale").toLongLong(), 4);
}

TEST_F(Preferences, SavePostsDefaultsChangedAndOwnSenderDoesNotReload)
{
    auto p = make();
    QObject observer;
    QVariantMap heard;
    NotificationCenter::distributed().addObserver(&observer, ids::kApplication, "defaultsChanged",
                                                  [&](const Notification& n) { heard = n.userInfo; });
    p->setObject(qint64(2), "Size Scale");
    p->saveDefaults();
    // The notification may arrive only when the event loop turns, so the test waits instead of
    // checking at once.
    ASSERT_TRUE(test::waitUntil([&] { return !heard.isEmpty(); }));
    EXPECT_EQ(heard.value("QBFerrowSender").toString(), ids::kApplication);

    // Unsaved value, then our own notification: nothing is reloaded.
    p->setObject(qint64(3), "Size Scale");
    NotificationCenter::distributed().post(ids::kApplication, "defaultsChanged",
                                           {{"QBFerrowSender", ids::kApplication}});
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    // The file holds 2 from the save above. A reload would bring that back, so the unsaved 3 shows
    // that none took place.
    EXPECT_EQ(p->objectForKey("Size Scale").toLongLong(), 3);

    // Another sender: the controller rereads the stored domain.
    NotificationCenter::distributed().post(ids::kApplication, "defaultsChanged",
                                           {{"QBFerrowSender", QStringLiteral("org.example.other")}});
    // Now the unsaved 3 is given up for the stored 2, as another process may have changed the
    // file.
    ASSERT_TRUE(test::waitUntil([&] { return p->objectForKey("Size Scale").toLongLong() == 2; }));
}

TEST_F(Preferences, CorruptFileGivesEmptyValuesAndIsKeptUntilTheNextSave)
{
    // Breaks off in the middle of a tag, so the parser can't accept it.
    const QByteArray garbage("<?xml version=\"1.0\"?><plist><dict><key>Size Scale</key><integ");
    {
        QDir().mkpath(paths::preferencesDir());
        QFile f(paths::preferencesFile(ids::kApplication));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(garbage);
    }
    auto p = make();
    EXPECT_FALSE(p->cfPreferences().lastError().isEmpty());
    EXPECT_EQ(p->objectForKey("Size Scale").toLongLong(), 4);
    // Neither loading nor reloading may write. The comparison below is byte for byte, so the user
    // can still recover the damaged file until something is saved.
    p->reloadDefaults();
    {
        QFile f(paths::preferencesFile(ids::kApplication));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), garbage);
    }
    p->setObject(qint64(2), "Size Scale");
    p->saveDefaults();
    EXPECT_EQ(readDomain(ids::kApplication).value("Size Scale").toLongLong(), 2);
}

// One thread reads while this one writes 1 to 1000. Before the first write the reader sees the
// default 4, which also lies in that range, so anything outside it, such as 0 for a missing value,
// means a read caught a half-made change.
TEST_F(Preferences, ReadersOnWorkerThreadsSurviveConcurrentCommits)
{
    auto p = make();
    std::atomic<bool> stop{false};
    std::atomic<int> bad{0};
    QThread* reader = QThread::create([&] {
        while (!stop) {
            const qint64 v = p->objectForKey("Size Scale").toLongLong();
            if (v < 1 || v > 1000)
                ++bad;
        }
    });
    reader->start();
    for (int i = 1; i <= 1000; ++i)
        p->setObject(qint64(i), "Size Scale");
    stop = true;
    // The lambda refers to locals of this test, so the thread must have ended before they go out
    // of scope.
    reader->wait();
    delete reader;
    EXPECT_EQ(bad.load(), 0);
}

// Saves a file reference and reads it back by path. Once the file is deleted, loading reports
// failure just as it does for a key never saved.
TEST_F(Preferences, FileReferenceRoundTripsThroughAnAliasRecord)
{
    test::TempTree t;
    const QString f = t.file("doc.txt", "x");
    SaveFSRefToPref(FileRef::fromPath(f), "Last Folder");
    FileRef back;
    ASSERT_TRUE(LoadFSRefFromPref(back, "Last Folder"));
    EXPECT_EQ(back.path, f);
    QFile::remove(f);
    EXPECT_FALSE(LoadFSRefFromPref(back, "Last Folder"));
    EXPECT_FALSE(LoadFSRefFromPref(back, "Never Saved"));
}

TEST_F(Preferences, AnyStoredDateNeverStopsASave)
{
    // Dates far from today under keys the program never reads, written by
    // hand as another program might have.
    const QByteArray file = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                            "<key>Ancient</key><date>0001-01-01T00:00:00Z</date>"
                            "<key>Old</key><date>1800-06-01T12:00:00Z</date>"
                            "<key>Far</key><array><date>2100-01-01T00:00:00Z</date></array>"
                            "<key>Size Scale</key><integer>3</integer></dict></plist>\n";
    {
        QDir().mkpath(paths::preferencesDir());
        QFile f(paths::preferencesFile(ids::kApplication));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(file);
    }
    auto p = make();
    ASSERT_TRUE(p->cfPreferences().lastError().isEmpty()) << p->cfPreferences().lastError().toStdString();
    p->setObject(qint64(2), "Size Scale");
    p->saveDefaults();
    EXPECT_TRUE(p->cfPreferences().lastError().isEmpty()) << p->cfPreferences().lastError().toStdString();
    // Saving changes the one key that was set and keeps the others, though the delegate's table
    // knows nothing of them. The dates must come back on the same day.
    const QVariantMap stored = readDomain(ids::kApplication);
    EXPECT_EQ(stored.value("Size Scale").toLongLong(), 2);
    EXPECT_EQ(stored.value("Ancient").toDateTime().date(), QDate(1, 1, 1));
    EXPECT_EQ(stored.value("Old").toDateTime().date(), QDate(1800, 6, 1));
    EXPECT_EQ(stored.value("Far").toList().value(0).toDateTime().date(), QDate(2100, 1, 1));

    // A value no list can hold is not taken; the save goes on.
    QBZTCFPreferences& store = p->cfPreferences();
    // The year has five digits, and the date sits inside a list: the whole list is refused and the
    // 2100 date already stored under the key stays.
    store.setObject(QVariantList{QDateTime(QDate(12000, 1, 1), QTime(0, 0), QTimeZone::utc())}, "Far");
    // XML 1.0 can't contain the character U+0000, not even escaped, so this text has no form in
    // the file.
    store.setObject(QString("a") + QChar(0), "Nul");
    store.setObject(qint64(7), "Other");
    // Succeeds because the refused values never entered the store; the valid one set after them is
    // still written.
    EXPECT_TRUE(store.synchronize()) << store.lastError().toStdString();
    const QVariantMap again = readDomain(ids::kApplication);
    EXPECT_EQ(again.value("Far").toList().value(0).toDateTime().date(), QDate(2100, 1, 1));
    EXPECT_FALSE(again.contains("Nul"));
    EXPECT_EQ(again.value("Other").toLongLong(), 7);
}
