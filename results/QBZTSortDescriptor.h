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

// A sort value prepared once for many comparisons: numbers as numbers, texts
// as the keys of their comparison (case-folded, or the collator's key). Two
// keys compare as CompareSortValues compares their values.
struct PreparedSortKey {
    enum class Type : quint8 { None, Signed, Unsigned, Float, Text, Bytes };
    Type type = Type::None;
    qint64 i = 0;
    quint64 u = 0;
    double d = 0;
    QString text;
    QByteArray bytes;
};
PreparedSortKey PrepareSortKey(const QVariant& value, QBZTSortDescriptor::Comparison comparison);
int ComparePreparedKeys(const PreparedSortKey& a, const PreparedSortKey& b);

} // namespace ferrow

Q_DECLARE_METATYPE(ferrow::QBZTSortDescriptors)
