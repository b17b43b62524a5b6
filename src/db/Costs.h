#pragma once

#include <QElapsedTimer>
#include <QString>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <utility>
#include <vector>

namespace db {

// Where a run's time goes, for the benchmark: the time spent in each named phase and the
// statements and row fetches sent through ODBC, summed since the last Reset. Counting costs a
// clock read per phase and an addition per statement or fetch. Companies replaced at once add
// up from several threads; their phases then sum to more than the run's time.
class Costs {
  public:
    std::atomic<long> statements = 0;
    std::atomic<long> fetches = 0;

    void Reset();
    void AddTime(const QString& phase, std::int64_t nanoseconds);
    // Nanoseconds per phase, in order of first use.
    [[nodiscard]] std::vector<std::pair<QString, std::int64_t>> Phases() const;

  private:
    mutable std::mutex mutex_;
    std::vector<std::pair<QString, std::int64_t>> nanosecondsByPhase_;
};

Costs& RunCosts();

// Adds the time from its construction to its end to a phase of RunCosts().
class MeasuredPhase {
  public:
    explicit MeasuredPhase(QString phase) : phase_(std::move(phase)) { timer_.start(); }
    ~MeasuredPhase() { RunCosts().AddTime(phase_, timer_.nsecsElapsed()); }
    MeasuredPhase(const MeasuredPhase&) = delete;
    MeasuredPhase& operator=(const MeasuredPhase&) = delete;

  private:
    QString phase_;
    QElapsedTimer timer_;
};

}  // namespace db
