/*
 * Puts dialogs on the save and remove controllers and connects the places that ask for them. A
 * request goes to a shared controller, whose presenter creates the dialog and shows it without
 * waiting. Buttons send a tag and the current input to the controller, and the dialog stays open
 * until panelEnded arrives; Escape and the window's close button go through reject instead. The
 * dialogs hold their controller in a QPointer and check it before use.
 */
#include "QBZTSavedEntriesSheets.h"

#include "app/QBZTCustomSave.h"
#include "criteria/ui/QBZTKindChooserSheet.h"
#include "smartbaskets/ui/QBZTSBPaneViews.h"
#include "platform/StringTable.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QStringListModel>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace ferrow {

namespace {
QString text(const char* key) { return StringTable::localized(QString::fromLatin1(key)); }

// A sheet on the request's window when it is a widget, else modal for the
// application.
void showModal(QDialog* dialog, QObject* window)
{
    // Nobody keeps a pointer to these dialogs, so closing must delete them. One shown without a
    // window has no parent that would do it. show() returns at once; the outcome reaches the
    // controller through performAction.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(qobject_cast<QWidget*>(window) ? Qt::WindowModal : Qt::ApplicationModal);
    dialog->show();
}
} // namespace

// ---- Save ----

QBZTCustomSavePanel::QBZTCustomSavePanel(QBZTCustomSave* controller, QWidget* parent)
    : QDialog(parent), controller_(controller)
{
    setObjectName(QStringLiteral("customSavePanel"));
    setWindowTitle(text("Save_Panel_Title"));
    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(text("Save_Panel_Prompt"), this));
    nameFld_ = new QLineEdit(this);
    nameFld_->setObjectName(QStringLiteral("nameFld"));
    nameFld_->setMinimumWidth(260);
    row->addWidget(nameFld_, 1);
    layout->addLayout(row);
    keepCheck_ = new QCheckBox(text("Keep_Excluded"), this);
    keepCheck_->setObjectName(QStringLiteral("keepCheck"));
    // Set even when the box is hidden, because pressButton passes its state regardless: a hidden
    // box counts as checked.
    keepCheck_->setChecked(true);
    keepCheck_->setVisible(controller->keepCheckVisible());
    layout->addWidget(keepCheck_);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* cancel = buttons->addButton(text("Cancel_Button"), QDialogButtonBox::RejectRole);
    QPushButton* save = buttons->addButton(text("Save_Button"), QDialogButtonBox::AcceptRole);
    cancel->setObjectName(QStringLiteral("cancelBtn"));
    save->setObjectName(QStringLiteral("saveBtn"));
    save->setDefault(true);
    layout->addWidget(buttons);
    // The button box's own accepted and rejected signals are left unconnected, so a click on Save
    // does not close the dialog before the controller has dealt with the name.
    connect(cancel, &QPushButton::clicked, this, [this] { pressButton(QBZTCustomSave::kCancelTag); });
    connect(save, &QPushButton::clicked, this, [this] { pressButton(QBZTCustomSave::kSaveTag); });
    // done() does not go through reject(), so ending the panel sends no further Cancel.
    connect(controller, &QBZTCustomSave::panelEnded, this, [this] { done(0); });
    connect(controller, &QBZTCustomSave::raiseRequested, this, [this] {
        raise();
        activateWindow();
    });
}

void QBZTCustomSavePanel::pressButton(int tag)
{
    if (controller_)
        controller_->performAction(tag, nameFld_->text(), keepCheck_->isChecked());
}

void QBZTCustomSavePanel::reject()
{
    // Escape and the window's close are Cancel.
    if (controller_ && controller_->panelAreadyOpen())
        controller_->performAction(QBZTCustomSave::kCancelTag, {}, false);
    // Closes the dialog even when the controller is gone or reports no open panel. If
    // performAction already ended the panel, the object is still valid here, since deletion on
    // close is deferred to the event loop.
    QDialog::reject();
}

// ---- Remove ----

