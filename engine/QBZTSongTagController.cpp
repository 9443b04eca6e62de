#include "engine/QBZTSongTagController.h"
#include "platform/PathBytes.h"

#include "engine/TagLibGuard.h"
#include "platform/StringTable.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QVariantMap>

#include <taglib/fileref.h>
#include <taglib/mp4file.h>
#include <taglib/tfilestream.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ferrow {
namespace {

constexpr std::size_t kMaxFrame = 1024;     // largest ID3v2 frame read into memory
constexpr std::size_t kScanBlock = 4096;    // block of the "meta" scan
constexpr int kMaxMp4Tags = 5;

// A file opened read-only for the readers: positioned reads, every one
// checked against the file's length.
class ReadOnlyFile {
public:
    explicit ReadOnlyFile(const QString& path)
    {
        if (path.isEmpty())
            return;
        struct stat st {};
        fd_ = openRegularFile(path, &st);
        if (fd_ >= 0)
            size_ = static_cast<std::uint64_t>(st.st_size);
    }
    ~ReadOnlyFile()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    ReadOnlyFile(const ReadOnlyFile&) = delete;
    ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

    bool isOpen() const { return fd_ >= 0; }
    std::uint64_t size() const { return size_; }

    // Reads exactly n bytes at offset; false when they are not all there.
    bool readAt(std::uint64_t offset, void* buf, std::size_t n) const
    {
        if (offset > size_ || n > size_ - offset)
            return false;
        auto* out = static_cast<unsigned char*>(buf);
        std::size_t done = 0;
        while (done < n) {
            const ssize_t got = ::pread(fd_, out + done, n - done, static_cast<off_t>(offset + done));
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                return false;
            done += static_cast<std::size_t>(got);
        }
        return true;
    }
    // Reads up to n bytes at offset; answers how many were read (0 on error).
    std::size_t readSome(std::uint64_t offset, void* buf, std::size_t n) const
    {
        if (offset >= size_)
            return 0;
        n = static_cast<std::size_t>(std::min<std::uint64_t>(n, size_ - offset));
        return readAt(offset, buf, n) ? n : 0;
    }

private:
    int fd_ = -1;
    std::uint64_t size_ = 0;
};

std::uint32_t syncsafe(const unsigned char* b)
{
    return (std::uint32_t(b[0] & 0x7F) << 21) | (std::uint32_t(b[1] & 0x7F) << 14)
        | (std::uint32_t(b[2] & 0x7F) << 7) | std::uint32_t(b[3] & 0x7F);
}

std::uint32_t bigEndian(const unsigned char* b, int n)
{
    std::uint32_t v = 0;
    for (int i = 0; i < n; ++i)
        v = (v << 8) | b[i];
    return v;
}

bool allZero(const unsigned char* b, std::size_t n)
{
    return std::all_of(b, b + n, [](unsigned char c) { return c == 0; });
}

QString dropTrailingZeroChars(QString s)
{
    qsizetype n = s.size();
    while (n > 0 && s.at(n - 1).unicode() == 0)
        --n;
    s.truncate(n);
    return s;
}

QString utf16(const unsigned char* d, std::size_t n, bool bigEndianOrder)
{
    QString out;
    out.reserve(qsizetype(n / 2));
    for (std::size_t i = 0; i + 1 < n; i += 2) {
        const char16_t c = bigEndianOrder ? char16_t((d[i] << 8) | d[i + 1]) : char16_t((d[i + 1] << 8) | d[i]);
        out.append(QChar(c));
    }
    return out;
}

// The text of an ID3v2 text frame: first byte the encoding, then the text.
QString frameText(const unsigned char* d, std::size_t n)
{
    if (n == 0)
        return {};
    QString text;
    const unsigned char enc = d[0];
    const unsigned char* t = d + 1;
    const std::size_t tn = n - 1;
    switch (enc) {
    case 0:
        text = QString::fromLatin1(reinterpret_cast<const char*>(t), qsizetype(tn));
        break;
    case 1:
        if (tn >= 2 && t[0] == 0xFF && t[1] == 0xFE)
            text = utf16(t + 2, tn - 2, false);
        else if (tn >= 2 && t[0] == 0xFE && t[1] == 0xFF)
            text = utf16(t + 2, tn - 2, true);
        else
            text = utf16(t, tn, true);
        break;
    case 2:
        text = utf16(t, tn, true);
        break;
    case 3:
        text = QString::fromUtf8(reinterpret_cast<const char*>(t), qsizetype(tn));
        break;
    default:
        // Not an encoding byte: the whole content is the text.
        text = QString::fromLatin1(reinterpret_cast<const char*>(d), qsizetype(n));
        break;
    }
    return dropTrailingZeroChars(text);
}

// The integer a text begins with, read as a plain decimal parse: leading
// white space and a sign allowed; 0 when there is no number. Clamped to int.
long long leadingInteger(const QString& s)
{
    qsizetype i = 0;
    while (i < s.size() && s.at(i).isSpace())
        ++i;
    bool negative = false;
    if (i < s.size() && (s.at(i) == QLatin1Char('+') || s.at(i) == QLatin1Char('-'))) {
        negative = s.at(i) == QLatin1Char('-');
        ++i;
    }
    long long v = 0;
    while (i < s.size() && s.at(i) >= QLatin1Char('0') && s.at(i) <= QLatin1Char('9')) {
        v = std::min<long long>(v * 10 + (s.at(i).unicode() - '0'), 2147483647LL);
        ++i;
    }
    return negative ? -v : v;
}

QString genreForKey(long long key)
{
    return StringTable::localized(QString::number(key), QStringLiteral("Genre"));
}

// Case-insensitive search of an ASCII needle in bytes; npos when absent.
std::size_t findNoCase(std::string_view hay, std::string_view needle)
{
    if (needle.size() > hay.size())
        return std::string_view::npos;
    for (std::size_t i = 0; i + needle.size() <= hay.size(); ++i) {
        bool same = true;
        for (std::size_t j = 0; j < needle.size() && same; ++j) {
            unsigned char a = static_cast<unsigned char>(hay[i + j]);
            unsigned char b = static_cast<unsigned char>(needle[j]);
            if (a >= 'A' && a <= 'Z')
                a = static_cast<unsigned char>(a - 'A' + 'a');
            if (b >= 'A' && b <= 'Z')
                b = static_cast<unsigned char>(b - 'A' + 'a');
            same = a == b;
        }
        if (same)
            return i;
    }
    return std::string_view::npos;
}

// The metadata atom names, searched in this order. The names whose first byte
// is 0xA9 (the copyright sign) are searched without it.
enum class AtomName { None, Nam, Art, Alb, Gnre, Gen, Day, Trkn, Cpil, Tmpo, Too, Wrt, Covr, Dashes };
struct NamedAtom {
    const char* text;
    AtomName name;
};
constexpr NamedAtom kAtomNames[] = {
    {"nam", AtomName::Nam},   {"ART", AtomName::Art},   {"alb", AtomName::Alb},   {"gnre", AtomName::Gnre},
    {"gen", AtomName::Gen},   {"day", AtomName::Day},   {"trkn", AtomName::Trkn}, {"cpil", AtomName::Cpil},
    {"tmpo", AtomName::Tmpo}, {"too", AtomName::Too},   {"wrt", AtomName::Wrt},   {"covr", AtomName::Covr},
    {"----", AtomName::Dashes},
};

AtomName atomNameIn(std::string_view s, std::size_t* offset)
{
    for (const NamedAtom& n : kAtomNames) {
        const std::size_t at = findNoCase(s, n.text);
        if (at != std::string_view::npos) {
            *offset = at;
            return n.name;
        }
    }
    return AtomName::None;
}

// The bytes from i up to the next zero byte (or the end).
std::string_view textAt(const std::vector<unsigned char>& b, std::size_t i)
{
    std::size_t e = i;
    while (e < b.size() && b[e] != 0)
        ++e;
    return {reinterpret_cast<const char*>(b.data()) + i, e - i};
}

// Strict UTF-8: bytes that are not valid UTF-8 give a null string.
QString strictUtf8(const QByteArray& bytes)
{
    QStringDecoder dec(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString s = dec.decode(bytes);
    if (dec.hasError())
        return {};
    return s;
}

// The copy of the first "meta" atom of an MPEG-4 file, found by scanning the
// file for the four bytes "meta". False when there is none or a read fails.
bool metaCopy(const ReadOnlyFile& f, std::vector<unsigned char>& copy)
{
    std::vector<unsigned char> block(kScanBlock);
    std::uint64_t pos = 0;
    std::uint64_t match = 0;
    bool found = false;
    while (!found && pos < f.size()) {
        const std::size_t n = f.readSome(pos, block.data(), block.size());
        if (n < 4)
            return false;
        for (std::size_t i = 0; i + 4 <= n; ++i) {
            if (std::memcmp(block.data() + i, "meta", 4) == 0) {
                match = pos + i;
                found = true;
                break;
            }
        }
        if (pos + n >= f.size())
            break;
        pos += n - 3; // a match across the block boundary begins the next block
    }
    if (!found || match < 4)
        return false;
    unsigned char sizeBytes[4];
    if (!f.readAt(match - 4, sizeBytes, 4))
        return false;
    const std::uint64_t declared = bigEndian(sizeBytes, 4) & 0x00FFFFFFu;
    const std::uint64_t length = std::min<std::uint64_t>(declared, f.size() - match);
    copy.assign(static_cast<std::size_t>(length), 0);
    return length == 0 || f.readAt(match, copy.data(), copy.size());
}

std::unique_ptr<SongTagData> readId3v2(const FileRef& ref, bool version22)
{
    ReadOnlyFile f(ref.path);
    if (!f.isOpen())
        return nullptr;
    unsigned char h[10];
    if (!f.readAt(0, h, sizeof h))
        return nullptr;
    if (std::memcmp(h, "ID3", 3) != 0 || h[3] == 0xFF || h[4] == 0xFF || h[6] >= 0x80 || h[7] >= 0x80
        || h[8] >= 0x80 || h[9] >= 0x80)
        return nullptr;
    const int major = h[3];
    if (version22 ? major != 2 : (major != 3 && major != 4))
        return nullptr;
    // A tag that claims more than the file holds (a file cut short) is read
    // as far as the file goes.
    const std::uint64_t tagEnd = std::min<std::uint64_t>(10 + std::uint64_t(syncsafe(h + 6)), f.size());

    const std::size_t headerLen = version22 ? 6 : 10;
    const std::size_t idLen = version22 ? 3 : 4;
    std::unique_ptr<SongTagData> rec;
    bool yearFromRecording = false;
    unsigned char content[kMaxFrame];
    std::uint64_t pos = 10;
    while (pos < tagEnd) {
        unsigned char fh[10];
        if (tagEnd - pos < headerLen || !f.readAt(pos, fh, headerLen))
            break;
        if (allZero(fh, idLen))
            break; // padding
        std::uint64_t size;
        if (version22)
            size = bigEndian(fh + 3, 3);
        else if (major == 3)
            size = bigEndian(fh + 4, 4);
        else
            size = syncsafe(fh + 4);
        pos += headerLen;
        if (size == 0)
            continue;
        // A frame may run past the tag's end; one cut by the end of the file
        // is dropped, and nothing follows it.
        if (size > f.size() - pos)
            break;
        if (size > kMaxFrame) {
            pos += size;
            continue;
        }
        if (!f.readAt(pos, content, static_cast<std::size_t>(size)))
            break;
        pos += size;
        if (!rec)
            rec = std::make_unique<SongTagData>();
        if (allZero(content, static_cast<std::size_t>(size)))
            continue;
        const std::string_view id(reinterpret_cast<const char*>(fh), idLen);
        QString* field = nullptr;
        bool isGenre = false;
        bool isRecordingTime = false;
        if (id == "TT2" || id == "TIT2")
            field = &rec->title;
        else if (id == "TP1" || id == "TPE1")
            field = &rec->artist;
        else if (id == "TAL" || id == "TALB")
            field = &rec->album;
        else if (id == "TYE" || id == "TYER")
            field = yearFromRecording ? nullptr : &rec->year;
        else if (major == 4 && id == "TDRC") {
            // Version 2.4 keeps the year as the recording time; it wins over
            // an older year frame written beside it.
            field = &rec->year;
            isRecordingTime = true;
        } else if (id == "TCO" || id == "TCON") {
            field = &rec->genre;
            isGenre = true;
        }
        if (!field)
            continue;
        QString text = frameText(content, static_cast<std::size_t>(size));
        if (isGenre)
            text = QBZTSongTagController::genre(text);
        if (!text.isEmpty()) {
            *field = text;
            yearFromRecording = yearFromRecording || isRecordingTime;
        }
    }
    return rec;
}

// An ID3v1 text field: leading zero, tab and space bytes skipped, cut at the
// first zero byte, read as ISO-8859-1, trimmed of spaces and line feeds.
QString id3v1Text(const unsigned char* field, std::size_t n)
{
    std::size_t i = 0;
    while (i < n && (field[i] == 0 || field[i] == '\t' || field[i] == ' '))
        ++i;
    std::size_t e = i;
    while (e < n && field[e] != 0)
        ++e;
    QString s = QString::fromLatin1(reinterpret_cast<const char*>(field + i), qsizetype(e - i));
    qsizetype b = 0;
    qsizetype en = s.size();
    auto trim = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\n'); };
    while (b < en && trim(s.at(b)))
        ++b;
    while (en > b && trim(s.at(en - 1)))
        --en;
    s = s.mid(b, en - b);
    return s.isEmpty() ? QString() : s;
}

void fillAudioProperties(const TagLib::AudioProperties* props, SongTagData& info)
{
    if (!props)
        return;
    const int bitRate = props->bitrate();
    if (bitRate <= 0)
        return;
    info.bitRate = bitRate;
    info.duration = props->lengthInSeconds();
}

// The regular file at a path, opened without waiting, as TagLib reads it:
// TagLib is handed the open file, never the name, so a named pipe or a
// device is never opened by TagLib (its own open would wait for a writer
// for good). The stream answers the file's name, by which TagLib picks the
// format from the extension.
class SongStream : public TagLib::FileStream {
public:
    static std::unique_ptr<SongStream> open(const QString& path)
    {
        const int fd = openRegularFile(path);
        if (fd < 0)
            return nullptr;
        return std::unique_ptr<SongStream>(new SongStream(fd, encodePath(path)));
    }
    TagLib::FileName name() const override { return name_.constData(); }

private:
    // The stream owns fd from here on.
    SongStream(int fd, const QByteArray& name) : TagLib::FileStream(fd, true), name_(name) {}
    QByteArray name_;
};

// A file nested beyond what TagLib can read safely is never handed to it;
// the log names the file and the reason.
bool mayHandToTagLib(const QString& path, const QString& extension)
{
    QString why;
    if (taglibguard::mayHandToTagLib(path, extension, &why))
        return true;
    qWarning().noquote() << "Ferrow: the duration of" << path << "is not read:" << why;
    return false;
}

} // namespace

QBZTSongTagController& QBZTSongTagController::sharedControl()
{
    // Made on first use and kept to the end of the program.
    static QBZTSongTagController* const shared = new QBZTSongTagController();
    return *shared;
}

void QBZTSongTagController::initializeSongInfo(SongTagData& info)
{
    info = SongTagData();
}

QString QBZTSongTagController::genre(const QString& text)
{
    if (text.isEmpty())
        return {};
    long long n = leadingInteger(text);
    if (n >= 1)
        return genreForKey(n + 1);
    qsizetype b = 0;
    qsizetype e = text.size();
    auto trim = [](QChar c) { return c == QLatin1Char('(') || c == QLatin1Char(')') || c == QLatin1Char(' '); };
    while (b < e && trim(text.at(b)))
        ++b;
    while (e > b && trim(text.at(e - 1)))
        --e;
    const QString trimmed = text.mid(b, e - b);
    n = leadingInteger(trimmed);
    if (n >= 1)
        return genreForKey(n + 1);
    return trimmed.isEmpty() ? QString() : trimmed;
}

std::unique_ptr<SongTagData> QBZTSongTagController::songTagsFromFSRef(const FileRef& ref, bool isDuration, bool isMp3) const
{
    if (!isMp3)
        return songTagsWithQuicktimeFromFSRef(ref, isDuration);
    if (auto rec = id3v20FromFSRef(ref))
        return rec;
    if (auto rec = id3v23FromFSRef(ref))
        return rec;
    return id3v1FromFSRef(ref);
}

std::unique_ptr<SongTagData> QBZTSongTagController::id3v20FromFSRef(const FileRef& ref) const
{
    return readId3v2(ref, true);
}

std::unique_ptr<SongTagData> QBZTSongTagController::id3v23FromFSRef(const FileRef& ref) const
{
    return readId3v2(ref, false);
}

std::unique_ptr<SongTagData> QBZTSongTagController::id3v1FromFSRef(const FileRef& ref) const
{
    ReadOnlyFile f(ref.path);
    if (!f.isOpen() || f.size() < 128)
        return nullptr;
    unsigned char t[128];
    if (!f.readAt(f.size() - 128, t, sizeof t) || std::memcmp(t, "TAG", 3) != 0)
        return nullptr;
    auto rec = std::make_unique<SongTagData>();
    rec->title = id3v1Text(t + 3, 30);
    rec->artist = id3v1Text(t + 33, 30);
    rec->album = id3v1Text(t + 63, 30);
    const QString year = id3v1Text(t + 93, 4);
    if (leadingInteger(year) > 0)
        rec->year = year;
    if (t[127] <= 125)
        rec->genre = genreForKey(t[127] + 1);
    return rec;
}

std::unique_ptr<SongTagData> QBZTSongTagController::songTagsWithQuicktimeFromFSRef(const FileRef& ref, bool isDuration) const
{
    std::vector<unsigned char> b;
    {
        ReadOnlyFile f(ref.path);
        if (!f.isOpen() || !metaCopy(f, b))
            return isDuration ? std::make_unique<SongTagData>() : nullptr;
    }
    auto rec = std::make_unique<SongTagData>();
    const std::size_t n = b.size();
    std::size_t p = 0;
    std::size_t k = 0;
    int stored = 0;
    // Every step below moves k forward by at least one byte, so the walk ends.
    while (k <= n && stored < kMaxMp4Tags) {
        std::size_t j = 0;
        while (k + j < n && p + j < n && b[p + j] == 0)
            ++j;
        if (k + j >= n || p + j >= n)
            break;
        const std::size_t q = p + j;
        const std::size_t m = b[q]; // the presumed atom size, right for atoms under 256 bytes
        const std::string_view s = textAt(b, q);
        if (findNoCase(s, "free") != std::string_view::npos)
            break;
        std::size_t a = 0;
        const AtomName name = atomNameIn(s, &a);
        if (name == AtomName::None) {
            p = q + s.size();
            k += j + s.size();
            continue;
        }
        if (name == AtomName::Gnre) {
            if (q + 22 < n) {
                rec->genre = genreForKey(b[q + 22]);
                ++stored;
            }
            p = q + m;
            k += j + m;
            continue;
        }
        if (name == AtomName::Covr) {
            // Skipped by its size, read from the three bytes before the name.
            const long long start = a > 2 ? static_cast<long long>(q) : static_cast<long long>(q + a) - 3;
            if (start < 0 || static_cast<std::size_t>(start) + 3 > n)
                break;
            const std::size_t size = bigEndian(b.data() + start, 3);
            if (size == 0)
                break;
            p = static_cast<std::size_t>(start) + size;
            k += j + size;
            continue;
        }
        // t: the non-zero bytes of the atom from its name on, as UTF-8. The
        // atom began at its three zero size bytes before q (the walk may
        // already have stepped over them), so it ends three bytes before
        // q + m; the bytes after it belong to the next atom (or to whatever
        // follows the metadata) and are left out.
        QString t;
        const std::size_t atomEnd = q + m - std::min<std::size_t>(q, 3);
        if (atomEnd > q + a) {
            QByteArray bytes;
            const std::size_t end = std::min(atomEnd, n);
            for (std::size_t i = q + a; i < end; ++i)
                if (b[i] != 0)
                    bytes.append(char(b[i]));
            t = strictUtf8(bytes);
        }
        const qsizetype d = t.indexOf(QLatin1String("data"), 0, Qt::CaseInsensitive);
        const bool hasData = d >= 0;
        qsizetype r = 0;
        if (hasData) {
            r = t.size() - d - 4;
            if (static_cast<std::int16_t>(r) == 0)
                break;
        }
        QString* field = nullptr;
        switch (name) {
        case AtomName::Nam: field = &rec->title; break;
        case AtomName::Art: field = &rec->artist; break;
        case AtomName::Alb: field = &rec->album; break;
        case AtomName::Day: field = &rec->year; break;
        case AtomName::Gen: field = &rec->genre; break;
        default: break;
        }
        if (name == AtomName::Dashes) {
            p = q + m;
            k += j + m;
        } else if (field) {
            // An item cut off by the end of the file has lost part of its
            // value: nothing of it is read, nor of what would follow.
            if (hasData && atomEnd > n)
                break;
            if (hasData) {
                if (field->isNull()) {
                    const QString value = t.mid(d + 5, r - 1);
                    if (!value.isEmpty())
                        *field = value;
                }
                ++stored;
                p = q + m;
                k += j + m;
            } else {
                p = q + s.size();
                k += j + s.size();
            }
        } else {
            // "trkn", "cpil", "tmpo", "too", "wrt": nothing kept.
            p = q + m;
            k += j + m;
            if (!hasData) {
                p += s.size();
                k += s.size();
            }
        }
    }
    return rec;
}

QImage QBZTSongTagController::coverArtWithFSRef(const FileRef& ref, bool isMp3) const
{
    if (isMp3)
        return {};
    std::vector<unsigned char> b;
    {
        ReadOnlyFile f(ref.path);
        if (!f.isOpen() || !metaCopy(f, b))
            return {};
    }
    const std::size_t n = b.size();
    std::size_t pos = 0;
    std::size_t count = 0;
    // pos only moves forward, so the walk ends at the end of the copy.
    while (count <= n) {
        while (pos < n && b[pos] == 0) {
            ++pos;
            ++count;
        }
        if (pos >= n)
            break;
        const std::string_view s = textAt(b, pos);
        if (findNoCase(s, "free") != std::string_view::npos)
            break;
        std::size_t a = 0;
        if (atomNameIn(s, &a) != AtomName::Covr) {
            pos += s.size();
            count += s.size();
            continue;
        }
        const std::size_t countAtText = count;
        // The atom's size: the three bytes before the name, two when the name
        // begins at the text's second byte.
        const int sizeLen = a == 1 ? 2 : 3;
        const long long sizeAt = static_cast<long long>(pos + a) - sizeLen;
        long long remaining = 0;
        if (sizeAt >= 0)
            remaining = static_cast<long long>(bigEndian(b.data() + sizeAt, sizeLen)) - static_cast<long long>(a) - 4;
        pos += a + 4;
        count += a + 4;
        auto skipZeros = [&] {
            while (pos < n && b[pos] == 0) {
                ++pos;
                ++count;
                --remaining;
            }
        };
        skipZeros();
        bool hasData = false;
        if (pos < n) {
            const std::size_t d = findNoCase(textAt(b, pos), "data");
            if (d != std::string_view::npos) {
                hasData = true;
                pos += d + 4;
                count += d + 4;
                remaining -= static_cast<long long>(d) + 4;
            }
        }
        if (hasData) {
            skipZeros();
            if (pos < n) {
                ++pos; // the type byte
                ++count;
                --remaining;
            }
            skipZeros();
            remaining = std::min<long long>(remaining, static_cast<long long>(n - std::min(pos, n)));
            if (remaining > 0) {
                QImage image;
                image.loadFromData(b.data() + pos, static_cast<int>(std::min<long long>(remaining, INT_MAX)));
                return image;
            }
        }
        count = countAtText;
    }
    return {};
}

void QBZTSongTagController::songDurationWithFSRef(const FileRef& ref, SongTagData& info, const QString& fileExtension) const
{
    if (ref.path.isEmpty())
        return;
    if (!taglibguard::onLargeStack()) {
        taglibguard::runWithLargeStack([&] { songDurationWithFSRef(ref, info, fileExtension); });
        return;
    }
    const QString ext = fileExtension.isNull() ? QFileInfo(ref.path).suffix() : fileExtension;
    if (!mayHandToTagLib(ref.path, ext))
        return;
    if (ext.compare(QLatin1String("m4p"), Qt::CaseInsensitive) == 0
        || ext.compare(QLatin1String("m4b"), Qt::CaseInsensitive) == 0) {
        songDurationForMpaWithFSRef(ref, info);
        return;
    }
    const std::unique_ptr<SongStream> stream = SongStream::open(ref.path);
    if (!stream)
        return;
    TagLib::FileRef file(stream.get(), true, TagLib::AudioProperties::Average);
    if (file.isNull() || !file.audioProperties()) {
        songDurationForMpaWithFSRef(ref, info);
        return;
    }
    fillAudioProperties(file.audioProperties(), info);
}

void QBZTSongTagController::songDurationForMpaWithFSRef(const FileRef& ref, SongTagData& info) const
{
    if (ref.path.isEmpty())
        return;
    if (!taglibguard::onLargeStack()) {
        taglibguard::runWithLargeStack([&] { songDurationForMpaWithFSRef(ref, info); });
        return;
    }
    if (!mayHandToTagLib(ref.path, QStringLiteral("m4a")))
        return;
    const std::unique_ptr<SongStream> stream = SongStream::open(ref.path);
    if (!stream)
        return;
    TagLib::MP4::File file(stream.get(), true, TagLib::AudioProperties::Average);
    if (!file.isValid() || !file.audioProperties())
        return;
    const TagLib::MP4::Properties* props = file.audioProperties();
    const int seconds = props->lengthInSeconds();
    if (seconds <= 0)
        return;
    info.duration = seconds;
    long long kbits = props->bitrate();
    if (kbits <= 0) {
        // No rate in the sample description: the file's bytes over its length.
        const long long bytes = static_cast<long long>(file.length());
        kbits = bytes / seconds * 8 / 1000;
    }
    if (kbits > 0)
        info.bitRate = static_cast<std::int32_t>(std::min<long long>(kbits, INT32_MAX));
}

QVariantList QBZTSongTagController::songsTimeWithArray(const QStringList& paths) const
{
    QVariantList out;
    for (const QString& path : paths) {
        SongTagData rec;
        const FileRef ref = FileRef::fromPath(path);
        if (!ref.isNull())
            songDurationWithFSRef(ref, rec, QFileInfo(path).suffix());
        out.append(QVariantMap{{QStringLiteral("duration"), rec.duration}, {QStringLiteral("bitRate"), rec.bitRate}});
    }
    return out;
}

} // namespace ferrow
