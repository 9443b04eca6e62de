#pragma once
// The base of the four smart-basket criteria panes (Attributes 0, Misc 1,
// Music 2, Photo 3) and of the container view that stacks them in the panel.
//
// A pane is a set of criterion rows: a check box and the controls of one
// criterion, handed to the shared code as a controls dictionary
// (criteria/CriteriaControl.h) under the role keys "controlsTag", "check1",
// "check2", "field1".."field6", "popup1", "popup2", "combo1",
// "stringField1".."stringField4", "btn1".."btn3", "tableView1", "slider1",
// "matrix", "extraCheck". Controls shared with a sister row are put under
// commonKey("field1") and so on ("controlInCommon" of the row). "controlsTag"
// is the row's criterion tag 0..42; "check1" is present only while the pane
// builds its summary or a group-enabling dictionary (isForDescrString()).
//
// What the base gives every pane: the generic writer of one row
// (criteriaWithDict), the row enabling (updateCriteriaControl), the group
// enabling (enableForSpecialCriteria), the multi-select pop-up readers, the
// restore broadcast (setControlsValueFromCriteria), the row sentences and the
// pane's summary fragment.
//
// Messages travel on the local centre with the panel window's registry
// number as object: "startUpdateSummaryField", "createSummaryString",
// "justUpdateSummaryField", "setControlsValueFromDictionary",
// "folderOptionWasTouched", "enableCreateBtn", "updateAppSuppCriteria";
// "installCriteriaNotification" has the pane's own registry number as object.
//
// The pane protocol (what each pane overrides) is the "Pane protocol"
// section below. A pane is made by the loader registered for its pane tag
// (RegisterSBPaneLoader); the view controller stacks whatever loaders exist.
// Its widget is made by the view factory registered for the same tag
// (RegisterSBPaneViewFactory, smartbaskets/ui/QBZTSBPanelSheet.h).
#include "criteria/CriteriaControl.h"
#include "foundation/ViewState.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include <functional>
#include <optional>

namespace ferrow {

struct Notification;
class QBZTSBCriteriaViewCntrl;

namespace sbnote {
inline const QString kStartUpdateSummaryField = QStringLiteral("startUpdateSummaryField");
inline const QString kCreateSummaryString = QStringLiteral("createSummaryString");
inline const QString kJustUpdateSummaryField = QStringLiteral("justUpdateSummaryField");
inline const QString kSetControlsValueFromDictionary = QStringLiteral("setControlsValueFromDictionary");
inline const QString kInstallCriteriaNotification = QStringLiteral("installCriteriaNotification");
inline const QString kFolderOptionWasTouched = QStringLiteral("folderOptionWasTouched");
inline const QString kEnableCreateBtn = QStringLiteral("enableCreateBtn");
inline const QString kUpdateAppSuppCriteria = QStringLiteral("updateAppSuppCriteria");
} // namespace sbnote

// The pane tags.
enum SBPaneTag { kSBAttributesPane = 0, kSBMiscPane = 1, kSBMusicPane = 2, kSBPhotoPane = 3, kSBPaneCount = 4 };

class QBZTSBCriteriaSuperview : public ViewState {
    Q_OBJECT
public:
    explicit QBZTSBCriteriaSuperview(QObject* parent = nullptr);
    ~QBZTSBCriteriaSuperview() override;

    // The key under which a row keeps a control it shares with its sister
    // row (its "controlInCommon" entry of that role).
    static QString commonKey(const QString& role);
    static bool hasCommonControls(const ControlsDict& controls);

