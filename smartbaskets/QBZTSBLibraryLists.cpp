/*
 * Finds which playlists, albums and mailboxes of the iTunes, iPhoto, Aperture and Mail libraries
 * hold the window's found items, and keeps the checks set on the resulting lists. prepareToLoad
 * starts load, which fetches the found items on the calling thread and runs build on a worker; the
 * result returns through handOver in a call queued to the owner's thread. The state per tag
 * belongs to the owner's thread, and a worker shares just its atomic stop flag with it. A
 * generation number separates a current answer from a stopped one. A saved choice waits in the
 * state until its list has come, then applyWaitingChoice sets the checks.
 */
#include "QBZTSBLibraryLists.h"

#include "criteria/PaneOutlets.h"
#include "engine/QBApertureSupport.h"
#include "engine/QBKWRFilesUtilities.h"
#include "engine/QBMailSupport.h"
#include "engine/QBiPhotoSupport.h"
#include "foundation/QBNumberUtilities.h"
#include "platform/NotificationCenter.h"
#include "platform/StringTable.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <QPointer>
#include <QSet>

#include <algorithm>

#include <dirent.h>
#include <sys/stat.h>

namespace ferrow {

namespace {

inline QString S(const char* s) { return QString::fromLatin1(s); }

const QString kName = S("name");
const QString kCheck = S("check");
const QString kIsFolder = S("isFolder");
const QString kChild = S("child");
const QString kId = S("id");
const QString kIsMainLibrary = S("isMainLibrary");

QString count(qsizetype n)
{
    return QBNumberUtilities::sharedControl().numberToFormatString(double(n));
}

// "allAppSuppFoundItems" / "partialAppSuppFoundItems" filled with a name and
// two counts.
QString label(const char* key, const QString& name, qsizetype found, qsizetype total)
{
    // The placeholders are filled from left to right, so a translation must keep the order name,
    // found, total. With "%@: %@ of %@", the name Trip and the counts 3 and 12 the result is
    // "Trip: 3 of 12". A text with fewer placeholders drops the remaining parts.
    QString text = StringTable::localized(S(key));
    for (const QString& part : {name, count(found), count(total)}) {
        const int at = text.indexOf(QStringLiteral("%@"));
        if (at < 0)
            break;
        text.replace(at, 2, part);
    }
    return text;
}

// Wraps the item pointers, not copies of the items, so an entry's children are the very objects of
// the found list, in the same order.
QVariantList childOf(const FoundItemList& items)
{
    QVariantList out;
    out.reserve(qsizetype(items.size()));
    for (const FoundItemPtr& i : items)
        out.append(QVariant::fromValue(i));
    return out;
}

// The entry that stands for the whole library: its children are the found items passed in, without
// a membership test, and it starts checked, so a fresh list selects it until something else is
// chosen. An invalid id leaves the key out, and chooseAppItems then knows the entry by its
// main-library mark alone.
QVariantMap mainEntry(const QString& name, const FoundItemList& items, const QVariant& id)
{
    QVariantMap e{{kName, name}, {kCheck, 1},           {kIsFolder, false},
                  {kChild, childOf(items)}, {kIsMainLibrary, true}};
    if (id.isValid())
        e.insert(kId, id);
    return e;
}

// An entry for one playlist, album or mailbox, unchecked at first. The id is what a saved choice
// is matched by later, so it has to be the same value from one loading to the next.
QVariantMap partialEntry(const QString& name, const FoundItemList& members, const QVariant& id)
{
    return {{kName, name},   {kCheck, 0}, {kIsFolder, false}, {kChild, childOf(members)},
            {kId, id},       {kIsMainLibrary, false}};
}

// The found items by their library id, for the membership of the entries:
// iTunes ids are compared as integers, iPhoto ids as the decimal text of the
// item's id, Aperture ids as the texts they are.
template <typename Key>
class FoundIndex {
public:
    // Maps a key to positions in items instead of to the items, so that members can restore window
    // order by sorting integers. The hash is a multi-hash because several found items may share
    // one library id.
    FoundIndex(const FoundItemList& items, const std::function<Key(const QVariant&)>& key) : items_(items)
    {
        byId_.reserve(qsizetype(items.size()));
        for (size_t i = 0; i < items.size(); ++i)
            byId_.insert(key(items[i]->trackID()), int(i));
    }
    // The found items among ids, in window order; false when stopped.
    bool members(const QVariantList& ids, const std::function<Key(const QVariant&)>& key,
                 const std::atomic<bool>& stop, FoundItemList* out) const
    {
        // Positions are gathered first and out is filled at the end, so a stopped search leaves
        // out untouched. Sorting brings back window order, and unique drops the repeats that arise
        // when an id is listed twice: with items 9, 7, 7 and ids 7, 9, 7 the positions 1, 2, 0, 1,
        // 2 become 0, 1, 2.
        std::vector<int> at;
        for (const QVariant& id : ids) {
            auto range = byId_.equal_range(key(id));
            for (auto it = range.first; it != range.second; ++it)
                at.push_back(*it);
            // Asked once per id, so that even a very long playlist can be given up quickly.
            if (stop.load(std::memory_order_relaxed))
                return false;
        }
        std::sort(at.begin(), at.end());
        at.erase(std::unique(at.begin(), at.end()), at.end());
        for (int i : at)
            out->push_back(items_[size_t(i)]);
        return true;
    }

private:
    // Held by reference: the list given to the constructor must outlive the index. The builders
    // meet this by keeping the index local to the call that received the items.
    const FoundItemList& items_;
    QMultiHash<Key, int> byId_;
};

// Used for the index and for the lookup alike; both sides must pass through the same conversion or
// equal ids would hash apart.
qint64 integerKey(const QVariant& v)
{
    return QBKWRFilesUtilities::integerValue(v);
}
// Turns an item's numeric id into the text form of iPhoto's key lists, so the number 123 meets the
// key "123". The keys themselves go through textKey unchanged, which means a padded "0123" would
// not match.
QString decimalKey(const QVariant& v)
{
    return QString::asprintf("%d", int(QBKWRFilesUtilities::integerValue(v)));
}
QString textKey(const QVariant& v)
{
    return v.toString();
}

void setOutcome(QBZTSBLibraryLists::Outcome* out, QBZTSBLibraryLists::Outcome v)
{
    if (out)
        *out = v;
}

bool noItems(const std::optional<FoundItemList>& items)
{
    return !items || items->empty();
}

// What every list checks first: found items to look for, and a library read.
bool canBuild(const std::optional<FoundItemList>& items, bool hasLibrary, QBZTSBLibraryLists::Outcome* outcome)
{
    // The found items are tested before the library because build passes an empty library when
    // there is nothing to look for. In the other order that case would be reported as NoLibrary,
    // and load would not ask for the beep.
    if (noItems(items)) {
        setOutcome(outcome, QBZTSBLibraryLists::Outcome::NoFoundItems);
        return false;
    }
    if (!hasLibrary) {
        setOutcome(outcome, QBZTSBLibraryLists::Outcome::NoLibrary);
        return false;
    }
    return true;
}

// A list stopped on the way is dropped; otherwise it is handed over whole.
SBLibraryListPtr finished(SBLibraryListPtr list, const std::atomic<bool>& stop, QBZTSBLibraryLists::Outcome* outcome)
{
    // The builders' loops leave with a plain break when stopped, so the partly filled list arrives
    // here and has to be thrown away.
    if (stop.load()) {
        setOutcome(outcome, QBZTSBLibraryLists::Outcome::Stopped);
        return nullptr;
    }
    setOutcome(outcome, QBZTSBLibraryLists::Outcome::Built);
    return list;
}

} // namespace

// ---- SBLibraryList -------------------------------------------------------------------------

void SBLibraryList::setCheck(int row, int check)
{
    if (row < 0 || row >= entries.size())
        return;
    // toMap gives a copy, so the changed map must be written back to the row. Maps handed out
    // earlier keep their old check value.
    QVariantMap e = entries[row].toMap();
    e.insert(kCheck, check);
    entries[row] = e;
}

QVariantList SBLibraryList::asArray() const
{
    // Puts the entries under a single unchecked folder named Root, the shape of an outline with
    // one top node.
    return {QVariantMap{{S("folder"), S("Root")}, {kCheck, 0}, {kIsFolder, true}, {kChild, entries}}};
}

// Each reader is a function that asks its shared support object when called, so making the set
// reads no library; the reading happens later, inside build on the worker thread.
SBLibraryReaders SBLibraryReaders::real()
{
    SBLibraryReaders r;
    r.iTunesPlaylists = [] { return QBKWRFilesUtilities::sharedControl().iTunesPlaylists(); };
    r.iPhotoAlbums = [] { return QBiPhotoSupport::sharedControl().iPhotoAlbums(); };
    r.apertureAlbums = [] { return QBApertureSupport::sharedControl().apertureAlbums(); };
    r.apertureAppPath = [] { return QBApertureSupport::sharedControl().apertureAppPath(); };
    r.apertureVersion = [] { return QBApertureSupport::sharedControl().apertureVersionWithPath(); };
    r.mailDict = [] { return QBMailSupport::sharedControl().mailDict(); };
    r.localAccountFName = [] { return QBMailSupport::sharedControl().localAccountFName(); };
    r.mailRoot = [] { return QBMailSupport::sharedControl().sourceMailLocationPath(); };
    return r;
}

// ---- Building --------------------------------------------------------------------------------

SBLibraryListPtr QBZTSBLibraryLists::iTunesList(const QVariant& playlists, const std::optional<FoundItemList>& items,
                                               const std::atomic<bool>& stop, Outcome* outcome)
{
    // A value of list type counts as a library even when it is empty; any other type, including
    // the invalid value build passes when there are no found items, does not.
    if (!canBuild(items, playlists.typeId() == QMetaType::QVariantList, outcome))
        return nullptr;
    const FoundIndex<qint64> index(*items, integerKey);
    auto list = std::make_shared<SBLibraryList>();
    for (const QVariant& v : playlists.toList()) {
        const QVariantMap p = v.toMap();
        // Entries and icons are appended in pairs throughout, which keeps icons[i] the icon of
        // entries[i]. A playlist that yields no entry must add to neither.
        const QVariantList tracks = p.value(S("Playlist Items")).toList();
        const QString name = p.value(S("Name")).toString();
        const QVariant kind = p.value(S("Distinguished Kind"));
        // The playlist of kind 4 becomes the main entry and takes all found items, whether or not
        // its own tracks include them. Its label sets the number of found items against the number
        // of its tracks.
        if (kind.isValid() && QBKWRFilesUtilities::integerValue(kind) == 4) {
            list->entries.append(mainEntry(label("allAppSuppFoundItems", name, qsizetype(items->size()), tracks.size()),
                                           *items, p.value(S("Playlist ID"))));
            // From here on just plain playlists count: one with a Distinguished Kind of another
            // value, with Smart Info or with the Master key gets no entry.
            list->icons.append(S("MBiTunesMusicPlaylist"));
        } else if (!kind.isValid() && !p.contains(S("Smart Info")) && !p.contains(S("Master"))) {
            // Tracks are dictionaries here, unlike the bare keys of the albums, so their ids are
            // pulled out before the index is asked.
            QVariantList ids;
            ids.reserve(tracks.size());
            for (const QVariant& t : tracks)
                ids.append(t.toMap().value(S("Track ID")));
            FoundItemList in;
            // A false result means stopped, not "nothing found"; an empty result is handled below
            // by leaving the playlist out.
            if (!index.members(ids, integerKey, stop, &in))
                break;
            if (!in.empty()) {
                list->entries.append(partialEntry(label("partialAppSuppFoundItems", name, qsizetype(in.size()),
                                                        tracks.size()),
                                                  in, p.value(S("Playlist ID"))));
                list->icons.append(S("MBiTunes7Playlist"));
            }
        }
        if (stop.load(std::memory_order_relaxed))
            break;
    }
    return finished(list, stop, outcome);
}

SBLibraryListPtr QBZTSBLibraryLists::iPhotoList(const QVariant& albums, const std::optional<FoundItemList>& items,
                                               const std::atomic<bool>& stop, Outcome* outcome)
{
    // As with iTunes, an empty album list still counts as a library.
    if (!canBuild(items, albums.typeId() == QMetaType::QVariantList, outcome))
        return nullptr;
    // iPhoto's key lists hold the decimal text of the image numbers.
    const FoundIndex<QString> index(*items, decimalKey);
    auto list = std::make_shared<SBLibraryList>();
    for (const QVariant& v : albums.toList()) {
        const QVariantMap a = v.toMap();
        const QVariantList keys = a.value(S("KeyList")).toList();
        const QString name = a.value(S("AlbumName")).toString();
        // The Master flag is tested before the album type, so an album carrying it becomes the
        // main entry whatever its type. Other albums need the type Regular and at least one found
        // item.
        if (a.value(S("Master")).toBool()) {
            list->entries.append(mainEntry(label("allAppSuppFoundItems", name, qsizetype(items->size()), keys.size()),
                                           *items, a.value(S("AlbumId"))));
            list->icons.append(S("MBiPhoto7Library"));
        } else if (a.value(S("Album Type")).toString() == S("Regular")) {
            FoundItemList in;
            // The index was built with decimalKey but is asked with textKey, since the keys
            // already are texts; the item side alone needs converting.
            if (!index.members(keys, textKey, stop, &in))
                break;
            if (!in.empty()) {
                list->entries.append(partialEntry(
                    label("partialAppSuppFoundItems", name, qsizetype(in.size()), keys.size()), in, a.value(S("AlbumId"))));
                list->icons.append(S("MBiPhotoAlbum"));
            }
        }
        if (stop.load(std::memory_order_relaxed))
            break;
    }
    return finished(list, stop, outcome);
}

// Picks an icon from the application's own resources. Version 300 is the dividing line for types 1
// and 10: type 1 gives a_newAlbumFromSelection.tiff at 299 and a_newAlbum.tiff at 300. An empty
// application path or an absent file yields an empty string, so a caller gets either a path that
// existed when checked or nothing.
QString QBZTSBLibraryLists::apertureIconPath(const QString& appPath, int albumType, int libraryVersion)
{
    if (appPath.isEmpty())
        return {};
    const bool v3 = libraryVersion >= 300;
    QString component;
    switch (albumType) {
    case 1: component = v3 ? S("a_newAlbum.tiff") : S("a_newAlbumFromSelection.tiff"); break;
    case 2: component = S("a_newSmartAlbum.tiff"); break;
    case 3: component = S("List_Icons_LibrarySAlbum.tiff"); break;
    case 4: component = S("a_newProject.tiff"); break;
    case 8: component = S("Browser_GC_Book.tiff"); break;
    case 9:
    case 11: component = S("Project_I_LightTable.tiff"); break;
    case 10: component = v3 ? S("a_newWebJournal.tiff") : S("Project_I_WebGallery.tiff"); break;
    default: component = S("a_newMobileMeAlbum.tiff"); break;
    }
    const QString path = QDir(appPath).filePath(S("Contents/Resources/") + component);
    return QFileInfo(path).isFile() ? path : QString();
}

SBLibraryListPtr QBZTSBLibraryLists::apertureList(const QVariantList& albums,
                                                 const std::optional<FoundItemList>& items,
                                                 const std::function<QString(int)>& iconForType,
                                                 const std::atomic<bool>& stop, Outcome* outcome)
{
    // Unlike the iTunes and iPhoto lists, an empty album list is taken as no library here.
    if (!canBuild(items, !albums.isEmpty(), outcome))
        return nullptr;
    QHash<int, QString> icons;   // the icon cache of this loading
    // Looks up an icon once per album type. Empty answers are cached as well, so a type without an
    // image does not cause another file check for each of its albums.
    auto icon = [&](int type) {
        auto it = icons.find(type);
        if (it == icons.end())
            it = icons.insert(type, iconForType ? iconForType(type) : QString());
        return *it;
    };
    const FoundIndex<QString> index(*items, textKey);
    auto list = std::make_shared<SBLibraryList>();
    for (const QVariant& v : albums) {
        const QVariantMap a = v.toMap();
        const QVariantList keys = a.value(S("KeyList")).toList();
        const QString name = a.value(S("AlbumName")).toString();
        const qint64 id = QBKWRFilesUtilities::integerValue(a.value(S("AlbumId")));
        const int type = int(QBKWRFilesUtilities::integerValue(a.value(S("Album Type"))));
        // The album with id 5 and type 3 is the main entry. Others need an id above 10 and at
        // least one found item: id 11 can get an entry, while id 10, or id 5 with another type,
        // gets none.
        if (id == 5 && a.value(S("Album Type")).toString() == S("3")) {
            list->entries.append(mainEntry(label("allAppSuppFoundItems", name, qsizetype(items->size()), keys.size()),
                                           *items, a.value(S("AlbumId"))));
            list->icons.append(icon(type));
        } else if (id > 10) {
            FoundItemList in;
            if (!index.members(keys, textKey, stop, &in))
                break;
            if (!in.empty()) {
                list->entries.append(partialEntry(
                    label("partialAppSuppFoundItems", name, qsizetype(in.size()), keys.size()), in, a.value(S("AlbumId"))));
                list->icons.append(icon(type));
            }
        }
        if (stop.load(std::memory_order_relaxed))
            break;
    }
    return finished(list, stop, outcome);
}

// ---- Mail ------------------------------------------------------------------------------------

namespace {

// Working state of one mailList call. The pointers refer to that call's own list, items and stop
// flag, so a walk must not outlast it.
struct MailWalk {
    QString root;                 // canonical Mail folder, ending without "/"
    QString localFolder;          // "Mailboxes" or the local account's folder name
    const FoundItemList* items;
    const std::atomic<bool>* stop;
    SBLibraryList* list;
    QMultiHash<QString, FoundItemPtr> byMailId;

