/*
 * Checks the library lists that a smart basket offers for iTunes, iPhoto, Aperture and Mail, from
 * reading a library to picking the ticked entries. The first tests call the static builders
 * directly with found items and a stop flag, and look at the entries, icons and outcome that come
 * back. The next ones run the check, choice and restore rules on small hand-made lists. The last
 * group drives a QBZTSBLibraryLists object whose workers read in the background, and holds the
 * readers at semaphores so that a stop, a second load or a waiting choice falls at a known moment.
 * There the lists must be destroyed only after the gates are open, because the destruction joins
 * the workers.
 */
#include "LibraryListFixtures.h"

#include "criteria/PaneOutlets.h"
#include "platform/NotificationCenter.h"
#include "smartbaskets/QBZTSBLibraryListModel.h"
#include "smartbaskets/QBZTSBLibraryLists.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSemaphore>

#include <unistd.h>

using namespace ferrow;
using namespace ferrow::test;
using namespace ferrow::test::lists;

namespace {

// Passed as the builders' stop flag where a list should be built to its end; a flag that is true
// ends the build with Outcome::Stopped instead.
const std::atomic<bool> kGo{false};

QVariantList entriesOf(const SBLibraryListPtr& l)
{
    return l ? l->entries : QVariantList();
}

// Takes the check values in entry order, so that one comparison covers the whole list: {0, 1, 0}
// means that only the second entry is ticked. A mixed check is -1.
QList<int> checks(const SBLibraryList& l)
{
    QList<int> out;
    for (const QVariant& e : l.entries)
        out.append(e.toMap().value("check").toInt());
    return out;
}

// Adds an icon for every entry, because the icons are a separate list that runs parallel to the
// entries.
SBLibraryList listOf(const QList<QVariantMap>& entries)
{
    SBLibraryList l;
    for (const QVariantMap& e : entries) {
        l.entries.append(e);
        l.icons.append(QString());
    }
    return l;
}

// Makes an entry with the keys a built one has, but with no children and with the id's text as its
// name, which is enough for the check and choice rules.
QVariantMap entry(const QVariant& id, int check, bool main = false)
{
    return {{"name", id.toString()}, {"check", check}, {"isFolder", false}, {"child", QVariantList{}},
            {"id", id},              {"isMainLibrary", main}};
}

} // namespace

// ---- Building the lists from library files ----------------------------------------------------

TEST(SBLibraryLists, ITunesListHoldsTheMusicEntryAndThePlaylistsWithFoundSongs)
{
    TempTree tree;
    writeITunesLibrary(usualPlaylists());
    const FoundItemList songs = tracks(tree, {17, 18, 19, 20});
    QBZTSBLibraryLists::Outcome outcome;
    // The real reader takes the library from the file in the test's home, so the file has to be
    // written before this call.
    const SBLibraryListPtr l = QBZTSBLibraryLists::iTunesList(SBLibraryReaders::real().iTunesPlaylists(), songs,
                                                               kGo, &outcome);
    ASSERT_TRUE(l);
    EXPECT_EQ(outcome, QBZTSBLibraryLists::Outcome::Built);
    const QStringList n = names(l->entries);
    // Stops the test here on a wrong count, since the lines below index up to n[2].
    ASSERT_EQ(n.size(), 3) << n.join(" | ").toStdString();
    // The Music playlist, ticked, holding every found song; the master,
    // smart and podcast lists and the list without found songs are absent.
    EXPECT_TRUE(n[0].startsWith("Music")) << n[0].toStdString();
    EXPECT_EQ(l->entry(0).value("check").toInt(), 1);
    EXPECT_TRUE(l->entry(0).value("isMainLibrary").toBool());
    EXPECT_EQ(childCount(l->entry(0)), 4);
    // Road trip holds tracks 17, 18 and 99, and 99 is not among the found songs: 2 found of 3, and
    // two children.
    EXPECT_EQ(n[1], "Road trip (2 found of 3)");
    EXPECT_EQ(l->entry(1).value("check").toInt(), 0);
    EXPECT_EQ(l->entry(1).value("id").toInt(), 5);
    EXPECT_EQ(childCount(l->entry(1)), 2);
    EXPECT_EQ(n[2], "Chill (1 found of 1)");
    EXPECT_EQ(l->icons, QStringList({"MBiTunesMusicPlaylist", "MBiTunes7Playlist", "MBiTunes7Playlist"}));
}

