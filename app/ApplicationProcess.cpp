/*
 * Resolves an application's desktop entry or executable to a program path and looks for that path
 * among the user's processes in /proc. A process found this way is carried as a ProcessIdentity
 * snapshot, because a pid alone can be reused by the kernel. terminateProcess reads /proc again
 * and compares owner, start time and executable with the snapshot before it signals. Callers
 * therefore have to find the process first and pass that snapshot on unchanged.
 */
#include "app/ApplicationProcess.h"

#include "engine/QBKWRFilesUtilities.h"
#include "foundation/QBDocumentKinds.h"
#include "platform/FinderInfo.h"
#include "platform/PathBytes.h"
#include "platform/Plist.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include <csignal>
#include <sys/types.h>
#include <unistd.h>

namespace ferrow::apps {

namespace {
const QString kDesktopSuffix = QStringLiteral(".desktop");

QString canonical(const QString& path)
{
    // canonicalFilePath() is empty for a path that does not exist; keeping the given path leaves
    // callers something to compare.
    const QString c = QFileInfo(path).canonicalFilePath();
    return c.isEmpty() ? path : c;
}
} // namespace

quint32 currentUid() { return quint32(::getuid()); }

// An identifier match returns at once, while a creator match is only remembered, so an identifier
// found in a later folder still beats a creator found in an earlier one. Among creator matches the
// first folder wins, then the first path in sorted order.
QString findApplication(quint32 creator, const QString& bundleIdentifier)
{
    const QString wantedId = bundleIdentifier.toLower();
    const QString wantedCreator = creator ? fourCharCodeString(creator) : QString();
    QString byCreator;
    for (const QString& dir : QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation)) {
        QStringList entries;
        QDirIterator it(dir, {QStringLiteral("*.desktop")}, QDir::Files | QDir::Readable,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            entries << it.next();
        // The iterator promises no order; sorting makes the same entry win on every run.
        entries.sort(Qt::CaseInsensitive);
        for (const QString& path : entries) {
            // "Foo.Bar.desktop" becomes "foo.bar", which is compared with the lowered identifier.
            const QString id = QFileInfo(path).fileName().chopped(kDesktopSuffix.size()).toLower();
            if (!wantedId.isEmpty() && id == wantedId)
                return path;
            // Entries are opened only until one creator match is held, and not at all when creator
            // is 0.
            if (byCreator.isEmpty() && !wantedCreator.isEmpty()) {
                const QVariantMap entry = QBDocumentKinds::readDesktopEntry(path);
                if (entry.value(QStringLiteral("X-Ferrow-Creator")).toString() == wantedCreator)
                    byCreator = path;
            }
        }
    }
    return byCreator;
}

qint64 bundleVersion(const QString& appPath)
{
    if (appPath.isEmpty())
        return 0;
    const QFileInfo info(appPath);
    if (info.isDir()) {
        bool ok = false;
        const QVariantMap plist = plist::readDictionary(appPath + QStringLiteral("/Contents/Info.plist"), &ok);
        return ok ? QBKWRFilesUtilities::integerValue(plist.value(QStringLiteral("CFBundleVersion"))) : 0;
    }
    const QVariantMap entry = QBDocumentKinds::readDesktopEntry(appPath);
    return QBKWRFilesUtilities::integerValue(entry.value(QStringLiteral("X-Ferrow-BundleVersion")));
}

namespace {
// The program and fixed arguments an application's entry runs.
QStringList commandOfApplication(const QString& appPath)
{
    if (appPath.isEmpty())
        return {};
    QStringList command;
    if (appPath.endsWith(kDesktopSuffix))
        command = QBDocumentKinds::execArguments(
            QBDocumentKinds::readDesktopEntry(appPath).value(QStringLiteral("Exec")).toString(), {});
    else if (QFileInfo(appPath).isFile() && QFileInfo(appPath).isExecutable())
        command << appPath;
    return command;
}

QStringList commandLineOf(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/cmdline").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QByteArray all = f.readAll();
    // The kernel ends each argument with a NUL, so "python3\0a.py\0" would split into three items;
    // dropping the last NUL leaves two.
    if (all.endsWith('\0'))
        all.chop(1);
    QStringList out;
    for (const QByteArray& a : all.split('\0'))
        out << QFile::decodeName(a);
    return out;
}
} // namespace

QString programOfApplication(const QString& appPath)
{
    const QStringList command = commandOfApplication(appPath);
    if (command.isEmpty())
        return {};
    QString program = command.first();
    if (!program.contains(QLatin1Char('/')))
        program = QStandardPaths::findExecutable(program);
    // Links are resolved because /proc/<pid>/exe names the real file; a PATH entry that is a
    // symbolic link would otherwise never match.
    return program.isEmpty() ? QString() : canonical(program);
}

qint64 launchApplication(const QString& appPath)
{
    QStringList command;
    if (appPath.endsWith(kDesktopSuffix))
        command = QBDocumentKinds::execArguments(
            QBDocumentKinds::readDesktopEntry(appPath).value(QStringLiteral("Exec")).toString(), {});
    else if (QFileInfo(appPath).isFile() && QFileInfo(appPath).isExecutable())
        command << appPath;
    if (command.isEmpty())
        return 0;
    const QString program = command.takeFirst();
    qint64 pid = 0;
    // The child is detached and outlives this program. A failed start gives the same 0 as an entry
    // without a command.
    if (!QProcess::startDetached(program, command, {}, &pid))
        return 0;
    return pid;
}

std::optional<ProcessIdentity> readProcess(qint64 pid)
{
    if (pid <= 0)
        return std::nullopt;
    const QString base = QStringLiteral("/proc/%1").arg(pid);
    ProcessIdentity p;
    p.pid = pid;
    // Field 22, counted after the command name, which may hold blanks and
    // parentheses: the fields start after its last ')'.
    QFile stat(base + QStringLiteral("/stat"));
    if (!stat.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray s = stat.readAll();
    const qsizetype close = s.lastIndexOf(')');
    if (close < 0)
        return std::nullopt;
    // close + 2 skips the parenthesis and the blank after it: "42 (a b) S 1" leaves "S 1", so the
    // first field is "S".
    const QList<QByteArray> fields = s.mid(close + 2).simplified().split(' ');
    // fields[0] is field 3 (state); field 22 is fields[19].
    if (fields.size() < 20)
        return std::nullopt;
    p.state = fields.at(0).isEmpty() ? 0 : fields.at(0).at(0);
    bool ok = false;
    p.startTime = fields.at(19).toULongLong(&ok);
    if (!ok)
        return std::nullopt;
    QFile status(base + QStringLiteral("/status"));
    if (!status.open(QIODevice::ReadOnly))
        return std::nullopt;
    bool haveUid = false;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (!line.startsWith("Uid:"))
            continue;
        const QList<QByteArray> ids = line.mid(4).simplified().split(' ');
        // Every one of real, effective, saved and file-system uid must be
        // the same for the process to count as one user's.
        p.uid = ids.value(0).toUInt(&haveUid);
        // Ids "1000 0 0 0" end as 4294967295, which is no real user's id, so a process with mixed
        // ids fails the owner checks of both the search and the termination.
        for (const QByteArray& id : ids)
            if (id.toUInt() != p.uid)
                p.uid = quint32(-1);
        break;
    }
    if (!haveUid)
        return std::nullopt;
    // An unreadable link leaves executable empty without failing the read; findRunningApplication
    // skips such a process.
    p.executable = QFile::symLinkTarget(base + QStringLiteral("/exe"));
    return p;
}

ProcessIdentity findRunningApplication(const QString& appPath, const QString& bundleIdentifier)
{
    const QString program = programOfApplication(appPath);
    // mid(1) drops the program and leaves the arguments that the entry itself passes.
    const QStringList fixedArguments = commandOfApplication(appPath).mid(1);
    const quint32 me = currentUid();
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& e : entries) {
        bool ok = false;
        const qint64 pid = e.toLongLong(&ok);
        // Names such as "self" and "sys" are not numbers. This process is left out so that it
        // can't find itself.
        if (!ok || pid == QCoreApplication::applicationPid())
            continue;
        const std::optional<ProcessIdentity> p = readProcess(pid);
        // A zombie has already ended and only waits for its parent, so it does not count as
        // running.
        if (!p || p->uid != me || p->state == 'Z' || p->executable.isEmpty())
            continue;
        // The same program started with the entry's own arguments (a shared
        // interpreter alone says nothing about which program it runs).
        bool sameProgram = !program.isEmpty() && canonical(p->executable) == program;
        // Only as many arguments as the entry fixes are compared: an entry "python3 main.py"
        // matches a process started as "python3 main.py photo.jpg", but not "python3 other.py".
        if (sameProgram && !fixedArguments.isEmpty())
            sameProgram = commandLineOf(pid).mid(1, fixedArguments.size()) == fixedArguments;
        const bool namedLikeId = !bundleIdentifier.isEmpty()
                                 && QFileInfo(p->executable).fileName().compare(bundleIdentifier, Qt::CaseInsensitive) == 0;
        if (sameProgram || namedLikeId)
            return *p;
    }
    return {};
}

