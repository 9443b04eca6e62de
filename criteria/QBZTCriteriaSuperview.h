#pragma once
// The base of the criteria panes and of the container that stacks them in a
// search window (the main criteria view).
//
// The logic of a pane runs without a display: its frame and visibility are a
// ViewState, which the pane's widget (built by the installed view builder
// when there is a display) follows. The container lays its panes out from the
// top down (isFlipped() answers true; panes answer false).
//
// What the search window asks of the container and of every pane:
//  - container: setControlsValueFromCriteria(), updateCriteriaSummary();
//  - pane: loadTerminated(), updateTerminated(), setUpdateTerminated(),
//    setInititalizeVars(), criteriaValue().
//
// What every pane shares, over its controls (criteria/CriteriaControl.h):
//  - the enabling of a criterion's controls from its check box and form;
//  - the same/unique coupling of all panes of one window;
//  - the criteria writer (criteriaWithDict) and the sentence builder
//    (stringFromCntrlDict), and the pane's summary paragraph;
//  - the titles of closed criteria.
//
// Messages: the per-window distributed messages take the window's bus
// identity (the window's registry number) as object; "setControlsValueFromDictionary"
// travels on the local centre with the same identity.
#include "CriteriaControl.h"
#include "foundation/ViewState.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <optional>

namespace ferrow {

struct Notification;

// Sets the counter of coupled panes that have finished a same/unique change
// to 0 (the pane that starts a change calls it).
void SetStartVariable();
int UpdateCount();

// Whether a criteria-set file is being applied to the panes: the panes then
// skip their summary refreshes. The search window sets it.
bool IsCriteriaSetBeingApplied();
void SetCriteriaSetBeingApplied(bool on);

class QBZTCriteriaSuperview : public ViewState {
    Q_OBJECT
public:
    explicit QBZTCriteriaSuperview(QObject* parent = nullptr);
    ~QBZTCriteriaSuperview() override;

    // ---- What the search window asks ------------------------------------------
    // Restore broadcast: posts the local "setControlsValueFromDictionary"
    // with the view's window as object and the criteria as user information;
    // every pane of that window sets its controls from it.
    void setControlsValueFromCriteria(const QVariantMap& criteria);
    // Posts the distributed "startUpdateSummaryField" and then
    // "createSummaryString", object the window's bus identity.
    virtual void updateCriteriaSummary();
    // The main criteria view stacks its panes from the top: true. Panes
    // answer false.
    virtual bool isFlipped() const { return true; }

    // Pane protocol.
    // The pane has finished loading its lists (it has learnt its window).
    virtual bool loadTerminated() const { return loadTerminated_; }
    // The pane has finished applying criteria.
    virtual bool updateTerminated() const { return updateTerminated_; }
    virtual void setUpdateTerminated(bool on) { updateTerminated_ = on; }
    // Music and photo panes: resets the pane's own change bookkeeping.
    virtual void setInititalizeVars() {}
    // The pane's share of the criteria dictionary; when `into` is given the
    // criteria are added to it too. With updateViews, criteria whose settings
    // are incomplete are unticked in the pane.
    virtual QVariantMap criteriaValue(QVariantMap* into, bool updateViews);
    // Sets the pane's controls from a criteria dictionary (panes override).
    virtual void setButtonsValues(const QVariantMap& criteria) {}

    // View hierarchy. The window is the search window's object (its registry
    // number is the bus identity); subviews inherit it.
    QObject* window() const;
    void setWindow(QObject* window);
    QString windowIdString() const;
    QBZTCriteriaSuperview* superview() const { return superview_; }
    void addSubview(QBZTCriteriaSuperview* view);
    const QList<QPointer<QBZTCriteriaSuperview>>& subviews() const { return subviews_; }

    // The pane's number (0 common, 1 files, 2 miscellaneous, 3 music,
    // 4 photo, 5 special; -1 for the container) and title.
    int paneTag() const { return paneTag_; }
    QString name() const { return name_; }

    // Builds the widget of a pane when there is a display: the widget
    // library installs one at start-up. Without it, panes have no widget.
    using ViewBuilder = std::function<void(QBZTCriteriaSuperview* pane)>;
    static void setViewBuilder(ViewBuilder builder);
    static void buildViewFor(QBZTCriteriaSuperview* pane);

    // ---- Shared state ------------------------------------------------------------
    bool criteriIsInvalid() const { return criteriIsInvalid_; }
    void setCriteriIsInvalid(bool on) { criteriIsInvalid_ = on; }
    bool doNotUpdateCriteriaSummary() const { return doNotUpdateCriteriaSummary_; }
    void setDoNotUpdateCriteriaSummary(bool on) { doNotUpdateCriteriaSummary_ = on; }
    bool strategyIsOut() const { return sStrategyIsOut_; }
    void setStrategyIsOut(bool on) { sStrategyIsOut_ = on; }

    // ---- Enabling ------------------------------------------------------------------
    // Enables or disables every control of the criterion from its check box
    // (or its "extraSender"), then refines by the criterion's form.
    void updateCriteriaControl(CriteriaControl* sender, const ControlsDict& controls);
    // The refinement by criterion number and selected matrix cell.
    void enableControls(CriteriaControl* matrix, const ControlsDict& controls);
    void enableSizeControls(bool valueForm, const ControlsDict& controls);
    void enablePixelsSizeControls(bool valueForm, const ControlsDict& controls);
    void enableLocationTakenControls(bool valueForm, const ControlsDict& controls);

