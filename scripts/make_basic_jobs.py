#!/usr/bin/env python3
"""Writes resources/BasicJobs.criteria, the ready-made jobs of the basic mode.

Each job is a record under its tag ("1" to "82", the Misc jobs "100" to "108",
the dead-record boxes "200" and "201"):
  "Criteria"          the criteria dictionary the search takes
  "Locations"         location entries for the locations list
  "Choose Locations"  a click replaces the ticked locations by "Locations"
  "Excluded Apps"     excluded libraries ({"tag": 1 iTunes ... 5 Mail})
  "Choose Excluded"   a click replaces the excluded libraries
Jobs select files by extension (both cases), since files on Linux seldom
carry a type code. Run from the repository root:  python3 scripts/make_basic_jobs.py
"""
import plistlib
import sys

FLAGS = ["isName", "isModified", "isCreated", "isType", "isExtension", "isCreator", "isSize", "isContent",
         "isEmptyFile", "isHasCustomIcon", "isLocked", "isVisibility", "isFolder", "isKind", "isLabel",
         "isPermissions", "isSongName", "isArtist", "isAlbum", "isGenre", "isYear", "isDuration", "isSpecial",
         "isDateTaken", "isLocationTaken", "isPixelsSize", "isCameraModel"]
STRUCT = {"isName": "nameStruct", "isModified": "modifiedStruct", "isCreated": "createdStruct",
          "isExtension": "extensionStruct", "isSize": "sizeStruct", "isContent": "contentStruct",
          "isVisibility": "visibilityStruct", "isFolder": "folderStruct", "isKind": "kindStruct",
          "isPermissions": "permissionsStruct", "isSongName": "songNameStruct", "isArtist": "artistStruct",
          "isAlbum": "albumStruct", "isGenre": "genreStruct", "isYear": "yearStruct",
          "isDuration": "durationStruct", "isSpecial": "specialStruct", "isDateTaken": "dateTakenStruct",
          "isLocationTaken": "locationTakenStruct", "isPixelsSize": "pixelsSizeStruct",
          "isCameraModel": "cameraModelStruct"}

IMAGE_EXT = ["jpg", "jpeg", "jpe", "png", "gif", "bmp", "tif", "tiff", "webp", "heic", "heif", "avif", "jxl",
             "svg", "ico", "psd", "xcf", "tga", "jp2", "dng", "cr2", "cr3", "nef", "arw", "orf", "raf", "rw2",
             "pef", "srw"]
EXIF_EXT = ["jpg", "jpeg", "jpe", "tif", "tiff", "heic", "heif", "webp", "png", "dng", "cr2", "cr3", "nef", "arw",
            "orf", "raf", "rw2", "pef", "srw"]
RAW_EXT = ["dng", "cr2", "cr3", "crw", "nef", "nrw", "arw", "srf", "sr2", "orf", "raf", "rw2", "pef", "srw", "x3f"]
JPEG_EXT = ["jpg", "jpeg", "jpe"]
SONG_EXT = ["mp3", "m4a", "m4b", "aac", "flac", "ogg", "oga", "opus", "wav", "aif", "aiff", "wma", "ape", "wv",
            "mpc", "alac", "dsf"]
LOSSLESS_EXT = ["flac", "wav", "aif", "aiff", "ape", "wv", "alac", "dsf"]
DOC_EXT = ["pdf", "odt", "ods", "odp", "odg", "doc", "docx", "xls", "xlsx", "ppt", "pptx", "rtf", "txt", "md",
           "tex", "epub", "djvu", "csv", "pages", "numbers", "key"]
MOVIE_EXT = ["mp4", "m4v", "mkv", "webm", "avi", "mov", "mpg", "mpeg", "wmv", "flv", "3gp", "ts", "m2ts", "vob",
             "ogv"]
