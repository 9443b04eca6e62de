#pragma once
// The result list's model: one row per displayed item of the found-items
// controller, one column per installed column.
//
// The rows are a snapshot of the controller's displayed list (a vector of
// shared items), taken again by reload() as one model reset, so a sort on a
// worker never changes what the view paints. Texts are made in data() from
// values in memory; values that need the disk (kinds, tags, photo metadata,
// package codes) are read for the rows the view asks about, on a worker, and
// shown when they arrive (one dataChanged per column). Painting never reads
// the disk.
#include "QBZTFoundItem.h"
#include "ResultColumns.h"

#include <QAbstractItemModel>
#include <QHash>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QTimer>

#include <atomic>

namespace ferrow {

class QBZTFoundItemsController;

class QBZTFoundItemsModel : public QAbstractItemModel {
    Q_OBJECT
public:
    // The raw sort value of a cell (valueForUndefinedKey of its column).
    static constexpr int SortValueRole = Qt::UserRole + 1;
    // The item's serial.
    static constexpr int SerialRole = Qt::UserRole + 3;
    // The column's identifier (header and cells).
    static constexpr int IdentifierRole = Qt::UserRole + 4;
    // Dates: classic seconds (0 for none), for the date cell.
    static constexpr int SecondsRole = Qt::UserRole + 5;
    // Name: the item is invisible (icon at half opacity).
    static constexpr int InvisibleRole = Qt::UserRole + 6;
    // Group number of the row's item.
    static constexpr int GroupRole = Qt::UserRole + 7;

    explicit QBZTFoundItemsModel(QObject* parent = nullptr);
    ~QBZTFoundItemsModel() override;

    void setController(QBZTFoundItemsController* controller);
    // The installed columns, left to right (one reset).
    void setColumns(const QStringList& identifiers, const ResultDisplayContext& context);
    // Takes the controller's displayed list again (one reset).
    void reload();
    // Every cell may have changed (sizes measured, size scale, a flag).
    void refreshAll();
    // Waits (running events) until no disk value is pending (tests, bench).
    bool waitForDiskValues(int timeoutMs = 10000);

    QStringList columnIdentifiers() const { return identifiers_; }
    const FoundItemList& rows() const { return rows_; }
    FoundItemPtr itemAtRow(int row) const;
    int columnOf(const QString& identifier) const { return int(identifiers_.indexOf(identifier)); }

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

signals:
    // The user flag of an item was toggled in the "Check" column.
    void flagToggled();

private:
    // row: where the item is shown, so the cell alone is refreshed when a
    // value read from disk arrives.
    QVariant displayValue(QBZTFoundItem& item, const QString& id, int row) const;
    void fetchPending();
    struct DiskValue {
        quint32 serial = 0;
        QString id;
        int row = -1;   // the row the value was asked for
        QVariant value;
    };
    void applyDiskValues(const QList<DiskValue>& values);
    void emitChangedRows(const QList<DiskValue>& values);

    QPointer<QBZTFoundItemsController> controller_;
    FoundItemList rows_;
    QStringList identifiers_;
    ResultDisplayContext context_;
    // Values read from disk, by (serial, column identifier).
    mutable QHash<QPair<quint32, QString>, QVariant> diskValues_;
    mutable QSet<QPair<quint32, QString>> pending_;
    struct DiskRequest {
        FoundItemPtr item;
        QString id;
        int row = -1;
    };
    mutable QList<DiskRequest> queue_;
    QTimer* fetchTimer_ = nullptr;
    int workers_ = 0;   // readers whose answer has not arrived (main thread)
    std::shared_ptr<std::atomic<bool>> alive_;
};

} // namespace ferrow
