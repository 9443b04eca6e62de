// The Common attributes, Files and packages, Miscellaneous and Special panes:
// their couplings, what they write (read back by the search's reader) and
// what they restore, run on their in-memory controls.
#include "TestSupport.h"

#include "criteria/QBZTCommonView.h"
#include "criteria/QBZTCriteriaPaneLoaders.h"
#include "criteria/QBZTFileView.h"
#include "criteria/QBZTOtherCommonView.h"
#include "criteria/QBZTSpecialCriteriaView.h"
#include "engine/QBZTSearchCriteria.h"
#include "foundation/DateMacro.h"
#include "foundation/GlobalState.h"
#include "foundation/QBDateUtilities.h"
#include "platform/Identifiers.h"
#include "platform/NotificationCenter.h"
#include "platform/ObjectRegistry.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <memory>

using namespace ferrow;

namespace {

// Tests call this between sending a notification and looking at the panes. It makes several passes
// because a handler run in one pass may queue more work, such as an answer from another pane,
// which a later pass then handles.
void drain()
{
    for (int i = 0; i < 6; ++i)
        QCoreApplication::processEvents();
}

// Gives the number the search is expected to hold for a date criterion: local midnight of the day
// in classic seconds, passed through the date utility's own conversion. The optional is
// dereferenced directly, so the day must be one that classicSecondsFromDate can convert.
qint64 dayStart(const QDate& day)
{
    return QBDateUtilities::sharedControl().convertDateOfCurrFile(
        *QBDateUtilities::classicSecondsFromDate(day.startOfDay()));
}

// The four panes of one search window, loaded and announced.
struct Window {
    // Member order matters, since destruction runs in reverse: the counter goes first, then the
    // four panes, then the container that was given raw pointers to them, and the window object
    // last. The unique_ptrs own the panes; the container gets them through addSubview.
    QObject window;
    QBZTCriteriaSuperview container;
    std::unique_ptr<QBZTCommonView> common;
    std::unique_ptr<QBZTFileView> files;
    std::unique_ptr<QBZTOtherCommonView> misc;
    std::unique_ptr<QBZTSpecialCriteriaView> special;
    int summaries = 0;
    QObject counter;

    Window()
    {
        // The container and each pane are tied to the same window object before anything is
        // posted, because that window's id is what the notifications below are matched by.
        container.setWindow(&window);
        files.reset(static_cast<QBZTFileView*>(QBZTFilesPackagesCntrl::initWithWidth(600)));
        common.reset(static_cast<QBZTCommonView*>(QBZTCommonAttributesCntrl::initWithWidth(600)));
        misc.reset(static_cast<QBZTOtherCommonView*>(QBZTMiscellaneousCntrl::initWithWidth(600)));
        special.reset(static_cast<QBZTSpecialCriteriaView*>(QBZTSpecialCntrl::initWithWidth(600)));
        for (QBZTCriteriaSuperview* pane : panes()) {
            pane->setWindow(&window);
            container.addSubview(pane);
        }
        // This post goes out under the application's id and names the window in its user info,
        // unlike the later ones, which are sent under the window's own id. The panes must already
        // be in place to hear it.
        NotificationCenter::distributed().post("installSummaryNotification", ids::kApplication,
                                               {{"window", id()}});
        drain();
        // The counter is registered after the drain, so summary refreshes caused by loading are
        // not counted and a test sees those that follow from its own actions.
        NotificationCenter::distributed().addObserver(&counter, "startUpdateSummaryField", id(),
                                                      [this](const Notification&) { ++summaries; });
    }
    // The id is the object for the posts and observers in these tests, which keeps two windows
    // alive at the same time apart. The const_cast is there because idString is called with a
    // non-const pointer.
    QString id() const { return ObjectRegistry::idString(const_cast<QObject*>(&window)); }
    QList<QBZTCriteriaSuperview*> panes() const { return {common.get(), files.get(), misc.get(), special.get()}; }
    // True when all four panes report that loading ended; a single one still loading makes it
    // false.
    bool loaded() const
    {
        for (QBZTCriteriaSuperview* p : panes())
            if (!p->loadTerminated())
                return false;
        return true;
    }
    // The panes write one after another into the same map, so the result is the criteria
    // dictionary of the whole search. With update true a pane may also change its controls, for
    // example untick a row that could not be written; with false the name test below finds its box
    // untouched.
    QVariantMap collect(bool update = false)
    {
        QVariantMap all;
        for (QBZTCriteriaSuperview* p : panes())
            p->criteriaValue(&all, update);
        return all;
    }
    void restore(const QVariantMap& criteria)
    {
        // The flag is cleared on each pane first, so a true value after the restore proves that
        // this restore finished, not an earlier one.
        for (QBZTCriteriaSuperview* p : panes())
            p->setUpdateTerminated(false);
        container.setControlsValueFromCriteria(criteria);
        drain();
    }
    void libraries(const QString& type, bool image, bool music, bool mail)
    {
        // The three kind flags give the state after the touch: all false means no library is in
        // effect any more. isChecked stays true in every call, so a test ends a library by passing
        // three false values, not by changing that key.
        NotificationCenter::local().post("appsSupportWasTouched", id(),
                                         {{"type", type}, {"isChecked", true}, {"isImage", image},
                                          {"isMusic", music}, {"isMail", mail}, {"needsUpdate", true}});
        drain();
    }
};

// Sets the state without running an action, unlike a user's click. A test that wants the couplings
// must call checksAction or basicAction itself; one that leaves the call out gets the bare state,
// which is enough for collect.
void tick(CriteriaControl* c, bool on = true) { c->setState(on ? 1 : 0); }

} // namespace

// ---- Common attributes -----------------------------------------------------------------

