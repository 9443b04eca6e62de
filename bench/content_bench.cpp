// Speed of the same-content comparison, against jdupes.
//
//   bench_content_bench generate DIR [--gb G] [--files N] [--groups K] [--seed S]
//       Writes a tree of about N files and G gigabytes (defaults 20000 files,
//       1 GB; use --gb 5 for the full run) with K duplicate groups (default
//       2500) and traps: same size and same first block, same size and same
//       last block, same size and nothing in common, empty files, hard links,
//       symbolic links to files and to folders.
//   bench_content_bench run DIR [--repeat R] [--no-jdupes]
//       With the page cache warmed, times (best of R, default 3):
//        - ours: a walk of DIR (readdir + lstat, regular files only, one entry
//          per inode, symbolic links not followed) and the insertion of every
//          file into the search controller's comparison tree (addNode) under
//          the criteria "same data size" + "compare data content" (the size
//          and content step is the only one of the chain these criteria turn
//          on); equal files join a group; all of it on this one thread, so
//          this is the comparison's own speed, without the walk's threads;
//        - `jdupes -r -q -0 DIR` (paths ended by NUL, groups by an empty record);
//        - the whole search as a person runs it, in turn with jdupes:
//          `bench_search_bench DIR content --groups FILE` (beside this
//          program), a process timed from start to end like jdupes, with the
//          walk's threads and their reading ahead;
//       then checks that all found the same groups of non-empty regular
//       files (each path taken as its inode, so hard links count once).
//
//   bench_content_bench orders DIR [--files N]
//       Comparisons per item by order of arrival: N files (default 20000)
//       inserted in increasing size order, in decreasing size order, and all
//       of one size with distinct contents, every tenth with a copy; checks
//       the groups and that the comparisons per item stay within 2 log2 n.
//       DIR is made and removed.
//
// Run it by hand: it is not a test.
#include <QStringList>
#include <QTemporaryFile>
#include <QFileInfo>
#include <QVariantMap>

#include "engine/CriteriaKeys.h"
#include "engine/QBZTSearchController.h"
#include "engine/SearchKeys.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QStringList>

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

using namespace ferrow;
namespace ck = ferrow::criteria;

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point t)
{
    return std::chrono::duration<double>(Clock::now() - t).count();
}

// Processor time (user and system) of the whole program so far.
double cpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

long maxRssKiB()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

const char* optionValue(int argc, char** argv, const char* name, const char* fallback)
{
    for (int i = 0; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], name) == 0)
            return argv[i + 1];
    return fallback;
}

bool hasFlag(int argc, char** argv, const char* name)
{
    for (int i = 0; i < argc; ++i)
        if (std::strcmp(argv[i], name) == 0)
            return true;
    return false;
}

// ---- The generator ------------------------------------------------------------

struct XorShift {
    uint64_t s;
    explicit XorShift(uint64_t seed) : s(seed * 0x9E3779B97F4A7C15ull + 1) {}
    uint64_t next()
    {
        s ^= s << 13;
        s ^= s >> 7;
        s ^= s << 17;
        return s;
    }
};

void fillStream(uint64_t seed, std::vector<char>& buf, uint64_t size)
{
    buf.resize(size);
    XorShift g(seed);
    uint64_t i = 0;
    for (; i + 8 <= size; i += 8) {
        const uint64_t v = g.next();
        std::memcpy(buf.data() + i, &v, 8);
    }
    for (; i < size; ++i)
        buf[i] = char(g.next());
}

bool writeFile(const std::string& path, const std::vector<char>& bytes)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        std::perror(path.c_str());
        return false;
    }
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, std::min<size_t>(bytes.size() - done, 1 << 20));
        if (n <= 0) {
            std::perror(path.c_str());
            ::close(fd);
            return false;
        }
        done += size_t(n);
    }
    ::close(fd);
    return true;
}

