/*
 * Shows the restore controller as a dialog. The controller plays two parts: it is the table's
 * model, and it receives the button clicks as tags and answers with signals that show or close the
 * window, report a failure or announce a new move engine. The window itself decides nothing about
 * restoring.
 */
#include "actions/ui/QBZTRestoreWindow.h"

#include "actions/QBZTRestore.h"
#include "actions/ui/QBZTMoveProgressSheet.h"
#include "foundation/QBZTErrorDelegate.h"
#include "platform/StringTable.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace ferrow {

QBZTRestoreWindow::QBZTRestoreWindow(QBZTRestore* controller, QWidget* parent)
    : QDialog(parent)
    , controller_(controller)
{
    buildRestore();
    // The model has to be set before the header calls below, because the header has no sections to
    // configure until a model supplies columns.
    list_->setModel(controller);
    list_->horizontalHeader()->setSectionResizeMode(QBZTRestore::CheckColumn, QHeaderView::Fixed);
    list_->horizontalHeader()->resizeSection(QBZTRestore::CheckColumn, 28);
    list_->horizontalHeader()->setSectionResizeMode(QBZTRestore::NameColumn, QHeaderView::Stretch);
    // Neither button closes the window directly; it goes when the controller emits closeRequested.
    connect(restoerBtn_, &QPushButton::clicked, controller, [controller] { controller->restoreAction(QBZTRestore::RestoreTag); });
    connect(closeBtn_, &QPushButton::clicked, controller, [controller] { controller->restoreAction(QBZTRestore::CloseTag); });
    connect(controller, &QBZTRestore::showRequested, this, &QBZTRestoreWindow::onShow);
    connect(controller, &QBZTRestore::closeRequested, this, &QDialog::close);
    // The sheet attaches itself to the engine in its constructor and is owned by this window as
    // its parent. progress_ points to the latest one.
    connect(controller, &QBZTRestore::moveCtrlCreated, this, [this](QBZTMoveToTrash* engine) {
        progress_ = new QBZTMoveProgressSheet(engine, this);
    });
    connect(controller, &QBZTRestore::restoreFailed, this, [](const QString& message) {
        QBZTErrorDelegate::sharedControl().showError(message, QString(), {});
    });
}

void QBZTRestoreWindow::buildRestore()
{
    setObjectName(QStringLiteral("Restore"));
    setWindowTitle(tr_(QStringLiteral("Restore_Window_Title")));
    resize(520, 300);
    infoFld_ = new QLabel(tr_(QStringLiteral("Restore_Window_Info")), this);
    infoFld_->setWordWrap(true);
    list_ = new QTableView(this);
    list_->setObjectName(QStringLiteral("list"));
    list_->verticalHeader()->hide();
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setShowGrid(false);
    list_->setAlternatingRowColors(true);
    list_->setWordWrap(false);
    restoerBtn_ = new QPushButton(tr_(QStringLiteral("Restore_Button")), this);
    restoerBtn_->setObjectName(QStringLiteral("restoerBtn"));
    // Enter triggers Restore. Close has autoDefault off below, so it does not take over as default
    // button when it gets the focus.
    restoerBtn_->setDefault(true);
    closeBtn_ = new QPushButton(tr_(QStringLiteral("Close_Button")), this);
    closeBtn_->setObjectName(QStringLiteral("closeBtn"));
    closeBtn_->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(closeBtn_);
    buttons->addWidget(restoerBtn_);
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(16, 14, 16, 12);
    box->addWidget(infoFld_);
    box->addWidget(list_, 1);
    box->addLayout(buttons);
}

// show() does nothing for a window that is already visible, so raise and activate bring it forward
// when it is asked for again.
void QBZTRestoreWindow::onShow()
{
    show();
    raise();
    activateWindow();
}

} // namespace ferrow
