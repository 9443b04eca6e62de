// Aperture gathering: the masters or versions of an Aperture library become
// items of the search. Two workers resolve the images to files; the files go
// through one queue (fsCArray, under apertureLock) from which the items are
// made.
#include "engine/QBZTSearchController.h"
#include "foundation/MainThreadGate.h"

#include "engine/QBApertureSupport.h"
#include "engine/QBZTSearchProgressDelegate.h"
#include "foundation/QBFilesUtilities.h"
#include "foundation/QBVolumeUtilities.h"
#include "foundation/QBZTErrorDelegate.h"
#include "platform/CatalogInfo.h"
#include "platform/Plist.h"
#include "platform/StringTable.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QMutexLocker>
#include <QThread>
#include <QtDebug>

namespace ferrow {

namespace {

// Each Aperture record is narrowed to the chosen projects, resolved to a file on disk and pushed
// on the shared queue, and the worker that pushed it then empties the queue into search items. The
// gathering thread stays in a loop meanwhile, comparing items already gathered, until the count of
// running workers falls to zero. The queue and the lowering of that count are guarded by
// apertureLock. The stop flag is asked at each stage, and what a stop leaves in the queue is
// discarded. How a file is found depends on the library version and on whether masters or versions
// are wanted.
const QString kArray = QStringLiteral("array");
const QString kFLabel = QStringLiteral("fLabel");
const QString kMaster = QStringLiteral("isMasterImages");
const QString kAll = QStringLiteral("isAllProjects");
const QString kPrPaths = QStringLiteral("prPaths");
const QString kKeys = QStringLiteral("keyList");
const QString kName = QStringLiteral("name");
const QString kAlreadyChecked = QStringLiteral("alreadyChecked");

// A path inside the library or a volume: relative, without "." or ".."
// components that could lead out of it.
bool isContainedRelativePath(const QString& path)
{
    // Only whole components are compared, so "2011/img..1.jpg" passes while "2011/../x" does not.
    // Doubled slashes are ignored.
    if (path.isEmpty() || path.startsWith(QLatin1Char('/')))
        return false;
    for (const QString& part : path.split(QLatin1Char('/'), Qt::SkipEmptyParts))
        if (part == QLatin1String("..") || part == QLatin1String("."))
            return false;
    return true;
}

QString joinPath(const QString& folder, const QString& rest)
{
    // cleanPath resolves ".." textually, so rest must have been checked before the call:
    // "/Lib/Img" joined with ".." would give "/Lib".
    return QDir::cleanPath(folder + QLatin1Char('/') + rest);
}

// Whether a recorded path lies on a removable-disk mount place whose volume
// is not mounted now.
bool volumeIsOffline(const QString& path)
{
    // The trailing slashes keep a folder such as "/mntdata" from counting as a mount place.
    static const QStringList places{QStringLiteral("/Volumes/"), QStringLiteral("/media/"),
                                    QStringLiteral("/run/media/"), QStringLiteral("/mnt/")};
    bool onPlace = false;
    for (const QString& p : places)
        onPlace = onPlace || path.startsWith(p);
    if (!onPlace)
        return false;
    const auto volume = QBVolumeUtilities::sharedControl().volumeForPath(path);
    // A path under a mount place that is answered by the startup volume means that no disk is
    // mounted there, so it counts as offline just like a path without a volume.
    return !volume || volume->isStartup;
}

} // namespace

// Returns only after both workers have ended. With masters of version 300 or above the records
// come from the database and path is not used. doProcessAperture repeats this test to choose the
// record keys, so the two conditions must stay the same.
void QBZTSearchController::processApertureLocation(const QString& path, qint16 ferrowLabel, bool masterImage,
                                                   bool allProjects, const QVariantList& projectsPaths,
                                                   const QVariantList& keyList)
{
    QBApertureSupport& aperture = QBApertureSupport::sharedControl();
    QVariantList items;
    if (masterImage && apertureVersion >= 300) {
        onMainThread([text = tr_(QStringLiteral("gathering_Aperture"))](QBZTSearchProgressDelegate& d) {
            d.setMainInfoName(text);
        });
        items = aperture.arrayDataFromSQLDatabase();
        onMainThread([text = tr_(QStringLiteral("scanning"))](QBZTSearchProgressDelegate& d) { d.setMainInfoName(text); });
    } else {
        items = aperture.apertureDataWithPath(path);
    }
    const qsizetype n = items.size();
    if (n == 0)
        return;
    // Two halves for the two workers; a library of one image has one.
    const qsizetype half = n / 2;
    const QVariantList first = half == 0 ? items : items.mid(0, half);
    const QVariantList second = half == 0 ? QVariantList() : items.mid(half);
    // Allows the question about offline items once more for this gathering; fsRefFromData sets the
    // flag when it asks.
    errorAlreadyAsked = false;
    {
        QMutexLocker lock(&apertureLock);
        freeUnusedFSCArray();
    }
    processApertureLocations(first, second, ferrowLabel, masterImage, allProjects, projectsPaths, keyList);
}

void QBZTSearchController::processApertureLocations(const QVariantList& first, const QVariantList& second,
                                                    qint16 ferrowLabel, bool masterImage, bool allProjects,
                                                    const QVariantList& projectsPaths, const QVariantList& keyList)
{
    auto argument = [&](const QVariantList& part) {
        return QVariantMap{{kArray, part},         {kFLabel, int(ferrowLabel)}, {kMaster, masterImage},
                           {kAll, allProjects},    {kPrPaths, projectsPaths},   {kKeys, keyList}};
    };
    auto start = [this](const QVariantMap& arg) {
        // The lambda holds its own copy of arg, because the thread goes on running after start has
        // returned.
        std::unique_ptr<QThread> t(QThread::create(onGate([this, arg] { doProcessAperture(arg); })));
        t->setObjectName(QStringLiteral("aperture"));
        t->setStackSize(kSearchThreadStackSize);
        t->start();
        return t;
    };
    std::unique_ptr<QThread> worker1, worker2;
    // The count is raised before the thread it stands for is started. Raised afterwards, a quick
    // worker could lower it first and the loop below would see a wrong number.
    apertureIsWorking = 1;
    worker1 = start(argument(first));
    if (!second.isEmpty()) {
        {
            // The first worker may already be running and lowering the count under the same lock.
            QMutexLocker lock(&apertureLock);
            ++apertureIsWorking;
        }
        worker2 = start(argument(second));
    }

    const bool excluded = criteria() && criteria()->excludeApertureItems();
    // This thread delivers its posted events and runs the second test between waits of at most 2
    // ms, so comparison goes on during gathering. Excluded Aperture files never become items here,
    // which leaves the second test nothing from them.
    do {
        QCoreApplication::sendPostedEvents();
        if (!excluded)
            secondTestProcess();
        QThread* running = (worker1->isFinished() && worker2) ? worker2.get() : worker1.get();
        running->wait(QDeadlineTimer(2));
    } while (apertureIsWorking.load() > 0);
    // A worker lowers the count while still inside its function, so a count of 0 does not mean
    // that its thread has ended. These waits make sure of that before the QThread objects are
    // destroyed.
    worker1->wait();
    if (worker2)
        worker2->wait();

    // The workers empty the queue after each file they add, but they leave it as it is on a stop.
    // Entries left by a stop are released, others are made into items on this thread.
    bool queued = false;
    {
        QMutexLocker lock(&apertureLock);
        queued = !fsCArray.empty();
    }
    if (queued) {
        if (wasStopped()) {
            QMutexLocker lock(&apertureLock);
            freeUnusedFSCArray();
        } else {
            processApertureRefs();
        }
    }
}

// Body of one worker. A record that fails at some step is skipped and the next one is tried; only
// a stop ends the loop early. Either worker may take entries the other has queued.
void QBZTSearchController::doProcessAperture(const QVariantMap& argument)
{
    const QVariantList items = argument.value(kArray).toList();
    const qint32 baseLabel = argument.value(kFLabel).toInt();
    const bool masters = argument.value(kMaster).toBool();
    const bool allProjects = argument.value(kAll).toBool();
    const QVariantList projects = argument.value(kPrPaths).toList();
    const bool fromDatabase = masters && apertureVersion >= 300;
    // Versions of a library of version 3 are matched by the key lists of
    // their projects (the folder names), version 3.0.0 included.
    const QVariantList keyList =
        (apertureVersion >= 300 && !masters) ? argument.value(kKeys).toList() : QVariantList();
    const QBFilesUtilities files;   // this worker's own
    QVariantMap volumes;            // this worker's volume cache
    // Remembers that the folder was asked for, even when the answer was empty, so the question is
    // put at most once per worker.
    bool mastersFolderAsked = false;
    QString mastersFolder;

    for (const QVariant& v : items) {
        const QVariantMap record = v.toMap();
        QString path = record.value(fromDatabase ? QStringLiteral("imagePath") : QStringLiteral("ImagePath")).toString();
        QVariant identifier = record.value(fromDatabase ? QStringLiteral("uuid") : QStringLiteral("trackId"));
        if (wasStopped())
            break;

        // The position of the matching project is added to the base label: with base 10 and the
        // third project, index is 2 and the label 12. With all projects it stays 0.
        int index = 0;
        if (!allProjects) {
            bool inProject = false;
            if (fromDatabase)
                inProject = isProjectUuid(record.value(QStringLiteral("projectUuid")).toString(), &index, projects);
            else
                inProject = isPathInChosenProjects(path, &index, projects, keyList);
            if (!inProject)
                continue;
        }
        if (path.isEmpty())
            continue;

        FileRef ref;
        OSErr err = kNoErr;
        QString lastTried = path;
        // For older libraries the record does not lead straight to the master. masterImagePath
        // finds it from the image folder and may replace the identifier.
        if (masters && apertureVersion < 300) {
            err = masterImagePath(path, &identifier, &ref);
        } else {
            // Database paths are relative to their volume or to the masters
            // folder; they never lead out of it. A relative path is never
            // taken from the current folder.
            const bool relative = !path.startsWith(QLatin1Char('/'));
            // An absolute path is tried as it stands first. Without its leading slashes,
            // "/Pictures/a.jpg" can then be looked for as "Pictures/a.jpg" below the volume or the
            // masters folder.
            QString rest = path;
            while (rest.startsWith(QLatin1Char('/')))
                rest.remove(0, 1);
            const bool contained = isContainedRelativePath(rest);
            if (relative && !contained) {
                qWarning().noquote() << "Aperture: image path refused:" << path;
                continue;
            }
            // Starting from "not found" sends a relative path directly to the lookups below. An
            // absolute path gets there only if its own lookup gives this error; any other error
            // ends the attempts.
            err = kFnfErr;
            if (!relative)
                ref = files.fsRefFromPath(path, &err);
            if (err == kFnfErr && masters && contained) {
                const QString volume =
                    volumeNameWithVolumeUuid(record.value(QStringLiteral("fileVolumeUuid")).toString(), volumes);
                if (!volume.isEmpty()) {
                    lastTried = joinPath(volume, rest);
                    ref = files.fsRefFromPath(lastTried, &err);
                }
                // Reached without a file either because the volume has no known name or because
                // the file is not on it. The masters folder is the last place tried.
                if (ref.isNull()) {
                    if (!mastersFolderAsked) {
                        mastersFolder = QBApertureSupport::sharedControl().apertureMasterFolderPath();
                        mastersFolderAsked = true;
                    }
                    if (!mastersFolder.isEmpty()) {
                        lastTried = joinPath(mastersFolder, rest);
                        ref = files.fsRefFromPath(lastTried, &err);
                    } else {
                        // The attempt on the volume may have left a different error, so it is set
                        // back to "not found" for the message below.
                        err = kFnfErr;
                    }
                }
            }
            if (err == kFnfErr)
                qWarning().noquote()
                    << QStringLiteral("doProcessAperture 3 - item at path %1 received the third fnfErr error").arg(lastTried);
        }
        if (err != kNoErr || ref.isNull())
            continue;
        {
            // The lock's scope closes before processApertureRefs is called, since that method
            // takes apertureLock itself. Entries are added and taken at the front, so the newest
            // goes first.
            QMutexLocker lock(&apertureLock);
            fsCArray.push_front(FSRefEntry{ref, baseLabel + index, identifier});
        }
        processApertureRefs();
    }
    // A stop leaves the loop by break, not by return, so this line is reached then too. Without it
    // the gathering thread would wait forever for the count to reach 0.
    QMutexLocker lock(&apertureLock);
    --apertureIsWorking;
}

// Called by both workers and, at the end, by the gathering thread. An entry is removed under the
// lock and handled outside it, so no entry is handled twice and slow file queries do not hold up
// the others.
void QBZTSearchController::processApertureRefs()
{
    const bool excluded = criteria() && criteria()->excludeApertureItems();
    for (;;) {
        FSRefEntry entry;
        {
            QMutexLocker lock(&apertureLock);
            if (wasStopped() || fsCArray.empty())
                return;
            entry = std::move(fsCArray.front());
            fsCArray.pop_front();
        }
        // Catches a stop that came after the entry was taken; that entry is dropped.
        if (wasStopped())
            return;
        CatalogInfo info;
        if (getCatalogInfo(entry.ref.path, kCatInfoAll, info) != kNoErr)
            continue;
        const QString name = QFileInfo(entry.ref.path).fileName();
        // Excluded files are only recorded in the tree of application files, under the lock
        // because both workers add to it.
        if (excluded) {
            QMutexLocker lock(&apertureLock);
            addGatheredFileToAppRefsTree(entry.ref, name);
            continue;
        }
        // A file reached through several images (the versions of one
        // master) becomes one item.
        if (gatheredFileAlreadyExist(entry.ref) != 0)
            continue;
        SearchItemInfo item;
        item.ref = entry.ref;
        if (!setGatheredItemVariables(item, info, qint16(entry.label)))
            continue;
        // The name and the Aperture data must be set before the item is moved away by the last
        // call.
        item.setOriginalName(name);
        setApertureImagesInfo(entry.object, item);
        processGatheredFileItem(std::move(item));
    }
}

// Finds the master file of an image in a library older than version 300. The outputs are written
// only on success, and imageId only when a version record with a uuid can be read; otherwise the
// caller's identifier stands.
OSErr QBZTSearchController::masterImagePath(const QString& path, QVariant* imageId, FileRef* imageFSRef)
{
    const QBFilesUtilities& files = QBFilesUtilities::sharedControl();
    // The image folder: the item path less its last two components.
    const QString folder = QDir::cleanPath(path + QStringLiteral("/../.."));
    OSErr err = kNoErr;
    const FileRef folderRef = files.fsRefFromPath(folder, &err);
    if (err != kNoErr || folderRef.isNull())
        return err != kNoErr ? err : kFnfErr;
    // The image was gathered through another of its versions.
    if (gatheredFileAlreadyExist(folderRef) != 0)
        return kDupFNErr;

    QStringList names;
    err = listFolder(folder, names);
    if (err != kNoErr)
        return err;
    QString apfile, apversion;
    for (const QString& n : std::as_const(names)) {
        if (wasStopped())
            break;
        if (apfile.isEmpty() && n.endsWith(QLatin1String(".apfile")))
            apfile = n;
        else if (apversion.isEmpty() && n.endsWith(QLatin1String(".apversion")))
            apversion = n;
        if (!apfile.isEmpty() && !apversion.isEmpty())
            break;
    }
    // The master record is required, the version record is not. A stop during the loop above can
    // also end here, with no name found yet.
    if (apfile.isEmpty())
        return kFnfErr;
    bool ok = false;
    QString why;
    const QVariantMap master = plist::readDictionary(joinPath(folder, apfile), &ok, &why);
    if (!ok) {
        qWarning().noquote() << "Aperture master record:" << why;
        return kParamErr;
    }
    FileRef ref;
    const QVariant alias = master.value(QStringLiteral("fileAliasData"));
    // A master recorded by alias data may lie anywhere and is resolved through it. Otherwise the
    // record gives a plain file name inside the image folder.
    if (alias.typeId() == QMetaType::QByteArray) {
        ref = fsRefFromData(alias.toByteArray(), &err);
    } else {
        const QString name = master.value(QStringLiteral("name")).toString();
        // The name must be a single component, or the joined path could leave the image folder.
        if (name.isEmpty() || name.contains(QLatin1Char('/')) || name == QLatin1String("..") || name == QLatin1String("."))
            return kBdNamErr;
        ref = files.fsRefFromPath(joinPath(folder, name), &err);
    }
    // A null reference without an error is turned into one, so that success means a usable file.
    if (err == kNoErr && ref.isNull())
        err = kFnfErr;
    if (err == kNoErr) {
        *imageFSRef = ref;
        if (!apversion.isEmpty()) {
            const QVariantMap version = plist::readDictionary(joinPath(folder, apversion), &ok);
            if (ok && version.contains(QStringLiteral("uuid")))
                *imageId = version.value(QStringLiteral("uuid"));
        }
    }
    return err;
}

// Resolves the alias data of a master record. On any failure the result is null and the reason is
// in osError, which may be null.
FileRef QBZTSearchController::fsRefFromData(const QByteArray& aliasData, OSErr* osError)
{
    OSErr dummy = kNoErr;
    OSErr& status = osError ? *osError : dummy;
    // The alias record follows a header of 121 bytes.
    if (aliasData.size() <= 121) {
        status = kParamErr;
        qWarning("Aperture FSResolveAliasWithMountFlags error: %ld", long(status));
        return {};
    }
    const QByteArray record = aliasData.mid(121);
    FileRef ref = QBFilesUtilities::sharedControl().fsRefFromCFDataRef(record, &status);
    // Tells a file that is gone from one whose disk is not connected, by the path kept in the
    // record. Only the second case leads to the question below.
    if (status == kFnfErr) {
        const QString recorded = plist::fromData(record).toMap().value(QStringLiteral("path")).toString();
        if (volumeIsOffline(recorded))
            status = kNsvErr;
    }
    if (status == kNsvErr) {
        // The exchange lets just one of the two workers ask. The other does not wait for the
        // answer and goes on with its next record. Even after a "yes" this file is left out, since
        // its reference stays null.
        if (!errorAlreadyAsked.exchange(true)) {
            const QVariantMap question{{QStringLiteral("string"), QStringLiteral("Aperture_items_Offline")}};
            bool goOn = true;
            // The handler, when set, is called on the worker's own thread and replaces the dialog.
            // With neither a handler nor an application object the search goes on unasked.
            if (askToContinueHandler) {
                goOn = askToContinueHandler(question);
            } else if (QCoreApplication::instance()) {
                // goOn is captured by reference, which relies on waitOnMain returning only after
                // ask has run.
                auto ask = [&goOn] {
                    goOn = QBZTErrorDelegate::sharedControl().askToTheUser(
                               QStringLiteral("Aperture_items_Offline"), QString(), {}, QStringLiteral("Yes"),
                               QStringLiteral("No"), QString())
                           == 1;
                };
                MainThreadGate::waitOnMain(ask);
            }
            if (!goOn && delegate())
                delegate()->stopAction();
        }
    } else if (status != kNoErr) {
        qWarning("Aperture FSResolveAliasWithMountFlags error: %ld", long(status));
    }
    return status == kNoErr ? ref : FileRef();
}

// Gives the position of the first matching project; increaseLabel is left untouched when none
// matches. If key lists are used, they alone decide, with no second try by project path.
bool QBZTSearchController::isPathInChosenProjects(const QString& path, int* increaseLabel,
                                                  const QVariantList& projectsPaths, const QVariantList& keyList) const
{
    if (apertureVersion >= 300 && !keyList.isEmpty()) {
        // The name of the folder that holds the item.
        const QString folderName = QFileInfo(QFileInfo(path).path()).fileName();
        for (int i = 0; i < keyList.size(); ++i) {
            if (keyList.at(i).toStringList().contains(folderName)) {
                *increaseLabel = i;
                return true;
            }
        }
        return false;
    }
    for (int i = 0; i < projectsPaths.size(); ++i) {
        const QString project = projectsPaths.at(i).toMap().value(QStringLiteral("path")).toString();
        // An empty project path would be contained in every path, so it is passed over. The match
        // may lie anywhere in the path and ignores case.
        if (!project.isEmpty() && path.contains(project, Qt::CaseInsensitive)) {
            *increaseLabel = i;
            return true;
        }
    }
    return false;
}

bool QBZTSearchController::isProjectUuid(const QString& projectUuid, int* increaseLabel, const QVariantList& projects)
{
    // Without this test an empty uuid would match a project entry that has no "projectUuid", whose
    // value also reads as empty.
    if (projectUuid.isEmpty())
        return false;
    for (int i = 0; i < projects.size(); ++i) {
        if (projects.at(i).toMap().value(QStringLiteral("projectUuid")).toString() == projectUuid) {
            *increaseLabel = i;
            return true;
        }
    }
    return false;
}

// Asks for each volume uuid once per worker. The map belongs to the calling worker, so it needs no
// lock.
QString QBZTSearchController::volumeNameWithVolumeUuid(const QString& volumeUuid, QVariantMap& volumes) const
{
    if (volumeUuid.isEmpty())
        return QString(QLatin1String(""));
    const auto cached = volumes.constFind(volumeUuid);
    if (cached != volumes.constEnd()) {
        const QVariantMap entry = cached.value().toMap();
        return entry.contains(kName) ? entry.value(kName).toString() : QString(QLatin1String(""));
    }
    const QString answer = QBApertureSupport::sharedControl().volumeNameWithVolumeUUID(volumeUuid);
    if (!answer.isEmpty()) {
        volumes.insert(volumeUuid, QVariantMap{{kName, answer}});
        return answer;
    }
    // A failed lookup is remembered as an entry without a name, which the test above answers as
    // empty. Many images on one unknown volume thus cost a single query.
    volumes.insert(volumeUuid, QVariantMap{{kAlreadyChecked, true}});
    return QString(QLatin1String(""));
}

void QBZTSearchController::setApertureImagesInfo(const QVariant& identifier, SearchItemInfo& info)
{
    // The support data is attached even without a valid identifier, but then it is not marked as
    // Aperture here.
    auto supp = std::make_unique<AppSuppInfo>();
    if (identifier.isValid()) {
        supp->isAperture = true;
        supp->itemID = identifier;
    }
    info.setAppSuppInfo(std::move(supp));
}

} // namespace ferrow
