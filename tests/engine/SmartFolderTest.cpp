/*
 * Takes saved searches from the text of a query up to the items a search controller gathers from
 * them. The first tests give texts and queries straight to the evaluator. The next write property
 * lists beside a temporary tree and evaluate them, either in one call or through a delegate's
 * callbacks. The gathering tests start a controller on such a file and keep calling
 * `secondTestProcess()` until `queryisWorking` drops; what was gathered is read after that. The
 * last two cover the grouping of results by location and the end of a controller whose gathering
 * thread is still busy in it.
 */
#include "LibraryGatheringSupport.h"
#include "SearchStandIns.h"
#include "TestSupport.h"

#include "engine/QBMDQuery.h"
#include "engine/QBMDQueryEvaluator.h"
#include "engine/QBZTSearchController.h"
#include "engine/SearchKeys.h"
#include "platform/Plist.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <atomic>
#include <memory>
#include <semaphore>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>

using namespace ferrow;
using namespace ferrow::test::libraries;

namespace {

// Gives a file or folder one whole-second time for both access and modification. The assertion
// returns from this helper alone, so after a failure the calling test goes on with the date unset
// and reports that failure too.
void setModified(const QString& path, const QDateTime& when)
{
    struct timespec times[2];
    times[0].tv_sec = times[1].tv_sec = time_t(when.toSecsSinceEpoch());
    times[0].tv_nsec = times[1].tv_nsec = 0;
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0) << path.toStdString();
}

// Writes a saved search into the tree and returns its path: the query and its scopes go under
// `RawQueryDict`, beside a version number. The write is checked with EXPECT because a gtest ASSERT
// cannot be used in a function that returns a value.
QString savedSearch(test::TempTree& tree, const QString& name, const QString& query, const QVariantList& scopes)
{
    const QString path = tree.at(name);
    const QVariantMap file{{QStringLiteral("RawQueryDict"),
                            QVariantMap{{QStringLiteral("RawQuery"), query}, {QStringLiteral("SearchScopes"), scopes}}},
                           {QStringLiteral("Version"), 1}};
    EXPECT_TRUE(plist::writeFile(path, file));
    return path;
}

// Reduces result paths to their last component and keeps their order, so a comparison with a list
// checks the order of the results as well.
QStringList fileNames(const QVariantList& paths)
{
    QStringList names;
    for (const QVariant& p : paths)
        names << QFileInfo(p.toString()).fileName();
    return names;
}

// Without the third flag a pattern has to cover the whole text: "report" fails on "report.txt" and
// matches "report". With it, one word is enough, but a whole one: "report" is found in "Annual
// report.pdf" and not in "Annualreport.pdf".
TEST(QueryText, WildcardsAndModifiers)
{
    const struct {
        const char* text;
        const char* pattern;
        // Rows come in pairs that differ in one flag. "Annual Report.pdf" matches "*report*" with
        // `c` set and fails without it; "Résumé.doc" matches "*resume*" with `c` and `d`, and
        // fails with `c` alone because of the accents.
        bool c, d, w, expected;
    } cases[] = {
        {"Annual Report.pdf", "*report*", true, false, false, true},
        {"Annual Report.pdf", "*report*", false, false, false, false},
        {"report.txt", "report", false, false, false, false},
        {"report", "report", false, false, false, true},
        {"report.txt", "report?txt", false, false, false, true},
        {"report.txt", "report??txt", false, false, false, false},
        {"Résumé.doc", "*resume*", true, true, false, true},
        {"Résumé.doc", "*resume*", true, false, false, false},
        {"Annual report.pdf", "rep*", false, false, true, true},     // a word that starts with rep
        {"Annual report.pdf", "rep*", false, false, false, false},
        {"Annual report.pdf", "report", false, false, true, true},   // a word on its own
        {"Annualreport.pdf", "report", false, false, true, false},
        {"a*b", "a\\*b", false, false, false, true},
        {"axb", "a\\*b", false, false, false, false},
        {"", "*", false, false, false, true},
    };
    // The table holds UTF-8 bytes, and the accented names come out right only if they are decoded
    // as such.
    for (const auto& c : cases)
        EXPECT_EQ(QBMDQueryEvaluator::textMatches(QString::fromUtf8(c.text), QString::fromUtf8(c.pattern), c.c, c.d, c.w),
                  c.expected)
            << c.text << " ~ " << c.pattern;
}

