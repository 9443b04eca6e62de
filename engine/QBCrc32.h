#pragma once
// Content checksums of a search.
//
// Two files are taken as having the same content when the running sums of
// the CRC-32 values of their 4096-byte blocks agree after every block, data
// fork and resource fork alike. The block sums of a data fork are kept in a
// cache that belongs to the file's search node (TreeToCheck::crcCache):
// entry 0 holds the index L of the last block computed, entry i + 1 the
// running sum after block i. A file compared with several others is thus read
// once, as far as any comparison needed it.
//
// Images are compared by a digest of their decoded pixels: the length of the
// pixel data and the CRC-32 register after the 20 bytes of the SHA-1 of the
// pixels, so that one picture stored in two encodings matches.
//
// Results: 0 same content; -1 or 1 different (ordered by the running sums);
// -2 cannot be compared.
//
// The file comparison uses the instance's buffers and runs on one thread at
// a time (the search thread). The image operations are static, use no buffer
// and may run on any thread.
#include "engine/SearchRecords.h"
#include "platform/FileRef.h"

#include <QImage>
#include <QString>

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

namespace ferrow {

// What a file comparison is to check of its two files, and what it found.
// When it opens a file it checks that the file is still the regular file the
// walk saw, with the same size and modification time; a file that changed
// or cannot be read ends the comparison with -2 and is named here.
struct ContentFileCheck {
    enum class Failure { None, Changed, Unreadable };

    // In: what the walk saw of each file (nothing is checked for facts that
    // are not known).
    SearchWalkFacts expectedOne;
    SearchWalkFacts expectedTwo;
    // In: file one is not read any more; the block sums cached for it stand
    // for it. The comparison then orders file two by those sums; when file
    // two agrees with every one of them it answers 0 if they cover the whole
    // of file one, else -1 (so every file that agrees with them goes the
    // same way).
    bool oneFromCacheOnly = false;
    // In: file one (two) is looked at again when the search ends if it is
    // then called the same as another (the last check of a duplicate
    // search): while its sums are all cached it is not looked at here.
    bool oneCheckedAtEnd = false;
    bool twoCheckedAtEnd = false;

    // Out: which file (1 or 2) made the answer -2, 0 when neither did.
    int failedFile = 0;
    Failure failure = Failure::None;
    QString reason;
};

class QBCrc32 {
public:
    static constexpr quint32 kBlockSize = 4096;
    static constexpr quint32 kPolynomial = 0xEDB88320u;
    // Files are read in runs of whole blocks: the first read of a file is one
    // block, each further read four times the last, up to kReadChunk, so that
    // files that differ early are barely read and long equal files are read
    // in few calls.
    static constexpr std::size_t kReadChunk = 1024 * 1024;

    // `init`: the table and the buffers.
    QBCrc32();
    ~QBCrc32();
    QBCrc32(const QBCrc32&) = delete;
    QBCrc32& operator=(const QBCrc32&) = delete;

    // Compares the forks of two files. messageSize*: the mail message sizes
    // (0 for anything else; both non-zero make them the lengths compared);
    // messageCharsCount*: bytes skipped at the start of each data fork;
    // crc32One/crc32Two: the two files' block-sum cache slots.
    qint16 compareContentOfFile(const FileRef& one, const FileRef& two, bool compareData, bool compareResource,
                                quint32 messageSizeOne, quint32 messageSizeTwo, qint16 messageCharsCountOne,
                                qint16 messageCharsCountTwo, std::unique_ptr<CRCCache>& crc32One,
                                std::unique_ptr<CRCCache>& crc32Two, ContentFileCheck* check = nullptr);

    // The complete block-sum cache of a file of one block at most (size
    // bytes, 0 < size <= kBlockSize), read now; null when the file is not a
    // regular file of that size any more or cannot be read. What the
    // comparison would make of it at its first read.
    // With a folder open as folderFd and the file's name in it (as on disk),
    // the file is opened by that name in that folder, which must be ref's.
    static std::unique_ptr<CRCCache> blockSumsOfSmallFile(const ItemRef& ref, quint64 size, int folderFd = -1,
                                                          const char* name = nullptr);
    // The sum of the file of one block open as fd, of size bytes (1 to
    // kBlockSize), read from its start; false when it cannot be read whole.
    static bool sumOfOneBlockFile(int fd, quint64 size, quint32* sum);
    // The complete cache of a file of one block whose sum is sum.
    static std::unique_ptr<CRCCache> cacheOfOneBlock(quint32 sum);

