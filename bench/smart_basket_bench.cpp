// Times the smart-basket search over N found items (groups of two and three,
// 200,000 items by default) whose values are in memory: the default pair,
// the newest item of each group, a name test and a location test.
//   bench_smart_basket_bench [N]
#include "baskets/QBZTSmartBasketSearch.h"
#include "engine/SearchRecords.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTextStream>

using namespace ferrow;

namespace {

// Builds a list of found items in memory, runs one criteria map after another over that same list,
// and prints how many items were chosen and in what time. The items of a group share one counter,
// raised as each is made, so it ends up holding the group's size. Each case gets a new search
// object, made before the clock starts, so the time covers prepareToSearchIn() alone. The paths
// are just strings, and no files are created for them.
FoundItemList makeItems(int count)
{
    FoundItemList out;
    out.reserve(size_t(count));
    GroupCounter counter;
    quint32 group = 0;
    int left = 0;
    for (int i = 0; i < count; ++i) {
        if (left == 0) {
            // Here group still counts the groups already begun, so the sizes run 2, 3, 2, 3. The
            // last group is cut short when count runs out: with a count of 4, the second group
            // gets two items.
            left = group % 2 ? 3 : 2;
            ++group;
            counter = makeGroupCounter(0);
        }
        --left;
        ++*counter;
        TreeToCheck n;
        const QString name = QStringLiteral("file %1_%2.txt").arg(group).arg(left);
        // Spreads the items over 500 folders, so 200,000 items put 400 in "folder 7".
        n.item.ref.setPath(QStringLiteral("/bench/folder %1/%2").arg(i % 500).arg(name));
        n.item.ref.device = 1;
        n.item.ref.inode = quint64(i + 1);
        n.item.setOriginalName(name);
        n.item.dataSize = 1000;
        // The step of 7919 scatters the dates: item 1 gets an offset of 7919, while item 13 wraps
        // round to 2947.
        n.item.modDate = 3'800'000'000 + (i * 7919) % 100000;
        n.groupNumber = group;
        n.itemsInGroup = counter;
        out.push_back(QBZTFoundItem::itemWithTreeNode(n, quint32(i + 1)));
    }
    return out;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int count = argc > 1 ? QByteArray(argv[1]).toInt() : 200000;
    QTextStream out(stdout);
    const FoundItemList items = makeItems(count);
    struct Case {
        const char* what;
        QVariantMap criteria;
    };
    const Case cases[] = {
        {"an item of each duplicate group", {{"isReportGroup", true}, {"reportGroupStruct", QVariantMap{{"whichItem", 0}}}}},
        {"all but one item of each group", {{"isReportGroup", true}, {"reportGroupStruct", QVariantMap{{"whichItem", 1}}}}},
        {"newest of each group",
         {{"isDateModifiedGroup", true},
          {"dateModifiedGroupStruct", QVariantMap{{"whichItem", 1}, {"whichItem2", 1}}}}},
        {"name ends with a number before the extension",
         {{"isName", true},
          {"nameStruct", QVariantMap{{"whichItem", 7}, {"string", 0}, {"whichItem2", 1},
                                     {"arraySeparators", QVariantList{"_"}}}}}},
        {"in one folder", {{"isLocation", true},
                           {"locationStruct", QVariantMap{{"whichItem", 1}, {"path", "/bench/folder 7"}}}}},
    };
    for (const Case& c : cases) {
        QBZTSmartBasketSearch search({{"isSameSearch", true}}, nullptr);
        QElapsedTimer t;
        t.start();
        const FoundItemList chosen = search.prepareToSearchIn(items, c.criteria);
        out << c.what << ": " << chosen.size() << " of " << items.size() << " items in " << t.elapsed() << " ms\n";
    }
    return 0;
}
