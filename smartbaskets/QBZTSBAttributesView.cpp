/*
 * Builds a pane of ten criteria rows, each a check box with its own controls, and converts between
 * those controls and a criteria map. The constructor registers the controls under string names and
 * maps them to shared roles per row, so later code finds a control by name and a row by number.
 * User actions change which controls are visible or editable and then refresh the summary, except
 * that the kind row posts a notification whose handler enables or disables rows 3 to 6.
 * criteriaValue writes the rows out; setButtonsValues fills them from a map and replays the same
 * actions, so that visibility and locking agree with the restored values.
 */
#include "QBZTSBAttributesView.h"

#include "criteria/CriteriaPaneSupport.h"
#include "criteria/CriteriaText.h"
#include "foundation/GlobalState.h"
#include "foundation/QBDateUtilities.h"
#include "foundation/QBZTPreferences.h"
#include "platform/NotificationCenter.h"

namespace ferrow {

namespace {
// Reads the bytes as Latin-1, so a literal holding UTF-8 characters beyond ASCII would come out
// garbled. Displayed wording goes through sbText instead.
inline QString S(const char* s) { return QString::fromLatin1(s); }
// Tags 7 and 8 mean a two-date range in the date rows and a number test in the name row. The size
// row uses 4 and 5 for its ranges, so it must not be tested with this.
bool isBetween(int op) { return op == 7 || op == 8; }
// The position in this list is the row number, the check's tag and the suffix of its label key.
// Reordering the entries would tie a box to another row's controls.
const QStringList kChecks{S("nameCheck"), S("dateModCheck"), S("dateCreatCheck"), S("typeCheck"),  S("extCheck"),
                          S("creatorCheck"), S("sizeCheck"),  S("kindCheck"),      S("labelCheck"), S("permissionsCheck")};
} // namespace

// Rows are added in order 0 to 9 because criteriaValue uses the position in rows_ both to find the
// check and to fetch the row's controls. Controls needed by just some operators start hidden,
// which fits the operator tag 1 that the pop-ups start with.
QBZTSBAttributesView::QBZTSBAttributesView(QObject* parent)
    : QBZTSBPane(kSBAttributesPane, sbText(S("Attr.title")), parent)
{
    addSection(sbText(S("Attr.section.0")));
    addSection(sbText(S("Attr.section.1")));
    addSection(sbText(S("Attr.section.2")));
    for (int row = 0; row < kChecks.size(); ++row)
        addCheck(kChecks[row], row, sbText(QStringLiteral("Attr.check.%1").arg(row)));

    // The combo's values; the any-of and no-number words.
    comboValues_ = sbText(S("Attr.separators")).split(u'|');
    anyOf_ = sbText(S("Attr.anyOf"));
    noNumber_ = sbText(S("Attr.noNumber"));
    egString_ = sbText(S("Attr.example"));

    // 0 name.
    addPopUp(S("namePopup"), paneitems::textOperators() + sbItems(S("Attr.nameOp"), {7, 8}), 1, 0);
    addField(S("nameFld"));
    // Tag 1 places the number before the extension and tag 2 after it, as egStringModified shows.
    addPopUp(S("namePopup2"), sbItems(S("Attr.numberAt"), {1, 2}), 1, 0)->setHidden(true);
    addLabel(S("nameStr2"), sbText(S("Attr.separatorWord")))->setHidden(true);
    PlainControl* combo = addField(S("nameSeparatorCombo"));
    // The item tags are mere positions. Later code reads the combo's text, which can be a listed
    // value or characters typed by the user.
    QList<CriteriaControl::Item> comboItems;
    for (int i = 0; i < comboValues_.size(); ++i)
        comboItems.append({i, comboValues_[i]});
    combo->withItems(comboItems, 0);
    combo->setText(comboValues_.value(0));
    combo->setHidden(true);
    addLabel(S("nameFileStr"), QString())->setHidden(true);
    // Maps roles common to the rows, such as popup1 and field1, to this row's control names.
    // controlsDict hands these sets to the code that updates and writes a row.
    addRow({kChecks[0], 0,
            {{S("popup1"), S("namePopup")}, {S("field1"), S("nameFld")}, {S("popup2"), S("namePopup2")},
             {S("stringField1"), S("nameStr2")}, {S("combo1"), S("nameSeparatorCombo")},
             {S("stringField2"), S("nameFileStr")}},
            0});
    // 1, 2 dates.
    for (int row = 1; row <= 2; ++row) {
        const QString p = row == 1 ? S("dateMod") : S("dateCreat");
        addPopUp(p + S("Popup"), paneitems::dateOperators(), 1, row);
        addField(p + S("Fld"));
        addLabel(p + S("DescrFld"), sbText(S("Attr.and")))->setHidden(true);
        // Controls are looked up by string, so this spelling has to stay the same here, in the
        // role map, in popupsAction and in setButtonsValues.
        addField(p + S("BeetweenFld"))->setHidden(true);
        addRow({kChecks[row], row,
                {{S("popup1"), p + S("Popup")}, {S("field1"), p + S("Fld")}, {S("stringField1"), p + S("DescrFld")},
                 {S("field2"), p + S("BeetweenFld")}},
                0});
    }
    // 3-5 type, extension, creator.
    for (int row = 3; row <= 5; ++row) {
        const QString p = row == 3 ? S("type") : row == 4 ? S("ext") : S("creator");
        addPopUp(p + S("Popup"), paneitems::isOperators(), 1, row);
        addField(p + S("Fld"));
        outlets_.add(p + S("Btn"), CriteriaControl::Kind::PushButton, row)->withTitle(sbText(S("Attr.choose")));
        addRow({kChecks[row], row, {{S("popup1"), p + S("Popup")}, {S("field1"), p + S("Fld")}, {S("btn1"), p + S("Btn")}}, 1});
    }
    // 6 size.
    addPopUp(S("sizePopup"), paneitems::sizeOperators(), 1, 6);
    addField(S("sizeFld"));
    addLabel(S("sizeDescrFld"), sbText(S("Attr.and")))->setHidden(true);
    addField(S("sizeBeetweenFld"))->setHidden(true);
    addPopUp(S("sizeScalePopup"), paneitems::sizeUnits(), 1, 6);
    addRow({kChecks[6], 6,
            {{S("popup1"), S("sizePopup")}, {S("field1"), S("sizeFld")}, {S("stringField1"), S("sizeDescrFld")},
             {S("field2"), S("sizeBeetweenFld")}, {S("popup2"), S("sizeScalePopup")}},
            1});
    // 7 kind, 8 label, 9 permissions.
    addPopUp(S("kindPopup1"), paneitems::isOperators(), 1, 7);
    addPopUp(S("kindPopup2"), sbItems(S("Attr.kind"), {1, 2, 3, 4, 5, 6, 7, 8, 9}), 1, 7);
    addRow({kChecks[7], 7, {{S("popup1"), S("kindPopup1")}, {S("popup2"), S("kindPopup2")}}, 2});
    addPopUp(S("labelPopup1"), paneitems::isOperators(), 1, 8);
    const QList<CriteriaControl::Item> labels = paneitems::labels();
    // The initial selection is the first label's own tag, or 0 when there are no labels to offer.
    addPopUp(S("labelPopup2"), labels, labels.isEmpty() ? 0 : labels.first().tag, 8);
    addRow({kChecks[8], 8, {{S("popup1"), S("labelPopup1")}, {S("popup2"), S("labelPopup2")}}, 2});
    addPopUp(S("permissionsPopup"), sbItems(S("Attr.permissions"), {1, 2, 3, 4, 5, 6}), 1, 9);
    addLabel(S("permissionsDescrFld"), sbText(S("Attr.permissionsName")));
    addRow({kChecks[9], 9, {{S("popup1"), S("permissionsPopup")}, {S("stringField1"), S("permissionsDescrFld")}}, 2});

    const QString invalid = sbText(S("Attr.invalid"));
    const QString greater = sbText(S("Attr.mustBeGreater"));
    for (int row = 0; row < 10; ++row) {
        QVariantMap n{{S("invalidString"), invalid}, {S("MustBeGreater"), greater}, {S("ExtraStr"), QString()}};
        switch (row) {
        // The name row uses the shared slots for other wording: MustBeGreater holds the no-number
        // words and ExtraStr the any-of words.
        case 0: n = {{S("invalidString"), invalid}, {S("MustBeGreater"), noNumber_}, {S("ExtraStr"), anyOf_}}; break;
        case 1:
        case 2: n.insert(S("ExtraStr"), sbText(S("Attr.and"))); break;
        case 3: n.insert(S("ExtraStr"), sbText(S("Attr.typeExtra"))); break;
        case 4: n.insert(S("ExtraStr"), sbText(S("Attr.extExtra"))); break;
        case 6:
            n.insert(S("ExtraStr"), sbText(S("Attr.sizeExtra")));
            n.insert(S("invalidNumber"), sbText(S("Attr.invalidNumber")));
            break;
        // popupsAction(9) picks between these two texts: ExtraStr for codes 4 and up, name for the
        // lower ones.
        case 9:
            n.insert(S("ExtraStr"), sbText(S("Attr.permissionsExtra")));
            n.insert(S("name"), sbText(S("Attr.permissionsName")));
            break;
        default: break;
        }
        names_.insert(row, n);
    }
    // One cache object serves both the type and the extension chooser, and shared ownership lets
    // it outlive either of them.
    caches_ = std::make_shared<QBZTKindCaches>();
    updateAllRows();
    startObservingInstall();
}

QBZTSBAttributesView::~QBZTSBAttributesView() = default;

// ---- Separators and the example line ------------------------------------------------------------------

QStringList QBZTSBAttributesView::separatorsFromString(const QString& text) const
{
    // The last three entries are recognised by position, so their order in the localized list
    // matters. With five values, two separators come first, and the last entry yields those two
    // plus a space. The size checks keep a shorter list from being indexed out of range.
    const qsizetype n = comboValues_.size();
    if (n >= 3 && text == comboValues_.last())
        return comboValues_.mid(0, n - 3) << S(" ");
    // The space entry is replaced by a real space character, whatever text the list shows for it.
    if (n >= 3 && text == comboValues_.at(n - 3))
        return {S(" ")};
    // The no-separator entry: the number follows the name directly.
    if (n >= 3 && text == comboValues_.at(n - 2))
        return {};
    // A single character is taken as it is, even a backslash. Empty text gives a list holding one
    // empty string, unlike the no-separator entry, which gives an empty list.
    if (text.size() <= 1)
        return {text};
    QStringList out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A backslash takes the next character with it; a final one stays alone.
        if (text[i] == u'\\' && i + 1 < text.size()) {
            // The pair stays together as one separator, backslash included: the three characters
            // -\. give two entries, - and \. .
            out.append(text.mid(i, 2));
            // Steps over the escaped character, which would otherwise be added a second time.
            ++i;
        } else {
            out.append(QString(text[i]));
        }
    }
    return out;
}

