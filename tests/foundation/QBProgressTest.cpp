/*
 * Tests a job's progress object twice: first alone, through its getters and signals, then joined
 * to the widget that displays it. In the first group no widget exists; requests to show, to end a
 * sheet or to close leave the object as signals, which small recorders collect. In the second
 * group a QBProgressSheet is attached and the outcome is read from its widgets. The usual path is
 * that showPanel opens a session, counts, texts and Stop act during it, and
 * setJobIsTerminated(true) ends it.
 */
#include "foundation/QBProgress.h"
#include "foundation/ui/QBProgressSheet.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>
#include <QMainWindow>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>

#include "TestSupport.h"

using namespace ferrow;

namespace {

// Records the arguments of each emission of a signal (Qt Test is not linked).
template <typename Arg>
struct Recorder {
    // Kept in order of emission, so index 0 is the oldest.
    QList<Arg> calls;
    int size() const { return int(calls.size()); }
    const Arg& operator[](int i) const { return calls[i]; }
};
// Call it before the step under test, because earlier emissions are lost. The recorder lives on
// the heap and is deleted when p is destroyed, so the reference a test takes is valid only while p
// exists.
template <typename Arg, typename Signal>
Recorder<Arg>* record(QBProgress* p, Signal sig)
{
    auto* r = new Recorder<Arg>;
    QObject::connect(p, sig, p, [r](Arg a) { r->calls.append(a); });
    QObject::connect(p, &QObject::destroyed, [r] { delete r; });
    return r;
}
// closeRequested is caught without an argument, so each emission stores a 0 as a filler and only
// size() has a meaning.
Recorder<int>* recordClose(QBProgress* p)
{
    auto* r = new Recorder<int>;
    QObject::connect(p, &QBProgress::closeRequested, p, [r] { r->calls.append(0); });
    QObject::connect(p, &QObject::destroyed, [r] { delete r; });
    return r;
}

// A job owner that answers basketsDidTerminated.
class Owner : public QObject {
    Q_OBJECT
public:
    int calls = 0;
    // The stop flag as it stood during the latest call; it stays false when progress was not set.
    bool flagSeen = false;
    QBProgress* progress = nullptr;
public slots:
    void basketsDidTerminated()
    {
        ++calls;
        flagSeen = progress && progress->wasStopped();
    }
};

TEST(ProgressLogic, ShowSetsTextsAndCounters)
{
    QBProgress p;
    // Set beforehand so that the false below must come from showPanel and not from the initial
    // value.
    p.setWasStopped(true);
    auto& shown = *record<QObject*>(&p, &QBProgress::showRequested);
    p.showPanel(QVariantMap{{QStringLiteral("info"), QStringLiteral("No_Such_Info_Key")}});
    EXPECT_FALSE(p.wasStopped()); // cleared by show
    EXPECT_EQ(p.infoFieldContent(), QStringLiteral("No_Such_Info_Key")); // a key without text shows itself
    EXPECT_EQ(p.processedText(), QStringLiteral("0"));
    EXPECT_TRUE(p.isAnimating());
    EXPECT_EQ(p.state(), QBProgress::State::ShownModal);
    EXPECT_TRUE(p.sessionActive());
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0], nullptr);

    p.setProcessedCount(1234567);
    // The expected text is built with the default locale, so the digit grouping fits whatever
    // locale the test runs under, for example 1,234,567 in US English.
    EXPECT_EQ(p.processedText(), QLocale().toString(qint64(1234567)));
    p.setInfoField(QStringLiteral("No_Such_Info_Key as it stands"));
    EXPECT_EQ(p.infoFieldContent(), QStringLiteral("No_Such_Info_Key as it stands"));
    p.enableStopBtn(false);
    EXPECT_FALSE(p.stopEnabled());
}

