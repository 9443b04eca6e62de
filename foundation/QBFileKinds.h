#pragma once
// File kinds: the two text forms in which lists of type codes and extensions
// travel through the criteria, their parsing and validation, the built-in
// lists, the kind tests, the tables from type identifiers to extensions and
// type codes, and the document types an application declares.
//
// A type list string is four-character codes in single quotes separated by
// commas ('JPEG','TIFF'); an extension list string is extensions in double
// quotes separated by commas ("jpg","tif"). The words "Images" and "Songs"
// stand for the built-in image and music lists of either form. Extensions are
// compared exactly, case included, everywhere here.
//
// These are operations of QBFilesUtilities, kept in their own class; every one
// is a pure function and safe from any thread.
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariantList>

#include <vector>

namespace ferrow {

// A classic four-character type or creator code, first character in the high
// byte.
using OSType = quint32;

class QBFileKinds {
public:
    // A built-in list: one of the ten operations below.
    using ListSelector = QString (*)();

    // --- Built-in lists (constant texts) ---
    static QString allImagesForContentCheckTypes();
    static QString allImagesContentCheckExtensions();
    static QString allImagesTypes();
    static QString allImagesExtensions();
    static QString allMoviesTypes();
    static QString allMoviesExtensions();
    static QString allMusicTypes();
    static QString allMusicExtensions();
    static QString allTextTypes();
    static QString allTextExtensions();
    // The list operation of the given name ("allImagesTypes", ...), or
    // nullptr for any other name.
    static ListSelector selectorNamed(const QString& name);

    // --- Parsing ---
    // The codes of a built-in type list. *typesCount gets the number of codes.
    // An empty piece (a trailing comma) is skipped, never a code 0; a piece not
    // of the form 'XXXX' gives 0.
    static std::vector<OSType> typesFormattedToCheckWithSelector(ListSelector selector,
                                                                 qint32* typesCount = nullptr);
    static std::vector<OSType> typesFormattedToCheckWithSelector(const QString& selectorName,
                                                                 qint32* typesCount = nullptr);
    // The extensions of a built-in extension list.
    static QStringList extensionsFormattedToCheckWithSelector(ListSelector selector);
    static QStringList extensionsFormattedToCheckWithSelector(const QString& selectorName);

    // The codes of any type list string, by the same rules (empty pieces
    // skipped). "Images" and "Songs" are not expanded here.
    static std::vector<OSType> typesFromString(const QString& list);
    // The codes of a list that came from outside (a stored criterion): blanks
    // around a piece are dropped, empty pieces skipped, and a piece that is
    // still not of the form 'XXXX' or '' gives no code at all; each such
    // piece is appended to *malformed.
    static std::vector<OSType> typesFromString(const QString& list, QStringList* malformed);
    // The extensions of any extension list string: the outer quotes removed,
    // then split at quote-comma-quote. An empty text gives no extensions.
    static QStringList extensionsFromString(const QString& list);

    // 'XXXX' (six characters, single quotes) -> its code; '' -> 0; anything
    // else -> 0, with *ok false when ok is given.
    static OSType typeCodeFromQuotedString(const QString& piece, bool* ok = nullptr);
    // A code as its four characters (no quotes), and quoted ('XXXX').
    static QString stringFromTypeCode(OSType code);
    static QString quotedStringFromTypeCode(OSType code);
    // A four-character text (as "GIF ") -> its code; other lengths give 0.
    static OSType typeCodeFromString(const QString& fourChars);

    // Validates what the user typed. "Images" is replaced by the built-in
    // image list of the form and validated; "Songs" is replaced by the
    // built-in music list and accepted at once (*itemsCount untouched).
    // Otherwise *itemsCount gets the number of comma-separated pieces, and the
    // answer is true when every piece is non-empty, begins and ends with the
    // quote of its form (single for types, double for extensions) and, for
    // types, is 6 or 2 characters long.
    static bool typesInStringAreRigth(QString* list, bool kindOFType, qint32* itemsCount = nullptr);

    // --- Kind tests (extension: a null string stands for none) ---
    static bool isHtml(OSType type, OSType creator, const QString& extension);
    static bool isFont(OSType type, const QString& extension);
    static bool isText(OSType type, const QString& extension);
    static bool isAACFile(OSType type, const QString& extension);
    static bool isMP3File(OSType type, const QString& extension);
    static bool isMediaSound(OSType type, const QString& extension);
    static bool isMediaItem(OSType type, const QString& extension);
    static bool isMovieItem(OSType type, const QString& extension);
    static bool isImage(OSType type, const QString& extension);
    static bool isCompressed(OSType type, const QString& extension);

    // --- Type identifier tables (our own, not read from the system) ---
    // The extensions of a type identifier ("public.jpeg" -> jpg, jpeg), in the
    // row's order; empty when no row matches. Case-sensitive.
    static QStringList extensionFromUTIIdentifier(const QString& identifier);
    // The type codes (four-character texts, as "MPG ") of a type identifier;
    // empty when no row matches. Case-sensitive.
    static QStringList typeFromUTIIdentifier(const QString& identifier);

    // --- An application's document types ---
    // The type list string (kindOfType true) or extension list string (false)
    // of the document types an application declares, or an empty text. The
    // application is given as:
    //  - a freedesktop.org .desktop file: each type of its MimeType list is
    //    read through the shared MIME database (extensions: the type's
    //    suffixes; type codes: through the type identifier the MIME type
    //    corresponds to);
    //  - a Mac-style bundle folder (Contents/Info.plist or Info.plist), or an
    //    Info.plist file itself: its "CFBundleDocumentTypes".
    static QString multiTypesFromURL(const QString& path, bool kindOfType);
    static QString multiTypesFromURL(const QUrl& url, bool kindOfType);

    // The conversion behind multiTypesFromURL over the entries of
    // "CFBundleDocumentTypes" (dictionaries with "LSItemContentTypes",
    // "CFBundleTypeOSTypes", "CFBundleTypeExtensions").
    static QString multiTypesFromDocumentTypes(const QVariantList& documentTypes, bool kindOfType);
    // The document-type entries of a .desktop file, one per MIME type of its
    // MimeType list that the MIME database knows; empty when the file cannot
    // be read or declares none.
    static QVariantList documentTypesFromDesktopFile(const QString& path);
    // The type identifier that a MIME type (or one of its aliases) corresponds
    // to, or an empty text.
    static QString utiFromMimeType(const QString& mimeType);
};

} // namespace ferrow
