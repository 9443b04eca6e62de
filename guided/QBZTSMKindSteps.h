#pragma once
// The first nine steps of the strategy wizard: what kind of items, which
// formats or kinds, song tags, visibility and how strictly items match.
#include "foundation/TypesChooserSupport.h"
#include "guided/QBZTSMSuperview.h"

#include <QImage>
#include <QList>
#include <QSet>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

namespace ferrow {

// An item of a step's pop-up menu or matrix.
struct StepChoice {
    QString titleKey;      // StrategyMaker table; empty for a separator
    int tag = 0;
    bool isSeparator() const { return titleKey.isEmpty(); }
};

// The kind list of a step: rows from a source, a selection, a header title.
class QBZTSMKindList : public QObject, public KindList {
    Q_OBJECT
public:
    explicit QBZTSMKindList(QObject* parent = nullptr) : QObject(parent) {}
    void setRowsSource(std::function<QStringList()> source) { source_ = std::move(source); }
    void setKindListDelegate(KindListDelegate* d) { delegate_ = d; }
    QStringList rows() const { return rows_; }

    bool isRowSelected(int row) const override { return selected_.contains(row); }
    int numberOfSelectedRows() const override { return int(selected_.size()); }
    void deselectAll() override;
    void reloadData() override;
    QString firstColumnTitle() const override { return title_.text; }
    void setFirstColumnTitle(const ChooserColumnTitle& title) override;
    void setFirstColumnTitle(const QString& title);
    ChooserColumnTitle columnTitle() const { return title_; }
    KindListDelegate* delegate() const override { return delegate_; }

    void selectAll();
    // The user's selection (the widget calls it).
    void setSelectedRows(const QList<int>& rows);
    QList<int> selectedRows() const;

signals:
    void reloaded();
    void selectionChanged();
    // The user changed the selection.
    void userSelectionChanged();
    void titleChanged();

private:
    std::function<QStringList()> source_;
    KindListDelegate* delegate_ = nullptr;
    QStringList rows_;
    QSet<int> selected_;
    ChooserColumnTitle title_;
};

// A step with a pop-up menu.
class QBZTSMPopupStep : public QBZTSMSuperview, public TagPopup {
    Q_OBJECT
public:
    using QBZTSMSuperview::QBZTSMSuperview;
    virtual QList<StepChoice> popupItems() const = 0;
    int popupTag() const { return popupTag_; }
    // Selects the item with the tag (no action).
    void selectItemWithTag(int tag) override;
    // The user chose an item: selects it and runs the step's action.
    virtual void popupAction(int tag) { selectItemWithTag(tag); }
    QVariantMap values() const override;

protected:
    int popupTag_ = 1;
};

// A step with a matrix of radio cells.
class QBZTSMMatrixStep : public QBZTSMSuperview {
    Q_OBJECT
public:
    using QBZTSMSuperview::QBZTSMSuperview;
    virtual QList<StepChoice> matrixCells() const = 0;
    int matrixTag() const { return matrixTag_; }
    void selectCellWithTag(int tag);
    QVariantMap values() const override;
    void setSavedCriteria(const QVariantList& history, int nextIndex) override;

protected:
    int matrixTag_ = 1;
};

// Step 0: what kind of items.
class QBZTSMStart : public QBZTSMPopupStep {
    Q_OBJECT
public:
    explicit QBZTSMStart(QObject* parent = nullptr);
    // Each item's next step, by position (separators -1).
    static const QList<int>& positionTable();
    QList<StepChoice> popupItems() const override;
    void setEmptyCriteria(const QVariantMap& criteria) { criteria_ = criteria; }
    int currChosenValue() override;
    QVariantMap currChosenCriteria(const QVariantMap& criteria) override;
    void setSavedCriteria(const QVariantList& history, int nextIndex) override;

private:
    QVariantMap criteria_;
};

// Steps 1 to 5: one family, a pop-up and a kind list.
class QBZTSMKindFamilyStep : public QBZTSMPopupStep, public KindListDelegate {
    Q_OBJECT
public:
    QBZTSMKindFamilyStep(int index, QObject* parent);
    QBZTSMKindList* list() const { return list_; }
    QString oListTitle() const { return oListTitle_; }
    int oldPopupMenuItemTag() const { return oldPopupMenuItemTag_; }
    const QStringList& kindsArray() const { return chooser_.kindsArray(); }

    // The family's whole lists.
    virtual QString allTypes() const { return {}; }
    virtual QString allExtensions() const { return {}; }
    // The fixed texts of tags 2 to 5; false for a tag the step does not list.
    virtual bool fixedFormat(int tag, QString* types, QString* extensions) const;
    // The tags that fold the list and always allow Continue.
    virtual bool isFixedTag(int tag) const { return tag >= 1 && tag <= 5; }

    void popupAction(int tag) override;
    void showTable(KindList* list, bool showFlag) override;
    void tableViewSelectionDidChange();
    void viewDidMoveToWindow() override;
    void setSavedCriteria(const QVariantList& history, int nextIndex) override;
    QVariantMap currChosenCriteria(const QVariantMap& criteria) override;
    // The end of the application chooser (appPath: the chosen application).
    void multipleTypesPanelWillEnd(const QString& appPath, int returnCode);
    // Restores a list choice from saved criteria; other tags fold the list.
    void setUserChoiceWithCriteria(const QVariantMap& criteria, int item);