    // ---- Coupling and the Special pane's enabling ----------------------------------
    void changeSameUnique(const SameUniqueCommand& command);
    void enableForSpecialCriteria(const EnableCommand& command);

    // ---- Writer --------------------------------------------------------------------
    // The sub-dictionary of one criterion, or nothing when its controls do not
    // give a valid criterion. May write a normalised list back into "field1"
    // and untick an invalid skip option of the content criterion.
    std::optional<QVariantMap> criteriaWithDict(const ControlsDict& controls, const QStringList& keys);
    // The key list of a criterion number, in writing order (empty for 9).
    static QStringList criterionKeys(int number);
    // The flag and sub-dictionary keys of a criterion number ("" when none).
    static QString criterionFlagKey(int number);
    static QString criterionStructKey(int number);

    // ---- Sentences and summary -----------------------------------------------------
    QString stringFromCntrlDict(const ControlsDict& controls, const NamesDict& names, CriteriaControl* sender);
    QString addSizeBeetweenToString(const QString& text, qint64 sizeOne, CriteriaControl* fieldTwo,
                                    CriteriaControl* unit, const ControlsDict& controls, const NamesDict& names);
    // Builds this pane's paragraph and posts "justUpdateSummaryField".
    void updateCriteriaSummaryWithDict(const PaneDict& pane);
    // The paragraph and its range list without posting (the same as posted).
    QVariantMap summaryFragmentWithDict(const PaneDict& pane);
    // Titles the check box of one criterion: its name when open, its sentence
    // (cut to the box, the whole as tool tip) when closed.
    void updateCheckBtnName(CriteriaControl* sender, const NamesDict& names, const MainViewsDict& views,
                            const ControlsDict& controls);

    // The names dictionary of a pane from the string table "CriteriaPanes":
    // the entry "<pane>.<index>.<key>" for every names key it holds, for the
    // criteria indexes 0 to count - 1.
    static NamesDict namesFromStringTable(const QString& pane, int count);

    // Word order of the sentences; by default CurrAppLanguage().
    static QString sentenceLanguage();
    static void setSentenceLanguageForTests(const std::optional<QString>& language);

    // The bus identity learnt from "installSummaryNotification" (or the
    // window's, before).
    QString busIdString() const;

signals:
    void subviewAdded(QBZTCriteriaSuperview* view);
    void windowChanged(QObject* window);
    // A check box title or tool tip changed (widgets refresh their layout).
    void checkTitlesChanged();

protected:
    void setPaneTag(int tag) { paneTag_ = tag; }
    void setName(const QString& name) { name_ = name; }
    void setLoadTerminated(bool on) { loadTerminated_ = on; }

    // ---- The generic pane protocol ---------------------------------------------------
    // A pane that follows the shared pattern calls startObservingInstall()
    // once it is built. It then registers its per-window observers when its
    // window is announced.
    void startObservingInstall();
    virtual void installSummaryNotification(const Notification& n);
    virtual void setControlsValueFromDictionary(const Notification& n);
    virtual void matrixSameUniqueWasTouched(const Notification& n);
    virtual void itemDisableAllWasTouched(const Notification& n);
    virtual void compressedItemWasTouched(const Notification& n);
    virtual void createSummaryString(const Notification& n);
    // Which coupling messages the pane takes (the Special pane takes none).
    virtual bool observesSameUnique() const { return false; }
    virtual bool observesSpecialSearch() const { return false; }

    // The pane dictionary (kept or built afresh) and the command dictionaries.
    virtual PaneDict allDicts() { return {}; }
    virtual SameUniqueCommand sameMatrixDict(bool matrixIsSame);
    virtual EnableCommand disableControlsDict(bool enable);
    virtual EnableCommand alternateEnabledCntrls(bool enable) { return disableControlsDict(enable); }

    // updateCriteriaControl for every criterion with its check box.
    virtual void enableControlsOfAllCriteria();
    // Titles every check box from its triangle.
    virtual void updateAllCheckButtons();
    // Posts "matrixSameUniqueWasTouched" unless the value cell is chosen
    // (then refreshes the summary); the matrix's tag is the criterion index.
    void radiosAction(CriteriaControl* matrix);

    // Writes the flags and sub-dictionaries of the pane's criteria, each
    // ticked and enabled, through the writer; unticks an invalid one when
    // updateViews (and runs uncheckedAction for it).
    QVariantMap collectCriteria(const PaneDict& pane, QVariantMap* into, bool updateViews);
public:
    // The ticked criteria that the last collection with updateViews found
    // invalid (and unticked), each as its name and what is wrong with it.
    QStringList invalidTickedCriteria() const { return invalidTicked_; }
protected:
    virtual void uncheckedAction(int criterionIndex) {}
    // Summary refresh unless a criteria-set file is being applied.
    void refreshSummary();

private:
    QString textFor(const NamesDict& names, int index, const char* key) const;

    QPointer<QObject> window_;
    QPointer<QBZTCriteriaSuperview> superview_;
    QStringList invalidTicked_;
    QList<QPointer<QBZTCriteriaSuperview>> subviews_;
    int paneTag_ = -1;
    QString name_;
    bool loadTerminated_ = false;
    bool updateTerminated_ = true;

    bool criteriIsInvalid_ = false;
    bool doNotUpdateCriteriaSummary_ = false;
    bool sStrategyIsOut_ = false;
    QString busId_;
};

} // namespace ferrow
