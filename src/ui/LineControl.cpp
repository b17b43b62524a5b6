#include "ui/LineControl.h"

#include <QPainter>
#include <cmath>

#include "ui/ScreenMetrics.h"

namespace bankdir {

namespace {

// Pixels kept free on every side of the line. At a desktop scale such as 125 % a pixel of the
// window spans one and a quarter device pixels, and a widget only one pixel high may be given
// none of them to paint.
constexpr int kRoomPixels = 1;

int pixels(double twips) {
    return static_cast<int>(std::lround(twips / kTwipsPerPixel));
}

}  // namespace

LineControl::LineControl(const QLineF& endsInTwips, const QColor& color, QWidget* container)
    : QWidget(container), color_(color) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    setEnds(endsInTwips);
}

void LineControl::setX1(float twips) {
    setEnds({QPointF(twips, ends_.y1()), ends_.p2()});
}
void LineControl::setY1(float twips) {
    setEnds({QPointF(ends_.x1(), twips), ends_.p2()});
}
void LineControl::setX2(float twips) {
    setEnds({ends_.p1(), QPointF(twips, ends_.y2())});
}
void LineControl::setY2(float twips) {
    setEnds({ends_.p1(), QPointF(ends_.x2(), twips)});
}

QLine LineControl::linePixels() const {
    return {pixels(ends_.x1()), pixels(ends_.y1()), pixels(ends_.x2()), pixels(ends_.y2())};
}

void LineControl::setEnds(const QLineF& endsInTwips) {
    ends_ = endsInTwips;
    const QLine line = linePixels();
    setGeometry(QRect(line.p1(), line.p2())
                    .normalized()
                    .adjusted(-kRoomPixels, -kRoomPixels, kRoomPixels, kRoomPixels));
    update();
}

void LineControl::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    // A cosmetic pen is one device pixel wide at every scale; through the middle of the line's
    // pixels, it stays inside them.
    painter.setPen(QPen(color_, 0));
    const QPointF middleOfPixel(0.5, 0.5);
    painter.drawLine(QLineF(linePixels().translated(-pos())).translated(middleOfPixel));
}

}  // namespace bankdir