TEST(CommonPane, TodayShowsTheDayFixedAndTheSearchTakesItsOwnDay)
{
    Window w;
    ASSERT_TRUE(w.loaded());
    auto& o = w.common->outlets();
    tick(o.dateMod.check);
    o.dateMod.mtx->selectTag(2);
    w.common->checksAction(o.dateMod.check);
    // Text that is no date goes in first, so the later match with today's date proves that the
    // popup action replaced it.
    o.dateMod.field1->setText("no date yet");

    o.dateMod.popup->selectTag(5);
    // Tag 5 is the choice for today: the action fills in the date and disables the field, since
    // the date is fixed by the choice.
    w.common->popupsAction(o.dateMod.popup);
    QString today = QBDateUtilities::sharedControl().localeTodayString();
    // The string is passed by pointer together with the short style, and is compared with the
    // field only after this call, so both sides have been through the same check.
    ASSERT_TRUE(QBDateUtilities::sharedControl().isValidStringDate(&today, QBDateStyleShort));
    EXPECT_EQ(o.dateMod.field1->text(), today);
    EXPECT_FALSE(o.dateMod.field1->isEnabled());

    // The criterion is read from the dictionary by the search's own reader, so this checks the
    // written codes as well as the controls.
    const QBZTSearchCriteria c(w.collect());
    EXPECT_TRUE(c.isModifiedToday());
    EXPECT_EQ(c.modSecs(), dayStart(QDate::currentDate()));

    // Yesterday, then "is": the field is usable again and keeps the date.
    o.dateMod.popup->selectTag(6);
    w.common->popupsAction(o.dateMod.popup);
    const QString yesterday = o.dateMod.field1->text();
    EXPECT_NE(yesterday, today);
    // Going back to tag 1 must enable the field without clearing it: the date filled in by tag 6
    // is kept as a starting point for editing.
    o.dateMod.popup->selectTag(1);
    w.common->popupsAction(o.dateMod.popup);
    EXPECT_TRUE(o.dateMod.field1->isEnabled());
    EXPECT_EQ(o.dateMod.field1->text(), yesterday);
}

TEST(CommonPane, BetweenShowsTheSecondDateAndTheWordBetween)
{
    Window w;
    auto& d = w.common->outlets().dateCreat;
    EXPECT_TRUE(d.field2->isHidden());
    // Both range choices, 7 and 8, need a second date, so each must show the second field and the
    // label between the two.
    for (int op : {7, 8}) {
        d.popup->selectTag(op);
        w.common->popupsAction(d.popup);
        EXPECT_FALSE(d.field2->isHidden()) << op;
        EXPECT_FALSE(d.andLabel->isHidden()) << op;
    }
    // Coming from 8, a choice with a single date has to hide both controls again, which the hidden
    // state at load alone would not prove.
    d.popup->selectTag(3);
    w.common->popupsAction(d.popup);
    EXPECT_TRUE(d.field2->isHidden());
    EXPECT_TRUE(d.andLabel->isHidden());
}

TEST(CommonPane, ExclusionMakesSeparatorsAndDifferencesEditable)
{
    Window w;
    auto& o = w.common->outlets();
    tick(o.nameCheck);
    w.common->checksAction(o.nameCheck);
    // Ticking the name row is not enough: the two fields depend on the exclusion box too, which
    // has its own handler, basicAction, while the row's box goes through checksAction.
    EXPECT_FALSE(o.nameSeparatorFld->isEditable());
    tick(o.excludeExpressionCheck);
    w.common->basicAction(o.excludeExpressionCheck);
    EXPECT_TRUE(o.nameSeparatorFld->isEditable());
    EXPECT_TRUE(o.nameDifferenceFld->isEditable());
    tick(o.excludeExpressionCheck, false);
    w.common->basicAction(o.excludeExpressionCheck);
    EXPECT_FALSE(o.nameDifferenceFld->isEditable());
}

TEST(CommonPane, RestoresARelativeDateAndAnswersAllOff)
{
    Window w;
    // A null target is allowed: the answer is also the return value, and with no box ticked it
    // holds the three flags as false and no struct keys.
    EXPECT_EQ(w.common->criteriaValue(nullptr, false),
              (QVariantMap{{"isName", false}, {"isModified", false}, {"isCreated", false}}));

    // The date is stored as a distance and an operation, not as a day. With 7 and
    // days_subtract_from_today, a search restored on the 20th shows the 13th, and the same search
    // restored a day later shows the 14th.
    w.restore({{"isModified", true},
               {"modifiedStruct", QVariantMap{{"isSame", false}, {"isUnique", false}, {"whichItem", 2},
                                              {"date", 7}, {"operation", "days_subtract_from_today"}}},
               {"isName", true},
               {"nameStruct", QVariantMap{{"isSame", false}, {"isUnique", false}, {"whichItem", 4},
                                          {"string", "Invoice"}, {"extensionIsExcluded", true},
                                          {"isExcludeExpression", true}, {"separators", "_"},
                                          {"differences", "0123456789"}}}});
    EXPECT_TRUE(w.common->updateTerminated());
    auto& o = w.common->outlets();
    // The macro's result is optional; the fallback "?" makes the comparison fail with a readable
    // value if no date could be computed.
    EXPECT_EQ(o.dateMod.field1->text(), DateMacro::performMacro("days_subtract_from_today", 7).value_or("?"));
    EXPECT_EQ(o.dateMod.popup->selectedTag(), 2);
    EXPECT_EQ(o.nameField->text(), "Invoice");
    EXPECT_EQ(o.namePopup->selectedTag(), 4);
    EXPECT_EQ(o.nameSeparatorFld->text(), "_");
    // No action was called here, so the restore itself must have applied the exclusion box to the
    // fields that depend on it.
    EXPECT_TRUE(o.nameDifferenceFld->isEditable());

    const QBZTSearchCriteria c(w.collect());
    EXPECT_TRUE(c.isNameIs());
    EXPECT_EQ(c.name(), "Invoice");
    EXPECT_TRUE(c.noExtensionCompare());
    EXPECT_TRUE(c.isExcludeExpression());
    EXPECT_TRUE(c.isModifiedBefore());
    // Seven days back is counted from the current day, and the search compares from the start of
    // that day, not from the present hour.
    EXPECT_EQ(c.modSecs(), dayStart(QDate::currentDate().addDays(-7)));
}

