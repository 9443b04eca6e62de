// Times one duplicate search over a folder.
//
//   bench_search_bench <folder> [name|size|content|namesize] [plain|builtin]
//                      [--criteria FILE] [--groups FILE] [--pixels]
//
// Criteria sets: same name; same size; same content (same size, data forks
// compared); same name and same size. --criteria runs the search that a
// criteria dictionary in a property-list file describes instead (the keys
// as a saved criteria set holds them; "listToScan" is replaced by the
// folder). Prints files walked, groups, files in groups, the comparisons
// the comparison trees made per item inserted, wall time and peak memory
// (getrusage).
//
// --groups FILE writes every group found as its members' paths (the bytes
// the file system holds, whatever the encoding), each ended by a NUL byte, with an empty record (one more NUL) after each group: the
// form of `jdupes -0`, so that bench/compare_groups.py can compare the two.
// Groups are written sorted (members by path, groups by their first path).
//
// --pixels answers the search's question "How should pictures be compared?"
// with its slow choice, so that pictures are compared by their decoded pixels
// (one picture written as TIFF in two byte orders, uncompressed, PackBits or
// Deflate, is one group); without it the fast choice compares their bytes.
// The question comes only for a search of pictures alone, such as
// --criteria of an extension list of pictures and the same content.
//
// "builtin" runs the controller's own search (its walk and end phases) and
// reads the result from "searchDidTerminate"; "plain" (the default when the
// controller has no walk of its own) walks the folder here, in name order,
// and hands each file to the first-pass filter and the second pass, as the
// walk does.
#include "engine/QBZTSearchController.h"
#include "foundation/QBZTErrorDelegate.h"
#include "platform/StringTable.h"
#include "platform/PathBytes.h"
#include "engine/SearchKeys.h"
#include "engine/LocationEntry.h"
#include "platform/NotificationCenter.h"
#include "platform/Plist.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QTimer>

#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <vector>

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
    bool withMembers = false;
    // Every group as its members' paths, sorted.
    std::vector<std::vector<QByteArray>> members;
};

// Counts the groups of the result list; with withMembers also keeps every
// group's paths (for --groups: the bench's own copy, left out otherwise so
// that the peak memory reported is the search's).
void countResults(const ArrayCStyle& list, Figures& f, bool withMembers)
{
    std::map<quint32, std::vector<QByteArray>> groups;
    // (The numbers are marked in a table: a set of them cost as much as a
    // tenth of a size-only search of a big tree.)
    std::vector<bool> numbers;
    std::size_t numbered = 0;
    for (const auto& node : list) {
        if (node && node->groupNumber != 0) {
            if (withMembers) {
                groups[node->groupNumber].push_back(encodePath(node->item.ref.path()));
            } else {
                if (node->groupNumber >= numbers.size())
                    numbers.resize(std::max<std::size_t>(node->groupNumber + 1, numbers.size() * 2), false);
                if (!numbers[node->groupNumber]) {
                    numbers[node->groupNumber] = true;
                    ++numbered;
                }
            }
            ++f.inGroups;
        }
    }
    f.groups = withMembers ? groups.size() : numbered;
    for (auto& [number, paths] : groups) {
        std::sort(paths.begin(), paths.end());
        f.members.push_back(std::move(paths));
    }
    std::sort(f.members.begin(), f.members.end());
}

bool writeGroups(const QString& file, const Figures& f)
{
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const char nul = 0;
    for (const auto& group : f.members) {
        for (const QByteArray& path : group) {
            out.write(path);
            out.write(&nul, 1);
        }
        out.write(&nul, 1);
    }
    return out.error() == QFileDevice::NoError;
}