    // ---- Shared operations ----------------------------------------------------------
    // Posts "startUpdateSummaryField" then "createSummaryString" (local,
    // object the window).
    void updateCriteriaSummary();
    // Builds the pane's summary fragment and posts "justUpdateSummaryField".
    void updateCriteriaSummaryWithDict(const PaneDict& pane);
    // The fragment alone: {"criteriaString", "attributes", "images",
    // "imagePositions", "senderViewTag"}. "imagePositions" holds, for each
    // entry of "images", the offsets in "criteriaString" of its placeholders.
    QVariantMap summaryFragmentWithDict(const PaneDict& pane);
    // Tags of the ticked, enabled items in item order, up to and including
    // the first such item tagged above 9.
    static QList<int> multiplePopupSelectionImages(CriteriaControl* popup);
    // The row's sentence; may mark the row invalid and write the normalised
    // list of a type, extension or creator row back into "field1".
    QString stringFromCntrlDict(const ControlsDict& controls, const NamesDict& names, CriteriaControl* sender);
    // The list text of a multi-select pop-up (label items as "[image] title"
    // in quotes). itemsCount grows by the number of items listed; positions,
    // when given, receives the offsets of the placeholders in the text.
    static QString multiplePopupSelectionString(CriteriaControl* popup, const QString& conjunction, int* itemsCount,
                                                QList<int>* positions = nullptr);
    // The size sentence completed with the second size of "field2".
    QString addSizeBeetweenToString(const QString& text, qint64 sizeOne, CriteriaControl* fieldTwo,
                                    CriteriaControl* unit, CriteriaControl* sender, const ControlsDict& controls,
                                    const NamesDict& names);
    // The row's criterion sub-dictionary (keys in the order given), or
    // nothing when the row's values are invalid.
    std::optional<QVariantMap> criteriaWithDict(const ControlsDict& controls, const QStringList& keys);
    // One entry per ticked, enabled item: a label item (tag below 10) gives
    // the label number of the basket it stands for, any other its tag.
    static QVariantList multiplePopupValue(CriteriaControl* popup);
    // Restore broadcast: "setControlsValueFromDictionary" with the criteria.
    void setControlsValueFromCriteria(const QVariantMap& criteria);
    // Switches a group of rows on or off (EnableCommand: "controlsArray",
    // "alternateControlsArray", "enable", "allDictionaryControls").
    void enableForSpecialCriteria(const EnableCommand& command);
    // Enables or disables one row's controls from its check box.
    void updateCriteriaControl(CriteriaControl* check, const ControlsDict& controls);
    // The container stacks its panes from the top (true); panes answer false.
    virtual bool isFlipped() const { return true; }
    bool isOpaque() const { return true; }

    bool criteriaIsInvalid() const { return criteriaIsInvalid_; }
    void setCriteriaIsInvalid(bool on) { criteriaIsInvalid_ = on; }
    bool isForDescrString() const { return isForDescrString_; }
    void setIsForDescrString(bool on) { isForDescrString_ = on; }

    // ---- Rows and keys ------------------------------------------------------------------
    // The key list of a criterion tag, in the writer's value order (empty
    // for tag 21 and tags outside 0..42).
    static QStringList criterionKeys(int tag);
    // Its flag ("isName") and sub-dictionary ("nameStruct"); empty when the
    // row writes nothing.
    static QString criterionFlagKey(int tag);
    static QString criterionStructKey(int tag);
    // Writes one row into the criteria: a ticked, enabled row through the
    // writer (flag YES and its sub-dictionary; an invalid row is unticked,
    // checksAction() runs for it and its flag is NO); any other row's flag NO.
    // Answers the written sub-dictionary, if any.
    std::optional<QVariantMap> writeRow(CriteriaControl* check, const ControlsDict& controls, QVariantMap* into);
    // The rules of the flags as a whole: "isiPodIsIn" never written;
    // "isLonLocationTaken" left out while the latitude is on.
    static void finishCriteria(QVariantMap* criteria);

    // ---- Window and hierarchy --------------------------------------------------------------
    // The panel window (its registry number is the object of the messages).
    QObject* window() const;
    void setWindow(QObject* window);
    QString windowIdString() const;
    // The view's own registry number (object of "installCriteriaNotification").
    QString idString() const;
    QBZTSBCriteriaSuperview* superview() const { return superview_; }
    void addSubview(QBZTSBCriteriaSuperview* view);
    const QList<QPointer<QBZTSBCriteriaSuperview>>& subviews() const { return subviews_; }
    int paneTag() const { return paneTag_; }
    QString name() const { return name_; }
    QBZTSBCriteriaViewCntrl* controller() const { return controller_; }

