/*
 * Drives one result window through a view pointer that may be null: title, status text and
 * placeholder are stored here first, then handed to the view if there is one, then signalled.
 * showResult shows the window, starts the progress timer, has the list load the result and settles
 * the title. Two timers share the status line: a repeating one polls the watched job, and a
 * single-shot one clears short messages, with fieldContentChanged_ keeping the end of a job from
 * wiping such a message. Closing runs through windowShouldClose, which asks or refuses, and
 * windowWillClose, which shuts down the list and the polling and posts the news.
 */
#include "QBZTResultPanel.h"

#include "QBZTFoundItemsController.h"
#include "QBZTResultList.h"
#include "ResultPreferences.h"

#include "engine/SearchKeys.h"
#include "foundation/GlobalState.h"
#include "foundation/QBNumberUtilities.h"
#include "foundation/QBZTErrorDelegate.h"
#include "platform/NotificationCenter.h"
#include "platform/ObjectRegistry.h"
#include "platform/StringTable.h"

#include <QDateTime>
#include <QDebug>

namespace ferrow {

using namespace searchkeys;

namespace {
// The first text names a dictionary in the preferences, the other two are entries inside it. They
// are stored keys, so changing one loses sight of the settings saved under it.
const QString kSearchFoundItemsOption = QStringLiteral("Search Found Items Option");
const QString kCreateSearchBasket = QStringLiteral("Create Search Basket");
const QString kSearchFoundItemsChoice = QStringLiteral("Search Found Items Choice");
} // namespace

QBZTResultPanel::QBZTResultPanel(QObject* parent)
    : QObject(parent)
    , resultList_(std::make_unique<QBZTResultList>(this))
{
    // No view is attached at this point, so the placeholder is only stored; setView does not push
    // it, and a view set later has to read it from searchPlaceholder().
    setupToolbar();
}

QBZTResultPanel::~QBZTResultPanel()
{
    if (oneShotTimer_)
        oneShotTimer_->stop();
    // Must come before the list goes: watched_ can point into the list, and stopping the timer
    // also clears that pointer.
    stopProgressTimer();
    resultList_.reset();
}

QBZTFoundItemsController* QBZTResultPanel::foundItemsController() const
{
    return resultList_ ? resultList_->foundItemsController() : nullptr;
}

QString QBZTResultPanel::idString() const
{
    return ObjectRegistry::idString(const_cast<QBZTResultPanel*>(this));
}

QString QBZTResultPanel::windowIdString() const
{
    QObject* window = view_ ? view_->windowObject() : nullptr;
    return ObjectRegistry::idString(window ? window : const_cast<QBZTResultPanel*>(this));
}

double QBZTResultPanel::now() const
{
    // Milliseconds become seconds with a fraction, 1500 giving 1.5. The loader takes its start
    // time from the system clock, so a clock set here needs the same origin and unit for the
    // elapsed time to mean anything.
    return clock_ ? clock_() : double(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
}

void QBZTResultPanel::beep()
{
    if (view_)
        view_->beep();
}

// ---- Toolbar ---------------------------------------------------------------------------

void QBZTResultPanel::addToolbarItem(const ToolbarItem& item)
{
    toolbarItems_ << item;
    toolbarIdentifiers_ << item.identifier;
}

void QBZTResultPanel::setupToolbar()
{
    // Emptied first, so that a repeated call rebuilds the toolbar instead of doubling it.
    toolbarItems_.clear();
    toolbarIdentifiers_.clear();
    const auto plain = [](const QString& id) {
        ToolbarItem t;
        t.identifier = id;
        return t;
    };
    const auto pullDown = [](const QString& id, const QString& image, const QString& label, const QString& descr,
                             const QString& action, int tag, int selectedTag) {
        ToolbarItem t;
        t.identifier = id;
        t.image = image;
        t.label = tr_(label);
        t.paletteLabel = t.toolTip = tr_(descr);
        t.target = QStringLiteral("resultList");
        t.action = action;
        t.tag = tag;
        // The title entry and the basket entry carry the item's own action, told apart by the tags
        // -1000 and 1, while the middle entry goes to contextualMenuAction with selectedTag. Item
        // "6" thus gets the tags -1000, 7 and 1.
        t.menu = {{QString(), action, -1000},
                  {tr_(QStringLiteral("Selected items...")), QStringLiteral("contextualMenuAction"), selectedTag},
                  {tr_(QStringLiteral("Content of selected basket...")), action, 1}};
        return t;
    };
    addToolbarItem(plain(kSpace));
    addToolbarItem(pullDown(QStringLiteral("6"), QStringLiteral("Move"), QStringLiteral("Move_Copy"),
                            QStringLiteral("Move_Descr"), QStringLiteral("moveAction"), 6, 7));
    addToolbarItem(pullDown(QStringLiteral("7"), QStringLiteral("Trash"), QStringLiteral("Trash"),
                            QStringLiteral("Trash_Descr"), QStringLiteral("trashAction"), 7, 6));
    addToolbarItem(plain(kSpace));
    addToolbarItem(plain(kFlexibleSpace));

    ToolbarItem search;
    search.identifier = QStringLiteral("9");
    search.label = tr_(QStringLiteral("Search"));
    search.paletteLabel = search.toolTip = tr_(QStringLiteral("Search_ToolTip"));
    search.target = QStringLiteral("resultList");
    search.action = QStringLiteral("toolBarSearchAction");
    search.tag = 9;
    search.minSize = QSize(50, 20);
    search.maxSize = QSize(400, 20);
    addToolbarItem(search);

    const auto button = [](const QString& id, const QString& image, const QString& label, const QString& descr,
                           const QString& action, int tag) {
        ToolbarItem t;
        t.identifier = id;
        t.image = image;
        t.label = tr_(label);
        t.paletteLabel = t.toolTip = tr_(descr);
        t.target = QStringLiteral("drawer");
        t.action = action;
        t.tag = tag;
        return t;
    };
    // Checked only while the toolbar is set up. Without Quick Look, "10" is missing from the
    // identifiers and toolbarItem("10") answers an empty item.
    if (QuickLook())
        addToolbarItem(button(QStringLiteral("10"), QStringLiteral("QuickLook"), QStringLiteral("Quick Look"),
                              QStringLiteral("Quick_Look_Descr"), QStringLiteral("quickLookAction"), 10));
    addToolbarItem(button(QStringLiteral("11"), QStringLiteral("ToolbarInfo"), QStringLiteral("Info"),
                          QStringLiteral("Info_Descr"), QStringLiteral("toolBarInfoAction"), 11));

    // An option never stored reads as false, which gives tag 100.
    const bool create = resultprefs::dictionary(kSearchFoundItemsOption).value(kCreateSearchBasket).toBool();
    setPlaceholderSearchStringWithTag(create ? 101 : 100);
}

QBZTResultPanel::ToolbarItem QBZTResultPanel::toolbarItem(const QString& identifier) const
{
    // Answers the first match; kSpace is in the list twice, but both entries are alike. An unknown
    // identifier gives a default item, recognizable by its empty identifier.
    for (const ToolbarItem& t : toolbarItems_)
        if (t.identifier == identifier)
            return t;
    return {};
}

QList<QBZTResultPanel::SearchMenuEntry> QBZTResultPanel::toolbarSearchMenu() const
{
    const QVariantMap option = resultprefs::dictionary(kSearchFoundItemsOption);
    bool ok = false;
    int choice = option.value(kSearchFoundItemsChoice).toInt(&ok);
    // A missing or unreadable choice falls back to 1, "Contains". A readable number other than 1,
    // 2 or 4 is kept and leaves the first three entries unchecked.
    if (!ok)
        choice = 1;
    const bool create = option.value(kCreateSearchBasket).toBool();
    return {{1, tr_(QStringLiteral("Contains")), choice == 1},
            {2, tr_(QStringLiteral("Starts With")), choice == 2},
            {4, tr_(QStringLiteral("Whole String")), choice == 4},
            {0, QString(), false},
            {100, tr_(QStringLiteral("Select_Item")), !create},
            {101, tr_(QStringLiteral("Create_Basket")), create}};
}

void QBZTResultPanel::setPlaceholderSearchStringWithTag(int tag)
{
    // Any tag but 100 selects the "Create_Basket" text, so callers must sort out other tags
    // beforehand.
    placeholder_ = tr_(tag == 100 ? QStringLiteral("Select_Item") : QStringLiteral("Create_Basket"));
    if (view_)
        view_->setSearchPlaceholder(placeholder_);
    emit placeholderChanged(placeholder_);
}

void QBZTResultPanel::toolBarSearchMenuAction(int tag)
{
    // The whole dictionary is read, changed in one entry and written back, which keeps the other
    // entry. Picking 2, for example, stores the choice and leaves the basket setting as it was.
    QVariantMap option = resultprefs::dictionary(kSearchFoundItemsOption);
    if (tag == 1 || tag == 2 || tag == 4) {
        option.insert(kSearchFoundItemsChoice, tag);
    } else if (tag == 100 || tag == 101) {
        option.insert(kCreateSearchBasket, tag == 101);
        setPlaceholderSearchStringWithTag(tag);
    } else {
        // Other tags, such as the separator's 0, leave before anything is written.
        return;
    }
    resultprefs::setObject(option, kSearchFoundItemsOption);
    resultprefs::save();
}

qsizetype QBZTResultPanel::toolBarSearchAction(const QString& text)
{
    QBZTFoundItemsController* c = foundItemsController();
    if (!c || text.isEmpty())
        return -1;
    // The entered text serves both as the string to look for and as the basket's title.
    return c->searchItemFromSearchFieldWithString(
        {{QStringLiteral("string"), text}, {QStringLiteral("baskteTitle"), text}});
}

// ---- Showing a result -------------------------------------------------------------------------

void QBZTResultPanel::showResult(const QVariantMap& result)
{
    if (view_) {
        view_->moveWindowBy(24, 24);
        // The mere presence of the key counts, not its value: an entry holding false also keeps
        // the window from being activated.
        view_->showWindow(!result.contains(kDoNotBringToFront));
        const QVariantMap drawer = resultprefs::dictionary(QStringLiteral("Result Drawer Settings"));
        if (drawer.value(QStringLiteral("Is Open"), true).toBool())
            view_->openDrawer();
    }
    // An empty result still shows the window, but starts no loading and leaves the title and the
    // closing permission alone.
    if (result.isEmpty())
        return;
    // From here windowShouldClose refuses until setShowWindowTerminated(true) is called.
    showWindowTerminated_ = false;

    const QVariant count = result.value(kResultCount);
    const QString message = tr_(QStringLiteral("Organizing_Found_Items"))
                                .replace(QStringLiteral("%@"), QBNumberUtilities::sharedControl().numberToFormatString(
                                                                   count.toDouble()));
    // Installed before the load, so the message already stands while listWithResult runs. The
    // first tick can come only from the event loop, 300 ms later at the earliest.
    installProgressTimerWithMessage(message, resultList_.get());
    resultList_->listWithResult(result);

    const QVariant name = result.value(kWindowName);
    // Only the type is tested, so a stored empty title is used too. This branch leaves the window
    // counters alone; without a stored name setWindowName draws a new number.
    if (name.typeId() == QMetaType::QString) {
        // The stored title, as it was saved: a result reopened beside the
        // window it came from shares its title (the Window menu tells the
        // two apart by their controllers).
        title_ = name.toString();
        if (view_)
            view_->setWindowTitleText(title_);
        emit titleChanged(title_);
    } else {
        setWindowName(result.value(kIsSameSearch).toBool(), result.value(kIsUniqueSearch).toBool(),
                      result.value(kWasStopped).toBool(), result.value(kIsASearchForEmptyFoldersAfterTrashed).toBool());
    }
}

QString QBZTResultPanel::setWindowName(bool sameSearch, bool uniqueSearch, bool incomplete, bool emptyFolders)
{
    QString kind;
    qint32 n = 0;
    // The order decides when several flags are set: empty folders win over the rest, and
    // sameSearch wins over uniqueSearch. Each call raises the counter of its kind, so calling this
    // twice for one window uses up two numbers.
    if (emptyFolders) {
        kind = tr_(QStringLiteral("Empty Folders After Removed Items"));
        IncrementEmptyFoldersWindowsCount();
        n = EmptyFoldersWindowsCount();
    } else if (!sameSearch && !uniqueSearch) {
        kind = tr_(QStringLiteral("Custom_search"));
        IncrementCustomWindowsCount();
        n = CustomWindowsCount();
    } else if (sameSearch) {
        kind = tr_(QStringLiteral("Duplicate_search"));
        IncrementDupeWindowsCount();
        n = DupeWindowsCount();
    } else {
        kind = tr_(QStringLiteral("Unique_search"));
        IncrementUniqueWindowsCount();
        n = UniqueWindowsCount();
    }
    const QString incompleteText = tr_(QStringLiteral("Incomplete"));
    // The number appears from 2 on. A count of 1 gives the kind alone, a count of 3 gives the kind
    // and "3", and an incomplete search adds the translated "Incomplete" at the end.
    if (!incomplete)
        title_ = n < 2 ? kind : QStringLiteral("%1 %2").arg(kind).arg(n);
    else
        title_ = n < 2 ? QStringLiteral("%1 %2").arg(kind, incompleteText)
                       : QStringLiteral("%1 %2 %3").arg(kind).arg(n).arg(incompleteText);
    if (view_)
        view_->setWindowTitleText(title_);
    emit titleChanged(title_);
    return title_;
}

// ---- Activation ------------------------------------------------------------------------------------

void QBZTResultPanel::windowDidBecomeKey()
{
    // Changed before the list and the signal's receivers are told, so they already read the new
    // state.
    windowIsActive_ = true;
    if (resultList_)
        resultList_->windowDidBecomeKey();
    emit keyWindowChanged(true);
}

void QBZTResultPanel::windowDidResignKey()
{
    windowIsActive_ = false;
    if (resultList_)
        resultList_->windowDidResignKey();
    emit keyWindowChanged(false);
}

// ---- Status line ----------------------------------------------------------------------------------

void QBZTResultPanel::setStatus(const QString& text)
{
    statusText_ = text;
    if (view_)
        view_->setStatusText(text);
    emit statusChanged();
}

void QBZTResultPanel::installInfoTimer(const QString& key)
{
    setStatus(tr_(key));
    // Tells the end of a progress job to leave this text standing. A running job's progress text
    // may still replace it.
    fieldContentChanged_ = true;
    // A newer message replaces the older one and gets its own 20 seconds.
    if (oneShotTimer_) {
        oneShotTimer_->stop();
        oneShotTimer_->deleteLater();
    }
    oneShotTimer_ = new QTimer(this);
    oneShotTimer_->setSingleShot(true);
    oneShotTimer_->setInterval(kStatusMessageMs);
    connect(oneShotTimer_, &QTimer::timeout, this, &QBZTResultPanel::updateInfoFieldFromTimer);
    oneShotTimer_->start();
}

void QBZTResultPanel::updateInfoFieldFromTimer()
{
    if (!oneShotTimer_)
        return;
    // Released before the text is cleared, so the line belongs to the progress job again.
    fieldContentChanged_ = false;
    setStatus(QString());
    oneShotTimer_->stop();
    // This runs inside the timer's own timeout, so the timer may not be deleted on the spot;
    // deleteLater waits for the event loop.
    oneShotTimer_->deleteLater();
    oneShotTimer_ = nullptr;
}

void QBZTResultPanel::installProgressTimerWithMessage(const QString& message, QBZTWatchedJob* object)
{
    if (!message.isNull())
        setStatus(message);
    QBZTResultList* list = resultList_.get();
    // Compared as QBZTWatchedJob pointers, because that base may sit at another address than the
    // list itself.
    if (object && object == static_cast<QBZTWatchedJob*>(list)) {
        // Read once, at installation, so the list must have its job flags set before this call.
        // Removing or labelling shows Stop unless notShowStop() objects; measuring sizes shows it
        // regardless.
        const bool stoppable = ((list->isRemoving() || list->isLabelling()) && !list->notShowStop())
                               || list->isGatheringSize();
        if (stoppable) {
            stopVisible_ = true;
            if (view_)
                view_->setStopButtonVisible(true);
        }
    }
    infoStringAlreadyShown_ = false;
    spinning_ = true;
    if (view_)
        view_->setSpinning(true);
    // One progress timer: a newer job replaces the one watched before.
    if (pTimer_) {
        pTimer_->stop();
        pTimer_->deleteLater();
    }
    // Not owned: the job must outlive the timer or be let go through stopProgressTimer.
    watched_ = object;
    pTimer_ = new QTimer(this);
    pTimer_->setInterval(kProgressTickMs);
    connect(pTimer_, &QTimer::timeout, this, &QBZTResultPanel::updateProgressStatus);
    pTimer_->start();
}

void QBZTResultPanel::stopProgressTimer()
{
    if (!pTimer_)
        return;
    pTimer_->stop();
    // Reached from the timer's own tick as well, hence deleteLater and not delete.
    pTimer_->deleteLater();
    pTimer_ = nullptr;
    watched_ = nullptr;
}

void QBZTResultPanel::updateProgressStatus()
{
    QBZTWatchedJob* object = watched_;
    // A null job counts as finished, so a timer installed without one winds down at its first
    // tick.
    if (!object || object->jobDidTerminate()) {
        // Without a timer the end has been handled already, and a direct call must not clear the
        // line again.
        if (!pTimer_)
            return;
        // A short message still in its 20 seconds outlives the end of the job.
        if (!fieldContentChanged_)
            setStatus(QString());
        spinning_ = false;
        if (view_)
            view_->setSpinning(false);
        stopProgressTimer();
        infoStringAlreadyShown_ = false;
        stopVisible_ = false;
        if (view_)
            view_->setStopButtonVisible(false);
        return;
    }
    const double start = object->startTime();
    // The job has not told its start, so no elapsed time can be worked out; the next tick tries
    // again.
    if (start <= 0)
        return;
    const double elapsed = now() - start;
    QBZTResultList* list = resultList_.get();
    // Only the list has progress texts. Any other job keeps the message it was installed with and
    // the spinner until it ends.
    if (object != static_cast<QBZTWatchedJob*>(list))
        return;
    auto& numbers = QBNumberUtilities::sharedControl();
    const auto counts = [&numbers](const QString& key, qint64 done, qint64 total) {
        QString text = tr_(key);
        // The placeholders are filled one at a time, since replacing all "%@" at once would put
        // the same number in both. The first takes done; the second, if the translation has one,
        // takes total.
        text.replace(text.indexOf(QStringLiteral("%@")), 2, numbers.numberToFormatString(double(done)));
        const int second = text.indexOf(QStringLiteral("%@"));
        if (second >= 0)
            text.replace(second, 2, numbers.numberToFormatString(double(total)));
        return text;
    };
    // The kinds are tested in a fixed order and each waits a while, so that quick jobs do not
    // flicker: 0.5 seconds for labelling, 3 for removing, 1 for folder sizes. Past its delay, a
    // kind's counts are renewed at each tick.
    if (list->isLabelling()) {
        if (elapsed >= 0.5)
            setStatus(counts(QStringLiteral("LabelProgress"), list->labelledItemsCount(), list->itemsToLabelCount()));
    } else if (list->isRemoving()) {
        if (elapsed >= 3) {
            // Without a controller both counts read 0.
            QBZTFoundItemsController* c = list->foundItemsController();
            setStatus(counts(QStringLiteral("RemoveInProgress_long"), c ? c->alreadyRemoved() : 0,
                             c ? c->toRemoveCount() : 0));
        }
    } else if (list->isGatheringSize()) {
        if (elapsed >= 1) {
            QBZTFoundItemsController* c = list->foundItemsController();
            setStatus(counts(QStringLiteral("CalcFoldersSize"), list->calculatedfolders(), c ? c->foldersCount() : 0));
        }
    } else if (elapsed >= 3 && elapsed <= 10 && !infoStringAlreadyShown_) {
        // Shown once, at the first tick between 3 and 10 seconds. The flag then opens the next
        // branch, which renews the text at each tick after 10 seconds with whole seconds: 12.7 is
        // formatted as 12.
        setStatus(tr_(QStringLiteral("Sorting")));
        infoStringAlreadyShown_ = true;
    } else if (elapsed > 10 && infoStringAlreadyShown_) {
        setStatus(tr_(QStringLiteral("Sorting_Gathering"))
                      .replace(QStringLiteral("%@"), QBNumberUtilities::secondsToFormatString(qint32(elapsed))));
    }
}

void QBZTResultPanel::abortJobAction()
{
    // While folder sizes are measured, Stop belongs to the list.
    if (resultList_ && resultList_->isGatheringSize()) {
        resultList_->abortJobAction();
        return;
    }
    // Other jobs are aborted through the controller; before a result is loaded there is none, and
    // Stop does nothing.
    if (QBZTFoundItemsController* c = foundItemsController())
        c->abortJob();
}

// ---- Closing -------------------------------------------------------------------------------------------

bool QBZTResultPanel::windowShouldClose()
{
    // No basket column counts as idle. With one, both jobDidTerminate() and basketsCurrJobs() have
    // to answer true.
    const bool basketsIdle = !basketCntrl_ || (basketCntrl_->jobDidTerminate() && basketCntrl_->basketsCurrJobs());
    const bool mayClose = basketsIdle && showWindowTerminated_;
    // The pending message timer goes in either case; a refusal starts a fresh one below.
    if (oneShotTimer_) {
        oneShotTimer_->stop();
        oneShotTimer_->deleteLater();
        oneShotTimer_ = nullptr;
    }
    if (mayClose) {
        // Even an idle window closes only on the default answer; any other keeps it open.
        const int answer = QBZTErrorDelegate::sharedControl().askToTheUserWithView(
            QStringLiteral("close_window_advise"), QStringLiteral("close_window_advise_mess"), {},
            QStringLiteral("yes"), QStringLiteral("no"), QString(QLatin1String("")),
            QStringLiteral("Ask Close Window"));
        return answer == kAlertDefaultReturn;
    }
    beep();
    installInfoTimer(QStringLiteral("Job_In_Progress"));
    return false;
}

void QBZTResultPanel::windowWillClose()
{
    // A closing window serves the menus no more.
    windowIsActive_ = false;
    // Sent while the list and its controller are still untouched, so receivers can use them a last
    // time.
    emit windowClosing();
    if (resultList_)
        resultList_->windowWillClose();
    // No tick may poll the list after it has been told of the closing.
    stopProgressTimer();
    QObject* window = view_ ? view_->windowObject() : nullptr;
    const QString me = idString();
    // Posted under the panel's own identity, the same text as "object", so observers can listen
    // for one panel. "windowNumber" is the registry number of the window, or the panel's when
    // there is no window object.
    NotificationCenter::distributed().post(
        QStringLiteral("resultWindowCommunications"), me,
        {{QStringLiteral("object"), me},
         {QStringLiteral("didClose"), true},
         {QStringLiteral("windowNumber"), qlonglong(ObjectRegistry::idOf(window ? window : this))}});
}

} // namespace ferrow
