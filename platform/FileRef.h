#pragma once
// A file reference: the path of an item together with its device and inode,
// the identity the file system gives it. Also the alias record that Ferrow
// keeps in preferences and saved files.
#include <QByteArray>
#include <QString>
#include <QVariantMap>

#include <cstdint>

namespace ferrow {

struct FileRef {
    QString path;          // absolute, clean POSIX path
    std::uint64_t device = 0;
    std::uint64_t inode = 0;

    bool isNull() const { return path.isEmpty(); }
    // Reads device and inode of path (lstat); a missing item gives a null ref.
    static FileRef fromPath(const QString& path);
    // Whether the item still exists at path with the same device and inode.
    bool stillValid() const;

    bool operator==(const FileRef& o) const
    {
        return device == o.device && inode == o.inode && path == o.path;
    }

    // Alias record: {"path", "device", "inode"} in a binary property list.
    QByteArray toAliasData() const;
    // Resolves an alias record: the item at the recorded path. answers a null
    // ref when the data is not an alias record or nothing is there any more.
    static FileRef fromAliasData(const QByteArray& data, bool* changed = nullptr);
};

} // namespace ferrow
