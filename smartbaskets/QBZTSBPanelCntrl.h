#pragma once
// The smart-basket panel of one result window: the sheet in which the user
// creates or modifies a smart basket, and the creation of location and
// strategy baskets without the sheet.
//
// It gathers the criteria from the four panes through the criteria view
// controller, checks that a criterion is on, names the basket, writes its
// record into "Baskets" and calls the window's basket column back. The
// sheet's widgets (smartbaskets/ui) are a view over this controller: the
// name field, the three buttons and the live summary.
#include "QBZTSBCriteriaViewCntrl.h"
#include "QBZTSBPanel.h"
#include "baskets/QBZTSmartBasketPanel.h"

#include <QObject>
#include <QPointer>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

namespace ferrow {

struct Notification;

class QBZTSBPanelCntrl : public QObject, public QBZTSmartBasketPanel {
    Q_OBJECT
public:
    // Button tags of the sheet.
    enum ButtonTag { kCloseTag = 0, kCreateTag = 1, kModifyInstallTag = 2 };

    // `initWithDelegate:settings:`: keeps a copy of the settings, builds the
    // panel and its panes and hands the settings to the Misc pane.
    QBZTSBPanelCntrl(QBZTBasketCntrl* delegate, const QVariantMap& settings);
    // `init`: no settings and no basket column (the strategy host's use).
    QBZTSBPanelCntrl();
    ~QBZTSBPanelCntrl() override;

    // ---- What the basket column asks --------------------------------------------------------
    // The 43 keys of the empty criteria, all NO.
    static QVariantMap emptyCriteria();
    QVariantMap emptyMutableCriteria() const override { return emptyCriteria(); }
    // "List View Sessions" under "1002" (song tags), else "1003" (photo
    // data), else "1000"; " no duplicate" for the song and photo sessions of
    // another search, "1001" in place of "1000". A missing session gives its
    // default.
    QVariantList columnsForSmartBasket(bool songTags, bool exifData) const override;
    // One of the 43 criterion flags is YES ("isPriorityGroup" alone is not).
    bool criteriaIsValid(const QVariantMap& criteria) const override;
    // Shows the sheet: empty record to create, a saved record to modify.
    bool showPanel(const QVariantMap& record) override;
    // Background creation; the new id, or nothing when nothing was stored.
    std::optional<int> basketWithLocation(const QVariantMap& info) override;
    std::optional<int> basketWithStrategy(const QVariantMap& criteria) override;
    void criteriaAppSuppIsIn(const QVariantMap& criteria, QBZTFoundItemsController* sender) override;
    // A name of another record, "Last Basket id" or a built-in basket's
    // name is taken (told to the user unless in background).
    bool isNameAlreadyTaken(const QString& name);
    // The localized colour name of location label 0..7; empty otherwise.
    static QString ferrowLabelNameWithid(int id);
    // Gives the first record with that id the "Basket type"; false when no
    // record has it.
    bool setBasketID(int basketId, int type);

    // ---- The sheet -------------------------------------------------------------------------------
    // One of the three buttons (tags above). Answers the id of the record
    // stored, if any.
    std::optional<int> performAction(int tag);
    void setupCriteriaToModify(const QVariantMap& criteria);
    void enableCreateBtn(bool enable);
    void updateAppSuppCriteria(const QVariantMap& userInfo);
    void windowWillClose();
    void windowDidBecomeKey();
    void windowDidResignKey();
    bool windowIsActive() const { return windowIsActive_; }

    QBZTSBPanel* panel() { return &panel_; }
    QBZTSBCriteriaViewCntrl* criteriaViewCntrl() { return criteriaViewCntrl_.get(); }
    QString nameFieldText() const { return nameField_; }
    void setNameFieldText(const QString& text);
    QString baseName() const { return baseName_; }
    int basketCreatedCount() const { return basketCreatedCount_; }
    QString createButtonTitle() const { return createTitle_; }
    bool modifyInstallHidden() const { return modifyInstallHidden_; }
    bool createEnabled() const { return createEnabled_; }
    bool isModified() const { return isModified_; }
    bool isInstalled() const { return isInstalled_; }
    bool createInBackground() const { return createInBackground_; }
    QVariantMap oldCriteria() const { return oldCriteria_; }