ARCHIVE_EXT = ["zip", "tar", "gz", "tgz", "bz2", "tbz2", "xz", "txz", "zst", "7z", "rar", "iso", "img", "cab"]
APP_EXT = ["AppImage", "appimage", "deb", "rpm", "flatpak", "flatpakref", "snap", "run", "exe", "msi", "dmg",
           "pkg", "apk", "jar"]
DESKTOP_EXT = ["desktop"]


def ext_list(exts):
    seen = []
    for e in exts:
        for form in (e, e.upper()):
            if form not in seen:
                seen.append(form)
    return ",".join('"%s"' % e for e in seen)


# --- Criteria --------------------------------------------------------------------------------------------

def same(**extra):
    d = {"isSame": True, "isUnique": False, "whichItem": False}
    d.update(extra)
    return d


def name_same(no_extension=False):
    return same(string=False, extensionIsExcluded=no_extension, isExcludeExpression=False, separators=False,
                differences=False)


def extension_is(exts):
    return {"isSame": False, "isUnique": False, "whichItem": 1, "string": ext_list(exts)}


def size_same():
    d = {"isSame": True, "isUnique": False, "isSameData": True, "isSameResource": False}
    for k in ["isCustomTotal", "whichTotalItem", "totalSize", "totalBSize", "isCustomData", "whichDataItem",
              "dataSize", "dataBSize", "isCustomRes", "whichResItem", "resSize", "resBSize", "sizeTScale",
              "sizeDScale", "sizeRScale"]:
        d[k] = False
    return d


def size_greater(megabytes):
    d = size_same()
    d.update({"isSame": False, "isSameData": False, "isCustomTotal": True, "whichTotalItem": 3,
              "totalSize": megabytes * 1000 * 1000, "sizeTScale": 2})
    return d


def content():
    return {"isData": True, "isRes": False, "skipData": False, "skipRes": False}


def date_same():
    return same(date=False, betweenDate=False)


def date_within_days(days):
    # After the day `days` days before the search: the macro resolves "date".
    return {"isSame": False, "isUnique": False, "whichItem": 3, "date": days, "betweenDate": False,
            "operation": "days_subtract_from_today"}


def text_same():
    return same(string=False)


def song_options():
    return {"isMp3": True, "isAAC": True, "isReportDeads": False, "isPlaylist": False,
            "playlistName": "Duplicate Songs"}


def photo_options(report_deads=False):
    return {"isReportDeads": report_deads, "isCreateAlbum": False, "albumName": "Duplicate Images"}


def pixels_same():
    return same(isSameWidth=True, isSameHeight=True, isWidth=False, width=False, widthBetween=False,
                isHeight=False, height=False, heightBetween=False)


def camera_same():
    return same(string=False, cameraWhichItem=0)


def location_same():
    d = {"isSame": True, "isUnique": False, "isTolerance": True, "toleranceDegressValue": 0,
         "toleranceMinutesValue": 0, "toleranceSecondValue": 2.0}
    for axis in ("latitude", "longitude"):
        d["is" + axis[0].upper() + axis[1:]] = False
        for k in ("WhichItem", "DegressValue", "MinutesValue", "SecondValue", "Ref", "BetDegressValue",
                  "BetMinutesValue", "BetSecondValue"):
            d[axis + k] = False
    return d


def criteria(**on):
    """Every flag present; the ticked ones YES with their struct."""
    c = {flag: False for flag in FLAGS}
    for flag, value in on.items():
        if flag in ("songOptionsStruct", "photoOptionsStruct"):
            c[flag] = value
            continue
        c[flag] = True
        if value is not None:
            c[STRUCT[flag]] = value
    return c


# --- Locations ----------------------------------------------------------------------------------------------

def folder(path, name):
    return {"path": path, "name": name, "isAppSupport": False, "isSmartFolder": False, "isDisk": False,
            "excluded": [], "No_Show_Error": True}


