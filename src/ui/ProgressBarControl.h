#pragma once

#include <QProgressBar>

namespace bankdir {

// A progress bar with a single-precision maximum and value over the fixed minimum 0, as the
// update reports its progress. It refuses what the original bar refused: a maximum of 0 or less
// and a value outside 0..maximum throw db::Error (kInvalidPropertyValue).
class ProgressBarControl : public QProgressBar {
    Q_OBJECT

  public:
    explicit ProgressBarControl(QWidget* container);

    [[nodiscard]] float Max() const { return max_; }
    // A maximum below the current value pulls the value down to it.
    void SetMax(float maximum);
    [[nodiscard]] float Value() const { return value_; }
    void SetValue(float value);

  private:
    void showValue();

    float max_ = 100;
    float value_ = 0;
};

}  // namespace bankdir