    bool stopped() const { return stop->load(std::memory_order_relaxed); }

    // The entries of a folder, links and all, sorted by name without regard
    // to case; "." and ".." left out.
    static QList<QPair<QString, mode_t>> listing(const QString& folder)
    {
        QList<QPair<QString, mode_t>> out;
        const QByteArray f = QFile::encodeName(folder);
        // A folder that cannot be opened gives an empty listing, so it adds no messages and the
        // walk goes on with its neighbours.
        DIR* d = opendir(f.constData());
        if (!d)
            return out;
        while (dirent* e = readdir(d)) {
            const QByteArray n(e->d_name);
            if (n == "." || n == "..")
                continue;
            struct stat st {};
            // lstat describes a link itself, where stat would describe its target; walk depends on
            // this to recognise links. An entry that vanished since readdir is skipped.
            if (lstat((f + '/' + n).constData(), &st) != 0)
                continue;
            out.append({QFile::decodeName(n), st.st_mode});
        }
        closedir(d);
        // readdir promises no order. Names equal apart from case are ordered by their exact text,
        // so the order of the mailboxes, and the file that names one, do not change from run to
        // run.
        std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) {
            const int c = a.first.compare(b.first, Qt::CaseInsensitive);
            return c != 0 ? c < 0 : a.first < b.first;
        });
        return out;
    }

