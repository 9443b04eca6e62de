// The search bench compares pictures by their decoded pixels when asked to.
#include "ContentFixtures.h"
#include "TestSupport.h"

#include "platform/Plist.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QProcess>
#include <QRegularExpression>

using namespace ferrow;
using ferrow::test::TempTree;

namespace {

// The number of groups the bench reports for the folder.
int benchGroups(const QString& folder, const QString& criteria, bool pixels)
{
    QStringList args{folder, "content", "builtin", "--criteria", criteria};
    if (pixels)
        args << "--pixels";
    QProcess bench;
    bench.start(QStringLiteral(FERROW_SEARCH_BENCH), args);
    // A bench that does not start, runs longer than a minute or ends with an error gives -1, so a
    // failed run cannot pass for the 0 groups one of the expectations asks for.
    if (!bench.waitForFinished(60000) || bench.exitCode() != 0)
        return -1;
    // The bench may pad the number with any count of spaces: "groups   1" gives 1.
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("groups +(\\d+)")).match(QString::fromUtf8(bench.readAllStandardOutput()));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

} // namespace

TEST(SearchBench, PixelsComparesOnePictureWrittenInSeveralTiffEncodingsAsOne)
{
    TempTree tree;
    // The largest channel values are 11 * 20 = 220, 8 * 25 = 200 and 19 * 7 = 133, so none passes
    // 255 and neighbouring pixels stay distinct.
    QImage picture(12, 9, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, qRgb(x * 20, y * 25, (x + y) * 7));
    // The same picture goes in three times; only the flags to tiffOf differ, so any difference
    // between the files comes from the encoding.
    tree.file("pictures/little.tif", test::content::tiffOf(picture));
    tree.file("pictures/big.tif", test::content::tiffOf(picture, false, true));
    tree.file("pictures/packed big.tif", test::content::tiffOf(picture, true, true));
    const QString criteria = tree.at("pictures.criteria");
    // The criteria also ask for equal data size, yet with --pixels the three files must still form
    // one group.
    ASSERT_TRUE(plist::writeFile(
        criteria, QVariantMap{{"isExtension", true},
                              {"extensionStruct", QVariantMap{{"whichItem", 1}, {"string", "\"tif\""}}},
                              {"isContent", true},
                              {"contentStruct", QVariantMap{{"isData", true}}},
                              {"isSize", true},
                              {"sizeStruct", QVariantMap{{"isSame", true}, {"isSameData", true}}}}));
    EXPECT_EQ(benchGroups(tree.at("pictures"), criteria, true), 1);
    // Their bytes differ: the fast choice finds nothing.
    EXPECT_EQ(benchGroups(tree.at("pictures"), criteria, false), 0);
}
