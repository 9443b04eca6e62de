/*
 * Plays the two partners that a search controller reports to during a test. The progress part
 * notes the calls it gets and, for two of them, the calling thread. The result part waits for the
 * termination notification of one window, finds the controller through the identifier in the
 * result and empties the result list on a worker thread. Nodes are released through that
 * controller, so it must outlive the worker. The items are stored before done() turns true, so a
 * test waits for that flag before it reads them.
 */
#include "SearchStandIns.h"

#include "engine/LocationEntry.h"

#include <QFileInfo>

#include "engine/SearchKeys.h"
#include "platform/ObjectRegistry.h"

namespace ferrow::test::records {

QVariantMap folderEntry(const QString& path)
{
    LocationEntry e;
    e.path = path;
    e.name = QFileInfo(path).fileName();
    return e.toMap();
}

using namespace searchkeys;

void ProgressStandIn::prepareToSearch()
{
    prepareThread = QThread::currentThreadId();
    ++prepareCount;
}

void ProgressStandIn::setLocationName(const QVariantMap& location)
{
    locationThread = QThread::currentThreadId();
    locationNames << location;
}

void ProgressStandIn::setIsSearching(bool s)
{
    // Only switching off is counted; a call with true leaves no trace.
    if (!s)
        ++searchingOffCount;
}

ResultWindowStandIn::ResultWindowStandIn(const QString& windowIdString)
{
    NotificationCenter::distributed().addObserver(this, kSearchDidTerminate, windowIdString,
                                                  [this](const Notification& n) { createList(n.userInfo); });
}

ResultWindowStandIn::~ResultWindowStandIn()
{
    // The worker uses the members of this object, so it has to end before they are destroyed.
    if (worker_) {
        worker_->wait();
        delete worker_;
    }
}

void ResultWindowStandIn::createList(const QVariantMap& result)
{
    ++heard_;
    {
        QMutexLocker lock(&mutex_);
        result_ = result;
    }
    auto* controller = ObjectRegistry::findAs<QBZTSearchController>(
        QString::number(result.value(kSearchDelegate).toLongLong()));
    SearchResultList list = result.value(kResult).value<SearchResultList>();
    if (!controller || !list) {
        // Nothing to display: the window takes no result over.
        done_ = true;
        return;
    }
    worker_ = QThread::create([this, controller, list]() mutable {
        std::vector<FoundItemStandIn> made;
        while (!list->empty()) {
            // Taking the nodes from the front keeps the list order, which names() promises to its
            // callers.
            std::unique_ptr<TreeToCheck> node = std::move(list->front());
            list->pop_front();
            FoundItemStandIn f;
            f.name = node->item.originalName();
            f.path = node->item.ref.path();
            f.label = node->item.ferrowLabel;
            f.groupNumber = node->groupNumber;
            f.counter = node->itemsInGroup;
            if (node->item.isMail && node->item.appSuppInfo())
                f.mailInfo = node->item.appSuppInfo()->itemID;
            made.push_back(std::move(f));
            controller->releaseSingleNode(std::move(node));
        }
        {
            QMutexLocker lock(&mutex_);
            items_ = std::move(made);
        }
        // The worker gives up its own hold on the list before it tells others that displaying has
        // ended.
        list.reset();
        NotificationCenter::local().post(kDisplayingFoundItemsDidTerminate, controller->controllerIdString());
        done_ = true;
    });
    worker_->start();
}

QVariantMap ResultWindowStandIn::result() const
{
    QMutexLocker lock(&mutex_);
    return result_;
}

std::vector<FoundItemStandIn> ResultWindowStandIn::items() const
{
    QMutexLocker lock(&mutex_);
    return items_;
}

QStringList ResultWindowStandIn::names() const
{
    QStringList r;
    for (const FoundItemStandIn& f : items())
        r << f.name;
    return r;
}

} // namespace ferrow::test::records
