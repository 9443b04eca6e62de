#pragma once
// The four smart-basket panes of one panel and their joined summary.
//
// It makes the panes through the loaders registered per pane tag, stacks
// them from the top in tag order in its container view and tells each its
// window ("installCriteriaNotification"), gives the empty criteria and those
// of a basket made from one location, restores every pane from criteria, and
// joins the panes' summary fragments into the panel's summary document, which
// the panel shows live and saves as the basket's "Description Data".
#include "QBZTSBCriteriaSuperview.h"

#include <QObject>
#include <QPointer>
#include <QTextDocument>
#include <QVariantList>
#include <QVariantMap>

#include <array>
#include <memory>

namespace ferrow {

class QBZTSBPanelCntrl;
class QBZTFoundItemsController;

class QBZTSBCriteriaViewCntrl : public QObject {
    Q_OBJECT
public:
    // panelCntrl may be null (the panes then see every setting off); window
    // is the panel window, the object of the panes' messages.
    QBZTSBCriteriaViewCntrl(QBZTSBPanelCntrl* panelCntrl, QObject* window, int containerWidth = 560,
                            QObject* parent = nullptr);
    ~QBZTSBCriteriaViewCntrl() override;

    // `awakeFromNib`: makes, stacks and installs the panes and starts
    // listening for the summary.
    void awakeFromNib();
    void loadCriteriaPanes();
    void installAllViews();
    void displayInitialViews();
    // Stacks one pane below those already shown.
    void showViewWithTag(int tag);
    // The pane of tag 0..3, or null.
    QBZTSBCriteriaSuperview* viewWithTag(int tag) const;

    // The empty criteria: 43 keys, all NO, no "isSizeGroup", no sub-dictionary.
    static QVariantMap emptyCriteria();
    // The criteria of a basket made from one location (option 1 no report
    // group, 2 all but one of each group, 3 one of each group); they go to
    // the panel controller and into the panes.
    static QVariantMap locationCriteria(const QString& path, int option);
    void setupCriteriaForLocation(const QString& path, int option);
    void resetAction();
    void setControlsValueFromCriteria(const QVariantMap& criteria);
    // Every pane writes its rows, in the order Attributes, Misc, Music,
    // Photo; the flag rules of the whole dictionary follow.
    QVariantMap collectCriteria();

    // ---- Summary -------------------------------------------------------------------------------
    void startUpdateSummaryField();
    void justUpdateSummaryField(const QVariantMap& fragment);
    // The summary as shown (the summary view's document).
    QTextDocument* descriptionText() { return &summary_; }
    const QTextDocument* descriptionText() const { return &summary_; }
    // A copy of the summary in the form its stored HTML can hold.
    std::unique_ptr<QTextDocument> storableDescription() const;
    // How far a sentence with label images is raised (percent of the font's
    // height, as QTextCharFormat::baselineOffset).
    double labelSentenceRaise() const;
    QString noCriteriaString() const { return noCriteriaString_; }
    void setNoCriteriaString(const QString& text);
    // Whether the summary shows criteria (not the no-criteria text).
    bool hasSummary() const { return hasSummary_; }

    // ---- Settings the panes ask (the panel controller's answers) ---------------------------------
    bool isSameSearch() const;
    QVariantList allBasketsLabel() const;
    bool isiTunes() const;
    bool isiPod() const;
    bool isiPhoto() const;
    bool isMail() const;
    bool isAperture() const;
    bool isMulipleLocations() const;
    QObject* foundItemsCntrl() const;
    QBZTSBPanelCntrl* panelCntrl() const { return panelCntrl_; }
    QObject* window() const { return window_; }

    QBZTSBCriteriaSuperview* criteriaView() { return &criteriaView_; }
    QBZTSBCriteriaSuperview* attributesView() const { return viewWithTag(kSBAttributesPane); }
    QBZTSBCriteriaSuperview* miscView() const { return viewWithTag(kSBMiscPane); }
    QBZTSBCriteriaSuperview* musicView() const { return viewWithTag(kSBMusicPane); }
    QBZTSBCriteriaSuperview* photoView() const { return viewWithTag(kSBPhotoPane); }

    // Stops (true) or releases the Misc pane's library-list loading.
    void setStopGather(bool stop);
    void windowWillClose();

signals:
    // The summary document was rebuilt.
    void summaryChanged();
    // A pane was stacked (the sheet adds its widget).
    void paneInstalled(ferrow::QBZTSBCriteriaSuperview* pane);

private:
    void joinFragments();
    void appendFragment(QTextCursor& cursor, const QVariantMap& fragment);
    void finishSummary();

    QBZTSBPanelCntrl* panelCntrl_ = nullptr;
    QPointer<QObject> window_;
    int containerWidth_ = 560;
    QBZTSBCriteriaSuperview criteriaView_;
    std::array<std::unique_ptr<QBZTSBCriteriaSuperview>, kSBPaneCount> panes_;
    QTextDocument summary_;
    QString noCriteriaString_;
    QVariantList summaryArray_;
    int countViews_ = 0;
    bool hasSummary_ = false;
    bool awake_ = false;
};

} // namespace ferrow
