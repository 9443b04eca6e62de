// Columns, sorting, stripes and queries of the found-items controller.
#include "QBZTFoundItemsController.h"

#include "QBZTResultPanel.h"
#include "ResultPreferences.h"

#include "engine/QBZTSongTagController.h"
#include "engine/TagLibGuard.h"
#include "foundation/GlobalState.h"
#include "foundation/QBFerrowAppColumnSessions.h"
#include "foundation/QBFileKinds.h"
#include "platform/NotificationCenter.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QHash>
#include <QSet>
#include <QTimer>

#include <algorithm>
#include <numeric>

namespace ferrow {

namespace {
// Preference key of a dictionary that maps each session name from currentSession() to its list of
// columns.
const QString kListViewSessions = QStringLiteral("List View Sessions");
}

// ---- Columns and baskets ----------------------------------------------------------------

QString QBZTFoundItemsController::currentSession(bool* isUserBasket) const
{
    // The flag is cleared first, so the built-in sessions at the end need not touch it. Callers
    // that want only the name pass null.
    if (isUserBasket)
        *isUserBasket = false;
    if (basketCntrl_) {
        const int sel = basketCntrl_->currSelected();
        // A services basket answers with one fixed name and a user basket with its own title. Both
        // set the flag, which makes currentColumns() ask the basket for its columns instead of the
        // preferences.
        if (basketCntrl_->isServicesAtIndex(sel)) {
            if (isUserBasket)
                *isUserBasket = true;
            return QStringLiteral("Basket_Service");
        }
        if (basketCntrl_->isUserBasketAtIndex(sel)) {
            if (isUserBasket)
                *isUserBasket = true;
            return basketCntrl_->basketTitleAtIndex(sel);
        }
    }
    // With no such basket the search decides. A song search wins over an Exif search, and either
    // replaces the duplicates or unique session chosen here.
    int session = isSameSearch_ ? QBFerrowAppColumnSessions::kDuplicatesSession
                                : QBFerrowAppColumnSessions::kUniqueSession;
    if (isSearchSong_)
        session = QBFerrowAppColumnSessions::kSongSession;
    else if (isSearchExif_)
        session = QBFerrowAppColumnSessions::kExifSession;
    const bool numbered = session == QBFerrowAppColumnSessions::kSongSession
                          || session == QBFerrowAppColumnSessions::kExifSession;
    // Song and Exif searches keep two column sets each: the plain number when isSameSearch_ is
    // set, and the number followed by "no duplicate" when it is not. The duplicates and unique
    // sessions already differ by number and need no suffix.
    return numbered && !isSameSearch_ ? QStringLiteral("%1 no duplicate").arg(session) : QString::number(session);
}

QVariantList QBZTFoundItemsController::currentColumns() const
{
    bool user = false;
    const QString session = currentSession(&user);
    QVariantList columns;
    if (user && basketCntrl_) {
        columns = basketCntrl_->smartBasketColumnsAtIndex(basketCntrl_->currSelected());
    } else {
        QVariantMap sessions = resultprefs::dictionary(kListViewSessions);
        if (!sessions.contains(session)) {
            // Every session returns to its default set, not only the missing one.
            sessions = QBFerrowAppColumnSessions::defaultListViewSessions();
            resultprefs::setObject(sessions, kListViewSessions);
            resultprefs::save();
        }
        const QVariant v = sessions.value(session);
        // A session that is absent even from the defaults, or stored as another type, gives an
        // empty list.
        columns = v.typeId() == QMetaType::QVariantList ? v.toList() : QVariantList();
    }
    // The Priority column is fitted to this local copy after the preferences were saved, so it
    // does not enter the stored sessions from here.
    updateColumsForPrioirty(columns);
    return columns;
}

void QBZTFoundItemsController::updateColumsForPrioirty(QVariantList& columns) const
{
    // Brings the list into line with isPriority_: the column is inserted when it is wanted and
    // absent, removed when it is present and unwanted, and otherwise nothing changes.
    qsizetype at = -1;
    for (qsizetype i = 0; i < columns.size(); ++i)
        if (columns.at(i).toMap().value(QStringLiteral("identifier")).toString() == QLatin1String("Priority")) {
            at = i;
            break;
        }
    // Moves the stored positions from one list index to the end. Each map is a copy taken out of
    // its QVariant, so it has to be written back into the list.
    const auto shift = [&columns](qsizetype from, int by) {
        for (qsizetype i = from; i < columns.size(); ++i) {
            QVariantMap c = columns.at(i).toMap();
            c.insert(QStringLiteral("position"), c.value(QStringLiteral("position")).toInt() + by);
            columns[i] = c;
        }
    };
    if (isPriority_ && at < 0) {
        // The column goes third, or last in a shorter list. It starts with position 1 because the
        // shift begins at its own index and raises it too: positions 0, 1, 2 become 0, 1, 2
        // (Priority), 3.
        const qsizetype index = qMin<qsizetype>(2, columns.size());
        columns.insert(index, QVariantMap{{QStringLiteral("width"), 20.0},
                                          {QStringLiteral("position"), 1},
                                          {QStringLiteral("identifier"), QStringLiteral("Priority")}});
        shift(index, 1);
    } else if (!isPriority_ && at >= 0) {
        columns.removeAt(at);
        // After the removal the columns that followed start at this same index, so the shift
        // closes the gap from there.
        shift(at, -1);
    }
}

void QBZTFoundItemsController::changeSmartBasketColumns(const QVariantList& columns)
{
    if (basketCntrl_)
        basketCntrl_->setSmartBasketColumns(columns, basketCntrl_->currSelected());
}

QBZTSortDescriptors QBZTFoundItemsController::currentSortDescriptors() const
{
    if (basketCntrl_)
        return basketCntrl_->currentSortDescriptorsAtIndex(basketCntrl_->currSelected());
    // Without a basket column the window's one list keeps its own order.
    QMutexLocker lock(&notificationLock_);
    return ownSortDescriptors_;
}

void QBZTFoundItemsController::setCurrentSortDescriptors(const QBZTSortDescriptors& descriptors)
{
    // The choice of owner has to match currentSortDescriptors(), or an order written here would
    // not be the one read back.
    if (basketCntrl_) {
        basketCntrl_->setCurrentSortDescriptors(descriptors, basketCntrl_->currSelected());
        return;
    }
    QMutexLocker lock(&notificationLock_);
    ownSortDescriptors_ = descriptors;
}

QString QBZTFoundItemsController::currBasketTitle() const
{
    return basketCntrl_ ? basketCntrl_->basketTitleAtIndex(basketCntrl_->currSelected()) : QString();
}

bool QBZTFoundItemsController::currentIsRightBasketForDrag() const
{
    // Without a basket column there is nothing to ask, and the answer is true.
    return !basketCntrl_ || basketCntrl_->isRightBasketForDragAtIndex(basketCntrl_->currSelected());
}

void QBZTFoundItemsController::setSearchCriteriaString(const QString& text)
{
    searchCriteriaString_ = text;
    // The text goes to the basket at index 0, whichever basket is selected.
    if (basketCntrl_)
        basketCntrl_->setCriteriaDescription(text, 0);
}

QVariantList QBZTFoundItemsController::searchCriteriaStringInfos() const
{
    return searchCriteriaStringInfos_;
}

void QBZTFoundItemsController::setSearchCriteriaStringInfos(const QVariantList& infos)
{
    searchCriteriaStringInfos_ = infos;
    if (basketCntrl_)
        basketCntrl_->setCriteriaDescriptionInfos(infos);
}

void QBZTFoundItemsController::saveiBrowserInfo(const QVariantMap& info, QObject* basketView)
{
    if (basketCntrl_)
        basketCntrl_->setiBrowserInfo(info, basketView);
}

QVariantMap QBZTFoundItemsController::savediBrowserInfo() const
{
    return basketCntrl_ ? basketCntrl_->savediBrowserInfOfBasketAtIndex(basketCntrl_->currSelected()) : QVariantMap();
}

// ---- Sorting -------------------------------------------------------------------------------

void QBZTFoundItemsController::sortDataUsingDescriptors(const QBZTSortDescriptors& descriptors)
{
    // With no descriptor the list keeps its order and itemsDidChange is not emitted.
    if (descriptors.isEmpty())
        return;
    const QString primary = descriptors.first().key;

    QVariantMap ascending;
    // A key that occurs twice keeps the direction of its last descriptor in this map, while the
    // comparison below uses each descriptor's own.
    for (const QBZTSortDescriptor& d : descriptors)
        ascending.insert(d.key, d.ascending);
    if (!ascending.isEmpty())
        SetAscendingDict(ascending);

    // Only the primary key triggers this preparation. It runs before the sort values are read, so
    // that durations and bit rates from the song headers are already in the items.
    if (primary == QLatin1String("Duration") || primary == QLatin1String("Bit_Rate"))
        songHeadersInfoWithArray();
    // While the label is hidden, sorting by it leaves the rows as they are; the directions above
    // have been passed on by then.
    if (primary == QLatin1String("FerrowLabel") && !resultprefs::boolValue(QStringLiteral("Show Ferrow Label"), true))
        return;
    if (primary == QLatin1String("Kind") && onlyMainThread()) {
        // Raised before the thread starts: if the worker raised it, the wait below could find it
        // still false and return at once.
        gatheringKindIsWorking_ = true;
        // The worker holds its own copy of the list, so its shared pointers keep the items alive
        // even if items_ is replaced meanwhile.
        const FoundItemList shown = items();
        startThread(QStringLiteral("kinds"), [this, shown] { doGatherKindData(shown); });
        waitUntilGatheringKindTerminated();
    }

    sortIsTerminated_ = false;
    // Taken afresh after the steps above, since the event loop that runs during the wait may have
    // let items_ change. The sort works on this copy without holding the lock.
    const FoundItemList shown = items();
    // Each value is read once and prepared as a key, then the rows are
    // ordered; rows equal by every key are ordered by path, then by serial,
    // so no two rows tie.
    const size_t n = shown.size();
    const size_t keys = size_t(descriptors.size());
    // One flat table, row by row: key k of row i is at i * keys + k. With 3 keys, key 1 of row 2
    // is at 7.
    std::vector<PreparedSortKey> values(n * keys);
    for (size_t i = 0; i < n; ++i)
        for (size_t k = 0; k < keys; ++k) {
            const QBZTSortDescriptor& d = descriptors.at(qsizetype(k));
            values[i * keys + k] = PrepareSortKey(shown[i]->sortValueForKey(d.key), d.comparison);
        }
    for (size_t k = 0; k < keys; ++k)
        numberRepeatedTexts(values, k, keys);
    // The main thread (the list's first display) does not order the paths:
    // it compares them where rows tie, unless their places are known.
    const std::vector<quint32> pathPlaces = placesOfPaths(shown, !onlyMainThread());
    std::vector<QString> paths;
    // Filled only when the places are unknown; the comparison below uses the same test to choose
    // between the two. An empty list needs neither.
    if (pathPlaces.empty() && n > 0) {
        paths.resize(n);
        for (size_t i = 0; i < n; ++i)
            paths[i] = shown[i]->storedRef().path;
    }
    std::vector<size_t> order(n);
    std::iota(order.begin(), order.end(), size_t(0));
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        for (size_t k = 0; k < keys; ++k) {
            int c = ComparePreparedKeys(values[a * keys + k], values[b * keys + k]);
            // Only the keys are reversed for a descending order. The path and the serial below
            // break ties in ascending order whatever the direction.
            if (!descriptors.at(qsizetype(k)).ascending)
                c = -c;
            if (c != 0)
                return c < 0;
        }
        if (!pathPlaces.empty()) {
            // Equal places mean equal paths, so such rows fall through to the serial.
            if (pathPlaces[a] != pathPlaces[b])
                return pathPlaces[a] < pathPlaces[b];
        } else if (const int byPath = paths[a].compare(paths[b]); byPath != 0) {
            return byPath < 0;
        }
        return shown[a]->serial() < shown[b]->serial();
    });
    FoundItemList sorted;
    sorted.reserve(shown.size());
    for (size_t i : order)
        sorted.push_back(shown[i]);
    {
        // The lock covers only the exchange. The signal is emitted after it is released, so a slot
        // that calls items() does not meet a lock held here.
        QMutexLocker lock(&notificationLock_);
        items_ = std::move(sorted);
        hasItems_ = true;
    }
    sortIsTerminated_ = true;
    emit itemsDidChange();
}

