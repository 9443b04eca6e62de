#pragma once
// The Misc pane of the smart-basket panel (pane tag 1): location labels,
// duplicate in, location folders, the selections within each duplicate
// group, and the applications' libraries and their lists (criteria 10 to
// 27). The lists themselves are QBZTSBLibraryLists.
//
// Check tags: 0 label, 1 duplicate in, 2 location, 3 each group, 4 both
// date rows (they share their controls), 5 size, 6 bit rate, then per
// application its library row and its is-in row: 7/8 iTunes, 9/10 iPod,
// 11/12 iPhoto, 13/14 Aperture, 15/16 Mail. The iPod is-in row loads
// nothing, writes nothing and is hidden.
#include "QBZTSBLibraryLists.h"
#include "QBZTSBPane.h"

#include <QImage>

#include <optional>

namespace ferrow {

class QBZTSBMiscView : public QBZTSBPane {
    Q_OBJECT
public:
    // The pane tag of the date-modified row's "is" pop-up (the date-created
    // row's is 4).
    static constexpr int kDateModifiedPopupTag = 17;
    // One label basket of the result window, for the label menus.
    struct LabelBasket {
        QString title;
        QString path;
        int label = 0;
        QVariant object;   // the basket controller (represented object), if any
    };
    // What the panel tells the pane.
    struct Settings {
        bool isSameSearch = false;
        bool isiTunes = false, isiPod = false, isiPhoto = false, isAperture = false, isMail = false;
        bool isMulipleLocations = false;
        QList<LabelBasket> labelBaskets;
        QBZTSBLibraryLists::FoundItemsSource foundItems;
    };
    static Settings settingsFromController(QBZTSBCriteriaViewCntrl* controller);

    explicit QBZTSBMiscView(QObject* parent = nullptr);
    ~QBZTSBMiscView() override;

    // `intitializeControls`: label menus, group rows, application rows.
    void setSettings(const Settings& settings);
    const Settings& settings() const { return settings_; }
    QBZTSBLibraryLists* lists() const { return lists_.get(); }
    void initializeViewsWithWidth(double width, QBZTSBCriteriaViewCntrl* controller) override;

    // ---- Label pop-ups (tags 0 label, 1 duplicate in) -------------------------------------------
    CriteriaControl* labelPopup(int popupTag) const;
    // The pop-up is about to open: items take their ticks, the selected one
    // is remembered; items ticked in the other pop-up are disabled.
    void labelPopupWillOpen(int popupTag);
    // The user picked the item with itemTag.
    void pickLabelItem(int popupTag, int itemTag);
    // `validateMenuItem:`.
    bool validateLabelItem(int popupTag, int itemTag) const;
    const QList<int>& labelState(int popupTag) const { return popupTag == 0 ? ferrowLabelState_ : dupeLocState_; }
    // What a label item shows beside its title: the image of its basket's
    // location label at 8 x 16 (null past the images), and the basket's path
    // as its tool tip. Empty for any other item.
    QImage labelItemImage(int itemTag) const;
    QString labelItemToolTip(int itemTag) const;

    // ---- Other pop-ups and checks ---------------------------------------------------------------
    // Pop-ups by tag: 4, 5, 6 group rows, 7..15 odd library rows, 8..16 even is-in rows.
    void basicsAction(int tag);
    void checksAction(CriteriaControl* check) override;
    CriteriaControl* checkOfRow(int criterion) const;

    // ---- Location row ----------------------------------------------------------------------------
    const std::optional<QStringList>& locationsArray() const { return locationsArray_; }
    // The field names nothing on disk: its text is shown in red (an empty
    // field is not).
    bool pathFieldNamesNothing() const { return pathFieldNamesNothing_; }
    void updatePathField();
    void addPathAction();
    void removePathAction();
    // A row of the location list was selected (-1: none).
    void selectLocationRow(int row);
    int selectedLocationRow() const { return selectedLocation_; }
    // A folder chosen in the open panel goes into the field.
    void directoryChosen(const QString& path);
    void controlTextDidChange(const QString& fieldName);

    // ---- Writing and restoring ---------------------------------------------------------------------
    void criteriaValue(QVariantMap* criteria) override;
    void setButtonsValues(const QVariantMap& criteria) override;
    PaneDict allDicts() override;
    void setIsPriority(const QVariantMap& settings) override;
    void setStopGatherWithTag(const QVariant& tag, bool stop) override;
    bool isFlipped() const override { return false; }
    void installCriteriaNotification(const Notification& n) override;

signals:
    void locationsChanged();

private:
    void setupLabelMenus();
    void setupGroupControls();
    void setupAppSupportControls();
    void enableIsInControlsWithSender(int tag);
    void switchRowsOff(const QList<int>& criteria);
    void followTieCheck(const QString& popup, const QString& check);
    void clearLabels(int popupTag);
    void setMultiplePopupValue(const QVariantList& values, int popupTag);
    bool appFlag(int tag) const;
    int rowIndex(int criterion) const { return criterion - 10; }

    Settings settings_;
    std::unique_ptr<QBZTSBLibraryLists> lists_;
    QList<int> ferrowLabelState_, dupeLocState_;
    int itemMenu_[2] = {-1, -1};
    int currState_[2] = {0, 0};
    std::optional<QStringList> locationsArray_;
    int selectedLocation_ = -1;
    bool pathFieldNamesNothing_ = false;
    bool isPriority_ = false;
    QVariantList priorityLocInfo_;
};

void RegisterSBMiscPane();
// Registers the loaders of the four panes.
void RegisterSmartBasketPanes();

} // namespace ferrow
