/*
 * Builds seven check-box rows from one prefix table, keeps the duration slider and its text in
 * step, and restores the rows from a criteria dictionary. A row's number ties everything together:
 * it is the index into the table, the check box's tag and the key in names_, and 28 plus it is the
 * criterion. The constructor declares the controls and rows; the base class then derives the
 * dictionaries and the writing of criteria from those declarations. Restoring runs the other way,
 * setting the controls first and then calling checksAction so the row follows its check box.
 */
#include "QBZTSBMusicView.h"

#include "criteria/CriteriaPaneSupport.h"
#include "criteria/CriteriaText.h"
#include "platform/NotificationCenter.h"

namespace ferrow {

namespace {
inline QString S(const char* s) { return QString::fromLatin1(s); }
// The order is fixed, since the position gives the row number. Control names are the prefix plus
// "Check", "Popup" or "Fld"; duration has two numbered fields instead of "Fld".
const char* const kPrefixes[] = {"songName", "artist", "album", "genre", "year", "bitRate", "duration"};
} // namespace

QStringList QBZTSBMusicView::checkNames()
{
    QStringList out;
    for (const char* p : kPrefixes)
        out.append(S(p) + S("Check"));
    return out;
}

QBZTSBMusicView::QBZTSBMusicView(QObject* parent) : QBZTSBPane(kSBMusicPane, sbText(S("Music.title")), parent)
{
    addSection(sbText(S("Music.section.0")));
    addSection(sbText(S("Music.section.1")));
    addSection(sbText(S("Music.section.2")));
    const QList<CriteriaControl::Item> numberOps = sbItems(S("Op.number"), {1, 2, 3});
    for (int row = 0; row < 7; ++row) {
        const QString p = S(kPrefixes[row]);
        addCheck(p + S("Check"), row, sbText(QStringLiteral("Music.check.%1").arg(row)));
        // Rows 0 to 2 go to section 0, rows 3 and 4 to section 1, the rest to section 2. Row 4
        // (year) thus gets criterion 32 and section 1.
        RowDef def{p + S("Check"), 28 + row, {}, row < 3 ? 0 : row < 5 ? 1 : 2};
        const bool text = row < 4;
        if (row == 6) {
            addPopUp(S("durationPopup"), numberOps, 1);
            addField(S("durationFld1"));
            addLabel(S("durationColon"), S(":"));
            addField(S("durationFld2"));
            addLabel(S("durationStr1"), sbText(S("Music.tolerance")));
            addOther(S("durationSlider"))->withState(0);
            addLabel(S("durationSecs"), toleranceText(0));
            // The role keys are what the shared code looks controls up by, so each name here must
            // match one added just above.
            def.roles = {{S("popup1"), S("durationPopup")},     {S("field1"), S("durationFld1")},
                         {S("stringField1"), S("durationColon")}, {S("field2"), S("durationFld2")},
                         {S("stringField2"), S("durationStr1")},  {S("slider1"), S("durationSlider")},
                         {S("stringField3"), S("durationSecs")}};
        } else {
            addPopUp(p + S("Popup"), text ? paneitems::textOperators() : numberOps, 1);
            addField(p + S("Fld"));
            def.roles = {{S("popup1"), p + S("Popup")}, {S("field1"), p + S("Fld")}};
            if (row == 5) {
                addLabel(S("bitRateDescrFld"), sbText(S("Music.kbps")));
                def.roles.append({S("stringField1"), S("bitRateDescrFld")});
            }
        }
        addRow(def);
        QVariantMap names{{S("invalidString"), sbText(row < 4 ? S("Music.invalid.text") : row == 4 ? S("Music.invalid.year")
                                                     : row == 5 ? S("Music.invalid.bitRate") : S("Music.invalid.duration"))},
                          {S("MustBeGreater"), QString()},
                          {S("ExtraStr"), QString()}};
        names_.insert(row, names);
    }
    // Runs last because it walks the declared rows and looks up their controls by name.
    updateAllRows();
    startObservingInstall();
}

void QBZTSBMusicView::sliderAction(int value)
{
    // The slider's state and the text beside it are separate controls, so both are set here, as
    // they are on restore.
    ctl(S("durationSlider"))->setState(value);
    ctl(S("durationSecs"))->setText(toleranceText(value));
    updateCriteriaSummary();
}

void QBZTSBMusicView::folderOptionWasTouched(const Notification& n)
{
    EnableCommand cmd;
    for (const QString& c : checkNames())
        cmd.controlsArray.append(ctl(c));
    cmd.controlsTag = kSBMusicPane;
    cmd.enable = n.userInfo.value(S("enable")).toBool();
    // While this flag is set, controlsDict also puts each row's check box in its dictionary. It is
    // cleared straight afterwards so that later dictionaries go without it.
    setIsForDescrString(true);
    cmd.allDictionaryControls = allDicts();
    setIsForDescrString(false);
    enableForSpecialCriteria(cmd);
}

// A row that is off only has its check box cleared; its field and pop-up keep what they held.
void QBZTSBMusicView::setButtonsValues(const QVariantMap& c)
{
    for (int row = 0; row < 7; ++row) {
        const int tag = 28 + row;
        const QString p = S(kPrefixes[row]);
        const bool on = flag(c, criterionFlagKey(tag));
        ctl(p + S("Check"))->setState(on ? 1 : 0);
        const QVariantMap sub = c.value(criterionStructKey(tag)).toMap();
        const bool has = c.contains(criterionStructKey(tag));
        if (on && row < 4 && has) {
            setText(p + S("Fld"), sub.value(S("string")));
            selectTag(p + S("Popup"), sub.value(S("whichItem")));
        } else if (on && row == 4 && has) {
            setText(S("yearFld"), QString::number(criteria::integerValue(sub.value(S("year")).toString())));
            selectTag(S("yearPopup"), sub.value(S("whichItem")));
        } else if (on && row == 5) {
            // Stored as text by the panes, as a number by older writers.
            setText(S("bitRateFld"), QString::number(criteria::integerValue(sub.value(S("bitRate")).toString())));
            selectTag(S("bitRatePopup"), sub.value(S("whichItem")));
        } else if (on && row == 6 && has) {
            // The stored duration is one count of seconds, split over the two fields: 245 gives 4
            // and 5. A negative value is raised to 0 first.
            const qint64 total = qMax<qint64>(0, criteria::integerValue(sub.value(S("duration")).toString()));
            setText(S("durationFld1"), QString::number(total / 60));
            setText(S("durationFld2"), QString::number(total % 60));
            selectTag(S("durationPopup"), sub.value(S("whichItem")));
            const int tolerance = int(criteria::integerValue(sub.value(S("tolerance")).toString()));
            ctl(S("durationSlider"))->setState(tolerance);
            ctl(S("durationSecs"))->setText(toleranceText(tolerance));
        }
        // Called for rows that are off too, so that their controls also follow the check box just
        // set.
        checksAction(ctl(p + S("Check")));
    }
}

void RegisterSBMusicPane()
{
    RegisterSBPaneLoader(kSBMusicPane, [](double width, QBZTSBCriteriaViewCntrl* controller) {
        auto* pane = new QBZTSBMusicView;
        pane->initializeViewsWithWidth(width, controller);
        return pane;
    });
}

} // namespace ferrow
