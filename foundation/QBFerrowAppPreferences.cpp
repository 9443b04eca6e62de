/*
 * Moves the program's preferences between an in-memory map and the preference store, with defaults
 * filling what the store lacks. keyTypes drives both directions: loading reads each listed key by
 * its type, and saving writes it by the same type. A value equal to its default is removed from
 * the store instead of written, so the store holds only what differs. Loading also trims some
 * collections to the entries the program can use. sameValue decides equality by content, because a
 * value and its default may be held in different variant types.
 */
#include "QBFerrowAppPreferences.h"
#include "foundation/QBFilesUtilities.h"

#include "foundation/QBFerrowAppColumnSessions.h"
#include "platform/StandardPaths.h"
#include "platform/StringTable.h"

#include <QDebug>
#include <QDir>
#include <QSet>
#include <QFileInfo>
#include <QStandardPaths>

#include <cmath>

namespace ferrow {
namespace {

using VT = QBFerrowAppPreferences::ValueType;

// These are the untranslated texts. defaultValues uses their translation as the map key, and uses
// the same one in "Saved Types" and "Saved Extensions" so that the two entries belong together.
const QString kPhotoshopDocuments = QStringLiteral("Photoshop documents");
const QString kQuickTimeDocuments = QStringLiteral("QuickTime documents");

// Gives each extension double quotes and joins with bare commas: psd and gif become "psd","gif".
// This is the form QBDocumentKinds::kindNamesWithTypes takes apart, so no space may follow a
// comma.
QString extensionList(std::initializer_list<const char*> exts)
{
    QString s;
    for (const char* e : exts) {
        if (!s.isEmpty())
            s += QLatin1Char(',');
        s += QLatin1Char('"') + QString::fromLatin1(e) + QLatin1Char('"');
    }
    return s;
}

// Bool counts as a number, so sameValue treats true and 1 as equal. A text such as "1" does not
// count, and is never equal to the number.
bool isNumeric(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Bool: case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong:
    case QMetaType::ULongLong: case QMetaType::Long: case QMetaType::ULong: case QMetaType::Short:
    case QMetaType::UShort: case QMetaType::Char: case QMetaType::SChar: case QMetaType::UChar:
    case QMetaType::Double: case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

// Both list types are accepted so that a QStringList can equal a QVariantList with the same texts.
bool isList(const QVariant& v)
{
    return v.typeId() == QMetaType::QVariantList || v.typeId() == QMetaType::QStringList;
}

bool isMap(const QVariant& v)
{
    return v.typeId() == QMetaType::QVariantMap || v.typeId() == QMetaType::QVariantHash;
}

// Brings a hash into map form so that both kinds of container can be compared key by key. Callers
// check isMap first; a value that is neither would come out as an empty map.
QVariantMap asMap(const QVariant& v)
{
    if (v.typeId() == QMetaType::QVariantMap)
        return v.toMap();
    QVariantMap m;
    const QVariantHash h = v.toHash();
    for (auto it = h.cbegin(); it != h.cend(); ++it)
        m.insert(it.key(), it.value());
    return m;
}

// The in-memory form of a float: a 32-bit float.
QVariant floatValue(double d)
{
    // Narrowing matters for values such as 0.3, which as a float is about 0.30000001. The default
    // and a loaded value both pass through here, so they hold the same type and precision.
    return QVariant(static_cast<float>(d));
}

} // namespace

// The list of keys that are loaded and saved, in that order; a key missing here is neither read
// nor written, even if it has a default. The texts are compared letter for letter with those in
// warningKeys and defaultValues, so an odd spelling such as "Intructions" must stay the same
// everywhere, or the stored setting is no longer found.
const std::vector<std::pair<QString, QBFerrowAppPreferences::ValueType>>& QBFerrowAppPreferences::keyTypes()
{
    static const std::vector<std::pair<QString, ValueType>> table = {
        {"Saved Types", VT::Dictionary},
        {"Saved Extensions", VT::Dictionary},
        {"Criteria Views", VT::Array},
        {"Removed Disks", VT::Array},
        {"Added Folders", VT::Array},
        {"Search Drawer Settings", VT::Dictionary},
        {"Result Drawer Settings", VT::Dictionary},
        {"Show Applications Support", VT::Boolean},
        {"Location Size", VT::Boolean},
        {"Show Ferrow Label", VT::Boolean},
        {"Show Preview", VT::Boolean},
        {"Auto Play", VT::Boolean},
        {"Size Scale", VT::Integer},
        {"Double Precision", VT::Boolean},
        {"Calculate Folder Size", VT::Boolean},
        {"Calculate Drawer Folder Size", VT::Boolean},
        {"Show Song tag", VT::Boolean},
        {"Basket Size", VT::Boolean},
        {"Show Alternate Color BKGD Group", VT::Boolean},
        {"Show Bullet Group", VT::Boolean},
        {"List View Sessions", VT::Dictionary},
        {"Baskets", VT::Dictionary},
        {"All items basket triangle value", VT::Array},
        {"Custom Applications", VT::Dictionary},
        {"Security Trash", VT::Integer},
        {"Last Criteria Used", VT::Dictionary},
        {"Saved Criteria", VT::Dictionary},
        {"Last List to Scan Used", VT::Array},
        {"Saved list To Scan", VT::Dictionary},
        {"Write Log", VT::Boolean},
        {"Last Strategy Used", VT::Dictionary},
        {"Saved Strategy", VT::Dictionary},
        {"Check for update", VT::Boolean},
        {"Last Checked Date", VT::Float},
        {"Max size to preview", VT::Integer},
        {"AS triangle position", VT::Dictionary},
        {"Is basic search", VT::Boolean},
        {"Last Excluded Apps Used", VT::Array},
        {"Saved Excluded Apps", VT::Dictionary},
        {"Visible basic views", VT::Array},
        {"Search Found Items Option", VT::Dictionary},
        {"Drawer EXIF is Opened", VT::Boolean},
        {"Drawer Attributes is Opened", VT::Boolean},
        {"Drawer Options is Opened", VT::Boolean},
        {"Ask App Supp and Other", VT::Boolean},
        {"Ask Same Basket", VT::Boolean},
        {"Ask Delete Basket", VT::Boolean},
        {"Ask Restart iTunes", VT::Boolean},
        {"Ask Restart iPhoto", VT::Boolean},
        {"Ask Proceed Alias", VT::Boolean},
        {"Ask Open Alias Widow", VT::Boolean},
        {"Ask Close Window", VT::Boolean},
        {"Show Application Support Mess", VT::Boolean},
        {"Show Saved Info", VT::Boolean},
        {"Ask Smart Folder and Other", VT::Boolean},
        {"Ask Close Aperture", VT::Boolean},
        {"Ask Report Missing files automatically", VT::Boolean},
        {"Warning, volume(s) not found", VT::Boolean},
        {"Ask Pane contains valid criteria", VT::Boolean},
        {"Intructions Alias is Opened", VT::Boolean},
        {"Alias Type is Opened", VT::Boolean},
        {"Open Getting Started Panel", VT::Boolean},
        {"Open Result Tip Panel", VT::Boolean},
        {"Show Result by QuickLook View", VT::Boolean},
        {"Image Browser Zoom", VT::Float},
        {"Result Window State", VT::Dictionary},
    };
    return table;
}

// The switches that resetWarnings turns back on. Each is also a Boolean key in keyTypes, and
// defaultValues sets them all to true from this list, so a new warning needs an entry here and in
// keyTypes but no separate default.
QStringList QBFerrowAppPreferences::warningKeys()
{
    return {
        QStringLiteral("Ask App Supp and Other"),
        QStringLiteral("Ask Same Basket"),
        QStringLiteral("Ask Delete Basket"),
        QStringLiteral("Ask Restart iTunes"),
        QStringLiteral("Ask Restart iPhoto"),
        QStringLiteral("Ask Proceed Alias"),
        QStringLiteral("Ask Open Alias Widow"),
        QStringLiteral("Ask Close Window"),
        QStringLiteral("Show Application Support Mess"),
        QStringLiteral("Show Saved Info"),
        QStringLiteral("Ask Smart Folder and Other"),
        QStringLiteral("Ask Close Aperture"),
        QStringLiteral("Open Result Tip Panel"),
        QStringLiteral("Ask Report Missing files automatically"),
        QStringLiteral("Ask Pane contains valid criteria"),
        QStringLiteral("Warning, volume(s) not found"),
    };
}

// Sets each warning to true and saves once after the loop, not once for each key. Other
// preferences are not changed here.
void QBFerrowAppPreferences::resetWarnings(QBZTPreferences& prefs)
{
    for (const QString& key : warningKeys())
        prefs.setObject(true, key);
    prefs.saveDefaults();
}

// Tags count from 0 and positions from 1. Tags 0 and 1 are installed at positions 1 and 2; the
// other views are not installed and share position 999.
QVariantList QBFerrowAppPreferences::arrayViewsDefaultValue()
{
    QVariantList views;
    for (qint64 tag = 0; tag < kCriteriaViewCount; ++tag) {
        // The fallback position below is written as qint64 so that both branches of the
        // conditional have the same type as the tag.
        const bool installed = tag < 2;
        views.append(QVariantMap{
            {QStringLiteral("Is Installed"), installed},
            {QStringLiteral("View Position"), installed ? tag + 1 : qint64(999)},
            {QStringLiteral("View Tag"), tag},
        });
    }
    return views;
}

// The four letters d, o, c, s are packed into one 32-bit number with the first in the highest
// byte, which is how the folder is named to defaultSystemFolder. If that gives nothing usable, the
// translated "~/Documents" is expanded and returned, without a check that it exists.
QString QBFerrowAppPreferences::defaultDocumentsFolder()
{
    // The user's folder is looked up, never created: XDG names it (through
    // user-dirs.dirs) and it must exist.
    const QString docs = QBFilesUtilities::sharedControl().defaultSystemFolder(
        (quint32('d') << 24) | (quint32('o') << 16) | (quint32('c') << 8) | quint32('s'), QString());
    // A result equal to the home folder is not accepted, because this value becomes the default of
    // "Added Folders" and would then stand for everything the user owns.
    if (!docs.isEmpty() && docs != paths::home())
        return docs;
    return QDir::cleanPath(paths::expandTilde(tr_(QStringLiteral("~/Documents"))));
}

// Fills the map with a default for each key in keyTypes, replacing values already there. Loading
// falls back on these values and saving compares against them, so a default should have the type
// that loading produces: qint32 for Integer keys and float for Float keys. The result is always
// true.
bool QBFerrowAppPreferences::defaultValues(QVariantMap& d)
{
    const QString photoshop = tr_(kPhotoshopDocuments);
    const QString quickTime = tr_(kQuickTimeDocuments);

    // Type codes are four characters in single quotes, padded with spaces where shorter, as in
    // 'PDF '. The padding is part of the code and must not be trimmed.
    d.insert(QStringLiteral("Saved Types"),
             QVariantMap{
                 {photoshop,
                  QStringLiteral("'EPSF','8BPS','JP2 ','JPX ','8BPB','PCX ','APDF','SCRN','RSRC','PhMg','PXR ',"
                                 "'PRAW','..CT','WBMP','WBPf','XMPT','PICT','GIF ','GIFf','JPEG','PDF ','PNG ',"
                                 "'PNGf','TIFF','TPIC','BMP '")},
                 {quickTime,
                  QStringLiteral("'amc ','3gp2','m2v ','amr ','sdv ','M4P ','M4B ','M4A ','3gpp','attr','mxfd',"
                                 "'jp2 ','qtlk','mpg4','CDDA','FPX ','FPix','PNG ','GIF ','BMPp','BMP ','TIFF',"
                                 "'TPIC','.SGI','qdgx','PNGf','PICT','8BPS','PNTG','JPEG','BMPf','Midi','qtif',"
                                 "'.SMI','SwaT','PLAY','MPG3','Mp3 ','SDP ','RTSP','SWFL','Cach','qmed','BINA',"
                                 "'.WAV','Sd2f','GIFf','FLI ','dvc!','VfW ','ULAW','MPEG','WAVE','MPG ','AIFC',"
                                 "'AIFF','TVex','sooV','MooV'")},
             });
    d.insert(QStringLiteral("Saved Extensions"),
             QVariantMap{
                 {photoshop, extensionList({"psd", "jpx", "psb", "pcx", "pdp", "pmg", "pxr", "sct", "wbmp", "XMP",
                                            "pct", "pict", "raw", "gif", "jp2", "jpg", "jpeg", "pdf", "png", "tif",
                                            "tiff", "tga", "bmp"})},
                 {quickTime, extensionList({"amc",  "3g2",  "m2v", "amr",  "sdv", "m4p",  "m4b",  "m4a", "3gp",
                                            "atr",  "dvd",  "jp2", "qtl",  "mp4", "cdda", "cdda", "fpx", "tiff",
                                            "tif",  "tga",  "sgi", "png",  "pct", "pic",  "pict", "psd", "pntg",
                                            "jpeg", "jpg",  "bmp", "kar",  "mid", "sml",  "mp3",  "swf", "sd2",
                                            "gif",  "fli",  "flc", "dv",   "avi", "au",   "ulw",  "wav", "mpeg",
                                            "m15",  "m75",  "mpg", "aifc", "aiff", "aif", "qt",   "mov"})},
             });
    d.insert(QStringLiteral("Criteria Views"), arrayViewsDefaultValue());
    d.insert(QStringLiteral("Removed Disks"), QVariantList{});
    d.insert(QStringLiteral("Added Folders"), QVariantList{defaultDocumentsFolder()});
    // One map serves as the default of both drawers. The containers are values, so a later change
    // to one drawer's settings does not reach the other.
    const QVariantMap drawer{{QStringLiteral("Drawer Size"), QStringLiteral("260, 0")},
                             {QStringLiteral("Is Open"), true}};
    d.insert(QStringLiteral("Search Drawer Settings"), drawer);
    d.insert(QStringLiteral("Result Drawer Settings"), drawer);
    d.insert(QStringLiteral("Show Applications Support"), true);
    d.insert(QStringLiteral("Location Size"), false);
    d.insert(QStringLiteral("Show Ferrow Label"), true);
    d.insert(QStringLiteral("Show Preview"), true);
    d.insert(QStringLiteral("Auto Play"), false);
    // Written as qint32 to match the cast that loadPreferencesFromDefaults makes for Integer keys.
    d.insert(QStringLiteral("Size Scale"), qint32(4));
    d.insert(QStringLiteral("Double Precision"), true);
    d.insert(QStringLiteral("Calculate Folder Size"), false);
    d.insert(QStringLiteral("Calculate Drawer Folder Size"), false);
    d.insert(QStringLiteral("Show Song tag"), true);
    d.insert(QStringLiteral("Basket Size"), false);
    d.insert(QStringLiteral("Show Alternate Color BKGD Group"), true);
    d.insert(QStringLiteral("Show Bullet Group"), true);
    d.insert(QStringLiteral("List View Sessions"), QBFerrowAppColumnSessions::defaultListViewSessions());
    d.insert(QStringLiteral("Baskets"), QVariantMap{});
    // Exactly two entries; usableValue cuts a longer stored list back to the first two.
    d.insert(QStringLiteral("All items basket triangle value"), QVariantList{true, true});
    d.insert(QStringLiteral("Custom Applications"), QVariantMap{});
    d.insert(QStringLiteral("Security Trash"), qint32(2));
    d.insert(QStringLiteral("Last Criteria Used"), QVariantMap{});
    d.insert(QStringLiteral("Saved Criteria"), QVariantMap{});
    d.insert(QStringLiteral("Last List to Scan Used"), QVariantList{});
    d.insert(QStringLiteral("Saved list To Scan"), QVariantMap{});
    d.insert(QStringLiteral("Write Log"), true);
    d.insert(QStringLiteral("Last Strategy Used"), QVariantMap{});
    d.insert(QStringLiteral("Saved Strategy"), QVariantMap{});
    d.insert(QStringLiteral("Check for update"), false);
    d.insert(QStringLiteral("Last Checked Date"), floatValue(0.0));
    d.insert(QStringLiteral("Max size to preview"), qint32(5));
    d.insert(QStringLiteral("AS triangle position"),
             QVariantMap{{QStringLiteral("1"), false},
                         {QStringLiteral("2"), false},
                         {QStringLiteral("3"), false},
                         {QStringLiteral("4"), false}});
    d.insert(QStringLiteral("Is basic search"), true);
    d.insert(QStringLiteral("Last Excluded Apps Used"), QVariantList{});
    d.insert(QStringLiteral("Saved Excluded Apps"), QVariantMap{});
    static const char* const kBasicImages[] = {"Image.tif",   "ExifImage.tif",        "BasicAperture.tif",
                                               "BasiciPhoto.tif", "Song.tif",         "SongTag.tif",
                                               "SongiTunes.tif",  "App.tif",          "BOtherCollection.tif",
                                               "BMiscCollection.tif"};
    QVariantList basicViews;
    // Stops the build when the number of image names and the number of basic views part ways.
    // Without it the loop below could read past the array or leave names out.
    static_assert(std::size(kBasicImages) == kBasicViewCount);
    for (int i = 0; i < kBasicViewCount; ++i) {
        // The tag is the array index plus one, kept as text: index 0, "Image.tif", has tag "1",
        // and the tenth name has tag "10". usableValue accepts this same range.
        basicViews.append(QVariantMap{{QStringLiteral("isVisible"), true},
                                      {QStringLiteral("tag"), QString::number(i + 1)},
                                      {QStringLiteral("imageName"), QString::fromLatin1(kBasicImages[i])}});
    }
    d.insert(QStringLiteral("Visible basic views"), basicViews);
    d.insert(QStringLiteral("Search Found Items Option"),
             QVariantMap{{QStringLiteral("Create Search Basket"), false},
                         {QStringLiteral("Search Found Items Choice"), qint64(1)}});
    d.insert(QStringLiteral("Drawer EXIF is Opened"), true);
    d.insert(QStringLiteral("Drawer Attributes is Opened"), true);
    d.insert(QStringLiteral("Drawer Options is Opened"), true);
    // Takes the names from warningKeys, so the defaults and resetWarnings agree on which warnings
    // exist and that they start switched on.
    for (const QString& key : warningKeys())
        d.insert(key, true);
    d.insert(QStringLiteral("Intructions Alias is Opened"), true);
    d.insert(QStringLiteral("Alias Type is Opened"), true);
    d.insert(QStringLiteral("Open Getting Started Panel"), true);
    d.insert(QStringLiteral("Show Result by QuickLook View"), true);
    d.insert(QStringLiteral("Image Browser Zoom"), floatValue(0.3));
    // What the user last made of a result window ("Basket Column Width").
    d.insert(QStringLiteral("Result Window State"), QVariantMap());
    return true;
}

// Cuts a stored collection down to what the program can use and reports in dropped how many
// entries went. When nothing is dropped the given value is returned as it came, so its variant
// type is kept. Keys without a rule pass through unchanged.
QVariant QBFerrowAppPreferences::usableValue(const QString& key, const QVariant& value, qsizetype* dropped)
{
    *dropped = 0;
    // Keeps the first n entries in their order. With n = 2 the list true, false, true becomes
    // true, false and dropped is 1. A shorter list is accepted and not filled up.
    const auto firstEntries = [&](qsizetype n) -> QVariant {
        QVariantList list = value.toList();
        if (list.size() <= n)
            return value;
        *dropped = list.size() - n;
        list.resize(n);
        return list;
    };
    if (key == QLatin1String("Criteria Views"))
        return firstEntries(kCriteriaViewCount);
    if (key == QLatin1String("All items basket triangle value"))
        return firstEntries(2);
    if (key == QLatin1String("Visible basic views")) {
        // One entry for each basic job, by its tag; any other is dropped.
        const QVariantList list = value.toList();
        QVariantList kept;
        // Holds the tags already taken, so that of two entries with the same tag the first is kept
        // and the later one dropped.
        QSet<QString> seen;
        for (const QVariant& v : list) {
            const QString tag = v.toMap().value(QStringLiteral("tag")).toString();
            bool ok = false;
            const int n = tag.toInt(&ok);
            // The entry must be a map whose tag reads as a number from 1 to kBasicViewCount. A
            // missing tag fails the conversion and leaves ok false, so the entry is dropped.
            if (v.typeId() == QMetaType::QVariantMap && ok && n >= 1 && n <= kBasicViewCount && !seen.contains(tag)) {
                seen.insert(tag);
                kept.append(v);
            }
        }
        *dropped = list.size() - kept.size();
        return *dropped == 0 ? value : QVariant(kept);
    }
    if (key == QLatin1String("AS triangle position")) {
        QVariantMap map = value.toMap();
        for (auto it = map.begin(); it != map.end();) {
            const int n = it.key().toInt();
            // Converting the number back to text admits just "1" to "4". A key such as "01" also
            // reads as 1 but differs from "1", and so is removed.
            if (n >= 1 && n <= 4 && it.key() == QString::number(n)) {
                ++it;
            } else {
                // erase returns the iterator to the next element, so the loop must not advance it
                // again here; doing so would skip an entry or run past the end.
                it = map.erase(it);
                ++*dropped;
            }
        }
        return *dropped == 0 ? value : QVariant(map);
    }
    return value;
}

// Fills values for each key in keyTypes: from the store when it has the key, otherwise from the
// defaults. Keys outside the table that are already in the map are left alone. The result is
// always true, since a missing setting is not an error.
bool QBFerrowAppPreferences::loadPreferencesFromDefaults(QVariantMap& values, QBZTPreferences& prefs)
{
    const QVariantMap& defaults = prefs.defaultValues();
    QBZTCFPreferences& store = prefs.cfPreferences();
    QStringList trimmed;
    // Dictionaries and arrays pass through usableValue on their way in. What was cut is noted as,
    // for example, 1 of "Visible basic views", and reported later.
    const auto insertUsable = [&](const QString& key, const QVariant& value) {
        qsizetype dropped = 0;
        values.insert(key, usableValue(key, value, &dropped));
        if (dropped > 0)
            trimmed.append(QStringLiteral("%1 of \"%2\"").arg(dropped).arg(key));
    };
    for (const auto& [key, type] : keyTypes()) {
        // The presence test must come before the typed reads, because a value such as false or 0
        // would not show whether the key was stored at all.
        if (!store.objectForKey(key).isValid()) {
            // Containers are copied by value; numbers are the default itself.
            values.insert(key, defaults.value(key));
            continue;
        }
        switch (type) {
        case ValueType::Dictionary:
            insertUsable(key, store.dictionaryForKey(key));
            break;
        case ValueType::Array:
            insertUsable(key, store.arrayForKey(key));
            break;
        case ValueType::Boolean:
            values.insert(key, store.boolForKey(key));
            break;
        case ValueType::Integer:
            // Narrowed to 32 bits so that the loaded number has the same type as its default.
            values.insert(key, static_cast<qint32>(store.integerForKey(key)));
            break;
        case ValueType::Float:
            values.insert(key, floatValue(store.floatForKey(key)));
            break;
        }
    }
    // One warning covers the whole load, with the keys joined by commas, instead of a line for
    // each. Only the map is trimmed at this point; the store is not written.
    if (!trimmed.isEmpty())
        qWarning().noquote() << "Ferrow: the preferences hold entries the program cannot use; dropped"
                             << trimmed.join(QStringLiteral(", "));
    return true;
}

// Goes through the same table as loading and makes the store match the map. Keys in the map that
// are not in the table are not stored. This only changes the store object; unlike resetWarnings,
// it does not call saveDefaults.
bool QBFerrowAppPreferences::savePreferencesToDefaults(const QVariantMap& values, QBZTPreferences& prefs)
{
    const QVariantMap& defaults = prefs.defaultValues();
    QBZTCFPreferences& store = prefs.cfPreferences();
    for (const auto& [key, type] : keyTypes()) {
        const QVariant value = values.value(key);
        const QVariant def = defaults.value(key);
        // A float key holds float precision only, so it compares as floats.
        const bool same = type == ValueType::Float && isNumeric(value) && isNumeric(def)
                              ? static_cast<float>(value.toDouble()) == static_cast<float>(def.toDouble())
                              : sameValue(value, def);
        if (same) {
            // Removing the key also clears an older, differing value from the store. The next load
            // then finds nothing and takes the default, so a setting put back to its default
            // follows that default if it changes later.
            store.removeObjectForKey(key);
            continue;
        }
        switch (type) {
        case ValueType::Boolean:
            store.setBool(value.toBool(), key);
            break;
        case ValueType::Integer:
            // Cut to 32 bits, as when loading, so that a value reads back as it was saved.
            store.setInteger(static_cast<qint32>(value.toLongLong()), key);
            break;
        case ValueType::Float:
            store.setFloat(static_cast<float>(value.toDouble()), key);
            break;
        case ValueType::Dictionary:
        case ValueType::Array:
            // An absent value (a key removed from memory) is no value to
            // store: the key leaves the domain, and loads as its default.
            store.setObject(value, key);
            break;
        }
    }
    return true;
}

// Compares by content and calls itself for nested maps and lists. Numbers match across types, a
// map matches a hash, and a QStringList matches a QVariantList, so a value that only changed its
// container or number type does not count as changed.
bool QBFerrowAppPreferences::sameValue(const QVariant& a, const QVariant& b)
{
    if (isNumeric(a) && isNumeric(b)) {
        // If either side is floating, both are compared as doubles, so 4 equals 4.0 and 4 differs
        // from 4.5. Comparing those as integers would lose the fraction.
        const bool floating = a.typeId() == QMetaType::Double || a.typeId() == QMetaType::Float
                              || b.typeId() == QMetaType::Double || b.typeId() == QMetaType::Float;
        if (floating)
            return a.toDouble() == b.toDouble();
        return a.toLongLong() == b.toLongLong();
    }
    if (isMap(a) && isMap(b)) {
        const QVariantMap ma = asMap(a);
        const QVariantMap mb = asMap(b);
        // With equal sizes it is enough to find each key of one map in the other; neither can then
        // hold an extra key.
        if (ma.size() != mb.size())
            return false;
        for (auto it = ma.cbegin(); it != ma.cend(); ++it) {
            auto other = mb.constFind(it.key());
            if (other == mb.cend() || !sameValue(it.value(), other.value()))
                return false;
        }
        return true;
    }
    if (isList(a) && isList(b)) {
        const QVariantList la = a.toList();
        const QVariantList lb = b.toList();
        if (la.size() != lb.size())
            return false;
        // Order counts in a list: true, false is not the same as false, true.
        for (qsizetype i = 0; i < la.size(); ++i) {
            if (!sameValue(la.at(i), lb.at(i)))
                return false;
        }
        return true;
    }
    // What is left, such as texts, must have the same type before the values are compared, so no
    // conversion can make a text equal to a number or a list equal to a map.
    if (a.typeId() != b.typeId())
        return false;
    return a == b;
}

} // namespace ferrow
