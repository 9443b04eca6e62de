#pragma once
// Helpers for driving the first-pass filter and the second pass by hand:
// a controller holding the criteria of a dictionary (its search thread has
// already run, doing nothing), item records made in the test, and the path
// the walk gives a candidate: filter, name preparation, queue, second pass,
// emptying of the trees.
#include "SearchStandIns.h"

#include "engine/QBZTSearchController.h"
#include "engine/SearchKeys.h"

#include <QObject>
#include <QVariantMap>

#include <memory>
#include <vector>

namespace ferrow::test::filter {

inline std::unique_ptr<QBZTSearchController> controllerWith(QObject* window, QBZTSearchProgressDelegate* progress,
                                                            QVariantMap criteria)
{
    auto c = QBZTSearchController::initWithObject(window, progress);
    c->setSearchRunner([](QBZTSearchController&) {});
    criteria[searchkeys::kListToScan] = QVariantList{};
    c->prepareToSearchWithDict(criteria);
    c->waitForSearchThread();
    c->mainCompleted = true;
    return c;
}

inline SearchItemInfo makeItem(const QString& name, quint64 dataSize = 0, quint64 rsrcSize = 0)
{
    SearchItemInfo i;
    i.setOriginalName(name);
    i.dataSize = dataSize;
    i.setRsrcSize(rsrcSize);
    i.permissions.mode = 0644;
    i.ref.setPath(QStringLiteral("/nonexistent/") + name);
    return i;
}

// The walk's share: filter, then name preparation, then the queue.
// Answers whether the item was queued.
inline bool offer(QBZTSearchController& c, SearchItemInfo item)
{
    if (!c.checkForNoSameUniqueCriteria(&item))
        return false;
    if (!c.nameForSearch(item.originalName(), &item))
        return false;
    QMutexLocker lock(&c.notificationLock);
    if (item.isImageContent)
        c.itemInfoCStyleForImages.push_back(std::move(item));
    else
        c.itemInfoCStyle.push_back(std::move(item));
    return true;
}

// The end of a search: the queues drained, the trees emptied into results.
inline void finish(QBZTSearchController& c)
{
    c.mainCompleted = true;
    c.secondTestProcess();
    c.freeComparisonTrees();
    c.freeUnusedTreeNodes(std::move(c.checkTreeForImages));
}

struct Result {
    QString name;
    quint32 group = 0;
    quint32 counter = 0;   // 0 without a counter
};

// The results in the order they were found (the list runs newest first).
inline std::vector<Result> results(QBZTSearchController& c)
{
    std::vector<Result> out;
    if (!c.cStyleArray)
        return out;
    for (auto it = c.cStyleArray->rbegin(); it != c.cStyleArray->rend(); ++it) {
        const TreeToCheck& n = **it;
        out.push_back({n.item.originalName(), n.groupNumber, n.itemsInGroup ? n.itemsInGroup->load() : 0});
    }
    return out;
}

} // namespace ferrow::test::filter