TEST(ProgressLogic, StopSetsTheFlagAndCallsTheDelegateWhenItAnswers)
{
    QBProgress p;
    Owner owner;
    owner.progress = &p;
    p.showPanel(&owner, QStringLiteral("x"), nullptr);
    p.stopAction();
    EXPECT_TRUE(p.wasStopped());
    EXPECT_EQ(owner.calls, 1);
    EXPECT_TRUE(owner.flagSeen); // the flag is set before the call

    // A delegate without basketsDidTerminated: the flag is still set.
    QObject plain;
    // The panel is shown again with no termination in between. This clears the flag once more, so
    // the true after the next stopAction cannot be left over from the first part.
    p.showPanel(&plain, QStringLiteral("x"), nullptr);
    EXPECT_FALSE(p.wasStopped());
    p.stopAction();
    EXPECT_TRUE(p.wasStopped());

    // The delegate is not owned: once gone, Stop still works.
    {
        Owner shortLived;
        p.showPanel(&shortLived, QStringLiteral("x"), nullptr);
    }
    p.stopAction();
    EXPECT_TRUE(p.wasStopped());
}

TEST(ProgressLogic, TerminationEndsTheSessionOrTheSheet)
{
    // Without a window: the modal session ends and the panel closes.
    QBProgress modal;
    QObject front;
    // This object is only what should come to the front after the panel closes. It does not turn
    // the panel into a sheet; the window given to showPanel decides that.
    modal.setDelegateWindow(&front);
    auto& closed = *recordClose(&modal);
    auto& toFront = *record<QObject*>(&modal, &QBProgress::bringToFrontRequested);
    modal.showPanel(nullptr, QStringLiteral("x"), nullptr);
    // False changes nothing: the animation goes on, the panel stays open and no close is
    // requested.
    modal.setJobIsTerminated(false);
    EXPECT_TRUE(modal.isAnimating());
    EXPECT_TRUE(modal.panelOpen());
    EXPECT_EQ(closed.size(), 0);
    modal.setJobIsTerminated(true);
    EXPECT_FALSE(modal.isAnimating());
    EXPECT_FALSE(modal.sessionActive());
    EXPECT_FALSE(modal.panelOpen());
    EXPECT_EQ(closed.size(), 1);
    ASSERT_EQ(toFront.size(), 1);
    EXPECT_EQ(toFront[0], &front);

    // With a window: the sheet is ended with code 0, then closed.
    QBProgress sheet;
    QObject window;
    auto& ended = *record<int>(&sheet, &QBProgress::endSheetRequested);
    auto& sheetClosed = *recordClose(&sheet);
    // The pointer is stored explicitly as QObject*. A plain QObject is enough as the window here,
    // since the logic is tested without widgets.
    sheet.showPanel(QVariantMap{{QStringLiteral("info"), QStringLiteral("x")},
                                {QStringLiteral("window"), QVariant::fromValue<QObject*>(&window)}});
    EXPECT_EQ(sheet.state(), QBProgress::State::ShownAsSheet);
    sheet.setJobIsTerminated(true);
    ASSERT_EQ(ended.size(), 1);
    EXPECT_EQ(ended[0], 0);
    EXPECT_EQ(sheetClosed.size(), 1);
    EXPECT_EQ(sheet.state(), QBProgress::State::Ended);
}

TEST(ProgressLogic, WorkerThreadsFeedItWithQueuedInvokes)
{
    QBProgress p;
    p.showPanel(nullptr, QStringLiteral("x"), nullptr);
    QThread* worker = QThread::create([&p] {
        // Qt delivers events posted by one thread to one receiver in the order of posting. The
        // counts 1 to 50 therefore arrive first and the termination last, which leaves "50" as the
        // final text.
        for (qint64 i = 1; i <= 50; ++i)
            QMetaObject::invokeMethod(&p, "setProcessedCount", Qt::QueuedConnection, Q_ARG(qint64, i));
        QMetaObject::invokeMethod(&p, "setJobIsTerminated", Qt::QueuedConnection, Q_ARG(bool, true));
    });
    worker->start();
    // The posted calls run only while this thread handles events. Blocking in worker->wait() first
    // would leave them undelivered and the state would not reach Ended.
    EXPECT_TRUE(test::waitUntil([&] { return p.state() == QBProgress::State::Ended; }));
    // A QThread must have finished before it is deleted, and the worker refers to p, which is
    // local to this test.
    worker->wait();
    delete worker;
    EXPECT_EQ(p.processedText(), QStringLiteral("50"));
}