// A refused query has three signs, checked together: `parse()` returns false, the error has a
// text, and the evaluator does not count as valid.
TEST(QueryText, QueriesTheEvaluatorRefuses)
{
    // The rows without a remark are refused for a time function or a unit that is not known, a
    // content type that is not known, an order comparison on a type, an `&&` with nothing after
    // it, text left over after a complete expression, and a range asked of a name.
    const char* bad[] = {
        "",
        "kMDItemTextContent == \"x\"",             // an attribute we do not evaluate
        "kMDItemFSName == \"x\"z",                 // an unknown modifier
        "(kMDItemFSName == \"x\"",                 // a parenthesis left open
        "kMDItemFSName == \"x",                    // a text left open
        "kMDItemFSName \"x\"",                     // no operator
        "kMDItemFSSize > big",                     // not a number
        "kMDItemFSContentChangeDate > $time.fortnight(1)",
        "kMDItemFSContentChangeDate > $time.today(-7q)",
        "kMDItemContentTypeTree == \"com.example.nothing\"",
        "kMDItemContentType < \"public.image\"",
        "kMDItemFSName == \"a\" &&",
        "kMDItemFSName == \"a\" ) garbage",
        "InRange(kMDItemFSName, 1, 2)",
    };
    for (const char* q : bad) {
        // A new evaluator and a new error text for each query, so nothing left by the row before
        // can satisfy the checks.
        QBMDQueryEvaluator e;
        QString error;
        EXPECT_FALSE(e.parse(QString::fromUtf8(q), &error)) << q;
        EXPECT_FALSE(error.isEmpty()) << q;
        EXPECT_FALSE(e.isValid());
    }
}

