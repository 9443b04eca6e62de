/*
 * Implements the selection, title and item handling of in-memory controls and the keyed store of a
 * criterion's controls. PlainControl keeps its selection as an index into items_, with -1 for
 * none, and its readers turn that into a tag, title or enabled flag on each call. ControlsDict
 * holds controls and markers in separate maps. A lookup that finds no control gives a shared
 * do-nothing one, so callers can read and set through the result without a null check.
 */
#include "CriteriaControl.h"

namespace ferrow {

namespace {
class NoControl final : public CriteriaControl {
public:
    Kind kind() const override { return Kind::Other; }
    bool isEnabled() const override { return false; }
};
} // namespace

bool CriteriaControl::isButton() const
{
    switch (kind()) {
    case Kind::CheckBox:
    case Kind::Disclosure:
    case Kind::PushButton:
    case Kind::PopUp:
        return true;
    default:
        return false;
    }
}

CriteriaControl* CriteriaControl::none()
{
    // One instance serves every missing control. It keeps the base class's empty setters, so a
    // write through it cannot show up at another caller.
    static NoControl control;
    return &control;
}

PlainControl::PlainControl(Kind kind, int tag) : kind_(kind), tag_(tag) {}

int PlainControl::selectedTag() const
{
    return selected_ >= 0 && selected_ < items_.size() ? items_[selected_].tag : -1;
}

QString PlainControl::selectedTitle() const
{
    return selected_ >= 0 && selected_ < items_.size() ? items_[selected_].title : QString();
}

bool PlainControl::selectedItemEnabled() const
{
    // Disabling a matrix disables its cells.
    return enabled_ && selected_ >= 0 && selected_ < items_.size() && items_[selected_].enabled;
}

bool PlainControl::selectTag(int tag)
{
    for (int i = 0; i < items_.size(); ++i) {
        if (items_[i].tag == tag) {
            selected_ = i;
            return true;
        }
    }
    return false;
}

void PlainControl::setItemState(int tag, int state)
{
    // There is no early exit: every item sharing the tag changes, whereas selectTag stops at the
    // first.
    for (Item& item : items_)
        if (item.tag == tag)
            item.state = state;
}

void PlainControl::setItemEnabled(int tag, bool on)
{
    for (Item& item : items_)
        if (item.tag == tag)
            item.enabled = on;
}

void PlainControl::setTitle(const QString& title)
{
    if (kind_ == Kind::TextField || kind_ == Kind::Label)
        text_ = title;
    else
        title_ = title;
}

PlainControl& PlainControl::withItems(const QList<Item>& items, int selectedTag)
{
    items_ = items;
    // Reset first, because selectTag leaves the index alone when no item has the tag, and the old
    // index would then point into the new list.
    selected_ = -1;
    selectTag(selectedTag);
    return *this;
}

PlainControl& PlainControl::withTitle(const QString& title, const QString& alternate)
{
    setTitle(title);
    alternateTitle_ = alternate;
    return *this;
}

const QStringList& ControlsDict::markerKeys()
{
    static const QStringList keys{
        QStringLiteral("controlsTag"),   QStringLiteral("extraSender"),      QStringLiteral("extraSender2"),
        QStringLiteral("matrixIsSame"),  QStringLiteral("cellMatrixTag"),    QStringLiteral("isApplSupport"),
        QStringLiteral("isOnlyApplSupport"), QStringLiteral("isForValue")};
    return keys;
}

ControlsDict& ControlsDict::set(const QString& key, CriteriaControl* control)
{
    // Null drops the control but keeps a marker under the same key; remove() drops both.
    if (control)
        controls_.insert(key, control);
    else
        controls_.remove(key);
    return *this;
}

ControlsDict& ControlsDict::setMarker(const QString& key, const QVariant& value)
{
    markers_.insert(key, value);
    return *this;
}

void ControlsDict::remove(const QString& key)
{
    controls_.remove(key);
    markers_.remove(key);
}

CriteriaControl* ControlsDict::operator[](const QString& key) const
{
    CriteriaControl* control = controls_.value(key);
    return control ? control : CriteriaControl::none();
}

} // namespace ferrow
