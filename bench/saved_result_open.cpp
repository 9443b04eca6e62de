// Times the reopening of a saved result, offscreen: from the open command to
// the result window shown, to its first paint, to the end of the restore
// (the last manual basket's items in, "basketsDidTerminated"), and the
// longest turn of the event loop until then (how long the window froze).
//   QT_QPA_PLATFORM=offscreen bench_saved_result_open [BASKETS] [RUNS]
//   bench_saved_result_open locations N [RUNS]  N searched locations
//   bench_saved_result_open folder N [RUNS] [FILES]  a folder of FILES files
//                                                  named by N entries
//   bench_saved_result_open root [RUNS]  "/" searched, one entry moved away
// The fixture (by default BASKETS manual baskets of two items each over 100
// pairs of same files) is written once through the program's property-list
// writer; each run is a separate launch in a fresh temporary home. The peak
// memory is the largest of the runs.
#include "app/QBFerrowApp.h"
#include "app/QBZTController.h"
#include "app/QBZTSearchPanel.h"
#include "app/ui/QBFerrowApp.h"
#include "foundation/GlobalState.h"
#include "platform/FileRef.h"
#include "platform/NotificationCenter.h"
#include "platform/Plist.h"
#include "results/ui/QBZTResultWindow.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>

#include <sys/resource.h>
#include <sys/stat.h>

using namespace ferrow;

