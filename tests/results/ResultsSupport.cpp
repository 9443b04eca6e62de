/*
 * Supplies the fakes and the file tree the result-window tests run on. Constructing a search run
 * carries a search through and keeps its result for a controller to build its list from, while the
 * column stands in for the window's baskets. Calls into the column change or read one vector of
 * baskets, and many also leave a text in a call log that tests query afterwards. Both are guarded
 * by one mutex, which is released before another locking method is called.
 */
#include "ResultsSupport.h"

#include "engine/LocationEntry.h"
#include "engine/SearchKeys.h"
#include "foundation/GlobalState.h"
#include "platform/NotificationCenter.h"
#include "platform/ObjectRegistry.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace ferrow::test::results {

using namespace searchkeys;

RecordingPresenter::RecordingPresenter()
{
    QBZTErrorDelegate::sharedControl().setPresenter(this);
}

RecordingPresenter::~RecordingPresenter()
{
    // The shared control is given null, not whatever presenter was set before this one, so it
    // keeps no pointer to a destroyed object.
    QBZTErrorDelegate::sharedControl().setPresenter(nullptr);
}

int RecordingPresenter::present(const QBAlertRequest& request, QBZTErrorDelegate&)
{
    requests.append(request);
    return answer;
}

SearchRun::SearchRun(const QStringList& folders, const QVariantMap& criteria)
{
    engine_ = QBZTSearchController::initWithObject(this, this);
    engine_->setFolderSearcher({});
    result_ = searchToTheEnd(*engine_, this, folders, criteria);
}

SearchRun::~SearchRun()
{
    // Observers are removed while this object is still whole, so later notifications do not reach
    // it during teardown; the result is then dropped before the engine that produced it.
    NotificationCenter::distributed().removeObservers(this);
    result_.clear();
    engine_.reset();
}

// Contents, not names, make the groups: "report copy.txt" holds the same bytes as the two
// "report.txt" files. "alone.txt" is 21 bytes long, exactly like the reports, so comparing sizes
// alone would wrongly put it with them.
QString makeDuplicatesTree(TempTree& tree)
{
    tree.file("loc/a/report.txt", "the quarterly report\n");
    tree.file("loc/b/report copy.txt", "the quarterly report\n");
    tree.file("loc/c/report.txt", "the quarterly report\n");
    tree.file("loc/a/notes.md", "notes, notes, notes\n");
    tree.file("loc/c/notes.md", "notes, notes, notes\n");
    tree.file("loc/a/photo.raw", QByteArray(3000, 'p'));
    tree.file("loc/b/photo copy.raw", QByteArray(3000, 'p'));
    tree.file("loc/b/alone.txt", "nobody else has this\n");
    tree.file("loc/c/single.bin", QByteArray(512, 's'));
    return tree.at("loc");
}

// ---- Recording basket column --------------------------------------------------------------

RecordingBasketColumn::RecordingBasketColumn(bool withAllItemsBasket)
{
    if (withAllItemsBasket)
        baskets_.push_back(Basket{});
}

// Flags arrive as 0 or 1, so setIsMail(true) is logged as "setIsMail:1". The mutex is not
// recursive: calling this with it held would deadlock.
void RecordingBasketColumn::record(const char* name, qint64 value)
{
    QMutexLocker lock(&mutex_);
    calls_ << QStringLiteral("%1:%2").arg(QLatin1String(name)).arg(value);
}

QStringList RecordingBasketColumn::calls() const
{
    QMutexLocker lock(&mutex_);
    return calls_;
}

// Matches by prefix, so "redraw" also counts "redrawMain:0"; pass "redraw:" to count only the
// single-basket redraws.
int RecordingBasketColumn::countOf(const QString& prefix) const
{
    QMutexLocker lock(&mutex_);
    return int(std::count_if(calls_.begin(), calls_.end(), [&](const QString& c) { return c.startsWith(prefix); }));
}

void RecordingBasketColumn::addBasket(const Basket& b)
{
    QMutexLocker lock(&mutex_);
    baskets_.push_back(b);
}

// Returns a copy, so the caller can use it without the lock. An index out of range gives a default
// basket: kind AllItems, label -1, no items.
RecordingBasketColumn::Basket RecordingBasketColumn::basket(int index) const
{
    QMutexLocker lock(&mutex_);
    return index >= 0 && index < int(baskets_.size()) ? baskets_[size_t(index)] : Basket{};
}

RecordingBasketColumn::Basket::Kind RecordingBasketColumn::kindAt(int index) const
{
    return basket(index).kind;
}

int RecordingBasketColumn::basketsCount() const
{
    QMutexLocker lock(&mutex_);
    return int(baskets_.size());
}

QString RecordingBasketColumn::basketTitleAtIndex(int index) const
{
    return basket(index).title;
}

