/*
 * Presents the controller's node tree to a Qt view, with each index carrying a raw pointer to its
 * node. Expansion goes through canFetchMore and fetchMore, which list a folder and announce its
 * rows; collapse removes them again. Exclusions travel the other way: the model hands nodes to the
 * controller, whose signals come back to bracket the removal. Each change to the tree must lie
 * between the matching begin and end calls, or the view keeps indexes to destroyed nodes.
 */
#include "app/QBZTLocationTreeModel.h"

#include "app/QBZTLocationController.h"
#include "app/QBZTLocationFileSystem.h"
#include "foundation/QBDocumentKinds.h"

#include <QMimeData>

#include <algorithm>

namespace ferrow {

QBZTLocationTreeModel::QBZTLocationTreeModel(QBZTLocationController* controller, QObject* parent)
    : QAbstractItemModel(parent), controller_(controller)
{
    connect(controller, &QBZTLocationController::browserWillReset, this, [this] { beginResetModel(); });
    connect(controller, &QBZTLocationController::browserDidReset, this, [this] { endResetModel(); });
    // Arrives while the node is still in place, so the row number is valid. For a top-level node
    // the parent is the root, which maps to the invalid index Qt expects.
    connect(controller, &QBZTLocationController::nodeWillBeRemoved, this,
            [this](QBZTLocationTreeNode* parent, int row) { beginRemoveRows(indexOfNode(parent), row, row); });
    connect(controller, &QBZTLocationController::nodeRemoved, this, [this] { endRemoveRows(); });
    connect(controller, &QBZTLocationController::exclusionsChanged, this, [this] {
        // The excluded look of the remaining rows.
        if (rowCount() > 0)
            emit dataChanged(index(0, 0), index(rowCount() - 1, 0), {IsExcludedRole});
    });
}

QBZTLocationTreeNode* QBZTLocationTreeModel::nodeOf(const QModelIndex& index) const
{
    // The invalid index stands for the root, which is null while the browser is closed.
    if (!index.isValid())
        return controller_ ? controller_->rootItem() : nullptr;
    return static_cast<QBZTLocationTreeNode*>(index.internalPointer());
}

QModelIndex QBZTLocationTreeModel::indexOfNode(QBZTLocationTreeNode* node) const
{
    // The root has no parent node and so gets the invalid index. Other nodes look up their row by
    // a search among their siblings, so the row is right after removals.
    if (!node || !node->nodeParent())
        return {};
    return createIndex(node->nodeParent()->indexOfChild(node), 0, node);
}

QModelIndex QBZTLocationTreeModel::index(int row, int column, const QModelIndex& parent) const
{
    QBZTLocationTreeNode* p = nodeOf(parent);
    if (!p || column != 0)
        return {};
    QBZTLocationTreeNode* child = p->childAtIndex(row);
    return child ? createIndex(row, 0, child) : QModelIndex();
}

QModelIndex QBZTLocationTreeModel::parent(const QModelIndex& child) const
{
    if (!child.isValid())
        return {};
    return indexOfNode(nodeOf(child)->nodeParent());
}

int QBZTLocationTreeModel::rowCount(const QModelIndex& parent) const
{
    QBZTLocationTreeNode* p = nodeOf(parent);
    if (!p || parent.column() > 0)
        return 0;
    // Counts only what is already listed; asking for the row count never reads the disk.
    return p->childCount();
}

int QBZTLocationTreeModel::columnCount(const QModelIndex&) const { return 1; }

bool QBZTLocationTreeModel::hasChildren(const QModelIndex& parent) const
{
    QBZTLocationTreeNode* p = nodeOf(parent);
    if (!p)
        return false;
    // The root answers by its real rows. A folder below it answers yes before it is listed, so the
    // view offers to expand it; an empty one is found out only on expansion.
    if (!parent.isValid())
        return rowCount(parent) > 0;
    return p->nodeData().isFolder;
}

bool QBZTLocationTreeModel::canFetchMore(const QModelIndex& parent) const
{
    QBZTLocationTreeNode* p = nodeOf(parent);
    // The root is left out, since the controller fills it.
    return parent.isValid() && p && p->nodeData().isFolder && !p->isListed();
}

void QBZTLocationTreeModel::fetchMore(const QModelIndex& parent)
{
    QBZTLocationTreeNode* p = nodeOf(parent);
    if (!p || !controller_ || p->isListed())
        return;
    // Listed apart first (no second fetch meanwhile), then announced as one
    // insertion.
    p->markListed();
    // A copy of the node without children does the reading, so the number of rows is known before
    // the tree changes. Three items, for instance, are announced as rows 0 to 2 and then moved
    // over in one step.
    QBZTLocationTreeNode listed(p->nodeData(), nullptr);
    const int n = listed.numberOfChildren(controller_->excludedItems(), controller_->showInvisiblesCheck());
    // The folder stays marked as listed, so the view does not ask for it again while it is open.
    if (n == 0)
        return;
    beginInsertRows(parent, 0, n - 1);
    p->adoptChildren(listed);
    endInsertRows();
}

void QBZTLocationTreeModel::collapse(const QModelIndex& index)
{
    QBZTLocationTreeNode* p = nodeOf(index);
    if (!p || !index.isValid())
        return;
    const int n = rowCount(index);
    if (n > 0)
        beginRemoveRows(index, 0, n - 1);
    // Only the children go here. The node still counts as listed until the removal is announced,
    // so canFetchMore answers no if the view asks in between.
    p->clearChildren();
    if (n > 0)
        endRemoveRows();
    // Listed again on the next expansion.
    if (controller_)
        controller_->outlineViewItemDidCollapse(p);
}

QVariant QBZTLocationTreeModel::data(const QModelIndex& index, int role) const
{
    QBZTLocationTreeNode* n = index.isValid() ? nodeOf(index) : nullptr;
    if (!n)
        return {};
    const QBZTLocationFileSystem& d = n->nodeData();
    switch (role) {
    case Qt::DisplayRole:
        return d.name;
    case Qt::DecorationRole:
        // The item's own icon from the desktop's theme, fetched once, when
        // the row is first shown.
        if (d.image.isNull())
            n->setImage(QBDocumentKinds::iconOfItem(d.path, FileRef(), QSize(kIconSize, kIconSize)));
        // Read again from the node, which now holds the fetched image; later paints take it from
        // there.
        return n->nodeData().image;
    case Qt::ToolTipRole:
    case PathRole:
        return d.path;
    case IsFolderRole:
        return d.isFolder;
    case IsInvisibleRole:
        return d.isInvisible;
    case IsExcludedRole:
        return controller_ && controller_->itemIsExcluded(d.path);
    default:
        return {};
    }
}

Qt::ItemFlags QBZTLocationTreeModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
}

