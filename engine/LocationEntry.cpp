/*
 * Converts a location between its struct and the dictionary form of the list to scan. toMap and
 * fromMap share one set of keys and must change together, or a field is lost on the way through
 * both.
 */
#include "engine/LocationEntry.h"

#include "engine/SearchKeys.h"

namespace ferrow {

using namespace searchkeys;

QVariantMap LocationEntry::toMap() const
{
    QVariantMap m{
        {kPath, path},
        {kName, name},
        {kIsAppSupport, false},
        {kIsSmartFolder, isSmartFolder},
        {kIsDisk, isDisk},
        {kFreeSize, freeSize},
        {kTotSize, totSize},
        {kIsLocked, isLocked},
    };
    m[kExcluded] = QVariantList(excluded.cbegin(), excluded.cend());
    // The key is left out when there is no label, because fromMap takes its mere presence as
    // hasFerrowLabel.
    if (hasFerrowLabel)
        m[kFerrowLabel] = qint64(ferrowLabel);
    return m;
}

LocationEntry LocationEntry::fromMap(const QVariantMap& map)
{
    LocationEntry e;
    e.path = map.value(kPath).toString();
    e.name = map.value(kName).toString();
    for (const QVariant& v : map.value(kExcluded).toList())
        e.excluded << v.toString();
    e.isSmartFolder = map.value(kIsSmartFolder).toBool();
    e.isDisk = map.value(kIsDisk).toBool();
    e.freeSize = map.value(kFreeSize).toLongLong();
    e.totSize = map.value(kTotSize).toLongLong();
    e.isLocked = map.value(kIsLocked).toBool();
    e.hasFerrowLabel = map.contains(kFerrowLabel);
    // A missing key has to give -1 here: toInt alone would give 0, which is a real label.
    e.ferrowLabel = e.hasFerrowLabel ? qint16(map.value(kFerrowLabel).toInt()) : qint16(-1);
    return e;
}

bool LocationEntry::isApplicationEntry(const QVariantMap& map)
{
    return map.value(kIsAppSupport).toBool();
}

} // namespace ferrow