TEST(SBLibraryLists, MissingFoundItemsOrLibraryGiveNoList)
{
    TempTree tree;
    QBZTSBLibraryLists::Outcome outcome;
    // With an empty library as well as no items, the outcome names the missing items. An empty
    // list and an absent one count the same.
    EXPECT_FALSE(QBZTSBLibraryLists::iTunesList(QVariantList{}, FoundItemList{}, kGo, &outcome));
    EXPECT_EQ(outcome, QBZTSBLibraryLists::Outcome::NoFoundItems);
    EXPECT_FALSE(QBZTSBLibraryLists::iTunesList(QVariantList{}, std::nullopt, kGo, &outcome));
    EXPECT_EQ(outcome, QBZTSBLibraryLists::Outcome::NoFoundItems);
    // One found item is given here, so the outcome comes from the invalid QVariant that stands for
    // the library.
    EXPECT_FALSE(QBZTSBLibraryLists::iPhotoList(QVariant(), tracks(tree, {1}), kGo, &outcome));
    EXPECT_EQ(outcome, QBZTSBLibraryLists::Outcome::NoLibrary);
    // A stop request drops the half-built list.
    const std::atomic<bool> stop{true};
    // Track 17 is in Music and in Road trip, so this input would give a list if the flag were not
    // set.
    EXPECT_FALSE(QBZTSBLibraryLists::iTunesList(usualPlaylists(), tracks(tree, {17}), stop, &outcome));
    EXPECT_EQ(outcome, QBZTSBLibraryLists::Outcome::Stopped);
}

TEST(SBLibraryLists, IPhotoIdsAreComparedAsDecimalText)
{
    TempTree tree;
    // The keys are strings, while the found items below carry an int and a qint64. Album 4 guards
    // against matching parts of a number: neither "170" nor "7" may match 17. Album 3 holds a
    // found photo and is dropped for its type.
    writeIPhotoLibrary({album(1, "Photos", {"17", "18"}, {{"Master", true}}),
                        album(2, "Trip", {"17"}, {{"Album Type", "Regular"}}),
                        album(3, "Smart", {"17"}, {{"Album Type", "Smart"}}),
                        album(4, "Other", {"170", "7"}, {{"Album Type", "Regular"}})});
    const FoundItemList photos{libraryItem(tree, "a.jpg", 17), libraryItem(tree, "b.jpg", QVariant(qint64(18)))};
    const SBLibraryListPtr l = QBZTSBLibraryLists::iPhotoList(SBLibraryReaders::real().iPhotoAlbums(), photos, kGo);
    ASSERT_TRUE(l);
    ASSERT_EQ(l->count(), 2);
    EXPECT_TRUE(l->entry(0).value("isMainLibrary").toBool());
    EXPECT_EQ(l->entry(1).value("id").toInt(), 2);
    const QVariantList child = l->entry(1).value("child").toList();
    // Trip has the one key "17", so the photo with id 18 must not appear among its children.
    ASSERT_EQ(child.size(), 1);
    EXPECT_EQ(child[0].value<FoundItemPtr>()->trackID().toInt(), 17);
}

TEST(SBLibraryLists, ApertureMainAlbumIsFiveOfTypeThreeAndLowIdsAreSkipped)
{
    TempTree tree;
    // Flagged contains the found item "a", so it is missing from the result because of its id 7
    // and not for lack of photos. Project, with id 11, stays although its "c" was not found.
    const QVariantList albums{album(5, "Library", {"a", "b"}, {{"Album Type", "3"}}),
                              album(7, "Flagged", {"a"}, {{"Album Type", "1"}}),
                              album(11, "Project", {"a", "c"}, {{"Album Type", "4"}})};
    const FoundItemList items{libraryItem(tree, "a.jpg", "a"), libraryItem(tree, "b.jpg", "b")};
    const SBLibraryListPtr l = QBZTSBLibraryLists::apertureList(albums, items, {}, kGo);
    ASSERT_TRUE(l);
    ASSERT_EQ(l->count(), 2);
    EXPECT_TRUE(l->entry(0).value("isMainLibrary").toBool());
    EXPECT_EQ(l->entry(1).value("id").toInt(), 11);
    // Without an Aperture application the entries have no icons.
    EXPECT_EQ(l->icons, QStringList({QString(), QString()}));
    EXPECT_TRUE(QBZTSBLibraryLists::apertureIconPath({}, 4, 310).isEmpty());
    // The application folder and its image are made first; the same type and number that gave an
    // empty path without an application now give the path inside the bundle.
    const QString app = tree.folder("Aperture.app");
    tree.file("Aperture.app/Contents/Resources/a_newProject.tiff", "x");
    EXPECT_EQ(QBZTSBLibraryLists::apertureIconPath(app, 4, 310), app + "/Contents/Resources/a_newProject.tiff");
}

