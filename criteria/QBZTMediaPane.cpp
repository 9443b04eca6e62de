#include "QBZTMediaPane.h"

#include "platform/NotificationCenter.h"

namespace ferrow {

void QBZTMediaPane::addRow(const QString& check, const QString& triangle, const QString& box)
{
    rows_.append({check, triangle, box});
}

MainViewsDict QBZTMediaPane::mainViews() const
{
    MainViewsDict views;
    for (int i = 0; i < rows_.size(); ++i)
        views.insert(i, {ctl(rows_[i].triangle), ctl(rows_[i].check), ctl(rows_[i].box)});
    return views;
}

void QBZTMediaPane::controlsReplaced()
{
    keepAllDicts();
    enableControlsOfAllCriteria();
    updateAllCheckButtons();
}

void QBZTMediaPane::trianglesAction(int row)
{
    if (row < 0 || row >= rows_.size())
        return;
    CriteriaControl* triangle = ctl(rows_[row].triangle);
    CriteriaControl* box = ctl(rows_[row].box);
    const bool open = triangle->state() == 1;
    box->setHidden(!open);
    const PaneDict pane = allDicts();
    if (row < pane.allControlsDicts.size())
        updateCheckBtnName(triangle, pane.allNamesDicts, pane.allMainDictsViews, pane.allControlsDicts[row]);
    emit boxVisibilityChanged(row, open);
}

void QBZTMediaPane::setInititalizeVars()
{
    isSentFromHere_ = false;
    wasEnabled_ = true;
}

QList<bool> QBZTMediaPane::saveStates(const QStringList& names) const
{
    QList<bool> states;
    for (const QString& name : names)
        states.append(ctl(name)->isEnabled());
    return states;
}

void QBZTMediaPane::restoreStates(const QStringList& names, const QList<bool>& states)
{
    for (int i = 0; i < names.size() && i < states.size(); ++i)
        ctl(names[i])->setEnabled(states[i]);
}

void QBZTMediaPane::installSummaryNotification(const Notification& n)
{
    const bool before = loadTerminated();
    QBZTCriteriaSuperview::installSummaryNotification(n);
    if (before || !loadTerminated())
        return;
    NotificationCenter& bus = NotificationCenter::distributed();
    const QString id = busIdString();
    auto enable = [](const Notification& m) { return m.userInfo.value(QStringLiteral("enable")).toBool(); };
    bus.addObserver(this, QStringLiteral("emptyFileWasTouched"), id,
                    [this, enable](const Notification& m) { emptyFileWasTouched(enable(m)); });
    for (const char* name : {"folderOptionWasTouched", "compressedItemWasTouched", "itemDisableAllWasTouched"})
        bus.addObserver(this, QString::fromLatin1(name), id,
                        [this, enable](const Notification& m) { specialCriterionWasTouched(enable(m)); });
    bus.addObserver(this, QStringLiteral("notForImagesSongsWasTouched"), id,
                    [this](const Notification& m) { notForImagesSongsWasTouched(m.userInfo); });
    NotificationCenter::local().addObserver(this, QStringLiteral("appsSupportWasTouched"),
                                            windowIdString().isEmpty() ? id : windowIdString(),
                                            [this](const Notification& m) { appsSupportWasTouched(m.userInfo); });
}

void QBZTMediaPane::postNotForImagesSongsWasTouched(bool enable)
{
    NotificationCenter::distributed().post(QStringLiteral("notForImagesSongsWasTouched"), busIdString(),
                                           {{QStringLiteral("enable"), enable}});
}

} // namespace ferrow
