/*
 * Links the process's distributed notification centre to the session bus in both directions.
 * install() first subscribes the bridge's slot to the signal, then sets a post hook that sends
 * matching posts out; posted() hands signals from other connections back to the centre.
 */
#include "DBusBridge.h"

#include "NotificationCenter.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>

namespace ferrow {
namespace {

const QString kPath = QStringLiteral("/org/ferrow/Notifications");
const QString kInterface = QStringLiteral("org.ferrow.Notifications");
const QString kMember = QStringLiteral("Posted");
const QString kObject = QStringLiteral("defaultsChanged");

} // namespace

DBusBridge::DBusBridge(QObject* parent) : QObject(parent) {}

bool DBusBridge::install()
{
    static bool installed = false;
    static bool reachable = false;
    if (installed)
        return reachable;
    // Set before the outcome is known, so the first attempt settles the answer: a bus that appears
    // later is not tried again.
    installed = true;
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        return false;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    auto* bridge = new DBusBridge(QCoreApplication::instance());
    // The empty service name accepts the signal from every connection, our own included, which is
    // why posted() compares the sender.
    if (!bus.connect(QString(), kPath, kInterface, kMember, bridge,
                     SLOT(posted(QString,QString,QString)))) {
        delete bridge;
        return false;
    }
    reachable = true;
    NotificationCenter::distributed().setPostHook([](const Notification& n) {
        if (n.object != kObject)
            return;
        QDBusMessage msg = QDBusMessage::createSignal(kPath, kInterface, kMember);
        // Three strings, in the order of the slot's parameters; a post without a sender entry
        // sends an empty one.
        msg << n.name << n.object << n.userInfo.value(QStringLiteral("QBFerrowSender")).toString();
        QDBusConnection::sessionBus().send(msg);
    });
    return true;
}

void DBusBridge::posted(const QString& name, const QString& object, const QString& sender)
{
    // Our own signals come back to us; the post already reached our observers.
    if (calledFromDBus() && message().service() == QDBusConnection::sessionBus().baseService())
        return;
    if (object != kObject)
        return;
    NotificationCenter::distributed().deliverFromOutside(
        {name, object, QVariantMap{{QStringLiteral("QBFerrowSender"), sender}}});
}

} // namespace ferrow
