// What a job does to one item: the per-item loop with its status table, the
// trash, move and copy of one item, numbering on a name clash, the preserved
// folder structure, replacement by an alias file or a link, and deleting in
// place on a shared volume.
#include "actions/QBZTMoveToTrash.h"

#include "actions/ItemFileOperations.h"
#include "foundation/QBZTLogController.h"
#include "platform/AliasFile.h"
#include "platform/PathBytes.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

namespace ferrow {
namespace {

QString parentPath(const QString& path)
{
    const QString p = fileops::withoutTrailingSlash(path);
    const int slash = p.lastIndexOf(QLatin1Char('/'));
    return slash <= 0 ? QStringLiteral("/") : p.left(slash);
}

QString lastComponent(const QString& path)
{
    const QString p = fileops::withoutTrailingSlash(path);
    return p.mid(p.lastIndexOf(QLatin1Char('/')) + 1);
}

QString childPath(const QString& folder, const QString& name)
{
    const QString f = fileops::withoutTrailingSlash(folder);
    return f == QLatin1String("/") ? f + name : f + QLatin1Char('/') + name;
}

} // namespace

QString QBZTMoveToTrash::handledPath(const FoundItemPtr& item)
{
    // A folder's handled path ends in "/".
    QString p = item->path();
    if (!p.isEmpty() && item->isPlainFolder() && !p.endsWith(QLatin1Char('/')))
        p += QLatin1Char('/');
    return p;
}

FoundItemPtr QBZTMoveToTrash::masterForGroup(qint32 group)
{
    // Searched among all masters, whatever their order.
    for (const FoundItemPtr& m : mastersArray_)
        if (m->groupCount() == group)
            return m;
    return nullptr;
}

// ---- The per-item loop ------------------------------------------------------------------------------

FoundItemPtr QBZTMoveToTrash::replacingMaster(const FoundItemPtr& item, int whichJob)
{
    if (!isCreateAlias_ || whichJob == CopyJob)
        return nullptr;
    return masterForGroup(item->groupCount());
}

bool QBZTMoveToTrash::masterIsThere(const FoundItemPtr& master)
{
    const FileRef found = master->storedRef();
    const QString path = fileops::withoutTrailingSlash(storedPathOf(master));
    struct stat st {};
    if (path.isEmpty() || ::lstat(SystemPath(path).c_str(), &st) != 0)
        return false;
    return (found.device == 0 && found.inode == 0) || (st.st_dev == found.device && st.st_ino == found.inode);
}

void QBZTMoveToTrash::countMasterGone(const FoundItemPtr& item, const QString& handled)
{
    ++masterGoneCount_;
    prepareErrorLog(QStringLiteral("masterGone"), item, handled);
}

void QBZTMoveToTrash::recordOutcome(const QString& itemPath)
{
    QMutexLocker lock(&resultMutex_);
    outcomes_.insert(itemPath, QString());
}

void QBZTMoveToTrash::checkParentForEmpty(const QString& handled)
{
    QMutexLocker lock(&resultMutex_);
    foldersToCheckForEmpty_ << parentPath(handled);
}

void QBZTMoveToTrash::keepUndo(const UndoEntry& entry, int whichJob)
{
    if (whichJob != TrashJob) {
        undoCArray_.push_front(entry);
        ++validUndoItemsCount_;
    }
}

OSErr QBZTMoveToTrash::deleteSharedItem(const FoundItemPtr& item, const QString& handled, const FoundItemPtr& master)
{
    const OSErr status = deleteItem(item, handled, master);
    if (status == kNoErr) {
        managedItems_[item.get()] = handled;
        recordOutcome(fileops::withoutTrailingSlash(handled));
        ++alreadyManagedCount_;
        if (logCntrl_)
            logCntrl_->writeSuccessActionFromPath(handled, QString(), alreadyManagedCount_.load(), true);
        if (reportEmptyFolders_)
            checkParentForEmpty(handled);
    }
    // Deletion failures are counted by the deletion and the batch goes on;
    // a replacement that cannot be made ends it (deleteItem said why).
    return status == kUserCanceledErr || status == kReplacementFailed ? status : kNoErr;
}

OSErr QBZTMoveToTrash::putBackUnreplaced(const FoundItemPtr& item, const QString& handled, const UndoEntry& entry,
                                         int whichJob, OSErr replacement)
{
    const QString itemPath = fileops::withoutTrailingSlash(handled);
    const OSErr back = whichJob == TrashJob ? fileops::untrashItem(entry.newRef.path, itemPath)
                                            : fileops::moveItem(entry.newRef.path, itemPath);
    if (back != kNoErr)
        qWarning().noquote() << QStringLiteral("%1 cannot be put back from %2 (error %3)")
                                    .arg(displayFileName(itemPath), displayFileName(entry.newRef.path))
                                    .arg(back);
    managedItems_.erase(item.get());
    if (replacement == kMasterGoneErr) {
        // The master went while the item was away: it is back, and said.
        countMasterGone(item, handled);
        return kNoErr;
    }
    if (!handleStatus(replacement, item, handled)) {
        manageError(replacement, true, handled);
        return replacement;
    }
    return kNoErr;
}

OSErr QBZTMoveToTrash::recordMovedItem(const FoundItemPtr& item, const QString& handled, const FoundItemPtr& master,
                                       int whichJob, const UndoEntry& entry)
{
    if (originalLeft_ != kNoErr) {
        // Copied whole to its new place, but part of the original could not
        // be removed: both stay, the copy with its record and undo, and the
        // item stays listed at its place.
        ++partlyMovedCount_;
        prepareErrorLog(QStringLiteral("partlyMoved"), item, handled);
        ++alreadyManagedCount_;
        keepUndo(entry, whichJob);
        return kNoErr;
    }
    const QString itemPath = fileops::withoutTrailingSlash(handled);
    if (whichJob != CopyJob)
        managedItems_[item.get()] = handled;
    UndoEntry kept = entry;
    if (master) {
        const OSErr replacement = createReplacement(itemPath, master, &kept.replacement);
        if (replacement != kNoErr)
            return putBackUnreplaced(item, handled, entry, whichJob, replacement);
        if (ItemIdentity facts; readItemIdentity(itemPath, facts) && S_ISLNK(facts.kind))
            kept.replacementFacts = facts;
        if (whichJob == TrashJob)
            recordReplacementInRestoreFile(handled, kept.replacement);
    }
    ++alreadyManagedCount_;
    recordOutcome(itemPath);
    keepUndo(kept, whichJob);
    if (logCntrl_)
        logCntrl_->writeSuccessActionFromPath(handled, whichJob == TrashJob ? QString() : entry.newRef.path,
                                              alreadyManagedCount_.load(), false);
    if (reportEmptyFolders_)
        checkParentForEmpty(handled);
    return kNoErr;
}

OSErr QBZTMoveToTrash::moveItemsLoop(const FoundItemList& items, bool sharedOption, int whichJob,
                                     const QString& destination)
{
    OSErr status = kNoErr;
    for (const FoundItemPtr& item : items) {
        // While the item is in hand the window may look it up: that it
        // vanishes is this job's doing, not news for the user. It stays
        // marked only when the job really took it away.
        struct LeavingMark {
            const FoundItemPtr& item;
            const std::unordered_map<const QBZTFoundItem*, QString>& managed;
            ~LeavingMark() { item->setLeavingByJob(managed.count(item.get()) > 0); }
        } leaving{item, managedItems_};
        if (whichJob != CopyJob)
            item->setLeavingByJob(true);
        // Step 1.
        const QString handled = handledPath(item);
        const QString itemPath = fileops::withoutTrailingSlash(handled);
        // Step 2.
        if (wasStopped_.load())
            break;
        // The item is still the one found, and what the last-member rule
        // counted as kept is still there.
        if (!holdsBeforeActing(item))
            continue;
        // Step 3: the master of the item's group, when replaced. One that
        // is gone replaces nothing: the item stays where it is.
        const FoundItemPtr master = replacingMaster(item, whichJob);
        if (master && !masterIsThere(master)) {
            countMasterGone(item, handled);
            continue;
        }
        // Step 4: delete mode, for the items on a shared volume.
        if (whichJob == TrashJob && sharedOption && thereAreShared_.load() && !handled.isEmpty()
            && isSharedPath(itemPath)) {
            status = deleteSharedItem(item, handled, master);
            if (status != kNoErr)
                break;
            continue;
        }
        // Step 5.
        UndoEntry entry;
        if (item->ref().isNull() || handled.isEmpty()) {
            status = kFnfErr;
        } else {
            entry.oldPath = whichJob == CopyJob ? QString() : handled;
            entry.sourcePath = whichJob == CopyJob ? handled : QString();
            entry.wasCreatedAlias = isCreateAlias_ && master;
            status = moveItem(item, destination, whichJob, entry);
        }
        // Step 6: the item moved is recorded, or put back when its
        // replacement cannot be made.
        if (status == kNoErr) {
            status = recordMovedItem(item, handled, master, whichJob, entry);
            if (status != kNoErr)
                break;
            continue;
        }
        // Step 7: the status table.
        if (status == kUserCanceledErr)
            break;
        if (!handleStatus(status, item, handled)) {
            manageError(status, true, handled);
            break;
        }
        status = kNoErr;
    }
    return status;
}

bool QBZTMoveToTrash::handleStatus(OSErr status, const FoundItemPtr& item, const QString& path)
{
    // Counted failures leave the item in place; the loop goes on.
    switch (status) {
    case kNoErr:
    case kDupFNErr: // counted by the operation
        return true;
    case kAccessDeniedErr:
    case -54:
        ++noPermissionsCount_;
        prepareErrorLog(QStringLiteral("noPermissions"), item, path);
        return true;
    case kBdNamErr:
        ++badFileNameCount_;
        prepareErrorLog(QStringLiteral("badFileName"), item, path);
        return true;
    case kWPrErr:
        ++diskLockedCount_;
        prepareErrorLog(QStringLiteral("diskLocked"), item, path);
        return true;
    case fileops::kFLckdErr:
        countLocked(item);
        return true;
    case kFBsyErr:
        ++itemBusyCount_;
        prepareErrorLog(QStringLiteral("itemBusy"), item, path);
        return true;
    case fileops::kBadMovErr:
        ++intoItselfCount_;
        prepareErrorLog(QStringLiteral("intoItself"), item, path);
        return true;
    case fileops::kChangedSinceErr:
        ++changedCount_;
        prepareErrorLog(QStringLiteral("changedSince"), item, path);
        return true;
    case fileops::kHoldsMountErr:
        ++holdsMountCount_;
        prepareErrorLog(QStringLiteral("holdsMount"), item, path);
        return true;
    default:
        return false; // ends the batch
    }
}

// ---- One trash, move or copy ----------------------------------------------------------------------

OSErr QBZTMoveToTrash::moveItem(const FoundItemPtr& item, const QString& destination, int whichJob, UndoEntry& entry)
{
    const QString source = fileops::withoutTrailingSlash(item->path());
    QString newPath;
    OSErr err = kNoErr;
    originalLeft_ = kNoErr;
    if (whichJob == TrashJob) {
        // Step 1: the Trash of the item's volume; .trashinfo first.
        QString trash, topdir;
        const QString folder = parentPath(source);
        const auto known = trashOfFolder_.constFind(folder);
        if (known != trashOfFolder_.constEnd()) {
            trash = known->first;
            topdir = known->second;
        } else {
            err = fileops::trashFolderFor(source, trash, topdir, &jobMounts_);
            if (err != kNoErr) {
                qWarning().noquote() << QStringLiteral("trashFSRefForItemRef error: %1").arg(err);
                return err;
            }
            trashOfFolder_.insert(folder, {trash, topdir});
        }
        const QString oldPath = entry.oldPath;
        const bool alias = entry.wasCreatedAlias;
        err = fileops::trashItemInto(
            source, trash, topdir, newPath,
            [&](const QString& target, const struct stat& st, const QByteArray& info) {
                return recordTrashedItem(trash, oldPath, alias, target, st, info);
            },
            &wasStopped_, &originalLeft_);
    } else {
        // Step 2.
        // Never into itself, by whatever path (a bind mount hides it).
        if (fileops::isSameOrInside(destination, source))
            return fileops::kBadMovErr;
        QString folder = destination;
        if (createRootFolders_ == 1)
            folder = createDestinationRoot(destination, source);
        const QString target = childPath(folder, lastComponent(source));
        err = whichJob == CopyJob ? fileops::copyItemExclusive(source, target, &wasStopped_)
                                  : fileops::moveItem(source, target, &wasStopped_, &originalLeft_);
        if (err == kNoErr) {
            newPath = target;
        } else if (err == kDupFNErr) {
            // Step 4: the name exists at the destination.
            if (renameMoveOption_ == 0) {
                ++alreadyExistCount_;
                prepareErrorLog(QStringLiteral("alreadyExist"), item);
                return kDupFNErr;
            }
            err = renameByNumbering(source, folder, whichJob, newPath);
        }
    }
    // Step 3: a copy is known by its stamp, so that undo removes it only
    // while it is still what was copied.
    if (err == kNoErr) {
        // Undo knows it by all its facts: a new file that got its inode
        // number after it was deleted there is another file.
        if (whichJob != TrashJob && readItemIdentity(newPath, entry.newFacts))
            entry.newRef = FileRef{QDir::cleanPath(newPath), entry.newFacts.device, entry.newFacts.inode};
        else
            entry.newRef = FileRef::fromPath(newPath);
        if (whichJob == CopyJob)
            entry.copyStamp = fileops::itemStamp(newPath);
    }
    return err;
}

OSErr QBZTMoveToTrash::renameByNumbering(const QString& source, const QString& folder, int whichJob, QString& newPath)
{
    // Straight to the first free numbered name: the rename (or the
    // exclusive create of a copy) is the check, so nothing is overwritten.
    const QString name = lastComponent(source);
    for (int n = 1; n <= fileops::kMaxNumberedNames; ++n) {
        const QString candidate = childPath(folder, fileops::numberedName(name, n));
        const OSErr err = whichJob == CopyJob ? fileops::copyItemExclusive(source, candidate, &wasStopped_)
                                              : fileops::moveItem(source, candidate, &wasStopped_, &originalLeft_);
        if (err == kDupFNErr)
            continue;
        if (err == kNoErr)
            newPath = candidate;
        return err;
    }
    return kDupFNErr;
}

QString QBZTMoveToTrash::createDestinationRoot(const QString& destination, const QString& source)
{
    // The source's folders after "/" on the startup volume; on another
    // volume from the volume's name on.
    const QList<MountEntry>& table = jobMounts_;
    const QString parent = parentPath(source);
    QString real = QFileInfo(parent).canonicalFilePath();
    if (real.isEmpty())
        real = parent;
    QStringList components;
    const int idx = mountIndexForPath(table, real);
    if (idx >= 0 && table.at(idx).mountPoint != QLatin1String("/")) {
        const MountEntry& m = table.at(idx);
        components << volumeNameForMount(m);
        components << real.mid(m.mountPoint.size()).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    } else {
        components = real.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    }
    QString folder = fileops::withoutTrailingSlash(destination);
    for (const QString& c : std::as_const(components)) {
        folder = childPath(folder, c);
        struct stat st {};
        if (::lstat(SystemPath(folder).c_str(), &st) == 0) {
            if (S_ISDIR(st.st_mode))
                continue; // made by an earlier item, or there already
            return destination; // never through a link or into a file
        }
        if (::mkdir(SystemPath(folder).c_str(), 0777) != 0) {
            QMetaObject::invokeMethod(this, [this] { emit beepRequested(); }, Qt::QueuedConnection);
            return destination;
        }
        UndoEntry made;
        made.newRef = FileRef::fromPath(folder);
        made.created = true;
        undoCArray_.push_front(made);
        ++validUndoCreatedFoldersCount_;
    }
    return folder;
}

// ---- Replacement ------------------------------------------------------------------------------------

OSErr QBZTMoveToTrash::createReplacement(const QString& path, const FoundItemPtr& master, FileRef* made)
{
    const QString target = fileops::withoutTrailingSlash(storedPathOf(master));
    const FileRef found = master->storedRef();
    const bool knownIdentity = found.device != 0 || found.inode != 0;
    struct stat mst {};
    if (target.isEmpty() || ::lstat(SystemPath(target).c_str(), &mst) != 0
        || (knownIdentity && (mst.st_dev != found.device || mst.st_ino != found.inode)))
        return kMasterGoneErr;
    if (aliasTypeToCreate_ == 0 && S_ISREG(mst.st_mode)) {
        // One file under two names: every program opens it, and it follows
        // its master wherever that is renamed or moved on the volume.
        const bool masterUnchanged = master->isUnchangedSinceFound();
        if (::link(SystemPath(target).c_str(), SystemPath(path).c_str()) == 0) {
            struct stat lst {};
            if (::lstat(SystemPath(path).c_str(), &lst) == 0 && lst.st_dev == mst.st_dev && lst.st_ino == mst.st_ino
                && (!knownIdentity || lst.st_ino == found.inode)) {
                if (made)
                    *made = FileRef{path, std::uint64_t(lst.st_dev), std::uint64_t(lst.st_ino)};
                // The new name moved the master's change time: the job did
                // it, so the master is still the one found (and still counts
                // as the kept copy for the group's next items).
                master->renewFoundFacts(masterUnchanged);
                return kNoErr;
            }
            // The master was exchanged between the look and the link: the
            // name made goes again.
            if (::lstat(SystemPath(path).c_str(), &lst) == 0 && S_ISREG(lst.st_mode) && lst.st_nlink > 1)
                ::unlink(SystemPath(path).c_str());
            return kMasterGoneErr;
        }
        const int e = errno;
        // Another file system, or one that keeps one name a file: a
        // symbolic link instead.
        if (e != EXDEV && e != EPERM && e != EMLINK && e != EOPNOTSUPP && e != ENOSYS)
            return fileops::failureStatus(e, path);
    }
    if (::symlink(SystemPath(target).c_str(), SystemPath(path).c_str()) != 0)
        return fileops::failureStatus(errno, path);
    if (made)
        *made = FileRef::fromPath(path);
    return kNoErr;
}

// ---- Deleting in place ------------------------------------------------------------------------------

OSErr QBZTMoveToTrash::deleteItem(const FoundItemPtr& item, const QString& handledPath, const FoundItemPtr& master)
{
    if (item->ref().isNull())
        return kFnfErr; // not counted as done
    const QString path = fileops::withoutTrailingSlash(handledPath);
    // The replacement is made first under a hidden name, so that a failed
    // deletion leaves nothing behind and a made one needs only a rename.
    QString temporary;
    if (master) {
        for (int n = 0; n < 1000 && temporary.isEmpty(); ++n) {
            const QString candidate =
                childPath(parentPath(path), QStringLiteral(".ferrow-replacement-%1-%2").arg(::getpid()).arg(n));
            struct stat st {};
            if (::lstat(SystemPath(candidate).c_str(), &st) != 0)
                temporary = candidate;
        }
        const OSErr err = temporary.isEmpty() ? kDupFNErr : createReplacement(temporary, master);
        if (err == kMasterGoneErr) {
            countMasterGone(item, handledPath);
            return err; // not deleted; the batch goes on
        }
        if (err != kNoErr) {
            // Nothing deleted yet; the batch ends here.
            manageError(err, true);
            return kReplacementFailed;
        }
    }
    OSErr first = kNoErr;
    const OSErr err = fileops::removeTree(path, [&](OSErr e, const QString&) {
        if (first == kNoErr)
            first = e;
    }, &wasStopped_);
    if (err != kNoErr) {
        if (!temporary.isEmpty())
            ::unlink(SystemPath(temporary).c_str());
        if (err == kUserCanceledErr)
            return err;
        // The item is counted once, under its first failure.
        const OSErr reason = first != kNoErr ? first : err;
        if (!handleStatus(reason, item, handledPath))
            qWarning().noquote() << QStringLiteral("%1 could not be deleted (error %2)")
                                        .arg(displayFileName(path))
                                        .arg(reason);
        return reason;
    }
    if (!temporary.isEmpty()) {
        const OSErr moved = fileops::renameNoReplace(temporary, path);
        if (moved != kNoErr) {
            ::unlink(SystemPath(temporary).c_str());
            manageError(moved, true);
            managedItems_[item.get()] = handledPath;
            recordOutcome(path);
            ++alreadyManagedCount_;
            return kReplacementFailed;
        }
    }
    return kNoErr;
}

} // namespace ferrow
