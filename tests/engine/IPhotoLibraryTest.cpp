/*
 * Checks how a search gathers images from an iPhoto album data file, from the reader's records to
 * the queue, its labels and coordinates, and the reports of missing images. The fixture writes
 * real files and a property list naming them into a temporary tree. A test then calls the
 * controller inside the callback given to search and examines the controller that search returns.
 * Tests that need other contents overwrite that same property list before they search.
 */
#include "LibraryFixtures.h"

#include "engine/QBKWRFilesUtilities.h"
#include "engine/QBiPhotoSupport.h"

#include <set>

using namespace ferrow;
using namespace ferrow::iphoto;
using namespace ferrow::test::library;

namespace {

// Leaves a coordinate's key out altogether when no value is passed, so image(files[0]) holds just
// the path and the caption "a". No track id is written either: the reader has to supply it from
// the key under which the image is stored.
QVariantMap image(const QString& path, const QVariant& latitude = {}, const QVariant& longitude = {})
{
    QVariantMap m{{kImagePath, path}, {QStringLiteral("Caption"), QFileInfo(path).baseName()}};
    if (latitude.isValid())
        m.insert(kLatitude, latitude);
    if (longitude.isValid())
        m.insert(kLongitude, longitude);
    return m;
}

// Photos a, b, c and d, and an album data file whose images are:
//  1 a (Paris), 2 b (New York), 3 a again, 4 a missing file, 5 c (at 0, 0),
//  6 d (Sydney). Albums: "Trips" {1, 2}, "Home" {5, 6}.
class IPhotoGathering : public LibrarySearchTest {
protected:
    void SetUp() override
    {
        LibrarySearchTest::SetUp();
        for (const char* n : {"a", "b", "c", "d"})
            files << tree.file(QStringLiteral("Pictures/%1.jpg").arg(n), QByteArray("image ") + n);
        missing = tree.at("Pictures/gone.jpg");
        images = QVariantMap{
            {"1", image(files[0], 48.8, 2.3)},  {"2", image(files[1], 40.7, -73.9)}, {"3", image(files[0])},
            {"4", image(missing)},              {"5", image(files[2], 0.0, 0.0)},   {"6", image(files[3], -33.9, 151.2)},
        };
        // The ids are numbers in one album and texts in the other, while the images are keyed by
        // text; both forms have to find their image.
        albums = {QVariantMap{{"AlbumName", "Trips"}, {"child", QVariantList{1, 2}}},
                  QVariantMap{{"AlbumName", "Home"}, {"child", QVariantList{"5", "6"}}}};
        albumData = tree.at("iPhoto Library/AlbumData.xml");
        QDir().mkpath(QFileInfo(albumData).path());
        ASSERT_TRUE(plist::writeFile(albumData, QVariantMap{{kMasterImageList, images}, {kListOfAlbums, albums}}));
    }

