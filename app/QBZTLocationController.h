#pragma once
// The controller of one folder, volume or smart-folder row of the locations
// list: it keeps the location's facts and exclusions, gives the row's entry
// of the list to scan (a LocationEntry dictionary of exactly ten keys),
// takes a stored entry back, and knows the location's system items.
//
// Runs without a display; its row view is a QBZTScanLocation.
#include "app/LocationRowController.h"

#include <QList>
#include <QMimeData>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <memory>

namespace ferrow {

class QBZTScanListCntrl;
class QBZTScanLocation;

class QBZTLocationController : public LocationRowController {
    Q_OBJECT
public:
    // A controller for a LocationInfo dictionary; null for an empty one.
    static QBZTLocationController* initWithDict(const QVariantMap& info, QBZTScanListCntrl* delegate,
                                                QObject* parent = nullptr);
    ~QBZTLocationController() override;

    // The list's questions.
    QBZTScanListSuperview* locationView() const override;
    QBZTScanLocation* scanLocation() const { return locationView_; }
    QVariantMap locationToSearch(bool showFeedback) override;
    bool isDisk() const override { return isDisk_; }
    QString path() const override { return path_; }
    void setTriangleEnabled(bool on) override;
    bool isSelected() const override;
    void setIsSelected(bool on) override;
    int changeViewInSmallSize(bool small, bool animate) override;

    // Applies a stored entry to the row (ticks it, its priority, its
    // exclusions; with excludeSystemItems also the system items).
    void setLocation(const QVariantMap& entry, bool excludeSystemItems);
    // Ticks or unticks the row; unticking clears every exclusion. With
    // needsUpdate the row announces the change.
    void setLocationCheckValue(bool on, bool needsUpdate) override;

    // Exclusions.
    QStringList excludedItems() const { return excludedItems_; }
    // Adds the paths of the array that exist on disk (tilde expanded).
    void excludePathsFromArray(const QStringList& paths);
    // Excludes the system items and ticks the exclude-system box.
    void setExcludeSysItems();
    // Adds (or removes) the system items that exist under falsePath.
    void addSystemItems(bool add);
    bool hasSystemItems() const { return hasSystemItems_; }
    bool excludeSystemCheck() const { return excludeSystemCheck_; }
    bool excludeSystemCheckEnabled() const { return hasSystemItems_; }
    bool showInvisiblesCheck() const { return showInvisiblesCheck_; }
    void setShowInvisiblesCheck(bool on) { showInvisiblesCheck_ = on; emit exclusionsChanged(); }
    bool excludedPopupHidden() const { return excludedItems_.isEmpty(); }
    // The check boxes' action: tag 2 excludes the system items, tag 1 shows
    // invisible items in the browser.
    void checksAction(int tag, bool on);

    QString falsePath() const { return falsePath_; }
    QString name() const { return name_; }
    bool isSmartFolder() const { return isSmartFolder_; }
    bool isLocked() const { return isLocked_; }
    quint64 totSize() const { return totSize_; }
    quint64 totFreeSize() const { return totFreeSize_; }
    quint32 filesCount() const { return filesCount_; }
    quint32 foldersCount() const { return foldersCount_; }
    QStringList invisibleSystemItems() const { return invisibleSystemItems_; }
    QStringList visibleSystemItems() const { return visibleSystemItems_; }
    QBZTScanListCntrl* delegate() const;