    // Returns the number of message files in folder and below.
    qsizetype walk(const QString& folder, const QVariantMap& account, int depth)
    {
        // The account folder is depth 0 and folders at the limit itself are still read; anything
        // deeper counts as empty, which bounds the recursion.
        if (depth > sblists::kMailMaxDepth)
            return 0;
        // total covers this folder and everything below, for the main entry's label. ids holds the
        // messages lying directly in this folder, since each folder with messages becomes a
        // mailbox entry of its own.
        qsizetype total = 0;
        QSet<QString> ids;
        QString mailboxName, accountLabel;
        bool named = false;
        for (const auto& [name, mode] : listing(folder)) {
            const QString path = folder + u'/' + name;
            // Following links could leave the account's folder, count messages twice or run in
            // circles.
            if (S_ISLNK(mode)) {
                // never followed
            } else if (S_ISDIR(mode)) {
                if (stopped())
                    break;
                total += walk(path, account, depth + 1);
            } else if (S_ISREG(mode)) {
                const QString ext = QFileInfo(name).suffix();
                if (ext == S("emlx") || ext == S("eml")) {
                    // The file name without its last suffix is what the found items' mailId is
                    // compared with: 12.emlx gives "12", and 12.partial.emlx gives "12.partial".
                    ids.insert(QFileInfo(name).completeBaseName());
                    ++total;
                    // One message file is enough to name the mailbox, as its path holds the
                    // account and mailbox folders. Doing it here spares folders without messages
                    // the work.
                    if (!named) {
                        named = true;
                        nameMailbox(path, folder, account, &mailboxName, &accountLabel);
                    }
                }
            }
            if (stopped())
                break;
        }
        // Runs after the loop, so the mailboxes of subfolders stand before that of the folder
        // around them.
        if (!ids.isEmpty())
            addMailbox(folder, ids, mailboxName, accountLabel);
        return total;
    }

