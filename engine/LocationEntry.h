#pragma once
// A location of the list to scan: a folder, a volume or a smart folder, as
// the locations list writes it and the search reads it. For a smart folder
// "path" is the path of the saved-search property list.
#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace ferrow {

struct LocationEntry {
    QString path;
    QString name;
    QStringList excluded;      // absolute paths
    bool isSmartFolder = false;
    bool isDisk = false;
    // Facts the locations list shows; the search does not read them.
    qint64 freeSize = 0;
    qint64 totSize = 0;
    bool isLocked = false;
    // Written by the search into its own copy; -1 / absent when none.
    qint16 ferrowLabel = -1;
    bool hasFerrowLabel = false;

    // The dictionary form ("isAppSupport" is always NO here).
    QVariantMap toMap() const;
    // Reads a dictionary; missing keys read as empty, NO or 0.
    static LocationEntry fromMap(const QVariantMap& map);
    // Whether a dictionary of the list is an application library entry.
    static bool isApplicationEntry(const QVariantMap& map);
};

} // namespace ferrow
