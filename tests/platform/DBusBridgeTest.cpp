#include "TestSupport.h"

#include "platform/DBusBridge.h"
#include "platform/NotificationCenter.h"

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QProcess>
#include <QStandardPaths>

using namespace ferrow;

// "defaultsChanged" crosses processes over a session bus: a signal from
// another connection reaches our observers with its sender, and our own posts
// are sent out once and are not delivered twice.
TEST(DBusBridge, CarriesDefaultsChangedBetweenConnections)
{
    const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    if (daemon.isEmpty())
        GTEST_SKIP() << "dbus-daemon is not installed";
    QProcess bus;
    bus.start(daemon, {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address")});
    ASSERT_TRUE(bus.waitForStarted());
    ASSERT_TRUE(bus.waitForReadyRead(5000));
    const QByteArray address = bus.readLine().trimmed();
    ASSERT_FALSE(address.isEmpty());
    qputenv("DBUS_SESSION_BUS_ADDRESS", address);

    ASSERT_TRUE(DBusBridge::install());

    QObject observer;
    QList<QVariantMap> heard;
    NotificationCenter::distributed().addObserver(&observer, "org.ferrow.karvelplus", "defaultsChanged",
                                                  [&](const Notification& n) { heard.append(n.userInfo); });

    // Another process's post.
    {
        QDBusConnection other = QDBusConnection::connectToBus(QString::fromUtf8(address), "other");
        ASSERT_TRUE(other.isConnected());
        QDBusMessage msg = QDBusMessage::createSignal("/org/ferrow/Notifications", "org.ferrow.Notifications",
                                                      "Posted");
        msg << QStringLiteral("org.ferrow.karvelplus") << QStringLiteral("defaultsChanged")
            << QStringLiteral("org.example.elsewhere");
        ASSERT_TRUE(other.send(msg));
        ASSERT_TRUE(test::waitUntil([&] { return heard.size() == 1; }));
        EXPECT_EQ(heard.first().value("QBFerrowSender").toString(), "org.example.elsewhere");
        QDBusConnection::disconnectFromBus("other");
    }

    // Our own post is heard once, not again when its signal comes back.
    NotificationCenter::distributed().post("org.ferrow.karvelplus", "defaultsChanged",
                                           {{"QBFerrowSender", "org.ferrow.karvelplus"}});
    ASSERT_TRUE(test::waitUntil([&] { return heard.size() == 2; }));
    test::waitUntil([] { return false; }, 300);
    EXPECT_EQ(heard.size(), 2);

    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    bus.terminate();
    bus.waitForFinished(2000);
}
