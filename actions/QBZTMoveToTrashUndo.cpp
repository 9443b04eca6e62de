// Undo of a job and restoring the items of a restore file.
//
// Every move back is a rename that never replaces (renameat2 with
// RENAME_NOREPLACE): an item whose former name is taken stays where it is, or
// gives its content to the folder of that name. A returning folder counts as
// restored only when it was emptied; whatever cannot come back is reported
// by category at the end.
#include "actions/ItemFileOperations.h"
#include "actions/WorkerThread.h"
#include "actions/QBZTMoveToTrash.h"
#include "actions/QBZTRestoreFile.h"

#include "foundation/GlobalState.h"
#include "foundation/JobThreads.h"
#include "foundation/MainThreadGate.h"
#include "foundation/QBZTApplescript.h"
#include "foundation/QBZTLogController.h"
#include "foundation/QBZTPreferences.h"
#include "platform/AliasFile.h"
#include "platform/Identifiers.h"
#include "platform/NotificationCenter.h"
#include "platform/PathBytes.h"
#include "platform/StringTable.h"
#include "platform/TrashLocation.h"

#include <QDebug>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

namespace ferrow {
namespace {

QString L(const char* key)
{
    return StringTable::localized(QString::fromLatin1(key));
}

QString parentOf(const QString& path)
{
    const int cut = path.lastIndexOf(QLatin1Char('/'));
    return cut <= 0 ? QStringLiteral("/") : path.left(cut);
}

QString lastComponent(const QString& path)
{
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

QString childOf(const QString& folder, const QString& name)
{
    return folder == QLatin1String("/") ? QLatin1Char('/') + name : folder + QLatin1Char('/') + name;
}

bool lstatOf(const QString& path, struct stat& st)
{
    return ::lstat(SystemPath(path).c_str(), &st) == 0;
}

bool isRealFolder(const QString& path)
{
    struct stat st {};
    return lstatOf(path, st) && S_ISDIR(st.st_mode);
}

// The item of a record is still the one the job left there, as it left it:
// the same device, inode, type, size and times (a folder the job made, by
// device and inode: the items moved into it changed its times).
bool stillThere(const UndoEntry& entry)
{
    const FileRef& ref = entry.newRef;
    struct stat st {};
    if (ref.path.isEmpty() || !lstatOf(ref.path, st))
        return false;
    if (!entry.created && entry.newFacts.known())
        return entry.newFacts.unchangedAs(ItemIdentity::ofStat(st));
    return ref.inode == 0 || (st.st_dev == ref.device && st.st_ino == ref.inode);
}

// An item that left files/ of its Trash loses its .trashinfo.
void removeTrashInfo(const QString& trashedPath)
{
    const QString files = parentOf(trashedPath);
    if (lastComponent(files) != QLatin1String("files"))
        return;
    const QString info = parentOf(files) + QStringLiteral("/info/") + lastComponent(trashedPath) + QStringLiteral(".trashinfo");
    ::unlink(SystemPath(info).c_str());
}

} // namespace

// ---- Starting ----------------------------------------------------------------------------------------

void QBZTMoveToTrash::undoMove()
{
    const std::shared_ptr<UndoRecord> record = undoRecord();
    if (!record || pTimer_ || worker_ || gate_->isClosed())
        return;
    // The window's slot is emptied: there is no redo.
    cleanupUndoMemory();
    emit undoRegistered(QString());
    startUndo(record);
}

void QBZTMoveToTrash::startUndo(const std::shared_ptr<UndoRecord>& record)
{
    releaseDArray();
    foldersToCheckForEmptyArray();
    wasStopped_ = false;
    panelAlreadyShown_ = false;
    panelMode_ = 0;
    removedAlreadySent_ = false;
    reportEmptyFolders_ = false;
    startTime_.start();
    logCntrl_.reset();
    lockedCount_ = 0;
    notFoundCount_ = 0;
    noPermissionsCount_ = 0;
    itemBusyCount_ = 0;
    alreadyExistCount_ = 0;
    diskLockedCount_ = 0;
    badFileNameCount_ = 0;
    notTrashedSecurityCount_ = 0;
    partlyMovedCount_ = 0;
    masterGoneCount_ = 0;
    changedCount_ = 0;
    diskFullCount_ = 0;
    holdsMountCount_ = 0;
    alreadyManagedCount_ = 0;
    alreadyCheckedCount_ = 0;
    totToManage_ = 0;
    totToCheck_ = 0;
    restoredCount_ = 0;
    timerInfo_ = {{QStringLiteral("isRestoring"), true}};
    intitializeProgressPanelWithDict(timerInfo_);
    isDeleting_ = true;
    worker_ = new WorkerThread(MainThreadGate::bound(gate_, [this, record] { doUndoMove(record); }));
    worker_->setObjectName(QStringLiteral("QBZTMoveToTrash undo"));
    RegisterJobThread(worker_, gate_);
    worker_->start();
    pTimer_ = new QTimer(this);
    pTimer_->setInterval(200);
    connect(pTimer_, &QTimer::timeout, this, &QBZTMoveToTrash::updateProgressStatus);
    pTimer_->start();
}

// ---- The worker -----------------------------------------------------------------------------------------

void QBZTMoveToTrash::doUndoMove(const std::shared_ptr<UndoRecord>& record)
{
    restoredCount_ = 0;
    {
        QMutexLocker lock(&undoMutex_);
        restoredPaths_.clear();
    }
    std::deque<UndoEntry> entries = record->entries;
    if (!entries.empty())
        undoMovedFiles(entries);
    if (record->aperture)
        undoMarkApertureItems(*record->aperture);
    collectRestoredItems(*record);
    isDeleting_ = false;
}

void QBZTMoveToTrash::collectRestoredItems(const UndoRecord& record)
{
    // The found items whose file went back to the path it was moved from.
    QStringList fromTrash;
    {
        QMutexLocker lock(&undoMutex_);
        FoundItemList back;
        for (const FoundItemPtr& item : record.items)
            if (item && restoredPaths_.contains(storedPathOf(item)))
                back.push_back(item);
        // Put back from a restore file: the result windows that trashed
        // them take them back.
        if (isFromFile_)
            fromTrash = QStringList(restoredPaths_.begin(), restoredPaths_.end());
        restoredPaths_.clear();
        restoredItems_ = std::move(back);
    }
    if (!fromTrash.isEmpty())
        NotificationCenter::distributed().post(QStringLiteral("itemsDidRestoreFromTrash"), ids::kApplication,
                                               {{QStringLiteral("paths"), fromTrash}});
}

void QBZTMoveToTrash::undoMovedFiles(std::deque<UndoEntry>& entries)
{
    // Step 2: the log (the undo goes on without one).
    const QBZTPreferences* prefs = GetGlobalPrefs();
    const QVariant writeLog = prefs ? prefs->objectForKey(QStringLiteral("Write Log")) : QVariant();
    if (!writeLog.isValid() || writeLog.toBool()) {
        logCntrl_ = std::make_unique<QBZTLogController>(QBZTLogController::Restore);
        if (!logCntrl_->openLogFiles()) {
            qWarning().noquote() << QStringLiteral("The action log cannot be opened: %1").arg(logCntrl_->lastError());
            logCntrl_.reset();
        }
    }
    // Step 3.
    totToCheck_ = int(entries.size());
    totToManage_ = totToManage_.load() + int(entries.size());
    QStringList createdFolders;
    // Step 4: the last operation first.
    for (const UndoEntry& entry : entries) {
        if (stillThere(entry)) {
            if (!entry.oldPath.isEmpty())
                undoReturnItem(entry);
            else if (entry.created)
                createdFolders << entry.newRef.path;
            else
                undoDeleteItem(entry);
        } else if (!entry.created) {
            // Deleted, or replaced by another item, since the job: said.
            struct stat st {};
            if (lstatOf(entry.newRef.path, st)) {
                ++changedCount_;
                if (logCntrl_)
                    logCntrl_->retainError(QStringLiteral("changedSince"), entry.newRef.path);
            } else {
                countUndoFailure(kFnfErr, entry.newRef.path);
            }
        }
        ++alreadyCheckedCount_;
        ++alreadyManagedCount_;
    }
    entries.clear();
    // Step 5: the made folders, deepest first, when nothing (hidden files
    // included) is inside.
    for (const QString& folder : std::as_const(createdFolders))
        ::rmdir(SystemPath(folder).c_str());
}

bool QBZTMoveToTrash::undoReturnItem(const UndoEntry& entry)
{
    const QString current = entry.newRef.path;
    const QString former = fileops::withoutTrailingSlash(entry.oldPath);
    const QString parent = parentOf(former);
    const QString formerName = lastComponent(former);
    // Step 1: the parent, made again when it is gone.
    struct stat pst {};
    if (::stat(SystemPath(parent).c_str(), &pst) != 0) {
        if (errno != ENOENT || createRootFoldersForUndo(parent) != 0
            || ::stat(SystemPath(parent).c_str(), &pst) != 0) {
            countUndoFailure(kDirNFErr, current);
            return false;
        }
    }
    if (!S_ISDIR(pst.st_mode)) {
        countUndoFailure(kDirNFErr, current);
        return false;
    }
    // Step 2: the parent must be on the item's volume, unless the item
    // comes from a home Trash the user linked to another volume (trashing
    // copied it there, so restoring copies it back).
    struct stat ist {};
    const bool fromLinkedHomeTrash = isFromFile_ && current.startsWith(homeTrashFolder() + QStringLiteral("/files/"));
    if (!lstatOf(current, ist) || (ist.st_dev != pst.st_dev && !fromLinkedHomeTrash)) {
        countUndoFailure(kNsvErr, current);
        return false;
    }
    // Step 4: the replacement at the former place goes first.
    if (entry.wasCreatedAlias)
        removeReplacement(entry, former);
    // Step 5: into the parent under its current name.
    const QString inParent = childOf(parent, lastComponent(current));
    // Through another mount of the same file system the way back copies,
    // verifies and removes, as the way out did.
    OSErr originalLeft = kNoErr;
    const OSErr moved = fileops::moveItem(current, inParent, nullptr, &originalLeft);
    bool restored = false;
    if (moved == kDupFNErr) {
        // Step 6: the name is taken there: the content joins the folder.
        if (moveContentWithPathIfNeeded(former, current) == kNoErr && ::rmdir(SystemPath(current).c_str()) == 0) {
            if (isFromFile_)
                removeTrashInfo(current);
            restored = true;
        } else {
            countUndoFailure(kDupFNErr, current);
        }
    } else if (moved == kNoErr && originalLeft != kNoErr) {
        // Back whole, but part of it could not leave where it was: both stay.
        ++partlyMovedCount_;
        if (logCntrl_)
            logCntrl_->retainError(QStringLiteral("partlyMoved"), current);
        return false;
    } else if (moved == kNoErr) {
        if (isFromFile_)
            removeTrashInfo(current);
        // Step 7: the numbered name becomes the former one.
        if (lastComponent(current) == formerName) {
            restored = true;
        } else {
            const OSErr renamed = fileops::renameNoReplace(inParent, former);
            if (renamed == kNoErr) {
                restored = true;
            } else if (renamed == kDupFNErr) {
                if (moveContentWithPathIfNeeded(former, inParent) == kNoErr
                    && ::rmdir(SystemPath(inParent).c_str()) == 0)
                    restored = true;
                else
                    countUndoFailure(kDupFNErr, inParent);
            } else {
                countUndoFailure(renamed, inParent);
            }
        }
    } else {
        countUndoFailure(moved, current);
    }
    // Step 9.
    if (restored) {
        ++restoredCount_;
        {
            QMutexLocker lock(&undoMutex_);
            restoredPaths_.insert(entry.oldPath);
        }
        if (logCntrl_)
            logCntrl_->writeSuccessActionFromPath(current, entry.oldPath, restoredCount_.load(), false);
    }
    return restored;
}

OSErr QBZTMoveToTrash::removeAliasAtDestination(const QString& path)
{
    struct stat st {};
    if (!lstatOf(path, st))
        return kDupFNErr;
    // The link or alias file itself, never what it points to.
    if (S_ISLNK(st.st_mode) || (S_ISREG(st.st_mode) && isAliasFile(path))) {
        if (::unlink(SystemPath(path).c_str()) != 0)
            return fileops::failureStatus(errno, path);
        return kNoErr;
    }
    return kDupFNErr;
}

OSErr QBZTMoveToTrash::removeReplacement(const UndoEntry& entry, const QString& path)
{
    const FileRef& made = entry.replacement;
    if (made.device == 0 && made.inode == 0)
        return removeAliasAtDestination(path);
    // Looked at and removed through the folder held open, so that what is
    // checked is what goes.
    const int dir = ::open(SystemPath(parentOf(path)).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0)
        return fileops::failureStatus(errno, path);
    const QByteArray name = SystemPath(lastComponent(path)).c_str();
    struct stat st {};
    OSErr status = kDupFNErr;
    if (::fstatat(dir, name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 && st.st_dev == made.device
        && st.st_ino == made.inode
        // A hard link goes only while another name keeps its master's data;
        // a symbolic link only while it is the one made.
        && ((S_ISLNK(st.st_mode)
             && (!entry.replacementFacts.known() || entry.replacementFacts.unchangedAs(ItemIdentity::ofStat(st))))
            || (S_ISREG(st.st_mode) && st.st_nlink > 1)))
        status = ::unlinkat(dir, name.constData(), 0) == 0 ? kNoErr : fileops::failureStatus(errno, path);
    ::close(dir);
    return status;
}

int QBZTMoveToTrash::createRootFoldersForUndo(const QString& folder)
{
    QString path;
    for (const QString& c : folder.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        path += QLatin1Char('/') + c;
        struct stat st {};
        if (::stat(SystemPath(path).c_str(), &st) == 0) {
            if (!S_ISDIR(st.st_mode))
                return 1;
            continue;
        }
        if (::mkdir(SystemPath(path).c_str(), 0777) != 0)
            return 1;
    }
    return 0;
}

OSErr QBZTMoveToTrash::moveContentWithPathIfNeeded(const QString& path, const QString& item)
{
    if (!isRealFolder(path) || !isRealFolder(item))
        return kDupFNErr;
    return undoMoveContentOfFolder(item, path);
}

OSErr QBZTMoveToTrash::undoMoveContentOfFolder(const QString& source, const QString& target)
{
    QStringList names;
    if (DIR* dir = ::opendir(SystemPath(source).c_str())) {
        while (dirent* e = ::readdir(dir)) {
            const QString name = decodePath(e->d_name);
            if (name != QLatin1String(".") && name != QLatin1String(".."))
                names << name;
        }
        ::closedir(dir);
    } else {
        return fileops::failureStatus(errno, source);
    }
    bool leftOver = false;
    for (const QString& name : std::as_const(names)) {
        const QString from = childOf(source, name);
        const QString to = childOf(target, name);
        OSErr originalLeft = kNoErr;
        const OSErr st = fileops::moveItem(from, to, nullptr, &originalLeft);
        if (st == kNoErr && originalLeft == kNoErr)
            continue;
        if (st == kNoErr) {
            leftOver = true; // what could not leave stays in the returning folder
            continue;
        }
        if (st == kDupFNErr && isRealFolder(from) && isRealFolder(to)
            && undoMoveContentOfFolder(from, to) == kNoErr && ::rmdir(SystemPath(from).c_str()) == 0)
            continue;
        leftOver = true; // stays in the returning folder, which then stays too
    }
    return leftOver ? kDupFNErr : kNoErr;
}

void QBZTMoveToTrash::undoDeleteItem(const UndoEntry& entry)
{
    const QString copy = entry.newRef.path;
    // A copy goes only while its original is still there: never the last one.
    struct stat cst {}, sst {};
    const bool sourceThere = !entry.sourcePath.isEmpty()
                             && lstatOf(fileops::withoutTrailingSlash(entry.sourcePath), sst) && lstatOf(copy, cst)
                             && (sst.st_mode & S_IFMT) == (cst.st_mode & S_IFMT)
                             && (S_ISDIR(cst.st_mode) || sst.st_size == cst.st_size);
    if (!sourceThere) {
        ++notTrashedSecurityCount_;
        if (logCntrl_)
            logCntrl_->retainError(QStringLiteral("lastMember"), copy);
        return;
    }
    // Only a copy that is still what was copied (same sizes, times, inodes
    // and entries) goes; one changed since is kept and said.
    if (entry.copyStamp.isEmpty() || fileops::itemStamp(copy) != entry.copyStamp) {
        // Locking it changed it too: said as what keeps it.
        if (fileops::checkTreeRemovable(copy) == fileops::kFLckdErr) {
            countUndoFailure(fileops::kFLckdErr, copy);
            return;
        }
        ++changedCount_;
        if (logCntrl_)
            logCntrl_->retainError(QStringLiteral("changedSince"), copy);
        return;
    }
    // Removed as it was stamped, entry by entry: a file saved into the copy
    // or changed in it while the undo runs stays, and is said.
    bool counted = false;
    const OSErr st = fileops::removeAsStamped(copy, entry.copyStamp, [&](OSErr status, const QString& path) {
        if (counted)
            return;
        counted = true;
        countUndoFailure(status, path);
    });
    if (st != kNoErr && !counted)
        countUndoFailure(st, copy);
}

void QBZTMoveToTrash::countUndoFailure(OSErr status, const QString& path)
{
    QString key;
    switch (status) {
    case kFLckdErr: ++lockedCount_; key = QStringLiteral("lockedItems"); break;
    case kAccessDeniedErr: ++noPermissionsCount_; key = QStringLiteral("noPermissions"); break;
    case kWPrErr: ++diskLockedCount_; key = QStringLiteral("diskLocked"); break;
    case kFBsyErr: ++itemBusyCount_; key = QStringLiteral("itemBusy"); break;
    case kDupFNErr: ++alreadyExistCount_; key = QStringLiteral("alreadyExist"); break;
    case kBdNamErr: ++badFileNameCount_; key = QStringLiteral("badFileName"); break;
    case kDskFulErr: ++diskFullCount_; key = QStringLiteral("diskFull"); break;
    case fileops::kChangedSinceErr: ++changedCount_; key = QStringLiteral("changedSince"); break;
    case fileops::kHoldsMountErr: ++holdsMountCount_; key = QStringLiteral("holdsMount"); break;
    default: ++notFoundCount_; key = QStringLiteral("notFound"); break;
    }
    if (logCntrl_)
        logCntrl_->retainError(key, path);
}

void QBZTMoveToTrash::undoMarkApertureItems(const ApertureUndoRecord& record)
{
    totToManage_ += int(record.ids.size());
    setInfo(QStringLiteral("%1 %2").arg(L("Restoring_Items"), L("Sending_AppleEvent")));
    QString text;
    for (const QString& id : record.ids) {
        text += id + QLatin1Char('\n');
        ++alreadyManagedCount_;
    }
    QBZTApplescript script;
    if (!script.undoApertureItems(text, record.keyword)) {
        // No scripting here ("not available"): the keywords stay, which the
        // log says.
        qWarning().noquote() << QStringLiteral("The keyword %1 cannot be taken off %2 Aperture items: %3")
                                    .arg(record.keyword)
                                    .arg(record.ids.size())
                                    .arg(QBZTApplescript::notAvailableError());
        if (logCntrl_)
            for (const QString& id : record.ids)
                logCntrl_->retainError(QStringLiteral("apertureKeywordNotRemoved"), id);
    }
}

// ---- Restoring a restore file ----------------------------------------------------------------------------

QBZTMoveToTrash::RestoreOutcome QBZTMoveToTrash::restoreItemsOfFileAtPath(const QString& path)
{
    RestoreOutcome out;
    if (pTimer_ || worker_) {
        out.error = QStringLiteral("A job of this window is still running.");
        return out;
    }
    // Step 1: read and check the whole file before anything moves.
    QList<RestoreRecordEntry> entries;
    const QString trash = parentOf(path);
    const QList<MountEntry> table = fixedMountTable_ ? mountTable_ : readMountTable();
    if (!restorefile::trashFolders(&table).contains(trash)) {
        out.error = QStringLiteral("The restore file %1 is not in the root of one of your Trash folders.")
                        .arg(displayFileName(path));
        qWarning().noquote() << out.error;
        return out;
    }
    if (!restorefile::read(path, trash, entries, &out.error)) {
        qWarning().noquote() << out.error;
        return out;
    }
    out.valid = true;
    out.entries = int(entries.size());
    // Step 2: the last trashed item first; a folder's record ends in "/".
    auto record = std::make_shared<UndoRecord>();
    int mismatched = 0;
    for (const RestoreRecordEntry& e : std::as_const(entries)) {
        const FileRef ref = FileRef::fromPath(e.newPath);
        if (ref.isNull())
            continue;
        struct stat st {};
        if (!lstatOf(e.newPath, st) || (e.oldPath.endsWith(QLatin1Char('/')) && !S_ISDIR(st.st_mode)))
            continue; // a file named as a folder stays in the Trash
        if (!restorefile::isRecordedItem(e)) {
            // Another item under the recorded name (the recorded one left
            // the Trash another way): it stays, and the user is told.
            ++mismatched;
            qWarning().noquote() << QStringLiteral("%1 in the Trash is not the item trashed from %2: left there")
                                        .arg(displayFileName(e.newPath), displayFileName(e.oldPath));
            continue;
        }
        UndoEntry u;
        u.oldPath = e.oldPath;
        u.newRef = ref;
        u.newFacts = ItemIdentity::ofStat(st);
        u.wasCreatedAlias = e.wasCreatedAlias;
        if (e.replacementInode != 0)
            u.replacement = FileRef{fileops::withoutTrailingSlash(e.oldPath), std::uint64_t(e.replacementDevice),
                                    std::uint64_t(e.replacementInode)};
        record->entries.push_front(u);
    }
    // Steps 3, 4 and 6: the undo, waited for in a local loop.
    isFromFile_ = true;
    out.mismatched = mismatched;
    if (!record->entries.empty()) {
        QEventLoop loop;
        const auto done = connect(this, &QBZTMoveToTrash::jobDidEnd, &loop, &QEventLoop::quit);
        startUndo(record);
        changedCount_ += mismatched;
        if (pTimer_)
            loop.exec();
        disconnect(done);
        out.restored = lastRestored_;
    } else if (mismatched > 0) {
        changedCount_ = mismatched;
        showErrors();
    }
    isFromFile_ = false;
    // Step 5: the file keeps the entries whose items are still in the Trash.
    QList<RestoreRecordEntry> remaining;
    for (const RestoreRecordEntry& e : std::as_const(entries)) {
        struct stat st {};
        if (lstatOf(e.newPath, st))
            remaining << e;
    }
    out.remaining = int(remaining.size());
    QString error;
    if (!restorefile::rewrite(path, remaining, &error)) {
        qWarning().noquote() << error;
        out.error = error;
    }
    out.fileRemoved = remaining.isEmpty() && error.isEmpty();
    return out;
}

} // namespace ferrow
