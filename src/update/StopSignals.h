#pragma once

namespace bankdir {

// A run asked to stop by SIGTERM, SIGINT or SIGHUP starts no further company, rolls back those
// in progress at their next step (before their commit at the latest), records every company and
// ends. The handlers only note the signal; the run looks at it between statements.
void StopOnSignals();

// The signal that asked the run to stop, or 0.
int StopSignal();
inline bool StopRequested() {
    return StopSignal() != 0;
}

// Forgets a signal noted before (for tests, which raise one).
void ClearStopSignal();

}  // namespace bankdir
