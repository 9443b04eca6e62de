#include "TrashLocation.h"
#include "platform/PathBytes.h"

#include "platform/StandardPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

namespace ferrow {
namespace {

// The device of path, or of its nearest existing ancestor (the data home may
// not exist yet: it lies on the file system it will be made on).
bool deviceOfNearest(QString path, dev_t& dev)
{
    for (;;) {
        struct stat st {};
        if (::stat(SystemPath(path).c_str(), &st) == 0) {
            dev = st.st_dev;
            return true;
        }
        if (path == QLatin1String("/") || path.isEmpty())
            return false;
        path = QFileInfo(path).absolutePath();
    }
}

OSErr makeFolder(const QString& path)
{
    if (::mkdir(SystemPath(path).c_str(), 0700) == 0)
        return kNoErr;
    if (errno != EEXIST)
        return lastStatus();
    struct stat st {};
    if (::stat(SystemPath(path).c_str(), &st) != 0)
        return lastStatus();
    return S_ISDIR(st.st_mode) ? kNoErr : kDirNFErr;
}

// A Trash folder at the top of a shared file system belongs to this user
// only when it is a real folder owned by the user: a symbolic link or a
// folder someone else made there would send the items elsewhere. A folder
// that does not exist yet is fine (it is made with mode 0700).
bool ownTrashFolderOrAbsent(const QString& path)
{
    struct stat st {};
    if (::lstat(SystemPath(path).c_str(), &st) != 0)
        return errno == ENOENT;
    return S_ISDIR(st.st_mode) && st.st_uid == ::getuid();
}

QString realPath(const QString& path, OSErr& err)
{
    char buf[PATH_MAX];
    if (!::realpath(SystemPath(path).c_str(), buf)) {
        err = lastStatus();
        return {};
    }
    err = kNoErr;
    return decodePath(buf);
}

} // namespace

QString homeTrashFolder()
{
    return paths::dataHome() + QStringLiteral("/Trash");
}

OSErr ensureTrashFolder(const QString& folder)
{
    if (folder.isEmpty())
        return kFnfErr;
    // The home Trash's parents (~/.local/share) are ordinary folders.
    const QString parent = QFileInfo(folder).absolutePath();
    if (!QFileInfo::exists(parent) && !QDir().mkpath(parent))
        return kDirNFErr;
    OSErr err = makeFolder(folder);
    if (err == kNoErr)
        err = makeFolder(folder + QStringLiteral("/files"));
    if (err == kNoErr)
        err = makeFolder(folder + QStringLiteral("/info"));
    return err;
}

OSErr trashFolderForPath(const QString& itemPath, QString& trashFolder, bool create,
                         const QList<MountEntry>* table, bool* isHomeTrash)
{
    trashFolder.clear();
    if (isHomeTrash)
        *isHomeTrash = false;
    if (itemPath.isEmpty())
        return kFnfErr;
    const QString item = QDir::cleanPath(QDir::isAbsolutePath(itemPath) ? itemPath : QLatin1Char('/') + itemPath);
    struct stat st {};
    if (::lstat(SystemPath(item).c_str(), &st) != 0)
        return lastStatus();

    dev_t homeDev = 0;
    const QString home = homeTrashFolder();
    if (deviceOfNearest(paths::dataHome(), homeDev) && homeDev == st.st_dev) {
        if (create) {
            const OSErr err = ensureTrashFolder(home);
            if (err != kNoErr)
                return err;
        }
        trashFolder = home;
        if (isHomeTrash)
            *isHomeTrash = true;
        return kNoErr;
    }

    // The item's own folder, with symbolic links resolved, names the mount
    // (the item itself may be a link pointing elsewhere).
    OSErr err = kNoErr;
    QString real;
    if (item == QLatin1String("/")) {
        real = item;
    } else {
        const QString parent = realPath(QFileInfo(item).absolutePath(), err);
        if (err != kNoErr)
            return err;
        real = QDir::cleanPath(parent + QLatin1Char('/') + QFileInfo(item).fileName());
    }
    const QList<MountEntry> own = table ? QList<MountEntry>() : readMountTable();
    const QList<MountEntry>& mounts = table ? *table : own;
    const int idx = mountIndexForPath(mounts, real);
    if (idx < 0)
        return kNsvErr;
    const QString top = mounts.at(idx).mountPoint;
    const QString topPrefix = top == QLatin1String("/") ? QString() : top;
    const QString uid = QString::number(::getuid());

    const QString shared = topPrefix + QStringLiteral("/.Trash");
    struct stat sh {};
    if (::lstat(SystemPath(shared).c_str(), &sh) == 0 && S_ISDIR(sh.st_mode) && (sh.st_mode & S_ISVTX)) {
        const QString mine = shared + QLatin1Char('/') + uid;
        struct stat ms {};
        const bool isLink = ::lstat(SystemPath(mine).c_str(), &ms) == 0 && S_ISLNK(ms.st_mode);
        if (!isLink && ownTrashFolderOrAbsent(mine) && (!create || ensureTrashFolder(mine) == kNoErr)) {
            trashFolder = mine;
            return kNoErr;
        }
        // The shared Trash cannot be used: the per-user one below is.
    }
    const QString perUser = topPrefix + QStringLiteral("/.Trash-") + uid;
    if (!ownTrashFolderOrAbsent(perUser))
        return kAccessDeniedErr;
    if (create) {
        err = ensureTrashFolder(perUser);
        if (err != kNoErr)
            return err;
    }
    trashFolder = perUser;
    return kNoErr;
}

} // namespace ferrow
