#pragma once
// The action log: what a move, trash, delete or restore job did, appended to
// two plain-text files in the logs folder (paths::logsDir()):
//   "Moved and Trashed.successful.log"  one block per job, one line per item;
//   "Moved and Trashed.errors.log"      per kind of failure, the paths that failed.
// The move engine makes one controller per job, feeds it from its worker
// thread and closes it at the end. Lines are written in UTF-8 whatever the
// paths hold, each with a single append, so two jobs writing at once never
// cut each other's lines. A write that fails is reported (return value,
// writeFailed(), lastError() and the warning log); it is never dropped quietly.
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <cstdint>

namespace ferrow {

class QBZTLogController {
public:
    enum Option { Move = 0, Trash = 1, Restore = 2 };

    static QString successLogName() { return QStringLiteral("Moved and Trashed.successful.log"); }
    static QString errorsLogName() { return QStringLiteral("Moved and Trashed.errors.log"); }

    // initWithOption: 0 move, 1 trash, 2 restore.
    explicit QBZTLogController(int option);
    ~QBZTLogController();
    QBZTLogController(const QBZTLogController&) = delete;
    QBZTLogController& operator=(const QBZTLogController&) = delete;

    // Opens both logs for appending. False when the folder or a file cannot be
    // had; the job then runs without a log (lastError() says why).
    bool openLogFiles();
    // Full path of a log file, creating the logs folder (with its parents) and
    // an empty file when missing; an empty string when that fails.
    static QString pathWithFileName(const QString& fileName, QString* error = nullptr);

    // One success line (with " From ... to ..." when destLocation is not
    // empty); the job's heading goes first, before the first line. Nothing
    // when the success log is not open (answers true). False on a failed write.
    bool writeSuccessActionFromPath(const QString& path, const QString& destLocation, qint64 itemCount,
                                    bool isDelete);
    // Keeps a failed path under its error key (a key of the main string table).
    void retainError(const QString& errorKey, const QString& path);
    // The end line of the job's success block, then a blank line.
    bool writeEndSession(bool isDelete);
    // One block per error key, in the order the keys first failed.
    bool writeErrors();
    // Closes the success log, writes the kept failures, closes the error log.
    bool closeLogsFiles();
    // Appends a heading line (date, then the text looked up in the main table).
    bool writeStartSessionMsg(const QString& text, int fd);

    bool isTrash() const { return isTrash_; }
    bool isRestore() const { return isRestore_; }
    bool successHAlreadyWrote() const { return successHAlreadyWrote_; }
    bool isOpen() const { return successLog_ >= 0 && errorsLog_ >= 0; }
    int successLog() const { return successLog_; }
    int errorsLog() const { return errorsLog_; }
    // Kept failures: (error key, paths in the order they failed).
    const QList<QPair<QString, QStringList>>& errorsDict() const { return errorsDict_; }

    // Whether any write of this job failed, and the last failure's text.
    bool writeFailed() const { return writeFailed_; }
    QString lastError() const { return lastError_; }

    // The job kind word (localized) for this job and delete flag.
    QString jobKindWord(bool isDelete) const;
    // The date as the log writes it: "2026-12-17 19:08:38 +0000".
    static QString dateDescription();

private:
    bool writeLine(int fd, const QString& line);
    void closeFd(int& fd);

    int successLog_ = -1;
    int errorsLog_ = -1;
    quint64 fSize_ = 0; // reserved
    QList<QPair<QString, QStringList>> errorsDict_;
    bool successHAlreadyWrote_ = false;
    bool errorsHAlreadyWrote_ = false;
    bool isTrash_ = false;
    bool isRestore_ = false;
    bool writeFailed_ = false;
    QString lastError_;
};

} // namespace ferrow
