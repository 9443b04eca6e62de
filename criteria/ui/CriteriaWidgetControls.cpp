/*
 * Wraps Qt widgets in the common control interface, so the panes can read and set them without
 * knowing the widget class. Each wrapper holds a pointer to its widget and passes calls on;
 * without a widget, setters do nothing and a control reads as disabled. State that Qt widgets have
 * no place for, such as the criterion tag, the alternate title and a matrix cell's own enabling,
 * is kept in dynamic properties on the widget. Check boxes report 0 or 1 as their state, while
 * sliders and spin boxes report their value.
 */
#include "CriteriaWidgetControls.h"

#include "foundation/ui/QBDisclosureButton.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QButtonGroup>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QWidget>

namespace ferrow {

namespace {
// Property names shared by the setters below and the wrappers' getters; both sides must use the
// same name.
const char* const kAlternateTitle = "alternateTitle";
const char* const kTag = "criterionTag";

// A cell without the property has never been switched on its own and counts as enabled.
bool cellEnabled(const QAbstractButton* b)
{
    const QVariant v = b->property("cellEnabled");
    return !v.isValid() || v.toBool();
}
} // namespace

// ButtonControl and PopUpControl read this back in tag(). A widget that was never tagged gives 0,
// which cannot be told from a real tag 0.
void setCriterionTag(QWidget* widget, int tag)
{
    widget->setProperty(kTag, tag);
}

void setAlternateTitle(QWidget* widget, const QString& title)
{
    widget->setProperty(kAlternateTitle, title);
}

// ---- ButtonControl -----------------------------------------------------------------

ButtonControl::ButtonControl(QAbstractButton* button, Kind kind) : button_(button), kind_(kind) {}

int ButtonControl::tag() const { return button_ ? button_->property(kTag).toInt() : 0; }

int ButtonControl::state() const
{
    if (!button_)
        return 0;
    // A button that cannot be checked, such as a push button, always reads as 0.
    return button_->isCheckable() && button_->isChecked() ? 1 : 0;
}

void ButtonControl::setState(int state)
{
    // Any value other than 1 clears the button. When the check changes, setChecked() emits
    // toggled() but not clicked(), so slots that should react only to the user belong on
    // clicked().
    if (button_ && button_->isCheckable())
        button_->setChecked(state == 1);
}

bool ButtonControl::isEnabled() const { return button_ && button_->isEnabled(); }
void ButtonControl::setEnabled(bool on) { if (button_) button_->setEnabled(on); }
QString ButtonControl::title() const { return button_ ? button_->text() : QString(); }
void ButtonControl::setTitle(const QString& title) { if (button_) button_->setText(title); }
QString ButtonControl::alternateTitle() const { return button_ ? button_->property(kAlternateTitle).toString() : QString(); }
// This asks whether the control itself was hidden, which is not the opposite of isVisible(): a
// control left shown inside a parent that is not on screen is not hidden.
bool ButtonControl::isHidden() const { return !button_ || button_->isHidden(); }
void ButtonControl::setHidden(bool on) { if (button_) button_->setHidden(on); }
QString ButtonControl::toolTip() const { return button_ ? button_->toolTip() : QString(); }
void ButtonControl::setToolTip(const QString& tip) { if (button_) button_->setToolTip(tip); }
double ButtonControl::width() const { return button_ ? button_->width() : 0; }

void ButtonControl::setWidth(double width)
{
    // Rounds to the nearest whole pixel, so 80.6 becomes 81, and keeps the height.
    if (button_)
        button_->resize(int(width + 0.5), button_->height());
}

// ---- DisclosureControl ---------------------------------------------------------------

DisclosureControl::DisclosureControl(QBDisclosureButton* triangle) : triangle_(triangle) {}

// The triangle has a tag of its own, so the criterion tag property is not used here.
int DisclosureControl::tag() const { return triangle_ ? triangle_->tag() : 0; }
int DisclosureControl::state() const { return triangle_ ? triangle_->state() : 0; }
void DisclosureControl::setState(int state) { if (triangle_) triangle_->setState(state); }
bool DisclosureControl::isEnabled() const { return triangle_ && triangle_->isEnabled(); }
void DisclosureControl::setEnabled(bool on) { if (triangle_) triangle_->setEnabled(on); }

// ---- PopUpControl --------------------------------------------------------------------

PopUpControl::PopUpControl(QComboBox* popup) : popup_(popup) {}

int PopUpControl::tag() const { return popup_ ? popup_->property(kTag).toInt() : 0; }
bool PopUpControl::isEnabled() const { return popup_ && popup_->isEnabled(); }
void PopUpControl::setEnabled(bool on) { if (popup_) popup_->setEnabled(on); }

int PopUpControl::selectedTag() const
{
    // With nothing selected the answer is -1, because an empty item's data would read as 0, which
    // can be a real tag.
    return popup_ && popup_->currentIndex() >= 0 ? popup_->currentData().toInt() : -1;
}

QString PopUpControl::selectedTitle() const { return popup_ ? popup_->currentText() : QString(); }

bool PopUpControl::selectedItemEnabled() const
{
    if (!popup_ || popup_->currentIndex() < 0)
        return false;
    // Only a standard item model keeps an enabled flag that can be read here; with any other model
    // the selected item counts as enabled.
    auto* model = qobject_cast<QStandardItemModel*>(popup_->model());
    return !model || model->item(popup_->currentIndex())->isEnabled();
}

// Finds the item by its data, not by its position. An unknown tag leaves the selection as it was
// and answers false. A changed selection emits currentIndexChanged() but not activated().
bool PopUpControl::selectTag(int tag)
{
    if (!popup_)
        return false;
    const int index = popup_->findData(tag);
    if (index < 0)
        return false;
    popup_->setCurrentIndex(index);
    return true;
}

// Lists the items in menu order. An item without data gets tag 0.
QList<CriteriaControl::Item> PopUpControl::items() const
{
    QList<Item> out;
    if (!popup_)
        return out;
    auto* model = qobject_cast<QStandardItemModel*>(popup_->model());
    for (int i = 0; i < popup_->count(); ++i)
        out.append({popup_->itemData(i).toInt(), popup_->itemText(i), !model || model->item(i)->isEnabled()});
    return out;
}

// Does nothing for an unknown tag or a model that is not a standard item model. The selection is
// not moved, so the current item can become disabled; selectedItemEnabled() tells the caller so.
void PopUpControl::setItemEnabled(int tag, bool on)
{
    if (!popup_)
        return;
    auto* model = qobject_cast<QStandardItemModel*>(popup_->model());
    const int index = popup_->findData(tag);
    if (model && index >= 0)
        model->item(index)->setEnabled(on);
}

// ---- MatrixControl -------------------------------------------------------------------

MatrixControl::MatrixControl(QButtonGroup* group, int tag) : group_(group), tag_(tag) {}

// The matrix has no enabled flag of its own: one enabled cell is enough. A matrix whose cells were
// all switched off one by one therefore reads as disabled even after setEnabled(true).
bool MatrixControl::isEnabled() const
{
    if (!group_)
        return false;
    for (QAbstractButton* b : group_->buttons())
        if (b->isEnabled())
            return true;
    return false;
}

void MatrixControl::setEnabled(bool on)
{
    if (!group_)
        return;
    // Enabling the matrix brings back only the cells that are not switched off themselves. If cell
    // 2 was disabled through setItemEnabled(), turning the matrix off and on again leaves cell 2
    // grey.
    for (QAbstractButton* b : group_->buttons())
        b->setEnabled(on && cellEnabled(b));
}

// The button ids in the group serve as the cell tags. Qt gives -1 when no button is checked, the
// same answer as for a missing group.
int MatrixControl::selectedTag() const { return group_ ? group_->checkedId() : -1; }

QString MatrixControl::selectedTitle() const
{
    QAbstractButton* b = group_ ? group_->checkedButton() : nullptr;
    return b ? b->text() : QString();
}

bool MatrixControl::selectedItemEnabled() const
{
    QAbstractButton* b = group_ ? group_->checkedButton() : nullptr;
    // Both tests are needed: a cell may be allowed on its own while the whole matrix is off.
    return b && cellEnabled(b) && b->isEnabled();
}

bool MatrixControl::selectTag(int tag)
{
    QAbstractButton* b = group_ ? group_->button(tag) : nullptr;
    if (!b)
        return false;
    // In an exclusive group this also clears the button that was checked before.
    b->setChecked(true);
    return true;
}

QList<CriteriaControl::Item> MatrixControl::items() const
{
    QList<Item> out;
    if (group_)
        for (QAbstractButton* b : group_->buttons())
            out.append({group_->id(b), b->text(), b->isEnabled()});
    return out;
}

void MatrixControl::setItemEnabled(int tag, bool on)
{
    if (QAbstractButton* b = group_ ? group_->button(tag) : nullptr) {
        // The property remembers the choice for later setEnabled() calls on the whole matrix,
        // which would otherwise enable this cell again.
        b->setProperty("cellEnabled", on);
        b->setEnabled(on);
    }
}

// ---- FieldControl --------------------------------------------------------------------

FieldControl::FieldControl(QLineEdit* field) : field_(field) {}

bool FieldControl::isEnabled() const { return field_ && field_->isEnabled(); }
void FieldControl::setEnabled(bool on) { if (field_) field_->setEnabled(on); }
// A disabled field takes no typing even when it is not read-only, so both are checked. After
// setEditable(false), setEnabled(true) alone does not make the field editable, because it stays
// read-only.
bool FieldControl::isEditable() const { return field_ && !field_->isReadOnly() && field_->isEnabled(); }

void FieldControl::setEditable(bool on)
{
    if (!field_)
        return;
    // A field that cannot be edited also looks it: greyed, like a disabled control.
    field_->setReadOnly(!on);
    field_->setEnabled(on);
}

void FieldControl::selectText()
{
    if (field_)
        field_->selectAll();
}

QString FieldControl::text() const { return field_ ? field_->text() : QString(); }
void FieldControl::setText(const QString& text) { if (field_) field_->setText(text); }
bool FieldControl::isHidden() const { return !field_ || field_->isHidden(); }
void FieldControl::setHidden(bool on) { if (field_) field_->setHidden(on); }
// Asks Qt for a repaint, which happens later in the event loop and not during this call.
void FieldControl::redraw() { if (field_) field_->update(); }

// ---- LabelControl --------------------------------------------------------------------

LabelControl::LabelControl(QLabel* label) : label_(label) {}

QString LabelControl::text() const { return label_ ? label_->text() : QString(); }
void LabelControl::setText(const QString& text) { if (label_) label_->setText(text); }
bool LabelControl::isHidden() const { return !label_ || label_->isHidden(); }
void LabelControl::setHidden(bool on) { if (label_) label_->setHidden(on); }
QString LabelControl::toolTip() const { return label_ ? label_->toolTip() : QString(); }
void LabelControl::setToolTip(const QString& tip) { if (label_) label_->setToolTip(tip); }

// ---- WidgetControl -------------------------------------------------------------------

WidgetControl::WidgetControl(QWidget* widget, Kind kind) : widget_(widget), kind_(kind) {}

bool WidgetControl::isEnabled() const { return widget_ && widget_->isEnabled(); }
void WidgetControl::setEnabled(bool on) { if (widget_) widget_->setEnabled(on); }
bool WidgetControl::isHidden() const { return !widget_ || widget_->isHidden(); }
void WidgetControl::setHidden(bool on) { if (widget_) widget_->setHidden(on); }
double WidgetControl::width() const { return widget_ ? widget_->width() : 0; }

void WidgetControl::setWidth(double width)
{
    // The same rounding as for buttons, again with the height kept.
    if (widget_)
        widget_->resize(int(width + 0.5), widget_->height());
}

// ---- ValueControl --------------------------------------------------------------------

ValueControl::ValueControl(QAbstractSlider* slider) : slider_(slider) {}
ValueControl::ValueControl(QSpinBox* spin) : spin_(spin) {}

// The cast gives both branches one type, since a slider and a spin box share only QWidget as a
// base and the conditional would not compile without it. Neither being set gives null, which the
// methods below test for.
QWidget* ValueControl::widget() const { return slider_ ? static_cast<QWidget*>(slider_) : spin_; }

// The state here is the number shown, not an on or off flag.
int ValueControl::state() const { return slider_ ? slider_->value() : spin_ ? spin_->value() : 0; }

void ValueControl::setState(int value)
{
    if (slider_) {
        // Signals are blocked while the value is set, so a slot on valueChanged() does not take it
        // for a user's move and act on it again. The blocker ends with the scope. The widget
        // limits the value to its own range, so state() may return a different number from the one
        // passed in.
        const QSignalBlocker block(slider_);
        slider_->setValue(value);
    } else if (spin_) {
        const QSignalBlocker block(spin_);
        spin_->setValue(value);
    }
}

bool ValueControl::isEnabled() const { return widget() && widget()->isEnabled(); }
void ValueControl::setEnabled(bool on) { if (QWidget* w = widget()) w->setEnabled(on); }
bool ValueControl::isHidden() const { return widget() && widget()->isHidden(); }
void ValueControl::setHidden(bool on) { if (QWidget* w = widget()) w->setHidden(on); }

} // namespace ferrow
