/*
 * Records what a search finds so that a test can look at it afterwards. A run installs the
 * gathering function as the search's runner, starts the search and blocks until its thread has
 * ended. Each found item is copied into a list guarded by mutex_, and the readers take their copy
 * under the same lock.
 */
#include "LibraryGatheringSupport.h"

#include <QMutexLocker>

namespace ferrow::test::libraries {

void CollectingController::processFoundItem(std::unique_ptr<TreeToCheck> node)
{
    GatheredItem g;
    const SearchItemInfo& it = node->item;
    g.path = it.ref.path();
    g.name = it.originalName();
    g.label = it.ferrowLabel;
    g.isMail = it.isMail;
    if (it.appSuppInfo()) {
        g.hasAppSupp = true;
        g.isAperture = it.appSuppInfo()->isAperture;
        g.itemID = it.appSuppInfo()->itemID;
        g.mailSize = it.appSuppInfo()->mailSize;
        g.mailCharCount = it.appSuppInfo()->mailCharCount;
    }
    {
        QMutexLocker lock(&mutex_);
        items_.push_back(g);
    }
    // Everything the tests need is already copied into g, and mutex_ is no longer held here.
    releaseUnusedMemoryItem(node->item);
}

void CollectingController::run(const std::function<void(QBZTSearchController&)>& gather, const QVariantMap& criteria)
{
    setSearchRunner([gather](QBZTSearchController& c) {
        gather(c);
        // The gathering was the whole walk: the comparison pass may now take
        // every queued item in one turn.
        c.mainCompleted = true;
        c.secondTestProcess();
    });
    prepareToSearchWithDict(criteria);
    waitForSearchThread();
}

std::vector<GatheredItem> CollectingController::items() const
{
    QMutexLocker lock(&mutex_);
    return items_;
}

QStringList CollectingController::names() const
{
    QStringList n;
    for (const GatheredItem& g : items())
        n << g.name;
    n.sort();
    return n;
}

} // namespace ferrow::test::libraries
