// The small trees of the library gathering: identifiers gathered once, the
// container tree, the tree of library files to skip, and the grouping of
// smart-folder results by location.
#include "engine/QBZTSearchController.h"
#include "platform/PathBytes.h"

#include "engine/QBZTSearchProgressDelegate.h"
#include "engine/SearchKeys.h"
#include "platform/StringTable.h"

#include <QDir>
#include <QFile>
#include <QMutexLocker>
#include <QtDebug>

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <new>

namespace ferrow {

namespace {

// The new name against a node's name, without regard to case: 1 when the
// node's name sorts after the new one.
int compareNames(const QString& newName, const QString& nodeName)
{
    // The sign is turned round: "apple" against a node named "Pear" gives 1, which the file tree
    // reads as go left. Names that differ only in case give 0.
    const int c = QString::compare(newName, nodeName, Qt::CaseInsensitive);
    return c < 0 ? 1 : (c > 0 ? -1 : 0);
}

bool sameFile(const FileRef& a, const FileRef& b)
{
    // Device and inode decide. Only when both are zero, as in a ref that carries just a path, does
    // the path have to match as well; otherwise two such refs would pass for one file.
    return a.device == b.device && a.inode == b.inode && (a.device || a.inode || a.path == b.path);
}

struct NodeFacts {
    quint64 device = 0;
    quint64 inode = 0;
};

bool factsOf(const QString& path, NodeFacts& f)
{
    struct stat st {};
    // lstat looks at a symbolic link itself, not at its target. On failure f keeps its old values,
    // so callers must test the result.
    if (::lstat(SystemPath(path).c_str(), &st) != 0)
        return false;
    f.device = st.st_dev;
    f.inode = st.st_ino;
    return true;
}

QString parentOf(const QString& path)
{
    // "/a/b" gives "/a"; "/a" and "/" both give "/", so a climb ends at the root.
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash <= 0 ? QStringLiteral("/") : path.left(slash);
}

} // namespace

// ---- Node-ID tree ---------------------------------------------------------------

qint16 QBZTSearchController::idAlreadyExist(quint32 nodeID)
{
    std::unique_ptr<NumberTree> node(new (std::nothrow) NumberTree);
    if (!node)
        return kDupFNErr;
    node->number = nodeID;
    bool found = false;
    {
        // The lock spans the reset, the insertion and the copy into found, because fileIDWasFound
        // is a member shared by all callers.
        QMutexLocker lock(&nodeIdLock);
        fileIDWasFound = false;
        addNodeNumberToTree(node, numberTreeIDs);
        found = fileIDWasFound;
    }
    // A number found leaves the new node with us; it goes here.
    return found ? kDupFNErr : kNoErr;
}

qint16 QBZTSearchController::idAlreadyExist(const FileRef& ref)
{
    QMutexLocker lock(&nodeIdLock);
    // The pair goes into a set of its own, apart from numberTreeIDs, so the two overloads do not
    // see each other's entries. The second insertion of a pair reports the duplicate.
    return gatheredFileIds.insert({ref.device, ref.inode}).second ? kNoErr : kDupFNErr;
}

void QBZTSearchController::addNodeNumberToTree(std::unique_ptr<NumberTree>& node, std::unique_ptr<NumberTree>& root)
{
    // place points at the link to fill, not at a node, so an empty root and an empty child are
    // handled alike. On a duplicate the function returns before the move and the caller still owns
    // the node. The shown caller holds nodeIdLock.
    std::unique_ptr<NumberTree>* place = &root;
    while (*place) {
        if ((*place)->number == node->number) {
            fileIDWasFound = true;
            return;
        }
        place = node->number > (*place)->number ? &(*place)->right : &(*place)->left;
    }
    *place = std::move(node);
}

void QBZTSearchController::freeNumberTreeNodes(std::unique_ptr<NumberTree> node)
{
    dismantleTree(node);
}

// ---- Container tree ------------------------------------------------------------------

std::unique_ptr<IdsTree> QBZTSearchController::idListTreeWithArray(const QVariantList& containers, qint16* label)
{
    if (containers.isEmpty())
        return nullptr;
    const qsizetype n = containers.size();
    std::unique_ptr<IdsTree> root;
    for (const QVariant& container : containers) {
        // With several containers each one gets its own label. Two containers and a label of -1
        // give the first one's children 0 and the second one's 1, and leave *label at 2. A single
        // container uses the label as passed in and leaves it unchanged.
        if (n > 1 && *label == -1)
            *label = 0;
        const QVariantList ids = container.toMap().value(QStringLiteral("child")).toList();
        for (const QVariant& id : ids) {
            std::unique_ptr<IdsTree> node(new (std::nothrow) IdsTree);
            if (!node)
                continue;
            node->id = id.toInt();
            node->label = *label;
            addNodeIdToTree(std::move(node), root);
        }
        if (n > 1)
            ++*label;
    }
    return root;
}

void QBZTSearchController::addNodeIdToTree(std::unique_ptr<IdsTree> node, std::unique_ptr<IdsTree>& root)
{
    // Equal ids go to the right and are kept, so an id found in two containers has a node for each
    // label.
    std::unique_ptr<IdsTree>* place = &root;
    while (*place)
        place = node->id < (*place)->id ? &(*place)->left : &(*place)->right;
    *place = std::move(node);
}

void QBZTSearchController::freeIDsTreeNodes(std::unique_ptr<IdsTree> node)
{
    dismantleTree(node);
}

// ---- Tree of library files ---------------------------------------------------------------

void QBZTSearchController::addNodeAppRefToTree(std::unique_ptr<FSRefTree> node, std::unique_ptr<FSRefTree>& root)
{
    if (!node)
        return;
    std::unique_ptr<FSRefTree>* place = &root;
    while (*place) {
        // Only nodes met on the way down are compared, and the way depends on the names.
        // findSameAppItem must therefore take the same turns: smaller names left, equal or greater
        // ones right.
        if (sameFile((*place)->ref, node->ref))
            return; // the same file: the new node goes
        const QString newName = node->object.toString();
        const QString nodeName = (*place)->object.toString();
        if (newName.isEmpty() || nodeName.isEmpty())
            return;
        place = compareNames(newName, nodeName) == 1 ? &(*place)->left : &(*place)->right;
    }
    *place = std::move(node);
}

qint16 QBZTSearchController::appItemAlreadyExists(const FSRefTree* root, const SearchItemInfo& item)
{
    // Both lookups answer -2 for a file that is in the tree and 0 for one that is not, or for an
    // empty tree.
    if (!root)
        return 0;
    if (sameFile(root->ref, item.ref))
        return -2;
    return findSameAppItem(item, root);
}

qint16 QBZTSearchController::findSameAppItem(const SearchItemInfo& item, const FSRefTree* node)
{
    while (node) {
        if (sameFile(node->ref, item.ref))
            return -2;
        node = compareNames(item.originalName(), node->object.toString()) == 1 ? node->left.get() : node->right.get();
    }
    return 0;
}

// ---- Grouping by location ------------------------------------------------------------------

QVariantList QBZTSearchController::groupItemsByLocation(const QVariantList& entries)
{
    auto stepText = [](int step) {
        // The localized text may mark the step number as %d or %1; without either it is shown as
        // it is.
        QString text = StringTable::localized(QStringLiteral("managingSmartFolder"));
        if (text.contains(QLatin1String("%d")))
            return text.replace(QLatin1String("%d"), QString::number(step));
        if (text.contains(QLatin1String("%1")))
            return text.arg(step);
        return text;
    };
    onMainThread([t = stepText(2)](QBZTSearchProgressDelegate& d) { d.setMainInfoName(t); });

    // 2. One node per entry that can be read, newest first.
    std::deque<ItemsToManageEntry> nodes;
    // Full device numbers are kept here because node.volume holds only the minor number.
    std::vector<quint64> devices; // parallel to nodes: the volume of each
    quint32 checked = 0;
    int folders = 0;
    for (const QVariant& v : entries) {
        if (wasStopped())
            break;
        {
            QMutexLocker lock(&progressLock);
            setItemsCheckedProgress(++checked);
        }
        const QVariantMap entry = v.toMap();
        const QString path = QDir::cleanPath(entry.value(searchkeys::kPath).toString());
        NodeFacts self;
        // An entry whose path is empty or cannot be read is left out of the result altogether.
        if (path.isEmpty() || !factsOf(path, self))
            continue;
        ItemsToManageEntry node;
        // The inode is cut to 32 bits here and in ancestors alike, so that the two can be
        // compared.
        node.nodeID = quint32(self.inode);
        node.object = entry;
        // Every folder above the entry on its volume, up to the volume's
        // root folder.
        QString current = path;
        bool failed = false;
        // For /mnt/disk/a/b on a volume mounted at /mnt/disk, this collects a and disk, then stops
        // at /mnt, which has another device.
        while (current != QLatin1String("/")) {
            const QString parent = parentOf(current);
            NodeFacts p;
            if (!factsOf(parent, p)) {
                qWarning().noquote() << QStringLiteral("groupItemsByLocation->FSGetCatalogInfo error: %1")
                                            .arg(long(lastStatus()));
                failed = true;
                break;
            }
            if (p.device != self.device)
                break; // current is the root of its volume
            node.ancestors.push_back(quint32(p.inode));
            current = parent;
        }
        // With its chain incomplete, an entry gets no ancestors at all; it is then never marked
        // and stays in the result.
        if (failed)
            node.ancestors.clear();
        if (entry.value(QStringLiteral("isAFolder")).toBool())
            ++folders;
        node.volume = qint16(gnu_dev_minor(self.device));
        // Both containers grow at the front, which keeps their indexes in step and reverses the
        // order of the entries.
        nodes.push_front(std::move(node));
        devices.insert(devices.begin(), self.device);
    }

    // 3. Mark what lies inside a result folder.
    if (folders > 0) {
        onMainThread([t = stepText(3)](QBZTSearchProgressDelegate& d) { d.setMainInfoName(t); });
        quint32 done = 0;
        // A stop ends the marking early; entries not yet marked are still returned.
        for (size_t f = 0; f < nodes.size() && !wasStopped(); ++f) {
            if (!nodes[f].object.toMap().value(QStringLiteral("isAFolder")).toBool())
                continue;
            {
                QMutexLocker lock(&progressLock);
                setItemsCheckedProgress(++done);
            }
            for (size_t m = 0; m < nodes.size(); ++m) {
                ItemsToManageEntry& M = nodes[m];
                if (m == f || M.flag || devices[m] != devices[f] || M.nodeID == nodes[f].nodeID)
                    continue;
                // For the entries /a, /a/b and /c, with /a a folder, /a/b is marked because /a is
                // among its ancestors, and the result is /c, /a.
                if (std::find(M.ancestors.begin(), M.ancestors.end(), nodes[f].nodeID) != M.ancestors.end())
                    M.flag = 1;
            }
        }
    }

    // 4.
    QVariantList result;
    for (ItemsToManageEntry& node : nodes) {
        if (!node.flag)
            result << node.object;
    }
    return result;
}

} // namespace ferrow
