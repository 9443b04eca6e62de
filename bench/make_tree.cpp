// Makes a test tree for the search bench: files with known duplicate groups
// and a few kinds of traps, spread over folders of 100 entries.
//
//   bench_make_tree <folder> [files=20000] [seed=1] [small]
//
// The folder must not exist. What the tree holds:
//   - unique files: a size and a name of their own;
//   - identical groups of 2 to 5 files (same name, size and content) in
//     different folders;
//   - same-size traps: two files with the same name and size whose contents
//     differ in their last byte;
//   - same-name traps: two files with the same name and different sizes;
//   - case traps: two identical files whose names differ only in case.
// Every group has a size no other group has. The expected figures of each
// criteria set of bench_search_bench are printed and written beside the
// folder, in <folder>.expected; the expected groups of the same-content
// search are written in <folder>.groups in the form of
// `bench_search_bench --groups` (paths ended by NUL, an empty record after
// each group).
//
// "small" makes a tree for walk benchmarks instead: the files are small, of
// random sizes from 64 bytes to 2 KiB (so a million of them stay under a few GB on
// disk), with the same shares of groups and traps; sizes are no longer
// unique to a group, so only the content groups are expected (in .groups).
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QString>
#include <QTextStream>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

class TreeMaker {
public:
    TreeMaker(const QString& root, int folders, quint32 seed)
        : root_(root)
        , folders_(folders < 6 ? 6 : folders)
        , rng_(seed)
    {
    }

    // Consecutive slots fall in different folders, so the members of a group
    // (and the two files of a trap) never share one.
    QString folderFor(int slot)
    {
        const QString dir = root_ + QStringLiteral("/d%1").arg(slot % folders_, 4, 10, QLatin1Char('0'));
        if (!QDir().exists(dir))
            QDir().mkpath(dir);
        return dir;
    }

    QByteArray randomBytes(qint64 size)
    {
        QByteArray b(size, Qt::Uninitialized);
        qint64 i = 0;
        for (; i + 4 <= size; i += 4) {
            const quint32 v = rng_.generate();
            std::memcpy(b.data() + i, &v, 4);
        }
        for (; i < size; ++i)
            b[i] = char(rng_.bounded(256));
        return b;
    }

    qint64 randomSize(qint64 below) { return qint64(rng_.bounded(quint32(below))); }

    bool write(const QString& path, const QByteArray& bytes)
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return false;
        const bool ok = f.write(bytes) == bytes.size();
        ++written;
        return ok;
    }

    int written = 0;

