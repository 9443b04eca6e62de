#pragma once
// Fixtures of the move-engine tests: found items from a real search over a
// TempTree, an alert presenter that records, a stand-in result list that
// hears the engine's notifications, mounts that are always undone, and a job
// runner.
#include "SearchFixtures.h"
#include "TestSupport.h"

#include "actions/QBZTMoveToTrash.h"
#include "engine/QBZTSearchController.h"
#include "engine/QBZTSearchProgressDelegate.h"
#include "foundation/QBZTErrorDelegate.h"

#include <gtest/gtest.h>

#include <QObject>
#include <QStringList>
#include <QVariantMap>

#include <memory>

namespace ferrow::test::actions {

class RecordingPresenter : public QBZTAlertPresenter {
public:
    RecordingPresenter();
    ~RecordingPresenter() override;
    int present(const QBAlertRequest& request, QBZTErrorDelegate& controller) override;
    // The message texts of the alerts shown, in order.
    QStringList messages() const;
    int countContaining(const QString& text) const;
    QList<QBAlertRequest> requests;
    int answer = kAlertDefaultReturn;
};

// A real search over folders; its result list becomes found items.
class SearchRun : public QObject, public SilentSearchProgress {
    Q_OBJECT
public:
    SearchRun(const QStringList& folders, const QVariantMap& criteria);
    ~SearchRun() override;
    const FoundItemList& items() const { return items_; }
    // The result dictionary as the search posted it (for a result window).
    const QVariantMap& result() const { return result_; }

private:
    std::unique_ptr<QBZTSearchController> engine_;
    FoundItemList items_;
    QVariantMap result_;
};

// Found items of every file under the folders (a unique-name search).
FoundItemList itemsOfFiles(const QStringList& folders);
// Found items of every folder under the folders.
FoundItemList itemsOfFolders(const QStringList& folders);
// The found item whose path is path, or null.
FoundItemPtr itemAt(const FoundItemList& items, const QString& path);

// The result list as the engine sees it: the delegate of the request; it
// keeps every notification it hears and lists all items of its window.
class ResultListStub : public QObject, public QBZTMoveDelegate {
    Q_OBJECT
public:
    explicit ResultListStub(FoundItemList all = {});
    ~ResultListStub() override;
    FoundItemList allFoundItems() override { return all; }
    FoundItemList all;
    QList<QVariantMap> removed;       // user information of "itemsDidRemove"
    QList<QVariantMap> emptyFolders;  // of "startFindEmptyFolders"
    FoundItemList removedItems() const;
};

// A request for the engine.
QVariantMap trashRequest(const FoundItemList& items, QObject* delegate, bool isSameSearch = false,
                         bool excludeFolder = true);
QVariantMap moveRequest(const FoundItemList& items, QObject* delegate, const QString& destination,
                        int renameOption = 0, int preserveDir = 0);
QVariantList variantItems(const FoundItemList& items);

// Runs one job to its end (the timer's end included); false on timeout.
bool runJob(QBZTMoveToTrash& engine, const QVariantMap& request, int timeoutMs = 30000);

// A mount undone (detached) when the object goes, also when a test fails.
class Mount {
public:
    static std::unique_ptr<Mount> bind(const QString& source, const QString& target, bool readOnly = false);
    static std::unique_ptr<Mount> tmpfs(const QString& target, const QString& options);
    ~Mount();
    const QString& target() const { return target_; }
    // Why the mount could not be made (empty when it was).
    static QString lastError();

private:
    explicit Mount(QString target) : target_(std::move(target)) {}
    QString target_;
};

// The immutable flag, taken off again when the object goes.
class Immutable {
public:
    explicit Immutable(QString path);
    ~Immutable();
    bool ok() const { return ok_; }

private:
    QString path_;
    bool ok_ = false;
};

// Acts as uid 65534 while alive (tests run as root).
class AsNobody {
public:
    AsNobody();
    ~AsNobody();
    bool ok() const { return ok_; }

private:
    bool ok_ = false;
};

// The home Trash (private to the test program).
QString homeTrash();
// Removes everything in the home Trash.
void emptyHomeTrash();
// The text of a file.
QByteArray readAll(const QString& path);
// The entries of a folder, sorted.
QStringList entriesOf(const QString& folder);
// The text of the action logs.
QString successLog();
QString errorsLog();
// Whether anything (a link too) stands at the path.
bool exists(const QString& path);
// The engine's restore records in a Trash folder.
QStringList restoreFilesIn(const QString& trash);
// A text of the "Errors" string table.
QString errorsText(const char* key);

// The move engine over an empty home Trash, with an alert presenter that
// records.
class HomeTrashTest : public ::testing::Test {
protected:
    void SetUp() override { emptyHomeTrash(); }
    QString files() const { return homeTrash() + QStringLiteral("/files/"); }
    QString info() const { return homeTrash() + QStringLiteral("/info/"); }
    RecordingPresenter alerts;
    QBZTMoveToTrash engine;
};

} // namespace ferrow::test::actions
