// Symbolic links in searches: a link takes no part in a comparison by
// content, never turns a true duplicate away, and is grouped only by what
// the criteria can say of the link itself.
#include "WholeSearch.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <unistd.h>

using namespace ferrow;
using namespace ferrow::test;
using namespace ferrow::test::whole;

namespace {

bool makeLink(const QByteArray& target, const QString& link)
{
    return ::symlink(target.constData(), QFile::encodeName(link).constData()) == 0;
}

// The groups jdupes finds under folder (recursively; it leaves out empty
// files and symbolic links), as sorted relative paths; an empty optional
// when jdupes is not there.
std::optional<QList<QStringList>> jdupesGroups(const QString& folder)
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("jdupes"));
    if (program.isEmpty())
        return std::nullopt;
    QProcess p;
    p.setWorkingDirectory(folder);
    p.start(program, {QStringLiteral("-r"), QStringLiteral("-q"), QStringLiteral(".")});
    if (!p.waitForFinished(60000))
        return std::nullopt;
    QList<QStringList> groups;
    QStringList current;
    const QStringList lines = QString::fromLocal8Bit(p.readAllStandardOutput()).split(QLatin1Char('\n'));
    for (const QString& line : lines) {
        if (line.isEmpty()) {
            if (!current.isEmpty()) {
                current.sort();
                groups << current;
                current.clear();
            }
            continue;
        }
        current << QDir::cleanPath(line);
    }
    if (!current.isEmpty()) {
        current.sort();
        groups << current;
    }
    std::sort(groups.begin(), groups.end());
    return groups;
}

TEST(SearchLinks, ALinkOfTheSameSizeNeverHidesACopiedPair)
{
    // The link's target text is as long as the two copies, so the walk
    // gives it their size; whether it sorts before, between or after them,
    // and whether it points nowhere or to one of them, the pair is found.
    struct Case {
        const char* name;
        QByteArray target;
    } cases[] = {
        {"a.lnk", "0123456789"}, {"m.lnk", "0123456789"}, {"z.lnk", "0123456789"},
        {"a.lnk", "././/b.txt"}, {"z.lnk", "././/b.txt"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.name) + " -> " + k.target.toStdString());
        TempTree tree;
        tree.file("loc/b.txt", "abcdefghij");
        tree.file("loc/c.txt", "abcdefghij");
        ASSERT_EQ(k.target.size(), 10);
        ASSERT_TRUE(makeLink(k.target, tree.at(QStringLiteral("loc/") + k.name)));
        for (int run = 0; run < 20; ++run) {
            const Outcome o = runSearch({tree.at("loc")}, sameContent(), tree.at("loc"));
            ASSERT_TRUE(o.finished);
            ASSERT_EQ(text(o.groups), text({{"b.txt", "c.txt"}})) << "run " << run;
            // A link is not a failure: it is not listed as skipped.
            EXPECT_TRUE(o.skipped.isEmpty()) << "run " << run;
        }
    }
}

