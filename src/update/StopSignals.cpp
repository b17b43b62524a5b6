#include "update/StopSignals.h"

#include <atomic>
#include <csignal>

namespace bankdir {
namespace {

// Written by the signal handler: a lock-free atomic is safe to store to there.
std::atomic<int> stopSignal{0};
static_assert(std::atomic<int>::is_always_lock_free);

extern "C" void NoteStopSignal(int signal) {
    stopSignal.store(signal);
}

}  // namespace

void StopOnSignals() {
    struct sigaction action {};
    action.sa_handler = NoteStopSignal;
    sigemptyset(&action.sa_mask);
    // Calls blocked in a driver go on: a commit under way is awaited, not cut off.
    action.sa_flags = SA_RESTART;
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) sigaction(signal, &action, nullptr);
}

int StopSignal() {
    return stopSignal.load();
}

void ClearStopSignal() {
    stopSignal.store(0);
}

}  // namespace bankdir
