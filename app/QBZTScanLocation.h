#pragma once
// The view of one folder, volume or smart-folder row of the locations list:
// its check box titled with the location's name, its icon, the volume's
// capacity and free space or the folder's path, the disclosure triangle of
// its box, and its priority stepper. It announces ticking and icon clicks
// and lays its fields out around the priority stepper.
//
// Logic only: frames are in the row's own coordinates (y downward); the
// widget in app/ui/QBZTScanListScroll.h paints the row from them.
#include "app/QBZTScanListSuperview.h"

#include <QIcon>
#include <QPointer>
#include <QRect>
#include <QString>

#include <functional>
#include <memory>

namespace ferrow {

class QBZTScanLocation : public QBZTScanListSuperview {
    Q_OBJECT
public:
    explicit QBZTScanLocation(QObject* parent = nullptr);
    ~QBZTScanLocation() override;

    // Row sizes, in points.
    static constexpr int kBigHeight = 56;
    static constexpr int kSmallHeight = 24;
    static constexpr int kBigIcon = 36;
    static constexpr int kSmallIcon = 18;
    static constexpr int kRowWidth = 260;

    void awakeFromNib();
    // The bus identity of the row's window (set by the list).
    void setWindowIdString(const QString& id) { windowIdString_ = id; }
    QString windowIdString() const { return windowIdString_; }

    // Layout around the priority view.
    void adjustPopupView();
    void adjustPriorityView();
    void setInfoFldSizeWidthMaxRigthX(double x);
    void setCheckButtonWidthMaxRigthX(double x);
    void showPriorityView(bool hidden);
    void adjustOtherViews();
    // Lays every control out for the row's size and width.
    void layoutControls();

    void managePriorityVisibility(bool visible, unsigned maxValue);
    qint16 priorityValue() const;
    QBZTPriorityView* priorityView() const;
    void setPriorityViewMaxLeft(double x);

    // Actions of the controls.
    void checkAction();
    void locImageAction();
    void triangleAction(bool open);
    // Asked before the box opens or closes: a request refused (an animation
    // of the list runs) beeps and leaves the triangle as it was.
    void setToggleGate(std::function<bool()> gate) { toggleGate_ = std::move(gate); }

    // The check box.
    bool locCheck() const { return checked_; }
    void setLocCheck(bool on);
    bool locCheckEnabled() const { return checkEnabled_; }
    QString name() const { return name_; }
    void setName(const QString& name);
    QRect locCheckFrame() const { return locCheckFrame_; }
    QRect locImageFrame() const { return locImageFrame_; }
    QRect triangleFrame() const { return triangleFrame_; }
    QRect pathFrame() const { return pathFrame_; }
    QRect locCapacityFrame() const { return locCapacityFrame_; }
    QRect locFreeSizeFrame() const { return locFreeSizeFrame_; }
    QRect locInfoFrame() const { return locInfoFrame_; }
    QRect locInfoFrame2() const { return locInfoFrame2_; }
    QRect lockedImgFrame() const { return lockedImgFrame_; }
    bool volumeFieldsHidden() const { return volumeFieldsHidden_; }

    // Texts and facts the widget shows.
    QIcon icon() const { return icon_; }
    void setIcon(const QIcon& icon);
    QString capacityText() const { return capacityText_; }
    QString freeSizeText() const { return freeSizeText_; }
    void setVolumeTexts(const QString& capacity, const QString& freeSize);
    bool isLocked() const { return isLocked_; }
    void setIsLocked(bool on);
    // The path as drawn below the check box: "~" for the home folder.
    QString displayedPath() const;

    // The disclosure triangle and the box it opens.
    bool triangleEnabled() const { return triangleEnabled_; }
    void setTriangleEnabled(bool on);
    bool triangleOpen() const { return triangleOpen_; }
    bool hasTriangle() const { return !isSmartFolder_; }
    int boxHeight() const { return boxHeight_; }
    void setBoxHeight(int h) { boxHeight_ = h; }
    // The row's height with its box closed.
    int closedHeight() const { return isSmall_ ? kSmallHeight : kBigHeight; }

    // Flags kept for the list.
    bool isSelected() const { return isSelected_; }
    void setIsSelected(bool on);
    bool wasSelected() const { return wasSelected_; }
    void setWasSelected(bool on) { wasSelected_ = on; }
    bool imLastDisk() const { return imLastDisk_; }
    void setImLastDisk(bool on, bool needsUpdateSuper);
    int tag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }
    QString path() const { return path_; }
    void setPath(const QString& path);
    void setIsOption(bool on) { isOption_ = on; }
    bool isOption() const { return isOption_; }
    bool isAnimating() const { return isAnimating_; }
    void setIsAnimating(bool on);
    double progress() const { return progress_; }
    void setAnimatioProgress(double p);
    bool isDisk() const { return isDisk_; }
    void setIsDisk(bool on);
    bool isSmartFolder() const { return isSmartFolder_; }
    void isSmartFolder(bool on);
    bool isSmall() const { return isSmall_; }
    void setIsSmall(bool on);
    QRect bigSize() const { return bigSize_; }

    // The separator's strength (0 for none).
    double separatorFraction() const;
    // The rectangle of the selection highlight (empty when none is drawn).
    QRect selectionHighlightRect() const;

signals:
    void triangleDidOpen();
    void triangleDidClose();

private:
    QString windowIdString_;
    std::function<bool()> toggleGate_;
    std::unique_ptr<class QBZTPriorityCntrl> priorityViewCntrl_;
    QString name_;
    QString path_;
    QIcon icon_;
    QString capacityText_;
    QString freeSizeText_;
    QRect locCheckFrame_, locImageFrame_, triangleFrame_, pathFrame_;
    QRect locInfoFrame_, locInfoFrame2_, locCapacityFrame_, locFreeSizeFrame_, lockedImgFrame_;
    bool checked_ = false;
    bool checkEnabled_ = true;
    bool volumeFieldsHidden_ = false;
    bool isLocked_ = false;
    bool triangleEnabled_ = false;
    bool triangleOpen_ = false;
    int boxHeight_ = 0;
    bool isSelected_ = false;
    bool wasSelected_ = false;
    bool imLastDisk_ = false;
    int tag_ = 0;
    bool isOption_ = false;
    bool isAnimating_ = false;
    double progress_ = 0;
    bool isDisk_ = false;
    bool isSmartFolder_ = false;
    bool isSmall_ = false;
    QRect bigSize_;
};

} // namespace ferrow
