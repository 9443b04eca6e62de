#pragma once
// Reads what a song file says about itself: the ID3v2.2, ID3v2.3/2.4 and ID3v1
// tags of MP3 files and the metadata atoms of MPEG-4 files with our own
// reader, durations and bit rates through TagLib's audio properties, and the
// cover picture of an MPEG-4 file. Nothing is ever written.
//
// The class holds no state at all: every operation works only on the file and
// the record it is given, with its buffers on the stack or owned by the call.
// Each walking worker therefore keeps its own instance and the instances never
// share anything mutable; the shared instance serves the other threads.
#include "engine/SongTags.h"
#include "platform/FileRef.h"

#include <QImage>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <memory>

namespace ferrow {

class QBZTSongTagController {
public:
    QBZTSongTagController() = default;
    QBZTSongTagController(const QBZTSongTagController&) = delete;
    QBZTSongTagController& operator=(const QBZTSongTagController&) = delete;

    // The instance used by threads that have none of their own. It lives until
    // the program ends, so a reference to it never dangles.
    static QBZTSongTagController& sharedControl();

    // Tags of a song: for an MP3 file the ID3v2.2 tag, else the ID3v2.3/2.4
    // tag, else the ID3v1 tag; for any other file the MPEG-4 metadata. Null
    // when nothing was read; with isDuration an MPEG-4 file always gives a
    // record (empty when it holds no metadata).
    std::unique_ptr<SongTagData> songTagsFromFSRef(const FileRef& ref, bool isDuration, bool isMp3) const;

    // {"duration": seconds, "bitRate": kbit/s} for each path, index for index;
    // an empty list for an empty array.
    QVariantList songsTimeWithArray(const QStringList& paths) const;

    // Fills duration and bitRate where they can be read; extension null means
    // the path's own extension. "m4p" and "m4b" files take the MPEG-4 way.
    void songDurationWithFSRef(const FileRef& ref, SongTagData& info, const QString& fileExtension = QString()) const;
    // The MPEG-4 container way of the same (the fallback).
    void songDurationForMpaWithFSRef(const FileRef& ref, SongTagData& info) const;

    // The first cover picture of an MPEG-4 file; a null image for MP3 files
    // and when there is none.
    QImage coverArtWithFSRef(const FileRef& ref, bool isMp3) const;

    // Sets every field to zero or null.
    static void initializeSongInfo(SongTagData& info);

    // The genre text rule of ID3v2 genre frames: "17", "(17)" and "(17)Rock"
    // give the Genre table's text of key 18; a name stays the name.
    static QString genre(const QString& text);

    // Tag readers, each on its own; the ID3v2 readers answer null when the
    // file has no tag of their version or no frame could be read.
    std::unique_ptr<SongTagData> id3v20FromFSRef(const FileRef& ref) const;
    std::unique_ptr<SongTagData> id3v23FromFSRef(const FileRef& ref) const;
    std::unique_ptr<SongTagData> id3v1FromFSRef(const FileRef& ref) const;
    std::unique_ptr<SongTagData> songTagsWithQuicktimeFromFSRef(const FileRef& ref, bool isDuration) const;
};

} // namespace ferrow
