/*
 * Follows the preferences panel from its controls to the stored file, the notifications it posts
 * and the updater process it runs. The fixture installs a preferences object and a recording alert
 * presenter globally, and the panels made in the tests work through them without being handed
 * either. Opening a panel loads the controls from the preferences, Done commits them, and closing
 * drops them. Update checks mostly run a generated shell script, whose arguments land in a file
 * and whose output decides which alert is recorded. Two tests without the fixture cover the
 * parsing of answers and the date of a check.
 */
#include "app/QBZTPreferencesPanel.h"
#include "app/ui/QBZTPreferencesWindow.h"
#include "foundation/GlobalState.h"
#include "foundation/QBFerrowAppPreferences.h"
#include "foundation/QBZTErrorDelegate.h"
#include "foundation/QBZTPreferences.h"
#include "platform/Identifiers.h"
#include "platform/NotificationCenter.h"
#include "platform/Plist.h"
#include "platform/StringTable.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QLocale>
#include <QProcess>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimeZone>

using namespace ferrow;
using namespace ferrow::test;

namespace {

// Keeps the requests in the order they come and answers with the default button at once, so no
// dialog waits for a person during a test.
class Alerts : public QBZTAlertPresenter {
public:
    int present(const QBAlertRequest& request, QBZTErrorDelegate&) override
    {
        shown.append(request);
        return kAlertDefaultReturn;
    }
    QList<QBAlertRequest> shown;
};

// Owns the preferences, the alert recorder and the temporary tree that a test works with. The
// globals receive raw pointers to the first two, so they must be cleared before these members go.
class PreferencesPanelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The preferences get the address of the delegate, so it is declared before them and
        // outlives them.
        prefs = QBZTPreferences::initWithApplication({ids::kApplication}, &delegate);
        ASSERT_TRUE(prefs);
        SetGlobalPrefs(prefs.get());
        QBZTErrorDelegate::sharedControl().setPresenter(&alerts);
        // Deliveries for these three names, limited to this application's id, are collected in
        // posted. They may come after the posting call returns, so tests wait for the expected
        // number before comparing.
        for (const char* name : {"calculateFoldersSize", "applicationSupportItemVisibilityChanged",
                                 "showFerrowLabelPreferencesDidChange"})
            NotificationCenter::distributed().addObserver(&context, QString::fromLatin1(name), ids::kApplication,
                                                          [this](const Notification& n) { posted.append(n); });
    }
    void TearDown() override
    {
        // The globals let go of the fixture's objects first. The file is then removed while the
        // preferences can still tell its path, and the next test starts without stored values.
        QBZTErrorDelegate::sharedControl().setPresenter(nullptr);
        SetGlobalPrefs(nullptr);
        QFile::remove(prefs->cfPreferences().filePath());
        prefs.reset();
    }
    QStringList postedNames() const
    {
        QStringList names;
        for (const Notification& n : posted)
            names << n.name;
        return names;
    }
    // Reads the file again instead of asking the preferences object, which shows what was really
    // saved. A key left at its default can be missing from the map.
    QVariantMap storedFile() const { return plist::readFile(prefs->cfPreferences().filePath()).toMap(); }

    // An updater fixture: records its arguments, one per line, then runs
    // the given shell lines (a test fixture, run like any program).
    QString fakeUpdater(const QString& body)
    {
        // The script appends with >>, so several runs add up in one file and their number can be
        // told from the line count. Both placeholders are filled by a single arg call, so a
        // percent sign inside the body is not taken for another placeholder.
        record = tree.at("arguments.txt");
        const QString path = tree.file("updater.sh",
                                       QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$@\" >> '%1'\n%2\n")
                                           .arg(record, body)
                                           .toUtf8());
        // A newly written file has no execute permission, and the script is started as a program.
        QFile::setPermissions(path, QFile::permissions(path) | QFile::ExeOwner);
        return path;
    }
    // Gives an empty list when no script has run. Empty parts are skipped because of the final
    // newline, so an empty argument would also vanish from the list.
    QStringList recordedLines() const
    {
        QFile f(record);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    QBFerrowAppPreferences delegate;
    std::unique_ptr<QBZTPreferences> prefs;
    Alerts alerts;
    QObject context;
    QList<Notification> posted;
    TempTree tree;
    QString record;
};

// Turns a stored tag into the position that the panel's controls hold. It gives -1 when no item
// has the tag, the same value the panel uses for a pop-up without a selection.
int indexOfTag(const QList<QBZTPreferencesPanel::PopupItem>& items, int tag)
{
    for (int i = 0; i < items.size(); ++i)
        if (items[i].tag == tag)
            return i;
    return -1;
}

} // namespace

