#pragma once
// Carries "defaultsChanged" between processes on the session bus.
//
// When the session bus is reachable, every post on the distributed centre
// whose object is "defaultsChanged" is also sent as the D-Bus signal
// org.ferrow.Notifications.Posted(name, object, sender) on the path
// /org/ferrow/Notifications; such signals from other connections are
// delivered to this process's distributed centre with the user information
// {"QBFerrowSender": sender}. Without a session bus nothing is carried and
// nothing is reported.
#include <QDBusContext>
#include <QObject>

namespace ferrow {

class DBusBridge : public QObject, protected QDBusContext {
    Q_OBJECT
public:
    // Installs the bridge once; answers whether the session bus was reached.
    static bool install();

private slots:
    void posted(const QString& name, const QString& object, const QString& sender);

private:
    explicit DBusBridge(QObject* parent = nullptr);
};

} // namespace ferrow
