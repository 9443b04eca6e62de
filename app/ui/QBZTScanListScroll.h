#pragma once
// The locations list of a search window as widgets: a scroll view whose
// document view holds one row widget per location row. The rows follow their
// logic (app/QBZTScanLocation.h); clicks go back to it.
#include "app/QBZTDragLayer.h"
#include "app/QBZTScanListCntrl.h"
#include "app/QBZTScanLocation.h"

#include <QPointer>
#include <QList>
#include <QScrollArea>
#include <QWidget>

#include <memory>

class QCheckBox;
class QSpinBox;
class QToolButton;
class QLabel;
class QRubberBand;
class QTimer;

namespace ferrow {

class LocationRowController;
class QBZTScanListCntrl;
class QBZTScanLocation;

// One folder, volume or smart-folder row.
class QBZTScanLocationWidget : public QWidget {
    Q_OBJECT
public:
    QBZTScanLocationWidget(QBZTScanLocation* row, QWidget* parent);
    QBZTScanLocation* row() const { return row_; }

    class QBZTLocationOutlineView* outline() const { return outline_; }
    QToolButton* excludedPopup() const { return popup_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void sync();
    void buildBox();
    void syncBox();
    void rebuildPopupMenu();
    void browserMenu(const QPoint& pos);
    QPointer<QBZTScanLocation> row_;
    QPointer<class QBZTLocationController> controller_;
    QWidget* box_ = nullptr;
    QCheckBox* excludeSystem_ = nullptr;
    QCheckBox* showInvisibles_ = nullptr;
    class QBZTLocationOutlineView* outline_ = nullptr;
    QToolButton* popup_ = nullptr;
    QCheckBox* check_ = nullptr;
    QToolButton* triangle_ = nullptr;
    QWidget* priority_ = nullptr;
    QLabel* priorityLabel_ = nullptr;
    QLabel* priorityDivide_ = nullptr;
    QSpinBox* stepper_ = nullptr;
};

class QBZTScanListScroll : public QScrollArea {
    Q_OBJECT
public:
    QBZTScanListScroll(QBZTScanListCntrl* list, QWidget* parent = nullptr);
    QBZTScanListCntrl* list() const { return list_; }
    QWidget* documentView() const { return document_; }
    QBZTScanLocationWidget* widgetForRow(const LocationRowController* row) const;

    const QBZTScanListDrop& drop() const { return drop_; }
    // Asks for folders with the open panel and adds them to every list.
    void addFoldersWithPanel();

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // The list's background (the viewport's paint) and its frame.
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    bool drawsActive() const;
    void addRowWidget(LocationRowController* row);
    void paintDropOutline();
    QPointer<QBZTScanListCntrl> list_;
    QWidget* document_ = nullptr;
    QBZTScanListDrop drop_;
    QTimer* autoscroll_ = nullptr;
    QRubberBand* band_ = nullptr;
    QWidget* overlay_ = nullptr;
    std::unique_ptr<QBZTDragLayerView> dragLayer_;
    QPoint lastMouse_;
    // Rows just added, brought into view while they settle.
    QList<QPointer<QWidget>> revealing_;
};

} // namespace ferrow
