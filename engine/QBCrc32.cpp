#include "engine/QBCrc32.h"
#include "platform/PathBytes.h"

#include "platform/FinderInfo.h"

#include <QFile>
#include <QImageReader>
#include <QUrl>
#include <QtDebug>

#include <openssl/evp.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>
#include <optional>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#include <immintrin.h>
#define FERROW_CRC_CLMUL 1
#endif

namespace ferrow {

namespace {

// ---- CRC-32 ---------------------------------------------------------------
// The byte table is the classic one; the other fifteen tables let the
// portable path take sixteen bytes per step. Where the processor has a
// carry-less multiply, long runs are folded with it (the method of Intel's
// "Fast CRC Computation Using PCLMULQDQ"), which gives the same register.

struct SliceTables {
    quint32 t[16][256];
    SliceTables()
    {
        QBCrc32::buildTableCrc32(t[0]);
        for (int n = 0; n < 256; ++n)
            for (int k = 1; k < 16; ++k)
                t[k][n] = (t[k - 1][n] >> 8) ^ t[0][t[k - 1][n] & 0xFF];
    }
};

const SliceTables& sliceTables()
{
    static const SliceTables tables;
    return tables;
}

inline quint32 load32le(const unsigned char* p)
{
    quint32 v;
    std::memcpy(&v, p, 4);
#if Q_BYTE_ORDER == Q_BIG_ENDIAN
    v = __builtin_bswap32(v);
#endif
    return v;
}

quint32 crcSlicing(quint32 crc, const unsigned char* p, std::size_t n)
{
    const auto& t = sliceTables().t;
    while (n >= 16) {
        const quint32 a = load32le(p) ^ crc;
        const quint32 b = load32le(p + 4);
        const quint32 c = load32le(p + 8);
        const quint32 d = load32le(p + 12);
        crc = t[15][a & 0xFF] ^ t[14][(a >> 8) & 0xFF] ^ t[13][(a >> 16) & 0xFF] ^ t[12][a >> 24]
              ^ t[11][b & 0xFF] ^ t[10][(b >> 8) & 0xFF] ^ t[9][(b >> 16) & 0xFF] ^ t[8][b >> 24]
              ^ t[7][c & 0xFF] ^ t[6][(c >> 8) & 0xFF] ^ t[5][(c >> 16) & 0xFF] ^ t[4][c >> 24]
              ^ t[3][d & 0xFF] ^ t[2][(d >> 8) & 0xFF] ^ t[1][(d >> 16) & 0xFF] ^ t[0][d >> 24];
        p += 16;
        n -= 16;
    }
    while (n--)
        crc = (crc >> 8) ^ t[0][(crc ^ *p++) & 0xFF];
    return crc;
}

#ifdef FERROW_CRC_CLMUL
// The end of a fold: four 128-bit lanes x1..x4 (64 bytes apart from the
// next ones) folded into one, the len bytes left (a multiple of 16) folded
// in 16 at a time, then reduced to the 32-bit register.
__attribute__((target("pclmul,sse4.1"))) quint32 crcClmulTail(__m128i x1, __m128i x2, __m128i x3, __m128i x4,
                                                            const unsigned char* buf, std::size_t len)
{
    alignas(16) static const quint64 k3k4[] = {0x01751997d0, 0x00ccaa009e};
    alignas(16) static const quint64 k5k0[] = {0x0163cd6124, 0x0000000000};
    alignas(16) static const quint64 poly[] = {0x01db710641, 0x01f7011641};
    __m128i x0, x5;

    x0 = _mm_load_si128(reinterpret_cast<const __m128i*>(k3k4));
    x5 = _mm_clmulepi64_si128(x1, x0, 0x00);
    x1 = _mm_clmulepi64_si128(x1, x0, 0x11);
    x1 = _mm_xor_si128(_mm_xor_si128(x1, x2), x5);
    x5 = _mm_clmulepi64_si128(x1, x0, 0x00);
    x1 = _mm_clmulepi64_si128(x1, x0, 0x11);
    x1 = _mm_xor_si128(_mm_xor_si128(x1, x3), x5);
    x5 = _mm_clmulepi64_si128(x1, x0, 0x00);
    x1 = _mm_clmulepi64_si128(x1, x0, 0x11);
    x1 = _mm_xor_si128(_mm_xor_si128(x1, x4), x5);

    while (len >= 16) {
        x2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(buf));
        x5 = _mm_clmulepi64_si128(x1, x0, 0x00);
        x1 = _mm_clmulepi64_si128(x1, x0, 0x11);
        x1 = _mm_xor_si128(_mm_xor_si128(x1, x2), x5);
        buf += 16;
        len -= 16;
    }

    // 128 bits to 64, then Barrett reduction to 32.
    x2 = _mm_clmulepi64_si128(x1, x0, 0x10);
    x3 = _mm_setr_epi32(~0, 0, ~0, 0);
    x1 = _mm_srli_si128(x1, 8);
    x1 = _mm_xor_si128(x1, x2);
    x0 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(k5k0));
    x2 = _mm_srli_si128(x1, 4);
    x1 = _mm_and_si128(x1, x3);
    x1 = _mm_clmulepi64_si128(x1, x0, 0x00);
    x1 = _mm_xor_si128(x1, x2);
    x0 = _mm_load_si128(reinterpret_cast<const __m128i*>(poly));
    x2 = _mm_and_si128(x1, x3);
    x2 = _mm_clmulepi64_si128(x2, x0, 0x10);
    x2 = _mm_and_si128(x2, x3);
    x2 = _mm_clmulepi64_si128(x2, x0, 0x00);
    x1 = _mm_xor_si128(x1, x2);
    return quint32(_mm_extract_epi32(x1, 1));
}

