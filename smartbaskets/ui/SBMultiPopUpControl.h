#pragma once
// A multi-select pop-up: a tool button whose menu holds checkable items (the
// location labels of a smart-basket row). Each action's data is the item's
// tag; its property "representedObject" the object the item stands for. The
// button's text lists the ticked items.
#include "criteria/CriteriaControl.h"

#include <QPointer>
#include <QToolButton>

namespace ferrow {

// A tool button with a checkable menu of the items (their state ticks them).
// Label items (tag below 10) show their label image.
QToolButton* makeMultiSelectPopUp(const QList<CriteriaControl::Item>& items, QWidget* parent = nullptr);

class MultiPopUpControl : public CriteriaControl {
public:
    explicit MultiPopUpControl(QToolButton* button);
    Kind kind() const override { return Kind::PopUp; }
    bool isEnabled() const override;
    void setEnabled(bool on) override;
    QList<Item> items() const override;
    void setItemEnabled(int tag, bool on) override;
    void setItemState(int tag, int state) override;
    QString title() const override;
    bool isHidden() const override;
    void setHidden(bool on) override;

private:
    QPointer<QToolButton> button_;
};

} // namespace ferrow
