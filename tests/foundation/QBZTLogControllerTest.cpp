/*
 * Runs the job log writer against real files and judges it by the text left in the logs folder,
 * one file for successes and one for errors. The usual order of calls is open, write the items,
 * end the session, close, then read back. Successes go to their file as they happen, while errors
 * are retained in memory by kind and written in groups at close. The tests share one logs folder,
 * which the fixture deletes before each of them, so two runs at once against the same folder would
 * disturb each other.
 */
#include "foundation/QBZTLogController.h"
#include "platform/StandardPaths.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <fcntl.h>
#include <unistd.h>

using namespace ferrow;

namespace {

// Left without anchors because it serves as a prefix of longer patterns. The offset needs a sign
// and four digits, as in "2024-01-31 09:05:00 +0100".
const QString kDate = QStringLiteral(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d [+-]\d{4})");

class LogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Each test starts from an empty logs folder.
        QDir(paths::logsDir()).removeRecursively();
    }
    // Gives a marker instead of empty bytes when the file can't be opened, so a test that expects
    // an empty log fails if the log was never created.
    static QByteArray read(const QString& name)
    {
        QFile f(paths::logsDir() + QLatin1Char('/') + name);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    static QByteArray success() { return read(QBZTLogController::successLogName()); }
    static QByteArray errors() { return read(QBZTLogController::errorsLogName()); }
    // Matches text against lines (each a regular expression, whole line).
    static void expectLines(const QByteArray& text, const QStringList& patterns)
    {
        // Splitting keeps the piece after the last line break: "a\n" gives "a" and "", so the
        // pattern lists end with an empty string for it.
        const QStringList lines = QString::fromUtf8(text).split(QLatin1Char('\n'));
        // Guards patterns[i] below against running past the list. A failed ASSERT leaves only this
        // helper; the calling test goes on.
        ASSERT_EQ(lines.size(), patterns.size()) << text.constData();
        for (int i = 0; i < lines.size(); ++i) {
            // A pattern with a bare "|" must bring its own group, or each anchor would bind to one
            // branch only. Paths are not escaped either, so the dot in "a.txt" matches any
            // character.
            const QRegularExpression re(QStringLiteral("\\A") + patterns[i] + QStringLiteral("\\z"));
            EXPECT_TRUE(re.match(lines[i]).hasMatch()) << "line " << i << ": " << lines[i].toStdString()
                                                       << " vs " << patterns[i].toStdString();
        }
    }
};

TEST_F(LogTest, TrashJobWritesOneBlockAndJobsAppend)
{
    {
        QBZTLogController log(QBZTLogController::Trash);
        EXPECT_TRUE(log.isTrash());
        ASSERT_TRUE(log.openLogFiles());
        EXPECT_TRUE(log.writeSuccessActionFromPath(QStringLiteral("/home/u/a.txt"), {}, 1, false));
        EXPECT_TRUE(log.writeSuccessActionFromPath(QStringLiteral("/home/u/b.txt"), {}, 2, false));
        EXPECT_TRUE(log.writeEndSession(false));
        EXPECT_TRUE(log.closeLogsFiles());
        EXPECT_FALSE(log.writeFailed());
    }
    // Start, two items and End, then a blank line that closes the block: the text ends in two line
    // breaks, hence the two empty strings.
    expectLines(success(), {kDate + QStringLiteral(" Start: items moved to the Trash"),
                            QStringLiteral("1 /home/u/a.txt"), QStringLiteral("2 /home/u/b.txt"),
                            kDate + QStringLiteral(" End: items moved to the Trash"), QString(), QString()});
    // Empty rather than the missing marker: opening creates the errors file even when no error
    // follows.
    EXPECT_EQ(errors(), QByteArray());

    // A move job appends its own block after the first one.
    {
        QBZTLogController log(QBZTLogController::Move);
        ASSERT_TRUE(log.openLogFiles());
        log.writeSuccessActionFromPath(QStringLiteral("/src/x"), QStringLiteral("/dst/x"), 1, false);
        log.writeEndSession(false);
        log.closeLogsFiles();
    }
    const QStringList lines = QString::fromUtf8(success()).split(QLatin1Char('\n'));
    // The first block has five line breaks (start, two items, end, blank) and the second has four
    // (start, one item, end, blank). Nine breaks give ten pieces, and the second block starts at
    // index 5.
    ASSERT_EQ(lines.size(), 10);
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral(" Start: items moved to the Trash")));
    EXPECT_TRUE(lines[5].endsWith(QStringLiteral(" Start: items moved")));
    EXPECT_EQ(lines[6], QStringLiteral("1 From /src/x to /dst/x"));
    EXPECT_TRUE(lines[7].endsWith(QStringLiteral(" End: items moved")));
}

