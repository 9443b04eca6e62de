#pragma once
// How a search numbers the locations of its list to scan. Found items carry
// these numbers as their location label; the result window's label baskets,
// the label images and the strategy wizard's location rows use the same
// numbers, so each of them follows this one table.
//
// A counter starts at -1. With more than one entry, each entry raises it by
// one. Inside an application-library entry, iPhoto then Aperture, iTunes then
// the iPod: the second of a ticked pair takes the next number; each chosen
// album, project or playlist takes a number of its own.
#include <QVariantList>
#include <QVariantMap>

#include <vector>

namespace ferrow {

// The numbers of one entry of the list to scan, as the search hands them to
// its gatherers. -1 where the entry has no such part.
struct EntryLabels {
    qint16 entry = -1;           // folders, volumes, smart folders, Mail
    bool writesEntryLabel = false;   // the search writes "ferrowLabel" into its copy
    qint16 iPhoto = -1;          // first number of the iPhoto part
    qint16 aperture = -1;        // first number of the Aperture part
    bool writesApertureLabel = false;   // the search writes "apertureFerrowLabel"
    qint16 iTunes = -1;
    qint16 iPod = -1;
    qint16 last = -1;            // the counter once the entry is done
};

// One numbered part of the list: a location, a library or one of its
// albums, projects or playlists.
struct LocationLabelPart {
    enum Kind { Location, Mail, IPhoto, Aperture, ITunes, IPod };
    int entryIndex = 0;
    Kind kind = Location;
    int containerIndex = -1;     // album, project or playlist; -1 for the whole library
    int label = -1;
};

class LocationLabels {
public:
    // The numbers of every entry, in list order.
    static std::vector<EntryLabels> plan(const QVariantList& listToScan);
    // The number the search gives the k-th of n chosen containers (albums,
    // playlists) whose part starts at base.
    static int containerLabel(int base, int k, int n);
    // Every numbered part, in list order.
    static std::vector<LocationLabelPart> parts(const QVariantList& listToScan);
    // The chosen containers of a library part, or none when the whole
    // library is searched.
    static QVariantList chosenContainers(const QVariantMap& entry, LocationLabelPart::Kind kind);
};

} // namespace ferrow
