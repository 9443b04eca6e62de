/*
 * Returns two build-time macros as strings; each has its own fallback, so a build defining neither
 * still compiles.
 */
#include "BuildVersion.h"

#ifndef FERROW_SHORT_VERSION
#define FERROW_SHORT_VERSION "0.0"
#endif
#ifndef FERROW_BUILD_NUMBER
#define FERROW_BUILD_NUMBER "0"
#endif

namespace ferrow {

QString ShortVersionString() { return QStringLiteral(FERROW_SHORT_VERSION); }
QString BuildNumberString() { return QStringLiteral(FERROW_BUILD_NUMBER); }

} // namespace ferrow
