/*
 * Finds the four library applications, builds the row's view and turns its check boxes into the
 * dictionary that a search reads, and such a dictionary back into check boxes. init runs
 * ASLocations, which creates view_, and nearly everything else works through that view.
 * locationToSearch runs the application checks before it reads a library path, then fills one
 * shape for music, images or mail. Excluded libraries are kept as records in excludedItems_, while
 * the view's check boxes and excludeEnabled_ are changed in step with them. The window's id has to
 * be set before installNotification, which registers with the id it finds.
 */
#include "app/QBZTASLocationCntrl.h"

#include "engine/QBApertureSupport.h"
#include "engine/QBKWRFilesUtilities.h"
#include "engine/QBMailSupport.h"
#include "engine/QBiPhotoSupport.h"
#include "foundation/GlobalState.h"
#include "foundation/QBDocumentKinds.h"
#include "foundation/QBZTErrorDelegate.h"
#include "foundation/QBZTPreferences.h"
#include "platform/FinderInfo.h"
#include "platform/NotificationCenter.h"
#include "platform/StringTable.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QPainter>
#include <QPixmap>

namespace ferrow {

namespace {
// What the set-up needs to find an application and to draw it: creator and bundleId feed the
// search for its path, name and color the drawn badge and the row's tiles.
struct AppFacts {
    int tag;
    quint32 creator;
    const char* bundleId;
    const char* name;
    QColor color;
};
// One entry for each application that has a library of its own. The iPod has a tag but no entry,
// so loops over this table pass it by and findApplications handles it separately. The order also
// sets the place of each tile in drawnRowIcon.
const AppFacts kApps[] = {
    {QBZTASLocation::kITunes, fourCharCode("hook"), "com.apple.iTunes", "iTunes", QColor(0x3f, 0x8f, 0xd8)},
    {QBZTASLocation::kIPhoto, fourCharCode("iPho"), "com.apple.iPhoto", "iPhoto", QColor(0x5a, 0xa8, 0x4c)},
    {QBZTASLocation::kAperture, fourCharCode("fstp"), "com.apple.Aperture", "Aperture", QColor(0x55, 0x5f, 0x6d)},
    {QBZTASLocation::kMail, fourCharCode("emal"), "com.apple.Mail", "Mail", QColor(0x4a, 0x7b, 0xc9)},
};
const AppFacts* factsOf(int tag)
{
    for (const AppFacts& f : kApps)
        if (f.tag == tag)
            return &f;
    return nullptr;
}

const QString kDownloadPagePref = QStringLiteral("iTunes Download Page");
const QString kDefaultDownloadPage = QStringLiteral("https://www.apple.com/itunes/");

// One opener shared by all controllers, created at the first call. While it is empty,
// askForDownloadiTunes uses the desktop's own service.
QBZTASLocationCntrl::UrlOpener& urlOpener()
{
    static QBZTASLocationCntrl::UrlOpener opener;
    return opener;
}

QBZTErrorDelegate& alerts() { return QBZTErrorDelegate::sharedControl(); }

// A round badge with the application's initial, for an application whose
// entry names no icon the theme has.
QIcon drawnAppIcon(const QString& name, const QColor& color)
{
    QPixmap pix(36, 36);
    pix.fill(Qt::transparent);
    QPainter p(&pix);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(color.darker(130));
    p.setBrush(color);
    // The half-pixel offset puts the one-pixel outline on pixel centres: 2.5 + 31 = 33.5, which
    // leaves the same margin on both sides of the 36-pixel square.
    p.drawRoundedRect(QRectF(2.5, 2.5, 31, 31), 7, 7);
    QFont f = p.font();
    f.setBold(true);
    f.setPixelSize(19);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRect(0, 0, 36, 36), Qt::AlignCenter, name.left(1));
    return QIcon(pix);
}

// The row's own icon: the four libraries as tiles.
QIcon drawnRowIcon()
{
    QPixmap pix(36, 36);
    pix.fill(Qt::transparent);
    QPainter p(&pix);
    p.setRenderHint(QPainter::Antialiasing);
    int i = 0;
    for (const AppFacts& f : kApps) {
        // Two columns and two rows, with a step of 17 for a 15-pixel tile and a gap of 2. The
        // third application has i = 2, so column 0 and row 1, and its tile starts at (2, 19). The
        // last tile ends at 34, leaving a margin of 2 as on the near side.
        const QRectF r(2 + (i % 2) * 17, 2 + (i / 2) * 17, 15, 15);
        p.setPen(f.color.darker(130));
        p.setBrush(f.color);
        p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
        ++i;
    }
    return QIcon(pix);
}

// Takes the icon named by the application's desktop entry: first as a file, then as a theme name,
// and at last the drawn badge, so the caller gets an icon even when the entry names none.
QIcon iconOfApplication(const QString& path, const AppFacts& facts)
{
    const QString icon = QBDocumentKinds::readDesktopEntry(path).value(QStringLiteral("Icon")).toString();
    if (!icon.isEmpty()) {
        // Only an absolute path to an existing file is loaded directly; anything else, a missing
        // file included, goes on to the theme lookup.
        if (QFileInfo(icon).isAbsolute() && QFileInfo(icon).isFile())
            return QIcon(icon);
        const QIcon themed = QIcon::fromTheme(icon);
        if (!themed.isNull())
            return themed;
    }
    return drawnAppIcon(QString::fromLatin1(facts.name), facts.color);
}

// Tests whether a value is stored, not whether it is true, so a stored false wins over a fallback
// of true. The fallback serves when the key or the preferences themselves are absent.
bool prefBool(const QString& key, bool fallback)
{
    const QBZTPreferences* p = GetGlobalPrefs();
    const QVariant v = p ? p->objectForKey(key) : QVariant();
    return v.isValid() ? v.toBool() : fallback;
}
} // namespace

