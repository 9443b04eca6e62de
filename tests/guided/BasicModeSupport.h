/*
 * Keeps a log of the calls made on a basic-mode locations list and lets a test choose which
 * libraries that list reports as available. The window object hands the list out through an
 * invokable method, so a caller that holds only a plain QObject can reach it by name.
 */
#pragma once
// Stand-ins for the basic-mode tests: a locations list that records what it
// is told, and a search window controller that answers it.
#include "guided/QBZTBasicLocationsList.h"

#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QVariantMap>

namespace ferrow::test {

class RecordingLocationsList : public QObject, public QBZTBasicLocationsList {
    Q_OBJECT
    Q_INTERFACES(ferrow::QBZTBasicLocationsList)
public:
    struct Call {
        QString what;
        QVariant value;
        // Only setListToScan() passes its own flag here; the other two calls log false.
        bool isBasicJob = false;
    };
    void setListToScan(const QVariantMap& list, bool isBasicJob) override
    {
        calls.append({QStringLiteral("setListToScan"), list, isBasicJob});
    }
    void unchecklocations(const QVariantList& entries) override
    {
        calls.append({QStringLiteral("unchecklocations"), entries, false});
    }
    void setExcludedApps(const QVariantList& apps) override
    {
        calls.append({QStringLiteral("setExcludedApps"), apps, false});
    }
    bool apertureIsAvailable() const override { return aperture; }
    bool iPhotoIsAvailable() const override { return iPhoto; }
    bool iTunesIsAvailable() const override { return iTunes; }
    bool mailIsAvailable() const override { return mail; }

    QList<Call> calls;
    bool aperture = true, iPhoto = true, iTunes = true, mail = true;
};

class StandInSearchWindow : public QObject {
    Q_OBJECT
public:
    Q_INVOKABLE QObject* scanListCntrl() const { return list; }
    // Not owned: the pointer turns null once the list is destroyed, and scanListCntrl() then
    // returns null.
    QPointer<QObject> list;
};

} // namespace ferrow::test
