#pragma once
// The dead-records panel: a thin view over QBKWRDeadRecords.
#include "actions/QBKWRDeadRecords.h"

#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;
class QTreeView;

namespace ferrow {

class QBKWRDeadRecordsPanel : public QWidget {
    Q_OBJECT
public:
    explicit QBKWRDeadRecordsPanel(QBKWRDeadRecords& records, QWidget* parent = nullptr);
    QTreeView* view() const { return view_; }
    void refresh();

private:
    QBKWRDeadRecords& records_;
    QTreeView* view_ = nullptr;
    QLabel *kind_ = nullptr, *count_ = nullptr, *info_ = nullptr;
    QProgressBar* spinning_ = nullptr;
    QPushButton *delete_ = nullptr, *close_ = nullptr;
};

} // namespace ferrow
