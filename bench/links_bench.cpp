// Checks a same-content search over a tree full of symbolic links and named
// pipes against jdupes, run after run.
//
//   bench_links_bench <folder> [files=20000] [runs=10]
//
// The folder must not exist. The tree holds groups of 2 to 4 identical
// regular files and unique files (all non-empty), spread over folders of 100
// entries; beside them, symbolic links whose target texts are as long as the
// files (pointing nowhere, or to a file of the tree) and named to sort before
// or after them, and named pipes. jdupes -r (which leaves links, pipes and
// empty files out) gives the expected groups; each run of the search must
// find exactly those. Prints, per run, the groups found, missing and extra,
// and the wall time.
#include "engine/LocationEntry.h"
#include "engine/QBZTSearchController.h"
#include "engine/SearchKeys.h"
#include "platform/NotificationCenter.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <set>

using namespace ferrow;

namespace {

using Groups = std::set<QStringList>;

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

bool makeTree(const QString& root, int files)
{
    QRandomGenerator rng(7);
    const int folders = std::max(4, files / 100);
    for (int i = 0; i < folders; ++i) {
        if (!QDir().mkpath(root + QStringLiteral("/d%1").arg(i)))
            return false;
    }
    auto folder = [&](int slot) { return root + QStringLiteral("/d%1").arg(slot % folders); };
    int slot = 0, made = 0, group = 0;
    while (made < files) {
        // Half the files in groups of 2 to 4, half unique; sizes of 1 to
        // 4000 bytes, so that links of the same lengths can be made.
        const bool grouped = rng.bounded(2) == 0;
        const int members = grouped ? 2 + int(rng.bounded(3)) : 1;
        const int size = 1 + int(rng.bounded(4000));
        QByteArray bytes(size, '\0');
        for (char& b : bytes)
            b = char(rng.bounded(256));
        const QString name = QStringLiteral("f%1").arg(group++);
        QString first;
        for (int m = 0; m < members; ++m) {
            const QString path = folder(slot++) + QLatin1Char('/') + name + QStringLiteral("-%1").arg(m);
            if (!writeFile(path, bytes))
                return false;
            if (first.isEmpty())
                first = path;
            ++made;
        }
        // A link as long as the files, sorting before them in one folder
        // and after them in another; every tenth points to the first copy.
        for (const QString& linkName : {QStringLiteral("0%1.lnk").arg(name), QStringLiteral("~%1.lnk").arg(name)}) {
            QByteArray target(size, 'x');
            if (group % 10 == 0 && first.size() <= size) {
                target = QFile::encodeName(first);
                target.prepend(QByteArray(size - target.size(), '/'));
            }
            const QString link = folder(slot++) + QLatin1Char('/') + linkName;
            if (::symlink(target.constData(), QFile::encodeName(link).constData()) != 0)
                return false;
        }
        if (group % 50 == 0) {
            const QString pipe = folder(slot++) + QStringLiteral("/0pipe%1").arg(group);
            if (::mkfifo(QFile::encodeName(pipe).constData(), 0644) != 0)
                return false;
        }
    }
    return true;
}

Groups jdupes(const QString& root)
{
    Groups out;
    QProcess p;
    p.setWorkingDirectory(root);
    p.start(QStringLiteral("jdupes"), {QStringLiteral("-r"), QStringLiteral("-q"), QStringLiteral(".")});
    if (!p.waitForFinished(600000))
        return out;
    QStringList current;
    for (const QString& line : QString::fromLocal8Bit(p.readAllStandardOutput()).split(QLatin1Char('\n'))) {
        if (line.isEmpty()) {
            if (!current.isEmpty()) {
                current.sort();
                out.insert(current);
                current.clear();
            }
            continue;
        }
        current << QDir::cleanPath(line);
    }
    if (!current.isEmpty()) {
        current.sort();
        out.insert(current);
    }
    return out;
}

Groups search(const QString& root, double& seconds)
{
    QVariantMap dict{{"isContent", true},
                     {"contentStruct", QVariantMap{{"isData", true}}},
                     {"isSize", true},
                     {"sizeStruct", QVariantMap{{"isSame", true}, {"isSameData", true}}}};
    LocationEntry location;
    location.path = root;
    location.name = QFileInfo(root).fileName();
    dict[searchkeys::kListToScan] = QVariantList{location.toMap()};
    QObject window;
    auto c = QBZTSearchController::initWithObject(&window, nullptr);
    Groups out;
    QEventLoop loop;
    bool heard = false;
    const QDir base(root);
    NotificationCenter::distributed().addObserver(
        &window, searchkeys::kSearchDidTerminate, c->windowIdString(), [&](const Notification& n) {
            heard = true;
            std::map<quint32, QStringList> byGroup;
            if (const SearchResultList list = n.userInfo.value(searchkeys::kResult).value<SearchResultList>()) {
                for (const auto& node : *list) {
                    if (node && node->groupNumber)
                        byGroup[node->groupNumber] << base.relativeFilePath(node->item.ref.path());
                }
            }
            for (auto& [number, g] : byGroup) {
                g.sort();
                out.insert(g);
            }
            loop.quit();
        });
    QElapsedTimer timer;
    timer.start();
    if (!c->prepareToSearchWithDict(dict))
        return out;
    if (!heard)
        loop.exec();
    seconds = double(timer.nsecsElapsed()) / 1e9;
    c->waitForSearchThread();
    return out;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <folder> [files=20000] [runs=10]\n", argv[0]);
        return 2;
    }
    const QString root = QDir::cleanPath(QFileInfo(QString::fromLocal8Bit(argv[1])).absoluteFilePath());
    const int files = argc > 2 ? std::atoi(argv[2]) : 20000;
    const int runs = argc > 3 ? std::atoi(argv[3]) : 10;
    if (QFileInfo::exists(root) || files < 1 || runs < 1) {
        std::fprintf(stderr, "the folder must not exist; files and runs must be positive\n");
        return 2;
    }
    if (QStandardPaths::findExecutable(QStringLiteral("jdupes")).isEmpty()) {
        std::fprintf(stderr, "jdupes is not installed\n");
        return 2;
    }
    if (!makeTree(root, files)) {
        std::fprintf(stderr, "the tree could not be made\n");
        return 1;
    }
    const Groups expected = jdupes(root);
    std::printf("files %d, groups by jdupes %zu\n", files, expected.size());
    int wrong = 0;
    for (int run = 1; run <= runs; ++run) {
        double seconds = 0;
        const Groups found = search(root, seconds);
        std::size_t missing = 0, extra = 0;
        for (const QStringList& g : expected)
            missing += found.count(g) ? 0 : 1;
        for (const QStringList& g : found)
            extra += expected.count(g) ? 0 : 1;
        if (missing || extra)
            ++wrong;
        std::printf("run %2d: groups %zu, missing %zu, extra %zu, %.2f s\n", run, found.size(), missing, extra, seconds);
    }
    std::printf("%d of %d runs differ from jdupes\n", wrong, runs);
    return wrong ? 1 : 0;
}
