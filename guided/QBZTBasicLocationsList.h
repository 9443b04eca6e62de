#pragma once
// What the basic mode asks of the search window's locations list: put a job's
// locations and excluded libraries into the list, take them back, and tell
// which application libraries exist. The locations list implements it; the
// basic mode finds it as the "scanListCntrl" of the search window controller.
#include <QObject>
#include <QVariantList>
#include <QVariantMap>

namespace ferrow {

class QBZTBasicLocationsList {
public:
    virtual ~QBZTBasicLocationsList() = default;
    // {"listToScan": location entries}: unchecks every row, then checks or
    // adds the entries. With isBasicJob no missing path is reported.
    virtual void setListToScan(const QVariantMap& list, bool isBasicJob) = 0;
    // Unchecks the rows of these location entries.
    virtual void unchecklocations(const QVariantList& entries) = 0;
    // Replaces the excluded libraries ("ExcludedApps" form); empty clears them.
    virtual void setExcludedApps(const QVariantList& apps) = 0;
    virtual bool apertureIsAvailable() const = 0;
    virtual bool iPhotoIsAvailable() const = 0;
    virtual bool iTunesIsAvailable() const = 0;
    virtual bool mailIsAvailable() const = 0;
};

// The locations list of a search window controller: the object its
// invokable "scanListCntrl" answers, when that implements the interface
// above (declared with Q_INTERFACES). Null when there is none.
QBZTBasicLocationsList* BasicLocationsListOf(QObject* searchWindowController);

} // namespace ferrow

#define QBZTBasicLocationsList_iid "org.ferrow.QBZTBasicLocationsList"
Q_DECLARE_INTERFACE(ferrow::QBZTBasicLocationsList, QBZTBasicLocationsList_iid)