int generate(const std::string& root, double gb, int files, int groups, uint64_t seed)
{
    std::mt19937_64 rng(seed);
    const int topDirs = 20, subDirs = 20;
    ::mkdir(root.c_str(), 0755);
    for (int a = 0; a < topDirs; ++a) {
        const std::string d = root + "/d" + std::to_string(a);
        ::mkdir(d.c_str(), 0755);
        for (int b = 0; b < subDirs; ++b)
            ::mkdir((d + "/e" + std::to_string(b)).c_str(), 0755);
    }
    int serial = 0;
    auto newPath = [&]() {
        const int a = int(rng() % topDirs), b = int(rng() % subDirs);
        char name[64];
        std::snprintf(name, sizeof name, "/d%d/e%d/f%06d.bin", a, b, serial++);
        return root + name;
    };

    // Planned files: a content seed, a size and a change (none, last block,
    // first block).
    struct Planned {
        uint64_t seed;
        uint64_t size;
        int change; // 0 none, 1 last block differs, 2 first block differs
    };
    std::vector<Planned> plan;
    std::lognormal_distribution<double> sizeDist(std::log(60000.0), 1.6);
    auto drawSize = [&] { return uint64_t(std::clamp(sizeDist(rng), 1.0, 64.0 * 1024 * 1024)); };

    const int firstBlockTraps = 300, lastBlockTraps = 300, sameSizePairs = 500, empties = 100;
    const int hardLinks = 200, symLinks = 200;
    std::uniform_int_distribution<int> copies(2, 4);
    for (int g = 0; g < groups; ++g) {
        const uint64_t s = rng(), size = drawSize();
        const int n = copies(rng);
        for (int k = 0; k < n; ++k)
            plan.push_back({s, size, 0});
    }
    for (int t = 0; t < firstBlockTraps + lastBlockTraps; ++t) {
        const uint64_t s = rng(), size = std::max<uint64_t>(drawSize(), 12288);
        plan.push_back({s, size, 0});
        plan.push_back({s, size, t < firstBlockTraps ? 1 : 2});
    }
    for (int t = 0; t < sameSizePairs; ++t) {
        const uint64_t size = drawSize();
        plan.push_back({rng(), size, 0});
        plan.push_back({rng(), size, 0});
    }
    for (int t = 0; t < empties; ++t)
        plan.push_back({rng(), 0, 0});
    while (int(plan.size()) + hardLinks + symLinks < files)
        plan.push_back({rng(), drawSize(), 0});

    // Scale the sizes to the total asked for (empty files stay empty).
    long double total = 0;
    for (const Planned& p : plan)
        total += p.size;
    const long double scale = gb * 1e9L / total;
    for (Planned& p : plan)
        if (p.size)
            p.size = std::max<uint64_t>(uint64_t(p.size * scale), 1);
    std::shuffle(plan.begin(), plan.end(), rng);

    std::vector<std::string> written;
    std::vector<char> buf;
    uint64_t bytes = 0;
    for (const Planned& p : plan) {
        fillStream(p.seed, buf, p.size);
        if (p.change == 1 && p.size)
            buf[p.size - 1 - (p.seed % std::min<uint64_t>(p.size, 4096))] ^= 0x55;
        if (p.change == 2 && p.size)
            buf[p.seed % std::min<uint64_t>(p.size, 4096)] ^= 0x55;
        const std::string path = newPath();
        if (!writeFile(path, buf))
            return 1;
        written.push_back(path);
        bytes += p.size;
    }
    for (int t = 0; t < hardLinks; ++t) {
        const std::string target = written[rng() % written.size()];
        if (::link(target.c_str(), newPath().c_str()) != 0)
            std::perror("link");
    }
    for (int t = 0; t < symLinks; ++t) {
        const std::string target = t % 4 == 0 ? root + "/d" + std::to_string(rng() % topDirs)
                                              : written[rng() % written.size()];
        if (::symlink(target.c_str(), newPath().c_str()) != 0)
            std::perror("symlink");
    }
    std::printf("generated %zu files (+%d hard links, %d symbolic links), %.3f GB, %d duplicate groups\n",
                written.size(), hardLinks, symLinks, double(bytes) / 1e9, groups);
    return 0;
}

// ---- The walk ---------------------------------------------------------------------

