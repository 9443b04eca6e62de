#pragma once
// The job chooser of the basic mode, without a display: the ten job
// collections and the home page that shows them as tiles, the radio matrices
// of jobs (exactly one job chosen over all of them), back and forward
// history, the jump pop-up, the two dead-record boxes, the info line, and the
// criteria of the chosen job.
//
// A job is a record of the resource BasicJobs.criteria, found by its tag
// ("%d") and read afresh on every lookup:
//   "Criteria"         dictionary  the search's criteria
//   "Locations"        array       location entries for the locations list
//   "Choose Locations" bool        a click replaces the ticked locations
//   "Excluded Apps"    array       excluded libraries ("ExcludedApps" form)
//   "Choose Excluded"  bool        a click replaces the excluded libraries
// A record of another shape counts as missing.
//
// Collections 1 to 9 hold a duplicate and a similar matrix of job tags 1 to
// 82; collection 10 (Misc) one matrix of tags 100 and up. Box 200 reports
// dead iPhoto images, box 201 dead iTunes songs.
//
// The widgets (guided/ui) follow the ViewStates and the stateChanged()
// signal and send the user's clicks and keys here.
#include "foundation/ViewState.h"

#include <QAbstractListModel>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include <functional>
#include <optional>

namespace ferrow {

class QBZTBasicLocationsList;

// One cell of a job matrix.
struct BasicJobCell {
    int tag = 0;
    QString title;
    bool enabled = true;
};

// One radio matrix of jobs. Its tag is the tag of its collection.
struct QBZTBasicJobMatrix {
    enum Kind { Duplicate, Similar, Misc };
    int tag = 0;
    Kind kind = Duplicate;
    QList<BasicJobCell> cells;
    int selectedTag = 0;            // 0: no cell selected
    bool allowsEmptySelection = true;

    bool hasCell(int cellTag) const;
    const BasicJobCell* cellWithTag(int cellTag) const;
    void deselectAllCells() { selectedTag = 0; }
    // Deselects every cell, then selects the cell of that tag when there is one.
    void deselectAllRadioButOneWithTag(int cellTag);
};

// A collection record of the home page and the jump pop-up.
struct BasicCollectionRecord {
    QString tag;                    // "1" to "10"
    bool isVisible = true;
    QString imageName;
    QImage icon;                    // null when the image is missing
    QImage icon16;
    QString name;                   // with its line feeds
    QString plainName;              // line feeds turned into blanks
    QPointer<ViewState> view;       // the collection's view
};

// A dead-record box (tag 200 or 201).
struct BasicOptionBox {
    int tag = 0;
    bool on = false;
    bool enabled = true;
    QString title;
};

// The home page's tiles over the collection records.
class QBZTBasicCollectionsModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { TagRole = Qt::UserRole + 1, PlainNameRole, Icon16Role };
    using QAbstractListModel::QAbstractListModel;
    void setContent(const QList<BasicCollectionRecord>& records);
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    QList<BasicCollectionRecord> records_;
};

class QBZTBasicJobsView : public QObject {
    Q_OBJECT
public:
    static constexpr int kHomeTag = 10000;
    static constexpr int kDeadImagesTag = 200;
    static constexpr int kDeadSongsTag = 201;
    static constexpr int kHistoryLimit = 20;
    // Key codes of the arrows.
    static constexpr int kKeyLeft = 123;
    static constexpr int kKeyRight = 124;

    // `window` is the search window object: the object of
    // "showBasicPanelInfo". Wakes as from its nib.
    explicit QBZTBasicJobsView(QObject* window, QObject* parent = nullptr);
    ~QBZTBasicJobsView() override;

    // The locations list the job clicks talk to (asked anew each time).
    void setLocationsListProvider(std::function<QBZTBasicLocationsList*()> provider);

