#pragma once

#include <QRect>
#include <QRectF>

class QWidget;

namespace bankdir {

// A box in twips on whole pixels; fractions of a twip are kept until this one rounding.
QRect PixelsFromTwips(const QRectF& twips);

// Puts control on the pixels of box (twips, relative to its container) and remembers the box,
// so that reading it back gives the exact twips rather than the rounded pixels.
void PlaceInTwips(QWidget& control, const QRectF& box);

// The box last given to PlaceInTwips, or the control's pixel geometry in twips.
QRectF TwipsBox(const QWidget& control);

}  // namespace bankdir
