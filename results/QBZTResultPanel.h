#pragma once
// The controller of one result window, without its widgets.
//
// The panel titles the window, describes its toolbar, starts the loading of
// the found items, shows progress and short status messages in the status
// line, decides whether the window may close and announces the closing
// ("resultWindowCommunications"). The widgets (results/ui/QBZTResultWindow)
// implement QBZTResultWindowView and forward the window's events here.
#include "QBZTBasketColumn.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QVariantMap>

#include <functional>
#include <memory>

namespace ferrow {

class QBZTFoundItemsController;
class QBZTResultList;

// A job the status line follows.
class QBZTWatchedJob {
public:
    virtual ~QBZTWatchedJob() = default;
    // YES when idle.
    virtual bool jobDidTerminate() const = 0;
    // Seconds since 1970 when the job began; 0 when not told.
    virtual double startTime() const = 0;
};

// What the panel does to its window.
class QBZTResultWindowView {
public:
    virtual ~QBZTResultWindowView() = default;
    virtual void setWindowTitleText(const QString& title) = 0;
    // Moves the window by (dx, dy) in screen coordinates (y downwards).
    virtual void moveWindowBy(int dx, int dy) = 0;
    // Shows the window; activate: make it the key window too.
    virtual void showWindow(bool activate) = 0;
    virtual void setStatusText(const QString& text) = 0;
    virtual void setSpinning(bool on) = 0;
    virtual void setStopButtonVisible(bool on) = 0;
    virtual void setSearchPlaceholder(const QString& text) = 0;
    virtual void openDrawer() {}
    // Shows or hides Quick Look of the selected items (the drawer's toggle).
    virtual void toggleQuickLook() {}
    virtual void beep() = 0;
    // The window's identity in the registry ("windowNumber").
    virtual QObject* windowObject() = 0;
};

class QBZTResultPanel : public QObject {
    Q_OBJECT
public:
    // One toolbar entry, as the window builds it.
    struct MenuEntry {
        QString title;
        QString action;   // the receiver's operation
        int tag = 0;
    };
    struct ToolbarItem {
        QString identifier;
        QString label;
        QString paletteLabel;
        QString toolTip;
        QString image;        // resource name; empty for the search field
        QString target;       // "resultList" or "drawer"
        QString action;
        int tag = 0;
        QSize minSize;        // the search field: 50 to 400 points wide
        QSize maxSize;
        QList<MenuEntry> menu;   // pull-downs: title item first (tag -1000)
    };
    struct SearchMenuEntry {
        int tag = 0;          // 0: separator
        QString title;
        bool checked = false;
    };
    static inline const QString kSpace = QStringLiteral("NSToolbarSpaceItem");
    static inline const QString kFlexibleSpace = QStringLiteral("NSToolbarFlexibleSpaceItem");
    static constexpr int kStatusMessageMs = 20000;
    static constexpr int kProgressTickMs = 300;

    explicit QBZTResultPanel(QObject* parent = nullptr);
    ~QBZTResultPanel() override;

    void setView(QBZTResultWindowView* view) { view_ = view; }
    QBZTResultWindowView* view() const { return view_; }
    // The basket column of the window (null until there is one).
    // columnObject: the column's identity on the bus (its registry text).
    void setBasketCntrl(QBZTBasketColumn* column, QObject* columnObject)
    {
        basketCntrl_ = column;
        basketColumnObject_ = columnObject;
    }
    QBZTBasketColumn* basketCntrl() const { return basketCntrl_; }
    QObject* basketColumnObject() const { return basketColumnObject_; }
    // The registry text of the window (the panel's own without a view).
    QString windowIdString() const;
    QBZTResultList* resultList() const { return resultList_.get(); }
    QBZTFoundItemsController* foundItemsController() const;
    QString idString() const;

    // ---- Toolbar ------------------------------------------------------------------
    void setupToolbar();
    QStringList toolbarIdentifiers() const { return toolbarIdentifiers_; }
    ToolbarItem toolbarItem(const QString& identifier) const;
    QList<SearchMenuEntry> toolbarSearchMenu() const;
    QString searchPlaceholder() const { return placeholder_; }
    void setPlaceholderSearchStringWithTag(int tag);
    // A pick in the search field's menu: 1, 2, 4 store the choice; 100 and
    // 101 store "Create Search Basket" and change the placeholder.
    void toolBarSearchMenuAction(int tag);
    // The search field's text was entered: answers the index of the first
    // match, or -1.
    qsizetype toolBarSearchAction(const QString& text);

    // ---- Showing a result -----------------------------------------------------------
    void showResult(const QVariantMap& result);
    QString setWindowName(bool sameSearch, bool uniqueSearch, bool incomplete, bool emptyFolders);
    QString windowTitle() const { return title_; }
    void setShowWindowTerminated(bool on) { showWindowTerminated_ = on; }
    bool showWindowTerminated() const { return showWindowTerminated_; }

    // ---- Activation ------------------------------------------------------------------------
    bool windowIsActive() const { return windowIsActive_; }
    void windowDidBecomeKey();
    void windowDidResignKey();

    // ---- Status line ----------------------------------------------------------------------
    void installInfoTimer(const QString& key);
    void updateInfoFieldFromTimer();
    // message: null leaves the text alone.
    void installProgressTimerWithMessage(const QString& message, QBZTWatchedJob* object);
    void updateProgressStatus();
    void abortJobAction();
    QString statusText() const { return statusText_; }
    bool isSpinning() const { return spinning_; }
    bool stopButtonVisible() const { return stopVisible_; }
    bool progressTimerActive() const { return pTimer_ != nullptr; }
    bool messageTimerActive() const { return oneShotTimer_ != nullptr; }
    int messageTimerInterval() const { return oneShotTimer_ ? oneShotTimer_->interval() : 0; }
    int progressTimerInterval() const { return pTimer_ ? pTimer_->interval() : 0; }
    void beep();

    // ---- Closing ---------------------------------------------------------------------------
    bool windowShouldClose();
    void windowWillClose();

    // The clock of the progress tick: seconds since 1970 (tests set their own).
    using Clock = std::function<double()>;
    void setClock(Clock clock) { clock_ = std::move(clock); }
    double now() const;

signals:
    void statusChanged();
    void titleChanged(const QString& title);
    void placeholderChanged(const QString& text);
    // The window became (true) or stopped being (false) the key window.
    void keyWindowChanged(bool isKey);
    // The window is closing.
    void windowClosing();

private:
    void addToolbarItem(const ToolbarItem& item);
    void setStatus(const QString& text);
    void stopProgressTimer();

    QBZTResultWindowView* view_ = nullptr;
    QBZTBasketColumn* basketCntrl_ = nullptr;
    QPointer<QObject> basketColumnObject_;
    std::unique_ptr<QBZTResultList> resultList_;
    QTimer* pTimer_ = nullptr;
    QBZTWatchedJob* watched_ = nullptr;
    QTimer* oneShotTimer_ = nullptr;
    bool infoStringAlreadyShown_ = false;
    bool showWindowTerminated_ = false;
    QStringList toolbarIdentifiers_;
    QList<ToolbarItem> toolbarItems_;
    QString placeholder_;
    bool windowIsActive_ = false;
    bool fieldContentChanged_ = false;
    QString statusText_;
    bool spinning_ = false;
    bool stopVisible_ = false;
    QString title_;
    Clock clock_;
};

} // namespace ferrow
