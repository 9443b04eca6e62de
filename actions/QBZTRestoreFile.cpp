// Reading, checking and rewriting the restore records of trash jobs.
#include "actions/QBZTRestoreFile.h"

#include "actions/ItemFileOperations.h"

#include "platform/PathBytes.h"
#include "platform/Plist.h"
#include "platform/TrashLocation.h"

#include <QDir>
#include <QRegularExpression>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace ferrow::restorefile {
namespace {

// Keys of one record's dictionary, written by recordOf() and looked up by read(). Files already on
// disk carry them, so changing one makes read() refuse those files or miss the value.
const QString kNewPath = QStringLiteral("newPath");
const QString kOldPath = QStringLiteral("oldPath");
const QString kNewPathBytes = QStringLiteral("newPathBytes");
const QString kOldPathBytes = QStringLiteral("oldPathBytes");
const QString kWasCreatedAlias = QStringLiteral("wasCreatedAlias");
const QString kReplacementDevice = QStringLiteral("replacementDevice");
const QString kReplacementInode = QStringLiteral("replacementInode");
const QString kInode = QStringLiteral("inode");
const QString kSize = QStringLiteral("size");
const QString kTrashInfoPath = QStringLiteral("trashInfoPath");
const QString kDeletionDate = QStringLiteral("deletionDate");

// A restore file cut short in the middle of an entry: its whole entries,
// closed again. Empty when it is not such a file.
QByteArray closedAfterLastEntry(const QByteArray& bytes)
{
    if (!bytes.contains("<array>") || bytes.contains("</array>"))
        return {};
    const qsizetype last = bytes.lastIndexOf("</dict>");
    const qsizetype open = bytes.indexOf("<array>");
    // Both tags are 7 bytes long. With the opening array tag at byte 10 and the last closing dict
    // tag at 50, the text is cut at 57, which drops a half-written entry. With no whole entry the
    // cut is at 17, and the result is an empty list.
    const qsizetype cut = last > open ? last + 7 : open + 7;
    return bytes.left(cut) + "\n</array>\n</plist>\n";
}

// The property-list text of one entry (a <dict>), and the text before and
// after the entries of a list.
struct EntryText {
    QByteArray head, entry, tail;
};

EntryText entryText(const QVariantMap& record)
{
    const QByteArray all = plist::toData(QVariantList{record}, plist::Format::Xml);
    // The first opening and the last closing tag bound the entry, which holds because the records
    // passed here are flat maps with no dictionary inside.
    const qsizetype begin = all.indexOf("<dict>");
    const qsizetype end = all.lastIndexOf("</dict>");
    if (begin < 0 || end < begin)
        return {};
    return {all.left(begin), all.mid(begin, end + 7 - begin), all.mid(end + 7)};
}

// A real folder (not a link) owned by this user.
bool isOwnFolder(const QString& path)
{
    // lstat() looks at the link itself, so a link to a folder fails the directory test.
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
    // readdir() promises no order. The sort is by text, so times with the same number of digits
    // come out oldest first.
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
    // ok is only cleared, not set, so read() can check one flag after two calls.
    const QVariant text = record.value(textKey);
    // The text key must be a string even when the bytes key is there, which is why recordOf()
    // writes both.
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
    // Takes .Ferrow_700000000 and .Ferrow_700000000.250, but not .Ferrow_ alone or a name that
    // stops at the decimal point.
    static const QRegularExpression re(QStringLiteral("^\\.Ferrow_[0-9]+(\\.[0-9]+)?$"));
    return re.match(name).hasMatch();
}

double secondsOfName(const QString& name)
{
    if (!isRestoreFileName(name))
        return 0;
    // The prefix .Ferrow_ has 8 characters, so .Ferrow_700000000.250 gives 700000000.25.
    return name.mid(8).toDouble();
}

bool isCleanAbsolutePath(const QString& path)
{
    if (!path.startsWith(QLatin1Char('/')) || path.size() < 2 || path.contains(QChar(0)))
        return false;
    QString p = path.mid(1);
    // One closing slash is allowed: /a/b/ passes, while /a//b fails on its empty part, and //
    // fails because nothing is left.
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
    // The home Trash may be a link the user made (trashing follows it too);
    // a volume's Trash never is.
    const QString home = homeTrashFolder();
    struct stat hs {};
    if (::stat(SystemPath(home).c_str(), &hs) == 0 && S_ISDIR(hs.st_mode) && hs.st_uid == ::geteuid())
        out << home;
    const QList<MountEntry> mounts = table ? *table : readMountTable();
    const QString uid = QString::number(::geteuid());
    // Seeded with the home Trash and filled before the checks, so a path reached through several
    // mounts is tested and listed once.
    QSet<QString> seen{home};
    for (const MountEntry& m : mounts) {
        // The root mount becomes an empty prefix to avoid a double slash. For /media/usb and user
        // 1000 the candidates are /media/usb/.Trash/1000 and /media/usb/.Trash-1000.
        const QString top = m.mountPoint == QLatin1String("/") ? QString() : m.mountPoint;
        for (const QString& candidate : {top + QStringLiteral("/.Trash/") + uid, top + QStringLiteral("/.Trash-") + uid}) {
            if (seen.contains(candidate))
                continue;
            seen.insert(candidate);
            if (candidate.contains(QStringLiteral("/.Trash/"))) {
                // The shared folder must be a sticky real folder.
                struct stat st {};
                const QString shared = top + QStringLiteral("/.Trash");
                // The sticky bit keeps other users from renaming or deleting folders in the shared
                // one that are not theirs.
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
            // Links, other file types and other users' files are passed over, though their names
            // fit.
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
    // entries is emptied first and filled at the very end; one bad entry refuses the whole file,
    // so a caller never gets part of a list.
    entries.clear();
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    // The file must lie directly in trash, because the item paths are checked against that folder
    // further down.
    if (slash < 0 || path.left(slash) != trash || !isRestoreFileName(path.mid(slash + 1)))
        return fail(error, path, QStringLiteral("is not in the root of a Trash folder"));
    struct stat st {};
    if (::lstat(SystemPath(path).c_str(), &st) != 0)
        return fail(error, path, QStringLiteral("cannot be found"));
    if (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid())
        return fail(error, path, QStringLiteral("is not a file of yours"));
    QString readError;
    QVariant value = plist::readFile(path, &readError);
    if (!value.isValid()) {
        // Cut short while a job wrote it: its whole entries count.
        QString ignored;
        // readError keeps the first attempt's message, which is the one reported if mending fails
        // too.
        const QByteArray closed = closedAfterLastEntry(plist::readRegularFile(path, &ignored));
        if (!closed.isEmpty())
            value = plist::fromData(closed);
    }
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
        // The inode key decides whether the entry carries identity data; if it does, the three
        // others are required with it.
        if (record.contains(kInode)) {
            const QVariant inode = record.value(kInode), size = record.value(kSize);
            const QVariant infoPath = record.value(kTrashInfoPath), date = record.value(kDeletionDate);
            if (inode.metaType().id() != QMetaType::LongLong || size.metaType().id() != QMetaType::LongLong
                || infoPath.metaType().id() != QMetaType::QString || date.metaType().id() != QMetaType::QString)
                return fail(error, path, QStringLiteral("has an %1 of the wrong shape").arg(where));
            e.checked = true;
            e.inode = inode.toLongLong();
            e.size = size.toLongLong();
            e.trashInfoPath = infoPath.toString().toLatin1();
            e.deletionDate = date.toString().toLatin1();
        }
        if (record.contains(kReplacementInode)) {
            const QVariant device = record.value(kReplacementDevice), inode = record.value(kReplacementInode);
            if (device.metaType().id() != QMetaType::LongLong || inode.metaType().id() != QMetaType::LongLong)
                return fail(error, path, QStringLiteral("has an %1 of the wrong shape").arg(where));
            e.replacementDevice = device.toLongLong();
            e.replacementInode = inode.toLongLong();
        }
        const int cut = e.newPath.lastIndexOf(QLatin1Char('/'));
        const QString leaf = cut < 0 ? QString() : e.newPath.mid(cut + 1);
        // newPath must be a direct child of files: with trash /t, /t/files/a passes and
        // /t/files/d/a is refused, as is a leaf of two dots, which would lead out of the folder.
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
    // -1 tells an unreadable file from one with an empty list, which gives 0.
    return read(path, trash, entries, nullptr) ? int(entries.size()) : -1;
}

QVariantMap recordOf(const RestoreRecordEntry& entry)
{
    QVariantMap record{{kNewPath, entry.newPath}, {kOldPath, entry.oldPath}, {kWasCreatedAlias, entry.wasCreatedAlias}};
    if (entry.checked) {
        record.insert(kInode, entry.inode);
        record.insert(kSize, entry.size);
        record.insert(kTrashInfoPath, QString::fromLatin1(entry.trashInfoPath));
        record.insert(kDeletionDate, QString::fromLatin1(entry.deletionDate));
    }
    // A replacement inode of 0 means none is recorded, so neither key is written.
    if (entry.replacementInode != 0) {
        record.insert(kReplacementDevice, entry.replacementDevice);
        record.insert(kReplacementInode, entry.replacementInode);
    }
    if (holdsRawBytes(entry.newPath))
        record.insert(kNewPathBytes, encodePath(entry.newPath));
    if (holdsRawBytes(entry.oldPath))
        record.insert(kOldPathBytes, encodePath(entry.oldPath));
    return record;
}

bool rewrite(const QString& path, const QList<RestoreRecordEntry>& entries, QString* error)
{
    if (entries.isEmpty()) {
        // No entries left means no file. One that is already gone counts as removed.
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

QByteArray trashInfoValue(const QByteArray& text, const char* key)
{
    // The equals sign is part of the prefix, so a longer key with the same start does not match.
    // The first match wins, and a missing key and an empty value look the same to the caller.
    const QByteArray prefix = QByteArray(key) + '=';
    for (const QByteArray& line : text.split('\n'))
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed();
    return {};
}

bool isRecordedItem(const RestoreRecordEntry& entry)
{
    struct stat st {};
    if (::lstat(SystemPath(entry.newPath).c_str(), &st) != 0)
        return false;
    if (!entry.checked)
        return true;
    // A folder's own size can change with its contents, so size is compared for other items only.
    if (qint64(st.st_ino) != entry.inode || (!S_ISDIR(st.st_mode) && qint64(st.st_size) != entry.size))
        return false;
    const int cut = entry.newPath.lastIndexOf(QLatin1Char('/'));
    const QString files = entry.newPath.left(cut);
    // For /t/files/a.txt this gives /t/info/a.txt.trashinfo.
    const QString info = files.left(files.lastIndexOf(QLatin1Char('/'))) + QStringLiteral("/info/")
                         + entry.newPath.mid(cut + 1) + QStringLiteral(".trashinfo");
    QString error;
    const QByteArray text = plist::readRegularFile(info, &error, 1 << 16);
    // The values are compared as they stand in the file, with no decoding, so the record must hold
    // them in that same form.
    return !text.isEmpty() && trashInfoValue(text, "Path") == entry.trashInfoPath
           && trashInfoValue(text, "DeletionDate") == entry.deletionDate;
}

} // namespace ferrow::restorefile

namespace ferrow {

RestoreRecordWriter::~RestoreRecordWriter()
{
    // After finish() the descriptor is -1 and nothing is done here; without it, the file stays on
    // disk with its entries.
    if (fd_ >= 0) {
        ::fdatasync(fd_);
        ::close(fd_);
    }
}

bool RestoreRecordWriter::open(const QString& trash, double seconds, QString* error)
{
    const restorefile::EntryText empty = restorefile::entryText({{QStringLiteral("a"), true}});
    for (int n = 0; n < 1000; ++n) {
        // Each taken name moves the time on by a millisecond: .Ferrow_700000000.000, then
        // .Ferrow_700000000.001, up to 1000 tries. O_EXCL makes the check and the creation one
        // step, so an existing record is not overwritten.
        const QString name = QStringLiteral(".Ferrow_%1").arg(QString::number(seconds + n * 0.001, 'f', 3));
        const QString path = trash + QLatin1Char('/') + name;
        fd_ = ::open(SystemPath(path).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd_ < 0 && errno == EEXIST)
            continue;
        if (fd_ < 0) {
            lastErrno_ = errno;
            break;
        }
        path_ = path;
        // An empty list: the head of a one-entry list, then its tail.
        const QByteArray head = empty.head.left(empty.head.lastIndexOf("<array>") + 7) + "\n";
        const QByteArray tail = "</array>\n</plist>\n";
        // The first entry goes here, over the closing tags.
        tailOffset_ = head.size();
        if (!writeTail(0, head + tail, error))
            return false;
        fileops::syncFolder(trash);
        return true;
    }
    if (error)
        *error = QStringLiteral("The restore file cannot be made in %1: %2")
                     .arg(displayFileName(trash), QString::fromLocal8Bit(strerror(errno)));
    return false;
}

// Writes bytes at offset and makes them the end of the file. With a 200-byte head the empty file
// has 218 bytes; a 300-byte entry written at 200 makes it 518, and a 280-byte one put in its place
// ends at 498, so the 20 bytes left over are cut off.
bool RestoreRecordWriter::writeTail(qint64 offset, const QByteArray& bytes, QString* error)
{
    qint64 done = 0;
    while (done < bytes.size()) {
        const ssize_t w = ::pwrite(fd_, bytes.constData() + done, size_t(bytes.size() - done), off_t(offset + done));
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0) {
            lastErrno_ = w < 0 ? errno : ENOSPC;
            if (error)
                *error = QStringLiteral("The restore file %1 cannot be written: %2")
                             .arg(displayFileName(path_), QString::fromLocal8Bit(strerror(errno)));
            return false;
        }
        done += w;
    }
    // The file only shrinks when a shorter entry replaced the last one.
    const qint64 end = offset + bytes.size();
    if (end < fileSize_ && ::ftruncate(fd_, off_t(end)) != 0) {
        lastErrno_ = errno;
        return false;
    }
    fileSize_ = end;
    return true;
}

// Puts the entry over the closing tags and writes those again behind it, so the file is a complete
// list after each successful call. A file that ends inside the entry has lost its closing tags,
// which is the case read() mends.
bool RestoreRecordWriter::append(const RestoreRecordEntry& entry, QString* error)
{
    if (fd_ < 0)
        return false;
    // A second record for the same oldPath replaces the one before it. Just the last entry can be
    // overwritten in place, as nothing follows it but the closing tags.
    const bool replaces = !entries_.isEmpty() && entries_.last().oldPath == entry.oldPath;
    const qint64 at = replaces ? lastEntryOffset_ : tailOffset_;
    const restorefile::EntryText text = restorefile::entryText(restorefile::recordOf(entry));
    if (text.entry.isEmpty()) {
        if (error)
            *error = QStringLiteral("The entry of %1 cannot be written").arg(displayFileName(entry.oldPath));
        return false;
    }
    const QByteArray bytes = "\t" + text.entry + "\n";
    if (!writeTail(at, bytes + "</array>\n</plist>\n", error))
        return false;
    // The offsets and entries_ change after the write has succeeded, so a retry starts from the
    // same place.
    lastEntryOffset_ = at;
    tailOffset_ = at + bytes.size();
    if (replaces)
        entries_.last() = entry;
    else
        entries_ << entry;
    // On the disk at least every quarter of a second while entries come.
    if (!sinceSync_.isValid())
        sinceSync_.start();
    // The time is looked at when an entry arrives; the last ones of a burst wait for sync(),
    // finish() or the destructor.
    if (sinceSync_.elapsed() >= 250)
        return sync();
    return true;
}

bool RestoreRecordWriter::sync()
{
    sinceSync_.start();
    return fd_ < 0 || ::fdatasync(fd_) == 0;
}

bool RestoreRecordWriter::finish(const QList<RestoreRecordEntry>& keep, QString* error)
{
    // Closed before the file is rewritten or removed by its path; -1 keeps the destructor from
    // closing it twice.
    if (fd_ >= 0) {
        ::fdatasync(fd_);
        ::close(fd_);
        fd_ = -1;
    }
    // The lists are compared by length alone, so keep must be entries_ itself or a part of it.
    // With 3 written and 2 kept the file is rewritten, and with none kept it is removed, even if
    // no entry was ever written.
    if (keep.size() == entries_.size() && !keep.isEmpty())
        return true; // already as it should be
    return restorefile::rewrite(path_, keep, error);
}

} // namespace ferrow
