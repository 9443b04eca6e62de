#pragma once
// What the installed applications declare, read from their desktop entries
// and the mimeapps.list files of the freedesktop.org locations: the types
// some application opens, the desktop entry identifiers and the creator
// codes of our own key. The orphan and unused-preference searches ask it
// from any thread.
//
// An index is never changed once built. When one of its folders or lists
// changes, the next call builds a new index; whoever still holds the old one
// keeps a whole, unchanging index until it lets go.
#include <QSet>
#include <QString>

#include <memory>

namespace ferrow {

struct ApplicationIndex {
    QSet<QString> mimeTypes;       // types some application opens
    QSet<QString> identifiers;     // desktop entry ids, lower case, without ".desktop"
    QSet<QString> creators;        // X-Ferrow-Creator codes
    QString signature;             // the folders' and lists' modification times

    // The index for the present state of the folders: the one built last
    // when nothing changed since, else a new one. Never null.
    static std::shared_ptr<const ApplicationIndex> current();
};

} // namespace ferrow
