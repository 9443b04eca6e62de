/*
 * Finds an iTunes library on disk, reads its tracks and playlists from the property list, and runs
 * a Perl script on an iPod path to collect raw records. The library path comes from one lookup
 * that tries the recent-database preferences, then the usual folder, then a chooser callback on
 * the main thread, which must have been installed beforehand. Both library readers use that
 * lookup, the track reader only when it is given a null path. The shared state is the chooser and
 * the extracted script file, each behind its own mutex.
 */
#include "engine/QBKWRFilesUtilities.h"
#include "foundation/MainThreadGate.h"

#include "platform/Plist.h"
#include "platform/StandardPaths.h"
#include "platform/StringTable.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QThread>
#include <QUrl>
#include <QtDebug>

#include <limits>
#include <memory>

namespace ferrow {

using namespace itunes;

namespace {

QMutex& chooserMutex()
{
    static QMutex m;
    return m;
}

// Hold chooserMutex() while using the returned reference; the callback can be replaced from
// another thread.
QBKWRFilesUtilities::LibraryChooser& chooser()
{
    static QBKWRFilesUtilities::LibraryChooser c;
    return c;
}

// How long the iPod script may run before it is given up.
constexpr int kIPodScriptTimeoutMs = 120000;

} // namespace

QBKWRFilesUtilities& QBKWRFilesUtilities::sharedControl()
{
    static QBKWRFilesUtilities shared;
    return shared;
}

// ---- Paths ------------------------------------------------------------------

QString QBKWRFilesUtilities::iAppsPreferencesPath()
{
    return paths::home() + QStringLiteral("/Library/Preferences/com.apple.iApps.plist");
}

// Takes the first entry of the list stored under key. A missing preferences file is normal and
// stays silent, while an unreadable one is logged. The path is not checked for existence here.
QString QBKWRFilesUtilities::recentDatabasePath(const QString& key)
{
    const QString prefs = iAppsPreferencesPath();
    if (!QFileInfo::exists(prefs))
        return {};
    QString error;
    bool ok = true;
    const QVariantMap dict = plist::readDictionary(prefs, &ok, &error);
    if (!ok) {
        qWarning().noquote() << "iApps preferences not readable:" << error;
        return {};
    }
    const QVariantList recent = dict.value(key).toList();
    if (recent.isEmpty())
        return {};
    return pathFromFileURLString(recent.first().toString());
}

QString QBKWRFilesUtilities::pathFromFileURLString(const QString& url)
{
    const QString text = url.trimmed();
    if (!text.startsWith(QLatin1String("file:"), Qt::CaseInsensitive))
        return {};
    QString rest = text.mid(5);
    if (rest.startsWith(QLatin1String("//"))) {
        rest = rest.mid(2);
        const qsizetype slash = rest.indexOf(QLatin1Char('/'));
        const QString host = slash < 0 ? rest : rest.left(slash);
        // A file on another machine is not a file of this disk.
        if (!host.isEmpty() && host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) != 0)
            return {};
        rest = slash < 0 ? QString() : rest.mid(slash);
    }
    if (!rest.startsWith(QLatin1Char('/')))
        return {};
    // Percent escapes are bytes of UTF-8; characters written as they are
    // stay as they are.
    QString path = QUrl::fromPercentEncoding(rest.toUtf8());
    // An escaped %00 decodes to a zero character, which would cut the path short once it is handed
    // to a system call.
    if (path.contains(QChar(0)))
        return {};
    // Cleaning comes after decoding, so that dot segments written as escapes are resolved too.
    path = QDir::cleanPath(path);
    return path;
}

// Tries the path as spelled first, then its composed and decomposed Unicode forms, because an
// accented name in a library may be encoded differently from the same name on a disk that compares
// names byte by byte.
FileRef QBKWRFilesUtilities::existingFileRef(const QString& path)
{
    if (path.isEmpty() || !path.startsWith(QLatin1Char('/')))
        return {};
    FileRef ref = FileRef::fromPath(path);
    if (!ref.isNull())
        return ref;
    for (QString::NormalizationForm form : {QString::NormalizationForm_C, QString::NormalizationForm_D}) {
        const QString other = path.normalized(form);
        if (other == path)
            continue;
        ref = FileRef::fromPath(other);
        if (!ref.isNull())
            return ref;
    }
    return {};
}

// Numbers are converted directly, with fractions cut off. Strings are read as optional blanks, one
// optional sign and digits up to the first other character, so " -12abc" gives -12 and "abc" gives
// 0. An invalid variant or an unlisted type gives 0.
qint64 QBKWRFilesUtilities::integerValue(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return value.toLongLong();
    case QMetaType::Double:
    case QMetaType::Float:
        return qint64(value.toDouble());
    case QMetaType::Bool:
        return value.toBool() ? 1 : 0;
    case QMetaType::QString:
        break;
    default:
        return 0;
    }
    const QString s = value.toString();
    qsizetype i = 0;
    while (i < s.size() && (s[i] == QLatin1Char(' ') || s[i] == QLatin1Char('\t') || s[i] == QLatin1Char('\n')))
        ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == QLatin1Char('-') || s[i] == QLatin1Char('+'))) {
        negative = s[i] == QLatin1Char('-');
        ++i;
    }
    qint64 n = 0;
    for (; i < s.size() && s[i] >= QLatin1Char('0') && s[i] <= QLatin1Char('9'); ++i) {
        if (n > (std::numeric_limits<qint64>::max() - 9) / 10)
            break;   // saturate rather than wrap
        n = n * 10 + (s[i].unicode() - '0');
    }
    return negative ? -n : n;
}

