#pragma once
// Steps 9 to 16 of the strategy wizard: the locations, the rules of the
// strategy's smart basket, and the strategy's name.
#include "guided/QBZTSMSuperview.h"

#include <QList>
#include <QStringList>

#include <memory>
#include <optional>

class QMimeData;

namespace ferrow {

// The type of the drags of the locations list's sub-location tree.
inline QString SublocationPboardType() { return QStringLiteral("QBZTSublocationItemsPboardType"); }
// The absolute folder paths of such a drag; none when the data lacks the type.
QStringList SublocationPathsOfDrag(const QMimeData* data);
// Whether one path equals, lies inside or contains the other (at a separator).
bool PathsOverlap(const QString& a, const QString& b);
// Whether a dropped path may be taken: absolute, canonical (no link, "." or
// ".." on the way), an existing folder, and inside the location.
bool DroppedFolderIsSound(const QString& path, const QString& locationPath);

// The text, icon path and label of a location row as steps 11 and 13 show it.
struct LocationRowDisplay {
    QString text;
    QString iconPath;
    int label = 0;
    bool isLibrary = false;
};
LocationRowDisplay DisplayOfLocationRow(const QVariantMap& row);

// A step that watches the strategy's locations from the first time it is shown.
class QBZTSMLocationsStep : public QBZTSMSuperview {
    Q_OBJECT
public:
    using QBZTSMSuperview::QBZTSMSuperview;
    ~QBZTSMLocationsStep() override;
    void viewDidMoveToWindow() override;
    // The strategy's stored locations changed (userInfo: the new list to
    // scan dictionary, {"listToScan": entries}).
    virtual void strategyLocationsChanged(const QVariantMap& userInfo) = 0;
    bool notifAlreadyInstalled() const { return notifAlreadyInstalled_; }

protected:
    // The new list of a change, or the locations list's own.
    QVariantList listOfChange(const QVariantMap& userInfo) const;
    virtual void firstShown() {}
    bool notifAlreadyInstalled_ = false;
};

// Step 9: the user chooses locations in the search window's list.
class QBZTSMLocation : public QBZTSMSuperview {
    Q_OBJECT
public:
    explicit QBZTSMLocation(QObject* parent = nullptr);
    void viewDidMoveToWindow() override;
    int currChosenValue() override { return 10; }
};

// Step 10: starts the basket criteria; chooses the way by the locations.
class QBZTSMStartBasket : public QBZTSMSuperview {
    Q_OBJECT
public:
    explicit QBZTSMStartBasket(QObject* parent = nullptr);
    void setEmptyCriteria(const QVariantMap& criteria) { criteria_ = criteria; }
    const QVariantMap& emptyCriteria() const { return criteria_; }
    int currChosenValue() override;
    QVariantMap currChosenCriteria(const QVariantMap& criteria) override;

private:
    QVariantMap criteria_;
};

// Step 11: the locations whose items go into the basket.
class QBZTSMLabel : public QBZTSMLocationsStep {
    Q_OBJECT
public:
    explicit QBZTSMLabel(QObject* parent = nullptr);
    const QVariantList& items() const { return items_; }
    void setChecked(int row, bool on);
    void strategyLocationsChanged(const QVariantMap& userInfo) override;
    int currChosenValue() override;
    QVariantMap currChosenCriteria(const QVariantMap& criteria) override;
    void setSavedCriteria(const QVariantList& history, int nextIndex) override;
    void rebuildRows(const QVariantList& listToScan);

protected:
    void firstShown() override { rebuildRows(locationsArray()); }

private:
    QVariantList items_;
};

// A node of the keep step's tree.
struct KeepNode {
    QString path;
    bool isDirectory = true;         // a location; a kept sub-folder is not
    int label = 0;
    KeepNode* parent = nullptr;      // the location node of a kept sub-folder
    std::vector<std::unique_ptr<KeepNode>> child;
};

// Step 12: sub-folders of the marked locations whose items stay out.
class QBZTSMKeep : public QBZTSMLocationsStep {
    Q_OBJECT
public:
    explicit QBZTSMKeep(QObject* parent = nullptr);
    ~QBZTSMKeep() override;
    const KeepNode& root() const { return *root_; }
    QList<int> chosenItems() const { return chosenItems_.value_or(QList<int>()); }
    void setChosenLabel(const QVariantMap& criteria);
    void prepareListWithlocations(const QVariantList& listToScan);
    // Adds kept sub-folders under the locations that hold them; a folder
    // that overlaps one already kept beeps and is skipped.
    void addItems(const QStringList& paths);
    // The drop of a drag on the tree: onNode null for the root level.
    bool validateDrop(const QMimeData* data, QObject* rowView, const KeepNode* onNode) const;
    bool acceptDrop(const QMimeData* data, QObject* rowView);
    // Removes the selected nodes (location nodes lose their kept sub-folders).
    void buttonsAction(const QList<const KeepNode*>& selected);
    QStringList keptPaths() const;
    void strategyLocationsChanged(const QVariantMap& userInfo) override;
    int currChosenValue() override;
    QVariantMap currChosenCriteria(const QVariantMap& criteria) override;
    void setSavedCriteria(const QVariantList& history, int nextIndex) override;

signals:
    void treeWillChange();
    void treeChanged();

private:
    bool dragIsFromMarkedLocation(QObject* rowView, QString* locationPath) const;