void QBZTFoundItemsController::numberRepeatedTexts(std::vector<PreparedSortKey>& values, size_t column,
                                                   size_t columns)
{
    // A column of texts that repeat (kinds, extensions, folders) is sorted
    // by the places of its distinct texts: each text is compared a few
    // times instead of at every comparison. Only a column of texts alone
    // changes, so the order stays the same.
    const size_t n = columns ? values.size() / columns : 0;
    // In a short list the few comparisons do not repay the extra passes below.
    if (n < 64)
        return;
    // One value of another type leaves the whole column alone, because numbers that replace texts
    // could not be compared with it in the same way.
    for (size_t i = 0; i < n; ++i)
        if (values[i * columns + column].type != PreparedSortKey::Type::Text)
            return;
    QSet<QString> sample;
    // The first 1000 rows stand for the whole column. If more than half of the sampled texts are
    // distinct, numbering is skipped: of 200 rows, 100 distinct texts go on and 101 stop.
    for (size_t i = 0; i < n && i < 1000; ++i)
        sample.insert(values[i * columns + column].text);
    if (sample.size() * 2 > qsizetype(qMin<size_t>(n, 1000)))
        return;
    QHash<QString, quint32> place;
    // The sample may have missed some texts, so the distinct ones are gathered from every row. The
    // zeros only hold the entries until the places are known.
    for (size_t i = 0; i < n; ++i)
        place.insert(values[i * columns + column].text, 0);
    QStringList distinct = place.keys();
    // From here on this comparison decides the column's order. It has to agree with how
    // ComparePreparedKeys orders two texts, or short and long lists would sort differently.
    std::sort(distinct.begin(), distinct.end(),
              [](const QString& a, const QString& b) { return QString::compare(a, b, Qt::CaseSensitive) < 0; });
    for (qsizetype j = 0; j < distinct.size(); ++j)
        place[distinct.at(j)] = quint32(j);
    for (size_t i = 0; i < n; ++i) {
        PreparedSortKey& key = values[i * columns + column];
        // The texts "b", "a", "b" become 1, 0, 1. The type changes with the value, so the
        // comparison reads the number, and the text is no longer needed.
        key.u = place.value(key.text);
        key.type = PreparedSortKey::Type::Unsigned;
        key.text = QString();
    }
}

