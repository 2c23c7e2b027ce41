#pragma once
// Ctrl+C stops a running compile the way the desktop program's Cancel does:
// at its next file or block, with nothing left behind and the old resource and
// script as they were. So does SIGTERM on POSIX systems. A second Ctrl+C ends
// the program at once.

namespace ravelbox::cli {

// From now on an interrupt is noted instead of ending the program.
void cancelOnInterrupt();
// True once an interrupt has come.
bool interruptRequested();

}  // namespace ravelbox::cli