// Runs every query against three items: a small image, a larger text file and the folder that
// holds both. The three expected values of a row are in that order, so a query that matches too
// much shows up as clearly as one that matches too little.
TEST(QueryText, AttributesOperatorsAndTimes)
{
    test::TempTree tree;
    // One moment serves both the dates of the files and the reference time of the evaluator. With
    // two clock readings, a run across midnight could shift the day limits against the files.
    const QDateTime now = QDateTime::currentDateTime();
    // The 8 signature bytes and 100 zeros make 108 bytes, the size that the queries with `>= 108
    // && <= 108` and `== 108` look for.
    const QString png = tree.file(QStringLiteral("pic.png"), QByteArray::fromHex("89504e470d0a1a0a") + QByteArray(100, 0));
    const QString txt = tree.file(QStringLiteral("Notes.txt"), QByteArray(5000, 'a'));
    // Three days lies inside the limit of seven days used below and forty days outside it. The
    // folder keeps the date it got when the files were created in it, which is why it alone passes
    // `$time.now(-3600)`.
    setModified(png, now.addDays(-3));
    setModified(txt, now.addDays(-40));
    auto item = [](const QString& path) {
        QBMDQueryEvaluator::Item i;
        i.path = path;
        i.name = QFileInfo(path).fileName();
        EXPECT_EQ(getCatalogInfo(path, kCatInfoAll, i.info), kNoErr);
        return i;
    };
    // The folder is described after both files exist, since creating them changes its modification
    // date.
    const auto pngItem = item(png), txtItem = item(txt), folderItem = item(tree.path());
    // A single `=` works like `==`. The folder is expected to match none of the size queries,
    // though a directory may well have a size of its own on disk.
    const struct {
        const char* query;
        bool png, txt, folder;
    } cases[] = {
        {"kMDItemContentTypeTree == \"public.image\"", true, false, false},
        {"kMDItemContentTypeTree = \"public.text\"", false, true, false},
        {"kMDItemContentType == \"public.png\"", true, false, false},
        {"kMDItemContentType != \"public.png\"", false, true, true},
        {"kMDItemContentType == \"public.folder\"", false, false, true},
        {"kMDItemContentTypeTree == \"image/*\"", true, false, false},
        {"kMDItemFSSize > 1000", false, true, false},
        {"kMDItemFSSize >= 108 && kMDItemFSSize <= 108", true, false, false},
        {"kMDItemFSContentChangeDate >= $time.today(-7)", true, false, true},
        {"kMDItemContentModificationDate < $time.today(-7d)", false, true, false},
        {"InRange(kMDItemFSContentChangeDate, $time.today(-7), $time.today(+1))", true, false, true},
        {"kMDItemFSContentChangeDate > $time.now(-3600)", false, false, true},
        {"kMDItemFSContentChangeDate > $time.iso(2001-01-01T00:00:00Z)", true, true, true},
        {"kMDItemFSContentChangeDate < $time.this_year(-100)", false, false, false},
        {"!(kMDItemFSName == \"*.png\") && !(kMDItemContentType == \"public.folder\")", false, true, false},
        {"kMDItemFSName == \"notes*\"c || kMDItemFSSize == 108", true, true, false},
        {"(kMDItemDisplayName == \"*ote*\"cd) && (true)", false, true, false},
        {"false || kMDItemKind == \"*image*\"c", true, false, false},
        {"* == \"pic*\"cdw", true, false, false},
        {"kMDItemPath == \"*/pic.png\"", true, false, false},
        {"kMDItemFSInvisible == 0", true, true, true},
    };
    for (const auto& c : cases) {
        QBMDQueryEvaluator e;
        e.setReferenceTime(now);
        QString error;
        // ASSERT rather than EXPECT: what an evaluator without a parsed query matches would say
        // nothing about the row.
        ASSERT_TRUE(e.parse(QString::fromUtf8(c.query), &error)) << c.query << ": " << error.toStdString();
        EXPECT_EQ(e.matches(pngItem), c.png) << c.query;
        EXPECT_EQ(e.matches(txtItem), c.txt) << c.query;
        EXPECT_EQ(e.matches(folderItem), c.folder) << c.query;
    }
}

// Each file that must stay out fails for one reason, so an extra name in the result points to the
// rule that was lost: the date, the name, the invisible file, the package or the scope.
TEST(SavedSearch, NameContainsReportModifiedInTheLastSevenDays)
{
    test::TempTree tree;
    const QDateTime now = QDateTime::currentDateTime();
    const QString scope = tree.folder(QStringLiteral("Documents"));
    const struct {
        const char* rel;
        int daysAgo;
    } files[] = {
        {"Documents/report-old.txt", 30},       // too old
        {"Documents/Report-new.txt", 0},        // match
        {"Documents/annual_REPORT.pdf", 2},     // match
        {"Documents/notes.txt", 0},             // wrong name
        {"Documents/.report-hidden", 0},        // invisible
        {"Documents/sub/report3.txt", 6},       // match, deeper
        {"Documents/sub/reprt.txt", 1},         // wrong name
        {"Documents/App.app/Contents/report.txt", 1},   // inside a package
        {"Elsewhere/report.txt", 0},            // outside the scope
    };
    for (const auto& f : files) {
        // The extra minute keeps files of "0 days ago" in the past. The file of 6 days ago stays
        // within the limit of seven days, and the one of 30 days falls outside it.
        const QString p = tree.file(QString::fromLatin1(f.rel), "x");
        setModified(p, now.addDays(-f.daysAgo).addSecs(-60));
    }
    // This has to follow the loop, because creating a file in a folder renews the folder's date.
    // `report3.txt` is 6 days old in a folder of 20 days and is still expected: a folder that
    // fails the date test is searched all the same.
    setModified(tree.at(QStringLiteral("Documents/sub")), now.addDays(-20));
    setModified(tree.at(QStringLiteral("Documents/App.app")), now.addDays(-20));

    const QString queryText = QStringLiteral("(kMDItemFSName == \"*report*\"cd) && (kMDItemFSContentChangeDate >= $time.today(-7))");
    const QString path = savedSearch(tree, QStringLiteral("Reports.savedSearch"), queryText, {scope});
    QVariantList results;
    QString error;
    ASSERT_TRUE(QBMDQuery::evaluateSavedSearch(path, &results, &error)) << error.toStdString();
    // The order is part of the check. Plain byte order would put "Report-new.txt" before
    // "annual_REPORT.pdf", as capitals sort before small letters.
    EXPECT_EQ(fileNames(results), (QStringList{QStringLiteral("annual_REPORT.pdf"), QStringLiteral("Report-new.txt"),
                                               QStringLiteral("report3.txt")}));

    // The form the Finder writes gives the same.
    const QString finder = savedSearch(
        tree, QStringLiteral("Finder.savedSearch"),
        QStringLiteral("((kMDItemFSName = \"*report*\"cd) && (InRange(kMDItemFSContentChangeDate,$time.today(-7d),$time.today(+1d))))"),
        {QUrl::fromLocalFile(scope).toString()});
    // Compared with the first query, this one uses a single `=`, a range with an upper limit, day
    // counts with their unit, and a scope given as a file URL instead of a path.
    QVariantList again;
    ASSERT_TRUE(QBMDQuery::evaluateSavedSearch(finder, &again, &error)) << error.toStdString();
    EXPECT_EQ(fileNames(again), fileNames(results));
}