// Folds len bytes (len >= 64, a multiple of 16) into the register.
__attribute__((target("pclmul,sse4.1"))) quint32 crcClmul(quint32 crc, const unsigned char* buf, std::size_t len)
{
    alignas(16) static const quint64 k1k2[] = {0x0154442bd4, 0x01c6e41596};

    __m128i x0, x1, x2, x3, x4, x5, x6, x7, x8, y5, y6, y7, y8;
    x1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(buf + 0x00));
    x2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(buf + 0x10));
    x3 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(buf + 0x20));
    x4 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(buf + 0x30));
    x1 = _mm_xor_si128(x1, _mm_cvtsi32_si128(int(crc)));
    x0 = _mm_load_si128(reinterpret_cast<const __m128i*>(k1k2));
    buf += 64;
    len -= 64;

    while (len >= 64) {
        x5 = _mm_clmulepi64_si128(x1, x0, 0x00);
        x6 = _mm_clmulepi64_si128(x2, x0, 0x00);
        x7 = _mm_clmulepi64_si128(x3, x0, 0x00);
        x8 = _mm_clmulepi64_si128(x4, x0, 0x00);
        x1 = _mm_clmulepi64_si128(x1, x0, 0x11);
        x2 = _mm_clmulepi64_si128(x2, x0, 0x11);
        x3 = _mm_clmulepi64_si128(x3, x0, 0x11);
        x4 = _mm_clmulepi64_si128(x4, x0, 0x11);
        y5 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(buf + 0x00));
        y6 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(buf + 0x10));
        y7 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(buf + 0x20));
        y8 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(buf + 0x30));
        x1 = _mm_xor_si128(_mm_xor_si128(x1, x5), y5);
        x2 = _mm_xor_si128(_mm_xor_si128(x2, x6), y6);
        x3 = _mm_xor_si128(_mm_xor_si128(x3, x7), y7);
        x4 = _mm_xor_si128(_mm_xor_si128(x4, x8), y8);
        buf += 64;
        len -= 64;
    }
    return crcClmulTail(x1, x2, x3, x4, buf, len);
}

// The same fold, 256 bytes a step in 512-bit registers (four lanes of 128
// bits each), for processors with the wide carry-less multiply; the folding
// constants are those of 256 and 64 bytes. len >= 256, a multiple of 16.
__attribute__((target("avx512f,avx512vl,vpclmulqdq,pclmul,sse4.1"))) inline __m512i fold512(__m512i z, __m512i k,
                                                                                         __m512i data)
{
    return _mm512_ternarylogic_epi64(_mm512_clmulepi64_epi128(z, k, 0x00), _mm512_clmulepi64_epi128(z, k, 0x11), data,
                                     0x96);
}

__attribute__((target("avx512f,avx512vl,vpclmulqdq,pclmul,sse4.1"))) quint32 crcVpclmul(quint32 crc, const unsigned char* buf, std::size_t len)
{
    const __m512i k256 = _mm512_set_epi64(0x1322d1430, 0x11542778a, 0x1322d1430, 0x11542778a, 0x1322d1430,
                                          0x11542778a, 0x1322d1430, 0x11542778a);
    const __m512i k64 = _mm512_set_epi64(0x1c6e41596, 0x154442bd4, 0x1c6e41596, 0x154442bd4, 0x1c6e41596,
                                         0x154442bd4, 0x1c6e41596, 0x154442bd4);
    __m512i z0 = _mm512_loadu_si512(buf);
    __m512i z1 = _mm512_loadu_si512(buf + 64);
    __m512i z2 = _mm512_loadu_si512(buf + 128);
    __m512i z3 = _mm512_loadu_si512(buf + 192);
    z0 = _mm512_xor_si512(z0, _mm512_zextsi128_si512(_mm_cvtsi32_si128(int(crc))));
    buf += 256;
    len -= 256;
    while (len >= 256) {
        z0 = fold512(z0, k256, _mm512_loadu_si512(buf));
        z1 = fold512(z1, k256, _mm512_loadu_si512(buf + 64));
        z2 = fold512(z2, k256, _mm512_loadu_si512(buf + 128));
        z3 = fold512(z3, k256, _mm512_loadu_si512(buf + 192));
        buf += 256;
        len -= 256;
    }
    // The four registers into one, 64 bytes apart.
    z0 = fold512(z0, k64, z1);
    z0 = fold512(z0, k64, z2);
    z0 = fold512(z0, k64, z3);
    while (len >= 64) {
        z0 = fold512(z0, k64, _mm512_loadu_si512(buf));
        buf += 64;
        len -= 64;
    }
    // Its four lanes are the four registers of the 128-bit fold.
    return crcClmulTail(_mm512_castsi512_si128(z0), _mm512_maskz_extracti32x4_epi32(0xF, z0, 1),
                        _mm512_maskz_extracti32x4_epi32(0xF, z0, 2), _mm512_maskz_extracti32x4_epi32(0xF, z0, 3), buf,
                        len);
}

