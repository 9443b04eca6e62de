// The application starts whatever stands in place of its preferences file:
// defaults are used, and the bad entry is kept under a ".corrupt-" name when
// the first save replaces it.
#include "AppTestSupport.h"
#include "app/QBFerrowApp.h"
#include "foundation/GlobalState.h"
#include "foundation/QBZTErrorDelegate.h"
#include "foundation/QBZTPreferences.h"
#include "platform/Identifiers.h"
#include "platform/Plist.h"
#include "platform/StandardPaths.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <sys/stat.h>
#include <unistd.h>

using namespace ferrow;

namespace {

// Matches on the preferences file's name plus the suffix, so unrelated entries in the directory
// are not counted. QDir::System matters here: without it a FIFO, or a link that leads to a device,
// would be left out of the listing and the count would be 0.
QStringList corruptEntries()
{
    return QDir(paths::preferencesDir())
        .entryList({QFileInfo(paths::preferencesFile(ids::kApplication)).fileName() + ".corrupt-*"},
                   QDir::AllEntries | QDir::System | QDir::Hidden);
}

class Alerts : public QBZTAlertPresenter {
public:
    int present(const QBAlertRequest& request, QBZTErrorDelegate&) override
    {
        shown.append(request);
        return kAlertDefaultReturn;
    }
    QList<QBAlertRequest> shown;
};

} // namespace

TEST(LaunchWithBadPreferences, StartsWithDefaultsAndKeepsTheBadFile)
{
    // The explicit length carries the bytes past the embedded NUL; the constructor that takes just
    // a pointer would stop at the "M".
    const QByteArray withNul("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                             "<key>Baskets</key><dict><key>M\0ne</key><dict/></dict></dict></plist>\n",
                             117);
    struct Case {
        const char* name;
        std::function<void(const QByteArray&)> make;
        // The S_IFMT bits expected of the entry that was kept, which shows it was moved aside as
        // it stood and not copied or followed.
        mode_t kind;
    };
    const Case cases[] = {
        {"a NUL character", [&](const QByteArray& p) {
             QFile f(QString::fromLocal8Bit(p));
             // An ASSERT inside a lambda returns from the lambda alone, so a failed setup is
             // reported but the case still runs on.
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             f.write(withNul);
         }, S_IFREG},
        {"a FIFO", [](const QByteArray& p) { ASSERT_EQ(::mkfifo(p.constData(), 0600), 0); }, S_IFIFO},
        {"a link to /dev/zero", [](const QByteArray& p) { ASSERT_EQ(::symlink("/dev/zero", p.constData()), 0); },
         S_IFLNK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty directory, so the single ".corrupt-" entry counted below
        // belongs to this case and not to the one before.
        QDir(paths::preferencesDir()).removeRecursively();
        QDir().mkpath(paths::preferencesDir());
        const QByteArray file = QFile::encodeName(paths::preferencesFile(ids::kApplication));
        c.make(file);
        ResetGlobalStateForTests();
        test::KeepsBaskets delegate;
        {
            // The inner scope destroys the application before the directory is examined, so the
            // checks below see what is left after a complete run.
            QBFerrowApp app;
            ASSERT_TRUE(app.finishLaunching(&delegate));
            // Start-up may already save (a stored default); the bad file is
            // then already aside, else the error is still standing.
            EXPECT_TRUE(!app.preferences()->cfPreferences().lastError().isEmpty() || corruptEntries().size() == 1);
            EXPECT_EQ(app.preferences()->objectForKey("Baskets").toMap(), QVariantMap{});
            // The changed value gives the save something to write; line by line, this is what must
            // replace the bad entry.
            app.preferences()->setObject(QVariantMap{{"Mine", QVariantMap{{"Basket id", 3}}}}, "Baskets");
            app.preferences()->saveDefaults();
            EXPECT_TRUE(app.applicationShouldTerminate());
            app.applicationWillTerminate();
        }
        const QStringList kept = corruptEntries();
        ASSERT_EQ(kept.size(), 1);
        struct stat st {};
        // lstat looks at the entry itself. stat would follow the link to /dev/zero and report a
        // character device instead of S_IFLNK.
        ASSERT_EQ(::lstat(QFile::encodeName(QDir(paths::preferencesDir()).filePath(kept.first())).constData(), &st),
                  0);
        EXPECT_EQ(st.st_mode & S_IFMT, c.kind);
        // Content is compared for the regular file alone: opening a FIFO for reading waits for a
        // writer, and /dev/zero has no end.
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

TEST(LaunchWithBadPreferences, TheUserIsToldOnceWhereTheUnreadableFileWasKept)
{
    Alerts alerts;
    // The shared delegate outlives this test while the presenter is a local object, so it has to
    // be unset again before the function returns.
    QBZTErrorDelegate::sharedControl().setPresenter(&alerts);
    QDir(paths::preferencesDir()).removeRecursively();
    QDir().mkpath(paths::preferencesDir());
    const QByteArray garbage("<?xml version=\"1.0\"?><plist><dict><key>Size Scale</key><true>yes</true></dict>");
    {
        QFile f(paths::preferencesFile(ids::kApplication));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(garbage);
    }
    // Both passes use the same directory, and the application is destroyed at the end of each, so
    // the second launch reads what the first one saved.
    for (int launch = 1; launch <= 2; ++launch) {
        SCOPED_TRACE(launch);
        ResetGlobalStateForTests();
        test::KeepsBaskets delegate;
        QBFerrowApp app;
        ASSERT_TRUE(app.finishLaunching(&delegate));
        // Gives queued work a turn, so that an alert raised through the event loop is counted in
        // this launch.
        QCoreApplication::processEvents();
        app.preferences()->setObject(QVariantMap{{"Mine", QVariantMap{{"Basket id", 3}}}}, "Baskets");
        app.preferences()->saveDefaults();
        QCoreApplication::processEvents();
        EXPECT_TRUE(app.applicationShouldTerminate());
        app.applicationWillTerminate();
    }
    // The first launch moved the file aside and said where; the second read
    // the new file and said nothing.
    const QStringList kept = corruptEntries();
    ASSERT_EQ(kept.size(), 1);
    ASSERT_EQ(alerts.shown.size(), 1);
    EXPECT_EQ(alerts.shown.first().style, QBAlertRequest::Style::Informational);
    // The message must hold the full path of the kept entry, not merely its name, so the user can
    // find it.
    EXPECT_TRUE(alerts.shown.first().messageText.contains(QDir(paths::preferencesDir()).filePath(kept.first())))
        << alerts.shown.first().messageText.toStdString();
    QFile f(QDir(paths::preferencesDir()).filePath(kept.first()));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), garbage);
    QBZTErrorDelegate::sharedControl().setPresenter(nullptr);
    ResetGlobalStateForTests();
    QDir(paths::preferencesDir()).removeRecursively();
}
