/*
 * Exercises the music and photo panes through their named controls, with no widgets built. A test
 * changes a control, calls the action method that belongs to it, and lets criteriaValue write the
 * pane into a map; setButtonsValues takes such a map back into a second pane. Writing also changes
 * the pane, since a row with invalid values is unticked on the way. A control's state has to be
 * set before its action is called, because setting it alone does not run the pane's rules.
 */
#include "TestSupport.h"

#include "criteria/PaneOutlets.h"
#include "platform/NotificationCenter.h"
#include "smartbaskets/QBZTSBMusicView.h"
#include "smartbaskets/QBZTSBPhotoView.h"

#include <gtest/gtest.h>

using namespace ferrow;

namespace {
// The notification is handed straight to the pane's handler, so no observer or sender is involved
// and the sender stays empty.
Notification folders(bool enable)
{
    return {QStringLiteral("folderOptionWasTouched"), {}, {{QStringLiteral("enable"), enable}}};
}
} // namespace

// ---- Music ------------------------------------------------------------------------------------------

TEST(SBMusicPane, YearRowWritesAFourDigitNumberOrUnticks)
{
    QBZTSBMusicView pane;
    pane.ctl("yearCheck")->setState(1);
    pane.checksAction(pane.ctl("yearCheck"));
    pane.ctl("yearFld")->setText("1999");
    pane.ctl("yearPopup")->selectTag(3);
    QVariantMap c;
    pane.criteriaValue(&c);
    EXPECT_TRUE(c.value("isYear").toBool());
    EXPECT_EQ(c.value("yearStruct").toMap(), QVariantMap({{"whichItem", 3}, {"year", 1999}}));
    // Two digits are not a year. The pane accepts the text while it is typed and refuses it only
    // when the criteria are written, which is also when the check goes off.
    pane.ctl("yearFld")->setText("99");
    // The map is emptied first so that the true flag of the first pass cannot be mistaken for a
    // new result.
    c.clear();
    pane.criteriaValue(&c);
    EXPECT_FALSE(c.value("isYear").toBool());
    EXPECT_EQ(pane.ctl("yearCheck")->state(), 0);
}

TEST(SBMusicPane, DurationAndToleranceRoundTrip)
{
    QBZTSBMusicView pane;
    pane.ctl("durationCheck")->setState(1);
    pane.checksAction(pane.ctl("durationCheck"));
    pane.ctl("durationFld1")->setText("3");
    pane.ctl("durationFld2")->setText("07");
    // The slider action also rewrites the label beside it, with the seconds sign added.
    pane.sliderAction(5);
    EXPECT_EQ(pane.ctl("durationSecs")->text(), "5\"");
    QVariantMap c;
    pane.criteriaValue(&c);
    const QVariantMap d = c.value("durationStruct").toMap();
    // 3 x 60 + 7 = 187; the leading zero of the seconds has no effect.
    EXPECT_EQ(d.value("duration").toInt(), 187);
    EXPECT_EQ(d.value("tolerance").toInt(), 5);

    QBZTSBMusicView other;
    other.setButtonsValues(c);
    EXPECT_EQ(other.ctl("durationFld1")->text(), "3");
    // Only the total was stored, so 187 is split again into 3 and 7, and the typed "07" comes back
    // as "7".
    EXPECT_EQ(other.ctl("durationFld2")->text(), "7");
    EXPECT_EQ(other.ctl("durationSlider")->state(), 5);
    EXPECT_EQ(other.ctl("durationSecs")->text(), "5\"");
    // Writing the restored pane again shows that the tolerance is really held by the pane and not
    // merely displayed.
    QVariantMap again;
    other.criteriaValue(&again);
    EXPECT_EQ(again.value("durationStruct").toMap().value("tolerance").toInt(), 5);
    // An hour and more keeps its minutes whole.
    other.setButtonsValues({{"isDuration", true}, {"durationStruct", QVariantMap{{"whichItem", 1}, {"duration", 3723}, {"tolerance", 0}}}});
    // 3723 seconds are 62 x 60 + 3. There is no hours field, so the minutes may go past 59.
    EXPECT_EQ(other.ctl("durationFld1")->text(), "62");
    EXPECT_EQ(other.ctl("durationFld2")->text(), "3");
}

