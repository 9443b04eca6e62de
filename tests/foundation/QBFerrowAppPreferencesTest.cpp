/*
 * Checks how the application's preferences behave between a property list file and the running
 * program: defaults, loading, clean-up of stored values and saving. Most tests write a domain with
 * store(), load it through open(), change or read values, call saveDefaults() and look at the file
 * again with stored(). The rule behind them is that a value equal to its default leaves the file,
 * while a differing one is kept in a fixed type. The last test stands apart and checks how the
 * documents folder is found. Since files and the environment are shared, each test works on its
 * own file or cleans up after itself.
 */
#include "TestSupport.h"

#include "foundation/QBFerrowAppColumnSessions.h"
#include "foundation/QBFerrowAppPreferences.h"
#include "foundation/QBZTPreferences.h"
#include "platform/Plist.h"
#include "platform/StandardPaths.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace ferrow;

namespace {

// Each test uses a domain of its own in the temporary home.
class AppPreferences : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The counter is static, so it goes on across the tests of one process and gives each a
        // different file. A later run starts at 1 again, hence the removal of a file left under
        // that name.
        static int serial = 0;
        identifier_ = QStringLiteral("org.ferrow.test.apppreferences%1").arg(++serial);
        QFile::remove(file());
    }
    void TearDown() override
    {
        // The preferences object goes first, so nothing it does while being destroyed can come
        // after the file is removed.
        prefs_.reset();
        QFile::remove(file());
    }

    QString file() const { return paths::preferencesFile(identifier_); }
    // Must run before open() for the values to be seen at load. The ASSERT returns only from this
    // helper, so after a failed write the test itself goes on.
    void store(const QVariantMap& domain)
    {
        QDir().mkpath(paths::preferencesDir());
        ASSERT_TRUE(plist::writeFile(file(), domain));
    }
    QVariantMap stored() const
    {
        // No file and a file with an empty dictionary both give an empty map, so
        // stored().isEmpty() accepts either.
        if (!QFileInfo::exists(file()))
            return {};
        bool ok = false;
        const QVariantMap m = plist::readDictionary(file(), &ok);
        // EXPECT and not ASSERT, because ASSERT returns without a value and this method has to
        // return a map.
        EXPECT_TRUE(ok);
        return m;
    }
    QBZTPreferences& open()
    {
        // The new object is built before the assignment destroys the old one. Tests that load a
        // second time therefore call prefs_.reset() first, so the two never exist together. The
        // returned reference is valid only until the next reset or open().
        prefs_ = QBZTPreferences::initWithApplication({identifier_}, &delegate_);
        return *prefs_;
    }

    QString identifier_;
    // Declared before prefs_, and so destroyed after it: the preferences object holds a pointer to
    // this delegate.
    QBFerrowAppPreferences delegate_;
    std::unique_ptr<QBZTPreferences> prefs_;
};

} // namespace