TEST_F(PreferencesPanelTest, EachOpeningReadsTheStoredValuesAndAnUnknownTagSelectsNothing)
{
    prefs->setObject(qint32(1), "Security Trash");
    prefs->setObject(qint32(7), "Max size to preview"); // no item has tag 7
    prefs->setObject(true, "Calculate Folder Size");
    QBZTPreferencesPanel panel;
    panel.showPanelAndShowPane();
    const auto& c = panel.controls();
    EXPECT_EQ(c.securityTrash, indexOfTag(QBZTPreferencesPanel::securityTrashItems(), 1));
    EXPECT_EQ(c.fileLimit, -1);
    EXPECT_TRUE(c.sizeFolders);
    // The label, the log, the libraries row and the update check were not stored above, so these
    // four lines expect their defaults.
    EXPECT_TRUE(c.ferrowLabel);
    EXPECT_TRUE(c.writeLog);
    // The control is an optional, so comparing it with a filled optional also fails when it holds
    // no value.
    EXPECT_EQ(c.appSupport, std::optional<bool>(true));
    EXPECT_FALSE(c.checkForUpdate);

    // Changes closed without Done are gone at the next opening.
    panel.controls().sizeFolders = false;
    panel.controls().checkForUpdate = true;
    panel.controls().securityTrash = 0;
    panel.windowWillClose();
    EXPECT_TRUE(prefs->boolForKey("Calculate Folder Size"));
    panel.showPanelAndShowPane();
    EXPECT_TRUE(panel.controls().sizeFolders);
    EXPECT_FALSE(panel.controls().checkForUpdate);
    EXPECT_EQ(panel.controls().securityTrash, indexOfTag(QBZTPreferencesPanel::securityTrashItems(), 1));
    EXPECT_TRUE(posted.isEmpty());

    // Done stores 0 for the pop-up without a selection.
    panel.doneAction();
    // The stored 7 selected nothing, so the control stayed at -1 and Done replaced the 7 with 0.
    EXPECT_EQ(prefs->integerForKey("Max size to preview"), 0);
}

TEST_F(PreferencesPanelTest, DoneStoresSavesClosesAndPostsInOrder)
{
    QBZTPreferencesPanel panel;
    bool closed = false;
    QObject::connect(&panel, &QBZTPreferencesPanel::closeRequested, [&] { closed = true; });
    panel.showPanelAndShowPane();

    // Nothing touched: no visibility change is announced.
    panel.doneAction();
    EXPECT_TRUE(closed);
    ASSERT_TRUE(waitUntil([&] { return posted.size() == 2; }));
    // The two expected notifications are already in. The short extra wait gives an unwanted third
    // one time to arrive and break the comparison of names.
    QTest::qWait(20);
    EXPECT_EQ(postedNames(), (QStringList{"calculateFoldersSize", "showFerrowLabelPreferencesDidChange"}));

    // Every value from its control; the box of the libraries row is only
    // announced (the locations lists store it).
    posted.clear();
    panel.showPanelAndShowPane();
    auto& c = panel.controls();
    // The controls take positions, so the wanted tags 0 and 20 are looked up first, and the same
    // tags are expected in the file below.
    c.securityTrash = indexOfTag(QBZTPreferencesPanel::securityTrashItems(), 0);
    c.fileLimit = indexOfTag(QBZTPreferencesPanel::fileLimitItems(), 20);
    c.ferrowLabel = false;
    c.writeLog = false;
    c.sizeFolders = true;
    c.checkForUpdate = true;
    c.appSupport = false;
    panel.doneAction();
    ASSERT_TRUE(waitUntil([&] { return posted.size() == 3; }));
    EXPECT_EQ(postedNames(), (QStringList{"calculateFoldersSize", "applicationSupportItemVisibilityChanged",
                                          "showFerrowLabelPreferencesDidChange"}));
    EXPECT_EQ(posted[1].userInfo.value("show"), QVariant(false));
    // The control was set to false, yet the preference still reads true and its key is missing
    // from the file. The new value travels only in the notification's "show" entry.
    EXPECT_TRUE(prefs->boolForKey("Show Applications Support"));

    const QVariantMap stored = storedFile();
    EXPECT_EQ(stored.value("Security Trash").toInt(), 0);
    EXPECT_EQ(stored.value("Max size to preview").toInt(), 20);
    EXPECT_EQ(stored.value("Show Ferrow Label"), QVariant(false));
    EXPECT_EQ(stored.value("Write Log"), QVariant(false));
    EXPECT_EQ(stored.value("Calculate Folder Size"), QVariant(true));
    EXPECT_EQ(stored.value("Check for update"), QVariant(true));
    EXPECT_FALSE(stored.contains("Show Applications Support"));
}

