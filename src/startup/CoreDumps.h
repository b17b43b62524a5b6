#pragma once

namespace bankdir {

// Keeps the process from leaving a core file: one taken mid-run would hold the logins'
// passwords. Call first thing in main, before any secret is read.
void DisableCoreDumps();

}  // namespace bankdir
