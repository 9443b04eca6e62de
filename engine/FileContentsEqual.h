#pragma once
// Whether two items hold the same contents, the way a file manager compares
// them: files byte for byte, symbolic links by their targets, folders by the
// same names holding the same contents, to any depth. Items of different
// kinds, and items that cannot be read, are not equal.
#include <QString>

namespace ferrow {

bool contentsEqualAtPath(const QString& one, const QString& two);

} // namespace ferrow