TEST_F(PreferencesPanelTest, ResetTurnsTheSixteenWarningsOnAndLeavesGettingStarted)
{
    const QStringList keys = QBFerrowAppPreferences::warningKeys();
    // Guards the loops below, which would pass without checking anything if the list were empty.
    ASSERT_EQ(keys.size(), 16);
    EXPECT_TRUE(keys.contains("Open Result Tip Panel"));
    for (const QString& key : keys)
        prefs->setObject(false, key);
    prefs->setObject(false, "Open Getting Started Panel");
    // Writes the false values to the file first. Their absence after the reset then shows that the
    // reset removed them and saved, not that they were never stored.
    prefs->saveDefaults();

    QBZTPreferencesPanel panel;
    panel.resetWarningsAction();
    for (const QString& key : keys)
        EXPECT_TRUE(prefs->boolForKey(key)) << key.toStdString();
    // This key was also set to false, but it is not in the reset list and must keep its value in
    // memory and in the file.
    EXPECT_FALSE(prefs->boolForKey("Open Getting Started Panel"));
    const QVariantMap stored = storedFile();
    for (const QString& key : keys)
        EXPECT_FALSE(stored.contains(key)) << "back at its default: " << key.toStdString();
    EXPECT_EQ(stored.value("Open Getting Started Panel"), QVariant(false));
}

TEST_F(PreferencesPanelTest, WebPagesAreSettingsOpenedByAddress)
{
    QBZTPreferencesPanel panel;
    QList<QUrl> opened;
    // Collects the addresses instead of opening a browser.
    panel.setUrlOpener([&](const QUrl& url) { opened.append(url); });
    panel.gotoAction(0);
    panel.bugAction();
    // The size is one past the last position, so nothing opens. The empty address below is ignored
    // as well, which leaves two openings from four calls.
    panel.gotoAction(panel.webPages().size()); // no such item
    panel.goTo(QString());
    ASSERT_EQ(opened.size(), 2);
    EXPECT_EQ(opened[0], QUrl(tr_("webSiteA")));
    EXPECT_EQ(opened[1], QUrl(tr_("bugA")));
    EXPECT_TRUE(opened[1].scheme() == "https");
}

TEST_F(PreferencesPanelTest, TwoQuickChecksStartTheUpdaterOnceWithItsSevenArguments)
{
    QBZTPreferencesPanel panel;
    panel.setVersion("3.2");
    // The sleep keeps the first updater running while the second check is asked for. The answer
    // has an empty text after the tab, which leads to the standard message with the version.
    panel.setUpdaterPath(fakeUpdater("sleep 0.3; printf 'QBUpdateNoUpdates\\t\\n'"));
    panel.checkNowAction();
    panel.checkNowAction();
    EXPECT_TRUE(panel.qbUpdateIsWorking());
    EXPECT_TRUE(panel.upSpinning());
    // The date is stored when the check starts, before the updater has answered.
    EXPECT_NE(prefs->floatForKey("Last Checked Date"), 0.0);

    ASSERT_TRUE(waitUntil([&] { return !panel.qbUpdateIsWorking(); }));
    // Seven lines mean one run, as a second start would have appended seven more. The last
    // argument is the version set above.
    EXPECT_EQ(recordedLines(), (QStringList{"1", tr_("language"), "org.ferrow.karvelplus", tr_("updateFolderA"), "0",
                                            "KarvelUpdate.xml", "3.2"}));
    EXPECT_FALSE(panel.upSpinning());
    EXPECT_FALSE(panel.isCheckNow());
    ASSERT_EQ(alerts.shown.size(), 1);
    EXPECT_EQ(alerts.shown[0].messageText, "You have the latest version of Karvel Plus (3.2).");
    EXPECT_TRUE(alerts.shown[0].informativeText.isEmpty());
    // Good news, told with the information icon, never the warning one.
    EXPECT_EQ(alerts.shown[0].style, QBAlertRequest::Style::Informational);
}

