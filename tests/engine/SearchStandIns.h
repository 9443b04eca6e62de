#pragma once
// Stand-ins for the neighbours of the search controller: a progress sheet, and a result window that takes the result over.
#include "engine/QBZTSearchController.h"
#include "engine/QBZTSearchCriteriaFwd.h"
#include "engine/QBZTSearchProgressDelegate.h"

#include <QMutex>
#include <QObject>
#include <QStringList>
#include <QThread>
#include <QVariantMap>

#include <atomic>
#include <vector>

namespace ferrow::test::records {

// The list-to-scan entry of a plain folder.
QVariantMap folderEntry(const QString& path);

// A progress sheet that records what it is told.
class ProgressStandIn : public QObject, public QBZTSearchProgressDelegate {
    Q_OBJECT
public:
    void prepareToSearch() override;
    bool wasStopped() override { return stopped.load(); }
    void setFoundCount(quint32 c) override { found = c; }
    void setCheckedCount(quint32 c) override { checked = c; }
    void setItemsToCheckCount(quint32 c) override { toCheck = c; }
    void setLocationName(const QVariantMap& location) override;
    void setMainInfoName(const QString& text) override { mainInfo = text; }
    void setIsSearching(bool s) override;
    void stopAction() override { stopped = true; }

    std::atomic<bool> stopped{false};
    std::atomic<int> prepareCount{0};
    std::atomic<int> searchingOffCount{0};
    std::atomic<quint32> found{0}, checked{0}, toCheck{0};
    Qt::HANDLE prepareThread = nullptr;
    Qt::HANDLE locationThread = nullptr;
    QVariantList locationNames;
    QString mainInfo;
};

// One found item as the result window keeps it.
struct FoundItemStandIn {
    QString name;
    QString path;
    qint16 label = -1;
    quint32 groupNumber = 0;
    GroupCounter counter;
    QVariant mailInfo;
};

// Stands in for the result window: hears "searchDidTerminate" for one window
// identity, turns the result list into found items on a worker thread,
// frees each node through the controller and posts
// "displayingFoundItemsDidTerminate" for it.
class ResultWindowStandIn : public QObject {
    Q_OBJECT
public:
    explicit ResultWindowStandIn(const QString& windowIdString);
    ~ResultWindowStandIn() override;

    int heard() const { return heard_.load(); }
    bool done() const { return done_.load(); }
    QVariantMap result() const;
    std::vector<FoundItemStandIn> items() const;
    // Names of the found items in list order.
    QStringList names() const;

private:
    void createList(const QVariantMap& result);

    std::atomic<int> heard_{0};
    std::atomic<bool> done_{false};
    mutable QMutex mutex_;
    QVariantMap result_;
    std::vector<FoundItemStandIn> items_;
    QThread* worker_ = nullptr;
};

} // namespace ferrow::test::records
