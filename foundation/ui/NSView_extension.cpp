/*
 * Opens and closes boxes of controls in a pane, paints pane backgrounds and stacks hidden views;
 * table item, macro and types chooser calls go on to helpers. showHideBox() swaps resizing masks,
 * lists start and end rectangles for the views that change, and hands them to a ViewAnimation.
 * Frames come back through setFrameOfView(), progress marks decide when the box appears or
 * vanishes, and animationDidEnd() restores the masks. While viewIsAnimating_ and oldResizingMasks_
 * are set, frame changes also move children, and a second request is refused.
 */
#include "foundation/ui/NSView_extension.h"

#include "foundation/DateMacro.h"
#include "foundation/DrawingHelpers.h"
#include "foundation/ui/QBDisclosureButton.h"
#include "foundation/ui/WindowDelegate.h"
#include "platform/NotificationCenter.h"
#include "platform/ObjectRegistry.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QPainter>
#include <QScrollBar>

namespace ferrow {

namespace {
const char* const kMaskProperty = "resizingMask";
constexpr double kProgressStep = 0.0005;
constexpr int kSlowMotionDuration = 10000;
} // namespace

// A view that never had the property yields an invalid variant, which reads as 0, the same as
// kViewNotSizable; so does a null view.
unsigned resizingMaskOf(const QWidget* view)
{
    return view ? view->property(kMaskProperty).toUInt() : 0;
}

void setResizingMask(QWidget* view, unsigned mask)
{
    if (view)
        view->setProperty(kMaskProperty, mask);
}

QList<QWidget*> BoxEntry::views() const
{
    QList<QWidget*> out;
    // The cast gives the braced list a single element type. Pointers to deleted widgets read as
    // null and are left out.
    for (QWidget* w : {static_cast<QWidget*>(triangle.data()), check.data(), box.data(), boxSuperview.data()})
        if (w)
            out.append(w);
    for (const auto& w : otherViews)
        if (w)
            out.append(w);
    return out;
}

NSView_extension::NSView_extension(QWidget* parent) : QWidget(parent) {}

NSView_extension::~NSView_extension()
{
    // The animation is a child of this widget, but QWidget would delete it only after the members
    // its callbacks use are gone; so it is deleted here, while they still exist.
    if (animation_) {
        // No delegate calls into a view being destroyed.
        animation_->didEnd = nullptr;
        animation_->didReachProgressMark = nullptr;
        animation_->applyFrame = nullptr;
        delete animation_;
    }
}

// ---- drawing ---------------------------------------------------------------

void NSView_extension::drawOpenBackgroundRect(QPainter& p, const QRectF& rect, bool drawFrame,
                                              const float c[4])
{
    Q_UNUSED(drawFrame);
    p.fillRect(rect, QColor::fromRgbF(c[0], c[1], c[2], c[3]));
}

void NSView_extension::drawLocationRect(QPainter& p, const QRectF& rect, const QRectF& openRect, bool drawFrame,
                                        const float fore[4], const float back[4])
{
    drawOpenBackgroundRect(p, openRect, drawFrame, back);
    QPainterPath path;
    path.addRect(rect);
    // Shadow of offset (0, -2) with y upward: two points down on screen.
    fillPathWithShadow(p, path, QColor::fromRgbF(fore[0], fore[1], fore[2], fore[3]), QPointF(0, 2), 6,
                       QColor::fromRgbF(0.4f, 0.4f, 0.4f, 1.0f));
}

// Only the height of titleRect counts. In a widget of 300 by 200 with a title of 20, the frame
// covers 294.5 by 180 from y = 20; a visible scroller 15 wide cuts the width to 278.5. An inactive
// window gets the grey fill alone.
void NSView_extension::drawTitleBackRect(QPainter& p, const QRectF& titleRect, float red, float green, float blue)
{
    const QRectF bounds = rect();
    p.save();
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    p.fillRect(bounds, greyColor(0.9));
    // The area under the title strip, less the right margin and the scroller.
    qreal width = bounds.width() - 5.5;
    for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
        if (auto* area = qobject_cast<QAbstractScrollArea*>(w)) {
            QScrollBar* bar = area->verticalScrollBar();
            if (bar && bar->isVisible())
                width -= bar->width() + 1;
            break;
        }
    }
    const QRectF r(bounds.x(), bounds.y() + titleRect.height(), width, bounds.height() - titleRect.height());
    if (windowIsActive()) {
        QPen pen(QColor::fromRgbF(red, green, blue, 0.35f));
        pen.setWidthF(2);
        pen.setJoinStyle(Qt::MiterJoin);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        // A frame lies inside its rectangle.
        p.drawRect(r.adjusted(1, 1, -1, -1));
    }
    p.restore();
}

