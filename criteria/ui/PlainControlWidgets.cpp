/*
 * Turns a plain control into a Qt widget with a matching adapter, choosing the maker by the
 * control's kind and copying title, items and selection as it goes. Enabling, state and hiding
 * follow in a second call, which works on the result of the first. The caller receives the adapter
 * in a unique_ptr, while the widget belongs to its Qt parent.
 */
#include "PlainControlWidgets.h"

#include "CriteriaWidgetControls.h"

#include <QBoxLayout>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

namespace ferrow {

namespace {

using Kind = CriteriaControl::Kind;

PlainWidget makeCheckBox(const PlainControl& plain, QWidget* parent)
{
    auto* b = new QCheckBox(plain.title(), parent);
    // A state other than 1 starts unchecked here; AdoptPlainState later passes the exact state
    // through the adapter.
    b->setChecked(plain.state() == 1);
    setCriterionTag(b, plain.tag());
    setAlternateTitle(b, plain.alternateTitle());
    return {b, std::make_unique<ButtonControl>(b)};
}

PlainWidget makePopUp(const PlainControl& plain, QWidget* parent)
{
    auto* c = new QComboBox(parent);
    for (const auto& item : plain.items())
        c->addItem(item.title, item.tag);
    // findData gives -1 when no item has the selected tag; qMax turns that into 0, the first item.
    c->setCurrentIndex(qMax(0, c->findData(plain.selectedTag())));
    setCriterionTag(c, plain.tag());
    return {c, std::make_unique<PopUpControl>(c)};
}

PlainWidget makeMatrix(const PlainControl& plain, QWidget* parent, Qt::Orientation cells, int cellSpacing)
{
    auto* box = new QWidget(parent);
    // The cast gives both branches a common pointer type, which the conditional needs.
    QBoxLayout* lay = cells == Qt::Vertical ? static_cast<QBoxLayout*>(new QVBoxLayout(box)) : new QHBoxLayout(box);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(cellSpacing);
    auto* group = new QButtonGroup(box);
    for (const auto& item : plain.items()) {
        auto* r = new QRadioButton(item.title, box);
        group->addButton(r, item.tag);
        lay->addWidget(r);
        // The group is exclusive, so at most one cell ends up checked, and none if no tag matches.
        r->setChecked(item.tag == plain.selectedTag());
    }
    return {box, std::make_unique<MatrixControl>(group, plain.tag()), group};
}

PlainWidget makeField(const PlainControl& plain, QWidget* parent)
{
    auto* e = new QLineEdit(plain.text(), parent);
    e->setReadOnly(!plain.isEditable());
    return {e, std::make_unique<FieldControl>(e)};
}

PlainWidget makeLabel(const PlainControl& plain, QWidget* parent)
{
    auto* l = new QLabel(plain.text(), parent);
    return {l, std::make_unique<LabelControl>(l)};
}

} // namespace

PlainWidget MakePlainWidget(const PlainControl& plain, QWidget* parent, Qt::Orientation cells, int cellSpacing)
{
    switch (plain.kind()) {
    case Kind::CheckBox:
        return makeCheckBox(plain, parent);
    case Kind::PopUp:
        return makePopUp(plain, parent);
    case Kind::Matrix:
        return makeMatrix(plain, parent, cells, cellSpacing);
    case Kind::TextField:
        return makeField(plain, parent);
    case Kind::Label:
        return makeLabel(plain, parent);
    default:
        return {};
    }
}

void AdoptPlainState(const PlainControl& plain, const QString& name, const PlainWidget& made)
{
    // The widget is used unchecked, so the empty result for an unhandled kind must not be passed
    // in.
    made.widget->setObjectName(name);
    // Through the adapter: a matrix's cells, not its frame.
    if (made.adapter) {
        made.adapter->setEnabled(plain.isEnabled());
        made.adapter->setState(plain.state());
    }
    // Hides but does not show: setHidden(false) on a widget without a parent would open it as a
    // window.
    if (plain.isHidden())
        made.widget->setHidden(true);
}

} // namespace ferrow
