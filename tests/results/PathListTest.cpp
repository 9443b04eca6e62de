// The path bar without a display: rows from the mount table, the breadcrumb's
// segments, the two faces, divider limits, actions and menu validation.
#include "ResultsSupport.h"

#include "foundation/QBFilesUtilities.h"
#include "platform/FinderInfo.h"
#include "platform/MountTable.h"
#include "platform/NotificationCenter.h"
#include "platform/PathBytes.h"
#include "results/QBZTPathList.h"

#include <gtest/gtest.h>

#include <QDir>

#include <fcntl.h>
#include <unistd.h>

using namespace ferrow;

namespace {

// A fixed mount table: the startup volume and a volume mounted at mount.
QBVolumeUtilities volumesWith(const QString& mount)
{
    // Fields in a mount table are separated by spaces, so a space inside the path has to be
    // written as the octal escape \040: a folder "Photos Disk" goes in as "Photos\040Disk" and the
    // parser turns it back. Unescaped, the name would be cut at "Photos".
    const QString table = QStringLiteral("1 0 8:1 / / rw - ext4 /dev/sda1 rw\n"
                                         "2 1 8:17 / %1 rw - ext4 /dev/sdb1 rw\n")
                              .arg(QString(mount).replace(QLatin1Char(' '), QStringLiteral("\\040")));
    // The other two paths do not exist on the host, so the volumes come from the table above and
    // the results do not depend on the machine's own disks.
    return QBVolumeUtilities(parseMountInfo(table.toUtf8()), QStringLiteral("/nonexistent"),
                             QStringLiteral("/nonexistent"));
}

// Keeps the order of the rows, so a comparison checks their sequence as well as the names.
QStringList names(const QList<PathRow>& rows)
{
    QStringList out;
    for (const PathRow& r : rows)
        out << r.name;
    return out;
}

} // namespace

TEST(PathBar, RowsFromTheMountTable)
{
    test::TempTree t;
    const QString mount = t.folder("Photos Disk");
    const QString item = t.file("Photos Disk/2023/Holiday/IMG_0412.jpg", "x");
    t.file("Photos Disk/2023/.hidden/a.txt", "x");
    // The path list keeps a pointer to this object, so it is declared before the list and outlives
    // it.
    const QBVolumeUtilities vu = volumesWith(mount);
    QBZTPathList bar(&vu);

    // "/" is the startup volume alone.
    bar.graphicPathWithStringPath(QStringLiteral("/"));
    ASSERT_EQ(bar.rows().size(), 1);
    EXPECT_EQ(bar.rows().at(0).name, QStringLiteral("Linux"));
    EXPECT_EQ(bar.rows().at(0).path, QStringLiteral("/"));

    // The volume, then its folders, then the item; never the folders above
    // the mount point.
    FinderInfo info;
    info.setFinderFlags(0x0004 | 0x4000); // label bits 4, invisible
    // Written before the path is set, because the rows take their label and visibility from the
    // file when they are built.
    ASSERT_EQ(writeFinderInfo(mount + "/2023/Holiday", info), 0);
    bar.graphicPathWithStringPath(item);
    const QList<PathRow> rows = bar.rows();
    EXPECT_EQ(names(rows), (QStringList{"Photos Disk", "2023", "Holiday", "IMG_0412.jpg"}));
    EXPECT_EQ(rows.at(0).path, mount);
    EXPECT_EQ(rows.at(2).path, mount + "/2023/Holiday");
    // The label is the masked flag value as stored, not an index shifted down: 0x0004 in the flags
    // comes out as 4.
    EXPECT_EQ(rows.at(2).label, 4);
    EXPECT_TRUE(rows.at(2).isInvisible);
    EXPECT_FALSE(rows.at(1).isInvisible);
    // The file has no Finder info of its own and does not inherit the label of Holiday.
    EXPECT_EQ(rows.at(3).toMap().value("label").toInt(), 0);
    // A dot name is invisible.
    EXPECT_TRUE(bar.rowsForPath(mount + "/2023/.hidden/a.txt").at(2).isInvisible);

    // A vanished item shows its volume's row alone.
    bar.graphicPathWithStringPath(mount + "/2023/Holiday/gone.jpg");
    EXPECT_EQ(names(bar.rows()), QStringList{"Photos Disk"});
    // Nothing empties the bar.
    bar.graphicPathWithStringPath({});
    EXPECT_TRUE(bar.rows().isEmpty());
    // The stored path is cleared with the rows, so a later rebuild cannot bring the old ones back.
    EXPECT_TRUE(bar.currPath().isEmpty());
}