TEST_F(AppPreferences, FreshUserReadsEveryDefaultAndSavesNothing)
{
    QBZTPreferences& p = open();
    const QVariantMap values = p.currentValues();
    for (const auto& [key, type] : QBFerrowAppPreferences::keyTypes())
        EXPECT_TRUE(values.contains(key)) << key.toStdString();
    // With the loop above this makes the two key sets equal: every declared key has a value, and
    // there is no value without a declared type.
    EXPECT_EQ(values.size(), qsizetype(QBFerrowAppPreferences::keyTypes().size()));

    EXPECT_EQ(p.objectForKey("Size Scale").typeId(), QMetaType::Int);
    EXPECT_EQ(p.integerForKey("Size Scale"), 4);
    EXPECT_EQ(p.integerForKey("Security Trash"), 2);
    EXPECT_EQ(p.integerForKey("Max size to preview"), 5);
    EXPECT_FLOAT_EQ(p.floatForKey("Image Browser Zoom"), 0.3f);
    // An exact comparison is fine here, since 0.0 has no rounding; 0.3 above needs the tolerant
    // one.
    EXPECT_EQ(p.floatForKey("Last Checked Date"), 0.0);
    EXPECT_TRUE(p.boolForKey("Show Ferrow Label"));
    EXPECT_FALSE(p.boolForKey("Location Size"));
    EXPECT_TRUE(p.boolForKey("Is basic search"));

    // "Criteria Views": [installed, position, tag] per view tag.
    const QVariantList views = p.arrayForKey("Criteria Views");
    ASSERT_EQ(views.size(), 6);
    // Only tags 0 and 1 are installed, at positions 1 and 2. The four views that are not installed
    // share position 999.
    const int expected[6][3] = {{1, 1, 0}, {1, 2, 1}, {0, 999, 2}, {0, 999, 3}, {0, 999, 4}, {0, 999, 5}};
    for (int i = 0; i < 6; ++i) {
        const QVariantMap v = views.at(i).toMap();
        EXPECT_EQ(v.size(), 3);
        EXPECT_EQ(v.value("Is Installed").typeId(), QMetaType::Bool);
        EXPECT_EQ(v.value("Is Installed").toBool(), bool(expected[i][0])) << i;
        EXPECT_EQ(v.value("View Position").toLongLong(), expected[i][1]) << i;
        EXPECT_EQ(v.value("View Tag").toLongLong(), expected[i][2]) << i;
    }

    EXPECT_EQ(p.dictionaryForKey("List View Sessions"), QBFerrowAppColumnSessions::defaultListViewSessions());

    for (const QString& key : QBFerrowAppPreferences::warningKeys()) {
        EXPECT_EQ(p.objectForKey(key).typeId(), QMetaType::Bool) << key.toStdString();
        EXPECT_TRUE(p.boolForKey(key)) << key.toStdString();
    }
    // ResetWarningsSetsEveryWarningBackToYes counts the same 16 keys in the file; a new warning
    // changes both numbers.
    EXPECT_EQ(QBFerrowAppPreferences::warningKeys().size(), 16);

    const QVariantMap savedTypes = p.dictionaryForKey("Saved Types");
    ASSERT_EQ(savedTypes.size(), 2);
    // Counts the pieces between commas, so an entry lost from or added to the default text shows
    // up without repeating the text here.
    EXPECT_EQ(savedTypes.value("Photoshop documents").toString().split(',').size(), 26);
    EXPECT_EQ(savedTypes.value("QuickTime documents").toString().split(',').size(), 59);
    const QVariantMap savedExts = p.dictionaryForKey("Saved Extensions");
    EXPECT_EQ(savedExts.value("Photoshop documents").toString().split(',').size(), 23);
    const QStringList qt = savedExts.value("QuickTime documents").toString().split(',');
    EXPECT_EQ(qt.size(), 53);
    // The default text holds this entry twice, and both count towards the 53; removing duplicates
    // would break the comparison.
    EXPECT_EQ(qt.count("\"cdda\""), 2);
    EXPECT_EQ(qt.last(), QStringLiteral("\"mov\""));

    EXPECT_EQ(p.dictionaryForKey("Search Drawer Settings"),
              (QVariantMap{{"Drawer Size", "260, 0"}, {"Is Open", true}}));
    EXPECT_EQ(p.arrayForKey("All items basket triangle value"), (QVariantList{true, true}));
    const QVariantList basic = p.arrayForKey("Visible basic views");
    ASSERT_EQ(basic.size(), 10);
    EXPECT_EQ(basic.at(9).toMap().value("tag").toString(), QStringLiteral("10"));
    EXPECT_EQ(basic.at(9).toMap().value("imageName").toString(), QStringLiteral("BMiscCollection.tif"));
    EXPECT_EQ(p.arrayForKey("Added Folders").size(), 1);

    // Nothing was set, so every value still equals its default and none may reach the file.
    p.saveDefaults();
    EXPECT_TRUE(stored().isEmpty());
}

TEST_F(AppPreferences, OnlyValuesThatDifferFromTheirDefaultsAreStored)
{
    // Size Scale is stored as a 64-bit 4 while its default is a 32-bit 4. The comparison has to go
    // by value, or the key would stay in the file for ever.
    store({{"Size Scale", qint64(4)}, {"Security Trash", qint64(1)}, {"Show Preview", true},
           {"Write Log", false}, {"Unknown Key", QStringLiteral("kept")}});
    QBZTPreferences& p = open();
    EXPECT_EQ(p.integerForKey("Security Trash"), 1);
    EXPECT_FALSE(p.boolForKey("Write Log"));
    p.saveDefaults();
    QVariantMap s = stored();
    EXPECT_FALSE(s.contains("Size Scale")) << "equal to its default";
    EXPECT_FALSE(s.contains("Show Preview"));
    EXPECT_EQ(s.value("Security Trash").toLongLong(), 1);
    EXPECT_EQ(s.value("Write Log").typeId(), QMetaType::Bool);
    EXPECT_EQ(s.value("Unknown Key").toString(), QStringLiteral("kept")) << "keys of others are left alone";

    // Set as a 32-bit integer but expected back as a 64-bit one, the type in which integers are
    // read from the property list.
    p.setObject(qint32(2), "Size Scale");
    p.setObject(2, "Security Trash");  // back to its default
    p.saveDefaults();
    s = stored();
    EXPECT_EQ(s.value("Size Scale").typeId(), QMetaType::LongLong);
    EXPECT_EQ(s.value("Size Scale").toLongLong(), 2);
    EXPECT_FALSE(s.contains("Security Trash"));

    // Stored as 2, it stays at the next save.
    prefs_.reset();
    QBZTPreferences& again = open();
    EXPECT_EQ(again.integerForKey("Size Scale"), 2);
    again.saveDefaults();
    EXPECT_EQ(stored().value("Size Scale").toLongLong(), 2);
}

