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
    return v.typeId() == QMetaType::ULongLong;
}

bool isFloating(const QVariant& v)
{
    return v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float;
}

template <typename T>
int order(T a, T b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

} // namespace

int CompareSortValues(const QVariant& a, const QVariant& b, QBZTSortDescriptor::Comparison comparison)
{
    if (isNumber(a) && isNumber(b)) {
        if (isFloating(a) || isFloating(b))
            return order(a.toDouble(), b.toDouble());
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
            thread_local QCollator collator = [] {
                QCollator c;
                c.setCaseSensitivity(Qt::CaseInsensitive);
                return c;
            }();
            return order(collator.compare(sa, sb), 0);
        }
        }
    }
    return 0;
}

} // namespace ferrow