TEST(CommonPane, AnEmptyNameIsWrittenOffAndUntickedOnlyWhenUpdating)
{
    Window w;
    auto& o = w.common->outlets();
    tick(o.nameCheck);
    // Tag 2 is the form that compares with typed text, and the name field is still empty, so there
    // is nothing to search for. The flag is false in both calls; the box is cleared in the second
    // one, which asks for the update.
    o.nameRadioMtx->selectTag(2);
    EXPECT_FALSE(w.collect(false).value("isName").toBool());
    EXPECT_EQ(o.nameCheck->state(), 1);
    EXPECT_FALSE(w.collect(true).value("isName").toBool());
    EXPECT_EQ(o.nameCheck->state(), 0);
    // In the same form the empty field does not matter.
    tick(o.nameCheck);
    o.nameRadioMtx->selectTag(0);
    EXPECT_TRUE(QBZTSearchCriteria(w.collect(true)).isSameName());
}

// ---- Files and packages: content and size ----------------------------------------------

TEST(FilesPane, TheContentComparisonHoldsTheSizeInItsSameForm)
{
    Window w;
    auto& o = w.files->outlets();
    tick(o.contCheck);
    w.files->checksAction(o.contCheck);
    tick(o.contCompData);
    tick(o.contCompRes, false);
    // The size matrix starts on tag 1, so the move to 0 below is the work of the content action.
    // Comparing data forks makes sense only for files of equal data size, so the size row is
    // ticked, put in its same form and given the box of the compared fork. The resource fork is
    // not compared here, so its box stays off.
    o.sizeMtx->selectTag(1);
    w.files->basicAction(o.contCompData);
    EXPECT_EQ(o.sizeCheck->state(), 1);
    EXPECT_EQ(o.sizeMtx->selectedTag(), 0);
    EXPECT_EQ(o.sizeDataSameCheck->state(), 1);
    EXPECT_EQ(o.sizeResSameCheck->state(), 0);

    // Both compared: both same-size boxes on.
    tick(o.contCompRes);
    w.files->basicAction(o.contCompRes);
    EXPECT_EQ(o.sizeResSameCheck->state(), 1);

    // Unticking the size while comparing: it stays, without a summary refresh.
    drain();
    // The drain before this line lets refreshes already queued arrive first. The count then stands
    // still unless the refused untick itself causes another one.
    const int summaries = w.summaries;
    tick(o.sizeCheck, false);
    w.files->checksAction(o.sizeCheck);
    // The handler puts the tick back, because the content comparison still relies on the size row.
    EXPECT_EQ(o.sizeCheck->state(), 1);
    drain();
    EXPECT_EQ(w.summaries, summaries);

    // Unticking same-data while the data fork is compared beeps and stays.
    const int beeps = PaneBeepCount();
    tick(o.sizeDataSameCheck, false);
    w.files->basicAction(o.sizeDataSameCheck);
    EXPECT_EQ(o.sizeDataSameCheck->state(), 1);
    // The beep counter is shared by the whole test program, so the test compares it with the value
    // taken just before, not with a fixed number.
    EXPECT_EQ(PaneBeepCount(), beeps + 1);

    const QBZTSearchCriteria c(w.collect());
    EXPECT_TRUE(c.isSameSize());
    EXPECT_TRUE(c.isCompareContent());
    EXPECT_TRUE(c.isDataContent());
    EXPECT_TRUE(c.isResourceContent());
}

TEST(FilesPane, UniqueAnywhereDropsTheComparisonsAndTheValueCellTheSkipOptions)
{
    Window w;
    auto& o = w.files->outlets();
    tick(o.contCheck);
    w.files->checksAction(o.contCheck);
    EXPECT_TRUE(o.contCompData->isEnabled());
    // The dictionary for the content row has check1 while the comparison can be used. It is the
    // counterpart of the check after the switch to unique, when both check1 and check2 must be
    // gone.
    EXPECT_TRUE(w.files->controlsDict(QBZTFileView::ContentRow).has("check1"));

    // Unique in the Common pane's name matrix.
    auto& c = w.common->outlets();
    c.nameRadioMtx->selectTag(1);
    // The name matrix belongs to the Common pane. The Files pane learns of the change through a
    // notification, so the checks have to wait for the drain.
    w.common->radiosAction(c.nameRadioMtx);
    drain();
    EXPECT_FALSE(w.files->isSame());
    EXPECT_FALSE(o.contCompData->isEnabled());
    EXPECT_FALSE(o.contCompRes->isEnabled());
    // The size matrix follows the name matrix to tag 1, although no action of the Files pane was
    // called.
    EXPECT_EQ(o.sizeMtx->selectedTag(), 1);
    const ControlsDict content = w.files->controlsDict(QBZTFileView::ContentRow);
    EXPECT_FALSE(content.has("check1"));
    EXPECT_FALSE(content.has("check2"));

    // Same again: the comparisons come back while content is on.
    c.nameRadioMtx->selectTag(0);
    w.common->radiosAction(c.nameRadioMtx);
    drain();
    // The content box was left ticked throughout, which is why returning to tag 0 can enable its
    // options without another click.
    EXPECT_TRUE(o.contCompData->isEnabled());
    EXPECT_TRUE(o.contSkipData->isEnabled());

    // The size matrix's value cell: no skip options, and no coupling post.
    o.sizeMtx->selectTag(2);
    w.files->radiosAction(o.sizeMtx);
    EXPECT_FALSE(o.contSkipData->isEnabled());
    EXPECT_FALSE(o.contSkipRes->isEnabled());
    drain();
    // Tag 2 of the size matrix stays within the Files pane: had it been announced like the switch
    // to unique, the name matrix could have moved away from 0.
    EXPECT_EQ(c.nameRadioMtx->selectedTag(), 0);
}

