#pragma once
// The view of the application-library row of the locations list: a header
// (triangle, row icon, main check box titled with the ticked libraries, or
// the row's name while none is ticked) and a box of one sub-row per
// application (iTunes, iPhoto, Aperture, Mail), each with its triangle,
// check box, icon, exclude button, information line and priority stepper.
// Aperture's sub-row holds the project picker and the choice of master
// images or versions.
//
// It keeps the three kinds of library (music, images, mail) apart, keeps the
// main check box in step, announces every change of a check box
// ("appsSupportWasTouched"), remembers which sub-rows are open
// ("AS triangle position") and gives the list each application's priority.
//
// Logic only: the widget in app/ui/QBZTASLocationWidget.h shows it.
#include "app/ApertureProjectTree.h"
#include "app/QBZTScanListSuperview.h"

#include <QIcon>
#include <QString>
#include <QVariantMap>

#include <array>
#include <memory>

namespace ferrow {

class QBZTASLocation : public QBZTScanListSuperview {
    Q_OBJECT
public:
    // Application tags of the check boxes and exclude buttons.
    enum Tag { kMain = 0, kITunes = 1, kIPod = 2, kIPhoto = 3, kAperture = 4, kMail = 5 };
    // Sub-row numbers of the triangles (and of "AS triangle position").
    enum SubRow { kITunesRow = 1, kIPhotoRow = 2, kApertureRow = 3, kMailRow = 4 };

    struct CheckBox {
        QString title;
        bool ticked = false;
        bool enabled = true;
        bool hidden = false;
    };

    static constexpr int kBigHeight = 56;
    static constexpr int kSmallHeight = 24;
    static constexpr int kSubHeaderHeight = 24;
    static constexpr int kRowWidth = 260;

    explicit QBZTASLocation(QObject* parent = nullptr);
    ~QBZTASLocation() override;

    // Set-up: titles, the iPod line hidden, the master/versions choice
    // disabled, the exclusion cells hidden.
    void awakeFromNib();
    void setWindowIdString(const QString& id) { windowIdString_ = id; }
    QString windowIdString() const { return windowIdString_; }

    // ---- Check boxes (tags 0 to 5) ----
    const CheckBox& check(int tag) const;
    void setChecked(int tag, bool on);
    void setCheckEnabled(int tag, bool on);
    // Ticked and enabled.
    bool isOn(int tag) const;
    // The action of a check box clicked by the user.
    void appsCheckAction(int tag, bool on);
    // The kind rules and the header's name after a change of check box tag.
    void updateMainCheck(int tag);
    // Posts "appsSupportWasTouched" for the check box of tag.
    void sendTouchedNotification(int tag, bool needsUpdate);
    QString currName() const { return currName_; }
    QString mainName() const { return mainName_; }
    void setMainName(const QString& name);
    bool mainNameHidden() const { return !currName_.isEmpty(); }
    // The header's text: the current name, else the row's name.
    QString headerText() const { return currName_.isEmpty() ? mainName_ : currName_; }

    // ---- Applications ----
    void setAvailability(int tag, bool available);
    bool isAvailable(int tag) const;
    QIcon appIcon(int tag) const;
    void setAppIcon(int tag, const QIcon& icon);
    QIcon mainImage() const { return mainImage_; }
    void setMainImage(const QIcon& icon);
    // The line below each application's title.
    QString infoText(int subRow) const;
    // Aperture's note on moving and trashing duplicates.
    QString apertureNote() const { return apertureNote_; }
    void setUpdateInfoField();

    // The icon was clicked: selects or unselects the row.
    void mainIconAction();

    // ---- Triangles ----
    // number 0 is the main box, 1 to 4 the sub-rows.
    void triangleAction(int number, bool open);
    bool triangleOpen(int number) const;
    bool triangleEnabled() const { return triangleEnabled_; }
    void setTriangleEnabled(bool on);
    // Opens the sub-rows remembered in "AS triangle position".
    void addApplicationsViews();
    void initializeDictViews() {}

    // ---- Geometry (y downward, in the row) ----
    bool isSmall() const { return isSmall_; }
    void setIsSmall(bool on);
    int closedHeight() const { return isSmall_ ? kSmallHeight : kBigHeight; }
    int subRowViewHeight(int subRow) const;
    int boxHeight() const;
    int rowHeight() const { return closedHeight() + (triangleOpen(0) ? boxHeight() : 0); }

