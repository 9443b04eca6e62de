#pragma once
// Calls from the filter and the second pass into parts of the search
// controller that are built in other files: the name preparation and the
// application test of the item step, the empty-folder, orphan and
// unused-preference searches, the walking workers' tag readers, the image
// thread and the folder-content phase.
//
// Each call is resolved when the controller is compiled: when the controller
// has the member (public), it is called; when it has none, the plain
// behaviour written here stands in for it. So this file keeps the filter
// working whichever of those parts a build holds.
#include "engine/QBZTSearchController.h"
#include "engine/QBZTSongTagController.h"

#include <QDir>
#include <QThread>

#include <memory>
#include <utility>

namespace ferrow::seams {

// The name preparation of the item step when the controller has none: the
// comparison name (without its extension when names are compared so) and the
// extension when the criteria need it. No expression is cut off here.
inline bool plainNameForSearch(const QBZTSearchCriteria* c, const QString& name, SearchItemInfo* item)
{
    if (name.isNull())
        return false;
    if (!c)
        return true;
    if ((!c->extensionNedeed() && !c->isName()) || item->comparisonName.isValid())
        return true;
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const bool hasExt = dot > 0 && dot < name.size() - 1;
    const QString base = hasExt ? name.left(dot) : name;
    const QString ext = hasExt ? name.mid(dot + 1) : QString();
    item->comparisonName = c->noExtensionCompare() ? base : name;
    if (c->extensionNedeed()) {
        if (!ext.isEmpty()) {
            item->extension = ext;
        } else if (c->releaseItemNedeed()) {
            item->comparisonName = QVariant();
            item->extension = QString();
            return false;
        } else {
            item->extension = QString();
        }
    }
    return item->comparisonName.isValid();
}

template <typename C>
bool nameForSearch(C& ctl, const QString& name, SearchItemInfo* item)
{
    if constexpr (requires { { ctl.nameForSearch(name, item) } -> std::convertible_to<bool>; })
        return ctl.nameForSearch(name, item);
    else if constexpr (requires { { ctl.nameForSearch(name, *item) } -> std::convertible_to<bool>; })
        return ctl.nameForSearch(name, *item);
    else
        return plainNameForSearch(ctl.criteria(), name, item);
}

// The Classic-or-native test of applications. No Classic application exists
// here, so without the item step's own test every application is native.
template <typename C>
bool isRightApp(C& ctl, SearchItemInfo* item)
{
    if constexpr (requires { { ctl.isRightApp(item) } -> std::convertible_to<bool>; })
        return ctl.isRightApp(item);
    else if constexpr (requires { { ctl.isRightApp(*item) } -> std::convertible_to<bool>; })
        return ctl.isRightApp(*item);
    else
        return !(ctl.criteria() && ctl.criteria()->isClassicApp());
}

// Whether a folder is empty: the empty-folder search's own test, else a plain
// listing (hidden entries count).
template <typename C>
bool startCheckForEmptyFolder(C& ctl, SearchItemInfo* item)
{
    if constexpr (requires { { ctl.startCheckForEmptyFolder(item) } -> std::convertible_to<bool>; })
        return ctl.startCheckForEmptyFolder(item);
    else if constexpr (requires { { ctl.startCheckForEmptyFolder(*item) } -> std::convertible_to<bool>; })
        return ctl.startCheckForEmptyFolder(*item);
    else {
        const QDir dir(item->ref.path);
        return dir.exists() && dir.isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    }
}

template <typename C>
bool isOrphanItem(C& ctl, SearchItemInfo* item)
{
    if constexpr (requires { { ctl.isOrphanItem(item) } -> std::convertible_to<bool>; })
        return ctl.isOrphanItem(item);
    else if constexpr (requires { { ctl.isOrphanItem(*item) } -> std::convertible_to<bool>; })
        return ctl.isOrphanItem(*item);
    else
        return false;
}

template <typename C>
bool isUnusedPreferences(C& ctl, SearchItemInfo* item)
{
    if constexpr (requires { { ctl.isUnusedPreferences(item) } -> std::convertible_to<bool>; })
        return ctl.isUnusedPreferences(item);
    else if constexpr (requires { { ctl.isUnusedPreferences(*item) } -> std::convertible_to<bool>; })
        return ctl.isUnusedPreferences(*item);
    else
        return false;
}

template <typename C>
bool collectAppIsTerminated(C& ctl)
{
    if constexpr (requires { bool(ctl.collectAppIsTerminated); })
        return bool(ctl.collectAppIsTerminated);
    else
        return false;
}

template <typename C>
bool isUnusedPrefsCollecting(C& ctl)
{
    return ctl.criteria() && ctl.criteria()->isUnusedPrefsFile() && !collectAppIsTerminated(ctl);
}

template <typename C>
void setCollectAppIsTerminated(C& ctl)
{
    if constexpr (requires { ctl.collectAppIsTerminated = true; })
        ctl.collectAppIsTerminated = true;
}

// The tag reader of the calling thread: a walking worker's own, else the
// shared one.
template <typename P>
const QBZTSongTagController* readerOf(const P& p)
{
    if constexpr (requires { p.get(); })
        return p.get();
    else if constexpr (std::is_pointer_v<P>)
        return p;
    else
        return &p;
}

template <typename C>
const QBZTSongTagController& tagReaderForCurrentThread(C& ctl)
{
    QThread* current = QThread::currentThread();
    if constexpr (requires { readerOf(ctl.t1TagCntrl); }) {
        if (ctl.t1Thread && ctl.t1Thread.get() == current)
            if (const QBZTSongTagController* r = readerOf(ctl.t1TagCntrl))
                return *r;
    }
    if constexpr (requires { readerOf(ctl.t2TagCntrl); }) {
        if (ctl.t2Thread && ctl.t2Thread.get() == current)
            if (const QBZTSongTagController* r = readerOf(ctl.t2TagCntrl))
                return *r;
    }
    return QBZTSongTagController::sharedControl();
}

// The item step: the filter, then the queue. Without the item step's own
// operation the survivors go straight to their queue.
template <typename C>
void performTestOneForItem(C& ctl, SearchItemInfo item)
{
    if constexpr (requires { ctl.performTestOneForItem(std::move(item)); }) {
        ctl.performTestOneForItem(std::move(item));
    } else {
        if (!ctl.checkForNoSameUniqueCriteria(&item)) {
            ctl.releaseUnusedMemoryItem(item);
            return;
        }
        QMutexLocker lock(&ctl.notificationLock);
        if (item.isImageContent)
            ctl.itemInfoCStyleForImages.push_front(std::move(item));
        else
            ctl.itemInfoCStyle.push_front(std::move(item));
    }
}

// ---- Image thread ---------------------------------------------------------

template <typename C>
bool contentImagesIsWorking(C& ctl)
{
    if constexpr (requires { bool(ctl.contentImagesIsWorking); })
        return bool(ctl.contentImagesIsWorking);
    else
        return false;
}

// Starts the image thread when the controller has one (it starts only when
// its queue holds items and it does not run); answers false when the
// controller has none, for the caller to compare the images itself.
template <typename C>
bool startImageThread(C& ctl)
{
    if constexpr (requires { ctl.startImageContentThreadIfNeeded(); }) {
        ctl.startImageContentThreadIfNeeded();
        return true;
    } else {
        return false;
    }
}

// ---- Folder-content phase -------------------------------------------------

template <typename C>
bool foldersAlreadyGathered(C& ctl)
{
    if constexpr (requires { bool(ctl.foldersAlreadyGathered); })
        return bool(ctl.foldersAlreadyGathered);
    else
        return false;
}

// Runs the content phase over the sorted tree; false when the controller has
// no content phase.
template <typename C>
bool runFolderContentPhase(C& ctl)
{
    if constexpr (requires { ctl.runFolderContentPhase(); }) {
        ctl.runFolderContentPhase();
        return true;
    } else if constexpr (requires { ctl.iterateFoldersTreeForContentTest(ctl.checkTree.get()); }) {
        if constexpr (requires { ctl.foldersContentIsWorking = true; })
            ctl.foldersContentIsWorking = true;
        std::unique_ptr<TreeToCheck> tree = std::move(ctl.checkTree);
        ctl.iterateFoldersTreeForContentTest(tree.get());
        tree.reset();
        if constexpr (requires { ctl.foldersContentIsWorking = false; })
            ctl.foldersContentIsWorking = false;
        return true;
    } else {
        return false;
    }
}

// Hands a node to the content phase; gives it back when there is none.
template <typename C>
std::unique_ptr<TreeToCheck> secondTestForFolderContent(C& ctl, std::unique_ptr<TreeToCheck> node)
{
    if constexpr (requires { ctl.secondTestForFolderContent(std::move(node)); }) {
        ctl.secondTestForFolderContent(std::move(node));
        return nullptr;
    } else {
        return node;
    }
}

// ---- Nested empty folders -------------------------------------------------

template <typename C>
qint16 folderAlreadyExists(C& ctl, TreeToCheck* root, TreeToCheck* node)
{
    if constexpr (requires { { ctl.folderAlreadyExists(root, node) } -> std::convertible_to<qint16>; })
        return ctl.folderAlreadyExists(root, node);
    else
        return 0;
}

// Puts a node into the found-folder tree while that tree is still being
// built; gives the node back when it is not (or there is no such tree).
template <typename C>
std::unique_ptr<TreeToCheck> addToFoundFolders(C& ctl, std::unique_ptr<TreeToCheck> node)
{
    if constexpr (requires {
                      bool(ctl.duplicateFoldersAlreadyChecked);
                      ctl.addFolderToNode(std::move(node), ctl.foldersTree);
                  }) {
        if (!bool(ctl.duplicateFoldersAlreadyChecked)) {
            ctl.addFolderToNode(std::move(node), ctl.foldersTree);
            return nullptr;
        }
    }
    return node;
}

} // namespace ferrow::seams
