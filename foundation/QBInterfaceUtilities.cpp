/*
 * Builds the attributed texts, icons, measurements and label rows that tables, menus and popups
 * show. QBAttributedText keeps a list of runs, which fillDocument() turns into a rich-text
 * document; draw() fills a temporary document for each shadow pass and a last one for the text
 * itself. The table-item builders get an icon from iconForItemPath(), wrap it with
 * attributedImageFromIcon() and append the path. Text is measured in the fonts of themeFont(), and
 * only on the main thread. The shared object's one piece of state is the icon provider, so
 * setIconProvider() must be called before an icon is wanted from it.
 */
#include "foundation/QBInterfaceUtilities.h"
#include "foundation/DrawingHelpers.h"
#include "foundation/FinderLabels.h"
#include "foundation/QBDocumentKinds.h"

#include "platform/Identifiers.h"
#include "platform/Plist.h"
#include "platform/StandardPaths.h"
#include "platform/StringTable.h"

#include <QCollator>
#include <QCoreApplication>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QIcon>
#include <QMetaMethod>
#include <QMimeDatabase>
#include <QMutex>
#include <QPainter>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextImageFormat>
#include <QThread>
#include <QUrl>

#include <algorithm>
#include <limits>

namespace ferrow {

namespace {

const QChar kAttachmentChar(0xFFFC);
const QChar kEllipsis(0x2026);

// A run made here has no font, colour or shadow of its own, so fillDocument() leaves it in the
// document's defaults until one of the setters is called.
QBAttributedText::Run textRun(const QString& text)
{
    QBAttributedText::Run r;
    r.text = text;
    return r;
}

} // namespace

// ---------------------------------------------------------------------------
// QBAttributedText

QBAttributedText& QBAttributedText::append(const QString& text)
{
    if (!text.isEmpty())
        runs_.append(textRun(text));
    return *this;
}

// An attachment's text is always replaced by the single U+FFFC, whatever the caller put there, so
// string() counts one character for each image. A run that is left without text is dropped, which
// keeps isEmpty() true for a text without characters.
QBAttributedText& QBAttributedText::append(const Run& run)
{
    Run r = run;
    if (r.isAttachment())
        r.text = QString(kAttachmentChar);
    if (!r.text.isEmpty())
        runs_.append(r);
    return *this;
}

// Only the runs are taken over; an alignment set on the other text is not.
QBAttributedText& QBAttributedText::append(const QBAttributedText& other)
{
    runs_.append(other.runs_);
    return *this;
}

QString QBAttributedText::string() const
{
    QString s;
    for (const Run& r : runs_)
        s += r.text;
    return s;
}

// Like the other setters over the whole text, this writes into the runs present now. A run
// appended later does not get the attribute, so append first and set afterwards.
void QBAttributedText::setFont(const QFont& font)
{
    for (Run& r : runs_)
        r.font = font;
}

void QBAttributedText::setForeground(const QColor& color)
{
    for (Run& r : runs_)
        r.foreground = color;
}

void QBAttributedText::setShadow(const Shadow& shadow)
{
    for (Run& r : runs_)
        r.shadow = shadow;
}

void QBAttributedText::setBaselineOffset(qreal offset)
{
    for (Run& r : runs_)
        r.baselineOffset = offset;
}

// Replaces whatever the document held. Shadows are skipped here; draw() gets them by calling this
// with recoloured copies of the text.
void QBAttributedText::fillDocument(QTextDocument& document) const
{
    document.clear();
    QTextCursor cursor(&document);
    // The block format has to be set before text goes in: a line break inside a run starts a new
    // paragraph that inherits the format of the current one.
    if (alignment_) {
        QTextBlockFormat block;
        block.setAlignment(*alignment_);
        cursor.setBlockFormat(block);
    }
    int serial = 0;
    for (const Run& r : runs_) {
        QTextCharFormat fmt;
        if (r.font)
            fmt.setFont(*r.font);
        if (r.foreground)
            fmt.setForeground(*r.foreground);
        // For example, an offset of -3 points in a font 15 points high becomes 100 * -3 / 15 = -20
        // percent. A run without a font is measured in the document's default font, because that
        // is the one it will be laid out in.
        if (r.baselineOffset != 0) {
            // Qt takes the offset in percent of the font's height.
            const QFont f = r.font ? *r.font : document.defaultFont();
            const qreal h = QFontMetricsF(f).height();
            if (h > 0)
                fmt.setBaselineOffset(100.0 * r.baselineOffset / h);
        }
        if (r.isAttachment()) {
            QTextImageFormat img;
            // Carries the run's font, colour and baseline offset over to the image, which would
            // otherwise sit on the plain baseline.
            img.merge(fmt);
            // The serial number keeps the resource names apart. Several attachments may share a
            // name such as "cico", and without the number the last image added would show in place
            // of the others.
            const QString name = QStringLiteral("ferrow-attachment://%1/%2").arg(++serial).arg(r.attachmentName);
            document.addResource(QTextDocument::ImageResource, QUrl(name), r.attachment);
            img.setName(name);
            img.setWidth(r.attachment.width());
            img.setHeight(r.attachment.height());
            cursor.insertImage(img);
        } else {
            cursor.insertText(r.text, fmt);
        }
    }
}

void QBAttributedText::draw(QPainter& painter, const QRectF& rect) const
{
    // The visible area in the document's own coordinates, where rect's top-left corner is the
    // origin.
    const QRectF area(QPointF(0, 0), rect.size());
    const auto drawText = [&](const QBAttributedText& text, const QPointF& offset) {
        QTextDocument document;
        // Without a margin the text starts exactly at rect's corner. Each pass uses the same
        // width, so lines break at the same places in the shadow and in the text.
        document.setDocumentMargin(0);
        document.setTextWidth(rect.width());
        text.fillDocument(document);
        painter.save();
        painter.translate(rect.topLeft() + offset);
        // The painter has been moved by the offset, so the clip area is moved back by it. The clip
        // thus stays on rect itself, and a shadow that reaches past rect's edge is cut off there.
        document.drawContents(&painter, area.translated(-offset));
        painter.restore();
    };
    // One pass for each distinct shadow: the runs that cast it in its colour,
    // every other run laid out but invisible, so that the shadow falls
    // exactly under its run.
    QList<Shadow> shadows;
    for (const Run& r : runs_) {
        if (!r.shadow)
            continue;
        // The blur radius is not compared, since it is not drawn: shadows that differ only in blur
        // share a pass.
        const bool known = std::any_of(shadows.cbegin(), shadows.cend(), [&](const Shadow& s) {
            return s.offset == r.shadow->offset && s.color == r.shadow->color;
        });
        if (!known)
            shadows << *r.shadow;
    }
    for (const Shadow& s : shadows) {
        // The recolouring below works on this copy; the text being drawn stays as it is.
        QBAttributedText pass = *this;
        for (Run& r : pass.runs_) {
            // Must be worked out before the reset in the next statement, which removes the shadow
            // it looks at.
            const bool casts = r.shadow && r.shadow->offset == s.offset && r.shadow->color == s.color;
            r.shadow.reset();
            if (r.isAttachment()) {
                // A transparent image of the same size takes the attachment's place, so that a run
                // not casting this shadow still takes up its room in the line.
                QImage image(r.attachment.size(), QImage::Format_ARGB32_Premultiplied);
                image.fill(Qt::transparent);
                if (casts && !r.attachment.isNull()) {
                    // An image casts the shadow of its opaque part.
                    QPainter ip(&image);
                    ip.drawImage(0, 0, r.attachment);
                    // SourceIn keeps the alpha already in the image and takes only the colour from
                    // the fill, which gives a silhouette in the shadow colour instead of a filled
                    // rectangle.
                    ip.setCompositionMode(QPainter::CompositionMode_SourceIn);
                    ip.fillRect(image.rect(), s.color);
                }
                r.attachment = image;
            } else {
                r.foreground = casts ? s.color : QColor(Qt::transparent);
            }
        }
        drawText(pass, QPointF(s.offset.x(), -s.offset.y()));
    }
    // Drawn last so that the text lies on top of its shadows.
    drawText(*this, QPointF(0, 0));
}

// ---------------------------------------------------------------------------
// QBInterfaceUtilities

QBInterfaceUtilities& QBInterfaceUtilities::sharedControl()
{
    // Made at the first call and never deleted, so the reference stays valid until the process
    // ends, even while other static objects are being destroyed.
    static QBInterfaceUtilities* shared = new QBInterfaceUtilities();
    return *shared;
}

// Also false while no application object exists; truncateString() then gives its text back
// unchanged and sizeOfString() gives (0, 0).
bool QBInterfaceUtilities::isMainThread()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

QString QBInterfaceUtilities::replaceFerrowName(const QString& text) const
{
    if (!text.contains(ids::kProductName))
        return text;
    QString s = text;
    s.replace(ids::kProductName, ids::kEditionName);
    return s;
}

QString QBInterfaceUtilities::capitalizeFirstChar(const QString& text) const
{
    if (text.isEmpty())
        return text;
    const QChar c = text.at(0);
    if (c.unicode() < 'a' || c.unicode() > 'z')
        return text;
    QString s = text;
    s[0] = QChar(c.unicode() - 'a' + 'A');
    return s;
}

QFont QBInterfaceUtilities::themeFont(int fontID)
{
    // The platform's system font stands for the 13-point system font; the
    // other theme fonts keep their sizes relative to it.
    QFont base = qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? QGuiApplication::font()
                                                                              : QFont();
    // pointSizeF() is -1 for a font whose size was set in pixels; 10 points then serve as the
    // base.
    qreal pt = base.pointSizeF() > 0 ? base.pointSizeF() : 10.0;
    // Sizes are given on the 13-point scale. With a base of 13 points the small system font gets
    // 11 points; with the fallback of 10 it gets 10 * 11 / 13, about 8.5.
    auto scaled = [&](qreal macPoints, bool bold) {
        QFont f = base;
        f.setPointSizeF(pt * macPoints / 13.0);
        f.setBold(bold);
        return f;
    };
    switch (fontID) {
    case kThemeSmallSystemFont:
        return scaled(11, false);
    case kThemeSmallEmphasizedSystemFont:
        return scaled(11, true);
    case kThemeViewsFont:
        return scaled(12, false);
    case kThemeEmphasizedSystemFont:
        return scaled(13, true);
    case kThemeApplicationFont:
        return scaled(12, false);
    case kThemeLabelFont:
        return scaled(10, false);
    case kThemeMiniSystemFont:
        return scaled(9, false);
    default:
        return scaled(13, false);
    }
}

QString QBInterfaceUtilities::truncateString(const QString& text, int /*truncWhere*/, int fontID, int width) const
{
    if (!isMainThread())
        return text;
    const QFontMetricsF fm(themeFont(fontID));
    auto fits = [&](const QString& s) { return fm.horizontalAdvance(s) <= qreal(width); };
    if (fits(text))
        return text;
    // Tries ever shorter beginnings, longest first, so the first one that fits is the longest
    // possible. The ellipsis is measured together with the text, since it takes up width too.
    for (qsizetype k = text.size(); k >= 1; --k) {
        const QString candidate = text.left(k) + kEllipsis;
        if (fits(candidate))
            return candidate;
    }
    // Not even one character fits beside the ellipsis. The bare ellipsis is returned without a
    // check, so the result can be wider than a very small width.
    return QString(kEllipsis);
}

QSizeF QBInterfaceUtilities::sizeOfString(const QString& text, int fontID, double width) const
{
    if (!isMainThread())
        return QSizeF(0, 0);
    const QFontMetricsF fm(themeFont(fontID));
    // A quarter of the largest int stands for "no limit": far wider than real text, yet with room
    // left for sums of coordinates.
    const qreal limit = width > 0 ? width : std::numeric_limits<int>::max() / 4;
    const QRectF r = fm.boundingRect(QRectF(0, 0, limit, std::numeric_limits<int>::max() / 4),
                                     Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, text);
    return r.size();
}

QBAttributedText QBInterfaceUtilities::attributedImageFromIcon(QImage& image, const QSize& size,
                                                               int baselineOffset) const
{
    // The proportions are not kept: the image is stretched to exactly this size. A null image or
    // an invalid size skips the scaling.
    if (!image.isNull() && size.isValid() && image.size() != size)
        image = image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QBAttributedText::Run r;
    r.attachment = image;
    // The name is never empty, so the run counts as an attachment and keeps its character even
    // when the image is null.
    r.attachmentName = size.width() == 16 ? QStringLiteral("cico") : QStringLiteral("pippo");
    r.baselineOffset = baselineOffset;
    QBAttributedText t;
    t.append(r);
    return t;
}

QBAttributedText QBInterfaceUtilities::attributedString(const QString& text, const QImage& image) const
{
    // attributedImageFromIcon() takes a reference it may write to, so it is handed a copy. The
    // size passed is the image's own, so no scaling takes place.
    QImage copy = image;
    QBAttributedText t;
    t.append(QStringLiteral(" "));
    t.append(attributedImageFromIcon(copy, image.size(), -3));
    t.append(QStringLiteral(" ") + text);
    return t;
}

QBAttributedText QBInterfaceUtilities::attributedItemWithLabelForTableView(const QString& path,
                                                                           const QImage& label) const
{
    QImage labelImage = label;
    QImage icon = iconForItemPath(path, QSize(16, 16));
    QBAttributedText t;
    t.append(attributedImageFromIcon(labelImage, QSize(7, 16), -3));
    t.append(QStringLiteral(" "));
    t.append(attributedImageFromIcon(icon, QSize(16, 16), -3));
    t.append(QStringLiteral(" ") + path);
    return t;
}

QBAttributedText QBInterfaceUtilities::attributedItemForTableView(const QString& path) const
{
    QImage icon = iconForItemPath(path, QSize(16, 16));
    QBAttributedText t;
    t.append(QStringLiteral(" "));
    t.append(attributedImageFromIcon(icon, QSize(16, 16), -5));
    t.append(QStringLiteral(" ") + path);
    return t;
}

// Example: rect (10, 20, 100 x 15) in bounds 200 wide from x = 0 gives x = 14, y = 20 + 15 + 7 =
// 42 and at first a width of 200 - 10 = 190. That would end at 204, past the limit of 200, so the
// width is cut to 186.
QRectF QBInterfaceUtilities::rectForString(const QString& /*text*/, const QRectF& rect, const QRectF& bounds) const
{
    // Seven points of gap between rect's bottom edge and the text's top edge.
    QRectF r(rect.x() + 4, rect.y() + rect.height() + 7, bounds.width() - rect.x(), rect.height());
    const qreal rightLimit = bounds.x() + bounds.width();
    if (r.x() + r.width() > rightLimit)
        r.setWidth(rightLimit - r.x());
    return r;
}

QBAttributedText QBInterfaceUtilities::attributedStringWithString(const QString& text, double width,
                                                                  bool isHighlighted, const QColor& color) const
{
    QBAttributedText t(truncateString(text, 0, kThemeSmallSystemFont, int(width)));
    t.setForeground(isHighlighted ? QColor(Qt::white) : color);
    return t;
}

QBAttributedText QBInterfaceUtilities::embossedAttrStringWithString(const QString& text, double size,
                                                                    const QColor& textColor, bool bold,
                                                                    Qt::Alignment alignment) const
{
    QBAttributedText t(text);
    QFont f = themeFont(kThemeSystemFont);
    // A size of 0 or less keeps the size of the theme's system font; Qt does not accept such a
    // point size.
    if (size > 0)
        f.setPointSizeF(size);
    f.setBold(bold);
    t.setFont(f);
    t.setForeground(textColor);
    t.setShadow({QPointF(1.5, -1.5), QColor::fromRgbF(0.85f, 0.85f, 0.85f, 1.0f), 0});
    t.setAlignment(alignment);
    return t;
}

QStringList QBInterfaceUtilities::savedTypeGroupNames(const QVariantMap& savedTypes)
{
    QStringList names = savedTypes.keys();
    // QVariantMap gives its keys in case-sensitive order, and the stable sort keeps that order for
    // names differing only in case: "Music" stays before "music".
    std::stable_sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        return QString::compare(a, b, Qt::CaseInsensitive) < 0;
    });
    return names;
}