void QBZTASLocationCntrl::setUrlOpener(UrlOpener opener) { urlOpener() = std::move(opener); }

// A page stored in the preferences replaces the default only when it parses strictly and its
// scheme is http or https. An empty text, a malformed one or another scheme such as file gives the
// default page.
QUrl QBZTASLocationCntrl::iTunesDownloadPage()
{
    const QBZTPreferences* p = GetGlobalPrefs();
    const QString text = p ? p->objectForKey(kDownloadPagePref).toString() : QString();
    const QUrl url(text, QUrl::StrictMode);
    if (url.isValid() && (url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("http")))
        return url;
    return QUrl(kDefaultDownloadPage);
}

// The download question: "no" then "yes"; "yes" opens the page.
void QBZTASLocationCntrl::askForDownloadiTunes()
{
    const int answer = alerts().askToTheUser(
        StringTable::localized(QStringLiteral("download_iTunes"), QStringLiteral("iTunes")), {}, {},
        tr_(QStringLiteral("no")), tr_(QStringLiteral("yes")), QString());
    // "yes" is the second button, hence the alternate return; any other answer opens nothing.
    if (answer != kAlertAlternateReturn)
        return;
    const QUrl page = iTunesDownloadPage();
    if (urlOpener())
        urlOpener()(page);
    else
        QDesktopServices::openUrl(page);
}

// Creates no view. Until ASLocations has run, view_ is not ready for the methods that use it
// without a test, so controllers are made through init.
QBZTASLocationCntrl::QBZTASLocationCntrl(QObject* parent) : LocationRowController(parent) {}

// The notification handler captures this controller, so it must be removed before the object goes;
// a later post would otherwise call into freed memory.
QBZTASLocationCntrl::~QBZTASLocationCntrl() { NotificationCenter::local().removeObservers(this); }

// Returns a controller whose view is ready, or null after deleting the half-built one when the
// set-up reports failure.
QBZTASLocationCntrl* QBZTASLocationCntrl::init(QObject* parent)
{
    auto* c = new QBZTASLocationCntrl(parent);
    if (!c->ASLocations()) {
        delete c;
        return nullptr;
    }
    return c;
}

