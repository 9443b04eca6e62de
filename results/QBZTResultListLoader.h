#pragma once
// The loading side of a result window's list: it makes the window's
// found-items controller, hands it the result, follows the build as the job
// the status line watches, and once the items are in shows them, asks for
// the baskets and tells the search window ("loadFoundItemsDidTerminate" on
// the panel's identity). The columns, selection, sorting by header, drag and
// menus of the list come on top of this.
#include "QBZTFoundItemsController.h"
#include "QBZTResultPanel.h"

#include <QObject>
#include <QPointer>
#include <QVariantMap>

#include <atomic>
#include <memory>

namespace ferrow {

class QBZTResultListLoader : public QObject, public QBZTFoundItemsDelegate, public QBZTWatchedJob {
    Q_OBJECT
public:
    explicit QBZTResultListLoader(QBZTResultPanel* panel);
    ~QBZTResultListLoader() override;

    // `listWithResult:delegate:`: starts the building of the found items.
    void listWithResult(const QVariantMap& result);
    QBZTFoundItemsController* foundItemsController() const { return controller_.get(); }
    bool isASearchForEmptyFoldersAfterTrashed() const { return emptyFoldersSearch_; }

    // The watched job: loading (and later sorting, removal, labelling).
    bool jobDidTerminate() const override { return jobDidTerminate_.load(); }
    double startTime() const override { return startTime_.load(); }
    // Job kinds the progress tick reads; none of them runs while loading.
    virtual bool isLabelling() const { return false; }
    virtual bool isRemoving() const { return false; }
    virtual bool notShowStop() const { return false; }
    virtual bool isGatheringFolderSizes() const { return false; }
    virtual qint32 labelledItemsCount() const { return 0; }
    virtual qint32 itemsToLabelCount() const { return 0; }
    virtual qint32 calculatedfolders() const { return 0; }

    void windowWillClose();

    // QBZTFoundItemsDelegate.
    void setJobDidTerminated(bool on) override { jobDidTerminate_ = on; }
    void updateList() override;

signals:
    // The displayed list changed: the view shows the controller's items again.
    void listDidChange();

private:
    void loadFoundItemsDidTerminate();

    QPointer<QBZTResultPanel> panel_;
    std::unique_ptr<QBZTFoundItemsController> controller_;
    std::atomic<bool> jobDidTerminate_{true};
    std::atomic<double> startTime_{0};
    bool emptyFoldersSearch_ = false;
    bool windowWillClose_ = false;
};

} // namespace ferrow
