// Shots of the burn sheet (at rest and working), the drive chooser over a
// stand-in device list, the progress of a real burn to an image file, and the
// dead-records panel for tracks and for photos.
//   bench_finder_gallery --shots DIR   (use QT_QPA_PLATFORM=offscreen)
#include "actions/QBBurn.h"
#include "actions/QBKWRDeadRecords.h"
#include "actions/ui/QBBurnSheet.h"
#include "actions/ui/QBKWRDeadRecordsPanel.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QTreeView>
#include <QUrl>

using namespace ferrow;

namespace {

// Keeps handling events for at least ms milliseconds, so that timers, signals from other threads
// and repaints are dealt with before a shot.
void pump(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// A result list that parks 1,284 items and takes its time preparing them.
class SlowList : public QBBurnDelegate {
public:
    // Must be set before the burn starts, since doContinueBurn uses it without a check.
    QBBurn* burn = nullptr;
    // Atomic because main sets it while doContinueBurn is waiting in another thread.
    std::atomic<bool> release{false};
    // Adds to *count instead of assigning, so the caller has to pass a valid pointer to a number
    // that is already set. Option 2 stands for 212 items and 1.85 GB, any other value for 1,284
    // items and 4.42 GB.
    quint64 sizeOfParkedItemsWithFlagOption(int option, qint32* count) override
    {
        *count += option == 2 ? 212 : 1284;
        return option == 2 ? 1'850'000'000ull : 4'420'000'000ull;
    }
    // Counts up to 517 at one step per millisecond or slower, then holds there until release is
    // set, which keeps the sheet in its working state for the picture. It blocks its thread, so it
    // cannot run on the main thread: main would never get to set release.
    void doContinueBurn(const QVariantMap& r, QBZTBurnTarget*) override
    {
        if (r.value("cancel").toBool())
            return;
        for (int i = 1; i <= 517 && !release; ++i) {
            burn->setAlreadyCheckedCount(i);
            QThread::msleep(1);
        }
        while (!release)
            QThread::msleep(10);
        burn->setBurnItems({}, 0, {});
    }
};

// Writes the outcome of each shot to the log, with the path, so a picture that could not be saved
// can be found there.
bool save(QWidget* w, const QString& path)
{
    const bool ok = w->grab().save(path);
    qInfo("%s %s", ok ? "wrote" : "could not write", qPrintable(path));
    return ok;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    // Without the option, or with no folder after it, the pictures go into the current directory.
    const int at = int(args.indexOf("--shots"));
    const QString dir = at >= 0 && at + 1 < args.size() ? args.at(at + 1) : QDir::currentPath();
    QDir().mkpath(dir);

    // The burn sheet at rest, then working.
    {
        QBBurn burn;
        SlowList list;
        list.burn = &burn;
        QWidget window;
        window.resize(760, 440);
        QBBurnSheet sheet(burn, nullptr);
        burn.showPanelWithDict({}, &list);
        sheet.show();
        pump(100);
        save(&sheet, dir + "/burn-sheet-rest.png");
        // The name is set in the burn object and, on the next line, in the field as well, so that
        // both hold the same text. The field is found by its object name and changed through its
        // text property, so its class need not be known here.
        burn.setDiscName("Holiday photos");
        sheet.findChild<QWidget*>("nameFld")->setProperty("text", "Holiday photos");
        burn.performAction(1);
        // The list needs at least 517 ms to reach its highest count, so after 900 ms the sheet
        // normally shows 517 of the 1,284 items.
        pump(900);
        save(&sheet, dir + "/burn-sheet-working.png");
        // The waiting thread uses both list and burn, which end with this block. It has to be
        // released first, and the pump leaves it time to return and its last signals time to
        // arrive.
        list.release = true;
        pump(400);
    }

    // The drive chooser over a stand-in device list.
    {
        // The lister is shared by the whole program, so it is set before the panel is made and
        // cleared at the end of the block to keep these two drives out of the later shots.
        DiscRecorder::setDeviceLister([] {
            return QList<DiscDevice>{{"/dev/sr0", "HL-DT-ST DVDRAM GH24NSD1"}, {"/dev/sr1", "ASUS BW-16D1HT"}};
        });
        QBBurn burn;
        QBBurnSetupPanel panel(burn);
        panel.show();
        pump(100);
        save(&panel, dir + "/burn-setup-drives.png");
        DiscRecorder::setDeviceLister({});
    }
    {
        // No drive: the panel says why and offers a disc image file.
        DiscRecorder::setDeviceLister([] { return QList<DiscDevice>{}; });
        QBBurn burn;
        QBBurnSetupPanel panel(burn);
        panel.setImagePath(QDir::home().filePath(QStringLiteral("Duplicate.iso")));
        panel.show();
        pump(100);
        save(&panel, dir + "/burn-setup-image.png");
        DiscRecorder::setDeviceLister({});
    }

    // A real burn to an image file.
    {
        QTemporaryDir tmp;
        QDir().mkpath(tmp.path() + "/src");
        for (int i = 0; i < 12; ++i) {
            // The number is padded to four digits, so 7 gives IMG_0007.jpg. The loop below builds
            // the same names again; the two patterns must match or the burn would look for files
            // that do not exist.
            QFile f(QStringLiteral("%1/src/IMG_%2.jpg").arg(tmp.path()).arg(i, 4, 10, QLatin1Char('0')));
            if (f.open(QIODevice::WriteOnly))
                f.write(QByteArray(400000, char('a' + i)));
        }
        QList<DiscMapping> maps;
        for (int i = 0; i < 12; ++i) {
            const QString n = QStringLiteral("IMG_%1.jpg").arg(i, 4, 10, QLatin1Char('0'));
            maps.append({tmp.path() + "/src/" + n, "/Photos/" + n});
        }
        DiscBurn burn;
        QBBurnProgressPanel panel(&burn, "Holiday photos");
        // The panel lives on the stack, so it must not delete itself when it is closed.
        panel.setAttribute(Qt::WA_DeleteOnClose, false);
        bool done = false;
        // Connected before start(), so that even a very quick end is noticed.
        QObject::connect(&burn, &DiscBurn::finished, [&] { done = true; });
        panel.show();
        burn.start("stdio:" + tmp.path() + "/out.iso", "Holiday photos", maps);
        QElapsedTimer t;
        t.start();
        // Ends when the burn reports that it has finished, or after 30 seconds, so a burn that
        // hangs cannot stop the gallery. The shot is taken in either case.
        while (!done && t.elapsed() < 30000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        pump(100);
        save(&panel, dir + "/burn-progress.png");
    }

    // The dead-records panels.
    {
        QBKWRDeadRecords tracks(false);
        QBKWRDeadRecordsPanel panel(tracks);
        QVariantList rows;
        const QStringList names{"Blue in Green", "So What", "Freddie Freeloader", "All Blues", "Flamenco Sketches"};
        // Each arg() fills the lowest numbered marker, so %1 and then %2 are replaced while the
        // %20 escapes survive. The second row ends in 02%20So%20What.m4a. A third arg() would
        // overwrite the escapes.
        for (int i = 0; i < names.size(); ++i)
            rows << QVariantMap{{"Track ID", 1200 + i * 7},
                                {"Name", names.at(i)},
                                {"Artist", "Miles Davis"},
                                {"Album", "Kind of Blue"},
                                {"Location", QStringLiteral("file:///home/me/Music/iTunes/Miles%20Davis/Kind%20of%20Blue/"
                                                            "0%1%20%2.m4a")
                                                 .arg(i + 1)
                                                 .arg(QString(QUrl::toPercentEncoding(names.at(i))))},
                                {"isiTunes", true}};
        rows << QVariantMap{{"Track ID", 88}, {"Name", "Café del Mar"}, {"Artist", "Energy 52"}, {"Album", "Café del Mar"},
                            {"Location", "file:///media/me/iPod/Music/Caf%C3%A9%20del%20Mar.mp3"}, {"isiTunes", false}};
        tracks.showDeadRecsPanel(rows, {{"isReportDeadRecords", true}});
        panel.view()->header()->resizeSection(0, 150);
        panel.view()->header()->resizeSection(1, 100);
        panel.view()->header()->resizeSection(2, 100);
        // Selects the whole second row, so that the picture also shows how a selected record
        // looks.
        panel.view()->selectionModel()->select(tracks.model()->index(1, 0),
                                               QItemSelectionModel::Select | QItemSelectionModel::Rows);
        pump(100);
        save(&panel, dir + "/dead-tracks.png");

        QBKWRDeadRecords photos(true);
        QBKWRDeadRecordsPanel ppanel(photos);
        QVariantList prow;
        // Photo rows use other keys than track rows, trackId and Caption in place of Track ID and
        // Name, and a plain path instead of a file URL. The files run from IMG_3100.JPG to
        // IMG_3105.JPG.
        for (int i = 0; i < 6; ++i)
            prow << QVariantMap{{"trackId", 400 + i},
                                {"Caption", QStringLiteral("Beach %1").arg(i + 1)},
                                {"Location", QStringLiteral("/home/me/Pictures/iPhoto Library/Originals/2009/Beach/IMG_%1.JPG")
                                                 .arg(3100 + i)},
                                {"isiPhoto", true}};
        photos.showDeadRecsPanel(prow, {{"isReportDeadRecords", true}, {"isiPhoto", true}});
        ppanel.view()->header()->resizeSection(0, 140);
        pump(100);
        save(&ppanel, dir + "/dead-photos.png");
    }
    return 0;
}
