/*
 * Decides what kind a file is from its four-character type code and its extension, and converts
 * lists of such codes and extensions between quoted text and values. The built-in lists are
 * written as comma-separated text, parsed by typesFromString and extensionsFromString, and reached
 * either by function pointer or by name through selectorNamed. A second path starts at an
 * application: multiTypesFromURL reads a desktop file or an Info.plist, brings both to the same
 * shape of document type entries, and multiTypesFromDocumentTypes renders those in the same quoted
 * form, using the identifier tables where an entry names type identifiers. The state kept between
 * calls is constant tables and lists, some built on first use, so the calls need no particular
 * order.
 */
#include "QBFileKinds.h"

#include "platform/Plist.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMimeDatabase>
#include <QSet>

#include <algorithm>
#include <initializer_list>

namespace ferrow {
namespace {

// Packs a literal into a code with the first character in the highest byte: "TEXT" becomes
// 0x54455854. The parameter is an array of five chars, four characters plus the terminator, so a
// literal of any other length does not compile. Short codes must therefore be padded, as in "GIF
// ".
constexpr OSType fourCC(const char (&s)[5])
{
    // Each char goes through quint8 first, because a signed char above 0x7F would otherwise extend
    // its sign into the higher bytes and spoil the OR.
    return (OSType(quint8(s[0])) << 24) | (OSType(quint8(s[1])) << 16) | (OSType(quint8(s[2])) << 8)
           | OSType(quint8(s[3]));
}

// The quote tells the two kinds of list apart: single quotes hold type codes, double quotes hold
// extensions. The builders, the parsers and the validation all rely on this pairing, so neither
// can change alone.
const QChar kTypeQuote = QLatin1Char('\'');
const QChar kExtQuote = QLatin1Char('"');

// Joins codes into the text form the parsers read: "GIF " and "PNTG" give 'GIF ','PNTG'. Blanks
// inside the quotes belong to the code and must stay, since a piece with three characters between
// its quotes is not a valid code.
QString typeListText(std::initializer_list<const char*> codes)
{
    QString s;
    for (const char* c : codes) {
        // The comma goes before each piece but the first, so the text neither starts nor ends with
        // one.
        if (!s.isEmpty())
            s += QLatin1Char(',');
        s += kTypeQuote + QString::fromLatin1(c) + kTypeQuote;
    }
    return s;
}

// The extension counterpart of typeListText, with double quotes: gif and jpg give "gif","jpg".
// There is no blank after the comma, and extensionsFromString depends on that exact separator.
QString extensionListText(std::initializer_list<const char*> exts)
{
    QString s;
    for (const char* e : exts) {
        // A trailing comma must not appear here: extensionsFromString cuts one character off each
        // end and would take the comma instead of the closing quote.
        if (!s.isEmpty())
            s += QLatin1Char(',');
        s += kExtQuote + QString::fromLatin1(e) + kExtQuote;
    }
    return s;
}

// Compares whole codes, so case and padding count: 'MPG3' and 'mpg3' are different values and a
// list has to name both to accept both. None of the lists passed in holds 0, so a file without a
// type code never matches here.
bool hasCode(std::initializer_list<OSType> codes, OSType type)
{
    return std::find(codes.begin(), codes.end(), type) != codes.end();
}

// Compares with exact case, which is why some lists name an extension twice, as "mp3" and "MP3".
// An extension in a case the list does not spell out is refused. The extension is given without
// its dot.
bool hasExtension(std::initializer_list<const char*> exts, const QString& ext)
{
    if (ext.isNull())
        return false;
    for (const char* e : exts) {
        if (ext == QLatin1String(e))
            return true;
    }
    return false;
}

// --- Type identifier tables -------------------------------------------------

struct UtiRow {
    // In the equal rows this is a complete identifier; in the contains rows it is a fragment that
    // may sit anywhere in the identifier.
    const char* key;
    // An initializer_list does not own its elements, it only refers to an array behind it. That
    // array lives as long as the row because the rows are aggregates initialised directly in
    // static tables; a row filled through a constructor argument would be left pointing at a dead
    // array.
    std::initializer_list<const char*> values;
};

// Extension table: equal rows, then contains rows.
const UtiRow kExtensionEqualRows[] = {
    {"public.plain-text", {"txt"}},
    {"public.rtf", {"rtf"}},
    {"public.html", {"html", "htm"}},
    {"public.xml", {"xml"}},
    {"public.c-source", {"c"}},
    {"public.objective-c-source", {"m"}},
    {"public.c-plus-plus-source", {"cp", "cpp", "c++", "cc", "cxx"}},
    {"public.objective-c-plus-plus-source", {"mm"}},
    {"public.c-header", {"h"}},
    {"public.c-plus-plus-header", {"hpp", "h++", "hxx"}},
    {"com.sun.java-source", {"java", "jav"}},
    {"com.apple.rez-source", {"r"}},
    {"com.apple.symbol-export", {"exp"}},
    {"com.netscape.javascript-source", {"js", "jscript", "javascript"}},
    {"com.sun.java-web-start", {"jnlp"}},
    {"com.apple.applescript.text", {"applescript"}},
    {"com.apple.applescript.script", {"scpt"}},
    {"com.microsoft.windows-executable", {"exe"}},
    {"com.microsoft.windows-dynamic-link-library", {"dll"}},
    {"com.sun.java-class", {"class"}},
    {"com.sun.java-archive", {"jar"}},
    {"com.apple.quartz-composer-composition", {"qtz"}},
    {"org.gnu.gnu-tar-archive", {"gtar"}},
    {"org.gnu.gnu-zip-archive", {"gz", "gzip"}},
    {"org.gnu.gnu-zip-tar-archive", {"tgz"}},
    {"com.apple.binhex-archive", {"hqx"}},
    {"com.apple.macbinary-archive", {"bin"}},
    {"public.vcard", {"vcf", "vcard"}},
    {"public.jpeg", {"jpg", "jpeg"}},
    {"public.jpeg-2000", {"jp2"}},
    {"public.tiff", {"tif", "tiff"}},
    {"com.apple.pict", {"pic", "pct", "pict"}},
    {"com.apple.macpaint-image", {"pntg"}},
    {"public.png", {"png"}},
    {"com.apple.quicktime-image", {"qif", "qtif"}},
    {"com.apple.icns", {"icns"}},
    {"com.apple.quicktime-movie", {"mov", "qt"}},
    {"public.mpeg", {"mpg", "mpeg", "m75", "m15"}},
    {"public.mpeg-4", {"mpg4"}},
    {"public.mp3", {"mp3"}},
    {"public.mpeg-4-audio", {"m4a"}},
    {"com.apple.protected-mpeg-4-audio", {"m4p", "m4b"}},
    {"com.apple.coreaudio-format", {"caf"}},
    {"com.apple.bundle", {"bundle"}},
    {"com.apple.application-bundle", {"app"}},
    {"com.apple.plugin", {"plugin"}},
    {"com.apple.metadata-importer", {"mdimporter"}},
    {"com.apple.dashboard-widget", {"wdgt"}},
    {"com.pkware.zip-archive", {"zip"}},
    {"com.apple.framework", {"framework"}},
    {"com.apple.rtfd", {"rtfd"}},
    {"com.apple.truetype-datafork-suitcase-font", {"dfont"}},
    {"com.apple.font-suitcase", {"suit"}},
    {"com.adobe.postscript-pfb-font", {"pfb"}},
    {"com.adobe.postscript.pfa-font", {"pfa"}},
    {"com.apple.colorsync-profile", {"icc", "icm", "pf"}},
    {"com.adobe.pdf", {"pdf"}},
    {"com.adobe.postscript", {"ps"}},
    {"com.adobe.encapsulated-postscript", {"eps"}},
    {"com.adobe.photoshop-image", {"psd"}},
    {"com.adobe.illustrator.ai-image", {"ai"}},
    {"com.compuserve.gif", {"gif"}},
    {"com.microsoft.bmp", {"bmp"}},
    {"com.microsoft.ico", {"ico"}},
    {"com.microsoft.word.doc", {"doc"}},
    {"com.microsoft.excel.xls", {"xls"}},
    {"com.microsoft.powerpoint.ppt", {"ppt"}},
    {"com.microsoft.waveform-audio", {"wav", "wave"}},
    {"com.microsoft.advanced-systems-format", {"asf"}},
    {"com.microsoft.windows-media-wm", {"wm"}},
    {"com.microsoft.windows-media-wmv", {"wmv"}},
    {"com.microsoft.windows-media-wmp", {"wmp"}},
    {"com.microsoft.windows-media-wma", {"wma"}},
    {"com.microsoft.advanced-stream-redirector", {"asx"}},
    {"com.microsoft.windows-media-wmx", {"wmx"}},
    {"com.microsoft.windows-media-wvx", {"wvx"}},
    {"com.microsoft.windows-media-wax", {"wax"}},
    {"com.apple.keynote.key", {"key"}},
    {"com.apple.keynote.kth", {"kth"}},
    {"com.truevision.tga-image", {"tga"}},
    {"com.sgi.sgi-image", {"sgi"}},
    {"com.ilm.openexr-image", {"exr"}},
    {"com.kodak.flashpix.image", {"fpx"}},
    {"com.j2.jfx-fax", {"jfx"}},
    {"com.js.efx-fax", {"efx"}},
    {"com.digidesign.sd2-audio", {"sd2"}},
    {"com.real.realmedia", {"rm"}},
    {"com.real.realaudio", {"ram", "ra"}},
    {"com.real.smil", {"smil"}},
    {"com.allume.stuffit-archive", {"sit", "sitx"}},
};

// These fragments are tried only after all equal rows have failed, and that order matters:
// "org.gnu.gnu-tar-archive" also contains "tar-archive", but its equal row answers first with
// gtar. Short fragments such as "avi" match any identifier that has those letters in it, so a new
// identifier containing one needs an equal row of its own.
const UtiRow kExtensionContainsRows[] = {
    {"assembly-source", {"s"}},
    {"mig-source", {"defs", "mig"}},
    {"shell-script", {"sh", "command"}},
    {"csh-script", {"csh"}},
    {"perl-script", {"pl", "pm"}},
    {"python-script", {"py"}},
    {"ruby-script", {"rb", "rbv"}},
    {"php-script", {"php", "php3", "php4", "ph3", "ph4", "phtml"}},
    {"object-code", {"o"}},
    {"tar-archive", {"tar"}},
    {"xbitmap-image", {"xbm"}},
    {"avi", {"avi", "vfw"}},
    {"3gpp2", {"3g2", "3gp2"}},
    {"ulaw-audio", {"au", "ulw", "snd"}},
    {"aifc-audio", {"aifc", "aiff", "aif"}},
    {"aiff-audio", {"aiff", "aif", "aif"}},
    {"cpio-archive", {"cpio"}},
    {"opentype-font", {"otf"}},
    {"truetype-ttf-font", {"ttf"}},
    {"truetype-collection-font", {"ttc"}},
};

// Type table: equal rows (application-bundle and application-file share a
// row and are listed as two keys here), then contains rows.
const UtiRow kTypeEqualRows[] = {
    {"public.utf8-plain-text", {"utf8"}},
    {"public.utf16-external-plain-text", {"ut16"}},
    {"public.utf16-plain-text", {"utxt"}},
    {"com.apple.traditional-mac-plain-text", {"TEXT"}},
    {"public.rtf", {"RTF "}},
    {"public.html", {"HTML"}},
    {"public.url", {"url "}},
    {"public.file-url", {"furl"}},
    {"public.url-name", {"urln"}},
    {"public.jpeg", {"JPEG"}},
    {"public.jpeg-2000", {"jp2 "}},
    {"public.tiff", {"TIFF"}},
    {"com.apple.pict", {"PICT"}},
    {"com.apple.macpaint-image", {"PNTG"}},
    {"public.png", {"PNGf"}},
    {"com.apple.quicktime-image", {"qtif"}},
    {"com.apple.icns", {"icns"}},
    {"com.apple.txn.text-multimedia-data", {"txtn"}},
    {"com.apple.quicktime-movie", {"MooV"}},
    {"public.mpeg", {"MPG ", "MPEG"}},
    {"public.mpeg-4", {"mpg4"}},
    {"public.mp3", {"MPG3", "mpg3", "Mp3 ", "MP3 ", "mp3!", "MP3!"}},
    {"public.mpeg-4-audio", {"M4A "}},
    {"com.apple.protected-mpeg-4-audio", {"M4P ", "M4B "}},
    {"com.apple.coreaudio-format", {"caff"}},
    {"com.apple.bundle", {"BNDL"}},
    {"com.apple.application-bundle", {"APPL"}},
    {"com.apple.application-file", {"APPL"}},
    {"com.apple.deprecated-application-file", {"APPC", "APPD", "APPE", "appe", "CDEV", "cdev", "dfil"}},
    {"com.apple.framework", {"FMWK"}},
    {"com.apple.alias-record", {"alis"}},
    {"com.apple.truetype-datafork-suitcase-font", {"dfon"}},
    {"com.apple.font-suitcase", {"FFIL", "ffil", "sfnt", "tfil"}},
    {"com.adobe.postscript-lwfn-font", {"LWFN"}},
    {"com.apple.colorsync-profile", {"prof"}},
    {"com.adobe.pdf", {"PDF "}},
    {"com.adobe.photoshop-image", {"8BPS"}},
    {"com.compuserve.gif", {"GIFf"}},
    {"com.microsoft.bmp", {"BMP "}},
    {"com.microsoft.word.doc", {"W8BN"}},
    {"com.microsoft.excel.xls", {"XLS8"}},
    {"com.microsoft.powerpoint.ppt", {"SLD8"}},
    {"com.microsoft.waveform-audio", {".WAV", "WAVE"}},
    {"com.microsoft.advanced-systems-format", {"ASF_"}},
    {"com.microsoft.advanced-stream-redirector", {"ASX_"}},
    {"com.truevision.tga-image", {"TPIC"}},
    {"com.sgi.sgi-image", {".SGI"}},
    {"com.digidesign.sd2-audio", {"Sd2f"}},
    {"com.real.realmedia", {"PNRM"}},
    {"com.real.realaudio", {"PNRA", "ra"}},
};

// The 3gpp2 row must stay ahead of the 3gpp row. "public.3gpp2" contains both fragments and the
// first hit wins, so the other order would answer '3gpp' for it instead of '3gp2'.
const UtiRow kTypeContainsRows[] = {
    {"3gpp2", {"3gp2"}},
    {"3gpp", {"3gpp"}},
    {"ulaw-audio", {"ULAW"}},
    {"aifc-audio", {"AIFC"}},
    {"aiff-audio", {"AIFF"}},
    {"opentype-font", {"OTTO"}},
    {"truetype-collection-font", {"ttcf"}},
};

// Copies the values in row order and keeps repeats: the aiff-audio extension row yields aiff, aif,
// aif.
QStringList valuesOf(const UtiRow& row)
{
    QStringList out;
    for (const char* v : row.values)
        out.append(QString::fromLatin1(v));
    return out;
}

// Finds the values for an identifier by scanning the equal rows and then the contains rows,
// returning the first hit. The table sizes are deduced from the array arguments, so rows can be
// added without a count to maintain. Both comparisons respect case, and an unknown identifier
// gives an empty list.
template <size_t NE, size_t NC>
QStringList lookUp(const UtiRow (&equalRows)[NE], const UtiRow (&containsRows)[NC], const QString& identifier)
{
    for (const UtiRow& r : equalRows) {
        if (identifier == QLatin1String(r.key))
            return valuesOf(r);
    }
    // With "public.python-script" no equal row fits, the fragment "python-script" does, and the
    // answer is py. The prefix of the identifier plays no part in this pass.
    for (const UtiRow& r : containsRows) {
        if (identifier.contains(QLatin1String(r.key), Qt::CaseSensitive))
            return valuesOf(r);
    }
    return {};
}

// --- MIME types and type identifiers -----------------------------------------

// The type identifier each MIME type of the shared database corresponds to,
// for the kinds the tables above know. Aliases are resolved by the database
// first, so the canonical names are the ones that matter here.
const QHash<QString, QString>& mimeToUti()
{
    // Built on the first call and only read afterwards. Several MIME types may share one
    // identifier, as text/rtf and application/rtf do. A value need not be a key of the equal rows:
    // "public.tar-archive" is resolved by the contains row "tar-archive".
    static const QHash<QString, QString> table = {
        {"text/plain", "public.plain-text"},
        {"text/rtf", "public.rtf"},
        {"application/rtf", "public.rtf"},
        {"text/html", "public.html"},
        {"application/xml", "public.xml"},
        {"text/xml", "public.xml"},
        {"text/x-csrc", "public.c-source"},
        {"text/x-objcsrc", "public.objective-c-source"},
        {"text/x-c++src", "public.c-plus-plus-source"},
        {"text/x-chdr", "public.c-header"},
        {"text/x-c++hdr", "public.c-plus-plus-header"},
        {"text/x-java", "com.sun.java-source"},
        {"text/javascript", "com.netscape.javascript-source"},
        {"application/javascript", "com.netscape.javascript-source"},
        {"application/x-java-jnlp-file", "com.sun.java-web-start"},
        {"application/x-ms-dos-executable", "com.microsoft.windows-executable"},
        {"application/x-msdownload", "com.microsoft.windows-executable"},
        {"application/x-sharedlib", "public.object-code"},
        {"application/x-object", "public.object-code"},
        {"application/x-java", "com.sun.java-class"},
        {"application/x-java-archive", "com.sun.java-archive"},
        {"application/x-tar", "public.tar-archive"},
        {"application/gzip", "org.gnu.gnu-zip-archive"},
        {"application/x-gzip", "org.gnu.gnu-zip-archive"},
        {"application/x-compressed-tar", "org.gnu.gnu-zip-tar-archive"},
        {"application/mac-binhex40", "com.apple.binhex-archive"},
        {"application/x-macbinary", "com.apple.macbinary-archive"},
        {"application/x-cpio", "public.cpio-archive"},
        {"application/zip", "com.pkware.zip-archive"},
        {"application/x-stuffit", "com.allume.stuffit-archive"},
        {"text/vcard", "public.vcard"},
        {"text/x-vcard", "public.vcard"},
        {"image/jpeg", "public.jpeg"},
        {"image/jp2", "public.jpeg-2000"},
        {"image/tiff", "public.tiff"},
        {"image/x-pict", "com.apple.pict"},
        {"image/x-macpaint", "com.apple.macpaint-image"},
        {"image/png", "public.png"},
        {"image/x-quicktime", "com.apple.quicktime-image"},
        {"image/x-icns", "com.apple.icns"},
        {"image/gif", "com.compuserve.gif"},
        {"image/bmp", "com.microsoft.bmp"},
        {"image/vnd.microsoft.icon", "com.microsoft.ico"},
        {"image/vnd.adobe.photoshop", "com.adobe.photoshop-image"},
        {"image/x-eps", "com.adobe.encapsulated-postscript"},
        {"image/x-tga", "com.truevision.tga-image"},
        {"image/x-sgi", "com.sgi.sgi-image"},
        {"image/x-exr", "com.ilm.openexr-image"},
        {"image/x-xbitmap", "public.xbitmap-image"},
        {"application/pdf", "com.adobe.pdf"},
        {"application/postscript", "com.adobe.postscript"},
        {"application/illustrator", "com.adobe.illustrator.ai-image"},
        {"application/msword", "com.microsoft.word.doc"},
        {"application/vnd.ms-excel", "com.microsoft.excel.xls"},
        {"application/vnd.ms-powerpoint", "com.microsoft.powerpoint.ppt"},
        {"video/quicktime", "com.apple.quicktime-movie"},
        {"video/mpeg", "public.mpeg"},
        {"video/mp4", "public.mpeg-4"},
        {"video/x-msvideo", "public.avi"},
        {"video/3gpp", "public.3gpp"},
        {"video/3gpp2", "public.3gpp2"},
        {"video/x-ms-asf", "com.microsoft.advanced-systems-format"},
        {"video/x-ms-wmv", "com.microsoft.windows-media-wmv"},
        {"audio/x-ms-wma", "com.microsoft.windows-media-wma"},
        {"audio/x-ms-asx", "com.microsoft.advanced-stream-redirector"},
        {"audio/mpeg", "public.mp3"},
        {"audio/mp4", "public.mpeg-4-audio"},
        {"audio/x-m4b", "com.apple.protected-mpeg-4-audio"},
        {"audio/x-caf", "com.apple.coreaudio-format"},
        {"audio/x-wav", "com.microsoft.waveform-audio"},
        {"audio/basic", "public.ulaw-audio"},
        {"audio/x-aifc", "public.aifc-audio"},
        {"audio/x-aiff", "public.aiff-audio"},
        {"audio/vnd.rn-realaudio", "com.real.realaudio"},
        {"application/vnd.rn-realmedia", "com.real.realmedia"},
        {"application/smil+xml", "com.real.smil"},
        {"font/otf", "public.opentype-font"},
        {"font/ttf", "public.truetype-ttf-font"},
        {"font/collection", "public.truetype-collection-font"},
        {"application/x-shellscript", "public.shell-script"},
        {"application/x-csh", "public.csh-script"},
        {"application/x-perl", "public.perl-script"},
        {"text/x-python", "public.python-script"},
        {"text/x-python3", "public.python-script"},
        {"application/x-ruby", "public.ruby-script"},
        {"application/x-php", "public.php-script"},
        {"text/x-asm", "public.assembly-source"},
    };
    return table;
}

// The values of one "MimeType" entry of a desktop file: separated by ';',
// "\;" standing for a literal semicolon.
QStringList splitDesktopList(const QString& value)
{
    // Characters collect in cur until an unescaped semicolon closes the value: the text a\;b;c;
    // gives "a;b" and "c".
    QStringList out;
    QString cur;
    for (int i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        // A backslash makes the next character literal, whichever it is. The bound check leaves a
        // backslash at the very end as an ordinary character instead of reading past the text.
        if (c == QLatin1Char('\\') && i + 1 < value.size()) {
            // The index moves on before the read, so the escaped character is consumed here and
            // the loop does not see it again as a separator.
            cur += value.at(++i);
        } else if (c == QLatin1Char(';')) {
            out.append(cur.trimmed());
            cur.clear();
        } else {
            cur += c;
        }
    }
    // The last value has no semicolon after it when the list is not terminated, so what remains in
    // cur is added after the loop.
    out.append(cur.trimmed());
    // A terminated list leaves an empty value at its end, and doubled semicolons leave one in the
    // middle. A null string compares equal to an empty one, so this removes them all.
    out.removeAll(QString());
    return out;
}

// The "MimeType" value of the [Desktop Entry] group, or a null string.
QString desktopMimeTypeValue(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    // A desktop file is a few kilobytes; anything huge is not one.
    const QByteArray bytes = f.read(1 << 20);
    // The lines are split at the newline alone; the trim inside the loop also removes the carriage
    // return of files with CRLF line ends.
    const QStringList lines = QString::fromUtf8(bytes).split(QLatin1Char('\n'));
    // Starts false, so keys standing before the first group header are ignored.
    bool inEntry = false;
    // The line is taken by value because it is trimmed in place.
    for (QString line : lines) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            // Each header sets the flag anew, so a MimeType key in another group, such as that of
            // a desktop action, is not taken for the one of the main entry.
            inEntry = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        if (!inEntry)
            continue;
        // Only the first equals sign separates key from value; later ones stay part of the value.
        const int eq = line.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        // The key must match exactly, so a key with a bracketed suffix is passed over. The first
        // match ends the search, and a later duplicate has no effect.
        if (line.left(eq).trimmed() == QLatin1String("MimeType"))
            return line.mid(eq + 1).trimmed();
    }
    return {};
}

// The information dictionary of a Mac-style bundle given as a folder, or of
// an Info.plist file given itself.
QVariantMap infoDictionary(const QString& path)
{
    // A folder is searched for Contents/Info.plist and then for Info.plist directly inside it, and
    // the first one that is a regular file is used.
    const QFileInfo fi(path);
    QString plistPath;
    if (fi.isDir()) {
        if (QFileInfo(path + QStringLiteral("/Contents/Info.plist")).isFile())
            plistPath = path + QStringLiteral("/Contents/Info.plist");
        else if (QFileInfo(path + QStringLiteral("/Info.plist")).isFile())
            plistPath = path + QStringLiteral("/Info.plist");
    } else if (fi.isFile()) {
        // A regular file is taken to be the property list itself, whatever its name; whether it
        // can be read as one is settled by the reader's ok flag.
        plistPath = path;
    }
    if (plistPath.isEmpty())
        return {};
    bool ok = false;
    const QVariantMap info = plist::readDictionary(plistPath, &ok);
    // A failed read gives an empty map, so callers need no separate error path: the key they look
    // for is simply absent.
    return ok ? info : QVariantMap{};
}

// Takes the string elements of an array value and skips elements of other types. A value that is
// not an array, a lone string included, gives an empty list, so callers that must tell "no array"
// from "empty array" ask isArray first.
QStringList stringsOf(const QVariant& v)
{
    QStringList out;
    if (v.typeId() != QMetaType::QVariantList && v.typeId() != QMetaType::QStringList)
        return out;
    for (const QVariant& e : v.toList()) {
        if (e.typeId() == QMetaType::QString)
            out.append(e.toString());
    }
    return out;
}

// Both list types count as arrays because documentTypesFromDesktopFile stores its suffixes and
// codes as a QStringList, which a check for QVariantList alone would refuse.
bool isArray(const QVariant& v)
{
    return v.typeId() == QMetaType::QVariantList || v.typeId() == QMetaType::QStringList;
}

} // namespace