std::vector<quint32> QBZTFoundItemsController::placesOfPaths(const FoundItemList& shown, bool mayOrder)
{
    // Each item keeps its place in the last ordering of paths; while every
    // shown item holds a place from one ordering (no path changed since),
    // those places order them as their paths do, and no path is compared.
    const size_t n = shown.size();
    std::vector<quint32> places(n);
    // A rank holds the number of its ordering in the upper 32 bits and the place in the lower 32.
    // An ordering of zero marks an item that has no place yet.
    const quint64 ordering = n > 0 ? shown[0]->pathRank() >> 32 : 0;
    bool known = ordering != 0;
    for (size_t i = 0; i < n && known; ++i) {
        const quint64 rank = shown[i]->pathRank();
        // Places from different orderings cannot be compared, so a single item with another number
        // makes all of them unusable.
        known = (rank >> 32) == ordering;
        places[i] = quint32(rank);
    }
    if (known)
        return places;
    // The empty vector tells the sort to compare the paths themselves.
    if (!mayOrder)
        return {};

    // One counter serves every controller, so two lists never share an ordering by chance. It is
    // atomic because sorts may run on several threads, and zero is skipped when it wraps, since
    // zero means no place.
    static std::atomic<quint32> lastOrdering{0};
    quint32 next = ++lastOrdering;
    if (next == 0)
        next = ++lastOrdering;
    std::vector<QString> paths(n);
    // The paths are copied out once, rather than fetched from the items at each comparison.
    for (size_t i = 0; i < n; ++i)
        paths[i] = shown[i]->storedRef().path;
    std::vector<size_t> byPath(n);
    std::iota(byPath.begin(), byPath.end(), size_t(0));
    std::sort(byPath.begin(), byPath.end(), [&](size_t a, size_t b) { return paths[a].compare(paths[b]) < 0; });
    // Equal paths share a place.
    quint32 place = 0;
    for (size_t j = 0; j < n; ++j) {
        // Sorted paths /a, /a, /b get the places 0, 0, 1.
        if (j > 0 && paths[byPath[j]] != paths[byPath[j - 1]])
            ++place;
        places[byPath[j]] = place;
        // The place stays with the item for later sorts. A list that holds only some of these
        // items can use it too, since gaps between places do not change their order.
        shown[byPath[j]]->setPathRank((quint64(next) << 32) | place);
    }
    return places;
}