QString QBZTSBAttributesView::egStringModified(int op, int secondTag) const
{
    // Gives an empty line for operators without a number test and for an unknown position tag, so
    // callers can pass the current selections unchecked.
    if (!isBetween(op) || (secondTag != 1 && secondTag != 2))
        return {};
    const QString s = ctl(S("nameSeparatorCombo"))->text();
    const qsizetype n = comboValues_.size();
    // Holds the separator as displayed. Several typed characters such as -_ are put in parentheses
    // after the any-of words, since they are alternatives. Text that starts with a backslash and
    // has no second one, such as \. , is shown as typed.
    QString p;
    if (n >= 3 && s == comboValues_.last())
        p = QStringLiteral(" (%1)").arg(s);
    else if (n >= 3 && s == comboValues_.at(n - 2))
        p = QString();
    else if (n >= 3 && s == comboValues_.at(n - 3))
        p = S(" ");
    else if (s.size() > 1 && !comboValues_.contains(s) && !(s.startsWith(u'\\') && s.count(u'\\') < 2))
        p = QStringLiteral("(%1%2)").arg(anyOf_, s);
    else
        p = s;
    const QString ext = S(".mp3");
    // With the sample word song and the separator -, tag 1 gives song-1.mp3 and tag 2 gives
    // song.mp3-1.
    if (op == 7)
        return secondTag == 1 ? egString_ + p + S("1") + ext : egString_ + ext + p + S("1");
    // Operator 8 puts a space and the no-number words where operator 7 has the digit.
    return secondTag == 1 ? egString_ + p + S(" ") + noNumber_ + ext : egString_ + ext + p + S(" ") + noNumber_;
}

