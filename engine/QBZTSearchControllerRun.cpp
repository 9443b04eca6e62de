// The run of one search on the search thread: set-up, the excluded
// libraries, the location loop, the waiting for every job and the end
// phases. The posting of the result is QBZTSearchController.cpp's.
#include "engine/LocationLabels.h"
#include "engine/QBZTSearchController.h"
#include "foundation/QBDateUtilities.h"
#include "engine/QBApertureSupport.h"

#include "engine/QBZTSearchProgressDelegate.h"
#include "engine/SearchKeys.h"
#include "platform/StandardPaths.h"
#include "platform/StringTable.h"

#include <QCoreApplication>
#include <QDir>
#include <QMutexLocker>
#include <QThread>
#include <QtDebug>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace ferrow {

using namespace searchkeys;

namespace {

// Kernel file systems at the top of the startup volume: never searched.
const QStringList& pseudoFileSystems()
{
    static const QStringList names{QStringLiteral("proc"), QStringLiteral("sys"), QStringLiteral("dev"),
                                   QStringLiteral("run")};
    return names;
}

const QString kLocationNotFound = QStringLiteral("locationNotFound");

} // namespace

void QBZTSearchController::runEventLoopOnce()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void QBZTSearchController::runEventLoopWhenDue()
{
    // Each thread that waits here (the search thread, a smart folder's query
    // thread walking its results) keeps its own cadence.
    thread_local std::chrono::steady_clock::time_point lastTurn;
    const auto now = std::chrono::steady_clock::now();
    if (now - lastTurn < kEventLoopInterval)
        return;
    lastTurn = now;
    runEventLoopOnce();
}

void QBZTSearchController::setupThreadingSupport()
{
    // The three locks are members, made with the controller.
    durationItems.clear();
}

bool QBZTSearchController::setMainInfoName(const QString& key)
{
    if (key == QLatin1String("gathering_Excluded")) {
        const QBZTSearchCriteria* c = criteria();
        if (!c || !(c->excludeiTunesItems() || c->excludeiPodItems() || c->excludeiPhotoItems()
                    || c->excludeApertureItems() || c->excludeMailsItems()))
            return false;
    }
    const QString text = StringTable::localized(key);
    onMainThread([text](QBZTSearchProgressDelegate& d) { d.setMainInfoName(text); });
    return true;
}

void QBZTSearchController::setItemsFoundProgress(quint32 count)
{
    QMutexLocker lock(&progressLock);
    if (delegate())
        delegate()->setFoundCount(count);
}

void QBZTSearchController::setItemsToCheckProgress(quint32 count)
{
    if (delegate())
        delegate()->setItemsToCheckCount(count);
}

void QBZTSearchController::setItemsCheckedProgress(quint32 count)
{
    if (delegate())
        delegate()->setCheckedCount(count);
}

void QBZTSearchController::setProgressVariables()
{
    {
        QMutexLocker lock(&progressLock);
        setItemsToCheckProgress(itemsToCheck);
    }
    {
        QMutexLocker lock(&progressLock);
        setItemsCheckedProgress(checkedFilesCount);
    }
    quint32 found = 0;
    {
        QMutexLocker lock(&progressLock);
        found = itemsFoundCount;
    }
    setItemsFoundProgress(found);
}

QStringList QBZTSearchController::skippedLocations() const
{
    QMutexLocker lock(&const_cast<QBZTSearchController*>(this)->progressLock);
    return skippedLocations_;
}

std::shared_ptr<ExcludedInfo> QBZTSearchController::setupExcluded(const QStringList& paths)
{
    if (paths.isEmpty())
        return nullptr;
    auto info = std::make_shared<ExcludedInfo>();
    for (const QString& p : paths) {
        const FileRef ref = FileRef::fromPath(QDir::cleanPath(paths::expandTilde(p)));
        if (!ref.isNull())
            info->excluded.push_back(ref);
    }
    return info;
}

// ---- Excluded libraries ----------------------------------------------------------

void QBZTSearchController::gatherITunesExcluded(bool iTunes)
{
    const QBZTSearchCriteria* c = criteria();
    if (!c)
        return;
    const QVariantMap ex = iTunes ? c->excludeiTunesItemsDict() : c->excludeiPodItemsDict();
    showLocation({{kName, ex.value(kName)}, {kPath, ex.value(kPath)}});
    processiTunesLocation(ex.value(kLibraryPath).toString(), iTunes, 0, {});
}

