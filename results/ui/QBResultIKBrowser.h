#pragma once
// The image browser of a result window: a QListView in icon mode over the
// result list's own model. Each item is painted by QBImageBrowserCell (a
// delegate): placeholder or thumbnail, the group band, the selection frame,
// the check button, the name, the sort value and the location chip. The
// viewport's background is the pattern anchored to the top, the faint
// application icon and three bands; runs of one duplicate group get a bezel.
// Thumbnails come from a ThumbnailCache (read on workers). The logic lives in
// results/QBZTImageBrowserState.h and results/ImageBrowserCells.h.
#include "results/ImageBrowserCells.h"
#include "results/QBZTImageBrowserState.h"
#include "results/ThumbnailCache.h"

#include <QListView>
#include <QMimeData>
#include <QStyledItemDelegate>

#include <functional>
#include <memory>

namespace ferrow {

class QBZTFoundItemsModel;
class QBResultIKBrowser;

class QBImageBrowserCell : public QStyledItemDelegate {
public:
    explicit QBImageBrowserCell(QBResultIKBrowser* browser);
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;
    // The check button's image for the state (made once per process).
    static QImage checkButtonImage(bool flagged, bool pressed);

private:
    QBResultIKBrowser* browser_;
    mutable LastGroupColor lastGroup_;
};

class QBResultIKBrowser : public QListView {
    Q_OBJECT
public:
    QBResultIKBrowser(QBZTFoundItemsModel* model, QWidget* parent = nullptr);
    ~QBResultIKBrowser() override;

    QBZTFoundItemsModel* foundModel() const { return model_; }
    ThumbnailCache& thumbnails() { return *thumbs_; }
    void setWindowActiveSource(std::function<bool()> f) { windowIsActive_ = std::move(f); }
    bool windowIsActive() const { return windowIsActive_ ? windowIsActive_() : true; }

    // Zoom 0..1 ("Image Browser Zoom"): the cell size follows.
    void setZoomValue(double zoom);
    double zoomValue() const { return zoom_; }
    QSize cellSize() const { return cellSize_; }
    QSize thumbnailSize() const;

    void setSortIsByGroup(bool on);
    bool sortIsByGroup() const { return sortIsByGroup_; }
    // Group table and stripes of the displayed items (rebuilt after each
    // display while sorted by group).
    void updateGroupInfo();
    const QList<GroupIBInfo>& groupTable() const { return groups_; }
    short colorWithIndex(qsizetype row) const;

    // The selected rows (each once, in order); the selection is the one the
    // result list shares with this browser.
    QList<int> selectedRowNumbers() const;
    qsizetype selectionCount() const;
    // The only selected row, else -1.
    qsizetype indexOfselectedItem() const;
    FoundItemList selectedItems() const;
    // The check button's hit rectangle of the cell at row, in viewport
    // coordinates.
    QRectF checkButtonRect(int row) const;
    // The cell whose check button holds the point (-1 for none).
    int indexOfCellAtPoint(const QPoint& p) const;
    bool isPressedInside(int row) const { return press_.pressedCell() == row && press_.isInsideCheckBtn(); }

    // Collapse memory of the groups (rows hidden).
    void colapsGroups(const QList<int>& groups);
    QList<int> colapsedGroups() const;
    // Collapses or expands group g (its first item stays in view).
    void toggleGroup(int g);
    // The disclosure triangle of group g, at the top left of its first
    // item (viewport coordinates; empty when not shown).
    QRect disclosureRect(int g) const;
    // The group whose disclosure holds the point (-1 for none).
    int groupOfDisclosureAt(const QPoint& p) const;

    std::function<void()> doubleClickAction; // `launchWithFinder` with a selection
    // Whether the user may change the selection now (not while the list
    // sorts, as in the list).
    std::function<bool()> canSelect;
    std::function<void()> flagToggled;
    // The drag's data for the dragged items (the result list writes it).
    std::function<std::unique_ptr<QMimeData>(const FoundItemList&)> writeItems;
    // The groups to collapse once the group table of new content is built
    // (the basket's remembered ones; asked once per new content).
    std::function<QList<int>()> takeGroupsToCollapse;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void startDrag(Qt::DropActions supportedActions) override;
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                         const QEvent* event = nullptr) const override;

private:
    void paintBackground(QPainter& p);
    void paintGroupBezels(QPainter& p);

    QBZTFoundItemsModel* model_;
    std::unique_ptr<ThumbnailCache> thumbs_;
    std::function<bool()> windowIsActive_;
    double zoom_ = 0.3;
    QSize cellSize_;
    bool sortIsByGroup_ = false;
    QList<GroupIBInfo> groups_;
    // Each group's first row and count, made once for each new groups_.
    QList<QPair<qsizetype, qsizetype>> ranges_;
    // The group whose run holds row, or -1.
    qsizetype groupOfRow(qsizetype row) const;
    QList<short> stripes_;
    QList<int> collapsed_;
    CheckButtonPress press_;
    // The item a new width keeps in view, until the scroll after the
    // resizes of one turn of the event loop.
    QPersistentModelIndex resizeAnchor_;
    bool resizeAnchorSelected_ = false;
    bool resizeScrollPending_ = false;
};

} // namespace ferrow
