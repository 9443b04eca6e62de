#pragma once
// The result drawer's widgets: a dock beside the result window, a thin view
// over QBZTResultDrawer. Also the Open With submenu (QMenu) and the Quick
// Look window that the drawer feeds.
#include "results/QBZTOpenWithMenu.h"
#include "results/QBZTResultDrawer.h"

#include <QDockWidget>
#include <QMenu>
#include <QPointer>

#include <functional>

class QCheckBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QStackedWidget;
class QToolButton;

namespace ferrow {

class QBZTPreviewController;
class QBZTPreviewMedia;

// An Open With submenu: rebuilt each time it is about to show; while Alt is
// held every added application shows its remove item instead.
class QBZTOpenWithQMenu : public QMenu {
    Q_OBJECT
public:
    // path: answers the document's path when the menu opens.
    QBZTOpenWithQMenu(std::function<QString()> path, QWidget* parent = nullptr);
    void rebuild();
    void setAlternatesShown(bool shown);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    void chooseApplication();
    std::function<QString()> path_;
};

class QBZTQuickLookWindow : public QWidget {
    Q_OBJECT
public:
    // keys: the result list's view, which gets the keys pressed here.
    QBZTQuickLookWindow(QBZTResultDrawer* drawer, QWidget* keys, QWidget* parent = nullptr);
    void reload();
    // The page on show (tests): an image, a text, facts or a movie or sound.
    QWidget* currentPage() const;
    // Run each time the window is about to come up (its owner places it).
    std::function<void()> placeBeforeShow;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    QPointer<QBZTResultDrawer> drawer_;
    QPointer<QWidget> keys_;
    QStackedWidget* stack_ = nullptr;
    QLabel* image_ = nullptr;
    QPlainTextEdit* text_ = nullptr;
    QLabel* facts_ = nullptr;
    QBZTPreviewMedia* media_ = nullptr;
};

class QBZTResultDrawerView : public QDockWidget {
    Q_OBJECT
public:
    // The view does not own the drawer.
    explicit QBZTResultDrawerView(QBZTResultDrawer* drawer, QWidget* parent = nullptr);
    // Its fields' signals stop reaching it before it is taken apart: a name
    // field losing the focus while the window goes no longer calls into it.
    ~QBZTResultDrawerView() override;
    QBZTResultDrawer* drawer() const { return drawer_; }
    QMenu* contextMenu() const { return cMenu_; }
    QBZTOpenWithQMenu* openWithMenu() const { return openWith_; }
    QLineEdit* nameField() const { return nameFld_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The view's widgets ("ResultDrawerEvo").
    void resultDrawerEvo();
    QWidget* buildSection(int tag, const QString& titleKey, QWidget* body, QToolButton** disclosure);
    void buildContextMenu();
    void refreshContent();
    void refreshSize();
    void refreshPreview();
    void refreshChecks();
    void contextualMenuAction(int tag);

    QPointer<QBZTResultDrawer> drawer_;
    QStackedWidget* pages_ = nullptr;
    QLabel* infoDescrFld_ = nullptr;
    QLabel* imageView_ = nullptr;
    QLineEdit* nameFld_ = nullptr;
    QLabel* kindFld_ = nullptr;
    QLabel* createdFld_ = nullptr;
    QLabel* modifiedFld_ = nullptr;
    QLabel* sizeFld_ = nullptr;
    QLabel* sizeTxtFld_ = nullptr;
    QCheckBox* calcSizeCheck_ = nullptr;
    QProgressBar* spinning_ = nullptr;
    QWidget* exifSection_ = nullptr;
    QLabel* exifFields_[6] = {};
    QCheckBox* previewCheck_ = nullptr;
    QCheckBox* autoPlayCheck_ = nullptr;
    QBZTPreviewController* previewCntrl_ = nullptr;
    QMenu* cMenu_ = nullptr;
    QBZTOpenWithQMenu* openWith_ = nullptr;
};

} // namespace ferrow
