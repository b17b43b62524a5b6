#pragma once

#include <QString>
#include <optional>

#include "update/DirectoryChanges.h"

namespace bankdir {

// Why the new directory looks like a damaged source (columns swapped, emptied or read from the
// wrong place) rather than a month's changes, judged on the banks both directories hold: more
// than half of them would change, or a column that has values now would be empty for all of
// them, or equal to another column for all of them where it is not now; or, shared or not, more
// than half of the new codes are what another column holds now (the codes were read from its
// place). Counts are written out, e.g. "3,998 of 4,000 banks would change their BA_NAME and
// AT_DCR". Nothing otherwise, so a directory that shares no bank is replaced as any other.
std::optional<QString> LargeChange(const SharedBanks& shared);

}  // namespace bankdir
