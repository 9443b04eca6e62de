// The special searches (orphan files, temporary folders, unused preference
// files), the emptiness of folders and the follow-up search for folders
// emptied by a trash or a move.
#include "engine/QBZTSearchController.h"
#include "platform/PathBytes.h"

#include "engine/ApplicationIndex.h"

#include "engine/QBZTSearchProgressDelegate.h"
#include "engine/SearchKeys.h"
#include "foundation/QBDocumentKinds.h"
#include "platform/StringTable.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QHash>
#include <QMimeDatabase>
#include <QMutex>
#include <QMutexLocker>
#include <QSet>
#include <QSettings>
#include <QStandardPaths>
#include <QThread>
#include <QtDebug>

#include <sys/stat.h>

namespace ferrow {

using namespace searchkeys;

namespace {

// Launch Services' status for "no application".
constexpr OSErr kLSApplicationNotFoundErr = -10814;

// File types that are never orphans nor unused preferences.
const QSet<quint32>& neverCandidateTypes()
{
    // Built once, on first use, then shared by later calls. Each code is packed with its first
    // character in the highest byte, so "APPL" becomes 0x4150504C, the form isntRight looks up in
    // fileType. A new code needs exactly four characters, padded with spaces as in "fs  ".
    static const QSet<quint32> types = [] {
        const char* codes[] = {"????", "APPC", "APPL", "BNDL", "BTFL", "FFIL", "INIT", "KEXT", "LWFN", "MEXE",
                               "PRER", "STOR", "ZSYS", "cdev", "clpp", "clpt", "clss", "dam+", "dspi", "dtpl",
                               "ecpg", "expt", "fbnd", "ffil", "fs  ", "help", "ilht", "ilma", "kndr", "lam+",
                               "lcfl", "ndrv", "otnc", "otsl", "otst", "plug", "poco", "pref", "scri", "sdev",
                               "sfil", "shlb", "sicf", "tbnd", "tfil", "thme", "ttvf", "utbl"};
        QSet<quint32> s;
        for (const char* c : codes)
            s.insert((quint32(quint8(c[0])) << 24) | (quint32(quint8(c[1])) << 16) | (quint32(quint8(c[2])) << 8)
                     | quint32(quint8(c[3])));
        return s;
    }();
    return types;
}

// Works on the text alone. "/a/b" gives "/a"; "/a" and a text without a slash both give "/", so a
// climb by repeated calls ends at "/". A trailing slash would count as a level ("/a/b/" gives
// "/a/b"), so paths should be cleaned first.
QString parentPath(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash <= 0 ? QStringLiteral("/") : path.left(slash);
}

// Whether path is at or below folder.
bool isAtOrBelow(const QString& path, const QString& folder)
{
    if (folder == QLatin1String("/"))
        return true;
    // The added slash keeps siblings apart: "/data/work2" starts with "/data/work" but is not
    // below it.
    return path == folder || path.startsWith(folder + QLatin1Char('/'));
}

// The root of the volume holding path: the highest folder above it on the
// same device.
QString volumeRootOf(const QString& path)
{
    struct stat self {};
    if (::stat(SystemPath(path).c_str(), &self) != 0)
        return QStringLiteral("/");
    QString current = path;
    while (current != QLatin1String("/")) {
        const QString parent = parentPath(current);
        struct stat p {};
        // The climb stops at the last folder before the device number changes. With a disk mounted
        // at "/mnt/disk", the path "/mnt/disk/a/b" climbs to "/mnt/disk", whose parent "/mnt" is
        // on another device. A parent that cannot be read ends the climb in the same way.
        if (::stat(SystemPath(parent).c_str(), &p) != 0 || p.st_dev != self.st_dev)
            return current;
        current = parent;
    }
    return current;
}

} // namespace

// ---- Candidates ------------------------------------------------------------------------

bool QBZTSearchController::isntRight(const SearchItemInfo* item) const
{
    // A true result rules the item out. isOrphanItem and isUnusedPreferences both ask this first,
    // so such items cost no MIME or index lookup.
    if (neverCandidateTypes().contains(item->fileInfo().fileType))
        return true;
    if (item->fileInfo().fileCreator == fourCharCode("MACS"))
        return true;
    if (item->fileInfo().finderFlags & kIsAlias)
        return true;
    return item->isApplication;
}

// Turns the file into a MIME type and asks the application index for that type, then its aliases,
// then its ancestors. The first hit gives kNoErr.
OSErr QBZTSearchController::applicationStatusForItem(const QString& path)
{
    static thread_local QMimeDatabase db;
    const QMimeType mime = db.mimeTypeForFile(path, QMimeDatabase::MatchDefault);
    // Holding the shared pointer keeps this index alive for the whole call, so the reference taken
    // from it stays valid and every lookup below sees the same state.
    const std::shared_ptr<const ApplicationIndex> snapshot = ApplicationIndex::current();
    const ApplicationIndex& index = *snapshot;
    if (!mime.isValid())
        return kLSApplicationNotFoundErr;
    if (index.mimeTypes.contains(mime.name()))
        return kNoErr;
    for (const QString& alias : mime.aliases())
        if (index.mimeTypes.contains(alias))
            return kNoErr;
    // An application for a general type also counts for the special ones: one that opens
    // text/plain serves a source file too. Since application/octet-stream is an ancestor of every
    // ordinary file type, an application listed for it leaves no orphans at all.
    for (const QString& parent : mime.allAncestors())
        if (index.mimeTypes.contains(parent))
            return kNoErr;
    return kLSApplicationNotFoundErr;
}

// One match is enough, by identifier or by creator. The identifier is lowered before the lookup,
// so the index has to hold its identifiers in lower case. An empty identifier or a creator of 0
// matches nothing.
OSErr QBZTSearchController::applicationStatusForInfo(quint32 creator, const QString& bundleIdentifier)
{
    const std::shared_ptr<const ApplicationIndex> snapshot = ApplicationIndex::current();
    const ApplicationIndex& index = *snapshot;
    if (!bundleIdentifier.isEmpty() && index.identifiers.contains(bundleIdentifier.toLower()))
        return kNoErr;
    if (creator && index.creators.contains(fourCharCodeString(creator)))
        return kNoErr;
    return kLSApplicationNotFoundErr;
}

bool QBZTSearchController::isOrphanItem(SearchItemInfo* item)
{
    if (isntRight(item))
        return false;
    // Only the explicit "no application" status makes an orphan; any other status leaves the item
    // out.
    return applicationStatusForItem(item->ref.path()) == kLSApplicationNotFoundErr;
}

bool QBZTSearchController::isUnusedPreferences(SearchItemInfo* item)
{
    // 1.
    if (isntRight(item))
        return false;
    // 2.
    nameForSearch(item->originalName(), item);
    // Read after nameForSearch, which prepares the name parts of the item.
    QString extension = item->extension();
    QString comparison = item->comparisonName().toString();
    // Fallback when no comparison name is set: "com.example.tool.plist" splits at the last dot
    // into "com.example.tool" and "plist". A name whose only dot comes first, such as ".tool",
    // stays whole and gets no extension.
    if (comparison.isEmpty()) {
        const QString name = item->originalName();
        const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
        comparison = dot > 0 ? name.left(dot) : name;
        if (extension.isEmpty() && dot > 0 && dot < name.size() - 1)
            extension = name.mid(dot + 1);
    }
    // 3. The collected applications, in the order of collection.
    OSErr s = 0;
    // One application that fits is enough to keep the file. With no applications collected the
    // loop does not run and s stays 0, so the file is not reported as unused.
    for (const SearchItemInfo& app : applsForUnusedPrefs) {
        if (extension.isEmpty()) {
            if (app.fileInfo().fileCreator == item->fileInfo().fileCreator)
                return false;
            s = applicationStatusForItem(item->ref.path());
        } else if (extension == QLatin1String("plist")) {
            // For a plist the file name without its extension is taken as a bundle identifier. The
            // test of "plist" is case-sensitive; "PLIST" goes by MIME type like other extensions.
            s = applicationStatusForInfo(app.fileInfo().fileCreator, comparison);
        } else {
            s = applicationStatusForItem(item->ref.path());
        }
        if (s == kNoErr)
            return false;
    }
    // 4.
    return s == kLSApplicationNotFoundErr;
}

// ---- Special walks ----------------------------------------------------------------------

OSErr QBZTSearchController::searchForUnusedPrefs()
{
    {
        // The three counters change under one lock, so a reader holding progressLock never sees a
        // mix of old and new values.
        QMutexLocker lock(&progressLock);
        checkedFilesCount = 0;
        itemsFoundCount = 0;
        itemsToCheck = quint32(applsForUnusedPrefs.size());
    }
    const QString folder = QBFilesUtilities::sharedControl().defaultSystemFolder(
        fourCharCode("pref"), QDir::homePath() + QStringLiteral("/Library/Preferences"));
    OSErr err = kNoErr;
    const FileRef ref = QBFilesUtilities::sharedControl().fsRefFromPath(folder, &err);
    if (err != kNoErr)
        return err;
    // A walk of its own: folders that the collection of applications met
    // (the preferences folder may lie in a searched location) are walked
    // again.
    {
        // Done only once the folder is resolved: on the error return above, the record of seen
        // items stays as it was.
        QMutexLocker lock(&walkStateLock);
        seenItems.clear();
    }
    searchForRef(ref, nullptr, currFerrowLabel);
    return kNoErr;
}

QStringList QBZTSearchController::temporaryFoldersOfVolume(const QString& volumeRoot)
{
    const QString root = QDir::cleanPath(volumeRoot);
    QStringList result;
    // The system's temporary folders go with the startup volume, whatever
    // file system holds them.
    if (root == QLatin1String("/")) {
        for (const QString& p : {QStringLiteral("/tmp"), QStringLiteral("/var/tmp")})
            if (QFileInfo(p).isDir())
                result << p;
    }
    // The user's cache folder goes with the volume that holds it.
    const QString cache = QDir::cleanPath(QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation));
    if (!cache.isEmpty() && QFileInfo(cache).isDir() && !result.contains(cache)) {
        // With the cache at "/home/ann/.cache" on a volume mounted at "/home", a request for
        // "/home" includes it and one for "/" does not. A request for "/home/ann", which is no
        // volume root, includes it as well, because the cache lies below that folder.
        const QString cacheRoot = volumeRootOf(cache);
        if (cacheRoot == root || (root == QLatin1String("/") && !isAtOrBelow(cacheRoot, root)))
            result << cache;
        else if (cacheRoot != root && root != QLatin1String("/") && isAtOrBelow(cache, root))
            result << cache;
    }
    return result;
}

