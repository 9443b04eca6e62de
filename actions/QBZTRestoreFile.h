#pragma once
// Restore records of trash jobs, as they are read back.
//
// A trash job leaves one restore file in the root of each Trash that
// received items (beside its files/ and info/), named ".Ferrow_<seconds since
// 2001-01-01 UTC>": an XML property list, an array of
// {"newPath", "oldPath", "wasCreatedAlias"} with "newPathBytes" /
// "oldPathBytes" (data) for names that are not UTF-8.
//
// Everything in a Trash can be written by other programs, so a restore file
// is outside input and is checked before anything is moved:
//  - its name matches ^\.Ferrow_[0-9]+(\.[0-9]+)?$ and it lies in the root of
//    a Trash; it is a regular file (not a link) owned by the user;
//  - it is an array of dictionaries with string "newPath" and "oldPath" and a
//    Boolean "wasCreatedAlias" (byte forms, when present, are data);
//  - every "newPath" is a direct entry of that Trash's files/ folder, and
//    every "oldPath" is absolute and clean (no empty, "." or ".." component).
// A file that fails any check is not acted on at all.
//
// A job writes its restore file as it goes: each entry is added before its
// item enters the Trash, so a job that is killed leaves a file listing every
// item it trashed (and perhaps one that never entered, whose path is then
// free or holds another item: the restore checks which). The file is kept a
// complete property list after every entry; a file cut short by a crash in
// the middle of an entry is read up to its last whole entry. Entries written
// since the program's change to checked records also hold "inode" and "size"
// of the item in the Trash and "trashInfoPath" and "deletionDate" of its
// .trashinfo, which the restore compares before it moves anything.
#include "platform/MountTable.h"

#include <QElapsedTimer>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

namespace ferrow {

struct RestoreRecordEntry {
    QString newPath;   // the item in <trash>/files/
    QString oldPath;   // where it came from ("/" at the end for a folder)
    bool wasCreatedAlias = false;
    // What identifies the item the job trashed (absent in older records).
    bool checked = false;
    qint64 inode = 0;
    qint64 size = 0;
    QByteArray trashInfoPath; // the Path= value of its .trashinfo
    QByteArray deletionDate;  // the DeletionDate= value
    // The replacement made at oldPath (a link), when the job made one and
    // knew it: only that one is taken away before the item comes back.
    qint64 replacementDevice = 0;
    qint64 replacementInode = 0;
};

// A restore file written entry by entry while a trash job runs.
class RestoreRecordWriter {
public:
    RestoreRecordWriter() = default;
    RestoreRecordWriter(const RestoreRecordWriter&) = delete;
    RestoreRecordWriter& operator=(const RestoreRecordWriter&) = delete;
    ~RestoreRecordWriter();
    // Creates a new restore file in the root of trash, named for seconds
    // (numbered on by a thousandth while the name is taken).
    bool open(const QString& trash, double seconds, QString* error);
    // Adds an entry and makes it durable: written to the file at once (a
    // killed job loses nothing), to the disk at least every quarter second. An entry for the same former place as the
    // last one replaces it (the item's second attempt).
    bool append(const RestoreRecordEntry& entry, QString* error);
    // Flushes to the disk.
    bool sync();
    // Ends the file: rewritten atomically with the entries kept, removed when
    // none is kept.
    bool finish(const QList<RestoreRecordEntry>& keep, QString* error);
    const QString& path() const { return path_; }
    const QList<RestoreRecordEntry>& entries() const { return entries_; }
    // The errno of the last failure.
    int lastErrno() const { return lastErrno_; }

private:
    bool writeTail(qint64 offset, const QByteArray& bytes, QString* error);
    int fd_ = -1;
    QString path_;
    qint64 lastEntryOffset_ = -1; // where the last entry begins
    qint64 tailOffset_ = 0;       // where the closing tags begin
    qint64 fileSize_ = 0;
    QElapsedTimer sinceSync_;
    int lastErrno_ = 0;
    QList<RestoreRecordEntry> entries_;
};

struct RestoreFileInfo {
    QString path;      // <trash>/.Ferrow_<seconds>
    QString trash;     // the Trash folder it lies in
    double seconds = 0; // since 2001-01-01 UTC, from its name
};

namespace restorefile {

// Whether name is a restore file's name.
bool isRestoreFileName(const QString& name);
// The seconds since 2001-01-01 UTC of a restore file's name (0 when it is none).
double secondsOfName(const QString& name);

// The Trash folders of this user that exist: the home Trash first, then the
// per-user Trash at the top of each mounted file system ($topdir/.Trash/$uid,
// $topdir/.Trash-$uid), each a real folder owned by the user. table: the
// mount table (read now when null).
QStringList trashFolders(const QList<MountEntry>* table = nullptr);

// The restore files in the roots of those Trash folders: regular files owned
// by the user whose name is a restore file's name, in the order of the Trash
// folders and, within one, by name.
QList<RestoreFileInfo> restoreFiles(const QList<MountEntry>* table = nullptr);
// Whether any exists.
bool thereAreRestoreFiles(const QList<MountEntry>* table = nullptr);

// Reads and checks the restore file at path, which lies in the root of
// trash. False with a message naming the file on any failure, and entries
// then empty.
bool read(const QString& path, const QString& trash, QList<RestoreRecordEntry>& entries, QString* error);
// The number of entries, or -1 when the file is not valid.
int entryCount(const QString& path, const QString& trash);

// The record of an entry, as the writer keeps it.
QVariantMap recordOf(const RestoreRecordEntry& entry);
// Rewrites the file atomically with these entries; removes it when there are
// none. False with a message on failure (the file is then as it was).
bool rewrite(const QString& path, const QList<RestoreRecordEntry>& entries, QString* error);

// The Path= and DeletionDate= values of a .trashinfo text (empty when
// missing).
QByteArray trashInfoValue(const QByteArray& text, const char* key);
// Whether the item at entry.newPath is the one the entry recorded: same
// inode and size (a file's), and its .trashinfo still has the recorded Path
// and DeletionDate. Unchecked entries (older records) answer true when the
// item exists.
bool isRecordedItem(const RestoreRecordEntry& entry);

// Whether an absolute path is clean: starts with "/", no empty (except a final
// "/"), "." or ".." component, no NUL.
bool isCleanAbsolutePath(const QString& path);

} // namespace restorefile
} // namespace ferrow
