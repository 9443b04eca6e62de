/*
 * Shows one library list, chosen by its tag, as a flat table with a check box column and a name
 * column. The model keeps no entries: each question is passed to the shared QBZTSBLibraryLists
 * object, whose signals carry a tag and are answered only if it is this model's own. A click goes
 * the other way, from setData to clickCheck, and the view learns of the new state through
 * checksChanged.
 */
#include "QBZTSBLibraryListModel.h"

#include <QFileInfo>
#include <QIcon>

namespace ferrow {

QBZTSBLibraryListModel::QBZTSBLibraryListModel(QBZTSBLibraryLists* lists, int tag, QObject* parent)
    : QAbstractItemModel(parent), lists_(lists), tag_(tag)
{
    // The list has already changed when the signal comes, so begin and end follow each other
    // directly and the views read everything again.
    connect(lists, &QBZTSBLibraryLists::listChanged, this, [this](int t) {
        if (t == tag_) {
            beginResetModel();
            endResetModel();
        }
    });
    connect(lists, &QBZTSBLibraryLists::checksChanged, this, [this](int t) {
        // An empty list has no valid corner cells to report. With five rows the range runs from
        // row 0, column 0 to row 4, column 1.
        if (t == tag_ && rowCount() > 0)
            emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
    });
    connect(lists, &QBZTSBLibraryLists::headerChanged, this, [this](int t) {
        if (t == tag_)
            emit headerDataChanged(Qt::Horizontal, NameColumn, NameColumn);
    });
}

QModelIndex QBZTSBLibraryListModel::index(int row, int column, const QModelIndex& parent) const
{
    if (parent.isValid() || row < 0 || row >= rowCount() || column < 0 || column >= columnCount())
        return {};
    // Row and column are enough to find an entry again in a flat list, so the index carries no
    // pointer.
    return createIndex(row, column);
}

int QBZTSBLibraryListModel::rowCount(const QModelIndex& parent) const
{
    // Entries have no children, so a valid parent has no rows.
    if (parent.isValid() || !lists_)
        return 0;
    const SBLibraryListPtr l = lists_->list(tag_);
    // A tag whose list isn't there yet counts as empty.
    return l ? l->count() : 0;
}

int QBZTSBLibraryListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 2;
}

bool QBZTSBLibraryListModel::hasChildren(const QModelIndex& parent) const
{
    return !parent.isValid() && rowCount() > 0;
}

QString QBZTSBLibraryListModel::iconFile(const QString& icon)
{
    if (icon.isEmpty())
        return {};
    // An absolute path is used only if a file is there; otherwise the row goes without an icon.
    if (icon.startsWith(u'/'))
        return QFileInfo(icon).isFile() ? icon : QString();
    // The program's own images stand for the applications' list icons.
    static const QHash<QString, QString> images{
        {QStringLiteral("MBiTunesMusicPlaylist"), QStringLiteral(":/images/SongiTunes_16.png")},
        {QStringLiteral("MBiTunes7Playlist"), QStringLiteral(":/images/Song_16.png")},
        {QStringLiteral("MBiPhoto7Library"), QStringLiteral(":/images/BasiciPhoto_16.png")},
        {QStringLiteral("MBiPhotoAlbum"), QStringLiteral(":/images/Image_16.png")},
        {QStringLiteral("NormalMailbox_ContainerOnly"), QStringLiteral(":/images/BMiscCollection_16.png")},
        {QStringLiteral("GenericFolderIcon"), QStringLiteral(":/images/BOtherCollection_16.png")}};
    // A name that isn't in the table gives an empty string, which data() turns into no decoration.
    return images.value(icon);
}

QVariant QBZTSBLibraryListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || !lists_)
        return {};
    const SBLibraryListPtr l = lists_->list(tag_);
    // An index can outlive the list it was made for, so the row is checked against the present
    // count.
    if (!l || index.row() >= l->count())
        return {};
    const QVariantMap e = l->entry(index.row());
    if (index.column() == CheckColumn) {
        if (role == Qt::CheckStateRole) {
            const int c = e.value(QStringLiteral("check")).toInt();
            // 1 is checked and -1 partly checked; anything else, a missing value included, is
            // unchecked.
            return c == 1 ? Qt::Checked : c == -1 ? Qt::PartiallyChecked : Qt::Unchecked;
        }
        // Keeps the name, the tooltip and the icon out of the check column.
        return {};
    }
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        return e.value(QStringLiteral("name"));
    case Qt::DecorationRole: {
        const QString file = iconFile(l->icons.value(index.row()));
        return file.isEmpty() ? QVariant() : QVariant(QIcon(file));
    }
    default:
        return {};
    }
}

bool QBZTSBLibraryListModel::setData(const QModelIndex& index, const QVariant&, int role)
{
    if (!index.isValid() || index.column() != CheckColumn || role != Qt::CheckStateRole || !lists_)
        return false;
    // The same test as in flags(), so a cell shown as disabled also refuses a change made in code.
    if (!lists_->cellEnabled(tag_, index.row()))
        return false;
    // The value the cell offers is not used: the click flips the entry.
    lists_->clickCheck(tag_, index.row());
    // No dataChanged is sent from here; the repaint depends on checksChanged.
    return true;
}

Qt::ItemFlags QBZTSBLibraryListModel::flags(const QModelIndex& index) const
{
    if (!index.isValid() || !lists_)
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    if (index.column() == CheckColumn) {
        // A disabled check cell can still be selected, and the name beside it stays enabled.
        if (lists_->cellEnabled(tag_, index.row()))
            f |= Qt::ItemIsEnabled | Qt::ItemIsUserCheckable;
    } else {
        f |= Qt::ItemIsEnabled;
    }
    return f;
}

QVariant QBZTSBLibraryListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || !lists_)
        return {};
    return section == NameColumn ? QVariant(lists_->headerTitle(tag_)) : QVariant(QString());
}

} // namespace ferrow
