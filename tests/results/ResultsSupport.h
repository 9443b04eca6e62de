#pragma once
// Fixtures of the result-window tests: a real search over a TempTree whose
// result dictionary is kept (not taken), preferences published for the test,
// a basket column that records what it is asked, a window view and an alert
// presenter that record what they are told.
#include "PreferenceFixtures.h"
#include "SearchFixtures.h"
#include "TestSupport.h"

#include "engine/QBZTSearchController.h"
#include "engine/QBZTSearchProgressDelegate.h"
#include "foundation/QBFerrowAppPreferences.h"
#include "foundation/QBZTErrorDelegate.h"
#include "foundation/QBZTPreferences.h"
#include "results/QBZTBasketColumn.h"
#include "results/QBZTFoundItemsController.h"
#include "results/QBZTResultPanel.h"

#include <gtest/gtest.h>

#include <QMutex>
#include <QObject>
#include <QPoint>
#include <QStringList>
#include <QVariantMap>

#include <atomic>
#include <memory>
#include <vector>

namespace ferrow::test::results {

// Publishes a preferences controller with the application's defaults for the
// life of the object.
class PublishedPreferences : public TestPreferences {
public:
    PublishedPreferences()
        : TestPreferences(QStringLiteral("org.ferrow.resultstest"))
    {
    }
};

// An alert presenter that answers the default button and keeps the requests.
class RecordingPresenter : public QBZTAlertPresenter {
public:
    RecordingPresenter();
    ~RecordingPresenter() override;
    int present(const QBAlertRequest& request, QBZTErrorDelegate& controller) override;
    QList<QBAlertRequest> requests;
    int answer = kAlertDefaultReturn;
};

// A real search over folders of a tree. The result dictionary is kept as the
// search posted it; the search controller stays alive until the object goes.
class SearchRun : public QObject, public SilentSearchProgress {
    Q_OBJECT
public:
    SearchRun(const QStringList& folders, const QVariantMap& criteria);
    ~SearchRun() override;
    const QVariantMap& result() const { return result_; }
    QBZTSearchController& engine() { return *engine_; }

private:
    std::unique_ptr<QBZTSearchController> engine_;
    QVariantMap result_;
};


// Makes a tree of three duplicate groups (3, 2 and 2 copies) and two unique
// files under "loc"; answers the path of "loc".
QString makeDuplicatesTree(TempTree& tree);

// A basket column that records every call ("name:arg" texts) and keeps a
// plain list of baskets. Thread-safe.
class RecordingBasketColumn : public QObject, public QBZTBasketColumn {
    Q_OBJECT
public:
    struct Basket {
        enum Kind { AllItems, Label, Smart, Manual } kind = AllItems;
        int label = -1;
        QString title;
        bool user = false;
        bool service = false;
        std::optional<FoundItemList> items;
        QVariantList columns;
        qint32 count = 0;
        quint64 size = 0;
    };

    explicit RecordingBasketColumn(bool withAllItemsBasket = true);

    QStringList calls() const;
    int countOf(const QString& prefix) const;
    void addBasket(const Basket& b);
    void select(int index) { selected_ = index; }
    Basket basket(int index) const;
    QBZTResultPanel* panel = nullptr;
    std::atomic<int> running{0};   // jobs reported busy

    void setIsSameSearch(bool on) override { record("setIsSameSearch", on); }
    void setIsSearchSong(bool on) override { record("setIsSearchSong", on); }
    void setIsSearchExif(bool on) override { record("setIsSearchExif", on); }
    void setIsiTunes(bool on) override { record("setIsiTunes", on); }
    void setIsiPod(bool on) override { record("setIsiPod", on); }
    void setIsiPhoto(bool on) override { record("setIsiPhoto", on); }
    void setIsMail(bool on) override { record("setIsMail", on); }
    void setIsAperture(bool on) override { record("setIsAperture", on); }
    void setIsMulipleLocations(bool on) override { multiple_ = on; record("setIsMulipleLocations", on); }
    bool isMulipleLocations() const override { return multiple_; }
    void setItemsCheckedCount(quint32 c) override { record("setItemsCheckedCount", c); }
    void setIsFolderCompareContent(bool on) override { record("setIsFolderCompareContent", on); }
    void setIsPriority(bool on) override { record("setIsPriority", on); }
    void setLocationPriorityInfo(const QVariantList&) override { record("setLocationPriorityInfo", 0); }
    void setSavedBasketIsWorking(bool on) override { record("setSavedBasketIsWorking", on); }
    void setBasketSegBtnEnabled(bool on) override { record("setBasketSegBtnEnabled", on); }
    QBZTResultPanel* resultPanelCntrl() const override { return panel; }

