#pragma once
// The default column sessions of the result list: for each kind of search,
// the columns it shows, as an array of column descriptors
// {"identifier": text, "position": integer (0 = leftmost), "width": real}.
//
// Session names are the decimal session number, or that number followed by
// " no duplicate": 1000 duplicates, 1001 unique items, 1002 songs, 1003
// photos with EXIF data. They are the default of the preference
// "List View Sessions" and are written back whole when the result list finds
// its session missing.
#include <QString>
#include <QVariantList>
#include <QVariantMap>

namespace ferrow {

class QBFerrowAppColumnSessions {
public:
    // Session numbers.
    static constexpr int kDuplicatesSession = 1000;
    static constexpr int kUniqueSession = 1001;
    static constexpr int kSongSession = 1002;
    static constexpr int kExifSession = 1003;

    // The column descriptors of one session, in position order. 1000 and 1001
    // ignore sameSearch; 1002 and 1003 lead with "DuplicateGroup" only when
    // sameSearch is set. Any other number gives an empty array.
    static QVariantList defaultColumnsForSession(int session, bool sameSearch);

    // The six default sessions: "1000", "1001", "1002", "1002 no duplicate",
    // "1003", "1003 no duplicate".
    static QVariantMap defaultListViewSessions();

    // The name of a session: "%d", or "%d no duplicate".
    static QString sessionName(int session, bool noDuplicate = false);
};

} // namespace ferrow
