// Shows the result drawer over sample items of a temporary tree.
//   bench_drawer_gallery --shots DIR  writes drawer-empty.png, drawer-text.png,
//                                     drawer-file-facts.png, drawer-folder.png,
//                                     drawer-photo.png, drawer-anyway.png,
//                                     drawer-font.png, drawer-folder-computing.png,
//                                     drawer-sound.png,
//                                     quicklook.png, quicklook-text.png,
//                                     quicklook-facts.png, openwith-menu-alt.png and
//                                     openwith-menu.png into DIR
//                                     (use QT_QPA_PLATFORM=offscreen)
#include "GalleryPreferences.h"
#include "foundation/GlobalState.h"
#include "foundation/QBZTPreferences.h"
#include "results/QBZTFoundItem.h"
#include "results/QBZTOpenWithMenu.h"
#include "results/QBZTResultDrawer.h"
#include "results/ResultPreferences.h"
#include "results/ui/QBZTResultDrawerView.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMainWindow>
#include <QPainter>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>

using namespace ferrow;

namespace {

// Creates the parent folders as needed and replaces a file that already exists. It returns the
// path so that a call can be nested in itemAt; the path comes back even when the file could not be
// opened.
QString write(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(bytes);
    return path;
}

// Builds a result item from what is on disk, so the file must be written before the call. A folder
// gets size 0 here, and its real size is left to the drawer.
FoundItemPtr itemAt(const QString& path, bool folder = false)
{
    TreeToCheck n;
    n.item.ref = FileRef::fromPath(path);
    n.item.setOriginalName(QFileInfo(path).fileName());
    n.item.dataSize = folder ? 0 : quint64(QFileInfo(path).size());
    n.item.isFolder = folder;
    // Classic seconds of the file's times.
    const qint64 classic = 2082844800 + QDateTime::currentDateTime().offsetFromUtc();
    // The item's dates count local time from another starting point than Unix time. At UTC+1,
    // classic is 2082844800 + 3600, so a file changed at Unix second 1,000,000,000 gets
    // 3,082,848,400.
    n.item.modDate = QFileInfo(path).lastModified().toSecsSinceEpoch() + classic;
    // Puts the creation date three days (259,200 seconds) before the modification date, so that
    // the two differ in the pictures.
    n.item.createDate = n.item.modDate - 86400 * 3;
    return QBZTFoundItem::itemWithTreeNode(n, 1);
}

// Handles events until at least ms milliseconds have passed. The short sleep between rounds keeps
// the loop from using a whole processor core while background work is running.
void settle(int ms = 150)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        QApplication::processEvents();
        QThread::msleep(10);
    }
}

