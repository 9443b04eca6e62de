/*
 * Gathers the projects of a photo library into a tree with tick boxes and serves it as a
 * one-column Qt model. Under a root that views never see sits at most one "all projects" item,
 * with the projects as its children. prepareApertureProjects builds this, from a folder scan for
 * versions below 300 and from the library's property list otherwise. Ticks are stored as 1 for on,
 * 0 for off and -1 for mixed, and shared by the tick methods and the getters. Parents own their
 * children, while model indexes hold raw node pointers, so the tree must be replaced inside a
 * model reset.
 */
#include "app/ApertureProjectTree.h"

#include "app/AppBeep.h"
#include "engine/QBKWRFilesUtilities.h"
#include "foundation/QBNumberUtilities.h"
#include "platform/Plist.h"
#include "platform/StringTable.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QPixmap>

namespace ferrow {

namespace {
const QString kApertureTable = QStringLiteral("Aperture");
// Bounds the recursion of appendProjects: depths 0 to 64 are read, and 65 returns at once.
constexpr int kMaxDepth = 64;

QString apertureText(const QString& key) { return StringTable::localized(key, kApertureTable); }

// An icon drawn in code when the application carries none: a folder-like
// tab for a project, a stack of tabs for all projects.
QIcon drawnIcon(bool stack)
{
    QPixmap pix(16, 16);
    pix.fill(Qt::transparent);
    QPainter p(&pix);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor fill(0x6d, 0x8f, 0xc4), edge(0x3b, 0x5a, 0x8c);
    auto tab = [&](int dx, int dy) {
        p.setPen(edge);
        p.setBrush(fill);
        p.drawRoundedRect(QRectF(1.5 + dx, 4.5 + dy, 11, 9), 1.5, 1.5);
        p.drawRect(QRectF(1.5 + dx, 3.0 + dy, 5, 2));
    };
    // The tab at the back is drawn first so that the front one covers part of it. With an offset
    // of 2 it reaches x = 14.5, still inside the 16 pixels.
    if (stack) {
        tab(2, -2);
        tab(0, 0);
    } else {
        tab(1, 0);
    }
    return QIcon(pix);
}

QIcon iconInApplication(const QString& appPath, const QString& name, bool stack)
{
    if (!appPath.isEmpty()) {
        // A missing or unreadable image file gives a null QImage, which leads to the drawn icon.
        // Scaling keeps the proportions, so 32 by 16 becomes 16 by 8.
        const QImage img(appPath + QStringLiteral("/Contents/Resources/") + name);
        if (!img.isNull())
            return QIcon(QPixmap::fromImage(img.scaled(16, 16, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    }
    return drawnIcon(stack);
}

// The parent is left unset here and filled in when prepareApertureProjects hangs the node into the
// tree. allDict is a plain back pointer that owns nothing.
std::unique_ptr<ApertureProjectNode> makeProject(ApertureProjectNode* allDict, const QIcon& icon)
{
    auto n = std::make_unique<ApertureProjectNode>();
    n->icon = icon;
    n->check = 1;
    n->isFolder = false;
    n->allDict = allDict;
    return n;
}
} // namespace

ApertureProjectTree::ApertureProjectTree(QObject* parent) : QAbstractItemModel(parent) {}
ApertureProjectTree::~ApertureProjectTree() = default;

// With an empty path, or when no project is found, the root stays childless. The other methods
// then see no "all" item, report zero projects and treat the choice as "all projects".
void ApertureProjectTree::prepareApertureProjects(const QString& dataFilePath, int version, const QString& appPath)
{
    beginResetModel();
    // 1.
    gathering_ = true;
    // Deletes the whole former tree, so node pointers taken from it earlier are dead from here on.
    root_ = std::make_unique<ApertureProjectNode>();
    root_->title = QStringLiteral("Root");
    root_->isFolder = true;
    // 2.
    if (dataFilePath.isEmpty()) {
        gathering_ = false;
        endResetModel();
        return;
    }
    // 3, 4.
    const QIcon projectIcon = iconInApplication(appPath, QStringLiteral("a_newProject.tiff"), false);
    // Made before the projects because they store its address. Moving the unique_ptr into the root
    // later hands over ownership without moving the node, so those addresses hold.
    auto all = std::make_unique<ApertureProjectNode>();
    all->check = 1;
    all->isFolder = true;
    all->isAllItem = true;
    // 5.
    ApertureProjectList projects =
        version < 300 ? iterateDirectoryAtPath(QFileInfo(dataFilePath).path(), all.get(), projectIcon)
                      : projectForVersionThree(dataFilePath, all.get(), projectIcon);
    // 6.
    all->icon = iconInApplication(appPath, QStringLiteral("a_showAllProjects.tiff"), true);
    all->title = apertureText(QStringLiteral("All Projects - %@"))
                     .replace(QStringLiteral("%@"),
                              QBNumberUtilities::sharedControl().numberToFormatString(double(projects.size())));
    all->name = apertureText(QStringLiteral("All Projects"));
    // 7.
    if (!projects.empty()) {
        // Setting parent is what lets indexOfNode and parent() find a project's place. If there
        // are no projects, the "all" item is never attached and is freed on return.
        for (auto& p : projects) {
            p->parent = all.get();
            all->child.push_back(std::move(p));
        }
        all->parent = root_.get();
        root_->child.push_back(std::move(all));
    }
    // 8.
    gathering_ = false;
    endResetModel();
}

// One entry with the suffix is enough to count as filled. A folder that cannot be listed gives no
// names and therefore counts as empty.
bool ApertureProjectTree::isProjectEmpty(const QString& packagePath)
{
    const QStringList names = QDir(packagePath).entryList(QDir::AllEntries | QDir::Hidden | QDir::System
                                                          | QDir::NoDotAndDotDot);
    for (const QString& n : names)
        if (QFileInfo(n).suffix() == QLatin1String("apimportgroup"))
            return false;
    return true;
}

// Walks the folders depth first and appends to one shared list, so a subfolder's projects land
// where that folder sorts. For A.approject, b and C.approject, the order is A, the projects in b,
// then C.
void ApertureProjectTree::appendProjects(const QString& folder, ApertureProjectNode* allDict, const QIcon& icon,
                                         ApertureProjectList& out, int depth)
{
    if (depth > kMaxDepth)
        return;
    const QDir dir(folder);
    if (!dir.isReadable())
        return;
    const QStringList names = dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                            QDir::Name | QDir::IgnoreCase);
    for (const QString& name : names) {
        const QString path = dir.filePath(name);
        const QFileInfo info(path);
        if (info.suffix() == QLatin1String("approject")) {
            // A project package is taken or skipped as a whole; the walk never goes down into it.
            if (!info.isDir() || isProjectEmpty(path))
                continue;
            auto n = makeProject(allDict, icon);
            // Drops just the last suffix: "Trip.2009.approject" becomes "Trip.2009".
            n->name = info.completeBaseName();
            n->title = n->name;
            n->path = path;
            out.push_back(std::move(n));
        } else if (info.isDir() && !info.isSymLink()) {
            // Symbolic links to folders are not followed, which keeps a link to a parent folder
            // from sending the walk in circles.
            appendProjects(path, allDict, icon, out, depth + 1);
        }
    }
}

ApertureProjectList ApertureProjectTree::iterateDirectoryAtPath(const QString& folder, ApertureProjectNode* allDict,
                                                                const QIcon& icon)
{
    ApertureProjectList out;
    appendProjects(folder, allDict, icon, out, 0);
    return out;
}

// The file must be readable as a dictionary. A missing isInTrash key converts to false, so such a
// project counts as valid.
bool ApertureProjectTree::isValidProjectWithPath(const QString& path)
{
    bool ok = false;
    const QVariantMap dict = plist::readDictionary(path, &ok);
    if (!ok)
        return false;
    return !dict.value(QStringLiteral("isInTrash")).toBool();
}

// Reads the album list and keeps the entries that pass all the tests below, in the list's order.
// An unreadable file gives an empty result, and a faulty entry is skipped without ending the loop.
ApertureProjectList ApertureProjectTree::projectForVersionThree(const QString& dataFilePath,
                                                                ApertureProjectNode* allDict, const QIcon& icon)
{
    ApertureProjectList out;
    if (dataFilePath.isEmpty())
        return out;
    bool ok = false;
    const QVariantMap data = plist::readDictionary(dataFilePath, &ok);
    if (!ok)
        return out;
    // The folder is looked up beside the data file: /p/Lib/data.xml leads to
    // /p/Lib/Database/Folders/.
    const QString folders = QFileInfo(dataFilePath).path() + QStringLiteral("/Database/Folders/");
    for (const QVariant& v : data.value(QStringLiteral("List of Albums")).toList()) {
        if (v.typeId() != QMetaType::QVariantMap)
            continue;
        const QVariantMap album = v.toMap();
        // 1. A uuid that names a file of that folder, nothing else.
        const QVariant uuidValue = album.value(QStringLiteral("uuid"));
        // A value of another type becomes an empty string and is dropped by the test below.
        const QString uuid = uuidValue.typeId() == QMetaType::QString ? uuidValue.toString() : QString();
        if (uuid.isEmpty() || uuid.contains(QLatin1Char('/')) || uuid == QLatin1String(".")
            || uuid == QLatin1String(".."))
            continue;
        const QString file = folders + uuid + QStringLiteral(".apfolder");
        // 2.
        if (!isValidProjectWithPath(file))
            continue;
        // 3.
        const QVariant type = album.value(QStringLiteral("Album Type"));
        // The type is compared as text, so an album holding the number 4 instead of the string "4"
        // is skipped.
        if (type.typeId() != QMetaType::QString || type.toString() != QLatin1String("4"))
            continue;
        // 4.
        auto n = makeProject(allDict, icon);
        n->name = album.value(QStringLiteral("AlbumName")).toString();
        const qint64 count = QBKWRFilesUtilities::integerValue(album.value(QStringLiteral("PhotoCount")));
        // Both values go into a single arg() call, so a name that itself contains "%2" is not
        // filled with the count. A project "Trip" with 12 photos reads "Trip (12)".
        n->title = QStringLiteral("%1 (%2)").arg(
            n->name, QBNumberUtilities::sharedControl().numberToFormatString(double(count)));
        // The path names the .apfolder file, and checkApProjectsWithArray later compares saved
        // records with exactly this text.
        n->path = file;
        n->keyList = album.value(QStringLiteral("KeyList")).toList();
        n->hasKeyList = true;
        n->projectUuid = uuid;
        out.push_back(std::move(n));
    }
    return out;
}

// Handles events in turns of up to 20 ms while it waits. Both exits of prepareApertureProjects
// clear the flag; an exit that left it set would keep this loop running forever.
void ApertureProjectTree::waitUntilGatheringDidTerminate() const
{
    while (gathering_)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// The root gets one child at most, so the first child is the "all" item. Null means nothing was
// gathered.
ApertureProjectNode* ApertureProjectTree::allProjectsItem() const
{
    if (!root_ || root_->child.empty())
        return nullptr;
    return root_->child.front().get();
}

int ApertureProjectTree::projectCount() const
{
    const ApertureProjectNode* all = allProjectsItem();
    return all ? int(all->child.size()) : 0;
}

// Restores a saved choice by path. With allProjects set, the records are ignored and everything is
// ticked.
void ApertureProjectTree::checkApProjectsWithArray(const QVariantList& records, bool allProjects)
{
    waitUntilGatheringDidTerminate();
    ApertureProjectNode* all = allProjectsItem();
    if (!all)
        return;
    if (allProjects) {
        all->check = 1;
        for (auto& p : all->child)
            p->check = 1;
    } else {
        // Stays mixed even if the records happen to name all projects, so isAllProjects() is false
        // and the explicit list is kept until a click recomputes it.
        all->check = -1;
        QStringList paths;
        for (const QVariant& r : records)
            paths << r.toMap().value(QStringLiteral("path")).toString();
        for (auto& p : all->child)
            p->check = paths.contains(p->path) ? 1 : 0;
    }
    // Many ticks may have changed, so views are told to read everything again. A reset also makes
    // them drop their selection and expanded rows.
    beginResetModel();
    endResetModel();
}

bool ApertureProjectTree::isAllProjects() const
{
    const ApertureProjectNode* all = allProjectsItem();
    return !all || all->check == 1;
}

// Returns the ticked projects as records that checkApProjectsWithArray can take back. When all are
// ticked the list is empty, so ask isAllProjects() before reading an empty list as "none".
QVariantList ApertureProjectTree::apCheckedProjects() const
{
    QVariantList out;
    if (isAllProjects())
        return out;
    // The item cannot be null here, because isAllProjects() returns true when it is missing.
    for (const auto& p : allProjectsItem()->child) {
        if (p->check != 1)
            continue;
        QVariantMap r{{QStringLiteral("path"), p->path}, {QStringLiteral("name"), p->name}};
        // Projects from the folder scan have no uuid, so their records lack this key.
        if (!p->projectUuid.isEmpty())
            r.insert(QStringLiteral("projectUuid"), p->projectUuid);
        out.append(r);
    }
    return out;
}

// Gives one entry per ticked project, in the same order as apCheckedProjects. The QVariant wrapper
// keeps the lists nested: [1, 2] and [3] give [[1, 2], [3]], where appending the bare lists would
// give [1, 2, 3]. A project without keys still adds an empty list.
QVariantList ApertureProjectTree::apKeyList() const
{
    QVariantList out;
    if (isAllProjects())
        return out;
    for (const auto& p : allProjectsItem()->child)
        if (p->check == 1)
            out.append(QVariant(p->keyList));
    return out;
}

// Toggles a node and keeps at least one project ticked. Off and mixed both turn on, so a click on
// a mixed "all" item ticks everything. Returns false when unticking was refused.
bool ApertureProjectTree::setItemChecked(ApertureProjectNode* node)
{
    if (!node || node == root_.get())
        return true;
    // 1.
    const int value = (node->check == 0 || node->check == -1) ? 1 : 0;
    bool kept = true;
    if (node->isAllItem) {
        // 2. At least one project stays ticked.
        for (auto& p : node->child)
            p->check = value;
        node->check = value;
        // Unticking "all" over three projects leaves 1, 0, 0, with the "all" item mixed.
        if (value == 0 && !node->child.empty()) {
            node->child.front()->check = 1;
            node->check = -1;
        }
    } else if (ApertureProjectNode* all = node->allDict) {
        // 3.
        node->check = value;
        // Counted after the node has its new value, so the result already includes this click.
        bool anyTicked = false, allTicked = true;
        for (const auto& p : all->child) {
            anyTicked = anyTicked || p->check == 1;
            allTicked = allTicked && p->check == 1;
        }
        // With ticks 1, 0, 0, unticking the first would leave none, so it is set back to 1 and the
        // user hears a beep.
        if (!anyTicked) {
            Beep();
            node->check = 1;
            kept = false;
        }
        // The "all" item never becomes 0 here, since one project is ticked by now. allTicked was
        // worked out before a refused tick was restored, so that case ends as mixed.
        all->check = (allTicked && anyTicked) ? 1 : -1;
    }
    // 4.
    if (ApertureProjectNode* all = allProjectsItem()) {
        // One click can alter the "all" item and its children, so both levels are announced: first
        // the parent row, then the children as one range.
        const QModelIndex a = indexOfNode(all);
        emit dataChanged(a, a);
        if (!all->child.empty())
            emit dataChanged(index(0, 0, a), index(int(all->child.size()) - 1, 0, a));
    }
    return kept;
}

// flags() depends on this value, and the reset makes views ask for the flags again. Setting the
// same value returns early and spares them that.
void ApertureProjectTree::setEditable(bool on)
{
    if (editable_ == on)
        return;
    editable_ = on;
    beginResetModel();
    endResetModel();
}

// An invalid index stands for the hidden root, as Qt's models expect. The result is null until
// prepareApertureProjects has made a root.
ApertureProjectNode* ApertureProjectTree::nodeFromIndex(const QModelIndex& index) const
{
    if (!index.isValid())
        return root_.get();
    return static_cast<ApertureProjectNode*>(index.internalPointer());
}

// The root has no parent and so yields an invalid index, which is how Qt denotes the top level.
// Other nodes are found by searching their siblings, so the cost grows with the row number.
QModelIndex ApertureProjectTree::indexOfNode(const ApertureProjectNode* node) const
{
    if (!node || !node->parent)
        return {};
    const auto& siblings = node->parent->child;
    for (size_t i = 0; i < siblings.size(); ++i)
        if (siblings[i].get() == node)
            return createIndex(int(i), 0, const_cast<ApertureProjectNode*>(node));
    return {};
}

QModelIndex ApertureProjectTree::index(int row, int column, const QModelIndex& parent) const
{
    const ApertureProjectNode* p = nodeFromIndex(parent);
    if (!p || column != 0 || row < 0 || row >= int(p->child.size()))
        return {};
    // The node's address travels inside the index and is what nodeFromIndex reads back.
    return createIndex(row, 0, p->child[size_t(row)].get());
}

// For the "all" item the parent is the root, which indexOfNode turns into an invalid index, so
// views see that item at the top level.
QModelIndex ApertureProjectTree::parent(const QModelIndex& child) const
{
    const ApertureProjectNode* n = nodeFromIndex(child);
    if (!child.isValid() || !n || !n->parent)
        return {};
    return indexOfNode(n->parent);
}

int ApertureProjectTree::rowCount(const QModelIndex& parent) const
{
    const ApertureProjectNode* p = nodeFromIndex(parent);
    return p ? int(p->child.size()) : 0;
}

int ApertureProjectTree::columnCount(const QModelIndex&) const { return 1; }

bool ApertureProjectTree::hasChildren(const QModelIndex& parent) const
{
    const ApertureProjectNode* p = nodeFromIndex(parent);
    return parent.isValid() ? (p && p->isFolder && !p->child.empty()) : rowCount(parent) > 0;
}

QVariant ApertureProjectTree::data(const QModelIndex& index, int role) const
{
    const ApertureProjectNode* n = index.isValid() ? nodeFromIndex(index) : nullptr;
    if (!n)
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return n->title;
    case Qt::DecorationRole:
        return n->icon;
    case Qt::CheckStateRole:
        // Translates the stored tick: 1 is checked, -1 partially checked, and other values
        // unchecked.
        return n->check == 1 ? Qt::Checked : n->check == -1 ? Qt::PartiallyChecked : Qt::Unchecked;
    case Qt::ToolTipRole:
        return n->path;
    default:
        return {};
    }
}

// The value passed in is ignored, because setItemChecked toggles from the stored state. True is
// returned even for a refused untick; the views learn the final ticks from the dataChanged
// signals.
bool ApertureProjectTree::setData(const QModelIndex& index, const QVariant&, int role)
{
    if (role != Qt::CheckStateRole || !editable_ || !index.isValid())
        return false;
    setItemChecked(nodeFromIndex(index));
    return true;
}

Qt::ItemFlags ApertureProjectTree::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // When not editable, rows keep their normal look and show their ticks but can be neither
    // selected nor toggled.
    Qt::ItemFlags f = Qt::ItemIsEnabled;
    if (editable_)
        f |= Qt::ItemIsUserCheckable | Qt::ItemIsSelectable;
    return f;
}

} // namespace ferrow
