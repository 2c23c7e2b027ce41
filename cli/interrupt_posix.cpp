// Interrupts on POSIX systems: SIGINT and SIGTERM.
#include "interrupt.h"

#include <csignal>
#include <initializer_list>

namespace ravelbox::cli {

namespace {

// A signal handler can only leave a mark for the program to find.
volatile std::sig_atomic_t interrupted = 0;

extern "C" void noteInterrupt(int) { interrupted = 1; }

}  // namespace

void cancelOnInterrupt() {
    struct sigaction action {};
    action.sa_handler = noteInterrupt;
    action.sa_flags = SA_RESETHAND;  // the second one takes its default course
    sigemptyset(&action.sa_mask);
    sigset_t signals;
    sigemptyset(&signals);
    for (const int signal : {SIGINT, SIGTERM}) {
        sigaction(signal, &action, nullptr);
        sigaddset(&signals, signal);
    }
    // A caller may have started us with them blocked; they must reach us.
    sigprocmask(SIG_UNBLOCK, &signals, nullptr);
}

bool interruptRequested() { return interrupted != 0; }

}  // namespace ravelbox::cli
