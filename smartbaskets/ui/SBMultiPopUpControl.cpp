/*
 * Builds a tool button with a menu of checkable items and adapts it to the CriteriaControl
 * interface. The menu's actions are the only store of tags, ticks and enabled states: the adapter
 * reads and writes them directly and keeps no copy. The button's text is derived from them, so a
 * change to a tick or an enabled state has to be followed by retitle. The adapter doesn't own the
 * button and acts as a hidden, disabled, empty control once it is gone.
 */
#include "SBMultiPopUpControl.h"

#include "foundation/FinderLabels.h"

#include <QAction>
#include <QMenu>
#include <QPixmap>

namespace ferrow {

namespace {

QList<QAction*> actionsOf(QToolButton* button)
{
    return button && button->menu() ? button->menu()->actions() : QList<QAction*>();
}

// The button lists the ticked items, or a dash.
void retitle(QToolButton* button)
{
    QStringList ticked;
    // A ticked but disabled item is left out: with A and B ticked and B disabled, the text is "A".
    for (QAction* a : actionsOf(button))
        if (a->isChecked() && a->isEnabled())
            ticked << a->text();
    button->setText(ticked.isEmpty() ? QStringLiteral("—") : ticked.join(QStringLiteral(", ")));
}

} // namespace

QToolButton* makeMultiSelectPopUp(const QList<CriteriaControl::Item>& items, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setPopupMode(QToolButton::InstantPopup);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    auto* menu = new QMenu(button);
    const QList<QImage> images = Labelmages_Small();
    for (const CriteriaControl::Item& item : items) {
        QAction* a = menu->addAction(item.title);
        a->setCheckable(true);
        // Only state 1 ticks the item; other values leave it unticked.
        a->setChecked(item.state == 1);
        a->setEnabled(item.enabled);
        a->setData(item.tag);
        a->setProperty("representedObject", item.representedObject);
        // Tags from 10 up get no icon, and the size test guards against a shorter image list.
        if (item.tag >= 0 && item.tag < 10 && item.tag < images.size())
            a->setIcon(QPixmap::fromImage(images[item.tag]));
        // Connected after setChecked, so the ticks set while building don't retitle the button;
        // one call below does it.
        QObject::connect(a, &QAction::toggled, button, [button] { retitle(button); });
    }
    button->setMenu(menu);
    retitle(button);
    return button;
}

MultiPopUpControl::MultiPopUpControl(QToolButton* button) : button_(button) {}

bool MultiPopUpControl::isEnabled() const { return button_ && button_->isEnabled(); }

void MultiPopUpControl::setEnabled(bool on)
{
    if (button_)
        button_->setEnabled(on);
}

QList<CriteriaControl::Item> MultiPopUpControl::items() const
{
    QList<Item> out;
    for (QAction* a : actionsOf(button_)) {
        if (a->isSeparator())
            continue;
        Item item{a->data().toInt(), a->text(), a->isEnabled()};
        item.state = a->isChecked() ? 1 : 0;
        item.representedObject = a->property("representedObject");
        out.append(item);
    }
    return out;
}

void MultiPopUpControl::setItemEnabled(int tag, bool on)
{
    for (QAction* a : actionsOf(button_))
        if (a->data().toInt() == tag)
            a->setEnabled(on);
    // Enabling an action doesn't emit toggled, so the text is renewed here.
    if (button_)
        retitle(button_);
}

void MultiPopUpControl::setItemState(int tag, int state)
{
    for (QAction* a : actionsOf(button_))
        if (a->data().toInt() == tag)
            a->setChecked(state == 1);
    if (button_)
        retitle(button_);
}

QString MultiPopUpControl::title() const { return button_ ? button_->text() : QString(); }

bool MultiPopUpControl::isHidden() const { return !button_ || button_->isHidden(); }

void MultiPopUpControl::setHidden(bool on)
{
    if (button_)
        button_->setHidden(on);
}

} // namespace ferrow
