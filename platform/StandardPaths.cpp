/*
 * Builds per-user folder paths as plain text from environment variables, reading them afresh on
 * each call and creating nothing on disk. The XDG folders come from xdg(), which falls back to a
 * folder under home().
 */
#include "StandardPaths.h"

#include <QDir>
#include <QProcessEnvironment>

namespace ferrow::paths {
namespace {

QString xdg(const char* var, const QString& fallbackUnderHome)
{
    const QString v = qEnvironmentVariable(var);
    // The XDG rule: a relative value is invalid and is ignored.
    if (!v.isEmpty() && QDir::isAbsolutePath(v))
        return QDir::cleanPath(v);
    return QDir::cleanPath(home() + QLatin1Char('/') + fallbackUnderHome);
}

} // namespace

QString home()
{
    const QString h = qEnvironmentVariable("HOME");
    return h.isEmpty() ? QDir::homePath() : QDir::cleanPath(h);
}

QString expandTilde(const QString& path)
{
    if (path == QLatin1String("~"))
        return home();
    // mid(1) keeps the slash: with a home of /home/u, "~/a" gives "/home/u/a". A text like
    // "~name/a" fails both tests and comes back unchanged.
    if (path.startsWith(QLatin1String("~/")))
        return home() + path.mid(1);
    return path;
}

QString preferencesDir()
{
    return xdg("XDG_CONFIG_HOME", QStringLiteral(".config")) + QStringLiteral("/Ferrow");
}

QString preferencesFile(const QString& identifier)
{
    return preferencesDir() + QLatin1Char('/') + identifier + QStringLiteral(".plist");
}

QString dataHome()
{
    return xdg("XDG_DATA_HOME", QStringLiteral(".local/share"));
}

QString logsDir()
{
    return xdg("XDG_STATE_HOME", QStringLiteral(".local/state")) + QStringLiteral("/Ferrow/Ferrow logs");
}

} // namespace ferrow::paths
