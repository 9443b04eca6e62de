/*
 * Plays the wizard's side of the hosting interface and keeps its progress in one list, history,
 * whose last record is the current step. continueStrategy() picks the next step and addView()
 * appends it, starting from the criteria of the record before. Step queries, criteria and the
 * saved history are all read from that list, while tests set install and name to decide what
 * endOptions() returns. Until showNewPanel() or installSavedStrategy() has filled the list, the
 * step is -1 and continueStrategy() does nothing.
 */
#pragma once
// A small strategy wizard for the host's tests: step 0 chooses the
// locations step (10), which leads to the last step (16). Each step adds a
// criterion of its own to the criteria before it; the last step adds the
// smart-basket criteria. It posts the wizard's notifications on the bus.
#include "app/StrategyWizardHost.h"
#include "foundation/ViewState.h"
#include "platform/NotificationCenter.h"

#include <QVariantList>
#include <QVariantMap>

namespace ferrow::test {

class StandInWizard : public StrategyWizard, public StrategyWizard::BasketStart {
public:
    static constexpr int kLocationStep = 10;
    static constexpr int kEndStep = 16;

    StandInWizard(const QString& windowId, const QVariantMap& empty) : windowId(windowId), empty(empty)
    {
        view_.setHidden(true);
    }

    void addLocationsController(QObject* list) override { locations = list; ++locationsGiven; }
    void addView(int index, bool showFlag) override
    {
        // A false flag means one step back: index is ignored and the last record is dropped, which
        // does nothing on an empty list.
        if (!showFlag) {
            if (!history.isEmpty())
                history.removeLast();
            return;
        }
        QVariantMap criteria = history.isEmpty() ? empty : history.last().toMap().value("criteria").toMap();
        if (!history.isEmpty()) {
            // toMap() gives a copy, so the changed record has to be written back. "values" is set
            // when a step is left: going 0, 10, 16 marks the first two records and leaves the last
            // without it.
            QVariantMap last = history.last().toMap();
            last.insert("values", QVariantMap{{"chosen", index}});
            history.last() = last;
        }
        if (index == kLocationStep)
            criteria.insert({{"isName", true}, {"nameStruct", QVariantMap{{"isSame", true}}}});
        if (index == kEndStep)
            criteria.insert("basketCriteria", QVariantMap{{"isSize", true}});
        history.append(QVariantMap{{"view", index}, {"criteria", criteria}});
    }
    void continueStrategy() override
    {
        const int step = currentStep();
        if (step == 0)
            addView(kLocationStep, true);
        else if (step == kLocationStep)
            addView(kEndStep, true);
    }
    QVariantMap currCriteria() const override
    {
        return history.isEmpty() ? QVariantMap() : history.last().toMap().value("criteria").toMap();
    }
    QVariantMap endOptions() const override { return {{"install", install}, {"name", name}}; }
    // One record counts as empty, because the first step has nothing before it to go back to.
    bool hystoryIsEmpty() const override { return history.size() < 2; }
    bool isLocationView() const override { return currentStep() == kLocationStep; }
    bool isEndView() const override { return currentStep() == kEndStep; }
    void showNewPanel() override
    {
        history.clear();
        addView(0, true);
        view_.setHidden(false);
    }
    void showPanel(bool show) override
    {
        view_.setHidden(!show);
        // Posted on hiding alone, after the view is already hidden, with the window's id as
        // sender.
        if (!show)
            NotificationCenter::local().post("strategyVisibilityTerminated", windowId);
    }
    // The wizard is its own basket view, so setEmptyCriteria() stores into this same object.
    StrategyWizard::BasketStart* startBasketView() override { return this; }
    void setEmptyCriteria(const QVariantMap& c) override { basketEmpty = c; }
    ViewState* view() const override { return const_cast<ViewState*>(&view_); }
    QVariantList viewHistory() const override { return history; }
    void installSavedStrategy(const QVariantMap& record) override
    {
        installed = record;
        history = record.value("viewHistory").toList();
    }

    // -1 tells an empty history apart from step 0.
    int currentStep() const { return history.isEmpty() ? -1 : history.last().toMap().value("view").toInt(); }
    bool shown() const { return !view_.isHidden(); }

    QString windowId;
    QVariantMap empty;
    QVariantMap basketEmpty;
    QVariantList history;
    QVariantMap installed;
    QObject* locations = nullptr;
    int locationsGiven = 0;
    bool install = false;
    QString name = "My strategy";
    ViewState view_;
};

} // namespace ferrow::test