    QStringList files;
    QString missing, albumData;
    QVariantMap images;
    QVariantList albums;
};

TEST(IPhotoWorkers, TheImagesSplitInTwoHalvesEachImageOnce)
{
    // The first worker gets n / 2 images rounded down and the second gets the rest: 7 gives 3 and
    // 4, 3 gives 1 and 2. A single image goes to one worker, since half of it would round down to
    // nothing, and an empty list gives no arguments at all.
    const struct {
        int n;
        int first, second;  // -1: no worker at all; second -1: one worker
    } cases[] = {{0, -1, -1}, {1, 1, -1}, {2, 1, 1}, {3, 1, 2}, {7, 3, 4}};
    for (const auto& k : cases) {
        QVariantList list;
        for (int i = 0; i < k.n; ++i)
            list << QVariantMap{{kTrackId, i}};
        const QVariantList args = QBZTSearchController::iPhotoWorkerArguments(list, 5);
        if (k.first < 0) {
            EXPECT_TRUE(args.isEmpty()) << k.n;
            continue;
        }
        if (k.second < 0) {
            ASSERT_EQ(args.size(), 1) << k.n;
            EXPECT_EQ(args[0].toMap().value("items").toList(), list) << k.n;
            EXPECT_EQ(args[0].toMap().value("ferrowLabel").toInt(), 5);
            continue;
        }
        ASSERT_EQ(args.size(), 2) << k.n;
        const QVariantList a = args[0].toMap().value("items").toList();
        const QVariantList b = args[1].toMap().value("items").toList();
        EXPECT_EQ(a.size(), k.first) << k.n;
        EXPECT_EQ(b.size(), k.second) << k.n;
        // Joined again, the halves equal the original list, so no image is lost, doubled or moved.
        EXPECT_EQ(a + b, list) << k.n;
        EXPECT_EQ(args[1].toMap().value("ferrowLabel").toInt(), 5);
    }
}

TEST_F(IPhotoGathering, EachFileOnceAndTheMissingOneADeadRecord)
{
    auto c = search(nameCriteria({{"photoOptionsStruct", QVariantMap{{"isReportDeads", true}}}}),
                    [&](QBZTSearchController& s) { s.processiPhotoLocation(albumData, -1, {}); });
    // a, b, c and d: "a" reached through two records is gathered once.
    EXPECT_EQ(c->itemsToCheck, 4u);
    // Each gathered file is kept once by its device and inode.
    EXPECT_EQ(c->gatheredFileIds.size(), 4u);
    EXPECT_EQ(c->iPhotoIsWorking.load(), 0);
    EXPECT_TRUE(alerts.requests.isEmpty());

    ASSERT_EQ(c->deadItems.size(), 1);
    const QVariantMap dead = c->deadItems[0].toMap();
    EXPECT_TRUE(dead.value(kIsiPhoto).toBool());
    EXPECT_FALSE(dead.value("isiTunes").toBool());
    EXPECT_EQ(dead.value("Location").toString(), missing);
    // The record was written without an id, so this 4 comes from its key in the image list.
    EXPECT_EQ(dead.value(kTrackId).toInt(), 4);
}

TEST_F(IPhotoGathering, WorkerFactsLabelsAndSignedCoordinates)
{
    // Records as the reader gives them for the two albums at label 3.
    qint16 label = 3;
    auto albumTree = QBZTSearchController::idListTreeWithArray(albums, &label);
    const QVariantList records = QBiPhotoSupport::sharedControl().iPhotoDataWithPath(albumData, albumTree.get());
    // Just the images that an album holds come back: 1 and 2 from "Trips", 5 and 6 from "Home".
    // Images 3 and 4 are in neither.
    ASSERT_EQ(records.size(), 4);
    EXPECT_EQ(label, 5);

    std::vector<SearchItemInfo> queue;
    auto c = search(nameCriteria(), [&](QBZTSearchController& s) {
        // The label 9 must not show up in this queue, because each record already carries the
        // label of its album.
        s.firstPassForiPhotoWithArray({{"items", records}, {"ferrowLabel", QVariant::fromValue<qint16>(9)}});
        queue = takeQueue(s);
    });
    ASSERT_EQ(queue.size(), 4u);
    // The map points into queue, so queue must not change while byName is in use. The loop below
    // has to take references: pointers to a copied loop variable would dangle.
    QMap<QString, const SearchItemInfo*> byName;
    for (const SearchItemInfo& i : queue)
        byName.insert(i.originalName(), &i);
    ASSERT_EQ(byName.keys(), (QStringList{"a.jpg", "b.jpg", "c.jpg", "d.jpg"}));
    EXPECT_EQ(byName["a.jpg"]->ferrowLabel, 3);
    EXPECT_EQ(byName["b.jpg"]->ferrowLabel, 3);
    EXPECT_EQ(byName["c.jpg"]->ferrowLabel, 4);
    EXPECT_EQ(byName["d.jpg"]->ferrowLabel, 4);
    for (const SearchItemInfo* i : byName) {
        ASSERT_TRUE(i->appSuppInfo());
        EXPECT_FALSE(i->appSuppInfo()->isAperture);
    }
    EXPECT_EQ(byName["a.jpg"]->appSuppInfo()->itemID.toInt(), 1);

    struct Expect {
        const char* name;
        bool has;
        double lat, lon;
    };
    // c.jpg lies at 0, 0, and that pair counts as no position, so it gets no coordinates at all.
    const Expect expects[] = {
        {"a.jpg", true, 48.8, 2.3}, {"b.jpg", true, 40.7, -73.9}, {"c.jpg", false, 0, 0}, {"d.jpg", true, -33.9, 151.2}};
    for (const Expect& e : expects) {
        const SearchItemInfo* i = byName[e.name];
        ASSERT_EQ(bool(i->exifInfo()), e.has) << e.name;
        if (!e.has)
            continue;
        EXPECT_DOUBLE_EQ(i->exifInfo()->signedLatitude(), e.lat) << e.name;
        EXPECT_DOUBLE_EQ(i->exifInfo()->signedLongitude(), e.lon) << e.name;
        // The stored values are never negative, even for d.jpg in the south and b.jpg in the west;
        // the signed accessors above give the direction back.
        EXPECT_GE(i->exifInfo()->latitude, 0.0) << e.name;
        EXPECT_GE(i->exifInfo()->longitude, 0.0) << e.name;
    }

    // The default label stands for records without an album (-2).
    QVariantMap free = records[0].toMap();
    free.insert(kFLabel, QVariant::fromValue<qint16>(-2));
    free.insert(kImagePath, files[1]);
    std::vector<SearchItemInfo> one;
    auto c2 = search(nameCriteria(), [&](QBZTSearchController& s) {
        s.firstPassForiPhotoWithArray({{"items", QVariantList{free}}, {"ferrowLabel", QVariant::fromValue<qint16>(9)}});
        one = takeQueue(s);
    });
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].ferrowLabel, 9);
}

