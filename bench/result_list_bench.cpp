// The result list with many found items: makes N files (N/2 groups of two
// identical files) in a temporary folder, builds nodes from them as the
// engine builds them, loads them into a result window (model and view),
// then sorts by each column both ways through the header, selects
// everything and writes the drag of all items. For each step it prints the
// time and the longest the main thread took to answer an event posted to it
// (every 5 ms, from another thread), so a freeze shows; each sort also prints
// its first two rows.
//   bench_result_list_bench [N] [COLUMN,...]   (default 200000 items, every
//                                               column; QT_QPA_PLATFORM=offscreen)
#include "GalleryPreferences.h"
#include "engine/SearchKeys.h"
#include "engine/SearchRecords.h"
#include "foundation/GlobalState.h"
#include "foundation/QBZTPreferences.h"
#include "results/QBZTFoundItemsModel.h"
#include "results/QBZTResultList.h"
#include "results/ResultColumns.h"
#include "results/ui/QBZTFoundListOutlineView.h"
#include "results/ui/QBZTResultWindow.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHeaderView>
#include <QPaintEvent>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

#include <atomic>
#include <memory>
#include <thread>

#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

using namespace ferrow;

namespace {

long residentKiB()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return 0;
}

// How long the main thread takes to answer: a thread posts an event to it
// every 5 ms and the longest wait between a post and its handling is kept.
class Stall {
public:
    void start()
    {
        worst_ = 0;
        running_ = true;
        pinger_ = std::thread([this] {
            while (running_.load()) {
                QElapsedTimer posted;
                posted.start();
                auto handled = std::make_shared<std::atomic<bool>>(false);
                QMetaObject::invokeMethod(qApp, [handled] { *handled = true; }, Qt::QueuedConnection);
                while (!handled->load() && running_.load())
                    std::this_thread::sleep_for(std::chrono::microseconds(200));
                worst_ = qMax(worst_.load(), posted.elapsed());
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        });
    }
    qint64 stop()
    {
        running_ = false;
        if (pinger_.joinable())
            pinger_.join();
        return worst_.load();
    }
private:
    std::thread pinger_;
    std::atomic<bool> running_{false};
    std::atomic<qint64> worst_{0};
};

// Counts paints of the list's viewport.
class PaintCounter : public QObject {
public:
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint)
            ++paints;
        return false;
    }
    int paints = 0;
};

// Runs the event loop as the application does (waiting for events) until
// done() holds.
void waitFor(const std::function<bool()>& done, int timeoutMs = 600000)
{
    QEventLoop loop;
    QTimer check;
    check.setTimerType(Qt::PreciseTimer);
    check.setInterval(1);
    QElapsedTimer t;
    t.start();
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (done() || t.elapsed() > timeoutMs)
            loop.quit();
    });
    check.start();
    if (!done())
        loop.exec();
}

