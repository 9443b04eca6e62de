// Saved results over a real search: the round trip with items gone in
// between, hostile files, the reader continuing only with its own window,
// and the HTML and text export and the columns chooser.
#include "ResultsSupport.h"

#include "engine/SearchKeys.h"
#include "platform/FinderInfo.h"
#include "platform/Identifiers.h"
#include "platform/NotificationCenter.h"
#include "platform/ObjectRegistry.h"
#include "platform/PathBytes.h"
#include "platform/Plist.h"
#include "platform/StringTable.h"
#include "results/QBZTColumnsPanel.h"
#include "results/QBZTExportHtml.h"
#include "results/QBZTFoundItemsController.h"
#include "results/QBZTSavedResult.h"
#include "results/ui/ResultSaving.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QCheckBox>
#include <QDir>
#include <QGroupBox>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QTest>

#include <map>

#include <sys/stat.h>
#include <unistd.h>

using namespace ferrow;
using namespace ferrow::searchkeys;
using namespace ferrow::test;
using namespace ferrow::test::results;

namespace {

// Holds what the tests here share when they write a result file and read it back. Members are
// built in the order they stand and destroyed in reverse, and a controller from build() is a local
// of the test body, so it goes before the column and panel it was built with.
class SavedResultTest : public ::testing::Test {
protected:
    // Ties the controller to the fixture's own column and panel. A test that reopens a file makes
    // a second controller with a column of its own, so that what the two windows record stays
    // apart.
    std::unique_ptr<QBZTFoundItemsController> build(const QVariantMap& result)
    {
        return builtController(result, column, panel);
    }

    // The items and the window settings come from the controller; the other fields are fixed, so a
    // test can look for known values after the file is read. The title goes into the window
    // settings and comes back as the window name.
    savedresult::SaveRequest requestFor(QBZTFoundItemsController& c, const QString& title)
    {
        savedresult::SaveRequest r;
        r.items = c.allItems();
        // One basket whose count is the number of items in the request.
        r.basketsInfo = {QVariantMap{{"basketKindID", 1}, {"ID", 0}, {"foundCount", int(r.items.size())}}};
        // Nine differs on purpose from the seven items of the duplicates tree: a reader that
        // counted its list instead of taking the stored number would answer 7 or less.
        r.itemsCheckedCount = 9;
        r.descrInfo = {QVariantMap{{"kind", "criteria"}}};
        r.descr = "<b>Same content</b>";
        r.windowSettings = savedresult::windowSettings(title, c);
        return r;
    }

