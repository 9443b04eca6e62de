/*
 * Finds the Aperture library through the user's preferences and reads its property lists and its
 * database. The path lookups start from aperturePreferences; the XML readers build on
 * sourceApertureLocationPath, and the database and volume readers on libraryFolder. The shared
 * object keeps no data, so the preferences are read again at each lookup and a changed library
 * location is picked up at once. Missing files, and most failed reads, end in an empty result,
 * partly with a logged warning, so callers have to test for empty.
 */
#include "engine/QBApertureSupport.h"

#include "engine/QBSQLite.h"
#include "foundation/QBVolumeUtilities.h"
#include "platform/Plist.h"
#include "platform/StandardPaths.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QStandardPaths>
#include <QtDebug>

namespace ferrow {

namespace {

const QString kXMLDataFilePath = QStringLiteral("XMLDataFilePath");
const QString kLibraryPath = QStringLiteral("LibraryPath");

// A name that is one path component: no separator, not "." or "..".
bool isPlainComponent(const QString& name)
{
    // A null character is refused as well, since the system's file calls take a path as ending
    // there and would open another name than the one checked.
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) && name != QLatin1String(".")
           && name != QLatin1String("..") && !name.contains(QChar(0));
}

} // namespace

// Built at the first call; the language makes that first construction happen once even when
// several threads arrive together.
QBApertureSupport& QBApertureSupport::sharedControl()
{
    static QBApertureSupport shared;
    return shared;
}

QString QBApertureSupport::preferencesPath()
{
    return paths::home() + QStringLiteral("/Library/Preferences/com.apple.Aperture.plist");
}

QVariantMap QBApertureSupport::aperturePreferences() const
{
    // A missing file just means that Aperture was not used here, so it is answered without a
    // warning; only a file that exists but cannot be read is logged.
    if (!QFileInfo::exists(preferencesPath()))
        return {};
    bool ok = false;
    QString error;
    const QVariantMap prefs = plist::readDictionary(preferencesPath(), &ok, &error);
    if (!ok)
        qWarning().noquote() << "Aperture preferences:" << error;
    return prefs;
}

// The XML path recorded in the preferences comes first. If it is empty or no longer names a file,
// ApertureData.xml inside the recorded library folder is tried.
QString QBApertureSupport::sourceApertureLocationPath() const
{
    const QVariantMap prefs = aperturePreferences();
    if (prefs.isEmpty())
        return QString(QLatin1String(""));
    const QString xml = paths::expandTilde(prefs.value(kXMLDataFilePath).toString());
    // A recorded path that is out of date is not an error yet: the library folder below may still
    // lead to the file.
    if (!xml.isEmpty() && QFileInfo(xml).isFile())
        return xml;
    const QString library = paths::expandTilde(prefs.value(kLibraryPath).toString());
    if (library.isEmpty()) {
        qWarning("WARNING!!\nThe LibraryPath entry in the com.apple.Aperture.plist file is empty.");
        return QString(QLatin1String(""));
    }
    const QString candidate = QDir(library).filePath(QStringLiteral("ApertureData.xml"));
    if (QFileInfo(candidate).isFile())
        return candidate;
    qWarning().noquote() << QStringLiteral("WARNING!!\nThe ApertureData.xml or the library path was not found!\nOld position: %1")
                                .arg(candidate);
    return QString(QLatin1String(""));
}

// Null and empty must stay apart here: testing the argument with isEmpty would send a caller that
// has no library to the default one.
QVariantList QBApertureSupport::apertureDataWithPath(const QString& givenPath) const
{
    // No path: the default library; an empty one: none.
    const QString path = givenPath.isNull() ? sourceApertureLocationPath() : givenPath;
    QVariantList items;
    if (path.isEmpty())
        return items;
    bool ok = false;
    QString error;
    const QVariantMap data = plist::readDictionary(path, &ok, &error);
    if (!ok) {
        qWarning().noquote() << "Aperture data:" << error;
        return items;
    }
    const QVariantMap list = data.value(QStringLiteral("Master Image List")).toMap();
    // The map is walked in key order, so the records are sorted by trackId as text: "10" comes
    // before "9".
    for (auto it = list.constBegin(); it != list.constEnd(); ++it) {
        const QVariantMap item = it.value().toMap();
        const QString type = item.value(QStringLiteral("MediaType")).toString();
        // An entry with another media type, or with none, is left out.
        if (type != QLatin1String("Image") && type != QLatin1String("Movie"))
            continue;
        items.append(QVariantMap{{QStringLiteral("ImagePath"), item.value(QStringLiteral("ImagePath")).toString()},
                                 {QStringLiteral("trackId"), it.key()}});
    }
    return items;
}

