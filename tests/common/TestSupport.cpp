/*
 * Builds and clears away the folders, environment and time limits that tests stand on. A TempTree
 * picks its base folder when it is made, hands out paths below it and, at its end, has removeTree
 * delete the contents in two walks. XdgDesktop lays its folders out in such a tree and points four
 * environment variables at them. The two waiting helpers differ in who does the work: waitUntil
 * polls on the calling thread and keeps its events moving, while returnsWithoutAWriter blocks in
 * the caller's function and leaves a second thread to free it.
 */
#include "TestSupport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <chrono>
#include <future>
#include <thread>

#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ferrow::test {

namespace {
// Whether every folder of the path, the path included, can be traversed by
// other users.
bool traversableByOthers(const QString& path)
{
    // The path must be absolute, because the climb ends only at "/" or at a folder that fails:
    // /var/tmp, then /var, then /.
    QString p = QDir::cleanPath(path);
    for (;;) {
        struct stat st {};
        if (::stat(QFile::encodeName(p).constData(), &st) != 0 || !S_ISDIR(st.st_mode) || !(st.st_mode & S_IXOTH))
            return false;
        if (p == QLatin1String("/"))
            return true;
        p = QFileInfo(p).path();
    }
}

// The first temporary folder other users can reach: the user's own, else
// the system's shared ones; empty when there is none.
QString openTemporaryFolder()
{
    for (const QString& base : {QDir::tempPath(), QStringLiteral("/tmp"), QStringLiteral("/var/tmp"),
                                QStringLiteral("/dev/shm")})
        if (traversableByOthers(base))
            return base;
    return {};
}
} // namespace

TempTree::TempTree(Reach reach)
{
    const QString base = reach == OpenToOthers ? openTemporaryFolder() : QString();
    if (base.isEmpty()) {
        dir_ = std::make_unique<QTemporaryDir>();
        return;
    }
    dir_ = std::make_unique<QTemporaryDir>(base + QStringLiteral("/ferrow-test-XXXXXX"));
    // QTemporaryDir creates its folder for the owner alone, so the mode has to be widened before
    // another user can enter.
    open_ = dir_->isValid() && ::chmod(QFile::encodeName(dir_->path()).constData(), 0755) == 0;
}

namespace {
// Adds the owner's rwx and keeps the other bits, so 0555 becomes 0755. FTW_DNR marks a folder the
// walk could not read, which the second walk can then enter.
int openUp(const char* path, const struct stat* st, int type, FTW*)
{
    if (type == FTW_D || type == FTW_DNR)
        ::chmod(path, (st->st_mode & 07777) | S_IRWXU);
    return 0;
}
// FTW_DEPTH reports a folder after its contents, so rmdir finds it empty. Answering 0 keeps the
// walk going even when one removal fails.
int removeOne(const char* path, const struct stat*, int type, FTW*)
{
    if (type == FTW_DP || type == FTW_D || type == FTW_DNR)
        ::rmdir(path);
    else
        ::unlink(path);
    return 0;
}
} // namespace

// FTW_PHYS stops both walks from following symbolic links: a link in the tree is unlinked and its
// target left alone.
void removeTree(const QString& path)
{
    // By the names' bytes, folders opened first: a name that is not valid
    // UTF-8 or a read-only folder would otherwise stay behind.
    const QByteArray root = QFile::encodeName(path);
    ::nftw(root.constData(), openUp, 32, FTW_PHYS);
    ::nftw(root.constData(), removeOne, 32, FTW_PHYS | FTW_DEPTH);
}

TempTree::~TempTree()
{
    if (!dir_->isValid())
        return;
    // The QTemporaryDir is destroyed after this body and would otherwise try its own removal
    // again.
    dir_->setAutoRemove(false);
    removeTree(dir_->path());
}

QString TempTree::at(const QString& rel) const
{
    return path() + QLatin1Char('/') + rel;
}

// An existing file is truncated. The path comes back even when the file could not be opened.
QString TempTree::file(const QString& rel, const QByteArray& bytes)
{
    const QString p = at(rel);
    QDir().mkpath(QFileInfo(p).absolutePath());
    QFile f(p);
    if (f.open(QIODevice::WriteOnly))
        f.write(bytes);
    return p;
}

QString TempTree::folder(const QString& rel)
{
    const QString p = at(rel);
    QDir().mkpath(p);
    return p;
}

bool waitUntil(const std::function<bool()>& pred, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!pred()) {
        // The predicate may have come true during the last pass of events, so it is asked once
        // more before giving up.
        if (deadline.hasExpired())
            return pred();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return true;
}

bool returnsWithoutAWriter(const QStringList& fifos, const std::function<void()>& read)
{
    std::promise<void> done;
    std::future<void> returned = done.get_future();
    bool released = false;
    std::thread releaser([&] {
        if (returned.wait_for(std::chrono::seconds(10)) == std::future_status::ready)
            return;
        released = true;
        while (returned.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready) {
            for (const QString& fifo : fifos) {
                // Without O_NONBLOCK, opening a pipe that has no reader would block this thread as
                // well. The round repeats because the reader may open a pipe again.
                const int writer = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK);
                if (writer >= 0)
                    ::close(writer);
            }
        }
    });
    read();
    done.set_value();
    // The join makes the releaser's write to released visible to the line below.
    releaser.join();
    return !released;
}

QString sourceDir()
{
    const QString s = qEnvironmentVariable("FERROW_SOURCE_DIR");
    return s.isEmpty() ? QStringLiteral(FERROW_SOURCE_DIR_DEFAULT) : s;
}

XdgDesktop::XdgDesktop()
{
    const QList<QPair<const char*, QString>> vars{
        {"XDG_DATA_HOME", t.at(QStringLiteral("data"))},
        {"XDG_CONFIG_HOME", t.at(QStringLiteral("config"))},
        {"XDG_CONFIG_DIRS", t.at(QStringLiteral("sysconfig"))},
        {"XDG_DATA_DIRS", t.at(QStringLiteral("system"))}};
    for (const auto& [name, value] : vars) {
        saved_.append({name, qgetenv(name)});
        qputenv(name, value.toUtf8());
    }
    // Only this folder has to exist beforehand, since the link is created in it; at() merely
    // composes the other paths.
    t.folder(QStringLiteral("system"));
    QFile::link(QStringLiteral("/usr/share/mime"), t.at(QStringLiteral("system/mime")));
}

// Runs before t is destroyed, so the variables stop pointing into the tree before it goes.
XdgDesktop::~XdgDesktop()
{
    for (const auto& [name, value] : saved_)
        qputenv(name.constData(), value);
}

QString XdgDesktop::entry(const QString& rel, const QString& name, const QString& exec, const QString& mime,
                          const QString& extra)
{
    // The four values are substituted in one call, so a %1 inside exec stays as written.
    return t.file(QStringLiteral("data/applications/") + rel,
                  QStringLiteral("[Desktop Entry]\nType=Application\nName=%1\nExec=%2\nMimeType=%3\n%4\n")
                      .arg(name, exec, mime, extra)
                      .toUtf8());
}

} // namespace ferrow::test
