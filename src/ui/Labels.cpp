#include "ui/Labels.h"

#include <QFontMetrics>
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
        // The text's advance plus the label's margins is the width its size hint gives for one
        // line, at a fraction of the cost: captions change once per copied row.
        const QMargins margins = label.contentsMargins();
        const int width = label.fontMetrics().horizontalAdvance(caption) + margins.left() +
                          margins.right() + 2 * label.margin();
        label.resize(width, label.height());
    }
}

}  // namespace bankdir
