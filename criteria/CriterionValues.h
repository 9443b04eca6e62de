/*
 * Collects a criterion's values in a list parallel to its keys, then hands them out as one map in
 * which keys never set hold false. Keys should be distinct, since set() by name reaches only the
 * first match.
 */
#pragma once
// The values a criterion writer fills: one per key, each NO until set.
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

namespace ferrow::criteria {

class CriterionValues {
public:
    explicit CriterionValues(const QStringList& keys) : keys_(keys), values_(keys.size(), QVariant(false)) {}
    void set(int index, const QVariant& value)
    {
        // This also catches the -1 that indexOf gives for an unknown key, so setting such a key
        // does nothing.
        if (index >= 0 && index < values_.size())
            values_[index] = value;
    }
    void set(const QString& key, const QVariant& value) { set(keys_.indexOf(key), value); }
    QVariantMap dict() const
    {
        QVariantMap out;
        for (int i = 0; i < keys_.size(); ++i)
            out.insert(keys_[i], values_[i]);
        return out;
    }

private:
    QStringList keys_;
    QVariantList values_;
};

} // namespace ferrow::criteria
