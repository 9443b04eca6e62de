#pragma once
// The common base of the strategy wizard's steps and of its container: the
// step protocol, the folding of a step's list, the criteria builders the
// steps share, and the location rows of the two label steps.
//
// Runs without a display: a step's geometry is its ViewState (Qt's
// coordinates, y downward); the widgets of guided/ui follow it and the
// step's changed() signal.
#include "foundation/ViewState.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <functional>

class QVariantAnimation;

namespace ferrow {

class QBZTStrategyLocationsList;

class QBZTSMSuperview : public QObject {
    Q_OBJECT
public:
    // The height of a step's list area.
    static constexpr int kListHeight = 129;
    // The steps' common width.
    static constexpr int kStepWidth = 520;

    // index: the step's number, -1 for the container.
    explicit QBZTSMSuperview(int index, const QRect& frame, QObject* parent = nullptr);
    ~QBZTSMSuperview() override;

    int stepIndex() const { return index_; }
    ViewState* view() const { return view_; }
    // The object of the notifications the step posts (the search window).
    void setWindow(QObject* window) { window_ = window; }
    QObject* window() const { return window_; }
    QString windowId() const;

    // ---- Step protocol ----
    // The next step, or -1 to stay.
    virtual int currChosenValue() { return -1; }
    // A copy of criteria with this step's keys added.
    virtual QVariantMap currChosenCriteria(const QVariantMap& criteria) { return criteria; }
    // The step's own control state ({"null": -1} where it keeps none).
    virtual QVariantMap values() const;
    // Restores the controls from a saved history, this step at nextIndex.
    virtual void setSavedCriteria(const QVariantList& history, int nextIndex) {}
    // The step entered a window (shown in the container).
    virtual void viewDidMoveToWindow() {}

    // ---- Folding ----
    bool isSmall() const { return isSmall_; }
    void setIsSmall(bool small) { isSmall_ = small; }
    // Unfolds (true) or folds the list area: the step's height changes by
    // kListHeight, its top edge stays; "subviewChangedFrame" only on a change.
    void showlist(bool showFlag);

    // ---- Container animation ----
    // Slides the container in (true) or out; the duration is the default or
    // 10 s while Shift is held.
    void showWithAnimation(bool show);
    void animationDidEnd();
    bool isAnimating() const { return animation_ != nullptr; }
    // Ends a running animation at once, as if it had run to its end.
    void finishAnimation();
    // Drops a running animation without its end (the wizard is going away).
    void stopAnimation();
    static constexpr int kDefaultAnimationMs = 350;
    static void setShiftKeyProbe(std::function<bool()> probe);
    int lastAnimationMs() const { return lastAnimationMs_; }

    // ---- Criteria builders ----
    static QVariantMap addToCriteria(const QVariantMap& criteria, const QString& types, const QString& extensions);
    static QVariantMap addKindToCriteria(const QVariantMap& criteria, int popupValue, int popup2Value);
    static QVariantMap addCopyLocationsToCriteria(const QVariantMap& criteria, int popupValue,
                                                  const QStringList& paths);
    static QVariantMap addFinalCriteria(const QVariantMap& criteria, int tag);
    // Whether the kind chosen so far is "folder".
    static bool kindIsFolder(const QVariantMap& criteria);

    // ---- Location rows ----
    static QVariantList& getLocations(QVariantList& array, int* notShowCount);
    static QVariantList& separeNotShowItems(QVariantList& array, int index, QVariantList* separeIn);
    // One row per location label the search gives the list to scan, in
    // label order, each with "label" (its number) and "isChecked" NO.
    static QVariantList labelRows(const QVariantList& listToScan);
    // The label numbers of the list's entries that are folders, volumes or
    // smart folders, by entry position (-1 for a library entry).
    static QList<int> entryLabels(const QVariantList& listToScan);

    // ---- Locations list ----
    // The search window's locations list (an object implementing
    // QBZTStrategyLocationsList; not owned).
    void setScanListCntrl(QObject* list) { scanListCntrl_ = list; }
    QBZTStrategyLocationsList* scanListCntrl() const;
    // checkForLocations() of the list; -1 without one.
    int checkForLocations(QVariantList* array) const;
    QVariantList locationsArray() const;

signals:
    // Something the step's widget shows changed.
    void changed();

protected:
    void beep() const;
    void postUpdateContinue(bool enable) const;

    QVariantAnimation* animation_ = nullptr;
    bool hideIsRunning_ = false;

private:
    int index_;
    ViewState* view_;
    QPointer<QObject> window_;
    bool isSmall_ = false;
    QPointer<QObject> scanListCntrl_;
    int lastAnimationMs_ = 0;
};

// The saved entry of a history: the "criteria" and "values" of entry i, or
// empty maps where the history holds none.
QVariantMap HistoryCriteria(const QVariantList& history, int i);
QVariantMap HistoryValues(const QVariantList& history, int i);

} // namespace ferrow
