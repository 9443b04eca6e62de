/*
 * Gives the file-action tests their tools: recorders for alerts and notifications, real searches
 * that yield found items, request maps for the move engine, and guards that change the system for
 * a scope. A typical test turns folders into items with itemsOfFiles, wraps them with trashRequest
 * or moveRequest, passes the map to runJob, and then checks the recorders, the folders or the
 * logs. The guards undo their change in the destructor, so they must live as long as the condition
 * is needed. Mounts, immutable flags and the change of user need privileges, so a test has to
 * check that they took effect.
 */
#include "ActionsSupport.h"

#include "actions/ItemFileOperations.h"
#include "engine/LocationEntry.h"
#include "engine/SearchKeys.h"
#include "foundation/QBZTLogController.h"
#include "platform/NotificationCenter.h"
#include "platform/ObjectRegistry.h"
#include "platform/StandardPaths.h"
#include "platform/StringTable.h"
#include "platform/TrashLocation.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace ferrow::test::actions {

using namespace searchkeys;

RecordingPresenter::RecordingPresenter()
{
    // The error delegate is shared and the destructor leaves it with no presenter instead of an
    // earlier one, so the lifetimes of two recorders should not overlap.
    QBZTErrorDelegate::sharedControl().setPresenter(this);
}

RecordingPresenter::~RecordingPresenter()
{
    QBZTErrorDelegate::sharedControl().setPresenter(nullptr);
}

int RecordingPresenter::present(const QBAlertRequest& request, QBZTErrorDelegate&)
{
    // Answers at once with the preset value, so a test never waits for a user.
    requests.append(request);
    return answer;
}

QStringList RecordingPresenter::messages() const
{
    QStringList out;
    for (const QBAlertRequest& r : requests)
        out << r.messageText;
    return out;
}

int RecordingPresenter::countContaining(const QString& text) const
{
    int n = 0;
    for (const QBAlertRequest& r : requests)
        n += r.messageText.contains(text) ? 1 : 0;
    return n;
}

SearchRun::SearchRun(const QStringList& folders, const QVariantMap& criteria)
{
    engine_ = QBZTSearchController::initWithObject(this, this);
    engine_->setFolderSearcher({});
    result_ = searchToTheEnd(*engine_, this, folders, criteria);
    NotificationCenter::distributed().removeObservers(this);
    const QVariant v = result_.value(kResult);
    // A result of another type, or a null list, leaves items_ empty.
    if (v.metaType() == QMetaType::fromType<SearchResultList>()) {
        SearchResultList nodes = v.value<SearchResultList>();
        quint32 serial = 0;
        if (nodes)
            for (const auto& node : *nodes)
                if (node)
                    items_.push_back(QBZTFoundItem::itemWithTreeNode(*node, ++serial));
    }
}

SearchRun::~SearchRun()
{
    // The engine was given this object twice, so it goes first, while the other members are still
    // alive.
    engine_.reset();
}

FoundItemList itemsOfFiles(const QStringList& folders)
{
    SearchRun run(folders, uniqueNameCriteria());
    return run.items();
}

FoundItemList itemsOfFolders(const QStringList& folders)
{
    QVariantMap criteria = uniqueNameCriteria();
    criteria.insert("kindStruct", QVariantMap{{"whichItem", 1}, {"whichItem2", 3}});
    SearchRun run(folders, criteria);
    return run.items();
}

FoundItemPtr itemAt(const FoundItemList& items, const QString& path)
{
    // Trailing slashes are dropped on both sides, so "/a/b/" finds the item stored as "/a/b". The
    // first match wins; no match gives null.
    for (const FoundItemPtr& i : items)
        if (fileops::withoutTrailingSlash(storedPathOf(i)) == fileops::withoutTrailingSlash(path))
            return i;
    return nullptr;
}

ResultListStub::ResultListStub(FoundItemList items)
    : all(std::move(items))
{
    const QString me = ObjectRegistry::idString(this);
    NotificationCenter::local().addObserver(this, QStringLiteral("itemsDidRemove"), me,
                                            [this](const Notification& n) { removed << n.userInfo; });
    NotificationCenter::local().addObserver(this, QStringLiteral("startFindEmptyFolders"), me,
                                            [this](const Notification& n) { emptyFolders << n.userInfo; });
}

ResultListStub::~ResultListStub()
{
    // Ends both observers, whose lambdas hold this object's address.
    NotificationCenter::local().removeObservers(this);
}

FoundItemList ResultListStub::removedItems() const
{
    FoundItemList out;
    // Joins the items of the recorded notifications in order of arrival, so an item reported twice
    // is listed twice.
    for (const QVariantMap& m : removed)
        for (const QVariant& v : m.value(QStringLiteral("items")).toList())
            out.push_back(v.value<FoundItemPtr>());
    return out;
}

QVariantList variantItems(const FoundItemList& items)
{
    QVariantList out;
    for (const FoundItemPtr& i : items)
        out << QVariant::fromValue(i);
    return out;
}

QVariantMap trashRequest(const FoundItemList& items, QObject* delegate, bool isSameSearch, bool excludeFolder)
{
    return {{"items", variantItems(items)},
            {"isTrash", true},
            {"isSameSearch", isSameSearch},
            {"excludeFolder", excludeFolder},
            {"delegate", QVariant::fromValue<QObject*>(delegate)},
            {"window", QVariant::fromValue<QObject*>(nullptr)},
            {"reportEmptyFolders", 0},
            {"neastedEmptied", 0},
            {"aliasDict", QVariantMap()}};
}

