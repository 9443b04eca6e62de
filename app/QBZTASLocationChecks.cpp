// The checks of an application before its library is searched: its version,
// its running state, and the questions that restart or close it.
#include "app/QBZTASLocationCntrl.h"

#include "engine/QBApertureSupport.h"
#include "foundation/GlobalState.h"
#include "foundation/QBZTErrorDelegate.h"
#include "foundation/QBZTPreferences.h"
#include "platform/StringTable.h"


namespace ferrow {

namespace {
struct CheckedApp {
    const char* bundleId;
    const char* name;
    qint64 minimumVersion;      // the version must be above this
};
CheckedApp checkedApp(int tag)
{
    switch (tag) {
    case QBZTASLocation::kITunes:
        return {"com.apple.iTunes", "iTunes", 3};
    case QBZTASLocation::kIPhoto:
        return {"com.apple.iPhoto", "iPhoto", 4};
    default:
        return {"com.apple.Aperture", "Aperture", 1};
    }
}

quint32 creatorOf(int tag)
{
    switch (tag) {
    case QBZTASLocation::kITunes:
        return 0x686f6f6b;   // 'hook'
    case QBZTASLocation::kIPhoto:
        return 0x6950686f;   // 'iPho'
    default:
        return 0x66737470;   // 'fstp'
    }
}

QString applicationPath(int tag)
{
    if (tag == QBZTASLocation::kAperture)
        return QBApertureSupport::sharedControl().apertureAppPath();
    return apps::findApplication(creatorOf(tag), QString::fromLatin1(checkedApp(tag).bundleId));
}

bool rightVersion(int tag)
{
    const QString path = applicationPath(tag);
    return !path.isEmpty() && apps::bundleVersion(path) > checkedApp(tag).minimumVersion;
}

apps::ProcessIdentity runningProcess(int tag)
{
    const QString path = applicationPath(tag);
    return apps::findRunningApplication(path, QString::fromLatin1(checkedApp(tag).bundleId));
}

QBZTErrorDelegate& alerts() { return QBZTErrorDelegate::sharedControl(); }
} // namespace

bool QBZTASLocationCntrl::isiTunesTheRightVersion() const { return rightVersion(Tag::kITunes); }
bool QBZTASLocationCntrl::isiPhotoTheRightVersion() const { return rightVersion(Tag::kIPhoto); }
bool QBZTASLocationCntrl::isApertureTheRightVersion() const { return rightVersion(Tag::kAperture); }

void QBZTASLocationCntrl::launch(int tag) { apps::launchApplication(applicationPath(tag)); }

bool QBZTASLocationCntrl::checkiTunes(bool feedback) { return checkLibraryApplication(Tag::kITunes, feedback); }
bool QBZTASLocationCntrl::checkiPhoto(bool feedback) { return checkLibraryApplication(Tag::kIPhoto, feedback); }

// iTunes and iPhoto: launched when they are not running, a restart offered
// once when they are.
bool QBZTASLocationCntrl::checkLibraryApplication(int tag, bool feedback)
{
    const bool right = rightVersion(tag);
    const apps::ProcessIdentity process = runningProcess(tag);
    bool& asked = closeWasAsked_[size_t(tag)];
    auto wrongVersionAnswer = [&]() {
        if (!feedback)
            return true;
        if (tag == Tag::kITunes)
            askForDownloadiTunes();
        return false;
    };
    if (asked) {
        if (!process.isValid() && right && feedback)
            launch(tag);
        return right;
    }
    if (!process.isValid()) {
        asked = true;
        if (feedback)
            launch(tag);
        return right ? true : wrongVersionAnswer();
    }
    if (right && feedback)
        return askForRestart(tag, process);
    return wrongVersionAnswer();
}

void QBZTASLocationCntrl::askForCloseiTunes(const apps::ProcessIdentity& process)
{
    askForRestart(Tag::kITunes, process);
}

void QBZTASLocationCntrl::askForCloseiPhoto(const apps::ProcessIdentity& process)
{
    askForRestart(Tag::kIPhoto, process);
}

// False only when the user chose the restart and the program would not quit:
// its library is then left out of this search, as the alert says.
bool QBZTASLocationCntrl::askForRestart(int tag, const apps::ProcessIdentity& process)
{
    const bool iTunes = tag == Tag::kITunes;
    // "no" is the default button: a remembered answer never restarts.
    const int answer = alerts().askToTheUserWithView(
        iTunes ? QStringLiteral("iTunes_Already_Open") : QStringLiteral("iPhoto_Already_Open"), {}, {},
        tr_(QStringLiteral("no")), tr_(QStringLiteral("yes")), QString(),
        iTunes ? QStringLiteral("Ask Restart iTunes") : QStringLiteral("Ask Restart iPhoto"));
    bool kept = true;
    if (answer != kAlertDefaultReturn) {
        kept = closeProcess(process, QString::fromLatin1(checkedApp(tag).name));
        if (kept)
            launch(tag);
    }
    closeWasAsked_[size_t(tag)] = true;
    return kept;
}

bool QBZTASLocationCntrl::closeProcess(const apps::ProcessIdentity& process, const QString& appName)
{
    if (apps::terminateProcess(process) == apps::EndResult::Ended)
        return true;
    alerts().showError(QStringLiteral("Application_Did_Not_Quit"), {}, {appName});
    return false;
}

// Aperture 3 must be closed while its library is read; Aperture before 3
// is launched. The close question is put on every check that finds it
// running, and only the user's "yes" of that very question closes it.
bool QBZTASLocationCntrl::checkAperture(bool feedback)
{
    const bool right = rightVersion(Tag::kAperture);
    const apps::ProcessIdentity process = runningProcess(Tag::kAperture);
    bool& asked = closeWasAsked_[Tag::kAperture];
    if (!asked && !process.isValid()) {
        if (right) {
            asked = true;
            if (apertureVersion_ < 300)
                launch(Tag::kAperture);
            return true;
        }
        if (feedback) {
            wrongAperture();
            return false;
        }
        return true;
    }
    if (asked && !process.isValid()) {
        if (apertureVersion_ < 300)
            launch(Tag::kAperture);
        return right;
    }
    return runningApertureCheck(feedback, right, process);
}

bool QBZTASLocationCntrl::runningApertureCheck(bool feedback, bool right, const apps::ProcessIdentity& process)
{
    bool provisional = true;
    if (apertureVersion_ >= 300 && feedback) {
        const int answer = alerts().askToTheUser(QStringLiteral("Aperture_Already_Open"), {}, {},
                                                 tr_(QStringLiteral("yes")), tr_(QStringLiteral("no")), QString());
        provisional = answer == kAlertDefaultReturn && closeProcess(process, QStringLiteral("Aperture"));
    }
    if (right)
        return provisional;
    if (feedback) {
        wrongAperture();
        return false;
    }
    return provisional;
}

void QBZTASLocationCntrl::wrongAperture()
{
    alerts().showError(StringTable::localized(QStringLiteral("wrongVersion"), QStringLiteral("Aperture")), {}, {});
}

} // namespace ferrow