void QBZTFoundItemsController::doGatherKindData(const FoundItemList& list)
{
    for (const FoundItemPtr& item : list) {
        if (jobIsAborted_.load())
            break;
        // Called for its effect on the item; the result is not used here.
        item->kind();
    }
    // Reached after an abort as well. Without it waitUntilGatheringKindTerminated() would never
    // return.
    gatheringKindIsWorking_ = false;
}

void QBZTFoundItemsController::waitUntilGatheringKindTerminated()
{
    while (gatheringKindIsWorking_.load()) {
        // A local event loop of about 5 ms per turn keeps the main thread answering events between
        // two looks at the flag. Other handlers can therefore run before this method returns.
        QEventLoop loop;
        QTimer::singleShot(5, &loop, &QEventLoop::quit);
        loop.exec();
    }
}

void QBZTFoundItemsController::songHeadersInfoWithArray()
{
    if (songsTagAleadyTaken_.load())
        return;
    // The whole result is read, not only the shown rows, so the flag set at the end holds for
    // whichever rows are shown later.
    const FoundItemList all = allItems();
    // The tag reader needs a large stack: one such thread reads every file,
    // rather than one thread made for each file.
    const auto onTagStack = [](const std::function<void()>& read) {
        if (!taglibguard::runWithLargeStack(read))
            read();   // each reading makes its own thread, or skips the file
    };
    onTagStack([&all] {
        for (const FoundItemPtr& item : all)
            item->songTag();
    });
    FoundItemList mp3;
    QStringList paths;
    for (const FoundItemPtr& item : all) {
        // Only songs whose duration is still 0 after the tag pass need their headers read.
        if (!item->isSong() || item->durationValue() != 0)
            continue;
        if (QBFileKinds::isMP3File(item->type(), item->extension())) {
            mp3.push_back(item);
            const FileRef r = item->ref();
            // A missing file reference adds an empty path instead of being skipped, because the
            // answers are matched to mp3 by position.
            paths << (r.isNull() ? QString(QLatin1String("")) : r.path);
        } else {
            onMainThread([item] { item->headerSongInfo(); }, true);
        }
    }
    if (!paths.isEmpty()) {
        QVariantList answers;
        onTagStack([&] { answers = QBZTSongTagController::sharedControl().songsTimeWithArray(paths); });
        // Stops at the shorter of the two lists, so songs without an answer keep their values. A
        // key missing from an answer gives 0.
        for (size_t i = 0; i < mp3.size() && qsizetype(i) < answers.size(); ++i) {
            const QVariantMap d = answers.at(qsizetype(i)).toMap();
            mp3[i]->setDuration(d.value(QStringLiteral("duration")).toInt());
            mp3[i]->setBitRate(d.value(QStringLiteral("bitRate")).toInt());
        }
    }
    // Set even if some songs got no duration. While it stays set, sorting by duration or bit rate
    // does not read the files again.
    songsTagAleadyTaken_ = true;
}

