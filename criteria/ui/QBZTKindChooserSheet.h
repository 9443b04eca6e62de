#pragma once
// The sheet of a type or extension chooser: the list field, the chooser menu
// (saved sets, save, remove, one file's type or extension, an application's),
// the kind-set pop-up with its gathering indicator, the table of kinds with
// their check boxes, and all off / all on. The behaviour is QBZTKindChooser.
#include "criteria/QBZTKindChooser.h"

#include <QDialog>

#include <functional>
#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QProgressBar;
class QPushButton;
class QTableView;
class QToolButton;

namespace ferrow {

class KindListModel;

class QBZTKindChooserSheet : public QDialog {
    Q_OBJECT
public:
    // Opens the chooser as a sheet on window (or on its own without one) for
    // a list text; done gets the list text when the user accepts. The caches
    // are the pane's (both rows share them); none gives the sheet its own.
    static QBZTKindChooserSheet* open(QWidget* window, QBZTKindChooser::Row row, const QString& listText,
                                      std::shared_ptr<QBZTKindCaches> caches,
                                      std::function<void(const QString&)> done = {});

    QBZTKindChooser* chooser() const { return chooser_.get(); }
    QLineEdit* field() const { return field_; }
    QComboBox* kindSetPopup() const { return setPopup_; }
    QTableView* table() const { return table_; }
    QMenu* chooserMenu() const { return menu_; }
    QLabel* gatherLabel() const { return gatherLabel_; }

    // Rebuilds the chooser menu (saved sets, then the fixed items).
    void setupMenu();

    // Where the save and remove requests go (the program's shared sheets,
    // shown on this sheet); installed once by the application.
    using SavedSetSheets = std::function<void(QBZTKindChooserSheet* sheet, const QVariantMap& request, bool remove)>;
    static void setSavedSetSheets(SavedSetSheets sheets);

signals:
    // The save and remove items: the request for the save or remove sheet.
    void saveRequested(const QVariantMap& request);
    void removeRequested(const QVariantMap& request);

private:
    QBZTKindChooserSheet(QWidget* window, QBZTKindChooser::Row row, std::shared_ptr<QBZTKindCaches> caches);
    void menuItemChosen(int tag, const QString& setName);
    void showGathering(bool on);

    std::unique_ptr<CriteriaControl> fieldControl_;
    std::unique_ptr<QBZTKindChooser> chooser_;
    QLineEdit* field_ = nullptr;
    QToolButton* chooseBtn_ = nullptr;
    QMenu* menu_ = nullptr;
    QComboBox* setPopup_ = nullptr;
    QLabel* gatherLabel_ = nullptr;
    QProgressBar* spinning_ = nullptr;
    QTableView* table_ = nullptr;
    KindListModel* model_ = nullptr;
    QPushButton* offBtn_ = nullptr;
    QPushButton* onBtn_ = nullptr;
};

} // namespace ferrow