void QBZTSearchController::gatherIPhotoExcluded()
{
    const QBZTSearchCriteria* c = criteria();
    if (!c)
        return;
    const QVariantMap ex = c->excludeiPhotoItemsDict();
    showLocation({{kName, ex.value(kName)}, {kPath, ex.value(kPath)}});
    processiPhotoLocation(ex.value(kLibraryPath).toString(), 0, {});
}

void QBZTSearchController::gatherApertureExcluded()
{
    const QBZTSearchCriteria* c = criteria();
    if (!c)
        return;
    const QVariantMap ex = c->excludeApertureItemsDict();
    showLocation({{kName, ex.value(kName)}, {kPath, ex.value(kPath)}});
    const QString library = ex.value(kLibraryPath).toString();
    const bool all = ex.value(kIsAllProjects).toBool();
    const QVariantList projects = ex.value(kApProjects).toList();
    const QVariantList keys = ex.value(kKeyList).toList();
    if (ex.value(kIsMasterImages).toBool())
        processApertureLocation(library, 0, true, all, projects, keys);
    if (!wasStopped() && ex.value(QStringLiteral("isVersionImages")).toBool())
        processApertureLocation(library, 0, false, all, projects, keys);
}

void QBZTSearchController::gatherMailExcluded()
{
    const QBZTSearchCriteria* c = criteria();
    if (!c)
        return;
    const QVariantMap ex = c->excludeMailsItemsDict();
    showLocation({{kName, ex.value(kName)}, {kPath, ex.value(kPath)}});
    processMailLocations(ex.value(kLibraryPath).toString(), 0);
}

// ---- The run ----------------------------------------------------------------------

void QBZTSearchController::runDefaultSearch()
{
    // 1-2.
    isMail = false;
    setupThreadingSupport();
    {
        QMutexLocker lock(&progressLock);
        itemsToCheck = 0;
        notDupesCount = 0;
        currGroupCount = 0;
        skippedLocations_.clear();
        skippedItems_.clear();
        imageContentCount = 0;
    }
    t1IsWorking = false;
    t2IsWorking = false;
    mainCompleted = false;
    timeAlreadyGot = false;
    collectAppIsTerminated = false;
    duplicateFoldersAlreadyChecked = false;
    searchedIPhoto = searchedAperture = searchedMasterImages = searchedITunes = searchedIPod = false;
    apertureVersion = QBApertureSupport::sharedControl().apertureVersionWithPath();
    {
        QMutexLocker lock(&walkStateLock);
        seenItems.clear();
        linkedFiles_.clear();
        locationRoots.clear();
    }
    sizePartners_.clear();
    sizeTable_.clear();
    sizeTableOff_ = false;
    // File dates are converted in the zone in force now.
    QBLocalTimeCache::forgetAll();
    const QBZTSearchCriteria* crit = criteria();

    if (isASearchForEmptyFoldersAfterTrashed) {
        // 3. The follow-up search runs as the job of slot 1.
        t1IsWorking = true;
        if (t1Thread) {
            t1Thread->wait();
            t1Thread.reset();
        }
        t1Thread.reset(QThread::create(onGate([this] { doCheckEmptyFoldersAfterTrashed(); })));
        t1Thread->setObjectName(QStringLiteral("empty folders"));
        t1Thread->start();
    } else {
        // 4. The excluded libraries.
        bool stopped = false;
        const bool shown = setMainInfoName(QStringLiteral("gathering_Excluded"));
        if (crit) {
            const std::pair<bool, std::function<void()>> libraries[] = {
                {crit->excludeiTunesItems(), [this] { gatherITunesExcluded(true); }},
                {crit->excludeiPodItems(), [this] { gatherITunesExcluded(false); }},
                {crit->excludeiPhotoItems(), [this] { gatherIPhotoExcluded(); }},
                {crit->excludeApertureItems(), [this] { gatherApertureExcluded(); }},
                {crit->excludeMailsItems(), [this] { gatherMailExcluded(); }},
            };
            for (const auto& [on, gather] : libraries) {
                if (on)
                    gather();
                if (wasStopped()) {
                    stopped = true;
                    break;
                }
            }
        }
        if (shown && !stopped)
            setMainInfoName(QStringLiteral("scanning"));
        // A stop among the excluded libraries searches no location at all;
        // a stop in the location loop keeps the flags of the libraries
        // searched before it, whose items may be among the results.
        if (stopped)
            searchedIPhoto = searchedAperture = searchedMasterImages = searchedITunes = searchedIPod = false;
        else
            runLocationLoop();
    }

    // 6.
    const qint16 lastLabel = currFerrowLabel;
    mainCompleted = true;
    waitUntilThreadTerminated();
    sizePartners_.forgetSizes();
    currFerrowLabel = lastLabel;

    // 7. Each emptied folder once.
    if (crit && crit->isNestedEmptied()) {
        duplicateFoldersAlreadyChecked = true;
        freeUnusedFoldersTreeNodes(std::move(foldersTree));
    }
    withdrawChangedResults();
    orderResultList();
}

