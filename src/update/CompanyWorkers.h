#pragma once

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "update/UpdateRun.h"

namespace bankdir {

// What became of one company, and whether the server could not be reached for it: then no
// company after it is started.
struct ProcessedCompany {
    CompanyResult result;
    bool serverUnreachable = false;
};

// Works through a run's companies, in list order, on up to jobs threads of its own; the caller
// takes the results in list order. With one job there is no thread: each company is worked on
// by the caller, when it asks for its result. Companies are started in list order, and none is
// started once a company has found the server unreachable or the run was asked to stop
// (StopSignals.h); so the companies started are always the first ones of the list, and those
// in progress then still finish.
class CompanyWorkers {
  public:
    using Work = std::function<ProcessedCompany(std::size_t index)>;

    CompanyWorkers(int jobs, std::size_t count, Work work);
    // Starts no further company and waits for those in progress.
    ~CompanyWorkers();
    CompanyWorkers(const CompanyWorkers&) = delete;
    CompanyWorkers& operator=(const CompanyWorkers&) = delete;

    // The result of company index, once it is done; nothing when it was never started because
    // the server could not be reached. Asked once per company, in list order. What work threw
    // is thrown here.
    std::optional<ProcessedCompany> result(std::size_t index);

  private:
    void workLoop();
    // The next company to start, if any; under mutex_.
    std::optional<std::size_t> take();

    Work work_;
    std::size_t count_;
    std::mutex mutex_;
    std::condition_variable done_;
    std::size_t started_ = 0;  // companies 0..started_-1 have been started
    bool stopped_ = false;     // no further company is started
    std::vector<std::optional<ProcessedCompany>> results_;
    std::vector<std::exception_ptr> failures_;
    std::vector<std::thread> threads_;
};

}  // namespace bankdir