// ---------------------------------------------------------------------------
// Built-in lists

QString QBFileKinds::allImagesForContentCheckTypes()
{
    // Repeats in these lists are kept by the parser: this one names 'GIF ' and 'GIFf' twice, so
    // typesFormattedToCheckWithSelector reports 12 codes for it, of which 10 are distinct.
    static const QString s = typeListText(
        {"GIF ", "GIFf", "PNTG", "qtif", "JPEG", "jp2 ", "GIF ", "TIFF", "GIFf", "CRW ", "CR2 ", "NEF "});
    return s;
}

QString QBFileKinds::allImagesContentCheckExtensions()
{
    // Some extensions are listed in both cases, as CRW and crw, and the text keeps them as
    // separate entries.
    static const QString s = extensionListText({"gif", "jpg", "JPG", "jpeg", "jpe", "jp2", "tif", "tiff", "gif",
                                                "CRW", "crw", "CR2", "cr2", "NEF", "nef"});
    return s;
}

QString QBFileKinds::allImagesTypes()
{
    // This list is both the replacement for the word "Images" in typesInStringAreRigth and the
    // source of the codes isImage tests, so an edit here changes both. Each code needs its four
    // characters, with blanks as padding.
    static const QString s = typeListText({"GIF ", "GIFf", "8BIM", "PNTG", "qtif", "JPEG", ".SGI", "TPIC",
                                           "jp2 ", "PNG ", "SCRN", "RSRC", "GIF ", "PCX ", "BMP ", "BMPf",
                                           "8BPS", "mjp2", "PICT", "TIFF", "PXR ", "PNGf", "GIFf", "EPSF",
                                           "JPX ", "CRW ", "CR2 ", "NEF ", "DNG ", "XBM "});
    return s;
}