TEST(FilesPane, EmptyFilesExcludeSizeAndContentInEveryLaterNotification)
{
    Window w;
    auto& o = w.files->outlets();
    // An empty file has neither a size to compare nor content, so this one box takes the size and
    // content rows out of use.
    tick(o.emptyFileCheck);
    w.files->basicAction(o.emptyFileCheck);
    drain();
    EXPECT_FALSE(o.sizeCheck->isEnabled());
    EXPECT_FALSE(o.contCheck->isEnabled());
    // A folder announcement turned off again leaves them disabled.
    NotificationCenter::distributed().post("folderOptionWasTouched", w.id(), {{"enable", true}});
    drain();
    EXPECT_FALSE(o.sizeCheck->isEnabled());
    EXPECT_TRUE(QBZTSearchCriteria(w.collect()).isEmptyFile());
}

TEST(FilesPane, SizesShowInTheirUnitAndTheRangeMovesTheUnit)
{
    // The expected texts are built from the program's own divider, so the cases hold whichever
    // value it returns.
    const quint64 D = quint64(SizeDivider());
    struct Case {
        quint64 bytes;
        int unit;
        const char* shown;
    } cases[] = {{3 * D * D, 2, "3"}, {2 * D, 1, "2"}, {2 * D + D - 1, 1, "2"}, {5 * D * D - 1, 2, "4"}, {0, 1, "0"}};
    // Sizes are cut down to whole units, not rounded: one byte less than 3 * D shows as 2 in unit
    // 1, and one byte less than 5 * D * D as 4 in unit 2. Zero bytes give "0", not an empty text.
    for (const Case& c : cases)
        EXPECT_EQ(QBZTFileView::sizeText(c.bytes, c.unit), c.shown) << c.bytes;

    Window w;
    // Item 4 is the range. The sizes are stored in bytes and the scale says which unit to show, so
    // 3 * D * D with scale 2 becomes "3" in the field.
    w.restore({{"isSize", true},
               {"sizeStruct", QVariantMap{{"isSame", false}, {"isUnique", false}, {"isCustomTotal", true},
                                          {"whichTotalItem", 4}, {"totalSize", 3 * D * D},
                                          {"totalBSize", 7 * D * D}, {"sizeTScale", 2}}}});
    auto& o = w.files->outlets();
    EXPECT_EQ(o.sizeTot.field1->text(), "3");
    EXPECT_EQ(o.sizeTot.field2->text(), "7");
    EXPECT_EQ(o.sizeTot.unitPopup->selectedTag(), 2);
    EXPECT_FALSE(o.sizeTot.field2->isHidden());
    // A restored size in its value form also ends the pane's same state, so the fork comparisons
    // are disabled just as after a click.
    EXPECT_FALSE(w.files->isSame());
    EXPECT_FALSE(o.contCompData->isEnabled());
    const QBZTFileView::SizeRowGeometry g = w.files->sizeRowGeometry(0);
    EXPECT_EQ(g.unitX, g.field2X + g.field2Width + 11);
    const QBZTSearchCriteria read(w.collect());
    EXPECT_TRUE(read.isSizeBetween());
    // Reading back multiplies the shown number by its unit: 3 gives 3 * D * D again. The round
    // trip is exact because both sizes are whole multiples of the unit.
    EXPECT_EQ(read.sizeValue(), 3 * D * D);
    EXPECT_EQ(read.sizeBetweenValue(), 7 * D * D);

    o.sizeTot.popup->selectTag(3);
    w.files->popupsAction(o.sizeTot.popup);
    EXPECT_TRUE(o.sizeTot.field2->isHidden());
    EXPECT_TRUE(o.sizeTot.andLabel->isHidden());
    // With the second field hidden, the unit popup moves up to 11 past the first field. The
    // position and width of that field come from the geometry taken before the switch, so this
    // also shows that the first field did not move.
    EXPECT_EQ(w.files->sizeRowGeometry(0).unitX, g.field1X + g.field1Width + 11);
}

TEST(FilesPane, AFailedSizeRowUnticksContentToo)
{
    Window w;
    auto& o = w.files->outlets();
    // The boxes are ticked without their actions, so no coupling corrects this state before it is
    // collected.
    tick(o.sizeCheck);
    o.sizeMtx->selectTag(2);
    tick(o.sizeTot.check);
    o.sizeTot.field1->setText("");  // no size
    tick(o.contCheck);
    tick(o.contSkipData);
    // The total row is ticked but has no number, so the size criterion cannot be written. Content
    // falls with it even though its own skip option is set, and because update is true both boxes
    // are cleared too.
    const QVariantMap dict = w.collect(true);
    EXPECT_FALSE(dict.value("isSize").toBool());
    EXPECT_FALSE(dict.value("isContent").toBool());
    EXPECT_EQ(o.sizeCheck->state(), 0);
    EXPECT_EQ(o.contCheck->state(), 0);
}

// ---- Files and packages: Mail and libraries --------------------------------------------

