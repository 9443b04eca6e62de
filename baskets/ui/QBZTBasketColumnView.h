#pragma once
// The basket column's widgets: a thin view over QBZTBasketCntrl.
//
// A scroll view (`QBZTBasketScrollView`) holds the document view, on which
// one row widget per basket sits at the frame its view state gives; under it
// a bar with the two new-basket buttons (the segmented control, tags -2 and
// -3) and the basket menu (make active, remove, modify, delete, icon size).
#include "baskets/QBZTBasketCntrl.h"

#include <QScrollArea>
#include <QWidget>

#include <memory>

class QCheckBox;
class QLineEdit;
class QTextBrowser;
class QMenu;
class QToolButton;
class QTimer;

namespace ferrow {

class QBZTResultWindow;
class QBZTBasketDocumentView;
class ViewAnimation;

// One basket's row.
class QBZTBasketRow : public QWidget {
    Q_OBJECT
public:
    QBZTBasketRow(QBZTBasketCntrl* column, QBZTBasketController* controller, QWidget* parent);
    QBZTBasketController* controller() const { return controller_; }
    QBZTBasketSuperview* state() const { return controller_ ? controller_->basketView() : nullptr; }
    // Places the row at its view state's frame.
    void syncFrame();
    // Marks the row for painting when it lies in the visible part of the
    // column (a row scrolled into view later is painted then).
    void updateIfShown();
    // The highlighted band (clicks select inside it).
    QRect hilightRect() const;
    QRect triangleRect() const;
    bool windowIsActive() const;
    // The title's place in the row, and the field that edits it (a saved
    // smart basket's title is renamed by a double click).
    QRect titleRect() const;
    // The row width at which a title of a large basket is drawn whole, in
    // bold at the smallest size still comfortable to read.
    static int widthForTitle(const QString& title, const QFont& font);
    void openFieldName();
    QLineEdit* titleField() const { return titleField_; }
    void titleAction();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

public:
    // The manual basket's remove button (in its value box).
    QToolButton* removeButton() const { return removeBtn_; }

    // The all-items basket's value box: the search-criteria text and the
    // two display options of the result list (null for other baskets).
    QTextBrowser* criteriaText() const { return criteriaText_; }
    QCheckBox* alternateOption() const { return alternateOption_; }
    QCheckBox* bulletOption() const { return bulletOption_; }

private:
    void drawDropOutline(QPainter& p);
    void placeRemoveButton();
    void makeAllItemsBox();
    void placeAllItemsBox();
    QTextBrowser* criteriaText_ = nullptr;
    QCheckBox* alternateOption_ = nullptr;
    QCheckBox* bulletOption_ = nullptr;
    QToolButton* removeBtn_ = nullptr;
    QTimer* spinner_ = nullptr;
    int spinnerStep_ = 0;
    void drawBand(QPainter& p);
    void drawValues(QPainter& p);
    QPixmap icon() const;

    QPointer<QBZTBasketCntrl> column_;
    QPointer<QBZTBasketController> controller_;
    bool pressed_ = false;
    QLineEdit* titleField_ = nullptr;
    bool closingField_ = false;
};

// The column's scroll view: filled in the location colour, stroked dark.
class QBZTBasketScrollView : public QScrollArea {
    Q_OBJECT
public:
    explicit QBZTBasketScrollView(QWidget* parent = nullptr);
    bool windowIsActive() const;
    std::function<bool()> activeSource;

protected:
    void paintEvent(QPaintEvent* event) override;
};

class QBZTBasketColumnView : public QWidget {
    Q_OBJECT
public:
    // column: the logic (owned by this widget when given as owned).
    explicit QBZTBasketColumnView(QBZTResultPanel* panel, QWidget* parent = nullptr);
    ~QBZTBasketColumnView() override;

    QBZTBasketCntrl& column() { return *column_; }
    QBZTBasketRow* rowAt(int index) const;
    QList<QBZTBasketRow*> rows() const;
    QToolButton* menuButton() const { return menuBtn_; }
    QWidget* documentView() const;
    QBZTBasketScrollView* scrollView() const { return scroll_; }
    bool isAnimating() const;
    // Ends a running size animation at once (screenshots, tests).
    void finishAnimation();

    // As wide as the titles of the built-in baskets and of the baskets
    // shown need (within the column's limits).
    QSize sizeHint() const override;

    // Installs the column into every result window made from now on, with
    // the basket set-up its window needs.
    static void installInResultWindows();

protected:
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void addRow(QBZTBasketController* controller);
    void removeRow(QBZTBasketController* controller);
    void relayout();
    // One relayout of every row at the next turn of the event loop, however
    // many rows are added before it (a saved result brings thousands).
    void scheduleRelayout();
    bool relayoutPending_ = false;
    void animate(const QList<BasketFrameChange>& changes, int durationMs);
    void buildBar();
    QMenu* buildMenu(const BasketMenuList& entries, QWidget* parent, const QString& title);
    void rebuildBasketMenu();

    std::unique_ptr<QBZTBasketCntrl> column_;
    QBZTBasketScrollView* scroll_ = nullptr;
    QBZTBasketDocumentView* document_ = nullptr;
    QToolButton* smartBtn_ = nullptr;
    QToolButton* manualBtn_ = nullptr;
    QToolButton* menuBtn_ = nullptr;
    QList<QBZTBasketRow*> rows_;
    ViewAnimation* animation_ = nullptr;
};

} // namespace ferrow