SearchResultList makeFiles(const QString& root, int count)
{
    auto list = std::make_shared<ArrayCStyle>();
    GroupCounter counter;
    const char* exts[] = {"txt", "jpg", "mp3", "pdf", "md"};
    for (int i = 0; i < count; ++i) {
        const int group = i / 2;
        const QString folder = QStringLiteral("%1/folder %2").arg(root).arg(i % 400);
        if (i < 400)
            QDir().mkpath(folder);
        const QString name = QStringLiteral("file %1%2.%3").arg(group).arg(i % 2 ? " copy" : "").arg(exts[group % 5]);
        const QString path = folder + QLatin1Char('/') + name;
        const QByteArray body = QByteArray::number(group).repeated(1 + group % 7);
        const int fd = ::open(QFile::encodeName(path).constData(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
        if (fd >= 0) {
            (void)!::write(fd, body.constData(), size_t(body.size()));
            ::close(fd);
        }
        auto n = std::make_unique<TreeToCheck>();
        n->item.ref = FileRef::fromPath(path);
        n->item.setOriginalName(name);
        n->item.dataSize = quint64(body.size());
        n->item.modDate = 3'800'000'000 + (i * 7919) % 1'000'000;
        n->groupNumber = quint32(group + 1);
        if (i % 2 == 0)
            counter = makeGroupCounter(2);
        n->itemsInGroup = counter;
        list->push_back(std::move(n));
    }
    return list;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const int count = argc > 1 ? QByteArray(argv[1]).toInt() : 200000;
    const QStringList only = argc > 2 ? QString::fromUtf8(argv[2]).split(QLatin1Char(',')) : QStringList();
    QTextStream out(stdout);
    QTemporaryDir dir;

    QElapsedTimer t;
    t.start();
    SearchResultList nodes = makeFiles(dir.path(), count);
    out << "made " << count << " files and nodes in " << t.elapsed() << " ms\n";
    out.flush();
    malloc_trim(0);
    const long baseline = residentKiB();

    // Preferences of the bench's own (never saved): the list, not the image
    // browser, is what is measured.
    ferrow::gallery::GalleryPreferences prefs(QStringLiteral("org.ferrow.resultlistbench"));
    prefs->setObject(false, QStringLiteral("Show Result by QuickLook View"));
    auto* window = new QBZTResultWindow;
    window->resize(1200, 700);
    PaintCounter paints;
    window->listView()->viewport()->installEventFilter(&paints);
    QBZTResultList* list = window->panel().resultList();
    Stall stall;
    stall.start();
    t.restart();
    window->panel().showResult({{searchkeys::kResult, QVariant::fromValue(nodes)},
                                {searchkeys::kIsSameSearch, true},
                                {searchkeys::kGroupCount, uint(count / 2)},
                                {QStringLiteral("doNotBringToFront"), true}});
    nodes.reset();
    waitFor([&] { return window->model()->rowCount() == count && list->jobDidTerminate(); });
    const int before = paints.paints;
    window->listView()->viewport()->repaint();
    waitFor([&] { return paints.paints > before; });
    out << "load to first paint: " << t.elapsed() << " ms (main thread longest stall " << stall.stop() << " ms)\n";
    malloc_trim(0);
    out << "memory: " << ((residentKiB() - baseline) * 1024.0 / count) << " bytes per item (items, model, view)\n";
    out.flush();

    // Every column installed, so each can be sorted by its header.
    QVariantList all;
    int position = 0;
    for (const ResultColumnSetup& s : ResultColumnSetupTable())
        all << QVariantMap{{QStringLiteral("identifier"), s.identifier},
                           {QStringLiteral("position"), position++},
                           {QStringLiteral("width"), 90}};
    list->setListColumnsWithArray(all);
    auto* view = window->listView();
    const QStringList ids = window->model()->columnIdentifiers();
    for (const QString& id : ids) {
        if (id == QLatin1String("FerrowLabel") || id == QLatin1String("SystemLabel")
            || (!only.isEmpty() && !only.contains(id)))
            continue;
        for (int pass = 0; pass < 2; ++pass) {
            const QBZTSortDescriptors previous = view->sortDescriptors();
            QBZTSortDescriptor d = ResultColumnSetupFor(id)->prototype;
            if (pass == 1)
                d.ascending = !d.ascending;
            stall.start();
            t.restart();
            view->setSortDescriptors({d});
            list->sortDescriptorsDidChange(previous);
            waitFor([&] { return !list->isSort(); });
            const qint64 ms = t.elapsed();
            const int c = window->model()->columnOf(id);
            out << "sort " << id << (d.ascending ? " ascending" : " descending") << ": " << ms
                << " ms (main thread longest stall " << stall.stop() << " ms); first rows: "
                << window->model()->itemAtRow(0)->name() << " [" << window->model()->index(0, c).data().toString()
                << "], " << window->model()->itemAtRow(1)->name() << "\n";
            out.flush();
        }
    }

    malloc_trim(0);
    out << "memory after the sorts: " << ((residentKiB() - baseline) * 1024.0 / count) << " bytes per item\n";
    out.flush();

    stall.start();
    t.restart();
    view->selectAll();
    QCoreApplication::processEvents();
    out << "select all: " << t.elapsed() << " ms, " << list->selectionCount() << " selected (stall "
        << stall.stop() << " ms)\n";
    stall.start();
    t.restart();
    qsizetype written = 0;
    const FoundItemList selected = list->selectedItems();
    std::unique_ptr<QMimeData> drag = list->writeItems(selected, &written);
    out << "drag of all items written: " << t.elapsed() << " ms, " << written << " serials, "
        << drag->urls().size() << " file URLs (stall " << stall.stop() << " ms)\n";
    stall.start();
    t.restart();
    const QBZTSortDescriptors previous = view->sortDescriptors();
    view->setSortDescriptors({ResultColumnSetupFor(QStringLiteral("Name"))->prototype});
    list->sortDescriptorsDidChange(previous);
    waitFor([&] { return !list->isSort(); });
    out << "sort by Name keeping " << list->selectionCount() << " selected: " << t.elapsed() << " ms (stall "
        << stall.stop() << " ms)\n";
    window->panel().setShowWindowTerminated(true);
    delete window;
    SetGlobalPrefs(nullptr);
    return 0;
}