// The user is asked only after the preferences and the standard folder have both yielded nothing.
QString QBKWRFilesUtilities::sourceMusicLocationPath() const
{
    QString path = recentDatabasePath(kRecentDatabases);
    if (path.isEmpty()) {
        const QString standard = QDir::cleanPath(paths::home() + QStringLiteral("/Music/iTunes/") + kLibraryFileName);
        if (QFileInfo::exists(standard))
            path = standard;
    }
    if (path.isEmpty()) {
        QString chosen;
        if (askForLibrary(&chosen))
            path = chosen;
    }
    // The result is never null. A null path tells iTunesDataArrayWithPath to search for the
    // library, so passing this result there cannot start a second search.
    return path.isNull() ? QString(QLatin1String("")) : path;
}

// Installing an empty function turns asking off, since askForLibrary then returns false.
void QBKWRFilesUtilities::setLibraryChooser(LibraryChooser c)
{
    QMutexLocker lock(&chooserMutex());
    chooser() = std::move(c);
}

bool QBKWRFilesUtilities::askForLibrary(QString* path) const
{
    LibraryChooser c;
    {
        // Only the copy is made under the lock. Holding it during the wait below could deadlock if
        // the main thread were in setLibraryChooser at that moment.
        QMutexLocker lock(&chooserMutex());
        c = chooser();
    }
    if (!c || !path)
        return false;
    const QString message = StringTable::localized(QStringLiteral("ask_Library"));
    QString chosen;
    MainThreadGate::waitOnMain([&] { chosen = c(message); });
    // An empty answer counts as a cancel, and a file with any other name is refused; *path is then
    // left untouched.
    if (chosen.isEmpty() || QFileInfo(chosen).fileName() != kLibraryFileName)
        return false;
    *path = QFileInfo(chosen).absoluteFilePath();
    return true;
}

// ---- Tracks -----------------------------------------------------------------

QVariantList QBKWRFilesUtilities::iTunesDataArrayWithPath(const QString& givenPath, const IdsTree* onlyContainedIn,
                                                          QString* error) const
{
    // Null and empty differ here: null looks the library up, empty returns no tracks and sets no
    // error.
    const QString path = givenPath.isNull() ? sourceMusicLocationPath() : givenPath;
    QVariantList tracks;
    if (path.isEmpty())
        return tracks;

    QString readError;
    const QVariant top = plist::readFile(path, &readError);
    if (!top.isValid()) {
        if (error)
            *error = readError;
        return tracks;
    }
    if (top.typeId() != QMetaType::QVariantMap) {
        if (error)
            *error = QStringLiteral("%1: not an iTunes library (no dictionary at the top)").arg(path);
        return tracks;
    }
    const QVariant tracksValue = top.toMap().value(kTracks);
    // A library without a "Tracks" entry passes as one with no tracks; only an entry of the wrong
    // type is an error.
    if (tracksValue.isValid() && tracksValue.typeId() != QMetaType::QVariantMap) {
        if (error)
            *error = QStringLiteral("%1: not an iTunes library (\"Tracks\" is not a dictionary)").arg(path);
        return tracks;
    }
    const QVariantMap all = tracksValue.toMap();
    // The map iterates in text order of its keys, so track "1000" comes before "999".
    for (auto it = all.cbegin(); it != all.cend(); ++it) {
        if (it.value().typeId() != QMetaType::QVariantMap)
            continue;
        const QVariantMap track = it.value().toMap();
        // Without a filter tree, complete records keep the label -2; otherwise itemId supplies it.
        qint16 label = -2;
        if (onlyContainedIn) {
            const qint64 id = integerValue(track.value(kTrackID));
            // Checked before the cast to 32 bits, which would otherwise turn 4294967301 into 5 and
            // match another track.
            if (id < std::numeric_limits<qint32>::min() || id > std::numeric_limits<qint32>::max())
                continue;
            if (!itemId(qint32(id), onlyContainedIn, &label))
                continue;
        }
        // The record is built in this order and ends at the first of the
        // three identifying values that the track lacks.
        QVariantMap record;
        bool complete = true;
        for (const QString& key : {kTrackID, kLocation, kTrackType}) {
            const QVariant v = track.value(key);
            if (!v.isValid()) {
                complete = false;
                break;
            }
            record.insert(key, v);
        }
        if (complete) {
            record.insert(kFLabel, QVariant::fromValue<qint16>(label));
            for (const QString& key : {kName, kAlbum, kArtist, kGenre, kYear}) {
                const QVariant v = track.value(key);
                // Absent values get a placeholder string, so a complete record has all five
                // descriptive keys.
                record.insert(key, v.isValid() ? v : QVariant(QString(QLatin1String(""))));
            }
        }
        // Incomplete records are appended too: a track without a location yields one holding just
        // its track ID, so callers must test for the keys they need.
        tracks.append(record);
    }
    return tracks;
}

