#pragma once
// The result list's model: one row per displayed item of the found-items
// controller, one column per column descriptor of the current session.
//
// The rows are a snapshot of the controller's displayed list, taken again by
// reload() (one model reset). Texts are made in data(); only values already in
// memory are shown, so painting never reads the disk (kinds come from the
// name's extension until the item has read its own). Rows carry their stripe
// value (1 or 2) from "updateGroupInfoArray".
#include "QBZTFoundItem.h"

#include <QAbstractItemModel>
#include <QPointer>
#include <QStringList>
#include <QVariantList>

namespace ferrow {

class QBZTFoundItemsController;

class QBZTFoundItemsModel : public QAbstractItemModel {
    Q_OBJECT
public:
    // The raw sort value of a cell (valueForUndefinedKey of its column).
    static constexpr int SortValueRole = Qt::UserRole + 1;
    // The stripe value of a row, 1 or 2.
    static constexpr int StripeRole = Qt::UserRole + 2;
    // The item's serial.
    static constexpr int SerialRole = Qt::UserRole + 3;

    explicit QBZTFoundItemsModel(QObject* parent = nullptr);

    // stripeObject: the object of the "updateGroupInfoArray" posts to follow.
    void setController(QBZTFoundItemsController* controller, const QString& stripeObject);
    void reload();

    QStringList columnIdentifiers() const { return identifiers_; }
    QList<int> columnWidths() const { return widths_; }
    FoundItemPtr itemAtRow(int row) const;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // The display text of one item in one column.
    static QString displayText(QBZTFoundItem& item, const QString& identifier);

private:
    QPointer<QBZTFoundItemsController> controller_;
    FoundItemList rows_;
    QStringList identifiers_;
    QList<int> widths_;
    QList<short> stripes_;
};

} // namespace ferrow
