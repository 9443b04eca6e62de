#pragma once
// The criteria's answers that the search controller copies into the result
// dictionary and uses while it sets a search up.
#include <QString>

namespace ferrow {

class QBZTSearchCriteria;

struct SearchCriteriaSummary {
    bool isSameSearch = false;
    bool isUniqueSearch = false;
    bool excludeFolder = false;     // the criteria consider files only
    bool isKindNot = false;         // kind criterion "is not" ...
    bool isKindFolder = false;      // ... a folder
    bool isSongTags = false;
    bool isPhotoTag = false;
    bool isPlaylist = false;
    QString playlistName;
    bool isDeads = false;
    bool isOnlyDead = false;        // no criterion is on, only the options
    bool isFolderCompareContent = false;
};

} // namespace ferrow
