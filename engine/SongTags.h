#pragma once
// What the song tag reader learns about one song file. A plain record: the
// strings are null when a field was not found. The library fields are left at
// zero by the tag reader; the library gathering fills them.
#include <QString>

#include <cstdint>

namespace ferrow {

struct SongTagData {
    QString title;
    QString artist;
    QString album;
    QString genre;
    QString year;
    QString trackID;                 // library track identifier
    std::uint8_t isiTunesTrackID = 0;
    std::uint8_t isSyncSong = 0;
    std::int32_t duration = 0;       // whole seconds
    std::int32_t bitRate = 0;        // kilobits per second

    // True when none of the five tag fields holds a text.
    bool hasNoTags() const
    {
        return title.isNull() && artist.isNull() && album.isNull() && genre.isNull() && year.isNull();
    }
};

} // namespace ferrow
