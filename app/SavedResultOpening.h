#pragma once
// Reopening a saved result in a search window: the reader replays the file
// as a finished search of that window.
#include <QString>

namespace ferrow {

class QBZTSearchPanel;

// Starts reading path for panel; the reader lives with the panel until the
// result window has its baskets (or the file is refused).
void OpenSavedResultInPanel(const QString& path, QBZTSearchPanel* panel);

} // namespace ferrow
