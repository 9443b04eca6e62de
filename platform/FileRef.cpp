/*
 * Remembers an item by its path together with its device and inode numbers, and saves that as a
 * binary property list. Items are looked up by path; the numbers only tell whether the same item
 * is still there. Links are examined themselves, not their targets.
 */
#include "FileRef.h"
#include "platform/PathBytes.h"

#include "Plist.h"

#include <QDir>
#include <QFile>

#include <sys/stat.h>

namespace ferrow {

FileRef FileRef::fromPath(const QString& p)
{
    if (p.isEmpty())
        return {};
    // Also drops a trailing slash, which would make lstat follow a link.
    const QString clean = QDir::cleanPath(p);
    struct stat st {};
    if (::lstat(SystemPath(clean).c_str(), &st) != 0)
        return {};
    return FileRef{clean, static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

// False as well for an item that was moved, since only the stored path is tried.
bool FileRef::stillValid() const
{
    if (isNull())
        return false;
    struct stat st {};
    if (::lstat(SystemPath(path).c_str(), &st) != 0)
        return false;
    return static_cast<std::uint64_t>(st.st_dev) == device && static_cast<std::uint64_t>(st.st_ino) == inode;
}

QByteArray FileRef::toAliasData() const
{
    if (isNull())
        return {};
    // The numbers are stored signed; fromAliasData() casts them back to unsigned before comparing.
    QVariantMap record{{QStringLiteral("path"), path},
                       {QStringLiteral("device"), static_cast<qint64>(device)},
                       {QStringLiteral("inode"), static_cast<qint64>(inode)}};
    // A name that is not UTF-8 cannot live in a text: its exact bytes go
    // beside it, and the reader takes them first.
    if (holdsRawBytes(path)) {
        record.insert(QStringLiteral("path"), displayFileName(path));
        record.insert(QStringLiteral("pathBytes"), encodePath(path));
    }
    return plist::toData(record, plist::Format::Binary);
}

FileRef FileRef::fromAliasData(const QByteArray& data, bool* changed)
{
    // Cleared first, so a null result never reports a change.
    if (changed)
        *changed = false;
    const QVariant v = plist::fromData(data);
    if (v.typeId() != QMetaType::QVariantMap)
        return {};
    const QVariantMap m = v.toMap();
    const QVariant p = m.value(QStringLiteral("path"));
    const QVariant bytes = m.value(QStringLiteral("pathBytes"));
    QString stored;
    if (bytes.typeId() == QMetaType::QByteArray && !bytes.toByteArray().isEmpty())
        stored = decodePath(bytes.toByteArray());
    else if (p.typeId() == QMetaType::QString)
        stored = p.toString();
    else
        return {};
    FileRef now = fromPath(stored);
    if (now.isNull())
        return {};
    // A replaced item is still returned, with its current numbers; changed is the only sign of it.
    if (changed)
        *changed = now.device != static_cast<std::uint64_t>(m.value(QStringLiteral("device")).toLongLong())
                   || now.inode != static_cast<std::uint64_t>(m.value(QStringLiteral("inode")).toLongLong());
    return now;
}

} // namespace ferrow
