#pragma once
// Identities of live objects as small serial numbers.
//
// Where an object's identity has to travel as text (a window's identity string
// on the bus, a controller named in user information, a pasteboard), it
// travels as a serial number looked up here, never as a memory address. A
// number is never reused; looking up the number of a destroyed object answers
// null.
#include <QObject>
#include <QString>

namespace ferrow {

class ObjectRegistry {
public:
    // The object's serial number, assigned on first request (from 1).
    static qint32 idOf(QObject* object);
    // The same number as decimal text, the "%d" form of the bus.
    static QString idString(QObject* object);
    // The live object with that number, or null.
    static QObject* find(qint32 id);
    static QObject* find(const QString& idString);
    template <typename T>
    static T* findAs(const QString& idString) { return qobject_cast<T*>(find(idString)); }
};

} // namespace ferrow
