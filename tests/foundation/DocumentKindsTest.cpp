// Kind names of types and extensions, applications' document types, icons.
#include "foundation/QBDocumentKinds.h"
#include "platform/Plist.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>

#include <unistd.h>

using namespace ferrow;
using ferrow::test::TempTree;

TEST(DocumentKinds, KindTableOfTypesAndExtensions)
{
    QStringList order;
    // Both extensions belong to one kind, so they share one entry. The map is sorted by kind name;
    // order separately keeps the kinds as they were met.
    const QVariantMap jpg = QBDocumentKinds::kindNamesWithTypes(QString(), "\"jpg\",\"jpeg\"", &order);
    ASSERT_EQ(jpg.size(), 1);
    ASSERT_EQ(order.size(), 1);
    EXPECT_EQ(jpg.value(order[0]).toMap().value("extensions").toStringList(), (QStringList{"jpg", "jpeg"}));
    // A kind found through extensions alone has no "types" key at all, not an empty list.
    EXPECT_FALSE(jpg.value(order[0]).toMap().contains("types"));

    // Types keep their quotes; the folder kind, an unknown code and an empty
    // piece give nothing; a repeated piece is kept once.
    order.clear();
    const QVariantMap mixed =
        QBDocumentKinds::kindNamesWithTypes("'fold','JPEG','zzzz','JPEG',", "\"jpg\",\"nosuchext\",\"png\"", &order);
    // Two kinds remain: 'JPEG' and "jpg" meet in the first, "png" makes the second. The asserts on
    // the size protect the indexing of order that follows.
    ASSERT_EQ(order.size(), 2) << order.join("|").toStdString();
    const QVariantMap jpeg = mixed.value(order[0]).toMap();
    EXPECT_EQ(jpeg.value("types").toStringList(), QStringList{"'JPEG'"});
    EXPECT_EQ(jpeg.value("extensions").toStringList(), QStringList{"jpg"});
    EXPECT_EQ(mixed.value(order[1]).toMap().value("extensions").toStringList(), QStringList{"png"});

    EXPECT_TRUE(QBDocumentKinds::kindNamesWithTypes("'f", "\"\"").isEmpty()); // too short to hold a piece
    EXPECT_FALSE(QBDocumentKinds::kindNameForTypeCode("JPEG").isEmpty());
    EXPECT_TRUE(QBDocumentKinds::kindNameForExtension("").isEmpty());
}

TEST(DocumentKinds, DocumentTypesOfApplications)
{
    TempTree t;
    t.file("apps/viewer.desktop",
           "[Desktop Entry]\nType=Application\nName=Viewer\nExec=viewer %f\nMimeType=image/png;text/plain;\n"
           "X-Ferrow-Creator=ttxt\n");
    // A plain subfolder is searched as well, so this player's types must appear in the result.
    t.file("apps/sub/player.desktop", "[Desktop Entry]\nType=Application\nName=Player\nMimeType=audio/mpeg;\n");
    t.file("apps/link.desktop", "[Desktop Entry]\nType=Link\nURL=file:///tmp\n");
    t.file("apps/Bundle.app/inner.desktop", "[Desktop Entry]\nType=Application\nMimeType=image/gif;\n");

    QString types, extensions;
    QBDocumentKinds::iterateFolderDocuments(t.at("apps"), &types, &extensions);
    // The MIME types of the entries are turned into both forms: image/png gives 'PNGf' and "png",
    // audio/mpeg gives 'MPG3' and "mp3".
    EXPECT_TRUE(types.contains("'PNGf'")) << types.toStdString();
    EXPECT_TRUE(types.contains("'TEXT'"));
    EXPECT_TRUE(types.contains("'MPG3'"));
    EXPECT_FALSE(types.contains("GIF")); // the .app folder is not entered
    EXPECT_TRUE(extensions.contains("\"png\""));
    EXPECT_TRUE(extensions.contains("\"mp3\""));
    EXPECT_FALSE(extensions.contains("\"gif\""));
    EXPECT_FALSE(types.endsWith(',') || extensions.endsWith(','));

    // An application bundle gives the types its information dictionary
    // declares, without being entered; any other package is not entered.
    const QVariantList docTypes{QVariantMap{{"CFBundleTypeOSTypes", QStringList{"TEXT", "****"}},
                                            {"CFBundleTypeExtensions", QStringList{"txt", "text"}}}};
    t.file("bundles/Editor.app/Contents/Info.plist",
           plist::toData(QVariantMap{{"CFBundleDocumentTypes", docTypes}}));
    t.file("bundles/Editor.app/Contents/inner.desktop", "[Desktop Entry]\nType=Application\nMimeType=image/gif;\n");
    t.file("bundles/Tools.bundle/tool.desktop", "[Desktop Entry]\nType=Application\nMimeType=audio/mpeg;\n");
    // The list is filled beforehand to show that the search adds to what is there, with a comma
    // between, and does not start again.
    QString bundleTypes = "'JPEG'", bundleExtensions;
    QBDocumentKinds::iterateFolderDocuments(t.at("bundles"), &bundleTypes, &bundleExtensions);
    // The "****" entry is left out, and neither image/gif nor audio/mpeg from inside the packages
    // has come in.
    EXPECT_EQ(bundleTypes, "'JPEG','TEXT'");
    EXPECT_EQ(bundleExtensions, "\"txt\",\"text\"");

    // The whole table, from our own application folders only.
    const QByteArray oldData = qgetenv("XDG_DATA_HOME"), oldDirs = qgetenv("XDG_DATA_DIRS");
    t.file("data/applications/viewer.desktop",
           "[Desktop Entry]\nType=Application\nName=Viewer\nMimeType=image/png;\nX-Ferrow-Creator=ttxt\n");
    // Both variables are redirected, the second to a folder that was never created, so
    // applications installed on the machine cannot change the count below.
    qputenv("XDG_DATA_HOME", t.at("data").toUtf8());
    qputenv("XDG_DATA_DIRS", t.at("none").toUtf8());
    const QVariantMap all = QBDocumentKinds::allDocumentsNamesWithTypes();
    // The name is looked up while the variables still point to the test's own folders. An unknown
    // code and one without quotes both give an empty name.
    EXPECT_EQ(QBDocumentKinds::applicationNameWithCreator("'ttxt'"), "Viewer");
    EXPECT_EQ(QBDocumentKinds::applicationNameWithCreator("'zzzz'"), "");
    EXPECT_EQ(QBDocumentKinds::applicationNameWithCreator("bad"), "");
    // The variables go back before the ASSERT, because a failing ASSERT leaves the test at once
    // and would skip this.
    qputenv("XDG_DATA_HOME", oldData);
    qputenv("XDG_DATA_DIRS", oldDirs);
    ASSERT_EQ(all.size(), 1);
    const QVariantMap png = all.first().toMap();
    EXPECT_TRUE(png.value("extensions").toStringList().contains("png"));
    EXPECT_TRUE(png.value("types").toStringList().contains("'PNGf'"));
}

