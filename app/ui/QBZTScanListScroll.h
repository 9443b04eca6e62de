#pragma once
// The locations list of a search window as widgets: a scroll view whose
// document view holds one row widget per location row. The rows follow their
// logic (app/QBZTScanLocation.h); clicks go back to it.
#include "app/QBZTScanListCntrl.h"
#include "app/QBZTScanLocation.h"

#include <QPointer>
#include <QScrollArea>
#include <QWidget>

class QCheckBox;
class QSpinBox;
class QToolButton;
class QLabel;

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

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void sync();
    QPointer<QBZTScanLocation> row_;
    QCheckBox* check_ = nullptr;
    QToolButton* triangle_ = nullptr;
    QWidget* priority_ = nullptr;
    QLabel* priorityLabel_ = nullptr;
    QSpinBox* stepper_ = nullptr;
};

class QBZTScanListScroll : public QScrollArea {
    Q_OBJECT
public:
    QBZTScanListScroll(QBZTScanListCntrl* list, QWidget* parent = nullptr);
    QBZTScanListCntrl* list() const { return list_; }
    QWidget* documentView() const { return document_; }
    QBZTScanLocationWidget* widgetForRow(const LocationRowController* row) const;

private:
    void addRowWidget(LocationRowController* row);
    QPointer<QBZTScanListCntrl> list_;
    QWidget* document_ = nullptr;
};

} // namespace ferrow
