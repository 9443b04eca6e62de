#pragma once
// The path bar's widgets, a thin view over QBZTPathList: the table face (one
// row per component, indented, with its icon and Finder label pill;
// invisible items at half opacity) and the breadcrumb face (one button per
// segment). The table shows while its pane is taller than 23 points; the
// browser only ever shows the breadcrumb.
#include "results/QBZTPathList.h"

#include <QListWidget>
#include <QStyledItemDelegate>
#include <QWidget>

class QHBoxLayout;
class QMenu;
class QStackedLayout;

namespace ferrow {

// Draws one row: indent, label pill (a 16x16 dot when selected), icon, name.
class QBZTPathImageAndTextCell : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    static constexpr int IndentRole = Qt::UserRole + 1;
    static constexpr int LabelRole = Qt::UserRole + 2;
    static constexpr int InvisibleRole = Qt::UserRole + 3;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

class QBZTPathBar : public QWidget {
    Q_OBJECT
public:
    QBZTPathBar(QBZTPathList* list, QWidget* parent = nullptr);
    QBZTPathList& pathList() { return *list_; }
    QListWidget* table() const { return table_; }
    // The context menu (entries tagged 1 to 4; 3 is the Open With submenu).
    QMenu* contextMenu() const { return cMenu_; }
    QWidget* breadcrumb() const { return crumbs_; }
    // Shows the path (empty: nothing).
    void showPath(const QString& path);
    // The browser's bar (breadcrumb only) or the list's.
    void setPathBtnForView(bool list);
    // The segments' buttons of the breadcrumb, left to right (tests).
    QStringList breadcrumbTexts() const;
    // The icon of a component (the volume's own for the first).
    static QIcon rowIcon(const QString& path, bool volume);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // fade: the face that comes fades in (the pane switch).
    void rebuild(bool fade = false);
    void fillTable();
    void fillBreadcrumb();
    void showMenu(const QPoint& globalPos);

    QBZTPathList* list_;
    QStackedLayout* faces_ = nullptr;
    QListWidget* table_ = nullptr;
    QWidget* crumbs_ = nullptr;
    QHBoxLayout* crumbsLayout_ = nullptr;
    QMenu* cMenu_ = nullptr;
};

} // namespace ferrow
