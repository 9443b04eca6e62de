#pragma once
// How the search controller meets the criteria model without depending on
// its definition.
//
// The controller keeps its criteria as a QBZTSearchCriteriaPtr and reaches
// the model only through the hooks installed with
// QBZTSearchController::setCriteriaFactory(): one that builds the model from
// the criteria dictionary, one that answers the few facts the controller
// itself needs (the result dictionary's flags), and one that replaces the
// extension list for a Mail search. The search thread and the tests that
// include the model's own header use the model directly.
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <memory>

namespace ferrow {

class QBZTSearchCriteria;

// Frees a criteria object with the function of the code that made it.
struct QBZTSearchCriteriaDeleter {
    void (*destroy)(QBZTSearchCriteria*) = nullptr;
    void operator()(QBZTSearchCriteria* c) const
    {
        if (c && destroy)
            destroy(c);
    }
};
using QBZTSearchCriteriaPtr = std::unique_ptr<QBZTSearchCriteria, QBZTSearchCriteriaDeleter>;

// The criteria's answers that the controller copies into the result
// dictionary and uses while it sets a search up.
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

struct SearchCriteriaHooks {
    // Builds the model from the criteria dictionary (`initWithDictionary:`);
    // a null answer means the model could not be made.
    std::function<QBZTSearchCriteriaPtr(const QVariantMap& criteria)> make;
    // Reads the summary; called on the main thread before the search thread
    // starts and on the search thread when it ends.
    std::function<SearchCriteriaSummary(const QBZTSearchCriteria& criteria)> summary;
    // `setExtensions:`: makes the extension criterion an "is" test of list.
    std::function<void(QBZTSearchCriteria& criteria, const QStringList& list)> setExtensions;
};

} // namespace ferrow