// A null root gives kNsvErr and a volume without temporary folders kFnfErr. A stop noticed between
// two folders gives kUserCanceledErr; items from folders already walked are not taken back.
OSErr QBZTSearchController::listTemporaryFolder(const FileRef& volumeRoot, qint16 label)
{
    if (volumeRoot.isNull())
        return kNsvErr;
    const QStringList folders = temporaryFoldersOfVolume(volumeRoot.path);
    if (folders.isEmpty())
        return kFnfErr;
    // Set before the first walk, so that it is in place for everything the walks meet.
    currTempFolderLabel = label;
    for (const QString& folder : folders) {
        if (wasStopped())
            return kUserCanceledErr;
        const FileRef ref = FileRef::fromPath(folder);
        if (!ref.isNull())
            searchForRef(ref, nullptr, label);
    }
    return kNoErr;
}

// ---- Empty folders ----------------------------------------------------------------------

bool QBZTSearchController::checkForEmptyFolder(const FileRef& folder)
{
    // Any doubt counts as not empty: a folder that cannot be opened, or whose listing fails
    // midway, gives false.
    SearchFolderListing listing;
    if (listing.open(folder.path) != kNoErr)
        return false;
    const QBZTSearchCriteria* c = criteria();
    const bool nested = c && c->isNestedEmptied();
    const bool customIconCounts = c && c->isExcludeEFCustIcon();
    std::vector<SearchCatalogEntry> batch;
    OSErr status = kNoErr;
    while (status == kNoErr) {
        status = listing.nextBatch(batch);
        // kErrFSNoMoreItems is no failure. It can arrive together with the last entries, so the
        // batch is still examined before the loop ends.
        if (status != kNoErr && status != kErrFSNoMoreItems)
            return false;
        for (const SearchCatalogEntry& e : batch) {
            if (e.isFolder()) {
                // Without the nested option any subfolder makes the folder non-empty. With it,
                // each subfolder must itself pass this test, down to any depth. Folders are tested
                // before the dot rule, so a hidden subfolder counts too.
                if (!nested || !checkForEmptyFolder(e.ref))
                    return false;
                continue;
            }
            // Dot files never count as content, not even when custom icons do.
            if (e.name.startsWith(QLatin1Char('.')))
                continue;
            if (customIconCounts)
                return false;
            // The only other file tolerated is an invisible one with "icon" in its name, as the
            // file of a folder's custom icon has. A visible "icons.txt" makes the folder
            // non-empty.
            const bool invisible = e.finderInfo.finderFlags() & kIsInvisible;
            if (!invisible || !e.name.contains(QLatin1String("icon"), Qt::CaseInsensitive))
                return false;
        }
    }
    return true;
}

