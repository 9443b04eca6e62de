// A result window that goes while its workers are at work: its teardown
// serves no event (an event served there may reach the window half destroyed,
// or delete a document twice), never waits for a worker that waits for the
// main thread, and a job still running ends on its own: every file where the
// job put it, its restore record and its log written, and no alert for the
// window that is gone. Each race is met by holding the worker at its place.
#include "PreferenceFixtures.h"
#include "ActionsSupport.h"

#include "actions/QBBurn.h"
#include "actions/QBZTMovePanel.h"
#include "actions/QBZTResultListActions.h"
#include "actions/ui/ResultListActionsUI.h"
#include "baskets/QBZTBasketCntrl.h"
#include "baskets/QBZTSmartBasketPanel.h"
#include "baskets/QBZTSmartBasketSelection.h"
#include "baskets/ui/QBZTBasketColumnView.h"
#include "engine/SearchKeys.h"
#include "foundation/JobThreads.h"
#include "foundation/MainThreadGate.h"
#include "platform/StringTable.h"
#include "results/QBZTFoundItemsModel.h"
#include "results/QBZTResultList.h"
#include "results/ResultColumns.h"
#include "results/ui/QBZTResultWindow.h"
#include "smartbaskets/QBZTSBPanelCntrl.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <semaphore>

using namespace ferrow;
using namespace ferrow::searchkeys;
using namespace ferrow::test;
using namespace ferrow::test::actions;

namespace {

class Preferences : public TestPreferences {
public:
    Preferences()
        : TestPreferences(QStringLiteral("org.ferrow.teardowntest"))
    {
    }
};

// A worker held at one place: it says it arrived, then waits to be let go.
struct Latch {
    std::binary_semaphore arrived{0};
    std::binary_semaphore released{0};
    std::atomic<bool> taken{false};
    // The first caller (only) stops here.
    void holdOnce()
    {
        if (taken.exchange(true))
            return;
        arrived.release();
        released.acquire();
    }
    bool hasArrived() { return arrived.try_acquire(); }
};

// The event loop runs for ms (whatever is still on its way arrives).
void settleFor(int ms)
{
    QElapsedTimer clock;
    clock.start();
    waitUntil([&] { return clock.elapsed() >= ms; }, ms + 1000);
}

// The text of every file under folder, by its name's order.
QStringList contentsUnder(const QString& folder)
{
    QStringList out;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        out << QString::fromUtf8(readAll(it.next()));
    out.sort();
    return out;
}

class WindowTeardown : public ::testing::Test {
protected:
    void SetUp() override
    {
        emptyHomeTrash();
        InstallSmartBasketPanel();
        InstallSmartBasketSearch();
        QBZTBasketColumnView::installInResultWindows();
        InstallResultListActionsUI();
    }
    void TearDown() override
    {
        MainThreadGate::setWaitHook({});
        QBZTMoveToTrash::setWorkerEndHook({});
        if (w) {
            w->panel().setShowWindowTerminated(true);
            w.reset();
        }
        waitUntil([] { return RunningJobThreads() == 0; }, 20000);
        QBZTResultListActions::setSheetOpener({});
        SetResultListActionsFactory({});
        SetSmartBasketSelection({});
    }
    // The result of a search of the folders in a new window.
    void showSearchOf(const QStringList& folders)
    {
        run = std::make_unique<SearchRun>(folders, sameContentCriteria());
        QVariantMap result = run->result();
        result.insert(kDoNotBringToFront, true);
        w = std::make_unique<QBZTResultWindow>();
        w->panel().showResult(result);
        list = w->panel().resultList();
        ASSERT_TRUE(list && list->actions());
    }
    // Three duplicate groups (3, 2 and 2 members) under "loc".
    void makeThreeGroups()
    {
        t.file("loc/a/report.txt", "the quarterly report\n");
        t.file("loc/b/report copy.txt", "the quarterly report\n");
        t.file("loc/c/report.txt", "the quarterly report\n");
        t.file("loc/a/notes.md", "notes, notes, notes\n");
        t.file("loc/c/notes.md", "notes, notes, notes\n");
        t.file("loc/a/photo.raw", QByteArray(3000, 'p'));
        t.file("loc/b/photo copy.raw", QByteArray(3000, 'p'));
    }
    // The three groups searched and shown: *before lists the files as they
    // were made, *actions is the window's list actions.
    void showThreeGroups(QStringList* before, QBZTResultListActions** actions)
    {
        makeThreeGroups();
        *before = contentsUnder(t.at("loc"));
        ASSERT_NO_FATAL_FAILURE(showSearchOf({t.at("loc")}));
        ASSERT_TRUE(windowIsReady(7));
        *actions = dynamic_cast<QBZTResultListActions*>(list->actions());
        ASSERT_TRUE(*actions);
    }
    bool windowIsReady(int rows)
    {
        return waitUntil([&] {
            QBZTFoundItemsController* c = list->foundItemsController();
            return c && c->loadingIsComplete() && w->model()->rowCount() == rows && list->jobDidTerminate();
        }, 20000);
    }
    // Closes the window as its document does; answers whether an event was
    // served on the way.
    bool closeServesAnEvent()
    {
        QObject probe;
        bool served = false;
        QTimer::singleShot(0, &probe, [&] { served = true; });
        {
            HangGuard guard("the result window's teardown");
            w->panel().setShowWindowTerminated(true);
            w.reset();
        }
        return served;
    }