namespace {

// Groups in the fixtures that use it. With two files to a group this gives 200 entries, numbered 1
// to 100 by groupCount.
constexpr int kPairs = 100;

// 2 × kPairs files, the saved result of their groups, and BASKETS manual
// baskets; answers the saved result's path.
QString writeFixture(const QString& dir, int baskets)
{
    // Entries and aliases grow together: entries become the foundItems of the saved result, while
    // aliases keeps the same byte arrays so that baskets can refer to the files again without
    // building new references.
    QVariantList entries;
    QList<QByteArray> aliases;
    for (int g = 0; g < kPairs; ++g)
        for (int k = 0; k < 2; ++k) {
            // Both files of a pair hold the same text, the pair's number, which is what makes them
            // duplicates: f7-0.txt and f7-1.txt both contain "7". An open or write that fails
            // gives up the whole fixture with an empty path.
            const QString path = QStringLiteral("%1/f%2-%3.txt").arg(dir).arg(g).arg(k);
            QFile f(path);
            if (!f.open(QIODevice::WriteOnly) || f.write(QByteArray::number(g)) < 0)
                return {};
            // Closed before the reference is taken, so the content has left QFile's buffer and the
            // file on disk is complete by then.
            f.close();
            const QByteArray alias = FileRef::fromPath(path).toAliasData();
            aliases.append(alias);
            entries << QVariantMap{{QStringLiteral("alias"), alias},
                                   {QStringLiteral("groupCount"), g + 1},
                                   {QStringLiteral("itemsInGroup"), 2}};
        }
    // The first basket record stands for the whole list, with foundCount equal to the number of
    // entries. The manual baskets are appended behind it.
    QVariantList info{QVariantMap{{QStringLiteral("basketKindID"), 1},
                                  {QStringLiteral("ID"), 0},
                                  {QStringLiteral("foundCount"), int(entries.size())}}};
    // Basket b holds both files of pair b % 100, so any number of baskets can be built from the
    // 200 aliases. Basket 137 takes indexes 274 % 200 = 74 and 75, the two files of pair 37. The
    // IDs run on from 1000001 and so stay distinct.
    for (int b = 0; b < baskets; ++b)
        info << QVariantMap{{QStringLiteral("basketKindID"), 4},
                            {QStringLiteral("ID"), 1000001 + b},
                            {QStringLiteral("basketTitle"), QStringLiteral("Basket %1").arg(b + 1)},
                            {QStringLiteral("itemInBasket"),
                             QVariantList{aliases.at((2 * b) % aliases.size()),
                                          aliases.at((2 * b + 1) % aliases.size())}}};
    const QString file = dir + QStringLiteral("/baskets.ztli");
    const QVariantMap root{{QStringLiteral("foundItems"), entries},
                           {QStringLiteral("basketsSettings"),
                            QVariantMap{{QStringLiteral("basketsInfo"), info},
                                        {QStringLiteral("theAreManualBaskets"), true}}},
                           {QStringLiteral("windowSettings"),
                            QVariantMap{{QStringLiteral("windowName"), QStringLiteral("Baskets")},
                                        {QStringLiteral("isSameSearch"), true}}}};
    // An empty string is the failure answer of all the fixture writers; main ends with exit code 1
    // on it before any run is launched.
    return plist::writeFile(file, root) ? file : QString();
}

// Window settings for the fixtures that go through writeRoot. Unlike those in writeFixture they
// carry searchedLocations, the part that the locations and root modes vary.
QVariantMap windowOf(const QVariantList& locations)
{
    return {{QStringLiteral("windowName"), QStringLiteral("Bench")},
            {QStringLiteral("isSameSearch"), true},
            {QStringLiteral("searchedLocations"), locations}};
}

// Writes a saved result with a single basket record and no manual baskets. The window settings are
// stored as given, and foundCount is taken from entries, so callers must have added every entry
// before the call.
QString writeRoot(const QString& dir, const QVariantList& entries, const QVariantMap& window)
{
    const QVariantList info{QVariantMap{{QStringLiteral("basketKindID"), 1},
                                        {QStringLiteral("ID"), 0},
                                        {QStringLiteral("foundCount"), int(entries.size())}}};
    const QString file = dir + QStringLiteral("/bench.ztli");
    const QVariantMap root{{QStringLiteral("foundItems"), entries},
                           {QStringLiteral("basketsSettings"), QVariantMap{{QStringLiteral("basketsInfo"), info}}},
                           {QStringLiteral("windowSettings"), window}};
    return plist::writeFile(file, root) ? file : QString();
}

// Creates the pairs on disk and answers one entry per file, in group order. An empty list means
// that a file could not be written, which callers test before going on; the files made until then
// stay in dir.
QVariantList pairEntries(const QString& dir, int pairs)
{
    QVariantList entries;
    for (int g = 0; g < pairs; ++g)
        for (int k = 0; k < 2; ++k) {
            const QString path = QStringLiteral("%1/f%2-%3.txt").arg(dir).arg(g).arg(k);
            QFile f(path);
            if (!f.open(QIODevice::WriteOnly) || f.write(QByteArray::number(g)) < 0)
                return {};
            f.close();
            entries << QVariantMap{{QStringLiteral("alias"), FileRef::fromPath(path).toAliasData()},
                                   {QStringLiteral("groupCount"), g + 1},
                                   {QStringLiteral("itemsInGroup"), 2},
                                   {QStringLiteral("ferrowLabel"), 0}};
        }
    return entries;
}

// 100 pairs of files under the first of N searched locations; the others
// do not exist (a saved result outlives the folders it searched).
QString writeLocationsFixture(const QString& dir, int locations)
{
    // The real folder takes the first place and the loop starts at 1, so the total is exactly the
    // number asked for: 5000 locations are dir and 4999 paths under "gone", a folder this code
    // does not create.
    QVariantList locs;
    locs << QVariantMap{{QStringLiteral("path"), dir}};
    for (int i = 1; i < locations; ++i)
        locs << QVariantMap{{QStringLiteral("path"), QStringLiteral("%1/gone/location %2").arg(dir).arg(i)}};
    const QVariantList entries = pairEntries(dir, kPairs);
    return entries.isEmpty() ? QString() : writeRoot(dir, entries, windowOf(locs));
}

// One folder of `files` files in 100 subfolders, named by `count` entries.
QString writeFolderFixture(const QString& dir, int count, int files)
{
    // Files are dealt out round robin by i % 100, so f12345 lands in d45. The first 100 passes
    // meet each subfolder for the first time and create it; later passes rely on it being there.
    // With fewer than 100 files there are just as many subfolders.
    const QString big = dir + QStringLiteral("/big");
    for (int i = 0; i < files; ++i) {
        const QString sub = QStringLiteral("%1/d%2").arg(big).arg(i % 100);
        if (i < 100 && !QDir().mkpath(sub))
            return {};
        QFile f(QStringLiteral("%1/f%2").arg(sub).arg(i));
        if (!f.open(QIODevice::WriteOnly))
            return {};
    }
    // Every entry carries the same alias, that of the big folder itself, with group 0. The number
    // of entries and the number of files below the folder can thus be varied independently.
    QVariantList entries;
    const QByteArray alias = FileRef::fromPath(big).toAliasData();
    for (int i = 0; i < count; ++i)
        entries << QVariantMap{{QStringLiteral("alias"), alias}, {QStringLiteral("groupCount"), 0}};
    return writeRoot(dir, entries, windowOf({QVariantMap{{QStringLiteral("path"), dir}}}));
}

// 100 pairs, one of whose files was moved away since: its folder no longer
// holds it, and "/" is among the searched locations.
QString writeRootFixture(const QString& dir)
{
    // The pairs come first, so the odd entry is the last of 201 and all the others still lead to
    // existing files.
    QVariantList entries = pairEntries(dir, kPairs);
    if (entries.isEmpty())
        return {};
    struct stat st {};
    if (::stat("/", &st) != 0)
        return {};
    // A reference put together by hand, since FileRef::fromPath is used here for files that exist.
    // Its path is one this fixture does not create, and its device is the real one of "/", read by
    // the stat call above.
    const QVariantMap gone{{QStringLiteral("path"), dir + QStringLiteral("/moved away.txt")},
                           {QStringLiteral("device"), qint64(st.st_dev)},
                           {QStringLiteral("inode"), qint64(0x7ffffff0)}};
    entries << QVariantMap{{QStringLiteral("alias"), plist::toData(gone, plist::Format::Binary)},
                           {QStringLiteral("groupCount"), 0}};
    return writeRoot(dir, entries,
                     windowOf({QVariantMap{{QStringLiteral("path"), QStringLiteral("/")}},
                               QVariantMap{{QStringLiteral("path"), dir}}}));
}

// Top-level widgets include hidden ones, hence the visibility test: a result window that is built
// but not yet shown does not count. Null means none is up yet, and the caller asks again after the
// next turn.
QBZTResultWindow* shownResultWindow()
{
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* w = qobject_cast<QBZTResultWindow*>(top); w && w->isVisible())
            return w;
    return nullptr;
}

