/*
 * Runs a criteria pane for songs, with six criterion rows (name, artist, album, genre, year,
 * duration) and an options row. The prefixes from rowPrefixes() tie everything together: the
 * constructor registers controls as prefix plus suffix, and the dictionaries, actions and restore
 * code find them again by that name. User actions and notices from other panes change control
 * states or the library flags. isSong() then derives the sender from those, and the options row is
 * enabled to match. Saved criteria come back through setButtonsValues(), which fills the controls
 * before it runs the enabling and title passes.
 */
#include "QBZTSongView.h"

#include "engine/CriteriaKeys.h"
#include "platform/StringTable.h"

namespace ferrow {

namespace {
using Kind = CriteriaControl::Kind;

QString T(const QString& key) { return StringTable::localized(key, QStringLiteral("CriteriaPanes")); }
QString T(const char* key) { return T(QString::fromLatin1(key)); }

// The list is built on first call and then kept, so the titles keep the language of that moment.
// The tags 1 to 6 are the values stored as "whichItem" in the criteria, so renumbering them would
// change the meaning of saved searches.
const QList<CriteriaControl::Item>& textOperators()
{
    static const QList<CriteriaControl::Item> items{{1, T("MediaPanes.op.contains")},  {2, T("MediaPanes.op.startsWith")},
                                                    {3, T("MediaPanes.op.endsWith")},  {4, T("MediaPanes.op.is")},
                                                    {5, T("MediaPanes.op.isNot")},     {6, T("MediaPanes.op.doesNotContain")}};
    return items;
}
// The tags overlap with those of textOperators() but mean something else: 3 is "ends with" for an
// artist and "greater than" for a year. A stored tag can only be read together with its row.
const QList<CriteriaControl::Item>& numberOperators()
{
    static const QList<CriteriaControl::Item> items{
        {1, T("MediaPanes.op.is")}, {2, T("MediaPanes.op.lessThan")}, {3, T("MediaPanes.op.greaterThan")}};
    return items;
}

// kFlags and kStructs run parallel to the first six entries of rowPrefixes(), and
// setButtonsValues() indexes all three with the same row. Row 3, for example, is "genre",
// "isGenre" and "genreStruct". Reordering one list alone would restore values into the wrong row.
const QStringList kFlags{QStringLiteral("isSongName"), QStringLiteral("isArtist"), QStringLiteral("isAlbum"),
                         QStringLiteral("isGenre"),    QStringLiteral("isYear"),   QStringLiteral("isDuration")};
const QStringList kStructs{QStringLiteral("songNameStruct"), QStringLiteral("artistStruct"),
                           QStringLiteral("albumStruct"),    QStringLiteral("genreStruct"),
                           QStringLiteral("yearStruct"),     QStringLiteral("durationStruct")};
} // namespace

// The position in this list is the row number, and each entry is the stem of that row's control
// names. Row 6, the options, has no entry in kFlags or kStructs.
const QStringList& QBZTSongView::rowPrefixes()
{
    static const QStringList prefixes{QStringLiteral("sName"), QStringLiteral("artist"),   QStringLiteral("album"),
                                      QStringLiteral("genre"), QStringLiteral("year"),     QStringLiteral("duration"),
                                      QStringLiteral("options")};
    return prefixes;
}

QBZTSongView::QBZTSongView(int width)
{
    setPaneTag(kPaneNumber);
    setName(StringTable::localized(QStringLiteral("Music"), QStringLiteral("SearchWindow")));
    setFrame(QRect(0, 0, width, 30 + kRowCount * 24));
    // Leaves out "options", which is no criterion of its own.
    criterionPrefixes_ = rowPrefixes().mid(0, 6);
    buildControls();
    // Loading: names, views, enabling, the kept dictionary.
    names_ = namesFromStringTable(QStringLiteral("Music"), kRowCount);
    keepAllDicts();
    enableControls();
    keepAllDicts();
    startObservingInstall();
    wasEnabled_ = true;
}

QBZTSongView::~QBZTSongView() = default;

void QBZTSongView::buildControls()
{
    PaneOutlets& o = outlets_;
    const QStringList& p = rowPrefixes();
    // p is indexed directly, so kRowCount must not exceed the number of prefixes.
    for (int row = 0; row < kRowCount; ++row) {
        const QString prefix = p[row];
        addStandardRow(row, prefix, QStringLiteral("Music"), true);
        if (row < 4)
            o.add(prefix + "Popup", Kind::PopUp, 1)->withItems(textOperators(), 1);
        else if (row < 6)
            o.add(prefix + "Popup", Kind::PopUp, 1)->withItems(numberOperators(), 1);
    }
    for (const QString& prefix : {QStringLiteral("sName"), QStringLiteral("artist"), QStringLiteral("album"),
                                  QStringLiteral("genre"), QStringLiteral("year")})
        o.add(prefix + "Field", Kind::TextField);
    // Duration has no single "Field" like the five rows above: the first field holds minutes and
    // the second seconds.
    o.add(QStringLiteral("durationField1"), Kind::TextField);
    o.add(QStringLiteral("durationColon"), Kind::Label)->withText(QStringLiteral(":"));
    o.add(QStringLiteral("durationField2"), Kind::TextField);
    o.add(QStringLiteral("durationStr1"), Kind::Label)->withText(T("Music.5.tolerance"));
    // The slider's position is kept as the control's state. durationSecs repeats it as text, so
    // both start at zero.
    o.add(QStringLiteral("durationSlider"), Kind::Other)->withState(0);
    o.add(QStringLiteral("durationSecs"), Kind::Label)->withText(QStringLiteral("0"));
    o.add(QStringLiteral("optionsDeadRecsCheck"), Kind::CheckBox)->withTitle(T("Music.6.deadTracks"));
    o.add(QStringLiteral("optionsPlaylistCheck"), Kind::CheckBox)->withTitle(T("Music.6.playlist"));
    o.add(QStringLiteral("optionsStr1"), Kind::Label)->withText(T("Music.6.playlistName"));
    o.add(QStringLiteral("optionsField"), Kind::TextField);
    o.add(QStringLiteral("optionsiTunesInfo"), Kind::Label)->withText(T("Music.6.libraryInfo"));
}

// ---- Dictionaries -----------------------------------------------------------------------

ControlsDict QBZTSongView::controlsDictForRow(int row)
{
    // Valid rows are 0 to 6. The options row has its own layout, rows 0 to 4 share the one-field
    // form, and what remains below is duration.
    if (row == 6)
        return optionControlsDict();
    const QString p = rowPrefixes().value(row);
    // The dictionary's number is 10 plus the row, so duration gets 15. optionControlsDict()
    // continues the series with 16.
    ControlsDict d(10 + row);
    d.set(QStringLiteral("matrix"), ctl(p + "Mtx")).set(QStringLiteral("popup1"), ctl(p + "Popup"));
    if (row < 5) {
        d.set(QStringLiteral("field1"), ctl(p + "Field"));
        return d;
    }
    d.set(QStringLiteral("field1"), ctl(QStringLiteral("durationField1")))
        .set(QStringLiteral("field2"), ctl(QStringLiteral("durationField2")))
        .set(QStringLiteral("slider1"), ctl(QStringLiteral("durationSlider")))
        .set(QStringLiteral("stringField1"), ctl(QStringLiteral("durationColon")))
        .set(QStringLiteral("stringField2"), ctl(QStringLiteral("durationStr1")))
        .set(QStringLiteral("stringField3"), ctl(QStringLiteral("durationSecs")));
    return d;
}

ControlsDict QBZTSongView::optionControlsDict()
{
    ControlsDict d(16);
    CriteriaControl* sender = isSong();
    // The "extraSender" entry falls back to the song name box when isSong() finds nothing on.
    d.set(QStringLiteral("matrix"), ctl(QStringLiteral("optionsMtx")))
        .set(QStringLiteral("field1"), ctl(QStringLiteral("optionsField")))
        .set(QStringLiteral("check1"), ctl(QStringLiteral("optionsPlaylistCheck")))
        .set(QStringLiteral("check2"), ctl(QStringLiteral("optionsDeadRecsCheck")))
        .set(QStringLiteral("stringField1"), ctl(QStringLiteral("optionsStr1")))
        .set(QStringLiteral("stringField2"), ctl(QStringLiteral("optionsiTunesInfo")))
        .set(QStringLiteral("extraSender"), sender ? sender : ctl(QStringLiteral("sNameCheck")));
    d.setMarker(QStringLiteral("isApplSupport"), isiTunes_ || isiPod_);
    // This marker is also true when no song box and no library is on, so it says something about
    // libraries only together with "isApplSupport".
    d.setMarker(QStringLiteral("isOnlyApplSupport"), isOnlyAppSupport());
    // True only for dictionaries built while updateCheckBtnName() handles row 6.
    d.setMarker(QStringLiteral("isForValue"), isForCriteriaValue_);
    return d;
}

QStringList QBZTSongView::songChecks() const
{
    // The order is by control name, not by row, and it decides which box isSong() picks. With both
    // song name and album on, the album box is returned.
    return {QStringLiteral("albumCheck"), QStringLiteral("artistCheck"), QStringLiteral("durationCheck"),
            QStringLiteral("genreCheck"), QStringLiteral("sNameCheck"),  QStringLiteral("yearCheck")};
}

QStringList QBZTSongView::maskedControls()
{
    // The song boxes plus the two option boxes. Saving, disabling and restoring must all use this
    // same list.
    return {QStringLiteral("albumCheck"),           QStringLiteral("artistCheck"),
            QStringLiteral("durationCheck"),        QStringLiteral("genreCheck"),
            QStringLiteral("sNameCheck"),           QStringLiteral("yearCheck"),
            QStringLiteral("optionsDeadRecsCheck"), QStringLiteral("optionsPlaylistCheck")};
}

// A song box that is on wins over a library, and iTunes wins over iPod. The result is null when
// nothing is on. The library buttons are members of this pane, so the returned pointer must not
// outlive it; the casts are needed because the method is const.
CriteriaControl* QBZTSongView::isSong() const
{
    for (const QString& name : songChecks())
        if (ctl(name)->state() == 1)
            return ctl(name);
    if (isiTunes_)
        return const_cast<PlainControl*>(&iTunesCheckBtn_);
    if (isiPod_)
        return const_cast<PlainControl*>(&iPodCheckBtn_);
    return nullptr;
}

bool QBZTSongView::isOnlyAppSupport() const
{
    for (const QString& name : songChecks())
        if (ctl(name)->state() == 1)
            return false;
    return true;
}

// ---- Enabling ---------------------------------------------------------------------------

void QBZTSongView::optionsUpdate()
{
    // Without a sender the song name box stands in. It is off in that case, so the options are
    // updated against an unchecked control.
    CriteriaControl* sender = isSong();
    updateCriteriaControl(sender ? sender : ctl(QStringLiteral("sNameCheck")), optionControlsDict());
}

void QBZTSongView::updateCheckBtnName(int row)
{
    // The options row is titled as the criteria are read.
    isForCriteriaValue_ = row == 6;
    QBZTMediaPane::updateCheckBtnName(row);
    // Cleared again so that dictionaries built later, as in optionsUpdate(), do not carry the
    // marker.
    isForCriteriaValue_ = false;
}

// ---- Actions ----------------------------------------------------------------------------

void QBZTSongView::playlistCheckAction()
{
    // The name can be edited only while the playlist box is on. Switching the box off keeps the
    // typed text.
    CriteriaControl* field = ctl(QStringLiteral("optionsField"));
    if (ctl(QStringLiteral("optionsPlaylistCheck"))->state() == 1) {
        field->setEditable(true);
        field->selectText();
    } else {
        field->setEditable(false);
    }
    refreshSummary();
}

void QBZTSongView::sliderAction()
{
    ctl(QStringLiteral("durationSecs"))->setText(QString::number(ctl(QStringLiteral("durationSlider"))->state()));
    refreshSummary();
}

// ---- Libraries and other panes ----------------------------------------------------------

void QBZTSongView::appsSupportWasTouched(const QVariantMap& info)
{
    // a.
    const bool before = alreadyDisabled_;
    isImage_ = info.value(QStringLiteral("isImage")).toBool();
    isMusic_ = info.value(QStringLiteral("isMusic")).toBool();
    isMail_ = info.value(QStringLiteral("isMail")).toBool();
    const bool any = isImage_ || isMusic_ || isMail_;
    // b, d.
    if (any && !alreadyDisabled_) {
        // The guard lets only the first notice save the states; a later one would overwrite them
        // with masked ones. For the same reason saving comes before the loop.
        alreadyDisabled_ = true;
        oldConditions_ = saveStates(maskedControls());
        // Music alone also enters this branch but leaves the boxes enabled; image or mail disables
        // them.
        const bool enable = !(isImage_ || isMail_);
        for (const QString& name : maskedControls())
            ctl(name)->setEnabled(enable);
    }
    // c.
    if (!any) {
        // Once no other pane claims the search, the saved states return. The list is empty if
        // nothing was ever masked.
        alreadyDisabled_ = false;
        if (!oldConditions_.isEmpty())
            restoreStates(maskedControls(), oldConditions_);
    }
    const QString type = info.value(QStringLiteral("type")).toString();
    if (isImage_ || isMail_) {
        // e.
        if (!emptyFileIsChecked_ && alreadyDisabled_ != before && iCanEnable_)
            enableForSpecialCriteria(isFolderControlsDict(false));
    } else if (!type.isEmpty() && info.contains(QStringLiteral("checkBtn"))) {
        // f.
        const bool checked = info.value(QStringLiteral("isChecked")).toBool();
        // The flag and its button are set together because isSong() tests the flag but returns the
        // button. Another type changes neither.
        if (type == QLatin1String("isiTunes")) {
            isiTunes_ = checked;
            iTunesCheckBtn_.setState(checked ? 1 : 0);
        } else if (type == QLatin1String("isiPod")) {
            isiPod_ = checked;
            iPodCheckBtn_.setState(checked ? 1 : 0);
        }
    }
    // g.
    enableControls();
    // Must follow the flag changes above, since the sender is worked out from them.
    optionsUpdate();
    if (info.value(QStringLiteral("needsUpdate")).toBool())
        refreshSummary();
}

// ---- Collect and restore ----------------------------------------------------------------

void QBZTSongView::setButtonsValues(const QVariantMap& criteria)
{
    // a, b, c: the six rows.
    for (int row = 0; row < 6; ++row) {
        const QString p = rowPrefixes()[row];
        // A missing flag reads as false and unchecks the row. A missing struct leaves the row's
        // other controls as they were.
        ctl(p + "Check")->setState(criteria.value(kFlags[row]).toBool() ? 1 : 0);
        if (!criteria.contains(kStructs[row]))
            continue;
        const QVariantMap sub = criteria.value(kStructs[row]).toMap();
        const int cell = sameUniqueCell(sub);
        ctl(p + "Mtx")->selectTag(cell);
        // Only cell 2 uses an operator and a value; for other cells the pop-up and fields keep
        // their contents.
        if (cell != 2)
            continue;
        ctl(p + "Popup")->selectTag(sub.value(QStringLiteral("whichItem")).toInt());
        if (row < 4) {
            ctl(p + "Field")->setText(sub.value(QStringLiteral("string")).toString());
        } else if (row == 4) {
            const int year = sub.value(QStringLiteral("year")).toInt();
            // Years up to and including 1000 show as an empty field, so a missing year does not
            // appear as "0".
            ctl(p + "Field")->setText(year > 1000 ? QString::number(year) : QString());
        } else {
            // The stored duration is in seconds: 245 gives 4 and 5, without zero padding.
            const int seconds = sub.value(QStringLiteral("duration")).toInt();
            ctl(QStringLiteral("durationField1"))->setText(QString::number(seconds / 60));
            ctl(QStringLiteral("durationField2"))->setText(QString::number(seconds % 60));
            const int tolerance = sub.value(QStringLiteral("tolerance")).toInt();
            ctl(QStringLiteral("durationSlider"))->setState(tolerance);
            // The label is set here directly, as sliderAction() is not called during a restore.
            ctl(QStringLiteral("durationSecs"))->setText(QString::number(tolerance));
        }
    }
    // d. The options.
    if (criteria.contains(QStringLiteral("songOptionsStruct"))) {
        const QVariantMap o = criteria.value(QStringLiteral("songOptionsStruct")).toMap();
        const bool mp3 = o.value(QStringLiteral("isMp3")).toBool();
        const bool aac = o.value(QStringLiteral("isAAC")).toBool();
        // Both formats give cell 0, MP3 alone gives 1, and AAC alone or neither gives 2.
        ctl(QStringLiteral("optionsMtx"))->selectTag(mp3 && aac ? 0 : mp3 ? 1 : 2);
        ctl(QStringLiteral("optionsDeadRecsCheck"))->setState(o.value(QStringLiteral("isReportDeads")).toBool() ? 1 : 0);
        ctl(QStringLiteral("optionsPlaylistCheck"))->setState(o.value(QStringLiteral("isPlaylist")).toBool() ? 1 : 0);
        const QVariant name = o.value(QStringLiteral("playlistName"));
        // Only a real string is accepted; a missing name or another type leaves the field's text
        // alone.
        if (name.typeId() == QMetaType::QString)
            ctl(QStringLiteral("optionsField"))->setText(name.toString());
    }
    // e.
    enableControls();
    // Comes after all rows and options are filled, so that it works from the complete criteria.
    updateAllCheckButtons();
    setUpdateTerminated(true);
}

} // namespace ferrow
