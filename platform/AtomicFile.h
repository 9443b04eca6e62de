#pragma once
#include <QByteArray>
#include <QString>

namespace ferrow {

// Writes bytes to path through a temporary file in the same folder, flushed to
// disk and then renamed over the target: readers see either the old file or
// the whole new one. Creates missing parent folders (not for a path whose
// names are not all UTF-8 or that is longer than one system call takes: its
// folder must exist).
bool writeFileAtomically(const QString& path, const QByteArray& bytes, QString* error = nullptr);

} // namespace ferrow
