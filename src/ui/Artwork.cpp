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

const QColor kBannerStone(236, 240, 246);
const QColor kBannerShade(24, 64, 140);
const QColor kBannerArrow(232, 140, 20);

// The banner's background: pale blue at the top fading to white over height.
QLinearGradient sky(double height) {
    QLinearGradient gradient(0, 0, 0, height);
    gradient.setColorAt(0, QColor(214, 232, 250));
    gradient.setColorAt(1, QColor(255, 255, 255));
    return gradient;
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
    painter.fillRect(image.rect(), sky(75));
    drawBuilding(painter, QRectF(8, 10, 62, 56), kBannerStone, kBannerShade);
    drawRenewArrow(painter, QPointF(88, 44), 15, kBannerArrow);
    painter.end();
    return QPixmap::fromImage(image);
}

void DrawApplicationIcon(QPainter& painter, double size) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // A tile, so the light building stays visible on dark panels as on light ones.
    const double margin = size * 0.04;
    painter.setPen(QPen(kBannerShade, size / 32));
    painter.setBrush(sky(size));
    painter.drawRoundedRect(QRectF(margin, margin, size - 2 * margin, size - 2 * margin),
                            size * 0.16, size * 0.16);
    // Columns darker than the banner's: on a tile this small, pale columns vanish in the sky.
    drawBuilding(painter, QRectF(size * 0.12, size * 0.13, size * 0.58, size * 0.58),
                 QColor(110, 140, 196), kBannerShade);
    drawRenewArrow(painter, QPointF(size * 0.72, size * 0.71), size * 0.16, kBannerArrow);
    painter.restore();
}

}  // namespace bankdir
