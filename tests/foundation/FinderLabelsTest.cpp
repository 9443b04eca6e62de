// The Finder label table, its names file, and the shared images.
#include "foundation/FinderLabels.h"

#include "foundation/GlobalState.h"
#include "foundation/QBZTPreferences.h"
#include "platform/Plist.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace ferrow;

namespace {

// The label table and the images live in the process, not in the fixture. Files and shared images
// are therefore cleared before each test, against leftovers of an earlier run, and again after it,
// so that later suites do not inherit them.
class FinderLabels : public ::testing::Test {
protected:
    void SetUp() override
    {
        QFile::remove(SystemLabelsFilePath());
        QFile::remove(FinderLabelsFilePath());
        ResetSharedImagesForTests();
    }
    void TearDown() override
    {
        QFile::remove(SystemLabelsFilePath());
        QFile::remove(FinderLabelsFilePath());
        ResetSharedImagesForTests();
    }
    // Writes the bytes as they are, which allows a file that is not a valid property list. The
    // file is closed when f goes out of scope, so the content is on disk before a table is built.
    // A failed ASSERT here leaves only this helper, not the calling test.
    static void writeLabels(const QByteArray& bytes)
    {
        QDir().mkpath(QFileInfo(SystemLabelsFilePath()).path());
        QFile f(SystemLabelsFilePath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
};

// Reduces a colour to its 8-bit components, because comparing QColor objects also takes in the
// colour spec and alpha.
QList<int> rgb(const QColor& c)
{
    return {c.red(), c.green(), c.blue()};
}

} // namespace

TEST_F(FinderLabels, BeforeTheTableExists)
{
    // Without a table the name is present but empty, which differs from the nullopt that an
    // unknown key gives once the table exists.
    EXPECT_EQ(SystemLabelNameWithKey(2), std::optional<QString>(""));
    EXPECT_TRUE(SystemLabelColorWithKey(2).isEmpty());
    // The fixed pair needs no table.
    EXPECT_EQ(rgb(SystemLabelColorWithKey(2, false).value(0)), (QList<int>{214, 214, 214}));
}

TEST_F(FinderLabels, RowsOfTheTable)
{
    // Asking for an image builds the table, while asking for a name or a colour does not, as the
    // test before this one shows. Without this line the names below would be empty.
    ASSERT_FALSE(SystemLabelImageWithKey(2).isNull());
    struct Case { int key; const char* name; QList<int> light, dark; };
    for (const Case& c : {Case{2, "Grey", {214, 214, 214}, {168, 168, 168}},
                          Case{4, "Green", {220, 239, 171}, {178, 217, 77}},
                          Case{12, "Red", {250, 175, 172}, {246, 94, 92}},
                          Case{14, "Orange", {249, 214, 169}, {243, 169, 73}}}) {
        EXPECT_EQ(SystemLabelNameWithKey(c.key), std::optional<QString>(c.name)) << c.key;
        const QList<QColor> colors = SystemLabelColorWithKey(c.key);
        // The list holds the light colour first and the dark one second; the size has to be
        // certain before both are indexed.
        ASSERT_EQ(colors.size(), 2);
        EXPECT_EQ(rgb(colors[0]), c.light) << c.key;
        EXPECT_EQ(rgb(colors[1]), c.dark) << c.key;
        EXPECT_EQ(colors[0].alphaF(), 1.0f);
        EXPECT_EQ(SystemLabelImageWithKey(c.key).size(), QSize(kLabelImageWidth, kLabelImageHeight));
    }
    // The rows that exist have even keys from 2 to 14, so these are the values just outside, two
    // odd ones between, and a negative one.
    for (int key : {0, 1, 3, 16, -2}) {
        EXPECT_TRUE(SystemLabelImageWithKey(key).isNull()) << key;
        EXPECT_TRUE(SystemLabelColorWithKey(key).isEmpty()) << key;
        EXPECT_TRUE(SystemLabelColorWithKey(key, false).isEmpty()) << key;
    }
    for (int key : {0, 1, 3, 16})
        EXPECT_EQ(SystemLabelNameWithKey(key), std::nullopt) << key;
    // The key -2 has no image and no colours, yet its name is an empty text rather than nullopt.
    EXPECT_EQ(SystemLabelNameWithKey(-2), std::optional<QString>(""));

    QStringList menu;
    // Dereferencing is valid only while each menu key has a row in the table. The menu follows its
    // own order, not the keys: it begins with 12 and 14 and ends with 2.
    for (int key : SystemLabelMenuKeys())
        menu << *SystemLabelNameWithKey(key);
    EXPECT_EQ(menu, (QStringList{"Red", "Orange", "Yellow", "Green", "Blue", "Purple", "Grey"}));
    EXPECT_EQ(SystemLabelTable().size(), 7);
}

TEST_F(FinderLabels, ImageStaysElevenByTwelveWhateverACallerDoes)
{
    // The caller's copy is scaled and painted black, and neither change may reach the shared
    // image. Pixel (5, 6) lies near the middle of the 11 by 12 image, where black would show.
    QImage img = SystemLabelImageWithKey(8);
    img = img.scaled(40, 40);
    img.fill(Qt::black);
    const QImage again = SystemLabelImageWithKey(8);
    EXPECT_EQ(again.size(), QSize(11, 12));
    EXPECT_NE(again.pixelColor(5, 6), QColor(Qt::black));
}

TEST_F(FinderLabels, NamesFromTheLabelsFile)
{
    // The number in Label_Name_n is half the key: Label_Name_1 names key 2, Label_Name_3 key 6 and
    // Label_Name_7 key 14.
    ASSERT_TRUE(plist::writeFile(SystemLabelsFilePath(),
                                 QVariantMap{{"Label_Name_1", "Archive"}, {"Label_Name_7", "Later"},
                                             {"Label_Name_3", qint64(5)}}));
    EXPECT_TRUE(BuildSystemLabelTable());
    EXPECT_EQ(SystemLabelNameWithKey(2), std::optional<QString>("Archive"));
    EXPECT_EQ(SystemLabelNameWithKey(14), std::optional<QString>("Later"));
    EXPECT_EQ(SystemLabelNameWithKey(6), std::optional<QString>("Purple")); // not a text: default kept
    EXPECT_EQ(SystemLabelNameWithKey(8), std::optional<QString>("Blue"));

    // Built once: a later change of the file is not seen.
    ASSERT_TRUE(plist::writeFile(SystemLabelsFilePath(), QVariantMap{{"Label_Name_1", "Other"}}));
    EXPECT_EQ(SystemLabelNameWithKey(2), std::optional<QString>("Archive"));
}

TEST_F(FinderLabels, FinderFileThenOursWhoseNamesWin)
{
    // The files are merged name by name: the first label is in both and takes ours, the second is
    // only in the Finder's file, and the third is in neither and keeps its default.
    ASSERT_TRUE(plist::writeFile(FinderLabelsFilePath(),
                                 QVariantMap{{"Label_Name_1", "From Finder"}, {"Label_Name_2", "Finder green"}}));
    ASSERT_TRUE(plist::writeFile(SystemLabelsFilePath(), QVariantMap{{"Label_Name_1", "Ours"}}));
    BuildSystemLabelTable();
    EXPECT_EQ(SystemLabelNameWithKey(2), std::optional<QString>("Ours"));
    EXPECT_EQ(SystemLabelNameWithKey(4), std::optional<QString>("Finder green"));
    EXPECT_EQ(SystemLabelNameWithKey(6), std::optional<QString>("Purple"));
}

TEST_F(FinderLabels, MalformedLabelsFileKeepsTheDefaults)
{
    // The XML breaks off after a key, so nothing is taken from it, not even for the label whose
    // key was readable.
    writeLabels("<?xml version=\"1.0\"?><plist><dict><key>Label_Name_1</key>");
    BuildSystemLabelTable();
    EXPECT_EQ(SystemLabelNameWithKey(2), std::optional<QString>("Grey"));
    EXPECT_EQ(SystemLabelNameWithKey(12), std::optional<QString>("Red"));
}

TEST_F(FinderLabels, LocationLabelSetsFollowBasketSize)
{
    BuildLocationLabelImages();
    ASSERT_EQ(Labelmages_Small().size(), 8);
    ASSERT_EQ(Labelmages_Large().size(), 8);
    EXPECT_LT(Labelmages_Small()[0].width(), Labelmages_Large()[0].width());
    // With no preferences set, the large images are used, the same choice as for a "Basket Size"
    // of false.
    EXPECT_EQ(Labelmages()[0].size(), Labelmages_Large()[0].size());

    auto prefs = QBZTPreferences::initWithApplication({"org.ferrow.test.labels"}, nullptr);
    ASSERT_TRUE(prefs);
    SetGlobalPrefs(prefs.get());
    prefs->setObject(false, "Basket Size");
    EXPECT_EQ(Labelmages()[0].size(), Labelmages_Large()[0].size());
    prefs->setObject(true, "Basket Size");
    EXPECT_EQ(Labelmages()[0].size(), Labelmages_Small()[0].size());
    // The global holds the pointer obtained from prefs.get(), so it is cleared before prefs is
    // destroyed at the end of the test.
    SetGlobalPrefs(nullptr);
}

TEST_F(FinderLabels, FlagAndDisclosureImages)
{
    EXPECT_FALSE(FlagImage().isNull());
    // Compares the contents of two results, so repeated calls have to give the same picture.
    EXPECT_EQ(FlagImage(), FlagImage());
    for (int type = 1; type <= 6; ++type)
        EXPECT_FALSE(DisclosureImages(type).isNull()) << type;
    EXPECT_NE(DisclosureImages(1), DisclosureImages(3)); // east and south differ
    EXPECT_NE(DisclosureImages(1), DisclosureImages(4)); // white and grey differ
    // Valid types run from 1 to 6; the values on either side give a null image.
    EXPECT_TRUE(DisclosureImages(0).isNull());
    EXPECT_TRUE(DisclosureImages(7).isNull());
}
