/*
 * Builds controls for test rows and keeps them alive. Each builder goes through make(), which
 * stores the control on the heap, so the raw pointers it returns stay valid while the vector grows
 * and end with the Rows object.
 */
#pragma once
// Criterion rows made of in-memory controls for the smart-basket pane tests.
#include "criteria/CriteriaControl.h"
#include "smartbaskets/QBZTSBCriteriaSuperview.h"

#include <memory>
#include <vector>

namespace ferrow::test::sb {

// Owns the controls of the rows it builds.
class Rows {
public:
    PlainControl* make(CriteriaControl::Kind kind, int tag = 0)
    {
        controls_.push_back(std::make_unique<PlainControl>(kind, tag));
        return controls_.back().get();
    }
    PlainControl* check(int tag, const QString& title, bool on = true)
    {
        auto* c = make(CriteriaControl::Kind::CheckBox, tag);
        c->withTitle(title).withState(on ? 1 : 0);
        return c;
    }
    // Takes the tag of the item to select. Without items it makes eight, tagged 1 to 8, so
    // popup(3) selects "op3".
    PlainControl* popup(int selected, const QList<CriteriaControl::Item>& items = {})
    {
        auto* c = make(CriteriaControl::Kind::PopUp);
        QList<CriteriaControl::Item> all = items;
        if (all.isEmpty())
            for (int t = 1; t <= 8; ++t)
                all.append({t, QStringLiteral("op%1").arg(t)});
        c->withItems(all, selected);
        return c;
    }
    PlainControl* field(const QString& text)
    {
        auto* c = make(CriteriaControl::Kind::TextField);
        c->withText(text);
        return c;
    }
    PlainControl* label(const QString& text)
    {
        auto* c = make(CriteriaControl::Kind::Label);
        c->withText(text);
        return c;
    }
    // A multi-select pop-up of label items: tag, title, ticked, enabled.
    struct LabelItem {
        int tag;
        QString title;
        bool ticked;
        bool enabled = true;
    };
    PlainControl* multi(const QList<LabelItem>& items)
    {
        QList<CriteriaControl::Item> all;
        for (const LabelItem& i : items) {
            CriteriaControl::Item it{i.tag, i.title, i.enabled};
            it.state = i.ticked ? 1 : 0;
            // Tags below 10 are also the represented object, so 3 gives 3, while 12 gives an
            // invalid QVariant.
            it.representedObject = i.tag < 10 ? QVariant(i.tag) : QVariant();
            all.append(it);
        }
        auto* c = make(CriteriaControl::Kind::PopUp);
        // The selected tag is separate from the ticks, which are in each item's state; an empty
        // list passes -1.
        c->withItems(all, all.isEmpty() ? -1 : all.first().tag);
        return c;
    }

private:
    std::vector<std::unique_ptr<PlainControl>> controls_;
};

} // namespace ferrow::test::sb
