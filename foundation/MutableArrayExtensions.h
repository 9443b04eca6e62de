#pragma once
// Small additions to the ordered containers.
#include <QList>

namespace ferrow {

// Inserts element i of items at index + i, for i in order.
template <typename T>
void insertObjectsFromArray(QList<T>& list, const QList<T>& items, qsizetype index)
{
    for (qsizetype i = 0; i < items.size(); ++i)
        list.insert(index + i, items.at(i));
}

} // namespace ferrow
