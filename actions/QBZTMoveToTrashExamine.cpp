// The two procedures of a job: examining and sorting the items, then the
// batches, the restore file, the removed-items list and the Aperture items.
#include "actions/QBZTMoveToTrash.h"

#include "actions/ItemFileOperations.h"
#include "foundation/QBFilesUtilities.h"
#include "foundation/QBZTApplescript.h"
#include "foundation/QBZTErrorDelegate.h"
#include "foundation/QBZTLogController.h"
#include "foundation/TestHook.h"
#include "platform/AliasFile.h"
#include "platform/CatalogInfo.h"
#include "platform/PathBytes.h"
#include "platform/StringTable.h"

#include <QDebug>

#include <sys/stat.h>

#include <map>
#include <optional>
#include <set>
#include <utility>

namespace ferrow {
namespace {

QString L(const char* key)
{
    return StringTable::localized(QString::fromLatin1(key));
}

bool lstatPath(const QString& path, struct stat& st)
{
    return !path.isEmpty() && ::lstat(SystemPath(fileops::withoutTrailingSlash(path)).c_str(), &st) == 0;
}

// Whether path lies inside folder (a folder path without a final "/").
bool isInside(const QString& path, const QString& folder)
{
    return path.size() > folder.size() + 1 && path.startsWith(folder)
           && (folder == QLatin1String("/") || path.at(folder.size()) == QLatin1Char('/'));
}

} // namespace

// ---- Services of the found items --------------------------------------------------------------

namespace {

QBZTFoundItemsController* controllerOf(QObject* delegate)
{
    QBZTMoveDelegate* d = dynamic_cast<QBZTMoveDelegate*>(delegate);
    return d ? d->foundItemsCntrl() : nullptr;
}

} // namespace

// ---- The trash job -------------------------------------------------------------------------------

void QBZTMoveToTrash::moveToTrash(const FoundItemList& items, bool isSameSearch)
{
    if (items.empty())
        return; // no trash sound exists here
    // Step 1.
    FoundItemList accepted;
    FoundItemList aperture;
    securityApplyToAll_ = false;
    thereAreShared_ = false;
    totToCheck_ = int(items.size());
    bool sharedAsked = false;
    // Step 2: each item in request order.
    for (const FoundItemPtr& item : items) {
        // The item as it is now against what was found: another item at its
        // path, or the item changed since, stays where it is.
        ItemIdentity now;
        const bool unchanged = item->isUnchangedSinceFound(&now);
        const FileRef ref = unchanged ? item->storedRef() : FileRef();
        OSErr status = now.known() ? kNoErr : kFnfErr;
        bool locked = false;
        if (unchanged) {
            const OSErr lockStatus = readLockedFlag(ref.path, locked);
            if (lockStatus == kFnfErr) {
                status = kFnfErr;
            } else if (lockStatus != kNoErr) {
                // Reported, and the examination goes on: the operation
                // itself meets whatever keeps the state unreadable.
                qWarning().noquote() << QStringLiteral("The locked flag of %1 cannot be read (error %2)")
                                            .arg(displayFileName(ref.path))
                                            .arg(lockStatus);
                locked = false;
            }
        }
        ++alreadyCheckedCount_;
        if (wasStopped_.load())
            break;
        if (status == kNoErr && unchanged && item->path().isEmpty())
            status = kFnfErr;
        if (status == kFnfErr) {
            ++notFoundCount_;
            prepareErrorLog(QStringLiteral("notFound"), item);
            continue;
        }
        if (item->isApertureItem()) {
            aperture.push_back(item);
            continue;
        }
        if (!unchanged) {
            countChanged(item);
            continue;
        }
        if (locked) {
            countLocked(item);
            continue;
        }
        if (!sharedAsked && isSharedPath(ref.path)) {
            sharedAsked = true;
            if (!askUserShared())
                break; // the items accepted so far are trashed
            thereAreShared_ = true;
        }
        accepted.push_back(item);
    }
    // The last member of a duplicate group on disk never goes, whatever the
    // request holds (folders and drags included).
    if (isSameSearch && !accepted.empty() && !wasStopped_.load()) {
        QBZTMoveDelegate* d = dynamic_cast<QBZTMoveDelegate*>(delegate_.data());
        enforceLastMembers(accepted, d ? d->allFoundItems() : items);
    }
    // Step 4.
    bool loopRan = false;
    if (!accepted.empty() && !wasStopped_.load()) {
        if (!excludeFolder_)
            accepted = currItemsWithArray(accepted, true);
        if (!wasStopped_.load()) {
            // Step 5.
            setInfo(thereAreShared_.load() ? L("Deleting") : L("Trashing"));
            totToManage_ = int(accepted.size());
            moveItemsLoop(accepted, thereAreShared_.load(), TrashJob, QString());
            loopRan = true;
        }
    }
    // Step 6: the restore files, written while the loop ran, are ended.
    createPermanentFile();
    // Step 7.
    if (loopRan)
        findNotProcessedItems(items);
    // Step 8.
    if (!aperture.empty() && !wasStopped_.load()) {
        if (proceedToMarkApertureItems(aperture, false) == 1)
            implementUndoWithItems(true);
    }
}

bool QBZTMoveToTrash::askUserShared()
{
    const int chosen = QBZTErrorDelegate::sharedControl().askToTheUser(
        QStringLiteral("Shared_Item"), QStringLiteral("Cannot_Undo_Descr"), {}, QStringLiteral("Continue_Button"),
        QStringLiteral("Cancel_Button"), QString());
    return chosen == kAlertDefaultReturn;
}

namespace {

// One file on disk, whatever path reaches it.
using FileId = std::pair<quint64, quint64>;

// The device and inode of a member on disk at its stored path; nullopt when
// it is gone or is another item now.
std::optional<FileId> fileIdOf(const FoundItemPtr& m)
{
    const FileRef ref = m->ref();
    if (ref.isNull())
        return std::nullopt;
    if (ref.device || ref.inode)
        return FileId{ref.device, ref.inode};
    struct stat st {};
    if (!lstatPath(ref.path, st))
        return std::nullopt;
    return FileId{quint64(st.st_dev), quint64(st.st_ino)};
}

} // namespace

void QBZTMoveToTrash::enforceLastMembers(FoundItemList& accepted, const FoundItemList& members)
{
    // Members by group, as listed in the window.
    std::map<qint32, FoundItemList> groups;
    for (const FoundItemPtr& m : members)
        if (m->groupCount() > 0)
            groups[m->groupCount()].push_back(m);
    for (const FoundItemPtr& a : accepted)
        if (a->groupCount() > 0) {
            FoundItemList& g = groups[a->groupCount()];
            if (std::find(g.begin(), g.end(), a) == g.end())
                g.push_back(a);
        }

    auto acceptedFolders = [&] {
        std::vector<QString> out;
        for (const FoundItemPtr& a : accepted)
            if (a->isDirectory())
                out.push_back(fileops::withoutTrailingSlash(storedPathOf(a)));
        return out;
    };
    auto isAccepted = [&](const FoundItemPtr& m) {
        return std::find(accepted.begin(), accepted.end(), m) != accepted.end();
    };

    // Repeated until no group loses its last distinct file on disk: each
    // round gives back the last accepted item that would take it. Two
    // entries naming one file (one path twice, or two paths of one device
    // and inode) are one file: a file stays only when no accepted entry
    // takes it under any name. A member changed since the search is no
    // longer known to be a duplicate and keeps nothing.
    for (bool changed = true; changed;) {
        changed = false;
        const std::vector<QString> folders = acceptedFolders();
        for (auto& [group, list] : groups) {
            auto inFolder = [&](const FoundItemPtr& m) {
                const QString p = fileops::withoutTrailingSlash(storedPathOf(m));
                return std::any_of(folders.begin(), folders.end(), [&](const QString& f) { return isInside(p, f); });
            };
            std::set<FileId> taken;
            for (const FoundItemPtr& m : list)
                if (isAccepted(m) || inFolder(m))
                    if (const auto id = fileIdOf(m))
                        taken.insert(*id);
            bool remains = false;
            for (const FoundItemPtr& m : list) {
                const auto id = fileIdOf(m);
                if (!id || isAccepted(m) || inFolder(m) || taken.count(*id) || !m->isUnchangedSinceFound())
                    continue;
                remains = true;
                break;
            }
            if (remains || taken.empty())
                continue;
            // The last accepted item, in request order, that takes a member
            // of the group on disk (the member itself or a folder holding
            // one) is given back.
            FoundItemPtr lastTaker;
            for (auto it = accepted.rbegin(); it != accepted.rend() && !lastTaker; ++it) {
                if ((*it)->groupCount() == group && fileIdOf(*it)) {
                    lastTaker = *it;
                } else if ((*it)->isDirectory()) {
                    const QString f = fileops::withoutTrailingSlash(storedPathOf((*it)));
                    for (const FoundItemPtr& m : list)
                        if (fileIdOf(m) && isInside(fileops::withoutTrailingSlash(storedPathOf(m)), f))
                            lastTaker = *it;
                }
            }
            if (!lastTaker)
                continue;
            // Stopped meanwhile: kept all the same, but nothing is said.
            if (!wasStopped_.load())
                checkSecurity(lastTaker);
            accepted.erase(std::find(accepted.begin(), accepted.end(), lastTaker));
            changed = true;
            break;
        }
    }

    // What was decided is held until each item is acted on: the members
    // counted as kept for every group an accepted item takes, which must
    // still be there, unchanged, right before it goes.
    const std::set<const QBZTFoundItem*> acceptedSet = [&] {
        std::set<const QBZTFoundItem*> s;
        for (const FoundItemPtr& a : accepted)
            s.insert(a.get());
        return s;
    }();
    std::vector<std::pair<QString, const QBZTFoundItem*>> folders;
    for (const FoundItemPtr& a : accepted)
        if (a->isDirectory())
            folders.emplace_back(fileops::withoutTrailingSlash(storedPathOf(a)), a.get());
    for (const FoundItemPtr& a : accepted)
        if (a->groupCount() > 0)
            takenGroups_[a.get()].push_back(a->groupCount());
    for (auto& [group, list] : groups) {
        // Only the groups the job takes from (without a disk access to tell).
        std::vector<char> inside(list.size(), 0);
        bool touched = false;
        for (std::size_t i = 0; i < list.size(); ++i) {
            const QString p = fileops::withoutTrailingSlash(storedPathOf(list[i]));
            inside[i] = std::any_of(folders.begin(), folders.end(), [&](const auto& f) { return isInside(p, f.first); });
            touched = touched || inside[i] || acceptedSet.count(list[i].get());
        }
        if (!touched)
            continue;
        std::set<FileId> taken;
        std::vector<const QBZTFoundItem*> takers;
        std::vector<std::pair<FoundItemPtr, FileId>> others;
        for (std::size_t i = 0; i < list.size(); ++i) {
            const FoundItemPtr& m = list[i];
            const auto id = fileIdOf(m);
            if (id && inside[i]) {
                const QString p = fileops::withoutTrailingSlash(storedPathOf(m));
                for (const auto& [f, holder] : folders)
                    if (isInside(p, f))
                        takers.push_back(holder);
            }
            if (id && (acceptedSet.count(m.get()) || inside[i]))
                taken.insert(*id);
            else if (id)
                others.emplace_back(m, *id);
        }
        for (const QBZTFoundItem* holder : takers) {
            std::vector<qint32>& g = takenGroups_[holder];
            if (std::find(g.begin(), g.end(), group) == g.end())
                g.push_back(group);
        }
        FoundItemList& kept = keptMembers_[group];
        for (const auto& [m, id] : others)
            if (!taken.count(id) && m->isUnchangedSinceFound())
                kept.push_back(m);
    }
}

void QBZTMoveToTrash::countChanged(const FoundItemPtr& item)
{
    ++changedCount_;
    prepareErrorLog(QStringLiteral("changedSince"), item);
}

namespace {
TestHook gBeforeActingHook;
} // namespace

void QBZTMoveToTrash::setBeforeActingHook(std::function<void()> hook)
{
    gBeforeActingHook.set(std::move(hook));
}

bool QBZTMoveToTrash::holdsBeforeActing(const FoundItemPtr& item)
{
    gBeforeActingHook.run();
    ItemIdentity now;
    if (!item->isUnchangedSinceFound(&now)) {
        if (!now.known())
            return true; // gone: the operation says so
        // Another name of a file this job moved shows the change time of
        // that move, and nothing else changed.
        ItemIdentity found = item->foundFacts();
        found.ctimeNs = now.ctimeNs;
        const bool ours = actedFiles_.count({now.device, now.inode}) && found.unchangedAs(now);
        if (!ours) {
            countChanged(item);
            return false;
        }
    }
    const auto taken = takenGroups_.find(item.get());
    if (taken == takenGroups_.end()) {
        actedFiles_.insert({now.device, now.inode});
        return true;
    }
    for (const qint32 group : taken->second) {
        const auto kept = keptMembers_.find(group);
        const bool keeps = kept != keptMembers_.end()
                           && std::any_of(kept->second.begin(), kept->second.end(),
                                          [](const FoundItemPtr& m) { return m->isUnchangedSinceFound(); });
        if (!keeps) {
            checkSecurity(item);
            return false;
        }
    }
    actedFiles_.insert({now.device, now.inode});
    return true;
}

bool QBZTMoveToTrash::checkSecurity(const FoundItemPtr& item)
{
    // The item is refused as the last member of its group.
    if (!securityApplyToAll_.exchange(true))
        showNeverDeleteError(item->name());
    ++notTrashedSecurityCount_;
    prepareErrorLog(QStringLiteral("notTrashedSecurity"), item);
    return false;
}

void QBZTMoveToTrash::showNeverDeleteError(const QString& name)
{
    const QString message = QStringLiteral(
        "The item named \"%@\" is the last member of the duplicate group.\n"
        "It will not be removed because removing it means to remove ALL items with its characteristics from the disk.");
    QBZTErrorDelegate::sharedControl().showError(
        message, QStringLiteral("This security will be applied to all the last members of the duplicate groups."),
        {displayFileName(name)});
}

FoundItemList QBZTMoveToTrash::currItemsWithArray(const FoundItemList& items, bool isTrash)
{
    if (wasStopped_.load())
        return {};
    alreadyCheckedCount_ = 0;
    setInfo(isTrash ? L("Grouping") : L("Grouping_Move"), true);
    if (QBZTFoundItemsController* c = controllerOf(delegate_.data()))
        return c->groupItemsByLocation(items, this);
    return QBZTFoundItemsController::groupByLocation(items, this);
}

// ---- The move job -----------------------------------------------------------------------------------

void QBZTMoveToTrash::moveItems(const FoundItemList& items, const QString& destination, bool isSameSearch,
                                bool copyAll)
{
    if (items.empty())
        return;
    // Step 1: the destination.
    struct stat dst {};
    if (!lstatPath(destination, dst) || !S_ISDIR(dst.st_mode)) {
        manageError(kDirNFErr, true);
        return;
    }
    // What an interrupted copy into it left behind goes first.
    fileops::removeStalePartialCopies(destination);
    // Step 2.
    FoundItemList same, other, aperture;
    thereAreShared_ = false;
    totToCheck_ = int(items.size());
    // Step 3.
    for (const FoundItemPtr& item : items) {
        ++alreadyCheckedCount_;
        if (wasStopped_.load())
            break;
        ItemIdentity now;
        const bool unchanged = item->isUnchangedSinceFound(&now);
        bool notFound = !now.known() || (unchanged && item->path().isEmpty());
        if (notFound) {
            ++notFoundCount_;
            prepareErrorLog(QStringLiteral("notFound"), item);
            continue;
        }
        if (item->isApertureItem())
            aperture.push_back(item);
        else if (!unchanged)
            countChanged(item);
        else if (now.device == quint64(dst.st_dev) && !copyAll)
            same.push_back(item);
        else
            other.push_back(item);
    }
    // A move takes last members too: it removes no copy, the item goes on
    // at its new place (a move between file systems removes the original
    // only once its copy is verified).
    Q_UNUSED(isSameSearch);
    // Step 4.
    alreadyCheckedCount_ = 0;
    bool batchRan = false;
    // Steps 5 and 6.
    if (!same.empty() && !wasStopped_.load()) {
        proceedToMoveItems(same, false, destination);
        batchRan = true;
    }
    if (!other.empty() && !wasStopped_.load()) {
        proceedToMoveItems(other, true, destination);
        batchRan = true;
    }
    // Step 7.
    if (batchRan)
        findNotProcessedItems(items);
    // Step 8.
    bool tagged = false;
    if (!aperture.empty() && !wasStopped_.load()) {
        proceedToMarkApertureItems(aperture, true);
        tagged = true;
    }
    // Step 9.
    if (batchRan || tagged)
        implementUndoWithItems(false);
}

OSErr QBZTMoveToTrash::proceedToMoveItems(const FoundItemList& items, bool copy, const QString& destination)
{
    FoundItemList batch = items;
    if (!excludeFolder_)
        batch = currItemsWithArray(batch, false);
    if (wasStopped_.load())
        return kNoErr;
    setStopEnabled(true);
    totToManage_ = int(batch.size());
    setInfo(copy ? L("Copying") : L("Moving"));
    return moveItemsLoop(batch, false, copy ? CopyJob : MoveJob, destination);
}

int QBZTMoveToTrash::proceedToMarkApertureItems(const FoundItemList& items, bool move)
{
    setInfo(QStringLiteral("%1...").arg(L("Sending_AppleEvent")), true);
    bool masters = false;
    QString keyword;
    QBZTFoundItemsController* c = controllerOf(delegate_.data());
    if (!c || !c->markApertureItems(items, !move, &masters, &keyword))
        return 0; // untagged; they stay listed
    ApertureUndoRecord record;
    record.keyword = keyword;
    for (const FoundItemPtr& item : items)
        record.ids << item->trackID().toString();
    validUndoItemsCount_ += int(record.ids.size());
    apertureUndo_ = record;
    return 1;
}

// ---- The removed-items list ----------------------------------------------------------------------

void QBZTMoveToTrash::findNotProcessedItems(const FoundItemList& items)
{
    FoundItemList removed;
    for (const FoundItemPtr& item : items) {
        const QString stored = storedPathOf(item);
        struct stat st {};
        bool gone = stored.isEmpty() || !lstatPath(stored, st);
        // Moved, trashed or deleted by this job (a copy leaves its item).
        if (!gone && managedItems_.count(item.get()))
            gone = true;
        if (!gone && isCreateAlias_ && (isAliasFile(stored) || S_ISLNK(st.st_mode)) && !item->isAlias())
            gone = true;
        if (!gone && item->ref().isNull())
            gone = true;
        if (gone) {
            removed.push_back(item);
            continue;
        }
        bool locked = false;
        if (readLockedFlag(stored, locked) == kNoErr && locked)
            countLocked(item);
    }
    managedItems_.clear();
    QMutexLocker lock(&resultMutex_);
    dArray_ = removed;
}

void QBZTMoveToTrash::countLocked(const FoundItemPtr& item)
{
    // Once per item, however many phases saw it.
    if (lockedItems_.insert(item.get()).second) {
        ++lockedCount_;
        prepareErrorLog(QStringLiteral("lockedItems"), item);
    }
}

void QBZTMoveToTrash::prepareErrorLog(const QString& key, const FoundItemPtr& item, const QString& path)
{
    if (item) {
        QMutexLocker lock(&resultMutex_);
        outcomes_.insert(fileops::withoutTrailingSlash(storedPathOf(item)), key);
    }
    if (!isWrLog_ || !logCntrl_)
        return;
    QString p = path;
    if (item) {
        p = storedPathOf(item);
        if (p.isEmpty())
            p = QStringLiteral("pathNotFoundError");
        else if (item->isPlainFolder() && !p.endsWith(QLatin1Char('/')))
            p += QLatin1Char('/');
    }
    if (p.isEmpty())
        return;
    logCntrl_->retainError(key, p);
}

} // namespace ferrow
