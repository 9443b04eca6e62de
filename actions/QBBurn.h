#pragma once
// Burning found items to CD or DVD: the burn options sheet's logic and the
// burner behind it.
//
// The result list makes one QBBurn per window and calls showPanelWithDict()
// after parking the window's items. The sheet chooses which parked items,
// the disc name and whether folders are kept; Burn starts the result list's
// doContinueBurn() on a thread of its own, which hands the items back with
// setBurnItems(). QBBurn then builds the disc's folder on its preparation
// thread and runs the drive chooser and the burn (xorriso, DiscRecorder.h) on
// the main thread, once per disc. Plain files that do not fit one disc are
// spread over several, largest first.
//
// The sheet (ui/QBBurnSheet.h) is a view: it shows the fields below on
// fieldsChanged(), forwards its buttons, and runs the drive chooser through
// setSetupPanelRunner(). Flags and counters are atomics shared with the
// worker threads; the main thread polls them with a 0.1 s timer.
#include "actions/DiscRecorder.h"
#include "foundation/QBVolumeUtilities.h"
#include "results/QBZTFoundItem.h"
#include "results/QBZTFoundItemsController.h"

#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QVariantMap>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class QThread;

namespace ferrow {

// The burner as the result list's preparation sees it (QBBurn is one): the
// stop flag and counters of the sheet, and the hand-over of the items.
class QBZTBurnTarget : public QBZTProgressDelegate {
public:
    // Hands over the items to burn and ends the preparation.
    virtual void setBurnItems(const FoundItemList& items, quint64 totalSize, const QVariantMap& info) = 0;
};

// The result list as the burner asks it.
class QBBurnDelegate {
public:
    virtual ~QBBurnDelegate() = default;
    // Total size of the parked items that option selects (1 unflagged, 2
    // flagged, else all); their number is added to *foundCount.
    virtual quint64 sizeOfParkedItemsWithFlagOption(int option, qint32* foundCount) = 0;
    // {"discName", "option", "preserveDirOption"} or {"cancel": YES}; runs on
    // a thread the burner starts, and ends with exactly one
    // burner->setBurnItems() unless it was a cancel.
    virtual void doContinueBurn(const QVariantMap& request, QBZTBurnTarget* burner) = 0;
};

// A file, a folder or a virtual folder of the disc being prepared.
struct DRFSObject;
using DRFSObjectPtr = std::shared_ptr<DRFSObject>;
struct DRFSObject {
    QString name;        // the name on the disc
    QString sourcePath;  // the item on disk; empty for a virtual folder
    std::vector<DRFSObjectPtr> children;

    bool isVirtual() const { return sourcePath.isEmpty(); }
    static DRFSObjectPtr virtualFolder(const QString& name);
    static DRFSObjectPtr item(const QString& path, const QString& name);
    // Adds a child; a name already taken in this folder gets " 2", " 3" ...
    // before its extension, so no item hides another on the disc.
    void addChild(const DRFSObjectPtr& child);
    DRFSObjectPtr childNamed(const QString& n) const;
    // One (disk path, disc path) pair per item below this folder, whose disc
    // path is discPath ("" for the root).
    void unroll(const QString& discPath, QList<DiscMapping>& out) const;
};

// A node of the folder-mirroring tree: the folder, its path relative to the
// disc, and the nodes below it.
struct BurnFolderNode {
    DRFSObjectPtr folder;
    QString name;
    std::vector<BurnFolderNode> child;
};

class QBBurn : public QObject, public QBZTBurnTarget {
    Q_OBJECT
public:
    explicit QBBurn(QObject* parent = nullptr);
    ~QBBurn() override;

