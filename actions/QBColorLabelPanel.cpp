/*
 * Keeps the state of a label picker and of the sheet around it, without any widget. Mouse events
 * and clicks set three label numbers (hovered, clicked and to be restored), and drawRect turns
 * them into cell images and a name text before needsDisplay asks for a repaint. A click also posts
 * updateContinueButton under the view's id, which the panel observes to switch its continue
 * button. At the end the panel posts the clicked label with the option, or a cancel, under the id
 * of the delegate it was opened with. Writing labels into files is a separate static step.
 */
#include "actions/QBColorLabelPanel.h"

#include "actions/QBZTMovePanel.h"
#include "foundation/FinderLabels.h"
#include "foundation/QBNumberUtilities.h"
#include "platform/FinderInfo.h"
#include "platform/NotificationCenter.h"
#include "platform/ObjectRegistry.h"

#include <QPainter>

namespace ferrow {

// ---- QBColorLabelView -----------------------------------------------------------------

QBColorLabelView::QBColorLabelView(QObject* parent)
    : QObject(parent)
{
    itemPressed_ = resourceImage(QStringLiteral("itempressed"));
    itemChosen_ = resourceImage(QStringLiteral("item"));
    none_ = resourceImage(QStringLiteral("none"));
    // Leaving a cell starts these 200 ms, so moving straight on to a neighbouring cell swaps the
    // name without an empty text in between.
    rollover_.setSingleShot(true);
    rollover_.setInterval(200);
    connect(&rollover_, &QTimer::timeout, this, &QBColorLabelView::updateRolloverTimer);
    // Needs none_ from above, because the reset copies it into noneImg_.
    intitializeVars();
}

QRect QBColorLabelView::noneRect() { return QRect(2, 2, kCellSize, kCellSize); }
// Column 0 starts at x 30 and each next one 22 further on, so column 6 covers x 162 to 181 and the
// view is 184 wide.
QRect QBColorLabelView::cellRect(int column) { return QRect(30 + column * (kCellSize + 2), 2, kCellSize, kCellSize); }
QSize QBColorLabelView::viewSize() { return QSize(cellRect(6).right() + 3, kCellSize + 4); }

// Cells lie 2 pixels apart, so a point in a gap, such as x 51, belongs to no cell.
int QBColorLabelView::trackTagAt(const QPoint& p)
{
    if (noneRect().contains(p))
        return noneTrackRectTag;
    for (int c = 0; c < 7; ++c)
        if (cellRect(c).contains(p))
            return redTrackRectTag + c;
    return -1;
}

QImage QBColorLabelView::resourceImage(const QString& name)
{
    // The "none" glyph is smaller than a background, so that composing it
    // with the copy operation keeps the background's rim around it.
    const int side = name == QLatin1String("none") ? 10 : 16;
    QImage img(side, side, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    if (name == QLatin1String("none")) {
        p.setPen(QPen(QColor(0x60, 0x60, 0x60), 1.6));
        p.drawLine(QPointF(1.5, 1.5), QPointF(8.5, 8.5));
        p.drawLine(QPointF(8.5, 1.5), QPointF(1.5, 8.5));
    } else {
        const bool pressed = name == QLatin1String("itempressed");
        p.setPen(QPen(pressed ? QColor(0x90, 0x90, 0x90) : QColor(0x50, 0x50, 0x50), 1));
        p.setBrush(pressed ? QColor(0xe2, 0xe2, 0xe2) : QColor(0xbe, 0xbe, 0xbe));
        p.drawRoundedRect(QRectF(0.5, 0.5, 15, 15), 3, 3);
    }
    return img;
}

QImage QBColorLabelView::plainLabelImage(int column)
{
    // The label's image centred on a clear 16 x 16 square.
    return composedImageWithImage(SystemLabelImageWithKey(keyMap[size_t(column)]), QImage(),
                                  QPainter::CompositionMode_SourceOver);
}

QString QBColorLabelView::quotedName(int label)
{
    // The key is twice the label number, so label 6 asks for key 12; a key without a name gives an
    // empty pair of quotes.
    return QStringLiteral("\"%1\"").arg(SystemLabelNameWithKey(label * 2).value_or(QString()));
}

QImage QBColorLabelView::composedImageWithImage(const QImage& image, const QImage& back,
                                                QPainter::CompositionMode op)
{
    QImage out(16, 16, QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    QPainter p(&out);
    // The background is copied as it is; op decides only how the image on top is mixed in.
    p.setCompositionMode(QPainter::CompositionMode_Source);
    if (!back.isNull())
        p.drawImage(0, 0, back);
    p.setCompositionMode(op);
    // Centres the image: the 10 x 10 glyph lands at 3, 3 and leaves 3 pixels of background on each
    // side.
    if (!image.isNull())
        p.drawImage(QPointF(8 - image.width() / 2.0, 8 - image.height() / 2.0), image);
    return out;
}

void QBColorLabelView::intitializeVars()
{
    labelFld_.clear();
    chosenTag_ = oldChosenTag_ = clickedTag_ = -1;
    alreadyDone_ = isClicked_ = isInsideCell_ = false;
    noneImg_ = none_;
    for (int c = 0; c < 7; ++c)
        cellImages_[size_t(c)] = plainLabelImage(c);
    rollover_.stop();
    emit needsDisplay();
}

int QBColorLabelView::columnOfLabel(int label) const
{
    for (int c = 0; c < 7; ++c)
        if (labelMap[size_t(c)] == label)
            return c;
    return -1;
}

QRect QBColorLabelView::currCellRect(int trackTag)
{
    // Besides answering a rectangle, this moves the hover: the previous label is kept for drawRect
    // to restore. An unknown tag ends the hover and gives a null rectangle, on which the mouse
    // handlers return without drawing.
    oldChosenTag_ = chosenTag_;
    if (trackTag == noneTrackRectTag) {
        chosenTag_ = 0;
        return noneRect();
    }
    if (trackTag >= redTrackRectTag && trackTag <= greyTrackRectTag) {
        const int column = trackTag - redTrackRectTag;
        chosenTag_ = labelMap[size_t(column)];
        return cellRect(column);
    }
    chosenTag_ = -1;
    return QRect();
}

void QBColorLabelView::mouseEntered(int trackTag)
{
    if (currCellRect(trackTag).isNull())
        return;
    isInsideCell_ = true;
    drawRect();
}

void QBColorLabelView::mouseExited(int trackTag)
{
    if (currCellRect(trackTag).isNull())
        return;
    isInsideCell_ = false;
    // currCellRect has just made the cell being left the hovered one. Handing it on as
    // oldChosenTag_ lets drawRect restore it, and -1 ends the hover.
    oldChosenTag_ = chosenTag_;
    chosenTag_ = -1;
    drawRect();
    rollover_.start();
}

void QBColorLabelView::updateRolloverTimer()
{
    if (isInsideCell_)
        return;
    labelFld_ = clickedTag_ > 0 ? quotedName(clickedTag_) : QString();
    emit needsDisplay();
}

// Takes a label number, not a tracking tag, and a second click on the same label takes the choice
// back. With label 6 chosen, a click on 2 leaves 6 in oldChosenTag_ and 2 in clickedTag_, so
// drawRect makes column 0 plain and gives column 3 the chosen background.
void QBColorLabelView::labelAction(int tag)
{
    oldChosenTag_ = clickedTag_;
    if (isClicked_ && tag == clickedTag_) {
        clickedTag_ = -1;
        isClicked_ = false;
    } else {
        clickedTag_ = tag;
        isClicked_ = true;
    }
    NotificationCenter::local().post(QStringLiteral("updateContinueButton"), ObjectRegistry::idString(this),
                                     {{QStringLiteral("enable"), isClicked_}});
    alreadyDone_ = false;
    drawRect();
}

// Restores, then hovers, then marks the choice. The clicked cell is left out of the first two
// image changes, so it keeps its chosen background while the mouse passes over it.
void QBColorLabelView::drawRect()
{
    // Restore.
    if (oldChosenTag_ >= 0) {
        if (oldChosenTag_ == 0) {
            if (clickedTag_ != 0)
                noneImg_ = none_;
        } else if (oldChosenTag_ != clickedTag_) {
            const int c = columnOfLabel(oldChosenTag_);
            if (c >= 0)
                cellImages_[size_t(c)] = plainLabelImage(c);
        }
        oldChosenTag_ = -1;
    }
    // Hover.
    if (isInsideCell_) {
        if (chosenTag_ == 0) {
            if (clickedTag_ != 0) {
                noneImg_ = composedImageWithImage(none_, itemPressed_, QPainter::CompositionMode_SourceOver);
                labelFld_.clear();
            }
        } else if (chosenTag_ > 0) {
            const int c = columnOfLabel(chosenTag_);
            if (c >= 0 && chosenTag_ != clickedTag_)
                cellImages_[size_t(c)] = composedImageWithImage(SystemLabelImageWithKey(keyMap[size_t(c)]),
                                                                itemPressed_, QPainter::CompositionMode_SourceOver);
            labelFld_ = quotedName(chosenTag_);
        }
    }
    // Chosen, once after each click.
    if (isClicked_ && !alreadyDone_) {
        alreadyDone_ = true;
        if (clickedTag_ > 0) {
            const int c = columnOfLabel(clickedTag_);
            if (c >= 0)
                cellImages_[size_t(c)] = composedImageWithImage(SystemLabelImageWithKey(keyMap[size_t(c)]),
                                                                itemChosen_, QPainter::CompositionMode_SourceOver);
            labelFld_ = quotedName(clickedTag_);
        } else {
            // With Source the glyph's clear pixels replace the background too, while the hover
            // image above blends over it.
            noneImg_ = composedImageWithImage(none_, itemChosen_, QPainter::CompositionMode_Source);
            labelFld_.clear();
        }
    }
    emit needsDisplay();
}

// ---- QBColorLabelPanel -----------------------------------------------------------------

QBColorLabelPanel::QBColorLabelPanel(QObject* parent)
    : QObject(parent)
{
    // Uses the id that labelAction posts with, which ties this panel to its own picker.
    NotificationCenter::local().addObserver(this, QStringLiteral("updateContinueButton"),
                                            ObjectRegistry::idString(&labelView_),
                                            [this](const Notification& n) { updateContinueButton(n.userInfo); });
}

QBColorLabelPanel::~QBColorLabelPanel() = default;

void QBColorLabelPanel::showPanelWithDict(const QVariantMap& dict)
{
    contextObject_ = ObjectRegistry::idString(dict.value(QStringLiteral("delegate")).value<QObject*>());
    delegate_ = dict.value(QStringLiteral("delegate2")).value<QObject*>();
    // Null if delegate2 is missing or is not a counting delegate. optionsMtxAction then counts
    // items_ itself, so both must be set before the call below.
    counter_ = dynamic_cast<QBZTMovePanelDelegate*>(delegate_.data());
    items_ = dict.value(QStringLiteral("items")).value<FoundItemList>();
    window_ = dict.value(QStringLiteral("window")).value<QObject*>();
    info_ = dict.value(QStringLiteral("info")).toString();
    optionsMtxAction(option_);
    // Must follow optionsMtxAction, which switches this on for a count above zero although no
    // label is chosen yet.
    continueEnabled_ = false;
    labelView_.intitializeVars();
    emit changed();
    emit showRequested(window_);
}

void QBColorLabelPanel::updateContinueButton(const QVariantMap& info)
{
    continueEnabled_ = info.value(QStringLiteral("enable")).toBool();
    emit changed();
}

void QBColorLabelPanel::optionsMtxAction(int tag)
{
    option_ = tag;
    int count = 0;
    if (counter_) {
        counter_->sizeOfParkedItemsWithFlagOption(tag, &count);
    } else {
        // Option 1 counts items without the user flag, option 2 those with it, and other tags
        // count all; null entries are left out.
        for (const FoundItemPtr& f : items_)
            if (f && (tag == 1 ? !f->userFlag() : tag == 2 ? f->userFlag() : true))
                ++count;
    }
    countText_ = QBNumberUtilities::sharedControl().numberToFormatString(count);
    continueEnabled_ = count != 0;
    emit changed();
}

QStringList QBColorLabelPanel::writeFinderLabel(const FoundItemList& items, int label)
{
    QStringList failed;
    for (const FoundItemPtr& f : items) {
        if (!f)
            continue;
        const QString path = f->path();
        FinderInfo fi;
        // A label outside 0 to 7 fails each item before its file is read. Reading first fills fi
        // with the present Finder info, so the write gives back the rest along with the new label.
        if (path.isEmpty() || label < 0 || label > 7 || readFinderInfo(path, fi, true) != kNoErr) {
            failed << (path.isEmpty() ? f->name() : path);
            continue;
        }
        fi.setLabelKey(label * 2);
        // Asked before the write, because the write itself changes the file.
        const bool unchanged = f->isUnchangedSinceFound();
        if (writeFinderInfo(path, fi, true) != kNoErr) {
            failed << path;
            continue;
        }
        f->renewFoundFacts(unchanged);
        // Brings the item's own copy of the flags in line with the file. For label 6 the key is
        // 12, so flags 0x0402 become 0x0400 and then 0x040C.
        f->setfFlags(quint16((f->finderFlags() & ~0x0E) | ((label * 2) & 0x0E)));
    }
    return failed;
}

void QBColorLabelPanel::performAction(int tag)
{
    removeSheetDidEnd(tag);
    emit closeRequested();
}

void QBColorLabelPanel::removeSheetDidEnd(int returnCode)
{
    const int label = labelView_.chosenLabel();
    QVariantMap info;
    // Label 0 is a real choice, none; -1 means nothing is clicked, and then even code 1 ends as a
    // cancel.
    if (returnCode == 1 && label >= 0)
        info = {{QStringLiteral("label"), label}, {QStringLiteral("option"), option_}};
    else
        info = {{QStringLiteral("cancel"), true}};
    // Stored before the post, so an observer that asks lastPosted() gets this result.
    lastPosted_ = info;
    NotificationCenter::local().post(QStringLiteral("continueToAssigLabel"), contextObject_, info);
}

} // namespace ferrow
