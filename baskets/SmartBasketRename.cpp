/*
 * Moves a saved smart basket to a new name in the preferences dictionary "Baskets", changing its
 * key and the name inside its criteria together, after the checks that can refuse the rename.
 */
#include "SmartBasketRename.h"

#include "SmartBasketKeys.h"
#include "foundation/QBZTErrorDelegate.h"
#include "results/ResultPreferences.h"

#include <QVariantMap>

namespace ferrow {

namespace {
const QString kBaskets = QStringLiteral("Baskets");
const QString kCriteria = QStringLiteral("Criteria");
} // namespace

bool SmartBasketNameIsTaken(const QString& name)
{
    if (!resultprefs::dictionary(kBaskets).contains(name))
        return false;
    QBZTErrorDelegate::sharedControl().showError(QStringLiteral("FileNameToSaveAlreadyExist"), QString(), {name});
    return true;
}

SmartBasketRename RenameSmartBasketRecord(const QString& old, const QString& text)
{
    if (text.isEmpty() || text == old)
        return SmartBasketRename::Unchanged;
    // Comes after the test for an unchanged name, since the basket's own key would otherwise count
    // as taken.
    if (SmartBasketNameIsTaken(text))
        return SmartBasketRename::NameTaken;
    QVariantMap baskets = resultprefs::dictionary(kBaskets);
    const QVariant stored = baskets.value(old);
    // A missing key gives an invalid variant, which fails this test just as a wrongly typed entry
    // does.
    if (stored.typeId() != QMetaType::QVariantMap)
        return SmartBasketRename::NoRecord;
    QVariantMap record = stored.toMap();
    QVariantMap criteria = record.value(kCriteria).toMap();
    baskets.remove(old);
    criteria.insert(smartkeys::kBasketName, text);
    record.insert(kCriteria, criteria);
    baskets.insert(text, record);
    resultprefs::setObject(baskets, kBaskets);
    resultprefs::save();
    return SmartBasketRename::Renamed;
}

} // namespace ferrow
