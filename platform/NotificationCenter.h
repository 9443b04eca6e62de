#pragma once
// The in-process notification bus.
//
// Two centres share one shape:
//  - distributed(): observers are called on the thread of their context
//    object (the main thread for every window and controller), always through
//    the event loop, never inside post(). Only "defaultsChanged" also crosses
//    processes (see DBusBridge).
//  - local(): observers are called synchronously on the posting thread.
//
// Observers are keyed by name and object string; an empty object string in
// addObserver() hears every object. Posting works from any thread.
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <vector>

namespace ferrow {

struct Notification {
    QString name;
    QString object;
    QVariantMap userInfo;
};

class NotificationCenter {
public:
    using Handler = std::function<void(const Notification&)>;
    using Token = quint64;

    enum class Delivery { Queued, Synchronous };

    explicit NotificationCenter(Delivery delivery);
    NotificationCenter(const NotificationCenter&) = delete;
    NotificationCenter& operator=(const NotificationCenter&) = delete;

    static NotificationCenter& distributed();
    static NotificationCenter& local();

    // context: the observer's owner. The observer is dropped when it is
    // destroyed, and queued deliveries run on its thread. Must not be null.
    Token addObserver(QObject* context, const QString& name, const QString& object, Handler handler);
    void removeObserver(Token token);
    // Removes every observer of the context (optionally only of one name).
    void removeObservers(QObject* context, const QString& name = {});

    void post(const QString& name, const QString& object = {}, const QVariantMap& userInfo = {});

    // Hook that the D-Bus carriage installs to see every post.
    using PostHook = std::function<void(const Notification&)>;
    void setPostHook(PostHook hook);
    // Delivers a notification that arrived from another process (no hook).
    void deliverFromOutside(const Notification& n);

private:
    struct Observer {
        Token token;
        QPointer<QObject> context;
        QString name;
        QString object;
        std::shared_ptr<Handler> handler;
    };
    void deliver(const Notification& n);

    Delivery delivery_;
    QMutex mutex_;
    std::vector<Observer> observers_;
    Token next_ = 1;
    PostHook hook_;
};

} // namespace ferrow