TEST(IPhotoImageFacts, IdentifierAndCoordinates)
{
    QBZTSearchController c;
    struct Case {
        const char* what;
        QVariantMap record;
        bool hasId, hasCoordinates;
    };
    // The identifier comes first: without it even a valid pair of coordinates is dropped. With it,
    // both coordinates must be present, numeric and in range (95 exceeds the 90 degrees of
    // latitude), while a single zero, as on the meridian, still makes a position.
    const Case cases[] = {
        {"no identifier: no facts", {{kLatitude, 10.0}, {kLongitude, 10.0}}, false, false},
        {"identifier without coordinates", {{kTrackId, 8}}, true, false},
        {"one coordinate only", {{kTrackId, 8}, {kLatitude, 10.0}}, true, false},
        {"coordinates out of range", {{kTrackId, 8}, {kLatitude, 95.0}, {kLongitude, 10.0}}, true, false},
        {"coordinates that are no numbers", {{kTrackId, 8}, {kLatitude, "north"}, {kLongitude, 10.0}}, true, false},
        {"on the meridian", {{kTrackId, 8}, {kLatitude, 51.48}, {kLongitude, 0.0}}, true, true},
        {"west", {{kTrackId, 8}, {kLatitude, 40.7}, {kLongitude, -73.9}}, true, true},
    };
    for (const Case& k : cases) {
        SearchItemInfo info;
        c.setiPhotoImagesInfo(k.record, info);
        ASSERT_TRUE(info.appSuppInfo()) << k.what;
        EXPECT_EQ(info.appSuppInfo()->itemID.isValid(), k.hasId) << k.what;
        EXPECT_EQ(bool(info.exifInfo()), k.hasCoordinates) << k.what;
    }
}

// Six missing images make two workers with three each, and both can reach a missing file before
// the question has been answered. One question has to serve both.
TEST_F(IPhotoGathering, TwoWorkersMeetingMissingFilesAskOnce)
{
    QVariantMap gone;
    for (int i = 1; i <= 6; ++i)
        gone.insert(QString::number(i), image(tree.at(QStringLiteral("Pictures/gone%1.jpg").arg(i))));
    ASSERT_TRUE(plist::writeFile(albumData, QVariantMap{{kMasterImageList, gone}}));
    alerts.answer = kAlertDefaultReturn;
    auto c = search(nameCriteria(), [&](QBZTSearchController& s) { s.processiPhotoLocation(albumData, -1, {}); });
    EXPECT_EQ(alerts.requests.size(), 1);
    EXPECT_TRUE(alerts.requests[0].informativeText.contains("iPhoto"));
    // The worker that asked reports all of its three; the other may have gone
    // past some of its own before the answer came.
    EXPECT_GE(c->deadItems.size(), 3);
    EXPECT_LE(c->deadItems.size(), 6);
}

TEST_F(IPhotoGathering, OneImageIsGatheredAndOneExcludedImageIsLeftOutOfTheWalk)
{
    ASSERT_TRUE(plist::writeFile(albumData, QVariantMap{{kMasterImageList, QVariantMap{{"1", image(files[0])}}}}));
    auto c = search(nameCriteria(), [&](QBZTSearchController& s) { s.processiPhotoLocation(albumData, -1, {}); });
    EXPECT_EQ(c->itemsToCheck, 1u);

    QVariantMap criteria = nameCriteria();
    criteria.insert("ExcludedApps", QVariantList{QVariantMap{{"tag", 3}}});
    auto ex = search(criteria, [&](QBZTSearchController& s) { s.processiPhotoLocation(albumData, 0, {}); });
    EXPECT_EQ(ex->itemsToCheck, 0u);
    ASSERT_TRUE(ex->appRefsTree);
    EXPECT_EQ(ex->appRefsTree->object.toString(), QStringLiteral("a.jpg"));
}