// The building function of the row and its set-up, in the order the row
// needs: the applications, the row's icon and size, the sub-rows, the note.
bool QBZTASLocationCntrl::ASLocations()
{
    view_ = new QBZTASLocation(this);
    view_->setObjectName(QStringLiteral("asLocation"));
    // The version is read once and kept here as well as in the view: the application checks and
    // the "keyList" entries depend on it.
    apertureVersion_ = QBApertureSupport::sharedControl().apertureVersionWithPath();
    view_->setApertureVersion(apertureVersion_);
    view_->awakeFromNib();
    findApplications();
    view_->setMainImage(drawnRowIcon());
    // The height returned by the change is not needed here, because the frame is set from
    // rowHeight further down.
    if (prefBool(QStringLiteral("Location Size"), false))
        changeViewInSmallSize(true, false);
    excludedItems_.clear();
    view_->addApplicationsViews();
    view_->initializeDictViews();
    view_->setUpdateInfoField();
    originalName_ = view_->mainName();
    // Comes after the small size and the remembered sub-rows are in place, since rowHeight counts
    // both: 56 or 24 for the closed row, plus the box when it is open.
    view_->setFrame(QRect(0, 0, QBZTASLocation::kRowWidth, view_->rowHeight()));
    // From here on, opening or closing a box resizes the frame; the width stays as it is.
    connect(view_, &QBZTASLocation::heightChanged, this, [this] {
        view_->setFrameSize(QSize(view_->frame().width(), view_->rowHeight()));
    });
    return true;
}

// Looks up each application and brings the view, iconPaths_ and the exclude buttons into agreement
// with the result. It needs view_, and it runs before addApplicationsViews opens the sub-rows.
void QBZTASLocationCntrl::findApplications()
{
    for (const AppFacts& f : kApps) {
        const QString path = f.tag == Tag::kAperture
                                 ? QBApertureSupport::sharedControl().apertureAppPath()
                                 : apps::findApplication(f.creator, QString::fromLatin1(f.bundleId));
        // The limit counts UTF-8 bytes, not characters, so a path with accented letters reaches it
        // sooner. A longer path is treated like an application that was not found.
        const bool found = !path.isEmpty() && path.toUtf8().size() <= 2048;
        available_[size_t(f.tag)] = found;
        if (found) {
            // Despite the name, this holds the application's own path, which later goes into the
            // entry's icon keys and the exclusion records.
            iconPaths_[size_t(f.tag)] = path;
            view_->setAppIcon(f.tag, iconOfApplication(path, f));
            view_->setAvailability(f.tag, true);
            if (f.tag == Tag::kAperture)
                view_->prepareApertureProjects(QBApertureSupport::sharedControl().sourceApertureLocationPath(), path);
            view_->initializePriorityViewWithCheckBtn(f.tag);
        } else {
            iconPaths_[size_t(f.tag)].clear();
            // An application that is absent still gets its badge, in grey instead of its own
            // colour.
            view_->setAppIcon(f.tag, drawnAppIcon(QString::fromLatin1(f.name), QColor(0xb0, 0xb0, 0xb0)));
            view_->setAvailability(f.tag, false);
        }
        setExcludeButtonEnabled(f.tag, found);
    }
    // The iPod's exclude button is never shown or usable.
    setExcludeButtonEnabled(Tag::kIPod, false);
}

void QBZTASLocationCntrl::setWindowIdString(const QString& id)
{
    windowIdString_ = id;
    view_->setWindowIdString(id);
}

// Registers once however often it is called; a second observer would handle each notification
// twice. The window id is passed at this moment, so a later setWindowIdString does not move the
// registration.
void QBZTASLocationCntrl::installNotification()
{
    if (observing_)
        return;
    observing_ = true;
    NotificationCenter::local().addObserver(this, QStringLiteral("appsSupportWasTouched"), windowIdString_,
                                            [this](const Notification& n) { appsSupportWasTouched(n.userInfo); });
}