QString QBFileKinds::allImagesExtensions()
{
    // isImage looks extensions up with exact case, so "jpg" and "JPG" are found here while "Jpg"
    // is not. A new extension needs an entry for each spelling that should count.
    static const QString s = extensionListText(
        {"gif",  "pntg", "qtif", "qti", "jpg", "JPG", "jpeg", "jpe", "sgi", "tga", "jp2", "fpix", "targa", "rgb",
         "pnt",  "mac",  "ico",  "pcx", "bmp", "psd", "mj2",  "pct", "pict", "pic", "tif", "tiff", "pxr",   "png",
         "gif",  "jpx",  "fpx",  "FPX", "EXR", "exr", "XBM",  "xbm", "CRW", "crw", "CR2", "cr2",  "NEF",   "nef",
         "RAF",  "raf",  "ORF",  "orf", "MRW", "mrw", "SRF",  "srf", "DCR", "dcr", "DNG", "dng",  "epsf"});
    return s;
}

QString QBFileKinds::allMoviesTypes()
{
    // isMovieItem keeps its own copy of these ten codes and does not read this list, so a change
    // here does not reach that test.
    static const QString s =
        typeListText({"MPEG", "MPG ", "qtlk", "VfW ", "m2v ", "MooV", "moov", "3gp2", "mpg4", "dvc!"});
    return s;
}

