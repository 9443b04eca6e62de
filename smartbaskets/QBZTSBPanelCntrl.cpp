/*
 * Carries a smart basket from the panes' criteria to a saved record and on to the basket column,
 * with the sheet or without it. showPanel, basketWithLocation and basketWithStrategy prepare the
 * shared state (the background flag, the modify state with its old record, the name field) and
 * fill the panes where needed. performAction then reads that state: it collects and checks the
 * criteria, settles the name, stores the record and calls the column. The entry functions must
 * therefore set the state before performAction runs, and the modify state has to last until the
 * column has been called. Separately, criteriaAppSuppIsIn and updateAppSuppCriteria form a request
 * and its answer for a found items controller.
 */
#include "QBZTSBPanelCntrl.h"

#include "baskets/QBZTBasketCntrl.h"
#include "baskets/QBZTBasketControllers.h"
#include "baskets/QBZTSmartBasketCriteria.h"
#include "baskets/SmartBasketKeys.h"
#include "criteria/CriteriaText.h"
#include "criteria/PaneOutlets.h"
#include "foundation/DescriptionData.h"
#include "foundation/GlobalState.h"
#include "foundation/LocationBasketIds.h"
#include "foundation/QBFerrowAppColumnSessions.h"
#include "foundation/QBZTErrorDelegate.h"
#include "platform/NotificationCenter.h"
#include "platform/ObjectRegistry.h"
#include "platform/StringTable.h"
#include "results/QBZTFoundItemsController.h"
#include "results/QBZTResultPanel.h"
#include "results/ResultPreferences.h"

#include <QTextCursor>
#include <QTextDocument>

