/*
 * Runs the dialogs that save a result, export the list and choose its columns, and finds the
 * result window a command applies to. Saving and exporting first check the list and beep if it is
 * not ready, then open a dialog without blocking and continue in its fileSelected handler. There
 * they fill a request and pass it to a worker object that is a child of the window and is reused;
 * a failure comes back by signal and is shown in a message box. Handlers hold the window through a
 * QPointer, because it can be gone by the time they run. ConnectColumnsChooser also records the
 * window that ActiveResultWindow falls back on.
 */
#include "ResultSaving.h"

#include "QBZTResultWindow.h"
#include "results/QBZTBasketColumn.h"
#include "results/QBZTExportHtml.h"
#include "results/QBZTFoundItemsController.h"
#include "results/QBZTResultList.h"
#include "results/QBZTSavedResult.h"
#include "foundation/QBInterfaceUtilities.h"
#include "platform/StringTable.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace ferrow {

namespace {

QString tr_(const char* key) { return StringTable::localized(QString::fromLatin1(key)); }

// A command's title as a dialog's title: without the "…" that says, in a
// menu, that a dialog follows.
QString dialogTitle(QString title)
{
    // Drops one character for the real ellipsis or three for typed dots, so "Export List…" becomes
    // "Export List"; trimming removes a space left in front of them.
    if (title.endsWith(QChar(0x2026)))
        title.chop(1);
    else if (title.endsWith(QLatin1String("...")))
        title.chop(3);
    return title.trimmed();
}

// The order here is the order of the boxes in the dialog. The strings are compared untranslated
// with the answers of QBZTColumnsPanel::groupOf, so a column whose group is not listed here gets
// no check box.
const char* const kGroups[] = {"Ferrow", "System", "Dates and size", "Type", "Song", "Photo"};

} // namespace

// ---- Columns chooser ----------------------------------------------------------------------------

QBZTColumnsDialog::QBZTColumnsDialog(const QVariantList& columns, const QStringList& toDisable, bool isPriority,
                                     QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("columnsChooser"));
    setWindowTitle(tr_("Columns"));
    chooser_.setIsPriority(isPriority);
    chooser_.setMtxsWithColumns(columns, toDisable);
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    int n = 0;
    for (const char* group : kGroups) {
        // The product's own group carries the edition's name.
        auto* box = new QGroupBox(QBInterfaceUtilities::sharedControl().replaceFerrowName(tr_(group)), this);
        auto* inner = new QVBoxLayout(box);
        for (const QBZTColumnsPanel::Cell& cell : chooser_.cells()) {
            const QString id = cell.descriptor.value(QStringLiteral("identifier")).toString();
            // The comparison uses the raw group key; only the box title is translated. A column
            // that is not offered is skipped, so boxFor() answers null for it.
            if (!cell.offered || QBZTColumnsPanel::groupOf(id) != QLatin1String(group))
                continue;
            auto* check = new QCheckBox(QBInterfaceUtilities::sharedControl().replaceFerrowName(cell.title), box);
            check->setObjectName(id);
            // The state is set before the signal is connected, so filling the dialog does not
            // report toggles to chooser_. The handler keeps a copy of the identifier because it
            // runs long after this loop.
            check->setChecked(cell.on);
            check->setEnabled(cell.enabled);
            connect(check, &QCheckBox::toggled, this, [this, id](bool on) { chooser_.setCellOn(id, on); });
            inner->addWidget(check);
            boxes_.append({id, check});
        }
        inner->addStretch();
        // Three boxes to a row: the fifth group, n = 4, lands in row 1, column 1.
        grid->addWidget(box, n / 3, n % 3);
        ++n;
    }
    layout->addLayout(grid);
    // Toggles reach chooser_ at once, not when Done is pressed. Both callers below read answer()
    // without looking at the dialog's result, so leaving with Escape ends the same way as Done.
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* done = buttons->addButton(tr_("Done"), QDialogButtonBox::AcceptRole);
    done->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(buttons);
}

QCheckBox* QBZTColumnsDialog::boxFor(const QString& identifier) const
{
    for (const auto& [id, box] : boxes_)
        if (id == identifier)
            return box;
    return nullptr;
}

