/*
 * Checks how the error delegate turns a text, a list of names and button titles into an alert
 * request, how the answer gets back to the caller, and how a stored No keeps an alert from
 * showing. The fixture puts a preferences object in the global slot and a scripted presenter in
 * the shared delegate; a request passes through the delegate to the presenter, and its return code
 * comes back the same way. The last two tests use the real panel and click its message boxes from
 * a timer. The shared delegate and the global slot outlive a test, so the fixture sets them before
 * it and clears them after.
 */
#include "TestSupport.h"

#include "foundation/GlobalState.h"
#include "foundation/QBZTErrorDelegate.h"
#include "foundation/QBZTPreferences.h"
#include "foundation/ui/QBZTAlertPanel.h"
#include "platform/Plist.h"
#include "platform/StandardPaths.h"
#include "platform/StringTable.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QMessageBox>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <atomic>
#include <functional>
#include <thread>

using namespace ferrow;

namespace {

const QString kAskClose = QStringLiteral("Ask Close Window");
const QString kShowSaved = QStringLiteral("Show Saved Info");
const QString kAskDelete = QStringLiteral("Ask Delete Basket");

// Defaults of a few do-not-show-again keys, stored as the application's
// delegate stores them: only what differs from the defaults.
class WarningsDelegate : public QBZTPreferencesDelegate {
public:
    // True means the alert is shown. Since all three defaults are true, a stored entry for one of
    // these keys can only be a false.
    QVariantMap defaults{{kAskClose, true}, {kShowSaved, true}, {kAskDelete, true}};

    bool defaultValues(QVariantMap& d) override
    {
        d = defaults;
        return true;
    }
    bool loadPreferencesFromDefaults(QVariantMap& values, QBZTPreferences& prefs) override
    {
        // The object lookup tells a missing key from a stored false, which the bool lookup alone
        // could not. With nothing stored, "Ask Close Window" loads as true from the defaults; with
        // false stored, it loads as false.
        for (auto it = defaults.cbegin(); it != defaults.cend(); ++it) {
            const QVariant v = prefs.cfPreferences().objectForKey(it.key());
            values.insert(it.key(), v.isValid() ? QVariant(prefs.cfPreferences().boolForKey(it.key())) : it.value());
        }
        return true;
    }
    bool savePreferencesToDefaults(const QVariantMap& values, QBZTPreferences& prefs) override
    {
        for (auto it = defaults.cbegin(); it != defaults.cend(); ++it) {
            // Example: a value changed to false is written; changed back to true it equals the
            // default and its entry is removed. A key absent from the values reads as false here,
            // so against a default of true it is stored as false.
            if (values.value(it.key()).toBool() == it.value().toBool())
                prefs.cfPreferences().removeObjectForKey(it.key());
            else
                prefs.cfPreferences().setBool(values.value(it.key()).toBool(), it.key());
        }
        return true;
    }
};

// Answers alerts from a script and remembers what it was asked.
class ScriptedPresenter : public QBZTAlertPresenter {
public:
    // Holds copies, so a request can be checked after its alert is over. A reference into the list
    // is good only until the next alert is appended or the list is cleared.
    QList<QBAlertRequest> requests;
    // While this is empty, an alert is answered with the return code of its first button. The
    // controller is passed in so that a script can tick the suppression box while the alert is
    // still up.
    std::function<int(const QBAlertRequest&, QBZTErrorDelegate&)> answer;