TEST_F(PreferencesPanelTest, AnAutomaticCheckShowsNothingAndTheAnswersKeyIsShown)
{
    QBZTPreferencesPanel panel;
    // The noise line comes before the answer and has to be skipped. Calling startCheckUpdate
    // directly leaves the check an automatic one, so even a valid answer raises no alert.
    panel.setUpdaterPath(fakeUpdater("printf 'noise\\nQBUpdateNoUpdates\\tNo_Version_Detected\\n'"));
    panel.startCheckUpdate();
    ASSERT_TRUE(waitUntil([&] { return !panel.qbUpdateIsWorking(); }));
    EXPECT_TRUE(alerts.shown.isEmpty());

    // A user's check shows the answer's text as a key of "Errors"; a text
    // that is no key shows itself.
    panel.setUpdaterPath(fakeUpdater("printf 'QBUpdateNoUpdates\\tThe server is resting\\n'"));
    // Marks the next check as asked for by the user, which checkNowAction would otherwise do.
    panel.setIsCheckNow(true);
    panel.startCheckUpdate();
    ASSERT_TRUE(waitUntil([&] { return !panel.qbUpdateIsWorking(); }));
    ASSERT_EQ(alerts.shown.size(), 1);
    EXPECT_EQ(alerts.shown[0].messageText, "The server is resting");
}

TEST_F(PreferencesPanelTest, AnUpdaterWithoutAValidAnswerEndsTheCheckAndALaterCheckRuns)
{
    QBZTPreferencesPanel panel;
    // The three endings are a normal exit without output, garbage with a failing exit code, and a
    // shell that kills itself, where $$ is its own process id.
    const QStringList bodies = {"exit 0", "echo garbage; exit 3", "kill -9 $$"};
    for (const QString& body : bodies) {
        panel.setUpdaterPath(fakeUpdater(body));
        panel.checkNowAction();
        ASSERT_TRUE(panel.qbUpdateIsWorking()) << body.toStdString();
        ASSERT_TRUE(waitUntil([&] { return !panel.qbUpdateIsWorking(); })) << body.toStdString();
        EXPECT_FALSE(panel.upSpinning());
        EXPECT_FALSE(panel.isCheckNow());
    }
    // The scripts append to one file, so three runs of seven arguments give 21 lines. This shows
    // that each failed check let the next one start.
    EXPECT_EQ(recordedLines().size(), 7 * bodies.size());
    EXPECT_TRUE(alerts.shown.isEmpty());

    // A checker that cannot be started leaves no check running.
    panel.setUpdaterPath(tree.at("missing-updater"));
    panel.startCheckUpdate();
    // Read without waiting, so the failed start must already be known when startCheckUpdate
    // returns.
    EXPECT_FALSE(panel.qbUpdateIsWorking());
}

TEST_F(PreferencesPanelTest, TheBuiltCheckerAnswersNoUpdateAndRefusesMalformedArguments)
{
    // The path is relative to the folder of the test program, so the checker must have been built
    // in the same tree.
    const QString updater = QCoreApplication::applicationDirPath() + "/../ferrow-update";
    ASSERT_TRUE(QFile::exists(updater)) << "build the whole tree: " << updater.toStdString();
    QBZTPreferencesPanel panel;
    panel.setVersion("0.1");
    panel.setUpdaterPath(updater);
    panel.checkNowAction();
    ASSERT_TRUE(waitUntil([&] { return !panel.qbUpdateIsWorking(); }));
    ASSERT_EQ(alerts.shown.size(), 1);
    EXPECT_EQ(alerts.shown[0].messageText, "You have the latest version of Karvel Plus (0.1).");

    // Runs the checker directly with three of its seven arguments. It must end with code 2 and
    // print nothing, so no answer could be read from its output.
    QProcess bad;
    bad.start(updater, {"1", "English", "org.ferrow.karvelplus"});
    ASSERT_TRUE(bad.waitForFinished(5000));
    EXPECT_EQ(bad.exitCode(), 2);
    EXPECT_TRUE(bad.readAllStandardOutput().isEmpty());
}

