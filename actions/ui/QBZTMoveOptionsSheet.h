/*
 * Declares a dialog whose child widgets are plain pointers that start as null and are handed out
 * by inline getters, so a getter called before its widget exists returns null. The panel behind
 * the dialog is held differently: it belongs to someone else and may go first, so it sits in a
 * QPointer. Callers get no ownership from the getters.
 */
#pragma once
// The "MoveOptions" sheet: a thin window-modal dialog over QBZTMovePanel.
// It mirrors the panel's state, forwards every click, and takes the height
// the panel's bands give.
#include <QDialog>
#include <QPointer>

class QButtonGroup;
class QCheckBox;
class QFrame;
class QLabel;
class QPushButton;
class QRadioButton;
class QToolButton;

namespace ferrow {

class QBAliasWindow;
class QBAliasWindowSheet;
class QBZTMovePanel;

class QBZTMoveOptionsSheet : public QDialog {
    Q_OBJECT
public:
    explicit QBZTMoveOptionsSheet(QBZTMovePanel* panel, QWidget* parent = nullptr);

    QPushButton* continueBtn() const { return continueBtn_; }
    QPushButton* closeBtn() const { return closeBtn_; }
    // The tag is a plain int, so the compiler accepts values outside the three slots of cells_.
    QRadioButton* optionCell(int tag) const;
    QCheckBox* renameCheck() const { return renameCheck_; }
    QCheckBox* emptyFoldersCheck() const { return emptyFoldersCheck_; }
    QCheckBox* includeEmptiesCheck() const { return includeEmptiesCheck_; }
    QLabel* trashNoteFld() const { return trashNoteFld_; }
    QLabel* undoNoteFld() const { return undoNoteFld_; }
    QLabel* destinationFld() const { return destinationFld_; }
    QLabel* aliasNoteFld() const { return aliasNoteFld_; }
    // The replace-by-alias window of the settings button (null before its
    // first use).
    QBAliasWindow* aliasWindow() const { return aliasWindow_; }
    QBAliasWindowSheet* aliasSheet() const { return aliasSheet_; }

public slots:
    // QDialog calls this for Escape and for the window's close button alike, so both take the path
    // of this override.
    void reject() override;

private:
    void buildMoveOptions();
    void refresh();
    // The window arrives as a QObject and needs a cast to QWidget before it can serve as a parent.
    void onShow(QObject* window);
    void showAliasWindow(const QVariantMap& request);

    // Turns null by itself when the panel is destroyed, so it has to be tested before use.
    QPointer<QBZTMovePanel> panel_;
    QBAliasWindow* aliasWindow_ = nullptr;
    QBAliasWindowSheet* aliasSheet_ = nullptr;
    QLabel* infoFld_ = nullptr;
    QLabel* destinationFld_ = nullptr;
    QLabel* aliasNoteFld_ = nullptr;
    QLabel* countDescrFld_ = nullptr;
    QLabel* countFld_ = nullptr;
    QLabel* sizeDescrFld_ = nullptr;
    QLabel* sizeFld_ = nullptr;
    QLabel* whichFld_ = nullptr;
    QButtonGroup* optionsMtx_ = nullptr;
    QRadioButton* cells_[3] = {};
    QLabel* trashNoteFld_ = nullptr;
    QLabel* undoNoteFld_ = nullptr;
    QFrame* horizSeparator_ = nullptr;
    QFrame* horizSeparator2_ = nullptr;
    QCheckBox* renameCheck_ = nullptr;
    QCheckBox* dirStructCheck_ = nullptr;
    QCheckBox* emptyFoldersCheck_ = nullptr;
    QCheckBox* includeEmptiesCheck_ = nullptr;
    QLabel* emptyFoldersFld_ = nullptr;
    QCheckBox* createAliasCheck_ = nullptr;
    QToolButton* settingsAliasBtn_ = nullptr;
    QPushButton* continueBtn_ = nullptr;
    QPushButton* closeBtn_ = nullptr;
    bool refreshing_ = false;
};

} // namespace ferrow
