#pragma once
// Reading ahead on the walking threads for a duplicate search by content.
//
// The search thread compares each file with those of its size already in the
// comparison tree, reading both as far as they agree. Most of that reading
// is of large files with a partner of their size, and the walking threads
// can do it before the file reaches the search thread: the block sums of a
// file are the same whichever thread reads them.
//
// A large file whose size the walk has met before has block 0 read here,
// and the block 0 of the first file of that size too. When its block 0
// agrees with one of its size met before, the whole file is read and its
// complete block sums go with it to the comparison; otherwise it takes its
// block 0 alone. The first file of each size stays for the search thread to
// read, and a file of a size met only once is never read at all: a unique
// size costs what it did.
//
// The comparison takes the sums as its own (it checks the file is still as
// the walk saw it when it uses them), so groups, their numbers and the
// order of the results are the same as when the search thread reads it all.
#include "engine/SearchRecords.h"
#include "platform/FileRef.h"

#include <QMutex>

#include <atomic>
#include <memory>
#include <unordered_map>
#include <vector>

namespace ferrow {

class SizePartners {
public:
    // Files smaller than this are left to the search thread: their reading
    // costs little beside opening them, and the table stays small.
    static constexpr quint64 kDefaultMinimumSize = 256 * 1024;

    void setMinimumSize(quint64 bytes) { minimumSize_.store(bytes, std::memory_order_relaxed); }
    quint64 minimumSize() const { return minimumSize_.load(std::memory_order_relaxed); }

    // Forgets every size met and the bytes read (at the start of a walk).
    void clear();
    // Forgets every size met, keeping the count of bytes (at its end).
    void forgetSizes();

    // The block sums the walk reads now for the file at ref, of the size its
    // walk facts give: null when nothing is read ahead for it.
    std::unique_ptr<CRCCache> sumsFor(const ItemRef& ref, const SearchWalkFacts& walked);

    // Bytes read ahead since the last clear.
    quint64 bytesRead() const { return bytesRead_.load(std::memory_order_relaxed); }

private:
    struct SizeMet {
        // The first file of the size, until its block 0 is read.
        ItemRef first;
        SearchWalkFacts firstWalked;
        // The distinct sums of block 0 of the files of this size read so far.
        std::vector<quint32> firstBlocks;
    };
    // Registers the file's size: false when it is the first of its size
    // (then kept as the size's first file).
    bool sizeMetBefore(const ItemRef& ref, const SearchWalkFacts& walked);
    // The first file of the size, when its block 0 is still to be read
    // (and takes it out, so that it is read once).
    bool takeFirstFile(quint64 size, ItemRef& ref, SearchWalkFacts& walked);
    void addFirstBlock(quint64 size, quint32 sum);
    bool firstBlockMet(quint64 size, quint32 sum) const;

    std::atomic<quint64> minimumSize_{kDefaultMinimumSize};
    mutable QMutex lock_;
    std::unordered_map<quint64, SizeMet> sizes_;
    std::atomic<quint64> bytesRead_{0};
};

} // namespace ferrow
