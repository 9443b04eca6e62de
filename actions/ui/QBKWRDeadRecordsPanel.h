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

// Shows the rows in the panel of their kind (tracks, or photos when
// options' "isiPhoto" is YES): the shared instance's panel, made on first use.
// The entry point of the search window and of the result window.
void showDeadRecordsPanel(const QVariantList& rows, const QVariantMap& options);

} // namespace ferrow
