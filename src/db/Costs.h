#pragma once

#include <QElapsedTimer>
#include <QString>
#include <cstdint>
#include <utility>
#include <vector>

namespace db {

// Where a run's time goes, for the benchmark: the time spent in each named phase and the
// statements and row fetches sent through ODBC, summed since the last Reset. Counting costs a
// clock read per phase and an addition per statement or fetch. Runs replace one company at a
// time, on one thread, so the sums need no lock.
struct Costs {
    std::vector<std::pair<QString, std::int64_t>> nanosecondsByPhase;  // in order of first use
    long statements = 0;
    long fetches = 0;

    void Reset() { *this = {}; }
    void AddTime(const QString& phase, std::int64_t nanoseconds);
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
