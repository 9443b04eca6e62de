/*
 * Writes the action log and the error log of a job that moves, trashes, deletes or restores items.
 * openLogFiles comes first; successes are then written line by line, while errors are only
 * collected in memory, grouped by key. closeLogsFiles writes the collected errors and closes both
 * files, so it has to end the job. Writing to a log that is not open counts as success, and a
 * failed write or close is kept in writeFailed_ and lastError_.
 */
#include "foundation/QBZTLogController.h"
#include "platform/PathBytes.h"
#include "foundation/QBNumberUtilities.h"

#include "platform/StandardPaths.h"
#include "platform/StringTable.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QtDebug>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ferrow {
namespace {

// Counts as the number utilities write them.
QString countText(qint64 n)
{
    // The count passes through a double, which is exact up to 2^53.
    return QBNumberUtilities::sharedControl().numberToFormatString(double(n));
}

// Fills the "%@" placeholders of fmt in order. The inserted texts are not
// scanned again, so a path holding "%@" or "%1" stays as it is.
QString fill(const QString& fmt, const QStringList& args)
{
    // Reads fmt and builds a separate output. "%@ From %@ to %@" with "3", "/a" and "/b" gives "3
    // From /a to /b"; spare arguments are dropped and spare placeholders stay.
    QString out;
    qsizetype from = 0;
    for (const QString& a : args) {
        const qsizetype at = fmt.indexOf(QLatin1String("%@"), from);
        if (at < 0)
            break;
        out += QStringView(fmt).mid(from, at - from);
        out += a;
        from = at + 2;
    }
    out += QStringView(fmt).mid(from);
    return out;
}

} // namespace

// An option other than Trash or Restore leaves both flags false, and the job is then described as
// a move.
QBZTLogController::QBZTLogController(int option)
    : isTrash_(option == Trash)
    , isRestore_(option == Restore)
{
}

// Closes the files only. Errors still collected are written by closeLogsFiles and are lost if it
// was not called.
QBZTLogController::~QBZTLogController()
{
    closeFd(successLog_);
    closeFd(errorsLog_);
}

QString QBZTLogController::dateDescription()
{
    const QDateTime now = QDateTime::currentDateTime();
    const int offset = now.offsetFromUtc();
    // The sign is split off first so that the hours and minutes are both positive: an offset of
    // -12600 seconds gives 3 hours and 1800 / 60 = 30 minutes, written "-0330".
    const int a = offset < 0 ? -offset : offset;
    return now.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss ")) + QLatin1Char(offset < 0 ? '-' : '+')
        + QStringLiteral("%1%2").arg(a / 3600, 2, 10, QLatin1Char('0')).arg((a % 3600) / 60, 2, 10, QLatin1Char('0'));
}

QString QBZTLogController::jobKindWord(bool isDelete) const
{
    // Restore is tested first and ignores isDelete, which matters only for a trash job.
    if (isRestore_)
        return tr_(QStringLiteral("restored_log"));
    if (isTrash_)
        return tr_(isDelete ? QStringLiteral("deleted_log") : QStringLiteral("trashed_log"));
    return tr_(QStringLiteral("moved_log"));
}

QString QBZTLogController::pathWithFileName(const QString& fileName, QString* error)
{
    const QString dir = paths::logsDir();
    // The folder is made with its parents: on a fresh account the state
    // folder itself may not exist yet.
    if (!QFileInfo(dir).isDir() && !QDir().mkpath(dir)) {
        if (error)
            *error = QStringLiteral("cannot create the logs folder %1").arg(dir);
        return {};
    }
    const QString path = dir + QLatin1Char('/') + fileName;
    if (!QFileInfo::exists(path)) {
        QFile f(path);
        // Append keeps Qt from truncating, so a file that another process creates just after the
        // check loses nothing.
        if (!f.open(QIODevice::WriteOnly | QIODevice::Append)) {
            if (error)
                *error = QStringLiteral("cannot create %1: %2").arg(path, f.errorString());
            return {};
        }
    }
    return path;
}