QString QBFileKinds::allMoviesExtensions()
{
    // Holds the 19 extensions of isMovieItem and also 3gp2, wmv, swf and flv, so a file may be in
    // this list without passing that test.
    static const QString s =
        extensionListText({"m1s", "m1a", "m75", "m15", "m2p", "m2s", "mpg", "mpeg", "qtl", "avi", "vfw", "m2v",
                           "mov", "qt", "3g2", "m1v", "mp4", "mpg4", "dv", "3gp2", "wmv", "swf", "flv"});
    return s;
}

QString QBFileKinds::allMusicTypes()
{
    // Stands in for the word "Songs" when typesInStringAreRigth is asked about type codes.
    static const QString s = typeListText(
        {"AIFC", "AIFF", "amr ", ".WAV", "WAVE", "ULAW", "M4A ", "M4P ", "M4B ", "MPG3", "Mp3 ", "SwaT", "Midi"});
    return s;
}

QString QBFileKinds::allMusicExtensions()
{
    // Stands in for the word "Songs" when typesInStringAreRigth is asked about extensions. The
    // sound and media tests carry their own lists and do not consult this one.
    static const QString s =
        extensionListText({"aifc", "aiff", "aif", "mp2", "amr", "wav", "au", "ulw", "snd", "m4a", "mpa", "mpm",
                           "m4p", "m4b", "m3url", "mp3", "swa", "kar", "mid", "smf", "midi", "cdda", "MP3"});
    return s;
}

