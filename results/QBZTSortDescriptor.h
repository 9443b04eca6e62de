#pragma once
// How the result list is sorted: a key (a column identifier), a direction and
// the comparison used for texts.
#include <QList>
#include <QMetaType>
#include <QString>
#include <QVariant>

namespace ferrow {

struct QBZTSortDescriptor {
    enum class Comparison {
        Plain,                   // compare:
        CaseInsensitive,         // caseInsensitiveCompare:
        LocalizedCaseInsensitive // localizedCaseInsensitiveCompare:
    };
    QString key;
    bool ascending = true;
    Comparison comparison = Comparison::Plain;

    bool operator==(const QBZTSortDescriptor&) const = default;
};
using QBZTSortDescriptors = QList<QBZTSortDescriptor>;

// Orders two sort values: numbers by value (of any width and sign), texts by
// the comparison, anything else as equal. Answers -1, 0 or 1; the direction is
// not applied.
int CompareSortValues(const QVariant& a, const QVariant& b, QBZTSortDescriptor::Comparison comparison);

} // namespace ferrow

Q_DECLARE_METATYPE(ferrow::QBZTSortDescriptors)
