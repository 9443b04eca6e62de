#pragma once
// Shared chores of the user interface that many windows use: the product-name
// swap in texts shown to the user, fitting a text into a width in one of the
// theme fonts, attributed texts with inline images, the place of a text below
// a rectangle, the names and images of the Label menu, and the saved-types
// group names. Everything here uses QtCore/QtGui only; the open panels and the
// menu and popup fillers that work on widgets are in ui/QBInterfaceUtilitiesUI.h.
#include <QColor>
#include <QFont>
#include <QImage>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSize>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <optional>

class QObject;
class QPainter;
class QTextDocument;

namespace ferrow {

// An attributed text: runs of characters that share one set of attributes. An
// attachment run holds one object replacement character (U+FFFC) and an
// image. Paragraph alignment, when set, holds for the whole text.
class QBAttributedText {
public:
    struct Shadow {
        QPointF offset;   // x right, y up (so (1.5, -1.5) falls right and down)
        QColor color;
        qreal blurRadius = 0;
    };
    struct Run {
        QString text;
        QImage attachment;             // set for an attachment run
        QString attachmentName;        // the attachment's file name
        qreal baselineOffset = 0;      // points, positive raises the run
        std::optional<QFont> font;
        std::optional<QColor> foreground;
        std::optional<Shadow> shadow;
        bool isAttachment() const { return !attachment.isNull() || !attachmentName.isEmpty(); }
    };

    QBAttributedText() = default;
    explicit QBAttributedText(const QString& text) { append(text); }

    QBAttributedText& append(const QString& text);
    QBAttributedText& append(const Run& run);
    QBAttributedText& append(const QBAttributedText& other);

    // The characters, with U+FFFC for each attachment.
    QString string() const;
    int length() const { return string().size(); }
    bool isEmpty() const { return runs_.isEmpty(); }
    const QList<Run>& runs() const { return runs_; }
    QList<Run>& runs() { return runs_; }

    // Applies an attribute over the whole text.
    void setFont(const QFont& font);
    void setForeground(const QColor& color);
    void setShadow(const Shadow& shadow);
    void setBaselineOffset(qreal offset);
    void setAlignment(Qt::Alignment alignment) { alignment_ = alignment; }
    std::optional<Qt::Alignment> alignment() const { return alignment_; }

    // Builds a rich-text document of the text for views that draw it; the
    // attachment images are added to it as resources. A document draws no
    // shadows: views draw attributed text with draw(), which does.
    void fillDocument(QTextDocument& document) const;
    // Draws the text inside rect (top-left origin, y downwards), wrapped at
    // its width: first the shadow of each run that has one (the run in the
    // shadow colour, moved by the shadow's offset turned to y downwards, so
    // (1.5, -1.5) falls right and below; the blur radius is not drawn), then
    // the text itself.
    void draw(QPainter& painter, const QRectF& rect) const;

private:
    QList<Run> runs_;
    std::optional<Qt::Alignment> alignment_;
};

class QBInterfaceUtilities {
public:
    // Theme fonts: the small integers callers pass for the platform's
    // standard interface fonts.
    enum ThemeFont {
        kThemeSystemFont = 0,
        kThemeSmallSystemFont = 1,
        kThemeSmallEmphasizedSystemFont = 2,
        kThemeViewsFont = 3,
        kThemeEmphasizedSystemFont = 4,
        kThemeApplicationFont = 5,
        kThemeLabelFont = 6,
        kThemeMiniSystemFont = 109,
    };

    // One row of the Label menu, in menu order (items 2 to 8).
    struct LabelMenuEntry {
        int position = 0;        // index of the menu item
        int labelKey = 0;        // Finder label key (2 to 14)
        QString nameKey;         // "Label_Name_6", ...
        QString defaultName;     // "Red", ... (key of the main table)
        QString imageName;       // "red", ...
        QString name;            // the name to show
        QImage image;            // null when it could not be loaded
        QColor color;            // optional colour for a swatch when there is no image
    };

    static QBInterfaceUtilities& sharedControl();

    // Puts the edition's name in place of every occurrence of the product's.
    QString replaceFerrowName(const QString& text) const;
    // Upper-cases a leading ASCII letter a to z; every other text unchanged.
    QString capitalizeFirstChar(const QString& text) const;