QString QBFileKinds::allTextTypes()
{
    // isText does not use this list but a shorter set of codes of its own; 'HTML', for example, is
    // here and not there.
    static const QString s = typeListText(
        {"osas", "TEXT", "sEXT", "ttro", "W8BN", "W6BN", "CWWP", "HTML", "W8BN", "RTF ", "ilht", "LINK"});
    return s;
}

QString QBFileKinds::allTextExtensions()
{
    static const QString s = extensionListText(
        {"webarchive", "rtf",  "rtfd",    "xhtml", "xhtm", "xml",  "scpt", "mbox",    "html", "htm",   "shtml",
         "jhtml",      "xbl",  "xsl",     "xslt",  "emlx", "eml",  "url",  "js",      "txt",  "text",  "webloc",
         "h",          "pch",  "c",       "hh",    "hp",   "hpp",  "hxx",  "h++",     "pch++", "cc",   "cp",
         "cpp",        "cxx",  "c++",     "f",     "for",  "f77",  "f95",  "java",    "jav",  "l",     "lm",
         "lmm",        "lpp",  "lxx",     "m",     "mm",   "pas",  "y",    "ym",      "ymm",  "ypp",   "yxx",
         "strings",    "doc",  "cwk",     "docx",  "dot",  "dotx", "pages"});
    return s;
}

// Maps the name of a list to the function that builds it. The names are plain strings that nothing
// checks against the functions, so a new or renamed list must be entered here by hand to be
// reachable by name. An unknown name gives a null pointer, which the callers turn into an empty
// result.
QBFileKinds::ListSelector QBFileKinds::selectorNamed(const QString& name)
{
    static const QHash<QString, ListSelector> table = {
        {"allImagesForContentCheckTypes", &QBFileKinds::allImagesForContentCheckTypes},
        {"allImagesContentCheckExtensions", &QBFileKinds::allImagesContentCheckExtensions},
        {"allImagesTypes", &QBFileKinds::allImagesTypes},
        {"allImagesExtensions", &QBFileKinds::allImagesExtensions},
        {"allMoviesTypes", &QBFileKinds::allMoviesTypes},
        {"allMoviesExtensions", &QBFileKinds::allMoviesExtensions},
        {"allMusicTypes", &QBFileKinds::allMusicTypes},
        {"allMusicExtensions", &QBFileKinds::allMusicExtensions},
        {"allTextTypes", &QBFileKinds::allTextTypes},
        {"allTextExtensions", &QBFileKinds::allTextExtensions},
    };
    return table.value(name, nullptr);
}

// ---------------------------------------------------------------------------
// Parsing

OSType QBFileKinds::typeCodeFromString(const QString& fourChars)
{
    // No padding is added: "GIF" without its blank is refused with 0, while "GIF " is accepted.
    if (fourChars.size() != 4)
        return 0;
    OSType code = 0;
    for (QChar c : fourChars) {
        // Each character has to fit in one byte of the code. One above 0xFF would spill into the
        // bytes of its neighbours, so the whole string is refused.
        if (c.unicode() > 0xFF)
            return 0;
        // Shifting before each OR leaves the first character in the highest byte, the same layout
        // fourCC produces, so parsed codes and literals compare equal.
        code = (code << 8) | OSType(c.unicode());
    }
    return code;
}

OSType QBFileKinds::typeCodeFromQuotedString(const QString& piece, bool* ok)
{
    // Three results are possible. Two quotes with nothing between them are valid and mean code 0,
    // four characters between quotes are valid and give their code, and anything else gives 0 with
    // *ok false. Since 0 occurs both ways, only ok tells a deliberate empty type from a malformed
    // piece.
    bool good = false;
    OSType code = 0;
    // The length test comes first: a lone quote is its own first and last character and would
    // otherwise pass, and front() must not be called on an empty string.
    if (piece.size() >= 2 && piece.front() == kTypeQuote && piece.back() == kTypeQuote) {
        const QString inner = piece.mid(1, piece.size() - 2);
        if (inner.isEmpty()) {
            good = true;
        } else if (inner.size() == 4) {
            code = typeCodeFromString(inner);
            // The result of typeCodeFromString cannot serve as the test, because 0 is also the
            // proper code of four NUL characters. The characters are therefore checked again here.
            good = std::all_of(inner.cbegin(), inner.cend(), [](QChar c) { return c.unicode() <= 0xFF; });
        }
    }
    // The caller may pass no flag when the difference does not matter to it.
    if (ok)
        *ok = good;
    return good ? code : 0;
}

QString QBFileKinds::stringFromTypeCode(OSType code)
{
    // The inverse of typeCodeFromString, taking the bytes from the highest down with shifts of 24,
    // 16, 8 and 0. The result is four characters long for any code; code 0 gives four NUL
    // characters, not an empty string.
    QString s;
    for (int shift = 24; shift >= 0; shift -= 8)
        s += QChar(ushort((code >> shift) & 0xFF));
    return s;
}