// ---- Mail ----------------------------------------------------------------------------------------

class SBMailList : public ::testing::Test {
protected:
    // Lays out three mailboxes under the Mail folder and one outside it. Message 102 is on disk
    // but not among the found items, which gives Work its "1 found of 2"; 301 is a found item
    // whose mailbox lies outside. The found items' own files are in another folder, so they cannot
    // be matched to the messages by full path.
    void SetUp() override
    {
        root = tree.folder("Library/Mail");
        tree.file("Library/Mail/Mailboxes/Work.mbox/Messages/101.emlx", "m");
        tree.file("Library/Mail/Mailboxes/Work.mbox/Messages/102.emlx", "m");
        tree.file("Library/Mail/Mailboxes/Work.mbox/Inner.mbox/Messages/103.emlx", "m");
        tree.file("Library/Mail/IMAP-me@host/INBOX.mbox/Messages/201.emlx", "m");
        tree.file("Outside/Secret.mbox/Messages/301.emlx", "m");
        for (const char* id : {"101", "103", "201", "301"})
            items.push_back(libraryItem(tree, QStringLiteral("mail/%1.emlx").arg(id),
                                        QVariantMap{{"mailId", id}}, true, serial++));
        // The local account has no AccountName, so its type serves as the label. The third account
        // points outside root and must add no mailbox.
        dict = {{"MailAccounts",
                 QVariantList{QVariantMap{{"AccountType", "LocalAccount"}, {"AccountPath", root + "/Mailboxes"}},
                              QVariantMap{{"AccountType", "IMAPAccount"}, {"AccountName", "Me"},
                                          {"AccountPath", root + "/IMAP-me@host"}},
                              QVariantMap{{"AccountType", "IMAPAccount"}, {"AccountName", "Evil"},
                                          {"AccountPath", tree.at("Outside")}}}}};
    }
    // Reads dict at the time of the call, so a test can change the accounts or the folders first
    // and build afterwards.
    SBLibraryListPtr build()
    {
        return QBZTSBLibraryLists::mailList(dict, QString(), root, items, kGo);
    }

    // Declared before the items so that it is destroyed after them, as members go in reverse
    // order.
    TempTree tree;
    QString root;
    FoundItemList items;
    QVariantMap dict;
    quint32 serial = 1;
};

TEST_F(SBMailList, MailboxesAreLabelledByAccountAndNameAndOutsideAccountsAreSkipped)
{
    const SBLibraryListPtr l = build();
    ASSERT_TRUE(l);
    const QStringList n = names(l->entries);
    ASSERT_EQ(n.size(), 4) << n.join(" | ").toStdString();
    // The two fours count different messages: the found items are 101, 103, 201 and 301, the
    // library's messages are 101, 102, 103 and 201.
    EXPECT_TRUE(n[0].startsWith("Mail messages (all 4 found items; 4 in the library)")) << n[0].toStdString();
    EXPECT_TRUE(l->entry(0).value("isMainLibrary").toBool());
    // The nested mailbox takes the name cut at the first ".mbox".
    EXPECT_EQ(n[1], "LocalAccount -> Work (1 found of 1)");
    EXPECT_EQ(n[2], "LocalAccount -> Work (1 found of 2)");
    EXPECT_EQ(n[3], "Me -> INBOX (1 found of 1)");
    // The id is the path of the folder that holds the messages. It is compared with the canonical
    // path because the temporary folder may itself be reached through a link.
    EXPECT_EQ(l->entry(2).value("id").toString(),
              QFileInfo(root).canonicalFilePath() + "/Mailboxes/Work.mbox/Messages");
}