// ---- Actions ---------------------------------------------------------------------------------------------

void QBZTSBAttributesView::popupsAction(int tag)
{
    auto show = [&](const QStringList& names, bool on) {
        for (const QString& n : names)
            ctl(n)->setHidden(!on);
    };
    switch (tag) {
    case 0: {
        // The text field and the number controls exclude each other, so switching the operator
        // swaps one set for the other.
        const bool number = isBetween(ctl(S("namePopup"))->selectedTag());
        show({S("nameFld")}, !number);
        show({S("namePopup2"), S("nameFileStr"), S("nameStr2"), S("nameSeparatorCombo")}, number);
        ctl(S("nameFileStr"))->setText(egStringModified(ctl(S("namePopup"))->selectedTag(),
                                                        ctl(S("namePopup2"))->selectedTag()));
        break;
    }
    case 1:
    case 2: {
        const QString p = tag == 1 ? S("dateMod") : S("dateCreat");
        const int op = ctl(p + S("Popup"))->selectedTag();
        show({p + S("DescrFld"), p + S("BeetweenFld")}, isBetween(op));
        CriteriaControl* field = ctl(p + S("Fld"));
        bool fixed = false;
        // Operators 5 and 6 fill in today's or yesterday's date and lock the field. If the date
        // text fails validation, the field keeps its content and stays open for typing.
        if (op == 5 || op == 6) {
            QBDateUtilities& dates = QBDateUtilities::sharedControl();
            QString text = op == 5 ? dates.localeTodayString() : dates.localeYesterdayString();
            if (dates.isValidStringDate(&text, QBDateStyleShort)) {
                field->setText(text);
                fixed = true;
            }
        }
        // Choosing another operator must not open the field of a row that is unchecked or
        // disabled, so both states are tested before it becomes editable.
        const bool rowOn = ctl(kChecks[tag])->state() == 1 && ctl(kChecks[tag])->isEnabled();
        field->setEditable(!fixed && rowOn);
        break;
    }
    case 6: {
        const int op = ctl(S("sizePopup"))->selectedTag();
        show({S("sizeBeetweenFld"), S("sizeDescrFld")}, op == 4 || op == 5);
        break;
    }
    case 9: {
        const int code = ctl(S("permissionsPopup"))->selectedTag();
        ctl(S("permissionsDescrFld"))
            ->setText(names_.value(9).value(code >= 4 ? S("ExtraStr") : S("name")).toString());
        break;
    }
    default:
        break;
    }
    // Runs for unlisted tags too, so a pop-up without a case of its own still reports the change.
    emit controlsChanged();
    updateCriteriaSummary();
}

