/*
 * Builds and edits an ordered tree in which a node's child list and the children's weak parent
 * links have to agree. The insert and remove methods change both sides, while the constructor
 * stores the child list and leaves the children's links alone. Children are matched by pointer,
 * not by their data.
 */
#include "foundation/QBZTTreeNode.h"

#include "foundation/MutableArrayExtensions.h"

namespace ferrow {

QBZTTreeNode::QBZTTreeNode(Data data, const Ptr& parent, const QList<Ptr>& children)
    : nodeParent_(parent), nodeData_(std::move(data)), nodeChildren_(children)
{
}

QBZTTreeNode::~QBZTTreeNode() = default;

QBZTTreeNode::Ptr QBZTTreeNode::initWithData(Data data, const Ptr& parent, const QList<Ptr>& children)
{
    // The constructor is protected, so make_shared cannot reach it. The shared_ptr made here is
    // what lets shared_from_this() work in the inserts.
    return Ptr(new QBZTTreeNode(std::move(data), parent, children));
}

void QBZTTreeNode::insertChild(const Ptr& node, qsizetype index)
{
    if (!node)
        return;
    nodeChildren_.insert(index, node);
    node->setNodeParent(shared_from_this());
}

void QBZTTreeNode::insertChildren(const QList<Ptr>& nodes, qsizetype index)
{
    insertObjectsFromArray(nodeChildren_, nodes, index);
    const Ptr self = shared_from_this();
    for (const Ptr& n : nodes)
        if (n)
            n->setNodeParent(self);
}

void QBZTTreeNode::removeChild(const Ptr& node)
{
    const qsizetype i = indexOfChild(node);
    if (i < 0)
        return;
    // The link goes first; then the parent lets the child go.
    node->nodeParent_.reset();
    nodeChildren_.removeAt(i);
}

qsizetype QBZTTreeNode::indexOfChild(const Ptr& node) const
{
    // The first match wins: in {a, b, a} the index of a is 0.
    for (qsizetype i = 0; i < nodeChildren_.size(); ++i)
        if (nodeChildren_.at(i) == node)
            return i;
    return -1;
}

QString QBZTTreeNode::description() const
{
    return QStringLiteral("{%1}").arg(nodeData_ ? nodeData_->description() : QStringLiteral("(null)"));
}

} // namespace ferrow