void NSView_extension::drawBackgroundBox(QPainter& p, const QRectF& rectInView, float red, float green, float blue)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    flipVertically(p, height());
    const qreal x = rectInView.x(), w = rectInView.width(), h = rectInView.height();
    const qreal y = height() - (rectInView.y() + h);   // the rectangle's origin with y upward
    QPainterPath shape;
    CreateSquarePathAndAddInContext(shape, 0, 0, w - 8, h + 1, true, true, true, true, 8);
    shape.translate(x + 4, y);
    fillPathWithShadow(p, shape, QColor::fromRgbF(0.96f, 0.96f, 0.96f, 1.0f), QPointF(2, -2), 3,
                       QColor::fromRgbF(0, 0, 0, 0.33f));
    // The clip must end before the outline is drawn: a stroke of width 1 lies half outside the
    // shape, and that half would be cut off.
    p.save();
    p.setClipPath(shape, Qt::IntersectClip);
    DrawLigthGrayShadingForContext(p, x + 4, y, w - 8, h + 1, false);
    p.restore();
    QPen pen(QColor::fromRgbF(red, green, blue, 1.0f));
    pen.setWidthF(1);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.drawPath(shape);
    p.restore();
}

bool NSView_extension::windowIsActive() const
{
    WindowActiveSource* d = windowDelegate(this);
    return d && d->windowIsActive();
}

// ---- box animation ---------------------------------------------------------

Qt::KeyboardModifiers NSView_extension::currentKeyboardModifiers() const
{
    return QGuiApplication::queryKeyboardModifiers();
}

void NSView_extension::beep()
{
    QApplication::beep();
}

void NSView_extension::saveMaskAndSet(QWidget* view, unsigned mask)
{
    if (!view || !oldResizingMasks_)
        return;
    oldResizingMasks_->append({view, resizingMaskOf(view)});
    setResizingMask(view, mask);
}

void NSView_extension::setFrameOfView(QWidget* view, const QRect& frame)
{
    if (!view)
        return;
    // Read before setGeometry(), since children move by the difference: a view growing from 100 to
    // 110 moves a child with kViewMaxYMargin from y = 60 to 70.
    const QRect old = view->geometry();
    view->setGeometry(frame);
    if (!viewIsAnimating_ || !oldResizingMasks_)
        return;
    const int dh = frame.height() - old.height();
    if (dh == 0)
        return;
    for (QObject* o : view->children()) {
        auto* child = qobject_cast<QWidget*>(o);
        if (child && !child->isWindow() && (resizingMaskOf(child) & kViewMaxYMargin))
            child->move(child->x(), child->y() + dh);
    }
}

// Picks children of superView whose top edge lies strictly below that of view, so view itself and
// views level with it stay out. With height 52 and moveDown set, y = 180 becomes 232. Nothing is
// moved here.
QList<ViewAnimationEntry> NSView_extension::adjustBelowViewsWithHeight(int height, bool moveDown, QWidget* view,
                                                                       QWidget* superView) const
{
    QList<ViewAnimationEntry> out;
    if (!view || !superView)
        return out;
    const int y0 = view->y();
    for (QObject* o : superView->children()) {
        auto* w = qobject_cast<QWidget*>(o);
        if (!w || w->isWindow() || w->isHidden() || w->y() <= y0)
            continue;
        const QRect f = w->geometry();
        out.append({w, f, f.translated(0, moveDown ? height : -height)});
    }
    return out;
}

