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

// Centres window again each time the window system gives it a frame of a new size. A window
// gets its frame only when it is first shown (a window manager may add it a moment later), so
// centring at load sees the window without it. A move by the user keeps the frame's size and
// is left alone.
void CenterAgainWhenFramed(QWidget& window, const ScreenMetrics& screen);

}  // namespace bankdir