def library(**which):
    entry = {"isAppSupport": True, "No_Show_Error": True}
    for k in ("isMail", "isiTunes", "isiPod", "isiPhoto", "isAperture", "isAlliTunesSongs", "isAlliPhotoImages",
              "isAllProjects", "isMasterImages"):
        entry[k] = which.get(k, False)
    return entry


PICTURES = [folder("~/Pictures", "Pictures")]
MUSIC = [folder("~/Music", "Music")]
DOCUMENTS = [folder("~/Documents", "Documents"), folder("~/Desktop", "Desktop")]
VIDEOS = [folder("~/Videos", "Videos")]
DOWNLOADS = [folder("~/Downloads", "Downloads")]
APPS = [folder("~/Downloads", "Downloads"), folder("~/Applications", "Applications")]
APERTURE = [library(isAperture=True, isAllProjects=True, isMasterImages=True)]
IPHOTO = [library(isiPhoto=True, isAlliPhotoImages=True)]
ITUNES = [library(isiTunes=True, isAlliTunesSongs=True)]
MAIL = [library(isMail=True)]

# Folder searches leave the libraries out (their files would show twice);
# library searches search them whole.
EXCLUDE_PHOTO_LIBS = [{"tag": 3}, {"tag": 4, "isMasterImages": True, "isVersionImages": True,
                                    "isAllProjects": True}]
EXCLUDE_MUSIC_LIBS = [{"tag": 1}, {"tag": 2}]


def job(crit, locations=None, excluded=None):
    return {"Criteria": crit,
            "Locations": locations or [],
            "Choose Locations": locations is not None,
            "Excluded Apps": excluded or [],
            "Choose Excluded": excluded is not None}


def image_jobs(exts, locations, excluded):
    """Five duplicate and five similar jobs over image files."""
    e = extension_is(exts)
    jpeg = extension_is(JPEG_EXT)
    raw = extension_is(RAW_EXT)
    dup = [
        job(criteria(isExtension=e, isSize=size_same(), isContent=content()), locations, excluded),
        job(criteria(isName=name_same(), isExtension=e, isSize=size_same(), isContent=content()), locations,
            excluded),
        job(criteria(isExtension=jpeg, isSize=size_same(), isContent=content()), locations, excluded),
        job(criteria(isExtension=raw, isSize=size_same(), isContent=content()), locations, excluded),
        job(criteria(isExtension=e, isModified=date_within_days(30), isSize=size_same(), isContent=content()),
            locations, excluded),
    ]
    sim = [
        job(criteria(isName=name_same(), isExtension=e), locations, excluded),
        job(criteria(isName=name_same(no_extension=True), isExtension=e), locations, excluded),
        job(criteria(isExtension=e, isSize=size_same()), locations, excluded),
        job(criteria(isExtension=e, isModified=date_same()), locations, excluded),
        job(criteria(isName=name_same(no_extension=True), isExtension=e, isSize=size_same()), locations,
            excluded),
    ]
    return dup, sim


def song_file_jobs(locations, excluded):
    e = extension_is(SONG_EXT)
    opts = song_options()
    dup = [
        job(criteria(isExtension=e, isSize=size_same(), isContent=content()), locations, excluded),
        job(criteria(isName=name_same(), isExtension=e, isSize=size_same(), isContent=content()), locations,
            excluded),
        job(criteria(isExtension=extension_is(["mp3"]), isSize=size_same(), isContent=content()), locations,
            excluded),
        job(criteria(isExtension=extension_is(LOSSLESS_EXT), isSize=size_same(), isContent=content()), locations,
            excluded),
        job(criteria(isExtension=e, isCreated=date_within_days(30), isSize=size_same(), isContent=content()),
            locations, excluded),
    ]
    sim = [
        job(criteria(isName=name_same(), isExtension=e), locations, excluded),
        job(criteria(isName=name_same(no_extension=True), isExtension=e), locations, excluded),
        job(criteria(isExtension=e, isSize=size_same()), locations, excluded),
        job(criteria(isName=name_same(no_extension=True), isExtension=e, isSize=size_same()), locations,
            excluded),
        job(criteria(isExtension=e, isModified=date_same()), locations, excluded),
    ]
    return dup, sim


