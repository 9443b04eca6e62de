#pragma once
// What the result-window galleries do once their search is done: open the
// window in front over the result, wait until its list is in, and grab it
// when its status line is still. Header-only: every bench/*.cpp is a program
// of its own.
#include "GallerySearch.h"
#include "foundation/GlobalState.h"
#include "results/QBZTFoundItemsController.h"
#include "results/QBZTFoundItemsModel.h"
#include "results/QBZTResultList.h"
#include "results/ui/QBZTResultWindow.h"

#include <QApplication>
#include <QSize>
#include <QStringList>

namespace ferrow::gallery {

// A result window of the size, made the active one (as when it opens in
// front), showing the result.
inline QBZTResultWindow* openResultWindow(const QVariantMap& result, QSize size)
{
    auto* window = new QBZTResultWindow;
    window->resize(size);
    window->show();
    QApplication::setActiveWindow(window);
    waitFor([&] { return window->panel().windowIsActive(); }, 2000);
    window->panel().showResult(result);
    return window;
}

// Waits until the window's items are loaded; answers their controller.
inline QBZTFoundItemsController* waitForItems(QBZTResultWindow* window)
{
    QBZTFoundItemsController* items = nullptr;
    waitFor([&] {
        items = window->panel().foundItemsController();
        return items && items->loadingIsComplete();
    });
    return items;
}

// A result window of the size over the result, its items loaded and its job
// marked ended: the state the smart-basket sheets open over.
inline QBZTResultWindow* openFinishedResultWindow(const QVariantMap& result, QSize size)
{
    QBZTResultWindow* window = openResultWindow(result, size);
    waitForItems(window);
    window->panel().setShowWindowTerminated(true);
    settle();
    return window;
}

// Waits until the window's items are loaded, then until its status line is
// still; answers the items' controller.
inline QBZTFoundItemsController* waitUntilLoaded(QBZTResultWindow* window)
{
    QBZTFoundItemsController* items = nullptr;
    waitFor([&] {
        items = window->panel().foundItemsController();
        return items && items->loadingIsComplete() && window->panel().resultList()->jobDidTerminate();
    });
    window->panel().setShowWindowTerminated(true);
    waitFor([&] { return !window->panel().progressTimerActive(); });
    return items;
}

// Waits until the window lists rows and its list's job is done, then until
// its status line is still.
inline void waitUntilListed(QBZTResultWindow* window, int ms = 10000)
{
    waitFor([&] { return window->model()->rowCount() > 0 && window->panel().resultList()->jobDidTerminate(); }, ms);
    window->panel().setShowWindowTerminated(true);
    waitFor([&] { return !window->panel().progressTimerActive(); });
}

// Grabs the window into the folder under the name once its status line is
// still, and notes the picture's path.
inline void saveWhenStill(QBZTResultWindow* window, const QString& folder, const QString& name, QStringList& written)
{
    settle();
    waitFor([&] { return !window->panel().progressTimerActive(); }, 3000);
    settle();
    const QString path = folder + QLatin1Char('/') + name;
    if (window->grab().save(path))
        written << path;
}

// Shows the window until the person quits the program, then unpublishes
// the gallery's preferences; answers the event loop's code.
inline int showUntilQuit(QApplication& app, QBZTResultWindow* window)
{
    const int code = app.exec();
    delete window;
    SetGlobalPrefs(nullptr);
    return code;
}

} // namespace ferrow::gallery