QString QBZTASLocationCntrl::iconPath(int tag) const
{
    return tag >= 0 && tag <= 5 ? iconPaths_[size_t(tag)] : QString();
}

// ---- LocationRowController ----

QBZTScanListSuperview* QBZTASLocationCntrl::locationView() const { return view_; }

void QBZTASLocationCntrl::setTriangleEnabled(bool on) { view_->setTriangleEnabled(on); }

// The first argument has no effect: the call unticks tags 1 to 5 whatever its value. With
// needsUpdate, each box that really changes is announced, and one more notification follows at the
// end.
void QBZTASLocationCntrl::setLocationCheckValue(bool, bool needsUpdate)
{
    for (int tag = 1; tag <= 5; ++tag)
        setLocationCheckValue(false, tag, needsUpdate);
    if (needsUpdate)
        sendANotificationForLastUncheckedBtn();
}

bool QBZTASLocationCntrl::isSelected() const { return view_->isSelected(); }
void QBZTASLocationCntrl::setIsSelected(bool on) { view_->setIsSelected(on); }

// Returns the height the row should have but leaves the frame alone, so the caller applies it. The
// difference is 56 - 24 = 32: a row 200 high with its box open becomes 168, and 200 again on the
// way back. When the size is already the wanted one, the present height is returned.
int QBZTASLocationCntrl::changeViewInSmallSize(bool small, bool)
{
    const int big = QBZTASLocation::kBigHeight;
    const int h = view_->frame().height();
    if (small == view_->isSmall())
        return h;
    const int newHeight = small ? h - (big - QBZTASLocation::kSmallHeight) : h + (big - QBZTASLocation::kSmallHeight);
    view_->setIsSmall(small);
    return newHeight;
}

// ---- The entry ----

QVariantMap QBZTASLocationCntrl::musicShape(bool iTunes, const QString& library) const
{
    // Every key is present even when iTunes is off, as happens with only the iPod ticked: the
    // iTunes paths are then empty strings and "isiTunes" is false. Readers can tell the cases
    // apart by the flags.
    return {
        {QStringLiteral("isiPod"), false},
        {QStringLiteral("iPodPath"), QString()},
        {QStringLiteral("iPodIconPath"), QString()},
        {QStringLiteral("isiTunes"), iTunes},
        {QStringLiteral("iTunesPath"), iTunes ? library : QString()},
        {QStringLiteral("iTunesIconPath"), iTunes ? iconPath(Tag::kITunes) : QString()},
        {QStringLiteral("isAppSupport"), true},
        {QStringLiteral("iTunesName"), view_->check(Tag::kITunes).title},
        {QStringLiteral("iPodName"), QString()},
        {QStringLiteral("priority"), int(view_->priorityValueWithTag(Tag::kITunes))},
    };
}

