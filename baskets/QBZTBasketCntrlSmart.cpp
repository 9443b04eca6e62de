// The basket column: saved records, smart baskets, menus and deletion.
#include "QBZTBasketCntrl.h"

#include "foundation/DescriptionData.h"
#include "foundation/FinderLabels.h"
#include "foundation/GlobalState.h"
#include "foundation/QBZTErrorDelegate.h"
#include "platform/NotificationCenter.h"
#include "platform/StringTable.h"
#include "results/QBZTFoundItemsController.h"
#include "results/ResultPreferences.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImage>
#include <QMutex>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QThread>

#include <algorithm>
#include <map>

namespace ferrow {

namespace {

// The preference "Baskets" is one dictionary that mixes two kinds of value: basket records, stored
// under their names, and the plain number "Last Basket id". Code that walks it must therefore
// check that a value is a map before reading it as a record.
const QString kBaskets = QStringLiteral("Baskets");
const QString kLastBasketId = QStringLiteral("Last Basket id");
const QString kBasketId = QStringLiteral("Basket id");
const QString kCriteria = QStringLiteral("Criteria");
const QString kColumns = QStringLiteral("Columns");
const QString kDescriptionData = QStringLiteral("Description Data");
const QString kBasketName = QStringLiteral("basketName");

// Guards the two callables below. The setters and getters move or copy them under the lock, so a
// caller runs its own copy with the lock released, and replacing the registered one meanwhile does
// not disturb it.
QMutex gFactoryMutex;
SmartBasketPanelFactory gPanelFactory;
SmartBasketSelection gSelection;

// A basket id read from a record: an integer number only (text is no id).
std::optional<qint64> recordId(const QVariantMap& record)
{
    const QVariant v = record.value(kBasketId);
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return v.toLongLong();
    // A whole number stored as a double still counts: 3.0 gives 3, while 3.5 gives no id rather
    // than a rounded one that could match another basket.
    case QMetaType::Double: {
        const double d = v.toDouble();
        if (d == double(qint64(d)))
            return qint64(d);
        return std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

// A missing key or a value of another type gives an empty map, so lookups can be chained, as in
// mapOf(record, kCriteria).value(kBasketName), without a test at every step.
QVariantMap mapOf(const QVariantMap& m, const QString& key)
{
    const QVariant v = m.value(key);
    return v.typeId() == QMetaType::QVariantMap ? v.toMap() : QVariantMap();
}

bool boolOf(const QVariantMap& m, const QString& key)
{
    const QVariant v = m.value(key);
    // Only real booleans and these number types can switch a flag on. A missing key or text, even
    // "true", reads as false.
    switch (v.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Double:
        return v.toBool();
    default:
        return false;
    }
}

void runOnMain(const std::function<void()>& fn)
{
    // Callers pass lambdas that write to their locals by reference and read the result on the next
    // line, so this must not return before fn has run.
    QBZTFoundItemsController::onMainThread(fn, true);
}

} // namespace

// ---- Registration --------------------------------------------------------------------------------------

bool QBZTSmartBasketPanel::criteriaIsValid(const QVariantMap& criteria) const
{
    // The criteria are valid as soon as one flag is on: a key that begins with "is", holding a
    // true boolean. "isPriorityGroup" alone is not enough, and a number such as 1 does not count
    // here, unlike in boolOf().
    for (auto it = criteria.begin(); it != criteria.end(); ++it)
        if (it.key().startsWith(QLatin1String("is")) && it.key() != QLatin1String("isPriorityGroup")
            && it.value().typeId() == QMetaType::Bool && it.value().toBool())
            return true;
    return false;
}

void SetSmartBasketPanelFactory(SmartBasketPanelFactory factory)
{
    QMutexLocker lock(&gFactoryMutex);
    gPanelFactory = std::move(factory);
}

SmartBasketPanelFactory GetSmartBasketPanelFactory()
{
    QMutexLocker lock(&gFactoryMutex);
    return gPanelFactory;
}

void SetSmartBasketSelection(SmartBasketSelection selection)
{
    QMutexLocker lock(&gFactoryMutex);
    gSelection = std::move(selection);
}

SmartBasketSelection GetSmartBasketSelection()
{
    QMutexLocker lock(&gFactoryMutex);
    return gSelection;
}

std::optional<FoundItemList> ReportGroupSelection(const QVariantMap& criteria, const FoundItemList& allItems)
{
    // The two kinds of empty answer differ: nullopt means these criteria are not a plain group
    // report and the items must be chosen some other way, while an empty list is a finished answer
    // with no items.
    if (!boolOf(criteria, QStringLiteral("isReportGroup")))
        return std::nullopt;
    // Only the group report may be on.
    for (auto it = criteria.begin(); it != criteria.end(); ++it)
        if (it.key() != QLatin1String("isReportGroup") && it.key().startsWith(QLatin1String("is"))
            && boolOf(criteria, it.key()))
            return std::nullopt;
    const QVariant code = mapOf(criteria, QStringLiteral("reportGroupStruct")).value(QStringLiteral("whichItem"));
    bool ok = false;
    // The conversion result is checked because a missing "whichItem" would otherwise read as 0 and
    // pass for a request for the first item of each group.
    const int which = code.toInt(&ok);
    if (!ok || (which != 0 && which != 1))
        return std::nullopt;
    // A group the window lists one member of is no group.
    std::map<qint32, int> members;
    // Counting needs a pass of its own. When the first member of a group is met, it is not yet
    // known whether a second follows, and a group with a single listed member must give nothing.
    // Items with a negative group number belong to no group.
    for (const FoundItemPtr& item : allItems)
        if (item && item->groupCount() >= 0)
            ++members[item->groupCount()];
    std::map<qint32, int> seen;
    FoundItemList out;
    for (const FoundItemPtr& item : allItems) {
        if (!item || item->groupCount() < 0 || members[item->groupCount()] < 2)
            continue;
        // "First" means first in the order of allItems. With items of groups 5, 5, 7, 5, whichItem
        // 0 gives the first item, whichItem 1 gives the second and the fourth, and the lone 7 is
        // in neither list. The two answers never share an item.
        const bool first = seen[item->groupCount()]++ == 0;
        if (first == (which == 0))
            out.push_back(item);
    }
    return out;
}

// ---- "Baskets" records -------------------------------------------------------------------------------

QByteArray QBZTBasketCntrl::descriptionDataWithText(const QString& text)
{
    return descriptiondata::fromText(text);
}

QString QBZTBasketCntrl::descriptionFromData(const QVariant& data)
{
    // Rich text of ours is HTML in UTF-8; anything else gives no description.
    return descriptiondata::htmlFromData(data);
}

QVariantMap QBZTBasketCntrl::builtInRecord(bool allButOne)
{
    const QString name = allButOne ? QStringLiteral("All but one item of each duplicate group")
                                   : QStringLiteral("An item of each duplicate group");
    QVariantMap criteria;
    // The panel's empty criteria, when a panel is registered, else the flags
    // this record needs.
    criteria.insert(QStringLiteral("loadAlways"), false);
    // The name goes in untranslated, because ensureBuiltInBaskets() uses it as the key of the
    // record and the key must not change with the user's language. Only the description below is
    // translated.
    criteria.insert(kBasketName, name);
    criteria.insert(QStringLiteral("isReportGroup"), true);
    criteria.insert(QStringLiteral("reportGroupStruct"), QVariantMap{{QStringLiteral("whichItem"), allButOne ? 1 : 0}});
    QVariantMap record;
    record.insert(kBasketId, allButOne ? basketid::kBuiltInAllButOne : basketid::kBuiltInOne);
    record.insert(kCriteria, criteria);
    record.insert(kColumns, QVariantList());
    record.insert(kDescriptionData, descriptionDataWithText(tr_(name)));
    return record;
}

bool QBZTBasketCntrl::ensureBuiltInBaskets()
{
    QVariantMap baskets = resultprefs::dictionary(kBaskets);
    bool changed = false;
    for (bool allButOne : {false, true}) {
        const int id = allButOne ? basketid::kBuiltInAllButOne : basketid::kBuiltInOne;
        bool present = false;
        // Presence is decided by id, not by name, so a built-in record stored under another name
        // is not added a second time. A record without a usable id compares unequal to any id and
        // is passed over.
        for (auto it = baskets.begin(); it != baskets.end(); ++it)
            if (it.value().typeId() == QMetaType::QVariantMap && recordId(it.value().toMap()) == id)
                present = true;
        if (present)
            continue;
        const QVariantMap record = builtInRecord(allButOne);
        const QString name = mapOf(record, kCriteria).value(kBasketName).toString();
        if (baskets.contains(name))
            continue;   // a record of another id holds the name: leave it
        baskets.insert(name, record);
        changed = true;
    }
    bool ok = false;
    // The counter is set to 2 when it is missing, is text or is too small, so that it covers the
    // ids of the two built-in records. A stored 1 or the text "7" becomes 2; the number 9 stays.
    const qint64 last = baskets.value(kLastBasketId).toLongLong(&ok);
    if (!ok || baskets.value(kLastBasketId).typeId() == QMetaType::QString || last < 2) {
        baskets.insert(kLastBasketId, 2);
        changed = true;
    }
    // Without a preferences object nothing is written, and the answer still says whether the
    // dictionary had to change.
    if (changed && GetGlobalPrefs()) {
        resultprefs::setObject(baskets, kBaskets);
        resultprefs::save();
    }
    return changed;
}

QVariantMap QBZTBasketCntrl::savedBaskets()
{
    return resultprefs::dictionary(kBaskets);
}

QVariantList QBZTBasketCntrl::sortedByIdBasketsDictionary(const QVariantMap& baskets) const
{
    // The ids are read once and kept beside the records for the sort. Values that are not maps,
    // such as "Last Basket id", and records without a numeric id drop out here, so callers can
    // rely on every returned record having an id.
    QList<QPair<qint64, QVariantMap>> records;
    for (auto it = baskets.begin(); it != baskets.end(); ++it) {
        if (it.value().typeId() != QMetaType::QVariantMap)
            continue;
        const QVariantMap record = it.value().toMap();
        const std::optional<qint64> id = recordId(record);
        if (!id)
            continue;
        records.append({*id, record});
    }
    // The map is walked in key order and the sort is stable, so records that share an id stay in
    // the order of their names.
    std::stable_sort(records.begin(), records.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    QVariantList out;
    for (const auto& r : records)
        out.append(r.second);
    return out;
}

// ---- Panel -------------------------------------------------------------------------------------------------

QVariantMap QBZTBasketCntrl::smartPanelSettings() const
{
    // The label baskets and both controllers go into the settings as bare object pointers. The map
    // does not own them and does not keep them alive.
    QVariantList labels;
    for (QBZTLabelBasketController* l : allBasketsLabel())
        labels.append(QVariant::fromValue<QObject*>(l));
    QVariantMap s{{QStringLiteral("panel"), windowId_},
                  {QStringLiteral("foundItemsCntrl"), QVariant::fromValue<QObject*>(foundItems_.data())},
                  {QStringLiteral("resultPanelCntrl"), QVariant::fromValue<QObject*>(resultPanel_.data())},
                  {QStringLiteral("isSameSearch"), isSameSearch_.load()},
                  {QStringLiteral("isSearchSong"), isSearchSong_.load()},
                  {QStringLiteral("isSearchExif"), isSearchExif_.load()},
                  {QStringLiteral("isiTunes"), isiTunes_.load()},
                  {QStringLiteral("isiPod"), isiPod_.load()},
                  {QStringLiteral("isiPhoto"), isiPhoto_.load()},
                  {QStringLiteral("isMail"), isMail_.load()},
                  {QStringLiteral("isAperture"), isAperture_.load()},
                  {QStringLiteral("isMulipleLocations"), isMulipleLocations_.load()},
                  {QStringLiteral("allBasketsLabel"), labels},
                  {QStringLiteral("isPriority"), isPriority_.load()}};
    if (isPriority_.load()) {
        // The flags are atomic and can be read freely, but this list is not, so it is copied under
        // the lock. The key is present only while priorities are on.
        QMutexLocker lock(&notificationLock_);
        s.insert(QStringLiteral("priorityLocationsInfo"), priorityLocationsInfo_);
    }
    return s;
}

QBZTSmartBasketPanel* QBZTBasketCntrl::smartWindowCntrl()
{
    // A failed try is not remembered: panelTried_ turns true only once a panel exists, so a
    // factory registered later is still picked up by the next call. The settings are read at the
    // moment of creation; window flags set afterwards are not in the map the factory was given.
    if (!smartWindowCntrl_ && !panelTried_) {
        if (SmartBasketPanelFactory factory = GetSmartBasketPanelFactory())
            smartWindowCntrl_ = factory(*this, smartPanelSettings());
        panelTried_ = smartWindowCntrl_ != nullptr;
    }
    return smartWindowCntrl_.get();
}

void QBZTBasketCntrl::initializeSmartBasket(const QVariantMap& record)
{
    // Both a missing panel and a panel that declines to show the record end in a log line only;
    // the caller is not told.
    QBZTSmartBasketPanel* panel = smartWindowCntrl();
    if (!panel || !panel->showPanel(record))
        qInfo("the smart-basket panel is not available");
}

bool QBZTBasketCntrl::criteriaIsValid(const QVariantMap& criteria)
{
    QBZTSmartBasketPanel* panel = smartWindowCntrl();
    return panel ? panel->criteriaIsValid(criteria) : false;
}

bool QBZTBasketCntrl::criteriaAppSuppIsIn(const QVariantMap& criteria, QBZTFoundItemsController* sender)
{
    QBZTSmartBasketPanel* panel = smartWindowCntrl();
    if (!panel)
        return false;
    // Whatever the panel may answer is not read here. The result of this method says only whether
    // there was a panel to ask.
    panel->criteriaAppSuppIsIn(criteria, sender);
    return true;
}

// ---- 1. The default pair --------------------------------------------------------------------------------------

QVariantMap QBZTBasketCntrl::defaultBaskets()
{
    const QVariantMap options{{QStringLiteral("isSearchSong"), isSearchSong_.load()},
                              {QStringLiteral("isSearchExif"), isSearchExif_.load()}};
    QList<QVariantMap> pair;
    if (isPriority_.load()) {
        QVariantList info;
        {
            // The copy sits in its own block so that the lock is released before the records are
            // built. Building them waits for the main thread, and if that thread wanted this lock
            // at the time, both would wait forever.
            QMutexLocker lock(&notificationLock_);
            info = priorityLocationsInfo_;
        }
        pair = {priorityBasketWitArray(info, 1, options), priorityBasketWitArray(info, 0, options)};
    } else {
        pair = {defaultBasketForAllButOne(false, options), defaultBasketForAllButOne(true, options)};
    }
    QVariantMap out;
    for (const QVariantMap& record : pair) {
        // A record without a name is left out. This is how the empty record that
        // defaultBasketForAllButOne() gives while the application is terminating disappears from
        // the result. The result is ordered by name, so the pair is told apart by id, not by
        // position.
        const QString name = mapOf(record, kCriteria).value(kBasketName).toString();
        if (!name.isEmpty())
            out.insert(name, record);
    }
    return out;
}

namespace {

QVariantMap defaultRecord(QBZTSmartBasketPanel* panel, const QString& nameKey, const QString& tipKey,
                          QVariantMap added, int id, const QVariantMap& options)
{
    // The criteria start from the panel's empty set, and the added entries replace those with the
    // same key. Without a panel they hold just the added entries and the name, and the columns are
    // an empty list.
    QVariantMap criteria = panel ? panel->emptyMutableCriteria() : QVariantMap();
    for (auto it = added.begin(); it != added.end(); ++it)
        criteria.insert(it.key(), it.value());
    // Unlike in builtInRecord(), the translated name is used throughout, in the criteria and in
    // the description, and defaultBaskets() uses it as the key of the record.
    const QString name = tr_(nameKey);
    criteria.insert(kBasketName, name);
    QVariantMap record;
    record.insert(QStringLiteral("isDefaultBasket"), true);
    record.insert(kCriteria, criteria);
    record.insert(QStringLiteral("ToolTip"), tr_(tipKey));
    record.insert(kBasketId, id);
    record.insert(kColumns, panel ? panel->columnsForSmartBasket(options.value(QStringLiteral("isSearchSong")).toBool(),
                                                                  options.value(QStringLiteral("isSearchExif")).toBool())
                                  : QVariantList());
    record.insert(kDescriptionData, QBZTBasketCntrl::descriptionDataWithText(name));
    return record;
}

} // namespace

QVariantMap QBZTBasketCntrl::defaultBasketForAllButOne(bool allButOne, const QVariantMap& options)
{
    // Checked before the wait on the main thread below. The caller gets an empty record and must
    // be ready for it.
    if (AppWillTerminate())
        return {};
    QBZTSmartBasketPanel* panel = nullptr;
    // The panel is looked up, and on first use made, on the main thread, since this method may be
    // called from another one. The pointer is set before the call returns.
    runOnMain([this, &panel] { panel = smartWindowCntrl(); });
    return defaultRecord(panel,
                         allButOne ? QStringLiteral("All but one item of each duplicate group")
                                   : QStringLiteral("An item of each duplicate group"),
                         allButOne ? QStringLiteral("AllButOneBasketToolTip") : QStringLiteral("OneItemBasketToolTip"),
                         {{QStringLiteral("isReportGroup"), true},
                          {QStringLiteral("reportGroupStruct"), QVariantMap{{QStringLiteral("whichItem"), allButOne ? 1 : 0}}}},
                         allButOne ? basketid::kDefaultAllButOne : basketid::kDefaultOne, options);
}

QVariantMap QBZTBasketCntrl::priorityBasketWitArray(const QVariantList& locsInfo, int whichBasket,
                                                    const QVariantMap& options)
{
    QBZTSmartBasketPanel* panel = nullptr;
    runOnMain([this, &panel] { panel = smartWindowCntrl(); });
    // 1 stands for the items to remove and any other value for the masters. The pair takes the
    // same two ids as the report pair, so code that looks a default basket up by id finds
    // whichever pair the window has.
    const bool remove = whichBasket == 1;
    return defaultRecord(panel, remove ? QStringLiteral("Items to Remove") : QStringLiteral("Masters"),
                         remove ? QStringLiteral("BasketToRemoveToolTip") : QStringLiteral("BasketToKeepToolTip"),
                         {{QStringLiteral("isPriorityGroup"), true},
                          {QStringLiteral("priorityGroupStruct"),
                           QVariantMap{{QStringLiteral("whichItem"), remove ? 1 : 0},
                                       {QStringLiteral("locsInfo"), locsInfo}}}},
                         remove ? basketid::kDefaultAllButOne : basketid::kDefaultOne, options);
}

// ---- 2. Adding a saved smart basket ---------------------------------------------------------------------------------

int QBZTBasketCntrl::addSavedSmartBasket(const QVariantMap& record, bool makeIsKey)
{
    QString description = descriptionFromData(record.value(kDescriptionData));
    QVariantMap criteria = mapOf(record, kCriteria);
    // Both calls below share this position. The description names the location labels of
    // "isFerrowLabel" first and those of "isDuplicateIn" after them. With two labels in the first
    // list and one in the second, the first call refreshes images one and two and leaves start
    // behind them, so the second call finds image three.
    int start = 0;
    if (boolOf(criteria, QStringLiteral("isFerrowLabel")))
        description = changeSavedLabelNames(
            description, mapOf(criteria, QStringLiteral("ferrowLabelStruct")).value(QStringLiteral("whichItems")).toList(),
            &start);
    if (boolOf(criteria, QStringLiteral("isDuplicateIn")))
        description = changeSavedLabelNames(
            description, mapOf(criteria, QStringLiteral("duplicateInStruct")).value(QStringLiteral("whichItems")).toList(),
            &start);
    // Records store references to other baskets as ids, but the controller gets the live basket
    // objects, so the list is translated here.
    if (criteria.contains(QStringLiteral("basketArray"))) {
        const QVariantList stored = criteria.value(QStringLiteral("basketArray")).toList();
        QVariantList live;
        // Only the first element is looked at: if it is text, the whole stored list is replaced by
        // the single number 1001.
        if (!stored.isEmpty() && stored.first().typeId() == QMetaType::QString) {
            live.append(1001);
        } else {
            for (const QVariant& v : stored) {
                bool ok = false;
                const int id = v.toInt(&ok);
                if (!ok)
                    continue;
                // An id whose basket is not in the window, or is not a smart basket, is dropped.
                // Stored ids 3 and 4 with only 4 shown give a list of one, so a basket that refers
                // to others has to be added after them.
                if (auto* s = qobject_cast<QBZTSmartBasketController*>(basketWithId(id)))
                    live.append(QVariant::fromValue<QObject*>(s));
            }
        }
        criteria.insert(QStringLiteral("basketArray"), live);
    }
    if (record.contains(QStringLiteral("ToolTip")))
        criteria.insert(QStringLiteral("ToolTip"), record.value(QStringLiteral("ToolTip")));
    // This flag belongs to the window and not to the saved record, so the window's value replaces
    // any stored one.
    criteria.insert(QStringLiteral("isFolderCompareContent"), isFolderCompareContent_.load());

    auto* c = new QBZTSmartBasketController(criteria, description);
    // A record without a usable id gets 0 and is still shown.
    c->setId(int(recordId(record).value_or(0)));
    const QVariant columns = record.value(kColumns);
    c->setColumns(columns.typeId() == QMetaType::QVariantList ? columns.toList() : QVariantList());
    if (record.contains(QStringLiteral("isDefaultBasket")))
        c->setIsDefault(boolOf(record, QStringLiteral("isDefaultBasket")));
    // On failure makeOnMain() has already deleted the controller, so c must not be touched again.
    // -1 tells the caller that the window closed before the basket could be placed.
    if (!makeOnMain(c))
        return -1;
    if (makeIsKey) {
        runOnMain([this, c] {
            c->basketView()->setIsKey(true);
            postSelection(c->basketView());
        });
    }
    // The index is asked for at the end, after the steps on the main thread, because it depends on
    // the basket list as it stands now.
    return indexOfBasket(c);
}

QString QBZTBasketCntrl::changeSavedLabelNames(const QString& html, const QVariantList& labels, int* start) const
{
    if (html.isEmpty() || labels.isEmpty())
        return html;
    QTextDocument doc;
    doc.setHtml(html);
    // Text without images is returned exactly as it came. Going on would pass it through
    // QTextDocument and rewrite its HTML for nothing. On the early returns start keeps its value.
    if (!doc.toPlainText().contains(QChar::ObjectReplacementCharacter))
        return html;
    const QList<QImage> images = Labelmages();
    const QList<QBZTLabelBasketController*> labelBaskets = allBasketsLabel();
    int pos = start ? *start : 0;
    for (const QVariant& lv : labels) {
        // The text is read again for every label, because the name written in the previous round
        // may be longer or shorter and has shifted everything after it.
        const QString plain = doc.toPlainText();
        const int at = int(plain.indexOf(QChar::ObjectReplacementCharacter, pos));
        // The text has fewer images than there are labels, so the remaining labels have nothing to
        // refresh.
        if (at < 0)
            break;
        const int label = lv.toInt();
        QTextCursor cursor(&doc);
        cursor.setPosition(at);
        cursor.setPosition(at + 1, QTextCursor::KeepAnchor);
        // A label number outside the image list keeps the saved image, but its name is still
        // refreshed below. The selected image is one character and is replaced by one character,
        // so the position in at remains right.
        if (label >= 0 && label < images.size()) {
            QByteArray png;
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            images.at(label).scaled(8, 18).save(&buffer, "PNG");
            // The image is embedded in the HTML as data, so the description can be shown without
            // any outside resource.
            cursor.insertHtml(QStringLiteral("<img src=\"data:image/png;base64,%1\" width=\"8\" height=\"18\">")
                                  .arg(QString::fromLatin1(png.toBase64())));
        }
        // Skips the image and the one character after it. With the image at 5, the name Music runs
        // from 7 up to the quote at 12. Writing Photos in its place moves the quote to 13, and the
        // search for the next image goes on from there.
        pos = at + 2;
        const QString after = doc.toPlainText();
        const int quote = int(after.indexOf(QLatin1Char('"'), pos));
        // Without a closing quote the end of the name is unknown, so the old name stays and only
        // the image has been renewed.
        if (quote < 0)
            continue;
        QString title;
        for (QBZTLabelBasketController* l : labelBaskets)
            if (l->theFerrowLabel() == label) {
                title = l->title();
                break;
            }
        QTextCursor name(&doc);
        name.setPosition(pos);
        name.setPosition(quote, QTextCursor::KeepAnchor);
        // An empty title covers two cases: the window has no basket for this label, or the basket
        // has no title. Both get the red notice in place of the old name, so that a saved name is
        // not mistaken for a place of this window.
        if (!title.isEmpty()) {
            name.insertText(title);
        } else {
            QTextCharFormat red = name.charFormat();
            red.setForeground(QColor(255, 0, 0));
            red.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
            name.insertText(tr_(QStringLiteral("Ferrow_Label_Not_Found")), red);
        }
        pos = int(name.position());
    }
    // Hands the position back for the next list of labels, see addSavedSmartBasket().
    if (start)
        *start = pos;
    return doc.toHtml();
}

// ---- 3. Smart baskets from the panel -----------------------------------------------------------------------

void QBZTBasketCntrl::createSmartBasket(const QVariantMap& criteria, const QString& description,
                                        const QVariantList& columns, int basketId)
{
    QVariantMap c = criteria;
    c.insert(QStringLiteral("isFolderCompareContent"), isFolderCompareContent_.load());
    auto* s = new QBZTSmartBasketController(c, description);
    s->setColumns(columns);
    s->setId(basketId);
    // The controller is already deleted in this case and must not be used below.
    if (!makeOnMain(s))
        return;
    // While createStrategyBasket() is running, the new basket is placed without taking the
    // selection from the current one.
    if (!isStrategy_) {
        runOnMain([this, s] {
            s->basketView()->setIsKey(true);
            postSelection(s->basketView());
        });
    }
}

void QBZTBasketCntrl::modifySmartBasket(const QVariantMap& criteria, const QString& description,
                                        const QVariantList& columns, int basketId, bool criteriaIsSame)
{
    auto* s = qobject_cast<QBZTSmartBasketController*>(basketWithId(basketId));
    // A basket that is not in the window is shown from its saved record. Only the id is used on
    // this path, so the changed criteria, description and columns appear only if they were saved
    // before this call.
    if (!s) {
        activateBasketWithId(basketId);
        return;
    }
    s->setCriteriaDict(criteria);
    s->setDescription(description);
    s->setColumns(columns);
    // For ids below kServiceBelow the basket takes over the number in "Last Basket id". That value
    // must therefore already be the id meant for this basket when the method is called.
    if (basketId < basketid::kServiceBelow)
        s->setId(int(savedBaskets().value(kLastBasketId).toLongLong()));
    // Changed criteria make the held items out of date, so they are dropped and the basket is
    // selected anew. With the same criteria only the description and columns differ, and both the
    // items and the selection stay as they are.
    if (!criteriaIsSame) {
        s->setItems(std::nullopt);
        s->basketView()->setIsKey(true);
        postSelection(s->basketView());
    }
    s->basketView()->setNeedsDisplay();
}

void QBZTBasketCntrl::activateBasketWithId(int basketId)
{
    // An unknown id does nothing. There is no test here for a basket that is already shown; the
    // callers see to that: the make-active menus list only ids without a basket, and
    // modifySmartBasket() comes here only after its own lookup failed.
    for (const QVariant& v : sortedByIdBasketsDictionary(savedBaskets())) {
        const QVariantMap record = v.toMap();
        if (recordId(record) == basketId) {
            addSavedSmartBasket(record, true);
            return;
        }
    }
}

// ---- 4. Location and strategy baskets ---------------------------------------------------------------------------

void QBZTBasketCntrl::createBasketWithLocation(const QVariantMap& info)
{
    QBZTSmartBasketPanel* panel = smartWindowCntrl();
    if (!panel)
        return;
    const std::optional<int> id = panel->basketWithLocation(info);
    if (!id)
        return;
    AddBasketId(*id);
    // The new basket, shown last and selected, opens its name field (once
    // the column has placed it).
    runOnMain([this, basketId = *id] {
        // New baskets are placed at the bottom, so when no basket answers to the id, the last one
        // is taken to be the new one. The name field exists for smart and manual baskets; for
        // another kind nothing happens.
        QBZTBasketController* made = basketWithId(basketId);
        if (!made)
            made = controllerAtIndex(lastBasketPosition());
        if (auto* s = qobject_cast<QBZTSmartBasketController*>(made))
            s->openFieldName();
        else if (auto* m = qobject_cast<QBZTManualBasketController*>(made))
            m->openFieldName();
    });
}

void QBZTBasketCntrl::createStrategyBasket(const QVariantMap& criteria)
{
    // Read by createSmartBasket() to leave the selection alone. It covers just the time of the
    // panel call, so the panel has to create the basket before basketWithStrategy() returns.
    isStrategy_ = true;
    if (QBZTSmartBasketPanel* panel = smartWindowCntrl())
        if (const std::optional<int> id = panel->basketWithStrategy(criteria))
            AddBasketId(*id);
    isStrategy_ = false;
}

// ---- 5. Deleting ---------------------------------------------------------------------------------------------------

bool QBZTBasketCntrl::deletebasketWithId(int basketId, const QString& basketName)
{
    // The built-in records and the default pair are never deleted.
    if (basketId <= basketid::kBuiltInAllButOne && basketId >= basketid::kDefaultOne)
        return false;
    // The question comes before any change, so a cancelled deletion leaves both the window and the
    // record untouched.
    const int answer = QBZTErrorDelegate::sharedControl().askToTheUserWithView(
        QStringLiteral("Delete_Basket"), QStringLiteral("Cannot_Undo_Descr"), {basketName},
        QStringLiteral("Delete_Button"), QStringLiteral("Cancel_Button"), QString(),
        QStringLiteral("Ask Delete Basket"));
    if (answer != kAlertDefaultReturn)
        return false;
    if (QBZTBasketController* shown = basketWithId(basketId)) {
        // The selected basket may still be filling while a job runs, so it is refused as in
        // removeAction(). The record is left alone too, since this comes before anything is
        // written.
        if (shown->basketView()->isKey() && !jobDidTerminate_.load()) {
            refuseCommand();
            return false;
        }
        removeBasket(shown);
    }
    // Read only now and not before the question, so that records saved while the question was open
    // are not overwritten by an older copy.
    QVariantMap baskets = savedBaskets();
    const QVariant v = baskets.value(basketName);
    // Only the record of that id goes, under the name it is stored by.
    if (v.typeId() != QMetaType::QVariantMap || recordId(v.toMap()) != basketId)
        return false;
    baskets.remove(basketName);
    resultprefs::setObject(baskets, kBaskets);
    resultprefs::save();
    return true;
}

void QBZTBasketCntrl::deleteManualBasket(const QString& sender)
{
    for (QBZTBasketController* b : baskets()) {
        // The sender is the id text of the basket's view, not the basket id. Other kinds of basket
        // are passed over even if the text matches.
        if (b->basketView()->idString() != sender || b->kind() != QBZTBasketController::Manual)
            continue;
        const int answer = QBZTErrorDelegate::sharedControl().askToTheUserWithView(
            QStringLiteral("Delete_Basket"), QStringLiteral("Cannot_Undo_Descr"), {b->title()},
            QStringLiteral("Delete_Button"), QStringLiteral("Cancel_Button"), QString(),
            QStringLiteral("Ask Delete Basket"));
        if (answer == kAlertDefaultReturn)
            removeBasket(b);
        // The search ends at the first match, whatever the answer was. No record is touched here,
        // unlike in deletebasketWithId().
        return;
    }
}

void QBZTBasketCntrl::contextualBasketMenuAction(const QString& sender, int tag)
{
    for (QBZTBasketController* b : baskets()) {
        if (b->basketView()->idString() != sender)
            continue;
        auto* s = qobject_cast<QBZTSmartBasketController*>(b);
        // The context menu's actions are for saved baskets only.
        if (!s || s->basketId() < 3)
            return;
        // Tag 1 only takes the basket out of the window and keeps its record, 2 opens the panel
        // with the record, and 3 deletes the record as well. For 2 and 3 the basket's title serves
        // as the key of the saved record, so it has to equal the stored name.
        if (tag == 1)
            removeBasket(b);
        else if (tag == 2)
            initializeSmartBasket(mapOf(savedBaskets(), b->title()));
        else if (tag == 3)
            deletebasketWithId(s->basketId(), b->title());
        return;
    }
}

// ---- 4.202 menus ----------------------------------------------------------------------------------------------------

BasketMenuList QBZTBasketCntrl::buildRecordsMenu(const BasketMenuList& menu, int keep, const QString& action,
                                             const std::function<bool(int)>& listed, bool placeholder) const
{
    // Just the first keep entries of the given menu survive and the rest is built again from the
    // records. A menu built earlier can thus be passed in again without its entries doubling.
    BasketMenuList out = menu.mid(0, keep);
    // The state of the segmented control is read once, so the entries of one menu agree with each
    // other. A later change shows only when the menu is built again.
    const bool enabled = segEnabled_.load();
    bool any = false;
    for (const QVariant& v : sortedByIdBasketsDictionary(savedBaskets())) {
        const QVariantMap record = v.toMap();
        const int id = int(recordId(record).value_or(0));
        if (!listed(id))
            continue;
        BasketMenuEntry e;
        e.title = mapOf(record, kCriteria).value(kBasketName).toString();
        e.action = action;
        e.tag = id;
        e.enabled = enabled;
        // The stored description is rich text; the document is used only to turn it into the plain
        // text of the tool tip.
        QTextDocument doc;
        doc.setHtml(descriptionFromData(record.value(kDescriptionData)));
        e.toolTip = doc.toPlainText();
        // These entries carry their whole record, which modifyAction() falls back on when no saved
        // record is found under the title.
        if (action == QLatin1String("modifyAction") && id < basketid::kServiceBelow)
            e.representedObject = record;
        out.append(e);
        any = true;
    }
    // Only entries built from records count, not the kept ones. The placeholder is disabled and
    // its tag of -1000 keeps it apart from the ids that other entries carry.
    if (!any && placeholder) {
        BasketMenuEntry e;
        e.title = tr_(QStringLiteral("Default_Item_Title"));
        e.tag = kPlaceholderTag;
        e.enabled = false;
        out.append(e);
    }
    return out;
}

namespace {

int makeActiveKeep(const BasketMenuList& menu)
{
    // Keeps everything up to the last separator or entry tagged 256, or just the first entry when
    // there is neither. A title, an entry tagged 256, a separator and two records give 3, so the
    // two old records are dropped and rebuilt.
    int keep = menu.isEmpty() ? 0 : 1;
    for (int i = 0; i < menu.size(); ++i)
        if (menu.at(i).separator || menu.at(i).tag == 256)
            keep = i + 1;
    return keep;
}

} // namespace

BasketMenuList QBZTBasketCntrl::setupMakeActiveMenuWithMenu(const BasketMenuList& menu) const
{
    // This menu and the remove menu split the saved records between them: a record is listed here
    // while no basket in the window has its id, and there while one has.
    return buildRecordsMenu(menu, makeActiveKeep(menu), QStringLiteral("makeActiveAction"),
                            [this](int id) { return basketWithId(id) == nullptr; }, true);
}

BasketMenuList QBZTBasketCntrl::setupRemoveMenuWithMenu(const BasketMenuList& menu) const
{
    return buildRecordsMenu(menu, qMin(1, int(menu.size())), QStringLiteral("removeAction"),
                            [this](int id) { return basketWithId(id) != nullptr; }, true);
}

BasketMenuList QBZTBasketCntrl::setupModifyMenuWithMenu(const BasketMenuList& menu) const
{
    // Leaves out the built-in records 1 and 2 but admits the ids below kServiceBelow, which the
    // delete menu does not list.
    return buildRecordsMenu(menu, qMin(1, int(menu.size())), QStringLiteral("modifyAction"),
                            [](int id) { return id > 2 || id < basketid::kServiceBelow; }, true);
}

BasketMenuList QBZTBasketCntrl::setupDeleteMenuWithMenu(const BasketMenuList& menu) const
{
    return buildRecordsMenu(menu, qMin(1, int(menu.size())), QStringLiteral("deleteAction"),
                            [](int id) { return id > 2; }, true);
}

QList<BasketMenuList> QBZTBasketCntrl::setupBasketMenus(const QList<BasketMenuList>& toolbarMenus) const
{
    QList<BasketMenuList> out;
    // The position decides the list: 0 make active, 1 remove, 2 modify, 3 delete. Four lists come
    // back even when fewer toolbar menus are given.
    for (int i = 0; i < 4; ++i) {
        BasketMenuList copy = i < toolbarMenus.size() ? toolbarMenus.at(i) : BasketMenuList();
        if (!copy.isEmpty())
            copy.removeFirst();   // the popup's title item
        if (i == 0) {
            // Counted after the title is gone. An entry tagged 256, a separator and a record give
            // 2, so the fixed entries stay and the record is rebuilt. This list gets no
            // placeholder when there are no records.
            const int keep = makeActiveKeep(copy);
            out.append(buildRecordsMenu(copy, keep, QStringLiteral("makeActiveAction"),
                                        [this](int id) { return basketWithId(id) == nullptr; }, false));
        } else if (i == 1) {
            // The remaining three lists start empty, so nothing of the toolbar menu is carried
            // over, and a placeholder fills them when no record fits.
            out.append(buildRecordsMenu({}, 0, QStringLiteral("removeAction"),
                                        [this](int id) { return basketWithId(id) != nullptr; }, true));
        } else if (i == 2) {
            out.append(buildRecordsMenu({}, 0, QStringLiteral("modifyAction"),
                                        [](int id) { return id > 2 || id < basketid::kServiceBelow; }, true));
        } else {
            out.append(buildRecordsMenu({}, 0, QStringLiteral("deleteAction"), [](int id) { return id > 2; }, true));
        }
    }
    return out;
}

BasketMenuList QBZTBasketCntrl::updateFileMenuItems(const BasketMenuList& menu, bool keyWindowIsResult) const
{
    BasketMenuList out = menu;
    // The two entries are found by tag, so their place and title in the menu do not matter. Other
    // entries pass through unchanged.
    for (BasketMenuEntry& e : out)
        if (e.tag == -2 || e.tag == -3) {
            e.action = QStringLiteral("basketAction");
            e.enabled = keyWindowIsResult;
        }
    return out;
}

void QBZTBasketCntrl::basketMenuEntryAction(const BasketMenuEntry& entry)
{
    // The names compared here must match those that buildRecordsMenu() is given. An entry with any
    // other action, such as the placeholder with its empty one, does nothing.
    if (entry.action == QLatin1String("makeActiveAction"))
        makeActiveAction(entry.tag);
    else if (entry.action == QLatin1String("removeAction"))
        removeAction(entry.tag);
    else if (entry.action == QLatin1String("modifyAction"))
        modifyAction(entry.title, entry.representedObject);
    else if (entry.action == QLatin1String("deleteAction"))
        deleteAction(entry.tag, entry.title);
}

void QBZTBasketCntrl::makeActiveAction(int tag)
{
    activateBasketWithId(tag);
}

void QBZTBasketCntrl::removeAction(int tag)
{
    QBZTBasketController* b = basketWithId(tag);
    if (!b)
        return;
    // Only the selected basket is protected, and only while a job is running; any other basket can
    // be removed at any time.
    if (!b->basketView()->isKey() || jobDidTerminate_.load())
        removeBasket(b);
    else
        refuseCommand();
}

void QBZTBasketCntrl::modifyAction(const QString& title, const QVariant& representedObject)
{
    // The saved record is preferred to the one in the menu entry, because the record may have been
    // modified since the menu was built.
    const QVariantMap record = mapOf(savedBaskets(), title);
    if (!record.isEmpty())
        initializeSmartBasket(record);
    else if (representedObject.typeId() == QMetaType::QVariantMap)
        initializeSmartBasket(representedObject.toMap());
}

void QBZTBasketCntrl::deleteAction(int tag, const QString& title)
{
    deletebasketWithId(tag, title);
}

} // namespace ferrow
