/*
 * Builds the controls and item lists of a criteria pane and keeps the pane's height in step with
 * its open boxes. Item texts come from the string table by tag, and the plain helpers turn the
 * lists into controls the pane owns. showHideBox sets a box's visibility and then runs relayout,
 * which resizes the pane, shifts its siblings and resizes the container. The observe and post
 * helpers tie notifications to the pane's bus or window identity.
 */
#include "CriteriaPaneSupport.h"

#include "foundation/QBInterfaceUtilities.h"
#include "platform/StringTable.h"

namespace ferrow {

QString paneText(const QString& key)
{
    return StringTable::localized(key, QStringLiteral("CriteriaPanes"));
}

QList<CriteriaControl::Item> paneItems(const QString& prefix, const QList<int>& tags)
{
    QList<CriteriaControl::Item> items;
    // The prefix "Op.is" with tags 1 and 2 looks up the keys "Op.is.1" and "Op.is.2".
    for (int tag : tags)
        items.append({tag, paneText(QStringLiteral("%1.%2").arg(prefix).arg(tag))});
    return items;
}

namespace paneitems {
QList<CriteriaControl::Item> textOperators() { return paneItems(QStringLiteral("Op.text"), {1, 2, 3, 4, 5, 6}); }
QList<CriteriaControl::Item> dateOperators() { return paneItems(QStringLiteral("Op.date"), {1, 2, 3, 4, 5, 6, 7, 8}); }
QList<CriteriaControl::Item> isOperators() { return paneItems(QStringLiteral("Op.is"), {1, 2}); }
QList<CriteriaControl::Item> sizeOperators() { return paneItems(QStringLiteral("Op.size"), {1, 2, 3, 4, 5}); }
QList<CriteriaControl::Item> sizeUnits() { return paneItems(QStringLiteral("Op.unit"), {1, 2}); }
QList<CriteriaControl::Item> labels()
{
    QList<CriteriaControl::Item> items;
    for (const QBInterfaceUtilities::LabelMenuEntry& e : QBInterfaceUtilities::labelMenuEntries())
        items.append({e.labelKey, e.name.isEmpty() ? e.defaultName : e.name});
    return items;
}
} // namespace paneitems

QBZTBuiltInPane::QBZTBuiltInPane(QObject* parent) : QBZTCriteriaSuperview(parent) {}
QBZTBuiltInPane::~QBZTBuiltInPane() = default;

void QBZTBuiltInPane::relayout()
{
    const int height = heightMeasure_ ? heightMeasure_() : estimatedHeight();
    // Read the frame before resizing, since both the difference and the test for siblings below
    // need the old height. For a pane at y 100 growing from 80 to 130, dh is 50: a visible sibling
    // at y 180 moves to 230 and one at y 100 stays.
    const QRect old = frame();
    const int dh = height - old.height();
    if (dh == 0)
        return;
    setFrameSize(QSize(old.width(), height));
    QBZTCriteriaSuperview* container = superview();
    // A hidden pane still takes its new height but moves no sibling and leaves the container's
    // size alone.
    if (!container || isHidden())
        return;
    for (const auto& sibling : container->subviews()) {
        if (!sibling || sibling == this || sibling->isHidden())
            continue;
        const QRect f = sibling->frame();
        if (f.y() >= old.y() + old.height())
            sibling->setFrameOrigin(QPoint(f.x(), f.y() + dh));
    }
    const QRect c = container->frame();
    container->setFrameSize(QSize(c.width(), c.height() + dh));
}

void QBZTBuiltInPane::showHideBox(CriteriaControl* triangle, const MainViewsDict& views)
{
    if (!triangle)
        return;
    const MainViews row = views.value(triangle->tag());
    if (!row.box)
        return;
    // Only state 1 opens the box; 0 and a mixed -1 close it. This must come before relayout, so
    // that the height is taken with the box already in its new state.
    row.box->setHidden(triangle->state() != 1);
    relayout();
}

int QBZTBuiltInPane::estimatedHeight() const
{
    // Returning the current height makes the difference 0, so without a measure or an override
    // relayout changes nothing.
    return frame().height();
}

PlainControl* QBZTBuiltInPane::plain(CriteriaControl::Kind kind, int tag)
{
    // The vector holds pointers, so a control already handed out keeps its address when the vector
    // grows.
    plain_.push_back(std::make_unique<PlainControl>(kind, tag));
    return plain_.back().get();
}

PlainControl* QBZTBuiltInPane::plainCheck(int tag, const QString& title, const QString& alternate)
{
    return &plain(CriteriaControl::Kind::CheckBox, tag)->withTitle(title, alternate);
}

PlainControl* QBZTBuiltInPane::plainPopUp(int tag, const QList<CriteriaControl::Item>& items, int selected)
{
    return &plain(CriteriaControl::Kind::PopUp, tag)->withItems(items, selected);
}

PlainControl* QBZTBuiltInPane::plainMatrix(int tag, const QList<CriteriaControl::Item>& cells, int selected)
{
    return &plain(CriteriaControl::Kind::Matrix, tag)->withItems(cells, selected);
}

PlainControl* QBZTBuiltInPane::plainField(const QString& text)
{
    return &plain(CriteriaControl::Kind::TextField)->withText(text);
}

PlainControl* QBZTBuiltInPane::plainLabel(const QString& text)
{
    return &plain(CriteriaControl::Kind::Label)->withText(text);
}

void QBZTBuiltInPane::observeDistributed(const QString& name, std::function<void(const Notification&)> handler)
{
    NotificationCenter::distributed().addObserver(this, name, busIdString(), std::move(handler));
}

void QBZTBuiltInPane::observeLocal(const QString& name, std::function<void(const Notification&)> handler)
{
    // A pane with no window identity registers under its bus identity instead.
    const QString object = windowIdString().isEmpty() ? busIdString() : windowIdString();
    NotificationCenter::local().addObserver(this, name, object, std::move(handler));
}

void QBZTBuiltInPane::postDistributed(const QString& name, const QVariantMap& info)
{
    NotificationCenter::distributed().post(name, busIdString(), info);
}

} // namespace ferrow