namespace {
bool hasEnded(const ProcessIdentity& found)
{
    const std::optional<ProcessIdentity> now = readProcess(found.pid);
    // A different start time means that the pid was given to a new process, so the one found is
    // gone.
    return !now || now->startTime != found.startTime || now->state == 'Z' || now->state == 'X';
}
} // namespace

EndResult terminateProcess(const ProcessIdentity& found, int waitMs)
{
    if (!found.isValid())
        return EndResult::Changed;
    const std::optional<ProcessIdentity> now = readProcess(found.pid);
    // This comes before the owner and identity checks, so a process that has ended by itself
    // counts as a success.
    if (!now || now->state == 'Z')
        return EndResult::Ended;
    if (now->uid != currentUid() || found.uid != currentUid())
        return EndResult::NotOwned;
    // The start time reveals a reused pid; the executable also reveals an exec, which keeps both
    // pid and start time.
    if (now->startTime != found.startTime || now->executable != found.executable)
        return EndResult::Changed;
    // The process can end between the checks and the signal, so a failed kill is judged by whether
    // it is still there.
    if (::kill(pid_t(found.pid), SIGTERM) != 0)
        return hasEnded(found) ? EndResult::Ended : EndResult::StillRunning;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < waitMs) {
        if (hasEnded(found))
            return EndResult::Ended;
        // Events are served only on the application's own thread. Slots can run inside this call,
        // so the caller's state may have changed when it returns.
        if (QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // processEvents returns early when nothing is pending; the sleep keeps the loop from
        // spinning.
        QThread::msleep(20);
    }
    // One last look, since the process may have ended during the final sleep.
    return hasEnded(found) ? EndResult::Ended : EndResult::StillRunning;
}

} // namespace ferrow::apps
