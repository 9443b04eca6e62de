/*
 * Reads one folder level at a time into browser items and keeps them in a tree whose nodes own
 * their children. A node lists its folder on the first count request and sets a listed flag; until
 * that flag is cleared, later requests answer from memory. Removing or forgetting children
 * destroys their whole subtrees, so raw node pointers held elsewhere die with them.
 */
#include "app/QBZTLocationFileSystem.h"

#include "engine/SearchFolderListing.h"
#include "foundation/QBFilesUtilities.h"
#include "platform/FinderInfo.h"
#include "platform/PathBytes.h"
#include "platform/StandardPaths.h"

#include <QDir>

namespace ferrow {

namespace {
// "/a/b" gives "/a"; "/a", "/" and a string without a slash all give "/".
QString parentOf(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash <= 0 ? QStringLiteral("/") : path.left(slash);
}

QStringList expanded(const QStringList& paths)
{
    QStringList out;
    for (const QString& p : paths)
        out << QDir::cleanPath(paths::expandTilde(p));
    return out;
}
} // namespace

bool PathOrParentIsExcluded(const QString& path, const QStringList& excluded)
{
    // The exclusions are expanded and cleaned, but path is compared as given, so it must already
    // be absolute and clean. Only the direct parent counts: excluding "/a" covers "/a/b" but not
    // "/a/b/c".
    const QStringList ex = expanded(excluded);
    return ex.contains(path) || ex.contains(parentOf(path));
}

std::vector<QBZTLocationFileSystem> QBZTLocationFileSystem::listFolder(const QString& folder,
                                                                       const QStringList& excluded,
                                                                       bool showInvisibles)
{
    std::vector<QBZTLocationFileSystem> out;
    const QStringList ex = expanded(excluded);
    if (ex.contains(QDir::cleanPath(folder)))
        return out;    // the items directly in an excluded folder
    SearchFolderListing listing;
    if (listing.open(folder, true) != kNoErr)
        return out;
    std::vector<SearchCatalogEntry> batch;
    OSErr status = kNoErr;
    do {
        batch.clear();
        status = listing.nextBatch(batch);
        // The batch is handled before its status is tested, because the call that reports the end
        // may still deliver entries. A failure midway keeps the items gathered so far.
        for (const SearchCatalogEntry& e : batch) {
            QBZTLocationFileSystem item;
            item.path = e.ref.path;
            if (ex.contains(item.path))
                continue;
            item.isInvisible = e.name.startsWith(QLatin1Char('.')) ||
                               (e.finderInfo.finderFlags() & 0x4000) != 0;
            if (item.isInvisible && !showInvisibles)
                continue;
            // A package by its has-bundle flag or its extension.
            const bool package = e.isFolder() && QBFilesUtilities::folderPathIsPackage(item.path, e.finderInfo.finderFlags());
            // A package counts as a file here, so the tree cannot be opened into it.
            item.isFolder = e.isFolder() && !package;
            item.name = displayFileName(e.name);
            if (package && e.isFolder() && item.name.endsWith(QStringLiteral(".app"), Qt::CaseInsensitive))
                item.name.chop(4);
            out.push_back(std::move(item));
        }
    } while (status == kNoErr);
    return out;
}

int QBZTLocationTreeNode::numberOfChildren(const QStringList& excluded, bool showInvisibles)
{
    if (!listed_ && data_.isFolder) {
        for (QBZTLocationFileSystem& item : QBZTLocationFileSystem::listFolder(data_.path, excluded, showInvisibles))
            children_.push_back(std::make_unique<QBZTLocationTreeNode>(std::move(item), this));
        // Set even when nothing was found, so an empty or unreadable folder is not read again at
        // each count.
        listed_ = true;
    }
    return int(children_.size());
}

QBZTLocationTreeNode* QBZTLocationTreeNode::childAtIndex(int i) const
{
    return i >= 0 && i < int(children_.size()) ? children_[size_t(i)].get() : nullptr;
}

int QBZTLocationTreeNode::indexOfChild(const QBZTLocationTreeNode* child) const
{
    for (size_t i = 0; i < children_.size(); ++i)
        if (children_[i].get() == child)
            return int(i);
    return -1;
}

void QBZTLocationTreeNode::adoptChildren(QBZTLocationTreeNode& other)
{
    for (auto& c : other.children_) {
        // The children were built with the other node as parent, which may be a short-lived local;
        // without this their parent pointers would dangle. The nodes themselves do not move, only
        // their ownership.
        c->parent_ = this;
        children_.push_back(std::move(c));
    }
    other.children_.clear();
    listed_ = true;
}

void QBZTLocationTreeNode::removeAllChildren()
{
    children_.clear();
    listed_ = false;
}

bool QBZTLocationTreeNode::removeChild(const QBZTLocationTreeNode* child)
{
    const int i = indexOfChild(child);
    if (i < 0)
        return false;
    // Destroys the child and its subtree. The listed flag stays set, so the remaining children are
    // not read again.
    children_.erase(children_.begin() + i);
    return true;
}

// Unlike listFolder, this tests neither exclusions nor visibility: an invisible item is marked but
// still added. Setting the listed flag keeps numberOfChildren from reading a folder over the
// appended results.
void QBZTLocationTreeNode::appendItem(const QString& path)
{
    SearchCatalogEntry e;
    if (SearchFolderListing::describe(path, e) != kNoErr)
        return;
    QBZTLocationFileSystem item;
    item.path = path;
    const QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    item.isInvisible = name.startsWith(QLatin1Char('.')) || (e.finderInfo.finderFlags() & 0x4000) != 0;
    const bool package = e.isFolder() && QBFilesUtilities::folderPathIsPackage(path, e.finderInfo.finderFlags());
    item.isFolder = e.isFolder() && !package;
    item.name = displayFileName(name);
    if (package && e.isFolder() && item.name.endsWith(QStringLiteral(".app"), Qt::CaseInsensitive))
        item.name.chop(4);
    children_.push_back(std::make_unique<QBZTLocationTreeNode>(std::move(item), this));
    listed_ = true;
}

} // namespace ferrow
