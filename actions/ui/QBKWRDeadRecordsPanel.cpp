/*
 * Shows dead records in a sortable list with captions, a busy bar and Delete and Close buttons,
 * all driven by a QBKWRDeadRecords object. User actions go to that object as row numbers or plain
 * calls, and its signals come back to refresh the fields, clear the selection, or show and hide
 * the window. showDeadRecordsPanel() picks the object for tracks or photos and makes its window
 * before handing over the rows, so that the connections exist when the object asks to be shown.
 */
#include "actions/ui/QBKWRDeadRecordsPanel.h"

#include "platform/StringTable.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace ferrow {

QBKWRDeadRecordsPanel::QBKWRDeadRecordsPanel(QBKWRDeadRecords& records, QWidget* parent)
    : QWidget(parent, Qt::Window), records_(records)
{
    setObjectName(records.isiPhoto() ? QStringLiteral("DeadImages") : QStringLiteral("DeadTracks"));
    auto* v = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    kind_ = new QLabel;
    kind_->setObjectName(QStringLiteral("kindSearchFld"));
    count_ = new QLabel;
    count_->setObjectName(QStringLiteral("foundCountFld"));
    top->addWidget(kind_);
    top->addStretch();
    top->addWidget(count_);
    v->addLayout(top);
    view_ = new QTreeView;
    view_->setObjectName(QStringLiteral("recsList"));
    view_->setRootIsDecorated(false);
    view_->setUniformRowHeights(true);
    view_->setAlternatingRowColors(true);
    view_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    view_->setSelectionBehavior(QAbstractItemView::SelectRows);
    view_->setSortingEnabled(true);
    // Section -1 means no sort column. Set before the model is attached, it leaves the rows in the
    // model's own order until a header is clicked.
    view_->header()->setSortIndicator(-1, Qt::AscendingOrder);
    view_->setTextElideMode(Qt::ElideMiddle);
    view_->setModel(records.model());
    v->addWidget(view_);
    auto* bottom = new QHBoxLayout;
    spinning_ = new QProgressBar;
    // An empty range makes the bar a moving busy indicator without a percentage.
    spinning_->setRange(0, 0);
    spinning_->setMaximumWidth(100);
    spinning_->setTextVisible(false);
    info_ = new QLabel;
    info_->setObjectName(QStringLiteral("infofld"));
    bottom->addWidget(spinning_);
    bottom->addWidget(info_, 1);
    delete_ = new QPushButton(tr_(QStringLiteral("Delete")));
    delete_->setObjectName(QStringLiteral("deleteBtn"));
    close_ = new QPushButton(tr_(QStringLiteral("Close")));
    close_->setObjectName(QStringLiteral("closeBtn"));
    bottom->addWidget(delete_);
    bottom->addWidget(close_);
    v->addLayout(bottom);
    resize(720, 380);

    // Must run after setModel(), which gives the view a new selection model; setting another model
    // later would need this binding again.
    auto bindSelection = [this] {
        connect(view_->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
            QList<int> rows;
            for (const QModelIndex& i : view_->selectionModel()->selectedRows())
                rows << i.row();
            // selectedRows() need not be in row order: picking row 5 and then row 2 may give 5, 2,
            // which is passed on as 2, 5. A cleared selection passes an empty list.
            std::sort(rows.begin(), rows.end());
            records_.outlineViewSelectionDidChange(rows);
        });
    };
    bindSelection();
    connect(view_, &QTreeView::doubleClicked, this, [this](const QModelIndex& i) { records_.doubleClick(i.row()); });
    connect(delete_, &QPushButton::clicked, this, [this] { records_.deleteAction(); });
    connect(close_, &QPushButton::clicked, this, [this] { records_.closeAction(); });
    connect(&records_, &QBKWRDeadRecords::fieldsChanged, this, &QBKWRDeadRecordsPanel::refresh);
    connect(&records_, &QBKWRDeadRecords::deselectAll, view_, &QTreeView::clearSelection);
    connect(&records_, &QBKWRDeadRecords::panelShouldShow, this, [this] {
        show();
        raise();
        activateWindow();
    });
    // Hiding keeps the window and its connections for the next panelShouldShow.
    connect(&records_, &QBKWRDeadRecords::panelShouldClose, this, &QWidget::hide);
    connect(&records_, &QBKWRDeadRecords::beepRequested, this, [] { QApplication::beep(); });
    refresh();
}

// Copies the whole state each time, so fieldsChanged need not say which field changed.
void QBKWRDeadRecordsPanel::refresh()
{
    setWindowTitle(records_.title());
    kind_->setText(records_.kindSearchText());
    count_->setText(records_.foundCountText());
    info_->setText(records_.infoText());
    spinning_->setVisible(records_.isSpinning());
    delete_->setEnabled(records_.deleteEnabled());
}

void showDeadRecordsPanel(const QVariantList& rows, const QVariantMap& options)
{
    const bool photos = options.value(QStringLiteral("isiPhoto")).toBool();
    QBKWRDeadRecords& records = photos ? QBKWRDeadRecords::iPhotoSharedControl() : QBKWRDeadRecords::sharedControl();
    static QBKWRDeadRecordsPanel* tracksPanel = nullptr;
    static QBKWRDeadRecordsPanel* photosPanel = nullptr;
    // A reference to the pointer, so that the assignment below fills the static of the right kind.
    // Each panel is made once, without a parent, and reused by later calls.
    QBKWRDeadRecordsPanel*& panel = photos ? photosPanel : tracksPanel;
    if (!panel)
        panel = new QBKWRDeadRecordsPanel(records);
    records.showDeadRecsPanel(rows, options);
}

} // namespace ferrow
