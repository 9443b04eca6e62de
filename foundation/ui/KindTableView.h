#pragma once
// The list of an application's document kinds in the types chooser: one row
// per kind name, several rows selectable, the first column's header carrying
// the chosen application's name and icon.
#include "foundation/TypesChooserSupport.h"

#include <QComboBox>
#include <QStandardItemModel>
#include <QTableView>

#include <functional>

namespace ferrow {

class KindTableView : public QTableView, public KindList {
    Q_OBJECT
public:
    explicit KindTableView(QWidget* parent = nullptr);

    // Where the rows come from at every reload (the pane's kind names).
    void setRowsSource(std::function<QStringList()> source) { rowsSource_ = std::move(source); }
    void setKindListDelegate(KindListDelegate* d) { delegate_ = d; }

    bool isRowSelected(int row) const override;
    int numberOfSelectedRows() const override;
    void deselectAll() override;
    void reloadData() override;
    QString firstColumnTitle() const override;
    void setFirstColumnTitle(const ChooserColumnTitle& title) override;
    KindListDelegate* delegate() const override { return delegate_; }
    void setFirstColumnTitle(const QString& title);

private:
    QStandardItemModel model_;
    std::function<QStringList()> rowsSource_;
    KindListDelegate* delegate_ = nullptr;
};

// A popup whose items carry tags (the item data).
class TagComboBox : public QComboBox, public TagPopup {
    Q_OBJECT
public:
    explicit TagComboBox(QWidget* parent = nullptr);
    void addItemWithTag(const QString& title, int tag);
    void selectItemWithTag(int tag) override;
    // The tag of the selected item, or -1.
    int selectedTag() const;
};

} // namespace ferrow