QString QBInterfaceUtilities::finderLabelsFilePath()
{
    return paths::home() + QStringLiteral("/Library/Preferences/com.apple.Labels.plist");
}

QImage QBInterfaceUtilities::bundleImage(const QString& name)
{
    for (const QString& p : {QStringLiteral(":/images/%1.png"), QStringLiteral(":/images/labels/%1.png"),
                             QStringLiteral(":/%1.png")}) {
        const QString path = p.arg(name);
        if (QFileInfo::exists(path)) {
            QImage img(path);
            // A file that exists but cannot be decoded does not end the search; the next place is
            // tried.
            if (!img.isNull())
                return img;
        }
    }
    return {};
}

QList<QBInterfaceUtilities::LabelMenuEntry> QBInterfaceUtilities::labelMenuEntries(const QString& finderLabelsFile,
                                                                                  const ImageLoader& imageLoader)
{
    // The position follows the menu, while finderIndex follows the Finder's own numbering; the two
    // orders differ, so neither can be computed from the other.
    struct Row {
        int position;
        int finderIndex;
        const char* defaultName;
        const char* image;
    };
    static const Row rows[] = {
        {2, 6, "Red", "red"},     {3, 7, "Orange", "orange"}, {4, 5, "Yellow", "yellow"},
        {5, 2, "Green", "green"}, {6, 4, "Blue", "blue"},     {7, 3, "Purple", "purple"},
        {8, 1, "Grey", "grey"},
    };

    // The names the user gave the labels in the Finder, when its file exists.
    QVariantMap userNames;
    if (!finderLabelsFile.isEmpty() && QFileInfo::exists(finderLabelsFile)) {
        bool ok = false;
        QString error;
        userNames = plist::readDictionary(finderLabelsFile, &ok, &error);
        // An unreadable file costs only a warning; the menu still gets its rows, with names from
        // the other sources.
        if (!ok)
            qWarning("Label names: %s", qPrintable(error));
    }

    QList<LabelMenuEntry> entries;
    for (const Row& row : rows) {
        LabelMenuEntry e;
        e.position = row.position;
        // Both keys come from the same index: Red has index 6, hence label key 12 and name key
        // "Label_Name_6".
        e.labelKey = 2 * row.finderIndex;
        e.nameKey = QStringLiteral("Label_Name_%1").arg(row.finderIndex);
        e.defaultName = QString::fromLatin1(row.defaultName);
        e.imageName = QString::fromLatin1(row.image);
        // The localized default is set first and stays unless a better source answers: a string in
        // the user's file wins, then a non-empty name from the label table.
        e.name = StringTable::localized(e.defaultName);
        const QVariant user = userNames.value(e.nameKey);
        if (user.typeId() == QMetaType::QString) {
            e.name = user.toString();
        } else if (const std::optional<QString> tableName = SystemLabelNameWithKey(e.labelKey);
                   tableName && !tableName->isEmpty()) {
            // The label table also knows our own labels file.
            e.name = *tableName;
        }
        e.image = imageLoader ? imageLoader(e.imageName) : bundleImage(e.imageName);
        // The system's label image steps in only for the built-in images. When the caller passes a
        // loader, its null result is kept, so the caller can tell that the image is lacking.
        if (e.image.isNull() && !imageLoader)
            e.image = SystemLabelImageWithKey(e.labelKey);
        entries.append(e);
    }
    return entries;
}

