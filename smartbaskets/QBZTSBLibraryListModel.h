#pragma once
// The outline of one library list of the Misc pane: a check column and a
// title column over the list's top-level entries (entries do not expand).
// Clicking a check goes to the lists' check rules; the title column's header
// carries the list's stop mark.
#include "QBZTSBLibraryLists.h"

#include <QAbstractItemModel>
#include <QPointer>

namespace ferrow {

class QBZTSBLibraryListModel : public QAbstractItemModel {
    Q_OBJECT
public:
    enum Column { CheckColumn = 0, NameColumn = 1 };

    QBZTSBLibraryListModel(QBZTSBLibraryLists* lists, int tag, QObject* parent = nullptr);

    int tag() const { return tag_; }

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex&) const override { return {}; }
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    bool hasChildren(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // The image file of an entry's icon ("" for none).
    static QString iconFile(const QString& icon);

private:
    QPointer<QBZTSBLibraryLists> lists_;
    int tag_;
};

} // namespace ferrow
