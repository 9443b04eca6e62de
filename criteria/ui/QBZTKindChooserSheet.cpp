/*
 * Runs the dialog in which the user puts together a list of file types or of extensions. The sheet
 * holds the widgets, while a QBZTKindChooser holds the kinds and works on the text field through
 * an adapter. Typing, ticking a row, picking a set or choosing from the menu calls the chooser,
 * and its signals then refresh the table, the set pop-up and the progress display. The result is
 * the text of the field, which open passes to the caller's function when the dialog is accepted.
 */
#include "QBZTKindChooserSheet.h"

#include "CriteriaWidgetControls.h"
#include "foundation/ui/QBInterfaceUtilitiesUI.h"
#include "foundation/ui/QBOpenPanel.h"
#include "platform/StringTable.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace ferrow {

namespace {
QString T(const char* key) { return StringTable::localized(QString::fromLatin1(key), QStringLiteral("CriteriaPanes")); }
} // namespace

// The table of kinds: column 0 the check box, column 1 the kind's name.
class KindListModel : public QAbstractTableModel {
public:
    // The model keeps no rows of its own and asks the chooser for each cell, so the chooser must
    // exist before the model and stay alive while the table can still ask. A change resets the
    // whole model, which makes the table fetch the row count and the cells again.
    explicit KindListModel(QBZTKindChooser* chooser, QObject* parent) : QAbstractTableModel(parent), chooser_(chooser)
    {
        connect(chooser, &QBZTKindChooser::listChanged, this, [this] {
            beginResetModel();
            endResetModel();
        });
    }
    // A valid parent is a cell of this flat table, and cells have no children, so the answer is 0
    // there.
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : chooser_->numberOfRows(); }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : 2; }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (index.column() == 0 && role == Qt::CheckStateRole)
            return chooser_->objectValue(QStringLiteral("check"), index.row()).toBool() ? Qt::Checked : Qt::Unchecked;
        if (index.column() == 1 && (role == Qt::DisplayRole || role == Qt::ToolTipRole))
            return chooser_->objectValue(QStringLiteral("name"), index.row());
        return {};
    }
    bool setData(const QModelIndex& index, const QVariant& value, int role) override
    {
        if (index.column() != 0 || role != Qt::CheckStateRole)
            return false;
        // The value arrives as a Qt::CheckState number: 2 is checked, while 0 and the partial
        // state 1 both count as off.
        chooser_->setChecked(index.row(), value.toInt() == Qt::Checked);
        return true;
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        // Without this flag a click on the box would not reach setData, and the kind could not be
        // ticked.
        if (index.column() == 0)
            f |= Qt::ItemIsUserCheckable;
        return f;
    }
    QVariant headerData(int section, Qt::Orientation o, int role) const override
    {
        if (o == Qt::Horizontal && role == Qt::DisplayRole)
            return section == 0 ? QString() : T("Chooser.kindColumn");
        return {};
    }

private:
    QBZTKindChooser* chooser_;
};

namespace {
// One function shared by all sheets, created on first use. While it is empty, save and remove
// requests get no answer from the handlers set up in the constructor.
QBZTKindChooserSheet::SavedSetSheets& savedSetSheets()
{
    static QBZTKindChooserSheet::SavedSetSheets sheets;
    return sheets;
}
} // namespace

// Sheets that are already open use the new function too, since they look it up at each request and
// keep no copy.
void QBZTKindChooserSheet::setSavedSetSheets(SavedSetSheets sheets) { savedSetSheets() = std::move(sheets); }

// Shows the sheet and returns at once; the answer comes later through done. Cancelling or closing
// the sheet does not call done. The sheet deletes itself when it closes, so the returned pointer
// must not be used after that.
QBZTKindChooserSheet* QBZTKindChooserSheet::open(QWidget* window, QBZTKindChooser::Row row, const QString& listText,
                                                 std::shared_ptr<QBZTKindCaches> caches,
                                                 std::function<void(const QString&)> done)
{
    auto* sheet = new QBZTKindChooserSheet(window, row, std::move(caches));
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    // The text must be in the field before the chooser is told to update. setText does not emit
    // textEdited, so the typing connection does not do this and the call below is needed.
    sheet->field_->setText(listText);
    if (!listText.isEmpty())
        sheet->chooser_->updateKindListWithTag(false);
    connect(sheet, &QDialog::accepted, sheet, [sheet, done] {
        if (done)
            done(sheet->field_->text());
    });
    // Only the given window is blocked; without one the sheet stays modeless.
    if (window)
        sheet->setWindowModality(Qt::WindowModal);
    sheet->show();
    return sheet;
}