// ---- Stripes ----------------------------------------------------------------------------------

QVariantList QBZTFoundItemsController::updateGroupInfoArrayWithObject(const QString& object)
{
    const FoundItemList shown = items();
    QVariantList stripes;
    stripes.reserve(qsizetype(shown.size()));
    // Starting at 2 with a previous group of 0 gives the first numbered group stripe 1: groups 5,
    // 5, 7, 9 become 1, 1, 2, 1. Rows of group 0 at the top get stripe 2.
    short stripe = 2;
    qint32 previous = 0;
    for (const FoundItemPtr& item : shown) {
        const qint32 group = item->groupCount();
        // Each row is compared only with the one above, so a group split up by the sort changes
        // stripe at every break.
        if (group != previous) {
            stripe = stripe == 2 ? 1 : 2;
            previous = group;
        }
        stripes << QVariant::fromValue<short>(stripe);
    }
    NotificationCenter::local().post(QStringLiteral("updateGroupInfoArray"), object,
                                     {{QStringLiteral("groupInfoArray"), stripes}});
    return stripes;
}

// ---- Displayed list and queries ------------------------------------------------------------------

FoundItemPtr QBZTFoundItemsController::childAtIndex(qsizetype index) const
{
    {
        QMutexLocker lock(&notificationLock_);
        if (hasItems_ && index >= 0 && index < qsizetype(items_.size()))
            return items_[size_t(index)];
    }
    // An index out of range, or a list not yet set, gives a new empty item, so callers get no null
    // pointer.
    return std::make_shared<QBZTFoundItem>();
}

