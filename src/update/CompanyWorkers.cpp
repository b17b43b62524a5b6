/*
 * Hands out company indexes in increasing order, under one mutex, to worker threads or, when none
 * could start, to the caller inside result. Workers store each result or caught exception in that
 * index's slot and wake done_, which result waits on. Once stopped_ is set, no further index is
 * handed out.
 */
#include "update/CompanyWorkers.h"

#include <algorithm>
#include <system_error>
#include <utility>

#include "update/StopSignals.h"

namespace bankdir {

CompanyWorkers::CompanyWorkers(int jobs, std::size_t count, Work work)
    : work_(std::move(work)), count_(count), results_(count), failures_(count) {
    if (jobs <= 1) return;
    // With 4 jobs and 2 companies, only 2 threads start.
    const auto threads = std::min(static_cast<std::size_t>(jobs), count);
    threads_.reserve(threads);
    // A thread that cannot be started (the system's limit) leaves the work to those that were;
    // with none, the caller works on each company when it asks, as with one job.
    try {
        for (std::size_t i = 0; i < threads; ++i) threads_.emplace_back([this] { workLoop(); });
    } catch (const std::system_error&) {  // NOLINT(bugprone-empty-catch)
    }
}

CompanyWorkers::~CompanyWorkers() {
    {
        const std::lock_guard lock(mutex_);
        stopped_ = true;
    }
    for (std::thread& thread : threads_) thread.join();
}

std::optional<std::size_t> CompanyWorkers::take() {
    if (StopRequested()) stopped_ = true;
    if (stopped_ || started_ >= count_) return std::nullopt;
    return started_++;
}

void CompanyWorkers::workLoop() {
    for (;;) {
        std::optional<std::size_t> index;
        {
            const std::lock_guard lock(mutex_);
            index = take();
        }
        if (!index) break;
        std::optional<ProcessedCompany> processed;
        std::exception_ptr failure;
        try {
            processed = work_(*index);
        } catch (...) {
            failure = std::current_exception();
        }
        {
            const std::lock_guard lock(mutex_);
            results_[*index] = std::move(processed);
            failures_[*index] = failure;
            // A caught failure leaves processed empty, so serverUnreachable is read only when
            // nothing was thrown.
            if (failure || results_[*index]->serverUnreachable) stopped_ = true;
        }
        done_.notify_all();
    }
    done_.notify_all();
}

std::optional<ProcessedCompany> CompanyWorkers::result(std::size_t index) {
    std::unique_lock lock(mutex_);
    if (threads_.empty()) {
        if (!take()) return std::nullopt;
        // The mutex is released while the caller works, and an exception from work_ reaches the
        // caller directly.
        lock.unlock();
        ProcessedCompany processed = work_(index);
        lock.lock();
        stopped_ = processed.serverUnreachable;
        return processed;
    }
    done_.wait(lock, [&] {
        // Also wakes when stopping has left this index unstarted; the empty slot is then returned
        // as nothing.
        return results_[index] || failures_[index] || (stopped_ && index >= started_);
    });
    if (failures_[index]) std::rethrow_exception(failures_[index]);
    return std::move(results_[index]);
}

}  // namespace bankdir
