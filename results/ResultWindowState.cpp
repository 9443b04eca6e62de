/*
 * Clamps the basket column width both when it is read and when it is written. Storing takes the
 * current map, replaces this one entry and puts the whole map back, so other entries survive; an
 * unchanged map is not written.
 */
#include "ResultWindowState.h"

#include "ResultPreferences.h"

#include <QtGlobal>

namespace ferrow::resultwindowstate {

namespace {
const QString kState = QStringLiteral("Result Window State");
const QString kColumnWidth = QStringLiteral("Basket Column Width");
} // namespace

int basketColumnWidth(const QVariantMap& state, int titlesWidth)
{
    bool ok = false;
    const QVariant stored = state.value(kColumnWidth);
    // A string leaves ok false and so falls through to the default, as zero and negative numbers
    // do; a stored 20 is usable and becomes 100.
    const int width = stored.typeId() == QMetaType::QString ? 0 : stored.toInt(&ok);
    if (ok && width > 0)
        return qBound(kMinBasketColumnWidth, width, kMaxBasketColumnWidth);
    return qBound(kMinBasketColumnWidth, qMax(kDefaultBasketColumnWidth, titlesWidth), kMaxBasketColumnWidth);
}

QVariantMap withBasketColumnWidth(QVariantMap state, int width)
{
    state.insert(kColumnWidth, qBound(kMinBasketColumnWidth, width, kMaxBasketColumnWidth));
    return state;
}

int storedBasketColumnWidth(int titlesWidth)
{
    return basketColumnWidth(resultprefs::dictionary(kState), titlesWidth);
}

bool storeBasketColumnWidth(int width)
{
    const QVariantMap state = resultprefs::dictionary(kState);
    const QVariantMap now = withBasketColumnWidth(state, width);
    if (now == state)
        return false;
    resultprefs::setObject(now, kState);
    return true;
}

} // namespace ferrow::resultwindowstate
