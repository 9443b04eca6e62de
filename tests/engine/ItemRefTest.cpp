#include "engine/ItemRef.h"
#include "engine/SearchRecords.h"
#include "platform/PathBytes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

using namespace ferrow;

namespace {

struct PathCase {
    const char* what;
    QString path;
    QString fileName;
};

std::vector<PathCase> pathCases()
{
    const QString raw = decodePath(QByteArray("caf\xe9-\xff\xfe.txt"));
    return {
        {"empty", QString(), QString()},
        {"root", "/", ""},
        {"a file at the root", "/a", "a"},
        {"a short name, held in the record", "/tmp/x/u123.dat", "u123.dat"},
        {"a name of 15 bytes", "/tmp/x/abcdefghijk.txt", "abcdefghijk.txt"},
        {"a name of 16 bytes", "/tmp/x/abcdefghijkl.txt", "abcdefghijkl.txt"},
        {"a long name", "/tmp/x/" + QString(300, QLatin1Char('n')), QString(300, QLatin1Char('n'))},
        {"a trailing slash", "/tmp/x/", ""},
        {"no slash", "relative", "relative"},
        {"a name of other scripts", "/tmp/Ärger/日本語の名前.txt", "日本語の名前.txt"},
        {"a character beyond the BMP", "/tmp/x/\U0001F600.png", "\U0001F600.png"},
        {"a name that is not UTF-8", "/tmp/x/" + raw, raw},
        {"bytes that are not UTF-8 in the folder", "/tmp/" + raw + "/b", "b"},
        // Texts no file system name decodes to keep their exact text.
        {"a lone high surrogate", "/tmp/x/a" + QString(QChar(0xD800)) + "b", "a" + QString(QChar(0xD800)) + "b"},
        {"a lone low surrogate outside the kept bytes", "/x/" + QString(QChar(0xDE00)), QString(QChar(0xDE00))},
        {"a NUL character", "/x/a" + QString(QChar(0)) + "b", "a" + QString(QChar(0)) + "b"},
        {"every printable ASCII character in the folders", "/Tmp/A_Z a-z 0.9 ~!@#$%^&*()+=[]{};:'\",<>?`|\\/F/n",
         "n"},
    };
}

} // namespace

// Whatever text a path is, the ref gives it back exactly, as a whole and as
// its last component, through copies, moves and conversions.
TEST(ItemRef, GivesBackExactlyThePathItWasGiven)
{
    for (const PathCase& tc : pathCases()) {
        ItemRef ref;
        ref.setPath(tc.path);
        ref.device = 3;
        ref.inode = 9;
        EXPECT_EQ(ref.path(), tc.path) << tc.what;
        EXPECT_EQ(ref.fileName(), tc.fileName) << tc.what;
        EXPECT_EQ(ref.fileNameIsEmpty(), tc.fileName.isEmpty()) << tc.what;
        EXPECT_EQ(ref.isNull(), tc.path.isEmpty()) << tc.what;

        const ItemRef copy = ref;
        EXPECT_EQ(copy.path(), tc.path) << tc.what;
        EXPECT_TRUE(copy == ref) << tc.what;
        ItemRef moved = std::move(ItemRef(copy));
        EXPECT_EQ(moved.path(), tc.path) << tc.what;
        EXPECT_EQ(moved.device, 3u) << tc.what;
        EXPECT_EQ(moved.inode, 9u) << tc.what;

        const FileRef asFileRef = ref;
        EXPECT_EQ(asFileRef.path, tc.path) << tc.what;
        const ItemRef back = asFileRef;
        EXPECT_TRUE(back == ref) << tc.what;
        EXPECT_TRUE(back == asFileRef) << tc.what;
        // The system gets the same bytes as from the whole path.
        EXPECT_EQ(ref.encodedPath(), encodePath(tc.path)) << tc.what;
    }
}

