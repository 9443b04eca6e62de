/*
 * Gives each QObject a serial number on request and turns numbers back into objects. idOf fills
 * two maps, number to object and object to number, under one mutex, and find reads the first. The
 * destroyed handler that idOf connects takes the entries out again.
 */
#include "ObjectRegistry.h"

#include <QHash>
#include <QMutex>
#include <QPointer>

namespace ferrow {
namespace {

struct Registry {
    QMutex mutex;
    QHash<qint32, QPointer<QObject>> byId;
    QHash<const QObject*, qint32> byObject;
    qint32 next = 1;
};

Registry& registry()
{
    static Registry r;
    return r;
}

} // namespace

qint32 ObjectRegistry::idOf(QObject* object)
{
    if (!object)
        return 0;
    Registry& r = registry();
    QMutexLocker lock(&r.mutex);
    auto it = r.byObject.constFind(object);
    // A new object can get the address of a dead one, so an entry counts only if its QPointer
    // still yields this object.
    if (it != r.byObject.cend() && r.byId.value(it.value()) == object)
        return it.value();
    const qint32 id = r.next++;
    r.byId.insert(id, QPointer<QObject>(object));
    r.byObject.insert(object, id);
    QObject::connect(object, &QObject::destroyed, [id, object]() {
        Registry& reg = registry();
        QMutexLocker l(&reg.mutex);
        reg.byId.remove(id);
        // If the address has meanwhile been given a newer number, that entry stays.
        if (reg.byObject.value(object) == id)
            reg.byObject.remove(object);
    });
    return id;
}

QString ObjectRegistry::idString(QObject* object)
{
    return QString::number(idOf(object));
}

QObject* ObjectRegistry::find(qint32 id)
{
    Registry& r = registry();
    QMutexLocker lock(&r.mutex);
    return r.byId.value(id).data();
}

QObject* ObjectRegistry::find(const QString& idString)
{
    bool ok = false;
    const qint32 id = idString.toInt(&ok);
    return ok ? find(id) : nullptr;
}

} // namespace ferrow
