// "Description Data": HTML of a document in UTF-8, images embedded.
#include "TestSupport.h"

#include "foundation/DescriptionData.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextImageFormat>
#include <QUrl>

#include <gtest/gtest.h>

using namespace ferrow;

// A round trip through bytes: the receiving document shares nothing with the first, so the picture
// it shows can come from nowhere but the data.
TEST(DescriptionData, ADocumentWithAnImageTravelsInItsBytes)
{
    QImage image(8, 12, QImage::Format_ARGB32);
    image.fill(QColor(255, 128, 0));
    QTextDocument doc;
    QTextCursor cursor(&doc);
    // The quotation marks and the accented letter need HTML escaping and UTF-8 to come back
    // unchanged.
    cursor.insertText("Label \"");
    descriptiondata::insertImage(cursor, image);
    cursor.insertText(" Música\"");
    const QByteArray bytes = descriptiondata::fromDocument(doc);
    EXPECT_TRUE(bytes.contains("data:image/png;base64,"));

    QTextDocument back;
    ASSERT_TRUE(descriptiondata::loadIntoDocument(bytes, &back));
    // In plain text an inline image appears as one object replacement character, which also proves
    // its position.
    EXPECT_EQ(back.toPlainText(), QString("Label \"%1 Música\"").arg(QChar(QChar::ObjectReplacementCharacter)));
    QString name;
    // The image format's name is the key under which the document keeps the picture.
    for (auto it = back.begin().begin(); !it.atEnd(); ++it)
        if (it.fragment().charFormat().isImageFormat())
            name = it.fragment().charFormat().toImageFormat().name();
    ASSERT_FALSE(name.isEmpty());
    const QImage loaded = back.resource(QTextDocument::ImageResource, QUrl(name)).value<QImage>();
    ASSERT_FALSE(loaded.isNull());
    EXPECT_EQ(loaded.size(), image.size());
    // PNG is lossless, so the colour can be compared exactly.
    EXPECT_EQ(loaded.pixelColor(2, 2), QColor(255, 128, 0));
}

TEST(DescriptionData, DataThatIsNoDescriptionGivesNothing)
{
    EXPECT_TRUE(descriptiondata::htmlFromData(QVariant(12)).isEmpty());
    // The length is given because the array contains a zero byte, at which a plain C string would
    // end.
    EXPECT_TRUE(descriptiondata::htmlFromData(QByteArray("\xff\xfe\x00garbage", 10)).isEmpty());
    EXPECT_TRUE(descriptiondata::htmlFromData(QByteArray("plain words")).isEmpty());
    EXPECT_FALSE(descriptiondata::htmlFromData(descriptiondata::fromText("An item of each group")).isEmpty());
    QTextDocument doc;
    doc.setPlainText("old");
    EXPECT_FALSE(descriptiondata::loadIntoDocument(QString("text"), &doc));
    // A failed load still clears the document; the old text does not remain.
    EXPECT_TRUE(doc.isEmpty());
}

TEST(DescriptionData, PlainHtmlLoadingFindsTheEmbeddedImage)
{
    QImage image(4, 4, QImage::Format_ARGB32);
    image.fill(Qt::blue);
    QTextDocument doc;
    QTextCursor cursor(&doc);
    descriptiondata::insertImage(cursor, image);
    QTextDocument plain;
    plain.setHtml(QString::fromUtf8(descriptiondata::fromDocument(doc)));
    // The same image must give the same data URL again, since that URL is the key for the lookup.
    const QUrl url(descriptiondata::imageDataUrl(image));
    EXPECT_FALSE(plain.resource(QTextDocument::ImageResource, url).value<QImage>().isNull());
}