TEST_F(AppPreferences, StoredArraysAreCutToWhatTheProgramUsesWithOneLogLine)
{
    QVariantList basic;
    // Entries 0 to 9 carry tags 1 to 10 and are the ones to keep. Tags 11 and 12 have no use, and
    // each 13th entry is a plain number. Tag 1 returns at index 13 with isVisible false, while
    // index 0 has true, so keeping a later entry instead of the first would show.
    for (int i = 0; i < 100000; ++i) // tags 1 to 12 over and over, some not maps
        basic.append(i % 13 == 12 ? QVariant(qint64(i))
                                  : QVariant(QVariantMap{{"isVisible", i % 2 == 0}, {"tag", QString::number(i % 13 + 1)},
                                                         {"imageName", "Image.tif"}}));
    QVariantList views = QBFerrowAppPreferences::arrayViewsDefaultValue();
    // Tag 0 is switched off, unlike in the defaults. The cut list then differs from its default
    // and must survive the save at the end.
    views[0] = QVariantMap{{"Is Installed", false}, {"View Position", qint64(999)}, {"View Tag", qint64(0)}};
    while (views.size() < 100000)
        views.append(views.at(views.size() % 6));
    // The small containers test the same cutting: four booleans become the first two, and keys "9"
    // and "01" go. "01" has the number 1 but not the text "1", so keys are matched as text.
    // "Baskets" takes a key of the user's own and keeps it.
    store({{"Visible basic views", basic},
           {"Criteria Views", views},
           {"All items basket triangle value", QVariantList{false, true, true, false}},
           {"AS triangle position", QVariantMap{{"1", true}, {"2", false}, {"9", true}, {"01", true}}},
           {"Baskets", QVariantMap{{"Mine", QVariantMap{{"Basket id", qint64(3)}}}}}});

    // Static, because a lambda converted to a plain function pointer cannot capture a local
    // variable. It outlives the test, so it is cleared for the case that the test is repeated.
    static QStringList warnings;
    warnings.clear();
    // The handler is in place only around open(), where the cutting is logged, and is put back
    // before the checks. Messages sent meanwhile go into the list instead of the usual output.
    const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& m) {
        warnings.append(m);
    });
    QBZTPreferences& p = open();
    qInstallMessageHandler(previous);

    const QVariantList usedBasic = p.arrayForKey("Visible basic views");
    ASSERT_EQ(usedBasic.size(), 10);
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(usedBasic.at(i).toMap().value("tag").toString(), QString::number(i + 1));
        EXPECT_EQ(usedBasic.at(i).toMap().value("isVisible").toBool(), i % 2 == 0) << "the first entry of a tag";
    }
    EXPECT_EQ(p.arrayForKey("Criteria Views"), views.mid(0, 6));
    EXPECT_EQ(p.arrayForKey("All items basket triangle value"), (QVariantList{false, true}));
    EXPECT_EQ(p.dictionaryForKey("AS triangle position"), (QVariantMap{{"1", true}, {"2", false}}));
    EXPECT_EQ(p.dictionaryForKey("Baskets").size(), 1);
    // Both long lists must be reported in this one line. 100000 entries less the 10 kept gives
    // 99990, and less the 6 kept gives 99994.
    const QStringList dropped = warnings.filter("cannot use");
    ASSERT_EQ(dropped.size(), 1) << warnings.join('\n').toStdString();
    EXPECT_TRUE(dropped.first().contains("99990 of \"Visible basic views\"")) << dropped.first().toStdString();
    EXPECT_TRUE(dropped.first().contains("99994 of \"Criteria Views\"")) << dropped.first().toStdString();

    // The next save stores only what is used.
    p.saveDefaults();
    const QVariantMap s = stored();
    EXPECT_EQ(s.value("Criteria Views").toList().size(), 6);
    EXPECT_EQ(s.value("Visible basic views").toList().size(), 10);
}