bool QBZTLogController::openLogFiles()
{
    int* fds[2] = {&successLog_, &errorsLog_};
    const QString names[2] = {successLogName(), errorsLogName()};
    for (int i = 0; i < 2; ++i) {
        QString err;
        const QString path = pathWithFileName(names[i], &err);
        // An empty path is the failure sign of pathWithFileName. This and the failures below close
        // both logs, so a job has either two open logs or none.
        if (path.isEmpty()) {
            lastError_ = err;
            qWarning().noquote() << "action log:" << err;
            closeFd(successLog_);
            closeFd(errorsLog_);
            return false;
        }
        // Releases the descriptor of an earlier session, which would leak if overwritten.
        closeFd(*fds[i]);
        // O_NONBLOCK: a pipe (or a device) put in the log's place never
        // holds the job before it starts; only a regular file is a log.
        *fds[i] = ::open(SystemPath(path).c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0644);
        struct stat st {};
        // Checked on the open descriptor and not on the path, so the answer concerns the very file
        // that will be written.
        if (*fds[i] >= 0 && (::fstat(*fds[i], &st) != 0 || !S_ISREG(st.st_mode))) {
            closeFd(*fds[i]);
            errno = EINVAL;
            lastError_ = QStringLiteral("cannot open %1: it is not a regular file").arg(path);
            qWarning().noquote() << "action log:" << lastError_;
            closeFd(successLog_);
            closeFd(errorsLog_);
            return false;
        }
        if (*fds[i] < 0) {
            lastError_ = QStringLiteral("cannot open %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
            qWarning().noquote() << "action log:" << lastError_;
            closeFd(successLog_);
            closeFd(errorsLog_);
            return false;
        }
        successHAlreadyWrote_ = false;
        errorsHAlreadyWrote_ = false;
    }
    return true;
}

void QBZTLogController::closeFd(int& fd)
{
    if (fd >= 0) {
        // An interrupted close is not counted as a failure and is not repeated: on Linux the
        // descriptor is already released, and its number may belong to another thread by then.
        if (::close(fd) != 0 && errno != EINTR) {
            writeFailed_ = true;
            lastError_ = QStringLiteral("closing a log failed: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
            qWarning().noquote() << "action log:" << lastError_;
        }
        fd = -1;
    }
}

bool QBZTLogController::writeLine(int fd, const QString& line)
{
    if (fd < 0)
        return true;
    // One write per line: with O_APPEND the kernel puts it at the end in one
    // piece, even when another job appends to the same file.
    const QByteArray bytes = line.toUtf8();
    qsizetype done = 0;
    // write may take fewer bytes than asked, so the loop goes on from the first unwritten byte; an
    // interrupted call is simply repeated.
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            writeFailed_ = true;
            lastError_ = QStringLiteral("writing the log failed: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
            qWarning().noquote() << "action log:" << lastError_;
            return false;
        }
        done += n;
    }
    return true;
}

// Puts the date before the text and ends the line. writeErrors uses it for the closing line of a
// group too.
bool QBZTLogController::writeStartSessionMsg(const QString& text, int fd)
{
    if (fd < 0)
        return true;
    ::lseek(fd, 0, SEEK_END);
    return writeLine(fd, dateDescription() + tr_(text) + QLatin1Char('\n'));
}

bool QBZTLogController::writeSuccessActionFromPath(const QString& path, const QString& destLocation,
                                                   qint64 itemCount, bool isDelete)
{
    if (successLog_ < 0)
        return true;
    bool ok = true;
    if (!successHAlreadyWrote_) {
        ok = writeStartSessionMsg(fill(tr_(QStringLiteral("Start_Moved_Log")), {jobKindWord(isDelete)}), successLog_);
        // Set even if the header could not be written, so it is tried once per opening and not
        // before every item.
        successHAlreadyWrote_ = true;
    }
    const QString line = destLocation.isEmpty()
        ? fill(QStringLiteral("%@ %@\n"), {countText(itemCount), path})
        : fill(QStringLiteral("%@ From %@ to %@\n"), {countText(itemCount), path, destLocation});
    // The write stands before "&& ok" so that the item is logged even when the header failed; the
    // result still reports that failure.
    return writeLine(successLog_, line) && ok;
}

void QBZTLogController::retainError(const QString& errorKey, const QString& path)
{
    // A linear search keeps the keys in the order they first occurred. Errors x:/a, y:/b, x:/c
    // become x with /a and /c, then y with /b; a repeated path is kept twice.
    for (auto& entry : errorsDict_) {
        if (entry.first == errorKey) {
            entry.second.append(path);
            return;
        }
    }
    errorsDict_.append({errorKey, QStringList{path}});
}

bool QBZTLogController::writeEndSession(bool isDelete)
{
    if (successLog_ < 0)
        return true;
    return writeLine(successLog_, dateDescription()
                                      + fill(tr_(QStringLiteral("End_Moved_Log")), {jobKindWord(isDelete)})
                                      + QStringLiteral("\n\n"));
}

bool QBZTLogController::writeErrors()
{
    if (errorsLog_ < 0)
        return true;
    bool ok = true;
    for (const auto& [key, paths] : errorsDict_) {
        const QString kind = tr_(key);
        // The write comes first in each "&& ok", so one failure does not stop the remaining lines.
        // Paths are numbered from 0 within each key.
        ok = writeStartSessionMsg(fill(tr_(QStringLiteral("Start_Error_Log")), {kind}), errorsLog_) && ok;
        qint64 n = 0;
        for (const QString& p : paths)
            ok = writeLine(errorsLog_, fill(QStringLiteral("%@ %@\n"), {countText(n++), p})) && ok;
        ok = writeStartSessionMsg(fill(tr_(QStringLiteral("End_Error_Log")), {kind}), errorsLog_) && ok;
    }
    return ok;
}

bool QBZTLogController::closeLogsFiles()
{
    // The flag is cleared so that the result covers only this closing, and the earlier state is
    // merged back at the end. A failure from before therefore stays recorded without making this
    // call return false.
    const bool before = writeFailed_;
    writeFailed_ = false;
    closeFd(successLog_);
    bool ok = true;
    if (!errorsDict_.isEmpty()) {
        ok = writeErrors();
        errorsDict_.clear();
    }
    closeFd(errorsLog_);
    // Read after both closes, because closeFd reports its failure only through the flag.
    ok = ok && !writeFailed_;
    writeFailed_ = writeFailed_ || before;
    return ok;
}

} // namespace ferrow