    // The font a theme font identifier names (unknown identifiers give the
    // system font).
    static QFont themeFont(int fontID);

    // The text cut back at its end with "…" until it fits the width in the
    // theme font; unchanged when it fits and when called off the main thread.
    // truncWhere is not read: truncation always happens at the end.
    QString truncateString(const QString& text, int truncWhere, int fontID, int width) const;
    // Width and height of the text in the theme font, wrapped at the width
    // (no limit for 0 or less); (0, 0) off the main thread.
    QSizeF sizeOfString(const QString& text, int fontID, double width) const;

    // " [image] text": a space, the image at its own size (baseline -3), a space, the text.
    QBAttributedText attributedString(const QString& text, const QImage& image) const;
    // One attachment character holding the image, resized to size (the image
    // itself is changed), named "cico" when the width is 16, else "pippo".
    QBAttributedText attributedImageFromIcon(QImage& image, const QSize& size, int baselineOffset) const;
    // Table items of a path: label image (7 x 16), icon (16 x 16) and path;
    // without a label: space, icon (16 x 16, baseline -5), space, path.
    QBAttributedText attributedItemWithLabelForTableView(const QString& path, const QImage& label) const;
    QBAttributedText attributedItemForTableView(const QString& path) const;
    // The rectangle in which to draw a line of text just below rect, in the
    // coordinates of the view (origin at the top left, y downwards): four
    // points to the right of rect's left edge, seven points below its bottom
    // edge, as high as rect, as wide as the bounds from rect's left edge and
    // kept inside the right edge of bounds. The text does not change the result.
    QRectF rectForString(const QString& text, const QRectF& rect, const QRectF& bounds) const;
    // The text fitted into width in the small system font, white when
    // highlighted, else in color.
    QBAttributedText attributedStringWithString(const QString& text, double width, bool isHighlighted,
                                                const QColor& color) const;
    // The text in the (bold) system font of that size and colour with a light
    // shadow below right, and the given alignment.
    QBAttributedText embossedAttrStringWithString(const QString& text, double size, const QColor& textColor,
                                                  bool bold, Qt::Alignment alignment) const;

    // The group names of a saved-types preference dictionary in the order the
    // popup shows them (ascending, case-insensitive).
    static QStringList savedTypeGroupNames(const QVariantMap& savedTypes);

    // The seven rows of the Label menu with the names to show: the localized
    // default names, replaced by the names the Finder's label file holds when
    // it exists; images from imageLoader (default: the compiled-in PNGs).
    using ImageLoader = std::function<QImage(const QString& name)>;
    static QList<LabelMenuEntry> labelMenuEntries(const QString& finderLabelsFile = finderLabelsFilePath(),
                                                  const ImageLoader& imageLoader = {});
    // "~/Library/Preferences/com.apple.Labels.plist" under the user's home.
    static QString finderLabelsFilePath();
    // The compiled-in PNG of that name (":/images/<name>.png", then
    // ":/images/labels/<name>.png", then ":/<name>.png"), or null.
    static QImage bundleImage(const QString& name);

    // The icon of a file-system item; replaceable (the file utilities give
    // the real one). The default asks the icon theme for the item's MIME type.
    using IconProvider = std::function<QImage(const QString& path, const QSize& size)>;
    void setIconProvider(IconProvider provider);
    QImage iconForItemPath(const QString& path, const QSize& size) const;

    // Whether the caller runs on the application's main thread.
    static bool isMainThread();

    // The window-active question the drawing code asks a window's delegate
    // (the search window, the result window, the smart-basket panel): its
    // invokable windowIsActive() when it has one, else its "windowIsActive"
    // property, else whether the object (a widget or window) is itself the
    // active window. Null answers false.
    static bool windowIsActive(QObject* windowDelegate);
    // The colours of the location rows, for an active or an inactive window.
    static QColor locationForegroundColor(bool windowActive);
    static QColor locationBackgroundColor(bool windowActive);

private:
    QBInterfaceUtilities() = default;
    IconProvider iconProvider_;
};

} // namespace ferrow
