#pragma once
// The columns chooser: which list columns a result window shows or an export
// writes. One check box per column of the default table; "Name" is always
// shown and has none. The mark choice (flag or check box) is not offered.
//
// This class holds the state of the boxes and builds the answer; the dialog
// in ui/ shows it.
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <QVector>

namespace ferrow {

class QBZTColumnsPanel {
public:
    // The 29 default descriptors {"identifier", "position", "width"}.
    static QVariantList defaultColumnsDicts();

    struct Cell {
        QVariantMap descriptor;   // its default descriptor
        QString title;
        bool on = false;
        bool enabled = true;
        bool offered = true;      // false for the mark choice
    };

    QBZTColumnsPanel();

    // Starts from the current columns; the identifiers in toDisable are off
    // and cannot be turned on.
    void setMtxsWithColumns(const QVariantList& columns, const QStringList& toDisable = {});
    void setIsPriority(bool on) { isPriority_ = on; }

    const QVector<Cell>& cells() const { return cells_; }
    // Turns a cell on or off (ignored for a disabled or unoffered cell).
    void setCellOn(const QString& identifier, bool on);
    bool isCellOn(const QString& identifier) const;

    // The answer: chosen descriptors plus "Name", sorted by position and
    // renumbered, then "Check" {1, 20} unless present, then "Priority"
    // {2, 20} when asked.
    QVariantList doneAction() const;

    // The group of check boxes each identifier belongs to, for the view.
    static QString groupOf(const QString& identifier);

private:
    int indexOf(const QString& identifier) const;
    QVector<Cell> cells_;
    bool markOn_ = false;
    bool isPriority_ = false;
};

} // namespace ferrow