// Unlike the music shape, it adds keys only for the applications taking part, so an absent
// "isiPhoto" or "isAperture" reads as false. Both may be present in one entry.
QVariantMap QBZTASLocationCntrl::imagesShape(bool iPhoto, bool aperture, const QString& iPhotoLibrary,
                                             const QString& apertureLibrary) const
{
    QVariantMap e{{QStringLiteral("isAppSupport"), true}};
    if (iPhoto) {
        e.insert(QStringLiteral("isiPhoto"), true);
        e.insert(QStringLiteral("iPhotoPath"), iPhotoLibrary);
        e.insert(QStringLiteral("iPhotoIconPath"), iconPath(Tag::kIPhoto));
        e.insert(QStringLiteral("iPhotoName"), view_->check(Tag::kIPhoto).title);
        e.insert(QStringLiteral("isAlliPhotoImages"), true);
        e.insert(QStringLiteral("priority"), int(view_->priorityValueWithTag(Tag::kIPhoto)));
    }
    if (aperture) {
        e.insert(QStringLiteral("isAperture"), true);
        e.insert(QStringLiteral("aperturePath"), apertureLibrary);
        e.insert(QStringLiteral("apertureIconPath"), iconPath(Tag::kAperture));
        e.insert(QStringLiteral("apertureName"), view_->check(Tag::kAperture).title);
        e.insert(QStringLiteral("isMasterImages"), view_->isMasterImages());
        // Aperture needs a priority key of its own because iPhoto may already hold "priority" in
        // this same entry. setLocation reads the two keys back in the same way.
        e.insert(QStringLiteral("aperturePriority"), int(view_->priorityValueWithTag(Tag::kAperture)));
        // An empty selection counts as all projects: with none ticked, "isAllProjects" is true and
        // neither "apProjects" nor "keyList" is written.
        const QVariantList projects = view_->isAllProjects() ? QVariantList() : view_->apCheckedProjects();
        const bool all = projects.isEmpty();
        e.insert(QStringLiteral("isAllProjects"), all);
        if (!all) {
            e.insert(QStringLiteral("apProjects"), projects);
            if (apertureVersion_ >= 300)
                e.insert(QStringLiteral("keyList"), view_->apKeyList());
        }
    }
    return e;
}

// The folder is given twice, under "mailPath" and under the general key "path".
QVariantMap QBZTASLocationCntrl::mailShape(const QString& mailFolder) const
{
    return {
        {QStringLiteral("isMail"), true},
        {QStringLiteral("mailPath"), mailFolder},
        {QStringLiteral("path"), mailFolder},
        {QStringLiteral("mailIconPath"), iconPath(Tag::kMail)},
        {QStringLiteral("isAppSupport"), true},
        {QStringLiteral("mailName"), view_->check(Tag::kMail).title},
        {QStringLiteral("priority"), int(view_->priorityValueWithTag(Tag::kMail))},
    };
}

// Returns one of three results: a filled entry, an empty map when nothing is to be searched or a
// library was not found (the user has then seen an alert), or {"error": true} when the application
// checks refused. Music comes before images and images before mail, and the first kind that is on
// decides.
QVariantMap QBZTASLocationCntrl::locationToSearch(bool feedback)
{
    // 1.
    if (!view_->check(Tag::kMain).ticked || !view_->check(Tag::kMain).enabled)
        return {};
    // 2.
    const bool iTunes = view_->isOn(Tag::kITunes), iPod = view_->isOn(Tag::kIPod);
    bool iPhoto = view_->isOn(Tag::kIPhoto), aperture = view_->isOn(Tag::kAperture);
    const bool mail = view_->isOn(Tag::kMail);
    const QVariantMap error{{QStringLiteral("error"), true}};
    // 3. Music.
    if (iTunes || iPod) {
        // The check also runs for the iPod alone, and it comes before the library path is read
        // because it may launch or restart iTunes.
        if (!checkiTunes(feedback))
            return error;
        const QString library = iTunes ? libraryPathForTag(Tag::kITunes) : QString();
        if (iTunes && library.isEmpty()) {
            alerts().showError(QStringLiteral("iTunes_database_not_found"), {}, {});
            return {};
        }
        return musicShape(iTunes, library);
    }
    // 4. Images.
    if (iPhoto || aperture) {
        QString iPhotoLibrary, apertureLibrary;
        if (iPhoto) {
            // A refused check only takes iPhoto out of this search. With both ticked, iPhoto
            // refused and Aperture accepted, the entry holds Aperture alone; the error is returned
            // only when neither remains. A missing library, by contrast, ends the whole search.
            iPhoto = checkiPhoto(feedback);
            if (iPhoto) {
                iPhotoLibrary = libraryPathForTag(Tag::kIPhoto);
                if (iPhotoLibrary.isEmpty()) {
                    alerts().showError(QStringLiteral("iPhoto_database_not_found"), {}, {});
                    return {};
                }
            }
        }
        if (aperture) {
            aperture = checkAperture(feedback);
            if (aperture) {
                apertureLibrary = libraryPathForTag(Tag::kAperture);
                if (apertureLibrary.isEmpty()) {
                    alerts().showError(QStringLiteral("Aperture_database_not_found"), {}, {});
                    return {};
                }
            }
        }
        if (!iPhoto && !aperture)
            return error;
        return imagesShape(iPhoto, aperture, iPhotoLibrary, apertureLibrary);
    }
    // 5. Mail.
    if (mail) {
        const QString folder = libraryPathForTag(Tag::kMail);
        if (folder.isEmpty()) {
            alerts().showError(QStringLiteral("Mail_database_not_found"), {}, {});
            return {};
        }
        return mailShape(folder);
    }
    // 6.
    return {};
}

