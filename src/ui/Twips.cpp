/*
 * Converts between twips and pixels at the fixed 15 twips per pixel. Each placed control keeps its
 * exact twips box in a dynamic property, so PlaceInTwips followed by TwipsBox returns the box
 * without rounding loss while the widget's pixel geometry still matches it.
 */
#include "ui/Twips.h"

#include <QVariant>
#include <QWidget>
#include <cmath>

#include "ui/ScreenMetrics.h"

namespace bankdir {

namespace {

constexpr char kTwipsBoxProperty[] = "twipsBox";

int pixels(double twips) {
    // lround rounds halves away from zero: 112.5 twips is 7.5 pixels and becomes 8, while -112.5
    // becomes -8.
    return static_cast<int>(std::lround(twips / kTwipsPerPixel));
}

}  // namespace

QRect PixelsFromTwips(const QRectF& twips) {
    return {pixels(twips.left()), pixels(twips.top()), pixels(twips.width()),
            pixels(twips.height())};
}

void PlaceInTwips(QWidget& control, const QRectF& box) {
    control.setProperty(kTwipsBoxProperty, box);
    control.setGeometry(PixelsFromTwips(box));
}

QRectF TwipsBox(const QWidget& control) {
    const QVariant remembered = control.property(kTwipsBoxProperty);
    // The remembered box counts only while it still rounds to the current geometry; once the
    // widget has been moved or resized by other means, its pixel geometry is used instead.
    if (remembered.isValid() && PixelsFromTwips(remembered.toRectF()) == control.geometry()) {
        return remembered.toRectF();
    }
    const QRect geometry = control.geometry();
    return {geometry.x() * kTwipsPerPixel, geometry.y() * kTwipsPerPixel,
            geometry.width() * kTwipsPerPixel, geometry.height() * kTwipsPerPixel};
}

}  // namespace bankdir
