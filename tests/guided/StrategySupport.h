/*
 * Supplies what the strategy wizard needs from its surroundings. The locations list answers from
 * plain fields that a test fills in and may change between calls. The alert presenter logs each
 * question and replies at once, so no dialog can block a test. The builders make location entries
 * as the maps that such a list holds, for folders and for media libraries.
 */
#pragma once
// Stand-ins for the strategy wizard's tests: a locations list with a fixed
// list to scan, a recording alert presenter, and builders of location entries.
#include "foundation/QBZTErrorDelegate.h"
#include "guided/QBZTStrategyLocationsList.h"

#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QVariantMap>

namespace ferrow::test {

class StandInStrategyLocations : public QObject, public QBZTStrategyLocationsList {
    Q_OBJECT
    Q_INTERFACES(ferrow::QBZTStrategyLocationsList)
public:
    int checkForLocations(QVariantList* array) override
    {
        // Counted even when the call fails. Any answer of 0 or more means success and returns the
        // list's size, not the answer itself: answer 0 with three entries returns 3. On -1 the
        // caller's array is left untouched.
        ++checks;
        if (answer >= 0 && array)
            *array = list;
        return answer >= 0 ? int(list.size()) : -1;
    }
    QVariantList locationsArray() override { return list; }
    bool viewWasChosen(QObject* rowView) const override { return rowView && views.contains(rowView); }
    bool labelIsMarked(QObject* rowView, const QList<int>& marked) const override
    {
        const int i = strategyIndexOfView(rowView);
        // The index is checked first, so a view that is not in the list is unmarked even if
        // "marked" holds -1.
        return i >= 0 && marked.contains(i);
    }
    int strategyIndexOfView(QObject* rowView) const override
    {
        for (int i = 0; i < views.size(); ++i)
            if (views.at(i) == rowView)
                return i;
        return -1;
    }

    QVariantList list;
    // Must keep the order of list, because a view's position here is taken as the index of its
    // location.
    QList<QObject*> views;   // one row view per entry of list
    int answer = 0;          // -1: the list cannot give its locations
    int checks = 0;
};

class QuestionRecorder : public QBZTAlertPresenter {
public:
    // Registers itself on the shared error delegate and leaves null there when destroyed, so a
    // recorder must live as long as the questions it is to catch, and two must not overlap.
    QuestionRecorder() { QBZTErrorDelegate::sharedControl().setPresenter(this); }
    ~QuestionRecorder() override { QBZTErrorDelegate::sharedControl().setPresenter(nullptr); }
    int present(const QBAlertRequest& request, QBZTErrorDelegate&) override
    {
        requests.append(request);
        return answer;
    }
    QList<QBAlertRequest> requests;
    int answer = kAlertDefaultReturn;
};

inline QVariantMap folderEntry(const QString& path)
{
    // The name is the last part of the path: "/data/A" gives "A".
    return {{"path", path},       {"name", path.section('/', -1)}, {"isAppSupport", false}, {"excluded", QVariantList()},
            {"isDisk", false},    {"isSmartFolder", false},        {"isLocked", false},     {"priority", 0},
            {"totSize", 0},       {"freeSize", 0}};
}

inline QVariantMap iTunesWithIPod()
{
    // One entry that stands for two places: with both isiTunes and isiPod set it unfolds into two
    // location rows.
    return {{"isAppSupport", true}, {"isiTunes", true},   {"isiPod", true},       {"isAlliTunesSongs", true},
            {"iTunesName", "iTunes"}, {"iTunesIconPath", "/icons/itunes.png"}, {"iTunesPath", "/lib/iTunes"},
            {"iPodName", "iPod"},   {"iPodIconPath", "/icons/ipod.png"},      {"iPodPath", "/media/ipod"}};
}

inline QVariantMap apertureWithProjects(const QStringList& names, bool withIPhoto = false)
{
    QVariantList projects;
    for (const QString& n : names)
        projects.append(QVariantMap{{"name", n}, {"path", "/lib/Aperture/" + n}});
    // isAllProjects is false, so the projects count one by one; a test that wants the whole
    // library sets it to true.
    return {{"isAppSupport", true},  {"isAperture", true},     {"isAllProjects", false}, {"apProjects", projects},
            {"isiPhoto", withIPhoto}, {"isAlliPhotoImages", true}, {"iPhotoName", "iPhoto"},
            {"apertureName", "Aperture"}, {"apertureIconPath", "/icons/aperture.png"}, {"aperturePath", "/lib/Aperture"}};
}

} // namespace ferrow::test
