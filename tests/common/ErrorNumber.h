#pragma once

#include "db/Error.h"

namespace commontest {

// The number of the db::Error that call throws; 0 when it throws none.
int ErrorNumberOf(const auto& call) {
    try {
        call();
    } catch (const db::Error& error) {
        return error.number();
    }
    return 0;
}

}  // namespace commontest