// Dots are dropped and two digits are padded to three, so that short and long versions compare as
// numbers: "3.1" becomes "31", then "310", and reads as 3, 31, 310. Text that does not start with
// a digit gives 0.
int QBApertureSupport::versionFromString(const QString& shortVersion)
{
    QString digits = shortVersion;
    digits.remove(QLatin1Char('.'));
    if (digits.size() == 2)
        digits += QLatin1Char('0');
    // The integer value of the leading digits, as a number reading of text.
    int value = 0;
    for (QChar ch : digits.trimmed()) {
        if (!ch.isDigit())
            break;
        value = value * 10 + ch.digitValue();
        // Stops before int can overflow: a value that passes this test is at most 100000000, so
        // the next step gives at most 1000000009.
        if (value > 100000000)
            break;
    }
    return value;
}

int QBApertureSupport::apertureVersionWithPath(const QString& givenPath) const
{
    // No path: the default library; an empty one: none.
    const QString path = givenPath.isNull() ? sourceApertureLocationPath() : givenPath;
    if (path.isEmpty())
        return 0;
    // Info.plist is looked for in the folder that holds the XML file, so the version belongs to
    // that library and not to the installed application.
    const QString info = QFileInfo(path).absolutePath() + QStringLiteral("/Info.plist");
    if (!QFileInfo(info).isFile())
        return 0;
    bool ok = false;
    const QVariantMap dict = plist::readDictionary(info, &ok);
    const QVariant v = dict.value(QStringLiteral("CFBundleShortVersionString"));
    if (!ok || !v.isValid())
        return 0;
    return versionFromString(v.toString());
}

QString QBApertureSupport::apertureAppPath() const
{
    // The names are tried in this order, and the first desktop entry found in the applications
    // folders wins.
    for (const QString& name : {QStringLiteral("com.apple.Aperture.desktop"), QStringLiteral("aperture.desktop")}) {
        const QString found = QStandardPaths::locate(QStandardPaths::ApplicationsLocation, name);
        if (!found.isEmpty())
            return found;
    }
    return {};
}

QVariantList QBApertureSupport::apertureAlbums() const
{
    const QString path = sourceApertureLocationPath();
    if (path.isEmpty())
        return {};
    bool ok = false;
    const QVariantMap data = plist::readDictionary(path, &ok);
    return data.value(QStringLiteral("List of Albums")).toList();
}

// The null and the empty answer tell "no library recorded" from "recorded but not usable". Both
// readers below test with isEmpty and so treat them alike.
QString QBApertureSupport::libraryFolder(const QString& name) const
{
    const QVariantMap prefs = aperturePreferences();
    if (prefs.isEmpty() || !prefs.contains(kLibraryPath))
        return {};
    const QString library = paths::expandTilde(prefs.value(kLibraryPath).toString());
    if (library.isEmpty())
        return QString(QLatin1String(""));
    // cleanPath removes the double slash left by a library path that ends in one: "/A/" and
    // "Masters" give "/A/Masters".
    const QString folder = QDir::cleanPath(library + QLatin1Char('/') + name);
    return QFileInfo(folder).isDir() ? folder : QString(QLatin1String(""));
}

QString QBApertureSupport::apertureMasterFolderPath() const
{
    return libraryFolder(QStringLiteral("Masters"));
}

QString QBApertureSupport::apertureDatabasePath() const
{
    return libraryFolder(QStringLiteral("Database"));
}

// Indexes the versions by master first, so each master costs one lookup instead of a pass over all
// versions. The record's "uuid" is that of the version, not of the master: master "AB" with a
// version row {"v1", "ab"} gives a record with uuid "v1".
QVariantList QBApertureSupport::mastersWithVersions(const QVariantList& masters, const QVariantList& versions)
{
    // The first version row of each master identifier, compared without
    // regard to case.
    QHash<QString, QString> versionOfMaster;
    for (const QVariant& v : versions) {
        const QVariantMap row = v.toMap();
        // Both sides are folded the same way; folding only one would lose the pairs that differ in
        // case.
        const QString key = row.value(QStringLiteral("masterUuid")).toString().toCaseFolded();
        // Without this test a later row would replace the first version of the master.
        if (!versionOfMaster.contains(key))
            versionOfMaster.insert(key, row.value(QStringLiteral("uuid")).toString());
    }
    QVariantList records;
    for (const QVariant& m : masters) {
        const QVariantMap row = m.toMap();
        const auto it = versionOfMaster.constFind(row.value(QStringLiteral("uuid")).toString().toCaseFolded());
        if (it == versionOfMaster.constEnd())
            continue;
        records.append(QVariantMap{{QStringLiteral("projectUuid"), row.value(QStringLiteral("projectUuid"))},
                                   {QStringLiteral("imagePath"), row.value(QStringLiteral("imagePath"))},
                                   {QStringLiteral("fileVolumeUuid"), row.value(QStringLiteral("fileVolumeUuid"))},
                                   {QStringLiteral("uuid"), it.value()}});
    }
    return records;
}