// Tests the item's folder and, with the nested option, climbs to the highest ancestor that is
// still empty. On success the item may then describe that ancestor instead of the folder passed
// in.
bool QBZTSearchController::startCheckForEmptyFolder(SearchItemInfo* item)
{
    const QString start = QDir::cleanPath(item->ref.path());
    // The deepest searched folder that holds the item. A searched folder is
    // never a result of its own search: an action on the results could
    // otherwise remove the very folder the user chose. (In the follow-up
    // search the locations are the emptied folders themselves, which are
    // what it tests.)
    QString searchedRoot;
    if (!isASearchForEmptyFoldersAfterTrashed) {
        QMutexLocker lock(&walkStateLock);
        for (const QString& root : std::as_const(locationRoots)) {
            const QString clean = QDir::cleanPath(root);
            // The longest match wins whatever the order of the list: with "/data" and "/data/work"
            // both searched, "/data/work/x" belongs to "/data/work".
            if (isAtOrBelow(start, clean) && clean.size() > searchedRoot.size())
                searchedRoot = clean;
        }
    }
    if (!searchedRoot.isEmpty() && start == searchedRoot)
        return false;
    // 1.
    const bool empty = checkForEmptyFolder(item->ref);
    // Without the nested option there is no climb, since a parent holding this folder would not
    // count as empty.
    const QBZTSearchCriteria* c = criteria();
    if (!(c && c->isNestedEmptied()) || !empty)
        return empty;
    // 2. The climb ends below the searched location, and never leaves the
    // item's volume. In the follow-up search the locations are the emptied
    // folders themselves: the climb may go up to, not above, the home folder
    // (or the volume's root outside it).
    QString limit = searchedRoot;
    if (limit.isEmpty()) {
        // Neither the home folder nor a volume's root is reported: the
        // climb stops below them.
        const QString home = QDir::cleanPath(QDir::homePath());
        limit = isAtOrBelow(start, home) && start != home ? home : volumeRootOf(start);
    }
    QString top = start;
    // With limit "/data" and item "/data/a/b/c", where a holds only b and b only c, top moves to
    // "/data/a/b", then "/data/a", and stops because the next parent is the limit. A file in a
    // would stop it at "/data/a/b".
    while (top != limit && top != QLatin1String("/")) {
        const QString parent = parentPath(top);
        if (parent == limit)
            break;
        const FileRef parentRef = FileRef::fromPath(parent);
        if (parentRef.isNull() || !checkForEmptyFolder(parentRef))
            break;
        top = parent;
    }
    // 3.
    if (top == start)
        return true;
    // 4. The emptied ancestor in place of the item.
    const qint16 label = item->ferrowLabel;
    // The label is saved above because the item is released here and then filled anew. If describe
    // fails below, the item has already been released, so after a false result the caller must not
    // go on using it.
    releaseUnusedMemoryItem(*item);
    SearchCatalogEntry entry;
    if (SearchFolderListing::describe(top, entry) != kNoErr)
        return false;
    // Several empty folders can end in the same ancestor, each yielding an item with this ref;
    // addFolderToNode drops such repeats.
    item->ref = entry.ref;
    setCurrVariables(item, entry, label);
    item->setOriginalName(originalName(entry.name));
    return true;
}

