// Makes a test tree for the search bench: files with known duplicate groups
// and a few kinds of traps, spread over folders of 100 entries.
//
//   bench_make_tree <folder> [files=20000] [seed=1]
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
// folder, in <folder>.expected.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QString>
#include <QTextStream>

#include <cstdio>
#include <cstdlib>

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
        for (qint64 i = 0; i < size; ++i)
            b[i] = char(rng_.bounded(256));
        return b;
    }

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
        std::fprintf(stderr, "usage: %s <folder> [files=20000] [seed=1]\n", argv[0]);
        return 2;
    }
    const QString root = QDir::cleanPath(QString::fromLocal8Bit(argv[1]));
    const int total = argc > 2 ? std::atoi(argv[2]) : 20000;
    const quint32 seed = argc > 3 ? quint32(std::atoi(argv[3])) : 1u;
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
    int slot = 0;
    bool ok = true;

    int groups = 0, inGroups = 0;
    for (int k = 0; inGroups < groupFiles; ++k) {
        const int members = 2 + k % 4;
        const QByteArray bytes = t.randomBytes(nextSize++);
        const QString name = QStringLiteral("dup%1.bin").arg(k);
        for (int m = 0; m < members; ++m)
            ok &= t.write(t.folderFor(slot++) + QLatin1Char('/') + name, bytes);
        ++groups;
        inGroups += members;
    }
    for (int k = 0; k < trapPairs; ++k) {
        // Same name and size, different content.
        QByteArray a = t.randomBytes(nextSize++);
        QByteArray b = a;
        b[b.size() - 1] = char(~a[a.size() - 1]);
        const QString sizeTrap = QStringLiteral("ts%1.bin").arg(k);
        ok &= t.write(t.folderFor(slot++) + QLatin1Char('/') + sizeTrap, a);
        ok &= t.write(t.folderFor(slot++) + QLatin1Char('/') + sizeTrap, b);
        // Same name, different sizes.
        const QString nameTrap = QStringLiteral("tn%1.txt").arg(k);
        ok &= t.write(t.folderFor(slot++) + QLatin1Char('/') + nameTrap, t.randomBytes(nextSize++));
        ok &= t.write(t.folderFor(slot++) + QLatin1Char('/') + nameTrap, t.randomBytes(nextSize++));
        // Names that differ in case only, same content.
        const QByteArray c = t.randomBytes(nextSize++);
        ok &= t.write(t.folderFor(slot++) + QStringLiteral("/Case%1.TXT").arg(k), c);
        ok &= t.write(t.folderFor(slot++) + QStringLiteral("/case%1.txt").arg(k), c);
    }
    int unique = 0;
    while (t.written < total) {
        ok &= t.write(t.folderFor(slot++) + QStringLiteral("/u%1.dat").arg(unique), t.randomBytes(nextSize++));
        ++unique;
    }
    if (!ok) {
        std::fprintf(stderr, "writing the tree failed\n");
        return 1;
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
