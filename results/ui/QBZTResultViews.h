#pragma once
// The found items of a result window in one of two views over the same
// model: the outline list with the path bar under it (a vertical split whose
// divider stops at 116 points from the top and 29 from the bottom), or the
// image browser with its zoom slider, sort pop-up and a breadcrumb. A
// segmented switch chooses ("Show Result by QuickLook View"); the view that
// is left stays alive with its geometry.
#include "results/QBZTImageBrowserState.h"
#include "results/QBZTPathList.h"

#include <QWidget>

#include <memory>

class QButtonGroup;
class QSlider;
class QSplitter;
class QStackedWidget;
class QToolButton;
class QMenu;

namespace ferrow {

class QBResultIKBrowser;
class QBZTFoundListOutlineView;
class QBZTPathBar;
class QBZTResultList;
class QBZTResultPanel;

class QBZTResultViews : public QWidget {
    Q_OBJECT
public:
    QBZTResultViews(QBZTResultPanel* panel, QBZTFoundListOutlineView* listView, QWidget* parent = nullptr);
    ~QBZTResultViews() override;

    QBResultIKBrowser* browser() const { return browser_; }
    QBZTPathBar* listPathBar() const { return listPathBar_; }
    QBZTPathBar* browserPathBar() const { return browserPathBar_; }
    QSplitter* listHorizontalSplit() const { return listSplit_; }
    QWidget* iBSuperview() const { return ibSuperview_; }
    QBZTBrowserSortMenu& sortMenu() { return sortMenu_; }
    QBZTViewSwitch& viewSwitch() { return switch_; }
    bool showsBrowser() const;

    // `switchViewAction:` (tag 2 the browser, else the list).
    void switchViewAction(int tag);
    // `sortPopupAction:`.
    void sortPopupAction(int tag);
    // `zoomSliderAction:` with a value 0..1.
    void zoomSliderAction(double zoom);
    // `setupSortMenu` for the result on display and the browser's order.
    void intitializeiBrowserStuff();
    void updateSortDecriptorForiBrowser();
    QBZTSortDescriptors iBrowserSDescriptors() const { return order_; }
    // The path shown by the bar of the view on screen.
    QString shownPath() const;

private:
    void buildListHalf();
    void buildBrowserHalf();
    void buildSwitchBar();
    void showResultByQuickLookView(bool browser);
    void rebuildSortMenu();
    int sortMenuKind() const;
    // The subtitle rectangle of the first cell (or of the cell size when
    // there is none).
    QRectF subtitleFrame() const;
    void browserSelectionDidChange();
    void listSelectionDidChange();
    void markMenu();

    QBZTResultPanel* panel_;
    QBZTResultList* list_;
    QBZTFoundListOutlineView* listView_;
    QStackedWidget* stack_ = nullptr;
    QSplitter* listSplit_ = nullptr;
    QWidget* ibSuperview_ = nullptr;
    QBResultIKBrowser* browser_ = nullptr;
    QSlider* zoomSlider_ = nullptr;
    QToolButton* sortPopup_ = nullptr;
    QMenu* sortPopupMenu_ = nullptr;
    QButtonGroup* switchViewSegment_ = nullptr;
    QWidget* browserTools_ = nullptr;
    std::unique_ptr<QBZTPathList> listPath_;
    std::unique_ptr<QBZTPathList> browserPath_;
    QBZTPathBar* listPathBar_ = nullptr;
    QBZTPathBar* browserPathBar_ = nullptr;
    QBZTBrowserSortMenu sortMenu_;
    QBZTViewSwitch switch_;
    QBZTSortDescriptors order_;
    int menuKind_ = -1;
    std::unique_ptr<class BrowserSubtitleSource> subtitles_;
};

} // namespace ferrow
