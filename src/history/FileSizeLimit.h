#pragma once

namespace bankdir {

// A write beyond the file-size limit (ulimit -f) would otherwise end the program at once
// (SIGXFSZ), without a message, a log line or the removal of its temporary file. Ignoring the
// signal makes such a write fail with "File too large", which the program reports and recovers
// from like a full disk. Called once at start.
void TreatFileSizeLimitAsWriteFailure();

}  // namespace bankdir