// The time of the first paint of a result window's widgets.
class FirstPaint : public QObject {
public:
    // Keeps a reference to the clock, not a copy, so the clock may be started after this object is
    // made but has to outlive it.
    explicit FirstPaint(const QElapsedTimer& clock) : clock_(clock) {}
    // Nanoseconds on the clock, or -1 while no result window has painted.
    qint64 at = -1;

protected:
    // Installed on the application, it sees the events of every widget, so it looks up the window
    // a widget belongs to and ignores paints elsewhere. The filter runs before the widget handles
    // the event, so the time is the start of the first paint. Returning false lets the event go on
    // to its widget.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (at < 0 && event->type() == QEvent::Paint)
            if (auto* w = qobject_cast<QWidget*>(watched); w && qobject_cast<QBZTResultWindow*>(w->window()))
                at = clock_.nsecsElapsed();
        return false;
    }

private:
    const QElapsedTimer& clock_;
};

// One measured launch, run in the child process. It prints four numbers in milliseconds and leaves
// with 0, or leaves with 1 and no numbers when the start fails or the time runs out.
int runOnce(int argc, char** argv, const QString& file)
{
    QApplication qapp(argc, argv);
    QBFerrowApp app;
    if (!StartFerrowApp(app))
        return 1;
    QObject observer;
    qint64 restored = -1;
    QElapsedTimer clock;
    // Observer and paint filter are in place before the document is opened, so nothing that
    // happens during the open call is missed. Just the first notification counts; later ones leave
    // the time alone.
    NotificationCenter::local().addObserver(&observer, QStringLiteral("basketsDidTerminated"), {},
                                            [&](const Notification&) {
                                                if (restored < 0)
                                                    restored = clock.nsecsElapsed();
                                            });
    FirstPaint painted(clock);
    qapp.installEventFilter(&painted);
    clock.start();
    DocumentController::shared().openDocument(file);
    // When the open leaves no search window behind, a new document is made as well, and its cost
    // falls inside the measured time.
    if (SearchWindowCount() == 0)
        DocumentController::shared().newDocument();
    // A negative time means "not seen yet". As last begins at 0, the moment the clock started, the
    // first turn also contains the open call itself, and a slow synchronous open shows up in
    // longest.
    qint64 shown = -1, longest = 0, last = 0;
    // FERROW_BENCH_LIMIT: seconds a run may take (600 unless told).
    const qint64 limitMs = 1000 * (qEnvironmentVariableIsSet("FERROW_BENCH_LIMIT")
                                       ? qEnvironmentVariableIntValue("FERROW_BENCH_LIMIT")
                                       : 600);
    // All three moments are needed, in whatever order they come.
    while (shown < 0 || restored < 0 || painted.at < 0) {
        // The 5 ms bound is checked between events; a handler that is already running is not cut
        // short. A turn well above 5 ms is therefore time in which the window could not react.
        // With nothing pending the call returns at once and the loop polls.
        QApplication::processEvents(QEventLoop::AllEvents, 5);
        const qint64 now = clock.nsecsElapsed();
        longest = std::max(longest, now - last);
        last = now;
        // Looked at once per turn, so the time is that of the end of the turn in which the window
        // appeared. The paint is stamped inside the turn, so it can come out earlier than shown.
        if (shown < 0 && shownResultWindow())
            shown = clock.nsecsElapsed();
        // Leaves without printing to stdout, which the parent process recognises as a failed run
        // by the missing numbers. The message on stderr is repeated in its report.
        if (clock.elapsed() > limitMs) {
            QTextStream(stderr) << "not done within " << limitMs / 1000 << " s\n";
            std::_Exit(1);
        }
    }
    // The order is fixed by the reader in main: shown, restored, longest turn, first paint. The
    // clock's nanoseconds are divided by 1e6, so 12345678 is printed as 12.3.
    QTextStream(stdout) << QString::number(shown / 1e6, 'f', 1) << ' ' << QString::number(restored / 1e6, 'f', 1)
                        << ' ' << QString::number(longest / 1e6, 'f', 1) << ' '
                        << QString::number(painted.at / 1e6, 'f', 1) << '\n';
    // _Exit does not promise to write out stdio buffers, so without this the numbers could be lost
    // on their way to the parent's pipe.
    std::fflush(stdout);
    // The windows go with the process: closing 5,000 baskets is not measured.
    std::_Exit(0);
}

} // namespace

