#pragma once

namespace bankdir {

// Keeps the process from leaving a core dump, to a file or to a handler that core_pattern pipes
// it to, and other processes of the same user from reading its memory: either would show the
// logins' passwords. Call first thing in main, before any secret is read.
void DisableCoreDumps();

}  // namespace bankdir