QVariantMap moveRequest(const FoundItemList& items, QObject* delegate, const QString& destination, int renameOption,
                        int preserveDir)
{
    // Starts from the trash request to share its keys; insert then replaces the isTrash value of
    // true.
    QVariantMap r = trashRequest(items, delegate);
    r.insert("isTrash", false);
    r.insert("destination", destination);
    r.insert("renameOption", renameOption);
    r.insert("preserveDirOption", preserveDir);
    return r;
}

bool runJob(QBZTMoveToTrash& engine, const QVariantMap& request, int timeoutMs)
{
    bool ended = false;
    // Connected before the job starts, so an end signalled within moveWithDict itself is not
    // missed.
    auto c = QObject::connect(&engine, &QBZTMoveToTrash::jobDidEnd, [&] { ended = true; });
    engine.moveWithDict(request);
    const bool ok = waitUntil([&] { return ended; }, timeoutMs);
    // The lambda refers to a local variable, so the connection must not outlive this call, above
    // all after a timeout, when the job may still end.
    QObject::disconnect(c);
    return ok;
}

namespace {
// Shared by both ways to mount and cleared at the start of each, so it tells of the latest attempt
// only.
QString g_mountError;
}

std::unique_ptr<Mount> Mount::bind(const QString& source, const QString& target, bool readOnly)
{
    g_mountError.clear();
    const QByteArray s = QFile::encodeName(source), t = QFile::encodeName(target);
    if (::mount(s.constData(), t.constData(), nullptr, MS_BIND, nullptr) != 0) {
        g_mountError = QString::fromLocal8Bit(::strerror(errno));
        return nullptr;
    }
    std::unique_ptr<Mount> m(new Mount(target));
    // Linux ignores the read-only flag on the first bind call, so it takes a second call that
    // remounts the bind. This affects the target alone; the source stays writable through its own
    // path.
    if (readOnly && ::mount(nullptr, t.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0) {
        g_mountError = QString::fromLocal8Bit(::strerror(errno));
        return nullptr; // m's destructor undoes the bind
    }
    return m;
}

std::unique_ptr<Mount> Mount::tmpfs(const QString& target, const QString& options)
{
    g_mountError.clear();
    // The options go to the file system as they stand, for example "size=1m" to limit its space.
    if (::mount("tmpfs", QFile::encodeName(target).constData(), "tmpfs", 0, options.toLatin1().constData()) != 0) {
        g_mountError = QString::fromLocal8Bit(::strerror(errno));
        return nullptr;
    }
    return std::unique_ptr<Mount>(new Mount(target));
}

// A detached unmount takes the target out of the tree at once, even while files on it are open.
Mount::~Mount()
{
    ::umount2(QFile::encodeName(target_).constData(), MNT_DETACH);
}

QString Mount::lastError()
{
    return g_mountError;
}

namespace {
bool setImmutable(const QString& path, bool on)
{
    // Non-blocking, so that opening a pipe with no writer doesn't hang.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK);
    if (fd < 0)
        return false;
    int flags = 0;
    // The flags are written as a whole, so they are read first and only the immutable bit is
    // changed.
    bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (ok) {
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return ok;
}
} // namespace

Immutable::Immutable(QString path)
    : path_(std::move(path))
{
    ok_ = setImmutable(path_, true);
}

Immutable::~Immutable()
{
    // If the flag could not be set there is nothing to undo.
    if (ok_)
        setImmutable(path_, false);
}

AsNobody::AsNobody()
{
    // The group changes first, because after giving up the root user the process may no longer
    // change its group. Without root nothing is changed and ok_ is false.
    ok_ = ::geteuid() != 0 ? false : (::setegid(65534) == 0 && ::seteuid(65534) == 0);
}

AsNobody::~AsNobody()
{
    if (ok_) {
        // The reverse order: the user must be root again before the group can be set back. The
        // real user id was never changed, which is what permits the return.
        [[maybe_unused]] int a = ::seteuid(0);
        [[maybe_unused]] int b = ::setegid(0);
    }
}

QString homeTrash()
{
    return homeTrashFolder();
}

void emptyHomeTrash()
{
    // This removes the folder itself along with its contents, hence the call that follows.
    QDir(homeTrash()).removeRecursively();
    ensureTrashFolder(homeTrash());
}

QByteArray readAll(const QString& path)
{
    QFile f(path);
    // A file that can't be opened gives the same empty result as an empty one.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QStringList entriesOf(const QString& folder)
{
    // The System filter adds broken links, pipes and sockets, which a plain listing leaves out.
    QStringList out = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    // Sorts by character code whatever the locale, so "B" comes before "a" and expected lists can
    // be written down in a fixed order.
    out.sort();
    return out;
}

bool exists(const QString& path)
{
    struct stat st {};
    // lstat doesn't follow links, so a link whose target is missing still exists. An error such as
    // a folder that may not be searched counts as absent.
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

QStringList restoreFilesIn(const QString& trash)
{
    QStringList out;
    // Relies on entriesOf listing hidden names, since these begin with a dot; the result holds
    // full paths in sorted order.
    for (const QString& n : entriesOf(trash))
        if (n.startsWith(QStringLiteral(".Ferrow_")))
            out << trash + QLatin1Char('/') + n;
    return out;
}

QString errorsText(const char* key)
{
    return StringTable::localized(QString::fromLatin1(key), QStringLiteral("Errors"));
}

QString successLog()
{
    // A log not yet written reads as an empty string.
    return QString::fromUtf8(readAll(paths::logsDir() + QLatin1Char('/') + QBZTLogController::successLogName()));
}

QString errorsLog()
{
    return QString::fromUtf8(readAll(paths::logsDir() + QLatin1Char('/') + QBZTLogController::errorsLogName()));
}

} // namespace ferrow::test::actions