// Takes ownership of the node and hangs it into a binary tree ordered by name, ignoring case. A
// folder already met on the way down is released and not counted again.
void QBZTSearchController::addFolderToNode(std::unique_ptr<TreeToCheck> node, std::unique_ptr<TreeToCheck>& root)
{
    if (!node)
        return;
    // Points at the link to fill, not at a node, so an empty tree and a free child place are
    // handled alike.
    std::unique_ptr<TreeToCheck>* place = &root;
    while (*place) {
        // The same folder can be reached by two paths, so device and inode are compared too. An
        // inode of 0 means unknown and matches nothing.
        if ((*place)->item.ref == node->item.ref
            || ((*place)->item.ref.inode && (*place)->item.ref.device == node->item.ref.device
                && (*place)->item.ref.inode == node->item.ref.inode)) {
            releaseSingleNode(std::move(node));
            return;
        }
        // Equal names go right, so different folders of the same name can all stay in the tree.
        // findSameFolder must descend by the same rule, or it would miss nodes placed here.
        const int c = QString::compare(node->item.originalName(), (*place)->item.originalName(), Qt::CaseInsensitive);
        place = c < 0 ? &(*place)->left : &(*place)->right;
    }
    *place = std::move(node);
    quint32 found = 0;
    {
        QMutexLocker lock(&progressLock);
        // Copied under the lock, so the value reported below is the one this insertion produced.
        found = ++itemsFoundCount;
    }
    setItemsFoundProgress(found);
}