TEST_F(LogTest, JobKindWords)
{
    // The delete flag changes the word for a Trash job but makes no difference to a Restore job.
    struct Case { int option; bool del; const char* word; };
    const Case cases[] = {
        {QBZTLogController::Move, false, "moved"},
        {QBZTLogController::Trash, false, "moved to the Trash"},
        {QBZTLogController::Trash, true, "deleted"},
        {QBZTLogController::Restore, false, "restored from the Trash"},
        {QBZTLogController::Restore, true, "restored from the Trash"},
    };
    for (const Case& c : cases) {
        // Logs are appended to, so without this each round would also find the blocks of the
        // rounds before it.
        QDir(paths::logsDir()).removeRecursively();
        QBZTLogController log(c.option);
        ASSERT_TRUE(log.openLogFiles());
        log.writeSuccessActionFromPath(QStringLiteral("/p"), {}, 1, c.del);
        log.writeEndSession(c.del);
        log.closeLogsFiles();
        const QString w = QString::fromUtf8(c.word);
        expectLines(success(), {kDate + QStringLiteral(" Start: items ") + w, QStringLiteral("1 /p"),
                                kDate + QStringLiteral(" End: items ") + w, QString(), QString()});
    }
}

TEST_F(LogTest, ErrorsAreNumberedFromZeroPerKind)
{
    {
        QBZTLogController log(QBZTLogController::Trash);
        ASSERT_TRUE(log.openLogFiles());
        log.retainError(QStringLiteral("Locked_Error"), QStringLiteral("/a/1"));
        log.retainError(QStringLiteral("Busy_Error"), QStringLiteral("/b/1"));
        // Comes after an error of another kind on purpose: the file must still list the three
        // locked paths together, numbered 0 to 2, which needs all errors to be held until close.
        log.retainError(QStringLiteral("Locked_Error"), QStringLiteral("/a/2"));
        log.retainError(QStringLiteral("Locked_Error"), QStringLiteral("/a/3"));
        ASSERT_EQ(log.errorsDict().size(), 2);
        EXPECT_TRUE(log.closeLogsFiles());
        // Closing writes the retained errors out and empties the dictionary.
        EXPECT_TRUE(log.errorsDict().isEmpty());
    }
    // Nothing succeeded: the success log stays empty.
    EXPECT_EQ(success(), QByteArray());
    // Each kind restarts its numbers at 0, and the kinds follow the order of their first error,
    // not the alphabet. Unlike success blocks, error blocks have no blank line after them.
    expectLines(errors(), {kDate + QStringLiteral(" Start of errors: Locked_Error"), QStringLiteral("0 /a/1"),
                           QStringLiteral("1 /a/2"), QStringLiteral("2 /a/3"),
                           kDate + QStringLiteral(" End of errors: Locked_Error"),
                           kDate + QStringLiteral(" Start of errors: Busy_Error"), QStringLiteral("0 /b/1"),
                           kDate + QStringLiteral(" End of errors: Busy_Error"), QString()});
}

TEST_F(LogTest, AnyPathIsLoggedWholeInUtf8)
{
    // The %@ and %1 would be altered if the path were ever used as a format string, and the line
    // break is written as it is, so this item takes up two lines. That is why the checks below
    // search for text instead of comparing line by line.
    const QString odd = QStringLiteral("/home/u/Cr\u00e8me br\u00fbl\u00e9e\nsecond line \u65e5\u672c %@ %1.txt");
    {
        QBZTLogController log(QBZTLogController::Move);
        ASSERT_TRUE(log.openLogFiles());
        log.writeSuccessActionFromPath(QStringLiteral("/plain"), {}, 1, false);
        log.writeSuccessActionFromPath(odd, QStringLiteral("/d\u00e9st"), 2, false);
        log.writeSuccessActionFromPath(QStringLiteral("/plain2"), {}, 3, false);
        log.writeEndSession(false);
        // Retained after the session has ended, and still expected in the errors file.
        log.retainError(QStringLiteral("Err"), odd);
        log.closeLogsFiles();
    }
    const QByteArray s = success();
    EXPECT_TRUE(s.contains(("2 From " + odd + " to /d\u00e9st\n").toUtf8())) << s.constData();
    EXPECT_TRUE(s.contains("1 /plain\n"));
    EXPECT_TRUE(s.contains("3 /plain2\n"));
    EXPECT_TRUE(s.contains(" End: items moved\n\n"));
    EXPECT_TRUE(errors().contains(("0 " + odd + "\n").toUtf8()));
}