TEST_F(SBMailList, LinksAreNeverFollowed)
{
    // A link to a folder outside and a loop back to the account.
    ASSERT_EQ(symlink(tree.at("Outside").toUtf8().constData(),
                      (root + "/Mailboxes/Work.mbox/Elsewhere").toUtf8().constData()),
              0);
    // Following this link would lead from Work.mbox back to the folder that contains it, again and
    // again. Each symlink call is asserted, since without its link the test would prove nothing.
    ASSERT_EQ(symlink((root + "/Mailboxes").toUtf8().constData(),
                      (root + "/Mailboxes/Work.mbox/Loop").toUtf8().constData()),
              0);
    // An account whose path is a link out of the Mail folder.
    ASSERT_EQ(symlink(tree.at("Outside").toUtf8().constData(), (root + "/Linked").toUtf8().constData()), 0);
    // toList() gives a copy, so the longer list has to be put back into dict.
    QVariantList accounts = dict.value("MailAccounts").toList();
    accounts.append(QVariantMap{{"AccountType", "POPAccount"}, {"AccountName", "Link"}, {"AccountPath", root + "/Linked"}});
    dict.insert("MailAccounts", accounts);
    const SBLibraryListPtr l = build();
    ASSERT_TRUE(l);
    const QStringList n = names(l->entries);
    // The same four entries as without links: the loop adds no mailbox twice and the outside
    // folders add none.
    EXPECT_EQ(n.size(), 4) << n.join(" | ").toStdString();
    for (const QString& s : n)
        EXPECT_FALSE(s.contains("Secret")) << s.toStdString();
}

// The message lies four folders further down than the limit and has the id of a found item, 103. A
// scan that got there would therefore have something to list under Deep, and its absence shows
// that the scan ended earlier.
TEST_F(SBMailList, DeepFoldersEndAtTheDepthLimit)
{
    QString rel = "Library/Mail/Mailboxes/Deep.mbox";
    for (int i = 0; i < sblists::kMailMaxDepth + 4; ++i)
        rel += "/d";
    tree.file(rel + "/103.emlx", "m");
    const SBLibraryListPtr l = build();
    ASSERT_TRUE(l);
    for (const QString& s : names(l->entries))
        EXPECT_FALSE(s.contains("Deep")) << s.toStdString();
}

// ---- Check rules and choices -------------------------------------------------------------------