QVariant QBKWRFilesUtilities::iTunesPlaylists() const
{
    const QString path = sourceMusicLocationPath();
    if (path.isEmpty())
        return {};
    QString error;
    const QVariant top = plist::readFile(path, &error);
    if (top.typeId() != QMetaType::QVariantMap) {
        // The error text is empty when the file parsed but its top is no dictionary; the path is
        // logged instead.
        qWarning().noquote() << "iTunes library not readable:" << (error.isEmpty() ? path : error);
        return {};
    }
    const QVariant playlists = top.toMap().value(kPlaylists);
    if (playlists.typeId() != QMetaType::QVariantList)
        return {};
    return playlists;
}

// ---- iPod -------------------------------------------------------------------

QString QBKWRFilesUtilities::perlPath()
{
    const QString system = QStringLiteral("/usr/bin/perl");
    QFileInfo fi(system);
    if (fi.isFile() && fi.isExecutable())
        return system;
    return QStandardPaths::findExecutable(QStringLiteral("perl"));
}

// Extracts the script from the program's resources once and reuses the file, writing it again if
// it has disappeared from the temporary folder. The lock covers the writing, so concurrent callers
// share one copy.
QString QBKWRFilesUtilities::iPodScriptPath()
{
    static QMutex mutex;
    static std::unique_ptr<QTemporaryFile> written;
    QMutexLocker lock(&mutex);
    if (written && QFileInfo::exists(written->fileName()))
        return written->fileName();
    QFile resource(QStringLiteral(":/") + kIPodScriptName);
    if (!resource.open(QIODevice::ReadOnly))
        return {};
    const QByteArray script = resource.readAll();
    auto file = std::make_unique<QTemporaryFile>(QDir::tempPath() + QStringLiteral("/ferrow-XXXXXX-") + kIPodScriptName);
    if (!file->open() || file->write(script) != script.size() || !file->flush())
        return {};
    file->close();
    // The static owner keeps the file on disk; QTemporaryFile deletes it when destroyed.
    written = std::move(file);
    return written->fileName();
}

QStringList QBKWRFilesUtilities::iPodRawRecords(const QString& output)
{
    QStringList pieces = output.split(kIPodRecordSeparator);
    if (pieces.size() <= 1)
        return {};
    // The separator ends a record, so the last piece is either empty or a record that was cut off.
    // With ";" as separator, "a;b;" splits into "a", "b" and "", leaving two records.
    pieces.removeLast();
    return pieces;
}

QVariantList QBKWRFilesUtilities::songsArrayFromRawArray(const QStringList& raw)
{
    Q_UNUSED(raw);
    return {};
}

// Blocks the calling thread until the script ends or its time limit expires.
QVariantList QBKWRFilesUtilities::getiPodDataWithPath(const QString& path) const
{
    const QString perl = perlPath();
    const QString script = iPodScriptPath();
    if (perl.isEmpty() || script.isEmpty() || path.isEmpty())
        return {};
    QProcess task;
    task.setProgram(perl);
    // One argument each: the script, the iPod, "0". No shell is involved.
    task.setArguments({script, path, QStringLiteral("0")});
    task.setProcessChannelMode(QProcess::SeparateChannels);
    task.start(QIODevice::ReadOnly);
    if (!task.waitForStarted())
        return {};
    task.closeWriteChannel();
    QString output;
    QDeadlineTimer deadline(kIPodScriptTimeoutMs);
    while (task.state() != QProcess::NotRunning) {
        if (deadline.hasExpired()) {
            qWarning().noquote() << "iPod script did not end; stopped:" << path;
            task.kill();
            task.waitForFinished();
            return {};
        }
        // The short wait lets the deadline be checked about five times a second even when the
        // script prints nothing.
        task.waitForReadyRead(200);
        // Latin-1 maps each byte to one character, so a chunk may end anywhere without damaging
        // the text.
        output += QString::fromLatin1(task.readAllStandardOutput());
        // Discarded as it arrives, so error output does not pile up in memory.
        task.readAllStandardError();
    }
    // Picks up output that arrived between the last read and the exit.
    output += QString::fromLatin1(task.readAllStandardOutput());
    // After a crash or a non-zero exit code, everything collected is dropped, even whole records.
    if (task.exitStatus() != QProcess::NormalExit || task.exitCode() != 0)
        return {};
    return songsArrayFromRawArray(iPodRawRecords(output));
}

} // namespace ferrow
