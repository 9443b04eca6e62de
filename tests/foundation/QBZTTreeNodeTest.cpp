/*
 * Checks the tree node's child order, parent links and lifetime, and the list helper that inserts
 * several items at an index. A parent holds its children through shared pointers, while a child
 * only refers back to its parent without keeping it alive. Inserting sets that link and removing
 * clears it.
 */
#include "foundation/MutableArrayExtensions.h"
#include "foundation/QBZTTreeNode.h"

#include <gtest/gtest.h>

using namespace ferrow;

namespace {

// Gives a node readable text. The node puts braces around it, so data named "a" is listed as
// "{a}".
class NamedData : public QBZTLocationTreeNodeData {
public:
    explicit NamedData(QString n) : name(std::move(n)) {}
    QString description() const override { return name; }
    QString name;
};

QBZTTreeNode::Ptr node(const QString& name)
{
    return QBZTTreeNode::initWithData(std::make_shared<NamedData>(name));
}

QStringList names(const QList<QBZTTreeNode::Ptr>& nodes)
{
    QStringList out;
    for (const auto& n : nodes)
        out << n->description();
    return out;
}

} // namespace

TEST(QBZTTreeNode, InsertSetsParentsAndKeepsOrder)
{
    auto root = node("root");
    auto a = node("a"), b = node("b"), c = node("c"), d = node("d");
    root->insertChild(a, 0);
    root->insertChild(d, 1);
    // Index 1 puts b and c between a and d, keeping their own order.
    root->insertChildren({b, c}, 1);
    EXPECT_EQ(names(root->children()), QStringList({"{a}", "{b}", "{c}", "{d}"}));
    for (const auto& n : {a, b, c, d})
        EXPECT_EQ(n->nodeParent(), root);
    auto x = node("x"), y = node("y");
    root->insertChildren({x, y}, 0);
    EXPECT_EQ(names(root->children()).mid(0, 3), QStringList({"{x}", "{y}", "{a}"}));
    EXPECT_EQ(root->numberOfChildren(), 6);
    // The order is now x, y, a, b, c, d, so c has moved from 2 to 4.
    EXPECT_EQ(root->indexOfChild(c), 4);
    EXPECT_EQ(root->childAtIndex(5), d);
    EXPECT_EQ(root->description(), "{root}");
}

TEST(QBZTTreeNode, RemoveChildClearsTheLinkAndIgnoresStrangers)
{
    auto root = node("root");
    auto a = node("a"), b = node("b");
    root->insertChildren({a, b}, 0);
    auto stranger = node("a");   // equal text, another node
    auto other = node("other");
    other->insertChild(stranger, 0);
    // Children are matched by identity, not text: this does nothing to root and leaves the
    // stranger's link to its real parent alone.
    root->removeChild(stranger);
    EXPECT_EQ(root->numberOfChildren(), 2);
    EXPECT_EQ(stranger->nodeParent(), other);
    EXPECT_EQ(root->indexOfChild(stranger), -1);

    root->removeChild(a);
    EXPECT_EQ(root->numberOfChildren(), 1);
    EXPECT_EQ(a->nodeParent(), nullptr);
    EXPECT_EQ(root->childAtIndex(0), b);
}

TEST(QBZTTreeNode, ChildrenIsACopyAndInitDoesNotAdopt)
{
    auto a = node("a"), b = node("b");
    auto parent = node("p");
    // Passing a parent here sets only this node's own link, and the listed children do not get
    // theirs.
    auto n = QBZTTreeNode::initWithData(std::make_shared<NamedData>("n"), parent, {a, b});
    EXPECT_EQ(n->nodeParent(), parent);
    EXPECT_EQ(n->numberOfChildren(), 2);
    EXPECT_EQ(a->nodeParent(), nullptr);   // not until inserted
    const auto before = n->children();
    n->insertChild(node("c"), 0);
    EXPECT_EQ(before.size(), 2);
    EXPECT_EQ(n->numberOfChildren(), 3);
}

TEST(QBZTTreeNode, ParentLinksDoNotKeepTheTreeAlive)
{
    std::weak_ptr<QBZTTreeNode> weakRoot;
    // Held outside the block so that it outlives root.
    auto child = node("c");
    {
        auto root = node("root");
        weakRoot = root;
        root->insertChild(child, 0);
        EXPECT_EQ(child->nodeParent(), root);
    }
    // The child's link did not keep root alive, and it reads as null afterwards instead of
    // dangling.
    EXPECT_TRUE(weakRoot.expired());
    EXPECT_EQ(child->nodeParent(), nullptr);
}

TEST(MutableArrayExtensions, InsertsInOrderAtIndex)
{
    QList<int> list{1, 2, 3};
    insertObjectsFromArray(list, QList<int>{7, 8}, 1);
    EXPECT_EQ(list, QList<int>({1, 7, 8, 2, 3}));
    // An index equal to the size is valid and appends.
    insertObjectsFromArray(list, QList<int>{9}, list.size());
    EXPECT_EQ(list.last(), 9);
}