TEST(SBMusicPane, BitRateIsRestoredFromTextOrNumber)
{
    // The stored bit rate may be text, a number or absent. The first two show the same "128", and
    // an absent one shows "0" while the rest of the row is still restored.
    for (const QVariant& stored : {QVariant("128"), QVariant(128), QVariant()}) {
        QBZTSBMusicView pane;
        QVariantMap sub{{"whichItem", 2}};
        if (stored.isValid())
            sub.insert("bitRate", stored);
        pane.setButtonsValues({{"isBitRate", true}, {"bitRateStruct", sub}});
        EXPECT_EQ(pane.ctl("bitRateFld")->text(), stored.isValid() ? "128" : "0");
        EXPECT_EQ(pane.ctl("bitRatePopup")->selectedTag(), 2);
        EXPECT_EQ(pane.ctl("bitRateCheck")->state(), 1);
        // Restoring a ticked row also unlocks its field; no separate checksAction is needed.
        EXPECT_TRUE(pane.ctl("bitRateFld")->isEditable());
    }
}

TEST(SBMusicPane, FoldersDisableEveryRow)
{
    QBZTSBMusicView pane;
    // The artist row is switched on first, so that its field has something to lose when the
    // folders option disables the pane and something to regain afterwards.
    pane.ctl("artistCheck")->setState(1);
    pane.checksAction(pane.ctl("artistCheck"));
    pane.folderOptionWasTouched(folders(false));
    for (const QString& c : QBZTSBMusicView::checkNames())
        EXPECT_FALSE(pane.ctl(c)->isEnabled()) << c.toStdString();
    EXPECT_FALSE(pane.ctl("artistFld")->isEditable());
    pane.folderOptionWasTouched(folders(true));
    EXPECT_TRUE(pane.ctl("artistCheck")->isEnabled());
    EXPECT_TRUE(pane.ctl("artistFld")->isEditable());
}

// ---- Photo ------------------------------------------------------------------------------------------

namespace {
// Ticks a row as a click would. The state comes first because checksAction has to find the check
// already on.
void tick(QBZTSBPane& pane, const char* check)
{
    pane.ctl(check)->setState(1);
    pane.checksAction(pane.ctl(check));
}
} // namespace

TEST(SBPhotoPane, LatitudeAloneLeavesTheLongitudeFlagOut)
{
    QBZTSBPhotoView pane;
    QVariantMap c;
    pane.criteriaValue(&c);
    // In an untouched pane both flags are present and false. Only once latitude is on does the
    // unused longitude flag disappear.
    EXPECT_EQ(c.value("isLatLocationTaken"), QVariant(false));
    EXPECT_EQ(c.value("isLonLocationTaken"), QVariant(false));

    tick(pane, "locationLatCheck");
    pane.ctl("locationLatDegressFld1")->setText("45");
    c.clear();
    pane.criteriaValue(&c);
    EXPECT_TRUE(c.value("isLatLocationTaken").toBool());
    EXPECT_FALSE(c.contains("isLonLocationTaken"));
    const QVariantMap lat = c.value("locationLatTakenStruct").toMap();
    EXPECT_EQ(lat.value("latitudeDegressValue").toInt(), 45);
    // The popup was never touched, so N is what it starts with. The tolerance fields were left
    // alone as well, which is stored as no tolerance.
    EXPECT_EQ(lat.value("latitudeRef").toString(), "N");
    EXPECT_EQ(lat.value("isTolerance"), QVariant(false));
}

TEST(SBPhotoPane, SharedToleranceGoesIntoBothRowsAndIsRestored)
{
    QBZTSBPhotoView pane;
    tick(pane, "locationLatCheck");
    tick(pane, "locationLonCheck");
    pane.ctl("locationLatDegressFld1")->setText("12");
    pane.ctl("locationLonDegressFld1")->setText("3");
    pane.ctl("locationLonCardPopup")->selectTag(2);
    // The pane has one set of tolerance fields for both coordinates, so a single entry must show
    // up in both structs.
    pane.ctl("locationToleranceMinutesFld")->setText("1");
    QVariantMap c;
    pane.criteriaValue(&c);
    ASSERT_TRUE(c.value("isLonLocationTaken").toBool());
    for (const char* key : {"locationLatTakenStruct", "locationLonTakenStruct"}) {
        const QVariantMap s = c.value(key).toMap();
        EXPECT_TRUE(s.value("isTolerance").toBool()) << key;
        EXPECT_EQ(s.value("toleranceMinutesValue").toInt(), 1) << key;
    }
    QBZTSBPhotoView other;
    other.setButtonsValues(c);
    EXPECT_EQ(other.ctl("locationToleranceMinutesFld")->text(), "1");
    // The direction is restored by its tag: 2 in the longitude popup is W.
    EXPECT_EQ(other.ctl("locationLonCardPopup")->selectedTitle(), "W");
    EXPECT_EQ(other.ctl("locationLonDegressFld1")->text(), "3");
}

