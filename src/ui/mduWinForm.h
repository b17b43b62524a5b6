#pragma once

#include <QPointF>
#include <QSizeF>

#include "ui/ScreenMetrics.h"

class QWidget;

namespace bankdir {

// Top-left corner, in twips, that puts a window of outerSize (twips, frame included) in the
// middle of screen. Halves of a twip are kept: a difference of 6495 gives 3247.5.
QPointF CenteredPosition(const ScreenMetrics& screen, const QSizeF& outerSize);

// Moves window, frame included, to the middle of screen; it lands on the nearest whole pixels.
void CenterForm(QWidget& window, const ScreenMetrics& screen);

}  // namespace bankdir
