/*
 * Runs a transaction at most twice. It retries only after a deadlock-victim failure and abandons
 * the transaction after every db::Error.
 */
#include "update/DeadlockRetry.h"

#include "db/Error.h"

namespace bankdir {
namespace {

constexpr int kAttempts = 2;

}  // namespace

void RetriedAfterDeadlock(db::Connection& connection, const std::function<void()>& transaction,
                          const std::function<void()>& beforeRetry) {
    for (int attempt = 1;; ++attempt) {
        try {
            transaction();
            return;
        } catch (const db::Error& failure) {
            connection.AbandonTrans();
            // On the second attempt any failure, whether a deadlock or not, is rethrown.
            if (attempt == kAttempts || !db::IsDeadlockVictim(failure)) throw;
            if (beforeRetry) beforeRetry();
        }
    }
}

}  // namespace bankdir
