// Turns a result list of N nodes (100,000 groups of two by default) into
// found items the way a result window does, and sorts them by a few columns
// whose values are in memory.
//   bench_found_items [N]
#include "engine/SearchKeys.h"
#include "results/QBZTFoundItemsController.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTextStream>

#include <malloc.h>

#include <thread>

using namespace ferrow;

namespace {

// Takes the resident size from the VmRSS line: of "VmRSS:   5120 kB", mid(6) and trimmed() leave
// "5120 kB", whose first word is the answer. The result is 0 where the file cannot be opened or
// has no such line.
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

// Nodes come in pairs: i = 2 and i = 3 both get the name file 1.txt, size 1007 and group 2, but
// lie in folders 2 and 3 and have inodes 3 and 4.
SearchResultList makeNodes(int count)
{
    auto list = std::make_shared<ArrayCStyle>();
    GroupCounter counter;
    for (int i = 0; i < count; ++i) {
        auto n = std::make_unique<TreeToCheck>();
        const QString name = QStringLiteral("file %1.txt").arg(i / 2);
        n->item.ref.setPath(QStringLiteral("/bench/folder %1/%2").arg(i % 500).arg(name));
        n->item.ref.device = 1;
        n->item.ref.inode = quint64(i + 1);
        n->item.setOriginalName(name);
        // 7 shares no factor with 100000, so the 100,000 groups of the default count get 100,000
        // different sizes, from 1000 to 100999.
        n->item.dataSize = quint64(1000 + (i / 2) * 7 % 100000);
        n->item.modDate = 3'800'000'000 + i;
        // What the walk read of it, as a search records for every item.
        n->item.walked.kind = S_IFREG;
        n->item.walked.size = n->item.dataSize;
        // The cast comes before the multiplication because nanoseconds since 1970, about 1.7e18
        // here, need 64 bits.
        n->item.walked.mtimeNs = (qint64(1'700'000'000) + i) * 1'000'000'000;
        n->item.walked.ctimeNs = n->item.walked.mtimeNs;
        n->item.walked.hasTime = n->item.walked.hasChangeTime = true;
        n->groupNumber = quint32(i / 2 + 1);
        // An even i starts a group and makes its counter; the odd i after it takes the same one.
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
    QCoreApplication app(argc, argv);
    const int count = argc > 1 ? QByteArray(argv[1]).toInt() : 200000;
    QTextStream out(stdout);

    const long baseline = residentKiB();
    SearchResultList nodes = makeNodes(count);
    const long withNodes = residentKiB();
    QElapsedTimer t;
    t.start();
    QBZTFoundItemsController controller(nullptr, nullptr);
    controller.createListWithResult({{searchkeys::kResult, QVariant::fromValue(nodes)},
                                     {searchkeys::kIsSameSearch, true},
                                     {searchkeys::kGroupCount, uint(count / 2)}});
    // Gives up this function's hold on the nodes, which would otherwise keep them in memory and in
    // the withItems reading.
    nodes.reset();
    while (!controller.listIsBuilt())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const qint64 buildMs = t.elapsed();
    // Freed heap memory can stay with the process; trimming hands back what it can, so that
    // released nodes weigh less on the next reading.
    malloc_trim(0);
    const long withItems = residentKiB();
    out << "items built: " << controller.numberOfItems() << " in " << buildMs << " ms\n";
    // 1024.0 turns KiB into bytes and makes the division fractional: 50,000 KiB more for 200,000
    // nodes prints as 256 bytes each.
    out << "memory: nodes " << ((withNodes - baseline) * 1024.0 / count) << " bytes each; items (nodes released) "
        << ((withItems - baseline) * 1024.0 / count) << " bytes each\n";

    using C = QBZTSortDescriptor::Comparison;
    const QList<QBZTSortDescriptor> sorts{{QStringLiteral("Name"), true, C::CaseInsensitive},
                                          {QStringLiteral("Name"), false, C::CaseInsensitive},
                                          {QStringLiteral("Size"), true, C::Plain},
                                          {QStringLiteral("Date_Modified"), false, C::Plain},
                                          {QStringLiteral("DuplicateGroup"), true, C::Plain}};
    for (const QBZTSortDescriptor& d : sorts) {
        t.restart();
        controller.sortDataUsingDescriptors({d});
        out << "sort " << d.key << (d.ascending ? " ascending: " : " descending: ") << t.elapsed() << " ms\n";
    }
    t.restart();
    const QVariantList stripes = controller.updateGroupInfoArrayWithObject(QStringLiteral("bench"));
    out << "stripes of " << stripes.size() << " rows: " << t.elapsed() << " ms\n";
    return 0;
}