    // The block sums of a file from its first block, read now on the calling
    // thread, in the form the comparison keeps them. The file must still be
    // the regular file the walk saw (walked: its kind, size and modification
    // time; ref: its inode). After block 0, readOn(the sum of block 0) says
    // whether to read on: if not, the cache holds block 0 alone and a
    // comparison resumes after it; if so, the whole file is read and the
    // cache is complete. Null when the file changed or cannot be read.
    // *bytesRead grows by the bytes read. Any thread.
    static std::unique_ptr<CRCCache> blockSumsFromStart(const FileRef& ref, const SearchWalkFacts& walked,
                                                        const std::function<bool(quint32)>& readOn,
                                                        quint64* bytesRead = nullptr);

    // Whether a block-sum cache holds the sums of its file to the end (such
    // a cache is trimmed to exactly its sums: entry 0, the last block, is
    // two less than its size).
    static bool cacheIsComplete(const CRCCache* cache)
    {
        return cache && cache->size() >= 2 && cache->size() == std::size_t((*cache)[0]) + 2;
    }

    // Compares two images by their digests, computing those missing into the
    // slots (kept there even when the comparison then fails).
    static qint16 compareContentOfPhoto(const FileRef& one, const FileRef& two, std::unique_ptr<ImageDigest>& crc32One,
                                        std::unique_ptr<ImageDigest>& crc32Two);
    // The digest record of the file's first image; null when the file is not
    // a readable image.
    static std::unique_ptr<ImageDigest> CRCForImageWithFSRef(const FileRef& ref);

    // 0 when equal, 1 when a < b, -1 when a > b.
    static qint16 compareForSameNumber(quint32 a, quint32 b);

    // The block CRC of the next block of the open file fd at its current
    // position: at most 4096 bytes and not past fileLength. 0xFFFFFFFF when
    // the position cannot be read, 0 when the read fails.
    quint32 calculateFileCrc(unsigned char* buffer, int fd, quint64 fileLength) const;
    // The CRC register after count bytes (no inversion at either end).
    static quint32 calculate_buffer_crc(std::size_t count, quint32 crc, const unsigned char* data);
    // The standard CRC-32 of bytes (register from 0xFFFFFFFF, inverted).
    static quint32 crc32Of(const void* data, std::size_t count);
    // Fills a table of 256 entries; true.
    static bool buildTableCrc32(quint32* table);
    // The length of the open file fd, its position left where it was; -1 on
    // failure.
    static qint64 fileLength(int fd);

    const quint32* crcTable() const { return crcTable_; }

    // Bytes read from files by this instance since it was made (for the
    // benchmark and the tests).
    quint64 bytesRead() const { return bytesRead_; }
    quint64 readCalls() const { return readCalls_; }

private:
    struct ForkReader;
    struct ContentComparison;
    bool readNextBlock(ForkReader& r, quint32& blockCrc);
    // Whether the file as found (st) is still what the walk saw (expected);
    // fills check for file number k (1 or 2) when it is not.
    static bool stillAsWalked(const struct stat& st, const FileRef& ref, const SearchWalkFacts& expected,
                              ContentFileCheck* check, int k);

    quint32 crcTable_[256];
    // Read buffers of the two data forks (kReadChunk bytes each). Resource
    // forks are extended attributes and are read whole.
    unsigned char* dataBufferOne = nullptr;
    unsigned char* dataBufferTwo = nullptr;
    quint64 bytesRead_ = 0;
    quint64 readCalls_ = 0;
};

// The first image of the file, decoded; a null image when there is none.
// Logs "Image source is NULL: %@" when the file cannot be opened as an image
// and "Image not created from image source: %@" when its first image cannot
// be decoded.
QImage CreateCGImageFromFileRef(const FileRef& ref);

} // namespace ferrow