    // --- The job resource -------------------------------------------------
    // The record of a job tag, read from the resource now; none when the
    // resource, the key or a well-formed record is missing.
    static std::optional<QVariantMap> selectedJobWithTag(int tag);
    // The whole resource (empty when it cannot be read).
    static QVariantMap jobsResource();
    // Tests point the resource elsewhere; empty restores the built-in one.
    static void setJobsResourcePath(const QString& path);
    static QString jobsResourcePath();

    // --- Collections ------------------------------------------------------
    const QList<BasicCollectionRecord>& jobsArray();
    void makeJobsArray();
    // The collection record whose "tag" is that tag, or null.
    const BasicCollectionRecord* recordWithTag(int tag) const;
    // The view of a collection tag 1 to 10; null for any other number.
    ViewState* viewWithTag(int tag) const;
    QBZTBasicCollectionsModel* collectionsModel() const { return collectionsModel_; }
    // The collection (1 to 10) of a job tag; 0 for none.
    static int collectionOfJob(int jobTag);
    static bool isSimilarJob(int jobTag);
    static bool isDuplicateJob(int jobTag);
    // The title of a collection's duplicate / similar box ("" when it has none).
    QString dupTitle(int collectionTag) const;
    QString simTitle(int collectionTag) const;
    // The height of a collection's view as laid out.
    static int collectionViewHeight(int collectionTag);

    // --- Views --------------------------------------------------------------
    ViewState* jobsView() const { return jobsView_; }
    ViewState* jobsCollectionView() const { return jobsCollectionView_; }
    ViewState* searchTypesTxt() const { return searchTypesTxt_; }
    // The view that holds the jobs view (the controller's mainJobsBasicView).
    void setSuperview(ViewState* superview) { superview_ = superview; }
    ViewState* superview() const { return superview_; }
    ViewState* currView() const { return currView_; }
    int currJumpTag() const { return currJumpTag_; }
    void setOriginalHeight(int height) { originalHeight_ = height; }
    int originalHeight() const { return originalHeight_; }
    // Gives each collection view its place: hidden, at the origin.
    void addSubviews();
    // The jobs view, its holder and every collection view take the width;
    // each keeps its height.
    void setWidth(int width);
    // Shows the home page's items (the tiles and the title above them) or hides them.
    void hideCollectionItems(bool hide);

    // --- Navigation ---------------------------------------------------------
    // Shows collection N (1 to 10) or the home page (kHomeTag); the tag shown
    // before goes to the forward history with goForward, else to the back one.
    void showJobCollectionWithIndex(int index, bool goForward);
    void showView(ViewState* show, ViewState* hide);
    void showCurrCollectionInfo(int tag);
    // segmentTag 0 back, 1 forward.
    void navigationAction(int segmentTag);
    void jumpAction(int tag) { showJobCollectionWithIndex(tag, false); }
    // Arrow keys (codes 123, 124); answers whether the key was taken.
    bool performKeyEquivalent(int keyCode);
    const QStringList& backArray() const { return backArray_; }
    const QStringList& forwArray() const { return forwArray_; }
    bool backEnabled() const { return backEnabled_; }
    bool forwardEnabled() const { return forwardEnabled_; }
    // The jump pop-up's items after the home item: {tag, title, icon16}.
    struct JumpItem {
        int tag;
        QString title;
        QImage icon16;
    };
    const QList<JumpItem>& jumpItems() const { return jumpItems_; }
    void populateJumpPopupMenu();
    // The home page's title (key "0" of the job names).
    static QString homeTitle();