TEST(FilesPane, MailLocksTheExtensionsAndGivesTheUsersBack)
{
    Window w;
    auto& e = w.files->outlets().ext;
    // The user's own settings, a text, tag 1 and an unticked box, differ from Mail's in all three
    // places, so each one must be saved and given back separately.
    e.field->setText("\"txt\"");
    e.mtx->selectTag(1);
    tick(e.check, false);

    // Mail forces its own extension list, moves the matrix to tag 2, ticks the box and then locks
    // the controls.
    w.libraries("isMail", false, false, true);
    EXPECT_TRUE(w.files->mailIsChecked());
    EXPECT_EQ(e.field->text(), "\"emlx\",\"eml\"");
    EXPECT_EQ(e.mtx->selectedTag(), 2);
    EXPECT_EQ(e.check->state(), 1);
    EXPECT_FALSE(e.mtx->isEnabled());
    EXPECT_FALSE(e.popup->isEnabled());
    EXPECT_FALSE(e.field->isEditable());
    // Unticking the extension while Mail holds it beeps and stays.
    const int beeps = PaneBeepCount();
    // The state is changed by hand as a click would do, and the handler has to put it back.
    tick(e.check, false);
    w.files->checksAction(e.check);
    EXPECT_EQ(e.check->state(), 1);
    EXPECT_EQ(PaneBeepCount(), beeps + 1);

    // A second Mail notification does not take Mail's list for the user's.
    w.libraries("isMail", false, false, true);
    // If the notification before this one had saved the settings again, the field would now return
    // to Mail's two extensions instead of "txt".
    w.libraries("isMail", false, false, false);
    EXPECT_FALSE(w.files->mailIsChecked());
    EXPECT_EQ(e.field->text(), "\"txt\"");
    EXPECT_EQ(e.mtx->selectedTag(), 1);
    EXPECT_EQ(e.check->state(), 0);

    // The libraries row's main box off with nothing locked keeps the text.
    w.libraries("isMail", false, false, false);
    // With no lock held there are no saved settings to give back, so this notification must not
    // touch the field.
    EXPECT_EQ(e.field->text(), "\"txt\"");
}

TEST(FilesPane, ALibraryMasksWholeCriteriaUntilNoneIsTicked)
{
    Window w;
    auto& o = w.files->outlets();
    o.creator.check->setEnabled(false);  // held off before
    // The first library saves which criteria boxes were enabled and then enables them, so the
    // creator box becomes usable although it was off before.
    w.libraries("isiTunes", false, true, false);
    EXPECT_TRUE(w.files->libraryInEffect());
    EXPECT_TRUE(o.type.check->isEnabled());
    EXPECT_TRUE(o.creator.check->isEnabled());
    // A further library while one is in effect changes nothing.
    o.type.check->setEnabled(false);
    // The type box was disabled by hand while the mask was on. Applying the mask again would
    // enable it, and saving again would store it as disabled.
    w.libraries("isMail", false, true, true);
    EXPECT_FALSE(o.type.check->isEnabled());
    w.libraries("isiTunes", false, false, false);
    EXPECT_FALSE(w.files->libraryInEffect());
    // The states saved by the first library come back: type was enabled then, creator was not. The
    // change made by hand in between is lost.
    EXPECT_TRUE(o.type.check->isEnabled());
    EXPECT_FALSE(o.creator.check->isEnabled());
}

// ---- Miscellaneous ---------------------------------------------------------------------

TEST(MiscPane, FolderAndKindFolderExcludeEachOther)
{
    Window w;
    auto& m = w.misc->outlets();
    tick(m.kindCheck);
    // First popup 1 with second popup 3 reads as "kind is folder". Its announcement reaches the
    // sending pane as well, which has to leave its own kind box usable.
    m.kindPopup1->selectTag(1);
    m.kindPopup2->selectTag(3);
    w.misc->checksAction(m.kindCheck);
    drain();
    // Kind "is folder" restricts the other panes, not itself.
    EXPECT_TRUE(m.kindCheck->isEnabled());
    EXPECT_FALSE(w.files->outlets().type.check->isEnabled());
    EXPECT_FALSE(w.special->outlets().searchForCheck->isEnabled());

    tick(m.folderEmptyCheck);
    w.misc->checksAction(m.folderEmptyCheck);
    drain();
    // The folder row goes further than the kind: it unticks the kind box and disables it, so both
    // cannot be written into one search.
    EXPECT_EQ(m.kindCheck->state(), 0);
    EXPECT_FALSE(m.kindCheck->isEnabled());

    // Folder options only while "empty".
    m.folderEmptyPopup->selectTag(2);
    // Tag 2 is the "not empty" choice, for which the extra folder options have no meaning; tag 1
    // brings them back.
    w.misc->popupsActions(m.folderEmptyPopup);
    EXPECT_FALSE(m.excludeFCIconCheck->isEnabled());
    m.folderEmptyPopup->selectTag(1);
    w.misc->popupsActions(m.folderEmptyPopup);
    EXPECT_TRUE(m.neastedEmptiedCheck->isEnabled());

    tick(m.folderEmptyCheck, false);
    w.misc->checksAction(m.folderEmptyCheck);
    drain();
    // Unticking the folder row lifts both restrictions, and because the kind box was unticked
    // earlier, no folder kind remains to hold the other panes off.
    EXPECT_TRUE(m.kindCheck->isEnabled());
    EXPECT_TRUE(w.files->outlets().type.check->isEnabled());
}

TEST(MiscPane, KindIsAnnouncedToTheSongAndImagePanes)
{
    Window w;
    QList<QVariantMap> heard;
    // The handler keeps a reference to the list, so the listener is declared after it and
    // destroyed before it.
    QObject listener;
    NotificationCenter::distributed().addObserver(&listener, "notForImagesSongsWasTouched", w.id(),
                                                  [&](const Notification& n) { heard.append(n.userInfo); });
    auto& m = w.misc->outlets();
    tick(m.kindCheck);
    m.kindPopup1->selectTag(1);
    m.kindPopup2->selectTag(5);
    w.misc->checksAction(m.kindCheck);
    // Changing "is" to "is not" for the same kind turns the restriction around: the first
    // announcement carries enable false, the second enable true. Both are sent before the drain,
    // so their order is checked as well.
    m.kindPopup1->selectTag(2);
    w.misc->popupsActions(m.kindPopup1);
    drain();
    ASSERT_EQ(heard.size(), 2);
    EXPECT_EQ(heard[0], (QVariantMap{{"enable", false}, {"isFromKind", true}}));
    EXPECT_EQ(heard[1], (QVariantMap{{"enable", true}, {"isFromKind", true}}));
}