    int present(const QBAlertRequest& request, QBZTErrorDelegate& controller) override
    {
        requests.append(request);
        return answer ? answer(request, controller) : request.buttons.value(0).returnCode;
    }
};

class QBZTErrorDelegateAlerts : public ::testing::Test {
protected:
    void SetUp() override
    {
        prefs = QBZTPreferences::initWithApplication({QStringLiteral("org.ferrow.alerttest")}, &delegate);
        ASSERT_TRUE(prefs);
        SetGlobalPrefs(prefs.get());
        QBZTErrorDelegate::sharedControl().setPresenter(&presenter);
    }
    void TearDown() override
    {
        // The order matters. The shared delegate lets go of the presenter, a member of this
        // fixture, and the global slot is cleared before the preferences are destroyed. The file
        // is removed while the preferences can still name its path, so stored keys do not leak
        // into the next test.
        QBZTErrorDelegate::sharedControl().setPresenter(nullptr);
        SetGlobalPrefs(nullptr);
        QFile::remove(prefs->cfPreferences().filePath());
        prefs.reset();
    }
    // Reads the property list from disk, past the live preferences object, so a value shows up
    // here only once it has been saved.
    QVariantMap storedDomain() const
    {
        return plist::readDictionary(paths::preferencesFile(QStringLiteral("org.ferrow.alerttest")));
    }

    // The preferences keep working with this delegate through a plain pointer, so it is declared
    // before them and is destroyed after them.
    WarningsDelegate delegate;
    std::unique_ptr<QBZTPreferences> prefs;
    ScriptedPresenter presenter;
};

} // namespace

