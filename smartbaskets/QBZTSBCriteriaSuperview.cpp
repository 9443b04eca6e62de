/*
 * Turns the controls of one criteria row into a dictionary, and passes summary and restore
 * messages between a pane and its window. writeRow takes the row's tag, finds its flag and key
 * list in one table, and has criteriaWithDict fill the values by position through the writer that
 * a second table picks for that tag. A writer that returns nothing marks the row as invalid, and
 * writeRow then unticks it and writes its flag as false. Messages are addressed by the window's
 * registry number, so a pane needs its window before the install message arrives, because that is
 * when it starts observing the window.
 */
#include "QBZTSBCriteriaSuperview.h"

#include "baskets/QBZTBasketControllers.h"
#include "baskets/SmartBasketKeys.h"
#include "criteria/CriteriaText.h"
#include "criteria/CriterionValues.h"
#include "criteria/SentenceParts.h"
#include "foundation/QBDateUtilities.h"
#include "foundation/QBFileKinds.h"
#include "foundation/QBFilesUtilities.h"
#include "platform/NotificationCenter.h"
#include "platform/ObjectRegistry.h"

#include <QMap>

namespace ferrow {

using namespace criteria;
namespace sk = smartkeys;

namespace {

// Splits the shared controls from the row's own ones inside a single dictionary; both passes of
// updateCriteriaControl sort the keys by this prefix.
const QString kCommonPrefix = QStringLiteral("controlInCommon/");

// The map is built on first use, so a loader registered from a static initialiser in another
// source file still finds it ready.
QMap<int, SBPaneLoader>& loaders()
{
    static QMap<int, SBPaneLoader> map;
    return map;
}

// A ticked check box that is disabled counts as off, so a row inside a switched-off group is not
// written.
bool onAndEnabled(CriteriaControl* c) { return c->state() == 1 && c->isEnabled(); }

// These are the range operators of names, dates, angles and pixel counts. Size does not use this
// test: its range operators are 4 and 5.
bool isBetween(int op) { return op == 7 || op == 8; }

// A typed date in the form the writer checks (long style).
bool validDate(QString* text, long style) { return QBDateUtilities::sharedControl().isValidStringDate(text, style); }

// Accepts ASCII digits only, so a sign, a space, a decimal point or a digit of another script
// makes the text fail.
bool allDigits(const QString& text)
{
    // Without this test the loop would run zero times and an empty text would pass as a number.
    if (text.isEmpty())
        return false;
    for (QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

// The position of a key in keys is the index the writers pass to v.set, so reordering a list moves
// values under the wrong names.
struct RowKeys {
    QString flag;
    QString structKey;
    QStringList keys;
};

// Indexes 0 to 3 are the tolerance, whose keys are the same for both axes. Index 4 is the
// operator, 5 to 8 the first angle and its reference, 9 to 11 the second angle. With axis
// "latitude", index 5 becomes "latitudeDegressValue"; the spelling is part of the stored key and
// has to stay.
QStringList coordinateKeys(const QString& axis)
{
    return {sk::kIsTolerance,
            sk::kToleranceDegrees,
            sk::kToleranceMinutes,
            sk::kToleranceSeconds,
            axis + QStringLiteral("WhichItem"),
            axis + QStringLiteral("DegressValue"),
            axis + QStringLiteral("MinutesValue"),
            axis + QStringLiteral("SecondValue"),
            axis + QStringLiteral("Ref"),
            axis + QStringLiteral("BetDegressValue"),
            axis + QStringLiteral("BetMinutesValue"),
            axis + QStringLiteral("BetSecondValue")};
}

// Ties each criterion tag to its flag, its sub-dictionary and its ordered keys. A change to a key
// list here needs the same change in the indexes used by the writer of that tag.
const QMap<int, RowKeys>& rowTable()
{
    static const QMap<int, RowKeys> table = [] {
        QMap<int, RowKeys> t;
        const QStringList date{sk::kWhichItem, sk::kDate, sk::kBetweenDate};
        const QStringList list{sk::kWhichItem, sk::kString};
        const QStringList one{sk::kWhichItem};
        const QStringList two{sk::kWhichItem, sk::kWhichItem2};
        const QStringList items{sk::kWhichItem, sk::kWhichItems};
        const QStringList group{sk::kWhichItem, sk::kWhichItem2, sk::kMultipleReport};
        const QStringList lib{sk::kWhichItem, sk::kLibArray};
        // A plain name fills indexes 0 and 1, while a range of names fills 0, 2 and 3 and leaves
        // the text at index 1 unset.
        t[0] = {sk::kIsName, sk::kNameStruct,
                {sk::kWhichItem, sk::kString, sk::kWhichItem2, sk::kSeparator, sk::kArraySeparators}};
        t[1] = {sk::kIsModified, sk::kModifiedStruct, date};
        t[2] = {sk::kIsCreated, sk::kCreatedStruct, date};
        t[3] = {sk::kIsType, sk::kTypeStruct, list};
        t[4] = {sk::kIsExtension, sk::kExtensionStruct, list};
        t[5] = {sk::kIsCreator, sk::kCreatorStruct, list};
        // The unit comes last, at index 3, although size() sets it before the sizes at 1 and 2;
        // the index decides the key, not the order of the calls.
        t[6] = {sk::kIsSize, sk::kSizeStruct, {sk::kWhichItem, sk::kSize, sk::kBeetweenSize, sk::kSizeScale}};
        t[7] = {sk::kIsKind, sk::kKindStruct, two};
        t[8] = {sk::kIsLabel, sk::kLabelStruct, two};
        t[9] = {sk::kIsPermissions, sk::kPermissionsStruct, one};
        t[10] = {sk::kIsFerrowLabel, sk::kFerrowLabelStruct, items};
        t[11] = {sk::kIsDuplicateIn, sk::kDuplicateInStruct, items};
        t[12] = {sk::kIsLocation, sk::kLocationStruct, {sk::kWhichItem, sk::kPath, sk::kSearchSubFolder}};
        t[13] = {sk::kIsReportGroup, sk::kReportGroupStruct, one};
        t[14] = {sk::kIsDateCreatedGroup, sk::kDateCreatedGroupStruct, group};
        t[15] = {sk::kIsDateModifiedGroup, sk::kDateModifiedGroupStruct, group};
        t[16] = {sk::kIsSizeGroup, sk::kSizeGroupStruct, group};
        t[17] = {sk::kIsBitRateGroup, sk::kBitRateGroupStruct, group};
        t[18] = {sk::kIsiTunesLib, sk::kITunesLibStruct, one};
        t[19] = {sk::kIsiTunesIsIn, sk::kITunesIsInStruct, lib};
        t[20] = {sk::kIsiPodLib, sk::kIPodLibStruct, one};
        // The empty entry gives tag 21 an empty flag, which makes writeRow leave before it touches
        // the criteria.
        t[21] = {};
        t[22] = {sk::kIsiPhotoLib, sk::kIPhotoLibStruct, one};
        t[23] = {sk::kIsiPhotoIsIn, sk::kIPhotoIsInStruct, lib};
        t[24] = {sk::kIsApertureLib, sk::kApertureLibStruct, one};
        t[25] = {sk::kIsApertureIsIn, sk::kApertureIsInStruct, lib};
        t[26] = {sk::kIsMailLib, sk::kMailLibStruct, one};
        t[27] = {sk::kIsMailIsIn, sk::kMailIsInStruct, lib};
        t[28] = {sk::kIsSongName, sk::kSongNameStruct, list};
        t[29] = {sk::kIsArtist, sk::kArtistStruct, list};
        t[30] = {sk::kIsAlbum, sk::kAlbumStruct, list};
        t[31] = {sk::kIsGenre, sk::kGenreStruct, list};
        t[32] = {sk::kIsYear, sk::kYearStruct, {sk::kWhichItem, sk::kYear}};
        t[33] = {sk::kIsBitRate, sk::kBitRateStruct, {sk::kWhichItem, sk::kBitRate}};
        // The tolerance is index 2 and the duration in seconds index 1.
        t[34] = {sk::kIsDuration, sk::kDurationStruct, {sk::kWhichItem, sk::kDuration, sk::kTolerance}};
        t[35] = {sk::kIsDateTaken, sk::kDateTakenStruct, date};
        t[36] = {sk::kIsLatLocationTaken, sk::kLocationLatTakenStruct, coordinateKeys(QStringLiteral("latitude"))};
        t[37] = {sk::kIsLonLocationTaken, sk::kLocationLonTakenStruct, coordinateKeys(QStringLiteral("longitude"))};
        t[38] = {sk::kIsWidthPixelsSize, sk::kPixelsWidthStruct, {sk::kWhichItem, sk::kWidth, sk::kWidthBetween}};
        t[39] = {sk::kIsHeightPixelsSize, sk::kPixelsHeightStruct, {sk::kWhichItem, sk::kHeight, sk::kHeightBetween}};
        t[40] = {sk::kIsOrientation, sk::kOrientationStruct, two};
        t[41] = {sk::kIsCameraMake, sk::kCameraMakeStruct, list};
        t[42] = {sk::kIsCameraModel, sk::kCameraModelStruct, list};
        return t;
    }();
    return table;
}

using Written = std::optional<QVariantMap>;

// One row being written: its controls, its values, its tag and operator.
struct RowWriting {
    // Both references are borrowed from the running criteriaWithDict call, so a RowWriting must
    // not outlive it.
    const ControlsDict& c;
    CriterionValues& v;
    int T = 0;
    // Read from the row's own "popup1". The pixel rows ignore it and take the operator they share
    // with their sister row.
    int O = 0;

    CriteriaControl* ctl(const char* key) const { return c[QString::fromLatin1(key)]; }
    CriteriaControl* common(const char* key) const
    {
        // Looks the control up under its prefixed key, so a row can hold its own "field1" and a
        // shared "field1" side by side.
        return c[QBZTSBCriteriaSuperview::commonKey(QString::fromLatin1(key))];
    }
    QString text(const char* key) const { return ctl(key)->text(); }
    qint64 integer(const char* key) const { return integerValue(text(key)); }

    bool readCommonValue();
    Written nameRange();
    Written dates();
    Written typeList();
    Written size();
    Written twoPopups();
    Written oneOperator();
    Written labelList();
    Written location();
    Written matrix();
    Written popupsAndCheck();
    Written year();
    Written bitRate();
    Written duration();
    Written angle();
    Written pixels();
};

// 2-3. The common text check and the common value; false when the row's text
// is missing.
bool RowWriting::readCommonValue()
{
    // A row without "field1" passes with no value set, so its writer has to store the operator
    // itself, as twoPopups and oneOperator do.
    if (!c.has(QStringLiteral("field1")))
        return true;
    const bool E = text("field1").isEmpty();
    // An empty text ends the row here except for five tags that decide later: a range of names
    // does not need the field, and the type lists and the size make their own check.
    if (E && T != 0 && T != 3 && T != 4 && T != 5 && T != 6)
        return false;
    // A plain name needs its text. With operator 7 or 8 the value comes from "popup2" and "combo1"
    // instead, so the empty field is accepted.
    if (T == 0 && !isBetween(O) && E)
        return false;
    static const QList<int> ownValues{1, 2, 3, 4, 5, 34, 35, 36, 37, 38, 39};
    // The other rows get the operator and the raw text here. For tags 6 and 32 the writer later
    // replaces the text at index 1 with a number; for tag 33 the text stays.
    if (!ownValues.contains(T) && !(T == 0 && isBetween(O))) {
        v.set(0, O);
        v.set(1, text("field1"));
    }
    return true;
}

// Name (0): a range of names.
Written RowWriting::nameRange()
{
    // A plain name is already complete after readCommonValue, so only the range adds values.
    if (isBetween(O)) {
        v.set(0, O);
        v.set(2, ctl("popup2")->selectedTag());
        v.set(3, ctl("combo1")->text());
    }
    return v.dict();
}

// Dates (1, 2, 35): a date, or a range of two in order.
Written RowWriting::dates()
{
    // The check gets a local copy by pointer. The comparison below uses that copy, while the value
    // stored is read again from the field.
    QString first = text("field1");
    if (!validDate(&first, QBDateStyleLong))
        return std::nullopt;
    // Setting values before the second date is checked does no harm: on a refusal the caller gets
    // nothing and the values are dropped with the call.
    v.set(0, O);
    v.set(1, text("field1"));
    if (isBetween(O)) {
        QString second = text("field2");
        if (!validDate(&second, QBDateStyleLong))
            return std::nullopt;
        bool ok = false;
        // A comparison that could not be made refuses the row just as a wrong order does, so both
        // the answer and ok have to be true.
        if (!QBDateUtilities::sharedControl().dateStringIsSmaller(first, second, &ok) || !ok)
            return std::nullopt;
        v.set(2, text("field2"));
    }
    return v.dict();
}

// Types, extensions, creators (3, 4, 5): the list normalised into its field.
Written RowWriting::typeList()
{
    QString list = text("field1");
    // Tag 4 passes false where tags 3 and 5 pass true, so extensions are normalised under a
    // different setting. A list that cannot be normalised refuses the row.
    if (!normaliseTypeList(&list, T != 4, nullptr))
        return std::nullopt;
    // The normalised text goes back into the field, so what the user sees and what is stored are
    // the same.
    ctl("field1")->setText(list);
    v.set(0, O);
    v.set(1, list);
    return v.dict();
}

// Size (6): bytes of one size or of a range in order.
Written RowWriting::size()
{
    const qint64 first = integer("field1");
    // Zero and negative sizes are refused as well as an empty field, and this happens before the
    // unit is read.
    if (text("field1").isEmpty() || first < 1)
        return std::nullopt;
    const int unit = ctl("popup2")->selectedTag();
    v.set(0, O);
    // The unit is stored beside sizes that are already converted to bytes.
    v.set(3, unit);
    v.set(1, sizeInBytes(first, unit));
    if (O == 4 || O == 5) {
        const qint64 second = integer("field2");
        // The numbers can be compared before conversion because both ends use the same unit. Equal
        // ends are refused: 10 to 10 fails, 10 to 11 passes.
        if (text("field2").isEmpty() || second < 1 || second <= first)
            return std::nullopt;
        v.set(2, sizeInBytes(second, unit));
    }
    return v.dict();
}

// Two popups (7, 8, 40).
Written RowWriting::twoPopups()
{
    // Both values are pop-up tags, so this row has no input to refuse.
    v.set(0, O);
    v.set(1, ctl("popup2")->selectedTag());
    return v.dict();
}

// The operator alone (9, 18-27).
Written RowWriting::oneOperator()
{
    v.set(0, O);
    return v.dict();
}

// Location labels, comments (10, 11): the ticked items, at least one.
Written RowWriting::labelList()
{
    const QVariantList items = QBZTSBCriteriaSuperview::multiplePopupValue(ctl("popup2"));
    // With nothing ticked the row is invalid, and writeRow unticks its check box.
    if (items.isEmpty())
        return std::nullopt;
    v.set(0, O);
    v.set(1, items);
    return v.dict();
}

// Location (12): a path that still names an item.
Written RowWriting::location()
{
    QString p = ctl("stringField1")->text();
    // The lookup gets the path by pointer and is skipped for an empty one. The test after it reads
    // the path again, so a path emptied by the lookup is refused too, and what is stored is the
    // path as the lookup left it.
    if (!p.isEmpty())
        QBFilesUtilities::sharedControl().itemInfo(0, &p);
    if (p.isEmpty())
        return std::nullopt;
    v.set(0, O);
    v.set(1, p);
    v.set(2, ctl("check2")->state() == 1);
    return v.dict();
}

// Label matrix (13).
Written RowWriting::matrix()
{
    // Index 0 holds the selected cell here, not the operator of a pop-up.
    v.set(0, ctl("matrix")->selectedTag());
    return v.dict();
}

// Two popups and a check box (14-17).
Written RowWriting::popupsAndCheck()
{
    v.set(0, O);
    v.set(1, ctl("popup2")->selectedTag());
    v.set(2, ctl("check2")->state() == 1);
    return v.dict();
}

// Year (32): four digits.
Written RowWriting::year()
{
    const QString value = text("field1");
    // 1999 passes, while 99, 19a9 and 0000 are refused.
    if (value.size() != 4 || !allDigits(value) || integerValue(value) == 0)
        return std::nullopt;
    v.set(0, O);
    // Replaces the text that readCommonValue put at index 1 with a whole number.
    v.set(1, int(integerValue(value)));
    return v.dict();
}

// Bit rate (33): a rate the reader can read, a positive whole number kept as
// text.
Written RowWriting::bitRate()
{
    // Only a check: the operator and the text were already stored by readCommonValue. 128 passes,
    // while 128.5, -1 and 0 are refused.
    if (!allDigits(text("field1")) || integer("field1") < 1)
        return std::nullopt;
    return v.dict();
}

// Duration (34): minutes and seconds as seconds, and the tolerance.
Written RowWriting::duration()
{
    QString minutes = text("field1");
    const QString seconds = text("field2");
    // The tolerance is set before the check, and is dropped with the other values if the time is
    // refused.
    v.set(2, int(integer("stringField3")));
    if (!QBDateUtilities::isValidStringWithMinutes(&minutes, seconds, text("stringField1")))
        return std::nullopt;
    v.set(0, O);
    // Minutes are read again from the field, because the local copy went to the check by pointer.
    // 3 minutes 25 seconds gives 3 * 60 + 25 = 205.
    v.set(1, int(integer("field1") * 60 + integerValue(seconds)));
    return v.dict();
}

// Latitude, longitude (36, 37): the shared tolerance, an angle or a range.
Written RowWriting::angle()
{
    // The tolerance comes from the shared controls, so the latitude and longitude rows write the
    // same one.
    const qint64 td = integerValue(common("field1")->text());
    const qint64 tm = integerValue(common("field2")->text());
    const double ts = doubleValue(common("field3")->text());
    // One part other than zero is enough to store all four tolerance values. When all are zero,
    // indexes 0 to 3 keep their starting values.
    if (td != 0 || tm != 0 || ts != 0.0) {
        v.set(0, true);
        v.set(1, int(td));
        v.set(2, int(tm));
        v.set(3, ts);
    }
    v.set(4, O);
    v.set(5, int(integer("field1")));
    v.set(6, int(integer("field2")));
    v.set(7, doubleValue(text("field3")));
    // The reference is stored as the title shown in the pop-up, not as its tag.
    v.set(8, ctl("popup2")->selectedTitle());
    // Equal ends are accepted here, unlike in size() and pixels(), since only a second angle below
    // the first is refused.
    if (isBetween(O)) {
        // A range compares whole values; a reversed one is refused.
        if (arcSecondsOf(text("field4"), text("field5"), text("field6"))
            < arcSecondsOf(text("field1"), text("field2"), text("field3")))
            return std::nullopt;
        // The second angle has no reference of its own; both ends use the one at index 8.
        v.set(9, int(integer("field4")));
        v.set(10, int(integer("field5")));
        v.set(11, doubleValue(text("field6")));
    }
    return v.dict();
}

// Pixel counts (38, 39) under the shared operator.
Written RowWriting::pixels()
{
    // Width and height share one operator pop-up, so the range test below has to use this value
    // and not O.
    const int shared = common("popup1")->selectedTag();
    const qint64 first = integer("field1");
    // An empty "field1" was already refused by readCommonValue; this refuses zero and negative
    // counts.
    if (first < 1)
        return std::nullopt;
    v.set(0, shared);
    v.set(1, int(first));
    if (isBetween(shared)) {
        const qint64 second = integer("field2");
        // The second count has to be larger: 800 to 800 is refused, 800 to 801 passes.
        if (second < 1 || second <= first)
            return std::nullopt;
        v.set(2, int(second));
    }
    return v.dict();
}

// One row per criterion shape; a tag without a row writes its common value.
struct RowWriterRule {
    // Each tag stands in one rule only. The search stops at the first match, so a tag added to a
    // second rule would never reach it.
    QList<int> tags;
    Written (RowWriting::*write)();
};

// Tags 28 to 31, 41 and 42 have no rule: their operator and text come from readCommonValue alone.
const QList<RowWriterRule>& rowWriterRules()
{
    static const QList<RowWriterRule> rules{
        {{0}, &RowWriting::nameRange},
        {{1, 2, 35}, &RowWriting::dates},
        {{3, 4, 5}, &RowWriting::typeList},
        {{6}, &RowWriting::size},
        {{7, 8, 40}, &RowWriting::twoPopups},
        {{9, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27}, &RowWriting::oneOperator},
        {{10, 11}, &RowWriting::labelList},
        {{12}, &RowWriting::location},
        {{13}, &RowWriting::matrix},
        {{14, 15, 16, 17}, &RowWriting::popupsAndCheck},
        {{32}, &RowWriting::year},
        {{33}, &RowWriting::bitRate},
        {{34}, &RowWriting::duration},
        {{36, 37}, &RowWriting::angle},
        {{38, 39}, &RowWriting::pixels},
    };
    return rules;
}

} // namespace

// ---- Loaders -------------------------------------------------------------------------------------------

void RegisterSBPaneLoader(int paneTag, SBPaneLoader loader)
{
    // An empty function is never stored, so an entry in the map can always be called.
    if (loader)
        loaders().insert(paneTag, std::move(loader));
    else
        loaders().remove(paneTag);
}

// An unknown tag gives an empty function and adds no entry. Test the result before calling it,
// since calling an empty std::function throws.
SBPaneLoader SBPaneLoaderFor(int paneTag) { return loaders().value(paneTag); }

// ---- Hierarchy ---------------------------------------------------------------------------------------------

QBZTSBCriteriaSuperview::QBZTSBCriteriaSuperview(QObject* parent) : ViewState(parent) {}

QBZTSBCriteriaSuperview::~QBZTSBCriteriaSuperview()
{
    // The registered handlers capture this, so they have to go before the object does.
    NotificationCenter::local().removeObservers(this);
}

// "field1" becomes "controlInCommon/field1".
QString QBZTSBCriteriaSuperview::commonKey(const QString& role) { return kCommonPrefix + role; }

bool QBZTSBCriteriaSuperview::hasCommonControls(const ControlsDict& controls)
{
    for (auto it = controls.controls().begin(); it != controls.controls().end(); ++it)
        if (it.key().startsWith(kCommonPrefix))
            return true;
    return false;
}

QObject* QBZTSBCriteriaSuperview::window() const
{
    // A view's own window wins; otherwise the search climbs the superviews and ends with null at a
    // top view that has none. A pane inside a container therefore needs no window of its own.
    if (window_)
        return window_;
    return superview_ ? superview_->window() : nullptr;
}

void QBZTSBCriteriaSuperview::setWindow(QObject* window)
{
    // Setting the same window again sends no signal.
    if (window_ == window)
        return;
    window_ = window;
    emit windowChanged(window);
}

QString QBZTSBCriteriaSuperview::windowIdString() const
{
    QObject* w = window();
    // The empty string stands for "no window", and postToWindow and observeWindow test for it.
    return w ? ObjectRegistry::idString(w) : QString();
}

QString QBZTSBCriteriaSuperview::idString() const
{
    return ObjectRegistry::idString(const_cast<QBZTSBCriteriaSuperview*>(this));
}

void QBZTSBCriteriaSuperview::addSubview(QBZTSBCriteriaSuperview* view)
{
    // Null, the view itself and a view already added are ignored, so a subview is listed once and
    // the signal is sent once.
    if (!view || view == this || subviews_.contains(view))
        return;
    // Set before the signal, so a listener can already reach the window through the new subview.
    view->superview_ = this;
    subviews_.append(view);
    emit subviewAdded(view);
}

// ---- Messages ------------------------------------------------------------------------------------------------

void QBZTSBCriteriaSuperview::updateCriteriaSummary()
{
    // The start message has to come first, because the panes post their fragments in answer to the
    // second one.
    postToWindow(sbnote::kStartUpdateSummaryField);
    postToWindow(sbnote::kCreateSummaryString);
}

void QBZTSBCriteriaSuperview::updateCriteriaSummaryWithDict(const PaneDict& pane)
{
    postToWindow(sbnote::kJustUpdateSummaryField, summaryFragmentWithDict(pane));
}

void QBZTSBCriteriaSuperview::setControlsValueFromCriteria(const QVariantMap& criteria)
{
    postToWindow(sbnote::kSetControlsValueFromDictionary, criteria);
}

void QBZTSBCriteriaSuperview::postToWindow(const QString& name, const QVariantMap& info)
{
    const QString id = windowIdString();
    // Without a window the message is dropped silently, so a pane can be built and changed before
    // it is placed in the panel.
    if (!id.isEmpty())
        NotificationCenter::local().post(name, id, info);
}

void QBZTSBCriteriaSuperview::observeWindow(const QString& name, std::function<void(const Notification&)> handler)
{
    // The handler is tied to the number the window has at this moment. With no window nothing is
    // registered and no error is given, so set the window before sending the install message.
    const QString id = windowIdString();
    if (!id.isEmpty())
        NotificationCenter::local().addObserver(this, name, id, std::move(handler));
}

void QBZTSBCriteriaSuperview::startObservingInstall()
{
    // The pane's own number is used because its window may not be known yet when the pane is
    // built.
    NotificationCenter::local().addObserver(this, sbnote::kInstallCriteriaNotification, idString(),
                                            [this](const Notification& n) { installCriteriaNotification(n); });
}

void QBZTSBCriteriaSuperview::initializeViewsWithWidth(double width, QBZTSBCriteriaViewCntrl* controller)
{
    controller_ = controller;
    // The fraction of the width is cut off, so 320.9 becomes 320.
    setFrameSize(QSize(int(width), frame().height()));
}

void QBZTSBCriteriaSuperview::installCriteriaNotification(const Notification&)
{
    observeWindow(sbnote::kCreateSummaryString, [this](const Notification& m) { createSummaryString(m); });
    observeWindow(sbnote::kSetControlsValueFromDictionary,
                  [this](const Notification& m) { setControlsValueFromDictionary(m); });
    if (observesFolderOption())
        observeWindow(sbnote::kFolderOptionWasTouched, [this](const Notification& m) { folderOptionWasTouched(m); });
    // Removed once the window is observed, so a second install message cannot add another set of
    // handlers.
    NotificationCenter::local().removeObservers(this, sbnote::kInstallCriteriaNotification);
}

void QBZTSBCriteriaSuperview::setControlsValueFromDictionary(const Notification& n)
{
    setButtonsValues(n.userInfo);
}

void QBZTSBCriteriaSuperview::createSummaryString(const Notification&)
{
    // Set before allDicts() because the panes put "check1" into their rows only while this flag is
    // on. It stays on until the fragment is built and posted.
    isForDescrString_ = true;
    const PaneDict pane = allDicts();
    updateCriteriaSummaryWithDict(pane);
    isForDescrString_ = false;
}

// ---- Multi-select pop-ups ------------------------------------------------------------------------------------

QList<int> QBZTSBCriteriaSuperview::multiplePopupSelectionImages(CriteriaControl* popup)
{
    QList<int> tags;
    for (const CriteriaControl::Item& item : popup->items()) {
        if (item.state != 1 || !item.enabled)
            continue;
        tags.append(item.tag);
        // The item that ends the list is itself kept: with 2, 5, 11 and 12 ticked the result is 2,
        // 5, 11.
        if (item.tag > 9)
            break;
    }
    return tags;
}

QVariantList QBZTSBCriteriaSuperview::multiplePopupValue(CriteriaControl* popup)
{
    QVariantList out;
    for (const CriteriaControl::Item& item : popup->items()) {
        if (item.state != 1 || !item.enabled)
            continue;
        // Items from 10 upwards are written by tag. Unlike multiplePopupSelectionImages, the loop
        // goes on, so later ticked items are kept as well.
        if (item.tag >= 10) {
            out.append(item.tag);
            continue;
        }
        const QVariant& rep = item.representedObject;
        // The object test comes first: a label basket gives its label number. A plain number is
        // taken as it is, and a pointer to some other object is kept out of the number branch, so
        // it falls back to the item's tag.
        if (auto* label = qobject_cast<QBZTLabelBasketController*>(rep.value<QObject*>()))
            out.append(label->theFerrowLabel());
        else if (rep.canConvert<int>() && rep.isValid() && rep.typeId() != QMetaType::QObjectStar)
            out.append(rep.toInt());
        else
            out.append(item.tag);
    }
    return out;
}

// ---- Enabling -----------------------------------------------------------------------------------------------------

void QBZTSBCriteriaSuperview::updateCriteriaControl(CriteriaControl* check, const ControlsDict& controls)
{
    // A missing check box is replaced by the shared empty control, so the tests below need no null
    // check.
    if (!check)
        check = CriteriaControl::none();
    // 1. Whether the row is on.
    const bool on = check->isButton() && check->state() == 1 && check->isEnabled();
    // 2. The row's own controls; static texts never change.
    static const QStringList skipped{QStringLiteral("check1"), QStringLiteral("locationsArray"),
                                     QStringLiteral("extraCheck")};
    for (auto it = controls.controls().begin(); it != controls.controls().end(); ++it) {
        const QString& key = it.key();
        // The row's check box must be left out: switching it off along with its row would leave
        // the user no way to tick it again. Shared controls wait for the third step.
        if (skipped.contains(key) || key.startsWith(kCommonPrefix))
            continue;
        CriteriaControl* c = it.value();
        if (c->isTextField()) {
            // Unbordered text fields are captions and keep their look; bordered ones change
            // whether they can be edited.
            if (c->isBordered()) {
                c->setEditable(on);
                c->redraw();
            }
            // The combo box counts as a text field here but also has to be enabled or disabled as
            // a control.
            if (key == QLatin1String("combo1"))
                c->setEnabled(on);
        } else {
            c->setEnabled(on);
        }
    }
    // 3. Controls shared with the sister row stay live while it is on.
    if (hasCommonControls(controls) && controls.has(QStringLiteral("extraCheck"))) {
        // If this row is on, the shared controls are switched on. If it is off and the sister is
        // ticked, they are left alone; if both are off, they are switched off. A row with shared
        // controls but no "extraCheck" does not change them.
        const bool sisterOn = controls[QStringLiteral("extraCheck")]->state() == 1;
        for (auto it = controls.controls().begin(); it != controls.controls().end(); ++it) {
            if (!it.key().startsWith(kCommonPrefix))
                continue;
            CriteriaControl* c = it.value();
            if (c->isTextField()) {
                if (c->isBordered()) {
                    if (!on && sisterOn)
                        continue;
                    c->setEditable(on);
                    c->redraw();
                }
            } else if (on || !sisterOn) {
                c->setEnabled(on);
            }
        }
    }
    // 4. The first field takes the focus.
    if (on && controls.has(QStringLiteral("field1")))
        controls[QStringLiteral("field1")]->selectText();
}

void QBZTSBCriteriaSuperview::enableForSpecialCriteria(const EnableCommand& command)
{
    // The group is switched before the rows are updated, because updateCriteriaControl reads
    // whether each check box is enabled.
    for (CriteriaControl* c : command.controlsArray)
        if (c)
            c->setEnabled(command.enable);
    // The alternate controls are only ever switched on here, when the group goes off; switching
    // the group on leaves them as they are.
    if (!command.enable)
        for (CriteriaControl* c : command.alternateControlsArray)
            if (c)
                c->setEnabled(true);
    for (const ControlsDict& row : command.allDictionaryControls.allControlsDicts)
        updateCriteriaControl(row[QStringLiteral("check1")], row);
    // Sent once after all rows are settled, so the summary is not built from a half-changed group.
    updateCriteriaSummary();
}

// ---- Keys ----------------------------------------------------------------------------------------------------------

QStringList QBZTSBCriteriaSuperview::criterionKeys(int tag) { return rowTable().value(tag).keys; }
// A tag outside the table gives an empty string, which writeRow takes as "this row writes
// nothing".
QString QBZTSBCriteriaSuperview::criterionFlagKey(int tag) { return rowTable().value(tag).flag; }
QString QBZTSBCriteriaSuperview::criterionStructKey(int tag) { return rowTable().value(tag).structKey; }

std::optional<QVariantMap> QBZTSBCriteriaSuperview::writeRow(CriteriaControl* check, const ControlsDict& controls,
                                                             QVariantMap* into)
{
    const int tag = controls.number();
    const QString flag = criterionFlagKey(tag);
    // Leaves the criteria without a flag, unlike a row that is off, which writes its flag as
    // false.
    if (flag.isEmpty() || !into)
        return std::nullopt;
    if (!check || !onAndEnabled(check)) {
        into->insert(flag, false);
        return std::nullopt;
    }
    std::optional<QVariantMap> sub = criteriaWithDict(controls, criterionKeys(tag));
    if (!sub) {
        // The tick is cleared before checksAction() runs, so the pane's override sees the row as
        // off when it updates the controls.
        check->setState(0);
        checksAction(check);
        into->insert(flag, false);
        return std::nullopt;
    }
    into->insert(flag, true);
    into->insert(criterionStructKey(tag), *sub);
    return sub;
}

void QBZTSBCriteriaSuperview::finishCriteria(QVariantMap* criteria)
{
    if (!criteria)
        return;
    criteria->remove(QStringLiteral("isiPodIsIn"));
    // Runs after all rows are written, since it compares two flags. Latitude true with longitude
    // false drops the longitude flag; when both are true, both stay.
    if (criteria->value(sk::kIsLatLocationTaken).toBool() && !criteria->value(sk::kIsLonLocationTaken).toBool())
        criteria->remove(sk::kIsLonLocationTaken);
}

// ---- Writer ----------------------------------------------------------------------------------------------------------

std::optional<QVariantMap> QBZTSBCriteriaSuperview::criteriaWithDict(const ControlsDict& c, const QStringList& keys)
{
    // 1. Every value NO.
    CriterionValues v(keys);
    // Built after the values object, to which it keeps a reference; the operator is read once here
    // and holds for the whole row.
    RowWriting w{c, v, c.number(), c[QStringLiteral("popup1")]->selectedTag()};
    if (!w.readCommonValue())
        return std::nullopt;
    // 4-5. By tag, the sub-dictionary.
    for (const RowWriterRule& rule : rowWriterRules())
        if (rule.tags.contains(w.T))
            return (w.*rule.write)();
    // Reached by rows without a rule, whose values were set by readCommonValue.
    return v.dict();
}

} // namespace ferrow
