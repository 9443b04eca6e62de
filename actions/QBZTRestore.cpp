/*
 * Lists the restore files found in the user's Trash folders as a two-column table and puts the
 * ticked ones back. permanentItems() fills rows_ through the restorefile functions, a view flips
 * ticks through setData(), and restoreAction() hands each ticked row's path to the move engine,
 * then drops or updates the row by the outcome. restoring_ is the shared guard: while it is set,
 * neither a rebuild nor a second restore starts, so row numbers stay valid throughout the loop.
 */
#include "actions/QBZTRestore.h"

#include "foundation/QBDateUtilities.h"
#include "foundation/QBNumberUtilities.h"
#include "foundation/QBZTErrorDelegate.h"
#include "platform/StringTable.h"

#include <QDateTime>

namespace ferrow {
namespace {

QString L(const char* key)
{
    return StringTable::localized(QString::fromLatin1(key));
}

} // namespace

QBZTRestore::QBZTRestore(QObject* parent)
    : QAbstractTableModel(parent)
{
}

QBZTRestore::~QBZTRestore() = default;

void QBZTRestore::setMountTable(const QList<MountEntry>& table)
{
    table_ = table;
    // The flag, not the table's size, selects the fixed table, so an empty list also counts as one
    // and the system's mounts are then not read.
    fixedTable_ = true;
}

QString QBZTRestore::rowName(int count, double seconds)
{
    const QDateTime reference(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);
    // Worked case: 86400.5 seconds become 86400500 ms, which is half a second into 2 January 2001
    // UTC, or 978393600 in whole Unix seconds.
    const QDateTime when = reference.addMSecs(qint64(seconds * 1000.0));
    const qint64 classic = QBDateUtilities::classicSecondsFromUnix(when.toSecsSinceEpoch());
    QBDateUtilities& dates = QBDateUtilities::sharedControl();
    const QString time = dates.stringWithSeconds(classic, 2, false, true);
    const QString date = dates.stringWithSeconds(classic, 4, true, false);
    const QString at = QBZTErrorDelegate::replaceContentOfString(L("%@ of %@"), {time, date});
    return QBZTErrorDelegate::replaceContentOfString(
        L("%@ items trashed at %@"), {QBNumberUtilities::sharedControl().numberToFormatString(count), at});
}

void QBZTRestore::showWindow()
{
    // During a restore this call returns at once, and the window is still asked for, with the rows
    // as they stand.
    permanentItems();
    emit showRequested();
}

void QBZTRestore::permanentItems()
{
    if (restoring_)
        return;
    beginResetModel();
    rows_.clear();
    for (const RestoreFileInfo& f : restorefile::restoreFiles(fixedTable_ ? &table_ : nullptr)) {
        Row row;
        row.path = f.path;
        row.trash = f.trash;
        row.seconds = f.seconds;
        // entryCount() gives -1 for a file it cannot read; the row is kept and shows 0 items.
        row.count = qMax(0, restorefile::entryCount(f.path, f.trash));
        row.name = rowName(row.count, row.seconds);
        rows_ << row;
    }
    endResetModel();
}

bool QBZTRestore::thereArePermanentFiles(const QList<MountEntry>* table)
{
    return restorefile::thereAreRestoreFiles(table);
}

void QBZTRestore::toggleRow(int row)
{
    if (row < 0 || row >= rows_.size())
        return;
    rows_[row].isChecked = !rows_[row].isChecked;
    emit dataChanged(index(row, CheckColumn), index(row, NameColumn));
}

void QBZTRestore::restoreAction(int tag)
{
    if (tag == CloseTag) {
        emit closeRequested();
        return;
    }
    if (tag != RestoreTag || restoring_)
        return;
    restoring_ = true;
    lastOutcomes_.clear();
    if (!moveCtrl_) {
        // Owned by this object through the Qt parent and kept for later restores. The signal goes
        // out before the first restore, so a view can connect in time.
        moveCtrl_ = new QBZTMoveToTrash(this);
        emit moveCtrlCreated(moveCtrl_);
    }
    // From the last row to the first, one file after the other.
    for (int i = int(rows_.size()) - 1; i >= 0; --i) {
        // Going down keeps the lower indexes right when a row is removed: with rows 1 and 3
        // ticked, taking out row 3 leaves row 1 where it was.
        if (!rows_.at(i).isChecked)
            continue;
        const QBZTMoveToTrash::RestoreOutcome out = moveCtrl_->restoreItemsOfFileAtPath(rows_.at(i).path);
        // Prepending undoes the downward walk, so the outcomes end up in table order.
        lastOutcomes_.prepend(out);
        // An invalid file, or a record that could not be rewritten (it is
        // then as it was): said with its cause.
        if (!out.valid || !out.error.isEmpty())
            emit restoreFailed(out.error);
        if (out.fileRemoved) {
            beginRemoveRows({}, i, i);
            rows_.removeAt(i);
            endRemoveRows();
        } else if (out.valid) {
            // The row stays with the entries still in the Trash.
            rows_[i].count = out.remaining;
            rows_[i].isChecked = false;
            rows_[i].name = rowName(out.remaining, rows_.at(i).seconds);
            emit dataChanged(index(i, CheckColumn), index(i, NameColumn));
        } else {
            // An invalid file keeps its count and name; just the tick goes.
            rows_[i].isChecked = false;
            emit dataChanged(index(i, CheckColumn), index(i, NameColumn));
        }
    }
    restoring_ = false;
}

int QBZTRestore::rowCount(const QModelIndex& parent) const
{
    // A table's cells have no children, so a valid parent has to give 0 rows.
    return parent.isValid() ? 0 : int(rows_.size());
}

int QBZTRestore::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 2;
}

QVariant QBZTRestore::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rows_.size())
        return {};
    const Row& row = rows_.at(index.row());
    if (index.column() == CheckColumn && role == Qt::CheckStateRole)
        return row.isChecked ? Qt::Checked : Qt::Unchecked;
    if (index.column() == NameColumn && (role == Qt::DisplayRole || role == Qt::ToolTipRole))
        return role == Qt::ToolTipRole ? QVariant(row.path) : QVariant(row.name);
    return {};
}

bool QBZTRestore::setData(const QModelIndex& index, const QVariant&, int role)
{
    // The value passed in is not used: a click flips the tick.
    if (!index.isValid() || index.column() != CheckColumn || role != Qt::CheckStateRole)
        return false;
    toggleRow(index.row());
    return true;
}

Qt::ItemFlags QBZTRestore::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (index.column() == CheckColumn)
        f |= Qt::ItemIsUserCheckable;
    return f;
}

QVariant QBZTRestore::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    return section == NameColumn ? L("Restore_Column_Name") : QString();
}

} // namespace ferrow
