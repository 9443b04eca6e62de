#include "AtomicFile.h"

#include "platform/PathBytes.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace ferrow {
namespace {

// The temporary file is made and renamed relative to the folder's
// descriptor (so any name and length work), with the mode of the file it
// replaces. Every write, the flush and the close are checked before the
// rename: on a full disk the rename never happens and the old file stays
// whole (QSaveFile commits a short file there when its buffer's last flush
// fails). The folder must exist.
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
    struct stat old {};
    const bool replaces = ::fstatat(dir, leaf.constData(), &old, 0) == 0 && S_ISREG(old.st_mode);
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
        temp = '.' + leaf.left(200) + '.' + QByteArray::number(QRandomGenerator::global()->generate(), 36);
        fd = ::openat(dir, temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, replaces ? 0600 : 0666);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd >= 0 && replaces)
        ::fchmod(fd, old.st_mode & 07777);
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
    else
        ::fsync(dir);
    ::close(dir);
    return err ? fail("save", err) : true;
}

} // namespace

bool writeFileAtomically(const QString& path, const QByteArray& bytes, QString* error)
{
    if (qtCanNamePath(path)) {
        const QFileInfo info(path);
        if (!QDir().mkpath(info.absolutePath())) {
            if (error)
                *error = QStringLiteral("cannot create the folder %1").arg(info.absolutePath());
            return false;
        }
    }
    return writeThroughFolder(path, bytes, error);
}

} // namespace ferrow