    Preferences prefs;
    RecordingPresenter alerts;
    TempTree t;
    std::unique_ptr<SearchRun> run;
    std::unique_ptr<QBZTResultWindow> w;
    QBZTResultList* list = nullptr;
};

} // namespace

// The label baskets are made on a thread that hands each basket's view to the
// main thread and waits for it. The window closed while that thread waits:
// the thread is let go without its view, and the teardown waits for it
// without serving any event.
TEST_F(WindowTeardown, AWindowClosedWhileItsLabelBasketsAreMadeServesNoEventOnTheWayOut)
{
    t.file("one/report.txt", "the quarterly report\n");
    t.file("two/report copy.txt", "the quarterly report\n");
    t.file("two/notes.md", "notes\n");
    Latch latch;
    MainThreadGate::setWaitHook([&] {
        if (QThread::currentThread()->objectName() == QLatin1String("label baskets"))
            latch.holdOnce();
    });
    ASSERT_NO_FATAL_FAILURE(showSearchOf({t.at("one"), t.at("two")}));
    ASSERT_TRUE(waitUntil([&] { return latch.hasArrived(); }, 20000)) << "no label basket was made";
    // The thread goes on to wait for the main thread, which is closing the window.
    latch.released.release();
    EXPECT_FALSE(closeServesAnEvent()) << "the window's teardown ran the event loop";
    MainThreadGate::setWaitHook({});
    QCoreApplication::processEvents();
    EXPECT_TRUE(alerts.messages().isEmpty()) << alerts.messages().join('\n').toStdString();
}

// The worker of a trash job has handled its items when the window goes,
// before the job's end is told to the window: the teardown waits for the
// worker without the event loop, the job ends with no alert for the window
// that is gone (three last members were kept: an alert with the window), and
// every file is in its place or in the Trash with its restore record and the
// log's end.
TEST_F(WindowTeardown, AJobEndingWhileItsWindowGoesShowsNoAlertAndKeepsEveryFile)
{
    QStringList before;
    QBZTResultListActions* actions = nullptr;
    ASSERT_NO_FATAL_FAILURE(showThreeGroups(&before, &actions));

    // Result > Move to Trash of every item, Continue on the options sheet.
    Latch latch;
    QBZTMoveToTrash::setWorkerEndHook([&] { latch.holdOnce(); });
    list->resultMenuAction(7);
    QBZTMovePanel* panel = actions->findChild<QBZTMovePanel*>();
    ASSERT_TRUE(panel);
    panel->performAction(1);
    ASSERT_TRUE(waitUntil([&] { return latch.hasArrived(); }, 20000)) << "the job did not start";
    QPointer<QBZTMoveToTrash> engine = actions->moveDel();
    // What the job said with its window there (the first last member kept).
    alerts.requests.clear();
    latch.released.release();
    EXPECT_FALSE(closeServesAnEvent()) << "the window's teardown ran the event loop";
    EXPECT_TRUE(alerts.messages().isEmpty()) << alerts.messages().join('\n').toStdString();
    EXPECT_FALSE(engine) << "the engine outlived its window";
    EXPECT_EQ(RunningJobThreads(), 0);
    settleFor(300);
    EXPECT_TRUE(alerts.messages().isEmpty()) << alerts.messages().join('\n').toStdString();

    // One of each group stays, the others are in the Trash: nothing is lost.
    const QStringList left = contentsUnder(t.at("loc"));
    const QStringList trashed = contentsUnder(homeTrash() + QStringLiteral("/files"));
    EXPECT_EQ(left.size(), 3);
    EXPECT_EQ(trashed.size(), 4);
    QStringList all = left + trashed;
    all.sort();
    EXPECT_EQ(all, before);
    EXPECT_EQ(restoreFilesIn(homeTrash()).size(), 1);
    const QString end = StringTable::localized(QStringLiteral("End_Moved_Log")).section(QStringLiteral("%@"), 0, 0).trimmed();
    EXPECT_TRUE(successLog().contains(end)) << successLog().toStdString();
}