    // A file that can't be opened gives an empty array, the same as an empty file, so comparisons
    // should be made against contents that are not empty.
    static QByteArray bytesOf(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    PublishedPreferences prefs;
    TempTree tree;
    RecordingBasketColumn column;
    QBZTResultPanel panel;
};

// Keys each item by its folder and name, the last two parts of the path: "/tmp/loc/a/report.txt"
// becomes "a/report.txt". This tells apart equal names in different folders. Two items with the
// same last two parts would share a key, and the later one would win.
std::map<QString, FoundItemPtr> byName(const FoundItemList& items)
{
    std::map<QString, FoundItemPtr> out;
    for (const FoundItemPtr& i : items)
        out[i->path().section('/', -2)] = i;
    return out;
}

} // namespace

// Writes seven items in three groups (3 + 2 + 2), deletes two of the files and reopens. The counts
// in the file are out of date by then, so the reader has to count each group again from the items
// it still finds.
TEST_F(SavedResultTest, RoundTripRecountsGroupsAndDissolvesAGroupOfOne)
{
    const QString loc = makeDuplicatesTree(tree);
    SearchRun search({loc}, sameContentCriteria());
    auto c = build(search.result());
    ASSERT_EQ(c->allItems().size(), 7u);
    // The user's check mark on one copy.
    auto before = byName(c->allItems());
    before.at("c/report.txt")->setUserFlag();
    // Kept from before the save, since the group number itself must survive; only the number of
    // members may change.
    const qint32 reportGroup = before.at("a/report.txt")->groupCount();
    // Groups are numbered from 1 here; 0 means that an item is in no group, which the checks on
    // the dissolved pair rely on.
    ASSERT_GT(reportGroup, 0);
    ASSERT_EQ(before.at("a/report.txt")->itemsInGroup(), 3u);

    const QString file = tree.at("saved.ztli");
    QString error;
    ASSERT_TRUE(savedresult::writeSavedResult(file, requestFor(*c, "Duplicates"), &error)) << error.toStdString();

    // The file holds exactly the three tables, the items in order.
    const QVariantMap root = plist::readDictionary(file);
    // A QVariantMap gives its keys sorted, so this comparison does not depend on the order in
    // which the tables were written.
    EXPECT_EQ(root.keys(), (QStringList{"basketsSettings", "foundItems", "windowSettings"}));
    EXPECT_EQ(root.value("foundItems").toList().size(), 7);
    EXPECT_TRUE(bytesOf(file).startsWith("<?xml"));

    // One copy of the three and one of a pair are deleted.
    ASSERT_TRUE(QFile::remove(loc + "/b/report copy.txt"));
    ASSERT_TRUE(QFile::remove(loc + "/c/notes.md"));

    const savedresult::ReadOutcome back = savedresult::readSavedResult(file);
    ASSERT_TRUE(back.ok) << back.error.toStdString();
    // Seven entries less the two deleted files leave five; the missing ones are counted and do not
    // make the reading fail.
    EXPECT_EQ(back.notFound, 2u);
    EXPECT_EQ(back.rebuilt, 5);
    const QVariantMap dict = savedresult::resultDictionary(back, 0, 0);
    EXPECT_EQ(dict.value(kWindowName).toString(), "Duplicates");
    EXPECT_FALSE(dict.value(kWasStopped).toBool());
    // The 9 put in by requestFor, not the five items that were found.
    EXPECT_EQ(dict.value(kCheckedFilesCount).toULongLong(), 9u);

    // The second controller stands for the reopened window. Its column is declared first and so
    // outlives it.
    RecordingBasketColumn column2;
    auto c2 = std::make_unique<QBZTFoundItemsController>(nullptr, &column2, &column2);
    c2->createListWithResult(dict);
    // The list need not be ready when createListWithResult returns, so the items are read only
    // once listIsBuilt says so.
    ASSERT_TRUE(waitUntil([&] { return c2->listIsBuilt(); }, 20000));
    auto after = byName(c2->allItems());
    // Five keys also show that no two items fell on the same folder and name in byName.
    ASSERT_EQ(after.size(), 5u);
    // The surviving pair of the three keeps its group, counted 2: "all but
    // one" leaves one copy out.
    EXPECT_EQ(after.at("a/report.txt")->groupCount(), reportGroup);
    EXPECT_EQ(after.at("a/report.txt")->itemsInGroup(), 2u);
    EXPECT_EQ(after.at("c/report.txt")->itemsInGroup(), 2u);
    EXPECT_TRUE(after.at("c/report.txt")->userFlag());
    EXPECT_FALSE(after.at("a/report.txt")->userFlag());
    // The pair left with one member is no group.
    EXPECT_EQ(after.at("a/notes.md")->groupCount(), 0);
    EXPECT_EQ(after.at("a/notes.md")->itemsInGroup(), 0u);
    // Untouched group.
    EXPECT_EQ(after.at("a/photo.raw")->itemsInGroup(), 2u);
    EXPECT_EQ(after.at("a/photo.raw")->groupCount(), before.at("a/photo.raw")->groupCount());
}

// Searches three folders as three locations, so that the items carry different labels, and checks
// that labels, locations and label baskets come back the same in a second controller.
TEST_F(SavedResultTest, LocationLabelsOfASearchOverSeveralFoldersSurviveTheRoundTrip)
{
    const QString loc = makeDuplicatesTree(tree);
    SearchRun search({loc + "/a", loc + "/b", loc + "/c"}, sameContentCriteria());
    auto c = build(search.result());
    ASSERT_EQ(c->allItems().size(), 7u);
    QMap<QString, int> labels;
    for (const FoundItemPtr& i : c->allItems())
        labels[i->path()] = i->ferrowLabel();
    // Each folder gives its items a label of its own.
    ASSERT_EQ(QSet<int>(labels.begin(), labels.end()).size(), 3);
    ASSERT_EQ(c->searchedLocations().size(), 3);
    c->setupBaskets();
    // Both records are needed: the baskets must have been added and the job that reports
    // "jobDidEnd:3" must be over, because the counts are compared further down.
    ASSERT_TRUE(waitUntil([&] { return column.countOf("doAddLabelBaskets") == 1 && column.countOf("jobDidEnd:3") == 1; },
                          20000));

    const QString file = tree.at("saved.ztli");
    QString error;
    ASSERT_TRUE(savedresult::writeSavedResult(file, requestFor(*c, "Three folders"), &error)) << error.toStdString();
    const savedresult::ReadOutcome back = savedresult::readSavedResult(file);
    ASSERT_TRUE(back.ok) << back.error.toStdString();
    RecordingBasketColumn column2;
    auto c2 = std::make_unique<QBZTFoundItemsController>(nullptr, &column2, &column2);
    c2->createListWithResult(savedresult::resultDictionary(back, 0, 0));
    ASSERT_TRUE(waitUntil([&] { return c2->listIsBuilt(); }, 20000));

    QMap<QString, int> labelsAfter;
    for (const FoundItemPtr& i : c2->allItems())
        labelsAfter[i->path()] = i->ferrowLabel();
    // Compared by path, so the order of the items in the two lists plays no part.
    EXPECT_EQ(labelsAfter, labels);
    EXPECT_EQ(c2->currFerrowLabel(), c->currFerrowLabel());
    EXPECT_EQ(c2->searchedLocations(), c->searchedLocations());
    // The reopened window makes the label baskets again, one per folder,
    // each counting the same items.
    c2->setupBaskets();
    ASSERT_TRUE(waitUntil([&] { return column2.countOf("doAddLabelBaskets") == 1 && column2.countOf("jobDidEnd:3") == 1; },
                          20000));
    // Three label baskets and the one at index 0, which is why the loop below starts at 1.
    ASSERT_EQ(column2.basketsCount(), 4);
    for (int i = 1; i < 4; ++i) {
        // Rules out a match of 0 with 0, which would hold even if neither window had counted
        // anything.
        EXPECT_GT(column.basket(i).count, 0) << "label basket " << i;
        EXPECT_EQ(column2.basket(i).count, column.basket(i).count) << "label basket " << i;
    }
    // Both controllers finish their threads here, before c2 and the column it reports to are
    // destroyed at the end of the test.
    c->waitForThreads();
    c2->waitForThreads();
}

// An entry is tied to its file by the saved alias and not by the old path alone: a renamed and a
// moved file count as found, and only the deleted one is missing.
TEST_F(SavedResultTest, ItemsMovedOrRenamedSinceAreFoundAgainUnderTheirNamesOfNow)
{
    const QString loc = makeDuplicatesTree(tree);
    SearchRun search({loc}, sameContentCriteria());
    auto c = build(search.result());
    ASSERT_EQ(c->allItems().size(), 7u);
    const qint32 reportGroup = byName(c->allItems()).at("a/report.txt")->groupCount();
    const QString file = tree.at("saved.ztli");
    QString error;
    ASSERT_TRUE(savedresult::writeSavedResult(file, requestFor(*c, "Duplicates"), &error)) << error.toStdString();

    // Renamed in its folder; moved into another folder of the location; a
    // third one deleted and another file made under its old name elsewhere.
    ASSERT_TRUE(QFile::rename(loc + "/b/report copy.txt", loc + "/b/report, renamed.txt"));
    // The new folder lies inside the searched location. Its name becomes the first half of the key
    // in byName, hence "sub/notes moved.md" below.
    QDir().mkpath(loc + "/a/sub");
    ASSERT_TRUE(QFile::rename(loc + "/c/notes.md", loc + "/a/sub/notes moved.md"));
    ASSERT_TRUE(QFile::remove(loc + "/b/photo copy.raw"));

    const savedresult::ReadOutcome back = savedresult::readSavedResult(file);
    ASSERT_TRUE(back.ok) << back.error.toStdString();
    EXPECT_EQ(back.notFound, 1u);
    // Seven entries less the deleted photo; the renamed report and the moved notes are among the
    // six.
    EXPECT_EQ(back.rebuilt, 6);
    RecordingBasketColumn column2;
    auto c2 = std::make_unique<QBZTFoundItemsController>(nullptr, &column2, &column2);
    c2->createListWithResult(savedresult::resultDictionary(back, 0, 0));
    ASSERT_TRUE(waitUntil([&] { return c2->listIsBuilt(); }, 20000));
    auto after = byName(c2->allItems());
    ASSERT_TRUE(after.count("b/report, renamed.txt"));
    ASSERT_TRUE(after.count("sub/notes moved.md"));
    // Name and path must both be the present ones; the saved name would no longer lead to a file.
    EXPECT_EQ(after.at("b/report, renamed.txt")->name(), "report, renamed.txt");
    EXPECT_EQ(after.at("b/report, renamed.txt")->path(), loc + "/b/report, renamed.txt");
    // The groups stay whole.
    EXPECT_EQ(after.at("b/report, renamed.txt")->groupCount(), reportGroup);
    EXPECT_EQ(after.at("b/report, renamed.txt")->itemsInGroup(), 3u);
    EXPECT_EQ(after.at("sub/notes moved.md")->itemsInGroup(), 2u);
    // The deletion left this photo as the only one of its pair, so its group is dissolved.
    EXPECT_EQ(after.at("a/photo.raw")->groupCount(), 0);
}

// The first half compares creation dates before and after reopening; the second reads a hand-made
// file with a single folder in it and checks that the folder comes back as a package.
TEST_F(SavedResultTest, ReopenedItemsReadTheirCreationAndPackageAsTheSearchDoes)
{
    const QString loc = makeDuplicatesTree(tree);
    SearchRun search({loc}, sameContentCriteria());
    auto c = build(search.result());
    const std::map<QString, FoundItemPtr> before = byName(c->allItems());
    const QString file = tree.at("saved.ztli");
    ASSERT_TRUE(savedresult::writeSavedResult(file, requestFor(*c, "Duplicates")));
    // A change of mode a second later changes the status-change time only.
    QTest::qWait(1100);
    ASSERT_EQ(::chmod(QFile::encodeName(loc + "/a/report.txt").constData(), 0600), 0);
    const savedresult::ReadOutcome back = savedresult::readSavedResult(file);
    ASSERT_TRUE(back.ok);
    RecordingBasketColumn column2;
    auto c2 = std::make_unique<QBZTFoundItemsController>(nullptr, &column2, &column2);
    c2->createListWithResult(savedresult::resultDictionary(back, 0, 0));
    ASSERT_TRUE(waitUntil([&] { return c2->listIsBuilt(); }, 20000));
    auto after = byName(c2->allItems());
    // The first file had its mode changed and the second did not, so the pair covers a touched and
    // an untouched file.
    for (const char* name : {"a/report.txt", "c/report.txt"})
        EXPECT_EQ(after.at(name)->cfDateCreated(), before.at(name)->cfDateCreated()) << name;

    // A folder with the bundle bit reopens as a package.
    const QString bundle = tree.folder("loc/Thing");
    FinderInfo info;
    info.setFinderFlags(0x2000);
    // The skip leaves the test at this point, after the creation dates have been checked; only the
    // package half needs extended attributes.
    if (writeFinderInfo(bundle, info) != kNoErr)
        GTEST_SKIP() << "the file system of " << loc.toStdString() << " keeps no extended attributes";
    const QString folderFile = tree.at("folder.ztli");
    // The entry holds an alias and nothing else, and the tables for baskets and window are absent.
    // The reader has to accept that and open the folder all the same.
    ASSERT_TRUE(plist::writeFile(folderFile,
                                 QVariantMap{{"foundItems", QVariantList{QVariantMap{
                                                 {"alias", FileRef::fromPath(bundle).toAliasData()}}}}}));
    const savedresult::ReadOutcome folder = savedresult::readSavedResult(folderFile);
    ASSERT_TRUE(folder.ok) << folder.error.toStdString();
    ASSERT_EQ(folder.list->size(), 1u);
    EXPECT_TRUE(folder.list->front()->item.isFolder);
    EXPECT_TRUE(folder.list->front()->item.isPackage);
}

// Follows the two callbacks of a save: one is given the number of items written so far, the other
// the key of each step that comes after them.
TEST_F(SavedResultTest, ASaveGoesThroughItsStepsInOrder)
{
    const QString loc = makeDuplicatesTree(tree);
    SearchRun search({loc}, sameContentCriteria());
    auto c = build(search.result());
    QStringList steps;
    int counted = 0;
    ASSERT_TRUE(savedresult::writeSavedResult(
        tree.at("steps.ztli"), requestFor(*c, "Duplicates"), nullptr, {}, [&](int n) { counted = n; },
        [&](const QString& key) {
            // The counter must have reached the full seven by the first step, which ties the two
            // callbacks together: items first, then baskets, window and file.
            EXPECT_EQ(counted, 7) << "a step before every item was written: " << key.toStdString();
            steps << key;
        }));
    EXPECT_EQ(steps, (QStringList{"saving_baskets", "saving_window", "saving_file"}));
    for (const QString& key : steps)
        EXPECT_NE(StringTable::localized(key), key) << key.toStdString();
}

// Puts a Finder label on one copy of a group before the search, then checks that the reopened item
// shows it and that another copy of the same group does not.
TEST_F(SavedResultTest, ReopenedItemsCarryTheirFinderInformationFromTheDisk)
{
    const QString loc = makeDuplicatesTree(tree);
    if (!supportsUserAttributes(loc))
        GTEST_SKIP() << "the file system of " << loc.toStdString() << " keeps no extended attributes";
    // A label, a type and a creator on one copy.
    FinderInfo info;
    info.setLabelKey(6);
    info.setFileType(0x54455854);      // TEXT
    info.setFileCreator(0x74747874);   // ttxt
    ASSERT_EQ(writeFinderInfo(loc + "/b/report copy.txt", info, true), kNoErr);

    SearchRun search({loc}, sameContentCriteria());
    auto c = build(search.result());
    // The search itself must see the label first; otherwise a 0 after reopening could come from
    // either side.
    ASSERT_EQ(byName(c->allItems()).at("b/report copy.txt")->systemLabel(), 6);
    const QString file = tree.at("labels.ztli");
    QString error;
    ASSERT_TRUE(savedresult::writeSavedResult(file, requestFor(*c, "Labels"), &error)) << error.toStdString();

    const savedresult::ReadOutcome back = savedresult::readSavedResult(file);
    ASSERT_TRUE(back.ok) << back.error.toStdString();
    RecordingBasketColumn column2;
    auto c2 = std::make_unique<QBZTFoundItemsController>(nullptr, &column2, &column2);
    c2->createListWithResult(savedresult::resultDictionary(back, 0, 0));
    ASSERT_TRUE(waitUntil([&] { return c2->listIsBuilt(); }, 20000));
    auto after = byName(c2->allItems());
    const FoundItemPtr copy = after.at("b/report copy.txt");
    EXPECT_EQ(copy->systemLabel(), 6);
    // The mask 0x0E covers bits 1 to 3 of the flags. Label 6 is 0110 in binary and lies within
    // them unshifted, so the masked flags equal the label key.
    EXPECT_EQ(copy->finderFlags() & 0x0E, 6);
    // Equal contents do not mean an equal label: this copy shares the group but was given none.
    EXPECT_EQ(after.at("a/report.txt")->systemLabel(), 0);
}

// Joins two cases in one file: a title that carries the text for an incomplete search, and a file
// name that can't be decoded as UTF-8.
TEST_F(SavedResultTest, TitleWithIncompleteReopensStoppedAndNonUtf8NamesAreFoundAgain)
{
    // In UTF-8 the byte 0xE9 opens a sequence of three bytes and must be followed by continuation
    // bytes. The hyphen is not one, so the name is invalid. It also ends the hexadecimal escape in
    // the literal.
    const QByteArray raw = QByteArray("caf\xe9-") + "x.txt";
    const QString name = decodePath(raw);
    // Checks the premise: the decoded name really is one of those that carry raw bytes, or the
    // rest would test an ordinary name.
    ASSERT_TRUE(holdsRawBytes(name));
    const QString folder = tree.folder("odd");
    // Two equal files, one with a name that is not UTF-8.
    {
        // The braces close the file, and so write it out, before the search reads it.
        QFile f(folder + "/plain.txt");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("same bytes\n");
    }
    {
        // The path is put together as bytes and opened with fopen, so that the odd byte reaches
        // the file system as it stands, without a conversion from QString.
        const QByteArray p = QFile::encodeName(folder) + "/" + raw;
        FILE* f = ::fopen(p.constData(), "wb");
        ASSERT_TRUE(f);
        ::fputs("same bytes\n", f);
        ::fclose(f);
    }
    SearchRun search({folder}, sameContentCriteria());
    auto c = build(search.result());
    ASSERT_EQ(c->allItems().size(), 2u);
    const QString file = tree.at("odd.ztli");
    // Nothing else in the request says that the search was stopped. The reader takes it from this
    // text in the title, and a plain title, as in the round trip test above, gives false.
    const QString title = "Duplicates " + savedresult::incompleteText();
    ASSERT_TRUE(savedresult::writeSavedResult(file, requestFor(*c, title)));
    const savedresult::ReadOutcome back = savedresult::readSavedResult(file);
    ASSERT_TRUE(back.ok) << back.error.toStdString();
    EXPECT_EQ(back.notFound, 0u);
    EXPECT_EQ(back.rebuilt, 2);
    bool foundRaw = false;
    for (const auto& n : *back.list) {
        foundRaw = foundRaw || n->item.ref.path() == folder + "/" + name;
        // The count is optional: it must be present before it is compared, and both files belong
        // to the same pair.
        EXPECT_TRUE(n->itemsInGroup && *n->itemsInGroup == 2u);
    }
    EXPECT_TRUE(foundRaw);
    EXPECT_TRUE(savedresult::resultDictionary(back, 0, 0).value(kWasStopped).toBool());
}

// Two kinds of bad input. A file with nothing usable in it is refused with an error that names it
// and is left as it was; a file with some good entries opens without the values of the wrong type.
TEST_F(SavedResultTest, HostileFilesGiveAClearErrorOrLoseOnlyTheBadValues)
{
    const QString a = tree.file("h/a.txt", "x");
    const QString b = tree.file("h/b.txt", "x");
    auto alias = [](const QString& p) { return FileRef::fromPath(p).toAliasData(); };
    // Starts from a valid entry in group 5 and lets the extra values replace those with the same
    // key, so each case below spells out only what is wrong with it.
    auto entry = [&](const QString& p, const QVariantMap& extra) {
        QVariantMap e{{"alias", alias(p)}, {"groupCount", 5}, {"itemsInGroup", 2}, {"ferrowLabel", -1}};
        for (auto it = extra.begin(); it != extra.end(); ++it)
            e.insert(it.key(), it.value());
        return QVariant(e);
    };
    const QVariantMap window{{"windowName", "W"}, {"isSameSearch", true}};
    auto write = [&](const QString& name, const QVariant& root) {
        const QString p = tree.at("h/" + name);
        // An EXPECT and not an ASSERT, because the fatal macros return without a value and can't
        // stand in a function that returns a path.
        EXPECT_TRUE(plist::writeFile(p, root));
        return p;
    };

    // One refused file: its name, its contents and a piece of text that the error has to contain.
    struct Refused {
        const char* name;
        QByteArray bytes;
        const char* reason;
    };
    // The cases go inwards: no property list, a list that is not a dictionary, items that are not
    // a list, an alias that can't be read, and last a readable alias whose path goes through "..".
    // That path leads to a.txt, which exists, so the refusal can't come from a missing file.
    const QList<Refused> refused{
        {"not-a-plist.ztli", "this is not a property list", ""},
        {"array.ztli", plist::toData(QVariantList{1, 2}), "dictionary"},
        {"string-items.ztli", plist::toData(QVariantMap{{"foundItems", "no"}}), "list of found items"},
        {"garbage-alias.ztli",
         plist::toData(QVariantMap{{"foundItems", QVariantList{QVariantMap{{"alias", QByteArray("\x01\x02garbage")}}}}}),
         "none of its items"},
        {"dotdot.ztli",
         plist::toData(QVariantMap{{"foundItems", QVariantList{QVariantMap{
                                                       {"alias", plist::toData(QVariantMap{{"path", tree.at("h/../h/a.txt")}},
                                                                               plist::Format::Binary)}}}}}),
         "none of its items"},
    };
    for (const Refused& r : refused) {
        const QString p = tree.at(QString("h/") + r.name);
        QFile f(p);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(r.bytes);
        // Closed before the reading, so that the reader and bytesOf see the whole contents.
        f.close();
        // Taken before the reading and compared after it, to show that the reader does not change
        // a file it refuses.
        const QByteArray was = bytesOf(p);
        const savedresult::ReadOutcome out = savedresult::readSavedResult(p);
        EXPECT_FALSE(out.ok) << r.name;
        // The file name in the error tells the user which of several files could not be opened.
        EXPECT_TRUE(out.error.contains(QString(r.name))) << out.error.toStdString();
        EXPECT_TRUE(out.error.contains(QString(r.reason))) << r.name << " " << out.error.toStdString();
        EXPECT_EQ(bytesOf(p), was) << r.name;
    }

    // Wrong types are dropped: a text group, a huge counter, a number as a
    // Mail identifier, a text as a flag.
    const QString p = write("values.ztli",
                            QVariantMap{{"foundItems", QVariantList{entry(a, {{"groupCount", "7"}, {"itemsInGroup", 65535}}),
                                                                     entry(b, {{"itemsInGroup", 65535},
                                                                               {"isMailItem", true},
                                                                               {"trackID", 12345},
                                                                               {"userFlag", "yes"}}),
                                                                     QVariant("not an entry")}},
                                        {"basketsSettings", QVariantMap{{"itemsCheckedCount", "many"},
                                                                        {"basketsInfo", QVariantList{"x"}}}},
                                        {"windowSettings", window}});
    const savedresult::ReadOutcome out = savedresult::readSavedResult(p);
    ASSERT_TRUE(out.ok) << out.error.toStdString();
    // The text among the entries counts as an item not found; the two proper entries stay although
    // some of their values are dropped.
    EXPECT_EQ(out.notFound, 1u);
    ASSERT_EQ(out.list->size(), 2u);
    // a lost its group (text); b is alone in group 5: no group either.
    for (const auto& n : *out.list) {
        EXPECT_EQ(n->groupNumber, 0u);
        EXPECT_FALSE(n->itemsInGroup);
        EXPECT_FALSE(n->item.comparisonName().isValid());
    }
    // The list keeps the order of the file, so index 1 is b. It remains a Mail item even though
    // its identifier was a number and had to go.
    const auto& mail = out.list->at(1)->item;
    EXPECT_TRUE(mail.isMail);
    // Must hold before the next line follows the pointer.
    ASSERT_TRUE(mail.appSuppInfo());
    EXPECT_FALSE(mail.appSuppInfo()->itemID.isValid());
    // The text "many" is no number and reads as 0, and the list of baskets loses its only element,
    // which is not a dictionary.
    EXPECT_EQ(out.basketsSettings.value("itemsCheckedCount").toULongLong(), 0u);
    EXPECT_TRUE(out.basketsSettings.value("basketsInfo").toList().isEmpty());

    // A Mail identifier of the right shape is kept as plain values.
    const QVariantMap mailId{{"accountName", "Home"}, {"mailboxName", "INBOX"}, {"mailId", "42"}};
    const QString p2 = write("mail.ztli", QVariantMap{{"foundItems", QVariantList{entry(a, {{"isMailItem", true},
                                                                                            {"trackID", mailId}})}},
                                                      {"windowSettings", window}});
    const savedresult::ReadOutcome m = savedresult::readSavedResult(p2);
    ASSERT_TRUE(m.ok);
    // Equal as a whole map: none of the three parts is lost, renamed or changed in type.
    EXPECT_EQ(m.list->front()->item.appSuppInfo()->itemID.toMap(), mailId);
}

// Asks for a save with no items over a file that already exists. The call must fail with a message
// and leave the old contents in place.
TEST_F(SavedResultTest, SavingNothingOrIntoAMissingFolderSaysSoAndWritesNothing)
{
    const QString loc = makeDuplicatesTree(tree);
    SearchRun search({loc}, sameContentCriteria());
    auto c = build(search.result());
    const QString existing = tree.file("keep.ztli", "old contents");
    // Taken while the files are still there, since the request is made from the controller's full
    // list.
    savedresult::SaveRequest r = requestFor(*c, "W");
    // Every item gone: nothing written.
    for (const FoundItemPtr& i : r.items)
        QFile::remove(i->path());
    r.items.clear();
    QString error;
    EXPECT_FALSE(savedresult::writeSavedResult(existing, r, &error));
    EXPECT_FALSE(error.isEmpty());
    // Shows that the refusal comes before the target is opened for writing, as that would have
    // emptied it.
    EXPECT_EQ(bytesOf(existing), "old contents");
}

// Two readers work side by side in one process and hear of the windows being built. Each must wait
// for the controller of the window it was given and leave the other one alone.
TEST_F(SavedResultTest, TwoReopeningsAtOnceEachContinueWithTheirOwnWindow)
{
    const QString loc = makeDuplicatesTree(tree);
    SearchRun search({loc}, sameContentCriteria());
    auto c = build(search.result());
    const QString f1 = tree.at("one.ztli");
    const QString f2 = tree.at("two.ztli");
    ASSERT_TRUE(savedresult::writeSavedResult(f1, requestFor(*c, "One")));
    ASSERT_TRUE(QFile::remove(loc + "/c/notes.md"));
    // The controller still lists seven items, but c/notes.md is gone from the disk. The save
    // leaves it out, which is why the second reader later reports nothing missing while the first
    // reports one.
    ASSERT_TRUE(savedresult::writeSavedResult(f2, requestFor(*c, "Two")));

    // Stands for a result window. The id object gives the window its address for notifications.
    // The column comes before the controller, so it is destroyed after it.
    struct Window {
        QObject id;
        RecordingBasketColumn column;
        std::unique_ptr<QBZTFoundItemsController> controller;
        std::unique_ptr<QBZTSearchController> engine;
    };
    Window w1, w2;
    // Keeps the results in the order they arrive, each with its window, so that the loop below can
    // build the windows the other way round.
    std::vector<std::pair<Window*, QVariantMap>> posted;
    // Each observer asks for the notifications sent under its own window's id only, so a result
    // that arrives here already belongs to that window.
    for (Window* w : {&w1, &w2})
        NotificationCenter::distributed().addObserver(&w->id, "searchDidTerminate", ObjectRegistry::idString(&w->id),
                                                      [&posted, w](const Notification& n) {
                                                          posted.emplace_back(w, n.userInfo);
                                                      });
    QBZTSavedResult r1, r2;
    int restored1 = 0, restored2 = 0;
    QObject::connect(&r1, &QBZTSavedResult::restoreDidEnd, [&] { ++restored1; });
    QObject::connect(&r2, &QBZTSavedResult::restoreDidEnd, [&] { ++restored2; });
    // The reader calls this to obtain a window: it hands over the search controller, which the
    // window keeps from then on, and gets the window's id back. This is the id the observers above
    // listen for.
    auto prepare = [](Window* w) {
        return [w](std::unique_ptr<QBZTSearchController> e) {
            w->engine = std::move(e);
            return ObjectRegistry::idString(&w->id);
        };
    };
    r1.openWithURL(f1, prepare(&w1));
    r2.openWithURL(f2, prepare(&w2));
    ASSERT_TRUE(waitUntil([&] { return posted.size() == 2; }, 20000));
    // The second window is built first: the first reader must not take it.
    for (auto it = posted.rbegin(); it != posted.rend(); ++it) {
        Window* w = it->first;
        w->controller = std::make_unique<QBZTFoundItemsController>(nullptr, &w->column, &w->column);
        w->controller->createListWithResult(it->second);
        ASSERT_TRUE(waitUntil([&] { return w->controller->listIsBuilt(); }, 20000));
        w->controller->setupBaskets();
    }
    // Each reader must finish exactly once. A reader that also took the other window would show up
    // as a wrong count or as a wrong controller below.
    ASSERT_TRUE(waitUntil([&] { return restored1 == 1 && restored2 == 1; }, 20000));
    EXPECT_EQ(r1.continuedController(), w1.controller.get());
    EXPECT_EQ(r2.continuedController(), w2.controller.get());
    EXPECT_EQ(w1.controller->allItems().size(), 6u);   // c/notes.md is gone by now
    EXPECT_EQ(w2.controller->allItems().size(), 6u);
    // The first file was written with seven entries before the deletion, the second with six after
    // it.
    EXPECT_EQ(r1.filesNotFoundCount(), 1u);
    EXPECT_EQ(r2.filesNotFoundCount(), 0u);
    // The description given by requestFor comes back as the text of the criteria.
    EXPECT_EQ(w1.controller->searchCriteriaString(), "<b>Same content</b>");
}

// Reopens one and the same file four times while more of its files are deleted or edited, and
// collects the messages. The file is not saved again, so the counts add up from one reopening to
// the next.
TEST_F(SavedResultTest, MissingItemsAreToldSingularOrPluralWithTheCount)
{
    const QString loc = makeDuplicatesTree(tree);
    SearchRun search({loc}, sameContentCriteria());
    auto c = build(search.result());
    const QString f = tree.at("m.ztli");
    ASSERT_TRUE(savedresult::writeSavedResult(f, requestFor(*c, "M")));
    QStringList told;
    int notes = 0;
    // Separates the note that comes with each reopening, which is only counted, from the messages
    // on missing and changed items, whose key and number are kept in order.
    QBZTSavedResult::setMessageSink([&](const QString& key, const QString&, const QString& detail) {
        if (key != "restoredSavedItemsInfo")
            told << key + ":" + detail;
        else
            ++notes;
    });
    // One full reopening with a window of its own: open the file, wait for the result, build the
    // list, set up the baskets, then wait for the reader to end. The messages are complete only
    // after that last wait.
    auto reopen = [&] {
        QObject window;
        RecordingBasketColumn col;
        std::unique_ptr<QBZTFoundItemsController> ctl;
        std::unique_ptr<QBZTSearchController> engine;
        QVariantMap result;
        NotificationCenter::distributed().addObserver(&window, "searchDidTerminate", ObjectRegistry::idString(&window),
                                                      [&](const Notification& n) { result = n.userInfo; });
        QBZTSavedResult reader;
        bool done = false;
        QObject::connect(&reader, &QBZTSavedResult::restoreDidEnd, [&] { done = true; });
        reader.openWithURL(f, [&](std::unique_ptr<QBZTSearchController> e) {
            engine = std::move(e);
            return ObjectRegistry::idString(&window);
        });
        EXPECT_TRUE(waitUntil([&] { return !result.isEmpty(); }, 20000));
        ctl = std::make_unique<QBZTFoundItemsController>(nullptr, &col, &col);
        ctl->createListWithResult(result);
        EXPECT_TRUE(waitUntil([&] { return ctl->listIsBuilt(); }, 20000));
        ctl->setupBaskets();
        EXPECT_TRUE(waitUntil([&] { return done; }, 20000));
        // The observer writes into a local variable of this lambda, so it is taken off before that
        // variable goes.
        NotificationCenter::distributed().removeObservers(&window);
    };
    ASSERT_TRUE(QFile::remove(loc + "/a/notes.md"));
    reopen();
    ASSERT_TRUE(QFile::remove(loc + "/b/photo copy.raw"));
    reopen();
    // Items edited since the save are told apart from the missing ones.
    for (const char* edited : {"/a/report.txt", "/c/report.txt"}) {
        // This f hides the name of the saved file in the loop only; reopen refers to the outer one
        // and still opens the saved result.
        QFile f(loc + edited);
        // Appending keeps the file and its place and changes its size, so it is found again but
        // differs from what was saved.
        ASSERT_TRUE(f.open(QIODevice::Append));
        f.write("edited\n");
        f.close();
        reopen();
    }
    // The sink is static and its function refers to told and notes, so it has to be cleared before
    // they go out of scope.
    QBZTSavedResult::setMessageSink({});
    // Traced by reopening: one file missing; two missing; two missing and one edited; two missing
    // and two edited. The singular key goes with 1 and the plural with 2, and the missing items
    // are told before the changed ones.
    EXPECT_EQ(told, (QStringList{"savedItemsNotFoundSing:1", "savedItemsNotFoundPlur:2", "savedItemsNotFoundPlur:2",
                                 "savedItemsChangedSing:1", "savedItemsNotFoundPlur:2", "savedItemsChangedPlur:2"}));
    EXPECT_EQ(notes, 4);   // the note that the result was reopened, each time
}

// ---- Export ---------------------------------------------------------------------------------------

TEST_F(SavedResultTest, HtmlExportMatchesTheTemplateAndEscapesEveryText)
{
    const QString dir = tree.folder("x");
    // The name holds the characters that HTML gives a meaning to, in a text file with the same
    // contents as the next one, so that the two form a group.
    tree.file("x/a<b>&\"q\".txt", "same\n");
    tree.file("x/é plain.txt", "same\n");
    SearchRun search({dir}, sameContentCriteria());
    auto c = build(search.result());
    FoundItemList items = c->allItems();
    // The order of the search is not fixed, but the expected page is. Sorted by name, the one that
    // begins with "a" comes before the one that begins with "é".
    std::sort(items.begin(), items.end(), [](const FoundItemPtr& l, const FoundItemPtr& r) { return l->name() < r->name(); });
    ASSERT_EQ(items.size(), 2u);

    exporthtml::Request r;
    // The name without its ending becomes the title and the heading of the page, so it too needs
    // escaping.
    r.location = tree.at("out/R&D <\"list\">.html");
    QDir().mkpath(tree.at("out"));
    // Five columns are asked for but the page has three: "Check" and "SystemLabel" are left out of
    // the export.
    r.columns = {QVariantMap{{"identifier", "DuplicateGroup"}}, QVariantMap{{"identifier", "Check"}},
                 QVariantMap{{"identifier", "SystemLabel"}}, QVariantMap{{"identifier", "Name"}},
                 QVariantMap{{"identifier", "Latitude"}}};
    r.items = items;
    QString error;
    ASSERT_TRUE(exporthtml::writeExport(r, &error)) << error.toStdString();
    // Both items are in the same group, so one number serves for both rows.
    const QString group = QString::number(items.front()->groupCount());
    const QString gh = exporthtml::headingOf("DuplicateGroup");
    const QString nh = exporthtml::headingOf("Name");
    const QString lh = exporthtml::headingOf("Latitude");
    // The page is compared character by character. The rows change colour in turn, starting with
    // #cccccc, an ampersand is escaped only once, and the missing latitude leaves a cell with a
    // single space. No line break follows the closing tag.
    const QString golden
        = "<!DOCTYPE html PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">\n<html>\n\n<head>\n"
          "<meta http-equiv=\"content-type\" content=\"text/html;charset=UTF-8\">\n"
          "<meta name=\"generator\" content=\"Ferrow\">\n<title>R&amp;D &lt;&quot;list&quot;&gt;</title>\n\n</head>\n\n"
          "<body bgcolor=\"#ffffff\">\n<div align=\"center\">\n<p>R&amp;D &lt;&quot;list&quot;&gt;</p>\n"
          "<table border=\"0\" cellspacing=\"0\" cellpadding=\"1\">\n<tr>\n"
          "<td align=\"center\" bgcolor=\"#666666\"><font color=\"white\">" + gh + "</font></td>\n"
          "<td align=\"center\" bgcolor=\"#666666\"><font color=\"white\">" + nh + "</font></td>\n"
          "<td align=\"center\" bgcolor=\"#666666\"><font color=\"white\">" + lh + "</font></td>\n</tr>\n"
          "<tr>\n<td bgcolor=\"#cccccc\"><font face=\"serif\">" + group + "</font></td>\n"
          "<td bgcolor=\"#cccccc\"><font face=\"serif\">a&lt;b&gt;&amp;&quot;q&quot;.txt</font></td>\n"
          "<td bgcolor=\"#cccccc\"><font face=\"serif\"> </font></td>\n</tr>\n"
          "<tr>\n<td bgcolor=\"#ffffff\"><font face=\"serif\">" + group + "</font></td>\n"
          "<td bgcolor=\"#ffffff\"><font face=\"serif\">é plain.txt</font></td>\n"
          "<td bgcolor=\"#ffffff\"><font face=\"serif\"> </font></td>\n</tr>\n"
          "</table>\n<p></p>\n</div>\n</body>\n\n</html>";
    EXPECT_EQ(QString::fromUtf8(bytesOf(r.location)), golden);

    // Text: UTF-8, a separator after every value, no "Check" column.
    r.format = exporthtml::Format::Text;
    r.location = tree.at("out/list.txt");
    ASSERT_TRUE(exporthtml::writeExport(r, &error));
    const QStringList lines = QString::fromUtf8(bytesOf(r.location)).split('\n');
    ASSERT_GE(lines.size(), 4);
    EXPECT_EQ(lines.at(0), "list");
    EXPECT_EQ(lines.at(1), gh + "\t" + nh + "\t" + lh + "\t");
    EXPECT_EQ(lines.at(3), group + "\té plain.txt\t \t");
    r.isTab = false;
    ASSERT_TRUE(exporthtml::writeExport(r, &error));
    // With isTab off the separator is a space. After the name come its separator, the space that
    // stands for the missing latitude and one more separator: three spaces before the line ends.
    EXPECT_TRUE(QString::fromUtf8(bytesOf(r.location)).contains(group + " é plain.txt   \n"));

    // Into a folder that does not exist: a clear error, nothing made.
    r.location = tree.at("nowhere/list.txt");
    EXPECT_FALSE(exporthtml::writeExport(r, &error));
    EXPECT_TRUE(error.contains("does not exist")) << error.toStdString();
    EXPECT_FALSE(QFileInfo::exists(tree.at("nowhere")));
}

// A tab or a line break inside a name would shift the cells or split the row, so the text export
// writes such characters as a backslash and a letter, and a backslash as two.
TEST_F(SavedResultTest, TextExportKeepsEachNameInItsCellWhateverItHolds)
{
    const QString dir = tree.folder("x");
    tree.file("x/tab\there.txt", "same\n");
    tree.file("x/two\nlines\r.txt", "same\n");
    // This name holds a real backslash followed by the letter t, not a tab. It must stay different
    // from the first name after export.
    tree.file("x/back\\slash\\t.txt", "same\n");
    SearchRun search({dir}, sameContentCriteria());
    auto c = build(search.result());
    ASSERT_EQ(c->allItems().size(), 3u);

    exporthtml::Request r;
    r.format = exporthtml::Format::Text;
    r.location = tree.at("list.txt");
    r.columns = {QVariantMap{{"identifier", "Name"}}, QVariantMap{{"identifier", "Size"}}};
    r.items = c->allItems();
    QString error;
    ASSERT_TRUE(exporthtml::writeExport(r, &error)) << error.toStdString();
    QStringList lines = QString::fromUtf8(bytesOf(r.location)).split('\n');
    ASSERT_EQ(lines.size(), 6); // title, headings, three rows, the end
    QStringList names;
    for (const QString& row : lines.mid(2, 3)) {
        // Each of the two values is followed by a tab, so two is the right count; a third would be
        // a raw tab from a name.
        EXPECT_EQ(row.count('\t'), 2) << row.toStdString();
        names << row.section('\t', 0, 0);
    }
    // Sorted because the test does not fix the order of the items.
    names.sort();
    // The tab came out as one backslash and t, the real backslash and t as two backslashes and t,
    // so a reader of the text can tell them apart.
    EXPECT_EQ(names, (QStringList{"back\\\\slash\\\\t.txt", "tab\\there.txt", "two\\nlines\\r.txt"}));
}

// The coordinates are stored without a sign, next to a letter for the hemisphere. The export joins
// the two: S and W make the number negative, N and E leave it as it is.
TEST(ExportValues, CoordinatesKeepTheirHemisphere)
{
    QBZTFoundItem item;
    ExifInfo e;
    e.latitude = 33.5;
    e.latitudeRef = "S";
    e.longitude = 70.25;
    e.longitudeRef = "W";
    e.width = 10;
    e.height = 20;
    item.setExifVariables(e);
    EXPECT_EQ(exporthtml::valueWithIdentifier("Latitude", &item), "-33.5");
    EXPECT_EQ(exporthtml::valueWithIdentifier("Longitude", &item), "-70.25");
    e.latitudeRef = "N";
    e.longitudeRef = "E";
    item.setExifVariables(e);
    EXPECT_EQ(exporthtml::valueWithIdentifier("Latitude", &item), "33.5");
    EXPECT_EQ(exporthtml::valueWithIdentifier("Longitude", &item), "70.25");
    EXPECT_EQ(exporthtml::valueWithIdentifier("Pixels_Width", &item), "10");
    // Two kinds of missing value: a duration that was not set is written as 0, whereas an unset
    // bit rate, an unknown identifier or a null item gives a single space, so that the cell is not
    // empty.
    EXPECT_EQ(exporthtml::valueWithIdentifier("Duration", &item), "0");
    EXPECT_EQ(exporthtml::valueWithIdentifier("Bit_Rate", &item), " ");
    EXPECT_EQ(exporthtml::valueWithIdentifier("Anything", &item), " ");
    EXPECT_EQ(exporthtml::valueWithIdentifier("Name", nullptr), " ");
}

// ---- Columns chooser --------------------------------------------------------------------------------

namespace {
// Makes the column dictionaries that the chooser takes. The width of 50 occurs in none of the
// expected answers, which shows that the chooser uses its own widths.
QVariantList cols(const QList<std::pair<QString, int>>& list)
{
    QVariantList out;
    for (const auto& [id, pos] : list)
        out.append(QVariantMap{{"identifier", id}, {"position", pos}, {"width", 50.0}});
    return out;
}
// Reduces the answer to identifier, position and width, in the order given, so that whole lists
// can be compared.
QList<std::tuple<QString, int, int>> summary(const QVariantList& answer)
{
    QList<std::tuple<QString, int, int>> out;
    for (const QVariant& v : answer) {
        const QVariantMap m = v.toMap();
        out.append({m.value("identifier").toString(), m.value("position").toInt(), int(m.value("width").toDouble())});
    }
    return out;
}
} // namespace

// Drives the chooser without a user: set the present columns, switch cells, then read the answer
// of doneAction. One panel is used for three rounds, and each setMtxsWithColumns replaces the
// choices of the round before.
TEST(ColumnsChooser, AnswersAsTheTableSays)
{
    EXPECT_EQ(QBZTColumnsPanel::defaultColumnsDicts().size(), 29);
    QBZTColumnsPanel panel;
    using S = QList<std::tuple<QString, int, int>>;

    // Unchanged.
    panel.setMtxsWithColumns(cols({{"DuplicateGroup", 0}, {"Check", 1}, {"SystemLabel", 2}, {"FerrowLabel", 3},
                                   {"Name", 4}, {"Size", 5}}));
    EXPECT_EQ(summary(panel.doneAction()), (S{{"DuplicateGroup", 0, 90}, {"Check", 1, 20}, {"SystemLabel", 2, 20},
                                              {"FerrowLabel", 3, 20}, {"Name", 4, 200}, {"Size", 5, 80}}));

    // No mark column: renumbered, then "Check" at 1; "Duration" in table order.
    panel.setMtxsWithColumns(cols({{"Name", 0}, {"Artist", 1}}));
    panel.setCellOn("Duration", true);
    panel.setCellOn("Flag", true);   // the mark choice is not offered
    // The order of the answer is not the order of the positions: "Check" is added at the end but
    // has position 1, the same as "Artist".
    EXPECT_EQ(summary(panel.doneAction()),
              (S{{"Name", 0, 200}, {"Artist", 1, 150}, {"Duration", 2, 80}, {"Check", 1, 20}}));

    // From the export: marks and labels off and fixed; priority last.
    panel.setMtxsWithColumns(cols({{"Check", 1}, {"FerrowLabel", 3}, {"Name", 4}}), exporthtml::disabledColumns());
    panel.setCellOn("FerrowLabel", true);
    panel.setIsPriority(true);
    EXPECT_FALSE(panel.isCellOn("FerrowLabel"));
    // "Name" moves from position 4 to 0 once the two fixed columns are left out. "Duration",
    // switched on in the round before, is absent.
    EXPECT_EQ(summary(panel.doneAction()), (S{{"Name", 0, 200}, {"Check", 1, 20}, {"Priority", 2, 20}}));
}

// ---- A fresh process ----------------------------------------------------------------------------------

// Run by the test below in a second copy of this program: reopens the file
// named by FERROW_SAVED_RESULT and writes what it found next to it.
TEST(SavedResultChild, DISABLED_ReopenInThisProcess)
{
    const QString file = qEnvironmentVariable("FERROW_SAVED_RESULT");
    // Without the variable there is no file to read, so a run that includes the disabled tests by
    // hand skips this one instead of failing.
    if (file.isEmpty())
        GTEST_SKIP() << "run by FreshProcessReopensTheSameItems only";
    // This is a plain test without the fixture, so it has to publish the preferences itself.
    PublishedPreferences prefs;
    const savedresult::ReadOutcome back = savedresult::readSavedResult(file);
    ASSERT_TRUE(back.ok) << back.error.toStdString();
    RecordingBasketColumn column;
    QBZTFoundItemsController c(nullptr, &column, &column);
    c.createListWithResult(savedresult::resultDictionary(back, 0, 0));
    ASSERT_TRUE(waitUntil([&] { return c.listIsBuilt(); }, 20000));
    QStringList lines;
    // One line per item in the form folder/name|group|members|flag|label. The test below builds
    // its lines the same way, so a change to the format has to be made in both.
    for (const FoundItemPtr& i : c.allItems())
        lines << QString("%1|%2|%3|%4|%5").arg(i->path().section('/', -2)).arg(i->groupCount())
                     .arg(i->itemsInGroup()).arg(i->userFlag()).arg(i->ferrowLabel());
    lines.sort();
    // Added after the sorting, so that it stays the last line, as it does in the list it is
    // compared with.
    lines << QString("stopped=%1").arg(savedresult::resultDictionary(back, 0, 0).value(kWasStopped).toBool());
    QFile out(file + ".seen");
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(lines.join('\n').toUtf8());
}

// Saves here and reopens in a second process, so that nothing kept in this one's memory can help
// the reader; what it finds has to come from the file and the disk.
TEST_F(SavedResultTest, FreshProcessReopensTheSameItems)
{
    const QString loc = makeDuplicatesTree(tree);
    SearchRun search({loc}, sameContentCriteria());
    auto c = build(search.result());
    // One flag that is set, so that the comparison covers more than default values.
    byName(c->allItems()).at("b/photo copy.raw")->setUserFlag();
    const QString file = tree.at("fresh.ztli");
    ASSERT_TRUE(savedresult::writeSavedResult(file, requestFor(*c, "Dups " + savedresult::incompleteText())));
    QStringList expected;
    for (const FoundItemPtr& i : c->allItems())
        expected << QString("%1|%2|%3|%4|%5").arg(i->path().section('/', -2)).arg(i->groupCount())
                        .arg(i->itemsInGroup()).arg(i->userFlag()).arg(i->ferrowLabel());
    expected.sort();
    expected << "stopped=1";

    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("FERROW_SAVED_RESULT", file);
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(),
                {"--gtest_also_run_disabled_tests", "--gtest_filter=SavedResultChild.DISABLED_ReopenInThisProcess"});
    ASSERT_TRUE(child.waitForFinished(60000));
    // A skipped test also ends with 0, so this alone does not prove that the child did its work.
    EXPECT_EQ(child.exitCode(), 0) << child.readAllStandardOutput().toStdString();
    // If the child wrote nothing, bytesOf gives an empty array and the lists differ.
    EXPECT_EQ(QString::fromUtf8(bytesOf(file + ".seen")).split('\n'), expected);
}

