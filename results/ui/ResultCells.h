#pragma once
// The cells of the result list, as delegates: texts cut to the column width
// with the alignment of their column, the name with the item's icon (half
// opacity for an invisible item), the group number with the bullet of the
// selected group, and dates whose detail grows with the column width.
#include <QImage>
#include <QStyledItemDelegate>

#include <functional>

namespace ferrow {

class QBZTTextCell : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit QBZTTextCell(QObject* parent = nullptr, Qt::Alignment alignment = Qt::AlignLeft);
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
    Qt::Alignment alignment_;
};

class QBZTTextCellCenterJust : public QBZTTextCell {
    Q_OBJECT
public:
    explicit QBZTTextCellCenterJust(QObject* parent = nullptr) : QBZTTextCell(parent, Qt::AlignHCenter) {}
};

class QBZTTextCellRightJust : public QBZTTextCell {
    Q_OBJECT
public:
    explicit QBZTTextCellRightJust(QObject* parent = nullptr) : QBZTTextCell(parent, Qt::AlignRight) {}
};

class QBZTResultImageAndTextCell : public QBZTTextCell {
    Q_OBJECT
public:
    explicit QBZTResultImageAndTextCell(QObject* parent = nullptr) : QBZTTextCell(parent) {}
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // The opacity of an item's icon.
    static double iconOpacity(bool isInvisible) { return isInvisible ? 0.5 : 1.0; }
};

class QBZTBulletAndTextCell : public QBZTTextCell {
    Q_OBJECT
public:
    // selectedGroup: the group of the selected row; isShow: bullets wanted.
    QBZTBulletAndTextCell(std::function<int()> selectedGroup, std::function<bool()> isShow, QObject* parent = nullptr);
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    static QImage bullet();

private:
    std::function<int()> selectedGroup_;
    std::function<bool()> isShow_;
};

class QBZTDateCell : public QBZTTextCell {
    Q_OBJECT
public:
    explicit QBZTDateCell(QObject* parent = nullptr) : QBZTTextCell(parent) {}
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // The date text for a frame width: full with time from 160 points, long
    // from 100, else short; "" for 0 seconds.
    static QString textForWidth(qint64 seconds, int width);
};

} // namespace ferrow
