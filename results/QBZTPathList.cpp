/*
 * Turns a path into what the path bar shows, and turns menu choices on it into requests.
 * graphicPathWithStringPath rebuilds the state: it stores the path, drops the old selection and
 * fills the rows, unless the breadcrumb is showing. A change of face or pane height first updates
 * its flag and then sends the stored path through it again. The actions take their target from the
 * clicked component or the selected rows and hand it to callbacks or a notification. Opening and
 * revealing items go through replaceable functions, with xdg-open as the fallback.
 */
#include "QBZTPathList.h"

#include "foundation/QBFilesUtilities.h"
#include "platform/FinderInfo.h"
#include "platform/NotificationCenter.h"
#include "platform/PathBytes.h"

#include <QDir>
#include <QMutexLocker>
#include <QProcess>

#include <sys/stat.h>

namespace ferrow {

namespace {
std::function<void(const QString&)>& itemRevealer()
{
    static std::function<void(const QString&)> r;
    return r;
}
} // namespace

void SetItemRevealer(std::function<void(const QString& path)> revealer) { itemRevealer() = std::move(revealer); }

void RevealItem(const QString& path)
{
    if (itemRevealer()) {
        itemRevealer()(path);
        return;
    }
    const qsizetype cut = path.lastIndexOf(QLatin1Char('/'));
    // A slash at index 0 means the item lies in the root: "/a.txt" gives "/", while "/home/a.txt"
    // gives "/home".
    const QString folder = cut > 0 ? path.left(cut) : QStringLiteral("/");
    OpenItem(folder);
}

QString FileUrlOfPath(const QString& path)
{
    return QString::fromLatin1("file://" + encodePath(path).toPercentEncoding("/"));
}

namespace {
std::function<void(const QStringList&)>& desktopOpenRunner()
{
    static std::function<void(const QStringList&)> r;
    return r;
}
} // namespace

void SetDesktopOpenRunner(std::function<void(const QStringList& arguments)> runner)
{
    desktopOpenRunner() = std::move(runner);
}

void OpenItem(const QString& path)
{
    const QStringList arguments{FileUrlOfPath(path)};
    if (desktopOpenRunner()) {
        desktopOpenRunner()(arguments);
        return;
    }
    QProcess::startDetached(QStringLiteral("xdg-open"), arguments);
}

namespace {

// The volume that holds path: its name and mount point.
QPair<QString, QString> volumeOf(const QString& path, const QBVolumeUtilities& volumes)
{
    if (std::optional<QBVolumeUtilities::Volume> v = volumes.volumeForPath(path))
        return {v->name, v->mountPoint};
    for (const QBVolumeUtilities::Volume& v : volumes.volumes())
        if (v.isStartup)
            return {v.name, v.mountPoint};
    return {QStringLiteral("/"), QStringLiteral("/")};
}

// The components of path below mount ("" for the mount itself).
QStringList componentsBelow(const QString& path, const QString& mount)
{
    // For the root, mid skips its one slash; for another mount the slash after it remains and is
    // removed next. "/media/disk/a/b" below "/media/disk" gives "a" and "b".
    QString rest = path.mid(mount == QLatin1String("/") ? 1 : mount.size());
    if (rest.startsWith(QLatin1Char('/')))
        rest.remove(0, 1);
    return rest.split(QLatin1Char('/'), Qt::SkipEmptyParts);
}

QString cleanAbsolute(const QString& path)
{
    // Not QDir::cleanPath on kept bytes only: a plain collapse of "//", "/."
    // and a trailing "/"; ".." is left to the file system (never shown).
    QStringList parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    parts.removeAll(QStringLiteral("."));
    return QLatin1Char('/') + parts.join(QLatin1Char('/'));
}

} // namespace

QVariantMap PathRow::toMap() const
{
    return {{QStringLiteral("name"), name},
            {QStringLiteral("path"), path},
            {QStringLiteral("isInvisible"), isInvisible},
            {QStringLiteral("label"), label}};
}

QBZTPathList::QBZTPathList(const QBVolumeUtilities* volumes)
    : volumes_(volumes)
{
}

const QBVolumeUtilities& QBZTPathList::volumes() const
{
    return volumes_ ? *volumes_ : QBVolumeUtilities::sharedControl();
}

QList<PathRow> QBZTPathList::rowsForPath(const QString& rawPath) const
{
    QList<PathRow> rows;
    if (!rawPath.startsWith(QLatin1Char('/')))
        return rows;
    const QString path = cleanAbsolute(rawPath);
    const auto [volumeName, mount] = volumeOf(path, volumes());
    const QStringList parts = componentsBelow(path, mount);
    // Walk from the item up; a component that cannot be read ends the walk
    // (the rows below it are dropped too, as nothing past it is shown).
    QList<PathRow> below;
    QString working = path;
    for (qsizetype i = parts.size() - 1; i >= 0; --i) {
        struct stat st {};
        FinderInfo info;
        if (::lstat(SystemPath(working).c_str(), &st) != 0 || readFinderInfo(working, info, true) != 0) {
            below.clear();
            break;
        }
        PathRow row;
        row.name = parts.at(i);
        row.path = working;
        row.isInvisible = row.name.startsWith(QLatin1Char('.')) || (info.finderFlags() & 0x4000);
        // The mask leaves the bits in place, so a label is an even number from 0 to 14, not an
        // index from 0 to 7.
        row.label = info.finderFlags() & 0x000E;
        below.prepend(row);
        // Cutting the name off "/home/docs/a.txt" leaves "/home/docs/", and the trailing slash
        // goes next. The size check keeps "/" itself from becoming empty.
        working.truncate(working.size() - parts.at(i).size());
        if (working.size() > 1 && working.endsWith(QLatin1Char('/')))
            working.chop(1);
    }
    PathRow top;
    top.name = volumeName;
    top.path = mount;
    FinderInfo info;
    if (readFinderInfo(mount, info) == 0)
        top.label = info.finderFlags() & 0x000E;
    rows.append(top);
    rows.append(below);
    return rows;
}

void QBZTPathList::graphicPathWithStringPath(const QString& path)
{
    {
        QMutexLocker lock(&pathLock_);
        currPath_.clear();
    }
    pathArray_.clear();
    hasRows_ = false;
    // The selection holds indexes into pathArray_, and path() and selectedRows() use them without
    // a check of their own, so it must be emptied together with the rows.
    selected_.clear();
    clicked_.clear();
    if (path.isEmpty())
        return;
    {
        // The lock covers currPath_ alone and is released before the rows are built, so a reader
        // of currPath() does not wait for the disk.
        QMutexLocker lock(&pathLock_);
        currPath_ = path;
    }
    if (pathBtnVisible())
        return; // the breadcrumb draws its own segments
    pathArray_ = rowsForPath(path);
    hasRows_ = true;
}

QString QBZTPathList::currPath() const
{
    QMutexLocker lock(&pathLock_);
    return currPath_;
}

void QBZTPathList::setPathBtnForView(bool list)
{
    if (listView_ == list)
        return;
    listView_ = list;
    // currPath() returns a copy, which matters because graphicPathWithStringPath clears currPath_
    // before it uses its argument.
    graphicPathWithStringPath(currPath());
}

bool QBZTPathList::paneHeightChanged(double height)
{
    const bool collapsed = isCollapsedHeight(height);
    if (collapsed == collapsed_)
        return false;
    // The flag is set first because the rebuild asks pathBtnVisible() whether to make rows.
    collapsed_ = collapsed;
    graphicPathWithStringPath(currPath());
    return true;
}

double QBZTPathList::constrainSplitPosition(double proposed, double splitHeight, bool* switchFace)
{
    if (switchFace)
        *switchFace = false;
    // With a height of 400 the limit is 371: a proposal of 380 becomes 371 and sets the flag, and
    // 100 becomes 116 without it. The lower limit is applied last, so it wins when the split is
    // too short for both.
    const double maxPos = maximumDividerPosition(splitHeight);
    if (proposed > maxPos) {
        if (switchFace)
            *switchFace = true;
        proposed = maxPos;
    }
    return std::max(proposed, minimumDividerPosition());
}

void QBZTPathList::setSelectedRows(const QList<int>& rows)
{
    selected_.clear();
    for (int r : rows)
        if (r >= 0 && r < pathArray_.size() && !selected_.contains(r))
            selected_.append(r);
    std::sort(selected_.begin(), selected_.end());
}

QString QBZTPathList::path() const
{
    if (!clicked_.isEmpty())
        return clicked_;
    // Several selected rows give no path, so actions aimed at one item do nothing then.
    if (selected_.size() == 1)
        return pathArray_.at(selected_.first()).path;
    return {};
}

QList<PathRow> QBZTPathList::selectedRows() const
{
    QList<PathRow> out;
    for (int r : selected_)
        out.append(pathArray_.at(r));
    return out;
}

bool QBZTPathList::selectedItemIsFolder() const
{
    return selected_.size() == 1 && QBFilesUtilities::sharedControl().itemIsFolder(pathArray_.at(selected_.first()).path);
}

void QBZTPathList::revealInFinder()
{
    const QString p = path();
    if (!p.isEmpty() && revealInFinderRequest)
        revealInFinderRequest(p);
}

void QBZTPathList::launchWithFinder()
{
    QStringList paths;
    if (!pathBtnVisible()) {
        for (const PathRow& row : selectedRows())
            paths << row.path;
    } else if (!clicked_.isEmpty()) {
        paths << clicked_;
    }
    if (!paths.isEmpty() && launchRequest)
        launchRequest(paths);
}

void QBZTPathList::newLocationBasketWithParent(bool parent, short option)
{
    QString p = path();
    if (p.isEmpty())
        return;
    if (parent && p != QLatin1String("/")) {
        // For "/home" the last slash is at 0 and the cut leaves nothing, so the root is put back.
        p.truncate(p.lastIndexOf(QLatin1Char('/')));
        if (p.isEmpty())
            p = QStringLiteral("/");
    }
    NotificationCenter::local().post(QStringLiteral("createBasketWithLocation"), windowIdString,
                                     {{QStringLiteral("path"), p},
                                      {QStringLiteral("option"), QVariant::fromValue<short>(option)}});
}

void QBZTPathList::contextualMenuAction(int tag)
{
    switch (tag) {
    case 1: revealInFinder(); break;
    case 2: launchWithFinder(); break;
    case 4: newLocationBasketWithParent(true, 1); break;
    default: break;
    }
}

void QBZTPathList::basketQuicklyAction(int tag)
{
    // Tags 1 to 3 are options for the item itself and 4 to 6 the same options for its parent: tag
    // 5 asks for the parent with option 2. Another tag means the item with option 0.
    if (tag >= 1 && tag <= 3)
        newLocationBasketWithParent(false, short(tag));
    else if (tag >= 4 && tag <= 6)
        newLocationBasketWithParent(true, short(tag - 3));
    else
        newLocationBasketWithParent(false, 0);
}

void QBZTPathList::fileMenuAction(int tag)
{
    if (tag == -5)
        launchWithFinder();
    else if (tag == -4)
        revealInFinder();
}

bool QBZTPathList::fileMenuItemEnabled(int tag) const
{
    if (tag == -4)
        return selected_.size() == 1;
    if (tag == -5)
        return !selected_.isEmpty();
    return false;
}

bool QBZTPathList::validateMenuItem(Menu menu, int tag) const
{
    switch (menu) {
    case Menu::AppBasketMenus:
        return !pathBtnVisible();
    case Menu::Context:
        if (pathBtnVisible())
            return !clicked_.isEmpty();
        if (selected_.isEmpty())
            return false;
        if (tag == 2)
            return selected_.size() <= 1;
        if (tag == 3)
            return !pathArray_.isEmpty();
        // Row 0 is the volume and row 1 lies directly on it, so the parent is a folder below the
        // volume only from row 2 on. In "/home/docs" on "/", docs is row 2 and its parent is
        // "/home".
        if (tag == 4)
            return selected_.size() == 1 && selected_.first() >= 2;
        return true;
    case Menu::BasketWithParent:
        return !path().isEmpty();
    case Menu::BasketWithFolder: {
        // Any directory, a package too.
        const QString p = path();
        // stat follows links, so a link to a folder counts as a folder here, unlike with the lstat
        // in rowsForPath.
        struct stat st {};
        return !p.isEmpty() && ::stat(SystemPath(p).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    }
    case Menu::Other:
        return true;
    }
    return true;
}

// The components are not read from disk, so a vanished item still has its full set of segments,
// whereas rowsForPath leaves the volume's row alone.
QList<QPair<QString, QString>> BreadcrumbSegments(const QString& rawPath, const QBVolumeUtilities& volumes)
{
    QList<QPair<QString, QString>> out;
    if (!rawPath.startsWith(QLatin1Char('/')))
        return out;
    const QString path = cleanAbsolute(rawPath);
    const auto [volumeName, mount] = volumeOf(path, volumes);
    out.append({volumeName, mount});
    QString built = mount;
    for (const QString& part : componentsBelow(path, mount)) {
        // The root mount already ends in a slash, and adding another would give "//home".
        if (!built.endsWith(QLatin1Char('/')))
            built += QLatin1Char('/');
        built += part;
        out.append({displayFileName(part), built});
    }
    return out;
}

} // namespace ferrow