// A ref made from a folder and a name's bytes, as the walk makes it, is the
// ref setPath makes of that entry's path: at the root, in a folder whose
// bytes are not UTF-8, for names of any bytes.
TEST(ItemRef, ARefInAFolderIsTheRefOfItsPath)
{
    const QString rawFolder = decodePath(QByteArray("/tmp/caf\xe9"));
    const char* names[] = {"a", "u123.dat", "abcdefghijklmno", "abcdefghijklmnop", "caf\xe9-\xff\xfe.txt",
                           "\xe6\x97\xa5\xe6\x9c\xac.txt", "\xf0\x9f\x98\x80", "\xed\xa0\x80", "\xc0\xaf", ".hidden"};
    for (const QString& folder : {QString("/"), QString("/tmp/x"), rawFolder}) {
        const ItemRef::SharedFolder shared(folder);
        for (const char* name : names) {
            const QByteArray bytes(name);
            const QString path = (folder == "/" ? QString() : folder) + "/" + decodePath(bytes);
            ItemRef made;
            made.setInFolder(shared, bytes.constData(), std::size_t(bytes.size()));
            ItemRef byPath;
            byPath.setPath(path);
            const std::string what = path.toStdString();
            EXPECT_EQ(made.path(), path) << what;
            EXPECT_EQ(made.fileName(), decodePath(bytes)) << what;
            EXPECT_TRUE(made.samePath(byPath)) << what;
            EXPECT_EQ(made.comparePaths(byPath), 0) << what;
            EXPECT_EQ(made.encodedPath(), encodePath(folder == "/" ? QString() : folder) + "/" + bytes) << what;
            EXPECT_EQ(made.fileNameStartsWithDot(), bytes.startsWith('.')) << what;
            // The record's name is the ref's last component.
            SearchItemInfo item;
            item.ref = made;
            item.setOriginalNameFromPath();
            EXPECT_EQ(item.originalName(), decodePath(bytes)) << what;
            EXPECT_EQ(item.nameStartsWithDot(), bytes.startsWith('.')) << what;
        }
    }
}

// Two refs are the same path only when their texts are equal: names that
// differ in one kept byte, in case, or only in length stay apart.
TEST(ItemRef, ComparesPathsWithoutConfusingNeighbours)
{
    const QStringList paths{"/x/a",
                            "/x/A",
                            "/x/ab",
                            "/y/a",
                            "/x/a/",
                            "/x/" + decodePath(QByteArray("\xff")),
                            "/x/" + decodePath(QByteArray("\xfe")),
                            "/x/" + QString(20, QLatin1Char('a')),
                            "/x/" + QString(21, QLatin1Char('a')),
                            "/x/a" + QString(QChar(0xD800)),
                            "/x/a" + QString(QChar(0xD801))};
    for (const QString& a : paths) {
        for (const QString& b : paths) {
            ItemRef ra;
            ra.setPath(a);
            ItemRef rb;
            rb.setPath(b);
            EXPECT_EQ(ra.samePath(rb), a == b) << a.toStdString() << " / " << b.toStdString();
        }
    }
}

