/*
 * Carries file names between bytes and QString without loss and opens files by such names.
 * decodePath and encodePath are each other's inverse, and isRawAt decides for all the text
 * functions which code units are kept bytes. SystemPath encodes a path for a system call; for a
 * long path its text refers to a descriptor it owns, so the object must outlive the call.
 * openRegularFile builds on it, openForReading on that, and mimeTypeForItem uses both when Qt
 * cannot name the path.
 */
#include "PathBytes.h"

#include <QFile>
#include <QMimeDatabase>
#include <QMimeType>

#include <sys/stat.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

namespace ferrow {
namespace {

// The range is 0xDC00 plus a byte from 0x80 to 0xFF. Bytes below 0x80 are valid UTF-8 by
// themselves and never need keeping.
constexpr char16_t kRawFirst = 0xDC80;
constexpr char16_t kRawLast = 0xDCFF;

// Whether the code unit at i stands for a kept byte: a low surrogate of the
// kept range that is not the second half of a surrogate pair.
bool isRawAt(QStringView text, qsizetype i)
{
    const char16_t u = text[i].unicode();
    return u >= kRawFirst && u <= kRawLast && (i == 0 || !QChar::isHighSurrogate(text[i - 1].unicode()));
}

// Length of the valid UTF-8 sequence at s[i], or 0 when the byte there does
// not begin one (overlong forms, encoded surrogates and values above U+10FFFF
// are not valid).
int validSequence(const unsigned char* s, qsizetype i, qsizetype n, char32_t& cp)
{
    const unsigned char b = s[i];
    int len;
    char32_t min;
    if (b < 0x80) {
        cp = b;
        return 1;
    } else if ((b & 0xE0) == 0xC0) {
        len = 2;
        cp = b & 0x1F;
        // min is the smallest value that needs this length. The bytes C0 80 give 0, which is below
        // 0x80, so they are refused as overlong.
        min = 0x80;
    } else if ((b & 0xF0) == 0xE0) {
        len = 3;
        cp = b & 0x0F;
        min = 0x800;
    } else if ((b & 0xF8) == 0xF0) {
        len = 4;
        cp = b & 0x07;
        min = 0x10000;
    } else {
        // A continuation byte (0x80 to 0xBF) or a byte from 0xF8 up cannot begin a sequence.
        return 0;
    }
    // Tested before the continuation bytes are read, so a sequence cut off by the end of the data
    // is invalid and nothing past n is touched.
    if (i + len > n)
        return 0;
    for (int k = 1; k < len; ++k) {
        const unsigned char c = s[i + k];
        if ((c & 0xC0) != 0x80)
            return 0;
        cp = (cp << 6) | (c & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return len;
}

} // namespace

QString decodePath(const char* bytes, qsizetype size)
{
    if (!bytes)
        return {};
    const qsizetype n = size < 0 ? qsizetype(qstrlen(bytes)) : size;
    const auto* s = reinterpret_cast<const unsigned char*>(bytes);
    qsizetype i = 0;
    // Text that is ASCII throughout needs no decoding, since Latin-1 and UTF-8 agree below 0x80.
    while (i < n && s[i] < 0x80)
        ++i;
    if (i == n)
        return QString::fromLatin1(bytes, n);
    QString out;
    out.reserve(n);
    out.append(QLatin1String(bytes, i));
    while (i < n) {
        char32_t cp = 0;
        const int len = validSequence(s, i, n, cp);
        if (len == 0) {
            // Only this one byte is kept and decoding resumes at the next, so FF 41 becomes U+DCFF
            // followed by A.
            out.append(QChar(char16_t(0xDC00 + s[i])));
            ++i;
            continue;
        }
        if (cp >= 0x10000) {
            // Splits the value into a surrogate pair: U+1F600 leaves 0xF600, whose upper bits 0x3D
            // give D83D and whose lower ten bits 0x200 give DE00.
            const char32_t v = cp - 0x10000;
            out.append(QChar(char16_t(0xD800 + (v >> 10))));
            out.append(QChar(char16_t(0xDC00 + (v & 0x3FF))));
        } else {
            out.append(QChar(char16_t(cp)));
        }
        i += len;
    }
    return out;
}

QString decodePath(const QByteArray& bytes)
{
    // Keeps null apart from empty: constData() of a null array is not a null pointer, so the other
    // overload could not tell them apart.
    return bytes.isNull() ? QString() : decodePath(bytes.constData(), bytes.size());
}

bool holdsRawBytes(const QString& text)
{
    for (qsizetype i = 0; i < text.size(); ++i)
        if (isRawAt(text, i))
            return true;
    return false;
}

QByteArray encodePath(const QString& path)
{
    if (!holdsRawBytes(path))
        return path.toUtf8();
    QByteArray out;
    // A code unit takes at most three bytes in UTF-8, and a pair takes four for its two units, so
    // this is enough for the whole result.
    out.reserve(path.size() * 3);
    const qsizetype n = path.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (isRawAt(path, i)) {
            out.append(char(path.at(i).unicode() - 0xDC00));
            continue;
        }
        // Runs of ordinary text (surrogate pairs included) go through Qt.
        qsizetype j = i;
        while (j < n && !isRawAt(path, j))
            ++j;
        out.append(QStringView(path).mid(i, j - i).toUtf8());
        // The loop's own increment then lands on j, the next kept byte or the end.
        i = j - 1;
    }
    return out;
}

QString displayFileName(const QString& text)
{
    if (!holdsRawBytes(text))
        return text;
    QString out = text;
    for (qsizetype i = 0; i < out.size(); ++i)
        if (isRawAt(text, i))
            out[i] = QChar(QChar::ReplacementCharacter);
    return out;
}

SystemPath::SystemPath(const QString& path)
{
    resolve(encodePath(path));
}

SystemPath::SystemPath(QByteArray encoded)
{
    resolve(std::move(encoded));
}

SystemPath::~SystemPath()
{
    if (folderFd_ >= 0)
        ::close(folderFd_);
}

// Sets text_ to what the system call gets. A short path is used as it is. For a long one the
// folder is walked piece by piece with one descriptor open at a time, and the last is kept in
// folderFd_ until the destructor closes it.
void SystemPath::resolve(QByteArray encoded)
{
    // Trailing slashes name the folder itself.
    while (encoded.size() > 1 && encoded.endsWith('/'))
        encoded.chop(1);
    // PATH_MAX counts the terminating NUL, so with a value of 4096 a path of 4095 bytes still goes
    // straight to the call.
    if (encoded.size() < PATH_MAX) {
        text_ = std::move(encoded);
        return;
    }
    const qsizetype slash = encoded.lastIndexOf('/');
    const QByteArray folder = encoded.left(slash);
    const QByteArray leaf = encoded.mid(slash + 1);
    // The folder, in pieces that each end at a slash and stay shorter than
    // PATH_MAX; every piece is opened relative to the one before.
    int fd = AT_FDCWD;
    qsizetype at = 0;
    while (at < folder.size()) {
        qsizetype end = folder.size();
        if (end - at >= PATH_MAX - 1) {
            // Searching back from this index keeps the piece at PATH_MAX - 2 bytes or fewer, as
            // the slash found is not part of it. No slash after at means that a single name fills
            // the whole stretch.
            end = folder.lastIndexOf('/', at + PATH_MAX - 2);
            if (end <= at) {
                // One name longer than any name can be.
                if (fd >= 0)
                    ::close(fd);
                errno_ = ENAMETOOLONG;
                status_ = kBdNamErr;
                text_ = std::move(encoded);
                return;
            }
        }
        QByteArray piece = folder.mid(at, end - at);
        if (piece.isEmpty())
            piece = "/";
        // O_PATH needs no read permission on the folder, so one that may be passed through but not
        // listed still works.
        const int next = ::openat(fd, piece.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        // Saved at once, because the close below may change errno.
        const int err = errno;
        if (fd >= 0)
            ::close(fd);
        if (next < 0) {
            errno_ = err;
            status_ = statusFromErrno(err);
            text_ = std::move(encoded);
            return;
        }
        fd = next;
        at = end;
        // A piece that began with a slash would be absolute, and openat would then ignore the
        // folder reached so far.
        while (at < folder.size() && folder.at(at) == '/')
            ++at;
    }
    folderFd_ = fd;
    text_ = "/proc/self/fd/" + QByteArray::number(fd);
    if (!leaf.isEmpty())
        text_ += '/' + leaf;
}

int openRegularFile(const QString& path, struct stat* st, bool noFollow)
{
    const SystemPath sp(path);
    if (sp.status() != kNoErr) {
        errno = sp.errorNumber();
        return -1;
    }
    int fd;
    do {
        fd = ::open(sp.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | (noFollow ? O_NOFOLLOW : 0));
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return -1;
    struct stat own {};
    struct stat& info = st ? *st : own;
    // The type is asked of the open descriptor, not of the path, so the answer holds for the very
    // file that will be read even if the path is replaced meanwhile.
    const bool described = ::fstat(fd, &info) == 0;
    if (!described || !S_ISREG(info.st_mode)) {
        const int err = described ? EINVAL : errno;
        ::close(fd);
        errno = err;
        return -1;
    }
    return fd;
}

bool openForReading(QFile& file, const QString& path, bool noFollow)
{
    const int fd = openRegularFile(path, nullptr, noFollow);
    if (fd < 0)
        return false;
    // The file takes over the descriptor only when this succeeds; after a failure it still has to
    // be closed here.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    return true;
}

bool qtCanNamePath(const QString& path)
{
    return !holdsRawBytes(path) && path.toUtf8().size() < PATH_MAX;
}

QMimeType mimeTypeForItem(QMimeDatabase& db, const QString& path)
{
    if (qtCanNamePath(path))
        return db.mimeTypeForFile(path);
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const QString name = displayFileName(path.mid(slash + 1));
    const SystemPath sp(path);
    struct stat st {};
    // An item that cannot be examined is judged by its name's extension alone, without touching
    // the disk again.
    if (::stat(sp.c_str(), &st) != 0)
        return db.mimeTypeForFile(name, QMimeDatabase::MatchExtension);
    if (S_ISDIR(st.st_mode))
        return db.mimeTypeForName(QStringLiteral("inode/directory"));
    QFile file;
    if (S_ISREG(st.st_mode) && openForReading(file, path))
        return db.mimeTypeForFileNameAndData(name, &file);
    // Reached by pipes, devices and regular files that could not be opened.
    return db.mimeTypeForFile(name, QMimeDatabase::MatchExtension);
}

} // namespace ferrow
