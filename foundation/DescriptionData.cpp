/*
 * Turns rich text documents into stored bytes and back. An image's resource name is its whole data
 * URL, so the HTML that toHtml writes carries the pixels in its src attribute. Loading parses that
 * HTML, decodes each such URL and registers the image under the same name, where the document
 * looks it up.
 */
#include "DescriptionData.h"

#include <QBuffer>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextImageFormat>
#include <QUrl>

namespace ferrow::descriptiondata {

namespace {
const QString kDataPrefix = QStringLiteral("data:image/png;base64,");

// Adds every embedded image the document names to its resources.
void addEmbeddedImages(QTextDocument* document, const QString& html)
{
    // The subtype takes lower-case letters alone: "image/png" and "image/jpeg" match,
    // "image/svg+xml" does not.
    static const QRegularExpression src(QStringLiteral("src=\"(data:image/[a-z]+;base64,[A-Za-z0-9+/=]+)\""));
    auto it = src.globalMatch(html);
    while (it.hasNext()) {
        const QString url = it.next().captured(1);
        const int comma = url.indexOf(QLatin1Char(','));
        QImage image;
        // A payload that does not decode to an image adds no resource, and the loop goes on with
        // the next match.
        if (image.loadFromData(QByteArray::fromBase64(url.mid(comma + 1).toLatin1())))
            document->addResource(QTextDocument::ImageResource, QUrl(url), image);
    }
}
} // namespace

QString imageDataUrl(const QImage& image)
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    // toBase64 writes the standard alphabet with "=" padding, which is what the pattern in
    // addEmbeddedImages accepts.
    return kDataPrefix + QString::fromLatin1(png.toBase64());
}

void insertImage(QTextCursor& cursor, const QImage& image, const QSize& size)
{
    const QString name = imageDataUrl(image);
    if (QTextDocument* doc = cursor.document())
        doc->addResource(QTextDocument::ImageResource, QUrl(name), image);
    QTextImageFormat format;
    format.setName(name);
    // QSize::isEmpty is true when either side is zero or less, so 40 x 0 also falls back to the
    // image's own size.
    const QSize s = size.isEmpty() ? image.size() : size;
    format.setWidth(s.width());
    format.setHeight(s.height());
    format.setVerticalAlignment(QTextCharFormat::AlignMiddle);
    cursor.insertImage(format);
}

QByteArray fromDocument(const QTextDocument& document) { return document.toHtml().toUtf8(); }

QByteArray fromText(const QString& text)
{
    QTextDocument doc;
    doc.setPlainText(text);
    return fromDocument(doc);
}

QString htmlFromData(const QVariant& data)
{
    if (data.typeId() != QMetaType::QByteArray)
        return QString();
    const QByteArray bytes = data.toByteArray();
    QStringDecoder decoder(QStringDecoder::Utf8);
    // decode() converts lazily. Storing the result in a QString forces the conversion, and
    // hasError() below depends on that having happened.
    const QString text = decoder.decode(bytes);
    if (decoder.hasError() || !Qt::mightBeRichText(text))
        return QString();
    return text;
}

bool loadIntoDocument(const QVariant& data, QTextDocument* document)
{
    if (!document)
        return false;
    const QString html = htmlFromData(data);
    // Cleared before the data is judged, so a failed load leaves no earlier description behind.
    document->clear();
    if (html.isEmpty())
        return false;
    document->setHtml(html);
    addEmbeddedImages(document, html);
    return true;
}

} // namespace ferrow::descriptiondata
