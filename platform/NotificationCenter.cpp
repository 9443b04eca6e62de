/*
 * Passes posted notifications to the observers registered for their name and object, either at
 * once on the posting thread or through the event loop of each observer's context. post shows the
 * notification to the hook first and then calls deliver, while deliverFromOutside goes straight to
 * deliver. One non-recursive mutex guards the observer list, the token counter and the hook, and
 * it is released before a handler or the hook runs, so these may call back into the centre.
 */
#include "NotificationCenter.h"

#include <QMetaObject>

namespace ferrow {

NotificationCenter::NotificationCenter(Delivery delivery) : delivery_(delivery) {}

NotificationCenter& NotificationCenter::distributed()
{
    static NotificationCenter center(Delivery::Queued);
    return center;
}

NotificationCenter& NotificationCenter::local()
{
    static NotificationCenter center(Delivery::Synchronous);
    return center;
}

NotificationCenter::Token NotificationCenter::addObserver(QObject* context, const QString& name,
                                                          const QString& object, Handler handler)
{
    // Checked in debug builds only; otherwise an observer with a null context is discarded by the
    // next deliver without being called.
    Q_ASSERT(context);
    QMutexLocker lock(&mutex_);
    const Token t = next_++;
    observers_.push_back({t, QPointer<QObject>(context), name, object,
                          std::make_shared<Handler>(std::move(handler))});
    return t;
}

void NotificationCenter::removeObserver(Token token)
{
    QMutexLocker lock(&mutex_);
    std::erase_if(observers_, [token](const Observer& o) { return o.token == token; });
}

void NotificationCenter::removeObservers(QObject* context, const QString& name)
{
    QMutexLocker lock(&mutex_);
    std::erase_if(observers_, [&](const Observer& o) {
        return o.context == context && (name.isEmpty() || o.name == name);
    });
}

void NotificationCenter::setPostHook(PostHook hook)
{
    QMutexLocker lock(&mutex_);
    hook_ = std::move(hook);
}

void NotificationCenter::post(const QString& name, const QString& object, const QVariantMap& userInfo)
{
    const Notification n{name, object, userInfo};
    // Copied under the lock and called outside it, so a hook that posts or replaces itself does
    // not deadlock.
    PostHook hook;
    {
        QMutexLocker lock(&mutex_);
        hook = hook_;
    }
    if (hook)
        hook(n);
    deliver(n);
}

void NotificationCenter::deliverFromOutside(const Notification& n)
{
    deliver(n);
}

void NotificationCenter::deliver(const Notification& n)
{
    struct Target {
        Token token;
        QPointer<QObject> context;
        std::shared_ptr<Handler> handler;
    };
    // A snapshot of the matches: handlers may change observers_ without upsetting the loop below,
    // and the shared pointer keeps a handler alive even if its observer is removed meanwhile.
    std::vector<Target> targets;
    {
        QMutexLocker lock(&mutex_);
        std::erase_if(observers_, [](const Observer& o) { return o.context.isNull(); });
        for (const Observer& o : observers_) {
            // A post for object "a" reaches observers of "a" and of the empty string; a post
            // without an object reaches only the latter.
            if (o.name == n.name && (o.object.isEmpty() || o.object == n.object))
                targets.push_back({o.token, o.context, o.handler});
        }
    }
    for (const Target& t : targets) {
        if (delivery_ == Delivery::Synchronous) {
            if (t.context)
                (*t.handler)(n);
            continue;
        }
        QObject* ctx = t.context.data();
        if (!ctx)
            continue;
        // Queued on the observer's thread; an observer removed in between is
        // not called.
        QMetaObject::invokeMethod(
            ctx,
            [this, token = t.token, handler = t.handler, n]() {
                {
                    // Looks the token up when the call runs, not when it was queued. The lambda
                    // uses this, so the centre must outlive its queued calls.
                    QMutexLocker lock(&mutex_);
                    const bool alive = std::any_of(observers_.begin(), observers_.end(),
                                                   [token](const Observer& o) { return o.token == token; });
                    if (!alive)
                        return;
                }
                (*handler)(n);
            },
            Qt::QueuedConnection);
    }
}

} // namespace ferrow