void QBZTSBAttributesView::comboTextDidChange()
{
    // The visible controls depend on the operator and not on the separator, so refreshing the
    // example line is enough here.
    ctl(S("nameFileStr"))->setText(egStringModified(ctl(S("namePopup"))->selectedTag(),
                                                    ctl(S("namePopup2"))->selectedTag()));
    updateCriteriaSummary();
}

void QBZTSBAttributesView::basicsAction(int tag)
{
    if (tag == 7)
        postKindCheckNotification();
    else
        updateCriteriaSummary();
}

void QBZTSBAttributesView::checksAction(CriteriaControl* check)
{
    // A null check gives row -1, which skips the row update and just refreshes the summary.
    const int row = check ? rowOfCheckTag(check->tag()) : -1;
    if (row >= 0)
        updateCriteriaControl(check, controlsDict(row));
    // Has to follow the general row update, so that popupsAction has the last word on whether the
    // date field is editable.
    if (row == 1 || row == 2)
        popupsAction(row);   // a today or yesterday date stays locked
    if (row == 7)
        postKindCheckNotification();
    else
        updateCriteriaSummary();
}

bool QBZTSBAttributesView::kindIsFolder() const
{
    // The pop-ups keep their selection while the row is off, so the check state is tested as well.
    // Operator tag 1 with kind tag 3 means the kind is a folder; the opposite operator does not
    // count.
    CriteriaControl* check = ctl(kChecks[7]);
    return check->state() == 1 && ctl(S("kindPopup1"))->selectedTag() == 1 && ctl(S("kindPopup2"))->selectedTag() == 3;
}

void QBZTSBAttributesView::postKindCheckNotification()
{
    // The value is inverted: selecting folders sends enable as false.
    const QVariantMap info{{S("enable"), !kindIsFolder()}};
    if (windowIdString().isEmpty())
        folderOptionWasTouched({sbnote::kFolderOptionWasTouched, {}, info});   // no panel: this pane alone
    else
        postToWindow(sbnote::kFolderOptionWasTouched, info);
}

