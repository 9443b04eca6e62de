#pragma once
// The base of every collapsible pane, location row, basket view, wizard step
// and basic-mode view: animated opening and closing of boxes of controls,
// stacking of boxes, the background drawing of boxes, title strips and
// location rectangles, the date macro, and the types chooser.
//
// Geometry is Qt's: y grows downward in the pane and in its superview. A box
// opens downward from its top edge, the pane and its superview grow at their
// bottom, and every visible view of the superview lower than the pane moves
// down with it.
#include "foundation/QBInterfaceUtilities.h"
#include "foundation/TypesChooserSupport.h"
#include "foundation/ui/ViewAnimation.h"

#include <QList>
#include <QMap>
#include <QPointer>
#include <QRect>
#include <QStringList>
#include <QVariantMap>
#include <QWidget>

#include <memory>
#include <optional>

class QPainter;

namespace ferrow {

class QBDisclosureButton;

// Resizing masks that views may carry in the property "resizingMask". During
// a box animation a view whose mask has kViewMaxYMargin keeps its distance to
// the bottom edge of its parent while the parent's height changes; other views
// keep their place.
constexpr unsigned kViewNotSizable = 0;
constexpr unsigned kViewMaxYMargin = 32;
unsigned resizingMaskOf(const QWidget* view);
void setResizingMask(QWidget* view, unsigned mask);

// One entry of a box table.
struct BoxEntry {
    QPointer<QBDisclosureButton> triangle;   // its tag is the entry's key
    QPointer<QWidget> check;                 // the control right above the box
    QPointer<QWidget> box;                   // shown or hidden
    QPointer<QWidget> boxSuperview;          // optional: grows and shrinks with the box
    std::optional<double> deltaOriginY;      // gap between check and box
    QList<QPointer<QWidget>> otherViews;     // further views of the entry

    // Every view of the entry.
    QList<QWidget*> views() const;
};
// Entries by the tag of their disclosure control; a greater tag is a box lower
// in the pane.
using BoxTable = QMap<int, BoxEntry>;

// What addViewWithDictionary() installs.
struct InstallRequest {
    QWidget* superView = nullptr;
    QWidget* viewToInstall = nullptr;
    double afterYPosition = 0;
};

class NSView_extension : public QWidget {
    Q_OBJECT
public:
    explicit NSView_extension(QWidget* parent = nullptr);
    ~NSView_extension() override;

    // Drawing (rectangles in the widget's coordinates).
    void drawOpenBackgroundRect(QPainter& p, const QRectF& rect, bool drawFrame, const float backColor[4]);
    void drawLocationRect(QPainter& p, const QRectF& rect, const QRectF& openRect, bool drawFrame,
                          const float foreColor[4], const float backColor[4]);
    void drawTitleBackRect(QPainter& p, const QRectF& titleRect, float red, float green, float blue);
    void drawBackgroundBox(QPainter& p, const QRectF& rect, float red, float green, float blue);

    // Box animation.
    bool viewIsAnimating() const { return viewIsAnimating_; }
    void showHideBox(QBDisclosureButton* sender, const BoxTable& proprieties, float showAfterPixels);
    virtual void animationDidReachProgressMark(ViewAnimation* animation, double progress);
    virtual void animationDidEnd(ViewAnimation* animation);
    QList<ViewAnimationEntry> adjustBelowViewsWithHeight(int height, bool moveDown, QWidget* view,
                                                         QWidget* superView) const;
    // The running animation, or null.
    ViewAnimation* currentAnimation() const { return animation_; }
    QWidget* animatedView() const { return animatedView_; }

    // Table items of a path, as the shared interface utilities make them.
    QBAttributedText attributedItemWithLabelForTableView(const QString& path, const QImage& label) const;
    QBAttributedText attributedItemForTableView(const QString& path) const;

    // Stacking.
    static void addViewWithDictionary(const InstallRequest& request);
    void makeHiddenAndAppendView(QWidget* view, double afterYPosition, double width);
    static void makeHiddenAndAppendView(QWidget* superView, QWidget* view, double afterYPosition, double width);

    // The date macro: "days_subtract_from_today" and a count of days.
    static std::optional<QString> performMacro(const QString& macro, qint64 count);

    // Types chooser.
    virtual void multipleTypesPanelWillEnd(const QString& applicationPath, int returnCode,
                                           const ChooserContext& context);
    void dataToShowWithTypes(const QString& types, const QString& extensions);
    QString extensionsFromSelection(const KindList& list) const;
    QString kindFromSelection(const KindList& list, const QVariantMap& kinds, bool extension) const;
    QString typesFromSelection(const KindList& list) const;
    const QStringList& kindsArray() const { return chooser_.kindsArray(); }
    const QVariantMap& kindsDict() const { return chooser_.kindsDict(); }

    // Moves or resizes a view; during an animation its children with the
    // flexible top margin keep their distance to its bottom edge.
    void setFrameOfView(QWidget* view, const QRect& frame);

protected:
    // The keyboard modifiers at the start of an animation.
    virtual Qt::KeyboardModifiers currentKeyboardModifiers() const;
    // The refusal of a request while an animation runs.
    virtual void beep();
    // Whether the window's delegate says the window is active (false without one).
    bool windowIsActive() const;

private:
    struct SavedMask {
        QPointer<QWidget> control;
        unsigned mask;
    };
    void saveMaskAndSet(QWidget* view, unsigned mask);

    TypesChooserSupport chooser_;
    std::unique_ptr<QList<SavedMask>> oldResizingMasks_;
    QPointer<QWidget> animatedView_;
    bool viewIsShown_ = false;
    QRect oldBoxRect_;
    QPointer<QWidget> oldDescriptionControl_;
    float showAfterSize_ = 0;
    bool viewIsAnimating_ = false;
    float extraOriginY_ = 0;
    QPointer<ViewAnimation> animation_;
};

} // namespace ferrow