    // Word order of the sentences: CurrAppLanguage() unless a test sets it.
    static QString sentenceLanguage();
    static void setSentenceLanguageForTests(const std::optional<QString>& language);

    // ---- Pane protocol ------------------------------------------------------------------------
    // Sets the pane's width (height kept) and appends its sections.
    virtual void initializeViewsWithWidth(double width, QBZTSBCriteriaViewCntrl* controller);
    // The pane's window is known: observe "createSummaryString",
    // "setControlsValueFromDictionary" (and "folderOptionWasTouched" when
    // observesFolderOption()) on it, then stop observing the install message.
    virtual void installCriteriaNotification(const Notification& n);
    virtual void setControlsValueFromDictionary(const Notification& n);
    // Builds the fragment with isForDescrString set.
    virtual void createSummaryString(const Notification& n);
    virtual void folderOptionWasTouched(const Notification& n) {}
    virtual bool observesFolderOption() const { return false; }
    // A row's check box was clicked: its controls follow it, then the summary.
    virtual void checksAction(CriteriaControl* check) {}
    // The pane dictionary ("allControlsDicts", "allMainDictsViews",
    // "allNamesDicts", "Name", "senderViewTag").
    virtual PaneDict allDicts() { return {}; }
    // Sets every row from a criteria dictionary.
    virtual void setButtonsValues(const QVariantMap& criteria) {}
    // Writes every row of the pane into the criteria.
    virtual void criteriaValue(QVariantMap* criteria) {}
    // The panel's settings (the Misc pane keeps them: `setIsPriority:`).
    virtual void setIsPriority(const QVariantMap& settings) {}
    // Stops (true) or releases the loading of library lists (Misc pane).
    virtual void setStopGatherWithTag(const QVariant& tag, bool stop) {}
    // The panel window closes (Attributes pane).
    virtual void windowWillClose() {}

signals:
    void subviewAdded(ferrow::QBZTSBCriteriaSuperview* view);
    void windowChanged(QObject* window);

protected:
    void setPaneTag(int tag) { paneTag_ = tag; }
    void setName(const QString& name) { name_ = name; }
    void setController(QBZTSBCriteriaViewCntrl* controller) { controller_ = controller; }
    // Call once the pane is built: observes "installCriteriaNotification"
    // with the pane itself as object.
    void startObservingInstall();
    // Observes a local message whose object is the pane's window.
    void observeWindow(const QString& name, std::function<void(const Notification&)> handler);
    void postToWindow(const QString& name, const QVariantMap& info = {});

private:
    QPointer<QObject> window_;
    QPointer<QBZTSBCriteriaSuperview> superview_;
    QList<QPointer<QBZTSBCriteriaSuperview>> subviews_;
    QBZTSBCriteriaViewCntrl* controller_ = nullptr;
    int paneTag_ = -1;
    QString name_;
    bool criteriaIsInvalid_ = false;
    bool isForDescrString_ = false;
    // Placeholder offsets within the sentence last built for a label row.
    QList<int> lastImagePositions_;
};

// Makes the pane of one pane tag (`initWithWidth:controller:` of its
// loader): the pane, already sized by initializeViewsWithWidth, or null when
// it cannot be made. The view controller owns what it gets.
using SBPaneLoader = std::function<QBZTSBCriteriaSuperview*(double width, QBZTSBCriteriaViewCntrl* controller)>;
// Registers the loader of a pane tag 0..3 (replacing an earlier one); an
// empty function removes it.
void RegisterSBPaneLoader(int paneTag, SBPaneLoader loader);
SBPaneLoader SBPaneLoaderFor(int paneTag);

} // namespace ferrow
