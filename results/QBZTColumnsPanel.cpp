/*
 * Keeps the on and off state of a result list's column boxes and turns it into an ordered list of
 * column descriptors. The constructor makes one cell per entry of a fixed default table;
 * setMtxsWithColumns resets the cells from the columns in use, setCellOn applies single choices,
 * and doneAction reads the cells to build the answer. The cells stay in table order, and the code
 * relies on that order and on the table holding the mark identifiers.
 */
#include "QBZTColumnsPanel.h"

#include "ResultColumns.h"
#include "platform/StringTable.h"

#include <algorithm>

namespace ferrow {

namespace {

struct Default {
    const char* identifier;
    // A sort key for the answer, not an index into the table: values repeat and leave gaps.
    int position;
    double width;
    const char* group;
};

// The table order is also the cell order, and doneAction needs CellMark ahead of Flag and Check
// because it picks up the mark state on the way. Those three share position 1, and position 4 is
// left free for Name, which doneAction adds itself.
const Default kDefaults[] = {
    {"DuplicateGroup", 0, 90, "Ferrow"},  {"CellMark", 1, 20, "Ferrow"},     {"Flag", 1, 20, "Mark"},
    {"Check", 1, 20, "Mark"},             {"SystemLabel", 2, 20, "System"},  {"FerrowLabel", 3, 20, "Ferrow"},
    {"Parent", 5, 200, "System"},         {"Date_Modified", 6, 150, "Dates and size"},
    {"Date_Created", 7, 150, "Dates and size"}, {"Size", 8, 80, "Dates and size"},
    {"Type", 9, 60, "Type"},              {"Extension", 10, 80, "Type"},     {"Creator", 11, 60, "Type"},
    {"Kind", 12, 150, "System"},          {"Path", 13, 200, "System"},       {"Song_Name", 14, 150, "Song"},
    {"Artist", 15, 150, "Song"},          {"Album", 16, 150, "Song"},        {"Genre", 17, 150, "Song"},
    {"Year", 18, 150, "Song"},            {"Duration", 19, 80, "Song"},      {"Bit_Rate", 20, 60, "Song"},
    {"Date_Taken", 21, 150, "Photo"},     {"Latitude", 22, 150, "Photo"},    {"Longitude", 23, 150, "Photo"},
    {"Pixels_Width", 24, 80, "Photo"},    {"Pixels_Height", 25, 80, "Photo"}, {"Camera", 26, 150, "Photo"},
    {"Orientation", 27, 150, "Photo"},
};

QVariantMap descriptor(const QString& identifier, int position, double width)
{
    return {{QStringLiteral("identifier"), identifier},
            {QStringLiteral("position"), position},
            {QStringLiteral("width"), width}};
}

// Tries the column's own title, then its localized header key, then the localized identifier. The
// two label columns replace whatever the lookup gave.
QString titleOf(const QString& identifier)
{
    if (identifier == QLatin1String("Check"))
        return StringTable::localized(QStringLiteral("Check box"));
    if (identifier == QLatin1String("CellMark"))
        return StringTable::localized(QStringLiteral("Mark"));
    const std::optional<ResultColumnSetup> setup = ResultColumnSetupFor(identifier);
    QString t = setup ? ResultColumnTitle(*setup) : QString();
    if (t.isEmpty() && setup && !setup->headerKey.isEmpty())
        t = StringTable::localized(setup->headerKey);
    if (identifier == QLatin1String("SystemLabel"))
        t = StringTable::localized(QStringLiteral("System Label"));
    else if (identifier == QLatin1String("FerrowLabel"))
        t = StringTable::localized(QStringLiteral("Location Label"));
    // A lone check mark counts as no title, the same as an empty one.
    if (t.isEmpty() || t == QStringLiteral("√"))
        t = StringTable::localized(identifier);
    return t.replace(QLatin1Char('_'), QLatin1Char(' '));
}

} // namespace

QVariantList QBZTColumnsPanel::defaultColumnsDicts()
{
    QVariantList out;
    for (const Default& d : kDefaults)
        out.append(descriptor(QString::fromLatin1(d.identifier), d.position, d.width));
    return out;
}

// An identifier outside the default table, such as Name or Priority, gets an empty group.
QString QBZTColumnsPanel::groupOf(const QString& identifier)
{
    for (const Default& d : kDefaults)
        if (identifier == QLatin1String(d.identifier))
            return QString::fromLatin1(d.group);
    return {};
}

QBZTColumnsPanel::QBZTColumnsPanel()
{
    for (const QVariant& v : defaultColumnsDicts()) {
        Cell c;
        c.descriptor = v.toMap();
        const QString id = c.descriptor.value(QStringLiteral("identifier")).toString();
        c.title = titleOf(id);
        // The mark choice is removed: the mark column is always "Check".
        c.offered = id != QLatin1String("CellMark") && id != QLatin1String("Flag") && id != QLatin1String("Check");
        cells_.append(c);
    }
}

// Answers -1 for an identifier without a cell, Name among them, so test the result before indexing
// unless the identifier is known to be in the default table.
int QBZTColumnsPanel::indexOf(const QString& identifier) const
{
    for (int i = 0; i < cells_.size(); ++i)
        if (cells_.at(i).descriptor.value(QStringLiteral("identifier")).toString() == identifier)
            return i;
    return -1;
}

// The disabled list is applied last so that it wins over both the current columns and the default
// flag. With Check and Size as columns, the cells Check, Size and CellMark end up on and Flag
// stays off.
void QBZTColumnsPanel::setMtxsWithColumns(const QVariantList& columns, const QStringList& toDisable)
{
    // 1. Every cell off and enabled; no mark.
    for (Cell& c : cells_) {
        c.on = false;
        c.enabled = true;
    }
    markOn_ = false;
    // 2. The current columns are on; a mark column turns the mark on.
    QStringList current;
    for (const QVariant& v : columns)
        current.append(v.toMap().value(QStringLiteral("identifier")).toString());
    for (Cell& c : cells_) {
        const QString id = c.descriptor.value(QStringLiteral("identifier")).toString();
        if (current.contains(id)) {
            c.on = true;
            if (id == QLatin1String("Check") || id == QLatin1String("Flag"))
                markOn_ = true;
        }
    }
    // The index is used untested here and for Flag below, which holds only while the default table
    // has both entries.
    if (markOn_)
        cells_[indexOf(QStringLiteral("CellMark"))].on = true;
    // 3. Without a mark the default kind is the flag.
    if (!markOn_)
        cells_[indexOf(QStringLiteral("Flag"))].on = true;
    // 4. Disabled identifiers.
    for (const QString& id : toDisable) {
        const int i = indexOf(id);
        if (i >= 0) {
            cells_[i].on = false;
            cells_[i].enabled = false;
        }
    }
}

// CellMark, Flag and Check are not offered, so their state changes only through
// setMtxsWithColumns.
void QBZTColumnsPanel::setCellOn(const QString& identifier, bool on)
{
    const int i = indexOf(identifier);
    if (i < 0 || !cells_.at(i).enabled || !cells_.at(i).offered)
        return;
    cells_[i].on = on;
}

bool QBZTColumnsPanel::isCellOn(const QString& identifier) const
{
    const int i = indexOf(identifier);
    return i >= 0 && cells_.at(i).on;
}

// With CellMark, Check and Size on, Name joins them and the positions 1, 4 and 8 of Check, Name
// and Size become 0, 1 and 2. CellMark only decides whether a mark kind is included and is not
// itself part of the answer.
QVariantList QBZTColumnsPanel::doneAction() const
{
    // 1. The chosen cells, the mark kinds only with the mark on.
    QVariantList out;
    bool markOn = false;
    for (const Cell& c : cells_) {
        const QString id = c.descriptor.value(QStringLiteral("identifier")).toString();
        if (id == QLatin1String("CellMark")) {
            markOn = c.on;
            continue;
        }
        if (id == QLatin1String("Flag") || id == QLatin1String("Check")) {
            if (markOn && c.on)
                out.append(c.descriptor);
            continue;
        }
        if (c.on)
            out.append(c.descriptor);
    }
    // 2. to 4. "Name", sorted by position, renumbered.
    out.append(descriptor(QStringLiteral("Name"), 4, 200));
    // The sort is stable so that equal positions keep the table order: Flag stays ahead of Check
    // if both are on.
    std::stable_sort(out.begin(), out.end(), [](const QVariant& a, const QVariant& b) {
        return a.toMap().value(QStringLiteral("position")).toInt() < b.toMap().value(QStringLiteral("position")).toInt();
    });
    bool hasCheck = false;
    for (int i = 0; i < out.size(); ++i) {
        // toMap gives a copy, so the changed map has to be stored back into the list.
        QVariantMap m = out.at(i).toMap();
        m.insert(QStringLiteral("position"), i);
        hasCheck = hasCheck || m.value(QStringLiteral("identifier")).toString() == QLatin1String("Check");
        out[i] = m;
    }
    // 5. and 6.
    if (!hasCheck)
        out.append(descriptor(QStringLiteral("Check"), 1, 20));
    // Like Check above, this comes after the renumbering and keeps its fixed position, so a
    // position can occur twice: with only Size on, Name and Size hold 0 and 1, and the added Check
    // holds 1 as well.
    if (isPriority_)
        out.append(descriptor(QStringLiteral("Priority"), 2, 20));
    return out;
}

} // namespace ferrow