// The burn's preparation asks whether to go on without an item that went
// when the window goes: the question is never asked (the window's actions
// would answer it half destroyed), the preparation is let go as cancelled and
// joined before the actions go, and no event is served on the way out.
TEST_F(WindowTeardown, AWindowClosedWhileItsBurnIsPreparedServesNoEventOnTheWayOut)
{
    makeThreeGroups();
    ASSERT_NO_FATAL_FAILURE(showSearchOf({t.at("loc")}));
    ASSERT_TRUE(windowIsReady(7));
    ASSERT_TRUE(QFile::remove(t.at("loc/a/notes.md")));
    Latch latch;
    MainThreadGate::setWaitHook([&] {
        if (QThread::currentThread()->objectName() == QLatin1String("burn"))
            latch.holdOnce();
    });
    // Result > Burn, and Burn on its sheet.
    list->resultMenuAction(5);
    auto* actions = dynamic_cast<QBZTResultListActions*>(list->actions());
    QBBurn* burn = actions ? actions->findChild<QBBurn*>() : nullptr;
    ASSERT_TRUE(burn) << "the burn request showed no sheet";
    burn->performAction(1);
    ASSERT_TRUE(waitUntil([&] { return latch.hasArrived(); }, 20000)) << "the preparation asked nothing";
    // What the window said while it was there (the item found gone).
    alerts.requests.clear();
    latch.released.release();
    EXPECT_FALSE(closeServesAnEvent()) << "the window's teardown ran the event loop";
    EXPECT_TRUE(alerts.messages().isEmpty()) << alerts.messages().join('\n').toStdString();
    EXPECT_EQ(RunningJobThreads(), 0);
}

namespace {

QByteArray bigEndian(quint32 v)
{
    const char b[4] = {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
    return QByteArray(b, 4);
}

QByteArray atom(const QByteArray& type, const QByteArray& body)
{
    return bigEndian(quint32(8 + body.size())) + type + body;
}

// An MPEG-4 song with a title and no sound track: its length is not in its
// tags, and is read from its header on the main thread when the list sorts
// by duration.
QByteArray mpeg4Song(const QByteArray& title)
{
    const QByteArray data = atom("data", bigEndian(1) + bigEndian(0) + title);
    const QByteArray ilst = atom("ilst", atom(QByteArray("\xA9nam", 4), data));
    const QByteArray hdlr = atom("hdlr", bigEndian(0) + bigEndian(0) + "mdirappl" + QByteArray(9, '\0'));
    const QByteArray moov = atom("moov", atom("udta", atom("meta", bigEndian(0) + hdlr + ilst)));
    return atom("ftyp", QByteArray("M4A ") + bigEndian(0) + "M4A mp42isom") + moov + atom("mdat", {});
}

} // namespace

// The list sorts by duration on a thread of its own, which has the songs'
// headers read on the main thread and waits for it: the window closed
// meanwhile lets the sort go and joins it, without the event loop (the sort
// waited for ever before: the main thread, joining it, never served it).
TEST_F(WindowTeardown, AWindowClosedWhileItsListSortsByDurationServesNoEventOnTheWayOut)
{
    t.file("songs/one.m4a", mpeg4Song("Same Song"));
    t.file("songs/two.m4a", mpeg4Song("Same Song"));
    ASSERT_NO_FATAL_FAILURE(showSearchOf({t.at("songs")}));
    ASSERT_TRUE(windowIsReady(2));
    Latch latch;
    MainThreadGate::setWaitHook([&] {
        if (QThread::currentThread()->objectName() == QLatin1String("sort"))
            latch.holdOnce();
    });
    const QBZTSortDescriptors previous = list->view()->sortDescriptors();
    list->view()->setSortDescriptors({ResultColumnSetupFor("Duration")->prototype});
    list->sortDescriptorsDidChange(previous);
    ASSERT_TRUE(waitUntil([&] { return latch.hasArrived(); }, 20000)) << "the sort read no header";
    latch.released.release();
    EXPECT_FALSE(closeServesAnEvent()) << "the window's teardown ran the event loop";
}

// The window goes while the trash job's worker, before it has trashed
// anything, waits for the main thread to say that a last member stays: the
// job stops as Stop stops it, the alert is never shown, and every file is
// still in its place (the job ran whole, its alert served, inside the
// teardown before).
TEST_F(WindowTeardown, AJobStoppedByItsWindowsCloseLeavesEveryFileInPlace)
{
    QStringList before;
    QBZTResultListActions* actions = nullptr;
    ASSERT_NO_FATAL_FAILURE(showThreeGroups(&before, &actions));
    Latch latch;
    MainThreadGate::setWaitHook([&] {
        if (QThread::currentThread()->objectName() == QLatin1String("QBZTMoveToTrash"))
            latch.holdOnce();
    });
    list->resultMenuAction(7);
    QBZTMovePanel* panel = actions->findChild<QBZTMovePanel*>();
    ASSERT_TRUE(panel);
    panel->performAction(1);
    ASSERT_TRUE(waitUntil([&] { return latch.hasArrived(); }, 20000)) << "the job asked nothing";
    alerts.requests.clear();
    latch.released.release();
    EXPECT_FALSE(closeServesAnEvent()) << "the window's teardown ran the event loop";
    EXPECT_EQ(RunningJobThreads(), 0);
    settleFor(300);
    EXPECT_TRUE(alerts.messages().isEmpty()) << alerts.messages().join('\n').toStdString();
    EXPECT_EQ(contentsUnder(t.at("loc")), before);
    EXPECT_TRUE(contentsUnder(homeTrash() + QStringLiteral("/files")).isEmpty());
    EXPECT_TRUE(restoreFilesIn(homeTrash()).isEmpty());
}
