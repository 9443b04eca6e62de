/*
 * Checks the AppleScript texts built for four applications and how a run reports success or
 * failure. The text cases compare mostly whole scripts, so a changed space or a moved line in a
 * builder fails here. The run cases install a runner and an error presenter, which are static and
 * so shared by all QBZTApplescript objects; the fixture resets both after each test. An operation
 * builds its script and hands it to the runner; on failure it returns false, keeps the message for
 * lastError() and passes the error details to the presenter.
 */
#include "foundation/QBZTApplescript.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>

#include <atomic>

using namespace ferrow;

namespace {

// The opening lines every script shares, for the ids "101\n102".
const QString kIds = QStringLiteral(
    "set idsText to \"101\n102\"\n"
    "set savedDelimiters to AppleScript's text item delimiters\n"
    "set AppleScript's text item delimiters to linefeed\n"
    "set idList to every text item of idsText\n"
    "set AppleScript's text item delimiters to savedDelimiters\n");

// A name holding both characters that must be escaped.
const QString kOdd = QStringLiteral("My \"best\" \\ list");
// The literal as it stands in a script: each of the two quotes gains a backslash, the one
// backslash is doubled, and quotes enclose the whole. The further backslashes seen here belong to
// C++.
const QString kOddLiteral = QStringLiteral("\"My \\\"best\\\" \\\\ list\"");

TEST(AppleScriptText, QuotingEscapesBackslashesAndQuotes)
{
    // When escaping by replacement, backslashes have to be doubled before quotes are escaped. In
    // the other order the backslash put before a quote would itself be doubled, and the quote
    // would end the literal.
    EXPECT_EQ(QBZTApplescript::quoted(kOdd), kOddLiteral);
    // A null string must still give a complete empty literal, or the script line using it would
    // have no value.
    EXPECT_EQ(QBZTApplescript::quoted(QString()), QStringLiteral("\"\""));
    // A text that tries to close the literal and run its own command stays a literal.
    EXPECT_EQ(QBZTApplescript::quoted(QStringLiteral("x\" & (do shell script \"rm\") & \"")),
              QStringLiteral("\"x\\\" & (do shell script \\\"rm\\\") & \\\"\""));
}

TEST(AppleScriptText, MailDeletion)
{
    // The %1 takes the account clause or nothing. The ids arrive as text items and are turned into
    // numbers before the comparison. The try block lies inside the loop, so a message that cannot
    // be deleted does not stop the ids after it.
    const QString tail = QStringLiteral(
        "tell application \"Mail\"\n"
        "    with timeout of 30000 seconds\n"
        "        repeat with anId in idList\n"
        "            set theId to (anId as number)\n"
        "            try\n"
        "                delete (first message of mailbox mailboxName%1 whose id is theId)\n"
        "            end try\n"
        "        end repeat\n"
        "    end timeout\n"
        "end tell\n");
    // With the last argument false, the account appears twice: as a property at the top and as a
    // clause in the delete line. Only the tail goes through arg(), so a percent sign in a name
    // could not disturb the expected text.
    EXPECT_EQ(QBZTApplescript::deletionMailScriptWithAccount(QStringLiteral("Work"), kOdd, QStringLiteral("101\n102"), false),
              QStringLiteral("property accountName : \"Work\"\n") + QStringLiteral("property mailboxName : ") + kOddLiteral
                  + QLatin1Char('\n') + kIds + tail.arg(QStringLiteral(" of account accountName")));
    // With the last argument true, both the property and the clause are left out, and the mailbox
    // is addressed without an account.
    EXPECT_EQ(QBZTApplescript::deletionMailScriptWithAccount(QString(), QStringLiteral("Inbox"), QStringLiteral("101\n102"), true),
              QStringLiteral("property mailboxName : \"Inbox\"\n") + kIds + tail.arg(QString()));
}

TEST(AppleScriptText, ApertureMarkAndUnmark)
{
    // The part that marking and unmarking share. The ids stay text here, unlike in the other
    // scripts, and a run test below passes ids such as "v1" that are not numbers.
    const QString head = QStringLiteral("set theKeyword to ") + kOddLiteral + QLatin1Char('\n') + kIds
        + QStringLiteral(
            "tell application \"Aperture\"\n"
            "    with timeout of 30000 seconds\n"
            "        repeat with anId in idList\n"
            "            set theId to (anId as text)\n"
            "            try\n"
            "                tell image version id theId\n"
            "                    if exists (IPTC tag \"Keywords\") then\n");
    // Closes the blocks opened by the head, from the inner tell to the outer one. The "if exists"
    // block is not among them; the middle part of each script has to end it.
    const QString foot = QStringLiteral(
        "                end tell\n"
        "            end try\n"
        "        end repeat\n"
        "    end timeout\n"
        "end tell\n");
    // Three outcomes for an image: an existing value "Sea" becomes "Sea, " followed by the
    // keyword, a value that already contains the keyword stays as it is, and an image without the
    // tag gets the keyword alone. Marking twice therefore does not add the keyword twice.
    EXPECT_EQ(QBZTApplescript::markApertureScriptWithString(QStringLiteral("101\n102\n"), kOdd),
              head
                  + QStringLiteral(
                      "                        set theValue to value of IPTC tag \"Keywords\"\n"
                      "                        if theValue does not contain theKeyword then\n"
                      "                            set theValue to theValue & \", \" & theKeyword\n"
                      "                            make new IPTC tag with properties {name:\"Keywords\", value:theValue}\n"
                      "                        end if\n"
                      "                    else\n"
                      "                        make new IPTC tag with properties {name:\"Keywords\", value:theKeyword}\n"
                      "                    end if\n")
                  + foot);
    // The keyword is cut out by splitting the value at it and joining the pieces with an empty
    // delimiter. The delimiters are a setting shared by the whole script, so they are saved before
    // and put back after. There is no else branch: an image without the tag is left alone.
    EXPECT_EQ(QBZTApplescript::undoApertureScriptWithString(QStringLiteral("101\n102\n"), kOdd),
              head
                  + QStringLiteral(
                      "                        set theValue to (value of IPTC tag \"Keywords\") as text\n"
                      "                        if theValue contains theKeyword then\n"
                      "                            set keptDelimiters to AppleScript's text item delimiters\n"
                      "                            set AppleScript's text item delimiters to theKeyword\n"
                      "                            set thePieces to every text item of theValue\n"
                      "                            set AppleScript's text item delimiters to \"\"\n"
                      "                            set theValue to thePieces as text\n"
                      "                            set AppleScript's text item delimiters to keptDelimiters\n"
                      "                            make new IPTC tag with properties {name:\"Keywords\", value:theValue}\n"
                      "                        end if\n"
                      "                    end if\n")
                  + foot);
}

TEST(AppleScriptText, iPhotoDeletionAndAlbum)
{
    // Each id is raised by 4294967296, which is 2 to the power of 32, before the photo is looked
    // up: 101 becomes 4294967397. The album script must use the same offset. The library album is
    // selected once, before the loop.
    EXPECT_EQ(QBZTApplescript::deletioniPhotoScriptWithString(QStringLiteral("101\n102\n")),
              kIds
                  + QStringLiteral(
                      "tell application \"iPhoto\"\n"
                      "    with timeout of 30000 seconds\n"
                      "        select photo library album\n"
                      "        repeat with anId in idList\n"
                      "            set theId to (anId as number) + 4294967296\n"
                      "            try\n"
                      "                remove (photo id theId)\n"
                      "            end try\n"
                      "        end repeat\n"
                      "    end timeout\n"
                      "end tell\n"));
    // An album of the same name is removed before the new one is made, so running the script again
    // replaces the contents and does not leave two albums with one name.
    EXPECT_EQ(QBZTApplescript::albumScriptWithString(QStringLiteral("101\n102\n"), kOdd),
              QStringLiteral("set albumName to ") + kOddLiteral + QLatin1Char('\n') + kIds
                  + QStringLiteral(
                      "tell application \"iPhoto\"\n"
                      "    activate\n"
                      "    with timeout of 30000 seconds\n"
                      "        if exists album albumName then\n"
                      "            remove album albumName\n"
                      "        end if\n"
                      "        set theAlbum to new album name albumName\n"
                      "        repeat with anId in idList\n"
                      "            set theId to (anId as number) + 4294967296\n"
                      "            try\n"
                      "                add (photo id theId) to theAlbum\n"
                      "            end try\n"
                      "        end repeat\n"
                      "    end timeout\n"
                      "end tell\n"));
}

TEST(AppleScriptText, iTunesDeletionAndPlaylist)
{
    // Turns the choice written at the top of the script into a source: 0 takes the library, and a
    // number above 0 takes the first iPod. The choice is quoted text in the script, hence the
    // conversion to a number.
    const QString source = QStringLiteral(
        "        if (libraryChoice as number) > 0 then\n"
        "            set theSource to (first source whose kind is iPod)\n"
        "        else\n"
        "            set theSource to (first source whose kind is library)\n"
        "        end if\n");
    for (bool isiTunes : {true, false}) {
        // True gives "0" and so the library; false gives "1" and so the iPod.
        const QString choice = QStringLiteral("set libraryChoice to \"%1\"\n").arg(isiTunes ? 0 : 1);
        EXPECT_EQ(QBZTApplescript::deletionScriptWithString(QStringLiteral("101\n102\n"), isiTunes),
                  choice + kIds
                      + QStringLiteral(
                          "tell application \"iTunes\"\n"
                          "    with timeout of 30000 seconds\n")
                      + source
                      + QStringLiteral(
                          "        repeat with anId in idList\n"
                          "            set theId to (anId as number)\n"
                          "            try\n"
                          "                delete (first track of library playlist 1 of theSource whose database ID is theId)\n"
                          "            end try\n"
                          "        end repeat\n"
                          "    end timeout\n"
                          "end tell\n"));
        // The order of the opening lines is name, choice, ids. Unlike the album, an existing
        // playlist is kept and emptied, and a new one is made only if none exists. Emptying sits
        // in its own try block, so an error there does not prevent the filling.
        EXPECT_EQ(QBZTApplescript::playlistScriptWithString(QStringLiteral("101\n102\n"), isiTunes, kOdd),
                  QStringLiteral("set playlistName to ") + kOddLiteral + QLatin1Char('\n') + choice + kIds
                      + QStringLiteral(
                          "tell application \"iTunes\"\n"
                          "    activate\n"
                          "    with timeout of 30000 seconds\n")
                      + source
                      + QStringLiteral(
                          "        if not (exists user playlist playlistName of theSource) then\n"
                          "            make new playlist at theSource with properties {name:playlistName}\n"
                          "        end if\n"
                          "        set thePlaylist to user playlist playlistName of theSource\n"
                          "        try\n"
                          "            delete every track of thePlaylist\n"
                          "        end try\n"
                          "        set view of front browser window to thePlaylist\n"
                          "        repeat with anId in idList\n"
                          "            set theId to (anId as number)\n"
                          "            try\n"
                          "                duplicate (first track of library playlist 1 of theSource whose database ID is theId) to thePlaylist\n"
                          "            end try\n"
                          "        end repeat\n"
                          "    end timeout\n"
                          "end tell\n"));
    }
}

TEST(AppleScriptText, TrailingLineFeedIsIgnored)
{
    // The script splits the ids at line feeds, so "7\n8\n" taken literally would give a third,
    // empty item after 7 and 8. Both forms must therefore produce the same script.
    const QString with = QStringLiteral("7\n8\n"), without = QStringLiteral("7\n8");
    EXPECT_EQ(QBZTApplescript::deletionScriptWithString(with, true), QBZTApplescript::deletionScriptWithString(without, true));
    EXPECT_EQ(QBZTApplescript::deletioniPhotoScriptWithString(with), QBZTApplescript::deletioniPhotoScriptWithString(without));
    EXPECT_EQ(QBZTApplescript::markApertureScriptWithString(with, QStringLiteral("k")),
              QBZTApplescript::markApertureScriptWithString(without, QStringLiteral("k")));
    EXPECT_EQ(QBZTApplescript::deletionMailScriptWithAccount(QStringLiteral("a"), QStringLiteral("b"), with, false),
              QBZTApplescript::deletionMailScriptWithAccount(QStringLiteral("a"), QStringLiteral("b"), without, false));
    // A quote inside the ids stays inside the literal.
    EXPECT_TRUE(QBZTApplescript::deletionScriptWithString(QStringLiteral("1\"\n"), true)
                    .contains(QStringLiteral("set idsText to \"1\\\"\"\n")));
}

// Installs a runner and an error presenter for one test; restores the defaults.
class AppleScriptRunTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Replaces only the presenter. A test that wants scripts to succeed or to fail in a
        // certain way installs its own runner; without one the default reports that scripting is
        // not available.
        QBZTApplescript::setErrorPresenter([this](const QVariantMap& info) {
            shown.append(info);
            // Once a call comes from another thread the value stays false. It starts as true, so
            // it says something only together with a check that shown is not empty.
            presenterOnMainThread = presenterOnMainThread && QThread::currentThread() == qApp->thread();
        });
    }
    void TearDown() override
    {
        // The runners capture local variables of the test body by reference and the presenter
        // captures this, so neither may stay installed for the next test.
        QBZTApplescript::setRunner({});
        QBZTApplescript::setErrorPresenter({});
    }
    QList<QVariantMap> shown;
    bool presenterOnMainThread = true;
};