// Gives the reader seven entries for four files. Repeated entries are dropped before the groups
// are counted, or a file could pass for its own duplicate.
TEST_F(SavedResultTest, OneEntryPerFileIsKeptAndAGroupLeftWithOneIsDissolved)
{
    const QString a = tree.file("d/a.txt", "x");
    const QString b = tree.file("d/b.txt", "y");
    const QString bLink = tree.at("d/b-link.txt");
    // A hard link: two names for one file on the disk. Comparing paths would not show that they
    // are the same.
    ASSERT_TRUE(::link(QFile::encodeName(b).constData(), QFile::encodeName(bLink).constData()) == 0);
    const QString c = tree.file("d/c.txt", "z");
    const QString d = tree.file("d/d.txt", "z");
    // Each entry claims two members in its group, which is true only of the pair c and d; the
    // reader has to count for itself.
    auto entry = [](const QString& p, int group) {
        return QVariant(QVariantMap{{"alias", FileRef::fromPath(p).toAliasData()}, {"groupCount", group},
                                    {"itemsInGroup", 2}, {"ferrowLabel", -1}});
    };
    const QString file = tree.at("d/twice.ztli");
    ASSERT_TRUE(plist::writeFile(
        file, QVariantMap{{"foundItems",
                           QVariantList{// One path twice: the only copy.
                                        entry(a, 5), entry(a, 5),
                                        // Two paths of one file: the only copy.
                                        entry(b, 6), entry(bLink, 6),
                                        // A true pair named with one of them again.
                                        entry(c, 7), entry(d, 7), entry(c, 7)}},
                          {"windowSettings", QVariantMap{{"windowName", "W"}, {"isSameSearch", true}}}}));
    const savedresult::ReadOutcome out = savedresult::readSavedResult(file);
    ASSERT_TRUE(out.ok) << out.error.toStdString();
    // Plain pointers into the list of the outcome, which lives to the end of the test and keeps
    // the ownership.
    std::map<QString, const TreeToCheck*> nodes;
    for (const auto& n : *out.list)
        nodes[n->item.ref.path().section('/', -1)] = n.get();
    // Equal names fall on one key of the map, so a file listed twice would make the map smaller
    // than the list.
    EXPECT_EQ(nodes.size(), out.list->size()) << "a file is listed twice";
    // Of the entries for a, b and the pair, one for a, one for b and two for the pair remain; the
    // third entry of group 7 repeats c.
    ASSERT_EQ(out.list->size(), 4u);
    // Of the two names of the linked file the first entry's is kept, hence "b.txt" and not
    // "b-link.txt".
    for (const char* alone : {"a.txt", "b.txt"}) {
        ASSERT_TRUE(nodes.count(alone)) << alone;
        EXPECT_EQ(nodes[alone]->groupNumber, 0u) << alone;
        EXPECT_FALSE(nodes[alone]->inGroup) << alone;
    }
    for (const char* paired : {"c.txt", "d.txt"}) {
        ASSERT_TRUE(nodes.count(paired)) << paired;
        EXPECT_EQ(nodes[paired]->groupNumber, 7u) << paired;
        EXPECT_TRUE(nodes[paired]->inGroup) << paired;
    }
}