// An answer is a line holding a known name, optionally followed by a tab and a text. The cases
// show that earlier lines are skipped, a trailing carriage return is dropped, and a name with an
// extra letter does not count.
TEST(PreferencesPanel, UpdaterAnswersAreParsedStrictly)
{
    struct Case {
        QByteArray output;
        bool valid;
        QString name, text;
    };
    const Case cases[] = {
        {"", false, {}, {}},
        {"garbage\n\x01\x02", false, {}, {}},
        {"QBUpdateNoUpdatesX\n", false, {}, {}},
        {"QBUpdateNoUpdates\n", true, "QBUpdateNoUpdates", ""},
        {"QBUpdateNoUpdates\tNo_Version_Detected\r\n", true, "QBUpdateNoUpdates", "No_Version_Detected"},
        {"log line\nQBUpdateCheckDidTerminateForUI\n", true, "QBUpdateCheckDidTerminateForUI", ""},
    };
    for (const Case& c : cases) {
        QString name, text;
        EXPECT_EQ(QBZTPreferencesPanel::parseUpdaterAnswer(c.output, &name, &text), c.valid) << c.output.constData();
        // Name and text are compared for valid answers only, as nothing is expected of them after
        // a refusal.
        if (c.valid) {
            EXPECT_EQ(name, c.name);
            EXPECT_EQ(text, c.text);
        }
    }
    QString name, text;
    ASSERT_TRUE(QBZTPreferencesPanel::parseUpdaterAnswer("QBUpdateNoUpdates\t" + QByteArray(5000, 'x'), &name, &text));
    // A text of 5000 characters must come back with 256 at most. The test sets an upper limit, not
    // an exact length.
    EXPECT_LE(text.size(), 256);
}

TEST(PreferencesPanel, TheCheckDateIsTheStartOfTheMonthsLastDayInAnyLocale)
{
    // The check date counts seconds from the start of 2001 in UTC to local midnight on the last
    // day of the month, so the expected values mix a UTC and a local time.
    const QDateTime reference(QDate(2001, 1, 1), QTime(0, 0), QTimeZone::utc());
    // A default-constructed QLocale is the current default. It is kept because setDefault changes
    // the whole process, and the checks in the loop do not return early, so the last line restores
    // it.
    const QLocale saved;
    for (const char* locale : {"en_US", "de_DE", "ja_JP", "ar_EG"}) {
        QLocale::setDefault(QLocale(QString::fromLatin1(locale)));
        const double march10 = QBZTPreferencesPanel::currDateToCheckUpdate(QDate(2027, 3, 10));
        // 10 and 25 March give the same value, that of 31 March.
        EXPECT_EQ(march10, QBZTPreferencesPanel::currDateToCheckUpdate(QDate(2027, 3, 25))) << locale;
        EXPECT_EQ(march10, double(reference.secsTo(QDateTime(QDate(2027, 3, 31), QTime(0, 0)))));
        // 2100 is divisible by 100 but not by 400, so its February ends on the 28th, while that of
        // 2028 ends on the 29th.
        EXPECT_EQ(QBZTPreferencesPanel::currDateToCheckUpdate(QDate(2100, 2, 3)),
                  double(reference.secsTo(QDateTime(QDate(2100, 2, 28), QTime(0, 0)))));
        EXPECT_EQ(QBZTPreferencesPanel::currDateToCheckUpdate(QDate(2028, 2, 1)),
                  double(reference.secsTo(QDateTime(QDate(2028, 2, 29), QTime(0, 0)))));
    }
    QLocale::setDefault(saved);
}

TEST_F(PreferencesPanelTest, TheWindowShowsTheControlsAndDoneCommits)
{
    prefs->setObject(qint32(1), "Security Trash");
    QBZTPreferencesPanel panel;
    QBZTPreferencesWindow window(&panel);
    panel.showPanelAndShowPane(QBZTPreferencesPanel::kUpdatePane);
    EXPECT_TRUE(window.isVisible());
    // The tab page carries the pane's identifier as its object name, which is how the opened pane
    // is recognised.
    EXPECT_EQ(window.tabView()->currentWidget()->objectName(), QBZTPreferencesPanel::kUpdatePane);
    auto* trash = window.findChild<QComboBox*>("securityTrashPopup");
    ASSERT_TRUE(trash);
    // The item's data holds the stored tag, so the check does not depend on the order of the
    // items.
    EXPECT_EQ(trash->currentData().toInt(), 1);

    // A change closed without Done is gone.
    auto* sizes = window.findChild<QCheckBox*>("sizeFoldersCheck");
    ASSERT_TRUE(sizes);
    // The first click ticks the box, and closing must throw that away. The second opening reloads
    // the same check box, so the next click ticks it again and Done stores it.
    sizes->click();
    window.close();
    EXPECT_FALSE(prefs->boolForKey("Calculate Folder Size"));
    panel.showPanelAndShowPane();
    EXPECT_FALSE(sizes->isChecked());

    sizes->click();
    window.findChild<QPushButton*>("doneBtn")->click();
    EXPECT_FALSE(window.isVisible());
    EXPECT_TRUE(prefs->boolForKey("Calculate Folder Size"));
    // The pop-up was not touched, so Done wrote back the tag it had loaded.
    EXPECT_EQ(prefs->integerForKey("Security Trash"), 1);
}