TEST(QBZTErrorDelegateText, FillsPlaceholdersInOrder)
{
    struct Case {
        QString text;
        QStringList names;
        QString expected;
    };
    // Spare names are dropped and spare placeholders stay. In the case with "x%@y", the first name
    // gives "x%@y then %@"; "z" then takes the first placeholder left, the one inside the inserted
    // name, and the last one stays unfilled.
    const Case cases[] = {
        {"%@ and %@", {"a", "b"}, "a and b"},
        {"%@ and %@", {"a"}, "a and %@"},
        {"%@ and %@", {"a", "b", "c"}, "a and b"},
        {"%@ and %@", {}, "%@ and %@"},
        {"no placeholder", {"a"}, "no placeholder"},
        // A name holding "%@" is filled by the next name.
        {"%@ then %@", {"x%@y", "z"}, "xzy then %@"},
        {"", {"a"}, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(QBZTErrorDelegate::replaceContentOfString(c.text, c.names), c.expected) << qPrintable(c.text);
}

TEST_F(QBZTErrorDelegateAlerts, WarningTextsComeFromTheErrorsTableWithTheEditionName)
{
    // Keys missing from the table show themselves; the names are filled in
    // after the edition's name is put in, so a name is never rewritten.
    QBZTErrorDelegate::sharedControl().showError(QStringLiteral("Ferrow cannot move %@ to %@."),
                                                 QStringLiteral("Ferrow stopped."),
                                                 {QStringLiteral("Ferrow notes.txt"), QStringLiteral("Docs")});
    // An ASSERT, because taking the first element of an empty list is not allowed.
    ASSERT_EQ(presenter.requests.size(), 1);
    const QBAlertRequest& r = presenter.requests.first();
    EXPECT_EQ(r.style, QBAlertRequest::Style::Warning);
    // The product name in the text becomes the edition's name, but "Ferrow notes.txt" stays as it
    // is. Filling in the names first would have given "Karvel Plus notes.txt".
    EXPECT_EQ(r.messageText, QStringLiteral("Karvel Plus cannot move Ferrow notes.txt to Docs."));
    EXPECT_EQ(r.informativeText, QStringLiteral("Karvel Plus stopped."));
    ASSERT_EQ(r.buttons.size(), 1);
    EXPECT_EQ(r.buttons.first().title, StringTable::localized(QStringLiteral("OK")));
    EXPECT_TRUE(r.suppressionTitle.isEmpty());
    EXPECT_TRUE(r.window.isNull());

    // A key that has a text shows the text.
    presenter.requests.clear();
    // The map form takes the same parts by key. With no "message" entry the informative text is
    // empty, and the name "x" must not appear, as the text has no place for it.
    QBZTErrorDelegate::showError(QVariantMap{{"error", QStringLiteral("Do not show me again")},
                                             {"additionName", QStringList{QStringLiteral("x")}}});
    ASSERT_EQ(presenter.requests.size(), 1);
    EXPECT_EQ(presenter.requests.first().messageText,
              StringTable::localized(QStringLiteral("Do not show me again"), QStringLiteral("Errors")));
    EXPECT_TRUE(presenter.requests.first().informativeText.isEmpty());
}

TEST_F(QBZTErrorDelegateAlerts, WindowWarningKeepsTheProductNameAndInformationalUsesPlainOK)
{
    QWidget window;
    // "Ferrow" stays in both texts of a window warning, while the informational panel below swaps
    // in the edition's name. Names are filled in on both paths.
    QBZTErrorDelegate::sharedControl().showErrorForWindow(&window, QStringLiteral("Ferrow lost %@"),
                                                          QStringLiteral("Ferrow info"), {QStringLiteral("a")});
    QBZTErrorDelegate::sharedControl().showInformationalPanelForWindow(nullptr, QStringLiteral("Ferrow saved %@"),
                                                                       QString(), {QStringLiteral("b")});
    ASSERT_EQ(presenter.requests.size(), 2);
    const QBAlertRequest& sheet = presenter.requests.at(0);
    EXPECT_EQ(sheet.messageText, QStringLiteral("Ferrow lost a"));
    EXPECT_EQ(sheet.informativeText, QStringLiteral("Ferrow info"));
    EXPECT_EQ(sheet.window.data(), &window);
    EXPECT_EQ(sheet.style, QBAlertRequest::Style::Warning);

    const QBAlertRequest& info = presenter.requests.at(1);
    EXPECT_EQ(info.style, QBAlertRequest::Style::Informational);
    EXPECT_EQ(info.messageText, QStringLiteral("Karvel Plus saved b"));
    ASSERT_EQ(info.buttons.size(), 1);
    // Compared with the literal text, not with the string table as for the warning's button, so a
    // translated table must not change this title.
    EXPECT_EQ(info.buttons.first().title, QStringLiteral("OK"));
}

TEST_F(QBZTErrorDelegateAlerts, QuestionButtonsAndAnswers)
{
    // Choosing the last button gives 0, which differs from the default button's 1, so the result
    // must have come from the presenter.
    presenter.answer = [](const QBAlertRequest& r, QBZTErrorDelegate&) { return r.buttons.last().returnCode; };
    const int answer = QBZTErrorDelegate::sharedControl().askToTheUser(
        QStringLiteral("Quit?"), QString(), {}, QStringLiteral("Quit Ferrow"), QStringLiteral("Stay"), QString());
    ASSERT_EQ(presenter.requests.size(), 1);
    const QBAlertRequest& r = presenter.requests.first();
    EXPECT_EQ(r.style, QBAlertRequest::Style::Informational);
    ASSERT_EQ(r.buttons.size(), 2); // the empty other button is left out
    EXPECT_EQ(r.buttons.at(0).title, QStringLiteral("Quit Karvel Plus"));
    EXPECT_EQ(r.buttons.at(0).returnCode, 1);
    EXPECT_EQ(r.buttons.at(1).title, QStringLiteral("Stay"));
    EXPECT_EQ(r.buttons.at(1).returnCode, 0);
    EXPECT_EQ(answer, 0);

    // The code of the third button, passed back unchanged. This call appends another request, so
    // the reference taken above must not be used after it.
    presenter.answer = [](const QBAlertRequest&, QBZTErrorDelegate&) { return -1; };
    EXPECT_EQ(QBZTErrorDelegate::sharedControl().askToTheUser(QStringLiteral("Q"), QString(), {}, QStringLiteral("A"),
                                                              QStringLiteral("B"), QStringLiteral("C")),
              -1);
    EXPECT_EQ(presenter.requests.last().buttons.size(), 3);
}

TEST_F(QBZTErrorDelegateAlerts, PreferenceNoSkipsTheAlertAndAnswersTheDefaultButton)
{
    prefs->setObject(false, kAskClose);
    prefs->setObject(false, kShowSaved);
    // A shown alert would answer 0, so each 1 expected below can only come from skipping the alert
    // and taking the default button.
    presenter.answer = [](const QBAlertRequest&, QBZTErrorDelegate&) { return 0; };
    auto& c = QBZTErrorDelegate::sharedControl();

    EXPECT_EQ(c.askToTheUserWithView(QStringLiteral("Close?"), QString(), {}, QStringLiteral("Close"),
                                     QStringLiteral("Cancel"), QString(), kAskClose),
              1);
    // This call gives no answer to check; the empty request list further down is what shows that
    // it was skipped.
    c.showInformationalPanelWithView(QStringLiteral("Saved"), QString(), {}, kShowSaved);
    // A key the defaults do not hold reads as missing: skipped as well.
    EXPECT_EQ(c.askToTheUserWithView(QStringLiteral("Close?"), QString(), {}, QStringLiteral("Close"),
                                     QStringLiteral("Cancel"), QString(), QStringLiteral("Ask Nothing Known")),
              1);
    EXPECT_TRUE(presenter.requests.isEmpty());

    // Without any preferences nothing is asked either.
    SetGlobalPrefs(nullptr);
    // "Ask Delete Basket" still has its default of true here, so the missing preferences alone
    // cause the skip.
    EXPECT_EQ(c.askToTheUserWithView(QStringLiteral("Q"), QString(), {}, QStringLiteral("A"), QStringLiteral("B"),
                                     QString(), kAskDelete),
              1);
    EXPECT_TRUE(presenter.requests.isEmpty());
}

TEST_F(QBZTErrorDelegateAlerts, TickingTheBoxStoresNoAndUntickingStoresYes)
{
    auto& c = QBZTErrorDelegate::sharedControl();
    // The user ticks the box, then chooses the alternate button.
    presenter.answer = [](const QBAlertRequest&, QBZTErrorDelegate& controller) {
        // The call names no key: it acts on the key of the alert being shown. The value is
        // inverted on the way, so ticked (true) is stored as false.
        controller.changeUserWarningVisibility(true);
        return 0;
    };
    EXPECT_EQ(c.askToTheUserWithView(QStringLiteral("Close?"), QString(), {}, QStringLiteral("Close"),
                                     QStringLiteral("Cancel"), QString(), kAskClose),
              0);
    ASSERT_EQ(presenter.requests.size(), 1);
    const QBAlertRequest& r = presenter.requests.first();
    EXPECT_EQ(r.suppressionTitle, StringTable::localized(QStringLiteral("Do not show me again"), "Errors"));
    EXPECT_GT(r.suppressionWidth, 12);
    EXPECT_EQ(r.suppressionHeight, 16);
    EXPECT_EQ(r.preferenceName, kAskClose);
    EXPECT_EQ(c.lastPrefStringUsed(), kAskClose);
    EXPECT_EQ(prefs->objectForKey(kAskClose), QVariant(false));
    EXPECT_EQ(storedDomain().value(kAskClose), QVariant(false)); // saved at once

    // Next time the question is not asked.
    EXPECT_EQ(c.askToTheUserWithView(QStringLiteral("Close?"), QString(), {}, QStringLiteral("Close"),
                                     QStringLiteral("Cancel"), QString(), kAskClose),
              1);
    EXPECT_EQ(presenter.requests.size(), 1);

    // Ticking and unticking in one alert leaves YES.
    presenter.answer = [](const QBAlertRequest&, QBZTErrorDelegate& controller) {
        controller.changeUserWarningVisibility(true);
        controller.changeUserWarningVisibility(false);
        return 1;
    };
    c.showInformationalPanelWithView(QStringLiteral("Saved %@"), QString(), {QStringLiteral("x")}, kShowSaved);
    ASSERT_EQ(presenter.requests.size(), 2);
    EXPECT_EQ(presenter.requests.last().messageText, QStringLiteral("Saved x"));
    EXPECT_EQ(prefs->objectForKey(kShowSaved), QVariant(true));
    // Yes equals the default, so saving removes the entry and does not write true.
    EXPECT_FALSE(storedDomain().contains(kShowSaved));
    EXPECT_EQ(c.lastPrefStringUsed(), kShowSaved);
}

TEST_F(QBZTErrorDelegateAlerts, ResetSetsTheKeysBackToYes)
{
    prefs->setObject(false, kAskClose);
    prefs->setObject(false, kAskDelete);
    prefs->saveDefaults();
    // Makes sure the No really reached the disk; otherwise its absence after the reset would prove
    // nothing.
    ASSERT_EQ(storedDomain().value(kAskDelete), QVariant(false));

    QBZTErrorDelegate::resetWarnings({kAskClose, kAskDelete, kShowSaved});
    for (const QString& key : {kAskClose, kAskDelete, kShowSaved})
        EXPECT_EQ(prefs->objectForKey(key), QVariant(true)) << qPrintable(key);
    // No save is called here after the reset, so the reset itself must have written the change to
    // disk.
    EXPECT_FALSE(storedDomain().contains(kAskDelete));

    // An answer of 0 shows that the question was asked again, since a skipped one would give 1.
    presenter.answer = [](const QBAlertRequest&, QBZTErrorDelegate&) { return 0; };
    EXPECT_EQ(QBZTErrorDelegate::sharedControl().askToTheUserWithView(
                  QStringLiteral("Delete?"), QString(), {}, QStringLiteral("Delete"), QStringLiteral("Cancel"),
                  QString(), kAskDelete),
              0);
    EXPECT_EQ(presenter.requests.size(), 1);
}

TEST_F(QBZTErrorDelegateAlerts, WorkerThreadQuestionsRunOnTheMainThread)
{
    Qt::HANDLE presentedOn = nullptr;
    presenter.answer = [&](const QBAlertRequest&, QBZTErrorDelegate&) {
        presentedOn = QThread::currentThreadId();
        return -1;
    };
    // 42 is no button's code, so an answer that was not written stands out. The worker stores the
    // answer before it sets done, so whoever sees done can read the answer.
    std::atomic<int> answer{42};
    std::atomic<bool> done{false};
    std::thread worker([&] {
        answer = QBZTErrorDelegate::sharedControl().askToTheUser(QStringLiteral("Q"), QString(), {},
                                                                 QStringLiteral("A"), QStringLiteral("B"),
                                                                 QStringLiteral("C"));
        done = true;
    });
    // The worker is blocked until the main thread has presented the alert. Joining it straight
    // away would leave both threads waiting for each other.
    EXPECT_TRUE(test::waitUntil([&] { return done.load(); }));
    worker.join();
    EXPECT_EQ(answer.load(), -1);
    EXPECT_EQ(presentedOn, QThread::currentThreadId());
}

// The real panel, offscreen: a worker asks, the main thread shows the
// message box, the test ticks the box and presses a button.
TEST_F(QBZTErrorDelegateAlerts, RealPanelAnswersAWorkerThread)
{
    // From here on alerts go to real message boxes, not to the scripted presenter.
    QBZTAlertPanel::install();
    QMessageBox* seen = nullptr;
    QString seenText;
    bool seenOnMain = false;
    // Lives on the main thread and fires from the event loop that runs while the box is open. It
    // captures locals by reference, so it is declared after them and destroyed first.
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(w);
            if (!box || !box->isVisible() || box == seen)
                continue;
            // A box can still be visible at a later tick. Without this mark its check box would be
            // clicked again, which would untick it.
            seen = box;
            seenText = box->text();
            seenOnMain = QThread::currentThread() == qApp->thread();
            // A failed ASSERT leaves only this lambda, not the test. The box then stays open until
            // the wait below gives up and rejects it.
            ASSERT_NE(box->checkBox(), nullptr);
            EXPECT_FALSE(box->checkBox()->isChecked());
            // Ticked before a button is pressed, since the button ends the alert. A click is used
            // so that the box reacts as it does to a user.
            box->checkBox()->click();
            for (QAbstractButton* b : box->buttons())
                if (b->text() == QStringLiteral("Keep Open"))
                    b->click();
        }
    });
    poll.start();

    std::atomic<int> answer{42};
    std::atomic<bool> done{false};
    std::thread worker([&] {
        answer = QBZTErrorDelegate::sharedControl().askToTheUserWithView(
            QStringLiteral("Close the window of %@?"), QString(), {QStringLiteral("Photos")},
            QStringLiteral("Close"), QStringLiteral("Keep Open"), QString(), kAskClose);
        done = true;
    });
    const bool finished = test::waitUntil([&] { return done.load(); }, 20000);
    poll.stop();
    if (!finished) {
        // Do not leave the worker blocked: close whatever is up.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(w))
                box->reject();
        test::waitUntil([&] { return done.load(); });
    }
    // The join comes before the ASSERT: returning from the test with a thread still joinable would
    // end the whole program.
    worker.join();
    ASSERT_TRUE(finished);
    // "Keep Open" is the alternate button, so its code is 0. Ticking the box does not change the
    // answer.
    EXPECT_EQ(answer.load(), 0);
    EXPECT_EQ(seenText, QStringLiteral("Close the window of Photos?"));
    EXPECT_TRUE(seenOnMain);
    EXPECT_EQ(prefs->objectForKey(kAskClose), QVariant(false));
    EXPECT_EQ(storedDomain().value(kAskClose), QVariant(false));
}