TEST_F(AppleScriptRunTest, NoScriptingHereIsAFailureForEveryOperation)
{
    QBZTApplescript as;
    // The nesting that notifyMailDeletion reads: account name, then mailbox name, then the key
    // "mails" with the ids as text.
    QVariantMap mail{{QStringLiteral("Work"), QVariantMap{{QStringLiteral("Inbox"), QVariantMap{{QStringLiteral("mails"), QStringLiteral("1")}}}}}};
    // With a single mailbox in the mail map, each operation runs one script and so fails exactly
    // once.
    const QList<std::function<bool()>> ops = {
        [&] { return as.notifyMailDeletion(mail); },
        [&] { return as.notifyDeletion(QStringLiteral("1\n"), true); },
        [&] { return as.notifyiPhotoDeletion(QStringLiteral("1\n")); },
        [&] { return as.markApertureItems(QStringLiteral("v1\n"), QStringLiteral("k")); },
        [&] { return as.undoApertureItems(QStringLiteral("v1\n"), QStringLiteral("k")); },
        [&] { return as.createiPhotoAlbum(QStringLiteral("1\n"), QStringLiteral("A")); },
        [&] { return as.createPlaylist(QStringLiteral("1\n"), false, QStringLiteral("P")); },
    };
    // The same object is used throughout, and the index in the message tells which operation gave
    // the wrong answer.
    for (int i = 0; i < ops.size(); ++i) {
        EXPECT_FALSE(ops[i]()) << "operation " << i;
        EXPECT_EQ(as.lastError(), QStringLiteral("not available"));
    }
    // One report for each failed operation, no more and no fewer.
    ASSERT_EQ(shown.size(), ops.size());
    for (const QVariantMap& info : shown)
        EXPECT_EQ(info, (QVariantMap{{QStringLiteral("error"), QStringLiteral("not available")}}));
}

