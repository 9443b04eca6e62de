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
    ControlsDict controlsDictForRow(int row) override;
    ControlsDict optionControlsDict() override;

    // The song sender: the first song check box that is on; else the iTunes
    // library while it is ticked, else the iPod library; else null.
    CriteriaControl* isSong() const;
    // No song row is on.
    bool isOnlyAppSupport() const;
    bool isiTunes() const { return isiTunes_; }
    bool isiPod() const { return isiPod_; }

    // Control actions.
    void playlistCheckAction();
    void sliderAction();
    void updateCheckBtnName(int row) override;

    // Pane protocol.
    void setButtonsValues(const QVariantMap& criteria) override;

    void appsSupportWasTouched(const QVariantMap& info) override;

    void optionsUpdate() override;

protected:
    CriteriaControl* mediaSender() const override { return isSong(); }
    bool maskedByLibrary() const override { return isImage_ || isMail_; }

private:
    void buildControls();
    static QStringList maskedControls();
    QStringList songChecks() const;

    bool isiTunes_ = false;
    bool isiPod_ = false;
    bool isForCriteriaValue_ = false;
    // The library check boxes of the locations list, as last reported.
    PlainControl iTunesCheckBtn_{CriteriaControl::Kind::CheckBox};
    PlainControl iPodCheckBtn_{CriteriaControl::Kind::CheckBox};
};

} // namespace ferrow