int main(int argc, char** argv)
{
    // The same program plays both parts: with this variable set it is the measured child,
    // otherwise it writes the fixture and launches the children. The test comes first so that a
    // child does not build a fixture of its own.
    if (qEnvironmentVariableIsSet("FERROW_BENCH_FILE"))
        return runOnce(argc, argv, qEnvironmentVariable("FERROW_BENCH_FILE"));
    const QString mode = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    // Removed with its files when main returns, so it has to stay in scope until the last child
    // has read it.
    QTemporaryDir fixture;
    QString file;
    QString what;
    int runs = 3;
    if (mode == QLatin1String("locations")) {
        // atoi gives 0 for text that is not a number, which the lower bound turns into 1; the same
        // holds for the other counts that start at 1.
        const int n = argc > 2 ? std::max(1, atoi(argv[2])) : 5000;
        runs = argc > 3 ? std::max(1, atoi(argv[3])) : 3;
        file = writeLocationsFixture(fixture.path(), n);
        what = QStringLiteral("%1 searched locations").arg(n);
    } else if (mode == QLatin1String("folder")) {
        const int n = argc > 2 ? std::max(1, atoi(argv[2])) : 200;
        runs = argc > 3 ? std::max(1, atoi(argv[3])) : 3;
        const int files = argc > 4 ? std::max(1, atoi(argv[4])) : 20000;
        file = writeFolderFixture(fixture.path(), n, files);
        what = QStringLiteral("one folder of %1 files named by %2 entries").arg(files).arg(n);
    } else if (mode == QLatin1String("root")) {
        runs = argc > 2 ? std::max(1, atoi(argv[2])) : 3;
        file = writeRootFixture(fixture.path());
        what = QStringLiteral("\"/\" searched, one entry moved away");
    } else {
        // Without a mode word the first argument is the basket count. Here 0 is allowed and gives
        // a saved result that has just the record of the whole list.
        const int baskets = argc > 1 ? std::max(0, atoi(argv[1])) : 5000;
        runs = argc > 2 ? std::max(1, atoi(argv[2])) : 3;
        file = writeFixture(fixture.path(), baskets);
        what = QStringLiteral("%1 manual baskets").arg(baskets);
    }
    if (file.isEmpty())
        return 1;
    QTextStream out(stdout);
    out << what << ", saved result of " << QFile(file).size() << " bytes\n";
    QList<double> shownMs, doneMs, turnMs, paintMs;
    for (int r = 0; r < runs; ++r) {
        // A new home for each run, removed at the end of the pass, so settings left there by one
        // launch cannot speed up or change the next.
        QTemporaryDir home;
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("FERROW_BENCH_FILE"), file);
        env.insert(QStringLiteral("HOME"), home.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path() + QStringLiteral("/.config"));
        // A platform chosen by the caller is kept, so the runs can also be watched on a real
        // display.
        if (!env.contains(QStringLiteral("QT_QPA_PLATFORM")))
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        child.setProcessEnvironment(env);
        child.start(QString::fromLocal8Bit(argv[0]), {});
        // Waits without a limit of its own; the child's time limit is what ends a run that hangs.
        // Waiting also makes the child count in the memory figure at the end.
        child.waitForFinished(-1);
        const QStringList parts = QString::fromLocal8Bit(child.readAllStandardOutput()).trimmed().split(QLatin1Char(' '));
        // Empty output splits into one empty part, so a child that printed nothing is caught here
        // too. A failed run is reported with the tail of its error output and left out of the
        // statistics, while the remaining runs go on.
        if (parts.size() != 4) {
            out << "run " << r + 1 << " failed\n" << child.readAllStandardError().right(2000);
            continue;
        }
        out << "run " << r + 1 << ": window shown " << parts.at(0) << " ms, first painted " << parts.at(3)
            << " ms, baskets restored " << parts.at(1)
            << " ms, longest event-loop turn " << parts.at(2) << " ms\n";
        out.flush();
        shownMs.append(parts.at(0).toDouble());
        doneMs.append(parts.at(1).toDouble());
        turnMs.append(parts.at(2).toDouble());
        paintMs.append(parts.at(3).toDouble());
    }
    if (shownMs.isEmpty())
        return 1;
    // Each list is sorted on its own, so the figures on one place no longer belong to the same
    // run. The median is the element at size / 2: the second of three, and with four runs the
    // upper of the two middle ones.
    std::sort(shownMs.begin(), shownMs.end());
    std::sort(doneMs.begin(), doneMs.end());
    std::sort(turnMs.begin(), turnMs.end());
    std::sort(paintMs.begin(), paintMs.end());
    out << "window shown:      median " << shownMs.at(shownMs.size() / 2) << " ms, min " << shownMs.first()
        << " ms, max " << shownMs.last() << " ms\n";
    out << "first painted:     median " << paintMs.at(paintMs.size() / 2) << " ms, min " << paintMs.first()
        << " ms, max " << paintMs.last() << " ms\n";
    out << "baskets restored:  median " << doneMs.at(doneMs.size() / 2) << " ms, min " << doneMs.first()
        << " ms, max " << doneMs.last() << " ms\n";
    out << "longest turn:      median " << turnMs.at(turnMs.size() / 2) << " ms, min " << turnMs.first()
        << " ms, max " << turnMs.last() << " ms\n";
    // For children that were waited for, ru_maxrss is the peak of the largest one, not a sum.
    // Linux counts it in kilobytes, so dividing by 1024 gives megabytes.
    struct rusage usage {};
    if (::getrusage(RUSAGE_CHILDREN, &usage) == 0)
        out << "peak memory:       " << usage.ru_maxrss / 1024 << " MB\n";
    return 0;
}
