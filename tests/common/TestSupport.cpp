#include "TestSupport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

namespace ferrow::test {

TempTree::TempTree() = default;

QString TempTree::at(const QString& rel) const
{
    return dir_.path() + QLatin1Char('/') + rel;
}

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
        if (deadline.hasExpired())
            return pred();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return true;
}

QString sourceDir()
{
    const QString s = qEnvironmentVariable("FERROW_SOURCE_DIR");
    return s.isEmpty() ? QStringLiteral(FERROW_SOURCE_DIR_DEFAULT) : s;
}

} // namespace ferrow::test