    // Opens the application chooser for a step; the widget library installs it.
    using ApplicationChooser = std::function<void(QBZTSMKindFamilyStep* step)>;
    static void setApplicationChooser(ApplicationChooser chooser);

protected:
    void awakeFromNib();
    void openApplicationChooser();
    void showFamilyList();

    QBZTSMKindList* list_;
    QString oListTitle_;
    int oldPopupMenuItemTag_ = 1;
    TypesChooserSupport chooser_;
};

class QBZTSMImage : public QBZTSMKindFamilyStep {
    Q_OBJECT
public:
    explicit QBZTSMImage(QObject* parent = nullptr);
    QList<StepChoice> popupItems() const override;
    QString allTypes() const override;
    QString allExtensions() const override;
    bool fixedFormat(int tag, QString* types, QString* extensions) const override;
    int currChosenValue() override { return 7; }
};

class QBZTSMMovie : public QBZTSMKindFamilyStep {
    Q_OBJECT
public:
    explicit QBZTSMMovie(QObject* parent = nullptr);
    QList<StepChoice> popupItems() const override;
    QString allTypes() const override;
    QString allExtensions() const override;
    bool fixedFormat(int tag, QString* types, QString* extensions) const override;
    bool isFixedTag(int tag) const override { return tag >= 1 && tag <= 4; }
    int currChosenValue() override { return 8; }
};

class QBZTSMText : public QBZTSMKindFamilyStep {
    Q_OBJECT
public:
    explicit QBZTSMText(QObject* parent = nullptr);
    QList<StepChoice> popupItems() const override;
    QString allTypes() const override;
    QString allExtensions() const override;
    bool fixedFormat(int tag, QString* types, QString* extensions) const override;
    void viewDidMoveToWindow() override;
    int currChosenValue() override { return 7; }
};

class QBZTSMMusic : public QBZTSMKindFamilyStep {
    Q_OBJECT
public:
    explicit QBZTSMMusic(QObject* parent = nullptr);
    static const QList<int>& positionTable();
    QList<StepChoice> popupItems() const override;
    QString allTypes() const override;
    QString allExtensions() const override;
    bool fixedFormat(int tag, QString* types, QString* extensions) const override;
    bool isFixedTag(int tag) const override { return tag >= 1 && tag <= 4; }
    int currChosenValue() override;
    QVariantMap currChosenCriteria(const QVariantMap& criteria) override;
};

// Step 5: documents, with the kinds of every installed application.
class QBZTSMDocument : public QBZTSMKindFamilyStep {
    Q_OBJECT
public:
    explicit QBZTSMDocument(QObject* parent = nullptr);
    ~QBZTSMDocument() override;
    QList<StepChoice> popupItems() const override;
    bool isFixedTag(int tag) const override { return tag == 1; }
    int currChosenValue() override { return 7; }
    void popupAction(int tag) override;
    void viewDidMoveToWindow() override;
    QVariantMap currChosenCriteria(const QVariantMap& criteria) override;

    // Whether the note and the progress indicator are shown.
    bool isGathering() const { return gathering_; }
    bool textIsHidden() const { return !gathering_; }
    const QVariantMap& documentsDict() const { return documentsDict_; }
    QStringList currentKindArray() const { return currentKindArray_; }
    // Number of gatherings started (one at a time).
    int gatheringsStarted() const { return gatheringsStarted_; }
    // Where the document kinds come from (tests give a fixed table).
    static void setDocumentKindsSource(std::function<QVariantMap()> source);
    void updateList(const QVariantMap& kinds);

private:
    void documentsToShow();

    QVariantMap documentsDict_;
    bool haveDocuments_ = false;
    QStringList currentKindArray_;
    bool gathering_ = false;
    int gatheringsStarted_ = 0;
    std::thread worker_;
};

// Step 6: songs matched by their tags.
class QBZTSMMusicInfo : public QBZTSMMatrixStep {
    Q_OBJECT
public:
    explicit QBZTSMMusicInfo(QObject* parent = nullptr);
    QList<StepChoice> matrixCells() const override;
    int currChosenValue() override { return 8; }
    QVariantMap currChosenCriteria(const QVariantMap& criteria) override;
};

// Step 7: invisible items.
class QBZTSMVisibility : public QBZTSMPopupStep {
    Q_OBJECT
public:
    explicit QBZTSMVisibility(QObject* parent = nullptr);
    QList<StepChoice> popupItems() const override;
    void setIsFolders(const QVariantMap& criteria) { isFolder_ = kindIsFolder(criteria); }
    bool isFolder() const { return isFolder_; }
    int currChosenValue() override { return isFolder_ ? 9 : 8; }
    QVariantMap currChosenCriteria(const QVariantMap& criteria) override;
    void setSavedCriteria(const QVariantList& history, int nextIndex) override;

private:
    bool isFolder_ = false;
};

// Step 8: how strictly items match.
class QBZTSMMatchKind : public QBZTSMMatrixStep {
    Q_OBJECT
public:
    explicit QBZTSMMatchKind(QObject* parent = nullptr);
    QList<StepChoice> matrixCells() const override;
    int currChosenValue() override { return 9; }
    QVariantMap currChosenCriteria(const QVariantMap& criteria) override;
};

} // namespace ferrow