QString QBFileKinds::quotedStringFromTypeCode(OSType code)
{
    // The result reads back through typeCodeFromQuotedString to the same code. That holds for 0
    // too, which is written as four NUL characters between the quotes and not as an empty pair.
    return kTypeQuote + stringFromTypeCode(code) + kTypeQuote;
}

std::vector<OSType> QBFileKinds::typesFromString(const QString& list)
{
    // Pieces are taken exactly as they stand between the commas, without trimming, which suits the
    // built-in lists because they contain no blanks outside the quotes.
    std::vector<OSType> out;
    const QStringList pieces = list.split(QLatin1Char(','));
    out.reserve(pieces.size());
    for (const QString& p : pieces) {
        // An empty piece (a trailing or doubled comma) names nothing; a 0 here
        // would match every file without a type.
        if (p.isEmpty())
            continue;
        out.push_back(typeCodeFromQuotedString(p));
    }
    return out;
}

// The tolerant form: blanks around a piece are accepted, and a piece that cannot be parsed is left
// out of the result and reported instead. An empty pair of quotes is well formed and does add a 0,
// which stands for files without a type.
std::vector<OSType> QBFileKinds::typesFromString(const QString& list, QStringList* malformed)
{
    std::vector<OSType> out;
    const QStringList pieces = list.split(QLatin1Char(','));
    // The number of pieces is an upper bound, since empty and malformed ones add nothing.
    out.reserve(pieces.size());
    for (const QString& p : pieces) {
        // Only blanks outside the quotes go: 'GIF ' keeps its own.
        const QString piece = p.trimmed();
        if (piece.isEmpty())
            continue;
        bool ok = false;
        const OSType code = typeCodeFromQuotedString(piece, &ok);
        if (ok)
            out.push_back(code);
        else if (malformed)
            malformed->append(p);
    }
    return out;
}

QStringList QBFileKinds::extensionsFromString(const QString& list)
{
    // Anything shorter than a pair of quotes holds no extension, and the cut below needs both ends
    // to be there.
    if (list.size() < 2)
        return {};
    // Removes the outermost quotes and splits at the three characters quote, comma, quote:
    // "gif","jpg" becomes gif","jpg and then gif and jpg. The form is not verified, so a blank
    // after a comma would keep two entries joined. A single empty pair of quotes gives one empty
    // extension, not an empty list.
    return list.mid(1, list.size() - 2).split(QStringLiteral("\",\""));
}

std::vector<OSType> QBFileKinds::typesFormattedToCheckWithSelector(ListSelector selector, qint32* typesCount)
{
    std::vector<OSType> out;
    // A null selector, as selectorNamed returns for an unknown name, must not be called; the
    // result then stays empty and the count becomes 0.
    if (selector)
        out = typesFromString(selector());
    // The count pointer is optional. When given, it is written in every case, so the caller need
    // not initialise it.
    if (typesCount)
        *typesCount = qint32(out.size());
    return out;
}

std::vector<OSType> QBFileKinds::typesFormattedToCheckWithSelector(const QString& selectorName, qint32* typesCount)
{
    // An unknown name ends as an empty vector with a count of 0, the same as an empty list would;
    // the caller cannot tell the two apart.
    return typesFormattedToCheckWithSelector(selectorNamed(selectorName), typesCount);
}

QStringList QBFileKinds::extensionsFormattedToCheckWithSelector(ListSelector selector)
{
    // The same null rule as for type codes: no selector, no extensions.
    return selector ? extensionsFromString(selector()) : QStringList{};
}

QStringList QBFileKinds::extensionsFormattedToCheckWithSelector(const QString& selectorName)
{
    // An unknown name gives an empty list by way of the null selector.
    return extensionsFormattedToCheckWithSelector(selectorNamed(selectorName));
}

bool QBFileKinds::typesInStringAreRigth(QString* list, bool kindOFType, qint32* itemsCount)
{
    // The list is both input and output: the words "Images" and "Songs" are replaced in the
    // caller's string by the full built-in list. Without a string there is nothing to check or
    // replace.
    if (!list)
        return false;
    // The replacement is chosen by kindOFType, codes when true and extensions when false, and the
    // expanded image list then goes through the same checks as a list typed by hand.
    if (*list == QLatin1String("Images"))
        *list = kindOFType ? allImagesTypes() : allImagesExtensions();
    if (*list == QLatin1String("Songs")) {
        *list = kindOFType ? allMusicTypes() : allMusicExtensions();
        return true;
    }
    const QStringList pieces = list->split(QLatin1Char(','));
    // The count is taken before the checks, so it is set for a refused list as well. An empty
    // string splits into one empty piece: it counts 1 and is then refused.
    if (itemsCount)
        *itemsCount = qint32(pieces.size());
    // One kind of quote is expected throughout, so a list of extensions handed in as type codes
    // fails at its first piece.
    const QChar quote = kindOFType ? kTypeQuote : kExtQuote;
    for (const QString& p : pieces) {
        // Pieces are not trimmed, so a blank after a comma makes the list invalid, and so does a
        // trailing comma, which leaves an empty piece. The empty test must come first because
        // front() and back() need at least one character.
        if (p.isEmpty() || p.front() != quote || p.back() != quote)
            return false;
        // A lone quote begins and ends with the quote but is no piece.
        if (p.size() < 2)
            return false;
        // Six is four characters plus two quotes, and two is the empty pair that stands for no
        // type. 'GIF ' passes with 6, while 'ra' has 4 and is refused. Extensions have no length
        // limit.
        if (kindOFType && p.size() != 6 && p.size() != 2)
            return false;
    }
    return true;
}

// ---------------------------------------------------------------------------
// Kind tests

bool QBFileKinds::isHtml(OSType type, OSType creator, const QString& extension)
{
    // The type 'TEXT' alone is too broad to mean HTML, so it counts only together with one of
    // these two creators. With any other creator the extension decides.
    if (type == fourCC("TEXT") && (creator == fourCC("MSIE") || creator == fourCC("MOSS")))
        return true;
    return hasExtension({"html", "htm", "webarchive", "shtml"}, extension);
}

bool QBFileKinds::isFont(OSType type, const QString& extension)
{
    // The type code is enough on its own here; the extension is looked at only when the code does
    // not match, and it may be null.
    if (hasCode({fourCC("FFIL"), fourCC("LWFN"), fourCC("tfil")}, type))
        return true;
    return hasExtension({"ttf", "dfont", "otf"}, extension);
}

