// The application starts whatever stands in place of its preferences file:
// defaults are used, and the bad entry is kept under a ".corrupt-" name when
// the first save replaces it.
#include "AppTestSupport.h"
#include "app/QBFerrowApp.h"
#include "foundation/GlobalState.h"
#include "foundation/QBZTPreferences.h"
#include "platform/Identifiers.h"
#include "platform/Plist.h"
#include "platform/StandardPaths.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <sys/stat.h>
#include <unistd.h>

using namespace ferrow;

namespace {

QStringList corruptEntries()
{
    return QDir(paths::preferencesDir())
        .entryList({QFileInfo(paths::preferencesFile(ids::kApplication)).fileName() + ".corrupt-*"},
                   QDir::AllEntries | QDir::System | QDir::Hidden);
}

} // namespace

TEST(LaunchWithBadPreferences, StartsWithDefaultsAndKeepsTheBadFile)
{
    const QByteArray withNul("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                             "<key>Baskets</key><dict><key>M\0ne</key><dict/></dict></dict></plist>\n",
                             117);
    struct Case {
        const char* name;
        std::function<void(const QByteArray&)> make;
        mode_t kind;
    };
    const Case cases[] = {
        {"a NUL character", [&](const QByteArray& p) {
             QFile f(QString::fromLocal8Bit(p));
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             f.write(withNul);
         }, S_IFREG},
        {"a FIFO", [](const QByteArray& p) { ASSERT_EQ(::mkfifo(p.constData(), 0600), 0); }, S_IFIFO},
        {"a link to /dev/zero", [](const QByteArray& p) { ASSERT_EQ(::symlink("/dev/zero", p.constData()), 0); },
         S_IFLNK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(paths::preferencesDir()).removeRecursively();
        QDir().mkpath(paths::preferencesDir());
        const QByteArray file = QFile::encodeName(paths::preferencesFile(ids::kApplication));
        c.make(file);
        ResetGlobalStateForTests();
        test::KeepsBaskets delegate;
        {
            QBFerrowApp app;
            ASSERT_TRUE(app.finishLaunching(&delegate));
            // Start-up may already save (a stored default); the bad file is
            // then already aside, else the error is still standing.
            EXPECT_TRUE(!app.preferences()->cfPreferences().lastError().isEmpty() || corruptEntries().size() == 1);
            EXPECT_EQ(app.preferences()->objectForKey("Baskets").toMap(), QVariantMap{});
            app.preferences()->setObject(QVariantMap{{"Mine", QVariantMap{{"Basket id", 3}}}}, "Baskets");
            app.preferences()->saveDefaults();
            EXPECT_TRUE(app.applicationShouldTerminate());
            app.applicationWillTerminate();
        }
        const QStringList kept = corruptEntries();
        ASSERT_EQ(kept.size(), 1);
        struct stat st {};
        ASSERT_EQ(::lstat(QFile::encodeName(QDir(paths::preferencesDir()).filePath(kept.first())).constData(), &st),
                  0);
        EXPECT_EQ(st.st_mode & S_IFMT, c.kind);
        if (c.kind == S_IFREG) {
            QFile f(QDir(paths::preferencesDir()).filePath(kept.first()));
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            EXPECT_EQ(f.readAll(), withNul);
        }
        const QVariantMap stored = plist::readFile(paths::preferencesFile(ids::kApplication)).toMap();
        EXPECT_TRUE(stored.value("Baskets").toMap().contains("Mine"));
        ResetGlobalStateForTests();
    }
    QDir(paths::preferencesDir()).removeRecursively();
}