// Adds one basket per location, labelled from 0: three locations give "label 0" to "label 2". The
// notification goes out last and without the lock, so an observer finds the baskets in place and
// can call back into the column.
void RecordingBasketColumn::doAddLabelBaskets(const QVariantMap& info)
{
    const int n = int(info.value(QStringLiteral("locations")).toList().size());
    for (int i = 0; i < n; ++i) {
        Basket b;
        b.kind = Basket::Label;
        b.label = i;
        b.title = QStringLiteral("label %1").arg(i);
        addBasket(b);
    }
    record("doAddLabelBaskets", n);
    NotificationCenter::local().post(QStringLiteral("loadingLabelBasketsDidEnd"), ObjectRegistry::idString(this),
                                     {{QStringLiteral("addedCount"), n}});
}

int RecordingBasketColumn::addSavedSmartBasket(const QVariantMap& record, bool)
{
    Basket b;
    b.kind = Basket::Smart;
    // A record without the "isDefaultBasket" key reads as false and so counts as a user basket.
    b.user = !record.value(QStringLiteral("isDefaultBasket")).toBool();
    b.title = record.value(QStringLiteral("Criteria")).toMap().value(QStringLiteral("basketName")).toString();
    b.columns = record.value(QStringLiteral("Columns")).toList();
    addBasket(b);
    const int index = basketsCount() - 1;
    // The parameter named record hides the method, hence the explicit this.
    this->record("addSavedSmartBasket", index);
    return index;
}

void RecordingBasketColumn::createStrategyBasket(const QVariantMap&)
{
    Basket b;
    b.kind = Basket::Smart;
    b.title = QStringLiteral("strategy");
    addBasket(b);
    record("createStrategyBasket", basketsCount() - 1);
}

QVariantList RecordingBasketColumn::sortedByIdBasketsDictionary(const QVariantMap& baskets) const
{
    QVariantList out;
    for (const QVariant& v : baskets)
        if (v.typeId() == QMetaType::QVariantMap)
            out << v;
    // Ids compare as numbers, so 9 comes before 10. A missing id reads as 0, and equal ids keep
    // the key order of the map.
    std::stable_sort(out.begin(), out.end(), [](const QVariant& a, const QVariant& b) {
        return a.toMap().value(QStringLiteral("Basket id")).toLongLong()
               < b.toMap().value(QStringLiteral("Basket id")).toLongLong();
    });
    return out;
}

void RecordingBasketColumn::newSearchBasketWithDict(const QVariantMap& dict)
{
    {
        QMutexLocker lock(&mutex_);
        searchBaskets_ << dict;
    }
    record("newSearchBasketWithDict", dict.value(QStringLiteral("items")).value<FoundItemList>().size());
}

QVariantList RecordingBasketColumn::searchBaskets() const
{
    QMutexLocker lock(&mutex_);
    return searchBaskets_;
}

bool RecordingBasketColumn::isUserBasketAtIndex(int i) const
{
    const Basket b = basket(i);
    return b.kind == Basket::Smart && b.user;
}

bool RecordingBasketColumn::isServicesAtIndex(int i) const
{
    return basket(i).service;
}

bool RecordingBasketColumn::isRightBasketForDragAtIndex(int i) const
{
    const Basket::Kind k = kindAt(i);
    return k == Basket::AllItems || k == Basket::Label;
}

int RecordingBasketColumn::labelIDAtIndex(int i) const
{
    return basket(i).label;
}

// The call is logged even when the index is out of range and no basket changes.
void RecordingBasketColumn::setItemsCountForBasketAtIndex(int index, qint32 count)
{
    {
        QMutexLocker lock(&mutex_);
        if (index >= 0 && index < int(baskets_.size()))
            baskets_[size_t(index)].count = count;
    }
    record("setItemsCount", index);
}

void RecordingBasketColumn::setItemsSizeForBasketAtIndex(int index, quint64 size)
{
    {
        QMutexLocker lock(&mutex_);
        if (index >= 0 && index < int(baskets_.size()))
            baskets_[size_t(index)].size = size;
    }
    record("setItemsSize", index);
}

// Smart and manual items share one field and the kind is not checked. No value means no list was
// ever set, which differs from an empty list.
std::optional<FoundItemList> RecordingBasketColumn::smartItemsAtIndex(int index) const
{
    return basket(index).items;
}

std::optional<FoundItemList> RecordingBasketColumn::manualItemsAtIndex(int index) const
{
    return basket(index).items;
}

// Updates the count along with the items but leaves the basket's size as it was.
void RecordingBasketColumn::setSmartBasketItems(const FoundItemList& items, int index)
{
    {
        QMutexLocker lock(&mutex_);
        if (index >= 0 && index < int(baskets_.size())) {
            baskets_[size_t(index)].items = items;
            baskets_[size_t(index)].count = qint32(items.size());
        }
    }
    record("setSmartBasketItems", index);
}

QVariantList RecordingBasketColumn::smartBasketColumnsAtIndex(int index) const
{
    return basket(index).columns;
}

// Unlike the other basket setters here, this one leaves nothing in the call log.
void RecordingBasketColumn::setSmartBasketColumns(const QVariantList& columns, int index)
{
    QMutexLocker lock(&mutex_);
    if (index >= 0 && index < int(baskets_.size()))
        baskets_[size_t(index)].columns = columns;
}

} // namespace ferrow::test::results
