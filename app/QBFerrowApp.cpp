#include "QBFerrowApp.h"

#include "foundation/FinderLabels.h"
#include "foundation/GlobalState.h"
#include "foundation/QBFerrowAppPreferences.h"
#include "platform/DBusBridge.h"
#include "platform/Identifiers.h"

namespace ferrow {

QBFerrowApp::QBFerrowApp(QObject* parent) : QObject(parent)
{
    SetSystemVersion(0x1068);
    WindowsArray().clear();
}

QBFerrowApp::~QBFerrowApp()
{
    if (GetGlobalPrefs() == prefs_.get())
        SetGlobalPrefs(nullptr);
}

void QBFerrowApp::awakeFromNib()
{
    BuildLocationLabelImages();
    SystemLabelImageWithKey(0);
    BuildSystemLabelTable();
    FlagImage();
    DisclosureImages(0);
}

bool QBFerrowApp::finishLaunching(QBZTPreferencesDelegate* delegate)
{
    DBusBridge::install();
    if (!delegate) {
        ownDelegate_ = std::make_unique<QBFerrowAppPreferences>();
        delegate = ownDelegate_.get();
    }
    prefs_ = QBZTPreferences::initWithApplication({ids::kApplication, ids::kPreviousEdition}, delegate);
    if (!prefs_)
        return false;
    SetGlobalPrefs(prefs_.get());
    // Quick Look is always there on the system version we answer (10.6).
    SetIsQuickLookAvailable(true);
    return true;
}

bool QBFerrowApp::applicationShouldTerminate()
{
    SetApplicationTerminatedNow(true);
    return true;
}

void QBFerrowApp::applicationWillTerminate()
{
    if (prefs_ && HasLocationBasketIds()) {
        const QList<qint64> ids = LocationBasketIds();
        QVariantMap baskets = prefs_->dictionaryForKey(QStringLiteral("Baskets"));
        for (auto it = baskets.begin(); it != baskets.end();) {
            // Only basket records go; the "Last Basket id" counter stays.
            const bool record = it.value().typeId() == QMetaType::QVariantMap;
            const qint64 id = it.value().toMap().value(QStringLiteral("Basket id")).toLongLong();
            if (record && ids.contains(id))
                it = baskets.erase(it);
            else
                ++it;
        }
        prefs_->setObject(baskets, QStringLiteral("Baskets"));
        prefs_->saveDefaults();
    }
    SetAppWillTerminate(true);
}

} // namespace ferrow
