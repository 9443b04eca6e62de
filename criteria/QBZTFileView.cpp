/*
 * Runs the search pane for type, extension, creator, size, content and empty-file criteria.
 * Control actions and notifications from other panes come in; the handlers adjust the dependent
 * controls, and most of them then refresh the summary. controlsDict() bundles one row's controls
 * for the base class, and allDicts() joins the bundles of the whole pane for collecting values and
 * for bulk enabling. The size and content rows are coupled through isSame_, which has to be
 * current before the content row's bundle is built. awakeFromNib() must run first, because it
 * fills the outlets and the view dictionaries that the other methods dereference.
 */
#include "QBZTFileView.h"

#include "engine/CriteriaKeys.h"
#include "foundation/GlobalState.h"

namespace ferrow {

using namespace criteria;
using Kind = CriteriaControl::Kind;

namespace {
// Key of the on/off flag in notifications: basicAction() posts it and the ...WasTouched handlers
// read it, so both sides have to use the same text.
const QString kEnable = QStringLiteral("enable");
// Cells of a row's matrix: 0 is the same form, 1 the unique form, 2 the form with values typed in.
// cellOf in setButtonsValues() returns these same numbers.
constexpr int kSameCell = 0;
constexpr int kValueCell = 2;
// Tags by which basicAction() tells its senders apart. Two checks share tag 3 and two share tag 4,
// so within such a pair the control pointer or its state decides.
constexpr int kSizeSameTag = 3;
constexpr int kCompareTag = 4;
constexpr int kEmptyFileTag = 5;
// Heights that an open box adds to the pane in estimatedHeight().
constexpr int kListBoxHeight = 62;
constexpr int kSizeBoxHeight = 150;
constexpr int kContentBoxHeight = 70;
} // namespace

QBZTFileView::QBZTFileView()
{
    setPaneTag(1);
    setName(StringTable::localized(QStringLiteral("Files_Packages"), QStringLiteral("SearchWindow")));
    for (SizeRowGeometry& g : geometry_)
        g = defaultSizeRowGeometry();
}

QBZTFileView::~QBZTFileView() = default;

// Starting positions for a size row with one value field. The unit popup sits 11 past the end of
// that field: 250 + 70 + 11 = 331. layoutSizeRow() changes unitX later and leaves the other four
// numbers alone.
QBZTFileView::SizeRowGeometry QBZTFileView::defaultSizeRowGeometry()
{
    SizeRowGeometry g;
    g.field1X = 250;
    g.field1Width = 70;
    g.field2X = 360;
    g.field2Width = 70;
    g.unitX = g.field1X + g.field1Width + 11;
    return g;
}

QString QBZTFileView::rowTitle(int row) { return paneText(QStringLiteral("Files.%1.name").arg(row)); }
// Asks for cells 0, 1 and 2 in that order; awakeFromNib() relies on the order when it pairs the
// titles with name keys.
QList<CriteriaControl::Item> QBZTFileView::matrixCells(int row)
{
    return paneItems(QStringLiteral("Files.cells.%1").arg(row), {0, 1, 2});
}
QString QBZTFileView::text(const char* key) { return paneText(QStringLiteral("Files.") + QLatin1String(key)); }
// The list has the form the extension field holds as text: quoted entries separated by commas.
QString QBZTFileView::mailExtensions() { return QStringLiteral("\"emlx\",\"eml\""); }

// Builds every outlet in code for the case where none were supplied. Controls that belong to a
// whole row get the row number as tag, which is how the action methods find the row from the
// sender.
void QBZTFileView::makePlainOutlets()
{
    auto list = [&](ListRow& r, int row, bool lists) {
        r.triangle = plain(Kind::Disclosure, row);
        r.check = plainCheck(row, rowTitle(row));
        r.box = plain(Kind::Box, row);
        r.mtx = plainMatrix(row, matrixCells(row), kSameCell);
        r.popup = plainPopUp(row, paneitems::isOperators(), Is);
        r.field = plainField();
        r.btn = plain(Kind::PushButton, row);
        r.infoFld = plainLabel(text(row == CreatorRow ? "creatorInfo" : row == TypeRow ? "typeInfo" : "extInfo"));
        if (lists) {
            r.kindSetPopup = plain(Kind::PopUp, row);
            r.list = plain(Kind::Other, row);
            r.offBtn = plain(Kind::PushButton, row);
            r.onBtn = plain(Kind::PushButton, row);
        }
    };
    list(o_.type, TypeRow, true);
    list(o_.ext, ExtensionRow, true);
    // The creator row gets no kind popup, list or on/off buttons, so code that walks those
    // controls has to leave this row out, as controlsDict() and setListsEnabled() do.
    list(o_.creator, CreatorRow, false);
    o_.sizeTriangle = plain(Kind::Disclosure, SizeRow);
    o_.sizeCheck = plainCheck(SizeRow, rowTitle(SizeRow));
    o_.sizeBox = plain(Kind::Box, SizeRow);
    o_.sizeMtx = plainMatrix(SizeRow, matrixCells(SizeRow), kSameCell);
    o_.sizeDataSameCheck = &plainCheck(kSizeSameTag, text("dataSize"))->withState(1);
    o_.sizeResSameCheck = plainCheck(kSizeSameTag, text("resSize"));
    const char* rowKeys[3] = {"totalSize", "dataSizeRow", "resSizeRow"};
    for (int i = 0; i < 3; ++i) {
        // sizeRow() hands out a const reference; the cast lets this loop fill in the members of o_
        // behind it.
        SizeValueRow& r = const_cast<SizeValueRow&>(sizeRow(i));
        r.check = plainCheck(i, text(rowKeys[i]));
        r.popup = plainPopUp(i, paneitems::sizeOperators(), SizeIs);
        r.field1 = plainField();
        r.andLabel = plainLabel(text("and"));
        // The operator starts as SizeIs, which takes one value, so the "and" label and the second
        // field stay hidden until layoutSizeRow() sees a between operator.
        r.andLabel->setHidden(true);
        r.field2 = plainField();
        r.field2->setHidden(true);
        r.unitPopup = plainPopUp(i, paneitems::sizeUnits(), 1);
    }
    o_.sizeTot.check->setState(1);
    o_.contTriangle = plain(Kind::Disclosure, ContentRow);
    o_.contCheck = plainCheck(ContentRow, rowTitle(ContentRow));
    o_.contBox = plain(Kind::Box, ContentRow);
    o_.contCompData = &plainCheck(kCompareTag, text("compareData"))->withState(1);
    o_.contCompRes = plainCheck(kCompareTag, text("compareRes"));
    // Tag 0 matches no branch in basicAction(), so a click on a skip check does nothing there but
    // refresh the summary.
    o_.contSkipData = plainCheck(0, text("skipData"));
    o_.contSkipRes = plainCheck(0, text("skipRes"));
    o_.emptyFileCheck = plainCheck(kEmptyFileTag, rowTitle(EmptyFileRow));
}

// Returns null for a number that is no row. checksAction() accepts that null and then only
// refreshes the summary.
CriteriaControl* QBZTFileView::rowCheck(int row) const
{
    switch (row) {
    case TypeRow: return o_.type.check;
    case ExtensionRow: return o_.ext.check;
    case CreatorRow: return o_.creator.check;
    case SizeRow: return o_.sizeCheck;
    case ContentRow: return o_.contCheck;
    case EmptyFileRow: return o_.emptyFileCheck;
    default: return nullptr;
    }
}

// ---- Loading ---------------------------------------------------------------------------

void QBZTFileView::awakeFromNib()
{
    // The outlets have to exist before anything below, since the cell titles are read from the
    // matrices and dictViews_ stores the control pointers.
    if (!hasOutlets())
        makePlainOutlets();
    // Names: the sentences' words; the matrices' cell titles for the lists.
    dictNamesViews_ = namesFromStringTable(QStringLiteral("Files"), 5);
    for (int row : {TypeRow, ExtensionRow, CreatorRow}) {
        const QList<CriteriaControl::Item> cells = listRow(row).mtx->items();
        // Key c belongs to matrix cell c: 0 same, 1 unique, 2 value. The size check in the loop
        // keeps a matrix with fewer cells from being read past its end.
        const char* keys[3] = {"sameName", "uniqueName", "itemName"};
        for (int c = 0; c < 3 && c < cells.size(); ++c)
            dictNamesViews_[row].insert(QString::fromLatin1(keys[c]), cells[c].title);
    }
    dictViews_.clear();
    // The order in each entry is triangle, check, box. Code that opens boxes or measures the pane
    // looks rows up here.
    dictViews_.insert(TypeRow, {o_.type.triangle, o_.type.check, o_.type.box});
    dictViews_.insert(ExtensionRow, {o_.ext.triangle, o_.ext.check, o_.ext.box});
    dictViews_.insert(CreatorRow, {o_.creator.triangle, o_.creator.check, o_.creator.box});
    dictViews_.insert(SizeRow, {o_.sizeTriangle, o_.sizeCheck, o_.sizeBox});
    dictViews_.insert(ContentRow, {o_.contTriangle, o_.contCheck, o_.contBox});
    // This row has neither triangle nor box, so loops that dereference the box stop at ContentRow.
    dictViews_.insert(EmptyFileRow, {nullptr, o_.emptyFileCheck, nullptr});
    // Set before enableControls(), because the content row's bundle includes its compare checks
    // only while this is true.
    isSame_ = true;
    enableControls();
    for (int i = 0; i < 3; ++i)
        layoutSizeRow(i);
    startObservingInstall();
}

void QBZTFileView::initializeViewsWithWidth(int width)
{
    // The boxes are closed before the frame is set, because estimatedHeight() counts the open ones
    // and would otherwise give a height that is too large.
    for (int row = TypeRow; row <= ContentRow; ++row)
        dictViews_.value(row).box->setHidden(true);
    setFrame(QRect(frame().topLeft(), QSize(width, estimatedHeight())));
    relayout();
}

int QBZTFileView::estimatedHeight() const
{
    // The base height covers the title, one line per row and a margin of 8. Open boxes come on
    // top: with the type and size boxes open, 62 + 150 = 212 is added.
    int h = kTitleHeight + kRows * kLineHeight + 8;
    for (int row = TypeRow; row <= ContentRow; ++row) {
        if (dictViews_.value(row).box->isHidden())
            continue;
        h += row == SizeRow ? kSizeBoxHeight : row == ContentRow ? kContentBoxHeight : kListBoxHeight;
    }
    return h;
}

// Waits for the load to finish. The base call may mark the load as terminated; the observers are
// added only on the call where that changes, so repeated notifications do not register them twice.
void QBZTFileView::installSummaryNotification(const Notification& n)
{
    if (loadTerminated())
        return;
    QBZTCriteriaSuperview::installSummaryNotification(n);
    if (!loadTerminated())
        return;
    observeDistributed(QStringLiteral("folderOptionWasTouched"),
                       [this](const Notification& m) { folderOptionWasTouched(m); });
    observeDistributed(QStringLiteral("emptyFileWasTouched"), [this](const Notification& m) { emptyFileWasTouched(m); });
    observeLocal(QStringLiteral("appsSupportWasTouched"), [this](const Notification& m) { appsSupportWasTouched(m); });
}

// ---- Dictionaries ----------------------------------------------------------------------

ControlsDict QBZTFileView::controlsDict(int row) const
{
    switch (row) {
    case TypeRow:
    case ExtensionRow:
    case CreatorRow: {
        const ListRow& r = listRow(row);
        // The number given to the bundle is 4 plus the row for the three list rows; the rows
        // further down use 7, 8 and 9.
        ControlsDict c(4 + row);
        c.set(QStringLiteral("matrix"), r.mtx)
            .set(QStringLiteral("field1"), r.field)
            .set(QStringLiteral("popup1"), r.popup)
            .set(QStringLiteral("btn1"), r.btn)
            .set(QStringLiteral("stringField1"), r.infoFld);
        if (row != CreatorRow)
            c.set(QStringLiteral("popup2"), r.kindSetPopup)
                .set(QStringLiteral("tableView1"), r.list)
                .set(QStringLiteral("btn2"), r.offBtn)
                .set(QStringLiteral("btn3"), r.onBtn);
        return c;
    }
    case SizeRow: {
        ControlsDict c(7);
        c.set(QStringLiteral("matrix"), o_.sizeMtx)
            .set(QStringLiteral("check1"), o_.sizeDataSameCheck)
            .set(QStringLiteral("check2"), o_.sizeResSameCheck);
        // Traced for i = 1, the middle size row: check4, popup2, field3, stringField3, field4 and
        // popup5. The value fields go in pairs, so their numbers step by two, and the unit popups
        // follow the three operator popups.
        for (int i = 0; i < 3; ++i) {
            const SizeValueRow& r = sizeRow(i);
            c.set(QStringLiteral("check%1").arg(3 + i), r.check)
                .set(QStringLiteral("popup%1").arg(1 + i), r.popup)
                .set(QStringLiteral("field%1").arg(1 + 2 * i), r.field1)
                .set(QStringLiteral("stringField%1").arg(1 + 2 * i), r.andLabel)
                .set(QStringLiteral("field%1").arg(2 + 2 * i), r.field2)
                .set(QStringLiteral("popup%1").arg(4 + i), r.unitPopup);
        }
        // The empty-file check travels with the size and content bundles because its state decides
        // whether those two rows may be used.
        c.set(QStringLiteral("extraSender"), o_.emptyFileCheck);
        return c;
    }
    case ContentRow: {
        ControlsDict c(8);
        c.set(QStringLiteral("check3"), o_.contSkipData)
            .set(QStringLiteral("check4"), o_.contSkipRes)
            .set(QStringLiteral("extraSender"), o_.emptyFileCheck)
            .setMarker(QStringLiteral("cellMatrixTag"), o_.sizeMtx->selectedTag())
            .setMarker(QStringLiteral("matrixIsSame"), isSame_);
        // A unique search never compares content.
        if (isSame_)
            c.set(QStringLiteral("check1"), o_.contCompData).set(QStringLiteral("check2"), o_.contCompRes);
        return c;
    }
    case EmptyFileRow:
        return ControlsDict(9).set(QStringLiteral("check1"), o_.emptyFileCheck);
    default:
        return {};
    }
}

// Builds the bundles anew on each call, so they show the current matrix cell and isSame_. The
// position in allControlsDicts is the row number.
PaneDict QBZTFileView::allDicts()
{
    PaneDict pane;
    for (int row = 0; row < kRows; ++row)
        pane.allControlsDicts.append(controlsDict(row));
    pane.allMainDictsViews = dictViews_;
    pane.allNamesDicts = dictNamesViews_;
    pane.name = name();
    pane.senderViewTag = 1;
    return pane;
}

EnableCommand QBZTFileView::isFolderControlsDict(bool enable)
{
    EnableCommand command;
    command.controlsArray = {o_.type.check, o_.ext.check, o_.creator.check, o_.emptyFileCheck};
    // While empty files are searched, size and content are off. Leaving them out of the command
    // keeps an enable from the folder option from turning them back on.
    if (o_.emptyFileCheck->state() != 1)
        command.controlsArray << o_.sizeCheck << o_.contCheck;
    command.controlsTag = 1;
    command.enable = enable;
    command.allDictionaryControls = allDicts();
    return command;
}

// Covers just the two rows that make no sense for empty files. The caller passes false when the
// empty-file check is ticked.
EnableCommand QBZTFileView::emptyFilesControlsDict(bool enable)
{
    EnableCommand command;
    command.controlsArray = {o_.sizeCheck, o_.contCheck};
    command.controlsTag = 1;
    command.enable = enable;
    command.allDictionaryControls = allDicts();
    return command;
}

EnableCommand QBZTFileView::attributesControlsDict(bool enable, bool)
{
    EnableCommand command;
    command.controlsArray = {o_.creator.check, o_.type.check, o_.ext.check};
    command.alternateControlsArray = {o_.emptyFileCheck};
    // Same rule as in isFolderControlsDict(): size and content take part only while the empty-file
    // check is not ticked.
    if (o_.emptyFileCheck->state() != 1)
        command.alternateControlsArray << o_.sizeCheck << o_.contCheck;
    command.controlsTag = 1;
    command.enable = enable;
    command.allDictionaryControls = allDicts();
    return command;
}

// ---- Enabling --------------------------------------------------------------------------

void QBZTFileView::enableControls()
{
    // Goes over the rows that have a box; the empty-file check has no dependent controls in its
    // row and is not visited.
    for (int row = TypeRow; row <= ContentRow; ++row)
        updateCriteriaControl(rowCheck(row), controlsDict(row));
    // The Mail lock holds over the extension row's own enabling.
    if (mailIsChecked_)
        applyMailLock();
}

// The skip checks need a ticked content row and a same or unique size matrix; the value cell turns
// them off.
void QBZTFileView::enableContBtns(int cellTag, bool contCheckState)
{
    const bool on = cellTag != kValueCell && contCheckState;
    o_.contSkipData->setEnabled(on);
    o_.contSkipRes->setEnabled(on);
}

// ---- Actions ---------------------------------------------------------------------------

void QBZTFileView::checksAction(CriteriaControl* check)
{
    // A null sender becomes tag -1 and falls through to the summary refresh.
    const int tag = check ? check->tag() : -1;
    switch (tag) {
    case TypeRow:
    case CreatorRow:
        updateCriteriaControl(check, controlsDict(tag));
        break;
    case ExtensionRow:
        if (mailIsChecked_) {
            // The extension criterion is Mail's while Mail is searched.
            PaneBeep();
            check->setState(1);
            break;
        }
        updateCriteriaControl(check, controlsDict(tag));
        break;
    case SizeRow: {
        const bool sizeValue = o_.sizeCheck->state() == 1 && o_.sizeMtx->selectedTag() == kValueCell;
        // Passing 0 as the cell makes the first test in enableContBtns() true, so the second
        // argument alone decides: off for a ticked size row in value form, otherwise as the
        // content check stands.
        enableContBtns(0, sizeValue ? false : o_.contCheck->state() == 1);
        if (onAndEnabled(o_.contCompData) || onAndEnabled(o_.contCompRes)) {
            // A content comparison needs the size criterion.
            o_.sizeCheck->setState(1);
            return;
        }
        updateCriteriaControl(check, controlsDict(SizeRow));
        break;
    }
    case ContentRow:
        // Read afresh from the size matrix before controlsDict(ContentRow) below uses it to decide
        // whether the compare checks belong in the bundle.
        isSame_ = o_.sizeMtx->selectedTag() == kSameCell;
        if (o_.contCheck->state() == 1 && (o_.contCompData->state() == 1 || o_.contCompRes->state() == 1)) {
            // Ticking content with a comparison chosen pulls the size row along, and its title and
            // controls are brought up to date before those of the content row.
            o_.sizeCheck->setState(1);
            updateCriteriaControl(o_.sizeCheck, controlsDict(SizeRow));
            updateCheckBtnName(o_.sizeTriangle);
        }
        updateCriteriaControl(check, controlsDict(ContentRow));
        break;
    default:
        break;
    }
    refreshSummary();
}

void QBZTFileView::radiosAction(CriteriaControl* matrix)
{
    const int tag = matrix ? matrix->tag() : -1;
    const int cell = matrix ? matrix->selectedTag() : -1;
    switch (tag) {
    case TypeRow:
    case ExtensionRow:
    case CreatorRow:
        enableControls(matrix, controlsDict(tag));
        break;
    case SizeRow: {
        isSame_ = cell == kSameCell;
        const bool compare = cell == kSameCell && o_.contCheck->state() == 1;
        // Comparing content is possible only in the same form with the content row ticked; unique
        // and value cells both disable it.
        o_.contCompData->setEnabled(compare);
        o_.contCompRes->setEnabled(compare);
        enableContBtns(cell, o_.contCheck->state() == 1);
        enableControls(matrix, controlsDict(SizeRow));
        break;
    }
    case ContentRow:
        enableControls(matrix, controlsDict(ContentRow));
        refreshSummary();
        return;
    default:
        return;
    }
    // A value form concerns this row alone, so the summary is refreshed and nothing is sent. Same
    // and unique are posted for the panes to follow: cell 1, for example, goes out as matrixIsSame
    // false with cellMatrixTag 1.
    if (cell == kValueCell) {
        refreshSummary();
        return;
    }
    SetStartVariable();
    postDistributed(QStringLiteral("matrixSameUniqueWasTouched"),
                    {{QStringLiteral("matrixIsSame"), cell == kSameCell}, {QStringLiteral("cellMatrixTag"), cell}});
}

// Takes over a same/unique choice that was announced by notification. isSame_ is set before
// changeSameUnique() so that bundles built from there on match the new form. A missing cell tag
// counts as 0, the same cell.
void QBZTFileView::matrixSameUniqueWasTouched(const Notification& n)
{
    const bool same = n.userInfo.value(QStringLiteral("matrixIsSame")).toBool();
    const bool content = o_.contCheck->state() == 1;
    o_.contCompData->setEnabled(content && same);
    o_.contCompRes->setEnabled(content && same);
    isSame_ = same;
    enableContBtns(n.userInfo.value(QStringLiteral("cellMatrixTag"), 0).toInt(), content);
    changeSameUnique(sameMatrixDict(same));
}

void QBZTFileView::basicAction(CriteriaControl* sender)
{
    const int tag = sender ? sender->tag() : -1;
    if (tag == kSizeSameTag) {
        // A fork whose content is compared is compared by size too.
        if ((sender == o_.sizeDataSameCheck && onAndEnabled(o_.contCompData))
            || (sender == o_.sizeResSameCheck && onAndEnabled(o_.contCompRes))) {
            sender->setState(1);
            PaneBeep();
        }
    } else if (tag == kCompareTag) {
        const bool data = o_.contCompData->state() == 1;
        const bool res = o_.contCompRes->state() == 1;
        // Choosing a comparison forces the size row into the same form and makes its fork checks
        // mirror the compared forks: data alone gives data size on and resource size off. With
        // neither fork compared, the size row stays as it is.
        if (data || res) {
            o_.sizeMtx->selectTag(kSameCell);
            o_.sizeCheck->setState(1);
            if (data && res) {
                o_.sizeDataSameCheck->setState(1);
                o_.sizeDataSameCheck->setEnabled(true);
                o_.sizeResSameCheck->setState(1);
            } else if (data) {
                o_.sizeDataSameCheck->setState(1);
                o_.sizeDataSameCheck->setEnabled(true);
                o_.sizeResSameCheck->setState(0);
            } else {
                o_.sizeDataSameCheck->setState(0);
                o_.sizeResSameCheck->setState(1);
                o_.sizeResSameCheck->setEnabled(true);
            }
            updateCriteriaControl(o_.sizeCheck, controlsDict(SizeRow));
            updateCheckBtnName(o_.sizeTriangle);
        }
    } else if (tag == kEmptyFileTag) {
        // The posted flag is the reverse of the check: ticked sends enable = false, which
        // emptyFileWasTouched() uses to switch off size and content.
        postDistributed(QStringLiteral("emptyFileWasTouched"), {{kEnable, o_.emptyFileCheck->state() != 1}});
        return;
    }
    refreshSummary();
}

// Fits a size row to its operator. A between form shows the second field and moves the unit popup
// from 250 + 70 + 11 = 331 to 360 + 70 + 11 = 441. The signal goes out last, when geometry and
// visibility already agree.
void QBZTFileView::layoutSizeRow(int row)
{
    const SizeValueRow& r = sizeRow(row);
    SizeRowGeometry& g = geometry_[row];
    const int op = r.popup->selectedTag();
    const bool between = op == SizeBetween || op == SizeNotBetween;
    g.unitX = between ? g.field2X + g.field2Width + 11 : g.field1X + g.field1Width + 11;
    r.field2->setHidden(!between);
    r.andLabel->setHidden(!between);
    emit sizeRowLayoutChanged(row);
}

void QBZTFileView::popupsAction(CriteriaControl* popup)
{
    const int tag = popup ? popup->tag() : -1;
    // Tags 0 to 2 number the size rows. layoutSizeRow() reads the size row's own popup and not the
    // sender, so another popup with such a tag merely repeats the current layout.
    if (tag >= 0 && tag <= 2)
        layoutSizeRow(tag);
    refreshSummary();
}

void QBZTFileView::sizeChecksAction()
{
    // Goes through the size matrix, so the row's controls are enabled for the cell selected at
    // this moment.
    enableControls(o_.sizeMtx, controlsDict(SizeRow));
    refreshSummary();
}

void QBZTFileView::triangleAction(CriteriaControl* triangle)
{
    // The box is toggled first, because the check's title is rebuilt from dictViews_, which
    // includes the box.
    showHideBox(triangle, dictViews_);
    updateCheckBtnName(triangle);
}

void QBZTFileView::controlTextDidChange() { refreshSummary(); }

void QBZTFileView::updateCheckBtnName(CriteriaControl* sender)
{
    const int tag = sender ? sender->tag() : -1;
    // Takes a triangle or a row check, since both carry the row number. Senders outside the rows
    // with a box, null included, are ignored.
    if (tag < TypeRow || tag > ContentRow)
        return;
    QBZTCriteriaSuperview::updateCheckBtnName(sender, dictNamesViews_, dictViews_, controlsDict(tag));
}

// ---- Mail ------------------------------------------------------------------------------

void QBZTFileView::setListsEnabled(bool shown)
{
    // Hides the list controls of the type and extension rows and records the opposite of shown as
    // the strategy state. Controls that are null are passed over.
    for (ListRow* r : {&o_.type, &o_.ext}) {
        for (CriteriaControl* c : {r->btn, r->kindSetPopup, r->list, r->offBtn, r->onBtn})
            if (c)
                c->setHidden(!shown);
    }
    setStrategyIsOut(!shown);
}

void QBZTFileView::applyMailLock()
{
    o_.ext.mtx->setEnabled(false);
    o_.ext.popup->setEnabled(false);
    if (o_.ext.btn)
        o_.ext.btn->setEnabled(false);
    o_.ext.field->setEditable(false);
}

void QBZTFileView::setExtensionForMail(bool on)
{
    // Locks once and unlocks once: a second lock would remember Mail's own
    // list as the user's, an unlock without a lock would empty the user's.
    if (on == mailIsChecked_)
        return;
    if (on) {
        mailIsChecked_ = true;
        // The user's text, cell and tick are saved before Mail's values overwrite them; the unlock
        // branch puts back these three.
        oldExtensions_ = o_.ext.field->text();
        oldExteMtxState_ = o_.ext.mtx->selectedTag();
        oldExteCheckState_ = o_.ext.check->state();
        o_.ext.mtx->selectTag(kValueCell);
        o_.ext.check->setState(1);
        o_.ext.field->setText(mailExtensions());
        updateCheckBtnName(o_.ext.triangle);
        applyMailLock();
    } else {
        // Only values are restored here. The enabling is left to the enableControls() call that
        // follows in appsSupportWasTouched(), which skips applyMailLock() once this flag is false.
        mailIsChecked_ = false;
        o_.ext.field->setText(oldExtensions_);
        o_.ext.mtx->selectTag(oldExteMtxState_);
        o_.ext.check->setState(oldExteCheckState_);
        updateCheckBtnName(o_.ext.triangle);
    }
}

// ---- Libraries and other panes ---------------------------------------------------------

void QBZTFileView::appsSupportWasTouched(const Notification& n)
{
    // a.
    isImage_ = n.userInfo.value(QStringLiteral("isImage")).toBool();
    isMusic_ = n.userInfo.value(QStringLiteral("isMusic")).toBool();
    isMail_ = n.userInfo.value(QStringLiteral("isMail")).toBool();
    const bool empty = o_.emptyFileCheck->state() == 1;
    const bool any = isImage_ || isMusic_ || isMail_;
    // The order fixes the indexes used in the restore branch: 0 type, 1 creator, 2 extension, 3
    // size, 4 content, 5 empty files.
    CriteriaControl* saved[6] = {o_.type.check, o_.creator.check, o_.ext.check,
                                 o_.sizeCheck,  o_.contCheck,     o_.emptyFileCheck};
    // The states are saved only when the first library is switched on. Saving again for a second
    // one would record the states set here as if they were the earlier ones.
    if (any && !alreadyDisabled_) {
        // b.
        alreadyDisabled_ = true;
        oldConditions_.clear();
        for (CriteriaControl* c : saved)
            oldConditions_.append(c->isEnabled());
        o_.type.check->setEnabled(!isMail_);
        o_.creator.check->setEnabled(!isMail_);
        o_.ext.check->setEnabled(!isMail_);
        o_.sizeCheck->setEnabled(!empty);
        o_.contCheck->setEnabled(!empty);
        o_.emptyFileCheck->setEnabled(true);
    } else if (!any && oldConditions_.size() == 6) {
        // c. (The saved states stay for a later notification.)
        alreadyDisabled_ = false;
        o_.type.check->setEnabled(oldConditions_[0]);
        o_.creator.check->setEnabled(oldConditions_[1]);
        o_.ext.check->setEnabled(oldConditions_[2]);
        o_.emptyFileCheck->setEnabled(oldConditions_[5]);
        // Size and content follow the empty-file check as it is now, not their saved states, since
        // that check may have changed while a library was searched.
        o_.sizeCheck->setEnabled(!empty);
        o_.contCheck->setEnabled(!empty);
    } else if (!any) {
        alreadyDisabled_ = false;
    }
    // e.
    if (n.userInfo.value(QStringLiteral("type")).toString() == QLatin1String("isMail"))
        setExtensionForMail(isMail_);
    // f.
    enableControls();
}

void QBZTFileView::emptyFileWasTouched(const Notification& n)
{
    enableForSpecialCriteria(emptyFilesControlsDict(n.userInfo.value(kEnable).toBool()));
}

void QBZTFileView::folderOptionWasTouched(const Notification& n)
{
    // Mail disables the type, extension and creator checks, and a folder notification could turn
    // them on again, so it is ignored while Mail is searched.
    if (isMail_)
        return;
    enableForSpecialCriteria(isFolderControlsDict(n.userInfo.value(kEnable).toBool()));
}

void QBZTFileView::itemDisableAllWasTouched(const Notification& n)
{
    // Handled exactly like the folder option, so the notification has to carry the same enable
    // flag.
    folderOptionWasTouched(n);
}

void QBZTFileView::compressedItemWasTouched(const Notification& n)
{
    enableForSpecialCriteria(attributesControlsDict(n.userInfo.value(kEnable).toBool(),
                                                    n.userInfo.value(QStringLiteral("isOrphan")).toBool()));
}

// ---- Collect and restore ---------------------------------------------------------------

QVariantMap QBZTFileView::criteriaValue(QVariantMap* into, bool updateViews)
{
    return collectCriteria(allDicts(), into, updateViews);
}

void QBZTFileView::uncheckedAction(int index)
{
    if (index == SizeRow) {
        // A failed size row takes the content row with it; the content goes
        // first so that its comparison no longer holds the size ticked.
        o_.contCheck->setState(0);
        // With the content check at 0, checksAction() skips the part that would tick the size row
        // again.
        checksAction(o_.contCheck);
    }
    checksAction(rowCheck(index));
}

// Turns bytes into the number shown in a size field. Unit tag 1 divides once, other tags twice,
// and fractions are dropped: with a divider of 1000, 2500000 bytes would show as 2500 or as 2.
QString QBZTFileView::sizeText(quint64 bytes, int unitTag)
{
    const quint64 d = quint64(SizeDivider());
    quint64 shown = bytes / d;
    if (unitTag != 1)
        shown /= d;
    return QString::number(shown);
}

void QBZTFileView::setButtonsValues(const QVariantMap& criteria)
{
    auto cellOf = [](const QVariantMap& sub) {
        // Same wins over unique, and a map with neither flag counts as the value form.
        return sub.value(kIsSame).toBool() ? 0 : sub.value(kIsUnique).toBool() ? 1 : 2;
    };
    // a. Extension (left alone while Mail holds it), type, creator.
    struct ListEntry {
        int row;
        const QString& flag;
        const QString& structKey;
    };
    const ListEntry lists[3] = {{ExtensionRow, kIsExtension, kExtensionStruct},
                                {TypeRow, kIsType, kTypeStruct},
                                {CreatorRow, kIsCreator, kCreatorStruct}};
    for (const ListEntry& e : lists) {
        if (e.row == ExtensionRow && mailIsChecked_)
            continue;
        const ListRow& r = listRow(e.row);
        r.check->setState(criteria.value(e.flag).toBool() ? 1 : 0);
        // Without a stored struct only the tick is restored; matrix, popup and field keep what
        // they show.
        if (!criteria.contains(e.structKey))
            continue;
        const QVariantMap sub = criteria.value(e.structKey).toMap();
        const int cell = cellOf(sub);
        r.mtx->selectTag(cell);
        if (cell == kValueCell) {
            r.field->setText(sub.value(kString).toString());
            r.popup->selectTag(sub.value(kWhichItem).toInt());
            // Called after the field and popup are filled. The type list is 0 and the extension
            // list 1; the creator row has no such list.
            if (e.row != CreatorRow)
                updateKindListWithTag(e.row == TypeRow ? 0 : 1, true);
        }
    }

    // b. Size.
    o_.sizeCheck->setState(criteria.value(kIsSize).toBool() ? 1 : 0);
    if (criteria.contains(kSizeStruct)) {
        const QVariantMap sub = criteria.value(kSizeStruct).toMap();
        o_.sizeDataSameCheck->setState(sub.value(kIsSameData).toBool() ? 1 : 0);
        o_.sizeResSameCheck->setState(sub.value(kIsSameResource).toBool() ? 1 : 0);
        const int cell = cellOf(sub);
        o_.sizeMtx->selectTag(cell);
        // The comparison follows the restored form (a value form before
        // must not keep a later same form from comparing content).
        isSame_ = cell == kSameCell;
        if (cell == kValueCell) {
            o_.contCompData->setEnabled(false);
            o_.contCompRes->setEnabled(false);
            // The fork checks are ticked here whatever was stored, so a later change to the same
            // form starts with both sizes compared.
            o_.sizeDataSameCheck->setState(1);
            o_.sizeResSameCheck->setState(1);
            struct SizeKeys {
                const QString& flag;
                const QString& scale;
                const QString& size;
                const QString& which;
                const QString& between;
            };
            const SizeKeys keys[3] = {{kIsCustomTotal, kSizeTScale, kTotalSize, kWhichTotalItem, kTotalBSize},
                                      {kIsCustomData, kSizeDScale, kDataSize, kWhichDataItem, kDataBSize},
                                      {kIsCustomRes, kSizeRScale, kResSize, kWhichResItem, kResBSize}};
            for (int i = 0; i < 3; ++i) {
                const SizeValueRow& r = sizeRow(i);
                const bool on = sub.value(keys[i].flag).toBool();
                r.check->setState(on ? 1 : 0);
                // A row that is off keeps its old unit, operator, texts and layout.
                if (!on)
                    continue;
                const int unit = sub.value(keys[i].scale).toInt();
                r.unitPopup->selectTag(unit);
                // The unit is read first because both fields are scaled by it.
                r.field1->setText(sizeText(sub.value(keys[i].size).toULongLong(), unit));
                const int op = sub.value(keys[i].which).toInt();
                r.popup->selectTag(op);
                if (op == SizeBetween || op == SizeNotBetween)
                    r.field2->setText(sizeText(sub.value(keys[i].between).toULongLong(), unit));
                // Needs the operator already selected in the popup, since that decides whether the
                // second field is shown.
                layoutSizeRow(i);
            }
        }
    }

    // c. Content.
    o_.contCheck->setState(criteria.value(kIsContent).toBool() ? 1 : 0);
    if (criteria.contains(kContentStruct)) {
        const QVariantMap sub = criteria.value(kContentStruct).toMap();
        o_.contCompData->setState(sub.value(kIsData).toBool() ? 1 : 0);
        o_.contCompRes->setState(sub.value(kIsRes).toBool() ? 1 : 0);
        o_.contSkipData->setState(sub.value(kSkipData).toBool() ? 1 : 0);
        o_.contSkipRes->setState(sub.value(kSkipRes).toBool() ? 1 : 0);
    }

    // d. Empty files.
    o_.emptyFileCheck->setState(criteria.value(kIsEmptyFile).toBool() ? 1 : 0);

    // e.
    enableControls();
    updateAllCheckButtons();
    // Comes after the general pass, which could otherwise enable again what the empty-file search
    // switches off.
    if (o_.emptyFileCheck->state() == 1)
        enableForSpecialCriteria(emptyFilesControlsDict(false));
    setUpdateTerminated(true);
}

} // namespace ferrow
