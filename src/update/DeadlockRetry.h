#pragma once

#include <functional>

#include "db/Connection.h"

namespace bankdir {

// Runs transaction, work that begins and ends a transaction on connection. Whenever it fails,
// the transaction is abandoned; when the server chose it as a deadlock victim (and so rolled it
// back), it is run once more before its failure is thrown, after beforeRetry (when given) has
// undone what the rolled-back attempt left outside the database.
void RetriedAfterDeadlock(db::Connection& connection, const std::function<void()>& transaction,
                          const std::function<void()>& beforeRetry = {});

}  // namespace bankdir