void QBZTSearchController::runLocationLoop()
{
    // The numbers come from the one table the label baskets and the
    // strategy wizard read too.
    const std::vector<EntryLabels> labels = LocationLabels::plan(locsArray);
    for (qsizetype i = 0; i < locsArray.size() && !wasStopped(); ++i) {
        QVariantMap entry = locsArray[i].toMap();
        const EntryLabels& numbers = labels[size_t(i)];
        currFerrowLabel = numbers.entry;
        if (numbers.writesEntryLabel)
            entry[kFerrowLabel] = qint64(numbers.entry);
        isSearchSynchronize = false;
        const bool isApp = entry.value(kIsAppSupport).toBool();
        if (isApp && !entry.value(kIsMail).toBool()) {
            isSearchSynchronize = true;
            searchPhotoLibraries(entry, numbers);
            searchMusicLibraries(entry, numbers);
        } else if (isApp) {
            isMail = true;
            const QVariantMap shown{{kName, entry.value(kMailName)}, {kPath, entry.value(kMailIconPath)}};
            showLocation(shown);
            processMailLocations(entry.value(kMailPath).toString(), currFerrowLabel);
        } else {
            const QVariantMap shown{{kName, entry.value(kName)}, {kPath, entry.value(kPath)}};
            showLocation(shown);
            if (entry.value(kIsSmartFolder).toBool()) {
                locsArray[i] = entry;
                gatherSmartFolderItemsWithDict(entry, currFerrowLabel);
            } else {
                searchFolderLocation(i, entry);
            }
        }
        currFerrowLabel = numbers.last;
        locsArray[i] = entry;
    }
}

void QBZTSearchController::searchPhotoLibraries(QVariantMap& entry, const EntryLabels& numbers)
{
    const bool iPhoto = entry.value(kIsiPhoto).toBool();
    const bool aperture = entry.value(kIsAperture).toBool();
    if (iPhoto) {
        currFerrowLabel = numbers.iPhoto;
        const QVariantMap shown{{kName, entry.value(kIPhotoName)}, {kPath, entry.value(kIPhotoIconPath)}};
        showLocation(shown);
        const QVariantList albums = entry.value(kIpAlbums).toList();
        const bool allImages = entry.value(kIsAlliPhotoImages).toBool();
        processiPhotoLocation(entry.value(kIPhotoPath).toString(), currFerrowLabel,
                              allImages ? QVariantList() : albums);
        secondTestProcess();
        searchedIPhoto = true;
    }
    if (aperture) {
        currFerrowLabel = numbers.aperture;
        if (numbers.writesApertureLabel)
            entry[kApertureFerrowLabel] = qint64(currFerrowLabel);
        const QVariantMap shown{{kName, entry.value(kApertureName)}, {kPath, entry.value(kApertureIconPath)}};
        showLocation(shown);
        const QVariantList projects = entry.value(kApProjects).toList();
        const bool allProjects = entry.value(kIsAllProjects).toBool();
        // The version of the library chosen, when it names one.
        if (const QString chosen = entry.value(kAperturePath).toString(); !chosen.isEmpty())
            apertureVersion = QBApertureSupport::sharedControl().apertureVersionWithPath(chosen);
        // An entry without a library (stored lists hold an empty text) reads
        // the default one.
        const QString library = entry.value(kAperturePath).toString();
        processApertureLocation(library.isEmpty() ? QString() : library, currFerrowLabel,
                                entry.value(kIsMasterImages).toBool(), allProjects, projects,
                                entry.value(kKeyList).toList());
        secondTestProcess();
        searchedAperture = true;
        searchedMasterImages = entry.value(kIsMasterImages).toBool();
    }
}