    // ---- The sheet ------------------------------------------------------------
    // {"delegate": QBBurnDelegate* as QObject* (the result list),
    //  "window": the result window, "isFolderCompareContent", "isExcludeFolder"}
    // The delegate is given separately since it need not be a QObject.
    void showPanelWithDict(const QVariantMap& dict, QBBurnDelegate* delegate);
    // The option cell chosen (1 unflagged, 2 flagged, 0 all).
    void optionsMtxAction(int option);
    void setDiscName(const QString& name) { discNameField_ = name; }
    void setPreserveDirectories(bool on) { preserveDir_ = on; }
    // Burn (tag 1) or Cancel/Stop (any other tag).
    void performAction(int tag);
    void closeOptionsPanel();

    // ---- Progress delegate (the result list's thread) ------------------------------
    bool wasStopped() const override { return wasStopped_.load(); }
    void setAlreadyCheckedCount(int count) override { alreadyCheckedCount_ = count; }
    QString infoFld() const override;
    void updateFieldInfoWithString(const QString& text) override;

    // The result list hands the items back, exactly once per Burn.
    void setBurnItems(const FoundItemList& items, quint64 totSize, const QVariantMap& otherInfo) override;

    // ---- Drive chooser ----------------------------------------------------------
    // Runs the setup panel modally on the main thread: answers the drive the
    // user chose (one of DiscRecorder::devices(), for which
    // setupPanelDeviceContainsSuitableMedia answered true), or an empty text
    // when the user cancelled.
    using SetupPanelRunner = std::function<QString(QBBurn& burn)>;
    void setSetupPanelRunner(SetupPanelRunner runner) { setupRunner_ = std::move(runner); }
    // The disc image file the user chose in the panel (a drive of
    // DiscRecorder::imageTarget()); the only drive besides the listed ones
    // that a burn accepts. Empty: none.
    void setImageTarget(const QString& drive) { imageTarget_ = drive; }
    bool isOfferedDrive(const QString& drive) const;
    // Every listed drive may be a target.
    bool setupPanelDeviceCouldBeTarget(const DiscDevice&) const { return true; }
    // The space check of the medium in drive; prompt gets the reason when no.
    bool setupPanelDeviceContainsSuitableMedia(const QString& drive, QString& prompt);

    // ---- Pure pieces -------------------------------------------------------------
    // Items that join the next disc of writable space S: indices into sizes
    // (each at least 4096), taken in order while the total stays strictly
    // below S.
    static std::vector<size_t> splitForDisc(const std::vector<quint64>& sizes, quint64 S);
    static quint64 burnSize(quint64 size) { return size < 4096 ? 4096 : size; }
    // Adds an item to the folder tree (preserving folders); false when the
    // item is left out (a volume's own mount point).
    bool addPreservingDirOfChild(const DRFSObjectPtr& child, std::vector<BurnFolderNode>& tree,
                                 const QString& itemPath);
    static DRFSObjectPtr addChild(const QString& path, std::vector<BurnFolderNode>& array, bool& wasFound);
    static void unrollTreeWithArray(std::vector<BurnFolderNode>& array, const DRFSObjectPtr& folder);
    // The disc's folder of the items (main entry of one disc's preparation).
    DRFSObjectPtr createVirtualFolderWithName(const QString& name, const FoundItemList& items, bool preserve);
    // The volumes the folder mirroring names (tests give a fixed table).
    void setVolumeUtilities(std::shared_ptr<QBVolumeUtilities> v) { volumes_ = std::move(v); }