TEST_F(QBZTErrorDelegateAlerts, RealPanelShowsErrorsFromWorkersAndSheetsOnWindows)
{
    QBZTAlertPanel::install();
    QStringList shown;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(w);
            // Picks out the application-modal box of the worker's error. A sheet is window-modal
            // and would be passed over.
            if (box && box->isVisible() && box->windowModality() == Qt::ApplicationModal) {
                shown << box->text() + QLatin1Char('|') + box->buttons().value(0)->text();
                box->buttons().value(0)->click();
            }
        }
    });
    poll.start();
    std::atomic<bool> done{false};
    std::thread worker([&] {
        // The list of shown boxes is checked once done is set, so this call must not return before
        // the box has been answered.
        QBZTErrorDelegate::showErrorOnMainThread(
            QVariantMap{{"error", QStringLiteral("Cannot read %@")},
                        {"message", QStringLiteral("Ferrow goes on.")},
                        {"additionName", QStringList{QStringLiteral("a.mp3")}}},
            true);
        done = true;
    });
    const bool finished = test::waitUntil([&] { return done.load(); }, 20000);
    poll.stop();
    worker.join();
    ASSERT_TRUE(finished);
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown.first(), QStringLiteral("Cannot read a.mp3|") + StringTable::localized(QStringLiteral("OK")));

    // A sheet does not block: it is up on its window when the call returns.
    QWidget window;
    window.show();
    QBZTErrorDelegate::sharedControl().showErrorForWindow(&window, QStringLiteral("Sheet %@"), QString(),
                                                          {QStringLiteral("one")});
    // Finding the box among the window's children also shows that the sheet belongs to that
    // window.
    QMessageBox* sheet = window.findChild<QMessageBox*>();
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    EXPECT_EQ(sheet->text(), QStringLiteral("Sheet one"));
    sheet->buttons().value(0)->click();
    // The closed sheet is deleted later from the event loop, hence the wait. Its pointer must not
    // be used after the click.
    EXPECT_TRUE(test::waitUntil([&] { return window.findChild<QMessageBox*>() == nullptr; }));
}
