#pragma once
// Names and paths as the file system has them: bytes.
//
// A name that is valid UTF-8 is its text. A byte that is not part of a valid
// UTF-8 sequence is kept in the QString as the lone code unit U+DC00 + byte
// (U+DC80 .. U+DCFF) standing alone (not the second half of a surrogate
// pair), which no valid UTF-8 text decodes to; encoding gives the
// exact bytes back. So a name read from a listing reaches every later call on
// the item (look-up, comparison, action) as its real name, and two names that
// differ only in such bytes stay different. For display, displayFileName()
// shows each kept byte as U+FFFD.
//
// SystemPath turns a path into the text handed to a system call. A path of
// PATH_MAX bytes or more is reached through its folder: the folder is opened
// piece by piece (each piece shorter than PATH_MAX, opened relative to the
// previous one, links followed as the system follows them) and the call gets
// "/proc/self/fd/N/leaf", which names the same item.
#include "platform/OSStatus.h"

#include <QByteArray>
#include <QString>

class QFile;
struct stat;
class QMimeDatabase;
class QMimeType;

namespace ferrow {

QString decodePath(const char* bytes, qsizetype size = -1);
QString decodePath(const QByteArray& bytes);
QByteArray encodePath(const QString& path);
// Whether the text holds bytes that are not UTF-8.
bool holdsRawBytes(const QString& text);
// The text to show: each kept byte becomes U+FFFD.
QString displayFileName(const QString& text);

class SystemPath {
public:
    explicit SystemPath(const QString& path);
    explicit SystemPath(QByteArray encoded);
    ~SystemPath();
    SystemPath(const SystemPath&) = delete;
    SystemPath& operator=(const SystemPath&) = delete;

    // The text for the system call. When the folder of a long path could not
    // be opened it is the whole path (the call then fails); status() says why.
    const char* c_str() const { return text_.constData(); }
    const QByteArray& bytes() const { return text_; }
    // kNoErr, or the status of opening the folder of a long path.
    OSErr status() const { return status_; }
    int errorNumber() const { return errno_; }
    // Whether the path was long enough to be reached through its folder.
    bool isIndirect() const { return folderFd_ >= 0; }

private:
    void resolve(QByteArray encoded);
    QByteArray text_;
    int folderFd_ = -1;
    OSErr status_ = kNoErr;
    int errno_ = 0;
};

// Opens the regular file at path (any name, any length) for reading and
// answers its descriptor, or -1 (errno says why). Opening never waits: a
// named pipe or a device is opened without blocking, seen for what it is and
// refused (EINVAL), so no read is ever made of anything but a regular file.
// A symbolic link at the end is followed unless noFollow. *st, when given,
// receives what fstat says of the open file.
int openRegularFile(const QString& path, struct stat* st = nullptr, bool noFollow = false);

// The same into file, which then owns the descriptor; false when it cannot
// be opened or is not a regular file (errno says why).
bool openForReading(QFile& file, const QString& path, bool noFollow = false);

// QMimeDatabase::mimeTypeForFile for a path of any name and length: a path
// Qt cannot name by itself is looked at through its bytes (a regular file's
// contents are read through openForReading, anything else by its name).
QMimeType mimeTypeForItem(QMimeDatabase& db, const QString& path);
// Whether Qt's own file classes reach the item at path (its name is UTF-8
// and the path is short enough for one call).
bool qtCanNamePath(const QString& path);

} // namespace ferrow
