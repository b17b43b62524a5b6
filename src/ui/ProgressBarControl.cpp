#include "ui/ProgressBarControl.h"

#include <cmath>

#include "db/Error.h"
#include "ui/RuntimeMath.h"

namespace bankdir {

namespace {

// The Qt bar works in whole steps; this many steps make the fill smooth at any maximum.
constexpr int kSteps = 10000;

[[noreturn]] void invalidValue() {
    throw db::Error(kInvalidPropertyValue, QStringLiteral("Invalid property value"));
}

}  // namespace

ProgressBarControl::ProgressBarControl(QWidget* container) : QProgressBar(container) {
    setRange(0, kSteps);
    setTextVisible(false);
    showValue();
}

void ProgressBarControl::SetMax(float maximum) {
    if (!(maximum > 0) || !std::isfinite(maximum)) invalidValue();
    max_ = maximum;
    value_ = std::min(value_, max_);
    showValue();
}

void ProgressBarControl::SetValue(float value) {
    if (!(value >= 0 && value <= max_)) invalidValue();
    value_ = value;
    showValue();
}

void ProgressBarControl::showValue() {
    setValue(static_cast<int>(std::lround(static_cast<double>(value_) / max_ * kSteps)));
}

}  // namespace bankdir
