/*
 * Turns the rows a pane declares into the dictionaries that the shared criteria code works on. A
 * subclass first adds named controls and then rows that refer to them by name. Each dictionary is
 * built anew on request by looking those names up, so nothing here holds on to a control that has
 * since been replaced. Row checks, writing and refreshing all go through controlsDict.
 */
#include "QBZTSBPane.h"

#include "platform/StringTable.h"

#include <QColor>

namespace ferrow {

QString sbText(const QString& key)
{
    return StringTable::localized(key, QStringLiteral("SBPanes"));
}

QList<CriteriaControl::Item> sbItems(const QString& prefix, const QList<int>& tags)
{
    QList<CriteriaControl::Item> items;
    // The tag ends the text key and also identifies the item: prefix "Op.number" with tag 2 reads
    // "Op.number.2".
    for (int tag : tags)
        items.append({tag, sbText(QStringLiteral("%1.%2").arg(prefix).arg(tag))});
    return items;
}

QBZTSBPane::QBZTSBPane(int paneTag, const QString& title, QObject* parent) : QBZTSBCriteriaSuperview(parent)
{
    setPaneTag(paneTag);
    setName(title);
}

QColor QBZTSBPane::paneColor()
{
    return QColor::fromRgbF(0.4118f, 0.5098f, 0.6706f);
}

void QBZTSBPane::initializeViewsWithWidth(double width, QBZTSBCriteriaViewCntrl* controller)
{
    QBZTSBCriteriaSuperview::initializeViewsWithWidth(width, controller);
    // A height that is already set is kept. Otherwise it is worked out from the declarations:
    // seven rows and three sections give 40 + 196 + 72 = 308.
    if (frame().height() == 0)
        setFrameSize(QSize(int(width), 40 + 28 * int(rows_.size()) + 24 * int(sections_.size())));
}

PlainControl* QBZTSBPane::addCheck(const QString& name, int tag, const QString& title, const QString& alternate)
{
    PlainControl* c = outlets_.add(name, CriteriaControl::Kind::CheckBox, tag);
    c->withTitle(title, alternate);
    return c;
}

PlainControl* QBZTSBPane::addPopUp(const QString& name, const QList<CriteriaControl::Item>& items, int selected, int tag)
{
    PlainControl* c = outlets_.add(name, CriteriaControl::Kind::PopUp, tag);
    c->withItems(items, selected);
    return c;
}

PlainControl* QBZTSBPane::addField(const QString& name, const QString& text, int tag)
{
    PlainControl* c = outlets_.add(name, CriteriaControl::Kind::TextField, tag);
    c->withText(text);
    return c;
}

PlainControl* QBZTSBPane::addLabel(const QString& name, const QString& text)
{
    PlainControl* c = outlets_.add(name, CriteriaControl::Kind::Label);
    c->withText(text);
    return c;
}

PlainControl* QBZTSBPane::addOther(const QString& name, int tag)
{
    return outlets_.add(name, CriteriaControl::Kind::Other, tag);
}

// Holds only where check boxes are tagged with their row's index; a pane that tags them
// differently must override this.
int QBZTSBPane::rowOfCheckTag(int tag) const
{
    return tag >= 0 && tag < rows_.size() ? tag : -1;
}

// The row must be a valid index, as at() does not accept others.
ControlsDict QBZTSBPane::controlsDict(int row) const
{
    const RowDef& def = rows_.at(row);
    ControlsDict d(def.criterion);
    for (const auto& [role, name] : def.roles)
        d.set(role, ctl(name));
    if (isForDescrString())
        d.set(QStringLiteral("check1"), ctl(def.check));
    return d;
}

PaneDict QBZTSBPane::allDicts()
{
    PaneDict p;
    for (int r = 0; r < rows_.size(); ++r)
        p.allControlsDicts.append(controlsDict(r));
    p.allNamesDicts = names_;
    p.name = name();
    p.senderViewTag = paneTag();
    return p;
}

// A null check box or a tag with no row skips the row update, but the summary is still refreshed.
void QBZTSBPane::checksAction(CriteriaControl* check)
{
    const int row = check ? rowOfCheckTag(check->tag()) : -1;
    if (row >= 0)
        updateCriteriaControl(check, controlsDict(row));
    updateCriteriaSummary();
}

void QBZTSBPane::criteriaValue(QVariantMap* criteria)
{
    for (int r = 0; r < rows_.size(); ++r)
        writeRow(ctl(rows_[r].check), controlsDict(r), criteria);
}

void QBZTSBPane::setControlsValueFromDictionary(const Notification& n)
{
    // The base restores first, so that receivers of restored() read the new values.
    QBZTSBCriteriaSuperview::setControlsValueFromDictionary(n);
    emit restored();
}

void QBZTSBPane::updateAllRows()
{
    for (int r = 0; r < rows_.size(); ++r)
        updateCriteriaControl(ctl(rows_[r].check), controlsDict(r));
}

void QBZTSBPane::controlsReplaced()
{
    updateAllRows();
}

void QBZTSBPane::selectTag(const QString& popup, const QVariant& tag)
{
    // A missing value converts to 0, so tag 0 is what gets selected then.
    ctl(popup)->selectTag(tag.toInt());
}

void QBZTSBPane::setText(const QString& field, const QVariant& value)
{
    // A missing value becomes an empty string and clears the field.
    ctl(field)->setText(value.toString());
}

} // namespace ferrow