// The value of --name, or null; the option and its value are taken out of args.
QString takeOption(QStringList& args, const QString& name)
{
    const qsizetype i = args.indexOf(name);
    if (i < 0 || i + 1 >= args.size())
        return {};
    const QString value = args.at(i + 1);
    args.remove(i, 2);
    return value;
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
        item.setOriginalName(it.fileName());
        item.ref.setPath(path);
        item.ref.device = quint64(st.st_dev);
        item.ref.inode = quint64(st.st_ino);
        item.dataSize = quint64(st.st_size);
        item.permissions.userID = st.st_uid;
        item.permissions.groupID = st.st_gid;
        item.permissions.mode = quint16(st.st_mode & 07777);
        item.modDate = qint64(st.st_mtime) + 2082844800LL;
        item.createDate = item.modDate;
        if (!c.checkForNoSameUniqueCriteria(&item) || !c.nameForSearch(item.originalName(), &item)) {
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
    c.freeComparisonTrees();
    c.freeUnusedTreeNodes(std::move(c.checkTreeForImages));
    QMutexLocker lock(&c.progressLock);
    if (c.cStyleArray)
        countResults(*c.cStyleArray, f, f.withMembers);
}

template <typename C>
constexpr bool hasOwnWalk()
{
    return requires(C& c) { c.searchForRef(FileRef(), std::shared_ptr<const ExcludedInfo>(), qint16(-1)); };
}

// Answers the question of the image comparison with its slow choice (the
// decoded pixels); every other alert gets its default button.
class PixelsAnswer : public QBZTAlertPresenter {
public:
    int present(const QBAlertRequest& r, QBZTErrorDelegate&) override
    {
        if (r.messageText == StringTable::localized(QStringLiteral("AskForImagesContent"), QStringLiteral("Errors")))
            return kAlertAlternateReturn;
        return r.buttons.isEmpty() ? kAlertDefaultReturn : r.buttons.first().returnCode;
    }
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    const QString criteriaFile = takeOption(args, QStringLiteral("--criteria"));
    const QString groupsFile = takeOption(args, QStringLiteral("--groups"));
    PixelsAnswer pixelsAnswer;
    if (args.removeAll(QStringLiteral("--pixels")) > 0)
        QBZTErrorDelegate::sharedControl().setPresenter(&pixelsAnswer);
    if (args.isEmpty() || args.first().startsWith(QLatin1String("--"))) {
        std::fprintf(stderr,
                     "usage: %s <folder> [name|size|content|namesize] [plain|builtin] [--criteria FILE] "
                     "[--groups FILE] [--pixels]\n",
                     argv[0]);
        return 2;
    }
    const QString root = QDir::cleanPath(QFileInfo(args.at(0)).absoluteFilePath());
    const QString set = args.size() > 1 ? args.at(1) : QStringLiteral("size");
    const bool ownWalk = hasOwnWalk<QBZTSearchController>();
    const QString mode = args.size() > 2 ? args.at(2) : (ownWalk ? QStringLiteral("builtin") : QStringLiteral("plain"));
    QVariantMap dict;
    if (!criteriaFile.isEmpty()) {
        bool ok = false;
        QString error;
        dict = plist::readDictionary(criteriaFile, &ok, &error);
        if (!ok) {
            std::fprintf(stderr, "%s: %s\n", qPrintable(criteriaFile), qPrintable(error));
            return 2;
        }
    } else {
        dict = criteriaFor(set);
    }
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
    f.withMembers = !groupsFile.isEmpty();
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
                    countResults(*list, f, f.withMembers);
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
    std::printf("criteria %s, walk %s\n", criteriaFile.isEmpty() ? qPrintable(set) : qPrintable(criteriaFile),
                qPrintable(mode));
    std::printf("files walked    %llu\n", (unsigned long long)f.walked);
    std::printf("groups          %llu\n", (unsigned long long)f.groups);
    std::printf("files in groups %llu\n", (unsigned long long)f.inGroups);
    const quint64 compared = c->treeComparisonCount();
    std::printf("comparisons     %llu, %.2f per item (2 log2 n = %.2f)\n", (unsigned long long)compared,
                f.walked ? double(compared) / double(f.walked) : 0.0,
                f.walked > 1 ? 2.0 * std::log2(double(f.walked)) : 0.0);
    std::printf("wall time       %.3f s\n", seconds);
    std::printf("files per s     %.0f\n", seconds > 0 ? double(f.walked) / seconds : 0.0);
    std::printf("peak memory     %.1f MiB (%ld KiB)\n", double(ru.ru_maxrss) / 1024.0, long(ru.ru_maxrss));
    if (!groupsFile.isEmpty() && !writeGroups(groupsFile, f)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(groupsFile));
        return 1;
    }
    return 0;
}
