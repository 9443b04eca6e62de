#pragma once
// The application's identifiers, in one place.
#include <QString>

namespace ferrow::ids {

// This edition ("Karvel Plus").
inline const QString kApplication = QStringLiteral("org.ferrow.karvelplus");
// The previous edition, whose preferences are read once when ours are absent.
inline const QString kPreviousEdition = QStringLiteral("org.ferrow.karvel");
// The product's full edition.
inline const QString kFullEdition = QStringLiteral("org.ferrow.ferrow");

// The product name in texts and the edition name that replaces it on screen.
inline const QString kProductName = QStringLiteral("Ferrow");
inline const QString kEditionName = QStringLiteral("Karvel Plus");

} // namespace ferrow::ids
