/*
 * Converts the entry between its struct form and the keyed map of the list to scan. Both
 * directions go key by key over the same names, so a new field needs a line in toMap and one in
 * fromMap, or its value is lost on the way.
 */
#include "engine/ApplicationLocationEntry.h"

#include "engine/SearchKeys.h"

namespace ferrow {

using namespace searchkeys;

// Flags and texts are written even when false or empty, and the entry is always marked with
// kIsAppSupport. fromMap does not look at that mark, so telling this kind of entry from others is
// up to its caller.
QVariantMap ApplicationLocationEntry::toMap() const
{
    QVariantMap m{
        {kIsAppSupport, true},
        {kIsMail, isMail}, {kMailPath, mailPath}, {kMailName, mailName}, {kMailIconPath, mailIconPath},
        {kIsiTunes, isiTunes}, {kITunesPath, iTunesPath}, {kITunesName, iTunesName},
        {kITunesIconPath, iTunesIconPath}, {kIsAlliTunesSongs, isAlliTunesSongs},
        {kIsiPod, isiPod}, {kIPodPath, iPodPath}, {kIPodName, iPodName}, {kIPodIconPath, iPodIconPath},
        {kIsiPhoto, isiPhoto}, {kIPhotoPath, iPhotoPath}, {kIPhotoName, iPhotoName},
        {kIPhotoIconPath, iPhotoIconPath}, {kIsAlliPhotoImages, isAlliPhotoImages},
        {kIsAperture, isAperture}, {kAperturePath, aperturePath}, {kApertureName, apertureName},
        {kApertureIconPath, apertureIconPath}, {kIsAllProjects, isAllProjects},
        {kIsMasterImages, isMasterImages},
    };
    // Empty lists, and an empty path below, leave no key at all, so a reader may test for the
    // key's presence. fromMap gets the same empty value back from the missing key.
    if (!itPlaylists.isEmpty())
        m[kItPlaylists] = itPlaylists;
    if (!ipAlbums.isEmpty())
        m[kIpAlbums] = ipAlbums;
    if (!apProjects.isEmpty())
        m[kApProjects] = apProjects;
    if (!keyList.isEmpty())
        m[kKeyList] = keyList;
    if (!path.isEmpty())
        m[kPath] = path;
    return m;
}

// Accepts any map: a missing key, or a value that does not convert, gives false, an empty text or
// an empty list, never an error.
ApplicationLocationEntry ApplicationLocationEntry::fromMap(const QVariantMap& m)
{
    ApplicationLocationEntry e;
    e.isMail = m.value(kIsMail).toBool();
    e.mailPath = m.value(kMailPath).toString();
    e.mailName = m.value(kMailName).toString();
    e.mailIconPath = m.value(kMailIconPath).toString();
    e.isiTunes = m.value(kIsiTunes).toBool();
    e.iTunesPath = m.value(kITunesPath).toString();
    e.iTunesName = m.value(kITunesName).toString();
    e.iTunesIconPath = m.value(kITunesIconPath).toString();
    e.isAlliTunesSongs = m.value(kIsAlliTunesSongs).toBool();
    e.itPlaylists = m.value(kItPlaylists).toList();
    e.isiPod = m.value(kIsiPod).toBool();
    e.iPodPath = m.value(kIPodPath).toString();
    e.iPodName = m.value(kIPodName).toString();
    e.iPodIconPath = m.value(kIPodIconPath).toString();
    e.isiPhoto = m.value(kIsiPhoto).toBool();
    e.iPhotoPath = m.value(kIPhotoPath).toString();
    e.iPhotoName = m.value(kIPhotoName).toString();
    e.iPhotoIconPath = m.value(kIPhotoIconPath).toString();
    e.isAlliPhotoImages = m.value(kIsAlliPhotoImages).toBool();
    e.ipAlbums = m.value(kIpAlbums).toList();
    e.isAperture = m.value(kIsAperture).toBool();
    e.aperturePath = m.value(kAperturePath).toString();
    e.apertureName = m.value(kApertureName).toString();
    e.apertureIconPath = m.value(kApertureIconPath).toString();
    e.isAllProjects = m.value(kIsAllProjects).toBool();
    // Projects and folder names are matched by position, so both lists are taken over in their
    // stored order and without dropping entries.
    e.apProjects = m.value(kApProjects).toList();
    e.keyList = m.value(kKeyList).toList();
    e.isMasterImages = m.value(kIsMasterImages).toBool();
    e.path = m.value(kPath).toString();
    return e;
}

} // namespace ferrow
