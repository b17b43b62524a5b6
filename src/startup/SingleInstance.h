#pragma once

namespace bankdir {

// True when an earlier instance of this program, started by the same user, is running.
// Otherwise this process becomes the running instance and stays it until it ends.
//
// The test is a lock file named after the program and the numeric user id, in the folder that
// the environment variable ABANKING_LOCK_DIR names, else in the user's runtime folder
// ($XDG_RUNTIME_DIR), else in a folder of the user's own (mode 0700) in the temporary folder,
// so that no other user can hold it. A lock left behind by an instance that crashed is taken
// over. Without a usable lock folder the program runs. Needs the application object: the lock
// records the application name, which must stay the executable's name for that check.
bool EarlierInstanceRunning();

}  // namespace bankdir
