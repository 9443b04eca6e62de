#pragma once
// The program's version texts, fixed by the build.
#include <QString>

namespace ferrow {

// The short version ("0.1"), the project's version.
QString ShortVersionString();
// The build number, counted by the build.
QString BuildNumberString();

} // namespace ferrow