void QBZTSearchController::searchMusicLibraries(const QVariantMap& entry, const EntryLabels& numbers)
{
    if (entry.value(kIsiTunes).toBool()) {
        currFerrowLabel = numbers.iTunes;
        const QVariantMap shown{{kName, entry.value(kITunesName)}, {kPath, entry.value(kITunesIconPath)}};
        showLocation(shown);
        const QVariantList playlists = entry.value(kItPlaylists).toList();
        const bool allSongs = entry.value(kIsAlliTunesSongs).toBool();
        processiTunesLocation(entry.value(kITunesPath).toString(), true, currFerrowLabel,
                              allSongs ? QVariantList() : playlists);
        secondTestProcess();
        searchedITunes = true;
    }
    if (entry.value(kIsiPod).toBool()) {
        currFerrowLabel = numbers.iPod;
        const QVariantMap shown{{kName, entry.value(kIPodName)}, {kPath, entry.value(kIPodIconPath)}};
        showLocation(shown);
        processiTunesLocation(entry.value(kIPodPath).toString(), false, currFerrowLabel, {});
        secondTestProcess();
        searchedIPod = true;
    }
}

void QBZTSearchController::searchFolderLocation(qsizetype i, QVariantMap& entry)
{
    const QBZTSearchCriteria* crit = criteria();
    const QString path = entry.value(kPath).toString();
    const QString clean = path.isEmpty() ? QString() : QDir::cleanPath(path);
    const FileRef ref = clean.isEmpty() ? FileRef() : FileRef::fromPath(clean);
    if (ref.isNull()) {
        // A location that cannot be resolved is skipped and named; the
        // others are still searched.
        qWarning().noquote() << "Search: location not found, skipped:" << path;
        {
            QMutexLocker lock(&progressLock);
            skippedLocations_ << path;
        }
        entry[kLocationNotFound] = true;
    } else if (crit && crit->isTempFolder()) {
        // Only volumes have temporary folders.
        if (entry.value(kIsDisk).toBool()) {
            locsArray[i] = entry;
            listTemporaryFolder(ref, currFerrowLabel);
        }
    } else if (folderSearcher_) {
        locsArray[i] = entry;
        folderSearcher_(*this, entry, currFerrowLabel);
    } else {
        QStringList excludedPaths;
        for (const QVariant& v : entry.value(kExcluded).toList())
            excludedPaths << v.toString();
        // The kernel's own file systems are not part of a search of the
        // whole startup volume.
        if (clean == QLatin1String("/")) {
            for (const QString& name : pseudoFileSystems())
                excludedPaths << QLatin1Char('/') + name;
        }
        std::sort(excludedPaths.begin(), excludedPaths.end(), [](const QString& a, const QString& b) {
            return QString::compare(a, b, Qt::CaseInsensitive) < 0;
        });
        std::shared_ptr<ExcludedInfo> excluded = setupExcluded(excludedPaths);
        if (excluded)
            excludedArray.push_back(excluded);
        locsArray[i] = entry;
        searchForRef(ref, excluded, currFerrowLabel);
    }
}

void QBZTSearchController::gatherLastQueuedItems()
{
    // A worker queues what it walked before it marks itself idle: the
    // folder-content phase must not start while some of it waits here.
    auto queued = [this] {
        QMutexLocker lock(&notificationLock);
        return itemInfoCStyle.size();
    };
    for (std::size_t left = queued(); left > 0 && !wasStopped();) {
        secondTestProcessWithArray(itemInfoCStyle);
        const std::size_t now = queued();
        if (now >= left)
            break;   // nothing taken (an item without a name stays at the head)
        left = now;
    }
}

void QBZTSearchController::markFoldersGatheredOnceWalked()
{
    // Once the walk and its workers have ended, the folders are all gathered
    // and the folder-content phase may start.
    const QBZTSearchCriteria* crit = criteria();
    if (crit && crit->isFolderCompareContent() && !foldersAlreadyGathered && !t1IsWorking && !t2IsWorking) {
        gatherLastQueuedItems();
        foldersAlreadyGathered = true;
    }
}

