#pragma once
// The Music pane (pane 3): song name, artist, album, genre, year, duration
// and the song options (formats, dead tracks, playlist).
//
// Its controls are named as the pane's widget names them; see the row table
// in the constructor. It follows the locations list (the iTunes and iPod
// libraries enable the library options; an image library or Mail disables
// the song criteria) and tells the other panes when song criteria are in
// force ("notForImagesSongsWasTouched").
#include "QBZTMediaPane.h"

namespace ferrow {

class QBZTSongView : public QBZTMediaPane {
    Q_OBJECT
public:
    static constexpr int kPaneNumber = 3;
    static constexpr int kRowCount = 7;
    static constexpr int kToleranceMaximum = 30;

    // Builds the pane's controls for a width (its widget, when there is a
    // display, is made by the loader).
    explicit QBZTSongView(int width = 480);
    ~QBZTSongView() override;

    // Row prefixes in row order: "sName", "artist", "album", "genre",
    // "year", "duration", "options".
    static const QStringList& rowPrefixes();

    // The controls dictionaries, built afresh.
    ControlsDict controlsDictForRow(int row);
    ControlsDict optionControlsDict();

    // The song sender: the first song check box that is on; else the iTunes
    // library while it is ticked, else the iPod library; else null.
    CriteriaControl* isSong() const;
    // No song row is on.
    bool isOnlyAppSupport() const;
    bool isiTunes() const { return isiTunes_; }
    bool isiPod() const { return isiPod_; }

    // Control actions.
    void checksAction(int row);
    void radiosAction(int row);
    void playlistCheckAction();
    void sliderAction();
    void updateCheckBtnName(int row);

    // Pane protocol.
    QVariantMap criteriaValue(QVariantMap* into, bool updateViews) override;
    void setButtonsValues(const QVariantMap& criteria) override;

    void appsSupportWasTouched(const QVariantMap& info) override;

    // The enabling of every row, then the options row.
    void enableControls();
    void optionsEnabling();

protected:
    PaneDict freshAllDicts() override;
    // The kept dictionary with the options row of now (it follows the song
    // rows and the libraries).
    PaneDict allDicts() override;
    SameUniqueCommand sameMatrixDict(bool matrixIsSame) override;
    EnableCommand isFolderControlsDict(bool enable);
    void enableControlsOfAllCriteria() override { enableControls(); }
    void updateAllCheckButtons() override;
    void uncheckedAction(int row) override { checksAction(row); }

    void emptyFileWasTouched(bool enable) override;
    void specialCriterionWasTouched(bool enable) override;
    void notForImagesSongsWasTouched(const QVariantMap& info) override;

private:
    void buildControls();
    void sendNotForImagesSongsWasTouched();
    static QStringList maskedControls();
    QStringList songChecks() const;

    bool isiTunes_ = false;
    bool isiPod_ = false;
    bool isForCriteriaValue_ = false;
    bool iCanEnable_ = true;
    // The library check boxes of the locations list, as last reported.
    PlainControl iTunesCheckBtn_{CriteriaControl::Kind::CheckBox};
    PlainControl iPodCheckBtn_{CriteriaControl::Kind::CheckBox};
};

} // namespace ferrow
