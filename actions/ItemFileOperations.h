#pragma once
// The file operations of the move engine, one item at a time, that never
// overwrite and never lose an item:
//  - moves and renames are renameat2(RENAME_NOREPLACE) (link + unlink where
//    the file system lacks it): the rename is the existence check;
//  - copies create every entry with O_EXCL / mkdir / symlink, so an existing
//    item is never written into;
//  - a move between two mounts of one file system (EXDEV) first checks that
//    the whole original can be removed, copies under a temporary name beside
//    the destination (extended attributes, hard links and holes inside the
//    tree kept), verifies (tree, sizes, bytes, link targets), flushes,
//    renames the copy into place, then removes the original; any failure
//    before the rename removes the partial copy, and a copy left by a killed
//    process is recognisable by its name and removed by the next job;
//  - the original is read, verified and removed through descriptors from
//    its folder's descriptor, held from the check to the removal: a folder
//    renamed or replaced meanwhile changes nothing of what is acted on. Each
//    entry's identity (EntryIdentity) is recorded as it is copied, and the
//    removal takes an entry only while it is still that entry: whatever is
//    new or changed since stays where it is (reported as changed);
//  - walks never follow symbolic links nor cross into another mount; a
//    folder holding another volume's mount point is never moved whole;
//  - the Trash is the freedesktop.org Trash: info/<name>.trashinfo first
//    (O_EXCL), then the rename into files/<name>.
// Every call on a path goes through SystemPath, so any name and length work.
#include "platform/MountTable.h"
#include "platform/OSStatus.h"

#include <QList>
#include <QString>

#include <atomic>
#include <functional>

#include <sys/stat.h>

namespace ferrow::fileops {

// The item's immutable or append-only flag made a change impossible.
using ferrow::kFLckdErr;
// The item (or an entry of it) changed, or another item took its place,
// while the job copied, verified or removed it: what changed stays.
inline constexpr OSErr kChangedSinceErr = -1499;
// A folder that holds the mount point of another volume: never moved or
// trashed as a whole (emptying the Trash would delete that volume's files).
inline constexpr OSErr kHoldsMountErr = -1498;
// Numbered names tried before giving up with kDupFNErr.
inline constexpr int kMaxNumberedNames = 10000;

// The status of a failed call on path: EPERM on a locked item (or on an item
// of a locked folder) is kFLckdErr, everything else statusFromErrno().
OSErr failureStatus(int err, const QString& path);

// The path without a final "/" (a folder's handled path ends in one).
QString withoutTrailingSlash(const QString& path);
// "name" numbered n: base, two blanks, n, then "." and the extension when the
// name has one ("Report.pdf" 2 -> "Report  2.pdf", "Photos" 1 -> "Photos  1").
QString numberedName(const QString& name, int n);

// Renames from -> to, never replacing an existing item. EEXIST answers
// kDupFNErr, EXDEV kDiffVolErr.
OSErr renameNoReplace(const QString& from, const QString& to);

// Copies the item (a tree for a folder) to `to`, which must not exist: under
// a temporary name in the same folder, verified and flushed, then renamed
// into place. A symbolic link is copied as a link; a nested mount answers
// kFBsyErr. On any failure nothing of the copy is left. stop (optional) ends
// it early with kUserCanceledErr.
OSErr copyItemExclusive(const QString& from, const QString& to, const std::atomic<bool>* stop = nullptr);

// Copies in progress lie under names of this form ("<prefix><pid>-<n>").
inline constexpr char kPartialCopyPrefix[] = ".ferrow-partial-";
QString partialCopyName();
bool isPartialCopyName(const QString& name);
// Removes the partial copies in folder whose process has ended; answers how
// many went.
int removeStalePartialCopies(const QString& folder);
// Copies from into folder under a partial copy's name (temporary receives
// it), verifies and flushes it. On failure nothing is left.
OSErr copyToTemporary(const QString& from, const QString& folder, QString& temporary,
                      const std::atomic<bool>* stop = nullptr);
// Renames a finished copy to `to` (never replacing) and flushes the folder.
OSErr placeCopy(const QString& temporary, const QString& to);
// fsync of a folder (its entries made durable).
void syncFolder(const QString& folder);
// Whether the whole item can be removed by this user: no locked entry, and
// write and search permission on every folder of it. kNoErr, or the status
// of the first obstacle.
OSErr checkTreeRemovable(const QString& path);
// Whether `to` is an exact copy of `from`: same kinds, sizes, bytes and link
// targets, the same entries in every folder. kNoErr, or kIoErr on a mismatch.
OSErr verifyCopy(const QString& from, const QString& to);
// What identifies one entry as it is now: device, inode, file type, size,
// modification and change time (ns). A program can set the modification
// time back, not the change time: an entry rewritten in place with its time
// kept is not the same entry any more.
struct EntryIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    mode_t type = 0;
    off_t size = 0;
    struct timespec modified {};
    struct timespec changed {};
};
EntryIdentity identityOf(const struct stat& st);
bool sameIdentity(const EntryIdentity& id, const struct stat& st);