// ---- Export accessory -----------------------------------------------------------------------------

QBZTExportAccessory::QBZTExportAccessory(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("exportAccessory"));
    setMinimumSize(480, 30);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    popup_ = new QComboBox(this);
    // The order of the two entries matters: isHtml(), setFormat() and the handler below rely on
    // HTML being index 0 and text index 1. The item data is the file extension sent with
    // formatChanged.
    popup_->addItem(QStringLiteral("HTML (html)"), QStringLiteral("html"));
    popup_->addItem(QStringLiteral("Text (txt)"), QStringLiteral("txt"));
    popup_->setMinimumWidth(150);
    checkBtn_ = new QCheckBox(tr_("Tab Formatted"), this);
    checkBtn_->setChecked(true);
    // Matches the popup, which starts at HTML; the handler below shows the box once text is
    // chosen.
    checkBtn_->setVisible(false);
    columnsBtn_ = new QPushButton(tr_("Columns"), this);
    columnsBtn_->setMinimumWidth(200);
    row->addWidget(popup_);
    row->addWidget(checkBtn_);
    row->addStretch();
    row->addWidget(columnsBtn_);
    // Connected after the entries are added, because adding the first one already changes the
    // current index. The initial format is therefore not announced, and QBZTExportPanel sets its
    // first default suffix itself.
    connect(popup_, &QComboBox::currentIndexChanged, this, [this](int index) {
        checkBtn_->setVisible(index == 1);
        emit formatChanged(popup_->itemData(index).toString());
    });
    connect(columnsBtn_, &QPushButton::clicked, this, &QBZTExportAccessory::columnsClicked);
}

bool QBZTExportAccessory::isHtml() const { return popup_->currentIndex() == 0; }

// Goes through the popup, so a real change also updates the check box and emits formatChanged;
// setting the format already chosen does nothing.
void QBZTExportAccessory::setFormat(bool html) { popup_->setCurrentIndex(html ? 0 : 1); }

// ---- Export panel ----------------------------------------------------------------------------------

QBZTExportPanel::QBZTExportPanel(QWidget* parent) : QFileDialog(parent)
{
    setObjectName(QStringLiteral("exportPanel"));
    // The accessory is placed in the dialog's own layout, and child widgets are looked up by name
    // below; both need Qt's dialog, since a native one has no such widgets.
    setOption(QFileDialog::DontUseNativeDialog, true);
    setAcceptMode(QFileDialog::AcceptSave);
    setDefaultSuffix(QStringLiteral("html"));
    accessory_ = new QBZTExportAccessory(this);
    // rowCount() is the first free row, so the accessory goes below everything else and spans the
    // full width.
    if (auto* grid = qobject_cast<QGridLayout*>(layout()))
        grid->addWidget(accessory_, grid->rowCount(), 0, 1, grid->columnCount());
    // The format is chosen in the accessory only: the dialog's own type
    // chooser is hidden.
    for (const char* name : {"fileTypeCombo", "fileTypeLabel"})
        if (auto* w = findChild<QWidget*>(QString::fromLatin1(name)))
            w->hide();
    // The default suffix is only added to a name that has none. For "list.html" with text chosen
    // it does nothing, which is why accept() checks the name as well.
    connect(accessory_, &QBZTExportAccessory::formatChanged, this, [this](const QString& ext) { setDefaultSuffix(ext); });
}

QString QBZTExportPanel::requiredPath(const QString& typed) const
{
    return exporthtml::withRequiredExtension(typed, accessory_->isHtml() ? exporthtml::Format::Html
                                                                         : exporthtml::Format::Text);
}

void QBZTExportPanel::accept()
{
    // The chosen format's extension is required: a name without it gets it
    // before the dialog checks for a file to replace, so the question (if
    // any) is asked of the file that is written.
    const QStringList files = selectedFiles();
    if (!files.isEmpty()) {
        const QString wanted = requiredPath(files.first());
        if (wanted != files.first())
            selectFile(wanted);
    }
    QFileDialog::accept();
}

// ---- Commands ----------------------------------------------------------------------------------------

