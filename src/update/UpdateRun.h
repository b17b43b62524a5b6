#pragma once

#include "update/ProgressWindow.h"

namespace bankdir {

// The update run behind the start button: confirmation, company list, one bank table
// replacement per company, completion message.
void cmdBegin_Click(ProgressWindow& window);

}  // namespace bankdir
