#include "update/UpdateRun.h"

namespace bankdir {

void cmdBegin_Click(ProgressWindow& /*window*/) {}

}  // namespace bankdir
