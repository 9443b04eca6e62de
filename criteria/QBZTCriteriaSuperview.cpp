/*
 * Carries the behaviour shared by criteria panes: binding to a window, enabling controls, coupling
 * panes, and collecting criteria. A pane first waits for an announcement that names its window,
 * then subscribes to messages under that window's id. User actions change controls and post
 * messages; the handlers fetch the pane dictionary from allDicts(), apply the change row by row
 * and ask for a new summary. Two file-wide variables are shared by all panes: a counter for the
 * same/unique round and a flag that silences summaries while a criteria set is applied.
 */
#include "QBZTCriteriaSuperview.h"

#include "engine/CriteriaKeys.h"
#include "foundation/GlobalState.h"
#include "platform/Identifiers.h"
#include "platform/NotificationCenter.h"
#include "platform/ObjectRegistry.h"

namespace ferrow {

namespace {
// One builder serves every pane. It is empty until setViewBuilder() is called, and buildViewFor()
// does nothing until then.
QBZTCriteriaSuperview::ViewBuilder& viewBuilder()
{
    static QBZTCriteriaSuperview::ViewBuilder builder;
    return builder;
}

// Number of changeSameUnique() calls since radiosAction() last reset it, counted across all panes.
int g_updateCount = 0;
// While true, refreshSummary() and enableForSpecialCriteria() send no summary request.
bool g_criteriaSetBeingApplied = false;

// The same constants are used for posting and observing; a name changed on one side alone would
// silently cut the connection.
const QString kInstallSummary = QStringLiteral("installSummaryNotification");
const QString kSetControlsValue = QStringLiteral("setControlsValueFromDictionary");
const QString kMatrixSameUnique = QStringLiteral("matrixSameUniqueWasTouched");
const QString kItemDisableAll = QStringLiteral("itemDisableAllWasTouched");
const QString kCompressedItem = QStringLiteral("compressedItemWasTouched");
const QString kCreateSummary = QStringLiteral("createSummaryString");

// Tags of the matrix cells. Same and unique are coupled between panes, while the value cell
// belongs to its own criterion.
constexpr int kSameCell = 0;
constexpr int kUniqueCell = 1;
constexpr int kValueCell = 2;
} // namespace

void SetStartVariable() { g_updateCount = 0; }
int UpdateCount() { return g_updateCount; }
bool IsCriteriaSetBeingApplied() { return g_criteriaSetBeingApplied; }
void SetCriteriaSetBeingApplied(bool on) { g_criteriaSetBeingApplied = on; }

QBZTCriteriaSuperview::QBZTCriteriaSuperview(QObject* parent) : ViewState(parent) {}

QBZTCriteriaSuperview::~QBZTCriteriaSuperview()
{
    // The registered handlers capture this pane, so both centres must drop them before it is gone.
    NotificationCenter::distributed().removeObservers(this);
    NotificationCenter::local().removeObservers(this);
}

// ---- Host side ----------------------------------------------------------------------

void QBZTCriteriaSuperview::setControlsValueFromCriteria(const QVariantMap& criteria)
{
    // Reaches the pane only after it has handled its window's announcement, because the observer
    // for this message is added there.
    NotificationCenter::local().post(kSetControlsValue, windowIdString(), criteria);
}

void QBZTCriteriaSuperview::updateCriteriaSummary()
{
    const QString id = busIdString();
    // Posted before the request for fragments, so that a listener hears the start ahead of the
    // panes' answers.
    NotificationCenter::distributed().post(QStringLiteral("startUpdateSummaryField"), id);
    NotificationCenter::distributed().post(kCreateSummary, id);
}

QVariantMap QBZTCriteriaSuperview::criteriaValue(QVariantMap* into, bool updateViews)
{
    const PaneDict pane = allDicts();
    // A pane without dictionaries answers an empty map and leaves the caller's map untouched.
    if (pane.allControlsDicts.isEmpty())
        return {};
    return collectCriteria(pane, into, updateViews);
}

QObject* QBZTCriteriaSuperview::window() const
{
    // A window set on the pane itself wins; otherwise the search climbs through the superviews and
    // ends in null at a root without one.
    if (window_)
        return window_;
    return superview_ ? superview_->window() : nullptr;
}

void QBZTCriteriaSuperview::setWindow(QObject* window)
{
    window_ = window;
    emit windowChanged(window);
}

QString QBZTCriteriaSuperview::windowIdString() const
{
    QObject* w = window();
    return w ? ObjectRegistry::idString(w) : QString();
}

QString QBZTCriteriaSuperview::busIdString() const
{
    // The announced id takes precedence, so messages still work when that id could not be resolved
    // to a window object.
    return busId_.isEmpty() ? windowIdString() : busId_;
}

void QBZTCriteriaSuperview::addSubview(QBZTCriteriaSuperview* view)
{
    // A view added to itself would become its own superview and send window() into endless
    // recursion.
    if (!view || view == this)
        return;
    // Leaves the former parent first, so a view is listed under one parent at a time.
    if (view->superview_ && view->superview_ != this)
        view->superview_->subviews_.removeAll(view);
    view->superview_ = this;
    // Adding a view again keeps its place in the list, but the signal below is still emitted.
    if (!subviews_.contains(view))
        subviews_.append(view);
    emit subviewAdded(view);
}

void QBZTCriteriaSuperview::setViewBuilder(ViewBuilder builder)
{
    viewBuilder() = std::move(builder);
}

void QBZTCriteriaSuperview::buildViewFor(QBZTCriteriaSuperview* pane)
{
    if (pane && viewBuilder())
        viewBuilder()(pane);
}

// ---- Enabling -----------------------------------------------------------------------

void QBZTCriteriaSuperview::updateCriteriaControl(CriteriaControl* sender, const ControlsDict& controls)
{
    // A null sender becomes the none() control, so the state queries below need no further null
    // tests.
    if (!sender)
        sender = CriteriaControl::none();
    // 1-2. The deciding control and whether the criterion is on.
    bool enable = false;
    CriteriaControl* extra = controls.controls().value(QStringLiteral("extraSender"));
    // A button, or any sender without an extraSender, must be enabled with state exactly 1.
    // Otherwise the extraSender decides, and there any state but 0 counts as on.
    if (sender->isButton() || !extra)
        enable = sender->state() == 1 && sender->isEnabled();
    else
        enable = extra->state() != 0 && extra->isEnabled();

    // 3. Every control but the markers; labels are left alone.
    const QStringList& markers = ControlsDict::markerKeys();
    for (auto it = controls.controls().cbegin(); it != controls.controls().cend(); ++it) {
        if (markers.contains(it.key()))
            continue;
        CriteriaControl* control = it.value();
        if (!control->isTextField())
            control->setEnabled(enable);
        else if (control->isBordered())
            control->setEditable(enable);
    }

    // 4. The refinement of the criteria that have one.
    const int n = controls.number();
    // Skipped for a criterion that is off: the refinement switches some controls on and would undo
    // the step above. Numbers outside these ranges get only the uniform switching.
    if (enable && ((n >= 1 && n <= 16) || n == 20 || (n >= 25 && n <= 29)))
        enableControls(controls[QStringLiteral("matrix")], controls);
}

void QBZTCriteriaSuperview::enableControls(CriteriaControl* matrix, const ControlsDict& c)
{
    const int number = c.number();
    bool value = false;
    // Numbers 16 and 20 do not follow the value cell rule, so for them value stays false and their
    // own cases below decide.
    if (c.has(QStringLiteral("matrix")) && number != 16 && number != 20) {
        if (matrix->selectedTag() == kValueCell) {
            c["popup1"]->setEnabled(true);
            value = true;
            // With this flag set, field1 is neither made editable nor selected, though value is
            // still true for the cases below.
            if (!sStrategyIsOut_) {
                c["field1"]->setEditable(true);
                c["field1"]->selectText();
            }
        } else {
            c["popup1"]->setEnabled(false);
            c["field1"]->setEditable(false);
        }
    }

    // Shared by 16 and 29, which differ in the check that frees field1 and in whether the matrix
    // may be locked.
    auto refineSixteen = [&](const QString& decidingCheck, bool withMatrix) {
        if (withMatrix && c.markerBool(QStringLiteral("isOnlyApplSupport")))
            c["matrix"]->setEnabled(false);
        // Acts only when the marker is present and false; a missing marker falls through to the
        // deciding check.
        if (c.has(QStringLiteral("isApplSupport")) && !c.markerBool(QStringLiteral("isApplSupport"))) {
            c["field1"]->setEditable(false);
            c["check1"]->setEnabled(false);
            c["check2"]->setEnabled(false);
        } else {
            c["field1"]->setEditable(c[decidingCheck]->state() == 1);
        }
    };

    switch (number) {
    case 1: {
        // Depends on check2 alone, so both fields stay editable with the same or unique cell
        // selected.
        const bool differences = c["check2"]->state() == 1;
        c["field2"]->setEditable(differences);
        c["field3"]->setEditable(differences);
        break;
    }
    case 2:
    case 3:
    case 15:
        // Only the value cell opens field2. The redraw follows because its editability may just
        // have changed.
        c["field2"]->setEditable(value);
        c["field2"]->redraw();
        break;
    case 4:
    case 5:
        for (const char* key : {"btn1", "btn2", "btn3", "btn4", "tableView1", "popup2"})
            c[QString::fromLatin1(key)]->setEnabled(value);
        break;
    case 6:
        c["btn1"]->setEnabled(value);
        break;
    case 7:
        enableSizeControls(value, c);
        break;
    case 8: {
        // The two checks are locked only when both hold: the value cell is marked and extraSender2
        // is ticked.
        const bool locked = c.marker(QStringLiteral("cellMatrixTag")).toInt() == kValueCell
            && c["extraSender2"]->state() == 1;
        c["check3"]->setEnabled(!locked);
        c["check4"]->setEnabled(!locked);
        break;
    }
    case 16:
        refineSixteen(QStringLiteral("check1"), true);
        break;
    case 20: {
        // The two checks refine an empty folder and are off for any other choice in the popup.
        const bool empty = c["popup1"]->selectedTag() == criteria::FolderEmpty;
        c["check1"]->setEnabled(empty);
        c["check2"]->setEnabled(empty);
        break;
    }
    case 26:
        enableLocationTakenControls(value, c);
        break;
    case 27:
        enablePixelsSizeControls(value, c);
        break;
    case 29:
        refineSixteen(QStringLiteral("check2"), false);
        break;
    // Numbers such as 25 or 28 have no rule of their own; the shared matrix step above is all they
    // get.
    default:
        break;
    }
}

void QBZTCriteriaSuperview::enableSizeControls(bool valueForm, const ControlsDict& c)
{
    // Switches one line of the size form as a unit: operator, unit and both fields.
    auto row = [&](const char* popup, const char* field, const char* field2, const char* unit, bool on) {
        c[QString::fromLatin1(popup)]->setEnabled(on);
        c[QString::fromLatin1(unit)]->setEnabled(on);
        c[QString::fromLatin1(field)]->setEditable(on);
        c[QString::fromLatin1(field2)]->setEditable(on);
    };
    // Same and unique use check1 and check2, the value form uses check3 to check5; enabling one
    // group disables the other.
    if (!valueForm) {
        c["check1"]->setEnabled(true);
        c["check2"]->setEnabled(true);
        for (const char* key : {"check3", "check4", "check5"})
            c[QString::fromLatin1(key)]->setEnabled(false);
        row("popup1", "field1", "field2", "popup4", false);
        row("popup2", "field3", "field4", "popup5", false);
        row("popup3", "field5", "field6", "popup6", false);
    } else {
        c["check1"]->setEnabled(false);
        c["check2"]->setEnabled(false);
        c["check3"]->setEnabled(true);
        // check3 excludes the other two lines. Only field2 and popup4 are opened here, because the
        // shared matrix step has already dealt with popup1 and field1.
        if (c["check3"]->state() == 1) {
            c["field2"]->setEditable(true);
            c["popup4"]->setEnabled(true);
            c["check4"]->setEnabled(false);
            c["check5"]->setEnabled(false);
            row("popup2", "field3", "field4", "popup5", false);
            row("popup3", "field5", "field6", "popup6", false);
        } else {
            // Closes popup1 and field1 again, which the shared matrix step opened for the value
            // cell before this call.
            row("popup1", "field1", "field2", "popup4", false);
            c["check4"]->setEnabled(true);
            c["check5"]->setEnabled(true);
            const bool data = c["check4"]->state() == 1;
            const bool res = c["check5"]->state() == 1;
            row("popup2", "field3", "field4", "popup5", data);
            row("popup3", "field5", "field6", "popup6", res);
            // Both lines may be ticked at once; field5 is then selected after field3.
            if (data)
                c["field3"]->selectText();
            if (res)
                c["field5"]->selectText();
        }
    }
    for (const char* key : {"field2", "field3", "field4", "field5", "field6"})
        c[QString::fromLatin1(key)]->redraw();
}

void QBZTCriteriaSuperview::enablePixelsSizeControls(bool valueForm, const ControlsDict& c)
{
    c["popup1"]->setEnabled(valueForm);
    c["check3"]->setEnabled(valueForm);
    c["check4"]->setEnabled(valueForm);
    for (const char* key : {"field1", "field2", "field3", "field4"})
        c[QString::fromLatin1(key)]->setEditable(valueForm);
    // These two checks belong to the same and unique forms, so they are the reverse of everything
    // above.
    c["check1"]->setEnabled(!valueForm);
    c["check2"]->setEnabled(!valueForm);
}

void QBZTCriteriaSuperview::enableLocationTakenControls(bool valueForm, const ControlsDict& c)
{
    auto axis = [&](const char* check, const char* op, const char* ref, int firstField) {
        // An axis opens only in the value form and with its own check ticked, so the two can be
        // used separately.
        const bool on = valueForm && c[QString::fromLatin1(check)]->state() == 1;
        c[QString::fromLatin1(op)]->setEnabled(on);
        c[QString::fromLatin1(ref)]->setEnabled(on);
        for (int f = firstField; f < firstField + 6; ++f)
            c[QStringLiteral("field%1").arg(f)]->setEditable(on);
    };
    // Each axis owns six consecutive fields: 4 to 9 for check1 and 10 to 15 for check2.
    axis("check1", "popup1", "popup2", 4);
    axis("check2", "popup3", "popup4", 10);
    c["check1"]->setEnabled(valueForm);
    c["check2"]->setEnabled(valueForm);
    // The steps and the first three fields stay usable whichever form is selected.
    for (const char* key : {"step1", "step2", "step3"})
        c[QString::fromLatin1(key)]->setEnabled(true);
    for (const char* key : {"field1", "field2", "field3"})
        c[QString::fromLatin1(key)]->setEditable(true);
}

// ---- Coupling -------------------------------------------------------------------------

void QBZTCriteriaSuperview::changeSameUnique(const SameUniqueCommand& command)
{
    // a. Every matrix not in its value form follows the choice.
    for (CriteriaControl* matrix : command.controlsArray) {
        // A matrix in its value form has its own setting, which a choice made elsewhere must not
        // overwrite.
        if (!matrix || matrix->selectedTag() == kValueCell)
            continue;
        matrix->setEnabled(false);
        matrix->selectTag(command.matrixIsSame ? kSameCell : kUniqueCell);
    }
    // b. Titles and enabling of every criterion but the empty file.
    const PaneDict& pane = command.allDictionaryControls;
    for (int i = 0; i < pane.allControlsDicts.size(); ++i) {
        const ControlsDict& controls = pane.allControlsDicts[i];
        if (controls.number() == 9)
            continue;
        const MainViews views = pane.allMainDictsViews.value(i);
        updateCheckBtnName(views.triangle, pane.allNamesDicts, pane.allMainDictsViews, controls);
    }
    // c. Summary.
    refreshSummary();
    // d. The container is repainted once the coupled panes are through.
    ++g_updateCount;
    // The equality emits once in a round: the third call signals, a fourth does not, and a round
    // of fewer than three calls emits nothing. radiosAction() starts each round at 0.
    if (g_updateCount == 3 && superview_)
        emit superview_->frameChanged(superview_->frame());
}

void QBZTCriteriaSuperview::enableForSpecialCriteria(const EnableCommand& command)
{
    for (CriteriaControl* control : command.controlsArray)
        if (control)
            control->setEnabled(command.enable);
    // The alternate controls work the other way round: a command that disables the main ones
    // enables these, while enable true leaves them alone.
    if (!command.enable)
        for (CriteriaControl* control : command.alternateControlsArray)
            if (control)
                control->setEnabled(true);
    const PaneDict& pane = command.allDictionaryControls;
    for (int i = 0; i < pane.allControlsDicts.size(); ++i) {
        const ControlsDict& controls = pane.allControlsDicts[i];
        if (controls.number() == 9)
            continue;
        // Needed after the checks changed, since a ticked but disabled check counts as off for its
        // form.
        updateCriteriaControl(pane.allMainDictsViews.value(i).check, controls);
    }
    if (!doNotUpdateCriteriaSummary_ && !IsCriteriaSetBeingApplied())
        updateCriteriaSummary();
    // The flag lasts for one command. setControlsValueFromDictionary() raises it, and it is
    // cleared here whether or not it held back a summary.
    doNotUpdateCriteriaSummary_ = false;
}

// ---- Pane protocol ------------------------------------------------------------------

void QBZTCriteriaSuperview::startObservingInstall()
{
    // Listens under the application id because the pane does not yet know which window id to use.
    NotificationCenter::distributed().addObserver(this, kInstallSummary, ids::kApplication,
                                                  [this](const Notification& n) { installSummaryNotification(n); });
}

void QBZTCriteriaSuperview::installSummaryNotification(const Notification& n)
{
    if (loadTerminated_)
        return;
    const QString announced = n.userInfo.value(QStringLiteral("window")).toString();
    // An announcement without a window is ignored and the pane goes on waiting.
    if (announced.isEmpty())
        return;
    // A pane bound to a window takes only its own window's announcement; an
    // unbound pane takes the first and binds itself to that window.
    if (window()) {
        // Returns before the observer is removed, so the pane can still catch its own window's
        // announcement later.
        if (announced != windowIdString())
            return;
    } else if (QObject* w = ObjectRegistry::find(announced)) {
        setWindow(w);
    }
    // Stored even when no object was found for the id, which lets the subscriptions below use it
    // all the same.
    busId_ = announced;

    NotificationCenter& bus = NotificationCenter::distributed();
    bus.removeObservers(this, kInstallSummary);
    // setControlsValueFromCriteria() posts under the window id, so that id is preferred; the
    // announced one serves only when no window is known.
    NotificationCenter::local().addObserver(this, kSetControlsValue, windowIdString().isEmpty() ? busId_ : windowIdString(),
                                            [this](const Notification& m) { setControlsValueFromDictionary(m); });
    if (observesSameUnique())
        bus.addObserver(this, kMatrixSameUnique, busId_, [this](const Notification& m) { matrixSameUniqueWasTouched(m); });
    if (observesSpecialSearch()) {
        bus.addObserver(this, kItemDisableAll, busId_, [this](const Notification& m) { itemDisableAllWasTouched(m); });
        bus.addObserver(this, kCompressedItem, busId_, [this](const Notification& m) { compressedItemWasTouched(m); });
    }
    bus.addObserver(this, kCreateSummary, busId_, [this](const Notification& m) { createSummaryString(m); });
    // Set once every subscription is in place; from here on further announcements are ignored.
    loadTerminated_ = true;
}

void QBZTCriteriaSuperview::setControlsValueFromDictionary(const Notification& n)
{
    // Raised before the values are written, so the next special criteria command does not send a
    // summary of its own.
    setDoNotUpdateCriteriaSummary(true);
    setButtonsValues(n.userInfo);
}

void QBZTCriteriaSuperview::matrixSameUniqueWasTouched(const Notification& n)
{
    changeSameUnique(sameMatrixDict(n.userInfo.value(QStringLiteral("matrixIsSame")).toBool()));
}

void QBZTCriteriaSuperview::itemDisableAllWasTouched(const Notification& n)
{
    enableForSpecialCriteria(disableControlsDict(n.userInfo.value(QStringLiteral("enable")).toBool()));
}

void QBZTCriteriaSuperview::compressedItemWasTouched(const Notification& n)
{
    enableForSpecialCriteria(alternateEnabledCntrls(n.userInfo.value(QStringLiteral("enable")).toBool()));
}

void QBZTCriteriaSuperview::createSummaryString(const Notification&)
{
    // The pane's answer to a summary request: its own fragment, posted under the window's id.
    updateCriteriaSummaryWithDict(allDicts());
}

SameUniqueCommand QBZTCriteriaSuperview::sameMatrixDict(bool matrixIsSame)
{
    SameUniqueCommand command;
    command.allDictionaryControls = allDicts();
    for (const ControlsDict& c : command.allDictionaryControls.allControlsDicts)
        if (c.has(QStringLiteral("matrix")) && c.number() != 16 && c.number() != 24)
            command.controlsArray.append(c["matrix"]);
    command.controlsTag = paneTag_;
    command.matrixIsSame = matrixIsSame;
    return command;
}

EnableCommand QBZTCriteriaSuperview::disableControlsDict(bool enable)
{
    EnableCommand command;
    command.allDictionaryControls = allDicts();
    // By default all checks of the pane follow the command; a pane can override this to name its
    // own set.
    for (const MainViews& views : command.allDictionaryControls.allMainDictsViews)
        if (views.check)
            command.controlsArray.append(views.check);
    command.controlsTag = paneTag_;
    command.enable = enable;
    return command;
}

void QBZTCriteriaSuperview::enableControlsOfAllCriteria()
{
    const PaneDict pane = allDicts();
    for (int i = 0; i < pane.allControlsDicts.size(); ++i)
        updateCriteriaControl(pane.allMainDictsViews.value(i).check, pane.allControlsDicts[i]);
}

void QBZTCriteriaSuperview::updateAllCheckButtons()
{
    const PaneDict pane = allDicts();
    for (int i = 0; i < pane.allControlsDicts.size(); ++i) {
        const MainViews views = pane.allMainDictsViews.value(i);
        // A row without a triangle cannot be opened or closed, so its title is left alone.
        if (views.triangle)
            updateCheckBtnName(views.triangle, pane.allNamesDicts, pane.allMainDictsViews, pane.allControlsDicts[i]);
    }
}

void QBZTCriteriaSuperview::radiosAction(CriteriaControl* matrix)
{
    const PaneDict pane = allDicts();
    const int index = matrix->tag();
    // The matrix tag is the row index. One out of range skips the enabling, but the choice is
    // still handled below.
    if (index >= 0 && index < pane.allControlsDicts.size())
        enableControls(matrix, pane.allControlsDicts[index]);
    // A value concerns this criterion alone, so the other panes are not told.
    if (matrix->selectedTag() == kValueCell) {
        refreshSummary();
        return;
    }
    // The counter must be reset before posting, because each pane that handles the message adds to
    // it. No summary is requested here; changeSameUnique() does that.
    SetStartVariable();
    NotificationCenter::distributed().post(kMatrixSameUnique, busIdString(),
                                           {{QStringLiteral("matrixIsSame"), matrix->selectedTag() == kSameCell}});
}

void QBZTCriteriaSuperview::refreshSummary()
{
    if (!IsCriteriaSetBeingApplied())
        updateCriteriaSummary();
}

QVariantMap QBZTCriteriaSuperview::collectCriteria(const PaneDict& pane, QVariantMap* into, bool updateViews)
{
    QVariantMap out;
    // Cleared only when views may change, so a plain query keeps the list from the last updating
    // pass.
    if (updateViews)
        invalidTicked_.clear();
    for (int i = 0; i < pane.allControlsDicts.size(); ++i) {
        const ControlsDict& controls = pane.allControlsDicts[i];
        const int n = controls.number();
        CriteriaControl* check = pane.allMainDictsViews.value(i).check;
        // A check that is ticked but disabled is treated as not ticked.
        const bool ticked = check && check->state() == 1 && check->isEnabled();
        const QString flag = criterionFlagKey(n);
        const QString structKey = criterionStructKey(n);
        // Number 9 has no form, so its flag is the whole result.
        if (n == 9) {
            out.insert(flag, ticked);
            continue;
        }
        if (flag.isEmpty()) {
            // The option dictionaries: written whenever the writer answers.
            if (const auto sub = criteriaWithDict(controls, criterionKeys(n)))
                out.insert(structKey, *sub);
            continue;
        }
        std::optional<QVariantMap> sub;
        if (ticked)
            sub = criteriaWithDict(controls, criterionKeys(n));
        // True only when the form gave a usable value. A ticked row with a bad form is written as
        // false and gets no struct.
        out.insert(flag, sub.has_value());
        if (sub)
            out.insert(structKey, *sub);
        else if (ticked && updateViews) {
            const QString name = textFor(pane.allNamesDicts, i, "name");
            const QString why = textFor(pane.allNamesDicts, i, "invalidString");
            // Gathers the reasons for display: name "Date" and reason "is wrong" become "Date is
            // wrong", and without a reason the name stands alone.
            invalidTicked_.append(why.isEmpty() ? name : name + QLatin1Char(' ') + why);
            // Must precede uncheckedAction(), which reads the check to disable the row's controls.
            check->setState(0);
            uncheckedAction(i);
        }
    }
    // Merges into the caller's map: equal keys are overwritten, others stay, so several panes can
    // fill one map.
    if (into)
        for (auto it = out.cbegin(); it != out.cend(); ++it)
            into->insert(it.key(), it.value());
    return out;
}

QString QBZTCriteriaSuperview::textFor(const NamesDict& names, int index, const char* key) const
{
    // An unknown row or key gives an empty string, which the caller above takes as no reason
    // given.
    return names.value(index).value(QString::fromLatin1(key)).toString();
}

} // namespace ferrow