// The order of construction matters: the field comes first, then its adapter, then the chooser
// that takes the adapter, and then the model and the connections that use the chooser.
QBZTKindChooserSheet::QBZTKindChooserSheet(QWidget* window, QBZTKindChooser::Row row,
                                           std::shared_ptr<QBZTKindCaches> caches)
    : QDialog(window)
{
    connect(this, &QBZTKindChooserSheet::saveRequested, this, [this](const QVariantMap& request) {
        if (savedSetSheets())
            savedSetSheets()(this, request, false);
    });
    connect(this, &QBZTKindChooserSheet::removeRequested, this, [this](const QVariantMap& request) {
        if (savedSetSheets())
            savedSetSheets()(this, request, true);
    });
    const bool types = row == QBZTKindChooser::TypeRow;
    setObjectName(types ? QStringLiteral("typeChooserSheet") : QStringLiteral("extensionChooserSheet"));
    setWindowTitle(types ? T("Chooser.typesTitle") : T("Chooser.extensionsTitle"));
    auto* layout = new QVBoxLayout(this);

    auto* title = new QLabel(types ? T("Chooser.typesPrompt") : T("Chooser.extensionsPrompt"), this);
    title->setWordWrap(true);
    layout->addWidget(title);

    // The list field and the chooser menu.
    auto* fieldLine = new QHBoxLayout;
    field_ = new QLineEdit(this);
    field_->setObjectName(types ? QStringLiteral("typeField") : QStringLiteral("extField"));
    field_->setPlaceholderText(types ? QStringLiteral("'PDF ','APDF'") : QStringLiteral("\"pdf\",\"pdp\""));
    fieldControl_ = std::make_unique<FieldControl>(field_);
    // The chooser receives a plain pointer to the adapter while the sheet keeps ownership, so the
    // adapter must outlive the chooser.
    chooser_ = std::make_unique<QBZTKindChooser>(row, fieldControl_.get(), std::move(caches));
    chooseBtn_ = new QToolButton(this);
    chooseBtn_->setObjectName(types ? QStringLiteral("typeBtn") : QStringLiteral("extBtn"));
    chooseBtn_->setText(T("Chooser.choose"));
    chooseBtn_->setPopupMode(QToolButton::InstantPopup);
    menu_ = new QMenu(chooseBtn_);
    chooseBtn_->setMenu(menu_);
    // The menu is filled each time it is about to open, so that it shows the current saved sets
    // and which items are enabled at that moment.
    connect(menu_, &QMenu::aboutToShow, this, &QBZTKindChooserSheet::setupMenu);
    fieldLine->addWidget(field_, 1);
    fieldLine->addWidget(chooseBtn_);
    layout->addLayout(fieldLine);

    // The kind sets.
    auto* setLine = new QHBoxLayout;
    setLine->addWidget(new QLabel(T("Chooser.kindSet"), this));
    setPopup_ = new QComboBox(this);
    setPopup_->setObjectName(types ? QStringLiteral("typeKindSetPopup") : QStringLiteral("extKindSetPopup"));
    const char* sets[8] = {"Chooser.set0", "Chooser.set1", "Chooser.set2", "Chooser.set3",
                           "Chooser.set4", "Chooser.set5", "Chooser.set6", "Chooser.set7"};
    // Each entry carries its tag as item data, and the pop-up is read and set through that tag:
    // the third entry, Chooser.set2, passes 2 to the chooser.
    for (int tag = 0; tag < 8; ++tag)
        setPopup_->addItem(T(sets[tag]), tag);
    setLine->addWidget(setPopup_);
    gatherLabel_ = new QLabel(T("Chooser.gathering"), this);
    gatherLabel_->setObjectName(types ? QStringLiteral("typeGatherFld") : QStringLiteral("extGatherFld"));
    spinning_ = new QProgressBar(this);
    // Equal limits of 0 turn the bar into a busy indicator that shows no amount of progress.
    spinning_->setRange(0, 0);
    spinning_->setTextVisible(false);
    spinning_->setFixedSize(60, 12);
    setLine->addWidget(gatherLabel_);
    setLine->addWidget(spinning_);
    setLine->addStretch(1);
    layout->addLayout(setLine);
    showGathering(false);

    // The table of kinds.
    table_ = new QTableView(this);
    table_->setObjectName(types ? QStringLiteral("typeList") : QStringLiteral("extList"));
    model_ = new KindListModel(chooser_.get(), this);
    table_->setModel(model_);
    table_->verticalHeader()->hide();
    table_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    table_->horizontalHeader()->setStretchLastSection(true);
    table_->setSelectionMode(QAbstractItemView::NoSelection);
    table_->setShowGrid(false);
    table_->setAlternatingRowColors(true);
    table_->verticalHeader()->setDefaultSectionSize(20);
    table_->setMinimumSize(360, 200);
    layout->addWidget(table_, 1);

    auto* bottom = new QHBoxLayout;
    offBtn_ = new QPushButton(T("Chooser.allOff"), this);
    onBtn_ = new QPushButton(T("Chooser.allOn"), this);
    // Push buttons in a dialog are auto-default, so with the focus on one of these two, Return
    // would press it and change the list instead of accepting the dialog.
    offBtn_->setAutoDefault(false);
    onBtn_->setAutoDefault(false);
    bottom->addWidget(offBtn_);
    bottom->addWidget(onBtn_);
    bottom->addStretch(1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    bottom->addWidget(buttons);
    layout->addLayout(bottom);

    // Actions.
    QBZTKindChooser* c = chooser_.get();
    connect(field_, &QLineEdit::textEdited, c, [c] { c->updateKindListWithTag(false); });
    // activated comes from the user's choice only. The setCurrentIndex call in followSet does not
    // emit it, so following the chooser does not start another set change.
    connect(setPopup_, &QComboBox::activated, c, [this, c](int index) {
        const bool option = QApplication::keyboardModifiers() & Qt::AltModifier;
        c->filesSetPopupAction(setPopup_->itemData(index).toInt(), false, option);
    });
    // Brings the pop-up back to the set the chooser really has selected, which may differ from the
    // entry just picked. If no entry has that tag, findData gives -1 and the pop-up stays as it
    // is.
    auto followSet = [this, c] {
        const int index = setPopup_->findData(c->selectedSetTag());
        if (index >= 0)
            setPopup_->setCurrentIndex(index);
    };
    connect(c, &QBZTKindChooser::listChanged, this, followSet);
    connect(c, &QBZTKindChooser::gatheringChanged, this, followSet);
    connect(c, &QBZTKindChooser::gatheringChanged, this, &QBZTKindChooserSheet::showGathering);
    connect(c, &QBZTKindChooser::listsEnabledChanged, this, [this](bool shown) { table_->setVisible(shown); });
    connect(offBtn_, &QPushButton::clicked, c, &QBZTKindChooser::allOffAction);
    connect(onBtn_, &QPushButton::clicked, c, &QBZTKindChooser::allOnAction);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    resize(440, 380);
}

void QBZTKindChooserSheet::showGathering(bool on)
{
    gatherLabel_->setVisible(on);
    spinning_->setVisible(on);
}

void QBZTKindChooserSheet::setupMenu()
{
    // Clearing deletes the actions the menu owns along with their connections, so repeated
    // openings do not pile up entries or handlers.
    menu_->clear();
    const QStringList names = chooser_->savedSetNames();
    for (const QString& name : names) {
        QAction* a = menu_->addAction(StringTable::localized(name));
        a->setData(0);
        // The handler takes the stored name and not the label, because the label may be a
        // translation the chooser does not know as a set.
        connect(a, &QAction::triggered, this, [this, name] { menuItemChosen(0, name); });
    }
    // With two saved sets the menu shows the two names, a separator, save and remove, another
    // separator, and the file and application items. With none it starts directly at save.
    if (!names.isEmpty())
        menu_->addSeparator();
    const QList<QPair<int, const char*>> fixed{{QBZTKindChooser::SaveItem, "Chooser.save"},
                                               {QBZTKindChooser::RemoveItem, "Chooser.remove"},
                                               {QBZTKindChooser::FileItem,
                                                chooser_->isType() ? "Chooser.fileType" : "Chooser.fileExtension"},
                                               {QBZTKindChooser::ApplicationItem,
                                                chooser_->isType() ? "Chooser.appTypes" : "Chooser.appExtensions"}};
    for (const auto& [tag, key] : fixed) {
        if (tag == QBZTKindChooser::FileItem)
            menu_->addSeparator();
        QAction* a = menu_->addAction(T(key));
        a->setData(tag);
        a->setEnabled(chooser_->validateMenuItem(tag));
        // The tag is copied under its own name because C++17 does not let a lambda capture a
        // structured binding directly.
        connect(a, &QAction::triggered, this, [this, tag = tag] { menuItemChosen(tag, {}); });
    }
}

// Saved sets arrive with tag 0 and land in the default branch, so none of the four fixed tags may
// be 0. The fixed items pass an empty name, which their branches do not read.
void QBZTKindChooserSheet::menuItemChosen(int tag, const QString& setName)
{
    QBZTKindChooser* c = chooser_.get();
    switch (tag) {
    case QBZTKindChooser::SaveItem:
        // The chooser puts the request together, and the constructor's handler passes it to the
        // shared function with false for saving; removal takes the same path with true.
        emit saveRequested(c->saveRequest(parentWidget()));
        break;
    case QBZTKindChooser::RemoveItem:
        emit removeRequested(c->removeRequest(parentWidget()));
        break;
    case QBZTKindChooser::FileItem:
    case QBZTKindChooser::ApplicationItem: {
        const bool app = tag == QBZTKindChooser::ApplicationItem;
        // The panel answers through a callback, by which time the sheet and its chooser may be
        // gone. The guard then reads as null and the answer is dropped.
        QPointer<QBZTKindChooser> guard(c);
        QBInterfaceUtilitiesUI::askForTypes(
            [guard, app](QBOpenPanel* panel, int code, const QVariant&) {
                // Any code other than 1 and an empty selection leave the list unchanged; of
                // several files the first one counts.
                if (!guard || code != 1 || panel->filenames().isEmpty())
                    return;
                const QString path = panel->filenames().first();
                if (app)
                    guard->applicationChosen(path);
                else
                    guard->singleTypeChosen(path);
            },
            this, app ? QStringList{QStringLiteral("app")} : QStringList{},
            app ? QStringLiteral("ask_multiple_types") : QStringLiteral("ask_single_type"));
        break;
    }
    default:
        c->chooseSavedSet(setName);
        break;
    }
}

} // namespace ferrow