def song_tag_jobs(count_dup, count_sim, locations, excluded):
    e = extension_is(SONG_EXT)
    opts = song_options()
    dup = [
        job(criteria(isExtension=e, isSongName=text_same(), isArtist=text_same(), isAlbum=text_same(),
                     songOptionsStruct=opts), locations, excluded),
        job(criteria(isExtension=e, isSongName=text_same(), isArtist=text_same(),
                     isDuration=same(duration=False, tolerance=2), songOptionsStruct=opts), locations, excluded),
        job(criteria(isExtension=e, isSongName=text_same(), isArtist=text_same(), isAlbum=text_same(),
                     isYear=same(year=False), songOptionsStruct=opts), locations, excluded),
        job(criteria(isExtension=e, isSongName=text_same(), isArtist=text_same(), isAlbum=text_same(),
                     isDuration=same(duration=False, tolerance=1), songOptionsStruct=opts), locations, excluded),
        job(criteria(isExtension=e, isSongName=text_same(), isArtist=text_same(), isGenre=text_same(),
                     songOptionsStruct=opts), locations, excluded),
    ][:count_dup]
    sim = [
        job(criteria(isExtension=e, isSongName=text_same(), isArtist=text_same(), songOptionsStruct=opts),
            locations, excluded),
        job(criteria(isExtension=e, isSongName=text_same(), songOptionsStruct=opts), locations, excluded),
        job(criteria(isExtension=e, isArtist=text_same(), isAlbum=text_same(), songOptionsStruct=opts),
            locations, excluded),
        job(criteria(isExtension=e, isSongName=text_same(), isDuration=same(duration=False, tolerance=3),
                     songOptionsStruct=opts), locations, excluded),
        job(criteria(isExtension=e, isAlbum=text_same(), isSongName=text_same(), songOptionsStruct=opts),
            locations, excluded),
    ][:count_sim]
    return dup, sim


def exif_jobs():
    e = extension_is(EXIF_EXT)
    loc, ex = PICTURES, EXCLUDE_PHOTO_LIBS
    opts = photo_options()
    dup = [
        job(criteria(isExtension=e, isDateTaken=date_same(), isCameraModel=camera_same(),
                     isPixelsSize=pixels_same(), photoOptionsStruct=opts), loc, ex),
        job(criteria(isExtension=e, isDateTaken=date_same(), isSize=size_same(), isContent=content(),
                     photoOptionsStruct=opts), loc, ex),
        job(criteria(isExtension=e, isDateTaken=date_same(), isLocationTaken=location_same(),
                     photoOptionsStruct=opts), loc, ex),
        job(criteria(isExtension=e, isDateTaken=date_same(), isCameraModel=camera_same(),
                     isLocationTaken=location_same(), photoOptionsStruct=opts), loc, ex),
    ]
    sim = [
        job(criteria(isExtension=e, isDateTaken=date_same(), photoOptionsStruct=opts), loc, ex),
        job(criteria(isExtension=e, isPixelsSize=pixels_same(), photoOptionsStruct=opts), loc, ex),
        job(criteria(isExtension=e, isCameraModel=camera_same(), isPixelsSize=pixels_same(),
                     photoOptionsStruct=opts), loc, ex),
        job(criteria(isExtension=e, isLocationTaken=location_same(), photoOptionsStruct=opts), loc, ex),
    ]
    return dup, sim