TEST(SBLibraryLists, CheckClicksKeepTheWholeLibraryAndSingleListsApart)
{
    // One click: the checks before it, the row clicked, and the checks expected after it. Row 0 is
    // the whole library, rows 1 and 2 are playlists.
    struct Case {
        const char* what;
        QList<int> before;
        int row;
        QList<int> after;
    };
    // The library and the playlists exclude each other, while playlists can be ticked together.
    // From {1, 0, 0} a click on row 1 gives {0, 1, 0}, and a click on row 0 takes {0, 1, 1} to {1,
    // 0, 0}. A mixed check, -1, goes to 1 and not to 0.
    const Case cases[] = {
        {"a playlist unticks the library", {1, 0, 0}, 1, {0, 1, 0}},
        {"the library unticks every playlist", {0, 1, 1}, 0, {1, 0, 0}},
        {"a mixed check is ticked", {0, -1, 0}, 1, {0, 1, 0}},
        {"a ticked playlist is unticked", {0, 1, 1}, 2, {0, 1, 0}},
        {"unticking the library leaves the others", {1, 0, 0}, 0, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SBLibraryList l = listOf({entry(1, c.before[0], true), entry(5, c.before[1]), entry(7, c.before[2])});
        QBZTSBLibraryLists::toggleCheck(l, c.row);
        EXPECT_EQ(checks(l), c.after) << c.what;
    }
}

TEST(SBLibraryLists, ChosenEntriesFollowTheIsNotRule)
{
    SBLibraryList l = listOf({entry(1, 1, true), entry(5, 0), entry(7, 0)});
    EXPECT_EQ(QBZTSBLibraryLists::appSupportCheckedItemsWithArray(&l, false).size(), 1);
    // "is not" with the whole library: nothing, so no criterion.
    EXPECT_TRUE(QBZTSBLibraryLists::appSupportCheckedItemsWithArray(&l, true).isEmpty());
    // A ticked library first ends the scan: playlists ticked after it are not taken.
    l.setCheck(2, 1);
    EXPECT_EQ(QBZTSBLibraryLists::appSupportCheckedItemsWithArray(&l, false).size(), 1);
    // setCheck changes one entry and leaves the rest alone, so the library is unticked by hand
    // here. Entries 5 and 7 are then ticked, and with "is not" both are returned, in list order:
    // only a ticked library empties the result.
    l.setCheck(0, 0);
    l.setCheck(1, 1);
    const QVariantList chosen = QBZTSBLibraryLists::appSupportCheckedItemsWithArray(&l, true);
    ASSERT_EQ(chosen.size(), 2);
    EXPECT_EQ(chosen[0].toMap().value("id").toInt(), 5);
    EXPECT_TRUE(QBZTSBLibraryLists::appSupportCheckedItemsWithArray(nullptr, false).isEmpty());
}

TEST(SBLibraryLists, SavedChoicesTickTheirEntries)
{
    SBLibraryList l = listOf({entry(1, 1, true), entry(5, 0), entry(7, 0)});
    // The saved id 7 ticks the third entry, and the library loses the tick it had.
    QBZTSBLibraryLists::chooseAppItems(l, {QVariantMap{{"id", 7}, {"isMainLibrary", false}}});
    EXPECT_EQ(checks(l), QList<int>({0, 0, 1}));
    // The whole library is recognised by its flag, without an id. This call leaves the tick on
    // entry 7 from the call before, hence {1, 0, 1}.
    QBZTSBLibraryLists::chooseAppItems(l, {QVariantMap{{"isMainLibrary", true}}});
    EXPECT_EQ(checks(l), QList<int>({1, 0, 1}));
    // An id that is no longer in the list ticks nothing, yet the earlier ticks are cleared all the
    // same.
    QBZTSBLibraryLists::chooseAppItems(l, {QVariantMap{{"id", 99}, {"isMainLibrary", false}}});
    EXPECT_EQ(checks(l), QList<int>({0, 0, 0}));
}

// ---- Loading: workers, stops, hand-overs ---------------------------------------------------------

namespace {

// Records the panel window's local notifications.
struct PanelNotes {
    // Keeps the enable values in the order they arrive, so a test can check the sequence and not
    // just the last state; the other notification is only counted.
    explicit PanelNotes(const QString& window)
    {
        for (const char* name : {"enableCreateBtn", "updateAppSuppCriteria"})
            NotificationCenter::local().addObserver(&context, name, window, [this](const Notification& n) {
                if (n.name == "enableCreateBtn")
                    enables.append(n.userInfo.value("enable").toBool());
                else
                    ++updates;
            });
    }
    QObject context;
    QList<bool> enables;
    int updates = 0;
};

// A reader that waits at a gate until the test opens it.
struct Gate {
    // Starts without permits, so a reader blocks in acquire(). The release adds 100 at once, so
    // that a second load in the same test passes the open gate too.
    QSemaphore open;
    void release() { open.release(100); }
};

} // namespace

// Gives each test a lists object with both library files in place and four found songs. Loading
// runs on workers, and a result reaches the object only later, so tests wait with waitUntil
// instead of checking straight after the start.
class SBLibraryLoading : public ::testing::Test {
protected:
    void SetUp() override
    {
        writeITunesLibrary(usualPlaylists());
        writeIPhotoLibrary({album(1, "Photos", {"17"}, {{"Master", true}}), album(2, "Trip", {"17"}, {{"Album Type", "Regular"}})});
        songs = tracks(tree, {17, 18, 19, 20});
        lists = std::make_unique<QBZTSBLibraryLists>(window);
        // Answers with the same four songs for every tag; the photo albums written above use the
        // id 17 for that reason.
        lists->setFoundItemsSource([this](int) { return std::optional<FoundItemList>(songs); });
    }
    void gateReaders()
    {
        SBLibraryReaders r = SBLibraryReaders::real();
        // The capture copies the real reader before the assignment replaces it; calling
        // r.iTunesPlaylists from inside would not reach the real one. Tests call gateReaders
        // before prepareToLoad so that the load meets the gate.
        r.iTunesPlaylists = [this, real = r.iTunesPlaylists] {
            iTunesGate.open.acquire();
            return real();
        };
        r.iPhotoAlbums = [this, real = r.iPhotoAlbums] {
            iPhotoGate.open.acquire();
            return real();
        };
        lists->setReaders(r);
    }
    // The gates open first: the reset joins the workers, and one still blocked in acquire() would
    // keep it waiting forever. This also covers a test that ended early at a failed assertion.
    void TearDown() override
    {
        iTunesGate.release();
        iPhotoGate.release();
        lists.reset();
    }

    // Has to stay above notes, whose initializer reads it.
    QString window = "17";
    TempTree tree;
    FoundItemList songs;
    PanelNotes notes{window};
    Gate iTunesGate, iPhotoGate;
    std::unique_ptr<QBZTSBLibraryLists> lists;
};

TEST_F(SBLibraryLoading, ALoadedListIsHandedOverAndCreateIsEnabledAgain)
{
    lists->prepareToLoad(sblists::kiTunesTag, true, false);
    EXPECT_TRUE(lists->isLoading(sblists::kiTunesTag));
    EXPECT_FALSE(lists->list(sblists::kiTunesTag));
    ASSERT_TRUE(waitUntil([&] { return !lists->isLoading(sblists::kiTunesTag); }));
    ASSERT_TRUE(lists->list(sblists::kiTunesTag));
    EXPECT_EQ(lists->list(sblists::kiTunesTag)->count(), 3);
    // Create is disabled once when the load starts and enabled once when it ends.
    EXPECT_EQ(notes.enables, QList<bool>({false, true}));
    // The outline shows it; the library's check cell is off while the row says "is not".
    lists->setRowActive([](int) { return true; });
    QBZTSBLibraryListModel model(lists.get(), sblists::kiTunesTag);
    EXPECT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), "Playlists");
    EXPECT_TRUE(model.flags(model.index(0, 0)) & Qt::ItemIsUserCheckable);
    lists->setIsInIsNot(sblists::kiTunesTag, true);
    EXPECT_FALSE(model.flags(model.index(0, 0)) & Qt::ItemIsUserCheckable);
    // A playlist can still be ticked under "is not". The tick goes through the same exclusion rule
    // and takes the library's initial tick away.
    EXPECT_TRUE(model.setData(model.index(1, 0), Qt::Checked, Qt::CheckStateRole));
    EXPECT_EQ(model.data(model.index(1, 0), Qt::CheckStateRole).toInt(), int(Qt::Checked));
    // Only Road trip is chosen. Had the library stayed ticked, "is not" would have given no entry
    // at all.
    EXPECT_EQ(lists->chosenEntries(sblists::kiTunesTag).size(), 1);
}

