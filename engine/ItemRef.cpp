#include "engine/ItemRef.h"

#include "platform/PathBytes.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>
#include <vector>

namespace ferrow {

// A folder's path, shared by the refs of the items inside it.
struct ItemRef::Folder {
    std::atomic<quint32> holders{1};
    QString path;   // the text before the item's last slash
    // The same as the system has it, when that is not the text's ASCII
    // characters one byte each (empty then: most paths are ASCII).
    QByteArray bytes;

    static std::atomic<qint64> live;
    explicit Folder(QString p)
        : path(std::move(p))
    {
        // Held for as long as an item of the folder lives: exactly its
        // length (the text may be part of a larger string).
        path.squeeze();
        if (!isAscii()) {
            bytes = encodePath(path);
            bytes.squeeze();   // (the encoding leaves room for three bytes a character)
        }
        live.fetch_add(1, std::memory_order_relaxed);
    }
    bool isAscii() const
    {
        return std::all_of(path.cbegin(), path.cend(), [](QChar c) { return c.unicode() < 0x80; });
    }
    // The bytes of the path as the system has it, appended to out.
    void appendBytes(QByteArray& out) const
    {
        if (!bytes.isEmpty() || path.isEmpty()) {
            out.append(bytes);
            return;
        }
        const qsizetype at = out.size();
        out.resize(at + path.size());
        char* to = out.data() + at;
        for (QChar c : path)
            *to++ = char(c.unicode());
    }
    qsizetype byteSize() const { return bytes.isEmpty() ? path.size() : bytes.size(); }
    ~Folder() { live.fetch_sub(1, std::memory_order_relaxed); }
    Folder* hold()
    {
        holders.fetch_add(1, std::memory_order_relaxed);
        return this;
    }
    void drop()
    {
        if (holders.fetch_sub(1, std::memory_order_acq_rel) == 1)
            delete this;
    }
};
std::atomic<qint64> ItemRef::Folder::live{0};

namespace {

// The folders this thread met last: the items of a walk come folder by
// folder, so most items find their folder here and share it.
struct RecentFolders {
    static constexpr std::size_t kSize = 4;
    std::array<ItemRef::Folder*, kSize> folders {};
    std::size_t next = 0;
    ~RecentFolders()
    {
        for (ItemRef::Folder* f : folders)
            if (f)
                f->drop();
    }
};

} // namespace

// (Outside the anonymous namespace only to reach the private type.)
static ItemRef::Folder* folderFor(QStringView path)
{
    thread_local RecentFolders recent;
    for (ItemRef::Folder* f : recent.folders)
        if (f && QStringView(f->path) == path)
            return f->hold();
    auto* fresh = new ItemRef::Folder(path.toString());
    ItemRef::Folder*& slot = recent.folders[recent.next];
    recent.next = (recent.next + 1) % RecentFolders::kSize;
    if (slot)
        slot->drop();
    slot = fresh->hold();
    return fresh;
}

qint64 ItemRef::liveFolders()
{
    return Folder::live.load();
}

ItemRef::ItemRef(const ItemRef& o)
    : device(o.device)
    , inode(o.inode)
    , folder_(o.folder_ ? o.folder_->hold() : nullptr)
{
    copyName(o);
}

ItemRef::ItemRef(ItemRef&& o) noexcept
    : device(o.device)
    , inode(o.inode)
    , folder_(std::exchange(o.folder_, nullptr))
    , name_(std::exchange(o.name_, Name{}))
{
}

ItemRef& ItemRef::operator=(const ItemRef& o)
{
    if (this != &o) {
        ItemRef copy(o);
        *this = std::move(copy);
    }
    return *this;
}

ItemRef& ItemRef::operator=(ItemRef&& o) noexcept
{
    if (this != &o) {
        release();
        device = o.device;
        inode = o.inode;
        folder_ = std::exchange(o.folder_, nullptr);
        name_ = std::exchange(o.name_, Name{});
    }
    return *this;
}

ItemRef& ItemRef::operator=(const FileRef& ref)
{
    setPath(ref.path);
    device = ref.device;
    inode = ref.inode;
    return *this;
}

ItemRef::~ItemRef()
{
    release();
}

void ItemRef::release()
{
    clearName();
    if (folder_)
        folder_->drop();
    folder_ = nullptr;
}

std::size_t ItemRef::nameSize() const
{
    switch (tag()) {
    case kHeapBytes:
        return name_.heap.size;
    case kHeapText:
        return 0;
    default:
        return std::uint8_t(name_.local[kLocal]);
    }
}

const char* ItemRef::nameBytes() const
{
    return tag() == kHeapBytes ? name_.heap.bytes : name_.local;
}

void ItemRef::clearName()
{
    if (tag() == kHeapBytes)
        delete[] name_.heap.bytes;
    else if (tag() == kHeapText)
        delete name_.text;
    name_ = Name{};
}

void ItemRef::copyName(const ItemRef& o)
{
    clearName();
    if (o.tag() == kHeapText) {
        name_.text = new QString(*o.name_.text);
        name_.local[kLocal] = char(kHeapText);
    } else if (o.tag() == kHeapBytes) {
        name_.heap.bytes = new char[o.name_.heap.size];
        std::memcpy(name_.heap.bytes, o.name_.heap.bytes, o.name_.heap.size);
        name_.heap.size = o.name_.heap.size;
        name_.local[kLocal] = char(kHeapBytes);
    } else {
        name_ = o.name_;
    }
}

char* ItemRef::reserveName(std::size_t n)
{
    if (n <= kLocal) {
        name_.local[kLocal] = char(n);
        return name_.local;
    }
    name_.heap.bytes = new char[n];
    name_.heap.size = std::uint32_t(n);
    name_.local[kLocal] = char(kHeapBytes);
    return name_.heap.bytes;
}

void ItemRef::setName(QStringView name)
{
    clearName();
    if (name.isEmpty())
        return;
    bool plain = true;
    bool ascii = true;
    for (QChar c : name) {
        ascii &= c.unicode() < 0x80;
        plain &= !c.isSurrogate();
    }
    if (ascii) {
        // Each character its byte, straight into place.
        char* out = reserveName(std::size_t(name.size()));
        for (qsizetype i = 0; i < name.size(); ++i)
            out[i] = char(name[i].unicode());
        return;
    }
    // The bytes, when they give the text back exactly (any text without
    // surrogates, and the kept bytes of a name that is not UTF-8).
    const QString text = name.toString();
    const QByteArray bytes = encodePath(text);
    if (!plain && decodePath(bytes) != text) {
        name_.text = new QString(text);
        name_.local[kLocal] = char(kHeapText);
        return;
    }
    std::memcpy(reserveName(std::size_t(bytes.size())), bytes.constData(), std::size_t(bytes.size()));
}

void ItemRef::setPath(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    Folder* folder = slash >= 0 ? folderFor(QStringView(path).first(slash)) : nullptr;
    if (folder_)
        folder_->drop();
    folder_ = folder;
    setName(slash >= 0 ? QStringView(path).sliced(slash + 1) : QStringView(path));
}

ItemRef::SharedFolder::SharedFolder(const QString& path)
    // (A path at the root is a slash and the name: its folder's text is
    // empty, as setPath makes it.)
    : folder_(new Folder(path == QLatin1String("/") ? QString() : path))
{
}

ItemRef::SharedFolder::~SharedFolder()
{
    if (folder_)
        folder_->drop();
}

void ItemRef::setInFolder(const SharedFolder& folder, const char* name, std::size_t size)
{
    clearName();
    Folder* held = folder.folder_ ? folder.folder_->hold() : nullptr;
    if (folder_)
        folder_->drop();
    folder_ = held;
    // The bytes as they are: the text they decode to is what fileName()
    // gives, as for a name given as that text.
    if (size)
        std::memcpy(reserveName(size), name, size);
}

QString ItemRef::fileName() const
{
    if (holdsText())
        return *name_.text;
    return decodePath(nameBytes(), qsizetype(nameSize()));
}

bool ItemRef::fileNameIsEmpty() const
{
    return holdsText() ? name_.text->isEmpty() : nameSize() == 0;
}

bool ItemRef::fileNameStartsWithDot() const
{
    // A name's first byte is a dot exactly when its text's first unit is.
    if (holdsText())
        return name_.text->startsWith(QLatin1Char('.'));
    return nameSize() > 0 && nameBytes()[0] == '.';
}

bool ItemRef::endsWithName(QStringView name) const
{
    if (!folder_)
        return false;
    if (!holdsText() && std::size_t(name.size()) == nameSize()) {
        // The same ASCII bytes, compared in place.
        const char* bytes = nameBytes();
        qsizetype i = 0;
        while (i < name.size() && name[i].unicode() < 0x80 && name[i].unicode() == char16_t(std::uint8_t(bytes[i])))
            ++i;
        if (i == name.size())
            return true;
    }
    return fileName() == name;
}

QString ItemRef::path() const
{
    if (!folder_)
        return fileName();
    QString out;
    const QString name = fileName();
    out.reserve(folder_->path.size() + 1 + name.size());
    out.append(folder_->path);
    out.append(QLatin1Char('/'));
    out.append(name);
    return out;
}

// The code units of a ref's path, one by one, without building it: the
// folder's text, the slash, then the name (its bytes when they are ASCII).
class PathCursor {
public:
    explicit PathCursor(const ItemRef& r)
        : folder_(r.folder_ ? QStringView(r.folder_->path) : QStringView())
        , slash_(r.folder_ != nullptr)
    {
        if (r.holdsText()) {
            name16_ = *r.name_.text;
        } else {
            const char* bytes = r.nameBytes();
            const std::size_t n = r.nameSize();
            std::size_t i = 0;
            while (i < n && std::uint8_t(bytes[i]) < 0x80)
                ++i;
            if (i == n)
                name8_ = QLatin1StringView(bytes, qsizetype(n));
            else
                decoded_ = decodePath(bytes, qsizetype(n));
            name16_ = decoded_;
        }
    }
    QStringView folder() const { return folder_; }
    qsizetype size() const { return folder_.size() + (slash_ ? 1 : 0) + name8_.size() + name16_.size(); }
    char16_t at(qsizetype i) const
    {
        if (i < folder_.size())
            return folder_[i].unicode();
        i -= folder_.size();
        if (slash_) {
            if (i == 0)
                return u'/';
            --i;
        }
        return name8_.size() ? char16_t(std::uint8_t(name8_[i].toLatin1())) : name16_[i].unicode();
    }

private:
    QStringView folder_;
    bool slash_;
    QLatin1StringView name8_;
    QString decoded_;
    QStringView name16_;
};

namespace {

// The order of two names kept as bytes, when their bytes alone tell it:
// -1, 0 or 1, or 2 when the texts must be compared. Up to the first byte
// that differs the names agree; when what came before it is ASCII, so is
// the text up to there, and a differing byte below 0x80 is the text's code
// unit while one from 0x80 up starts a unit from 0x80 up (a character, or
// a kept byte that is not UTF-8): the bytes' order is the texts'.
int compareNameBytes(const char* a, std::size_t na, const char* b, std::size_t nb)
{
    const std::size_t n = std::min(na, nb);
    std::size_t i = 0;
    while (i < n && a[i] == b[i]) {
        if (std::uint8_t(a[i]) >= 0x80)
            return 2;
        ++i;
    }
    if (i == n)
        return na < nb ? -1 : (na > nb ? 1 : 0);
    const std::uint8_t x = std::uint8_t(a[i]);
    const std::uint8_t y = std::uint8_t(b[i]);
    if (x >= 0x80 && y >= 0x80)
        return 2;
    return x < y ? -1 : 1;
}

} // namespace

int ItemRef::comparePaths(const ItemRef& o) const
{
    // Most pairs are told apart by their folders' texts, or share a folder
    // and are told apart by their names' bytes.
    qsizetype from = 0;
    bool sameFolder = folder_ == o.folder_;
    if (!sameFolder && folder_ && o.folder_) {
        const QStringView a(folder_->path);
        const QStringView b(o.folder_->path);
        from = std::min(a.size(), b.size());
        if (const int c = a.first(from).compare(b.first(from)); c != 0)
            return c;
        sameFolder = a.size() == b.size();
    }
    if (sameFolder) {
        if (!holdsText() && !o.holdsText()) {
            const int c = compareNameBytes(nameBytes(), nameSize(), o.nameBytes(), o.nameSize());
            if (c != 2)
                return c;
        }
        from = folder_ ? folder_->path.size() + 1 : 0;
    }
    // The rest unit by unit.
    const PathCursor a(*this);
    const PathCursor b(o);
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = from; i < n; ++i) {
        const char16_t x = a.at(i);
        const char16_t y = b.at(i);
        if (x != y)
            return x < y ? -1 : 1;
    }
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

ItemRef::PathKey ItemRef::pathKey() const
{
    PathKey key;
    key.folder = folder_;
    if (holdsText())
        return key;
    const char* bytes = nameBytes();
    const std::size_t n = nameSize();
    std::uint8_t any = 0;
    for (std::size_t i = 0; i < 7; ++i) {
        const std::uint8_t b = i < n ? std::uint8_t(bytes[i]) : 0;
        any |= b;
        key.head = (key.head << 8) | b;
    }
    key.head = (key.head << 8) | (any < 0x80 ? std::uint8_t(1 + std::min<std::size_t>(n, 7)) : 0);
    return key;
}

int ItemRef::PathKey::compare(const PathKey& o, const ItemRef& mine, const ItemRef& theirs) const
{
    if (folder != o.folder) {
        if (!folder || !o.folder)
            return mine.comparePaths(theirs);
        const QStringView a(folder->path);
        const QStringView b(o.folder->path);
        const qsizetype n = std::min(a.size(), b.size());
        if (const int c = a.first(n).compare(b.first(n)); c != 0)
            return c;
        if (a.size() != b.size())
            return mine.comparePaths(theirs);
    }
    return compareNames(o, mine, theirs);
}

int ItemRef::PathKey::compareNames(const PathKey& o, const ItemRef& mine, const ItemRef& theirs) const
{
    // One folder's text: the names decide. Names hold no NUL, so where two
    // names' first 7 bytes differ, their order is that of those bytes when
    // they are ASCII (see compareNameBytes); two names shorter than 7 whose
    // bytes agree are one name.
    const std::uint8_t mark = std::uint8_t(head);
    const std::uint8_t theirMark = std::uint8_t(o.head);
    if (mark && theirMark) {
        if ((head >> 8) != (o.head >> 8))
            return (head >> 8) < (o.head >> 8) ? -1 : 1;
        if (mark < 8 && theirMark < 8)
            return 0;
    }
    return mine.comparePaths(theirs);
}

void ItemRef::FolderRanks::add(const PathKey& key)
{
    if (key.folder)
        places_.try_emplace(key.folder);
}

void ItemRef::FolderRanks::order()
{
    std::vector<std::pair<QStringView, const Folder*>> folders;
    folders.reserve(places_.size());
    for (const auto& [folder, place] : places_)
        folders.emplace_back(QStringView(folder->path), folder);
    std::sort(folders.begin(), folders.end(),
              [](const auto& a, const auto& b) { return a.first.compare(b.first) < 0; });
    std::vector<QStringView> texts;
    for (const auto& [text, folder] : folders) {
        if (texts.empty() || text != texts.back())
            texts.push_back(text);
        places_[folder].rank = std::uint32_t(texts.size() - 1);
    }
    // The texts that begin with a text follow it, one after another; the
    // open ones each begin the next.
    std::vector<std::uint32_t> last(texts.size(), 0);
    std::vector<std::uint32_t> open;
    for (std::uint32_t r = 0; r < texts.size(); ++r) {
        while (!open.empty() && !texts[r].startsWith(texts[open.back()])) {
            last[open.back()] = r - 1;
            open.pop_back();
        }
        open.push_back(r);
    }
    for (std::uint32_t r : open)
        last[r] = std::uint32_t(texts.size() - 1);
    for (auto& [folder, place] : places_)
        place.last = last[place.rank];
}

ItemRef::FolderRanks::Place ItemRef::FolderRanks::placeOf(const PathKey& key) const
{
    const auto it = key.folder ? places_.find(key.folder) : places_.end();
    return it == places_.end() ? Place() : it->second;
}

int ItemRef::FolderRanks::compare(const PathKey& a, Place pa, const ItemRef& mine, const PathKey& b, Place pb,
                                  const ItemRef& theirs)
{
    if (a.folder != b.folder) {
        if (!a.folder || !b.folder)
            return mine.comparePaths(theirs);
        // Where neither text begins the other, the first unit that differs
        // orders the texts and so the paths.
        if (pa.rank < pb.rank)
            return pb.rank <= pa.last ? mine.comparePaths(theirs) : -1;
        if (pb.rank < pa.rank)
            return pa.rank <= pb.last ? mine.comparePaths(theirs) : 1;
    }
    return a.compareNames(b, mine, theirs);
}

QByteArray ItemRef::encodedPath() const
{
    // (A path is encoded piece by piece alike: its pieces meet at a slash.)
    const QByteArray text = holdsText() ? encodePath(*name_.text) : QByteArray();
    const char* name = holdsText() ? text.constData() : nameBytes();
    const qsizetype nameLength = holdsText() ? text.size() : qsizetype(nameSize());
    if (!folder_)
        return QByteArray(name, nameLength);
    QByteArray out;
    out.reserve(folder_->byteSize() + 1 + nameLength);
    folder_->appendBytes(out);
    out.append('/');
    out.append(name, nameLength);
    return out;
}

bool ItemRef::samePath(const ItemRef& o) const
{
    if (bool(folder_) != bool(o.folder_))
        return false;
    if (folder_ && folder_ != o.folder_ && folder_->path != o.folder_->path)
        return false;
    if (holdsText() || o.holdsText())
        return holdsText() && o.holdsText() && *name_.text == *o.name_.text;
    return nameSize() == o.nameSize() && std::memcmp(nameBytes(), o.nameBytes(), nameSize()) == 0;
}

} // namespace ferrow