    void nameMailbox(const QString& file, const QString& folder, const QVariantMap& account, QString* mailbox,
                     QString* accountLabel) const
    {
        if (account.value(S("AccountType")).toString() == S("LocalAccount")) {
            // The mailbox name is what lies between the local folder and the first ".mbox". With
            // Mailboxes as local folder, /M/Mailboxes/Work/Plans.mbox/Messages/12.emlx gives
            // "Work/Plans"; the extra 1 skips the slash.
            const int at = file.indexOf(localFolder);
            QString rest = at >= 0 ? file.mid(at + localFolder.size() + 1) : file;
            const int mbox = rest.indexOf(S(".mbox"));
            *mailbox = mbox >= 0 ? rest.left(mbox) : rest;
            *accountLabel = S("LocalAccount");
        } else {
            // Other accounts keep just the last path part before the first ".mbox":
            // /M/Acct/Work/Plans.mbox/Messages gives "Plans". A folder without ".mbox" is shown by
            // its full path.
            const int mbox = folder.indexOf(S(".mbox"));
            if (mbox < 0) {
                *mailbox = folder;
            } else {
                const QString head = folder.left(mbox);
                *mailbox = head.mid(head.lastIndexOf(u'/') + 1);
            }
            *accountLabel = account.value(S("AccountName")).toString();
        }
    }

