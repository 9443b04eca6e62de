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
#include "foundation/ViewState.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QVariantMap>

#include <functional>

namespace ferrow {

// Whether a criteria-set file is being applied to the panes: the panes then
// skip their summary refreshes. The search window sets it.
bool IsCriteriaSetBeingApplied();
void SetCriteriaSetBeingApplied(bool on);

class QBZTCriteriaSuperview : public ViewState {
    Q_OBJECT
public:
    explicit QBZTCriteriaSuperview(QObject* parent = nullptr);
    ~QBZTCriteriaSuperview() override;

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

signals:
    void subviewAdded(QBZTCriteriaSuperview* view);
    void windowChanged(QObject* window);

protected:
    void setPaneTag(int tag) { paneTag_ = tag; }
    void setName(const QString& name) { name_ = name; }
    void setLoadTerminated(bool on) { loadTerminated_ = on; }

private:
    QPointer<QObject> window_;
    QPointer<QBZTCriteriaSuperview> superview_;
    QList<QPointer<QBZTCriteriaSuperview>> subviews_;
    int paneTag_ = -1;
    QString name_;
    bool loadTerminated_ = false;
    bool updateTerminated_ = true;
};

} // namespace ferrow
