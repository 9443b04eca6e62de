#pragma once
// The comparison tree of a search whose chain compares sizes first, split
// by size: a table from each size met to the tree of the items of that size.
//
// When the size is the first step of the comparison chain that is on, two
// items of different sizes are ordered by their sizes alone, so the items of
// one size form one run of the tree's order and an item only ever needs to
// meet items of its own size to find its group. The table takes the item to
// that run's own tree in one look-up, where a single tree over every size
// walks it down about two log2(n) nodes, most of them of other sizes, each
// a cache miss. An item of a size met for the first time meets nothing.
//
// The table keeps no order of its own: the trees are handed out by size
// when they are needed as one tree (folded, largest sizes first, the order
// of the comparison tree) or emptied at the end of the search.
#include "engine/SearchRecords.h"

#include <functional>
#include <memory>
#include <vector>

namespace ferrow {

class SizeTable {
public:
    // The root of the tree of the items of this size (empty when none yet).
    std::unique_ptr<TreeToCheck>& rootFor(quint64 size);

    bool empty() const { return used_ == 0; }
    // Sizes with a tree.
    std::size_t sizes() const { return used_; }

    // Every tree, the largest size first, handed to take (the table is then
    // empty).
    void takeTrees(const std::function<void(std::unique_ptr<TreeToCheck>)>& take);
    // One balanced tree of every node, in the order of the trees (nodes of
    // larger sizes on the left, as the chain sorts them); the table is then
    // empty.
    std::unique_ptr<TreeToCheck> fold();
    void clear();

private:
    // No file is this long: the mark of a slot no size has taken.
    static constexpr quint64 kFree = ~quint64(0);
    struct Slot {
        quint64 size = kFree;
        std::unique_ptr<TreeToCheck> root;
    };
    std::size_t indexOf(quint64 size) const;
    void grow();

    std::vector<Slot> slots_;
    std::size_t used_ = 0;
};

} // namespace ferrow
