#pragma once
// Controls of criteria in memory, and a pane made of them.
#include "criteria/CriteriaControl.h"
#include "criteria/QBZTCriteriaSuperview.h"

#include <memory>
#include <vector>

namespace ferrow::testing {

using Kind = CriteriaControl::Kind;

// Owns the controls of one or more criteria.
class Controls {
public:
    PlainControl* make(Kind kind, int tag = 0)
    {
        owned_.push_back(std::make_unique<PlainControl>(kind, tag));
        return owned_.back().get();
    }
    PlainControl* field(const QString& text = {}) { return &make(Kind::TextField)->withText(text); }
    PlainControl* label(const QString& text) { return &make(Kind::Label)->withText(text); }
    PlainControl* check(int state, const QString& title = {}, int tag = 0)
    {
        return &make(Kind::CheckBox, tag)->withState(state).withTitle(title);
    }
    PlainControl* popup(int selected, const QList<CriteriaControl::Item>& items)
    {
        return &make(Kind::PopUp)->withItems(items, selected);
    }
    // Text operators (name, song texts, camera).
    PlainControl* textOps(int selected)
    {
        return popup(selected, {{1, "contains"}, {2, "starts with"}, {3, "ends with"}, {4, "is"}, {5, "is not"},
                                {6, "does not contain"}});
    }
    PlainControl* dateOps(int selected)
    {
        return popup(selected, {{1, "is"}, {2, "before"}, {3, "after"}, {4, "is not"}, {5, "today"},
                                {6, "yesterday"}, {7, "between"}, {8, "not between"}});
    }
    PlainControl* sizeOps(int selected)
    {
        return popup(selected, {{1, "is"}, {2, "less than"}, {3, "greater than"}, {4, "between"}, {5, "not between"}});
    }
    PlainControl* rangeOps(int selected)
    {
        return popup(selected, {{1, "is"}, {2, "less than"}, {3, "greater than"}, {7, "between"}, {8, "not between"}});
    }
    PlainControl* units(int selected) { return popup(selected, {{1, "KB"}, {2, "MB"}, {3, "GB"}}); }
    // The same / unique / value matrix, its tag the criterion index.
    PlainControl* matrix(int cell, const QString& what, int index = 0)
    {
        return &make(Kind::Matrix, index)->withItems(
            {{0, "same " + what}, {1, "unique " + what}, {2, what}}, cell);
    }

private:
    std::vector<std::unique_ptr<PlainControl>> owned_;
};

// A pane whose criteria are given controls dictionaries; it follows the
// shared protocol (coupling, enabling, summary) of the base.
class TestPane : public QBZTCriteriaSuperview {
public:
    TestPane(int paneTag, const QString& title, bool coupled = true) : coupled_(coupled)
    {
        setPaneTag(paneTag);
        setName(title);
        dict_.name = title;
        dict_.senderViewTag = paneTag;
    }
    // Adds a criterion at the next index with its check box, triangle and box.
    int add(const ControlsDict& controls, CriteriaControl* check, CriteriaControl* triangle, CriteriaControl* box,
            const QVariantMap& names)
    {
        const int index = dict_.allControlsDicts.size();
        dict_.allControlsDicts.append(controls);
        dict_.allMainDictsViews.insert(index, {triangle, check, box});
        dict_.allNamesDicts.insert(index, names);
        return index;
    }
    void start() { startObservingInstall(); }

    PaneDict allDicts() override { return dict_; }
    bool observesSameUnique() const override { return coupled_; }
    bool observesSpecialSearch() const override { return true; }
    void setButtonsValues(const QVariantMap& criteria) override
    {
        restored = criteria;
        setUpdateTerminated(true);
    }
    void uncheckedAction(int index) override { unticked.append(index); }

    using QBZTCriteriaSuperview::collectCriteria;
    using QBZTCriteriaSuperview::radiosAction;
    using QBZTCriteriaSuperview::updateAllCheckButtons;

    PaneDict dict_;
    QVariantMap restored;
    QList<int> unticked;

private:
    bool coupled_;
};

} // namespace ferrow::testing
