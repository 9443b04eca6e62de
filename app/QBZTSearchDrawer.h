#pragma once
// The criteria summary drawer of a search window: a side panel that is open
// or closed. The widget (a dock) follows isOpen(); what the drawer shows is
// filled in by the summary.
#include "foundation/ViewState.h"

#include <QObject>
#include <QPointer>
#include <QSize>
#include <QVariantMap>

namespace ferrow {

class QBZTSearchDrawer : public QObject {
    Q_OBJECT
public:
    // A drawer of the window, working for the search window controller;
    // its settings start from "Search Drawer Settings".
    static QBZTSearchDrawer* initWithParentWindow(QObject* window, QObject* delegate);

    // Toggles the drawer: opens it when closed, closes it when open. Stores
    // nothing.
    void openDrawer();
    bool isOpen() const { return open_; }

    // The working copy of "Search Drawer Settings".
    const QVariantMap& drawerDict() const { return drawerDict_; }
    // "Drawer Size" read as "width, height".
    QSize contentSize() const { return contentSize_; }
    QObject* parentWindow() const { return window_; }
    QObject* delegate() const { return delegate_; }

signals:
    void openChanged(bool open);

private:
    QBZTSearchDrawer(QObject* window, QObject* delegate);

    QPointer<QObject> window_;
    QPointer<QObject> delegate_;
    QVariantMap drawerDict_;
    QSize contentSize_;
    bool open_ = false;
};

// "Search Drawer Settings"/"Is Open".
bool SearchDrawerIsOpenSetting();

} // namespace ferrow
