#pragma once

namespace db {

// While alive, the process's standard output and standard error go to the null device, so the
// warnings libmdb prints on damaged files never reach the operator's terminal. Both are restored
// when it goes out of scope, on every path. Buffered output written before is flushed first.
class MdbQuietOutput {
  public:
    MdbQuietOutput();
    ~MdbQuietOutput();
    MdbQuietOutput(const MdbQuietOutput&) = delete;
    MdbQuietOutput& operator=(const MdbQuietOutput&) = delete;

  private:
    int savedOutput_ = -1;
    int savedError_ = -1;
};

}  // namespace db
