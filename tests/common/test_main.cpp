// Test entry: every test program runs with a Qt application on the offscreen
// platform and with its own empty home and runtime folder, so that no test
// reads or writes the user's real preferences, Trash or logs, and nothing is
// left in the temporary folder afterwards.
#include "TestSupport.h"
#include "engine/QBKWRFilesUtilities.h"
#include "foundation/QBZTErrorDelegate.h"
#include "results/QBZTFoundItem.h"
#include "results/QBZTResultPanel.h"
#include "results/ui/QBZTResultWindow.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QTemporaryDir>

#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

namespace {
// What a test leaves behind that a later test in the same process would
// meet. Result windows stay on screen after their search window, as in the
// program; a test that leaves one open leaves it over a tree that is gone.
// Each test's windows end with it, so that no later test paints them (and
// reports their items as gone in an alert nobody answers).
class LeftResultWindows : public ::testing::EmptyTestEventListener {
    void OnTestEnd(const ::testing::TestInfo&) override
    {
        QList<QPointer<ferrow::QBZTResultWindow>> left;
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* r = qobject_cast<ferrow::QBZTResultWindow*>(top))
                left.append(r);
        for (const QPointer<ferrow::QBZTResultWindow>& r : left)
            if (r) {
                r->panel().setShowWindowTerminated(true);
                delete r.data();
            }
        ferrow::QBZTFoundItem::discardPendingVanishedReports();
        // The modal panels a test installed (the program's alerts and its
        // library chooser) go with it: a later test that expects none would
        // wait on one.
        ferrow::QBZTErrorDelegate::sharedControl().setPresenter(nullptr);
        ferrow::QBKWRFilesUtilities::setLibraryChooser({});
    }
};

// The mounts a test makes (small volumes with a Trash of their own) stay in
// this program's own mount namespace: another test program run at the same
// time finds volume trashes through the mount table and would list theirs,
// or meet a volume that goes away under it. Before any thread starts (a
// process with threads cannot leave the shared namespace); only root can,
// and only root's tests mount.
void keepMountsToThisProgram()
{
    if (::geteuid() != 0 || ::unshare(CLONE_NEWNS) != 0)
        return;
    // Nothing mounted from here on propagates back to the shared tree.
    ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr);
}
} // namespace

int main(int argc, char** argv)
{
    keepMountsToThisProgram();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Removed below by the names' bytes: a test may leave a name that is not
    // valid UTF-8 in its Trash, which QTemporaryDir could not remove.
    QTemporaryDir home;
    home.setAutoRemove(false);
    const QByteArray h = home.path().toUtf8();
    qputenv("HOME", h);
    qputenv("XDG_CONFIG_HOME", h + "/.config");
    qputenv("XDG_DATA_HOME", h + "/.local/share");
    qputenv("XDG_STATE_HOME", h + "/.local/state");
    qputenv("XDG_CACHE_HOME", h + "/.cache");
    // The runtime folder (sound servers and Qt put their sockets there)
    // lies in the home too, not in the temporary folder.
    QDir(home.path()).mkdir(QStringLiteral(".runtime"));
    QFile::setPermissions(home.path() + QStringLiteral("/.runtime"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", h + "/.runtime");
    // No test talks to the user's session bus.
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    int rc = 0;
    {
        QApplication app(argc, argv);
        ::testing::InitGoogleTest(&argc, argv);
        ::testing::UnitTest::GetInstance()->listeners().Append(new LeftResultWindows);
        rc = RUN_ALL_TESTS();
    }
    ferrow::test::removeTree(home.path());
    return rc;
}