TEST(PathBar, DeepPathAndNonUtf8NameSegments)
{
    test::TempTree t;
    const QString mount = t.folder("Vol");
    QString deep = mount;
    for (int i = 0; i < 40; ++i)
        deep += QStringLiteral("/level %1").arg(i);
    ASSERT_TRUE(QDir().mkpath(deep));
    // The byte 0xE9 followed by a dot is not valid UTF-8; decodePath has to carry it in the
    // QString so that encodePath can restore it.
    const QString raw = deep + QLatin1Char('/') + decodePath(QByteArray("caf\xe9.jpg"));
    {
        // Opened through the raw system path, so the name on disk really contains the single byte
        // 0xE9.
        const int fd = ::open(SystemPath(raw).c_str(), O_CREAT | O_WRONLY, 0644);
        ASSERT_GE(fd, 0);
        ::close(fd);
    }
    const QBVolumeUtilities vu = volumesWith(mount);
    const auto segments = BreadcrumbSegments(raw, vu);
    // One volume, 40 levels and the file make 42.
    ASSERT_EQ(segments.size(), 42);
    EXPECT_EQ(segments.first().first, QStringLiteral("Vol"));
    // The volume takes index 0, so index n holds level n - 1 and index 40 holds level 39.
    EXPECT_EQ(segments.at(40).first, QStringLiteral("level 39"));
    // Shown with a replacement character, kept with its byte.
    EXPECT_EQ(segments.last().first, QStringLiteral("caf\uFFFD.jpg"));
    EXPECT_EQ(segments.last().second, raw);
    // "caf", the one byte and ".jpg" are 8 bytes. A name rewritten with the replacement character
    // would need 10, as that character takes three bytes in UTF-8.
    EXPECT_EQ(encodePath(segments.last().second).right(8), QByteArray("caf\xe9.jpg"));

    QBZTPathList bar(&vu);
    bar.graphicPathWithStringPath(raw);
    ASSERT_EQ(bar.rows().size(), 42);
    EXPECT_EQ(bar.rows().last().path, raw); // the real name reaches the row
    // Row 0 is the volume, so row 5 ends at level 4 and its path holds every level above it.
    EXPECT_EQ(bar.rows().at(5).path, mount + "/level 0/level 1/level 2/level 3/level 4");
}

TEST(PathBar, FacesAndDividerLimits)
{
    // A divider too near the top is pushed down to 116. The third argument may be left out when
    // the caller does not need to know about the lower limit.
    EXPECT_EQ(QBZTPathList::constrainSplitPosition(50, 600), 116);
    bool sw = false;
    // 590 is pulled back to 571, which leaves 29 of the 600 for the lower part, and the flag
    // reports that the limit was reached.
    EXPECT_EQ(QBZTPathList::constrainSplitPosition(590, 600, &sw), 571);
    EXPECT_TRUE(sw);
    EXPECT_EQ(QBZTPathList::constrainSplitPosition(300, 600, &sw), 300);
    // The flag was true from the call before, so the function writes it each time and does not
    // only set it.
    EXPECT_FALSE(sw);

    test::TempTree t;
    const QString item = t.file("a/b.txt", "x");
    QBZTPathList bar;
    bar.graphicPathWithStringPath(item);
    EXPECT_TRUE(bar.hasRows());
    // The return value tells whether the face changed: 60 keeps the table, 23 brings the
    // breadcrumb and 24 returns to the table.
    EXPECT_FALSE(bar.paneHeightChanged(60));
    EXPECT_TRUE(bar.paneHeightChanged(23)); // the breadcrumb fades in
    EXPECT_TRUE(bar.pathBtnVisible());
    // The rows are dropped while the breadcrumb shows, but the path is kept, and that is what lets
    // them be rebuilt at 24.
    EXPECT_FALSE(bar.hasRows());
    EXPECT_EQ(bar.currPath(), item);
    EXPECT_TRUE(bar.paneHeightChanged(24)); // and out again: rows rebuilt
    EXPECT_TRUE(bar.hasRows());
    bar.setPathBtnForView(false); // the browser: breadcrumb only
    EXPECT_TRUE(bar.pathBtnVisible());
    EXPECT_FALSE(bar.hasRows());
}

