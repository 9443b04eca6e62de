// Test entry: every test program runs with a Qt application on the offscreen
// platform and with its own empty home, so that no test reads or writes the
// user's real preferences, Trash or logs.
#include "engine/QBKWRFilesUtilities.h"
#include "foundation/QBZTErrorDelegate.h"
#include "results/QBZTFoundItem.h"
#include "results/QBZTResultPanel.h"
#include "results/ui/QBZTResultWindow.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QPointer>
#include <QTemporaryDir>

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
} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    const QByteArray h = home.path().toUtf8();
    qputenv("HOME", h);
    qputenv("XDG_CONFIG_HOME", h + "/.config");
    qputenv("XDG_DATA_HOME", h + "/.local/share");
    qputenv("XDG_STATE_HOME", h + "/.local/state");
    qputenv("XDG_CACHE_HOME", h + "/.cache");
    // No test talks to the user's session bus.
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new LeftResultWindows);
    return RUN_ALL_TESTS();
}