// Expects the triangle to have toggled already: state 1 means the box is to open, any other that
// it is to close.
void NSView_extension::showHideBox(QBDisclosureButton* sender, const BoxTable& table, float showAfterPixels)
{
    if (!sender)
        return;
    const int state = sender->state();
    const int tag = sender->tag();
    if (viewIsAnimating_) {
        // Refused: the control goes back so that it matches its box.
        beep();
        // setState() sends no action, so putting the triangle back does not call this method
        // again.
        sender->setState(state == 1 ? 0 : 1);
        return;
    }
    const BoxEntry entry = table.value(tag);
    // An unknown tag yields an empty entry and thus a null box. The check comes before
    // viewIsAnimating_ is set, because only animationDidEnd() clears that flag; otherwise later
    // requests would be refused.
    QWidget* box = entry.box;
    if (!box)
        return;
    QWidget* superView = parentWidget();
    const QRect S = superView ? superView->geometry() : QRect();
    const QRect V = geometry();

    viewIsAnimating_ = true;
    animatedView_ = box;
    viewIsShown_ = (state == 1);
    oldBoxRect_ = box->geometry();
    oldDescriptionControl_ = entry.check;
    showAfterSize_ = showAfterPixels;
    extraOriginY_ = float(entry.deltaOriginY.value_or(0.0));
    const QRect B = oldBoxRect_;
    // A box 50 high makes the pane and its superview grow, and the views below move, by 52;
    // closing takes back the same amount.
    const int d = B.height() + 2;

    oldResizingMasks_ = std::make_unique<QList<SavedMask>>();
    // The box has its own animation entry, so a height change of its parent must not shift it too.
    // Its children ride on its bottom edge.
    saveMaskAndSet(box, kViewNotSizable);
    for (QObject* o : box->children())
        if (auto* w = qobject_cast<QWidget*>(o); w && !w->isWindow())
            saveMaskAndSet(w, kViewMaxYMargin);

    auto taller = [](QRect r, int dh) {
        r.setHeight(r.height() + dh);
        return r;
    };
    QList<ViewAnimationEntry> entries;
    const QRect flat(B.x(), B.y(), B.width(), 0);
    if (viewIsShown_) {
        // Sets the starting position: in a box 50 high the collapse moves a child from y = 10 to
        // -40, and opening brings it back. The flag and the mask list must already be set, or the
        // children would stay put.
        setFrameOfView(box, flat);
        entries.append({box, flat, QRect(B.x(), B.y(), B.width(), B.height())});
        if (superView)
            entries.append({superView, S, taller(S, d)});
        entries.append({this, V, taller(V, d)});
        if (entry.boxSuperview)
            entries.append({entry.boxSuperview, entry.boxSuperview->geometry(),
                            taller(entry.boxSuperview->geometry(), d)});
    } else {
        entries.append({box, B, flat});
        if (superView)
            entries.append({superView, S, taller(S, -d)});
        entries.append({this, V, taller(V, -d)});
        if (entry.boxSuperview)
            entries.append({entry.boxSuperview, entry.boxSuperview->geometry(),
                            taller(entry.boxSuperview->geometry(), -d)});
    }
    entries += adjustBelowViewsWithHeight(d, viewIsShown_, this, superView);

    // The boxes below keep their distance to the pane's bottom edge.
    for (auto it = table.cbegin(); it != table.cend(); ++it)
        if (it.key() > tag)
            for (QWidget* w : it.value().views())
                saveMaskAndSet(w, kViewMaxYMargin);

    auto* anim = new ViewAnimation(entries, this);
    animation_ = anim;
    // Going through setFrameOfView() lets flexible children follow each step. The callbacks are
    // set before startAnimation(), and the two below call virtual methods that a derived pane may
    // override.
    anim->applyFrame = [this](QWidget* w, const QRect& r) { setFrameOfView(w, r); };
    anim->addProgressMark(kProgressStep);
    if (currentKeyboardModifiers() & Qt::ShiftModifier)
        anim->setDuration(kSlowMotionDuration);   // slow motion
    anim->didReachProgressMark = [this](ViewAnimation* a, double m) { animationDidReachProgressMark(a, m); };
    anim->didEnd = [this](ViewAnimation* a) { animationDidEnd(a); };
    anim->startAnimation();
}

// With a threshold of 20, an opening box is shown at the first mark that finds it at least 20
// high, a closing one hidden at the first that finds it at most 20. Until then each call sets the
// next mark. An opening box that never reaches the threshold is shown by animationDidEnd().
void NSView_extension::animationDidReachProgressMark(ViewAnimation* animation, double progress)
{
    if (!animatedView_)
        return;
    const int h = animatedView_->height();
    if (viewIsShown_ && h >= showAfterSize_)
        animatedView_->show();
    else if (!viewIsShown_ && h <= showAfterSize_)
        animatedView_->hide();
    else
        animation->addProgressMark(progress + kProgressStep);
}

