#pragma once
// The application object (its full shell comes with the search window).
namespace ferrow {

// Starts Ferrow: the application object, the preferences controller and the
// first window. Answers the process's exit code.
int runFerrow(int argc, char** argv);

} // namespace ferrow