TEST(SearchLinks, SameContentOverLinksOfEverySizeFindsTheGroupsOfTheRegularFiles)
{
    TempTree tree;
    const QByteArray big(9000, 'q');
    QByteArray bigTrap = big;
    bigTrap[8999] = 'r';
    const struct {
        const char* path;
        QByteArray bytes;
    } files[] = {
        {"loc/one/alpha.txt", "hello world\n"}, {"loc/two/alpha copy.txt", "hello world\n"},
        {"loc/three/x.dat", "hello world\n"},   {"loc/one/k", "0123456789"},
        {"loc/two/k", "0123456789"},            {"loc/one/trap", "0123456788"},
        {"loc/two/seven", "1234567"},           {"loc/three/big", big},
        {"loc/big copy", big},                  {"loc/big trap", bigTrap},
        {"loc/three/a", "a"},                   {"loc/one/a", "a"},
    };
    for (const auto& f : files)
        tree.file(f.path, f.bytes);
    // Links of every length from 1 to 40 bytes, spread over the folders and
    // named to sort before and after the files: most point nowhere, some to
    // files of the tree (the lengths of those texts are in the range too).
    const char* folders[] = {"loc", "loc/one", "loc/two", "loc/three"};
    for (int n = 1; n <= 40; ++n) {
        const QString folder = QString::fromLatin1(folders[n % 4]);
        const QString name = (n % 2 ? QStringLiteral("0-link%1") : QStringLiteral("~link%1")).arg(n);
        ASSERT_TRUE(makeLink(QByteArray(n, 'x'), tree.at(folder + QLatin1Char('/') + name)));
    }
    ASSERT_TRUE(makeLink("k", tree.at("loc/one/k-link")));
    ASSERT_TRUE(makeLink("../two/k", tree.at("loc/one/zz")));
    ASSERT_TRUE(makeLink("alpha.txt", tree.at("loc/one/beta.txt")));
    ASSERT_TRUE(makeLink("../one/alpha.txt", tree.at("loc/two/0")));

    const QList<QStringList> expected{
        {"big copy", "three/big"},
        {"one/a", "three/a"},
        {"one/alpha.txt", "three/x.dat", "two/alpha copy.txt"},
        {"one/k", "two/k"},
    };
    if (const auto j = jdupesGroups(tree.at("loc")))
        EXPECT_EQ(text(*j), text(expected)) << "the fixture's groups are those jdupes finds";
    else
        std::cerr << "jdupes is not installed: the groups are checked against the fixture only\n";
    for (int run = 0; run < 5; ++run) {
        const Outcome o = runSearch({tree.at("loc")}, sameContent(), tree.at("loc"));
        ASSERT_TRUE(o.finished);
        EXPECT_EQ(text(o.groups), text(expected)) << "run " << run;
    }
}

