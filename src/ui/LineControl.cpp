#include "ui/LineControl.h"

#include <QPainter>
#include <cmath>

#include "ui/ScreenMetrics.h"

namespace bankdir {

namespace {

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

QLine LineControl::endsInPixels() const {
    return {pixels(ends_.x1()), pixels(ends_.y1()), pixels(ends_.x2()), pixels(ends_.y2())};
}

void LineControl::setEnds(const QLineF& endsInTwips) {
    ends_ = endsInTwips;
    const QLine line = endsInPixels();
    setGeometry(QRect(line.p1(), line.p2()).normalized());
    update();
}

void LineControl::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    painter.setPen(color_);
    const QLine line = endsInPixels();
    painter.drawLine(line.translated(-pos()));
}

}  // namespace bankdir
