/*
 * Builds a pane of eight criterion rows and moves their state in two directions: criteriaValue
 * writes the controls into a criteria map, and setButtonsValues fills the controls from one.
 * Controls are found by name, and number fields also by a tag from 1 to 19, so the constructor
 * must create them before another method looks them up. User changes arrive through popupsAction,
 * stepperAction and controlTextDidChange, which adjust dependent controls and then refresh the
 * summary. Restoring reuses popupsAction, so the visibility of range fields is decided in one
 * place. Shared controls (tolerance, pixel operator) are registered under common keys in both rows
 * that use them.
 */
#include "QBZTSBPhotoView.h"

#include "criteria/CoordinateFields.h"
#include "criteria/CriteriaPaneSupport.h"
#include "criteria/CriteriaText.h"
#include "foundation/QBDateUtilities.h"
#include "platform/NotificationCenter.h"

namespace ferrow {

namespace {
inline QString S(const char* s) { return QString::fromLatin1(s); }
// Operators 7 and 8 take a second value. The second fields are shown, and their saved values
// restored, only for these two.
bool isBetween(int op) { return op == 7 || op == 8; }
// The position in this list is the row number and also the tag given to the check box. Adding 35
// gives the criterion number, so row 6 is criterion 41. Reordering entries would break the literal
// row numbers used throughout the pane.
const QStringList kChecks{S("dateTakenCheck"),       S("locationLatCheck"),     S("locationLonCheck"),
                          S("pixelSizeWidthCheck"),  S("pixelSizeHeightCheck"), S("orientationCheck"),
                          S("cameraMakeCheck"),      S("cameraModelCheck")};
} // namespace

// Tags run in blocks: 1 to 3 tolerance, 4 to 6 and 7 to 9 first and second latitude, 10 to 12 and
// 13 to 15 first and second longitude, 16 and 17 width, 18 and 19 height. Other methods compute
// tags from these block starts.
QString QBZTSBPhotoView::numberFieldName(int tag)
{
    // The empty entry at index 0 lets a tag serve directly as the index, and makes tag 0 mean "not
    // a number field".
    static const QStringList names{
        {},
        S("locationToleranceDegressFld"), S("locationToleranceMinutesFld"), S("locationToleranceSecsFld"),
        S("locationLatDegressFld1"),      S("locationLatMinutesFld1"),      S("locationLatSecsFld1"),
        S("locationLatDegressFld2"),      S("locationLatMinutesFld2"),      S("locationLatSecsFld2"),
        S("locationLonDegressFld1"),      S("locationLonMinutesFld1"),      S("locationLonSecsFld1"),
        S("locationLonDegressFld2"),      S("locationLonMinutesFld2"),      S("locationLonSecsFld2"),
        S("pixelSizeWidthFld1"),          S("pixelSizeWidthFld2"),          S("pixelSizeHeightFld1"),
        S("pixelSizeHeightFld2")};
    // A negative tag, 0, or a tag of 20 and above gives an empty name, which controlTextDidChange
    // relies on.
    return tag > 0 && tag < names.size() ? names[tag] : QString();
}

QBZTSBPhotoView::QBZTSBPhotoView(QObject* parent) : QBZTSBPane(kSBPhotoPane, sbText(S("Photo.title")), parent)
{
    addSection(sbText(S("Photo.section.0")));
    addSection(sbText(S("Photo.section.1")));
    addSection(sbText(S("Photo.section.2")));
    for (int row = 0; row < kChecks.size(); ++row)
        addCheck(kChecks[row], row, sbText(QStringLiteral("Photo.check.%1").arg(row)));
    // The number fields are created in one go, before the rows below refer to them by tag. The
    // upper bound must follow the length of the list in numberFieldName.
    for (int tag = 1; tag <= 19; ++tag)
        addField(numberFieldName(tag), {}, tag);
    // Latitude, longitude and pixel size offer the same five operators. Tags 7 and 8 are the two
    // that isBetween recognises.
    const QList<CriteriaControl::Item> rangeOps = sbItems(S("Op.number"), {1, 2, 3, 7, 8});
    const QString andWord = sbText(S("Photo.and"));

    // Date taken.
    addPopUp(S("dateTakenPopup"), paneitems::dateOperators(), 1, 0);
    addField(S("dateTakenFld1"));
    // The joining word and the second field start hidden; popupsAction(0) shows them once a range
    // operator is chosen.
    addLabel(S("dateTakenAnd"), andWord)->setHidden(true);
    addField(S("dateTakenFld2"))->setHidden(true);
    // The roles map generic keys such as "field1" to this pane's control names. The sentence code
    // asks only for the keys, so it can treat rows of different panes alike.
    addRow({kChecks[0], 35,
            {{S("popup1"), S("dateTakenPopup")}, {S("field1"), S("dateTakenFld1")},
             {S("stringField1"), S("dateTakenAnd")}, {S("field2"), S("dateTakenFld2")}},
            0});

    // Tolerance (shared).
    addLabel(S("locationToleranceTxt"), sbText(S("Photo.tolerance")));
    addOther(S("locationDegressStep"), 1);
    addOther(S("locationMinutesStep"), 2);
    addOther(S("locationSecsStep"), 3);
    // Zero in the three fields means no tolerance: the sentence for an angle then leaves the
    // tolerance out.
    ctl(numberFieldName(1))->setText(S("0"));
    ctl(numberFieldName(2))->setText(S("0"));
    ctl(numberFieldName(3))->setText(S("0.0"));
    // These roles use common keys because the coordinate rows already have their own "field1" to
    // "field3" for the angle. Under plain keys the tolerance and the angle would collide.
    const QList<QPair<QString, QString>> tolerance{
        {commonKey(S("stringField1")), S("locationToleranceTxt")},
        {commonKey(S("field1")), numberFieldName(1)}, {commonKey(S("field2")), numberFieldName(2)},
        {commonKey(S("field3")), numberFieldName(3)}, {commonKey(S("step1")), S("locationDegressStep")},
        {commonKey(S("step2")), S("locationMinutesStep")}, {commonKey(S("step3")), S("locationSecsStep")}};

    // Latitude and longitude.
    for (int axis = 0; axis < 2; ++axis) {
        const QString p = axis == 0 ? S("locationLat") : S("locationLon");
        // First tag of the axis: latitude owns 4 to 9 and longitude 10 to 15. Within a block,
        // offsets 0 to 2 are the first angle and 3 to 5 the second.
        const int first = axis == 0 ? 4 : 10;
        addPopUp(p + S("Popup1"), rangeOps, 1, 1 + axis);
        addPopUp(p + S("CardPopup"),
                 axis == 0 ? QList<CriteriaControl::Item>{{1, S("N")}, {2, S("S")}}
                           : QList<CriteriaControl::Item>{{1, S("E")}, {2, S("W")}},
                 1);
        // The control names end in 2 but the text keys do not, so the digit is removed before the
        // lookup: "DegressTxt2" is labelled with "Photo.DegressTxt".
        for (const char* unit : {"DegressTxt2", "MinutesTxt2", "SecsTxt2"})
            addLabel(p + S(unit), sbText(QStringLiteral("Photo.%1").arg(S(unit)).remove(u'2')))->setHidden(true);
        for (const char* unit : {"DegressTxt", "MinutesTxt", "SecsTxt"})
            addLabel(p + S(unit), sbText(QStringLiteral("Photo.%1").arg(S(unit))));
        addLabel(p + S("And"), andWord)->setHidden(true);
        // "extraCheck" names the check box of the other axis: 2 - axis gives row 2 for latitude
        // and row 1 for longitude. It links the two rows that share the tolerance.
        RowDef def{kChecks[1 + axis], 36 + axis,
                   {{S("popup1"), p + S("Popup1")},
                    {S("field1"), numberFieldName(first)},
                    {S("stringField1"), p + S("DegressTxt")},
                    {S("field2"), numberFieldName(first + 1)},
                    {S("stringField2"), p + S("MinutesTxt")},
                    {S("field3"), numberFieldName(first + 2)},
                    {S("stringField3"), p + S("SecsTxt")},
                    {S("popup2"), p + S("CardPopup")},
                    {S("stringField4"), axis == 0 ? S("locationLatAnd") : S("locationLonAnd")},
                    {S("field4"), numberFieldName(first + 3)},
                    {S("label4"), p + S("DegressTxt2")},
                    {S("field5"), numberFieldName(first + 4)},
                    {S("label5"), p + S("MinutesTxt2")},
                    {S("field6"), numberFieldName(first + 5)},
                    {S("label6"), p + S("SecsTxt2")},
                    {S("extraCheck"), kChecks[2 - axis]}},
                   0};
        // Both axes receive the same tolerance controls, so an edit there affects the latitude and
        // the longitude criterion together.
        def.roles += tolerance;
        addRow(def);
        // Hides the fields of the second angle, tags 7 to 9 for latitude and 13 to 15 for
        // longitude, to match their labels hidden above.
        for (int f = 3; f < 6; ++f)
            ctl(numberFieldName(first + f))->setHidden(true);
    }

    // Pixel width and height (one operator).
    addPopUp(S("pixelSizePopup"), rangeOps, 1, 3);
    addLabel(S("pixelSizeWidthAnd"), andWord)->setHidden(true);
    addLabel(S("pixelSizeHeightAnd"), andWord)->setHidden(true);
    ctl(numberFieldName(17))->setHidden(true);
    ctl(numberFieldName(19))->setHidden(true);
    // The operator stands under a common key because the height row uses the same pop-up. The
    // pixel sentence therefore reads its operator through that key and not through plain "popup1".
    addRow({kChecks[3], 38,
            {{commonKey(S("popup1")), S("pixelSizePopup")}, {S("field1"), numberFieldName(16)},
             {S("stringField1"), S("pixelSizeWidthAnd")}, {S("field2"), numberFieldName(17)},
             {S("extraCheck"), kChecks[4]}},
            1});
    addRow({kChecks[4], 39,
            {{commonKey(S("popup1")), S("pixelSizePopup")}, {S("field1"), numberFieldName(18)},
             {S("stringField1"), S("pixelSizeHeightAnd")}, {S("field2"), numberFieldName(19)},
             {S("extraCheck"), kChecks[3]}},
            1});

    // Orientation, camera make and model.
    addPopUp(S("orientationPopup1"), paneitems::isOperators(), 1);
    addPopUp(S("orientationPopup2"), sbItems(S("Photo.orientation"), {1, 2}), 1);
    // Orientation has two pop-ups and no field, so its sentence consists of titles only and needs
    // no entry in the names table below.
    addRow({kChecks[5], 40, {{S("popup1"), S("orientationPopup1")}, {S("popup2"), S("orientationPopup2")}}, 1});
    for (int row = 6; row < 8; ++row) {
        const QString p = row == 6 ? S("cameraMake") : S("cameraModel");
        addPopUp(p + S("Popup"), paneitems::textOperators(), 1);
        addField(p + S("Fld"));
        addRow({kChecks[row], 35 + row, {{S("popup1"), p + S("Popup")}, {S("field1"), p + S("Fld")}}, 2});
    }

    const QString invalid = sbText(S("Photo.invalid"));
    const QString greater = sbText(S("Photo.mustBeGreater"));
    const QString number = sbText(S("Photo.invalidNumber"));
    // The names table is keyed by the check box tag, not by the criterion number. These words are
    // what the sentence code inserts for bad input and between values.
    names_.insert(0, {{S("invalidString"), invalid}, {S("MustBeGreater"), greater}, {S("ExtraStr"), andWord}});
    // The "MustBeGreater" entry of row 1 also serves the date row: the date sentence reads that
    // word from tag 1, whatever row the date stands in. Dropping it here would blank the message
    // for dates in the wrong order.
    for (int row : {1, 2})
        names_.insert(row, {{S("invalidString"), invalid}, {S("MustBeGreater"), greater},
                            {S("invalidNumber"), number}, {S("ExtraStr"), andWord}});
    // For the pixel rows "ExtraStr" is not a joining word but the lower-cased section title, which
    // the sentence puts in front of the check box title.
    for (int row : {3, 4})
        names_.insert(row, {{S("invalidString"), invalid}, {S("MustBeGreater"), greater},
                            {S("invalidNumber"), number}, {S("ExtraStr"), sbText(S("Photo.section.1")).toLower()}});
    // Camera make and model take one text value and have no range, so only the message for an
    // empty value has content.
    for (int row : {6, 7})
        names_.insert(row, {{S("invalidString"), invalid}, {S("MustBeGreater"), QString()}, {S("ExtraStr"), QString()}});
    updateAllRows();
    startObservingInstall();
}

// Brings the controls that depend on an operator in line with its current selection. It reads the
// selection and takes no new value, so it can be called after a user's choice and after a restore
// alike.
void QBZTSBPhotoView::popupsAction(int tag)
{
    auto show = [&](const QStringList& names, bool on) {
        for (const QString& n : names)
            ctl(n)->setHidden(!on);
    };
    switch (tag) {
    case 0: {
        const int op = ctl(S("dateTakenPopup"))->selectedTag();
        show({S("dateTakenAnd"), S("dateTakenFld2")}, isBetween(op));
        CriteriaControl* field = ctl(S("dateTakenFld1"));
        bool fixed = false;
        // Operators 5 and 6 stand for today and yesterday. Their date is filled in here and the
        // field is locked, but only if the produced text passes as a short date; otherwise the
        // field stays open for typing.
        if (op == 5 || op == 6) {
            QBDateUtilities& dates = QBDateUtilities::sharedControl();
            QString text = op == 5 ? dates.localeTodayString() : dates.localeYesterdayString();
            if (dates.isValidStringDate(&text, QBDateStyleShort)) {
                field->setText(text);
                fixed = true;
            }
        }
        // The field is enabled only when it is not fixed and its check box is both ticked and
        // enabled. The check box must therefore have its final state before this runs. Going from
        // "today" to another operator unlocks the field but keeps the date text in it.
        field->setEnabled(!fixed && ctl(kChecks[0])->state() == 1 && ctl(kChecks[0])->isEnabled());
        field->setEditable(!fixed);
        break;
    }
    case 1:
    case 2: {
        const QString p = tag == 1 ? S("locationLat") : S("locationLon");
        // Tag of the second degrees field, three above the start of the axis block: 7 for
        // latitude, 13 for longitude.
        const int first = tag == 1 ? 7 : 13;
        const bool on = isBetween(ctl(p + S("Popup1"))->selectedTag());
        show({numberFieldName(first), numberFieldName(first + 1), numberFieldName(first + 2), p + S("DegressTxt2"),
              p + S("MinutesTxt2"), p + S("SecsTxt2")},
             on);
        show({p + S("And")}, on);
        break;
    }
    // One operator governs both rows, so the second width and the second height appear and
    // disappear together.
    case 3:
    case 4:
        show({S("pixelSizeWidthAnd"), numberFieldName(17), S("pixelSizeHeightAnd"), numberFieldName(19)},
             isBetween(ctl(S("pixelSizePopup"))->selectedTag()));
        break;
    default:
        break;
    }
    emit controlsChanged();
    updateCriteriaSummary();
}

// Copies a stepper's value into its tolerance field. The traffic is one way here; typed text
// reaches the steppers through controlTextDidChange.
void QBZTSBPhotoView::stepperAction(int tag)
{
    const QString stepper = tag == 1 ? S("locationDegressStep") : tag == 2 ? S("locationMinutesStep") : S("locationSecsStep");
    const int value = ctl(stepper)->state();
    if (tag == 1 || tag == 2)
        ctl(numberFieldName(tag))->setText(QString::number(value));
    else if (tag == 3)
        ctl(numberFieldName(3))->setText(QString::asprintf("%1.3f", double(value)));
    updateCriteriaSummary();
}

void QBZTSBPhotoView::controlTextDidChange(int tag)
{
    // The rules receive the three steppers with their upper limits (10 degrees, 60 minutes, 60
    // seconds), whichever number field changed.
    const criteria::ToleranceSteppers steppers{ctl(S("locationDegressStep")), ctl(S("locationMinutesStep")),
                                               ctl(S("locationSecsStep")),    kDegreesStepMax,
                                               kMinutesStepMax,               kSecondsStepMax};
    // Tag 0 has no number field name, so a change in the date, make or model field skips the rules
    // and only refreshes the summary.
    if (!numberFieldName(tag).isEmpty())
        criteria::applyCoordinateFieldRules(tag, ctl(numberFieldName(tag)), steppers);
    updateCriteriaSummary();
}

void QBZTSBPhotoView::criteriaValue(QVariantMap* criteria)
{
    for (int r = 0; r < rows_.size(); ++r) {
        // Row 2 is written inside the pass for row 1, since what remains of the longitude depends
        // on the latitude result.
        if (r == 2)
            continue;
        writeRow(ctl(rows_[r].check), controlsDict(r), criteria);
        if (r == 1) {
            // The longitude: its flag NO is written only when the latitude
            // gave no criterion either.
            const bool lat = criteria->value(S("isLatLocationTaken")).toBool();
            writeRow(ctl(rows_[2].check), controlsDict(2), criteria);
            if (lat && !criteria->value(S("isLonLocationTaken")).toBool())
                criteria->remove(S("isLonLocationTaken"));
        }
    }
}

// Fills one axis from its saved map. The axis argument forms the map keys ("latitude",
// "longitude") and the prefix forms the control names ("Lat", "Lon"). Visibility is left to the
// popupsAction call that follows in setButtonsValues.
void QBZTSBPhotoView::restoreCoordinate(const QVariantMap& sub, const QString& axis, const QString& prefix)
{
    const QString p = QStringLiteral("location%1").arg(prefix);
    const int first = prefix == S("Lat") ? 4 : 10;
    selectTag(p + S("Popup1"), sub.value(axis + S("WhichItem")));
    const QString ref = sub.value(axis + S("Ref")).toString();
    // The hemisphere is saved as its letter, not as a tag, so it is matched against the item
    // titles. A reference that matches none leaves the current selection alone.
    for (const CriteriaControl::Item& item : ctl(p + S("CardPopup"))->items())
        if (item.title == ref)
            ctl(p + S("CardPopup"))->selectTag(item.tag);
    auto triple = [&](int field, const QString& d, const QString& m, const QString& s) {
        // A missing or non-numeric value becomes 0, so an incomplete map still yields a full
        // triple of numbers.
        ctl(numberFieldName(field))->setText(QString::asprintf("%d", int(sub.value(d).toLongLong())));
        ctl(numberFieldName(field + 1))->setText(QString::asprintf("%d", int(sub.value(m).toLongLong())));
        ctl(numberFieldName(field + 2))->setText(QString::asprintf("%1.3f", sub.value(s).toDouble()));
    };
    triple(first, axis + S("DegressValue"), axis + S("MinutesValue"), axis + S("SecondValue"));
    // The second angle is restored only for a range; with other operators its fields keep their
    // old text.
    if (isBetween(sub.value(axis + S("WhichItem")).toInt()))
        triple(first + 3, axis + S("BetDegressValue"), axis + S("BetMinutesValue"), axis + S("BetSecondValue"));
}

// Restores the rows one after another in the same pattern: set the check box, copy the saved
// values if the flag is on and the map is there, then run the actions. The actions come last
// because they read the state set before them. For a criterion that is absent, this code does not
// clear the old values.
void QBZTSBPhotoView::setButtonsValues(const QVariantMap& c)
{
    // Returns the flag so that the caller can skip the saved map when the criterion is off.
    auto check = [&](int row, const QString& flagKey) {
        ctl(kChecks[row])->setState(flag(c, flagKey) ? 1 : 0);
        return flag(c, flagKey);
    };
    // 1. Date taken.
    if (check(0, S("isDateTaken")) && c.contains(S("dateTakenStruct"))) {
        const QVariantMap sub = c.value(S("dateTakenStruct")).toMap();
        setText(S("dateTakenFld1"), sub.value(S("date")));
        selectTag(S("dateTakenPopup"), sub.value(S("whichItem")));
        if (isBetween(sub.value(S("whichItem")).toInt()))
            setText(S("dateTakenFld2"), sub.value(S("betweenDate")));
    }
    checksAction(ctl(kChecks[0]));
    // Runs after the saved text is in place, so for today and yesterday the stored date gives way
    // to the current one: a basket saved last week with "today" shows this week's date.
    popupsAction(0);
    // 2.-4. Latitude, longitude, the shared tolerance.
    std::optional<QVariantMap> tolerance;
    for (int axis = 0; axis < 2; ++axis) {
        const QString flagKey = axis == 0 ? S("isLatLocationTaken") : S("isLonLocationTaken");
        const QString structKey = axis == 0 ? S("locationLatTakenStruct") : S("locationLonTakenStruct");
        if (check(1 + axis, flagKey) && c.contains(structKey)) {
            const QVariantMap sub = c.value(structKey).toMap();
            // Either axis may carry the tolerance. If both do, the longitude wins because it is
            // read second; if neither does, the tolerance fields and steppers stay as they are.
            if (sub.value(S("isTolerance")).toBool())
                tolerance = sub;
            restoreCoordinate(sub, axis == 0 ? S("latitude") : S("longitude"), axis == 0 ? S("Lat") : S("Lon"));
        }
        checksAction(ctl(kChecks[1 + axis]));
        popupsAction(1 + axis);
    }
    if (tolerance) {
        const int d = int(tolerance->value(S("toleranceDegressValue")).toLongLong());
        const int m = int(tolerance->value(S("toleranceMinutesValue")).toLongLong());
        const double s = tolerance->value(S("toleranceSecondValue")).toDouble();
        ctl(numberFieldName(1))->setText(QString::asprintf("%d", d));
        ctl(numberFieldName(2))->setText(QString::asprintf("%d", m));
        ctl(numberFieldName(3))->setText(QString::asprintf("%1.2f", s));
        // The steppers are set along with the fields so that the next step starts from the
        // restored value. Seconds lose their fraction there: 12.75 stays in the field while the
        // stepper holds 12.
        ctl(S("locationDegressStep"))->setState(d);
        ctl(S("locationMinutesStep"))->setState(m);
        ctl(S("locationSecsStep"))->setState(int(s));
    }
    // 5. Width and height.
    for (int axis = 0; axis < 2; ++axis) {
        const QString flagKey = axis == 0 ? S("isWidthPixelsSize") : S("isHeightPixelsSize");
        const QString structKey = axis == 0 ? S("pixelsWidthStruct") : S("pixelsHeightStruct");
        const QString key = axis == 0 ? S("width") : S("height");
        if (check(3 + axis, flagKey) && c.contains(structKey)) {
            const QVariantMap sub = c.value(structKey).toMap();
            // Width and height write to the same pop-up, so if both are saved with different
            // operators the one of the height remains.
            selectTag(S("pixelSizePopup"), sub.value(S("whichItem")));
            // Tags 16 and 17 belong to the width and 18 and 19 to the height, hence the step of
            // two per axis.
            setText(numberFieldName(16 + 2 * axis), QString::number(sub.value(key).toLongLong()));
            if (isBetween(sub.value(S("whichItem")).toInt()))
                setText(numberFieldName(17 + 2 * axis), QString::number(sub.value(key + S("Between")).toLongLong()));
        }
        checksAction(ctl(kChecks[3 + axis]));
        popupsAction(3);
    }
    // 6. Orientation.
    if (check(5, S("isOrientation")) && c.contains(S("orientationStruct"))) {
        const QVariantMap sub = c.value(S("orientationStruct")).toMap();
        selectTag(S("orientationPopup1"), sub.value(S("whichItem")));
        selectTag(S("orientationPopup2"), sub.value(S("whichItem2")));
    }
    checksAction(ctl(kChecks[5]));
    // 7. Make and model.
    for (int row = 6; row < 8; ++row) {
        const QString p = row == 6 ? S("cameraMake") : S("cameraModel");
        if (check(row, criterionFlagKey(35 + row)) && c.contains(criterionStructKey(35 + row))) {
            const QVariantMap sub = c.value(criterionStructKey(35 + row)).toMap();
            setText(p + S("Fld"), sub.value(S("string")));
            selectTag(p + S("Popup"), sub.value(S("whichItem")));
        }
        checksAction(ctl(kChecks[row]));
    }
}

// Orientation is missing from the list on purpose of its own rule: that row stays usable whatever
// the folder option says.
void QBZTSBPhotoView::folderOptionWasTouched(const Notification& n)
{
    EnableCommand cmd;
    for (const QString& name : {S("dateTakenCheck"), S("cameraMakeCheck"), S("cameraModelCheck"),
                                S("locationLatCheck"), S("locationLonCheck"), S("pixelSizeWidthCheck"),
                                S("pixelSizeHeightCheck")})
        cmd.controlsArray.append(ctl(name));
    cmd.controlsTag = kSBPhotoPane;
    cmd.enable = n.userInfo.value(S("enable")).toBool();
    // The flag is on only while the row dictionaries are collected and is off afterwards, so the
    // collecting call must stay between these two lines.
    setIsForDescrString(true);
    cmd.allDictionaryControls = allDicts();
    setIsForDescrString(false);
    enableForSpecialCriteria(cmd);
}

// Registers a factory and builds nothing yet. A pane comes into being, without a QObject parent,
// when the loader is called with a width and a controller.
void RegisterSBPhotoPane()
{
    RegisterSBPaneLoader(kSBPhotoPane, [](double width, QBZTSBCriteriaViewCntrl* controller) {
        auto* pane = new QBZTSBPhotoView;
        pane->initializeViewsWithWidth(width, controller);
        return pane;
    });
}

} // namespace ferrow
