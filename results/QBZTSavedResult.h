#pragma once
// A result window saved to a ".ztli" file and reopened later.
//
// The file is an XML property list {"foundItems", "basketsSettings",
// "windowSettings"}. Each found item keeps its alias record and the facts the
// file system cannot give back (group, location label, check mark, library
// flags); everything else is read again on reopening. A path whose names are
// not UTF-8 also keeps its bytes under "pathBytes", so a reopened result
// finds the item by its real name.
//
// Each entry also keeps the item's facts when saved ("itemFacts": kind, size,
// and modification, status-change and birth times in nanoseconds); a file
// written before they were kept opens too.
//
// Reading checks every value before use: values of the wrong type are
// dropped, each group's member counter is the number of its members found on
// disk, a group left with one member is no group, and nothing stored is taken
// as an address (a library item's identifier stays a plain value). Only an
// item whose facts still agree joins its group, and a group whose members no
// longer agree in kind or size is no group.
#include "QBZTFoundItem.h"
#include "engine/SearchRecords.h"

#include "QBZTJobProgress.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

namespace ferrow {

class QBZTFoundItemsController;
class QBZTSearchController;

namespace savedresult {

// The facts of one item; an empty map when the item has no alias.
QVariantMap entryForItem(QBZTFoundItem& item);

// What a save writes besides the items.
struct SaveRequest {
    FoundItemList items;
    QVariantList basketsInfo;
    bool hasManualBaskets = false;
    quint32 itemsCheckedCount = 0;
    QVariantList descrInfo;       // paragraph information of the description
    QString descr;                // the description as Qt rich text
    QVariantMap windowSettings;
};

// The "windowSettings" of a window titled title.
QVariantMap windowSettings(const QString& title, const QBZTFoundItemsController& controller);

// The step of a save, by its progress text: "saving_baskets",
// "saving_window", then "saving_file".
using SaveStep = std::function<void(const QString& stepKey)>;
// Builds the root dictionary; *written is the number of item entries. Stops
// (answering an empty map) when stopped() says so.
QVariantMap buildRoot(const SaveRequest& request, int* written = nullptr,
                      const std::function<bool()>& stopped = {}, const std::function<void(int)>& progress = {},
                      const SaveStep& step = {});
// Writes the file atomically. No entry, or a write that fails: false, with
// the reason in *error; the file at path is not touched.
bool writeSavedResult(const QString& path, const SaveRequest& request, QString* error = nullptr,
                      const std::function<bool()>& stopped = {}, const std::function<void(int)>& progress = {},
                      const SaveStep& step = {});

// A file read back.
struct ReadOutcome {
    bool ok = false;
    QString error;                    // the reason, naming the file, when !ok
    SearchResultList list;            // the rebuilt nodes
    int rebuilt = 0;
    quint32 notFound = 0;
    // Entries shown in no group: the file at the saved path differs from the
    // one saved, or an older file's item was found again by its inode alone.
    quint32 changed = 0;
    QVariantMap windowSettings;       // checked values only
    QVariantMap basketsSettings;      // checked values only
};
// The file at path, its items rebuilt from the file system now.
ReadOutcome readSavedResult(const QString& path, const std::function<bool()>& stopped = {},
                            const std::function<void(int)>& progress = {});

// The "searchDidTerminate" dictionary of a file read back.
QVariantMap resultDictionary(const ReadOutcome& outcome, qint32 searchDelegate, qint32 savedResultCntrl);

// The localized text that marks a stopped search in a window title.
QString incompleteText();

} // namespace savedresult

// Runs a save or a reopening off the main thread and tells the user how it
// went. One object serves one job at a time.
class QBZTSavedResult : public QObject {
    Q_OBJECT
public:
    explicit QBZTSavedResult(QObject* parent = nullptr);
    ~QBZTSavedResult() override;

    // Saving: writes request to path on a worker; `saveDidEnd` follows on
    // the main thread.
    void saveToPath(const QString& path, const savedresult::SaveRequest& request);

    // Reading. prepare makes the search window ready for the result (it
    // takes the new, empty search controller) and answers the window's
    // identity text, to which "searchDidTerminate" is posted.
    using PrepareSearchWindow = std::function<QString(std::unique_ptr<QBZTSearchController>)>;
    void openWithURL(const QString& path, PrepareSearchWindow prepare);

    // Called by the column (or on Stop) when the baskets are restored.
    Q_INVOKABLE void basketsDidTerminated();
    // The manual baskets being restored tell how many of their items were
    // looked up so far.
    Q_INVOKABLE void setProcessedCount(qint64 count);
    // The count the progress sheet shows.
    int processedCount() const { return share_->processed.load(); }

    // The progress sheet of the jobs (shown for jobs of 0.5 s or more).
    QBZTJobProgress* jobProgress() const { return jobProgress_; }

    bool jobIsTerminated() const { return jobIsTerminated_.load(); }
    quint32 filesNotFoundCount() const { return filesNotFoundCount_; }
    quint32 filesChangedCount() const { return filesChangedCount_; }
    QPointer<QBZTFoundItemsController> continuedController() const { return continued_; }
    void setWasStopped(bool on)
    {
        wasStopped_ = on;
        if (on)
            share_->stop = true;
    }

    // How messages reach the user (installed by the window widgets; without
    // one they go to the log). key: the error or note key; detail: the
    // formatted count or the reason.
    using MessageSink = std::function<void(const QString& key, const QString& message, const QString& detail)>;
    static void setMessageSink(MessageSink sink);
    static void showMessage(const QString& key, const QString& message, const QString& detail);

signals:
    void saveDidEnd(bool ok, const QString& error);
    void readDidEnd(bool ok, const QString& error);
    void restoreDidEnd();

private:
    void readDidFinish(std::shared_ptr<savedresult::ReadOutcome> outcome, PrepareSearchWindow prepare);
    void continueSavedResultWithController(qint64 itemsCntrl);
    void showMessages();
    // What a worker shares with this object: the worker keeps it to its
    // end, so this object may go (Quit) while a worker is still in a read.
    struct WorkerShare {
        std::atomic<bool> stop{false};
        std::atomic<bool> ended{false};
        std::atomic<int> processed{0};
        // The step of a save that the sheet shows (0: the items, then the
        // baskets, the window and the file).
        std::atomic<int> step{0};
    };
    // Stops the current worker: joined when it has ended, let go otherwise.
    void releaseWorker();
    // Releases the current worker and answers the share of the next one.
    std::shared_ptr<WorkerShare> newWorkerShare();
    std::shared_ptr<WorkerShare> share_ = std::make_shared<WorkerShare>();

    bool stopped() const;
    QBZTJobProgress::Job progressJob(const QString& infoKey);

    QBZTJobProgress* jobProgress_ = nullptr;
    std::thread worker_;
    std::atomic<int> toProcess_{0};
    std::atomic<bool> jobIsTerminated_{true};
    std::atomic<bool> wasStopped_{false};
    quint32 filesNotFoundCount_ = 0;
    quint32 filesChangedCount_ = 0;
    bool showInfomationPanel_ = false;
    bool basketsDone_ = true;
    QVariantMap basketsSettings_;
    QPointer<QBZTFoundItemsController> continued_;
    QString path_;
};

} // namespace ferrow
