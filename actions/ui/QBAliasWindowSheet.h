#pragma once
// The replace-by-alias window as a window-modal dialog on the move options
// sheet: a thin view over QBAliasWindow. The two lists are tree views over
// AliasRowModel; the by-hand list draws its member rows with
// QBAliasMasterDelegate.
#include "actions/QBAliasMasterCell.h"
#include "actions/QBAliasWindow.h"

#include <QAbstractItemModel>
#include <QDialog>
#include <QStyledItemDelegate>

class QButtonGroup;
class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QTreeView;
class QToolButton;

namespace ferrow {

// The rows of one list. Basket lists have two columns ("check", "name"), the
// group list one ("name").
class AliasRowModel : public QAbstractItemModel {
    Q_OBJECT
public:
    AliasRowModel(QBAliasWindow* window, bool baskets, QObject* parent = nullptr);
    void reload();
    AliasRow* rowAt(const QModelIndex& index) const;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;

private:
    AliasRow* root() const;
    QBAliasWindow* window_;
    bool baskets_;
    AliasRowPtr held_;
};

// Draws group rows (dot and title across the row) and member rows (the
// master cell), and passes the mouse to the member's radio button.
class QBAliasMasterDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    QBAliasMasterDelegate(QBAliasWindow* window, QObject* parent = nullptr);
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // A title cut short reads whole in a tooltip (the expansion frame).
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;
    // The cell prepared for a row (icon, path, row, action), as before a display.
    QBAliasMasterCell& prepare(QBAliasMasterCell& cell, AliasRow* row, const QFont& font) const;

protected:
    // The list's mouse: a press in a member's radio and title tracks until
    // the release, wherever the mouse goes, and never selects the row.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QBAliasWindow* window_;
    QTreeView* view_ = nullptr;
    // The list's viewport, watched; compared by address alone, since its
    // events go on while the list is being destroyed around it.
    QObject* viewport_ = nullptr;
    mutable QBAliasMasterCell cell_;
    QBAliasMasterCell tracker_;
    QPersistentModelIndex tracked_;
};

class QBAliasWindowSheet : public QDialog {
    Q_OBJECT
public:
    QBAliasWindowSheet(QBAliasWindow* window, QWidget* parent = nullptr);
    QBAliasWindow* aliasWindow() const { return window_; }
    QTreeView* manualList() const { return manualList_; }
    QTreeView* basketList() const { return basketList_; }

protected:
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;

private:
    void buildAliasWindow();
    void refresh();
    void reloadLists();

    QBAliasWindow* window_;
    AliasRowModel* basketModel_;
    AliasRowModel* manualModel_;
    QLabel* titleTxt_ = nullptr;
    QButtonGroup* segment_ = nullptr;
    QPushButton* segBasket_ = nullptr;
    QPushButton* segManual_ = nullptr;
    QTreeView* basketList_ = nullptr;
    QTreeView* manualList_ = nullptr;
    QLabel* manuallySubTxt_ = nullptr;
    QLabel* loadingTxt_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QLabel* substituteFld_ = nullptr;
    QComboBox* moveMissingPopup_ = nullptr;
    QButtonGroup* aliasTypeMtx_ = nullptr;
    QToolButton* instructionInfoBtn_ = nullptr;
    QToolButton* aliasTypeInfoBtn_ = nullptr;
    QLabel* instructionInfoTxt_ = nullptr;
    QLabel* aliasTypeInfoTxt_ = nullptr;
    QPushButton* doneBtn_ = nullptr;
    QPushButton* cancelBtn_ = nullptr;
};

} // namespace ferrow