def app_jobs():
    e = extension_is(APP_EXT)
    d = extension_is(DESKTOP_EXT)
    dup = [
        job(criteria(isExtension=e, isSize=size_same(), isContent=content()), APPS),
        job(criteria(isName=name_same(), isExtension=e, isSize=size_same(), isContent=content()), APPS),
        job(criteria(isExtension=d, isSize=size_same(), isContent=content()),
            [folder("~/.local/share/applications", "Applications menu"), folder("~/Desktop", "Desktop")]),
    ]
    sim = [
        job(criteria(isName=name_same(), isExtension=e), APPS),
        job(criteria(isName=name_same(no_extension=True), isExtension=e), APPS),
        job(criteria(isExtension=e, isSize=size_same()), APPS),
    ]
    return dup, sim


def other_jobs():
    docs, movies, archives = extension_is(DOC_EXT), extension_is(MOVIE_EXT), extension_is(ARCHIVE_EXT)
    dup = [
        job(criteria(isExtension=docs, isSize=size_same(), isContent=content()), DOCUMENTS),
        job(criteria(isSize=size_same(), isContent=content()), MAIL, []),
        job(criteria(isExtension=movies, isSize=size_same(), isContent=content()), VIDEOS),
        job(criteria(isExtension=archives, isSize=size_same(), isContent=content()), DOWNLOADS),
        # Any file: the locations the user ticked.
        job(criteria(isSize=size_same(), isContent=content())),
    ]
    sim = [
        job(criteria(isName=name_same(), isExtension=docs), DOCUMENTS),
        job(criteria(isSize=size_same(), isModified=date_same()), MAIL, []),
        job(criteria(isName=name_same(no_extension=True), isExtension=movies), VIDEOS),
        job(criteria(isName=name_same(no_extension=True), isExtension=archives), DOWNLOADS),
        job(criteria(isName=name_same())),
    ]
    return dup, sim


def misc_jobs():
    return [
        job(criteria(isFolder={"whichItem": 1, "excludeCustomIcon": False, "neastedEmptied": True})),
        job(criteria(isEmptyFile=None)),
        job(criteria(isSize=size_greater(500))),
        job(criteria(isModified=date_within_days(7))),
        job(criteria(isVisibility={"whichItem": 1})),
        job(criteria(isSpecial={"whichItem": 0})),
        job(criteria(isSpecial={"whichItem": 1})),
        job(criteria(isKind={"whichItem": 1, "whichItem2": 1})),
        job(criteria(isPermissions={"whichItem": 4})),
    ]


def main():
    jobs = {}

    def put(first, records):
        for i, r in enumerate(records):
            jobs[str(first + i)] = r

    for first, (dup, sim) in [
        (1, image_jobs(IMAGE_EXT, PICTURES, EXCLUDE_PHOTO_LIBS)),
        (11, exif_jobs()),
        (19, image_jobs(IMAGE_EXT, APERTURE, [])),
        (29, image_jobs(IMAGE_EXT, IPHOTO, [])),
        (39, song_file_jobs(MUSIC, EXCLUDE_MUSIC_LIBS)),
        (49, song_tag_jobs(4, 4, MUSIC, EXCLUDE_MUSIC_LIBS)),
        (57, song_tag_jobs(5, 5, ITUNES, [])),
        (67, app_jobs()),
        (73, other_jobs()),
    ]:
        put(first, dup)
        put(first + len(dup), sim)
    put(100, misc_jobs())
    # The dead-record boxes: library records whose file is missing.
    jobs["200"] = job({"photoOptionsStruct": photo_options(report_deads=True)}, IPHOTO, [])
    jobs["201"] = job({"songOptionsStruct": dict(song_options(), isReportDeads=True)}, ITUNES, [])

    expected = [str(t) for t in list(range(1, 83)) + list(range(100, 109)) + [200, 201]]
    missing = [t for t in expected if t not in jobs]
    if missing or len(jobs) != len(expected):
        sys.exit("jobs missing or extra: %s" % missing)
    with open("resources/BasicJobs.criteria", "wb") as f:
        plistlib.dump(jobs, f, fmt=plistlib.FMT_XML, sort_keys=True)


if __name__ == "__main__":
    main()