TEST_F(SBLibraryLoading, UntickingDuringALoadStopsAndMarksItAndTickingReloads)
{
    gateReaders();
    lists->prepareToLoad(sblists::kiTunesTag, true, false);
    // The worker is still held at the gate, so this is certain to come in the middle of the load.
    lists->prepareToLoad(sblists::kiTunesTag, false, false);
    EXPECT_FALSE(lists->isLoading(sblists::kiTunesTag));
    EXPECT_TRUE(lists->wasStopped(sblists::kiTunesTag));
    EXPECT_EQ(lists->headerTitle(sblists::kiTunesTag), "Playlists - stopped");
    // Lets the stopped worker run to its end, so that a list it might still deliver has the chance
    // to show up in the wait below.
    iTunesGate.release();
    QCoreApplication::processEvents();
    // The stopped worker's list never arrives.
    EXPECT_FALSE(waitUntil([&] { return bool(lists->list(sblists::kiTunesTag)); }, 300));
    lists->prepareToLoad(sblists::kiTunesTag, true, false);
    EXPECT_EQ(lists->headerTitle(sblists::kiTunesTag), "Playlists");
    ASSERT_TRUE(waitUntil([&] { return bool(lists->list(sblists::kiTunesTag)); }));
    // The first pair comes from the start and the stop, the second from the reload and its end.
    EXPECT_EQ(notes.enables, QList<bool>({false, true, false, true}));
}