// An empty result means no library, and callers test for it. The iPod and the main check box have
// no library here, so their tags give an empty path too.
QString QBZTASLocationCntrl::libraryPathForTag(int tag) const
{
    switch (tag) {
    case Tag::kITunes:
        return QBKWRFilesUtilities::sharedControl().sourceMusicLocationPath();
    case Tag::kIPhoto:
        return QBiPhotoSupport::sharedControl().sourceiPhotoLocationPath();
    case Tag::kAperture:
        return QBApertureSupport::sharedControl().sourceApertureLocationPath();
    case Tag::kMail:
        return QBMailSupport::sharedControl().sourceMailLocationPath();
    default:
        return {};
    }
}

// ---- Stored values ----

void QBZTASLocationCntrl::setLocation(const QVariantMap& entry)
{
    // Ties each flag of a stored entry to its check box. The order matters when an entry has
    // several flags, as updateMainCheck applies the kind rules after each tick.
    const std::pair<const char*, int> flags[] = {{"isiPod", Tag::kIPod},
                                                 {"isiTunes", Tag::kITunes},
                                                 {"isiPhoto", Tag::kIPhoto},
                                                 {"isAperture", Tag::kAperture},
                                                 {"isMail", Tag::kMail}};
    for (const auto& [key, tag] : flags) {
        // A box that is already ticked is skipped whole: its priority, projects and choice of
        // images stay as they are, and nothing is announced.
        if (!entry.value(QString::fromLatin1(key)).toBool() || view_->check(tag).ticked)
            continue;
        view_->setChecked(tag, true);
        view_->updateMainCheck(tag);
        if (tag == Tag::kAperture) {
            // Cell 0 stands for master images, as in the view's isMasterImages. An entry without
            // the key selects cell 1, the versions.
            view_->selectApertureMtxCell(entry.value(QStringLiteral("isMasterImages")).toBool() ? 0 : 1);
            view_->checkApProjectsWithArray(entry.value(QStringLiteral("apProjects")).toList(),
                                            entry.value(QStringLiteral("isAllProjects")).toBool());
            if (entry.contains(QStringLiteral("aperturePriority")))
                if (QBZTPriorityView* pv = view_->priorityViewWithTag(Tag::kAperture))
                    pv->setValue(entry.value(QStringLiteral("aperturePriority")).toInt());
        } else if (tag != Tag::kIPod && entry.contains(QStringLiteral("priority"))) {
            // With iPhoto and Aperture in one entry, "priority" 3 and "aperturePriority" 5 give
            // iPhoto 3 and Aperture 5. The view is null for an application that has no stepper,
            // and the value is then dropped.
            if (QBZTPriorityView* pv = view_->priorityViewWithTag(qint16(tag)))
                pv->setValue(entry.value(QStringLiteral("priority")).toInt());
        }
        view_->sendTouchedNotification(tag, false);
    }
}

// Does nothing for the main check box, a tag out of range or a box already in the wanted state, so
// repeated calls send no repeated notifications. The main check is updated before the
// notification, so that observers find the row consistent.
void QBZTASLocationCntrl::setLocationCheckValue(bool on, int tag, bool needsUpdate)
{
    if (tag < 1 || tag > 5 || view_->check(tag).ticked == on)
        return;
    view_->setChecked(tag, on);
    view_->updateMainCheck(tag);
    if (needsUpdate)
        view_->sendTouchedNotification(tag, false);
}

