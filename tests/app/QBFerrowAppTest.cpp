/*
 * Runs one application session from launch to termination and checks what it publishes in the
 * global state and what it leaves in the preferences file. The file is read only after the inner
 * scope has destroyed the app, so the last check sees what reached the disk, not what was held in
 * memory.
 */
#include "AppTestSupport.h"
#include "app/QBFerrowApp.h"
#include "foundation/GlobalState.h"
#include "platform/Identifiers.h"
#include "platform/Plist.h"
#include "platform/StandardPaths.h"

#include <gtest/gtest.h>

#include <QDir>

using namespace ferrow;

TEST(QBFerrowApp, LaunchPublishesPreferencesAndQuitDropsLocationBaskets)
{
    QDir(paths::preferencesDir()).removeRecursively();
    ResetGlobalStateForTests();
    test::KeepsBaskets delegate;
    {
        QBFerrowApp app;
        ASSERT_TRUE(app.finishLaunching(&delegate));
        EXPECT_EQ(GetGlobalPrefs(), app.preferences());
        EXPECT_TRUE(QuickLook());
        EXPECT_EQ(SystemVersion(), 0x1068u);

        const QVariantMap baskets{{"Folder A", QVariantMap{{"Basket id", 11}, {"Basket type", 5}}},
                                  {"Mine", QVariantMap{{"Basket id", 3}}},
                                  {"Folder B", QVariantMap{{"Basket id", 12}, {"Basket type", 5}}},
                                  {"Last Basket id", 12}};
        app.preferences()->setObject(baskets, "Baskets");
        AddBasketId(11);
        AddBasketId(12);
        AddBasketId(0); // matches nothing: the counter is not a record
        EXPECT_TRUE(app.applicationShouldTerminate());
        EXPECT_TRUE(ApplicationTerminatedNow());
        app.applicationWillTerminate();
        EXPECT_TRUE(AppWillTerminate());
    }
    EXPECT_EQ(GetGlobalPrefs(), nullptr);
    const QVariantMap stored = plist::readFile(paths::preferencesFile(ids::kApplication)).toMap();
    // Folders A and B have type 5 and the ids 11 and 12 given to AddBasketId, so they are gone.
    // "Mine" has another id and no type, and stays.
    EXPECT_EQ(stored.value("Baskets").toMap().keys(), (QStringList{"Last Basket id", "Mine"}));
    ResetGlobalStateForTests();
}