// Paths are ordered as their texts are (by UTF-16 code units), whether they
// share a folder, one folder holds the other, or the names are bytes that
// are not UTF-8 or characters beyond the BMP.
TEST(ItemRef, OrdersPathsAsTheirTexts)
{
    QStringList paths{"/x/a", "/x/a/b", "/x", "/x/ab", "/x/a b", "/x/b", "/xa/a", "/x-/a", "/y/a", "/x/a/",
                      "/x/" + QString(QChar(0xFFFD)), "/x/\U0001F600", "/x/" + decodePath(QByteArray("\xff")),
                      "/x/" + decodePath(QByteArray("a\xfe")), "/x/a" + QString(QChar(0xD800)), "rel", "", "/",
                      "/x/" + QString(40, QLatin1Char('z')), "/x/" + QString(40, QLatin1Char('z')) + "/q"};
    // Names of one folder whose bytes and texts order differently (UTF-8
    // puts a character beyond the BMP after U+FFFD, UTF-16 before it), or
    // agree (an ASCII byte before any other), with a common start or not.
    for (const char* name : {"e", "\xc3\xa9", "\xc3\xa9" "1", "\xc3\xa9" "2", "a\xc3\xa9", "a\xef\xbf\xbd",
                             "a\xf0\x9f\x98\x80", "a\xf0\x9f\x98\x80z", "\xee\x80\x80", "\xf0\x90\x80\x80", "a\xff",
                             "a\xff" "b", "a~", "a.b", "a/b", "abcdefgh", "abcdefghi", "abcdefgi", "abcdefg", "abcdefg\xc3\xa9",
                             "abcdefgh\xc3\xa9", "abcdefgh\xf0\x9f\x98\x80", "abcdefgh\xef\xbf\xbd"})
        paths << "/x/" + decodePath(QByteArray(name)) << "/x/sub/" + decodePath(QByteArray(name));
    for (const PathCase& tc : pathCases())
        paths << tc.path;
    auto sign = [](int v) { return (v > 0) - (v < 0); };
    for (const QString& a : paths) {
        for (const QString& b : paths) {
            ItemRef ra;
            ra.setPath(a);
            ItemRef rb;
            rb.setPath(b);
            EXPECT_EQ(sign(ra.comparePaths(rb)), sign(QString::compare(a, b)))
                << a.toStdString() << " / " << b.toStdString();
            EXPECT_EQ(sign(ra.pathKey().compare(rb.pathKey(), ra, rb)), sign(QString::compare(a, b)))
                << "keys: " << a.toStdString() << " / " << b.toStdString();
        }
    }
    // The same with the folders ranked once, and refs of a second record of
    // one folder's text among them.
    std::vector<ItemRef> refs(std::size_t(paths.size()));
    for (qsizetype i = 0; i < paths.size(); ++i)
        refs[std::size_t(i)].setPath(paths[i]);
    const ItemRef::SharedFolder again(QStringLiteral("/x/sub"));
    for (const char* name : {"a", "ab", "b", "abcdefgh", "abcdefghi", "e"}) {
        refs.emplace_back().setInFolder(again, name, std::strlen(name));
        paths << QStringLiteral("/x/sub/") + QString::fromLatin1(name);
    }
    std::vector<ItemRef::PathKey> keys;
    ItemRef::FolderRanks ranks;
    for (const ItemRef& r : refs) {
        keys.push_back(r.pathKey());
        ranks.add(keys.back());
    }
    ranks.order();
    for (std::size_t i = 0; i < refs.size(); ++i) {
        for (std::size_t j = 0; j < refs.size(); ++j) {
            const int c = ItemRef::FolderRanks::compare(keys[i], ranks.placeOf(keys[i]), refs[i], keys[j],
                                                        ranks.placeOf(keys[j]), refs[j]);
            EXPECT_EQ(sign(c), sign(QString::compare(paths[qsizetype(i)], paths[qsizetype(j)])))
                << "ranked: " << paths[qsizetype(i)].toStdString() << " / " << paths[qsizetype(j)].toStdString();
        }
    }
}

// The items of one folder share its path, and the last ref of a folder
// frees it (a thread's recent folders included, when the thread ends).
TEST(ItemRef, ItemsOfOneFolderShareItsPathUntilTheLastGoes)
{
    const qint64 before = ItemRef::liveFolders();
    std::thread([] {
        std::vector<ItemRef> refs(100);
        for (int i = 0; i < 100; ++i)
            refs[i].setPath(QStringLiteral("/tmp/shared folder/file %1.txt").arg(i));
        ItemRef elsewhere;
        elsewhere.setPath(QStringLiteral("/tmp/other/file.txt"));
        for (const ItemRef& r : refs)
            EXPECT_TRUE(r.sharesFolderWith(refs.front()));
        EXPECT_FALSE(elsewhere.sharesFolderWith(refs.front()));
        EXPECT_EQ(refs[42].path(), "/tmp/shared folder/file 42.txt");
    }).join();
    EXPECT_EQ(ItemRef::liveFolders(), before);
}

// A record's name read from its path follows the path it holds.
TEST(ItemRef, ARecordsNameIsReadFromItsPath)
{
    SearchItemInfo item;
    item.ref.setPath(decodePath(QByteArray("/tmp/x/n\xe9.txt")));
    item.setOriginalName(decodePath(QByteArray("n\xe9.txt")));
    EXPECT_EQ(item.originalName(), decodePath(QByteArray("n\xe9.txt")));
    EXPECT_FALSE(item.nameIsEmpty());
    // A name other than the last component is the record's own.
    item.setOriginalName("Shown Name");
    EXPECT_EQ(item.originalName(), "Shown Name");
    item.setOriginalName(QString());
    EXPECT_TRUE(item.originalName().isNull());
    EXPECT_TRUE(item.nameIsEmpty());
    EXPECT_FALSE(item.hasName());
}