// Uses Mail's tag, the last one in the unticking loop, and posts even when Mail was not ticked
// before.
void QBZTASLocationCntrl::sendANotificationForLastUncheckedBtn()
{
    view_->sendTouchedNotification(Tag::kMail, false);
}

// ---- Exclusions ----

bool QBZTASLocationCntrl::excludeButtonEnabled(int tag) const
{
    return tag >= 0 && tag <= 5 && excludeEnabled_[size_t(tag)];
}

// Tells the view to redraw through its changed signal, so view_ must exist, also during set-up.
void QBZTASLocationCntrl::setExcludeButtonEnabled(int tag, bool on)
{
    if (tag < 0 || tag > 5)
        return;
    excludeEnabled_[size_t(tag)] = on;
    emit view_->changed();
}

// Records the library and disables its check box and exclude button. The box keeps its tick, but
// isOn asks for ticked and enabled, so the library still drops out of the search. Without a
// library path nothing is recorded or disabled.
void QBZTASLocationCntrl::excludeAction(int tag)
{
    if (tag == Tag::kITunes || tag == Tag::kIPhoto || tag == Tag::kAperture || tag == Tag::kMail) {
        const QString library = libraryPathForTag(tag);
        if (!library.isEmpty()) {
            excludedItems_.append(QVariantMap{
                {QStringLiteral("libraryPath"), library},
                {QStringLiteral("path"), iconPath(tag)},
                {QStringLiteral("tag"), QString::number(tag)},
                {QStringLiteral("name"), view_->check(tag).title},
            });
            view_->setCheckEnabled(tag, false);
            setExcludeButtonEnabled(tag, false);
            if (tag == Tag::kAperture)
                view_->setApertureIsExcluded(true);
        }
    }
    emit view_->changed();
}

// Undoes what excludeAction did to the controls; the record itself is removed by
// restoreExcludedAction.
void QBZTASLocationCntrl::restoreAsLocationCheckWithTag(int tag)
{
    if (tag < 1 || tag > 5)
        return;
    view_->setCheckEnabled(tag, true);
    setExcludeButtonEnabled(tag, true);
    if (tag == Tag::kAperture)
        view_->setApertureIsExcluded(false);
}

// Null restores everything and empties the list; otherwise the map names one record by "tag" and
// "index".
void QBZTASLocationCntrl::restoreExcludedAction(const QVariantMap* represented)
{
    if (!represented) {
        for (const QVariant& r : std::as_const(excludedItems_))
            restoreAsLocationCheckWithTag(r.toMap().value(QStringLiteral("tag")).toInt());
        excludedItems_.clear();
    } else {
        restoreAsLocationCheckWithTag(represented->value(QStringLiteral("tag")).toInt());
        bool ok = false;
        const int index = represented->value(QStringLiteral("index")).toString().toInt(&ok);
        // The ok flag matters: a missing or unreadable index converts to 0 and would otherwise
        // remove the first record.
        if (ok && index >= 0 && index < excludedItems_.size())
            excludedItems_.removeAt(index);
    }
    emit view_->changed();
}

