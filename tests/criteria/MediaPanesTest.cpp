// The Music and Photo panes: enabling by the libraries and the other panes,
// the values they write (read back by the search's criteria reader) and the
// restore of a criteria set into their controls.
#include "TestSupport.h"

#include "criteria/PaneOutlets.h"
#include "criteria/QBZTPhotoView.h"
#include "criteria/QBZTSongView.h"
#include "engine/QBZTSearchCriteria.h"
#include "platform/Identifiers.h"
#include "platform/NotificationCenter.h"
#include "platform/ObjectRegistry.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

using namespace ferrow;

namespace {

// Tells the panes of a window that the installation summary is there. The panes must already know
// the window through setWindow, since the notice carries only its id. Events are run three times
// so that a notice posted by a handler in turn can be delivered too.
void announce(QObject* window)
{
    NotificationCenter::distributed().post("installSummaryNotification", ids::kApplication,
                                           {{"window", ObjectRegistry::idString(window)}});
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

// Builds the message for appsSupportWasTouched. The type and isChecked name the library just
// ticked or unticked, while isMusic, isImage and isMail describe what is ticked overall: with
// iTunes still on, unticking iPhoto is library("isIPhoto", false, true, false).
QVariantMap library(const QString& type, bool checked, bool music, bool image, bool mail = false)
{
    return {{"type", type},   {"isChecked", checked}, {"isMusic", music}, {"isImage", image},
            {"isMail", mail}, {"checkBtn", "1"},      {"needsUpdate", false}};
}

// Ticks a song row in its value form with an operator and a text.
void songValue(QBZTSongView& v, const QString& prefix, int row, int op, const QString& text)
{
    // All controls are filled before checksAction runs, so the pane reacts to the finished row.
    // Tag 2 of the matrix is the value form, and the row number must belong to the same criterion
    // as the prefix.
    v.ctl(prefix + "Check")->setState(1);
    v.ctl(prefix + "Mtx")->selectTag(2);
    v.ctl(prefix + "Popup")->selectTag(op);
    v.ctl(prefix + "Field")->setText(text);
    v.checksAction(row);
}

} // namespace

// ---- Music ------------------------------------------------------------------------------

TEST(MusicPane, OptionsRowFollowsSongCriteriaAndLibraries)
{
    QObject window;
    QBZTSongView v;
    v.setWindow(&window);
    // Comes after setWindow, or the id in the notice would match no window of the pane;
    // loadTerminated confirms that it arrived.
    announce(&window);
    ASSERT_TRUE(v.loadTerminated());
    auto dead = v.ctl("optionsDeadRecsCheck");
    auto playlist = v.ctl("optionsPlaylistCheck");
    auto formats = v.ctl("optionsMtx");
    // Nothing: the whole row is off.
    EXPECT_FALSE(dead->isEnabled());
    EXPECT_FALSE(playlist->isEnabled());
    EXPECT_FALSE(formats->isEnabled());
    // The iTunes library: the library options, not the formats.
    v.appsSupportWasTouched(library("isiTunes", true, true, false));
    EXPECT_TRUE(v.isiTunes());
    EXPECT_TRUE(dead->isEnabled());
    EXPECT_TRUE(playlist->isEnabled());
    EXPECT_FALSE(formats->isEnabled());
    // A song criterion: the formats too.
    v.ctl("sNameCheck")->setState(1);
    // setState only changes the box; checksAction is the message a click would send, and it makes
    // the pane work out the options row again.
    v.checksAction(0);
    EXPECT_TRUE(formats->isEnabled());
    EXPECT_TRUE(dead->isEnabled());
    // A song criterion without a library: formats only.
    v.appsSupportWasTouched(library("isiTunes", false, false, false));
    EXPECT_TRUE(formats->isEnabled());
    EXPECT_FALSE(dead->isEnabled());
    EXPECT_FALSE(playlist->isEnabled());
    EXPECT_FALSE(v.ctl("optionsField")->isEditable());
}

// Collects a ticked playlist whose name field is empty, together with an artist and a format, and
// reads the result back through the search's own criteria class.
TEST(MusicPane, PlaylistWithoutNameAndFormatsReadBack)
{
    QBZTSongView v;
    v.appsSupportWasTouched(library("isiTunes", true, true, false));
    // Row 1 is the artist and operator 1 reads back as "contains".
    songValue(v, "artist", 1, 1, "Bach");
    v.ctl("optionsMtx")->selectTag(1);  // MP3 only
    v.ctl("optionsPlaylistCheck")->setState(1);
    v.playlistCheckAction();
    EXPECT_TRUE(v.ctl("optionsField")->isEditable());
    QVariantMap all;
    const QVariantMap mine = v.criteriaValue(&all, true);
    // criteriaValue returns its values and also adds them to the map it is given; that map started
    // empty, so the two are equal.
    EXPECT_EQ(mine, all);
    const QVariantMap options = all.value("songOptionsStruct").toMap();
    // The name field was never filled, so the default name is written in its place.
    EXPECT_EQ(options.value("playlistName").toString(), "Duplicate Songs");
    const QBZTSearchCriteria c(all);
    EXPECT_TRUE(c.isArtistContains());
    EXPECT_EQ(c.artistName(), "Bach");
    EXPECT_TRUE(c.isMP3());
    EXPECT_FALSE(c.isAAC());
    EXPECT_TRUE(c.isPlaylist());
    EXPECT_EQ(c.playlistName(), "Duplicate Songs");
    EXPECT_FALSE(c.isSongNameContains());
}

TEST(MusicPane, ValuesWrittenAndRefused)
{
    // readYear is compared only for valid cases; yearOp 1 is "is" and 2 is "less than".
    struct Case {
        const char* what;
        const char* year;
        int yearOp;
        bool valid;
        int readYear;
    };
    // A year needs exactly four digits. An empty field is accepted with "is" and reads back as 0,
    // but refused with "less than", which has nothing to compare with.
    const Case cases[] = {{"four digits", "1999", 1, true, 1999},
                          {"two digits", "99", 1, false, 0},
                          {"five digits", "19999", 1, false, 0},
                          {"empty with is", "", 1, true, 0},
                          {"empty with less than", "", 2, false, 0}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // Each case gets a new pane, because a refused row is left unticked and would carry over
        // into the next one.
        QBZTSongView v;
        songValue(v, "year", 4, k.yearOp, k.year);
        QVariantMap all;
        v.criteriaValue(&all, true);
        // A missing key converts to false, so this holds for a refused row whether isYear is
        // written as false or left out.
        EXPECT_EQ(all.value("isYear").toBool(), k.valid);
        // A refused row is unticked on screen.
        EXPECT_EQ(v.ctl("yearCheck")->state(), k.valid ? 1 : 0);
        if (k.valid) {
            const QBZTSearchCriteria c(all);
            EXPECT_EQ(c.year(), k.readYear);
            EXPECT_EQ(c.isYearIs(), k.yearOp == 1);
        }
    }

    // Duration: minutes 3 and seconds 7, tolerance 5.
    QBZTSongView v;
    v.ctl("durationCheck")->setState(1);
    v.ctl("durationMtx")->selectTag(2);
    v.ctl("durationPopup")->selectTag(3);
    v.ctl("durationField1")->setText("3");
    v.ctl("durationField2")->setText("7");
    // The slider holds the tolerance in seconds; sliderAction copies it to the label beside it.
    v.ctl("durationSlider")->setState(5);
    v.sliderAction();
    EXPECT_EQ(v.ctl("durationSecs")->text(), "5");
    QVariantMap all = v.criteriaValue(nullptr, true);
    // Both fields are stored as one number of seconds: 3 * 60 + 7 = 187.
    EXPECT_EQ(all.value("durationStruct").toMap().value("duration").toInt(), 187);
    const QBZTSearchCriteria c(all);
    EXPECT_TRUE(c.isDurationGreater());
    EXPECT_EQ(c.durationTime(), 187);
    EXPECT_EQ(c.durationTolerance(), 5);
    // Minutes 60 are refused.
    v.ctl("durationCheck")->setState(1);
    // The row is ticked again just before, so a false isDuration can only come from the minutes;
    // the seconds still hold 7.
    v.ctl("durationField1")->setText("60");
    EXPECT_FALSE(v.criteriaValue(nullptr, true).value("isDuration").toBool());
}

// Restores a mixed set and collects it again. The set holds criteria that are on, one that is off,
// a year too small to show and a playlist name of the wrong type, so each control's handling of
// its value can be seen.
TEST(MusicPane, RestoreSetsTheControls)
{
    QBZTSongView v;
    // Cleared first, so that the check after the restore proves setButtonsValues raised the flag
    // itself.
    v.setUpdateTerminated(false);
    v.setButtonsValues({{"isDuration", true},
                        {"durationStruct", QVariantMap{{"isSame", false}, {"isUnique", false}, {"whichItem", 1},
                                                       {"duration", 187}, {"tolerance", 4}}},
                        {"isYear", true},
                        {"yearStruct", QVariantMap{{"whichItem", 1}, {"year", 1000}}},
                        {"isGenre", true},
                        {"genreStruct", QVariantMap{{"isUnique", true}}},
                        {"isAlbum", false},
                        {"songOptionsStruct", QVariantMap{{"isMp3", false}, {"isAAC", true}, {"isPlaylist", true},
                                                          {"playlistName", false}}}});
    EXPECT_TRUE(v.updateTerminated());
    // The stored 187 seconds are divided back into 3 minutes and 7 seconds.
    EXPECT_EQ(v.ctl("durationField1")->text(), "3");
    EXPECT_EQ(v.ctl("durationField2")->text(), "7");
    EXPECT_EQ(v.ctl("durationSlider")->state(), 4);
    EXPECT_EQ(v.ctl("durationSecs")->text(), "4");
    EXPECT_EQ(v.ctl("yearField")->text(), "");  // 1000 and below are not shown
    // isUnique selects tag 1 of the matrix. For the formats below, isAAC selects tag 2, where tag
    // 1 is MP3.
    EXPECT_EQ(v.ctl("genreMtx")->selectedTag(), 1);
    EXPECT_EQ(v.ctl("optionsMtx")->selectedTag(), 2);
    EXPECT_EQ(v.ctl("optionsPlaylistCheck")->state(), 1);
    EXPECT_EQ(v.ctl("optionsField")->text(), "");  // not a text: left alone
    // Collecting at once writes what was restored.
    const QVariantMap all = v.criteriaValue(nullptr, false);
    const QVariantMap d = all.value("durationStruct").toMap();
    // The 187 is put together again from the two fields, and the 4 comes from the restored slider,
    // so nothing is lost on the way through the controls.
    EXPECT_EQ(d.value("duration").toInt(), 187);
    EXPECT_EQ(d.value("tolerance").toInt(), 4);
    EXPECT_TRUE(all.value("isGenre").toBool());
    EXPECT_TRUE(all.value("genreStruct").toMap().value("isUnique").toBool());
}

// An image library shuts off all six song rows, and a later notice from another pane must not lift
// that while the library is still ticked.
TEST(MusicPane, ImageLibraryDisablesSongRowsAndRestoresThem)
{
    QObject window;
    QBZTSongView v;
    v.setWindow(&window);
    announce(&window);
    const QStringList checks{"sNameCheck", "artistCheck", "albumCheck", "genreCheck", "yearCheck", "durationCheck"};
    v.appsSupportWasTouched(library("isIPhoto", true, false, true));
    for (const QString& c : checks)
        EXPECT_FALSE(v.ctl(c)->isEnabled()) << c.toStdString();
    // The empty-file criterion of the Files pane does not bring them back.
    NotificationCenter::distributed().post("emptyFileWasTouched", ObjectRegistry::idString(&window),
                                           {{"enable", true}});
    // Events are run before the checks so that a notice still waiting in the queue has reached the
    // pane.
    QCoreApplication::processEvents();
    // The notice was taken in, as "enable" true means no empty-file criterion is in force, yet the
    // rows stay off because of the library.
    EXPECT_FALSE(v.emptyFileIsChecked());
    EXPECT_FALSE(v.ctl("sNameCheck")->isEnabled());
    v.appsSupportWasTouched(library("isIPhoto", false, false, false));
    for (const QString& c : checks)
        EXPECT_TRUE(v.ctl(c)->isEnabled()) << c.toStdString();
}

// ---- Coupling of the two panes ----------------------------------------------------------

TEST(MediaPanes, SongCriterionDisablesPhotoRowsAndKeepsItsOwn)
{
    // Both panes get the same window. Its id is what lets a notice from one reach the other, since
    // neither holds a pointer to its neighbour here.
    QObject window;
    QBZTSongView music;
    QBZTPhotoView photo;
    music.setWindow(&window);
    photo.setWindow(&window);
    announce(&window);
    // Checked before any tick, since the coupling is only tested on panes that have finished
    // loading.
    ASSERT_TRUE(music.loadTerminated() && photo.loadTerminated());
    const QStringList photoChecks{"dateTakenCheck", "locationCheck", "pixelSizeCheck", "cameraModelCheck"};

    // Lets the notices between the panes arrive; a single round might leave one that was posted
    // while another was being handled.
    auto drain = [] {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    };
    music.ctl("artistCheck")->setState(1);
    music.checksAction(1);
    drain();
    for (const QString& c : photoChecks)
        EXPECT_FALSE(photo.ctl(c)->isEnabled()) << c.toStdString();
    // The pane that sent the notice must not disable its own rows, or the user could not add a
    // second song criterion.
    EXPECT_TRUE(music.ctl("sNameCheck")->isEnabled());
    EXPECT_TRUE(music.ctl("artistCheck")->isEnabled());
    // The last song criterion off: the photo rows come back.
    music.ctl("artistCheck")->setState(0);
    music.checksAction(1);
    drain();
    for (const QString& c : photoChecks)
        EXPECT_TRUE(photo.ctl(c)->isEnabled()) << c.toStdString();

    // And the other way round.
    photo.ctl("pixelSizeCheck")->setState(1);
    // Row 2 is the pixel size.
    photo.checksAction(2);
    drain();
    EXPECT_FALSE(music.ctl("yearCheck")->isEnabled());
    EXPECT_TRUE(photo.ctl("pixelSizeCheck")->isEnabled());
    EXPECT_TRUE(photo.ctl("locationCheck")->isEnabled());
}

// ---- Photo ------------------------------------------------------------------------------

TEST(PhotoPane, LibraryMaskSavedAtFirstTickAndGivenBack)
{
    QBZTPhotoView p;
    const QStringList six{"dateTakenCheck", "cameraModelCheck", "iPhotoDeadRecsCheck",
                          "iPhotoAlbumCheck", "locationCheck", "pixelSizeCheck"};
    // The starting states are recorded instead of being taken as "on", because boxes may begin
    // disabled and must then return to disabled.
    QList<bool> before;
    for (const QString& c : six)
        before.append(p.ctl(c)->isEnabled());
    // The first library ticked. The pane keeps the present states at this point, and later ticks
    // must not overwrite them.
    p.appsSupportWasTouched(library("isiTunes", true, true, false));
    for (const QString& c : six)
        EXPECT_FALSE(p.ctl(c)->isEnabled()) << c.toStdString();
    // iPhoto ticked after: the photo criteria stay off; the iPhoto options
    // follow the iPhoto library, whatever else is ticked with it.
    p.appsSupportWasTouched(library("isIPhoto", true, true, true));
    for (const QString& c : six) {
        // Only these two belong to the iPhoto library itself; the other four are photo criteria,
        // which stay off as long as music is ticked.
        const bool option = c == "iPhotoDeadRecsCheck" || c == "iPhotoAlbumCheck";
        EXPECT_EQ(p.ctl(c)->isEnabled(), option) << c.toStdString();
    }
    // iPhoto off again, music still ticked: all six off.
    p.appsSupportWasTouched(library("isIPhoto", false, true, false));
    for (const QString& c : six)
        EXPECT_FALSE(p.ctl(c)->isEnabled()) << c.toStdString();
    // Mail and iPhoto: the options follow iPhoto there too.
    p.appsSupportWasTouched(library("isIPhoto", true, false, true, true));
    // Music is no longer flagged here, but mail is, and that too keeps the photo criteria off
    // while the two options come on.
    EXPECT_TRUE(p.ctl("iPhotoDeadRecsCheck")->isEnabled());
    EXPECT_TRUE(p.ctl("iPhotoAlbumCheck")->isEnabled());
    EXPECT_FALSE(p.ctl("dateTakenCheck")->isEnabled());
    p.appsSupportWasTouched(library("isIPhoto", false, true, false));
    // Every library off: the states of the first tick.
    p.appsSupportWasTouched(library("isIPhoto", false, false, false));
    p.appsSupportWasTouched(library("isiTunes", false, false, false));
    // The states come back after iPhoto and iTunes have both been reported off, each box with its
    // own recorded value.
    for (int i = 0; i < six.size(); ++i)
        EXPECT_EQ(p.ctl(six[i])->isEnabled(), before[i]) << six[i].toStdString();
}

// Types a text into a number field, sends the change message and compares the cleaned text and the
// number of beeps.
TEST(PhotoPane, NumberFieldsClampAndClean)
{
    // The tag picks the field through numberFieldName and is the same one controlTextDidChange
    // expects.
    struct Case {
        int tag;
        const char* typed;
        const char* shown;
        bool beeps;
    };
    // Seconds fields (tags 3 and 6) are capped at 60.000 with a beep; the other capped fields are
    // silent except tag 1. For "95a" in tag 4 the number 95 is over 90, so the text becomes "90"
    // and no letter is left; for "4a" in tag 6 the 4 is within range, the letter remains and the
    // field falls to "0".
    const Case cases[] = {
        {6, "12,5", "12.5", false},  {6, "75", "60.000", true},  {6, "0", "0.0", false},
        {3, "12,5", "12.5", false},  {3, "75", "60.000", true},  {4, "95", "90", false},
        {7, "91", "90", false},      {10, "200", "180", false},  {5, "61", "60", false},
        {1, "11", "10", true},       {4, "ab", "0", false},      {12, "x1", "0", false},
        {16, "12a", "0", false},     {9, "4", "4", false},
        // The limits come before the letters: the number the text begins
        // with is capped, and what is left holds no letter.
        {4, "95a", "90", false},     {10, "181x", "180", false}, {6, "75s", "60.000", true},
        // An emptied seconds field shows a value of 0.
        {6, "", "0.0", false},       {3, "", "0.0", false},      {6, "4a", "0", false},
    };
    // One pane serves all the cases, and the stepper check after the loop depends on it: the case
    // of tag 1 typed as "11" leaves 10 degrees behind, which the stepper must then show. Changing
    // or moving that case changes the expected value.
    QBZTPhotoView p;
    for (const Case& k : cases) {
        SCOPED_TRACE(std::to_string(k.tag) + " " + k.typed);
        CriteriaControl* field = p.ctl(QBZTPhotoView::numberFieldName(k.tag));
        field->setText(QString::fromUtf8(k.typed));
        // The beep count runs on across the cases, so only the difference around this one change
        // is compared.
        const int beeps = PaneBeepCount();
        p.controlTextDidChange(k.tag);
        EXPECT_EQ(field->text(), QString::fromUtf8(k.shown));
        EXPECT_EQ(PaneBeepCount() - beeps, k.beeps ? 1 : 0);
    }
    // The stepper follows the tolerance degrees; and the field follows the stepper.
    EXPECT_EQ(p.ctl("locationDegressStep")->state(), 10);
    p.ctl("locationSecsStep")->setState(12);
    // The tag 3 names the seconds stepper, whose whole number is written to the field with three
    // decimals.
    p.stepperAction(3);
    EXPECT_EQ(p.ctl("locationSameSecsFld")->text(), "12.000");
}

namespace {
// Location in its value form: latitude and longitude from / to.
void location(QBZTPhotoView& p, int cell, const QString& latOp)
{
    // The cell is the tag in the location matrix: 0 for the same place, 1 for unique, 2 for the
    // value form.
    p.ctl("locationCheck")->setState(1);
    p.ctl("locationMtx")->selectTag(cell);
    p.checksAction(1);
    // The latitude controls belong to the value form alone, so latOp is ignored for the other two
    // cells.
    if (cell != 2)
        return;
    p.ctl("locationLatCheck")->setState(1);
    p.otherChecksAction("locationLatCheck");
    p.ctl("locationLatPopup1")->selectTag(latOp.toInt());
    // Tells the pane that the latitude operator changed; with operator 7 this shows the second set
    // of fields for "between".
    p.popupsAction(3);
}
} // namespace

// Writes a location in its different forms and checks both the stored map and what the search
// makes of it.
TEST(PhotoPane, LocationValuesReadBack)
{
    {  // Tolerance of 30 s in the same form.
        QBZTPhotoView p;
        location(p, 0, "1");
        p.ctl("locationSameDegressFld")->setText("0");
        p.ctl("locationSameMinutesFld")->setText("0");
        p.ctl("locationSameSecsFld")->setText("30");
        const QVariantMap s = p.criteriaValue(nullptr, true).value("locationTakenStruct").toMap();
        EXPECT_TRUE(s.value("isSame").toBool());
        // Degrees and minutes are 0, so the 30 seconds alone are enough for the tolerance to
        // count.
        EXPECT_TRUE(s.value("isTolerance").toBool());
        EXPECT_EQ(s.value("toleranceDegressValue").toInt(), 0);
        EXPECT_EQ(s.value("toleranceMinutesValue").toInt(), 0);
        EXPECT_DOUBLE_EQ(s.value("toleranceSecondValue").toDouble(), 30.0);
    }
    {  // Latitude is 45°30' N.
        QBZTPhotoView p;
        location(p, 2, "1");
        p.ctl("locationLatDegressFld1")->setText("45");
        p.ctl("locationLatMinutesFld1")->setText("30");
        p.ctl("locationLatSecsFld1")->setText("0");
        // Tag 0 is the first item, "N"; the letter, not the tag, is what gets stored.
        p.ctl("locationLatCardPopup")->selectTag(0);
        const QVariantMap all = p.criteriaValue(nullptr, true);
        ASSERT_TRUE(all.value("isLocationTaken").toBool());
        EXPECT_EQ(all.value("locationTakenStruct").toMap().value("latitudeRef").toString(), "N");
        const QBZTSearchCriteria c(all);
        EXPECT_TRUE(c.isLatitudeIs());
        // The search turns the three parts into decimal degrees: 45 + 30 / 60 + 0 = 45.5.
        EXPECT_DOUBLE_EQ(c.latitude(), 45.5);
        EXPECT_EQ(c.latitudeRef(), "N");
        // The longitude box was never ticked, so the location is made of the latitude only.
        EXPECT_FALSE(c.isLongitudeLocation());
    }
    // d1 and m1 are the lower end, d2 and m2 the upper end; seconds are 0 at both.
    struct Range {
        const char* what;
        const char* d1;
        const char* m1;
        const char* d2;
        const char* m2;
        bool valid;
    };
    // Ends are compared as whole angles. In the first case the degrees are equal, so the minutes
    // decide: 50 is above 20 and the range is refused. Equal ends are accepted.
    const Range ranges[] = {{"10°50' to 10°20'", "10", "50", "10", "20", false},
                            {"11° to 10°", "11", "0", "10", "0", false},
                            {"10°20' to 10°50'", "10", "20", "10", "50", true},
                            {"equal", "10", "20", "10", "20", true}};
    for (const Range& r : ranges) {
        SCOPED_TRACE(r.what);
        QBZTPhotoView p;
        location(p, 2, "7");
        EXPECT_FALSE(p.ctl("locationLatDegressFld2")->isHidden());
        p.ctl("locationLatDegressFld1")->setText(r.d1);
        p.ctl("locationLatMinutesFld1")->setText(r.m1);
        p.ctl("locationLatSecsFld1")->setText("0");
        p.ctl("locationLatDegressFld2")->setText(r.d2);
        p.ctl("locationLatMinutesFld2")->setText(r.m2);
        p.ctl("locationLatSecsFld2")->setText("0");
        // The longitude is ticked with a plain value as well, which shows that a latitude range in
        // the wrong order refuses the whole location and not just its own half.
        p.ctl("locationLonCheck")->setState(1);
        p.otherChecksAction("locationLonCheck");
        p.ctl("locationLonDegressFld1")->setText("5");
        const QVariantMap all = p.criteriaValue(nullptr, true);
        EXPECT_EQ(all.value("isLocationTaken").toBool(), r.valid);
        // A refused location leaves no half-filled struct in the map.
        EXPECT_FALSE(!r.valid && all.contains("locationTakenStruct"));
        if (r.valid)
            EXPECT_TRUE(QBZTSearchCriteria(all).isLatitudeBetween());
    }
}

// Covers the remaining photo rows, with a new pane in each block so that ticks do not mix.
TEST(PhotoPane, PixelsCameraAndOptions)
{
    {  // Height only, 600.
        QBZTPhotoView p;
        p.ctl("pixelSizeCheck")->setState(1);
        p.ctl("pixelSizeMtx")->selectTag(2);
        p.checksAction(2);
        p.ctl("pixelSizePopup")->selectTag(3);
        p.ctl("pixelSizeHeightCheck")->setState(1);
        // The box is named because several boxes share this action; ticking the height alone
        // leaves the width out of the criterion.
        p.otherChecksAction("pixelSizeHeightCheck");
        p.ctl("pixelSizeHeightFld1")->setText("600");
        const QVariantMap all = p.criteriaValue(nullptr, true);
        ASSERT_TRUE(all.value("isPixelsSize").toBool());
        const QBZTSearchCriteria c(all);
        EXPECT_TRUE(c.isPixelsHeightSize());
        EXPECT_FALSE(c.isPixelsWidthSize());
        EXPECT_EQ(c.pixelsHeight(), 600);
        // Operator tag 3 reads back as "greater".
        EXPECT_TRUE(c.isPixelsGreater());
    }
    {  // Camera in the unique form carries which name to compare.
        QBZTPhotoView p;
        p.ctl("cameraModelCheck")->setState(1);
        p.ctl("cameraModelMtx")->selectTag(1);
        p.ctl("cameraModelMakeMtx")->selectTag(2);
        // The action passes the chosen kind of comparison on to the titles of the form matrix,
        // where the first cell now speaks of the make.
        p.cameraModelMakeMtxAction();
        EXPECT_TRUE(p.ctl("cameraModelMtx")->items().value(0).title.contains("make is"));
        const QVariantMap s = p.criteriaValue(nullptr, true).value("cameraModelStruct").toMap();
        EXPECT_TRUE(s.value("isUnique").toBool());
        // The same tag 2 is stored, so the unique form knows which name to compare although no
        // value is typed.
        EXPECT_EQ(s.value("cameraWhichItem").toInt(), 2);
        EXPECT_TRUE(QBZTSearchCriteria(p.criteriaValue(nullptr, true)).isUniqueCameraModel());
    }
    {  // Options: album without name; a disabled dead-image box writes NO.
        QBZTPhotoView p;
        p.ctl("iPhotoDeadRecsCheck")->setState(1);
        p.ctl("iPhotoAlbumCheck")->setState(1);
        QVariantMap o = p.criteriaValue(nullptr, true).value("photoOptionsStruct").toMap();
        // Both boxes are ticked, but no iPhoto library is, so neither option is written as wanted.
        EXPECT_FALSE(o.value("isReportDeads").toBool());
        EXPECT_FALSE(o.value("isCreateAlbum").toBool());
        p.appsSupportWasTouched(library("isIPhoto", true, false, true));
        EXPECT_TRUE(p.isiPhoto());
        EXPECT_TRUE(p.ctl("iPhotoAlbumCheck")->isEnabled());
        // The boxes were not ticked again: the ticks made earlier count as soon as the library
        // enables them. The empty album field gives the default name below.
        o = p.criteriaValue(nullptr, true).value("photoOptionsStruct").toMap();
        EXPECT_TRUE(o.value("isReportDeads").toBool());
        EXPECT_TRUE(o.value("isCreateAlbum").toBool());
        EXPECT_EQ(o.value("albumName").toString(), "Duplicate Images");
    }
}

// Restores a latitude range facing a single longitude, so the two halves need different controls,
// then collects the set again.
TEST(PhotoPane, RestoreSelectsReferencesByTitleAndBetweenControls)
{
    // Operator 7 on the latitude calls for the second values; operator 1 on the longitude does
    // not.
    QBZTPhotoView p;
    QVariantMap loc{{"isSame", false},
                    {"isUnique", false},
                    {"isTolerance", true},
                    {"toleranceDegressValue", 0},
                    {"toleranceMinutesValue", 1},
                    {"toleranceSecondValue", 2.5},
                    {"isLatitude", true},
                    {"latitudeWhichItem", 7},
                    {"latitudeDegressValue", 10},
                    {"latitudeMinutesValue", 20},
                    {"latitudeSecondValue", 1.5},
                    {"latitudeRef", "S"},
                    {"latitudeBetDegressValue", 11},
                    {"latitudeBetMinutesValue", 0},
                    {"latitudeBetSecondValue", 0.0},
                    {"isLongitude", true},
                    {"longitudeWhichItem", 1},
                    {"longitudeDegressValue", 3},
                    {"longitudeMinutesValue", 0},
                    {"longitudeSecondValue", 0.0},
                    {"longitudeRef", "W"}};
    p.setButtonsValues({{"isLocationTaken", true}, {"locationTakenStruct", loc},
                        {"isDateTaken", true},
                        {"dateTakenStruct", QVariantMap{{"whichItem", 3}, {"date", 7},
                                                        {"operation", "days_subtract_from_today"}}}});
    EXPECT_EQ(p.ctl("locationLatCardPopup")->selectedTitle(), "S");
    EXPECT_EQ(p.ctl("locationLonCardPopup")->selectedTitle(), "W");
    // The tolerance seconds are shown with two decimals, while the latitude seconds below have
    // three.
    EXPECT_EQ(p.ctl("locationSameSecsFld")->text(), "2.50");
    EXPECT_EQ(p.ctl("locationLatSecsFld1")->text(), "1.500");
    EXPECT_FALSE(p.ctl("locationLatDegressFld2")->isHidden());
    EXPECT_TRUE(p.ctl("locationLonDegressFld2")->isHidden());
    // The date is stored as 7 days before today, so its text changes with the day of the run and
    // only its presence can be checked.
    EXPECT_FALSE(p.ctl("dateTakenFld1")->text().isEmpty());
    // Written back as restored.
    const QVariantMap all = p.criteriaValue(nullptr, false);
    ASSERT_TRUE(all.value("isLocationTaken").toBool());
    const QVariantMap s = all.value("locationTakenStruct").toMap();
    EXPECT_EQ(s.value("latitudeRef").toString(), "S");
    EXPECT_EQ(s.value("longitudeRef").toString(), "W");
    // The upper end of the range survives the way through the second fields.
    EXPECT_EQ(s.value("latitudeBetDegressValue").toInt(), 11);
    EXPECT_TRUE(all.value("isDateTaken").toBool());
    // Item 3 of the date operators reads back as "after".
    EXPECT_TRUE(QBZTSearchCriteria(all).isDateTakenAfter());
}

// Two sources switch the song rows: other panes' criteria and the kind criterion. The pane
// remembers the former's last word in wasEnabled, and the kind criterion may enable rows only
// while that is true.
TEST(MusicPane, KindCriterionCannotReEnableWhatAPaneDisabled)
{
    QObject window;
    QBZTSongView v;
    v.setWindow(&window);
    announce(&window);
    const QString id = ObjectRegistry::idString(&window);
    // Posts under this window's id and runs the events at once, so every step is complete before
    // its checks.
    auto post = [&](bool enable, bool fromKind) {
        NotificationCenter::distributed().post("notForImagesSongsWasTouched", id,
                                               {{"enable", enable}, {"isFromKind", fromKind}});
        QCoreApplication::processEvents();
    };
    struct Step {
        bool enable, fromKind, enabledAfter, wasEnabledAfter;
    };
    // wasEnabled changes in steps 1 and 3, the two that do not come from the kind criterion. In
    // step 2 it is false, so the enabling is ignored; in step 4 the rows go off but it stays true,
    // which is why step 5 can switch them on again.
    const Step steps[] = {{false, false, false, false},  // photo criteria in force
                          {true, true, false, false},    // the kind criterion cannot undo that
                          {true, false, true, true},     // photo criteria off
                          {false, true, false, true},    // the kind criterion disables
                          {true, true, true, true}};     // and enables again
    int i = 0;
    // The steps share one pane and must keep their order, as each starts from the state the last
    // one left.
    for (const Step& s : steps) {
        SCOPED_TRACE(i++);
        post(s.enable, s.fromKind);
        EXPECT_EQ(v.ctl("genreCheck")->isEnabled(), s.enabledAfter);
        EXPECT_EQ(v.wasEnabled(), s.wasEnabledAfter);
    }
    v.setInititalizeVars();
    EXPECT_TRUE(v.wasEnabled());
}

TEST(PhotoPane, TodayTakesTodaysDateAndReadsAsToday)
{
    QBZTPhotoView p;
    p.ctl("dateTakenCheck")->setState(1);
    p.ctl("dateTakenMtx")->selectTag(2);
    p.checksAction(0);
    p.ctl("dateTakenPopup")->selectTag(5);
    // Choosing tag 5, "today", makes the pane fill in the date and lock the field, so the user
    // cannot type a date that contradicts the operator.
    p.popupsAction(1);
    CriteriaControl* field = p.ctl("dateTakenFld1");
    EXPECT_FALSE(field->text().isEmpty());
    EXPECT_FALSE(field->isEnabled());
    const QVariantMap all = p.criteriaValue(nullptr, true);
    ASSERT_TRUE(all.value("isDateTaken").toBool());
    // The date comes from a disabled field, yet the criterion is still collected and recognised as
    // today, not as a fixed date.
    EXPECT_TRUE(QBZTSearchCriteria(all).isDateTakenToday());
    // Another operator gives the field back.
    p.ctl("dateTakenPopup")->selectTag(2);
    p.popupsAction(1);
    EXPECT_TRUE(field->isEnabled());
}
