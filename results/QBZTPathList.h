#pragma once
// The path bar under the result list and the image browser: where the one
// selected found item lives, one row per folder from its volume down to the
// item, each indented one step further; or, when its pane is 23 points high
// or less (and always under the browser), a breadcrumb of the same path.
//
// Rows come from the mount table: the first row is the volume that holds the
// path (its name; the startup volume for "/"), then each folder below that
// volume's mount point, then the item. Components are read without following
// a link at their end; a component that cannot be read ends the walk, so a
// vanished item shows its volume's row alone. Runs without a display; the
// widget (results/ui/QBZTPathBar) is a thin view.
#include "foundation/QBVolumeUtilities.h"

#include <QList>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <optional>

namespace ferrow {

struct PathRow {
    QString name;       // as stored (kept bytes) or the volume's name
    QString path;       // up to and including this component
    bool isInvisible = false;
    int label = 0;      // Finder flags & 0x000E
    QVariantMap toMap() const;
};

// Shows an item selected in the file manager. The program installs the
// desktop's request (its folder opened where the file manager cannot select);
// without one, the item's folder is opened.
void SetItemRevealer(std::function<void(const QString& path)> revealer);
void RevealItem(const QString& path);

// The file URL of a path's exact bytes (a name that is not UTF-8 stays
// reachable).
QString FileUrlOfPath(const QString& path);
// Opens an item with the desktop's opener (xdg-open, never a shell), given
// the item's file URL. The runner, when set, gets the opener's arguments in
// place of starting it.
void SetDesktopOpenRunner(std::function<void(const QStringList& arguments)> runner);
void OpenItem(const QString& path);

class QBZTPathList {
public:
    // volumes: the mount table to use (tests give a fixed one); null for the
    // process's own.
    explicit QBZTPathList(const QBVolumeUtilities* volumes = nullptr);

    // Outside services the window gives: reveal one path, open paths.
    std::function<void(const QString&)> revealInFinderRequest;
    std::function<void(const QStringList&)> launchRequest;
    // The object of "createBasketWithLocation" (the window's id string).
    QString windowIdString;

    // `graphicPathWithStringPath:`: an empty path empties the bar.
    void graphicPathWithStringPath(const QString& path);
    QString currPath() const;
    // The rows (top first); empty when nothing is shown or the breadcrumb
    // face is up.
    const QList<PathRow>& rows() const { return pathArray_; }
    bool hasRows() const { return hasRows_; }
    // The rows of path, built now (also used by the breadcrumb's segments).
    QList<PathRow> rowsForPath(const QString& path) const;

    // The two faces: the breadcrumb (`pathBtn` visible) or the table.
    // `setPathBtnForView:`: YES the list's face, NO the browser's (always
    // the breadcrumb).
    void setPathBtnForView(bool list);
    bool isListView() const { return listView_; }
    bool pathBtnVisible() const { return !listView_ || collapsed_; }
    // The lower pane's height changed: answers whether the face changes
    // (the table fades out and the breadcrumb in, or the reverse).
    bool paneHeightChanged(double height);
    static bool isCollapsedHeight(double height) { return height <= 23; }

    // Divider limits of the list's split view.
    static double minimumDividerPosition() { return 116; }
    static double maximumDividerPosition(double splitHeight) { return splitHeight - 29; }
    // A proposed divider position, clamped; *switchFace is set when it was
    // clamped at the bottom (the pane switch starts).
    static double constrainSplitPosition(double proposed, double splitHeight, bool* switchFace = nullptr);

    // Selection of the table (row indexes) and the breadcrumb's clicked
    // component (empty for none).
    void setSelectedRows(const QList<int>& rows);
    const QList<int>& selectedRowIndexes() const { return selected_; }
    void setClickedComponentPath(const QString& path) { clicked_ = path; }
    // `path`: the clicked component, else the one selected row's path.
    QString path() const;
    QList<PathRow> selectedRows() const;
    bool selectedItemIsFolder() const;

    // Actions.
    void revealInFinder();
    void launchWithFinder();
    void doubleClick() { launchWithFinder(); }
    void newLocationBasketWithParent(bool parent, short option);
    void contextualMenuAction(int tag);
    void basketQuicklyAction(int tag);
    void fileMenuAction(int tag);

    // Validation.
    enum class Menu { Context, BasketWithFolder, BasketWithParent, AppBasketMenus, Other };
    bool validateMenuItem(Menu menu, int tag) const;
    // File menu: tag -4 (reveal) and -5 (open) are enabled (and aimed at
    // the path list) exactly when this answers true.
    bool fileMenuItemEnabled(int tag) const;

private:
    const QBVolumeUtilities& volumes() const;
    const QBVolumeUtilities* volumes_ = nullptr;
    mutable QRecursiveMutex pathLock_;
    QString currPath_;
    QList<PathRow> pathArray_;
    bool hasRows_ = false;
    bool listView_ = true;
    bool collapsed_ = false;
    QList<int> selected_;
    QString clicked_;
};

// The segments of a breadcrumb for path: the volume, then each component
// below its mount point ({name for display, path}).
QList<QPair<QString, QString>> BreadcrumbSegments(const QString& path, const QBVolumeUtilities& volumes);

} // namespace ferrow