void QBInterfaceUtilities::setIconProvider(IconProvider provider)
{
    iconProvider_ = std::move(provider);
}

// Asks the sources in turn: the provider, the document kinds, the icon theme, and at last a drawn
// shape. A provider has the final word, as even a null image from it is returned without trying
// the rest.
QImage QBInterfaceUtilities::iconForItemPath(const QString& path, const QSize& size) const
{
    if (iconProvider_)
        return iconProvider_(path, size);
    if (const QImage kind = QBDocumentKinds::iconOfItem(path, FileRef::fromPath(path), size); !kind.isNull())
        return kind;
    static QMimeDatabase db;
    const QMimeType mime = db.mimeTypeForFile(path);
    // The generic icon of the MIME type is the fallback for a theme that lacks the specific one.
    QIcon icon = QIcon::fromTheme(mime.iconName(), QIcon::fromTheme(mime.genericIconName()));
    QImage img;
    if (!icon.isNull())
        img = icon.pixmap(size).toImage();
    if (img.isNull()) {
        // No icon theme: a plain page or folder outline.
        img = QImage(size, QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::transparent);
        QPainter p(&img);
        p.setPen(QColor(90, 90, 90));
        p.setBrush(QFileInfo(path).isDir() ? QColor(120, 160, 220) : QColor(245, 245, 245));
        // The outline stays inside the image: at 16 x 16 it runs from (2, 1) to (13.5, 14.5).
        p.drawRect(QRectF(2, 1, size.width() - 4.5, size.height() - 2.5));
    }
    return img;
}

