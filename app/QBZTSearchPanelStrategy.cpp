// The strategy wizard in a search window: made on first use, shown in place
// of the criteria panes with its navigation strip, its last step starting the
// strategy's search, and saved strategies replayed from the Strategy menu.
#include "AppBeep.h"
#include "MenuModel.h"
#include "QBZTCustomSave.h"
#include "QBZTScanListCntrl.h"
#include "QBZTSearchDrawer.h"
#include "QBZTSearchPanel.h"
#include "StrategyWizardHost.h"
#include "criteria/QBZTCriteriaSuperview.h"
#include "criteria/QBZTFileView.h"
#include "foundation/GlobalState.h"
#include "foundation/QBZTPreferences.h"
#include "platform/NotificationCenter.h"
#include "platform/StringTable.h"
#include "smartbaskets/QBZTSBPanelCntrl.h"

#include <algorithm>

namespace ferrow {

namespace {
// Preference keys: the first holds a dictionary of records by strategy name, the second a single
// record. Changing either string would leave what is already stored out of reach.
const QString kSavedStrategy = QStringLiteral("Saved Strategy");
const QString kLastStrategy = QStringLiteral("Last Strategy Used");
const QString kStrategyAction = QStringLiteral("showStrategyAction:");

QString mainText(const char* key) { return StringTable::localized(QString::fromLatin1(key)); }

// Empty until SetStrategyWizardFactory is called. strategyCntrl() then makes no wizard, and its
// callers beep.
StrategyWizardFactory& factory()
{
    static StrategyWizardFactory f;
    return f;
}

QBZTPreferences* prefs() { return GetGlobalPrefs(); }
} // namespace

void SetStrategyWizardFactory(StrategyWizardFactory f) { factory() = std::move(f); }
const StrategyWizardFactory& GetStrategyWizardFactory() { return factory(); }

void QBZTSearchPanel::setBackStrategyEnabled(bool on)
{
    backStrategyEnabled_ = on;
    emit strategyNavChanged();
}

void QBZTSearchPanel::setContinueStrategyEnabled(bool on)
{
    continueStrategyEnabled_ = on;
    emit strategyNavChanged();
}

// Makes the wizard once and keeps it. Failure is not reported, so callers test strategyCntrl_
// afterwards; since nothing is stored on failure, the next call tries again.
void QBZTSearchPanel::strategyCntrl()
{
    if (strategyCntrl_ || !factory())
        return;
    // 1.
    const QRect bounds(QPoint(0, 0), mainCriteriaView_->frame().size());
    std::unique_ptr<StrategyWizard> wizard = factory()(windowIdString_, bounds, emptyCriteria());
    if (!wizard)
        return;
    // Stored before strategyWizardCreated is emitted, so a receiver already finds the wizard in
    // the panel.
    strategyCntrl_ = std::move(wizard);
    strategyCntrl_->setSuperviews(mainCriteriaView_, criteriaScrollView_);
    // 2. The basket part starts from empty smart-basket criteria.
    if (StrategyWizard::BasketStart* start = strategyCntrl_->startBasketView())
        start->setEmptyCriteria(QBZTSBPanelCntrl::emptyCriteria());
    // 3.
    emit strategyWizardCreated();
    // 4.
    strategyCntrl_->addView(0, true);
    // 5.
    NotificationCenter::local().addObserver(this, QStringLiteral("updateContinueBtn"), windowIdString_,
                                            [this](const Notification& n) { updateContinueBtn(n); });
}

// The panes' criteria as they stand, valid or not: what the panes get back
// when the wizard closes.
QVariantMap QBZTSearchPanel::rawCriteria() const
{
    QVariantMap dict;
    for (QBZTCriteriaSuperview* pane : panes_)
        if (pane)
            pane->criteriaValue(&dict, false);
    return dict;
}

// Must run before the panes are reset or refilled for the wizard, as it reads them as they stand.
// Closing gives noStrategyCriteria_ back to the panes, and strategyVisibilityTerminated gives the
// frame back.
void QBZTSearchPanel::rememberCriteriaForStrategy()
{
    oldMainViewRect_ = mainCriteriaView_->frame();
    noStrategyCriteria_ = rawCriteria();
}

void QBZTSearchPanel::showStrategyFromHelpMenu()
{
    // 1. The wizard takes the place of the criteria panes of the advanced
    // mode: from the basic mode, the advanced mode is shown first.
    if (isStrategyVisible_ || modeIsAnimating_) {
        Beep();
        return;
    }
    // The mode changes before the wizard is made, because strategyCntrl() takes the wizard's size
    // from the criteria view and rememberCriteriaForStrategy reads the panes.
    if (isBasicMode_) {
        if (QBZTPreferences* p = GetGlobalPrefs()) {
            p->setObject(false, QStringLiteral("Is basic search"));
            p->saveDefaults();
        }
        showSearchMode(false, false);
    }
    // 2, 3.
    strategyCntrl();
    if (!strategyCntrl_) {
        Beep();
        return;
    }
    rememberCriteriaForStrategy();
    showStrategyPaneWithFlag(1);
}

// A toggle: each call with a wizard present flips isStrategyVisible_, so callers that want one
// direction test the flag first, as closeStrategyAction does. The argument matters only on
// opening: 1 starts a new strategy, 3 resumes the old one, and 0 shows the wizard with the history
// it holds.
void QBZTSearchPanel::showStrategyPaneWithFlag(int flag)
{
    if (!strategyCntrl_)
        return;
    // The state before the toggle. When the wizard is about to open this is false, so the strip
    // appears while Search, Reset and the file pane's lists go off; on closing it is the reverse.
    const bool visible = isStrategyVisible_;
    // 1.
    strategyNavView_->setHidden(visible);
    searchBtn_->setHidden(!visible);
    resetBtn_->setHidden(!visible);
    if (auto* files = dynamic_cast<QBZTFileView*>(panes_[kFilesPane]))
        files->setListsEnabled(visible);
    if (flag == 1 && !visible) {
        // 2.
        resetAction();
        // A new strategy has no earlier step to return to. The other branch asks the history
        // instead.
        setBackStrategyEnabled(false);
        strategyCntrl_->showNewPanel();
    } else {
        // 3.
        setBackStrategyEnabled(!strategyCntrl_->hystoryIsEmpty());
        strategyCntrl_->showPanel(!visible);
    }
    // 4.
    isStrategyVisible_ = !visible;
    NotificationCenter& local = NotificationCenter::local();
    if (isStrategyVisible_) {
        // 5.
        if (flag != 3)
            setContinueStrategyEnabled(true);
        // The observer lives only while the wizard is visible. The test on its id keeps it from
        // being registered twice, which would ask for a name twice on one post.
        if (!saveStrategyObserver_)
            saveStrategyObserver_ = local.addObserver(this, QStringLiteral("saveStrategy"), windowIdString_,
                                                      [this](const Notification&) { saveStrategy(); });
    } else {
        // 6.
        initializeUpdateVarsViews();
        // The panes return to what rememberCriteriaForStrategy kept, or to empty criteria when
        // nothing was kept.
        mainCriteriaView_->setControlsValueFromCriteria(noStrategyCriteria_.value_or(emptyCriteria()));
        installUpdateBadgeTimer();
        // Dropped after use, so a later close cannot bring back criteria from this session.
        noStrategyCriteria_.reset();
        if (saveStrategyObserver_) {
            local.removeObserver(saveStrategyObserver_);
            saveStrategyObserver_ = 0;
        }
    }
    emit strategyNavChanged();
}

void QBZTSearchPanel::closeStrategyAction()
{
    if (isStrategyVisible_)
        showStrategyPaneWithFlag(0);
}

// Tag 0 goes back and tag 1 continues; any other tag only refreshes the Back button. Continue
// first checks the step being left, then either ends the strategy or moves on.
void QBZTSearchPanel::navigationAction(int tag)
{
    // Closing the wizard below only hides it and leaves strategyCntrl_ set, so this pointer can
    // still be used after that call.
    StrategyWizard* wizard = strategyCntrl_.get();
    if (!wizard)
        return;
    if (tag == 0) {
        // 1.
        wizard->addView(-1, false);
        setContinueStrategyEnabled(true);
    } else if (tag == 1) {
        bool stop = false;
        // 2.1 The locations step takes the list to scan in strategy mode.
        if (wizard->isLocationView()) {
            QBZTScanListCntrl* list = scanList();
            QVariantMap dict;
            bool ok = false;
            if (list) {
                // Strategy mode is on for this one call and is switched off before the result is
                // looked at, so a refused list does not leave it on.
                list->setIsStrategy(true);
                ok = listToScanFor(dict, true);
                list->setIsStrategy(false);
            } else {
                ok = listToScanFor(dict, true);
            }
            if (!ok) {
                // Without a list to scan the wizard stays on this step: both the end and the
                // continue branch are skipped.
                stop = true;
            } else {
                // These locations are what strategyDataToSave later writes under listToScan, so
                // they are recorded before the wizard moves on.
                if (list)
                    list->setOriginalStrategyLocations(dict);
                wizard->addLocationsController(list);
            }
        }
        if (!stop && wizard->isEndView()) {
            // 2.2 The last step: the wizard closes, the search may start.
            const QVariantMap options = wizard->endOptions();
            // The options have been read already. Closing puts the user's former criteria back
            // into the panes, so the search below runs from strategyDict_ and not from the panes.
            showStrategyPaneWithFlag(0);
            strategyDict_.clear();
            if (options.value(QStringLiteral("install")).toBool()) {
                // The criteria to search with are those of the last history entry, which
                // strategyDataToSave has just completed with the basket name and the locations.
                // Without "install" the wizard closes and strategyDict_ stays empty.
                const QVariantList history = strategyDataToSave();
                strategyDict_ = history.isEmpty() ? QVariantMap()
                                                  : history.last().toMap().value(QStringLiteral("criteria")).toMap();
                proceedToSearchWithDict(strategyDict_);
                // True stores the run as the last used strategy, without asking for a name.
                saveStrategy(history, true);
            }
        } else if (!stop) {
            // 2.3
            wizard->continueStrategy();
            // Asked again because continueStrategy has changed the step: the first test was about
            // the step being left, this one is about the step reached. Its panes are filled from
            // the wizard's criteria.
            if (wizard->isLocationView()) {
                initializeUpdateVarsViews();
                mainCriteriaView_->setControlsValueFromCriteria(wizard->currCriteria());
                installUpdateBadgeTimer();
            }
        }
    }
    // 3.
    setBackStrategyEnabled(!wizard->hystoryIsEmpty());
}

// Works on a copy of the history and rebuilds just its last entry from the current state. With
// three steps, the first two stay as recorded and the third gets the current criteria. No wizard
// or no history gives an empty list.
QVariantList QBZTSearchPanel::strategyDataToSave() const
{
    if (!strategyCntrl_)
        return {};
    // 1.
    QVariantList history = strategyCntrl_->viewHistory();
    if (history.isEmpty())
        return history;
    QVariantMap c = strategyCntrl_->currCriteria();
    // 2.
    QVariantMap b = c.value(QStringLiteral("basketCriteria")).toMap();
    // A missing basketCriteria reads as an empty map, so the name is stored even when the wizard
    // gave no basket criteria.
    b.insert(QStringLiteral("basketName"), strategyCntrl_->endOptions().value(QStringLiteral("name")));
    c.insert(QStringLiteral("basketCriteria"), b);
    // 3.
    const QBZTScanListCntrl* list = scanList();
    // installSavedStrategy reads the locations back from this same key, so both places must agree
    // on it.
    c.insert(QStringLiteral("listToScan"), list ? list->originalStrategyLocationsArray() : QVariantList());
    // 4.
    const QVariantMap last = history.last().toMap();
    QVariantMap entry{{QStringLiteral("criteria"), c}, {QStringLiteral("view"), last.value(QStringLiteral("view"))}};
    // Copied only when present, so an entry without values does not gain an empty one.
    if (last.contains(QStringLiteral("values")))
        entry.insert(QStringLiteral("values"), last.value(QStringLiteral("values")));
    history.last() = entry;
    // 5.
    return history;
}

void QBZTSearchPanel::saveStrategy() { saveStrategy(strategyDataToSave(), false); }

void QBZTSearchPanel::saveStrategy(const QVariantList& history, bool lastUsed)
{
    // 1.
    const QVariantMap record{{QStringLiteral("viewHistory"), history},
                             {QStringLiteral("Description Data"), drawer_ ? drawer_->descriptionData() : QByteArray()}};
    if (lastUsed) {
        // 2.
        if (QBZTPreferences* p = prefs()) {
            // There is one such record, so each run replaces the one before.
            p->setObject(record, kLastStrategy);
            p->saveDefaults();
        }
        return;
    }
    // 3.
    QBZTCustomSave::sharedControl()->askNameToSave({{QStringLiteral("window"), QVariant::fromValue<QObject*>(window_.data())},
                                                    {QStringLiteral("key"), kSavedStrategy},
                                                    {QStringLiteral("stringToSave"), record}});
}

// A notification without "enable" reads as false and turns the button off.
void QBZTSearchPanel::updateContinueBtn(const Notification& n)
{
    setContinueStrategyEnabled(n.userInfo.value(QStringLiteral("enable")).toBool());
}

// A null rectangle means that there is nothing to put back. It is cleared after use, so a second
// call leaves the frame alone.
void QBZTSearchPanel::strategyVisibilityTerminated()
{
    if (oldMainViewRect_.isNull())
        return;
    mainCriteriaView_->setFrame(oldMainViewRect_);
    oldMainViewRect_ = QRect();
}

void QBZTSearchPanel::strategyMenuNeedsUpdate(MenuModel& menu)
{
    menu.removeAllItems();
    // A menu item's handler can outlive the panel. The guarded pointer turns null when the panel
    // is destroyed, and the handler then does nothing.
    QPointer<QBZTSearchPanel> self(this);
    auto add = [&](const QString& title, int tag) {
        MenuItemPtr item = menu.addItem(title, tag, kStrategyAction);
        item->target = this;
        item->handler = [self](MenuItem& i) { if (self) self->showStrategyAction(i); };
        return item;
    };
    add(mainText("New_Strategy"), 1);
    add(mainText("Resume_Strategy"), 3);
    const QVariant last = prefs() ? prefs()->objectForKey(kLastStrategy) : QVariant();
    const QVariantMap saved = prefs() ? prefs()->dictionaryForKey(kSavedStrategy) : QVariantMap();
    // The separator is added only when a last used or saved strategy follows; otherwise it would
    // stand directly before the one above Remove.
    if (!last.toMap().isEmpty() || !saved.isEmpty())
        menu.addSeparator();
    if (!last.toMap().isEmpty())
        add(mainText("Last Strategy Used"), 0);
    QStringList names = saved.keys();
    // The map yields its keys in case-sensitive order, "Zoo" before "alpha"; this puts "alpha"
    // first. Names that differ only in case keep their key order.
    std::stable_sort(names.begin(), names.end(),
                     [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    // Tag 0 marks a stored strategy, and showStrategyAction finds its record by the item's title,
    // so the title must be the unaltered key.
    for (const QString& name : names)
        add(name, 0);
    menu.addSeparator();
    add(mainText("Remove_Strategy"), 2);
}

void QBZTSearchPanel::showStrategyAction(const MenuItem& item)
{
    if (item.tag == 1) {
        showStrategyFromHelpMenu();
        return;
    }
    if (item.tag == 3) {
        // Resuming needs a wizard from earlier in this window. None is made here, as it would have
        // nothing to resume.
        if (isStrategyVisible_ || isBasicMode_ || !strategyCntrl_) {
            Beep();
            return;
        }
        rememberCriteriaForStrategy();
        showStrategyPaneWithFlag(3);
        return;
    }
    if (item.tag == 2) {
        QBZTRemoveSaved::sharedControl()->showRemovePanel({{QStringLiteral("window"), QVariant::fromValue<QObject*>(window_.data())},
                                                           {QStringLiteral("windowName"), QStringLiteral("Strategy")},
                                                           {QStringLiteral("key"), kSavedStrategy}});
        return;
    }
    QVariantMap record;
    if (prefs()) {
        // The title is compared with the same localized text that strategyMenuNeedsUpdate gave the
        // item. Without preferences the record stays empty, and installSavedStrategy rejects it
        // with a beep.
        if (item.title == mainText("Last Strategy Used"))
            record = prefs()->objectForKey(kLastStrategy).toMap();
        else
            record = prefs()->dictionaryForKey(kSavedStrategy).value(item.title).toMap();
    }
    installSavedStrategy(record);
}

// Returns false with a beep when the record cannot be used or no wizard can be made; at that point
// neither the scan list nor the panes have been touched.
bool QBZTSearchPanel::installSavedStrategy(const QVariantMap& record)
{
    // A stored record is checked before it is used.
    const QVariantList history = record.value(QStringLiteral("viewHistory")).toList();
    const QVariant lastEntry = history.isEmpty() ? QVariant() : history.last();
    const QVariant criteria = lastEntry.toMap().value(QStringLiteral("criteria"));
    // The exact type is tested because toMap() would quietly turn a wrong value into an empty map.
    // An empty history gives an invalid lastEntry, which fails here too.
    if (isBasicMode_ || lastEntry.typeId() != QMetaType::QVariantMap || criteria.typeId() != QMetaType::QVariantMap) {
        Beep();
        return false;
    }
    strategyCntrl();
    if (!strategyCntrl_) {
        Beep();
        return false;
    }
    const QVariantMap locations{
        {QStringLiteral("listToScan"), criteria.toMap().value(QStringLiteral("listToScan")).toList()}};
    // The scan list receives the stored locations before it is handed to the wizard. They are also
    // kept as the original ones, so saving this strategy again writes them back.
    if (QBZTScanListCntrl* list = scanList()) {
        list->setListToScan(locations, false);
        list->setOriginalStrategyLocations(locations);
    }
    strategyCntrl_->addLocationsController(scanList());
    strategyCntrl_->installSavedStrategy(record);
    // The call is a toggle, so with the wizard already open it would close it. Flag 0 also avoids
    // the reset and the new panel of flag 1, and the user's criteria are remembered before the
    // panes are filled below. If the wizard was open, those remembered at its opening still stand.
    if (!isStrategyVisible_) {
        rememberCriteriaForStrategy();
        showStrategyPaneWithFlag(0);
    }
    initializeUpdateVarsViews();
    mainCriteriaView_->setControlsValueFromCriteria(strategyCntrl_->currCriteria());
    installUpdateBadgeTimer();
    setBackStrategyEnabled(!strategyCntrl_->hystoryIsEmpty());
    return true;
}

} // namespace ferrow