    // ---- State the sheet shows -----------------------------------------------------
    QString countText() const { return countText_; }
    QString sizeText() const { return sizeText_; }
    QString infoText() const { return infoText_; }
    QString itemsInfoText() const { return itemsInfoText_; }
    QString sizeProcessedText() const { return sizeProcessedText_; }
    bool progressPairsVisible() const { return progressVisible_; }
    bool burnEnabled() const { return burnEnabled_; }
    QString cancelTitle() const { return cancelTitle_; }
    bool isSpinning() const { return spinning_; }
    bool sheetIsVisible() const { return sheetVisible_; }
    QObject* sheetWindow() const { return window_; }
    QString discNameField() const { return discNameField_; }
    bool preserveDirectories() const { return preserveDir_; }
    int selectedOption() const { return option_; }
    bool isWorking() const { return isWorking_.load(); }
    int beepCount() const { return beeps_.load(); }
    // The last burn's outcome (the progress panel shows it).
    bool lastBurnOk() const { return lastBurnOk_; }
    QString lastBurnFailure() const { return lastBurnFailure_; }
    DiscBurn* currentBurn() const { return currentBurn_; }
    // Whether every thread of the job has ended (tests).
    bool jobThreadsDone() const;
    // Its window goes: the preparation and the burn stop, their threads are
    // let go from their waits for the main thread and joined without the
    // event loop.
    void endWithoutWindow();

signals:
    void fieldsChanged();
    void sheetShown(QObject* window);
    void sheetEnded();
    void beepRequested();
    // A burn started; the view shows its progress, as a sheet on window when
    // there is one, else as a panel.
    void burnStarted(DiscBurn* burn, QObject* window);
    // A question for the user: the answer is 1 for Continue.
    void burnFinished(bool ok, const QString& failure);

private:
    void changed();
    void beep();
    void updateProgressStatus();
    void doPrepareBurn();
    void prepareToBurn(FoundItemList items, const QVariantMap& info);
    bool showBurnPanel();
    void doSetupMultipleDiscs(quint64 space);
    void setupMultipleDiscs(quint64 space);
    int askFileGreaterDiscOfSize(quint64 space);
    int askUserMultipleDiscs(const QString& prompt, const QString& message);
    void waitUntilMultipleDiscsDidFinish();
    void waitUntilBurnDidFinish();
    void startBurn(const QString& drive);
    void burnProgressPanelDidFinish(bool ok, const QString& failure);
    template <typename F>
    void onMainThread(F&& f);
    QString sizeString(quint64 size) const;
    QThread* startThread(std::function<void()> body);

    QBBurnDelegate* delegate_ = nullptr;
    QString imageTarget_;
    QPointer<QObject> window_;
    QVariantMap panelDict_;
    SetupPanelRunner setupRunner_;
    std::shared_ptr<QBVolumeUtilities> volumes_;
    QTimer* pTimer_ = nullptr;

    // Sheet fields.
    QString countText_, sizeText_, infoText_, itemsInfoText_, sizeProcessedText_, cancelTitle_;
    QString discNameField_;
    bool preserveDir_ = false;
    int option_ = 0;
    bool progressVisible_ = false;
    bool burnEnabled_ = false;
    bool spinning_ = false;
    bool sheetVisible_ = false;
    QString discName_;

    bool isFolderCompareContent_ = false;
    std::atomic<bool> isWorking_{false};
    std::atomic<bool> wasStopped_{false};
    std::atomic<int> alreadyCheckedCount_{0};
    std::atomic<int> itemsToBurnCount_{0};
    std::atomic<quint64> sizeToBurn_{0};
    std::atomic<quint64> currSizeToBurn_{0};
    std::atomic<quint64> writableSpace_{0};
    std::atomic<bool> burnDidFinish_{false};
    std::atomic<bool> multipleDiscsIsWorking_{false};
    std::atomic<bool> multipleDiscsCanContinue_{false};
    std::atomic<bool> multipleDiscsAlreadyAsked_{false};
    std::atomic<bool> discTooSmall_{false};
    std::atomic<bool> oneDiscBurn_{true};
    std::atomic<int> beeps_{0};

    QMutex itemsLock_;
    FoundItemList burnItems_;
    quint64 burnSize_ = 0;
    QVariantMap burnDict_;
    DRFSObjectPtr folderToBurn_;
    QPointer<QObject> resultBurnWindow_;
    QPointer<DiscBurn> currentBurn_;
    bool lastBurnOk_ = false;
    QString lastBurnFailure_;
    QList<QThread*> threads_;
    std::shared_ptr<MainThreadGate> gate_ = MainThreadGate::create();
};

} // namespace ferrow
