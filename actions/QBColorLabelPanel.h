#pragma once
// The Finder-label sheet: the user gives a Finder label (or none) to the
// parked items of a result window. The picker (QBColorLabelView) shows a
// "none" button and the seven labels; the sheet (QBColorLabelPanel) shows how
// many items the chosen option selects. The end posts "continueToAssigLabel"
// on the local centre with {"label": 0..7, "option": tag} or {"cancel": YES};
// the label is the Finder label number, and whoever writes it stores its key
// (twice the number) in the Finder flags under the mask 0x0E.
//
// Both classes run without a display; actions/ui/QBColorLabelSheet is the
// thin window-modal dialog over them, with a static entry point for the
// result list.
#include "results/QBZTFoundItem.h"

#include <QImage>
#include <QPainter>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QTimer>
#include <QVariantMap>

#include <array>

namespace ferrow {

class QBZTMovePanelDelegate;

class QBColorLabelView : public QObject {
    Q_OBJECT
public:
    // Column -> label number and label key (red, orange, yellow, green,
    // blue, purple, grey).
    static constexpr std::array<int, 7> labelMap{6, 7, 5, 2, 4, 3, 1};
    static constexpr std::array<int, 7> keyMap{12, 14, 10, 4, 8, 6, 2};
    // Tracking tags, in the order none, red .. grey.
    enum TrackTag { noneTrackRectTag = 100, redTrackRectTag, orangeTrackRectTag, yellowTrackRectTag,
                    greenTrackRectTag, blueTrackRectTag, purpleTrackRectTag, greyTrackRectTag };
    static constexpr int kCellSize = 20;

    explicit QBColorLabelView(QObject* parent = nullptr);

    void intitializeVars();
    int chosenLabel() const { return clickedTag_; }
    // The rectangles of the eight areas, in the view (none, then columns 0..6).
    static QRect noneRect();
    static QRect cellRect(int column);
    static QSize viewSize();
    // The tracking tag under a point, or -1.
    static int trackTagAt(const QPoint& p);
    QRect currCellRect(int trackTag);

    void mouseEntered(int trackTag);
    void mouseExited(int trackTag);
    void updateRolloverTimer();
    // sender: the "none" button (tag 0) or the matrix's selected cell's tag.
    void labelAction(int tag);
    void drawRect();

    // What the view shows.
    QString labelFld() const { return labelFld_; }
    QImage noneImage() const { return noneImg_; }
    QImage cellImage(int column) const { return cellImages_[size_t(column)]; }
    int chosenTag() const { return chosenTag_; }
    bool isClicked() const { return isClicked_; }
    bool isInsideCell() const { return isInsideCell_; }
    QTimer& rolloverTimer() { return rollover_; }

    static QImage composedImageWithImage(const QImage& image, const QImage& back, QPainter::CompositionMode op);
    // "itempressed", "item" and "none", drawn in code at 16 x 16.
    static QImage resourceImage(const QString& name);
    static QImage plainLabelImage(int column);
    static QString quotedName(int label);

signals:
    void needsDisplay();

private:
    int columnOfLabel(int label) const;

    QImage itemPressed_, itemChosen_, none_;
    QImage noneImg_;
    std::array<QImage, 7> cellImages_;
    QString labelFld_;
    int chosenTag_ = -1;
    int oldChosenTag_ = -1;
    int clickedTag_ = -1;
    bool isClicked_ = false;
    bool alreadyDone_ = false;
    bool isInsideCell_ = false;
    QTimer rollover_;
};

class QBColorLabelPanel : public QObject {
    Q_OBJECT
public:
    explicit QBColorLabelPanel(QObject* parent = nullptr);
    ~QBColorLabelPanel() override;

    // The LabelOptionsDictionary: "window", "delegate" (object of the
    // notification), "delegate2" (asked for the count), "info". Without a
    // counting delegate2, "items" (the parked items) is counted here.
    void showPanelWithDict(const QVariantMap& dict);
    void updateContinueButton(const QVariantMap& info);
    void performAction(int tag);
    void optionsMtxAction(int tag);

    // Gives each item the Finder label number 0..7: its key (twice the
    // number) goes into the Finder flags under the mask 0x0E, the other flags
    // kept. Answers the paths that could not be labelled.
    static QStringList writeFinderLabel(const FoundItemList& items, int label);

    QBColorLabelView* labelView() { return &labelView_; }
    bool continueEnabled() const { return continueEnabled_; }
    QString info() const { return info_; }
    QString countText() const { return countText_; }
    int selectedOption() const { return option_; }
    QObject* window() const { return window_; }
    QVariantMap lastPosted() const { return lastPosted_; }

signals:
    void changed();
    void showRequested(QObject* window);
    void closeRequested();

private:
    void removeSheetDidEnd(int returnCode);

    QBColorLabelView labelView_;
    QPointer<QObject> window_;
    QString contextObject_;
    QPointer<QObject> delegate_;
    QBZTMovePanelDelegate* counter_ = nullptr;
    FoundItemList items_;
    QString info_, countText_;
    int option_ = 0;
    bool continueEnabled_ = false;
    QVariantMap lastPosted_;
};

} // namespace ferrow