struct Walked {
    std::string path;
    dev_t dev;
    ino_t ino;
    uint64_t size;
};

void walk(const std::string& dir, std::vector<Walked>& out, std::set<std::pair<dev_t, ino_t>>& seen)
{
    DIR* d = ::opendir(dir.c_str());
    if (!d)
        return;
    std::vector<std::string> names;
    while (dirent* e = ::readdir(d)) {
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0)
            continue;
        names.emplace_back(e->d_name);
    }
    const int dfd = ::dirfd(d);
    std::sort(names.begin(), names.end());
    std::vector<std::string> subdirs;
    for (const std::string& n : names) {
        struct stat st;
        if (::fstatat(dfd, n.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        if (S_ISDIR(st.st_mode))
            subdirs.push_back(dir + "/" + n);
        else if (S_ISREG(st.st_mode) && seen.insert({st.st_dev, st.st_ino}).second)
            out.push_back({dir + "/" + n, st.st_dev, st.st_ino, uint64_t(st.st_size)});
    }
    ::closedir(d);
    for (const std::string& s : subdirs)
        walk(s, out, seen);
}

using Group = std::vector<std::pair<dev_t, ino_t>>;

struct OurRun {
    double walkSeconds = 0, compareSeconds = 0;
    // Processor time of the walk and the comparison (steadier than the wall
    // time on a loaded machine).
    double cpuSeconds = 0;
    size_t files = 0;
    std::set<Group> groups;
    quint64 bytesRead = 0;
    quint64 comparisons = 0;
};

OurRun runOurs(QBZTSearchController& c, const std::string& root)
{
    OurRun run;
    const double cpu0 = cpuSeconds();
    const auto t0 = Clock::now();
    std::vector<Walked> files;
    std::set<std::pair<dev_t, ino_t>> seen;
    walk(root, files, seen);
    run.walkSeconds = secondsSince(t0);
    run.files = files.size();

    const quint64 readBefore = c.contentChecker().bytesRead();
    const auto t1 = Clock::now();
    for (const Walked& w : files) {
        auto node = QBZTSearchController::newTreeToCheck();
        node->item.ref = FileRef{QString::fromStdString(w.path), quint64(w.dev), quint64(w.ino)};
        node->item.dataSize = w.size;
        c.addNode(std::move(node), c.checkTree);
    }
    c.freeComparisonTrees();
    run.compareSeconds = secondsSince(t1);
    run.cpuSeconds = cpuSeconds() - cpu0;
    run.bytesRead = c.contentChecker().bytesRead() - readBefore;
    run.comparisons = c.treeComparisonCount();

    std::map<quint32, Group> byNumber;
    if (c.cStyleArray) {
        for (const auto& n : *c.cStyleArray)
            if (n && n->inGroup && n->item.dataSize > 0)
                byNumber[n->groupNumber].push_back({dev_t(n->item.ref.device), ino_t(n->item.ref.inode)});
        c.cStyleArray->clear();
    }
    for (auto& [n, g] : byNumber) {
        std::sort(g.begin(), g.end());
        run.groups.insert(g);
    }
    return run;
}

struct JdupesRun {
    double seconds = -1;
    std::set<Group> groups;
};

// Groups from paths each ended by a NUL, an empty record after each group
// (jdupes -0, bench_search_bench --groups), as inodes of non-empty files:
// names holding a newline come through whole.
std::set<Group> groupsOfNulList(const QByteArray& out)
{
    std::set<Group> groups;
    Group g;
    auto flush = [&] {
        std::sort(g.begin(), g.end());
        g.erase(std::unique(g.begin(), g.end()), g.end());
        if (g.size() > 1)
            groups.insert(g);
        g.clear();
    };
    for (const QByteArray& path : out.split('\0')) {
        if (path.isEmpty()) {
            flush();
            continue;
        }
        struct stat st;
        if (::stat(path.constData(), &st) == 0 && st.st_size > 0)
            g.push_back({st.st_dev, st.st_ino});
    }
    flush();
    return groups;
}

// Runs a program to its end, timed; answers its standard output (null when
// it could not be started).
QByteArray runTimed(const QString& program, const QStringList& args, double& seconds)
{
    QProcess p;
    const auto t0 = Clock::now();
    p.start(program, args);
    if (!p.waitForStarted(10000))
        return {};
    QByteArray out("");
    while (p.state() != QProcess::NotRunning) {
        p.waitForReadyRead(1000);
        out += p.readAllStandardOutput();
    }
    out += p.readAllStandardOutput();
    seconds = secondsSince(t0);
    return out;
}

JdupesRun runJdupes(const std::string& root)
{
    JdupesRun run;
    double seconds = 0;
    const QByteArray out = runTimed(QStringLiteral("jdupes"),
                                    {QStringLiteral("-r"), QStringLiteral("-q"), QStringLiteral("-0"), QString::fromStdString(root)},
                                    seconds);
    if (out.isNull())
        return run;
    run.seconds = seconds;
    run.groups = groupsOfNulList(out);
    return run;
}

// The whole program's search, as a person runs it (its own walk on its
// threads, the comparison, the result): bench_search_bench beside this
// program, timed from its start to its end like jdupes.
JdupesRun runWholeSearch(const std::string& root)
{
    JdupesRun run;
    const QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/bench_search_bench");
    QTemporaryFile groups;
    if (!QFileInfo::exists(program) || !groups.open())
        return run;
    double seconds = 0;
    const QByteArray out =
        runTimed(program, {QString::fromStdString(root), QStringLiteral("content"), QStringLiteral("--groups"), groups.fileName()},
                 seconds);
    if (out.isNull())
        return run;
    run.seconds = seconds;
    run.groups = groupsOfNulList(groups.readAll());
    return run;
}

void warm(const std::string& root)
{
    std::vector<Walked> files;
    std::set<std::pair<dev_t, ino_t>> seen;
    walk(root, files, seen);
    std::vector<char> buf(1 << 20);
    for (const Walked& w : files) {
        const int fd = ::open(w.path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            continue;
        while (::read(fd, buf.data(), buf.size()) > 0) {
        }
        ::close(fd);
    }
}

int runBench(const std::string& root, int repeat, bool withJdupes)
{
    QVariantMap dict;
    dict[ck::kIsSize] = true;
    dict[ck::kSizeStruct] = QVariantMap{{ck::kIsSame, true}, {ck::kIsSameData, true}};
    dict[ck::kIsContent] = true;
    dict[ck::kContentStruct] = QVariantMap{{ck::kIsData, true}};
    dict[searchkeys::kListToScan] = QVariantList{};

    std::printf("warming the page cache...\n");
    warm(root);

    OurRun best;
    double bestOurs = 1e30;
    std::vector<double> oursTimes, jdupesTimes;
    const long rssStart = maxRssKiB();
    for (int i = 0; i < repeat; ++i) {
        QObject window;
        auto c = QBZTSearchController::initWithObject(&window, nullptr);
        c->setSearchRunner([](QBZTSearchController&) {});
        c->prepareToSearchWithDict(dict);
        c->waitForSearchThread();
        c->contentChecker();
        OurRun run = runOurs(*c, root);
        const double total = run.walkSeconds + run.compareSeconds;
        oursTimes.push_back(total);
        std::printf("ours  #%d: %.3f s (walk %.3f s, comparison %.3f s, processor %.3f s), %zu files, %zu groups, "
                    "%.3f GB read, %.2f comparisons per file\n",
                    i + 1, total, run.walkSeconds, run.compareSeconds, run.cpuSeconds, run.files, run.groups.size(),
                    double(run.bytesRead) / 1e9, run.files ? double(run.comparisons) / double(run.files) : 0.0);
        if (total < bestOurs) {
            bestOurs = total;
            best = std::move(run);
        }
    }
    // Memory: the growth of the peak resident size over the size before the
    // first search (walk records, tree nodes, block-sum caches, buffers).
    const long peak = maxRssKiB();
    std::printf("peak RSS %ld KiB, %ld KiB before the first search: %ld KiB for the search = %.0f bytes per file "
                "walked\n",
                peak, rssStart, peak - rssStart, best.files ? (peak - rssStart) * 1024.0 / double(best.files) : 0.0);

    if (!withJdupes)
        return 0;
    // jdupes and the whole program alternate, so that both meet the same
    // load of the machine.
    JdupesRun jbest, wbest;
    std::vector<double> wholeTimes;
    for (int i = 0; i < repeat; ++i) {
        JdupesRun j = runJdupes(root);
        if (j.seconds < 0) {
            std::printf("jdupes could not be started\n");
            return 2;
        }
        std::printf("jdupes #%d: %.3f s, %zu groups\n", i + 1, j.seconds, j.groups.size());
        jdupesTimes.push_back(j.seconds);
        if (jbest.seconds < 0 || j.seconds < jbest.seconds)
            jbest = std::move(j);
        JdupesRun w = runWholeSearch(root);
        if (w.seconds >= 0) {
            std::printf("whole search #%d: %.3f s, %zu groups\n", i + 1, w.seconds, w.groups.size());
            wholeTimes.push_back(w.seconds);
            if (wbest.seconds < 0 || w.seconds < wbest.seconds)
                wbest = std::move(w);
        }
    }
    std::printf("best: ours %.3f s, jdupes %.3f s, ratio ours/jdupes %.3f\n", bestOurs, jbest.seconds,
                bestOurs / jbest.seconds);
    auto spread = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        const double median = v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
        return std::array<double, 3>{v.front(), median, v.back()};
    };
    const auto o = spread(oursTimes);
    const auto j = spread(jdupesTimes);
    std::printf("min/median/max: ours %.3f/%.3f/%.3f s, jdupes %.3f/%.3f/%.3f s, ratio of medians %.3f\n", o[0], o[1],
                o[2], j[0], j[1], j[2], o[1] / j[1]);
    bool wholeSame = true;
    if (!wholeTimes.empty()) {
        const auto w = spread(wholeTimes);
        wholeSame = wbest.groups == jbest.groups;
        std::printf("whole search (bench_search_bench, a process like jdupes): min/median/max %.3f/%.3f/%.3f s, "
                    "ratio of medians to jdupes %.3f, %s\n",
                    w[0], w[1], w[2], w[1] / j[1], wholeSame ? "the same groups as jdupes" : "GROUPS DIFFER from jdupes");
    } else {
        std::printf("whole search: bench_search_bench not found beside this program\n");
    }
    size_t onlyOurs = 0, onlyJdupes = 0;
    for (const Group& g : best.groups)
        onlyOurs += jbest.groups.count(g) ? 0 : 1;
    for (const Group& g : jbest.groups)
        onlyJdupes += best.groups.count(g) ? 0 : 1;
    std::printf("groups of non-empty files: ours %zu, jdupes %zu, only ours %zu, only jdupes %zu -> %s\n",
                best.groups.size(), jbest.groups.size(), onlyOurs, onlyJdupes,
                onlyOurs == 0 && onlyJdupes == 0 ? "SAME GROUPS" : "GROUPS DIFFER");
    return onlyOurs == 0 && onlyJdupes == 0 && wholeSame ? 0 : 1;
}

// ---- Comparisons per item by order of arrival -------------------------------

// Writes N files into DIR/<order>/ and inserts them with the controller's
// addNode in a chosen order: sizes increasing, sizes decreasing, or one size
// with distinct contents. Every tenth file has a copy that arrives right
// after it. Checks the groups against the copies made and prints the
// comparisons per item against 2 log2 n. Answers whether all three passed.
int runOrders(const std::string& dir, int files)
{
    QVariantMap dict;
    dict[ck::kIsSize] = true;
    dict[ck::kSizeStruct] = QVariantMap{{ck::kIsSame, true}, {ck::kIsSameData, true}};
    dict[ck::kIsContent] = true;
    dict[ck::kContentStruct] = QVariantMap{{ck::kIsData, true}};
    dict[searchkeys::kListToScan] = QVariantList{};
    ::mkdir(dir.c_str(), 0755);
    bool allPassed = true;
    for (const char* order : {"increasing", "decreasing", "equal-size"}) {
        const std::string sub = dir + "/" + order;
        ::mkdir(sub.c_str(), 0755);
        // The paths in order of arrival, and the expected groups.
        std::vector<std::string> arrival;
        std::set<std::set<std::string>> expected;
        std::vector<char> bytes;
        for (int i = 0; i < files; ++i) {
            const uint64_t size = std::string(order) == "increasing" ? uint64_t(i + 1)
                : std::string(order) == "decreasing"                 ? uint64_t(files - i)
                                                                     : 4096;
            fillStream(uint64_t(i) + 1, bytes, size);
            const std::string path = sub + "/f" + std::to_string(i);
            if (!writeFile(path, bytes))
                return 2;
            arrival.push_back(path);
            if (i % 10 == 0) {
                const std::string copy = path + ".copy";
                if (!writeFile(copy, bytes))
                    return 2;
                arrival.push_back(copy);
                expected.insert({path, copy});
            }
        }
        QObject window;
        auto c = QBZTSearchController::initWithObject(&window, nullptr);
        c->setSearchRunner([](QBZTSearchController&) {});
        c->prepareToSearchWithDict(dict);
        c->waitForSearchThread();
        for (const std::string& path : arrival) {
            struct stat st;
            if (::lstat(path.c_str(), &st) != 0)
                return 2;
            auto node = QBZTSearchController::newTreeToCheck();
            node->item.ref = FileRef{QString::fromStdString(path), quint64(st.st_dev), quint64(st.st_ino)};
            node->item.dataSize = quint64(st.st_size);
            c->addNode(std::move(node), c->checkTree);
        }
        c->freeComparisonTrees();
        std::map<quint32, std::set<std::string>> byNumber;
        if (c->cStyleArray)
            for (const auto& n : *c->cStyleArray)
                if (n && n->inGroup)
                    byNumber[n->groupNumber].insert(QFile::encodeName(n->item.ref.path()).toStdString());
        std::set<std::set<std::string>> found;
        for (auto& [number, g] : byNumber)
            found.insert(g);
        const double n = double(arrival.size());
        const double perItem = double(c->treeComparisonCount()) / n;
        const bool passed = found == expected && perItem <= 2 * std::log2(n);
        allPassed &= passed;
        std::printf("%-10s %zu items: %zu groups (expected %zu, %s), %.2f comparisons per item (2 log2 n = %.2f) -> %s\n",
                    order, arrival.size(), found.size(), expected.size(), found == expected ? "same" : "DIFFERENT",
                    perItem, 2 * std::log2(n), passed ? "PASS" : "FAIL");
        for (const std::string& path : arrival)
            ::unlink(path.c_str());
        ::rmdir(sub.c_str());
    }
    ::rmdir(dir.c_str());
    return allPassed ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr,
                     "usage: %s generate DIR [--gb G] [--files N] [--groups K] [--seed S]\n"
                     "       %s run DIR [--repeat R] [--no-jdupes]\n"
                     "       %s orders DIR [--files N]\n",
                     argv[0], argv[0], argv[0]);
        return 2;
    }
    const std::string mode = argv[1];
    const std::string dir = argv[2];
    if (mode == "generate")
        return generate(dir, std::atof(optionValue(argc, argv, "--gb", "1")),
                        std::atoi(optionValue(argc, argv, "--files", "20000")),
                        std::atoi(optionValue(argc, argv, "--groups", "2500")),
                        std::strtoull(optionValue(argc, argv, "--seed", "1"), nullptr, 10));
    if (mode == "run")
        return runBench(dir, std::max(1, std::atoi(optionValue(argc, argv, "--repeat", "3"))),
                        !hasFlag(argc, argv, "--no-jdupes"));
    if (mode == "orders")
        return runOrders(dir, std::max(10, std::atoi(optionValue(argc, argv, "--files", "20000"))));
    std::fprintf(stderr, "unknown mode %s\n", mode.c_str());
    return 2;
}
