#pragma once
// A gallery's or bench's own preferences, published as the program's (the
// program unpublishes them before it ends). Header-only: every bench/*.cpp is
// a program of its own.
#include "foundation/GlobalState.h"
#include "foundation/QBFerrowAppPreferences.h"
#include "foundation/QBZTPreferences.h"

#include <QString>

#include <memory>

namespace ferrow::gallery {

struct GalleryPreferences {
    explicit GalleryPreferences(const QString& application)
        : prefs(QBZTPreferences::initWithApplication({application}, &delegate))
    {
        SetGlobalPrefs(prefs.get());
    }
    QBZTPreferences* operator->() const { return prefs.get(); }

    QBFerrowAppPreferences delegate;
    std::unique_ptr<QBZTPreferences> prefs;
};

} // namespace ferrow::gallery