TEST(MiscPane, AnImageLibraryMasksKindAndFolderUntilEveryLibraryIsOff)
{
    Window w;
    auto& m = w.misc->outlets();
    // The locked box is disabled beforehand so that the end of the mask can be told apart from
    // simply enabling everything.
    m.lockedCheck->setEnabled(false);
    w.libraries("isIPhoto", true, false, false);
    EXPECT_TRUE(w.misc->libraryMaskApplied());
    for (CriteriaControl* c : {m.kindCheck, m.folderEmptyCheck, m.excludeFCIconCheck, m.neastedEmptiedCheck,
                               m.folderEmptyPopup})
        EXPECT_FALSE(c->isEnabled());
    for (CriteriaControl* c : {m.hasCheck, m.labelCheck, m.lockedCheck, m.permissionsCheck, m.visibilityCheck})
        EXPECT_TRUE(c->isEnabled());
    // The folder box cannot be ticked meanwhile.
    tick(m.folderEmptyCheck);
    w.misc->checksAction(m.folderEmptyCheck);
    // A tick set by code on a disabled box is taken back by the handler, so a folder criterion
    // cannot slip into an image search.
    EXPECT_EQ(m.folderEmptyCheck->state(), 0);

    w.libraries("isIPhoto", false, false, false);
    EXPECT_FALSE(w.misc->libraryMaskApplied());
    EXPECT_TRUE(m.kindCheck->isEnabled());
    EXPECT_TRUE(m.folderEmptyCheck->isEnabled());
    // Lifting the mask returns each box to its saved state: kind and folder enabled, locked
    // disabled as before.
    EXPECT_FALSE(m.lockedCheck->isEnabled());
}

TEST(MiscPane, PermissionsDescriptionFollowsTheChoice)
{
    Window w;
    auto& m = w.misc->outlets();
    // The text present after loading serves as the reference. Tags 1 to 3 must show this same text
    // and tags 4 to 6 a different one, which the comparison of two booleans checks for both
    // groups.
    const QString forYou = m.permissionsInfoFld->text();
    for (int tag = 1; tag <= 6; ++tag) {
        m.permissionsPopup->selectTag(tag);
        w.misc->popupsActions(m.permissionsPopup);
        EXPECT_EQ(m.permissionsInfoFld->text() == forYou, tag <= 3) << tag;
    }
}

TEST(MiscPane, RestoreWithAFolderAnnouncesItAndWithoutOneFreesTheKind)
{
    Window w;
    auto& m = w.misc->outlets();
    w.restore({{"isFolder", true},
               {"folderStruct", QVariantMap{{"whichItem", 1}, {"excludeCustomIcon", true}, {"neastedEmptied", false}}}});
    EXPECT_EQ(m.folderEmptyCheck->state(), 1);
    EXPECT_EQ(m.excludeFCIconCheck->state(), 1);
    // The restore announces the folder like a click does: the kind box here and the type box in
    // the Files pane both go off.
    EXPECT_FALSE(m.kindCheck->isEnabled());
    EXPECT_FALSE(w.files->outlets().type.check->isEnabled());

    // This search has no folder, so restoring it must undo the restriction left by the previous
    // one. Item 2 in the first popup negates the label, and the second item is the label itself.
    w.restore({{"isLabel", true}, {"labelStruct", QVariantMap{{"whichItem", 2}, {"whichItem2", 4}}}});
    EXPECT_TRUE(m.kindCheck->isEnabled());
    EXPECT_TRUE(w.files->outlets().type.check->isEnabled());
    EXPECT_EQ(m.labelPopup2->selectedTag(), 4);
    const QBZTSearchCriteria c(w.collect());
    EXPECT_TRUE(c.isLabelNot());
    EXPECT_EQ(c.whichLabel(), 4);
}

// ---- Special ---------------------------------------------------------------------------

TEST(SpecialPane, AnnouncementsEnableAndDisableTheOtherPanes)
{
    Window w;
    auto& s = w.special->outlets();
    // A sample from the three other panes, so that each one's reaction to the announcements is
    // covered.
    QList<CriteriaControl*> others;
    for (const auto& row : {w.common->outlets().nameCheck, w.common->outlets().dateMod.check})
        others << row;
    auto& f = w.files->outlets();
    others << f.type.check << f.ext.check << f.sizeCheck << f.emptyFileCheck;
    auto& m = w.misc->outlets();
    others << m.kindCheck << m.labelCheck << m.hasCheck;

    s.specialMtx->selectTag(1);
    tick(s.searchForCheck);
    w.special->checksAction();
    drain();
    // The pane hears its own announcement too and must keep its matrix usable, or the user could
    // not choose another search.
    EXPECT_TRUE(s.specialMtx->isEnabled());
    for (CriteriaControl* c : others)
        EXPECT_FALSE(c->isEnabled());

    // Compressed files: only what its rule lists stays disabled.
    s.specialMtx->selectTag(0);
    // Changing the choice while the box stays ticked replaces one restriction by another: name,
    // size and label come back, while type and kind remain off.
    w.special->basicAction();
    drain();
    EXPECT_TRUE(w.common->outlets().nameCheck->isEnabled());
    EXPECT_FALSE(f.type.check->isEnabled());
    EXPECT_TRUE(f.sizeCheck->isEnabled());
    EXPECT_FALSE(m.kindCheck->isEnabled());
    EXPECT_TRUE(m.labelCheck->isEnabled());

    tick(s.searchForCheck, false);
    w.special->checksAction();
    drain();
    for (CriteriaControl* c : others)
        EXPECT_TRUE(c->isEnabled());
}