void NSView_extension::animationDidEnd(ViewAnimation* animation)
{
    QWidget* box = animatedView_;
    if (box) {
        if (viewIsShown_) {
            box->show();
        } else {
            NotificationCenter::local().post(QStringLiteral("animationDidEnd"), ObjectRegistry::idString(box));
            // Back to full height, hidden, right under the control above it.
            int top = oldBoxRect_.y();
            // A control at y = 10, 20 high, with a gap of 4 puts the box at 34. Both need the same
            // parent, as y counts from it.
            if (QWidget* c = oldDescriptionControl_)
                top = c->y() + c->height() + int(extraOriginY_);
            // Has to run while the temporary masks are in force: growing from 0 to full height
            // then moves the children back, for instance from -40 to 10. With the masks restored
            // first they would stay displaced.
            setFrameOfView(box, QRect(oldBoxRect_.x(), top, oldBoxRect_.width(), oldBoxRect_.height()));
        }
    }
    if (oldResizingMasks_) {
        for (const SavedMask& s : *oldResizingMasks_)
            if (s.control)
                setResizingMask(s.control, s.mask);
        oldResizingMasks_.reset();
    }
    // The focus chain follows the widgets by itself: nothing to recompute.
    viewIsAnimating_ = false;
    if (animation) {
        animation->didEnd = nullptr;
        animation->didReachProgressMark = nullptr;
        // This call comes from the animation itself, so the object is left to the event loop to
        // delete.
        animation->deleteLater();
    }
    animation_ = nullptr;
}

// ---- table items -----------------------------------------------------------

QBAttributedText NSView_extension::attributedItemWithLabelForTableView(const QString& path,
                                                                       const QImage& label) const
{
    return QBInterfaceUtilities::sharedControl().attributedItemWithLabelForTableView(path, label);
}

QBAttributedText NSView_extension::attributedItemForTableView(const QString& path) const
{
    return QBInterfaceUtilities::sharedControl().attributedItemForTableView(path);
}

// ---- stacking --------------------------------------------------------------

void NSView_extension::makeHiddenAndAppendView(QWidget* superView, QWidget* view, double y, double width)
{
    if (!superView || !view)
        return;
    const int h = view->height();
    // A width of 400 gives a view of 362, which from x = 20 ends at 382 and leaves 18 at the
    // right.
    view->resize(int(width - 38), h);
    view->hide();
    // The superview takes ownership. setParent() also moves the widget to (0, 0), so the position
    // has to be set after it.
    view->setParent(superView);
    view->hide();
    view->move(20, int(y));   // its top edge at y
}

void NSView_extension::makeHiddenAndAppendView(QWidget* view, double afterYPosition, double width)
{
    makeHiddenAndAppendView(this, view, afterYPosition, width);
}

void NSView_extension::addViewWithDictionary(const InstallRequest& r)
{
    if (!r.superView || !r.viewToInstall)
        return;
    makeHiddenAndAppendView(r.superView, r.viewToInstall, r.afterYPosition, r.viewToInstall->width());
    QWidget* v = r.viewToInstall;
    // Replaces the margin and width just set: the view spans the superview, keeps its y and
    // height, and stays hidden.
    v->setGeometry(0, v->y(), r.superView->width(), v->height());
}

// ---- date macro and types chooser -------------------------------------------

std::optional<QString> NSView_extension::performMacro(const QString& macro, qint64 count)
{
    return DateMacro::performMacro(macro, count);
}

void NSView_extension::multipleTypesPanelWillEnd(const QString& applicationPath, int returnCode,
                                                 const ChooserContext& context)
{
    chooser_.multipleTypesPanelWillEnd(applicationPath, returnCode, context, window());
}

void NSView_extension::dataToShowWithTypes(const QString& types, const QString& extensions)
{
    chooser_.dataToShowWithTypes(types, extensions);
}

QString NSView_extension::extensionsFromSelection(const KindList& list) const
{
    return chooser_.extensionsFromSelection(list);
}

QString NSView_extension::kindFromSelection(const KindList& list, const QVariantMap& kinds, bool extension) const
{
    return chooser_.kindFromSelection(list, kinds, extension);
}

QString NSView_extension::typesFromSelection(const KindList& list) const
{
    return chooser_.typesFromSelection(list);
}

} // namespace ferrow
