// The song criteria of a search, and its duration stage: songs that passed
// every other criterion are set aside, their durations read in one batch,
// then filtered and compared again with the duration tests.
#include "engine/QBZTSearchController.h"
#include "foundation/MainThreadGate.h"
#include "engine/QBZTSearchProgressDelegate.h"
#include "engine/QBZTSongTagController.h"

#include <QCoreApplication>
#include <QDebug>
#include <QMetaObject>
#include <QMutexLocker>
#include <QThread>

namespace ferrow {

namespace {

constexpr quint32 fourCC(const char (&s)[5])
{
    return (quint32(quint8(s[0])) << 24) | (quint32(quint8(s[1])) << 16) | (quint32(quint8(s[2])) << 8)
        | quint32(quint8(s[3]));
}

struct TextOperators {
    bool contains, start, end, is, isNot, doesntContain;
};

// One tag text against the criterion's value, ignoring case. A missing tag
// tested by is or is not becomes an empty text; any other test of a missing
// tag fails.
bool passesTagText(QString& tag, const QString& value, bool criterionOn, const TextOperators& op)
{
    if (!criterionOn)
        return true;
    if (tag.isNull()) {
        if (!(op.is || op.isNot))
            return false;
        tag = QString(QLatin1String(""));
    }
    if (op.contains)
        return tag.contains(value, Qt::CaseInsensitive);
    if (op.start)
        return value.size() <= tag.size() && tag.startsWith(value, Qt::CaseInsensitive);
    if (op.end)
        return value.size() <= tag.size() && tag.endsWith(value, Qt::CaseInsensitive);
    if (op.is)
        return tag.compare(value, Qt::CaseInsensitive) == 0;
    if (op.isNot)
        return tag.compare(value, Qt::CaseInsensitive) != 0;
    if (op.doesntContain)
        return !tag.contains(value, Qt::CaseInsensitive);
    return true;
}

} // namespace

bool QBZTSearchController::isMP3File(SearchItemInfo* item)
{
    if (!item)
        return false;
    nameForSearch(item->originalName(), item);
    const quint32 type = item->fileInfo().fileType;
    if (type == fourCC("MP3!") || type == fourCC("MPG3") || type == fourCC("Mp3 ") || type == fourCC("mp3!")
        || type == fourCC("mpg3"))
        return true;
    const QString& ext = item->extension();
    return !ext.isNull() && (ext == QLatin1String("mp3") || ext == QLatin1String("MP3"));
}

bool QBZTSearchController::isAACFile(SearchItemInfo* item)
{
    if (!item)
        return false;
    nameForSearch(item->originalName(), item);
    const quint32 type = item->fileInfo().fileType;
    if (type == fourCC("M4A ") || type == fourCC("M4B ") || type == fourCC("M4P "))
        return true;
    static const QStringList aacExtensions = {QStringLiteral("m4a"), QStringLiteral("m4p"), QStringLiteral("m4b"),
                                              QStringLiteral("adts"), QStringLiteral("aac"), QStringLiteral("aa"),
                                              QStringLiteral("mp4"), QStringLiteral("m4v")};
    return !item->extension().isNull() && aacExtensions.contains(item->extension(), Qt::CaseSensitive);
}

bool QBZTSearchController::isRightSong(SearchItemInfo* item)
{
    const QBZTSearchCriteria* c = criteria();
    if (!item)
        return false;
    if (!c)
        return true;

    // 1. The file gate, and whether the file is read as an MP3 file.
    bool gate = true;
    bool readAsMp3 = false;
    if (c->isMP3() && c->isAAC()) {
        readAsMp3 = isMP3File(item);
        gate = readAsMp3 || isAACFile(item);
    } else if (c->isMP3()) {
        gate = readAsMp3 = isMP3File(item);
    } else if (c->isAAC()) {
        gate = isAACFile(item);
    }

    // 2. Tags are read once per item, with the calling thread's reader.
    if (gate && !isSearchSynchronize && !item->songInfo())
        item->setSongInfo(tagReaderForCurrentThread().songTagsFromFSRef(item->ref, c->isDuration(), readAsMp3));

    // 3.
    if (!gate)
        return false;

    // 4. Without tags only a search by duration alone lets the file on, to
    // have its duration measured.
    if (!item->songInfo()) {
        if (!c->isOnlySameDuration())
            return false;
        return true;
    }
    SongInfo& song = *item->songInfo();

    // 5. The duration stage tests the duration only. A song whose duration
    // could not be read (0) has none to test.
    if (isOnlyDuration) {
        const qint32 d = song.duration;
        if (d <= 0 && c->isDuration())
            return false;
        const qint32 t = c->durationTime();
        const qint32 w = c->durationTolerance();
        if (c->isDurationIs())
            return (t - w < d && d < t + w) || d == t;
        if (c->isDurationLess())
            return d < t + w;
        if (c->isDurationGreater())
            return d > t - w;
        return true;
    }

    // 6. Year.
    if (c->isYear()) {
        qint32 y = 0;
        if (song.year.isNull()) {
            if (!c->isYearIs())
                return false;
            song.year = QString(QLatin1String(""));
        } else {
            y = songYearValue(song.year);
            if (y == 0)
                return false;
        }
        if (c->isYearIs() && y != c->year())
            return false;
        if (c->isYearLess() && !(y < c->year()))
            return false;
        if (c->isYearGreater() && !(y > c->year()))
            return false;
    }

    // 7. The four texts.
    if (!passesTagText(song.title, c->songName(), c->isSongName(),
                       {c->isSongNameContains(), c->isSongNameStart(), c->isSongNameEnd(), c->isSongNameIs(),
                        c->isSongNameIsNot(), c->isSongNameDoesntContain()}))
        return false;
    if (!passesTagText(song.artist, c->artistName(), c->isArtist(),
                       {c->isArtistContains(), c->isArtistStart(), c->isArtistEnd(), c->isArtistIs(),
                        c->isArtistIsNot(), c->isArtistDoesntContain()}))
        return false;
    if (!passesTagText(song.album, c->albumName(), c->isAlbum(),
                       {c->isAlbumContains(), c->isAlbumStart(), c->isAlbumEnd(), c->isAlbumIs(), c->isAlbumIsNot(),
                        c->isAlbumDoesntContain()}))
        return false;
    if (!passesTagText(song.genre, c->genreName(), c->isGenre(),
                       {c->isGenreContains(), c->isGenreStart(), c->isGenreEnd(), c->isGenreIs(), c->isGenreIsNot(),
                        c->isGenreDoesntContain()}))
        return false;
    return true;
}

QBZTSongTagController& QBZTSearchController::tagReaderForCurrentThread()
{
    switch (currentWalkSlot()) {
    case 1:
        return t1TagCntrl;
    case 2:
        return t2TagCntrl;
    default:
        return QBZTSongTagController::sharedControl();
    }
}

qint16 QBZTSearchController::compareSameTimeDuration(qint32 a, qint32 b) const
{
    // A duration that could not be read is no duration: such a song is never
    // the equal of another.
    if (a <= 0 || b <= 0)
        return -2;
    const qint32 t = criteria() ? criteria()->durationTolerance() : 0;
    if ((a - t < b && b < a + t) || a == b)
        return 0;
    return b < a ? -1 : 1;
}

// ---- The duration stage ------------------------------------------------------

void QBZTSearchController::collectSongsTime()
{
    {
        QMutexLocker lock(&progressLock);
        if (QBZTSearchProgressDelegate* d = delegate()) {
            d->setFoundCount(0);
            d->setCheckedCount(0);
            d->setItemsToCheckCount(0);
        }
    }

    // MPEG-4 audio files one by one on the main thread; the others by path,
    // in one batch.
    std::vector<qsizetype> pathIndex(durationItems.size(), -1);
    QStringList paths;
    bool aacMet = false;
    for (size_t i = 0; i < durationItems.size(); ++i) {
        TreeToCheck* node = durationItems[i].get();
        if (!node)
            continue;
        if (isAACFile(&node->item)) {
            aacMet = true;
            MainThreadGate::waitOnMain([this, node] { aACDuration(node); });
            continue;
        }
        const QString& path = node->item.ref.path();
        if (path.isEmpty() || path.toUtf8().size() > 2048)
            continue;
        pathIndex[i] = paths.size();
        paths << path;
    }

    const QVariantList answers = paths.isEmpty() ? QVariantList()
                                                 : QBZTSongTagController::sharedControl().songsTimeWithArray(paths);
    if (!answers.isEmpty()) {
        for (size_t i = 0; i < durationItems.size(); ++i) {
            TreeToCheck* node = durationItems[i].get();
            if (!node || pathIndex[i] < 0 || pathIndex[i] >= answers.size())
                continue;
            if (!node->item.songInfo()) {
                node->item.setSongInfo(std::make_unique<SongInfo>());
                QBZTSongTagController::initializeSongInfo(*node->item.songInfo());
            }
            SongInfo& song = *node->item.songInfo();
            if (song.duration == 0) {
                const QVariantMap answer = answers.at(pathIndex[i]).toMap();
                song.duration = answer.value(QStringLiteral("duration")).toInt();
                song.bitRate = answer.value(QStringLiteral("bitRate")).toInt();
            }
        }
    }
    if (!aacMet && answers.isEmpty())
        return;

    ArrayCStyle items = std::move(durationItems);
    durationItems.clear();
    compareForSongDuration(items);
}

void QBZTSearchController::aACDuration(TreeToCheck* node)
{
    if (!node)
        return;
    if (!node->item.songInfo()) {
        node->item.setSongInfo(std::make_unique<SongInfo>());
        QBZTSongTagController::initializeSongInfo(*node->item.songInfo());
    }
    QBZTSongTagController::sharedControl().songDurationWithFSRef(node->item.ref, *node->item.songInfo(),
                                                                 node->item.extension());
}

void QBZTSearchController::compareForSongDuration(ArrayCStyle& items)
{
    {
        QMutexLocker lock(&progressLock);
        itemsFoundCount = 0;
        checkedFilesCount = 0;
        notDupesCount = 0;
        itemsToCheck = 0;
        currGroupCount = 0;
    }
    isOnlyDuration = true;
    for (std::unique_ptr<TreeToCheck>& node : items) {
        if (!node)
            continue;
        currFerrowLabel = node->item.ferrowLabel;
        performTestOneForItem(std::move(node->item));
        // The groups of the first stage are dissolved: each member lets go
        // of its share of the counter.
        if (node->itemsInGroup) {
            node->itemsInGroup->fetch_sub(1);
            node->itemsInGroup.reset();
        }
        node.reset();
    }
    items.clear();
}

} // namespace ferrow