    // ---- Aperture ----
    bool isMasterImages() const { return apertureMtxSelected_ == 0; }
    void selectApertureMtxCell(int tag);
    int apertureMtxSelected() const { return apertureMtxSelected_; }
    bool apertureMtxEnabled() const { return apertureMtxEnabled_; }
    bool excludeCell(int tag) const { return excludeCells_[tag == 0 ? 0 : 1]; }
    void setExcludeCell(int tag, bool on);
    // Both cells off: beep and both on.
    void excludedCheckAction();
    bool apertureIsExcluded() const { return apertureIsExcluded_; }
    void setApertureIsExcluded(bool on);
    void setApertureVersion(int v) { apertureVersion_ = v; }
    int apertureVersion() const { return apertureVersion_; }
    ApertureProjectTree* projects() const { return projects_; }
    void prepareApertureProjects(const QString& dataFilePath, const QString& appPath);
    bool isAllProjects() const { return projects_->isAllProjects(); }
    QVariantList apCheckedProjects() const { return projects_->apCheckedProjects(); }
    QVariantList apKeyList() const { return projects_->apKeyList(); }
    void checkApProjectsWithArray(const QVariantList& records, bool all)
    {
        projects_->checkApProjectsWithArray(records, all);
    }

    // ---- Priorities ----
    void initializePriorityViewWithCheckBtn(int tag);
    qint16 priorityValueWithTag(qint16 tag) const;
    QBZTPriorityView* priorityViewWithTag(qint16 tag) const;
    // {"tag"} of the application the dictionary names ("tag", else the first
    // YES of "isiTunes", "isiPhoto", "isAperture", "isMail"), with its "show"
    // when given; empty when none.
    QVariantMap priorityViewDictWithDict(const QVariantMap& dict) const;
    void managePriorityVisibility(const QVariantMap& record, unsigned maxValue);
    void hideAllPriorityViews();
    void adjustPriorityView();
    // The tags with a priority view, in set-up order.
    QList<int> availablePriorityTags() const { return availablePriorityTags_; }

    // ---- Flags kept for the list ----
    bool isSelected() const { return isSelected_; }
    void setIsSelected(bool on);
    bool wasSelected() const { return wasSelected_; }
    void setWasSelected(bool on) { wasSelected_ = on; }
    bool imLastDisk() const { return imLastDisk_; }
    void setImLastDisk(bool on, bool) { imLastDisk_ = on; }
    int tag() const { return tag_; }
    void setTag(int t) { tag_ = t; }
    bool isAnimating() const { return isAnimating_; }
    void setIsAnimating(bool on) { isAnimating_ = on; emit changed(); }
    double progress() const { return progress_; }
    void setAnimatioProgress(double p) { progress_ = p; emit changed(); }

signals:
    // The row's height changed (a box opened or closed).
    void heightChanged();

private:
    static int subRowOfTag(int tag);
    void setCurrName(const QString& name);
    QVariantMap touchedInfo(int tag, bool needsUpdate) const;

    QString windowIdString_;
    std::array<CheckBox, 6> checks_;
    std::array<bool, 6> available_{};
    std::array<QIcon, 6> icons_;
    QIcon mainImage_;
    QString currName_;
    QString mainName_;
    QString apertureNote_;
    std::array<bool, 5> open_{};
    bool triangleEnabled_ = true;
    bool isSmall_ = false;
    int apertureMtxSelected_ = 0;
    bool apertureMtxEnabled_ = false;
    std::array<bool, 2> excludeCells_{true, true};
    bool apertureIsExcluded_ = false;
    int apertureVersion_ = 0;
    ApertureProjectTree* projects_ = nullptr;
    std::array<std::unique_ptr<QBZTPriorityCntrl>, 6> priority_;
    QList<int> availablePriorityTags_;
    bool isSelected_ = false;
    bool wasSelected_ = false;
    bool imLastDisk_ = false;
    int tag_ = 0;
    bool isAnimating_ = false;
    double progress_ = 0;
};

} // namespace ferrow