TEST_F(AppPreferences, StoredValuesOfTheWrongTypeLoadAsEmptyValues)
{
    // Each value has a type its key cannot use. None of them falls back to the default: Show
    // Preview is true by default yet loads as false, and Size Scale loads as 0 instead of 4.
    store({{"Saved Types", QStringLiteral("not a dictionary")},
           {"Criteria Views", QStringLiteral("not an array")},
           {"Baskets", QVariantList{qint64(1)}},
           {"Show Preview", QVariantMap{}},
           {"Size Scale", QVariantList{}},
           {"Image Browser Zoom", QStringLiteral("big")}});
    QBZTPreferences& p = open();
    EXPECT_EQ(p.objectForKey("Saved Types").typeId(), QMetaType::QVariantMap);
    EXPECT_TRUE(p.dictionaryForKey("Saved Types").isEmpty());
    EXPECT_EQ(p.objectForKey("Criteria Views").typeId(), QMetaType::QVariantList);
    EXPECT_TRUE(p.arrayForKey("Criteria Views").isEmpty());
    EXPECT_TRUE(p.dictionaryForKey("Baskets").isEmpty());
    EXPECT_EQ(p.objectForKey("Show Preview"), QVariant(false));
    EXPECT_EQ(p.objectForKey("Size Scale"), QVariant(qint32(0)));
    EXPECT_EQ(p.floatForKey("Image Browser Zoom"), 0.0);

    // The empty values differ from the defaults and are stored in their own
    // types at the next save; "Baskets" is empty by default and leaves.
    p.saveDefaults();
    const QVariantMap s = stored();
    EXPECT_EQ(s.value("Saved Types"), QVariant(QVariantMap{}));
    EXPECT_EQ(s.value("Criteria Views"), QVariant(QVariantList{}));
    EXPECT_FALSE(s.contains("Baskets"));
    EXPECT_EQ(s.value("Show Preview"), QVariant(false));
    EXPECT_EQ(s.value("Size Scale").toLongLong(), 0);
    // Held as a float in memory, a real number is read back from the file as a double.
    EXPECT_EQ(s.value("Image Browser Zoom").typeId(), QMetaType::Double);
}

TEST_F(AppPreferences, FloatsKeepSinglePrecision)
{
    QBZTPreferences& p = open();
    // Near 2.8e8 neighbouring floats lie 32 apart, so this value is rounded to 282312352. The
    // checks compare with double(float(when)) because the fraction and the last digits are lost.
    const double when = 282312345.678;
    p.setObject(when, "Last Checked Date");
    // The double 0.3 and the float 0.3f differ slightly. The key leaves the file only if the value
    // is narrowed to float before it is compared with the default.
    p.setObject(0.3, "Image Browser Zoom");  // the default, given as a double
    p.saveDefaults();
    const QVariantMap s = stored();
    EXPECT_EQ(s.value("Last Checked Date").toDouble(), double(float(when)));
    EXPECT_FALSE(s.contains("Image Browser Zoom"));

    prefs_.reset();
    QBZTPreferences& again = open();
    EXPECT_EQ(again.objectForKey("Last Checked Date").typeId(), QMetaType::Float);
    EXPECT_EQ(again.floatForKey("Last Checked Date"), double(float(when)));
}

TEST_F(AppPreferences, ColumnSessionsAreStoredWithRealWidthsAndIntegerPositions)
{
    QBZTPreferences& p = open();
    QVariantMap sessions = p.dictionaryForKey("List View Sessions");
    QVariantList cols = sessions.value("1000").toList();
    QVariantMap first = cols.first().toMap();
    // The containers are values, so changing this copy alters nothing else. The map has to go back
    // into the list, the list into the dictionary and the dictionary into the preferences.
    first.insert("width", 120.0);
    cols[0] = first;
    sessions.insert("1000", cols);
    p.setObject(sessions, "List View Sessions");
    p.saveDefaults();

    const QVariantMap s = stored().value("List View Sessions").toMap();
    // One width changed in one session, yet all six are stored: the dictionary is compared and
    // saved as a whole.
    ASSERT_EQ(s.size(), 6);
    for (auto it = s.cbegin(); it != s.cend(); ++it) {
        const QVariantList list = it.value().toList();
        ASSERT_FALSE(list.isEmpty()) << it.key().toStdString();
        for (qsizetype i = 0; i < list.size(); ++i) {
            const QVariantMap d = list.at(i).toMap();
            EXPECT_EQ(d.value("position").typeId(), QMetaType::LongLong) << it.key().toStdString();
            EXPECT_EQ(d.value("position").toLongLong(), i) << it.key().toStdString();
            EXPECT_EQ(d.value("width").typeId(), QMetaType::Double) << it.key().toStdString();
        }
    }
    EXPECT_EQ(s.value("1000").toList().first().toMap().value("width").toDouble(), 120.0);

    // Put back to the defaults, the sessions leave the file; loaded back, the
    // stored integers and reals compare equal to the defaults.
    prefs_.reset();
    QBZTPreferences& again = open();
    sessions = again.dictionaryForKey("List View Sessions");
    cols = sessions.value("1000").toList();
    first = cols.first().toMap();
    // 90 is the default width of the first column of session 1000, so this undoes the only
    // difference.
    first.insert("width", 90.0);
    cols[0] = first;
    sessions.insert("1000", cols);
    again.setObject(sessions, "List View Sessions");
    again.saveDefaults();
    EXPECT_FALSE(stored().contains("List View Sessions"));
}