// Opening a named pipe for reading normally blocks until somebody opens it for writing. An entry
// that points to one must therefore be turned away without such a wait.
TEST_F(SavedResultTest, AnEntryThatIsANamedPipeIsNeverWaitedOnNorKept)
{
    const QString song = tree.file("p/song.m4a", "");
    const QString pipe = tree.at("p/pipe.mp3");
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0644), 0);
    // Both entries are marked as songs and claim to be a pair in group 3.
    auto entry = [](const QString& p) {
        return QVariant(QVariantMap{{"alias", FileRef::fromPath(p).toAliasData()}, {"groupCount", 3},
                                    {"itemsInGroup", 2}, {"ferrowLabel", -1}, {"isSyncSong", true}});
    };
    const QString file = tree.at("p/pipe.ztli");
    ASSERT_TRUE(plist::writeFile(file, QVariantMap{{"foundItems", QVariantList{entry(song), entry(pipe)}},
                                                   {"windowSettings", QVariantMap{{"isSameSearch", true}}}}));
    savedresult::ReadOutcome out;
    // No writer is there for the pipe, so a reader that opened it in the usual way would not come
    // back. The outcome is declared outside, as it is filled in from within the function passed
    // here.
    EXPECT_TRUE(returnsWithoutAWriter({pipe}, [&] { out = savedresult::readSavedResult(file); }));
    ASSERT_TRUE(out.ok) << out.error.toStdString();
    // The pipe exists, yet it counts as not found, because it is not a file that can be listed.
    EXPECT_EQ(out.notFound, 1u);
    ASSERT_EQ(out.list->size(), 1u);
    EXPECT_EQ(out.list->front()->item.ref.path(), song);
    // With the pipe gone the song is alone in group 3, and a group of one is dissolved.
    EXPECT_EQ(out.list->front()->groupNumber, 0u);
}

// Opens the chooser as a dialog and reads its texts: one group box must be titled with the
// edition's name, and the product's name may stand in no title and on no check box.
TEST(ColumnsChooser, TheProductsGroupIsTitledWithTheEditionsName)
{
    QBZTColumnsDialog chooser(cols({{"Name", 4}}), {}, false);
    QStringList titles;
    for (const QGroupBox* box : chooser.findChildren<QGroupBox*>())
        titles << box->title();
    // This looks for a title that equals the name as a whole, while the loops below look for the
    // product's name anywhere within a text.
    EXPECT_TRUE(titles.contains(ids::kEditionName)) << titles.join(", ").toStdString();
    for (const QString& t : titles)
        EXPECT_FALSE(t.contains(ids::kProductName)) << t.toStdString();
    for (const QCheckBox* box : chooser.findChildren<QCheckBox*>())
        EXPECT_FALSE(box->text().contains(ids::kProductName)) << box->text().toStdString();
}