bool QBFileKinds::isText(OSType type, const QString& extension)
{
    // This comes before the type test, so a file without an extension is not text here even when
    // its type is 'TEXT'.
    if (extension.isEmpty())
        return false;
    if (hasCode({fourCC("RTF "), fourCC("TEXT"), fourCC("W6BN"), fourCC("W8BN"), fourCC("sEXT"), fourCC("ttro")},
                type))
        return true;
    return hasExtension({"c",     "cpp",   "cp",   "m",     "mm",   "h",         "java", "pl",   "py",   "lisp",
                         "tcl",   "f",     "for",  "f77",   "f90",  "fpp",       "x",    "v",    "tex",  "txt",
                         "text",  "log",   "strings", "csv", "readme", "rtf",     "rtfd", "doc",  "htm",  "html",
                         "xhtml", "shtml", "cfm",  "css",   "js",   "php",       "sh",   "rc",   "xml",  "wml",
                         "plist", "sgm",   "sgml", "dtd",   "applescript", "TXT", "pch++", "cat", "a",   "ooutline",
                         "emlx",  "eml",   "pch",  "sdef",  "rb",   "yaml"},
                        extension);
}

bool QBFileKinds::isAACFile(OSType type, const QString& extension)
{
    // Three letters is the length of the shortest extensions in the list below. The test also runs
    // ahead of the type codes, so a matching code does not help a file with a shorter extension or
    // none.
    if (extension.size() < 3)
        return false;
    if (hasCode({fourCC("M4A "), fourCC("M4B "), fourCC("M4P ")}, type))
        return true;
    return hasExtension({"m4a", "m4p", "m4b", "adts", "aac", "mp4", "m4v"}, extension);
}

bool QBFileKinds::isMP3File(OSType type, const QString& extension)
{
    // As in isAACFile, the length is tested first: a file of type 'MPG3' without an extension is
    // refused.
    if (extension.size() < 3)
        return false;
    if (hasCode({fourCC("MP3!"), fourCC("MPG3"), fourCC("Mp3 "), fourCC("mp3!"), fourCC("mpg3")}, type))
        return true;
    return hasExtension({"mp3", "MP3"}, extension);
}

bool QBFileKinds::isMediaSound(OSType type, const QString& extension)
{
    // The limit is two here, not three, because the list below contains "au" and "aa". A matching
    // type code still needs an extension of at least that length.
    if (extension.size() < 2)
        return false;
    if (hasCode({fourCC(".WAV"), fourCC("AIFC"), fourCC("AIFF"), fourCC("AUDB"), fourCC("M4B "), fourCC("M4P "),
                 fourCC("PLS "), fourCC("RMP "), fourCC("Sd2f"), fourCC("mpg4"), fourCC("sfil")},
                type))
        return true;
    return hasExtension({"aif", "aiff", "pls", "rmp", "aifc", "wav", "wave", "nvf", "cdda", "aa", "m4p", "m4b",
                         "au", "mid", "snd", "mov", "AIF", "AIFF"},
                        extension);
}

bool QBFileKinds::isMediaItem(OSType type, const QString& extension)
{
    // Unlike isMediaSound this has no length test, so a matching type code is enough for a file
    // without an extension. The set is wider too and takes in movie codes such as 'MooV' and
    // 'MPEG'.
    if (hasCode({fourCC(".WAV"), fourCC("AIFC"), fourCC("AIFF"), fourCC("AUDB"), fourCC("M4A "), fourCC("M4B "),
                 fourCC("M4P "), fourCC("MP3 "), fourCC("MP3!"), fourCC("MP3U"), fourCC("MPEG"), fourCC("MPG "),
                 fourCC("MPG2"), fourCC("MPG3"), fourCC("Midi"), fourCC("MooV"), fourCC("Mp3 "), fourCC("PLAY"),
                 fourCC("PLS "), fourCC("RMP "), fourCC("Sd2f"), fourCC("SwaT"), fourCC("ULAW"), fourCC("WAVE"),
                 fourCC("amr "), fourCC("mp3!"), fourCC("mpg3"), fourCC("mpg4"), fourCC("sfil")},
                type))
        return true;
    return hasExtension({"aif", "aiff", "m3u", "pls",  "rmp", "mp3", "mp2", "aifc", "wav", "wave", "mpg", "nvf",
                         "cdda", "aa",  "m4a", "m4p",  "m4b", "au",  "mid", "snd",  "AIF", "AIFF", "amr", "ulw",
                         "mpa", "mpm",  "m3url", "swa", "kar", "smf", "midi", "MP3", "wmv", "swf", "flv"},
                        extension);
}

bool QBFileKinds::isMovieItem(OSType type, const QString& extension)
{
    // The type code alone is enough here as well. 'MooV' and 'moov' are separate values, so both
    // are listed.
    if (hasCode({fourCC("3gp2"), fourCC("MPEG"), fourCC("MPG "), fourCC("MooV"), fourCC("VfW "), fourCC("dvc!"),
                 fourCC("m2v "), fourCC("moov"), fourCC("mpg4"), fourCC("qtlk")},
                type))
        return true;
    return hasExtension({"m1s", "m1a", "m75", "m15", "m2p", "m2s", "mpg", "mpeg", "qtl", "avi", "vfw", "m2v", "mov",
                         "qt", "3g2", "m1v", "mp4", "mpg4", "dv"},
                        extension);
}

bool QBFileKinds::isImage(OSType type, const QString& extension)
{
    // The lists are constants: parse them once.
    static const std::vector<OSType> types = typesFormattedToCheckWithSelector(&QBFileKinds::allImagesTypes);
    // A set replaces the scan of a long list on each call, and repeated entries such as "gif" fall
    // together in it. The initialiser runs once, on the first call.
    static const QSet<QString> exts = [] {
        // The list is held in a variable so that both iterators below belong to the same object;
        // two separate calls would return two lists whose iterators cannot be paired.
        const QStringList l = extensionsFormattedToCheckWithSelector(&QBFileKinds::allImagesExtensions);
        return QSet<QString>(l.cbegin(), l.cend());
    }();
    // The built-in list holds no empty pair of quotes, so a file with type 0 is not matched here
    // and its extension decides.
    if (std::find(types.cbegin(), types.cend(), type) != types.cend())
        return true;
    return !extension.isNull() && exts.contains(extension);
}

bool QBFileKinds::isCompressed(OSType type, const QString& extension)
{
    // The code decides alone when it matches. Variants that differ only in case, such as 'SITX'
    // and 'SITx', are different codes and each needs its entry.
    if (hasCode({fourCC("Bzp2"), fourCC("DDF3"), fourCC("Gzip"), fourCC("PACT"), fourCC("PCFA"), fourCC("SIT!"),
                 fourCC("SIT2"), fourCC("SIT5"), fourCC("SITD"), fourCC("SITX"), fourCC("SITx"), fourCC("SPSV"),
                 fourCC("Seg1"), fourCC("Seg2"), fourCC("Seg3"), fourCC("SegM"), fourCC("SegN"), fourCC("TARF"),
                 fourCC("ZIP "), fourCC("ZIVU"), fourCC("aust")},
                type))
        return true;
    // Both "Z" and "z" are listed because the comparison respects case.
    return hasExtension({"hqx", "sea", "uu", "bin", "lzh", "as", "sitx", "sit", "zip", "tar", "gtar", "gnutar",
                         "ustar", "bz2", "tbz", "tbz2", "gz", "tgz", "tar-gz", "Z", "z", "taz", "tar-z"},
                        extension);
}

