#pragma once
// The real controls behind the criteria logic's CriteriaControl interface:
// check boxes and triangles (QAbstractButton), pop-ups (QComboBox, the item
// data is the tag), matrices (QButtonGroup, the button id is the cell tag),
// fields (QLineEdit), labels (QLabel) and boxes or other widgets (QWidget).
//
// A hidden second title (the "alternate title" of a check box or cell) is the
// widget's property "alternateTitle". The adapter does not own its widget and
// reads as a missing control once the widget is gone.
#include "criteria/CriteriaControl.h"

#include <QPointer>

class QAbstractButton;
class QAbstractSlider;
class QButtonGroup;
class QComboBox;
class QLabel;
class QLineEdit;
class QSpinBox;
class QWidget;

namespace ferrow {

class QBDisclosureButton;

// The criterion index a check box, triangle or pop-up carries as its tag.
void setCriterionTag(QWidget* widget, int tag);
void setAlternateTitle(QWidget* widget, const QString& title);

class ButtonControl : public CriteriaControl {
public:
    ButtonControl(QAbstractButton* button, Kind kind = Kind::CheckBox);
    Kind kind() const override { return kind_; }
    int tag() const override;
    int state() const override;
    void setState(int state) override;
    bool isEnabled() const override;
    void setEnabled(bool on) override;
    QString title() const override;
    void setTitle(const QString& title) override;
    QString alternateTitle() const override;
    bool isHidden() const override;
    void setHidden(bool on) override;
    QString toolTip() const override;
    void setToolTip(const QString& tip) override;
    double width() const override;
    void setWidth(double width) override;

private:
    QPointer<QAbstractButton> button_;
    Kind kind_;
};

// The triangle that opens a criterion's box; its tag is the criterion index.
class DisclosureControl : public CriteriaControl {
public:
    explicit DisclosureControl(QBDisclosureButton* triangle);
    Kind kind() const override { return Kind::Disclosure; }
    int tag() const override;
    int state() const override;
    void setState(int state) override;
    bool isEnabled() const override;
    void setEnabled(bool on) override;

private:
    QPointer<QBDisclosureButton> triangle_;
};

class PopUpControl : public CriteriaControl {
public:
    explicit PopUpControl(QComboBox* popup);
    Kind kind() const override { return Kind::PopUp; }
    int tag() const override;
    bool isEnabled() const override;
    void setEnabled(bool on) override;
    int selectedTag() const override;
    QString selectedTitle() const override;
    bool selectedItemEnabled() const override;
    bool selectTag(int tag) override;
    QList<Item> items() const override;
    void setItemEnabled(int tag, bool on) override;
    QString title() const override { return selectedTitle(); }

private:
    QPointer<QComboBox> popup_;
};

class MatrixControl : public CriteriaControl {
public:
    // tag: the criterion index the matrix carries.
    MatrixControl(QButtonGroup* group, int tag);
    Kind kind() const override { return Kind::Matrix; }
    int tag() const override { return tag_; }
    bool isEnabled() const override;
    void setEnabled(bool on) override;
    int selectedTag() const override;
    QString selectedTitle() const override;
    bool selectedItemEnabled() const override;
    bool selectTag(int tag) override;
    QList<Item> items() const override;
    void setItemEnabled(int tag, bool on) override;

private:
    QPointer<QButtonGroup> group_;
    int tag_;
    bool enabled_ = true;
};

class FieldControl : public CriteriaControl {
public:
    explicit FieldControl(QLineEdit* field);
    Kind kind() const override { return Kind::TextField; }
    bool isEnabled() const override;
    void setEnabled(bool on) override;
    bool isEditable() const override;
    void setEditable(bool on) override;
    void selectText() override;
    QString text() const override;
    void setText(const QString& text) override;
    bool isHidden() const override;
    void setHidden(bool on) override;
    void redraw() override;

private:
    QPointer<QLineEdit> field_;
};

class LabelControl : public CriteriaControl {
public:
    explicit LabelControl(QLabel* label);
    Kind kind() const override { return Kind::Label; }
    QString text() const override;
    void setText(const QString& text) override;
    bool isHidden() const override;
    void setHidden(bool on) override;
    QString toolTip() const override;
    void setToolTip(const QString& tip) override;

private:
    QPointer<QLabel> label_;
};

// A box, a list, a slider, a stepper, a push button that is not a check box.
class WidgetControl : public CriteriaControl {
public:
    WidgetControl(QWidget* widget, Kind kind = Kind::Other);
    Kind kind() const override { return kind_; }
    bool isEnabled() const override;
    void setEnabled(bool on) override;
    bool isHidden() const override;
    void setHidden(bool on) override;
    double width() const override;
    void setWidth(double width) override;

private:
    QPointer<QWidget> widget_;
    Kind kind_;
};

// A slider or a stepper: its value is the control's state. Setting it from
// the logic sends no action back.
class ValueControl : public CriteriaControl {
public:
    explicit ValueControl(QAbstractSlider* slider);
    explicit ValueControl(QSpinBox* spin);
    Kind kind() const override { return Kind::Other; }
    int state() const override;
    void setState(int value) override;
    bool isEnabled() const override;
    void setEnabled(bool on) override;
    bool isHidden() const override;
    void setHidden(bool on) override;

private:
    QWidget* widget() const;
    QPointer<QAbstractSlider> slider_;
    QPointer<QSpinBox> spin_;
};

} // namespace ferrow
