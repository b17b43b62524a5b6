#pragma once

namespace bankdir {

// True when an earlier instance of this program, started by the same user, is running.
// Otherwise this process becomes the running instance and stays it until it ends.
//
// The test is a lock file named after the program and the user, in the folder that the
// environment variable ABANKING_LOCK_DIR names, else in the temporary folder. A lock left
// behind by an instance that crashed is taken over. Needs the application object: the lock
// records the application name, which must stay the executable's name for that check.
bool EarlierInstanceRunning();

}  // namespace bankdir