TEST_F(AppPreferences, ResetWarningsSetsEveryWarningBackToYes)
{
    QBZTPreferences& p = open();
    for (const QString& key : QBFerrowAppPreferences::warningKeys())
        p.setObject(false, key);
    p.saveDefaults();
    // Just the warnings are in the file, so the check for an empty one below is about them alone.
    EXPECT_EQ(stored().size(), 16);

    QBFerrowAppPreferences::resetWarnings(p);
    for (const QString& key : QBFerrowAppPreferences::warningKeys())
        EXPECT_TRUE(p.boolForKey(key)) << key.toStdString();
    // No saveDefaults() is called here after the reset, so resetWarnings() has to save by itself.
    EXPECT_TRUE(stored().isEmpty());
}

TEST_F(AppPreferences, SameValueComparesNumbersByValueAndContainersByContent)
{
    // A boolean counts as the number 1 or 0, and integers of different width or a real without a
    // fraction compare equal.
    EXPECT_TRUE(QBFerrowAppPreferences::sameValue(QVariant(true), QVariant(qint64(1))));
    EXPECT_TRUE(QBFerrowAppPreferences::sameValue(QVariant(qint32(4)), QVariant(qint64(4))));
    EXPECT_TRUE(QBFerrowAppPreferences::sameValue(QVariant(90.0), QVariant(qint64(90))));
    EXPECT_FALSE(QBFerrowAppPreferences::sameValue(QVariant(90.5), QVariant(qint64(90))));
    EXPECT_TRUE(QBFerrowAppPreferences::sameValue(QVariantMap{{"a", QVariantList{qint32(1), "x"}}},
                                                  QVariantMap{{"a", QVariantList{qint64(1), "x"}}}));
    EXPECT_FALSE(QBFerrowAppPreferences::sameValue(QVariantMap{{"a", 1}}, QVariantMap{{"b", 1}}));
    EXPECT_FALSE(QBFerrowAppPreferences::sameValue(QVariantList{1, 2}, QVariantList{2, 1}));
    // Text is never read as a number, and an invalid value is not the same as an empty container.
    EXPECT_FALSE(QBFerrowAppPreferences::sameValue(QVariant(QStringLiteral("1")), QVariant(qint64(1))));
    EXPECT_FALSE(QBFerrowAppPreferences::sameValue(QVariant(), QVariant(QVariantMap{})));
}

TEST(QBFerrowAppPreferencesDocuments, AddedFoldersDefaultIsTheDocumentsFolder)
{
    const QString home = paths::home();
    // Without a documents folder, the localized "~/Documents" under home.
    QDir(home + "/Documents").removeRecursively();
    // The folder was just removed, so this path is an answer that does not depend on the folder
    // being there.
    EXPECT_EQ(QBFerrowAppPreferences::defaultDocumentsFolder(), home + "/Documents");

    // The XDG user folder, when it exists.
    const QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    QDir().mkpath(config);
    // The configured folder counts only when it exists, so it is made before the question is
    // asked.
    QDir().mkpath(home + "/Papers");
    {
        // The inner block closes the file, which flushes the text to disk before the next call
        // reads it.
        QFile f(config + "/user-dirs.dirs");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("XDG_DOCUMENTS_DIR=\"$HOME/Papers\"\n");
    }
    // The same call gave another path a moment ago in the same process, so the answer must not be
    // cached.
    EXPECT_EQ(QBFerrowAppPreferences::defaultDocumentsFolder(), home + "/Papers");
    // Left in place, the setting would change the documents folder for later tests.
    QFile::remove(config + "/user-dirs.dirs");
    QDir(home + "/Papers").removeRecursively();
}