// Runs in a fixed order: the page check, the masters, then their versions. It stops with an empty
// list as soon as one step gives nothing usable.
QVariantList QBApertureSupport::arrayDataFromSQLDatabase() const
{
    const QString folder = apertureDatabasePath();
    if (folder.isEmpty())
        return {};
    const QString db = folder + QStringLiteral("/Library.apdb");
    if (!QFileInfo(db).isFile())
        return {};
    const QBSQLite& sql = QBSQLite::sharedControl();

    // A damaged or cut-off database reads as fewer rows without an error
    // from the statement itself: its pages are checked first.
    QString why;
    const QVariantList check = sql.dataFromSQLDatabase(db, QStringLiteral("pragma quick_check"),
                                                       QStringLiteral("quick_check"), {}, &why);
    // SQLite answers a sound database with the single row "ok". More rows, another text or no row
    // at all stop the reading here.
    if (check.size() != 1 || check.first().toMap().value(QStringLiteral("quick_check")).toString() != QLatin1String("ok")) {
        // The text of the first reported row is logged when the call itself gave no error message,
        // else that message.
        qWarning().noquote() << "Aperture library: the database" << db << "is damaged and is not read:"
                             << (why.isEmpty() && !check.isEmpty()
                                     ? check.first().toMap().value(QStringLiteral("quick_check")).toString()
                                     : why);
        return {};
    }

    // One text serves as the select list and as the field names handed to dataFromSQLDatabase, so
    // the two stay in step. mastersWithVersions looks the values up under these names.
    const QString masterFields = QStringLiteral("%1, %2, %3, %4")
                                     .arg(QStringLiteral("uuid"), QStringLiteral("projectUuid"),
                                          QStringLiteral("imagePath"), QStringLiteral("fileVolumeUuid"));
    const QVariantList masters = sql.dataFromSQLDatabase(
        db, QStringLiteral("select %1 from %2").arg(masterFields, QStringLiteral("RKMaster")), masterFields);
    if (masters.isEmpty())
        return {};

    // The version number is a bound value, not part of the statement text.
    const QString versionFields = QStringLiteral("%1, %2").arg(QStringLiteral("uuid"), QStringLiteral("masterUuid"));
    // Only rows with version number 1 are fetched, so later versions of a picture never reach the
    // matching.
    const QVariantList versions = sql.dataFromSQLDatabase(
        db,
        QStringLiteral("select %1 from %2 where %3 = ?").arg(versionFields, QStringLiteral("RKVersion"),
                                                             QStringLiteral("versionNumber")),
        versionFields, QVariantList{qint64(1)});
    if (versions.isEmpty())
        return {};
    return mastersWithVersions(masters, versions);
}

// Goes from the surest match to the weakest: the disk identifier still fits after a volume was
// renamed or mounted elsewhere, the recorded name only while it is unchanged.
QString QBApertureSupport::volumeNameWithVolumeUUID(const QString& volumeUuid) const
{
    // The identifier names a file of the library's volume records: it must be
    // a plain file name.
    if (!isPlainComponent(volumeUuid))
        return QString(QLatin1String(""));
    const QString database = apertureDatabasePath();
    if (database.isEmpty())
        return QString(QLatin1String(""));
    const QString record = database + QStringLiteral("/Volumes/") + volumeUuid + QStringLiteral(".apvolume");
    if (!QFileInfo(record).isFile())
        return QString(QLatin1String(""));
    bool ok = false;
    QString error;
    const QVariantMap dict = plist::readDictionary(record, &ok, &error);
    if (!ok) {
        qWarning().noquote() << "Aperture volume record:" << error;
        return QString(QLatin1String(""));
    }
    const QBVolumeUtilities& volumes = QBVolumeUtilities::sharedControl();
    const QString diskUuid = dict.value(QStringLiteral("diskUuid")).toString().trimmed();
    const QString mounted = volumes.mountPathForVolumeUuid(diskUuid);
    if (!mounted.isEmpty())
        return mounted;
    const QString name = dict.value(QStringLiteral("volumeName")).toString();
    // The name comes from the record and is put into a path below, so it must be a single
    // component: ".." would give "/Volumes/..", which is no volume.
    if (!isPlainComponent(name))
        return QString(QLatin1String(""));
    const QString byName = volumes.mountPathForVolumeName(name);
    if (!byName.isEmpty())
        return byName;
    // This path is not checked for existence, so a volume that is not mounted still gets the place
    // where it would be expected.
    return QStringLiteral("/Volumes/%1").arg(name);
}

} // namespace ferrow
