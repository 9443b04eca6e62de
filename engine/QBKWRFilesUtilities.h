#pragma once
// The iTunes and iPod library reader.
//
// Finds the iTunes library's XML file, reads its tracks and playlists, and
// runs the iPod database script. The data files are those a Mac keeps, read
// from the same places under the user's home:
//   ~/Library/Preferences/com.apple.iApps.plist   "iTunesRecentDatabases"
//   ~/Music/iTunes/iTunes Music Library.xml        the default library
// An absent file means the library is not installed. Nothing here ever
// writes a file of the other application.
//
// The readers keep no state and may run on any thread; only askForLibrary()
// (an open panel) belongs on the main thread.
#include "engine/SearchRecords.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <functional>

namespace ferrow {

// Keys of a library track and of the track records handed out.
namespace itunes {
inline const QString kTracks = QStringLiteral("Tracks");
inline const QString kPlaylists = QStringLiteral("Playlists");
inline const QString kTrackID = QStringLiteral("Track ID");
inline const QString kLocation = QStringLiteral("Location");
inline const QString kTrackType = QStringLiteral("Track Type");
inline const QString kFLabel = QStringLiteral("fLabel");
inline const QString kName = QStringLiteral("Name");
inline const QString kAlbum = QStringLiteral("Album");
inline const QString kArtist = QStringLiteral("Artist");
inline const QString kGenre = QStringLiteral("Genre");
inline const QString kYear = QStringLiteral("Year");
inline const QString kTrackTypeFile = QStringLiteral("File");
inline const QString kIsiTunes = QStringLiteral("isiTunes");
inline const QString kRecentDatabases = QStringLiteral("iTunesRecentDatabases");
inline const QString kLibraryFileName = QStringLiteral("iTunes Music Library.xml");
inline const QString kIPodScriptName = QStringLiteral("iPodDBRead.pl");
inline const QString kIPodRecordSeparator = QStringLiteral("#_#");
} // namespace itunes

class QBKWRFilesUtilities {
public:
    // The shared instance (there is only ever one).
    static QBKWRFilesUtilities& sharedControl();

    // The library file's path: the first of the iApps preferences' recent
    // iTunes databases, else the default library file when it exists, else
    // the user's choice (askForLibrary); empty when there is none.
    QString sourceMusicLocationPath() const;

    // One track record per track of the library at path (null path: the
    // library that sourceMusicLocationPath() finds; empty path: none). With
    // a container tree only the tracks it holds are taken, each with its
    // container's label as "fLabel"; without one every track with -2. A
    // missing, unreadable or malformed file gives an empty array and, when
    // error is given, a message naming the file (an empty path is not an
    // error: the library is not installed).
    QVariantList iTunesDataArrayWithPath(const QString& path, const IdsTree* onlyContainedIn,
                                         QString* error = nullptr) const;

    // Runs the iPod database script with perl on the iPod at path. The
    // script's records are not turned into tracks: the answer is always an
    // empty array, also when perl or the script is missing.
    QVariantList getiPodDataWithPath(const QString& path) const;
    // The pieces of the script's output between "#_#" separators, the last
    // piece (after the final separator) dropped; empty without a separator.
    static QStringList iPodRawRecords(const QString& output);
    // Track records from the script's raw records: none.
    static QVariantList songsArrayFromRawArray(const QStringList& raw);

    // The library's "Playlists" array; an invalid QVariant (nil) when there
    // is no library or no such array.
    QVariant iTunesPlaylists() const;
    // The iPod's playlists: nil.
    QVariant iPodPlaylists() const { return {}; }

    // Asks the user for the library file; true, with *path set to the file,
    // when the user chose a file named exactly "iTunes Music Library.xml".
    bool askForLibrary(QString* path) const;

    // The open panel, given by the program (app/ui/QBKWRLibraryPanel). It answers the chosen
    // file's path, or an empty text when the user cancels. Without one the
    // user is never asked.
    using LibraryChooser = std::function<QString(const QString& message)>;
    static void setLibraryChooser(LibraryChooser chooser);

    // ---- Shared by the library readers -----------------------------------
    // ~/Library/Preferences/com.apple.iApps.plist
    static QString iAppsPreferencesPath();
    // The path of the first entry (a file URL text) of the iApps preferences'
    // array key; empty when there is none.
    static QString recentDatabasePath(const QString& key);
    // The POSIX path of a file URL text: "file://localhost/a%20b",
    // "file:///a%20b" and "file:/a%20b" all give "/a b"; percent escapes are
    // UTF-8. Any other scheme, a remote host or a relative path give an
    // empty text.
    static QString pathFromFileURLString(const QString& url);
    // The path under which a library's file is found on this disk: the path
    // itself, else its composed or decomposed Unicode form (Mac disks keep
    // names decomposed, copies often composed). Null when none exists.
    static FileRef existingFileRef(const QString& path);
    // The integer value of a text as a number parser reads it: leading
    // blanks, an optional sign, then the digits up to the first other
    // character; 0 when there are none.
    static qint64 integerValue(const QVariant& value);

    // The perl that runs the iPod script ("/usr/bin/perl", else perl on
    // PATH); empty when there is none.
    static QString perlPath();
    // The script, written out of the program's resources into a private
    // temporary file for perl to read; empty when the program carries none.
    static QString iPodScriptPath();

private:
    QBKWRFilesUtilities() = default;
};

} // namespace ferrow