qsizetype QBZTFoundItemsController::indexWithItem(const FoundItemPtr& item) const
{
    QMutexLocker lock(&notificationLock_);
    // Compares the pointers, not the contents: an equal item that is another object is not found.
    // The answer for "not found" is 0x7FFFFFFF, not -1.
    const auto it = std::find(items_.begin(), items_.end(), item);
    return it == items_.end() ? 0x7FFFFFFF : qsizetype(it - items_.begin());
}

qsizetype QBZTFoundItemsController::numberOfItems() const
{
    QMutexLocker lock(&notificationLock_);
    return hasItems_ ? qsizetype(items_.size()) : 0;
}

FoundItemList QBZTFoundItemsController::allItems() const
{
    // The copy is made under the lock, so callers can go through it without holding the lock, and
    // the shared pointers keep its items alive.
    QMutexLocker lock(&notificationLock_);
    return allItems_;
}

FoundItemList QBZTFoundItemsController::items() const
{
    QMutexLocker lock(&notificationLock_);
    return items_;
}

int QBZTFoundItemsController::foldersCount() const
{
    int count = 0;
    // Counts over the whole result, including folders that are not in the shown list.
    for (const FoundItemPtr& item : allItems())
        if (item->isPlainFolder())
            ++count;
    return count;
}

FoundItemPtr QBZTFoundItemsController::firstChildWithGroupID(qint32 group, qsizetype start) const
{
    // A group number above the highest one cannot be in the list, so the search is spared. A
    // negative start counts as 0, and a failed search gives an empty item.
    if (group <= qint32(groupCount_)) {
        QMutexLocker lock(&notificationLock_);
        for (qsizetype i = qMax<qsizetype>(0, start); i < qsizetype(items_.size()); ++i)
            if (items_[size_t(i)]->groupCount() == group)
                return items_[size_t(i)];
    }
    return std::make_shared<QBZTFoundItem>();
}