bool haveClmul()
{
    static const bool have = [] {
        unsigned a = 0, b = 0, c = 0, d = 0;
        if (!__get_cpuid(1, &a, &b, &c, &d))
            return false;
        return (c & bit_PCLMUL) && (c & bit_SSE4_1) && !std::getenv("FERROW_CRC_PORTABLE");
    }();
    return have;
}

bool haveVpclmul()
{
    static const bool have = [] {
        __builtin_cpu_init();
        return haveClmul() && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl")
               && __builtin_cpu_supports("vpclmulqdq");
    }();
    return have;
}
#endif

quint32 crcUpdate(quint32 crc, const unsigned char* p, std::size_t n)
{
#ifdef FERROW_CRC_CLMUL
    if (n >= 64 && haveClmul()) {
        const std::size_t folded = n & ~std::size_t(15);
        crc = folded >= 256 && haveVpclmul() ? crcVpclmul(crc, p, folded) : crcClmul(crc, p, folded);
        p += folded;
        n -= folded;
    }
#endif
    return crcSlicing(crc, p, n);
}

// ---- Files ------------------------------------------------------------------

// Closes a descriptor on every way out.
struct Fd {
    int fd = -1;
    ~Fd()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

// Where the message of a Mail message file begins: after the line that
// holds its byte length (at most eleven characters and a line feed); 0 when
// there is no such line.
quint64 messageBodyOffset(int fd)
{
    char head[12];
    ssize_t n;
    do {
        n = ::pread(fd, head, sizeof head, 0);
    } while (n < 0 && errno == EINTR);
    for (ssize_t i = 0; i < n; ++i) {
        if (head[i] == '\n')
            return quint64(i) + 1;
    }
    return 0;
}

// Reads up to count bytes at offset into buffer, going on after short reads;
// answers how many were read (fewer when the file ends first or cannot be
// read).
std::size_t readAt(int fd, unsigned char* buffer, std::size_t count, quint64 offset)
{
    std::size_t got = 0;
    while (got < count) {
        const ssize_t n = ::pread(fd, buffer + got, count - got, off_t(offset + got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += std::size_t(n);
    }
    return got;
}

// Reads exactly count bytes at offset; *bytesRead grows by what was read.
bool readFully(int fd, unsigned char* buffer, std::size_t count, quint64 offset, quint64* bytesRead)
{
    const std::size_t got = readAt(fd, buffer, count, offset);
    if (bytesRead)
        *bytesRead += got;
    return got == count;
}

struct FreeBuffer {
    void operator()(unsigned char* p) const { std::free(p); }
};

int openForReading(const SystemPath& path)
{
    int fd;
    do {
        // A symbolic link is never read through: its target is another item,
        // and a link must not stand in a group for the file it points to.
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

int openForReading(const FileRef& ref)
{
    return ref.isNull() ? -1 : openForReading(SystemPath(ref.path));
}

// openForReading for the entry name of the folder open as folderFd.
int openInFolder(int folderFd, const char* name)
{
    int fd;
    do {
        fd = ::openat(folderFd, name, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

} // namespace

// One fork being compared: a descriptor, or the bytes of a resource fork,
// with the position of its next block and what the buffer holds.
struct QBCrc32::ForkReader {
    int fd = -1;
    const unsigned char* memory = nullptr; // resource fork bytes
    quint64 length = 0;                    // reads stop here (from the start of the fork)
    quint64 pos = 0;                       // start of the next block
    unsigned char* buffer = nullptr;
    quint64 bufferStart = 0;
    std::size_t bufferLength = 0;
    std::size_t nextRead = QBCrc32::kBlockSize;
};

QBCrc32::QBCrc32()
{
    buildTableCrc32(crcTable_);
    dataBufferOne = static_cast<unsigned char*>(std::aligned_alloc(4096, kReadChunk));
    dataBufferTwo = static_cast<unsigned char*>(std::aligned_alloc(4096, kReadChunk));
    if (!dataBufferOne || !dataBufferTwo)
        throw std::bad_alloc();
    sliceTables();
}

QBCrc32::~QBCrc32()
{
    std::free(dataBufferOne);
    std::free(dataBufferTwo);
}

bool QBCrc32::buildTableCrc32(quint32* table)
{
    for (quint32 n = 0; n < 256; ++n) {
        quint32 c = n;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? (c >> 1) ^ kPolynomial : c >> 1;
        table[n] = c;
    }
    return true;
}

quint32 QBCrc32::calculate_buffer_crc(std::size_t count, quint32 crc, const unsigned char* data)
{
    return crcUpdate(crc, data, count);
}

std::unique_ptr<CRCCache> QBCrc32::blockSumsOfSmallFile(const ItemRef& ref, quint64 size, int folderFd,
                                                       const char* name)
{
    if (size == 0 || size > kBlockSize || ref.isNull())
        return nullptr;
    Fd file;
    file.fd = folderFd >= 0 && name ? openInFolder(folderFd, name) : openForReading(SystemPath(ref.encodedPath()));
    struct stat st;
    if (file.fd < 0 || ::fstat(file.fd, &st) != 0 || !S_ISREG(st.st_mode) || quint64(st.st_size) != size)
        return nullptr;
    quint32 sum = 0;
    if (!sumOfOneBlockFile(file.fd, size, &sum))
        return nullptr;
    return cacheOfOneBlock(sum);
}

bool QBCrc32::sumOfOneBlockFile(int fd, quint64 size, quint32* sum)
{
    if (size == 0 || size > kBlockSize)
        return false;
    unsigned char block[kBlockSize];
    const std::size_t got = std::size_t(size);
    if (!readFully(fd, block, got, 0, nullptr))
        return false;
    *sum = crc32Of(block, got);
    return true;
}

std::unique_ptr<CRCCache> QBCrc32::cacheOfOneBlock(quint32 sum)
{
    // Entry 0: the last block read (block 0); entry 1: the running sum
    // after it. Two entries: complete.
    auto cache = std::unique_ptr<CRCCache>(new (std::nothrow) CRCCache(2, 0u));
    if (cache)
        (*cache)[1] = sum;
    return cache;
}

std::unique_ptr<CRCCache> QBCrc32::blockSumsFromStart(const FileRef& ref, const SearchWalkFacts& walked,
                                                      const std::function<bool(quint32)>& readOn, quint64* bytesRead)
{
    if (walked.kind != S_IFREG || walked.size == 0)
        return nullptr;
    // Each thread that reads ahead keeps one buffer of a read run.
    thread_local std::unique_ptr<unsigned char, FreeBuffer> buffer(
        static_cast<unsigned char*>(std::aligned_alloc(4096, kReadChunk)));
    if (!buffer)
        return nullptr;
    Fd file;
    file.fd = openForReading(ref);
    struct stat st;
    ContentFileCheck check;
    if (file.fd < 0 || ::fstat(file.fd, &st) != 0 || !S_ISREG(st.st_mode)
        || !stillAsWalked(st, ref, walked, &check, 1))
        return nullptr;

    const quint64 length = walked.size;
    const quint64 blocks = (length + kBlockSize - 1) / kBlockSize;
    // Block 0 first; the rest, when asked, in runs of whole blocks.
    const std::size_t first = std::size_t(std::min<quint64>(length, kBlockSize));
    if (!readFully(file.fd, buffer.get(), first, 0, bytesRead))
        return nullptr;
    quint32 sum = ~crcUpdate(0xFFFFFFFFu, buffer.get(), first);
    const bool whole = blocks == 1 || readOn(sum);
    // A partial cache is longer than its sums (entry 0 + 2), which is how it
    // is told from a complete one.
    auto cache = std::unique_ptr<CRCCache>(new (std::nothrow) CRCCache(whole ? std::size_t(blocks) + 1 : 3, 0u));
    if (!cache)
        return nullptr;
    (*cache)[1] = sum;
    if (!whole)
        return cache;
    if (blocks > 1 && length > kReadChunk)
        (void)posix_fadvise(file.fd, off_t(kBlockSize), 0, POSIX_FADV_SEQUENTIAL);
    quint64 pos = first;
    quint32 block = 1;
    while (pos < length) {
        const std::size_t run = std::size_t(std::min<quint64>(length - pos, kReadChunk));
        if (!readFully(file.fd, buffer.get(), run, pos, bytesRead))
            return nullptr;
        for (std::size_t at = 0; at < run; at += kBlockSize, ++block) {
            const std::size_t n = std::min<std::size_t>(kBlockSize, run - at);
            sum += ~crcUpdate(0xFFFFFFFFu, buffer.get() + at, n);
            (*cache)[block + 1] = sum;
        }
        pos += run;
    }
    (*cache)[0] = quint32(blocks - 1);
    return cache;
}

quint32 QBCrc32::crc32Of(const void* data, std::size_t count)
{
    return ~crcUpdate(0xFFFFFFFFu, static_cast<const unsigned char*>(data), count);
}

qint16 QBCrc32::compareForSameNumber(quint32 a, quint32 b)
{
    if (a == b)
        return 0;
    return a < b ? 1 : -1;
}

qint64 QBCrc32::fileLength(int fd)
{
    const off_t here = ::lseek(fd, 0, SEEK_CUR);
    if (here < 0)
        return -1;
    const off_t end = ::lseek(fd, 0, SEEK_END);
    if (::lseek(fd, here, SEEK_SET) < 0)
        return -1;
    return end;
}

quint32 QBCrc32::calculateFileCrc(unsigned char* buffer, int fd, quint64 fileLength) const
{
    const off_t pos = ::lseek(fd, 0, SEEK_CUR);
    if (pos < 0)
        return 0xFFFFFFFFu;
    const quint64 left = quint64(pos) < fileLength ? fileLength - quint64(pos) : 0;
    const std::size_t want = std::size_t(std::min<quint64>(left, kBlockSize));
    std::size_t got = 0;
    while (got < want) {
        const ssize_t n = ::read(fd, buffer + got, want - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return 0;
        got += std::size_t(n);
    }
    return ~crcUpdate(0xFFFFFFFFu, buffer, got);
}

bool QBCrc32::readNextBlock(ForkReader& r, quint32& blockCrc)
{
    const quint64 left = r.pos < r.length ? r.length - r.pos : 0;
    const std::size_t want = std::size_t(std::min<quint64>(left, kBlockSize));
    if (want == 0) {
        blockCrc = 0; // an empty block
        return true;
    }
    const unsigned char* block = nullptr;
    if (r.memory) {
        block = r.memory + r.pos;
    } else {
        if (r.pos < r.bufferStart || r.pos + want > r.bufferStart + r.bufferLength) {
            // Read the next run of whole blocks (never past the length).
            const std::size_t run = std::size_t(std::min<quint64>(std::max(r.nextRead, want), left));
            const std::size_t got = readAt(r.fd, r.buffer, run, r.pos);
            ++readCalls_;
            bytesRead_ += got;
            r.bufferStart = r.pos;
            r.bufferLength = got;
            r.nextRead = std::min(r.nextRead * 4, kReadChunk);
            if (got < want)
                return false; // the file ends before its length, or cannot be read
        }
        block = r.buffer + (r.pos - r.bufferStart);
    }
    blockCrc = ~crcUpdate(0xFFFFFFFFu, block, want);
    r.pos += want;
    return true;
}

bool QBCrc32::stillAsWalked(const struct stat& st, const FileRef& ref, const SearchWalkFacts& expected,
                            ContentFileCheck* check, int k)
{
    if (!check)
        return true;
    bool same = !ref.inode || (quint64(st.st_ino) == ref.inode && quint64(st.st_dev) == ref.device);
    if (expected.known()) {
        same = same && quint32(st.st_mode & S_IFMT) == expected.kind && quint64(st.st_size) == expected.size;
        if (expected.hasTime)
            same = same && qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec == expected.mtimeNs;
    }
    if (!same) {
        check->failedFile = k;
        check->failure = ContentFileCheck::Failure::Changed;
        check->reason = QStringLiteral("changed since it was listed");
    }
    return same;
}

namespace {

// Two files whose data sums are both cached to their ends are ordered by the
// first block where the sums differ; 0 when they agree throughout.
qint16 orderOfCompleteCaches(const CRCCache& a, const CRCCache& b)
{
    for (std::size_t i = 1; i < a.size(); ++i) {
        if (a[i] != b[i])
            return b[i] < a[i] ? -1 : 1;
    }
    return 0;
}

} // namespace

// One comparison of two files (k = 0 for file one, 1 for file two): what it
// knows of each, and its steps in the order compareContentOfFile runs them.
// A step that answers false has ended the comparison with -2.
struct QBCrc32::ContentComparison {
    QBCrc32& owner;
    const FileRef* refs[2];
    std::unique_ptr<CRCCache>* caches[2];
    ContentFileCheck* check;
    bool compareData;
    bool compareResource;
    bool messages;                 // two mail messages: their windows are compared
    quint32 messageSizes[2];
    quint64 skips[2];              // bytes skipped at the start of each data fork
    bool cacheOnly[2];             // file one read from its cached sums only
    bool checkedAtEnd[2];          // looked at when the search ends
    SearchWalkFacts noFacts;
    const SearchWalkFacts* expected[2];
    Fd fds[2];
    ForkReader data[2];
    ForkReader rsrc[2];
    QByteArray forks[2];           // the resource forks, read whole
    quint32 cachedBlocks[2] = {0, 0};
    bool newCache[2] = {false, false};
    bool committed[2] = {false, false};
    quint32 dataSums[2] = {0, 0};
    quint32 rsrcSums[2] = {0, 0};

    ContentComparison(QBCrc32& checker, const FileRef& one, const FileRef& two, bool data, bool resource,
                      quint32 messageSizeOne, quint32 messageSizeTwo, qint16 messageCharsCountOne,
                      qint16 messageCharsCountTwo, std::unique_ptr<CRCCache>& crc32One,
                      std::unique_ptr<CRCCache>& crc32Two, ContentFileCheck* fileCheck)
        : owner(checker), refs{&one, &two}, caches{&crc32One, &crc32Two}, check(fileCheck), compareData(data),
          compareResource(resource), messages(messageSizeOne && messageSizeTwo),
          messageSizes{messageSizeOne, messageSizeTwo},
          skips{quint64(std::max<qint16>(messageCharsCountOne, 0)), quint64(std::max<qint16>(messageCharsCountTwo, 0))},
          cacheOnly{fileCheck && fileCheck->oneFromCacheOnly, false},
          checkedAtEnd{fileCheck && fileCheck->oneCheckedAtEnd, fileCheck && fileCheck->twoCheckedAtEnd},
          expected{fileCheck ? &fileCheck->expectedOne : &noFacts, fileCheck ? &fileCheck->expectedTwo : &noFacts}
    {
    }

    // File one, known by its sums only, with nothing to compare them with.
    bool oneHasNoUsableSums() const
    {
        return cacheOnly[0] && (compareResource || !*caches[0] || (*caches[0])->size() < 2);
    }

    // A file that cannot be compared is named, with the reason.
    qint16 failed(int k, ContentFileCheck::Failure f, const QString& why)
    {
        if (check) {
            check->failedFile = k + 1;
            check->failure = f;
            check->reason = why;
        }
        return -2;
    }

    qint16 openFailed(int k, int err)
    {
        if (err == ELOOP)
            return failed(k, ContentFileCheck::Failure::Changed, QStringLiteral("changed since it was listed"));
        return failed(k, err == ENOENT ? ContentFileCheck::Failure::Changed : ContentFileCheck::Failure::Unreadable,
                      err == ENOENT ? QStringLiteral("changed since it was listed")
                                    : QStringLiteral("cannot be read: %1").arg(QString::fromLocal8Bit(std::strerror(err))));
    }

    // Whether file k, as found (found: st was had, else errno says why not),
    // is still the regular file the walk saw; when it is not, it is named,
    // a file of another kind with notRegular and why.
    bool stillTheRegularFile(int k, bool found, const struct stat& st, ContentFileCheck::Failure notRegular,
                             const QString& why)
    {
        if (!found) {
            openFailed(k, errno);
            return false;
        }
        if (!stillAsWalked(st, *refs[k], *expected[k], check, k + 1))
            return false;
        if (!S_ISREG(st.st_mode)) {
            failed(k, notRegular, why);
            return false;
        }
        return true;
    }

    // Whether file k's cache holds the sums of all its blocks, so that the
    // comparison will not read it: such a file is looked at, not opened.
    // (lstat: a path that has become a symbolic link is not followed to
    // whatever it now points to.) *length is its length; false when it
    // changed (answered -2). A file looked at when the search ends is not
    // looked at here: its sums were taken from the file the walk saw, and
    // it is called the same as another only if it still is that file then.
    bool lookAtCachedFile(int k, quint64* length, bool* needsOpening)
    {
        if (checkedAtEnd[k] && expected[k]->known()) {
            *length = expected[k]->size;
            setNeedsOpening(k, *length, needsOpening);
            return true;
        }
        struct stat st {};
        const bool found = ::lstat(SystemPath(refs[k]->path).c_str(), &st) == 0;
        if (!stillTheRegularFile(k, found, st, ContentFileCheck::Failure::Changed,
                                 QStringLiteral("changed since it was listed")))
            return false;
        *length = messages ? messageSizes[k] : quint64(st.st_size);
        setNeedsOpening(k, *length, needsOpening);
        return true;
    }

    // Whether file k, of that length, has blocks whose sums are not cached.
    void setNeedsOpening(int k, quint64 length, bool* needsOpening) const
    {
        const quint64 blocks = length > skips[k] ? (length - skips[k] + kBlockSize - 1) / kBlockSize : 1;
        *needsOpening = quint64((**caches[k])[0]) + 1 < blocks;
    }

    // Opens file k, checks that it is still the regular file the walk saw,
    // and sets *length. A message is compared to its own end (the message
    // size counts from the line after the byte count), so two messages that
    // differ only in their last bytes never compare as the same; the
    // property list after it is never read.
    bool openFile(int k, quint64* length)
    {
        struct stat st {};
        fds[k].fd = openForReading(*refs[k]);
        const bool found = fds[k].fd >= 0 && ::fstat(fds[k].fd, &st) == 0;
        if (!stillTheRegularFile(k, found, st, ContentFileCheck::Failure::Unreadable,
                                 QStringLiteral("not a regular file")))
            return false;
        *length = messages ? messageSizes[k] + messageBodyOffset(fds[k].fd) : quint64(st.st_size);
        return true;
    }

    // The data forks: each file opened (or looked at when its sums are all
    // cached; a message file is always opened, its window is found in it),
    // and both of one length.
    bool openDataForks()
    {
        quint64 lengths[2] = {0, 0};
        for (int k = 0; k < 2; ++k) {
            if (refs[k]->isNull())
                return false;
            if (cacheOnly[k])
                continue;
            const std::unique_ptr<CRCCache>& cache = *caches[k];
            bool needsOpening = true;
            if (!messages && cache && cache->size() >= 2 && !lookAtCachedFile(k, &lengths[k], &needsOpening))
                return false;
            if (needsOpening && !openFile(k, &lengths[k]))
                return false;
        }
        // File one, known by its sums only, has the length it had when they
        // were taken: its size was found equal to file two's before.
        if (cacheOnly[0])
            lengths[0] = lengths[1];
        if (lengths[0] != lengths[1])
            return false;
        unsigned char* buffers[2] = {owner.dataBufferOne, owner.dataBufferTwo};
        for (int k = 0; k < 2; ++k) {
            data[k].fd = fds[k].fd;
            data[k].length = lengths[k];
            data[k].buffer = buffers[k];
        }
        return true;
    }

    // The resource forks, read whole from the items themselves: a symbolic
    // link is not read through to its target, any more than its data is.
    bool readResourceForks()
    {
        for (const FileRef* r : refs) {
            struct stat st;
            if (r->isNull() || ::lstat(SystemPath(r->path).c_str(), &st) != 0 || S_ISLNK(st.st_mode))
                return false;
        }
        if (readResourceFork(refs[0]->path, forks[0], true) != kNoErr
            || readResourceFork(refs[1]->path, forks[1], true) != kNoErr)
            return false;
        if (forks[0].size() != forks[1].size())
            return false;
        for (int k = 0; k < 2; ++k) {
            rsrc[k].memory = reinterpret_cast<const unsigned char*>(forks[k].constData());
            rsrc[k].length = quint64(forks[k].size());
        }
        return true;
    }

    // A cache made here that never received a sum is not left behind
    // looking like one that holds block 0.
    qint16 cannotCompare()
    {
        for (int k = 0; k < 2; ++k) {
            if (newCache[k] && !committed[k])
                caches[k]->reset();
        }
        return -2;
    }

    // The caches. A new one starts at the skipped characters. An existing
    // one holds the running sums of blocks 0 to L (L its entry 0): they are
    // taken from it, and reading resumes after block L. (The sum of block L
    // is the one its last read gave, so the sums, the result and the cache
    // come out as when block L is read again.)
    bool prepareCaches()
    {
        for (int k = 0; k < 2; ++k) {
            std::unique_ptr<CRCCache>& slot = *caches[k];
            ForkReader& reader = data[k];
            reader.pos = skips[k];
            if (!slot || slot->size() < 2) {
                slot.reset(new (std::nothrow) CRCCache());
                if (!slot) {
                    cannotCompare();
                    return false;
                }
                slot->assign(std::size_t(data[0].length / kBlockSize) + 8, 0u);
                newCache[k] = true;
            } else {
                const quint32 last = (*slot)[0];
                cachedBlocks[k] = std::min<quint32>(last + 1, quint32(slot->size() - 1));
                reader.pos += quint64(last) * kBlockSize;
            }
            if (reader.fd >= 0 && reader.length > reader.pos + kReadChunk
                && posix_fadvise(reader.fd, off_t(reader.pos), 0, POSIX_FADV_SEQUENTIAL) != 0) {
                // Only advice.
            }
        }
        return true;
    }

    // Block i of file k's data into its running sum: from its cache while
    // the cache holds it, else read. An answer when the comparison ends here.
    std::optional<qint16> sumDataBlock(int k, quint32 i)
    {
        CRCCache& cache = **caches[k];
        ForkReader& reader = data[k];
        if (i < cachedBlocks[k]) {
            dataSums[k] = cache[i + 1];
            if (i + 1 == cachedBlocks[k]) {
                // Block L, as if read again.
                const quint64 left = reader.pos < reader.length ? reader.length - reader.pos : 0;
                reader.pos += std::min<quint64>(left, kBlockSize);
            }
            return std::nullopt;
        }
        if (cacheOnly[k]) {
            // Every cached sum agreed: the items that agree with them all go
            // one way.
            return -1;
        }
        quint32 blockCrc = 0;
        if (!owner.readNextBlock(reader, blockCrc)) {
            struct stat st;
            const bool shorter = ::fstat(reader.fd, &st) == 0 && quint64(st.st_size) < reader.length;
            cannotCompare();
            return failed(k, shorter ? ContentFileCheck::Failure::Changed : ContentFileCheck::Failure::Unreadable,
                          shorter ? QStringLiteral("changed since it was listed")
                                  : QStringLiteral("cannot be read to its end"));
        }
        dataSums[k] += blockCrc;
        if (cache.size() <= std::size_t(i) + 1)
            cache.resize(std::size_t(i) + 9, 0u);
        cache[0] = i;
        cache[i + 1] = dataSums[k];
        committed[k] = true;
        return std::nullopt;
    }

    // Block by block, data and resource forks side by side, until the sums
    // differ or both forks end. An answer when the comparison ends early.
    std::optional<qint16> compareBlocks()
    {
        bool dataDone = !compareData;
        bool rsrcDone = !compareResource;
        for (quint32 i = 0; !(dataDone && rsrcDone); ++i) {
            if (!dataDone) {
                for (int k = 0; k < 2; ++k) {
                    if (std::optional<qint16> answer = sumDataBlock(k, i))
                        return answer;
                }
                if (dataSums[0] != dataSums[1])
                    break;
                if (data[0].pos >= data[0].length || data[1].pos >= data[1].length)
                    dataDone = true;
            }
            if (!rsrcDone) {
                quint32 crcOne = 0, crcTwo = 0;
                if (!owner.readNextBlock(rsrc[0], crcOne) || !owner.readNextBlock(rsrc[1], crcTwo))
                    return cannotCompare();
                rsrcSums[0] += crcOne;
                rsrcSums[1] += crcTwo;
                if (rsrcSums[0] != rsrcSums[1])
                    break;
                if (rsrc[0].pos >= rsrc[0].length || rsrc[1].pos >= rsrc[1].length)
                    rsrcDone = true;
            }
        }
        return std::nullopt;
    }

    // A cache that now holds the sums of its file to the end is trimmed to
    // them, which marks it complete.
    void trimCompleteCaches()
    {
        for (int k = 0; k < 2; ++k) {
            std::unique_ptr<CRCCache>& slot = *caches[k];
            if (slot && slot->size() >= 2 && data[k].pos >= data[k].length
                && std::size_t((*slot)[0]) + 2 <= slot->size()) {
                slot->resize(std::size_t((*slot)[0]) + 2);
                slot->shrink_to_fit();
            }
        }
    }

    // 0 when every sum agreed, else the order of the first that differed.
    qint16 answer() const
    {
        if (dataSums[0] == dataSums[1] && rsrcSums[0] == rsrcSums[1])
            return 0;
        if (compareData)
            return dataSums[1] < dataSums[0] ? -1 : 1;
        return rsrcSums[1] < rsrcSums[0] ? -1 : 1;
    }
};

qint16 QBCrc32::compareContentOfFile(const FileRef& one, const FileRef& two, bool compareData, bool compareResource,
                                     quint32 messageSizeOne, quint32 messageSizeTwo, qint16 messageCharsCountOne,
                                     qint16 messageCharsCountTwo, std::unique_ptr<CRCCache>& crc32One,
                                     std::unique_ptr<CRCCache>& crc32Two, ContentFileCheck* check)
{
    if (!compareData && !compareResource)
        return -2;

    // Two files whose data sums are both cached to their ends and differ at
    // some block are ordered by the caches alone: a difference needs neither
    // file to be looked at again. Only an answer of "the same" checks that
    // both are still there as they were read.
    const bool messageWindows = messageSizeOne && messageSizeTwo;
    if (compareData && !compareResource && !messageWindows && cacheIsComplete(crc32One.get())
        && cacheIsComplete(crc32Two.get()) && crc32One->size() == crc32Two->size()) {
        if (const qint16 order = orderOfCompleteCaches(*crc32One, *crc32Two))
            return order;
    }

    ContentComparison files(*this, one, two, compareData, compareResource, messageSizeOne, messageSizeTwo,
                            messageCharsCountOne, messageCharsCountTwo, crc32One, crc32Two, check);
    if (files.oneHasNoUsableSums())
        return -1;
    if (compareData && !files.openDataForks())
        return -2;
    if (compareResource && !files.readResourceForks())
        return -2;
    if (compareData && !files.prepareCaches())
        return -2;
    if (std::optional<qint16> answer = files.compareBlocks())
        return *answer;
    if (compareData && !messageWindows)
        files.trimCompleteCaches();
    return files.answer();
}

// ---- Images -------------------------------------------------------------------

QImage CreateCGImageFromFileRef(const FileRef& ref)
{
    if (ref.isNull())
        return {};
    const QString url = QUrl::fromLocalFile(ref.path).toString(QUrl::FullyEncoded);
    QFile file;
    if (!ferrow::openForReading(file, ref.path)) {
        qWarning().noquote() << "Image source is NULL:" << url;
        return {};
    }
    // Qt's image plugins read every format, TIFF included.
    QImageReader reader(&file);
    QImage image = reader.read();
    if (image.isNull())
        qWarning().noquote() << "Image not created from image source:" << url;
    return image;
}

std::unique_ptr<ImageDigest> QBCrc32::CRCForImageWithFSRef(const FileRef& ref)
{
    QImage image = CreateCGImageFromFileRef(ref);
    if (image.isNull())
        return nullptr;
    // One layout per kind of pixel, so that which layout a decoder picks for
    // a format (24-bit, 32-bit, a palette) does not matter: colour pixels as
    // 32-bit ARGB, grey and 16-bit-per-channel pixels as they are.
    switch (image.format()) {
    case QImage::Format_ARGB32:
    case QImage::Format_Grayscale8:
    case QImage::Format_Grayscale16:
    case QImage::Format_RGBA64:
    case QImage::Format_RGBA64_Premultiplied:
    case QImage::Format_RGBX64:
        break;
    default:
        image.convertTo(QImage::Format_ARGB32);
        break;
    }
    if (image.isNull())
        return nullptr;
    // The pixel bytes as the image holds them, row by row without the
    // padding at the end of each row.
    const std::size_t rowBytes = (std::size_t(image.width()) * std::size_t(image.depth()) + 7) / 8;
    const std::size_t rows = std::size_t(image.height());
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    if (!ctx)
        return nullptr;
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int digestLength = 0;
    bool ok = EVP_DigestInit_ex(ctx, EVP_sha1(), nullptr) == 1;
    if (ok && std::size_t(image.bytesPerLine()) == rowBytes) {
        ok = EVP_DigestUpdate(ctx, image.constBits(), rowBytes * rows) == 1;
    } else {
        for (std::size_t y = 0; ok && y < rows; ++y)
            ok = EVP_DigestUpdate(ctx, image.constScanLine(int(y)), rowBytes) == 1;
    }
    ok = ok && EVP_DigestFinal_ex(ctx, digest, &digestLength) == 1 && digestLength == 20;
    EVP_MD_CTX_free(ctx);
    if (!ok)
        return nullptr;
    auto record = std::unique_ptr<ImageDigest>(new (std::nothrow) ImageDigest(2, 0u));
    if (!record)
        return nullptr;
    (*record)[0] = quint32(rowBytes * rows);
    (*record)[1] = calculate_buffer_crc(20, 0xFFFFFFFFu, digest);
    return record;
}

qint16 QBCrc32::compareContentOfPhoto(const FileRef& one, const FileRef& two, std::unique_ptr<ImageDigest>& crc32One,
                                      std::unique_ptr<ImageDigest>& crc32Two)
{
    if (!crc32One)
        crc32One = CRCForImageWithFSRef(one);
    if (!crc32Two)
        crc32Two = CRCForImageWithFSRef(two);
    if (!crc32One || !crc32Two || crc32One->size() < 2 || crc32Two->size() < 2)
        return -2;
    const qint16 r = compareForSameNumber((*crc32One)[0], (*crc32Two)[0]);
    if (r != 0)
        return r;
    const quint32 a = (*crc32One)[1];
    const quint32 b = (*crc32Two)[1];
    if (a == b)
        return 0;
    return a < b ? 1 : -1;
}

} // namespace ferrow