    // ---- Settings ---------------------------------------------------------------------------------
    QVariantMap settings() const { return settings_; }
    bool isSameSearch() const { return flag("isSameSearch"); }
    bool isSearchSong() const { return flag("isSearchSong"); }
    bool isSearchExif() const { return flag("isSearchExif"); }
    bool isiTunes() const { return flag("isiTunes"); }
    bool isiPod() const { return flag("isiPod"); }
    bool isiPhoto() const { return flag("isiPhoto"); }
    bool isMail() const { return flag("isMail"); }
    bool isAperture() const { return flag("isAperture"); }
    bool isMulipleLocations() const { return flag("isMulipleLocations"); }
    QVariantList allBasketsLabel() const { return settings_.value(QStringLiteral("allBasketsLabel")).toList(); }
    QObject* foundItemsCntrl() const;
    QObject* resultPanelCntrl() const;
    // The result window's registry number (the sheet's parent).
    QString parentWindowIdString() const { return settings_.value(QStringLiteral("panel")).toString(); }
    QBZTBasketCntrl* delegate() const;

    // Shows the sheet's widgets when there is a display; the widget library
    // installs it. Without one the sheet is shown in logic only.
    using SheetPresenter = std::function<void(QBZTSBPanelCntrl& controller)>;
    static void setSheetPresenter(SheetPresenter presenter);

    // Label names in a summary: after each label image, past the blank, the
    // text up to the next double quote becomes the colour name of the next
    // id. start: where the search begins, left where it stopped.
    static void changeLabelNamesWithColorNames(QTextDocument* description, const QVariantList& ids, int* start);
    // Library lists of a saved record: entries without children, names as
    // plain text.
    static void removeFoundItems(QVariantMap* criteria);

signals:
    // The name field, a button title, visibility or enabling changed.
    void stateChanged();
    // Emitted first thing in the destructor: views let go of the panel's
    // panes and summary.
    void aboutToBeDestroyed();

private:
    bool flag(const char* key) const { return settings_.value(QString::fromLatin1(key)).toBool(); }
    void awakeFromNib();
    void endSheet(int code);
    QString defaultName() const;
    // Steps of performAction.
    QVariantMap collectCriteria();
    bool refuseInvalidCriteria(const QVariantMap& criteria);
    QString basketNameToSave() const;
    QByteArray descriptionForRecord(const QVariantMap& criteria, QVariantMap* saved);
    std::optional<int> storeRecord(const QString& name, const QVariantMap& saved, const QByteArray& description);
    void callBasketColumn(int tag, const QVariantMap& criteria, const QVariantList& columns, int basketId);

    QPointer<QBZTBasketCntrl> delegate_;
    QVariantMap settings_;
    QBZTSBPanel panel_;
    std::unique_ptr<QBZTSBCriteriaViewCntrl> criteriaViewCntrl_;
    QString baseName_;
    QString nameField_;
    QString createTitle_;
    int basketCreatedCount_ = 1;
    QVariantMap oldCriteria_;
    bool isModified_ = false;
    bool isInstalled_ = true;
    bool modifyInstallHidden_ = true;
    bool createEnabled_ = true;
    bool createInBackground_ = false;
    bool windowIsActive_ = false;
    QPointer<QBZTFoundItemsController> foundItemsController_;
    bool isForCreating_ = false;
    bool wasCreatedNow_ = false;
    // The columns of the record last stored (modify keeps the old ones).
    QVariantList lastColumns_;
};

// Registers the panel with the basket columns of this process.
void InstallSmartBasketPanel();

} // namespace ferrow
