#pragma once

#include <QString>

class QObject;
class QWidget;

namespace bankdir {

// Marks object as a control of its window, of the given kind ("Label", "Line", "Frame", ...).
void SetTypeName(QObject& object, const QString& typeName);
[[nodiscard]] bool HasTypeName(const QObject& object);

// A window or control seen through the named properties of the original window toolkit, in
// twips and points: "Left", "Top", "Width", "Height", "FontSize" and "Font.Size" (the widget's
// font), "<Name>.Size" (the size of a QFont property Name) and any other numeric Qt property by
// its name (e.g. "X1" of a line, "RowHeight"). Reading or writing a property the object does not
// have throws db::Error (kPropertyNotSupported), as the toolkit did.
class ControlProperties {
  public:
    explicit ControlProperties(QObject& object) : object_(object) {}

    [[nodiscard]] QString typeName() const;
    [[nodiscard]] float get(const QString& name) const;
    void set(const QString& name, float value);
    // Left, Top, Width and Height in one call.
    void move(float left, float top, float width, float height);

  private:
    [[nodiscard]] QWidget& placedWidget() const;
    [[nodiscard]] QWidget& fontWidget() const;

    QObject& object_;
};

}  // namespace bankdir