bool QBInterfaceUtilities::windowIsActive(QObject* windowDelegate)
{
    if (!windowDelegate)
        return false;
    const QMetaObject* meta = windowDelegate->metaObject();
    const int method = meta->indexOfMethod("windowIsActive()");
    // The return type is checked first because the result is written into a bool. A method of that
    // name returning something else is passed over.
    if (method >= 0 && meta->method(method).returnType() == QMetaType::Bool) {
        bool active = false;
        // A direct call runs at once in the caller's thread, so the result is there when invoke()
        // returns; a queued call could not return a value. If the call fails, the properties below
        // are tried.
        if (meta->method(method).invoke(windowDelegate, Qt::DirectConnection, Q_RETURN_ARG(bool, active)))
            return active;
    }
    // The delegate's own property comes before the general ones of widgets (isActiveWindow) and
    // windows (active). A property the object lacks gives an invalid QVariant, which is skipped by
    // the type check.
    for (const char* name : {"windowIsActive", "isActiveWindow", "active"}) {
        const QVariant v = windowDelegate->property(name);
        if (v.typeId() == QMetaType::Bool)
            return v.toBool();
    }
    return false;
}

QColor QBInterfaceUtilities::locationForegroundColor(bool windowActive)
{
    // The namespace has to be written out: inside the class the bare name finds this member, which
    // would call itself without end. The same holds for the background colour below.
    return ferrow::locationForegroundColor(windowActive);
}

QColor QBInterfaceUtilities::locationBackgroundColor(bool windowActive)
{
    return ferrow::locationBackgroundColor(windowActive);
}

} // namespace ferrow