void QBZTSearchController::waitUntilThreadTerminated()
{
    const QBZTSearchCriteria* crit = criteria();
    bool finish = true;
    bool preferencesExamined = false;
    for (;;) {
        // 1. Between two turns the thread sleeps until items are queued or
        // a job ends.
        for (;;) {
            runEventLoopWhenDue();
            markFoldersGatheredOnceWalked();
            secondTestProcess();
            if (!(t1IsWorking || t2IsWorking || queryisWorking || contentImagesIsWorking || foldersContentIsWorking)) {
                // The walk is over: the files of several names it held are
                // taken now, each once.
                if (processLinkedFiles())
                    continue;
                break;
            }
            waitForHandover();
        }

        // 2.
        if (crit && crit->isUnusedPrefsFile() && !wasStopped() && !preferencesExamined) {
            // A worker may have queued its last application after the pass
            // above emptied the queue: collect it before counting them.
            secondTestProcess();
        }
        if (crit && crit->isUnusedPrefsFile() && !wasStopped()) {
            // The second pass may already have noted the end of the
            // collection (walk and workers over); the preferences are still
            // to be examined once.
            collectAppIsTerminated = true;
            if (!preferencesExamined) {
                preferencesExamined = true;
                if (!applsForUnusedPrefs.empty()) {
                    {
                        QMutexLocker lock(&progressLock);
                        itemsToCheck = 0;
                    }
                    searchForUnusedPrefs();
                    continue;
                }
                // No application: nothing can be reported.
                finish = false;
            } else {
                releaseUnusedPrefsMemory();
            }
        } else if (crit && crit->isFolderCompareContent()) {
            // The workers may have ended after the last look above.
            markFoldersGatheredOnceWalked();
            secondTestProcess();
        }
        break;
    }
    releaseUnusedPrefsMemory();

    // 3.
    if (!finish || wasStopped()) {
        QMutexLocker lock(&notificationLock);
        freeUnusedInfoCStyle();
        while (!itemInfoCStyleForImages.empty()) {
            releaseUnusedMemoryItem(itemInfoCStyleForImages.front());
            itemInfoCStyleForImages.pop_front();
        }
    } else {
        secondTestProcess();
    }
    waitForImageContentThread();
    if (!finish) {
        dropComparisonTrees();
        checkTreeForImages.reset();
    }
    setProgressVariables();
    if (!(crit && crit->isFolderCompareContent()))
        freeComparisonTrees();
    freeUnusedTreeNodes(std::move(checkTreeForImages));
    timeAlreadyGot = true;
    freeAppRefsTreeNodes(std::move(appRefsTree));
    freeContaindeFolderMemory();
    freeFolderContentArray();

    // 4. Song durations, computed by a worker. Every duration criterion (a
    // comparison or a value test) set its candidates aside in the first
    // stage, so every one of them needs this stage; a stopped search runs it
    // too, on the songs set aside so far, so that it still posts the groups
    // found before the stop.
    if (crit && crit->isDuration() && finish) {
        bool started = false;
        do {
            runEventLoopOnce();
            if (!started) {
                setMainInfoName(QStringLiteral("gathering_Durations"));
                started = startNewThreadWithFSRef(SearchCatalogEntry(), currFerrowLabel, nullptr);
            }
            if (started)
                secondTestProcess();
        } while (!started || t1IsWorking || t2IsWorking);
        secondTestProcess();
        setProgressVariables();
        freeComparisonTrees();
        freeUnusedTreeNodes(std::move(checkTreeForImages));
    }
}

