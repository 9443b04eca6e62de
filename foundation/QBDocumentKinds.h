#pragma once
// Kinds, icons and applications of items, from the shared MIME database and
// the desktop's application entries (.desktop files).
//
// A kind name is the MIME type's description ("JPEG image"). Classic type
// codes are turned into MIME types by a small table of our own. Icons come
// from the icon theme by MIME icon name, with a drawn stand-in when the theme
// has none (or when there is no GUI application), so that every call answers
// an image.
#include "platform/FileRef.h"

#include <QIcon>
#include <QImage>
#include <QMimeType>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace ferrow {

class QBDocumentKinds {
public:
    // The kind of a classic type code (without quotes, "JPEG", "GIF "), or an
    // empty text when the code is not known.
    static QString kindNameForTypeCode(const QString& code);
    // The kind of a file-name extension, or an empty text when unknown.
    static QString kindNameForExtension(const QString& extension);
    // The MIME type of a classic type code (invalid when unknown).
    static QMimeType mimeTypeForTypeCode(const QString& code);

    // Kind name -> {"types": [pieces as they stood, quotes included],
    // "extensions": [...]}. A type piece whose kind is unknown or is the
    // folder kind is skipped, as is an empty piece. orderedResult, when given,
    // gets each new kind in first-seen order.
    static QVariantMap kindNamesWithTypes(const QString& types, const QString& extensions,
                                          QStringList* orderedResult = nullptr);

    // Walks a folder for application entries and appends their declared
    // document types (type list string) and extensions (extension list
    // string) to the two texts. An application bundle (a ".app" folder) adds
    // the document types its information dictionary declares and is not
    // entered; no other package is entered either.
    static void iterateFolderDocuments(const QString& folder, QString* types, QString* extensions);
    // The kind table of every document type the installed applications
    // declare ($XDG_DATA_HOME/applications, then each of $XDG_DATA_DIRS).
    static QVariantMap allDocumentsNamesWithTypes();
    // The folders walked by allDocumentsNamesWithTypes, in order.
    static QStringList applicationFolders();

    // Whether the file is an alias (a freedesktop.org link entry).
    static bool isAliasFile(const QString& path);

    // The item's icon.
    static QIcon iconForItemPath(const QString& path);
    // The item's icon at size, with the alias badge over an alias. A non-empty
    // path takes the place of the reference; a null image when the item
    // cannot be found.
    static QImage iconOfItem(const QString& path, const FileRef& ref, const QSize& size);
    // A copy of the icon at half opacity.
    static QImage ghostIconWithIcon(const QImage& icon, const QSize& size);
    // The image file at size; an empty image of size zero when it cannot be read.
    static QImage imageWithPath(const QString& path, const QSize& size);

    // The name of the application whose entry declares the creator code
    // ("X-Ferrow-Creator=ttxt"), or an empty text. creator: "'ttxt'".
    static QString applicationNameWithCreator(const QString& creator);
    // Opens the item (may be empty) with the application: a .desktop entry
    // (its Exec line, field codes filled in) or a program. Never a shell; the
    // outcome is not reported.
    static void launchAppWithPath(const QString& appPath, const QString& itemPath);

    // The [Desktop Entry] group of a .desktop file (key -> value); empty when
    // it cannot be read.
    static QVariantMap readDesktopEntry(const QString& path);
    // The program and arguments of an Exec line for one item.
    static QStringList execArguments(const QString& exec, const QString& itemPath);
};

} // namespace ferrow
