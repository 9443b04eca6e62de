#pragma once
// The application-library entry of the list to scan ("isAppSupport" YES):
// which libraries are searched, their names and icons, and the chosen
// containers (iTunes playlists, iPhoto albums, Aperture projects).
#include <QString>
#include <QVariantList>
#include <QVariantMap>

namespace ferrow {

struct ApplicationLocationEntry {
    bool isMail = false;
    QString mailPath, mailName, mailIconPath;
    bool isiTunes = false;
    QString iTunesPath, iTunesName, iTunesIconPath;
    bool isAlliTunesSongs = false;
    QVariantList itPlaylists;  // containers: {"child": [identifiers]}
    bool isiPod = false;
    QString iPodPath, iPodName, iPodIconPath;
    bool isiPhoto = false;
    QString iPhotoPath, iPhotoName, iPhotoIconPath;
    bool isAlliPhotoImages = false;
    QVariantList ipAlbums;     // containers: {"child": [identifiers]}
    bool isAperture = false;
    QString aperturePath, apertureName, apertureIconPath;
    bool isAllProjects = false;
    QVariantList apProjects;   // {"path"} before version 300, {"projectUuid"} from 300
    QVariantList keyList;      // parallel to apProjects: arrays of folder names
    bool isMasterImages = false;
    // The Mail library's folder, which the nested-locations check treats as a
    // folder location.
    QString path;

    QVariantMap toMap() const;
    static ApplicationLocationEntry fromMap(const QVariantMap& map);
};

} // namespace ferrow
