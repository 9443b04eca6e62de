#pragma once
// What the song tag reader learns about one song file. A plain record: the
// strings are null when a field was not found. The library fields are left at
// zero by the tag reader; the library gathering fills them.
#include <QString>

#include <algorithm>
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

// The integer value of a year text, as a plain decimal parse of its start:
// leading white space and a sign allowed, digits up to the first other
// character ("2004-05-01T08:00:00Z" is 2004); 0 when it begins with no number.
inline std::int32_t songYearValue(const QString& text)
{
    qsizetype i = 0;
    while (i < text.size() && text.at(i).isSpace())
        ++i;
    bool negative = false;
    if (i < text.size() && (text.at(i) == QLatin1Char('+') || text.at(i) == QLatin1Char('-'))) {
        negative = text.at(i) == QLatin1Char('-');
        ++i;
    }
    std::int64_t v = 0;
    for (; i < text.size() && text.at(i) >= QLatin1Char('0') && text.at(i) <= QLatin1Char('9'); ++i)
        v = std::min<std::int64_t>(v * 10 + (text.at(i).unicode() - '0'), INT32_MAX);
    return static_cast<std::int32_t>(negative ? -v : v);
}

} // namespace ferrow