// Returns -2 when the folder is in the tree and 0 when it is not or the tree is empty. It compares
// refs only, without the separate device and inode test of addFolderToNode.
qint16 QBZTSearchController::findSameFolder(const TreeToCheck* node, const TreeToCheck* root)
{
    while (root) {
        if (root->item.ref == node->item.ref)
            return -2;
        const int c = QString::compare(node->item.originalName(), root->item.originalName(), Qt::CaseInsensitive);
        root = c < 0 ? root->left.get() : root->right.get();
    }
    return 0;
}

qint16 QBZTSearchController::folderAlreadyExists(const TreeToCheck* treeNode, const TreeToCheck* newNode) const
{
    // The given node is tested first, as it need not be part of foldersTree; it may be null,
    // newNode may not.
    if (treeNode && treeNode->item.ref == newNode->item.ref)
        return -2;
    return findSameFolder(newNode, foldersTree.get());
}

void QBZTSearchController::freeUnusedFoldersTreeNodes(std::unique_ptr<TreeToCheck> root)
{
    // The tree is given up here: each node handed out passes with its ownership to
    // processFoundItem.
    takeTreeApartPostOrder(std::move(root),
                           [this](std::unique_ptr<TreeToCheck> node) { processFoundItem(std::move(node)); });
}

// ---- Follow-up search after a trash or a move ---------------------------------------------

QVariantMap QBZTSearchController::emptyFoldersSearchDictionary(const QVariantMap& request)
{
    QVariantMap dict;
    dict[QStringLiteral("isFolder")] = true;
    // The keys, "neastedEmptied" included, are the spelling used for exchange; changing one here
    // alone would lose the option.
    dict[QStringLiteral("folderStruct")] = QVariantMap{
        {QStringLiteral("whichItem"), 1},
        {QStringLiteral("excludeCustomIcon"), 0},
        {QStringLiteral("neastedEmptied"), request.value(QStringLiteral("neastedEmptied")).toBool()},
    };
    dict[kIsASearchForEmptyFoldersAfterTrashed] = true;
    const QString name = StringTable::localized(QStringLiteral("List_of_Managed_Folders"));
    QVariantList list;
    // Each emptied folder becomes a location of its own under one shared name. No paths give an
    // empty list, and doCheckEmptyFoldersAfterTrashed then tests nothing.
    for (const QVariant& p : request.value(QStringLiteral("emptiesPath")).toList()) {
        list << QVariantMap{{kPath, p.toString()},
                            {kName, name},
                            {kExcluded, QVariantList()},
                            {QStringLiteral("freeSize"), 0},
                            {QStringLiteral("totSize"), 0},
                            {QStringLiteral("isLocked"), false},
                            {kIsDisk, false},
                            {kIsAppSupport, false}};
    }
    dict[kListToScan] = list;
    return dict;
}

void QBZTSearchController::doCheckEmptyFoldersAfterTrashed()
{
    // 1.
    isSearchSynchronize = false;
    if (!locsArray.isEmpty()) {
        const QVariantMap first = locsArray.first().toMap();
        showLocation({{kName, first.value(kName)}, {kPath, first.value(kPath)}});
    }
    // 2. Each listed folder is tested itself; nothing inside it is walked.
    for (const QVariant& v : std::as_const(locsArray)) {
        // Leaves by break, not by return, because t1IsWorking still has to be cleared after the
        // loop.
        if (wasStopped())
            break;
        const QString path = v.toMap().value(kPath).toString();
        SearchCatalogEntry entry;
        // The order matters: an empty path is never looked up, and entry is read only once
        // describe has filled it. A path that now leads to a file is skipped as well.
        if (path.isEmpty() || SearchFolderListing::describe(path, entry) != kNoErr || !entry.isFolder()) {
            // A folder that went meanwhile: the others are still tested.
            qWarning().noquote() << "Search: emptied folder not found, skipped:" << path;
            // skippedLocations_ is changed under progressLock, which is held until continue leaves
            // this block.
            QMutexLocker lock(&progressLock);
            skippedLocations_ << path;
            continue;
        }
        SearchItemInfo item;
        item.ref = entry.ref;
        if (!setCurrVariables(&item, entry, -1))
            continue;
        item.setOriginalName(originalName(entry.name));
        processFolderItem(std::move(item));
    }
    // 3.
    t1IsWorking = false;
}

} // namespace ferrow
