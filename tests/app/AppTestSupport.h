#pragma once
// What the application tests share: the application launched over an empty
// preferences folder, and the event loop turned a few times.
#include "app/QBFerrowApp.h"
#include "app/ui/QBFerrowApp.h"
#include "foundation/GlobalState.h"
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

// Turns the event loop a few times.
inline void drain()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

} // namespace ferrow::test