TEST(DocumentKinds, ExecLinesNeverGoThroughAShell)
{
    // The path replaces %U as one single argument; its spaces and semicolon are plain characters
    // and split nothing.
    EXPECT_EQ(QBDocumentKinds::execArguments("viewer --open %U", "/a b/c;rm -rf x"),
              (QStringList{"viewer", "--open", "/a b/c;rm -rf x"}));
    // %i disappears, %% becomes a percent sign, and a line without a place for the file gets the
    // path at its end.
    EXPECT_EQ(QBDocumentKinds::execArguments("viewer %i 100%%", "/x"), (QStringList{"viewer", "100%", "/x"}));
    // With no path, %f is removed whole and leaves no empty argument behind.
    EXPECT_EQ(QBDocumentKinds::execArguments("viewer %f", ""), QStringList{"viewer"});
}

TEST(DocumentKinds, IconsAliasesAndGhosts)
{
    TempTree t;
    const QString file = t.file("doc.txt", "hello");
    // The name has no .desktop ending, so the alias has to be recognised by its content.
    const QString alias = t.file("doc alias", "[Desktop Entry]\nType=Link\nURL=file://" + file.toUtf8() + "\n");
    EXPECT_TRUE(QBDocumentKinds::isAliasFile(alias));
    EXPECT_FALSE(QBDocumentKinds::isAliasFile(file));

    const QImage plain = QBDocumentKinds::iconOfItem(file, {}, QSize(32, 32));
    ASSERT_FALSE(plain.isNull());
    EXPECT_EQ(plain.size(), QSize(32, 32));
    const QImage badged = QBDocumentKinds::iconOfItem(alias, {}, QSize(32, 32));
    EXPECT_EQ(badged.size(), QSize(32, 32));
    // With an empty path the item is found through the FileRef instead; with neither, as two lines
    // below, there is no icon.
    EXPECT_FALSE(QBDocumentKinds::iconOfItem(QString(), FileRef::fromPath(t.path()), QSize(16, 16)).isNull());
    EXPECT_TRUE(QBDocumentKinds::iconOfItem(t.at("missing"), {}, QSize(16, 16)).isNull());
    EXPECT_TRUE(QBDocumentKinds::iconOfItem(QString(), FileRef{}, QSize(16, 16)).isNull());
    EXPECT_FALSE(QBDocumentKinds::iconForItemPath(file).isNull());

    QImage solid(8, 8, QImage::Format_ARGB32);
    solid.fill(QColor(200, 0, 0, 255));
    const QImage ghost = QBDocumentKinds::ghostIconWithIcon(solid, QSize(8, 8));
    // The source is fully opaque at 255, so half strength is about 128; the tolerance allows for
    // rounding.
    EXPECT_NEAR(ghost.pixelColor(4, 4).alpha(), 128, 2);

    EXPECT_TRUE(QBDocumentKinds::imageWithPath(t.at("missing.png"), QSize(10, 10)).size().isEmpty());
    solid.save(t.at("red.png"));
    // The file holds 8 by 8 pixels, so this size proves that the image was scaled to the one asked
    // for.
    EXPECT_EQ(QBDocumentKinds::imageWithPath(t.at("red.png"), QSize(4, 4)).size(), QSize(4, 4));
}