TEST(SpecialPane, OrphanSaysSoAndARestoreAnnouncesAChangedCode)
{
    Window w;
    QList<QVariantMap> compressed;
    QObject listener;
    NotificationCenter::distributed().addObserver(&listener, "compressedItemWasTouched", w.id(),
                                                  [&](const Notification& n) { compressed.append(n.userInfo); });
    auto& s = w.special->outlets();
    s.specialMtx->selectTag(2);
    tick(s.searchForCheck);
    w.special->checksAction();
    drain();
    ASSERT_EQ(compressed.size(), 1);
    EXPECT_EQ(compressed[0].value("isOrphan"), QVariant(true));
    // For the orphan search the announcement tells the others to disable and adds isOrphan, so
    // that receivers can apply the rule for that case.
    EXPECT_EQ(compressed[0].value("enable"), QVariant(false));

    // Restore on with temporary folders, then on with compressed files.
    w.restore({{"isSpecial", true}, {"specialStruct", QVariantMap{{"whichItem", 1}}}});
    EXPECT_FALSE(w.common->outlets().nameCheck->isEnabled());
    // The box is on before and after, and only the code changes from 1 to 0. This must still be
    // announced, or the name row would stay disabled by the earlier search.
    w.restore({{"isSpecial", true}, {"specialStruct", QVariantMap{{"whichItem", 0}}}});
    EXPECT_TRUE(w.common->outlets().nameCheck->isEnabled());
    EXPECT_FALSE(w.files->outlets().type.check->isEnabled());
    // The same search restored again announces nothing.
    const int before = compressed.size();
    w.restore({{"isSpecial", true}, {"specialStruct", QVariantMap{{"whichItem", 0}}}});
    // The restore has already drained the event queue, so an announcement still on its way would
    // have been counted by now.
    EXPECT_EQ(compressed.size(), before);
    EXPECT_TRUE(QBZTSearchCriteria(w.collect()).isCompressedFile());
}

TEST(SpecialPane, ALibraryDisablesTheSearchAndAFolderOnlyWithoutImagesOrMail)
{
    Window w;
    auto& s = w.special->outlets();
    tick(s.searchForCheck);
    w.special->checksAction();
    w.libraries("isiTunes", false, true, false);
    EXPECT_FALSE(s.searchForCheck->isEnabled());
    EXPECT_FALSE(s.specialMtx->isEnabled());
    // The box is still ticked, but a disabled search is written as off, so the state alone does
    // not decide what goes into the dictionary.
    EXPECT_FALSE(w.collect().value("isSpecial").toBool());
    w.libraries("isiTunes", false, false, false);
    EXPECT_TRUE(s.searchForCheck->isEnabled());
    EXPECT_TRUE(s.specialMtx->isEnabled());

    // With no library in effect, the folder announcement alone is enough to disable the search.
    NotificationCenter::distributed().post("folderOptionWasTouched", w.id(), {{"enable", false}});
    drain();
    EXPECT_FALSE(s.searchForCheck->isEnabled());
    NotificationCenter::distributed().post("folderOptionWasTouched", w.id(), {{"enable", true}});
    drain();
    w.libraries("isIPhoto", true, false, false);
    NotificationCenter::distributed().post("folderOptionWasTouched", w.id(), {{"enable", false}});
    drain();
    EXPECT_FALSE(s.searchForCheck->isEnabled());  // held off by the library, not by the folder
    w.libraries("isIPhoto", false, false, false);
    // The folder's enable false was never taken back, yet the box is usable once the library is
    // off. This shows that the announcement was ignored while the image library held the pane.
    EXPECT_TRUE(s.searchForCheck->isEnabled());
}

// ---- The four panes together -----------------------------------------------------------

TEST(BuiltInPanes, WrittenCriteriaReadBackAsIntended)
{
    Window w;
    auto& f = w.files->outlets();
    auto& m = w.misc->outlets();
    auto& s = w.special->outlets();
    // From here on the states are set without actions. That is what lets one dictionary hold an
    // extension together with an orphan search, although the announcement of the latter would
    // switch the extension off.
    tick(f.ext.check);
    f.ext.mtx->selectTag(2);
    f.ext.popup->selectTag(1);
    f.ext.field->setText("\"pdf\"");
    tick(m.permissionsCheck);
    m.permissionsPopup->selectTag(1);
    tick(m.labelCheck);
    m.labelPopup1->selectTag(1);
    m.labelPopup2->selectTag(12);
    tick(m.visibilityCheck);
    m.visibilityPopup->selectTag(1);
    tick(m.hasCheck);
    m.hasPopup->selectTag(2);
    tick(m.lockedCheck);
    m.lockedPopup->selectTag(1);
    tick(s.searchForCheck);
    s.specialMtx->selectTag(2);
    // As no action has run for the Miscellaneous rows, their dependent controls are brought into
    // line with the ticks here, before anything is collected.
    for (QBZTCriteriaSuperview* p : w.panes())
        if (auto* misc = dynamic_cast<QBZTOtherCommonView*>(p))
            misc->enableControls();

    const QVariantMap dict = w.collect(true);
    EXPECT_EQ(dict.value("labelStruct").toMap().value("whichItem2"), QVariant(12));
    const QBZTSearchCriteria c(dict);
    EXPECT_TRUE(c.isExtensionIs());
    // The quotes belong to the way the field lists extensions; the reader removes them and returns
    // the bare word.
    EXPECT_EQ(c.extensions(), QStringList{"pdf"});
    EXPECT_TRUE(c.isPReadWrite());
    EXPECT_TRUE(c.isLabelIs());
    EXPECT_EQ(c.whichLabel(), 12);
    EXPECT_TRUE(c.isInvisible());
    EXPECT_TRUE(c.isHasCustomIconNot());
    EXPECT_TRUE(c.isLockedIs());
    EXPECT_TRUE(c.isOrphanFile());

    // The dictionary restored into a second window's panes writes the same
    // (without the orphan search, which would turn the extension off there).
    QVariantMap plainDict = dict;
    plainDict.insert("isSpecial", false);
    plainDict.remove("specialStruct");
    Window again;
    again.restore(plainDict);
    for (QBZTCriteriaSuperview* p : again.panes())
        EXPECT_TRUE(p->updateTerminated());
    // Collected without update, so the second window is read as the restore left it.
    const QVariantMap back = again.collect();
    for (auto it = plainDict.cbegin(); it != plainDict.cend(); ++it)
        EXPECT_EQ(back.value(it.key()), it.value()) << it.key().toStdString();
    // The loop above finds missing or changed values; comparing the keys also finds entries the
    // second window added. QMap returns its keys sorted, so insertion order plays no part.
    EXPECT_EQ(back.keys(), plainDict.keys());

    // Restored with the orphan search, the attributes it excludes go off.
    Window orphan;
    // Here the restore does announce the orphan search, so the extension is disabled and written
    // as off, while permissions are not affected by it.
    orphan.restore(dict);
    const QVariantMap withOrphan = orphan.collect();
    EXPECT_TRUE(withOrphan.value("isSpecial").toBool());
    EXPECT_FALSE(withOrphan.value("isExtension").toBool());
    EXPECT_TRUE(withOrphan.value("isPermissions").toBool());
}

