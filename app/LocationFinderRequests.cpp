/*
 * Opens and reveals paths through two replaceable hooks; while a hook is empty, launch starts a
 * detached process and reveal makes a blocking D-Bus call. Revealing tries the file manager first
 * and starts a program only when that fails. The hooks are static state shared by all callers,
 * without a lock.
 */
#include "app/LocationFinderRequests.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>

namespace ferrow {

namespace {
LocationFinderRequests::Launcher& launcher()
{
    static LocationFinderRequests::Launcher l;
    return l;
}
LocationFinderRequests::Revealer& revealer()
{
    static LocationFinderRequests::Revealer r;
    return r;
}

bool launch(const QString& program, const QStringList& args)
{
    if (launcher())
        return launcher()(program, args);
    return QProcess::startDetached(program, args);
}

bool reveal(const QStringList& uris)
{
    if (revealer())
        return revealer()(uris);
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    QDBusMessage m = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.FileManager1"),
                                                    QStringLiteral("/org/freedesktop/FileManager1"),
                                                    QStringLiteral("org.freedesktop.FileManager1"),
                                                    QStringLiteral("ShowItems"));
    // ShowItems takes the URIs and a startup id, which is left empty.
    m << uris << QString();
    // This blocks for up to 3 seconds; a timeout or error reply counts as a refusal and leads to
    // the folder fallback.
    const QDBusMessage reply = bus.call(m, QDBus::Block, 3000);
    return reply.type() == QDBusMessage::ReplyMessage;
}
} // namespace

void LocationFinderRequests::setLauncher(Launcher l) { launcher() = std::move(l); }
void LocationFinderRequests::setRevealer(Revealer r) { revealer() = std::move(r); }

bool LocationFinderRequests::finderLaunchItems(const QStringList& paths)
{
    bool all = !paths.isEmpty();
    // launch stands before the &&, so one failure does not keep the later paths from being opened.
    for (const QString& p : paths)
        all = launch(QStringLiteral("xdg-open"), {p}) && all;
    return all;
}

bool LocationFinderRequests::aeSendRevealRequestForPath(const QString& path)
{
    if (path.isEmpty())
        return false;
    if (reveal({QUrl::fromLocalFile(path).toString()}))
        return true;
    const QString folder = QFileInfo(path).absolutePath();
    return launch(QStringLiteral("xdg-open"), {folder});
}

} // namespace ferrow