TEST_F(SBLibraryLoading, StoppingOneListLeavesTheOtherLoadingAndCreateDisabled)
{
    gateReaders();
    lists->prepareToLoad(sblists::kiTunesTag, true, false);
    lists->prepareToLoad(sblists::kiPhotoTag, true, false);
    lists->prepareToLoad(sblists::kiTunesTag, false, false);
    EXPECT_TRUE(lists->isLoading(sblists::kiPhotoTag));
    EXPECT_EQ(lists->headerTitle(sblists::kiPhotoTag), "Albums");
    // Stopping iTunes must not enable Create while the albums are still loading.
    EXPECT_FALSE(notes.enables.last());
    iPhotoGate.release();
    ASSERT_TRUE(waitUntil([&] { return !lists->isLoading(sblists::kiPhotoTag); }));
    EXPECT_TRUE(lists->list(sblists::kiPhotoTag));
    EXPECT_TRUE(notes.enables.last());
    // One true in all: it came with the end of the albums, and the stop sent none.
    EXPECT_EQ(notes.enables.count(true), 1);
}

TEST_F(SBLibraryLoading, SavedChoicesWaitForTheirListsAndAreAppliedEach)
{
    gateReaders();
    // The choices are given before any list exists and must be kept until their own list arrives.
    lists->restoreSavedChoice(sblists::kiTunesTag, {QVariantMap{{"id", 7}, {"isMainLibrary", false}}});
    lists->restoreSavedChoice(sblists::kiPhotoTag, {QVariantMap{{"id", 99}, {"isMainLibrary", false}}});
    lists->prepareToLoad(sblists::kiTunesTag, true, false);
    lists->prepareToLoad(sblists::kiPhotoTag, true, false);
    iTunesGate.release();
    ASSERT_TRUE(waitUntil([&] { return bool(lists->list(sblists::kiTunesTag)); }));
    // Id 7 is Chill, the third entry; the Music entry, ticked when the list is built, is unticked
    // by the choice.
    EXPECT_EQ(checks(*lists->list(sblists::kiTunesTag)), QList<int>({0, 0, 1}));
    EXPECT_EQ(notes.updates, 0);   // the iPhoto choice still waits
    EXPECT_TRUE(lists->hasWaitingChoice(sblists::kiPhotoTag));
    iPhotoGate.release();
    ASSERT_TRUE(waitUntil([&] { return bool(lists->list(sblists::kiPhotoTag)); }));
    // Id 99 matches no album, so the main album loses its initial tick and nothing is ticked in
    // its place.
    EXPECT_EQ(checks(*lists->list(sblists::kiPhotoTag)), QList<int>({0, 0}));
    // The criteria are updated once, after the last waiting choice is applied, and not once for
    // each list.
    EXPECT_EQ(notes.updates, 1);
}

TEST_F(SBLibraryLoading, NoFoundItemsBeepsAndEndsTheLoading)
{
    lists->setFoundItemsSource([](int) { return std::optional<FoundItemList>(); });
    // The counter may already hold beeps from earlier tests, so only the difference is checked.
    const int beeps = PaneBeepCount();
    lists->prepareToLoad(sblists::kMailTag, true, false);
    ASSERT_TRUE(waitUntil([&] { return !lists->isLoading(sblists::kMailTag); }));
    EXPECT_FALSE(lists->list(sblists::kMailTag));
    EXPECT_EQ(PaneBeepCount(), beeps + 1);
    // A load that yields no list must still enable Create again.
    EXPECT_TRUE(notes.enables.last());
}

TEST_F(SBLibraryLoading, AListLoadingWhenItsOwnerGoesIsDropped)
{
    gateReaders();
    lists->prepareToLoad(sblists::kiTunesTag, true, false);
    // Opened before the reset, which would otherwise wait for a worker that cannot go on.
    iTunesGate.release();
    lists.reset();   // joins the worker; its hand-over never runs
    // Runs whatever is still queued; a hand-over to the destroyed object would show up here as a
    // crash, so reaching the end is the result. TearDown's second reset then finds an empty
    // pointer and does nothing.
    QCoreApplication::processEvents();
    SUCCEED();
}
