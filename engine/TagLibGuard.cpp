/*
 * Looks through MP4 atoms and ID3v2 chapter frames for nesting too deep to hand to TagLib, and
 * runs work on a thread with a larger stack. Both checks read through Source, so a file and bytes
 * in memory take the same path, and both keep their open levels in a vector instead of recursing.
 * Damaged or cut-off data just ends a level; a refusal comes from passing a limit or from a
 * chapter frame whose content cannot be walked.
 */
#include "engine/TagLibGuard.h"
#include "platform/PathBytes.h"

#include <QByteArray>
#include <QFile>

#include <cstring>
#include <vector>

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ferrow::taglibguard {
namespace {

// Random access to the data being checked.
class Source {
public:
    virtual ~Source() = default;
    virtual qint64 size() const = 0;
    // Reads exactly n bytes at off; false when they are not there.
    virtual bool read(qint64 off, void* to, qint64 n) const = 0;
};

class BytesSource : public Source {
public:
    explicit BytesSource(const QByteArray& b) : b_(b) {}
    qint64 size() const override { return b_.size(); }
    bool read(qint64 off, void* to, qint64 n) const override
    {
        if (off < 0 || n < 0 || off > b_.size() || n > b_.size() - off)
            return false;
        std::memcpy(to, b_.constData() + off, size_t(n));
        return true;
    }

private:
    const QByteArray& b_;
};

class FileSource : public Source {
public:
    explicit FileSource(const QString& path)
    {
        // O_NONBLOCK keeps the open from waiting on a FIFO with no writer; the fstat below then
        // turns away whatever is not a regular file.
        fd_ = ::open(SystemPath(path).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        struct stat st {};
        if (fd_ >= 0 && (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode))) {
            ::close(fd_);
            fd_ = -1;
        }
        size_ = fd_ >= 0 ? qint64(st.st_size) : 0;
    }
    ~FileSource() override
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    bool isOpen() const { return fd_ >= 0; }
    qint64 size() const override { return size_; }
    bool read(qint64 off, void* to, qint64 n) const override
    {
        if (off < 0 || n < 0 || off > size_ || n > size_ - off)
            return false;
        auto* p = static_cast<char*>(to);
        // pread may give less than asked, so the loop goes on from where it stopped; 0 means the
        // file has become shorter than size_.
        while (n > 0) {
            const ssize_t got = ::pread(fd_, p, size_t(n), off);
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                return false;
            p += got;
            off += got;
            n -= got;
        }
        return true;
    }

private:
    int fd_ = -1;
    qint64 size_ = 0;
};

quint64 bigEndian(const unsigned char* p, int n)
{
    quint64 v = 0;
    for (int i = 0; i < n; ++i)
        v = (v << 8) | p[i];
    return v;
}

// Four bytes of seven bits each, highest first: 00 00 02 01 is 2 * 128 + 1 = 257.
quint32 syncSafe(const unsigned char* p)
{
    return (quint32(p[0] & 0x7F) << 21) | (quint32(p[1] & 0x7F) << 14) | (quint32(p[2] & 0x7F) << 7) | (p[3] & 0x7F);
}

bool refuse(QString* why, const QString& text)
{
    if (why)
        *why = text;
    return false;
}

// Sets skip to the bytes between an atom's header and its first child: 4 for the version and flags
// of meta, 8 for stsd, which adds an entry count.
bool isMp4Container(const char* name, int* skip)
{
    static const char* const kContainers[] = {"moov", "udta", "mdia", "meta", "ilst", "stbl",
                                              "minf", "moof", "traf", "trak", "stsd"};
    for (const char* c : kContainers) {
        if (std::memcmp(name, c, 4) == 0) {
            *skip = std::memcmp(name, "meta", 4) == 0 ? 4 : std::memcmp(name, "stsd", 4) == 0 ? 8 : 0;
            return true;
        }
    }
    return false;
}

bool checkMp4(const Source& src, QString* why)
{
    struct Level { qint64 pos; qint64 end; };
    std::vector<Level> stack{{0, src.size()}};
    long atoms = 0;
    while (!stack.empty()) {
        Level& l = stack.back();
        unsigned char h[16];
        if (l.end - l.pos < 8 || !src.read(l.pos, h, 8)) {
            stack.pop_back();
            continue;
        }
        if (++atoms > kMaxMp4Atoms)
            return refuse(why, QStringLiteral("more than %1 MP4 atoms").arg(kMaxMp4Atoms));
        qint64 header = 8;
        quint64 size = bigEndian(h, 4);
        // A size of 1 means the real one follows in 8 more bytes; 0 means the atom runs to the end
        // of its level.
        if (size == 1) {
            if (!src.read(l.pos + 8, h + 8, 8)) {
                stack.pop_back();
                continue;
            }
            size = bigEndian(h + 8, 8);
            header = 16;
        } else if (size == 0) {
            size = quint64(l.end - l.pos);
        }
        // At least a header's length, so each pass moves forward; at most what is left, so a child
        // cannot end past its parent.
        if (size < quint64(header) || size > quint64(l.end - l.pos)) {
            // TagLib stops reading this level here too.
            stack.pop_back();
            continue;
        }
        const qint64 atomStart = l.pos;
        // The level is moved past the atom before any push_back, which may reallocate the vector
        // and leave l dangling.
        l.pos += qint64(size);
        int skip = 0;
        if (isMp4Container(reinterpret_cast<const char*>(h + 4), &skip)) {
            // The source as a whole is the bottom level, so a top-level container is met at stack
            // size 1 and the size equals the container's depth.
            if (int(stack.size()) > kMaxMp4Depth)
                return refuse(why, QStringLiteral("MP4 atoms nested more than %1 levels deep").arg(kMaxMp4Depth));
            stack.push_back({atomStart + header + skip, atomStart + qint64(size)});
        }
    }
    return true;
}

// Removes the unsynchronisation of an ID3v2 tag: each FF 00 becomes FF.
QByteArray resynchronised(const QByteArray& in)
{
    QByteArray out;
    out.reserve(in.size());
    for (qsizetype i = 0; i < in.size(); ++i) {
        out.append(in[i]);
        // Just one zero goes after each FF: FF 00 00 becomes FF 00.
        if (uchar(in[i]) == 0xFF && i + 1 < in.size() && in[i + 1] == 0)
            ++i;
    }
    return out;
}

bool checkId3v2(const Source& src, QString* why)
{
    unsigned char h[10];
    if (!src.read(0, h, 10) || std::memcmp(h, "ID3", 3) != 0)
        return true;
    const int major = h[3];
    if (major < 3 || major > 4)
        return true; // no chapter frames before version 2.3
    const qint64 tagSize = qint64(syncSafe(h + 6));
    // A tag cut short by the end of the data is checked as far as it goes.
    QByteArray tag(qsizetype(std::min(tagSize, src.size() - 10)), '\0');
    if (!src.read(10, tag.data(), tag.size()))
        return true;
    // Done before any offset is taken, since sizes in a version 2.3 tag count the bytes as they
    // were before unsynchronisation.
    if (major == 3 && (h[5] & 0x80))
        tag = resynchronised(tag);
    const auto* d = reinterpret_cast<const unsigned char*>(tag.constData());
    const qint64 n = tag.size();
    qint64 start = 0;
    if (h[5] & 0x40) { // extended header
        if (n < 4)
            return true;
        // Version 2.4 counts the size field itself, version 2.3 does not: a stored 6 starts the
        // frames at 6 or at 10.
        start = major == 4 ? qint64(syncSafe(d)) : qint64(bigEndian(d, 4)) + 4;
    }
    auto frameSize = [major](const unsigned char* p) -> quint64 {
        if (major == 3)
            return bigEndian(p, 4);
        // Some writers store plain sizes in version 2.4; read them as TagLib does.
        if ((p[0] | p[1] | p[2] | p[3]) & 0x80)
            return bigEndian(p, 4);
        return syncSafe(p);
    };
    struct Level { qint64 pos; qint64 end; };
    std::vector<Level> stack{{start, n}};
    while (!stack.empty()) {
        Level& l = stack.back();
        // A zero where a frame identifier should start is padding, so the level ends there. The
        // length test comes first and keeps d[l.pos] inside the tag.
        if (l.pos < 0 || l.end - l.pos < 10 || d[l.pos] == 0) {
            stack.pop_back();
            continue;
        }
        const unsigned char* f = d + l.pos;
        const quint64 size = frameSize(f + 4);
        if (size > quint64(l.end - l.pos - 10)) {
            stack.pop_back();
            continue;
        }
        const qint64 body = l.pos + 10;
        const qint64 end = body + qint64(size);
        l.pos = end;
        const bool chap = std::memcmp(f, "CHAP", 4) == 0;
        const bool ctoc = std::memcmp(f, "CTOC", 4) == 0;
        if (!chap && !ctoc)
            continue;
        const int flags = f[9];
        const bool compressedOrEncrypted = major == 4 ? (flags & 0x0C) != 0 : (flags & 0xC0) != 0;
        // The frames inside could not be read as they stand, so their depth would stay unknown.
        if (compressedOrEncrypted)
            return refuse(why, QStringLiteral("an ID3v2 chapter frame that is compressed or encrypted"));
        // In version 2.4 flag 0x01 puts a 4-byte data length before the content.
        qint64 p = body + (major == 4 && (flags & 0x01) ? 4 : 0);
        // Leaves p just past the zero, or at end + 1 when there is none, so p may pass end and is
        // tested again before use.
        auto skipText = [&] {
            while (p < end && d[p] != 0)
                ++p;
            ++p;
        };
        skipText(); // the element identifier
        if (chap) {
            p += 16; // start and end times and offsets
        } else {
            if (p + 2 > end)
                continue;
            const int entries = d[p + 1];
            p += 2;
            for (int i = 0; i < entries && p < end; ++i)
                skipText();
        }
        if (p >= end)
            continue;
        if (int(stack.size()) > kMaxId3ChapterDepth)
            return refuse(why, QStringLiteral("ID3v2 chapter frames nested more than %1 levels deep")
                                   .arg(kMaxId3ChapterDepth));
        stack.push_back({p, end});
    }
    return true;
}

bool isMp4Extension(const QString& ext)
{
    static const char* const kExtensions[] = {"m4a", "m4b", "m4p", "m4r", "m4v", "mp4", "3g2"};
    for (const char* e : kExtensions)
        if (ext.compare(QLatin1String(e), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

thread_local bool tOnLargeStack = false;

} // namespace

bool mp4NestingAllowed(const QByteArray& bytes, QString* why)
{
    return checkMp4(BytesSource(bytes), why);
}

bool id3v2NestingAllowed(const QByteArray& bytes, QString* why)
{
    return checkId3v2(BytesSource(bytes), why);
}

// A file that cannot be opened, or is not a regular one, is let through with no check. The ID3v2
// check runs whatever the extension; the MP4 check needs ftyp at bytes 4 to 7 or a listed
// extension.
bool mayHandToTagLib(const QString& path, const QString& extension, QString* why)
{
    FileSource src(path);
    if (!src.isOpen())
        return true;
    if (!checkId3v2(src, why))
        return false;
    char head[8];
    const bool ftyp = src.read(0, head, 8) && std::memcmp(head + 4, "ftyp", 4) == 0;
    if (ftyp || isMp4Extension(extension))
        return checkMp4(src, why);
    return true;
}

bool onLargeStack()
{
    return tOnLargeStack;
}

// Blocks until fn is done; false means no thread could be started and fn has not run. A call from
// within such a thread runs fn directly, so large stacks do not pile up.
bool runWithLargeStack(const std::function<void()>& fn)
{
    if (tOnLargeStack) {
        fn();
        return true;
    }
    pthread_attr_t attr;
    if (pthread_attr_init(&attr) != 0)
        return false;
    pthread_attr_setstacksize(&attr, kLargeStack);
    auto body = [](void* arg) -> void* {
        tOnLargeStack = true;
        (*static_cast<const std::function<void()>*>(arg))();
        return nullptr;
    };
    pthread_t thread;
    const int rc = pthread_create(&thread, &attr, body, const_cast<std::function<void()>*>(&fn));
    pthread_attr_destroy(&attr);
    if (rc != 0)
        return false;
    pthread_join(thread, nullptr);
    return true;
}

} // namespace ferrow::taglibguard
