#pragma once
// The keys of the search dictionary, of the location entries of its list to
// scan, and of the result dictionary, with the names of the notifications
// that end a search. Every writer and reader of these dictionaries uses the
// names here.
#include <QString>

namespace ferrow::searchkeys {

// Notifications.
inline const QString kSearchDidTerminate = QStringLiteral("searchDidTerminate");
inline const QString kDisplayingFoundItemsDidTerminate = QStringLiteral("displayingFoundItemsDidTerminate");

// Search dictionary (besides the criteria keys).
inline const QString kListToScan = QStringLiteral("listToScan");
inline const QString kIsASearchForEmptyFoldersAfterTrashed = QStringLiteral("isASearchForEmptyFoldersAfterTrashed");
inline const QString kIsMail = QStringLiteral("isMail");
inline const QString kExcludedApps = QStringLiteral("ExcludedApps");

// Location entries: folders, volumes, smart folders.
inline const QString kPath = QStringLiteral("path");
inline const QString kName = QStringLiteral("name");
inline const QString kExcluded = QStringLiteral("excluded");
inline const QString kIsAppSupport = QStringLiteral("isAppSupport");
inline const QString kIsSmartFolder = QStringLiteral("isSmartFolder");
inline const QString kIsDisk = QStringLiteral("isDisk");
inline const QString kFreeSize = QStringLiteral("freeSize");
inline const QString kTotSize = QStringLiteral("totSize");
inline const QString kIsLocked = QStringLiteral("isLocked");
// Written by the search into its own copy.
inline const QString kFerrowLabel = QStringLiteral("ferrowLabel");
inline const QString kApertureFerrowLabel = QStringLiteral("apertureFerrowLabel");

// Application location entries (libraries).
inline const QString kMailPath = QStringLiteral("mailPath");
inline const QString kMailName = QStringLiteral("mailName");
inline const QString kMailIconPath = QStringLiteral("mailIconPath");
inline const QString kIsiTunes = QStringLiteral("isiTunes");
inline const QString kITunesPath = QStringLiteral("iTunesPath");
inline const QString kITunesName = QStringLiteral("iTunesName");
inline const QString kITunesIconPath = QStringLiteral("iTunesIconPath");
inline const QString kIsAlliTunesSongs = QStringLiteral("isAlliTunesSongs");
inline const QString kItPlaylists = QStringLiteral("itPlaylists");
inline const QString kIsiPod = QStringLiteral("isiPod");
inline const QString kIPodPath = QStringLiteral("iPodPath");
inline const QString kIPodName = QStringLiteral("iPodName");
inline const QString kIPodIconPath = QStringLiteral("iPodIconPath");
inline const QString kIsiPhoto = QStringLiteral("isiPhoto");
inline const QString kIPhotoPath = QStringLiteral("iPhotoPath");
inline const QString kIPhotoName = QStringLiteral("iPhotoName");
inline const QString kIPhotoIconPath = QStringLiteral("iPhotoIconPath");
inline const QString kIsAlliPhotoImages = QStringLiteral("isAlliPhotoImages");
inline const QString kIpAlbums = QStringLiteral("ipAlbums");
inline const QString kIsAperture = QStringLiteral("isAperture");
inline const QString kAperturePath = QStringLiteral("aperturePath");
inline const QString kApertureName = QStringLiteral("apertureName");
inline const QString kApertureIconPath = QStringLiteral("apertureIconPath");
inline const QString kIsAllProjects = QStringLiteral("isAllProjects");
inline const QString kApProjects = QStringLiteral("apProjects");
inline const QString kKeyList = QStringLiteral("keyList");
// An "ExcludedApps" entry: the library file of the excluded application.
inline const QString kLibraryPath = QStringLiteral("libraryPath");
inline const QString kIsMasterImages = QStringLiteral("isMasterImages");
// Inside a playlist or album container: the library identifiers it holds.
inline const QString kChild = QStringLiteral("child");
// Inside an Aperture project.
inline const QString kProjectUuid = QStringLiteral("projectUuid");

// Result dictionary (user information of "searchDidTerminate").
inline const QString kResult = QStringLiteral("result");
inline const QString kResultCount = QStringLiteral("resultCount");
// Items left out of the comparisons: [{"path", "reason"}], present when any.
inline const QString kSkippedItems = QStringLiteral("skippedItems");
inline const QString kReason = QStringLiteral("reason");
inline const QString kLocations = QStringLiteral("locations");
inline const QString kIsSameSearch = QStringLiteral("isSameSearch");
inline const QString kIsUniqueSearch = QStringLiteral("isUniqueSearch");
inline const QString kIsSearchSong = QStringLiteral("isSearchSong");
inline const QString kIsSearchExif = QStringLiteral("isSearchExif");
inline const QString kExcludeFolder = QStringLiteral("excludeFolder");
inline const QString kWasStopped = QStringLiteral("wasStopped");
inline const QString kCheckedFilesCount = QStringLiteral("checkedFilesCount");
inline const QString kCurrFerrowLabel = QStringLiteral("currFerrowLabel");
inline const QString kSearchDelegate = QStringLiteral("searchDelegate");
inline const QString kGroupCount = QStringLiteral("groupCount");
// "isiPhoto", "isAperture", "isMasterImages", "isMail", "isiTunes", "isiPod"
// and "isASearchForEmptyFoldersAfterTrashed" share the names above.
inline const QString kIsPlaylist = QStringLiteral("isPlaylist");
inline const QString kPlaylistName = QStringLiteral("playlistName");
inline const QString kIsDeads = QStringLiteral("isDeads");
inline const QString kIsFolderCompareContent = QStringLiteral("isFolderCompareContent");
inline const QString kDeadItems = QStringLiteral("deadItems");
// Added by other writers of the result dictionary.
inline const QString kStrategyBasketCriteria = QStringLiteral("strategyBasketCriteria");
inline const QString kDoNotBringToFront = QStringLiteral("doNotBringToFront");
inline const QString kSavedResultCntrl = QStringLiteral("savedResultCntrl");
inline const QString kWindowName = QStringLiteral("windowName");

} // namespace ferrow::searchkeys