// ---------------------------------------------------------------------------
// Type identifier tables

QStringList QBFileKinds::extensionFromUTIIdentifier(const QString& identifier)
{
    // For example "public.jpeg" gives jpg and jpeg. An empty list means the identifier is in
    // neither table.
    return lookUp(kExtensionEqualRows, kExtensionContainsRows, identifier);
}

QStringList QBFileKinds::typeFromUTIIdentifier(const QString& identifier)
{
    // The values are plain text without quotes and not always four characters long:
    // "com.real.realaudio" gives PNRA and ra. A caller building a list of codes has to filter by
    // length, as multiTypesFromDocumentTypes does.
    return lookUp(kTypeEqualRows, kTypeContainsRows, identifier);
}

// ---------------------------------------------------------------------------
// An application's document types

QString QBFileKinds::utiFromMimeType(const QString& mimeType)
{
    const auto& table = mimeToUti();
    // The name is looked up as given before the database is asked, so a MIME type listed in the
    // table gets its identifier even on a system whose database does not know it.
    auto it = table.constFind(mimeType);
    if (it != table.cend())
        return it.value();
    static const QMimeDatabase db;
    const QMimeType mt = db.mimeTypeForName(mimeType);
    if (!mt.isValid())
        return {};
    // The given name may be an alias. The database then supplies the canonical name, and that is
    // tried next.
    it = table.constFind(mt.name());
    if (it != table.cend())
        return it.value();
    // The reverse case: the table may list a name that this database treats as an alias of
    // another, so the aliases of the canonical type are tried last, and the first one listed wins.
    for (const QString& alias : mt.aliases()) {
        it = table.constFind(alias);
        if (it != table.cend())
            return it.value();
    }
    return {};
}

QVariantList QBFileKinds::documentTypesFromDesktopFile(const QString& path)
{
    // Gives the MIME types of a desktop file the shape of CFBundleDocumentTypes entries, so that
    // multiTypesFromDocumentTypes handles both kinds of application alike. A missing file, group
    // or key leads to an empty list.
    const QString value = desktopMimeTypeValue(path);
    QVariantList entries;
    if (value.isEmpty())
        return entries;
    static const QMimeDatabase db;
    for (const QString& name : splitDesktopList(value)) {
        const QMimeType mt = db.mimeTypeForName(name);
        // A name the database does not know has no suffixes to offer and is left out.
        if (!mt.isValid())
            continue;
        QVariantMap entry;
        // The canonical name is stored, which can differ from the name written in the desktop file
        // when that one is an alias.
        entry.insert(QStringLiteral("CFBundleTypeName"), mt.name());
        const QStringList suffixes = mt.suffixes();
        // The key is left out when there are no suffixes; the reader of the entries skips an entry
        // whose list is missing.
        if (!suffixes.isEmpty())
            entry.insert(QStringLiteral("CFBundleTypeExtensions"), suffixes);
        const QString uti = utiFromMimeType(name);
        const QStringList codes = uti.isEmpty() ? QStringList{} : typeFromUTIIdentifier(uti);
        // Codes exist only for identifiers found in the type tables. A MIME type without any still
        // gets its entry, which then serves extensions but no type codes.
        if (!codes.isEmpty())
            entry.insert(QStringLiteral("CFBundleTypeOSTypes"), codes);
        entries.append(entry);
    }
    return entries;
}

QString QBFileKinds::multiTypesFromDocumentTypes(const QVariantList& documentTypes, bool kindOfType)
{
    // The same quotes as the built-in lists, so the text can be passed on to the parsers and to
    // typesInStringAreRigth.
    const QChar quote = kindOfType ? kTypeQuote : kExtQuote;
    QString text;
    for (const QVariant& e : documentTypes) {
        if (e.typeId() != QMetaType::QVariantMap)
            continue;
        const QVariantMap entry = e.toMap();
        QStringList values;
        // Content types take precedence: when the key is present the older code and extension
        // lists of that entry are not read, even if none of its identifiers is found in the
        // tables.
        if (entry.contains(QStringLiteral("LSItemContentTypes"))) {
            for (const QString& uti : stringsOf(entry.value(QStringLiteral("LSItemContentTypes"))))
                values += kindOfType ? typeFromUTIIdentifier(uti) : extensionFromUTIIdentifier(uti);
        } else {
            const QVariant list = entry.value(kindOfType ? QStringLiteral("CFBundleTypeOSTypes")
                                                         : QStringLiteral("CFBundleTypeExtensions"));
            // A missing key gives an invalid value, which is no array, so an entry lacking this
            // kind of list is passed over without affecting the others.
            if (!isArray(list))
                continue;
            values = stringsOf(list);
        }
        for (const QString& v : values) {
            // A type code is four characters: shorter values (as "ra") and
            // longer ones would both make a list the validation refuses.
            if (kindOfType && v.size() != 4)
                continue;
            const QString quoted = quote + v + quote;
            // These codes are placeholders, wildcards or the folder code and would not narrow
            // anything down to a kind of document. The question marks are escaped because two of
            // them followed by a single quote form a trigraph, which a compiler with trigraphs
            // enabled would turn into another character.
            if (kindOfType
                && (quoted == QLatin1String("'    '") || quoted == QLatin1String("'****'")
                    || quoted == QLatin1String("'\?\?\?\?'") || quoted == QLatin1String("'fold'")))
                continue;
            if (text.startsWith(quoted))
                continue;
            text += quoted + QLatin1Char(',');
        }
    }
    if (!text.isEmpty()) {
        // Each value was added with a comma after it, so html and htm leave "html","htm", at this
        // point. The last comma has to go, since typesInStringAreRigth would see an empty piece
        // behind it and refuse the list.
        if (text.endsWith(QLatin1Char(',')))
            text.chop(1);
        if (!text.endsWith(quote))
            text += quote;
    }
    return text;
}

QString QBFileKinds::multiTypesFromURL(const QString& path, bool kindOfType)
{
    if (path.isEmpty())
        return {};
    const QFileInfo fi(path);
    // Only a regular file with exactly this suffix takes the desktop route. A folder, even one
    // named with that suffix, goes on to the property list search.
    if (fi.isFile() && fi.suffix() == QLatin1String("desktop"))
        return multiTypesFromDocumentTypes(documentTypesFromDesktopFile(path), kindOfType);
    const QVariantMap info = infoDictionary(path);
    const QVariant docTypes = info.value(QStringLiteral("CFBundleDocumentTypes"));
    // This also covers a path with no readable property list: the map is then empty, the value is
    // invalid, and the result is a null string.
    if (docTypes.typeId() != QMetaType::QVariantList)
        return {};
    return multiTypesFromDocumentTypes(docTypes.toList(), kindOfType);
}

QString QBFileKinds::multiTypesFromURL(const QUrl& url, bool kindOfType)
{
    // Only local files can be opened by the path version, so any other URL gives a null string,
    // the same answer as for an application without document types.
    if (!url.isLocalFile())
        return {};
    return multiTypesFromURL(url.toLocalFile(), kindOfType);
}

} // namespace ferrow
