#pragma once
// What the application tests share: the application launched over an empty
// preferences folder, a preferences delegate of one value, and the event
// loop turned a few times.
#include "app/QBFerrowApp.h"
#include "app/ui/QBFerrowApp.h"
#include "foundation/GlobalState.h"
#include "foundation/QBZTPreferences.h"
#include "platform/StandardPaths.h"

#include <QCoreApplication>
#include <QDir>

#include <memory>

namespace ferrow::test {

// Launches a new application into app over an empty preferences folder
// (with its windows' views when asked); answers whether it finished
// launching.
inline bool launchFreshApp(std::unique_ptr<QBFerrowApp>& app, bool withViews = false)
{
    QDir(paths::preferencesDir()).removeRecursively();
    ResetGlobalStateForTests();
    app = std::make_unique<QBFerrowApp>();
    if (withViews)
        InstallApplicationViews(*app);
    app->awakeFromNib();
    return app->finishLaunching();
}

// A preferences delegate that reads and writes only the "Baskets" value.
class KeepsBaskets : public QBZTPreferencesDelegate {
public:
    bool defaultValues(QVariantMap& d) override
    {
        d.insert("Baskets", QVariantMap{});
        return true;
    }
    bool loadPreferencesFromDefaults(QVariantMap& v, QBZTPreferences& p) override
    {
        v.insert("Baskets", p.cfPreferences().dictionaryForKey("Baskets"));
        return true;
    }
    bool savePreferencesToDefaults(const QVariantMap& v, QBZTPreferences& p) override
    {
        p.cfPreferences().setObject(v.value("Baskets"), "Baskets");
        return true;
    }
};

// Turns the event loop a few times.
inline void drain()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

} // namespace ferrow::test
