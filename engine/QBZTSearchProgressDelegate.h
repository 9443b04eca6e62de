#pragma once
// What the search controller asks of its progress delegate (the search
// window's progress sheet). The controller calls prepareToSearch() on the
// main thread before the search thread starts, wasStopped() and the three
// counters from any thread, setLocationName() and setMainInfoName() on the
// main thread without waiting (queued), and setIsSearching(false) from the
// search thread when the search has ended.
#include <QString>
#include <QVariantMap>

class QObject;

namespace ferrow {

class QBZTSearchProgressDelegate {
public:
    virtual ~QBZTSearchProgressDelegate() = default;

    virtual void prepareToSearch() = 0;
    virtual bool wasStopped() = 0;
    virtual void setFoundCount(quint32 count) = 0;
    virtual void setCheckedCount(quint32 count) = 0;
    virtual void setItemsToCheckCount(quint32 count) = 0;
    // {"name", "path"}: the location or library and the path of its icon.
    virtual void setLocationName(const QVariantMap& location) = 0;
    virtual void setMainInfoName(const QString& text) = 0;
    virtual void setIsSearching(bool searching) = 0;
    // Used by the library gathering when the user chooses to stop.
    virtual void stopAction() = 0;
    virtual QObject* stopBtn() { return nullptr; }
};

} // namespace ferrow