private:
    QString root_;
    int folders_;
    QRandomGenerator rng_;
};

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <folder> [files=20000] [seed=1] [small]\n", argv[0]);
        return 2;
    }
    const QString root = QDir::cleanPath(QString::fromLocal8Bit(argv[1]));
    const int total = argc > 2 ? std::atoi(argv[2]) : 20000;
    const quint32 seed = argc > 3 ? quint32(std::atoi(argv[3])) : 1u;
    const bool small = argc > 4 && std::strcmp(argv[4], "small") == 0;
    if (QDir(root).exists()) {
        std::fprintf(stderr, "%s exists already\n", qPrintable(root));
        return 2;
    }
    if (!QDir().mkpath(root)) {
        std::fprintf(stderr, "cannot make %s\n", qPrintable(root));
        return 1;
    }

    TreeMaker t(root, total / 100, seed);
    // Shares of the files: 15% identical groups, 5% each trap, the rest unique.
    const int groupFiles = total * 15 / 100;
    const int trapPairs = total * 5 / 100 / 2;
    qint64 nextSize = 64;   // every group and unique file takes the next size
    // The size of the next group or file: the next unique size, or in a
    // small tree a random one.
    auto sizeOf = [&] { return small ? 64 + t.randomSize(1984) : nextSize++; };
    int slot = 0;
    bool ok = true;
    // The expected groups of the same-content search.
    std::vector<std::vector<QString>> contentGroups;

    int groups = 0, inGroups = 0;
    for (int k = 0; inGroups < groupFiles; ++k) {
        const int members = 2 + k % 4;
        const QByteArray bytes = t.randomBytes(sizeOf());
        const QString name = QStringLiteral("dup%1.bin").arg(k);
        contentGroups.emplace_back();
        for (int m = 0; m < members; ++m) {
            const QString path = t.folderFor(slot++) + QLatin1Char('/') + name;
            ok &= t.write(path, bytes);
            contentGroups.back().push_back(path);
        }
        ++groups;
        inGroups += members;
    }
    for (int k = 0; k < trapPairs; ++k) {
        // Same name and size, different content.
        QByteArray a = t.randomBytes(std::max<qint64>(sizeOf(), 1));
        QByteArray b = a;
        b[b.size() - 1] = char(~a[a.size() - 1]);
        const QString sizeTrap = QStringLiteral("ts%1.bin").arg(k);
        ok &= t.write(t.folderFor(slot++) + QLatin1Char('/') + sizeTrap, a);
        ok &= t.write(t.folderFor(slot++) + QLatin1Char('/') + sizeTrap, b);
        // Same name, different sizes.
        const QString nameTrap = QStringLiteral("tn%1.txt").arg(k);
        ok &= t.write(t.folderFor(slot++) + QLatin1Char('/') + nameTrap, t.randomBytes(sizeOf()));
        ok &= t.write(t.folderFor(slot++) + QLatin1Char('/') + nameTrap, t.randomBytes(sizeOf()));
        // Names that differ in case only, same content.
        const QByteArray c = t.randomBytes(sizeOf());
        const QString upper = t.folderFor(slot++) + QStringLiteral("/Case%1.TXT").arg(k);
        const QString lower = t.folderFor(slot++) + QStringLiteral("/case%1.txt").arg(k);
        ok &= t.write(upper, c);
        ok &= t.write(lower, c);
        contentGroups.push_back({upper, lower});
    }
    int unique = 0;
    while (t.written < total) {
        ok &= t.write(t.folderFor(slot++) + QStringLiteral("/u%1.dat").arg(unique), t.randomBytes(sizeOf()));
        ++unique;
    }
    if (!ok) {
        std::fprintf(stderr, "writing the tree failed\n");
        return 1;
    }

    // The expected content groups, sorted as bench_search_bench writes them.
    // (In a small tree random files can meet by chance: an empty file, or
    // two of a few bytes; compare_groups.py reports such differences.)
    std::vector<std::vector<QByteArray>> sorted;
    for (const auto& g : contentGroups) {
        std::vector<QByteArray> paths;
        for (const QString& p : g)
            paths.push_back(QFile::encodeName(QDir::cleanPath(QDir(p).absolutePath())));
        std::sort(paths.begin(), paths.end());
        sorted.push_back(std::move(paths));
    }
    std::sort(sorted.begin(), sorted.end());
    QFile groupsFile(root + QStringLiteral(".groups"));
    if (groupsFile.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        const char nul = 0;
        for (const auto& g : sorted) {
            for (const QByteArray& p : g) {
                groupsFile.write(p);
                groupsFile.write(&nul, 1);
            }
            groupsFile.write(&nul, 1);
        }
    }
    if (small) {
        std::printf("files %d, content groups %zu\n", t.written, contentGroups.size());
        return 0;
    }

    // Expected figures per criteria set: groups, files in groups.
    QString expected;
    QTextStream out(&expected);
    out << "files " << t.written << "\n";
    out << "name " << groups + 3 * trapPairs << " " << inGroups + 6 * trapPairs << "\n";
    out << "size " << groups + 2 * trapPairs << " " << inGroups + 4 * trapPairs << "\n";
    out << "content " << groups + trapPairs << " " << inGroups + 2 * trapPairs << "\n";
    out << "namesize " << groups + 2 * trapPairs << " " << inGroups + 4 * trapPairs << "\n";
    out.flush();
    std::fputs(qPrintable(expected), stdout);
    QFile manifest(root + QStringLiteral(".expected"));
    if (manifest.open(QIODevice::WriteOnly | QIODevice::Truncate))
        manifest.write(expected.toUtf8());
    return 0;
}
