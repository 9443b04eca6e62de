#pragma once
// The smart-basket panel of one result window (its controller, without the
// sheet). What the basket column needs without showing the panel is here:
// the empty criteria of the panes and the columns of a new smart basket.
// Defining and modifying baskets through the sheet comes with the panes.
#include "baskets/QBZTSmartBasketPanel.h"

#include <QVariantMap>

namespace ferrow {

class QBZTSBPanelCntrl : public QBZTSmartBasketPanel {
public:
    // `initWithDelegate:settings:`: keeps a copy of the settings.
    QBZTSBPanelCntrl(QBZTBasketCntrl* delegate, const QVariantMap& settings);

    // The 43 keys of the empty criteria: every criterion flag but
    // "isSizeGroup", and "loadAlways", all NO.
    static QVariantMap emptyCriteria();
    QVariantMap emptyMutableCriteria() const override { return emptyCriteria(); }
    // "List View Sessions" under "1002" (song tags), else "1003" (photo data),
    // else "1000"; " no duplicate" for the song and photo sessions of another
    // search, "1001" in place of "1000". A missing session gives its default.
    QVariantList columnsForSmartBasket(bool songTags, bool exifData) const override;
    QVariantMap settings() const { return settings_; }

private:
    QBZTBasketCntrl* delegate_ = nullptr;
    QVariantMap settings_;
};

// Registers the panel with the basket columns of this process.
void InstallSmartBasketPanel();

} // namespace ferrow