    // --- Jobs -----------------------------------------------------------------
    // Every matrix, in walking order (nineteen).
    const QList<QBZTBasicJobMatrix>& allMatrixes() const { return matrixes_; }
    const QBZTBasicJobMatrix* matrixWithCell(int cellTag) const;
    const QBZTBasicJobMatrix* matrix(int collectionTag, QBZTBasicJobMatrix::Kind kind) const;
    const BasicJobCell* cellWithTag(int cellTag) const;
    // A click on the cell of that tag (Alt held: only choose the job).
    void matrixesAction(int cellTag, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    int selectedJobTag() const { return selectedJobTag_; }
    const QVariantList& locationsUsed() const { return locationsUsed_; }
    const QVariantList& excludedUsed() const { return excludedUsed_; }
    bool hasLocationsUsed() const { return hasLocationsUsed_; }
    bool hasExcludedUsed() const { return hasExcludedUsed_; }
    // Reset: no job, both boxes off.
    void deselectAllMatrixes();

    // --- Dead-record boxes ----------------------------------------------------
    void checksAction(int boxTag, bool on);
    void setiPhotoOption(bool on);
    void setiTunesOption(bool on);
    const BasicOptionBox& iPhotoOptionCheck() const { return iPhotoBox_; }
    const BasicOptionBox& iTunesOptionCheck() const { return iTunesBox_; }
    int deadImagesTag() const { return iPhotoBox_.on ? kDeadImagesTag : 0; }
    int deadSongsTag() const { return iTunesBox_.on ? kDeadSongsTag : 0; }

    // --- Availability of the libraries ------------------------------------------
    void appSupportChangedAvailability();
    // 3 Aperture, 4 iPhoto, 7 iTunes; other tags are ignored.
    void setAppSupportTag(int collectionTag, bool enabled);

    // --- Info line and criteria --------------------------------------------------
    QString infoField() const { return info_; }
    // The info line for a matrix click (collection -> box -> job).
    void setInfoChoiceWithSelectedMatrix(int matrixCollectionTag);
    void setInfoChoiceWithBox(const BasicOptionBox& box);
    void clearInfoChoice();
    QString subTitleJob(int jobTag) const;
    // The criteria of a job tag as the search takes them (boxes merged, date
    // macro resolved); none when there are none.
    std::optional<QVariantMap> criteriaWithTag(int tag);
    // Merges a ticked box into a job record.
    QVariantMap addSearchOptionsToDict(const QVariantMap& job);

signals:
    // Anything the widgets show changed: selection, enabling, boxes, info
    // line, history, the collection shown.
    void stateChanged();

private:
    void buildMatrixes();
    void wake();
    void setBackArray(int tag);
    void setForwardArray(int tag);
    void pushHistory(QStringList& history, bool& enabled, int tag);
    void applyJobLocations(const QVariantMap& job);
    void applyJobExclusions(const QVariantMap& job);
    void applyBoxRecord(int boxTag);
    void setInfo(const QString& text);
    QBZTBasicJobMatrix* mutableMatrixWithCell(int cellTag);
    QBZTBasicLocationsList* locationsList() const;
    QString windowIdString() const;

    QPointer<QObject> window_;
    std::function<QBZTBasicLocationsList*()> locationsProvider_;
    QList<BasicCollectionRecord> jobsArray_;
    bool jobsArrayMade_ = false;
    QBZTBasicCollectionsModel* collectionsModel_ = nullptr;
    QList<QBZTBasicJobMatrix> matrixes_;
    QList<ViewState*> collectionViews_;   // index = tag - 1
    ViewState* jobsView_ = nullptr;
    ViewState* jobsCollectionView_ = nullptr;
    ViewState* searchTypesTxt_ = nullptr;
    QPointer<ViewState> superview_;
    ViewState* currView_ = nullptr;
    int currJumpTag_ = kHomeTag;
    int originalHeight_ = 0;
    QStringList backArray_, forwArray_;
    bool backEnabled_ = false, forwardEnabled_ = false;
    QList<JumpItem> jumpItems_;
    int selectedJobTag_ = 0;
    BasicOptionBox iPhotoBox_, iTunesBox_;
    QVariantList locationsUsed_, excludedUsed_;
    bool hasLocationsUsed_ = false, hasExcludedUsed_ = false;
    QString info_;
};

} // namespace ferrow