TEST(SearchLinks, ALinkIsGroupedByWhatTheCriteriaSayOfTheLinkItself)
{
    TempTree tree;
    tree.file("loc/b.txt", "abcdefghij");
    tree.file("loc/c.txt", "abcdefghij");
    tree.file("loc/one/note", "12345");
    tree.folder("loc/two");
    ASSERT_TRUE(makeLink("0123456789", tree.at("loc/z.lnk")));   // as long as b.txt
    ASSERT_TRUE(makeLink("b.txt", tree.at("loc/one/same.lnk")));  // as long as note
    ASSERT_TRUE(makeLink("c.txt", tree.at("loc/two/same.lnk")));
    const struct {
        const char* what;
        QVariantMap criteria;
        QList<QStringList> groups;
    } cases[] = {
        // By name: the two links of one name, whatever they point to.
        {"same name", {{"isName", true}, {"nameStruct", QVariantMap{{"isSame", true}}}},
         {{"one/same.lnk", "two/same.lnk"}}},
        // By size: the length of the target text is the link's size.
        {"same size",
         {{"isSize", true}, {"sizeStruct", QVariantMap{{"isSame", true}, {"isSameData", true}}}},
         {{"b.txt", "c.txt", "z.lnk"}, {"one/note", "one/same.lnk", "two/same.lnk"}}},
        // By content: links have none of their own.
        {"same content", sameContent(), {{"b.txt", "c.txt"}}},
        // Name and content: the links of one name are not compared.
        {"same name and content",
         [] {
             QVariantMap m = sameContent();
             m.insert("isName", true);
             m.insert("nameStruct", QVariantMap{{"isSame", true}});
             return m;
         }(),
         {}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        const Outcome o = runSearch({tree.at("loc")}, k.criteria, tree.at("loc"));
        ASSERT_TRUE(o.finished);
        EXPECT_EQ(text(o.groups), text(k.groups));
    }
}

TEST(SearchLinks, ALinkNeverLendsItsTargetsSongTags)
{
    // Two songs by one artist (different recordings) and links to one of
    // them, named to sort before and after it: the links have no tags of
    // their own, so a song search never groups them with anything.
    auto song = [](const QByteArray& title, const QByteArray& artist, char fill) {
        QByteArray one("\xFF\xFB\x90\x00", 4);
        one.append(QByteArray(417 - 4, fill));
        auto fixed = [](const QByteArray& t, int n) { return t.left(n) + QByteArray(n - qMin(n, int(t.size())), '\0'); };
        return one.repeated(3) + "TAG" + fixed(title, 30) + fixed(artist, 30) + fixed("Album", 30) + "2001"
            + fixed("", 30) + char(12);
    };
    TempTree tree;
    tree.file("loc/a.mp3", song("One", "Ann", '\0'));
    tree.file("loc/b.mp3", song("Two", "Ann", '\1'));
    tree.file("loc/c.mp3", song("Three", "Bob", '\2'));
    ASSERT_TRUE(makeLink("a.mp3", tree.at("loc/0.mp3")));
    ASSERT_TRUE(makeLink("c.mp3", tree.at("loc/z.mp3")));
    const QVariantMap songs{{"songOptionsStruct", QVariantMap{{"isMp3", true}, {"isAAC", true}}}};
    const struct {
        const char* what;
        QVariantMap criteria;
        QList<QStringList> groups;
    } cases[] = {
        {"same artist", {{"isArtist", true}, {"artistStruct", QVariantMap{{"isSame", true}}}}, {{"a.mp3", "b.mp3"}}},
        {"same album", {{"isAlbum", true}, {"albumStruct", QVariantMap{{"isSame", true}}}},
         {{"a.mp3", "b.mp3", "c.mp3"}}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        QVariantMap criteria = k.criteria;
        criteria.insert(songs);
        const Outcome o = runSearch({tree.at("loc")}, criteria, tree.at("loc"));
        ASSERT_TRUE(o.finished);
        EXPECT_EQ(text(o.groups), text(k.groups));
    }
}

} // namespace

namespace {

QVariantMap sameName()
{
    return {{"isName", true}, {"nameStruct", QVariantMap{{"isSame", true}}}};
}

bool makeHardLink(const QString& from, const QString& to)
{
    return ::link(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

} // namespace

// One file under several names is one item, always under the name whose
// path sorts first, whatever the order the walk meets them in; each other
// name is reported as counted once.
TEST(SearchLinks, AFileOfSeveralNamesIsTakenOnceUnderTheNameThatSortsFirst)
{
    TempTree tree;
    // The walk meets the top level's own files before those of its
    // sub-folders: "zz.bin" comes first, "a/one.bin" sorts first.
    const QString first = tree.file("loc/zz.bin", "the same bytes");
    ASSERT_TRUE(makeHardLink(first, tree.at("loc/m.bin")));
    tree.folder("loc/a");
    ASSERT_TRUE(makeHardLink(first, tree.at("loc/a/one.bin")));
    tree.file("loc/copy/copy.bin", "the same bytes");
    for (int run = 0; run < 5; ++run) {
        SCOPED_TRACE(run);
        const Outcome o = runSearch({tree.at("loc")}, sameContent(), tree.at("loc"));
        ASSERT_TRUE(o.finished);
        EXPECT_EQ(o.groups, (QList<QStringList>{{"a/one.bin", "copy/copy.bin"}}));
        QStringList left;
        for (const auto& s : o.skipped) {
            left << QDir(tree.at("loc")).relativeFilePath(s.path);
            EXPECT_TRUE(s.reason.contains(tree.at("loc/a/one.bin"))) << s.reason.toStdString();
        }
        left.sort();
        EXPECT_EQ(left, (QStringList{"m.bin", "zz.bin"}));
    }
    // By name, the name that stands for the file decides: "one.bin" is a
    // name of the file, so a second "one.bin" elsewhere makes a group.
    tree.file("loc/b/one.bin", "other bytes");
    const Outcome byName = runSearch({tree.at("loc")}, sameName(), tree.at("loc"));
    ASSERT_TRUE(byName.finished);
    EXPECT_EQ(byName.groups, (QList<QStringList>{{"a/one.bin", "b/one.bin"}}));
}