void QBZTSearchController::orderResultList()
{
    QMutexLocker lock(&progressLock);
    if (!cStyleArray || cStyleArray->size() < 2)
        return;
    ArrayCStyle& list = *cStyleArray;
    // The paths are compared in the refs, without building them, by keys
    // made once; the folders' texts are put in order once.
    static const ItemRef noRef;
    auto refOf = [](const std::unique_ptr<TreeToCheck>& n) -> const ItemRef* { return n ? &n->item.ref : &noRef; };
    using Place = ItemRef::FolderRanks::Place;
    std::vector<ItemRef::PathKey> pathKeys;
    pathKeys.reserve(list.size());
    ItemRef::FolderRanks folders;
    for (const auto& n : list) {
        pathKeys.push_back(refOf(n)->pathKey());
        // (The entries of one folder mostly follow one another.)
        if (pathKeys.size() < 2 || pathKeys.back().folder != pathKeys[pathKeys.size() - 2].folder)
            folders.add(pathKeys.back());
    }
    folders.order();
    std::vector<Place> places;
    places.reserve(list.size());
    for (std::size_t i = 0; i < pathKeys.size(); ++i) {
        places.push_back(i > 0 && pathKeys[i].folder == pathKeys[i - 1].folder ? places.back()
                                                                                 : folders.placeOf(pathKeys[i]));
    }
    auto comparePathsOf = [&](std::size_t a, std::size_t b) {
        return ItemRef::FolderRanks::compare(pathKeys[a], places[a], *refOf(list[a]), pathKeys[b], places[b],
                                             *refOf(list[b]));
    };
    // The first path of every group (the index of its entry), by group number.
    quint32 lastGroup = 0;
    for (const auto& n : list) {
        if (n)
            lastGroup = std::max(lastGroup, n->groupNumber);
    }
    constexpr std::size_t kNone = std::size_t(-1);
    std::vector<std::size_t> firstOfGroup(std::size_t(lastGroup) + 1, kNone);
    for (std::size_t i = 0; i < list.size(); ++i) {
        const auto& n = list[i];
        if (!n || !n->groupNumber)
            continue;
        std::size_t& first = firstOfGroup[n->groupNumber];
        if (first == kNone || comparePathsOf(i, first) < 0)
            first = i;
    }
    // The sort key of every entry: its group's first path, its own path,
    // its label; the entries are then put in the order of their keys. The
    // first paths are ordered once, each group's (and each entry without a
    // group's) becoming a rank, so that entries of two groups are told apart
    // by their ranks alone.
    struct Keyed {
        quint32 index;
        qint16 label;
    };
    struct Head {
        quint32 group;        // 0 for an entry without a group
        quint32 index;        // the entry whose path is the head's
    };
    std::vector<Head> heads;
    heads.reserve(firstOfGroup.size());
    for (std::size_t group = 1; group < firstOfGroup.size(); ++group) {
        if (firstOfGroup[group] != kNone)
            heads.push_back({quint32(group), quint32(firstOfGroup[group])});
    }
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (!list[i] || !list[i]->groupNumber)
            heads.push_back({0, quint32(i)});
    }
    std::sort(heads.begin(), heads.end(),
              [&](const Head& a, const Head& b) { return comparePathsOf(a.index, b.index) < 0; });
    std::vector<quint32> groupRank(firstOfGroup.size(), 0);
    std::vector<quint32> loneRank(list.size(), 0);
    quint32 rank = 0;
    for (std::size_t h = 0; h < heads.size(); ++h) {
        // Equal first paths share a rank: their entries are then ordered by
        // their own paths and labels, as with equal keys.
        if (h > 0 && !refOf(list[heads[h].index])->samePath(*refOf(list[heads[h - 1].index])))
            ++rank;
        if (heads[h].group)
            groupRank[heads[h].group] = rank;
        else
            loneRank[heads[h].index] = rank;
    }
    // By rank first, in the list's order (a count of each rank), then each
    // rank's entries by their paths and labels.
    auto rankOf = [&](std::size_t i) {
        const auto& n = list[i];
        return (n && n->groupNumber) ? groupRank[n->groupNumber] : loneRank[i];
    };
    std::vector<quint32> rankStart(std::size_t(rank) + 2, 0);
    for (std::size_t i = 0; i < list.size(); ++i)
        ++rankStart[rankOf(i) + 1];
    for (std::size_t r = 1; r < rankStart.size(); ++r)
        rankStart[r] += rankStart[r - 1];
    std::vector<Keyed> keys(list.size());
    {
        std::vector<quint32> at(rankStart.begin(), rankStart.end() - 1);
        for (std::size_t i = 0; i < list.size(); ++i)
            keys[at[rankOf(i)]++] = {quint32(i), list[i] ? list[i]->item.ferrowLabel : qint16(0)};
    }
    for (std::size_t r = 0; r + 1 < rankStart.size(); ++r) {
        if (rankStart[r + 1] - rankStart[r] < 2)
            continue;
        std::stable_sort(keys.begin() + rankStart[r], keys.begin() + rankStart[r + 1],
                         [&](const Keyed& a, const Keyed& b) {
                             if (const int o = comparePathsOf(a.index, b.index); o != 0)
                                 return o < 0;
                             return a.label < b.label;
                         });
    }
    ArrayCStyle sorted;
    for (const Keyed& k : keys)
        sorted.push_back(std::move(list[k.index]));
    list.swap(sorted);
    // Group numbers in the new order: 1, 2, 3 ...
    std::vector<quint32> renumber(firstOfGroup.size(), 0);
    quint32 next = 0;
    for (auto& n : list) {
        if (!n || !n->groupNumber)
            continue;
        quint32& to = renumber[n->groupNumber];
        if (!to)
            to = ++next;
        n->groupNumber = to;
    }
}

} // namespace ferrow