namespace {

// The QPointer turns null by itself when the window is destroyed, so no dangling pointer is kept
// here.
QPointer<QBZTResultWindow>& lastResultWindow()
{
    static QPointer<QBZTResultWindow> w;
    return w;
}

// Ready means the job has ended, no sizes are being gathered and there is at least one item.
// Saving asks this twice, before the dialog opens and again when the user confirms, because the
// list can change in between.
bool listIsReady(QBZTResultWindow& window)
{
    QBZTResultList* list = window.panel().resultList();
    QBZTFoundItemsController* c = list ? list->foundItemsController() : nullptr;
    return c && list->jobDidTerminate() && !list->isGatheringSize() && !c->allItems().empty();
}

// Opens without blocking the caller; the box deletes itself when closed.
void tell(QWidget* parent, const QString& text)
{
    auto* box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Ferrow"), text, QMessageBox::Ok, parent);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

} // namespace

// While a dialog or another kind of window is active, the answer is the window last given to
// ConnectColumnsChooser. It is null if there was none or it has been destroyed, so callers must
// check.
QBZTResultWindow* ActiveResultWindow()
{
    if (auto* w = qobject_cast<QBZTResultWindow*>(QApplication::activeWindow()))
        return w;
    return lastResultWindow().data();
}

void SaveResultOfWindow(QBZTResultWindow& window)
{
    if (!listIsReady(window)) {
        window.beep();
        return;
    }
    // The save panel, a sheet on the window; the result is described when
    // the user confirms.
    auto* dialog = new QFileDialog(&window, dialogTitle(tr_(QStringLiteral("Save Result…"))));
    dialog->setObjectName(QStringLiteral("saveResultPanel"));
    dialog->setOption(QFileDialog::DontUseNativeDialog, true);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setDefaultSuffix(QStringLiteral("ztli"));
    dialog->setNameFilter(QStringLiteral("Ferrow Saved Result (*.ztli)"));
    dialog->setDirectory(QDir::homePath());
    dialog->selectFile(window.windowTitle() + QStringLiteral(".ztli"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<QBZTResultWindow> w(&window);
    QObject::connect(dialog, &QFileDialog::fileSelected, &window, [w](QString path) {
        if (!w || path.isEmpty() || !listIsReady(*w))
            return;
        // The comparison ignores case, so "Trip.ZTLI" is kept as typed instead of becoming
        // "Trip.ZTLI.ztli".
        if (!path.endsWith(QLatin1String(".ztli"), Qt::CaseInsensitive))
            path += QStringLiteral(".ztli");
        // No null checks are needed along this chain: listIsReady() has just found both the list
        // and its controller.
        QBZTFoundItemsController* c = w->panel().resultList()->foundItemsController();
        savedresult::SaveRequest r;
        r.items = c->allItems();
        // Without a basket column, basketsInfo and hasManualBaskets keep the values a new request
        // starts with; with one, the call fills both.
        if (QBZTBasketColumn* column = c->basketCntrl())
            r.basketsInfo = column->allBasketsContentInfo(&r.hasManualBaskets);
        // The field is unsigned: without the lower bound a count of -1 would be stored as
        // 4294967295.
        r.itemsCheckedCount = quint32(qMax(0, c->checkedItemsCount()));
        // The criteria text and, unchanged, its paragraph infos.
        r.descr = c->searchCriteriaString();
        r.descrInfo = c->searchCriteriaStringInfos();
        r.windowSettings = savedresult::windowSettings(w->windowTitle(), *c);
        // One saver per window: the first save creates it as a child, later saves find it again,
        // and it is destroyed with the window.
        auto* saver = w->findChild<QBZTSavedResult*>();
        if (!saver)
            saver = new QBZTSavedResult(w);
        // Connected before saving starts, so that an immediate end is not missed. The single shot
        // matters because the saver is reused: lasting connections would add up, and one failure
        // would show a message for each earlier save too.
        QObject::connect(saver, &QBZTSavedResult::saveDidEnd, w, [w](bool ok, const QString& error) {
            if (!ok && w)
                tell(w, error);
        }, Qt::SingleShotConnection);
        saver->saveToPath(path, r);
    });
    dialog->open();
}

void ExportListOfWindow(QBZTResultWindow& window)
{
    QBZTResultList* list = window.panel().resultList();
    QBZTFoundItemsController* c = list ? list->foundItemsController() : nullptr;
    // Does not ask for items, unlike listIsReady(), so an empty list can be exported.
    if (!c || !list->jobDidTerminate() || list->isGatheringSize()) {
        window.beep();
        return;
    }
    auto* exporter = window.findChild<QBZTExportHtml*>();
    if (!exporter)
        exporter = new QBZTExportHtml(&window);
    // The exporter may be left over from an earlier export, so it is given the list's present
    // columns each time.
    exporter->exportColumns(c->currentColumns());

    auto* dialog = new QBZTExportPanel(&window);
    dialog->setWindowTitle(dialogTitle(tr_(QStringLiteral("Export List…"))));
    dialog->setDirectory(QDir::homePath());
    dialog->selectFile(c->currBasketTitle());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QBZTExportAccessory* accessory = dialog->accessory();
    QPointer<QBZTExportHtml> ex(exporter);
    QObject::connect(accessory, &QBZTExportAccessory::columnsClicked, dialog, [dialog, ex] {
        QBZTColumnsDialog chooser(ex->columns(), exporthtml::disabledColumns(), false, dialog);
        chooser.exec();
        // exec() runs its own event loop, in which the window and its exporter may go away, so the
        // pointer is tested again before the answer is used.
        if (ex)
            ex->exportColumns(chooser.answer());
    });
    QPointer<QBZTResultWindow> w(&window);
    QObject::connect(dialog, &QFileDialog::fileSelected, &window, [w, ex, accessory, c](const QString& path) {
        if (!w || !ex)
            return;
        exporthtml::Request r;
        // The panel gave the name the chosen format's extension.
        r.format = accessory->isHtml() ? exporthtml::Format::Html : exporthtml::Format::Text;
        r.location = exporthtml::withRequiredExtension(path, r.format);
        // The box keeps its state while hidden, so isTab is filled in for HTML as well.
        r.isTab = accessory->checkBtn()->isChecked();
        r.columns = ex->columns();
        // Exporting takes items(), whereas saving takes allItems(); the two requests are not
        // interchangeable.
        r.items = c->items();
        // Single shot and connected before start() for the same reasons as in saving: the exporter
        // is reused and may finish at once.
        QObject::connect(ex, &QBZTExportHtml::exportDidEnd, w, [w](bool ok, const QString& error) {
            if (!ok && w)
                tell(w, error);
        }, Qt::SingleShotConnection);
        ex->start(r, w.data());
    });
    dialog->open();
}

void ShowColumnsChooserOfWindow(QBZTResultWindow& window, const QVariantMap& info)
{
    auto* dialog = new QBZTColumnsDialog(info.value(QStringLiteral("columns")).toList(), {},
                                         info.value(QStringLiteral("isPriority")).toBool(), &window);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    QPointer<QBZTResultWindow> w(&window);
    // finished is emitted however the dialog is closed, and before the deletion set by
    // WA_DeleteOnClose, so answer() can still be read. The list is looked up again because the
    // panel may have none by then.
    QObject::connect(dialog, &QDialog::finished, &window, [w, dialog](int) {
        if (w && w->panel().resultList())
            w->panel().resultList()->changeChosenColumns(dialog->answer());
    });
    dialog->open();
}

void ConnectColumnsChooser(QBZTResultWindow& window)
{
    // Comes before the early return, so each call makes this the window to fall back on, even when
    // there is nothing to connect.
    lastResultWindow() = &window;
    QBZTResultList* list = window.panel().resultList();
    // The property on the window lets repeated calls connect just once; otherwise one request
    // would open several choosers. With no list yet the property stays unset, so a later call can
    // still connect.
    if (!list || window.property("columnsChooserConnected").toBool())
        return;
    window.setProperty("columnsChooserConnected", true);
    QPointer<QBZTResultWindow> w(&window);
    QObject::connect(list, &QBZTResultList::columnsPanelRequested, &window, [w](const QVariantMap& info) {
        if (w)
            ShowColumnsChooserOfWindow(*w, info);
    });
}

} // namespace ferrow
