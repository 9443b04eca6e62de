/*
 * Runs a search pane with three criteria: the name, the modification date and the creation date.
 * awakeFromNib() must come first: it secures the controls, collects titles, row views and controls
 * into one pane dictionary, and starts listening for a window. After that the actions adjust
 * fields and enabling, then ask for a new summary. setButtonsValues() writes a stored criteria map
 * into the controls and criteriaValue() reads it back through the base class. Rows are indexed 0
 * to 2 in all the tables, while their controls dictionaries are numbered 1 to 3.
 */
#include "QBZTCommonView.h"

#include "engine/CriteriaKeys.h"
#include "foundation/DateMacro.h"
#include "foundation/QBDateUtilities.h"

namespace ferrow {

using namespace criteria;
using Kind = CriteriaControl::Kind;

namespace {
// Heights added by estimatedHeight() for a row whose box is open; a closed row adds nothing beyond
// its line.
constexpr int kNameBoxHeight = 112;
constexpr int kDateBoxHeight = 64;
} // namespace

QBZTCommonView::QBZTCommonView()
{
    setPaneTag(0);
    setName(StringTable::localized(QStringLiteral("Common_Attributes"), QStringLiteral("SearchWindow")));
}

QBZTCommonView::~QBZTCommonView() = default;

QList<CriteriaControl::Item> QBZTCommonView::matrixCells(int index)
{
    // The numbers 0, 1 and 2 stand for the same, unique and value cells, the same values cellFor()
    // answers and the base class compares with selectedTag().
    return paneItems(QStringLiteral("Common.cells.%1").arg(index), {0, 1, 2});
}

QString QBZTCommonView::criterionTitle(int index)
{
    return paneText(QStringLiteral("Common.%1.name").arg(index));
}

void QBZTCommonView::makePlainOutlets()
{
    // Tag 0 marks the controls of the name row; checksAction() and updateCheckBtnName() use the
    // tag as an index into allControlsDicts.
    o_.nameTriangle = plain(Kind::Disclosure, 0);
    o_.nameCheck = plainCheck(0, criterionTitle(0));
    o_.nameBox = plain(Kind::Box, 0);
    o_.nameRadioMtx = plainMatrix(0, matrixCells(0), 0);
    o_.namePopup = plainPopUp(0, paneitems::textOperators(), TextContains);
    o_.nameField = plainField();
    o_.excludeExtensionCheck = plainCheck(0, paneText(QStringLiteral("Common.excludeExtension")));
    o_.excludeExpressionCheck = plainCheck(0, paneText(QStringLiteral("Common.excludeExpression")));
    o_.nameSeparatorFld = plainField();
    o_.nameDifferenceFld = plainField();
    for (int index : {1, 2}) {
        // The loop index becomes the tag of the triangle, check, box, matrix and popup, so
        // popupsAction() can find the right date row from the popup alone.
        Outlets::Date& d = index == 1 ? o_.dateMod : o_.dateCreat;
        d.triangle = plain(Kind::Disclosure, index);
        d.check = plainCheck(index, criterionTitle(index));
        d.box = plain(Kind::Box, index);
        d.mtx = plainMatrix(index, matrixCells(index), 0);
        d.popup = plainPopUp(index, paneitems::dateOperators(), DateIs);
        d.field1 = plainField();
        d.field2 = plainField();
        d.andLabel = plainLabel(paneText(QStringLiteral("Common.and")));
    }
}

// ---- Loading ---------------------------------------------------------------------------

void QBZTCommonView::awakeFromNib()
{
    // Controls set by a builder are kept. The steps below dereference the matrices and popups, so
    // the outlets must be filled by now.
    if (!hasOutlets())
        makePlainOutlets();
    // These three calls depend on their order: the names need the matrices, and buildAllDicts()
    // takes over the names and views the first two have filled.
    initializeNamesDicts();
    initializeDictViews();
    allDicts_ = buildAllDicts();
    // The second date and the word between show only for a range.
    for (int index : {1, 2}) {
        const Outlets::Date& d = date(index);
        const bool range = d.popup->selectedTag() == DateBetween || d.popup->selectedTag() == DateNotBetween;
        d.field2->setHidden(!range);
        d.andLabel->setHidden(!range);
    }
    enableControls();
    // Comes last because the handlers registered on the announcement work from allDicts_, which
    // must already be filled.
    startObservingInstall();
}

void QBZTCommonView::initializeNamesDicts()
{
    dictNamesViews_ = namesFromStringTable(QStringLiteral("Common"), 3);
    const CriteriaControl* matrices[3] = {o_.nameRadioMtx, o_.dateMod.mtx, o_.dateCreat.mtx};
    // Adds the cell titles to each criterion's names, read from the live matrices so that the
    // names match what the controls show.
    for (int i = 0; i < 3; ++i) {
        const QList<CriteriaControl::Item> cells = matrices[i]->items();
        QVariantMap& entry = dictNamesViews_[i];
        const char* keys[3] = {"sameName", "uniqueName", "itemName"};
        // A matrix with fewer than three cells fills only the keys it has titles for.
        for (int c = 0; c < 3 && c < cells.size(); ++c)
            entry.insert(QString::fromLatin1(keys[c]), cells[c].title);
    }
}

void QBZTCommonView::initializeDictViews()
{
    dictViews_.clear();
    // The keys 0 to 2 must follow the order of allControlsDicts, because the base class looks up
    // views and controls with the same index.
    dictViews_.insert(0, {o_.nameTriangle, o_.nameCheck, o_.nameBox});
    dictViews_.insert(1, {o_.dateMod.triangle, o_.dateMod.check, o_.dateMod.box});
    dictViews_.insert(2, {o_.dateCreat.triangle, o_.dateCreat.check, o_.dateCreat.box});
}

PaneDict QBZTCommonView::buildAllDicts() const
{
    PaneDict pane;
    // Position in this list is the row index, one less than the dictionary's own number: the name
    // is at 0 with number 1, the creation date at 2 with number 3.
    pane.allControlsDicts = {nameControlsDict(), modifiedControlsDict(), createdControlsDict()};
    pane.allMainDictsViews = dictViews_;
    pane.allNamesDicts = dictNamesViews_;
    pane.name = name();
    pane.senderViewTag = 0;
    return pane;
}

// Closes the three boxes before measuring, so estimatedHeight() counts just the title, three lines
// and 8 more. The top left corner stays where it was.
void QBZTCommonView::initializeViewsWithWidth(int width)
{
    for (const MainViews& row : dictViews_)
        row.box->setHidden(true);
    setFrame(QRect(frame().topLeft(), QSize(width, estimatedHeight())));
    relayout();
}

int QBZTCommonView::estimatedHeight() const
{
    // Each open box adds to this base. With the name and one date open the result is the base plus
    // 112 + 64, so 176 more.
    int h = kTitleHeight + 3 * kLineHeight + 8;
    if (!o_.nameBox->isHidden())
        h += kNameBoxHeight;
    if (!o_.dateMod.box->isHidden())
        h += kDateBoxHeight;
    if (!o_.dateCreat.box->isHidden())
        h += kDateBoxHeight;
    return h;
}

// ---- Controls dictionaries -------------------------------------------------------------

ControlsDict QBZTCommonView::nameControlsDict() const
{
    // Number 1 selects the name case in the base class, which lets check2 decide whether field2
    // and field3 can be edited. The keys are therefore roles: exchanging two of them changes which
    // control is switched.
    ControlsDict c(1);
    c.set(QStringLiteral("matrix"), o_.nameRadioMtx)
        .set(QStringLiteral("field1"), o_.nameField)
        .set(QStringLiteral("field2"), o_.nameSeparatorFld)
        .set(QStringLiteral("field3"), o_.nameDifferenceFld)
        .set(QStringLiteral("popup1"), o_.namePopup)
        .set(QStringLiteral("check1"), o_.excludeExtensionCheck)
        .set(QStringLiteral("check2"), o_.excludeExpressionCheck);
    return c;
}

ControlsDict QBZTCommonView::modifiedControlsDict() const
{
    // Number 2 makes field2 editable only in the value cell, and keeps the summary from breaking
    // the sentence at commas and colons.
    ControlsDict c(2);
    c.set(QStringLiteral("matrix"), o_.dateMod.mtx)
        .set(QStringLiteral("field1"), o_.dateMod.field1)
        .set(QStringLiteral("field2"), o_.dateMod.field2)
        .set(QStringLiteral("popup1"), o_.dateMod.popup)
        .set(QStringLiteral("stringField1"), o_.dateMod.andLabel);
    return c;
}

ControlsDict QBZTCommonView::createdControlsDict() const
{
    // Number 3 is handled like number 2 when enabling, but keeps its own flag and struct keys when
    // criteria are collected.
    ControlsDict c(3);
    c.set(QStringLiteral("matrix"), o_.dateCreat.mtx)
        .set(QStringLiteral("field1"), o_.dateCreat.field1)
        .set(QStringLiteral("field2"), o_.dateCreat.field2)
        .set(QStringLiteral("popup1"), o_.dateCreat.popup)
        .set(QStringLiteral("stringField1"), o_.dateCreat.andLabel);
    return c;
}

EnableCommand QBZTCommonView::disableControlsDict(bool enable)
{
    EnableCommand command;
    // Checks placed in controlsArray follow the enable value directly: false disables all three,
    // and their forms are then updated to match.
    command.controlsArray = {o_.nameCheck, o_.dateMod.check, o_.dateCreat.check};
    command.controlsTag = 0;
    command.enable = enable;
    command.allDictionaryControls = allDicts_;
    return command;
}

EnableCommand QBZTCommonView::alternateEnabledCntrls(bool enable)
{
    EnableCommand command;
    // Checks placed here are only ever switched on, and only when enable is false. With enable
    // true they stay as they are, and just the forms are updated again.
    command.alternateControlsArray = {o_.nameCheck, o_.dateMod.check, o_.dateCreat.check};
    command.controlsTag = 0;
    command.enable = enable;
    command.allDictionaryControls = allDicts_;
    return command;
}

// ---- Actions ---------------------------------------------------------------------------

void QBZTCommonView::checksAction(CriteriaControl* check)
{
    // A null check or a foreign tag skips the enabling, but the summary is still refreshed.
    const int tag = check ? check->tag() : -1;
    if (tag >= 0 && tag <= 2)
        updateCriteriaControl(check, allDicts_.allControlsDicts[tag]);
    refreshSummary();
}

void QBZTCommonView::radiosAction(CriteriaControl* matrix)
{
    QBZTCriteriaSuperview::radiosAction(matrix);
}

void QBZTCommonView::popupsAction(CriteriaControl* popup)
{
    // The name popup has tag 0 and needs no showing or hiding, so it goes straight to the summary.
    const int tag = popup ? popup->tag() : 0;
    if (tag == 1 || tag == 2) {
        const Outlets::Date& d = date(tag);
        // The operator is read from the row's own popup; the argument serves only to pick the row.
        const int op = d.popup->selectedTag();
        // 1. The range operators show the second date and the word between.
        if (op == DateBetween || op == DateNotBetween) {
            d.andLabel->setHidden(false);
            d.field2->setHidden(false);
            // Today or yesterday may have disabled this field earlier, so each branch must set it
            // again.
            d.field1->setEnabled(true);
        } else {
            // 2. Today and yesterday show the day they mean, fixed.
            d.andLabel->setHidden(true);
            d.field2->setHidden(true);
            if (op == DateToday || op == DateYesterday) {
                QBDateUtilities& dates = QBDateUtilities::sharedControl();
                QString day = op == DateToday ? dates.localeTodayString() : dates.localeYesterdayString();
                // The day is locked in only when it passes as a short date. If it does not, the
                // field keeps its text and stays open for typing.
                if (dates.isValidStringDate(&day, QBDateStyleShort)) {
                    d.field1->setText(day);
                    // Uses the enabled state, not the editable one. updateCriteriaControl()
                    // changes only editability on text fields, so this lock survives a later
                    // enableControls().
                    d.field1->setEnabled(false);
                } else {
                    d.field1->setEnabled(true);
                }
            } else {
                d.field1->setEnabled(true);
            }
        }
    }
    refreshSummary();
}

void QBZTCommonView::basicAction(CriteriaControl* sender)
{
    // Applies the same rule as case 1 of the base enableControls() at once, without running the
    // whole enabling pass. Other senders only refresh the summary.
    if (sender == o_.excludeExpressionCheck) {
        const bool on = o_.excludeExpressionCheck->state() == 1;
        o_.nameDifferenceFld->setEditable(on);
        o_.nameSeparatorFld->setEditable(on);
    }
    refreshSummary();
}

void QBZTCommonView::controlTextDidChange()
{
    refreshSummary();
}

void QBZTCommonView::trianglesAction(CriteriaControl* triangle)
{
    // After the toggle the title is rebuilt: an open row shows its plain name, a closed one the
    // sentence that describes its settings.
    showHideBox(triangle, dictViews_);
    updateCheckBtnName(triangle);
}

void QBZTCommonView::updateCheckBtnName(CriteriaControl* triangle)
{
    const int tag = triangle ? triangle->tag() : -1;
    // The tag indexes allControlsDicts below, so a null triangle or a tag outside 0 to 2 has to
    // stop here.
    if (tag < 0 || tag > 2)
        return;
    QBZTCriteriaSuperview::updateCheckBtnName(triangle, dictNamesViews_, dictViews_, allDicts_.allControlsDicts[tag]);
}

void QBZTCommonView::enableControls()
{
    // Each call first switches the whole row by its check, then refines it by the selected cell.
    // The dictionaries are built afresh from the outlets, so this does not depend on allDicts_.
    updateCriteriaControl(o_.nameCheck, nameControlsDict());
    updateCriteriaControl(o_.dateMod.check, modifiedControlsDict());
    updateCriteriaControl(o_.dateCreat.check, createdControlsDict());
}

void QBZTCommonView::uncheckedAction(int index)
{
    // collectCriteria() calls this after clearing a check whose form gave no usable value; the row
    // is then greyed out along the same path as a click.
    checksAction(dictViews_.value(index).check);
}

// ---- Collect and restore ---------------------------------------------------------------

QVariantMap QBZTCommonView::criteriaValue(QVariantMap* into, bool updateViews)
{
    return collectCriteria(allDicts_, into, updateViews);
}

namespace {
int cellFor(const QVariantMap& sub)
{
    // Same is tested first, so it wins if both flags are set. A map with neither flag gives 2, the
    // value cell.
    if (sub.value(kIsSame).toBool())
        return 0;
    if (sub.value(kIsUnique).toBool())
        return 1;
    return 2;
}

// A stored date: its text, or a number of days before today by the
// struct's operation.
QString dateText(const QVariant& value, const QVariantMap& sub)
{
    const int type = value.typeId();
    // Only real numeric types count as day offsets. A stored string "7" is returned as text, while
    // the number 7 goes to performMacro() with the struct's operation.
    const bool isNumber = type == QMetaType::Int || type == QMetaType::LongLong || type == QMetaType::UInt
        || type == QMetaType::ULongLong || type == QMetaType::Double;
    if (!isNumber)
        return value.toString();
    // An operation that yields no date leaves the field empty.
    return DateMacro::performMacro(sub.value(kOperation).toString(), value.toLongLong()).value_or(QString());
}
} // namespace

void QBZTCommonView::restoreDate(int index, const QVariantMap& criteria)
{
    const Outlets::Date& d = date(index);
    const QString flag = index == 1 ? kIsModified : kIsCreated;
    const QString structKey = index == 1 ? kModifiedStruct : kCreatedStruct;
    const bool on = criteria.value(flag).toBool();
    d.check->setState(on ? 1 : 0);
    // A row that is off, or on without a struct, gets only its check set; its matrix, popup and
    // fields keep their earlier values.
    if (!on || !criteria.contains(structKey))
        return;
    const QVariantMap sub = criteria.value(structKey).toMap();
    const int cell = cellFor(sub);
    d.mtx->selectTag(cell);
    // Same and unique need no date, so the fields and the operator are left alone for cells 0 and
    // 1.
    if (cell == 2) {
        d.field1->setText(dateText(sub.value(kDate), sub));
        const int op = sub.value(kWhichItem).toInt();
        d.popup->selectTag(op);
        if (op == DateBetween || op == DateNotBetween)
            d.field2->setText(dateText(sub.value(kBetweenDate), sub));
    }
    // Must follow selectTag(), since it reads the operator to show or hide the second date. For
    // today and yesterday it also replaces the restored text with the current day, so an old
    // stored date is not shown.
    popupsAction(d.popup);
}

void QBZTCommonView::setButtonsValues(const QVariantMap& criteria)
{
    // 1. The name.
    const bool name = criteria.value(kIsName).toBool();
    o_.nameCheck->setState(name ? 1 : 0);
    if (name && criteria.contains(kNameStruct)) {
        const QVariantMap sub = criteria.value(kNameStruct).toMap();
        o_.excludeExtensionCheck->setState(sub.value(kExtensionIsExcluded).toBool() ? 1 : 0);
        o_.excludeExpressionCheck->setState(sub.value(kIsExcludeExpression).toBool() ? 1 : 0);
        // Separators and differences are restored only with their check ticked; otherwise the
        // fields keep their earlier text.
        if (o_.excludeExpressionCheck->state() == 1) {
            o_.nameSeparatorFld->setText(sub.value(kSeparators).toString());
            o_.nameDifferenceFld->setText(sub.value(kDifferences).toString());
        }
        const int cell = cellFor(sub);
        o_.nameRadioMtx->selectTag(cell);
        // Text and operator belong to the value cell and are untouched for the other two.
        if (cell == 2) {
            o_.nameField->setText(sub.value(kString).toString());
            o_.namePopup->selectTag(sub.value(kWhichItem).toInt());
        }
    }
    // 2. The dates.
    restoreDate(1, criteria);
    restoreDate(2, criteria);
    // 3.
    enableControls();
    // Runs after all values are restored, because the title of a closed row is a sentence made
    // from its controls.
    updateAllCheckButtons();
    // Set last, when the controls, their enabling and the titles agree with the criteria.
    setUpdateTerminated(true);
}

} // namespace ferrow
