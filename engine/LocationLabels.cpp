/*
 * Numbers the entries of a list to scan in one pass with a running counter, then spreads those
 * numbers over the separate parts of each entry. plan walks the list and records where each part
 * starts; parts calls plan and expands every start into one row per chosen container. Both ask
 * chosenContainers how many numbers a library uses, so a change there moves the labels of
 * everything that follows in the list.
 */
#include "engine/LocationLabels.h"

#include "engine/SearchKeys.h"

namespace ferrow {

using namespace searchkeys;

namespace {
bool yes(const QVariantMap& m, const QString& key) { return m.value(key).toBool(); }
} // namespace

// An empty answer means the whole library: either its "all" flag is set or no container is listed.
// The flag wins over a list that is still present, so old choices then take no numbers.
QVariantList LocationLabels::chosenContainers(const QVariantMap& entry, LocationLabelPart::Kind kind)
{
    switch (kind) {
    case LocationLabelPart::IPhoto:
        return yes(entry, kIsAlliPhotoImages) ? QVariantList() : entry.value(kIpAlbums).toList();
    case LocationLabelPart::Aperture:
        return yes(entry, kIsAllProjects) ? QVariantList() : entry.value(kApProjects).toList();
    case LocationLabelPart::ITunes:
        return yes(entry, kIsAlliTunesSongs) ? QVariantList() : entry.value(kItPlaylists).toList();
    default:
        return {};
    }
}

// For a folder followed by a library entry with 3 iPhoto albums and 2 Aperture projects, the
// folder gets 0 and the second entry 1. iPhoto starts at 1 and its albums move the counter to 3,
// Aperture starts at 4, and last is 5.
std::vector<EntryLabels> LocationLabels::plan(const QVariantList& listToScan)
{
    std::vector<EntryLabels> out;
    out.reserve(size_t(listToScan.size()));
    // A lone entry does not raise the counter, so a single folder keeps the label -1.
    const bool several = listToScan.size() > 1;
    qint16 counter = -1;
    for (const QVariant& v : listToScan) {
        const QVariantMap entry = v.toMap();
        EntryLabels e;
        if (several) {
            ++counter;
            e.writesEntryLabel = true;
        }
        e.entry = counter;
        const bool isApp = yes(entry, kIsAppSupport);
        if (isApp && !yes(entry, kIsMail)) {
            const bool iPhoto = yes(entry, kIsiPhoto);
            const bool aperture = yes(entry, kIsAperture);
            if (iPhoto || aperture) {
                // The counter is still -1 here only for a lone entry. With both libraries ticked
                // their items must be told apart, so numbering starts at 0; iPhoto alone stays at
                // -1.
                if (counter == -1 && iPhoto && aperture) {
                    ++counter;
                    e.writesEntryLabel = true;
                    e.entry = counter;
                }
                if (iPhoto) {
                    e.iPhoto = counter;
                    const auto albums = chosenContainers(entry, LocationLabelPart::IPhoto);
                    // The first album uses the number the part already has, so n albums add n - 1:
                    // 3 albums starting at 1 leave the counter at 3.
                    if (!albums.isEmpty())
                        counter = qint16(counter + albums.size() - 1);
                }
                if (aperture) {
                    // After iPhoto, Aperture needs a number of its own. Alone in a list of several
                    // entries it keeps the entry's number; alone in a lone entry it moves from -1
                    // to 0.
                    if (iPhoto || counter == -1) {
                        ++counter;
                        e.writesApertureLabel = true;
                    }
                    e.aperture = counter;
                    const auto projects = chosenContainers(entry, LocationLabelPart::Aperture);
                    if (!projects.isEmpty())
                        counter = qint16(counter + projects.size() - 1);
                }
            }
            const bool iTunes = yes(entry, kIsiTunes);
            const bool iPod = yes(entry, kIsiPod);
            if (iTunes || iPod) {
                if (counter == -1 && iTunes && iPod)
                    ++counter;
                if (iTunes) {
                    e.iTunes = counter;
                    const auto playlists = chosenContainers(entry, LocationLabelPart::ITunes);
                    if (!playlists.isEmpty())
                        counter = qint16(counter + playlists.size() - 1);
                }
                if (iPod) {
                    // The same rule as for Aperture: a lone entry with only the iPod gives it 0,
                    // and with iTunes ticked it takes the number after the last playlist.
                    if (iTunes || counter == -1)
                        ++counter;
                    e.iPod = counter;
                }
            }
        }
        e.last = counter;
        out.push_back(e);
    }
    return out;
}

// A single container keeps the base, even -1. Several must differ, so a base of -1 counts as 0:
// three containers get 0, 1 and 2, while from base 4 they get 4, 5 and 6.
int LocationLabels::containerLabel(int base, int k, int n)
{
    if (n <= 1)
        return base;
    return (base == -1 ? 0 : base) + k;
}

std::vector<LocationLabelPart> LocationLabels::parts(const QVariantList& listToScan)
{
    const std::vector<EntryLabels> labels = plan(listToScan);
    std::vector<LocationLabelPart> out;
    for (int i = 0; i < int(listToScan.size()); ++i) {
        const QVariantMap entry = listToScan.at(i).toMap();
        // plan gives exactly one record per list element, in the same order, so the index fits
        // both.
        const EntryLabels& e = labels[size_t(i)];
        if (!yes(entry, kIsAppSupport)) {
            out.push_back({i, LocationLabelPart::Location, -1, e.entry});
            continue;
        }
        if (yes(entry, kIsMail)) {
            out.push_back({i, LocationLabelPart::Mail, -1, e.entry});
            continue;
        }
        auto library = [&](LocationLabelPart::Kind kind, int base) {
            const QVariantList chosen = chosenContainers(entry, kind);
            if (chosen.isEmpty()) {
                out.push_back({i, kind, -1, base});
                return;
            }
            const int n = int(chosen.size());
            // plan gives a ticked Aperture part a base of 0 or more, so k is simply added; the
            // other libraries can start at -1 and go through containerLabel.
            for (int k = 0; k < n; ++k)
                out.push_back({i, kind, k, kind == LocationLabelPart::Aperture ? base + k : containerLabel(base, k, n)});
        };
        if (yes(entry, kIsiPhoto))
            library(LocationLabelPart::IPhoto, e.iPhoto);
        if (yes(entry, kIsAperture))
            library(LocationLabelPart::Aperture, e.aperture);
        if (yes(entry, kIsiTunes))
            library(LocationLabelPart::ITunes, e.iTunes);
        if (yes(entry, kIsiPod))
            out.push_back({i, LocationLabelPart::IPod, -1, e.iPod});
    }
    return out;
}

} // namespace ferrow
