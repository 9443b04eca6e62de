// Times one duplicate search over a folder.
//
//   bench_search_bench <folder> [name|size|content|namesize] [plain|builtin]
//
// Criteria sets: same name; same size; same content (same size, data forks
// compared); same name and same size. Prints files walked, groups, files in
// groups, wall time and peak memory (getrusage).
//
// "builtin" runs the controller's own search (its walk and end phases) and
// reads the result from "searchDidTerminate"; "plain" (the default when the
// controller has no walk of its own) walks the folder here, in name order,
// and hands each file to the first-pass filter and the second pass, as the
// walk does.
#include "engine/QBZTSearchController.h"
#include "platform/PathBytes.h"
#include "engine/SearchKeys.h"
#include "engine/LocationEntry.h"
#include "platform/NotificationCenter.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QTimer>

#include <sys/resource.h>
#include <sys/stat.h>

#include <cstdio>
#include <set>

using namespace ferrow;

namespace {

QVariantMap criteriaFor(const QString& set)
{
    const QVariantMap sameName{{"isName", true}, {"nameStruct", QVariantMap{{"isSame", true}}}};
    const QVariantMap sameSize{{"isSize", true}, {"sizeStruct", QVariantMap{{"isSame", true}, {"isSameData", true}}}};
    QVariantMap d;
    if (set == QLatin1String("name")) {
        d = sameName;
    } else if (set == QLatin1String("size")) {
        d = sameSize;
    } else if (set == QLatin1String("content")) {
        d = sameSize;
        d.insert({{"isContent", true}, {"contentStruct", QVariantMap{{"isData", true}}}});
    } else if (set == QLatin1String("namesize")) {
        d = sameName;
        d.insert(sameSize);
    }
    return d;
}

struct Figures {
    quint64 walked = 0;
    quint64 groups = 0;
    quint64 inGroups = 0;
};

void countResults(const ArrayCStyle& list, Figures& f)
{
    std::set<quint32> groups;
    for (const auto& node : list) {
        if (node && node->groupNumber != 0) {
            groups.insert(node->groupNumber);
            ++f.inGroups;
        }
    }
    f.groups = groups.size();
}

// The walk of "plain": every file under root, in name order, as an item.
void plainSearch(QBZTSearchController& c, const QString& root, Figures& f)
{
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    int sinceTurn = 0;
    while (it.hasNext()) {
        const QString path = it.next();
        struct stat st;
        if (::lstat(SystemPath(path).c_str(), &st) != 0 || !S_ISREG(st.st_mode))
            continue;
        ++f.walked;
        SearchItemInfo item;
        item.originalName = it.fileName();
        item.ref.path = path;
        item.ref.device = quint64(st.st_dev);
        item.ref.inode = quint64(st.st_ino);
        item.dataSize = quint64(st.st_size);
        item.permissions.userID = st.st_uid;
        item.permissions.groupID = st.st_gid;
        item.permissions.mode = quint16(st.st_mode & 07777);
        item.modDate = qint64(st.st_mtime) + 2082844800LL;
        item.createDate = item.modDate;
        if (!c.checkForNoSameUniqueCriteria(&item) || !c.nameForSearch(item.originalName, &item)) {
            c.releaseUnusedMemoryItem(item);
            continue;
        }
        {
            QMutexLocker lock(&c.notificationLock);
            if (item.isImageContent)
                c.itemInfoCStyleForImages.push_front(std::move(item));
            else
                c.itemInfoCStyle.push_front(std::move(item));
        }
        if (++sinceTurn == 256) {
            sinceTurn = 0;
            c.mainCompleted = true;   // no workers: drain the whole queue
            c.secondTestProcess();
        }
    }
    c.mainCompleted = true;
    c.secondTestProcess();
    c.freeUnusedTreeNodes(std::move(c.checkTree));
    c.freeUnusedTreeNodes(std::move(c.checkTreeForImages));
    QMutexLocker lock(&c.progressLock);
    if (c.cStyleArray)
        countResults(*c.cStyleArray, f);
}

template <typename C>
constexpr bool hasOwnWalk()
{
    return requires(C& c) { c.searchForRef(FileRef(), std::shared_ptr<const ExcludedInfo>(), qint16(-1)); };
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <folder> [name|size|content|namesize] [plain|builtin]\n", argv[0]);
        return 2;
    }
    const QString root = QDir::cleanPath(QFileInfo(QString::fromLocal8Bit(argv[1])).absoluteFilePath());
    const QString set = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral("size");
    const bool ownWalk = hasOwnWalk<QBZTSearchController>();
    const QString mode = argc > 3 ? QString::fromLocal8Bit(argv[3])
                                  : (ownWalk ? QStringLiteral("builtin") : QStringLiteral("plain"));
    QVariantMap dict = criteriaFor(set);
    if (dict.isEmpty() || !QFileInfo(root).isDir() || (mode != "plain" && mode != "builtin")) {
        std::fprintf(stderr, "bad arguments\n");
        return 2;
    }
    LocationEntry location;
    location.path = root;
    location.name = QFileInfo(root).fileName();
    dict[searchkeys::kListToScan] = QVariantList{location.toMap()};

    QObject window;
    auto c = QBZTSearchController::initWithObject(&window, nullptr);
    Figures f;
    if (mode == QLatin1String("plain"))
        c->setSearchRunner([&](QBZTSearchController& ctl) { plainSearch(ctl, root, f); });

    QEventLoop loop;
    bool heard = false;
    NotificationCenter::distributed().addObserver(
        &window, searchkeys::kSearchDidTerminate, c->windowIdString(), [&](const Notification& n) {
            heard = true;
            if (mode == QLatin1String("builtin")) {
                const SearchResultList list = n.userInfo.value(searchkeys::kResult).value<SearchResultList>();
                if (list)
                    countResults(*list, f);
                f.walked = c->checkedFilesCount;
            }
            loop.quit();
        });

    QElapsedTimer timer;
    timer.start();
    if (!c->prepareToSearchWithDict(dict))
        return 1;
    if (!heard)
        loop.exec();
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    c->waitForSearchThread();

    struct rusage ru {};
    getrusage(RUSAGE_SELF, &ru);
    std::printf("criteria %s, walk %s\n", qPrintable(set), qPrintable(mode));
    std::printf("files walked    %llu\n", (unsigned long long)f.walked);
    std::printf("groups          %llu\n", (unsigned long long)f.groups);
    std::printf("files in groups %llu\n", (unsigned long long)f.inGroups);
    std::printf("wall time       %.3f s\n", seconds);
    std::printf("peak memory     %.1f MiB\n", double(ru.ru_maxrss) / 1024.0);
    return 0;
}