// Returns the records with Aperture's brought up to date, because its projects and exclusion cells
// can change after the library was excluded. The other records are returned as stored.
QVariantList QBZTASLocationCntrl::excludedAppItems()
{
    if (excludedItems_.isEmpty())
        return {};
    for (qsizetype i = 0; i < excludedItems_.size(); ++i) {
        QVariantMap r = excludedItems_.at(i).toMap();
        if (r.value(QStringLiteral("tag")).toString() != QLatin1String("4"))
            continue;
        // The old selection is removed first; if all projects are chosen now, a leftover list
        // would contradict "isAllProjects".
        r.remove(QStringLiteral("apProjects"));
        r.remove(QStringLiteral("keyList"));
        const QVariantList projects = view_->isAllProjects() ? QVariantList() : view_->apCheckedProjects();
        if (!projects.isEmpty()) {
            r.insert(QStringLiteral("apProjects"), projects);
            if (apertureVersion_ >= 300)
                r.insert(QStringLiteral("keyList"), view_->apKeyList());
            r.insert(QStringLiteral("isAllProjects"), false);
        } else {
            r.insert(QStringLiteral("isAllProjects"), true);
        }
        r.insert(QStringLiteral("isMasterImages"), view_->excludeCell(0));
        r.insert(QStringLiteral("isVersionImages"), view_->excludeCell(1));
        // The renewed record moves to the end of the list, so indexes taken earlier may no longer
        // fit. The loop has to stop here, since it would otherwise come to the same record again.
        excludedItems_.removeAt(i);
        excludedItems_.append(r);
        break;
    }
    return excludedItems_;
}

// Replaces the present exclusions instead of adding to them, hence the restore first. Each record
// then passes through excludeAction, which looks the library up anew, so a stored record whose
// library is gone is left out.
void QBZTASLocationCntrl::setExcludedApps(const QVariantList& records)
{
    if (!excludedItems_.isEmpty())
        restoreExcludedAction(nullptr);
    for (const QVariant& v : records) {
        const QVariantMap r = v.toMap();
        const int tag = r.value(QStringLiteral("tag")).toString().toInt();
        // Aperture's cells and projects are put back into the view, where excludedAppItems will
        // read them; the record made by excludeAction does not carry them.
        if (tag == Tag::kAperture) {
            view_->setExcludeCell(0, r.value(QStringLiteral("isMasterImages")).toBool());
            view_->setExcludeCell(1, r.value(QStringLiteral("isVersionImages")).toBool());
            view_->checkApProjectsWithArray(r.value(QStringLiteral("apProjects")).toList(),
                                            r.value(QStringLiteral("isAllProjects")).toBool());
        }
        excludeAction(tag);
    }
}

// Builds the menu from the present records. Each library item carries the "tag" and "index" that
// restoreExcludedAction reads, and the index is right only while the list keeps its order.
QList<QBZTASLocationCntrl::PopupItem> QBZTASLocationCntrl::excludedPopupWasTouched()
{
    QList<PopupItem> items;
    items.append({PopupItem::Title, tr_(QStringLiteral("Excluded_Apps_Popup")), {}, true, {}});
    items.append({PopupItem::Heading, tr_(QStringLiteral("Restore_Excluded_Apps")), {}, false, {}});
    for (qsizetype i = 0; i < excludedItems_.size(); ++i) {
        const QVariantMap r = excludedItems_.at(i).toMap();
        items.append({PopupItem::Library, r.value(QStringLiteral("name")).toString(),
                      r.value(QStringLiteral("path")).toString(), true,
                      {{QStringLiteral("tag"), r.value(QStringLiteral("tag"))},
                       {QStringLiteral("index"), QString::number(i)}}});
    }
    items.append({PopupItem::Separator, {}, {}, false, {}});
    items.append({PopupItem::RestoreAll, tr_(QStringLiteral("Restore_All_Excluded_Apps")), {}, true, {}});
    return items;
}

// Keeps the exclude button usable only for a library that is neither excluded nor ticked and whose
// check box is enabled: ticking iTunes turns its button off, unticking turns it on again. A
// notification without a tag reads as 0 and is ignored.
void QBZTASLocationCntrl::appsSupportWasTouched(const QVariantMap& userInfo)
{
    const int t = userInfo.value(QStringLiteral("tag")).toInt();
    if (t < 1 || t > 5)
        return;
    bool excluded = false;
    for (const QVariant& r : std::as_const(excludedItems_))
        excluded = excluded || r.toMap().value(QStringLiteral("tag")).toString().toInt() == t;
    const QBZTASLocation::CheckBox& c = view_->check(t);
    setExcludeButtonEnabled(t, !excluded && !c.ticked && c.enabled);
}

} // namespace ferrow
