#include "AtomicFile.h"

#include "platform/PathBytes.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSaveFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace ferrow {
namespace {

// The same for a path Qt's classes cannot name (a name that is not UTF-8, a
// path longer than one call takes): the temporary file is made and renamed
// relative to the folder's descriptor. The folder must exist.
bool writeThroughFolder(const QString& path, const QByteArray& bytes, QString* error)
{
    const auto fail = [&](const char* what, int err) {
        if (error)
            *error = QStringLiteral("cannot %1 %2: %3")
                         .arg(QLatin1String(what), displayFileName(path), QString::fromLocal8Bit(std::strerror(err)));
        return false;
    };
    const QByteArray encoded = encodePath(path);
    const qsizetype slash = encoded.lastIndexOf('/');
    const QByteArray leaf = encoded.mid(slash + 1);
    if (leaf.isEmpty())
        return fail("write", EISDIR);
    const SystemPath folderPath(slash > 0 ? encoded.left(slash) : QByteArray(slash == 0 ? "/" : "."));
    const int dir = ::open(folderPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0)
        return fail("open the folder of", errno);
    QByteArray temp;
    int fd = -1;
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
        temp = '.' + leaf.left(200) + '.' + QByteArray::number(QRandomGenerator::global()->generate(), 36);
        fd = ::openat(dir, temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0) {
        const int err = errno;
        ::close(dir);
        return fail("write", err);
    }
    qsizetype done = 0;
    int err = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            err = n < 0 ? errno : EIO;
            break;
        }
        done += n;
    }
    if (!err && ::fsync(fd) != 0)
        err = errno;
    if (::close(fd) != 0 && !err)
        err = errno;
    if (!err && ::renameat(dir, temp.constData(), dir, leaf.constData()) != 0)
        err = errno;
    if (err)
        ::unlinkat(dir, temp.constData(), 0);
    ::close(dir);
    return err ? fail("save", err) : true;
}

} // namespace

bool writeFileAtomically(const QString& path, const QByteArray& bytes, QString* error)
{
    if (!qtCanNamePath(path))
        return writeThroughFolder(path, bytes, error);
    const QFileInfo info(path);
    if (!QDir().mkpath(info.absolutePath())) {
        if (error)
            *error = QStringLiteral("cannot create the folder %1").arg(info.absolutePath());
        return false;
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = QStringLiteral("cannot write %1: %2").arg(path, file.errorString());
        return false;
    }
    if (file.write(bytes) != bytes.size()) {
        if (error)
            *error = QStringLiteral("cannot write %1: %2").arg(path, file.errorString());
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        if (error)
            *error = QStringLiteral("cannot save %1: %2").arg(path, file.errorString());
        return false;
    }
    return true;
}

} // namespace ferrow
