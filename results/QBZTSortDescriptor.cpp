/*
 * Orders two QVariants for sorting along two paths that follow the same type rules.
 * CompareSortValues works on the values directly; PrepareSortKey converts a value once and
 * ComparePreparedKeys compares the results, which spares repeated QVariant conversions and case
 * folding when a value is compared many times. The number rules are written out in both paths, so
 * a change to one has to be made in the other. Both keys of a pair must be prepared with the same
 * comparison, because a key does not record which one made it.
 */
#include "QBZTSortDescriptor.h"

#include <QCollator>

namespace ferrow {

namespace {

bool isNumber(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

bool isUnsigned64(const QVariant& v)
{
    // The narrower unsigned types fit into a qint64, so only this one needs its own treatment for
    // values above 2^63 - 1.
    return v.typeId() == QMetaType::ULongLong;
}

bool isFloating(const QVariant& v)
{
    return v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float;
}

// Needs only operator< and reduces a result of any size to its sign: a string comparison answering
// 32, ordered against 0, becomes 1.
template <typename T>
int order(T a, T b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

} // namespace

int CompareSortValues(const QVariant& a, const QVariant& b, QBZTSortDescriptor::Comparison comparison)
{
    if (isNumber(a) && isNumber(b)) {
        // One floating operand is enough to compare both as doubles, so 2 against 2.5 gives -1.
        // This test has to precede the integer branches.
        if (isFloating(a) || isFloating(b))
            return order(a.toDouble(), b.toDouble());
        // Without the sign tests, -1 against 5 would turn -1 into 2^64 - 1 and rank it higher. The
        // 0 is a filler for the unsigned side, which the tests skip.
        if (isUnsigned64(a) || isUnsigned64(b)) {
            // A negative value is below every unsigned one.
            const qint64 sa = isUnsigned64(a) ? 0 : a.toLongLong();
            const qint64 sb = isUnsigned64(b) ? 0 : b.toLongLong();
            if (!isUnsigned64(a) && sa < 0)
                return -1;
            if (!isUnsigned64(b) && sb < 0)
                return 1;
            return order(a.toULongLong(), b.toULongLong());
        }
        return order(a.toLongLong(), b.toLongLong());
    }
    if (a.typeId() == QMetaType::QString && b.typeId() == QMetaType::QString) {
        const QString sa = a.toString();
        const QString sb = b.toString();
        switch (comparison) {
        case QBZTSortDescriptor::Comparison::Plain:
            return order(QString::compare(sa, sb, Qt::CaseSensitive), 0);
        case QBZTSortDescriptor::Comparison::CaseInsensitive:
            return order(QString::compare(sa, sb, Qt::CaseInsensitive), 0);
        case QBZTSortDescriptor::Comparison::LocalizedCaseInsensitive: {
            // Built once per thread on first use, so a sort does not set up a collator for each
            // comparison and threads do not share one.
            thread_local QCollator collator = [] {
                QCollator c;
                c.setCaseSensitivity(Qt::CaseInsensitive);
                return c;
            }();
            return order(collator.compare(sa, sb), 0);
        }
        }
    }
    // A text against a number ends here too, as does an invalid variant.
    return 0;
}

PreparedSortKey PrepareSortKey(const QVariant& v, QBZTSortDescriptor::Comparison comparison)
{
    PreparedSortKey k;
    using T = PreparedSortKey::Type;
    if (isNumber(v)) {
        if (isFloating(v)) {
            k.type = T::Float;
            k.d = v.toDouble();
        } else if (isUnsigned64(v)) {
            k.type = T::Unsigned;
            k.u = v.toULongLong();
        } else {
            k.type = T::Signed;
            k.i = v.toLongLong();
        }
        return k;
    }
    // The key stays None, which ComparePreparedKeys ranks equal to any other key.
    if (v.typeId() != QMetaType::QString)
        return k;
    switch (comparison) {
    case QBZTSortDescriptor::Comparison::Plain:
        k.type = T::Text;
        k.text = v.toString();
        break;
    case QBZTSortDescriptor::Comparison::CaseInsensitive:
        k.type = T::Text;
        // Folding once here lets ComparePreparedKeys use a plain case-sensitive comparison.
        k.text = v.toString().toCaseFolded();
        break;
    case QBZTSortDescriptor::Comparison::LocalizedCaseInsensitive: {
        // Compared by the collator of the comparing thread.
        k.type = T::Bytes;
        // Kept unfolded, and in text rather than bytes, since the collator needs the characters.
        k.text = v.toString();
        break;
    }
    }
    return k;
}

int ComparePreparedKeys(const PreparedSortKey& a, const PreparedSortKey& b)
{
    using T = PreparedSortKey::Type;
    const bool na = a.type == T::Signed || a.type == T::Unsigned || a.type == T::Float;
    const bool nb = b.type == T::Signed || b.type == T::Unsigned || b.type == T::Float;
    if (na && nb) {
        if (a.type == T::Float || b.type == T::Float) {
            const double da = a.type == T::Float ? a.d : (a.type == T::Unsigned ? double(a.u) : double(a.i));
            const double db = b.type == T::Float ? b.d : (b.type == T::Unsigned ? double(b.u) : double(b.i));
            return order(da, db);
        }
        if (a.type == T::Unsigned || b.type == T::Unsigned) {
            if (a.type == T::Signed && a.i < 0)
                return -1;
            if (b.type == T::Signed && b.i < 0)
                return 1;
            // Negative values have returned by now, so the cast to quint64 keeps the number.
            const quint64 ua = a.type == T::Unsigned ? a.u : quint64(a.i);
            const quint64 ub = b.type == T::Unsigned ? b.u : quint64(b.i);
            return order(ua, ub);
        }
        return order(a.i, b.i);
    }
    if (a.type == T::Text && b.type == T::Text)
        return order(QString::compare(a.text, b.text, Qt::CaseSensitive), 0);
    if (a.type == T::Bytes && b.type == T::Bytes) {
        thread_local QCollator collator = [] {
            QCollator c;
            c.setCaseSensitivity(Qt::CaseInsensitive);
            return c;
        }();
        return order(collator.compare(a.text, b.text), 0);
    }
    return 0;
}

} // namespace ferrow