TEST(SBPhotoPane, NumberFieldsFollowTheCoordinateRules)
{
    QBZTSBPhotoView pane;
    struct Case {
        int tag;
        QString typed, shown;
    };
    // Values above a field's limit are pulled down to it: 200 to 180, 95 to 90, 75 to 60. A comma
    // becomes a decimal point, field 12 shows its limit with three decimals, and text that is not
    // a number becomes 0.
    const Case cases[] = {{10, "200", "180"}, {4, "95", "90"}, {5, "75", "60"}, {6, "1,5", "1.5"},
                          {12, "70", "60.000"}, {16, "12a", "0"}, {1, "0", "0"}};
    for (const Case& k : cases) {
        pane.ctl(QBZTSBPhotoView::numberFieldName(k.tag))->setText(k.typed);
        // The tag picks both the field and its rule, so the new text has to be in place before the
        // call.
        pane.controlTextDidChange(k.tag);
        EXPECT_EQ(pane.ctl(QBZTSBPhotoView::numberFieldName(k.tag))->text(), k.shown) << k.tag;
    }
}

TEST(SBPhotoPane, PixelRangesAndOrientation)
{
    QBZTSBPhotoView pane;
    tick(pane, "pixelSizeWidthCheck");
    pane.ctl("pixelSizePopup")->selectTag(7);
    // The second field is hidden until the popup's action sees an operator that needs it.
    pane.popupsAction(3);
    EXPECT_FALSE(pane.ctl("pixelSizeWidthFld2")->isHidden());
    pane.ctl("pixelSizeWidthFld1")->setText("800");
    // A range from 800 to 800 is not a range, so the width row is refused and unticked. The
    // orientation row, written in the same pass, is not affected.
    pane.ctl("pixelSizeWidthFld2")->setText("800");
    tick(pane, "orientationCheck");
    pane.ctl("orientationPopup1")->selectTag(2);
    pane.ctl("orientationPopup2")->selectTag(2);
    QVariantMap c;
    pane.criteriaValue(&c);
    EXPECT_FALSE(c.value("isWidthPixelsSize").toBool());
    EXPECT_EQ(pane.ctl("pixelSizeWidthCheck")->state(), 0);
    EXPECT_EQ(c.value("orientationStruct").toMap(), QVariantMap({{"whichItem", 2}, {"whichItem2", 2}}));
}

TEST(SBPhotoPane, FoldersDisableAllButOrientation)
{
    QBZTSBPhotoView pane;
    pane.folderOptionWasTouched(folders(false));
    for (const char* c : {"dateTakenCheck", "locationLatCheck", "locationLonCheck", "pixelSizeWidthCheck",
                          "pixelSizeHeightCheck", "cameraMakeCheck", "cameraModelCheck"})
        EXPECT_FALSE(pane.ctl(c)->isEnabled()) << c;
    // Orientation is the one row here that the folders option leaves usable.
    EXPECT_TRUE(pane.ctl("orientationCheck")->isEnabled());
}

TEST(SBPhotoPane, TodayPutsTheDateInTheFieldAndLocksIt)
{
    QBZTSBPhotoView pane;
    tick(pane, "dateTakenCheck");
    pane.ctl("dateTakenPopup")->selectTag(5);
    pane.popupsAction(0);
    // The text depends on the day the test runs, so only its presence is checked.
    EXPECT_FALSE(pane.ctl("dateTakenFld1")->text().isEmpty());
    EXPECT_FALSE(pane.ctl("dateTakenFld1")->isEditable());
    QVariantMap c;
    pane.criteriaValue(&c);
    EXPECT_EQ(c.value("dateTakenStruct").toMap().value("whichItem").toInt(), 5);
    // Choosing another operator gives the field back to the user; the lock lasts only as long as
    // tag 5 is selected.
    pane.ctl("dateTakenPopup")->selectTag(1);
    pane.popupsAction(0);
    EXPECT_TRUE(pane.ctl("dateTakenFld1")->isEditable());
}
