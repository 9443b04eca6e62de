#pragma once
// "Description Data": the stored form of every rich description (a smart
// basket's summary, a saved strategy's, "Last Criteria Used"). It is the
// HTML that QTextDocument writes, in UTF-8 bytes; images (label images of a
// summary) are embedded in it as PNG data URLs, so the bytes stand alone.
#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>
#include <QVariant>

class QTextCursor;
class QTextDocument;

namespace ferrow::descriptiondata {

// The PNG data URL that names an embedded image.
QString imageDataUrl(const QImage& image);
// Inserts the image at the cursor, shown at size (its own when empty),
// named by its data URL and held by the cursor's document.
void insertImage(QTextCursor& cursor, const QImage& image, const QSize& size = {});

// The stored bytes of a document, of a plain text.
QByteArray fromDocument(const QTextDocument& document);
QByteArray fromText(const QString& text);

// The HTML of stored data: empty when the value is not bytes, not UTF-8 or
// not rich text.
QString htmlFromData(const QVariant& data);
// Loads stored data into a document with its embedded images; false (and
// the document emptied) when the data is none.
bool loadIntoDocument(const QVariant& data, QTextDocument* document);

} // namespace ferrow::descriptiondata
