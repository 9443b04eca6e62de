#pragma once
// The "--shots DIR" argument every gallery program takes: the folder its
// pictures go to, made when missing.
#include <QDir>
#include <QStringList>
#include <QTextStream>
#include <QWidget>

#include <optional>

namespace ferrow::gallery {

// The folder named after "--shots", or an empty text without it; nothing
// (after printing the usage) when "--shots" has no folder after it.
inline std::optional<QString> shotsFolder(const QStringList& args, const char* program)
{
    const qsizetype i = args.indexOf(QStringLiteral("--shots"));
    if (i < 0)
        return QString();
    if (i + 1 >= args.size()) {
        QTextStream(stderr) << "usage: " << program << " --shots DIR\n";
        return std::nullopt;
    }
    const QString shots = args.at(i + 1);
    QDir().mkpath(shots);
    return shots;
}

// The folder named after "--shots" for a program that only writes pictures;
// nothing (after printing the usage) without one.
inline std::optional<QString> requiredShotsFolder(const QStringList& args, const char* program)
{
    std::optional<QString> shots = shotsFolder(args, program);
    if (shots && shots->isEmpty()) {
        QTextStream(stderr) << "usage: " << program << " --shots DIR\n";
        return std::nullopt;
    }
    return shots;
}

// Writes the widget's picture to the path and notes the path; answers
// whether it was written (never without a widget).
inline bool saveShot(QWidget* w, const QString& path, QStringList& written)
{
    if (!w || !w->grab().save(path))
        return false;
    written << path;
    return true;
}

} // namespace ferrow::gallery
