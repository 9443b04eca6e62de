// Reading, checking and rewriting the restore records of trash jobs.
#include "actions/QBZTRestoreFile.h"

#include "platform/PathBytes.h"
#include "platform/Plist.h"
#include "platform/TrashLocation.h"

#include <QDir>
#include <QRegularExpression>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace ferrow::restorefile {
namespace {

const QString kNewPath = QStringLiteral("newPath");
const QString kOldPath = QStringLiteral("oldPath");
const QString kNewPathBytes = QStringLiteral("newPathBytes");
const QString kOldPathBytes = QStringLiteral("oldPathBytes");
const QString kWasCreatedAlias = QStringLiteral("wasCreatedAlias");

// A real folder (not a link) owned by this user.
bool isOwnFolder(const QString& path)
{
    struct stat st {};
    return ::lstat(SystemPath(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid();
}

QStringList namesIn(const QString& folder)
{
    QStringList names;
    DIR* dir = ::opendir(SystemPath(folder).c_str());
    if (!dir)
        return names;
    while (dirent* e = ::readdir(dir)) {
        const QString name = decodePath(e->d_name);
        if (isRestoreFileName(name))
            names << name;
    }
    ::closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

bool fail(QString* error, const QString& path, const QString& why)
{
    if (error)
        *error = QStringLiteral("The restore file %1 %2.").arg(displayFileName(path), why);
    return false;
}

// The path of one entry: its exact bytes when the record keeps them, else its
// text. Empty when either is of the wrong type.
QString pathOf(const QVariantMap& record, const QString& textKey, const QString& bytesKey, bool* ok)
{
    const QVariant text = record.value(textKey);
    if (text.metaType().id() != QMetaType::QString) {
        *ok = false;
        return {};
    }
    if (record.contains(bytesKey)) {
        const QVariant bytes = record.value(bytesKey);
        if (bytes.metaType().id() != QMetaType::QByteArray || bytes.toByteArray().contains('\0')) {
            *ok = false;
            return {};
        }
        return decodePath(bytes.toByteArray());
    }
    return text.toString();
}

} // namespace

bool isRestoreFileName(const QString& name)
{
    static const QRegularExpression re(QStringLiteral("^\\.Ferrow_[0-9]+(\\.[0-9]+)?$"));
    return re.match(name).hasMatch();
}

double secondsOfName(const QString& name)
{
    if (!isRestoreFileName(name))
        return 0;
    return name.mid(8).toDouble();
}

bool isCleanAbsolutePath(const QString& path)
{
    if (!path.startsWith(QLatin1Char('/')) || path.size() < 2 || path.contains(QChar(0)))
        return false;
    QString p = path.mid(1);
    if (p.endsWith(QLatin1Char('/')))
        p.chop(1);
    for (const QString& c : p.split(QLatin1Char('/'))) {
        if (c.isEmpty() || c == QLatin1String(".") || c == QLatin1String(".."))
            return false;
    }
    return true;
}

QStringList trashFolders(const QList<MountEntry>* table)
{
    QStringList out;
    const QString home = homeTrashFolder();
    if (isOwnFolder(home))
        out << home;
    const QList<MountEntry> mounts = table ? *table : readMountTable();
    const QString uid = QString::number(::geteuid());
    QSet<QString> seen{home};
    for (const MountEntry& m : mounts) {
        const QString top = m.mountPoint == QLatin1String("/") ? QString() : m.mountPoint;
        for (const QString& candidate : {top + QStringLiteral("/.Trash/") + uid, top + QStringLiteral("/.Trash-") + uid}) {
            if (seen.contains(candidate))
                continue;
            seen.insert(candidate);
            if (candidate.contains(QStringLiteral("/.Trash/"))) {
                // The shared folder must be a sticky real folder.
                struct stat st {};
                const QString shared = top + QStringLiteral("/.Trash");
                if (::lstat(SystemPath(shared).c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || !(st.st_mode & S_ISVTX))
                    continue;
            }
            if (isOwnFolder(candidate))
                out << candidate;
        }
    }
    return out;
}

QList<RestoreFileInfo> restoreFiles(const QList<MountEntry>* table)
{
    QList<RestoreFileInfo> out;
    for (const QString& trash : trashFolders(table)) {
        for (const QString& name : namesIn(trash)) {
            const QString path = trash + QLatin1Char('/') + name;
            struct stat st {};
            if (::lstat(SystemPath(path).c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid())
                continue;
            out.push_back({path, trash, secondsOfName(name)});
        }
    }
    return out;
}

bool thereAreRestoreFiles(const QList<MountEntry>* table)
{
    return !restoreFiles(table).isEmpty();
}

bool read(const QString& path, const QString& trash, QList<RestoreRecordEntry>& entries, QString* error)
{
    entries.clear();
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash < 0 || path.left(slash) != trash || !isRestoreFileName(path.mid(slash + 1)))
        return fail(error, path, QStringLiteral("is not in the root of a Trash folder"));
    struct stat st {};
    if (::lstat(SystemPath(path).c_str(), &st) != 0)
        return fail(error, path, QStringLiteral("cannot be found"));
    if (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid())
        return fail(error, path, QStringLiteral("is not a file of yours"));
    QString readError;
    const QVariant value = plist::readFile(path, &readError);
    if (!value.isValid())
        return fail(error, path, QStringLiteral("cannot be read (%1)").arg(readError));
    if (value.metaType().id() != QMetaType::QVariantList)
        return fail(error, path, QStringLiteral("does not hold a list of items"));
    const QString files = trash + QStringLiteral("/files");
    QList<RestoreRecordEntry> out;
    int index = 0;
    for (const QVariant& v : value.toList()) {
        ++index;
        const QString where = QStringLiteral("entry %1").arg(index);
        if (v.metaType().id() != QMetaType::QVariantMap)
            return fail(error, path, QStringLiteral("has an %1 that is not a dictionary").arg(where));
        const QVariantMap record = v.toMap();
        bool ok = true;
        RestoreRecordEntry e;
        e.newPath = pathOf(record, kNewPath, kNewPathBytes, &ok);
        e.oldPath = pathOf(record, kOldPath, kOldPathBytes, &ok);
        const QVariant alias = record.value(kWasCreatedAlias);
        if (!ok || alias.metaType().id() != QMetaType::Bool)
            return fail(error, path, QStringLiteral("has an %1 of the wrong shape").arg(where));
        e.wasCreatedAlias = alias.toBool();
        const int cut = e.newPath.lastIndexOf(QLatin1Char('/'));
        const QString leaf = cut < 0 ? QString() : e.newPath.mid(cut + 1);
        if (cut < 0 || e.newPath.left(cut) != files || leaf.isEmpty() || leaf == QLatin1String(".")
            || leaf == QLatin1String("..") || leaf.contains(QChar(0)))
            return fail(error, path, QStringLiteral("names an item outside %1 (%2)")
                                          .arg(displayFileName(files), where));
        if (!isCleanAbsolutePath(e.oldPath))
            return fail(error, path, QStringLiteral("names a place that is not a clean absolute path (%1)").arg(where));
        out.push_back(e);
    }
    entries = out;
    if (error)
        error->clear();
    return true;
}

int entryCount(const QString& path, const QString& trash)
{
    QList<RestoreRecordEntry> entries;
    return read(path, trash, entries, nullptr) ? int(entries.size()) : -1;
}

QVariantMap recordOf(const RestoreRecordEntry& entry)
{
    QVariantMap record{{kNewPath, entry.newPath}, {kOldPath, entry.oldPath}, {kWasCreatedAlias, entry.wasCreatedAlias}};
    if (holdsRawBytes(entry.newPath))
        record.insert(kNewPathBytes, encodePath(entry.newPath));
    if (holdsRawBytes(entry.oldPath))
        record.insert(kOldPathBytes, encodePath(entry.oldPath));
    return record;
}

bool rewrite(const QString& path, const QList<RestoreRecordEntry>& entries, QString* error)
{
    if (entries.isEmpty()) {
        if (::unlink(SystemPath(path).c_str()) != 0 && errno != ENOENT) {
            fail(error, path, QStringLiteral("cannot be removed (%1)").arg(QString::fromLocal8Bit(strerror(errno))));
            return false;
        }
        return true;
    }
    QVariantList list;
    for (const RestoreRecordEntry& e : entries)
        list << recordOf(e);
    QString writeError;
    if (!plist::writeFile(path, list, plist::Format::Xml, &writeError)) {
        fail(error, path, QStringLiteral("cannot be rewritten (%1)").arg(writeError));
        return false;
    }
    return true;
}

} // namespace ferrow::restorefile
