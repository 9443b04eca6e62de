#pragma once
// Where Ferrow keeps its files, following the XDG base directories.
#include <QString>

namespace ferrow::paths {

QString home();
// "~" and "~/..." with the home folder in place of the tilde; other texts as they are.
QString expandTilde(const QString& path);
// $XDG_CONFIG_HOME/Ferrow (default ~/.config/Ferrow): one plist per domain.
QString preferencesDir();
QString preferencesFile(const QString& identifier);
// $XDG_DATA_HOME (default ~/.local/share).
QString dataHome();
// $XDG_STATE_HOME/Ferrow/Ferrow logs (default ~/.local/state/...).
QString logsDir();

} // namespace ferrow::paths
