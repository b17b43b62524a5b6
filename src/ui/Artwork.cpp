#include "ui/Artwork.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

namespace bankdir {

namespace {

// A classical bank front (pediment, columns, steps) filling area.
void drawBuilding(QPainter& painter, const QRectF& area, const QColor& stone, const QColor& shade) {
    const double w = area.width();
    const double h = area.height();
    const double x = area.left();
    const double y = area.top();
    painter.setPen(Qt::NoPen);
    painter.setBrush(shade);
    painter.drawPolygon(
        QPolygonF({QPointF(x, y + h * 0.30), QPointF(x + w / 2, y), QPointF(x + w, y + h * 0.30)}));
    painter.drawRect(QRectF(x + w * 0.04, y + h * 0.30, w * 0.92, h * 0.08));
    painter.drawRect(QRectF(x, y + h * 0.88, w, h * 0.12));
    painter.setBrush(stone);
    constexpr int kColumns = 4;
    const double gap = w * 0.84 / kColumns;
    for (int column = 0; column < kColumns; ++column) {
        painter.drawRect(QRectF(x + w * 0.12 + gap * column, y + h * 0.42, gap * 0.5, h * 0.42));
    }
}

// A round arrow turning clockwise around centre: the directory being renewed.
void drawRenewArrow(QPainter& painter, const QPointF& centre, double radius, const QColor& color) {
    QPen pen(color, radius * 0.35, Qt::SolidLine, Qt::FlatCap);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    const QRectF circle(centre.x() - radius, centre.y() - radius, radius * 2, radius * 2);
    painter.drawArc(circle, 100 * 16, 290 * 16);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    const QPointF tip(centre.x() - radius * 0.17, centre.y() - radius);
    painter.drawPolygon(
        QPolygonF({tip + QPointF(radius * 0.55, 0), tip + QPointF(-radius * 0.1, -radius * 0.45),
                   tip + QPointF(-radius * 0.1, radius * 0.45)}));
}

}  // namespace

QIcon WindowIcon() {
    // Colours of the standard 16-colour palette only, without antialiasing.
    QImage image(32, 32, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    drawBuilding(painter, QRectF(2, 3, 28, 26), QColor(192, 192, 192), QColor(0, 0, 128));
    painter.setPen(QColor(0, 0, 0));
    painter.setBrush(QColor(255, 255, 0));
    painter.drawEllipse(QRectF(21, 19, 9, 9));
    painter.end();
    return QIcon(QPixmap::fromImage(image));
}

QPixmap BannerPicture() {
    QImage image(112, 75, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, 75);
    sky.setColorAt(0, QColor(214, 232, 250));
    sky.setColorAt(1, QColor(255, 255, 255));
    painter.fillRect(image.rect(), sky);
    drawBuilding(painter, QRectF(8, 10, 62, 56), QColor(236, 240, 246), QColor(24, 64, 140));
    drawRenewArrow(painter, QPointF(88, 44), 15, QColor(232, 140, 20));
    painter.end();
    return QPixmap::fromImage(image);
}

}  // namespace bankdir
