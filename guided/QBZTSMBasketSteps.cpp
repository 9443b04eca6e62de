/*
 * Turns the choices made in wizard steps 9 to 16 into rules inside the nested basketCriteria map.
 * A step's currChosenValue gives the number of the next step, or -1 when there is none to go to,
 * and currChosenCriteria gives a copy of the criteria with the step's rule added. Later steps
 * depend on earlier rules, so setChosenLabel, setMP3IsChosen and isOnlyEachGroup need the criteria
 * gathered so far before their step is used. setSavedCriteria goes the other way and restores a
 * step from the history. Steps that list locations also listen for strategyLocationsChanged, since
 * their rows refer to the old list's labels and paths.
 */
#include "guided/QBZTSMBasketSteps.h"

#include "foundation/GlobalState.h"
#include "foundation/QBZTErrorDelegate.h"
#include "foundation/QBZTPreferences.h"
#include "guided/QBZTStrategyLocationsList.h"
#include "platform/NotificationCenter.h"
#include "platform/Plist.h"
#include "platform/StringTable.h"

#include <QDir>
#include <QFileInfo>
#include <QMimeData>

#include <algorithm>

namespace ferrow {

namespace {
inline QString S(const char* s) { return QString::fromLatin1(s); }

QRect frameOf(int height) { return QRect(0, 0, QBZTSMSuperview::kStepWidth, height); }

// An element that does not convert to a number becomes 0 instead of being left out, so the result
// is as long as the input. A missing or non-list value gives an empty list.
QList<int> intList(const QVariant& v)
{
    QList<int> out;
    for (const QVariant& x : v.toList())
        out.append(x.toInt());
    return out;
}

QVariantList variantList(const QList<int>& l)
{
    QVariantList out;
    for (int x : l)
        out.append(x);
    return out;
}

// Gives a copy. Changes to it reach the criteria only when the map is inserted again, as
// withBasketRule does.
QVariantMap basketOf(const QVariantMap& criteria) { return criteria.value(S("basketCriteria")).toMap(); }

// The basket criteria with one rule more.
QVariantMap withBasketRule(const QVariantMap& criteria, const QString& flag, const QString& sub,
                           const QVariantMap& rule)
{
    // A rule is a pair of keys: a boolean flag that says the rule is present and a sub-map with
    // its details. Readers test the flag or go straight to the sub-map, so both are written
    // together. Rules set by earlier steps stay, and a rule under the same keys is replaced.
    QVariantMap c = criteria;
    QVariantMap basket = basketOf(c);
    basket.insert(flag, true);
    basket.insert(sub, rule);
    c.insert(S("basketCriteria"), basket);
    return c;
}

// Whether a (clean) path lies inside a folder, at a separator.
bool isInside(const QString& path, const QString& folder)
{
    // The root folder already ends in the separator, so the general test below would look for a
    // second one and reject its children.
    if (folder == QLatin1String("/"))
        return path.size() > 1 && path.startsWith(QLatin1Char('/'));
    // The separator test keeps siblings apart: "/a/bc" starts with "/a/b", but its character at
    // index 4 is "c", so it is outside, while "/a/b/c" has "/" there and is inside. A folder is
    // not inside itself, because the path must be longer.
    return path.size() > folder.size() && path.startsWith(folder) && path.at(folder.size()) == QLatin1Char('/');
}

// Elements that are not strings are dropped, not converted, so a malformed list cannot yield
// made-up paths.
QStringList stringList(const QVariant& v)
{
    QStringList out;
    for (const QVariant& x : v.toList())
        if (x.typeId() == QMetaType::QString)
            out.append(x.toString());
    return out;
}
} // namespace

QStringList SublocationPathsOfDrag(const QMimeData* data)
{
    // The data comes from a drag, so its format and its top-level type are both tested before use.
    // Callers read an empty result as "nothing to drop".
    if (!data || !data->hasFormat(SublocationPboardType()))
        return {};
    const QVariant v = plist::fromData(data->data(SublocationPboardType()));
    if (v.typeId() != QMetaType::QVariantList)
        return {};
    return stringList(v);
}

bool PathsOverlap(const QString& a, const QString& b)
{
    // Cleaning removes trailing and doubled separators and resolves "." and "..", so "/a/b/" and
    // "/a/b" compare as equal. It works on the text alone and does not follow links.
    const QString ca = QDir::cleanPath(a);
    const QString cb = QDir::cleanPath(b);
    return ca == cb || isInside(ca, cb) || isInside(cb, ca);
}

bool DroppedFolderIsSound(const QString& path, const QString& locationPath)
{
    if (path.isEmpty() || !QDir::isAbsolutePath(path) || locationPath.isEmpty())
        return false;
    // isSymLink looks at the last component only. A link further up the path is caught by the
    // canonical comparison below.
    const QFileInfo info(path);
    if (!info.exists() || !info.isDir() || info.isSymLink())
        return false;
    // Canonical: the path names the folder directly, with nothing to resolve.
    if (info.canonicalFilePath() != path)
        return false;
    // The location may itself be reached through a link, so it is resolved before the comparison;
    // otherwise a canonical path inside it would seem to be outside. The result is empty when the
    // location does not exist, and the drop is then refused. The location folder itself is refused
    // too, since isInside is strict.
    const QString location = QFileInfo(locationPath).canonicalFilePath();
    return !location.isEmpty() && isInside(path, location);
}

LocationRowDisplay DisplayOfLocationRow(const QVariantMap& row)
{
    LocationRowDisplay d;
    d.label = row.value(S("label")).toInt();
    d.isLibrary = row.value(S("isAppSupport")).toBool();
    // A plain folder serves as its own text and icon source. Only library rows go through the
    // table of kinds.
    if (!d.isLibrary) {
        d.text = row.value(S("path")).toString();
        d.iconPath = d.text;
        return d;
    }
    static const char* const kinds[][3] = {{"isMail", "mailName", "mailIconPath"},
                                           {"isiPhoto", "iPhotoName", "iPhotoIconPath"},
                                           {"isAperture", "apertureName", "apertureIconPath"},
                                           {"isiTunes", "iTunesName", "iTunesIconPath"},
                                           {"isiPod", "iPodName", "iPodIconPath"}};
    // The first flag that is set wins, so the table's order decides for a row with several flags.
    // A library row with none of them keeps an empty text and icon path.
    for (const auto& k : kinds) {
        if (row.value(S(k[0])).toBool()) {
            d.text = row.value(S(k[1])).toString();
            d.iconPath = row.value(S(k[2])).toString();
            break;
        }
    }
    return d;
}

// ---- Steps that watch the locations ----

QBZTSMLocationsStep::~QBZTSMLocationsStep() { NotificationCenter::local().removeObservers(this); }

void QBZTSMLocationsStep::viewDidMoveToWindow()
{
    // The view can move to a window more than once. The flag keeps the observer from being added
    // twice and makes firstShown run a single time, so later moves do not reset the rows.
    if (notifAlreadyInstalled_)
        return;
    notifAlreadyInstalled_ = true;
    // The callback captures this, which is why the destructor removes the observers. Passing
    // windowId ties the step to changes posted for its own window.
    NotificationCenter::local().addObserver(this, S("strategyLocationsChanged"), windowId(),
                                            [this](const Notification& n) { strategyLocationsChanged(n.userInfo); });
    firstShown();
}

QVariantList QBZTSMLocationsStep::listOfChange(const QVariantMap& userInfo) const
{
    const QVariant list = userInfo.value(S("listToScan"));
    // An empty list in the notification is still a list and is taken as the new state. The
    // fallback is used only when the entry is absent or has another type.
    return list.typeId() == QMetaType::QVariantList ? list.toList() : locationsArray();
}

// ---- Step 9 ----

QBZTSMLocation::QBZTSMLocation(QObject* parent) : QBZTSMSuperview(9, frameOf(140), parent) {}

void QBZTSMLocation::viewDidMoveToWindow()
{
    // The rows of the basket steps show the location labels.
    QBZTPreferences* prefs = GetGlobalPrefs();
    // Written and saved only when the preference is off, so showing the step again does not save
    // the defaults each time.
    if (prefs && !prefs->objectForKey(S("Show Ferrow Label")).toBool()) {
        prefs->setObject(true, S("Show Ferrow Label"));
        prefs->saveDefaults();
    }
}

// ---- Step 10 ----

QBZTSMStartBasket::QBZTSMStartBasket(QObject* parent) : QBZTSMSuperview(10, frameOf(140), parent) {}

QVariantMap QBZTSMStartBasket::currChosenCriteria(const QVariantMap& criteria)
{
    QVariantMap c = criteria;
    // Replaces the whole basket map, so rules left from an earlier pass through the later steps do
    // not survive a new start.
    c.insert(S("basketCriteria"), criteria_);
    return c;
}

// Picks the branch from the locations: several go to 11, a single folder goes to 15, and a single
// library goes to 11 or 14 depending on how many label rows it yields. With no location there is
// no next step.
int QBZTSMStartBasket::currChosenValue()
{
    QVariantList list;
    const int n = checkForLocations(&list);
    if (n <= 0)
        return -1;
    if (n > 1)
        return 11;
    if (!list.value(0).toMap().value(S("isAppSupport")).toBool())
        return 15;
    // One library: the label step when the search gives it several labels.
    return labelRows(list).size() > 1 ? 11 : 14;
}

// ---- Step 11 ----

QBZTSMLabel::QBZTSMLabel(QObject* parent) : QBZTSMLocationsStep(11, frameOf(130 + kListHeight), parent) {}

void QBZTSMLabel::rebuildRows(const QVariantList& listToScan)
{
    items_ = labelRows(listToScan);
    emit changed();
}

void QBZTSMLabel::setChecked(int row, bool on)
{
    if (row < 0 || row >= items_.size())
        return;
    // The map inside the QVariant is changed as a copy and must be stored back, or the tick would
    // be lost.
    QVariantMap r = items_.at(row).toMap();
    r.insert(S("isChecked"), on);
    items_[row] = r;
    emit changed();
}

void QBZTSMLabel::strategyLocationsChanged(const QVariantMap& userInfo) { rebuildRows(listOfChange(userInfo)); }

int QBZTSMLabel::currChosenValue()
{
    if (checkForLocations(nullptr) <= 0)
        return -1;
    // With no rows there is nothing to mark, so step 12 is skipped as well.
    if (items_.isEmpty())
        return 13;
    int ticked = 0;
    bool anyLibrary = false;
    for (const QVariant& v : items_) {
        const QVariantMap r = v.toMap();
        if (r.value(S("isChecked")).toBool())
            ++ticked;
        if (r.value(S("isAppSupport")).toBool())
            anyLibrary = true;
    }
    // This matters when the only row is a ticked library: 1 of 1 would count as everything ticked
    // and be refused below, but with the count set to 0 the wizard goes on to 13. With more rows
    // the library already leads to 13.
    if (items_.last().toMap().value(S("isAppSupport")).toBool() && ticked == 1)
        ticked = 0;
    if (ticked == 0)
        return 13;
    // Step 12 is offered only when some but not all rows are ticked and no row is a library. For
    // example, 1 of 3 folder rows ticked gives 12; the same with a library among the rows gives
    // 13.
    if (ticked < items_.size())
        return anyLibrary ? 13 : 12;
    // Ticking every row is refused with a beep.
    beep();
    return -1;
}

QVariantMap QBZTSMLabel::currChosenCriteria(const QVariantMap& criteria)
{
    QList<int> labels;
    for (const QVariant& v : items_) {
        const QVariantMap r = v.toMap();
        if (r.value(S("isChecked")).toBool())
            labels.append(r.value(S("label")).toInt());
    }
    // No tick means no label rule at all, which later steps read as "nothing marked".
    if (labels.isEmpty())
        return criteria;
    return withBasketRule(criteria, S("isFerrowLabel"), S("ferrowLabelStruct"),
                          {{S("whichItem"), 1}, {S("whichItems"), variantList(labels)}});
}

void QBZTSMLabel::setSavedCriteria(const QVariantList& history, int nextIndex)
{
    rebuildRows(locationsArray());
    // The entry at nextIndex + 1 holds the criteria with this step's own rule in them. The rows
    // must be rebuilt first, because the saved labels are matched against them.
    const QVariantMap basket = basketOf(HistoryCriteria(history, nextIndex + 1));
    const QList<int> marked = basket.value(S("isFerrowLabel")).toBool()
                                  ? intList(basket.value(S("ferrowLabelStruct")).toMap().value(S("whichItems")))
                                  : QList<int>();
    for (int i = 0; i < items_.size(); ++i)
        setChecked(i, marked.contains(items_.at(i).toMap().value(S("label")).toInt()));
}

// ---- Step 12 ----

QBZTSMKeep::QBZTSMKeep(QObject* parent)
    : QBZTSMLocationsStep(12, frameOf(130 + kListHeight), parent), root_(std::make_unique<KeepNode>())
{
    root_->path = QString();
}

QBZTSMKeep::~QBZTSMKeep() = default;

void QBZTSMKeep::setChosenLabel(const QVariantMap& criteria)
{
    const QList<int> marked = intList(basketOf(criteria).value(S("ferrowLabelStruct")).toMap().value(S("whichItems")));
    // With the same marks as before the tree is left alone, so the kept sub-folders survive going
    // back and forth. An unset chosenItems_ differs from an empty list, so the first call after a
    // reset always rebuilds.
    if (chosenItems_ && *chosenItems_ == marked) {
        emit treeChanged();
        return;
    }
    chosenItems_ = marked;
    prepareListWithlocations(locationsArray());
}

void QBZTSMKeep::prepareListWithlocations(const QVariantList& listToScan)
{
    // Announced before the old nodes are destroyed, so that whoever holds KeepNode pointers can
    // let go of them. The kept sub-folders go with the old tree.
    emit treeWillChange();
    list_ = listToScan;
    auto root = std::make_unique<KeepNode>();
    const QList<int> labels = entryLabels(listToScan);
    const QList<int> chosen = chosenItems();
    for (qsizetype i = 0; i < listToScan.size(); ++i) {
        // labels runs parallel to listToScan. An entry with a negative label, or one whose label
        // is not marked, gets no node.
        if (labels.at(i) < 0 || !chosen.contains(labels.at(i)))
            continue;
        auto node = std::make_unique<KeepNode>();
        node->path = listToScan.at(i).toMap().value(S("path")).toString();
        node->label = labels.at(i);
        // The raw parent pointer stays valid when root is moved into root_ below, since moving a
        // unique_ptr does not move the node.
        node->parent = root.get();
        root->child.push_back(std::move(node));
    }
    root_ = std::move(root);
    emit treeChanged();
    emit changed();
}

void QBZTSMKeep::addItems(const QStringList& paths)
{
    emit treeWillChange();
    for (const QString& raw : paths) {
        const QString path = QDir::cleanPath(raw);
        for (auto& location : root_->child) {
            // A path that lies in none of the location nodes is dropped without a beep, so the
            // nodes must exist before this is called.
            if (!isInside(path, QDir::cleanPath(location->path)))
                continue;
            const bool overlaps = std::any_of(location->child.begin(), location->child.end(),
                                              [&](const auto& kept) { return PathsOverlap(path, kept->path); });
            if (overlaps) {
                beep();
                continue;
            }
            auto kept = std::make_unique<KeepNode>();
            kept->path = path;
            kept->isDirectory = false;
            kept->label = location->label;
            kept->parent = location.get();
            location->child.push_back(std::move(kept));
        }
    }
    emit treeChanged();
    emit changed();
}

bool QBZTSMKeep::dragIsFromMarkedLocation(QObject* rowView, QString* locationPath) const
{
    QBZTStrategyLocationsList* list = scanListCntrl();
    if (!list || !rowView || !list->viewWasChosen(rowView))
        return false;
    const int index = list->strategyIndexOfView(rowView);
    // The index is used on list_, the list the tree was last built from, so it is checked against
    // that list's size.
    if (index < 0 || index >= list_.size())
        return false;
    // The list's marks are by position: the positions of the marked labels.
    const QList<int> labels = entryLabels(list_);
    // Turns labels into positions: with labels 3, -1, 5 and label 5 marked, the result is position
    // 2.
    QList<int> positions;
    for (int i = 0; i < labels.size(); ++i)
        if (labels.at(i) >= 0 && chosenItems().contains(labels.at(i)))
            positions.append(i);
    if (!list->labelIsMarked(rowView, positions))
        return false;
    *locationPath = list_.at(index).toMap().value(S("path")).toString();
    return true;
}

bool QBZTSMKeep::validateDrop(const QMimeData* data, QObject* rowView, const KeepNode* onNode) const
{
    const QStringList paths = SublocationPathsOfDrag(data);
    if (paths.isEmpty())
        return false;
    QString location;
    if (!dragIsFromMarkedLocation(rowView, &location))
        return false;
    // One unsuitable folder refuses the whole drop, so addItems does not get part of a selection.
    for (const QString& p : paths)
        if (!DroppedFolderIsSound(p, location))
            return false;
    if (!onNode || onNode == root_.get())
        return true;
    return isInside(QDir::cleanPath(paths.first()), QDir::cleanPath(onNode->path));
}

bool QBZTSMKeep::acceptDrop(const QMimeData* data, QObject* rowView)
{
    if (!validateDrop(data, rowView, nullptr))
        return false;
    addItems(SublocationPathsOfDrag(data));
    return true;
}

// The selected nodes are matched by address and never dereferenced. An entry that belongs to no
// current node simply matches nothing.
void QBZTSMKeep::buttonsAction(const QList<const KeepNode*>& selected)
{
    emit treeWillChange();
    // Kept folders first, then whole locations, so no node is used after it went.
    for (auto it = selected.crbegin(); it != selected.crend(); ++it) {
        const KeepNode* node = *it;
        for (auto& location : root_->child) {
            auto& kids = location->child;
            kids.erase(std::remove_if(kids.begin(), kids.end(), [node](const auto& k) { return k.get() == node; }),
                       kids.end());
        }
    }
    // A selected location keeps its node and loses only its children, because the location nodes
    // follow from the marks of step 11.
    for (const KeepNode* node : selected)
        for (auto& location : root_->child)
            if (location.get() == node)
                location->child.clear();
    emit treeChanged();
    emit changed();
}

QStringList QBZTSMKeep::keptPaths() const
{
    QStringList out;
    for (const auto& location : root_->child)
        for (const auto& kept : location->child)
            out << kept->path;
    return out;
}

void QBZTSMKeep::strategyLocationsChanged(const QVariantMap& userInfo)
{
    // No location node until the marked labels come again.
    chosenItems_.reset();
    prepareListWithlocations(listOfChange(userInfo));
}

int QBZTSMKeep::currChosenValue() { return checkForLocations(nullptr) <= 0 ? -1 : 13; }

QVariantMap QBZTSMKeep::currChosenCriteria(const QVariantMap& criteria)
{
    const QStringList paths = keptPaths();
    if (paths.isEmpty())
        return criteria;
    return addCopyLocationsToCriteria(criteria, 2, paths);
}

void QBZTSMKeep::setSavedCriteria(const QVariantList& history, int nextIndex)
{
    // The order matters: the reset forces setChosenLabel to rebuild from the criteria that entered
    // this step, and only then are there location nodes for addItems to put the saved paths under.
    chosenItems_.reset();
    setChosenLabel(HistoryCriteria(history, nextIndex));
    const QVariantMap basket = basketOf(HistoryCriteria(history, nextIndex + 1));
    if (basket.value(S("isLocation")).toBool())
        addItems(stringList(basket.value(S("locationStruct")).toMap().value(S("paths"))));
}

// ---- Step 13 ----

QBZTSMDuplicateIn::QBZTSMDuplicateIn(QObject* parent)
    : QBZTSMLocationsStep(13, frameOf(150 + kListHeight), parent)
{
}

void QBZTSMDuplicateIn::setChecked(int row, bool on)
{
    if (row < 0 || row >= items_.size())
        return;
    QVariantMap r = items_.at(row).toMap();
    r.insert(S("isChecked"), on);
    items_[row] = r;
    emit changed();
}

void QBZTSMDuplicateIn::setChosenLabel(const QVariantMap& criteria)
{
    const QVariantMap basket = basketOf(criteria);
    const QList<int> marked = basket.value(S("isFerrowLabel")).toBool()
                                  ? intList(basket.value(S("ferrowLabelStruct")).toMap().value(S("whichItems")))
                                  : QList<int>();
    // With unchanged marks the user's ticks are kept. A rebuild would tick every row again.
    if (chosenItems_ && *chosenItems_ == marked)
        return;
    chosenItems_ = marked;
    rebuild(locationsArray());
}

void QBZTSMDuplicateIn::rebuild(const QVariantList& listToScan)
{
    items_ = prepareListWithlocations(labelRows(listToScan));
    emit changed();
}

// Leaves out the rows already marked in step 11 and ticks the rest. It also sets noMarkedAsCopy_,
// which is true when nothing was left out: rows 1, 2, 3 with 2 marked give rows 1 and 3 and false.
QVariantList QBZTSMDuplicateIn::prepareListWithlocations(const QVariantList& rows)
{
    QVariantList out;
    const QList<int> chosen = chosenItems_.value_or(QList<int>());
    for (const QVariant& v : rows) {
        QVariantMap r = v.toMap();
        if (chosen.contains(r.value(S("label")).toInt()))
            continue;
        r.insert(S("isChecked"), true);
        out.append(r);
    }
    noMarkedAsCopy_ = out.size() == rows.size();
    return out;
}

void QBZTSMDuplicateIn::strategyLocationsChanged(const QVariantMap& userInfo)
{
    // The old marks may name labels that the new list no longer uses, so the rows are rebuilt as
    // if nothing were marked until setChosenLabel is called again.
    chosenItems_.reset();
    rebuild(listOfChange(userInfo));
}

int QBZTSMDuplicateIn::currChosenValue()
{
    if (checkForLocations(nullptr) <= 0)
        return -1;
    const bool anyTicked = std::any_of(items_.begin(), items_.end(), [](const QVariant& v) {
        return v.toMap().value(QStringLiteral("isChecked")).toBool();
    });
    // Unticking every row is accepted when step 11 marked something, and then adds no rule here.
    // Without such marks at least one tick is required.
    if (anyTicked || !noMarkedAsCopy_)
        return 14;
    beep();
    return -1;
}

QVariantMap QBZTSMDuplicateIn::currChosenCriteria(const QVariantMap& criteria)
{
    checkForLocations(nullptr);
    QList<int> labels;
    for (const QVariant& v : items_) {
        const QVariantMap r = v.toMap();
        if (r.value(S("isChecked")).toBool())
            labels.append(r.value(S("label")).toInt());
    }
    // All rows ticked restricts nothing, so it is stored like no tick: without a rule. Only a
    // partial choice, such as 1 of 3, is written.
    if (labels.isEmpty() || labels.size() == items_.size())
        return criteria;
    return withBasketRule(criteria, S("isDuplicateIn"), S("duplicateInStruct"),
                          {{S("whichItem"), 1}, {S("whichItems"), variantList(labels)}});
}

void QBZTSMDuplicateIn::setSavedCriteria(const QVariantList& history, int nextIndex)
{
    // The reset makes setChosenLabel rebuild, which ticks every row. That is the right state when
    // the history holds no rule for this step.
    chosenItems_.reset();
    setChosenLabel(HistoryCriteria(history, nextIndex));
    // The rows the saved rule names stay ticked; without a rule all were.
    const QVariantMap basket = basketOf(HistoryCriteria(history, nextIndex + 1));
    if (!basket.value(S("isDuplicateIn")).toBool())
        return;
    const QList<int> ticked = intList(basket.value(S("duplicateInStruct")).toMap().value(S("whichItems")));
    for (int i = 0; i < items_.size(); ++i)
        setChecked(i, ticked.contains(items_.at(i).toMap().value(S("label")).toInt()));
}

// ---- Step 14 ----

QBZTSMGroups::QBZTSMGroups(QObject* parent) : QBZTSMSuperview(14, frameOf(150 + kListHeight), parent)
{
    // The bit-rate box starts folded.
    showlist(false);
    bitrateCheckAction();
}

void QBZTSMGroups::setMP3IsChosen(const QVariantMap& criteria)
{
    isMP3_ = criteria.value(S("isMusic")).toBool();
    if (isMP3_) {
        showlist(true);
    } else {
        showlist(false);
        // The tick is cleared along with the box, so a hidden choice cannot stay in force when the
        // criteria are not for music.
        bitRateCheck_ = false;
    }
    bitrateCheckAction();
}

void QBZTSMGroups::isOnlyEachGroup(const QVariantMap& criteria)
{
    const QVariantMap basket = basketOf(criteria);
    // True when none of the label, twin or location rules is set, so the group rule would stand
    // alone. currChosenValue relies on this value, so it must be refreshed whenever the earlier
    // rules change.
    isOnlyEachGroup_ = !basket.value(S("isFerrowLabel")).toBool() && !basket.value(S("isDuplicateIn")).toBool() &&
                       !basket.value(S("isLocation")).toBool();
}

void QBZTSMGroups::bitrateCheckAction()
{
    // The bit-rate controls and the matrix exclude each other, just as currChosenCriteria writes
    // one of the two rules and not both. Code that sets bitRateCheck_ directly must call this
    // afterwards.
    bitRateControlsEnabled_ = bitRateCheck_;
    matrixEnabled_ = !bitRateCheck_;
    emit changed();
}

void QBZTSMGroups::setMatrixTag(int tag)
{
    if (tag == 0 || tag == 1) {
        matrixTag_ = tag;
        emit changed();
    }
}

void QBZTSMGroups::setBitRateCheck(bool on)
{
    bitRateCheck_ = on;
    bitrateCheckAction();
}

void QBZTSMGroups::setBitRatePopupTag(int tag)
{
    // Other tags are ignored and the current one stays, so a saved rule without a valid whichItem2
    // does not spoil the popup.
    if (tag == 1 || tag == 2) {
        popupTag_ = tag;
        emit changed();
    }
}

void QBZTSMGroups::setMultipleCheck(bool on)
{
    multipleCheck_ = on;
    emit changed();
}

QVariantMap QBZTSMGroups::currChosenCriteria(const QVariantMap& criteria)
{
    // The bit-rate box is enabled only when it is shown (songs in MP3 formats).
    if (bitRateCheck_ && bitRateBoxShown())
        return withBasketRule(criteria, S("isBitRateGroup"), S("bitRateGroupStruct"),
                              {{S("whichItem"), 1}, {S("whichItem2"), popupTag_}, {S("multipleReport"), multipleCheck_}});
    return withBasketRule(criteria, S("isReportGroup"), S("reportGroupStruct"), {{S("whichItem"), matrixTag_}});
}

int QBZTSMGroups::currChosenValue()
{
    QVariantList list;
    if (checkForLocations(&list) <= 0)
        return -1;
    // Reached with at least one location. The checks from here on look for a reason to go on
    // without asking, and the first that holds leads to 16.
    if (!isOnlyEachGroup_)
        return 16;
    if (list.size() == 1) {
        const QVariantMap e = list.first().toMap();
        // A single library goes on without a question, unless its entry carries both the isiTunes
        // and the isiPod flag.
        if (e.value(S("isAppSupport")).toBool() && !(e.value(S("isiTunes")).toBool() && e.value(S("isiPod")).toBool()))
            return 16;
    }
    if (isMP3_ && bitRateCheck_)
        return 16;
    // The basket would hold one rule only: the group rule.
    const int answer = QBZTErrorDelegate::sharedControl().askToTheUserWithView(
        S("StrategySameBasket"), QString(), {}, S("Continue_Button"), S("Cancel_Button"), QString(),
        S("Ask Same Basket"));
    // Any answer other than the default button keeps the user on this step.
    return answer == kAlertDefaultReturn ? 16 : -1;
}

void QBZTSMGroups::setSavedCriteria(const QVariantList& history, int nextIndex)
{
    // Comes first because it decides whether the bit-rate box is shown, and a restored bit-rate
    // rule is written out again only while it is.
    setMP3IsChosen(HistoryCriteria(history, nextIndex));
    bitRateCheck_ = false;
    const QVariantMap basket = basketOf(HistoryCriteria(history, nextIndex + 1));
    if (basket.value(S("isBitRateGroup")).toBool()) {
        const QVariantMap rule = basket.value(S("bitRateGroupStruct")).toMap();
        setBitRatePopupTag(rule.value(S("whichItem2")).toInt());
        multipleCheck_ = rule.value(S("multipleReport")).toBool();
        bitRateCheck_ = true;
    } else {
        setMatrixTag(basket.value(S("reportGroupStruct")).toMap().value(S("whichItem")).toInt());
    }
    bitrateCheckAction();
}

// ---- Step 15 ----

QBZTSMMarkCopy::QBZTSMMarkCopy(QObject* parent) : QBZTSMLocationsStep(15, frameOf(130 + kListHeight), parent) {}

// A cheap test for use while dragging: it looks at the row, not at the folders. acceptDrop checks
// the folders themselves.
bool QBZTSMMarkCopy::validateDrop(const QMimeData* data, QObject* rowView) const
{
    QBZTStrategyLocationsList* list = scanListCntrl();
    return data && rowView && list && list->viewWasChosen(rowView);
}

bool QBZTSMMarkCopy::acceptDrop(const QMimeData* data, QObject* rowView)
{
    if (!validateDrop(data, rowView))
        return false;
    const QStringList paths = SublocationPathsOfDrag(data);
    if (paths.isEmpty())
        return false;
    QBZTStrategyLocationsList* list = scanListCntrl();
    const int index = list->strategyIndexOfView(rowView);
    const QString location = list->locationsArray().value(index).toMap().value(S("path")).toString();
    // Every path is checked before the first is added, so a refused drop leaves the list as it
    // was.
    for (const QString& p : paths)
        if (!DroppedFolderIsSound(p, location))
            return false;
    for (const QString& p : paths) {
        // The list grows during the loop, so folders of the same drop are compared with each other
        // too: "/a/b" followed by "/a/b/c" keeps only the first. Overlapping folders are skipped
        // silently and the drop still counts as accepted.
        const bool overlaps =
            std::any_of(items_.begin(), items_.end(), [&p](const QString& kept) { return PathsOverlap(p, kept); });
        if (!overlaps)
            items_.append(p);
    }
    emit changed();
    return true;
}

void QBZTSMMarkCopy::buttonsAction(const QList<int>& selectedRows)
{
    QList<int> rows = selectedRows;
    // Rows are removed from the highest down, because each removal shifts the rows after it: for 1
    // and 3, taking 1 first would turn 3 into 2. Repeated numbers are dropped, or a second removal
    // would hit the neighbour.
    std::sort(rows.begin(), rows.end(), std::greater<int>());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    for (int r : rows)
        if (r >= 0 && r < items_.size())
            items_.removeAt(r);
    emit changed();
}

void QBZTSMMarkCopy::strategyLocationsChanged(const QVariantMap&)
{
    // The folders belonged to the previous location, so none is carried over to the new list.
    items_.clear();
    emit changed();
}

int QBZTSMMarkCopy::currChosenValue() { return checkForLocations(nullptr) <= 0 ? -1 : 14; }

QVariantMap QBZTSMMarkCopy::currChosenCriteria(const QVariantMap& criteria)
{
    if (items_.isEmpty())
        return criteria;
    return addCopyLocationsToCriteria(criteria, 1, items_);
}

void QBZTSMMarkCopy::setSavedCriteria(const QVariantList& history, int nextIndex)
{
    // Unlike in steps 12 and 13, no rows have to be rebuilt first, since the paths stand on their
    // own. Without a location rule the list is emptied.
    const QVariantMap basket = basketOf(HistoryCriteria(history, nextIndex + 1));
    items_ = basket.value(S("isLocation")).toBool()
                 ? stringList(basket.value(S("locationStruct")).toMap().value(S("paths")))
                 : QStringList();
    emit changed();
}

// ---- Step 16 ----

QBZTSMEnd::QBZTSMEnd(QObject* parent) : QBZTSMSuperview(16, frameOf(170), parent) {}

void QBZTSMEnd::setStrategyName(const QString& name)
{
    name_ = name;
    emit changed();
}

void QBZTSMEnd::setInstallCheck(bool on)
{
    install_ = on;
    emit changed();
}

QVariantMap QBZTSMEnd::endOptions() const
{
    // An empty name is replaced only in the returned options. name_ stays empty, so the field does
    // not fill itself with the default.
    const QString name = name_.isEmpty() ? StringTable::localized(S("Strategy Wizard"), S("StrategyMaker")) : name_;
    return {{S("install"), install_}, {S("name"), name}};
}

// Only announces the request in this window; the saving is left to the observer.
void QBZTSMEnd::saveAction() { NotificationCenter::local().post(S("saveStrategy"), windowId(), {}); }

void QBZTSMEnd::setSavedCriteria(const QVariantList& history, int nextIndex)
{
    // Reads the entry at nextIndex itself, not the one after it as the rule steps do, since this
    // step adds no criteria of its own.
    setStrategyName(basketOf(HistoryCriteria(history, nextIndex)).value(S("basketName")).toString());
}

} // namespace ferrow
