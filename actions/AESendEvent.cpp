/*
 * Turns item paths into requests to the desktop: open them with xdg-open, or have the file manager
 * show them. Each path first goes through resolveItem(); the result then travels to launch() as a
 * path or URI, or to reveal() as a URI. Those two choose between an installed hook and the
 * built-in default, and the hooks, shared by the whole process under g_hooksLock, are the only
 * state kept here. A reveal that is refused falls back to opening the containing folder.
 */
#include "actions/AESendEvent.h"

#include "platform/AliasFile.h"
#include "platform/PathBytes.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

#include <sys/stat.h>

namespace ferrow {

namespace {

QMutex g_hooksLock;
AESendEvent::Launcher g_launcher;
AESendEvent::Revealer g_revealer;

const QString kFileManager = QStringLiteral("org.freedesktop.FileManager1");

bool defaultLaunch(const QString& program, const QStringList& arguments)
{
    const QString exe = QStandardPaths::findExecutable(program);
    if (exe.isEmpty())
        return false;
    return QProcess::startDetached(exe, arguments);
}

// A file manager that is not running still counts when the bus can start it on demand, since the
// ShowItems call then does so.
bool fileManagerReachable(QDBusConnection& bus)
{
    QDBusConnectionInterface* iface = bus.interface();
    if (!iface)
        return false;
    if (iface->isServiceRegistered(kFileManager).value())
        return true;
    const QStringList activatable = iface->activatableServiceNames().value();
    return activatable.contains(kFileManager);
}

bool defaultReveal(const QStringList& uris)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !fileManagerReachable(bus))
        return false;
    QDBusMessage m = QDBusMessage::createMethodCall(kFileManager, QStringLiteral("/org/freedesktop/FileManager1"),
                                                    kFileManager, QStringLiteral("ShowItems"));
    m << uris << QString();
    // Blocks the calling thread for up to 5 seconds. An error or timeout yields a message of
    // another type, so the caller falls back to xdg-open.
    const QDBusMessage reply = bus.call(m, QDBus::Block, 5000);
    return reply.type() == QDBusMessage::ReplyMessage;
}

bool launch(const QString& program, const QStringList& arguments)
{
    AESendEvent::Launcher l;
    {
        // The hook is copied under the lock and called after it is released, so a slow hook holds
        // up nobody and one that calls setLauncher() cannot deadlock.
        QMutexLocker lock(&g_hooksLock);
        l = g_launcher;
    }
    return l ? l(program, arguments) : defaultLaunch(program, arguments);
}

bool reveal(const QStringList& uris)
{
    AESendEvent::Revealer r;
    {
        QMutexLocker lock(&g_hooksLock);
        r = g_revealer;
    }
    return r ? r(uris) : defaultReveal(uris);
}

// The argument that names a path to xdg-open: the path itself, or its file
// URI when the name holds bytes that are not UTF-8 (an argument is text).
QString openArgument(const QString& path)
{
    return holdsRawBytes(path) ? AESendEvent::fileUri(path) : path;
}

} // namespace

void AESendEvent::setLauncher(Launcher launcher)
{
    QMutexLocker lock(&g_hooksLock);
    g_launcher = std::move(launcher);
}

void AESendEvent::setRevealer(Revealer revealer)
{
    QMutexLocker lock(&g_hooksLock);
    g_revealer = std::move(revealer);
}

QString AESendEvent::fileUri(const QString& path)
{
    return QStringLiteral("file://") + QString::fromLatin1(encodePath(path).toPercentEncoding("/"));
}

OSErr AESendEvent::resolveItem(const QString& path, QString& resolved, bool followAlias)
{
    resolved.clear();
    if (path.isEmpty() || !path.startsWith(QLatin1Char('/')))
        return kFnfErr;
    const QString clean = QDir::cleanPath(path);
    struct stat st;
    // lstat does not follow links, so a symbolic link resolves to itself, even when its target is
    // gone.
    if (::lstat(SystemPath(clean).c_str(), &st) != 0)
        return lastStatus();
    if (followAlias && S_ISREG(st.st_mode) && isAliasFile(clean)) {
        QString target;
        const OSErr err = resolveAliasesAndLinks(clean, target);
        if (err != kNoErr)
            return err;
        resolved = target;
        return kNoErr;
    }
    resolved = clean;
    return kNoErr;
}

OSErr AESendEvent::finderLaunchItems(const QStringList& paths)
{
    // Every item is checked before anything is opened.
    QStringList items;
    for (const QString& p : paths) {
        QString resolved;
        const OSErr err = resolveItem(p, resolved, true);
        if (err != kNoErr)
            return err;
        items << resolved;
    }
    // The first failed start ends the loop: items already started stay open and the rest are not
    // tried.
    for (const QString& item : items) {
        if (!launch(QStringLiteral("xdg-open"), {openArgument(item)}))
            return kNoSuchProcess;
    }
    return kNoErr;
}

OSErr AESendEvent::aeSendRevealRequestForPath(const QString& path)
{
    QString item;
    // With followAlias false, an alias file is itself the item shown, not its target.
    const OSErr err = resolveItem(path, item, false);
    if (err != kNoErr)
        return err;
    if (reveal({fileUri(item)}))
        return kNoErr;
    // For "/a/b" this is "/a"; the root has no folder above it and is opened itself.
    const QString folder = item == QLatin1String("/") ? item : QFileInfo(item).path();
    if (launch(QStringLiteral("xdg-open"), {openArgument(folder)}))
        return kNoErr;
    return kNoSuchProcess;
}

} // namespace ferrow