TEST(ProgressSheet, ShowsTheLogicAsAWindowModalSheet)
{
    QMainWindow window;
    window.resize(500, 300);
    window.show();
    QBProgress p;
    // Created without a parent. Showing it over a window makes that window its parent, and a Qt
    // parent deletes its children, so there is no delete here.
    auto* sheet = new QBProgressSheet(&p);
    EXPECT_EQ(p.panel(), sheet);
    Owner owner;
    owner.progress = &p;
    p.showPanel(&owner, QStringLiteral("Exporting"), &window);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    EXPECT_EQ(sheet->parentWidget(), &window);
    // A QProgressBar whose minimum and maximum are both 0 shows a busy indicator; the maximum of 1
    // at the end switches that off.
    EXPECT_EQ(sheet->progressBar()->maximum(), 0); // moving bar

    p.setProcessedCount(42);
    p.setInfoField(QStringLiteral("Writing the list"));
    EXPECT_EQ(sheet->itemsInfoFld()->text(), QStringLiteral("42"));
    EXPECT_EQ(sheet->infoFld()->text(), QStringLiteral("Writing the list"));
    // grab() renders the sheet into a pixmap, so its painting is exercised as well.
    const QPixmap picture = sheet->grab();
    EXPECT_FALSE(picture.isNull());
    EXPECT_GT(picture.width(), 0);

    // Must come before the button is disabled, because click() does nothing on a disabled button.
    sheet->stopBtn()->click();
    EXPECT_TRUE(p.wasStopped());
    EXPECT_EQ(owner.calls, 1);
    p.enableStopBtn(false);
    EXPECT_FALSE(sheet->stopBtn()->isEnabled());

    p.setJobIsTerminated(true);
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_FALSE(p.panelOpen());
    EXPECT_EQ(sheet->progressBar()->maximum(), 1); // bar stopped
}

TEST(ProgressSheet, WithoutAWindowItIsApplicationModalAndEscapeMeansStop)
{
    QBProgress p;
    // With no window to become its parent, the sheet can live on the stack; it is destroyed before
    // p.
    QBProgressSheet sheet(&p);
    p.showPanel(nullptr, QStringLiteral("Reading"), nullptr);
    EXPECT_TRUE(sheet.isVisible());
    EXPECT_EQ(sheet.windowModality(), Qt::ApplicationModal);
    sheet.reject(); // Escape or the close box
    EXPECT_TRUE(p.wasStopped());
    EXPECT_TRUE(sheet.isVisible()); // the job ends it, not the key
    p.setJobIsTerminated(true);
    EXPECT_FALSE(sheet.isVisible());
    EXPECT_FALSE(p.sessionActive());
}

// The sheet appears from the job's timer, and whatever waits in the event
// queue may end the job's owner (a window closing, a reader released): the
// sheet serves no event while it appears, so the timer's caller goes on with
// everything it had.
TEST(ProgressSheet, WithoutAWindowItAppearsWithoutServingEvents)
{
    QBProgress p;
    QBProgressSheet sheet(&p);
    bool served = false;
    // Waits in the event queue until something handles events, so it reveals an event loop that
    // runs inside showPanel.
    QMetaObject::invokeMethod(&sheet, [&served] { served = true; }, Qt::QueuedConnection);
    p.showPanel(nullptr, QStringLiteral("Reading"), nullptr);
    EXPECT_TRUE(sheet.isVisible());
    EXPECT_FALSE(served) << "an event was served while the sheet appeared";
    // Proves that the call really was pending and that the false above was not due to a lost
    // event.
    QCoreApplication::processEvents();
    EXPECT_TRUE(served);
    p.setJobIsTerminated(true);
}

} // namespace

#include "QBProgressTest.moc"
