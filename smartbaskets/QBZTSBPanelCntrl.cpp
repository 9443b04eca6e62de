#include "QBZTSBPanelCntrl.h"

#include "foundation/QBFerrowAppColumnSessions.h"
#include "results/ResultPreferences.h"

namespace ferrow {

QBZTSBPanelCntrl::QBZTSBPanelCntrl(QBZTBasketCntrl* delegate, const QVariantMap& settings)
    : delegate_(delegate)
    , settings_(settings)
{
}

QVariantMap QBZTSBPanelCntrl::emptyCriteria()
{
    static const char* const flags[] = {
        "isName",          "isModified",         "isCreated",          "isType",
        "isExtension",     "isCreator",          "isSize",             "isKind",
        "isLabel",         "isPermissions",      "isFerrowLabel",      "isDuplicateIn",
        "isLocation",      "isReportGroup",      "isDateCreatedGroup", "isDateModifiedGroup",
        "isBitRateGroup",  "isPriorityGroup",    "isSongName",         "isArtist",
        "isAlbum",         "isGenre",            "isYear",             "isDuration",
        "isBitRate",       "isDateTaken",        "isLatLocationTaken", "isLonLocationTaken",
        "isWidthPixelsSize", "isHeightPixelsSize", "isOrientation",    "isCameraMake",
        "isCameraModel",   "isiTunesLib",        "isiTunesIsIn",       "isiPodLib",
        "isiPhotoLib",     "isiPhotoIsIn",       "isApertureLib",      "isApertureIsIn",
        "isMailLib",       "isMailIsIn"};
    QVariantMap m;
    for (const char* f : flags)
        m.insert(QString::fromLatin1(f), false);
    m.insert(QStringLiteral("loadAlways"), false);
    return m;
}

QVariantList QBZTSBPanelCntrl::columnsForSmartBasket(bool songTags, bool exifData) const
{
    const bool same = settings_.value(QStringLiteral("isSameSearch")).toBool();
    const bool song = songTags && settings_.value(QStringLiteral("isSearchSong"), true).toBool();
    const bool exif = exifData && settings_.value(QStringLiteral("isSearchExif"), true).toBool();
    QString name;
    if (song)
        name = same ? QStringLiteral("1002") : QStringLiteral("1002 no duplicate");
    else if (exif)
        name = same ? QStringLiteral("1003") : QStringLiteral("1003 no duplicate");
    else
        name = same ? QStringLiteral("1000") : QStringLiteral("1001");
    const QVariantMap stored = resultprefs::dictionary(QStringLiteral("List View Sessions"));
    const QVariant v = stored.value(name);
    if (v.typeId() == QMetaType::QVariantList)
        return v.toList();
    return QBFerrowAppColumnSessions::defaultListViewSessions().value(name).toList();
}

void InstallSmartBasketPanel()
{
    SetSmartBasketPanelFactory([](QBZTBasketCntrl& delegate, const QVariantMap& settings) {
        return std::make_unique<QBZTSBPanelCntrl>(&delegate, settings);
    });
}

} // namespace ferrow
