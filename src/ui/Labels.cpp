#include "ui/Labels.h"

#include <QLabel>

namespace bankdir {

namespace {

constexpr char kAutoSizeProperty[] = "autoSize";

}  // namespace

void SetAutoSize(QLabel& label) {
    label.setProperty(kAutoSizeProperty, true);
}

void SetCaption(QLabel& label, const QString& caption) {
    label.setText(caption);
    if (label.property(kAutoSizeProperty).toBool()) {
        label.resize(label.sizeHint().width(), label.height());
    }
}

}  // namespace bankdir
