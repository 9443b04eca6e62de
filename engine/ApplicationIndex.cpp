/*
 * Collects what installed applications declare and keeps the last result for later calls.
 * current() lists the standard folders and their mimeapps.list files, condenses their modification
 * times into a signature and compares it with that of the last index; only a difference leads to
 * buildIndex, which reads the entries and lists anew. The mutex guards just the shared pointer, so
 * slow reading holds up no other thread.
 */
#include "engine/ApplicationIndex.h"
#include "platform/PathBytes.h"

#include "foundation/QBDocumentKinds.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QSettings>
#include <QStandardPaths>
#include <QStringList>
#include <QVariantMap>

#include <sys/stat.h>

namespace ferrow {

namespace {

// A path that cannot be read is left out, so a folder or list that appears or vanishes changes the
// signature just as a new time does. Nanoseconds tell apart two changes within one second.
QString indexSignature(const QStringList& dirs, const QStringList& lists)
{
    QString sig;
    for (const QString& p : dirs + lists) {
        struct stat st {};
        if (::stat(SystemPath(p).c_str(), &st) == 0)
            sig += p + QLatin1Char(':') + QString::number(st.st_mtim.tv_sec) + QLatin1Char('.')
                   + QString::number(st.st_mtim.tv_nsec) + QLatin1Char(';');
    }
    return sig;
}

std::shared_ptr<ApplicationIndex> buildIndex(const QStringList& dirs, const QStringList& lists, const QString& sig)
{
    auto index = std::make_shared<ApplicationIndex>();
    index->signature = sig.isNull() ? QString(QLatin1String("")) : sig;
    for (const QString& dir : dirs) {
        QDirIterator it(dir, {QStringLiteral("*.desktop")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            const QVariantMap entry = QBDocumentKinds::readDesktopEntry(path);
            if (entry.isEmpty() || entry.value(QStringLiteral("Hidden")).toString() == QLatin1String("true"))
                continue;
            // The identifier is the path below the folder, without the 8 characters of ".desktop"
            // and with dashes for slashes: "kde/Foo.desktop" becomes "kde-foo". Lookups have to
            // use lower case too.
            QString id = QDir(dir).relativeFilePath(path);
            id.chop(8);
            id.replace(QLatin1Char('/'), QLatin1Char('-'));
            index->identifiers.insert(id.toLower());
            for (const QString& m :
                 entry.value(QStringLiteral("MimeType")).toString().split(QLatin1Char(';'), Qt::SkipEmptyParts))
                index->mimeTypes.insert(m.trimmed());
            const QString creator = entry.value(QStringLiteral("X-Ferrow-Creator")).toString().trimmed();
            if (!creator.isEmpty())
                index->creators.insert(creator);
        }
    }
    for (const QString& list : lists) {
        if (!QFileInfo::exists(list))
            continue;
        QSettings s(list, QSettings::IniFormat);
        for (const QString& group : {QStringLiteral("Default Applications"), QStringLiteral("Added Associations")}) {
            s.beginGroup(group);
            for (const QString& key : s.childKeys()) {
                if (!s.value(key).toString().trimmed().isEmpty())
                    index->mimeTypes.insert(key);
            }
            s.endGroup();
        }
    }
    return index;
}

} // namespace

std::shared_ptr<const ApplicationIndex> ApplicationIndex::current()
{
    static QMutex mutex;
    static std::shared_ptr<const ApplicationIndex> last;
    const QStringList dirs = QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation);
    QStringList lists;
    for (const QString& d : QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation))
        lists << d + QStringLiteral("/mimeapps.list");
    for (const QString& d : dirs)
        lists << d + QStringLiteral("/mimeapps.list");
    // Taken before the build: if a folder changes while it is being read, the index carries the
    // older signature and the next call builds again.
    const QString sig = indexSignature(dirs, lists);
    {
        QMutexLocker lock(&mutex);
        // The pointer is copied for the caller while the lock is still held, so a thread storing a
        // new index cannot interfere.
        if (last && sig == last->signature)
            return last;
    }
    // Built outside the lock; the last one built wins, and every caller gets
    // a whole index.
    std::shared_ptr<const ApplicationIndex> fresh = buildIndex(dirs, lists, sig);
    QMutexLocker lock(&mutex);
    last = fresh;
    return fresh;
}

} // namespace ferrow
