#include "engine/SizeTable.h"

#include <algorithm>

namespace ferrow {

namespace {

// A size's first slot: Fibonacci hashing spreads sizes that differ in their
// low bits (most of them) over the whole table.
std::size_t hashOf(quint64 size, std::size_t capacity)
{
    return std::size_t((size * 0x9E3779B97F4A7C15ull) >> 32) & (capacity - 1);
}

// The nodes of a tree in its order (left subtree, node, right subtree),
// taken out of it, without recursion.
void appendInOrder(std::unique_ptr<TreeToCheck> root, std::vector<std::unique_ptr<TreeToCheck>>& out)
{
    std::vector<std::unique_ptr<TreeToCheck>> stack;
    while (root || !stack.empty()) {
        while (root) {
            std::unique_ptr<TreeToCheck> left = std::move(root->left);
            stack.push_back(std::move(root));
            root = std::move(left);
        }
        std::unique_ptr<TreeToCheck> node = std::move(stack.back());
        stack.pop_back();
        root = std::move(node->right);
        out.push_back(std::move(node));
    }
}

// A balanced tree of nodes[from, to) in that order, with its heights.
std::unique_ptr<TreeToCheck> balancedTree(std::vector<std::unique_ptr<TreeToCheck>>& nodes, std::size_t from,
                                          std::size_t to)
{
    if (from >= to)
        return nullptr;
    const std::size_t mid = from + (to - from) / 2;
    std::unique_ptr<TreeToCheck> node = std::move(nodes[mid]);
    node->left = balancedTree(nodes, from, mid);
    node->right = balancedTree(nodes, mid + 1, to);
    const int l = node->left ? node->left->height : 0;
    const int r = node->right ? node->right->height : 0;
    node->height = qint8(1 + std::max(l, r));
    return node;
}

} // namespace

std::size_t SizeTable::indexOf(quint64 size) const
{
    const std::size_t mask = slots_.size() - 1;
    std::size_t i = hashOf(size, slots_.size());
    while (slots_[i].size != size && slots_[i].size != kFree)
        i = (i + 1) & mask;
    return i;
}

void SizeTable::grow()
{
    std::vector<Slot> old = std::move(slots_);
    slots_ = std::vector<Slot>(old.empty() ? 64 : old.size() * 2);
    for (Slot& s : old) {
        if (s.size != kFree) {
            Slot& to = slots_[indexOf(s.size)];
            to.size = s.size;
            to.root = std::move(s.root);
        }
    }
}

std::unique_ptr<TreeToCheck>& SizeTable::rootFor(quint64 size)
{
    // At most three quarters full: a look-up meets a few other sizes, in
    // neighbouring slots.
    if (slots_.empty() || (used_ + 1) * 4 > slots_.size() * 3)
        grow();
    Slot& s = slots_[indexOf(size)];
    if (s.size == kFree) {
        s.size = size;
        ++used_;
    }
    return s.root;
}

void SizeTable::takeTrees(const std::function<void(std::unique_ptr<TreeToCheck>)>& take)
{
    std::vector<Slot*> taken;
    taken.reserve(used_);
    for (Slot& s : slots_) {
        if (s.size != kFree)
            taken.push_back(&s);
    }
    std::sort(taken.begin(), taken.end(), [](const Slot* a, const Slot* b) { return a->size > b->size; });
    std::vector<Slot> held = std::move(slots_);
    slots_.clear();
    used_ = 0;
    for (Slot* s : taken) {
        if (s->root)
            take(std::move(s->root));
    }
}

std::unique_ptr<TreeToCheck> SizeTable::fold()
{
    std::vector<std::unique_ptr<TreeToCheck>> nodes;
    takeTrees([&nodes](std::unique_ptr<TreeToCheck> root) { appendInOrder(std::move(root), nodes); });
    return balancedTree(nodes, 0, nodes.size());
}

void SizeTable::clear()
{
    takeTrees([](std::unique_ptr<TreeToCheck> root) { dismantleTree(root); });
}

} // namespace ferrow
