/*
 * Checks how mail messages are measured and how they are gathered from the accounts in the mail
 * preferences. The size tests write message files into a temporary tree and call the controller's
 * static functions directly. The fixture tests build a mail folder and preferences under
 * paths::home(), then question QBMailSupport or run processMailLocations through a
 * CollectingController and examine the items it kept. QBMailSupport and the system version are
 * shared by the whole process, so they are reset or restored around their use.
 */
#include "LibraryGatheringSupport.h"
#include "TestSupport.h"

#include "engine/QBMailSupport.h"
#include "engine/QBZTSearchController.h"
#include "foundation/GlobalState.h"
#include "platform/Plist.h"
#include "platform/StandardPaths.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <sys/stat.h>

using namespace ferrow;
using namespace ferrow::test::libraries;

namespace {

// A message file as Mail writes it: the byte count of the message, a line
// feed, the message, then a property list.
QByteArray emlx(const QByteArray& message, const QByteArray& plistTail)
{
    // The count leaves plistTail out, which is what marks the end of the message. For 1234 bytes
    // the file holds "1234", a line feed, the message from offset 5 and the property list from
    // offset 1239.
    return QByteArray::number(message.size()) + '\n' + message + plistTail;
}

// The size includes the trailing feeds: messageOf(1234, 3) is an F, 1230 times m and three line
// feeds. The size must be larger than trailingFeeds, since the first byte is overwritten.
QByteArray messageOf(int size, int trailingFeeds)
{
    QByteArray m(size - trailingFeeds, 'm');
    m[0] = 'F';
    return m + QByteArray(trailingFeeds, '\n');
}

const QByteArray kPlistA =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict><key>flags</key><integer>8590195713</integer></dict></plist>\n";
const QByteArray kPlistB =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict><key>flags</key><integer>1</integer><key>remote-id</key><string>77</string></dict></plist>\n";

TEST(MailMessageSize, DigitsOfTheLength)
{
    // Zero still takes one digit. The other values lie on both sides of powers of ten, such as 99
    // and 100, and end with the largest quint32.
    const struct {
        quint32 size;
        quint16 digits;
    } cases[] = {{0, 1}, {9, 1}, {10, 2}, {99, 2}, {100, 3}, {1234, 4}, {999999999, 9}, {1000000000, 10},
                 {4294967295u, 10}};
    for (const auto& c : cases)
        EXPECT_EQ(QBZTSearchController::mailCharCountWithSize(c.size), c.digits) << c.size;
}

TEST(MailMessageSize, SurplusLineFeedsAreLeftOut)
{
    test::TempTree tree;
    // One trailing feed belongs to the message and only those after it are surplus, so 1234 bytes
    // with three feeds give 1232. The expected count is the number of digits in the length line as
    // written, not in the reduced size: 10000 becomes 9999 but still counts 5. It is 0 when
    // nothing was cut.
    const struct {
        int size;
        int feeds;
        quint32 expectedSize;
        quint16 expectedCount;
    } cases[] = {
        {1234, 3, 1232, 4},    // the message ends with three line feeds
        {1234, 1, 1234, 0},    // a single one
        {10000, 2, 9999, 5},
        {1234, 0, 1234, 0},
        {1234, 25, 1234 - 19, 4},   // at most 19 are seen
    };
    for (const auto& c : cases) {
        const QString path = tree.file(QStringLiteral("m%1-%2.emlx").arg(c.size).arg(c.feeds),
                                       emlx(messageOf(c.size, c.feeds), kPlistA));
        // No case expects 99, so a call that left count untouched would fail, also where 0 is
        // expected.
        quint16 count = 99;
        EXPECT_EQ(QBZTSearchController::mailMessageSizeWithoutXML(path, &count), c.expectedSize) << c.size << "/" << c.feeds;
        EXPECT_EQ(count, c.expectedCount) << c.size << "/" << c.feeds;
    }
}

TEST(MailMessageSize, FilesWithoutALengthLine)
{
    test::TempTree tree;
    // Starts away from 0 so that the check after the first call proves that count was written.
    quint16 count = 7;
    EXPECT_EQ(QBZTSearchController::mailMessageSizeWithoutXML(tree.file(QStringLiteral("a.eml"), "From: x\n\nhello\n"), &count), 0u);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(QBZTSearchController::mailMessageSizeWithoutXML(tree.file(QStringLiteral("e.emlx"), ""), &count), 0u);
    // A negative length is refused and gives 0 rather than wrapping to a huge unsigned size.
    EXPECT_EQ(QBZTSearchController::mailMessageSizeWithoutXML(tree.file(QStringLiteral("n.emlx"), "-40\nabc"), &count), 0u);
    EXPECT_EQ(QBZTSearchController::mailMessageSizeWithoutXML(tree.at(QStringLiteral("missing.emlx")), &count), 0u);
    // A length beyond the end of the file: what can be read is used.
    EXPECT_EQ(QBZTSearchController::mailMessageSizeWithoutXML(tree.file(QStringLiteral("s.emlx"), "500\nshort\n\n\n"), &count),
              500u);
}

TEST(MailMessageSize, CopiesWithDifferentPropertyListsHoldTheSameMessage)
{
    test::TempTree tree;
    const QByteArray message = messageOf(1234, 3);
    const QString a = tree.file(QStringLiteral("a/1.emlx"), emlx(message, kPlistA));
    const QString b = tree.file(QStringLiteral("b/2.emlx"), emlx(message, kPlistB));
    // One byte of the message is exchanged and its length kept, so this file can only be told from
    // the first by content, not by size.
    const QString other = tree.file(QStringLiteral("c/3.emlx"), emlx(messageOf(1234, 3).replace(5, 1, "X"), kPlistA));
    quint16 ca = 0, cb = 0, co = 0;
    const quint32 sa = QBZTSearchController::mailMessageSizeWithoutXML(a, &ca);
    const quint32 sb = QBZTSearchController::mailMessageSizeWithoutXML(b, &cb);
    const quint32 so = QBZTSearchController::mailMessageSizeWithoutXML(other, &co);
    EXPECT_EQ(sa, sb);
    EXPECT_EQ(ca, cb);
    // Stops the test here on a wrong size, because two windows of zero bytes would compare equal
    // below and prove nothing.
    ASSERT_EQ(sa, 1232u);

    // The files differ, the compared windows (after the length line, size
    // bytes long) do not.
    auto read = [](const QString& p) {
        QFile f(p);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    };
    EXPECT_NE(read(a), read(b));
    // The window starts behind the digits and their line feed: ca is 4, so it begins at offset 5
    // and runs for 1232 bytes, ending before the surplus feeds and the property list.
    EXPECT_EQ(read(a).mid(ca + 1, sa), read(b).mid(cb + 1, sb));
    EXPECT_EQ(so, sa);
    // The exchanged byte 5 of the message is at file offset 10, inside the window.
    EXPECT_NE(read(a).mid(ca + 1, sa), read(other).mid(co + 1, so));
}

// Gives each test a QBMailSupport that has read nothing yet. TearDown deletes the preferences file
// and the whole Library/Mail folder under paths::home(), so that home must belong to the tests.
class MailTest : public ::testing::Test {
protected:
    void SetUp() override { QBMailSupport::sharedControl().reset(); }
    void TearDown() override
    {
        QFile::remove(QBMailSupport::preferencesPath());
        QDir(paths::home() + QStringLiteral("/Library/Mail")).removeRecursively();
        QBMailSupport::sharedControl().reset();
    }
    void writePreferences(const QVariantMap& prefs)
    {
        QDir().mkpath(QFileInfo(QBMailSupport::preferencesPath()).path());
        // A failed assertion leaves only this helper; the calling test goes on.
        ASSERT_TRUE(plist::writeFile(QBMailSupport::preferencesPath(), prefs));
    }
    QString mailFile(const QString& rel, const QByteArray& bytes)
    {
        const QString path = paths::home() + QStringLiteral("/Library/Mail/") + rel;
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        // The file is closed as f goes out of scope, so the bytes are written before the caller
        // uses the path.
        return path;
    }
};

TEST_F(MailTest, PreferencesAndTheLocalAccountFolder)
{
    QBMailSupport& mail = QBMailSupport::sharedControl();
    EXPECT_EQ(mail.sourceMailLocationPath(), QString());
    EXPECT_TRUE(mail.mailDict().isEmpty());
    EXPECT_FALSE(mail.hasMailDict());

    writePreferences({{QStringLiteral("MailDir"), QStringLiteral("~/Library/Mail/Mailboxes/")}});
    // Asked before the preferences were read: empty.
    EXPECT_EQ(mail.localAccountFName(), QString());
    // The earlier call found no file, yet this one reads the new preferences without a reset: an
    // empty result is not kept. Reading them is also what lets localAccountFName answer, with the
    // last component of MailDir despite its trailing slash.
    EXPECT_FALSE(mail.mailDict().isEmpty());
    EXPECT_EQ(mail.localAccountFName(), QStringLiteral("Mailboxes"));

    mail.reset();
    writePreferences({{QStringLiteral("MailAccounts"), QVariantList{}}});
    // Called only to load the preferences. Without it the next check would pass merely because
    // nothing had been read, not because MailDir is absent.
    mail.mailDict();
    EXPECT_EQ(mail.localAccountFName(), QString());

    QDir().mkpath(paths::home() + QStringLiteral("/Library/Mail"));
    EXPECT_EQ(mail.sourceMailLocationPath(), paths::home() + QStringLiteral("/Library/Mail/"));

    // A preferences file that is not a property list reads as missing.
    mail.reset();
    QFile f(QBMailSupport::preferencesPath());
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write("garbage");
    // f is still in scope, so it must be closed for the text to reach the file before mailDict
    // reads it.
    f.close();
    EXPECT_TRUE(mail.mailDict().isEmpty());
    EXPECT_FALSE(mail.hasMailDict());
}

TEST_F(MailTest, MessagesOfEveryAccountWithMailboxAndNumber)
{
    const QByteArray m = emlx(messageOf(300, 2), kPlistA);
    mailFile(QStringLiteral("Mailboxes/Work.mbox/Messages/123.emlx"), m);
    mailFile(QStringLiteral("Mailboxes/Work.mbox/Messages/124.EMLX"), m);   // not a message
    mailFile(QStringLiteral("Mailboxes/Work.mbox/Info.plist"), "x");
    mailFile(QStringLiteral("IMAP-me@example.org/INBOX.mbox/Messages/77.emlx"), m);
    mailFile(QStringLiteral("IMAP-me@example.org/INBOX.mbox/Messages/78.eml"), "From: a\n\nb\n");
    // A pipe with a message's name is never opened.
    ASSERT_EQ(::mkfifo(QFile::encodeName(paths::home() + QStringLiteral("/Library/Mail/IMAP-me@example.org/INBOX.mbox/Messages/79.emlx")).constData(), 0600), 0);
    // The folder of the third account is never created; such an account adds no items and must not
    // stop the others from being gathered.
    writePreferences(
        {{QStringLiteral("MailDir"), QStringLiteral("~/Library/Mail/Mailboxes")},
         {QStringLiteral("MailAccounts"),
          QVariantList{QVariantMap{{QStringLiteral("AccountType"), QStringLiteral("LocalAccount")},
                                   {QStringLiteral("AccountPath"), QStringLiteral("~/Library/Mail/Mailboxes")},
                                   {QStringLiteral("AccountName"), QStringLiteral("On My Mac")}},
                       QVariantMap{{QStringLiteral("AccountType"), QStringLiteral("IMAPAccount")},
                                   {QStringLiteral("AccountPath"), QStringLiteral("~/Library/Mail/IMAP-me@example.org")},
                                   {QStringLiteral("AccountName"), QStringLiteral("Work account")}},
                       QVariantMap{{QStringLiteral("AccountType"), QStringLiteral("POPAccount")},
                                   {QStringLiteral("AccountPath"), QStringLiteral("~/Library/Mail/Gone")},
                                   {QStringLiteral("AccountName"), QStringLiteral("Old")}}}}});

    CollectingController c;
    c.run([](QBZTSearchController& s) { s.processMailLocations(QString(), 2); });
    // The names are sorted as text, which puts 123 before 77. The list also shows that 124.EMLX,
    // Info.plist and the pipe were left out.
    ASSERT_EQ(c.names(), (QStringList{QStringLiteral("123.emlx"), QStringLiteral("77.emlx"), QStringLiteral("78.eml")}));
    for (const GatheredItem& g : c.items()) {
        EXPECT_TRUE(g.isMail);
        EXPECT_FALSE(g.isAperture);
        EXPECT_EQ(g.label, 2);
        const QVariantMap info = g.itemID.toMap();
        if (g.name == QLatin1String("123.emlx")) {
            EXPECT_EQ(info.value(QStringLiteral("mailboxName")).toString(), QStringLiteral("Work"));
            // The local account is reported by its type, not by its AccountName "On My Mac"; the
            // IMAP account below is reported by its AccountName.
            EXPECT_EQ(info.value(QStringLiteral("accountName")).toString(), QStringLiteral("LocalAccount"));
            EXPECT_EQ(info.value(QStringLiteral("mailId")).toString(), QStringLiteral("123"));
            // Without content comparison the size is the file's.
            EXPECT_EQ(g.mailSize, quint32(m.size()));
            EXPECT_EQ(g.mailCharCount, 0);
        } else {
            EXPECT_EQ(info.value(QStringLiteral("mailboxName")).toString(), QStringLiteral("INBOX"));
            EXPECT_EQ(info.value(QStringLiteral("accountName")).toString(), QStringLiteral("Work account"));
        }
    }
}

TEST_F(MailTest, ContentComparisonUsesTheMessageSize)
{
    mailFile(QStringLiteral("Mailboxes/In.mbox/Messages/5.emlx"), emlx(messageOf(1234, 3), kPlistB));
    writePreferences({{QStringLiteral("MailAccounts"),
                       QVariantList{QVariantMap{{QStringLiteral("AccountType"), QStringLiteral("LocalAccount")},
                                                {QStringLiteral("AccountPath"), QStringLiteral("~/Library/Mail/Mailboxes")}}}}});
    CollectingController c;
    const QVariantMap criteria{{QStringLiteral("isContent"), true},
                               {QStringLiteral("contentStruct"), QVariantMap{{QStringLiteral("isData"), true}}}};
    c.run([](QBZTSearchController& s) { s.processMailLocations(QString(), -1); }, criteria);
    ASSERT_EQ(c.items().size(), 1u);
    // Makes sure the dictionary really switched content comparison on, since otherwise mailSize
    // would be the size of the whole file.
    ASSERT_TRUE(c.criteria()->isCompareContent());
    EXPECT_EQ(c.items()[0].mailSize, 1232u);
    EXPECT_EQ(c.items()[0].mailCharCount, 4);
    EXPECT_EQ(c.items()[0].itemID.toMap().value(QStringLiteral("mailboxName")).toString(), QStringLiteral("In"));
}

TEST_F(MailTest, FromLionTheAccountsAreInTheV2Folder)
{
    mailFile(QStringLiteral("V2/IMAP-me@example.org/INBOX.mbox/Messages/9.emlx"), emlx(messageOf(40, 1), kPlistA));
    mailFile(QStringLiteral("IMAP-me@example.org/INBOX.mbox/Messages/8.emlx"), emlx(messageOf(40, 1), kPlistA));
    // AccountPath names the folder without V2 in both runs, so only the system version decides
    // which of the two messages is found.
    writePreferences({{QStringLiteral("MailAccounts"),
                       QVariantList{QVariantMap{{QStringLiteral("AccountType"), QStringLiteral("IMAPAccount")},
                                                {QStringLiteral("AccountPath"), QStringLiteral("~/Library/Mail/IMAP-me@example.org")},
                                                {QStringLiteral("AccountName"), QStringLiteral("Me")}}}}});
    const quint32 saved = SystemVersion();
    SetSystemVersion(0x1070);
    CollectingController c;
    c.run([](QBZTSearchController& s) { s.processMailLocations(QString(), -1); });
    // The search has ended when run returns, so restoring the version cannot affect it. The second
    // search needs the saved version, which has to be one that does not use the V2 folder.
    SetSystemVersion(saved);
    EXPECT_EQ(c.names(), QStringList{QStringLiteral("9.emlx")});

    // A new controller starts with an empty list; the first one would still hold 9.emlx.
    CollectingController before;
    before.run([](QBZTSearchController& s) { s.processMailLocations(QString(), -1); });
    EXPECT_EQ(before.names(), QStringList{QStringLiteral("8.emlx")});
}

} // namespace
