// The iTunes and iPod gathering of a search, the missing-files question
// shared by the library gatherings, and the count of an only-dead search.
#include "engine/QBZTSearchController.h"
#include "foundation/MainThreadGate.h"

#include "engine/QBKWRFilesUtilities.h"
#include "engine/QBZTSearchProgressDelegate.h"
#include "engine/QBZTSongTagController.h"
#include "foundation/QBDateUtilities.h"
#include "foundation/QBInterfaceUtilities.h"
#include "foundation/QBZTErrorDelegate.h"
#include "platform/CatalogInfo.h"
#include "platform/StringTable.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMutexLocker>
#include <QThread>
#include <QtDebug>

#include <set>
#include <sys/stat.h>
#include <utility>

namespace ferrow {

using namespace itunes;

namespace {

// The iPhoto gathering writes these keys as literals when it asks the same question, so a key
// changed here must be changed there too.
const QString kQuestionString = QStringLiteral("string");
const QString kQuestionMessage = QStringLiteral("message");
const QString kQuestionIsAskWithView = QStringLiteral("isAskWithView");
const QString kQuestionApp = QStringLiteral("app");
const QString kMissingFilesPreference = QStringLiteral("Ask Report Missing files automatically");

} // namespace

// ---- Gathering ---------------------------------------------------------------

void QBZTSearchController::processiTunesLocation(const QString& path, bool whichDB, qint16 ferrowLabel,
                                                 const QVariantList& containers)
{
    const QBZTSearchCriteria* cr = criteria();
    if (!cr)
        return;

    // 1. The tracks, of the chosen playlists when some were given.
    QVariantList tracks;
    QString readError;
    if (whichDB) {
        std::unique_ptr<IdsTree> tree;
        if (!containers.isEmpty())
            tree = idListTreeWithArray(containers, &ferrowLabel);
        tracks = QBKWRFilesUtilities::sharedControl().iTunesDataArrayWithPath(path, tree.get(), &readError);
    } else {
        tracks = QBKWRFilesUtilities::sharedControl().getiPodDataWithPath(path);
    }
    if (!readError.isEmpty())
        reportLibraryReadError(whichDB ? QStringLiteral("iTunes") : QStringLiteral("iPod"), readError);

    const bool excluded = cr->excludeiTunesItems() || cr->excludeiPodItems();
    // An only-dead search queues no existing file; it goes through the tracks for the counts and
    // the missing files.
    const bool onlyDead = cr->isOnlyDead();
    // Two tracks of one file make one candidate: a file is never its own
    // duplicate.
    std::set<std::pair<std::uint64_t, std::uint64_t>> gathered;

    // 2.
    for (const QVariant& value : std::as_const(tracks)) {
        const QVariantMap track = value.toMap();
        // Tracks that are not files, or have no location text, are passed over before anything is
        // counted, in an only-dead search as well.
        const QVariant location = track.value(kLocation);
        // 2.1
        if (track.value(kTrackType).toString() != kTrackTypeFile || location.typeId() != QMetaType::QString
            || location.toString().isEmpty())
            continue;
        // 2.2 The library holds a file URL, an iPod a POSIX path.
        QString filePath;
        if (whichDB) {
            filePath = QBKWRFilesUtilities::pathFromFileURLString(location.toString());
        } else if (location.toString().startsWith(QLatin1Char('/'))) {
            // cleanPath turns /a//b/../c into /a/c. An iPod location that does not start with a
            // slash leaves filePath empty.
            filePath = QDir::cleanPath(location.toString());
        }
        // 2.3
        if (wasStopped())
            return;

        const FileRef ref = QBKWRFilesUtilities::existingFileRef(filePath);
        if (!ref.isNull()) {
            // 2.4 The file exists.
            if (!onlyDead) {
                SearchItemInfo info;
                info.ref = ref;
                const qint16 fLabel = qint16(track.value(kFLabel).toInt());
                // -2 asks for the label of the whole location. A track without the key reads as 0
                // and so gets label 0, not the default.
                const qint16 label = fLabel == -2 ? ferrowLabel : fLabel;
                const QString name = QFileInfo(ref.path).fileName();
                if (excluded) {
                    // The files of an excluded library are left out of the walk.
                    CatalogInfo cat;
                    // performTestOneForItem looks in appRefsTree to drop files the walk meets, so
                    // an excluded library has to be gathered before its files are met. The catalog
                    // read serves as a check here; its facts are not used.
                    if (getCatalogInfo(ref.path, kCatInfoNodeFlags, cat) == kNoErr) {
                        auto node = std::make_unique<FSRefTree>();
                        node->ref = ref;
                        node->object = name;
                        addNodeAppRefToTree(std::move(node), appRefsTree);
                    }
                } else if (gathered.insert({ref.device, ref.inode}).second && setLibraryItemVariables(info, label)) {
                    // Name and song have to follow setLibraryItemVariables, since setCurrVariables
                    // clears both. The insert into gathered comes first in the condition, so a
                    // second track of the same file is dropped before its facts are read.
                    info.setOriginalName(name);
                    setiTunesSongInfo(track, whichDB, info);
                    processFileItem(std::move(info));
                }
            }
        } else if (!excluded) {
            // 2.5 The file is missing.
            if (!cr->isDeads() && !alreadyAskedForDead.exchange(true)) {
                // Whichever gathering turns the flag first does the asking. The call returns after
                // the answer, so a yes already shows in isDeads() below and this very track is
                // listed.
                askToContinueWithDictionary({{kQuestionString, QStringLiteral("Missing_Files_Detected")},
                                             {kQuestionMessage, QStringLiteral("Missing_Files_Detected_Mess")},
                                             {kQuestionIsAskWithView, true},
                                             {kQuestionApp, QStringLiteral("iTunes")}});
            }
            // Taken after the question, so that nothing waits for progressLock while the user
            // decides, and released at the end of the branch, before updatecountsForOnlyDeads
            // takes it.
            QMutexLocker lock(&progressLock);
            if (cr->isDeads()) {
                QVariantMap dead = track;
                dead.insert(kIsiTunes, whichDB);
                deadItems.append(dead);
            }
            if (onlyDead)
                ++itemsFoundCount;
        }
        // 2.6
        if (onlyDead)
            updatecountsForOnlyDeads();
    }
}

// Turns a track record into the song facts of an item. Text fields the record lacks keep what
// initializeSongInfo gave them.
void QBZTSearchController::setiTunesSongInfo(const QVariantMap& track, bool whichDB, SearchItemInfo& info)
{
    auto song = std::make_unique<SongInfo>();
    QBZTSongTagController::initializeSongInfo(*song);
    auto text = [&](const QString& key, QString& out) {
        const QVariant v = track.value(key);
        if (v.isValid())
            out = v.toString();
    };
    text(kName, song->title);
    text(kArtist, song->artist);
    text(kAlbum, song->album);
    text(kGenre, song->genre);
    // A year held as text is kept as it stands; a number passes through 16 bits, so 1999 becomes
    // the text 1999.
    const QVariant year = track.value(kYear);
    if (year.typeId() == QMetaType::QString)
        song->year = year.toString();
    else if (year.isValid() && year.canConvert<qint64>())
        song->year = QString::number(qint16(year.toLongLong()));
    const QVariant trackID = track.value(kTrackID);
    if (trackID.isValid()) {
        song->trackID = trackID.toString();
        song->isiTunesTrackID = whichDB ? 1 : 0;
    }
    song->isSyncSong = 1;
    // The item owns the song from here and the local pointer is null, which is why the duration
    // step below goes through info.songInfo().
    info.setSongInfo(std::move(song));

    // An AAC file has its duration and bit rate read now; the others get
    // theirs in the duration pass.
    const QBZTSearchCriteria* cr = criteria();
    if (cr && cr->isDuration() && isAACFile(&info))
        QBZTSongTagController::sharedControl().songDurationWithFSRef(info.ref, *info.songInfo(), info.extension());
}

// ---- The missing-files question ------------------------------------------------

void QBZTSearchController::askToContinueWithDictionary(const QVariantMap& question)
{
    QCoreApplication* app = QCoreApplication::instance();
    // A call from a worker thread runs this method again on the main thread, where this test fails
    // and the asking begins. The return below keeps the worker from asking a second time.
    if (app && QThread::currentThread() != app->thread()) {
        // Put on the main thread; this thread waits for the answer.
        MainThreadGate::waitOnMain([this, question] { askToContinueWithDictionary(question); });
        return;
    }
    QBZTErrorDelegate& alerts = QBZTErrorDelegate::sharedControl();
    const QString string = question.value(kQuestionString).toString();
    if (question.value(kQuestionIsAskWithView).toBool()) {
        const QString messageKey = question.value(kQuestionMessage).toString();
        const QString format = StringTable::contains(messageKey, QStringLiteral("Errors"))
                                   ? StringTable::localized(messageKey, QStringLiteral("Errors"))
                                   : QString(QLatin1String(""));
        const QString message = QBZTErrorDelegate::replaceContentOfString(
            QBInterfaceUtilities::sharedControl().replaceFerrowName(format),
            {question.value(kQuestionApp).toString()});
        const int answer = alerts.askToTheUserWithView(string, message, {}, StringTable::localized(QStringLiteral("yes")),
                                                       StringTable::localized(QStringLiteral("no")), QString(),
                                                       kMissingFilesPreference);
        // The default answer alone changes the criteria; after any other, isDeads() stays as it
        // was.
        if (answer == kAlertDefaultReturn && criteria())
            criteria()->setIsDead(true);
    } else {
        const QString message = question.value(kQuestionMessage).toString();
        const int answer = alerts.askToTheUser(string, message, {}, QStringLiteral("Yes"), QStringLiteral("No"), QString());
        // This form works the other way round: a refusal acts, by telling the delegate to stop,
        // and a yes changes nothing.
        if (answer == kAlertAlternateReturn && delegate())
            delegate()->stopAction();
    }
}

// Counts one record as to be checked and as checked in the same call, because an only-dead search
// queues no item for a later pass. Three file tracks with one missing give 3 to check, 3 checked
// and 1 found.
void QBZTSearchController::updatecountsForOnlyDeads()
{
    QBZTSearchProgressDelegate* d = delegate();
    {
        // The delegate is told while the lock is held, so that the counts sent by two iPhoto
        // workers arrive in rising order.
        QMutexLocker lock(&progressLock);
        ++itemsToCheck;
        if (d)
            d->setItemsToCheckCount(itemsToCheck);
    }
    quint32 found = 0;
    {
        QMutexLocker lock(&progressLock);
        ++checkedFilesCount;
        if (d)
            d->setCheckedCount(checkedFilesCount);
        // The caller has already raised this count for a missing file; it is copied under the lock
        // and reported after it.
        found = itemsFoundCount;
    }
    if (d)
        d->setFoundCount(found);
}

// Reports and returns: the callers go on with whatever records the read gave, so an unreadable
// library does not end the search.
void QBZTSearchController::reportLibraryReadError(const QString& app, const QString& error)
{
    qWarning().noquote() << "Library of" << app << "not read:" << error;
    QBZTErrorDelegate::showErrorOnMainThread({{QStringLiteral("error"), QStringLiteral("Library_Not_Readable")},
                                              {QStringLiteral("message"), QStringLiteral("Library_Not_Readable_Mess")},
                                              {QStringLiteral("additionName"), QStringList{app, error}}},
                                             false);
}

// ---- Library files ------------------------------------------------------------------

bool QBZTSearchController::setLibraryItemVariables(SearchItemInfo& info, qint16 ferrowLabel)
{
    SearchCatalogEntry entry;
    if (SearchFolderListing::describe(info.ref.path(), entry) != kNoErr || entry.isFolder())
        return false;
    // A library record may name anything; only a plain file is a song or a
    // picture (a pipe or a device would hang or mislead the comparisons).
    if (!S_ISREG(entry.st.stx_mode))
        return false;
    // For a plain file setCurrVariables answers true, so refusals come from the tests above. It
    // fills the item anew but keeps the ref the caller has set.
    return setCurrVariables(&info, entry, ferrowLabel);
}

} // namespace ferrow
