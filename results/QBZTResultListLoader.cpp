/*
 * Builds the found items of one result window and carries their end to whoever waits for it.
 * listWithResult makes the controller, wires its signal and its notification, and starts the
 * build. When the controller's notification arrives, the handler refreshes the list, posts the
 * same name again under the panel's identity and asks for the baskets. The job flag and the start
 * time set along the way are what the status line polls.
 */
#include "QBZTResultListLoader.h"

#include "engine/SearchKeys.h"
#include "platform/NotificationCenter.h"
#include "platform/ObjectRegistry.h"

#include <QDateTime>

namespace ferrow {

namespace {
const QString kLoadFoundItemsDidTerminate = QStringLiteral("loadFoundItemsDidTerminate");
}

QBZTResultListLoader::QBZTResultListLoader(QBZTResultPanel* panel)
    : panel_(panel)
{
}

QBZTResultListLoader::~QBZTResultListLoader()
{
    NotificationCenter::distributed().removeObservers(this);
    controller_.reset();
}

void QBZTResultListLoader::listWithResult(const QVariantMap& result)
{
    // One loader serves one result: the controller lives until the destructor, so a second call
    // changes nothing.
    if (controller_)
        return;
    jobDidTerminate_ = false;
    startTime_ = double(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
    emptyFoldersSearch_ = result.value(searchkeys::kIsASearchForEmptyFoldersAfterTrashed).toBool();
    controller_ = std::make_unique<QBZTFoundItemsController>(this, panel_ ? panel_->basketCntrl() : nullptr,
                                                             panel_ ? panel_->basketColumnObject() : nullptr);
    controller_->setResultPanel(panel_);
    if (panel_ && panel_->basketCntrl())
        panel_->basketCntrl()->setFoundItemsCntrl(controller_.get());
    // Queued, so updateList runs from the event loop and not inside the controller's own change.
    connect(controller_.get(), &QBZTFoundItemsController::itemsDidChange, this, &QBZTResultListLoader::updateList,
            Qt::QueuedConnection);
    // Subscribed before the build starts, so that an end posted early still finds its observer.
    NotificationCenter::distributed().addObserver(this, kLoadFoundItemsDidTerminate, controller_->idString(),
                                                  [this](const Notification&) { loadFoundItemsDidTerminate(); });
    controller_->createListWithResult(result);
}

void QBZTResultListLoader::loadFoundItemsDidTerminate()
{
    NotificationCenter::distributed().removeObservers(this, kLoadFoundItemsDidTerminate);
    if (windowWillClose_ || !controller_)
        return;
    startToDisplayData();
    updateList();
    if (panel_)
        NotificationCenter::distributed().post(
            kLoadFoundItemsDidTerminate, panel_->idString(),
            {{QStringLiteral("object"), qlonglong(ObjectRegistry::idOf(controller_.get()))},
             {QStringLiteral("wObject"), qlonglong(ObjectRegistry::idOf(panel_.data()))}});
    controller_->setupBaskets();
    // Set last: the progress tick takes a true flag as the end and clears the status line, so the
    // baskets are asked for first.
    jobDidTerminate_ = true;
}

void QBZTResultListLoader::updateList()
{
    emit listDidChange();
    if (controller_ && panel_)
        controller_->updateGroupInfoArrayWithObject(panel_->windowIdString());
}

void QBZTResultListLoader::windowWillClose()
{
    windowWillClose_ = true;
    NotificationCenter::distributed().removeObservers(this);
    if (controller_)
        controller_->windowWillClose();
}

} // namespace ferrow
