/*
 * Turns type codes, file extensions and paths into MIME types, and from these derives kind names,
 * icons and the applications that declare them. Desktop entries feed two comma-separated texts,
 * one of quoted type codes and one of quoted extensions, and kindNamesWithTypes sorts both into
 * one table keyed by kind name. readDesktopEntry is the shared parser behind the folder walk, the
 * alias test, the creator lookup and launching. Icons go through the theme first and fall back to
 * a picture painted here. The methods keep no state between calls apart from the constant code
 * table and a MIME database for each thread.
 */
#include "foundation/QBDocumentKinds.h"
#include "platform/PathBytes.h"

#include "foundation/QBFileKinds.h"
#include "foundation/QBFolderSize.h"
#include "platform/StandardPaths.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHash>
#include <QImageReader>
#include <QMimeDatabase>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QProcess>

#include <sys/stat.h>

namespace ferrow {

namespace {

// Built on the first call and constant afterwards. Codes are matched with case and padding, so
// "GIF " needs its trailing space, and "JP2 " and "jp2 " are separate keys. Several codes may
// share one MIME type, which is why the reverse lookup gives a list.
const QHash<QString, QString>& typeCodeTable()
{
    static const QHash<QString, QString> table = {
        {"TEXT", "text/plain"},        {"utxt", "text/plain"},         {"ttro", "text/plain"},
        {"RTF ", "text/rtf"},          {"HTML", "text/html"},          {"PDF ", "application/pdf"},
        {"APDF", "application/pdf"},   {"JPEG", "image/jpeg"},         {"GIF ", "image/gif"},
        {"GIFf", "image/gif"},         {"PNG ", "image/png"},          {"PNGf", "image/png"},
        {"TIFF", "image/tiff"},        {"BMP ", "image/bmp"},          {"BMPf", "image/bmp"},
        {"BMPp", "image/bmp"},         {"PICT", "image/x-pict"},       {"8BPS", "image/vnd.adobe.photoshop"},
        {"JP2 ", "image/jp2"},         {"jp2 ", "image/jp2"},          {"EPSF", "image/x-eps"},
        {"TPIC", "image/x-tga"},       {"WBMP", "image/vnd.wap.wbmp"}, {"PCX ", "image/vnd.zbrush.pcx"},
        {"MPG3", "audio/mpeg"},        {"Mp3 ", "audio/mpeg"},         {"M4A ", "audio/mp4"},
        {"M4P ", "audio/mp4"},         {"M4B ", "audio/x-m4b"},        {"AIFF", "audio/x-aiff"},
        {"AIFC", "audio/x-aifc"},      {"WAVE", "audio/x-wav"},        {".WAV", "audio/x-wav"},
        {"Midi", "audio/midi"},        {"ULAW", "audio/basic"},        {"MooV", "video/quicktime"},
        {"mpg4", "video/mp4"},         {"MPEG", "video/mpeg"},         {"MPG ", "video/mpeg"},
        {"m2v ", "video/mpeg"},        {"3gpp", "video/3gpp"},         {"3gp2", "video/3gpp2"},
        {"VfW ", "video/x-msvideo"},   {"dvc!", "video/dv"},           {"SWFL", "application/x-shockwave-flash"},
        {"ZIP ", "application/zip"},   {"W8BN", "application/msword"}, {"XLS8", "application/vnd.ms-excel"},
        {"fold", "inode/directory"},   {"disk", "inode/directory"},    {"APPL", "application/x-executable"},
    };
    return table;
}

// Each thread gets its own database object, so the reference is meant for the calling thread and
// should not be handed to another.
QMimeDatabase& mimeDb()
{
    thread_local QMimeDatabase db;
    return db;
}

// True for the folder type itself as well as for types derived from it.
bool isFolderKind(const QMimeType& mime)
{
    return mime.inherits(QStringLiteral("inode/directory"));
}

// Puts the quote on both sides of each item and joins with bare commas: jpg and png with a double
// quote give "jpg","png". Nothing is escaped, so an item must not contain the quote;
// iterateFolderDocuments drops such suffixes beforehand. An empty list gives an empty text, which
// appendList ignores.
QString listString(const QStringList& items, QChar quote)
{
    QStringList quoted;
    for (const QString& s : items)
        quoted << quote + s + quote;
    return quoted.join(u',');
}

// Adds the comma only between two non-empty parts, so the joined text gains no empty pieces. A
// null text means the caller does not want that list.
void appendList(QString* text, const QString& list)
{
    if (!text || list.isEmpty())
        return;
    if (!text->isEmpty())
        *text += u',';
    *text += list;
}

// The classic type codes of a MIME type (reverse of the table).
QStringList typeCodesForMime(const QMimeType& mime)
{
    QStringList codes;
    for (auto it = typeCodeTable().constBegin(); it != typeCodeTable().constEnd(); ++it)
        if (mime.name() == it.value() && !isFolderKind(mime))
            codes << it.key();
    // A hash has no fixed iteration order; sorting makes the result repeatable. For image/png it
    // is "PNG ", "PNGf".
    codes.sort();
    return codes;
}

// Paints a folder or a page with a cut corner without needing an icon theme. The outline is given
// in fractions of the width and height, so it stretches with the size: at 64 by 64 the folder's
// left edge lies at 64 * 0.08 = 5.12. An invalid or empty size becomes 32 by 32.
QImage drawnIcon(bool folder, const QSize& size)
{
    QImage img(size.isValid() && !size.isEmpty() ? size : QSize(32, 32), QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so it must be cleared before the shape is painted over
    // it.
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const double w = img.width(), h = img.height();
    if (folder) {
        p.setBrush(QColor(110, 160, 220));
        p.setPen(QPen(QColor(60, 100, 160), 1));
        QPainterPath path;
        path.moveTo(w * 0.08, h * 0.25);
        path.lineTo(w * 0.4, h * 0.25);
        path.lineTo(w * 0.48, h * 0.33);
        path.lineTo(w * 0.92, h * 0.33);
        path.lineTo(w * 0.92, h * 0.85);
        path.lineTo(w * 0.08, h * 0.85);
        path.closeSubpath();
        p.drawPath(path);
    } else {
        p.setBrush(Qt::white);
        p.setPen(QPen(QColor(120, 120, 120), 1));
        QPainterPath path;
        path.moveTo(w * 0.2, h * 0.08);
        path.lineTo(w * 0.62, h * 0.08);
        path.lineTo(w * 0.8, h * 0.26);
        path.lineTo(w * 0.8, h * 0.92);
        path.lineTo(w * 0.2, h * 0.92);
        path.closeSubpath();
        p.drawPath(path);
    }
    return img;
}

// The alias badge: a curved arrow in a white square, bottom left.
void drawAliasBadge(QImage& img)
{
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // The badge takes 40 percent of the shorter side. For a 64 by 64 icon s is 25.6, the box
    // starts at x 1 and y 64 - 25.6 - 1 = 37.4, and the pen is 25.6 / 12, about 2.1 wide; small
    // icons keep a pen of at least 1.
    const double s = std::min(img.width(), img.height()) * 0.4;
    const QRectF box(1, img.height() - s - 1, s, s);
    p.setBrush(Qt::white);
    p.setPen(QPen(Qt::black, std::max(1.0, s / 12)));
    p.drawRect(box);
    QPainterPath arrow;
    arrow.moveTo(box.left() + s * 0.25, box.bottom() - s * 0.2);
    arrow.quadTo(box.left() + s * 0.25, box.top() + s * 0.35, box.right() - s * 0.3, box.top() + s * 0.35);
    // The shaft is an open curve and is only stroked. With the white brush still set, drawPath
    // would also fill the area between the curve and the line joining its ends.
    p.setBrush(Qt::NoBrush);
    p.drawPath(arrow);
    QPolygonF head;
    head << QPointF(box.right() - s * 0.35, box.top() + s * 0.15) << QPointF(box.right() - s * 0.12, box.top() + s * 0.35)
         << QPointF(box.right() - s * 0.35, box.top() + s * 0.55);
    p.setBrush(Qt::black);
    p.drawPolygon(head);
}

// The cast fails both when no application object exists and when it is a plain QCoreApplication,
// so callers can skip pixmaps and theme icons in a process without a GUI.
bool guiAvailable()
{
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
}

} // namespace

// The result is invalid in two cases: the code is not in the table, or the table's MIME name is
// not known to the database on this system.
QMimeType QBDocumentKinds::mimeTypeForTypeCode(const QString& code)
{
    const QString name = typeCodeTable().value(code);
    if (name.isEmpty())
        return {};
    return mimeDb().mimeTypeForName(name);
}

QString QBDocumentKinds::kindNameForTypeCode(const QString& code)
{
    const QMimeType mime = mimeTypeForTypeCode(code);
    return mime.isValid() ? mime.comment() : QString();
}

QString QBDocumentKinds::kindNameForExtension(const QString& extension)
{
    if (extension.isEmpty() || extension.contains(u'/'))
        return {};
    // MatchExtension looks at the name alone, so the made-up file "x.jpg" need not exist. A slash
    // was refused above because it would turn the extension into part of a path. The default type
    // is what the database answers when nothing matches, so it counts as unknown.
    const QMimeType mime = mimeDb().mimeTypeForFile(QStringLiteral("x.") + extension, QMimeDatabase::MatchExtension);
    if (!mime.isValid() || mime.isDefault())
        return {};
    return mime.comment();
}

QVariantMap QBDocumentKinds::kindNamesWithTypes(const QString& types, const QString& extensions,
                                                QStringList* orderedResult)
{
    QVariantMap table;
    // Records one value under its kind, creating the kind on first sight and skipping a value
    // already listed there. The nested map and list are copies, so both have to be put back into
    // the table after a change.
    auto addTo = [&](const QString& kind, const QString& field, const QString& value) {
        if (!table.contains(kind)) {
            table.insert(kind, QVariantMap{{field, QVariantList{value}}});
            if (orderedResult)
                orderedResult->append(kind);
            return;
        }
        QVariantMap entry = table.value(kind).toMap();
        QVariantList list = entry.value(field).toList();
        if (!list.contains(value))
            list.append(value);
        entry.insert(field, list);
        table.insert(kind, entry);
    };

    // Two characters or fewer can hold at most an empty pair of quotes, so there is nothing to
    // read.
    if (types.size() > 2) {
        for (const QString& piece : types.split(u',')) {
            if (piece.isEmpty()) // a trailing comma is not a type
                continue;
            // Only the lookup uses the code without its quotes; the table keeps the piece as it
            // stood. The piece 'JPEG' is looked up as JPEG and stored with its quotes.
            QString code = piece;
            if (code.size() >= 2 && code.startsWith(u'\'') && code.endsWith(u'\''))
                code = code.mid(1, code.size() - 2);
            const QMimeType mime = mimeTypeForTypeCode(code);
            if (!mime.isValid() || isFolderKind(mime))
                continue;
            const QString kind = mime.comment();
            if (kind.isEmpty() || kind.compare(QLatin1String("Folder"), Qt::CaseInsensitive) == 0)
                continue;
            addTo(kind, QStringLiteral("types"), piece);
        }
    }
    if (extensions.size() > 2) {
        // Takes off the first and last quote, then splits on the quote-comma-quote between items:
        // "jpg","png" becomes jpg","png and then jpg and png. The list must therefore have no
        // spaces around its commas, which is the form listString writes.
        const QString inner = extensions.mid(1, extensions.size() - 2);
        for (const QString& ext : inner.split(QStringLiteral("\",\""))) {
            const QString kind = kindNameForExtension(ext);
            if (kind.isEmpty())
                continue;
            addTo(kind, QStringLiteral("extensions"), ext);
        }
    }
    return table;
}

QVariantMap QBDocumentKinds::readDesktopEntry(const QString& path)
{
    QFile f;
    // Files over 1 MiB are refused and count as having no entry, which bounds what the loop below
    // reads.
    if (!openForReading(f, path) || f.size() > 1024 * 1024)
        return {};
    QVariantMap entry;
    bool inGroup = false;
    while (!f.atEnd()) {
        const QString line = QString::fromUtf8(f.readLine()).trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        // Groups before [Desktop Entry] are passed over, and the first header after it ends the
        // reading, so keys of later groups cannot mix with the main ones.
        if (line.startsWith(u'[')) {
            if (inGroup)
                break;
            inGroup = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        if (!inGroup)
            continue;
        const qsizetype eq = line.indexOf(u'=');
        // Rejects a line without an equals sign and one with nothing before it. Only the first
        // sign divides, so "Exec=app --x=1" gives the value "app --x=1".
        if (eq <= 0)
            continue;
        const QString key = line.left(eq).trimmed();
        // The first of several equal keys wins. A localized key such as "Name[de]" is a key of its
        // own and does not replace "Name".
        if (!entry.contains(key))
            entry.insert(key, line.mid(eq + 1).trimmed());
    }
    return entry;
}

// Appends to both texts as it goes down the tree, so one pair of strings can collect several
// folders. Values are made unique only within one desktop entry; repeats between entries are
// removed later by kindNamesWithTypes.
void QBDocumentKinds::iterateFolderDocuments(const QString& folder, QString* types, QString* extensions)
{
    QDir dir(folder);
    // Sorting by name makes the order of the appended pieces, and so the first-seen order of
    // kinds, independent of the file system.
    const QFileInfoList items =
        dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo& info : items) {
        if (info.isSymLink() && info.isDir())
            continue; // never follow a link into another tree
        if (info.isFile() && info.suffix() == QLatin1String("desktop")) {
            const QVariantMap entry = readDesktopEntry(info.filePath());
            if (entry.value(QStringLiteral("Type")).toString() != QLatin1String("Application"))
                continue;
            QStringList codes, exts;
            // One entry may list many MIME types, for example "image/png;image/jpeg;". Each is
            // turned into its classic codes and its suffixes; types that are unknown here, or are
            // folders, add nothing.
            for (const QString& name : entry.value(QStringLiteral("MimeType")).toString().split(u';', Qt::SkipEmptyParts)) {
                const QMimeType mime = mimeDb().mimeTypeForName(name.trimmed());
                if (!mime.isValid() || isFolderKind(mime))
                    continue;
                for (const QString& code : typeCodesForMime(mime))
                    if (!codes.contains(code))
                        codes << code;
                for (const QString& suffix : mime.suffixes())
                    if (!suffix.contains(u'"') && !exts.contains(suffix))
                        exts << suffix;
            }
            appendList(types, listString(codes, u'\''));
            appendList(extensions, listString(exts, u'"'));
        } else if (info.isDir() && !info.isSymLink()) {
            if (info.suffix().compare(QLatin1String("app"), Qt::CaseInsensitive) == 0) {
                // An application bundle declares its document types in its
                // information dictionary; it is not entered.
                appendList(types, QBFileKinds::multiTypesFromURL(info.filePath(), true));
                appendList(extensions, QBFileKinds::multiTypesFromURL(info.filePath(), false));
                continue;
            }
            // The package test must come before the recursion, or the insides of a package would
            // be searched like an ordinary folder.
            if (QBFolderSize::isPackageFolder(info.filePath()))
                continue; // nor is any other package
            iterateFolderDocuments(info.filePath(), types, extensions);
        }
    }
}

QStringList QBDocumentKinds::applicationFolders()
{
    // The user's own folder comes first. The order matters to applicationNameWithCreator, which
    // answers with the first match.
    QStringList folders{paths::dataHome() + QStringLiteral("/applications")};
    QString dirs = qEnvironmentVariable("XDG_DATA_DIRS");
    if (dirs.isEmpty())
        dirs = QStringLiteral("/usr/local/share:/usr/share");
    for (const QString& d : dirs.split(u':', Qt::SkipEmptyParts)) {
        // Cleaning the path first lets "/usr/share" and "/usr/share/" count as the same folder, so
        // it is not walked twice.
        const QString f = QDir::cleanPath(d) + QStringLiteral("/applications");
        if (!folders.contains(f))
            folders << f;
    }
    return folders;
}

QVariantMap QBDocumentKinds::allDocumentsNamesWithTypes()
{
    QString types, extensions;
    for (const QString& folder : applicationFolders())
        if (QFileInfo(folder).isDir())
            iterateFolderDocuments(folder, &types, &extensions);
    return kindNamesWithTypes(types, extensions, nullptr);
}

bool QBDocumentKinds::isAliasFile(const QString& path)
{
    struct stat st {};
    // lstat looks at the link itself, so a symbolic link is not an alias file by this test;
    // iconOfItem checks for links separately.
    if (::lstat(SystemPath(path).c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    QFile f;
    if (!openForReading(f, path, true))
        return false;
    // A cheap look at the first 4096 bytes keeps ordinary files from being parsed in full. Only a
    // file that starts with the group header, leading white space aside, is read as an entry.
    const QByteArray head = f.read(4096);
    if (!head.trimmed().startsWith("[Desktop Entry]"))
        return false;
    return readDesktopEntry(path).value(QStringLiteral("Type")).toString() == QLatin1String("Link");
}

QIcon QBDocumentKinds::iconForItemPath(const QString& path)
{
    if (!guiAvailable())
        return {}; // icons need the GUI application
    const QMimeType mime = mimeTypeForItem(mimeDb(), path);
    QIcon icon = QIcon::fromTheme(mime.iconName());
    if (icon.isNull())
        icon = QIcon::fromTheme(mime.genericIconName());
    if (icon.isNull())
        icon = QIcon(QPixmap::fromImage(drawnIcon(isFolderKind(mime), QSize(64, 64))));
    return icon;
}

QImage QBDocumentKinds::iconOfItem(const QString& path, const FileRef& ref, const QSize& size)
{
    const bool byPath = !path.isEmpty();
    const QString itemPath = byPath ? path : ref.path;
    if (itemPath.isEmpty())
        return {};
    struct stat st {};
    // lstat also succeeds on a link whose target is gone, so such a link still gets an icon.
    if (::lstat(SystemPath(itemPath).c_str(), &st) != 0)
        return {};
    const QSize want = size.isValid() && !size.isEmpty() ? size : QSize(32, 32);
    const bool folder = S_ISDIR(st.st_mode);
    QImage base;
    if (guiAvailable()) {
        const QMimeType mime = mimeTypeForItem(mimeDb(), itemPath);
        QIcon icon = QIcon::fromTheme(mime.iconName());
        if (icon.isNull())
            icon = QIcon::fromTheme(mime.genericIconName());
        // A theme may deliver a pixmap of another size than the one asked for, so the picture is
        // scaled to exactly the wanted size, even if that changes its proportions.
        if (!icon.isNull())
            base = icon.pixmap(want).toImage().scaled(want, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    if (base.isNull())
        base = drawnIcon(folder, want);
    // Must come before the badge, so that it is painted on a format QPainter can draw on with
    // transparency.
    base = base.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (isAliasFile(itemPath) || S_ISLNK(st.st_mode))
        drawAliasBadge(base);
    return base;
}

QImage QBDocumentKinds::ghostIconWithIcon(const QImage& icon, const QSize& size)
{
    if (!size.isValid() || size.isEmpty())
        return {};
    QImage img(size, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    // Opacity applies to what is drawn after it, so it has to be set before drawImage. The icon is
    // stretched over the whole target size.
    p.setOpacity(0.5);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(QRect(QPoint(0, 0), size), icon);
    return img;
}

QImage QBDocumentKinds::imageWithPath(const QString& path, const QSize& size)
{
    // Opened here, never by name by the reader: only a regular file is read,
    // and a named pipe is not waited on.
    QFile file;
    // Declared after the file, so it is destroyed first and its device outlives it. If the file
    // could not be opened, the reader has no device and read gives a null image.
    QImageReader reader;
    if (openForReading(file, path))
        reader.setDevice(&file);
    reader.setAutoTransform(true);
    if (size.isValid() && !size.isEmpty())
        reader.setScaledSize(size);
    QImage img = reader.read();
    return img.isNull() ? QImage() : img;
}

QString QBDocumentKinds::applicationNameWithCreator(const QString& creator)
{
    QString code = creator;
    if (code.size() >= 2 && code.startsWith(u'\'') && code.endsWith(u'\''))
        code = code.mid(1, code.size() - 2);
    // Type and creator codes have exactly four characters: 'ttxt' with quotes passes as ttxt, and
    // anything shorter or longer gives an empty text without a search.
    if (code.size() != 4)
        return {};
    for (const QString& folder : applicationFolders()) {
        QDirIterator it(folder, {QStringLiteral("*.desktop")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString file = it.next();
            const QVariantMap entry = readDesktopEntry(file);
            if (entry.value(QStringLiteral("X-Ferrow-Creator")).toString() != code)
                continue;
            QString name = entry.value(QStringLiteral("Name")).toString();
            // An entry without a name is called by its file name less the last suffix:
            // "org.editor.desktop" gives "org.editor".
            if (name.isEmpty())
                name = QFileInfo(file).completeBaseName();
            return name;
        }
    }
    return {};
}

// Splits the line into arguments before the item is put in, so a path with spaces stays one
// argument. "viewer --open %f" with "/a/my pic.png" gives viewer, --open and /a/my pic.png.
QStringList QBDocumentKinds::execArguments(const QString& exec, const QString& itemPath)
{
    QStringList out;
    bool usedItem = false;
    for (QString arg : QProcess::splitCommand(exec)) {
        if (arg == QLatin1String("%f") || arg == QLatin1String("%F") || arg == QLatin1String("%u")
            || arg == QLatin1String("%U")) {
            if (!itemPath.isEmpty())
                out << itemPath;
            usedItem = true;
            continue;
        }
        if (arg == QLatin1String("%i") || arg == QLatin1String("%c") || arg == QLatin1String("%k"))
            continue;
        // Other field codes are dropped; "%%" is a percent sign.
        QString clean;
        // Field codes inside a longer argument lose both characters: "--title=%c" becomes
        // "--title=" and "50%%" becomes "50%". A single percent sign at the very end is kept.
        for (qsizetype i = 0; i < arg.size(); ++i) {
            if (arg.at(i) == u'%' && i + 1 < arg.size()) {
                if (arg.at(i + 1) == u'%')
                    clean += u'%';
                ++i;
                continue;
            }
            clean += arg.at(i);
        }
        if (!clean.isEmpty())
            out << clean;
    }
    // A line without a code for the item still gets it, as the last argument. An empty line stays
    // empty, since the item would otherwise be taken for the program.
    if (!usedItem && !itemPath.isEmpty() && !out.isEmpty())
        out << itemPath;
    return out;
}

void QBDocumentKinds::launchAppWithPath(const QString& appPath, const QString& itemPath)
{
    if (appPath.isEmpty())
        return;
    QStringList command;
    if (appPath.endsWith(QLatin1String(".desktop"))) {
        const QVariantMap entry = readDesktopEntry(appPath);
        command = execArguments(entry.value(QStringLiteral("Exec")).toString(), itemPath);
    } else if (QFileInfo(appPath).isExecutable() && QFileInfo(appPath).isFile()) {
        command << appPath;
        if (!itemPath.isEmpty())
            command << itemPath;
    }
    // Reached with nothing to run when the entry has no Exec line or the path is not an executable
    // file.
    if (command.isEmpty())
        return;
    // The first element is the program and the rest are passed as a list, so spaces and quotes in
    // a path need no escaping.
    const QString program = command.takeFirst();
    QProcess::startDetached(program, command);
}

} // namespace ferrow