// What identifies an item as it is now: the identity of the item and, for a
// folder, of every entry inside, by name. Two equal stamps: nothing was
// changed, added or replaced. Empty when the item cannot be read.
QByteArray itemStamp(const QString& path);
// Removes the item at path as its stamp recorded it, through descriptors
// from its folder: an entry goes only while its identity is the recorded
// one, a folder only when all it holds went. Whatever is new or changed is
// left and heard by onLeft (kChangedSinceErr, or the status of a failure).
// kNoErr when all of it went, else the first status heard.
OSErr removeAsStamped(const QString& path, const QByteArray& stamp,
                      const std::function<void(OSErr, const QString&)>& onLeft = {});
// fsync of every file and folder of the tree.
OSErr syncTree(const QString& path);

// Removes the item (a whole tree for a folder) without following links or
// leaving its mount. Entries that cannot be removed stay; the others go.
// Answers kNoErr when nothing is left, else the status of the first failure.
// onFailure (optional) hears each failure (status, path).
OSErr removeTree(const QString& path, const std::function<void(OSErr, const QString&)>& onFailure = {},
                 const std::atomic<bool>* stop = nullptr);

// Whether the folder holding path can be changed: kWPrErr on a read-only
// mount, kAccessDeniedErr without write permission, kFLckdErr when the item
// or the folder is locked.
OSErr checkRemovable(const QString& path);

// Called with the copy's path after each copy of moveByCopying, before the
// copy is verified; tests spoil a copy through it. Empty unless set.
void setCopyMadeHook(std::function<void(const QString& copy)> hook);
// Called with the path of each entry of a removal that follows a copy (or
// of an undo's removal of a copy), right before the entry is checked: the
// first call comes after the copy was verified and placed. Tests hold the
// job there. Empty unless set.
void setRemovalWalkHook(std::function<void(const QString& path)> hook);
// Whether another volume is mounted on the folder or anywhere inside it
// (by device and inode, so also through another mount of its file system).
bool holdsMountPoint(const QString& folder);
// Moves across mounts of one file system or across file systems: check the
// original can go, copy, verify, flush, rename into place, remove the
// original. A failure before the removal leaves the original as it was and
// no copy. The removal takes only what was copied and verified; when part
// of the original stays (changed since, or it cannot be removed) and
// originalLeft is given, the first status goes there and the answer is
// kNoErr (the copy is in place); without originalLeft it is answered.
OSErr moveByCopying(const QString& from, const QString& to, const std::atomic<bool>* stop = nullptr,
                    OSErr* originalLeft = nullptr);
// renameNoReplace, or moveByCopying when the rename answers kDiffVolErr. A
// folder holding a mount point answers kHoldsMountErr.
OSErr moveItem(const QString& from, const QString& to, const std::atomic<bool>* stop = nullptr,
               OSErr* originalLeft = nullptr);

// Hears, before an item enters files/ of a Trash, its path there, its status
// (the copy's, when it is copied in) and its .trashinfo text. A status other
// than kNoErr stops the item (it stays where it is).
using TrashRecorder = std::function<OSErr(const QString& newPath, const struct stat& st, const QByteArray& trashInfo)>;

// A folder cannot go into itself or into a folder inside it.
inline constexpr OSErr kBadMovErr = -122;
// Whether folder is the item or lies inside it, by device and inode of
// folder and each folder above it (so also through another mount of the
// same file system).
bool isSameOrInside(const QString& folder, const QString& item);

// Puts the item at itemPath (no final "/") into its Trash. trashFolder: the
// Trash (its files/ and info/ exist). topdir: empty for the home Trash (the
// .trashinfo Path is absolute), else the mount point the Path is relative
// to. files/ and info/ are opened without following links (kAccessDeniedErr
// when one is a link); the home Trash itself may be a link (docs). newPath receives the item's path in files/. The name is numbered until
// it is free in both files/ and info/. Nothing enters files/ without its
// .trashinfo, and nothing is left there when the item does not enter. An
// item copied in whose original cannot be removed whole stays in the Trash
// with its .trashinfo (see moveByCopying for originalLeft). A folder holding
// a mount point answers kHoldsMountErr.
OSErr trashItemInto(const QString& itemPath, const QString& trashFolder, const QString& topdir, QString& newPath,
                    const TrashRecorder& record = {}, const std::atomic<bool>* stop = nullptr,
                    OSErr* originalLeft = nullptr);
// The Trash for itemPath (made when missing) and the topdir its .trashinfo
// Path is relative to (empty for the home Trash).
OSErr trashFolderFor(const QString& itemPath, QString& trashFolder, QString& topdir,
                     const QList<MountEntry>* table = nullptr);
// Takes an item back out of the Trash: renames newPath back to oldPath (no
// replace) and removes its .trashinfo.
OSErr untrashItem(const QString& newPath, const QString& oldPath);

// The .trashinfo text of an item deleted now.
QByteArray trashInfoText(const QString& itemPath, const QString& topdir);

} // namespace ferrow::fileops