    int basketsCount() const override;
    int currSelected() const override { return selected_; }
    int lastBasketPosition() const override { return basketsCount() - 1; }
    QObject* basketAtIndex(int) const override { return nullptr; }
    QString basketTitleAtIndex(int index) const override;
    void setNeedsDisplayOfBasketAtIndex(int index) override { record("redraw", index); }
    void setNeedsDisplayOfMainBasketView() override { record("redrawMain", 0); }
    void doAddLabelBaskets(const QVariantMap& info) override;
    int addSavedSmartBasket(const QVariantMap& record, bool makeIsKey) override;
    void createStrategyBasket(const QVariantMap&) override;
    QVariantList sortedByIdBasketsDictionary(const QVariantMap& baskets) const override;
    void newSearchBasketWithDict(const QVariantMap& dict) override;
    void changeAllBasketIcon(int count) override { record("changeAllBasketIcon", count); }

    void jobForDisplayingDidStart() override { record("jobForDisplayingDidStart", 0); }
    void jobForDisplayingDidEnd() override { record("jobForDisplayingDidEnd", 0); }
    void jobDidStartForBaketAtIndex(int i) override { ++running; record("jobDidStart", i); }
    void jobDidEndForBaketAtIndex(int i) override { --running; record("jobDidEnd", i); }
    void loadDefaultDidStartForBaketAtIndex(int i) override { ++running; record("loadDefaultDidStart", i); }
    void loadDefaultDidEndForBaketAtIndex(int i) override { --running; record("loadDefaultDidEnd", i); }
    bool jobDidTerminate() const override { return true; }
    bool basketsCurrJobs() const override { return running.load() == 0; }

    bool isBasketLabelAtIndex(int i) const override { return kindAt(i) == Basket::Label; }
    bool isBasketManualAtIndex(int i) const override { return kindAt(i) == Basket::Manual; }
    bool isBasketSmartAtIndex(int i) const override { return kindAt(i) == Basket::Smart; }
    bool isUserBasketAtIndex(int i) const override;
    bool isServicesAtIndex(int i) const override;
    bool isRightBasketForDragAtIndex(int i) const override;
    int labelIDAtIndex(int i) const override;
    void setItemsCountForBasketAtIndex(int index, qint32 count) override;
    void setItemsSizeForBasketAtIndex(int index, quint64 size) override;
    std::optional<FoundItemList> smartItemsAtIndex(int index) const override;
    std::optional<FoundItemList> manualItemsAtIndex(int index) const override;
    void setSmartBasketItems(const FoundItemList& items, int index) override;
    QVariantMap searchCriteriaAtIndex(int) const override { return {}; }
    QVariantList smartBasketColumnsAtIndex(int index) const override;
    void setSmartBasketColumns(const QVariantList& columns, int index) override;
    QBZTSortDescriptors currentSortDescriptorsAtIndex(int) const override { return sort_; }
    void setCurrentSortDescriptors(const QBZTSortDescriptors& d, int) override { sort_ = d; }
    void setCriteriaDescription(const QString&, int index) override { record("setCriteriaDescription", index); }
    void setCriteriaDescriptionInfos(const QVariantList&) override {}
    void setiBrowserInfo(const QVariantMap&, QObject*) override {}
    QVariantMap savediBrowserInfOfBasketAtIndex(int) const override { return {}; }

    QVariantList searchBaskets() const;

private:
    void record(const char* name, qint64 value);
    Basket::Kind kindAt(int index) const;

    mutable QMutex mutex_;
    QStringList calls_;
    std::vector<Basket> baskets_;
    std::atomic<int> selected_{0};
    std::atomic<bool> multiple_{false};
    QBZTSortDescriptors sort_;
    QVariantList searchBaskets_;
};

// A found-items controller with the column as its basket column and
// delegate, showing in the panel, with the list of the result built (waited
// for up to 20 seconds).
inline std::unique_ptr<QBZTFoundItemsController> builtController(const QVariantMap& result,
                                                                 RecordingBasketColumn& column, QBZTResultPanel& panel)
{
    auto c = std::make_unique<QBZTFoundItemsController>(nullptr, &column, &column);
    c->setResultPanel(&panel);
    c->createListWithResult(result);
    EXPECT_TRUE(waitUntil([&] { return c->listIsBuilt(); }, 20000));
    return c;
}

// A window view that records what the panel tells it.
class RecordingView : public QBZTResultWindowView {
public:
    void setWindowTitleText(const QString& t) override { title = t; }
    void moveWindowBy(int dx, int dy) override { moved += QPoint(dx, dy); }
    void showWindow(bool activate) override
    {
        shown = true;
        activated = activate;
    }
    void setStatusText(const QString& t) override { status = t; }
    void setSpinning(bool on) override { spinning = on; }
    void setStopButtonVisible(bool on) override { stopVisible = on; }
    void setSearchPlaceholder(const QString& t) override { placeholder = t; }
    void beep() override { ++beeps; }
    QObject* windowObject() override { return &window; }

    QObject window;
    QString title, status, placeholder;
    QPoint moved;
    bool shown = false, activated = false, spinning = false, stopVisible = false;
    int beeps = 0;
};

} // namespace ferrow::test::results