void QBZTSBAttributesView::folderOptionWasTouched(const Notification& n)
{
    // Type, extension, creator and size are switched together.
    EnableCommand cmd;
    for (int row : {3, 4, 5, 6})
        cmd.controlsArray.append(ctl(kChecks[row]));
    cmd.controlsTag = kSBAttributesPane;
    cmd.enable = n.userInfo.value(S("enable")).toBool();
    // The flag is raised just while the control dictionaries are collected and must be lowered
    // again before other code asks for them.
    setIsForDescrString(true);
    cmd.allDictionaryControls = allDicts();
    setIsForDescrString(false);
    enableForSpecialCriteria(cmd);
}

// ---- Choosers ----------------------------------------------------------------------------------------------

QBZTKindChooser* QBZTSBAttributesView::chooser(int tag)
{
    if (tag != 3 && tag != 4)
        return nullptr;
    // Tags 3 and 4 become slots 0 and 1. A chooser is created on first use and replaced if its
    // row's field is no longer the one it was made for.
    const int i = tag - 3;
    CriteriaControl* field = ctl(tag == 3 ? S("typeFld") : S("extFld"));
    if (!choosers_[i] || choosers_[i]->field() != field) {
        choosers_[i] = std::make_unique<QBZTKindChooser>(tag == 3 ? QBZTKindChooser::TypeRow : QBZTKindChooser::ExtensionRow,
                                                         field, caches_);
        // Passing this as the context ends the connection when the pane is destroyed, so the
        // captured pointer is not used afterwards.
        connect(choosers_[i].get(), &QBZTKindChooser::fieldChanged, this, [this] { updateCriteriaSummary(); });
    }
    return choosers_[i].get();
}

void QBZTSBAttributesView::creatorFileChosen(const QString& path)
{
    const QBZTKindChooser::FileCodes codes = QBZTKindChooser::codesOfFile(path);
    // A file without a creator code leaves the field and the summary as they were.
    if (codes.creator.isEmpty())
        return;
    ctl(S("creatorFld"))->setText(codes.creator);
    updateCriteriaSummary();
}

void QBZTSBAttributesView::chooseSavedSet(int tag, const QString& name)
{
    QBZTKindChooser* c = chooser(tag);
    QBZTPreferences* prefs = GetGlobalPrefs();
    if (!c || !prefs)
        return;
    const QVariantMap sets = prefs->dictionaryForKey(c->preferenceKey());
    // Testing for the name first separates a missing set, which changes nothing, from a stored
    // empty set, which clears the field.
    if (!sets.contains(name))
        return;
    c->field()->setText(sets.value(name).toString());
    updateCriteriaSummary();
}

void QBZTSBAttributesView::windowWillClose()
{
    // chooser() tests for an empty slot, so a later request simply builds a new one.
    choosers_[0].reset();
    choosers_[1].reset();
}

// ---- Writing and restoring -------------------------------------------------------------------------------

void QBZTSBAttributesView::criteriaValue(QVariantMap* criteria)
{
    // writeRow may return no record, and such a row is passed over here.
    for (int r = 0; r < rows_.size(); ++r) {
        std::optional<QVariantMap> sub = writeRow(ctl(rows_[r].check), controlsDict(r), criteria);
        if (r == 0 && sub && isBetween(sub->value(S("whichItem")).toInt())) {
            // Stored as a list of values, the form a saved record reads back.
            QVariantList separators;
            for (const QString& sep : separatorsFromString(sub->value(S("separator")).toString()))
                separators.append(sep);
            sub->insert(S("arraySeparators"), separators);
            // The record is a copy, so the added separator list reaches the criteria just by
            // storing the record again.
            criteria->insert(S("nameStruct"), *sub);
        }
    }
}

