// Where the interface utilities put things in a Qt view (origin at the top
// left, y downwards), the shadow of embossed text, and open panels that
// take a package as one item.
#include "TestSupport.h"

#include "foundation/QBInterfaceUtilities.h"
#include "foundation/ui/QBOpenPanel.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QPainter>

using namespace ferrow;

namespace {

QBInterfaceUtilities& utils()
{
    return QBInterfaceUtilities::sharedControl();
}

// The box of the pixels of img that match pred; null when none does.
template <typename Pred>
QRect boxOf(const QImage& img, Pred pred)
{
    QRect box;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (pred(x, y))
                box |= QRect(x, y, 1, 1);
    return box;
}

} // namespace

TEST(InterfacePlacement, TextMeantBelowARectangleIsBelowItOnScreen)
{
    const struct {
        QRectF rect, bounds, expected;
    } cases[] = {
        {{10, 100, 50, 20}, {0, 0, 300, 300}, {14, 127, 286, 20}},
        {{0, 0, 80, 16}, {0, 0, 120, 100}, {4, 23, 116, 16}},
        {{30, 40, 10, 10}, {20, 0, 40, 100}, {34, 57, 10, 10}}, // cut at the bounds' right edge (60)
    };
    for (const auto& c : cases) {
        const QRectF r = utils().rectForString(QStringLiteral("label"), c.rect, c.bounds);
        EXPECT_EQ(r, c.expected);
        // Below: its top edge under the rectangle's bottom edge, on screen.
        EXPECT_GT(r.top(), c.rect.bottom());
        EXPECT_LE(r.right(), c.bounds.right());
    }

    // Drawn for real: a text placed there shows under a filled rectangle.
    QImage img(200, 120, QImage::Format_RGB32);
    img.fill(Qt::white);
    const QRectF box(10, 10, 120, 30);
    const QRectF place = utils().rectForString(QStringLiteral("Below"), box, QRectF(0, 0, 200, 120));
    {
        QPainter p(&img);
        p.fillRect(box, Qt::blue);
        p.setPen(Qt::black);
        p.drawText(place, Qt::AlignLeft | Qt::AlignTop, QStringLiteral("Below"));
    }
    const QRect ink = boxOf(img, [&](int x, int y) { return qGray(img.pixel(x, y)) < 100 && qBlue(img.pixel(x, y)) < 100; });
    ASSERT_FALSE(ink.isNull());
    EXPECT_GT(ink.top(), box.bottom());
}

TEST(InterfacePlacement, EmbossedTextIsDrawnWithItsShadowBelowRight)
{
    const QBAttributedText embossed =
        utils().embossedAttrStringWithString(QStringLiteral("EMBOSSED"), 24, Qt::black, true, Qt::AlignLeft);
    QBAttributedText flat = embossed;
    for (QBAttributedText::Run& r : flat.runs())
        r.shadow.reset();
    const auto render = [](const QBAttributedText& t) {
        QImage img(260, 60, QImage::Format_RGB32);
        img.fill(Qt::white);
        QPainter p(&img);
        t.draw(p, QRectF(10, 10, 240, 40));
        return img;
    };
    const QImage withShadow = render(embossed);
    const QImage without = render(flat);
    const QRect text = boxOf(without, [&](int x, int y) { return qGray(without.pixel(x, y)) < 128; });
    ASSERT_FALSE(text.isNull()) << "no text drawn";
    // The shadow: light grey pixels only the shadowed drawing has, close to
    // (0.85, 0.85, 0.85), lying right of and below the text.
    const QRect shadow = boxOf(withShadow, [&](int x, int y) {
        const QRgb a = withShadow.pixel(x, y);
        return a != without.pixel(x, y) && std::abs(qGray(a) - 217) < 24;
    });
    ASSERT_FALSE(shadow.isNull()) << "no shadow drawn";
    EXPECT_GT(shadow.bottom(), text.bottom());
    EXPECT_GT(shadow.right(), text.right());
    EXPECT_GE(shadow.top(), text.top());
    // The text itself is where the flat drawing puts it.
    const QRect inked = boxOf(withShadow, [&](int x, int y) { return qGray(withShadow.pixel(x, y)) < 128; });
    EXPECT_EQ(inked, text);
}

TEST(InterfacePlacement, OpenPanelsTakeAPackageAsOneItem)
{
    test::TempTree tree;
    tree.file("Tool.app/Contents/Info.plist", "p");
    tree.file("Plain/inside.txt", "x");
    const QString package = tree.at("Tool.app");
    EXPECT_EQ(QBOpenPanel::enclosingPackage(tree.at("Tool.app/Contents")), package);
    EXPECT_EQ(QBOpenPanel::enclosingPackage(package), package);
    EXPECT_TRUE(QBOpenPanel::enclosingPackage(tree.at("Plain")).isEmpty());

    // Going into the package brings the panel back beside it.
    QBOpenPanel folders;
    folders.setChoosesDirectories(true, {});
    folders.setDirectory(tree.path());
    folders.setDirectory(tree.at("Tool.app/Contents"));
    EXPECT_TRUE(test::waitUntil([&] { return QDir(folders.directory()).absolutePath() == tree.path(); }));
    EXPECT_EQ(folders.selectedFiles(), QStringList{package});
    // A folder panel does not choose a package, and does not open it either.
    folders.show();
    folders.accept();
    EXPECT_TRUE(folders.isVisible());
    EXPECT_EQ(QDir(folders.directory()).absolutePath(), tree.path());
    folders.reject();

    // A panel of files of its suffix chooses it as a file.
    QBOpenPanel oneFile;
    oneFile.setChoosesOneFile({QStringLiteral("app")});
    oneFile.setDirectory(tree.path());
    oneFile.selectFile(package);
    oneFile.show();
    QStringList chosen;
    QObject::connect(&oneFile, &QFileDialog::filesSelected, [&](const QStringList& f) { chosen = f; });
    oneFile.accept();
    EXPECT_EQ(oneFile.result(), QDialog::Accepted);
    EXPECT_EQ(chosen, QStringList{package});
}
