#pragma once
// The sub-location browser's model over a folder row's tree: one column, the
// item's name; a folder's level is listed when the view first expands it
// (fetchMore) and forgotten when it collapses. Excluding rows goes through
// the row's controller, which removes their nodes.
#include <QAbstractItemModel>
#include <QPointer>

namespace ferrow {

class QBZTLocationController;
class QBZTLocationTreeNode;

class QBZTLocationTreeModel : public QAbstractItemModel {
    Q_OBJECT
public:
    enum Roles { PathRole = Qt::UserRole + 1, IsFolderRole, IsInvisibleRole, IsExcludedRole };
    // The rows' icons (Qt::DecorationRole, a QImage), in points.
    static constexpr int kIconSize = 16;

    explicit QBZTLocationTreeModel(QBZTLocationController* controller, QObject* parent = nullptr);

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool hasChildren(const QModelIndex& parent = {}) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;

    QBZTLocationTreeNode* nodeOf(const QModelIndex& index) const;
    // A folder collapsed: its rows go and are listed again on expansion.
    void collapse(const QModelIndex& index);
    // Excludes the rows: the pressed row alone, or the selection when the
    // pressed row is in it; from the lowest row up.
    void excludeRows(const QModelIndex& pressed, const QModelIndexList& selected);
    // The paths of rows, the lowest row first.
    QStringList pathsOf(QModelIndexList rows) const;

private:
    QModelIndex indexOfNode(QBZTLocationTreeNode* node) const;
    QPointer<QBZTLocationController> controller_;
};

} // namespace ferrow