void QBZTSBAttributesView::setButtonsValues(const QVariantMap& c)
{
    // Sets the box even when the row's record is absent, but returns true just when both flag and
    // record exist. Otherwise the row's controls keep their present values.
    auto check = [&](int row) {
        const bool on = flag(c, criterionFlagKey(row));
        ctl(kChecks[row])->setState(on ? 1 : 0);
        return on && c.contains(criterionStructKey(row));
    };
    auto sub = [&](int row) { return c.value(criterionStructKey(row)).toMap(); };
    // 1. Name.
    if (check(0)) {
        const QVariantMap s = sub(0);
        selectTag(S("namePopup"), s.value(S("whichItem")));
        if (isBetween(s.value(S("whichItem")).toInt())) {
            selectTag(S("namePopup2"), s.value(S("whichItem2")));
            setText(S("nameSeparatorCombo"), s.value(S("separator")));
        } else {
            setText(S("nameFld"), s.value(S("string")));
        }
    }
    // Runs after the values are in place: checksAction updates the row for its check state, then
    // popupsAction shows the controls that suit the restored operator.
    checksAction(ctl(kChecks[0]));
    popupsAction(0);
    // 2. Dates.
    for (int row = 1; row <= 2; ++row) {
        const QString p = row == 1 ? S("dateMod") : S("dateCreat");
        if (check(row)) {
            const QVariantMap s = sub(row);
            // For operators 5 and 6 the stored date is temporary: the checksAction call below
            // replaces it with the current today or yesterday if that date validates.
            setText(p + S("Fld"), s.value(S("date")));
            selectTag(p + S("Popup"), s.value(S("whichItem")));
            if (isBetween(s.value(S("whichItem")).toInt()))
                setText(p + S("BeetweenFld"), s.value(S("betweenDate")));
        }
        checksAction(ctl(kChecks[row]));
    }
    // 3. Type, extension, creator.
    for (int row = 3; row <= 5; ++row) {
        const QString p = row == 3 ? S("type") : row == 4 ? S("ext") : S("creator");
        if (check(row)) {
            setText(p + S("Fld"), sub(row).value(S("string")));
            selectTag(p + S("Popup"), sub(row).value(S("whichItem")));
        }
        checksAction(ctl(kChecks[row]));
    }
    // 4. Size: bytes back to the unit, in whole numbers.
    if (check(6)) {
        const QVariantMap s = sub(6);
        const int scale = s.value(S("sizeScale")).toInt();
        // Raised to at least 1 so that the divisions below cannot divide by zero.
        const quint64 divider = quint64(qMax(1, SizeDivider()));
        auto shown = [&](const QVariant& bytes) {
            // Scale 1 divides once and the other scales twice. With a divider of 1024, 3145728
            // bytes show as 3072 at scale 1 and as 3 otherwise. Fractions are dropped, so 1500
            // bytes show as 1.
            quint64 v = bytes.toULongLong() / divider;
            if (scale != 1)
                v /= divider;
            return QString::number(v);
        };
        selectTag(S("sizeScalePopup"), scale);
        setText(S("sizeFld"), shown(s.value(S("size"))));
        selectTag(S("sizePopup"), s.value(S("whichItem")));
        const int op = s.value(S("whichItem")).toInt();
        // The second size is stored under beetweenSize, while the date rows use betweenDate; each
        // key must be read exactly as written.
        if (op == 4 || op == 5)
            setText(S("sizeBeetweenFld"), shown(s.value(S("beetweenSize"))));
    }
    checksAction(ctl(kChecks[6]));
    popupsAction(6);
    // 5. Kind and label.
    for (int row = 7; row <= 8; ++row) {
        const QString p = row == 7 ? S("kind") : S("label");
        if (check(row)) {
            selectTag(p + S("Popup1"), sub(row).value(S("whichItem")));
            selectTag(p + S("Popup2"), sub(row).value(S("whichItem2")));
        }
        // For row 7 this posts the folder notification. It comes after rows 3 to 6 are restored,
        // so their own checksAction calls cannot undo the enabling or disabling it causes.
        checksAction(ctl(kChecks[row]));
    }
    // 6. Permissions.
    if (check(9))
        selectTag(S("permissionsPopup"), sub(9).value(S("whichItem")));
    checksAction(ctl(kChecks[9]));
    // Sets the description text to match the restored permission code, and also runs when the row
    // is off.
    popupsAction(9);
    updateCriteriaSummary();
}

void RegisterSBAttributesPane()
{
    // The pane is created without a parent and laid out for the given width before its pointer is
    // returned.
    RegisterSBPaneLoader(kSBAttributesPane, [](double width, QBZTSBCriteriaViewCntrl* controller) {
        auto* pane = new QBZTSBAttributesView;
        pane->initializeViewsWithWidth(width, controller);
        return pane;
    });
}

} // namespace ferrow