TEST_F(LogTest, TwoJobsAtOnceNeverCutEachOthersLines)
{
    const auto job = [](const QString& tag) {
        // Each thread builds its own controller, so the two share nothing but the files. The tag
        // is captured by value because the thread runs after this lambda has returned.
        return QThread::create([tag] {
            QBZTLogController log(QBZTLogController::Move);
            // Leaves quietly; the count of 600 at the end is what exposes a job that could not
            // open its logs.
            if (!log.openLogFiles())
                return;
            for (int i = 1; i <= 300; ++i)
                log.writeSuccessActionFromPath(QStringLiteral("/%1/%2").arg(tag).arg(i), QStringLiteral("/dest/") + tag, i,
                                               false);
            log.writeEndSession(false);
            log.closeLogsFiles();
        });
    };
    QThread* a = job(QStringLiteral("a"));
    QThread* b = job(QStringLiteral("b"));
    a->start();
    b->start();
    a->wait();
    b->wait();
    delete a;
    delete b;
    const QStringList lines = QString::fromUtf8(success()).split(QLatin1Char('\n'));
    // The \1 asks for the same tag on both sides, so a line joined from two jobs, such as "5 From
    // /a/5 to /dest/b", is not counted. The number may hold grouping marks, including no-break
    // spaces.
    const QRegularExpression item(QStringLiteral(R"(\A[\d,.\s\x{a0}\x{202f}]+ From /([ab])/\d+ to /dest/\1\z)"));
    const QRegularExpression heading(QStringLiteral("\\A") + kDate + QStringLiteral(" (Start|End): items moved\\z"));
    int items = 0;
    // The two jobs may interleave in any order, so each line is judged alone: blank, a whole item
    // or a whole heading.
    for (const QString& l : lines) {
        if (l.isEmpty())
            continue;
        if (item.match(l).hasMatch())
            ++items;
        else
            EXPECT_TRUE(heading.match(l).hasMatch()) << l.toStdString();
    }
    EXPECT_EQ(items, 600);
}

TEST_F(LogTest, EmptyJobWritesNothing)
{
    {
        QBZTLogController log(QBZTLogController::Trash);
        ASSERT_TRUE(log.openLogFiles());
        // Closed without a single item or an end of session: the files exist but hold no heading,
        // since the start line waits for the first item.
        EXPECT_TRUE(log.closeLogsFiles());
    }
    EXPECT_EQ(success(), QByteArray());
    EXPECT_EQ(errors(), QByteArray());
}

TEST_F(LogTest, NotOpenWritesNothingAndClaimsNoFailure)
{
    QBZTLogController log(QBZTLogController::Move);
    // Without an open log the call reports success and creates no file.
    EXPECT_TRUE(log.writeSuccessActionFromPath(QStringLiteral("/p"), {}, 1, false));
    EXPECT_FALSE(log.writeFailed());
    EXPECT_FALSE(QFile::exists(paths::logsDir() + QLatin1Char('/') + QBZTLogController::successLogName()));
}

TEST_F(LogTest, FolderThatCannotBeMadeFailsTheOpen)
{
    QTemporaryDir tmp;
    QFile blocker(tmp.path() + QStringLiteral("/state"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly)); // a file where a folder should be
    blocker.close();
    const QByteArray saved = qgetenv("XDG_STATE_HOME");
    // A folder can't be created beneath a regular file, so opening must fail. Only EXPECT checks
    // stand between here and the restore at the end, because an ASSERT would return early and
    // leave later tests with this setting.
    qputenv("XDG_STATE_HOME", blocker.fileName().toUtf8());
    QBZTLogController log(QBZTLogController::Trash);
    EXPECT_FALSE(log.openLogFiles());
    EXPECT_FALSE(log.isOpen());
    EXPECT_FALSE(log.lastError().isEmpty());
    EXPECT_TRUE(QBZTLogController::pathWithFileName(QStringLiteral("x.log")).isEmpty());
    qputenv("XDG_STATE_HOME", saved);
}

TEST_F(LogTest, FailedWriteIsReported)
{
    // On Linux this device accepts an open but refuses each write for lack of space. Systems
    // without it skip the test.
    const int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
    if (full < 0)
        GTEST_SKIP() << "no /dev/full";
    QBZTLogController log(QBZTLogController::Trash);
    // The log has to be open first: dup2 then puts the full device behind the descriptor number
    // the controller already holds, so it goes on writing without noticing the change.
    ASSERT_TRUE(log.openLogFiles());
    // Every write to the success log now fails with "no space left".
    ASSERT_GE(::dup2(full, log.successLog()), 0);
    ::close(full);
    // The failure shows in the very call that writes, not only at close.
    EXPECT_FALSE(log.writeSuccessActionFromPath(QStringLiteral("/p"), {}, 1, false));
    EXPECT_TRUE(log.writeFailed());
    EXPECT_FALSE(log.lastError().isEmpty());
    EXPECT_FALSE(log.writeEndSession(false));
    log.closeLogsFiles();
    // Closing does not clear the failure, so a caller can ask once at the end of a job.
    EXPECT_TRUE(log.writeFailed());
}

} // namespace
