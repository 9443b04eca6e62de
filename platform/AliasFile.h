#pragma once
// Alias files: freedesktop.org link entries kept under the item's name,
//   [Desktop Entry]
//   Type=Link
//   Name=<target's name>
//   URL=file:///path/of/the/target
// and the resolution of aliases and symbolic links to the item they designate.
#include "platform/OSStatus.h"

#include <QString>

namespace ferrow {

// Whether path is a regular file holding a link entry to a local item.
bool isAliasFile(const QString& path);
// Whether a regular file of this size can be a link entry at all: callers
// that know the size leave the others unopened.
bool mayBeAliasFileOfSize(qint64 size);
// The target path of the link entry at path: kFnfErr when path is missing,
// kParamErr when it is not a link entry to a local item.
OSErr readAliasFile(const QString& path, QString& target);
// Makes the link entry aliasPath -> targetPath (written atomically). An
// existing item at aliasPath is kept and answers kDupFNErr unless replace.
OSErr writeAliasFile(const QString& aliasPath, const QString& targetPath, bool replace = false);

// The item that path designates: symbolic links along the path and alias
// files at its end are followed, each chain at most 40 steps. A loop answers
// kLinkLoopErr, a target that is gone kFnfErr; never waits. The answer is an
// absolute path with symbolic links resolved.
OSErr resolveAliasesAndLinks(const QString& path, QString& resolved);

} // namespace ferrow
