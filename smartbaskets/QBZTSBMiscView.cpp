#include "QBZTSBMiscView.h"

#include "QBZTSBAttributesView.h"
#include "QBZTSBCriteriaViewCntrl.h"
#include "QBZTSBMusicView.h"
#include "QBZTSBPhotoView.h"

#include "baskets/QBZTBasketControllers.h"
#include "criteria/CriteriaPaneSupport.h"
#include "foundation/FinderLabels.h"
#include "platform/StringTable.h"
#include "results/QBZTFoundItemsController.h"

#include <QDir>
#include <QFileInfo>

#include <sys/stat.h>

namespace ferrow {

namespace {
inline QString S(const char* s) { return QString::fromLatin1(s); }

// Criterion -> check box name and check tag.
struct CheckName {
    const char* name;
    int tag;
};
const CheckName kChecks[18] = {{"ferrowLabelCheck", 0},  {"dupeLocCheck", 1},       {"itemLocCheck", 2},
                               {"eachGroupCheck", 3},    {"dateCreaGroupCheck", 4}, {"dateModGroupCheck", 4},
                               {"sizeGroupCheck", 5},    {"bitRateCheck", 6},       {"iTunesLibCheck", 7},
                               {"iTunesIsInCheck", 8},   {"iPodLibCheck", 9},       {"iPodIsInCheck", 10},
                               {"iPhotoLibCheck", 11},   {"iPhotoIsInCheck", 12},   {"apertureLibCheck", 13},
                               {"apertureIsInCheck", 14}, {"mailLibCheck", 15},      {"mailIsInCheck", 16}};
const char* const kApps[5] = {"iTunes", "iPod", "iPhoto", "aperture", "mail"};
// The criterion of a check tag 7..16 (library and is-in rows).
int criterionOfAppTag(int tag) { return tag + 11; }
QString appPrefix(int tag) { return S(kApps[(tag - 7) / 2]); }
bool pathExists(const QString& path)
{
    struct stat st {};
    return !path.isEmpty() && lstat(QFile::encodeName(path).constData(), &st) == 0;
}
} // namespace

QBZTSBMiscView::Settings QBZTSBMiscView::settingsFromController(QBZTSBCriteriaViewCntrl* c)
{
    Settings s;
    if (!c)
        return s;
    s.isSameSearch = c->isSameSearch();
    s.isiTunes = c->isiTunes();
    s.isiPod = c->isiPod();
    s.isiPhoto = c->isiPhoto();
    s.isAperture = c->isAperture();
    s.isMail = c->isMail();
    s.isMulipleLocations = c->isMulipleLocations();
    for (const QVariant& v : c->allBasketsLabel()) {
        LabelBasket b;
        if (auto* label = qobject_cast<QBZTLabelBasketController*>(v.value<QObject*>())) {
            b.title = label->name();
            b.path = label->path();
            b.label = label->theFerrowLabel();
            b.object = v;
        } else {
            const QVariantMap m = v.toMap();
            b.title = m.value(S("title")).toString();
            b.path = m.value(S("path")).toString();
            b.label = m.value(S("label")).toInt();
            b.object = b.label;
        }
        s.labelBaskets.append(b);
    }
    QPointer<QObject> found = c->foundItemsCntrl();
    s.foundItems = [found](int tag) -> std::optional<FoundItemList> {
        auto* items = qobject_cast<QBZTFoundItemsController*>(found.data());
        if (!items)
            return std::nullopt;
        switch (tag) {
        case sblists::kiTunesTag: return items->iTunesItems();
        case sblists::kiPhotoTag: return items->iPhotoItems();
        case sblists::kApertureTag: return items->apertureItems();
        case sblists::kMailTag: return items->mailItems();
        default: return std::nullopt;
        }
    };
    return s;
}

QBZTSBMiscView::QBZTSBMiscView(QObject* parent) : QBZTSBPane(kSBMiscPane, sbText(S("Misc.title")), parent)
{
    for (const char* key : {"Misc.section.0", "Misc.section.1", "Misc.section.2", "Misc.section.3"})
        addSection(sbText(S(key)));
    for (int r = 0; r < 18; ++r)
        addCheck(S(kChecks[r].name), kChecks[r].tag, sbText(QStringLiteral("Misc.check.%1").arg(10 + r)),
                 sbText(QStringLiteral("Misc.alt.%1").arg(10 + r)));
    const QList<CriteriaControl::Item> is = paneitems::isOperators();
    const QList<CriteriaControl::Item> isIn = sbItems(S("Misc.isIn"), {1, 2});

    // 10, 11 labels.
    addPopUp(S("ferrowLabelPopup1"), is, 1);
    addPopUp(S("ferrowLabelPopup2"), {}, -1, 0);
    addRow({S("ferrowLabelCheck"), 10, {{S("popup1"), S("ferrowLabelPopup1")}, {S("popup2"), S("ferrowLabelPopup2")}}, 0});
    addPopUp(S("dupeLocPopup1"), is, 1);
    addLabel(S("dupeLocDescrFld"), sbText(S("Misc.dupeDescr")));
    addPopUp(S("dupeLocPopup2"), sbItems(S("Misc.special"), {11, 12}), 11, 1);
    addRow({S("dupeLocCheck"), 11,
            {{S("popup1"), S("dupeLocPopup1")}, {S("stringField1"), S("dupeLocDescrFld")}, {S("popup2"), S("dupeLocPopup2")}},
            0});
    // 12 location.
    addPopUp(S("itemLocPopup"), sbItems(S("Misc.in"), {1, 2}), 1);
    addCheck(S("itemLocSFoldersCheck"), 0, sbText(S("Misc.subFolders")))->setState(1);
    addField(S("itemLocFld"));
    outlets_.add(S("itemLocBtn"), CriteriaControl::Kind::PushButton)->withTitle(sbText(S("Misc.choose")));
    addOther(S("itemLocList"));
    outlets_.add(S("itemLocMinusBtn"), CriteriaControl::Kind::PushButton)->withTitle(S("-"));
    outlets_.add(S("itemLocPlusBtn"), CriteriaControl::Kind::PushButton)->withTitle(S("+"));
    addRow({S("itemLocCheck"), 12,
            {{S("popup1"), S("itemLocPopup")}, {S("check2"), S("itemLocSFoldersCheck")}, {S("field1"), S("itemLocFld")},
             {S("btn1"), S("itemLocBtn")}, {S("btn3"), S("itemLocPlusBtn")}, {S("btn2"), S("itemLocMinusBtn")},
             {S("tableView1"), S("itemLocList")}},
            1});
    // 13 to 17 each group.
    PlainControl* matrix = outlets_.add(S("eachGroupMtx"), CriteriaControl::Kind::Matrix);
    matrix->withItems(sbItems(S("Misc.eachGroup"), {0, 1}), -1);
    addRow({S("eachGroupCheck"), 13, {{S("matrix"), S("eachGroupMtx")}}, 2});
    // Each date row has controls of its own, on its own line: ticked
    // together, the two rules may differ (the newest modified, the oldest
    // created).
    for (const bool modified : {false, true}) {
        const QString p = modified ? S("dateModGroup") : S("date");
        addPopUp(p + S("Popup1"), is, 1, modified ? kDateModifiedPopupTag : 4);
        addPopUp(p + S("Popup2"), sbItems(S("Misc.date"), {1, 2}), 1);
        addCheck(p + S("MultipleCheck"), 0, sbText(S("Misc.ties")));
        addRow({modified ? S("dateModGroupCheck") : S("dateCreaGroupCheck"), modified ? 15 : 14,
                {{S("popup1"), p + S("Popup1")}, {S("popup2"), p + S("Popup2")}, {S("check2"), p + S("MultipleCheck")}},
                2});
    }
    for (const char* p : {"sizeGroup", "bitRate"}) {
        const QString n = S(p);
        addPopUp(n + S("Popup1"), is, 1, n == S("sizeGroup") ? 5 : 6);
        addPopUp(n + S("Popup2"), sbItems(QStringLiteral("Misc.%1").arg(n), {1, 2}), 1);
        addCheck(n + S("MultipleCheck"), 0, sbText(S("Misc.ties")));
        addRow({n == S("sizeGroup") ? S("sizeGroupCheck") : S("bitRateCheck"), n == S("sizeGroup") ? 16 : 17,
                {{S("popup1"), n + S("Popup1")}, {S("popup2"), n + S("Popup2")}, {S("check2"), n + S("MultipleCheck")}},
                2});
    }
    // 18 to 27 applications.
    for (int tag = 7; tag <= 16; ++tag) {
        const QString p = appPrefix(tag);
        if (tag % 2) {
            addPopUp(p + S("LibPopup"), is, 1, tag);
            addRow({p + S("LibCheck"), criterionOfAppTag(tag), {{S("popup1"), p + S("LibPopup")}}, 3});
        } else {
            addPopUp(p + S("IsInPopup"), isIn, 1, tag);
            addOther(p + S("IsInList"), tag);
            addRow({p + S("IsInCheck"), criterionOfAppTag(tag),
                    {{S("popup1"), p + S("IsInPopup")}, {S("tableView1"), p + S("IsInList")}}, 3});
        }
    }
    // The iPod has no list: its is-in row is not shown.
    ctl(S("iPodIsInCheck"))->setHidden(true);
    ctl(S("iPodIsInPopup"))->setHidden(true);
    ctl(S("iPodIsInList"))->setHidden(true);

    // Names.
    const QString invalid = sbText(S("Misc.invalid"));
    names_.insert(0, {{S("invalidString"), invalid}, {S("MustBeGreater"), QString()}, {S("ExtraStr"), sbText(S("Misc.alt.10"))}});
    names_.insert(1, {{S("invalidString"), invalid}, {S("MustBeGreater"), sbText(S("Misc.dupeDescr"))},
                      {S("ExtraStr"), sbText(S("Misc.alt.11"))}});
    names_.insert(2, {{S("invalidString"), sbText(S("Misc.noPath"))}, {S("MustBeGreater"), QString()},
                      {S("ExtraStr"), sbText(S("Misc.pathsWord"))}});
    names_.insert(3, {{S("invalidString"), QString()}, {S("MustBeGreater"), QString()}, {S("ExtraStr"), sbText(S("Misc.section.2"))}});
    const char* libNames[5] = {"in iTunes' library", "in iPod's library", "in iPhoto's library", "in Aperture's library",
                               "in Mail's mailboxes"};
    const char* owners[5] = {"iTunes'", "iPod's", "iPhoto's", "Aperture's", "Mail's"};
    for (int i = 0; i < 5; ++i) {
        names_.insert(7 + 2 * i, {{S("name"), StringTable::localized(S(libNames[i]))}});
        names_.insert(8 + 2 * i, {{S("invalidString"), sbText(S("Misc.noPath"))},
                                  {S("ExtraStr"), sbText(S("Misc.pathsWord"))},
                                  {S("name"), sbText(S("Misc.alt.19"))},
                                  {S("ExtraStr2"), StringTable::localized(S(owners[i]))}});
    }

    lists_ = std::make_unique<QBZTSBLibraryLists>(QString());
    lists_->setRowActive([this](int tag) {
        CriteriaControl* c = ctl(appPrefix(tag) + S("IsInCheck"));
        return c->state() == 1 && c->isEnabled();
    });
    connect(lists_.get(), &QBZTSBLibraryLists::summaryNeedsUpdate, this, [this] { updateCriteriaSummary(); });
    setSettings({});
    startObservingInstall();
}

QBZTSBMiscView::~QBZTSBMiscView() = default;

void QBZTSBMiscView::installCriteriaNotification(const Notification& n)
{
    QBZTSBPane::installCriteriaNotification(n);
    // The lists speak to the panel window from now on.
    lists_->setWindowObject(windowIdString());
    emit controlsChanged();
}

void QBZTSBMiscView::initializeViewsWithWidth(double width, QBZTSBCriteriaViewCntrl* controller)
{
    QBZTSBPane::initializeViewsWithWidth(width, controller);
    if (controller)
        setSettings(settingsFromController(controller));
}

void QBZTSBMiscView::setSettings(const Settings& settings)
{
    settings_ = settings;
    lists_->setFoundItemsSource(settings_.foundItems);
    for (int r = 0; r < rows_.size(); ++r) {
        ctl(rows_[r].check)->setEnabled(true);
    }
    setupLabelMenus();
    setupGroupControls();
    setupAppSupportControls();
    ctl(S("iPodIsInCheck"))->setEnabled(false);
    updateAllRows();
    for (int tag = 7; tag <= 15; tag += 2)
        enableIsInControlsWithSender(tag);
    emit controlsChanged();
}

CriteriaControl* QBZTSBMiscView::checkOfRow(int criterion) const
{
    return ctl(rows_.value(rowIndex(criterion)).check);
}

bool QBZTSBMiscView::appFlag(int tag) const
{
    switch ((tag - 7) / 2) {
    case 0: return settings_.isiTunes;
    case 1: return settings_.isiPod;
    case 2: return settings_.isiPhoto;
    case 3: return settings_.isAperture;
    case 4: return settings_.isMail;
    default: return false;
    }
}

// ---- Set-up ------------------------------------------------------------------------------------------------

void QBZTSBMiscView::setupLabelMenus()
{
    QList<CriteriaControl::Item> labels;
    const QList<LabelBasket>& baskets = settings_.labelBaskets;
    QStringList titles;
    for (int n = int(baskets.size()) - 1; n >= 0; --n) {
        QString title = baskets[n].title;
        for (int counter = 1; titles.contains(title); ++counter)
            title = QStringLiteral("%1 - %2").arg(baskets[n].title).arg(counter);
        titles.append(title);
        CriteriaControl::Item item{n, title, true};
        item.representedObject = baskets[n].object.isValid() ? baskets[n].object : QVariant(baskets[n].label);
        labels.prepend(item);
    }
    static_cast<PlainControl*>(outlets_.plain(S("ferrowLabelPopup2")))
        ->withItems(labels, labels.isEmpty() ? -1 : labels.first().tag);
    QList<CriteriaControl::Item> dupe = labels;
    dupe += sbItems(S("Misc.special"), {11, 12});
    outlets_.plain(S("dupeLocPopup2"))->withItems(dupe, dupe.first().tag);
    ferrowLabelState_ = QList<int>(labels.size(), 0);
    dupeLocState_ = QList<int>(labels.size(), 0);
    itemMenu_[0] = itemMenu_[1] = -1;
    currState_[0] = currState_[1] = 0;
    ctl(S("ferrowLabelCheck"))->setEnabled(!baskets.isEmpty());
    ctl(S("dupeLocCheck"))->setEnabled(!baskets.isEmpty() && settings_.isSameSearch);
}

void QBZTSBMiscView::setupGroupControls()
{
    if (settings_.isSameSearch)
        return;
    for (const char* c : {"eachGroupCheck", "dateCreaGroupCheck", "dateModGroupCheck", "sizeGroupCheck", "bitRateCheck"})
        ctl(S(c))->setEnabled(false);
}

void QBZTSBMiscView::setupAppSupportControls()
{
    for (int tag = 7; tag <= 15; tag += 2) {
        const QString p = appPrefix(tag);
        if (!appFlag(tag)) {
            ctl(p + S("LibCheck"))->setEnabled(false);
            ctl(p + S("IsInCheck"))->setEnabled(false);
        }
        if (!settings_.isMulipleLocations)
            ctl(p + S("LibCheck"))->setEnabled(false);
    }
}

// ---- Label pop-ups -----------------------------------------------------------------------------------------

QImage QBZTSBMiscView::labelItemImage(int itemTag) const
{
    if (itemTag < 0 || itemTag >= 10 || itemTag >= settings_.labelBaskets.size())
        return {};
    const QList<QImage> images = Labelmages();
    const int label = settings_.labelBaskets.at(itemTag).label;
    if (label < 0 || label >= images.size() || images.at(label).isNull())
        return {};
    return images.at(label).scaled(8, 16, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

QString QBZTSBMiscView::labelItemToolTip(int itemTag) const
{
    if (itemTag < 0 || itemTag >= 10 || itemTag >= settings_.labelBaskets.size())
        return {};
    return settings_.labelBaskets.at(itemTag).path;
}

CriteriaControl* QBZTSBMiscView::labelPopup(int popupTag) const
{
    return ctl(popupTag == 0 ? S("ferrowLabelPopup2") : S("dupeLocPopup2"));
}

bool QBZTSBMiscView::validateLabelItem(int popupTag, int itemTag) const
{
    if (itemTag >= 10 || itemTag < 0)
        return true;
    const QList<int>& other = labelState(popupTag == 0 ? 1 : 0);
    return itemTag >= other.size() || other[itemTag] != 1;
}

void QBZTSBMiscView::labelPopupWillOpen(int popupTag)
{
    CriteriaControl* popup = labelPopup(popupTag);
    const QList<int>& state = labelState(popupTag);
    for (const CriteriaControl::Item& item : popup->items()) {
        if (item.tag < 10) {
            popup->setItemState(item.tag, state.value(item.tag));
            popup->setItemEnabled(item.tag, validateLabelItem(popupTag, item.tag));
        }
    }
    itemMenu_[popupTag] = popup->selectedTag();
    currState_[popupTag] = 0;
    for (const CriteriaControl::Item& item : popup->items())
        if (item.tag == itemMenu_[popupTag])
            currState_[popupTag] = item.state;
    emit controlsChanged();
}

void QBZTSBMiscView::clearLabels(int popupTag)
{
    CriteriaControl* popup = labelPopup(popupTag);
    QList<int>& state = popupTag == 0 ? ferrowLabelState_ : dupeLocState_;
    for (const CriteriaControl::Item& item : popup->items())
        if (item.tag < 10)
            popup->setItemState(item.tag, 0);
    state.fill(0);
}

void QBZTSBMiscView::pickLabelItem(int popupTag, int itemTag)
{
    CriteriaControl* popup = labelPopup(popupTag);
    QList<int>& state = popupTag == 0 ? ferrowLabelState_ : dupeLocState_;
    if (!validateLabelItem(popupTag, itemTag)) {
        PaneBeep();
        return;
    }
    popup->selectTag(itemTag);
    auto setSpecials = [&](int on) {
        for (const CriteriaControl::Item& item : popup->items())
            if (item.tag >= 10)
                popup->setItemState(item.tag, item.tag == on ? 1 : 0);
    };
    if (itemTag >= 10) {
        clearLabels(popupTag);
        setSpecials(itemTag);
        currState_[popupTag] = 1;
    } else {
        int now;
        if (itemTag == itemMenu_[popupTag]) {
            now = currState_[popupTag] == 1 ? 0 : 1;
        } else {
            now = state.value(itemTag) == 1 ? 0 : 1;
        }
        popup->setItemState(itemTag, now);
        if (itemTag < state.size())
            state[itemTag] = now;
        setSpecials(-1);
        currState_[popupTag] = now;
    }
    itemMenu_[popupTag] = itemTag;
    emit controlsChanged();
    updateCriteriaSummary();
}

void QBZTSBMiscView::setMultiplePopupValue(const QVariantList& values, int popupTag)
{
    CriteriaControl* popup = labelPopup(popupTag);
    clearLabels(popupTag);
    for (const CriteriaControl::Item& item : popup->items())
        if (item.tag >= 10)
            popup->setItemState(item.tag, 0);
    currState_[popupTag] = 0;
    itemMenu_[popupTag] = -1;
    QList<int>& state = popupTag == 0 ? ferrowLabelState_ : dupeLocState_;
    for (const QVariant& v : values) {
        const int value = v.toInt();
        if (value >= 10) {
            pickLabelItem(popupTag, value);
            continue;
        }
        // Saved values are label numbers: the item whose basket has it.
        for (int i = 0; i < settings_.labelBaskets.size(); ++i) {
            if (settings_.labelBaskets[i].label == value) {
                popup->setItemState(i, 1);
                popup->selectTag(i);
                if (i < state.size())
                    state[i] = 1;
                break;
            }
        }
    }
    labelPopupWillOpen(popupTag);
}

// ---- Actions -----------------------------------------------------------------------------------------------

void QBZTSBMiscView::followTieCheck(const QString& popup, const QString& check)
{
    CriteriaControl* p = ctl(popup);
    ctl(check)->setEnabled(p->isEnabled() && p->selectedTag() == 1);
}

void QBZTSBMiscView::basicsAction(int tag)
{
    switch (tag) {
    case 4: followTieCheck(S("datePopup1"), S("dateMultipleCheck")); break;
    case kDateModifiedPopupTag: followTieCheck(S("dateModGroupPopup1"), S("dateModGroupMultipleCheck")); break;
    case 5: followTieCheck(S("sizeGroupPopup1"), S("sizeGroupMultipleCheck")); break;
    case 6: followTieCheck(S("bitRatePopup1"), S("bitRateMultipleCheck")); break;
    default:
        if (tag >= 7 && tag <= 16) {
            if (tag % 2) {
                enableIsInControlsWithSender(tag);
            } else {
                CriteriaControl* popup = ctl(appPrefix(tag) + S("IsInPopup"));
                lists_->setIsInIsNot(tag, popup->selectedTag() == 2 && popup->isEnabled());
            }
        }
        break;
    }
    emit controlsChanged();
    updateCriteriaSummary();
}

void QBZTSBMiscView::switchRowsOff(const QList<int>& criteria)
{
    for (int c : criteria) {
        CriteriaControl* check = checkOfRow(c);
        check->setState(0);
        updateCriteriaControl(check, controlsDict(rowIndex(c)));
    }
}

void QBZTSBMiscView::enableIsInControlsWithSender(int tag)
{
    const int libTag = tag % 2 ? tag : tag - 1;
    const QString p = appPrefix(libTag);
    CriteriaControl* isIn = ctl(p + S("IsInCheck"));
    isIn->setEnabled(!ctl(p + S("LibPopup"))->isEnabled() && appFlag(libTag) && libTag != 9);
    if (libTag == 9)
        isIn->setEnabled(false);   // the iPod has no list
    // The is-in popup and its list are live whenever the is-in row can be
    // chosen, ticked or not: the choice can be prepared before the tick.
    for (const QString& name : {p + S("IsInPopup"), p + S("IsInList")})
        ctl(name)->setEnabled(isIn->isEnabled());
    if (libTag != 9)
        lists_->setIsInIsNot(libTag + 1, ctl(p + S("IsInPopup"))->selectedTag() == 2 &&
                                             ctl(p + S("IsInPopup"))->isEnabled());
}

void QBZTSBMiscView::checksAction(CriteriaControl* check)
{
    if (!check)
        return;
    int row = -1;
    for (int r = 0; r < rows_.size(); ++r)
        if (ctl(rows_[r].check) == check)
            row = r;
    if (row < 0) {
        updateCriteriaSummary();
        return;
    }
    const int tag = check->tag();
    const bool on = check->state() == 1 && check->isEnabled();
    const ControlsDict dict = controlsDict(row);
    switch (tag) {
    case 0:
        if (!on)
            clearLabels(0);
        updateCriteriaControl(check, dict);
        break;
    case 1:
        updateCriteriaControl(check, dict);
        if (!on)
            clearLabels(1);
        break;
    case 2:
        updateCriteriaControl(check, dict);
        if (on) {
            updatePathField();
            selectLocationRow(selectedLocation_);
        }
        break;
    case 3:
        updateCriteriaControl(check, dict);
        if (on) {
            switchRowsOff({14, 15, 16, 17});
            if (ctl(S("eachGroupMtx"))->selectedTag() < 0)
                ctl(S("eachGroupMtx"))->selectTag(0);   // a choice is always written
        }
        break;
    case 4: {
        updateCriteriaControl(check, dict);
        if (on) {
            switchRowsOff({13, 16, 17});
            if (check == ctl(S("dateCreaGroupCheck")))
                followTieCheck(S("datePopup1"), S("dateMultipleCheck"));
            else
                followTieCheck(S("dateModGroupPopup1"), S("dateModGroupMultipleCheck"));
        }
        break;
    }
    case 5:
        updateCriteriaControl(check, dict);
        if (on) {
            switchRowsOff({14, 15, 17, 13});
            followTieCheck(S("sizeGroupPopup1"), S("sizeGroupMultipleCheck"));
        }
        break;
    case 6:
        updateCriteriaControl(check, dict);
        if (on) {
            switchRowsOff({14, 15, 16, 13});
            followTieCheck(S("bitRatePopup1"), S("bitRateMultipleCheck"));
        }
        break;
    default:
        // An is-in check leaves its popup and list as its row's
        // availability set them.
        if (tag % 2 || tag == sblists::kiPodTag)
            updateCriteriaControl(check, dict);
        if (tag % 2) {
            enableIsInControlsWithSender(tag);
        } else if (tag != sblists::kiPodTag) {
            const QString p = appPrefix(tag);
            CriteriaControl* popup = ctl(p + S("IsInPopup"));
            lists_->prepareToLoad(tag, on, popup->selectedTag() == 2 && popup->isEnabled());
            emit controlsChanged();
            return;   // the lists update the summary
        }
        break;
    }
    emit controlsChanged();
    updateCriteriaSummary();
}

// ---- Location row ------------------------------------------------------------------------------------------

void QBZTSBMiscView::updatePathField()
{
    const QString text = ctl(S("itemLocFld"))->text();
    CriteriaControl* plus = ctl(S("itemLocPlusBtn"));
    const bool exists = !text.isEmpty() && pathExists(text);
    pathFieldNamesNothing_ = !text.isEmpty() && !exists;
    plus->setEnabled(exists && ctl(S("itemLocCheck"))->state() == 1);
    emit controlsChanged();
}

void QBZTSBMiscView::controlTextDidChange(const QString& fieldName)
{
    if (fieldName == S("itemLocFld"))
        updatePathField();
    else
        updateCriteriaSummary();
}

void QBZTSBMiscView::addPathAction()
{
    const QString text = ctl(S("itemLocFld"))->text();
    if (text.isEmpty() || !pathExists(text))
        return;
    if (!locationsArray_)
        locationsArray_ = QStringList();
    QString path = QDir::cleanPath(QFileInfo(text).absoluteFilePath());
    while (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    if (locationsArray_->contains(path)) {
        PaneBeep();
        return;
    }
    locationsArray_->append(path);
    ctl(S("itemLocFld"))->setText(QString());
    pathFieldNamesNothing_ = false;
    ctl(S("itemLocPlusBtn"))->setEnabled(false);
    emit locationsChanged();
    emit controlsChanged();
    updateCriteriaSummary();
}

void QBZTSBMiscView::removePathAction()
{
    if (!locationsArray_ || selectedLocation_ < 0 || selectedLocation_ >= locationsArray_->size())
        return;
    locationsArray_->removeAt(selectedLocation_);
    selectedLocation_ = -1;
    ctl(S("itemLocMinusBtn"))->setEnabled(false);
    ctl(S("itemLocPlusBtn"))->setEnabled(true);
    emit locationsChanged();
    emit controlsChanged();
    updateCriteriaSummary();
}

void QBZTSBMiscView::selectLocationRow(int row)
{
    const bool valid = locationsArray_ && row >= 0 && row < locationsArray_->size();
    selectedLocation_ = valid ? row : -1;
    if (valid) {
        ctl(S("itemLocFld"))->setText(locationsArray_->at(row));
        updatePathField();
    }
    ctl(S("itemLocMinusBtn"))->setEnabled(valid && ctl(S("itemLocCheck"))->state() == 1);
    emit controlsChanged();
}

void QBZTSBMiscView::directoryChosen(const QString& path)
{
    if (path.isEmpty())
        return;
    ctl(S("itemLocFld"))->setText(QDir::cleanPath(QFileInfo(path).absoluteFilePath()));
    updatePathField();
}

// ---- Writing and restoring -----------------------------------------------------------------------------------

PaneDict QBZTSBMiscView::allDicts()
{
    PaneDict p = QBZTSBPane::allDicts();
    for (int r = 0; r < p.allControlsDicts.size(); ++r) {
        ControlsDict& d = p.allControlsDicts[r];
        const int criterion = 10 + r;
        if (criterion == 12)
            d.setMarker(S("locationsArray"), locationsArray_.value_or(QStringList()));
        else if (isForDescrString() && criterion >= 19 && criterion % 2 == 1) {
            // The sentences read a label as its icon and two blanks, then
            // the text: the entries' plain labels get that place.
            QVariantList entries = criterion == 21 ? QVariantList() : lists_->chosenEntries(criterion - 11);
            for (QVariant& e : entries) {
                QVariantMap m = e.toMap();
                m.insert(S("name"), QString(QChar(0xFFFC)) + S("  ") + m.value(S("name")).toString());
                e = m;
            }
            d.setMarker(S("locationsArray"), entries);
        }
    }
    return p;
}

void QBZTSBMiscView::criteriaValue(QVariantMap* c)
{
    for (int criterion = 10; criterion <= 27; ++criterion) {
        if (criterion == 21)
            continue;
        const int r = rowIndex(criterion);
        CriteriaControl* check = ctl(rows_[r].check);
        const bool on = check->state() == 1 && check->isEnabled();
        if (criterion == 12) {
            // A list without paths is no criterion: the row goes off.
            if (on && locationsArray_ && !locationsArray_->isEmpty()) {
                c->insert(S("isLocation"), true);
                c->insert(S("locationStruct"),
                          QVariantMap{{S("whichItem"), ctl(S("itemLocPopup"))->selectedTag()},
                                      {S("path"), QString()},
                                      // An array, as the basket record stores it.
                                      {S("paths"), QVariant(*locationsArray_).toList()},
                                      {S("searchSubFolder"), ctl(S("itemLocSFoldersCheck"))->state() == 1}});
                continue;
            }
            if (on) {
                check->setState(0);
                checksAction(check);
            }
            c->insert(S("isLocation"), false);
            locationsArray_.reset();
            emit locationsChanged();
            continue;
        }
        const bool isIn = criterion >= 19 && criterion % 2 == 1;
        if (isIn && on) {
            const int tag = criterion - 11;
            const QVariantList chosen = lists_->chosenEntries(tag);
            if (lists_->savedChoiceLost(tag) && chosen.isEmpty()) {
                // The saved lists are gone: the criterion stays, and selects
                // nothing (never every item of the other criteria).
                c->insert(criterionFlagKey(criterion), true);
                c->insert(criterionStructKey(criterion),
                          QVariantMap{{S("whichItem"), ctl(appPrefix(tag) + S("IsInPopup"))->selectedTag()},
                                      {S("libArray"), QVariantList()},
                                      {S("libArrayLost"), true}});
                continue;
            }
            if (!lists_->list(tag) || chosen.isEmpty()) {
                c->insert(criterionFlagKey(criterion), false);   // the check stays ticked
                continue;
            }
            c->insert(criterionFlagKey(criterion), true);
            c->insert(criterionStructKey(criterion),
                      QVariantMap{{S("whichItem"), ctl(appPrefix(tag) + S("IsInPopup"))->selectedTag()},
                                  {S("libArray"), chosen}});
            continue;
        }
        writeRow(check, controlsDict(r), c);
    }
}

void QBZTSBMiscView::setButtonsValues(const QVariantMap& c)
{
    auto restoreCheck = [&](int criterion) {
        const bool on = flag(c, criterionFlagKey(criterion));
        checkOfRow(criterion)->setState(on ? 1 : 0);
        return on && c.contains(criterionStructKey(criterion));
    };
    auto sub = [&](int criterion) { return c.value(criterionStructKey(criterion)).toMap(); };
    for (int criterion : {10, 11}) {
        if (restoreCheck(criterion)) {
            const QString p = criterion == 10 ? S("ferrowLabelPopup") : S("dupeLocPopup");
            selectTag(p + S("1"), sub(criterion).value(S("whichItem")));
            setMultiplePopupValue(sub(criterion).value(S("whichItems")).toList(), criterion - 10);
        }
        checksAction(checkOfRow(criterion));
    }
    // 12: the list, or the single path of a location basket.
    locationsArray_.reset();
    if (restoreCheck(12)) {
        const QVariantMap s = sub(12);
        const QVariant paths = s.value(S("paths"));
        if (paths.typeId() == QMetaType::QVariantList || paths.typeId() == QMetaType::QStringList)
            locationsArray_ = paths.toStringList();
        else
            locationsArray_ = QStringList{s.value(S("path")).toString()};
        selectTag(S("itemLocPopup"), s.value(S("whichItem")));
        ctl(S("itemLocSFoldersCheck"))->setState(s.value(S("searchSubFolder")).toBool() ? 1 : 0);
    }
    emit locationsChanged();
    checksAction(checkOfRow(12));
    if (restoreCheck(13)) {
        ctl(S("eachGroupMtx"))->selectTag(-1);
        ctl(S("eachGroupMtx"))->selectTag(sub(13).value(S("whichItem")).toInt());
    }
    checksAction(checkOfRow(13));
    for (int criterion : {14, 15, 17, 16}) {
        const QString p = criterion == 14 ? S("date") : criterion == 15 ? S("dateModGroup")
                        : criterion == 16 ? S("sizeGroup") : S("bitRate");
        if (restoreCheck(criterion)) {
            selectTag(p + S("Popup1"), sub(criterion).value(S("whichItem")));
            selectTag(p + S("Popup2"), sub(criterion).value(S("whichItem2")));
            ctl(p + S("MultipleCheck"))->setState(sub(criterion).value(S("multipleReport")).toBool() ? 1 : 0);
        }
        checksAction(checkOfRow(criterion));
    }
    for (int tag = 7; tag <= 15; tag += 2) {
        const QString p = appPrefix(tag);
        if (settings_.isMulipleLocations && appFlag(tag)) {
            if (restoreCheck(criterionOfAppTag(tag)))
                selectTag(p + S("LibPopup"), sub(criterionOfAppTag(tag)).value(S("whichItem")));
            checksAction(ctl(p + S("LibCheck")));
        }
        const int isInTag = tag + 1;
        if (isInTag == sblists::kiPodTag || !appFlag(tag))
            continue;
        const int criterion = criterionOfAppTag(isInTag);
        if (restoreCheck(criterion)) {
            selectTag(p + S("IsInPopup"), sub(criterion).value(S("whichItem")));
            lists_->restoreSavedChoice(isInTag, sub(criterion).value(S("libArray")).toList());
        }
        checksAction(ctl(p + S("IsInCheck")));
    }
    for (int tag = 7; tag <= 15; tag += 2)
        enableIsInControlsWithSender(tag);
    emit controlsChanged();
    updateCriteriaSummary();
}

void QBZTSBMiscView::setIsPriority(const QVariantMap& settings)
{
    if (!settings.contains(S("isPriority"))) {
        isPriority_ = false;
        return;
    }
    priorityLocInfo_.clear();
    isPriority_ = settings.value(S("isPriority")).toBool();
    if (isPriority_)
        priorityLocInfo_ = settings.value(S("priorityLocationsInfo")).toList();
}

void QBZTSBMiscView::setStopGatherWithTag(const QVariant& tag, bool stop)
{
    if (stop)
        lists_->stopGather(tag.isValid() ? tag.toInt() : 0);
}

// ---- Loaders -----------------------------------------------------------------------------------------------

void RegisterSBMiscPane()
{
    RegisterSBPaneLoader(kSBMiscPane, [](double width, QBZTSBCriteriaViewCntrl* controller) {
        auto* pane = new QBZTSBMiscView;
        pane->initializeViewsWithWidth(width, controller);
        return pane;
    });
}

void RegisterSmartBasketPanes()
{
    RegisterSBAttributesPane();
    RegisterSBMiscPane();
    RegisterSBMusicPane();
    RegisterSBPhotoPane();
}

} // namespace ferrow
