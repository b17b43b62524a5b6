#pragma once

#include <QColor>
#include <QLineF>
#include <QWidget>

namespace bankdir {

// A line one device pixel wide between two end points given in twips relative to its container,
// on the whole pixels nearest to them. The widget covers the line with a pixel of room around
// it, paints nothing else and lets mouse events through.
class LineControl : public QWidget {
    Q_OBJECT
    Q_PROPERTY(float X1 READ X1 WRITE setX1)
    Q_PROPERTY(float Y1 READ Y1 WRITE setY1)
    Q_PROPERTY(float X2 READ X2 WRITE setX2)
    Q_PROPERTY(float Y2 READ Y2 WRITE setY2)

  public:
    LineControl(const QLineF& endsInTwips, const QColor& color, QWidget* container);

    [[nodiscard]] float X1() const { return static_cast<float>(ends_.x1()); }
    [[nodiscard]] float Y1() const { return static_cast<float>(ends_.y1()); }
    [[nodiscard]] float X2() const { return static_cast<float>(ends_.x2()); }
    [[nodiscard]] float Y2() const { return static_cast<float>(ends_.y2()); }
    void setX1(float twips);
    void setY1(float twips);
    void setX2(float twips);
    void setY2(float twips);

    [[nodiscard]] QColor color() const { return color_; }
    // The line's end points on whole pixels of its container.
    [[nodiscard]] QLine linePixels() const;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    void setEnds(const QLineF& endsInTwips);

    QLineF ends_;
    QColor color_;
};

}  // namespace bankdir