    void addMailbox(const QString& folder, const QSet<QString>& ids, const QString& mailbox, const QString& account)
    {
        FoundItemList in;
        // Both the set and the hash are unordered, which is why the items are sorted by serial
        // before they become children. A mailbox without found items gets no entry, though its
        // messages still count in the total.
        for (const QString& id : ids) {
            auto range = byMailId.equal_range(id);
            for (auto it = range.first; it != range.second; ++it)
                in.push_back(it.value());
        }
        if (in.empty())
            return;
        // Keep the found items in their window order.
        std::stable_sort(in.begin(), in.end(), [](const FoundItemPtr& a, const FoundItemPtr& b) {
            return a->serial() < b->serial();
        });
        // The two-argument arg fills both places in one pass, so a "%1" or "%2" inside an account
        // name is not taken for a placeholder. The folder path serves as the entry's id.
        list->entries.append(partialEntry(
            label("partialAppSuppFoundItems", QStringLiteral("%1 -> %2").arg(account, mailbox), qsizetype(in.size()),
                  ids.size()),
            in, folder));
        list->icons.append(S("GenericFolderIcon"));
    }
};

// The canonical form of a folder inside root, or empty when it lies outside.
QString insideRoot(const QString& root, const QString& path)
{
    // Canonical paths have their links and ".." resolved, so the comparison is made on real
    // locations; root must be canonical too. A path that does not exist comes back empty and is
    // refused.
    const QString canonical = QFileInfo(path).canonicalFilePath();
    if (canonical.isEmpty())
        return {};
    // The slash keeps out neighbours that merely begin alike: with root /M/Mail the folder
    // /M/Mail2 does not pass, while /M/Mail/Acct does.
    if (canonical != root && !canonical.startsWith(root + u'/'))
        return {};
    return canonical;
}

// Qt does not expand "~" in paths. Just "~" and "~/..." are replaced, and mid(1) keeps the slash;
// a form such as "~name" stays as it is.
QString expandTilde(const QString& path)
{
    if (path == S("~"))
        return QDir::homePath();
    if (path.startsWith(S("~/")))
        return QDir::homePath() + path.mid(1);
    return path;
}

} // namespace

SBLibraryListPtr QBZTSBLibraryLists::mailList(const QVariantMap& mailDict, const QString& localAccountFName,
                                             const QString& mailRoot, const std::optional<FoundItemList>& items,
                                             const std::atomic<bool>& stop, Outcome* outcome)
{
    if (noItems(items)) {
        setOutcome(outcome, Outcome::NoFoundItems);
        return nullptr;
    }
    auto list = std::make_shared<SBLibraryList>();
    // The main entry goes in first so that it is row 0, but its label needs the message total,
    // known only after the walk. It gets an empty name for now and is completed at the end.
    list->entries.append(mainEntry(QString(), *items, {}));
    list->icons.append(S("NormalMailbox_ContainerOnly"));

    MailWalk w;
    // An empty or nonexistent Mail folder leaves root empty. The accounts are then skipped and the
    // list holds the main entry alone, with a total of 0; it is still reported as built.
    w.root = mailRoot.isEmpty() ? QString() : QFileInfo(mailRoot).canonicalFilePath();
    w.localFolder = localAccountFName.isEmpty() ? S("Mailboxes") : localAccountFName;
    w.items = &*items;
    w.stop = &stop;
    w.list = list.get();
    for (const FoundItemPtr& i : *items)
        w.byMailId.insert(i->mailDict().value(S("mailId")).toString(), i);

    qsizetype total = 0;
    if (!w.root.isEmpty()) {
        for (const QVariant& a : mailDict.value(S("MailAccounts")).toList()) {
            const QVariantMap account = a.toMap();
            const QString path = account.value(S("AccountPath")).toString();
            const QString folder = path.isEmpty() ? QString() : insideRoot(w.root, expandTilde(path));
            // Accounts outside the Mail folder, and paths that are no folders, are passed over
            // without ending the list.
            if (!folder.isEmpty() && QFileInfo(folder).isDir())
                total += w.walk(folder, account, 0);
            if (stop.load())
                break;
        }
    }
    // Checked before the label is filled in: after a stop the total is incomplete and the list is
    // dropped.
    if (stop.load()) {
        setOutcome(outcome, Outcome::Stopped);
        return nullptr;
    }
    QVariantMap main = list->entries.first().toMap();
    main.insert(kName, label("allAppSuppFoundItems", StringTable::localized(S("mailMessages")),
                             qsizetype(items->size()), total));
    list->entries[0] = main;
    setOutcome(outcome, Outcome::Built);
    return list;
}

// ---- Choosing --------------------------------------------------------------------------------

