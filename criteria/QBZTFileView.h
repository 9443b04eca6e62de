#pragma once
// The Files and packages pane (pane 1): file type, extension, creator, size,
// content and empty files. Besides the shared rules it couples the content
// comparison with the size criterion, the empty-file criterion with size and
// content, the Mail library with the extension criterion, and the ticked
// application libraries with whole criteria.
#include "CriteriaPaneSupport.h"

namespace ferrow {

class QBZTFileView : public QBZTBuiltInPane {
    Q_OBJECT
public:
    enum Row { TypeRow = 0, ExtensionRow, CreatorRow, SizeRow, ContentRow, EmptyFileRow, kRows };

    struct ListRow {  // type, extension, creator
        CriteriaControl* triangle = nullptr;
        CriteriaControl* check = nullptr;
        CriteriaControl* box = nullptr;
        CriteriaControl* mtx = nullptr;
        CriteriaControl* popup = nullptr;
        CriteriaControl* field = nullptr;
        CriteriaControl* btn = nullptr;       // the chooser (type and extension lists)
        CriteriaControl* infoFld = nullptr;
        CriteriaControl* kindSetPopup = nullptr;
        CriteriaControl* list = nullptr;
        CriteriaControl* offBtn = nullptr;
        CriteriaControl* onBtn = nullptr;
    };
    struct SizeValueRow {  // total, data fork, resource fork
        CriteriaControl* check = nullptr;
        CriteriaControl* popup = nullptr;     // tag 0, 1, 2
        CriteriaControl* field1 = nullptr;
        CriteriaControl* andLabel = nullptr;
        CriteriaControl* field2 = nullptr;
        CriteriaControl* unitPopup = nullptr;
    };
    struct Outlets {
        ListRow type, ext, creator;
        CriteriaControl* sizeTriangle = nullptr;
        CriteriaControl* sizeCheck = nullptr;
        CriteriaControl* sizeBox = nullptr;
        CriteriaControl* sizeMtx = nullptr;
        CriteriaControl* sizeDataSameCheck = nullptr;
        CriteriaControl* sizeResSameCheck = nullptr;
        SizeValueRow sizeTot, sizeData, sizeRes;
        CriteriaControl* contTriangle = nullptr;
        CriteriaControl* contCheck = nullptr;
        CriteriaControl* contBox = nullptr;
        CriteriaControl* contCompData = nullptr;
        CriteriaControl* contCompRes = nullptr;
        CriteriaControl* contSkipData = nullptr;
        CriteriaControl* contSkipRes = nullptr;
        CriteriaControl* emptyFileCheck = nullptr;
    };

    // Where the fields of a size value row stand in the row (points from
    // its left edge); the unit pop-up follows the last shown field.
    struct SizeRowGeometry {
        int field1X = 0;
        int field1Width = 0;
        int field2X = 0;
        int field2Width = 0;
        int unitX = 0;
    };
    static SizeRowGeometry defaultSizeRowGeometry();

    QBZTFileView();
    ~QBZTFileView() override;

    Outlets& outlets() { return o_; }
    void trianglesActionFromView(CriteriaControl* triangle) override { triangleAction(triangle); }
    bool hasOutlets() const override { return o_.type.check != nullptr; }
    void makePlainOutlets() override;
    void setSizeRowGeometry(int row, const SizeRowGeometry& g) { geometry_[row] = g; }
    SizeRowGeometry sizeRowGeometry(int row) const { return geometry_[row]; }

    // Item tables and titles (the widgets use them too).
    static QString rowTitle(int row);
    static QList<CriteriaControl::Item> matrixCells(int row);
    static QString text(const char* key);
    // The extension list of Mail's message files.
    static QString mailExtensions();

    void awakeFromNib();
    void initializeViewsWithWidth(int width);

    // Actions.
    void checksAction(CriteriaControl* check);
    void radiosAction(CriteriaControl* matrix);
    void basicAction(CriteriaControl* sender);
    void popupsAction(CriteriaControl* popup);
    void sizeChecksAction();
    void triangleAction(CriteriaControl* triangle);
    void controlTextDidChange();
    void updateCheckBtnName(CriteriaControl* sender);
    using QBZTCriteriaSuperview::updateCheckBtnName;
    void enableControls();
    using QBZTCriteriaSuperview::enableControls;
    void enableContBtns(int cellTag, bool contCheckState);
    void setExtensionForMail(bool on);
    // The kind lists of the type and extension rows follow their fields
    // (the lists themselves come with the choosers).
    virtual void updateKindListWithTag(int tag, bool updateTextField) {}
    // While the strategy wizard is shown, the kind lists of the type and
    // extension rows (reached through their chooser buttons) are hidden, and
    // choosing a value form no longer puts the cursor into the field.
    void setListsEnabled(bool shown);

    ControlsDict controlsDict(int row) const;

    QVariantMap criteriaValue(QVariantMap* into, bool updateViews) override;
    void setButtonsValues(const QVariantMap& criteria) override;

    bool isSame() const { return isSame_; }
    bool mailIsChecked() const { return mailIsChecked_; }
    bool libraryInEffect() const { return alreadyDisabled_; }
    // A size in bytes as the row shows it in its unit.
    static QString sizeText(quint64 bytes, int unitTag);

signals:
    // The unit pop-up of a size row moved (row 0 total, 1 data, 2 resource).
    void sizeRowLayoutChanged(int row);

protected:
    PaneDict allDicts() override;
    bool observesSameUnique() const override { return true; }
    bool observesSpecialSearch() const override { return true; }
    void installSummaryNotification(const Notification& n) override;
    void matrixSameUniqueWasTouched(const Notification& n) override;
    void itemDisableAllWasTouched(const Notification& n) override;
    void compressedItemWasTouched(const Notification& n) override;
    void uncheckedAction(int index) override;
    int estimatedHeight() const override;

private:
    const ListRow& listRow(int row) const { return row == TypeRow ? o_.type : row == ExtensionRow ? o_.ext : o_.creator; }
    const SizeValueRow& sizeRow(int row) const { return row == 0 ? o_.sizeTot : row == 1 ? o_.sizeData : o_.sizeRes; }
    CriteriaControl* rowCheck(int row) const;
    void layoutSizeRow(int row);
    void applyMailLock();
    void emptyFileWasTouched(const Notification& n);
    void folderOptionWasTouched(const Notification& n);
    void appsSupportWasTouched(const Notification& n);
    EnableCommand isFolderControlsDict(bool enable);
    EnableCommand emptyFilesControlsDict(bool enable);
    EnableCommand attributesControlsDict(bool enable, bool forOrphan);
    bool onAndEnabled(CriteriaControl* c) const { return c->state() == 1 && c->isEnabled(); }

    Outlets o_;
    SizeRowGeometry geometry_[3];
    MainViewsDict dictViews_;
    NamesDict dictNamesViews_;
    bool isSame_ = true;
    bool mailIsChecked_ = false;
    QString oldExtensions_;
    int oldExteMtxState_ = 0;
    int oldExteCheckState_ = 0;
    bool isImage_ = false;
    bool isMusic_ = false;
    bool isMail_ = false;
    bool alreadyDisabled_ = false;
    QList<bool> oldConditions_;
};

} // namespace ferrow