TEST(SavedSearch, UnreadableFilesAndQueriesAreRefusedWithAMessage)
{
    test::TempTree tree;
    QVariantList results;
    QString error;
    // The XML breaks off inside an open `key` element, so the file exists but is no complete
    // property list.
    const QString corrupt = tree.file(QStringLiteral("bad.savedSearch"), "<?xml version=\"1.0\"?><plist><dict><key>");
    EXPECT_FALSE(QBMDQuery::evaluateSavedSearch(corrupt, &results, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(QBMDQuery::evaluateSavedSearch(tree.at(QStringLiteral("missing.savedSearch")), &results, &error));
    EXPECT_FALSE(error.isEmpty());

    const QString noQuery = tree.at(QStringLiteral("noquery.savedSearch"));
    // A well-formed property list whose query dictionary lacks the query: the message has to name
    // the key.
    ASSERT_TRUE(plist::writeFile(noQuery, QVariantMap{{QStringLiteral("RawQueryDict"), QVariantMap{}}}));
    // Emptied first, so that the text checked below can come from this call alone.
    error.clear();
    EXPECT_FALSE(QBMDQuery::evaluateSavedSearch(noQuery, &results, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("RawQuery")));

    // The file and its scope are in order and the attribute is not supported. The message must
    // name that attribute, so that a user can tell which part of the query was refused.
    const QString unsupported = savedSearch(tree, QStringLiteral("text.savedSearch"),
                                            QStringLiteral("kMDItemTextContent == \"invoice\"cd"), {tree.path()});
    error.clear();
    EXPECT_FALSE(QBMDQuery::evaluateSavedSearch(unsupported, &results, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("kMDItemTextContent"))) << error.toStdString();

    // The query is one the evaluator accepts, but its single scope does not exist. That counts as
    // a failure and not as a search that found nothing.
    const QString noScope = savedSearch(tree, QStringLiteral("noscope.savedSearch"), QStringLiteral("kMDItemFSSize > 0"),
                                        {tree.at(QStringLiteral("nowhere"))});
    error.clear();
    EXPECT_FALSE(QBMDQuery::evaluateSavedSearch(noScope, &results, &error));
    EXPECT_FALSE(error.isEmpty());
}

// One query object is used twice, first for a search that succeeds and then for a file that cannot
// be read; each run has to end in the matching callback.
TEST(SavedSearch, TheQueryObjectAlwaysTellsItsDelegate)
{
    test::TempTree tree;
    tree.file(QStringLiteral("a/one.txt"), "1");
    const QString good = savedSearch(tree, QStringLiteral("g.savedSearch"), QStringLiteral("kMDItemFSName == \"*.txt\""),
                                     {tree.at(QStringLiteral("a"))});
    const QString bad = tree.file(QStringLiteral("b.savedSearch"), "nonsense");

    QBMDQuery q;
    // Atomic, because the callbacks may come on another thread than the one that waits here.
    std::atomic<int> done{0}, failed{0};
    QVariantList got;
    QBMDQuery::Delegate d;
    // The results are stored before the counter goes up. Once the waiting test sees `done` at 1,
    // `got` is complete and can be read without a lock.
    d.queryDone = [&](const QVariantList& r) {
        got = r;
        ++done;
    };
    d.queryFailed = [&](const QString& e, QBMDQuery*) {
        EXPECT_TRUE(e.contains(bad));
        ++failed;
    };
    q.queryWithSmartFolderPath(good, d);
    ASSERT_TRUE(test::waitUntil([&] { return done.load() == 1; }));
    EXPECT_EQ(fileNames(got), QStringList{QStringLiteral("one.txt")});
    q.queryWithSmartFolderPath(bad, d);
    ASSERT_TRUE(test::waitUntil([&] { return failed.load() == 1; }));
    // Still 1 after the second run: a failure is not reported as a finished query as well.
    EXPECT_EQ(done.load(), 1);
}

// ---- Gathering ------------------------------------------------------------

TEST(SmartFolderGathering, FoldersAreWalkedAndWhatTheyHoldIsNotGatheredTwice)
{
    // The query matches the folder "Reports" and also a file inside it. The folder is handed over
    // to be walked, and the walk would meet `report-inside.txt` anyway, so that file must not be
    // gathered from the query results too.
    test::TempTree tree;
    tree.file(QStringLiteral("scope/Reports/q1.txt"), "1");
    tree.file(QStringLiteral("scope/Reports/report-inside.txt"), "2");
    tree.file(QStringLiteral("scope/report-a.txt"), "3");
    tree.file(QStringLiteral("scope/other/report-b.txt"), "4");
    tree.file(QStringLiteral("scope/other/unrelated.txt"), "5");
    const QString path = savedSearch(tree, QStringLiteral("r.savedSearch"), QStringLiteral("kMDItemFSName == \"*report*\"c"),
                                     {tree.at(QStringLiteral("scope"))});

    CollectingController c;
    // Stands in for the real walk and records the name alone. That is why nothing from inside
    // "Reports" appears among the gathered items below.
    QStringList walked;
    c.setFolderSearcher([&walked](QBZTSearchController& s, const QVariantMap& entry, qint16 label) {
        walked << QFileInfo(entry.value(searchkeys::kPath).toString()).fileName();
        EXPECT_TRUE(entry.value(searchkeys::kExcluded).toList().isEmpty());
        EXPECT_EQ(label, 6);
    });
    c.run([&](QBZTSearchController& s) {
        // The label 6 has to arrive on both ways: with the folder passed to the searcher and on
        // each item gathered directly.
        s.gatherSmartFolderItemsWithDict({{searchkeys::kPath, path}, {searchkeys::kIsSmartFolder, true}}, 6);
        while (s.queryisWorking.load())
            s.secondTestProcess();
    });
    EXPECT_EQ(walked, QStringList{QStringLiteral("Reports")});
    EXPECT_EQ(c.names(), (QStringList{QStringLiteral("report-a.txt"), QStringLiteral("report-b.txt")}));
    for (const GatheredItem& g : c.items())
        EXPECT_EQ(g.label, 6);
    EXPECT_TRUE(c.smartFolderError.isEmpty());
}

// Three runs: files without any folder among them, the same files on top of an earlier count, and
// a query that matches nothing. The entry needs no more than a path here.
TEST(SmartFolderGathering, FilesOnlyAreGatheredWithoutGroupingAndAnEmptyResultEndsAtOnce)
{
    test::TempTree tree;
    tree.file(QStringLiteral("s/b.txt"), "1");
    tree.file(QStringLiteral("s/a.txt"), "2");
    tree.file(QStringLiteral("s/c.txt"), "3");
    tree.file(QStringLiteral("s/d.dat"), "4");
    const QString three = savedSearch(tree, QStringLiteral("t.savedSearch"), QStringLiteral("kMDItemFSName == \"*.txt\""),
                                      {tree.at(QStringLiteral("s"))});
    CollectingController c;
    c.run([&](QBZTSearchController& s) {
        s.gatherSmartFolderItemsWithDict({{searchkeys::kPath, three}}, -1);
        while (s.queryisWorking.load())
            s.secondTestProcess();
    });
    // The files were created in the order b, a, c, and are expected by name.
    EXPECT_EQ(c.names(), (QStringList{QStringLiteral("a.txt"), QStringLiteral("b.txt"), QStringLiteral("c.txt")}));

    // Items counted before the smart folder (another location) keep their
    // count: the results are added to it, not put in its place.
    CollectingController after;
    after.run([&](QBZTSearchController& s) {
        {
            // The count is shared, so it is set under its lock; the inner block gives the lock
            // back before the gathering starts.
            QMutexLocker lock(&s.progressLock);
            s.itemsToCheck = 5;
        }
        s.gatherSmartFolderItemsWithDict({{searchkeys::kPath, three}}, -1);
        while (s.queryisWorking.load())
            s.secondTestProcess();
    });
    EXPECT_EQ(after.items().size(), 3u);
    // 5 counted before plus 3 results. Putting the results in place of the count would give 3.
    EXPECT_EQ(after.itemsToCheck, 8u);

    const QString none = savedSearch(tree, QStringLiteral("n.savedSearch"), QStringLiteral("kMDItemFSName == \"*.none\""),
                                     {tree.at(QStringLiteral("s"))});
    // With no results the loop still has to end: `queryisWorking` must drop although there is no
    // item to process.
    CollectingController empty;
    empty.run([&](QBZTSearchController& s) {
        s.gatherSmartFolderItemsWithDict({{searchkeys::kPath, none}}, -1);
        while (s.queryisWorking.load())
            s.secondTestProcess();
    });
    EXPECT_TRUE(empty.items().empty());
}

TEST(SmartFolderGathering, AnUnreadableSavedSearchEndsTheGatheringWithAnError)
{
    test::TempTree tree;
    const QString bad = tree.file(QStringLiteral("broken.savedSearch"), "not a property list");
    const QString unsupported = savedSearch(tree, QStringLiteral("u.savedSearch"), QStringLiteral("kMDItemAuthors == \"me\""),
                                            {tree.path()});
    // The two files fail at different stages, one when the property list is read, the other when
    // its query is parsed. Both must clear `queryisWorking`, or the loop below would run forever.
    for (const QString& path : {bad, unsupported}) {
        CollectingController c;
        c.run([&](QBZTSearchController& s) {
            s.gatherSmartFolderItemsWithDict({{searchkeys::kPath, path}}, -1);
            while (s.queryisWorking.load())
                s.secondTestProcess();
        });
        EXPECT_FALSE(c.queryisWorking.load());
        EXPECT_FALSE(c.smartFolderError.isEmpty());
        EXPECT_TRUE(c.items().empty());
    }
}

// Five results go in and three come out, last one first. `in.txt` goes because its folder F is a
// result itself, and `vanished.txt` because no such file exists.
TEST(SmartFolderGathering, GroupingKeepsOutermostResultsInReverseOrder)
{
    test::TempTree tree;
    const QString f = tree.folder(QStringLiteral("F"));
    const QString inside = tree.file(QStringLiteral("F/deep/in.txt"), "1");
    const QString elsewhere = tree.file(QStringLiteral("G/out.txt"), "2");
    // Its path begins with the path of F without lying in it. A comparison of bare path prefixes,
    // without the separator, would drop this file as if it were inside.
    const QString prefix = tree.file(QStringLiteral("F2.txt"), "3");   // shares F's name as a prefix
    auto entry = [](const QString& p, bool folder) {
        return QVariantMap{{QStringLiteral("path"), p}, {QStringLiteral("isAFolder"), folder}};
    };
    QBZTSearchController c;
    const QVariantList grouped = c.groupGatheredResultsByLocation(
        {entry(f, true), entry(inside, false), entry(elsewhere, false), entry(prefix, false),
         entry(tree.at(QStringLiteral("vanished.txt")), false)});
    QStringList paths;
    for (const QVariant& v : grouped)
        paths << v.toMap().value(QStringLiteral("path")).toString();
    EXPECT_EQ(paths, (QStringList{prefix, elsewhere, f}));
}

} // namespace

// The controller goes as soon as its search has ended. The smart folder's
// gathering thread has told the search thread that it is done and is held in
// its last touch of the controller: the controller waits for it (and lets it
// go) rather than going under it, whether the query found items or failed.
TEST(SmartFolderGathering, TheControllerOutlastsTheLastTouchOfItsGatheringThread)
{
    // The expected course: the gathering thread signals `held` and stops at `released`; the test
    // destroys the controller; its wait calls the hook, which releases the thread; the thread
    // notes that the controller is still there; the destruction ends and `gone` is set.
    test::TempTree tree;
    tree.file(QStringLiteral("s/a.txt"), "1");
    const QString found = savedSearch(tree, QStringLiteral("f.savedSearch"), QStringLiteral("kMDItemFSName == \"*.txt\""),
                                      {tree.at(QStringLiteral("s"))});
    const QString broken = tree.file(QStringLiteral("broken.savedSearch"), "not a property list");
    using Step = QBZTSearchController::GatheringStep;
    for (const QString& path : {found, broken}) {
        SCOPED_TRACE(path.toStdString());
        // Held by pointer so that the test can choose the moment of destruction.
        auto c = std::make_unique<CollectingController>();
        // Both start at zero, so whoever acquires first is held until the other side releases.
        std::binary_semaphore held{0}, released{0};
        std::atomic<bool> waited{false}, gone{false}, goneAtLastTouch{false}, touched{false};
        // Two sides call this hook. The step `ControllerWaits` comes from the controller as it
        // goes and must return without blocking, as it is what frees the gathering thread; any
        // other step is that thread's last touch.
        c->setGatheringHook([&](Step step) {
            if (step == Step::ControllerWaits) {
                waited = true;
                released.release();
                return;
            }
            held.release();
            released.acquire();
            // Read after the thread is let go and before `touched` is set, so the test sees the
            // final value once its wait for `touched` is over.
            goneAtLastTouch = gone.load();
            touched = true;
        });
        c->run([&](QBZTSearchController& s) {
            s.gatherSmartFolderItemsWithDict({{searchkeys::kPath, path}}, -1);
            while (s.queryisWorking.load())
                s.secondTestProcess();
        });
        // Destruction must not begin before the thread is known to be inside the hook; otherwise
        // the test could pass without the two ever overlapping.
        ASSERT_TRUE(test::waitUntil([&] { return held.try_acquire(); }, 30000)) << "the gathering never ended";
        c.reset();
        gone = true;
        // If the controller did wait, the hook has already released the thread. A second release
        // could push the binary semaphore beyond its maximum of one, which is undefined. Without
        // the wait, `gone` is set by now, so the thread records the controller as gone and the
        // last check fails instead of the test hanging.
        if (!waited)
            released.release(); // it went without waiting: the held thread goes on now
        ASSERT_TRUE(test::waitUntil([&] { return touched.load(); }, 30000));
        EXPECT_TRUE(waited.load());
        EXPECT_FALSE(goneAtLastTouch.load());
    }
}