QStringList QBZTLocationTreeModel::mimeTypes() const
{
    return {QStringLiteral("text/uri-list"), QBZTLocationController::sublocationPboardType()};
}

QMimeData* QBZTLocationTreeModel::mimeData(const QModelIndexList& indexes) const
{
    QStringList paths;
    for (const QModelIndex& i : indexes)
        if (i.column() == 0)
            paths << i.data(PathRole).toString();
    // The result is null when no folder is among the rows, and the view then starts no drag.
    return QBZTLocationController::sublocationMimeData(paths);
}

namespace {
// Rows of a tree in display order: by their chain of row numbers.
QList<int> chainOf(const QModelIndex& i)
{
    // The third row under the second top-level row gives {1, 2}. Lists compare element by element
    // and a prefix is smaller, so {1, 2} > {1} > {0, 5}, which is display order reversed.
    QList<int> c;
    for (QModelIndex x = i; x.isValid(); x = x.parent())
        c.prepend(x.row());
    return c;
}
} // namespace

QStringList QBZTLocationTreeModel::pathsOf(QModelIndexList rows) const
{
    std::sort(rows.begin(), rows.end(), [](const QModelIndex& a, const QModelIndex& b) { return chainOf(a) > chainOf(b); });
    QStringList out;
    for (const QModelIndex& i : rows)
        out << i.data(PathRole).toString();
    return out;
}

void QBZTLocationTreeModel::excludeRows(const QModelIndex& pressed, const QModelIndexList& selected)
{
    // An invalid pressed index, as from a menu without a row under it, means the selection.
    QModelIndexList rows = selected.contains(pressed) || !pressed.isValid() ? selected : QModelIndexList{pressed};
    // From the lowest row up, so that the rows above keep their numbers.
    std::sort(rows.begin(), rows.end(), [](const QModelIndex& a, const QModelIndex& b) { return chainOf(a) > chainOf(b); });
    // Nodes are collected before the first removal, because the plain indexes go stale once rows
    // leave. The order also puts a child before its folder: {1, 2} is excluded before {1}, whose
    // removal would otherwise destroy the child while its pointer still waits in the list.
    QList<QBZTLocationTreeNode*> nodes;
    for (const QModelIndex& i : rows)
        if (QBZTLocationTreeNode* n = nodeOf(i); n && i.isValid() && !nodes.contains(n))
            nodes << n;
    for (QBZTLocationTreeNode* n : nodes)
        if (controller_)
            controller_->excludeNode(n);
}

} // namespace ferrow