QVariantList QBZTSBLibraryLists::appSupportCheckedItemsWithArray(const SBLibraryList* list, bool isNot)
{
    // Collects the checked entries as copies. Under is-not the main entry is left out, and when it
    // stands in row 0 and is checked the search ends there in either case, so checks further down
    // do not count beside it.
    QVariantList out;
    if (!list)
        return out;
    for (int i = 0; i < list->entries.size(); ++i) {
        const QVariantMap e = list->entries[i].toMap();
        if (e.value(kCheck).toInt() != 1)
            continue;
        if (e.value(kIsMainLibrary).toBool()) {
            if (!isNot)
                out.append(QVariantMap(e));   // `chosenItemCopy:`
            if (i == 0)
                break;
        } else {
            out.append(QVariantMap(e));
        }
    }
    return out;
}

void QBZTSBLibraryLists::toggleCheck(SBLibraryList& list, int row)
{
    if (row < 0 || row >= list.count())
        return;
    const QVariantMap e = list.entry(row);
    // 0 and -1 both count as unchecked and turn to 1; any other value turns to 0.
    const int was = e.value(kCheck).toInt();
    list.setCheck(row, was == 0 || was == -1 ? 1 : 0);
    // Keeps the main entry and the single ones exclusive: checking the main entry clears the other
    // rows, while a click on a single entry clears row 0. Single entries may be checked side by
    // side.
    if (e.value(kIsMainLibrary).toBool()) {
        if (was == 0)
            for (int i = 0; i < list.count(); ++i)
                if (i != row)
                    list.setCheck(i, 0);
    } else if (list.count() > 0) {
        list.setCheck(0, 0);
    }
}

void QBZTSBLibraryLists::chooseAppItems(SBLibraryList& list, const QVariantList& chosenItems)
{
    if (list.count() == 0)
        return;
    // A saved choice of the main entry alone is recognised by its mark, not its id, which Mail's
    // main entry does not have.
    if (chosenItems.size() == 1 && chosenItems.first().toMap().value(kIsMainLibrary).toBool()) {
        list.setCheck(0, 1);
        return;
    }
    // The old checks go first, among them the one a fresh list has on its main entry; otherwise
    // row 0 would outweigh the restored entries.
    for (int i = 0; i < list.count(); ++i)
        list.setCheck(i, 0);
    for (const QVariant& c : chosenItems) {
        const QVariant id = c.toMap().value(kId);
        if (!id.isValid())
            continue;
        for (int i = 1; i < list.count(); ++i) {
            // Compared as text, so an id saved as "42" still matches the number 42. Ids no longer
            // in the list are passed over: with 42 and 77 saved and just 42 present, that one row
            // is checked.
            if (list.entry(i).value(kId).toString() == id.toString()) {
                list.setCheck(i, 1);
                break;
            }
        }
    }
}

// ---- The pane's lists ------------------------------------------------------------------------

QBZTSBLibraryLists::QBZTSBLibraryLists(const QString& windowObject, QObject* parent)
    : QObject(parent), windowObject_(windowObject), readers_(SBLibraryReaders::real())
{
    // operator[] creates the state of each tag up front, so findState later returns null just for
    // tags that have no list.
    for (int tag : sblists::kListTags)
        states_[tag];
}

QBZTSBLibraryLists::~QBZTSBLibraryLists()
{
    // All flags are raised before the first join, so the workers wind down together instead of one
    // after another. The joins are required: destroying a joinable std::thread ends the program,
    // and the workers still use this object's pointer.
    for (auto& [tag, s] : states_)
        if (s.stop)
            s.stop->store(true);
    for (std::thread& t : workers_)
        if (t.joinable())
            t.join();
}

const QBZTSBLibraryLists::ListState* QBZTSBLibraryLists::findState(int tag) const
{
    auto it = states_.find(tag);
    return it == states_.end() ? nullptr : &it->second;
}

SBLibraryListPtr QBZTSBLibraryLists::list(int tag) const
{
    const ListState* s = findState(tag);
    return s ? s->list : nullptr;
}

bool QBZTSBLibraryLists::isLoading(int tag) const
{
    // Tells whether an answer is awaited, not whether a thread runs: after stopGather it is false
    // at once, though the worker may need a moment to notice.
    const ListState* s = findState(tag);
    return s && s->working;
}

bool QBZTSBLibraryLists::anyLoading() const
{
    return std::any_of(states_.begin(), states_.end(), [](const auto& p) { return p.second.working; });
}

bool QBZTSBLibraryLists::wasStopped(int tag) const
{
    const ListState* s = findState(tag);
    return s && s->wasStopped;
}

QString QBZTSBLibraryLists::columnTitle(int tag)
{
    switch (tag) {
    case sblists::kiTunesTag: return StringTable::localized(S("SBListTitle_iTunes"));
    case sblists::kiPhotoTag: return StringTable::localized(S("SBListTitle_iPhoto"));
    case sblists::kApertureTag: return StringTable::localized(S("SBListTitle_Aperture"));
    case sblists::kMailTag: return StringTable::localized(S("SBListTitle_Mail"));
    default: return {};
    }
}

QString QBZTSBLibraryLists::headerTitle(int tag) const
{
    const QString title = columnTitle(tag);
    const ListState* s = findState(tag);
    // The stop mark shows as long as nothing has replaced the stopped list; load clears
    // wasStopped, so a new attempt removes it.
    if (s && s->wasStopped && !s->working && !s->list)
        return QStringLiteral("%1 - %2").arg(title, StringTable::localized(S("stopped")));
    return title;
}

