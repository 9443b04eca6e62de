/*
 * Decides file by file whether reading ahead is worth it and returns the block sums read. sumsFor
 * drives the rest: it registers the file's size, reads block 0 of the size's waiting first file
 * once, then reads the file itself, going past block 0 only when that sum is already known for the
 * size. The table sits behind lock_, held for each look-up or change but not while files are read.
 */
#include "engine/SizePartners.h"

#include "engine/QBCrc32.h"

#include <algorithm>

namespace ferrow {

void SizePartners::clear()
{
    forgetSizes();
    bytesRead_.store(0, std::memory_order_relaxed);
}

void SizePartners::forgetSizes()
{
    QMutexLocker lock(&lock_);
    // Swapping with an empty map also gives back the bucket array, which the map's own clear() may
    // keep.
    std::unordered_map<quint64, SizeMet>().swap(sizes_);
}

bool SizePartners::sizeMetBefore(const ItemRef& ref, const SearchWalkFacts& walked)
{
    QMutexLocker lock(&lock_);
    auto [it, first] = sizes_.try_emplace(walked.size);
    if (first) {
        it->second.first = ref;
        it->second.firstWalked = walked;
    }
    return !first;
}

bool SizePartners::takeFirstFile(quint64 size, ItemRef& ref, SearchWalkFacts& walked)
{
    QMutexLocker lock(&lock_);
    auto it = sizes_.find(size);
    if (it == sizes_.end() || it->second.first.isNull())
        return false;
    ref = std::move(it->second.first);
    // A moved-from ItemRef need not be null, so it is reset by hand; the entry itself stays, and
    // the size still counts as met.
    it->second.first = ItemRef();
    walked = it->second.firstWalked;
    return true;
}

void SizePartners::addFirstBlock(quint64 size, quint32 sum)
{
    QMutexLocker lock(&lock_);
    std::vector<quint32>& sums = sizes_[size].firstBlocks;
    if (std::find(sums.begin(), sums.end(), sum) == sums.end())
        sums.push_back(sum);
}

bool SizePartners::firstBlockMet(quint64 size, quint32 sum) const
{
    QMutexLocker lock(&lock_);
    auto it = sizes_.find(size);
    return it != sizes_.end()
           && std::find(it->second.firstBlocks.begin(), it->second.firstBlocks.end(), sum)
                  != it->second.firstBlocks.end();
}

std::unique_ptr<CRCCache> SizePartners::sumsFor(const ItemRef& ref, const SearchWalkFacts& walked)
{
    if (walked.kind != S_IFREG || walked.size < std::max<quint64>(minimumSize(), QBCrc32::kBlockSize + 1))
        return nullptr;
    if (!sizeMetBefore(ref, walked))
        return nullptr;
    quint64 read = 0;
    // The first file of the size: its block 0 only (it may have changed or
    // gone since; then it simply gives no sum to agree with).
    ItemRef first;
    SearchWalkFacts firstWalked;
    if (takeFirstFile(walked.size, first, firstWalked)) {
        std::unique_ptr<CRCCache> sums =
            QBCrc32::blockSumsFromStart(first, firstWalked, [](quint32) { return false; }, &read);
        if (sums)
            addFirstBlock(walked.size, (*sums)[1]);
    }
    // Threads on the same size may both test before either adds its sum; a match missed that way
    // leaves the rest to the search thread.
    std::unique_ptr<CRCCache> sums = QBCrc32::blockSumsFromStart(
        ref, walked, [&](quint32 sum) { return firstBlockMet(walked.size, sum); }, &read);
    if (sums)
        addFirstBlock(walked.size, (*sums)[1]);
    bytesRead_.fetch_add(read, std::memory_order_relaxed);
    return sums;
}

} // namespace ferrow