QBZTRemoveSavedPanel::QBZTRemoveSavedPanel(QBZTRemoveSaved* controller, QWidget* parent)
    : QDialog(parent), controller_(controller)
{
    setObjectName(QStringLiteral("removeSavedPanel"));
    setWindowTitle(controller->titleText());
    auto* layout = new QVBoxLayout(this);
    titleFld_ = new QLabel(controller->titleText(), this);
    titleFld_->setObjectName(QStringLiteral("titleFld"));
    titleFld_->setStyleSheet(QStringLiteral("font-weight:bold;"));
    layout->addWidget(titleFld_);
    auto* row = new QHBoxLayout;
    model_ = new QStringListModel(this);
    list_ = new QListView(this);
    list_->setObjectName(QStringLiteral("dList"));
    list_->setModel(model_);
    list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Items of a QStringListModel are editable by default, so a double click would otherwise start
    // renaming an entry in the list only.
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->setMinimumSize(180, 220);
    row->addWidget(list_);
    infoFld_ = new QTextBrowser(this);
    infoFld_->setObjectName(QStringLiteral("infoFld"));
    infoFld_->setMinimumSize(340, 220);
    // Excluded items sit one and two tab stops in, each path on one line.
    infoFld_->setTabStopDistance(20);
    infoFld_->setLineWrapMode(QTextEdit::NoWrap);
    row->addWidget(infoFld_, 1);
    layout->addLayout(row, 1);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* close = buttons->addButton(text("Close_Button"), QDialogButtonBox::RejectRole);
    // The action role neither accepts nor rejects, so the dialog can stay open after a removal.
    removeBtn_ = buttons->addButton(text("Remove_Button"), QDialogButtonBox::ActionRole);
    close->setObjectName(QStringLiteral("closeBtn"));
    removeBtn_->setObjectName(QStringLiteral("removeBtn"));
    layout->addWidget(buttons);
    connect(close, &QPushButton::clicked, this, [this] { pressButton(QBZTRemoveSaved::kCloseTag); });
    connect(removeBtn_, &QPushButton::clicked, this, [this] { pressButton(QBZTRemoveSaved::kRemoveTag); });
    connect(controller, &QBZTRemoveSaved::rowsChanged, this, [this] { reloadRows(); });
    connect(controller, &QBZTRemoveSaved::selectionCleared, list_, [this] { list_->clearSelection(); });
    connect(controller, &QBZTRemoveSaved::infoChanged, this, [this] { showInfo(); });
    connect(controller, &QBZTRemoveSaved::panelEnded, this, [this] { done(0); });
    connect(controller, &QBZTRemoveSaved::raiseRequested, this, [this] {
        raise();
        activateWindow();
    });
    // Must follow setModel, which gives the list a new selection model; a connection to the
    // earlier one would hear nothing.
    connect(list_->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        if (controller_)
            controller_->outlineViewSelectionDidChange(selectedRows());
    });
    // The signals only tell of later changes, so the state the controller already has is read once
    // here.
    reloadRows();
    showInfo();
}

void QBZTRemoveSavedPanel::reloadRows()
{
    if (!controller_)
        return;
    // A new string list resets the model and drops the list's selection. Whether Remove is enabled
    // is therefore asked of the controller and not worked out from the list.
    model_->setStringList(controller_->names());
    removeBtn_->setEnabled(controller_->removeEnabled());
}

void QBZTRemoveSavedPanel::showInfo()
{
    if (!controller_)
        return;
    // Plain text goes in as such, so characters like < and & in a path appear literally instead of
    // being read as markup.
    if (controller_->infoIsHtml())
        infoFld_->setHtml(controller_->infoText());
    else
        infoFld_->setPlainText(controller_->infoText());
    removeBtn_->setEnabled(controller_->removeEnabled());
}

// Row numbers are positions in the controller's names(), because the list shows them unsorted and
// unfiltered. They come in the selection model's order, so callers must not expect them ascending.
QList<int> QBZTRemoveSavedPanel::selectedRows() const
{
    QList<int> rows;
    for (const QModelIndex& index : list_->selectionModel()->selectedRows())
        rows.append(index.row());
    return rows;
}

void QBZTRemoveSavedPanel::pressButton(int tag)
{
    if (controller_)
        controller_->performAction(tag, selectedRows());
}

// Escape and the window's close count as Close and pass no rows, whereas the Close button passes
// the current selection. The controller is told only while it reports its panel open.
void QBZTRemoveSavedPanel::reject()
{
    if (controller_ && controller_->panelAreadyOpen())
        controller_->performAction(QBZTRemoveSaved::kCloseTag, {});
    QDialog::reject();
}

void InstallSavedEntriesSheets()
{
    // The presenters must be installed before the first request, as they are what creates the
    // dialogs. A controller without a widget as its window gives a null parent, and showModal then
    // blocks the whole application.
    QBZTCustomSave::setPresenter([](QBZTCustomSave* c) {
        auto* window = qobject_cast<QWidget*>(c->window());
        showModal(new QBZTCustomSavePanel(c, window), window);
    });
    QBZTRemoveSaved::setPresenter([](QBZTRemoveSaved* c) {
        auto* window = qobject_cast<QWidget*>(c->window());
        showModal(new QBZTRemoveSavedPanel(c, window), window);
    });
    // The request is taken by value because its window entry is overwritten with the chooser,
    // replacing any window the caller had set.
    QBZTKindChooserSheet::setSavedSetSheets([](QBZTKindChooserSheet* sheet, QVariantMap request, bool remove) {
        // The sheet sits on the chooser that asked.
        request.insert(QStringLiteral("window"), QVariant::fromValue<QObject*>(sheet));
        if (remove)
            QBZTRemoveSaved::sharedControl()->showRemovePanel(request);
        else
            QBZTCustomSave::sharedControl()->askNameToSave(request);
    });
    // The smart-basket panel's type and extension menus: over the panel.
    SetSBSavedSetSheets([](const QVariantMap& request, bool remove) {
        if (remove)
            QBZTRemoveSaved::sharedControl()->showRemovePanel(request);
        else
            QBZTCustomSave::sharedControl()->askNameToSave(request);
    });
}

} // namespace ferrow
