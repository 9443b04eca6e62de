#pragma once
// A node of an ordered tree: one data object, the children in order, and a
// non-owning link to the parent. A node owns its data and its children, so
// releasing a root releases the whole tree; parent links never own, so no
// cycle keeps a tree alive. No lock: one thread at a time.
#include "foundation/QBZTLocationTreeNodeData.h"

#include <QList>
#include <QString>

#include <memory>

namespace ferrow {

class QBZTTreeNode : public std::enable_shared_from_this<QBZTTreeNode> {
public:
    using Ptr = std::shared_ptr<QBZTTreeNode>;
    using Data = std::shared_ptr<QBZTLocationTreeNodeData>;

    // Keeps the data and the given children, records the parent. The parent
    // links of the children are not touched.
    static Ptr initWithData(Data data, const Ptr& parent = nullptr, const QList<Ptr>& children = {});
    virtual ~QBZTTreeNode();

    const Data& nodeData() const { return nodeData_; }
    void setNodeParent(const Ptr& parent) { nodeParent_ = parent; }
    // The parent, or null for a root (or once the parent is gone).
    Ptr nodeParent() const { return nodeParent_.lock(); }

    // Inserts node at index and makes this node its parent.
    void insertChild(const Ptr& node, qsizetype index);
    // Inserts nodes at index, index + 1, ... in order, each with this parent.
    void insertChildren(const QList<Ptr>& nodes, qsizetype index);
    // Removes node (compared by identity); nothing when it is not a child.
    void removeChild(const Ptr& node);
    // Position of node among the children, or -1.
    qsizetype indexOfChild(const Ptr& node) const;
    qsizetype numberOfChildren() const { return nodeChildren_.size(); }
    // A copy of the children in order.
    QList<Ptr> children() const { return nodeChildren_; }
    // The index must be below numberOfChildren().
    Ptr childAtIndex(qsizetype index) const { return nodeChildren_.at(index); }
    // "{<description of the data>}".
    QString description() const;

protected:
    QBZTTreeNode(Data data, const Ptr& parent, const QList<Ptr>& children);

private:
    std::weak_ptr<QBZTTreeNode> nodeParent_;
    Data nodeData_;
    QList<Ptr> nodeChildren_;
};

} // namespace ferrow