TEST(BuiltInPanes, EachCodeOfTheMiscellaneousRowsReadsAsItsTest)
{
    struct Case {
        const char* flag;
        const char* structKey;
        int which;
        int which2;
        // Each case names the reader's test as a member pointer, so one loop can check a different
        // question for each code.
        bool (QBZTSearchCriteria::*read)() const;
    } cases[] = {
        {"isPermissions", "permissionsStruct", 2, 0, &QBZTSearchCriteria::isPRead},
        {"isPermissions", "permissionsStruct", 3, 0, &QBZTSearchCriteria::isPWrite},
        {"isPermissions", "permissionsStruct", 4, 0, &QBZTSearchCriteria::isPNoAccess},
        {"isPermissions", "permissionsStruct", 5, 0, &QBZTSearchCriteria::isPOwnership},
        {"isPermissions", "permissionsStruct", 6, 0, &QBZTSearchCriteria::isPNotOwnership},
        {"isVisibility", "visibilityStruct", 2, 0, &QBZTSearchCriteria::isVisible},
        {"isHasCustomIcon", "customIconStruct", 1, 0, &QBZTSearchCriteria::isHasCustomIcon},
        {"isLocked", "lockedStruct", 2, 0, &QBZTSearchCriteria::isLockedNot},
        {"isKind", "kindStruct", 1, 2, &QBZTSearchCriteria::isKindApplication},
        {"isKind", "kindStruct", 2, 6, &QBZTSearchCriteria::isKindNot},
        {"isFolder", "folderStruct", 2, 0, &QBZTSearchCriteria::isFolderNotEmpty},
        {"isSpecial", "specialStruct", 1, 0, &QBZTSearchCriteria::isTempFolder},
        {"isSpecial", "specialStruct", 3, 0, &QBZTSearchCriteria::isUnusedPrefsFile},
    };
    for (const Case& k : cases) {
        // A fresh window for each case keeps couplings of the previous one, such as a folder
        // disabling the kind, out of the next.
        Window w;
        QVariantMap sub{{"whichItem", k.which}};
        // Zero in the table means that the row has no second popup, so the key is left out instead
        // of being written as 0.
        if (k.which2)
            sub.insert("whichItem2", k.which2);
        w.restore({{k.flag, true}, {k.structKey, sub}});
        // Collecting with update also checks that the pane accepts the restored criterion as
        // complete, since a row that cannot be written would come back as false.
        const QVariantMap dict = w.collect(true);
        ASSERT_TRUE(dict.value(k.flag).toBool()) << k.flag << " " << k.which;
        EXPECT_TRUE((QBZTSearchCriteria(dict).*k.read)()) << k.flag << " " << k.which;
    }
}

TEST(BuiltInPanes, EachPaneAnswersTheSummaryWithItsSentences)
{
    Window w;
    // The criteria are chosen to hold together: the compressed search leaves name and size usable,
    // whereas a type or a kind would be switched off and missing from the summary.
    w.restore({{"isName", true},
               {"nameStruct", QVariantMap{{"isSame", false}, {"isUnique", false}, {"whichItem", 1}, {"string", "report"}}},
               {"isSize", true},
               {"sizeStruct", QVariantMap{{"isSame", true}, {"isUnique", false}, {"isSameData", true}}},
               {"isPermissions", true},
               {"permissionsStruct", QVariantMap{{"whichItem", 1}}},
               {"isSpecial", true},
               {"specialStruct", QVariantMap{{"whichItem", 0}}}});
    QMap<int, QString> texts;
    QObject listener;
    NotificationCenter::distributed().addObserver(&listener, "justUpdateSummaryField", w.id(), [&](const Notification& n) {
        // Answers are filed under the sender's tag, so the order in which the panes reply does not
        // matter and a second answer from one pane replaces its first.
        texts.insert(n.userInfo.value("senderViewTag").toInt(), n.userInfo.value("criteriaString").toString());
    });
    NotificationCenter::distributed().post("createSummaryString", w.id());
    drain();
    // Four different tags must have answered. The test stops here if not, because operator[] on
    // the map would quietly insert empty texts for missing tags.
    ASSERT_EQ(texts.size(), 4);
    EXPECT_TRUE(texts[0].contains("whose name contains \"report\"")) << texts[0].toStdString();
    EXPECT_TRUE(texts[1].contains("with the same data size")) << texts[1].toStdString();
    EXPECT_TRUE(texts[2].contains("Permissions for you are read and write")) << texts[2].toStdString();
    EXPECT_TRUE(texts[5].contains("Search for compressed files")) << texts[5].toStdString();
}
