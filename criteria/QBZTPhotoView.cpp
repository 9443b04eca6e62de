/*
 * Builds the photo criteria as named controls, reacts to their actions and restores them from
 * stored criteria. Controls are found by name, and names are often put together from a row prefix,
 * an axis and a number, so the spelling in buildControls binds the remaining methods. Pop-up
 * operators decide which second fields are visible, check boxes decide what can be edited, and
 * most actions end in refreshSummary. The options row depends on a sender chosen by isPhoto: a
 * ticked criterion or, failing that, the library check box kept in memory. Library messages save
 * the enabled states once, mask them and give them back later.
 */
#include "QBZTPhotoView.h"

#include "CoordinateFields.h"

#include "CriteriaText.h"
#include "foundation/DateMacro.h"
#include "foundation/QBDateUtilities.h"
#include "foundation/QBInterfaceUtilities.h"
#include "platform/StringTable.h"

#include <QThread>
#include <QCoreApplication>

namespace ferrow {

namespace {
using Kind = CriteriaControl::Kind;
using criteria::formatWith;

// Looks texts up in the panes' table; the window's own table is named in full where it is needed.
QString T(const QString& key) { return StringTable::localized(key, QStringLiteral("CriteriaPanes")); }
QString T(const char* key) { return T(QString::fromLatin1(key)); }
QString S(const char* s) { return QString::fromLatin1(s); }

QList<CriteriaControl::Item> dateOperators()
{
    // Tags and text keys share the number, so tag 5 is titled by "MediaPanes.op.date.5". The code
    // further on gives 5 to 8 a special meaning.
    QList<CriteriaControl::Item> items;
    for (int tag = 1; tag <= 8; ++tag)
        items.append({tag, T(QStringLiteral("MediaPanes.op.date.%1").arg(tag))});
    return items;
}
QList<CriteriaControl::Item> rangeOperators()
{
    // Tags 4 to 6 are left out so that the two range operators keep 7 and 8, the same tags as in
    // the date list. One test in popupsAction can then serve date, size and coordinates.
    return {{1, T("MediaPanes.op.is")},
            {2, T("MediaPanes.op.lessThan")},
            {3, T("MediaPanes.op.greaterThan")},
            {7, T("MediaPanes.op.between")},
            {8, T("MediaPanes.op.notBetween")}};
}
QList<CriteriaControl::Item> textOperators()
{
    return {{1, T("MediaPanes.op.contains")}, {2, T("MediaPanes.op.startsWith")}, {3, T("MediaPanes.op.endsWith")},
            {4, T("MediaPanes.op.is")},       {5, T("MediaPanes.op.isNot")},      {6, T("MediaPanes.op.doesNotContain")}};
}


// The three lists run parallel by row number: row 2 is "pixelSize", "isPixelsSize" and
// "pixelsSizeStruct". The options row has a prefix but no flag or structure here, because its
// values are restored separately.
const QStringList kRowPrefixes{S("dateTaken"), S("location"), S("pixelSize"), S("cameraModel"), S("options")};
const QStringList kFlags{S("isDateTaken"), S("isLocationTaken"), S("isPixelsSize"), S("isCameraModel")};
const QStringList kStructs{S("dateTakenStruct"), S("locationTakenStruct"), S("pixelsSizeStruct"),
                           S("cameraModelStruct")};
} // namespace

QBZTPhotoView::QBZTPhotoView(int width)
{
    // The steps below depend on their order: controls first, then the dictionaries that point to
    // them, then the actions that look them up by name, and observing at the end.
    setPaneTag(kPaneNumber);
    setName(StringTable::localized(QStringLiteral("Photo"), QStringLiteral("SearchWindow")));
    setFrame(QRect(0, 0, width, 30 + kRowCount * 24));
    // Leaves "options" out, since that row has no criterion check box.
    criterionPrefixes_ = kRowPrefixes.mid(0, 4);
    buildControls();
    names_ = namesFromStringTable(QStringLiteral("Photo"), kRowCount);
    keepAllDicts();
    // Runs the four pop-up actions once, so that the second fields start hidden under the initial
    // operator 1.
    for (int tag = 1; tag <= 4; ++tag) {
        // The between controls follow the operators, without a summary.
        const bool saved = IsCriteriaSetBeingApplied();
        // The flag is shared with code outside this pane, so its former value is put back instead
        // of plain false. Otherwise a pane built while a criteria set is being applied would end
        // that state too early.
        SetCriteriaSetBeingApplied(true);
        popupsAction(tag);
        SetCriteriaSetBeingApplied(saved);
    }
    enableControls();
    // Follows enableControls so that its result does not replace these two states. They stay off
    // until a library message enables them.
    ctl(S("iPhotoDeadRecsCheck"))->setEnabled(false);
    ctl(S("iPhotoAlbumCheck"))->setEnabled(false);
    // The texts must be loaded before the titles are composed from them.
    areStr_ = T("Photo.3.are");
    isStr_ = T("Photo.3.is");
    cameraStrs_ = {T("Photo.3.cell0"), T("Photo.3.cell1"), T("Photo.3.cell2")};
    setCameraModelMtxTitle();
    startObservingInstall();
    wasEnabled_ = true;
}

QBZTPhotoView::~QBZTPhotoView() = default;

QString QBZTPhotoView::numberFieldName(int tag)
{
    // The position in the list is the tag: 1 to 3 tolerance, 4 to 9 latitude, 10 to 15 longitude,
    // 16 to 19 pixel size. Position 0 is a blank placeholder. Inserting a name shifts the tags
    // behind it, which buildControls and locationControlsDict compute by number.
    static const QStringList names{
        {},
        S("locationSameDegressFld"), S("locationSameMinutesFld"), S("locationSameSecsFld"),
        S("locationLatDegressFld1"), S("locationLatMinutesFld1"), S("locationLatSecsFld1"),
        S("locationLatDegressFld2"), S("locationLatMinutesFld2"), S("locationLatSecsFld2"),
        S("locationLonDegressFld1"), S("locationLonMinutesFld1"), S("locationLonSecsFld1"),
        S("locationLonDegressFld2"), S("locationLonMinutesFld2"), S("locationLonSecsFld2"),
        S("pixelSizeWidthFld1"),     S("pixelSizeWidthFld2"),     S("pixelSizeHeightFld1"),
        S("pixelSizeHeightFld2")};
    // Tags outside 1 to 19, such as those of the date and camera fields, give an empty name, by
    // which callers recognise that no number field is meant.
    return tag > 0 && tag < names.size() ? names[tag] : QString();
}

void QBZTPhotoView::buildControls()
{
    PaneOutlets& o = outlets_;
    // The standard parts of the rows come first; the first four rows get a same/unique matrix, the
    // options row does not.
    for (int row = 0; row < kRowCount; ++row)
        addStandardRow(row, kRowPrefixes[row], S("Photo"), row < 4);
    // Date taken.
    o.add(S("dateTakenPopup"), Kind::PopUp, 1)->withItems(dateOperators(), 1);
    // Tags 20 and 21 lie beyond the number fields, so typing a date is not put through the
    // coordinate rules.
    o.add(S("dateTakenFld1"), Kind::TextField, 20);
    o.add(S("dateTakenAnd"), Kind::Label)->withText(T("Photo.and"));
    o.add(S("dateTakenFld2"), Kind::TextField, 21);
    // Location: tolerance.
    o.add(S("locationToleranceTxt"), Kind::Label)->withText(T("Photo.1.tolerance"));
    // The three tolerance fields and their steppers share the tags 1 to 3, which is how
    // stepperAction finds the field to write.
    o.add(S("locationSameDegressFld"), Kind::TextField, 1)->withText(S("0"));
    o.add(S("locationDegressStep"), Kind::Other, 1);
    o.add(S("locationDegressTxt"), Kind::Label)->withText(T("Photo.degrees"));
    o.add(S("locationSameMinutesFld"), Kind::TextField, 2)->withText(S("0"));
    o.add(S("locationMinutesStep"), Kind::Other, 2);
    o.add(S("locationMinutesTxt"), Kind::Label)->withText(T("Photo.minutes"));
    o.add(S("locationSameSecsFld"), Kind::TextField, 3)->withText(S("0.0"));
    o.add(S("locationSecsStep"), Kind::Other, 3);
    o.add(S("locationSecsTxt"), Kind::Label)->withText(T("Photo.seconds"));
    // Latitude and longitude.
    const int base[2] = {4, 10};
    // Both axes get the same set of controls, differing in name and tag base. The field tag is the
    // base, plus 3 for the second pair, plus 0, 1 or 2 for degrees, minutes or seconds. Longitude
    // seconds of the second pair are 10 + 3 + 2 = 15, which numberFieldName turns into
    // "locationLonSecsFld2".
    const char* axes[2] = {"Lat", "Lon"};
    for (int a = 0; a < 2; ++a) {
        const QString x = QStringLiteral("location") + S(axes[a]);
        o.add(x + "Check", Kind::CheckBox, 1)->withTitle(T(a == 0 ? "Photo.1.latitude" : "Photo.1.longitude"));
        // Gives 3 for latitude and 4 for longitude, the numbers popupsAction switches on.
        o.add(x + "Popup1", Kind::PopUp, 3 + a)->withItems(rangeOperators(), 1);
        for (int pair = 1; pair <= 2; ++pair) {
            if (pair == 2)
                o.add(x + "And", Kind::Label)->withText(T("Photo.and"));
            const QString n = QString::number(pair);
            o.add(x + "DegressFld" + n, Kind::TextField, base[a] + (pair - 1) * 3);
            o.add(x + "DegressTxt" + n, Kind::Label)->withText(T("Photo.degrees"));
            o.add(x + "MinutesFld" + n, Kind::TextField, base[a] + 1 + (pair - 1) * 3);
            o.add(x + "MinutesTxt" + n, Kind::Label)->withText(T("Photo.minutes"));
            o.add(x + "SecsFld" + n, Kind::TextField, base[a] + 2 + (pair - 1) * 3);
            o.add(x + "SecsTxt" + n, Kind::Label)->withText(T("Photo.seconds"));
            // There is one hemisphere pop-up per axis, shared by both values of a range. Its
            // letters are not localized, because restoreCoordinate compares them with the stored
            // reference.
            if (pair == 1)
                o.add(x + "CardPopup", Kind::PopUp)
                    ->withItems(a == 0 ? QList<CriteriaControl::Item>{{0, S("N")}, {1, S("S")}}
                                       : QList<CriteriaControl::Item>{{0, S("E")}, {1, S("W")}},
                                0);
        }
    }
    // Pixel size.
    o.add(S("pixelSizePopup"), Kind::PopUp, 2)->withItems(rangeOperators(), 1);
    // These two check boxes belong to the row's own form; the same and unique forms use the
    // separate pair added below.
    o.add(S("pixelSizeWidthCheck"), Kind::CheckBox, 2)->withTitle(T("Photo.2.width"));
    o.add(S("pixelSizeWidthFld1"), Kind::TextField, 16);
    o.add(S("pixelSizeWidthAnd"), Kind::Label)->withText(T("Photo.and"));
    o.add(S("pixelSizeWidthFld2"), Kind::TextField, 17);
    o.add(S("pixelSizeHeightCheck"), Kind::CheckBox, 2)->withTitle(T("Photo.2.height"));
    o.add(S("pixelSizeHeightFld1"), Kind::TextField, 18);
    o.add(S("pixelSizeHeightAnd"), Kind::Label)->withText(T("Photo.and"));
    o.add(S("pixelSizeHeightFld2"), Kind::TextField, 19);
    // The same and unique forms compare both dimensions unless told otherwise.
    o.add(S("pixelSizeWidthSameCheck"), Kind::CheckBox)->withTitle(T("Photo.2.sameWidth")).withState(1);
    o.add(S("pixelSizeHeightSameCheck"), Kind::CheckBox)->withTitle(T("Photo.2.sameHeight")).withState(1);
    // Camera model.
    o.add(S("cameraModelMakeMtx"), Kind::Matrix)
        ->withItems({{0, T("Photo.3.makeAndModel")}, {1, T("Photo.3.model")}, {2, T("Photo.3.make")}}, 0);
    o.add(S("cameraModelPopup"), Kind::PopUp)->withItems(textOperators(), 1);
    o.add(S("cameraModelFld"), Kind::TextField, 30);
    // Options.
    o.add(S("iPhotoDeadRecsCheck"), Kind::CheckBox)->withTitle(T("Photo.4.deadImages"));
    // Tag 6 is what basicAction tests to tell this check box from other controls.
    o.add(S("iPhotoAlbumCheck"), Kind::CheckBox, 6)->withTitle(T("Photo.4.album"));
    o.add(S("iPhotoOptionsAlbumStr"), Kind::Label)->withText(T("Photo.4.albumName"));
    // Not editable until the album check box is ticked.
    o.add(S("iPhotoAlbumFld"), Kind::TextField, 31)->withEditable(false);
}

// ---- Dictionaries -----------------------------------------------------------------------

ControlsDict QBZTPhotoView::dateTakenControlsDict()
{
    // The dictionary numbers run from 25 to 29 in row order. The keys are generic roles, so it is
    // the pairing of key and control that carries the meaning.
    ControlsDict d(25);
    d.set(S("matrix"), ctl(S("dateTakenMtx")))
        .set(S("field1"), ctl(S("dateTakenFld1")))
        .set(S("field2"), ctl(S("dateTakenFld2")))
        .set(S("popup1"), ctl(S("dateTakenPopup")))
        .set(S("stringField1"), ctl(S("dateTakenAnd")));
    return d;
}

ControlsDict QBZTPhotoView::locationControlsDict()
{
    ControlsDict d(26);
    d.set(S("matrix"), ctl(S("locationMtx")))
        .set(S("field1"), ctl(S("locationSameDegressFld")))
        .set(S("field2"), ctl(S("locationSameMinutesFld")))
        .set(S("field3"), ctl(S("locationSameSecsFld")))
        .set(S("step1"), ctl(S("locationDegressStep")))
        .set(S("step2"), ctl(S("locationMinutesStep")))
        .set(S("step3"), ctl(S("locationSecsStep")))
        .set(S("stringField2"), ctl(S("locationDegressTxt")))
        .set(S("stringField3"), ctl(S("locationMinutesTxt")))
        .set(S("stringField4"), ctl(S("locationSecsTxt")))
        .set(S("stringField11"), ctl(S("locationToleranceTxt")))
        .set(S("check1"), ctl(S("locationLatCheck")))
        .set(S("popup1"), ctl(S("locationLatPopup1")))
        .set(S("popup2"), ctl(S("locationLatCardPopup")))
        .set(S("stringField1"), ctl(S("locationLatAnd")))
        .set(S("check2"), ctl(S("locationLonCheck")))
        .set(S("popup3"), ctl(S("locationLonPopup1")))
        .set(S("popup4"), ctl(S("locationLonCardPopup")));
    // Here field number and tag coincide: "field4" is the field with tag 4, up to "field15". The
    // tolerance fields took "field1" to "field3" above.
    for (int f = 4; f <= 15; ++f)
        d.set(QStringLiteral("field%1").arg(f), ctl(numberFieldName(f)));
    // The unit labels of the second pair take "stringField5" to "stringField10". They are listed
    // because they come and go with the range operators, unlike those of the first pair.
    const char* labels[6] = {"locationLatDegressTxt2", "locationLatMinutesTxt2", "locationLatSecsTxt2",
                             "locationLonDegressTxt2", "locationLonMinutesTxt2", "locationLonSecsTxt2"};
    for (int i = 0; i < 6; ++i)
        d.set(QStringLiteral("stringField%1").arg(5 + i), ctl(S(labels[i])));
    return d;
}

ControlsDict QBZTPhotoView::pixelsControlsDict()
{
    ControlsDict d(27);
    // "check1" and "check2" serve the same and unique forms, "check3" and "check4" the row's own
    // form.
    d.set(S("matrix"), ctl(S("pixelSizeMtx")))
        .set(S("field1"), ctl(S("pixelSizeWidthFld1")))
        .set(S("field2"), ctl(S("pixelSizeWidthFld2")))
        .set(S("field3"), ctl(S("pixelSizeHeightFld1")))
        .set(S("field4"), ctl(S("pixelSizeHeightFld2")))
        .set(S("popup1"), ctl(S("pixelSizePopup")))
        .set(S("stringField1"), ctl(S("pixelSizeHeightAnd")))
        .set(S("check1"), ctl(S("pixelSizeWidthSameCheck")))
        .set(S("check2"), ctl(S("pixelSizeHeightSameCheck")))
        .set(S("check3"), ctl(S("pixelSizeWidthCheck")))
        .set(S("check4"), ctl(S("pixelSizeHeightCheck")));
    return d;
}

ControlsDict QBZTPhotoView::cameraControlsDict()
{
    ControlsDict d(28);
    d.set(S("matrix"), ctl(S("cameraModelMtx")))
        .set(S("matrix2"), ctl(S("cameraModelMakeMtx")))
        .set(S("field1"), ctl(S("cameraModelFld")))
        .set(S("popup1"), ctl(S("cameraModelPopup")));
    return d;
}

ControlsDict QBZTPhotoView::optionControlsDict()
{
    ControlsDict d(29);
    // Asked anew on each call, because the deciding control changes with the ticked criteria and
    // the library. If there is none, the date check box stands in; it is known to be off then, or
    // isPhoto would have returned it.
    CriteriaControl* sender = isPhoto();
    d.set(S("check1"), ctl(S("iPhotoDeadRecsCheck")))
        .set(S("check2"), ctl(S("iPhotoAlbumCheck")))
        .set(S("field1"), ctl(S("iPhotoAlbumFld")))
        .set(S("stringField1"), ctl(S("optionsMainTxt")))
        .set(S("stringField2"), ctl(S("iPhotoOptionsAlbumStr")))
        .set(S("extraSender"), sender ? sender : ctl(S("dateTakenCheck")));
    // A marker is a plain true or false among the controls; it tells the enabling whether the
    // library is ticked.
    d.setMarker(S("isApplSupport"), isiPhoto_);
    return d;
}

ControlsDict QBZTPhotoView::controlsDictForRow(int row)
{
    // Any number other than 0 to 3 is answered with the options row.
    switch (row) {
    case 0:
        return dateTakenControlsDict();
    case 1:
        return locationControlsDict();
    case 2:
        return pixelsControlsDict();
    case 3:
        return cameraControlsDict();
    default:
        return optionControlsDict();
    }
}

QStringList QBZTPhotoView::maskedControls()
{
    // The saved states are matched to these names by position, so saving and restoring both take
    // their list from here.
    return {S("dateTakenCheck"),   S("cameraModelCheck"), S("iPhotoDeadRecsCheck"),
            S("iPhotoAlbumCheck"), S("locationCheck"),    S("pixelSizeCheck")};
}

CriteriaControl* QBZTPhotoView::isPhoto() const
{
    // The first ticked criterion wins over the library, even if both are on.
    for (const char* name : {"dateTakenCheck", "cameraModelCheck", "locationCheck", "pixelSizeCheck"})
        if (ctl(S(name))->state() == 1)
            return ctl(S(name));
    // The method is const but the enabling needs a changeable control, hence the cast on the
    // member. The returned pointer belongs to this pane and must not outlive it.
    if (isiPhoto_)
        return const_cast<PlainControl*>(&iPhotoCheck_);
    return nullptr;
}

// ---- Enabling ---------------------------------------------------------------------------

void QBZTPhotoView::optionsUpdate()
{
    CriteriaControl* sender = isPhoto();
    // The options follow the iPhoto library (or a photo criterion), also
    // while a music or Mail library is ticked with it.
    updateCriteriaControl(sender ? sender : ctl(S("dateTakenCheck")), optionControlsDict());
}

// ---- Actions ----------------------------------------------------------------------------

void QBZTPhotoView::popupsAction(int popupTag)
{
    // Takes the wish to show, while controls store the opposite; the negation is made in this one
    // place.
    auto show = [this](const QStringList& names, bool on) {
        for (const QString& n : names)
            ctl(n)->setHidden(!on);
    };
    // 7 is between and 8 is not between; both need a second value.
    auto between = [](CriteriaControl* popup) {
        const int tag = popup->selectedTag();
        return tag == 7 || tag == 8;
    };
    switch (popupTag) {
    case 1: {
        CriteriaControl* popup = ctl(S("dateTakenPopup"));
        show({S("dateTakenAnd"), S("dateTakenFld2")}, between(popup));
        CriteriaControl* field = ctl(S("dateTakenFld1"));
        const int op = popup->selectedTag();
        bool fixed = false;
        // Operators 5 and 6 mean today and yesterday, so the date follows from the operator. It is
        // written into the first field, which is then locked against typing.
        if (op == 5 || op == 6) {
            QBDateUtilities& dates = QBDateUtilities::sharedControl();
            QString text = op == 5 ? dates.localeTodayString() : dates.localeYesterdayString();
            // The check receives the address of the text and may rewrite it; the field gets the
            // text as it is after the call. If the date is not accepted, the field stays open for
            // typing.
            if (dates.isValidStringDate(&text, QBDateStyleLong)) {
                field->setText(text);
                field->setEnabled(false);
                fixed = true;
            }
        }
        // Unlocks the field when another operator follows today or yesterday. The text written
        // before stays in it.
        if (!fixed)
            field->setEnabled(true);
        break;
    }
    case 2:
        show({S("pixelSizeWidthAnd"), S("pixelSizeWidthFld2"), S("pixelSizeHeightAnd"), S("pixelSizeHeightFld2")},
             between(ctl(S("pixelSizePopup"))));
        break;
    case 3:
    case 4: {
        // The pop-up number picks the name prefix, so one list of endings serves both axes.
        const QString x = popupTag == 3 ? S("locationLat") : S("locationLon");
        show({x + "And", x + "DegressFld2", x + "MinutesFld2", x + "SecsFld2", x + "DegressTxt2", x + "MinutesTxt2",
              x + "SecsTxt2"},
             between(ctl(x + "Popup1")));
        break;
    }
    default:
        break;
    }
    refreshSummary();
}

void QBZTPhotoView::stepperAction(int tag)
{
    // A tag other than 1 or 2 reads the seconds stepper, but the value is used just for tag 3;
    // other tags leave below without a refresh.
    const int value = ctl(tag == 1 ? S("locationDegressStep") : tag == 2 ? S("locationMinutesStep")
                                                                          : S("locationSecsStep"))->state();
    // Degrees and minutes are written as whole numbers, seconds with three decimals: a stepper at
    // 5 gives "5" for minutes and "5.000" for seconds.
    if (tag == 1 || tag == 2)
        ctl(numberFieldName(tag))->setText(QString::number(value));
    else if (tag == 3)
        ctl(numberFieldName(3))->setText(QString::asprintf("%1.3f", double(value)));
    else
        return;
    refreshSummary();
}

void QBZTPhotoView::otherChecksAction(const QString& checkName)
{
    QStringList list;
    if (checkName == QLatin1String("locationLatCheck") || checkName == QLatin1String("locationLonCheck")) {
        // Both prefixes are 11 characters long, "location" with 8 and the axis with 3. A renamed
        // control would need another length.
        const QString x = checkName.left(11);  // "locationLat" / "locationLon"
        // The first entry must be a text field, as its text is selected at the end when the box is
        // ticked.
        list = {x + "DegressFld1", x + "DegressFld2", x + "MinutesFld1", x + "MinutesFld2",
                x + "SecsFld1",    x + "SecsFld2",    x + "CardPopup",   x + "Popup1"};
    } else if (checkName == QLatin1String("pixelSizeWidthCheck")) {
        list = {S("pixelSizeWidthFld1"), S("pixelSizeWidthFld2")};
    } else if (checkName == QLatin1String("pixelSizeHeightCheck")) {
        list = {S("pixelSizeHeightFld1"), S("pixelSizeHeightFld2")};
    } else {
        // An unknown name changes nothing and does not refresh the summary.
        return;
    }
    const bool on = ctl(checkName)->state() == 1;
    for (const QString& name : list) {
        CriteriaControl* c = ctl(name);
        // Text fields become read-only but stay enabled, so their values remain readable; pop-ups
        // are disabled outright.
        if (c->kind() == Kind::TextField)
            c->setEditable(on);
        else
            c->setEnabled(on);
    }
    if (on)
        ctl(list.first())->selectText();
    refreshSummary();
}

void QBZTPhotoView::basicAction(int tag)
{
    // The album name can be edited just while its check box is ticked. Other tags need the summary
    // refresh alone.
    if (tag == 6) {
        CriteriaControl* field = ctl(S("iPhotoAlbumFld"));
        if (ctl(S("iPhotoAlbumCheck"))->state() == 1) {
            field->setEditable(true);
            field->selectText();
        } else {
            field->setEditable(false);
        }
    }
    refreshSummary();
}

void QBZTPhotoView::cameraModelMakeMtxAction()
{
    setCameraModelMtxTitle();
    refreshSummary();
}

void QBZTPhotoView::setCameraModelMtxTitle()
{
    CriteriaControl* make = ctl(S("cameraModelMakeMtx"));
    CriteriaControl* matrix = ctl(S("cameraModelMtx"));
    const QString chosen = make->selectedTitle();
    // Tag 0 names two things, make and model, and takes the plural verb; the single ones, 1 and 2,
    // take the singular.
    const QString verb = make->selectedTag() != 0 ? isStr_ : areStr_;
    const QList<CriteriaControl::Item> cells = matrix->items();
    double widest = 0;
    // Text is measured with the interface's fonts, so this is done on the application's main
    // thread alone. Elsewhere, or without an application object, the widest title counts as 0 and
    // the cell width becomes 22.
    const bool measurable = QCoreApplication::instance()
        && QThread::currentThread() == QCoreApplication::instance()->thread();
    QList<CriteriaControl::Item> titled;
    for (int i = 0; i < cells.size(); ++i) {
        // A cell beyond the three stored patterns gets an empty pattern instead of an access
        // outside the list.
        const QString title = formatWith(cameraStrs_.value(i), {chosen, verb});
        titled.append({cells[i].tag, title, cells[i].enabled});
        if (measurable)
            widest = qMax(widest, QBInterfaceUtilities::sharedControl().sizeOfString(title, 2, 0).width());
    }
    // Read before the items are replaced, because withItems needs the selection to set along with
    // them.
    const int selected = matrix->selectedTag();
    // Plain controls take the titles here; a control of another type has to take them from the
    // signal at the end.
    if (auto* plain = dynamic_cast<PlainControl*>(matrix))
        plain->withItems(titled, selected);
    cameraCellWidth_ = widest + 22;
    matrix->setWidth(cameraCellWidth_);
    QStringList titles;
    for (const CriteriaControl::Item& item : titled)
        titles.append(item.title);
    // Sent after the width has been set, so that a receiver sees titles and width that belong
    // together.
    emit cameraTitlesChanged(titles, cameraCellWidth_);
}

void QBZTPhotoView::controlTextDidChange(int tag)
{
    // The rules may have to move the tolerance steppers along with the typed number, so these are
    // handed over together with their upper limits.
    criteria::ToleranceSteppers steppers{ctl(S("locationDegressStep")), ctl(S("locationMinutesStep")),
                                         ctl(S("locationSecsStep")), kDegreesStepMax, kMinutesStepMax,
                                         kSecondsStepMax};
    // Applies to tags 1 to 19, thus to the pixel fields too. Dates, the camera text and the album
    // name go straight to the summary.
    if (!numberFieldName(tag).isEmpty())
        criteria::applyCoordinateFieldRules(tag, ctl(numberFieldName(tag)), steppers);
    refreshSummary();
}

// ---- Libraries and other panes ----------------------------------------------------------

void QBZTPhotoView::appsSupportWasTouched(const QVariantMap& info)
{
    // A message can take one of three ways: nothing ticked gives the saved states back, the first
    // library saves and masks, and a further library leaves the mask as the first one set it.
    const QString type = info.value(S("type")).toString();
    isImage_ = info.value(S("isImage")).toBool();
    isMusic_ = info.value(S("isMusic")).toBool();
    isMail_ = info.value(S("isMail")).toBool();
    const bool any = isImage_ || isMusic_ || isMail_;
    if (!any) {
        alreadyDisabled_ = false;
        // Empty before the first mask, when there is nothing to give back.
        if (!oldConditions_.isEmpty())
            restoreStates(maskedControls(), oldConditions_);
    } else if (!alreadyDisabled_) {
        alreadyDisabled_ = true;
        // Saved before the first setEnabled below, since that would overwrite what is to be
        // remembered.
        oldConditions_ = saveStates(maskedControls());
        // Photo criteria make no sense for songs or mail, so the six controls go off. This test
        // comes first and therefore also decides when an image library is ticked together with
        // them.
        if (isMusic_ || isMail_) {
            for (const QString& name : maskedControls())
                ctl(name)->setEnabled(false);
        } else {
            for (const char* name : {"dateTakenCheck", "cameraModelCheck", "locationCheck", "pixelSizeCheck"})
                ctl(S(name))->setEnabled(true);
            // The two options depend on the library type; another image library enables the four
            // criteria but keeps the options off.
            const bool iPhoto = type == QLatin1String("isIPhoto");
            ctl(S("iPhotoDeadRecsCheck"))->setEnabled(iPhoto);
            ctl(S("iPhotoAlbumCheck"))->setEnabled(iPhoto);
        }
    }
    // Handled outside the mask, so ticking or unticking this library is noticed even while another
    // one holds the mask.
    if (type == QLatin1String("isIPhoto")) {
        isiPhoto_ = info.value(S("isChecked")).toBool();
        // Keeps the check box in memory in line with the flag, because isPhoto hands that control
        // out as the sender.
        iPhotoCheck_.setState(isiPhoto_ ? 1 : 0);
        // The title is renewed just while the triangle's state is not 1.
        if (ctl(S("optionsTriangle"))->state() != 1)
            updateCheckBtnName(4);
    }
    // Comes after isiPhoto_ is updated: the options row asks isPhoto, which would otherwise answer
    // for the former state of the library.
    enableControls();
    optionsUpdate();
    // The sender decides about the refresh; without the key it is skipped.
    if (info.value(S("needsUpdate")).toBool())
        refreshSummary();
}

// ---- Collect and restore ----------------------------------------------------------------

void QBZTPhotoView::selectByTitle(CriteriaControl* popup, const QString& title)
{
    // Takes the first item with exactly this title. If none matches, an empty text included, the
    // present selection stays.
    for (const CriteriaControl::Item& item : popup->items())
        if (item.title == title) {
            popup->selectTag(item.tag);
            return;
        }
}

void QBZTPhotoView::restoreCoordinate(const QVariantMap& sub, const QString& axis, const QString& x)
{
    // axis: "latitude" or "longitude"; x: "locationLat" or "locationLon".
    const bool on = sub.value(QStringLiteral("is%1%2").arg(axis.left(1).toUpper(), axis.mid(1))).toBool();
    // The flag's key is the axis with a capital first letter after "is": "latitude" becomes
    // "isLatitude". An absent key counts as off.
    ctl(x + "Check")->setState(on ? 1 : 0);
    if (on) {
        const int op = sub.value(axis + "WhichItem").toInt();
        ctl(x + "Popup1")->selectTag(op);
        selectByTitle(ctl(x + "CardPopup"), sub.value(axis + "Ref").toString());
        ctl(x + "DegressFld1")->setText(QString::number(sub.value(axis + "DegressValue").toInt()));
        ctl(x + "MinutesFld1")->setText(QString::number(sub.value(axis + "MinutesValue").toInt()));
        // Seconds keep three decimals, so 12.5 is shown as "12.500".
        ctl(x + "SecsFld1")->setText(QString::asprintf("%1.3f", sub.value(axis + "SecondValue").toDouble()));
        // The second value is read for the range operators alone; under the others its fields are
        // hidden and keep their text.
        if (op == 7 || op == 8) {
            ctl(x + "DegressFld2")->setText(QString::number(sub.value(axis + "BetDegressValue").toInt()));
            ctl(x + "MinutesFld2")->setText(QString::number(sub.value(axis + "BetMinutesValue").toInt()));
            ctl(x + "SecsFld2")->setText(QString::asprintf("%1.3f", sub.value(axis + "BetSecondValue").toDouble()));
        }
    }
    // Runs for an axis that is off as well, so that the visible fields match its operator in
    // either case.
    popupsAction(axis == QLatin1String("latitude") ? 3 : 4);
}

void QBZTPhotoView::setButtonsValues(const QVariantMap& criteria)
{
    auto dateText = [](const QVariantMap& sub, const QString& key) {
        // A stored date is either a text, used as it is, or a number, which is worked out together
        // with the stored operation. A macro without a result gives an empty text, as does any
        // other type.
        const QVariant v = sub.value(key);
        if (v.typeId() == QMetaType::QString)
            return v.toString();
        // A boolean would also convert to a number, so it is excluded by name; otherwise true
        // would be taken for the value 1.
        if (v.isValid() && v.canConvert<qint64>() && v.typeId() != QMetaType::Bool)
            return DateMacro::performMacro(sub.value(S("operation")).toString(), v.toLongLong()).value_or(QString());
        return QString();
    };
    for (int row = 0; row < 4; ++row) {
        const QString p = kRowPrefixes[row];
        const bool on = criteria.value(kFlags[row]).toBool();
        ctl(p + "Check")->setState(on ? 1 : 0);
        // A row that is off keeps its other controls.
        if (!on || !criteria.contains(kStructs[row]))
            continue;
        const QVariantMap sub = criteria.value(kStructs[row]).toMap();
        // 0 is same, 1 is unique, 2 the row's own form. The own controls are written just for 2,
        // so the other forms leave them as they were.
        const int cell = sameUniqueCell(sub);
        switch (row) {
        case 0:
            ctl(S("dateTakenMtx"))->selectTag(cell);
            if (cell == 2) {
                ctl(S("dateTakenFld1"))->setText(dateText(sub, S("date")));
                const int op = sub.value(S("whichItem")).toInt();
                // The operator is selected before popupsAction reads it. With today or yesterday
                // that call replaces the stored date by the current one, so such a criterion moves
                // with the calendar.
                ctl(S("dateTakenPopup"))->selectTag(op);
                if (op == 7 || op == 8)
                    ctl(S("dateTakenFld2"))->setText(dateText(sub, S("betweenDate")));
                popupsAction(1);
            }
            break;
        case 1: {
            // Without a tolerance the three values go back to 0 instead of keeping those of an
            // earlier criterion. This is done for each form, ahead of the test for the own one.
            const bool tolerance = sub.value(S("isTolerance")).toBool();
            const int deg = tolerance ? sub.value(S("toleranceDegressValue")).toInt() : 0;
            const int min = tolerance ? sub.value(S("toleranceMinutesValue")).toInt() : 0;
            const double sec = tolerance ? sub.value(S("toleranceSecondValue")).toDouble() : 0.0;
            ctl(S("locationSameDegressFld"))->setText(QString::number(deg));
            ctl(S("locationSameMinutesFld"))->setText(QString::number(min));
            ctl(S("locationSameSecsFld"))->setText(QString::asprintf("%1.2f", sec));
            ctl(S("locationDegressStep"))->setState(deg);
            ctl(S("locationMinutesStep"))->setState(min);
            // The stepper holds whole numbers, so the fraction is cut off: 1.5 shows "1.50" in the
            // field and sets the stepper to 1.
            ctl(S("locationSecsStep"))->setState(int(sec));
            ctl(S("locationMtx"))->selectTag(cell);
            if (cell == 2) {
                restoreCoordinate(sub, S("latitude"), S("locationLat"));
                restoreCoordinate(sub, S("longitude"), S("locationLon"));
            }
            break;
        }
        case 2:
            ctl(S("pixelSizeMtx"))->selectTag(cell);
            if (cell == 2) {
                const int op = sub.value(S("whichItem")).toInt();
                ctl(S("pixelSizePopup"))->selectTag(op);
                // One word yields the names and keys: "Width" leads to "isWidth",
                // "pixelSizeWidthCheck", "width" and "widthBetween".
                for (const char* d : {"Width", "Height"}) {
                    const QString dim = S(d);
                    const QString lower = dim.toLower();
                    const bool on = sub.value(QStringLiteral("is") + dim).toBool();
                    ctl(QStringLiteral("pixelSize%1Check").arg(dim))->setState(on ? 1 : 0);
                    // A dimension that is off keeps the numbers in its fields.
                    if (!on)
                        continue;
                    ctl(QStringLiteral("pixelSize%1Fld1").arg(dim))->setText(QString::number(sub.value(lower).toInt()));
                    if (op == 7 || op == 8)
                        ctl(QStringLiteral("pixelSize%1Fld2").arg(dim))
                            ->setText(QString::number(sub.value(lower + "Between").toInt()));
                }
                // Called once after both dimensions, since they share one operator.
                popupsAction(2);
            } else {
                // The same and unique forms store which dimensions they compare; an absent key
                // unticks the box.
                ctl(S("pixelSizeWidthSameCheck"))->setState(sub.value(S("isSameWidth")).toBool() ? 1 : 0);
                ctl(S("pixelSizeHeightSameCheck"))->setState(sub.value(S("isSameHeight")).toBool() ? 1 : 0);
            }
            break;
        case 3:
            // Restored for each form, because the choice of make or model also words the titles of
            // the same and unique cells.
            ctl(S("cameraModelMakeMtx"))->selectTag(sub.value(S("cameraWhichItem")).toInt());
            ctl(S("cameraModelMtx"))->selectTag(cell);
            if (cell == 2) {
                ctl(S("cameraModelFld"))->setText(sub.value(S("string")).toString());
                ctl(S("cameraModelPopup"))->selectTag(sub.value(S("whichItem")).toInt());
            }
            break;
        }
    }
    // Does not depend on the four rows: the options can be stored with none of them on. Without
    // this structure the options stay as they are.
    if (criteria.contains(S("photoOptionsStruct"))) {
        const QVariantMap o = criteria.value(S("photoOptionsStruct")).toMap();
        ctl(S("iPhotoDeadRecsCheck"))->setState(o.value(S("isReportDeads")).toBool() ? 1 : 0);
        ctl(S("iPhotoAlbumCheck"))->setState(o.value(S("isCreateAlbum")).toBool() ? 1 : 0);
        const QVariant album = o.value(S("albumName"));
        // A name of another type, or none, leaves the text of the field unchanged.
        if (album.typeId() == QMetaType::QString)
            ctl(S("iPhotoAlbumFld"))->setText(album.toString());
    }
    // The closing calls rely on the restored states: the enabling reads the check boxes, and the
    // camera titles read the make matrix. The end of the update is reported after both.
    enableControls();
    updateAllCheckButtons();
    setCameraModelMtxTitle();
    setUpdateTerminated(true);
}

} // namespace ferrow