FoundItemPtr QBZTFoundItemsController::itemWithSerial(quint32 serial) const
{
    // Looks in the whole result, so items outside the shown list are found as well. An unknown
    // serial gives null.
    QMutexLocker lock(&notificationLock_);
    for (const FoundItemPtr& item : allItems_)
        if (item->serial() == serial)
            return item;
    return nullptr;
}

namespace {

// Full case folding, as the user's language compares letters: the upper
// case applies the special casings that turn one letter into several (ß to
// SS, the ligatures), the folding does the rest, and the capital sharp s,
// which has no such upper case, folds to "ss" as well.
QString fullyFolded(const QString& s)
{
    // "Straße" becomes "STRASSE" and then "strasse". Composing first makes a letter with a
    // separate accent equal to its single-character form, and composing again covers sequences
    // that the case changes produced.
    return s.normalized(QString::NormalizationForm_C)
        .toUpper()
        .toCaseFolded()
        .replace(QChar(0x00DF), QLatin1String("ss"))
        .normalized(QString::NormalizationForm_C);
}

} // namespace

qsizetype QBZTFoundItemsController::searchItemFromSearchFieldWithString(const QVariantMap& dict)
{
    const QVariantMap option = resultprefs::dictionary(QStringLiteral("Search Found Items Option"));
    const bool createBasket = option.value(QStringLiteral("Create Search Basket")).toBool();
    bool ok = false;
    int choice = option.value(QStringLiteral("Search Found Items Choice")).toInt(&ok);
    // A missing or unreadable choice means 1, a search anywhere in the name.
    if (!ok)
        choice = 1;
    // The text and the names are compared in one normalization form, with
    // their cases fully folded ("Straße" holds "STRASSE").
    const QString text = fullyFolded(dict.value(QStringLiteral("string")).toString());

    const auto matches = [&](const QString& rawName) {
        const QString name = fullyFolded(rawName);
        switch (choice) {
        case 4:
            return name == text;
        case 2:
            return name.startsWith(text);
        case 1:
            return name.contains(text);
        // An unknown choice matches nothing, so the search ends with the beep below.
        default:
            return false;
        }
    };

    FoundItemList found;
    qsizetype first = -1;
    {
        const FoundItemList shown = items();
        for (size_t i = 0; i < shown.size(); ++i) {
            if (!matches(shown[i]->name()))
                continue;
            // Without the basket option the first match is enough and its row is the answer; with
            // it every match is collected.
            if (!createBasket) {
                first = qsizetype(i);
                break;
            }
            found.push_back(shown[i]);
        }
    }
    if (first >= 0)
        return first;
    if (createBasket && !found.empty()) {
        if (basketCntrl_)
            basketCntrl_->newSearchBasketWithDict(
                {{QStringLiteral("name"), dict.value(QStringLiteral("baskteTitle")).toString()},
                 {QStringLiteral("items"), QVariant::fromValue(found)}});
        // A new basket also answers -1, because there is no row to select in the current list.
        return -1;
    }
    // Reached only when no name matched, with or without the basket option.
    if (QBZTResultPanel* panel = resultPanel()) {
        panel->beep();
        panel->installInfoTimer(QStringLiteral("noItemsFound"));
    }
    return -1;
}

// ---- Closing ---------------------------------------------------------------------------------------

void QBZTFoundItemsController::windowWillClose()
{
    // Raised first, so that a running doGatherKindData() stops at its next item.
    jobIsAborted_ = true;
    // Holds whether the whole application is ending, not merely whether this window closes.
    windowWillClose_ = ApplicationTerminatedNow();
    if (oneShotTimer_)
        oneShotTimer_->stop();
    if (repeatingTimer_)
        repeatingTimer_->stop();
    // When the application ends, the items are not told of their removal; this happens only when
    // the window closes by itself.
    if (windowWillClose_.load())
        return;
    for (const FoundItemPtr& item : allItems())
        item->itemWillRemoveWithFlag();
}

} // namespace ferrow