TEST_F(AppleScriptRunTest, ARunnerThatWorksGivesSuccess)
{
    QStringList scripts;
    QBZTApplescript::setRunner([&](const QString& s) {
        scripts.append(s);
        // The fields are the success flag, the script's result text and the error details, which
        // are empty here.
        return AppleScriptRun{true, QStringLiteral("done"), {}};
    });
    QBZTApplescript as;
    EXPECT_TRUE(as.createPlaylist(QStringLiteral("5\n"), true, kOdd));
    ASSERT_EQ(scripts.size(), 1);
    // Compared with the public builder, whose exact text is tested above; what matters here is
    // that the runner receives that script unchanged.
    EXPECT_EQ(scripts[0], QBZTApplescript::playlistScriptWithString(QStringLiteral("5\n"), true, kOdd));
    EXPECT_TRUE(shown.isEmpty());
}

TEST_F(AppleScriptRunTest, MailRunsOneScriptPerMailboxAndStopsAtTheFirstFailure)
{
    QStringList scripts;
    QBZTApplescript::setRunner([&](const QString& s) {
        scripts.append(s);
        AppleScriptRun r;
        // The script is appended before this test, so the size is 1 on the first call, which
        // succeeds, and 2 on the second, which fails.
        r.ok = scripts.size() < 2;
        if (!r.ok)
            r.errorInfo.insert(QStringLiteral("error"), QStringLiteral("Mail got an error"));
        return r;
    });
    const auto box = [](const char* ids) { return QVariantMap{{QStringLiteral("mails"), QString::fromLatin1(ids)}}; };
    // A QVariantMap is ordered by key, so the runs come in a fixed order: Drafts of LocalAccount,
    // then Inbox and Sent of Work. The checks on scripts[0] and scripts[1] rely on that.
    const QVariantMap mail{
        {QStringLiteral("LocalAccount"), QVariantMap{{QStringLiteral("Drafts"), box("1")}}},
        {QStringLiteral("Work"), QVariantMap{{QStringLiteral("Inbox"), box("2")}, {QStringLiteral("Sent"), box("3")}}},
    };
    QBZTApplescript as;
    EXPECT_FALSE(as.notifyMailDeletion(mail));
    ASSERT_EQ(scripts.size(), 2); // "Sent" is not tried
    // The key "LocalAccount" is not used as an account name; it selects the form without an
    // account.
    EXPECT_EQ(scripts[0], QBZTApplescript::deletionMailScriptWithAccount({}, QStringLiteral("Drafts"), QStringLiteral("1"), true));
    EXPECT_EQ(scripts[1], QBZTApplescript::deletionMailScriptWithAccount(QStringLiteral("Work"), QStringLiteral("Inbox"),
                                                                         QStringLiteral("2"), false));
    // The message is the "error" entry of the details returned by the runner.
    EXPECT_EQ(as.lastError(), QStringLiteral("Mail got an error"));
    // The mailbox that succeeded reports nothing, and the run ends at the failure, so there is one
    // report in all.
    ASSERT_EQ(shown.size(), 1);
}

TEST_F(AppleScriptRunTest, FailureOnAWorkerThreadIsShownOnTheMainThread)
{
    // -1 means that the worker has not answered yet. It is atomic because the worker writes it
    // while this thread polls it.
    std::atomic<int> result{-1};
    QThread* worker = QThread::create([&] {
        // The object is created and used on the worker thread; no runner is installed, so the
        // operation fails there.
        QBZTApplescript as;
        result = as.notifyiPhotoDeletion(QStringLiteral("1\n")) ? 1 : 0;
    });
    worker->start();
    // The error is shown on this thread, so it has to keep handling events while the worker is
    // busy. Calling worker->wait() first would block the thread that the presenter needs.
    EXPECT_TRUE(test::waitUntil([&] { return result.load() != -1; }));
    worker->wait();
    delete worker;
    EXPECT_EQ(result.load(), 0);
    // Read only after the worker has finished, so the list is no longer changing. It also gives
    // the thread check below its meaning, since that flag starts as true.
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(presenterOnMainThread);
}

} // namespace