TEST(PathBar, ActionsAndValidation)
{
    test::TempTree t;
    const QString mount = t.folder("Vol");
    const QString item = t.file("Vol/x/y/z.txt", "x");
    const QBVolumeUtilities vu = volumesWith(mount);
    QBZTPathList bar(&vu);
    // Must equal the identifier given to addObserver below, or the posted notifications would not
    // reach this observer.
    bar.windowIdString = QStringLiteral("77");
    QStringList revealed;
    QList<QStringList> launched;
    // The two callbacks record the requests, so nothing is opened on the desktop during the test.
    bar.revealInFinderRequest = [&](const QString& p) { revealed << p; };
    bar.launchRequest = [&](const QStringList& p) { launched << p; };
    bar.graphicPathWithStringPath(item);
    // The rows are Vol, x, y and z.txt, numbered 0 to 3; the selections below rely on these
    // numbers.
    ASSERT_EQ(bar.rows().size(), 4);

    using M = QBZTPathList::Menu;
    EXPECT_FALSE(bar.validateMenuItem(M::Context, 1)); // nothing selected
    bar.setSelectedRows({1, 2});
    // With two rows selected, tag 2 is refused while tag 1 is still allowed.
    EXPECT_FALSE(bar.validateMenuItem(M::Context, 2));
    EXPECT_TRUE(bar.validateMenuItem(M::Context, 1));
    EXPECT_FALSE(bar.fileMenuItemEnabled(-4));
    EXPECT_TRUE(bar.fileMenuItemEnabled(-5));
    bar.fileMenuAction(-5);
    ASSERT_EQ(launched.size(), 1);
    // Both folders arrive in one request, in row order, and not as two launches.
    EXPECT_EQ(launched.first(), (QStringList{mount + "/x", mount + "/x/y"}));
    // Row 0 is the volume and row 1 a folder directly inside it; tag 4 is refused for both and
    // allowed from row 2 on.
    for (int row : {0, 1}) {
        bar.setSelectedRows({row});
        EXPECT_FALSE(bar.validateMenuItem(M::Context, 4)) << row;
    }
    bar.setSelectedRows({2});
    EXPECT_TRUE(bar.validateMenuItem(M::Context, 4));
    EXPECT_TRUE(bar.validateMenuItem(M::BasketWithFolder, 1));
    EXPECT_TRUE(bar.validateMenuItem(M::AppBasketMenus, 1));
    // A package is a directory too: a basket can be made from it.
    FinderInfo bundle;
    bundle.setFinderFlags(0x2000);
    ASSERT_EQ(writeFinderInfo(mount + "/x/y", bundle), 0);
    // Confirms that the flag 0x2000 makes the directory stop counting as a folder; without this
    // the next check would repeat the one made before the flag was set.
    ASSERT_FALSE(QBFilesUtilities::sharedControl().itemIsFolder(mount + "/x/y"));
    EXPECT_TRUE(bar.validateMenuItem(M::BasketWithFolder, 1));
    bar.setSelectedRows({3});
    EXPECT_FALSE(bar.validateMenuItem(M::BasketWithFolder, 1)); // a file
    EXPECT_TRUE(bar.validateMenuItem(M::BasketWithParent, 1));
    bar.fileMenuAction(-4);
    EXPECT_EQ(revealed, QStringList{item});

    QList<QVariantMap> posted;
    QObject observer;
    // The callback holds a reference to the local list, so the observer is removed before the test
    // ends.
    const auto token = NotificationCenter::local().addObserver(&observer, QStringLiteral("createBasketWithLocation"), QStringLiteral("77"),
                                            [&](const Notification& n) { posted << n.userInfo; });
    // Row 3, the file, is still selected: tag 5 posts its parent folder with option 2, the context
    // menu's tag 4 posts option 1, and tag 2 posts the file itself.
    bar.basketQuicklyAction(5);
    bar.contextualMenuAction(4);
    bar.basketQuicklyAction(2);
    NotificationCenter::local().removeObserver(token);
    // Checked without waiting, as the local center delivers during the post.
    ASSERT_EQ(posted.size(), 3);
    EXPECT_EQ(posted[0].value("path").toString(), mount + "/x/y");
    EXPECT_EQ(posted[0].value("option").toInt(), 2);
    EXPECT_EQ(posted[1].value("option").toInt(), 1);
    EXPECT_EQ(posted[2].value("path").toString(), item);
}
