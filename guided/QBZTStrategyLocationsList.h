#pragma once
// What the strategy wizard's basket steps ask of the search window's
// locations list. The locations list implements it; the wizard is handed it
// by addLocationsController().
#include <QList>
#include <QObject>
#include <QVariantList>

namespace ferrow {

class QBZTStrategyLocationsList {
public:
    virtual ~QBZTStrategyLocationsList() = default;
    // Builds the list to scan with feedback and compares it with the
    // strategy's stored locations: -1 when it cannot or they differ (the list
    // has shown its message), else the number of entries, stored in *array
    // when one is given.
    virtual int checkForLocations(QVariantList* array) = 0;
    // The entries of the list to scan built with feedback, or none.
    virtual QVariantList locationsArray() = 0;
    // Whether the row view is one of those stored with the strategy's locations.
    virtual bool viewWasChosen(QObject* rowView) const = 0;
    // Whether the row view is one of them and its position among them is in marked.
    virtual bool labelIsMarked(QObject* rowView, const QList<int>& marked) const = 0;
    // The position of the row view among those stored with the strategy's
    // locations (the entry of the list to scan it gave), or -1.
    virtual int strategyIndexOfView(QObject* rowView) const = 0;
};

} // namespace ferrow

#define QBZTStrategyLocationsList_iid "org.ferrow.QBZTStrategyLocationsList"
Q_DECLARE_INTERFACE(ferrow::QBZTStrategyLocationsList, QBZTStrategyLocationsList_iid)