// Waits the default 150 ms first, so that pending layout and loading can show up in the picture.
// This comes on top of a settle() made by the caller.
bool shoot(QWidget* w, const QString& file)
{
    settle();
    return w->grab().save(file);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const qsizetype i = args.indexOf(QStringLiteral("--shots"));
    // value() gives an empty string when nothing follows --shots, so that case opens the window
    // just as a start without the option does.
    const QString dir = i >= 0 ? args.value(i + 1) : QString();
    // Declared ahead of the preferences and the drawer, so the folder is removed only after they
    // are gone.
    QTemporaryDir tmp;
    const QString root = tmp.path();
    // Set before the preferences object is made, so that a settings path derived from this
    // variable falls inside the temporary folder and not in the user's own configuration.
    qputenv("XDG_CONFIG_HOME", (root + QStringLiteral("/config")).toUtf8());
    ferrow::gallery::GalleryPreferences prefs(QStringLiteral("org.ferrow.drawergallery"));

    // A desktop of our own for the Open With menu.
    qputenv("XDG_DATA_HOME", (root + QStringLiteral("/data")).toUtf8());
    qputenv("XDG_CONFIG_HOME", (root + QStringLiteral("/config")).toUtf8());
    // Makes notes.desktop the default for plain text. The other two applications also declare
    // text/plain but are added to the menu by hand further down.
    write(root + QStringLiteral("/config/mimeapps.list"), "[Default Applications]\ntext/plain=notes.desktop;\n");
    // arg() replaces only a % followed by a digit, so %1 becomes the name while the %f of the Exec
    // line stays as written. The command is true, so opening a file with one of these entries does
    // nothing.
    const auto entry = [&](const QString& id, const QString& name) {
        return write(root + QStringLiteral("/data/applications/") + id,
                     QStringLiteral("[Desktop Entry]\nType=Application\nName=%1\nExec=true %f\nMimeType=text/plain;\nIcon=accessories-text-editor\n")
                         .arg(name)
                         .toUtf8());
    };
    entry(QStringLiteral("notes.desktop"), QStringLiteral("Notes Editor"));
    const QString viewer = entry(QStringLiteral("viewer.desktop"), QStringLiteral("Page Viewer"));
    const QString writer = entry(QStringLiteral("writer.desktop"), QStringLiteral("Writer"));

    // Sample items.
    const QString text = write(root + QStringLiteral("/Documents/Notes about the trip.txt"),
                               "Day one\n=======\n\nWe left early and reached the lake before noon.\n"
                               "<b>Markup stays as it is</b>\n\nDay two\n=======\n\nRain all day; we read and "
                               "played cards.\n");
    // Spreads 40 files over part0 to part3, ten in each. Sizes run from 2,000 to 13,700 bytes and
    // add up to 314,000, the figure to expect for the Projects folder.
    for (int k = 0; k < 40; ++k)
        write(root + QStringLiteral("/Documents/Projects/part%1/file%2.dat").arg(k % 4).arg(k), QByteArray(2000 + k * 300, 'x'));
    QImage photo(1600, 1067, QImage::Format_RGB32);
    {
        // The inner block ends the painter before the image is saved; an image should not be read
        // while a painter is still active on it.
        QPainter p(&photo);
        QLinearGradient g(0, 0, 0, 1067);
        g.setColorAt(0, QColor(90, 150, 220));
        g.setColorAt(0.6, QColor(240, 220, 180));
        g.setColorAt(1, QColor(60, 120, 60));
        p.fillRect(photo.rect(), g);
        p.setBrush(QColor(250, 240, 120));
        p.setPen(Qt::NoPen);
        p.drawEllipse(QPoint(1200, 250), 120, 120);
        p.setBrush(QColor(70, 90, 70));
        p.drawPolygon(QPolygon({QPoint(0, 800), QPoint(500, 420), QPoint(900, 780), QPoint(1300, 500), QPoint(1600, 820), QPoint(1600, 1067), QPoint(0, 1067)}));
    }
    QDir().mkpath(root + QStringLiteral("/Pictures"));
    const QString photoPath = root + QStringLiteral("/Pictures/Lake at noon.jpg");
    photo.save(photoPath, "JPEG", 90);
    // Six million bytes of one letter, used for drawer-anyway.png, where the size of the file
    // matters and not its text.
    const QString bigLog = write(root + QStringLiteral("/Documents/server.log"), QByteArray(6 * 1000 * 1000, 'l'));
    const QString binary = write(root + QStringLiteral("/Documents/archive.bin"), QByteArray(123456, '\x07'));
    const QString font = QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf");

    QMainWindow host;
    host.resize(760, 640);
    auto* central = new QLabel(QStringLiteral("Result list"), &host);
    central->setAlignment(Qt::AlignCenter);
    host.setCentralWidget(central);
    QBZTResultDrawer drawer;
    auto* view = new QBZTResultDrawerView(&drawer, &host);
    host.addDockWidget(Qt::RightDockWidgetArea, view);
    host.resizeDocks({view}, {380}, Qt::Horizontal);
    drawer.setOpen(true);
    view->show();
    host.show();
    if (dir.isEmpty())
        return app.exec();

    QDir().mkpath(dir);
    bool ok = true;
    // The new shot is taken before the old result is looked at. Written the other way round, &&
    // would skip all later shots after the first failure.
    const auto shot = [&](const QString& name) { ok = shoot(view, dir + QLatin1Char('/') + name) && ok; };
    shot(QStringLiteral("drawer-empty.png"));
    drawer.showExtraInfoForItem({itemAt(text)}, {}, nullptr);
    shot(QStringLiteral("drawer-text.png"));
    drawer.showExtraInfoForItem({itemAt(binary)}, {}, nullptr);
    shot(QStringLiteral("drawer-file-facts.png"));
    drawer.calcSizeAction(true);
    drawer.showExtraInfoForItem({itemAt(root + QStringLiteral("/Documents/Projects"), true)}, {}, nullptr);
    // The size of the folder is worked out while events run, so this shot gets 800 ms plus the 150
    // ms inside shoot.
    settle(800);
    shot(QStringLiteral("drawer-folder.png"));
    // A big folder while its size is still being computed.
    drawer.showExtraInfoForItem({itemAt(QStringLiteral("/usr/share"), true)}, {}, nullptr);
    // With the wait in shoot the picture is taken about 800 ms after the selection. It shows the
    // unfinished state only if adding up /usr/share takes longer than that.
    settle(650);
    shot(QStringLiteral("drawer-folder-computing.png"));
    drawer.showExtraInfoForItem({itemAt(photoPath)}, {}, nullptr);
    shot(QStringLiteral("drawer-photo.png"));
    drawer.showExtraInfoForItem({itemAt(bigLog)}, {}, nullptr);
    shot(QStringLiteral("drawer-anyway.png"));
    // The font belongs to the system and may not be installed. Its shot is then left out and the
    // run still counts as successful.
    if (QFileInfo::exists(font)) {
        drawer.showExtraInfoForItem({itemAt(font)}, {}, nullptr);
        shot(QStringLiteral("drawer-font.png"));
    }

    // A sound: the media view with its control strip.
    {
        QByteArray wav("RIFF");
        const quint32 samples = 16000;
        // WAV numbers are stored with the lowest byte first, whatever the machine's own order:
        // 16036 is 0x3EA4 and is written as A4 3E 00 00.
        const auto u32 = [&](quint32 v) { for (int k = 0; k < 4; ++k) wav.append(char((v >> (8 * k)) & 0xFF)); };
        const auto u16 = [&](quint16 v) { wav.append(char(v & 0xFF)); wav.append(char(v >> 8)); };
        // The RIFF size leaves out its own first 8 bytes: 4 for WAVE, 24 for the format chunk, 8
        // for the data header and 16,000 for the sound make 16,036.
        u32(36 + samples);
        wav.append("WAVEfmt ");
        // In order: chunk length 16, PCM, one channel, 8000 samples a second, 8000 bytes a second,
        // 1 byte per frame, 8 bits per sample. The 16,000 samples therefore last two seconds.
        u32(16); u16(1); u16(1); u32(8000); u32(8000); u16(1); u16(8);
        wav.append("data");
        u32(samples);
        // Samples of 8 bits are unsigned, so silence is the middle value 0x80 and not zero.
        wav.append(QByteArray(int(samples), char(0x80)));
        drawer.showExtraInfoForItem({itemAt(write(root + QStringLiteral("/Music/Quiet minute.wav"), wav))}, {}, nullptr);
        settle(400);
        shot(QStringLiteral("drawer-sound.png"));
    }

    // Quick Look over the photo and the text.
    drawer.showExtraInfoForItem({itemAt(photoPath), itemAt(text), itemAt(binary)}, QStringLiteral("isMultipleSelection"),
                                nullptr);
    QBZTQuickLookWindow ql(&drawer, nullptr);
    drawer.quickLookAction();
    ok = shoot(&ql, dir + QStringLiteral("/quicklook.png")) && ok;
    // The index follows the list passed above: 0 is the photo, 1 the text and 2 the binary file.
    drawer.setIndexOfCurrentURL(1);
    ok = shoot(&ql, dir + QStringLiteral("/quicklook-text.png")) && ok;
    drawer.setIndexOfCurrentURL(2);
    ok = shoot(&ql, dir + QStringLiteral("/quicklook-facts.png")) && ok;
    drawer.quickLookAction();

    // The Open With menu of the text.
    drawer.showExtraInfoForItem({itemAt(text)}, {}, nullptr);
    QBZTOpenWithMenu::sharedControl().addApplication(viewer, text);
    QBZTOpenWithMenu::sharedControl().addApplication(writer, text);
    // Rebuilt after the two applications were added, so that the menu includes them when it is
    // shown. popup() returns at once, where exec() would hold up the program until the menu
    // closed.
    view->openWithMenu()->rebuild();
    view->openWithMenu()->popup(QPoint(100, 100));
    ok = shoot(view->openWithMenu(), dir + QStringLiteral("/openwith-menu.png")) && ok;
    view->openWithMenu()->setAlternatesShown(true);
    ok = shoot(view->openWithMenu(), dir + QStringLiteral("/openwith-menu-alt.png")) && ok;
    view->openWithMenu()->hide();
    QTextStream(stdout) << (ok ? "shots written to " : "some shots failed in ") << dir << "\n";
    return ok ? 0 : 1;
}
