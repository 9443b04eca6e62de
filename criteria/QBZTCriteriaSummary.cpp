// One pane's summary paragraph and the titles of closed criteria.
#include "QBZTCriteriaSuperview.h"

#include "foundation/QBInterfaceUtilities.h"
#include "platform/NotificationCenter.h"

#include <QFont>
#include <QFontMetricsF>

#include <cmath>

namespace ferrow {

// Returns the paragraph plus a string of runs, each "start,length,kind" closed by "#_#", where
// kind 1 is the title and 2 an invalid sentence. With a six-letter pane name the title run is
// "0,6,1#_#", and the first sentence starts at 8, after two line breaks.
QVariantMap QBZTCriteriaSuperview::summaryFragmentWithDict(const PaneDict& pane)
{
    QString text;
    QString runs;
    // Counts from the highest key, not the number of entries, so a gap in the keys does not cut
    // off later criteria.
    const int count = pane.allMainDictsViews.isEmpty() ? 0 : pane.allMainDictsViews.lastKey() + 1;
    for (int i = 0; i < count; ++i) {
        // 1. Only a ticked, enabled criterion is described (one without a
        // check box always is).
        setCriteriIsInvalid(false);
        CriteriaControl* check = pane.allMainDictsViews.value(i).check;
        if (check && check->isButton() && !(check->state() == 1 && check->isEnabled()))
            continue;
        if (i >= pane.allControlsDicts.size())
            continue;
        // 2. Its sentence.
        const ControlsDict& controls = pane.allControlsDicts[i];
        const int n = controls.number();
        // May raise the invalid flag, which is why the flag is cleared at the top of each round
        // and read just after this call.
        QString sentence = stringFromCntrlDict(controls, pane.allNamesDicts, check);
        // 3. The title before the first sentence.
        if (!sentence.isEmpty() && text.isEmpty()) {
            runs += QStringLiteral("%1,%2,1#_#").arg(0).arg(pane.name.size());
            text += pane.name + QStringLiteral("\n\n");
        }
        // 4. Its run.
        if (criteriIsInvalid() && !sentence.isEmpty()) {
            // text.size() is the start of the sentence because the sentence has not been appended
            // yet.
            runs += QStringLiteral("%1,%2,2#_#").arg(text.size()).arg(sentence.size());
            setCriteriIsInvalid(false);
        } else {
            // A valid or empty sentence still gets a zero run; criteria skipped above add none.
            runs += QStringLiteral("0,0,0#_#");
        }
        // 5. Line breaks at commas and colons (same length), not in dates.
        if (n != 2 && n != 3) {
            sentence.replace(QStringLiteral(", "), QStringLiteral(",\n"));
            sentence.replace(QStringLiteral(": "), QStringLiteral(":\n"));
        }
        // 6.
        if (!sentence.isEmpty())
            text += sentence + QStringLiteral(",\n");
    }
    return {{QStringLiteral("criteriaString"), text},
            {QStringLiteral("attributes"), runs},
            {QStringLiteral("senderViewTag"), pane.senderViewTag}};
}

void QBZTCriteriaSuperview::updateCriteriaSummaryWithDict(const PaneDict& pane)
{
    NotificationCenter::distributed().post(QStringLiteral("justUpdateSummaryField"), busIdString(),
                                           summaryFragmentWithDict(pane));
}

void QBZTCriteriaSuperview::updateCheckBtnName(CriteriaControl* sender, const NamesDict& names,
                                               const MainViewsDict& views, const ControlsDict& controls)
{
    if (!sender)
        return;
    const int k = sender->tag();
    // The sender's tag finds the row, so the sender may be its triangle or its check.
    const MainViews entry = views.value(k);
    CriteriaControl* check = entry.check ? entry.check : CriteriaControl::none();
    const bool checkIsButton = entry.check && check->isButton();

    // 1.
    bool open = false;
    // Space taken off the box width beside a fixed 22. A width of 300 leaves 276 with this margin,
    // and 256 with the 22 used for a button.
    double margin = 2.0;
    if (checkIsButton) {
        open = sender->state() == 1;
        margin = 22.0;
    } else {
        open = entry.triangle && entry.triangle->state() == 1;
    }
    // 2.
    const QString name = names.value(k).value(QStringLiteral("name")).toString();
    QString title;
    if (open) {
        title = name;
        // Opening a row also brings its controls in line with the check.
        updateCriteriaControl(check, controls);
    } else {
        title = stringFromCntrlDict(controls, names, sender);
    }
    // A closed row with nothing to describe falls back to its name, so it is never left untitled
    // for lack of a sentence.
    if (title.isEmpty())
        title = name;
    // 3-4.
    const int space = static_cast<int>(std::trunc((entry.box ? entry.box->width() : 0.0) - margin - 22.0));
    QBInterfaceUtilities& ui = QBInterfaceUtilities::sharedControl();
    const double needed = ui.sizeOfString(title, QBInterfaceUtilities::kThemeSmallEmphasizedSystemFont, 0).width();
    // The tooltip carries the full title only when it has to be cut; otherwise an older tooltip is
    // cleared.
    if (needed > space)
        check->setToolTip(title);
    else if (entry.check)
        check->setToolTip(QString());
    // 5.
    const QString shown = ui.truncateString(ui.capitalizeFirstChar(title), 0,
                                            QBInterfaceUtilities::kThemeSmallEmphasizedSystemFont, space);
    // 6.
    if (checkIsButton) {
        check->setTitle(shown);
        QFont bold;
        bold.setPointSizeF(11);
        bold.setBold(true);
        // Measures the text as shown, after cutting, so the button is no wider than its visible
        // title needs.
        check->setWidth(QFontMetricsF(bold).horizontalAdvance(shown) + 22.0);
    } else if (entry.check && check->isTextField()) {
        check->setText(shown);
    }
    emit checkTitlesChanged();
}

} // namespace ferrow