// The library also lists a missing image, but an excluded library neither asks about it nor
// reports it. It stays out of the tree too, and a.jpg, listed twice, appears there once.
TEST_F(IPhotoGathering, ExcludedLibraryFillsTheTreeOfLibraryFiles)
{
    QVariantMap criteria = nameCriteria();
    criteria.insert("ExcludedApps", QVariantList{QVariantMap{{"tag", 3}}});
    auto c = search(criteria, [&](QBZTSearchController& s) { s.processiPhotoLocation(albumData, 0, {}); });
    EXPECT_EQ(c->itemsToCheck, 0u);
    EXPECT_TRUE(c->deadItems.isEmpty());
    EXPECT_TRUE(alerts.requests.isEmpty());
    EXPECT_EQ(treeNames(c->appRefsTree.get()), (QStringList{"a.jpg", "b.jpg", "c.jpg", "d.jpg"}));
}

TEST_F(IPhotoGathering, MalformedAlbumDataGivesAClearErrorAndNothingGathered)
{
    QFile f(albumData);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write("<?xml version=\"1.0\"?>\n<plist version=\"1.0\"><dict><key>Master Image List</key><dict>");
    f.close();
    auto c = search(nameCriteria(), [&](QBZTSearchController& s) { s.processiPhotoLocation(albumData, -1, {}); });
    EXPECT_EQ(c->itemsToCheck, 0u);
    EXPECT_TRUE(c->deadItems.isEmpty());
    // The alert can arrive after search has returned, so the test waits for it before reading
    // requests[0].
    ASSERT_TRUE(test::waitUntil([&] { return !alerts.requests.isEmpty(); }));
    EXPECT_TRUE(alerts.requests[0].messageText.startsWith("The iPhoto library could not be read"));
    EXPECT_TRUE(alerts.requests[0].messageText.contains(albumData));
}

TEST_F(IPhotoGathering, ReaderPathsImagesAndAlbums)
{
    QBiPhotoSupport& reader = QBiPhotoSupport::sharedControl();
    const QString standard = paths::home() + "/Pictures/iPhoto Library/AlbumData.xml";
    // With no standard file and no preferences the reader has no library to turn to, so the three
    // calls below must come back empty.
    QFile::remove(standard);
    EXPECT_EQ(reader.sourceiPhotoLocationPath(), "");
    EXPECT_TRUE(reader.iPhotoDataWithPath(QString(), nullptr).isEmpty());
    EXPECT_FALSE(reader.iPhotoAlbums().isValid());

    {
        IAppsPreferences iapps({{kRecentDatabases, QVariantList{fileURL(albumData)}}});
        EXPECT_EQ(reader.sourceiPhotoLocationPath(), albumData);
        EXPECT_EQ(reader.iPhotoAlbums().toList(), albums);
        // Every image, label -2, "trackId" its key.
        const QVariantList all = reader.iPhotoDataWithPath(QString(), nullptr);
        ASSERT_EQ(all.size(), 6);
        for (const QVariant& v : all) {
            const QVariantMap m = v.toMap();
            EXPECT_EQ(m.value(kFLabel).toInt(), -2);
            const QVariantMap original = images.value(m.value(kTrackId).toString()).toMap();
            EXPECT_EQ(m.value(kImagePath), original.value(kImagePath));
            EXPECT_EQ(m.value("Caption"), original.value("Caption"));
        }
    }
    {
        // The host "localhost" is dropped and "%20" becomes a space. The test creates no such
        // file: the path is taken from the preferences as it stands.
        IAppsPreferences iapps({{kRecentDatabases, QVariantList{"file://localhost/Users/me/Pictures/iPhoto%20Library/AlbumData.xml"}}});
        EXPECT_EQ(reader.sourceiPhotoLocationPath(), "/Users/me/Pictures/iPhoto Library/AlbumData.xml");
    }
    QString error;
    // An unreadable file gives an empty list as well, so the error text is what tells a failure
    // from a library without images.
    EXPECT_TRUE(reader.iPhotoDataWithPath(tree.at("none.xml"), nullptr, &error).isEmpty());
    EXPECT_TRUE(error.contains("none.xml"));
}

} // namespace