bool QBZTSBLibraryLists::isInIsNot(int tag) const
{
    const ListState* s = findState(tag);
    return s && s->isNot;
}

void QBZTSBLibraryLists::setIsInIsNot(int tag, bool isNot)
{
    if (!sblists::hasList(tag))
        return;
    // The check marks stay as they are; what changes is how chosenEntries and cellEnabled treat
    // the main entry.
    state(tag).isNot = isNot;
    emit checksChanged(tag);
}

QVariantList QBZTSBLibraryLists::chosenEntries(int tag) const
{
    const ListState* s = findState(tag);
    return s ? appSupportCheckedItemsWithArray(s->list.get(), s->isNot) : QVariantList();
}

bool QBZTSBLibraryLists::cellEnabled(int tag, int row) const
{
    const ListState* s = findState(tag);
    // clickCheck relies on this test to know that the list exists and the row is in range before
    // it dereferences the list.
    if (!s || !s->list || row < 0 || row >= s->list->count())
        return false;
    const bool active = rowActive_ ? rowActive_(tag) : true;
    // The main entry cannot be clicked under is-not, matching appSupportCheckedItemsWithArray,
    // which would leave it out anyway.
    if (s->list->entry(row).value(kIsMainLibrary).toBool())
        return active && !s->isNot;
    return active;
}

void QBZTSBLibraryLists::clickCheck(int tag, int row)
{
    if (!cellEnabled(tag, row))
        return;
    toggleCheck(*state(tag).list, row);
    // A click is a fresh choice, so the note that the saved one was lost no longer applies.
    state(tag).choiceLost = false;
    emit checksChanged(tag);
    emit summaryNeedsUpdate();
}

void QBZTSBLibraryLists::postEnableCreate(bool enable)
{
    if (windowObject_.isEmpty())
        return;   // no panel window yet
    NotificationCenter::local().post(S("enableCreateBtn"), windowObject_, {{S("enable"), enable}});
}

void QBZTSBLibraryLists::prepareToLoad(int tag, bool checkOn, bool isNot)
{
    if (!sblists::hasList(tag))
        return;
    ListState& s = state(tag);
    // Stored before anything else, because applying a waiting choice reads the flag through
    // chosenEntries.
    s.isNot = isNot;
    // A list is loaded once and then kept, even while its row is switched off. After a stop or a
    // failed build the pointer is null, so switching the row on tries again.
    if (checkOn && !s.list && !s.working) {
        load(tag);
        return;
    }
    if (!checkOn && s.working) {
        stopGather(tag);
        return;
    }
    // Refresh: the row's is-not flag, and a saved choice waiting for it.
    emit checksChanged(tag);
    if (s.list)
        applyWaitingChoice(tag);
    emit summaryNeedsUpdate();
}

void QBZTSBLibraryLists::stopGather(int tag)
{
    bool any = false;
    for (auto& [t, s] : states_) {
        // Tag 0 stands for all lists; those not loading are left alone, with the contents they
        // have.
        if ((tag != 0 && t != tag) || !s.working)
            continue;
        // The state is brought fully up to date before the signals go out, so a slot that asks
        // isLoading or list sees the stopped condition.
        s.stop->store(true);
        s.working = false;
        s.wasStopped = true;
        s.list.reset();
        ++s.generation;   // the stopped worker's answer is dropped
        any = true;
        emit loadingChanged(t, false);
        emit headerChanged(t);
        emit listChanged(t);
        // A saved choice that waited for this list is forgotten.
        if (s.waiting) {
            // Cleared before the call, so applyWaitingChoice neither applies the choice nor marks
            // it lost; the call just ends the restoring of the basket if no other list is waited
            // for.
            s.waiting.reset();
            applyWaitingChoice(t);
        }
    }
    if (!any)
        return;
    // The create button comes back when the last loading has ended; one stopped list among several
    // leaves it off.
    if (!anyLoading())
        postEnableCreate(true);
    emit summaryNeedsUpdate();
}

void QBZTSBLibraryLists::load(int tag)
{
    ListState& s = state(tag);
    s.list.reset();
    s.wasStopped = false;
    s.working = true;
    // A new flag for each loading: an earlier worker keeps its own raised flag and cannot be set
    // going again by this one.
    s.stop = std::make_shared<std::atomic<bool>>(false);
    const quint64 generation = ++s.generation;
    emit headerChanged(tag);
    emit listChanged(tag);
    emit loadingChanged(tag, true);
    postEnableCreate(false);

    // Fetched here, on the calling thread, and moved into the worker, so the worker does not call
    // the window's provider. Without a provider there are no items and the build ends as
    // NoFoundItems.
    std::optional<FoundItemList> items = foundItems_ ? foundItems_(tag) : std::nullopt;
    QPointer<QBZTSBLibraryLists> self(this);
    workers_.emplace_back([self, tag, generation, readers = readers_, items = std::move(items), stop = s.stop] {
        Outcome outcome = Outcome::Built;
        SBLibraryListPtr list = build(tag, readers, items, *stop, &outcome);
        if (stop->load())
            return;   // dropped; the owner has moved on
        // Having nothing to look for is announced by a beep; a missing library hands over an empty
        // list silently.
        const bool beep = outcome == Outcome::NoFoundItems;
        // Queued to the owner's thread; dropped when the owner is gone.
        if (QBZTSBLibraryLists* owner = self.data())
            QMetaObject::invokeMethod(
                owner, [self, tag, generation, list, beep] {
                    if (self)
                        self->handOver(tag, generation, list, beep);
                },
                Qt::QueuedConnection);
    });
}

