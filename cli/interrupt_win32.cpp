// Interrupts on Windows: Ctrl+C, Ctrl+Break and closing the console, which the
// system reports on a thread of its own.
#include "interrupt.h"

#include <atomic>

#include <windows.h>

namespace ravelbox::cli {

namespace {

std::atomic<bool> interrupted{false};

BOOL WINAPI noteInterrupt(DWORD) {
    // The second one goes on to the system's handler, which ends the program.
    return interrupted.exchange(true) ? FALSE : TRUE;
}

}  // namespace

void cancelOnInterrupt() { ::SetConsoleCtrlHandler(noteInterrupt, TRUE); }

bool interruptRequested() { return interrupted.load(); }

}  // namespace ravelbox::cli
