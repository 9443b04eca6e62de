#pragma once
// Where the freedesktop.org Trash of an item is.
//
// Items on the file system that holds $XDG_DATA_HOME go to the home Trash,
// $XDG_DATA_HOME/Trash. Items on any other file system go to the Trash at the
// top of that file system's mount point $topdir: $topdir/.Trash/$uid when
// $topdir/.Trash is a folder with the sticky bit that is not a symbolic link,
// else $topdir/.Trash-$uid. The mount point comes from the mount table.
// A per-user folder there must be a real folder owned by the user: a
// symbolic link or someone else's folder is never used (the shared one is
// then skipped; the per-user one answers kAccessDeniedErr).
#include "platform/MountTable.h"
#include "platform/OSStatus.h"

#include <QList>
#include <QString>

namespace ferrow {

// $XDG_DATA_HOME/Trash.
QString homeTrashFolder();

// The Trash folder for the item at itemPath (absolute). When create is set,
// the folder and its "files" and "info" folders are made when missing (mode
// 0700). table: the mount table to use (read now when null). isHomeTrash,
// when given, tells whether the home Trash was chosen. Answers kNoErr with
// trashFolder set, or the status of the step that failed (kFnfErr for a
// missing item, kNsvErr when no mount holds it).
OSErr trashFolderForPath(const QString& itemPath, QString& trashFolder, bool create,
                         const QList<MountEntry>* table = nullptr, bool* isHomeTrash = nullptr);

// Makes folder (and its "files" and "info") when missing, mode 0700.
OSErr ensureTrashFolder(const QString& folder);

} // namespace ferrow
