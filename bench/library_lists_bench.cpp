// Times the iTunes list of the smart-basket Misc pane: a library file of
// 20,000 tracks and 300 playlists (each of 100 to 1,500 tracks) in a
// private home, 5,000 found songs. Reports the reading of the playlists, the
// building of the list, and the whole loading (worker and hand-over).
//   bench_library_lists_bench [tracks playlists found]
#include "engine/SearchRecords.h"
#include "platform/Plist.h"
#include "results/QBZTFoundItem.h"
#include "smartbaskets/QBZTSBLibraryLists.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTextStream>

using namespace ferrow;

// Builds an iTunes library file and a set of found songs in a temporary home, then times how the
// two become the list. Setup stays outside the timings. One timer then measures three stages in
// turn: a single read of the playlists, the average of five builds from that reading, and a
// complete load through the panel. HOME has to be set before the readers run, because the library
// is written under that home.
int main(int argc, char** argv)
{
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int trackCount = args.size() > 1 ? args[1].toInt() : 20000;
    const int playlistCount = args.size() > 2 ? args[2].toInt() : 300;
    const int foundCount = args.size() > 3 ? args[3].toInt() : 5000;
    QTextStream out(stdout);

    // The fixed seed gives the same playlists on each run with the same arguments, so timings can
    // be compared.
    QRandomGenerator rng(42);
    QVariantMap tracks;
    for (int i = 1; i <= trackCount; ++i)
        tracks.insert(QString::number(i), QVariantMap{{QStringLiteral("Track ID"), i},
                                                      {QStringLiteral("Name"), QStringLiteral("Song %1").arg(i)}});
    QVariantList playlists;
    QVariantList all;
    for (int i = 1; i <= trackCount; ++i)
        all.append(QVariantMap{{QStringLiteral("Track ID"), i}});
    playlists.append(QVariantMap{{QStringLiteral("Name"), QStringLiteral("Library")}, {QStringLiteral("Master"), true},
                                 {QStringLiteral("Playlist ID"), 1}, {QStringLiteral("Playlist Items"), all}});
    playlists.append(QVariantMap{{QStringLiteral("Name"), QStringLiteral("Music")},
                                 {QStringLiteral("Distinguished Kind"), 4},
                                 {QStringLiteral("Playlist ID"), 2}, {QStringLiteral("Playlist Items"), all}});
    qint64 items = 0;
    // Library and Music count towards the requested number, so 300 playlists means 298 random
    // ones. The printed item total covers just these.
    for (int p = 0; p < playlistCount - 2; ++p) {
        QVariantList list;
        // bounded() excludes its limit, so a playlist gets 100 to 1499 entries. Tracks are drawn
        // independently and may repeat within one.
        const int n = 100 + int(rng.bounded(1400));
        for (int k = 0; k < n; ++k)
            list.append(QVariantMap{{QStringLiteral("Track ID"), 1 + int(rng.bounded(trackCount))}});
        items += n;
        playlists.append(QVariantMap{{QStringLiteral("Name"), QStringLiteral("Playlist %1").arg(p)},
                                     {QStringLiteral("Playlist ID"), 100 + p}, {QStringLiteral("Playlist Items"), list}});
    }
    const QString path = home.path() + QStringLiteral("/Music/iTunes/iTunes Music Library.xml");
    QDir().mkpath(QFileInfo(path).path());
    plist::writeFile(path, QVariantMap{{QStringLiteral("Tracks"), tracks}, {QStringLiteral("Playlists"), playlists}});
    out << "library: " << trackCount << " tracks, " << playlistCount << " playlists, " << items
        << " playlist items, " << QFileInfo(path).size() / 1024 << " KiB\n";

    FoundItemList found;
    for (int i = 0; i < foundCount; ++i) {
        TreeToCheck n;
        n.item.ref.setPath(QStringLiteral("/bench/%1.mp3").arg(i));
        n.item.ref.device = 1;
        n.item.ref.inode = quint64(i + 1);
        FoundItemPtr item = QBZTFoundItem::itemWithTreeNode(n, quint32(i + 1));
        // Takes every fourth track: i = 0, 1, 2 give IDs 1, 5, 9, and with the default sizes i =
        // 4999 gives 19997, so no ID repeats.
        item->setTrackID(1 + (i * 4) % trackCount);
        found.push_back(item);
    }

    const SBLibraryReaders readers = SBLibraryReaders::real();
    const std::atomic<bool> go{false};
    QElapsedTimer t;
    t.start();
    const QVariant lists = readers.iTunesPlaylists();
    const qint64 readMs = t.elapsed();
    t.restart();
    SBLibraryListPtr list;
    const int rounds = 5;
    for (int r = 0; r < rounds; ++r)
        list = QBZTSBLibraryLists::iTunesList(lists, found, go);
    // elapsed() counts whole milliseconds, so averaging five rounds resolves the figure to 0.2 ms.
    const double buildMs = double(t.elapsed()) / rounds;
    out << "read playlists: " << readMs << " ms\n";
    out << "build list (" << foundCount << " found): " << buildMs << " ms, " << (list ? list->count() : 0)
        << " entries\n";

    QBZTSBLibraryLists panel(QStringLiteral("1"));
    // The lambda refers to found, which must therefore outlive the panel; it does, being declared
    // first.
    panel.setFoundItemsSource([&](int) { return std::optional<FoundItemList>(found); });
    t.restart();
    panel.prepareToLoad(sblists::kiTunesTag, true, false);
    // No exec() runs here, so events are processed by hand until the panel reports the load
    // finished.
    while (panel.isLoading(sblists::kiTunesTag))
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    out << "whole loading (read, build, hand-over): " << t.elapsed() << " ms\n";
    return 0;
}
