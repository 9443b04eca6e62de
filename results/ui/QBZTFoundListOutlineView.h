#pragma once
// The result list's outline view: a QTreeView (uniform rows, no expansion)
// over the list's model. It paints the group stripes and lines under the
// rows (the plan of results/ResultStripes.h), sorts by header clicks through
// the list, turns a double click into opening and the space bar into Quick
// Look, and starts drags of found items. Everything it decides is asked of
// QBZTResultList.
#include "results/QBZTResultList.h"
#include "results/ResultStripes.h"

#include <QPointer>
#include <QTreeView>

namespace ferrow {

class QBZTFoundListOutlineView : public QTreeView, public QBZTResultListView {
    Q_OBJECT
public:
    // stripeObject: the window identity of the "updateGroupInfoArray" posts.
    QBZTFoundListOutlineView(QBZTResultList* list, const QString& stripeObject, QWidget* parent = nullptr);
    ~QBZTFoundListOutlineView() override;

    // The window's activity, for the stripe colours.
    void setWindowActiveSource(std::function<bool()> isActive) { windowIsActive_ = std::move(isActive); }
    bool sortIsByDupGroup() const { return sortIsByDupGroup_; }
    bool flagColumnIsInstalled() const { return flagColumnIsInstalled_; }
    bool isActive() const { return isActive_; }
    QList<short> stripes() const { return stripes_; }
    // The background plan of a rectangle of the viewport (tests).
    ResultBackgroundPlan backgroundPlan(const QRect& rect) const;

    // QBZTResultListView.
    FoundItemList selectedRows() const override;
    qsizetype selectionCount() const override;
    qsizetype selectedRowNumber() const override;
    void deselectAll() override;
    void selectRows(const QList<qsizetype>& rows) override;
    void scrollRowToVisible(qsizetype row) override;
    void installColumns(const QList<InstalledColumn>& columns) override;
    int visualIndexOfColumn(const QString& identifier) const override;
    int columnWidth(const QString& identifier) const override;
    QBZTSortDescriptors sortDescriptors() const override { return sortDescriptors_; }
    void setSortDescriptors(const QBZTSortDescriptors& descriptors) override;
    void setSortIsByDupGroup(bool on) override { sortIsByDupGroup_ = on; }
    void setFlagColumnIsInstalled(bool on) override { flagColumnIsInstalled_ = on; }
    void makeFirstResponder() override;
    void takeFocusAfterSort() override;
    void redisplay() override;
    void fitColumnToTexts(const QString& identifier) override;
    void setStatusLine(const QString& text) override;
    qint32 registryNumber() const override;

    void keyboardSearch(const QString& search) override;

signals:
    void statusLineChanged(const QString& text);

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void startDrag(Qt::DropActions supportedActions) override;
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                         const QEvent* event = nullptr) const override;
    void selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) override;

private:
    void headerClicked(int section);
    void applyColumnSetup();
    // The row whose text in the column is the widest; -1 without rows.
    int rowOfWidestText(int column) const;

    QPointer<QBZTResultList> list_;
    QString stripeObject_;
    QList<short> stripes_;
    QBZTSortDescriptors sortDescriptors_;
    std::function<bool()> windowIsActive_;
    bool sortIsByDupGroup_ = false;
    bool flagColumnIsInstalled_ = false;
    bool isActive_ = false;
    bool installing_ = false;
    bool selecting_ = false;
};

} // namespace ferrow