namespace ferrow {

namespace sk = smartkeys;

namespace {

// This preference maps basket names to their records, but also holds the "Last Basket id" number
// beside them. That is why setBasketID skips entries that are not maps and isNameAlreadyTaken
// refuses the counter's key as a name.
const QString kBaskets = QStringLiteral("Baskets");
const QString kLastBasketId = QStringLiteral("Last Basket id");
const QString kBasketIdKey = QStringLiteral("Basket id");
const QString kBasketType = QStringLiteral("Basket type");
const QString kCriteria = QStringLiteral("Criteria");
const QString kColumns = QStringLiteral("Columns");
const QString kDescriptionData = QStringLiteral("Description Data");

// The names of the two built-in baskets, always taken.
const QStringList& builtInNames()
{
    static const QStringList names{QStringLiteral("An item of each duplicate group"),
                                   QStringLiteral("All but one item of each duplicate group")};
    return names;
}

// One presenter serves the controllers of the whole process. Being a local static, it is built at
// first use, so it can be installed before other statics of the program are ready.
QBZTSBPanelCntrl::SheetPresenter& presenter()
{
    static QBZTSBPanelCntrl::SheetPresenter p;
    return p;
}

// "Last Basket id": 2 when absent or unreadable, never below 2.
qint64 lastBasketId(const QVariantMap& baskets)
{
    const QVariant v = baskets.value(kLastBasketId);
    bool ok = false;
    // A string leaves ok false even if it spells a number. A stored 41 gives 41, so the next new
    // basket gets 42; the text "41" or a missing entry gives 2, so the next one gets 3.
    const qint64 id = v.typeId() == QMetaType::QString ? 0 : v.toLongLong(&ok);
    return ok && id > 2 ? id : 2;
}

} // namespace

QBZTSBPanelCntrl::QBZTSBPanelCntrl(QBZTBasketCntrl* delegate, const QVariantMap& settings)
    : delegate_(delegate)
    , settings_(settings)
{
    // Must come first: it builds the criteria view controller that the next line uses.
    awakeFromNib();
    if (QBZTSBCriteriaSuperview* misc = criteriaViewCntrl_->miscView())
        misc->setIsPriority(settings_);
}

QBZTSBPanelCntrl::QBZTSBPanelCntrl() { awakeFromNib(); }

QBZTSBPanelCntrl::~QBZTSBPanelCntrl()
{
    // Views are told while the panes and the summary still exist, since members are destroyed
    // after this body. The observers go too, because their callbacks hold this pointer.
    emit aboutToBeDestroyed();
    NotificationCenter::local().removeObservers(this);
}

QBZTBasketCntrl* QBZTSBPanelCntrl::delegate() const { return delegate_; }

void QBZTSBPanelCntrl::setSheetPresenter(SheetPresenter p) { presenter() = std::move(p); }

void QBZTSBPanelCntrl::awakeFromNib()
{
    // The order matters. The default name needs the base name and the counter, and the observers
    // are in place before the panes wake, so a message sent during that step would find them.
    // Observing under the panel's registry number keeps the messages of other windows' panels out.
    criteriaViewCntrl_ = std::make_unique<QBZTSBCriteriaViewCntrl>(this, &panel_);
    baseName_ = StringTable::localized(QStringLiteral("SmartBasketDefaultName"));
    basketCreatedCount_ = 1;
    createTitle_ = StringTable::localized(QStringLiteral("Create"));
    nameField_ = defaultName();
    const QString id = ObjectRegistry::idString(&panel_);
    NotificationCenter& local = NotificationCenter::local();
    local.addObserver(this, sbnote::kEnableCreateBtn, id, [this](const Notification& n) {
        enableCreateBtn(n.userInfo.value(QStringLiteral("enable")).toBool());
    });
    local.addObserver(this, sbnote::kUpdateAppSuppCriteria, id,
                      [this](const Notification& n) { updateAppSuppCriteria(n.userInfo); });
    criteriaViewCntrl_->awakeFromNib();
}

QString QBZTSBPanelCntrl::defaultName() const
{
    return criteria::formatWith(baseName_, {QString::number(basketCreatedCount_)});
}

QObject* QBZTSBPanelCntrl::foundItemsCntrl() const
{
    return settings_.value(QStringLiteral("foundItemsCntrl")).value<QObject*>();
}

QObject* QBZTSBPanelCntrl::resultPanelCntrl() const
{
    return settings_.value(QStringLiteral("resultPanelCntrl")).value<QObject*>();
}

void QBZTSBPanelCntrl::setNameFieldText(const QString& text)
{
    // Setting the same text emits nothing, which ends the round trip when a view writes the field
    // back in answer to stateChanged.
    if (text == nameField_)
        return;
    nameField_ = text;
    emit stateChanged();
}

// ---- Empty criteria, columns, validity -----------------------------------------------------------------

QVariantMap QBZTSBPanelCntrl::emptyCriteria() { return QBZTSBCriteriaViewCntrl::emptyCriteria(); }

QVariantList QBZTSBPanelCntrl::columnsForSmartBasket(bool songTags, bool exifData) const
{
    // Song wins over photo data, whether it comes from the basket or from the search. With only
    // exifData true and another search the name is "1003 no duplicate"; if the search itself was
    // for songs it is "1002 no duplicate".
    const bool same = isSameSearch();
    // The basket's own tags, or the search's.
    const bool song = songTags || settings_.value(QStringLiteral("isSearchSong"), false).toBool();
    const bool exif = exifData || settings_.value(QStringLiteral("isSearchExif"), false).toBool();
    QString name;
    if (song)
        name = same ? QStringLiteral("1002") : QStringLiteral("1002 no duplicate");
    else if (exif)
        name = same ? QStringLiteral("1003") : QStringLiteral("1003 no duplicate");
    else
        name = same ? QStringLiteral("1000") : QStringLiteral("1001");
    const QVariantMap stored = resultprefs::dictionary(QStringLiteral("List View Sessions"));
    const QVariant v = stored.value(name);
    // A stored list is taken even when it is empty; the default is used when the entry is missing
    // or is not a list.
    if (v.typeId() == QMetaType::QVariantList)
        return v.toList();
    return QBFerrowAppColumnSessions::defaultListViewSessions().value(name).toList();
}

bool QBZTSBPanelCntrl::criteriaIsValid(const QVariantMap& criteria) const
{
    static const char* const flags[] = {
        "isAlbum",        "isArtist",           "isBitRate",          "isBitRateGroup",     "isCreated",
        "isCreator",      "isDateCreatedGroup", "isDateModifiedGroup", "isDuplicateIn",     "isDuration",
        "isExtension",    "isGenre",            "isKind",             "isLabel",            "isLocation",
        "isModified",     "isName",             "isPermissions",      "isReportGroup",      "isSize",
        "isSongName",     "isFerrowLabel",      "isType",             "isYear",             "isEachiAppId",
        "isSizeGroup",    "isiTunesLib",        "isiTunesIsIn",       "isiPodLib",          "isiPhotoLib",
        "isiPhotoIsIn",   "isApertureLib",      "isApertureIsIn",     "isMailLib",          "isMailIsIn",
        "isDateTaken",    "isLatLocationTaken", "isLonLocationTaken", "isWidthPixelsSize",  "isHeightPixelsSize",
        "isOrientation",  "isCameraMake",       "isCameraModel"};
    for (const char* f : flags) {
        const QVariant v = criteria.value(QString::fromLatin1(f));
        // The value has to be a real Bool: a number 1 or the text "true" does not switch a
        // criterion on here.
        if (v.typeId() == QMetaType::Bool && v.toBool())
            return true;
    }
    return false;
}

// ---- Showing the sheet ----------------------------------------------------------------------------------

bool QBZTSBPanelCntrl::showPanel(const QVariantMap& record)
{
    // 1. The modify state. Panes that a basket made in the background (a
    // location or a strategy basket) filled are not a person's own: a new
    // basket does not start from them.
    const bool afterBackground = createInBackground_;
    // The background functions leave this flag set, and it is cleared here so that the sheet
    // closes and errors are shown again. A create that follows an earlier sheet does not reset the
    // panes, so they keep what they last held.
    createInBackground_ = false;
    oldCriteria_ = record;
    isModified_ = !record.isEmpty();
    if (isModified_) {
        // 2. Modify.
        const int id = record.value(kBasketIdKey).toInt();
        // Without a delegate no column can hold the basket, so it counts as not installed and the
        // modify-and-install button is shown.
        isInstalled_ = delegate_ && delegate_->basketWithId(id) != nullptr;
        createTitle_ = StringTable::localized(QStringLiteral("Modify"));
        const QVariantMap criteria = record.value(kCriteria).toMap();
        nameField_ = criteria.value(sk::kBasketName).toString();
        setupCriteriaToModify(criteria);
    } else {
        // 3. Create.
        if (afterBackground)
            criteriaViewCntrl_->setControlsValueFromCriteria(emptyCriteria());
        // A new basket goes into the column by itself when it is created, so it counts as
        // installed and the extra button stays hidden.
        isInstalled_ = true;
        createTitle_ = StringTable::localized(QStringLiteral("Create"));
        nameField_ = defaultName();
    }
    // 4. The modify-and-install button only for a basket not in the column.
    modifyInstallHidden_ = isInstalled_;
    emit stateChanged();
    // 5. The sheet over the result window.
    panel_.beginSheet();
    // The panel is already marked visible, so a presenter that ends the sheet within this call
    // still passes the test in endSheet.
    if (presenter())
        presenter()(*this);
    return true;
}

void QBZTSBPanelCntrl::endSheet(int code)
{
    // A second end of the same showing does nothing, so windowWillClose runs once per sheet and
    // callers need not test first.
    if (!panel_.isSheetVisible())
        return;
    panel_.endSheet(code);
    windowWillClose();
}

void QBZTSBPanelCntrl::setupCriteriaToModify(const QVariantMap& criteria)
{
    criteriaViewCntrl_->setControlsValueFromCriteria(criteria);
}

void QBZTSBPanelCntrl::enableCreateBtn(bool enable)
{
    createEnabled_ = enable;
    emit stateChanged();
}

void QBZTSBPanelCntrl::windowWillClose() { criteriaViewCntrl_->windowWillClose(); }

void QBZTSBPanelCntrl::windowDidBecomeKey()
{
    // The state is kept twice, here and in the panel that the panes ask, so both must change
    // together.
    windowIsActive_ = true;
    panel_.setWindowIsActive(true);
}

void QBZTSBPanelCntrl::windowDidResignKey()
{
    windowIsActive_ = false;
    panel_.setWindowIsActive(false);
}

// ---- Saving ---------------------------------------------------------------------------------------------

std::optional<int> QBZTSBPanelCntrl::performAction(int tag)
{
    // 1. No library list goes on loading.
    criteriaViewCntrl_->setStopGather(true);
    // Run on the way out, except when the name is taken, where the user may correct it and press
    // again. It must follow storeRecord and callBasketColumn, which still choose between create
    // and modify by isModified_.
    auto finish = [this] {
        // 13. The modify state ends.
        if (isModified_) {
            isModified_ = false;
            oldCriteria_.clear();
        }
    };
    // 2. Close.
    if (tag != kCreateTag && tag != kModifyInstallTag) {
        // A background creation has no sheet to end. The sheet's return code is 0 for a close or a
        // refusal and 1 for a save.
        if (!createInBackground_)
            endSheet(0);
        finish();
        return std::nullopt;
    }
    // 3-4. The criteria, at least one on.
    QVariantMap C = collectCriteria();
    if (refuseInvalidCriteria(C)) {
        finish();
        return std::nullopt;
    }
    // 5. The name; a taken one keeps the sheet and the state.
    const QString N = basketNameToSave();
    if (isNameAlreadyTaken(N))
        return std::nullopt;
    // 6.
    if (!createInBackground_)
        endSheet(1);
    // 7. The reader of the criteria (before the library lists are flattened).
    C.insert(sk::kBasketName, N);
    C.insert(sk::kLoadAlways, false);
    const QBZTSmartBasketCriteria reader(C);
    // 8-9. The description and the criteria to save.
    QVariantMap S = C;
    // From here the two maps differ: S goes into the preferences and gets basket ids in place of
    // objects, while C keeps the basket objects for the live column.
    const QByteArray description = descriptionForRecord(C, &S);
    // 10. Library membership: the lists without children.
    if (reader.isAppSupportIsIn()) {
        // Makes the next criteriaAppSuppIsIn send its criteria straight back instead of filling
        // the panes again.
        wasCreatedNow_ = true;
        removeFoundItems(&S);
        removeFoundItems(&C);
    }
    // 11. The record.
    const bool modifying = isModified_;
    QVariantMap record{{kDescriptionData, description}, {kCriteria, S}};
    if (modifying)
        record.insert(kColumns, oldCriteria_.value(kColumns).toList());
    else
        record.insert(kColumns, columnsForSmartBasket(reader.isSongTags(), reader.isPhotoTag()));
    const QVariantList columns = record.value(kColumns).toList();
    const std::optional<int> id = storeRecord(N, record, description);
    // Nothing was stored, so there is no id and the column is not told of a basket that has no
    // record.
    if (!id) {
        finish();
        return std::nullopt;
    }
    // 12. The basket column.
    callBasketColumn(tag, C, columns, *id);
    finish();
    return id;
}

QVariantMap QBZTSBPanelCntrl::collectCriteria() { return criteriaViewCntrl_->collectCriteria(); }

bool QBZTSBPanelCntrl::refuseInvalidCriteria(const QVariantMap& criteria)
{
    if (criteriaIsValid(criteria))
        return false;
    if (!createInBackground_) {
        // The sheet goes before the beep and the message, because the message appears in the
        // result window underneath. In background the refusal is silent and shows up as a missing
        // id.
        endSheet(0);
        PaneBeep();
        if (auto* status = qobject_cast<QBZTResultPanel*>(resultPanelCntrl()))
            status->installInfoTimer(QStringLiteral("No_Criteria"));
    }
    return true;
}

QString QBZTSBPanelCntrl::basketNameToSave() const
{
    // Trimming serves only the test for an empty name: three blanks give the default name, while "
    // Jazz " is saved with its blanks.
    const QString typed = nameField_.trimmed();
    return typed.isEmpty() ? defaultName() : nameField_;
}

QByteArray QBZTSBPanelCntrl::descriptionForRecord(const QVariantMap& criteria, QVariantMap* saved)
{
    std::unique_ptr<QTextDocument> D = criteriaViewCntrl_->storableDescription();
    if (!criteriaViewCntrl_->hasSummary())
        D->clear();
    // One position runs through both calls, so the ids of the duplicate criterion are matched with
    // images after those the label criterion has used up.
    int position = 0;
    if (saved->value(sk::kIsFerrowLabel).toBool())
        changeLabelNamesWithColorNames(
            D.get(), saved->value(sk::kFerrowLabelStruct).toMap().value(sk::kWhichItems).toList(), &position);
    if (saved->value(sk::kIsDuplicateIn).toBool())
        changeLabelNamesWithColorNames(
            D.get(), saved->value(sk::kDuplicateInStruct).toMap().value(sk::kWhichItems).toList(), &position);
    // Baskets to leave out: "ALL" for a number first, else the smart
    // baskets' ids.
    const QVariantList baskets = criteria.value(sk::kBasketArray).toList();
    if (!baskets.isEmpty()) {
        const QVariant first = baskets.first();
        if (first.typeId() == QMetaType::Int || first.typeId() == QMetaType::LongLong)
            saved->insert(sk::kBasketArray, QVariantList{sk::kAllBaskets});
        else {
            // Object pointers mean nothing in a saved record, so ids take their place; an entry
            // that is not a smart basket controller is left out.
            QVariantList ids;
            for (const QVariant& v : baskets)
                if (auto* s = qobject_cast<QBZTSmartBasketController*>(v.value<QObject*>()))
                    ids.append(s->basketId());
            saved->insert(sk::kBasketArray, ids);
        }
    }
    return descriptiondata::fromDocument(*D);
}

std::optional<int> QBZTSBPanelCntrl::storeRecord(const QString& name, const QVariantMap& record,
                                                 const QByteArray& description)
{
    Q_UNUSED(description);
    if (!GetGlobalPrefs())
        return std::nullopt;
    // The whole dictionary is read, changed and written back, so the counter and the record are
    // saved in one step. The name must have passed isNameAlreadyTaken, since the insert below
    // replaces a record of the same name.
    QVariantMap baskets = resultprefs::dictionary(kBaskets);
    QVariantMap r = record;
    int id = 0;
    if (isModified_) {
        id = oldCriteria_.value(kBasketIdKey).toInt();
        // The record is written anew: a basket the user modified is the
        // user's own, no longer one made for a location or a strategy (whose
        // records go at the next start).
        const QString oldName = oldCriteria_.value(kCriteria).toMap().value(sk::kBasketName).toString();
        // Records are keyed by name, so renaming "A" to "B" would otherwise leave "A" behind with
        // the same id.
        baskets.remove(oldName);
        r.remove(kBasketType);
        RemoveBasketId(id);
    } else {
        // With a counter of 5 the new basket gets id 6 and the counter becomes 6. It does not go
        // down in this code, so the id of a deleted basket is not handed out again.
        id = int(lastBasketId(baskets) + 1);
        baskets.insert(kLastBasketId, id);
    }
    r.insert(kBasketIdKey, id);
    baskets.insert(name, r);
    resultprefs::setObject(baskets, kBaskets);
    resultprefs::save();
    lastColumns_ = r.value(kColumns).toList();
    return id;
}

void QBZTSBPanelCntrl::callBasketColumn(int tag, const QVariantMap& criteria, const QVariantList& columns,
                                        int basketId)
{
    const QString description = criteriaViewCntrl_->hasSummary() ? criteriaViewCntrl_->storableDescription()->toHtml()
                                                                  : QString();
    if (!isModified_) {
        if (delegate_)
            delegate_->createSmartBasket(criteria, description, columns, basketId);
        // Moves the default name on for the next basket, for instance from number 1 to number 2.
        // Background creations count as well.
        ++basketCreatedCount_;
        nameField_ = defaultName();
        emit stateChanged();
        return;
    }
    // A plain modify of a basket outside the column changes the stored record alone; the install
    // button also passes it to the column.
    if ((tag == kModifyInstallTag || isInstalled_) && delegate_)
        delegate_->modifySmartBasket(criteria, description, columns, basketId, false);
}

// ---- Names ------------------------------------------------------------------------------------------------

bool QBZTSBPanelCntrl::isNameAlreadyTaken(const QString& name)
{
    bool taken = builtInNames().contains(name) || name == kLastBasketId;
    if (!taken) {
        const QVariantMap baskets = resultprefs::dictionary(kBaskets);
        const QString own = isModified_ ? oldCriteria_.value(kCriteria).toMap().value(sk::kBasketName).toString()
                                        : QString();
        // While modifying, the basket's own old name is free, so it can be saved without being
        // renamed.
        taken = baskets.contains(name) && !(isModified_ && name == own);
    }
    // The background callers try one number after another, and each taken name would otherwise
    // bring up an error.
    if (taken && !createInBackground_)
        QBZTErrorDelegate::sharedControl().showError(QStringLiteral("FileNameToSaveAlreadyExist"), QString(), {name});
    return taken;
}

QString QBZTSBPanelCntrl::ferrowLabelNameWithid(int id)
{
    static const char* const names[] = {"orange", "red", "yellow", "green", "blue", "purple", "gray", "black"};
    if (id < 0 || id > 7)
        return QString();
    return StringTable::localized(QString::fromLatin1(names[id]));
}

void QBZTSBPanelCntrl::changeLabelNamesWithColorNames(QTextDocument* description, const QVariantList& ids,
                                                      int* start)
{
    if (!description || !start)
        return;
    const QChar attachment = QChar::ObjectReplacementCharacter;
    if (!description->toPlainText().contains(attachment))
        return;
    int P = *start;
    int next = 0;
    while (next < ids.size()) {
        // Read again on each turn because a replacement shifts the text behind it. The plain text
        // has one character per document position, so an index in it also serves as a cursor
        // position.
        const QString text = description->toPlainText();
        const int image = text.indexOf(attachment, P);
        if (image < 0)
            break;
        // Skips the image and the blank after it. With the image at 10 and the closing quote at
        // 19, positions 12 to 18 are replaced; if the new name is "red", P becomes 15, which is
        // where the quote now stands.
        P = image + 2;
        const int quote = text.indexOf(QLatin1Char('"'), P);
        if (quote < 0)
            continue;   // no name after this image: it uses up no id
        const int id = ids[next++].toInt();
        // An id outside 0 to 7 is used up but leaves the text as it was, so the later ids still
        // match their own images.
        const QString name = ferrowLabelNameWithid(id);
        if (name.isEmpty() || id < 0 || id > 7)
            continue;
        QTextCursor c(description);
        c.setPosition(P);
        c.setPosition(quote, QTextCursor::KeepAnchor);
        // The format comes from the character before the quote, the end of the old name, so the
        // new name looks like the one it replaces.
        const QTextCharFormat f = c.charFormat();
        c.insertText(name, f);
        P += name.size();
    }
    *start = P;
}

void QBZTSBPanelCntrl::removeFoundItems(QVariantMap* criteria)
{
    if (!criteria)
        return;
    const QList<QPair<QString, QString>> lists{{sk::kIsiTunesIsIn, sk::kITunesIsInStruct},
                                               {sk::kIsiPhotoIsIn, sk::kIPhotoIsInStruct},
                                               {sk::kIsApertureIsIn, sk::kApertureIsInStruct},
                                               {sk::kIsMailIsIn, sk::kMailIsInStruct}};
    for (const auto& [flag, key] : lists) {
        if (!criteria->value(flag).toBool())
            continue;
        // Maps and lists are copied by value here, so the changed entry, list and struct each have
        // to be put back in turn, or the criteria would stay as they were.
        QVariantMap s = criteria->value(key).toMap();
        QVariantList entries = s.value(sk::kLibArray).toList();
        for (QVariant& e : entries) {
            QVariantMap entry = e.toMap();
            entry.insert(sk::kChild, QVariantList());
            // A name may be description data, HTML or plain text. "<b>Jazz</b>" becomes "Jazz",
            // and a string that does not look like markup is kept as it is.
            const QVariant name = entry.value(sk::kName);
            QString plain = name.toString();
            if (name.typeId() == QMetaType::QByteArray) {
                QTextDocument doc;
                if (descriptiondata::loadIntoDocument(name, &doc))
                    plain = doc.toPlainText();
            } else if (Qt::mightBeRichText(plain)) {
                QTextDocument doc;
                doc.setHtml(plain);
                plain = doc.toPlainText();
            }
            entry.insert(sk::kName, plain);
            e = entry;
        }
        s.insert(sk::kLibArray, entries);
        criteria->insert(key, s);
    }
}

// ---- Background creation -----------------------------------------------------------------------------------

std::optional<int> QBZTSBPanelCntrl::basketWithLocation(const QVariantMap& info)
{
    // 1. A free "Location: # n".
    createInBackground_ = true;
    const QString format = StringTable::localized(QStringLiteral("Location: # %d"));
    auto nameFor = [&] { return criteria::formatWith(format, {QString::number(basketCreatedCount_)}); };
    QString name = nameFor();
    // The counter is shared with the sheet's default names. If it stands at 1 and that location
    // name is taken, it moves to 2 and stays there for later baskets.
    while (isNameAlreadyTaken(name)) {
        ++basketCreatedCount_;
        name = nameFor();
    }
    // 2. The panes take the location's criteria.
    isModified_ = false;
    // A modify state left over from an open sheet would make performAction overwrite that basket
    // instead of creating one.
    oldCriteria_.clear();
    nameField_ = name;
    criteriaViewCntrl_->setupCriteriaForLocation(info.value(QStringLiteral("path")).toString(),
                                                 info.value(QStringLiteral("option")).toInt());
    // 3. Created without the sheet, then typed as a location basket.
    const std::optional<int> id = performAction(kCreateTag);
    // storeRecord writes no basket type for a new record, so the type is added afterwards, once
    // the record exists and its id is known.
    if (id)
        setBasketID(*id, 5);
    return id;
}

std::optional<int> QBZTSBPanelCntrl::basketWithStrategy(const QVariantMap& criteria)
{
    createInBackground_ = true;
    const QString base = criteria.value(sk::kBasketName).toString();
    QString name = base;
    // The given name is tried as it is, then with the counter: if "Music" is taken and the counter
    // is 3, "Music 3" is tried, then "Music 4".
    if (name.isEmpty() || isNameAlreadyTaken(name)) {
        auto numbered = [&] { return base + QLatin1Char(' ') + QString::number(basketCreatedCount_); };
        name = numbered();
        while (isNameAlreadyTaken(name)) {
            ++basketCreatedCount_;
            name = numbered();
        }
    }
    isModified_ = false;
    oldCriteria_.clear();
    nameField_ = name;
    // performAction collects the criteria from the panes again, so the saved record holds what the
    // panes took over, under the name set above, and not this map itself.
    criteriaViewCntrl_->setControlsValueFromCriteria(criteria);
    const std::optional<int> id = performAction(kCreateTag);
    if (id)
        setBasketID(*id, 6);
    return id;
}

bool QBZTSBPanelCntrl::setBasketID(int basketId, int type)
{
    if (!GetGlobalPrefs())
        return false;
    QVariantMap baskets = resultprefs::dictionary(kBaskets);
    for (auto it = baskets.begin(); it != baskets.end(); ++it) {
        if (it.value().typeId() != QMetaType::QVariantMap)
            continue;
        QVariantMap record = it.value().toMap();
        const QVariant id = record.value(kBasketIdKey);
        // Only whole-number ids are compared, so a record with a missing or textual id is passed
        // over and not mistaken for id 0.
        if ((id.typeId() == QMetaType::Int || id.typeId() == QMetaType::LongLong) && id.toLongLong() == basketId) {
            record.insert(kBasketType, type);
            it.value() = record;
            resultprefs::setObject(baskets, kBaskets);
            resultprefs::save();
            return true;
        }
    }
    return false;
}

// ---- Library membership ----------------------------------------------------------------------------------------

void QBZTSBPanelCntrl::criteriaAppSuppIsIn(const QVariantMap& criteria, QBZTFoundItemsController* sender)
{
    // The request is noted before anything is sent, since updateAppSuppCriteria ignores a message
    // when none is open.
    isForCreating_ = true;
    foundItemsController_ = sender;
    if (wasCreatedNow_) {
        wasCreatedNow_ = false;
        NotificationCenter::local().post(sbnote::kUpdateAppSuppCriteria, ObjectRegistry::idString(&panel_),
                                         {{QStringLiteral("dict"), criteria}});
        return;
    }
    // The answer to this path comes through a later message without "dict", once the library lists
    // are back in the panes.
    setupCriteriaToModify(criteria);
    // Without a Misc pane nothing restores library lists: answer at once.
    if (!criteriaViewCntrl_->miscView())
        updateAppSuppCriteria({});
}

void QBZTSBPanelCntrl::updateAppSuppCriteria(const QVariantMap& userInfo)
{
    if (!isForCreating_)
        return;
    // Closing the request first gives one answer per request; a repeated message finds nothing
    // open. The controller is held weakly, so if it has gone in the meantime the answer is
    // dropped.
    isForCreating_ = false;
    QBZTFoundItemsController* f = foundItemsController_;
    if (userInfo.contains(QStringLiteral("dict"))) {
        if (f)
            f->updateAppSuppDictCriteria(userInfo.value(QStringLiteral("dict")).toMap());
        return;
    }
    QVariantMap criteria = collectCriteria();
    // The music summary is brought up to date before the description is read, so that the HTML
    // sent along includes it.
    if (QBZTSBCriteriaSuperview* music = criteriaViewCntrl_->musicView())
        music->updateCriteriaSummary();
    criteria.insert(sk::kDescr, criteriaViewCntrl_->storableDescription()->toHtml());
    if (f)
        f->updateAppSuppDictCriteria(criteria);
}

void InstallSmartBasketPanel()
{
    // Each call builds a separate controller, and the unique pointer hands its ownership to the
    // caller.
    SetSmartBasketPanelFactory([](QBZTBasketCntrl& delegate, const QVariantMap& settings) {
        return std::make_unique<QBZTSBPanelCntrl>(&delegate, settings);
    });
}

} // namespace ferrow