    // The exclusion pop-up, rebuilt before it opens: the title, the
    // "Restore_Excluded" heading (disabled), the exclusions ascending without
    // regard to case (invisible ones only with show-invisibles; the
    // location's own path disabled), a separator and restore-all.
    struct PopupItem {
        enum Kind { Title, Heading, Exclusion, Separator, RestoreAll };
        Kind kind = Exclusion;
        QString title;
        bool enabled = true;
        bool dimmed = false;    // an invisible item
    };
    QList<PopupItem> excludedPopupItems() const;
    // A pop-up item was chosen (restore-all for the last item).
    void restoreExcludedAction(const QString& title, bool isLastItem);
    // Excludes one item of the browser.
    void excludePath(const QString& path);
    // The rows an Exclude button acts on: the selection when the pressed
    // row is in it, otherwise the pressed row alone; highest row first.
    static QList<int> rowsToExclude(int pressedRow, const QList<int>& selectedRows);
    // The drag of sub-locations: the folders among the paths, as file URLs
    // and as the private type (a property-list array of absolute paths);
    // null when there is no folder.
    static QMimeData* sublocationMimeData(const QStringList& paths);
    static QString sublocationPboardType() { return QStringLiteral("QBZTSublocationItemsPboardType"); }
    // The browser's menu: which tags apply to the rows (1 exclude, 2 add as
    // location, 3 reveal, 4 open).
    static bool validateBrowserMenuItem(int tag, const QList<bool>& rowsAreFolders);

    // ---- The sub-location browser ----
    // The root of the tree while the browser is open; null otherwise.
    class QBZTLocationTreeNode* rootItem() const { return rootItem_.get(); }
    // Lists the location afresh (folders and volumes at once; a smart folder
    // when its query answers).
    void reloadList();
    // The row's box opened / finished closing.
    void triangleDidOpen();
    void triangleDidClose();
    // The box's animation ended (the row's triangle says open or closed).
    void boxAnimationDidEnd();
    // A folder of the browser collapsed: its children are forgotten.
    void outlineViewItemDidCollapse(class QBZTLocationTreeNode* node);
    // Whether an item, or the folder holding it, is excluded.
    bool itemIsExcluded(const QString& path) const;
    // Excludes a node of the browser: its path joins the exclusions and the
    // node leaves its parent. The browser's model calls it.
    void excludeNode(class QBZTLocationTreeNode* node);
    // The row's menu: 1 reveals the location, 2 removes the selected rows.
    void contextualMenuAction(int tag);
    // The browser's menu on its rows' paths, highest row first: 2 adds them
    // as locations, 3 reveals the first, 4 opens them (1, exclude, is the
    // model's).
    void listContextualMenuAction(int tag, const QStringList& paths);
    // The open box's height.
    static constexpr int kBoxHeight = 210;

signals:
    // The exclusions or the check boxes changed (the row redraws its box).
    void exclusionsChanged();
    // The browser's tree is replaced (or dropped).
    void browserWillReset();
    void browserDidReset();
    // A node is about to leave / left its parent.
    void nodeWillBeRemoved(class QBZTLocationTreeNode* parent, int row);
    void nodeRemoved();

private:
    QBZTLocationController(QBZTScanListCntrl* delegate, QObject* parent);
    // The row as built ("ScanLocation").
    bool ScanLocation();
    void setUpWithInfo(const QVariantMap& info);
    void decideSystemItems();
    void afterExclusionsChanged(bool rebuildBrowser = true);
    void postProgress(bool start);
    void startSmartFolderQuery();

    QBZTScanLocation* locationView_ = nullptr;
    QPointer<QBZTScanListCntrl> delegate_;
    QString path_;
    QString falsePath_;
    QString name_;
    bool isLocked_ = false;
    bool isDisk_ = false;
    bool isSmartFolder_ = false;
    quint32 filesCount_ = 0;
    quint32 foldersCount_ = 0;
    quint64 totSize_ = 0;
    quint64 totFreeSize_ = 0;
    QStringList excludedItems_;
    QStringList invisibleSystemItems_;
    QStringList visibleSystemItems_;
    bool hasSystemItems_ = false;
    bool excludeSystemCheck_ = false;
    bool showInvisiblesCheck_ = false;
    std::unique_ptr<class QBZTLocationTreeNode> rootItem_;
    quint64 queryGeneration_ = 0;
};

// Whether a path (tilde expanded, absolute) is a location's path.
QString AbsoluteLocationPath(const QString& path);

} // namespace ferrow
