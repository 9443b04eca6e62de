/*
 * Runs a disc burn from the options sheet to the finished disc, passing the work between the main
 * thread and worker threads. Burn starts a thread in which the delegate gathers the items;
 * setBurnItems() stores them and clears isWorking_, and the next timer tick takes that as the sign
 * to start the preparation thread. That thread builds a tree of DRFSObject folders, which
 * startBurn() flattens into path pairs for DiscBurn. A list with folders goes on one disc, while
 * plain files are split disc by disc until no items are left. wasStopped_ marks the normal end of
 * a job as well as a stop by the user, so the timer can close the sheet in both cases.
 */
#include "actions/QBBurn.h"

#include "foundation/JobThreads.h"
#include "foundation/MainThreadGate.h"
#include "foundation/QBFolderSize.h"
#include "foundation/QBNumberUtilities.h"
#include "foundation/QBZTErrorDelegate.h"
#include "platform/StringTable.h"
#include "results/ResultPreferences.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QThread>
#include <QtDebug>

namespace ferrow {

namespace {

// A path without a slash comes back whole, and one that ends in a slash gives an empty name.
QString lastComponent(const QString& path)
{
    const int slash = int(path.lastIndexOf(QLatin1Char('/')));
    return slash < 0 ? path : path.mid(slash + 1);
}

// Tries numbers from 2 upward until one is free: with "a.txt" and "a 2.txt" taken, "a.txt" becomes
// "a 3.txt".
QString uniqueName(const DRFSObject& folder, const QString& name)
{
    if (!folder.childNamed(name))
        return name;
    // The number goes before the last dot, so "b.tar.gz" becomes "b.tar 2.gz". A dot at position 0
    // starts no extension: ".profile" becomes ".profile 2".
    const int dot = int(name.lastIndexOf(QLatin1Char('.')));
    const QString base = dot > 0 ? name.left(dot) : name;
    const QString ext = dot > 0 ? name.mid(dot) : QString();
    for (int n = 2;; ++n) {
        const QString candidate = QStringLiteral("%1 %2%3").arg(base).arg(n).arg(ext);
        if (!folder.childNamed(candidate))
            return candidate;
    }
}

} // namespace

// ---- Disc objects ---------------------------------------------------------------------

DRFSObjectPtr DRFSObject::virtualFolder(const QString& name)
{
    // sourcePath stays empty, and that alone makes the object virtual.
    auto f = std::make_shared<DRFSObject>();
    f->name = name;
    return f;
}

// path must not be empty, or unroll() would treat the item as a virtual folder and leave it off
// the disc.
DRFSObjectPtr DRFSObject::item(const QString& path, const QString& name)
{
    auto f = std::make_shared<DRFSObject>();
    f->name = name;
    f->sourcePath = path;
    return f;
}

// The comparison is exact and case-sensitive; a null pointer means the name is free.
DRFSObjectPtr DRFSObject::childNamed(const QString& n) const
{
    for (const DRFSObjectPtr& c : children)
        if (c->name == n)
            return c;
    return {};
}

void DRFSObject::addChild(const DRFSObjectPtr& child)
{
    // Must come before the push, or the child would find its own name taken. The child object
    // itself is renamed, so everyone who shares it sees the new name.
    child->name = uniqueName(*this, child->name);
    children.push_back(child);
}

// A virtual folder adds no pair of its own, so an empty one leaves no trace in out. A real folder
// is one pair and is not walked here. For the root, discPath is empty: "a.txt" in virtual folder
// "docs" gets "/docs/a.txt".
void DRFSObject::unroll(const QString& discPath, QList<DiscMapping>& out) const
{
    for (const DRFSObjectPtr& c : children) {
        const QString p = discPath + QLatin1Char('/') + c->name;
        if (c->isVirtual())
            c->unroll(p, out);
        else
            out.append({c->sourcePath, p});
    }
}

// ---- Life -------------------------------------------------------------------------------

QBBurn::QBBurn(QObject* parent) : QObject(parent)
{
    cancelTitle_ = tr_(QStringLiteral("Cancel"));
    infoText_ = tr_(QStringLiteral("Burn_Basket"));
    itemsInfoText_ = sizeProcessedText_ = QStringLiteral("0");
}

QBBurn::~QBBurn()
{
    // The threads use this object's members, so they have to be joined before anything is
    // destroyed.
    endWithoutWindow();
    qDeleteAll(threads_);
}

void QBBurn::endWithoutWindow()
{
    // The threads are let go from their waits for the main thread and
    // joined without the event loop.
    wasStopped_ = true;
    // Must come before the joins. This thread is about to block in wait(), so a worker still
    // waiting for it through the gate would never end.
    gate_->close();
    for (QThread* t : std::as_const(threads_))
        t->wait();
}

// Finished threads stay in threads_ until the destructor, so this covers earlier jobs too; it is
// true when no thread was ever started.
bool QBBurn::jobThreadsDone() const
{
    for (QThread* t : threads_)
        if (!t->isFinished())
            return false;
    return true;
}

// threads_ has no lock, so this belongs on the main thread, where the sheet's buttons, the timer
// and showBurnPanel() call it.
QThread* QBBurn::startThread(std::function<void()> body)
{
    QThread* t = QThread::create(MainThreadGate::bound(gate_, std::move(body)));
    t->setObjectName(QStringLiteral("burn"));
    threads_.append(t);
    RegisterJobThread(t, gate_);
    t->start();
    return t;
}

// Runs f at once when already on the main thread, else through the gate. Callers pass locals by
// reference and read them straight afterwards, as prepareToBurn() does with started, so they count
// on call() waiting for f.
template <typename F>
void QBBurn::onMainThread(F&& f)
{
    if (QThread::currentThread() == thread())
        f();
    else
        gate_->call(std::forward<F>(f));
}

// Unlike onMainThread(), this does not make a worker wait: the signal is queued and goes out when
// the event loop reaches it.
void QBBurn::changed()
{
    if (QThread::currentThread() == thread())
        emit fieldsChanged();
    else
        QMetaObject::invokeMethod(this, [this] { emit fieldsChanged(); }, Qt::QueuedConnection);
}

void QBBurn::beep()
{
    // Counted at once on the calling thread, while the signal from a worker arrives later.
    ++beeps_;
    if (QThread::currentThread() == thread())
        emit beepRequested();
    else
        QMetaObject::invokeMethod(this, [this] { emit beepRequested(); }, Qt::QueuedConnection);
}

QString QBBurn::sizeString(quint64 size) const
{
    return QBNumberUtilities::sharedControl().sizeToFormatString(
        size, 4, resultprefs::boolValue(QStringLiteral("Double Precision"), true));
}

// ---- The sheet ----------------------------------------------------------------------------

void QBBurn::showPanelWithDict(const QVariantMap& dict, QBBurnDelegate* delegate)
{
    // The delegate is not owned, and job threads call it through this raw pointer, so it has to
    // outlive them.
    delegate_ = delegate;
    progressVisible_ = false;
    itemsInfoText_ = sizeProcessedText_ = QStringLiteral("0");
    isFolderCompareContent_ = dict.value(QStringLiteral("isFolderCompareContent")).toBool();
    panelDict_ = dict;
    window_ = dict.value(QStringLiteral("window")).value<QObject*>();
    cancelTitle_ = tr_(QStringLiteral("Cancel"));
    infoText_ = tr_(QStringLiteral("Burn_Basket"));
    // Needs delegate_ from above. The option is the one left from the last showing, so its count,
    // size and Burn button are worked out afresh.
    optionsMtxAction(option_);
    sheetVisible_ = true;
    changed();
    emit sheetShown(window_);
}

void QBBurn::optionsMtxAction(int option)
{
    option_ = option;
    // The delegate adds to this number, so it has to start at zero. Without a delegate it stays
    // zero and Burn is disabled.
    qint32 count = 0;
    const quint64 size = delegate_ ? delegate_->sizeOfParkedItemsWithFlagOption(option, &count) : 0;
    countText_ = QBNumberUtilities::sharedControl().numberToFormatString(count);
    sizeText_ = sizeString(size);
    burnEnabled_ = count != 0;
    changed();
}

void QBBurn::performAction(int tag)
{
    if (tag == 1) {
        // Burn.
        discName_ = discNameField_.isEmpty() ? QStringLiteral("Duplicate") : discNameField_;
        progressVisible_ = true;
        wasStopped_ = false;
        alreadyCheckedCount_ = 0;
        sizeToBurn_ = 0;
        // Must be set before the timer starts: a tick that finds it false, with no stop, believes
        // the items have arrived and starts the preparation.
        isWorking_ = true;
        spinning_ = true;
        cancelTitle_ = tr_(QStringLiteral("Stop"));
        burnEnabled_ = false;
        infoText_ = tr_(QStringLiteral("Preparing_Burn"));
        // The timer is made and connected once, then reused, so a second burn does not get two
        // updates per tick.
        if (!pTimer_) {
            pTimer_ = new QTimer(this);
            pTimer_->setInterval(100);
            connect(pTimer_, &QTimer::timeout, this, &QBBurn::updateProgressStatus);
        }
        pTimer_->start();
        changed();
        const QVariantMap request{{QStringLiteral("discName"), discName_},
                                  {QStringLiteral("option"), option_},
                                  {QStringLiteral("preserveDirOption"), preserveDir_ ? 1 : 0}};
        QBBurnDelegate* d = delegate_;
        // Without a delegate an empty list is handed over at once. The next tick starts the
        // preparation, which ends on the empty list, and a later tick closes the sheet.
        if (d)
            startThread([this, d, request] { d->doContinueBurn(request, this); });
        else
            setBurnItems({}, 0, {});
        return;
    }
    // With no job running the sheet closes here, and the delegate hears of the cancel on a thread
    // of its own.
    if (!isWorking_) {
        QBBurnDelegate* d = delegate_;
        if (d)
            startThread([this, d] { d->doContinueBurn({{QStringLiteral("cancel"), true}}, this); });
        sheetVisible_ = false;
        changed();
        emit sheetEnded();
    } else {
        // Only the flag is raised. The workers notice it and clear isWorking_, and the sheet stays
        // up until then.
        wasStopped_ = true;
    }
}

void QBBurn::closeOptionsPanel()
{
    // Both the timer and the preparation thread can end up here. The test makes the later call do
    // nothing, so sheetEnded() is not sent twice for one showing.
    if (!sheetVisible_)
        return;
    if (pTimer_)
        pTimer_->stop();
    spinning_ = false;
    cancelTitle_ = tr_(QStringLiteral("Cancel"));
    burnEnabled_ = true;
    infoText_ = tr_(QStringLiteral("Burn_Basket"));
    sheetVisible_ = false;
    changed();
    emit sheetEnded();
}

QString QBBurn::infoFld() const
{
    return infoText_;
}

void QBBurn::updateFieldInfoWithString(const QString& text)
{
    onMainThread([this, text] {
        infoText_ = text;
        emit fieldsChanged();
    });
}

void QBBurn::setBurnItems(const FoundItemList& items, quint64 totSize, const QVariantMap& otherInfo)
{
    // After a stop the new items are dropped, but isWorking_ is still cleared below, so that the
    // timer can close the sheet.
    if (!wasStopped_) {
        QMutexLocker lock(&itemsLock_);
        burnItems_ = items;
        burnSize_ = totSize;
        burnDict_ = otherInfo;
    }
    // Must stay after the items are stored: the timer reads this as "items ready" and may start
    // the preparation right away.
    isWorking_ = false;
}

// The 0.1 s timer of a job.
void QBBurn::updateProgressStatus()
{
    // Idle has two meanings here: with wasStopped_ set the job is over, without it the delegate
    // has just delivered the items.
    if (!isWorking_) {
        if (wasStopped_) {
            closeOptionsPanel();
            return;
        }
        int count = 0;
        {
            QMutexLocker lock(&itemsLock_);
            count = int(burnItems_.size());
        }
        countText_ = QBNumberUtilities::sharedControl().numberToFormatString(count);
        // Set before the thread starts, so the next tick does not start a second preparation.
        isWorking_ = true;
        infoText_ = tr_(QStringLiteral("Creating_Burn"));
        startThread([this] { doPrepareBurn(); });
    }
    itemsInfoText_ = QBNumberUtilities::sharedControl().numberToFormatString(alreadyCheckedCount_.load());
    // Zero means that nothing has been sized yet, so the texts keep their earlier values.
    if (sizeToBurn_.load() != 0) {
        sizeProcessedText_ = sizeString(sizeToBurn_.load());
        // Once no items remain to be placed on a disc the sum is complete, and it replaces the
        // size the delegate gave. It can be larger, because each item counts for at least 4096
        // bytes.
        if (itemsToBurnCount_.load() == 0)
            sizeText_ = sizeProcessedText_;
    }
    emit fieldsChanged();
}

// ---- Preparation ---------------------------------------------------------------------------

void QBBurn::doPrepareBurn()
{
    FoundItemList items;
    QVariantMap info;
    {
        // Copied under the lock, so the preparation works on a list of its own while burnItems_
        // can change.
        QMutexLocker lock(&itemsLock_);
        items = burnItems_;
        info = burnDict_;
    }
    prepareToBurn(std::move(items), info);
}

// Runs on the preparation thread; whatever touches the sheet or the drive chooser goes through
// onMainThread().
void QBBurn::prepareToBurn(FoundItemList items, const QVariantMap& info)
{
    // 1.
    if (items.empty()) {
        // Both flags together tell the next tick to close the sheet.
        wasStopped_ = true;
        isWorking_ = false;
        return;
    }
    // 2.
    const bool preserve = info.value(QStringLiteral("preserveDirOption")).toInt() == 1;
    const bool containsFolders = info.value(QStringLiteral("containsFolders")).toBool();
    QString discName = info.value(QStringLiteral("discName")).toString();
    if (discName.isEmpty())
        discName = QStringLiteral("Duplicate");
    discName_ = discName;
    folderToBurn_.reset();
    itemsToBurnCount_ = 0;
    alreadyCheckedCount_ = 0;
    sizeToBurn_ = 0;
    resultBurnWindow_ = info.value(QStringLiteral("window")).value<QObject*>();
    multipleDiscsAlreadyAsked_ = false;
    // 3. (No open-file limit to raise: xorriso opens the files itself.)
    itemsToBurnCount_ = int(items.size());
    if (containsFolders) {
        // 4. One disc.
        oneDiscBurn_ = true;
        // Built before the drive chooser opens, so currSizeToBurn_ already holds the full size
        // that the medium is checked against.
        DRFSObjectPtr folder = createVirtualFolderWithName(discName, items, preserve);
        if (!wasStopped_) {
            folderToBurn_ = folder;
            // The preparation is over at this point. showBurnPanel() does not test this flag on
            // the one-disc path, and this thread ends without waiting for the burn.
            wasStopped_ = true;
            onMainThread([this] { closeOptionsPanel(); });
            onMainThread([this] { showBurnPanel(); });
        }
    } else {
        // 5. As many discs as needed.
        oneDiscBurn_ = false;
        // burnStarted() then carries no window, so each of the burns shows as a panel.
        resultBurnWindow_.clear();
        {
            QMutexLocker lock(&itemsLock_);
            burnItems_ = items;
        }
        // createVirtualFolderWithName() lowers the count by the files it placed. With 5 files of
        // which 3 fit the first disc, the count goes 5, 2, 0 and the loop ends after two discs.
        while (itemsToBurnCount_.load() > 0 && !wasStopped_) {
            folderToBurn_ = DRFSObject::virtualFolder(discName);
            // A fresh folder and a size of zero make showBurnPanel() split the remaining files for
            // the new disc.
            currSizeToBurn_ = 0;
            // When showBurnPanel() answers false it has left wasStopped_ set, and that ends the
            // loop.
            bool started = false;
            onMainThread([this, &started] { started = showBurnPanel(); });
            if (started)
                waitUntilBurnDidFinish();
            folderToBurn_.reset();
        }
        wasStopped_ = true;
        onMainThread([this] { closeOptionsPanel(); });
    }
    // 6.
    if (wasStopped_)
        isWorking_ = false;
}

// One disc: the drive chooser, the split for a multiple-disc burn, the burn.
bool QBBurn::showBurnPanel()
{
    // 1.
    if (!oneDiscBurn_ && currSizeToBurn_.load() == 0) {
        // The program now waits for the user to choose a drive, so the spinner rests;
        // setupMultipleDiscs() starts it again.
        spinning_ = false;
        emit fieldsChanged();
    }
    for (;;) {
        // 2.
        const QString drive = setupRunner_ ? setupRunner_(*this) : QString();
        // Without a runner the drive is empty, which counts as a cancel. The runner's answer is
        // checked again against the drives a burn accepts.
        if (drive.isEmpty() || !isOfferedDrive(drive)) {
            wasStopped_ = true;
            return false;
        }
        // 3.
        if (oneDiscBurn_ || currSizeToBurn_.load() > 0) {
            startBurn(drive);
            return true;
        }
        // 4.
        multipleDiscsIsWorking_ = true;
        // This is the value setupPanelDeviceContainsSuitableMedia() stored for the last drive it
        // measured, so the panel has to check the chosen drive last. multipleDiscsIsWorking_ is
        // raised before the thread starts, or the wait below could end before the work began.
        const quint64 space = writableSpace_.load();
        startThread([this, space] { doSetupMultipleDiscs(space); });
        waitUntilMultipleDiscsDidFinish();
        // No file fitted and the user chose to go on, so the chooser opens again for a larger
        // medium.
        if (discTooSmall_)
            continue;
        // The wait also ends on a stop, possibly before the thread has finished, so the flag is
        // tested here too.
        if (!multipleDiscsCanContinue_ || wasStopped_)
            return false;
        // 5.
        startBurn(drive);
        return true;
    }
}

void QBBurn::startBurn(const QString& drive)
{
    QList<DiscMapping> mappings;
    const DRFSObjectPtr root = folderToBurn_;
    if (root)
        root->unroll(QString(), mappings);
    // Must be cleared before start(): clearing it later could wipe out a finish already reported,
    // and the preparation thread would keep waiting.
    burnDidFinish_ = false;
    auto* burn = new DiscBurn(this);
    currentBurn_ = burn;
    connect(burn, &DiscBurn::finished, this, &QBBurn::burnProgressPanelDidFinish);
    // Sent before start(), so the view can attach itself to the burn before it runs.
    emit burnStarted(burn, resultBurnWindow_);
    burn->start(drive, root ? root->name : discName_, mappings);
}

void QBBurn::burnProgressPanelDidFinish(bool ok, const QString& failure)
{
    currSizeToBurn_ = 0;
    lastBurnOk_ = ok;
    lastBurnFailure_ = failure;
    // Releases the preparation thread from waitUntilBurnDidFinish(), so the outcome is stored
    // first.
    burnDidFinish_ = true;
    emit burnFinished(ok, failure);
}

bool QBBurn::isOfferedDrive(const QString& drive) const
{
    // The first test keeps an unset image target from matching an empty drive name.
    if (!imageTarget_.isEmpty() && drive == imageTarget_)
        return DiscRecorder::isImageTarget(drive);
    return DiscRecorder::isListedDrive(drive);
}

bool QBBurn::setupPanelDeviceContainsSuitableMedia(const QString& drive, QString& prompt)
{
    // An image file is always a new file: xorriso would add a session to an
    // existing one rather than replace it.
    if (DiscRecorder::isImageTarget(drive)) {
        const QFileInfo image(DiscRecorder::imagePath(drive));
        // exists() follows links and is false for a link whose target is gone, so isSymLink() is
        // needed to refuse that name as well.
        if (image.exists() || image.isSymLink() || !image.absoluteDir().exists()) {
            prompt = StringTable::localized(image.absoluteDir().exists() ? QStringLiteral("Burn_Image_Exists")
                                                                         : QStringLiteral("Burn_Image_No_Folder"));
            return false;
        }
    }
    QString error;
    const std::optional<quint64> space = DiscRecorder::writableSpace(drive, &error);
    if (!space) {
        prompt = error;
        return false;
    }
    // Kept even when the space is too small for the check below.
    writableSpace_ = *space;
    // For a burn over several discs currSizeToBurn_ is still zero here, so a medium of any size
    // passes and the split decides what goes on it.
    if (*space >= currSizeToBurn_.load())
        return true;
    prompt = QBZTErrorDelegate::replaceContentOfString(
        StringTable::localized(QStringLiteral("Not_Enough_Space"), QStringLiteral("Errors")),
        {sizeString(*space), sizeString(currSizeToBurn_.load())});
    return false;
}

void QBBurn::waitUntilMultipleDiscsDidFinish()
{
    // A nested event loop, not a plain wait: the worker calls back to the main thread for the
    // spinner, and blocking here would leave both waiting for each other.
    QEventLoop loop;
    QTimer poll;
    connect(&poll, &QTimer::timeout, &loop, [&] {
        if (!multipleDiscsIsWorking_ || wasStopped_)
            loop.quit();
    });
    poll.start(10);
    // The worker may have finished already, in which case the loop is not entered.
    if (multipleDiscsIsWorking_ && !wasStopped_)
        loop.exec();
}

void QBBurn::waitUntilBurnDidFinish()
{
    // Sleeping is fine on the preparation thread, since the burn reports its end on the main
    // thread. A stop ends the wait even if the burn has not reported.
    while (!burnDidFinish_ && !wasStopped_)
        QThread::msleep(20);
}

// ---- Several discs ----------------------------------------------------------------------------

std::vector<size_t> QBBurn::splitForDisc(const std::vector<quint64>& sizes, quint64 S)
{
    // An item that does not fit is passed over and later ones are still tried. With S = 14000 and
    // sizes 9000, 5000, 4000: 9000 joins, 5000 would make exactly 14000 and is passed over, 4000
    // counts as 4096 and makes 13096, so the result is 0 and 2.
    std::vector<size_t> joined;
    quint64 total = 0;
    for (size_t i = 0; i < sizes.size(); ++i) {
        const quint64 s = burnSize(sizes[i]);
        if (total + s < S) {
            total += s;
            joined.push_back(i);
        }
    }
    return joined;
}

void QBBurn::doSetupMultipleDiscs(quint64 space)
{
    setupMultipleDiscs(space);
}

void QBBurn::setupMultipleDiscs(quint64 space)
{
    // 1.
    multipleDiscsCanContinue_ = true;
    discTooSmall_ = false;
    onMainThread([this] {
        spinning_ = true;
        emit fieldsChanged();
    });
    // 2.
    FoundItemList waiting;
    {
        QMutexLocker lock(&itemsLock_);
        waiting = burnItems_;
    }
    std::vector<quint64> sizes;
    sizes.reserve(waiting.size());
    for (const FoundItemPtr& item : waiting)
        sizes.push_back(item->size());
    const std::vector<size_t> joined = splitForDisc(sizes, space);
    // 3.
    if (waiting.empty() || joined.empty())
        beep();
    // 4.
    FoundItemList disc, stay;
    // joined is in ascending order, so one cursor divides the list in a single pass. With files A,
    // B, C and joined 0 and 2, the disc gets A and C while B stays, and both lists keep their
    // order.
    size_t j = 0;
    for (size_t i = 0; i < waiting.size(); ++i) {
        if (j < joined.size() && joined[j] == i) {
            disc.push_back(waiting[i]);
            ++j;
        } else {
            stay.push_back(waiting[i]);
        }
    }
    {
        QMutexLocker lock(&itemsLock_);
        // The next disc starts from what is left. When nothing fitted this is the whole list
        // again, which both the question below and another try with a larger medium need.
        burnItems_ = stay;
    }
    // 5.
    if (!stay.empty() && !multipleDiscsAlreadyAsked_) {
        // Asked once per job, the first time files are left over; prepareToBurn() resets it.
        multipleDiscsAlreadyAsked_ = true;
        if (askUserMultipleDiscs(QStringLiteral("MultipleBurnDiscs"), QStringLiteral("MultipleBurnDiscsMess")) != 1) {
            multipleDiscsCanContinue_ = false;
            wasStopped_ = true;
        }
    }
    // 6.
    if (multipleDiscsCanContinue_) {
        if (!disc.empty()) {
            const bool preserve = burnDict_.value(QStringLiteral("preserveDirOption")).toInt() == 1;
            // Also sets currSizeToBurn_ and takes these files off itemsToBurnCount_, which moves
            // the loop in prepareToBurn() forward.
            folderToBurn_ = createVirtualFolderWithName(discName_, disc, preserve);
        } else if (askFileGreaterDiscOfSize(space) == 1) {
            // multipleDiscsCanContinue_ stays true; this flag sends showBurnPanel() back to the
            // drive chooser.
            discTooSmall_ = true;
        } else {
            multipleDiscsCanContinue_ = false;
            wasStopped_ = true;
        }
    }
    // 7.
    if (wasStopped_)
        multipleDiscsCanContinue_ = false;
    onMainThread([this] {
        spinning_ = false;
        emit fieldsChanged();
    });
    // Must stay last: it lets showBurnPanel() go on, which then reads the folder and the flags
    // written above.
    multipleDiscsIsWorking_ = false;
}

int QBBurn::askUserMultipleDiscs(const QString& prompt, const QString& message)
{
    return QBZTErrorDelegate::sharedControl().askToTheUser(prompt, message, {}, QStringLiteral("Continue_Button"),
                                                            QStringLiteral("Cancel_Button"), QString());
}

int QBBurn::askFileGreaterDiscOfSize(quint64 space)
{
    FoundItemList waiting;
    {
        QMutexLocker lock(&itemsLock_);
        waiting = burnItems_;
    }
    // These are plain sizes without the 4096 minimum: three files of 1000 bytes show as 3000 here,
    // though the split counts them as 12288.
    quint64 total = 0;
    for (const FoundItemPtr& item : waiting)
        total += item->size();
    const QString errors = QStringLiteral("Errors");
    const QString word = StringTable::localized(waiting.size() == 1 ? QStringLiteral("item") : QStringLiteral("items"),
                                                errors);
    const QString first = QBZTErrorDelegate::replaceContentOfString(
        StringTable::localized(QStringLiteral("Not_Enough_Space"), errors), {sizeString(space), word});
    const QString prompt = QBZTErrorDelegate::replaceContentOfString(
        first, {sizeString(total), QBNumberUtilities::sharedControl().numberToFormatString(double(waiting.size()))});
    return QBZTErrorDelegate::sharedControl().askToTheUser(prompt, QString(), {}, QStringLiteral("Continue_Button"),
                                                           QStringLiteral("Cancel_Button"), QString());
}

// ---- The disc's folder ---------------------------------------------------------------------------

DRFSObjectPtr QBBurn::createVirtualFolderWithName(const QString& name, const FoundItemList& items, bool preserve)
{
    // 1.
    DRFSObjectPtr root = DRFSObject::virtualFolder(name);
    // Used only when folders are preserved; otherwise items go straight into root.
    std::vector<BurnFolderNode> tree;
    // 2.
    currSizeToBurn_ = 0;
    for (const FoundItemPtr& item : items) {
        // A null item or an empty path is left out of the disc but still counted as checked.
        const QString path = item ? item->path() : QString();
        bool take = !path.isEmpty();
        quint64 size = 0;
        if (take && item->isDirectory()) {
            // The folder's content size; the preferences are left as they are.
            size = item->storedSize();
            // A stored size of zero is taken as not yet known, so the folder is walked to measure
            // it. The walk is given the stop flag, so a large folder does not hold up a stop.
            if (size == 0) {
                const ItemSizeInfo s =
                    QBFolderSize::iterateFolderForSize(path, [this] { return wasStopped_.load(); }, nullptr, false);
                size = s.dataForkBytes + s.resourceForkBytes;
            }
        } else if (take) {
            if (path == QLatin1String("/mach"))
                take = false;
            else
                size = item->noFolderSize();
        }
        if (take) {
            // The same minimum as in splitForDisc(), so both count a file alike. sizeToBurn_ adds
            // up over all discs of the job, while currSizeToBurn_ covers this disc alone.
            size = burnSize(size);
            sizeToBurn_ += size;
            currSizeToBurn_ += size;
            DRFSObjectPtr obj = DRFSObject::item(path, lastComponent(path));
            if (!preserve)
                root->addChild(obj);
            else
                addPreservingDirOfChild(obj, tree, path);
        }
        ++alreadyCheckedCount_;
        if (wasStopped_)
            break;
    }
    // 3.
    itemsToBurnCount_ -= int(items.size());
    // 4.
    if (preserve && !wasStopped_)
        unrollTreeWithArray(tree, root);
    // After a stop this folder may be incomplete, so callers have to look at wasStopped_ before
    // they burn it.
    return root;
}

// Mirrors the item's parent folders in tree and puts the item in the innermost one.
// unrollTreeWithArray() has to run afterwards to hang these folders under the disc's root.
bool QBBurn::addPreservingDirOfChild(const DRFSObjectPtr& child, std::vector<BurnFolderNode>& tree,
                                     const QString& itemPath)
{
    const QStringList comps = itemPath.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    // 1. An item at the root of the startup volume.
    if (itemPath.startsWith(QLatin1Char('/')) && comps.size() == 1) {
        // There is no parent folder to mirror, so the item becomes a top node of the tree itself.
        tree.push_back({child, child->name, {}});
        return true;
    }
    // 2. The mirrored part: from the volume's name for another volume.
    QStringList mirrored = comps;
    if (itemPath.startsWith(QLatin1Char('/'))) {
        if (!volumes_)
            volumes_ = std::make_shared<QBVolumeUtilities>();
        const std::optional<QBVolumeUtilities::Volume> v = volumes_->volumeForPath(itemPath);
        // For a volume "Disk" mounted at "/media/Disk", the path "/media/Disk/pics/a.jpg" is
        // mirrored as Disk, pics, a.jpg, without the folders that lead to the mount point.
        if (v && !v->isStartup && v->mountPoint != QLatin1String("/")) {
            mirrored = QStringList{v->name}
                + itemPath.mid(v->mountPoint.size()).split(QLatin1Char('/'), Qt::SkipEmptyParts);
        }
    }
    // 3.
    if (mirrored.size() < 2) {
        // 4. A volume's own mount point has no folder to go in.
        qWarning("QBBurn: virtual Folder is null");
        beep();
        return false;
    }
    DRFSObjectPtr parent;
    QString rel;
    // Goes from the outermost folder inward, because addChild() hangs a folder under a parent that
    // exists already. "/data/docs/a.txt" asks for "data", then "data/docs"; the last part is the
    // item itself. At least two parts are left here, so parent is not null.
    for (int i = 0; i < mirrored.size() - 1; ++i) {
        rel = i == 0 ? mirrored.at(0) : rel + QLatin1Char('/') + mirrored.at(i);
        bool found = false;
        parent = addChild(rel, tree, found);
    }
    // 4.
    parent->addChild(child);
    return true;
}

// Looks for the exact path on this level, then goes down into a node that is a parent of it, and
// otherwise creates the folder on the level it has reached.
DRFSObjectPtr QBBurn::addChild(const QString& path, std::vector<BurnFolderNode>& array, bool& wasFound)
{
    for (BurnFolderNode& node : array) {
        if (node.name == path) {
            wasFound = true;
            return node.folder;
        }
    }
    for (BurnFolderNode& node : array) {
        // The added slash keeps "data/doc" from passing as a parent of "data/docs". Real items are
        // not entered, since their contents come from the source path.
        if (node.folder->isVirtual() && path.startsWith(node.name + QLatin1Char('/')))
            return addChild(path, node.child, wasFound);
    }
    wasFound = false;
    // The folder gets just the last part as its name on the disc, while the node keeps the whole
    // relative path for later searches.
    DRFSObjectPtr folder = DRFSObject::virtualFolder(lastComponent(path));
    array.push_back({folder, path, {}});
    // The pointer is shared, so it stays valid when the vector grows and moves its nodes.
    return folder;
}

// Call this once per tree, after the last item is placed, since another call would attach the
// folders again under new names. Files are already in their folders by then, so if a subfolder's
// name clashes with a file's, the subfolder gets the number.
void QBBurn::unrollTreeWithArray(std::vector<BurnFolderNode>& array, const DRFSObjectPtr& folder)
{
    for (BurnFolderNode& node : array) {
        unrollTreeWithArray(node.child, node.folder);
        folder->addChild(node.folder);
    }
}

} // namespace ferrow