SBLibraryListPtr QBZTSBLibraryLists::build(int tag, const SBLibraryReaders& r, const std::optional<FoundItemList>& items,
                                          const std::atomic<bool>& stop, Outcome* outcome)
{
    switch (tag) {
    case sblists::kiTunesTag:
        // The library is not read when there are no found items, since reading it can be costly
        // and the result would be NoFoundItems regardless.
        return iTunesList(noItems(items) ? QVariant() : r.iTunesPlaylists(), items, stop, outcome);
    case sblists::kiPhotoTag:
        return iPhotoList(noItems(items) ? QVariant() : r.iPhotoAlbums(), items, stop, outcome);
    case sblists::kApertureTag: {
        if (noItems(items))
            return apertureList({}, items, {}, stop, outcome);
        const QString app = r.apertureAppPath ? r.apertureAppPath() : QString();
        // -1 means not asked yet. The version is read when the first icon is needed and then
        // reused, so a list without entries does not ask for it.
        int version = -1;
        auto icon = [&](int type) {
            if (app.isEmpty())
                return QString();
            if (version < 0)
                version = r.apertureVersion ? r.apertureVersion() : 0;
            return apertureIconPath(app, type, version);
        };
        return apertureList(r.apertureAlbums(), items, icon, stop, outcome);
    }
    case sblists::kMailTag:
        if (noItems(items))
            return mailList({}, {}, {}, items, stop, outcome);
        return mailList(r.mailDict(), r.localAccountFName(), r.mailRoot(), items, stop, outcome);
    default:
        return nullptr;
    }
}

void QBZTSBLibraryLists::handOver(int tag, quint64 generation, SBLibraryListPtr list, bool beep)
{
    ListState& s = state(tag);
    // The call may already have been queued when stopGather ran. Stopping raised the generation,
    // so such a late answer differs here and is ignored, even if a new loading is under way: an
    // answer of generation 3 is refused once the state is at 4.
    if (s.generation != generation || !s.working)
        return;
    if (beep)
        PaneBeep();
    // The pointer may be null when the build failed; the loading ends in the same way, and the
    // next prepareToLoad with the row on starts over.
    s.list = std::move(list);
    s.stop->store(true);   // the loading is over
    s.working = false;
    emit loadingChanged(tag, false);
    emit listChanged(tag);
    emit summaryNeedsUpdate();
    if (!anyLoading())
        postEnableCreate(true);
    // Comes last, so listeners have taken in the new list before its checks change.
    applyWaitingChoice(tag);
}

void QBZTSBLibraryLists::restoreSavedChoice(int tag, const QVariantList& libArray)
{
    if (!sblists::hasList(tag))
        return;
    // Marks a restore in progress, so that updateAppSuppCriteria is posted once the last waiting
    // choice has been dealt with.
    isForSavedBasket_ = true;
    // Replaces a choice still waiting for this tag. It is applied now if the list is there and
    // choices are not held; otherwise handOver, prepareToLoad or the end of the hold does it.
    state(tag).waiting = libArray;
    state(tag).choiceLost = false;
    if (state(tag).list && !held_)
        applyWaitingChoice(tag);
}

void QBZTSBLibraryLists::holdChoices(bool on)
{
    held_ = on;
    if (on)
        return;
    // Tags are collected first because applying a choice changes the states and emits signals. A
    // choice whose list is still loading is left for handOver.
    QList<int> ready;
    for (const auto& [t, st] : states_)
        if (st.waiting && st.list)
            ready << t;
    for (int t : ready)
        applyWaitingChoice(t);
}

bool QBZTSBLibraryLists::savedChoiceLost(int tag) const
{
    const ListState* s = findState(tag);
    return s && s->choiceLost;
}

bool QBZTSBLibraryLists::hasWaitingChoice(int tag) const
{
    const ListState* s = findState(tag);
    return s && s->waiting.has_value();
}

void QBZTSBLibraryLists::applyWaitingChoice(int tag)
{
    ListState& s = state(tag);
    // While the panes are being restored the choice waits (released, it is
    // applied).
    if (held_)
        return;
    if (s.waiting) {
        if (s.list) {
            // Works on the list in place, so everyone sharing the pointer sees the restored
            // checks. An empty saved choice clears them all and does not count as lost.
            chooseAppItems(*s.list, *s.waiting);
            emit checksChanged(tag);
        }
        // A choice of entries the list no longer holds, or whose list did
        // not come, is lost: the row says so and selects nothing.
        s.choiceLost = !s.waiting->isEmpty() && chosenEntries(tag).isEmpty();
        if (s.choiceLost)
            qWarning("smart basket: none of the %lld saved entries of library list %d is there any more; "
                     "the criterion selects no item", qlonglong(s.waiting->size()), tag);
        // Cleared after the warning, which still needs its size, and before the loop below, which
        // would otherwise find this tag still waiting.
        s.waiting.reset();
    }
    if (!isForSavedBasket_)
        return;
    // With iTunes and Mail both waiting, the arrival of the first returns here and the second
    // posts the notification, so the criteria are updated once for the whole basket.
    for (const auto& [t, st] : states_)
        if (st.waiting)
            return;   // others still wait for their lists
    isForSavedBasket_ = false;
    if (!windowObject_.isEmpty())
        NotificationCenter::local().post(S("updateAppSuppCriteria"), windowObject_);
}

} // namespace ferrow
