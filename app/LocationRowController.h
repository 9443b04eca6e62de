#pragma once
// What the locations list asks of the controller of one of its rows: the
// folder, volume and smart-folder rows (QBZTLocationController) and the
// application-library row.
#include <QObject>
#include <QString>
#include <QVariantMap>

namespace ferrow {

class QBZTScanListSuperview;

class LocationRowController : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~LocationRowController() override = default;

    // The row's view.
    virtual QBZTScanListSuperview* locationView() const = 0;
    // The row's entry of the list to scan; empty when the row is not ticked.
    virtual QVariantMap locationToSearch(bool showFeedback) = 0;
    virtual bool isDisk() const = 0;
    // The location's absolute path (empty for the application-library row).
    virtual QString path() const { return {}; }
    // Whether this is the application-library row.
    virtual bool isApplicationRow() const { return false; }
    // The row's disclosure triangle is enabled or disabled.
    virtual void setTriangleEnabled(bool on) = 0;
    // Unticks the row (the application row: all its applications).
    virtual void setLocationCheckValue(bool on, bool needsUpdate) = 0;
    // Whether the row is selected in the list.
    virtual bool isSelected() const = 0;
    virtual void setIsSelected(bool on) = 0;
    // Lays the row out small or big; answers its new height.
    virtual int changeViewInSmallSize(bool small, bool animate) = 0;
    virtual void setOldMasks() {}
};

} // namespace ferrow