    std::unique_ptr<KeepNode> root_;
    std::optional<QList<int>> chosenItems_;
    QVariantList list_;
};

// Step 13: the locations that must hold the twin of a basket item.
class QBZTSMDuplicateIn : public QBZTSMLocationsStep {
    Q_OBJECT
public:
    explicit QBZTSMDuplicateIn(QObject* parent = nullptr);
    const QVariantList& items() const { return items_; }
    bool noMarkedAsCopy() const { return noMarkedAsCopy_; }
    bool infoTxtIsShown() const { return noMarkedAsCopy_; }
    void setChecked(int row, bool on);
    void setChosenLabel(const QVariantMap& criteria);
    QVariantList prepareListWithlocations(const QVariantList& rows);
    void strategyLocationsChanged(const QVariantMap& userInfo) override;
    int currChosenValue() override;
    QVariantMap currChosenCriteria(const QVariantMap& criteria) override;
    void setSavedCriteria(const QVariantList& history, int nextIndex) override;

private:
    void rebuild(const QVariantList& listToScan);
    QVariantList items_;
    std::optional<QList<int>> chosenItems_;
    bool noMarkedAsCopy_ = true;
};

// Step 14: which item of each duplicate group goes into the basket.
class QBZTSMGroups : public QBZTSMSuperview {
    Q_OBJECT
public:
    explicit QBZTSMGroups(QObject* parent = nullptr);
    void setMP3IsChosen(const QVariantMap& criteria);
    void isOnlyEachGroup(const QVariantMap& criteria);
    bool onlyEachGroup() const { return isOnlyEachGroup_; }
    bool isMP3() const { return isMP3_; }
    void bitrateCheckAction();

    int matrixTag() const { return matrixTag_; }
    void setMatrixTag(int tag);
    bool bitRateCheck() const { return bitRateCheck_; }
    void setBitRateCheck(bool on);
    int bitRatePopupTag() const { return popupTag_; }
    void setBitRatePopupTag(int tag);
    bool multipleCheck() const { return multipleCheck_; }
    void setMultipleCheck(bool on);
    bool matrixEnabled() const { return matrixEnabled_; }
    bool bitRateControlsEnabled() const { return bitRateControlsEnabled_; }
    bool bitRateBoxShown() const { return !isSmall(); }

    int currChosenValue() override;
    QVariantMap currChosenCriteria(const QVariantMap& criteria) override;
    void setSavedCriteria(const QVariantList& history, int nextIndex) override;

private:
    int matrixTag_ = 0;
    bool bitRateCheck_ = false;
    int popupTag_ = 2;
    bool multipleCheck_ = false;
    bool isMP3_ = false;
    bool isOnlyEachGroup_ = false;
    bool matrixEnabled_ = true;
    bool bitRateControlsEnabled_ = false;
};

// Step 15: with one folder, the sub-folders whose items go into the basket.
class QBZTSMMarkCopy : public QBZTSMLocationsStep {
    Q_OBJECT
public:
    explicit QBZTSMMarkCopy(QObject* parent = nullptr);
    const QStringList& items() const { return items_; }
    bool validateDrop(const QMimeData* data, QObject* rowView) const;
    bool acceptDrop(const QMimeData* data, QObject* rowView);
    void buttonsAction(const QList<int>& selectedRows);
    void strategyLocationsChanged(const QVariantMap& userInfo) override;
    int currChosenValue() override;
    QVariantMap currChosenCriteria(const QVariantMap& criteria) override;
    void setSavedCriteria(const QVariantList& history, int nextIndex) override;

private:
    QStringList items_;
};

// Step 16: the strategy's name, saving it, running it.
class QBZTSMEnd : public QBZTSMSuperview {
    Q_OBJECT
public:
    explicit QBZTSMEnd(QObject* parent = nullptr);
    QString strategyName() const { return name_; }
    void setStrategyName(const QString& name);
    bool installCheck() const { return install_; }
    void setInstallCheck(bool on);
    int currChosenValue() override { return -1; }
    QVariantMap endOptions() const;
    void saveAction();
    void setSavedCriteria(const QVariantList& history, int nextIndex) override;

private:
    QString name_;
    bool install_ = true;
};

} // namespace ferrow
